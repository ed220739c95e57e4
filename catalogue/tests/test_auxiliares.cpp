/*
 * Exercises the small registration forms for brands, units, subgroups and sections against a real
 * database. Each test opens a form through abre, fills its edits, queues the answers to the
 * questions it expects and clicks the buttons. It then compares the messages, the form's state,
 * the table's rows and the statements queued in regpdv for the other stations. SetUp puts the
 * generators at 10, so the first new record of a form takes code 11. The forms and the lookup talk
 * through shared texts, which TearDown empties.
 */
#include "apoiocatalogo.h"

#include "catalogue/ucadastros.h"
#include "core/widgets/evnumedit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

// Each test gets a new object of this class, and with it its own installation and message script,
// so a test may even alter a table without touching the next one.
class Auxiliares : public ::testing::Test
{
protected:
    void SetUp() override
    {
        preparaloja();
        // New brands, units, sections and subgroups are numbered past the fixture's rows.
        for (const char *g : {"GEN_MARCAS_ID", "GEN_UNIDADES_ID", "GEN_SECOES_ID"})
            ASSERT_TRUE(gravabanco(QString("set generator %1 to 10").arg(g)));
        // The one subgroup has code 1 but number 7, which keeps the two apart: a new one is
        // expected with code 11 and number 8, and a second 7 must be refused.
        ASSERT_TRUE(gravabanco("insert into subgrupo(codigo,subgrupo,nomesubgrupo) "
                               "values(1,7,'GERAL')"));
        ASSERT_TRUE(gravabanco("set generator GEN_SUBGRUPO_ID to 10"));
        // The doubled apostrophe is SQL's way of writing one, so the stored name is ANA D'AVILA,
        // as the section test expects it.
        ASSERT_TRUE(gravabanco("insert into vendedor(codigo,nome) values(5,'ANA D''AVILA')"));
    }
    void TearDown() override
    {
        // The forms are reached by their global pointers, so a test that stops halfway is cleaned
        // up too. Deleting a null pointer does nothing, which covers the forms a test never
        // opened. The casts give the list one common type.
        for (QDialog *f : {static_cast<QDialog *>(fmarcas), static_cast<QDialog *>(funidade),
                           static_cast<QDialog *>(fsubgru), static_cast<QDialog *>(fsecoes)})
            delete f;
        // A key or a choice left here would be read by the form the next test opens.
        geral->resultadoconsulta.clear();
        retornoconsulta.clear();
        filtroconsulta.clear();
    }

    // The form opened as the product form's "+" label opens it, with the key (or "INCLUIR").
    template<class F> F *abre(const QString &resultado)
    {
        // The key must be in place before FormActivate, which takes from it whether to load a
        // record or start a new one. The form is never shown: its activation is called directly.
        geral->resultadoconsulta = resultado;
        auto *f = new F;
        f->FormActivate();
        return f;
    }

    // One line per queued statement, as series number, bar, statement. The order by series number
    // lets a test rely on which station comes first.
    static QStringList fila()
    {
        return linhasdaconsulta("select nserie,comandos from regpdv order by nserie", "|");
    }

    InstalacaoTeste inst;
    MensageiroRoteiro msg;
};

// Saving drops the accents but keeps the apostrophe and the backslash, two characters that quoting
// can spoil. The text is checked in the edit, in the table and in the queued statement.
TEST_F(Auxiliares, NewBrandWithoutAccentsQueuedForEveryStationAfterItsWrite)
{
    Tfmarcas *f = abre<Tfmarcas>("INCLUIR");
    EXPECT_FALSE(f->pnl_excluir->isVisibleTo(f));
    EXPECT_EQ(f->movbanco, "I");
    EXPECT_EQ(f->edit("tcodigo")->text(), "11");
    EXPECT_FALSE(f->edit("tcodigo")->isEnabled());

    // The form is already inserting, so this click only brings a notice, which is why that notice
    // comes first in the list of messages compared below.
    f->binserirClick();
    // The commission and the maximum discount take six characters.
    QTest::keyClicks(f->num("tdescontomaximo"), "1234567");
    EXPECT_EQ(f->num("tdescontomaximo")->text(), "123456");
    f->num("tdescontomaximo")->clear();
    f->edit("tmarca")->setText("CAFÉ D'OURO \\ PILÃO");
    f->num("tcomissao")->setValue(Money::fromText("2,5"));
    // The answer is queued before the click because the question is asked, and has to be answered,
    // inside bsalvarClick.
    msg.responde(true);
    f->bsalvarClick();

    EXPECT_EQ(msg.textos(), (std::vector<QString>{"Você já está usando o modo inclusão\r",
                                                  "Confirma a Gravação deste registro ?"}));
    EXPECT_EQ(f->edit("tmarca")->text(), "CAFE D'OURO \\ PILAO");
    // An empty movbanco is the sign that the save went through and the form is no longer
    // inserting; after a refusal it stays at "I".
    EXPECT_EQ(f->movbanco, QString());
    EXPECT_EQ(conta("select count(*) from marcas where codigo=11 and marca="
                    "'CAFE D''OURO \\ PILAO' and comissao=2.5"),
              1);
    const QStringList q = fila();
    // The same insert is queued once for each station, three in this store.
    ASSERT_EQ(q.size(), 3);
    for (const QString &l : q)
        EXPECT_TRUE(l.contains("|insert into marcas(") && l.contains("'CAFE D''OURO \\ PILAO'"))
            << l.toStdString();
}

TEST_F(Auxiliares, BrandRefusedHereIsNotQueued)
{
    // Without the column the insert fails in the database itself, after the operator has
    // confirmed. That is the case in which nothing may reach the queue.
    ASSERT_TRUE(gravabanco("alter table marcas drop comissao"));
    Tfmarcas *f = abre<Tfmarcas>("INCLUIR");
    f->edit("tmarca")->setText("NOVA");
    msg.responde(true);
    f->bsalvarClick();
    EXPECT_EQ(msg.textos(), (std::vector<QString>{"Confirma a Gravação deste registro ?",
                                                  "Ocorreu um erro na gravação deste registro"}));
    EXPECT_EQ(conta("select count(*) from regpdv"), 0);
    EXPECT_EQ(conta("select count(*) from marcas where marca='NOVA'"), 0);
}

// Unit 2 comes from the shared store, so the form opens on an existing record and its save must be
// an update limited to that code.
TEST_F(Auxiliares, UnitChangedAndDeletedOnEveryStation)
{
    Tfunidade *f = abre<Tfunidade>("2");
    EXPECT_EQ(f->edit("tunidade")->text(), "KG");
    EXPECT_EQ(f->edit("tdescricao")->text(), "QUILO");
    f->edit("tdescricao")->setText("QUILOGRAMA");
    msg.responde(true);
    f->bsalvarClick();
    EXPECT_EQ(conta("select count(*) from unidades where codigo=2 and descricao='QUILOGRAMA'"), 1);
    QStringList q = fila();
    ASSERT_EQ(q.size(), 3);
    // The lines are sorted by series number, so the first belongs to the lowest one. Its statement
    // must end in the condition on the code, or the other units would change as well.
    EXPECT_TRUE(q[0].startsWith("0A0B0C01|update unidades set ")) << q[0].toStdString();
    EXPECT_TRUE(q[0].endsWith(" where codigo=2"));

    msg.responde(true);
    f->bexcluirClick();
    EXPECT_EQ(conta("select count(*) from unidades where codigo=2"), 0);
    // The three updates are still in the queue, so the deletions are counted by their exact text
    // and not by the size of the queue.
    EXPECT_EQ(conta("select count(*) from regpdv where comandos='delete from unidades where "
                    "codigo=2'"),
              3);

    // Nothing selected: nothing asked, nothing deleted.
    f->edit("tcodigo")->clear();
    f->bexcluirClick();
    EXPECT_EQ(msg.textos().back(), "Código inválido, favor selecionar um registro para exclusão");
    // Both answers queued in this test were used up by the save and the first deletion.
    EXPECT_EQ(msg.respostasPendentes(), 0);
}

// The number proposed is 8, one past the 7 already there, while the code comes from the generator.
TEST_F(Auxiliares, SubgroupProposesTheNextNumberAndRefusesZeroAndDuplicates)
{
    Tfsubgru *f = abre<Tfsubgru>("INCLUIR");
    EXPECT_EQ(f->edit("tsubgrupo")->text(), "8");
    EXPECT_EQ(f->edit("tcodigo")->text(), "11");

    // No answer is queued for this save: zero must be refused before any question.
    f->edit("tsubgrupo")->setText("0");
    f->bsalvarClick();
    EXPECT_EQ(msg.textos().back(), "Grupo obrigatório");

    f->edit("tsubgrupo")->setText("7");
    f->edit("tnomesubgrupo")->setText("LIMPEZA");
    msg.responde(true);
    f->bsalvarClick();
    EXPECT_EQ(msg.textos().back(), "Este Sub-grupo já existe, use outro código");
    // After the duplicate the form is still inserting, with the number emptied and open. The
    // operator only types another one, and the record is saved below under the code 11 it already
    // had.
    EXPECT_EQ(f->movbanco, "I");
    EXPECT_EQ(f->edit("tsubgrupo")->text(), QString());
    EXPECT_TRUE(f->edit("tsubgrupo")->isEnabled());

    f->edit("tsubgrupo")->setText("8");
    f->num("tcomissao")->setValue(Money::fromText("1,5"));
    msg.responde(true);
    f->bsalvarClick();
    EXPECT_EQ(f->movbanco, QString());
    EXPECT_EQ(conta("select count(*) from subgrupo where codigo=11 and subgrupo=8 and "
                    "nomesubgrupo='LIMPEZA' and comissao=1.5"),
              1);
    EXPECT_EQ(conta("select count(*) from auditoria where historico like "
                    "'%SUB-GRUPO NR: 8 - LIMPEZA%'"),
              1);
    EXPECT_EQ(conta("select count(*) from regpdv where comandos like 'insert into SUBGRUPO%'"), 3);
}

TEST_F(Auxiliares, SectionTakesItsOperatorAndSavesWhenTheAddressIsLeft)
{
    Tfsecoes *f = abre<Tfsecoes>("INCLUIR");
    // Insert again while inserting: told in a plain box, as this form's other refusals
    f->binserirClick();
    EXPECT_EQ(msg.mensagens().back().texto, "Você já está usando o modo inclusão\r");
    EXPECT_EQ(msg.mensagens().back().tipo, QString());
    f->edit("tnomedasecao")->setText("BEBIDAS");
    // Setting the text is enough to start the search for the operator; no exit method is called
    // here. Code 9 has no row, while 5 is the one SetUp inserted.
    f->edit("toperadorencarregado")->setText("9");
    EXPECT_EQ(msg.textos().back(), "Vendedor/operador não encontrado");
    f->edit("toperadorencarregado")->setText("5");
    EXPECT_EQ(f->nomevendedor->text(), "ANA D'AVILA");

    // The operator chosen in the lookup.
    f->edit("toperadorencarregado")->clear();
    // This stands for coming back from the lookup: movimentacao says which field the choice is
    // for, retornoconsulta brings the code, and FormActivate puts it in the edit and fetches the
    // name.
    f->movimentacao = "VENDEDOR";
    retornoconsulta = "5";
    f->FormActivate();
    EXPECT_EQ(f->edit("toperadorencarregado")->text(), "5");
    EXPECT_EQ(f->nomevendedor->text(), "ANA D'AVILA");

    f->edit("tendereco")->setText("CORREDOR 3");
    msg.responde(true);
    f->bsalvarClick();
    EXPECT_EQ(msg.textos().back(), "Confirma a gravação desse registro ? ");
    EXPECT_EQ(conta("select count(*) from secoes where codigo=11 and nomedasecao='BEBIDAS' and "
                    "endereco='CORREDOR 3' and operadorencarregado=5"),
              1);
    // Three lines are those of the one saved section, so the refusals and searches before it
    // queued nothing.
    EXPECT_EQ(conta("select count(*) from regpdv"), 3);
    EXPECT_EQ(f->movbanco, QString());

    f->edit("tcodigo")->clear();
    f->bexcluirClick();
    EXPECT_EQ(msg.textos().back(), "Código inválido, favor selecionar um registro para exclusão");
}
