#pragma once

#include <QString>

// Every word the till says to the operator goes through these routines. Behind them stands
// one Mensageiro: the message forms in the running till, a scripted answerer in the tests.
// None of them raises to its caller.

// One box or question as it reaches the operator.
struct Mensagem
{
    QString tipo; // "AVISO", "ERRO", "CONFIRMA", "APAGA", "BAIXAR", "SUCESSO", "" ...
                  // or "PERGUNTA" for the keyboard question form
    QString titulo;
    QString texto;
    int altura = 310;
    // The question form only: its kind (3 is the bare strip without buttons) and the timer
    // flag (asks again every 3 s, echoing the question on the customer keyboard display).
    int tipopergunta = 0;
    bool temporizador = false;
    // The self-answering cycle some screens run to let pending work through: kind 3 with the
    // timer answers yes by itself at once, and nobody is asked.
    bool seresponde() const { return tipopergunta == 3 && temporizador; }
};

class Mensageiro
{
public:
    virtual ~Mensageiro() = default;
    // Shows the box and waits for the operator: true for yes (or OK).
    virtual bool mostra(const Mensagem &m) = 0;
    // A wait window shows a text, or goes away (empty text); nobody answers it. The wait
    // windows show themselves and report here what they say, so a test can see them.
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

// The question: kind 1 asks through confirma, kind 2 only warns (aviso) and clears the answer,
// any other kind shows the keyboard question form ("1 - SIM" / "2 - NÃO"). The answer is
// "SIM" or "NAO" ("NAO" when the form fails). Kind 3 with the timer flag 1 answers "SIM" by
// itself.
void pergunta(const QString &titulo,
              const QString &texto,
              int tipo,
              QString &resposta,
              unsigned char temporizador = 0);

// Drops console input typed ahead on the terminal the till was started from, so that a key
// pressed before a box appeared never answers it. Nothing happens without a terminal.
void limpabufferconsole();
// Drops the keyboard input already queued for the till's windows (typed ahead of a question).
void descartateclas();
