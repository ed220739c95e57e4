/*
 * Turns list texts into the statements of a run, each carrying its class, its dialect and the
 * place it came from. Lists are read by name from the program's resources and handed to lelista,
 * which walks the lines once: a section header sets a pattern, and every statement after it is a
 * copy of that pattern with its own text. Directives go through the same text builders that the
 * header exposes. A malformed entry raises an exception, so a caller never gets half a list.
 */
#include "lista.h"

#include <QFile>
#include <QRegularExpression>
#include <stdexcept>

namespace schema {

namespace {

// Marked noreturn so that leclasse and ledialeto can end on this call without returning a value.
[[noreturn]] void falha(const QString &origem, const QString &texto)
{
    throw std::runtime_error((origem + ": " + texto).toStdString());
}

// The comparison is case-sensitive: "local" is accepted, "Local" is refused.
Classe leclasse(const QString &p, const QString &origem)
{
    static const std::pair<const char *, Classe> nomes[] = {
        {"local", Classe::Local},          {"sucesso", Classe::DifundeSucesso},
        {"sempre", Classe::DifundeSempre}, {"bloco", Classe::Bloco},
        {"notas", Classe::Notas},          {"servidor", Classe::Servidor},
        {"trafego", Classe::Trafego},
    };
    for (const auto &[n, c] : nomes)
        if (p == QLatin1String(n)) return c;
    falha(origem, "classe desconhecida: " + p);
}

Dialeto ledialeto(const QString &p, const QString &origem)
{
    if (p == "ambos") return Dialeto::Ambos;
    if (p == "firebird") return Dialeto::Firebird;
    if (p == "mysql") return Dialeto::MySql;
    falha(origem, "dialeto desconhecido: " + p);
}

// A file that cannot be opened raises, while an empty one gives an empty text and so a list
// without statements.
QString letexto(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(("lista ausente: " + caminho).toStdString());
    return QString::fromUtf8(f.readAll());
}

} // namespace

// Only 2 counts as MySQL; any other number is taken as Firebird. With 2, a Firebird statement
// gives false == true and is left out; with 1 it gives false == false and is kept.
bool Instrucao::valePara(int tipobancodedados) const
{
    const bool mysql = tipobancodedados == 2;
    return dialeto == Dialeto::Ambos || (dialeto == Dialeto::MySql) == mysql;
}

// The procedure is created with an empty body and the ALTER gives it the real one, so a procedure
// that exists already gets the same body.
QStringList gerador(const QString &nome, const QString &saida)
{
    return {
        "CREATE GENERATOR " + nome,
        "CREATE PROCEDURE SP_" + nome + " RETURNS (" + saida + " INTEGER) AS BEGIN  EXIT; END",
        "ALTER PROCEDURE SP_" + nome + " RETURNS (" + saida + " INTEGER) AS BEGIN " + saida +
            " = GEN_ID(" + nome + ", 1); SUSPEND; END;",
    };
}

// The coalesce treats null and zero alike. Without soInsercao, an update that leaves the key at
// zero also draws a new number.
QString gatilhonumera(const QString &gatilho,
                      const QString &tabela,
                      const QString &chave,
                      const QString &gerador,
                      bool soInsercao)
{
    return "CREATE OR ALTER trigger " + gatilho + " for " + tabela + " active before " +
           (soInsercao ? "insert" : "insert or update") + " position 0 AS begin if (coalesce(new." +
           chave + ",0)=0) then    new." + chave + "=GEN_ID(" + gerador + ", 1); end";
}

// Unlike gatilhonumera, a key of zero is kept as it is.
QString gatilhonumeranulo(const QString &gatilho,
                          const QString &tabela,
                          const QString &chave,
                          const QString &gerador)
{
    return "CREATE OR ALTER TRIGGER " + gatilho + " FOR " + tabela +
           " ACTIVE BEFORE INSERT POSITION 0 as begin   if (new." + chave +
           " is null) then     new." + chave + " = gen_id(" + gerador + ",1); end;";
}

// Store 3 gets gen_lojas_nfe3 and gen_lojas_nfce3. IF NOT EXISTS leaves counters already in use,
// and their numbering, untouched.
QStringList contadoresloja(int loja)
{
    const QString corpo =
        QStringLiteral("(CODIGO INT(11) NOT NULL AUTO_INCREMENT, PRIMARY KEY (CODIGO)) ");
    return {"create table IF NOT EXISTS gen_lojas_nfe" + QString::number(loja) + corpo,
            "create table IF NOT EXISTS gen_lojas_nfce" + QString::number(loja) + corpo};
}

// The order matters: the server builds the index anew when it goes from inactive to active.
QStringList reconstrucao(const QString &indice)
{
    return {"alter index " + indice + " inactive", "alter index " + indice + " active"};
}

QString indicecriado(const QString &sql)
{
    // "create unique descending index IX_A on T (B)" gives IX_A, in the case it was typed. The
    // name must be followed by white space, and a quoted name does not match.
    static const QRegularExpression re(
        R"(^\s*CREATE\s+(?:UNIQUE\s+)?(?:(?:ASC|ASCENDING|DESC|DESCENDING)\s+)?INDEX\s+([A-Za-z0-9_$]+)\s)",
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(sql);
    return m.hasMatch() ? m.captured(1) : QString();
}

Lista lelista(const QString &nome, const QString &texto)
{
    Lista l;
    l.nome = nome;
    Instrucao modeloDaSecao;
    bool temSecao = false;
    const QStringList linhas = texto.split('\n');
    static const QRegularExpression espacos("\\s+");

    auto acrescenta = [&](const QString &sql, int linha, Tipo tipo = Tipo::Sql) {
        const QString origem = nome + ":" + QString::number(linha);
        // A default Instrucao is already a valid local statement for both dialects, so without
        // this flag a forgotten header would go unnoticed.
        if (!temSecao) falha(origem, "instrução antes da primeira seção [classe dialeto]");
        Instrucao i = modeloDaSecao;
        i.texto = sql;
        i.tipo = tipo;
        i.origem = origem;
        l.instrucoes.push_back(std::move(i));
    };

    for (int n = 0; n < linhas.size(); ++n) {
        QString linha = linhas[n];
        if (linha.endsWith('\r')) linha.chop(1);
        const QString limpa = linha.trimmed();
        const QString origem = nome + ":" + QString::number(n + 1);
        // Tested only outside <<< >>>, so blank lines and lines starting with # inside a block
        // stay in its text.
        if (limpa.isEmpty() || limpa.startsWith('#')) continue;

        if (limpa.startsWith('[') && limpa.endsWith(']')) {
            const QStringList p = limpa.mid(1, limpa.size() - 2).split(espacos, Qt::SkipEmptyParts);
            if (p.size() < 2 || p.size() > 3 ||
                (p.size() == 3 && p[2] != "modelo" && p[2] != "reconstroi"))
                falha(origem, "seção inválida: " + limpa);
            modeloDaSecao = {};
            modeloDaSecao.classe = leclasse(p[0], origem);
            modeloDaSecao.dialeto = ledialeto(p[1], origem);
            modeloDaSecao.modelo = p.size() == 3 && p[2] == "modelo";
            modeloDaSecao.reconstroi = p.size() == 3 && p[2] == "reconstroi";
            temSecao = true;
            continue;
        }

        if (limpa == "<<<") {
            const int inicio = n + 1;
            QStringList corpo;
            for (++n; n < linhas.size(); ++n) {
                QString c = linhas[n];
                if (c.endsWith('\r')) c.chop(1);
                if (c.trimmed() == ">>>") break;
                corpo << c;
            }
            if (n >= linhas.size()) falha(origem, "<<< sem >>>");
            acrescenta(corpo.join('\n'), inicio);
            continue;
        }

        if (limpa.startsWith('@')) {
            const QStringList p = limpa.mid(1).split(espacos, Qt::SkipEmptyParts);
            const QString d = p.value(0);
            if (d == "gerador" && (p.size() == 2 || p.size() == 3)) {
                for (const QString &s : gerador(p[1], p.size() == 3 ? p[2] : QStringLiteral("ID")))
                    acrescenta(s, n + 1);
            } else if (d == "numera" && (p.size() == 5 || (p.size() == 6 && p[5] == "insercao"))) {
                // Six words get this far only when the last is "insercao", so the size alone
                // decides soInsercao.
                acrescenta(gatilhonumera(p[1], p[2], p[3], p[4], p.size() == 6), n + 1);
            } else if (d == "numeranulo" && p.size() == 5) {
                acrescenta(gatilhonumeranulo(p[1], p[2], p[3], p[4]), n + 1);
            } else if (d == "contadoresloja" && p.size() == 1) {
                // The text stays empty; the type tells the run to expand it per store.
                acrescenta({}, n + 1, Tipo::ContadoresLoja);
            } else if (d == "legenda" && p.size() >= 2) {
                acrescenta(limpa.mid(limpa.indexOf(p[1])), n + 1, Tipo::Legenda);
            } else if (d == "reconstroi" && p.size() >= 2) {
                // One entry per index, so each can be rebuilt or passed over on its own.
                for (int k = 1; k < p.size(); ++k)
                    acrescenta(p[k], n + 1, Tipo::Reconstroi);
            } else {
                falha(origem, "diretiva inválida: " + limpa);
            }
            continue;
        }

        // The untrimmed line is stored, so leading spaces and a closing ";" are sent too.
        acrescenta(linha, n + 1);
    }
    return l;
}

Lista lista(const QString &nome)
{
    return lelista(nome, letexto(":/schema/listas/" + nome + ".lst"));
}

std::vector<Lista> listasdobanco(const QString &banco)
{
    std::vector<Lista> r;
    for (const QString &linha : letexto(":/schema/listas/" + banco + ".ordem").split('\n')) {
        const QString nome = linha.trimmed();
        if (nome.isEmpty() || nome.startsWith('#')) continue;
        r.push_back(lista(nome));
    }
    return r;
}

// Entries starting with "!" come back unchanged beside the list names, and no list is loaded here.
std::vector<QString> ordemdoreparo()
{
    std::vector<QString> r;
    for (const QString &linha :
         letexto(QStringLiteral(":/schema/listas/reparo.ordem")).split('\n')) {
        const QString nome = linha.trimmed();
        if (!nome.isEmpty() && !nome.startsWith('#')) r.push_back(nome);
    }
    return r;
}

} // namespace schema
