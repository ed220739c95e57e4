#include "reparacao.h"

#include "dataset.h"
#include "erros.h"
#include "filas.h"
#include "gravacao.h"
#include "sqltext.h"
#include "ugeral.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>

namespace schema {

namespace {

int dialetoatual()
{
    return geral ? geral->tipobancodedados : 1;
}

bool difunde(Classe c)
{
    return c == Classe::DifundeSucesso || c == Classe::DifundeSempre;
}

// The table a CREATE TABLE or ALTER TABLE statement works on, upper-cased; empty otherwise.
QString tabelaalvo(const QString &sql, bool *cria = nullptr)
{
    static const QRegularExpression re(
        R"(^\s*(CREATE|ALTER)\s+TABLE\s+(?:IF\s+NOT\s+EXISTS\s+)?([A-Za-z0-9_$]+))",
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(sql);
    if (!m.hasMatch()) return {};
    if (cria) *cria = m.captured(1).compare("CREATE", Qt::CaseInsensitive) == 0;
    return m.captured(2).toUpper();
}

// The table and column an "ALTER TABLE ... ADD" statement adds, as "TABLE.COLUMN" upper-cased;
// empty for any other statement (a constraint or key added is no column).
QString colunaalvo(const QString &sql)
{
    static const QRegularExpression re(
        R"(^\s*ALTER\s+TABLE\s+([A-Za-z0-9_$]+)\s+ADD\s+(?:COLUMN\s+)?([A-Za-z0-9_$]+)\s)",
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(sql);
    if (!m.hasMatch()) return {};
    const QString coluna = m.captured(2).toUpper();
    if (coluna == "CONSTRAINT" || coluna == "PRIMARY" || coluna == "UNIQUE" || coluna == "KEY" ||
        coluna == "INDEX" || coluna == "FOREIGN")
        return {};
    return m.captured(1).toUpper() + "." + coluna;
}

// Whether a statement makes or widens a table or column; constraints, NOT NULL flags and
// everything that is no table (indexes, triggers, procedures, data) are not.
bool fazcoluna(const QString &sql)
{
    if (tabelaalvo(sql).isEmpty()) return false;
    static const QRegularExpression outra(
        R"(^\s*ALTER\s+TABLE\s+\S+\s+(?:ADD\s+CONSTRAINT|DROP\s+CONSTRAINT|ALTER\s+(?:COLUMN\s+)?\S+\s+(?:SET|DROP)\s+NOT\s+NULL))",
        QRegularExpression::CaseInsensitiveOption);
    return !outra.match(sql).hasMatch();
}

// A Firebird column change in the MySQL dialect, for the MySQL template.
QString mudatipo(const QString &sql)
{
    static const QRegularExpression re(
        R"(^\s*ALTER\s+TABLE\s+(\S+)\s+ALTER\s+(?:COLUMN\s+)?(\S+)\s+TYPE\s+(.+)$)",
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(sql);
    if (!m.hasMatch()) return sql;
    return "ALTER TABLE " + m.captured(1) + " MODIFY " + m.captured(2) + " " + m.captured(3);
}

// Whether the main database has an index of that name (an index the lists ask for on a column
// the table lacks is never there to rebuild).
bool existeindice(const QString &indice)
{
    try {
        Dataset d(&geral->conexao);
        d.open("select 1 from rdb$indices where rdb$index_name=" + quoted(indice.toUpper()));
        return !d.isEmpty();
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

Reparacao::Reparacao()
    : m_difusao([](const QString &sql) { exportaestacoes(sql); })
{}

bool Reparacao::entra(const Instrucao &i, Passo passo, int tipobancodedados)
{
    if (passo == Passo::Reparo) return !i.modelo && i.valePara(tipobancodedados);
    if (i.modelo) return i.valePara(tipobancodedados);
    // The MySQL template takes what the run sends only to Firebird, in the MySQL dialect: the
    // tables and columns the run there assumes to exist (not the Firebird keys, indexes and
    // stored logic).
    return tipobancodedados == 2 && i.dialeto == Dialeto::Firebird && i.tipo == Tipo::Sql &&
           (i.classe == Classe::Local || difunde(i.classe)) && fazcoluna(i.texto);
}

bool Reparacao::roda(const Instrucao &i, Passo passo, QString &erro)
{
    bool ok = false;
    switch (i.classe) {
    case Classe::Local:
    case Classe::DifundeSucesso:
    case Classe::DifundeSempre:
        ok = gravabanco(passo == Passo::Base && geral->tipobancodedados == 2 ? mudatipo(i.texto)
                                                                             : i.texto);
        break;
    case Classe::Bloco:
        ok = gravacaodebloco(i.texto);
        break;
    case Classe::Notas:
        ok = executascript(i.texto);
        break;
    case Classe::Servidor:
        ok = gravaservidor(i.texto);
        break;
    case Classe::Trafego:
        ok = executatrafego(i.texto);
        break;
    }
    if (!ok) erro = ultimafalhagravacao();
    // A template has no stations to tell.
    if (passo == Passo::Reparo && m_difusao &&
        (i.classe == Classe::DifundeSempre || (ok && i.classe == Classe::DifundeSucesso)))
        m_difusao(i.texto);
    return ok;
}

void Reparacao::rodacontadores(const Instrucao &i, Resultado &r)
{
    std::vector<int> lojas;
    try {
        Dataset d(&geral->conexao);
        d.open(traduzsql("select coalesce(codigo,0) as codigo from lojas"));
        for (d.first(); !d.eof(); d.next())
            lojas.push_back(d.fieldByName("codigo").asInteger());
    } catch (const std::exception &e) {
        r.falhas.push_back({i.origem,
                            QStringLiteral("select coalesce(codigo,0) as codigo from lojas"),
                            textoerro(e)});
        return;
    }
    for (int loja : lojas) {
        for (const QString &sql : contadoresloja(loja)) {
            ++r.executadas;
            if (!gravabanco(sql)) r.falhas.push_back({i.origem, sql, ultimafalhagravacao()});
        }
    }
}

Resultado Reparacao::executa(const Lista &lista, Passo passo)
{
    return executa(std::vector<Lista>{lista}, passo);
}

Resultado Reparacao::executa(const std::vector<Lista> &listas, Passo passo)
{
    Resultado r;
    if (!geral) return r;
    QElapsedTimer relogio;
    relogio.start();
    const int dialeto = dialetoatual();
    // An update over a whole table of a large store may rightly take longer than a sale's
    // wait for a lock.
    const SemPrazoBloqueio semprazo;

    // A table or column the MySQL run creates itself is left to it: its Firebird form stays out
    // of the MySQL template, which would otherwise hold it in the Firebird type and make the
    // MySQL statement fail on it.
    QSet<QString> criadasnoreparo, colunasnoreparo;
    if (passo == Passo::Base && dialeto == 2)
        for (const Lista &l : listas)
            for (const Instrucao &i : l.instrucoes) {
                if (!entra(i, Passo::Reparo, dialeto)) continue;
                bool cria = false;
                const QString t = tabelaalvo(i.texto, &cria);
                if (cria) criadasnoreparo.insert(t);
                const QString c = colunaalvo(i.texto);
                if (!c.isEmpty()) colunasnoreparo.insert(c);
            }
    auto vai = [&](const Instrucao &i) {
        if (!entra(i, passo, dialeto)) return false;
        if (i.modelo) return true;
        if (criadasnoreparo.contains(tabelaalvo(i.texto))) return false;
        const QString c = colunaalvo(i.texto);
        return c.isEmpty() || !colunasnoreparo.contains(c);
    };

    int total = 0;
    for (const Lista &l : listas)
        for (const Instrucao &i : l.instrucoes)
            total += vai(i) ? 1 : 0;

    // Indexes made or rebuilt in this replay: each existing index is rebuilt once, and one
    // just made never (a rebuild costs seconds on a store's large tables).
    QSet<QString> indices;
    auto reconstroi = [&](const QString &indice, const QString &origem) {
        if (dialeto == 2 || indices.contains(indice.toUpper()) || !existeindice(indice)) return;
        indices.insert(indice.toUpper());
        for (const QString &sql : reconstrucao(indice)) {
            ++r.executadas;
            if (!gravabanco(sql)) r.falhas.push_back({origem, sql, ultimafalhagravacao()});
        }
    };

    int feitas = 0;
    for (const Lista &l : listas) {
        for (const Instrucao &i : l.instrucoes) {
            if (!vai(i)) continue;
            if (i.tipo == Tipo::ContadoresLoja) {
                rodacontadores(i, r);
            } else if (i.tipo == Tipo::Reconstroi) {
                reconstroi(i.texto, i.origem);
            } else {
                ++r.executadas;
                QString erro;
                const bool ok = roda(i, passo, erro);
                if (!ok) r.falhas.push_back({i.origem, i.texto, erro});
                if (const QString indice = indicecriado(i.texto);
                    i.reconstroi && !indice.isEmpty()) {
                    if (ok)
                        indices.insert(indice.toUpper());
                    else
                        reconstroi(indice, i.origem);
                }
            }
            if (m_progresso) m_progresso(++feitas, total, l.nome);
        }
    }
    r.milissegundos = relogio.elapsed();
    return r;
}

} // namespace schema
