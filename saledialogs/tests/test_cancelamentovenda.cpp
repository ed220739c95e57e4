// Undoing a recorded sale after its fiscal document was cancelled: the stock that comes back
// (factors, variants, compositions, entry documents), what stays (a Scanntech sale, a
// fiscal-printer note), what the stations and the cashback platform are told, a second call,
// and a till killed anywhere inside it. The card document prompt beside it.
#include "cancelamentovenda.h"
#include "core/dataset.h"
#include "core/gravacao.h"
#include "core/modal.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "core/upega.h"
#include "doctocartao.h"
#include "testsupport/caminhosteste.h"
#include "testsupport/consultas.h"
#include "testsupport/instalacao.h"
#include "testsupport/leituraquefalha.h"
#include "testsupport/processofilho.h"
#include "testsupport/roteiro.h"

#include <QFile>
#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>

namespace {

std::string valor(const QString &sql)
{
    Dataset d(&geral->conexao);
    d.open(sql);
    return d.isEmpty() ? std::string() : d.field(0).asString().toStdString();
}

int linhas(const QString &sql)
{
    Dataset d(&geral->conexao);
    d.open(sql);
    return d.recordCount();
}

std::string estoque(int codigo)
{
    return valor("select estoque from estoque where codloja=1 and codigo=" +
                 QString::number(codigo));
}

// The store's login as the till leaves it: the settings rows, the store, the business date.
void entra()
{
    if (!geral) criageral();
    geral->codigogeraldaloja = 1;
    geral->datahoje = QDate(2026, 5, 4);
    geral->usua = QStringLiteral("G");
    geral->clientparam2.open(QStringLiteral("select * from PARAM2"));
}

class Cancelamento : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString falha =
            rodaarquivosql(caminhosteste::fonte(QStringLiteral("saledialogs/tests/fixtures")) +
                           "/cancelamento.sql");
        ASSERT_TRUE(falha.isEmpty()) << falha.toStdString();
        entra();
    }
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
};

TEST_F(Cancelamento, TheSaleGoesItsStockComesBackOnceAndTheStationsAndThePlatformAreTold)
{
    ASSERT_TRUE(cancelavenda(QStringLiteral("50"), QStringLiteral("Nº cupom: 7")));
    EXPECT_TRUE(roteiro.textos().empty());
    // Back come the two sold plus the one exchanged, three boxes of twelve (the size factor
    // moves no stock), the variant on its row and its product's; a service moves its
    // components only, and a component that moves no stock stays
    EXPECT_EQ(estoque(10), "103");
    EXPECT_EQ(estoque(11), "136");
    EXPECT_EQ(estoque(12), "101");
    EXPECT_EQ(estoque(120), "101");
    EXPECT_EQ(estoque(13), "100");
    EXPECT_EQ(estoque(14), "101");
    EXPECT_EQ(estoque(15), "100");
    EXPECT_EQ(valor("select list(codigo_produto||':'||cast(quantidade as integer)||':'||"
                    "tipomovimento||':'||historico, '|') from (select * from extprod where "
                    "numerovenda=50 order by codigo)"),
              "10:2:E:ACERTO REF.CANCELAMENTO DA VENDA: 50|11:36:E:ACERTO REF.CANCELAMENTO DA "
              "VENDA: 50|120:1:E:ACERTO REF.CANCELAMENTO DA VENDA: 50|10:1:E:ACERTO "
              "REF.CANCELAMENTO DA VENDA: 50");
    // the rows of the sale are gone; the note is marked
    for (const char *sql :
         {"select * from saidas where numero=50", "select * from fec_saidas where numero=50",
          "select * from tipovend where numero=50", "select * from receber where nro_venda=50",
          "select * from recparcial where codigo=5", "select * from saldocli where numerovenda=50",
          "select * from entregas where numerovenda=50", "select * from reguas where nvenda=50"})
        EXPECT_EQ(linhas(QString::fromLatin1(sql)), 0) << sql;
    EXPECT_EQ(linhas("select * from receber where codigo=6"), 1);
    EXPECT_EQ(valor("select situacao from fec_nota where numero=50"), "CANCELADA");
    // the exchanged item of sale 40 is whole again, its credit gone
    EXPECT_EQ(valor("select cast(quantidadetroca as integer)||':'||cast(quantidadetrocaprovisoria "
                    "as integer) from saidas where numero=40"),
              "0:0");
    EXPECT_EQ(linhas("select * from saldocli where numerovenda=40"), 0);
    // each station hears of each change, addressed by the server's number
    EXPECT_EQ(valor("select list(distinct comandos, '|') from (select comandos from regpdv "
                    "order by numero)"),
              "delete from entregas where numerovenda=50|delete from fec_saidas where "
              "numeroservidor=50|delete from receber where numeroservidor=50|delete from "
              "recparcial where codigo=5|delete from reguas where nvenda=50|delete from saidas "
              "where numeroservidor=50|delete from saldocli where numeroservidor=50|delete from "
              "tipovend where numeroservidor=50|update fec_nota set situacao='CANCELADA' where "
              "numeroservidor=50");
    EXPECT_EQ(linhas("select * from regpdv where nserie='AAAA1111'"), 9);
    EXPECT_EQ(linhas("select * from regpdv where nserie='BBBB2222'"), 9);
    EXPECT_EQ(valor("select list(operacao||':'||coalesce(idpessoa,0)||':'||coalesce(ncupom,'')||"
                    "':'||cast(coalesce(vrcompra,0) as numeric(15,2))||':'||envia, '|') from "
                    "(select * from pendplat "
                    "where nvenda=50 and codplataforma=3 order by operacao)"),
              "extornalancash:777::123.45:SIM|extornalancupom:777:CUPOM10:0.00:SIM");
    EXPECT_EQ(valor("select historico from auditoria"),
              "USUÁRIO: G - APAGOU VENDA NR: 50 VALOR: 123,45 - MARIA  <===> Nº cupom: 7");
    // the marketplace hears of each item of a product it knows whose stock came back
    EXPECT_EQ(valor("select list(codproduto||':'||coalesce(codgrade,0)||':'||origem, '|') from "
                    "(select * from estoque_sync order by id)"),
              "10:0:CANCEL_VDA|12:120:CANCEL_VDA|10:0:CANCEL_VDA");

    // a second call moves nothing and writes nothing
    const int movimentos = linhas("select * from extprod");
    ASSERT_TRUE(cancelavenda(QStringLiteral("50"), {}));
    EXPECT_EQ(estoque(10), "103");
    EXPECT_EQ(linhas("select * from extprod"), movimentos);
    EXPECT_EQ(linhas("select * from regpdv"), 18);
    EXPECT_EQ(linhas("select * from auditoria"), 1);
    EXPECT_EQ(linhas("select * from estoque_sync"), 3);
}

TEST_F(Cancelamento, WhatEachKindOfSaleLeaves)
{
    struct Caso
    {
        const char *numero;
        int produto;
        const char *estoque;
        int itens; // saidas rows left
        int cabecalhos;
        int auditoria;
    };
    const Caso casos[] = {
        {"60", 16, "101", 1, 1, 0}, // Scanntech: items and a flagged header stay, no audit
        {"70", 17, "100", 0, 0, 1}, // the header moved no stock
        {"80", 18, "96", 0, 0, 1},  // an entry document takes its quantity back
        {"81", 19, "104", 0, 0, 1}, // a return on an entry CFOP gives it back
        {"90", 20, "101", 0, 0, 1}, // a fiscal-printer coupon: its note stays as it is
    };
    int auditoria = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.numero);
        const QString n = QString::fromLatin1(c.numero);
        ASSERT_TRUE(cancelavenda(n, {}));
        EXPECT_EQ(estoque(c.produto), c.estoque);
        EXPECT_EQ(linhas("select * from saidas where numero=" + n), c.itens);
        EXPECT_EQ(linhas("select * from fec_saidas where numero=" + n), c.cabecalhos);
        auditoria += c.auditoria;
        EXPECT_EQ(linhas("select * from auditoria"), auditoria);
    }
    // none of them reached the cashback platform: no reversal is queued for the sender
    EXPECT_EQ(linhas("select * from pendplat"), 0);
    EXPECT_EQ(valor("select flagvenda from fec_saidas where numero=60"), "1");
    EXPECT_EQ(valor("select situacao from fec_nota where numero=60"), "CANCELADA");
    EXPECT_EQ(valor("select situacao from fec_nota where numero=90"), "");
    // the flagged Scanntech sale is cancelled already: nothing moves again
    ASSERT_TRUE(cancelavenda(QStringLiteral("60"), {}));
    EXPECT_EQ(estoque(16), "101");
    EXPECT_TRUE(roteiro.textos().empty());
}

// A sale the stock trigger took its goods for, cancelled on either road (the sale undone, or
// marked cancelled on a till without a back office): each product is back where it stood
// before the sale, its variant and its parent too. The item sold by the box and cut to
// measure (size factor 2,5) took 3 boxes of 12; its size priced it and moved no stock. A kit
// sold by its composition took only the component marked to lose stock, not the one with no
// mark; sold again inverting the profit at -1, it took 1 kit and its components as positive
// figures.
TEST_F(Cancelamento, TheStockASaleTookComesBackAsTheSaleTookIt)
{
    for (const char *sql :
         {"insert into produtos(codigo,descricao,unidade,produto_servico,baixaestoque) "
          "values('30','KIT','UN','P','SIM')",
          "insert into produtos(codigo,descricao,unidade,produto_servico) "
          "values('31','SEMMARCA','UN','P')",
          "insert into produtos(codigo,descricao,unidade,produto_servico,baixaestoque) "
          "values('32','PECA','UN','P','SIM')",
          "insert into prodprod(produtoorigem,produtoproducao,qtdeusada) values(30,31,1)",
          "insert into prodprod(produtoorigem,produtoproducao,qtdeusada) values(30,32,2)",
          "update estoque set estoque=100 where codigo in (30,31,32) and codloja=1"})
        ASSERT_TRUE(gravabanco(QString::fromLatin1(sql))) << sql;
    const auto estoques = [] {
        return valor("select list(codigo||'='||cast(estoque as integer), ' ') from (select codigo,"
                     "estoque from estoque where codigo in (11,12,120,30,31,32) and codloja=1 "
                     "order by codigo)");
    };
    const std::string antes = estoques();
    ASSERT_EQ(antes, "11=100 12=100 30=100 31=100 32=100 120=100");
    for (const bool marcada : {false, true}) {
        SCOPED_TRACE(marcada ? "marked cancelled" : "undone");
        const QString n = marcada ? QStringLiteral("96") : QStringLiteral("95");
        for (const QString &sql :
             {"insert into fec_saidas(numero,totalpagar,codloja,data) values(" + n +
                  ",99,1,'2026-05-04')",
              "insert into saidas(numero,nitem,codigo_produto,codigoprincipal,quantidade,"
              "conversao_estoque,unidade_convertida,tamanho3) values(" +
                  n + ",1,'11',11,3,12,'UN',2.5)",
              "insert into saidas(numero,nitem,codigo_produto,codigoprincipal,quantidade,"
              "tamanho3) values(" +
                  n + ",2,'120',12,2,1.5)",
              "insert into saidas(numero,nitem,codigo_produto,codigoprincipal,quantidade,"
              "baixacomposicaonavenda) values(" +
                  n + ",3,'30',30,2,'SIM')",
              "insert into saidas(numero,nitem,codigo_produto,codigoprincipal,quantidade,"
              "baixacomposicaonavenda,invertelucro) values(" +
                  n + ",4,'30',30,-1,'SIM','SIM')",
              "update fec_saidas set processouestoque='NAO' where numero=" + n})
            ASSERT_TRUE(gravabanco(sql)) << sql.toStdString();
        ASSERT_EQ(estoques(), "11=64 12=98 30=97 31=100 32=94 120=98");
        if (marcada) {
            geral->semtrafego = true;
            const bool marcou = gravaemtransacao(
                [&](TransacaoGravacao &t) { return marcavendacancelada(t, n.toInt()); });
            geral->semtrafego = false;
            ASSERT_TRUE(marcou);
        } else {
            ASSERT_TRUE(cancelavenda(n, {}));
        }
        EXPECT_EQ(estoques(), antes);
        EXPECT_EQ(valor("select list(codigo_produto||':'||cast(quantidade as integer), '|') from "
                        "(select * from extprod where numerovenda=" +
                        n + " and tipomovimento='E' order by codigo)"),
                  "11:36|120:2|30:2|30:1");
    }
    EXPECT_TRUE(roteiro.textos().empty());
}

namespace {

// Sale 50 as a till standing alone recorded and closed it (its stock marker), its instalment
// open with 10,00 received, one of its two plain items (10) given back since by an exchange
// that credited its customer 9,00, and a later sale that spent 12,00 of her credit.
const char *const vendafechada[] = {
    "update fec_saidas set processouestoque='SIM' where numero=50",
    "update receber set situacao='EM ABERTO',vrpagoparcial=10 where codigo=5",
    "update saidas set quantidadetroca=1 where numero=50 and nitem=1",
    "insert into saldocli(codigo,cliente,valor,numerovenda,nitem,tipo) "
    "values(3,15,9,50,1,'TROCA')",
    "insert into saldocli(codigo,cliente,valor,numerovenda) values(4,15,-12,61)",
};

void fechavenda()
{
    for (const char *sql : vendafechada)
        ASSERT_TRUE(gravabanco(QString::fromLatin1(sql))) << sql;
}

bool marcavenda(int numero)
{
    return gravaemtransacao([&](TransacaoGravacao &t) { return marcavendacancelada(t, numero); });
}

} // namespace

// A sale cancelled at a till without a back office (whose database is the store's) is undone
// there by its mark, as the back office's command undoes one: its stock back but for the unit
// an exchange put back already, the exchange it made undone (sale 40's item whole again, its
// credit gone), its open instalment no more due, its credit rows gone (the 5,00 it spent back
// to the customer, the exchange's 9,00 taken away), the cashback platform's reversal queued.
// What cannot be undone is told before: the 10,00 its instalment received, and the 12,00 of the
// credit it gave that the customer spent. A second mark moves nothing. On a till with a back office the mark alone: the command undoes
// the rest there, once.
TEST_F(Cancelamento, AtATillStandingAloneTheMarkUndoesWhatTheSaleMovedThereOnce)
{
    fechavenda();
    const auto estado = [] {
        return valor("select list(codigo||':'||estoque, ' ') from (select codigo,cast(estoque as "
                     "integer) as estoque from estoque where codloja=1 and codigo in "
                     "(10,11,12,120,14,15) order by codigo)") +
               " | " +
               valor("select list(codigo||':'||coalesce(situacao,''), ' ') from (select * from "
                     "receber order by codigo)") +
               " | " +
               valor("select list(codigo||':'||cast(valor as integer), ' ') from (select * from "
                     "saldocli order by codigo)") +
               " | " +
               valor("select cast(quantidadetroca as integer) from saidas where numero=40");
    };
    const std::string antes = estado();
    ASSERT_EQ(antes, "10:100 11:100 12:100 14:100 15:100 120:100 | 5:EM ABERTO 6: | 1:15 2:-5 "
                     "3:9 4:-12 | 1");

    // with a back office: the mark alone, nothing to tell
    geral->semtrafego = false;
    EXPECT_TRUE(restoscancelamento(50).isEmpty());
    const auto estornos = [] {
        return valor("select list(operacao||':'||coalesce(idpessoa,0)||':'||coalesce(ncupom,''), "
                     "'|') from (select * from pendplat where nvenda=50 order by operacao)");
    };
    ASSERT_TRUE(marcavenda(50));
    EXPECT_EQ(estado(), antes);
    EXPECT_EQ(estornos(), "");
    EXPECT_EQ(valor("select status from fec_saidas where numero=50"), "EC");
    ASSERT_TRUE(gravabanco(QStringLiteral("update fec_saidas set status=null where numero=50")));

    geral->semtrafego = true;
    EXPECT_EQ(restoscancelamento(50),
              (QStringList{"10,00 já recebidos das suas parcelas",
                           "12,00 do crédito que ela deu ao cliente e que ele já usou"}));
    roteiro.responde(false);
    EXPECT_FALSE(confirmarestoscancelamento(50));
    EXPECT_EQ(roteiro.textos().back().toStdString(),
              "O cancelamento da venda 50 não desfaz 10,00 já recebidos das suas parcelas nem "
              "12,00 do crédito que ela deu ao cliente e que ele já usou.\rDeseja cancelar a "
              "venda assim mesmo? ");
    ASSERT_TRUE(marcavenda(50));
    // 10: one of the two sold (the other came back by the exchange) and the exchange item's
    // one; 11: three boxes of twelve; the variant and its product; the service's component
    // that moves stock
    const std::string depois = "10:102 11:136 12:101 14:101 15:100 120:101 | 5:CANCELADA 6: | "
                               "4:-12 | 0";
    EXPECT_EQ(estado(), depois);
    EXPECT_EQ(valor("select list(codigo_produto||':'||cast(quantidade as integer), '|') from "
                    "(select * from extprod where numerovenda=50 order by codigo)"),
              "10:1|11:36|120:1|10:1");
    // the platform undoes the cashback and the coupon the sale posted
    EXPECT_EQ(estornos(), "extornalancash:777:|extornalancupom:777:CUPOM10");
    // the sale keeps its rows
    EXPECT_EQ(linhas("select * from saidas where numero=50"), 5);
    EXPECT_EQ(linhas("select * from tipovend where numero=50"), 1);
    geral->semtrafego = true;
    EXPECT_FALSE(marcavenda(50));
    EXPECT_EQ(estado(), depois);
    EXPECT_EQ(estornos(), "extornalancash:777:|extornalancupom:777:CUPOM10");
    geral->semtrafego = false;
}

// A sale whose cashback posting still waits for the sender is undone at the platform after
// it: the reversal follows it in the queue.
TEST_F(Cancelamento, ASaleWhosePostingWaitsGetsItsReversalQueuedAfterIt)
{
    ASSERT_TRUE(gravabanco("insert into pendplat(idpessoa,codplataforma,nvenda,operacao,debcred,"
                           "vrcompra,envia) values(777,3,70,'cashback','CREDITO',10,'SIM')"));
    ASSERT_TRUE(cancelavenda(QStringLiteral("70"), {}));
    EXPECT_EQ(valor("select list(operacao||':'||coalesce(idpessoa,0), '|') from (select * from "
                    "pendplat where nvenda=70 order by id)"),
              "cashback:777|extornalancash:0");
}

// A sale's cashback posting the platform is still to take (marked to be sent, or to be marked
// by the till's close) gets its reversal; one the sender gave up on, refused every time, the
// platform never took, and nothing is reversed for it.
TEST_F(Cancelamento, OnlyAPostingSentOrStillToBeSentGetsItsReversal)
{
    struct Caso
    {
        int numero;
        const char *envia;
        int estornos;
    };
    const Caso casos[] = {{71, "'SIM'", 1}, {72, "''", 1}, {73, "null", 1}, {74, "'NAO'", 0}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.envia);
        const QString n = QString::number(c.numero);
        ASSERT_TRUE(
            gravabanco("insert into fec_saidas(numero,totalpagar,atualizouestoque) values(" + n +
                       ",10,'NAO')"));
        ASSERT_TRUE(gravabanco("insert into pendplat(idpessoa,codplataforma,nvenda,operacao,"
                               "debcred,vrcompra,envia) values(777,3," +
                               n + ",'cashback','CREDITO',10," + QLatin1String(c.envia) + ")"));
        ASSERT_TRUE(cancelavenda(n, {}));
        EXPECT_EQ(linhas("select * from fec_saidas where numero=" + n), 0);
        EXPECT_EQ(linhas("select * from pendplat where operacao='extornalancash' and nvenda=" + n),
                  c.estornos);
    }
    EXPECT_TRUE(roteiro.textos().empty());
}

TEST_F(Cancelamento, NumbersThatNameNoSaleAndASaleWhoseNoteIsIssuedHere)
{
    for (const char *n : {"", "0", "abc", "-5"})
        EXPECT_FALSE(cancelavenda(QString::fromLatin1(n), {})) << n;
    // a store that issues NFC-e drops the note of a sale that never got one
    ASSERT_TRUE(gravabanco("update param2 set PARAM80_1='TRUE'"));
    entra();
    ASSERT_TRUE(cancelavenda(QStringLiteral("50"), {}));
    EXPECT_EQ(linhas("select * from fec_nota where numero=50"), 0);
    EXPECT_EQ(linhas("select * from prodnota where numero=50"), 0);
    EXPECT_EQ(linhas("select * from regpdv where comandos='delete from prodnota where "
                     "numeroservidor=50'"),
              2);
    EXPECT_TRUE(roteiro.textos().empty());
}

namespace {

// Every table the cancellation touches, as it stands.
QStringList retratocancelamento()
{
    QStringList r;
    for (const char *sql :
         {"select list(codigo||':'||estoque, '|') from (select * from estoque order by codigo)",
          "select count(*) from extprod", "select count(*) from regpdv",
          "select count(*) from pendplat", "select count(*) from auditoria",
          "select count(*) from saidas", "select count(*) from fec_saidas",
          "select count(*) from tipovend", "select count(*) from receber",
          "select count(*) from recparcial", "select count(*) from saldocli",
          "select count(*) from entregas", "select count(*) from reguas",
          "select list(numero||':'||coalesce(situacao,''), '|') from (select * from fec_nota "
          "order by numero)",
          "select count(*) from prodnota", "select count(*) from estoque_sync"})
        r << QString::fromStdString(valor(QString::fromLatin1(sql)));
    return r;
}

} // namespace

// A read the cancellation decides by fails: the items whose stock comes back, the entry CFOP
// that turns the stock's sign, a composition's parts, the store's marketplace integrator and a
// product's link to it, the receivables, the note, the cashback platform whose postings are
// reversed. The sale stays
// whole, nothing moves anywhere, and the operator is told; the header that cannot be read
// says so in its own words.
TEST_F(Cancelamento, AReadThatFailsCancelsNothing)
{
    ASSERT_TRUE(gravabanco("update param2 set PARAM80_1='TRUE'"));
    entra();
    const struct
    {
        const char *venda, *leitura;
    } casos[] = {{"50", "from saidas left join produtos"},
                 {"81", "from cfop where cfop="},
                 {"50", "from prodprod left join produtos"},
                 {"50", "from plataformas where upper"},
                 {"50", "from intprod"},
                 {"50", "from receber where"},
                 {"50", "from fec_nota where numero="},
                 {"50", "from plataformas where nome="},
                 {"50", "from fec_saidas left join clientes"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.leitura);
        const QStringList antes = retratocancelamento();
        const size_t vistos = roteiro.textos().size();
        {
            LeituraQueFalha falha(QString::fromLatin1(c.leitura), 1);
            EXPECT_FALSE(cancelavenda(QString::fromLatin1(c.venda), {}));
            EXPECT_EQ(falha.falhas(), 1);
        }
        EXPECT_EQ(retratocancelamento(), antes);
        const std::vector<QString> textos = roteiro.textos();
        ASSERT_EQ(textos.size(), vistos + 1);
        if (QByteArray(c.leitura).contains("fec_saidas"))
            EXPECT_TRUE(textos.back().startsWith("Erro ao cancelar venda: "))
                << textos.back().toStdString();
        else
            EXPECT_EQ(textos.back(), "O Sistema não está conseguindo cancelar esta venda, "
                                     "procure o administrador deste software");
    }
    // read as it is, the sale goes
    ASSERT_TRUE(cancelavenda(QStringLiteral("50"), {}));
    EXPECT_EQ(estoque(10), "103");
}

TEST_F(Cancelamento, ASaleWhoseItemsCannotGoStaysWholeAndTheOperatorIsTold)
{
    // the items' removal fails inside the database: nothing of the sale moves
    ASSERT_TRUE(gravabanco("CREATE EXCEPTION naoapaga 'itens presos'"));
    ASSERT_TRUE(gravabanco("CREATE TRIGGER prende FOR saidas BEFORE DELETE AS BEGIN "
                           "EXCEPTION naoapaga; END"));
    EXPECT_FALSE(cancelavenda(QStringLiteral("50"), {}));
    EXPECT_EQ(roteiro.textos(),
              std::vector<QString>{"O Sistema não está conseguindo cancelar esta venda, "
                                   "procure o administrador deste software"});
    EXPECT_EQ(estoque(10), "100");
    EXPECT_EQ(estoque(11), "100");
    EXPECT_EQ(linhas("select * from extprod"), 0);
    EXPECT_EQ(linhas("select * from regpdv"), 0);
    EXPECT_EQ(linhas("select * from pendplat"), 0);
    EXPECT_EQ(linhas("select * from fec_saidas where numero=50"), 1);
    EXPECT_EQ(linhas("select * from auditoria"), 0);
}

// What the cancellation may let stay (the receivables and the payment rows, the undoing of the
// exchange the sale made, the platform's reversals, which the database keeps or refuses) goes
// undone, the sale cancelled all the same: the operator is told, the error log keeps it, and the
// other stations hear only of what this till did.
TEST_F(Cancelamento, WhatTheCancellationLetsStayIsTold)
{
    struct Caso
    {
        const char *nome;
        QStringList gatilhos; // "table|event|condition" refused
        const char *restos;   // told
        const char *nadifusao; // a broadcast that must not go ("" for none)
    };
    const Caso casos[] = {
        {"the receivables and the payment rows",
         {"receber|DELETE|1=1", "tipovend|DELETE|1=1"},
         "contas a receber, pagamentos",
         "tipovend where numeroservidor=50"},
        {"the exchange's quantity and credit",
         {"saidas|UPDATE|OLD.numero=40", "saldocli|DELETE|OLD.numerovenda=40"},
         "quantidade trocada da venda 40, crédito da troca da venda 40",
         ""},
        {"the platform's reversals", {"pendplat|INSERT|1=1"},
         "estorno do cashback no zulpa, estorno do cupom CUPOM10 no zulpa", ""},
        {"the customer's credit", {"saldocli|DELETE|OLD.numerovenda=50"}, "crédito do cliente",
         ""},
    };
    // the sale as the fixture left it, laid down again for each case
    const QTemporaryDir copia;
    delete geral;
    geral = nullptr;
    inst.guarda(copia.path());
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        inst.restaura(copia.path());
        criageral();
        entra();
        MensageiroRoteiro aqui;
        ASSERT_TRUE(gravabanco("CREATE EXCEPTION fica 'linhas presas'"));
        int n = 0;
        for (const QString &g : c.gatilhos) {
            const QStringList p = g.split(u'|');
            ASSERT_TRUE(gravabanco(QStringLiteral("CREATE TRIGGER prende_%1 FOR %2 BEFORE %3 AS "
                                                  "BEGIN IF (%4) THEN EXCEPTION fica; END")
                                       .arg(QString::number(++n), p[0], p[1], p[2])));
        }
        EXPECT_TRUE(cancelavenda(QStringLiteral("50"), QStringLiteral("Nº cupom: 7")));
        const QString texto = "A venda foi cancelada, mas não consegui desfazer: " +
                              QString::fromUtf8(c.restos);
        EXPECT_EQ(aqui.textos(), std::vector<QString>{texto});
        QFile log(inst.arquivo(QStringLiteral("logerros.txt")));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains("cancelavenda 50: " + texto));
        EXPECT_EQ(linhas("select * from fec_saidas where numero=50"), 0);
        EXPECT_EQ(estoque(10), "103");
        if (*c.nadifusao)
            EXPECT_EQ(linhas("select * from regpdv where comandos like " +
                             quoted("%" + QString::fromUtf8(c.nadifusao))),
                      0);
        delete geral;
        geral = nullptr;
    }
}

// ---- a till killed while it undoes the sale ----

const char *variavelcorte = "BALCORA_QUEDA_CANCELAVENDA";
const char *variavelcortemarca = "BALCORA_QUEDA_MARCAVENDA";
const char *marca = "CORTE-AQUI";

// Every row the cancellation touches, without the values each run draws anew (keys from
// generators, the moment a row was written).
QStringList foto()
{
    const std::pair<const char *, const char *> tabelas[] = {
        {"saidas", ""},     {"fec_saidas", ""},   {"fec_nota", ""},       {"prodnota", ""},
        {"tipovend", ""},   {"receber", ""},      {"recparcial", ""},     {"saldocli", ""},
        {"entregas", ""},   {"reguas", ""},       {"estoque", ""},        {"extprod", "codigo"},
        {"pendplat", "id"}, {"regpdv", "numero"}, {"estoque_sync", "id"},
    };
    QStringList tudo;
    Dataset d(&geral->conexao);
    for (const auto &[tabela, volatil] : tabelas) {
        d.open(QStringLiteral("select * from ") + QLatin1String(tabela));
        QStringList linhas;
        for (d.first(); !d.eof(); d.next()) {
            QStringList campos;
            for (int i = 0; i < d.fieldCount(); ++i) {
                const QString coluna = d.fieldNames()[i].toLower();
                if (coluna == QLatin1String(volatil) || coluna == QLatin1String("datacaixa") ||
                    coluna == QLatin1String("dt_alteracao") || coluna == QLatin1String("idunico") ||
                    d.field(i).isNull())
                    continue;
                campos << coluna + "=" + d.field(i).asString();
            }
            linhas << QLatin1String(tabela) + ": " + campos.join(u' ');
        }
        linhas.sort();
        tudo << linhas;
    }
    return tudo;
}

// The child: the cancellation of sale 50, killed at occurrence `vez` of a statement beginning
// with the text given ("text|vez"), or once it is over.
TEST(CancelamentoQueda, Filho)
{
    const QString corte = cortedopai(variavelcorte);
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the crash test";
    MensageiroRoteiro roteiro;
    entra();
    paranocorte(corte, marca);
    cancelavenda(QStringLiteral("50"), {});
    esperanamarca(marca);
}

TEST(CancelamentoQueda, AKillAnywhereLeavesTheSaleAsItWasOrWhollyCancelledWithItsStockOnce)
{
    // the uninterrupted run, and the state before it
    QStringList antes, depois;
    {
        InstalacaoTeste inst;
        ASSERT_TRUE(
            rodaarquivosql(caminhosteste::fonte(QStringLiteral("saledialogs/tests/fixtures")) +
                           "/cancelamento.sql")
                .isEmpty());
        entra();
        antes = foto();
        MensageiroRoteiro roteiro;
        ASSERT_TRUE(cancelavenda(QStringLiteral("50"), {}));
        depois = foto();
        delete geral;
        geral = nullptr;
    }
    ASSERT_NE(diferencas(antes, depois), "");
    // every statement of the transaction stops it whole; the audit line follows the commit
    struct Corte
    {
        const char *padrao;
        int vez;
        bool cancelada;
    };
    const Corte cortes[] = {
        {"update saidas set quantidadetroca", 1, false},
        {"update estoque", 1, false},
        {"insert into extprod", 2, false},
        {"update estoque", 4, false},
        {"insert into estoque_sync", 1, false},
        {"insert into estoque_sync", 3, false},
        {"delete from reguas", 1, false},
        {"insert into REGPDV", 1, false},
        {"delete from saidas", 1, false},
        {"delete from fec_saidas", 1, false},
        {"delete from recparcial", 1, false},
        {"delete from RECEBER", 1, false},
        {"update fec_nota", 1, false},
        {"insert into REGPDV", 17, false},
        {"insert into pendplat", 2, false},
        {"insert into AUDITORIA", 1, true},
        {"", 0, true},
    };
    for (const Corte &c : cortes) {
        SCOPED_TRACE(std::string(c.padrao) + " " + std::to_string(c.vez));
        InstalacaoTeste inst;
        ASSERT_TRUE(
            rodaarquivosql(caminhosteste::fonte(QStringLiteral("saledialogs/tests/fixtures")) +
                           "/cancelamento.sql")
                .isEmpty());
        delete geral;
        geral = nullptr;
        const ProcessoFilho filho =
            matanamarca(variavelcorte, QString::fromLatin1(c.padrao) + "|" + QString::number(c.vez),
                        QStringLiteral("CancelamentoQueda.Filho"), marca);
        ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
        EXPECT_TRUE(filho.morto());

        entra();
        const QStringList agora = foto();
        EXPECT_EQ(diferencas(c.cancelada ? depois : antes, agora), "");
        // the operator cancels again: the stock comes back once, whatever was done before
        MensageiroRoteiro roteiro;
        ASSERT_TRUE(cancelavenda(QStringLiteral("50"), {}));
        EXPECT_EQ(diferencas(depois, foto()), "");
        EXPECT_LE(linhas("select * from auditoria"), 1);
        delete geral;
        geral = nullptr;
    }
}

// The child: the mark of sale 50 (vendafechada) at a till standing alone, killed at
// occurrence `vez` of a statement beginning with the text given ("text|vez").
TEST(CancelamentoQueda, FilhoMarca)
{
    const QString corte = cortedopai(variavelcortemarca);
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the crash test";
    MensageiroRoteiro roteiro;
    entra();
    geral->semtrafego = true;
    paranocorte(corte, marca);
    (void)marcavenda(50);
    esperanamarca(marca);
}

// Killed at each statement of the mark that undoes sale 50 at a till standing alone (the mark,
// the exchange it made, the stock, its movements and the marketplace's queue, the instalments,
// the credit, the cashback platform's reversal), the till comes back with the sale as it was;
// marked again, every table ends as the uninterrupted run's, everything undone once.
TEST(CancelamentoQueda, AKillWhileATillStandingAloneUndoesTheSaleLeavesItAsItWasOrUndoneOnce)
{
    const auto prepara = [] {
        ASSERT_TRUE(
            rodaarquivosql(caminhosteste::fonte(QStringLiteral("saledialogs/tests/fixtures")) +
                           "/cancelamento.sql")
                .isEmpty());
        for (const char *sql : vendafechada)
            ASSERT_TRUE(gravabanco(QString::fromLatin1(sql))) << sql;
    };
    QStringList antes, depois;
    {
        InstalacaoTeste inst;
        prepara();
        entra();
        geral->semtrafego = true;
        antes = foto();
        ASSERT_TRUE(marcavenda(50));
        depois = foto();
        delete geral;
        geral = nullptr;
    }
    ASSERT_NE(diferencas(antes, depois), "");
    struct Corte
    {
        const char *padrao;
        int vez;
    };
    const Corte cortes[] = {
        {"update fec_saidas", 1},
        {"update saidas set quantidadetroca", 1},
        {"delete from saldocli where numerovenda=40", 1},
        {"update estoque", 1},
        {"insert into extprod", 2},
        {"update estoque", 5},
        {"insert into estoque_sync", 2},
        {"update receber", 1},
        {"insert into pendplat", 2},
        {"delete from saldocli where numerovenda=50", 1},
    };
    for (const Corte &c : cortes) {
        SCOPED_TRACE(std::string(c.padrao) + " " + std::to_string(c.vez));
        InstalacaoTeste inst;
        prepara();
        delete geral;
        geral = nullptr;
        const ProcessoFilho filho = matanamarca(
            variavelcortemarca, QString::fromLatin1(c.padrao) + "|" + QString::number(c.vez),
            QStringLiteral("CancelamentoQueda.FilhoMarca"), marca);
        ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
        EXPECT_TRUE(filho.morto());

        entra();
        geral->semtrafego = true;
        EXPECT_EQ(diferencas(antes, foto()), "");
        ASSERT_TRUE(marcavenda(50));
        EXPECT_EQ(diferencas(depois, foto()), "");
        EXPECT_FALSE(marcavenda(50));
        EXPECT_EQ(diferencas(depois, foto()), "");
        delete geral;
        geral = nullptr;
    }
}

// ---- the card document prompt ----

TEST(DoctoCartao, AnyTextButEmptyOrTheCancelIsTheNumberAndSkippingGivesNothing)
{
    InstalacaoTeste inst;
    std::deque<QString> digitados;
    definerespostamodal([&](QDialog &d) {
        auto &p = static_cast<Tfpega &>(d);
        EXPECT_EQ(p.tamanhodocampo, 15);
        p.resultado = digitados.front();
        digitados.pop_front();
        return 1;
    });
    {
        MensageiroRoteiro roteiro;
        digitados = {QStringLiteral(" NSU A-123 ")};
        QString documento = QStringLiteral("velho");
        digitadoctocartao(documento);
        EXPECT_EQ(documento, "NSU A-123");
        EXPECT_TRUE(roteiro.textos().empty());
    }
    {
        // the dialog cancelled, then empty, each answered "no": asked again; then "yes"
        MensageiroRoteiro roteiro;
        roteiro.responde(false);
        roteiro.responde(false);
        roteiro.responde(true);
        digitados = {QStringLiteral("CANCELA"), QStringLiteral("  "), QStringLiteral("CANCELA")};
        QString documento = QStringLiteral("velho");
        digitadoctocartao(documento);
        EXPECT_TRUE(documento.isEmpty());
        EXPECT_EQ(roteiro.textos(),
                  std::vector<QString>(3, QStringLiteral("Tem certeza que não quer digitar o nº "
                                                         "do docto da transação com cartão? ")));
    }
    definerespostamodal({});
}

} // namespace
