#pragma once

#include "clientepdv.h"
#include "core/dataset.h"
#include "core/money.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;
class QTableWidget;

// "Recebimento de títulos": a customer's open receivables on the server, with the fine and
// interest due today at each store's rates. The operator marks titles (the mark is the title's
// nossonumero "ok", seen by every station), has a manager waive fine and interest, chooses the
// payment method, settles the marked titles (in full, or one in part) with a cash entry on the
// till and on the server and a receipt, joins marked titles into one, and prints the open
// titles or today's receipts. The caller sets tvendedor and nomevendedor (the seller) and shows
// it modally.
//
// Every settlement of a title is one server transaction guarded by what the list showed: a
// title another station settled or changed meanwhile is left alone and the operator told.
//
// Keys (on release): Esc closes; F2 customer lookup, F3 search, F4 settle, F5 waive fine and
// interest, F6 mark all, F7 unmark all, F8 print the open titles, F9 print today's receipts,
// F10 choose the payment method, F11 join; Insert in the grid toggles the mark.
class Tfbaixarecpdv : public QDialog, public LinhaCliente
{
    Q_OBJECT

public:
    explicit Tfbaixarecpdv(QWidget *parent = nullptr);
    ~Tfbaixarecpdv() override;

    QString movimentacao;
    Money vr_juros, vr_multa, totalparcelas, totalreceber, totalbaixar;
    bool permiteremocaodejuros = false;
    bool removejuros = false;
    int qtdeselecionada = 0;
    int formapagto = 0;
    QString nomevendedor;
    QString codanterior;
    QString sqlinstrucao;
    QString nomeforma;
    int tquantidade = 0;
    int tecla = 0;
    int tvendedor = 0;
    QStringList memoimpressao; // the last receipt printed
    QString uniao;             // the last join summary

    QTableWidget *grade;
    QLabel *lquantidade, *ltotalparcelas, *lmulta, *ljuros, *ltotalreceber, *ltotalbaixar;
    QLabel *painelforma;
    Dataset sqlreceber;

    // Operations of the screen.
    void pesquisa();
    void limpa();
    bool pesquisacliente();
    void seleciona();
    void selecionatudo(bool marca);
    void removerjuros();
    void escolheforma(bool baixar);
    void FormActivate();
    void baixartitulos();
    void juntartitulos();
    void imprimetitulos(const QString &tipo);
    // The action of a key, as the buttons hand it over.
    void teclas(int codigo);

    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;
    void changeEvent(QEvent *e) override;

private:
    void mostragrade(int linha);
    bool temcliente(const QString &aviso);
    // A change of marks on the server; one refused is told and gives false.
    bool gravamarca(const QString &sql);
    QString serial() const;
};

// The form while it exists, else null.
extern Tfbaixarecpdv *fbaixarecpdv;
