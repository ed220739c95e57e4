#pragma once

#include "core/money.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;
class TEvNumEdit;

// "Contas a receber do cliente": the statement of one customer's open receivables on the
// server, with the fine and interest accrued up to the business date at the till's store's
// rates, printed as a management report of the fiscal printer when the store has one, else on
// the receipt printer: through the printer maker's library when the setting
// caminhoredeORCAMENTO names one of its models, otherwise as text to the path it names (or to
// the port PORTAORCAMENTO, or LPT1). It only reads.
//
// Keys: Esc closes; F2 in the customer code, or its button, opens the customer lookup.
class Tfcrcliente : public QDialog
{
    Q_OBJECT

public:
    explicit Tfcrcliente(QWidget *parent = nullptr);
    ~Tfcrcliente() override;

    QString movimentacao;
    Money tgmulta, tgjuros;
    QStringList memoreceber; // the last statement built

    TEvNumEdit *tcodigo;
    QLabel *tnome;
    QLabel *tendereco;
    QPushButton *bpesquisar_registros;
    QPushButton *bconfirma;
    QPushButton *bsai;

    void bconfirmaClick();
    void tcodigoExit();
    void bpesquisar_registrosClick();
    void FormActivate();
    // The fine and interest of one title, added to tgmulta and tgjuros. Raises ErroBanco.
    void calmulta(int codigo, Money valor, const QDate &vencimento);
    void imprime();

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;
    void changeEvent(QEvent *e) override;
};

// The form while it exists, else null.
extern Tfcrcliente *fcrcliente;
