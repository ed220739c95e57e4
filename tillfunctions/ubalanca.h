#pragma once

#include <QDialog>
#include <QTimer>

class BalancaSerial;
class QComboBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class TEvNumEdit;
class QPushButton;

// The weighing scale: set up with `tipo` 0 (function 14), weighing an item with `tipo` 1 (the
// sale screen, which then takes `tpesoliquido` as the quantity when above 0). Each use makes
// its own form, whose end closes the port it opened. The port settings live in "\DUVELA\PESO.INI",
// section CFG, as the positions of the lists.
class Tfbalanca : public QDialog
{
    Q_OBJECT

public:
    explicit Tfbalanca(QWidget *parent = nullptr);
    ~Tfbalanca() override;

    int tipo = 0;

    QLabel *titulo;
    QFrame *Panel1;
    QComboBox *cmbBalanca;
    QComboBox *cmbPortaSerial;
    QComboBox *cmbBaudRate;
    QComboBox *cmbDataBits;
    QComboBox *cmbParity;
    QComboBox *cmbStopBits;
    QComboBox *cmbHandShaking;
    TEvNumEdit *tpesoliquido;
    QPlainTextEdit *Memo1;
    QPushButton *btnconectar;
    QPushButton *btndesconectar;
    QPushButton *btnlerpeso;
    QPushButton *btnsair;
    QTimer tempo;
    BalancaSerial *ACBrBAL1;

    void btnconectarClick();
    void btndesconectarClick();
    void btnlerpesoClick();
    void btnsairClick();

    // The seven list positions into PESO.INI.
    void gravaini();

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void leini();
    void lepeso();
    void ACBrBAL1LePeso(int gramas, const QByteArray &resposta);
};
