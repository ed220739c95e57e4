#pragma once

#include "core/money.h"

#include <QDialog>
#include <QString>
#include <QVariant>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class TEvCheckBox;
class TEvDateEdit;
class TEvNumEdit;
class TSpeedButton;

// "Lançamentos bancários/caixa": a debit or credit of an amount on a bank or cash account
// (lanbanco), classified by cost centre, chart-of-accounts entry and account group, and
// optionally charged to a product; its type follows its cost centre. "Entre contas ?" writes
// a second, opposite entry on a destination account in the same transaction, so a transfer is
// never half written. Each entry carries the account's balance before and after it (on
// Firebird the database keeps them; on MySQL the form writes them), and an entry charged to a
// product changes the product's cost and price. A cost centre that asks for it offers the
// entry's receipt, written into a copy of the store's letterhead.
//
// Payment posting: its opener (the cash movements window) sets vemdabaixa to 6 and shows it;
// the form starts a new entry of the amount, code and history of the movement, and closes
// after Save.
//
// Keys: F2 searches the entries; leaving the amount saves (the destination's cost centre, for
// a transfer); Esc and "Voltar" close; Alt+F4 is swallowed. The form frees itself when closed.
class Tflanban : public QDialog
{
    Q_OBJECT

public:
    explicit Tflanban(QWidget *parent = nullptr);
    ~Tflanban() override;

    int vemdabaixa = 0;
    QString movimentacao;
    QString movbanco;
    int cod = 0;
    bool japerguntou = false;
    QVariant MSWord; // kept for the receipt's callers: the document last built

    TSpeedButton *bpesquisar;
    TEvNumEdit *TCODIGO;
    TEvNumEdit *tbanco;
    TSpeedButton *p1;
    QLabel *lbanco;
    QLineEdit *saldo;
    QLineEdit *TDOCUMENTO;
    QLineEdit *THISTORICO;
    QLineEdit *tcompetencia;
    TEvDateEdit *TDT_LANCAMENTO;
    QLineEdit *TNOME_PORTADOR;
    QTabWidget *paginas;
    TEvNumEdit *tccusto;
    TSpeedButton *bccusto;
    QLabel *lccusto;
    TEvNumEdit *tplanoconta;
    TSpeedButton *bplano;
    QLabel *lplano;
    TEvNumEdit *tcodigoproduto;
    TSpeedButton *bprodutos;
    QLabel *lproduto;
    TEvNumEdit *tgrupoconta;
    TSpeedButton *p2;
    QLabel *lgrupo;
    QComboBox *TDEBITO_CREDITO;
    TEvDateEdit *TDT_VENCIMENTO;
    TEvDateEdit *tdtcompetencia;
    TEvNumEdit *TVALOR;
    QLabel *lsaldoatualizado;
    QLabel *vsaldoatualizado;
    TEvCheckBox *entrecontas;
    QFrame *paineltransferencia;
    QComboBox *contadestino;
    QComboBox *ccustodestino;
    QLabel *lsaldodestino;
    QLabel *vsaldodestino;
    QPlainTextEdit *tdescricaocompleta;
    QLineEdit *tusuario;
    TEvNumEdit *tcodcontasapagar;
    TEvNumEdit *tcodcontasareceber;
    TEvNumEdit *tsaldo_anterior;
    TEvNumEdit *tsaldo_atual;
    QFrame *painelrecibo;
    TSpeedButton *bimprime;
    TSpeedButton *bcabecalho;
    TSpeedButton *binsere;
    TSpeedButton *bsalva;
    TSpeedButton *bexclui;
    TSpeedButton *bsai;

    void FormShow();
    void binsereClick();
    void bsalvaClick();
    void bexcluiClick();
    void pesquisa();
    // The field lookups: on a change of the code and on leaving the field.
    // false when the code is 0 or names no row (the operator was told).
    bool mostrabanco();
    bool mostraccusto();
    void mostraplano();
    void mostragrupo();
    void mostraproduto();
    void saiccusto();
    void atusaldo();
    void saivalor();
    void saidatalancamento();
    // The lookups of the buttons; the choice is taken as they close.
    void consultabancos();
    void consultaccusto();
    void consultaplano();
    void consultaprodutos();
    void consultagrupos();
    void FormActivate();
    // The receipt and its letterhead.
    void bimprimeClick();
    void bcabecalhoClick();

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void montatela();
    void carregalista(QComboBox *lista, const QString &sql, const QString &mensagem);
    // The code of the item chosen in a destination list (0 for none).
    static int codigolista(const QComboBox *lista);
    // Writes the entry shown (and the transfer's second entry), its balances and its product,
    // in one transaction; false when nothing was written.
    bool gravadados();
    bool mostrado = false;
    bool fechando = false;
    bool salvando = false;
    Money saldobanco; // the account's balance as its lookup read it
};

// The entries form while it exists, else null.
extern Tflanban *flanban;
