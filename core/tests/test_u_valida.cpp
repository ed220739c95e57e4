#include "dispositivos.h"
#include "fixturasfilas.h"
#include "gravacao.h"
#include "modal.h"
#include "sqltext.h"
#include "testsupport/formularioinicialteste.h"
#include "testsupport/leituraquefalha.h"
#include "testsupport/pseudoterminal.h"
#include "testsupport/roteiro.h"
#include "u_valida.h"
#include "widgets/speedbutton.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace {

void rodafixture(const QString &nome)
{
    rodafixturacom(nome, [](const QString &sql) { return gravabanco(sql); });
}

// Store 1 with its sellers; the settings row open, with PARAM79 as given.
class Lojavendedores
{
public:
    // On the database of the MariaDB server named, when one is.
    explicit Lojavendedores(const QString &param79 = {}, const QString &mysql = {})
    {
        if (!mysql.isEmpty()) {
            apontamysql(geral->conexao, mysql);
            geral->tipobancodedados = 2;
        }
        rodafixture("param2.sql");
        rodafixture("vendedor.sql");
        EXPECT_TRUE(gravabanco("update PARAM2 set PARAM79=" + quoted(param79)));
        geral->clientparam2.open("select * from PARAM2");
        geral->codigogeraldaloja = 1;
    }
    ~Lojavendedores() { definerespostamodal({}); }

    InstalacaoTeste inst{InstalacaoTeste::Opcoes{.vazio = true}};
    MensageiroRoteiro roteiro;
};

void escolhe(Tfvalida &f, const QString &nome)
{
    const int i = f.tusuario->findText(" - " + nome, Qt::MatchEndsWith);
    ASSERT_GE(i, 0) << nome.toStdString();
    f.tusuario->setCurrentIndex(i);
}

void digita(Tfvalida &f, const QString &senha)
{
    QTest::keyClicks(f.tsenha, senha);
    QTest::keyClick(f.tsenha, Qt::Key_Return);
}

QStringList itens(const Tfvalida &f)
{
    QStringList l;
    for (int i = 0; i < f.tusuario->count(); ++i)
        l << f.tusuario->itemText(i);
    return l;
}

TEST(Tfvalida, ListsTheActiveSellersOfTheStoreAndAddsTheDeactivationColumn)
{
    Lojavendedores loja;
    Tfvalida f;
    ASSERT_TRUE(gravabanco("update vendedor set ativo='true' where codigo=5"));
    f.show();
    EXPECT_EQ(itens(f), (QStringList{"1    - ANA", "2    - BRUNO", "7    - GIL", "8    - HELO",
                                     "9    - IVO", "10   - JU", "1234 - DANI", "12345 - CARLOS"}));
    EXPECT_EQ(f.tusuario->currentIndex(), 0);
    EXPECT_FALSE(f.tusuario->isHidden());
    EXPECT_TRUE(loja.roteiro.mensagens().empty());
}

// Over an open sale screen the till's focus colour turns light yellow for the password;
// elsewhere the form leaves it alone.
TEST(Tfvalida, OverTheSaleScreenTheFocusTurnsLightYellow)
{
    Lojavendedores loja;
    for (const bool telavenda : {false, true}) {
        FormularioInicialTeste inicio;
        inicio.telavenda = telavenda;
        Tfvalida f;
        f.show();
        EXPECT_EQ(inicio.cores, telavenda ? std::vector<QColor>{QColor(0xFF, 0xFF, 0x80)}
                                          : std::vector<QColor>{})
            << telavenda;
    }
}

TEST(Tfvalida, TheRightPasswordGivesTheSellersCodeAndName)
{
    Lojavendedores loja;
    Tfvalida f;
    f.show();
    escolhe(f, "BRUNO");
    QTest::keyClick(f.tusuario, Qt::Key_Return); // on to the password
    digita(f, "222");
    EXPECT_TRUE(f.isHidden());
    EXPECT_EQ(f.result(), 2);
    EXPECT_EQ(f.tvendedor, 2);
    EXPECT_EQ(f.tnomevendedor, "BRUNO");
    EXPECT_EQ(geral->autorizadopor, "BRUNO");
    EXPECT_TRUE(loja.roteiro.mensagens().empty());
}

TEST(Tfvalida, AWrongPasswordKeepsTheFormOpenUntilCancelled)
{
    Lojavendedores loja;
    Tfvalida f;
    f.show();
    escolhe(f, "ANA");
    digita(f, "999");
    EXPECT_FALSE(f.isHidden());
    EXPECT_EQ(loja.roteiro.textos(), std::vector<QString>{"Senha inválida"});
    EXPECT_EQ(f.tsenha->text(), "");
    // A seller without any password is not validated by an empty one.
    escolhe(f, "JU");
    digita(f, "");
    EXPECT_FALSE(f.isHidden());
    EXPECT_EQ(loja.roteiro.textos().size(), 2u);

    QTest::keyClick(f.tsenha, Qt::Key_Escape);
    EXPECT_TRUE(f.isHidden());
    EXPECT_EQ(f.result(), 999);
    EXPECT_EQ(geral->autorizadopor, "");
}

// After a refused password the customer keyboard's display says so on line 1 and what to do
// on line 2, and the list has the focus for the next try.
TEST(Tfvalida, ARefusedPasswordStaysOnTheKeyboardDisplay)
{
    Lojavendedores loja;
    PseudoTerminal pty;
    loja.inst.escreve("portas.ini", "[PORTAS]\r\nCOM4=" + pty.escravo() + "\r\n");
    FormularioInicialTeste inicio;
    EXPECT_TRUE(gravabanco("update PARAM2 set modeloteclado='GERTECSERIAL', portateclado='COM4'"));
    geral->clientparam2.open("select * from PARAM2");
    ativateclado();
    ASSERT_TRUE(geral->tecladoativado);
    Tfvalida f;
    f.show();
    escolhe(f, "ANA");
    pty.letudo();
    digita(f, "999");
    const QByteArray escrito = pty.letudo();
    const QByteArray ultimo = escrito.mid(escrito.lastIndexOf('\x0c'));
    EXPECT_TRUE(ultimo.contains("Senha inv")) << ultimo.toStdString();
    EXPECT_TRUE(ultimo.contains("Escolha o operador")) << ultimo.toStdString();
    EXPECT_EQ(f.focusWidget(), f.tusuario);
    geral->tecladoativado = false;
    inicio.ACBrDIS1.desativar();
}

TEST(Tfvalida, ALongSellerCodeIsKeptWhole)
{
    // Seller 12345 must not be taken for seller 1234.
    Lojavendedores loja;
    Tfvalida f;
    f.show();
    escolhe(f, "CARLOS");
    digita(f, "444"); // DANI's password
    EXPECT_FALSE(f.isHidden());
    EXPECT_EQ(loja.roteiro.textos(), std::vector<QString>{"Senha inválida"});
    escolhe(f, "CARLOS");
    digita(f, "333");
    EXPECT_EQ(f.result(), 12345);
    EXPECT_EQ(f.tnomevendedor, "CARLOS");
}

TEST(Tfvalida, ByPasswordAloneTheListIsHidden)
{
    Lojavendedores loja("True");
    Tfvalida f;
    ASSERT_TRUE(gravabanco("update vendedor set ativo='TRUE' where codigo=5"));
    f.show();
    EXPECT_TRUE(f.tusuario->isHidden());
    EXPECT_TRUE(f.LbUsuario->isHidden());

    digita(f, "000");
    EXPECT_EQ(f.titulo->text(), "Vendedor não encontrado");
    digita(f, "555");
    EXPECT_EQ(f.titulo->text(), "Vendedor(a) desativado(a)");
    EXPECT_FALSE(f.isHidden());
    EXPECT_TRUE(loja.roteiro.mensagens().empty());

    digita(f, "333");
    EXPECT_EQ(f.result(), 12345);
}

// Only a right password confirmed at the prompt validates. Left with Esc, answered wrongly and
// then left, or closed by the program after a wrong password (as the till closes every window
// when the date changes under it): the prompt answers 999 and names nobody, whoever was chosen
// in the list, and the seller of the last authorisation stays.
TEST(Tfvalida, OnlyARightPasswordConfirmedAtThePromptValidates)
{
    Lojavendedores loja;
    const struct
    {
        const char *caso;
        const char *senha; // typed for ANA, the manager; none: nothing typed
        bool fechada;      // then the program closes the windows still open
        bool valida;
    } casos[] = {
        {"Esc", nullptr, false, false},
        {"a wrong password, then Esc", "999", false, false},
        {"a wrong password, then closed by the program", "999", true, false},
        {"the right password", "111", true, true},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        geral->autorizadopor = QStringLiteral("ANTES");
        {
            Tfvalida antes; // BRUNO validated before
            definerespostamodal([](QDialog &d) {
                auto &f = static_cast<Tfvalida &>(d);
                f.show();
                escolhe(f, "BRUNO");
                digita(f, "222");
                return f.result();
            });
            mostramodal(antes);
        }
        geral->autorizadopor = QStringLiteral("ANTES");
        definerespostamodal([&c](QDialog &d) {
            auto &f = static_cast<Tfvalida &>(d);
            f.show();
            escolhe(f, "ANA");
            if (c.senha) digita(f, QLatin1String(c.senha));
            if (c.fechada && f.isVisible())
                f.done(QDialog::Rejected);
            else if (f.isVisible())
                QTest::keyClick(f.tusuario, Qt::Key_Escape);
            return f.result();
        });
        {
            Tfvalida f;
            EXPECT_EQ(mostramodal(f), c.valida ? 1 : 999);
            EXPECT_EQ(f.validou(), c.valida);
            EXPECT_EQ(f.tvendedor, c.valida ? 1 : 0);
            EXPECT_EQ(f.tnomevendedor, c.valida ? "ANA" : "");
            EXPECT_EQ(geral->autorizadopor, c.valida ? "ANA" : "ANTES");
        }
        EXPECT_EQ(ultimaautorizacao().vendedor, c.valida ? 1 : 2);
        EXPECT_EQ(validagerente({}), c.valida);
    }
}

// By the password alone, as by the list, only this store's active sellers validate, and an
// empty password validates nobody, whatever a seller's row holds.
TEST(Tfvalida, OnlyThisStoresSellersAndNeverAnEmptyPassword)
{
    Lojavendedores loja("TRUE");
    ASSERT_TRUE(gravabanco("update vendedor set senha='' where codigo=10"));
    {
        Tfvalida f;
        f.show();
        digita(f, "666"); // FABI's, linked to store 2 only
        EXPECT_EQ(f.titulo->text(), "Vendedor não encontrado");
        digita(f, ""); // JU's, stored empty
        EXPECT_FALSE(f.isHidden());
        EXPECT_FALSE(f.validou());
        EXPECT_EQ(loja.roteiro.textos(), std::vector<QString>{"Senha inválida"});
        digita(f, "777"); // GIL, linked to this store
        EXPECT_TRUE(f.validou());
        EXPECT_EQ(f.result(), 7);
    }
    ASSERT_TRUE(gravabanco("update PARAM2 set PARAM79=''"));
    geral->clientparam2.open("select * from PARAM2");
    Tfvalida f;
    f.show();
    EXPECT_EQ(f.tusuario->findData(6), -1);
    escolhe(f, "JU");
    digita(f, "");
    EXPECT_FALSE(f.isHidden());
    EXPECT_FALSE(f.validou());
    EXPECT_EQ(loja.roteiro.textos().size(), 2u);
}

TEST(Tfvalida, ASharedPasswordValidatesTheFirstSellerAfterAWarning)
{
    Lojavendedores loja("TRUE");
    Tfvalida f;
    f.show();
    digita(f, "111");
    EXPECT_EQ(loja.roteiro.textos(),
              std::vector<QString>{
                  "Achei mais de um usuário com a mesma senha, vou adotar o 1º registro"});
    EXPECT_EQ(f.result(), 1);
    EXPECT_EQ(geral->autorizadopor, "ANA");
}

TEST(Tfvalida, WithoutThePasswordTheChosenSellerComesBackUnchecked)
{
    Lojavendedores loja;
    Tfvalida f;
    f.titulo->setText("Escolha o Vendedor (Fechamento de caixa)");
    f.LbSenha->hide();
    f.tsenha->hide();
    f.show();
    escolhe(f, "GIL");
    QTest::keyClick(f.tusuario, Qt::Key_Return);
    EXPECT_EQ(f.result(), 7);
    EXPECT_EQ(f.tvendedor, 7);
    EXPECT_EQ(f.titulo->text(), "Escolha o Vendedor");
    EXPECT_FALSE(f.tsenha->isHidden());
    EXPECT_EQ(geral->autorizadopor, "");
}

TEST(Tfvalida, BeforeTheSettingsAreLoadedNothingIsValidated)
{
    Lojavendedores loja;
    geral->clientparam2.close();
    Tfvalida f;
    f.show();
    escolhe(f, "BRUNO");
    digita(f, "222");
    EXPECT_FALSE(f.isHidden());
    EXPECT_EQ(loja.roteiro.textos(),
              std::vector<QString>{"Sistema ainda está carregando. Aguarde alguns segundos após o "
                                   "login e tente novamente."});
}

TEST(Tfvalida, NoSellerAtAll)
{
    Lojavendedores loja;
    ASSERT_TRUE(gravabanco("delete from vendedor"));
    Tfvalida f;
    f.show();
    EXPECT_EQ(f.titulo->text(), "Você precisa incluir algum vendedor");
    ASSERT_EQ(loja.roteiro.textos().size(), 1u);
    EXPECT_TRUE(loja.roteiro.textos()[0].startsWith("Erro ao carregar vendedores: "));
    EXPECT_EQ(f.tusuario->count(), 0);
}

// A list of sellers that could not be read is no database without the store links: the
// prompt lists nobody and says so, where listing every seller would let another store's, or a
// deactivated one, validate. A database without the links lists every seller.
TEST(Tfvalida, ASellersListThatCouldNotBeReadListsNobody)
{
    Lojavendedores loja;
    {
        Tfvalida primeiro; // adds the deactivation column
    }
    ASSERT_TRUE(gravabanco("update vendedor set ativo='true' where codigo=5"));
    {
        LeituraQueFalha falha(QStringLiteral("left join vendedor_lojas"), 1);
        Tfvalida f;
        f.show();
        EXPECT_EQ(falha.falhas(), 1);
        EXPECT_EQ(f.tusuario->count(), 0);
        ASSERT_EQ(loja.roteiro.textos().size(), 1u);
        EXPECT_TRUE(loja.roteiro.textos()[0].startsWith("Erro ao carregar vendedores: "));
    }
    ASSERT_TRUE(gravabanco("drop table vendedor_lojas"));
    Tfvalida f;
    f.show();
    EXPECT_EQ(f.tusuario->count(), 10);
    EXPECT_EQ(loja.roteiro.textos().size(), 1u);
}

// The deactivation column could not be added when the first prompt was made (the database out
// of reach for a moment): the next prompt adds it, and its Confirma validates.
TEST(Tfvalida, AColumnThatCouldNotBeAddedIsAskedForAgain)
{
    Lojavendedores loja;
    const auto handler = geral->conexao.beforeConnect;
    geral->conexao.desconecta();
    geral->conexao.beforeConnect = [](TConexao &c) {
        c.setParam("DriverID", "FB");
        c.setParam("Database", "c:\\duvela\\naoexiste.fdb");
    };
    {
        Tfvalida semBanco;
    }
    geral->conexao.desconecta();
    geral->conexao.beforeConnect = handler;

    Tfvalida f;
    f.show();
    escolhe(f, "BRUNO");
    QTest::keyClick(f.tusuario, Qt::Key_Return);
    digita(f, "222");
    EXPECT_EQ(f.result(), 2);
    EXPECT_TRUE(loja.roteiro.mensagens().empty());
}

// The audit lines the prompt left, in order.
QStringList auditoria()
{
    Dataset d(&geral->conexao);
    d.open(QStringLiteral("select historico from auditoria order by codigo"));
    QStringList l;
    for (d.first(); !d.eof(); d.next())
        l << d.field(0).asString();
    return l;
}

// Each password typed and refused leaves an audit line with the action the prompt guards, the
// seller chosen, the station and, in the row, the time, never the password; an empty Enter is
// no password tried. The third refused at one prompt ends it, validating nobody, by the list
// as by the password alone.
TEST(Tfvalida, EachRefusedPasswordIsAuditedAndTheThirdEndsThePrompt)
{
    Lojavendedores loja;
    ASSERT_TRUE(gravabanco("create table auditoria (codigo integer, codloja integer, data date, "
                           "hora varchar(10), usuario varchar(30), historico varchar(500))"));
    ASSERT_TRUE(gravabanco("create generator gen_auditoria"));
    ASSERT_TRUE(gravabanco("create trigger auditoria_bi for auditoria before insert as begin "
                           "new.codigo = gen_id(gen_auditoria, 1); end"));
    // the station, whose traffic database queues the trail for the back office
    FormularioInicialTeste inicio;
    const QString trafego = loja.inst.arquivo(QStringLiteral("trafego.fdb"));
    ASSERT_TRUE(QFile::copy(InstalacaoTeste::modelo(QStringLiteral("s4.fdb")), trafego));
    QFile::setPermissions(trafego, QFile::ReadOwner | QFile::WriteOwner);
    geral->usua = QStringLiteral("CAIXA1");
    const QString fim = QStringLiteral(
        "Senha recusada 3 vezes: esta liberação foi encerrada e a operação não foi validada.");
    const QString linha = QStringLiteral("USUÁRIO: CAIXA1 - SENHA RECUSADA: %1 (%2 de 3) - "
                                         "ação: %3%4 - estação: 0A1B2C3D");
    {
        Tfvalida f;
        f.acao = QStringLiteral("cancelar item (F7)");
        f.show();
        escolhe(f, "BRUNO");
        digita(f, "2223");
        digita(f, ""); // BRUNO again, nothing typed
        escolhe(f, "ANA");
        digita(f, "1112");
        EXPECT_FALSE(f.isHidden());
        escolhe(f, "CARLOS");
        digita(f, "333x");
        EXPECT_TRUE(f.isHidden());
        EXPECT_FALSE(f.validou());
        EXPECT_EQ(f.result(), 999);
        const auto textos = loja.roteiro.textos();
        EXPECT_EQ(QStringList(textos.begin(), textos.end()),
                  (QStringList{"Senha inválida", "Senha inválida", "Senha inválida", fim}))
            << QStringList(textos.begin(), textos.end()).join('|').toStdString();
        const QString acao = QStringLiteral("cancelar item (F7) - vendedor: ");
        EXPECT_EQ(auditoria(),
                  (QStringList{linha.arg("senha inválida", "1", acao, "2 - BRUNO"),
                               linha.arg("senha inválida", "2", acao, "1 - ANA"),
                               linha.arg("senha inválida", "3", acao, "12345 - CARLOS")}));
    }
    ASSERT_TRUE(gravabanco("delete from auditoria"));
    ASSERT_TRUE(gravabanco("update vendedor set ativo='TRUE' where codigo=5"));
    ASSERT_TRUE(gravabanco("update PARAM2 set PARAM79='TRUE'"));
    geral->clientparam2.open("select * from PARAM2");
    // Without an action of its caller's the prompt names its title.
    Tfvalida f;
    f.show();
    digita(f, "000");
    digita(f, "555"); // EDU's, deactivated
    EXPECT_FALSE(f.isHidden());
    digita(f, "666"); // FABI's, another store's
    EXPECT_TRUE(f.isHidden());
    EXPECT_FALSE(f.validou());
    EXPECT_EQ(auditoria(),
              (QStringList{linha.arg("vendedor não encontrado", "1", "Senha de Liberação", ""),
                           linha.arg("vendedor desativado", "2", "Senha de Liberação",
                                     " - vendedor: 5 - EDU"),
                           linha.arg("vendedor não encontrado", "3", "Senha de Liberação", "")}));
    for (const QString &l : auditoria())
        for (const char *senha : {"000", "555", "666"})
            EXPECT_FALSE(l.contains(QLatin1String(senha))) << l.toStdString();
    // each line queued for the back office as well
    Dataset fila(&geral->trafego);
    fila.open(QStringLiteral("select count(*) from envrec where comandos like '%SENHA RECUSADA%'"));
    EXPECT_EQ(fila.field(0).asInteger(), 6);
}

// Two sellers of the store whose passwords differ only in capitals: by the password alone each
// validates with his own, on Firebird as on a MySQL database, whatever capitals the database's
// comparisons ignore; a password in other capitals than stored is nobody's.
TEST(Tfvalida, APasswordGrantsTheSameSellerOnEitherEngine)
{
    for (const bool mysql : {false, true}) {
        SCOPED_TRACE(mysql ? "MySQL" : "Firebird");
        if (mysql && !ServidorMysql::disponivel()) GTEST_SKIP() << "no MariaDB server for this run";
        std::optional<BancoMysqlTeste> banco;
        if (mysql) banco.emplace(QStringLiteral("valida"));
        Lojavendedores loja("TRUE", banco ? banco->nome : QString());
        ASSERT_TRUE(gravabanco("update vendedor set senha='Abc' where codigo=2"));
        ASSERT_TRUE(gravabanco("update vendedor set senha='abc' where codigo=9"));
        struct Caso
        {
            const char *senha;
            int vendedor; // 0: nobody
        };
        for (const Caso &c : {Caso{"abc", 9}, Caso{"Abc", 2}, Caso{"ABC", 0}}) {
            SCOPED_TRACE(c.senha);
            Tfvalida f;
            f.show();
            digita(f, QLatin1String(c.senha));
            EXPECT_EQ(f.validou(), c.vendedor != 0);
            EXPECT_EQ(f.tvendedor, c.vendedor);
            if (c.vendedor == 0) EXPECT_EQ(f.titulo->text(), "Vendedor não encontrado");
        }
        // no "more than one seller" warning, no refusal of a right password
        EXPECT_TRUE(loja.roteiro.textos().empty());
    }
}

TEST(Validagerente, OnlyManagersAndExecutivesAsStored)
{
    Lojavendedores loja;
    struct Caso
    {
        const char *nome;
        const char *senha;
        bool aceito;
    };
    for (const Caso &c : {Caso{"ANA", "111", true}, Caso{"GIL", "777", true},
                          Caso{"BRUNO", "222", false}, Caso{"HELO", "888", false}}) {
        definerespostamodal([&](QDialog &d) {
            auto &f = static_cast<Tfvalida &>(d);
            f.show();
            escolhe(f, c.nome);
            digita(f, c.senha);
            return f.result();
        });
        EXPECT_EQ(validagerente({}), c.aceito) << c.nome;
    }
    // The last validated seller's row stays open for the caller.
    EXPECT_EQ(geral->sqldiversos.fieldByName("nome").asString(), "HELO");
    // and the seller is left for the forms that act in that name once the prompt is gone
    EXPECT_TRUE(ultimaautorizacao().usuario.endsWith(" - HELO"));

    definerespostamodal([&](QDialog &d) {
        auto &f = static_cast<Tfvalida &>(d);
        f.show();
        escolhe(f, "ANA");
        digita(f, "111");
        return f.result();
    });
    ASSERT_TRUE(validagerente({}));
    EXPECT_EQ(geral->sqldiversos.fieldByName("descontoautorizado").asMoney(), Money(10));
    const Autorizacao ana = ultimaautorizacao();
    EXPECT_TRUE(ana.usuario.endsWith(" - ANA"));
    EXPECT_EQ(ana.usuario.section(" - ", 0, 0).trimmed().toInt(), ana.vendedor);

    definerespostamodal([&](QDialog &d) {
        auto &f = static_cast<Tfvalida &>(d);
        f.show();
        escolhe(f, "ANA");
        f.bcancela->click();
        return f.result();
    });
    EXPECT_FALSE(validagerente({}));
    // neither a cancelled prompt nor one never shown takes the place of the last seller
    {
        Tfvalida nuncamostrado;
    }
    EXPECT_EQ(ultimaautorizacao().vendedor, ana.vendedor);
    EXPECT_EQ(ultimaautorizacao().usuario, ana.usuario);
}

} // namespace
