/*
 * Runs queries on the shared main connection, and scripts statement by statement, and turns the
 * outcome into text and values that tests can compare. Rows become joined lines, and two sets of
 * lines become a list of differences. The catalogue of Firebird or MySQL, read through the same
 * line query, becomes column descriptions in common type words.
 */
#include "consultas.h"

#include "core/dataset.h"
#include "core/gravacao.h"
#include "core/script.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "diasdoteste.h"

#include <QFile>

// The separator is not escaped inside values, so choose one they don't hold if the lines will be
// split again. No rows give an empty list.
QStringList linhasdaconsulta(const QString &sql, const QString &separador, bool apara)
{
    Dataset d(&geral->conexao);
    d.open(sql);
    QStringList l;
    for (d.first(); !d.eof(); d.next()) {
        QStringList campos;
        for (int i = 0; i < d.fieldCount(); ++i)
            campos << (apara ? d.field(i).asString().trimmed() : d.field(i).asString());
        l << campos.join(separador);
    }
    return l;
}

QString rodaarquivosql(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) return "not found: " + arquivo;
    for (QString sql : dividescript(QString::fromUtf8(f.readAll()))) {
        QStringList linhas = sql.split('\n');
        // Comment lines go before the emptiness test, so a piece holding nothing but comments
        // isn't sent as a statement. A comment after code on the same line stays.
        linhas.removeIf(
            [](const QString &l) { return l.trimmed().startsWith(QLatin1String("--")); });
        sql = linhas.join('\n').trimmed();
        if (!sql.isEmpty() && !gravabanco(sql)) return sql + ": " + ultimafalhagravacao();
    }
    return {};
}

std::string diferencas(const QStringList &antes, const QStringList &depois)
{
    QStringList esperado, obtido;
    for (const QString &l : antes)
        esperado << nomeiadiasdoteste(l);
    for (const QString &l : depois)
        obtido << nomeiadiasdoteste(l);
    std::string d;
    // Order doesn't matter, but the number of copies does. A line found three times before and
    // once after is printed three times with a minus, since each copy passes the test.
    for (const QString &l : esperado)
        if (esperado.count(l) > obtido.count(l)) d += "- " + l.toStdString() + "\n";
    for (const QString &l : obtido)
        if (obtido.count(l) > esperado.count(l)) d += "+ " + l.toStdString() + "\n";
    return d;
}

QMap<QString, ColunaBanco> colunasdatabela(const QString &tabela)
{
    QMap<QString, ColunaBanco> m;
    if (geral->conexao.ehMySql()) {
        for (const QString &l : linhasdaconsulta(
                 "select lower(column_name),lower(data_type),coalesce(character_maximum_length,0),"
                 "coalesce(numeric_precision,0),coalesce(numeric_scale,0) from "
                 "information_schema.columns where table_schema=database() and "
                 "lower(table_name)=" + quoted(tabela.toLower()),
                 "|", true)) {
            const QStringList c = l.split(u'|');
            ColunaBanco p;
            const QString t = c[1];
            p.tipo = t.contains("char") || t.contains("text") ? "texto"
                     : t.contains("int")                      ? "inteiro"
                     : t == "double" || t == "float"          ? "real"
                     : t == "decimal"                         ? "decimal"
                     : t == "date" || t.startsWith("datetime") || t == "timestamp" ? "data"
                                                                                   : t;
            p.caracteres = c[2].toInt();
            // Digits that every value of that length fits in: 9 for int, 18 for bigint. A
            // decimal(15,2) gives 15 - 2 = 13 whole digits.
            p.inteiros = t == "bigint" ? 18 : t == "int" ? 9 : c[3].toInt() - c[4].toInt();
            p.decimais = c[4].toInt();
            m.insert(c[0], p);
        }
        return m;
    }
    // Firebird keeps unquoted names in upper case, so the table name is raised for the search and
    // the column names are lowered, as in the MySQL branch.
    for (const QString &l : linhasdaconsulta(
             "select lower(trim(rf.rdb$field_name)),f.rdb$field_type,"
             "coalesce(f.rdb$character_length,0),coalesce(f.rdb$field_precision,0),"
             "coalesce(f.rdb$field_scale,0) from rdb$relation_fields rf join rdb$fields f on "
             "f.rdb$field_name=rf.rdb$field_source where rf.rdb$relation_name=" + quoted(tabela.toUpper()),
             "|", true)) {
        const QStringList c = l.split(u'|');
        ColunaBanco p;
        const int tipo = c[1].toInt(), escala = -c[4].toInt();
        // Firebird stores numeric columns as scaled integers, so the scale must be tested before
        // the plain integer case. A numeric(15,2) arrives with precision 15 and scale -2: escala
        // is 2, the type decimal, and inteiros 15 - 2 = 13.
        p.tipo = tipo == 37 || tipo == 14                      ? "texto"
                 : (tipo == 8 || tipo == 16 || tipo == 7) && escala > 0 ? "decimal"
                 : tipo == 8 || tipo == 16 || tipo == 7        ? "inteiro"
                 : tipo == 27 || tipo == 10                    ? "real"
                 : tipo == 12 || tipo == 35                    ? "data"
                                                               : "tipo " + c[1];
        p.caracteres = c[2].toInt();
        p.inteiros = tipo == 16 ? 18 : tipo == 8 ? 9 : tipo == 7 ? 4 : 0;
        if (p.tipo == "decimal") p.inteiros = c[3].toInt() - escala;
        p.decimais = escala;
        m.insert(c[0], p);
    }
    return m;
}

