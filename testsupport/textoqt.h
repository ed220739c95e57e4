#pragma once

#include <QString>
#include <ostream>

// Qt texts in the failure messages of the tests, as text.
inline void PrintTo(const QString &texto, std::ostream *os)
{
    *os << '"' << texto.toStdString() << '"';
}
