#pragma once

#include "core/dataset.h"

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QLabel;
class QLineEdit;
class TSpeedButton;

// The administrative functions of the dedicated TEF driver: the reprint of the last card
// receipt, the cancellation of a transaction by its number, the sales summary. The receipts
// come from the driver as text files in its receipt folders ("C:\DPOS3x25\CUPONS\", else
// "C:\DPOS8\CUPONS\") and print as management reports. Created by its caller, shown modally.
class Tfuntefd : public QDialog
{
    Q_OBJECT

public:
    explicit Tfuntefd(QWidget *parent = nullptr);
    ~Tfuntefd() override;

    QLineEdit *numero; // the transaction number printed on the receipt
    TSpeedButton *BitBtn1;
    TSpeedButton *BitBtn2;
    TSpeedButton *BitBtn3;
    TSpeedButton *bsai;
    QLabel *mensagem;
    QStringList Memo1;
    Dataset qvendedor;

    void BitBtn1Click(); // reprint
    void BitBtn2Click(); // cancellation
    void BitBtn3Click(); // sales summary
    // Prints a receipt file of the driver, asking to retry while the printer fails: 0 printed,
    // 1 not.
    int imprimetef(const QString &arquivo);

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
};

extern Tfuntefd *funtefd;

// ---- the driver's receipts and cancellation, for the form and the start-up checks ----

// "ULTIMO.prn" of "C:\DPOS3x25\CUPONS\", or of "C:\DPOS8\CUPONS\" when the first is missing.
QString ultimocomprovantedpos();
// The receipt of a transaction: <number>.000 to <number>.050, each sequence looked for in
// "C:\DPOS3x25\CUPONS\" and then "C:\DPOS8\CUPONS\"; the first that exists. Empty when none
// does (`ultimotentado` then holds the last name tried).
QString comprovantedpos(const QString &numero, QString *ultimotentado = nullptr);
// The driver's transaction buffer: 1024 zero-filled bytes holding the number as six digits
// (the text after "000000", its last six characters).
QByteArray buffertransacaodpos(const QString &numero);
// Prints the lines of a receipt file as a management report while the operator wants to retry
// a failing printer: 0 printed, 1 not. `situacao` receives what the form shows as it goes.
int imprimecomprovantededicado(const QString &arquivo,
                               QStringList &linhas,
                               const std::function<void(const QString &)> &situacao);

enum class CancelamentoDpos { SemDriver, NaoRealizada, NaoImpressa, NaoConfirmada, Cancelada };
// The cancellation of the form: the driver cancels the transaction of that number, its receipt
// prints, the driver confirms it and the transaction set ends. Tells the operator what failed.
CancelamentoDpos cancelatransacaodpos(const QString &numero,
                                      const std::function<int(const QString &)> &imprime);
