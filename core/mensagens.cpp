#include "mensagens.h"

#include "form_mensagens.h"

#include <QApplication>
#include <termios.h>
#include <unistd.h>

namespace {

// The message forms answer whenever there is a widget application to show them in; without
// one (a tool, a service) there is nobody to ask and the answer is no.
class MensageiroPadrao : public Mensageiro
{
public:
    bool mostra(const Mensagem &m) override
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance())) return false;
        return m_formularios.mostra(m);
    }
    void aguarde(const QString &titulo, const QString &texto) override
    {
        m_formularios.aguarde(titulo, texto);
    }

private:
    MensageiroFormularios m_formularios;
};

MensageiroPadrao padrao;
Mensageiro *atual = &padrao;

// Eats the key events that reach the application while it drains its queue.
class ComeTeclas : public QObject
{
protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            return true;
        default:
            return false;
        }
    }
};

} // namespace

Mensageiro *definemensageiro(Mensageiro *m)
{
    Mensageiro *antigo = atual;
    atual = m ? m : &padrao;
    return antigo;
}

Mensageiro &mensageiro()
{
    return *atual;
}

bool mensagem(const QString &titulo, const QString &texto, const QString &tipo, int altura)
{
    try {
        limpabufferconsole();
        const bool resposta = atual->mostra({tipo, titulo, texto, altura});
        return tipo.trimmed().toUpper() == "AVISO" ? false : resposta;
    } catch (...) {
        return false;
    }
}

void aviso(const QString &texto)
{
    mensagem("aviso", texto, "", 310);
}
void erro(const QString &texto)
{
    mensagem("Erro", texto, "ERRO", 310);
}
bool confirma(const QString &pergunta, int altura)
{
    return mensagem("confirma", pergunta, "confirma", altura);
}
bool confirmaapaga(const QString &pergunta)
{
    return mensagem("apaga", pergunta, "apaga", 310);
}
bool confirmaerro(const QString &texto)
{
    return mensagem("erro", texto, "confirma", 310);
}

void pergunta(const QString &titulo,
              const QString &texto,
              int tipo,
              QString &resposta,
              unsigned char temporizador)
{
    try {
        if (tipo == 1) {
            resposta = confirma(texto, 310) ? "SIM" : "NAO";
            return;
        }
        if (tipo == 2) {
            resposta.clear();
            aviso(texto);
            return;
        }
        Mensagem m{"PERGUNTA", titulo, texto, 310};
        m.tipopergunta = tipo;
        m.temporizador = temporizador == 1;
        resposta = atual->mostra(m) ? "SIM" : "NAO";
    } catch (...) {
        resposta = "NAO";
    }
}

void limpabufferconsole()
{
    // Only a terminal keeps typed-ahead input; a pipe or a file is data, not keys.
    if (isatty(STDIN_FILENO)) tcflush(STDIN_FILENO, TCIFLUSH);
}

void descartateclas()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) return;
    ComeTeclas filtro;
    qApp->installEventFilter(&filtro);
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    qApp->removeEventFilter(&filtro);
}
