/*
 * Exercises the table lookups against a database: a table name opens a search window, the key
 * chosen there travels through the shared retornoconsulta into the caller's string and field, and
 * retornoconsulta ends up empty. Products take another path, through a registered callback. The
 * remaining cases fill a field and its label straight from a query, and turn colours into settings
 * text.
 */
#include "consultatabela.h"
#include "fixturasfilas.h"
#include "gravacao.h"
#include "modal.h"
#include "testsupport/instalacao.h"
#include "testsupport/roteiro.h"
#include "uconsulta.h"
#include "ugeral.h"
#include "widgets/evdbgrid3d.h"
#include "widgets/evnumedit.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Answers the lookup with the keys given.
class Operador
{
public:
    // The installed answer keeps a pointer to this object, so it must stay in place and alive
    // until the lookup returns. Waiting for the window to be active matters because the callbacks
    // move focus and send keys.
    explicit Operador(std::function<void(Tfconsulta &)> teclas)
    {
        definerespostamodal([this, teclas](QDialog &d) {
            auto &f = static_cast<Tfconsulta &>(d);
            f.show();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
            ++mostrado;
            teclas(f);
            return f.result();
        });
    }
    // Clears whatever answer is installed, so two of these must not overlap: the older one's end
    // would remove the newer one's answer. The blocks in the test keep them apart.
    ~Operador() { definerespostamodal({}); }
    int mostrado = 0;
};

// Rows count from zero: with the sellers below, row 1 is BRUNO and yields key 2.
void escolhe(Tfconsulta &f, int linha)
{
    f.grade->setFocus();
    f.grade->setLinhaAtual(linha);
    QTest::keyClick(f.grade, Qt::Key_Return);
}

// A failed ASSERT leaves only this function, and the calling test carries on without the rows.
// Code 99 is left out on purpose of the lookups that must find nothing.
void vendedores()
{
    ASSERT_TRUE(gravacaodebloco("insert into vendedor (codigo, nome) values (1, 'ANA');"
                                "insert into vendedor (codigo, nome) values (2, 'BRUNO');"
                                "insert into vendedor (codigo, nome) values (5, 'EDU');"));
}

} // namespace

TEST(Consultatabela, OpensTheLookupOfEachTable)
{
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    vendedores();
    // AMORA also starts with "am" but belongs to SABOR, so a search that lost the table filter
    // would find two rows instead of one.
    ASSERT_TRUE(gravacaodebloco(
        "insert into tabmktplace (idtabela, descricao, tabela) values ('1', 'AZUL', 'COR');"
        "insert into tabmktplace (idtabela, descricao, tabela) values ('2', 'AMARELO', 'COR');"
        "insert into tabmktplace (idtabela, descricao, tabela) values ('3', 'AMORA', 'SABOR');"));

    // Small tables are listed whole; the key is the first column of the row chosen.
    QLineEdit campo;
    QString saida = "antes";
    {
        Operador op([](Tfconsulta &f) {
            EXPECT_EQ(f.client_consulta.recordCount(), 3);
            escolhe(f, 1);
        });
        consultatabela("Vendedor", &campo, saida);
        EXPECT_EQ(op.mostrado, 1);
    }
    EXPECT_EQ(saida, "2");
    EXPECT_EQ(campo.text(), "2");
    EXPECT_TRUE(retornoconsulta.isEmpty());

    // Customers open empty and wait for a search; leaving without one changes nothing.
    {
        Operador op([](Tfconsulta &f) {
            EXPECT_TRUE(f.consultaclientes);
            EXPECT_TRUE(f.emodal);
            EXPECT_TRUE(instrucaoconsulta.endsWith(" from CLIENTES where codigo=1312322"));
            EXPECT_TRUE(instrucaobase.endsWith(",placacarro from CLIENTES"));
            EXPECT_EQ(f.client_consulta.recordCount(), 0);
            QTest::keyClick(f.campo, Qt::Key_Escape);
        });
        QLineEdit edit("9");
        QString chave = "x";
        // The two calls differ when the operator leaves without choosing: consultaparaedit keeps
        // the caller's key "x", while consultatabela empties it. The field keeps "9" in both.
        consultaparaedit("clientes", &edit, chave);
        EXPECT_EQ(edit.text(), "9");
        EXPECT_EQ(chave, "x");
        consultatabela("clientes", &edit, chave);
        EXPECT_EQ(chave, "");
        EXPECT_EQ(edit.text(), "9");
    }

    // The marketplace tables list their own rows only, also after a search.
    {
        Operador op([](Tfconsulta &f) {
            EXPECT_EQ(f.client_consulta.recordCount(), 2);
            f.campo->setFocus();
            // Typed in lower case, yet it must find AMARELO; AZUL drops out, leaving one row of
            // the two.
            QTest::keyClicks(f.campo, "am");
            QTest::keyClick(f.campo, Qt::Key_Return);
            EXPECT_TRUE(f.instru.contains(" and tabela='COR'"));
            EXPECT_EQ(f.client_consulta.recordCount(), 1);
            escolhe(f, 0);
        });
        // The field may be null; the key is then delivered through the string alone.
        consultatabela("cor", nullptr, saida);
        EXPECT_EQ(saida, "2");
    }

    // Any other table: everything it holds.
    {
        Operador op([](Tfconsulta &f) {
            EXPECT_EQ(instrucaoconsulta, "select * FROM siglas");
            escolhe(f, 0);
        });
        // The table can be created after the operator is set up, since the callback runs only once
        // the lookup opens.
        ASSERT_TRUE(gravabanco("recreate table siglas (sigla varchar(3), nome varchar(20))"));
        ASSERT_TRUE(gravabanco("insert into siglas values ('KG', 'QUILO')"));
        QLineEdit mascara("000");
        consultaparamaskedit("siglas", &mascara, saida);
        EXPECT_EQ(saida, "KG");
        EXPECT_EQ(mascara.text(), "000"); // a key without digits is not put into a mask
    }
    EXPECT_TRUE(roteiro.mensagens().empty());
}

TEST(Consultatabela, ProductsOpenTheLookupTheSaleDialogsRegistered)
{
    InstalacaoTeste inst;
    int mostrado = 0;
    // The callback takes no arguments and answers by writing retornoconsulta, which consultatabela
    // then copies to the string and the field. It refers to the local counter, so it is
    // unregistered before the test ends.
    defineconsultaprodutos([&] {
        ++mostrado;
        retornoconsulta = "7891234";
    });
    QLineEdit campo;
    QString saida;
    consultatabela("PRODUTOS", &campo, saida);
    defineconsultaprodutos({});
    EXPECT_EQ(mostrado, 1);
    EXPECT_EQ(saida, "7891234");
    EXPECT_EQ(campo.text(), "7891234");
    EXPECT_TRUE(retornoconsulta.isEmpty());
}

TEST(Buscanoexit, CodeAndDescriptionOrBothEmptied)
{
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    vendedores();
    TEvNumEdit numero;
    QLineEdit texto;
    QLabel rotulo;
    buscanoexit("select codigo,nome from vendedor where codigo=5", &numero, &rotulo);
    EXPECT_EQ(numero.value(), Money(5));
    EXPECT_EQ(rotulo.text(), "EDU");
    // The missing code is looked up after a found one, so the field and label hold 5 and EDU and
    // must really be emptied. The same order is used for the plain edit below.
    buscanoexit("select codigo,nome from vendedor where codigo=99", &numero, &rotulo);
    EXPECT_TRUE(numero.isZero());
    EXPECT_EQ(rotulo.text(), "");
    buscanoexitedit("select codigo,nome from vendedor where codigo=1", &texto, &rotulo);
    EXPECT_EQ(texto.text(), "1");
    EXPECT_EQ(rotulo.text(), "ANA");
    buscanoexitedit("select codigo,nome from vendedor where codigo=99", &texto, &rotulo);
    EXPECT_EQ(texto.text(), "");
    EXPECT_EQ(rotulo.text(), "");
    EXPECT_TRUE(roteiro.mensagens().empty());
    // A query that fails is reported, unlike one that finds no row, which stays silent. Only the
    // start of the message is compared, as the rest depends on the error.
    buscanoexitedit("select nada from naoexiste", &texto, &rotulo);
    ASSERT_EQ(roteiro.mensagens().size(), 1u);
    EXPECT_TRUE(roteiro.mensagens()[0].texto.startsWith("Erro ao consultar no exit: "));
}

TEST(Corhex, BlueGreenRedAsTheSettingsStoreThem)
{
    // The mixed colour shows the byte order: red 12, green 34, blue 56 come out as 563412. Black
    // checks that zeros are padded to six digits, and the HSV white that a colour held in another
    // model is converted to RGB first.
    const std::pair<QColor, const char *> casos[] = {
        {Qt::red, "$0000ff"},
        {Qt::blue, "$ff0000"},
        {QColor(0x12, 0x34, 0x56), "$563412"},
        {QColor(Qt::white).toHsv(), "$ffffff"},
        {Qt::black, "$000000"},
    };
    for (const auto &[cor, esperado] : casos) {
        QString saida;
        corhex(cor, saida);
        EXPECT_EQ(saida, esperado);
    }
}
