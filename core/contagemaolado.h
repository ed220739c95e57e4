#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <vector>

class QObject;
class TConexao;

// Counts read beside the screen: each statement (one row, one number) on a copy of its
// connection opened on a thread of the pool and set as the program's sessions are, so that
// no window waits for a count of a large table. The figures reach `pronto` on the screen's
// thread, in the order asked, while `dono` lives (never after it is gone); a count that could
// not be read (its connection not open, the statement refused) is -1. The statements are the
// program's reads: their literals go as the engine of their connection takes them.
struct Contagem
{
    TConexao *conexao;
    QString sql;
};
void contaaolado(QObject *dono,
                 const std::vector<Contagem> &contagens,
                 std::function<void(const std::vector<qint64> &)> pronto);
