#include "criabanco.h"
#include "erros.h"
#include "paths.h"
#include "ugeral.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <cstdio>

// Opens the shared data module on the installation folder and reports what it opened.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("balcora");
    // The till works in Brazilian formats whatever the machine is set to.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));

    QDir().mkpath(pastaduvela());
    try {
        if (!existe("c:\\duvela\\duvel.fdb")) criabancofirebird("c:\\duvela\\duvel.fdb");
        if (!existe("c:\\duvela\\trafego.fdb")) criabancofirebird("c:\\duvela\\trafego.fdb");
        criageral();
        geral->conexao.conecta();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "balcora: %s\n", qPrintable(textoerro(e)));
        return 1;
    }
    std::printf("balcora: installation folder %s\n", qPrintable(pastaduvela()));
    std::printf("balcora: main database %s (%s) open\n",
                qPrintable(caminho(geral->conexao.param("Database"))),
                geral->conexao.ehMySql() ? "MySQL" : "Firebird");
    std::printf("balcora: store %d, business date %s\n", geral->codigogeraldaloja,
                qPrintable(geral->datahoje.toString("dd/MM/yyyy")));
    return 0;
}
