// Measures the replay of the statement lists: the build of the templates, the full replay on
// a database that has only the template's base tables (every statement takes effect) and the
// replay on a finished template (every statement is passed over), in statements per second.
#include "catalogo.h"
#include "core/criabanco.h"
#include "core/ugeral.h"
#include "modelos.h"
#include "reparacao.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>

namespace {

bool detalhes = false;

void mostra(const char *o, const schema::Resultado &r)
{
    if (detalhes)
        for (const auto &f : r.falhas)
            std::printf("  %s: %s\n    %s\n", qPrintable(f.origem), qPrintable(f.texto.left(150)),
                        qPrintable(f.erro.simplified().left(200)));
    const double s = r.milissegundos / 1000.0;
    std::printf("%-42s %5d statements %6.2f s %8.0f statements/s (%d passed over)\n", o,
                r.executadas, s, s > 0 ? r.executadas / s : 0.0, int(r.falhas.size()));
}

schema::Resultado replay(const QString &pasta, bool comBase)
{
    qputenv("DUVELA_DIR", pasta.toUtf8());
    criageral();
    schema::Reparacao r;
    r.definedifusao({});
    auto listas = schema::listasdobanco("principal");
    if (comBase) r.executa(listas, schema::Reparacao::Passo::Base);
    auto resultado = r.executa(listas, schema::Reparacao::Passo::Reparo);
    delete geral;
    geral = nullptr;
    return resultado;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // -v lists every statement passed over, with its error
    detalhes = app.arguments().contains("-v");
    try {
        QTemporaryDir modelos, nova, pronta;
        const auto rel = schema::constroimodelos(modelos.path());
        std::printf("%-42s %6.2f s (%d replays)\n", "template build", rel.milissegundos / 1000.0,
                    rel.rodadas);

        criabancofirebird(nova.filePath("duvel.fdb"));
        schema::defineescritaforcada(nova.filePath("duvel.fdb"), false);
        mostra("replay on a new database", replay(nova.path(), true));

        QFile::copy(modelos.filePath(schema::modeloprincipal), pronta.filePath("duvel.fdb"));
        schema::defineescritaforcada(pronta.filePath("duvel.fdb"), false);
        mostra("replay on a template (forced writes off)", replay(pronta.path(), false));
        schema::defineescritaforcada(pronta.filePath("duvel.fdb"), true);
        mostra("replay on a template (forced writes on)", replay(pronta.path(), false));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "desempenholistas: %s\n", e.what());
        return 1;
    }
    return 0;
}
