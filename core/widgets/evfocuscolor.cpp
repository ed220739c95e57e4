/*
 * Colours the background of the field that has the focus. On a focus change the old field gets its
 * saved palette back before the new field's palette is saved and changed. There is room for one
 * field and one palette, so that order matters.
 */
#include "evfocuscolor.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// Only the fields the operator types in are painted; buttons and grids keep their look.
bool pintavel(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QTextEdit *>(w) ||
           (qobject_cast<const QComboBox *>(w) && static_cast<const QComboBox *>(w)->isEditable());
}

} // namespace

TEvFocusColor::TEvFocusColor(QObject *parent)
    : QObject(parent)
{
    connect(qApp, &QApplication::focusChanged, this, &TEvFocusColor::focoMudou);
    if (qApp) pinta(QApplication::focusWidget());
}

TEvFocusColor::~TEvFocusColor()
{
    // Without this the last field would keep the colour after the object is gone.
    restaura();
}

void TEvFocusColor::setCor(const QColor &cor)
{
    m_cor = cor;
    if (m_atual) {
        // Starts from the saved palette, which itself stays unchanged for restaura(). With no
        // field painted, the colour just waits for the next pinta().
        QPalette p = m_paletaOriginal;
        p.setColor(QPalette::Base, m_cor);
        m_atual->setPalette(p);
    }
}

void TEvFocusColor::setAtivo(bool ativo)
{
    m_ativo = ativo;
    if (!ativo)
        restaura();
    else
        pinta(QApplication::focusWidget());
}

void TEvFocusColor::focoMudou(QWidget *, QWidget *novo)
{
    restaura();
    if (m_ativo) pinta(novo);
}

void TEvFocusColor::pinta(QWidget *w)
{
    // A null widget means that nothing has the focus.
    if (!w || !pintavel(w)) return;
    m_atual = w;
    m_paletaOriginal = w->palette();
    QPalette p = m_paletaOriginal;
    p.setColor(QPalette::Base, m_cor);
    w->setPalette(p);
}

void TEvFocusColor::restaura()
{
    if (m_atual) m_atual->setPalette(m_paletaOriginal);
    m_atual.clear();
}
