#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// The BR Code: the EMV text a payer's bank app reads from the QR code or pastes, and its
// picture.
namespace pix {

struct Recebedor
{
    QString nome;   // without accents, at most 25 characters in the code
    QString cidade; // without accents, at most 15
    QString cep;    // sent only when it has 8 digits
};

// The code of a charge the provider knows only by its location (dynamic code): the payer's
// bank fetches the amount and the receiver from there.
QString brcodedinamico(const QString &location, const Recebedor &recebedor);
// The code of a key with no charge behind it (static code), for the amount given when it is
// not empty ("12.50").
QString brcodeestatico(const QString &chave,
                       const Recebedor &recebedor,
                       const QString &valor = {},
                       const QString &txid = QStringLiteral("***"));
// CRC16-CCITT (polynomial 0x1021, start 0xFFFF) as four upper-case hex digits.
QString crc16(const QByteArray &dados);

// The QR code of the text, byte mode, UTF-8 after a byte-order mark, as bank apps read it;
// `modulo` pixels a module, with the quiet zone of four modules. A null image when the text
// does not fit a QR code.
QImage pintaqrcode(const QString &texto, int modulo = 6);

} // namespace pix
