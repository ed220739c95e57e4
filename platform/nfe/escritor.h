#pragma once

#include "documento.h"

#include <QByteArray>
#include <QString>

// The XML writer of the document: the layout's element order, each value in its field's type
// (digits for documents, postal codes and telephones, the type's decimal places, texts within
// the layout's character set), the ICMS, PIS and COFINS groups chosen by their codes, and no
// recipient group for a recipient without document.
namespace nfe {

inline const char *const namespacenfe = "http://www.portalfiscal.inf.br/nfe";

// The access key of the document, from its identification and its issuer.
QString chave(const NFe &nota);

// The unsigned document: the XML declaration and <NFe> with its <infNFe versao="4.00"
// Id="NFe" + key>, in UTF-8, on one line.
QByteArray escrevenfe(const NFe &nota);

// The supplementary group of an NFC-e, written after signing: <infNFeSupl> with the QR text and
// the consultation address.
QByteArray escreveinfnfesupl(const QString &qrCode, const QString &urlChave);

// A text as the layout takes it: each line break as "|", other control characters as blanks,
// characters outside its set (Latin-1) as their plain letter or sign (every character of the
// Windows code page has one) or left out, then trimmed and cut to `maximo` characters (0: no
// limit).
QString textolayout(const QString &texto, int maximo = 0);

// A date and time as the layout writes it: "2026-05-03T10:00:00-03:00".
QString datahoranfe(const QDateTime &dt);

// The recipient's name every note of the homologation environment carries.
inline const char *const nomehomologacao =
    "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
// The description the first item of an NFC-e of the homologation environment carries in place
// of its own: the authority refuses the note otherwise.
inline const char *const descricaohomologacao =
    "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

} // namespace nfe
