#pragma once

#include "consultaproduto.h"
#include "core/dataset.h"
#include "core/money.h"

#include <QDialog>
#include <QSize>
#include <functional>
#include <map>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class TEvDBGrid3D;
class TEvNumEdit;
class TSpeedButton;

// "Consulta de Produtos": the product lookup of the whole till. It lists the catalogue with
// price, stock of this store and of the others, pending orders, group and validity; the
// operator searches any column (Tfcproduto::consult), reads the current product's details in
// the lower panel and opens side views by single keys on the grid (E stock per store, S
// substances, G variants, I photos, P price tables, F prices per payment method). Enter on a
// row leaves its code in retornoconsulta and geral->resultadoconsulta and closes; choosing a
// table with P also leaves it in tabelaprecoescolhida.
//
// Lists are read in row sets, as the common lookup reads them. With PARAM197 the lookup reads
// the server database named by pdv.ini, and points the shared queries there while it is
// open. The form frees itself when it closes.
class Tfcproduto : public QDialog
{
    Q_OBJECT

public:
    explicit Tfcproduto(QWidget *parent = nullptr);
    ~Tfcproduto() override;

    // ---- set by callers, or state ----
    bool FDesativarInsercaoItemConsulta = false; // only viewing: Enter and Filtrar do nothing
    QString tab_tabela;                          // the seller's price table (revenda 4)
    QString tab_nometabela;
    QString tab_vendedor;
    QString tab_nomevendedor;
    QString tab_cliente;
    QString tab_nomecliente;
    QString inst1;
    QString inst2;
    QString textoestoque;
    QString valormostra;
    QString controle_achou;
    QString filtroinstru;
    Money vrpromocao;
    int codigoformapagamento = 0;
    int codigotabela = 0;
    int revenda = 0; // 0 plain; 4 the seller's price table
    bool ligadinamica = false;
    bool jamostrou = false;
    bool fechaform = false;
    bool frentecaixa = false;
    QString codigosconsulta;
    // How long each photo may take to come from the image bucket.
    int tempofotoms = 8000;

    // ---- components ----
    QLabel *titulo;
    QLabel *legenda; // the caption, on the title bar
    QLabel *Label2;
    QComboBox *listadecampos;
    QLineEdit *campo;
    QRadioButton *qualquer;
    QRadioButton *inicio;
    QRadioButton *exata;
    QRadioButton *condicao;
    QCheckBox *full;
    QCheckBox *Desativados;
    QCheckBox *composta;
    QGroupBox *grupoestoque;
    QButtonGroup *opcoesestoque;
    QFrame *pnl_filtrar;
    TSpeedButton *BFILTRAR;
    QFrame *pnl_primeiro;
    TSpeedButton *primeiro;
    QFrame *pnl_ultimo;
    TSpeedButton *ultimo;
    QFrame *pnl_botaoinsere;
    TSpeedButton *binsere;
    QFrame *pnl_sai;
    TSpeedButton *bsai;
    TEvDBGrid3D *grade;
    QLabel *REGISTROS;

    // The detail panel.
    TEvNumEdit *qtreservada;
    TEvNumEdit *qtpedida;
    TEvNumEdit *qestoqueoutras;
    TEvNumEdit *estoquedisponivel;
    QLabel *lprevisao;
    QLabel *labelpedido;
    QLabel *lpromocao;
    QLabel *ldescontomaximo;
    QGroupBox *grupocustomargem;
    QLabel *lcusto;
    QLabel *lmargem;
    QGroupBox *Embalagem;
    TEvNumEdit *estoqueconversao;
    QLineEdit *unidadeconversao;
    TEvNumEdit *precoconversao;
    QLabel *lprecoconversao;
    QPlainTextEdit *maplicacao;
    QPlainTextEdit *mfichatecnica;
    QLineEdit *tnr_fabricante;
    QLineEdit *tcodigo_barra;
    QLineEdit *treferencia;
    QLineEdit *tendereco_produto;
    QLineEdit *tunidade;
    // The photo panel.
    QFrame *pfoto;
    QLabel *tfoto1;
    QLabel *tfoto2;
    QLabel *tfoto3;
    QLabel *tfoto4;
    QFrame *pnlfechafoto;
    TSpeedButton *bfechafoto;

    Dataset cliproduto;
    Dataset sqsubstancias;
    Dataset consultareservas;
    Dataset clifoto;

    // "normal": the lookup's queries and the shared ones on the server of pdv.ini (local when
    // it cannot be reached); "local": back on the main database.
    void mudaconexao(const QString &tipo);

    // The search, as the search controls run it.
    void consult();

    void bsaiClick();
    void binsereClick();
    void BFILTRARClick();
    void primeiroClick();
    void ultimoClick();

    // The detail panel of the current row, and the side views of the grid's keys.
    void DATASDataChange();
    void mostraestoque();
    void mostrasubstancias();
    void mostragrade();
    void mostraimagem();
    void mostraprecos();
    void mostraformas();
    void bfechafotoClick();

    void done(int resultado) override;

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void montatela();
    void montadetalhe(QWidget *pai);
    void montafoto(QWidget *pai);
    void FormCreate();
    void FormShow();
    bool abreinicial();
    void FormClose();
    void campoChange();
    void campoExit();
    void gradeEnter();
    bool escsolto(int tecla);
    bool teclagrade(int tecla);
    void larguras();
    void poetexto(const QString &texto);
    EstoqueProduto estoqueescolhido() const;
    bool param(int linha, const char *campo) const;
    void lembraparam63(int entrada, const QString &texto);
    QString param63(int entrada) const;
    void vaiparalinha(int numero);
    void limpadetalhe();
    void obtemfoto();
    bool abreparavisao(Dataset &d, const QString &sql, const QString &semlinhas);
    void baixafoto(int numero, const QString &link, QLabel *imagem);

    std::map<QString, QMetaType> m_tipos; // the columns of the result, by upper-case name
    int m_larguragrade = 0;
    bool m_pesquisando = false;
    bool m_saindocampo = false;
    bool m_saindo = false;
    bool m_fechado = false;
};

// The lookup's size on a screen of the given size: the form's size, the width its grid's
// columns share, and whether it fills the screen (a 1024-pixel-wide one, from its corner).
struct TamanhoConsulta
{
    bool maximiza = false;
    QSize form;
    int grade = 0;
};
TamanhoConsulta tamanhoconsulta(const QSize &tela);

// The lookup while it exists, else null.
extern Tfcproduto *fcproduto;

// Whether lists opened from the product lookup may only be viewed here: PARAM222 in the till
// program itself.
bool insercaodesativada();

// Registers the product lookup as the one "produtos" opens (consultatabela): shown modally,
// fechaform set, the chosen code left in retornoconsulta.
void registraconsultaprodutos();

// The product registration form belongs to the catalogue, which registers here how the lookup
// and the variant picker reach it; until then their insert buttons stay hidden.
struct CadastroProdutos
{
    // The registration form exists: the lookup was opened from it.
    std::function<bool()> aberto;
    // Shows it modally on a new product.
    std::function<void()> inclui;
    // Shows it without waiting, over the window given, on a new variant of the product.
    std::function<void(QWidget *sobre, const QString &produto)> incluigrade;
};
void definecadastroprodutos(CadastroProdutos cadastro);
const CadastroProdutos &cadastroprodutos();
