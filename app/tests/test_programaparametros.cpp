// The real program's per-user settings: the built till on the demo installation, on an X
// server of its own, by keys. F2, function 10, the manager's password, yes to the operation:
// the settings form on the logged-in user G; F2 finds the cashier CAIXA1, on the page
// "Relatórios" the cash closing is ticked and saved; the save brings the form back to G, whose
// two fields of a group on the page "Mesas" are typed one after the other by Tab and saved;
// after "Voltar" the session runs on G's rows again, so function 03 judges G's rights (G has
// no blind cash closing, CAIXA1 has).
#include "programa.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace {

// "Salvar" by its key and yes to its question: the form stays, the statement's value stored.
void salva(Programa &p,
           const InstalacaoTeste &inst,
           const QString &sql,
           const QString &gravado,
           const char *oque)
{
    p.atalho(XK_Alt_L, XK_s);
    ASSERT_TRUE(
        p.espera([](const Tela &t) { return t.mostra("Confirma a Gravação deste registro ?"); },
                 "the question of the save"));
    p.digita("s");
    ASSERT_TRUE(p.espera(
        [&](const Tela &t) {
            BancoPrincipal banco(inst);
            return t.modal() == "fparam" && banco.valor(sql) == gravado;
        },
        oque));
}

} // namespace

TEST(ProgramaParametros, AnotherUsersRightSavedByKeysLeavesTheSessionOnItsOwnUser)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
    ASSERT_NO_FATAL_FAILURE(instalademo(inst));
    ServidorX x(1366, 768);
    ASSERT_FALSE(x.display().isEmpty());
    {
        Programa p(inst.pasta(), x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(entra(p));
        ASSERT_EQ(p.tela().linha("sessao"), "G");

        ASSERT_NO_FATAL_FAILURE(funcao(p, "10"));
        ASSERT_TRUE(p.espera(
            [](const Tela &t) {
                return t.modal() == "fparam" && t.mostra("texto fparam tusuario G");
            },
            "the settings form on user G"));
        EXPECT_TRUE(p.tela().mostra("Parâmetros do sistema"));

        // F2: the lookup of the users, CAIXA1 searched and taken
        p.tecla(XK_F2);
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.modal() == "fconsulta"; },
                             "the lookup of the users"));
        ASSERT_TRUE(p.esperafoco("QLineEdit", "fconsulta"));
        p.digita("CAIXA1");
        p.enter();
        ASSERT_TRUE(p.espera(
            [](const Tela &t) {
                return t.mostra("Nº de registros: 1") && t.foco().endsWith(" fconsulta") &&
                       !t.foco().startsWith("QLineEdit ");
            },
            "CAIXA1 found in the grid"));
        p.enter();
        ASSERT_TRUE(p.espera(
            [](const Tela &t) {
                return t.modal() == "fparam" && t.mostra("texto fparam tusuario CAIXA1");
            },
            "the settings form on CAIXA1"));

        // the page "Relatórios" through its tab, then its cash closing ticked
        ASSERT_NO_FATAL_FAILURE(tabula(p, "qt_tabwidget_tabbar", "fparam"));
        p.tecla(XK_Right);
        p.tecla(XK_Right);
        ASSERT_TRUE(p.espera(
            [](const Tela &t) {
                return t.botao("fparam", "14) - Fechamento do Caixa").size() == 2;
            },
            "the page Relatórios"));
        ASSERT_NO_FATAL_FAILURE(tabula(p, "ACESSO61", "fparam"));
        p.tecla(XK_space);
        ASSERT_NO_FATAL_FAILURE(salva(p, inst, "select acesso61 from param where usuario='CAIXA1'",
                                      "true", "CAIXA1's cash closing saved"));

        // the save brought the form back to G; on the page "Mesas" the group of G's order-pad
        // numbering: Tab goes from its first field to the counter's number under it in the
        // group, both typed and saved
        ASSERT_TRUE(p.tela().mostra("texto fparam tusuario G"));
        ASSERT_NO_FATAL_FAILURE(tabula(p, "qt_tabwidget_tabbar", "fparam"));
        for (int i = 0; i < 4; ++i)
            p.tecla(XK_Right);
        ASSERT_TRUE(p.espera(
            [](const Tela &t) { return t.mostra("texto fparam QLabel Nº inicial da comanda"); },
            "the page Mesas"));
        ASSERT_NO_FATAL_FAILURE(tabula(p, "numeracaoiniciocomanda", "fparam"));
        p.digita("10");
        p.tecla(XK_Tab);
        ASSERT_TRUE(p.esperafoco("numerodobalcao", "fparam"));
        p.digita("950");
        ASSERT_NO_FATAL_FAILURE(salva(p, inst,
                                      "select numeracaoiniciocomanda || '/' || numerodobalcao "
                                      "from param2 where usuario='G'",
                                      "10/950", "G's order-pad numbering saved"));

        // "Voltar" (Esc): the menu again, the session on G's rows
        p.tecla(XK_Escape, 2, 100);
        ASSERT_TRUE(p.esperafoco("funcao", "funtef"));
        EXPECT_EQ(p.tela().linha("sessao"), "G");
        p.tecla(XK_Escape, 2, 100);
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.modal() == "-"; }, "the start-up form"));

        // Function 03 judges G's rights: the blind cash closing is CAIXA1's, not G's, so the
        // form opens on the closing and prints it.
        ASSERT_NO_FATAL_FAILURE(funcao(p, "3"));
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.modal() == "relv18"; }, "the cash report form"));
        ASSERT_TRUE(p.tela().mostra("texto relv18 QComboBox Fechamento de caixa"))
            << p.tela().texto.toStdString();
        EXPECT_TRUE(p.foradatela.isEmpty()) << p.foradatela.join('\n').toStdString();
        p.processo().terminate();
        ASSERT_TRUE(p.processo().waitForFinished(15000));
    }
    BancoPrincipal banco(inst);
    EXPECT_EQ(banco.valor("select acesso61 from param where usuario='CAIXA1'"), "true");
    EXPECT_EQ(banco.valor("select acesso61 from param where usuario='G'"), "True");
    EXPECT_EQ(banco.valor("select count(*) from param2 where codigo=2 and usuario='CAIXA1'"), "1");
    EXPECT_EQ(banco.valor("select count(*) from param3 where codigo=2 and usuario='CAIXA1'"), "1");
    // the cashier's password is still the one the login deciphers
    EXPECT_EQ(banco.valor("select char_length(senha) from param where usuario='CAIXA1'"), "58");
}
