#pragma once

#include <QDialog>
#include <array>

class QFrame;
class QLabel;
class TSpeedButton;

// What to do with a recorded sale the operator picked in the sale screen's sales lookup: up
// to six numbered actions; the choice comes back in topcao (what each does is the sale
// screen's: 1 issues the fiscal document, 2 prints it, 3 prints the sale, 4 leaves, 5 cancels
// the coupon, 6 prints the exchange voucher). There is no way out but a choice.
//
// The caller makes it for one sale, sets the captions of b1, b2, b3 and b5, the title (titulo,
// "Nº da Venda: " and the number) and which buttons are enabled, shows it and reads topcao.
//
// Keys: keypad 1 to 5 press b1, b2, b3, b5 and bcancela when enabled; keypad 6 presses b4.
class Tfopcao : public QDialog
{
    Q_OBJECT

public:
    explicit Tfopcao(QWidget *parent = nullptr);

    int topcao = 0;

    QLabel *titulo;
    TSpeedButton *b1;
    TSpeedButton *b2;
    TSpeedButton *b3;
    TSpeedButton *b5;
    TSpeedButton *bcancela;
    TSpeedButton *b4;

    void b1Click();
    void b2Click();
    void b3Click();
    void b5Click();
    void bcancelaClick();
    void b4Click();

    void done(int resultado) override;
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void FormShow();
    void escolhe(int opcao);
    // The buttons in the order of their keypad keys.
    std::array<TSpeedButton *, 6> botoes() const;
};
