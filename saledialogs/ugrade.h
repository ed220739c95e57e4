#pragma once

#include "dataset.h"

#include <QDialog>

class QLabel;
class TEvDBGrid3D;
class TSpeedButton;

// The variants (grades) of one product: the caller sets `pesquisa` (the SQL that lists them,
// with the variant code as CODIGO_1) and may hide the insert and back buttons. Enter on a
// line leaves its variant code in retornoconsulta (uconsulta.h) and closes; Esc closes
// without a choice. The caller creates a new dialog for each choice and owns it.
class Tfgrade : public QDialog
{
    Q_OBJECT

public:
    explicit Tfgrade(QWidget *parent = nullptr);
    ~Tfgrade() override;

    QString pesquisa;

    QLabel *titulo;
    TEvDBGrid3D *grade;
    TSpeedButton *binsere;
    TSpeedButton *bsai;
    Dataset sqlgrade;

    void escolhe();

protected:
    void showEvent(QShowEvent *e) override;
};

// The variant picker while one is open, else null.
extern Tfgrade *fgrade;
