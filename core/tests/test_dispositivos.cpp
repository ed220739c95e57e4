/*
 * Exercises the till's routines for ports, paper cut, receipts, printers, the keyboard display,
 * operator input, the serial port, pictures and the till clock. Files, pipes, pseudo-terminals and
 * a local HTTP server take the place of devices, so the tests can compare the exact bytes sent.
 * Maquina prepares the installation, the port table and the settings row, and its
 * MensageiroRoteiro collects the messages an operator would see. The printing service, the current
 * printer, the device limit, the input block and the clock's pace outlive a single call, so tests
 * that change them mostly set them back at the end.
 */
#include "dispositivos.h"
#include "entrada.h"
#include "fixturasfilas.h"
#include "formularioinicial.h"
#include "gravacao.h"
#include "pausa.h"
#include "platform/printer/saidaimpressora.h"
#include "platform/printer/servicoimpressao.h"
#include "sqltext.h"
#include "testsupport/impressorafifo.h"
#include "testsupport/instalacao.h"
#include "testsupport/prazoteste.h"
#include "testsupport/pseudoterminal.h"
#include "testsupport/roteiro.h"
#include "testsupport/servidorhttp.h"
#include "ugeral.h"
#include "uimpcu.h"

#include <QBuffer>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

void rodafixture(const QString &nome)
{
    rodafixturacom(nome, [](const QString &sql) { return gravabanco(sql); });
}

// A machine with its settings row and port table.
class Maquina
{
public:
    // Both members are initialised before this body runs, which is why it can already write
    // portas.ini and run the fixture. The file is written only when there is text for it;
    // otherwise the usual devices apply.
    explicit Maquina(const QString &portas = {})
    {
        rodafixture("param2.sql");
        if (!portas.isEmpty()) inst.escreve("portas.ini", portas);
        abreparametros();
    }
    // The update has no where clause because PARAM2 serves as a single settings row. The row is
    // opened again afterwards, since the routines read geral->clientparam2 and would otherwise
    // keep seeing the old value. The value is quoted, the column name goes in as it is.
    void ajusta(const QString &campo, const QString &valor)
    {
        EXPECT_TRUE(gravabanco("update PARAM2 set " + campo + "=" + quoted(valor)));
        abreparametros();
    }
    static void abreparametros() { geral->clientparam2.open("select * from PARAM2"); }
    QByteArray le(const QString &nome) const
    {
        QFile f(inst.arquivo(nome));
        // The marker tells a file that was never created from one that was created empty, a
        // difference the paper cut tests depend on.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // An empty database: the fixtures make the few tables these routines read.
    InstalacaoTeste inst{InstalacaoTeste::Opcoes{.vazio = true}};
    // Collects messages and waiting texts, so a test can also assert that nothing was shown.
    MensageiroRoteiro roteiro;
};

// Returns the matching messages in the order they were shown.
std::vector<QString> comecandocom(const MensageiroRoteiro &r, const QString &inicio)
{
    std::vector<QString> achados;
    for (const QString &t : r.textos())
        if (t.startsWith(inicio)) achados.push_back(t);
    return achados;
}

// ---- ports ----

TEST(Portadispositivo, TableFirstThenTheUsualDevices)
{
    // The table writes com1 in lower case while the lookups use capitals: names match without
    // regard to case.
    Maquina m("[PORTAS]\r\ncom1=/dev/ttyUSB0,9600,n,8,1\r\nUSB001=lp:TM-T20\r\n"
              "LPT2=c:\\duvela\\corte.txt\r\n");
    EXPECT_EQ(portadispositivo("COM1"), "/dev/ttyUSB0,9600,n,8,1");
    // Blanks around the name and a trailing colon are dropped before the lookup.
    EXPECT_EQ(portadispositivo(" com1: "), "/dev/ttyUSB0,9600,n,8,1");
    EXPECT_EQ(portadispositivo("USB001"), "lp:TM-T20");
    // A path under c:\duvela lands in the installation's own folder, whether it comes from the
    // table or is passed directly as below.
    EXPECT_EQ(portadispositivo("LPT2"), m.inst.arquivo("corte.txt"));
    // Names outside the table fall back to Linux devices, whose numbers start at zero: COM3
    // becomes ttyS2 and USB002 becomes lp1.
    EXPECT_EQ(portadispositivo("COM3"), "/dev/ttyS2");
    EXPECT_EQ(portadispositivo("LPT1"), "/dev/lp0");
    EXPECT_EQ(portadispositivo("USB002"), "/dev/usb/lp1");
    EXPECT_EQ(portadispositivo("c:\\duvela\\tef.txt"), m.inst.arquivo("tef.txt"));
    // A path that is already a Linux one passes through unchanged.
    EXPECT_EQ(portadispositivo("/tmp/x"), "/tmp/x");
    EXPECT_EQ(portadispositivo(""), "");
}

// ---- paper cut ----

TEST(Cortapapel, EpsonWithTheSettingOnWritesTheCutLine)
{
    // The port is a plain file here, so the bytes sent can be read back.
    Maquina m("[PORTAS]\r\nLPT1=c:\\duvela\\lp0\r\n");
    // The blanks around SIM must not matter, nor the lower case of the brand below.
    m.ajusta("acionaguilhotina", " SIM ");
    EXPECT_TRUE(cortapapel("epson", "LPT1"));
    EXPECT_EQ(m.le("lp0"), QByteArray::fromHex("1d56010d0a"));

    struct Caso
    {
        const char *marca;
        QByteArray bytes;
    };
    // Each brand has its own command followed by a line end, and each call replaces the file's
    // previous content. A brand without a command still opens the port and returns true but writes
    // nothing, so elgin leaves the file empty.
    for (const Caso &c :
         {Caso{"DARUMA", QByteArray::fromHex("1b6d0d0a")},
          Caso{"Bematech", QByteArray::fromHex("1b77010d0a")},
          Caso{"mecaf", QByteArray::fromHex("0a110d0a")}, Caso{"elgin", QByteArray()}}) {
        EXPECT_TRUE(cortapapel(c.marca, "LPT1")) << c.marca;
        EXPECT_EQ(m.le("lp0"), c.bytes) << c.marca;
    }
}

TEST(Cortapapel, AnyOtherSettingOpensNothing)
{
    Maquina m("[PORTAS]\r\nLPT1=c:\\duvela\\lp0\r\n");
    // Only SIM switches the cutter on. The file must not even appear, which shows the setting is
    // checked before the port is opened.
    for (const char *valor : {"NAO", "", "S", "TRUE"}) {
        m.ajusta("acionaguilhotina", valor);
        EXPECT_FALSE(cortapapel("EPSON", "LPT1")) << valor;
        EXPECT_FALSE(QFile::exists(m.inst.arquivo("lp0"))) << valor;
    }
}

TEST(Cortapapel, APortThatCannotBeOpenedRaisesToTheCaller)
{
    Maquina m("[PORTAS]\r\nLPT1=/nao/existe/lp0\r\n");
    m.ajusta("acionaguilhotina", "SIM");
    // The failure travels as an exception and no message is shown; telling the operator is left to
    // the caller.
    EXPECT_THROW(cortapapel("EPSON", "LPT1"), ErroDispositivo);
    EXPECT_TRUE(m.roteiro.mensagens().empty());
}

TEST(Cortapapel, ASerialPrinterGetsTheSameBytes)
{
    // The till opens the slave end as a serial port while the test reads what arrives at the other
    // end.
    PseudoTerminal pty;
    Maquina m("[PORTAS]\r\nCOM2=" + pty.escravo() + ",9600,n,8,1\r\n");
    m.ajusta("acionaguilhotina", "SIM");
    EXPECT_TRUE(cortapapel("EPSON", "COM2"));
    EXPECT_EQ(pty.le(5), QByteArray::fromHex("1d56010d0a"));
}

// ---- TEF receipt ----

TEST(Imprimecupomtef, ReplacesTheFileWithTheTextAndOneLineEnd)
{
    Maquina m;
    // The old content is longer than the new, so anything left of it would show up in the
    // comparison.
    m.inst.escreve("cupomtef.txt", "uma via antiga, bem mais comprida");
    // The result is 1 on success and 2 on failure. The text goes out with one byte per character,
    // É as c9, and a line end is added.
    EXPECT_EQ(
        imprimecupomtef(QString::fromUtf8("COMPROVANTE\r\nCRÉDITO"), "c:\\duvela\\cupomtef.txt"),
        1);
    EXPECT_EQ(m.le("cupomtef.txt"), QByteArray("COMPROVANTE\r\nCR\xc9"
                                               "DITO\r\n"));
    EXPECT_TRUE(m.roteiro.mensagens().empty());

    // The folder does not exist, so the write fails. Unlike cortapapel, this routine shows the
    // message itself.
    EXPECT_EQ(imprimecupomtef("x", "c:\\duvela\\nao\\existe.txt"), 2);
    ASSERT_EQ(m.roteiro.mensagens().size(), 1u);
    EXPECT_TRUE(m.roteiro.textos()[0].startsWith("Erro na impressão do cupom tef "));
    // Something must follow the fixed prefix, namely the reason for the failure.
    EXPECT_GT(m.roteiro.textos()[0].size(), QString("Erro na impressão do cupom tef ").size());
}

// A receipt printer that takes nothing (a pipe nobody reads, as a printer out of paper) keeps
// the screen painting and counting the seconds while the window in front takes no key, and the
// send fails within the device's limit naming the printer. One that takes its bytes gets all of
// them, in order.
TEST(Imprimecupomtef, APrinterThatTakesNothingIsWaitedForBesideTheScreen)
{
    Maquina m;
    ImpressoraFifo impressora(m.inst.arquivo("lp0"));
    const QString fifo = impressora.caminho();
    // A limit of one second keeps the test short; the last line of the test sets 5000 for those
    // that follow.
    defineprazodispositivo(1000);
    QWidget janela;
    QLineEdit campo(&janela);
    janela.show();
    janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    campo.setFocus();
    int pintou = 0;
    QTimer tela;
    tela.setInterval(20);
    QObject::connect(&tela, &QTimer::timeout, [&] {
        // The key is sent on the twentieth tick, about 400 ms into the wait (20 ticks of 20 ms)
        // and so well before the one-second limit.
        if (++pintou == 20) QTest::keyClick(&campo, Qt::Key_A);
    });
    tela.start();
    // more than the pipe holds
    QString cupom;
    // The lines add up to 128890 bytes: 88890 digits and 20000 line ends of two bytes. A Linux
    // pipe holds 64 KiB by default, so the send is bound to stall.
    for (int i = 0; i < 20000; ++i)
        cupom += QString::number(i) + "\r\n";
    const qint64 inicio = relogiotill();
    EXPECT_EQ(imprimecupomtef(cupom, "c:\\duvela\\lp0"), 2);
    const qint64 passou = relogiotill() - inicio;
    tela.stop();
    // Twenty ticks during a blocking call prove that events were still being handled; the empty
    // field proves that the key was not let through.
    EXPECT_GE(pintou, 20);
    EXPECT_EQ(campo.text(), "");
    EXPECT_EQ(m.roteiro.textos(),
              std::vector<QString>{"Erro na impressão do cupom tef A impressora " + fifo +
                                   " não respondeu em 1 s"});
    const auto &vistos = m.roteiro.aguardes();
    EXPECT_NE(std::find(vistos.begin(), vistos.end(), "Aguardando a impressora... 0 s"),
              vistos.end());
    EXPECT_GE(passou, 1000);
    EXPECT_LT(passou, comfolga(2000));

    // the printer takes paper again: what it holds goes, then the whole receipt
    impressora.esvazia();
    // The expected bytes include the line end that imprimecupomtef adds to the receipt.
    const QByteArray esperado = textoimpressora(cupom + "\r\n");
    // Reading is arranged before the send, because a receipt larger than the pipe can go out only
    // while something empties it.
    impressora.recebe(esperado.size(), 1000);
    EXPECT_EQ(imprimecupomtef(cupom, "c:\\duvela\\lp0"), 1);
    EXPECT_EQ(impressora.recebidos(), esperado);
    // The count is still one, the message of the first attempt: the successful send added none.
    EXPECT_EQ(m.roteiro.textos().size(), 1u);
    defineprazodispositivo(5000);
}

// ---- printers per report ----

class ServicoFixo : public ServicoImpressao
{
public:
    // A fixed list in mixed case, so the results do not depend on the printers of the machine
    // running the tests.
    QStringList impressoras() const override { return {"Balcao", "escritorio", "Gerencia"}; }
    QString padrao() const override { return "Balcao"; }
    void imprime(const QString &, const QTextDocument &, const PapelRolo &) override {}
};

TEST(Impressorarelatorio, RowsWithoutUserChooseThePrinter)
{
    Maquina m;
    ServicoFixo fixo;
    // The service is registered by address and lives on this test's stack, so it has to be
    // unregistered before the test ends.
    defineservicoimpressao(&fixo);
    rodafixture("relatorios.sql");
    struct Caso
    {
        int codrel;
        QStringList linhas; // usuario (null for "null"), impressora
        QString resultado, impressora;
    };
    const Caso casos[] = {
        // A row for everybody whose printer exists.
        {11, {"''", "2"}, "SIM", "escritorio"},
        // Only a user's own row: nothing chosen.
        {12, {"'JOAO'", "3"}, "NAO", "Balcao"},
        // Rows with null user: the last one wins.
        {13, {"null", "3", "'MARIA'", "1", "null", "2"}, "SIM", "escritorio"},
        {14, {"null", "2", "null", "3"}, "SIM", "Gerencia"},
        // The row for everybody names a printer that is gone: no other row is looked at.
        {15, {"''", "9", "null", "3"}, "NAO", "Balcao"},
        {16, {}, "NAO", "Balcao"},
    };
    int codigo = 0;
    for (const Caso &c : casos) {
        // The list is read in pairs, user and then printer number. Both go into the SQL as
        // written, so a user name carries its own quotes and null stays a real null. The code
        // keeps counting across cases, so no two rows share one.
        for (int i = 0; i + 1 < c.linhas.size(); i += 2)
            ASSERT_TRUE(gravabanco("insert into RELATORIOS values (" + QString::number(++codigo) +
                                   "," + QString::number(c.codrel) + "," + c.linhas[i] + "," +
                                   c.linhas[i + 1] + ")"));
        // Each case starts from Balcao; otherwise a NAO could not be told from a printer left over
        // by the case before.
        defineimpressoracorrente("Balcao");
        EXPECT_EQ(impressorarelatorio(c.codrel), c.resultado) << c.codrel;
        EXPECT_EQ(impressoraatual(), c.impressora) << c.codrel;
    }
    QString saida;
    // The second form hands the same answer back through its argument.
    impressorarelatorio(11, saida);
    EXPECT_EQ(saida, "SIM");
    defineservicoimpressao(nullptr);
}

TEST(Impressorarelatorio, WithoutTheTablesNoPrinterIsConfigured)
{
    Maquina m;
    // Only the settings fixture has run, so there is no RELATORIOS table; the answer is NAO and no
    // error reaches the operator.
    EXPECT_EQ(impressorarelatorio(11), "NAO");
    EXPECT_TRUE(m.roteiro.mensagens().empty());
}

TEST(Selecionaimpressora, IgnoresCaseAndBlanksAndUnknownNames)
{
    ServicoFixo fixo;
    defineservicoimpressao(&fixo);
    defineimpressoracorrente("Balcao");
    selecionaimpressora("  ESCRITORIO ");
    EXPECT_EQ(impressoraatual(), "escritorio");
    // A name that matches no printer leaves the current one in place instead of clearing it.
    selecionaimpressora("Deposito");
    EXPECT_EQ(impressoraatual(), "escritorio");
    defineservicoimpressao(nullptr);
}

// ---- text receipt ----

TEST(Imprimetexto, PrintsOnTheNamedPrinterAndGivesThePreviousOneBack)
{
    // Entries under PDF act as printers that write to a file. Quebrada points into a folder that
    // does not exist, so printing on it has to fail.
    Maquina m("[PDF]\r\nRecibo=c:\\duvela\\recibo.pdf\r\nRelatorios=c:\\duvela\\relatorios.pdf\r\n"
              "Quebrada=c:\\duvela\\nao\\existe.pdf\r\n");
    selecionaimpressora("relatorios");
    ASSERT_EQ(impressoraatual(), "Relatorios");

    EXPECT_EQ(imprimetexto(false, "PRODUCAO\n  1 X-BURGUER", "Recibo"), 1);
    EXPECT_TRUE(m.le("recibo.pdf").startsWith("%PDF"));
    // Nothing may reach the current printer while the receipt goes to the named one.
    EXPECT_FALSE(QFile::exists(m.inst.arquivo("relatorios.pdf")));
    EXPECT_EQ(impressoraatual(), "Relatorios");

    // Only an exact name makes another printer current: this one prints on the current one.
    EXPECT_EQ(imprimetexto(false, "x", "recibo"), 1);
    EXPECT_TRUE(m.le("relatorios.pdf").startsWith("%PDF"));

    // A failure gives 2 and, unlike the TEF receipt, shows no message; the previous printer comes
    // back in this case too.
    EXPECT_EQ(imprimetexto(false, "x", "Quebrada"), 2);
    EXPECT_EQ(impressoraatual(), "Relatorios");
    EXPECT_TRUE(m.roteiro.mensagens().empty());
}

TEST(Imprimetexto, TheHeaderSwitchIsClearedAndHidesTheHeader)
{
    Maquina m("[PDF]\r\nRecibo=c:\\duvela\\recibo.pdf\r\n");
    geral->geralcabecalhocupomnaofical = true;
    // The form reads the switch when it is built, so a temporary one is enough to see its effect.
    EXPECT_TRUE(Tfimpcu().bandacabecalho);
    EXPECT_EQ(imprimetexto(true, "x", "Recibo"), 1);
    EXPECT_TRUE(geral->geralcabecalhocupomnaofical);
    // Passing false clears the global switch, and it stays cleared after the call; forms built
    // later start without the header.
    EXPECT_EQ(imprimetexto(false, "x", "Recibo"), 1);
    EXPECT_FALSE(geral->geralcabecalhocupomnaofical);

    Tfimpcu semcabecalho;
    semcabecalho.lmemo = "  1 X-BURGUER      12,50";
    EXPECT_FALSE(semcabecalho.bandacabecalho);
    // Without the header the document holds the receipt text alone, with its leading and inner
    // blanks kept.
    EXPECT_EQ(semcabecalho.documento()->toPlainText(), "  1 X-BURGUER      12,50");
}

// ---- the POS keyboard display ----

const QByteArray reset("\x1b\x40", 2);
const QByteArray limpa("\x0c", 1);
// The line number travels as one raw byte, not as a digit; the lengths given explicitly keep each
// prefix exact.
QByteArray linha(int n, const QByteArray &texto)
{
    return QByteArray("\x1f\x24\x01", 3) + char(n) + texto;
}

TEST(Teclado, ActivatedByTheSettingsThenTwoLinesOfForty)
{
    PseudoTerminal pty;
    Maquina m("[PORTAS]\r\nCOM4=" + pty.escravo() + "\r\n");
    // Supplies the ACBrDIS1 whose model and state the tests look at.
    InicioFalso inicial;
    m.ajusta("modeloteclado", " gertecserial ");
    m.ajusta("portateclado", " COM4 ");

    // Before activation a message must send nothing; the read below gives it 100 ms to prove
    // otherwise.
    mensagemteclado("antes", "de ativar");
    EXPECT_TRUE(pty.le(1, 100).isEmpty());

    ativateclado();
    ASSERT_TRUE(geral->tecladoativado);
    EXPECT_EQ(inicial.ACBrDIS1.modelo, 1);
    // Activation itself sends a reset and then a clear, three bytes in all, which are read here so
    // that they do not mix with the next message.
    EXPECT_EQ(pty.le(3), reset + limpa);

    // The text has 51 characters and is cut to 40, so the B never arrives. The empty second line
    // is sent as 40 blanks.
    mensagemteclado(QString(50, 'A') + "B", "");
    const QByteArray esperado =
        limpa + linha(1, QByteArray(40, 'A')) + linha(2, QByteArray(40, ' '));
    EXPECT_EQ(pty.le(esperado.size()), esperado);
    EXPECT_TRUE(m.roteiro.mensagens().empty());
}

TEST(Teclado, ModelNumbersAndAnEmptyModel)
{
    PseudoTerminal pty;
    Maquina m("[PORTAS]\r\nCOM4=" + pty.escravo() + "\r\n");
    InicioFalso inicial;
    m.ajusta("portateclado", "COM4");
    // The port is set but the model is not, and that alone keeps the display off without an
    // attempt to use it.
    ativateclado();
    EXPECT_FALSE(geral->tecladoativado);
    EXPECT_FALSE(inicial.ACBrDIS1.ativo());

    // The order matters: OUTRO expects 7 because SMAKSERIAL ran just before it.
    const std::pair<const char *, int> modelos[] = {
        {"GERTECSERIAL", 1}, {"GERTECTECLADO", 2}, {"KEYTECTECLADO", 3},
        {"SMAKTECLADO", 4},  {"GERTEC65LIB", 5},   {"SMAKTECLADOLIB", 6},
        {"SMAKSERIAL", 7},   {"OUTRO", 7}, // an unknown model leaves the number as it was
    };
    for (const auto &[texto, numero] : modelos) {
        m.ajusta("modeloteclado", texto);
        ativateclado();
        EXPECT_EQ(inicial.ACBrDIS1.modelo, numero) << texto;
        // Even an unknown model switches the display on; only the number stays untouched.
        EXPECT_TRUE(geral->tecladoativado) << texto;
    }
}

TEST(Teclado, APortThatFailsIsReportedAndLeavesTheDisplayOff)
{
    Maquina m("[PORTAS]\r\nCOM4=/dev/nao-existe-balcora\r\n");
    InicioFalso inicial;
    m.ajusta("modeloteclado", "GERTECSERIAL");
    m.ajusta("portateclado", "COM4");
    // Starting from true shows that a failed activation clears the flag, and does not merely leave
    // it unset.
    geral->tecladoativado = true;
    ativateclado();
    EXPECT_FALSE(geral->tecladoativado);
    ASSERT_EQ(comecandocom(m.roteiro, "Erro ao ativar teclado personalizado: ").size(), 1u);
    // With the display off the message is dropped silently, so the count stays at the one
    // activation error.
    mensagemteclado("nada", "acontece");
    EXPECT_EQ(m.roteiro.mensagens().size(), 1u);
}

// ---- input ----

TEST(Bloqueiaentrada, SwallowsTheOperatorsInputButNotTheTillsOwn)
{
    QWidget janela;
    QLineEdit edit(&janela);
    QPushButton botao("ok", &janela);
    botao.move(0, 40);
    janela.show();
    QSignalSpy clicado(&botao, &QPushButton::clicked);

    // "1" starts the block and "0" ends it.
    bloqueiaentrada("1");
    QTest::keyClicks(&edit, "123");
    QTest::mouseClick(&botao, Qt::LeftButton);
    EXPECT_EQ(edit.text(), "");
    EXPECT_EQ(clicado.count(), 0);
    // A key the till sends itself still arrives.
    QKeyEvent tecla(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, "5");
    // QTest marks its events as spontaneous, as if they came from the window system, while
    // sendEvent does not. That is how the test tells the operator's input from the till's.
    QCoreApplication::sendEvent(&edit, &tecla);
    EXPECT_EQ(edit.text(), "5");

    bloqueiaentrada("0");
    QTest::keyClicks(&edit, "9");
    QTest::mouseClick(&botao, Qt::LeftButton);
    // The 5 arrived during the block and the 9 after it. The swallowed 123 does not turn up late.
    EXPECT_EQ(edit.text(), "59");
    EXPECT_EQ(clicado.count(), 1);
}

TEST(Bloqueiaentrada, AWindowShownWhileBlockedTakesTheOperatorsInput)
{
    // The close of a sale blocks the sale screen, and the forms it shows meanwhile (the
    // emission, the idle screen) wait for the operator's keys and clicks.
    QLineEdit atras;
    atras.show();
    // atras is already visible at this point and depois is not; the order decides which of the two
    // takes keys.
    bloqueiaentrada("1");
    QWidget depois;
    QLineEdit edit(&depois);
    QPushButton botao("1 - Gerar", &depois);
    botao.move(0, 40);
    depois.show();
    QSignalSpy clicado(&botao, &QPushButton::clicked);
    QTest::keyClicks(&edit, "12");
    QTest::mouseClick(&botao, Qt::LeftButton);
    QTest::keyClicks(&atras, "9");
    EXPECT_EQ(edit.text(), "12");
    EXPECT_EQ(clicado.count(), 1);
    EXPECT_EQ(atras.text(), "");
    // The block would otherwise carry over into the tests that follow.
    bloqueiaentrada("0");
}

class Registro : public QLineEdit
{
public:
    // Keeps each release in order of arrival, including those the line edit would handle unseen.
    std::vector<int> soltas;

protected:
    void keyReleaseEvent(QKeyEvent *e) override
    {
        soltas.push_back(e->key());
        QLineEdit::keyReleaseEvent(e);
    }
};

TEST(Soltateclas, ReleasesHeldKeysAndDropsQueuedOnes)
{
    soltateclas(); // starts the watch, as the login does
    Registro edit;
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    QApplication::setActiveWindow(&edit);
    // F5 and Shift go down and stay down, while A is pressed and released, so only the first two
    // are held when soltateclas runs.
    QTest::keyPress(&edit, Qt::Key_F5);
    QTest::keyPress(&edit, Qt::Key_Shift);
    QTest::keyClick(&edit, Qt::Key_A); // pressed and released
    // Forgets the release of A, so that what is recorded from here on comes from soltateclas.
    edit.soltas.clear();
    // A posted event waits in the queue and belongs to Qt, which deletes it; soltateclas must drop
    // it before processEvents can deliver it.
    QCoreApplication::postEvent(&edit,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));

    soltateclas();
    QCoreApplication::processEvents();
    // The order of the releases is not part of the rule, so both sides are compared sorted;
    // Key_Shift has the lower value.
    std::sort(edit.soltas.begin(), edit.soltas.end());
    EXPECT_EQ(edit.soltas, (std::vector<int>{Qt::Key_Shift, Qt::Key_F5}));
    EXPECT_FALSE(edit.text().contains('x'));
    edit.soltas.clear();
    // Nothing is held any more, so a second call must not repeat the releases.
    soltateclas();
    EXPECT_TRUE(edit.soltas.empty());
}

TEST(Soltateclas, AKeyComesUpOnlyInTheWindowItWentDownIn)
{
    // An Esc that closed one window comes up in the next: that window never sees it, while
    // its own keys come up as usual.
    soltateclas();
    Registro primeira, segunda;
    primeira.show();
    segunda.show();
    QTest::keyPress(&primeira, Qt::Key_Escape);
    QTest::keyRelease(&segunda, Qt::Key_Escape);
    EXPECT_TRUE(segunda.soltas.empty());
    // Pressed and released in the same window, the key does come up there: only the stray release
    // was withheld.
    QTest::keyClick(&segunda, Qt::Key_Escape);
    EXPECT_EQ(segunda.soltas, std::vector<int>{Qt::Key_Escape});
}

// A form that leaves when Esc comes up. Qt's line edit keeps every key release, so an Esc
// typed in its field never reached the form; named to the watch, the form gets it first, and
// a key it does not take goes on to the field.
class SaiNaSolta : public QDialog
{
public:
    QLineEdit *campo = new QLineEdit(this);
    std::vector<int> soltas;

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        // QDialog closes on the press of Esc. Holding that back leaves the release as the only way
        // out, which is what the test measures.
        if (e->key() != Qt::Key_Escape) QDialog::keyPressEvent(e);
    }
    void keyReleaseEvent(QKeyEvent *e) override
    {
        soltas.push_back(e->key());
        // Returning here keeps Esc from going further once the form has taken it.
        if (e->key() == Qt::Key_Escape) {
            reject();
            return;
        }
        QDialog::keyReleaseEvent(e);
    }
};

TEST(Soltasnoformulario, AnEscComingUpInAFieldLeavesTheForm)
{
    // The unnamed form is the control: its field keeps both releases, so it records none and stays
    // open.
    for (const bool nomeado : {false, true}) {
        SCOPED_TRACE(nomeado);
        SaiNaSolta form;
        if (nomeado) soltasnoformulario(form);
        form.show();
        QTest::keyClick(form.campo, Qt::Key_A);
        // Being named to the watch must not disturb typing: the letter still reaches the field.
        EXPECT_EQ(form.campo->text(), "a");
        QTest::keyClick(form.campo, Qt::Key_Escape);
        EXPECT_EQ(form.isVisible(), !nomeado);
        // The named form sees the release of A as well, although it acts only on Esc.
        EXPECT_EQ(form.soltas,
                  nomeado ? (std::vector<int>{Qt::Key_A, Qt::Key_Escape}) : std::vector<int>{});
    }
}

// ---- serial port ----

TEST(Portaserial, OpensThroughTheTableAndCarriesBytes)
{
    PseudoTerminal pty;
    Maquina m("[PORTAS]\r\nCOM3=" + pty.escravo() + "\r\n");
    // Closing with no port open answers false and shows nothing; the same holds for the second
    // close further down.
    EXPECT_FALSE(fechaportaserial());
    ASSERT_TRUE(abreportaserial("COM3", "baud=9600 parity=N data=8 stop=1"));
    ASSERT_NE(portaserialaberta(), nullptr);
    EXPECT_EQ(portaserialaberta()->baudRate(), 9600);
    // The length is given because the bytes include a zero, which would end an ordinary string
    // early.
    portaserialaberta()->write("\x1b\x70\x00\x19\xfa", 5);
    portaserialaberta()->waitForBytesWritten(1000);
    EXPECT_EQ(pty.le(5), QByteArray("\x1b\x70\x00\x19\xfa", 5));
    EXPECT_TRUE(fechaportaserial());
    EXPECT_EQ(portaserialaberta(), nullptr);
    EXPECT_FALSE(fechaportaserial());
    EXPECT_TRUE(m.roteiro.mensagens().empty());
}

TEST(Portaserial, FailuresAreShownAndLeaveNoPortOpen)
{
    PseudoTerminal pty;
    Maquina m("[PORTAS]\r\nCOM3=" + pty.escravo() + "\r\nCOM9=/dev/nao-existe-balcora\r\n");
    EXPECT_FALSE(abreportaserial("COM9", "9600,n,8,1"));
    // Here the port exists and the settings are wrong, so this failure takes a different path and
    // shows a different message from the one above.
    EXPECT_FALSE(abreportaserial("COM3", "baud=9600 parity=Q"));
    EXPECT_EQ(portaserialaberta(), nullptr);
    const auto textos = m.roteiro.textos();
    // One message for each failure, in the order of the calls.
    ASSERT_EQ(textos.size(), 2u);
    EXPECT_EQ(textos[0],
              "Porta Serial COM9 não disponível. configure os paramentros da porta serial");
    EXPECT_TRUE(textos[1].startsWith(
        "Não é permitido montar os parametros da Portabaud=9600 parity=Q Erro: "));
    // The port is free again: a new open works.
    EXPECT_TRUE(abreportaserial("COM3", ""));
    EXPECT_TRUE(fechaportaserial());
}

// ---- pictures ----

QByteArray png()
{
    // The odd size of 21 by 21 makes the picture easy to recognise once it is in the label.
    QImage img(21, 21, QImage::Format_RGB32);
    img.fill(Qt::black);
    QByteArray bytes;
    QBuffer b(&bytes);
    // The buffer must be open for writing before save() can fill the byte array behind it.
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

TEST(Carregaimagemurl, LoadsAPngAndRaisesOnAnythingElse)
{
    ServidorHttp servidor;
    servidor.responde("GET", "/qrcode.png", 200, png(), "image/png");
    servidor.responde("GET", "/pagina", 200, "<html></html>", "text/html");
    QLabel imagem;
    carregaimagemurl(servidor.url("/qrcode.png"), imagem);
    EXPECT_EQ(imagem.pixmap().size(), QSize(21, 21));

    QLabel outra;
    // The server answers 200 here, but the body is no picture; success of the request alone is not
    // enough.
    EXPECT_THROW(carregaimagemurl(servidor.url("/pagina"), outra), std::runtime_error);
    EXPECT_THROW(carregaimagemurl(servidor.url("/nao-existe"), outra), std::runtime_error);
    EXPECT_THROW(
        carregaimagemurl(
            "http://127.0.0.1:" + QString::number(ServidorHttp::portaFechada()) + "/x.png", outra),
        std::runtime_error);
    // None of the three failures may leave a picture in the label.
    EXPECT_TRUE(outra.pixmap().isNull());

    // a host that takes the request and never answers: the fetch waits beside the screen,
    // counting the seconds, and ends by its limit (its clock run fast here)
    ServidorMudo mudo;
    MensageiroRoteiro roteiro;
    // At ten times the pace the fetch reaches its limit in a tenth of the real time; the pace goes
    // back to 1 right after.
    defineaceleracao(10);
    try {
        carregaimagemurl("http://127.0.0.1:" + QString::number(mudo.porta()) + "/x.png", outra);
        // Reached only if the call returns normally, which would mean that the silent host passed
        // for a success.
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Erro ao baixar a imagem: o endereço não respondeu a tempo");
    }
    defineaceleracao(1);
    QStringList vistos;
    // Repeated texts are skipped, so the count below is of different seconds shown and not of
    // repaints.
    for (const QString &t : roteiro.aguardes())
        if (t.startsWith(QLatin1String("Carregando a imagem... ")) && !vistos.contains(t))
            vistos << t;
    EXPECT_GE(vistos.size(), 3);
    EXPECT_TRUE(outra.pixmap().isNull());
}

} // namespace

// A change of the clock's pace carries on from where it stood: a time kept beside something
// stays in the past, however fast the clock ran since.
TEST(RelogioTill, GoesOnForwardAcrossAChangeOfPace)
{
    const qint64 inicio = relogiotill();
    defineaceleracao(1000);
    pausa(5000);
    const qint64 rapido = relogiotill();
    EXPECT_GE(rapido - inicio, 5000);
    // A clock that merely multiplied the real time by the pace would fall back here: 5 ms counted
    // as 5000 would become 5 again. The new pace has to start from the value reached.
    defineaceleracao(1);
    EXPECT_GE(relogiotill(), rapido);
    // Lets some time pass at the normal pace, so the change back to the fast one is checked from a
    // later point.
    pausa(5);
    const qint64 lento = relogiotill();
    defineaceleracao(1000);
    EXPECT_GE(relogiotill(), lento);
    // Leaves the clock at its normal pace for the tests that follow.
    defineaceleracao(1);
}
