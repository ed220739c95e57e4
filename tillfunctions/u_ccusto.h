#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QRadioButton;
class TEvCheckBox;
class TEvNumEdit;
class TSpeedButton;

// The cost-centre editor: a child centre under the centre whose code is in retornoconsulta
// (insere), at the next free position under it, or that centre altered, also moved under
// another parent ("Calcular novo número") or left without a position ("Zerar sequência").
// Opened by the tree browser; it frees itself when it closes.
//
// Keys: leaving "Total Previsto" saves; Esc closes; Alt+F4 is swallowed.
class Tfccusto : public QDialog
{
    Q_OBJECT

public:
    explicit Tfccusto(QWidget *parent = nullptr);
    ~Tfccusto() override;

    bool insere = false;
    QString geralcontapai;
    QString movimentacao;
    bool zerarsequencia = false;

    QLineEdit *contapai;
    TSpeedButton *botaopai;
    QLineEdit *tsequencia;
    TSpeedButton *bnovonumero;
    TSpeedButton *zerar;
    QLineEdit *tcodigo;
    QLineEdit *thistorico;
    QComboBox *tdespesa_receita;
    TEvCheckBox *ativo;
    QComboBox *tdespesa_operacional;
    QComboBox *ttipo;
    QComboBox *timprimerecibo;
    TEvNumEdit *ttotalprevisto;
    QRadioButton *r1; // Analítica
    QRadioButton *r2; // Sintética
    TSpeedButton *bsalva;
    TSpeedButton *bsai;

    void FormShow();
    void FormActivate();
    void bnovonumeroClick();
    void botaopaiClick();
    void ZerarClick();
    void bsalvaClick();

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;

private:
    // The next position under the parent; empty (its message shown) when there is none.
    QString proxima();
    bool carregado = false;
    bool fechando = false;
};

// The cost-centre editor while one exists, else null.
extern Tfccusto *fccusto;
