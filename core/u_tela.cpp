/*
 * Asks where a print should go and in how many copies. The constructor builds the whole window and
 * ties its buttons to the handlers; each show then puts the destination back on the printer and
 * the focus on Imprime. The choice leaves by two ways: the destination as the dialog's result, 1
 * for printer, 2 for screen, 4 for PDF and 3 for going back, and the copies through geral, written
 * just before the dialog ends. Keys reach the form by keyPressEvent, while an event filter takes
 * Enter and Tab from the copies field.
 */
#include "u_tela.h"

#include "dialogos.h"
#include "dispositivos.h"
#include "layout.h"
#include "ugeral.h"
#include "widgets/evcheckbox.h"
#include "widgets/evnumedit.h"
#include "widgets/speedbutton.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

Tftela *ftela = nullptr;

Tftela::Tftela(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ftela"));
    setWindowTitle(QStringLiteral("Impressão"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 8);
    raiz->setSpacing(10);
    raiz->addWidget(barratitulo(corpo, QStringLiteral("Destino da impressão")));

    auto *meio = new QVBoxLayout;
    meio->setContentsMargins(18, 4, 18, 0);
    meio->setSpacing(10);
    grupo1 = new QGroupBox(QStringLiteral("Impressora atual"), corpo);
    grupo1->setFont(fontetela(15, true));
    auto *g1 = new QVBoxLayout(grupo1);
    impressorap = new QLabel(grupo1);
    impressorap->setFont(fontetela(18));
    impressorap->setWordWrap(true);
    g1->addWidget(impressorap);
    meio->addWidget(grupo1);

    grupo3 = new QGroupBox(QStringLiteral("Enviar para"), corpo);
    grupo3->setFont(fontetela(15, true));
    auto *g3 = new QVBoxLayout(grupo3);
    radio1 = new QRadioButton(QStringLiteral("Impressora"), grupo3);
    radio2 = new QRadioButton(QStringLiteral("&Tela"), grupo3);
    radio3 = new QRadioButton(QStringLiteral("&Exibe em PDF"), grupo3);
    for (QRadioButton *r : {radio1, radio2, radio3}) {
        r->setFont(fontetela(20));
        r->setMinimumHeight(36);
        g3->addWidget(r);
    }
    radio1->setChecked(true);
    meio->addWidget(grupo3);

    // Panel2: the copies.
    Panel2 = new QFrame(corpo);
    pintafundo(Panel2, QColor(0xE8, 0xEA, 0xED));
    auto *c = new QHBoxLayout(Panel2);
    c->setContentsMargins(12, 6, 12, 6);
    auto *rotulo = new QLabel(QStringLiteral("Cópias"), Panel2);
    rotulo->setFont(fontetela(18, true));
    c->addWidget(rotulo);
    c->addStretch(1);
    c->addWidget(painelbotao(Panel2, visual::cinza, bmenos, QStringLiteral("-")));
    ncopias = new TEvNumEdit(Panel2);
    ncopias->setDecimais(0);
    ncopias->setValue(Money(1));
    ncopias->setFont(fontetela(24, true));
    ncopias->setAlignment(Qt::AlignCenter);
    ncopias->setFixedSize(90, 48);
    c->addWidget(ncopias);
    c->addWidget(painelbotao(Panel2, visual::cinza, bmais, QStringLiteral("+")));
    for (TSpeedButton *b : {bmenos, bmais})
        b->parentWidget()->setMinimumSize(56, 48);
    meio->addWidget(Panel2);
    quebra = new TEvCheckBox(QStringLiteral("Sem quebra de página"), corpo);
    quebra->setFont(fontetela(16));
    meio->addWidget(quebra);
    raiz->addLayout(meio, 1);

    auto *botoes = new QHBoxLayout;
    botoes->setContentsMargins(18, 0, 18, 0);
    botoes->setSpacing(12);
    pnl_configurar = painelbotao(corpo, visual::cinza, configura, QStringLiteral("Configura"));
    pnl_sai = painelbotao(corpo, visual::cinza, cancela, QStringLiteral("Voltar"));
    // Panel1: the one button that takes the focus, so that Enter prints.
    Panel1 = new QFrame(corpo);
    pintafundo(Panel1, visual::verde);
    Panel1->setMinimumSize(150, 52);
    auto *p1 = new QHBoxLayout(Panel1);
    p1->setContentsMargins(4, 2, 4, 2);
    imprime = new QPushButton(QStringLiteral("&Imprime"), Panel1);
    imprime->setFont(fontetela(18, true));
    imprime->setFlat(true);
    // autoDefault makes Enter press the button while it has the focus; FormShow and eventFilter
    // both send the focus here for that.
    imprime->setAutoDefault(true);
    imprime->setStyleSheet(
        QStringLiteral("QPushButton { color: white; border: none; min-height: 44px; }"
                       "QPushButton:focus { border: 2px solid white; border-radius: 4px; }"));
    p1->addWidget(imprime);
    botoes->addWidget(pnl_configurar);
    botoes->addWidget(pnl_sai, 1);
    botoes->addWidget(Panel1, 1);
    raiz->addLayout(botoes);
    raiz->addWidget(
        dicateclas(corpo, QStringLiteral("Enter imprime  ·  + / - cópias  ·  Esc volta")));

    connect(imprime, &QPushButton::clicked, this, &Tftela::imprimeClick);
    connect(cancela, &QPushButton::clicked, this, &Tftela::cancelaClick);
    connect(bmais, &QPushButton::clicked, this, &Tftela::maisClick);
    connect(bmenos, &QPushButton::clicked, this, &Tftela::menosClick);
    ncopias->installEventFilter(this);

    resize(460, 560);
    for (QFrame *f : {pnl_configurar, Panel1, pnl_sai, Panel2})
        arredondacantos(*f, 6);
    ajustaescala(*this);
}

Tftela::~Tftela()
{
    // Only the form ftela points to clears it; another Tftela going away leaves the pointer alone.
    if (ftela == this) ftela = nullptr;
}

void Tftela::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    centralizaform(*this);
    FormShow();
}

// Runs at each show, so a form shown again starts over on the printer with the current printer's
// name. The copies and the page break box are not reset and keep what they had.
void Tftela::FormShow()
{
    raise();
    activateWindow();
    // Each print starts on the printer, as the operator expects.
    radio1->setChecked(true);
    impressorap->setText(impressoraatual());
    imprime->setFocus();
    pnl_configurar->hide();
}

void Tftela::maisClick()
{
    ncopias->setValue(Money(ncopias->inteiro() + 1));
}

void Tftela::menosClick()
{
    if (ncopias->inteiro() > 1) ncopias->setValue(Money(ncopias->inteiro() - 1));
}

// The copies are stored for all three destinations, and before done(), which ends the dialog and
// lets the caller go on.
void Tftela::imprimeClick()
{
    // A field left empty or at zero still prints once.
    if (geral) geral->numcopiasimpressao = std::max(1, ncopias->inteiro());
    if (radio2->isChecked())
        done(2);
    else if (radio3->isChecked())
        done(4);
    else
        done(1);
}

void Tftela::cancelaClick()
{
    // 3 and not QDialog's own Rejected, which is 0; the copies in geral stay as they were.
    done(3);
}

void Tftela::keyPressEvent(QKeyEvent *e)
{
    const bool teclado = e->modifiers() & Qt::KeypadModifier;
    switch (e->key()) {
    // QDialog would answer Escape with reject() and a result of 0; here it has to end with 3, like
    // Voltar.
    case Qt::Key_Escape:
        cancelaClick();
        return;
    // Only the keypad's + and - change the copies. The same keys of the main keyboard stop here
    // with no effect.
    case Qt::Key_Plus:
        if (teclado) maisClick();
        return;
    case Qt::Key_Minus:
        if (teclado) menosClick();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

bool Tftela::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == ncopias && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(evento)->key();
        // Enter or Tab ends the typing of the copies and moves on to Imprime. Returning true keeps
        // the key from going further, so it takes a second Enter to print. Shift+Tab arrives as
        // Key_Backtab and is left to the normal handling.
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter || tecla == Qt::Key_Tab) {
            imprime->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

void Tftela::closeEvent(QCloseEvent *e)
{
    // A spontaneous close comes from the window system, such as Alt+F4, and is refused so that the
    // dialog ends through one of its own results. A close() called by the program goes through.
    if (e->spontaneous())
        e->ignore();
    else
        QDialog::closeEvent(e);
}
