#include "leituradireta.h"

#include <ibase.h>

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlDriver>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

namespace leituradireta {

namespace {

// The transaction of the reads: it writes nothing and sees what was committed before each
// statement, so it never waits on a writer. Firebird counts a read-only, read-committed
// transaction committed from its start, so one kept open holds back neither the garbage
// collection nor the oldest active transaction; kept from one read to the next, it spares
// each read the two pages a transaction's start and end write through to the disk.
const char tpbleitura[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                           isc_tpb_rec_version, isc_tpb_wait};

// The connection's character set (the connections are opened with lc_ctype UTF8).
constexpr short utf8 = 4;

QString textostatus(const ISC_STATUS *status)
{
    QString t;
    char buf[512];
    const ISC_STATUS *p = status;
    while (fb_interpret(buf, sizeof buf, &p)) {
        if (!t.isEmpty()) t += QLatin1String(" - ");
        t += QString::fromUtf8(buf);
    }
    return t;
}

bool falhou(const ISC_STATUS *status)
{
    return status[0] == 1 && status[1] != 0;
}

struct Sqlda
{
    std::unique_ptr<char[]> memoria;
    XSQLDA *da = nullptr;
    void cria(short n)
    {
        const size_t tamanho = XSQLDA_LENGTH(std::max<short>(n, 1));
        memoria = std::make_unique<char[]>(tamanho);
        std::memset(memoria.get(), 0, tamanho);
        da = reinterpret_cast<XSQLDA *>(memoria.get());
        da->version = SQLDA_VERSION1;
        da->sqln = std::max<short>(n, 1);
    }
};

// A prepared statement kept between reads: its handle, the columns it gives and room for
// one row of them.
struct Preparada
{
    isc_stmt_handle stmt = 0;
    Sqlda saida;
    Sqlda entrada;
    std::vector<std::vector<char>> buffers;
    std::vector<short> indicadores;
    QStringList nomes;
    std::vector<QMetaType> tipos;
    std::vector<int> tamanhos;
    // The type, scale and size the statement declares for each of its marks (the execution
    // sends every value as text, over what the description said).
    struct Marca
    {
        short tipo, escala;
        int caracteres; // a text's declared size; 0 for the others
    };
    std::vector<Marca> marcas;
};

// What each connection keeps, by its attachment: the reading transaction and the statements
// prepared in it.
struct Leituras
{
    isc_tr_handle tr = 0;
    std::map<QString, std::unique_ptr<Preparada>> preparadas;
};
QMutex mutex;
std::map<isc_db_handle, Leituras> porconexao;

bool handle(QSqlDatabase db, isc_db_handle &h)
{
    if (!db.isOpen() || !db.driver()) return false;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || v.metaType().sizeOf() != int(sizeof(isc_db_handle))) return false;
    std::memcpy(&h, v.constData(), sizeof h);
    return h != 0;
}

void libera(Preparada &p)
{
    if (!p.stmt) return;
    ISC_STATUS_ARRAY status{};
    isc_dsql_free_statement(status, &p.stmt, DSQL_drop);
    p.stmt = 0;
}

// Ends the reading transaction of a connection; the next read starts another.
void terminatransacao(Leituras &l)
{
    if (!l.tr) return;
    ISC_STATUS_ARRAY status{};
    if (isc_commit_transaction(status, &l.tr)) isc_rollback_transaction(status, &l.tr);
    l.tr = 0;
}

// Frees the statements of a connection and ends its reading transaction.
void encerra(Leituras &l)
{
    for (auto &[_, p] : l.preparadas)
        libera(*p);
    l.preparadas.clear();
    terminatransacao(l);
}

QMetaType tipo(const XSQLVAR &v)
{
    const bool escala = v.sqlscale < 0;
    switch (v.sqltype & ~1) {
    case SQL_SHORT:
    case SQL_LONG:
        return QMetaType(escala ? QMetaType::Double : QMetaType::Int);
    case SQL_INT64:
        return QMetaType(escala ? QMetaType::Double : QMetaType::LongLong);
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return QMetaType(QMetaType::Double);
    case SQL_TIMESTAMP:
        return QMetaType(QMetaType::QDateTime);
    case SQL_TYPE_TIME:
        return QMetaType(QMetaType::QTime);
    case SQL_TYPE_DATE:
        return QMetaType(QMetaType::QDate);
    case SQL_TEXT:
    case SQL_VARYING:
        return QMetaType(QMetaType::QString);
    case SQL_BLOB:
        return QMetaType(QMetaType::QByteArray);
    case SQL_BOOLEAN:
        return QMetaType(QMetaType::Bool);
    default:
        return {};
    }
}

// The size a CHAR or VARCHAR column declares, in characters: its room is in bytes of the
// character set it comes in (the connection's UTF-8; a column in none, NONE or OCTETS, comes
// as stored, a byte a character).
int caracteresdeclarados(const XSQLVAR &v)
{
    const short t = short(v.sqltype & ~1);
    if (t != SQL_TEXT && t != SQL_VARYING) return 0;
    int bytes = 1;
    switch (v.sqlsubtype & 0xff) {
    case 3: // UNICODE_FSS
        bytes = 3;
        break;
    case utf8:
    case 69: // GB18030
        bytes = 4;
        break;
    case 5:  // SJIS_0208
    case 6:  // EUCJ_0208
    case 44: // KSC_5601
    case 56: // BIG_5
    case 57: // GB_2312
    case 67: // CP943C
    case 68: // GBK
        bytes = 2;
        break;
    default:
        break;
    }
    return v.sqllen / bytes;
}

// A scaled integer as Qt's driver gives it when asked for high precision: the double of the
// value written as text (so "1.5", "-1e-04").
QVariant escalado(qint64 valor, short escala)
{
    return QVariant(double(valor) * std::pow(10.0, double(escala))).toString();
}

QByteArray leblob(isc_db_handle db, isc_tr_handle tr, ISC_QUAD id, ISC_STATUS *status)
{
    isc_blob_handle blob = 0;
    QByteArray dados;
    if (isc_open_blob2(status, &db, &tr, &blob, &id, 0, nullptr)) return dados;
    char buf[16384];
    unsigned short lidos = 0;
    for (;;) {
        const ISC_STATUS r = isc_get_segment(status, &blob, &lidos, sizeof buf, buf);
        if (r != 0 && r != isc_segment) break;
        dados.append(buf, lidos);
    }
    ISC_STATUS_ARRAY fecha{};
    isc_close_blob(fecha, &blob);
    if (status[1] == isc_segstr_eof) status[0] = status[1] = 0;
    return dados;
}

QVariant valor(const XSQLVAR &v, isc_db_handle db, isc_tr_handle tr, ISC_STATUS *status)
{
    const QMetaType t = tipo(v);
    // A null of a column read as a double comes as a null text, as Qt's driver gives it when
    // asked for high precision.
    if ((v.sqltype & 1) && v.sqlind && *v.sqlind)
        return QVariant(t.id() == QMetaType::Double ? QMetaType(QMetaType::QString) : t);
    const char *buf = v.sqldata;
    switch (v.sqltype & ~1) {
    case SQL_SHORT: {
        const short n = *reinterpret_cast<const short *>(buf);
        return v.sqlscale < 0 ? escalado(n, v.sqlscale) : QVariant(int(n));
    }
    case SQL_LONG: {
        const ISC_LONG n = *reinterpret_cast<const ISC_LONG *>(buf);
        return v.sqlscale < 0 ? escalado(n, v.sqlscale) : QVariant(int(n));
    }
    case SQL_INT64: {
        const ISC_INT64 n = *reinterpret_cast<const ISC_INT64 *>(buf);
        return v.sqlscale < 0 ? escalado(n, v.sqlscale) : QVariant(qlonglong(n));
    }
    case SQL_FLOAT:
        return QVariant(double(*reinterpret_cast<const float *>(buf)));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return QVariant(*reinterpret_cast<const double *>(buf));
    case SQL_TIMESTAMP: {
        const auto *ts = reinterpret_cast<const ISC_TIMESTAMP *>(buf);
        return QDateTime(QDate(1858, 11, 17).addDays(ts->timestamp_date),
                         QTime(0, 0).addMSecs(int(ts->timestamp_time / 10)));
    }
    case SQL_TYPE_TIME:
        return QTime(0, 0).addMSecs(int(*reinterpret_cast<const ISC_TIME *>(buf) / 10));
    case SQL_TYPE_DATE:
        return QDate(1858, 11, 17).addDays(*reinterpret_cast<const ISC_DATE *>(buf));
    case SQL_TEXT:
        return QString::fromUtf8(buf, v.sqllen);
    case SQL_VARYING:
        return QString::fromUtf8(buf + sizeof(short), *reinterpret_cast<const short *>(buf));
    case SQL_BLOB:
        return leblob(db, tr, *reinterpret_cast<const ISC_QUAD *>(buf), status);
    case SQL_BOOLEAN:
        return QVariant(*reinterpret_cast<const FB_BOOLEAN *>(buf) != FB_FALSE);
    default:
        return {};
    }
}

// Prepares `forma` and makes room for its rows; null, with the reason, when it cannot be read
// this way.
std::unique_ptr<Preparada>
prepara(isc_db_handle &db, isc_tr_handle &tr, const QString &forma, QString &erro)
{
    ISC_STATUS_ARRAY status{};
    auto p = std::make_unique<Preparada>();
    if (isc_dsql_allocate_statement(status, &db, &p->stmt)) {
        erro = textostatus(status);
        return nullptr;
    }
    const QByteArray sql = forma.toUtf8();
    p->saida.cria(64);
    if (isc_dsql_prepare(status, &tr, &p->stmt, 0, sql.constData(), SQL_DIALECT_V6, p->saida.da)) {
        erro = textostatus(status);
        libera(*p);
        return nullptr;
    }
    // Only a plain SELECT: a procedure or a statement that writes goes the ordinary way.
    const char pedido[] = {isc_info_sql_stmt_type};
    char resposta[16] = {};
    if (isc_dsql_sql_info(status, &p->stmt, sizeof pedido, pedido, sizeof resposta, resposta) ||
        resposta[0] != isc_info_sql_stmt_type ||
        isc_vax_integer(resposta + 3, isc_vax_integer(resposta + 1, 2)) !=
            isc_info_sql_stmt_select) {
        erro = QStringLiteral("não é uma consulta");
        libera(*p);
        return nullptr;
    }
    if (p->saida.da->sqld > p->saida.da->sqln) {
        p->saida.cria(p->saida.da->sqld);
        if (isc_dsql_describe(status, &p->stmt, SQL_DIALECT_V6, p->saida.da)) {
            erro = textostatus(status);
            libera(*p);
            return nullptr;
        }
    }
    XSQLDA *o = p->saida.da;
    p->buffers.resize(size_t(o->sqld));
    p->indicadores.assign(size_t(o->sqld), 0);
    for (int i = 0; i < o->sqld; ++i) {
        XSQLVAR &v = o->sqlvar[i];
        const QMetaType t = tipo(v);
        if (!t.isValid()) {
            erro = QStringLiteral("coluna de tipo não lido");
            libera(*p);
            return nullptr;
        }
        size_t tamanho = size_t(v.sqllen);
        if ((v.sqltype & ~1) == SQL_VARYING) tamanho += sizeof(short);
        p->buffers[size_t(i)].assign(std::max<size_t>(tamanho, 8), 0);
        v.sqldata = p->buffers[size_t(i)].data();
        v.sqlind = &p->indicadores[size_t(i)];
        p->nomes << QString::fromUtf8(v.aliasname, v.aliasname_length);
        p->tipos.push_back(t);
        p->tamanhos.push_back(caracteresdeclarados(v));
    }
    p->entrada.cria(8);
    if (isc_dsql_describe_bind(status, &p->stmt, SQL_DIALECT_V6, p->entrada.da)) {
        erro = textostatus(status);
        libera(*p);
        return nullptr;
    }
    if (p->entrada.da->sqld > p->entrada.da->sqln) {
        p->entrada.cria(p->entrada.da->sqld);
        if (isc_dsql_describe_bind(status, &p->stmt, SQL_DIALECT_V6, p->entrada.da)) {
            erro = textostatus(status);
            libera(*p);
            return nullptr;
        }
    }
    for (int i = 0; i < p->entrada.da->sqld; ++i) {
        const XSQLVAR &v = p->entrada.da->sqlvar[i];
        p->marcas.push_back({short(v.sqltype & ~1), v.sqlscale, caracteresdeclarados(v)});
    }
    return p;
}

// How a value fits its mark.
enum class Cabe {
    sim,     // the engine takes it
    nunca,   // a number mark given a text that is no number, or one beyond the column's range
    literal, // a text longer than its mark, which the engine refuses as a value but not as a
             // literal: the mark may stand beside a wider column ("a=? or b=?") or in a pattern
};

// Whether the text `valor` converts to a mark of `tipo` and `escala` without the engine
// refusing it. A number column compared with a text that is no number (a code typed with a
// letter in it, or one too long for the column) can equal nothing, and the engine would fail
// the whole statement over it: such a statement finds nothing, decided before it runs. A text
// longer than its mark is read with the values as literals, which the engine compares as they
// are. What this cannot tell (an exponent, a date) goes to the engine, whose refusal is a
// failure.
Cabe cabe(short tipo, short escala, int caracteres, const QString &valor)
{
    static const QRegularExpression numero(QStringLiteral(R"(^\s*([+-]?)(\d*)(?:\.(\d*))?\s*$)"));
    static const QRegularExpression exponencial(
        QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)[eE][+-]?\d+\s*$)"));
    const auto ehnumero = [&](QRegularExpressionMatch &m) {
        m = numero.match(valor);
        return m.hasMatch() && !(m.captured(2).isEmpty() && m.captured(3).isEmpty());
    };
    QRegularExpressionMatch m;
    switch (tipo) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        if (exponencial.match(valor).hasMatch()) return Cabe::sim;
        if (!ehnumero(m)) return Cabe::nunca;
        // The stored integer: the whole part and as many decimals as the scale keeps.
        QString inteiro = m.captured(2) + m.captured(3).left(-escala).leftJustified(-escala, u'0');
        while (inteiro.size() > 1 && inteiro.front() == u'0')
            inteiro.remove(0, 1);
        const bool negativo = m.captured(1) == QLatin1String("-");
        const char *limite = tipo == SQL_SHORT ? (negativo ? "32768" : "32767")
                             : tipo == SQL_LONG
                                 ? (negativo ? "2147483648" : "2147483647")
                                 : (negativo ? "9223372036854775808" : "9223372036854775807");
        const QString l = QString::fromLatin1(limite);
        return inteiro.size() < l.size() || (inteiro.size() == l.size() && inteiro <= l)
                   ? Cabe::sim
                   : Cabe::nunca;
    }
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return exponencial.match(valor).hasMatch() || ehnumero(m) ? Cabe::sim : Cabe::nunca;
    case SQL_TEXT:
    case SQL_VARYING: {
        // blanks at the end aside, as the engine compares
        qsizetype n = valor.size();
        while (n > 0 && valor[n - 1] == u' ')
            --n;
        return caracteres <= 0 || valor.left(n).toUcs4().size() <= caracteres ? Cabe::sim
                                                                              : Cabe::literal;
    }
    default:
        return Cabe::sim;
    }
}

// How the values fit the statement's marks: a value that never fits decides the statement,
// whatever the others.
Cabe cabem(const Preparada &p, const QStringList &valores)
{
    Cabe todos = Cabe::sim;
    for (size_t i = 0; i < p.marcas.size() && i < size_t(valores.size()); ++i)
        switch (cabe(p.marcas[i].tipo, p.marcas[i].escala, p.marcas[i].caracteres,
                     valores[qsizetype(i)])) {
        case Cabe::nunca:
            return Cabe::nunca;
        case Cabe::literal:
            todos = Cabe::literal;
            break;
        case Cabe::sim:
            break;
        }
    return todos;
}

// The columns of `p` and no row.
Resultado semlinhas(const Preparada &p)
{
    Resultado r;
    r.nomes = p.nomes;
    r.tipos = p.tipos;
    r.tamanhos = p.tamanhos;
    return r;
}

// Runs the prepared statement in `tr` and hands its rows to `linha` as they are fetched, until
// it returns false. What `linha` raises closes the statement and goes on to the caller.
bool executa(Preparada &p,
             isc_db_handle &db,
             isc_tr_handle &tr,
             const QStringList &valores,
             const std::function<bool(std::vector<QVariant> &)> &linha,
             QString &erro,
             bool *aoexecutar = nullptr)
{
    if (aoexecutar) *aoexecutar = false;
    ISC_STATUS_ARRAY status{};
    XSQLDA *in = p.entrada.da;
    if (in->sqld != valores.size()) {
        erro = QStringLiteral("%1 valores para %2 marcas").arg(valores.size()).arg(in->sqld);
        return false;
    }
    std::vector<QByteArray> textos;
    textos.reserve(size_t(valores.size()));
    short naonulo = 0;
    for (int i = 0; i < in->sqld; ++i) {
        textos.push_back(valores[i].toUtf8());
        XSQLVAR &v = in->sqlvar[i];
        v.sqltype = SQL_TEXT + 1;
        v.sqlsubtype = utf8;
        v.sqlscale = 0;
        v.sqllen = short(textos.back().size());
        v.sqldata = const_cast<char *>(textos.back().constData());
        v.sqlind = &naonulo;
    }
    if (isc_dsql_execute(status, &tr, &p.stmt, SQL_DIALECT_V6, in->sqld ? in : nullptr)) {
        erro = textostatus(status);
        if (aoexecutar) *aoexecutar = true;
        return false;
    }
    const auto fecha = [&p] {
        ISC_STATUS_ARRAY s{};
        isc_dsql_free_statement(s, &p.stmt, DSQL_close);
    };
    XSQLDA *o = p.saida.da;
    try {
        for (;;) {
            const ISC_STATUS f = isc_dsql_fetch(status, &p.stmt, SQL_DIALECT_V6, o);
            if (f == 100) break;
            if (f) {
                erro = textostatus(status);
                fecha();
                return false;
            }
            std::vector<QVariant> valoreslinha(size_t(o->sqld));
            for (int i = 0; i < o->sqld; ++i) {
                valoreslinha[size_t(i)] = valor(o->sqlvar[i], db, tr, status);
                if (falhou(status)) {
                    erro = textostatus(status);
                    fecha();
                    return false;
                }
            }
            if (!linha(valoreslinha)) break;
        }
    } catch (...) {
        fecha();
        throw;
    }
    fecha();
    return true;
}

// Runs the prepared statement and keeps its rows in `r`.
bool executa(Preparada &p,
             isc_db_handle &db,
             isc_tr_handle &tr,
             const QStringList &valores,
             Resultado &r,
             QString &erro,
             bool *aoexecutar = nullptr)
{
    r.nomes = p.nomes;
    r.tipos = p.tipos;
    r.tamanhos = p.tamanhos;
    return executa(
        p, db, tr, valores,
        [&r](std::vector<QVariant> &linha) {
            r.linhas.push_back(std::move(linha));
            return true;
        },
        erro, aoexecutar);
}

// The statement of `forma` prepared in the connection's reading transaction, kept or new. A
// statement kept from before may no longer run (the schema changed under it), nor the
// transaction (the server lost it): `novamente` frees the one kept and ends the transaction
// first. Null, with the reason, when it cannot be prepared; `semtransacao` tells when not even
// the transaction could start.
Preparada *preparada(isc_db_handle h,
                     Leituras &l,
                     const QString &forma,
                     bool novamente,
                     QString &erro,
                     bool &semtransacao)
{
    semtransacao = false;
    if (novamente) {
        if (const auto velha = l.preparadas.find(forma); velha != l.preparadas.end()) {
            libera(*velha->second);
            l.preparadas.erase(velha);
        }
        terminatransacao(l);
    }
    ISC_STATUS_ARRAY status{};
    if (!l.tr &&
        isc_start_transaction(status, &l.tr, 1, &h, short(sizeof tpbleitura), tpbleitura)) {
        erro = textostatus(status);
        l.tr = 0;
        semtransacao = true;
        return nullptr;
    }
    auto it = l.preparadas.find(forma);
    if (it == l.preparadas.end()) {
        auto p = prepara(h, l.tr, forma, erro);
        if (!p) return nullptr;
        if (l.preparadas.size() >= 50) {
            for (auto &[_, velha] : l.preparadas)
                libera(*velha);
            l.preparadas.clear();
        }
        it = l.preparadas.emplace(forma, std::move(p)).first;
    }
    return it->second.get();
}

} // namespace

Leitura
le(QSqlDatabase db, const QString &forma, const QStringList &valores, Resultado &r, QString &erro)
{
    isc_db_handle h = 0;
    if (!handle(db, h)) {
        erro = QStringLiteral("sem conexão");
        return Leitura::outrocaminho;
    }
    QMutexLocker trava(&mutex);
    Leituras &l = porconexao[h];
    // A failure is tried once more on a statement prepared again in a new transaction.
    Leitura desfecho = Leitura::outrocaminho;
    for (int tentativa = 0; tentativa < 2; ++tentativa) {
        bool semtransacao = false;
        Preparada *p = preparada(h, l, forma, tentativa > 0, erro, semtransacao);
        if (!p) {
            if (semtransacao) return Leitura::falhou;
            desfecho = Leitura::outrocaminho;
            continue;
        }
        if (p->marcas.size() != size_t(valores.size())) {
            erro = QStringLiteral("%1 valores para %2 marcas")
                       .arg(valores.size())
                       .arg(p->marcas.size());
            return Leitura::outrocaminho;
        }
        switch (cabem(*p, valores)) {
        case Cabe::nunca:
            r = semlinhas(*p);
            return Leitura::lida;
        case Cabe::literal:
            erro = QStringLiteral("um texto maior que a sua marca");
            return Leitura::outrocaminho;
        case Cabe::sim:
            break;
        }
        r = Resultado();
        bool aoexecutar = false;
        if (executa(*p, h, l.tr, valores, r, erro, &aoexecutar)) return Leitura::lida;
        // The engine takes the values as it starts the statement, where the text's literals
        // (the ordinary way) may fare otherwise: that way reports whatever truly fails. A row
        // that fails is a failure.
        desfecho = aoexecutar ? Leitura::outrocaminho : Leitura::falhou;
    }
    return desfecho;
}

bool naocabem(QSqlDatabase db, const QString &forma, const QStringList &valores, Resultado &r)
{
    isc_db_handle h = 0;
    if (!handle(db, h)) return false;
    QMutexLocker trava(&mutex);
    Leituras &l = porconexao[h];
    QString erro;
    bool semtransacao = false;
    const Preparada *p = preparada(h, l, forma, false, erro, semtransacao);
    if (!p || p->marcas.size() != size_t(valores.size()) || cabem(*p, valores) != Cabe::nunca)
        return false;
    r = semlinhas(*p);
    return true;
}

namespace {

// percorre, telling `colunas` of the prepared statement.
bool percorrepreparada(QSqlDatabase db,
                       const QString &sql,
                       const std::function<void(const Preparada &)> &colunas,
                       const std::function<bool(std::vector<QVariant> &)> &linha,
                       QString &erro)
{
    isc_db_handle h = 0;
    if (!handle(db, h)) {
        erro = QStringLiteral("sem conexão");
        return false;
    }
    ISC_STATUS_ARRAY status{};
    isc_tr_handle tr = 0;
    if (isc_start_transaction(status, &tr, 1, &h, short(sizeof tpbleitura), tpbleitura)) {
        erro = textostatus(status);
        return false;
    }
    // Nothing of this transaction is ever kept, however the read ends.
    const auto termina = [&tr] {
        ISC_STATUS_ARRAY fim{};
        isc_rollback_transaction(fim, &tr);
    };
    bool ok = false;
    try {
        if (auto p = prepara(h, tr, sql, erro)) {
            try {
                colunas(*p);
                ok = executa(*p, h, tr, {}, linha, erro);
            } catch (...) {
                libera(*p);
                throw;
            }
            libera(*p);
        }
    } catch (...) {
        termina();
        throw;
    }
    termina();
    return ok;
}

} // namespace

bool percorre(
    QSqlDatabase db,
    const QString &sql,
    const std::function<void(const QStringList &, const std::vector<QMetaType> &)> &colunas,
    const std::function<bool(std::vector<QVariant> &)> &linha,
    QString &erro)
{
    return percorrepreparada(
        db, sql, [&colunas](const Preparada &p) { colunas(p.nomes, p.tipos); }, linha, erro);
}

bool lesomenteleitura(
    QSqlDatabase db, const QString &sql, Resultado &r, QString &erro, int limite, bool *sobrou)
{
    r = Resultado();
    if (sobrou) *sobrou = false;
    return percorrepreparada(
        db, sql,
        [&r](const Preparada &p) {
            r.nomes = p.nomes;
            r.tipos = p.tipos;
            r.tamanhos = p.tamanhos;
        },
        [&](std::vector<QVariant> &linha) {
            if (limite > 0 && int(r.linhas.size()) >= limite) {
                if (sobrou) *sobrou = true;
                return false;
            }
            r.linhas.push_back(std::move(linha));
            return true;
        },
        erro);
}

void esquece(QSqlDatabase db)
{
    isc_db_handle h = 0;
    if (!handle(db, h)) return;
    QMutexLocker trava(&mutex);
    const auto it = porconexao.find(h);
    if (it == porconexao.end()) return;
    encerra(it->second);
    porconexao.erase(it);
}

void esquecetodas()
{
    QMutexLocker trava(&mutex);
    for (auto &[_, l] : porconexao)
        encerra(l);
    porconexao.clear();
}

} // namespace leituradireta
