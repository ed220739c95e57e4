// The start-up form's smaller services: contingency, the function menu, the shutdown button
// and the broadcast of a command to every station through the server.
#include "apoio.h"
#include "schema/modelos.h"
#include "testsupport/servidorhttp.h"
#include "tillfunctions/uuntef.h"

#include <QLabel>
#include <QPushButton>

using namespace apoio;

namespace {

// The captions are compared letter by letter, so a change of wording in the form needs the same
// change here. Each names the switch that F12 would make next, not the mode in force: this one is
// expected while modocontigencianfce is false, the other while it is true.
const QString entrar =
    QStringLiteral("<F12> - Entrar em modo Contigência (Emissão de NFC-e Offline)");
const QString sair = QStringLiteral("<F12> - Sair do modo Contigência (Emissão de NFC-e Normal)");

TEST(Contingencia, F12SwitchesTheModeAfterALogin)
{
    // One Caixa serves the whole test and its list of messages keeps growing, so later checks have
    // to skip what earlier steps left in it.
    Caixa caixa;
    auto f = abre();
    f->bcontigencia->click();
    EXPECT_EQ(caixa.textos(), QStringList{"Faça login antes de entrar em contigência: "});
    EXPECT_EQ(f->bcontigencia->text(), entrar);

    entra(*f);
    // The answer is queued before the key, because the question is put and answered while the key
    // press is still being handled. A No must leave both the flag and the caption as they were.
    caixa.roteiro.responde(false);
    tecla(*f, Qt::Key_F12);
    EXPECT_FALSE(geral->modocontigencianfce);
    EXPECT_EQ(f->bcontigencia->text(), entrar);
    caixa.roteiro.responde(true);
    tecla(*f, Qt::Key_F12);
    EXPECT_TRUE(geral->modocontigencianfce);
    EXPECT_EQ(f->bcontigencia->text(), sair);
    caixa.roteiro.responde(true);
    tecla(*f, Qt::Key_F12);
    EXPECT_FALSE(geral->modocontigencianfce);
    EXPECT_EQ(f->bcontigencia->text(), entrar);
    // mid(1) skips the login message. The question answered No is in the list too, which is why
    // entering is asked twice and leaving once.
    EXPECT_EQ(caixa.textos().mid(1), QStringList({"Deseja entrar em modo contigência? ",
                                                  "Deseja entrar em modo contigência? ",
                                                  "Deseja sair do modo contigência? "}));

    // Whoever switches the mode (the emission form, the sale screen, the menu's send of the
    // stored notes), the line follows it; and the forms find it by its name.
    EXPECT_EQ(f->findChild<QPushButton *>(QStringLiteral("bcontigencia")), f->bcontigencia);
    // Called directly, with no key and no queued answer: the flag and the caption must change
    // together here as well.
    ligacontigencia(true);
    EXPECT_TRUE(geral->modocontigencianfce);
    EXPECT_EQ(f->bcontigencia->text(), sair);
    ligacontigencia(false);
    EXPECT_EQ(f->bcontigencia->text(), entrar);
}

TEST(Contingencia, TheSatEditionHasNoContingencyKey)
{
    Caixa caixa;
    auto f = abre();
    // The flag is set on the form before the login; after it, the button must be disabled and
    // geral must hold the same value.
    f->duvelsat = true;
    entra(*f);
    EXPECT_FALSE(f->bcontigencia->isEnabled());
    // The key is tried besides the button's state, because a shortcut can reach its handler
    // without passing through the button. An empty message list shows that not even the question
    // was put.
    tecla(*f, Qt::Key_F12);
    EXPECT_TRUE(caixa.textos().isEmpty());
    EXPECT_TRUE(geral->duvelsat);
}

TEST(Funcoes, F2OpensTheMenuWithTheFiscalPrinterEntriesBlankedOut)
{
    for (bool sat : {false, true}) {
        Caixa caixa;
        QStringList rotulos;
        // Answers for the dialog of that class name, which is what makes the static_cast valid.
        // The captions are read here, while the menu is up.
        caixa.respostas["Tfuntef"] = [&](QDialog &d) {
            auto &m = static_cast<Tfuntef &>(d);
            // The order of this list fixes the positions in rotulos. A label's number need not be
            // its entry's: L21 carries entry 24.
            for (QLabel *l : {m.L1, m.L4, m.L6, m.L16, m.L21})
                rotulos << l->text();
            return 0;
        };
        auto f = abre();
        f->duvelsat = sat;
        entra(*f);
        tecla(*f, Qt::Key_F2);
        EXPECT_EQ(caixa.mostrou("Tfuntef"), 1);
        EXPECT_EQ(rotulos.mid(1),
                  QStringList({sat ? "04) Configurador SAT" : "04) ...",
                               "06) Baixa de títulos a receber", "16) ...", "24) ..."}));
        // The first caption is held apart because only one side is fixed: without SAT it must be
        // the blanked entry, with SAT just something else.
        EXPECT_EQ(rotulos[0] == "01) ...", !sat);
        EXPECT_EQ(QApplication::focusWidget(), f->usuario);
        // The menu object is still there after it has been shown, so each round deletes its own
        // before the next one opens another.
        delete funtef;
    }
}

TEST(Funcoes, TheMenuNeedsALogin)
{
    Caixa caixa;
    auto f = abre();
    f->bfuntefClick();
    EXPECT_EQ(
        caixa.textos(),
        QStringList{"Você ainda não logou no sistema! Digite o usuário e a senha e tecle Entrar"});
    EXPECT_EQ(caixa.mostrou("Tfuntef"), 0);
}

TEST(Desligar, TheMachineIsSwitchedOffOnlyAfterTwoYes)
{
    Caixa caixa;
    // Set before the form opens, since the panel with the button must be visible once the login is
    // done.
    caixa.local("update param2 set param162='true'");
    int desligou = 0;
    // Puts a counter in place of the real shutdown, so the test can run without switching its
    // machine off.
    definedesligamento([&] {
        ++desligou;
        return true;
    });
    auto f = abre();
    entra(*f);
    EXPECT_TRUE(f->pnl_desliga->isVisible());
    // The two answers are used in the order queued: Yes to the first question, No to the second,
    // and the counter must stay at 0.
    caixa.roteiro.responde(true);
    caixa.roteiro.responde(false);
    f->bdesliga->click();
    EXPECT_EQ(desligou, 0);
    caixa.roteiro.responde(true);
    caixa.roteiro.responde(true);
    f->bdesliga->click();
    EXPECT_EQ(desligou, 1);
    EXPECT_FALSE(f->fechado()); // the till does not close itself first
}

// ---- broadcast through the server ----

const QString comando = QStringLiteral("update produtos set foto='c:\\duvela\\fotos\\1.jpg', "
                                       "descricao='D''AGUA' where codigo='1'");

// The back office's stations may carry a serial and a name longer than the queue's columns
// take: each is copied to the queue cut to its column.
TEST(Difusao, EveryStationWithASerialGetsTheCommandOnAMySqlServer)
{
    Caixa caixa;
    // The columns are widened first so that the long values fit. Station 1 has a serial of 20
    // characters, station 2 a serial of blanks, station 3 a name of 40. Without a server the test
    // is skipped, not failed.
    if (!caixa.servidormysql("balcoradifusao",
                             fixture("servidor.sql") +
                                 ";alter table maquinas modify nserie varchar(20), modify "
                                 "nomecomputador varchar(40)"
                                 ";insert into maquinas(codigo,nserie,nomecomputador) values"
                                 "(1,'ABCDEFGHIJKLMNOPQRST','CAIXA 1'),(2,'  ','SEM SERIE'),"
                                 "(3,'Z1','NOME COM QUARENTA CARACTERES PARA CORTAR')"))
        GTEST_SKIP() << "no MariaDB server for this run";
    auto f = abre();
    entra(*f);
    ASSERT_TRUE(f->exportaestacoes_servidor(comando));
    Dataset d(&geral->pdv);
    d.open("select NSERIE,codmaquina,NOMECOMPUTADOR,COMANDOS,codloja from REGPDV order by NUMERO");
    // Three stations but two rows: the one whose serial is only blanks is left out.
    ASSERT_EQ(d.recordCount(), 2);
    // The serial of 20 characters is cut to 15; further down, the name of 40 is cut to 30.
    EXPECT_EQ(d["NSERIE"].asString(), "ABCDEFGHIJKLMNO");
    // The command holds backslashes and doubled quotes, and both must arrive unchanged. MySQL by
    // default reads a backslash in a literal as an escape, so text pasted into the insert without
    // care would lose them.
    EXPECT_EQ(d["COMANDOS"].asString(), comando);
    EXPECT_EQ(d["codloja"].asInteger(), 1);
    d.next();
    EXPECT_EQ(d["codmaquina"].asInteger(), 3);
    EXPECT_EQ(d["NOMECOMPUTADOR"].asString(), "NOME COM QUARENTA CARACTERES P");
}

TEST(Difusao, OnAFirebirdServerTheNumberComesFromTheGenerator)
{
    Caixa caixa;
    ASSERT_TRUE(QFile::copy(InstalacaoTeste::modelo(schema::modeloprincipal),
                            caixa.inst.arquivo("servidor.fdb")));
    // QFile::copy carries the source's permissions over, so a read-only model would give a
    // database that cannot be written.
    QFile::setPermissions(caixa.inst.arquivo("servidor.fdb"), QFile::ReadOwner | QFile::WriteOwner);
    caixa.inst.escreve("pdv.ini", "c:\\duvela\\servidor.fdb\r\n");
    auto f = abre();
    entra(*f);
    ASSERT_TRUE(
        gravaservidor("insert into maquinas(codigo,nserie,nomecomputador) values(1,'S1','A')"));
    ASSERT_TRUE(
        gravaservidor("insert into maquinas(codigo,nserie,nomecomputador) values(2,'S2','B')"));
    ASSERT_TRUE(f->exportaestacoes_servidor(comando));
    Dataset d(&geral->pdv);
    d.open("select NUMERO,NSERIE,COMANDOS from REGPDV order by NUMERO");
    ASSERT_EQ(d.recordCount(), 2);
    // Only the sign and the step are checked, so the test does not depend on where the generator
    // stands: the second station must get exactly the next number.
    EXPECT_GT(d["NUMERO"].asInteger(), 0);
    EXPECT_EQ(d["COMANDOS"].asString(), comando);
    const int primeiro = d["NUMERO"].asInteger();
    d.next();
    EXPECT_EQ(d["NUMERO"].asInteger(), primeiro + 1);
}

TEST(Difusao, AServerThatDoesNotAnswerGetsNothing)
{
    Caixa caixa;
    ServidorMysql fora;
    fora.host = "127.0.0.1";
    fora.usuario = "root";
    // Nothing listens on this port, so the connection fails. Both calls below must report that by
    // returning false.
    caixa.pdvini(fora, "retaguarda", ServidorHttp::portaFechada());
    auto f = abre();
    entra(*f);
    EXPECT_FALSE(f->exportaestacoes_servidor(comando));
    EXPECT_FALSE(f->gravadiretoretaguarda("update maquinas set codloja=1"));
}

} // namespace
