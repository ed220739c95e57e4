#include "medidas.h"

#include "core/conexao.h"
#include "core/criabanco.h"
#include "core/erros.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

double mediana(std::vector<qint64> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? double(v[n / 2]) : (double(v[n / 2 - 1]) + double(v[n / 2])) / 2;
}

void linhamedida(const char *nome, const std::vector<qint64> &v)
{
    if (v.empty()) return;
    std::printf("%-46s median %7.1f ms   min %7.1f ms   max %7.1f ms\n", nome, mediana(v) / 1000,
                double(*std::min_element(v.begin(), v.end())) / 1000,
                double(*std::max_element(v.begin(), v.end())) / 1000);
}

ArgumentosMedida argumentosmedida(const QStringList &argumentos, int vezes)
{
    ArgumentosMedida a{vezes};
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
