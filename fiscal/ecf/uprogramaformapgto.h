#pragma once

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QRadioButton;

// "Programa Forma de Pagamentos": programs a payment method into the fiscal printer, new or as
// the reversal of another. The till menu creates it; it frees itself on close.
class TFProgramaFormaPgto : public QDialog
{
    Q_OBJECT

public:
    explicit TFProgramaFormaPgto(QWidget *parent = nullptr);
    ~TFProgramaFormaPgto() override;

    QLineEdit *EDescricao;
    QRadioButton *RGVincularSim, *RGVincularNao;
    QRadioButton *RGTipoNovo, *RGTipoEstorno;
    QGroupBox *GEstorno;
    QLineEdit *EFormaOrigem, *ENovaForma;

    void RGTipoClick();
    void BtOkClick();

protected:
    void keyPressEvent(QKeyEvent *e) override;
};

extern TFProgramaFormaPgto *FProgramaFormaPgto;
