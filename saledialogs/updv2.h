#pragma once

#include "core/money.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class TSpeedButton;

// The idle screen between two sales, shown by the sale screen while it closes after a
// finished sale. It offers to print the items of the sale just finished, then waits out of
// sight, taking the keys: a product code and Enter start the next sale (the code is handed
// over through "\duvela\pdv2.tmp"), Esc asks to leave selling, F9 opens the cash drawer,
// F10 prints the last receipt again.
//
// The caller creates a new dialog for each finished sale and owns it; it sets totalapagar
// (the total of the sale just finished), imprimec (its non-fiscal receipt, called with
// "NORMAL") and abregaveta (the cash drawer). After the dialog closes the caller copies
// codigopdv2 into its own codigopdv2 when not empty, and acompanha into its own acompanha
// when not empty ("SAIUPDV2": the operator asked to leave). Closing empties fpdv2.
//
// Keys (as they come up): the first Enter only wakes the code field (it is the Enter that
// finished the sale); then Enter with a code hands it over and closes, Enter without one
// just closes; Esc, F9, F10 as above.
class Tfpdv2 : public QDialog
{
    Q_OBJECT

public:
    explicit Tfpdv2(QWidget *parent = nullptr);
    ~Tfpdv2() override;

    // Set by the caller.
    Money totalapagar;
    std::function<void(const QString &origem)> imprimec;
    std::function<void()> abregaveta;

    // Results for the sale screen.
    QString codigopdv2;
    QString acompanha;

    // True from the show until the first Enter has been swallowed.
    bool pvez = false;

    QLabel *titulo;
    QLineEdit *tcodigo;
    TSpeedButton *bsai;

    void bsaiClick();

    void done(int resultado) override;
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void FormShow();
    // The keys of the screen, wherever the focus is; true when the key was taken.
    bool tecla(int tecla);
    void gravacodigo();
    void abregavetapdv();
    void reimprime();
};

// The idle screen while one is open, else null.
extern Tfpdv2 *fpdv2;
