#include "logs.h"

#include "filas.h"
#include "formularioinicial.h"
#include "gravacao.h"
#include "paths.h"
#include "platform/disco/rotacao.h"
#include "rotinas.h"
#include "segredos.h"
#include "sqltext.h"
#include "ugeral.h"

#include <QDateTime>

namespace {

// The text stays on its entry's line: a peer's reply or a server's message logged as it came
// could otherwise start a line that reads as an entry of its own, and a control character
// would act on the terminal that shows the file.
QString umalinha(const QString &texto)
{
    QString s;
    s.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < texto.size() && texto[i + 1] == u'\n') ++i;
            s += QLatin1String(" | ");
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7F ||
                   (c.unicode() >= 0x80 && c.unicode() < 0xA0)) {
            s += u' ';
        } else {
            s += c;
        }
    }
    return s;
}

QByteArray linhalog(const QString &texto)
{
    // Date and time taken once, at the start.
    const QDateTime agora = QDateTime::currentDateTime();
    const QString linha = "Erro: Data: " + agora.toString("dd/MM/yyyy") +
                          " hora: " + agora.toString("hh:mm:ss") + "  Motivo: " + umalinha(texto) +
                          "\r\n";
    // The system's code page here is UTF-8, as every new text file of the till.
    return linha.toUtf8();
}

void acrescenta(const QString &arquivo, const QString &texto) noexcept
{
    try {
        // a statement logged whole keeps no secret it wrote or compared (a store's certificate
        // password, its CSC)
        const QByteArray linha = linhalog(mascarasegredos(texto));
        // A missing file is created (its folder too), a full one set aside (docs/installation.md
        // gives the sizes). A log keeps what the peers answered and the statements that failed:
        // its user's alone. A line the disk refuses is lost, and nothing else.
        (void)acrescentalog(caminho(arquivo), linha, {}, soparaodono);
    } catch (...) {
        // Called from inside error handlers: a log that cannot be written must not add an error.
    }
}

} // namespace

void gravalog(const QString &texto)
{
    acrescenta(QStringLiteral("c:\\duvela\\logerros.txt"), texto);
}

void gravalogarquivo(const QString &texto, const QString &arquivo)
{
    acrescenta(arquivo, texto);
}

QString instrucaoauditoria(const QString &texto)
{
    if (texto.isEmpty() || !geral) return {};
    const QString usuario = geral->usua;
    // The history names the user first, is cut to its column and keeps no apostrophe.
    const QString historico = limpaaspas(esquerda("USUÁRIO: " + usuario + " - " + texto, 500));
    return "insert into AUDITORIA(codloja,data,hora,usuario,historico) values(" +
           QString::number(geral->codigogeraldaloja) + "," + quoted(datasql(QDate::currentDate())) +
           "," + quoted(esquerda(QTime::currentTime().toString("hh:mm:ss"), 10)) + "," +
           quoted(usuario) + "," + quoted(historico) + ")";
}

void exportaauditoria(const QString &instrucao)
{
    // The back office keeps the trail of every till.
    // Its failure goes to the error log (exportapdv's own line): the till's row stands, and
    // only the back office's copy of that line is lost, as a stop here loses it.
    if (fbalcora && !instrucao.isEmpty())
        (void)exportapdv("9999999", instrucao, "FIM", QString(), QString());
}

bool auditagaveta(const QString &autorizou)
{
    return gravaauditoria("ABRIU GAVETA - autorizado por: " + esquerda(autorizou, 15));
}

bool gravaauditoria(const QString &texto)
{
    try {
        // An empty text leaves no trace and queues nothing.
        const QString sql = instrucaoauditoria(texto);
        if (sql.isEmpty()) return false;
        // A row the database refused is not sent to the back office either; the error log
        // keeps the line, for the callers whose action stands without it.
        if (!gravabanco(sql)) {
            gravalog("Auditoria não gravada: " + texto + " - " + ultimafalhagravacao());
            return false;
        }
        exportaauditoria(sql);
        return true;
    } catch (...) {
        return false;
    }
}
