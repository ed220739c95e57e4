#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace nfe {

// The schema faults of a document against a schema of a folder (the note's nfe_v4.00.xsd
// unless another is named), one text each ("line N: message"); empty when the document is
// valid. A missing or broken schema and an unreadable document are faults too. The compiled
// schema of each file is kept for the life of the process.
QStringList validaxml(const QByteArray &xml,
                      const QString &pasta,
                      const QString &esquema = QStringLiteral("nfe_v4.00.xsd"));

} // namespace nfe
