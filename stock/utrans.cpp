#include "utrans.h"

#include <QTimer>

Tftrans *ftrans = nullptr;

Tftrans::Tftrans(QWidget *parent)
    : QDialog(parent)
{
    ftrans = this;
    setWindowTitle(QStringLiteral("Transferência de estoque"));
}

Tftrans::~Tftrans()
{
    if (ftrans == this) ftrans = nullptr;
}

void Tftrans::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    QTimer::singleShot(0, this, &QDialog::accept);
}
