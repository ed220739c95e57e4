// The real program registering a product from the sale: the built till on the demo
// installation, on an X server of its own. F2 on the sale screen opens the product lookup, its
// insert button the product form on a new product; the description, the demo brand and unit
// and the price are typed, "Salvar" and yes to the question: the product under the next code,
// its audit line and a stock row per store.
#include "programa.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

TEST(ProgramaCadastro, AProductRegisteredByKeysFromTheSaleScreensLookup)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
    ASSERT_NO_FATAL_FAILURE(instalademo(inst));
    QString codigo;
    {
        BancoPrincipal banco(inst);
        codigo = banco.valor("select gen_id(gen_produtos_id, 0) + 1 from rdb$database");
    }
    ServidorX x(1366, 768);
    ASSERT_FALSE(x.display().isEmpty());
    {
        Programa p(inst.pasta(), x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(entra(p));
        ASSERT_NO_FATAL_FAILURE(abrevenda(p));
        p.tecla(XK_F2);
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.ativa() == "fcproduto"; }, "the product lookup"));
        p.clica("fcproduto", "Inserir um produto/serviço");
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.ativa() == "fprodutos"; }, "the product form"));
        p.digita("ARROZ TIPO 1 5KG");
        for (int i = 0; i < 15; ++i)
            p.tecla(XK_Tab);
        ASSERT_TRUE(p.esperafoco("tmarca", "fprodutos"));
        p.digita("DEMONSTRACAO");
        p.tecla(XK_Tab);
        ASSERT_TRUE(p.esperafoco("tunidade", "fprodutos"));
        p.atalho(XK_Control_L, XK_Tab);
        for (int i = 0; i < 12; ++i)
            p.tecla(XK_Tab);
        ASSERT_TRUE(p.esperafoco("tprvenda", "fprodutos"));
        p.digita("25,90");
        p.atalho(XK_Alt_L, XK_s);
        ASSERT_TRUE(p.espera(
            [](const Tela &t) {
                return t.modal() == "form_mensagens" &&
                       t.mostra("Confirma a gravação deste registro? ");
            },
            "the question of the save"));
        p.digita("s");
        ASSERT_TRUE(p.espera(
            [&](const Tela &t) {
                return t.modal() == "fprodutos" && t.mostra("tcodigo " + codigo + "\n");
            },
            "the product saved under the next code"));
        EXPECT_TRUE(p.foradatela.isEmpty()) << p.foradatela.join('\n').toStdString();
        p.processo().terminate();
        ASSERT_TRUE(p.processo().waitForFinished(15000));
    }
    BancoPrincipal banco(inst);
    EXPECT_EQ(banco
                  .valor("select descricao||' '||marca||' '||unidade||' '||cast(prvenda as "
                         "numeric(15,2)) from "
                         "produtos where codigo='" +
                         codigo + "'")
                  .toStdString(),
              "ARROZ TIPO 1 5KG DEMONSTRACAO UN 25.90");
    // One save: taking the focus from the price did not save a second time.
    EXPECT_EQ(banco
                  .valor("select list(substring(historico from 10), '|') from auditoria "
                         "where historico like '%PRODUTO NR: " +
                         codigo + " %'")
                  .toStdString(),
              ("G - INCLUIU PRODUTO NR: " + codigo + " - ARROZ TIPO 1 5KG").toStdString());
    EXPECT_EQ(banco.valor("select count(*) from estoque where codigo=" + codigo),
              banco.valor("select count(*) from lojas"));
}
