#include "emissaosat.h"

#include "arquivosfiscais.h"
#include "core/comprador.h"
#include "core/documentos.h"
#include "core/erros.h"
#include "core/filas.h"
#include "core/gravacao.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/parametros.h"
#include "core/paths.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "fiscal/ecf/rotinasecf.h"
#include "payments/unitintegra.h"
#include "platform/disco/arquivointeiro.h"
#include "platform/nfe/decimal.h"
#include "saledialogs/cancelamentovenda.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace {

// The CF-e's environment as fec_nota.tipoambiente keeps it: 1 production, 2 homologation,
// null when the device named neither.
QString ambientecfe(const QString &tpAmb)
{
    const QString t = tpAmb.trimmed();
    return t == QLatin1String("1") || t == QLatin1String("2") ? t : QStringLiteral("null");
}

// An amount as the layout writes it: a dot and the given decimals.
QString dec(Money v, int casas)
{
    return v.format(casas, false).replace(u',', u'.');
}

// The unit price as the sale used it: the layout takes two or three decimals, so a price of
// 5,899 goes whole (ten of them price 58,99 on the device, not the 59,00 of 5,90); a fourth
// decimal is rounded to the third, the nearest the layout can carry.
QString precounitario(Money preco)
{
    QString t = dec(preco.rounded(3), 3);
    if (t.endsWith(u'0')) t.chop(1);
    return t;
}

QString limpo(const QString &t)
{
    return tiraacentos(t).trimmed();
}

// The device could not say what it did in a session of the journal (busy, an error of its
// own): the session stays and nothing is sent, and the operator is told to try again.
class ErroSessaoSAT : public sat::ErroSAT
{
public:
    using sat::ErroSAT::ErroSAT;
};

const char *const itenssql =
    "select codigo_produto,quantidade,unidade,produtoouservico,totalitem,descricao,"
    "cfopdoproduto,situacao_tributaria,preco_venda,aliquota_icms,numero,codigoprincipal,"
    "situacao_tributariapis,base_calculo_pis,aliquotapis,valorpis,situacao_tributariacofins,"
    "base_calculo_cofins,aliquotacofins,valorcofins,texto_servico from prodnota where numero=";

const char *const produtossql =
    "produtos.pesobruto,produtos.pesoliquido,produtos.unidade,produtos.codigo_barra,"
    "produtos.descricaonf,produtos.codigoncm,produtos.produto_servico,produtos.cfop,"
    "produtos.origem_mercadoria,produtos.icms_saida,produtos.aliquotaibpt,"
    "produtos.aliquotaibptestadual, produtos.cest, produtos.codigoanp ";

} // namespace

QString chavesemprefixo(const QString &idnotafe)
{
    // the sale keeps the CF-e's Id ("CFe" + key); the notes database and the bucket know the
    // CF-e by the 44 digits (the bucket tells a CF-e by the model digits at their place)
    const QString t = idnotafe.trimmed();
    return t.startsWith(QLatin1String("CFe"), Qt::CaseInsensitive) ? t.mid(3) : t;
}

QString codigopagamentosat(const QString &indice)
{
    static const char *codigos[] = {"01", "02", "03", "04", "05", "10", "11", "12",
                                    "13", "15", "16", "17", "18", "19", "90", "99"};
    bool ok = false;
    const int i = indice.trimmed().toInt(&ok);
    // an index outside the list is refused like text that is no number
    return QLatin1String(ok && i >= 0 && i < 16 ? codigos[i] : "99");
}

EmissaoSAT::EmissaoSAT(ConfiguracaoSAT &config, sat::DispositivoSAT &dispositivo)
    : m_config(config)
    , m_sat(dispositivo)
{}

void EmissaoSAT::ajusta()
{
    sat::ConfiguracaoDispositivo d = m_config.dispositivo();
    d.limiteMs = m_sat.configuracao().limiteMs;
    m_sat.configura(d);
}

void EmissaoSAT::inicializa()
{
    if (bInicializar) {
        bInicializar();
        return;
    }
    ajusta();
    if (m_sat.inicializado())
        m_sat.desinicializa();
    else
        m_sat.inicializa();
}

void EmissaoSAT::gerasat()
{
    Dataset nota(&geral->conexao), itens(&geral->conexao), produto(&geral->conexao),
        tipovend(&geral->conexao), diversos(&geral->conexao);
    const QString lojacrt = geral->clientlojas.fieldByName("crt").asString().trimmed();
    crt = lojacrt == "2" ? 2 : lojacrt == "3" ? 3 : lojacrt == "4" ? 4 : 1;
    // Sale and customer
    bool temcliente = false;
    try {
        nota.open("Select * from fec_nota where numero=" + N(numven));
        if (nota.isEmpty()) {
            coderro = 1;
            return;
        }
        geral->clientclientes.close();
        const auto cliente = nota.fieldByName("cliente");
        if (!cliente.isNull() && cliente.asInteger() != 0) {
            geral->clientclientes.open("select * from clientes where codigo=" +
                                       N(cliente.asInteger()));
            temcliente = comprador(geral->clientclientes);
        }
    } catch (const ErroBanco &) {
        throw;
    } catch (const std::exception &) {
    }
    // The payment-code override
    QString sobrepoe;
    {
        QFile f(caminho(QStringLiteral("\\duvela\\fpagsat.ini")));
        if (f.open(QIODevice::ReadOnly)) sobrepoe = QString::fromUtf8(f.readLine()).trimmed();
    }
    // The document starts empty, from the settings
    sat::DocumentoCFe cfe;
    try {
        inicializa();
        mVendaEnviar.clear();
        ajusta();
        cfe.versaoDadosEnt = m_config.versaoDadosEnt;
        cfe.swhCNPJ = sonumeros(m_config.swhCNPJ);
        cfe.signAC = m_config.swhAssinatura;
        cfe.emitCNPJ = sonumeros(m_config.emitCNPJ);
        cfe.emitIE = sonumeros(m_config.emitIE);
        cfe.emitIM = m_config.emitIM.trimmed();
        cfe.cRegTribISSQN = m_config.regTribISSQN > 0 ? N(m_config.regTribISSQN) : QString();
        cfe.indRatISSQN = m_config.indRatISSQN == 0 ? QStringLiteral("N") : QStringLiteral("S");
    } catch (const std::exception &) {
    }
    // Identification and recipient
    try {
        cfe.numeroCaixa = N(m_config.numeroCaixa == 0 ? 1 : m_config.numeroCaixa);
        const Dataset &c = geral->clientclientes;
        QString doc;
        if (temcliente && !c.fieldByName("cnpj").asString().trimmed().isEmpty())
            doc = sonumeros(c.fieldByName("cnpj").asString());
        else if (temcliente && !c.fieldByName("cpf").asString().trimmed().isEmpty())
            doc = sonumeros(c.fieldByName("cpf").asString());
        else
            doc = nota.fieldByName("cnpj_cpf").asString().trimmed();
        // The till keeps the document as typed, with its dots and dash: the CF-e takes digits
        // only, and a CPF of 14 characters would go as a CNPJ. A document the SAT would refuse
        // makes it refuse the whole CF-e: the buyer then goes unidentified.
        doc = sonumeros(doc);
        if (!(doc.size() == 11 && validacpf(doc)) && !(doc.size() == 14 && validacnpj(doc)))
            doc.clear();
        cfe.destDocumento = doc;
        if (temcliente) {
            auto campo = [&](const char *n, const char *padrao) {
                const QString v = limpo(c.fieldByName(QLatin1String(n)).asString());
                return v.isEmpty() ? QString::fromLatin1(padrao) : v;
            };
            cfe.destNome = campo("nome", "");
            cfe.xLgr = campo("enderecor", "NAO INFORMADO");
            cfe.nro = campo("numeror", "S/N");
            cfe.xCpl = campo("complementor", "");
            cfe.xBairro = campo("bairror", "NAO INFORMADO");
            cfe.xMun = campo("cidader", "NAO INFORMADO");
            cfe.UF = campo("ufr", "00");
        }
        itens.open(QLatin1String(itenssql) + N(numven));
    } catch (const ErroBanco &) {
        throw;
    } catch (const std::exception &) {
    }
    // The items
    Money impostoaproximado;
    const bool descricaonf = parametroligado(geral->clientparam2, QStringLiteral("PARAM141"));
    const bool arredonda = parametroligado(geral->clientparam2, QStringLiteral("PARAM106"));
    Money precoanterior;
    int nItem = 1;
    for (itens.first(); !itens.eof(); itens.next(), ++nItem) {
        const QString codigo = itens.fieldByName("codigo_produto").asString();
        try {
            const QString base = "select " + QLatin1String(produtossql) +
                                 " from produtos left outer join grade on "
                                 "produtos.codigo=grade.codigoproduto where ";
            // an item sold by a variant's code finds its product through the variant
            produto.open(base + "produtos.codigo=" + quoted(codigo));
            if (produto.isEmpty()) produto.open(base + "grade.codigo=" + quoted(codigo));
        } catch (const ErroBanco &) {
            throw;
        } catch (const std::exception &e) {
            aviso("Erro ao consultar produtos: " + QString::fromUtf8(e.what()));
        }
        auto p = [&](const char *n) {
            return produto.isEmpty() ? QString() : produto.fieldByName(QLatin1String(n)).asString();
        };
        auto pm = [&](const char *n) {
            return produto.isEmpty() ? Money() : produto.fieldByName(QLatin1String(n)).asMoney();
        };
        QString unidade = limpo(itens.fieldByName("unidade").asString());
        if (unidade.isEmpty()) unidade = limpo(p("unidade"));
        mstatus = "nº do ítem: " + N(nItem);
        sat::ItemCFe item;
        QString cfop, cst, csosn;
        // The product and its codes
        try {
            const QString barras = limpo(p("codigo_barra"));
            item.cEAN = barras.size() == 8 || barras.size() == 13 ? barras : QString();
            item.cProd = limpo(codigo);
            item.xProd = limpo(itens.fieldByName("descricao").asString());
            const QString nf = p("descricaonf").trimmed();
            if (descricaonf && !nf.isEmpty() &&
                nf != itens.fieldByName("descricao").asString().trimmed())
                item.xProd = limpo(nf);
            QString ncm = sonumeros(p("codigoncm")).trimmed();
            if (ncm.size() != 8) ncm = QStringLiteral("00000000");
            const bool servico = p("produto_servico") == QLatin1String("SIM");
            item.NCM = servico ? QStringLiteral("00") : ncm;
            // the codes a SAT refuses, each repaired and logged
            const QString lido = limpo(itens.fieldByName("cfopdoproduto").asString());
            cfop = sonumeros(limpo(lido.isEmpty() ? p("cfop") : lido)).trimmed();
            if (cfop.isEmpty()) {
                cfop = sonumeros(nota.fieldByName("cfop").asString()).trimmed();
                if (cfop.isEmpty()) {
                    cfop = QStringLiteral("5102");
                    gravalog("CFOP EM BRANCO COD.PRODUTO: " + limpo(codigo) + " VOU ASSUMIR 5102");
                }
            }
            const QString cfoplido = cfop;
            if (!em(cfop, {"5101", "5102", "5115", "5401", "5403", "5405", "5656", "5933"})) {
                gravalog("CFOP " + cfop + " não é aceito para NFC-e" + " vou assumir o CFOP: 5102");
                cfop = QStringLiteral("5102");
            }
            const QString situacao = limpo(itens.fieldByName("situacao_tributaria").asString());
            if (crt == 3) {
                cst = situacao.right(2);
                if (!cst.isEmpty() && !em(cst, {"00", "40", "41", "60"})) {
                    gravalog("Cst " + cst + " não é aceito para NFC-e" + " vou assumir o cst: 00");
                    cst = QStringLiteral("00");
                }
            } else {
                csosn = itens.fieldByName("situacao_tributaria").asString().trimmed();
                if (!csosn.isEmpty() && !em(csosn, {"102", "103", "300", "400", "500"})) {
                    gravalog("Cst " + csosn + " não é aceito para NFC-e" +
                             " vou assumir o cst: 102");
                    csosn = QStringLiteral("102");
                }
            }
            const auto normais = {"5101", "5102", "5103", "5104", "5115"};
            if (em(cst, {"00", "20", "40", "41", "90"}) && !em(cfop, normais)) {
                gravalog("cfop " + cfop + " imcompatível com cst " + cst +
                         " vou assumiar o cst cfop 5102");
                cfop = QStringLiteral("5102");
            }
            if (em(csosn, {"102", "103", "300", "400", "900"}) && !em(cfop, normais)) {
                gravalog("cfop " + cfop + " imcompatível com csosn " + csosn +
                         " vou assumiar o cfop 5102");
                cfop = QStringLiteral("5102");
            }
            if (csosn == QLatin1String("500") && !em(cfop, {"5405", "5656", "5667"})) {
                gravalog("CFOP " + cfoplido + " imcompatível com cst " + csosn +
                         " vou assumiar o cfop 5405");
                cfop = QStringLiteral("5405");
            }
            if (servico) cfop = QStringLiteral("5933");
            item.CFOP = cfop;
            item.uCom = unidade;
            const Money quantidade = itens.fieldByName("quantidade").asMoney();
            if (quantidade < Money())
                erro("O Produto: " + item.xProd + "\r Quantidade: " + quantidade.format(4, true) +
                     "\rO Sat não aceita esta quantidade");
            item.indRegra = arredonda ? QStringLiteral("A") : QStringLiteral("T");
            item.qCom = dec(quantidade, 4);
            const QString u = p("unidade").trimmed();
            const auto preco = itens.fieldByName("preco_venda");
            if (em(u, {"ML", "M2", "M3"}) || preco.isNull()) {
                // a price missing from the row is the item's total over its quantity, never
                // the previous item's price
                precoanterior = itens.fieldByName("totalitem").asMoney() / quantidade;
            } else {
                precoanterior = preco.asMoney();
            }
            item.vUnCom = precounitario(precoanterior);
            item.vDesc = QStringLiteral("0.00");
            item.vOutro = QStringLiteral("0.00");
            if (!p("cest").trimmed().isEmpty())
                item.obsFiscoDet.push_back({QStringLiteral("Cod. CEST"), p("cest").trimmed()});
            if (cfop == QLatin1String("5656") && !p("codigoanp").trimmed().isEmpty())
                item.obsFiscoDet.push_back(
                    {QStringLiteral("Cod. Produto ANP"), p("codigoanp").trimmed()});
        } catch (const std::exception &e) {
            aviso("Erro no Bloco 2: " + QString::fromUtf8(e.what()));
        }
        // ICMS, by the emitter's regime of the settings
        try {
            const QString situacao = limpo(itens.fieldByName("situacao_tributaria").asString());
            const bool servico =
                itens.fieldByName("produtoouservico").asString().trimmed() == QLatin1String("S");
            const bool normal = m_config.regTributario == 0;
            if (servico) {
                if (normal)
                    item.CST = QStringLiteral("90");
                else
                    item.CSOSN = QStringLiteral("900");
            } else {
                const QString origem = limpo(p("origem_mercadoria")).left(1);
                item.Orig = origem == "1" || origem == "2" ? origem : QStringLiteral("0");
                if (normal) {
                    const QString c = situacao.right(2);
                    item.CST = em(c, {"10", "20", "30", "40", "41", "60", "70", "90"})
                                   ? c
                                   : QStringLiteral("00");
                    const auto aliquota = itens.fieldByName("aliquota_icms");
                    item.pICMS =
                        dec(!aliquota.isNull() ? aliquota.asMoney()
                                               : (produto.isEmpty() ? Money() : pm("icms_saida")),
                            2);
                } else {
                    QString c = itens.fieldByName("situacao_tributaria").asString().trimmed();
                    if (c.isEmpty()) {
                        c = QStringLiteral("102");
                        // The document takes 102 whatever the row keeps; the row follows it.
                        if (!gravabanco("update prodnota set situacao_tributaria=" +
                                        quoted(QStringLiteral("102")) +
                                        " where numero=" + itens.fieldByName("numero").asString() +
                                        " and codigoprincipal=" +
                                        itens.fieldByName("codigoprincipal").asString()))
                            gravalog("CSOSN 102 não gravado no item: " + ultimafalhagravacao());
                    }
                    if (!em(c, {"102", "300", "400", "500", "900"})) c = QStringLiteral("102");
                    item.CSOSN = c;
                }
            }
        } catch (const std::exception &e) {
            aviso("Erro no Bloco 3: " + QString::fromUtf8(e.what()));
        }
        // PIS and COFINS
        try {
            const auto valido = {"01", "02", "03", "04", "05", "06", "07", "08", "09", "49", "99"};
            const QString cp = itens.fieldByName("situacao_tributariapis").asString().trimmed();
            if (em(cp, valido)) item.cstPIS = cp;
            if (!itens.fieldByName("base_calculo_pis").isNull())
                item.vBCPIS =
                    dec(arredondamoeda(itens.fieldByName("base_calculo_pis").asMoney()), 2);
            if (!itens.fieldByName("aliquotapis").isNull())
                item.pPIS = dec(itens.fieldByName("aliquotapis").asMoney(), 4);
            if (!itens.fieldByName("valorpis").isNull())
                item.vPIS = dec(arredondamoeda(itens.fieldByName("valorpis").asMoney()), 2);
            item.pisST = item.cstPIS == QLatin1String("05");
            const QString cc = itens.fieldByName("situacao_tributariacofins").asString().trimmed();
            if (em(cc, valido)) item.cstCOFINS = cc;
            if (!itens.fieldByName("base_calculo_cofins").isNull())
                item.vBCCOFINS =
                    dec(arredondamoeda(itens.fieldByName("base_calculo_cofins").asMoney()), 2);
            if (!itens.fieldByName("aliquotacofins").isNull())
                item.pCOFINS = dec(itens.fieldByName("aliquotacofins").asMoney(), 4);
            if (!itens.fieldByName("valorcofins").isNull())
                item.vCOFINS = dec(arredondamoeda(itens.fieldByName("valorcofins").asMoney()), 2);
            item.cofinsST = item.cstCOFINS == QLatin1String("05");
        } catch (const std::exception &e) {
            aviso("Erro no Bloco 4: " + QString::fromUtf8(e.what()));
        }
        // The item's text and its approximate tax
        try {
            const QString texto = removeaspas(limpaaspas(tiraacentos(esquerda(
                tiracaracteresespeciais(itens.fieldByName("texto_servico").asString()).trimmed(),
                500))));
            if (!texto.trimmed().isEmpty()) item.infAdProd = texto.trimmed();
            const Money base = itens.fieldByName("quantidade").asMoney() * precoanterior;
            const Money federal = pm("aliquotaibpt"), estadual = pm("aliquotaibptestadual");
            Money aproximado;
            if (federal > Money())
                aproximado = base * federal / Money::fromUnits(100);
            else if (estadual > Money())
                aproximado = base * estadual / Money::fromUnits(100);
            item.vItem12741 = dec(aproximado, 2);
            impostoaproximado += aproximado;
        } catch (const std::exception &e) {
            aviso("Erro no Bloco 5: " + QString::fromUtf8(e.what()));
        }
        cfe.itens.push_back(item);
    }
    // Totals, payments and the additional information
    try {
        // a surcharge or freight left empty counts as none
        Money liquido = arredondamoeda(nota.fieldByName("acrescimo").asMoney()) +
                        arredondamoeda(nota.fieldByName("frete").asMoney()) +
                        arredondamoeda(nota.fieldByName("ipi").asMoney()) +
                        arredondamoeda(nota.fieldByName("valor_icms_substituicao").asMoney()) -
                        arredondamoeda(nota.fieldByName("desconto").asMoney());
        if (liquido < Money())
            cfe.vDescSubtot = dec(-liquido, 2);
        else
            cfe.vAcresSubtot = dec(liquido, 2);
        cfe.vCFeLei12741 = dec(impostoaproximado, 2);
        tipovend.open("select formas.adm_cartao,tipovend.nautorizacaotef,formas.bandeira,"
                      "formas.formanfe,tipovend.nometipo,coalesce(tipovend.valorpago,0) as "
                      "valorpago from tipovend left join formas on "
                      "formas.codigo=tipovend.codtipo where numero=" +
                      N(numven));
        for (tipovend.first(); !tipovend.eof(); tipovend.next()) {
            sat::PagamentoCFe mp;
            const QString forma = tipovend.fieldByName("formanfe").asString().trimmed().left(2);
            mp.cMP = em(forma, {"01", "02", "03", "04", "05", "10", "11", "12", "13", "17"})
                         ? forma
                         : QStringLiteral("99");
            if (!sobrepoe.isEmpty()) mp.cMP = codigopagamentosat(sobrepoe);
            mp.vMP = dec(tipovend.fieldByName("valorpago").asMoney(), 2);
            if (forma == QLatin1String("03") || forma == QLatin1String("04")) {
                QString cadmc;
                try {
                    diversos.open("select cnpj,nome,cadmc from administradora where codigo=" +
                                  N(tipovend.fieldByName("adm_cartao").asInteger()));
                    if (!diversos.isEmpty()) cadmc = diversos.fieldByName("cadmc").asString();
                } catch (const ErroBanco &) {
                    throw;
                } catch (const std::exception &) {
                }
                const QString aut = tipovend.fieldByName("nautorizacaotef").asString().trimmed();
                mp.cAut = aut.isEmpty() ? QString(20, u'0') : aut;
                mp.cAdmC = QStringLiteral("999");
                bool ok = false;
                const qint64 adm = ("0" + sonumeros(cadmc)).toLongLong(&ok);
                if (ok && adm > 0) mp.cAdmC = N(adm).rightJustified(3, u'0');
            }
            cfe.pagamentos.push_back(mp);
        }
        QString info = tiraacentos(nota.fieldByName("informacoes_complementares").asString())
                           .trimmed()
                           .remove(u'-');
        const QString imposto = nota.fieldByName("textoimposto").asString().trimmed();
        if (!imposto.isEmpty()) info += "\r" + imposto;
        info += "\rNº DA VENDA: " + N(numven);
        cfe.infCpl = info;
    } catch (const ErroBanco &) {
        throw;
    } catch (const std::exception &) {
    }
    mstatus = QStringLiteral("Finalizado");
    mVendaEnviar = cfe.geraxml(m_config.formatarXML ? 3 : 0);
    mLog << QStringLiteral("Venda Gerada") << QStringLiteral("Enviando nota");
}

QString EmissaoSAT::jornal(int numven)
{
    return caminho("c:\\duvela\\sat\\jornal\\" + N(numven) + ".txt");
}

QString EmissaoSAT::jornalcancelamento(int numven)
{
    return caminho("c:\\duvela\\sat\\jornal\\" + N(numven) + "-cancelamento.txt");
}

QList<int> EmissaoSAT::sessoes(const QString &arquivo)
{
    QList<int> r;
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) return r;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.trimmed().toInt() > 0) r.prepend(l.trimmed().toInt());
    return r;
}

QList<int> EmissaoSAT::sessoesanotadas(int numven, bool cancelamento)
{
    return sessoes(cancelamento ? jornalcancelamento(numven) : jornal(numven));
}

void EmissaoSAT::anota(int sessao)
{
    anota(jornal(numven), sessao);
}

void EmissaoSAT::anota(const QString &arquivo, int sessao)
{
    // on the disk before the device sees the command
    const ResultadoArquivo r = acrescentaarquivo(arquivo, QByteArray::number(sessao) + "\n");
    if (!r) throw sat::ErroSAT("Não foi possível anotar a sessão do SAT: " + r.erro);
}

bool EmissaoSAT::feitoemsessao(const QString &arquivo,
                               int sucesso,
                               const std::function<bool()> &confere)
{
    for (int s : sessoes(arquivo)) {
        const sat::RespostaSAT r = m_sat.consultarNumeroSessao(s);
        if (r.sessao == s) {
            if (r.codigo == sucesso && (!confere || confere())) return true;
        } else if (!m_config.sessaoInexistente.contains(r.codigo)) {
            // busy, or an error of its own: the session may still be the one that did it
            throw ErroSessaoSAT("O SAT não informou o que fez na sessão " + N(s) + " (retorno " +
                                N(r.codigo) + "). Tente novamente.");
        }
    }
    // the device did nothing in them: the journal starts again
    QFile::remove(arquivo);
    return false;
}

namespace {

// What makes a CF-e the one of a sale, read from the request or from the device's CF-e: each
// item's product, quantity, unit price, discount and surcharge, the discount or surcharge on the
// subtotal (with the items, the total) and the buyer. Values compared as numbers: the device
// writes them back in its own format.
QStringList identidadecfe(const sat::DocumentoCFe &c)
{
    const auto valor = [](const QString &texto) {
        return QString::number(nfe::Decimal::deTexto(texto.trimmed()).dezmilesimos());
    };
    QStringList r = {valor(c.vDescSubtot), valor(c.vAcresSubtot), c.destDocumento.trimmed()};
    for (const sat::ItemCFe &i : c.itens)
        r << i.cProd.trimmed() + " " + valor(i.qCom) + " " + valor(i.vUnCom) + " " +
                 valor(i.vDesc) + " " + valor(i.vOutro);
    return r;
}

} // namespace

bool EmissaoSAT::recupera()
{
    // The journal is named by the sale's number, which a main database put back from a copy
    // gives again: a CF-e of its sessions is this sale's only when it carries this sale.
    if (mVendaEnviar.isEmpty()) gerasat();
    const QStringList venda = identidadecfe(sat::DocumentoCFe::lexml(mVendaEnviar));
    QStringList outras;
    const bool recuperou = feitoemsessao(jornal(numven), 6000, [&] {
        if (identidadecfe(m_sat.cfe) == venda) return true;
        outras << m_sat.cfe.chave();
        return false;
    });
    if (!outras.isEmpty()) {
        const QString texto = "O SAT emitiu o CF-e " + outras.join(QLatin1String(", ")) +
                              " numa sessão anotada para a venda " + N(numven) +
                              ", mas com outros itens ou outro total: ele não foi gravado nesta "
                              "venda";
        m_sat.gravalog(texto);
        gravalog(texto);
        aviso(texto);
    }
    return recuperou;
}

bool EmissaoSAT::emite()
{
    // a sale whose CF-e is recorded is never sent again (a resend, a form opened twice)
    {
        Dataset q(&geral->conexao);
        q.open("select modelo,situacaonfe,idnotafe from fec_nota where numero=" + N(numven));
        if (!q.isEmpty() && q.fieldByName("modelo").asString().trimmed() == QLatin1String("59") &&
            q.fieldByName("situacaonfe").asString().trimmed().toUpper() ==
                QLatin1String("NFE ACEITA") &&
            !q.fieldByName("idnotafe").asString().trimmed().isEmpty()) {
            mLog.clear();
            mLog << QStringLiteral("Nota aceita");
            return true;
        }
    }
    // a CF-e the device issued and the sale could not take, told once the attempts are over;
    // so is a session the device could not tell about in the last attempt, which kept it
    QString naogravou;
    QString naoinformou;
    sessaoincerta = false;
    for (int tentativa = 1; tentativa <= 3; ++tentativa) {
        // a sale read in part would go as a CF-e without its items, payments or buyer
        try {
            gerasat();
        } catch (const ErroBanco &e) {
            m_sat.gravalog("Erro ao gerar o CF-e da venda " + N(numven) + ": " + textoerro(e));
            mVendaEnviar.clear();
            mLog.clear();
            erro("Erro ao gerar o CF-e da venda: " + textoerro(e));
            return false;
        }
        naoinformou.clear();
        try {
            ajusta();
            if (!sessoesanotadas(numven).isEmpty() && recupera()) {
                aceita();
                return true;
            }
            const int sessao = m_sat.novasessao();
            anota(sessao);
            const sat::RespostaSAT r = m_sat.enviarDadosVenda(mVendaEnviar, sessao);
            if (r.codigo == 6000) {
                aceita();
                return true;
            }
        } catch (const std::exception &e) {
            if (dynamic_cast<const ErroGravacaoCFe *>(&e)) naogravou = QString::fromUtf8(e.what());
            if (dynamic_cast<const ErroSessaoSAT *>(&e)) naoinformou = QString::fromUtf8(e.what());
            m_sat.gravalog(N(tentativa) + "ª tentativa: " + QString::fromUtf8(e.what()));
            mLog.clear();
            mLog << N(tentativa) + "ª Tentantiva de envio";
        }
    }
    if (!naogravou.isEmpty()) erro(naogravou);
    if (!naoinformou.isEmpty()) erro(naoinformou);
    sessaoincerta = !naoinformou.isEmpty();
    return false;
}

bool EmissaoSAT::descartasessoes(bool cancelamento)
{
    const QString arquivo = cancelamento ? jornalcancelamento(numven) : jornal(numven);
    QStringList lista;
    for (int s : sessoes(arquivo))
        lista << N(s);
    if (lista.isEmpty()) return true;
    // the trace before the journal goes: a stop in between leaves the journal, never a journal
    // gone that nobody answers for
    if (!gravaauditoria("DESCARTOU SESSÃO DO SAT (" +
                        QLatin1String(cancelamento ? "CANCELAMENTO" : "VENDA") +
                        "): " + lista.join(QLatin1String(", ")) + " nr.venda: " + N(numven) +
                        " autorizado por: " + esquerda(geral->autorizadopor, 15))) {
        erro("Erro ao gravar a auditoria do descarte da sessão do SAT: " + ultimafalhagravacao());
        return false;
    }
    if (!QFile::remove(arquivo) && QFileInfo::exists(arquivo)) {
        erro("Não foi possível apagar o jornal do SAT: " + arquivo);
        return false;
    }
    m_sat.gravalog("Sessões descartadas da venda " + N(numven) + ": " +
                   lista.join(QLatin1String(", ")));
    sessaoincerta = false;
    return true;
}

void EmissaoSAT::aceita()
{
    const sat::DocumentoCFe &cfe = m_sat.cfe;
    const QString numero = N(cfe.nCFe.toLongLong());
    const QString chave = cfe.Id.left(50);
    QString arquivo = m_sat.arquivoCFe;
    arquivo.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    arquivo.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    mLog.clear();
    mLog << QStringLiteral("Nota aceita");
    mRecebido = cfe.geraxml();
    // both rows in one transaction: the journal still holds the session until they stand
    const QString v = N(numven);
    // the column is a date on the Firebird database and a timestamp on MySQL
    const QString autorizacao = geral->tipobancodedados == 2
                                    ? datahorasql(QDateTime::currentDateTime())
                                    : datasql(QDate::currentDate());
    const QString falha = gravanaconexao(
        geral->conexao, {"update fec_nota set tipoemissao=" + quoted(QStringLiteral("NORMAL")) +
                             ",nronotafe=" + numero + ",caminhonfe=" + quoted(arquivo) +
                             ",modelo=" + quoted(QStringLiteral("59")) +
                             ",dtautorizacaonfe=" + quoted(autorizacao) +
                             ",situacaonfe=" + quoted(QStringLiteral("NFe Aceita")) +
                             ",tipoambiente=" + ambientecfe(cfe.tpAmb) +
                             ",idnotafe=" + quoted(chave) + " where numero=" + v,
                         "update fec_saidas set nronotafe=" + numero + " where numero=" + v});
    if (!falha.isEmpty())
        throw ErroGravacaoCFe("Não foi possível gravar o CF-e na venda: " + falha);
    QFile::remove(jornal(numven));
    try {
        atualizanotaservidor(numven);
    } catch (const std::exception &e) {
        gravalog("atualizanotaservidor: " + QString::fromUtf8(e.what()));
    }
    m_sat.desinicializa();
    inicializa();
    // the bucket's name only once the bucket gives the file back
    if (copianobucket(caminho(arquivo), chavesemprefixo(chave))) {
        // Unwritten, the rows keep naming the local file, which stays.
        (void)gravabanco("update fec_saidas set caminhonfe=" + quoted(QStringLiteral("S3")) +
                         " where numero=" + v);
        (void)gravabanco("update fec_nota set caminhonfe=" + quoted(QStringLiteral("S3")) +
                         " where numero=" + v);
    } else if (dadoloja(QStringLiteral("nfepastaremota")).trimmed().toUpper() ==
               QLatin1String("S3")) {
        gravalog("CF-e da venda " + v + " não foi copiado ao bucket");
    }
}

bool EmissaoSAT::gravacancelamento(const Dataset &nota, const QString &serial)
{
    const QString v = N(numven);
    const QString auditoria = instrucaoauditoria(
        "CANCELOU O CF-E: " + nota.fieldByName("nronotafe").asString() + " nr.venda: " + v +
        "  valor: " + nota.fieldByName("totalpagar").asMoney().format(2, true) +
        " autorizado por: " + esquerda(geral->autorizadopor, 15));
    // the CF-e's record, the sale's mark (out of the closing, its stock back on a till without
    // a back office) and the command go together: a stop before the commit leaves the CF-e to
    // cancel again, which finds the device's answer in the journal and the command queued
    // already
    const QString naogravou = gravaecomandaservidorlido(
        chavecancelamentovenda(v, nota.fieldByName("data").asDate(),
                               nota.fieldByName("totalpagar").asMoney()),
        [&](TransacaoGravacao &t) {
            t.exige("update fec_nota set situacao=" + quoted(QStringLiteral("CANCELADA")) +
                    ",situacaonfe=" + quoted(QStringLiteral("NFe Cancelada")) +
                    " where numero=" + v);
            (void)marcavendacancelada(t, numven);
            t.exige(auditoria);
        },
        {{QStringLiteral("venda"),
          comandocancelamentovenda(v, serial, nota.fieldByName("data").asDate())}});
    if (!naogravou.isEmpty()) {
        const QString falha = "1) Erro ao gravar o cancelamento do CF-e: " + naogravou;
        gravalog(falha + " nr.venda: " + v);
        erro(falha);
        return false;
    }
    exportaauditoria(auditoria);
    QFile::remove(jornalcancelamento(numven));
    return true;
}

bool EmissaoSAT::cancelacfe()
{
    sessaoincerta = false;
    Dataset nota(&geral->conexao);
    nota.open("Select * from fec_nota where numero=" + N(numven));
    // A CF-e cancelled once is never cancelled again: its command has gone to the back office
    const QString situacao = nota.fieldByName("situacaonfe").asString();
    if (situacao.trimmed().toUpper() == QLatin1String("NFE CANCELADA")) {
        aviso("Este CF-e não pode ser cancelado - status: " + situacao);
        return false;
    }
    const QString cnpj = geral->clientlojas.fieldByName("cnpj").asString().trimmed();
    // The stored CF-e
    QString arquivo = nota.fieldByName("caminhonfe").asString().trimmed();
    if (arquivo == QLatin1String("BANCO"))
        extrainota(cnpj, nota.fieldByName("nronotafe").asInteger(),
                   chavesemprefixo(nota.fieldByName("idnotafe").asString()),
                   nota.fieldByName("nserie").asString(), arquivo);
    else if (arquivo == QLatin1String("S3"))
        arquivo = baixaxmlesperando(cnpj, chavesemprefixo(nota.fieldByName("idnotafe").asString()));
    if (arquivo.isEmpty() || !QFileInfo::exists(caminho(arquivo))) {
        erro(QStringLiteral("Nâo achei o xml para cancelar"));
        return false;
    }
    QString serial;
    try {
        serial = esquerda(serialvolume(QStringLiteral("C")).trimmed(), 20);
    } catch (const std::exception &) {
    }
    // The request from the stored CF-e
    try {
        m_sat.desinicializa();
        inicializa();
        m_sat.cfe = sat::DocumentoCFe::learquivo(caminho(arquivo));
        const sat::CancelamentoCFe canc = sat::CancelamentoCFe::de(m_sat.cfe);
        mCancelamentoEnviar = canc.geraxml(m_config.formatarXML ? 3 : 0);
        edChaveCancelamento = canc.chCanc;
    } catch (const std::exception &) {
        erro(QStringLiteral("Erro ao capturar cf-e na pasta de gravação"));
        return false;
    }
    // The cancellation
    bool cancelou = false;
    try {
        ajusta();
        if (edChaveCancelamento.isEmpty())
            edChaveCancelamento = sat::CancelamentoCFe::lexml(mCancelamentoEnviar).chCanc;
        // A cancellation the device carried out before the till recorded it (a lost answer, a
        // stop) is recorded from the device's answer: asked again, it would refuse the CF-e,
        // no longer its last.
        int codigo = 7000;
        if (!feitoemsessao(jornalcancelamento(numven), codigo,
                           [&] { return m_sat.cfeCanc.chCanc == edChaveCancelamento; })) {
            const int sessao = m_sat.novasessao();
            anota(jornalcancelamento(numven), sessao);
            codigo =
                m_sat.cancelarUltimaVenda(edChaveCancelamento, mCancelamentoEnviar, sessao).codigo;
        }
        if (codigo != 7000) {
            erro("Erro ao cancelar esta nota! Código retorno: " + N(codigo));
        } else {
            // cancelled on the device: what the till records decides the rest
            if (!gravacancelamento(nota, serial)) {
                inicializa();
                return false;
            }
            cancelou = true;
            mRecebido = m_sat.xmlCFeCanc;
            if (imprimecancelamento) imprimecancelamento();
            mLog.clear();
            mLog << QStringLiteral("Nota Cancelada");
        }
    } catch (const std::exception &e) {
        sessaoincerta = dynamic_cast<const ErroSessaoSAT *>(&e) != nullptr;
        erro("Erro ao cancelar cf-e " + QString::fromUtf8(e.what()));
        return cancelou;
    }
    inicializa();
    return cancelou;
}
