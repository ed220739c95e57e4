/*
 * Parses a fiscal document with libxml2, hangs an empty xmlsec signature template under its root,
 * fills it with the certificate's private key and hands back the serialised bytes with their
 * digest. The template must sit in the tree and the Id must be registered before xmlsec can
 * resolve the reference and compute that digest. Later additions are spliced in by a byte search,
 * without parsing again.
 */
#include "assinatura.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <mutex>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

namespace nfe {

namespace {

// The library is set up once for the process and never shut down: the till signs until it
// ends.
void iniciaxmlsec()
{
    static std::once_flag uma;
    static QString falha;
    // A failure is recorded rather than thrown inside the lambda, because call_once would run the
    // setup again after an exception. The text stays in falha, so each later signature raises the
    // same error.
    std::call_once(uma, [] {
        xmlInitParser();
        if (xmlSecInit() < 0)
            falha = QStringLiteral("xmlSecInit");
        else if (xmlSecCheckVersion() != 1)
            falha = QStringLiteral("versão do xmlsec");
        else if (xmlSecCryptoAppInit(nullptr) < 0)
            falha = QStringLiteral("xmlSecCryptoAppInit");
        else if (xmlSecCryptoInit() < 0)
            falha = QStringLiteral("xmlSecCryptoInit");
        // Base64 on one line (the library takes no unlimited width), as the tax authorities
        // read signatures best.
        xmlSecBase64SetDefaultLineSize(1 << 20);
        // Quiet: the failures come back as our own texts.
        xmlSecErrorsDefaultCallbackEnableOutput(0);
    });
    if (!falha.isEmpty()) throw ErroNFe(QStringLiteral("Erro ao iniciar a assinatura: ") + falha);
}

struct Documento
{
    xmlDocPtr doc = nullptr;
    ~Documento()
    {
        if (doc) xmlFreeDoc(doc);
    }
};

// Owns the signing context and, with it, the key put in signKey, which xmlSecDSigCtxDestroy
// destroys too.
struct Contexto
{
    xmlSecDSigCtxPtr ctx = nullptr;
    ~Contexto()
    {
        if (ctx) xmlSecDSigCtxDestroy(ctx);
    }
};

// Looks at direct children only and compares the local name, whatever the namespace. A null parent
// gives null, so the caller can pass an absent root unchecked.
xmlNodePtr primeirofilho(xmlNodePtr pai, const char *nome)
{
    for (xmlNodePtr n = pai ? pai->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST nome) == 0) return n;
    return nullptr;
}

// Builds an xmlsec key from the private key and two copies of the certificate. On success the
// caller owns it; on failure what was made is freed and null returned.
xmlSecKeyPtr chavexmlsec(const Certificado &c)
{
    // The adoption takes over one reference while the Certificado keeps its own. Without the extra
    // one, destroying the xmlsec key would free the private key that the Certificado still holds.
    EVP_PKEY_up_ref(c.chave());
    xmlSecKeyDataPtr dados = xmlSecOpenSSLEvpKeyAdopt(c.chave());
    if (!dados) {
        EVP_PKEY_free(c.chave());
        return nullptr;
    }
    xmlSecKeyPtr chave = xmlSecKeyCreate();
    if (!chave || xmlSecKeySetValue(chave, dados) < 0) {
        xmlSecKeyDataDestroy(dados);
        if (chave) xmlSecKeyDestroy(chave);
        return nullptr;
    }
    xmlSecKeyDataPtr x509 = xmlSecKeyEnsureData(chave, xmlSecOpenSSLKeyDataX509Id);
    // Each adoption below takes ownership of what it is given, so each gets its own duplicate
    // rather than a shared pointer.
    X509 *dacha = X509_dup(c.x509());
    X509 *dalista = X509_dup(c.x509());
    if (!x509 || xmlSecOpenSSLKeyDataX509AdoptKeyCert(x509, dacha) < 0) {
        X509_free(dacha);
        X509_free(dalista);
        xmlSecKeyDestroy(chave);
        return nullptr;
    }
    // Only the certificates of the list are written into KeyInfo.
    if (xmlSecOpenSSLKeyDataX509AdoptCert(x509, dalista) < 0) {
        X509_free(dalista);
        xmlSecKeyDestroy(chave);
        return nullptr;
    }
    return chave;
}

} // namespace

Assinado assinanfe(const QByteArray &xml, const Certificado &certificado)
{
    return assinaelemento(xml, "infNFe", certificado);
}

Assinado assinaelemento(const QByteArray &xml, const char *elemento, const Certificado &certificado)
{
    iniciaxmlsec();
    Documento d;
    d.doc = xmlReadMemory(xml.constData(), int(xml.size()), "nfe.xml", "UTF-8",
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!d.doc) throw ErroNFe(QStringLiteral("Erro ao assinar: XML da nota ilegível"));
    xmlNodePtr raiz = xmlDocGetRootElement(d.doc);
    xmlNodePtr inf = primeirofilho(raiz, elemento);
    xmlAttrPtr id = inf ? xmlHasProp(inf, BAD_CAST "Id") : nullptr;
    if (!id)
        throw ErroNFe(QStringLiteral("Erro ao assinar: o documento não tem %1 com Id")
                          .arg(QLatin1String(elemento)));
    xmlChar *valorid = xmlNodeListGetString(d.doc, id->children, 1);
    const QByteArray referencia = "#" + QByteArray(reinterpret_cast<const char *>(valorid));
    // Without a DTD libxml2 does not know that Id is an identifier. Registering it lets a
    // reference such as #NFe123 find the element whose Id is NFe123.
    xmlAddID(nullptr, d.doc, valorid, id);
    xmlFree(valorid);

    xmlNodePtr assinatura = xmlSecTmplSignatureCreate(d.doc, xmlSecTransformInclC14NId,
                                                      xmlSecTransformRsaSha1Id, nullptr);
    xmlAddChild(raiz, assinatura);
    xmlNodePtr ref = xmlSecTmplSignatureAddReference(assinatura, xmlSecTransformSha1Id, nullptr,
                                                     BAD_CAST referencia.constData(), nullptr);
    if (!ref || !xmlSecTmplReferenceAddTransform(ref, xmlSecTransformEnvelopedId) ||
        !xmlSecTmplReferenceAddTransform(ref, xmlSecTransformInclC14NId))
        throw ErroNFe(QStringLiteral("Erro ao assinar: modelo da assinatura"));
    xmlNodePtr info = xmlSecTmplSignatureEnsureKeyInfo(assinatura, nullptr);
    xmlNodePtr dados = info ? xmlSecTmplKeyInfoAddX509Data(info) : nullptr;
    if (!dados || !xmlSecTmplX509DataAddCertificate(dados))
        throw ErroNFe(QStringLiteral("Erro ao assinar: modelo da assinatura"));

    // Declared after d and so destroyed before it: the context goes while the tree it worked on
    // still exists.
    Contexto c;
    c.ctx = xmlSecDSigCtxCreate(nullptr);
    if (!c.ctx) throw ErroNFe(QStringLiteral("Erro ao assinar: contexto da assinatura"));
    c.ctx->signKey = chavexmlsec(certificado);
    if (!c.ctx->signKey)
        throw ErroNFe(QStringLiteral("Erro ao assinar: chave do certificado %1 recusada")
                          .arg(certificado.arquivo()));
    if (xmlSecDSigCtxSign(c.ctx, assinatura) < 0)
        throw ErroNFe(QStringLiteral("Erro ao assinar a nota com o certificado %1")
                          .arg(certificado.arquivo()));

    Assinado a;
    xmlNodePtr resumo = xmlSecFindNode(assinatura, BAD_CAST "DigestValue", xmlSecDSigNs);
    if (resumo) {
        xmlChar *t = xmlNodeGetContent(resumo);
        a.digestValue = QString::fromLatin1(reinterpret_cast<const char *>(t)).trimmed();
        xmlFree(t);
    }
    xmlChar *saida = nullptr;
    int tamanho = 0;
    // Written without indentation, since whitespace added inside the signed element or SignedInfo
    // would change the canonical bytes and break the signature.
    xmlDocDumpMemoryEnc(d.doc, &saida, &tamanho, "UTF-8");
    a.xml = QByteArray(reinterpret_cast<const char *>(saida), tamanho);
    xmlFree(saida);
    return a;
}

// An insertion between infNFe and Signature leaves the signature valid, because its reference
// covers the infNFe subtree alone.
QByteArray insereantesdaassinatura(const QByteArray &xml, const QByteArray &fragmento)
{
    // The search starts at the end of infNFe, so similar text inside it is not taken for the
    // signature. With neither a Signature nor a closing NFe tag, the input comes back unchanged.
    const qsizetype fiminf = xml.indexOf("</infNFe>");
    qsizetype onde = xml.indexOf("<Signature", fiminf < 0 ? 0 : fiminf);
    if (onde < 0) onde = xml.lastIndexOf("</NFe>");
    if (onde < 0) return xml;
    QByteArray r = xml;
    r.insert(onde, fragmento);
    return r;
}

} // namespace nfe
