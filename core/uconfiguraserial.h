#pragma once

#include "platform/portaserial/dispositivoserial.h"

#include <QDialog>

class QCheckBox;
class QComboBox;

// One serial port's settings in a small dialog. The caller sets Device (its port and its
// ParamsString) and the port text of cmbPortaSerial, shows the dialog, and on result 1 takes
// Device's port and ParamsString back; any other result leaves the caller's values alone.
class TfrConfiguraSerial : public QDialog
{
    Q_OBJECT

public:
    explicit TfrConfiguraSerial(QWidget *parent = nullptr);
    ~TfrConfiguraSerial() override;

    DispositivoSerial Device;

    QComboBox *cmbPortaSerial;
    QComboBox *cmbBaudRate;
    QComboBox *cmbDataBits;
    QComboBox *cmbParity;
    QComboBox *cmbStopBits;
    QComboBox *cmbHandShaking;
    QCheckBox *chHardFlow;
    QCheckBox *chSoftFlow;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void carrega();
    void mostrafluxo();
    void baudmudou();
    bool m_carregando = false;
};

// The dialog while it exists, else null.
extern TfrConfiguraSerial *frConfiguraSerial;

// The callers' order: the dialog gets the port and the parameter text, is shown, and on "&OK"
// gives them back (true); otherwise they stay as they were (false).
bool configuraserial(QString &porta, QString &params, QWidget *pai = nullptr);
