#pragma once

#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>

class QTimer;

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

// ---- a scanner's code or a person's keys ----
//
// A barcode scanner sends a code's keys a few milliseconds apart and its Enter right after the
// last one: closer than any person types (a person's keys come 100 ms to a second apart). One
// rule tells them apart, for every window: a key of text or an Enter that goes down less than
// intervalorajada() ms after a key of text (by the X server's clock, wherever that one went
// down) continues such a burst; an Enter ends it, and keys no scanner sends (function keys,
// Esc) are no part of one. Keys without a time (the program's own, a test's) are typed; Shift
// and the lock keys are not counted, and a key held down and repeating is judged by its first
// press.

// The longest gap, in milliseconds, between two keys of one scanned code: the machine's
// setting (portas.ini, section LEITOR, IntervaloTeclas), for a wireless scanner or a wedge with
// a delay, between 10 and 80; 35 when the file gives none. Read again when the installation
// folder changes, and at most a second after the file does.
int intervalorajada();
// How long a window that acts on a single key waits, after a key of text, for the next key of
// a burst before it takes that key as typed by a person (TeclasDoOperador).
int esperarajada();
// Whether the key going down that the program handles now continues a burst.
bool tecladerajada();
// Whether it does, and the key before it went down in another window than janela (one since
// closed included): the rest of a code whose first keys were not this window's.
bool rajadaalheia(const QWidget &janela);

// The keys of a window that answers to single keys (a message box, a question, the note's form
// and its numbered buttons), told by the rule above. The window hands each key going down to
// desce(). A key that continues a burst is no key of the window, and the code it belongs to is
// handed to `recusa` (once its Enter came, or once no key followed), for the window to say it
// was not taken. A key of text that may begin a code (a digit, a letter) waits esperarajada()
// ms: when no burst follows, it reaches `age` as the operator's; a key without the X server's
// time, and any key that begins no code (Enter, Esc, F-keys), reaches it at once. The keys
// reach `age` in the order typed; a key that comes while the one before it waits is handed
// over after it, marked `durante` (typed before the key before it acted), and goes on to the
// next window when that one closed this. A key held down and repeating is dropped.
class TeclasDoOperador : public QObject
{
public:
    struct Tecla
    {
        int tecla = 0;
        Qt::KeyboardModifiers modificadores;
        QString texto;
        bool durante = false;
    };
    // `age` returns whether it took the key (desce then returns it for a key acted on at once).
    TeclasDoOperador(QWidget &janela,
                     std::function<bool(const Tecla &)> age,
                     std::function<void(const QString &codigo)> recusa);
    ~TeclasDoOperador() override;

    // True when the key was taken here: acted on, held, or refused as a code's.
    bool desce(const QKeyEvent &e);
    // The key held to be told is dropped, and the code under way forgotten (the window closes).
    void esquece();
    // Whether a key waits here to be told from a code's first key, or a code is under way.
    bool esperando() const { return m_segurando; }
    // How a window says it did not take a code: "Código 7890000010016 lido e não registrado".
    static QString naoregistrado(const QString &codigo);

private:
    void solta();
    void fimdocodigo();
    void segura(bool segura);

    QPointer<QWidget> m_janela;
    std::function<bool(const Tecla &)> m_age;
    std::function<void(const QString &)> m_recusa;
    QTimer *m_espera;
    std::optional<Tecla> m_adiada;
    // The code under way: the text of the burst's keys so far.
    QString m_codigo;
    bool m_segurando = false;
};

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

// How far the program is with the operator's keys: the key presses the X server delivered to
// it (the program's own, sent again, not counted), and how many wait (held for a window, on
// their way to it, or held by a window until it knows whether a code follows them). A test
// that typed n keys knows the program has done with them when recebidas reaches n and none
// waits.
struct EstadoTeclas
{
    quint64 recebidas = 0;
    int esperando = 0;
};
EstadoTeclas estadoteclas();
// The window a key typed now reaches as typed at it: the one with the focus, when it takes keys
// (none while the keys wait for the next window).
QWidget *janeladasteclas();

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
