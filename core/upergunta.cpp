/*
 * Asks the operator a yes-or-no question in a modal box and returns SIM or NAO. perguntaformulario
 * builds the form, shows it and asks again when the timer runs out unanswered. A key answers once
 * it was pressed while the form was up, was released, and was told by m_teclas from the start of a
 * scanned code; the last two may come in either order, and m_soltas and m_prontas hold whichever
 * came first. One kind, the momentary window, asks nothing and closes itself.
 */
#include "upergunta.h"

#include "dispositivos.h"
#include "layout.h"
#include "mensagens.h"
#include "modal.h"
#include "paths.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

// Becomes null by itself when the form it points to is destroyed, so instancia() never hands out a
// dead one.
QPointer<Tpergunta> instanciapergunta;

QPushButton *botaogrande(const QString &texto, const QColor &cor, QWidget *pai)
{
    auto *b = new QPushButton(texto, pai);
    b->setFixedSize(220, 45);
    b->setFont(fontetela("Segoe UI", 29, true));
    // Without focus on the buttons the form itself keeps receiving the keys.
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                    " border-radius: 6px; }"
                                    "QPushButton:pressed { background: %2; }")
                         .arg(cor.name(), cor.darker(130).name()));
    return b;
}

// Enter is not an answer here: an Enter typed ahead on the screen behind would say yes to a
// question the operator has not read.
bool ehsim(int tecla, Qt::KeyboardModifiers m)
{
    // The digit counts only from the numeric keypad; 1 on the top row is no answer. ehnao follows
    // the same rule with N and 2.
    return tecla == Qt::Key_S || (tecla == Qt::Key_1 && (m & Qt::KeypadModifier));
}

bool ehnao(int tecla, Qt::KeyboardModifiers m)
{
    return tecla == Qt::Key_N || (tecla == Qt::Key_2 && (m & Qt::KeypadModifier));
}

} // namespace

Tpergunta::Tpergunta(QWidget *parent)
    : QDialog(parent)
{
    instanciapergunta = this;
    setObjectName(QStringLiteral("pergunta"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFocusPolicy(Qt::StrongFocus);
    resize(507, 416);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setStyleSheet(QStringLiteral("Tpergunta { border: 1px solid #5F6368; }"));

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(1, 1, 1, 1);
    v->setSpacing(0);
    // The form is cut down to a short box or a bare strip below what its parts ask for.
    v->setSizeConstraint(QLayout::SetNoConstraint);

    auto *painelTitulo = new QFrame(this);
    painelTitulo->setAutoFillBackground(true);
    QPalette pt = painelTitulo->palette();
    pt.setColor(QPalette::Window, QColor(0x1F, 0x3A, 0x5F));
    painelTitulo->setPalette(pt);
    auto *ht = new QHBoxLayout(painelTitulo);
    ht->setContentsMargins(10, 4, 10, 4);
    imagem = new QLabel(painelTitulo);
    imagem->setFixedSize(71, 52);
    imagem->setScaledContents(true);
    ht->addWidget(imagem);
    titulo = new QLabel(painelTitulo);
    titulo->setFont(fontetela("Arial", 16, true));
    titulo->setStyleSheet(QStringLiteral("color: white;"));
    ht->addWidget(titulo, 1);
    v->addWidget(painelTitulo);

    mensagem = new QLabel(this);
    mensagem->setFont(fontetela("Verdana", 15, true));
    mensagem->setWordWrap(true);
    mensagem->setAlignment(Qt::AlignCenter);
    // Plain text keeps QLabel from reading a message that contains tags as HTML.
    mensagem->setTextFormat(Qt::PlainText);
    mensagem->setContentsMargins(16, 8, 16, 8);
    v->addWidget(mensagem, 1);

    mensagem2 = new QPlainTextEdit(this);
    mensagem2->setFont(fontetela("Courier New", 16, true));
    mensagem2->setFocusPolicy(Qt::NoFocus);
    mensagem2->hide();
    v->addWidget(mensagem2, 1);

    naoregistrado = new QLabel(this);
    naoregistrado->setObjectName(QStringLiteral("naoregistrado"));
    naoregistrado->setFont(fontetela("Verdana", 12, true));
    naoregistrado->setWordWrap(true);
    naoregistrado->setAlignment(Qt::AlignCenter);
    naoregistrado->setTextFormat(Qt::PlainText);
    naoregistrado->setStyleSheet(QStringLiteral("color: #B00020;"));
    naoregistrado->setContentsMargins(16, 0, 16, 0);
    naoregistrado->hide();
    v->addWidget(naoregistrado);

    auto *rodape = new QHBoxLayout;
    rodape->setContentsMargins(16, 8, 16, 12);
    bsim = botaogrande(QStringLiteral("1 - SIM"), QColor(0x1E, 0x8E, 0x3E), this);
    BNAO = botaogrande(QStringLiteral("2 - NÃO"), QColor(0xC5, 0x22, 0x1F), this);
    rodape->addWidget(bsim);
    rodape->addStretch(1);
    rodape->addWidget(BNAO);
    v->addLayout(rodape);

    Timer1 = new QTimer(this);
    Timer1->setInterval(3000);
    connect(Timer1, &QTimer::timeout, this, &Tpergunta::Timer1Timer);
    connect(bsim, &QPushButton::clicked, this, &Tpergunta::bsimClick);
    connect(BNAO, &QPushButton::clicked, this, &Tpergunta::BNAOClick);
    m_teclas = new TeclasDoOperador(
        *this, [this](const TeclasDoOperador::Tecla &t) { return tecladooperador(t); },
        [this](const QString &codigo) {
            // The keys released so far belonged to the code, so they are forgotten and cannot
            // answer the question.
            m_soltas.clear();
            naoregistrado->setText(TeclasDoOperador::naoregistrado(codigo) +
                                   ": responda pelo teclado e leia o código de novo.");
            // The box grows once for the warning; a second such code only changes its text.
            if (naoregistrado->isVisible()) return;
            naoregistrado->show();
            resize(width(), height() + naoregistrado->sizeHint().height());
        });
}

Tpergunta::~Tpergunta() = default;

Tpergunta *Tpergunta::instancia()
{
    return instanciapergunta.data();
}

void Tpergunta::showEvent(QShowEvent *e)
{
    if (const QScreen *tela = screen()) move(tela->geometry().center() - rect().center());
    QDialog::showEvent(e);
    raise();
    // The momentary window takes no focus, so that the keys typed meanwhile stay for the
    // window that comes after it.
    if (saideumavez) return;
    activateWindow();
    setFocus();
}

void Tpergunta::keyPressEvent(QKeyEvent *e)
{
    carregouform = true;
    // A key held since the previous screen sends only auto-repeats here, so it never enters
    // m_descidas and its release is ignored.
    if (!e->isAutoRepeat()) m_descidas.insert(e->key());
    // Escape does not leave a question; the answer comes on the key's release.
    if (e->key() == Qt::Key_Escape) return;
    if (m_teclas->desce(*e)) return;
    if (ehsim(e->key(), e->modifiers()) || ehnao(e->key(), e->modifiers())) return;
    QDialog::keyPressEvent(e);
}

// Called by m_teclas once a key is known to be the operator's own. If the key has already been
// released, the answer is given now; otherwise its modifiers wait in m_prontas for the release.
// For example, a quick S is released first, sits in m_soltas and yields SIM from here.
bool Tpergunta::tecladooperador(const TeclasDoOperador::Tecla &t)
{
    if (!ehsim(t.tecla, t.modificadores) && !ehnao(t.tecla, t.modificadores)) return false;
    if (m_soltas.erase(t.tecla) > 0)
        responde(t.tecla, t.modificadores);
    else
        m_prontas[t.tecla] = t.modificadores;
    return true;
}

void Tpergunta::keyReleaseEvent(QKeyEvent *e)
{
    // Only a key pressed while the question shows answers it: the release of a key held
    // down from the screen before would otherwise answer at once.
    if (!carregouform || e->isAutoRepeat() || m_descidas.erase(e->key()) == 0) return;
    if (const auto pronta = m_prontas.find(e->key()); pronta != m_prontas.end()) {
        // Copied before the erase, which invalidates the iterator. These are the modifiers of the
        // press, so a keypad 2 still counts as one even if the release reports others.
        const Qt::KeyboardModifiers m = pronta->second;
        m_prontas.erase(pronta);
        responde(e->key(), m);
    } else if (ehsim(e->key(), e->modifiers()) || ehnao(e->key(), e->modifiers())) {
        // still being told from a code's first key: it answers once it is known
        m_soltas.insert(e->key());
    }
}

void Tpergunta::responde(int tecla, Qt::KeyboardModifiers modificadores)
{
    if (ehsim(tecla, modificadores))
        bsimClick();
    else if (ehnao(tecla, modificadores))
        BNAOClick();
}

void Tpergunta::closeEvent(QCloseEvent *e)
{
    // A close request from outside is refused: the question ends through done(), with 1 for yes, 2
    // for no or 999 for a time-out.
    e->ignore();
}

void Tpergunta::bsimClick()
{
    hide();
    Timer1->stop();
    done(1);
}

void Tpergunta::BNAOClick()
{
    Timer1->stop();
    done(2);
    hide();
}

void Tpergunta::Timer1Timer()
{
    if (saideumavez) {
        Timer1->stop();
        // The momentary window has nothing to ask, so its time-out counts as yes.
        bsimClick();
        return;
    }
    // Unanswered: typed-ahead keys are thrown away, and 999 makes perguntaformulario drop this
    // form and ask again with a new one.
    descartateclas();
    mensagemteclado(titulo->text(), bsim->text() + " " + BNAO->text());
    Timer1->stop();
    done(999);
    hide();
}

QString perguntaformulario(const QString &tituloPergunta,
                           const QString &texto,
                           int tipo,
                           unsigned char temporizador)
{
    // Each form lives on this routine's stack, so none lingers; a question still
    // showing (asked from inside another) is closed with no. The momentary window asks
    // nothing, and the keys typed ahead belong to what comes after it.
    if (tipo != 3) descartateclas();
    // The earlier question's own call returns NAO once control gets back to it.
    if (Tpergunta *anterior = Tpergunta::instancia()) anterior->done(2);
    for (;;) {
        // A new form on each pass also starts with empty key records, so a key pressed before a
        // time-out cannot answer the next form.
        Tpergunta form;
        try {
            form.mensagem->setText(texto);
            form.mensagem2->setPlainText(texto);
            if (!tituloPergunta.trimmed().isEmpty()) form.titulo->setText(tituloPergunta);
            // Fewer than 50 characters get a box 180 high instead of the 416 set at creation.
            if (form.mensagem->text().size() < 50) form.resize(form.width(), 180);
            form.Timer1->stop();
        } catch (const std::exception &e) {
            aviso("1) Erro ao carregar pergunta: " + QString::fromUtf8(e.what()));
        }
        try {
            form.titulo->setText(QStringLiteral("Responda:"));
            form.mensagem2->setReadOnly(true);
            if (existe("\\duvela\\imagens\\pergunta.bmp"))
                form.imagem->setPixmap(QPixmap(caminho("\\duvela\\imagens\\pergunta.bmp")));
            form.imagem->setVisible(!form.imagem->pixmap().isNull());
        } catch (...) {
        }
        try {
            if (tipo == 3) {
                form.BNAO->hide();
                form.bsim->hide();
                form.setMinimumHeight(0);
                form.resize(form.width(), 10);
                // The strip, without buttons or focus, is closed by the timer after 1 millisecond;
                // this kind therefore needs temporizador to be 1.
                form.Timer1->setInterval(1);
                form.saideumavez = true;
                form.setAttribute(Qt::WA_ShowWithoutActivating);
                // Set before the form is shown, because changing window flags hides a window that
                // is already up.
                form.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
            }
            if (temporizador == 1) form.Timer1->start();
        } catch (...) {
        }
        // A failure while showing the form counts as no.
        int resultado = 2;
        try {
            resultado = mostramodal(form);
        } catch (...) {
            resultado = 2;
        }
        // Any code other than 1 or 2, such as 999, falls through and the loop asks again.
        if (resultado == 1) return QStringLiteral("SIM");
        if (resultado == 2) return QStringLiteral("NAO");
    }
}
