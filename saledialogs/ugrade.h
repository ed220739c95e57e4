#pragma once

#include "listaproduto.h"

class QLineEdit;

// "Consulta de Grade de Produtos": the variants (grades) of one product with the stock
// available in this store and the quantity reserved. The caller sets `pesquisa` (the SQL that
// lists them, with the variant code as CODIGO_1) and may hide the insert and back buttons.
// Enter on a line leaves its variant code in retornoconsulta (uconsulta.h) and closes; Esc
// closes without a choice. E shows the variant's stock per store; "Tipo 1" and "Tipo 2" move
// to the first variant of that name. The caller creates a dialog for each choice and owns it.
class Tfgrade : public ListaProduto
{
    Q_OBJECT

public:
    explicit Tfgrade(QWidget *parent = nullptr);
    ~Tfgrade() override;

    bool FOrigemConsultaProdutos = false; // opened from the product lookup
    bool FParamDesativarInsercaoItemConsulta = false;
    QString produtoprincipal;
    QString controle_achou;
    QString pesquisa;
    bool ligouinclusaograde = false;

    QLabel *lcodigobarra; // the header's third field
    QLineEdit *tgrade1;
    QLineEdit *tgrade2;
    TSpeedButton *bpesquisa1;
    TSpeedButton *bpesquisa2;
    QFrame *pnl_insere;
    TSpeedButton *binsere;
    QFrame *pnl_cima; // the panel of "Voltar"
    QFrame *pteclado;
    Dataset sqlgrade;

    void escolhe();
    void bsaiClick();
    void binsereClick();
    void mostraestoque();
    // Moves to the first variant whose tipo1 (eixo 1) or tipo2 (eixo 2) is the text.
    void procura(int eixo, const QString &texto);

    void done(int resultado) override;

protected:
    void sai() override { bsaiClick(); }
    void showEvent(QShowEvent *e) override;
    bool event(QEvent *e) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void FormShow();
    void FormClose();
    bool m_fechado = false;
};

// The variant picker while one is open, else null.
extern Tfgrade *fgrade;
