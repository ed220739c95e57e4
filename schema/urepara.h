#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

// The repair form: replays the statement lists of the main and traffic databases, so that a
// database left by an installation or an update gets every table, column and procedure of
// this version, and removes the installation's marker "\duvela\multilo.tmp". Shown
// modally; it runs as soon as it shows and closes itself when done.
class Tfrepara : public QDialog
{
    Q_OBJECT

public:
    explicit Tfrepara(QWidget *parent = nullptr);
    ~Tfrepara() override;

    // Set by the login: the run was asked for by the installation, not by the operator.
    bool clicaso = false;

    QLabel *titulo;
    QLabel *lista;
    QProgressBar *barra;

    // The repair itself: a statement whose effect is already there is passed over.
    void executa();

protected:
    void showEvent(QShowEvent *e) override;
};

extern Tfrepara *frepara;
