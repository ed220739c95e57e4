#pragma once

#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <map>

// The operator's keyboard and mouse, watched for the whole application.
//
// An operator (and a barcode scanner, which sends a whole code in well under a tenth of a
// second) types ahead: the keys that follow an Enter belong to the field or dialog that Enter
// opens, however long it takes to show. So a key is never dropped nor given to a window the
// operator no longer sees: while the window with the keyboard focus is blocked (by
// bloqueiaentrada, by a window that keeps its keys for the next one, or by a modal window that
// has not taken the focus yet), the keys wait, in order, and go to the next window that takes
// the focus (also the keys the X server gives the root window while no window of the program
// has the focus and the pointer rests on none of them). And a key goes up where it went down:
// a key that closed one window (or opened it) never acts, on its release, on the window that
// comes next.

// Starts the watch; the program calls it once at start, the routines below call it as well.
void vigiaentrada();

// Blocks (true) or frees (false) the operator's input to the windows showing now: their keys
// wait for the next window, their clicks go nowhere. Windows shown later are not blocked.
void bloqueiajanelas(bool bloqueia);
bool janelasbloqueadas();

// Whether the key the program is handling now was typed before the window it reaches could
// take it (held for that window by the watch) rather than typed at that window.
bool teclaadiantada();

// A barcode scanner sends a code's keys a few milliseconds apart, its Enter at once: closer
// than any person types. A key of text or an Enter that goes down less than intervalorajada ms
// after a key of text (by the X server's clock, wherever that one went down) continues such a
// burst; an Enter ends it, and keys no scanner sends (function keys, Esc) are no part of one.
// Keys without a time (the program's own, a test's) are typed; Shift and the lock keys are not
// counted, and a key held down and repeating is judged by its first press.
inline constexpr unsigned intervalorajada = 35;
// Whether the key going down that the program handles now continues a burst.
bool tecladerajada();
// Whether it does, and the key before it went down in another window than janela (one since
// closed included): the rest of a code whose first keys were not this window's.
bool rajadaalheia(const QWidget &janela);
// How many keys of the X server (each with its time; Shift and the lock keys not counted)
// have gone down in the program: one that typed N of them knows they all came once it grew by N.
quint64 teclasrecebidas();

// The key going down that a window handles now, and that the window could not take after all
// (it closed on the key before it), waits as if typed ahead for the next window that takes the
// focus, before the keys typed after it. False when it cannot (not the key the X server sent
// last, or no X display): it is lost then.
bool guardaparaproximajanela(const QKeyEvent &tecla);

// Qt's line edits keep every key release to themselves, so a form that acts when a key comes
// up (Esc leaves it) never sees one typed in a field. On the form named here a key coming up
// in a line edit goes to the form first (through the field's parents); what the form does not
// take goes on to the field. Fields made later are covered too.
void soltasnoformulario(QWidget &form);

// The keys held down and not yet released, with the window each went down in.
struct TeclaPressionada
{
    Qt::KeyboardModifiers modificadores;
    quint32 scan = 0, virtual_ = 0, nativos = 0;
    QString texto;
    QPointer<QWidget> janela;
};
std::map<int, TeclaPressionada> tomateclaspressionadas();

// While it lives, the keys aimed at the window wait for the next window that takes the focus
// (the start-up form while its sale loop runs: the keys typed after F5 or after the seller's
// Enter are the next screen's).
class RetemTeclas
{
public:
    explicit RetemTeclas(QWidget *janela);
    ~RetemTeclas();
    RetemTeclas(const RetemTeclas &) = delete;
    RetemTeclas &operator=(const RetemTeclas &) = delete;

private:
    QPointer<QWidget> m_janela;
};
