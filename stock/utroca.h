#pragma once

#include <QDialog>

// The goods exchange; with somentecliente only its customer page. Not built on this till yet:
// only its title shows.
class Tftroca : public QDialog
{
    Q_OBJECT

public:
    explicit Tftroca(QWidget *parent = nullptr);
    ~Tftroca() override;

    bool somentecliente = false;
};

// The form while it exists, else null.
extern Tftroca *ftroca;
