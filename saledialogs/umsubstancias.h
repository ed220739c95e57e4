#pragma once

#include "dataset.h"

#include <QDialog>

class QFrame;
class QLabel;
class TEvDBGrid3D;
class TSpeedButton;

// "Substâncias": the substances (complements) a product is made of, for reading only. The
// caller sets `pesquisa` (codigosubstancia, nome) and the product's texts. Enter or Esc
// closes; the dialog frees itself.
class Tfmsubstancias : public QDialog
{
    Q_OBJECT

public:
    explicit Tfmsubstancias(QWidget *parent = nullptr);
    ~Tfmsubstancias() override;

    QString pesquisa;
    QString codigo;
    QString descricao;
    QString marca;
    QString unidade;
    QString controle_achou;

    QLabel *titulo;
    QLabel *lcodigo;
    QLabel *ldescricao;
    QLabel *lmarca;
    QLabel *lunidade;
    TEvDBGrid3D *grade;
    QFrame *pnl_sai;
    TSpeedButton *bsai;
    Dataset clientsubstancias;

    void done(int resultado) override;

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    bool m_saindo = false;
};

// The substances view while it exists, else null.
extern Tfmsubstancias *fmsubstancias;
