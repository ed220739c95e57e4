#pragma once

#include "core/dataset.h"
#include "core/money.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class BuscaFoto;
class GradeCupom;
class QColor;
class QDate;
class LeitorCodigos;
class QComboBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPainter;
class QTime;
class QTimer;
class TEvGradient;
class TEvLabel3D;
class TEvNumEdit;
struct ItemVenda;
struct TelaItem;

// The sale screen: one instance for each sale, created and shown modally by the start-up
// form's sale loop and freed when it closes. Items enter through the code field (a code,
// barcode, reference or scale label, typed or read by the serial reader), are written to the
// work table pdv under the open-sale number and shown two lines each in the item grid, with
// the totals in the boxes on the left. Everything the sale needs after a crash is in the work
// tables pdv, formaspdv, tef and flags: a screen that opens while flags.fechoupdv is "NAO"
// takes the open sale back from pdv, and what no row carries (the buyer, the pre-sales, the
// seller's price table) from flags (vendaaberta.cpp). Nothing of an earlier sale reaches the
// screen: the sale's state in geral is cleared as each screen is made and closes
// (zeraestadovenda, core/estadovenda.h).
//
// Leaving it (Esc, confirmed) sets the start-up form's fechartudopdv, which ends the loop.
class Tfbalcora1 : public QDialog
{
    Q_OBJECT

public:
    explicit Tfbalcora1(QWidget *parent = nullptr);
    ~Tfbalcora1() override;

    // ---- modes and flags ----
    // Entry and close mode: empty (the next code), "DIGITAQTDE", "DIGITAPRECO", "PAGAR",
    // "CONTINUA", "FECHARTUDO", "FECHARERRO", "FECHARDUVEL", "SAIUPDV2".
    QString acompanha;
    // The lookup or dialog whose result the screen waits for.
    QString movimentacao;
    bool paratudo = false;  // error lock: the red screen until F8
    bool pausatudo = false; // the till is paused
    bool abrevendedortecla = false;
    bool pegaqtde = false;
    bool zerakeydown = false;
    bool mudacor = false;
    bool consultapreco = false;
    int tentativas = 0; // weighings of the item; 3: the weight is typed by hand
    bool fechando = false;
    bool fechoutotal = false;
    bool cancelouavendatoda = false;
    bool gravouvenda = false;
    bool iniciofechamento = false;
    bool jacarregouorcamentopdv = false;
    bool ordemdeservico = false;
    bool japediucpfparam91 = false;
    bool param206 = false;
    bool imprimepix = false;
    bool pixaprovado = false;

    // ---- the sale, its seller and its buyer ----
    int tnumero = 0; // open-sale number (pdv.numero), 0 until the first item
    int tnum = 0;    // number of the recorded sale
    int nitem = 0;   // number of the last item line
    QString item;
    int ultimalinha = 0;
    int numerodoorcamentocarregado = 0;
    int tvendedor = 0;
    QString tnomevendedor;
    int tabelafixavendedor = 0;
    QString toperadorquecancelouitem;
    QString codigocliente;
    QString cpfgeral;
    QString nomecliente;
    QString enderecocliente;
    QStringList memorecebernaofiscal; // the last instalment receipt printed
    QString cidadecliente;
    QString bairrocliente;
    QString telefonecliente;
    QString observacao;
    int FTipoContribuinteCatImposto = 0;
    QString ufcliente;
    QString codcidade;
    int codigonaturezaoperacao = 0;
    int tidzulpa = 0;
    // The cashback platform's discount: an amount, or a percentage when tipodescontozulpa is
    // "PERCENTUAL"; F5 turns it into the sale's discount.
    QString tipodescontozulpa;
    Money tdescontozulpa;
    bool jalancoudescontoacumulado = false; // the discount row is on the grid
    QString nrcupom;
    QString tdatacupom;
    QString thoracupom;

    // ---- the item being entered ----
    QString codorigem;
    QString tcodgrade;
    QString nomegrade;
    QString codigobarra;
    QString codigoquevemdopreco;
    QString tnserieproduto;
    QString UnidadeDeConversaoEscolhida;
    Money tprecotabela;
    Money tprecodigitado;
    Money tprvendaoriginal;
    Money precofinal;
    Money percentualdesconto;
    Money tdescontodoitem;
    Money totalitempromocao;

    // ---- totals ----
    Money totalapagar;
    Money tsubtotal;
    Money totalpago;
    Money totaltroco;
    // What the screen last showed of what was paid beyond the amount to pay: "TROCO", "CRÉDITO"
    // (the part a method keeps as the buyer's credit) or "CONTRA-VALE"; empty for none.
    QString rotulosobra;
    Money totaldovolume;
    Money tdesconto;
    Money tacrescimo;
    Money tgeralacrescimo;
    Money tgeralfrete;
    Money tgeralipi;
    Money tgeralicms;
    Money totalpagotef;
    Money totaldinheiro;
    Money descontoacumulado;
    Money transportadescontoacumulado;
    // The total under the sale's discount (the items that admit one) when it was given, and the
    // discount it was given for: the dialog's, a pre-sale's loaded whole, or one that stood at
    // an F5. A discount that is not `descontodabase` (taken back from the rows alone) has no base
    // the screen knows. Kept in the sale's state across a stop.
    Money basedodesconto;
    Money descontodabase;
    Money gvaloraproximadoimposto;
    Money gvaloraproximadoimpostoestadual;
    Money gvaloraproximadoimpostomunicipal;
    Money emaberto;
    Money limitedocliente;

    // ---- display and configuration ----
    QString corpadrao;
    int numdecimais = 2;
    int numdecimaisqtde = 3;
    QString textocabecalho;
    QString textocabecalho1;
    QString textocabecalhocompleto;
    QString lnomesaldo;
    int tamfontepadraomensagem = 0;
    int tempodigitacaocodigo = 0;
    QString textoconsultadeprodutos;
    QString textoconsultaformas;
    QString permiteabrirgaveta = QStringLiteral("NAO");
    // The emission form's result when it cancelled a past sale's note (NFC-e or CF-e).
    bool cancelouNFCe = false;
    QString permitealterarvalorfrentecaixa;
    QString inicioexportacao;

    // ---- payment, TEF and printing ----
    std::array<QString, 1000> numerostransacaotef; // 1 to 999
    std::array<QString, 9> formapa;                // 1 to 8
    QStringList codigosmemoria;
    int indicememoria = 0;
    int contadortef = 0;
    int processoutef = 0;
    QString fechaerrotef;
    QString lisformatef;
    QString lisformatef1;
    QStringList memoorcamentoscarregados;

    // ---- group promotions, by group code 1 to 900 ----
    static constexpr int gruposmaximo = 900;
    std::array<int, gruposmaximo + 1> qtitensgrupo{};
    std::array<Money, gruposmaximo + 1> valoritensgrupo{};

    // ---- components ----
    QFrame *pgeral;
    QFrame *topogeral;
    TEvGradient *paineltopo;
    QLabel *atendente;
    QLabel *status;
    QLabel *cab1;
    QFrame *pdescricao;
    TEvGradient *topo;
    QLabel *mensagem;
    QLabel *MENSAGEM2;
    QLabel *mensagem1;
    QLabel *mensagem3;
    QFrame *pnl_esquerdo;
    QFrame *painelesquerdo;
    QFrame *p1, *p2, *p3, *p4;
    QLabel *lvolume, *ltotal, *lpagar, *ltroco;
    TEvGradient *pvolume, *ptotal, *painelpago, *paineltroco;
    TEvLabel3D *VOLUME, *totalpagar, *PAGO, *TROCO;
    TEvNumEdit *tcodigopagamento;
    TEvNumEdit *tprecovenda;
    QFrame *pfoto;
    QFrame *pnl_foto;
    QLabel *tfoto;
    QFrame *pnl_cupom;
    GradeCupom *cupom;
    QListWidget *listamostra;
    QListWidget *listamenu;
    QLineEdit *tcodigo;
    QLineEdit *pula;
    TEvNumEdit *tquantidade;
    TEvNumEdit *totaldoitem;
    TEvNumEdit *parredonda;
    QComboBox *combocores;
    QFrame *pnl_rodape;
    QLabel *labelrodape1;
    QLabel *labelrodape2;
    LeitorCodigos *leitorserial;

    Dataset clientprodutos;
    Dataset sqlpdv;
    Dataset sqldiversos;
    Dataset svendedor;
    Dataset sqlstatus;
    Dataset sqlestoque; // on the server
    Dataset sqlpassoutef;

    QTimer *timer1;
    QTimer *tempodatahora;
    QTimer *tempodatahora1;
    QTimer *tempoaberturaf4;
    QTimer *tempokeydown;

    // ---- creation, show and crash recovery ----
    void FormCreate();
    void FormShow();
    void FormResize();
    // Takes the open sale of the work tables back when flags says one is open. Gives the
    // number of a half-recorded sale it could not remove, 0 when none stays: the show then
    // marks finished every sale but that one. Raises when the flags cannot be read, and the
    // show marks none.
    int recuperavenda();
    // The open sale's state no item row carries (vendaaberta.cpp): the assignments of flags
    // that keep it (numerodaficha, estadovenda); written when it changed while the sale is
    // open (told when it could not be); read back over what the rows gave, for the sale taken
    // back (raises ErroBanco when flags cannot be read or the state is unreadable).
    QString estadovenda() const;
    void gravaestadovenda();
    void leestadovenda();
    // The buyer's figures after the buyer changed: geral->tvalorcreditocliente the store credit
    // of the sale's buyer as it stands, 0 for none (a read that fails is told and leaves 0, so
    // no credit is taken); the debts and limit of an earlier buyer dropped, for the next
    // payment on account to read them again.
    void figurasdocomprador();
    void zeracomprador();
    // The recorded sale `numero` that stays (vendaficagravada) whose close a stop or a refusal
    // cut: a numbered note's emission finished as a later attempt does, the till closed over
    // it, its items gone.
    void terminavendainterrompida(int numero);
    // The code the idle screen left in "\duvela\pdv2.tmp".
    void passagempdv2();

    // ---- themes, scaling, photo ----
    void mudancadecor();
    void AjustaForm();
    void ajustagrade();
    void mostrafoto(int modo);
    // Column widths of the grid on a screen of that width.
    static std::array<int, 4> largurascolunas(int larguratela);

    // ---- grid and totals ----
    // The grid, the sale's amounts, its buyer and its seller from the pdv rows of tnumero: the
    // open sale taken back after a stop.
    void CARREGA();
    // The totals and the four boxes recomputed from the pdv rows of the open sale.
    void calcula();
    // calcula for a step that decides on the totals (F5, F11): false, told, when the rows
    // cannot be summed, so that no sale is taken for one without items.
    bool somaitens();
    // The same after one more item written with the group given: from the sums the screen
    // keeps, without reading the rows back (calcula when it keeps none for this sale).
    void somaitem(const ItemVenda &item, int grupo);
    // totalpagotef: the tef values of that kind (every kind when empty), only those still to
    // be cancelled with "SIM"; true when above 0. A read that fails is told and answers true:
    // a card that may have gone through keeps the sale on its card roads (no item added, no
    // card undone as if there were none). lepassoutef raises instead.
    bool passoutef(const QString &tipo = {}, const QString &somentecancelaveis = {});
    bool lepassoutef(const QString &tipo = {}, const QString &somentecancelaveis = {});

    // ---- item entry ----
    // The code field's exit (Enter, the reader, the idle screen's code): the seller still
    // owed, or the product the code names, prepared and recorded; or what it still lacks is
    // asked in the volume box; or the screen locks on a code that names nothing.
    void TCODIGOExit();
    void tcodigoChange();
    // A code the serial reader read: one item at its own price. Read while an item is being
    // entered (its server stock check, its dialogs), it waits for that item to end; read where
    // the code field takes no code (the payment, a window over the screen, the weight or price
    // still asked, the lock, a pre-sale being loaded), it is refused and the operator told.
    void leitorserialLeCodigo();
    // The volume box's exit: the quantity of the next item, or the price or weight the kept
    // code waited for, after which the code entry runs again.
    void tprecovendaExit();
    void alinhacampo();
    void pegaquantidade();
    void pulaExit();
    // The payment field: a minus never stays; an amount shows on the message line.
    void tcodigopagamentoChange();
    void tquantidadeExit() {}
    static bool ParImpar(int aNum) { return aNum % 2 == 0; }
    // Whether a promotion's hours ("08:00", "12:00") hold at that time: from the first
    // included to the second excluded; all day when either is empty.
    static bool janelapromocao(const QString &inicio, const QString &fim, const QTime &agora);
    // Draws a grid cell: the item numbers on dark blue, the tax column right-aligned.
    bool cupomDrawCell(QPainter &p, int coluna, int linha, const QRect &r, const QString &texto);

    // ---- item recording ----
    // tipo 1 records the item the code entry prepared: its pdv row and the till flags in one
    // transaction, then its two grid lines and the totals; a row that cannot be written leaves
    // grid, totals and flags as they were. tipo 2 runs the checks and the open-sale number
    // only. Never raises.
    void gravapdv(int tipo);

    // ---- devices, timers, footer ----
    void configuraleitor();
    void atualizarodape();
    void timer1Timer();
    void tempodatahoraTimer();
    void tempodatahora1Timer();
    void tempoaberturaf4Timer();
    void tempokeydownTimer();

    // ---- supervisor ----
    // The authorisation for that action (named in the audit line of each password it
    // refuses); true for a manager or an executive, whose row stays in svendedor.
    bool validasenha(const QString &acao);
    static int MouseShowCursor(int mostra) { return mostra; }

    // ---- the rest of the sale: subtotal, discount, buyer, pre-sale ----
    void fechaf5();
    void pegadesconto(const QString &tipo, Money percentual, Money base);
    // The sale's discount, whatever gave it (the dialog, the key D, a pre-sale, a sale taken
    // back), held on the final figures at F5: one whose base has fallen since it was given
    // (items cancelled), or, without a base the screen knows, one past the limit of the sale's
    // seller, is dropped and asked again on the sale as it stands. The platform's and a
    // promotion's keep rules of their own. False when F5 is to stop (the sale's rows could not
    // be read or written).
    bool descontoemdia();
    // The total of the sale's items that admit a discount. Raises when it cannot be read.
    Money basedescontavel();
    // The discount given is held against that base from now on.
    void anotabasedodesconto(Money base);
    // The buyer identification. With `exigecliente`, a hand-back that names no registered
    // customer is an identification given up: what was typed in it leaves the sale, which
    // keeps the buyer it had.
    void abrircpf(bool exigecliente = false);
    // A coupon ("cupom", or empty) or the cashback amount ("cashback") of the cashback
    // platform taken into the sale: not taken when the platform refused it. A coupon or a
    // balance taken as the sale's discount is held by the sale at once; a payment line's amount
    // (`vrlinha`, with "cashback") is handed to the platform alone, and the hand-over it made
    // for the line (`entrega`) is the line's to hold, or goes back.
    struct Tomadazulpa
    {
        bool aceito = false;
        int entrega = 0;
        explicit operator bool() const { return aceito; }
    };
    Tomadazulpa aplicacupomdesconto(const QString &tipo, Money vrlinha = Money());
    // What the platform took for the sale and the sale no longer holds goes back: the
    // cashback lines (F8 and the lines given up), the coupon (dropped at F5), everything
    // (F11). False when what the sale held could not be let go.
    bool soltazulpa(const QString &operacao = {});
    void largacupom();
    // The balance taken as the sale's discount let go, as largacupom lets the coupon go.
    void largacashback();
    // Whether the sale has a discount of the platform: its coupon, or the balance taken as the
    // discount (param212).
    bool descontozulpa() const;
    // That discount let go; false (told) while it could not be.
    bool largadescontozulpa();
    // What the cashback platform took for this sale and the sale holds (its rows marked "VEN",
    // payments/entregaszulpa.h), by hand-over id: its operation ("cashback" or "cupom") and the
    // payment line that holds it (0: the sale's discount). A screen that opens holds nothing:
    // what an earlier one held went with its lines, and goes back.
    struct EntregaMantida
    {
        QString operacao;
        int linha = 0;
    };
    std::map<int, EntregaMantida> entregasmantidas;
    QList<int> idsentregasmantidas() const;
    // Forgets what the sale held of `operacao` ("cashback" or "cupom"; everything when empty).
    void esqueceentregas(const QString &operacao = {});
    // The payment line `linha`, given up, holds nothing any more: what the platform took for it
    // goes back.
    void soltaentregadalinha(int linha);
    // The buyer registered at the cashback platform; tidzulpa read back from clientes.
    void cadastraclientezulpa();
    // The pre-sale dialog opened by the screen itself (PARAM2.PARAM148) and the pre-sale
    // chosen there loaded as F4 loads it, the sale keeping its own seller; once loaded whole it
    // is removed from the database under PARAM.PARAM22, with the state that holds it
    // (orcamento.cpp).
    void carregaorcamento();
    // F4: the pre-sale chosen in the dialog claimed on the server, then its seller, its
    // amounts and its items taken into the sale; a pre-sale another till claimed first is
    // refused and the sale stays as it was.
    void abreorcamento();
    // The road both share: the dialog, the pre-sale noted in the sale's state, claimed, loaded
    // and noted loaded whole; `automatico` for the screen's own dialog.
    void carregaorcamentoescolhido(bool automatico);
    // The pre-sale loaded whole by the screen's own dialog removed from the database with the
    // state that notes it loaded; told, and the state written alone, when that is refused.
    void apagaorcamentocarregado(int numero);
    // True (told) when payments of the sale are being taken and lines stand, or cannot be read:
    // The pre-sale key then loads nothing.
    bool recusaorcamentonopagamento();
    // Giving back, on the server, the claims of the pre-sales loaded into the sale the operator
    // throws away (F11). They were noted in flags with the sale's end (apagaitens:
    // orcamentosdofim), so that what is not given back now goes at the next try, whatever
    // ended the sale.
    void liberaorcamentos();
    // The claims of pre-sales the sale does not hold (a loading stopped, a sale thrown away)
    // given back on the server; told when one could not be, and kept for the next try. The
    // note in flags follows what went back (anotaorcamentosaliberar).
    bool liberaorcamentopendente();
    // Writes the claims still to give back in flags: with the open sale's state while a sale
    // is open there, alone once none is.
    void anotaorcamentosaliberar();
    // The claims of an ended sale still to give back, read from flags at the screen's opening
    // even when no sale is open there. Raises ErroBanco when flags cannot be read.
    void leorcamentosaliberar();
    // Cancels the item whose number is in `item`: its pdv row goes, with the record of the
    // cancellation; the grid shows it below the item's lines.
    void apagaitem();
    void esconder(int flag);
    // Throws the open sale away: "SIM" asks the seller password and the seller's right. A
    // received PIX that was not given back keeps the sale open.
    void cancelavenda(const QString &senha);
    // The open sale's items gone with their audit lines, what a half-recorded sale named by
    // flags.numerovenda left and the open-sale flag, in one transaction; false (told) when it
    // could not be written. With `pixmantidopor` (the manager who kept the sale's received
    // PIX), the PIX lines leave with their record of the PIX kept in that transaction.
    bool apagaitens(const std::optional<QString> &pixmantidopor = std::nullopt);
    // The card transactions of the open sale undone: the dedicated driver's pending one, and
    // the file-exchange ones still marked to be cancelled (cartao.cpp).
    void desfazoperacaotefdedicado();
    // The dedicated cards' payment lines and rows gone once their set was ended: undone, they
    // are paid no more, nor confirmed by the sale's close. False when they could not go.
    bool tiracartoesdedicados();
    // The reversal of the sale's charges on the POS terminal when the sale is thrown away (F11),
    // their lines gone with them (cancelavenda.cpp): true when all went back and the cancellation
    // may go on.
    bool estornamaquininha();
    // The rows of reversed charges left in tef (estornadasnatef) and the lines of the charges
    // no longer in tef removed, in one transaction (cancelavenda.cpp); false when refused.
    bool tiralinhasmaquininha();
    void cancelatransacoesdiscado();
    // The marker "c:\duvela\nftefd.tmp" of a dedicated transaction set under way, and the
    // set ended (what was not confirmed is undone) when the marker is there. False when the
    // marker could not be written (`falha` says why): a stop would leave the set unseen.
    [[nodiscard]] bool crianftefd(QString *falha = nullptr);
    void desfaztefd();

    // ---- payment entry (pagamento.cpp) ----
    // The payments already registered for the sale, read from formaspdv: one row each from
    // the coupon's current line on, and totalpago their sum. What comes next is the caller's.
    // False (told) when formaspdv could not be read: pagamentosnaolidos then holds the
    // payment entry until they are.
    bool mostraformasjaregistradas();
    // The payment rows drawn and counted again from formaspdv, the subtotal block left as it
    // is (some given back while the sale stays open); nothing when payments are not being taken.
    void recontapagamentos();
    void pagar();
    // A key going down in the payment field, after the form's own keys: true when taken.
    bool tcodigopagamentoKeyDown(QKeyEvent *tecla);
    // The payment field left: a method code accepted (then its amount is asked) or an amount
    // registered as a formaspdv line; or, with acompanha "CONTINUA", back to item entry.
    void tcodigopagamentoExit();
    // Leaves the payment phase for item entry, unless card or PIX money was already taken.
    void continuacupom();
    // The payment lines the sale did not take (pagamentosalheios, linhasdesistidas, those of
    // terminal charges reversed) removed again, and the charges to reverse marked
    // (maquininhasamarcar, pixamarcar); false, told, while any stays: the sale then neither
    // takes a payment nor closes.
    bool tirapagamentosalheios();
    // The charges the sale holds for their mark's retry (maquininhasamarcar, pixamarcar) marked
    // for the next start; false, told ("a venda não pode ser " + `acao`), while any stays.
    bool marcacobrancasretidas(const QString &acao);
    // Whether any of those but the last sale's lines is left.
    bool restampendencias() const
    {
        return !linhasdesistidas.isEmpty() || linhasmaquininha || !maquininhasamarcar.isEmpty() ||
               !pixamarcar.isEmpty();
    }
    // The last sale's payment lines and card rows cleared (a terminal charge or a dial-up card
    // still to be undone stays); false when any could not go.
    bool limpapagamentosanteriores();
    // The volume box typed in: the quantity or price echoed on the message line.
    void tprecovendaChange();
    // Whether the buyer may pay with the method: "IDENTIFICACAO" (a buyer is named),
    // "DEVEDOR" (no overdue titles) or "LIMITE" (the credit limit takes the amount); a
    // manager may release the last two. Methods without instalments always pass.
    bool verificalimite(int codigo, const QString &tipo, Money valor);
    // True (told) when a line paid on the buyer's account or credit stands, or the lines cannot
    // be read: the buyer those lines were checked for stays the sale's (F3 changes nobody).
    bool recusatrocadecomprador();
    // The payment-method list shown, kept, hidden, or the lookup opened, by the settings.
    void mostraforma();
    // The payment field asks for a method's code, in whole numbers, or for the chosen method's
    // amount, in cents: the field's decimals are its mode.
    enum class ModoPagamento { Codigo, Valor };
    ModoPagamento modopagamento() const;
    void definemodopagamento(ModoPagamento modo);
    // The payment-method lookup ("F" in the payment field).
    void consultaformas();
    // The card transaction of the formaspdv line `linha` (cartao.cpp): through the dedicated
    // driver ("DESTAXA") or a file-exchange manager; approved, it is in tef and the line is
    // marked; given up, the line is gone and the payment goes back a step.
    void processatef(int linha);
    // The file-exchange card request of a card line: 0 approved, 1 not.
    int buscatef(const QString &valor, int controle);
    // The TEF receipts of the sale printed on the receipt printer (comprovantestef.cpp): 0 when
    // every one printed, 1 otherwise; and the receipt texts stored with each tef row.
    int imprimetef();
    QString capturacupomdiscado();
    QString capturacupom(const QString &controle);
    // The service ticket of the sale (impressoes.cpp): senhaatendimento and its receipt line,
    // also in geral for the fiscal receipt; nothing when the user does not use tickets.
    void gerasenhaatendimento();
    // The credit voucher recorded sale `venda` issued (what voucher-issuing methods paid beyond
    // the amount due), printed from its record on the NFC-e printer and left in
    // memocontravale; nothing when it issued none or was cancelled. `segundavia` marks a copy
    // printed again.
    void imprimecontravale(int venda, bool segundavia = false);

    // The grid rows of the payments, under the subtotal block, and of a method's surcharge
    // taken among them (-1: none); while what the sale was paid is unread, nothing is taken.
    int linhapagamentos = 0;
    int linhaacrescimoforma = -1;
    bool pagamentosnaolidos = false;
    // The last sale's payment lines, which the opening could not clear, or a card line given up
    // that could not be removed: the sale takes no payment over them, nor closes with them.
    bool pagamentosalheios = false;
    // The till could not be closed over the recorded sale: it stays open for the next start.
    bool caixaaberto = false;
    // The opening could not tell whether a sale was left open, or could not put its items on
    // the screen: nothing is sold over it (this sale's close would throw those items away), so
    // the screen leaves, writing nothing of the flags it could not read.
    bool vendanaolida = false;
    QList<int> linhasdesistidas;
    // Terminal charges reversed whose lines, or rows, could not go: the sale takes no payment
    // nor closes until they are gone (tirapagamentosalheios tries again).
    bool linhasmaquininha = false;
    QStringList estornadasnatef;
    // Terminal charges a refused line left, not reversed, whose mark for the next start
    // (marcaestornomaquininha) the database refused: unmarked, the sale's close would drop
    // them as its own. The sale takes no payment nor closes until they are marked.
    QStringList maquininhasamarcar;
    // The same for PIX charges no line took (a code left, a PIX received for a refused line not
    // given back) whose pending mark (marcapixpendente) the database refused.
    QStringList pixamarcar;

    bool japegoudesconto = false;  // the method's surcharge was taken in this payment phase
    bool transportavalor = false;  // the amount field comes filled
    Money valordotransporte;       // fixed amount to fill it with
    QString gerenciadordotef;      // card manager of the last card method
    Money vrabatercashback;        // the cashback amount of the line being paid
    bool desistiutef = false;      // the card flow gave the line up
    bool digitatransacao = false;  // the card document number is asked at the end
    int impressaoteferro = 0;      // 1: the TEF receipts were not printed
    QString tdadosadicionaiscupom; // the card document number, for the receipt
    QString lispagtef;             // the card line's amount ("1.234,56")
    int tparcelas = 0;             // instalments of a dedicated request
    QString consultacheque;        // "SIM": cheque requests (nothing sets it)
    QString mensagemretornotef;    // shown after a dial-up request (nothing fills it)
    int jaimprimiu = 0;            // 1: the operator gave up a failed receipt print
    QStringList memoimpressao;     // the receipt part being printed
    QStringList memoimpressao1;    // its second part, after the paper cut
    // The approved card lines of the sale, for the fiscal printer's payment programming and
    // the receivables: method and amount; "TEF DISCADO" or the driver's control number and
    // kind; the printer's payment index, amount, control and kind.
    QStringList listapagamentosecf;
    QStringList listapagamentostef;
    std::vector<std::array<QString, 4>> pagamentostef;

    // ---- finishing the sale (fechamento.cpp) ----
    // Closes the screen: what the close does follows acompanha.
    void fechatela();
    // Every close of the screen (fechatela, Esc, the window's own close) runs FormClose
    // first; the screen stays open when FormClose answers false.
    void done(int resultado) override;
    // "FECHARTUDO" finishes the sale (instalments, recording, emission, receipts, till flags,
    // idle screen); any other mode leaves the sale module, after the operator confirms unless
    // it is the error mode "FECHARERRO". A sale that cannot be recorded leaves through the
    // error mode, open in pdv for the next screen. False only when the operator stays.
    bool FormClose();
    // 1 keeps the message and shows "Abrindo gaveta"; any other puts the message back.
    void mensagemgaveta(int tipo);
    QString msgoriginal;
    // The sale number reserved for the instalments, and the drawer allowed when a payment
    // line's method opens it.
    // The instalment plans of the sale's payment lines on account, shown and written; false
    // when a plan was refused or could not be written (nothing of them stays then).
    bool geracontas();
    void desfazcontas();
    // The exchange receipt of a recorded sale, on the NFC-e printer when one is set.
    void imprimecupomtroca(int numero);
    // The production ticket of the items just recorded (memoitens), under the sale's service
    // ticket; nothing without one.
    void imprimecomprovanteproducao();
    // The last recorded sale (numultvenda) through the user-defined report of the settings
    // (PARAM3.nrelfrentecaixa); nothing without a recorded sale.
    void imprimepersonalizado();
    // The 36-column coupon without fiscal value of a recorded sale, on the NFC-e printer; the
    // screen's totals, seller and memoitens take the recorded sale's.
    void imprimecupomnaofiscal(int numero);
    // The receipt without fiscal value of the sale just finished ("NORMAL": the items left in
    // geral->clipdv by the recording) or of the recorded sale left open ("SAIDAS").
    void imprimec(const QString &origem);

    int numultvenda = 0;         // the last recorded sale
    bool imprimecredito = false; // the sale created change credit: offer its receipt
    QStringList memoitens;       // "quantity unit description" of the recorded items
    Money totalcontravale;
    Money totalpagocontravale;    // paid with voucher-issuing methods
    Money totalemissaocontravale; // the voucher printed
    Money creditotroco;           // the change kept as the buyer's store credit
    QStringList memocontravale;   // the voucher's lines
    QStringList memoproducao;     // the production receipt's lines
    int senhaatendimento = 0;     // the service ticket, 0 while none
    QString linhasenhaatendimento;
    Money gbase_calculo_icms;
    Money gvalor_icms;
    QString ncupomzulpa;

    // ---- keys (teclas.cpp) ----
    // The keys as they come up: true when the key was taken.
    bool FormKeyUp(int tecla);
    void tcodigoKeyUp(int tecla);
    // The letter going down in the code field continued a scanner's code (core/entrada.h):
    // it is the code's, no key of the screen, when it comes up.
    bool m_letradecodigo = false;
    // "*" in the code field: the quantity of the next item, when the field is empty.
    void teclaasterisco();
    // The error lock shown again (any key but F8) and released (F8).
    void mostratravamento();
    void liberatravamento();
    // The Ctrl combinations and the left Windows key as they go down: true when taken.
    bool FormKeyDown(int tecla, Qt::KeyboardModifiers estado);
    // A key going down while the till is paused: true when swallowed (all but Esc).
    bool FormKeyPress(int tecla);
    // The small actions of the keys themselves.
    void pausa();                          // Ctrl S
    void mudatema();                       // Ctrl Z
    void contingencia();                   // Ctrl C
    void movimentacaocaixa(bool retirada); // Ctrl D (true), Ctrl E: setting and supervisor
    void repeteitem();                     // Insert
    void abregavetatecla();                // F9
    void consultaprecotecla();             // F10
    void saitela();                        // Esc
    // The POS-terminal question of the error lock: false when the operator keeps the sale.
    bool confirmamaquininha();
    // The setting of a function key; off: the operator is told so. False when off.
    bool acessofuncao(bool ligado);
    // Windows the keys open (acoesteclas.cpp), called once the key's setting, right and
    // supervisor have let them through. Each leaves the sale as it was when nothing is done.
    void consultaitens();      // F1: the sale's items, registered and cancelled
    void consultaprodutos();   // F2: the product lookup
    void consultavendedores(); // F2 while the seller is still to be named
    void cancelaitem();        // F7: the item number asked, or the item list
    void consultakits();       // Ctrl K
    void consultavendas();     // Ctrl P: the last sales and what to do with one
    void sangria();            // Ctrl D: cash withdrawal
    void suprimento();         // Ctrl E: cash supply
    void caixarapido(bool retirada);
    void baixatitulos();    // Ctrl B: receivables settlement
    void descontoitem();    // Ctrl F: item discount for the next item
    void cadastracliente(); // Ctrl G: customer registration
    // A key going down in the code, volume or payment field after the form's keys.
    bool teclacampo(QObject *objeto, QKeyEvent *k);
    // The focused edit's colour (the start-up form's focus colour) while a window opened from
    // a key is up, and other moments.
    static void corfoco(const QColor &cor);
    // Each activation of the screen: the footer, the dialect, the theme, and the result of the
    // lookup the pending action (movimentacao) waits for: a kit, a product, a seller.
    void FormActivate();
    void registrakit(const QString &kit);
    // The options of the recorded sale picked with Ctrl P, and what each does
    // (vendasanteriores.cpp): refused while a sale is open on the till.
    void opcoesvenda(int numero);
    // Option 5: the seller's right, what the cancellation cannot undo told (and decided), the
    // note cancelled at the authority when it was accepted or may be (`incerta`: sent, its
    // answer lost: the authority is asked first, and nothing is cancelled while it cannot
    // say), the sale marked "EC", its audit line and, unless the emission form queued it with
    // the note's cancellation (`cancelada`: one a stop kept from marking the sale), the
    // command that has the back office undo it. False when the sale was not marked.
    bool cancelavendaanterior(int numero,
                              bool aceita,
                              bool incerta,
                              bool cancelada,
                              Money total,
                              const QDate &data,
                              const QString &status);
    // Option 3: the recorded sale's receipt (or the user-defined report), then the screen's
    // sale state cleared.
    void imprimevendaanterior(int numero);
    // The screen over the windows that were in front of it (the application to the
    // foreground first when asked), the focus back on it.
    void retomafoco(bool primeiroplano = false);
    // The same, with the keys in the code field again.
    void focavenda();

    // Esc: leaves selling after the operator confirms.
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;
    bool event(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    // The product photos fetched off the screen's thread, and whether this sale was already
    // told that the image service failed (once per sale is enough).
    std::unique_ptr<BuscaFoto> m_fotos;
    bool m_avisoufoto = false;
    void exibefoto(const QString &local);

    // The sale's rows summed by product group, as the totals read them.
    struct SomaGrupo
    {
        Money numitens, totalitem, totalitempromocao, volume, federal, estadual, municipal,
            maiordesconto, desoneracao;
    };
    std::map<int, SomaGrupo> m_somas;
    int m_somasde = 0; // the sale the sums are of (0: none kept)
    Money m_valortef;
    // Steps 2 to 14 of the totals, from the sums.
    void aplicasomas();

    void montatela();
    void montatopo(QWidget *pai);
    void montaesquerda(QWidget *pai);
    void montarodape(QWidget *pai);
    void montaocultos();
    void abertura();

    // Item entry steps.
    void lecodigo();
    // An item's entry is running (TCODIGOExit, also when a wait of it runs the events).
    int m_entrandoitem = 0;
    // The reader's codes that wait for the item being entered, in the order read.
    QStringList m_lidos;
    // Why the code field takes no code now; empty when it does.
    QString semcodigo() const;
    void proximolido();
    enum class Resolucao { Achou, NaoAchou, Encerrada };
    bool identificavendedor(const QString &codigo);
    Resolucao resolvecodigo(QString &codigo);
    bool consultacodigo(const QString &codigo);
    bool consultaproduto(const QString &condicao);
    bool escolhegrade(QString &codigo);
    void tabeladepreco();
    void unidadedevenda();
    bool etiquetabalanca(const QString &etiqueta, QString &codigo);
    void preparaitem();
    bool pesagem();
    bool limitedevalor();
    void recusaproduto(const QString &codigo);
    // The error lock of item entry: the reason on the red screen until F8.
    void travatela(const QString &aviso);
    // Opens the volume box for a price or weight: the message, the box's caption, decimals.
    void abrepreco(const QString &aviso, const QString &legenda, int decimais);
    // The weight box of a product sold by the kilo starts as "0,", for the grams.
    void zeropeso();
    bool promocaoativa() const;
    // The code field's Enter, queued: it reaches the field after the handler that asked for it
    // returned, as a key the operator pressed would.
    void enterfila();

    // Pre-sale loading steps.
    bool anotacarregamento(int numero);
    void linhaorcamento(int numero);
    bool valoresorcamento(const Dataset &orcamento);
    void basedoorcamento(int itens, int carregados);
    void fimorcamento();

    // Item recording steps.
    TelaItem telaitem() const;
    bool estoquedisponivel();
    void compradordoorcamento();
    void resetaentrada();
    void reservanumero();
    bool tomanumero();
    void consultadepreco();
    void registraitem(ItemVenda &item);
    QString linhapdv(const ItemVenda &item) const;

    // Grid lines of an item.
    void escrevelinhas(const QStringList &primeira, const QStringList &segunda);

    bool m_numeropendente = false; // the open-sale number is not in flags yet
    QString m_estadogravado;       // the state flags holds of this sale (estadovenda)
    // The state flags holds could not be read as the sale was taken back: writing the screen's
    // over it would lose what only it kept (the buyer whole, the pre-sales), so it is not
    // written again by this screen.
    bool m_estadonaolido = false;
    // The pre-sale being loaded (claimed, its items on their way) and the last item before it:
    // a sale taken back with one half loaded drops the items after that one and gives the
    // pre-sale back. The pre-sale the sale claimed but does not hold, still to be given back
    // on the server. Both kept in the state (estadovenda); 0 when none.
    int m_orcamentocarregando = 0;
    int m_itemantescarregamento = 0;
    int m_orcamentoaliberar = 0;
    // The claims of the pre-sales of a sale that ended (F11) still to give back; kept in the
    // state, read whatever state the last sale left.
    QList<int> m_orcamentosaliberar;
    // The state written with the sale's end in flags: only the claims still to give back.
    QString notaorcamentosaliberar() const;
    // Every claim of the sale to give back as it ends: those loaded, the one half loaded, and
    // those still waiting.
    QList<int> orcamentosdofim() const;
    // The buyer, note and service order the sale had before the pre-sale being loaded, kept
    // with it in the state: undoing the loading gives them back.
    QString m_antesdoorcamento;
    QString estadoantesdoorcamento() const;
    void desfazcarregamento();
    void tiraorcamento(int numero);
    // The open-sale number taken while the screen waited for its first code, so that the
    // first item waits for no generator; 0 when none is held.
    int m_numeroreservado = 0;
    bool m_mostrado = false;
    bool m_balanca = false; // the item came from a scale label
};

// The sale screen while one exists, else null.
extern Tfbalcora1 *fbalcora1;
