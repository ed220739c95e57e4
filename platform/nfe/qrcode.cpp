/*
 * Finds a state's NFC-e addresses in the web-service list and builds the QR text from them.
 * enderecosnfce takes both addresses through leini, which opens and scans the file anew for each
 * key. qrcodeonline and qrcodeoffline join their fields with "|", hash that exact string together
 * with the CSC, and place the same string after the address, so the CSC enters the hash but is not
 * a field of the text.
 */
#include "qrcode.h"

#include "certificado.h"

#include <QCryptographicHash>
#include <QFile>

namespace nfe {

namespace {

// An address that already holds a "?" gets "&p=", so its own parameters stay; one without gets
// "?p=".
QString urlp(const QString &endereco)
{
    const QString e = endereco.trimmed();
    return e + (e.contains(u'?') ? u'&' : u'?') + QStringLiteral("p=");
}

} // namespace

QString leini(const QString &arquivo, const QString &secao, const QString &chave)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    bool nasecao = false;
    while (!f.atEnd()) {
        const QString linha = QString::fromUtf8(f.readLine()).trimmed();
        if (linha.startsWith(u'[') && linha.endsWith(u']')) {
            // Each header sets the flag anew, so a section that appears twice is searched in both
            // places and the first match wins.
            nasecao =
                linha.mid(1, linha.size() - 2).trimmed().compare(secao, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!nasecao) continue;
        const qsizetype igual = linha.indexOf(u'=');
        // The split is at the first "=", so "a=b=c" gives "b=c" and an address keeps its own
        // query; a line starting with "=" has no key and is passed over.
        if (igual > 0 && linha.left(igual).trimmed().compare(chave, Qt::CaseInsensitive) == 0)
            return linha.mid(igual + 1).trimmed();
    }
    return {};
}

EnderecosNFCe enderecosnfce(const QString &arquivoservicos, const QString &uf, int tpAmb)
{
    const QString secao =
        QStringLiteral("NFCe %1 %2")
            .arg(uf.trimmed().toUpper(),
                 tpAmb == 1 ? QStringLiteral("Producao") : QStringLiteral("Homologacao"));
    return {leini(arquivoservicos, secao, QStringLiteral("URL-QRCode")),
            leini(arquivoservicos, secao, QStringLiteral("URL-ConsultaNFCe"))};
}

QString hashqrcode(const QString &parametros, const QString &csc)
{
    return QString::fromLatin1(
        QCryptographicHash::hash((parametros + csc).toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .toUpper());
}

QString idcscqrcode(const QString &idCSC)
{
    bool ok = false;
    const qlonglong n = idCSC.trimmed().toLongLong(&ok);
    if (!ok || n < 0)
        throw ErroNFe(QStringLiteral("Identificador do CSC inválido: \"%1\"").arg(idCSC));
    return QString::number(n);
}

QString qrcodeonline(const QString &endereco,
                     const QString &chave,
                     int tpAmb,
                     const QString &idCSC,
                     const QString &csc)
{
    const QString p = QStringLiteral("%1|2|%2|%3").arg(chave).arg(tpAmb).arg(idcscqrcode(idCSC));
    return urlp(endereco) + p + u'|' + hashqrcode(p, csc);
}

QString qrcodeoffline(const QString &endereco,
                      const QString &chave,
                      int tpAmb,
                      int dia,
                      Decimal vNF,
                      const QString &digestValue,
                      const QString &idCSC,
                      const QString &csc)
{
    // Day 5 becomes "05". The digest is not decoded from its text: each character gives two
    // hexadecimal digits, so "ab=" becomes "61623D".
    const QString p =
        QStringLiteral("%1|2|%2|%3|%4|%5|%6")
            .arg(chave)
            .arg(tpAmb)
            .arg(QString::number(dia).rightJustified(2, u'0'), vNF.texto(2),
                 QString::fromLatin1(digestValue.toLatin1().toHex().toUpper()), idcscqrcode(idCSC));
    return urlp(endereco) + p + u'|' + hashqrcode(p, csc);
}

} // namespace nfe
