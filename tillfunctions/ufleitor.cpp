/*
 * Builds the form that tries out the serial barcode reader and carries its settings to the device.
 * On opening, the PARAM2 values fill the controls, bAtivarClick copies them to leitorserial and
 * opens the port, and the controls are then refilled from what the device holds. Changing a port
 * setting closes the port, and the new value goes in at the next activation. A code read arrives
 * in lecodigo, which either shows the waiting queue or hands the code to tratacodigo. m_carregando
 * marks the moments when the code itself fills the controls, so that those changes are not taken
 * for the user's.
 */
#include "ufleitor.h"

#include "core/dialogos.h"
#include "core/dispositivos.h"
#include "core/layout.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/parametros.h"
#include "core/ugeral.h"
#include "platform/portaserial/balancaserial.h"
#include "platform/portaserial/leitorcodigos.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QThread>

Tfleitor *fleitor = nullptr;

namespace {

// A text that must be a whole number: the conversion message when it is not.
int inteirooumensagem(const QString &texto)
{
    // Spaces around the number are accepted, so " 9600 " gives 9600, while an empty text or "8,5"
    // throws. The callers catch std::invalid_argument and show its text, so the message must be
    // fit for the user.
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    if (!ok)
        throw std::invalid_argument(
            ("'" + texto + "' não é um valor inteiro válido").toStdString());
    return n;
}

} // namespace

Tfleitor::Tfleitor(QWidget *parent)
    : QDialog(parent)
    , leitorserial(new LeitorCodigos(this))
{
    setObjectName(QStringLiteral("fleitor"));
    setWindowTitle(QStringLiteral("Leitura de códigos de barras - Serial"));
    setAttribute(Qt::WA_DeleteOnClose);
    leitorserial->localiza = caminhoserial;
    leitorserial->intervalo = 300;
    connect(leitorserial, &LeitorCodigos::lecodigo, this, &Tfleitor::lecodigo);

    auto *raiz = new QVBoxLayout(this);
    raiz->addWidget(barratitulo(this, QStringLiteral("Leitura de códigos de barras")));
    auto *meio = new QHBoxLayout;
    auto *campos = new QFormLayout;
    QStringList portas;
    for (int i = 1; i <= 13; ++i)
        portas << QStringLiteral("COM%1").arg(i);
    portas << "LPT1"
           << "LPT2"
           << "LPT3";
    cbxPorta = new QComboBox(this);
    cbxPorta->addItems(portas);
    cbxBaud = new QComboBox(this);
    cbxBaud->addItems({"1200", "2400", "3600", "4800", "9600", "19200"});
    // A rate outside the list can be typed, and NoInsert keeps it from joining the entries.
    cbxBaud->setEditable(true);
    cbxBaud->setInsertPolicy(QComboBox::NoInsert);
    EditData = new QLineEdit(QStringLiteral("8"), this);
    // For parity, stop bits and hand shake the position in the list is cast straight to the
    // DispositivoSerial enum, so the entries must stay in the order of its values.
    cbxParidade = new QComboBox(this);
    cbxParidade->addItems({"pNone", "pOdd", "pEven", "pMark", "pSpace"});
    cbxStop = new QComboBox(this);
    cbxStop->addItems({"s1", "s1eMeio", "s2"});
    cbxHandShake = new QComboBox(this);
    cbxHandShake->addItems({"hsNenhum", "hsXON_XOFF", "hsRTS_CTS", "hsDTR_DSR"});
    edIntervalo = new QLineEdit(QStringLiteral("300"), this);
    edSufixo = new QLineEdit(this);
    cbExcluirSufixo = new QCheckBox(QStringLiteral("Excluir Sufixo"), this);
    cbExcluirSufixo->setChecked(true);
    cbFila = new QCheckBox(QStringLiteral("Usar Fila"), this);
    chbHard = new QCheckBox(QStringLiteral("HardFlow"), this);
    chbSoft = new QCheckBox(QStringLiteral("SoftFlow"), this);
    edAtraso = new QLineEdit(this);
    campos->addRow(QStringLiteral("Porta"), cbxPorta);
    campos->addRow(QStringLiteral("Baud"), cbxBaud);
    campos->addRow(QStringLiteral("Data"), EditData);
    campos->addRow(QStringLiteral("Parity"), cbxParidade);
    campos->addRow(QStringLiteral("Stop"), cbxStop);
    campos->addRow(QStringLiteral("HandShake"), cbxHandShake);
    campos->addRow(chbHard, chbSoft);
    campos->addRow(QStringLiteral("Interv.Leitura"), edIntervalo);
    campos->addRow(QStringLiteral("Sufixo"), edSufixo);
    campos->addRow(cbExcluirSufixo, cbFila);
    campos->addRow(QStringLiteral("Simular Atraso na Aplicação"), edAtraso);
    meio->addLayout(campos);

    auto *direita = new QVBoxLayout;
    lUltimaLeitura = new QLabel(QStringLiteral("Última Leitura:"), this);
    mProdutos = new QPlainTextEdit(this);
    mProdutos->setReadOnly(true);
    mFila = new QPlainTextEdit(this);
    mFila->setReadOnly(true);
    direita->addWidget(lUltimaLeitura);
    direita->addWidget(mProdutos, 2);
    direita->addWidget(new QLabel(QStringLiteral("Conteudo da Fila"), this));
    direita->addWidget(mFila, 1);
    meio->addLayout(direita, 1);
    raiz->addLayout(meio);

    pAtraso = new QFrame(this);
    auto *la = new QVBoxLayout(pAtraso);
    la->addWidget(new QLabel(QStringLiteral("Simulando Atraso (Impressão)"), pAtraso));
    pAtraso->hide();
    raiz->addWidget(pAtraso);

    auto *botoes = new QHBoxLayout;
    const auto botao = [&](const QString &t, const char *nome) {
        auto *b = new QPushButton(t, this);
        b->setObjectName(QLatin1String(nome));
        b->setAutoDefault(false);
        botoes->addWidget(b);
        return b;
    };
    bAtivar = botao(QStringLiteral("&Ativar"), "bAtivar");
    bLerFila = botao(QStringLiteral("Ler Fila"), "bLerFila");
    bApagarFila = botao(QStringLiteral("Apagar"), "bApagarFila");
    bEmulador = botao(QStringLiteral("Emulador"), "bEmulador");
    bVoltar = botao(QStringLiteral("Voltar"), "bVoltar");
    raiz->addLayout(botoes);

    const Dataset &p2 = geral->clientparam2;
    const auto texto = [&](const char *c) { return parametro(p2, QLatin1String(c)); };
    EditData->setText(texto("databitsleitor"));
    // A stored text that is not recognised yields no value and the list stays on its first entry;
    // the same goes for parity and stop bits.
    if (const auto h = handshakeleitor(texto("controleleitor")))
        cbxHandShake->setCurrentIndex(int(*h));
    if (const auto p = paridadeleitor(texto("paridadeleitor")))
        cbxParidade->setCurrentIndex(int(*p));
    if (const auto s = paradaleitor(texto("stopbitsleitor"))) cbxStop->setCurrentIndex(int(*s));
    cbxPorta->setCurrentIndex(cbxPorta->findText(texto("portaleitor")));
    cbxBaud->setEditText(texto("velocidadeleitor"));
    // The order matters: the activation copies the controls to the device, and mostradispositivo
    // then shows the device in the controls. The other way round, the device's port would
    // overwrite the one just read from PARAM2. The controls' signals are connected after this, so
    // the filling above triggers none of their slots.
    bAtivarClick();
    mostradispositivo();
    cbFilaClick();

    connect(bAtivar, &QPushButton::clicked, this, &Tfleitor::bAtivarClick);
    connect(bLerFila, &QPushButton::clicked, this, &Tfleitor::bLerFilaClick);
    connect(bApagarFila, &QPushButton::clicked, this, [this] {
        leitorserial->apagarFila();
        mFila->clear();
    });
    connect(bEmulador, &QPushButton::clicked, this, &Tfleitor::bEmuladorClick);
    connect(bVoltar, &QPushButton::clicked, this, &QDialog::close);
    connect(cbFila, &QCheckBox::clicked, this, &Tfleitor::cbFilaClick);
    connect(cbExcluirSufixo, &QCheckBox::clicked, this,
            [this](bool v) { leitorserial->excluisufixo = v; });
    for (QComboBox *c : {cbxPorta, cbxBaud, cbxParidade, cbxStop})
        connect(c, &QComboBox::currentTextChanged, this, &Tfleitor::desativaseativo);
    for (QLineEdit *e : {edSufixo, EditData})
        connect(e, &QLineEdit::textEdited, this, &Tfleitor::desativaseativo);
    for (QLineEdit *e : {edIntervalo, edAtraso})
        connect(e, &QLineEdit::textEdited, this, &Tfleitor::intervalo);
    // A chosen hand shake goes to the device at once, after the port is closed, and mostrafluxo
    // shows all three flow settings as the device now has them. That refill changes this same
    // list, and m_carregando keeps the change from coming round again. Index -1, no choice, has no
    // enum value.
    connect(cbxHandShake, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (m_carregando || i < 0) return;
        desativaseativo();
        leitorserial->Device.setHandShake(DispositivoSerial::HandShake(i));
        mostrafluxo();
    });
    connect(chbHard, &QCheckBox::clicked, this, [this](bool v) {
        desativaseativo();
        leitorserial->Device.setHardFlow(v);
        mostrafluxo();
    });
    connect(chbSoft, &QCheckBox::clicked, this, [this](bool v) {
        desativaseativo();
        leitorserial->Device.setSoftFlow(v);
        mostrafluxo();
    });
    resize(900, 560);
    ajustaescala(*this);
    fleitor = this;
}

Tfleitor::~Tfleitor()
{
    // The port is closed while the reader, a child object, still exists; QObject deletes it after
    // this body. The global is cleared only if it still points here, so the pointer to a newer
    // form survives.
    leitorserial->desativar();
    if (fleitor == this) fleitor = nullptr;
}

// Works as a switch: an active reader is closed and the method ends; otherwise the controls are
// copied to the device and the port is opened. A number that does not convert throws before
// ativar(), so the port is not opened, though the fields set up to then keep their new values.
void Tfleitor::bAtivarClick()
{
    if (leitorserial->ativo()) {
        leitorserial->desativar();
        bAtivar->setText(QStringLiteral("&Ativar"));
        mProdutos->appendPlainText(QStringLiteral("ACBrLCB - DESATIVADO"));
        return;
    }
    try {
        DispositivoSerial &d = leitorserial->Device;
        d.Porta = cbxPorta->currentText();
        leitorserial->usarfila = cbFila->isChecked();
        d.baud = inteirooumensagem(cbxBaud->currentText());
        d.data = inteirooumensagem(EditData->text());
        leitorserial->sufixo = edSufixo->text();
        leitorserial->excluisufixo = cbExcluirSufixo->isChecked();
        // qMax turns the -1 of an empty choice into 0, the first entry. The two flow boxes are
        // applied after the hand shake and only when ticked, so an unticked box leaves what
        // setHandShake did.
        d.setHandShake(DispositivoSerial::HandShake(qMax(0, cbxHandShake->currentIndex())));
        if (chbHard->isChecked()) d.setHardFlow(true);
        if (chbSoft->isChecked()) d.setSoftFlow(true);
        d.parity = DispositivoSerial::Paridade(qMax(0, cbxParidade->currentIndex()));
        d.stop = DispositivoSerial::Parada(qMax(0, cbxStop->currentIndex()));
        leitorserial->ativar();
    } catch (const std::invalid_argument &e) {
        erro(QString::fromStdString(e.what()));
    } catch (const std::exception &e) {
        erro(QString::fromUtf8(e.what()));
    }
    // The device is asked instead of assuming success, so after a failed opening the button still
    // offers the activation.
    if (leitorserial->ativo()) {
        bAtivar->setText(QStringLiteral("&Desativar"));
        mProdutos->appendPlainText(QStringLiteral("ACBrLCB - ATIVADO"));
    }
}

void Tfleitor::mostradispositivo()
{
    m_carregando = true;
    cbxPorta->setCurrentIndex(cbxPorta->findText(leitorserial->Device.Porta));
    edIntervalo->setText(QString::number(leitorserial->intervalo));
    edSufixo->setText(leitorserial->sufixo);
    cbFila->setChecked(leitorserial->usarfila);
    cbExcluirSufixo->setChecked(leitorserial->excluisufixo);
    m_carregando = false;
    mostrafluxo();
}

// The earlier value of m_carregando is put back instead of false, so a caller that is itself
// filling controls stays guarded.
void Tfleitor::mostrafluxo()
{
    const bool antes = m_carregando;
    m_carregando = true;
    cbxHandShake->setCurrentIndex(int(leitorserial->Device.handShake()));
    chbHard->setChecked(leitorserial->Device.hardFlow());
    chbSoft->setChecked(leitorserial->Device.softFlow());
    m_carregando = antes;
}

// bAtivarClick is a switch, so the test for an active reader is what makes this call a closing and
// not an opening.
void Tfleitor::desativaseativo()
{
    if (!m_carregando && leitorserial->ativo()) bAtivarClick();
}

// A new interval reaches the reader at each keystroke without closing the port. For text that is
// not a whole number, an emptied field included, the message is shown and the former interval
// stays.
void Tfleitor::intervalo()
{
    try {
        leitorserial->intervalo = inteirooumensagem(edIntervalo->text());
    } catch (const std::invalid_argument &e) {
        erro(QString::fromStdString(e.what()));
    }
}

void Tfleitor::cbFilaClick()
{
    leitorserial->usarfila = cbFila->isChecked();
    edSufixo->setText(leitorserial->sufixo);
    bLerFila->setEnabled(cbFila->isChecked());
    bApagarFila->setEnabled(cbFila->isChecked());
}

// With the queue on, the list of waiting codes is redrawn and bLerFilaClick handles them later;
// with it off, the code is handled at once.
void Tfleitor::lecodigo()
{
    lUltimaLeitura->setText("Última Leitura: " + respostalegivel(leitorserial->ultimaLeitura()));
    if (leitorserial->usarfila)
        mFila->setPlainText(leitorserial->fila().join('\n'));
    else
        tratacodigo();
}

void Tfleitor::bLerFilaClick()
{
    if (!leitorserial->lerFila()) return;
    mFila->setPlainText(leitorserial->fila().join('\n'));
    tratacodigo();
}

void Tfleitor::tratacodigo()
{
    mProdutos->appendPlainText(leitorserial->ultimoCodigo());
    aviso(leitorserial->ultimoCodigo());
    bool ok = false;
    // An empty, non-numeric, zero or negative delay means no pause; 1500 holds this thread, and
    // with it the whole interface, for a second and a half.
    const int atraso = edAtraso->text().trimmed().toInt(&ok);
    if (!ok || atraso <= 0) return;
    // the application the store runs may be slow to take a code: this one stops as long
    pAtraso->show();
    // The panel has to be painted before the sleep, which stops the event loop; without this call
    // it would be hidden again before showing up.
    QApplication::processEvents();
    QThread::msleep(ulong(atraso));
    pAtraso->hide();
}

void Tfleitor::bEmuladorClick()
{
    // The path starts at the working directory, not at the program's own: from C:/loja/caixa it
    // becomes C:/loja/EmulaLCB/EmulaLCB.EXE. Failures go to the log without a message on screen.
    const QString programa = QDir::cleanPath(
        QDir::current().absoluteFilePath(QStringLiteral("../EmulaLCB/EmulaLCB.EXE")));
    if (!QFileInfo::exists(programa))
        gravalog("Emulador do leitor não encontrado: " + programa);
    else if (!QProcess::startDetached(programa, {}))
        gravalog("Não consegui iniciar o emulador do leitor: " + programa);
}
