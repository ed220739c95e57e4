// The sale screen's item grid and totals: the open sale taken back from its work rows, and the
// amounts recomputed from them after every change.
#include "ubalcora1.h"

#include "core/erros.h"
#include "core/flags.h"
#include "core/leituradireta.h"
#include "core/mensagens.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "core/widgets/evlabel3d.h"
#include "core/widgets/evnumedit.h"
#include "gradecupom.h"
#include "itemvenda.h"
#include "linhascupom.h"

#include <QLabel>

void Tfbalcora1::escrevelinhas(const QStringList &primeira, const QStringList &segunda)
{
    int l = cupom->linha();
    for (const QStringList *linha : {&primeira, &segunda}) {
        for (int c = 0; c < linha->size() && c < 4; ++c)
            cupom->setCelula(c, l, linha->at(c));
        cupom->setLinha(++l);
    }
}

void Tfbalcora1::CARREGA()
{
    Dataset &itens = sqlpdv;
    itens.open("select * from pdv where numero=" + QString::number(tnumero) + " order by nitem");
    tacrescimo = tgeralacrescimo = tgeralipi = tgeralfrete = Money();
    for (itens.first(); !itens.eof(); itens.next()) {
        if (!itens.fieldByName("codigoproduto").isNull()) {
            if (const Money a = itens.fieldByName("acrescimo").asMoney(); a > Money())
                tacrescimo = tgeralacrescimo = a;
            if (const Money d = itens.fieldByName("desconto").asMoney(); d > Money()) tdesconto = d;
            if (const Money f = itens.fieldByName("frete").asMoney(); f > Money()) tgeralfrete = f;
            tgeralipi += itens.fieldByName("ipi_item").asMoney();
            tgeralicms += itens.fieldByName("icms_substituicao").asMoney();
            // A serial number is its own row's: the next item asks for its own, if any.

            const Campo icms = itens.fieldByName("icms_saida");
            const QString tributo =
                itens.fieldByName("tributacao_ecf").asString() + " " +
                (icms.isNull() ? QString() : icms.asMoney().format(2, true) + "%");
            escrevelinhas(
                {itens.fieldByName("nitem").asString(),
                 itens.fieldByName("codigoproduto").asString(),
                 itens.fieldByName("descricao").asString() + " " + nomegrade,
                 itens.fieldByName("marca").asString()},
                {QString(),
                 linhascupom::quantidadecarregada(itens.fieldByName("quantidade").asMoney()) +
                     "  " + itens.fieldByName("unidade").asString(),
                 " X " +
                     linhascupom::preco(itens.fieldByName("precovenda").asMoney(), numdecimais) +
                     " = " + itens.fieldByName("totalitem").asMoney().format(2, true),
                 tributo});
            if (!itens.fieldByName("nitem").isNull())
                nitem = itens.fieldByName("nitem").asInteger();
            ultimalinha = cupom->linha();
        }
        if (const QString cpf = itens.fieldByName("cpfcnpj").asString().trimmed(); !cpf.isEmpty())
            cpfgeral = cpf;
        if (!itens.fieldByName("cliente").isNull())
            codigocliente = itens.fieldByName("cliente").asString();
        if (!itens.fieldByName("vendedor").isNull()) {
            tvendedor = itens.fieldByName("vendedor").asInteger();
            sqldiversos.open("select nome from vendedor where codigo=" +
                             QString::number(tvendedor));
            if (!sqldiversos.isEmpty()) {
                tnomevendedor = sqldiversos.fieldByName("nome").asString();
                atendente->setText("Atendente: " + QString::number(tvendedor) + " - " +
                                   tnomevendedor);
                abrevendedortecla = false;
            }
        }
    }
    // A cancelled item keeps its number: the next one follows the highest given.
    sqldiversos.open("select max(nitem) as nitem from itenscanceladosecf where nvenda=" +
                     QString::number(tnumero));
    if (!sqldiversos.isEmpty() && !sqldiversos.fieldByName("nitem").isNull())
        nitem = std::max(nitem, sqldiversos.fieldByName("nitem").asInteger());
    calcula();
    tprecovenda->setValue(Money());
    totalpago = Money();
}

bool Tfbalcora1::passoutef(const QString &tipo, const QString &somentecancelaveis)
{
    try {
        return lepassoutef(tipo, somentecancelaveis);
    } catch (const std::exception &e) {
        erro(QStringLiteral("Erro ao verificar os pagamentos com cartão da venda: ") +
             textoerro(e));
        return true;
    }
}

bool Tfbalcora1::lepassoutef(const QString &tipo, const QString &somentecancelaveis)
{
    QString sql = "select sum(coalesce(valor,0)) as valor from tef where " + tefdavenda();
    if (!tipo.isEmpty()) sql += " and tipodotef=" + quoted(tipo);
    if (somentecancelaveis == QLatin1String("SIM"))
        sql += " and cancela=" + quoted(QStringLiteral("SIM"));
    sqlpassoutef.open(sql);
    totalpagotef = sqlpassoutef.fieldByName("valor").asMoney();
    return totalpagotef > Money();
}

bool Tfbalcora1::somaitens()
{
    try {
        calcula();
        return true;
    } catch (const std::exception &e) {
        erro("Não foi possível somar os itens da venda: " + textoerro(e));
        return false;
    }
}

void Tfbalcora1::calcula()
{
    // One reading: the sale's rows summed by group give both the sale's totals and its group
    // promotions, and each group row carries the card payments' sum.
    // Read in the connection's kept reading transaction: a transaction of its own would write
    // its start and its end through the disk on every change of the rows.
    Dataset &q = geral->clipdv;
    abrecomvalores(q,
                   "SELECT coalesce(max(grupo),0) as grupo,coalesce(sum(quantidade),0) as numitens,"
                   "sum(coalesce(totalitem,0)) as totalitem,"
                   "sum(coalesce(totalitempromocao,0)) as totalitempromocao,"
                   "sum(coalesce(volume,0)) as tvolume,"
                   "sum(coalesce(vraproximadoimposto,0)) as vraproximadoimposto,"
                   "sum(coalesce(vraproximadoimpostoestadual,0)) as vraproximadoimpostoestadual,"
                   "sum(coalesce(vraproximadoimpostomunicipal,0)) as vraproximadoimpostomunicipal,"
                   "coalesce(max(desconto),0) as tdesconto,"
                   "sum(coalesce(valoricmdesoneracao,0)) as valoricmdesoneracao,"
                   "(select sum(coalesce(valor,0)) from tef where " +
                       tefdavenda() +
                       ") as valortef from pdv where numero=? "
                       "group by pdv.grupo",
                   {QString::number(tnumero)});
    m_somas.clear();
    for (q.first(); !q.eof(); q.next()) {
        SomaGrupo &g = m_somas[q.fieldByName("grupo").asInteger()];
        g.numitens = q.fieldByName("numitens").asMoney();
        g.totalitem = q.fieldByName("totalitem").asMoney();
        g.totalitempromocao = q.fieldByName("totalitempromocao").asMoney();
        g.volume = q.fieldByName("tvolume").asMoney();
        g.federal = q.fieldByName("vraproximadoimposto").asMoney();
        g.estadual = q.fieldByName("vraproximadoimpostoestadual").asMoney();
        g.municipal = q.fieldByName("vraproximadoimpostomunicipal").asMoney();
        g.maiordesconto = q.fieldByName("tdesconto").asMoney();
        g.desoneracao = q.fieldByName("valoricmdesoneracao").asMoney();
    }
    m_valortef = Money();
    if (!q.isEmpty()) {
        q.first();
        m_valortef = q.fieldByName("valortef").asMoney();
    }
    m_somasde = tnumero;
    aplicasomas();
}

void Tfbalcora1::somaitem(const ItemVenda &item, int grupo)
{
    // The sale's sums as the rows just written left them: the screen holds what it wrote, so
    // an item needs no reading back. Any other change of the rows reads them again.
    if (m_somasde != tnumero || tnumero == 0) {
        calcula();
        return;
    }
    SomaGrupo &g = m_somas[grupo];
    g.numitens += item.quantidade;
    g.totalitem += item.totalitem;
    g.totalitempromocao += item.totalitempromocao;
    g.volume += item.volume;
    g.federal += item.vraproximadoimposto;
    g.estadual += item.vraproximadoimpostoestadual;
    g.municipal += item.vraproximadoimpostomunicipal;
    g.maiordesconto = std::max(g.maiordesconto, tdesconto);
    g.desoneracao += item.valoricmdesoneracao;
    aplicasomas();
}

void Tfbalcora1::aplicasomas()
{
    Money total, volume, federal, estadual, municipal, maiordesconto, desoneracao;
    for (const auto &[grupo, g] : m_somas) {
        total += g.totalitem;
        volume += g.volume;
        federal += g.federal;
        estadual += g.estadual;
        municipal += g.municipal;
        desoneracao += g.desoneracao;
        maiordesconto = std::max(maiordesconto, g.maiordesconto);
    }
    const bool temitens = !m_somas.empty();
    totalpagotef = totaldovolume = Money();
    // Before the total: a discount the rows carry (a sale taken back after a crash) counts in
    // the amount due at once, not from the next change of the sale on.
    if (tdesconto.isZero() && maiordesconto > Money()) tdesconto = maiordesconto;
    totalapagar = tacrescimo + tgeralfrete + tgeralipi + tgeralicms + total - tdesconto;
    if (geral->clientlojas.active() && !geral->clientlojas.isEmpty() &&
        geral->clientlojas.hasField("descontadesoneracaodototal") &&
        geral->clientlojas.fieldByName("descontadesoneracaodototal").asString().trimmed() ==
            QLatin1String("SIM"))
        totalapagar -= desoneracao;
    if (totalapagar < Money()) {
        erro(QStringLiteral("O desconto aplicado é maior que o total da venda! Vou zerar o "
                            "desconto, use-o de forma correta"));
        totalapagar = tdesconto = Money();
    }
    tsubtotal = total;
    // The card payments came with the rows; a sale without rows asks for them alone.
    try {
        if (temitens)
            totalpagotef = m_valortef;
        else
            lepassoutef();
    } catch (const std::exception &) {
        totalpagotef = Money();
    }
    totalpagar->setText(totalapagar.format(2, true));
    if (temitens) {
        totaldovolume = volume;
        gvaloraproximadoimposto = federal;
        gvaloraproximadoimpostoestadual = estadual;
        gvaloraproximadoimpostomunicipal = municipal;
    }
    VOLUME->setText(totaldovolume.format(0, true));
    descontoacumulado = Money();
    for (const auto &[grupo, g] : m_somas) {
        if (grupo <= 0 || grupo > gruposmaximo) continue;
        const auto i = size_t(grupo);
        if ((qtitensgrupo[i] > 0 && g.numitens >= Money(qtitensgrupo[i])) ||
            (valoritensgrupo[i] > Money() && g.totalitem >= valoritensgrupo[i]))
            descontoacumulado += g.totalitem - g.totalitempromocao;
    }
    // The promotion's discount is the one the sale's rows reach now: items cancelled under its
    // quantity or amount take it away, or F5 would give it for a promotion the sale no longer
    // meets.
    transportadescontoacumulado = descontoacumulado;
    ltroco->setText(lnomesaldo);
    TROCO->clear();
    PAGO->setText(totalpago.format(2, true));
    if (totalapagar > totalpago)
        TROCO->setText((totalapagar - totalpago).format(2, true));
    else if (totalapagar == totalpago)
        TROCO->setText(QStringLiteral("0,00"));
}
