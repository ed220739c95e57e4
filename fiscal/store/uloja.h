#pragma once

#include <QDialog>

// The store registration. Not built on this till yet: only its title shows.
class Tfloja : public QDialog
{
    Q_OBJECT

public:
    explicit Tfloja(QWidget *parent = nullptr);
    ~Tfloja() override;
};

// The form while it exists, else null.
extern Tfloja *floja;
