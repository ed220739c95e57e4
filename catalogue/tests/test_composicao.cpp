/*
 * Exercises the two lists a product keeps of other products: the components it is made of, in
 * prodprod, and the items it is split into, in proddesmembra. SetUp adds two products with known
 * costs and two variants, then loads product 1, which is the owner of every list here. The helpers
 * componente and item repeat the operator's steps, and the tests compare the totals on the form,
 * the rows written and the messages. Saving a component also carries the composition's cost into
 * the product's cost.
 */
#include "apoiocatalogo.h"

#include "core/widgets/evdbgrid3d.h"
#include "core/widgets/evnumedit.h"
#include "saledialogs/ugrade.h"

#include <QLabel>
#include <QLineEdit>

class Composicao : public Cadastro
{
protected:
    void SetUp() override
    {
        // The base class comes first: it prepares the store and creates the form that carrega uses
        // at the end.
        Cadastro::SetUp();
        // The costs 2.5 and 1.25 make totals that can be checked exactly. Product 2 is given two
        // variants, so typing its code has to open the variant picker.
        for (const char *sql :
             {"insert into produtos(codigo,descricao,unidade,prcusto,prvenda) "
              "values('4','MOLHO 340G','UN',2.5,4)",
              "insert into produtos(codigo,descricao,unidade,prcusto,prvenda) "
              "values('5','QUEIJO 1KG','KG',1.25,3)",
              "insert into grade(codigo,codigoproduto,tipo1,tipo2) values('20','2','AZUL','P')",
              "insert into grade(codigo,codigoproduto,tipo1) values('21','2','VERDE')"})
            ASSERT_TRUE(gravabanco(sql)) << sql;
        carrega("1");
    }

    // A component typed and left, its quantity typed and left.
    void componente(const char *codigo, const char *quantidade)
    {
        // The order follows the operator's: start a new line, then the code and its exit, then the
        // quantity and its exit. The exits are called by hand because setting a value does not
        // move the focus, and leaving the quantity is what saves the line.
        f->bincluirPRODPRODClick();
        f->tprodutoproducao->setValue(Money::fromText(codigo));
        f->tprodutoproducaoExit();
        f->tqtdeusada->setValue(Money::fromText(quantidade));
        f->tqtdeusadaExit();
    }
    // A split item typed and its percentage left.
    void item(const char *codigo, const char *percentual)
    {
        // As with the components, there is no click on save: leaving the percentage writes the
        // item.
        f->bincluidesdobramentoClick();
        f->CODprod_desmembrado->setValue(Money::fromText(codigo));
        f->codprod_desmembradoExit();
        f->percentual_desmembrado->setValue(Money::fromText(percentual));
        f->percentual_desmembradoExit();
    }
};

// Two of product 4 cost 2 * 2.5 = 5, and four of product 5 add 4 * 1.25 = 5, which makes 10.
// Lowering the second to two gives 5 + 2.5 = 7.5.
TEST_F(Composicao, ComponentsCostTheCompositionAndMoveTheCost)
{
    componente("4", "2");
    EXPECT_EQ(f->precocustomatprima->value(), Money(5));
    componente("5", "4");
    EXPECT_EQ(f->precocustomatprima->value(), Money(10));
    EXPECT_EQ(geral->cliprodprod.recordCount(), 2);
    // The product's own cost is not typed here: it follows the composition's through
    // precocustomatprimaChange.
    EXPECT_EQ(f->num("tprcusto")->value(), Money(10));
    // The same component again changes its quantity.
    componente("5", "2");
    // Still two rows: a component typed again updates its line and does not add another.
    EXPECT_EQ(conta("select count(*) from prodprod where produtoorigem=1"), 2);
    EXPECT_EQ(f->precocustomatprima->value(), Money::fromText("7,5"));
    EXPECT_EQ(f->num("tprcusto")->value(), Money::fromText("7,5"));
    // This station's own: nothing for the others.
    EXPECT_EQ(conta("select count(*) from regpdv"), 0);
    EXPECT_TRUE(msg.textos().empty());

    msg.responde(true);
    f->bapagaitemprodprodClick();
    EXPECT_EQ(msg.textos().back(), "Apaga este produto da tabela de producao ?");
    EXPECT_EQ(conta("select count(*) from prodprod"), 1);
}

TEST_F(Composicao, OwnCodeRefusedAProductWithVariantsNamedByOne)
{
    f->bincluirPRODPRODClick();
    f->tprodutoproducao->setValue(Money(1));
    f->tprodutoproducaoExit();
    EXPECT_EQ(msg.textos(), std::vector<QString>{"Não aceito composição do próprio produto"});
    // The refused code is also taken out of the edit, so it cannot be saved afterwards.
    EXPECT_TRUE(f->tprodutoproducao->value().isZero());

    // Product 2 has variants: the picker offers them.
    QString pesquisa;
    definerespostamodal([&](QDialog &d) {
        // This answer replaces the one from Cadastro, which fails the test on any form. It keeps
        // the picker's search text and chooses variant 21. The text is held by reference, so the
        // answer must not outlive this test's body; it is replaced further down.
        if (auto *g = qobject_cast<Tfgrade *>(&d)) pesquisa = g->pesquisa;
        retornoconsulta = "21";
        return int(QDialog::Accepted);
    });
    f->tprodutoproducao->setValue(Money(2));
    f->tprodutoproducaoExit();
    EXPECT_TRUE(pesquisa.contains("where grade.codigoproduto='2' order by validade"));
    // The variant's code takes the place of the product's, and the description joins the product's
    // text with the variant's, here VERDE.
    EXPECT_EQ(f->tprodutoproducao->value(), Money(21));
    EXPECT_EQ(f->ldescricao->text(), "FEIJAO 1KG VERDE");
    f->tqtdeusada->setValue(Money(3));
    f->bsalvaPRODPRODClick();
    EXPECT_EQ(conta("select count(*) from prodprod where produtoorigem=1 and produtoproducao=21 "
                    "and qtdeusada=3"),
              1);

    // Closed without a choice.
    definerespostamodal([](QDialog &) {
        // An empty text is how a picker closed without a choice looks to the form. The code typed
        // is then dropped with a message of its own, not the one for a product that does not
        // exist, as with 77 below.
        retornoconsulta.clear();
        return int(QDialog::Rejected);
    });
    f->bincluirPRODPRODClick();
    f->tprodutoproducao->setValue(Money(2));
    f->tprodutoproducaoExit();
    EXPECT_EQ(msg.textos().back(), "Produto nenhum foi encontrado com este código");
    EXPECT_TRUE(f->tprodutoproducao->value().isZero());
    f->tprodutoproducao->setValue(Money(77));
    f->tprodutoproducaoExit();
    EXPECT_EQ(msg.textos().back(), "Produto não encontrado");

    // Refusals before anything is written.
    f->bincluirPRODPRODClick();
    f->tprodutoproducao->setValue(Money(4));
    f->bsalvaPRODPRODClick();
    EXPECT_EQ(msg.textos().back(), "Qtde usada é obrigatória");
    f->tprodutoproducao->setValue(Money());
    f->tqtdeusada->setValue(Money(1));
    f->bsalvaPRODPRODClick();
    EXPECT_EQ(msg.textos().back(), "Código do Produto usado na producao é obrigatório");
    // The one row is the variant saved earlier: neither of the two refused saves wrote anything.
    EXPECT_EQ(conta("select count(*) from prodprod"), 1);
}

// The limit itself is allowed: 60 and 40 are taken without a message. Once the total stands at
// 100, starting another item is refused at once, before any code is typed.
TEST_F(Composicao, SplitNeverPassesAHundred)
{
    f->page1->setCurrentIndex(18);
    item("4", "60");
    item("3", "40");
    EXPECT_EQ(f->gtotaldesmembramento->value(), Money(100));
    EXPECT_TRUE(msg.textos().empty());
    f->bincluidesdobramentoClick();
    EXPECT_EQ(msg.textos(), std::vector<QString>{"Esse desdobramento já atingiu 100% e não "
                                                 "aceita mais nenhum ítem"});
    EXPECT_EQ(conta("select count(*) from regpdv"), 0);

    // An item changed is weighed without its own old share: 60 to 50 is 90.
    f->CODprod_desmembrado->setValue(Money(4));
    f->percentual_desmembrado->setValue(Money(50));
    f->percentual_desmembradoExit();
    // The count is still one, from the refusal above, so changing the item's share brought no new
    // message.
    EXPECT_EQ(msg.textos().size(), 1u);
    EXPECT_EQ(f->gtotaldesmembramento->value(), Money(90));
    // Two rows as before, so the new share replaced the old one on the same item.
    EXPECT_EQ(conta("select count(*) from proddesmembra where codprod_principal=1"), 2);

    // A new item of 15 would make 105; a refused save does not make room either.
    f->bincluidesdobramentoClick();
    f->CODprod_desmembrado->setValue(Money(5));
    f->bsalvadesdobramentoClick();
    EXPECT_EQ(msg.textos().back(), "O percentual do produto desmembrado é obrigatório");
    f->CODprod_desmembrado->setValue(Money(5));
    f->percentual_desmembrado->setValue(Money(15));
    // The other items already hold 50 + 40 = 90, and 15 more would pass 100. The save refused just
    // before, for want of a percentage, must not have changed that total.
    f->percentual_desmembradoExit();
    EXPECT_EQ(msg.textos().back(),
              "Quantidade inválida, total do desdobramento não pode passar de 100%");
    // The sum is read from the table, not from the form, to show that the refused item was not
    // written.
    EXPECT_EQ(conta("select coalesce(sum(percentual),0) from proddesmembra"), 90);

    f->CODprod_desmembrado->setValue(Money(1));
    f->codprod_desmembradoExit();
    EXPECT_EQ(msg.textos().back(), "Não aceito desmembramento do próprio produto");

    msg.responde(true);
    f->bapagadesdobramentoClick();
    EXPECT_EQ(msg.textos().back(), "Apaga este produto da tabela de desmembramento ?");
    EXPECT_EQ(conta("select count(*) from proddesmembra"), 1);
}
