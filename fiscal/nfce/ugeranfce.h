#pragma once

#include "emissaonfce.h"
#include "formularioemissao.h"
#include "platform/nfe/sefaz.h"

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTimer;
class TSpeedButton;

// The small window that follows the authority's calls ("Enviando dados da NFe...").
class TfrmStatus : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmStatus(QWidget *parent = nullptr);
    QLabel *lblStatus;
};

// The justification of a cancellation ("NFe"), prefilled.
class TfJustificativa : public QDialog
{
    Q_OBJECT
public:
    explicit TfJustificativa(QWidget *parent = nullptr);
    QLineEdit *texto;
};

// The NFC-e of a recorded sale: issued, printed, or cancelled, by the mode its caller sets
// before showing it. The caller creates it for one sale, sets numven and at most one of the
// mode flags, and shows it modally; the form reads the sale from fec_nota, prodnota and
// tipovend. Its work without widgets (configuration, numbering, the note) is EmissaoNFCe; the
// authority is reached through nfe::ClienteSefaz, one call at a time.
//
// The note stored signed (nfe\validas\<month>\<key>-nfe.xml, named in fec_nota.caminhonfe) is
// the sale's note: every later step sends, queries, prints or cancels that very file.
class Tfgeranfce : public FormularioEmissao
{
    Q_OBJECT

    // first, so that the references below are bound to a whole object
    std::unique_ptr<EmissaoNFCe> m_emissao;

public:
    explicit Tfgeranfce(QWidget *parent = nullptr);
    ~Tfgeranfce() override;

    // ---- set by the caller ----
    bool enviacontigencia = false;
    bool transmissornfce = false;
    bool visualizadanfe = false;

    // ---- the form's own ----
    EmissaoNFCe &e() { return *m_emissao; }
    int &coderro;
    QString &nronota;
    int &nserienf;
    QString &codigoid;
    QString &retornoerro;
    bool nfautorizada = false;
    bool geranovamente = false;
    bool jaimprimiuparam172 = false;
    bool desligacontigencia = false;
    bool rejeitada = false;
    bool nfduplicidade = false;
    bool nfcancelada = false;
    bool loteprocessado = false;
    bool nfloteprocessamento = false;
    QString arquivoxml; // the note file last written or loaded (the save dialog's name)
    QString textoqrcode;
    QString enderecoconsultanfce; // the state's consultation address of the note

    QLabel *painel;
    QLabel *lnserie, *relogio;
    QPlainTextEdit *mstatus, *MemoResp, *memoerrotransmitir, *xmlretorno, *memoxml;
    // the page "XML Resposta": the authority's last answer as it came
    QPlainTextEdit *WBResposta;
    QTimer *Timer1, *tempocontigencia, *temporelogio;
    TfrmStatus *frmStatus = nullptr;

    void bgerarClick() override;
    void bimprimeClick() override
    {
        imprime(1);
        aposimpressao();
    }
    void bimprime1Click() override
    {
        imprime(2);
        aposimpressao();
    }
    void bsairClick() override;
    void Timer1Timer();
    void tempocontigenciaTimer();
    void done(int resultado) override;

    // Storage, sending and the answer.
    void gravaxml();
    bool validar();
    void transmite();
    void consultanota(bool consultarporxml, bool respostadaconsulta);
    void depuraerro();
    // Contingency and the service.
    void consulta1();
    bool consultaporxml();
    bool verificastatus();
    void UpdateStatus(const QString &texto, bool limpa, bool substitui);
    // Printing.
    void imprime(int tipo);
    void GerarQrCode();
    // Cancellation.
    void cancelanfce();
    void obtermensagem(QPlainTextEdit *memo, QString &resultado);
    void mostraxmlnavegador(const QByteArray &xml);

    // The authority's client for the store's configuration (lerconfiguracao must have run).
    nfe::ClienteSefaz clientesefaz();
    // That client's call made beside the form, `texto` counting the seconds (perguntasefaz).
    nfe::RetornoSefaz
    chamasefaz(const QString &texto,
               const QString &servico,
               const std::function<nfe::RetornoSefaz(nfe::ClienteSefaz &)> &chamada);
    // The protocol query of a note by its key, so made.
    nfe::RetornoSefaz consultasefaz(const QString &chave);
    void ACBrNFe1StatusChange(int status);

protected:
    void showEvent(QShowEvent *ev) override;
    bool ocupado() const override { return m_ocupado; }

private:
    void gerar();
    void aposimpressao();
    void entracontigencia();
    void mostrarelogio();
    // The answer of the last call (sending or query), read by consultanota.
    void registraautorizacao(const nfe::Protocolo &p, const QByteArray &nfeassinada);
    // A stored signed note with no answer recorded, asked for by its key: true when the sale
    // is settled by the answer (authorised), and in `reenviar` whether the stored file is to
    // go out again as it is.
    bool consultaguardada(bool &reenviar);
    // The stored note of a sale sent whose answer was lost, asked for by its key before it is
    // cancelled: authorised (recorded so, with its protocol: its cancellation goes on), absent
    // (the authority holds no authorised note of it: never received, or denied) or unknown (no
    // answer, or one that does not say). `motivo` gets the answer, or why there is none.
    enum class SituacaoNaSefaz { Autorizada, Ausente, Desconhecida };
    SituacaoNaSefaz situacaoantesdecancelar(QString &motivo);
    // The sale's stored note: its reference in fec_nota.caminhonfe (trimmed, empty when none),
    // the file it names (the last one written when none) and that file's note.
    QString referenciaguardada() const;
    QString arquivoguardado() const;
    QByteArray nfeguardada() const;
    // The access key the sale keeps (fec_nota.idnotafe, digits), empty when none.
    QString chaveregistrada() const;
    // Why the stored note `nota` must not go as it is (cut or damaged, or not the note of the
    // key the sale keeps), empty when it may.
    QString defeitoguardada(const QByteArray &nota) const;
    // The sale's contingency note whose stored file is lost or damaged built again as it was
    // issued: the same number, key, emission type and contingency entry. False, the operator
    // told, when the sale's record does not give that key back.
    bool refazcontingencia();

    // The fault of this attempt's exchange with the authority kept for the contingency offer:
    // what an authority that answered with a fault or garbage said; a time-out or a dropped
    // connection keeps none, and the offer then speaks of time.
    void anotacausa(const QString &falha);

    bool m_ocupado = false;
    // The authority's fault behind this attempt's failed exchange (sending or the stored note's
    // query), when it was not a time-out; cleared at each attempt.
    QString m_causa;
    bool m_reenvia = false;
    nfe::RetornoSefaz m_retenvio;    // the sending service's answer
    nfe::RetornoSefaz m_retconsulta; // the consultation service's answer
    bool m_temconsulta = false;
    bool m_correcoes[3] = {false, false, false}; // NCM, GTIN, CSOSN: once per form
    // The last answer was a duplicate (204) that could not be settled: the note may be this
    // sale's, authorised, so nothing is written and no contingency note is offered for it.
    bool m_duplicadaaberta = false;
    // This attempt's database refused a mark the note waits for before it goes (its stored
    // file, its sending): nothing went, the authority was never asked, and no contingency
    // note is built for it.
    bool m_bancorecusou = false;
    // This attempt's note was not taken by the disk, or the stored note was found unfit to go
    // (cut, damaged, another sale's), and nothing was sent: the operator was told, and no
    // contingency note is built over it, since the authority failed in nothing.
    bool m_naoenviada = false;
};

// The NFC-e form while one exists, else null.
extern Tfgeranfce *fgeranfce;
