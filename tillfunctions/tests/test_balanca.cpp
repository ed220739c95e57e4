// The scale on a pseudo-terminal: its settings in PESO.INI, each answer it gives, and the
// reading that goes on by itself.
#include "core/dialogos.h"
#include "core/inifile.h"
#include "core/widgets/evnumedit.h"
#include "platform/portaserial/balancaserial.h"
#include "testsupport/instalacao.h"
#include "testsupport/pseudoterminal.h"
#include "testsupport/roteiro.h"
#include "ubalanca.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Gives the boxes in a fixed order that the expected lists below must follow: the scale model by
// its index, the other six by the text they show.
QStringList listas(const Tfbalanca &f)
{
    QStringList l;
    for (const QComboBox *c : {f.cmbBalanca, f.cmbPortaSerial, f.cmbBaudRate, f.cmbDataBits,
                               f.cmbParity, f.cmbStopBits, f.cmbHandShaking})
        l << (c == f.cmbBalanca ? QString::number(c->currentIndex()) : c->currentText());
    return l;
}

struct Balanca
{
    // An empty `peso` writes no PESO.INI at all, which is how a test gets the form's defaults.
    // Both files must exist before forma() is called, as the form takes its settings while it is
    // constructed.
    explicit Balanca(const QString &peso = "[CFG]\r\nFilizola=1\r\nBaudRate=6\r\n8=3\r\n")
    {
        inst.escreve("portas.ini", "[PORTAS]\r\nCOM1=" + escala.escravo() + "\r\n");
        if (!peso.isEmpty()) inst.escreve("PESO.INI", peso);
    }

    // Waits, with the form alive, for the till's ENQ; the time it took.
    qint64 esperaenq(int limiteMs = 4000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < limiteMs) {
            if (escala.le(1, 5) == QByteArray("\x05")) return t.elapsed();
            // Runs the event loop between polls; a plain sleep would stop the form's timers, and
            // the ENQ would not be sent.
            QTest::qWait(10);
        }
        ADD_FAILURE() << "no ENQ";
        return -1;
    }
    // Answers the next ENQ and waits for the form to show the reading.
    QString responde(const QByteArray &resposta)
    {
        esperaenq();
        // Cleared only after the ENQ, so that any text found afterwards belongs to this answer and
        // not to the reading before it.
        form->Memo1->clear();
        escala.escreve(resposta);
        // An empty `resposta` stands for a silent scale, so this limit has to stay above the
        // form's 2000 ms time-out.
        EXPECT_TRUE(
            QTest::qWaitFor([this] { return !form->Memo1->toPlainText().isEmpty(); }, 3000));
        return form->Memo1->toPlainText();
    }

    InstalacaoTeste inst{InstalacaoTeste::Opcoes{.criaGeral = false, .vazio = true}};
    PseudoTerminal escala;
    MensageiroRoteiro roteiro;
    // The form under test, made as its callers make it; it goes before the scale's terminal.
    Tfbalanca &forma()
    {
        form = std::make_unique<Tfbalanca>();
        return *form;
    }
    // Stays the last member: members are destroyed in reverse order, so the form goes first. It is
    // null until forma() runs, and responde() needs it set.
    std::unique_ptr<Tfbalanca> form;
};

TEST(Balanca, SettingsComeFromPesoIniOrItsDefaults)
{
    // No file, then values that are not numbers or lie out of range, then valid ones. A bad value
    // falls back to the default and is not clamped. Values are zero-based indexes, so Serial=11
    // shows COM12. The key "8" fills the data bits box (3 shows "8"), while "DataBits" fills the
    // stop bits box (2 shows "s2").
    const struct
    {
        const char *ini;
        QStringList esperado;
    } casos[] = {
        {"", {"0", "COM1", "600", "5", "none", "s1", "Nenhum"}},
        {"[CFG]\r\nFilizola=abc\r\nSerial=40\r\nBaudRate=-1\r\n8=x\r\nParidade=5\r\nDataBits=9\r\n",
         {"0", "COM1", "600", "5", "none", "s1", "Nenhum"}},
        {"[CFG]\r\nFilizola=39\r\nSerial=11\r\nBaudRate=11\r\n8=3\r\nParidade=4\r\nDataBits=2\r\n"
         "Nenhum=3\r\n",
         {"39", "COM12", "57600", "8", "space", "s2", "DTR/DSR"}},
    };
    for (const auto &c : casos) {
        Balanca b(QString::fromLatin1(c.ini));
        Tfbalanca &f = b.forma();
        EXPECT_EQ(listas(f), c.esperado) << c.ini;
    }
}

TEST(Balanca, SetUpReadsEveryAnswerAndKeepsReading)
{
    Balanca b;
    Tfbalanca &f = b.forma();
    f.tipo = 0;
    f.show();
    EXPECT_TRUE(f.Panel1->isEnabled());
    f.btnconectar->click();
    ASSERT_TRUE(f.ACBrBAL1->Ativo());
    EXPECT_FALSE(f.btnconectar->isEnabled());
    EXPECT_FALSE(f.Panel1->isEnabled());
    EXPECT_TRUE(f.btnlerpeso->isEnabled());
    f.btnlerpeso->click();

    // silence: the time-out after 2000 ms, and the next reading 500 ms after it
    EXPECT_EQ(b.responde({}), "TimeOut !\nColoque o produto sobre a Balança!");
    const qint64 proxima = b.esperaenq();
    EXPECT_GE(proxima, 400);
    EXPECT_LT(proxima, 900);
    // Written directly because esperaenq() above already took this ENQ; responde() would wait for
    // another one.
    b.escala.escreve("\x02"
                     "IIIII\x03");
    // The memo still holds the time-out text here, so waiting for it to be non-empty would succeed
    // at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.Memo1->toPlainText().startsWith("Peso"); }, 3000));
    EXPECT_EQ(f.Memo1->toPlainText(), "Peso Instavel ! \nTente Nova Leitura");
    EXPECT_EQ(b.responde("\x02"
                         "NNNNN\x03"),
              "Peso Negativo !");
    EXPECT_EQ(b.responde("\x02"
                         "SSSSS\x03"),
              "Sobrepeso !");
    // The literal is split because "\x02" would otherwise take the digits after it into the
    // escape. The five digits carry three decimals: 01500 reads as 1,500.
    EXPECT_EQ(b.responde("\x02"
                         "01500\x03"),
              "#2 0 1 5 0 0 #3 \n\x02"
              "01500\x03\n1,500\nLeitura OK !");
    EXPECT_EQ(f.tpesoliquido->value(), Money::fromText("1,5"));
    // garbage is no weight: the time-out comes
    EXPECT_EQ(b.responde("\x02"
                         "1x500\x03"),
              "TimeOut !\nColoque o produto sobre a Balança!");
    // A failed reading also resets the weight, which was 1,5 before it.
    EXPECT_EQ(f.tpesoliquido->value(), Money());

    const IniFile ini("\\DUVELA\\PESO.INI");
    QStringList gravado;
    for (const char *k : {"Filizola", "Serial", "BaudRate", "8", "Paridade", "DataBits", "Nenhum"})
        gravado << ini.readString("CFG", k);
    // All seven keys are there, though the fixture wrote only three.
    EXPECT_EQ(gravado, QStringList({"1", "0", "6", "3", "0", "0", "0"}));

    // "Sair" in the middle of a reading: the port closes, no reading comes later
    b.esperaenq();
    f.btnsair->click();
    EXPECT_TRUE(f.isHidden());
    EXPECT_FALSE(f.ACBrBAL1->Ativo());
    EXPECT_FALSE(f.tempo.isActive());
    EXPECT_TRUE(b.roteiro.textos().empty());
}

TEST(Balanca, AMissingDeviceChangesNothing)
{
    Balanca b;
    b.inst.escreve("portas.ini", "[PORTAS]\r\nCOM1=/nao/existe/tty\r\n");
    QFile::remove(b.inst.arquivo("PESO.INI"));
    b.inst.escreve("PESO.INI", "[CFG]\r\nFilizola=1\r\n");
    Tfbalanca &f = b.forma();
    f.show();
    // Changes a setting that the file lacks, so a save despite the failed connection would show up
    // as BaudRate=6 below.
    f.cmbBaudRate->setCurrentIndex(6);
    f.btnconectar->click();
    EXPECT_EQ(b.roteiro.textos(), std::vector<QString>{"Erro ao conectar balança"});
    EXPECT_TRUE(f.btnconectar->isEnabled());
    EXPECT_TRUE(f.Panel1->isEnabled());
    EXPECT_FALSE(f.btnlerpeso->isEnabled());
    EXPECT_EQ(IniFile("\\DUVELA\\PESO.INI").readString("CFG", "BaudRate"), "");
}

TEST(Balanca, CaptureOpensThePortAndCapturarCloses)
{
    Balanca b;
    Tfbalanca &f = b.forma();
    // Set before show(), which in this mode opens the port and starts reading without a click.
    f.tipo = 1;
    f.show();
    EXPECT_TRUE(f.ACBrBAL1->Ativo());
    EXPECT_FALSE(f.Panel1->isEnabled());
    b.responde("\x02"
               "00750\x03");
    EXPECT_EQ(f.tpesoliquido->value(), Money::fromText("0,75"));
    // In this mode the button ends the capture: the form hides and the port closes, but the weight
    // stays readable.
    f.btnlerpeso->click();
    EXPECT_TRUE(f.isHidden());
    EXPECT_FALSE(f.ACBrBAL1->Ativo());
    EXPECT_EQ(f.tpesoliquido->value(), Money::fromText("0,75"));
}

} // namespace
