/*
 * Plays an operator on the serial port dialog and checks what configuraserial() hands back. Each
 * round installs a modal answer, calls the function, and lets a callback edit the real widgets
 * before pressing a button. The port and the parameter text live in the caller and carry over from
 * one round to the next, so later expectations build on earlier results.
 */
#include "modal.h"
#include "testsupport/roteiro.h"
#include "uconfiguraserial.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The caller's round: the dialog is shown with the port and the parameter text, the test plays
// the operator's part on it, and the caller keeps what the dialog returns.
struct Chamada
{
    QString porta = "COM3";
    QString params;
    bool confirmou = false;

    // The answer has to be installed before configuraserial() runs, and it is cleared afterwards
    // because the lambda refers to operador and this object, which may be gone when another dialog
    // opens. The cast is unchecked, so the only dialog opened during the call must be a
    // TfrConfiguraSerial.
    void roda(const std::function<void(TfrConfiguraSerial &)> &operador)
    {
        definerespostamodal([&](QDialog &d) {
            auto &f = static_cast<TfrConfiguraSerial &>(d);
            f.show();
            operador(f);
            return f.result();
        });
        confirmou = configuraserial(porta, params);
        definerespostamodal({});
    }
};

// The name is the Qt object name, not the member name; findChild gives null when nothing matches,
// and the click would then crash.
void clica(TfrConfiguraSerial &f, const char *nome)
{
    f.findChild<QPushButton *>(nome)->click();
}

TEST(ConfiguraSerial, ShowsTheDeviceAndReturnsItsText)
{
    Chamada c;
    c.params = "baud=115200 parity=E data=7 stop=2 xon=on";
    c.roda([](TfrConfiguraSerial &f) {
        EXPECT_EQ(f.cmbPortaSerial->currentText(), "COM3");
        EXPECT_EQ(f.cmbBaudRate->currentText(), "115200");
        EXPECT_GE(f.cmbBaudRate->currentIndex(), 0);
        EXPECT_EQ(f.cmbDataBits->currentText(), "7");
        EXPECT_EQ(f.cmbParity->currentText(), "Even");
        EXPECT_EQ(f.cmbStopBits->currentText(), "2");
        EXPECT_EQ(f.cmbHandShaking->currentText(), "XON/XOFF");
        EXPECT_TRUE(f.chSoftFlow->isChecked());
        EXPECT_FALSE(f.chHardFlow->isChecked());
        f.cmbPortaSerial->setEditText("COM5");
        f.cmbParity->setCurrentIndex(1);
        // choosing RTS/CTS is the hardware flow, and no longer the software one
        f.cmbHandShaking->setCurrentIndex(2);
        EXPECT_TRUE(f.chHardFlow->isChecked());
        EXPECT_FALSE(f.chSoftFlow->isChecked());
        // Clearing the hardware box falls back to no handshake, not to the earlier XON/XOFF;
        // ticking the software box then restores it, which is why xon=on is still in the returned
        // text.
        f.chHardFlow->setChecked(false);
        EXPECT_EQ(f.cmbHandShaking->currentText(), "Nenhum");
        f.chSoftFlow->setChecked(true);
        EXPECT_EQ(f.cmbHandShaking->currentText(), "XON/XOFF");
        clica(f, "btOK");
    });
    EXPECT_TRUE(c.confirmou);
    EXPECT_EQ(c.porta, "COM5");
    EXPECT_EQ(c.params, "baud=115200 parity=O data=7 stop=2 xon=on");
}

TEST(ConfiguraSerial, AnUnlistedBaudIsKeptAndCancelChangesNothing)
{
    MensageiroRoteiro roteiro;
    Chamada c;
    c.params = "7200,n,8,1";
    c.roda([](TfrConfiguraSerial &f) {
        // 7200 is not in the list, so the combo shows nothing, yet OK must still return it. The
        // short comma form also comes back in the long key=value form.
        EXPECT_EQ(f.cmbBaudRate->currentIndex(), -1);
        EXPECT_EQ(f.cmbBaudRate->currentText(), "");
        clica(f, "btOK");
    });
    EXPECT_TRUE(c.confirmou);
    EXPECT_EQ(c.params, "baud=7200 parity=N data=8 stop=1");

    // a typed baud that is no number is refused, and the device keeps its own
    c.roda([](TfrConfiguraSerial &f) {
        f.cmbBaudRate->lineEdit()->setFocus();
        f.cmbBaudRate->setEditText("96x");
        // setEditText does not emit editingFinished, so the signal is raised by hand to have the
        // typed text checked and passed to Device.
        emit f.cmbBaudRate->lineEdit()->editingFinished();
        EXPECT_EQ(f.Device.baud, 7200);
        f.cmbBaudRate->setEditText("4800");
        emit f.cmbBaudRate->lineEdit()->editingFinished();
        EXPECT_EQ(f.Device.baud, 4800);
        clica(f, "btOK");
    });
    // One message for all rounds so far: neither the unlisted 7200 nor the typed 4800 may
    // complain.
    EXPECT_EQ(roteiro.textos(), std::vector<QString>{"'96x' não é um valor inteiro válido"});
    EXPECT_EQ(c.params, "baud=4800 parity=N data=8 stop=1");

    const QString antes = c.params;
    c.roda([](TfrConfiguraSerial &f) {
        f.cmbPortaSerial->setEditText("COM9");
        f.cmbDataBits->setCurrentIndex(0);
        f.chHardFlow->setChecked(true);
        clica(f, "btCancelar");
    });
    EXPECT_FALSE(c.confirmou);
    EXPECT_EQ(c.porta, "COM3");
    EXPECT_EQ(c.params, antes);
}

} // namespace
