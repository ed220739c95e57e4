#pragma once

#include "dataset.h"

#include <QDialog>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QStackedWidget;
class TecladoVirtual;
class TEvDBGrid3D;
class TEvNumEdit;
class TSpeedButton;

// The small window that asks the operator for one value: a text, a number, a quantity, a
// document number, or a payment method from the list. The caller shows one of the edits
// (ttexto or tvalor) or sets formaspagto, shows the form and reads resultado, tcodforma or
// the value of tvalor. Closing only hides it.
//
// Keys: Enter confirms, Esc cancels ("CANCELA"); on the payment-method list Enter chooses
// the line and Esc leaves without a choice (code 0).
class Tfpega : public QDialog
{
    Q_OBJECT

public:
    explicit Tfpega(QWidget *parent = nullptr);
    ~Tfpega() override;

    // Set by the caller.
    bool formaspagto = false;
    int tamanhodocampo = 0;
    bool telaminima = false;

    // Results.
    QString resultado;
    int tcodforma = 0;

    QLabel *titulo;
    QStackedWidget *paginas;
    QWidget *tabescolha;
    QWidget *tabformadepagamento;
    QLineEdit *ttexto;
    TEvNumEdit *tvalor;
    TecladoVirtual *tecladovirtual;
    TSpeedButton *bsim;
    TSpeedButton *bnao;
    TEvDBGrid3D *grade;
    Dataset sqlconsulta;

    void bsimClick();
    void bnaoClick();

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void FormShow();
    void mostralista();
    void mostracaptura();
    void gradeEnter();
    void gradeEsc();
    void estreitatexto();
    QHBoxLayout *campos;
    bool m_encolhida = false;
};

// The input form while digitavalor (or a caller) has one, else null.
extern Tfpega *fpega;

// Asks one value under the title. Kinds: "VALOR" (a number with the decimals given),
// "INTEIRO" (a whole number; nothing typed gives "0"), "SENHA" (a text shown as "#"), any
// other a text of at most `tamanho` characters when that is above 0. With `teclado` the
// on-screen keypad shows. The answer goes to `saida`: the text typed, "" for a zero value,
// "CANCELA" when the operator cancelled. A `legenda`, when given, is the box's caption.
void digitavalor(const QString &titulo,
                 const QString &tipo,
                 bool teclado,
                 QString &saida,
                 const QString &inicial = {},
                 int decimais = 0,
                 int tamanho = 0,
                 const QString &legenda = {});
