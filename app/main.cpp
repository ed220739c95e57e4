#include "core/aplicacao.h"
#include "core/dispositivos.h"
#include "core/entrada.h"
#include "core/ugeral.h"
#include "sinais.h"
#include "sonda.h"
#include "till/startup/ubalcora.h"

#include <cstdlib>

namespace {

// SIGTERM or SIGINT: the till ends where it stands. What was written stays written (an open
// sale waits in pdv for the next start, as after any stop); the database connections detach
// from the files, and nothing more of the screen the operator was in runs.
void encerrapelosinal()
{
    mensagemteclado(QStringLiteral("Sistema fechado"), QString());
    delete geral;
    std::_Exit(0);
}

} // namespace

// The till. Only the start-up form is created here; it creates everything else on demand
// and the program ends when it closes. No command line is read.
int main(int argc, char **argv)
{
    bloqueiasinaisdeencerramento();
    Aplicacao app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("balcora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Frente de caixa - Mórzan NFC-e"));
    vigiaentrada();
    iniciasonda();
    aguardasinaisdeencerramento(encerrapelosinal);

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
