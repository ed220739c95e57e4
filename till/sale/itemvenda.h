#pragma once

#include "catimposto.h"
#include "core/money.h"

#include <QString>

class Dataset;

// The calculation half of recording one sale item: from the product row, a loaded pre-sale
// row, the settings and the sale screen's values, the item's description, units, quantity,
// prices and amounts, and its tax fields (ICMS and ISS, ICMS relief, PIS and COFINS, the
// approximate taxes, and the CBS and IBS of the tax reform). Nothing here touches a widget:
// the sale screen hands its values over in a TelaItem, and each result waits in an ItemVenda
// under the name of the pdv column it is written to.
//
// How the sale screen's gravapdv(tipo) calls them, in its order:
//
//   (sale pack, price enquiry, stock check, buyer of a pre-sale, open-sale number)
//   ItemVenda item = dadositem(geral->clientprodutos, orcamento, tela, geral->clientparam);
//       orcamento: &geral->sqlorcamentopdv while geral->carregaorcamentopdv is on, else null.
//       A pre-sale changes the quantity, the price and the price before discount: the screen
//       takes back tquantidade, tprecovenda and tprvendaoriginal from the item.
//   tipo 1 only, inside the guarded block that reports "4) Erro ao gravarpdv: ":
//       nitem + 1; the first grid line (item.descricao, item.marca);
//       valoresitem(item, geral->clientprodutos, orcamento, tela, geral->clientparam2);
//           the screen takes back tprecovenda (now rounded to its decimals), totaldoitem,
//           totalitempromocao and tdescontodoitem;
//       the second grid line, the labels and the keyboard display;
//       tributositem(item, geral->clientprodutos, tela, geral->clientlojas);
//       the pdv row, from the item's fields (base_calculo_item() and icm_item() give the ICMS
//       pair, which holds the ISS of a service).
//
// Amounts are Money, percentages applied as × p / 100 and taken once to four decimals.

// The sale screen's values these steps read, under the screen's names. The buyer's fields
// (VendaCatImposto) serve the tax-category rules.
struct TelaItem : VendaCatImposto
{
    // The quantity (already times the sale pack) and the unit price the code entry left.
    Money tquantidade{1};
    Money tprecovenda;
    // The table price before a price change or discount.
    Money tprvendaoriginal;
    // The variant's caption, added to the description.
    QString nomegrade;
    // The sale unit the operator chose at the code entry (setting PARAM3).
    QString UnidadeDeConversaoEscolhida;
    // Decimals of unit prices: PARAM2.ndecvalorvenda, 2 when it is Null.
    int numdecimais = 2;
};

// The item being recorded, by its pdv columns and the screen's working fields.
struct ItemVenda
{
    // ---- description, units, quantity and prices ----
    QString descricao;
    QString marca;
    QString unidade;
    QString unidade_convertida;
    Money conversao_estoque;
    Money tamanho0, tamanho1, tamanho2, tamanho3;
    Money quantidade;      // tquantidade
    Money precovenda;      // tprecovenda
    Money prvendaoriginal; // tprvendaoriginal

    // ---- amounts ----
    Money totalitem;         // totaldoitem
    Money totalitempromocao; // the item at its promotional price, for the group promotions
    Money descontodoitem;    // tdescontodoitem
    Money volume;            // packages
    Money prcusto;           // unit cost

    // ---- tax rates and codes ----
    Money icms_saida;
    Money iss;
    QString situacao_tributaria;
    QString cfopdoproduto;
    Money reducao_base; // the share of the base that is taxed, percent
    Money base_calculo_substituicao, icms_substituicao;
    Money base_calculo_ipi, ipi, ipi_item;
    Money mvasubstituicao;
    QString situacao_tributariaipi;

    // ---- ICMS and ISS ----
    Money preducao;
    Money basecalculoicms, valoricms;
    Money basecalculoiss, valoriss;
    // The pdv row keeps one pair: the ICMS, or the ISS of an item without ICMS rate.
    Money base_calculo_item() const
    {
        return icms_saida.isZero() ? basecalculoiss : basecalculoicms;
    }
    Money icm_item() const { return icms_saida.isZero() ? valoriss : valoricms; }
    Money aliquotaicmdesoneracao, valoricmdesoneracao;

    // ---- PIS and COFINS ----
    QString situacao_tributariapis;
    Money base_calculo_pis, aliquotapis, valorpis;
    QString situacao_tributariacofins;
    Money base_calculo_cofins, aliquotacofins, valorcofins;

    // ---- approximate taxes told to the consumer ----
    Money vraproximadoimposto, vraproximadoimpostoestadual, vraproximadoimpostomunicipal;

    // ---- tax reform ----
    QString ref_cst, ref_cclastrib, ref_cstregular, ref_cclastribregular;
    Money ref_bc;
    Money cbs_aliquota, cbs_predaliq, cbs_paliqefet, cbs_valor;
    Money ibsestadual_aliquota, ibsestadual_predaliq, ibsestadual_paliqefet, ibsestadual_valor;
    Money ibsmunicipal_aliquota, ibsmunicipal_predaliq, ibsmunicipal_paliqefet, ibsmunicipal_valor;
    Money ibs_valor;
    // The regular-regime figures are not worked out at the till: always zero.
    Money pAliqEfetRegIBSUF, vTribRegIBSUF, pAliqEfetRegIBSMun, vTribRegIBSMun, pAliqEfetRegCBS,
        vTribRegCBS;
    Money pDifCBS, vDifCBS, pDifIBSUF, vDifIBSUF, pDifIBSMun, vDifIBSMun;
};

// The pre-sale being loaded into the screen, while one with rows is (geral's
// carregaorcamentopdv and sqlorcamentopdv); else null. What every item reads its pre-sale
// values from.
const Dataset *orcamentocarregado();
// The dataset holds a pre-sale: open and with a row.
bool temorcamento(const Dataset *orcamento);

// The item's data: description, brand, units and conversions from the product, replaced by a
// loaded pre-sale's (orcamento null or empty: none), then the tax rates and codes. A failure
// is shown as "1) Erro ao gravarpdv: " (product), "2) ..." (pre-sale) or "3) ..." (rates and
// codes) and the values reached so far stay; never raises.
ItemVenda dadositem(const Dataset &produto,
                    const Dataset *orcamento,
                    const TelaItem &tela,
                    const Dataset &clientparam);

// The amounts: packages, the unit price rounded to the screen's decimals, the item total
// (ABNT rounding under PARAM2.PARAM106, else truncation), the promotional total, the item
// discount and the unit cost. Raises ErroBanco when a product column is missing: the
// caller's guarded block reports it.
void valoresitem(ItemVenda &item,
                 const Dataset &produto,
                 const Dataset *orcamento,
                 const TelaItem &tela,
                 const Dataset &clientparam2);

// The tax fields from the item total. The approximate taxes fail silently, keeping the
// figures reached; the tax reform's failure raises ErroBanco ("Erro ao calcular tributos: "
// and the failure), as any other does, to the caller's guarded block, which then records no
// item.
void tributositem(ItemVenda &item,
                  const Dataset &produto,
                  const TelaItem &tela,
                  const Dataset &clientlojas);
