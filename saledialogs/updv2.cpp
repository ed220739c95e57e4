#include "updv2.h"

#include "core/dialogos.h"
#include "core/dispositivos.h"
#include "core/entrada.h"
#include "core/layout.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/parametros.h"
#include "core/paths.h"
#include "core/u_valida.h"
#include "core/ugeral.h"
#include "core/widgets/speedbutton.h"
#include "dialogosvenda.h"
#include "platform/disco/arquivointeiro.h"

#include <QBoxLayout>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

Tfpdv2 *fpdv2 = nullptr;

namespace {

// The next sale screen takes its first code from here.
const QString arquivocodigo = QStringLiteral("\\duvela\\pdv2.tmp");

// A person who sees the sale screen free needs longer than this to type at it: a key that
// comes sooner after the screen took the keys was typed before (a key of the note's form
// pressed twice), and waits with the keys typed ahead.
constexpr int reacaoms = 150;

} // namespace

Tfpdv2::Tfpdv2(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fpdv2"));
    setWindowTitle(QStringLiteral("PDV"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 8);
    raiz->setSpacing(10);
    titulo = barratitulo(corpo, QStringLiteral("Caixa livre"));
    raiz->addWidget(titulo);

    auto *linha = new QHBoxLayout;
    linha->setContentsMargins(24, 4, 24, 0);
    auto *rotulo = new QLabel(QStringLiteral("Código:"), corpo);
    rotulo->setFont(fontetela(22, true));
    tcodigo = new QLineEdit(corpo);
    tcodigo->setFont(fontetela(30, true));
    tcodigo->setMinimumHeight(58);
    rotulo->setBuddy(tcodigo);
    linha->addWidget(rotulo);
    linha->addWidget(tcodigo, 1);
    raiz->addLayout(linha);

    auto *botoes = new QHBoxLayout;
    botoes->setContentsMargins(24, 0, 24, 0);
    botoes->addWidget(painelbotao(corpo, visual::verde, bsai, QStringLiteral("Nova venda")), 1);
    raiz->addLayout(botoes);
    raiz->addWidget(dicateclas(corpo, QStringLiteral("Enter nova venda  ·  Esc sai  ·  "
                                                     "F9 abre gaveta  ·  F10 reimprime")));
    connect(bsai, &QPushButton::clicked, this, &Tfpdv2::bsaiClick);
    tcodigo->installEventFilter(this);
    bsai->installEventFilter(this);

    resize(620, 280);
    ajustaescala(*this);
    centralizaform(*this);
}

Tfpdv2::~Tfpdv2()
{
    if (fpdv2 == this) fpdv2 = nullptr;
}

void Tfpdv2::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    FormShow();
}

void Tfpdv2::FormShow()
{
    tcodigo->setEnabled(true);
    tcodigo->clear();
    tcodigo->setFocus();
    if (totalapagar > Money() && geral && temlinha(geral->clientparam2) &&
        ligadoparam2("PARAM129")) {
        QString resposta;
        pergunta(QString(), "Deseja Imprimir ítens ?", 1, resposta);
        if (resposta == "SIM") reimprime();
    }
    tcodigo->setFocus();
}

bool Tfpdv2::event(QEvent *e)
{
    // The screen keeps the keys but stays out of sight, so that the operator and the
    // customer still see the total paid and the change on the sale screen. (A hidden
    // window would end the modal wait, so it turns transparent instead.)
    if (e->type() == QEvent::WindowActivate) {
        setWindowOpacity(0.0);
        // (Only the X display gives the keys held meanwhile back in order.)
        if (!m_ativada && QGuiApplication::platformName() == QLatin1String("xcb")) {
            m_ativada = true;
            m_reacao = std::make_unique<RetemTeclas>(this);
            QTimer::singleShot(reacaoms, this, [this] { m_reacao.reset(); });
        }
    }
    return QDialog::event(e);
}

bool Tfpdv2::desce(const QKeyEvent &e)
{
    if (e.isAutoRepeat()) return caudaalheia;
    const bool rajada = tecladerajada();
    if (!rajada)
        caudaalheia = false;
    else if (rajadaalheia(*this))
        caudaalheia = true;
    // Not kept as gone down here, its release is dropped too.
    if (caudaalheia) return true;
    descidas.insert(e.key());
    // Keys typed before the screen took them are the next sale's only as a scanner's code:
    // text followed at once by more of it and its Enter. Any key that does not continue such
    // a burst ends what was typed ahead; a key typed here, at any pace, is kept.
    if (!rajada && adiantado) {
        tcodigo->clear();
        adiantado = false;
    }
    const bool texto = !e.text().isEmpty() && e.text()[0].isPrint();
    if (texto && !rajada && teclaadiantada()) adiantado = true;
    if (enter(e.key()) && rajada) adiantado = false;
    return false;
}

bool Tfpdv2::sobe(const QKeyEvent &e)
{
    if (e.isAutoRepeat()) return false;
    // A key that went down elsewhere: the one that finished the sale, whose release comes
    // here once the screen is up. Taken for Enter it would swallow the Enter of the next
    // code; taken for Esc it would leave selling.
    if (descidas.erase(e.key()) == 0) return true;
    return tecla(e.key());
}

bool Tfpdv2::tecla(int tecla)
{
    switch (tecla) {
    case Qt::Key_Escape:
        acompanha = QStringLiteral("SAIUPDV2");
        bsaiClick();
        return true;
    case Qt::Key_F9:
        abregavetapdv();
        return true;
    case Qt::Key_F10:
        reimprime();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!tcodigo->text().trimmed().isEmpty()) gravacodigo();
        bsaiClick();
        return true;
    default:
        return false;
    }
}

void Tfpdv2::gravacodigo()
{
    const ResultadoArquivo r =
        gravaarquivo(caminho(arquivocodigo), (tcodigo->text() + "\r\n").toUtf8());
    // The next sale would start without the code the operator typed.
    if (!r) erro("Erro ao gravar o código para a próxima venda: " + r.erro);
}

void Tfpdv2::abregavetapdv()
{
    // As on the sale screen: the manager whose password the prompt took, or the user at the
    // till where none is asked.
    const bool supervisor = ligadoparam2("PARAM176");
    if (supervisor && !validagerente(QStringLiteral("abrir gaveta"))) return;
    const QString autorizou = !geral ? QString() : supervisor ? geral->autorizadopor : geral->usua;
    try {
        if (abregaveta) abregaveta();
    } catch (...) {
        // The drawer reports its own failures; the idle screen goes on waiting.
    }
    // The action stands without it: a trail line refused is in the error log.
    (void)auditagaveta(autorizou);
}

void Tfpdv2::reimprime()
{
    if (imprimec) imprimec(QStringLiteral("NORMAL"));
}

void Tfpdv2::bsaiClick()
{
    if (!tcodigo->text().trimmed().isEmpty()) codigopdv2 = tcodigo->text();
    done(QDialog::Accepted);
}

void Tfpdv2::reject()
{
    // Esc is taken when it comes up, and the window's own close does nothing: the idle
    // screen is left only through its keys.
}

void Tfpdv2::done(int resultado)
{
    if (fpdv2 == this) fpdv2 = nullptr;
    QDialog::done(resultado);
}

void Tfpdv2::keyPressEvent(QKeyEvent *e)
{
    if (desce(*e)) return;
    if (enter(e->key()) || e->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(e);
}

void Tfpdv2::keyReleaseEvent(QKeyEvent *e)
{
    if (sobe(*e)) return;
    QDialog::keyReleaseEvent(e);
}

bool Tfpdv2::eventFilter(QObject *objeto, QEvent *evento)
{
    // The keys reach the screen first, also from inside the code field and its button.
    if (objeto == tcodigo || objeto == bsai) {
        if (evento->type() == QEvent::KeyPress && desce(*static_cast<QKeyEvent *>(evento)))
            return true;
        if (evento->type() == QEvent::KeyRelease && sobe(*static_cast<QKeyEvent *>(evento)))
            return true;
    }
    return QDialog::eventFilter(objeto, evento);
}
