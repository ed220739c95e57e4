// The fiscal-printer records and routines on the printer of the tests: the sealed records
// queued for the server, the day's totals, the state, the drawer, the cancelled coupon and the
// payment programming; and a till without a fiscal printer.
#include "apoionfce.h"

#include "core/filas.h"
#include "fiscal/ecf/registrosecf.h"
#include "fiscal/ecf/rotinasecf.h"
#include "fiscal/ecf/uprogramaformapgto.h"
#include "testsupport/leituraquefalha.h"

#include <QCryptographicHash>
#include <QLineEdit>

using namespace apoionfce;

namespace {

ecf::ImpressoraFiscalFalsa &falsa()
{
    auto f = std::make_unique<ecf::ImpressoraFiscalFalsa>();
    auto &r = *f;
    geral->ecf = std::move(f);
    return r;
}

QStringList fila()
{
    QStringList r;
    Dataset q(&geral->trafego);
    q.open(QStringLiteral("select comandos from envrec order by codigo"));
    for (q.first(); !q.eof(); q.next())
        r << q.field(0).asString();
    return r;
}

QString md5(const QString &t)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(t.toLatin1(), QCryptographicHash::Md5).toHex().toUpper());
}

struct LojaECF : Loja
{
    LojaECF()
        : Loja(InstalacaoTeste::Opcoes{.trafego = true})
    {
        sql("insert into param3(codigo) values(1)");
        geral->clientparam3.open(QStringLiteral("select * from param3 where codigo=1"));
        geral->clientparam.open(QStringLiteral("select * from param where codigo=1"));
    }
};

} // namespace

TEST(RegistrosECF, TheRecordsAreSealedAndQueuedForTheServer)
{
    LojaECF loja;
    auto &e = falsa();
    const QDate dia(2026, 5, 3);
    gravamovecfoutros(QStringLiteral("NC"), {}, dia, apoiofiscal::m("1234,5"), Money(), Money());
    const QStringList f = fila();
    ASSERT_EQ(f.size(), 1);
    const QString selo = md5(e.numSerie + "03/05/2026" + e.numCupom + e.numCCF + e.numGNF +
                             e.numGRG + e.numCDC + "1.234,50");
    EXPECT_TRUE(f[0].startsWith("insert into movecfoutros(nserie,data,hora,numcoo,numccf,numgrg,"
                                "numcdc,numgnf,tipo,valor,valoriss,valoritemcancelado,"
                                "codigoproduto,md5,codloja) values('BE091010100011223344',"));
    EXPECT_TRUE(f[0].contains(",'NC',1234.5,0,0,0,'" + selo + "',1)")) << s(f[0]);
    // a product's code goes in as a literal like every text, and the server takes the row
    struct Codigo
    {
        const char *dado, *literal, *gravado;
    };
    for (const Codigo &c : {Codigo{"12", "'12'", "12"}, Codigo{" 7 ", "'7'", "7"}}) {
        EXPECT_TRUE(executatrafego(QStringLiteral("delete from envrec")));
        gravamovecfoutros(QStringLiteral("NC"), QLatin1String(c.dado), dia, Money(), Money(),
                          Money());
        const QString comando = fila().value(0);
        EXPECT_TRUE(comando.contains(",0,0,0," + QLatin1String(c.literal) + ",'")) << s(comando);
        sql(comando);
        EXPECT_EQ(valor("select count(*) from movecfoutros where codigoproduto=" +
                        QLatin1String(c.gravado)),
                  "1");
    }
    EXPECT_TRUE(executatrafego(QStringLiteral("delete from envrec")));
    gravamovecfoutros(QStringLiteral("NC"), {}, dia, apoiofiscal::m("1234,5"), Money(), Money());
    // an item cancelled in a sale: here and queued
    gravaitenscanceladosecf("12", "3", "7", 7, "CAFE", "UN", apoiofiscal::m("2"),
                            apoiofiscal::m("5"), apoiofiscal::m("10"), "G", "T18");
    EXPECT_EQ(valor("select md5 from itenscanceladosecf where nvenda=12"), md5("77CANCELADO"));
    EXPECT_EQ(fila().size(), 2);
}

TEST(RegistrosECF, TheDaysTotalsTakeTheLargestCancellationTruncateAndKeepATamperedDay)
{
    LojaECF loja;
    auto &e = falsa();
    const QString S = e.numSerie;
    const QDate D(2026, 5, 3);
    e.dataHora = QDateTime(D, QTime(23, 0));
    // two coupons of the day: 10,019 exempt and 10,019 ISS-exempt, and two cancellations
    for (auto [n, codigo] : {std::pair{1, "I1"}, {2, "SI"}}) {
        const int v = venda({{"1",
                              {{"totalitem", "10.019"},
                               {"aliquotaecf", quoted(QLatin1String(codigo))},
                               {"datavenda", "'2026-05-03'"}}}},
                            {},
                            {{"nserie_ecf", quoted(S)},
                             {"nr_cupom", quoted(N(n))},
                             {"totalpagar", "10.019"},
                             {"subtotal", "10.019"}});
        (void)v;
    }
    for (const char *valor : {"3", "7.5"})
        sql("insert into movecfoutros(nserie,data,tipo,valor,valoriss) values(" + quoted(S) +
            ",'2026-05-03','NC'," + valor + ",0)");
    gravamovecf(S, e.dataHora);
    QStringList f = fila();
    auto tem = [&](const QString &parte) {
        return std::any_of(f.begin(), f.end(), [&](const QString &c) { return c.contains(parte); });
    };
    EXPECT_TRUE(tem("'I1',10.01,")) << s(f.join('\n'));
    EXPECT_TRUE(tem("'IS1',10.019,"));
    EXPECT_TRUE(tem("'Can-T',7.5,"));
    EXPECT_FALSE(tem("'Can-T',3,"));
    EXPECT_TRUE(tem("insert into movecf(nserie,data,numcro"));
    EXPECT_FALSE(tem("delete from movecf "));
    EXPECT_EQ(geral->paf_dtmovimento, D);

    // the day recorded and found tampered: not deleted nor written again, its totalisers are
    sql("insert into movecf(nserie,data,dtmovimento,numcro,numcrz,numcoo,gt_final,md5) values(" +
        quoted(S) + ",'2026-05-03','2026-05-03','1','2','3',0,'VIOLADO')");
    EXPECT_TRUE(executatrafego(QStringLiteral("delete from envrec")));
    gravamovecf(S, e.dataHora);
    f = fila();
    EXPECT_FALSE(tem("delete from movecf"));
    EXPECT_FALSE(tem("insert into movecf("));
    EXPECT_TRUE(tem("insert into movecfparcial("));

    // counters the printer cannot give: said, and the record goes on
    sql("delete from movecf");
    EXPECT_TRUE(executatrafego(QStringLiteral("delete from envrec")));
    e.falhas["NumCRO"] = 1;
    gravamovecf(S, e.dataHora);
    EXPECT_EQ(loja.roteiro.textos().back(), "Falha ao ler numerações ECF");
    f = fila();
    EXPECT_TRUE(tem("insert into movecf("));
}

// A printer without a coupon note: its day is today, no totaliser is written and the day's
// record, taken by the server, carries zeros.
TEST(RegistrosECF, ADayWithoutCouponsIsTodayWithZeros)
{
    LojaECF loja;
    auto &e = falsa();
    // another printer's coupon is not this one's day
    venda({{"1", {{"totalitem", "5"}, {"aliquotaecf", "'I1'"}, {"datavenda", "'2026-05-03'"}}}}, {},
          {{"nserie_ecf", "'OUTRA'"}, {"nr_cupom", "'1'"}, {"totalpagar", "5"}});
    const QDate antes = QDate::currentDate();
    gravamovecf(e.numSerie, QDateTime(QDate(2026, 5, 3), QTime(23, 0)));
    const QDate depois = QDate::currentDate();
    EXPECT_TRUE(geral->paf_dtmovimento == antes || geral->paf_dtmovimento == depois);
    EXPECT_EQ(geral->paf_vendabruta, Money());
    const QStringList f = fila();
    ASSERT_EQ(f.size(), 1) << s(f.join('\n'));
    ASSERT_TRUE(f[0].startsWith(QLatin1String("insert into movecf("))) << s(f[0]);
    sql(f[0]);
    EXPECT_EQ(valor("select count(*) from movecf where vl_bruto=0 and vl_liquido=0 and nserie=" +
                    quoted(e.numSerie) +
                    " and dtmovimento=" + quoted(datasql(geral->paf_dtmovimento))),
              "1");
}

TEST(RotinasECF, StateDrawerCancellationAndProgramming)
{
    LojaECF loja;
    // no fiscal printer
    EXPECT_EQ(verificaestadoecf(), "DESLIGADA");
    EXPECT_EQ(retornoecf, 0);
    auto &e = falsa();
    // the states as the callers compare them
    e.estado = ecf::EstadoECF::Pagamento;
    EXPECT_EQ(verificaestadoecf(), "PAGAMENTO");
    EXPECT_EQ(retornoecf, 0);
    e.estado = ecf::EstadoECF::Livre;
    EXPECT_EQ(verificaestadoecf(), "LIVRE");
    EXPECT_EQ(retornoecf, 1);
    e.estado = ecf::EstadoECF::RequerZ;
    loja.roteiro.responde(false);
    EXPECT_EQ(verificaestadoecf(), "REQUER Z");
    EXPECT_EQ(retornoecf, 0);
    EXPECT_EQ(e.chamadas["ReducaoZ"], 0);
    e.estado = ecf::EstadoECF::Livre;
    // the drawer "Nenhuma" hangs on the printer: tried twice, the second with the signal inverted
    sql("update param set gaveta='Nenhuma' where codigo=1");
    geral->clientparam.open();
    e.falhas["AbreGaveta"] = 1;
    abregaveta();
    EXPECT_EQ(e.sinalGaveta, (std::vector<bool>{false, true}));
    EXPECT_EQ(retornoecf, 1);
    // the last coupon cancelled though its sale is unknown here: the printer's record only
    e.totalCancelamentos = 123400;
    cancelaultimocupom();
    EXPECT_EQ(retornoecf, 1);
    const QStringList f = fila();
    ASSERT_EQ(f.size(), 1) << s(f.join('\n'));
    EXPECT_TRUE(f[0].contains(",'NC',12.34,"));
    // a management report on the printer is recorded
    EXPECT_EQ(imprimegerencial({"LINHA 1"}, QStringLiteral("2"), 1), 1);
    EXPECT_TRUE(fila().back().contains(",'RG',0,"));
    // the payment programming, confirmed
    TFProgramaFormaPgto *d = new TFProgramaFormaPgto;
    d->EDescricao->setText(QStringLiteral("PIX"));
    loja.roteiro.responde(true);
    d->BtOkClick();
    EXPECT_EQ(loja.roteiro.textos().back(), "Programação somente terá efeito após uma redução Z");
    EXPECT_EQ(e.programacoes.back(), QStringList({"PIX", "1", ""}));
    delete d;
}

// The printer's last coupon cancelled, its sale one of this till's standing alone: the sale
// marked, which leaves it out of the cashier's closing, its goods back once, the command queued
// once. A coupon cancelled again moves nothing and queues nothing, which the operator is told.
TEST(RotinasECF, ACancelledCouponMarksItsSaleAndGivesItsGoodsBackOnce)
{
    LojaECF loja;
    auto &e = falsa();
    geral->semtrafego = true;
    const int numero = venda({{"1", {}}, {"2", {}}}, {{1, "20"}},
                             {{"nserie_ecf", quoted(e.numSerie)}, {"nr_cupom", quoted(e.numCupom)}});
    itensvendidos(numero);
    const QString n = N(numero);
    const auto estoques = [] {
        return valor(QStringLiteral("select list(codigo||'='||cast(estoque as integer), ' ') from "
                                    "(select codigo,estoque from estoque where codigo in (1,2) "
                                    "and codloja=1 order by codigo)"));
    };
    ASSERT_EQ(estoques(), "1=-1 2=-1");
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        cancelaultimocupom();
        EXPECT_EQ(retornoecf, 1);
        EXPECT_EQ(valor("select status from fec_saidas where numero=" + n), "EC");
        EXPECT_EQ(estoques(), "1=0 2=0");
        EXPECT_EQ(valor("select count(*) from extprod where numerovenda=" + n +
                        " and historico='ACERTO REF.CANCELAMENTO DA VENDA: " + n + "'"),
                  "2");
        EXPECT_EQ(fila().filter("cancelamentodevenda(tnvendaanterior=" + n + ",").size(), 1)
            << s(fila().join('\n'));
    }
    EXPECT_EQ(valor("select count(*) from auditoria where historico like '%CANCELOU O CUPOM: " +
                    e.numCupom + " nr.venda: " + n + " %'"),
              "2");
    // the second time, the operator hears that the command went the first time
    EXPECT_EQ(loja.roteiro.textos(),
              std::vector<QString>{"O pedido de cancelamento da venda " + n +
                                   " à retaguarda já estava na fila de envio e não foi gravado de "
                                   "novo"});
}

// The printer cancelled its last coupon but the sale behind it cannot be read: no cancellation
// of an unknown sale goes to the server, and the operator is told to cancel it there.
TEST(RotinasECF, ACancelledCouponWhoseSaleCannotBeReadQueuesNoCancellation)
{
    LojaECF loja;
    falsa();
    {
        LeituraQueFalha falha(QStringLiteral("from fec_nota left join fec_saidas"));
        cancelaultimocupom();
        EXPECT_EQ(falha.falhas(), 1);
    }
    ASSERT_FALSE(loja.roteiro.textos().empty());
    EXPECT_EQ(loja.roteiro.textos().back(), "Erro ao cancelar cupom! Cancele a venda no servidor");
    for (const QString &comando : fila())
        EXPECT_FALSE(comando.startsWith("cancelamentodevenda")) << s(comando);
    // the printer's record of the cancellation stays
    EXPECT_TRUE(fila().first().contains(",'NC',"));
}

// The printer cancelled its last coupon but the traffic database refuses the cancellation's
// command: the sale is not marked, nothing waits for the back office, and the operator is told
// (Ctrl P finishes it).
TEST(RotinasECF, ACancellationTheQueueRefusesLeavesTheSaleUnmarkedAndIsTold)
{
    LojaECF loja;
    auto &e = falsa();
    const int numero =
        venda({{"1", {}}}, {{1, "10"}},
              {{"nserie_ecf", quoted(e.numSerie)}, {"nr_cupom", quoted(e.numCupom)}});
    ASSERT_TRUE(executatrafego(QStringLiteral("create exception e_fila 'fila recusada'")));
    ASSERT_TRUE(executatrafego(QStringLiteral(
        "create trigger t_fila for envrec before insert as begin if (new.comandos starting with "
        "'cancelamentodevenda') then exception e_fila; end")));
    cancelaultimocupom();
    ASSERT_FALSE(loja.roteiro.textos().empty());
    EXPECT_TRUE(
        loja.roteiro.textos().back().startsWith("1) Erro ao gravar o cancelamento da venda: "))
        << s(loja.roteiro.textos().back());
    EXPECT_EQ(valor("select coalesce(status,'') from fec_saidas where numero=" + N(numero)), "");
    for (const QString &comando : fila())
        EXPECT_FALSE(comando.startsWith("cancelamentodevenda")) << s(comando);
}

// The printer cancelled its last coupon and no sale of this till has it (a coupon of another
// till on a shared printer, a sale the main database lost): no command can name the sale, so
// none goes (a "sale 0" would undo nothing and leave the server's sale standing), and the
// operator is told to cancel it at the server. The printer's record of the cancellation and the
// audit line stay.
TEST(RotinasECF, ACouponWithNoSaleOfThisTillQueuesNoCommandAndSendsTheOperatorToTheServer)
{
    LojaECF loja;
    auto &e = falsa();
    // another printer's coupon of the same number is not this one's
    venda({{"1", {}}}, {}, {{"nserie_ecf", "'OUTRA'"}, {"nr_cupom", quoted(e.numCupom)}});
    cancelaultimocupom();
    EXPECT_EQ(retornoecf, 1);
    const QStringList f = fila();
    ASSERT_EQ(f.size(), 1) << s(f.join('\n'));
    EXPECT_TRUE(f[0].startsWith("insert into movecfoutros(")) << s(f[0]);
    EXPECT_EQ(loja.roteiro.textos(),
              std::vector<QString>{"O cupom " + e.numCupom +
                                   " foi cancelado na impressora, mas não há venda deste caixa "
                                   "com esse cupom: cancele a venda no servidor"});
    EXPECT_EQ(valor("select count(*) from auditoria where historico like '%CANCELOU O CUPOM: " +
                    e.numCupom + " nr.venda: ? %'"),
              "1");
    EXPECT_EQ(valor("select count(*) from fec_saidas where status='EC'"), "0");
}

// A coupon whose sale the back office has numbered already (the traffic carried it) is named by
// the till's own number, as Ctrl P, the NFC-e and the CF-e name theirs, with the station and
// the sale's date: the back office finds its copy by that number, and the once-only mark is the
// one Ctrl P's retry looks for.
TEST(RotinasECF, ACancelledCouponNamesItsSaleByTheTillsNumberThoughTheServerNumberedIt)
{
    LojaECF loja;
    auto &e = falsa();
    const int numero =
        venda({{"1", {}}, {"2", {}}}, {{1, "20"}},
              {{"nserie_ecf", quoted(e.numSerie)}, {"nr_cupom", quoted(e.numCupom)}});
    const QString n = N(numero);
    sql("update fec_saidas set numeroservidor=" + N(numero + 9000) +
        ",gravounoservidor='SIM',data='2026-05-03' where numero=" + n);
    cancelaultimocupom();
    EXPECT_EQ(valor("select status from fec_saidas where numero=" + n), "EC");
    EXPECT_EQ(fila().filter(QStringLiteral("cancelamentodevenda")),
              QStringList{"cancelamentodevenda(tnvendaanterior=" + n + ",nseriehd=" +
                          serialvolume(QStringLiteral("C")) + ",datavenda=03/05/2026)"});
    Dataset marcas(&geral->trafego);
    marcas.open(QStringLiteral("select chave from enfileirados"));
    ASSERT_EQ(marcas.recordCount(), 1);
    EXPECT_EQ(marcas.field(0).asString(),
              chavecancelamentovenda(n, QDate(2026, 5, 3), apoiofiscal::m("20")) + " venda");
}
