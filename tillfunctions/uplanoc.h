#pragma once

#include <QDialog>

class QLineEdit;
class QRadioButton;
class TEvCheckBox;
class TSpeedButton;

// The account editor of the chart of accounts: a child account under the account whose code
// is in retornoconsulta (insere), its position the next free one under it, or that account's
// name, type, category and active flag altered (its position never changes). Opened by the
// tree browser; it frees itself when it closes.
//
// Keys: Esc closes.
class Tfplanoc : public QDialog
{
    Q_OBJECT

public:
    explicit Tfplanoc(QWidget *parent = nullptr);
    ~Tfplanoc() override;

    bool insere = false;

    QLineEdit *tcodigo;
    QLineEdit *contapai;
    QLineEdit *tdescricao;
    QRadioButton *r1; // Receita
    QRadioButton *r2; // Despesa
    QRadioButton *r3; // Analítica
    QRadioButton *r4; // Sintética
    TEvCheckBox *tativo;
    TSpeedButton *bsalva;
    TSpeedButton *bsai;

    void FormActivate();
    void bsalvaClick();

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;

private:
    void tipopelopai();
    bool mostrado = false;
};

// The account editor while one exists, else null.
extern Tfplanoc *fplanoc;
