#pragma once

#include "platform/nfe/certificado.h"

#include <QDialog>
#include <vector>

class QTableWidget;

// The certificate dialog: the store's A1 certificates of the certificate folder that its
// password opens, one line each (subject, serial number, validity). Enter takes the line under
// the cursor, Esc leaves without a choice. The caller fills the list, shows it modally and,
// when it is accepted, reads the serial number chosen.
class Tfselecionacertificado : public QDialog
{
    Q_OBJECT

public:
    explicit Tfselecionacertificado(const std::vector<nfe::InfoCertificado> &certificados,
                                    QWidget *parent = nullptr);

    QTableWidget *grade;
    QString numeroserie; // the choice, once accepted

    // Takes line `linha` (0 is the first) and closes the dialog accepting it.
    void escolhe(int linha);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    std::vector<nfe::InfoCertificado> m_certificados;
};
