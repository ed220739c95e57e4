/*
 * Validates XML held in memory against an XSD file with libxml2 and turns each complaint into one
 * text. A call first gets the compiled schema from a map shared by all threads, then parses the
 * document and validates it in a context of its own. One callback gathers the errors of both the
 * schema and the document. A schema that fails is kept as well, with its faults, so later calls
 * get the same answer without reading the file.
 */
#include "validacao.h"

#include <QDir>
#include <QFileInfo>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <map>
#include <memory>
#include <mutex>

namespace nfe {

namespace {

void coleta(void *lista, const xmlError *erro)
{
    // The user pointer is the list given at registration: the entry's own faults while compiling,
    // the caller's while validating.
    auto *faltas = static_cast<QStringList *>(lista);
    QString texto = QString::fromUtf8(erro->message).trimmed();
    if (erro->line > 0) texto = QStringLiteral("linha %1: %2").arg(erro->line).arg(texto);
    faltas->append(texto);
}

// A null schema means the compile failed and the faults say why.
struct Esquema
{
    xmlSchemaPtr esquema = nullptr;
    QStringList faltas;
    ~Esquema()
    {
        if (esquema) xmlSchemaFree(esquema);
    }
};

std::mutex travaesquemas;
std::map<QString, std::unique_ptr<Esquema>> esquemas;

const Esquema &compila(const QString &arquivo)
{
    // Held through the compile, so threads asking for the same file compile it once. The returned
    // reference outlives the lock because entries are never erased.
    std::lock_guard trava(travaesquemas);
    auto &e = esquemas[arquivo];
    if (e) return *e;
    e = std::make_unique<Esquema>();
    if (!QFileInfo::exists(arquivo)) {
        e->faltas << QStringLiteral("esquema não encontrado: %1").arg(arquivo);
        return *e;
    }
    xmlInitParser();
    const QByteArray caminho = QFile::encodeName(arquivo);
    xmlSchemaParserCtxtPtr ctx = xmlSchemaNewParserCtxt(caminho.constData());
    xmlSchemaSetParserStructuredErrors(ctx, reinterpret_cast<xmlStructuredErrorFunc>(coleta),
                                       &e->faltas);
    e->esquema = xmlSchemaParse(ctx);
    xmlSchemaFreeParserCtxt(ctx);
    if (!e->esquema && e->faltas.isEmpty())
        e->faltas << QStringLiteral("esquema inválido: %1").arg(arquivo);
    return *e;
}

} // namespace

QStringList validaxml(const QByteArray &xml, const QString &pasta, const QString &esquema)
{
    const Esquema &e = compila(QDir(pasta).absoluteFilePath(esquema));
    if (!e.esquema) return e.faltas;
    QStringList faltas;
    // NONET keeps the parser off the network; the other flags silence its printing, and the cause
    // is read from the last error instead.
    xmlDocPtr doc = xmlReadMemory(xml.constData(), int(xml.size()), "nfe.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) {
        const xmlError *erro = xmlGetLastError();
        faltas << QStringLiteral("documento ilegível: %1")
                      .arg(erro ? QString::fromUtf8(erro->message).trimmed() : QString());
        return faltas;
    }
    xmlSchemaValidCtxtPtr ctx = xmlSchemaNewValidCtxt(e.esquema);
    xmlSchemaSetValidStructuredErrors(ctx, reinterpret_cast<xmlStructuredErrorFunc>(coleta),
                                      &faltas);
    const int r = xmlSchemaValidateDoc(ctx, doc);
    xmlSchemaFreeValidCtxt(ctx);
    xmlFreeDoc(doc);
    // Keeps an empty list meaning valid, even when libxml2 fails without calling back.
    if (r != 0 && faltas.isEmpty()) faltas << QStringLiteral("documento inválido");
    return faltas;
}

} // namespace nfe
