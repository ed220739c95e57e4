#pragma once

#include "dataset.h"

#include <QDialog>

class QFrame;
class QLabel;
class TEvDBGrid3D;
class TSpeedButton;

// "Consulta de estoque das Lojas": the stock of one product in each store. The caller sets
// the statement of the grid (one row per store: CODLOJA, APELIDO, ESTOQUE, QTRESERVA,
// QTPEDIDA) and the product's texts, and shows the form; closing frees it.
//
// Keys: Enter or Esc closes.
class Tfestoque : public QDialog
{
    Q_OBJECT

public:
    explicit Tfestoque(QWidget *parent = nullptr);
    ~Tfestoque() override;

    QString pesquisa;
    QString codigo;
    QString descricao;
    QString marca;
    QString unidade;

    QLabel *lcodigo;
    QLabel *ldescricao;
    QLabel *lmarca;
    QLabel *lunidade;
    TEvDBGrid3D *grade;
    Dataset cliestoque;
    QFrame *pnl_sai;
    TSpeedButton *bsai;

    void done(int resultado) override;
    // The text the grid shows in a cell: stock with three decimals and thousands separated
    // (",0.000;-,0.000"), the other fields as the grid writes them.
    QString textocelula(int linha, const QString &campo) const;

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void FormShow();
    bool m_fechando = false;
};

// The stock form while it exists, else null.
extern Tfestoque *festoque;
