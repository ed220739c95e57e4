#pragma once

#include <QDialog>

// The per-user settings. Not built on this till yet: it lets the wait window that announced it
// go, and closes.
class TfPARAM : public QDialog
{
    Q_OBJECT

public:
    explicit TfPARAM(QWidget *parent = nullptr);
    ~TfPARAM() override;

protected:
    void showEvent(QShowEvent *e) override;
};

// The form while it exists, else null.
extern TfPARAM *fPARAM;
