#pragma once

#include "dataset.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class TecladoVirtual;
class TSpeedButton;

// The seller or supervisor authorisation: who is operating, and that person's password.
// With the setting PARAM79 the operator types only a password and the seller is found by it;
// otherwise the operator picks a seller from the list and types that seller's password.
// The modal result is the validated seller's code, 999 when the operator cancelled; the name
// is also left in geral->autorizadopor, the seller in ultimaautorizacao. A caller makes it for
// one question, may change the title and hide the password (LbSenha, tsenha) to choose a seller
// without one, shows it and frees it.
//
// Keys: Enter in the list goes to the password, Enter in the password confirms, the up arrow
// goes back to the list, Esc cancels; Alt+F4 is swallowed.
class Tfvalida : public QDialog
{
    Q_OBJECT

public:
    explicit Tfvalida(QWidget *parent = nullptr);
    ~Tfvalida() override;

    // The seller validated and that seller's name.
    int tvendedor = 0;
    QString tnomevendedor;

    QLabel *titulo;
    QLabel *LbUsuario;
    QComboBox *tusuario;
    QLabel *LbSenha;
    QLineEdit *tsenha;
    TecladoVirtual *teclado;
    TSpeedButton *bcancela;
    TSpeedButton *bok;

    Dataset clientvendedor;
    Dataset sqlvendedor_lojas;

    void bokClick();
    void bcancelaClick();

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void FormShow();
    bool carregavendedores();
    void mostrausuario();
    // PARAM79: the seller is found by the password alone.
    bool porsenha() const;
    bool temparametros() const;
    void focalista(const QString &mensagem);
};

// Who the last authorisation validated (or chose, with the password hidden): the seller's code
// and the entry "code - name" of the list. The cash forms act in that seller's name once the
// prompt is gone; a cancelled prompt leaves the one before. Empty before the first.
struct Autorizacao
{
    int vendedor = 0;
    QString usuario;
};
const Autorizacao &ultimaautorizacao();

// Shows the authorisation and accepts only a seller whose title is "GERENTE" or "EXECUTIVO"
// (as stored). The validated seller's row stays open in geral->sqldiversos (titulo, nome,
// permitecancelamento, descontoautorizado) for the caller.
bool validagerente();

// What the operator reads when a supervisor's authorisation was refused or cancelled.
QString operacaonaovalidada();
