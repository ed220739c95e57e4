// The per-user settings form on the template database: the pages from the catalogue with the
// fields of each group one under the other, the user search and the save that leaves the
// session with its own user, the new user and its password, the checks of the save, the report
// access.
#include "core/consultatabela.h"
#include "core/dispositivos.h"
#include "core/formularioinicial.h"
#include "core/gravacao.h"
#include "core/modal.h"
#include "core/parametros.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "platform/printer/saidaimpressora.h"
#include "platform/printer/servicoimpressao.h"
#include "testsupport/formularioinicialteste.h"
#include "testsupport/instalacao.h"
#include "testsupport/legendas.h"
#include "testsupport/leituraquefalha.h"
#include "testsupport/pseudoterminal.h"
#include "testsupport/roteiro.h"
#include "uparam.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSerialPort>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Exercises the settings form TfPARAM on a database with two users, comparing its widgets, the
// session's clientparam datasets, the stored rows and the notices shown. The fixture inserts the
// users, opens the datasets on user G and only then creates the form. Tests change fields through
// marca, digita or real keys, queue the answer to a confirmation with roteiro.responde before the
// save asks for it, and call bsalvaClick. This function then reads the result back with a query of
// its own, giving an empty string when no row matches.
QString valor(const QString &sql)
{
    Dataset d(&geral->conexao);
    d.open(sql);
    return d.isEmpty() ? QString() : d.field(0).asString();
}

// The template with the demo's user G (logged in) and a till user CAIXA1.
struct Parametros
{
    // A user is one row in param, param2 and param3 under the same codigo. The form edits the
    // three datasets opened here, so they must stand on G's rows before it is created.
    Parametros()
    {
        // The generator is moved to 10 because codes 1 and 2 are inserted by hand. The next user
        // created in the form therefore gets 11.
        for (const char *sql :
             {"insert into param(codigo,usuario,senha,acesso61) values(1,'G','S','True')",
              "insert into param2(codigo,usuario,ndecquantidade) values(1,'G',3)",
              "insert into param3(codigo,usuario) values(1,'G')",
              "insert into param(codigo,usuario,senha) values(2,'CAIXA1','1')",
              "insert into param2(codigo,usuario) values(2,'CAIXA1')",
              "insert into param3(codigo,usuario) values(2,'CAIXA1')",
              "set generator GEN_PARAM_ID to 10"})
            EXPECT_TRUE(gravabanco(sql)) << sql;
        geral->clientparam.open("Select first 1 * from PARAM where USUARIO='G' order by codigo");
        geral->clientparam2.open("Select first 1 * from param2 where USUARIO='G' order by codigo");
        geral->clientparam3.open("Select first 1 * from PARAM3 where USUARIO='G' order by codigo");
        form = new TfPARAM;
        form->show();
    }
    ~Parametros()
    {
        // The form is deleted while the messenger and the installation still exist. The modal
        // answer is shared by the whole process, so it is cleared for the next test.
        delete fPARAM;
        definerespostamodal({});
    }
    // F2: the lookup answers with the user's code.
    void escolhe(const QString &codigo)
    {
        // Stands for the operator's choice: the code is left in retornoconsulta and 1, the value
        // of QDialog::Accepted, is returned. The answer is removed right after the search so that
        // a later dialog does not receive it.
        definerespostamodal([codigo](QDialog &) {
            retornoconsulta = codigo;
            return 1;
        });
        form->pesquisaregistros();
        definerespostamodal({});
    }
    // The click toggles the box, so the result depends on its state before. A caption that is not
    // found ends only this helper, and the calling test goes on.
    void marca(const QString &legenda)
    {
        QCheckBox *c = form->marca(legenda);
        ASSERT_TRUE(c) << legenda.toStdString();
        c->click();
    }
    // setText does not emit textEdited, the signal of a user's typing, so it is sent by hand for
    // the form to take the value. The cast is unchecked: the column's control must be a line edit.
    void digita(const char *tabela, const char *coluna, const QString &texto)
    {
        auto *e = static_cast<QLineEdit *>(form->controle(tabela, coluna));
        e->setText(texto);
        emit e->textEdited(texto);
    }

    // Declared first, so it is built before the messenger and destroyed after it.
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    TfPARAM *form;
};

TEST(Parametros, PagesSearchAndColumnsBoundTwice)
{
    Parametros p;
    TfPARAM &f = *p.form;
    EXPECT_EQ(f.paginas->count(), 13);
    EXPECT_EQ(f.paginas->tabText(12), "Plataformas integradas");
    EXPECT_EQ(f.tcodigo->text(), "1");
    EXPECT_EQ(f.tusuario->text(), "G");
    // G was inserted with acesso61 as True, the column this box edits.
    EXPECT_TRUE(f.marca("14) - Fechamento do Caixa")->isChecked());
    // the rights page's title and the captions of the rights the sub-rights refine
    auto *titulo = f.findChild<QLabel *>(QStringLiteral("tituloacessibilidade"));
    ASSERT_NE(titulo, nullptr);
    EXPECT_EQ(titulo->text(), "Acesso aos módulos do sistema");
    EXPECT_TRUE(f.paginas->widget(1)->isAncestorOf(titulo));
    for (const char *legenda :
         {"11) Consulta rápida F4", "15) Agenda Integrada com Clientes",
          "36) Lanc de Contas a receber", "41) Lanc de Contas a pagar", "45) Lançamentos Bancários",
          "22) Gerador de Contas", "59) Gerencia NFe", "83) Mostrar compromissos do dia",
          "147) - Muda tabela de preços no orçto/venda"})
        EXPECT_NE(f.marca(QString::fromUtf8(legenda)), nullptr) << legenda;

    // This box and the one clicked below are bound to the same column, PARAM152. A click on one
    // must show on the other at once and reach the dataset before any save.
    QCheckBox *frente = f.marca("10) - Captura nº da transação do cartão e imprime no cupom");
    EXPECT_FALSE(frente->isChecked());
    p.marca("150) - Consulta clientes c/nome fantasia");
    EXPECT_TRUE(frente->isChecked());
    EXPECT_EQ(parametro(geral->clientparam2, "PARAM152"), "True");

    // Typed without the cedilla, the word must still find "balança", so the search ignores such
    // marks.
    f.tbuscaparametro->setText("balanca");
    f.p0->click();
    EXPECT_TRUE(f.pnl_mensagem->isVisible());
    EXPECT_TRUE(f.mostraparametros->toPlainText().contains(
        "Aba: Parâmetros                      46) - Capturar preço na balança eletrônica"))
        << f.mostraparametros->toPlainText().toStdString();
    f.tbuscaparametro->setText("xyz");
    f.p0->click();
    // The list holds just this notice, which also shows that the successful search before it gave
    // none.
    EXPECT_EQ(p.roteiro.textos(), std::vector<QString>{"Parâmetro não encontrado."});
    // the panel follows the pages when the form changes size
    f.resize(f.width() + 200, f.height() + 100);
    // Resizing takes effect through events, so they are run before the positions are compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.pnl_mensagem->geometry().center(), f.paginas->geometry().center());

    // letters never reach a number column
    auto *casas = static_cast<QLineEdit *>(f.controle("PARAM2", "ndecquantidade"));
    // Real key presses are needed because setText would pass by the field's input check. The 3 is
    // the value the fixture inserted for G.
    casas->setFocus();
    QTest::keyClicks(casas, "a");
    EXPECT_EQ(casas->text(), "3");
}

TEST(Parametros, AnotherUserSavedAndTheSessionKeepsItsOwn)
{
    Parametros p;
    TfPARAM &f = *p.form;
    // G has no colour stored, and the form shows clWindow for it. The same value is expected again
    // once the form returns to G.
    EXPECT_EQ(f.tcordoscampos->currentText(), "clWindow");
    // each user keeps its own colour of the fields, one the list lacks too
    ASSERT_TRUE(gravabanco("update param3 set cordoscampos='clWebOrange' where codigo=2"));
    // The lookup moves the form, and the datasets it shares with the session, from G to the row
    // with code 2.
    p.escolhe("2");
    EXPECT_EQ(f.tusuario->text(), "CAIXA1");
    EXPECT_EQ(f.tcordoscampos->currentText(), "clWebOrange");
    EXPECT_FALSE(f.marca("14) - Fechamento do Caixa")->isChecked());
    f.paginas->setCurrentIndex(2);
    p.marca("14) - Fechamento do Caixa");
    // The answer waits in the messenger until the save asks its question, so it has to be queued
    // first.
    p.roteiro.responde(true);
    EXPECT_TRUE(f.bsalvaClick());
    // The comparison is exact, and this column is written in small letters, while PARAM152 is kept
    // as "True".
    EXPECT_EQ(valor("select acesso61 from param where usuario='CAIXA1'"), "true");
    // The save must not replace a colour the list lacks with one of the list's own entries.
    EXPECT_EQ(valor("select cordoscampos from param3 where codigo=2"), "clWebOrange");
    // The save put the form back on G, so G's colour shows again instead of the one just saved for
    // CAIXA1.
    EXPECT_EQ(f.tcordoscampos->currentText(), "clWindow");
    EXPECT_EQ(p.roteiro.textos(), std::vector<QString>{"Confirma a Gravação deste registro ?"});
    f.bsai->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(parametro(geral->clientparam, "USUARIO"), "G");
    EXPECT_EQ(parametro(geral->clientparam, "ACESSO61"), "True");
    EXPECT_EQ(parametro(geral->clientparam2, "USUARIO"), "G");
    // No edit may stay pending on the session's dataset after the form closes.
    EXPECT_EQ(geral->clientparam.estado(), Dataset::Estado::Navegando);
}

TEST(Parametros, ANewUserNeedsAPasswordStoredEnciphered)
{
    Parametros p;
    TfPARAM &f = *p.form;
    f.binsere->click();
    EXPECT_EQ(f.tcodigo->text(), "11");
    // Two negations: the check holds when the save button is enabled.
    EXPECT_FALSE(f.bsalva->isEnabled() == false);
    EXPECT_FALSE(f.binsere->isEnabled());
    f.tusuario->setText("NOVO");
    emit f.tusuario->textEdited("NOVO");
    // The blank password is refused before the confirmation is asked, so no answer is queued yet.
    // The two texts compared below show that order.
    EXPECT_FALSE(f.bsalvaClick());
    f.tsenha->setText("123");
    emit f.tsenha->textEdited("123");
    p.roteiro.responde(true);
    EXPECT_TRUE(f.bsalvaClick());
    EXPECT_EQ(p.roteiro.textos(),
              (std::vector<QString>{"Atenção!\rA SENHA está em branco, por isso não é possível "
                                    "salvar esta SENHA",
                                    "Confirma a Gravação deste registro ?"}));
    const QString senha = valor("select senha from param where usuario='NOVO'");
    // The stored text has to differ from what was typed and still decipher back to it.
    EXPECT_NE(senha, "123");
    EXPECT_EQ(geral->criptoentradasistema.CriptoHexToText(senha), "123");
    // Creating a user writes its row in the other two tables as well, with the same code 11.
    EXPECT_EQ(valor("select usuario from param2 where codigo=11"), "NOVO");
    EXPECT_EQ(valor("select usuario from param3 where codigo=11"), "NOVO");
    // the session's own user is back
    EXPECT_EQ(f.tusuario->text(), "G");
}

// The login's password field types capitals only: the password the form saves is the one
// typed there, whatever case it was typed in here.
TEST(Parametros, APasswordSavedIsOneTheLoginCanType)
{
    Parametros p;
    TfPARAM &f = *p.form;
    f.binsere->click();
    f.tusuario->setText("NOVO");
    emit f.tusuario->textEdited("NOVO");
    // The keys go through the field itself, which must turn abc1 into ABC1 before the save reads
    // it.
    QTest::keyClicks(f.tsenha, "abc1");
    EXPECT_EQ(f.tsenha->text(), "ABC1");
    p.roteiro.responde(true);
    ASSERT_TRUE(f.bsalvaClick());
    const QString senha = valor("select senha from param where usuario='NOVO'");
    EXPECT_EQ(geral->criptoentradasistema.CriptoHexToText(senha), "ABC1");
}

// A user name whose uniqueness could not be read is not saved: another user may have it, and
// the login would find whichever comes first.
TEST(Parametros, AUserNameThatCouldNotBeCheckedIsNotSaved)
{
    Parametros p;
    TfPARAM &f = *p.form;
    f.binsere->click();
    f.tusuario->setText("CAIXA1");
    emit f.tusuario->textEdited("CAIXA1");
    f.tsenha->setText("9");
    emit f.tsenha->textEdited("9");
    {
        // The failing read lasts only for this block, so the count made after it is read normally.
        LeituraQueFalha falha(QStringLiteral("select codigo from PARAM where USUARIO="), 1);
        EXPECT_FALSE(f.bsalvaClick());
        // One failure shows that the save did get as far as the uniqueness query, and was not
        // refused earlier for another reason.
        EXPECT_EQ(falha.falhas(), 1);
    }
    ASSERT_EQ(p.roteiro.textos().size(), 1u);
    EXPECT_TRUE(p.roteiro.textos()[0].startsWith("1) Erro:  "))
        << p.roteiro.textos()[0].toStdString();
    // CAIXA1 already exists from the fixture, so 1 means that no second row was added.
    EXPECT_EQ(valor("select count(*) from param where usuario='CAIXA1'"), "1");
}

TEST(Parametros, TheSaveChecksItsNumbers)
{
    struct Caso
    {
        const char *coluna;
        const char *valor;
        const char *mensagem; // empty: accepted
    };
    // The cases sit on both sides of the limits. Order pads must stay out of 900 to 999, so 899
    // and 1000 pass while 900 and 999 fail. The counter must lie inside it, so 950 passes while 1
    // and 1000 fail, and a blank counter is accepted. Quantity decimals go up to 5.
    const Caso casos[] = {
        {"ndecquantidade", "6",
         "Quantidade de casas decimais da quantidade de venda não pode ser maio que 5"},
        {"ndecquantidade", "5", ""},
        {"numeracaoiniciocomanda", "900",
         "Erro na numeração da comanda: 900 A faixa de numeração de 900 a 999 é utilizada para "
         "balcão! Favor escolher outra"},
        {"numeracaoiniciocomanda", "999",
         "Erro na numeração da comanda: 999 A faixa de numeração de 900 a 999 é utilizada para "
         "balcão! Favor escolher outra"},
        {"numeracaoiniciocomanda", "899", ""},
        {"numeracaoiniciocomanda", "1000", ""},
        {"numerodobalcao", "", ""},
        {"numerodobalcao", "950", ""},
        {"numerodobalcao", "1",
         "Erro na numeração do balcão: 1 A faixa de numeração de 900 a 999 é utilizada para "
         "balcão! Favor escolher outra"},
        {"numerodobalcao", "1000",
         "Erro na numeração do balcão: 1000 A faixa de numeração de 900 a 999 é utilizada para "
         "balcão! Favor escolher outra"},
    };
    for (const Caso &c : casos) {
        // A new fixture for every case keeps a refused value from reaching the next one.
        Parametros p;
        p.digita("PARAM2", c.coluna, c.valor);
        const bool aceita = QString(c.mensagem).isEmpty();
        // The numbering cases queue a yes even when a refusal is expected. The decimals case
        // queues one only when the value is accepted.
        if (!QString(c.coluna).startsWith("ndec"))
            p.roteiro.responde(true);
        else if (aceita)
            p.roteiro.responde(true);
        EXPECT_EQ(p.form->bsalvaClick(), aceita) << c.coluna << c.valor;
        const auto textos = p.roteiro.textos();
        if (!aceita) {
            // Only the last text is compared, since a confirmation may stand before the error.
            EXPECT_EQ(textos.back(), c.mensagem);
        }
        p.form->close();
    }
}

TEST(Parametros, ReportAccessTogglesAndABlankPasswordKeepsTheFormOpen)
{
    Parametros p;
    ASSERT_TRUE(gravabanco("insert into instrucoesexporta(codigo,nome) values(7,'Vendas')"));
    TfPARAM &f = *p.form;
    f.paginas->setCurrentIndex(2);
    ASSERT_EQ(f.graderelatorios->rowCount(), 1);
    QStringList vistos;
    for (int i = 0; i < 3; ++i) {
        // With no acessorel row stored at first, the first double click writes NAO. The next two
        // turn it to SIM and back to NAO.
        f.graderelatoriosDblClick(0);
        vistos << valor("select acesso from acessorel where usuario='G' and codrel=7");
        EXPECT_EQ(f.graderelatorios->item(0, 2)->text(), vistos.last());
    }
    EXPECT_EQ(vistos, QStringList({"NAO", "SIM", "NAO"}));
    // The later toggles change the row made by the first one instead of adding more.
    EXPECT_EQ(valor("select count(*) from acessorel"), "1");

    // After this call the password is blank, and a form in that state refuses to close.
    f.alterasenhaClick();
    f.close();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(p.roteiro.textos(), std::vector<QString>{"Escolha uma senha"});
}

} // namespace

namespace {

TEST(Parametros, RulesOfSingleBoxesAndTheReportNumbers)
{
    Parametros p;
    TfPARAM &f = *p.form;
    // switching unit transformation on asks for the quantity as well
    ASSERT_TRUE(gravabanco("update param set param3='False', param2='False' where codigo=1"));
    // The update went straight to the table, so the user is looked up again to load the new values
    // into the form.
    p.escolhe("1");
    p.marca("03) - Usa Transformação de Unidade");
    EXPECT_TRUE(f.marca("02) - Digita Quantidade na Venda")->isChecked());
    EXPECT_EQ(parametro(geral->clientparam, "PARAM2"), "True");
    p.marca("172) - Gera troco na baixa de contas a receber");
    p.marca("154) - Abre venda/orçamento automaticamente no retaguarda F5");
    // Ticking this box takes the tick off number 154, ticked just before.
    p.marca("Somente Orçto");
    EXPECT_FALSE(
        f.marca("154) - Abre venda/orçamento automaticamente no retaguarda F5")->isChecked());
    EXPECT_EQ(p.roteiro.textos(),
              (std::vector<QString>{
                  "Ao ligar este parâmetro, se torna obrigatória a digitação da quantidade",
                  "Atenção!\n\nPara este recurso funcionar, confirme se o parâmetro\n\"TRANSPORTA "
                  "DIRETO PRO CAIXA\" está definido como SIM no cadastro da forma de pagamento."}));

    // a report number shows only for its personalised model
    QWidget *numero = f.controle("PARAM", "nrelatoriopersonalizado");
    auto *modelo = static_cast<QComboBox *>(f.controle("PARAM", "MODELOORCAMENTO"));
    // The page must be the current one: isVisibleTo also looks at the parents up to the form, and
    // a tab page that is not shown counts as hidden.
    f.paginas->setCurrentIndex(5);
    modelo->setCurrentIndex(0);
    EXPECT_FALSE(numero->isVisibleTo(&f));
    // Index 15 is the sixteenth entry, which is why the text stored for it begins with 16.
    modelo->setCurrentIndex(15);
    EXPECT_TRUE(numero->isVisibleTo(&f));
    EXPECT_EQ(parametro(geral->clientparam, "MODELOORCAMENTO"), "16 - Orçamento personalizado");

    // "Atualiza PDVs" saved switches it on for every user
    p.marca("12) - Atualiza PDVs Frente Caixa");
    p.roteiro.responde(true);
    EXPECT_TRUE(f.bsalvaClick());
    // The fixture has two users, and saving G alone must change both rows.
    EXPECT_EQ(valor("select count(*) from param2 where param87='True'"), "2");
}

TEST(Parametros, DeliveryNumberingAndDeletingAUser)
{
    Parametros p;
    TfPARAM &f = *p.form;
    p.digita("PARAM2", "Numerodemesas", "20");
    p.digita("PARAM2", "numeracaoiniciocomanda", "30");
    p.digita("PARAM2", "NUMEROentregainicial", "25");
    // A delivery start of 25 is refused with 20 tables and order pads from 30, and the field goes
    // back to 0. The 500 tried next is accepted without a second notice.
    f.Button3->click();
    EXPECT_EQ(static_cast<QLineEdit *>(f.controle("PARAM2", "NUMEROentregainicial"))->text(), "0");
    p.digita("PARAM2", "NUMEROentregainicial", "500");
    f.Button3->click();
    EXPECT_EQ(p.roteiro.textos(),
              std::vector<QString>{"Nº de início das entregas não pode ser menor ou igual ao "
                                   "número de comandas"});
    // An increment of 0 reads the generator without moving it.
    EXPECT_EQ(valor("select gen_id(GEN_ORCAMENTO_ID,0) from rdb$database"), "500");

    p.escolhe("2");
    // The first click is answered no and must leave the user in place with a notice. The second is
    // answered yes and removes the rows from the three tables.
    p.roteiro.responde(false);
    f.bexclui->click();
    p.roteiro.responde(true);
    f.bexclui->click();
    EXPECT_EQ(valor("select count(*) from param where codigo=2"), "0");
    EXPECT_EQ(valor("select count(*) from param2 where codigo=2"), "0");
    EXPECT_EQ(valor("select count(*) from param3 where codigo=2"), "0");
    // nothing is loaded: no password, the form stays until a user is
    f.close();
    EXPECT_TRUE(f.isVisible());
    p.escolhe("1");
    f.close();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(parametro(geral->clientparam, "USUARIO"), "G");
    const auto textos = p.roteiro.textos();
    // Other texts are in the list too, so only this one is counted. Once is right, because just
    // the first of the two clicks was refused.
    EXPECT_EQ(std::count(textos.begin(), textos.end(), QString("Exclusão Cancelada .")), 1);
}

} // namespace

namespace {

TEST(Parametros, TheDrawerTestOpensItsPortWithTheSalesSettings)
{
    Parametros p;
    PseudoTerminal gaveta;
    p.inst.escreve("portas.ini", "[PORTAS]\r\nCOM4=" + gaveta.escravo() + "\r\n");
    TfPARAM &f = *p.form;
    auto *porta = static_cast<QComboBox *>(f.controle("PARAM2", "PORTAgaveta"));
    porta->setCurrentText("COM4");
    static_cast<QComboBox *>(f.controle("PARAM2", "velocidadegaveta"))->setCurrentText("9600");
    f.Button2->click();
    // A null result means that no port is open. The test has to stop here in that case, since the
    // next line uses the pointer.
    ASSERT_TRUE(portaserialaberta());
    EXPECT_EQ(portaserialaberta()->baudRate(), 9600);
    porta->setCurrentText("COM5");
    // COM5 leads to a path that does not exist, so the second click must end in the error notice.
    p.inst.escreve("portas.ini", "[PORTAS]\r\nCOM5=/nao/existe\r\n");
    f.Button2->click();
    EXPECT_EQ(p.roteiro.textos().front(), "Porta aberta com sucesso");
    EXPECT_EQ(p.roteiro.textos().back(), "Erro ao abrir porta, verifique configuração");
}

} // namespace

namespace {

using InicioFalso = FormularioInicialTeste;

TEST(Parametros, TheKeyboardDisplayTestWritesBothLinesOnTheDisplay)
{
    const QByteArray reset("\x1b\x40", 2), limpa("\x0c", 1);
    // The text is padded to 40 characters before it is converted to the display's bytes. "Caixa 1
    // livre" has 13 characters and gets 27 spaces, which also cover anything longer shown there
    // before.
    const auto linha = [](int n, const QString &texto) {
        return QByteArray("\x1f\x24\x01", 3) + char(n) + textoimpressora(texto.leftJustified(40));
    };
    struct Caso
    {
        const char *modelo;
        const char *porta; // in portas.ini: "pty" for the display's pseudo-terminal
        int numero;        // the display's model afterwards
        bool escreve;
        const char *mensagem; // the start of the error, empty for none
    };
    // Two models write to the display. The blank model ends as number 0, writing nothing and
    // reporting nothing. The last keeps its number 2 although its port cannot be opened, and the
    // failure is reported.
    const Caso casos[] = {
        {"GertecSerial", "pty", 1, true, ""},
        {"smakserial", "pty", 7, true, ""},
        {"", "pty", 0, false, ""},
        {"GertecTeclado", "/dev/nao-existe-balcora", 2, false,
         "Erro ao ativar teclado personalizado: "},
    };
    for (const Caso &c : casos) {
        Parametros p;
        PseudoTerminal display;
        // The display tested belongs to the initial form, so one must exist before the button is
        // clicked.
        InicioFalso inicio;
        const QString porta = QString(c.porta) == "pty" ? display.escravo() : QString(c.porta);
        p.inst.escreve("portas.ini", "[PORTAS]\r\nCOM4=" + porta + "\r\n");
        TfPARAM &f = *p.form;
        static_cast<QComboBox *>(f.controle("PARAM2", "portateclado"))->setCurrentText("COM4");
        static_cast<QComboBox *>(f.controle("PARAM2", "modeloteclado"))->setCurrentText(c.modelo);
        // Choosing from the list already changes the dataset, without a save.
        EXPECT_EQ(parametro(geral->clientparam2, "portateclado"), "COM4");
        f.Edit1->setText("Caixa 1 livre");
        f.SpeedButton10->click();
        EXPECT_EQ(inicio.ACBrDIS1.modelo, c.numero) << c.modelo;
        const QByteArray esperado = c.escreve
                                        ? reset + limpa + linha(1, "Caixa 1 livre") +
                                              linha(2, "Mórzan sistema de automação comercial")
                                        : QByteArray();
        // One byte more than expected is asked for, so surplus output would show as a difference.
        // With nothing expected, a single stray byte is enough to fail.
        EXPECT_EQ(display.le(esperado.size() + 1, 300), esperado) << c.modelo;
        const auto textos = p.roteiro.textos();
        if (QString(c.mensagem).isEmpty()) {
            EXPECT_TRUE(textos.empty()) << c.modelo;
        } else {
            // The text is read from the front below, which needs a list that is not empty.
            ASSERT_EQ(textos.size(), 1u) << c.modelo;
            EXPECT_TRUE(textos.front().startsWith(c.mensagem)) << textos.front().toStdString();
        }
    }
}

// The default printer is the second of the three, so a picker that selected the default can be
// told from one that selects the first.
class ImpressorasFixas : public ServicoImpressao
{
public:
    QStringList impressoras() const override { return {"Balcao", "Escritorio", "Gerencia"}; }
    QString padrao() const override { return "Escritorio"; }
    void imprime(const QString &, const QTextDocument &, const PapelRolo &) override {}
};

TEST(Parametros, PrinterPickersListThePrintServicesPrinters)
{
    ImpressorasFixas fixas;
    defineservicoimpressao(&fixas);
    struct Caso
    {
        // A pointer to member names the button without a form, so the table can be built once and
        // applied to the form made for each case.
        QPushButton *TfPARAM::*botao;
        const char *tabela;
        const char *coluna;
    };
    const Caso casos[] = {{&TfPARAM::SpeedButton8, "PARAM", "Caminhoredeorcamento"},
                          {&TfPARAM::SpeedButton9, "PARAM2", "impressoranfce"}};
    for (const Caso &c : casos) {
        Parametros p;
        TfPARAM &f = *p.form;
        auto *lista = static_cast<QComboBox *>(f.controle(c.tabela, c.coluna));
        (f.*c.botao)->click();
        QStringList itens;
        for (int i = 0; i < lista->count(); ++i)
            itens << lista->itemText(i);
        // The whole list is compared, so entries left from before or in another order would fail
        // too.
        EXPECT_EQ(itens, fixas.impressoras()) << c.coluna;
        EXPECT_EQ(lista->currentText(), "Balcao");
        // the first printer is the user's until another is chosen
        EXPECT_EQ(parametro(c.tabela == QString("PARAM") ? geral->clientparam : geral->clientparam2,
                            c.coluna),
                  "Balcao");
        EXPECT_EQ(f.focusWidget(), lista);
    }
    // The service was registered by address and fixas lives only in this test, so the registration
    // is removed before that address stops being valid.
    defineservicoimpressao(nullptr);
}

TEST(Parametros, ColourButtonsWriteTheChosenColourAsText)
{
    struct Caso
    {
        QPushButton *TfPARAM::*botao;
        const char *coluna;
    };
    const Caso casos[] = {{&TfPARAM::bcolor1, "cor_fundoform"},
                          {&TfPARAM::bcolor2, "cor_fundotop"},
                          {&TfPARAM::bcolor3, "cor_fundobotoes"}};
    for (const Caso &c : casos) {
        Parametros p;
        TfPARAM &f = *p.form;
        auto *edit = static_cast<QLineEdit *>(f.controle("PARAM3", c.coluna));
        // the palette left without a choice changes nothing
        definerespostamodal([](QDialog &d) {
            // A colour is set even though the dialog is then rejected. That proves the button goes
            // by the dialog's result and not by the colour left in it.
            static_cast<QColorDialog &>(d).setCurrentColor(QColor(0x10, 0x20, 0x30));
            return int(QDialog::Rejected);
        });
        (f.*c.botao)->click();
        EXPECT_EQ(edit->text(), "") << c.coluna;
        EXPECT_EQ(parametro(geral->clientparam3, c.coluna), "") << c.coluna;

        definerespostamodal([](QDialog &d) {
            static_cast<QColorDialog &>(d).setCurrentColor(QColor(0x10, 0x20, 0x30));
            return int(QDialog::Accepted);
        });
        (f.*c.botao)->click();
        // The answer casts whatever dialog it receives to a colour dialog, so it is removed before
        // the save can open one of another kind.
        definerespostamodal({});
        QString esperado;
        // The expected text comes from corhex itself, so the test checks that the colour reaches
        // the field, the dataset and the table, not how it is written.
        corhex(QColor(0x10, 0x20, 0x30), esperado);
        EXPECT_EQ(edit->text(), esperado) << c.coluna;
        EXPECT_EQ(parametro(geral->clientparam3, c.coluna), esperado) << c.coluna;
        p.roteiro.responde(true);
        EXPECT_TRUE(f.bsalvaClick());
        EXPECT_EQ(valor(QString("select %1 from param3 where codigo=1").arg(c.coluna)), esperado);
    }
}

TEST(Parametros, TurnstileCardsListedEditedAndDeleted)
{
    Parametros p;
    // The cards go in as 20, 10 and 30, so the order 10, 20, 30 expected in the grid cannot come
    // from the order of insertion.
    for (const char *sql :
         {"insert into cartoescatraca(numeromagnetico,codigobarra) values('M2',20)",
          "insert into cartoescatraca(numeromagnetico,codigobarra) values('M1',10)",
          "insert into cartoescatraca(numeromagnetico,codigobarra) values('M3',30)"})
        ASSERT_TRUE(gravabanco(sql)) << sql;
    TfPARAM &f = *p.form;
    f.paginas->setCurrentIndex(11);
    QTableWidget *g = f.gradecatraca;
    ASSERT_EQ(g->rowCount(), 3);
    // Columns are found by their heading, whatever its case, so their order in the grid does not
    // matter. A heading not found gives -1, which the assertions below stop before it is used as
    // an index.
    const auto indice = [&](const QString &nome) {
        for (int c = 0; c < g->columnCount(); ++c)
            if (g->horizontalHeaderItem(c)->text().toUpper() == nome) return c;
        return -1;
    };
    const int codigo = indice("CODIGOBARRA"), magnetico = indice("NUMEROMAGNETICO");
    ASSERT_GE(codigo, 0);
    ASSERT_GE(magnetico, 0);
    const auto coluna = [&](int c) {
        QStringList l;
        for (int i = 0; i < g->rowCount(); ++i)
            l << g->item(i, c)->text();
        return l;
    };
    EXPECT_EQ(coluna(codigo), QStringList({"10", "20", "30"}));

    // an edited cell goes into its row
    g->item(1, magnetico)->setText("M2B");
    // The cell is written as soon as it changes, with no save button in between.
    EXPECT_EQ(valor("select numeromagnetico from cartoescatraca where codigobarra=20"), "M2B");
    g->item(1, codigo)->setText("25");
    // The code itself has just changed from 20 to 25, so the row is looked up by the name given to
    // it above.
    EXPECT_EQ(valor("select codigobarra from cartoescatraca where numeromagnetico='M2B'"), "25");
    // letters in the number column are refused and the grid shows the row again
    g->item(1, codigo)->setText("abc");
    // Pending events are run first, so a refresh left in the queue is done before the grid is
    // read.
    QCoreApplication::processEvents();
    EXPECT_EQ(p.roteiro.textos(), std::vector<QString>{"Valor inválido para CODIGOBARRA: abc"});
    EXPECT_EQ(coluna(codigo), QStringList({"10", "25", "30"}));

    // Ctrl Del deletes the current row
    g->setCurrentCell(0, 0);
    QTest::keyClick(g, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(coluna(codigo), QStringList({"25", "30"}));
    EXPECT_EQ(valor("select count(*) from cartoescatraca"), "2");
    EXPECT_EQ(valor("select count(*) from cartoescatraca where codigobarra=10"), "0");
}

} // namespace

namespace {

// The visible fields of a group box (its buttons too), without a list's own edit.
QList<QWidget *> camposdogrupo(QGroupBox *g)
{
    QList<QWidget *> campos;
    for (QWidget *w : g->findChildren<QWidget *>()) {
        // Visibility is asked relative to the group, so it does not depend on which page is shown.
        // The edit inside an editable list is that list's child and would otherwise count as a
        // second field.
        if (!w->isVisibleTo(g) || qobject_cast<QComboBox *>(w->parentWidget())) continue;
        if (qobject_cast<QCheckBox *>(w) || qobject_cast<QComboBox *>(w) ||
            qobject_cast<QLineEdit *>(w) || qobject_cast<QPushButton *>(w))
            campos << w;
    }
    return campos;
}

// A field's name, or a caption's text, for a failure's message.
std::string nome(const QWidget *w)
{
    // The focus widget passed here can be null when nothing has the focus.
    if (!w) return "nothing";
    if (const auto *l = qobject_cast<const QLabel *>(w))
        return "caption " + l->text().toStdString();
    return w->objectName().toStdString();
}

// Where the operator clicks a field: a check box on its box and caption, which alone take
// the click.
QPoint clique(QWidget *w)
{
    if (auto *c = qobject_cast<QCheckBox *>(w)) {
        QStyleOptionButton opcao;
        opcao.initFrom(c);
        // initFrom fills only the state common to widgets. Without the caption's text the style
        // could not work out how far the clickable area reaches.
        opcao.text = c->text();
        return c->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &opcao, c).center();
    }
    return w->rect().center();
}

QRect nogrupo(QGroupBox *g, QWidget *w)
{
    // Fields may have different parents, so their rectangles are brought to the group's
    // coordinates before they are compared. The widget must be inside the group for mapTo to work.
    return QRect(w->mapTo(g, QPoint(0, 0)), w->size());
}

// The page of the widget shown, scrolled to it.
void mostra(TfPARAM &f, QWidget *w)
{
    auto *pagina = qobject_cast<QScrollArea *>(w);
    // Climbs from the widget to its page. A tab widget keeps its pages in an inner stack, so the
    // page is the ancestor whose grandparent is paginas.
    for (QWidget *p = w; p && !pagina; p = p->parentWidget())
        if (p->parentWidget() && p->parentWidget()->parentWidget() == f.paginas)
            pagina = qobject_cast<QScrollArea *>(p);
    ASSERT_NE(pagina, nullptr);
    f.paginas->setCurrentWidget(pagina);
    // The page just shown needs its layout done before it can be scrolled to the right place. The
    // events run after the scroll settle the positions the caller reads.
    QCoreApplication::processEvents();
    pagina->ensureWidgetVisible(w);
    QCoreApplication::processEvents();
}

TEST(Parametros, EveryGroupShowsItsFieldsWholeOneUnderTheOtherByKeysAndMouse)
{
    Parametros p;
    TfPARAM &f = *p.form;
    // a valid order-pad start, so leaving its field by Tab brings no notice
    p.digita("PARAM2", "numeracaoiniciocomanda", "10");
    f.activateWindow();
    // Only an active window gives its fields the keyboard focus, which the Tab walk below depends
    // on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    QStringList titulos;
    for (QGroupBox *g : f.paginas->findChildren<QGroupBox *>()) {
        const QString titulo = g->title();
        titulos << titulo;
        mostra(f, g);
        ASSERT_TRUE(g->isVisible()) << titulo.toStdString();
        QString legenda;
        EXPECT_TRUE(legendainteira(g, legenda)) << legenda.toStdString();

        QList<QWidget *> campos = camposdogrupo(g);
        ASSERT_FALSE(campos.isEmpty()) << titulo.toStdString();
        // Captions join the fields for the checks of size and overlap, but stay out of campos
        // because Tab and the mouse check concern only fields.
        QList<QWidget *> vistos = campos;
        for (QLabel *l : g->findChildren<QLabel *>())
            if (l->isVisibleTo(g)) vistos << l;
        for (int i = 0; i < vistos.size(); ++i) {
            const QRect r = nogrupo(g, vistos[i]);
            EXPECT_TRUE(g->contentsRect().contains(r))
                << titulo.toStdString() << ": " << nome(vistos[i]);
            EXPECT_TRUE(legendainteira(vistos[i], legenda))
                << titulo.toStdString() << ": " << legenda.toStdString();
            // Starting after i compares a pair once and never a widget with itself.
            for (int j = i + 1; j < vistos.size(); ++j)
                EXPECT_FALSE(r.intersects(nogrupo(g, vistos[j])))
                    << titulo.toStdString() << ": " << nome(vistos[i]) << " over "
                    << nome(vistos[j]);
        }

        // the mouse finds each field where it shows, and Tab walks them top to bottom
        std::sort(campos.begin(), campos.end(), [g](QWidget *a, QWidget *b) {
            // Height decides first, then the left edge: a field at y 10, x 80 comes before one at
            // y 30, x 5.
            const QPoint pa = nogrupo(g, a).topLeft(), pb = nogrupo(g, b).topLeft();
            return std::pair(pa.y(), pa.x()) < std::pair(pb.y(), pb.x());
        });
        for (QWidget *c : campos) {
            // childAt returns the innermost widget, which for an editable list is its inner edit.
            // An ancestor match therefore counts as a hit.
            QWidget *sob = g->childAt(c->mapTo(g, clique(c)));
            EXPECT_TRUE(sob == c || c->isAncestorOf(sob))
                << titulo.toStdString() << ": " << nome(c);
        }
        campos.front()->setFocus();
        for (int i = 1; i < campos.size(); ++i) {
            // The key goes to whatever has the focus now, so after a wrong step the walk continues
            // from where the focus really went.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *foco = QApplication::focusWidget();
            EXPECT_TRUE(foco == campos[i] || campos[i]->isAncestorOf(foco))
                << titulo.toStdString() << ": Tab from " << nome(campos[i - 1]) << " went to "
                << nome(foco);
        }
    }
    // Sorted because the search returns groups in the order of the widget tree. The list is
    // complete, so a group added or renamed must be entered here as well.
    titulos.sort();
    EXPECT_EQ(titulos,
              QStringList({"Ativa digitação do CPF pelo PINPAD", "Configuração da gaveta Serial",
                           "Cor do frente de caixa", "Dashboard", "Impressora de Etiquetas",
                           "Impressão NFC-e", "Leitor de códigos de barras (Serial)",
                           "Numeração das comandas", "Numeração das entregas",
                           "Teclados (Automatizados)"}));
    // Walking through the fields by itself must bring no notice.
    EXPECT_TRUE(p.roteiro.textos().empty());
}

TEST(Parametros, AValueTypedIntoAGroupedFieldIsSavedToItsColumn)
{
    struct Caso
    {
        const char *tabela;
        const char *coluna;
        const char *teclas; // empty: a check box clicked
        const char *gravado;
    };
    // A single letter picks an entry of a fixed list, as S gives smakteclado and V gives VERDE.
    // The two check boxes differ in what they store: "true" for one and "True" for the other.
    const Caso casos[] = {
        {"PARAM3", "ACESSO145_3", "", "true"},
        {"PARAM", "CAMINHOimpressorabarra", "ETIQ01", "ETIQ01"},
        {"PARAM2", "PORTAbarras", "COM7", "COM7"},
        {"PARAM2", "velocidadeleitor", "19200", "19200"},
        {"PARAM2", "PARidadegaveta", "even", "even"},
        {"PARAM3", "largurabobina", "80", "80"},
        {"PARAM3", "qrcodelateral", "", "True"},
        {"PARAM2", "numerodobalcao", "950", "950"},
        {"PARAM2", "NUMEROentregainicial", "500", "500"},
        {"PARAM2", "modeloteclado", "S", "smakteclado"},
        {"PARAM2", "portateclado", "COM3", "COM3"},
        {"PARAM3", "cordofrentedecaixa", "V", "VERDE"},
        {"PARAM3", "CPFPINPAD", "D", "DESTAXA"},
    };
    Parametros p;
    TfPARAM &f = *p.form;
    // A valid start for the order pads keeps the numbering checks from refusing the single save at
    // the end.
    p.digita("PARAM2", "numeracaoiniciocomanda", "10");
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    for (const Caso &c : casos) {
        QWidget *w = f.controle(c.tabela, c.coluna);
        ASSERT_NE(w, nullptr) << c.coluna;
        QWidget *grupo = w;
        // Climbs to the enclosing group box, which the assertion below requires for each column in
        // the table.
        while (grupo && !qobject_cast<QGroupBox *>(grupo))
            grupo = grupo->parentWidget();
        ASSERT_NE(grupo, nullptr) << c.coluna;
        mostra(f, w);
        // the operator clicks where the field shows and types into what took the focus; a
        // fixed list, whose click opens its items, takes its item's first letter instead
        const QPoint ponto = w->mapTo(&f, clique(w));
        // The point was taken after scrolling, in the form's coordinates. The innermost widget
        // found there receives the click, as it would from a real mouse.
        QWidget *sob = f.childAt(ponto);
        ASSERT_NE(sob, nullptr) << c.coluna;
        auto *lista = qobject_cast<QComboBox *>(w);
        if (lista && !lista->isEditable()) {
            EXPECT_EQ(sob, w) << c.coluna;
            w->setFocus();
        } else {
            QTest::mouseClick(sob, Qt::LeftButton, {}, sob->mapFrom(&f, ponto));
        }
        // A check box has no keys and was already changed by the click, so typing is skipped.
        if (*c.teclas) QTest::keyClicks(QApplication::focusWidget(), c.teclas);
    }
    p.roteiro.responde(true);
    EXPECT_TRUE(f.bsalvaClick());
    // The columns are read only after one common save, so a field that wrote into another's column
    // would be noticed.
    for (const Caso &c : casos)
        EXPECT_EQ(valor(QString("select %1 from %2 where codigo=1").arg(c.coluna, c.tabela)),
                  QString(c.gravado))
            << c.coluna;
}

} // namespace
