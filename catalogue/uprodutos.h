#pragma once

#include "core/dataset.h"
#include "core/money.h"

#include <QDialog>
#include <QHash>
#include <QSet>
#include <QString>
#include <vector>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class TEvCheckBox;
class TEvDateEdit;
class TEvDBGrid3D;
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
    bool inserirproduto = false;
    bool veiodagrade = false;
    QString regfiltro;
    QString produtoprincipal; // the variant picker's product, in variant-picker mode
    // The code of a clone not saved yet: its copied price tables go when insert mode ends.
    QString clonenaosalvo;

    // ---- controls ----
    QTabWidget *page1 = nullptr;
    QTabWidget *pagecontrol1 = nullptr;
    QTabWidget *PageControl2 = nullptr;
    QPushButton *bsai, *binsere, *bsalva, *bexclui, *bclonar;
    QPushButton *bprimeiro, *banterior, *bproximo, *bultimo;
    QPushButton *bpesquisar_registros;
    QPushButton *bgradeinclui, *bsalgrade, *bgradeexclui, *bincluiprecos, *bsalvaprecos,
        *bapagaprecos;
    QFrame *pnl_moveregistros;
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

    // ---- detail tabs (detalhes.cpp): the variants, photos, substances, platform links, split
    // list and price calculators the tabs hold, filled in by their own work ----
    void consultagrades();
    void buscafotos();
    void carregasubstancias();
    void carregaintprod();
    void carregadesmembramento();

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
    void montatela();
    QWidget *montaaba(int indice);
    void montacombos();
    void liga();
    void FormCreate();
    void navega(int movimento);
    void carregaproduto(const QString &sql, bool entradas);
    void atualizadetalhes();
    void fimdainclusao();
    void novo();
    bool salva();
    void depoisdesalvar(bool gravou, bool novo);
    bool relatorio();
    void saidecampo(QWidget *w);

    struct Combo
    {
        QComboBox *combo;
        QString edit;
        int n;
    };
    QHash<QString, QWidget *> m_controles;
    QHash<QString, Combo> m_combos;
    std::vector<QWidget *> m_abas;
    bool m_sincronizando = false;
    bool m_ativando = false;
    bool m_fechando = false;
    bool m_salvando = false; // a save runs: the price it takes the focus from does not save again
    bool m_carregando = false; // a row is being loaded: the group's change copies nothing
    int m_teclausada = 0;      // a field's F2 or F3 already acted: its release is not the form's
    QSet<QString> m_saindo;
};

// The form while it exists, else null.
extern Tfprodutos *fprodutos;

// Registers how the product lookup and the variant picker reach this form.
void registracadastroprodutos();
