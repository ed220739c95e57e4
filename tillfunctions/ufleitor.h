#pragma once

#include <QDialog>

class LeitorCodigos;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Tests the serial barcode reader with the logged-in user's settings (PARAM2): every code read
// is listed and shown in a notice; the queue and a slow application can be tried. Shown
// without waiting; it frees itself when closed.
class Tfleitor : public QDialog
{
    Q_OBJECT

public:
    explicit Tfleitor(QWidget *parent = nullptr);
    ~Tfleitor() override;

    LeitorCodigos *leitorserial;

    QComboBox *cbxPorta;
    QComboBox *cbxBaud;
    QLineEdit *EditData;
    QComboBox *cbxParidade;
    QComboBox *cbxStop;
    QComboBox *cbxHandShake;
    QLineEdit *edIntervalo;
    QLineEdit *edSufixo;
    QCheckBox *cbExcluirSufixo;
    QCheckBox *cbFila;
    QCheckBox *chbHard;
    QCheckBox *chbSoft;
    QLineEdit *edAtraso;
    QLabel *lUltimaLeitura;
    QPlainTextEdit *mProdutos;
    QPlainTextEdit *mFila;
    QPushButton *bAtivar;
    QPushButton *bLerFila;
    QPushButton *bApagarFila;
    QPushButton *bEmulador;
    QPushButton *bVoltar;
    QFrame *pAtraso;

    void bAtivarClick();
    void bLerFilaClick();
    void bEmuladorClick();

private:
    void mostradispositivo();
    void mostrafluxo();
    void cbFilaClick();
    void lecodigo();
    void tratacodigo();
    void desativaseativo();
    void intervalo();
    bool m_carregando = false;
};

// The form while it exists, else null.
extern Tfleitor *fleitor;
