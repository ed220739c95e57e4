/*
 * Fills the main database with numbered products, block by block, and measures what each block
 * costs. Around a block's write the session's read counter is taken before and after, and the
 * difference becomes the cost. The counter belongs to one session, so it must be read on the same
 * connection that writes.
 */
#include "cargacatalogo.h"

#include "core/conexao.h"
#include "core/dataset.h"
#include "core/gravacao.h"
#include "core/ugeral.h"

#include <QElapsedTimer>
#include <QStringList>

namespace {

// The rows the connection's session has read so far: a fresh snapshot of the monitoring
// tables on Firebird, the handler counters on MySQL.
qint64 lidas(bool mysql)
{
    Dataset d(&geral->conexao);
    d.open(mysql ? QStringLiteral("select sum(variable_value) from "
                                  "information_schema.session_status where variable_name like "
                                  "'HANDLER_READ%'")
                 : QStringLiteral("select io.mon$page_fetches from mon$attachments a join "
                                  "mon$io_stats io on io.mon$stat_id = a.mon$stat_id where "
                                  "a.mon$attachment_id = current_connection"));
    return d.isEmpty() ? 0 : d.field(0).valor().toLongLong();
}

QStringList blocofirebird(int primeiro, int ultimo)
{
    // Product 100 gets price 3.99, cost 1.80 and stock 0 here, 10 pieces in store 2 and, being a
    // multiple of ten, variant 1000100. The MySQL statements use the same formulas, so change both
    // together.
    return {QStringLiteral(
                "execute block as declare variable i integer = %1; begin "
                "while (i <= %2) do begin "
                "insert into produtos (codigo, descricao, unidade, prvenda, prcusto, estoque) "
                "values (:i, 'PRODUTO ' || :i, 'UN', mod(:i, 97) + 0.99, mod(:i, 97) * 0.6, "
                "mod(:i, 50)); "
                "insert into estoque (codigo, codloja, estoque) values (:i, 2, mod(:i, 30)); "
                "if (mod(:i, 10) = 0) then insert into grade (codigo, codigoproduto, "
                "quantidade) values (:i + 1000000, :i, 1); "
                "i = i + 1; end end")
                .arg(primeiro)
                .arg(ultimo)};
}

// MySQL's own number sequences (seq_1_to_N) give the rows of a block in three statements.
QStringList blocomysql(int primeiro, int ultimo)
{
    const QString faixa = QStringLiteral(" from seq_%1_to_%2").arg(primeiro).arg(ultimo);
    return {"insert into produtos (codigo, descricao, unidade, prvenda, prcusto, estoque) "
            "select seq, concat('PRODUTO ', seq), 'UN', mod(seq, 97) + 0.99, "
            "mod(seq, 97) * 0.6, mod(seq, 50)" +
                faixa,
            "insert into estoque (codigo, codloja, estoque) select seq, 2, mod(seq, 30)" + faixa,
            "insert into grade (codigo, codigoproduto, quantidade) select seq + 1000000, seq, 1" +
                faixa + " where mod(seq, 10) = 0"};
}

} // namespace

std::vector<CustoBloco> carregacatalogo(int produtos, QString *falha)
{
    const bool mysql = geral->conexao.ehMySql();
    std::vector<CustoBloco> custos;
    for (int primeiro = 1; primeiro <= produtos; primeiro += linhasporbloco) {
        // The last block may be short: 2500 products give 1 to 1000, 1001 to 2000 and 2001 to
        // 2500.
        const int ultimo = std::min(produtos, primeiro + linhasporbloco - 1);
        const qint64 antes = lidas(mysql);
        QElapsedTimer t;
        t.start();
        const QString f = gravanaconexao(geral->conexao, mysql ? blocomysql(primeiro, ultimo)
                                                               : blocofirebird(primeiro, ultimo));
        // Taken before the counter is read again, so that query stays out of the time.
        const qint64 ms = t.elapsed();
        if (!f.isEmpty()) {
            if (falha) *falha = f;
            // A failed block leaves no entry, so the result then holds just the blocks written
            // before it.
            break;
        }
        custos.push_back({lidas(mysql) - antes, ms});
    }
    return custos;
}
