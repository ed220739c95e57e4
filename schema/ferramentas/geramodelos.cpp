// Builds the template databases into the folder given as the only argument. Run by the build.
#include "modelos.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A wrong call ends with 2 and a failed build with 1, so the caller can tell them apart.
    if (argc != 2) {
        std::fprintf(stderr, "uso: geramodelos <pasta>\n");
        return 2;
    }
    try {
        const auto rel = schema::constroimodelos(QString::fromLocal8Bit(argv[1]));
        // Statements passed over in the last replay are only counted here: the exit code stays 0
        // with them, and 1 comes from an exception alone.
        std::printf("geramodelos: %d replay(s), %d statements in the last, %d passed over, "
                    "largest format %d%s, %.1f s\n",
                    rel.rodadas, rel.ultimarodada.executadas, int(rel.ultimarodada.falhas.size()),
                    rel.maiorformato, rel.restaurado ? " (restored through a backup)" : "",
                    rel.milissegundos / 1000.0);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "geramodelos: %s\n", e.what());
        return 1;
    }
    return 0;
}
