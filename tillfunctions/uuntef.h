#pragma once

#include <QDialog>

class QLabel;

// The till function menu: its numbered entries, chosen by their number. The caller may
// relabel entries before showing it (an entry shown as "..." is not offered).
class Tfuntef : public QDialog
{
    Q_OBJECT

public:
    explicit Tfuntef(QWidget *parent = nullptr);
    ~Tfuntef() override;

    QLabel *titulo;
    QLabel *L1;
    QLabel *L4;
    QLabel *L6;
    QLabel *L16;
    QLabel *L21;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;
};

extern Tfuntef *funtef;
