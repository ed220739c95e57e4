#pragma once

#include <QDialog>

// The SAT device set-up. Its set-up is not built on this till yet: only its title shows.
class Tfconfsat : public QDialog
{
    Q_OBJECT

public:
    explicit Tfconfsat(QWidget *parent = nullptr);
    ~Tfconfsat() override;
};

// The form while it exists, else null.
extern Tfconfsat *fconfsat;
