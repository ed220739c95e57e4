#include "utef.h"

#include "tefdiscado.h"

TFtef *ftef = nullptr;

TFtef::TFtef(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ftef"));
}

TFtef::~TFtef()
{
    if (ftef == this) ftef = nullptr;
}

int TFtef::cancelatransacao(
    const QString &, const QString &, const QString &, const QString &, const QString &)
{
    // Without a manager that answers, nothing can be cancelled.
    tefretorno = QStringLiteral("1");
    return 1;
}
