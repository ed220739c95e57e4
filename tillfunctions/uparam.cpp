#include "uparam.h"

#include "core/janelasimples.h"
#include "core/uaguarde.h"

#include <QTimer>

TfPARAM *fPARAM = nullptr;

TfPARAM::TfPARAM(QWidget *parent)
    : QDialog(parent)
{
    janelasimples(*this, QStringLiteral("fPARAM"), QStringLiteral("Parâmetros do usuário"));
    fPARAM = this;
}

TfPARAM::~TfPARAM()
{
    if (fPARAM == this) fPARAM = nullptr;
}

void TfPARAM::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // the wait window that announced the settings goes as they show
    if (aguarde) aguarde->deleteLater();
    QTimer::singleShot(0, this, &QDialog::accept);
}
