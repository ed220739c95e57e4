#pragma once

#include <QString>
#include <QWidget>

// The file-exchange TEF form: the administrative functions of the managers and the
// cancellation of a transaction already confirmed. One instance, created by its caller.
class TFtef : public QWidget
{
    Q_OBJECT

public:
    explicit TFtef(QWidget *parent = nullptr);
    ~TFtef() override;

    // Cancels (CNC) the transaction of that amount in cents, network, number, date
    // (ddmmyyyy) and time (hhmmss) with the chosen manager, prints its receipt and confirms it:
    // 0 when done, 1 when it was not.
    int cancelatransacao(const QString &valor,
                         const QString &rede,
                         const QString &nsu,
                         const QString &data,
                         const QString &hora);
};

extern TFtef *ftef;
