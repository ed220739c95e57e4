/*
 * Lets the operator edit the settings of a serial port in a modal dialog and hands them back as a
 * port name and a parameter string. configuraserial loads both into the dialog's Device before
 * showing it; showEvent then copies Device to the controls, and each control writes its change
 * back to Device as it happens, so OK only has to read Device out. m_carregando keeps the two
 * directions apart: while carrega and mostrafluxo set the controls, the handlers ignore the
 * signals this causes.
 */
#include "uconfiguraserial.h"

#include "layout.h"
#include "mensagens.h"
#include "modal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

// The dialog made last, or null once that one is destroyed; it does not own it.
TfrConfiguraSerial *frConfiguraSerial = nullptr;

namespace {

QComboBox *lista(QWidget *pai, const QStringList &itens, bool digitavel)
{
    auto *c = new QComboBox(pai);
    c->addItems(itens);
    c->setEditable(digitavel);
    // Otherwise Enter on a typed text would add it to the list as a new entry.
    if (digitavel) c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

} // namespace

TfrConfiguraSerial::TfrConfiguraSerial(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frConfiguraSerial"));
    setWindowTitle(QStringLiteral("Porta Serial"));
    setWindowFlags(Qt::Tool);
    QStringList portas;
    for (int i = 1; i <= 9; ++i)
        portas << QStringLiteral("COM%1").arg(i);
    // Filling a list selects its first entry and fires its signals, so this comes before the
    // connections; otherwise Device would take COM1 as its port.
    cmbPortaSerial = lista(this, portas, true);
    cmbBaudRate = lista(this,
                        {"110", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200",
                         "38400", "56000", "57600", "115200"},
                        true);
    cmbDataBits = lista(this, {"5", "6", "7", "8"}, false);
    // In this list and the next two the position is cast straight to a DispositivoSerial enum, so
    // the order of the entries must follow it: "1,5" is position 1 and gives Parada(1). Data bits
    // go by their text instead.
    cmbParity = lista(this, {"None", "Odd", "Even", "Mark", "Space"}, false);
    cmbStopBits = lista(this, {"1", "1,5", "2"}, false);
    cmbHandShaking = lista(this, {"Nenhum", "XON/XOFF", "RTS/CTS", "DTR/DSR"}, false);
    chHardFlow = new QCheckBox(QStringLiteral("HardFlow"), this);
    chSoftFlow = new QCheckBox(QStringLiteral("SoftFlow"), this);

    auto *form = new QFormLayout(this);
    const auto linha = [&](const QString &rotulo, QWidget *w) {
        auto *l = new QLabel(rotulo, this);
        l->setBuddy(w);
        form->addRow(l, w);
    };
    linha(QStringLiteral("&Porta Serial"), cmbPortaSerial);
    linha(QStringLiteral("&Baud rate (Bits por Segundo)"), cmbBaudRate);
    linha(QStringLiteral("&Data Bits (Bits de Dados)"), cmbDataBits);
    linha(QStringLiteral("&Parity (Paridade)"), cmbParity);
    linha(QStringLiteral("&Stop Bits (Bits de Parada)"), cmbStopBits);
    linha(QStringLiteral("&Handshaking (Controle de Fluxo)"), cmbHandShaking);
    form->addRow(chHardFlow, chSoftFlow);
    auto *botoes = new QDialogButtonBox(this);
    QPushButton *ok = botoes->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    QPushButton *cancela =
        botoes->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    ok->setObjectName(QStringLiteral("btOK"));
    cancela->setObjectName(QStringLiteral("btCancelar"));
    form->addRow(botoes);
    // configuraserial takes 1 as OK; the 2 of Cancelar, like the 0 QDialog gives on Esc, means
    // giving up.
    connect(ok, &QPushButton::clicked, this, [this] { done(1); });
    connect(cancela, &QPushButton::clicked, this, [this] { done(2); });

    connect(cmbPortaSerial, &QComboBox::currentTextChanged, this, [this](const QString &t) {
        if (!m_carregando) Device.Porta = t;
    });
    // A typed baud counts when the operator leaves the list or presses Enter, as a choice does.
    connect(cmbBaudRate, &QComboBox::activated, this, &TfrConfiguraSerial::baudmudou);
    // lineEdit() is null on a list that is not editable, so this connection relies on the baud
    // list being made with digitavel true.
    connect(cmbBaudRate->lineEdit(), &QLineEdit::editingFinished, this,
            &TfrConfiguraSerial::baudmudou);
    connect(cmbDataBits, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_carregando) Device.data = cmbDataBits->currentText().toInt();
    });
    connect(cmbParity, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_carregando && i >= 0) Device.parity = DispositivoSerial::Paridade(i);
    });
    connect(cmbStopBits, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_carregando && i >= 0) Device.stop = DispositivoSerial::Parada(i);
    });
    connect(cmbHandShaking, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (m_carregando || i < 0) return;
        Device.setHandShake(DispositivoSerial::HandShake(i));
        mostrafluxo();
    });
    connect(chHardFlow, &QCheckBox::toggled, this, [this](bool v) {
        if (m_carregando) return;
        Device.setHardFlow(v);
        mostrafluxo();
    });
    connect(chSoftFlow, &QCheckBox::toggled, this, [this](bool v) {
        if (m_carregando) return;
        Device.setSoftFlow(v);
        mostrafluxo();
    });
    ajustaescala(*this);
    frConfiguraSerial = this;
}

TfrConfiguraSerial::~TfrConfiguraSerial()
{
    // A newer dialog may have taken the pointer over, and the end of an older one must not clear
    // it.
    if (frConfiguraSerial == this) frConfiguraSerial = nullptr;
}

void TfrConfiguraSerial::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Loaded on showing, not in the constructor, because configuraserial fills Device after the
    // dialog is made. The port is not part of the load: configuraserial puts it in its list
    // itself.
    carrega();
}

void TfrConfiguraSerial::carrega()
{
    // Without the guard an unlisted value would be lost: data bits of 9 match no entry, the index
    // goes to -1 and the handler would store the empty text as 0.
    m_carregando = true;
    const auto seleciona = [](QComboBox *c, int valor) {
        c->setCurrentIndex(c->findText(QString::number(valor)));
        // an editable list shows no text either when nothing of its own is chosen
        if (c->currentIndex() < 0 && c->isEditable()) c->setEditText({});
    };
    seleciona(cmbBaudRate, Device.baud);
    seleciona(cmbDataBits, Device.data);
    cmbParity->setCurrentIndex(int(Device.parity));
    cmbStopBits->setCurrentIndex(int(Device.stop));
    m_carregando = false;
    mostrafluxo();
}

void TfrConfiguraSerial::mostrafluxo()
{
    // The list and the two boxes show one flow state of Device, so a change in any of them rereads
    // all three. The earlier guard value is put back, not plain false, so that a call made during
    // a load would not end the guard early.
    const bool antes = m_carregando;
    m_carregando = true;
    cmbHandShaking->setCurrentIndex(int(Device.handShake()));
    chHardFlow->setChecked(Device.hardFlow());
    chSoftFlow->setChecked(Device.softFlow());
    m_carregando = antes;
}

void TfrConfiguraSerial::baudmudou()
{
    if (m_carregando) return;
    const QString texto = cmbBaudRate->currentText().trimmed();
    // A blank box with nothing selected is how carrega shows a baud outside the list, say 12345;
    // passing over it keeps that value in Device when the operator merely leaves the field.
    if (texto.isEmpty() && cmbBaudRate->currentIndex() < 0) return;
    bool ok = false;
    const int baud = texto.toInt(&ok);
    // "9600x" is refused whole, not read as 9600, and Device keeps the baud it had.
    if (!ok) {
        erro("'" + texto + "' não é um valor inteiro válido");
        return;
    }
    Device.baud = baud;
}

bool configuraserial(QString &porta, QString &params, QWidget *pai)
{
    TfrConfiguraSerial dialogo(pai);
    // Set directly because the list already starts on COM1: setEditText("COM1") would change no
    // text, fire no signal and leave Device without the port.
    dialogo.Device.Porta = porta;
    dialogo.cmbPortaSerial->setEditText(porta);
    dialogo.Device.setParamsString(params);
    // On any other result the caller's porta and params stay as they were, and the edits go away
    // with the dialog.
    if (mostramodal(dialogo) != 1) return false;
    porta = dialogo.Device.Porta;
    params = dialogo.Device.ParamsString();
    return true;
}
