/*
 * Builds the payment text as nested fields of id, length and value, and draws a text as a QR
 * image. Both builders write the fields in ascending id order, nest the account in field 26 and
 * the reference in field 62, and end with the checksum, which has to come last because it covers
 * everything before its own digits.
 */
#include "brcode.h"

#include <QPainter>
#include <qrencode.h>

namespace pix {

namespace {

// The value "Fulano de Tal" under id 59 gives "5913Fulano de Tal". Two digits is a minimum width,
// so a value must stay within 99 characters.
QString campo(const char *id, const QString &valor)
{
    return QLatin1String(id) + QStringLiteral("%1").arg(valor.size(), 2, 10, QLatin1Char('0')) +
           valor;
}

// Latin letters without their accents, and nothing the code cannot carry.
QString semacento(const QString &texto, int maximo)
{
    QString limpo;
    // Decomposition splits "ã" into "a" and a combining mark, and the mark is dropped.
    for (const QChar c : texto.normalized(QString::NormalizationForm_D)) {
        if (c.category() == QChar::Mark_NonSpacing) continue;
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) continue;
        limpo += c;
    }
    // Trimmed again because the cut may leave a space at the end.
    return limpo.trimmed().left(maximo).trimmed();
}

QString fecha(const QString &corpo)
{
    // The checksum field's own id and length are part of what is summed.
    const QString comcrc = corpo + QStringLiteral("6304");
    return comcrc + crc16(comcrc.toUtf8());
}

QString dorecebedor()
{
    QString texto = campo("52", QStringLiteral("0000")) + campo("53", QStringLiteral("986"));
    return texto;
}

QString local(const Recebedor &r)
{
    QString texto = campo("58", QStringLiteral("BR")) + campo("59", semacento(r.nome, 25)) +
                    campo("60", semacento(r.cidade, 15));
    QString cep;
    for (const QChar c : r.cep)
        if (c.isDigit()) cep += c;
    if (cep.size() == 8) texto += campo("61", cep);
    return texto;
}

} // namespace

QString crc16(const QByteArray &dados)
{
    quint16 crc = 0xFFFF;
    for (const char b : dados) {
        // Through quint8 first, so a byte above 0x7F is not sign-extended into the whole register.
        crc ^= quint16(quint8(b)) << 8;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return QStringLiteral("%1").arg(crc, 4, 16, QLatin1Char('0')).toUpper();
}

QString brcodedinamico(const QString &location, const Recebedor &recebedor)
{
    const QString conta = campo("00", QStringLiteral("br.gov.bcb.pix")) + campo("25", location);
    return fecha(campo("00", QStringLiteral("01")) + campo("01", QStringLiteral("12")) +
                 campo("26", conta) + dorecebedor() + local(recebedor) +
                 campo("62", campo("05", QStringLiteral("***"))));
}

QString brcodeestatico(const QString &chave,
                       const Recebedor &recebedor,
                       const QString &valor,
                       const QString &txid)
{
    const QString conta = campo("00", QStringLiteral("br.gov.bcb.pix")) + campo("01", chave);
    QString texto = campo("00", QStringLiteral("01")) + campo("26", conta) +
                    dorecebedor();
    // Field 54 belongs between 53 and 58; "12.50" becomes "540512.50".
    if (!valor.isEmpty()) texto += campo("54", valor);
    return fecha(texto + local(recebedor) + campo("62", campo("05", txid)));
}

QImage pintaqrcode(const QString &texto, int modulo)
{
    const QByteArray dados = QByteArray("\xEF\xBB\xBF") + texto.toUtf8();
    // Version 0 lets the library pick the smallest symbol that holds the data.
    QRcode *qr = QRcode_encodeData(int(dados.size()),
                                   reinterpret_cast<const unsigned char *>(dados.constData()), 0,
                                   QR_ECLEVEL_M);
    if (!qr) return {};
    const int margem = 4;
    // A symbol 25 modules wide at 6 pixels a module gives (25 + 8) * 6 = 198 pixels.
    const int lado = (qr->width + 2 * margem) * modulo;
    QImage imagem(lado, lado, QImage::Format_RGB32);
    imagem.fill(Qt::white);
    QPainter p(&imagem);
    // Only the lowest bit of each byte tells dark from light; the library keeps other flags in the
    // rest.
    for (int y = 0; y < qr->width; ++y)
        for (int x = 0; x < qr->width; ++x)
            if (qr->data[y * qr->width + x] & 1)
                p.fillRect((x + margem) * modulo, (y + margem) * modulo, modulo, modulo,
                           Qt::black);
    p.end();
    QRcode_free(qr);
    return imagem;
}

} // namespace pix
