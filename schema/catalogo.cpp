/*
 * Turns a live database's system tables into a list of text lines and joins them into one
 * comparable string. fotocatalogo connects, picks the MySQL or the Firebird reader by the
 * connection's kind, lets sementes add the seed rows, then sorts. The readers and sementes append
 * to the same list in whatever order the queries return, so the final sort alone fixes the order
 * of the objects. Within a line the order has to be settled earlier, by an order by or by sorting
 * the field names. The small helpers bring names, sources and types to one spelling before they
 * enter a line.
 */
#include "catalogo.h"

#include "core/conexao.h"
#include "core/dataset.h"
#include "core/erros.h"

#include <QMap>
#include <algorithm>

namespace schema {

namespace {

// Trims because the engine can hand back system names padded with blanks. The same form serves as
// map key and as printed text, so lookups in segmentos and parametros match only when both sides
// go through here.
QString nome(const Campo &c)
{
    return c.asString().trimmed().toUpper();
}

// Names the engine makes up for constraints and their indexes change from one database to
// the next; they are shown by what they stand for.
QString nomeautomatico(const QString &n)
{
    // The test is case-sensitive, so the argument must already be in the upper case that nome
    // gives. Objects that become indistinguishable this way still keep one line each, so a
    // differing number of them shows in the text.
    if (n.startsWith("RDB$") || n.startsWith("INTEG_")) return QStringLiteral("(automático)");
    return n;
}

// Keeps a multi-line source on a single line, as one line per object requires. CRLF is reduced
// first so that both line endings give the same text, and the trim comes before the escape so that
// outer line breaks vanish instead of becoming visible. For example, "begin", CRLF, "end", CRLF
// comes out as begin\nend, with a literal backslash and n.
QString fonteemlinha(const Campo &c)
{
    QString t = c.asString();
    t.replace("\r\n", "\n");
    return t.trimmed().replace('\n', QStringLiteral("\\n"));
}

// Builds the type from the current row of the column query in firebird, so that query must keep
// the aliases tipo, subtipo, escala, precisao, caracteres, segmento and conjunto.
QString tipofirebird(const Dataset &d)
{
    const int tipo = d["tipo"].asInteger();
    const int sub = d["subtipo"].asInteger();
    // Firebird stores the scale as a negative power of ten, so the sign is turned to get the
    // digits after the point: -2 becomes 2.
    const int escala = -d["escala"].asInteger();
    const int precisao = d["precisao"].asInteger();
    // Exact numerics are stored as integers, and the subtype tells which declaration they came
    // from. Type 16 with subtype 1, precision 15 and scale -2 gives NUMERIC(15,2); with subtype 0
    // it gives BIGINT.
    auto numerico = [&](const char *inteiro) -> QString {
        if (sub == 1) return QStringLiteral("NUMERIC(%1,%2)").arg(precisao).arg(escala);
        if (sub == 2) return QStringLiteral("DECIMAL(%1,%2)").arg(precisao).arg(escala);
        return QString::fromLatin1(inteiro);
    };
    // The character set appears as its numeric id, which spares a join to the table of names.
    const QString cs = QStringLiteral(" CHARSET %1").arg(d["conjunto"].asInteger());
    switch (tipo) {
    case 7:
        return numerico("SMALLINT");
    case 8:
        return numerico("INTEGER");
    case 16:
        return numerico("BIGINT");
    case 10:
        return QStringLiteral("FLOAT");
    case 27:
        return QStringLiteral("DOUBLE PRECISION");
    case 12:
        return QStringLiteral("DATE");
    case 13:
        return QStringLiteral("TIME");
    case 35:
        return QStringLiteral("TIMESTAMP");
    case 23:
        return QStringLiteral("BOOLEAN");
    case 14:
        return QStringLiteral("CHAR(%1)").arg(d["caracteres"].asInteger()) + cs;
    case 37:
        return QStringLiteral("VARCHAR(%1)").arg(d["caracteres"].asInteger()) + cs;
    case 261:
        // Only subtype 1, text, has a character set that matters, so other blobs leave it out.
        return QStringLiteral("BLOB SUB_TYPE %1 SEGMENT SIZE %2")
                   .arg(sub)
                   .arg(d["segmento"].asInteger()) +
               (sub == 1 ? cs : QString());
    // A type code without a case still yields a line with its number, so a difference in such a
    // column stays visible.
    default:
        return QStringLiteral("TIPO %1").arg(tipo);
    }
}

void firebird(TConexao &c, QStringList &l)
{
    // One dataset serves all the queries in turn, so each result must be read to its end before
    // the next open. What a later query needs is copied into a map first.
    Dataset d(&c);
    // The column's own null flag and default win over those of its domain, which the coalesce
    // falls back to. Views are left out by the null view_blr, so their columns get no lines.
    d.open(
        "select r.rdb$relation_name as tabela, rf.rdb$field_name as coluna, "
        "f.rdb$field_type as tipo, f.rdb$field_sub_type as subtipo, f.rdb$field_scale as escala, "
        "f.rdb$field_precision as precisao, f.rdb$character_length as caracteres, "
        "f.rdb$segment_length as segmento, f.rdb$character_set_id as conjunto, "
        "coalesce(rf.rdb$null_flag, f.rdb$null_flag, 0) as naonulo, "
        "coalesce(rf.rdb$default_source, f.rdb$default_source) as padrao "
        "from rdb$relations r join rdb$relation_fields rf on "
        "rf.rdb$relation_name=r.rdb$relation_name "
        "join rdb$fields f on f.rdb$field_name=rf.rdb$field_source "
        "where coalesce(r.rdb$system_flag,0)=0 and r.rdb$view_blr is null");
    for (d.first(); !d.eof(); d.next()) {
        QString linha =
            "coluna " + nome(d["tabela"]) + "." + nome(d["coluna"]) + " " + tipofirebird(d);
        if (d["naonulo"].asInteger() != 0) linha += " NOT NULL";
        const QString padrao = fonteemlinha(d["padrao"]);
        if (!padrao.isEmpty()) linha += " [" + padrao + "]";
        l << linha;
    }

    d.open("select rdb$relation_name as tabela from rdb$relations "
           "where coalesce(rdb$system_flag,0)=0 and rdb$view_blr is null");
    for (d.first(); !d.eof(); d.next())
        l << "tabela " + nome(d["tabela"]);

    d.open("select rdb$relation_name as visao, rdb$view_source as fonte from rdb$relations "
           "where coalesce(rdb$system_flag,0)=0 and rdb$view_blr is not null");
    for (d.first(); !d.eof(); d.next())
        l << "visao " + nome(d["visao"]) + " " + fonteemlinha(d["fonte"]);

    // Filled before the index and constraint queries because both look up their columns here. The
    // order by on field position matters: an index on (A,B) differs from one on (B,A), and the
    // final sort does not reach inside a line.
    QMap<QString, QStringList> segmentos;
    d.open("select rdb$index_name as indice, rdb$field_name as coluna from rdb$index_segments "
           "order by rdb$index_name, rdb$field_position");
    for (d.first(); !d.eof(); d.next())
        segmentos[nome(d["indice"])] << nome(d["coluna"]);

    d.open("select i.rdb$index_name as indice, i.rdb$relation_name as tabela, "
           "coalesce(i.rdb$unique_flag,0) as unico, coalesce(i.rdb$index_type,0) as descendente, "
           "coalesce(i.rdb$index_inactive,0) as inativo, i.rdb$expression_source as expressao "
           "from rdb$indices i where coalesce(i.rdb$system_flag,0)=0");
    for (d.first(); !d.eof(); d.next()) {
        // The real name is kept for the lookup in segmentos; only the printed name goes through
        // nomeautomatico. Swapping them would lose the columns of indexes with engine-made names.
        const QString indice = nome(d["indice"]);
        // An index has either column segments or an expression, so joining the two texts fills the
        // brackets with whichever exists.
        QString linha = "indice " + nome(d["tabela"]) + " " + nomeautomatico(indice) + " (" +
                        segmentos.value(indice).join(",") + fonteemlinha(d["expressao"]) + ")";
        if (d["unico"].asInteger()) linha += " UNIQUE";
        if (d["descendente"].asInteger()) linha += " DESCENDING";
        if (d["inativo"].asInteger()) linha += " INACTIVE";
        l << linha;
    }

    // NOT NULL constraints are filtered out here, since the column lines already carry that fact.
    // A CHECK has no index behind it, so its brackets stay empty.
    d.open("select rdb$constraint_name as nome, rdb$constraint_type as tipo, "
           "rdb$relation_name as tabela, rdb$index_name as indice from rdb$relation_constraints "
           "where rdb$constraint_type in ('PRIMARY KEY','UNIQUE','FOREIGN KEY','CHECK')");
    for (d.first(); !d.eof(); d.next())
        l << "restricao " + nome(d["tabela"]) + " " + nomeautomatico(nome(d["nome"])) + " " +
                 d["tipo"].asString().trimmed() + " (" +
                 segmentos.value(nome(d["indice"])).join(",") + ")";

    d.open("select rdb$generator_name as nome from rdb$generators where "
           "coalesce(rdb$system_flag,0)=0");
    for (d.first(); !d.eof(); d.next())
        l << "gerador " + nome(d["nome"]);

    d.open(
        "select rdb$trigger_name as nome, rdb$relation_name as tabela, rdb$trigger_type as tipo, "
        "rdb$trigger_sequence as posicao, coalesce(rdb$trigger_inactive,0) as inativo, "
        "rdb$trigger_source as fonte from rdb$triggers where coalesce(rdb$system_flag,0)=0");
    // The source is appended after the arg calls, not passed through them, so a percent sign
    // followed by a digit in a trigger's body is left as written.
    for (d.first(); !d.eof(); d.next())
        l << "gatilho " + nome(d["nome"]) + " " + nome(d["tabela"]) +
                 QStringLiteral(" tipo %1 posicao %2%3 ")
                     .arg(d["tipo"].asInteger())
                     .arg(d["posicao"].asInteger())
                     .arg(d["inativo"].asInteger() ? " INATIVO" : "") +
                 fonteemlinha(d["fonte"]);

    // Parameter type 0 is input and 1 is output, so the ordering puts inputs first, each group in
    // declared order, as in "entrada A, saida B". A procedure without parameters is missing from
    // the map, and value then gives an empty list.
    QMap<QString, QStringList> parametros;
    d.open("select rdb$procedure_name as proc, rdb$parameter_name as nome, "
           "rdb$parameter_type as tipo from rdb$procedure_parameters "
           "order by rdb$procedure_name, rdb$parameter_type, rdb$parameter_number");
    for (d.first(); !d.eof(); d.next())
        parametros[nome(d["proc"])]
            << (d["tipo"].asInteger() ? "saida " : "entrada ") + nome(d["nome"]);
    d.open("select rdb$procedure_name as nome, rdb$procedure_source as fonte from rdb$procedures "
           "where coalesce(rdb$system_flag,0)=0");
    for (d.first(); !d.eof(); d.next()) {
        const QString n = nome(d["nome"]);
        l << "procedimento " + n + " (" + parametros.value(n).join(", ") + ") " +
                 fonteemlinha(d["fonte"]);
    }
}

void mysql(TConexao &c, QStringList &l)
{
    Dataset d(&c);
    // Names are lowered here, where the Firebird reader raises them, so texts from the two engines
    // are not comparable with each other. The lowering is also what lets the table type VIEW match
    // "view" below.
    auto n = [&](const char *campo) { return d[campo].asString().trimmed().toLower(); };
    d.open("select table_name as tabela, table_type as tipo from information_schema.tables "
           "where table_schema=database()");
    for (d.first(); !d.eof(); d.next())
        l << (n("tipo") == "view" ? "visao " : "tabela ") + n("tabela");

    d.open("select table_name as tabela, column_name as coluna, column_type as tipo, "
           "is_nullable as nulo, column_default as padrao, extra as extra "
           "from information_schema.columns where table_schema=database()");
    for (d.first(); !d.eof(); d.next()) {
        QString linha = "coluna " + n("tabela") + "." + n("coluna") + " " + d["tipo"].asString();
        if (d["nulo"].asString() == "NO") linha += " NOT NULL";
        // The null test separates a column without a default from one whose default is the empty
        // string, which prints as [].
        if (!d["padrao"].isNull()) linha += " [" + d["padrao"].asString() + "]";
        if (!d["extra"].asString().isEmpty()) linha += " " + d["extra"].asString();
        l << linha;
    }

    QMap<QString, QStringList> indices;
    QMap<QString, bool> unicos;
    d.open("select table_name as tabela, index_name as indice, non_unique as repete, "
           "column_name as coluna from information_schema.statistics where table_schema=database() "
           "order by table_name, index_name, seq_in_index");
    for (d.first(); !d.eof(); d.next()) {
        // Index names are unique only within a table in MySQL (each primary key is called
        // PRIMARY), so the key needs the table name too. It is also printed as it stands.
        const QString chave = n("tabela") + " " + n("indice");
        indices[chave] << n("coluna");
        // The server repeats the flag on each column's row of an index, so overwriting it is
        // harmless. The column is non_unique, hence the comparison with 0.
        unicos[chave] = d["repete"].asInteger() == 0;
    }
    for (auto it = indices.cbegin(); it != indices.cend(); ++it)
        l << "indice " + it.key() + " (" + it.value().join(",") + ")" +
                 (unicos.value(it.key()) ? " UNIQUE" : "");

    d.open(
        "select trigger_name as nome, event_object_table as tabela, action_timing as quando, "
        "event_manipulation as evento, action_statement as fonte from information_schema.triggers "
        "where trigger_schema=database()");
    for (d.first(); !d.eof(); d.next())
        l << "gatilho " + n("nome") + " " + n("tabela") + " " + d["quando"].asString() + " " +
                 d["evento"].asString() + " " + fonteemlinha(d["fonte"]);

    d.open("select routine_name as nome, routine_type as tipo, routine_definition as fonte "
           "from information_schema.routines where routine_schema=database()");
    for (d.first(); !d.eof(); d.next())
        l << "procedimento " + n("nome") + " " + d["tipo"].asString() + " " +
                 fonteemlinha(d["fonte"]);
}

void sementes(TConexao &c, const QStringList &tabelas, QStringList &l)
{
    for (const QString &t : tabelas) {
        Dataset d(&c);
        // The try covers the open alone, so an error while the rows are read leaves the function
        // and reaches the caller of fotocatalogo.
        try {
            d.open("select * from " + t);
        } catch (const ErroBanco &) {
            continue; // a seed table this database does not have shows as absent tables do
        }
        QStringList campos = d.fieldNames();
        // Two databases may hold the same columns in a different order, so the fields are sorted
        // by name, ignoring case, to give equal rows equal lines.
        std::sort(campos.begin(), campos.end(),
                  [](const QString &a, const QString &b) { return a.toUpper() < b.toUpper(); });
        for (d.first(); !d.eof(); d.next()) {
            QStringList valores;
            for (const QString &campo : campos) {
                const Campo v = d.fieldByName(campo);
                valores << campo.toUpper() + "=" +
                               (v.isNull() ? QStringLiteral("null") : v.asString());
            }
            l << "linha " + t.toUpper() + " " + valores.join(" ");
        }
    }
}

} // namespace

// The order of the names has no effect on the text, because fotocatalogo sorts the finished lines.
QStringList tabelassemente()
{
    return {QStringLiteral("flags"), QStringLiteral("estados"), QStringLiteral("aliqestados"),
            QStringLiteral("cst"), QStringLiteral("planoc")};
}

QString fotocatalogo(TConexao &conexao, const QStringList &tabelas)
{
    QStringList l;
    // Connects before asking for the kind of database and before the readers open their datasets.
    conexao.conecta();
    if (conexao.ehMySql())
        mysql(conexao, l);
    else
        firebird(conexao, l);
    sementes(conexao, tabelas, l);
    // Compares character codes, not locale rules, so the order is the same on each machine. Since
    // a line starts with its kind, the objects come out grouped, from coluna to visao.
    std::sort(l.begin(), l.end());
    return l.join('\n') + '\n';
}

int maiorformato(TConexao &conexao)
{
    Dataset d(&conexao);
    d.open(
        "select max(rdb$format) as formato from rdb$relations where coalesce(rdb$system_flag,0)=0");
    // An aggregate without group by returns exactly one row even when no relation matches, so
    // there is no check for an empty result.
    return d["formato"].asInteger();
}

} // namespace schema
