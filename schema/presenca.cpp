/*
 * Holds a picture of a database's catalogue in memory and judges from it whether a schema
 * statement can be passed over. A first question makes le() read the catalogue, from the rdb$
 * tables on Firebird or from information_schema on MySQL. decide() then matches one statement
 * against patterns, nadamuda() does the same for a pair, and both compare what is written with
 * what was read. aplica() takes a statement's effect into the picture, or clears m_lido so that
 * the next question reads everything again. Names on both sides pass through up(), and types,
 * bodies and headers are brought to one text form, so that plain string comparison works.
 */
#include "presenca.h"

#include "core/conexao.h"
#include "core/dataset.h"

#include <QRegularExpression>

namespace schema {

namespace {

const auto ci = QRegularExpression::CaseInsensitiveOption;

// The form in which names are stored and looked up. The catalogue pads its names with blanks and a
// statement may quote them or use small letters: "Cliente" in quotes and CLIENTE with trailing
// blanks both give CLIENTE. The size test keeps a lone quote from being taken as a pair.
QString up(const QString &s)
{
    QString n = s.trimmed().toUpper();
    if (n.size() > 1 && n.startsWith('"') && n.endsWith('"')) n = n.mid(1, n.size() - 2);
    return n;
}

// Puts the catalogue's type numbers into the words tipoescrito() gives for a statement, so that
// the two compare as text. Here n is the length, p the precision and e the scale, which Firebird
// stores negative: type 16 with sub 2, p 15 and e -2 gives DECIMAL(15,2). A type outside the list,
// such as a blob, gives an empty string, which callers treat as unknown.
QString tipofb(int tipo, int sub, int n, int p, int e)
{
    // Firebird keeps exact decimals in integer columns, so the sub type has to be looked at before
    // the integer's own name is used.
    auto num = [&](const char *inteiro) -> QString {
        if (sub == 1) return QStringLiteral("NUMERIC(%1,%2)").arg(p).arg(-e);
        if (sub == 2) return QStringLiteral("DECIMAL(%1,%2)").arg(p).arg(-e);
        return QString::fromLatin1(inteiro);
    };
    switch (tipo) {
    case 7:
        return num("SMALLINT");
    case 8:
        return num("INTEGER");
    case 16:
        return num("BIGINT");
    case 27:
        return QStringLiteral("DOUBLE PRECISION");
    case 12:
        return QStringLiteral("DATE");
    case 13:
        return QStringLiteral("TIME");
    case 35:
        return QStringLiteral("TIMESTAMP");
    case 14:
        return QStringLiteral("CHAR(%1)").arg(n);
    case 37:
        return QStringLiteral("VARCHAR(%1)").arg(n);
    default:
        return {};
    }
}

// A type as a statement writes it, in the catalogue's words; empty when not plain.
QString tipoescrito(QString t)
{
    t = t.simplified().toUpper();
    // Blanks around brackets and commas go, so that "numeric ( 15 , 2 )" ends as NUMERIC(15,2),
    // the spelling tipofb() produces.
    t.replace(QRegularExpression(R"(\s*\(\s*)"), "(")
        .replace(QRegularExpression(R"(\s*,\s*)"), ",");
    t.replace(QRegularExpression(R"(\s*\))"), ")");
    // The short spellings are turned into the names tipofb() uses; without this an unchanged INT
    // column would look different.
    if (t == "INT") t = "INTEGER";
    if (t == "DOUBLE") t = "DOUBLE PRECISION";
    // The whole text must be a type and nothing else. A NOT NULL, a DEFAULT or a MySQL display
    // width as in INT(11) makes the result empty, and the callers then do not claim to know the
    // type.
    static const QRegularExpression ok(
        R"(^(SMALLINT|INTEGER|BIGINT|DOUBLE PRECISION|DATE|TIME|TIMESTAMP|(VAR)?CHAR\(\d+\)|(NUMERIC|DECIMAL)\(\d+,\d+\))$)");
    return ok.match(t).hasMatch() ? t : QString();
}

// The length of a VARCHAR, or -1 for other types, a CHAR and an empty text included. Callers
// compare lengths only when both are 0 or more.
int comprimento(const QString &tipo)
{
    static const QRegularExpression re(R"(^VARCHAR\((\d+)\)$)");
    const auto m = re.match(tipo);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Applied to the catalogue's source and to the statement's body alike, so that line endings, outer
// blanks and closing semicolons do not count as a change. The loop trims after each semicolon, so
// "END ; ;" comes down to END.
QString fontenormalizada(QString s)
{
    s.replace("\r\n", "\n");
    s = s.trimmed();
    // the server keeps a body without the ";" a statement may end with
    while (s.endsWith(';'))
        s = s.left(s.size() - 1).trimmed();
    return s;
}

// The parts of a list in brackets split at its own commas ("A VARCHAR(10), B DECIMAL(15,2)").
QStringList partes(const QString &lista)
{
    QStringList r;
    int nivel = 0, inicio = 0;
    for (int i = 0; i < lista.size(); ++i) {
        if (lista[i] == '(') ++nivel;
        if (lista[i] == ')') --nivel;
        // Only a comma outside brackets parts the list, so the one in DECIMAL(15,2) stays inside
        // its own part.
        if (lista[i] == ',' && nivel == 0) {
            r << lista.mid(inicio, i - inicio).trimmed();
            inicio = i + 1;
        }
    }
    // The last part has no comma after it and is added here. An empty list gives no parts, but a
    // list ending in a comma gives an empty last one, which assinatura() rejects for its missing
    // name.
    if (!lista.trimmed().isEmpty()) r << lista.mid(inicio).trimmed();
    return r;
}

// From `de` on (at an opening bracket), the text up to its closing bracket; -1 when unbalanced.
int fechamento(const QString &s, int de)
{
    int nivel = 0;
    for (int i = de; i < s.size(); ++i) {
        if (s[i] == '(') ++nivel;
        // The count goes down only on a closing bracket, since && stops before it otherwise. The
        // result is an index into the whole of s, not counted from `de`.
        if (s[i] == ')' && --nivel == 0) return i;
    }
    return -1;
}

// The parameters of a procedure as a statement writes them, "IN NAME TYPE" and "OUT NAME TYPE"
// in order, and its body after AS; false when a parameter's type is not plain (a blob, a
// default value) or the statement cannot be read.
bool assinatura(const QString &sql, QStringList &parametros, QString &corpo)
{
    // The name ends at a blank or a bracket, and the blanks after it are taken too, so the match
    // ends exactly on the parameter list, on RETURNS or on AS. A plain CREATE PROCEDURE does not
    // match.
    static const QRegularExpression inicio(
        R"(^\s*(?:CREATE\s+OR\s+ALTER|ALTER)\s+PROCEDURE\s+[^\s(]+\s*)",
        QRegularExpression::CaseInsensitiveOption);
    const auto m = inicio.match(sql);
    if (!m.hasMatch()) return false;
    int i = m.capturedEnd();
    // Reads the bracketed list at i into `parametros` and moves i to the next word after it. On
    // failure the list may already hold some parameters, so the output counts only when
    // assinatura() returns true.
    auto lista = [&](const char *direcao) {
        const int fim = fechamento(sql, i);
        if (fim < 0) return false;
        for (const QString &p : partes(sql.mid(i + 1, fim - i - 1))) {
            const QString nome = p.section(QRegularExpression(R"(\s+)"), 0, 0).toUpper();
            // Everything after the name has to be a plain type; "A INTEGER = 0" fails here because
            // of the default.
            const QString tipo = tipoescrito(p.section(QRegularExpression(R"(\s+)"), 1));
            if (nome.isEmpty() || tipo.isEmpty()) return false;
            // The same wording le() stores in m_parametrosproc, for example "IN CODIGO INTEGER";
            // the two must change together.
            parametros << QString::fromLatin1(direcao) + ' ' + nome + ' ' + tipo;
        }
        i = fim + 1;
        while (i < sql.size() && sql[i].isSpace())
            ++i;
        return true;
    };
    if (i < sql.size() && sql[i] == '(' && !lista("IN")) return false;
    static const QRegularExpression retorna(R"(^RETURNS\s*\()",
                                            QRegularExpression::CaseInsensitiveOption);
    if (const auto r = retorna.match(sql.mid(i)); r.hasMatch()) {
        // The match includes the opening bracket, and the minus one leaves i on it, where
        // fechamento() has to start.
        i += r.capturedLength() - 1;
        if (!lista("OUT")) return false;
    }
    static const QRegularExpression as(R"(^AS\b)", QRegularExpression::CaseInsensitiveOption);
    if (!as.match(sql.mid(i)).hasMatch()) return false;
    // Skips the two letters of AS: for a procedure the catalogue's source begins after that word.
    corpo = fontenormalizada(sql.mid(i + 2));
    return true;
}

// Firebird's code of a trigger's moment and events.
int tipogatilho(const QString &momento, const QString &eventos)
{
    // Each event takes two bits, the first starting at bit 1, and AFTER adds one. BEFORE INSERT OR
    // UPDATE gives 1<<1 plus 2<<3, which is 18, less one is 17; the AFTER form gives 18. The order
    // of the events counts: UPDATE OR INSERT gives 11.
    int tipo = 0, i = 0;
    for (const QString &ev : eventos.toUpper().split(QRegularExpression(R"(\s+OR\s+)"))) {
        const int c = ev.trimmed() == "INSERT" ? 1 : ev.trimmed() == "UPDATE" ? 2 : 3;
        tipo += c << (2 * i + 1);
        ++i;
    }
    return tipo - 1 + (momento.toUpper() == "AFTER" ? 1 : 0);
}

// Columns a CREATE TABLE statement makes.
QStringList colunasdacriacao(const QString &sql)
{
    QStringList r;
    // A statement without a bracket lists no columns, so the result is empty.
    const int a = sql.indexOf('(');
    if (a < 0) return r;
    int nivel = 0, inicio = a + 1;
    // Takes the piece from `inicio` up to `fim` and keeps its first word, unless that word opens a
    // table constraint instead of a column.
    auto pega = [&](int fim) {
        const QString parte = sql.mid(inicio, fim - inicio).trimmed();
        const QString nome = up(parte.section(QRegularExpression(R"(\s+)"), 0, 0));
        static const QSet<QString> outras{"CONSTRAINT", "PRIMARY", "UNIQUE", "FOREIGN",
                                          "KEY",        "INDEX",   "CHECK"};
        if (!nome.isEmpty() && !outras.contains(nome)) r << nome;
    };
    for (int i = a; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == '(') {
            ++nivel;
        } else if (c == ')') {
            // The last column is followed by the closing bracket, not by a comma, so it is taken
            // here. Stopping at this bracket leaves out table options that follow it.
            if (--nivel == 0) {
                pega(i);
                break;
            }
        } else if (c == ',' && nivel == 1) {
            // Level 1 is the column list itself; the comma of a DECIMAL(15,2) is met at level 2
            // and passed by.
            pega(i);
            inicio = i + 1;
        }
    }
    return r;
}

} // namespace

// Reads nothing yet: the first decide() or nadamuda() that needs the catalogue calls le().
Presenca::Presenca(TConexao &conexao)
    : m_conexao(conexao)
{}

// Reads the whole picture anew. The containers are emptied first because the queries only add, and
// an object dropped since the last read would otherwise stay. On MySQL the constraints, keys,
// generators, positions and column flags remain empty, which is why decide() tests m_mysql before
// it trusts their absence.
void Presenca::le()
{
    m_tabelas.clear();
    m_colunas.clear();
    m_sistema.clear();
    m_posicoes.clear();
    m_indices.clear();
    m_restricoes.clear();
    m_chaves.clear();
    m_geradores.clear();
    m_procedimentos.clear();
    m_fontesproc.clear();
    m_parametrosproc.clear();
    m_gatilhos.clear();
    // the engine is known once connected: a connection not yet opened would be read as Firebird
    m_conexao.conecta();
    m_mysql = m_conexao.ehMySql();
    Dataset d(&m_conexao);
    // Runs a query and calls f once for each row. All queries share the one dataset d, so f may
    // read the current row but must not open another query.
    auto cada = [&](const QString &sql, const std::function<void()> &f) {
        d.open(sql);
        for (d.first(); !d.eof(); d.next())
            f();
        d.close();
    };
    auto s = [&](int i) { return up(d.field(i).asString()); };
    if (m_mysql) {
        // information_schema covers every database on the server that the user can see; this keeps
        // the read to the current one.
        const QString base = QStringLiteral(" where table_schema=database()");
        cada("select table_name from information_schema.tables" + base,
             [&] { m_tabelas.insert(s(0)); });
        // A type that tipoescrito() cannot read is stored empty: the column is known to exist, but
        // its type is not known.
        cada("select table_name,column_name,column_type from information_schema.columns" + base,
             [&] { m_colunas.insert(s(0) + '.' + s(1), tipoescrito(s(2))); });
        // The key joins table and index, as chaveindice() does, because MySQL index names are
        // unique only within a table. An index over several columns comes back as several rows
        // that fall on the same key.
        cada("select table_name,index_name from information_schema.statistics" + base,
             [&] { m_indices.insert(s(0) + '.' + s(1), true); });
        cada("select trigger_name from information_schema.triggers where "
             "trigger_schema=database()",
             [&] { m_gatilhos.insert(s(0), Gatilho{}); });
        cada("select routine_name from information_schema.routines where "
             "routine_schema=database()",
             [&] { m_procedimentos.insert(s(0)); });
    } else {
        cada("select rdb$relation_name from rdb$relations", [&] { m_tabelas.insert(s(0)); });
        // Column type data sits in rdb$fields, the domain behind each column, while the null flag,
        // collation and position belong to the column itself. The coalesce defaults stand in for
        // nulls, with -1 for no collation or position.
        cada("select rf.rdb$relation_name,rf.rdb$field_name,f.rdb$field_type,"
             "coalesce(f.rdb$field_sub_type,0),coalesce(f.rdb$character_length,"
             "f.rdb$field_length),coalesce(f.rdb$field_precision,0),"
             "coalesce(f.rdb$field_scale,0),coalesce(rf.rdb$null_flag,0),"
             "coalesce(rf.rdb$collation_id,-1),coalesce(rf.rdb$field_position,-1) from "
             "rdb$relation_fields rf join rdb$fields f on f.rdb$field_name=rf.rdb$field_source",
             [&] {
                 const QString k = s(0) + '.' + s(1);
                 m_colunas.insert(k, tipofb(d.field(2).asInteger(), d.field(3).asInteger(),
                                            d.field(4).asInteger(), d.field(5).asInteger(),
                                            d.field(6).asInteger()));
                 // Two words parted by a blank, the null flag and the collation: "1 -1" is a NOT
                 // NULL column with no collation of its own. decide() and aplica() rely on both
                 // words being there.
                 m_sistema.insert(k, QString::number(d.field(7).asInteger()) + ' ' +
                                         QString::number(d.field(8).asInteger()));
                 // The catalogue counts positions from 0, whereas ALTER ... POSITION counts from
                 // 1; decide() makes up the difference.
                 m_posicoes.insert(k, d.field(9).asInteger());
             });
        // The stored value says whether the index is active; a null flag counts as active.
        cada("select rdb$index_name,coalesce(rdb$index_inactive,0) from rdb$indices",
             [&] { m_indices.insert(s(0), d.field(1).asInteger() == 0); });
        cada("select rdb$constraint_name from rdb$relation_constraints",
             [&] { m_restricoes.insert(s(0)); });
        // The order by matters: the rows are joined into one text such as "ID,LOJA", and
        // mesmachave() compares it with the columns in the order the statement gives.
        cada("select rc.rdb$constraint_name,s.rdb$field_name from rdb$relation_constraints rc "
             "join rdb$index_segments s on s.rdb$index_name=rc.rdb$index_name where "
             "rc.rdb$constraint_type='PRIMARY KEY' order by rc.rdb$constraint_name,"
             "s.rdb$field_position",
             [&] {
                 QString &l = m_chaves[s(0)];
                 l += (l.isEmpty() ? QString() : QStringLiteral(",")) + s(1);
             });
        cada("select rdb$generator_name from rdb$generators", [&] { m_geradores.insert(s(0)); });
        cada("select rdb$procedure_name,rdb$procedure_source from rdb$procedures", [&] {
            m_procedimentos.insert(s(0));
            m_fontesproc.insert(s(0), fontenormalizada(d.field(1).asString()));
        });
        // Sorted by type and number, inputs (0) come before outputs (1), each in declared order.
        // assinatura() builds its list in that order, so the two lists can be compared directly.
        cada("select pp.rdb$procedure_name,pp.rdb$parameter_type,pp.rdb$parameter_name,"
             "f.rdb$field_type,coalesce(f.rdb$field_sub_type,0),coalesce(f.rdb$character_length,"
             "f.rdb$field_length),coalesce(f.rdb$field_precision,0),coalesce(f.rdb$field_scale,"
             "0),pp.rdb$default_source from rdb$procedure_parameters pp join rdb$fields f on "
             "f.rdb$field_name=pp.rdb$field_source order by pp.rdb$procedure_name,"
             "pp.rdb$parameter_type,pp.rdb$parameter_number",
             [&] {
                 QString tipo =
                     tipofb(d.field(3).asInteger(), d.field(4).asInteger(), d.field(5).asInteger(),
                            d.field(6).asInteger(), d.field(7).asInteger());
                 // a type this does not follow, or a default: never taken as unchanged
                 if (!d.field(8).isNull()) tipo.clear();
                 // The "?" cannot equal anything from assinatura(), which fails on a type it
                 // cannot read instead of listing it.
                 m_parametrosproc[s(0)] << (d.field(1).asInteger() == 0 ? QStringLiteral("IN ")
                                                                        : QStringLiteral("OUT ")) +
                                               s(2) + ' ' +
                                               (tipo.isEmpty() ? QStringLiteral("?") : tipo);
             });
        // The width of the catalogue's own name column is the server's limit on names: 31 up to
        // Firebird 3 and 63 from Firebird 4.
        cada("select coalesce(rdb$character_length,rdb$field_length) from rdb$fields where "
             "rdb$field_name='RDB$FIELD_NAME'",
             [&] { m_nomemaximo = d.field(0).asInteger(); });
        cada("select rdb$trigger_name,coalesce(rdb$trigger_inactive,0),rdb$relation_name,"
             "rdb$trigger_type,coalesce(rdb$trigger_sequence,0),rdb$trigger_source from "
             "rdb$triggers",
             [&] {
                 Gatilho g;
                 g.ativo = d.field(1).asInteger() == 0;
                 g.tabela = s(2);
                 // Type code and position in one text, the form decide() builds from a statement:
                 // "17 0" for BEFORE INSERT OR UPDATE at position 0.
                 g.cabecalho = QString::number(d.field(3).asInteger()) + ' ' +
                               QString::number(d.field(4).asInteger());
                 g.fonte = fontenormalizada(d.field(5).asString());
                 m_gatilhos.insert(s(0), g);
             });
    }
    // Set only after the last query, so a first read that an exception breaks off is not taken as
    // complete.
    m_lido = true;
}

// Judges two consecutive statements that only together leave the database as it was. Switching an
// active trigger off and on again is such a pair: decide() alone would send the first, because it
// does change the state. If the trigger is inactive or absent the answer is false. Other pairs go
// to mesmachave().
bool Presenca::nadamuda(const QString &primeiro, const QString &segundo)
{
    static const QRegularExpression estado(
        R"(^\s*ALTER\s+TRIGGER\s+(\S+)\s+(ACTIVE|INACTIVE)\s*;?\s*$)", ci);
    if (const auto i = estado.match(primeiro), a = estado.match(segundo);
        i.hasMatch() && a.hasMatch()) {
        if (m_mysql || up(i.captured(1)) != up(a.captured(1)) || up(i.captured(2)) != "INACTIVE" ||
            up(a.captured(2)) != "ACTIVE")
            return false;
        if (!m_lido) le();
        const auto g = m_gatilhos.constFind(up(i.captured(1)));
        return g != m_gatilhos.cend() && g->ativo;
    }
    return mesmachave(primeiro, segundo);
}

// True when a primary key would be dropped and made again under the same name, on the same table,
// with the same columns in the same order. An absent key reads as an empty text, which no list of
// column names equals.
bool Presenca::mesmachave(const QString &apaga, const QString &cria)
{
    static const QRegularExpression drop(
        R"(^\s*ALTER\s+TABLE\s+(\S+)\s+DROP\s+CONSTRAINT\s+(\S+)\s*;?\s*$)", ci);
    static const QRegularExpression add(
        R"(^\s*ALTER\s+TABLE\s+(\S+)\s+ADD\s+CONSTRAINT\s+(\S+)\s+PRIMARY\s+KEY\s*\(([^)]*)\)\s*;?\s*$)",
        ci);
    const auto d = drop.match(apaga), a = add.match(cria);
    if (!d.hasMatch() || !a.hasMatch() || m_mysql) return false;
    if (up(d.captured(1)) != up(a.captured(1)) || up(d.captured(2)) != up(a.captured(2)))
        return false;
    if (!m_lido) le();
    QStringList colunas;
    for (const QString &c : a.captured(3).split(','))
        colunas << up(c);
    return m_chaves.value(up(d.captured(2))) == colunas.join(',');
}

// Firebird index names are unique in the whole database, so the name alone is the key there; MySQL
// needs the table in front, as le() stores it.
QString Presenca::chaveindice(const QString &indice, const QString &tabela) const
{
    return m_mysql ? tabela + '.' + indice : indice;
}

// True means the statement can be passed over, because its result is already there or the server
// would refuse it. False means it should be sent, and is also the answer for a statement no
// pattern knows or a state marked unknown. The patterns are static so that they are built once,
// not on every call.
bool Presenca::decide(const QString &sql)
{
    static const QRegularExpression addcol(
        R"(^\s*ALTER\s+TABLE\s+(\S+)\s+ADD\s+(?:COLUMN\s+)?(\S+)\s+(.+)$)",
        ci | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression criatabela(
        R"(^\s*CREATE\s+TABLE\s+(?:IF\s+NOT\s+EXISTS\s+)?([^\s(]+))", ci);
    static const QRegularExpression criaindice(
        R"(^\s*CREATE\s+(?:UNIQUE\s+)?(?:ASC\w*\s+|DESC\w*\s+)?INDEX\s+(\S+)\s+ON\s+([^\s(]+))",
        ci);
    static const QRegularExpression criagerador(
        R"(^\s*CREATE\s+(?:GENERATOR|SEQUENCE)\s+([^\s;]+)\s*;?\s*$)", ci);
    // Matches a plain CREATE only, which fails when the object exists. CREATE OR ALTER is handled
    // by patterns of its own, since there the contents must be compared.
    static const QRegularExpression criaobjeto(R"(^\s*CREATE\s+(TRIGGER|PROCEDURE)\s+([^\s(]+))",
                                               ci);
    static const QRegularExpression procedimento(
        R"(^\s*(?:CREATE\s+OR\s+ALTER|ALTER)\s+PROCEDURE\s+([^\s(]+))", ci);
    static const QRegularExpression nomecriado(
        R"(^\s*(?:CREATE|RECREATE|CREATE\s+OR\s+ALTER|ALTER)\s+(?:UNIQUE\s+)?(?:ASC\w*\s+|DESC\w*\s+)?(?:TABLE|INDEX|GENERATOR|SEQUENCE|TRIGGER|PROCEDURE)\s+(?:IF\s+NOT\s+EXISTS\s+)?"?([^\s(;"]+))",
        ci);
    static const QRegularExpression apaga(
        R"(^\s*DROP\s+(TRIGGER|PROCEDURE|INDEX|SEQUENCE|GENERATOR|TABLE)\s+(?:IF\s+EXISTS\s+)?(\S+)\s*;?\s*$)",
        ci);
    static const QRegularExpression apagacoluna(
        R"(^\s*ALTER\s+TABLE\s+(\S+)\s+DROP\s+(?:COLUMN\s+)?(\S+)\s*;?\s*$)", ci);
    static const QRegularExpression apagarestricao(
        R"(^\s*ALTER\s+TABLE\s+(\S+)\s+DROP\s+CONSTRAINT\s+(\S+)\s*;?\s*$)", ci);
    static const QRegularExpression addrestricao(
        R"(^\s*ALTER\s+TABLE\s+(\S+)\s+ADD\s+CONSTRAINT\s+(\S+)\s)", ci);
    static const QRegularExpression estadogatilho(
        R"(^\s*ALTER\s+TRIGGER\s+(\S+)\s+(ACTIVE|INACTIVE)\s*;?\s*$)", ci);
    static const QRegularExpression estadoindice(
        R"(^\s*ALTER\s+INDEX\s+(\S+)\s+(ACTIVE|INACTIVE)\s*;?\s*$)", ci);
    static const QRegularExpression mudatipo(
        R"(^\s*ALTER\s+TABLE\s+(\S+)\s+ALTER\s+(?:COLUMN\s+)?(\S+)\s+TYPE\s+(.+?)\s*;?\s*$)", ci);
    static const QRegularExpression modifica(
        R"(^\s*ALTER\s+TABLE\s+(\S+)\s+MODIFY\s+(?:COLUMN\s+)?(\S+)\s+(.+?)\s*;?\s*$)", ci);
    static const QRegularExpression nulo(
        R"(^\s*ALTER\s+TABLE\s+(\S+)\s+ALTER\s+(?:COLUMN\s+)?(\S+)\s+(SET|DROP)\s+NOT\s+NULL\s*;?\s*$)",
        ci);
    // The groups are name, table, state, moment, events, position and the source from AS on.
    // Unlike a procedure's, a trigger's source in the catalogue includes the word AS.
    static const QRegularExpression criaoualtera(
        R"(^\s*CREATE\s+OR\s+ALTER\s+TRIGGER\s+(\S+)\s+FOR\s+(\S+)\s+(?:(ACTIVE|INACTIVE)\s+)?(BEFORE|AFTER)\s+((?:INSERT|UPDATE|DELETE)(?:\s+OR\s+(?:INSERT|UPDATE|DELETE))*)\s+(?:POSITION\s+(\d+)\s+)?(AS\b.*)$)",
        ci | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression posicao(
        R"(^\s*ALTER\s+TABLE\s+(\S+)\s+ALTER\s+(?:COLUMN\s+)?(\S+)\s+POSITION\s+(\d+)\s*;?\s*$)",
        ci);
    // Covers one spelling of a direct catalogue update, with the field name before the relation
    // name; others find no match and are sent. The groups are the flag, the new value, the column
    // and the table.
    static const QRegularExpression sistema(
        R"(^\s*update\s+RDB\$RELATION_FIELDS\s+set\s+RDB\$(NULL_FLAG|COLLATION_ID)\s*=\s*(\d+|NULL)\s+where\s+\(?\s*RDB\$FIELD_NAME\s*=\s*'(\w+)'\s*\)?\s+and\s+\(?\s*RDB\$RELATION_NAME\s*=\s*'(\w+)'\s*\)?\s*;?\s*$)",
        ci);

    QRegularExpressionMatch m;
    // Each call overwrites m, even when nothing matches, and c() reads from m. A branch must
    // therefore take its groups before another casa() runs.
    auto casa = [&](const QRegularExpression &re) {
        m = re.match(sql);
        return m.hasMatch();
    };
    auto c = [&](int i) { return up(m.captured(i)); };
    static const QSet<QString> naocoluna{"CONSTRAINT", "PRIMARY", "UNIQUE", "KEY",
                                         "INDEX",      "FOREIGN", "CHECK"};

    // cheap tests first: most of what the runner sends is none of these
    const QString inicio = sql.left(40).trimmed().toUpper();
    if (!inicio.startsWith("ALTER") && !inicio.startsWith("CREATE") && !inicio.startsWith("DROP") &&
        !inicio.startsWith("UPDATE RDB$"))
        return false;
    if (!m_lido) le();

    // a name longer than the server's names is refused (an object of it cannot exist)
    if (!m_mysql && m_nomemaximo > 0 && casa(nomecriado) && c(1).size() > m_nomemaximo) return true;

    if (casa(addcol) && !naocoluna.contains(c(2))) {
        // Adding to a table that is not there would be refused.
        if (!temtabela(c(1))) return true;
        // several columns at once (MySQL): passed over only when all are there
        static const QRegularExpression outras(R"(,\s*ADD\s+(?:COLUMN\s+)?(\S+)\s)", ci);
        auto it = outras.globalMatch(m.captured(3));
        // With A present and B missing, "ADD A INT, ADD B INT" gives false and the whole statement
        // is sent.
        bool todas = temcoluna(c(1), c(2));
        while (todas && it.hasNext())
            todas = temcoluna(c(1), up(it.next().captured(1)));
        return todas;
    }
    if (casa(nulo)) {
        if (m_mysql) return false;
        if (!temtabela(c(1)) || !temcoluna(c(1), c(2))) return true;
        // The first word is the null flag. For a column aplica() has added it is "?", which equals
        // neither 1 nor 0, so the statement is sent.
        const QString flag = m_sistema.value(c(1) + '.' + c(2)).section(' ', 0, 0);
        return flag == (c(3) == "SET" ? QLatin1String("1") : QLatin1String("0"));
    }
    // Only the constraint's name is compared, not its columns; Firebird refuses a second one with
    // the same name.
    if (casa(addrestricao)) return !m_mysql && m_restricoes.contains(c(2));
    if (casa(criatabela)) return temtabela(c(1));
    if (casa(criaindice)) {
        if (m_indices.contains(chaveindice(c(1), c(2)))) return true;
        // an index on a column the table lacks is refused
        const int a = sql.indexOf('(', m.capturedEnd());
        const int f = a < 0 ? -1 : fechamento(sql, a);
        if (m_mysql || !temtabela(c(2)) || f < 0) return false;
        for (const QString &coluna : partes(sql.mid(a + 1, f - a - 1)))
            if (!temcoluna(c(2), up(coluna.section(QRegularExpression(R"(\s+)"), 0, 0))))
                return true;
        return false;
    }
    if (casa(criagerador)) return !m_mysql && m_geradores.contains(c(1));
    if (casa(criaobjeto))
        return c(1) == "TRIGGER" ? m_gatilhos.contains(c(2)) : m_procedimentos.contains(c(2));
    if (casa(procedimento)) {
        // a procedure already with this body and these parameters (an ALTER of one that is
        // absent fails)
        if (m_mysql) return false;
        const QString nome = c(1);
        // For an absent procedure ALTER would fail and is passed over, while CREATE OR ALTER has
        // to create it.
        if (!m_procedimentos.contains(nome))
            return sql.trimmed().startsWith(QLatin1String("ALTER"), Qt::CaseInsensitive);
        const auto f = m_fontesproc.constFind(nome);
        QStringList parametros;
        QString corpo;
        // The order of the tests matters: a source missing or empty means the body is unknown, and
        // assinatura() must fill `corpo` and `parametros` before they are compared.
        return f != m_fontesproc.cend() && !f->isEmpty() && assinatura(sql, parametros, corpo) &&
               corpo == *f && parametros == m_parametrosproc.value(nome);
    }
    if (casa(apaga)) {
        // Dropping what is absent would fail or do nothing. On MySQL an index or generator drop is
        // sent instead, as index keys there include the table and generators are not read.
        const QString o = c(1), n = c(2);
        if (o == "TRIGGER") return !m_gatilhos.contains(n);
        if (o == "PROCEDURE") return !m_procedimentos.contains(n);
        if (o == "TABLE") return !temtabela(n);
        if (o == "INDEX") return !m_mysql && !m_indices.contains(n);
        return !m_mysql && !m_geradores.contains(n);
    }
    if (casa(apagarestricao)) return !m_mysql && !m_restricoes.contains(c(2));
    if (casa(apagacoluna)) return !temtabela(c(1)) || !temcoluna(c(1), c(2));
    if (casa(estadogatilho)) {
        if (m_mysql) return false;
        const auto g = m_gatilhos.constFind(c(1));
        // An absent trigger would make the statement fail; a present one is passed over when it is
        // already in the wanted state.
        return g == m_gatilhos.cend() || g->ativo == (c(2) == "ACTIVE");
    }
    if (casa(estadoindice)) {
        if (m_mysql) return false;
        const auto i = m_indices.constFind(c(1));
        return i == m_indices.cend() || *i == (c(2) == "ACTIVE");
    }
    if (casa(mudatipo)) {
        if (m_mysql) return false;
        if (!temtabela(c(1)) || !temcoluna(c(1), c(2))) return true;
        const QString atual = m_colunas.value(c(1) + '.' + c(2));
        const QString novo = tipoescrito(m.captured(3));
        // An empty type means not known, either because tipofb() does not follow it or because
        // aplica() has just changed it, so the statement is sent.
        if (atual.isEmpty() || novo.isEmpty()) return false;
        if (atual == novo) return true;
        // a text column never becomes another kind
        if (atual.contains(QLatin1String("CHAR(")) && !novo.contains(QLatin1String("CHAR(")))
            return true;
        // From VARCHAR(40) to VARCHAR(20) gives 20 < 40 and is passed over; from 20 to 40 is sent.
        // With a CHAR on either side the length is -1 and this test does not apply.
        const int a = comprimento(atual), n = comprimento(novo);
        return a >= 0 && n >= 0 && n < a; // narrowing: refused
    }
    if (m_mysql && casa(modifica)) {
        // MySQL's retype: passed over as Firebird's is, so that it never narrows a column
        if (!temtabela(c(1)) || !temcoluna(c(1), c(2))) return true;
        const QString atual = m_colunas.value(c(1) + '.' + c(2));
        const QString novo = tipoescrito(m.captured(3));
        if (atual.isEmpty() || novo.isEmpty()) return false;
        const int a = comprimento(atual), n = comprimento(novo);
        return atual == novo || (a >= 0 && n >= 0 && n < a);
    }
    if (casa(criaoualtera)) {
        if (m_mysql) return false;
        const auto g = m_gatilhos.constFind(c(1));
        if (g == m_gatilhos.cend() || g->fonte.isEmpty()) return false;
        // A missing POSITION is captured as an empty text, which toInt() turns into 0, the value
        // le() stores for a null sequence.
        const QString cab = QString::number(tipogatilho(m.captured(4), m.captured(5))) + ' ' +
                            QString::number(m.captured(6).toInt());
        // A statement that names no state counts as ACTIVE, since only the word INACTIVE makes the
        // comparison expect false.
        return g->tabela == c(2) && g->ativo == (c(3) != "INACTIVE") && g->cabecalho == cab &&
               g->fonte == fontenormalizada(m.captured(7));
    }
    if (casa(posicao)) {
        if (m_mysql) return false;
        if (!temtabela(c(1)) || !temcoluna(c(1), c(2))) return true;
        const int atual = m_posicoes.value(c(1) + '.' + c(2), -1);
        // POSITION 3 in a statement is 2 in the catalogue. The -1 of an unknown position fails the
        // first test, so the statement is sent.
        return atual >= 0 && atual == m.captured(3).toInt() - 1;
    }
    if (casa(sistema)) {
        if (m_mysql) return false;
        const QString k = c(4) + '.' + c(3);
        if (!m_sistema.contains(k)) return true; // no such column: updates no row
        // Both le() and aplica() write two words, so v[0] and v[1] exist.
        const QStringList v = m_sistema.value(k).split(' ');
        // For the null flag, NULL and 0 both mean that nulls are allowed, and le() stores either
        // as 0.
        const QString novo = c(2) == "NULL" ? QStringLiteral("0") : c(2);
        return (c(1) == "NULL_FLAG" ? v[0] : v[1]) == novo;
    }
    return false;
}

// Keeps the picture in step with a statement, sparing a full read after each one. Where the
// outcome is not fully known it stores a value that compares equal to nothing, such as an empty
// type or "? ?", so that a later statement on the same object is sent. Where more may have changed
// than can be followed, it clears m_lido.
void Presenca::aplica(const QString &sql)
{
    // With nothing read there is nothing to correct; the next question reads the catalogue with
    // the change already in it.
    if (!m_lido) return;
    const QString inicio = sql.left(40).trimmed().toUpper();
    // Wider than the test in decide(): RECREATE, EXECUTE and catalogue updates match no pattern
    // below, and so reach the last branch, which asks for a new read.
    if (!inicio.startsWith("ALTER") && !inicio.startsWith("CREATE") && !inicio.startsWith("DROP") &&
        !inicio.startsWith("RECREATE") && !inicio.startsWith("UPDATE RDB$") &&
        !inicio.startsWith("EXECUTE"))
        return;
    // No comma may follow the column's name, which keeps statements with several columns out. It
    // also keeps out a NUMERIC(15,2), which on Firebird ends in a new read and on MySQL in the
    // mysqlcoluna branch.
    static const QRegularExpression addcol(
        R"(^\s*ALTER\s+TABLE\s+(\S+)\s+ADD\s+(?:COLUMN\s+)?(\S+)\s+[^,]*$)", ci);
    static const QRegularExpression criatabela(
        R"(^\s*CREATE\s+TABLE\s+(?:IF\s+NOT\s+EXISTS\s+)?([^\s(]+))", ci);
    static const QRegularExpression criaindice(
        R"(^\s*CREATE\s+(?:UNIQUE\s+)?(?:ASC\w*\s+|DESC\w*\s+)?INDEX\s+(\S+)\s+ON\s+([^\s(]+))",
        ci);
    static const QRegularExpression criagerador(
        R"(^\s*CREATE\s+(?:GENERATOR|SEQUENCE)\s+(\S+)\s*$)", ci);
    // Unlike the pattern in decide(), this one takes CREATE OR ALTER too: either form leaves the
    // object in place with contents not yet read.
    static const QRegularExpression criaobjeto(
        R"(^\s*CREATE\s+(?:OR\s+ALTER\s+)?(TRIGGER|PROCEDURE)\s+([^\s(]+))", ci);
    static const QRegularExpression alteraproc(R"(^\s*ALTER\s+PROCEDURE\s)", ci);
    static const QRegularExpression estadogatilho(
        R"(^\s*ALTER\s+TRIGGER\s+(\S+)\s+(ACTIVE|INACTIVE)\s*;?\s*$)", ci);
    static const QRegularExpression estadoindice(
        R"(^\s*ALTER\s+INDEX\s+(\S+)\s+(ACTIVE|INACTIVE)\s*;?\s*$)", ci);
    static const QRegularExpression mudatipo(
        R"(^\s*ALTER\s+TABLE\s+(\S+)\s+ALTER\s+(?:COLUMN\s+)?(\S+)\s+TYPE\s)", ci);
    static const QRegularExpression nulo(
        R"(^\s*ALTER\s+TABLE\s+(\S+)\s+ALTER\s+(?:COLUMN\s+)?(\S+)\s+(SET|DROP)\s+NOT\s+NULL\s*;?\s*$)",
        ci);
    static const QRegularExpression apaga(
        R"(^\s*DROP\s+(TRIGGER|PROCEDURE|INDEX|SEQUENCE|GENERATOR|TABLE)\s+(?:IF\s+EXISTS\s+)?(\S+)\s*;?\s*$)",
        ci);
    static const QRegularExpression apagacoluna(
        R"(^\s*ALTER\s+TABLE\s+(\S+)\s+DROP\s+(?:COLUMN\s+)?(\S+)\s*;?\s*$)", ci);
    static const QRegularExpression mysqlcoluna(
        R"(^\s*ALTER\s+TABLE\s+(\S+)\s+((?:MODIFY|ADD)\s.*)$)",
        ci | QRegularExpression::DotMatchesEverythingOption);
    QRegularExpressionMatch m;
    auto casa = [&](const QRegularExpression &re) {
        m = re.match(sql);
        return m.hasMatch();
    };
    auto c = [&](int i) { return up(m.captured(i)); };
    static const QSet<QString> naocoluna{"CONSTRAINT", "PRIMARY", "UNIQUE", "KEY",
                                         "INDEX",      "FOREIGN", "CHECK"};

    if (casa(addcol) && !naocoluna.contains(c(2))) {
        // The column now exists, but its type stays unknown, so a retype that follows is sent and
        // not judged.
        m_colunas.insert(c(1) + '.' + c(2), QString());
        m_sistema.insert(c(1) + '.' + c(2), QStringLiteral("? ?"));
    } else if (casa(criatabela)) {
        m_tabelas.insert(c(1));
        for (const QString &col : colunasdacriacao(sql)) {
            m_colunas.insert(c(1) + '.' + col, QString());
            m_sistema.insert(c(1) + '.' + col, QStringLiteral("? ?"));
        }
        // its keys and their indexes have names the catalogue holds (on MySQL each table's
        // own: the key is PRIMARY, other indexes are not passed over by a name made here)
        if (m_mysql)
            m_indices.insert(c(1) + ".PRIMARY", true);
        else if (sql.contains(QLatin1String("CONSTRAINT"), Qt::CaseInsensitive) ||
                 sql.contains(QLatin1String("PRIMARY"), Qt::CaseInsensitive))
            m_lido = false;
    } else if (casa(criaindice)) {
        // The true marks the new index as active.
        m_indices.insert(chaveindice(c(1), c(2)), true);
    } else if (casa(criagerador)) {
        m_geradores.insert(c(1));
    } else if (casa(criaobjeto)) {
        if (c(1) == "TRIGGER") {
            m_gatilhos.insert(c(2), Gatilho{}); // header and source unknown: sent again
        } else {
            m_procedimentos.insert(c(2));
            // Without its source decide() takes the procedure as changed. The old parameters may
            // stay in m_parametrosproc, because the source is tested before them.
            m_fontesproc.remove(c(2));
        }
    } else if (casa(alteraproc)) {
        // a procedure's body and parameters: unknown now, so the next is sent
        static const QRegularExpression nome(R"(^\s*ALTER\s+PROCEDURE\s+([^\s(]+))", ci);
        if (const auto n = nome.match(sql); n.hasMatch()) m_fontesproc.remove(up(n.captured(1)));
    } else if (casa(estadogatilho) && m_gatilhos.contains(c(1))) {
        m_gatilhos[c(1)].ativo = c(2) == "ACTIVE";
    } else if (casa(estadoindice) && m_indices.contains(c(1))) {
        m_indices[c(1)] = c(2) == "ACTIVE";
    } else if (casa(mudatipo)) {
        m_colunas.insert(c(1) + '.' + c(2), QString());
    } else if (casa(apaga)) {
        const QString o = c(1), n = c(2);
        if (o == "TRIGGER") {
            m_gatilhos.remove(n);
        } else if (o == "PROCEDURE") {
            m_procedimentos.remove(n);
        } else if (o == "SEQUENCE" || o == "GENERATOR") {
            m_geradores.remove(n);
        } else if (o == "INDEX" && !m_mysql) {
            // On MySQL the key would need the table's name, which this pattern does not capture,
            // so an index drop there leads to a new read.
            m_indices.remove(n);
        } else {
            m_lido = false; // a table with its columns, keys and triggers
        }
    } else if (casa(apagacoluna) && !naocoluna.contains(c(2))) {
        m_colunas.remove(c(1) + '.' + c(2));
        m_sistema.remove(c(1) + '.' + c(2));
    } else if (casa(nulo) && m_sistema.contains(c(1) + '.' + c(2))) {
        QString &v = m_sistema[c(1) + '.' + c(2)];
        // Only the first word changes and the collation is kept: "0 -1" becomes "1 -1" after SET
        // NOT NULL.
        v = (c(3) == "SET" ? QStringLiteral("1 ") : QStringLiteral("0 ")) + v.section(' ', 1, 1);
    } else if (m_mysql && casa(mysqlcoluna)) {
        // MySQL: a retype, or several columns added at once
        static const QRegularExpression modifica(
            R"(^\s*MODIFY\s+(?:COLUMN\s+)?(\S+)\s+(.+?)\s*;?\s*$)", ci);
        // Stores the new type when it is plain, so that the same MODIFY sent again is found
        // unchanged; with further clauses the type is stored empty.
        if (const auto t = modifica.match(m.captured(2)); t.hasMatch())
            m_colunas.insert(c(1) + '.' + up(t.captured(1)), tipoescrito(t.captured(2)));
        // ADD counts only at the start or after a comma, so "ADD A INT, ADD B INT" yields A and B.
        // Keys and constraints added the same way are left out below.
        static const QRegularExpression add(R"((?:^|,)\s*ADD\s+(?:COLUMN\s+)?(\S+)\s)", ci);
        auto it = add.globalMatch(m.captured(2));
        while (it.hasNext()) {
            const QString col = up(it.next().captured(1));
            if (!naocoluna.contains(col)) m_colunas.insert(c(1) + '.' + col, QString());
        }
    } else {
        // a drop, a rename, a key, a system-table update, a procedure run: read again
        m_lido = false;
    }
}

} // namespace schema
