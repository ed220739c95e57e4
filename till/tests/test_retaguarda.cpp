// The back office against the till. A cash row's copy reaches the server once whatever order
// the till's resend and the traffic program run in, and one that never left reaches it at the
// login, whatever its day.
#include "apoiovenda.h"
#include "core/conexao.h"
#include "core/filas.h"
#include "core/widgets/evnumedit.h"
#include "testsupport/formularioinicialteste.h"
#include "testsupport/trafegoteste.h"
#include "tillfunctions/ucaixa.h"

using namespace apoiovenda;

namespace {

using Inicio = FormularioInicialTeste;

// The back office's cash table, as a focused test needs it.
const QString fcaixaservidor = QStringLiteral(
    "create table fcaixa (codigo integer auto_increment primary key, data date, "
    "operador varchar(40), formapagto integer, nomeforma varchar(40), ccusto integer, "
    "historico varchar(80), numerounico varchar(50), codoperador integer, ncodigo_receber "
    "integer, nseriehd varchar(20), hora varchar(10), coleta double, fundodecaixa double, "
    "contasrecebidas double, pagamentos double, sangria double, vendedor integer, codloja "
    "integer, numerodeordempdv integer)");

// The traffic program at the back office the test made, on a connection of its own.
struct Trafego
{
    explicit Trafego(const QString &banco) { ServidorMysql::doAmbiente().usa(conexao, banco); }
    TConexao conexao{QStringLiteral("trafegoteste")};
    TrafegoTeste programa{conexao};
};

std::string noservidor(const QString &sql)
{
    Dataset d(&geral->pdv);
    d.open(sql);
    return d.isEmpty() ? std::string() : d.field(0).asString().toStdString();
}

std::string nafila(const QString &sql)
{
    Dataset d(&geral->trafego);
    d.open(sql);
    return d.isEmpty() ? std::string() : d.field(0).asString().toStdString();
}

// A movement of the supply/withdrawal window, saved as the operator saves it.
void movimento(apoio::Caixa &caixa, Money sangria, Money suprimento = {})
{
    caixa.roteiro.responde(true);
    auto *f = new Tfcaixa;
    f->suprimentosangria = true;
    f->binsereClick();
    f->tsangria->setValue(sangria);
    f->tfundodecaixa->setValue(suprimento);
    f->salvar();
    delete f;
}

void mostracaixa()
{
    Tfcaixa f;
    f.FormShow();
}

} // namespace

// A withdrawal of 25,00 whose copy the server refuses after it took the removal of an earlier
// copy: the copy goes through the queue alone. The refusal lifted, the window shown again and
// the traffic program run, in either order, leave one copy at the back office, 25,00.
TEST(RetaguardaCaixa, ACopyQueuedAloneReachesTheBackOfficeOnceWhicheverRunsFirst)
{
    for (const bool janelaantes : {true, false}) {
        SCOPED_TRACE(janelaantes ? "the window shown, then the queue run"
                                 : "the queue run, then the window shown");
        apoio::Caixa caixa;
        if (!caixa.servidormysql("retaguardacaixa",
                                 fcaixaservidor +
                                     ";\ncreate trigger recusacopia before insert on fcaixa for "
                                     "each row signal sqlstate '45000' set message_text="
                                     "'copia recusada'"))
            GTEST_SKIP() << "no MariaDB";
        Inicio inicio;
        login();
        Trafego trafego(caixa.bancoservidor());
        movimento(caixa, Money(25));
        ASSERT_EQ(noservidor(QStringLiteral("select count(*) from fcaixa")), "0");
        ASSERT_EQ(nafila(QStringLiteral("select count(*) from envrec where comandos like "
                                        "'insert into FCAIXA%'")),
                  "1");
        ASSERT_EQ(nafila(QStringLiteral("select count(*) from envrec where comandos like "
                                        "'delete from FCAIXA%'")),
                  "0");
        ASSERT_TRUE(gravaservidor(QStringLiteral("drop trigger recusacopia")));
        if (janelaantes) mostracaixa();
        trafego.programa.rodafila();
        if (!janelaantes) mostracaixa();
        EXPECT_EQ(trafego.programa.falhas, QStringList());
        EXPECT_EQ(noservidor(QStringLiteral("select count(*) from fcaixa")), "1");
        EXPECT_EQ(noservidor(QStringLiteral("select sum(sangria) from fcaixa")), "25");
        EXPECT_EQ(noservidor(QStringLiteral("select numerounico from fcaixa")),
                  valor(QStringLiteral("select numerounico from fcaixa")));
        EXPECT_EQ(nafila(QStringLiteral("select count(*) from envrec")), "0");
    }
}

// A supply saved yesterday with the server away and the traffic database refusing its queue:
// neither copied nor queued. Today's login, the server back, sends it; a second login finds it
// there and sends nothing. A row of yesterday whose copy the back office has is not sent again.
TEST(RetaguardaCaixa, ACashRowOfAnEarlierDayThatNeverLeftReachesTheBackOfficeAtTheLogin)
{
    apoio::Caixa caixa;
    if (!caixa.servidormysql("retaguardaontem", fcaixaservidor)) GTEST_SKIP() << "no MariaDB";
    const ServidorMysql servidor = ServidorMysql::doAmbiente();
    const QDate ontem = QDate::currentDate().addDays(-1);
    {
        // yesterday, the server away
        caixa.pdvini(
            ServidorMysql{QStringLiteral("127.0.0.1"), QStringLiteral("u"), QStringLiteral("s"), 1},
            QStringLiteral("servidor"));
        Inicio inicio;
        try {
            login();
        } catch (const std::exception &) {
            // the server away: the login's last step fails and the till goes on without it
        }
        geral->datahoje = ontem;
        ASSERT_TRUE(executatrafego(QStringLiteral("create exception e_fila 'fila recusada'")));
        ASSERT_TRUE(executatrafego(QStringLiteral(
            "create trigger t_fila for envrec before insert as begin exception e_fila; end")));
        movimento(caixa, Money(), Money(40));
        ASSERT_TRUE(executatrafego(QStringLiteral("drop trigger t_fila")));
        ASSERT_EQ(valor(QStringLiteral("select data from fcaixa")),
                  ontem.toString(QStringLiteral("dd/MM/yyyy")).toStdString());
        ASSERT_EQ(nafila(QStringLiteral("select count(*) from envrec")), "0");
        delete geral;
        geral = nullptr;
    }
    caixa.pdvini(servidor, caixa.bancoservidor());
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez == 0 ? "today's login" : "the next login");
        auto f = apoio::abre();
        apoio::entra(*f);
        ASSERT_TRUE(f->logado) << caixa.textos().join('|').toStdString();
        EXPECT_EQ(noservidor(QStringLiteral("select count(*) from fcaixa")), "1");
        EXPECT_EQ(noservidor(QStringLiteral("select concat(fundodecaixa,' ',data) from fcaixa")),
                  "40 " + ontem.toString(QStringLiteral("yyyy-MM-dd")).toStdString());
        EXPECT_EQ(noservidor(QStringLiteral("select numerounico from fcaixa")),
                  valor(QStringLiteral("select numerounico from fcaixa")));
        EXPECT_EQ(nafila(QStringLiteral("select count(*) from envrec where comandos like "
                                        "'%FCAIXA%'")),
                  "0");
        f.reset();
        delete geral;
        geral = nullptr;
    }
}
