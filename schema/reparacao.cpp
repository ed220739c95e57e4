#include "reparacao.h"

#include "core/conexao.h"
#include "core/dataset.h"
#include "core/erros.h"
#include "core/filas.h"
#include "core/gravacao.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "presenca.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <optional>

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

// A MySQL column's retype as a whole definition that keeps whatever else the column had (NOT
// NULL, its default, its comment, its character set and collation): MODIFY takes the column's
// whole definition and drops what it leaves out. The rest is the server's own description of
// the column, after its type. Any other statement as it is; empty, with `erro` saying why, when
// the column's definition cannot be read (a bare MODIFY would lose it).
QString modificamantendo(TConexao &c, const QString &sql, QString &erro)
{
    static const QRegularExpression modifica(
        R"(^\s*ALTER\s+TABLE\s+(\S+)\s+MODIFY\s+(?:COLUMN\s+)?(\S+)\s+(.+?)\s*;?\s*$)",
        QRegularExpression::CaseInsensitiveOption);
    const auto m = modifica.match(sql);
    if (!m.hasMatch()) return sql;
    const QString tabela = m.captured(1), coluna = m.captured(2), tipo = m.captured(3);
    static const QRegularExpression resto(
        R"(^`([^`]+)`\s+\w+(?:\([^)]*\))?(?:\s+unsigned)?(?:\s+zerofill)?\s*(.*?),?$)",
        QRegularExpression::CaseInsensitiveOption);
    try {
        c.conecta();
        if (!c.ehMySql()) return sql;
        Dataset d(&c);
        d.open("show create table " + tabela);
        for (const QString &linha : d.field(1).asString().split(u'\n')) {
            const auto l = resto.match(linha.trimmed());
            if (!l.hasMatch() || l.captured(1).compare(coluna, Qt::CaseInsensitive) != 0) continue;
            const QString atributos = l.captured(2).trimmed();
            return "ALTER TABLE " + tabela + " MODIFY " + coluna + " " + tipo +
                   (atributos.isEmpty() ? QString() : " " + atributos);
        }
        erro = "a coluna " + coluna + " não está na descrição de " + tabela;
    } catch (const std::exception &e) {
        erro = textoerro(e);
    }
    return {};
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

void Resultado::soma(const Resultado &r)
{
    executadas += r.executadas;
    passadas += r.passadas;
    falhas.insert(falhas.end(), r.falhas.begin(), r.falhas.end());
    milissegundos += r.milissegundos;
}

bool falhaesperada(const Falha &f)
{
    static const QRegularExpression esperadas(
        "already exists|violation of PRIMARY or UNIQUE KEY constraint|attempt to store duplicate "
        "value|Duplicate entry|does not exist|doesn't exist|not found|is not defined|"
        "Index not found|New size specified for column|Name longer than database column size|"
        "Duplicate column|Duplicate key name|Multiple primary key|check that it exists|"
        "Can't DROP|Unknown column|validation error for column \"PLANOC\".\"CODIGO\"|"
        "Cannot change datatype for column CODIGO_PRODUTO from a character type",
        QRegularExpression::CaseInsensitiveOption);
    return esperadas.match(f.erro).hasMatch();
}

Reparacao::Reparacao()
    : m_difusao([](const QString &sql) { exportaestacoes(sql); })
{}

bool Reparacao::entra(const Instrucao &i, Passo passo, int tipobancodedados)
{
    if (i.tipo == Tipo::Legenda) return false;
    if (passo == Passo::Reparo) return !i.modelo && i.valePara(tipobancodedados);
    if (i.modelo) return i.valePara(tipobancodedados);
    // The MySQL template takes what the run sends only to Firebird, in the MySQL dialect: the
    // tables and columns the run there assumes to exist (not the Firebird keys, indexes and
    // stored logic).
    return tipobancodedados == 2 && i.dialeto == Dialeto::Firebird && i.tipo == Tipo::Sql &&
           (i.classe == Classe::Local || difunde(i.classe)) && fazcoluna(i.texto);
}

Reparacao::~Reparacao() = default;

// A server across the network gets the run's statements through a connection of the run's own,
// whose read limit is ten minutes: an ALTER over a store's large table may rightly keep the
// server silent longer than the minute the till's own server connection allows. The server
// connection that opens the main database itself (a stand-alone till) stays the one written.
TConexao *Reparacao::servidor()
{
    if (m_servidorolhado) return m_servidor.get();
    m_servidorolhado = true;
    if (!geral) return nullptr;
    auto c = std::make_unique<TConexao>(QStringLiteral("pdvreparo"));
    // its statements, as the till's server connection's, run beside the screen
    c->defineaolado(true);
    const auto preenche = geral->pdv.beforeConnect;
    c->beforeConnect = [preenche](TConexao &conexao) {
        if (preenche) preenche(conexao);
        conexao.setParam(QStringLiteral("ReadTimeout"), QStringLiteral("600"));
    };
    try {
        c->beforeConnect(*c);
    } catch (const std::exception &) {
        return nullptr;
    }
    if (c->remota()) m_servidor = std::move(c);
    return m_servidor.get();
}

int Reparacao::dialetode(Classe classe)
{
    if (classe != Classe::Servidor) return dialetoatual();
    if (m_dialetoservidor == 0) {
        // a server of this machine's files (the main database itself) is Firebird
        const TConexao *c = servidor();
        const QString driver =
            !c ? QString()
               : (c->param("DriverID").isEmpty() ? c->param("DriverName") : c->param("DriverID"));
        m_dialetoservidor = driver.compare(QLatin1String("MySQL"), Qt::CaseInsensitive) == 0 ? 2
                            : c                                                              ? 1
                                : dialetoatual();
    }
    return m_dialetoservidor;
}

Presenca *Reparacao::presenca(Classe classe)
{
    if (!m_passagem) return nullptr;
    auto pega = [](std::shared_ptr<Presenca> &p, TConexao &c) {
        if (!p) p = std::make_shared<Presenca>(c);
        return p.get();
    };
    // The server's few statements are checked on either engine: the run must never narrow a
    // column there that the back office widened (MySQL's MODIFY would).
    if (classe == Classe::Servidor) {
        TConexao *c = servidor();
        return pega(m_noservidor, c ? *c : geral->pdv);
    }
    // Firebird only: on MySQL every statement is sent, as the lists were written for it (its
    // catalogue is read through information_schema, which waits on the DDL of other sessions)
    if (geral->tipobancodedados == 2 && classe != Classe::Trafego) return nullptr;
    switch (classe) {
    case Classe::Local:
    case Classe::DifundeSucesso:
    case Classe::DifundeSempre:
        return pega(m_principal, geral->conexao);
    case Classe::Notas:
        return geral->tipobancodedados == 2 ? pega(m_principal, geral->conexao)
                                            : pega(m_notas, geral->notas);
    case Classe::Trafego:
        return pega(m_trafego, geral->trafego);
    default:
        return nullptr;
    }
}

void Reparacao::defineapagados(const std::vector<Lista> &listas)
{
    // the indexes whose last word in the run is their drop
    m_apagadosfixos = true;
    static const QRegularExpression drop(R"(^\s*DROP\s+INDEX\s+(\S+)\s*;?\s*$)",
                                         QRegularExpression::CaseInsensitiveOption);
    for (const Lista &l : listas)
        for (const Instrucao &i : l.instrucoes) {
            if (const auto m = drop.match(i.texto); m.hasMatch())
                m_apagados.insert(m.captured(1).toUpper());
            else if (const QString c = indicecriado(i.texto); !c.isEmpty())
                m_apagados.remove(c.toUpper());
        }
}

void Reparacao::esquececatalogo()
{
    // the next statement reads the catalogue again, through the connection geral holds then
    // (a connection opened anew, or geral itself made again, leaves none of the old one)
    for (auto *p : {&m_principal, &m_notas, &m_trafego, &m_noservidor})
        p->reset();
}

Reparacao::Saida Reparacao::roda(const QString &texto, Classe classe, Passo passo, QString &erro)
{
    Presenca *p = passo == Passo::Reparo ? presenca(classe) : nullptr;
    bool passada = false;
    if (p) {
        try {
            const QString indice = indicecriado(texto).toUpper();
            passada = p->decide(texto) || (!indice.isEmpty() && m_apagados.contains(indice));
        } catch (const std::exception &) {
            // a catalogue that cannot be read decides nothing
            p = nullptr;
        }
    }
    bool ok = false;
    if (!passada) {
        switch (classe) {
        case Classe::Local:
        case Classe::DifundeSucesso:
        case Classe::DifundeSempre:
            ok = gravabanco(passo == Passo::Base && geral->tipobancodedados == 2 ? mudatipo(texto)
                                                                                 : texto);
            break;
        case Classe::Bloco:
            ok = gravacaodebloco(texto);
            break;
        case Classe::Notas:
            ok = executascript(texto);
            break;
        case Classe::Servidor: {
            TConexao *proprio = servidor();
            QString motivo;
            const QString completo =
                modificamantendo(proprio ? *proprio : geral->pdv, texto, motivo);
            if (completo.isEmpty()) {
                erro = "a definição da coluna não pôde ser lida: " + motivo;
                break;
            }
            ok = proprio ? gravaservidornaconexao(*proprio, completo) : gravaservidor(completo);
            break;
        }
        case Classe::Trafego:
            ok = executatrafego(texto);
            break;
        }
        if (!ok && erro.isEmpty()) erro = ultimafalhagravacao();
        if (ok && p) p->aplica(texto);
    }
    // A template has no stations to tell.
    if (passo == Passo::Reparo && m_difusao &&
        (classe == Classe::DifundeSempre || (ok && classe == Classe::DifundeSucesso)))
        m_difusao(texto);
    return passada ? Saida::Passada : ok ? Saida::Feita : Saida::Falhou;
}

bool Reparacao::executa(const QString &sql, Classe classe, Resultado &r, const QString &origem)
{
    QString erro;
    switch (roda(sql, classe, Passo::Reparo, erro)) {
    case Saida::Feita:
        ++r.executadas;
        return true;
    case Saida::Passada:
        ++r.passadas;
        return false;
    case Saida::Falhou:
        ++r.executadas;
        r.falhas.push_back({origem, sql, erro});
        return false;
    }
    return false;
}

int Reparacao::recriacao(const Lista &l, size_t k) const
{
    static const QRegularExpression apaga(R"(^\s*DROP\s+(PROCEDURE|TRIGGER)\s+([^\s;]+)\s*;?\s*$)",
                                          QRegularExpression::CaseInsensitiveOption);
    const Instrucao &i = l.instrucoes[k];
    const auto m = apaga.match(i.texto);
    if (i.tipo != Tipo::Sql || !m.hasMatch()) return -1;
    const QRegularExpression recria(R"(^\s*CREATE\s+OR\s+ALTER\s+)" + m.captured(1) + R"(\s+)" +
                                        QRegularExpression::escape(m.captured(2)) + R"((\s|\())",
                                    QRegularExpression::CaseInsensitiveOption);
    const int dialeto = dialetoatual();
    for (size_t j = k + 1; j < l.instrucoes.size(); ++j) {
        const Instrucao &o = l.instrucoes[j];
        if (o.valePara(dialeto) && !o.modelo && recria.match(o.texto).hasMatch()) return int(j);
    }
    return -1;
}

bool Reparacao::recriadasiguais(const Lista &l)
{
    // All or none: one object of the list dropped while another that reads it stays would
    // make its drop fail.
    const int dialeto = dialetoatual();
    bool alguma = false;
    for (size_t k = 0; k < l.instrucoes.size(); ++k) {
        if (!l.instrucoes[k].valePara(dialeto)) continue;
        const int j = recriacao(l, k);
        if (j < 0) continue;
        alguma = true;
        Presenca *p = presenca(l.instrucoes[k].classe);
        const Instrucao &o = l.instrucoes[size_t(j)];
        try {
            if (!p || presenca(o.classe) != p || !p->decide(o.texto)) return false;
        } catch (const std::exception &) {
            return false;
        }
    }
    return alguma;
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
    if (passo == Passo::Reparo && m_passagem && !m_apagadosfixos) {
        m_apagados.clear();
        defineapagados(listas);
        m_apagadosfixos = false;
    }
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
        if (!entra(i, passo,
                   i.classe == Classe::Servidor && passo == Passo::Reparo ? dialetode(i.classe)
                                                                          : dialeto))
            return false;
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
        // the list's dropped and remade procedures and triggers are all as it asks
        std::optional<bool> iguais;
        for (size_t k = 0; k < l.instrucoes.size(); ++k) {
            const Instrucao &i = l.instrucoes[k];
            if (i.tipo == Tipo::Legenda) {
                if (passo == Passo::Reparo && m_legenda && i.valePara(dialeto)) m_legenda(i.texto);
                continue;
            }
            if (!vai(i)) continue;
            // a key dropped to be made again as it is, a trigger switched off and on: neither
            // is sent
            if (passo == Passo::Reparo && k + 1 < l.instrucoes.size() &&
                l.instrucoes[k + 1].tipo == Tipo::Sql && l.instrucoes[k + 1].classe == i.classe) {
                Presenca *p = presenca(i.classe);
                bool mesma = false;
                try {
                    mesma = p && p->nadamuda(i.texto, l.instrucoes[k + 1].texto);
                } catch (const std::exception &) {
                }
                if (mesma) {
                    if (i.classe == Classe::DifundeSempre && m_difusao) {
                        m_difusao(i.texto);
                        m_difusao(l.instrucoes[k + 1].texto);
                    }
                    r.passadas += 2;
                    ++k;
                    for (int vez = 0; vez < 2; ++vez)
                        if (m_progresso) m_progresso(++feitas, total, l.nome);
                    continue;
                }
            }
            if (passo == Passo::Reparo && recriacao(l, k) >= 0) {
                if (!iguais) iguais = recriadasiguais(l);
            }
            if (passo == Passo::Reparo && iguais.value_or(false) && recriacao(l, k) >= 0) {
                // a procedure or trigger dropped to be made again as it is further down: the
                // drop is not sent (and its making again is then passed over too)
                if (i.classe == Classe::DifundeSempre && m_difusao) m_difusao(i.texto);
                ++r.passadas;
                if (m_progresso) m_progresso(++feitas, total, l.nome);
                continue;
            }
            if (i.tipo == Tipo::ContadoresLoja) {
                rodacontadores(i, r);
            } else if (i.tipo == Tipo::Reconstroi) {
                reconstroi(i.texto, i.origem);
            } else {
                QString erro;
                const Saida saida = roda(i.texto, i.classe, passo, erro);
                const bool ok = saida == Saida::Feita;
                if (saida == Saida::Passada) {
                    ++r.passadas;
                } else {
                    ++r.executadas;
                    if (!ok) r.falhas.push_back({i.origem, i.texto, erro});
                }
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
