#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TSpeedButton;

// The operator's window on the file-exchange TEF: checks that the chosen manager runs, runs the
// manager's administrative mode and prints its receipt, cancels a past transaction by its data
// and cleans the exchange folder. Its cancelatransacao is also what the sale screen and the
// start-up checks call for the dial-up card rows still to be cancelled: they create the form
// without showing it, the one in ftef; the till menu shows one of its own.
class TFtef : public QDialog
{
    Q_OBJECT

public:
    // impnaofiscal: receipts go to the receipt printer (the sale screen exists), not to the
    // fiscal printer as a management report.
    explicit TFtef(bool impnaofiscal = false, QWidget *parent = nullptr);
    ~TFtef() override;

    bool impnaofiscal = false;

    QRadioButton *tgeral;
    QRadioButton *tecban;
    QRadioButton *hipercard;
    QLineEdit *edValorTotalC;
    QComboBox *cbNomeDaRede;
    QLineEdit *edNSUTransacao;
    QLineEdit *edDataTransacao;
    QLineEdit *edHoraTransacao;
    TSpeedButton *bverifica;
    TSpeedButton *badm;
    TSpeedButton *btnCancelaTransacao;
    TSpeedButton *limpa;
    TSpeedButton *bsai;
    QLabel *titulo;
    QStringList Memo1; // the receipt lines to print

    // Cancels (CNC) the transaction of that amount in cents, network, number, date (ddmmyyyy)
    // and time (hhmmss) with the chosen manager, prints its receipt and confirms it: 0 when
    // done, 1 when it was not (refused, not printed, or not confirmed).
    int cancelatransacao(const QString &valor,
                         const QString &rede,
                         const QString &nsu,
                         const QString &data,
                         const QString &hora);
    // The manager of the radio buttons, its leftovers cleaned.
    void ativa();

    void bverificaClick();
    void limpaClick();
    void badmClick();
    void btnCancelaTransacaoClick();

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void escolhe();
    // Prints Memo1 once an administrative function is done: true when printed.
    bool imprime(bool linhafinal);
    // The wait before the printer is asked again, the text counting its seconds.
    void esperaimpressora(const QString &texto);
    // Repeats the activation until the manager answers: false when the operator stopped.
    bool ativaate();
};

extern TFtef *ftef;

// The hidden form of the sale screen and the start-up (ftef), made at its first use, its
// receipts sent where this caller prints them: the receipt printer for the sale screen, the
// fiscal printer for the start-up's checks. The one form serves both, so the destination is
// the caller's at each use, never whichever made it first.
TFtef *tefoculto(bool impnaofiscal, QWidget *parent = nullptr);
