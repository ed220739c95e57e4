#pragma once

#include "core/dataset.h"
#include "core/money.h"

#include <QDialog>
#include <optional>

class QLabel;
class TEvNumEdit;
class TSpeedButton;

// The discount or surcharge on the whole sale, typed as a percentage of the base or as an
// amount. A discount keeps to the seller's own limit (a manager may release more, up to the
// manager's limit) and never passes 98 %; a surcharge stays below the subtotal. Nothing is
// written to the database: the sale screen recalculates from what the dialog hands back.
//
// The caller creates the dialog when fpdv3 is empty and owns it; it sets tipoacredes,
// totalcalculo and the sale fields of `venda` (its subtotal, its seller and its current
// discount and surcharge), presets the amount edit tdesconto, and for a fixed percentage sets
// tpercentual, calls calculaper and disables both edits. After the dialog closes the caller
// copies venda.tdesconto and venda.tacrescimo back into the sale: they change only when the
// operator confirmed an amount. A discount released by a manager also leaves its audit text
// in geral->textodescontomaximo, which the sale screen writes into the audit trail with the
// sale. Closing empties fpdv3, so that each request works on a new dialog.
//
// Keys: Enter in the percentage computes the amount and goes on to it; Enter in the amount
// (or leaving it) confirms; Esc empties both and closes without writing.
class Tfpdv3 : public QDialog
{
    Q_OBJECT

public:
    explicit Tfpdv3(QWidget *parent = nullptr);
    ~Tfpdv3() override;

    // The fields of the sale screen the dialog reads (tsubtotal, tvendedor) and writes
    // (tdesconto for a discount, tacrescimo for a surcharge).
    struct Venda
    {
        Money tsubtotal;
        int tvendedor = 0;
        Money tdesconto;
        Money tacrescimo;
    };

    // Set by the caller.
    QString tipoacredes;       // "DESCONTO" or "ACRESCIMO"
    Money produtossemdesconto; // the items of the sale that admit no discount
    Money totalcalculo;        // base of the percentage and bound of a discount
    Venda venda;

    QLabel *titulo;
    TEvNumEdit *tpercentual;
    TEvNumEdit *tdesconto;
    TSpeedButton *bconfirma;
    TSpeedButton *bsai;

    // The amount of the percentage typed: percentage × totalcalculo / 100, cut (not rounded)
    // to two decimals. Nothing happens while the percentage is 0.
    void calculaper();
    void bconfirmaClick();
    void bsaiClick();

    void done(int resultado) override;
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void FormShow();
    // Esc, and Enter while the edits are locked, as they come up; true when taken.
    bool teclasolta(int tecla);
    bool acrescimo() const;
    void confirmavalor();
    // The edits emptied and the focus back on the percentage.
    void limpacampos();
    // A discount above the seller's limit, or under a limit that could not be read (`limite`
    // empty, `falha` why): the manager's release. False when it stops here; the audit text of
    // the release goes to `liberacao`.
    bool liberagerente(Money valor,
                       Money percentual,
                       std::optional<Money> limite,
                       const QString &falha,
                       QString &liberacao);
    bool m_confirmando = false;
};

// The discount or surcharge dialog while one is open, else null.
extern Tfpdv3 *fpdv3;

// A seller's own discount limit, in per cent: 0 for none (a seller the table does not hold
// has none); empty when it could not be read, `falha` then saying why.
std::optional<Money> limitedescontovendedor(int vendedor, QString &falha);

// Whether a discount stands on that base under a limit (0: none of the seller's own): below
// the base, within 98 % and within the limit, each compared on the amounts, so that a cent
// over is over however large the sale.
bool descontopermitido(Money valor, Money limite, Money base);
