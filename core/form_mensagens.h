#pragma once

#include "entrada.h"
#include "mensagens.h"

#include <QDialog>

class QFrame;
class QLabel;
class TButtonHoverHandler;
class TSpeedButton;

// The message box behind mensagem(): a heading "ATENÇÃO", the kind's icon at the left, a
// title line and the message, and at the bottom one button (OK) or two (SIM / NÃO) with the
// kind's colour. Answered from the keyboard: Enter, keypad 1 and S are yes; 2 and N are no
// (also when only OK shows). Escape does nothing and Alt+F4 is swallowed: the operator must
// answer. A scanner's code answers nothing (TeclasDoOperador, core/entrada.h): the box stays
// and says the code was not taken.
class Tform_mensagens : public QDialog
{
    Q_OBJECT

public:
    explicit Tform_mensagens(QWidget *parent = nullptr);
    ~Tform_mensagens() override;

    QString sTitulo;
    QString sMensagem;
    QString sIcone; // full path of the icon file; empty keeps the built-in picture
    QString sTipo;
    bool bRespostaMensagem = false;

    // The icon file of a kind (kind upper-cased, not trimmed) for a given title: empty when
    // the kind has none.
    static QString iconedotipo(const QString &tipo, const QString &titulo);
    // The folder of the message icons: "imagens" beside the executable.
    static QString pastaicones();

    // The parts a test or a caller looks at.
    QLabel *lbl_titulojanela;
    QLabel *lbl_titulo;
    QLabel *lbl_descricao;
    // What became of a code scanned while the box waited (hidden until one is).
    QLabel *lbl_naoregistrado;
    QLabel *img_icone;
    QFrame *pnl_botao_confirma;
    QFrame *pnl_botao_cancelar;
    TSpeedButton *btn_sim;
    TSpeedButton *btn_nao;
    // Whether the built-in picture shows (no icon file given or loaded).
    bool iconePadrao() const { return m_iconePadrao; }

    void btn_simClick();
    void btn_naoClick();

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void FormShow();
    bool responde(const TeclasDoOperador::Tecla &t);

    TButtonHoverHandler *m_hover;
    TeclasDoOperador *m_teclas;
    bool m_iconePadrao = true;
};

// The box while it shows, else null.
extern Tform_mensagens *form_mensagens;

// The answerer of a running till: the message box and the question form. It is the default
// whenever the process has a widget application.
class MensageiroFormularios : public Mensageiro
{
public:
    bool mostra(const Mensagem &m) override;
    void aguarde(const QString &titulo, const QString &texto) override;
};
