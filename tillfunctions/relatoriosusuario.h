#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// What the stored user reports (instrucoesexporta) compute without a screen: the entries of
// the report list, the refused words of the statements, the statements made ready to run and
// the save statements of a report.
namespace relatoriosusuario {

// "007 - VENDAS DO DIA": the number with at least three digits (1007 stays 1007), " - " and
// the name.
QString entradalista(int numero, const QString &nome);
// The number of a list entry: the text before " - ". Nothing when it is not a whole number
// (the empty first entry).
std::optional<int> numeroentrada(const QString &entrada);

// The engine a statement runs on, whose quoting and comments decide what in its text is a word.
enum class Motor { Firebird, MySql };

// The message of the first refused word (drop, insert, delete, alter, table, in that order)
// that one of the statements uses as a word of its own: outside text literals (Firebird's
// q'{...}' ones too), quoted names and comments as the engine reads them, letter case aside.
// Empty when none does.
QString palavraproibida(const QStringList &comandos, Motor motor = Motor::Firebird);

// A SELECT reaches past its read-only transaction by a generator stepped, which no transaction
// undoes. The message of the first step a statement would take: gen_id, next value for, or a
// call of a stored routine among `geradoras` (names in lower case), named plainly or in quotes.
// The text is read as the engine reads it, and also as an engine without Firebird's q'...'
// literals or with MySQL's backslash escapes off would: a step visible in any of those readings
// counts. So does what else a select reaches outside its transaction: the session the till
// holds its claim on the database with (rdb$set_context, release_lock, release_all_locks:
// "altera a sessão do caixa") and a file written on the server (into outfile, into dumpfile:
// "grava arquivo no servidor"). Empty when none.
QString geradorproibido(const QStringList &comandos,
                        const QStringList &geradoras,
                        Motor motor = Motor::Firebird);
// A user's report never shows a secret the database keeps (core/segredos.h): a statement that
// names a secret column anywhere (selected, in an expression, a condition, a subquery, under
// an alias, in quotes) is refused, and so is one that takes every column ("*", "t.*") while it
// names a table holding one, as is MySQL's load_file, one that builds a statement from text
// at run time (execute statement, prepare, execute immediate), or one that names one of
// `leitoras` (views and stored routines that read a secret, rotinasleitoras; names in lower
// case). Read as geradorproibido reads. The message of the first statement refused; empty when
// none is.
QString segredolido(const QStringList &comandos,
                    Motor motor = Motor::Firebird,
                    const QStringList &leitoras = {});
// The views and stored routines (name and source, read by `motor`) that read a secret column,
// take every column of a table holding one, or use another of them: their names in lower case.
QStringList rotinasleitoras(const QList<QPair<QString, QString>> &fontes,
                            Motor motor = Motor::Firebird);
// The stored routines (name and source) that step a generator, themselves or through another
// of them: their names in lower case.
QStringList rotinasgeradoras(const QList<QPair<QString, QString>> &fontes);
// The longest statement run: the engine parses a longer one (a long chain of operators) deep
// enough to overflow the till's stack.
constexpr int tamanhomaximo = 20000;
// The message for the first statement longer than that; empty when none is.
QString instrucaolonga(const QStringList &comandos);

// The rows of statement 1 a run reads into the grid: a longer result is exported whole but
// shown (and printed) only so far, and the operator is told.
constexpr int linhasgrade = 10000;
QString avisolinhasgrade();
// The other statements feed the printed layouts alone: each reads as far as the grid does, and
// the operator is told of one that had more (its number, 2 to 10).
QString avisolinhasimpressao(int instrucao);

// A statement as it runs: lower-cased (the letters A to Z), "select " put before it when it
// does not begin with SELECT.
QString normaliza(const QString &comando);

// The values the placeholders take: the five parameters (trimmed), the four dates and the
// store's code (the first two characters of the store box, trimmed).
struct Valores
{
    std::array<QString, 5> parametros;
    std::array<QDate, 4> datas;
    QString loja;
};

// The first input statement 1 needs and lacks: its message and which box (0 to 4 the
// parameters, 5 to 8 the dates). Nothing when none is missing.
struct Falta
{
    QString mensagem;
    int caixa = 0;
};
std::optional<Falta> faltaentrada(const QString &comando1, const Valores &v);

// The placeholders of a normalised statement replaced: "{paramcodloja}" in statement 1 only
// and only when a store is given, then "{param1}" to "{param5}" and "{data1}" to "{data4}"
// ("yyyy-mm-dd", without quotes).
QString substitui(QString comando, const Valores &v, bool primeiro);

// The stored fields of a report, as the save writes them.
struct Registro
{
    int codigo = 0;
    QString nome;
    std::array<QString, 10> comandos;
    std::array<QString, 5> parametros;
    std::array<QString, 5> cabparametros;
    std::array<QString, 4> datas; // as the date boxes show them
    QString cabdata1, cabdata2;
    QString bloqueia;
    bool imprimedireto = false;
};
QString insercao(const Registro &r);
QString atualizacao(const Registro &r);

// The file a report's layout is mirrored to: "c:\duvela\relatorios\relatorio", the store's
// CNPJ digits, "_", the number, and the extension of the till's own layouts.
QString arquivodesenho(const QString &cnpj, int numero);
// The extension of the till's layouts, with its point.
inline const QString extensaodesenho = QStringLiteral(".rel");
// The layout kept beside a design file of the former designer ("c:\duvela\x.fr3" gives
// "c:\duvela\x.rel").
QString desenhoaolado(const QString &arquivo);

} // namespace relatoriosusuario
