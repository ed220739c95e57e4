#pragma once

#include <QDialog>

class QLabel;
class TEvNumEdit;

// The weighing-scale dialog. With `tipo` 1 it weighs the item itself and leaves the net
// weight in `tpesoliquido` (0 when nothing was read). The scale is configured in
// "\DUVELA\PESO.INI", section CFG. Enter or Esc closes it; the same instance serves the
// later weighings (criaform).
class Tfbalanca : public QDialog
{
    Q_OBJECT

public:
    explicit Tfbalanca(QWidget *parent = nullptr);
    ~Tfbalanca() override;

    int tipo = 0;

    QLabel *titulo;
    TEvNumEdit *tpesoliquido;

protected:
    void showEvent(QShowEvent *e) override;
};

// The scale dialog once created, else null.
extern Tfbalanca *fbalanca;
