/*
 * Drives a serial scale from a dialog: it opens the port with the settings chosen in seven lists,
 * then reads the weight again and again until the port or the form closes. One single-shot timer
 * paces the readings: its timeout asks the scale for a weight, the answer comes back as a signal,
 * and the handler shows it and starts the timer again. The lists are kept in the INI file as
 * positions, not texts, so the order of their entries is part of the file format. With `tipo` 1
 * showing the form connects and starts reading by itself; otherwise the operator works the
 * buttons.
 */
#include "ubalanca.h"

#include "core/dialogos.h"
#include "core/dispositivos.h"
#include "core/inifile.h"
#include "core/layout.h"
#include "core/mensagens.h"
#include "core/money.h"
#include "core/widgets/evnumedit.h"
#include "platform/portaserial/balancaserial.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

const QString arquivoini = QStringLiteral("\\DUVELA\\PESO.INI");
const QString secao = QStringLiteral("CFG");

// The keys as the stores' files have them: three of them do not name what they hold.
struct Chave
{
    const char *nome;
    // The list position used when the key is absent or its value falls outside the list.
    int padrao;
};
// Paired by index with the `listas` arrays of leini and gravaini, so the three must keep one
// order. The fourth key, "8", holds the data bits position, and the sixth, "DataBits", that of the
// stop bits. BaudRate's default 2 is the third entry, 600 baud.
constexpr Chave chaves[] = {{"Filizola", 0}, {"Serial", 0},   {"BaudRate", 2}, {"8", 0},
                            {"Paridade", 0}, {"DataBits", 0}, {"Nenhum", 0}};

} // namespace

Tfbalanca::Tfbalanca(QWidget *parent)
    : QDialog(parent)
    , ACBrBAL1(new BalancaSerial(this))
{
    setObjectName(QStringLiteral("fbalanca"));
    setWindowTitle(QStringLiteral("Balança"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 8);
    titulo = barratitulo(corpo, QStringLiteral("Coloque o produto na balança"));
    raiz->addWidget(titulo);

    Panel1 = new QFrame(corpo);
    // Lets eventFilter see the mouse presses that reach the panel, which save the settings without
    // connecting.
    Panel1->installEventFilter(this);
    auto *campos = new QFormLayout(Panel1);
    const auto lista = [&](const QString &rotulo, const QStringList &itens) {
        auto *c = new QComboBox(Panel1);
        c->addItems(itens);
        campos->addRow(rotulo, c);
        return c;
    };
    cmbBalanca = lista(QStringLiteral("Balanca"), BalancaSerial::modelos());
    QStringList portas;
    for (int i = 1; i <= 12; ++i)
        portas << QStringLiteral("COM%1").arg(i);
    cmbPortaSerial = lista(QStringLiteral("Porta"), portas);
    cmbBaudRate =
        lista(QStringLiteral("Baud rate"), {"110", "300", "600", "1200", "2400", "4800", "9600",
                                            "14400", "19200", "38400", "56000", "57600"});
    cmbDataBits = lista(QStringLiteral("Data Bits"), {"5", "6", "7", "8"});
    cmbParity = lista(QStringLiteral("Parity"), {"none", "odd", "even", "mark", "space"});
    cmbStopBits = lista(QStringLiteral("Stop Bits"), {"s1", "s1,5", "s2", ""});
    cmbHandShaking =
        lista(QStringLiteral("Handshaking"), {"Nenhum", "XON/XOFF", "RTS/CTS", "DTR/DSR"});

    auto *grupo = new QGroupBox(QStringLiteral("Peso Líquido:"), corpo);
    auto *linhapeso = new QVBoxLayout(grupo);
    tpesoliquido = new TEvNumEdit(grupo);
    tpesoliquido->setDecimais(3);
    tpesoliquido->setReadOnly(true);
    tpesoliquido->setFont(fontetela("Segoe UI", 32, true));
    linhapeso->addWidget(tpesoliquido);
    Memo1 = new QPlainTextEdit(corpo);
    Memo1->setReadOnly(true);

    auto *lado = new QVBoxLayout;
    lado->addWidget(grupo);
    lado->addWidget(Memo1);
    auto *meio = new QHBoxLayout;
    meio->setContentsMargins(16, 8, 16, 8);
    meio->addWidget(Panel1);
    meio->addLayout(lado, 1);
    raiz->addLayout(meio);

    auto *botoes = new QHBoxLayout;
    botoes->setContentsMargins(16, 0, 16, 0);
    const auto botao = [&](const QString &texto, const char *nome) {
        auto *b = new QPushButton(texto, corpo);
        b->setObjectName(QLatin1String(nome));
        b->setAutoDefault(false);
        botoes->addWidget(b);
        return b;
    };
    btnconectar = botao(QStringLiteral("&Abre Porta"), "btnconectar");
    btndesconectar = botao(QStringLiteral("&Fechar porta"), "btndesconectar");
    btnlerpeso = botao(QStringLiteral("&Capturar"), "btnlerpeso");
    btnsair = botao(QStringLiteral("&Sair"), "btnsair");
    raiz->addLayout(botoes);
    // The port starts closed, so connecting comes first; btnconectarClick swaps these states once
    // the port is open.
    btndesconectar->setEnabled(false);
    btnlerpeso->setEnabled(false);
    connect(btnconectar, &QPushButton::clicked, this, &Tfbalanca::btnconectarClick);
    connect(btndesconectar, &QPushButton::clicked, this, &Tfbalanca::btndesconectarClick);
    connect(btnlerpeso, &QPushButton::clicked, this, &Tfbalanca::btnlerpesoClick);
    connect(btnsair, &QPushButton::clicked, this, &Tfbalanca::btnsairClick);

    tempo.setInterval(500);
    // Single shot, so a slow answer never has further readings piling up behind it; the answer's
    // handler starts the next wait.
    tempo.setSingleShot(true);
    connect(&tempo, &QTimer::timeout, this, &Tfbalanca::lepeso);
    ACBrBAL1->localiza = caminhoserial;
    connect(ACBrBAL1, &BalancaSerial::lePeso, this, &Tfbalanca::ACBrBAL1LePeso);

    cmbBalanca->setCurrentIndex(0);
    resize(760, 420);
    ajustaescala(*this);
    centralizaform(*this);
    tpesoliquido->setValue({});
    // Must follow the filling of the lists: each stored position is checked against its list's
    // count.
    leini();
}

Tfbalanca::~Tfbalanca()
{
    ACBrBAL1->Desativar();
}

void Tfbalanca::leini()
{
    const IniFile ini(arquivoini);
    QComboBox *listas[] = {cmbBalanca, cmbPortaSerial, cmbBaudRate,   cmbDataBits,
                           cmbParity,  cmbStopBits,    cmbHandShaking};
    for (int i = 0; i < 7; ++i) {
        const int pos = ini.readInteger(secao, QLatin1String(chaves[i].nome), chaves[i].padrao);
        // A position the list lacks gives the default instead of an empty choice: 12 in the baud
        // list, whose positions run from 0 to 11, becomes 2.
        listas[i]->setCurrentIndex(pos >= 0 && pos < listas[i]->count() ? pos : chaves[i].padrao);
    }
}

void Tfbalanca::gravaini()
{
    IniFile ini(arquivoini);
    const QComboBox *listas[] = {cmbBalanca, cmbPortaSerial, cmbBaudRate,   cmbDataBits,
                                 cmbParity,  cmbStopBits,    cmbHandShaking};
    const bool gravou = ini.writeTogether([&] {
        for (int i = 0; i < 7; ++i)
            ini.writeInteger(secao, QLatin1String(chaves[i].nome), listas[i]->currentIndex());
    });
    // the lists keep the choice: the next connection writes it again
    if (!gravou) aviso("As configurações da balança não foram gravadas: " + ini.ultimafalha());
}

// `tipo` has to be set before the form shows, since it is read here. When weighing, the settings
// panel is disabled even if the connection failed.
void Tfbalanca::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    tpesoliquido->setValue({});
    btnsair->setFocus();
    tempo.stop();
    if (tipo == 1) {
        if (!ACBrBAL1->Ativo()) btnconectarClick();
        tempo.start();
        Panel1->setEnabled(false);
    } else {
        Panel1->setEnabled(true);
    }
}

// An exception from the device skips the button changes and the saving, so a failed attempt leaves
// the connect button available and does not write its settings.
void Tfbalanca::btnconectarClick()
{
    try {
        if (ACBrBAL1->Ativo()) ACBrBAL1->Desativar();
        ACBrBAL1->Modelo = cmbBalanca->currentIndex();
        DispositivoSerial &d = ACBrBAL1->Device;
        // Handshake, parity and stop bits are cast from list positions, so those lists must follow
        // the order of the device's enumerations. Data bits and baud go by the entry's text:
        // "9600" becomes 9600.
        d.setHandShake(DispositivoSerial::HandShake(cmbHandShaking->currentIndex()));
        d.parity = DispositivoSerial::Paridade(cmbParity->currentIndex());
        // the fourth, empty stop-bits entry has no setting of its own
        d.stop = DispositivoSerial::Parada(qMin(cmbStopBits->currentIndex(), 2));
        d.data = cmbDataBits->currentText().toInt();
        d.baud = cmbBaudRate->currentText().toInt();
        d.Porta = cmbPortaSerial->currentText();
        ACBrBAL1->Ativar();
        btnconectar->setEnabled(false);
        Panel1->setEnabled(false);
        btndesconectar->setEnabled(true);
        btnlerpeso->setEnabled(true);
        gravaini();
    } catch (const std::exception &) {
        aviso(QStringLiteral("Erro ao conectar balança"));
    }
}

void Tfbalanca::btndesconectarClick()
{
    // The timer stops before the port closes, so that no waiting reading fires on a closed port.
    tempo.stop();
    ACBrBAL1->Desativar();
    btnconectar->setEnabled(true);
    Panel1->setEnabled(true);
    btndesconectar->setEnabled(false);
    btnlerpeso->setEnabled(false);
}

void Tfbalanca::btnlerpesoClick()
{
    // When weighing, this button accepts the weight: the form closes and `tpesoliquido` keeps the
    // last reading for the caller. In setup it reads at once instead of waiting for the timer.
    if (tipo == 1) {
        btnsairClick();
        return;
    }
    lepeso();
}

void Tfbalanca::btnsairClick()
{
    tempo.stop();
    ACBrBAL1->Desativar();
    close();
}

// Escape ends a QDialog through here without passing by btnsairClick, so the timer and the port
// are stopped here as well.
void Tfbalanca::done(int r)
{
    tempo.stop();
    ACBrBAL1->Desativar();
    // the port closed with the form: the buttons say so when it shows again
    btnconectar->setEnabled(true);
    btndesconectar->setEnabled(false);
    btnlerpeso->setEnabled(false);
    QDialog::done(r);
}

bool Tfbalanca::eventFilter(QObject *o, QEvent *e)
{
    if (o == Panel1 && e->type() == QEvent::MouseButtonPress) gravaini();
    // The press is passed on, so the panel still handles it as usual.
    return QDialog::eventFilter(o, e);
}

// Returns no weight: the result arrives in ACBrBAL1LePeso through the lePeso signal. Stopping the
// timer keeps a second request from starting meanwhile.
void Tfbalanca::lepeso()
{
    tempo.stop();
    ACBrBAL1->LePeso(2000);
}

void Tfbalanca::ACBrBAL1LePeso(int gramas, const QByteArray &resposta)
{
    tempo.stop();
    // Grams to kilograms in fixed point: 1250 gives 1.250. Multiplying in 64 bits before dividing
    // keeps the fraction and avoids int overflow. Negative values, which stand for no weight,
    // become 0.
    const Money peso = Money::fromRaw(qMax(gramas, 0) * int64_t(Money::Scale) / 1000);
    const QString formatado = peso.format(3, true);
    Memo1->setPlainText(respostalegivel(resposta) + '\n' + QString::fromLatin1(resposta) + '\n' +
                        formatado);
    // Set on failed readings too, as zero, so an earlier product's weight does not remain as the
    // quantity.
    tpesoliquido->setValue(peso);
    if (gramas > 0) {
        Memo1->appendPlainText(QStringLiteral("Leitura OK !"));
        // The first good reading slows the pace from 500 ms to 1000 ms, and later failures keep
        // the slower pace.
        tempo.setInterval(1000);
    } else {
        // A state without a case here leaves the raw answer and the zero weight in the memo.
        switch (ACBrBAL1->UltimoPesoLido()) {
        case BalancaSerial::Sobrepeso:
            Memo1->setPlainText(QStringLiteral("Sobrepeso !"));
            break;
        case BalancaSerial::Negativo:
            Memo1->setPlainText(QStringLiteral("Peso Negativo !"));
            break;
        case BalancaSerial::Instavel:
            Memo1->setPlainText(QStringLiteral("Peso Instavel ! \nTente Nova Leitura"));
            break;
        case BalancaSerial::SemResposta:
            Memo1->setPlainText(QStringLiteral("TimeOut !\nColoque o produto sobre a Balança!"));
            break;
        }
    }
    btnsair->setFocus();
    // Good or bad, each answer schedules the next reading, so the display follows the scale until
    // the timer is stopped.
    tempo.start();
}
