#pragma once

#include "core/esperapar.h"
#include "core/gravacao.h"
#include "core/money.h"
#include "platform/pix/brcode.h"
#include "platform/pix/clientepix.h"

#include <QDialog>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QImage;
class QLabel;
class QPainter;
class QRect;
class QSize;
class QLineEdit;
class QPlainTextEdit;
class QTimer;
class QFrame;
class Dataset;
class TSpeedButton;

// The PIX form: charges a sale's amount through the store's payment-service provider (or the
// safe2pay gateway), shows the charge's QR and copy-and-paste code, polls until it is paid;
// with ativaestorno it gives a received PIX back. Created by its caller, given its inputs in
// the public fields and shown modally; its answer, `resposta`, is the caller's to read once
// it closes.
//
// Every charge has its tipovorc row (numero, idpix) before its code is shown, and is marked
// "PIX RECEBIDO", "PIX DEVOLVIDO" or "PIX CANCELADO" as it ends: an interrupted sale's charges
// are found there again. A charge the operator left while the provider could not cancel it (or
// left in a wait on the provider) is marked statuspixpendente: whatever becomes of its sale,
// the next start revises it away or gives the money back. So is a charge asked for: its row, with
// the till's own txid, is written before the request goes and loses the mark once the provider
// answers with the charge; a request answered late or never is settled by that txid at the next
// start (a charge the provider never made is only marked cancelled there).
class Tfpix : public QDialog
{
    Q_OBJECT

public:
    explicit Tfpix(QWidget *parent = nullptr);
    ~Tfpix() override;

    QString tarquivolog;
    QString tidpix;
    Money tvalor;
    int tcodtipo = 0;
    QString tnometipo;
    int tnumerovorc = 0;
    QString tnomerecebedor;
    QString tceprecebedor;
    QString tcidaderecebedor;
    QString tufrecebedor;
    QString tnomepsp;
    QString tchavepix;
    QString tclientid;
    QString tsecretkey;
    QString taccesskey;
    QString textochaveprivada;
    QString textoarquivocertificado;
    QString tcaminhocertificado;
    QString tsenhacertificado;
    QString tcaminhocertificado1;
    QString tcaminhocertificado2;
    QString tversaopix;
    bool safe2pay = false;
    QString tnomecliente;
    QString tcpfcnpj;
    bool ativatempo = false;
    bool ativaestorno = false;
    // In refund mode: a charge of an interrupted sale with no payment line. Not paid, it is
    // revised (or cancelled) away instead of refunded; resposta.concluido then says it was.
    bool tcobrancasemlinha = false;

    // Whether the charge was received (or the refund or revision made), and the charge's
    // identifier, known from the moment its code is shown.
    struct Resposta
    {
        bool concluido = false;
        QString idpix;
    } resposta;

    // The key and certificate handed to the provider: the texts of the method, or the
    // contents of the files tcaminhocertificado1/2 name. Kept in memory, never written.
    QByteArray tchaveprivada;
    QByteArray tarquivocertificado;
    QString tidtransaction;

    struct TFluxoPagtoDados
    {
        QString TxID;
        QString E2E;
        QString QRCode;
        double Total = 0;
        pix::StatusCobranca StatusCobranca = pix::StatusCobranca::Nenhum;
        pix::StatusDevolucao StatusDevolucao = pix::StatusDevolucao::Nenhum;
        bool EmErro = false;
        int QtdConsultas = 0;
    } fFluxoDados;

    QLabel *titulo;
    QLabel *image1;
    QLabel *lvalor;
    QLabel *pnFluxoStatus;
    QLabel *mensagem2;
    QLabel *lcontador;
    QLabel *imFluxoQRCode;
    QLineEdit *edFluxoCopiaECola;
    TSpeedButton *btFluxoCopiaECola;
    QPlainTextEdit *Memo1;
    TSpeedButton *bgerar;
    TSpeedButton *bimprimir;
    TSpeedButton *bcompartilhar;
    TSpeedButton *bcancelar;
    QFrame *pnl_imprimir;
    QFrame *pnl_compartilhar;
    QFrame *pnl_telefone;
    QLineEdit *tddd;
    QLineEdit *tfone;
    TSpeedButton *benviar;
    QTimer *tmConsultarPagto;
    QTimer *tempoinicio;
    QTimer *tempoestorno;
    QTimer *tempogetsafe2pay;

    // The method's credentials (a row of formas or formaspagtoview; columns it lacks stay
    // empty) and the current store as the receiver; the log file; safe2pay by the PSP name.
    void preencheforma(const Dataset &forma);

    // What the show does (tests that answer the form call it themselves).
    void FormShow();
    void LerConfiguracao();
    void bgerarClick();
    // `semaviso`: a failed query tells nobody (its problem stays in m_problema).
    void ConsultarCobranca(bool semaviso = false);
    void tmConsultarPagtoTimer();
    void AtualizarStatus(pix::StatusCobranca status, pix::StatusDevolucao devolucao);
    void ReiniciarFluxo();
    void bcancelarClick();
    void tempoinicioTimer();
    void tempoestornoTimer();
    void EstornarPagamento();
    void ConsultarDevolucao();
    static void MostrarDevolucaoEmLinhas(const QString &nome,
                                         const pix::Devolucao &devolucao,
                                         QStringList &linhas);
    void criapixsafe2pay();
    void tempogetsafe2payTimer();
    void EstornarPagamentosafe2pay();
    void bimprimirClick();
    // One page on the current printer: the receiver, the amount and the instruction line, then
    // the picture fitted to the printable page and reduced to `zoom` percent of it.
    void PrintImage(const QImage &figura, int zoom);
    void PrintImagesafe2pay(const QImage &figura, int zoom);
    static void DrawImage(QPainter &canvas, const QRect &destino, const QImage &figura);
    // The picture's size on a page: fitted to the page keeping its proportions (the page's
    // width bounds a picture relatively wider than the page, its height any other), then
    // `zoom` percent of that.
    static QSize medidaimpressa(const QSize &figura, const QSize &pagina, int zoom);
    void btFluxoCopiaEColaClick();
    void bcompartilharClick();
    void tdddChange();
    void tfoneExit();
    void benviarClick();

    // The form closed (or was told to).
    bool encerrado() const { return m_encerrado; }
    void done(int resultado) override;
    // The provider of the last configuration (null before it or on the safe2pay path).
    pix::ProvedorPix *psp() const { return m_psp.get(); }
    // The charges whose pending mark (statuspixpendente) the database refused: left so, the
    // next start would not see to them once their sale is recorded. The caller keeps them
    // until marcapixpendente writes it.
    QStringList pendentesnaomarcadas() const { return m_naomarcadas; }

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void arma(QTimer *timer, int ms);
    void imprimepagina(const QImage &figura, int zoom, int esquerda, int topo);
    void recebido();
    // Closes as done once the form has shown its outcome that long.
    void mostraefecha(int ms);
    void recebidosafe2pay();
    bool gravacobranca(const QString &id, const QString &status = {});
    void marca(QString id, const QString &status);
    void mostracodigo(const QString &codigo);
    void criacobranca();
    void cancelasafe2pay();
    // The gateway's calls beside the screen, under its limit.
    QString situacaosafe2pay(const QString &id);
    bool cancelagateway(const QString &id, QString &falha);
    static constexpr int limitesafe2pay = 35000;
    // A call beside the screen, which keeps painting and counting the seconds; with
    // `podesair`, Esc, after the question of the cancel, leaves the wait.
    FimEspera
    aolado(int limitems, bool podesair, std::function<void(const std::atomic<bool> &)> chamada);
    pix::Recebedor recebedor() const;

    // One call to the provider beside the screen, which keeps painting and counting the
    // seconds; Esc, after the question of the cancel, leaves the form. False when the call
    // failed or the wait ended without it; its problem in m_problema either way.
    bool chamapsp(const std::function<bool(pix::ProvedorPix &)> &chamada);

    // Shared with a call under way, which the operator may leave behind.
    std::shared_ptr<pix::ProvedorPix> m_psp;
    pix::Problema m_problema;
    bool m_saindo = false;
    // The charge whose code shows, until it is received, cancelled or left pending.
    QString m_cobrancaaberta;
    bool m_mostrado = false;
    bool m_encerrado = false;
    QString m_erro;
    QStringList m_naomarcadas;
};

extern Tfpix *fpix;

inline const QString statuspixpendente = QStringLiteral("PIX PENDENTE");
// Marks the charge `id`, which no payment line took (its code left, or received for a line the
// database refused), pending: the next start revises it away or gives it back, whatever its
// sale becomes. A charge marked otherwise since (received into a line, given back, cancelled)
// keeps its mark. False when the database refused it.
ResultadoGravacao marcapixpendente(const QString &id);
// A received PIX the manager chose not to give back when its sale was thrown away: money in
// for no sale, which the cash closing lists on a line of its own.
inline const QString statuspixmantido = QStringLiteral("PIX MANTIDO");

// Opens an address on the desktop (the WhatsApp web client); tests install their own.
using AbridorEndereco = std::function<bool(const QUrl &)>;
AbridorEndereco defineabridorendereco(AbridorEndereco abridor);
