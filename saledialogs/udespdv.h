#pragma once

#include "core/money.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class TEvNumEdit;
class TSpeedButton;

// The discount on one item, as a percentage of its price, bounded by the product's maximum
// discount; the price after the discount shows while the percentage is typed. In the
// discount-before-product mode (geral->antesproduto) the percentage is kept for the next
// item instead. There is no way back: the dialog is left by a confirmation, and a
// percentage of 0 leaves the price as it was.
//
// The caller creates the dialog, owns it and sets precopdv (and descontomaximopdv for a
// product that opens its discount) and the item it shows (`item`), or in the
// discount-before-product mode sets geral->antesproduto and precopdv to its current price.
// After the dialog closes the caller takes precofinal as the item's price when it is not 0,
// and in the discount-before-product mode takes percentualdesconto for the next item.
// Closing empties fdespdv.
//
// Keys: the percentage takes them from the moment the dialog shows; an Enter that went down
// and comes up in it confirms.
class Tfdespdv : public QDialog
{
    Q_OBJECT

public:
    explicit Tfdespdv(QWidget *parent = nullptr);
    ~Tfdespdv() override;

    // The item of the sale screen the memo describes: its product row (clientprodutos),
    // the text of its code field and its price.
    struct Item
    {
        bool temproduto = false; // the product query holds a row
        QString descricao;
        QString tcodigo;
        Money tprecovenda;
    };

    // Set by the caller.
    Money precopdv;
    Money descontomaximopdv; // maximum percentage of the product; 0: no limit
    Item item;

    // Results.
    Money precofinal;         // the price after the discount; 0 until a percentage is typed
    Money percentualdesconto; // discount-before-product mode: the percentage confirmed

    QPlainTextEdit *Memo1;
    TEvNumEdit *tdesconto;
    QLabel *labeldesconto;
    QLabel *labelcalculo;
    TSpeedButton *bconfirma;

    void bconfirmaClick();

    void done(int resultado) override;
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void FormShow();
    void tdescontoChange();
    bool m_confirmado = false;
    // An Enter went down in the percentage, and it ended a scanner's code: only such an Enter
    // confirms as it comes up, and only when a person typed it.
    bool m_enterdesceu = false;
    bool m_enterdecodigo = false;
};

// The item discount dialog while one is open, else null.
extern Tfdespdv *fdespdv;
