/*
 * Builds the pieces that dialogs and query screens are put together from: coloured backgrounds,
 * title bars, button panels, key handling and an on-screen keypad. Backgrounds go through
 * pintafundo and coloured buttons through painelbotao, which the query bar and the keypad both
 * call. The builders hand back widgets owned by their parents, and the caller adds contents and
 * connections. The keypad connects its own keys instead: a click reaches tecla, which sends key
 * events to the field holding its window's focus.
 */
#include "dialogos.h"

#include "layout.h"
#include "widgets/speedbutton.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

QLabel *barratitulo(QWidget *pai, const QString &texto)
{
    auto *l = new QLabel(texto, pai);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setMinimumHeight(56);
    l->setFont(fontetela("Segoe UI", 22, true));
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, visual::azul);
    p.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(p);
    return l;
}

QLabel *dicateclas(QWidget *pai, const QString &texto)
{
    auto *l = new QLabel(texto, pai);
    l->setAlignment(Qt::AlignCenter);
    l->setFont(fontetela("Segoe UI", 13));
    return l;
}

// A plain child widget paints its palette's Window colour only with auto-fill on, so both are set
// together.
void pintafundo(QWidget *w, const QColor &cor)
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, cor);
    w->setPalette(p);
}

// Expects a dialog without a layout, since Qt will not install a second one. The 2-pixel margin
// lets the blue behind show as a border; the body comes back without a layout, for the caller to
// give it one.
QFrame *corpodialogo(QWidget *dialogo)
{
    pintafundo(dialogo, visual::azul);
    auto *l = new QVBoxLayout(dialogo);
    l->setContentsMargins(2, 2, 2, 2);
    auto *corpo = new QFrame(dialogo);
    pintafundo(corpo, visual::fundo);
    l->addWidget(corpo);
    return corpo;
}

// Takes two grid columns, so the next field on the same row starts at `coluna` + 2. The label
// returned is the empty value, to be filled by the caller.
QLabel *campocabecalho(QWidget *pai, QGridLayout *g, int linha, int coluna, const QString &rotulo)
{
    auto *r = new QLabel(rotulo, pai);
    r->setFont(fontetela("Segoe UI", 15));
    auto *valor = new QLabel(pai);
    valor->setFont(fontetela("Segoe UI", 18, true));
    valor->setTextInteractionFlags(Qt::TextSelectableByMouse);
    g->addWidget(r, linha, coluna);
    g->addWidget(valor, linha, coluna + 1);
    return valor;
}

BarraConsulta barraconsulta(QWidget *pai, const QString &insere, const QString &titulo)
{
    BarraConsulta b;
    b.barra = new QFrame(pai);
    pintafundo(b.barra, visual::azul);
    b.linha = new QHBoxLayout(b.barra);
    b.linha->setContentsMargins(8, 6, 8, 6);
    b.pnl_sai = painelbotao(b.barra, visual::cinza, b.bsai, QStringLiteral("Voltar (Esc)"));
    b.pnl_insere = painelbotao(b.barra, visual::verde, b.binsere, insere);
    // Hidden, it takes no room in the row until a caller shows it.
    b.pnl_insere->hide();
    b.titulo = new QLabel(titulo, b.barra);
    b.titulo->setFont(fontetela("Segoe UI", 24, true));
    b.titulo->setStyleSheet(QStringLiteral("color: white;"));
    b.titulo->setAlignment(Qt::AlignCenter);
    b.linha->addWidget(b.pnl_sai);
    b.linha->addWidget(b.pnl_insere);
    b.linha->addWidget(b.titulo, 1);
    return b;
}

// True means the key was dealt with here. Enter counts as dealt with even on a widget in
// `proprios`, where the focus stays put; Escape is taken without any action, and F4 only together
// with Alt.
bool teclaconsulta(QWidget &form, QKeyEvent *e, std::initializer_list<const QWidget *> proprios)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (std::find(proprios.begin(), proprios.end(), form.focusWidget()) == proprios.end()) {
            // As Tab would: the form moves the focus on by its own chain.
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QCoreApplication::sendEvent(&form, &tab);
        }
        return true;
    case Qt::Key_Escape:
        return true;
    case Qt::Key_F4:
        return (e->modifiers() & Qt::AltModifier) != 0;
    default:
        return false;
    }
}

bool enter(int tecla)
{
    return tecla == Qt::Key_Return || tecla == Qt::Key_Enter;
}

// The new button comes back through `botao`, the panel as the result. The button is the panel's
// single layout item, which is how paineisinteiros recognises such panels.
QFrame *painelbotao(QWidget *pai, const QColor &cor, TSpeedButton *&botao, const QString &texto)
{
    auto *painel = new QFrame(pai);
    painel->setMinimumSize(150, 52);
    pintafundo(painel, cor);
    auto *l = new QHBoxLayout(painel);
    l->setContentsMargins(6, 0, 6, 0);
    botao = new TSpeedButton(texto, painel);
    botao->setFont(fontetela("Segoe UI", 18, true));
    botao->setCorFonte(Qt::white);
    botao->setMinimumHeight(48);
    l->addWidget(botao);
    arredondacantos(*painel, 6);
    return painel;
}

// Call it once captions and fonts are set, as the width comes from the size hint. Panels only
// grow: from a minimum of 150, a hint of 210 gives 210, while a hint of 120 leaves 150.
void paineisinteiros(QWidget &form)
{
    for (TSpeedButton *b : form.findChildren<TSpeedButton *>()) {
        QWidget *p = b->parentWidget();
        // only a panel of its own: a body holding a button among its fields keeps its room
        if (p == &form || !p->layout() || p->layout()->count() != 1) continue;
        p->setMinimumWidth(std::max(p->minimumWidth(), p->sizeHint().width()));
    }
    if (form.layout()) form.layout()->activate();
}

TecladoVirtual::TecladoVirtual(QWidget *parent)
    : QFrame(parent)
{
    setFocusPolicy(Qt::NoFocus);
    pintafundo(this, QColor(0xE8, 0xEA, 0xED));
    monta();
}

void TecladoVirtual::setLayoutTeclado(const QString &nome)
{
    if (nome == m_layout) return;
    m_layout = nome;
    monta();
}

void TecladoVirtual::monta()
{
    // Direct children only: deleting a panel deletes its button too, so a recursive list would
    // hold pointers already freed.
    for (QWidget *w : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        delete w;
    // The old layout must go first, or the new grid would not be installed.
    delete layout();
    auto *g = new QGridLayout(this);
    g->setContentsMargins(6, 6, 6, 6);
    g->setSpacing(4);
    const bool numerico = m_layout.compare("NumPad", Qt::CaseInsensitive) == 0;
    const QStringList linhas =
        numerico ? QStringList{"789", "456", "123", ",0"}
                 : QStringList{"1234567890", "QWERTYUIOP", "ASDFGHJKL,", "ZXCVBNM.-@"};
    auto botao = [&](const QString &rotulo, int codigo, const QString &texto, int linha, int col,
                     int largura = 1) {
        TSpeedButton *b = nullptr;
        QFrame *p = painelbotao(this, visual::cinza, b, rotulo);
        // Replaces painelbotao's 150 by 52, with which a row of ten keys would need 1500 pixels
        // for the panels alone.
        p->setMinimumSize(40, 44);
        b->setFont(fontetela("Segoe UI", 18, true));
        connect(b, &QPushButton::clicked, this, [this, codigo, texto] { tecla(codigo, texto); });
        g->addWidget(p, linha, col, 1, largura);
    };
    for (int l = 0; l < linhas.size(); ++l)
        for (int c = 0; c < linhas[l].size(); ++c) {
            const QChar ch = linhas[l][c];
            // The code comes from the character shown and the text from its lower case: "Q" sends
            // Key_Q with "q".
            botao(ch, QKeySequence(ch)[0].key(), ch.toLower(), l, c);
        }
    const int ultima = int(linhas.size());
    // On the numeric pad it fills the third column beside ",0"; otherwise it spans columns 0 to 2
    // of a fifth row, and the space bar 3 to 9.
    botao(QStringLiteral("←"), Qt::Key_Backspace, {}, numerico ? 3 : ultima, numerico ? 2 : 0,
          numerico ? 1 : 3);
    if (!numerico) botao(QStringLiteral("espaço"), Qt::Key_Space, " ", ultima, 3, 7);
}

void TecladoVirtual::tecla(int codigo, const QString &texto)
{
    // The field of this keypad's own window that last had the focus: a touch on the keypad
    // must never type into another window.
    QWidget *alvo = window()->focusWidget();
    if (!alvo) return;
    QKeyEvent aperta(QEvent::KeyPress, codigo, Qt::NoModifier, texto);
    QKeyEvent solta(QEvent::KeyRelease, codigo, Qt::NoModifier, texto);
    QCoreApplication::sendEvent(alvo, &aperta);
    QCoreApplication::sendEvent(alvo, &solta);
}
