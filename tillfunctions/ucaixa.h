#pragma once

#include "core/money.h"

#include <QDate>
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TEvDateEdit;
class TEvNumEdit;
class TSpeedButton;

// The cash movements: one FCAIXA row per movement of money outside the sales (opening float
// and supplies, withdrawals, payments, receivables, the amount counted per payment method at
// closing). Opened as a full editor (menu function 02), in supply/withdrawal mode (function
// 18: only the method, supply, withdrawal and history fields, a voucher before the save, the
// window closes after it), or in a one-shot mode by the sale screen's Ctrl D and Ctrl E: the
// movement is inserted and saved as the window shows, and the window closes itself.
//
// Every saved movement is written to the main database, then copied to the server database
// (delete by its numerounico, then insert with code 0 so the server numbers it); a server that
// cannot be reached gets both commands through the ENVREC queue. The copy is the same whether
// it runs once or again, so it is sent again for the movements of this station the server or
// the queue does not hold yet and that the back office never acknowledged: at the login, those
// of the last days (diasdoacertocaixa), and on the window's showing, those of the business date
// (reenviafcaixa). A till that stopped between the local row and its copy loses nothing and
// posts nothing twice; a copy the back office took and later removed or archived stays so.
//
// The window frees itself when closed and clears fcaixa.
class Tfcaixa : public QDialog
{
    Q_OBJECT

public:
    explicit Tfcaixa(QWidget *parent = nullptr);
    ~Tfcaixa() override;

    // Set by the callers before showing it.
    bool suprimentosangria = false;
    bool somentesangria = false;
    bool somentefundodecaixa = false;
    Money valorsangria;
    Money valorfundodecaixa;
    QString historicosangria;
    int tvendedorfrentecaixa = 0;
    int formapagtofrentecaixa = 0;

    // Internal state, public for the tests.
    QString movimentacao;
    QString movbanco;
    int cod = 0;

    QLabel *titulo;
    TEvNumEdit *tcodigo;
    TEvDateEdit *tdata;
    QLineEdit *thora;
    QLineEdit *toperador;
    TEvNumEdit *tcodoperador;
    QLabel *loperador;
    TEvNumEdit *tvendedor;
    QLabel *lvendedor;
    TEvNumEdit *tformapagto;
    QLineEdit *tnomeforma;
    TEvNumEdit *tcoleta;
    TEvNumEdit *tfundodecaixa;
    TEvNumEdit *tcontasrecebidas;
    TEvNumEdit *tpagamentos;
    TEvNumEdit *tsangria;
    QLineEdit *thistorico;
    QLineEdit *tnseriehd;
    TEvNumEdit *tnumerodeordempdv;
    QLineEdit *tnumerounico;
    QPlainTextEdit *memoimpressao;

    TSpeedButton *binsere;
    TSpeedButton *bsalva;
    TSpeedButton *bexclui;
    TSpeedButton *bimprimir;
    TSpeedButton *bsai;
    TSpeedButton *bpesquisar_registros;
    QWidget *navegacao; // first, prior, next, last: after a filtered record lookup
    TSpeedButton *bprimeiro;
    TSpeedButton *banterior;
    TSpeedButton *bproximo;
    TSpeedButton *bultimo;

    void FormShow();
    void binsereClick();
    void bsalvaClick();
    void bexcluiClick();
    void bimprimirClick();
    // The save itself; false when it stopped before writing the movement.
    bool salvar();
    // Supply or withdrawal `registro` registered on the fiscal printer, its amount as its row
    // holds it (read inside the transaction writing the row); false when the row could not be
    // read or the printer refused it, and the row must not be saved.
    bool registranaimpressorafiscal(int registro);
    // The paper of supply or withdrawal `registro` once it is saved, its amount as the row
    // holds it; a paper that could not be printed is told, and the movement stands.
    void imprimecomprovante(int registro);
    // Leaving the payment method field: its name, or the field cleared when unknown.
    void tformapagtoExit();
    // Leaving the supply or the withdrawal: a movement is one of them, never both.
    void tfundodecaixaExit();
    void tsangriaExit();
    // The lookups (F2): the movements, the payment methods, the sellers and operators. The
    // chosen key is applied as the lookup closes.
    void pesquisaregistros();
    void pesquisaforma();
    void pesquisaoperador();

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void operadorChange();
    void fechaumavez();
    bool mostrado = false;
};

// The cash movements window while it exists, else null.
extern Tfcaixa *fcaixa;

// The server copy of a movement: the delete by its numerounico and the insert with code 0,
// each run on the server, or queued in ENVREC when the server does not take it (the insert
// behind a queued delete is queued too, so that the delete never takes it away). Neither runs
// twice over a commit whose answer was lost (gravaservidorunico); an insert whose fate the
// server could not be asked is left to reenviafcaixa, which asks it again before copying.
// `local` is the command of the local row (logged when the server fails).
void copiafcaixaservidor(const QString &numerounico,
                         int numerodeordempdv,
                         const QString &nseriehd,
                         const QString &insercao,
                         const QString &local);

// The days the login's mend looks back on, today included: a movement of an earlier day whose
// copy never reached the back office goes only when the operator saves it again at the window.
inline constexpr int diasdoacertocaixa = 7;

// Sends again the server copy of this station's movements that neither the server nor the
// queue holds and whose copy the back office never acknowledged: those of `dia`, or of the last
// diasdoacertocaixa days when it is not valid. A copy the server took (its commit answered, or
// found there by this resend) or handed to the traffic queue is marked in the traffic
// database and never sent again unasked. The queue is read first, whether the server answers or
// not: a copy queued is left to the traffic program, and a removal queued alone gets the copy
// queued behind it, so that whatever order the traffic program and this resend run in, the back
// office has one copy. A movement the server could not be asked about is queued only for `dia`;
// of the last days, only where the server tells which copies it holds. Never raises; what cannot
// be read is logged and waits for the next chance.
void reenviafcaixa(const QDate &dia);

// The station's cash rows and the back office's brought level for the last diasdoacertocaixa
// days: the copies of the till's movements the server lacks sent (reenviafcaixa), the
// settlements' entries the till lacks copied from the server (completacaixalocal). Only while
// the server answers; run at the login, the moment every day's work passes through. Never raises.
void acertacaixacomservidor();
