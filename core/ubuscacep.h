#pragma once

#include "platform/cep/clientecep.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Busca CEP": the postal-code lookup behind buscacep, made for each lookup and not shown to
// the operator (its log Memo1 is there for support). The service comes from
// "c:\duvela\config.ini", section GERAL, read when the form is made, so a store's change is
// seen at the next lookup: "Modelo" (position in the list of services, default 0),
// "ChaveAcesso" (the service's key, default empty) and "URL" (the service's address, empty
// by default: no lookup until a store configures one).
class Tfbuscacep : public QDialog
{
    Q_OBJECT

public:
    explicit Tfbuscacep(QWidget *parent = nullptr);

    ClienteCep ACBrCEP1;
    QLineEdit *edCEP;
    QPushButton *bBuscarCEP;
    QComboBox *cbxWS;
    QLineEdit *edChaveBuscarCEP;
    QLineEdit *edURL;
    QPlainTextEdit *Memo1;
    // The operator gave the last lookup up (Esc while it waited).
    bool interrompida = false;

    void bBuscarCEPClick();

private:
    void mostraresultado(const std::vector<EnderecoCep> &enderecos);
};

// Looks the postal code up; true when an address was found, and it is then in the tcep_
// fields of geral. A code shorter than 8 characters is refused with a warning. The operator
// may give the wait up with Esc: false then, and nothing more is said.
bool buscacep(const QString &cep);
