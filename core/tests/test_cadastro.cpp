/*
 * Checks how a form's controls are saved to a table row, loaded back, cleared, disabled and moved
 * through a dataset. Controls and columns are tied by object name: a leading "t" is dropped and
 * the rest names the column. Most tests create the OLEO table, fill a small form, call one routine
 * and then look at the row, the SQL that ran and the messages shown. The operator's answers are
 * queued before the call that asks for them. The connection, the store number and the last filter
 * are shared globals, so an installation has to be set up first wherever the database is used.
 */
#include "cadastro.h"
#include "fixturasfilas.h"
#include "gravacao.h"
#include "testsupport/instalacao.h"
#include "testsupport/roteiro.h"
#include "uconsulta.h"
#include "ugeral.h"
#include "widgets/evcheckbox.h"
#include "widgets/evdateedit.h"
#include "widgets/evnumedit.h"
#include "widgets/evzeroedit.h"
#include "widgets/speedbutton.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A registration form as the forms build theirs: a caption first, then the controls of the
// row, one of them inside a panel.
struct Formulario
{
    // Parent, directly or through the panel, of the widgets below, which are freed along with it;
    // it is therefore declared first.
    QWidget form;
    // Created first so that it holds the first place among the children. The order of creation
    // matters, because the saved columns follow it: CODIGO, NOME, ATIVO, VALOR, DATA.
    QLabel *legenda = new QLabel("tlegenda", &form);
    QLineEdit *tcodigo = new QLineEdit(&form);
    QLineEdit *tnome = new QLineEdit(&form);
    TEvCheckBox *tativo = new TEvCheckBox(&form);
    QWidget *painel = new QWidget(&form);
    // This control and the date sit inside the panel, so they are found just if the search goes
    // below the form's direct children.
    TEvNumEdit *tvalor = new TEvNumEdit(painel);
    TEvDateEdit *tdata = new TEvDateEdit(painel);

    Formulario()
    {
        // The routines work by object name, so a control left unnamed here would have no column to
        // go to.
        for (auto [w, nome] :
             std::initializer_list<std::pair<QWidget *, const char *>>{{legenda, "tlegenda"},
                                                                       {tcodigo, "tcodigo"},
                                                                       {tnome, "tnome"},
                                                                       {tativo, "tativo"},
                                                                       {painel, "painel"},
                                                                       {tvalor, "tvalor"},
                                                                       {tdata, "tdata"}})
            w->setObjectName(nome);
    }
};

// Every statement the writers run, in order.
struct Escuta
{
    // Holds the text of each statement as it was handed to the hook, for comparison with the exact
    // SQL expected.
    std::vector<QString> sql;
    Escuta()
    {
        // The hook captures this object, so it must not outlive it; the destructor takes it away.
        defineganchogravacao([this](const QString &s) { sql.push_back(s); });
    }
    // Without this, a later write would call a hook whose list no longer exists.
    ~Escuta() { defineganchogravacao({}); }
};

// Recreates the table empty. Tests depend on the integer primary key, which refuses a second row
// with the same code and a key that is not a number. A failed assertion here leaves this helper
// and marks the test as failed.
void criaoleo()
{
    // OLEO is one of the store's tables; the template may not have it yet.
    ASSERT_TRUE(gravabanco("recreate table OLEO (codigo integer not null primary key, "
                           "nome varchar(30), ativo varchar(5), valor double precision, data date, "
                           "obs varchar(100), codloja integer)"));
}

int contaoleo()
{
    Dataset d(&geral->conexao);
    d.open("select count(*) from oleo");
    return d.field(0).asInteger();
}

} // namespace

// Saves the same key twice: the first call finds no row and inserts, the second finds it and
// updates.
TEST(Gravaregistro, InsertsWithTheStoreAndUpdatesWithoutIt)
{
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    criaoleo();
    // The insert appends this number as CODLOJA although the form has no such control.
    geral->codigogeraldaloja = 3;
    Formulario f;
    f.tcodigo->setText("7");
    f.tnome->setText("D'ÁVILA");
    f.tativo->setChecked(true);
    // The raw value counts ten-thousandths, so 125000 is 12.5.
    f.tvalor->setValue(Money::fromRaw(125000));
    // A date of zeros stands for no date and has to be saved as null.
    f.tdata->setText("00/00/0000");

    // Starts listening after the table is created, so that just the statements of the saves are
    // counted.
    Escuta escuta;
    ASSERT_TRUE(
        gravaregistro("oleo", f.form, "CODIGO", false, false, false, "", false, false, "7"));
    ASSERT_EQ(escuta.sql.size(), 1u);
    // The apostrophe is doubled, the check box goes in as a bare True, and OBS is absent because
    // no control carries that name.
    EXPECT_EQ(escuta.sql[0], "insert into OLEO(CODIGO,NOME,ATIVO,VALOR,DATA,CODLOJA) "
                             "VALUES('7','D''ÁVILA',True,12.5,null,3)");
    // the row loads back as saved, the box checked
    const auto carrega = [] {
        // Loads into a new form, so that values still held by the one that was saved cannot make
        // the check pass.
        Formulario lido;
        Dataset d(&geral->conexao);
        d.open("select * from oleo where codigo=7");
        carregacampos(d, lido.form);
        return std::pair{lido.tnome->text(), lido.tativo->isChecked()};
    };
    EXPECT_EQ(carrega(), std::pair(QStringLiteral("D'ÁVILA"), true));

    f.tnome->setText("BIA");
    f.tativo->setChecked(false);
    f.tvalor->limpa();
    f.tdata->setDate(QDate(2026, 12, 31));
    ASSERT_TRUE(
        gravaregistro("OLEO", f.form, "CODIGO", false, false, false, "", false, false, "7"));
    ASSERT_EQ(escuta.sql.size(), 2u);
    // The date is written as month/day/year and the cleared amount as 0. CODLOJA is not part of
    // the update, so the row keeps store 3, as checked below.
    EXPECT_EQ(escuta.sql[1], "update OLEO set CODIGO='7',NOME='BIA',ATIVO=False,VALOR=0,"
                             "DATA='12/31/2026' where CODIGO=7");

    Dataset d(&geral->conexao);
    d.open("select * from oleo");
    ASSERT_EQ(d.recordCount(), 1);
    EXPECT_EQ(d["nome"].asString(), "BIA");
    EXPECT_EQ(d["ativo"].asString().toUpper(), "FALSE");
    EXPECT_EQ(d["data"].asDate(), QDate(2026, 12, 31));
    EXPECT_EQ(d["codloja"].asInteger(), 3);
    EXPECT_EQ(carrega(), std::pair(QStringLiteral("BIA"), false));
    EXPECT_TRUE(roteiro.mensagens().empty());
}

// On a MySQL database a row saved from a form loads back as it was typed: an apostrophe, a
// backslash (an escape to MySQL), a "%" and characters outside Latin-1, and a check box, which
// MySQL would keep as 1 or 0 from a bare True or False.
TEST(Gravaregistro, AFormSavedOnMySqlLoadsBackAsTyped)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "sem servidor MySQL";
    InstalacaoTeste inst;
    const BancoMysqlTeste banco("cadastro");
    MensageiroRoteiro roteiro;
    ServidorMysql::doAmbiente().aponta(geral->conexao, banco.nome);
    // Set apart from the connection: this tells the code that builds the SQL which database it is
    // writing for.
    geral->tipobancodedados = 2;
    // Spelled out here instead of calling `criaoleo()`, whose "recreate table" is a Firebird
    // statement.
    ASSERT_TRUE(gravabanco("create table OLEO (codigo integer not null primary key, "
                           "nome varchar(40), ativo varchar(5), valor double precision, data date, "
                           "obs varchar(100), codloja integer)"));
    const QString nome = QStringLiteral("D'AGUA \\ 50% € — ÇÃO");
    Formulario f;
    f.tcodigo->setText("7");
    f.tnome->setText(nome);
    f.tativo->setChecked(true);
    ASSERT_TRUE(
        gravaregistro("oleo", f.form, "CODIGO", false, false, false, "", false, false, "7"));

    // Declared outside the lambda so that, after a load, the test can also read the column as it
    // was stored.
    Dataset d(&geral->conexao);
    const auto carrega = [&] {
        Formulario lido;
        d.open("select * from oleo where codigo=7");
        carregacampos(d, lido.form);
        return std::pair{lido.tnome->text(), lido.tativo->isChecked()};
    };
    EXPECT_EQ(carrega(), std::pair(nome, true));
    // The stored word matters as well as the loaded box: the column holds the text "TRUE", not the
    // 1 that a bare True would leave.
    EXPECT_EQ(d["ativo"].asString(), "TRUE");

    // an update, and a box left unchecked
    f.tnome->setText(nome + "\\'");
    // The name now ends in a backslash followed by an apostrophe. Each has to be escaped by
    // itself, or the backslash could change how the closing quotes are read.
    f.tativo->setChecked(false);
    ASSERT_TRUE(
        gravaregistro("oleo", f.form, "CODIGO", false, false, false, "", false, false, "7"));
    EXPECT_EQ(carrega(), std::pair(nome + "\\'", false));
    EXPECT_EQ(d["ativo"].asString(), "FALSE");
    EXPECT_TRUE(roteiro.mensagens().empty());

    // a box a MySQL database kept as 1 loads checked
    ASSERT_TRUE(gravabanco("update oleo set ativo='1'"));
    // Just the box is compared, since the row was changed directly in the table.
    EXPECT_TRUE(carrega().second);
}

// Covers the optional steps around a save: the question to the operator, the queueing of the
// statement for the other machines and the audit entry.
TEST(Gravaregistro, ConfirmsBroadcastsAndAudits)
{
    InstalacaoTeste inst({.trafego = true});
    InicioFalso inicio;
    MensageiroRoteiro roteiro;
    criaoleo();
    rodafixtura("maquinas.sql");
    Formulario f;
    f.tcodigo->setText("8");
    f.tnome->setText("ANA");

    // Answers are queued ahead of the call that asks. With a "no" the save returns false and
    // writes nothing.
    roteiro.responde(false);
    EXPECT_FALSE(
        gravaregistro("oleo", f.form, "CODIGO", false, false, true, "OLEO 8", true, true, "8"));
    EXPECT_EQ(contaoleo(), 0);
    roteiro.responde(true);
    EXPECT_TRUE(
        gravaregistro("oleo", f.form, "CODIGO", false, false, true, "OLEO 8", true, true, "8"));
    EXPECT_EQ(contaoleo(), 1);
    // One question for each call and nothing else: a save that works shows no message of its own.
    ASSERT_EQ(roteiro.mensagens().size(), 2u);
    EXPECT_EQ(roteiro.mensagens()[0].titulo, "Confirmação de gravação");
    EXPECT_EQ(roteiro.mensagens()[0].texto, "Confirma a gravação desse registro ? ");

    Dataset d(&geral->conexao);
    d.open("select comandos from regpdv");
    EXPECT_GT(d.recordCount(), 0);
    EXPECT_TRUE(d["comandos"].asString().startsWith("insert into OLEO(CODIGO,NOME"));
    d.open("select historico from auditoria");
    // A single entry, although the save was tried twice: the refused attempt is not audited. The
    // entry ends with the action and the description passed in, "INCLUIU OLEO 8".
    ASSERT_EQ(d.recordCount(), 1);
    EXPECT_TRUE(d["historico"].asString().endsWith("INCLUIU OLEO 8"));
}

// The key is given apart from the form, and a bad one must not reach other rows: a blank key is
// refused with a message, and one that holds SQL is treated as a plain value.
TEST(Gravaregistro, RefusesABlankKeyAndNeverRunsAKeyAsSql)
{
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    criaoleo();
    ASSERT_TRUE(gravacaodebloco("insert into oleo(codigo,nome) values(1,'A');"
                                "insert into oleo(codigo,nome) values(2,'B');"));
    Formulario f;
    f.tcodigo->setText("1");
    f.tnome->setText("TODOS");
    // Disabled beforehand so the test can tell whether a refused save touches the state of the
    // controls.
    f.tdata->setEnabled(false);

    // A key made of spaces counts as blank.
    EXPECT_FALSE(
        gravaregistro("oleo", f.form, "CODIGO", false, false, false, "", false, false, "  "));
    ASSERT_EQ(roteiro.mensagens().size(), 1u);
    EXPECT_TRUE(roteiro.mensagens()[0].texto.startsWith(
        "   em branco, favor selecionar um registro para alteração"));
    EXPECT_FALSE(f.tdata->isEnabled()); // a refused save leaves the form as it was

    // Quoted, the key is only a text the integer column cannot hold.
    EXPECT_FALSE(
        gravaregistro("oleo", f.form, "CODIGO", false, false, false, "", false, false, "1 or 1=1"));
    Dataset d(&geral->conexao);
    d.open("select count(*) from oleo where nome='TODOS'");
    // Had the key run as a condition, "1 or 1=1" would have matched both rows and renamed them.
    EXPECT_EQ(d.field(0).asInteger(), 0);
    EXPECT_TRUE(
        roteiro.mensagens().back().texto.startsWith("Erro ao criar query (gravaregistro): "));
}

// The first flag asks for the write on the server before the local one. The message has to tell
// the operator which of the two went through.
TEST(Gravaregistro, ServerFirstWritesBothOrSaysWhichFailed)
{
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    criaoleo();
    Formulario f;
    f.tcodigo->setText("5");
    f.tnome->setText("SERVIDOR");
    // Without pdv.ini the server connection is the main database itself: the second write of
    // the same INSERT then fails on the key.
    EXPECT_FALSE(
        gravaregistro("oleo", f.form, "CODIGO", true, false, false, "", false, false, "5"));
    // The server's row stays after the local write fails; the first write is not undone.
    EXPECT_EQ(contaoleo(), 1);
    ASSERT_FALSE(roteiro.mensagens().empty());
    EXPECT_EQ(roteiro.mensagens().back().texto,
              "Gravei esses dados no Servidor! Mas Ocorreu um erro na gravação deste registro no "
              "banco local!");
}

// A key made of digits goes into the delete without quotes and any other key is quoted. Deletes
// that succeed are queued for the other machines in both forms.
TEST(Apagaregistro, BareOnlyForNumbersAndBroadcastEitherWay)
{
    InstalacaoTeste inst({.trafego = true});
    InicioFalso inicio;
    MensageiroRoteiro roteiro;
    criaoleo();
    rodafixtura("maquinas.sql");
    ASSERT_TRUE(gravabanco("recreate table UNIDADES2 (unidade varchar(6) not null primary key)"));
    ASSERT_TRUE(gravacaodebloco("insert into oleo(codigo,nome) values(1,'A');"
                                "insert into oleo(codigo,nome) values(2,'B');"
                                "insert into unidades2 values('KG');"
                                "insert into unidades2 values('UN');"));
    Escuta escuta;
    // Reads the queued statements in order. The same statement may be queued more than once, so
    // repeats are dropped before the comparison.
    auto regpdv = [] {
        Dataset d(&geral->conexao);
        d.open("select comandos from regpdv order by numero");
        QStringList l;
        for (d.first(); !d.eof(); d.next())
            l << d["comandos"].asString();
        l.removeDuplicates();
        return l;
    };

    roteiro.responde(true);
    // The operator agrees, yet the quoted text matches no code in the integer column, so both rows
    // stay and the failure is reported.
    EXPECT_FALSE(apagaregistro("oleo", "CODIGO", "1 or 1=1", true));
    EXPECT_EQ(contaoleo(), 2);
    EXPECT_EQ(roteiro.mensagens().back().texto,
              "Erro ao apagar o Registro, talvez ele já tenha sido apagado ou não foi selecionado");
    for (const QString &s : escuta.sql)
        EXPECT_FALSE(s.contains("=1 or 1=1")) << s.toStdString();

    // Declining leaves the row in place, with the key being valid this time.
    roteiro.responde(false);
    EXPECT_FALSE(apagaregistro("oleo", "CODIGO", "1", true));
    EXPECT_EQ(contaoleo(), 2);

    roteiro.responde(true);
    // The spaces around the table name are removed and the name is put in upper case, as the
    // queued statement shows.
    EXPECT_TRUE(apagaregistro(" oleo ", "CODIGO", "1", true));
    EXPECT_EQ(contaoleo(), 1);
    roteiro.responde(true);
    EXPECT_TRUE(apagaregistro("unidades2", "UNIDADE", "KG", true));
    // Exactly two statements: neither the failed delete nor the declined one was queued.
    EXPECT_EQ(regpdv(), QStringList({"delete from OLEO where CODIGO=1",
                                     "delete from UNIDADES2 where UNIDADE='KG'"}));

    // A blank key is refused before any row is touched, with a message asking for a record to be
    // selected.
    EXPECT_FALSE(apagaregistro("oleo", "CODIGO", " ", true));
    EXPECT_EQ(roteiro.mensagens().back().texto,
              "  inválido, favor selecionar um registro para exclusão");
}

// Builds one control of each kind and runs the letters in turn: "L" clears, "D" disables, "H"
// enables. The first child of the form is left out of it.
TEST(Estadocampos, ClearsDisablesAndEnablesEveryKindButTheFirst)
{
    QWidget form;
    auto *primeiro = new QLineEdit("fica", &form);
    primeiro->setObjectName("tprimeiro");
    auto *texto = new QLineEdit("a", &form);
    texto->setObjectName("ttexto");
    auto *memo = new QPlainTextEdit("m", &form);
    // The capital letter is deliberate: the prefix is recognized in either case.
    memo->setObjectName("Tmemo");
    auto *marca = new TEvCheckBox(&form);
    marca->setObjectName("tmarca");
    marca->setChecked(true);
    auto *lista = new QComboBox(&form);
    lista->setObjectName("tlista");
    // The blank entry at index 1 is the one chosen when the list is cleared, rather than no entry
    // at all.
    lista->addItems({"A", " ", "B"});
    auto *data = new TEvDateEdit(&form);
    data->setObjectName("tdata");
    data->setDate(QDate(2026, 1, 2));
    auto *numero = new TEvNumEdit(&form);
    numero->setObjectName("tnumero");
    numero->setValue(Money(5));
    auto *zeros = new TEvZeroEdit(&form);
    zeros->setObjectName("tzeros");
    zeros->setValor(12);
    auto *botao = new QPushButton(&form);
    botao->setObjectName("tbotao");
    auto *rapido = new TSpeedButton(&form);
    rapido->setObjectName("trapido");
    // Its name lacks the leading "t", so neither clearing nor disabling may reach it.
    auto *fora = new QLineEdit("fora", &form);
    fora->setObjectName("nome");

    estadocampos("L", form);
    EXPECT_EQ(primeiro->text(), "fica");
    EXPECT_EQ(texto->text(), "");
    EXPECT_EQ(memo->toPlainText(), "");
    EXPECT_FALSE(marca->isChecked());
    EXPECT_EQ(lista->currentIndex(), 1);
    EXPECT_FALSE(data->date().isValid());
    EXPECT_TRUE(numero->isZero());
    EXPECT_EQ(zeros->text(), "");
    EXPECT_EQ(fora->text(), "fora");

    estadocampos("D", form);
    for (QWidget *w :
         std::initializer_list<QWidget *>{texto, memo, marca, lista, data, numero, zeros, botao})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(primeiro->isEnabled());
    // A speed button is passed over when disabling, though "H" below does enable it.
    EXPECT_TRUE(rapido->isEnabled());
    EXPECT_TRUE(fora->isEnabled());
    // Disabled by hand, since "D" does not do it, to give "H" something to change.
    rapido->setEnabled(false);
    // An unknown letter changes nothing: the field disabled before stays disabled.
    estadocampos("X", form);
    EXPECT_FALSE(texto->isEnabled());
    estadocampos("H", form);
    for (QWidget *w : std::initializer_list<QWidget *>{texto, memo, marca, lista, data, numero,
                                                       zeros, botao, rapido})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
}

// Looks at the SQL text alone, without a database. Mode 1 builds the insert part and mode 2 the
// list for an update.
TEST(Montacomando, MemosTrimOnlyOnInsertAndOtherControlsSaveNothing)
{
    QWidget form;
    // Takes the first place among the children, so that the controls under test are not the form's
    // first one.
    new QLabel(&form);
    auto *memo = new QPlainTextEdit("  nota  ", &form);
    memo->setObjectName("tobs");
    auto *lista = new QComboBox(&form);
    lista->setObjectName("tuf");
    lista->addItems({"SP", "RJ"});
    lista->setCurrentIndex(1);
    // The zero-padded field and the button have proper names but give no column, and neither does
    // the data-bound date below.
    for (const char *nome : {"tzeros", "tbotao"}) {
        QWidget *w = QString(nome) == "tzeros" ? static_cast<QWidget *>(new TEvZeroEdit(&form))
                                               : new QPushButton(&form);
        w->setObjectName(nome);
    }
    auto *db = new TEvDBDateEdit(&form);
    db->setObjectName("tdatadb");
    QString saida;
    montacomando("clientes", form, saida, 1);
    // The closing parenthesis is left out on purpose: `gravaregistro` still adds the store number
    // before it, as in the ",3)" of the insert checked earlier.
    EXPECT_EQ(saida, "(OBS,UF) VALUES('nota','RJ'");
    montacomando("clientes", form, saida, 2);
    // The update keeps the spaces around the memo text that the insert trims. The string is
    // replaced, not extended, so nothing of the first result remains.
    EXPECT_EQ(saida, "OBS='  nota  ',UF='RJ'");
}

// Loads a full row into the usual form, then a form with a control whose column does not exist.
TEST(Carregacampos, LoadsEveryControlAndStopsAtAMissingColumn)
{
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    criaoleo();
    ASSERT_TRUE(gravabanco("insert into oleo(codigo,nome,ativo,valor,data,obs) "
                           "values(7,'ANA','True',12.5,'2026-03-04','x')"));
    // Left over from an earlier search, as it were; loading a record has to clear this shared
    // filter.
    filtroconsultasemorder = "where 1=1";
    Formulario f;
    Dataset d(&geral->conexao);
    d.open("select * from oleo");
    carregacampos(d, f.form);
    EXPECT_TRUE(filtroconsultasemorder.isEmpty());
    EXPECT_EQ(f.tcodigo->text(), "7");
    EXPECT_EQ(f.tnome->text(), "ANA");
    EXPECT_TRUE(f.tativo->isChecked());
    EXPECT_EQ(f.tvalor->value(), Money::fromRaw(125000));
    EXPECT_EQ(f.tdata->date(), QDate(2026, 3, 4));
    EXPECT_TRUE(roteiro.mensagens().empty());

    // The first widget is loaded too; a column the row lacks stops the loading there.
    QWidget outro;
    auto *primeiro = new QLineEdit(&outro);
    primeiro->setObjectName("tobs");
    auto *falta = new QLineEdit(&outro);
    falta->setObjectName("tnaoexiste");
    auto *depois = new QLineEdit("antes", &outro);
    depois->setObjectName("tnome");
    carregacampos(d, outro);
    EXPECT_EQ(primeiro->text(), "x");
    // The row does have a NOME, "ANA", so the old text shows that controls after the missing
    // column were not reached, while the one before it was already filled.
    EXPECT_EQ(depois->text(), "antes");
    ASSERT_EQ(roteiro.mensagens().size(), 1u);
    EXPECT_TRUE(roteiro.mensagens()[0].texto.startsWith("Erro ao carregar dados: "));
    // The column is told as it comes from the control's name, without the "t".
    EXPECT_TRUE(roteiro.mensagens()[0].texto.endsWith("  campo: naoexiste"));
}

// Steps through three rows with the movement codes, then opens a single row by its key.
TEST(Atualizaform, ReReadsMovesAndLoads)
{
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    criaoleo();
    ASSERT_TRUE(gravacaodebloco("insert into oleo(codigo,nome) values(1,'A');"
                                "insert into oleo(codigo,nome) values(2,'B');"
                                "insert into oleo(codigo,nome) values(3,'C');"));
    Formulario f;
    Dataset d(&geral->conexao);
    resultadoconsulta(d, "oleo", "CODIGO", false, f.form, "order by codigo", "");
    ASSERT_EQ(d.recordCount(), 3);
    // Changes the row behind the open dataset, so the new name can appear on the form just if the
    // data is read again.
    ASSERT_TRUE(gravabanco("update oleo set nome='BB' where codigo=2"));
    // Code 3 moves from the first row to the next one, after the query has been run again.
    atualizaform(d, f.form, 3);
    EXPECT_EQ(f.tnome->text(), "BB");
    // Code 4 ends on the last row and code 1, below, returns to the first.
    atualizaform(d, f.form, 4);
    EXPECT_EQ(f.tnome->text(), "C");
    atualizaform(d, f.form, 1);
    EXPECT_EQ(f.tnome->text(), "A");
    // The key is not pasted in as a condition: the query fails with a message instead of returning
    // all three rows.
    resultadoconsulta(d, "oleo", "CODIGO", false, f.form, "", "2 or 1=1");
    EXPECT_TRUE(roteiro.mensagens().back().texto.startsWith("Erro no resultadoconsulta: "));
    resultadoconsulta(d, "oleo", "CODIGO", false, f.form, "", "3");
    ASSERT_EQ(d.recordCount(), 1);
    EXPECT_EQ(f.tnome->text(), ""); // cleared, not loaded
}
