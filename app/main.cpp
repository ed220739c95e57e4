#include "ubalcora.h"
#include "ugeral.h"

#include <QApplication>

// The till. Only the start-up form is created here; it creates everything else on demand
// and the program ends when it closes. No command line is read.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("balcora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Frente de caixa - Mórzan NFC-e"));

    int resultado = 0;
    {
        Tfbalcora inicio;
        // A copy already runs on this machine: it was told, and this one ends here.
        if (inicio.recusado()) return 0;
        inicio.show();
        resultado = QApplication::exec();
    }
    // The embedded engine detaches from the database files before the process goes.
    delete geral;
    return resultado;
}
