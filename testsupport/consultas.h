#pragma once

#include <QString>
#include <QStringList>

// The rows of a statement on the main connection of the shared data module, each as its
// columns joined by the separator, trimmed when asked (a test that looks for a text's padding
// keeps it).
QStringList linhasdaconsulta(const QString &sql, const QString &separador, bool apara = false);
