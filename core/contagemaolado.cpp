/*
 * Runs counting statements on a pool thread and brings the numbers back to the screen's thread.
 * The calling thread turns each request into plain strings (the connection's name and the text),
 * the pool thread reads them on cloned connections, and a queued call on qApp delivers the result;
 * no TConexao is touched off the calling thread.
 */
#include "contagemaolado.h"

#include "conexao.h"
#include "dataset.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QThreadPool>
#include <exception>

void contaaolado(QObject *dono,
                 const std::vector<Contagem> &contagens,
                 std::function<void(const std::vector<qint64> &)> pronto)
{
    struct Pedido
    {
        QString origem, sql; // the connection's Qt name; empty when it could not be opened
    };
    std::vector<Pedido> pedidos;
    for (const Contagem &c : contagens) {
        Pedido p;
        try {
            p.origem = c.conexao->nomeqt();
            p.sql = textodeleitura(*c.conexao, c.sql);
        } catch (const std::exception &) {
            p.origem.clear();
        }
        pedidos.push_back(p);
    }
    const QPointer<QObject> alvo(dono);
    QThreadPool::globalInstance()->start([alvo, pedidos, pronto = std::move(pronto)] {
        std::vector<qint64> numeros(pedidos.size(), -1);
        std::vector<bool> lidos(pedidos.size(), false);
        for (size_t i = 0; i < pedidos.size(); ++i) {
            // Counts are grouped by connection: for A, B, A the first pass reads 0 and 2, the
            // second 1, and the third finds its count read.
            if (lidos[i] || pedidos[i].origem.isEmpty()) continue;
            // one copy of each connection for all of its counts
            const QString nome = pedidos[i].origem + QStringLiteral("-contagem-") +
                                 QString::number(quintptr(QThread::currentThreadId()));
            {
                // The block ends the life of banco and q before removeDatabase, which Qt requires
                // to find the connection out of use.
                QSqlDatabase banco = QSqlDatabase::cloneDatabase(pedidos[i].origem, nome);
                const bool aberto = banco.open() && preparasessao(banco).isEmpty();
                for (size_t j = i; j < pedidos.size(); ++j) {
                    if (pedidos[j].origem != pedidos[i].origem) continue;
                    lidos[j] = true;
                    if (!aberto) continue;
                    QSqlQuery q(banco);
                    q.setForwardOnly(true);
                    if (q.exec(pedidos[j].sql) && q.next()) numeros[j] = q.value(0).toLongLong();
                    q.finish();
                }
                banco.close();
            }
            QSqlDatabase::removeDatabase(nome);
        }
        QMetaObject::invokeMethod(
            qApp,
            [alvo, numeros, pronto] {
                // Tested here, on the thread that runs the call, as dono may have gone while the
                // counts ran.
                if (alvo) pronto(numeros);
            },
            Qt::QueuedConnection);
    });
}
