#include "sqltext.h"

QString quoted(const QString &text)
{
    QString inner = text;
    inner.replace(aspas, aspas + aspas);
    return aspas + inner + aspas;
}

QString textomysql(const QString &sql)
{
    QString t = sql;
    return t.replace(u'\\', QStringLiteral("\\\\"));
}
