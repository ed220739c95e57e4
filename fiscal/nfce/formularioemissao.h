#pragma once

#include <QDialog>
#include <QString>

class Dataset;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class TSpeedButton;

// What the NFC-e form and the SAT form share: the sale they are created for, the mode their
// caller may set before showing them, the sale's header, their keys (1 sends, 2 prints in full
// or else the summary, 3 the summary, 4 or Esc leaves; Enter presses the button that has the
// focus), and what they leave in the till's tables whenever they close (also when answered
// without being shown, or destroyed without a close): flags.numerovenda "0", flags.fechoupdv
// "SIM", the stock marker and the sale marked for the traffic program, in one transaction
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
    // made by each form, which has its own printing and leaving
    TSpeedButton *bimprime = nullptr, *bimprime1 = nullptr, *bsair = nullptr;
    // the sale's header
    QLabel *lnumvenda = nullptr, *lnfce = nullptr, *ldata = nullptr, *lnome = nullptr,
           *lcpf = nullptr, *lvalor = nullptr;

    virtual void bgerarClick();
    virtual void bimprimeClick() {}
    virtual void bimprime1Click() {}
    virtual void bsairClick();
    void done(int resultado) override;

protected:
    // The header cleared and given the sale's number, then, when the sale's fec_nota row is
    // there (`nota` may be null: it could not be read), its customer, document, date, total
    // and note number.
    void mostracabecalho(const Dataset *nota);
    // True while a step runs: a key then starts nothing.
    virtual bool ocupado() const { return false; }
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
