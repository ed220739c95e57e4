#pragma once

#include "money.h"

#include <QDialog>
#include <QString>

class QLabel;
class TSpeedButton;

// The PIX form: charges a sale's amount through the store's payment-service provider, or,
// with ativaestorno, gives a received PIX back. Created by its caller, given its inputs in
// the public fields and shown modally; geral->pixconcluido tells the caller whether the
// charge was received (or the refund made), geral->tidpix the charge's identifier.
class Tfpix : public QDialog
{
    Q_OBJECT

public:
    explicit Tfpix(QWidget *parent = nullptr);
    ~Tfpix() override;

    QString tarquivolog;
    QString tidpix;
    Money tvalor;
    int tcodtipo = 0;
    QString tnometipo;
    int tnumerovorc = 0;
    QString tnomerecebedor;
    QString tceprecebedor;
    QString tcidaderecebedor;
    QString tufrecebedor;
    QString tnomepsp;
    QString tchavepix;
    QString tclientid;
    QString tsecretkey;
    QString taccesskey;
    QString textochaveprivada;
    QString textoarquivocertificado;
    QString tcaminhocertificado;
    QString tsenhacertificado;
    QString tcaminhocertificado1;
    QString tcaminhocertificado2;
    QString tversaopix;
    bool safe2pay = false;
    QString tnomecliente;
    QString tcpfcnpj;
    bool ativatempo = false;
    bool ativaestorno = false;

    QLabel *titulo;
    QLabel *pnFluxoStatus;
    TSpeedButton *bcancelar;

protected:
    void showEvent(QShowEvent *e) override;
};

extern Tfpix *fpix;
