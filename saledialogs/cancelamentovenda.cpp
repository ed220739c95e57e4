#include "cancelamentovenda.h"

#include "consultaproduto.h"
#include "core/dataset.h"
#include "core/erros.h"
#include "core/filas.h"
#include "core/gravacao.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/numeracao.h"
#include "core/parametros.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "plataformas.h"

#include <functional>
#include <vector>

namespace {

QString aspas2()
{
    return QString(aspas) + aspas;
}

// A read of the work: in the transaction, in the main connection's dialect.
void le(Dataset &d, const QString &sql)
{
    d.open(geral->conexao.ehMySql() ? traduzsql(sql) : sql);
}

QString texto(const Dataset &d, const char *campo)
{
    return d.fieldByName(QLatin1String(campo)).asString();
}

// What the header says of the sale.
struct Cabecalho
{
    Money total;
    int loja = 1;
    QString nome, cfop, saidadedevolucao, atualizouestoque, scanntechenvia, tiponota, nrcupom,
        ncupomdesconto;
    int idzulpa = 0;
    int nvendazulpa = 0;
    int flagvenda = 0;
    bool existe = false;

    bool scanntech() const { return scanntechenvia.trimmed() == QLatin1String("SIM"); }
};

Cabecalho lecabecalho(const QString &n)
{
    Dataset d(&geral->conexao);
    le(d, "Select fec_saidas.numero,fec_saidas.nronotafe,fec_saidas.atualizouestoque,"
          "fec_saidas.nr_nota,fec_saidas.nome,fec_saidas.data,fec_saidas.totalpagar,"
          "fec_saidas.scanntechenvia,clientes.idzulpa,fec_saidas.idpessoazulpa,"
          "fec_saidas.nvendazulpa,fec_saidas.vendedor,"
          "fec_saidas.ncupomdesconto,fec_saidas.nr_cupom,fec_saidas.cfop,"
          "fec_saidas.saidadedevolucao,fec_saidas.tipo_nota,fec_saidas.atualizouestoque,"
          "fec_saidas.codloja,fec_saidas.flagvenda from fec_saidas left join clientes on "
          "clientes.codigo=fec_saidas.cliente where fec_saidas.numero=" +
              n);
    Cabecalho c;
    if (d.isEmpty()) return c;
    c.existe = true;
    c.total = arredondamoeda(d.fieldByName("totalpagar").asMoney());
    c.loja = d.fieldByName("codloja").isNull() || d.fieldByName("codloja").asInteger() == 0
                 ? 1
                 : d.fieldByName("codloja").asInteger();
    c.nome = texto(d, "nome").trimmed();
    c.cfop = texto(d, "cfop");
    c.saidadedevolucao = texto(d, "saidadedevolucao").trimmed();
    c.atualizouestoque = texto(d, "atualizouestoque").trimmed();
    c.scanntechenvia = texto(d, "scanntechenvia");
    c.tiponota = texto(d, "tipo_nota").trimmed();
    c.nrcupom = texto(d, "nr_cupom").trimmed();
    c.ncupomdesconto = texto(d, "ncupomdesconto").trimmed();
    // The customer the sale's postings named (the platform debited him, whoever the buyer
    // became); a sale recorded before the header kept him has only its buyer's.
    c.idzulpa = d.fieldByName("idpessoazulpa").isNull()
                    ? d.fieldByName("idzulpa").asInteger()
                    : d.fieldByName("idpessoazulpa").asInteger();
    c.nvendazulpa = d.fieldByName("nvendazulpa").asInteger();
    c.flagvenda = d.fieldByName("flagvenda").asInteger();
    return c;
}

// One item as the cancellation reads it.
struct Item
{
    QString codigoproduto; // the code sold: a product or a variant
    QString codigoprincipal;
    Money conversao;
    QString unidadeconvertida;
    int vendaanterior = 0;
    int itemtrocado = 0;
    Money quantidade;
    Money quantidadetroca; // given back by exchanges since
    QString baixaestoque;
    QString baixacomposicao;
    QString servico;
    bool invertelucro = false; // the trigger took the quantity's absolute value
    QString produto;           // produtos.codigo; empty when the product is gone
    qint64 produtodagrade = 0;
};

std::vector<Item> leitens(const QString &n)
{
    Dataset d(&geral->conexao);
    le(d, "Select saidas.codigo_produto,saidas.codigoprincipal,saidas.conversao_estoque,"
          "saidas.unidade_convertida,saidas.nvendaanterior,saidas.nitemtrocado,"
          "saidas.quantidade,saidas.quantidadetroca,coalesce(saidas.baixaestoque," +
              aspas2() + ") as baixaestoquesaidas,coalesce(saidas.baixacomposicaonavenda," +
              aspas2() + ") as baixacomposicaonavenda,coalesce(saidas.invertelucro," + aspas2() +
              ") as invertelucro,produtos.baixaestoque,produtos.produto_servico,"
              "produtos.codigo,coalesce(grade.codigoproduto,0) as codigoproduto from saidas "
              "left join produtos on produtos.codigo=saidas.codigoprincipal left join grade on "
              "saidas.codigo_produto=grade.codigo where saidas.numero=" +
              n);
    std::vector<Item> itens;
    for (d.first(); !d.eof(); d.next()) {
        Item i;
        i.codigoproduto = texto(d, "codigo_produto").trimmed();
        i.codigoprincipal = texto(d, "codigoprincipal").trimmed();
        i.conversao = d.fieldByName("conversao_estoque").asMoney();
        i.unidadeconvertida = texto(d, "unidade_convertida").trimmed();
        i.vendaanterior = d.fieldByName("nvendaanterior").asInteger();
        i.itemtrocado = d.fieldByName("nitemtrocado").asInteger();
        i.quantidade = d.fieldByName("quantidade").asMoney();
        i.quantidadetroca = d.fieldByName("quantidadetroca").asMoney();
        i.baixaestoque = texto(d, "baixaestoquesaidas").trimmed().toUpper();
        i.baixacomposicao = texto(d, "baixacomposicaonavenda").trimmed().toUpper();
        i.servico = texto(d, "produto_servico").trimmed().toUpper();
        i.invertelucro = texto(d, "invertelucro").trimmed() == QLatin1String("SIM");
        i.produto = texto(d, "codigo").trimmed();
        i.produtodagrade = d.fieldByName("codigoproduto").asLargeInt();
        itens.push_back(i);
    }
    return itens;
}

// What undoes the exchange an item made (it replaced item `itemtrocado` of sale
// `vendaanterior`): the earlier sale gets its quantity back, and the credit the exchange gave
// goes, which the customer would otherwise spend again. Empty for an item no exchange made.
struct DesfazTroca
{
    QString quantidade, credito;
    QString anterior; // the earlier sale's number
};

DesfazTroca desfaztroca(const Item &i, const Money &q)
{
    if (i.vendaanterior <= 0 || i.itemtrocado <= 0) return {};
    const Money absoluto = q < Money() ? -q : q;
    const QString anterior = QString::number(i.vendaanterior);
    const QString item = QString::number(i.itemtrocado);
    return {"update saidas set quantidadetroca=coalesce(quantidadetroca,0)-" +
                valorsql(absoluto) + ",quantidadetrocaprovisoria=0 where numero=" + anterior +
                " and nitem=" + item,
            "delete from saldocli where numerovenda=" + anterior + " and nitem=" + item, anterior};
}

// A product (or variant) of the marketplace integrator's queue, fed in the cancellation's write.
struct Sincronia
{
    int produto;
    int grade;
};

// The stock a recorded sale took, given back in the transaction: each item's quantity (by its
// stock factors) back on its product's row and its variant's, a line in extprod, its
// components for a service or a product sold by its composition, and the marketplace told.
// The quantities come back, or go out for a document of entry. A statement that fails is
// passed to `falhou`; with none, its failure fails the transaction.
class DevolucaoEstoque
{
public:
    using Falha = std::function<void(const QString &oque, const QString &sql)>;

    DevolucaoEstoque(TransacaoGravacao &t,
                     const QString &n,
                     int loja,
                     const QString &cfop,
                     const QString &saidadedevolucao,
                     const QString &tiponota,
                     Falha falhou = {})
        : t(t)
        , n(n)
        , loja(QString::number(loja))
        , codloja(loja)
        , estorno(tiponota == QLatin1String("E"))
        , falhou(std::move(falhou))
    {
        sinal = QStringLiteral("+");
        if (!cfop.trimmed().isEmpty()) {
            Dataset d(&geral->conexao);
            le(d, "Select tipo from cfop where cfop=" + quoted(cfop));
            if (!d.isEmpty() && texto(d, "tipo").trimmed() == QLatin1String("ENTRADA"))
                sinal = QStringLiteral("-");
        }
        if (saidadedevolucao == QLatin1String("SIM")) sinal = QStringLiteral("+");
    }

    void item(const Item &i)
    {
        const QString variante = i.produtodagrade != 0 ? i.codigoproduto : QString();
        const bool servico = i.servico == QLatin1String("SIM");
        if (!servico && i.baixaestoque != QLatin1String("NAO")) {
            const QString ajuste = "update estoque set estoque=(estoque" + sinal +
                                   valorsql(quantidade(i)) + ") where codigo=";
            const QString daloja = " and coalesce(codloja,1)=" + loja;
            if (i.produto.isEmpty())
                gravalog("erro ao atualizar estoque no cancelamento: o produto " +
                         i.codigoprincipal + " da venda " + n + " não existe");
            else
                estoque(ajuste + literalcodigo(i.produto) + daloja);
            sincronias.push_back({i.produto.toInt(), variante.isEmpty() ? 0 : variante.toInt()});
            roda(QStringLiteral("histórico do estoque"),
                 "insert into extprod(codigo,numerovenda,codigo_produto,quantidade,"
                 "datamovimento,tipomovimento,historico,atualizouestoque,codloja) values(" +
                     QString::number(Pgenerator(QStringLiteral("GEN_EXTPROD_ID"))) + "," + n + "," +
                     quoted(i.codigoproduto) + "," + valorsql(quantidade(i)) + "," +
                     quoted(databanco(geral->datahoje)) + "," +
                     quoted(estorno ? QStringLiteral("S") : QStringLiteral("E")) + "," +
                     quoted((estorno ? QStringLiteral("ACERTO REF.CANCELAMENTO DO EXTORNO: ")
                                     : QStringLiteral("ACERTO REF.CANCELAMENTO DA VENDA: ")) +
                            n) +
                     "," + quoted(QStringLiteral("SIM")) + "," + loja + ")");
            if (!variante.isEmpty()) estoque(ajuste + literalcodigo(variante) + daloja);
        }
        if (servico || i.baixacomposicao == QLatin1String("SIM")) composicao(i);
    }

    // The marketplace hears of the stock that came back in the same write: a link that cannot
    // be read cancels nothing, as any read the cancellation decides by.
    void avisamarketplace()
    {
        for (const Sincronia &s : sincronias) {
            const QString fila =
                instrucaosyncestoque(s.produto, s.grade, codloja, QStringLiteral("CANCEL_VDA"));
            if (!fila.isEmpty()) t.exige(fila);
        }
    }

    // The quantity of the item in stock units, as the sale's stock trigger took it: by its
    // conversion factor, and as a positive figure for an item that inverts the profit. The size
    // factor (an item cut to measure) prices the item and moves no stock, so it gives none back
    // either.
    static Money quantidade(const Item &i)
    {
        const Money c =
            !i.conversao.isZero() && !i.unidadeconvertida.isEmpty() ? i.conversao : Money(1);
        return absoluta(i, i.quantidade * c);
    }

private:
    static Money absoluta(const Item &i, const Money &q)
    {
        return i.invertelucro && q < Money() ? -q : q;
    }

    void roda(const QString &oque, const QString &sql)
    {
        if (!falhou) {
            t.exige(sql);
            return;
        }
        if (!t.tenta(sql)) falhou(oque, sql);
    }

    void estoque(const QString &sql) { roda(QStringLiteral("estoque"), sql); }

    void composicao(const Item &i)
    {
        if (i.codigoprincipal.isEmpty()) return;
        Dataset d(&geral->conexao);
        le(d, "select coalesce(qtdeusada,0) as qtdeusada,produtoproducao,"
              "coalesce(produtos.BAIXAESTOQUE," +
                  aspas2() +
                  ") as baixaestoque from prodprod left join produtos on "
                  "produtos.codigo=prodprod.produtoproducao where produtoorigem=" +
                  literalcodigo(i.codigoprincipal));
        // The trigger took only the components marked to lose stock: one with no mark, or whose
        // product is gone, lost none and gets none back.
        for (d.first(); !d.eof(); d.next()) {
            if (texto(d, "baixaestoque").trimmed() != QLatin1String("SIM")) continue;
            const Money usada = d.fieldByName("qtdeusada").asMoney();
            const Money u = absoluta(i, i.quantidade.isZero() ? usada : usada * i.quantidade);
            estoque("update estoque set estoque=estoque " + sinal + " (" + valorsql(u) +
                    ") where codigo=" + literalcodigo(texto(d, "produtoproducao")) +
                    " and codloja=" + loja);
        }
    }

    TransacaoGravacao &t;
    const QString n;
    const QString loja;
    const int codloja;
    const bool estorno;
    const Falha falhou;
    QString sinal;
    std::vector<Sincronia> sincronias;
};

// The cashback platform's reversal of a cancelled sale's postings, each statement with what
// stays when it cannot be queued.
struct EstornoCashback
{
    QString sql, oque;
};

std::vector<EstornoCashback> estornoscashback(const QString &n, const Cabecalho &c)
{
    const int codigo = codigoplataformazulpalido(c.loja);
    if (codigo == 0) return {};
    const QString plataforma = QString::number(codigo);
    const QString sim = quoted(QStringLiteral("SIM"));
    std::vector<EstornoCashback> estornos;
    // Only a sale the platform saw, or is still to see, has cashback to undo: one whose
    // posting it took (its id on the header) or whose postings wait in the queue, to go
    // before the reversal (marked to be sent, or to be marked by the till's close); one the
    // sender gave up on ("NAO") the platform never took. The reversal names the customer
    // and the purchase.
    Dataset fila(&geral->conexao);
    le(fila, "select count(*) from pendplat where nvenda=" + n +
                 " and operacao=" + quoted(QStringLiteral("cashback")) +
                 " and coalesce(upper(envia)," + quoted({}) + ") in (" +
                 quoted(QStringLiteral("SIM")) + "," + quoted({}) + ")");
    // Not queued, the customer keeps what the sale spent at the platform and the cashback it
    // earned: the operator is told, for the support to reverse it there.
    if (c.nvendazulpa != 0 || fila.field(0).asInteger() > 0)
        estornos.push_back(
            {"insert into pendplat(codplataforma,idpessoa,nvenda,vrcompra,envia,operacao,"
             "idunico) values(" +
                 plataforma + "," + QString::number(c.idzulpa) + "," + n + "," +
                 valorsql(c.total) + "," + sim + "," + quoted(QStringLiteral("extornalancash")) +
                 "," + quoted(marcapendencia()) + ")",
             QStringLiteral("estorno do cashback no zulpa")});
    if (!c.ncupomdesconto.isEmpty())
        estornos.push_back({"insert into pendplat(codplataforma,idpessoa,nvenda,ncupom,operacao,"
                            "envia,idunico) values(" +
                                plataforma + "," + QString::number(c.idzulpa) + "," + n + "," +
                                quoted(c.ncupomdesconto) + "," +
                                quoted(QStringLiteral("extornalancupom")) + "," + sim + "," +
                                quoted(marcapendencia()) + ")",
                            "estorno do cupom " + c.ncupomdesconto + " no zulpa"});
    return estornos;
}

// What one run of the work leaves for after its commit.
struct Resultado
{
    bool jacancelada = false; // no header, or a Scanntech header already flagged
    QString falhacabecalho;   // the header could not be read
    bool auditar = false;
    bool notanaomarcada = false;
    QStringList restos; // what the cancellation let stay behind, told after the commit
    Cabecalho cabecalho;
};

class Cancelamento
{
public:
    Cancelamento(TransacaoGravacao &t, int numero, Resultado &r)
        : t(t)
        , n(QString::number(numero))
        , r(r)
    {}

    bool roda()
    {
        r = Resultado();
        try {
            r.cabecalho = lecabecalho(n);
        } catch (const std::exception &e) {
            r.falhacabecalho = textoerro(e);
            return false;
        }
        const Cabecalho &c = r.cabecalho;
        // Gone already, or kept flagged for the Scanntech platform: cancelled before, and
        // nothing may move a second time.
        if (!c.existe || c.flagvenda == 1) {
            r.jacancelada = true;
            return false;
        }
        DevolucaoEstoque estoque(t, n, c.loja, c.cfop, c.saidadedevolucao, c.tiponota,
                                 [this](const QString &oque, const QString &sql) {
                                     if (oque == QLatin1String("estoque"))
                                         gravalog("erro ao atualizar estoque no cancelamento " +
                                                  sql);
                                     resto(oque);
                                 });
        if (c.atualizouestoque != QLatin1String("NAO"))
            for (const Item &i : leitens(n)) {
                trocada(i);
                estoque.item(i);
            }
        estoque.avisamarketplace();
        const QString reguas = "delete from reguas where nvenda=" + n;
        if (t.tenta(reguas)) difunde(reguas);
        // The items and the header go together or the sale stays as it was: a sale whose
        // stock came back must not stay recorded.
        if (!c.scanntech()) {
            t.exige("delete from saidas where numero=" + n);
            difunde("delete from saidas where numeroservidor=" + n);
            r.auditar = true;
        }
        const QString cabecalho = c.scanntech() ? "update fec_saidas set flagvenda=1 where "
                                                : "delete from fec_saidas where ";
        t.exige(cabecalho + "numero=" + n);
        difunde(cabecalho + "numeroservidor=" + n);
        roda("delete from entregas where numerovenda=" + n, QStringLiteral("entregas"));
        Dataset receber(&geral->conexao);
        le(receber, "select codigo from receber where "
                    "iif(coalesce(numeroservidor,0)<>0,numeroservidor,nro_venda)=" +
                        n);
        for (receber.first(); !receber.eof(); receber.next())
            roda("delete from recparcial where codigo=" +
                     QString::number(receber.fieldByName("codigo").asLargeInt()),
                 QStringLiteral("contas a receber"));
        if (t.tenta("delete from RECEBER where "
                    "iif(coalesce(numeroservidor,0)<>0,numeroservidor,nro_venda)=" +
                    n))
            difunde("delete from receber where numeroservidor=" + n);
        else
            resto(QStringLiteral("contas a receber"));
        if (t.tenta("delete from tipovend where numero=" + n))
            difunde("delete from tipovend where numeroservidor=" + n);
        else
            resto(QStringLiteral("pagamentos"));
        // A sale of the fiscal printer keeps its note as the printer left it.
        if (c.nrcupom.isEmpty()) {
            const QString cancelada =
                "update fec_nota set situacao=" + quoted(QStringLiteral("CANCELADA")) + " where ";
            if (t.tenta(cancelada + "numero=" + n) || t.tenta(cancelada + "numero=" + n))
                difunde(cancelada + "numeroservidor=" + n);
            else
                r.notanaomarcada = true;
        }
        const bool credito = t.tenta("delete from saldocli where numerovenda=" + n);
        if (t.tenta("delete from saldocli where numeroservidor=" + n))
            difunde("delete from saldocli where numeroservidor=" + n);
        else
            resto(QStringLiteral("crédito do cliente"));
        if (!credito) resto(QStringLiteral("crédito do cliente"));
        notafiscal();
        cashback();
        return true;
    }

private:
    void resto(const QString &oque)
    {
        if (!r.restos.contains(oque)) r.restos << oque;
    }

    // Runs a statement the cancellation may let fail, noting what stayed, and once it ran
    // tells the stations: one that failed here is no change of theirs either.
    void roda(const QString &sql, const QString &oque)
    {
        if (t.tenta(sql))
            difunde(sql);
        else
            resto(oque);
    }

    // The statement queued for every registered station, in this transaction.
    void difunde(const QString &comando)
    {
        for (const QString &fila : instrucoesestacoes(comando))
            t.exigeliteral(fila);
    }

    // An item that replaced another in an exchange gives the earlier sale its quantity back and
    // takes the credit the exchange left.
    void trocada(const Item &i)
    {
        const DesfazTroca d = desfaztroca(i, DevolucaoEstoque::quantidade(i));
        if (d.anterior.isEmpty()) return;
        if (!t.tenta(d.quantidade)) resto("quantidade trocada da venda " + d.anterior);
        if (!t.tenta(d.credito)) resto("crédito da troca da venda " + d.anterior);
    }

    void notafiscal()
    {
        if (!ligadoparam2(QStringLiteral("PARAM80")) &&
            !ligadoparam2(QStringLiteral("PARAM80_1")) && !ligadoparam2(QStringLiteral("PARAM201")))
            return;
        Dataset d(&geral->conexao);
        le(d, "select coalesce(nronotafe,0) as nronotafe,coalesce(nronotanfse,0) as "
              "nronotanfse,nr_cupom,situacaonfe from fec_nota where numero=" +
                  n);
        if (d.isEmpty() || d.fieldByName("nronotafe").asLargeInt() != 0 ||
            d.fieldByName("nronotanfse").asLargeInt() != 0 ||
            !texto(d, "nr_cupom").trimmed().isEmpty() || r.cabecalho.scanntech())
            return;
        for (const char *tabela : {"fec_nota", "prodnota"}) {
            const QString apaga =
                QStringLiteral("delete from ") + QLatin1String(tabela) + " where ";
            if (t.tenta(apaga + "numero=" + n)) difunde(apaga + "numeroservidor=" + n);
        }
        if (!t.tenta("delete from fec_nota where nvendaparam196=" + n))
            resto(QStringLiteral("nota fiscal"));
        // The items table has no such column here: the statement is refused, and nothing of
        // the note stays behind by it.
        (void)t.tenta("delete from prodnota where nvendaparam196=" + n);
    }

    void cashback()
    {
        for (const EstornoCashback &e : estornoscashback(n, r.cabecalho))
            if (!t.tenta(e.sql)) resto(e.oque);
    }

    TransacaoGravacao &t;
    const QString n;
    Resultado &r;
};

} // namespace

namespace {

// The sale's instalments still open: no more due once it is cancelled.
QString cancelaparcelas(const QString &n)
{
    return "update receber set situacao=" + quoted(QStringLiteral("CANCELADA")) +
           " where nro_venda=" + n + " and coalesce(nro_venda,0)<>0 and situacao=" +
           quoted(QStringLiteral("EM ABERTO"));
}

// The item as far as its stock is still out: what exchanges of it put back is not given back
// a second time.
Item semtrocados(Item i)
{
    if (i.quantidade > Money() && i.quantidadetroca > Money())
        i.quantidade = i.quantidadetroca >= i.quantidade ? Money()
                                                         : i.quantidade - i.quantidadetroca;
    return i;
}

} // namespace

bool vendacancelada(int numero)
{
    Dataset d(&geral->conexao);
    d.open("select coalesce(status," + quoted({}) +
           ") from fec_saidas where numero=" + QString::number(numero));
    const QString status = d.isEmpty() ? QString() : d.field(0).asString().trimmed().toUpper();
    return status == QLatin1String("EC") || status == QLatin1String("C");
}

bool marcavendacancelada(TransacaoGravacao &t, int numero)
{
    const QString n = QString::number(numero);
    // The mark that changes the header is the one cancellation: any other finds it done
    if (t.exige("update fec_saidas set status=" + quoted(QStringLiteral("EC")) +
                " where numero=" + n + " and coalesce(status," + quoted({}) + ")<>" +
                quoted(QStringLiteral("EC"))) == 0)
        return false;
    // a note cancelled at the authority was recorded so before, in this same transaction; a
    // row with no note state (a fiscal printer's coupon, a sale never issued) is no note, and
    // its emission refuses the cancelled sale anyway
    t.exige("update fec_nota set situacao=" + quoted(QStringLiteral("CANCELADA")) +
            ",situacaonfe=" + quoted(QStringLiteral("NFe Cancelada")) + " where numero=" + n +
            " and coalesce(situacaonfe," + quoted({}) + ")<>" + quoted({}) +
            " and upper(coalesce(situacaonfe," + quoted({}) + ")) not in (" +
            quoted(QStringLiteral("NFE ACEITA")) + "," + quoted(QStringLiteral("NFE CANCELADA")) +
            "," + quoted(QStringLiteral("NFE INUTILIZADA")) + "," +
            quoted(QStringLiteral("NFE DENEGADA")) + ")");
    if (!geral->semtrafego) return true;
    Dataset d(&geral->conexao);
    le(d, "select processouestoque,atualizouestoque,cfop,saidadedevolucao,tipo_nota,codloja "
          "from fec_saidas where numero=" +
              n);
    if (d.isEmpty()) return true;
    // Only the stock the sale moved comes back: none before the close marked it, none for a
    // document that moves no stock.
    const bool estoque = texto(d, "processouestoque").trimmed() == QLatin1String("SIM") &&
                         texto(d, "atualizouestoque").trimmed() != QLatin1String("NAO");
    const int loja =
        d.fieldByName("codloja").asInteger() == 0 ? 1 : d.fieldByName("codloja").asInteger();
    DevolucaoEstoque devolucao(t, n, loja, texto(d, "cfop"),
                               texto(d, "saidadedevolucao").trimmed(),
                               texto(d, "tipo_nota").trimmed());
    for (const Item &i : leitens(n)) {
        // an exchange the sale made is undone, as the back office's command undoes it
        const DesfazTroca troca = desfaztroca(i, DevolucaoEstoque::quantidade(i));
        if (!troca.anterior.isEmpty()) {
            t.exige(troca.quantidade);
            t.exige(troca.credito);
        }
        const Item fora = semtrocados(i);
        if (estoque && !fora.quantidade.isZero()) devolucao.item(fora);
    }
    if (estoque) devolucao.avisamarketplace();
    t.exige(cancelaparcelas(n));
    // the cashback platform undoes what the sale posted there, queued for its sender
    for (const EstornoCashback &e : estornoscashback(n, lecabecalho(n)))
        t.exige(e.sql);
    // Its store credit: what it spent comes back to the customer; what it gave (change kept as
    // credit, the credit of an exchange of its goods) goes, the whole sale's money being
    // handed back.
    t.exige("delete from saldocli where numerovenda=" + n);
    return true;
}

QStringList restoscancelamento(int numero)
{
    if (!geral || !geral->semtrafego) return {};
    const QString n = QString::number(numero);
    QStringList restos;
    Dataset d(&geral->conexao);
    le(d, "select situacao,vr_pago,vrpagoparcial,vr_parcela from receber where nro_venda=" + n +
              " and coalesce(nro_venda,0)<>0");
    Money recebido;
    for (d.first(); !d.eof(); d.next()) {
        const QString situacao = texto(d, "situacao").trimmed().toUpper();
        if (situacao == QLatin1String("CANCELADA")) continue;
        if (situacao == QLatin1String("EM ABERTO")) {
            recebido += d.fieldByName("vrpagoparcial").asMoney();
            continue;
        }
        // settled: what was paid, as the settlement or the back office recorded it
        for (const char *campo : {"vr_pago", "vrpagoparcial", "vr_parcela"})
            if (!d.fieldByName(campo).asMoney().isZero()) {
                recebido += d.fieldByName(campo).asMoney();
                break;
            }
    }
    if (recebido > Money())
        restos << recebido.format(2, true) + " já recebidos das suas parcelas";
    // The credit rows the cancellation takes away, by customer: the sale's own and those of
    // the exchanges it made. What a customer's balance cannot give back, he spent.
    QStringList condicoes{"numerovenda=" + n};
    for (const Item &i : leitens(n))
        if (i.vendaanterior > 0 && i.itemtrocado > 0)
            condicoes << "(numerovenda=" + QString::number(i.vendaanterior) +
                             " and nitem=" + QString::number(i.itemtrocado) + ")";
    le(d, "select cliente,sum(valor) as valor,sum(case when valor>0 then valor else 0 end) as "
          "dado from saldocli where " +
              condicoes.join(QStringLiteral(" or ")) + " group by cliente");
    Money usado;
    for (d.first(); !d.eof(); d.next()) {
        Dataset saldo(&geral->conexao);
        le(saldo, "select coalesce(sum(valor),0) from saldocli where cliente=" +
                      QString::number(d.fieldByName("cliente").asLargeInt()));
        const Money depois = saldo.field(0).asMoney() - d.fieldByName("valor").asMoney();
        if (depois < Money()) usado += qMin(-depois, d.fieldByName("dado").asMoney());
    }
    if (usado.rounded(2) > Money())
        restos << usado.format(2, true) + " do crédito que ela deu ao cliente e que ele já usou";
    return restos;
}

Money contravalecancelamento(int numero)
{
    Dataset d(&geral->conexao);
    le(d, "select coalesce(contravale,0) from fec_saidas where numero=" + QString::number(numero));
    return d.isEmpty() ? Money() : d.field(0).asMoney();
}

bool confirmarestoscancelamento(int numero)
{
    const QString n = QString::number(numero);
    QStringList restos;
    Money vale;
    try {
        restos = restoscancelamento(numero);
        vale = contravalecancelamento(numero);
    } catch (const std::exception &e) {
        erro("Não consegui ler o que a venda " + n + " moveu: " + textoerro(e) +
             "\rA venda não foi cancelada");
        return false;
    }
    QStringList avisos;
    if (vale > Money())
        avisos << "O cliente deve devolver o contra-vale da venda " + n + ", de " +
                      vale.format(2, true) + ": com a venda cancelada ele não vale mais.";
    if (!restos.isEmpty())
        avisos << "O cancelamento da venda " + n + " não desfaz " +
                      restos.join(QStringLiteral(" nem ")) + ".";
    if (avisos.isEmpty()) return true;
    return confirma(avisos.join(QStringLiteral("\r")) + "\rDeseja cancelar a venda assim mesmo? ");
}

bool cancelavenda(const QString &numero, const QString &motivo)
{
    bool valido = false;
    const int n = ("0" + numero.trimmed()).toInt(&valido);
    if (!valido || n <= 0 || !geral) return false;
    // A database the repair run has not reached yet lacks them; failures mean they are there.
    (void)gravabanco(QStringLiteral("ALTER TABLE FEC_SAIDAS ADD nvendazulpa INTEGER"));
    (void)gravabanco(QStringLiteral("ALTER TABLE FEC_SAIDAS ADD scanntechenvia varchar(3)"));
    (void)gravabanco(QStringLiteral("ALTER TABLE FEC_SAIDAS ADD idpessoazulpa INTEGER"));
    // Everything else, from reading the header to the cashback queue, in one transaction
    Resultado r;
    const bool gravou =
        gravaemtransacao([&](TransacaoGravacao &t) { return Cancelamento(t, n, r).roda(); });
    if (!r.falhacabecalho.isEmpty()) {
        erro("Erro ao cancelar venda: " + r.falhacabecalho);
        return false;
    }
    if (r.jacancelada) return true;
    if (!gravou) {
        gravalog("cancelavenda " + QString::number(n) + ": " + ultimafalhagravacao());
        erro(QStringLiteral("O Sistema não está conseguindo cancelar esta venda, procure o "
                            "administrador deste software"));
        return false;
    }
    // What follows the commit: the trail, the operator's warning.
    if (r.auditar)
        // The action stands without it: a trail line refused is in the error log.
        (void)gravaauditoria("APAGOU VENDA NR: " + QString::number(n) +
                             " VALOR: " + r.cabecalho.total.format(2, true) + " - " +
                             r.cabecalho.nome + "  <===> " + motivo);
    if (r.notanaomarcada)
        aviso(QStringLiteral("Erro ao Registrar a NF cancelada \rSe você usa o SINTEGRA, favor "
                             "entre em Manutenção da NF e altere a situação desta NF\r para "
                             "cancelada"));
    // The cancellation may let these go; the operator is told what stayed, and the log keeps it
    // beside each statement the database refused.
    if (!r.restos.isEmpty()) {
        const QString texto = "A venda foi cancelada, mas não consegui desfazer: " +
                              r.restos.join(QStringLiteral(", "));
        gravalog("cancelavenda " + QString::number(n) + ": " + texto);
        aviso(texto);
    }
    return true;
}
