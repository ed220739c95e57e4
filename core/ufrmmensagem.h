#pragma once

#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QTimer;

// The system notice: a borderless window of up to four lines that stays on top of every other
// window (a TEF manager's, for instance) and closes itself when its time is up. Esc or Enter
// closes it before that; a time of 0 keeps it until then.
class TfrmMensagem : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmMensagem(QWidget *parent = nullptr);
    ~TfrmMensagem() override;

    QFrame *pnl_fundo;
    QLabel *img_icone;
    QLabel *lbl_titulojanela;
    QFrame *pnl_cabecalho;
    QLabel *lblLinha1;
    QLabel *lblLinha2;
    QLabel *lblLinha3;
    QLabel *lblLinha4;
    // Closes the notice when it fires; 2000 ms until the caller sets its time, stopped at 0.
    QTimer *Timer1;

    // The time on screen in milliseconds; 0 keeps the notice until a key closes it.
    void defineintervalo(int ms);
    // Whether the icon file beside the program was found.
    bool temicone() const { return m_icone; }

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    bool m_icone = false;
};

// The notice while it exists, else null.
extern TfrmMensagem *frmMensagem;

// Shows the system notice "Mensagem do Sistema" with the four lines for `intervalo`
// milliseconds (0: until Esc or Enter) and returns when it closes. A negative time shows
// nothing.
void mensagemsistema(const QString &linha1,
                     const QString &linha2,
                     const QString &linha3,
                     int intervalo,
                     const QString &linha4 = {});
