#include "modal.h"

#include <QApplication>
#include <QPointer>

namespace {
RespostaModal resposta;
}

int mostramodal(QDialog &form)
{
    if (resposta) {
        const int r = resposta(form);
        form.setResult(r);
        return r;
    }
    QPointer<QWidget> anterior = QApplication::activeWindow();
    const int r = form.exec();
    // On a display without a window manager nobody gives the focus back when a window goes
    // away: the window the operator came from would stay on screen deaf to the keys. (The X
    // server drops the focus after exec() returns, so asking who has it now tells nothing.)
    // The modal window under this one is where the operator goes on; the one that was active
    // before it may be none, when another window had just gone.
    QWidget *volta = QApplication::activeModalWidget();
    if (!volta) volta = anterior;
    if (volta && volta != &form && volta->isVisible() &&
        !volta->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus))
        volta->activateWindow();
    return r;
}

void definerespostamodal(RespostaModal r) { resposta = std::move(r); }
