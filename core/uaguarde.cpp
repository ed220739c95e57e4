/*
 * Tells the operator that the till is busy, and sends the same words to mensageiro() so that they
 * are known off the screen too. Two kinds of window, Taguarde and Taguarde1, show themselves as
 * they are built and take their texts and progress through AguardeBase; JanelaAguarde ties a
 * Taguarde to a scope. executacomaguarde instead puts up a plain box around one action. All of
 * them carry the same property, by which AguardesForaDoCaminho finds the visible ones, hides them
 * and later brings them back. The work holds the screen's thread, so changes are painted at once.
 */
#include "uaguarde.h"

#include "layout.h"
#include "mensagens.h"
#include "paths.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>

// The window built last takes the pointer. It turns null when that window is destroyed, so test it
// before each use.
QPointer<Taguarde> aguarde;
QPointer<Taguarde1> aguarde1;

namespace {

const QString figura = QStringLiteral("c:\\duvela\\imagens\\g2.png");
// Marks the windows that only say the till is busy, so a box can put them aside.
const char *const propriedadeaguarde = "janeladeaguarde";
// True only while AguardesForaDoCaminho shows a window again; Taguarde::showEvent reads it to keep
// quiet.
const char *const propriedadevolta = "voltadeaguarde";

// Needs the final size, so call it after setFixedSize. On a 1920 by 1080 screen at the origin, a
// 654 by 167 window goes to (959-326, 539-83) = (633, 456).
void centraliza(QWidget &w)
{
    if (const QScreen *tela = QGuiApplication::primaryScreen())
        w.move(tela->geometry().center() - w.rect().center());
}

void fundobranco(QWidget &w)
{
    w.setAutoFillBackground(true);
    QPalette p = w.palette();
    p.setColor(QPalette::Window, Qt::white);
    w.setPalette(p);
}

QLabel *rotulo(QWidget *pai, const QFont &fonte, const QColor &cor)
{
    auto *l = new QLabel(pai);
    l->setFont(fonte);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, cor);
    l->setPalette(p);
    return l;
}

// The picture at the left of both windows (the store's own, from the installation folder).
QLabel *painelfoto(QWidget *pai, int largura)
{
    auto *foto = new QLabel(pai);
    foto->setFixedWidth(largura);
    foto->setAlignment(Qt::AlignCenter);
    return foto;
}

// An hourglass, while the store has no picture of its own.
QPixmap ampulheta(int lado)
{
    QPixmap px(lado, lado);
    px.fill(Qt::transparent);
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    // For a side of 80 the margin m is 16 and the drawing l is 48: the bars run from 16 to 64 and
    // the two triangles meet at (40, 40).
    const qreal m = lado * 0.2, l = lado - 2 * m;
    p.setPen(QPen(QColor(0x1F, 0x3A, 0x5F), lado / 16.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(m, m), QPointF(m + l, m));
    p.drawLine(QPointF(m, m + l), QPointF(m + l, m + l));
    p.setBrush(QColor(0xF9, 0xAB, 0x00));
    p.drawPolygon(QPolygonF(
        {QPointF(m + l * 0.1, m), QPointF(m + l * 0.9, m), QPointF(m + l * 0.5, m + l * 0.5)}));
    p.drawPolygon(QPolygonF({QPointF(m + l * 0.5, m + l * 0.5), QPointF(m + l * 0.9, m + l),
                             QPointF(m + l * 0.1, m + l)}));
    return px;
}

void moldura(QWidget &w, const QColor &cor)
{
    QPainter p(&w);
    p.setPen(QPen(cor, 2));
    // The pen is 2 wide and centred on the line, so the rectangle is drawn 1 in from the edge to
    // keep the whole stroke visible. The layouts' margins of 2 keep the children off it.
    p.drawRect(w.rect().adjusted(1, 1, -1, -1));
}

void carregafoto(QLabel &foto)
{
    // The hourglass goes in first, so it stays when the picture is absent, cannot be decoded or
    // raises on the way.
    foto.setPixmap(ampulheta(std::min(foto.width(), 80)));
    if (!existe(figura)) return;
    const QPixmap px(caminho(figura));
    if (!px.isNull())
        foto.setPixmap(
            px.scaled(foto.width(), foto.height(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// A wait window never takes the keyboard: what the operator types while the till works
// belongs to the window under it, or to the one that comes next.
void janeladeaguarde(QWidget &w)
{
    w.setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // close() deletes the window, so it must be made with new and never as a local or a member.
    w.setAttribute(Qt::WA_DeleteOnClose);
    w.setAttribute(Qt::WA_ShowWithoutActivating);
    w.setProperty(propriedadeaguarde, true);
    fundobranco(w);
}

} // namespace

// ---- Taguarde ----

Taguarde::Taguarde(QWidget *parent)
    : AguardeBase(parent)
{
    setObjectName(QStringLiteral("aguarde"));
    janeladeaguarde(*this);
    setFixedSize(654, 167);

    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(2, 2, 2, 2);
    foto = painelfoto(this, 150);
    h->addWidget(foto);
    auto *v = new QVBoxLayout;
    label1 = rotulo(this, fontetela("Arial", 19, true), QColor(0x20, 0x21, 0x24));
    label1->setText(QStringLiteral("Aguarde Processamento"));
    // setTexto and informa write and read through principal. It, Label2 and barra must be set
    // before show(), whose showEvent already calls informa here.
    principal = label1;
    Label2 = rotulo(this, fontetela("Arial", 13, true), QColor(0x00, 0x00, 0x80));
    barra = new QProgressBar(this);
    barra->setFixedHeight(29);
    barra->setRange(0, 100);
    barra->setValue(0);
    barra->setTextVisible(false);
    v->addWidget(label1, 1);
    v->addWidget(Label2);
    v->addWidget(barra);
    h->addLayout(v, 1);

    aguarde = this;
    centraliza(*this);
    show();
    repaint();
}

// Hiding does not come here, so a hidden window leaves its last text announced; only its
// destruction sends the empty one.
Taguarde::~Taguarde()
{
    mensageiro().aguarde(QStringLiteral("aguarde"), QString());
}

void AguardeBase::setTexto(const QString &texto)
{
    principal->setText(texto);
    informa();
}

void AguardeBase::setTexto2(const QString &texto)
{
    Label2->setText(texto);
    informa();
}

void AguardeBase::setProgresso(int posicao, int maximo)
{
    // The maximum never falls below 1, since a range of 0 to 0 turns the bar into Qt's endless
    // busy indicator. It is set before the value, which is clamped to it: (7, 5) gives 5 of 5, and
    // (3, 0) gives 1 of 1.
    barra->setMaximum(std::max(1, maximo));
    barra->setValue(std::clamp(posicao, 0, barra->maximum()));
    if (isVisible()) barra->repaint();
}

// The window's object name ("aguarde", "aguarde1") tells the answerer which one speaks.
void AguardeBase::informa()
{
    // "Gravando" with a second line "3 de 5" goes out as "Gravando - 3 de 5"; without a second
    // line there is no dash.
    mensageiro().aguarde(objectName(), Label2->text().isEmpty()
                                           ? principal->text()
                                           : principal->text() + " - " + Label2->text());
    if (isVisible()) repaint();
}

void Taguarde::showEvent(QShowEvent *e)
{
    try {
        carregafoto(*foto);
    } catch (...) {
    }
    QWidget::showEvent(e);
    // back after a box: it says nothing new
    if (!property(propriedadevolta).toBool()) informa();
}

void Taguarde::paintEvent(QPaintEvent *)
{
    moldura(*this, QColor(0x1F, 0x3A, 0x5F));
}

// ---- Taguarde1 ----

Taguarde1::Taguarde1(QWidget *parent)
    : AguardeBase(parent)
{
    setObjectName(QStringLiteral("aguarde1"));
    janeladeaguarde(*this);
    setFixedSize(712, 92);

    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(2, 2, 2, 2);
    foto = painelfoto(this, 90);
    h->addWidget(foto);
    auto *v = new QVBoxLayout;
    v->setSpacing(2);
    Label1 = rotulo(this, fontetela("Arial", 27), QColor(0x80, 0x00, 0x00));
    principal = Label1;
    Label2 = rotulo(this, fontetela("Arial", 13), QColor(0x00, 0x00, 0xFF));
    barra = new QProgressBar(this);
    barra->setRange(0, 100);
    barra->setValue(0);
    // Shows the percentage: setProgresso(3, 12) reads 25%.
    barra->setFormat(QStringLiteral("%p%"));
    barra->setTextVisible(true);
    v->addWidget(Label1, 1);
    v->addWidget(Label2);
    v->addWidget(barra);
    h->addLayout(v, 1);

    aguarde1 = this;
    centraliza(*this);
    show();
    repaint();
}

Taguarde1::~Taguarde1()
{
    mensageiro().aguarde(QStringLiteral("aguarde1"), QString());
}

void Taguarde1::showEvent(QShowEvent *e)
{
    // The repair run shows it on any machine: without the picture it simply has none.
    try {
        carregafoto(*foto);
    } catch (...) {
    }
    // Nothing is announced here, unlike in Taguarde: Label1 starts empty, and the first message
    // goes out with setTexto or setTexto2.
    QWidget::showEvent(e);
}

void Taguarde1::paintEvent(QPaintEvent *)
{
    moldura(*this, QColor(0x80, 0x00, 0x00));
}

// ---- executacomaguarde / mostraaguarde ----

namespace {

// Puts the pointer and the box back whatever the action does.
class BoxDeAguarde
{
public:
    BoxDeAguarde(const QString &titulo, const QString &texto, int progresso)
        : m_titulo(titulo)
    {
        // A plain box of its own, always on top, with no window buttons.
        m_form.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowStaysOnTopHint);
        m_form.setFixedSize(400, 160);
        m_form.setProperty(propriedadeaguarde, true);
        fundobranco(m_form);
        // The grey panel that fills it.
        auto *painel = new QFrame(&m_form);
        painel->setGeometry(0, 0, 400, 160);
        painel->setAutoFillBackground(true);
        QPalette p = painel->palette();
        p.setColor(QPalette::Window, cordesenho(15790320));
        painel->setPalette(p);
        // The title over the text.
        auto *l1 = new QLabel(titulo, painel);
        QFont f1 = fontetela("Segoe UI", 15, true);
        l1->setFont(f1);
        l1->setGeometry(20, 20, 360, 26);
        auto *l2 = new QLabel(texto, painel);
        l2->setFont(fontetela("Segoe UI", 13));
        l2->setGeometry(20, 50, 360, 30);
        l2->setWordWrap(true);
        // A bar only for a progress the caller gave, from 0 to 100.
        if (progresso >= 0 && progresso <= 100) {
            // Outside 0 to 100, such as -1, there is no bar at all. The one made here keeps its
            // value as long as the box lives.
            m_barra = new QProgressBar(painel);
            m_barra->setGeometry(20, 85, 360, 20);
            m_barra->setRange(0, 100);
            m_barra->setValue(progresso);
        }
        // Shown and painted before the work holds the screen's thread.
        centraliza(m_form);
        m_form.show();
        // Lets the box appear, but also delivers whatever else is pending, so other handlers may
        // run before the action starts.
        QCoreApplication::processEvents();
        // Override cursors stack: this one needs exactly one restoreOverrideCursor, which the
        // destructor makes.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        mensageiro().aguarde(titulo, texto);
    }
    ~BoxDeAguarde()
    {
        QGuiApplication::restoreOverrideCursor();
        m_form.hide();
        QCoreApplication::processEvents();
        // The title is the name this box was announced under, so the same one must go with the
        // empty text.
        mensageiro().aguarde(m_titulo, QString());
    }

private:
    QString m_titulo;
    QDialog m_form;
    QProgressBar *m_barra = nullptr;
};

} // namespace

void executacomaguarde(const QString &titulo,
                       const QString &texto,
                       int progresso,
                       const std::function<void()> &acao)
{
    // The box lives until the function returns. An exception from the action still destroys it
    // first and then reaches the caller.
    BoxDeAguarde box(titulo, texto, progresso);
    // Calling an empty std::function would throw, so without an action the box just comes and
    // goes.
    if (acao) acao();
}

void mostraaguarde(const QString &, const QString &, int) {}

// ---- JanelaAguarde ----

JanelaAguarde::JanelaAguarde(const QString &texto)
    : m_janela(new Taguarde)
{
    // The constructor of Taguarde has already shown the window and announced its default text;
    // this replaces both.
    m_janela->setTexto(texto);
}

JanelaAguarde::~JanelaAguarde()
{
    // Deleting a null pointer does nothing, so a window already closed, and thereby deleted, needs
    // no test here.
    delete m_janela.data();
}

void JanelaAguarde::esconde()
{
    // Hidden rather than closed, because closing would delete it and mostra would have nothing to
    // show.
    if (m_janela) m_janela->hide();
}

void JanelaAguarde::mostra()
{
    if (m_janela) m_janela->show();
}

// ---- AguardesForaDoCaminho ----

AguardesForaDoCaminho::AguardesForaDoCaminho()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->property(propriedadeaguarde).toBool()) {
            // Only visible windows are taken, so one put away by esconde is not brought back
            // later. With two of these objects nested, the inner one finds nothing left to hide
            // and the outer one restores them.
            w->hide();
            m_escondidas.emplace_back(w);
        }
}

AguardesForaDoCaminho::~AguardesForaDoCaminho()
{
    for (const QPointer<QWidget> &w : m_escondidas) {
        if (!w) continue;
        // Set before show(), which runs showEvent at once, and cleared after it: left true, it
        // would silence the next ordinary show.
        w->setProperty(propriedadevolta, true);
        w->show();
        // Tested again because the handlers run by show() may have deleted the window.
        if (w) w->setProperty(propriedadevolta, false);
    }
}
