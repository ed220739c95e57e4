#pragma once

#include "core/dataset.h"
#include "core/money.h"

#include <QDialog>
#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <vector>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRect;
class QTabWidget;
class QWidget;
class TEvCheckBox;
class TEvDateEdit;
class TEvDBGrid3D;
class TEvDBNumEdit;
class TEvNumEdit;
class TSpeedButton;

// The product registration form, "Cadastro de Produtos". One data control per column of
// PRODUTOS, named "t" + the column (the list is data: dados/campos.lst), moved to and from the
// row by the registration routines; the code combos of the fiscal tab (dados/combos.lst) keep
// their code in a hidden edit. The form is split by concern: frame, rights, tabs and keys
// (uprodutos.cpp), activation and loading (ativacao.cpp), the save with its checks
// (gravacao.cpp), new, delete, clone and exit (novo.cpp), the fiscal fields (fiscal.cpp), the
// look-up fields (consultas.cpp) and the barcodes (barras.cpp); what it writes besides its
// row is in gravacaoproduto.h.
//
// Closing only hides it unless PARAM63 is on; callers reuse the instance in fprodutos.
class Tfprodutos : public QDialog
{
    Q_OBJECT

public:
    explicit Tfprodutos(QWidget *parent = nullptr);
    ~Tfprodutos() override;

    // ---- public fields ----
    QString movbanco;     // "I" while a new product is entered
    QString movimentacao; // the lookup result pending for the activation
    int cod = 0;          // the last code drawn
    Money prvendabanco;   // the sale price as last read from or written to the database
    QString mensagemgrade;
    // The last barcode check could not be read: the barcode is refused, and kept for the
    // operator to save again.
    bool barranaolida = false;
    bool inserirproduto = false;
    bool veiodagrade = false;
    QString regfiltro;
    QString produtoprincipal; // the variant picker's product, in variant-picker mode
    // The code of a clone not saved yet: its copied price tables go when insert mode ends.
    QString clonenaosalvo;
    // The code a new product drew at a save whose write failed: the next save still inserts.
    QString novonaosalvo;

    // ---- controls ----
    QTabWidget *page1 = nullptr;
    QTabWidget *pagecontrol1 = nullptr;
    QTabWidget *PageControl2 = nullptr;
    QPushButton *bsai, *binsere, *bsalva, *bexclui, *bclonar;
    QPushButton *bprimeiro, *banterior, *bproximo, *bultimo;
    QPushButton *bpesquisar_registros;
    QPushButton *bgradeinclui, *bsalgrade, *bgradeexclui, *bincluiprecos, *bsalvaprecos,
        *bapagaprecos;
    QFrame *titulo, *pnl_cima, *pnl_sai, *pnl_botoes;
    QFrame *pnl_insere, *pnl_salva, *pnl_excluir, *pnl_moveregistros, *pnl_clona;
    QPushButton *b2, *b3, *b4, *b5, *b6, *b7, *b8;
    QPushButton *pcfop, *pcfopforaestado, *pcfopentrada, *pncm, *pcest, *bpesquisanbs;
    QLabel *lfornecedor, *lsecao, *nomegrupo, *nomesubgrupo, *lnomecatimposto;
    QLabel *blabelinsere, *lblinserefornecedor, *lblinseregrupos, *lblinseresecoes,
        *lblinseresubgrupo, *linsereunidade;
    QLabel *descricaocfop, *descricaocfop1, *descricaocfopentrada, *nomencm, *nomecest,
        *labeldescricaonbs, *labeldescricao, *labelnf, *lvenda, *p1, *P3, *labelaliquotacredito;
    QWidget *painelimposto;
    QGroupBox *gruporegular;
    QGroupBox *grupoboxpromocao;
    TEvNumEdit *iss;                // the ISS rate shown on the price tab
    TEvNumEdit *precocustomatprima; // the composition cost
    QLineEdit *codbarra;
    QPushButton *bincluigrade, *bapagacodigobarras, *bsugerir;
    TEvDBGrid3D *gradebarras, *gradeestoque;
    Dataset clientbarras;
    Dataset cliestoque;
    Dataset sqldiversos;

    // The controls by name (data controls and the code combos).
    QLineEdit *edit(const QString &nome) const;
    TEvNumEdit *num(const QString &nome) const;
    TEvDateEdit *data(const QString &nome) const;
    QComboBox *combo(const QString &nome) const;
    TEvCheckBox *check(const QString &nome) const;

    // ---- frame (uprodutos.cpp) ----
    void FormShow();
    // Fits the form to the screen area it opens on: on a screen exactly 1024 pixels wide it
    // fills the area from the left edge, maximised; elsewhere it keeps its designed size, at
    // most the area's, with rounded corners.
    void enquadra(const QRect &area);
    // The drop-down of the list as wide as its widest item, a scroll bar and `extra` pixels;
    // the closed list keeps its width.
    void SetComboDroppedWidthToContent(QComboBox *lista, int extra);
    void FormClose();
    void botoesacesso();
    void habilita(); // estadocampos "H" with the rights applied again
    void bprimeiroClick() { navega(1); }
    void banteriorClick() { navega(2); }
    void bproximoClick() { navega(3); }
    void bultimoClick() { navega(4); }
    void bpesquisar_registrosClick();
    void consultaentradas();
    void blabelinsereClick();
    void page1Change(int indice);
    void page1MouseDown();

    // ---- variants and last movements (grades.cpp) ----
    QString comandoGRADE;   // the last variant statement
    int subcodigoGRADE = 0; // the code of the variant last created
    TEvDBGrid3D *grade = nullptr;
    QLineEdit *xtipo1 = nullptr, *xtipo2 = nullptr, *xcodigobarra = nullptr, *xnlote = nullptr;
    TEvDateEdit *xdtfabricacao = nullptr, *validade = nullptr;
    QComboBox *ativograde = nullptr;
    QPushButton *visualizar = nullptr;
    QLabel *lentradas = nullptr, *lsaidas = nullptr;
    TEvDBGrid3D *gradeentradas = nullptr, *gradesaidas = nullptr;
    Dataset clientradas;
    Dataset clisaidas;
    void consultagrades();
    void abregrades(const QString &produto); // the product's variants into the list and its grid
    void bGRADEincluiClick();
    void bsalGRADEClick();
    void bGRADEexcluiClick();
    void dataGRADEDataChange(); // the current variant into the edits
    void mostraESTOQUE();       // the current variant's stock per store
    void visualizarClick();     // the product's last entries and sales

    // ---- other price tables (outrosprecos.cpp) ----
    TEvDBGrid3D *gradeprecos = nullptr;
    TEvNumEdit *codigotabela = nullptr, *lucrotabela = nullptr, *precovenda = nullptr;
    QPushButton *consultaprecos = nullptr;
    QLabel *lnometabela = nullptr;
    QLabel *lvenda1 = nullptr; // the sale price, shown on this tab too
    void carregaoutrosp(bool aposapagar = false);
    void dataoutrospDataChange(); // the current row into the edits
    void datasbarrasDataChange(); // the current extra barcode into codbarra
    void bincluiprecosClick();
    void bsalvaprecosClick();
    void bapagaprecosClick();
    void consultaprecosClick();
    void codigotabelaExit();
    void lucrotabelaExit();

    // ---- composition and split (composicao.cpp) ----
    TEvDBGrid3D *gradeprodprod = nullptr;
    TEvDBNumEdit *tprodutoproducao = nullptr, *tqtdeusada = nullptr;
    QPushButton *consprodutos = nullptr, *bincluirprodprod = nullptr, *bsalvaprodprod = nullptr,
                *bapagaitemprodprod = nullptr;
    QLabel *ldescricao = nullptr;
    TEvDBGrid3D *gradedesmembra = nullptr;
    TEvNumEdit *CODprod_desmembrado = nullptr, *percentual_desmembrado = nullptr,
               *gtotaldesmembramento = nullptr;
    QPushButton *cons1_produtos = nullptr, *bincluidesdobramento = nullptr,
                *bsalvadesdobramento = nullptr, *bapagadesdobramento = nullptr;
    QLabel *ldescricao_desmembra = nullptr;
    Dataset sqlproddesmembra;
    void carregacomposicao(bool ordenada = false);
    void dataprodprodDataChange();
    void bincluirPRODPRODClick();
    void consprodutosClick();
    void tprodutoproducaoExit();
    void tqtdeusadaExit();
    void bsalvaPRODPRODClick();
    void bapagaitemprodprodClick();
    void carregadesmembramento(bool ordenada = true);
    void bincluidesdobramentoClick();
    void cons1_produtosClick();
    void codprod_desmembradoExit();
    void percentual_desmembradoExit();
    void bsalvadesdobramentoClick();
    void bapagadesdobramentoClick();
    void datasproddesmembraDataChange();

    // ---- substances, owners and platform links (substancias.cpp) ----
    TEvDBGrid3D *gradeprodsubstancias = nullptr, *gradeintprod = nullptr;
    QPushButton *bcarregarcomplementos = nullptr, *bapagarsubstancias = nullptr;
    QPushButton *cprop[5] = {};
    QLabel *lcliente[5] = {};
    Dataset clientsubstancias;
    Dataset sqlintprod;
    void carregasubstancias();
    void carregaintprod();
    void renovalistas();
    void bcarregarcomplementosClick();
    void bapagarsubstanciasClick();
    void tpropExit(int n); // owner n (1 to 5): the customer's name beside the code
    void cpropClick(int n);

    // ---- photos (fotosproduto.cpp) ----
    QLabel *foto1 = nullptr, *foto2 = nullptr, *foto3 = nullptr, *foto4 = nullptr;
    QPushButton *Panel11 = nullptr, *Panel15 = nullptr, *Panel19 = nullptr, *Panel23 = nullptr;
    QPushButton *Panel9 = nullptr, *Panel14 = nullptr, *Panel18 = nullptr, *Panel22 = nullptr;
    QString stringlobal; // the object or file being handled
    QString textosql;    // the last link statement sent to the stations
    void buscafotos();
    void carregaimagem(QLabel *imagem, const QString &coluna);
    void apagafoto(int slot);

    // ---- marketplace value tables (mktplace.cpp) ----
    QLabel *ldescricaovoltagem = nullptr, *ldescricaocor = nullptr, *ldescricaopotencia = nullptr,
           *ldescricaosabor = nullptr;
    QPushButton *bmktvoltagem = nullptr, *bmktcor = nullptr, *bmktpotencia = nullptr,
                *bmktsabor = nullptr;
    QPushButton *bimportarvoltagem = nullptr, *bimportarcor = nullptr, *bimportarpotencia = nullptr,
                *bimportarsabor = nullptr;
    Dataset FDMemTable1; // the integrator's reply rows
    void importatabela(const QString &nome);
    void atributoExit(const QString &lista); // the description of an attribute's value
    void bmktClick(const QString &lista);

    // ---- fuel origin shares (combustivel.cpp) ----
    QTabWidget *pagecombustivel = nullptr;
    TEvDBGrid3D *gridorigem = nullptr;
    QWidget *pnl_combustivel = nullptr;
    QComboBox *combustivel1 = nullptr, *combustivel2 = nullptr;
    TEvNumEdit *perc_comb = nullptr;
    QPushButton *bsalvaprodcomb = nullptr, *bapagaprodcomb = nullptr;
    Dataset sqlprodcomborigem;
    void pagecombustivelChange(int indice);
    void bsalvaprodcombClick();
    void bapagaprodcombClick();
    // The product's origins read into sqlprodcomborigem (raises when they cannot be), and
    // whether the list there is that product's.
    void leorigens(const QString &produto);
    bool origenslidas(const QString &produto) const;

    // ---- price tab (precos.cpp) ----
    void baceitarClick();  // method 01: the cost over what the percentages leave of the price
    void baceitar2Click(); // method 02: a margin on the cost
    void tlucro_desejadoExit();
    void tmargemlucroExit();
    void tprcustoChange();
    void tcusto_notafiscalExit();
    void tmargempromocaoExit();
    void precocustomatprimaChange();
    void tprvendaChange();
    // The price labels of the tabs and the margin and markup beside the price, from the price
    // and cost the fields hold: at every price change, and once a product is loaded.
    void mostraprecos();
    void tprvendaExit();
    // Whole units when "Arredonda" is ticked.
    Money arredonda(Money valor) const;
    QPushButton *baceitar = nullptr, *baceitar2 = nullptr;

    // ---- activation (ativacao.cpp) ----
    void FormActivate();

    // ---- save (gravacao.cpp) ----
    void bsalvaClick();
    bool regrasdescricao(); // tdescricao's exit rule; false ends the action
    bool regrasreferencia();

    // ---- new, delete, clone, exit (novo.cpp) ----
    void binsereClick();
    void bexcluiClick();
    void bclonarClick();
    void bsaiClick();

    // ---- fiscal (fiscal.cpp) ----
    void mudasituacao();
    void escondepainel();
    void carregafuncoes();
    void combomudou(const QString &combo);
    bool tcfopExit();
    // A CFOP edit's check: normalised and described when listed, refused when not.
    bool conferecfop(QLineEdit *e, QLabel *rotulo, const QString &selecao);
    bool tcfopentradaExit();
    bool tcfopforaestadoExit();
    void tcodigoncmExit();
    void capturancm();
    void tcestExit();
    void capturanbs();
    void bpesquisanbsClick();
    void issExit(); // an ISS rate leaves no ICMS rate
    void pagecontrol1Change(int pagina);
    // The walk through the rates' pages: leaving the last field of one opens the next.
    void proximapaginafiscal(const QString &saindo);
    void sittributariaipiChange();
    void ref_cstChange();
    void ref_cstregularChange();
    void carregacontas();
    QString crt() const;

    // ---- look-up fields (consultas.cpp) ----
    void tfornecedorExit();
    void tsecaoExit();
    void tsubgrupoExit();
    void tcatimpostoExit();
    void tgrupoExit();
    void carregadadosgrupo();
    bool verificamarca();
    bool verificaunidade();
    bool
    verificacadastro(const char *edit, Dataset &tabela, const QString &selecao, const char *coluna);
    void tmarcaExit();
    void tunidadeExit();
    void abreunidades();
    void insereregistro(QLabel *rotulo);

    // ---- barcodes (barras.cpp) ----
    bool existebarra(const QString &barra, const QString &tipo, int codigograde);
    void tcodigo_barraExit();
    void BitBtn1Click();
    void bapagacodigobarrasClick();
    void codbarraExit();
    void carregabarras();
    void tcodigobalancaExit();
    void bsugerirClick();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void changeEvent(QEvent *e) override;
    void reject() override;

private:
    // What each detail tab holds besides the record's columns, built into its body.
    void montagrades(QWidget *corpo);
    void montamovimentos(QWidget *corpo);
    void montaoutrosprecos(QWidget *corpo);
    void montacomposicao(QWidget *corpo);
    void montadesmembramento(QWidget *corpo);
    void montasubstancias(QWidget *corpo);
    void montaproprietarios(QWidget *corpo);
    void montafotos(QWidget *corpo);
    void montamktplace(QWidget *corpo);
    void montacombustivel(QWidget *corpo);
    void ligadetalhes();
    // A typed product or variant code of the composition or the split: its description in
    // the label, a product with variants asked for one of them; false when refused.
    bool resolveproduto(TEvNumEdit *codigo, QLabel *rotulo, bool desmembramento);
    Money totaldesmembramento() const;
    // The product lookup, without its insert button, for a product chosen into retornoconsulta.
    void consultaprodutos();
    void montatela();
    QWidget *montaaba(int indice);
    void montacombos();
    // The fiscal fields onto the pages of their tab, as dados/fiscal.lst places them.
    void montafiscal();
    void liga();
    void FormCreate();
    void decora();
    void navega(int movimento);
    void carregaproduto(const QString &sql, bool entradas);
    void atualizadetalhes();
    // The stock per store of the first tab, read again.
    void atualizaestoque();
    void fimdainclusao();
    void novo();
    bool salva();
    void depoisdesalvar(bool gravou, bool novo);
    bool relatorio();
    // Each field as its column keeps it (a code of kind "p" as its digits); false, with the
    // field named and focused, when one holds more than its column takes.
    bool camposcabem();
    void saidecampo(QWidget *w);

    struct Combo
    {
        QComboBox *combo;
        QString edit;
        int n;
    };
    QHash<QString, QWidget *> m_controles;
    QHash<QString, Combo> m_combos;
    QString m_origensde; // the product whose fuel origins sqlprodcomborigem holds
    std::vector<QWidget *> m_abas;
    bool m_sincronizando = false;
    // The product whose minimum and maximum stock could not be read at its load: its save
    // leaves them as they are rather than write what the screen holds over them.
    QString m_minmaxnaolido;
    bool m_ativando = false;
    bool m_fechando = false;
    bool m_salvando = false;   // a save runs: the price it takes the focus from does not save again
    bool m_carregando = false; // a row is being loaded: the group's change copies nothing
    int m_teclausada = 0;      // a field's F2 or F3 already acted: its release is not the form's
    QSet<QString> m_saindo;
    // Entries begun and not saved yet, which a refresh of the lists must leave alone: the
    // code of a new price-table row, a component being typed.
    int m_novooutrosp = 0;
    bool m_novacomposicao = false;
    // The exits of the detail tabs' edits; their keys.
    QHash<QWidget *, std::function<void()>> m_saidasdetalhe;
    bool teclasdetalhes(QWidget *w, QKeyEvent *k);
};

// The form while it exists, else null.
extern Tfprodutos *fprodutos;

// Registers how the product lookup and the variant picker reach this form.
void registracadastroprodutos();
