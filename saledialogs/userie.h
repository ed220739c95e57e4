#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QTimer;
class TSpeedButton;

// "Nº de Série": the serial number of the item being sold, typed in `tserie` (upper case, 25
// characters). Closing the dialog ("Confirma", Enter or Esc) leaves the text in
// geral->nserieproduto; nothing typed leaves it empty.
class Tfserie : public QDialog
{
    Q_OBJECT

public:
    explicit Tfserie(QWidget *parent = nullptr);
    ~Tfserie() override;

    QLabel *titulo;
    QLineEdit *tserie;
    QFrame *pnl_confirma;
    TSpeedButton *bconfirma;
    QTimer *Timer1;

    void done(int resultado) override;

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    bool m_saindo = false;
};

// The serial-number dialog while one exists, else null.
extern Tfserie *fserie;
