#pragma once

#include "core/entrada.h"

#include <QDialog>
#include <QString>
#include <utility>

class Dataset;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class TSpeedButton;

// What the NFC-e form and the SAT form share: the sale they are created for, the mode their
// caller may set before showing them, the sale's header, their keys (1 sends, 2 prints in full
// or else the summary, 3 the summary, 4 or Esc leaves; Enter presses the button that has the
// focus; none of them is taken from a scanner's code, see keyPressEvent), and what they leave
// in the till's tables when a form that was shown (mostramodal)
// closes, also when answered by a test, closed by its work (done) or destroyed without a close:
// flags.numerovenda "0", flags.fechoupdv "SIM", the stock marker and the sale marked for the
// traffic program, in one transaction (encerraemissao), for the sale the form showed. A form
// made only to reach its routines, never shown, leaves the till as it was: an interrupted sale
// stays to be recovered, its card rows to be reversed.
class FormularioEmissao : public QDialog
{
    Q_OBJECT

public:
    ~FormularioEmissao() override;

    int numven = 0; // the sale number
    bool enviasemclicarnobotao = false;
    bool somenteimpressao = false;
    bool fazercancelamento = false;
    // The form's result for its caller in the cancelling mode: the authority (or the SAT) took
    // the cancellation and the sale's note is recorded cancelled, with its audit line, the
    // server's command and its print.
    bool cancelou = false;
    // The other result of that mode: the authority, asked about a note sent whose answer was
    // lost, holds no authorised note of the sale (never received, or denied). There is none to
    // cancel there, and the sale is cancelled as one whose note was never accepted.
    bool semnotaautorizada = false;

    TSpeedButton *bgerar;
    // made by each form, which has its own printing and leaving
    TSpeedButton *bimprime = nullptr, *bimprime1 = nullptr, *bsair = nullptr;
    // the sale's header
    QLabel *lnumvenda = nullptr, *lnfce = nullptr, *ldata = nullptr, *lnome = nullptr,
           *lcpf = nullptr, *lvalor = nullptr;

    // Nothing under way: no step runs, no key waits to see whether a scanner's code follows
    // it, no code scanned without an Enter waits for its end, nothing is due by itself. What
    // the keys typed so far and the form's start do is done.
    virtual bool ocioso() const { return !ocupado() && !m_teclas->esperando(); }

    virtual void bgerarClick();
    virtual void bimprimeClick() {}
    virtual void bimprime1Click() {}
    virtual void bsairClick();
    void done(int resultado) override;

protected:
    // The header cleared and given the sale's number, then, when the sale's fec_nota row is
    // there (`nota` may be null: it could not be read), its customer, document, date, total
    // and note number.
    void mostracabecalho(const Dataset *nota);
    // True while a step runs: a key then starts nothing, but 4 or Esc leaves once it ends
    // (saidapendente).
    virtual bool ocupado() const { return false; }
    // Called as a step ends: true, once, when the operator asked to leave meanwhile.
    bool saidapendente() { return std::exchange(m_sairdepois, false); }
    void showEvent(QShowEvent *e) override;
    // The form's keys as the operator types them (TeclasDoOperador, core/entrada.h; its
    // buttons hand theirs to it, the focused one's Enter included). A code scanned while the
    // form is up is no key of it: it sends, prints or leaves nothing, and the form says it was
    // not taken. A digit the operator types waits a moment to be told from a code's first key.
    // While a step runs a key starts nothing, but 4 or Esc leaves once it ends; a key typed
    // while a "1" that sends waited to be told counts as typed during that sending. A key typed
    // behind a digit that leaves the form goes on to the next window.
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;
    // A form named nome, its title bar saying titulo.
    FormularioEmissao(const QString &nome, const QString &titulo, QWidget *parent);
    // The destructor of each form calls it first, while the form is still whole.
    void encerra();

    QLabel *titulo;      // the title bar
    QVBoxLayout *raiz;   // the body, top to bottom
    QHBoxLayout *botoes; // the buttons' row

private:
    bool m_encerrado = false;
    bool m_natela = false;
    bool m_fechado = false;    // closed by its own keys or work (done)
    bool m_sairdepois = false; // 4 or Esc typed while a step ran
    bool m_enviou = false;     // the last key acted on started a sending
    TeclasDoOperador *m_teclas;
    QLabel *m_naoregistrado; // what became of a code scanned at the form
    // Acts on a key of the form typed by the operator; false when the form has no use for it.
    bool teclaoperador(const TeclasDoOperador::Tecla &t);
    // A code scanned at the form: told, and kept out of the sale and the note.
    void recusacodigo(const QString &codigo);
    int m_vendamostrada = -1; // the sale on screen when the form showed
};

// What every closing emission form leaves in the till's tables for the sale: the till closed
// over it (instrucoesfechamento: the flags free, "0" and "SIM", and the stock marker) and
// fec_saidas.sinctrafego "SIM". One transaction; false when it failed (nothing changed then).
bool encerraemissao(int numven);
