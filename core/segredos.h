#pragma once

#include <QString>
#include <QStringList>

// The columns of the databases that keep a secret: the sellers' and users' passwords, the store's
// certificate password and CSC, the passwords and secret phrase of its NFS-e web service, the
// accounts' and the catalogue's tokens, the PIX providers' client id and secrets, private key and
// certificate, the platforms' keys. A user's report never reads them (docs/till.md) and the
// error log never shows the values statements give them.

struct ColunaSecreta
{
    QString tabela; // lower case
    QString coluna; // lower case
};
const QList<ColunaSecreta> &colunassecretas();

// Whether a column name (any case, without its table) is one of the secret columns' names.
bool colunasecreta(const QString &nome);
// Whether a table name (any case) holds one of them.
bool tabelacomsegredo(const QString &nome);

// A text with the values SQL statements in it give a secret column masked ("***" inside a
// literal's apostrophes, "***" for a bare value): in an assignment or comparison
// (senhacertificado='x', lojas.senha <> 'x', senha in ('x','y')) and in an insert's values
// list, by the column's place in its columns list (several rows too). Literals are read the
// standard way (a doubled apostrophe stays inside); the rest of the text is kept as it was.
QString mascarasegredos(const QString &texto);
