#pragma once

#include "core/money.h"

#include <QDialog>
#include <QString>
#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTableWidget;
class QWidget;
class TSpeedButton;

// "Transferência entre lojas": a grid of products with one quantity column per store, saved as
// one stock entry per store touched (transferencia.h), printed as the listing of what each
// store receives (urel118.h), and, on its second tab, the blind check of a transfer received
// by this store: the goods are counted without the quantities sent, and finishing compares,
// marks and adjusts both stores' stock in one transaction.
//
// The product registration opens it with `vemprodutos` to spread a new product's stock over
// every store, the product in its five public texts. The caller owns the form.
class Tftrans : public QDialog
{
    Q_OBJECT

public:
    explicit Tftrans(QWidget *parent = nullptr);
    ~Tftrans() override;

    int tnumeroorigem = 0;
    QString movimentacao;
    QString quantmostra;
    int codigogeraldaloja = 0; // the origin store of the grid
    int comecolojas = 6;
    int numlojas = 0;
    int tnentrada = 0;
    int ultcoluna = 5;
    std::array<QString, 101> nomeslojas;
    std::array<Money, 101> qtdelojas;
    QString textoprodutos;
    int tvendedor = 0;
    int totalqtde = 0, totalqtde1 = 0;
    bool habilitaquantidade = false;
    int vemprodutos = 0;
    // The product being registered, handed over by the product registration.
    QString codigo, descricao, marca, unidade, referencia;

    QTabWidget *PageControl1;
    QWidget *TabSheet2, *TabSheet4;
    QLabel *titulo, *titulodescricao, *titulodescricao1, *painelquantidade, *painelquantidade1;
    QComboBox *lojaorigem, *apenaspara;
    QLineEdit *tfornecedor;
    QLabel *tnomefornecedor, *L1, *L2, *L3;
    QTableWidget *grade, *grade_totalizacao, *grade1;
    QWidget *pnl_botoes, *prela;
    TSpeedButton *p2, *bcarrega, *bcarrega1, *bultimaentrada, *blimpar, *bfinaliza, *bimprimir, *b1,
        *b2, *b3, *bsai;
    // The blind check.
    QLineEdit *tnumero, *tnumeroentrada;
    QLabel *tnomevendedor;
    TSpeedButton *b10, *b11, *b12, *b13;

    void FormShow();
    void FormActivate();
    void lojaorigemChange();
    void apenasparaChange();
    void crialojasnagrade();
    void tfornecedorExit();
    void p2Click();
    void carregaentrada(int numero);
    void bcarregaClick();
    void bcarrega1Click();
    void bultimaentradaClick();
    // Enter on the grid's current cell.
    void gradeEnter(QTableWidget *objgrade);
    bool mostra(QTableWidget *objgrade);
    void calcula();
    bool arruma(int tipp, QTableWidget *objgrade);
    void limpar(QTableWidget *objgrade);
    void bfinalizaClick();
    void bimprimirClick();
    void b1Click();
    void b2Click();
    // The blind check.
    void PageControl1Change();
    void carregaconfcega(const QString &diferenca);
    void b10Click();
    void b11Click();
    void tnumeroentradaExit();
    void b12Click();
    bool salvaconfcega();
    void b13Click();

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void montatransferencia();
    void montaconferencia();
    QString celula(QTableWidget *g, int linha, int coluna) const;
    void poe(QTableWidget *g, int linha, int coluna, const QString &texto);
    int linhasdeproduto(QTableWidget *g) const;
    // The description line over a grid: the current row's code and description.
    void descreve(QTableWidget *g, QLabel *linhadescricao);
    int lojaescolhida() const;
    void imprime(bool completo);
    bool m_abrindo = false;
};

// The transfer form while it exists, else null.
extern Tftrans *ftrans;
