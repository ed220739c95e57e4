#pragma once

#include "core/dataset.h"
#include "core/money.h"

#include <QDialog>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class TEvDateEdit;
class TEvNumEdit;
class TSpeedButton;

// The cash closing: for a period it compares, per payment method, what the sales registered
// with what the operator counted (coleta rows of FCAIXA), and reconciles the drawer (change,
// receivables, float and supplies, payments, withdrawals, exchange vouchers); apart from all
// that, it lists the PIX the store kept from sales it threw away. Two kinds: the
// closing ("Fechamento de caixa") and the blind count ("Caixa cego", counted amounts only).
// Every run writes the 40-column text "\duvela\fecaixa.txt", then shows it as a page report
// ("Normal"), prints it as a management report on the fiscal printer ("ECF") or on the receipt
// printer ("Imp não fiscal"). The destination chosen last is kept in flags.relv18.
//
// Its lower section lists the cash movements of a period (imprime2Click).
class Trelv18 : public QDialog
{
    Q_OBJECT

public:
    explicit Trelv18(QWidget *parent = nullptr);
    ~Trelv18() override;

    // Filled by the run, read by the page layout.
    Money troco;
    Money contra;
    Money contasrecebidas;
    Money pagamentosnocaixa;
    Money sangria;
    Money fundodecaixa;
    // The PIX the store kept from sales it threw away, dated in the period (the closing only):
    // how many and their sum. Money in for no sale, listed apart from every total; empty when
    // they could not be read, which the report says instead of showing none.
    std::optional<int> pixmantidos;
    Money valorpixmantidos;
    // The figures of the last run that could not be read: the single sums by the name of
    // their field ("troco", "contra", "contasrecebidas", "pagamentosnocaixa", "sangria",
    // "fundodecaixa") and "formas", the per-method rows. Each was told on the screen; the text
    // and the page print none of them, nor anything that rests on them, as a figure.
    QSet<QString> naolidos;
    bool lido(const QString &figura) const { return !naolidos.contains(figura); }
    // The per-method rows added up: what the sales registered, what was counted, and the
    // methods' differences (each method's counted less what it should hold).
    struct TotaisFormas
    {
        Money registrado, coletado, diferenca;
    };
    TotaisFormas totaisformas();
    // The drawer's difference: the counted total less the total sold (registered less change),
    // the receivables and the float, plus the payments and withdrawals, less the vouchers.
    // Empty when a figure it rests on could not be read.
    std::optional<Money> diferencanocaixa();
    int tcodloja = 0;
    QString movimentacao;
    // The captions of the page layouts.
    QString titulo, titulo1, titulo2, loja;

    QComboBox *tnumeroloja;
    QLineEdit *TUSUARIO;
    TEvNumEdit *vendedor;
    QLabel *lvendedor;
    TEvNumEdit *tcodoperador;
    QLabel *loperador;
    TEvDateEdit *tdata1;
    QLineEdit *h1;
    TEvDateEdit *tdata2;
    QLineEdit *h2;
    QComboBox *filtro;
    TEvNumEdit *tforma;
    QLabel *lformas;
    QCheckBox *ordem;
    QComboBox *destino;
    QComboBox *tiporelatorio;
    TSpeedButton *imprime;
    // The listing.
    TEvDateEdit *datainicial;
    QLineEdit *h3;
    TEvDateEdit *datafinal;
    QLineEdit *h4;
    QComboBox *tipolancamento;
    QComboBox *comboordem;
    TSpeedButton *imprime2;
    TSpeedButton *bsai;

    Dataset clifec;
    Dataset sqlfec;
    Dataset clientlancamentos;
    QStringList memoimpressao;

    void FormShow();
    void imprimeClick();
    void imprime2Click();
    void vendedorExit();
    void tcodoperadorExit();
    void tformaExit();
    // F2 in the seller, operator or payment-method field: the lookup, then what was chosen.
    void pesquisavendedor(TEvNumEdit *campo, QLabel *nome, const QString &tipo);
    void pesquisaforma();
    bool abreimpressoranaofiscal();
    void guilhotina();
    bool cegos() const; // the blind count is chosen

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    bool mostrado = false;
    void personalizado();
    // The closing's steps, in the order imprimeClick takes them: the period typed checked (false
    // once the operator was told why not), the conditions of the sales, their payment lines and
    // the cash rows, the drawer's single sums, the store's kept PIX, the figures per method, the
    // text written, and the text sent where the operator chose.
    struct Condicoes
    {
        QString venda, tipovend, caixa;
    };
    bool periodovalido();
    Condicoes condicoes(const QString &periodovenda, const QString &periodocaixa,
                        const QString &usuario, const QStringList &nomes, int cvend,
                        int coper) const;
    void lesomas(const Condicoes &c);
    void lepixmantidos(int cforma);
    void leformas(const Condicoes &c, int cforma);
    void gravaarquivo(const QString &arquivo, Money &totalregistrado);
    void enviarelatorio();
};

// The closing form while it exists, else null.
extern Trelv18 *relv18;

// The amount right-aligned in `largura` columns, as the closing text prints it: with its
// thousands dots when it fits, without them when only that fits, else whole (the line then
// grows): no digit and no sign is ever cut.
QString colunavalor(Money valor, int largura);

// The seller's (or operator's) name by code; empty for none, an unknown code or a failed read.
QString nomevendedor(int codigo);
