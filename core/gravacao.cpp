#include "gravacao.h"

#include "erros.h"
#include "logs.h"
#include "mensagens.h"
#include "script.h"
#include "sqltext.h"
#include "transacaoconexao.h"
#include "ugeral.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <algorithm>
#include <thread>

namespace {

QString ultimaFalha;
bool contagemDiferente = false;

// What a guarded statement raises when it changed another number of rows than it expected.
struct LinhasDiferentes : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Keeps the first attempt's failure of a writer call and hands back whether it succeeded.
ResultadoGravacao anota(const QString &primeira, bool sucesso)
{
    ultimaFalha = sucesso ? QString() : primeira;
    return sucesso ? ResultadoGravacao::gravado() : ResultadoGravacao::falhou(primeira);
}

QString textofalha(const std::exception &e)
{
    const QString t = textoerro(e);
    return t.isEmpty() ? QStringLiteral("erro desconhecido") : t;
}

// The main connection, connected; null, with the failure kept, when it cannot be had.
TConexao *principal()
{
    if (!geral) {
        ultimaFalha = QStringLiteral("sem módulo de dados");
        return nullptr;
    }
    try {
        geral->conexao.conecta();
    } catch (const std::exception &e) {
        ultimaFalha = textofalha(e);
        return nullptr;
    }
    return &geral->conexao;
}

// Runs `trabalho` inside a transaction of its own on `c` and commits; on any failure rolls
// that transaction back and gives the failure text. An empty text means success. A writer
// called while somebody else's transaction is open on the connection runs nothing: its
// commit would be theirs to give. The refusal goes to the error log, since only a mistake in
// the program gets there.
// `nacommit`, when given, tells a failure of the commit itself apart: its answer may have been
// lost with the connection after the server committed, and the work may be there.
template<class F> QString natransacao(TConexao &c, F &&trabalho, bool *nacommit = nullptr)
{
    if (nacommit) *nacommit = false;
    try {
        c.iniciaTransacao();
    } catch (const std::exception &e) {
        const QString t = textofalha(e);
        if (c.emTransacao()) gravalog(QStringLiteral("Gravação recusada: ") + t);
        return t;
    }
    try {
        trabalho();
        if (nacommit) *nacommit = true;
        c.commit();
        if (nacommit) *nacommit = false;
        return {};
    } catch (const std::exception &e) {
        try {
            c.rollback();
        } catch (...) {
        }
        return textofalha(e);
    } catch (...) {
        try {
            c.rollback();
        } catch (...) {
        }
        return QStringLiteral("erro desconhecido");
    }
}

// Runs `tentativa` again while it fails on a lock conflict (a till beside this one, the
// traffic program or the back office changing the same row), for as long as the lock
// limit, each after a short pause of its own so that two writers do not meet again. A wait
// that ran out has used the limit up and is not repeated. The failure given is the cause: the
// first that was no conflict, or else the last conflict; conflicts that took the whole limit
// (while waits have one) are told as a wait that ran out, whichever text the engine gave the last (its own lock
// timer may end a wait a little before the limit, with the bare conflict's text).
template<class F> QString comnovastentativas(F &&tentativa)
{
    QElapsedTimer relogio;
    relogio.start();
    const int prazo = prazosconexao().bloqueio;
    const qint64 limite = qint64(prazo) * 1000;
    for (int n = 1;; ++n) {
        const QString falha = tentativa();
        if (falha.isEmpty() || !conflitobloqueio(falha)) return falha;
        if (relogio.elapsed() >= limite)
            return prazo > 0 && !esperasemprazo() ? textoesperabloqueio(prazo) : falha;
        if (n >= 100) return falha;
        std::this_thread::sleep_for(std::chrono::milliseconds(
            1 + QRandomGenerator::global()->bounded(std::min(5 * n, 50))));
    }
}

QString direto(TConexao &c, const QString &sql, bool *nacommit = nullptr)
{
    return comnovastentativas([&] { return natransacao(c, [&] { c.executa(sql); }, nacommit); });
}

QString pelocomando(Dataset &comando, const QString &sql, bool *nacommit = nullptr)
{
    TConexao &c = *comando.conexao();
    return natransacao(
        c,
        [&] {
            comando.close();
            comando.setSql(sql);
            comando.execSql();
            comando.close();
        },
        nacommit);
}

// The till's one state row, which the till, the traffic program and the back office all
// change: a block that changes it takes it at the start of its transaction, so that a change
// committed by another while the block runs cannot make the block fail (a transaction sees
// the database as it stood when it began). Firebird only; a database without the table
// passes over it.
void travaflags(TConexao &c)
{
    if (c.ehMySql()) return;
    try {
        c.travalinhas(QStringLiteral("select fechoupdv from flags with lock"));
    } catch (const ErroBanco &e) {
        if (conflitobloqueio(e.mensagem())) throw;
    }
}

bool mudaflags(const QString &texto)
{
    return texto.contains(QLatin1String("update flags"), Qt::CaseInsensitive);
}

// Whether a block must take the flags row first: it changes the row after other statements.
// A block that begins with its change of flags takes the row there, and needs no lock, which
// Firebird keeps as a new version of the row, a page more to write through to the disk (the
// sale's item, written some thousand times a day, begins so).
bool travaantes(const QStringList &instrucoes)
{
    return std::any_of(instrucoes.begin() + std::min<qsizetype>(1, instrucoes.size()),
                       instrucoes.end(), mudaflags);
}

QString porscript(TConexao &c, const QString &script)
{
    const QStringList instrucoes = dividescript(script);
    const bool flags = travaantes(instrucoes);
    return comnovastentativas([&] {
        return natransacao(c, [&] {
            if (flags) travaflags(c);
            for (const QString &instrucao : instrucoes)
                c.executa(instrucao);
        });
    });
}

} // namespace

void defineganchogravacao(GanchoGravacao g)
{
    TConexao::defineGancho(std::move(g));
}

void defineganchoconfirmacao(GanchoConfirmacao g)
{
    TConexao::defineGanchoConfirmacao(std::move(g));
}

QString ultimafalhagravacao()
{
    return ultimaFalha;
}

void anotafalhagravacao(const QString &falha)
{
    ultimaFalha = falha.isEmpty() ? QStringLiteral("erro desconhecido") : falha;
}

namespace {

// The words of a Firebird text in the MySQL dialect.
QString palavrasmysql(QString saida)
{
    // Plain, case-sensitive replacements in this order: the Firebird texts are written in
    // lower case, and an upper-case spelling is meant to reach MySQL as it stands.
    static const std::pair<const char *, const char *> trocas[] = {
        {"iif", "if"},
        {"as float", "as decimal(15,4)"},
        {"as numeric", "as decimal"},
        {"double precision", "decimal(15,4)"},
        {"as integer", "as unsigned"},
        {"descending", "desc"},
        {"ascending", "asc"},
        {"trunc(", "truncate("},
        {"create or alter view", "create or replace view"},
    };
    for (const auto &[de, para] : trocas)
        saida.replace(QLatin1String(de), QLatin1String(para));
    return saida;
}

} // namespace

QString paraaconexao(TConexao &c, const QString &sql)
{
    c.conecta();
    return c.ehMySql() ? textomysql(sql) : sql;
}

QString dialetodaconexao(TConexao &c, const QString &sql)
{
    c.conecta();
    // A Firebird connection never receives MySQL text, whatever dialect a form switched to.
    return c.ehMySql() ? traduzsql(sql) : sql;
}

QString traduzparaaconexao(TConexao &c, const QString &sql)
{
    return paraaconexao(c, dialetodaconexao(c, sql));
}

void abretraduzido(Dataset &d, const QString &sql)
{
    if (!d.conexao()) throw ErroBanco(QStringLiteral("%1: sem conexão").arg(d.nome()));
    d.open(dialetodaconexao(*d.conexao(), sql));
}

void traduzsql(const QString &entrada, QString &saida)
{
    // The literals' backslashes are doubled where the text meets its connection (the reads,
    // the writers): doubled here too, a text going to the server would be doubled twice.
    saida = geral && geral->tipobancodedados == 2 ? palavrasmysql(entrada) : entrada;
}

QString traduzsql(const QString &sql)
{
    QString saida;
    traduzsql(sql, saida);
    return saida;
}

ResultadoGravacao gravabanco(const QString &sql)
{
    if (!geral) return anota(QStringLiteral("sem módulo de dados"), false);
    try {
        geral->conexao.conecta();
    } catch (const std::exception &e) {
        return anota(textoerro(e), false);
    }
    const QString texto = traduzparaaconexao(geral->conexao, sql);
    const QString falha = direto(geral->conexao, texto);
    if (falha.isEmpty()) return anota({}, true);
    // A row still held after the retries would only make the operator wait once more.
    if (conflitobloqueio(falha)) return anota(falha, false);
    return anota(falha, pelocomando(geral->sqlgrava, texto).isEmpty());
}

bool gravabancovalores(const QString &sql, const QVariantList &valores)
{
    TConexao *conexao = principal();
    if (!conexao) return false;
    TConexao &c = *conexao;
    const QString texto = traduzparaaconexao(c, sql);
    const QString falha =
        comnovastentativas([&] { return natransacao(c, [&] { c.executa(texto, valores); }); });
    return anota(falha, falha.isEmpty());
}

ResultadoGravacao gravabancojunto(const QString &sql, const QStringList &seguintes)
{
    return gravabancojunto(sql, std::function<QStringList()>([&] { return seguintes; }));
}

ResultadoGravacao gravabancojunto(const QString &sql, const std::function<QStringList()> &seguintes)
{
    TConexao *conexao = principal();
    if (!conexao) return ResultadoGravacao::falhou(ultimaFalha);
    TConexao &c = *conexao;
    const bool mysql = c.ehMySql();
    const QString falha = natransacao(c, [&] {
        c.executa(traduzparaaconexao(c, sql));
        for (const QString &s : seguintes())
            c.executa(mysql ? textomysql(s) : s);
    });
    return anota(falha, falha.isEmpty());
}

ResultadoGravacao gravacaodeblocosemaviso(const QString &bloco)
{
    if (!geral) return anota(QStringLiteral("sem módulo de dados"), false);
    QString texto;
    try {
        texto = paraaconexao(geral->conexao, bloco);
    } catch (const std::exception &e) {
        return anota(textofalha(e), false);
    }
    // A second attempt, statement by statement in one transaction as the first: the block as
    // one statement would only fail on its second statement and hide the cause. The operator
    // is told the first attempt's failure.
    const QString falha = porscript(*geral->gravabloco, texto);
    if (falha.isEmpty()) return anota({}, true);
    if (conflitobloqueio(falha)) return anota(falha, false);
    return anota(falha, porscript(*geral->gravabloco, texto).isEmpty());
}

QString gravanaconexao(TConexao &conexao, const QStringList &instrucoes)
{
    return natransacao(conexao, [&] {
        for (const QString &instrucao : instrucoes)
            conexao.executa(conexao.ehMySql() ? textomysql(palavrasmysql(instrucao)) : instrucao);
    });
}

bool gravacaodebloco(const QString &bloco)
{
    if (gravacaodeblocosemaviso(bloco)) return true;
    if (geral) aviso(QStringLiteral("Erro na função gravação de bloco: ") + ultimaFalha);
    return false;
}

bool gravacaodeblocolido(const std::function<QString()> &monta,
                         const std::function<QString()> &depois)
{
    if (!geral) return anota(QStringLiteral("sem módulo de dados"), false);
    TConexao &c = geral->conexao;
    const auto tentativa = [&] {
        return comnovastentativas([&] {
            return natransacao(c, [&] {
                // a recorded sale closes the till over it in the same block
                travaflags(c);
                const auto roda = [&c](const QString &texto) {
                    for (const QString &instrucao : dividescript(paraaconexao(c, texto)))
                        c.executa(instrucao);
                };
                roda(monta());
                if (depois) roda(depois());
            });
        });
    };
    const QString falha = tentativa();
    if (falha.isEmpty()) return anota({}, true);
    if (!conflitobloqueio(falha) && tentativa().isEmpty()) return anota({}, true);
    aviso(QStringLiteral("Erro na função gravação de bloco: ") + falha);
    return anota(falha, false);
}

int TransacaoGravacao::exige(const QString &sql)
{
    return m_conexao.executa(m_conexao.ehMySql() ? textomysql(palavrasmysql(sql)) : sql);
}

bool TransacaoGravacao::tenta(const QString &sql)
{
    try {
        exige(sql);
        return true;
    } catch (const ErroBanco &e) {
        // a row held by another is not a failure of this statement: the whole waits its turn
        if (conflitobloqueio(e.mensagem())) throw;
        gravalog("Instrução passada na transação: " + e.mensagem() + "  texto: " + sql);
        return false;
    }
}

void TransacaoGravacao::exigeliteral(const QString &sql)
{
    m_conexao.executa(m_conexao.ehMySql() ? textomysql(sql) : sql);
}

namespace {

// What the work answered when it gave up by itself: rolled back, without a database failure.
struct Desistiu : std::runtime_error
{
    Desistiu()
        : std::runtime_error(std::string())
    {}
};

} // namespace

bool gravaemtransacao(const std::function<bool(TransacaoGravacao &)> &trabalho)
{
    TConexao *conexao = principal();
    if (!conexao) return false;
    return gravaemtransacao(*conexao, trabalho);
}

bool gravaemtransacao(TConexao &c, const std::function<bool(TransacaoGravacao &)> &trabalho)
{
    // on the server's connection the whole unit, its retries included, is one call
    ChamadaServidor chamada;
    try {
        c.conecta();
    } catch (const std::exception &e) {
        return anota(textofalha(e), false);
    }
    bool desistiu = false;
    const QString falha = comnovastentativas([&] {
        desistiu = false;
        return natransacao(c, [&] {
            TransacaoGravacao t(c);
            if (!trabalho(t)) {
                desistiu = true;
                throw Desistiu();
            }
        });
    });
    if (desistiu) return anota({}, false);
    return anota(falha, falha.isEmpty());
}

namespace {

bool confirmacaoPerdida = false;

// Whether the server holds what `existe` counts (its first column): 1 yes, 0 no, -1 unread.
int noservidor(const QString &existe)
{
    try {
        geral->pdv.conecta();
        Dataset d(&geral->pdv);
        d.open(existe);
        return !d.isEmpty() && d.field(0).asInteger() > 0 ? 1 : 0;
    } catch (const std::exception &e) {
        gravalog("Conferência no servidor: " + textofalha(e) + "  texto: " + existe);
        return -1;
    }
}

// A statement on the server, run a second time only where the first surely wrote nothing: a
// commit whose answer was lost (the connection gone as it committed) may have written it, so
// the server is asked with `existe` first, and without one nothing runs again.
ResultadoGravacao gravanoservidor(const QString &sql, const QString &existe)
{
    confirmacaoPerdida = false;
    if (!geral) return ResultadoGravacao::falhou(ultimaFalha);
    // both attempts are one call: once it ends without an answer the second is not made
    ChamadaServidor chamada;
    QString texto;
    try {
        texto = paraaconexao(geral->pdv, sql);
    } catch (const std::exception &e) {
        return anota(textofalha(e), false);
    }
    bool nacommit = false;
    const QString falha = direto(geral->pdv, texto, &nacommit);
    if (falha.isEmpty()) return anota({}, true);
    if (conflitobloqueio(falha)) return anota(falha, false);
    if (nacommit) {
        const int tem = existe.isEmpty() ? -1 : noservidor(existe);
        if (tem == 1) return anota({}, true);
        if (tem < 0) {
            confirmacaoPerdida = true;
            gravalog("Gravação no servidor sem confirmação: " + falha + "  texto: " + sql);
            return anota(falha, false);
        }
    }
    const bool gravou = pelocomando(geral->sqlgrava3, texto, &nacommit).isEmpty();
    confirmacaoPerdida = !gravou && nacommit;
    return anota(falha, gravou);
}

} // namespace

ResultadoGravacao gravaservidor(const QString &sql)
{
    return gravanoservidor(sql, {});
}

bool gravaservidorunico(const QString &sql, const QString &existe)
{
    return gravanoservidor(sql, existe);
}

bool confirmacaoservidorperdida()
{
    return confirmacaoPerdida;
}

bool gravaservidornaconexao(TConexao &conexao, const QString &sql)
{
    ChamadaServidor chamada;
    QString texto;
    try {
        texto = paraaconexao(conexao, sql);
    } catch (const std::exception &e) {
        return anota(textofalha(e), false);
    }
    const QString falha = direto(conexao, texto);
    if (falha.isEmpty()) return anota({}, true);
    if (conflitobloqueio(falha)) return anota(falha, false);
    return anota(falha, direto(conexao, texto).isEmpty());
}

bool gravaservidorcontando(const QList<InstrucaoContada> &instrucoes, QList<int> *linhas)
{
    contagemDiferente = false;
    confirmacaoPerdida = false;
    if (linhas) linhas->clear();
    if (!geral) return anota(QStringLiteral("sem módulo de dados"), false);
    TConexao &c = geral->pdv;
    ChamadaServidor chamada;
    try {
        c.conecta();
    } catch (const std::exception &e) {
        return anota(textofalha(e), false);
    }
    const bool mysql = c.ehMySql();
    QList<int> contadas;
    bool nacommit = false;
    const QString falha = comnovastentativas([&] {
        contadas.clear();
        contagemDiferente = false;
        return natransacao(
            c,
            [&] {
                for (const InstrucaoContada &i : instrucoes) {
                    const int n = c.executa(mysql ? textomysql(i.sql) : i.sql);
                    contadas << n;
                    if (i.esperadas >= 0 && n != i.esperadas) {
                        contagemDiferente = true;
                        throw LinhasDiferentes(
                            QStringLiteral("a instrução alterou %1 registro(s), esperava %2: %3")
                                .arg(n)
                                .arg(i.esperadas)
                                .arg(i.sql)
                                .toStdString());
                    }
                }
            },
            &nacommit);
    });
    if (linhas) *linhas = contadas;
    confirmacaoPerdida = !falha.isEmpty() && nacommit;
    return anota(falha, falha.isEmpty());
}

bool linhasdiferentes()
{
    return contagemDiferente;
}

bool executascript(const QString &sql)
{
    if (!geral) return false;
    TConexao &alvo = geral->tipobancodedados == 1 ? geral->notas : geral->conexao;
    QString texto;
    try {
        texto = paraaconexao(alvo, sql);
    } catch (const std::exception &e) {
        return anota(textofalha(e), false);
    }
    const QString falha = direto(alvo, texto);
    if (falha.isEmpty()) return anota({}, true);
    if (porscript(*geral->gravabloconotas, texto + ";").isEmpty()) return anota({}, true);
    return anota(falha, pelocomando(geral->sqlgravanotas, texto).isEmpty());
}

bool executatrafego(const QString &sql)
{
    if (!geral) return false;
    const QString falha = direto(geral->trafego, sql);
    if (falha.isEmpty()) return anota({}, true);
    return anota(falha, pelocomando(geral->sqlgravatrafego, sql).isEmpty());
}
