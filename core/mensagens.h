#pragma once

#include <QString>

// Every word the till says to the operator goes through these routines. Behind them stands
// one Mensageiro: the message forms in the running till, a scripted answerer in the tests.
// None of them raises to its caller.

// One box or question as it reaches the operator.
struct Mensagem
{
    QString tipo;   // "AVISO", "ERRO", "CONFIRMA", "APAGA", "BAIXAR", "SUCESSO", "" ...
    QString titulo;
    QString texto;
    int altura = 310;
};

class Mensageiro
{
public:
    virtual ~Mensageiro() = default;
    // Shows the box and waits for the operator: true for yes (or OK).
    virtual bool mostra(const Mensagem &m) = 0;
    // A wait window appears with a text, or goes away (empty text); nobody answers it.
    virtual void aguarde(const QString &titulo, const QString &texto) = 0;
};

// Installs the answerer (the caller keeps ownership); returns the one it replaces.
Mensageiro *definemensageiro(Mensageiro *m);
Mensageiro &mensageiro();

// The box: title, text, kind and height. The kind AVISO always answers false.
bool mensagem(const QString &titulo, const QString &texto, const QString &tipo, int altura = 310);
void aviso(const QString &texto);
void erro(const QString &texto);
bool confirma(const QString &pergunta, int altura = 310);
bool confirmaapaga(const QString &pergunta);
bool confirmaerro(const QString &texto);
