#pragma once

#include "core/dataset.h"

#include <QDialog>
#include <QString>

// The user-defined SQL reports: a stored report (its SQL and its design) chosen, its
// parameters filled, generated and printed. Callers outside the menu set
// nrelatoriopersonalizado, valorparam1 and simplesmentegerar before showing it: the form then
// generates that report for the parameter and closes without waiting for the operator. The
// finishing step of the sale also uses its query sqlrelatorio and prints designs over it.
//
// This till has no report designer yet: the form generates and prints nothing and closes.
class Tfexpcampos : public QDialog
{
    Q_OBJECT

public:
    explicit Tfexpcampos(QWidget *parent = nullptr);
    ~Tfexpcampos() override;

    int nrelatoriopersonalizado = 0;
    QString valorparam1;
    bool simplesmentegerar = false;
    // The personalised cash closing: run and print unattended (fechcaixa) with these captions
    // and parameter values.
    bool fechcaixa = false;
    QString tcabparam1, tcabparam2, tcabparam3, tcabparam4, tcabparam5, tcabdata1;
    QString param2, param3, param4, param5, data1, data2;

    // On the main database.
    Dataset sqlrelatorio;

    // Prints the design of that file over the rows of sqlrelatorio, without a print dialog.
    // No designs are printed on this till: nothing happens.
    void imprimedesenho(const QString &arquivo);

protected:
    void showEvent(QShowEvent *e) override;
};

// The report form while one exists, else null.
extern Tfexpcampos *fexpcampos;
