// Measures the schema lists of every login on a complete database (a copy of the template,
// forced writes on as a store's database has them): as the login runs them, each statement
// whose outcome the catalogue already shows passed over, against the same lists with every
// statement sent. Taken in turns, RUNS times each (10 unless given); the goal is the login's
// within a fifth of the plain lists.
//
//   desempenhologin [RUNS] [--semescritaforcada]
#include "configuracao.h"
#include "core/gravacao.h"
#include "core/ugeral.h"
#include "schema/modelos.h"
#include "schema/reparacao.h"
#include "testsupport/instalacao.h"
#include "testsupport/medidas.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

// One pass of the login's lists; the statements the writers were handed.
qint64 lista(bool passagem, int &enviadas)
{
    enviadas = 0;
    defineganchogravacao([&](const QString &) { ++enviadas; });
    QElapsedTimer t;
    t.start();
    schema::Reparacao r;
    r.definepassagem(passagem);
    listasdologin(r);
    const qint64 us = t.nsecsElapsed() / 1000;
    defineganchogravacao({});
    return us;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const auto [vezes, forcada] = argumentosmedida(app.arguments(), 10);
    InstalacaoTeste inst({.trafego = true, .notas = true});
    geral->conexao.desconecta();
    geral->trafego.desconecta();
    for (const char *f : {"duvel.fdb", "trafego.fdb"})
        schema::defineescritaforcada(inst.arquivo(QLatin1String(f)), forcada);
    // the first of each warms the caches and is not counted
    int login = 0, plena = 0;
    lista(true, login);
    lista(false, plena);
    std::vector<qint64> com, sem;
    for (int i = 0; i < vezes; ++i) {
        com.push_back(lista(true, login));
        sem.push_back(lista(false, plena));
    }
    std::printf("the login's schema lists on a complete database, forced writes %s, %d runs "
                "each\n",
                forcada ? "on" : "off", vezes);
    linhamedida(
        qPrintable(QStringLiteral("as the login runs them (%1 statements sent)").arg(login)), com);
    linhamedida(
        qPrintable(QStringLiteral("every statement sent (%1 sent, a failure twice)").arg(plena)),
        sem);
    std::printf("%-52s %7.3f\n", "ratio of the medians (goal: at most 0.2)",
                mediana(com) / mediana(sem));
    return 0;
}
