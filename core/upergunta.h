#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

// The keyboard question form of pergunta(): the question in large type and two big buttons,
// "1 - SIM" and "2 - NÃO". It answers to the release of keypad 1 or S (yes) and keypad 2 or
// N (no), but only for a key pressed while it was showing: a key held from the screen
// before never answers it. Result 1 is yes, 2 no, 999 a timer tick (the caller asks again).
class Tpergunta : public QDialog
{
    Q_OBJECT

public:
    explicit Tpergunta(QWidget *parent = nullptr);
    ~Tpergunta() override;

    // The question form while one exists, else null.
    static Tpergunta *instancia();

    QLabel *titulo;
    QLabel *imagem;
    QLabel *mensagem;
    QPlainTextEdit *mensagem2;
    QPushButton *bsim;
    QPushButton *BNAO;
    QTimer *Timer1;
    bool saideumavez = false;
    bool carregouform = false;

    void bsimClick();
    void BNAOClick();
    void Timer1Timer();

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
};

// Runs the question form for pergunta() of kinds other than 1 and 2: "SIM" or "NAO".
QString perguntaformulario(const QString &titulo,
                           const QString &texto,
                           int tipo,
                           unsigned char temporizador);
