#pragma once

#include "dataset.h"

#include <QDialog>

class QLabel;
class TEvDBGrid3D;

// "Múltiplos preços": the price tables of one product. The caller sets `pesquisa` (the SQL
// that lists them, with the table code as codigotabela). Enter on a line sets codigotabela
// and hides the dialog; Esc closes it with codigotabela still 0.
class Tfoutrosp : public QDialog
{
    Q_OBJECT

public:
    explicit Tfoutrosp(QWidget *parent = nullptr);
    ~Tfoutrosp() override;

    QString pesquisa;
    int codigotabela = 0;

    QLabel *titulo;
    TEvDBGrid3D *grade;
    Dataset sqloutrosp;

    void escolhe();

protected:
    void showEvent(QShowEvent *e) override;
};

// The price-table picker while one exists, else null.
extern Tfoutrosp *foutrosp;
