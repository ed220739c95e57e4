#pragma once

#include "parametros.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <exception>

class Dataset;
class Taguarde;


// The statement list of the start-up form by name (till/startup/listas/<nome>.lst), replayed
// statement by statement with each failure passed over, as the repair run does.
void rodalista(const QString &nome);
// The statements of a list, in order.
QStringList instrucoes(const QString &nome);

// The warning dialog of the start-up form's checks: title and kind "aviso", height 310.
void avisodialogo(const QString &texto);

// The class of an error as the operator's messages name it ("ErroBanco").
QString nomeclasse(const std::exception &e);

// A shared wait window for the length of a block; the window goes away with the block, or
// before when somebody else closes it.
class JanelaAguarde
{
public:
    explicit JanelaAguarde(const QString &texto);
    ~JanelaAguarde();
    JanelaAguarde(const JanelaAguarde &) = delete;
    JanelaAguarde &operator=(const JanelaAguarde &) = delete;
    // Out of the way of a question, and back.
    void esconde();
    void mostra();

private:
    QPointer<Taguarde> m_janela;
};
