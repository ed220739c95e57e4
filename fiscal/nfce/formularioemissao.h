#pragma once

#include <QDialog>
#include <QString>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class TSpeedButton;

// What the NFC-e form and the SAT form share: the sale they are created for, the mode their
// caller may set before showing them, their one button (1 or Enter; 4 or Esc leaves), and
// what they leave in the till's tables whenever they close (also when answered without being
// shown, or destroyed without a close): flags.numerovenda "0", flags.fechoupdv "SIM", the
// stock marker and the sale marked for the traffic program, in one transaction
// (encerraemissao).
class FormularioEmissao : public QDialog
{
    Q_OBJECT

public:
    ~FormularioEmissao() override;

    int numven = 0; // the sale number
    bool enviasemclicarnobotao = false;
    bool somenteimpressao = false;
    bool fazercancelamento = false;

    TSpeedButton *bgerar;

    virtual void bgerarClick();
    void done(int resultado) override;

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    // A form named nome, its title bar saying titulo.
    FormularioEmissao(const QString &nome, const QString &titulo, QWidget *parent);
    // The destructor of each form calls it first, while the form is still whole.
    void encerra();

    QLabel *titulo;      // the title bar
    QVBoxLayout *raiz;   // the body, top to bottom
    QHBoxLayout *botoes; // the buttons' row

private:
    bool m_encerrado = false;
    bool m_natela = false;
};

// What every closing emission form leaves in the till's tables for the sale: the till closed
// over it (instrucoesfechamento: the flags free, "0" and "SIM", and the stock marker) and
// fec_saidas.sinctrafego "SIM". One transaction; false when it failed (nothing changed then).
bool encerraemissao(int numven);
