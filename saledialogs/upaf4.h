#pragma once

#include "core/dataset.h"
#include "core/money.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class TEvNumEdit;
class TSpeedButton;

// The customer's store-credit balance on the server (saldocli). Raises when it cannot be read.
Money creditocliente(qlonglong cliente);

// The buyer of the open sale for the consumer receipt: a CPF or CNPJ (checked by its check
// digits), a customer code, or a name and address typed by hand. Registered customers are
// found by document or code; a customer disabled for the till is refused; the customer's
// store-credit balance on the server shows (and goes to geral->tvalorcreditocliente).
//
// The caller creates the dialog when fpaf4 is empty and owns it; it fills `comprador` with
// the sale screen's buyer fields, sets cadastracliente, and shows it at the top of the
// screen. After the dialog closes, when `devolveu` is true, the caller copies every field of
// `comprador` into its own fields of the same names (FTipoContribuinteCatImposto and codcidade
// included); when false the operator left with nothing typed and the sale's buyer stays as
// it was. Closing empties fpaf4, so that each identification works on a new dialog.
//
// Keys: Enter goes on to the next field (each field checks itself on the way out, the phone
// confirms); F2 opens the customer lookup; Esc hands back what was typed, without the checks.
class Tfpaf4 : public QDialog
{
    Q_OBJECT

public:
    explicit Tfpaf4(QWidget *parent = nullptr);
    ~Tfpaf4() override;

    // The sale screen's buyer fields: the first seven are read on show and written on
    // hand-back, the last four only written.
    struct Comprador
    {
        QString cpfgeral;      // the document, formatted when a search ran
        QString codigocliente; // the customer code as text, empty for none
        QString nomecliente;
        QString enderecocliente;
        QString cidadecliente;
        QString bairrocliente;
        QString telefonecliente;
        int tidzulpa = 0; // the customer's id at the cashback platform
        int FTipoContribuinteCatImposto = 0;
        QString ufcliente;
        QString codcidade;
    };
    Comprador comprador;
    bool devolveu = false;

    // Opens the customer registration of the goods-exchange form (Tftroca with
    // somentecliente), set by the sale screen; nothing is read back from it. An exception it
    // lets through is shown to the operator.
    std::function<void()> cadastracliente;

    // The dialog's own state.
    QString tc;               // the document of the last search, formatted
    bool primeiravez = false; // until the focus first leaves an empty document
    QString movimentacao;     // "CONSULTA_CLIENTES" while the customer lookup is open
    int tidzulpa = 0;
    int tipocontribuinte = 0;
    QString ufcliente;
    QString codcidadecliente;

    QLabel *titulo;
    TSpeedButton *bpesquisar_registros;
    QLineEdit *tcpf;
    TEvNumEdit *tcodigo;
    QLineEdit *tnome;
    QLineEdit *tendereco;
    QLineEdit *tcidade;
    QLineEdit *tbairro;
    QLineEdit *ttelefone1;
    QLabel *lvalorcredito;
    TSpeedButton *bconfirma;
    TSpeedButton *binsere1;
    TSpeedButton *bsai;
    Dataset sqlpdv;

    // The search by document or code.
    void pesquisa();
    void bconfirmaClick();
    // The hand-back (also "Voltar" and Esc).
    void bsaiClick();
    void bpesquisar_registrosClick();
    void binsere1Click();

    void done(int resultado) override;
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void FormShow();
    // F2 and Esc as they come up; true when taken.
    bool teclasolta(int tecla);
    // The customer chosen in the lookup, when the dialog takes the focus back.
    void FormActivate();
    void saida(QObject *campo);
    void tcpfExit();
    void preenche(const Dataset &cliente);
    void lecredito(int codigo);
    // The name or address of one or two characters is no name or address.
    void minimo(QLineEdit *campo, const QString &aviso);
    int codigo() const;
    void recusadocumento(const QString &texto);
};

// The buyer identification while one is open, else null.
extern Tfpaf4 *fpaf4;
