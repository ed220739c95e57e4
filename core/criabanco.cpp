/*
 * Creates a database by sending CREATE DATABASE straight to the Firebird client library, after
 * checking that no file stands at the path and making its folder, and turns a failure's status
 * vector into the text of an ErroBanco.
 */
#include "criabanco.h"

#include "erros.h"
#include "paths.h"

#include <QDir>
#include <QFileInfo>
#include <ibase.h>

QString senhaadministrador() { return QStringLiteral("quillfern"); }

namespace {

QString statusTexto(const ISC_STATUS *status)
{
    QString texto;
    char buf[512];
    const ISC_STATUS *p = status;
    // fb_interpret moves p on by one message at a time and returns 0 at the end, so the messages
    // are joined with spaces.
    while (fb_interpret(buf, sizeof buf, &p)) {
        if (!texto.isEmpty()) texto += ' ';
        texto += QString::fromLocal8Bit(buf);
    }
    return texto;
}

} // namespace

void criabancofirebird(const QString &path)
{
    const QString local = caminho(path);
    if (QFileInfo::exists(local))
        throw ErroBanco(QStringLiteral("O banco de dados já existe: ") + local);
    QDir().mkpath(QFileInfo(local).absolutePath());

    QString escaped = local;
    escaped.replace('\'', "''");
    const QByteArray ddl = QStringLiteral(
        "CREATE DATABASE '%1' USER 'SYSDBA' PASSWORD '%2' PAGE_SIZE 8192 "
        "DEFAULT CHARACTER SET WIN1252 COLLATION WIN_PTBR")
                               .arg(escaped, senhaadministrador())
                               .toUtf8();
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    if (isc_dsql_execute_immediate(status, &db, &tr, 0, ddl.constData(), 3, nullptr))
        throw ErroBanco(QStringLiteral("Não consegui criar o banco de dados ") + local + ": " +
                        statusTexto(status));
    // The statement leaves its new database attached through db.
    isc_detach_database(status, &db);
}
