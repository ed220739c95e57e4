#pragma once

#include "core/dataset.h"

#include <QDialog>

class QFrame;
class QLabel;
class QPlainTextEdit;
class TEvNumEdit;
class TSpeedButton;

// The station's NFC-e series: each till of a store numbers its notes in a series of its own,
// so that it can issue notes without asking the server for the next number. A manager gives
// the station its series once; the form makes sure no other station of the store uses it,
// takes over the last note already authorised in it, and stores it in the local store row and
// in the station's row of the server's maquinas.
//
// Keys: Enter stores, Esc goes back without storing.
class Tfnserienfce : public QDialog
{
    Q_OBJECT

public:
    explicit Tfnserienfce(QWidget *parent = nullptr);
    ~Tfnserienfce() override;

    QLabel *titulo;
    QLabel *legenda;
    TEvNumEdit *tnseriemod65;
    QPlainTextEdit *explicacao;
    QFrame *pnl_salva;
    TSpeedButton *bgrava;
    QFrame *pnl_sai;
    TSpeedButton *bsai;
    Dataset svendedor;

    void bgravaClick();
    void bsaiClick();

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
};

// The series form while it exists, else null.
extern Tfnserienfce *fnserienfce;
