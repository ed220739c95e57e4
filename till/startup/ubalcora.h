#pragma once

#include "core/dataset.h"
#include "core/formularioinicial.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class InstanciaUnica;
class JanelaAguarde;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTimer;
class TEvFocusColor;
class TSpeedButton;
class TmensagemThread;
namespace cartoescancelados {
struct Cartao;
}
class TransacaoGravacao;

// A received PIX the manager chose not to give back, recorded in the transaction that removes
// its lines: the charge's row marked kept and an audit line for each, then the audit lines
// exported and the operator told once that transaction stands.
struct PixMantido
{
    QStringList auditoria;
    QStringList avisos;
};
// Every received PIX line of open sale `numero` recorded kept and removed, in `t`; a line whose
// charge another sale made is that sale's, and stays.
void registrapixmantido(TransacaoGravacao &t, int numero, const QString &gerente, PixMantido &m);
void avisapixmantido(const PixMantido &m);

// The start-up form: the till's desktop for the whole run. It refuses a second copy of the
// program on the machine, makes sure the database files exist, takes the operator's login,
// offers F5 (selling), F2 (till functions) and F12 (NFC-e contingency), keeps the timers that
// watch the business date and the synchronisation with the server, and ends the program
// when it closes.
class Tfbalcora : public QWidget, public FormularioInicial
{
    Q_OBJECT

public:
    explicit Tfbalcora(QWidget *parent = nullptr);
    ~Tfbalcora() override;

    // ---- fields ----
    quintptr hTaskBar = 0;      // the desktop's taskbar; none here
    bool modoorcamento = false; // read by the sale screen; the till never sets it
    bool abriuporta = false;
    bool reimpressao = false; // set by the sale screen's recovery, cleared by F5
    bool satceara = false;    // MF-e variant of the SAT edition
    QString corpadrao;        // colour theme handed to each sale screen
    QString estadoecf, linhadeconexao, linhamd5, linhamd5arqprincipal;
    QString NumCRZ, NumCRO, tipoimpressao;
    int geralalturavideo = 0;  // screen width noted at creation above 1024 pixels
    int gerallarguravideo = 0; // screen height noted with it
    bool logado = false;

    // ---- components ----
    QFrame *pnl_titulo;
    QLabel *titulo;
    QLabel *imagemtitulo;
    TSpeedButton *bminimizar;
    TSpeedButton *btn_fechar;
    QFrame *pnl_principal;
    QLabel *cab1;
    QLabel *propaganda;
    QLabel *labelversao;
    QLineEdit *usuario;
    QLineEdit *senha;
    QFrame *pnl_entrar;
    TSpeedButton *bok;
    QFrame *pnl_sai;
    TSpeedButton *bsai;
    QFrame *painel;
    QFrame *pnl_abre;
    TSpeedButton *babre;
    QFrame *pnl_funcoes;
    TSpeedButton *bfuntef;
    QFrame *pnl_desliga;
    TSpeedButton *bdesliga;
    QFrame *painelcontigencia;
    TSpeedButton *bcontigencia;
    QLabel *painelloja;
    QLabel *lmaquina;
    QLabel *barra;
    QLabel *barratrafego;
    QPlainTextEdit *memodiversos; // scratch buffer of other screens, never shown
    TEvFocusColor *TEVFOCUS;

    Dataset sqldiversos;
    Dataset sqllojas;
    Dataset sqlsincronia;
    Dataset sqlpdv;
    Dataset sqlmaquinasservidor;
    Dataset sqltrafego;

    QTimer *tempomeianoite;
    QTimer *tempoverificacao;
    QTimer *Timerpiscapisca;
    QTimer *tempopendplat;

    // ---- the program ----
    // Another copy held the machine's lock: this form showed why and must not be used.
    bool recusado() const { return m_recusado; }
    // The form was closed: the program ends when control returns to the message loop.
    bool fechado() const { return m_fechado; }
    // The program is ending: the open dialogs were sent away and no new one is to be asked.
    bool encerrando() const { return m_encerrando; }

    // ---- handlers ----
    void bokClick();
    void babreClick();
    void bfuntefClick();
    void bcontigenciaClick();
    void bdesligaClick();
    void bsaiClick();
    void bminimizarClick();
    void FechaFormAtivo();

    // ---- login, store and station ----
    // False when the store is refused (the program then ends) or could not be read and was
    // never read in this run (`lojanaolida`: told, and the login or the sale does not go on;
    // the operator tries again). One read before (`lojalida`) stands for a read that fails.
    bool verificaloja();
    bool lojanaolida = false;
    bool lojalida = false;
    void gravanumerodeserienfce();

    // ---- before selling ----
    bool verifica();
    // The dial-up cards confirmed for a sale that was not finished, cancelled with the manager
    // (none while the till is open over a recorded sale: they are its payment).
    void verificatefdiscado();
    void verificatefdedicado();
    // The dedicated cards marked as confirmed of a sale that was not finished, cancelled
    // through the driver and their rows deleted. False when the operator stopped with one
    // left, or when they could not be read (told, and `lida` false): selling must not start,
    // since the next sale screen would delete its row.
    bool verificatefdedicadomarcado(bool *lida = nullptr);
    // False when a received PIX of the interrupted sale is still there (not authorised or not
    // given back, or the payment lines could not be read): selling must not start over it.
    bool verificapix();
    // What a peer took for the open sale and the next sale screen's opening would drop: the
    // dedicated cards marked for cancellation, the received PIX and the terminal's pending
    // charges. False (told) when one is left that forbids selling, or could not be read. None
    // is touched while the till is open over a recorded sale (vendagravadaemaberto): they are
    // that sale's payment, and its screen finishes its close before anything else; the
    // charges of other sales left pending wait for the next check.
    bool verificapagamentospendentes();
    // The same, before a sale screen is made again over a sale the flags say is still open;
    // flags that cannot be read are told and make it false.
    bool vendaabertaverificada();
    // The same for the open sale `numero`; a PIX left is told with the key that tries again.
    // With `mantidopor` (F11) a PIX the manager keeps is only named there (the manager, whose
    // name may be blank): the sale's removal records it with its own writes. Lines given back whose
    // removal was refused are told, make the result false and, with `naoapagadas`, are listed there
    // by code.
    bool devolvepix(int numero,
                    const QString &tecla = QStringLiteral("F5"),
                    std::optional<QString> *mantidopor = nullptr,
                    QList<int> *naoapagadas = nullptr);

    // ---- timers ----
    void tempomeianoiteTimer();
    void tempoverificacaoTimer();
    void TimerpiscapiscaTimer();
    void tempopendplatTimer();
    void gravapendenciasplataformas();

    // ---- the server ----
    bool gravadiretoretaguarda(const QString &sql);
    bool exportaestacoes_servidor(const QString &comando) override;

    QString serialdisco() const override;
    void corfoco(const QColor &cor) override;
    bool telavendaaberta() const override;
    void mostracontigencia(bool ligado) override;
    void pedeentrada(const QString &motivo) override;

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void montatela();
    void FormCreate();
    void FormShow();
    void FormActivate();
    void centralizapainel();
    void teclasolta(QKeyEvent *e);
    // Ends the program from anywhere: the open dialogs are sent away and the form closes.
    void fechaprograma();

    // Login steps.
    bool criamodulos();
    // The user and the password typed. A refused password is audited; the third in a row
    // holds the login (suspendeentrada).
    bool confereusuario();
    // The password field and Entrar take nothing for a while, on the till's clock.
    void suspendeentrada();
    void repara();
    void conectaservidor();
    // False, with the message and the program ending, when another till uses the database.
    bool caixaunico();
    void atualizabanco();
    void numeromaquina();
    void ativatrafego();
    void ativatransmissor();
    void notascomerro();
    void avisasemtesteinternet();
    void ligaconsultas();

    // Before selling.
    void gerenciadorestef();
    bool fundodecaixa();
    void janelamomentanea();
    void ciclodevenda();

    // Timers.
    bool formulariofiscalaberto() const;
    void paraenviador();

    std::unique_ptr<InstanciaUnica> m_instancia;
    // PIX the provider gave back whose record (the charge given back, its line gone) the
    // database refused: written before any PIX is asked about again, so that none is taken
    // for one still received, nor kept by the store.
    QStringList m_pixdevolvidos;
    // The row of a card the start cancelled goes; when the database refuses, the operator is
    // told and the card is noted (payments/cartoescancelados.h), so that no start asks for it
    // again. False when the row stays.
    bool apagacartaocancelado(const cartoescancelados::Cartao &cartao);
    QPointer<TmensagemThread> m_enviador;
    bool m_recusado = false;
    bool m_fechado = false;
    bool m_encerrando = false;
    bool m_logando = false;
    // Passwords refused in a row at the login, and the login held after the third.
    int m_senhasrecusadas = 0;
    bool m_entradasuspensa = false;
    bool m_primeiraverificacao = true;
    bool m_avisouinternet = false;
};

// The start-up form while it exists, else null.
Tfbalcora *formularioinicial();

// How long the login takes no password after the third refused in a row (the till's clock).
constexpr int suspensaoentradams = 30000;

// Where the shutdown button's command goes: the machine is switched off by the desktop's
// power-off command; tests install their own so that nothing happens. Returns the one it
// replaces; an empty one restores the desktop's.
using Desligamento = std::function<bool()>;
Desligamento definedesligamento(Desligamento d);
