#pragma once

#include <QString>
#include <atomic>
#include <functional>

class QLabel;
class QWidget;
struct RequisicaoHttp;
struct RespostaHttp;

// A call to a peer (a web service, a provider, a device, a program's exchange folder) made
// beside the screen: the call runs on a thread of its own while the screen's thread keeps
// painting, and a wait text counts the seconds, so that the operator never mistakes a wait for
// a crash. The window that waits takes no key nor click meanwhile (they would start another
// call over the first); Esc asks `desiste`, where the operator may give up. Nothing else of
// the till runs on the call's thread: the call is handed copies of what it needs, and one the
// operator gave up on ends on its own, its result dropped.
struct EsperaPar
{
    QString texto;        // "Aguardando o PSP": the seconds follow it
    int limitems = 30000; // the whole call's limit, on the till's clock
    // The least wall time the limit leaves: a clock run fast for a test still leaves a loaded
    // machine the time a call on loopback takes.
    int minimoparedems = 5000;
    QWidget *janela = nullptr; // the window that waits (its keys are held)
    QLabel *rotulo = nullptr;  // where the text shows; without one, the shared wait window
    // For a call that most often answers at once (a server on the store's network): for this
    // long the call is waited for alone, and only one that takes longer shows its wait, so
    // that a quick answer flashes no window.
    int discretoms = 0;
    // Asked on Esc (a question to the operator): true gives up the wait. Empty: Esc is held
    // like any other key.
    std::function<bool()> desiste;
    // The keys typed meanwhile wait, in order, for the window that takes the focus after it
    // (the sale screen, where a scanner or the operator types ahead of a check): none is
    // dropped but Esc, which asks `desiste` when there is one (and is kept like the others
    // when there is none).
    bool guardateclas = false;
};

enum class FimEspera { Pronta, Esgotada, Desistiu };

// Runs `chamada` beside the screen and waits for it as above. `parar` turns true when the wait
// ends without the call (the limit passed, or the operator gave up): a call that can stop
// early (an HTTP request's stop flag) looks at it.
FimEspera esperapar(const EsperaPar &espera,
                    std::function<void(const std::atomic<bool> &parar)> chamada);

// A fixed pause of the till's clock (before asking a printer or a provider again) made the
// same way: the screen paints and counts the seconds in `rotulo` (or the shared wait window)
// while `janela` takes no input. With no text nothing is counted: the window shows what it
// shows (a result held a moment before the form closes).
void pausanatela(int ms, const QString &texto, QWidget *janela, QLabel *rotulo = nullptr);

// Whether this is the screen's thread: a program with windows, on the thread that paints them.
// A program without windows has no screen to keep painting: it waits as any other thread.
bool natela();

// The window in front, to wait in a routine that does not know its caller's window: none away
// from the screen's thread.
QWidget *janelaemfrente();

// The wait text with the seconds passed: "Aguardando o PSP... 12 s".
QString textoespera(const QString &texto, int segundos);

// An HTTP call beside the screen, as above, within the request's whole limit (`tempoTotalMs`, or
// its two limits added) and a second more: the request stops when the wait ends without it.
// The reply is left in `resposta` only when the call ended (Pronta).
FimEspera
executahttpesperando(EsperaPar espera, const RequisicaoHttp &requisicao, RespostaHttp &resposta);
