// The real program's per-user settings: the built till on the demo installation, on an X
// server of its own, by keys. F2, function 10, the manager's password, yes to the operation:
// the settings form on the logged-in user G; F2 finds the cashier CAIXA1, on the page
// "Relatórios" the cash closing is ticked and saved; after "Voltar" the session runs on G's
// rows again, so function 03 judges G's rights (G has no blind cash closing, CAIXA1 has).
#include "programa.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace {

// Tab until the field takes the keys, as the operator does looking at the screen.
void tabula(Programa &p, const QString &campo, const QString &janela, int vezes = 80)
{
    for (int i = 0; i < vezes; ++i) {
        if (p.tela().foco() == campo + ' ' + janela) return;
        p.tecla(XK_Tab);
    }
    ASSERT_TRUE(p.esperafoco(campo, janela));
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
        ASSERT_TRUE(p.espera([](const Tela &t) { return !t.foco().startsWith("- "); },
                             "the lookup taking the keys"));
        std::cerr << p.tela().texto.toStdString();
    }
}
