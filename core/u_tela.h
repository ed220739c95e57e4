#pragma once

#include <QDialog>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TEvCheckBox;
class TEvNumEdit;
class TSpeedButton;

// Where a report goes: the printer (result 1), the screen (2) or a PDF file (4), and how
// many copies (left in geral->numcopiasimpressao); "Voltar" gives 3. Each print makes its own
// form: it starts on the printer and one copy.
//
// Keys: Enter prints on the choice made, Alt+T and Alt+E choose screen and PDF, the keypad's
// + and - change the copies, Esc goes back; Alt+F4 is swallowed.
class Tftela : public QDialog
{
    Q_OBJECT

public:
    explicit Tftela(QWidget *parent = nullptr);
    ~Tftela() override;

    QGroupBox *grupo1;
    QLabel *impressorap;
    QGroupBox *grupo3;
    QRadioButton *radio1;
    QRadioButton *radio2;
    QRadioButton *radio3;
    TEvNumEdit *ncopias;
    TSpeedButton *bmais;
    TSpeedButton *bmenos;
    TEvCheckBox *quebra;
    QPushButton *imprime;
    TSpeedButton *cancela;
    TSpeedButton *configura;
    QFrame *pnl_configurar;
    QFrame *Panel1;
    QFrame *pnl_sai;
    QFrame *Panel2;

    void imprimeClick();
    void cancelaClick();
    void maisClick();
    void menosClick();

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void FormShow();
};

extern Tftela *ftela;
