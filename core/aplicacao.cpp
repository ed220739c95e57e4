#include "aplicacao.h"

#include "entrada.h"
#include "erros.h"
#include "logs.h"
#include "mensagens.h"

#include <QMetaObject>
#include <cxxabi.h>

namespace {

// A box of the guard waits for the loop or is on the screen.
bool boxpendente = false;

// The class of an exception that is no std::exception, as the runtime names it.
QString classedesconhecida()
{
    const std::type_info *tipo = abi::__cxa_current_exception_type();
    if (!tipo) return QStringLiteral("exceção desconhecida");
    int estado = 0;
    std::unique_ptr<char, void (*)(void *)> nome(
        abi::__cxa_demangle(tipo->name(), nullptr, nullptr, &estado), std::free);
    return QString::fromLatin1(estado == 0 && nome ? nome.get() : tipo->name());
}

} // namespace

QString textoexcecao(const std::exception &e)
{
    return nomeclasse(e) + ": " + textoerro(e);
}

void trataexcecaoescapada(const QString &texto)
{
    gravalog(texto);
    if (boxpendente || !qApp) return;
    boxpendente = true;
    QMetaObject::invokeMethod(
        qApp,
        [texto] {
            // A handler that blocked the operator's input and failed before freeing it would
            // leave every window deaf for good.
            if (janelasbloqueadas()) bloqueiajanelas(false);
            struct Fim
            {
                ~Fim() { boxpendente = false; }
            } fim;
            erro(texto);
        },
        Qt::QueuedConnection);
}

Aplicacao::Aplicacao(int &argc, char **argv)
    : QApplication(argc, argv)
{}

bool Aplicacao::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        trataexcecaoescapada(textoexcecao(e));
    } catch (...) {
        trataexcecaoescapada(classedesconhecida());
    }
    return false;
}
