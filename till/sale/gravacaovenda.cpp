#include "gravacaovenda.h"

#include "configuracao.h"
#include "core/apis.h"
#include "core/calendario.h"
#include "core/dataset.h"
#include "core/erros.h"
#include "core/esperapar.h"
#include "core/filas.h"
#include "core/formularioinicial.h"
#include "core/gravacao.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/numeracao.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "fiscal/tax/impostoaproximado.h"
#include "payments/entregaszulpa.h"
#include "saledialogs/plataformas.h"
#include "saledialogs/vendainterrompida.h"
#include "ubalcora.h"

#include <QDateTime>
#include <QHash>
#include <QRandomGenerator>
#include <QTimer>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// ---- how values go into the SQL text ----

QString V(Money valor)
{
    return valorsql(valor);
}
QString Q(const QString &texto)
{
    return quoted(texto);
}
// The texts that were written between apostrophes as they stood (already free of quotes, or
// the till's own dates and times) go through quoted() all the same: the same text for every
// one of them, and an apostrophe that slips into a receipt number or a time cannot end the
// literal and take the whole sale down with it.
QString A(const QString &texto)
{
    return quoted(texto);
}

using Colunas = std::vector<std::pair<const char *, QString>>;

QString insercao(const char *tabela, const Colunas &colunas)
{
    QString nomes;
    QString valores;
    for (const auto &[coluna, valor] : colunas) {
        if (!nomes.isEmpty()) {
            nomes += u',';
            valores += u',';
        }
        nomes += QLatin1String(coluna);
        valores += valor;
    }
    return QStringLiteral("insert into ") + QLatin1String(tabela) + u'(' + nomes +
           QStringLiteral(") values(") + valores + QStringLiteral(");");
}

// ---- amounts ----

// valor × p / 100 taken once to four decimals, half to even.
Money percentual(Money valor, Money p)
{
    using Wide = __int128;
    const Wide n = Wide(valor.raw()) * p.raw();
    const Wide d = Wide(Money::Scale) * 100;
    Wide q = n / d;
    const Wide r = n % d;
    const Wide dobro = r < 0 ? -2 * r : 2 * r;
    if (dobro > d || (dobro == d && q % 2 != 0)) q += n < 0 ? -1 : 1;
    return Money::fromRaw(int64_t(q));
}

// ---- texts ----

// The fiscal printer's receipt number as the headers keep it: six digits.
QString cupomnocabecalho(const QString &nrcupom)
{
    const QString cupom = nrcupom.trimmed();
    return cupom.isEmpty() ? QString() : direita(QStringLiteral("000000") + N(cupom.toInt()), 6);
}

QString agora()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
}

// Descriptions and brands of the sale's items: no quotes, and blanks where the receipt's
// layout characters would be.
QString textoitem(const QString &texto)
{
    return tiracaracteresespeciais2(removeaspas(texto));
}

// The buyer's texts: what the database's code page cannot keep made its closest letter
// (a name typed or pasted may hold anything), apostrophes made into quotes, then every quote
// gone, then no accents.
QString textocliente(const QString &texto)
{
    return tiraacentos(removeaspas(limpaaspas(textowin1252(texto))));
}

// ---- the open sale as the work tables hold it ----

// The columns of a dataset by lower-case name: an item row is read some hundred and fifty
// times, and a name looked up along its hundred columns each time adds up over a long sale.
class Colunasdados
{
public:
    explicit Colunasdados(const Dataset &d)
    {
        const QStringList nomes = d.fieldNames();
        for (int i = 0; i < nomes.size(); ++i)
            m_indice.insert(nomes[i].toLower(), i);
    }
    // -1 when the row has no such column. The names are the literals of this file: each is
    // looked up by its text once, then by where it lies.
    int indice(const char *coluna) const
    {
        const auto it = m_literal.constFind(coluna);
        if (it != m_literal.constEnd()) return *it;
        const int i = m_indice.value(QString::fromLatin1(coluna).toLower(), -1);
        m_literal.insert(coluna, i);
        return i;
    }

private:
    QHash<QString, int> m_indice;
    mutable QHash<const char *, int> m_literal;
};

struct Linha
{
    const Dataset &d;
    const Colunasdados *colunas = nullptr;

    Campo c(const char *coluna) const
    {
        if (!colunas) return d.fieldByName(QLatin1String(coluna));
        const int i = colunas->indice(coluna);
        // the dataset's own message for a column it does not have
        return i < 0 ? d.fieldByName(QLatin1String(coluna)) : d.field(i);
    }
    Money v(const char *coluna) const { return c(coluna).asMoney(); }
    QString t(const char *coluna) const { return c(coluna).asString(); }
    int i(const char *coluna) const { return c(coluna).asInteger(); }
    bool nulo(const char *coluna) const { return c(coluna).isNull(); }
};

struct Pagamento
{
    int codigo = 0;
    Money valor;
    QString codtipo; // the method's code as written: its first three digits
    QString nometipo;
    QString idpix, statuspix, bin, ultimosdigitoscartao;
    bool abate = false;
    bool lancacreditodotroco = false;
    bool contravale = false;
};

std::vector<Pagamento> lepagamentos()
{
    std::vector<Pagamento> lista;
    Dataset q(&geral->conexao);
    q.open(QStringLiteral("select codigo, coalesce(valor,0) as valor,forma,nome,confirmado,tef,"
                          "idpix,statuspix,bin,ultimosdigitoscartao from formaspdv order by tef"));
    QStringList codigos;
    for (q.first(); !q.eof(); q.next()) {
        const Linha l{q};
        Pagamento p;
        p.codigo = l.i("codigo");
        p.valor = l.v("valor");
        p.codtipo = esquerda(sonumeros(l.t("forma")), 3);
        p.idpix = l.t("idpix");
        p.statuspix = l.t("statuspix");
        p.bin = l.t("bin");
        p.ultimosdigitoscartao = l.t("ultimosdigitoscartao");
        if (!p.codtipo.isEmpty() && !codigos.contains(p.codtipo)) codigos << p.codtipo;
        lista.push_back(p);
    }
    if (codigos.isEmpty()) return lista;
    // The methods of all the lines at once, and only what the recording needs: a method's row
    // also carries its PIX certificates and keys, thousands of characters each, and every
    // read is a transaction of its own that a store's disk writes through.
    Dataset &forma = geral->clientformas;
    forma.close();
    forma.open("select codigo,tipo,abate,lancacreditodotroco,contravale from formas where "
               "codigo in (" +
               codigos.join(u',') + ")");
    for (Pagamento &p : lista) {
        if (p.codtipo.isEmpty() || !forma.locate(QStringLiteral("codigo"), p.codtipo.toInt()))
            continue;
        const Linha f{forma};
        p.nometipo = f.t("tipo");
        p.abate = f.t("abate").trimmed() == QLatin1String("SIM");
        p.lancacreditodotroco = f.t("lancacreditodotroco").trimmed() == QLatin1String("SIM");
        p.contravale = f.t("contravale").trimmed() == QLatin1String("SIM");
    }
    forma.close();
    return lista;
}

void contravale(TelaVenda &tela, const std::vector<Pagamento> &pagamentos)
{
    tela.totalpagocontravale = Money();
    tela.totalemissaocontravale = Money();
    for (const Pagamento &p : pagamentos)
        if (p.contravale) tela.totalpagocontravale += p.valor;
    if (tela.totalpagocontravale > Money()) {
        tela.totalemissaocontravale = tela.totalpagocontravale - tela.totalapagar;
        if (tela.totalemissaocontravale > Money())
            tela.totalcontravale = tela.totalemissaocontravale;
    }
}

// The change a method that turns it into store credit keeps for the buyer (a method with
// lancacreditodotroco, PARAM93, a buyer): what those lines paid beyond the amount to pay. That
// credit is the buyer's, not change handed over.
Money creditodotroco(const std::vector<Pagamento> &pagamentos,
                     Money totalapagar,
                     const QString &codigocliente)
{
    if (!parametroligado(geral->clientparam2, QStringLiteral("PARAM93"))) return Money();
    // "0" is the screen's nobody: a ledger row under it would credit a customer that does not
    // exist
    if (semcomprador(codigocliente)) return Money();
    Money troco;
    for (const Pagamento &p : pagamentos)
        if (p.lancacreditodotroco) troco += p.valor;
    return troco > totalapagar ? troco - totalapagar : Money();
}

// What the sale's headers gather over its items.
struct Totais
{
    Money baseicms, valoricms;
    Money baseiss, valoriss;
    Money custo;
    Money desoneracao;
    Money produtos;
    Money basest, valorst;
    Money baseipi, valoripi;
    Money basepis, valorpis, basecofins, valorcofins;
    Money refbc, cbs, ibsestadual, ibsmunicipal, ibs;
    int transportadora = 0;
};

// The customer's id at the platform when the screen has none (a sale taken back after a
// stop): the buyer's own, or 0 when he has none. A failed read raises.
int idzulpadocliente(const QString &codigocliente)
{
    const int cliente = codigocliente.trimmed().toInt();
    if (cliente <= 0) return 0;
    Dataset q(&geral->conexao);
    q.open("select coalesce(idzulpa,0) from clientes where codigo=" + N(cliente));
    return q.isEmpty() ? 0 : q.field(0).asInteger();
}

// One recording: the block of one sale, built in the order its statements run.
class Bloco
{
public:
    explicit Bloco(TelaVenda &tela)
        : t(tela)
    {}

    QStringList monta()
    {
        usuario = usuariodavenda(geral->usua);
        t.gbase_calculo_icms = Money();
        t.gvalor_icms = Money();
        nseriehd = esquerda(t.serialdisco.trimmed(), 20);
        // The platform the sale's postings go to, read here: a read that fails fails the block,
        // instead of a sale recorded without its postings.
        t.plataformazulpa = codigoplataformazulpalido(geral->codigogeraldaloja);
        // What an earlier attempt left under the number (its credit and cashback rows too)
        // goes in the same transaction as the new rows, so that a block that fails, or a till
        // that stops, never leaves that sale half deleted nor a row of it twice.
        cliente = clientesql(t.codigocliente);
        // A half-recorded sale whose clean-up the start could not make is still named by the
        // flag this block rewrites: it goes with this sale, or this sale is not recorded, since
        // once no flag names it no start would remove it and its receivables would stay.
        instrucoes << instrucoesvendaanterior(t.tnum);
        // Only what an attempt left unfinished goes: a number the generator gave twice must not
        // take a finished sale's rows with it, read here in the block's own transaction.
        if (const QString concluida = vendaconcluida(t.tnum); !concluida.isEmpty())
            throw ErroBanco(concluida);
        instrucoes << instrucoesapagavenda(t.tnum, cliente.toInt());
        // The sale's number in the till flags, once: it goes in with the rows, so that the flag
        // names a recorded sale exactly when its rows are there, which is what the recovery after a
        // stop relies on.
        instrucoes << "update flags set numerovenda=" + Q(N(t.tnum)) + ";";
        Dataset &pdv = geral->clipdv;
        pdv.close();
        pdv.open("select * from pdv where numero=" + N(t.tnumero) + " order by nitem");
        t.memoitens.clear();
        descontos(pdv.recordCount());
        // Before the first item: every row and both headers carry the same date
        if (t.tdatacupom.trimmed().isEmpty()) {
            t.tdatacupom = datasql(geral->datahoje);
            t.thoracupom = agora();
        }
        int contador = 1;
        const Colunasdados colunas(pdv);
        for (pdv.first(); !pdv.eof(); pdv.next()) {
            const Linha l{pdv, &colunas};
            if (l.nulo("codigoproduto")) continue;
            item(l, contador++);
        }
        pdv.close();
        const std::vector<Pagamento> pagamentos = lepagamentos();
        leplataforma();
        contravale(t, pagamentos);
        // The change kept as the buyer's credit is not change given: the sale records what
        // left the drawer (and the vouchers, which the closing takes back from it).
        creditotroco = creditodotroco(pagamentos, t.totalapagar, t.codigocliente);
        trocodado = t.totaltroco - creditotroco;
        if (trocodado < Money()) trocodado = Money();
        normalizacabecalho();
        instrucoes << fec_saidas() << fec_nota();
        for (const Pagamento &p : pagamentos)
            instrucoes << tipovend(p);
        creditos(pagamentos);
        // Part of the block, not after it: each recomputes its base from itself, so that a
        // second run would take the discount off twice.
        pisecofins();
        // With the sale, not after it: the till's close lets go of what the platform took for
        // the sale once the sale's postings hold it, and a sale recorded without them would
        // leave it neither posted nor given back.
        postagens();
        return instrucoes;
    }

private:
    void descontos(int linhas)
    {
        if (t.tdesconto.isZero()) return;
        percentualdesconto =
            t.totalapagar.isZero() ? Money(100) : (t.tdesconto * 100) / t.tsubtotal;
        // every row of the open sale shares it, also those that are not written
        descontolinha = t.tdesconto / Money(linhas);
    }

    // ---- items ----

    void item(const Linha &l, int contador)
    {
        Money base = l.v("base_calculo_item");
        Money icms = l.v("icm_item");
        if (descontolinha > Money()) {
            base = base - percentual(base, percentualdesconto);
            if (base < Money()) base = l.v("totalitem");
            if (!l.nulo("icms_saida")) icms = percentual(base, l.v("icms_saida"));
        }
        t.memoitens << l.v("quantidade").format(3, true) + u' ' + l.t("unidade") + u' ' +
                           l.t("descricao");
        soma(l, base, icms);
        const int codgrade = l.i("codgrade");
        const QString produto = N(codgrade != 0 ? codgrade : l.i("codorigem"));
        instrucoes << saidas(l, contador, produto) << prodnota(l, contador, produto, base, icms);
        t.gbase_calculo_icms += l.v("base_calculo_item");
        t.gvalor_icms += l.v("icm_item");
        if (!l.nulo("transportadora")) totais.transportadora = l.i("transportadora");
    }

    void soma(const Linha &l, Money base, Money icms)
    {
        Totais &s = totais;
        if (!l.v("icms_saida").isZero()) {
            s.baseicms += base;
            s.valoricms += icms;
        }
        if (!l.nulo("iss") && l.v("iss") > Money()) {
            s.baseiss += l.v("totalitem");
            s.valoriss += percentual(l.v("totalitem"), l.v("iss"));
        }
        s.custo += l.v("prcusto") * l.v("quantidade");
        if (l.v("valoricmdesoneracao") > Money()) s.desoneracao += l.v("valoricmdesoneracao");
        s.produtos += l.v("totalitem");
        s.basest += l.v("base_calculo_substituicao");
        s.valorst += l.v("icms_substituicao");
        s.baseipi += l.v("base_calculo_ipi");
        s.valoripi += l.v("ipi_item");
        s.basepis += l.v("base_calculo_pis");
        s.valorpis += l.v("valorpis");
        s.basecofins += l.v("base_calculo_cofins");
        s.valorcofins += l.v("valorcofins");
        s.refbc += l.v("ref_bc");
        s.cbs += l.v("cbs_valor");
        s.ibsestadual += l.v("ibsestadual_valor");
        s.ibsmunicipal += l.v("ibsmunicipal_valor");
        s.ibs += l.v("ibs_valor");
    }

    QString idunico(const char *tabela, const QString &contador) const
    {
        return geramd5(
            nseriehd.trimmed() + QLatin1String(tabela) + contador +
            QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss.zzz")) +
            N(int(QRandomGenerator::global()->bounded(9999999))));
    }

    QString saidas(const Linha &l, int contador, const QString &produto) const
    {
        const QString servico = l.t("produto_servico");
        const Colunas c{
            {"numero", N(t.tnum)},
            {"nitem", N(contador)},
            {"idunico", Q(idunico("saidas", N(contador)))},
            {"codigobarra", Q(l.t("codigobarra").trimmed())},
            {"codigo_produto", A(produto)},
            {"codigoprincipal", N(l.i("codorigem"))},
            // The stations and the back office read these texts without quotes and with
            // blanks where the receipt's layout characters stood ("D'AGUA, 50%" as "DAGUA  50 ")
            {"descricao", A(textoitem(l.t("descricao")))},
            {"baixacomposicaonavenda", Q(l.t("baixacomposicaonavenda"))},
            {"marca", A(textoitem(l.t("marca")))},
            {"preco_venda", V(l.v("precovenda"))},
            {"preco_tabela", V(l.v("prvendaoriginal"))},
            {"preco_custo", V(l.v("prcusto"))},
            {"quantidade", V(l.v("quantidade"))},
            {"unidade", A(removeaspas(l.t("unidade")))},
            {"unidade_convertida", A(removeaspas(l.t("unidade_convertida")))},
            {"totalitem", V(l.v("totalitem"))},
            {"datavenda", A(t.tdatacupom)},
            {"percentual_desconto", V(percentualdesconto)},
            {"desconto", V(descontolinha)},
            {"cliente", cliente},
            {"vendedor", N(t.tvendedor)},
            {"estoque_anterior", V(Money())},
            {"usuario", A(usuario)},
            {"hora", A(t.thoracupom)},
            {"texto_servico", A({})},
            {"percentual_acrescimo", QStringLiteral("0")},
            {"acrescimo", QStringLiteral("0")},
            {"codigotabela", N(t.tabelafixavendedor >= 1 ? t.tabelafixavendedor : 0)},
            {"percentual_frete", QStringLiteral("0")},
            {"valor_frete", QStringLiteral("0")},
            {"aliquota_ipi", V(l.v("ipi"))},
            {"ipi_item", V(l.v("ipi_item"))},
            {"icms_substituicao", V(l.v("icms_substituicao"))},
            {"nserie", A(removeaspas(l.t("nserie")))},
            {"tamanho0", V(l.v("tamanho0"))},
            {"tamanho1", V(l.v("tamanho1"))},
            {"tamanho2", V(l.v("tamanho2"))},
            {"tamanho3", V(l.v("tamanho3"))},
            {"conversao_estoque", V(l.v("conversao_estoque"))},
            {"servico",
             Q(servico.trimmed().isEmpty() ? QStringLiteral("NAO") : esquerda(servico, 3))},
            {"baixaestoque", Q(l.t("baixaestoque"))},
            {"codloja", N(geral->codigogeraldaloja)},
        };
        return insercao("saidas", c);
    }

    QString
    prodnota(const Linha &l, int contador, const QString &produto, Money base, Money icms) const
    {
        Colunas c = {
            {"numero", N(t.tnum)},
            {"nitem", N(contador)},
            {"idunico", Q(idunico("prodnota", N(contador)))},
            {"ref_cst", Q(l.t("ref_cst").trimmed())},
            {"ref_cclastrib", Q(l.t("ref_cclastrib").trimmed())},
        };
        for (const char *coluna :
             {"ref_bc", "cbs_aliquota", "cbs_predaliq", "cbs_paliqefet", "cbs_valor",
              "ibsestadual_aliquota", "ibsestadual_predaliq", "ibsestadual_paliqefet",
              "ibsestadual_valor", "ibsmunicipal_aliquota", "ibsmunicipal_predaliq",
              "ibsmunicipal_paliqefet", "ibsmunicipal_valor", "ibs_valor"})
            c.emplace_back(coluna, V(l.v(coluna)));
        c.emplace_back("ref_cstregular", Q(l.t("ref_cstregular")));
        c.emplace_back("ref_cclastribregular", Q(l.t("ref_cclastribregular")));
        for (const char *coluna : {"pAliqEfetRegIBSUF", "vTribRegIBSUF", "pAliqEfetRegIBSMun",
                                   "vTribRegIBSMun", "pAliqEfetRegCBS", "vTribRegCBS", "pDifCBS",
                                   "vDifCBS", "pDifIBSUF", "vDifIBSUF", "pDifIBSMun", "vDifIBSMun"})
            c.emplace_back(coluna, V(l.v(coluna)));
        const Colunas resto = {
            {"codigobarra", Q(l.t("codigobarra").trimmed())},
            {"codigo_produto", A(produto)},
            {"codigoprincipal", N(l.i("codorigem"))},
            {"descricao", A(textoitem(l.t("descricao")))},
            {"marca", A(textoitem(l.t("marca")))},
            {"preco_venda", V(l.v("precovenda"))},
            {"preco_tabela", V(l.v("prvendaoriginal"))},
            {"preco_custo", V(l.v("prcusto"))},
            {"quantidade", V(l.v("quantidade"))},
            {"unidade", A(removeaspas(l.t("unidade")))},
            {"unidade_convertida", A({})},
            {"totalitem", V(l.v("totalitem"))},
            {"datavenda", A(t.tdatacupom)},
            {"percentual_desconto", V(percentualdesconto)},
            {"desconto", V(descontolinha)},
            {"descontoexibidonoitem", V(l.v("descontodoitem"))},
            {"cliente", cliente},
            {"vendedor", N(t.tvendedor)},
            {"estoque_anterior", V(Money())},
            {"usuario", A(usuario)},
            {"hora", A(agora())},
            {"texto_servico", A({})},
            {"percentual_acrescimo", QStringLiteral("0")},
            {"acrescimo", QStringLiteral("0")},
            {"percentual_frete", QStringLiteral("0")},
            {"valor_frete", QStringLiteral("0")},
            {"aliquota_ipi", V(l.v("ipi"))},
            {"origemgravacao", QStringLiteral("1")},
            {"base_calculo_item", V(base)},
            {"icm_item", V(icms)},
            {"preducao", V(l.v("preducao"))},
            {"situacao_tributaria", A(removeaspas(l.t("situacao_tributaria")))},
            {"cfopdoproduto", A(removeaspas(l.t("cfopdoproduto")))},
            {"aliquota_icms", V(l.v("icms_saida"))},
            {"aliquotaecf", A(removeaspas(l.t("tributacao_ecf")))},
            {"nserie", A(removeaspas(l.t("nserie")))},
            {"base_calculo_substituicao", V(l.v("base_calculo_substituicao"))},
            {"icms_substituicao", V(l.v("icms_substituicao"))},
            {"base_calculo_ipi", V(l.v("base_calculo_ipi"))},
            {"ipi_item", V(l.v("ipi_item"))},
            {"situacao_tributariaipi", A(removeaspas(l.t("situacao_tributariaipi")))},
            {"mvasubstituicao", V(l.v("mvasubstituicao"))},
            {"aliquota_iss", V(l.v("iss"))},
            {"iss_item", V(l.v("iss_item"))},
            {"nserie_ecf", A({})},
            // the header pads it; the items keep it as the printer gave it
            {"numcoo", A(t.nrcupom)},
            {"numccf", A({})},
            {"produtoouservico", Q(esquerda(l.t("produto_servico"), 1))},
            {"situacao_tributariapis", Q(l.t("situacao_tributariapis"))},
            {"base_calculo_pis", V(l.v("base_calculo_pis"))},
            {"aliquotapis", V(l.v("aliquotapis"))},
            {"valorpis", V(l.v("valorpis"))},
            {"situacao_tributariacofins", Q(l.t("situacao_tributariacofins"))},
            {"base_calculo_cofins", V(l.v("base_calculo_cofins"))},
            {"aliquotacofins", V(l.v("aliquotacofins"))},
            {"valorcofins", V(l.v("valorcofins"))},
            {"aliquotaicmdesoneracao", V(l.v("aliquotaicmdesoneracao"))},
            {"valoricmdesoneracao", V(l.v("valoricmdesoneracao"))},
            {"codloja", N(geral->codigogeraldaloja)},
        };
        c.insert(c.end(), resto.begin(), resto.end());
        return insercao("prodnota", c);
    }

    // ---- headers ----

    void normalizacabecalho()
    {
        // The screen's number stays as the printer gave it until the block is written: a block
        // built a second time gives its items the same number as the first.
        cupomcabecalho = cupomnocabecalho(t.nrcupom);
        if (t.nomecliente.isEmpty()) t.nomecliente = QStringLiteral("CONSUMIDOR");
        subtotal = t.totalapagar + t.tdesconto -
                   (t.tacrescimo + t.tgeralfrete + t.tgeralipi + t.tgeralicms);
    }

    QString fec_saidas() const
    {
        const Totais &s = totais;
        Colunas c{
            {"numero", N(t.tnum)},
            {"scanntechenvia", Q(parametroligado(geral->clientparam3, QStringLiteral("PARAM216"))
                                     ? QStringLiteral("SIM")
                                     : QString())},
            {"flagvenda", QStringLiteral("0")},
            {"cnpj_cpf", Q(esquerda(t.cpfgeral, 18))},
            {"ncupomdesconto", Q(esquerda(t.ncupomzulpa, 25))},
            {"nome", Q(esquerda(textocliente(t.nomecliente), 60))},
            {"endereco", A(esquerda(textocliente(t.enderecocliente), 60))},
            {"cidade", A(esquerda(textocliente(t.cidadecliente), 30))},
            {"bairro", A(esquerda(textocliente(t.bairrocliente), 40))},
            {"telefone1", A(esquerda(textocliente(t.telefonecliente), 20))},
            {"dt_entrega", A(t.tdatacupom)},
            {"data", A(t.tdatacupom)},
            {"subtotal", V(subtotal)},
            {"totalpagar", V(t.totalapagar)},
            {"cliente", cliente},
            {"vendedor", N(t.tvendedor)},
            {"codoperador", N(t.codoperador)},
            {"troco", V(trocodado)},
            {"usuario", Q(usuario)},
            {"lucrobruto", V(subtotal + t.tacrescimo - t.tdesconto - s.custo)},
            {"nr_cupom", A(cupomcabecalho)},
            {"base_calculo_icms", V(s.baseicms)},
            {"valor_icms", V(s.valoricms)},
            {"base_calculo_iss", V(s.baseiss)},
            {"valor_iss", V(s.valoriss)},
            {"base_ipi", V(s.baseipi)},
            {"ipi", V(s.valoripi)},
            {"desconto", V(t.tdesconto)},
            {"per_desconto", QStringLiteral("0")},
            {"base_calculo_substituicao", V(s.basest)},
            {"valor_icms_substituicao", V(s.valorst)},
            {"hora", A(esquerda(t.thoracupom, 10))},
            {"datacaixa", datacaixa()},
            {"totalprodutos", V(s.produtos)},
            {"entregue", A(QStringLiteral("SIM"))},
            {"acrescimo", V(t.tacrescimo)},
            {"frete", V(t.tgeralfrete)},
            {"transportadora", N(s.transportadora)},
            {"contravale", V(t.totalcontravale)},
            {"valoraproximadoimposto", V(t.gvaloraproximadoimposto)},
            {"nseriehd", Q(nseriehd)},
            {"nvendaanterior", N(t.tnum)},
            // Recorded and paid, not yet past its emission: whatever stops the till from here
            // on, the sale is finished under its number, never removed and sold again
            // (vendaficagravada); the emission's mark makes it "SIM" for the traffic program.
            {"sinctrafego", Q(sinctrafegogravada)},
            {"numeroorcamento", N(t.numerodoorcamentocarregado)},
            {"codloja", N(geral->codigogeraldaloja)},
            // the column's width: a longer observation would take the whole sale down
            {"observacao", Q(esquerda(t.observacao, 500))},
        };
        // The customer the postings name: the buyer may have changed after the platform
        // debited another, and a cancellation undoes them under this one. Named only with
        // postings, so that a store not on the platform never depends on the column.
        if (t.plataformazulpa != 0) c.emplace_back("idpessoazulpa", N(idpessoa));
        return insercao("fec_saidas", c);
    }

    // The cash day the sale belongs to: the business date it was taken on, at the time its
    // items were, not the moment it is written (a sale typed before midnight and paid after
    // it belongs to the day it was taken, which the closing reads by either filter).
    QString datacaixa() const
    {
        const QTime hora =
            QTime::fromString(t.thoracupom.trimmed().left(8), QStringLiteral("HH:mm:ss"));
        return A(t.tdatacupom +
                 (hora.isValid() ? u' ' + hora.toString(QStringLiteral("HH:mm:ss")) : QString()));
    }

    QString fec_nota() const
    {
        const Totais &s = totais;
        const Colunas c{
            {"numero", N(t.tnum)},
            {"nseriehd", Q(nseriehd)},
            {"ref_bc", V(s.refbc)},
            {"cbs_total", V(s.cbs)},
            {"ibsestadual_total", V(s.ibsestadual)},
            {"ibsmunicipal_total", V(s.ibsmunicipal)},
            {"ibs_total", V(s.ibs)},
            {"cnpj_cpf", Q(esquerda(t.cpfgeral, 18))},
            {"nome", Q(textocliente(esquerda(t.nomecliente, 60)))},
            {"endereco", A(esquerda(textocliente(t.enderecocliente), 60))},
            {"cidade", A(esquerda(textocliente(t.cidadecliente), 30))},
            {"bairro", A(esquerda(textocliente(t.bairrocliente), 40))},
            {"telefone1", A(esquerda(textocliente(t.telefonecliente), 20))},
            {"dt_entrega", A(t.tdatacupom)},
            {"data", A(t.tdatacupom)},
            // The column holds a date: a date-and-time literal is refused by the
            // database, and with it the whole sale.
            {"data_emissao_nf", Q(datasql(diadocalendario()))},
            {"data_saida_nf", A(t.tdatacupom)},
            {"hora", A(esquerda(t.thoracupom, 10))},
            {"tipoemissao", QStringLiteral("'NORMAL'")},
            {"tipo_nota", QStringLiteral("'S'")},
            {"subtotal", V(subtotal)},
            {"totalpagar", V(t.totalapagar)},
            {"cliente", cliente},
            {"vendedor", N(t.tvendedor)},
            {"codoperador", N(t.codoperador)},
            {"troco", V(trocodado)},
            {"usuario", A(usuario)},
            {"lucrobruto", V(t.totalapagar - s.custo)},
            {"nr_cupom", A(cupomcabecalho)},
            {"base_calculo_icms", V(t.gbase_calculo_icms)},
            {"valor_icms", V(t.gvalor_icms)},
            {"base_calculo_iss", V(s.baseiss)},
            {"valor_iss", V(s.valoriss)},
            {"base_ipi", V(s.baseipi)},
            {"valor_ipi", V(s.valoripi)},
            {"base_calculo_substituicao", V(s.basest)},
            {"valor_icms_substituicao", V(s.valorst)},
            {"desconto", V(t.tdesconto)},
            {"per_desconto", QStringLiteral("0")},
            {"situacao", QStringLiteral("'NORMAL'")},
            {"nserie_ecf", A({})},
            {"numccf", A({})},
            {"numgnf", A({})},
            {"numgrg", A({})},
            {"numcdc", A({})},
            {"origemgravacao", QStringLiteral("1")},
            {"totalprodutos", V(s.produtos)},
            {"acrescimo", V(t.tacrescimo)},
            {"ipi", V(t.tgeralipi)},
            {"frete", V(t.tgeralfrete)},
            {"transportadora", N(s.transportadora)},
            {"totalacrescimosicmsecf", V(t.totalacrescimosicmsecf)},
            {"totalacrescimosissqnecf", V(t.totalacrescimosissqnecf)},
            {"totaldescontosicmsecf", V(t.totaldescontosicmsecf)},
            {"totaldescontosissqnecf", V(t.totaldescontosissqnecf)},
            {"dadosadicionaiscupom", Q(esquerda(t.tdadosadicionaiscupom, 100))},
            {"informacoes_complementares", Q(esquerda(complementares(), 1000))},
            {"modelo", t.duvelsat ? QStringLiteral("'59'") : QStringLiteral("'65'")},
            {"numeroorcamento", N(t.numerodoorcamentocarregado)},
            {"valoricmdesoneracao", V(s.desoneracao)},
            {"base_calculo_pis", V(s.basepis)},
            {"valorpis", V(s.valorpis)},
            {"base_calculo_cofins", V(s.basecofins)},
            {"valorcofins", V(s.valorcofins)},
            {"codloja", N(geral->codigogeraldaloja)},
            {"observacao", Q(esquerda(t.observacao, 200))},
        };
        return insercao("fec_nota", c);
    }

    QString complementares() const
    {
        const QChar lf = u'\n';
        QString texto = t.tdadosadicionaiscupom.trimmed();
        // The attendance ticket heads the text, and the receipt's additional data keep
        // their own column
        if (geral->senhaatendimento > 0)
            texto = QStringLiteral("S E N H A:  ") + N(geral->senhaatendimento) + lf + lf;
        const Dataset &loja = geral->clientlojas;
        const auto dealoja = [&](const char *campo) {
            if (!loja.active() || loja.isEmpty() || !loja.hasField(QLatin1String(campo)))
                return QString();
            return loja.fieldByName(QLatin1String(campo)).asString();
        };
        if (!dealoja("procon").trimmed().isEmpty())
            texto += QStringLiteral("PROCON: ") + dealoja("procon").trimmed() + lf;
        // The seller's name whole: cut to a width it would end mid-word on every receipt; the
        // receipt and the note break the line between words.
        texto += QStringLiteral("USUÁRIO: ") + geral->usua.trimmed() +
                 QStringLiteral(" VENDEDOR: ") + N(t.tvendedor) + u' ' + t.tnomevendedor.trimmed() +
                 lf;
        if (!t.duvelsat && !geral->linhaimposto.trimmed().isEmpty())
            texto += geral->linhaimposto + lf;
        for (const char *campo : {"informacoes1", "informacoes2", "informacoes3", "informacoes4"})
            if (!dealoja(campo).trimmed().isEmpty()) texto += dealoja(campo).trimmed() + lf;
        return texto;
    }

    // ---- payments and customer credit ----

    QString tipovend(const Pagamento &p) const
    {
        const QString nautorizacao = p.codigo >= 1 && p.codigo <= 999
                                         ? t.numerostransacaotef[std::size_t(p.codigo)]
                                         : QString();
        const Colunas c{
            {"numero", N(t.tnum)},
            {"idunico", Q(idunico("tipovend", p.codtipo))},
            {"codtipo", p.codtipo.isEmpty() ? QStringLiteral("0") : p.codtipo},
            {"nometipo", Q(p.nometipo)},
            {"valorpago", V(p.valor)},
            {"data", Q(datasql(diadocalendario()))},
            // the user whole, as his cash rows name him: the closing of each user finds his
            // sales by these lines (the header keeps 10 characters, which two names may share)
            {"operador", Q(esquerda(geral->usua.trimmed(), 40))},
            {"vendedor", N(t.tvendedor)},
            {"codoperador", N(t.codoperador)},
            {"nautorizacaotef", Q(esquerda(nautorizacao, 20))},
            {"idpix", Q(p.idpix)},
            {"statuspix", Q(p.statuspix)},
            {"bin", Q(p.bin)},
            {"ultimosdigitoscartao", Q(p.ultimosdigitoscartao)},
            {"codloja", N(geral->codigogeraldaloja)},
        };
        return insercao("tipovend", c);
    }

    void creditos(const std::vector<Pagamento> &pagamentos)
    {
        Money uso;
        const bool param93 = parametroligado(geral->clientparam2, QStringLiteral("PARAM93"));
        if (param93)
            for (const Pagamento &p : pagamentos)
                if (p.abate) uso += p.valor;
        // "0" is the screen's nobody: a ledger row under it would credit or debit a customer
        // that does not exist
        const bool comcliente = !semcomprador(t.codigocliente);
        if (uso > Money() && comcliente) {
            instrucoes << saldocli("(FC) ABATIMENTO DE CREDITO NA VENDA NR: " + N(t.tnum) +
                                       " usuario: " + geral->usua,
                                   -uso);
            geral->tvalorcreditocliente = Money();
        }
        if (creditotroco > Money()) {
            instrucoes << saldocli(QStringLiteral("(FC) LANCAMENTO DE CREDITO DE TROCO"),
                                   creditotroco);
            t.imprimecredito = true;
        }
    }

    // PIS and COFINS of a discounted sale: each item's base loses its own share of the
    // discount and the header takes the sums.
    void pisecofins()
    {
        if (t.tdesconto <= Money()) return;
        const QString n = N(t.tnum);
        instrucoes << "update prodnota set base_calculo_pis=(base_calculo_pis-desconto),valorpis=("
                      "base_calculo_pis-desconto)*aliquotapis/100 where numero=" +
                          n + " and coalesce(base_calculo_pis,0)>0;";
        instrucoes
            << "update prodnota set base_calculo_cofins=(base_calculo_cofins-desconto),"
               "valorcofins=(base_calculo_cofins-desconto)*aliquotacofins/100 where numero=" +
                   n + " and coalesce(base_calculo_cofins,0)>0;";
        instrucoes << "update fec_nota set base_calculo_pis=(select sum(prodnota.base_calculo_pis) "
                      "from prodnota where numero=fec_nota.numero),valorpis=(select "
                      "sum(prodnota.valorpis) from prodnota where numero=fec_nota.numero) where "
                      "fec_nota.numero=" +
                          n + ";";
        instrucoes << "update fec_nota set base_calculo_cofins=(select "
                      "sum(prodnota.base_calculo_cofins) from prodnota where "
                      "numero=fec_nota.numero),valorcofins=(select sum(prodnota.valorcofins) from "
                      "prodnota where numero=fec_nota.numero)  where fec_nota.numero=" +
                          n + ";";
    }

    // What the platform took for the sale and the sale holds, as its rows keep it, not as the
    // screen remembers it: the balance its lines and its discount spent (not what was typed),
    // its coupon, and the customer the platform debited them to, else the buyer's own id. A
    // sale recorded again after a stop reads the same.
    void leplataforma()
    {
        // Only what this sale's screen holds: a row another sale left held (its lines gone
        // with a stop) is no part of this one, and goes back instead.
        entregas = entregaszulpa::davendaaberta(t.entregaszulpa);
        // The coupon the header names is the one the platform took and the sale holds.
        for (const entregaszulpa::Entrega &e : entregas)
            if (e.cupom) t.ncupomzulpa = e.ncupom;
        // What the platform took, with the store's row reading as none, is not posted to the
        // platform its rows name: a later cancellation reads only the store's row and would
        // queue no reversal of it. The sale stays open and keeps it held; F11 gives it back.
        if (t.plataformazulpa == 0 && !entregas.empty())
            throw std::runtime_error("O zulpa reservou valores para esta venda, mas a plataforma "
                                     "do zulpa não foi encontrada");
        if (t.plataformazulpa == 0) return;
        idpessoa = t.tidzulpa;
        if (idpessoa == 0) idpessoa = idzulpadocliente(t.codigocliente);
        for (const entregaszulpa::Entrega &e : entregas)
            if (e.idpessoa != 0) idpessoa = e.idpessoa;
    }

    // The sale's postings for the platform's sender: the debit of the balance the sale spent,
    // the credit it earns, the coupon it used. The till's close marks them to be sent.
    void postagens()
    {
        if (t.plataformazulpa == 0) return;
        Money debito;
        QString cupom;
        for (const entregaszulpa::Entrega &e : entregas)
            if (e.cupom)
                cupom = e.ncupom;
            else
                debito += e.valor;
        const auto postagem = [&](Colunas mais) {
            Colunas c = {
                {"idpessoa", N(idpessoa)},
                {"codplataforma", N(t.plataformazulpa)},
                {"nvenda", N(t.tnum)},
                {"idunico", Q(marcapendencia())},
            };
            c.insert(c.end(), mais.begin(), mais.end());
            instrucoes << insercao("pendplat", c);
        };
        if (debito > Money())
            postagem({{"operacao", Q(QStringLiteral("cashback"))},
                      {"debcred", Q(QStringLiteral("DEBITO"))},
                      {"vrcompra", V(subtotal)},
                      {"vrabatimento", V(debito)}});
        const bool ganha = !((debito > Money() &&
                              !parametroligado(geral->clientparam3, QStringLiteral("param211"))) ||
                             (!cupom.isEmpty() &&
                              !parametroligado(geral->clientparam3, QStringLiteral("param213"))));
        if (ganha && idpessoa > 0)
            postagem({{"operacao", Q(QStringLiteral("cashback"))},
                      {"debcred", Q(QStringLiteral("CREDITO"))},
                      {"vrcompra", V(t.totalapagar)}});
        if (!cupom.isEmpty())
            postagem({{"operacao", Q(QStringLiteral("cupom"))},
                      {"ncupom", Q(cupom)},
                      {"vrcompra", V(t.totalapagar + t.tdesconto)}});
        // What they are made of is the sale's from now on: the till's close removes it, and
        // nothing gives it back while the sale stands.
        QList<int> ids;
        for (const entregaszulpa::Entrega &e : entregas)
            ids << e.id;
        if (const QString sql = entregaszulpa::instrucaodavenda(t.tnum, ids); !sql.isEmpty())
            instrucoes << sql + ";";
    }

    QString saldocli(const QString &historico, Money valor) const
    {
        // The ledger's text is 60 characters wide; a longer one (a long user name, a large
        // sale number) would refuse the row and the whole sale with it.
        return QStringLiteral("insert into saldocli(codigo,historico,cliente,data,hora,valor,"
                              "numerovenda) values(") +
               N(Pgenerator(QStringLiteral("GEN_SALDOCLI_ID"))) + u',' +
               Q(esquerda(historico, 60)) + u',' + clientesql(t.codigocliente) + u',' +
               Q(datasql(geral->datahoje)) + u',' + Q(agora()) + u',' + V(valor) + u',' +
               N(t.tnum) + QStringLiteral(");");
    }

    TelaVenda &t;
    QStringList instrucoes;
    Money creditotroco; // the change kept as the buyer's credit
    Money trocodado;    // the change recorded: what was paid beyond, less that credit
    QString usuario;
    QString nseriehd;
    QString cliente;
    Money percentualdesconto;
    Money descontolinha;
    Money subtotal;
    Totais totais;
    QString cupomcabecalho;
    std::vector<entregaszulpa::Entrega> entregas;
    int idpessoa = 0;
};

// ---- after the block ----

void auditadesconto(const TelaVenda &t)
{
    if (geral->textodescontomaximo.trimmed().isEmpty()) return;
    // The action stands without it: a trail line refused is in the error log.
    (void)gravaauditoria(geral->textodescontomaximo + " nr.venda local: " + N(t.tnum) +
                         " Vr.Venda: " + t.totalapagar.format(2, true));
    geral->textodescontomaximo.clear();
}

// The postings went with the block; the sender is woken for them, and the sale's cashback
// state ends with it.
void cashback(TelaVenda &t)
{
    if (t.plataformazulpa != 0)
        if (auto *inicio = dynamic_cast<Tfbalcora *>(fbalcora);
            inicio && !inicio->tempopendplat->isActive())
            inicio->tempopendplat->start();
    geral->aplicoudescontocashback = false;
    geral->aplicoudescontocupom = false;
    t.tidzulpa = 0;
    t.vrabatercashback = Money();
    t.ncupomzulpa.clear();
    geral->statuszulpa.clear();
}

void orcamentonoservidor(const TelaVenda &t, int numero)
{
    const QString orcamento = N(numero);
    // The traffic database's failure is shown once a session; each pre-sale whose removal
    // or reservations stay on the server is told.
    bool enfileirou = true;
    const auto fila = [&enfileirou](const QString &sql) {
        enfileirou =
            exportapdv(QStringLiteral("9999999"), sql, QStringLiteral("FIM"), {}, {}) && enfileirou;
    };
    if (parametroligado(geral->clientparam2, QStringLiteral("PARAM160")) && t.ordemdeservico)
        fila("delete from fecorca where (numero=" + orcamento + ") ");
    fila("delete from reserva where norcamento=" + orcamento);
    if (!enfileirou) erro("Erro ao apagar orçamento/Ficha nº " + orcamento);
    // The card that opened the pre-sale may leave through the turnstile
    if (parametroligado(geral->clientparam2, QStringLiteral("PARAM186")) &&
        testaconexao(geral->pdv)) {
        const ResultadoGravacao liberou =
            gravaservidor("update cartoescatraca set libera=" + Q(QStringLiteral("SIM")) +
                          " where codigobarra=" + orcamento);
        if (!liberou)
            gravalog("Cartão " + orcamento + " não liberado na catraca: " + liberou.falha());
    }
}

// Every pre-sale the sale took is settled, not only the last one loaded.
void orcamentonoservidor(const TelaVenda &t)
{
    for (const int numero :
         orcamentoscarregados(t.memoorcamentoscarregados, t.numerodoorcamentocarregado))
        orcamentonoservidor(t, numero);
}

} // namespace

void TelaVenda::doformularioinicial()
{
    if (!fbalcora) return;
    serialdisco = fbalcora->serialdisco();
    codoperador = fbalcora->codoperador;
    duvelsat = fbalcora->duvelsat;
}

bool reservanumerovenda(int &tnum)
{
    if (tnum != 0) return true;
    const int numero = Pgenerator(QStringLiteral("GEN_SAIDAS_ID"), QStringLiteral("numero"));
    if (numero == 0) return false;
    // A number the generator gives a second time (set back by hand) is a finished sale's: no
    // instalment plan and no recording may be made under it.
    QString concluida;
    try {
        concluida = vendaconcluida(numero);
    } catch (const std::exception &e) {
        concluida = "Erro ao conferir o número da venda: " + textoerro(e);
    }
    if (!concluida.isEmpty()) {
        erro(concluida);
        return false;
    }
    tnum = numero;
    return true;
}

void calculacontravale(TelaVenda &tela)
{
    contravale(tela, lepagamentos());
}

Money valorcreditodotroco(Money totalapagar, const QString &codigocliente)
{
    return creditodotroco(lepagamentos(), totalapagar, codigocliente);
}

Contravale valorcontravale(Money totalapagar)
{
    TelaVenda t;
    t.totalapagar = totalapagar;
    contravale(t, lepagamentos());
    return {t.totalpagocontravale,
            t.totalemissaocontravale < Money() ? Money() : t.totalemissaocontravale};
}

QStringList blocovenda(TelaVenda &tela)
{
    return Bloco(tela).monta();
}

void atualizacoesposvenda(TelaVenda &tela)
{
    // The PIS and COFINS updates and the approximate taxes went with the block; the stock
    // marker goes with the close of the till over the sale (instrucoesfechamento), so that the
    // stock of a sale the next start removes never moved.
    auditadesconto(tela);
    cashback(tela);
    orcamentonoservidor(tela);
}

bool gravablocovenda(TelaVenda &tela)
{
    return gravacaodeblocolido([&] { return blocovenda(tela).join(u'\n'); },
                               [&] {
                                   return "update fec_nota set textoimposto=" +
                                          Q(textoibpt(tela.tnum)) +
                                          " where numero=" + N(tela.tnum) + ";";
                               });
}

bool gravasaidas(TelaVenda &tela)
{
    tela.gravouvenda = false;
    if (!geral) return false;
    if (!reservanumerovenda(tela.tnum)) {
        erro(QStringLiteral("Não foi possivel gerar úmero da venda"));
        return false;
    }
    tela.numultvenda = tela.tnum;
    // The sale's rows, its flag and its taxes; the block writer has shown what the database
    // said when it failed
    if (!gravablocovenda(tela)) {
        // The sale stays open: its payments are entered again under a new number, so the
        // instalments already generated under this one must not stay behind.
        // Left, they go with the sale the next start removes: the flag still names it.
        // A number that is a finished sale's keeps them: they are that sale's.
        QString concluida;
        try {
            concluida = vendaconcluida(tela.tnum);
        } catch (const std::exception &e) {
            concluida = textoerro(e);
        }
        if (!concluida.isEmpty()) {
            gravalog("Contas da venda " + N(tela.tnum) + " mantidas: " + concluida);
        } else if (const ResultadoGravacao apagou =
                       gravacaodeblocosemaviso(instrucoesapagacontas(tela.tnum).join(u'\n'));
                   !apagou) {
            gravalog("Contas da venda " + N(tela.tnum) + ": " + apagou.falha());
        }
        erro(QStringLiteral("Não consegui gravar o fechamento! Informe o administrador do "
                            "sistema "));
        // The message's two seconds, with the screen painting
        pausanatela(2000, {}, janelaemfrente());
        return false;
    }
    tela.nrcupom = cupomnocabecalho(tela.nrcupom);
    atualizacoesposvenda(tela);
    tela.gravouvenda = true;
    return true;
}

QList<int> orcamentoscarregados(const QStringList &linhas, int ultimo)
{
    QList<int> numeros;
    for (const QString &linha : linhas)
        if (const int n = linha.trimmed().toInt(); n > 0 && !numeros.contains(n)) numeros << n;
    if (ultimo > 0 && !numeros.contains(ultimo)) numeros << ultimo;
    return numeros;
}
