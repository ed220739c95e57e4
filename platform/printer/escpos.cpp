/*
 * Picks the paper cut command from a fixed table by brand name.
 */
#include "escpos.h"

#include <array>
#include <utility>

QByteArray comandocorte(const QString &marca)
{
    static const std::array<std::pair<const char *, QByteArray>, 4> cortes = {{
        {"EPSON", QByteArray::fromHex("1d5601")},
        {"DARUMA", QByteArray::fromHex("1b6d")},
        {"BEMATECH", QByteArray::fromHex("1b7701")},
        {"MECAF", QByteArray::fromHex("0a11")},
    }};
    // Table names must be in capitals to match; the whole name counts, so "Epson" is found and
    // "Epson X" is not.
    const QString m = marca.toUpper();
    for (const auto &[nome, bytes] : cortes)
        if (m == QLatin1String(nome)) return bytes;
    return {};
}
