/*
 * Covers the extra prices a product can have, one for each price table, edited on the product
 * form. A row is started with bincluiprecosClick or loaded with carregaoutrosp, filled through its
 * edits and their exit handlers, then written by bsalvaprecosClick. The tests check the proposed
 * price, the stored row and the exact statement queued for the stations, along with refusals that
 * must write nothing.
 */
#include "apoiocatalogo.h"

#include "core/widgets/evdbgrid3d.h"
#include "core/widgets/evnumedit.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// Compares the whole statement, so a change in column order or number format counts as no match. A
// result of 3 means one copy for each station.
int filas(const QString &comando)
{
    return conta("select count(*) from regpdv where comandos=" + quoted(comando));
}

class OutrosPrecos : public Cadastro
{
protected:
    // Table 1 has a margin of 30 and table 2 none, and the generator at 40 makes the next row
    // number 41. The product is loaded last, once the tables are in place.
    void SetUp() override
    {
        Cadastro::SetUp();
        for (const char *sql : {"delete from tprecos",
                                "insert into tprecos(codigo,tabela,margemlucro) "
                                "values(1,'ATACADO',30)",
                                "insert into tprecos(codigo,tabela) values(2,'REVENDA')",
                                "set generator GEN_OUTROSP_ID to 40"})
            ASSERT_TRUE(gravabanco(sql)) << sql;
        carrega("1"); // cost 10,00
    }
    Money preco() const { return f->precovenda->value(); }
};

} // namespace

TEST_F(OutrosPrecos, ProposedFromTheTableMarginOrTheDesiredProfitOneRowPerTable)
{
    f->bincluiprecosClick();
    f->codigotabela->setValue(Money(1));
    f->codigotabelaExit();
    EXPECT_EQ(f->lnometabela->text(), "ATACADO");
    // The table's margin is added to the cost: 10,00 plus 30% gives 13.
    EXPECT_EQ(preco(), Money(13));
    f->lucrotabela->setValue(Money(20));
    f->lucrotabelaExit();
    // The desired profit is a share of the sale price, not of the cost: 10 / (1 - 0,20) = 12,5,
    // where 20% on the cost would give 12.
    EXPECT_EQ(preco(), Money::fromText("12,5"));
    f->bsalvaprecosClick();
    const QString insere = "insert into OUTROSP(codigo,codigotabela,lucrodesejado,prvenda,"
                           "codigoproduto) values(41,1,20,12.5,'1')";
    EXPECT_EQ(conta("select count(*) from outrosp where codigo=41 and codigoproduto='1' and "
                    "codigotabela=1 and lucrodesejado=20 and prvenda=12.5"),
              1);
    EXPECT_EQ(filas(insere), 3);
    EXPECT_EQ(geral->clientoutrosp.recordCount(), 1);
    EXPECT_TRUE(msg.textos().empty());

    // A second row for the same table.
    f->bincluiprecosClick();
    f->codigotabela->setValue(Money(1));
    f->precovenda->setValue(Money(15));
    f->bsalvaprecosClick();
    EXPECT_EQ(msg.textos(), std::vector<QString>{"Essa tabela já está vinculada a esse ítem"});
    EXPECT_EQ(conta("select count(*) from outrosp"), 1);
    // Still the three statements of the first save, so the refused row was not queued either.
    EXPECT_EQ(conta("select count(*) from regpdv"), 3);

    // The row changed in place, even to a table of its own.
    f->carregaoutrosp();
    EXPECT_EQ(f->precovenda->value(), Money::fromText("12,5"));
    // No new row was started after the reload, so this save updates row 41 instead of inserting
    // one.
    f->precovenda->setValue(Money(14));
    f->bsalvaprecosClick();
    EXPECT_EQ(filas("update OUTROSP set codigotabela=1,lucrodesejado=20,prvenda=14 where "
                    "codigo=41"),
              3);
    EXPECT_EQ(conta("select count(*) from outrosp where prvenda=14"), 1);

    msg.responde(true);
    f->bapagaprecosClick();
    EXPECT_EQ(msg.textos().back(), "Apaga este tipo de Preço ?");
    EXPECT_EQ(conta("select count(*) from outrosp"), 0);
    EXPECT_EQ(filas("delete from OUTROSP where codigo=41"), 3);
}

TEST_F(OutrosPrecos, RefusedBeforeAnythingIsWritten)
{
    struct Caso
    {
        const char *tabela;
        const char *preco;
        const char *mensagem;
    };
    // The price is checked before the table: with both at zero, only the price is complained
    // about.
    for (const Caso &c : {Caso{"0", "0", "Valor da venda é obrigatório"},
                          Caso{"1", "0", "Valor da venda é obrigatório"},
                          Caso{"0", "20", "Código da tabela é obrigatório"}}) {
        MensageiroRoteiro local;
        f->bincluiprecosClick();
        f->codigotabela->setValue(Money::fromText(c.tabela));
        f->precovenda->setValue(Money::fromText(c.preco));
        f->bsalvaprecosClick();
        EXPECT_EQ(local.textos(), std::vector<QString>{QString::fromUtf8(c.mensagem)}) << c.preco;
    }
    MensageiroRoteiro local;
    // Table 9 does not exist, and the exit handler sets the code back to zero so that it cannot be
    // saved.
    f->codigotabela->setValue(Money(9));
    f->codigotabelaExit();
    EXPECT_EQ(local.textos(), std::vector<QString>{"Tabela não encontrada"});
    EXPECT_TRUE(f->codigotabela->value().isZero());
    EXPECT_EQ(conta("select count(*) from outrosp"), 0);

    // A product not saved yet has no tables.
    f->binsereClick();
    f->bincluiprecosClick();
    EXPECT_EQ(local.textos().back(),
              "Você precisa salvar o produto antes de incluir outros tipos de preços");
}

TEST_F(OutrosPrecos, ANewRowNeverTakesAnotherProductsRowUnderItsNumber)
{
    // A database copied from another store: the generator gives a number a row has already.
    ASSERT_TRUE(gravabanco("insert into outrosp(codigo,codigotabela,prvenda,codigoproduto) "
                           "values(41,2,9,'2')"));
    // The generator stands at 40 and would hand out 41, which belongs to product 2. The new row
    // has to land under another number and leave the price of 9 alone.
    f->bincluiprecosClick();
    f->codigotabela->setValue(Money(2));
    f->precovenda->setValue(Money(30));
    f->bsalvaprecosClick();
    EXPECT_EQ(conta("select count(*) from outrosp where codigoproduto='2' and prvenda=9"), 1);
    EXPECT_EQ(conta("select count(*) from outrosp where codigoproduto='1' and prvenda=30"), 1);
}

TEST_F(OutrosPrecos, TypingTheSalePriceLeavesTheTableRowBeingChanged)
{
    for (const char *sql : {"insert into outrosp(codigo,codigotabela,prvenda,codigoproduto) "
                            "values(41,1,13,'1')",
                            "insert into outrosp(codigo,codigotabela,prvenda,codigoproduto) "
                            "values(42,2,15,'1')"})
        ASSERT_TRUE(gravabanco(sql)) << sql;
    f->carregaoutrosp();
    // moveTo counts from 0 and recNo from 1, so this is the second row, the one recNo gives as 2
    // below.
    geral->clientoutrosp.moveTo(1);
    f->dataoutrospDataChange();
    // Typed but not saved: if the table row were loaded again, 15 would replace this 16.
    f->precovenda->setValue(Money(16));
    // The sale price shows its margin and the stock per store again, nothing else.
    f->num("tprvenda")->setValue(Money(20));
    EXPECT_EQ(f->lvenda->text(), "20,00");
    // The margin is taken on the sale price: (20 - 10) / 20 is 50%, where on the cost it would be
    // 100%.
    EXPECT_EQ(f->p1->text(), "50,00%");
    EXPECT_EQ(geral->clientoutrosp.recNo(), 2);
    EXPECT_EQ(f->precovenda->value(), Money(16));
}

// The product's code is a text: one with leading zeros keeps them in its price table's row, and
// the table shows it again.
TEST_F(OutrosPrecos, AProductCodeIsWrittenAsTheTextItIs)
{
    ASSERT_TRUE(gravabanco(QStringLiteral("insert into produtos(codigo,descricao,prcusto) "
                                          "values('007','SETE',10)")));
    carrega("007");
    f->bincluiprecosClick();
    f->codigotabela->setValue(Money(1));
    f->codigotabelaExit();
    f->bsalvaprecosClick();
    EXPECT_EQ(conta("select count(*) from outrosp where codigoproduto='007'"), 1);
    // The price is again 10 plus 30%, and the profit is 0 because none was typed. Handled as a
    // number, the code would turn into 7 and the row would no longer belong to this product.
    EXPECT_EQ(filas("insert into OUTROSP(codigo,codigotabela,lucrodesejado,prvenda,"
                    "codigoproduto) values(41,1,0,13,'007')"),
              3);
    f->carregaoutrosp();
    EXPECT_EQ(geral->clientoutrosp.recordCount(), 1);
    EXPECT_TRUE(msg.textos().empty());
}
