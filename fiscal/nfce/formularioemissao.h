#pragma once

#include <QDialog>
#include <QString>
#include <utility>

class Dataset;
class QHBoxLayout;
class QLabel;
class QTimer;
class QVBoxLayout;
class TSpeedButton;

// What the NFC-e form and the SAT form share: the sale they are created for, the mode their
// caller may set before showing them, the sale's header, their keys (1 sends, 2 prints in full
// or else the summary, 3 the summary, 4 or Esc leaves; Enter presses the button that has the
// focus; none of them is taken from a scanner's burst, see keyPressEvent), and what they leave in the till's tables when a form that was shown (mostramodal)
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
    // it, nothing is due by itself. What the keys typed so far and the form's start do is done.
    virtual bool ocioso() const { return !ocupado() && m_teclaadiada == 0; }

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
    // The form's keys as the operator types them. A code scanned while the form is up is no
    // key of it: a key of a burst (tecladerajada) is dropped, and so is the first key of the
    // burst, whose digit waits until no key follows it as closely (keys without a time, a
    // test's, act at once). Enter, Esc and the keys of a step that runs need not wait: no code
    // starts with the first two, and a 4 typed while a step runs is forgotten when a burst
    // follows it. A key typed ahead behind a digit that leaves the form goes on to the next
    // window.
    void keyPressEvent(QKeyEvent *e) override;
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
    bool m_fechado = false;   // closed by its own keys or work (done)
    bool m_sairdepois = false; // 4 or Esc typed while a step ran
    bool m_sairpelaultima = false; // and the last key that went down asked it first
    int m_teclaadiada = 0;     // a digit waiting to see whether a burst follows it
    QTimer *m_adiada;
    // Acts on a key of the form typed by the operator.
    void teclaoperador(int tecla);
    int m_vendamostrada = -1; // the sale on screen when the form showed
};

// What every closing emission form leaves in the till's tables for the sale: the till closed
// over it (instrucoesfechamento: the flags free, "0" and "SIM", and the stock marker) and
// fec_saidas.sinctrafego "SIM". One transaction; false when it failed (nothing changed then).
bool encerraemissao(int numven);
