// The barcode reader's test form on a pseudo-terminal, with the user's reader settings.
#include "core/ugeral.h"
#include "platform/portaserial/leitorcodigos.h"
#include "testsupport/instalacao.h"
#include "testsupport/pseudoterminal.h"
#include "testsupport/roteiro.h"
#include "ufleitor.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Stores one user's reader settings in param2, opens the reader form Tfleitor on them, and checks
// what the form shows and does when codes arrive on a pseudo-terminal. The fixture must exist
// before the form, because the form takes its port, speed and other choices from the open
// geral->clientparam2 row. Codes then travel from the terminal through leitorserial to the product
// list, the queue and the scripted messenger. The tests create the form with new and leave its
// deletion to the fixture, which reaches it through the global fleitor.
struct Leitor
{
    explicit Leitor(const QString &ajuste = {})
    {
        // COM3 leads to the slave end of the pseudo-terminal, so the port name stored for the user
        // opens a device the test can write to.
        inst.escreve("portas.ini", "[PORTAS]\r\nCOM3=" + pt.escravo() + "\r\n");
        Dataset d(&geral->conexao);
        d.execSql("insert into param2(codigo,usuario,portaleitor,velocidadeleitor,databitsleitor,"
                  "paridadeleitor,stopbitsleitor,controleleitor) values(1,'G','COM3','9600','8',"
                  "' None ','2','rts/cts')");
        // The change must run between the insert and the open below, or the form would still see
        // the default row.
        if (!ajuste.isEmpty()) d.execSql(ajuste);
        geral->clientparam2.open("select * from param2 where codigo=1");
    }
    // The destructor's body runs before the members go, so the form closes its port while the
    // terminal and the messenger still exist.
    ~Leitor() { delete fleitor; }

    InstalacaoTeste inst;
    PseudoTerminal pt;
    MensageiroRoteiro roteiro;
};

// Stored texts need not equal the list entries: ' None ' with its spaces selects pNone, '2'
// selects s2 and 'rts/cts' selects hsRTS_CTS.
TEST(Leitor, SettingsFromTheUserAndCodesReadOneByOneOrQueued)
{
    Leitor l;
    auto *f = new Tfleitor;
    EXPECT_EQ(f->cbxPorta->currentText(), "COM3");
    EXPECT_EQ(f->cbxBaud->currentText(), "9600");
    EXPECT_EQ(f->cbxParidade->currentText(), "pNone");
    EXPECT_EQ(f->cbxStop->currentText(), "s2");
    EXPECT_EQ(f->cbxHandShake->currentText(), "hsRTS_CTS");
    EXPECT_TRUE(f->chbHard->isChecked());
    EXPECT_FALSE(f->chbSoft->isChecked());
    ASSERT_TRUE(f->leitorserial->ativo()) << l.roteiro.textos().size();
    EXPECT_EQ(f->bAtivar->text(), "&Desativar");
    EXPECT_EQ(f->mProdutos->toPlainText(), "ACBrLCB - ATIVADO");
    EXPECT_FALSE(f->bLerFila->isEnabled());

    // no suffix: what arrived by the reading interval is one code
    l.pt.escreve("7891234567895");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !l.roteiro.textos().empty(); }, 3000));
    EXPECT_EQ(f->mProdutos->toPlainText(), "ACBrLCB - ATIVADO\n7891234567895");
    EXPECT_EQ(l.roteiro.textos(), std::vector<QString>{"7891234567895"});
    EXPECT_EQ(f->lUltimaLeitura->text(), "Última Leitura: 7 8 9 1 2 3 4 5 6 7 8 9 5 ");

    // with the queue, codes wait until "Ler Fila"
    f->cbFila->click();
    EXPECT_TRUE(f->bLerFila->isEnabled());
    l.pt.escreve("111");
    // The pause lets the reading interval pass, so 111 and 222 become two codes. Written back to
    // back they could be read as one.
    QTest::qWait(500);
    l.pt.escreve("222");
    EXPECT_TRUE(QTest::qWaitFor([&] { return f->mFila->toPlainText() == "111\n222"; }, 3000));
    // The single text is still the code read before the queue was switched on.
    EXPECT_EQ(l.roteiro.textos().size(), 1u);
    // The queue gives up its oldest code first: 111 goes to the messenger and 222 stays.
    f->bLerFila->click();
    EXPECT_EQ(f->mFila->toPlainText(), "222");
    EXPECT_EQ(l.roteiro.textos().back(), "111");
    f->bApagarFila->click();
    EXPECT_TRUE(f->leitorserial->fila().isEmpty());

    // a setting changed switches the reader off
    f->cbxParidade->setCurrentIndex(2);
    EXPECT_FALSE(f->leitorserial->ativo());
    EXPECT_TRUE(f->mProdutos->toPlainText().endsWith("ACBrLCB - DESATIVADO"));
}

// '1,5' is known with a comma but not with a point, and '?' ends as hsNenhum. A speed that is no
// integer gives one notice and leaves the port closed.
TEST(Leitor, UnknownTextsLeaveTheirChoiceAndABadBaudKeepsTheReaderOff)
{
    Leitor l("update param2 set stopbitsleitor='1,5', velocidadeleitor='rapida', "
             "paridadeleitor='mark', controleleitor='?'");
    auto *f = new Tfleitor;
    EXPECT_EQ(f->cbxStop->currentText(), "s1eMeio");
    EXPECT_FALSE(paradaleitor("1.5").has_value());
    EXPECT_EQ(paradaleitor(" 1,5 "), DispositivoSerial::Parada::s1eMeio);
    EXPECT_EQ(f->cbxParidade->currentText(), "pMark");
    EXPECT_EQ(f->cbxHandShake->currentText(), "hsNenhum");
    EXPECT_FALSE(f->leitorserial->ativo());
    EXPECT_EQ(l.roteiro.textos(), std::vector<QString>{"'rapida' não é um valor inteiro válido"});
    EXPECT_EQ(f->bAtivar->text(), "&Ativar");
}

TEST(Leitor, TheEmulatorStartsWhenPresentAndTheErrorLogSaysWhenAbsent)
{
    Leitor l;
    auto *f = new Tfleitor;
    // the emulator sits in its own folder beside the one the till runs in
    const QString antes = QDir::currentPath();
    ASSERT_TRUE(QDir(l.inst.pasta()).mkpath("bin"));
    // The program's path is worked out from the current folder, so bin and EmulaLCB have to be
    // siblings.
    QDir::setCurrent(l.inst.arquivo("bin"));
    const QString programa = l.inst.arquivo("EmulaLCB/EmulaLCB.EXE");
    const QString marca = l.inst.arquivo("emulador.txt");

    f->bEmulador->click();
    QFile log(l.inst.arquivo("logerros.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains(
        ("Emulador do leitor não encontrado: " + programa).toUtf8()));
    log.close();

    ASSERT_TRUE(QDir(l.inst.pasta()).mkpath("EmulaLCB"));
    // A shell script takes the program's place, and the file it writes proves that it was really
    // started.
    l.inst.escreve("EmulaLCB/EmulaLCB.EXE", "#!/bin/sh\necho iniciado > \"" + marca + "\"\n");
    QFile::setPermissions(programa, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    f->bEmulador->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marca); }, 5000));
    // The current folder belongs to the whole process, so it is put back for the tests that
    // follow.
    QDir::setCurrent(antes);
}

} // namespace
