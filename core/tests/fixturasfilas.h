#pragma once

// What the tests of numbering, queues, flags and logs share: the statement files run through
// a chosen writer (traffic or server database) and a main or server connection pointed at the
// MariaDB server of the test run.

#include "formularioinicial.h"
#include "gravacao.h"
#include "script.h"
#include "testsupport/caminhosteste.h"
#include "testsupport/formularioinicialteste.h"
#include "testsupport/instalacao.h"
#include "ugeral.h"

#include <QFile>
#include <QString>
#include <functional>
#include <stdexcept>

inline void rodafixturacom(const QString &nome, const std::function<bool(const QString &)> &grava)
{
    QFile f(caminhosteste::fonte(QStringLiteral("core/tests/fixtures")) + "/" + nome);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing fixture " + nome.toStdString());
    for (const QString &sql : dividescript(QString::fromUtf8(f.readAll())))
        if (!grava(sql))
            throw std::runtime_error("fixture statement failed: " + sql.toStdString() + ": " +
                                     ultimafalhagravacao().toStdString());
}

// The statements on the main database.
inline void rodafixtura(const QString &nome)
{
    rodafixturacom(nome, [](const QString &sql) { return gravabanco(sql); });
}

// Points a connection at a fresh database of the MariaDB server.
inline void apontamysql(TConexao &conexao, const QString &banco)
{
    ServidorMysql::doAmbiente().aponta(conexao, banco);
}

using InicioFalso = FormularioInicialTeste;
