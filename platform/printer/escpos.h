#pragma once

#include <QByteArray>
#include <QString>

// Commands of the receipt printers the stores use, by brand (compared without regard to
// case): the paper cut. A brand the till does not know has no command: empty bytes.
QByteArray comandocorte(const QString &marca);
