/*
 * Writes fiscal files to disk and falls back to rows of arquivospendentes when a write fails. A
 * caller such as the NFC-e cancellation hands over its bytes once: the disk is tried first, and
 * the table is touched just on failure. A later pass retries each row through the same disk writer
 * and deletes it after the file is written. The stored name links the two paths, so it must be
 * spelled alike in both.
 */
#include "arquivospendentes.h"

#include "core/dataset.h"
#include "core/erros.h"
#include "core/gravacao.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/paths.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ugeral.h"

ResultadoArquivo gravaarquivofiscal(const QString &nome, const QByteArray &dados)
{
    OpcoesGravacao o;
    o.modo = soparaodono;
    return gravaarquivo(caminho(nome), dados, o);
}

bool guardaarquivopendente(const QString &nome, int numven, const QByteArray &dados)
{
    try {
        Dataset q(&geral->conexao);
        q.open("select count(*) from arquivospendentes where arquivo=" + quoted(nome));
        // Counting first keeps one row per name: a second failure for the same file replaces its
        // bytes and sale number instead of adding a row.
        if (!q.isEmpty() && q.field(0).asInteger() > 0)
            return gravabancovalores("update arquivospendentes set numero=" + N(numven) +
                                         ",dados=? where arquivo=" + quoted(nome),
                                     {dados});
        return gravabancovalores("insert into arquivospendentes(arquivo,numero,dados) values(" +
                                     quoted(nome) + "," + N(numven) + ",?)",
                                 {dados});
    } catch (const std::exception &x) {
        // The count query raises rather than returning false, so its reason is noted here for
        // callers that read ultimafalhagravacao().
        anotafalhagravacao(QString::fromUtf8(x.what()));
        return false;
    }
}

ResultadoArquivo
gravaouguardaarquivofiscal(const QString &nome, int numven, const QByteArray &dados, bool &guardado)
{
    guardado = false;
    const ResultadoArquivo r = gravaarquivofiscal(nome, dados);
    if (r.ok) return r;
    guardado = guardaarquivopendente(nome, numven, dados);
    gravalog("Não gravou " + nome + " (venda " + N(numven) + "): " + r.erro +
             (guardado ? QStringLiteral("; guardado no banco de dados até haver espaço")
                       : "; nem o banco de dados o guardou: " + ultimafalhagravacao()));
    // Still the disk's failure even when the database kept the bytes: callers must check guardado
    // as well as ok.
    return r;
}

QByteArray arquivopendente(const QString &nome)
{
    Dataset q(&geral->conexao);
    q.open("select dados from arquivospendentes where arquivo=" + quoted(nome));
    return q.isEmpty() ? QByteArray() : q.field(0).valor().toByteArray();
}

QStringList gravaarquivospendentes()
{
    QStringList restam;
    Dataset q(&geral->conexao);
    q.open(QStringLiteral("select arquivo,numero,dados from arquivospendentes order by arquivo"));
    for (q.first(); !q.eof(); q.next()) {
        const QString nome = q.field(0).asString().trimmed();
        const ResultadoArquivo r = gravaarquivofiscal(nome, q.field(2).valor().toByteArray());
        if (!r.ok) {
            // One refusal does not end the pass: with three rows and the second refused, the first
            // and third are written and one line is returned.
            restam << nome + ": " + r.erro;
            continue;
        }
        // Written whole: the copy goes. Left behind, it is written again over the same bytes
        // at the next pass.
        if (!gravabanco("delete from arquivospendentes where arquivo=" + quoted(nome)))
            gravalog("Gravou " + nome +
                     ", mas não apagou a sua cópia guardada: " + ultimafalhagravacao());
    }
    // A file written whose row could not be deleted is logged but not listed here, so the operator
    // is not told of it.
    return restam;
}

QString avisoarquivospendentes(const QStringList &pendentes)
{
    // The number shown is the count of lines, which relies on one entry per file.
    return "Existe(m) " + N(pendentes.size()) +
           " arquivo(s) de NFC-e autorizada(s) ou de cancelamento que o disco ainda não "
           "aceitou:\r" +
           pendentes.join(u'\r') +
           "\rEles estão guardados no banco de dados e serão gravados assim que houver espaço. "
           "Libere espaço no disco do caixa ou comunique o responsável.";
}

void gravaeavisaarquivospendentes()
{
    try {
        const QStringList restam = gravaarquivospendentes();
        if (!restam.isEmpty()) aviso(avisoarquivospendentes(restam));
    } catch (const std::exception &x) {
        aviso("Não foi possível ler os arquivos de NFC-e guardados no banco de dados: " +
              textoerro(x));
    }
}
