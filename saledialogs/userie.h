#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

// The serial numbers of the item being sold: typed in `tserie`; closing the dialog (Enter or
// Esc) leaves the text in geral->nserieproduto.
class Tfserie : public QDialog
{
    Q_OBJECT

public:
    explicit Tfserie(QWidget *parent = nullptr);
    ~Tfserie() override;

    QLabel *titulo;
    QLineEdit *tserie;

    void done(int resultado) override;
};

// The serial-number dialog while one exists, else null.
extern Tfserie *fserie;
