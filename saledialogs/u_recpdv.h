#pragma once

#include "clientepdv.h"
#include "core/money.h"

#include <QDialog>
#include <QStringList>
#include <array>

class QLabel;
class QPushButton;
class QTableWidget;

// "Demonstrativo de parcelamento": one instalment payment of a finished sale becomes the
// customer's receivables. The sale screen fills the plan (linha, docto, vencto, valor), the
// customer it knows and the sale number, and shows the dialog modally; the dialog makes sure an
// active registered customer is named and writes one receber row per instalment together with
// flags.numerovenda, all or none, once. After it closes the caller reads jagravou (false: the
// plan could not be written), the customer (tcliente, tnome, cnpjcpf) and
// memorecebernaofiscal (the last copy printed).
//
// Keys (on release): F5 confirms, F6 leaves (both only with a customer); F2 in the customer
// code opens the customer lookup; Enter in the grid goes to the customer code.
class Tfrecpdv : public QDialog, public LinhaCliente
{
    Q_OBJECT

public:
    explicit Tfrecpdv(QWidget *parent = nullptr);
    ~Tfrecpdv() override;

    // Set by the caller: the rows 1..linha of the plan.
    int linha = 0;
    std::array<QString, 101> docto, vencto, valor;
    QString tnrovenda;
    bool imprimerecibocontas = false;

    bool jagravou = false;
    Money valorfaturado;
    Money limitedisponivel;
    QString movimentacao;
    QStringList memoimpressao;
    // The copy with the credit-limit summary, for the sale screen's memorecebernaofiscal.
    QStringList memorecebernaofiscal;

    QLabel *titulo;
    QTableWidget *grade;
    QPushButton *bconfirma;
    QPushButton *bsai;

    void FormShow();
    void tclienteExit();
    void FormActivate();
    bool gerasql();
    void imprimecomprovante();
    void bconfirmaClick();
    void bsaiClick();
    void bpesquisarClick();

    void done(int resultado) override;
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;
    void changeEvent(QEvent *e) override;

private:
    void carrega();
    bool fecha();
    bool m_verificando = false;
    // The code the customer check last accepted (zero: none).
    Money m_aceito;
    bool m_mostrado = false;
};

// The dialog while the sale screen has one, else null.
extern Tfrecpdv *frecpdv;
