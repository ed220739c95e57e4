/*
 * Supports benchmarks with statistics over timings, argument reading, a database connection with
 * its setup data, and the process memory figures Linux publishes under /proc. Timings come in as
 * microseconds and are printed as milliseconds. Database steps that fail go through encerramedida,
 * which prints the reason and exits with status 1, so their callers need not check a result.
 */
#include "medidas.h"

#include "core/conexao.h"
#include "core/criabanco.h"
#include "core/erros.h"
#include "core/gravacao.h"
#include "core/ugeral.h"

#include <QDate>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// Sorts its own copy, so the caller's order stays. An even count averages the two middle values:
// 10, 20, 40, 50 gives 30; no timings give 0.
double mediana(std::vector<qint64> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? double(v[n / 2]) : (double(v[n / 2 - 1]) + double(v[n / 2])) / 2;
}

void linhamedida(const char *nome, const std::vector<qint64> &v)
{
    // Without timings there is no least or greatest element to dereference below, so no line is
    // printed.
    if (v.empty()) return;
    std::printf("%-46s median %7.1f ms   min %7.1f ms   max %7.1f ms\n", nome, mediana(v) / 1000,
                double(*std::min_element(v.begin(), v.end())) / 1000,
                double(*std::max_element(v.begin(), v.end())) / 1000);
}

ArgumentosMedida argumentosmedida(const QStringList &argumentos, int vezes)
{
    ArgumentosMedida a{vezes};
    // The first argument is the program's name and is skipped. Zero, negative numbers and unknown
    // words are ignored, and of several valid counts the last one wins.
    for (const QString &x : argumentos.mid(1)) {
        if (x == QLatin1String("--semescritaforcada"))
            a.forcada = false;
        else if (x.toInt() > 0)
            a.vezes = x.toInt();
    }
    return a;
}

void encerramedida(const QString &texto)
{
    std::printf("%s\n", qPrintable(texto));
    std::exit(1);
}

std::unique_ptr<TConexao> conexaoarquivo(const QString &nome, const QString &arquivo)
{
    auto c = std::make_unique<TConexao>(nome);
    // The file name is captured by value because the handler outlives this call: it is kept in the
    // connection, where it clears the parameters and fills them in again.
    c->beforeConnect = [arquivo](TConexao &x) {
        x.limpaParams();
        x.setParam("DriverID", "FB");
        x.setParam("User_name", "SYSDBA");
        x.setParam("Password", senhaadministrador());
        x.setParam("Database", arquivo);
    };
    return c;
}

void executamedida(TConexao &c, const QString &sql)
{
    // a benchmark's data is written in long statements, longer than a sale may wait
    const SemPrazoBloqueio semprazo;
    try {
        c.iniciaTransacao();
        c.executa(sql);
        c.commit();
    } catch (const std::exception &e) {
        c.rollback();
        encerramedida(sql.left(120) + ": " + textoerro(e));
    }
}

void usuariomedida()
{
    // The three rows are written before the data sets are opened below, so that the selects find
    // them.
    if (!gravabanco(QStringLiteral("insert into param(codigo,usuario) values(1,'G')")))
        encerramedida(ultimafalhagravacao());
    if (!gravabanco(QStringLiteral("insert into param2(codigo,usuario) values(1,'G')")))
        encerramedida(ultimafalhagravacao());
    if (!gravabanco(QStringLiteral("insert into param3(codigo,usuario) values(1,'G')")))
        encerramedida(ultimafalhagravacao());
    geral->clientparam.open(QStringLiteral("select * from param"));
    geral->clientparam2.open(QStringLiteral("select * from param2"));
    geral->clientparam3.open(QStringLiteral("select * from param3"));
    geral->codigogeraldaloja = 1;
    geral->datahoje = QDate::currentDate();
}

double memoriaprocesso(const char *campo)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    // The colon makes the field name match whole. A line "VmRSS:   20480 kB" is cut after the
    // colon, trimmed and split at the space, and 20480 / 1024 gives 20.
    const QByteArray chave = QByteArray(campo) + ':';
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith(chave))
            return l.mid(chave.size()).trimmed().split(' ').value(0).toDouble() / 1024;
    return -1;
}

bool zerapicomemoria()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}
