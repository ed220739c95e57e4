// Measures a catalogue loaded into a new store's database in one attachment, as a new till's
// first import writes it: N products (50,000 unless given) in blocks of a thousand, each with
// its stock in a second store and every tenth with a variant, on a copy of the template
// (forced writes on unless --semescritaforcada) and, when the test server's variables
// (BALCORA_MYSQL_*) name a MariaDB server, on a database the lists build there. Prints the
// first and the last thousand's time and the rows the engine read for each (Firebird's page
// fetches, MySQL's handler reads). Goal: the last thousand within twice the first.
//
//   desempenhocarga [N] [--semescritaforcada]
#include "core/paths.h"
#include "core/ugeral.h"
#include "modelos.h"
#include "testsupport/cargacatalogo.h"
#include "testsupport/instalacao.h"
#include "testsupport/medidas.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

void relata(const char *banco, const std::vector<CustoBloco> &custos, qint64 ms)
{
    if (custos.size() < 2) encerramedida(QStringLiteral("too few blocks"));
    const CustoBloco &primeiro = custos.front();
    const CustoBloco &ultimo = custos.back();
    std::printf("%s: %zu products in %.1f s (%.0f a second)\n", banco,
                custos.size() * linhasporbloco, ms / 1000.0,
                custos.size() * linhasporbloco * 1000.0 / std::max<qint64>(ms, 1));
    std::printf("  first thousand %6lld ms, %9lld rows read\n", static_cast<long long>(primeiro.ms),
                static_cast<long long>(primeiro.leituras));
    std::printf("  last thousand  %6lld ms, %9lld rows read\n", static_cast<long long>(ultimo.ms),
                static_cast<long long>(ultimo.leituras));
    std::printf("  last / first: time %.2f, rows read %.2f (goal: time at most 2)\n",
                double(ultimo.ms) / std::max<qint64>(primeiro.ms, 1),
                double(ultimo.leituras) / std::max<qint64>(primeiro.leituras, 1));
}

void carrega(const char *banco, int n)
{
    QElapsedTimer t;
    t.start();
    QString falha;
    const std::vector<CustoBloco> custos = carregacatalogo(n, &falha);
    if (!falha.isEmpty()) encerramedida(QStringLiteral("load failed: ") + falha);
    relata(banco, custos, t.elapsed());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const auto [n, forcada] = argumentosmedida(app.arguments(), 50000);
    {
        InstalacaoTeste inst;
        schema::defineescritaforcada(caminho(QStringLiteral("c:\\duvela\\duvel.fdb")), forcada);
        carrega(forcada ? "Firebird, forced writes on" : "Firebird, forced writes off", n);
    }
    if (ServidorMysql::disponivel()) {
        InstalacaoTeste inst;
        ServidorMysql::doAmbiente().apontaprincipal(QStringLiteral("desempenhocarga"),
                                                    QStringLiteral("latin1"));
        carrega("MariaDB", n);
        ServidorMysql::doAmbiente().apagabanco(QStringLiteral("desempenhocarga"));
    } else {
        std::printf("MariaDB: no server named (BALCORA_MYSQL_PORT)\n");
    }
    return 0;
}
