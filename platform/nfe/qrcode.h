#pragma once

#include "decimal.h"

#include <QString>

// The QR text of an NFC-e, version 2 of the tax authorities' published NFC-e QR code manual,
// and the addresses of each state's NFC-e services from the web-service list.
namespace nfe {

// The NFC-e addresses of one state and environment in the web-service list: an ini file whose
// section "NFCe <UF> Producao" or "NFCe <UF> Homologacao" holds "URL-QRCode" (the QR address)
// and "URL-ConsultaNFCe" (the consultation address shown on the receipt). Empty when the file,
// the section or the key is missing: nothing is guessed.
struct EnderecosNFCe
{
    QString qrcode;
    QString consulta;
};
// The value of a key of a section of the web-service list (an ini file read as UTF-8), both
// without regard to case; empty when missing.
QString leini(const QString &arquivo, const QString &secao, const QString &chave);

EnderecosNFCe enderecosnfce(const QString &arquivoservicos, const QString &uf, int tpAmb);

// The upper-case hexadecimal SHA-1 of the parameters followed by the CSC.
QString hashqrcode(const QString &parametros, const QString &csc);

// The CSC identifier as the QR text carries it: without leading zeros ("000012" gives "12",
// "000000" gives "0"). Raises ErroNFe when it is not a number.
QString idcscqrcode(const QString &idCSC);

// Online emission: address + "?p=" + "key|2|tpAmb|idCSC|hash".
QString qrcodeonline(const QString &endereco,
                     const QString &chave,
                     int tpAmb,
                     const QString &idCSC,
                     const QString &csc);

// Offline contingency (tpEmis 9): address + "?p=" + "key|2|tpAmb|day|vNF|digVal|idCSC|hash",
// the day of emission with two digits, vNF with two decimals and digVal the hexadecimal of
// the DigestValue text.
QString qrcodeoffline(const QString &endereco,
                      const QString &chave,
                      int tpAmb,
                      int dia,
                      Decimal vNF,
                      const QString &digestValue,
                      const QString &idCSC,
                      const QString &csc);

} // namespace nfe
