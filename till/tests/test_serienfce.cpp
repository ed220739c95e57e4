// The station's NFC-e series, asked at the first login of a station whose store has none.
#include "apoio.h"
#include "core/gravacao.h"
#include "core/widgets/evnumedit.h"
#include "testsupport/leituraquefalha.h"
#include "unserienfce.h"

using namespace apoio;

namespace {

// A station without a series, on a store whose other stations and notes are on the server:
// series 2 belongs to another station of this store, series 3 has notes up to 57 authorised
// (a later one failed), and another store uses series 3 and 4 as well.
class EstacaoNova
{
public:
    EstacaoNova()
    {
        caixa.local("update lojas set ultimanotamod65=null, nseriemod65=null;"
                    "insert into vendedor(codigo,nome,titulo,senha) values(3,'GIL','gerente','3')");
        disponivel = caixa.servidormysql(
            "balcoraserie",
            fixture("servidor.sql") +
                ";insert into maquinas values(1,'0A1B2C3D','CAIXA07',null,1),"
                "(2,'OUTRA','CAIXA02',2,1),(3,'TERCEIRA','CAIXA09',4,2);"
                "insert into fec_nota values(1,57,'3','NFe Aceita',1),(2,80,'3','NFe com Erro',1),"
                "(3,99,'3','NFe Aceita',2),(4,56,'3','NFe Aceita',1)");
    }
    // The form answered: the series typed and Enter, which stores it.
    void digita(int serie)
    {
        caixa.respostas["Tfnserienfce"] = [serie](QDialog &d) {
            auto &f = static_cast<Tfnserienfce &>(d);
            f.show();
            QTest::keyClicks(f.tnseriemod65, QString::number(serie));
            QTest::keyClick(f.tnseriemod65, Qt::Key_Return);
            return f.result();
        };
    }
    QString local(const char *coluna) const
    {
        Dataset d(&geral->conexao);
        d.open("select * from lojas");
        return d.fieldByName(coluna).asString();
    }
    QString servidor() const
    {
        Dataset d(&geral->pdv);
        d.open("select nseriemod65 from maquinas where nserie='0A1B2C3D'");
        return d.fieldByName("nseriemod65").asString();
    }
    Caixa caixa;
    bool disponivel = false;
};

const QStringList confirmacoes = {
    "Certifique-se que esse nº de série não será usado por nenhum outro caixa",
    "Deseja gravar essas informações? ", "Tem certeza? "};

TEST(SerieNfce, TheLastAuthorisedNoteOfTheSeriesIsTakenOverWithAManager)
{
    EstacaoNova e;
    if (!e.disponivel) GTEST_SKIP() << "no MariaDB server for this run";
    e.digita(3);
    e.caixa.vendedor(2);
    for (int i = 0; i < 3; ++i)
        e.caixa.roteiro.responde(true);
    auto f = abre();
    entra(*f);
    EXPECT_EQ(e.caixa.mostrou("Tfnserienfce"), 1);
    EXPECT_EQ(e.caixa.textos(),
              confirmacoes + QStringList({"Nesse nº de série foi achado a última nota emitida de "
                                          "nº 57 que será atribuída a esse caixa",
                                          "Tem certeza que deseja prosseguir ? "}));
    EXPECT_EQ(e.local("ultimanotamod65"), "57");
    EXPECT_EQ(e.local("nseriemod65"), "3");
    EXPECT_EQ(e.servidor(), "3");

    // Once stored, the form stays away.
    entra(*f);
    EXPECT_EQ(e.caixa.mostrou("Tfnserienfce"), 1);
}

TEST(SerieNfce, ANewSeriesStartsFromZeroEvenWhenAnotherStoreUsesIt)
{
    EstacaoNova e;
    if (!e.disponivel) GTEST_SKIP() << "no MariaDB server for this run";
    e.digita(4);
    e.caixa.vendedor(2);
    e.caixa.roteiro.responde(true);
    e.caixa.roteiro.responde(true);
    auto f = abre();
    entra(*f);
    EXPECT_EQ(e.caixa.textos(), confirmacoes);
    EXPECT_EQ(e.local("ultimanotamod65"), "0");
    EXPECT_EQ(e.local("nseriemod65"), "4");
    EXPECT_EQ(e.servidor(), "4");
}

TEST(SerieNfce, ASeriesInUseOrAnUnauthorisedSellerStoresNothing)
{
    struct Caso
    {
        int serie;
        int vendedor;
        QString ultima;
    };
    for (const Caso &c :
         {Caso{2, 2, "Este nº de série já está sendo usado pelo computador: CAIXA02"},
          Caso{5, 3, "Essa operação precisa de autorização do gerente"},
          Caso{5, 1, "Essa operação precisa de autorização do gerente"}}) {
        EstacaoNova e;
        if (!e.disponivel) GTEST_SKIP() << "no MariaDB server for this run";
        e.digita(c.serie);
        e.caixa.vendedor(c.vendedor);
        e.caixa.roteiro.responde(true);
        e.caixa.roteiro.responde(true);
        auto f = abre();
        entra(*f);
        EXPECT_EQ(e.caixa.textos().back(), c.ultima) << c.serie;
        EXPECT_TRUE(e.local("ultimanotamod65").isEmpty()) << c.serie;
        EXPECT_TRUE(e.servidor().isEmpty()) << c.serie;
        EXPECT_TRUE(f->logado);
    }
}

// A series whose check could not be read is neither free nor without notes: nothing is
// stored and the operator is told.
TEST(SerieNfce, ASeriesThatCouldNotBeCheckedStoresNothing)
{
    for (const char *leitura :
         {"from maquinas where coalesce(nseriemod65", "max(nronotafe),0) as nronotafe"}) {
        SCOPED_TRACE(leitura);
        EstacaoNova e;
        if (!e.disponivel) GTEST_SKIP() << "no MariaDB server for this run";
        e.digita(3);
        e.caixa.vendedor(2);
        e.caixa.roteiro.responde(true);
        e.caixa.roteiro.responde(true);
        auto f = abre();
        {
            LeituraQueFalha falha(QString::fromLatin1(leitura), 1);
            entra(*f);
            EXPECT_EQ(falha.falhas(), 1);
        }
        EXPECT_EQ(e.caixa.textos().size(), confirmacoes.size() + 1)
            << e.caixa.textos().join('|').toStdString();
        EXPECT_EQ(e.caixa.mostrou("Tfvalida"), 0);
        EXPECT_TRUE(e.local("ultimanotamod65").isEmpty());
        EXPECT_TRUE(e.local("nseriemod65").isEmpty());
        EXPECT_TRUE(e.servidor().isEmpty());
        EXPECT_TRUE(f->logado);
    }
}

// The series is taken on the server before this till keeps it: a server that refuses the
// register stores nothing, and a till that then refuses its own row gives the register back.
// No station sees the series free while this one uses it, nor taken by one that does not.
TEST(SerieNfce, ASeriesTheServerOrTheTillRefusesIsStoredNowhere)
{
    for (const bool servidor : {true, false}) {
        SCOPED_TRACE(servidor);
        EstacaoNova e;
        if (!e.disponivel) GTEST_SKIP() << "no MariaDB server for this run";
        e.caixa.respostas["Tfnserienfce"] = [servidor](QDialog &d) {
            auto &f = static_cast<Tfnserienfce &>(d);
            if (servidor)
                EXPECT_TRUE(gravaservidor(
                    QStringLiteral("create trigger t_recusa before update on maquinas for each row "
                                   "signal sqlstate '45000' set message_text = 'recusado'")));
            else
                EXPECT_TRUE(
                    gravabanco(QStringLiteral("create exception e_recusa 'recusado'")) &&
                    gravabanco(QStringLiteral("create trigger t_recusa for lojas before update "
                                              "as begin exception e_recusa; end")));
            f.show();
            QTest::keyClicks(f.tnseriemod65, QStringLiteral("4"));
            QTest::keyClick(f.tnseriemod65, Qt::Key_Return);
            return f.result();
        };
        e.caixa.vendedor(2);
        e.caixa.roteiro.responde(true);
        e.caixa.roteiro.responde(true);
        auto f = abre();
        entra(*f);
        const QStringList textos = e.caixa.textos();
        ASSERT_EQ(textos.size(), confirmacoes.size() + 1) << textos.join(u'|').toStdString();
        EXPECT_TRUE(textos.back().startsWith(servidor ? "Erro ao gravar o nº de série no servidor: "
                                                      : "Erro ao gravar o nº de série: "))
            << textos.back().toStdString();
        EXPECT_TRUE(e.local("nseriemod65").isEmpty());
        EXPECT_TRUE(e.servidor().isEmpty());
        EXPECT_TRUE(f->logado);
    }
}

TEST(SerieNfce, GoingBackStoresNothingAndTheFormReturnsAtTheNextLogin)
{
    EstacaoNova e;
    if (!e.disponivel) GTEST_SKIP() << "no MariaDB server for this run";
    e.caixa.respostas["Tfnserienfce"] = [](QDialog &d) {
        d.show();
        QTest::keyClick(static_cast<Tfnserienfce &>(d).tnseriemod65, Qt::Key_Escape);
        return d.result();
    };
    auto f = abre();
    entra(*f);
    entra(*f);
    EXPECT_EQ(e.caixa.mostrou("Tfnserienfce"), 2);
    EXPECT_TRUE(e.local("nseriemod65").isEmpty());
    EXPECT_TRUE(e.caixa.textos().isEmpty());
}

} // namespace
