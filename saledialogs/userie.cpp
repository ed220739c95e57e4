/*
 * Runs the serial-number dialog and sends its ways of closing through done(), which copies the
 * field into geral before the base class ends the dialog. Enter in the field and the confirm
 * button accept, and releasing Esc rejects, so a cancelled dialog hands over its text as well. A
 * close request from the window system is ignored until done() has set m_saindo, so it cannot end
 * the dialog before the text is copied.
 */
#include "userie.h"

#include "core/dialogos.h"
#include "core/entrada.h"
#include "core/layout.h"
#include "core/ugeral.h"
#include "core/widgets/speedbutton.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

Tfserie *fserie = nullptr;

Tfserie::Tfserie(QWidget *parent)
    : QDialog(parent)
{
    fserie = this;
    setObjectName(QStringLiteral("fserie"));
    soltasnoformulario(*this);
    setWindowTitle(QStringLiteral("Nº de Série"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 8);
    titulo = barratitulo(corpo, QStringLiteral("Nº de série do produto"));
    raiz->addWidget(titulo);
    tserie = new QLineEdit(corpo);
    tserie->setMaxLength(25);
    tserie->setFont(fontetela("Segoe UI", 26, true));
    auto *campo = new QHBoxLayout;
    campo->setContentsMargins(16, 8, 16, 8);
    campo->addWidget(tserie, 1);
    pnl_confirma = painelbotao(corpo, visual::verde, bconfirma, QStringLiteral("&Confirma"));
    campo->addWidget(pnl_confirma);
    raiz->addLayout(campo);
    raiz->addWidget(dicateclas(corpo, QStringLiteral("Enter confirma")));
    // Typed in upper case, as the serial numbers are kept.
    connect(tserie, &QLineEdit::textEdited, this, [this](const QString &t) {
        // setText moves the cursor to the end, so its position is restored: a "b" typed between A
        // and C leaves the cursor after the B of "ABC". setText does not emit textEdited, so this
        // handler does not call itself.
        if (t == t.toUpper()) return;
        const int pos = tserie->cursorPosition();
        tserie->setText(t.toUpper());
        tserie->setCursorPosition(pos);
    });
    connect(tserie, &QLineEdit::returnPressed, this, &QDialog::accept);
    connect(bconfirma, &QPushButton::clicked, this, &QDialog::accept);
    // The focus comes back to the field once the window is up, whatever took it meanwhile.
    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] { tserie->setFocus(); });
    resize(560, 180);
    try {
        arredondacantos(*pnl_confirma, 6);
        ajustaescala(*this);
    } catch (...) {
    }
    centralizaform(*this);
}

Tfserie::~Tfserie()
{
    // A dialog built later has already taken the pointer over, and it must keep it.
    if (fserie == this) fserie = nullptr;
}

void Tfserie::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (e->spontaneous()) return;
    Timer1->start();
    tserie->setFocus();
}

void Tfserie::done(int resultado)
{
    m_saindo = true;
    Timer1->stop();
    if (geral) geral->nserieproduto = tserie->text().toUpper();
    QDialog::done(resultado);
}

void Tfserie::keyPressEvent(QKeyEvent *e)
{
    // QDialog would reject on the press of Esc; swallowing it leaves the closing to
    // keyReleaseEvent.
    if (e->key() == Qt::Key_Escape ||
        (e->key() == Qt::Key_F4 && (e->modifiers() & Qt::AltModifier)))
        return;
    QDialog::keyPressEvent(e);
}

void Tfserie::keyReleaseEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && !e->isAutoRepeat()) {
        reject();
        return;
    }
    QDialog::keyReleaseEvent(e);
}

void Tfserie::closeEvent(QCloseEvent *e)
{
    if (!m_saindo) {
        e->ignore(); // Alt+F4
        return;
    }
    QDialog::closeEvent(e);
}
