#pragma once

// What the fiscal tests share: statement files run on the main database, and the main
// connection pointed at the MariaDB server of the test run.

#include "core/gravacao.h"
#include "core/money.h"
#include "core/script.h"
#include "core/ugeral.h"
#include "testsupport/caminhosteste.h"
#include "testsupport/instalacao.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <ostream>
#include <stdexcept>

// Amounts in failure messages as the till writes them.
inline void PrintTo(const Money &valor, std::ostream *os)
{
    *os << valor.format(4, false).toStdString();
}

namespace apoiofiscal {

// "2,999" as Money.
inline Money m(const char *texto)
{
    return Money::fromText(QString::fromUtf8(texto));
}

// Runs a file of tests/fixtures on the main database. A statement after a line
// "-- pode falhar" may fail: it adds what a newer template already has.
inline void rodafixtura(const QString &nome)
{
    QFile f(caminhosteste::fonte(QStringLiteral("fiscal/tests/fixtures")) + "/" + nome);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing fixture " + nome.toStdString());
    for (QString sql : dividescript(QString::fromUtf8(f.readAll()))) {
        const bool podefalhar = sql.contains(QLatin1String("-- pode falhar"));
        QStringList linhas = sql.split(u'\n');
        linhas.removeIf(
            [](const QString &l) { return l.trimmed().startsWith(QLatin1String("--")); });
        sql = linhas.join(u'\n').trimmed();
        if (sql.isEmpty()) continue;
        if (!gravabanco(sql) && !podefalhar)
            throw std::runtime_error("fixture statement failed: " + sql.toStdString() + ": " +
                                     ultimafalhagravacao().toStdString());
    }
}

// Points the main connection at a fresh database of the MariaDB server, in its dialect.
inline void apontamysql(const QString &banco)
{
    ServidorMysql::doAmbiente().aponta(geral->conexao, banco);
    geral->tipobancodedados = 2;
}

// Points the main connection at a database file that is not there: every statement fails.
inline void quebraconexao()
{
    geral->conexao.desconecta();
    geral->conexao.beforeConnect = [](TConexao &c) {
        c.limpaParams();
        c.setParam("DriverID", "FB");
        c.setParam("Database", "c:\\duvela\\naoexiste.fdb");
    };
}

} // namespace apoiofiscal
