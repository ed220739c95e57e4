/*
 * Formats numbers for messages, caps a numeric edit by putting back the last text that fitted, and
 * tells a deliberate move between fields from a passing loss of focus.
 */
#include "dialogosvenda.h"

#include "core/dataset.h"
#include "core/widgets/evnumedit.h"

#include <QEvent>
#include <QFocusEvent>
#include <algorithm>
#include <memory>

QString formatogeral(Money valor)
{
    return valor.toSql().replace('.', ',');
}

void limitavalor(TEvNumEdit &edit, Money maximo)
{
    // The text before each key: textEdited comes after the change, so the last accepted
    // text is kept at hand to put back.
    auto anterior = std::make_shared<QString>(edit.text());
    // With a maximum of 100, typing 5 after "12" makes 125, so "12" comes back and the cursor
    // steps behind the refused key.
    QObject::connect(&edit, &QLineEdit::textEdited, &edit, [&edit, maximo, anterior] {
        if (edit.value() > maximo) {
            const int pos = std::max(0, edit.cursorPosition() - 1);
            edit.setText(*anterior);
            edit.setCursorPosition(std::min(pos, int(anterior->size())));
            return;
        }
        *anterior = edit.text();
    });
    // setText does not emit textEdited, so values set by code are recorded here; one above the
    // maximum never becomes the text to restore.
    QObject::connect(&edit, &QLineEdit::textChanged, &edit,
                     [&edit, maximo, anterior](const QString &t) {
                         if (edit.value() <= maximo) *anterior = t;
                     });
}

bool saidadocampo(const QEvent &evento)
{
    if (evento.type() != QEvent::FocusOut) return false;
    switch (static_cast<const QFocusEvent &>(evento).reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::MouseFocusReason:
        return true;
    default:
        return false;
    }
}
