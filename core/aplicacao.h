#pragma once

#include <QApplication>
#include <exception>

// The till's application object. Every event reaches its handler through notify(), so what a
// handler lets escape stops there instead of ending the program: it is written to the error
// log and shown in an error box (its class and its text), as a framework's default handler
// shows an exception nobody caught, and the event loop goes on. The operator loses the action
// that failed, never the till.
class Aplicacao : public QApplication
{
public:
    Aplicacao(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// What the guard does with an exception that escaped a handler: the error log's line now,
// the box once the loop is back (nothing is shown from inside the event that failed, which
// may be a paint). While one such box waits or shows, further escapes are only logged: a
// timer that fails at every pass does not pile boxes on the screen.
void trataexcecaoescapada(const QString &texto);
// The text the guard shows and logs for an exception: its class and its message.
QString textoexcecao(const std::exception &e);
