#pragma once

#include "entrada.h"

#include <QDialog>
#include <map>
#include <set>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

// The keyboard question form of pergunta(): the question in large type and two big buttons,
// "1 - SIM" and "2 - NÃO". It answers to the release of keypad 1 or S (yes) and keypad 2 or
// N (no), but only for a key pressed while it was showing: a key held from the screen
// before never answers it, and neither does a scanner's code (TeclasDoOperador,
// core/entrada.h), which the form says it did not take. Result 1 is yes, 2 no, 999 a timer
// tick (the caller asks again).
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
    // What became of a code scanned while the question waited (hidden until one is).
    QLabel *naoregistrado;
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

private:
    // An answer's key, known to be the operator's (it may come before or after its release).
    bool tecladooperador(const TeclasDoOperador::Tecla &t);
    void responde(int tecla, Qt::KeyboardModifiers modificadores);

    TeclasDoOperador *m_teclas;
    // Keys pressed here, by their state: told to be the operator's and not released yet;
    // released before they were told.
    std::map<int, Qt::KeyboardModifiers> m_prontas;
    std::set<int> m_soltas;
    std::set<int> m_descidas; // pressed here and not released yet
};

// Runs the question form for pergunta() of kinds other than 1 and 2: "SIM" or "NAO".
QString perguntaformulario(const QString &titulo,
                           const QString &texto,
                           int tipo,
                           unsigned char temporizador);
