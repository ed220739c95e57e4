#pragma once

#include "listaproduto.h"

// "Substâncias": the substances (complements) a product is made of, for reading only. The
// caller sets `pesquisa` (codigosubstancia, nome) and the product's texts. Enter or Esc
// closes; the dialog frees itself.
class Tfmsubstancias : public ListaProduto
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

    Dataset clientsubstancias;

    void done(int resultado) override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool m_fechado = false;
};

// The substances view while it exists, else null.
extern Tfmsubstancias *fmsubstancias;
