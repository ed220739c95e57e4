#pragma once

#include "core/dataset.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTableWidget;
class TSpeedButton;
class TEvDateEdit;

// "Troca de mercadorias": a past sale is found, the quantities the customer brings back are
// typed per item ("Qt. Troca", kept on the sold row), and the exchange is recorded as store
// credit for the customer chosen (troca.h). Its second tab is the till's quick customer
// registration; with `somentecliente` only that tab shows and leaving it closes the form.
//
// The exchange works on the server while it answers when the form shows, else on the main
// database. The caller owns the form; ftroca names it while it lives.
class Tftroca : public QDialog
{
    Q_OBJECT

public:
    explicit Tftroca(QWidget *parent = nullptr);
    ~Tftroca() override;

    bool somentecliente = false;
    QString tipoconexao; // "retaguarda" or "local"
    QString tipobanco;   // "firebird" or "mysql"
    bool estaOffline = false;
    QString movimento;    // "INCLUSAO" while a new customer is typed
    QString movimentacao; // "CONSULTA_CLIENTES" while the customer lookup is open
    // The customer who receives the credit, whole (the field shows it padded); 0 for none.
    qint64 clientecredito = 0;

    Dataset sqlconsulta, sqlitens;

    // The exchange tab.
    QTabWidget *paginas;
    QWidget *troca, *Cliente;
    QComboBox *listadecampos;
    QLabel *lcampo, *ltotal;
    QLineEdit *campo;
    QTableWidget *grade, *grade1;
    QLineEdit *tclientecredito;
    TSpeedButton *bpcliente, *binsere, *bgerarcredito, *bsai;
    // The customer tab.
    QLineEdit *tcodigo, *tcpfcnpj, *trg, *TNOME, *temail1, *tfonecontato, *tfoneresidencial,
        *tfonemovel, *tcepr, *tenderecor, *tnumeror, *tcomplementor, *tbairror, *tcidader, *tufr,
        *tcodcidader, *tcliente_distribuidor;
    TEvDateEdit *TDTNASCIMENTO;
    QLabel *nomedistribuidor;
    TSpeedButton *binsere1, *bsalva, *bcep, *bpclientedistribuidor;

    void FormShow();
    void FormActivate();
    void listadecamposChange();
    void pesquisa();
    void DATASDataChange();
    // Keeps the "Qt. Troca" typed on the item row on its sold row; a quantity that is no
    // number or below zero goes back to 0.
    void postaquantidade(int linha);
    void tclientecreditoBtnClick();
    void bgerarcreditoClick();
    void bsaiClick();
    // The customer tab.
    void binsereClick();
    void binsere1Click();
    void tcpfcnpjExit();
    void tceprBtnClick();
    void bpclientedistribuidorClick();
    void tcliente_distribuidorExit();
    void bsalvaClick();

    // The credit field: the customer by code (its name read), or nobody.
    void definecliente(qint64 codigo, const QString &nome);
    // A customer the pending-work timer moved to the server while the form held its temporary
    // code (for the credit or on the customer tab) is held under its server code from then on.
    void seguemovidos();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;

private:
    void montatroca();
    void montacliente();
    // The items of sale `venda` into the items grid, the quantities typed before with them.
    void carregaitens(int venda);
    // The items grid empty: the sale chosen gives nothing back.
    void semitens();
    void apontaconexao(TConexao *c);
    // Whether the searches read from a MySQL connection (the server's may be one).
    bool mysql() const;
    void limpacliente();
    // Whether the distributor typed is a customer (or none is typed); an unknown code is told
    // and emptied.
    bool distribuidorexiste();
    // The exchange tab ready for the next exchange: no sale, no items, no customer.
    void limpatroca();
    void carregacliente(const Dataset &d);
    QString textoqt(int linha) const;
    int m_linhaitem = -1;
    bool m_preenchendo = false;
};

// The form while it exists, else null.
extern Tftroca *ftroca;
