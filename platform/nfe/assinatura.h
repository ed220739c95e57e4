#pragma once

#include "certificado.h"

#include <QByteArray>
#include <QString>

namespace nfe {

struct Assinado
{
    QByteArray xml;      // the signed document, as it must be kept and sent
    QString digestValue; // the digest of infNFe, base64, as the signature carries it
};

// Signs the infNFe of a document with the certificate: an enveloped XML signature (RSA-SHA1,
// inclusive canonical XML, the enveloped-signature and canonical transforms, the certificate in
// KeyInfo) placed last in <NFe>, through the xmlsec library. The bytes that come back are
// never serialised again: whatever goes in later (infNFeSupl) is spliced into them. Raises
// ErroNFe for a document without infNFe or its Id and for any failure of the signature.
Assinado assinanfe(const QByteArray &xml, const Certificado &certificado);
// The same for another signed group of the document's root (infEvento of an event).
Assinado
assinaelemento(const QByteArray &xml, const char *elemento, const Certificado &certificado);

// Inserts a fragment right before the document's <Signature> (or before </NFe> when the
// document is not signed), leaving every other byte as it was.
QByteArray insereantesdaassinatura(const QByteArray &xml, const QByteArray &fragmento);

} // namespace nfe
