/*
 * Drives the modal lookup dialog with simulated keys and clicks, then checks the SQL it builds,
 * the rows it lists, where the focus lands and what it hands back. A dialog test sets up a
 * fixture, fills the global options a caller would fill, and registers a script that runs while
 * the modal call is in progress. Control returns to the test once the script has closed the
 * dialog, and the results are read from globals such as retornoconsulta and filtroconsulta. The
 * options and the script must therefore be in place before mostraconsulta or abreconsulta is
 * called. The last test leaves the dialog out and checks the row count that runs beside an open
 * list.
 */
#include "dataset.h"
#include "fixturasfilas.h"
#include "gravacao.h"
#include "modal.h"
#include "sqltext.h"
#include "testsupport/instalacao.h"
#include "testsupport/roteiro.h"
#include "uconsulta.h"
#include "ugeral.h"
#include "widgets/evdateedit.h"
#include "widgets/evdbgrid3d.h"
#include "widgets/speedbutton.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Has no where clause, so a test can append its own; the SQL checks rebuild the expected statement
// from this same text.
const QString colunas =
    QStringLiteral("select codigo,nome,nomefantasia,vendedor,cpf,codloja,foneresidencial,"
                   "fonecontato,fonemovel,data,valor from pessoas");

// Answers the lookup the way the operator would, with the keys given.
class Operador
{
public:
    // The handler captures this, so the object has to live until the modal call returns. The cast
    // to Tfconsulta is unchecked: no other kind of dialog may open while the handler is installed.
    explicit Operador(std::function<void(Tfconsulta &)> teclas)
    {
        definerespostamodal([this, teclas](QDialog &d) {
            auto &f = static_cast<Tfconsulta &>(d);
            f.show();
            // The focus checks in the scripts depend on the window being active, so no key is sent
            // before that.
            EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
            ++mostrado;
            teclas(f);
            // A script has to end with a key or click that closes the dialog; its result then goes
            // back to the modal caller as if exec had returned it.
            EXPECT_TRUE(f.isHidden()) << "the lookup is still open";
            return f.result();
        });
    }
    // Removes the handler, which would otherwise keep a pointer to a destroyed object.
    ~Operador() { definerespostamodal({}); }
    int mostrado = 0;
};

struct Consulta
{
    // Declared first so that it is built before the message script and the fixture data, and
    // destroyed last.
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    Consulta()
    {
        rodafixtura("consulta.sql");
        // A fixed business date keeps the date checks stable: the DATA field is expected to offer
        // 01/02/2024.
        geral->datahoje = QDate(2024, 2, 1);
        // The condition is never true, so the lookup opens with an empty list and any rows a
        // script sees come from its own search.
        instrucaoconsulta = colunas + " where 1=2";
        instrucaobase = colunas;
    }
    // The settings of the logged-in user that the lookup reads.
    static void parametros(const QString &param123, const QString &param152)
    {
        // Builds a one-row table afresh on each call, so a test may switch the settings between
        // two lookups. In the tests below, PARAM123 turns on searching while typing and PARAM152
        // adds the trade name to the search.
        Dataset &p = geral->clientparam2;
        p.createDataSet({"PARAM123", "PARAM152"});
        p.append();
        p.setField("PARAM123", param123);
        p.setField("PARAM152", param152);
        p.post();
    }
};

// The keys go straight to the field whatever has the focus, and they add to the text already
// there, so callers clear the field before a second search.
void digita(Tfconsulta &f, const QString &texto)
{
    QTest::keyClicks(f.campo, texto);
    QTest::keyClick(f.campo, Qt::Key_Return);
}

} // namespace

TEST(Tfconsulta, BeginningWithTheSellerRestrictionAndEnterChooses)
{
    Consulta c;
    vendedorconsulta = "12";
    campopadraoconsulta = "NOME";
    condicaoconsulta = "codloja=2";
    Operador op([](Tfconsulta &f) {
        EXPECT_TRUE(f.qualquer->isChecked());
        EXPECT_EQ(f.listadecampos->currentText(), "NOME");
        EXPECT_EQ(f.focusWidget(), f.campo);
        f.inicio->click();
        digita(f, "ab");
        // The typed text is searched in capitals. With inicio chosen, ab becomes 'AB%'; with
        // qualquer, a becomes '%A%'. The seller and the caller's extra condition follow, and the
        // order comes last.
        EXPECT_EQ(f.instru,
                  colunas + " where NOME like 'AB%' and vendedor=12 and codloja=2 ORDER BY NOME");
        EXPECT_EQ(f.filtrosemorder, " where NOME like 'AB%' and vendedor=12 and codloja=2");
        EXPECT_EQ(f.Label3->text(), "Somente os clientes do Vendedor: 12");
        EXPECT_EQ(f.client_consulta.recordCount(), 1);
        EXPECT_EQ(f.registros->text(), "Nº de registros: 1");
        EXPECT_EQ(f.focusWidget(), f.grade);
        // The extra condition served one search: the next one lists every store again.
        f.qualquer->click();
        f.campo->clear();
        digita(f, "a");
        EXPECT_EQ(f.instru, colunas + " where NOME like '%A%' and vendedor=12 ORDER BY NOME");
        EXPECT_EQ(f.client_consulta.recordCount(), 3);
        QApplication::processEvents(); // the layout takes the new texts
        // The list is sorted by name and starts on its first row, so one Down selects the second
        // of the three, whose codigo is 4.
        QTest::keyClick(f.grade, Qt::Key_Down);
        QTest::keyClick(f.grade, Qt::Key_Return);
    });
    EXPECT_EQ(mostraconsulta(), QDialog::Accepted);
    EXPECT_EQ(op.mostrado, 1);
    // The codigo of the chosen row comes back as text, in both globals.
    EXPECT_EQ(retornoconsulta, "4");
    EXPECT_EQ(geral->resultadoconsulta, "4");
    EXPECT_EQ(fconsulta, nullptr);
    // Every option of the caller is gone: the next lookup starts from the defaults.
    for (const QString *v :
         {&vendedorconsulta, &campopadraoconsulta, &condicaoconsulta, &campoordem2, &ordemconsulta})
        EXPECT_TRUE(v->isEmpty());
    EXPECT_TRUE(c.roteiro.mensagens().empty());
}

TEST(Tfconsulta, ApostrophesNothingFoundAndBadSql)
{
    Consulta c;
    Operador op([](Tfconsulta &f) {
        digita(f, "d'avila");
        // The apostrophe is doubled so that it stays inside the SQL literal: d'avila is searched
        // as D''AVILA.
        EXPECT_TRUE(f.instru.endsWith(" where NOME like '%D''AVILA%' ORDER BY NOME"));
        EXPECT_EQ(f.client_consulta.recordCount(), 1);

        // The search that found a row moved the focus to the grid; it is put back so that the
        // check after the failed search starts from the field.
        f.campo->setFocus();
        f.campo->clear();
        digita(f, "ZZZ");
        EXPECT_EQ(f.controle_achou, "NAO");
        EXPECT_EQ(f.campo->text(), "");
        EXPECT_EQ(f.focusWidget(), f.campo);

        // a text the database's code page cannot hold finds nothing, with no SQL error
        f.campo->setText(QString::fromUtf8("\xF0\x9F\x98\x80") + QChar(0));
        QTest::keyClick(f.campo, Qt::Key_Return);
        EXPECT_EQ(f.controle_achou, "NAO");
        EXPECT_EQ(f.campo->text(), "");

        // A condition whose value the column cannot take.
        f.condicao->click();
        f.operador->setCurrentIndex(f.operador->findText("> Maior que"));
        // Only the symbol and a blank are kept from the chosen entry. The condition is then field,
        // symbol and quoted value: CODIGO, "> " and 'X' give CODIGO> 'X'.
        EXPECT_EQ(f.pesquisadata, "> ");
        f.listadecampos->setCurrentIndex(f.listadecampos->findText("DATA"));
        EXPECT_EQ(f.campo->text(), "01/02/2024"); // the business date
        f.listadecampos->setCurrentIndex(f.listadecampos->findText("CODIGO"));
        f.campo->setText("X");
        QTest::keyClick(f.campo, Qt::Key_Return);
        // A statement the database refuses leaves the list closed and the field empty, but the
        // dialog stays open, so Escape is still needed to end it.
        EXPECT_FALSE(f.client_consulta.active());
        EXPECT_EQ(f.campo->text(), "");
        QTest::keyClick(f.campo, Qt::Key_Escape);
    });
    mostraconsulta();
    const auto textos = c.roteiro.textos();
    // Two empty searches and one refused statement; the d'avila search found its row and showed
    // nothing.
    ASSERT_EQ(textos.size(), 3u);
    EXPECT_EQ(textos[0], "Não achei registros com os parâmetros indicados");
    EXPECT_EQ(textos[1], "Não achei registros com os parâmetros indicados");
    EXPECT_TRUE(textos[2].startsWith("Esta consulta contém erro, Verifique o parâmetro correto e "
                                     "tente novamente: "));
    QFile log(c.inst.arquivo("logerros.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log keeps the statement that failed, not just the error text.
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(" where CODIGO> 'X'"));
}

TEST(Tfconsulta, EscapeLeavesWithoutAChoiceAndInsertAsksForANewRecord)
{
    Consulta c;
    // Five ways to leave without choosing a row. Return on an empty grid is one of them, since
    // there is no row to return.
    enum Saida { EscCampo, EscGrade, EscLista, Insere, EnterVazio };
    for (Saida s : {EscCampo, EscGrade, EscLista, Insere, EnterVazio}) {
        // A marker that shows which exits write the global: only Insert replaces it, with INCLUIR.
        geral->resultadoconsulta = "ANTES";
        // Set again on each turn because the dialog empties it once the button has taken the text.
        geral->titulobotaoinserir = "Incluir Cliente";
        // Only the Return case needs an empty grid; the others open with rows, so leaving without
        // a choice is not just the effect of an empty list.
        instrucaoconsulta = s == EnterVazio ? colunas + " where 1=2" : colunas;
        Operador op([s](Tfconsulta &f) {
            EXPECT_TRUE(f.pnl_botaoinsere->isVisible());
            EXPECT_EQ(f.binsere->text(), "Incluir Cliente   ");
            EXPECT_TRUE(geral->titulobotaoinserir.isEmpty());
            switch (s) {
            case EscCampo:
                QTest::keyClick(f.campo, Qt::Key_Escape);
                break;
            case EscGrade:
                f.grade->setFocus();
                QTest::keyClick(f.grade, Qt::Key_Escape);
                break;
            case EscLista:
                f.listadecampos->setFocus();
                QTest::keyClick(f.listadecampos, Qt::Key_Escape);
                EXPECT_EQ(f.controle_achou, "NAO");
                break;
            case Insere:
                f.grade->setFocus();
                QTest::keyClick(f.grade, Qt::Key_Insert);
                break;
            case EnterVazio:
                f.grade->setFocus();
                QTest::keyClick(f.grade, Qt::Key_Return);
                break;
            }
        });
        EXPECT_EQ(mostraconsulta(), QDialog::Rejected) << s;
        EXPECT_TRUE(retornoconsulta.isEmpty()) << s;
        EXPECT_EQ(geral->resultadoconsulta, s == Insere ? "INCLUIR" : "ANTES") << s;
    }
    EXPECT_TRUE(c.roteiro.mensagens().empty());
}

TEST(Tfconsulta, TaxNumbersDatesAndSearchAsYouType)
{
    Consulta c;
    Consulta::parametros("True", "FALSE");
    Operador op([](Tfconsulta &f) {
        QTest::keyClicks(f.campo, "ma");
        EXPECT_TRUE(f.instru.isEmpty()); // two characters do not search yet
        QTest::keyClicks(f.campo, "r");
        EXPECT_TRUE(f.instru.endsWith(" where NOME like '%MAR%' ORDER BY NOME"));
        EXPECT_EQ(f.client_consulta.recordCount(), 2);
        EXPECT_TRUE(f.ligadinamica);
        EXPECT_EQ(f.focusWidget(), f.campo); // the operator goes on typing
        QTest::keyClick(f.campo, Qt::Key_Escape);
    });
    mostraconsulta();
    EXPECT_TRUE(c.roteiro.mensagens().empty());

    // With searching while typing off, the digits below wait for Return.
    Consulta::parametros("False", "FALSE");
    Operador op2([](Tfconsulta &f) {
        f.listadecampos->setCurrentIndex(f.listadecampos->findText("CPF"));
        digita(f, "12345678901");
        // Eleven digits are rewritten with the usual punctuation: 12345678901 becomes
        // 123.456.789-01.
        EXPECT_EQ(f.campo->text(), "123.456.789-01");
        EXPECT_EQ(f.client_consulta.recordCount(), 1);

        f.campo->setFocus();
        f.campo->clear();
        // Kept to prove that the next entry, too short for a tax number, is cleared without
        // building a new statement.
        const QString antes = f.instru;
        digita(f, "12");
        EXPECT_EQ(f.campo->text(), "");
        EXPECT_EQ(f.instru, antes); // nothing searched

        f.listadecampos->setCurrentIndex(f.listadecampos->findText("DATA"));
        // Choosing DATA fills in the business date, which would otherwise mix with the typed one.
        f.campo->clear();
        digita(f, "31/01/2024");
        EXPECT_TRUE(f.exata->isChecked());
        // The date is typed day first and sent month first, 31/01/2024 as '01/31/2024'. The exact
        // comparison carries no ORDER BY.
        EXPECT_TRUE(f.instru.endsWith(" where DATA = '01/31/2024'"));
        EXPECT_EQ(f.client_consulta.recordCount(), 1);
        QTest::keyClick(f.grade, Qt::Key_Return);
    });
    mostraconsulta();
    EXPECT_EQ(retornoconsulta, "1");
}

TEST(Tfconsulta, PhonesSearchTheirDigitsWithinTheStore)
{
    Consulta c;
    // Makes the lookup open on the phone panel with the focus in its field; the lookup turns it
    // off again, as checked at the end.
    geral->abretelefone = true;
    geral->codigogeraldaloja = 1;
    Operador op([](Tfconsulta &f) {
        // Limits the phone search to the current store, so it has to be set before Return is
        // pressed.
        f.pesqloja = "S";
        EXPECT_TRUE(f.pesqtelefone->isVisible());
        EXPECT_EQ(f.focusWidget(), f.telefone);
        QTest::keyClicks(f.telefone, "(11) 3333");
        // Brackets and blanks are dropped as they are typed, so (11) 3333 leaves 113333.
        EXPECT_EQ(f.telefone->text(), "113333");
        QTest::keyClick(f.telefone, Qt::Key_Return);
        EXPECT_FALSE(f.pesqtelefone->isVisible());
        // Both phones hold 113333; only the one of this store is listed.
        EXPECT_EQ(f.client_consulta.recordCount(), 1);
        EXPECT_EQ(f.client_consulta.fieldByName("codigo").asInteger(), 1);
        EXPECT_TRUE(f.movimento.isEmpty());
        EXPECT_TRUE(f.telefone->text().isEmpty());
        QTest::keyClick(f.grade, Qt::Key_Return);
    });
    mostraconsulta();
    EXPECT_EQ(retornoconsulta, "1");
    EXPECT_FALSE(geral->abretelefone);
    EXPECT_TRUE(c.roteiro.mensagens().empty());
}

TEST(Tfconsulta, TradeNameAndTheFilterButton)
{
    Consulta c;
    Consulta::parametros("FALSE", "TRUE");
    Operador op([](Tfconsulta &f) {
        // Set by hand because this test calls mostraconsulta directly; abreconsulta is what turns
        // it on for clientes.
        f.consultaclientes = true;
        f.inicio->click();
        digita(f, "abr");
        // ABRAAO by name, ANA MARIA by her trade name ABRIL.
        EXPECT_EQ(f.client_consulta.recordCount(), 2);
        // The trade name condition is left out here, although it took part in the search.
        EXPECT_EQ(f.filtrosemorder, " where NOME like 'ABR%'");
        f.BFILTRAR->click();
    });
    mostraconsulta();
    EXPECT_EQ(filtroconsulta,
              " where NOME like 'ABR%' or (nomefantasia like 'ABR%') ORDER BY NOME");
    EXPECT_EQ(filtroconsultasemorder, " where NOME like 'ABR%'");
    // The filter button also returns the current row, besides the two filter texts.
    EXPECT_EQ(retornoconsulta, "3");

    Operador op2([](Tfconsulta &f) { f.BFILTRAR->click(); });
    mostraconsulta();
    EXPECT_EQ(c.roteiro.textos().back(),
              "Não há parâmetros para pesquisa! Vou trazer todos os registros");
    // With no search made, the empty text between the wildcards gives '%%%', which matches any
    // name that is not null.
    EXPECT_EQ(filtroconsulta, " where NOME like '%%%' ORDER BY NOME");
}

TEST(Tfconsulta, AbreconsultaAndAStartQueryThatFails)
{
    Consulta c;
    Operador op([](Tfconsulta &f) {
        EXPECT_EQ(f.titulo->text(), "Consulta de clientes");
        EXPECT_TRUE(f.consultaclientes);
        EXPECT_EQ(f.client_consulta.recordCount(), 5); // a start query may list everything
        QTest::keyClick(f.campo, Qt::Key_Escape);
    });
    EXPECT_TRUE(abreconsulta(colunas, colunas, "clientes", "Consulta de clientes"));
    EXPECT_EQ(instrucaobase, colunas);

    Operador op2([](Tfconsulta &f) {
        EXPECT_FALSE(f.client_consulta.active());
        EXPECT_EQ(f.listadecampos->count(), 0);
        f.bsai->click();
    });
    // A start query that fails still counts as a lookup shown: the call returns true and the
    // dialog opens with no fields to choose from.
    EXPECT_TRUE(abreconsulta("select * from naoexiste", "select * from naoexiste", "x", "X"));
    ASSERT_EQ(c.roteiro.textos().size(), 1u);
    EXPECT_TRUE(c.roteiro.textos()[0].startsWith("Erro ao abrir a consulta: "));
}

TEST(Tfconsulta, ReadsALargeTableInRowSets)
{
    Consulta c;
    QString bloco;
    // Codes run from 11 to 1010 and names from P0001 to P1000. With the fixture's five people,
    // that makes 1005 rows.
    for (int i = 1; i <= 1000; ++i)
        bloco += QStringLiteral("insert into pessoas (codigo, nome) values (%1, 'P%2');")
                     .arg(i + 10)
                     .arg(i, 4, 10, QChar('0'));
    ASSERT_TRUE(gravacaodebloco(bloco));
    // Sorted by code, so the last row is known to be 1010.
    instrucaoconsulta = "select codigo,nome from pessoas order by codigo";
    Operador op([](Tfconsulta &f) {
        EXPECT_EQ(f.client_consulta.recordCount(), Tfconsulta::linhasporleitura);
        // The database counts the rows not read yet once the first ones show.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return f.registros->text() == "Nº de registros: 1005"; }));
        f.grade->setFocus();
        QTest::keyClick(f.grade, Qt::Key_End, Qt::ControlModifier);
        // Ctrl+End fetches more rows than the first set; the ultimo button then reads through to
        // the end, all 1005.
        EXPECT_GT(f.client_consulta.recordCount(), Tfconsulta::linhasporleitura);
        f.ultimo->click();
        EXPECT_EQ(f.client_consulta.recordCount(), 1005);
        QTest::keyClick(f.grade, Qt::Key_Return);
    });
    mostraconsulta();
    EXPECT_EQ(retornoconsulta, "1010");
}

TEST(Tfconsulta, ThePreSaleLookupRemembersTheField)
{
    Consulta c;
    ASSERT_TRUE(gravabanco("recreate table orcas (numero integer, nome varchar(20), vendedor "
                           "integer, os_placacarro varchar(8))"));
    instrucaoconsulta = "select numero,nome,vendedor,os_placacarro from orcas";
    instrucaobase = instrucaoconsulta;
    Operador op([](Tfconsulta &f) {
        // Choosing the field is enough: it is written to the file even though the lookup is left
        // with Escape and nothing is searched.
        f.listadecampos->setCurrentIndex(f.listadecampos->findText("OS_PLACACARRO"));
        QTest::keyClick(f.campo, Qt::Key_Escape);
    });
    mostraconsulta();
    QFile f(c.inst.arquivo("pesorca.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()).trimmed(), "OS_PLACACARRO");
}

TEST(Tfconsulta, ADateRangeFromTheOperatorList)
{
    Consulta c;
    Operador op([](Tfconsulta &f) {
        f.listadecampos->setCurrentIndex(f.listadecampos->findText("DATA"));
        f.condicao->click();
        // This entry opens a panel with two dates in place of a single value. Return in the first
        // date moves to the second, and Return there runs the search.
        f.operador->setCurrentIndex(f.operador->findText("DATA"));
        EXPECT_TRUE(f.paineldata->isVisible());
        EXPECT_EQ(f.focusWidget(), f.datainicial);
        QTest::keyClicks(f.datainicial, "31012024");
        QTest::keyClick(f.datainicial, Qt::Key_Return);
        EXPECT_EQ(f.focusWidget(), f.datafinal);
        QTest::keyClicks(f.datafinal, "01022024");
        QTest::keyClick(f.datafinal, Qt::Key_Return);
        EXPECT_FALSE(f.paineldata->isVisible());
        // The digits are typed without separators, day first: 31012024 and 01022024 become
        // '01/31/2024' and '02/01/2024'. Both ends belong to the range.
        EXPECT_TRUE(f.instru.endsWith(" where DATA between '01/31/2024' and '02/01/2024'"));
        EXPECT_EQ(f.client_consulta.recordCount(), 2);
        EXPECT_TRUE(f.pesquisadata.isEmpty());
        QTest::keyClick(f.grade, Qt::Key_Escape);
    });
    mostraconsulta();
    EXPECT_TRUE(c.roteiro.mensagens().empty());
}

// The count of a list still being read runs on a connection of its own, in a session set as
// the list's: on a MySQL server its mode, texts and lock wait are the ones the till set on the
// list's connection, whatever the server's own (a backslash of the list's text, doubled for the
// list's session, counts the same there).
TEST(Tfconsulta, TheCountOfAListOnMySqlRunsInASessionSetAsTheListsOwn)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "no MariaDB server for this run";
    InstalacaoTeste inst;
    const BancoMysqlTeste banco(QStringLiteral("contagem"));
    ServidorMysql::doAmbiente().aponta(geral->pdv, banco.nome);
    ASSERT_TRUE(gravaservidor(QStringLiteral("create table t (codigo integer)")));
    ASSERT_TRUE(gravaservidor(QStringLiteral("insert into t values (1),(2),(3)")));
    Dataset sessao(&geral->pdv);
    // Read through the list's own connection, to be compared with what the count's session
    // reports.
    sessao.open(QStringLiteral("select @@session.sql_mode as modo, "
                               "@@session.innodb_lock_wait_timeout as espera, "
                               "@@session.character_set_client as conjunto"));
    Dataset lista(&geral->pdv);
    // One row at a time leaves rows unread, so the list is still open on its connection when the
    // count is asked for.
    lista.setRowsetSize(1);
    lista.open(QStringLiteral("select codigo from t order by codigo"));
    ASSERT_FALSE(lista.sourceEof());
    QLabel rotulo;
    // how many of the list's session settings the count's session shares
    mostracontagem(
        lista, rotulo,
        "select (@@session.sql_mode=" + quoted(sessao["modo"].asString()) +
            ")+(@@session.innodb_lock_wait_timeout=" + sessao["espera"].asString() +
            ")+(@@session.character_set_client=" + quoted(sessao["conjunto"].asString()) + ")");
    // Each comparison yields 1 when the setting matches, so 1+1+1 shows as 3 and a single
    // difference would show as 2. The number arrives later, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rotulo.text() == "Nº de registros: 3"; }))
        << rotulo.text().toStdString();
    lista.close();
}
