#pragma once

#include "core/entrada.h"
#include "core/money.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <set>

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
// Keys (as they come up): Enter with a code hands it over and closes, Enter without one just
// closes; Esc, F9, F10 as above. Only a key that went down on this screen acts: the one that
// finished the sale (the payment's Enter, the emission form's "4" or Esc) comes up here when
// the operator's finger leaves it, and is dropped. What the operator types here, at any pace,
// is kept whole. What reaches the code field typed ahead (before the screen took the keys, or
// in the moment after, before a person could type at it) is a code only as a scanner sends
// one, its keys and Enter in one burst (core/entrada.h): a key of the note's form pressed
// twice ("4") is dropped at the next key that does not continue a burst, and the next sale
// starts only with what is typed or scanned for it. Nor is the rest of a scanner's code whose
// first keys went to another window: its keys, up to its Enter, are dropped.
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
    // A key went down on this screen, wherever the focus is: true when it is dropped.
    bool desce(const QKeyEvent &e);
    // A key came up, wherever the focus is: true when it was taken (or dropped).
    bool sobe(const QKeyEvent &e);
    // The keys of the screen; true when the key was taken.
    bool tecla(int tecla);
    void gravacodigo();
    void abregavetapdv();
    void reimprime();

    // The keys that went down on this screen and have not come up yet.
    std::set<int> descidas;
    // The code field holds keys typed ahead that no burst has made a code yet.
    bool adiantado = false;
    // The keys going down are the rest of a burst begun in another window.
    bool caudaalheia = false;
    // The screen took the keys; the keys typed in the moment after wait, as typed ahead.
    bool m_ativada = false;
    std::unique_ptr<RetemTeclas> m_reacao;
};

// The idle screen while one is open, else null.
extern Tfpdv2 *fpdv2;
