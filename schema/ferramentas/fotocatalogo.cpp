// Prints the catalogue of a Firebird file (a local path) or, with "mysql <database>", of a
// database of the MySQL server named by BALCORA_MYSQL_HOST/_PORT/_USER/_PASSWORD. The reviewed
// snapshots under schema/catalogo/ are made with it.
#include "catalogo.h"
#include "core/conexao.h"
#include "core/criabanco.h"
#include "core/erros.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    TConexao c("fotocatalogo");
    if (args.size() == 1) {
        c.setParam("DriverID", "FB");
        c.setParam("User_name", "SYSDBA");
        c.setParam("Password", senhaadministrador());
        c.setParam("Database", args[0]);
    } else if (args.size() == 2 && args[0] == "mysql") {
        c.setParam("DriverID", "MySQL");
        c.setParam("Server", qEnvironmentVariable("BALCORA_MYSQL_HOST", "127.0.0.1"));
        c.setParam("Port", qEnvironmentVariable("BALCORA_MYSQL_PORT", "3306"));
        c.setParam("User_name", qEnvironmentVariable("BALCORA_MYSQL_USER", "root"));
        c.setParam("Password", qEnvironmentVariable("BALCORA_MYSQL_PASSWORD"));
        c.setParam("Database", args[1]);
    } else {
        std::fprintf(stderr, "uso: fotocatalogo <arquivo.fdb> | fotocatalogo mysql <banco>\n");
        return 2;
    }
    try {
        std::fputs(schema::fotocatalogo(c).toUtf8().constData(), stdout);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "fotocatalogo: %s\n", qPrintable(textoerro(e)));
        return 1;
    }
    return 0;
}
