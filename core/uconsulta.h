#pragma once

#include "dataset.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QComboBox;
class QFrame;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QRadioButton;
class TButtonHoverHandler;
class TecladoVirtual;
class TEvDateEdit;
class TEvDBGrid3D;
class TSpeedButton;

// ---- the lookup protocol ----
// A caller prepares these, shows the lookup and reads the key back. Everything the caller
// sets is emptied when the lookup closes, so that every lookup starts from the defaults.
extern QString instrucaoconsulta;      // SQL shown on opening (often "... where 1=2": empty)
extern QString instrucaobase;          // SQL without WHERE that each search extends
extern QString campopadraoconsulta;    // the column preselected in the field list
extern QString campoordem2;            // second ordering column
extern QString ordemconsulta;          // a whole ordering clause instead of the column's
extern QString condicaoconsulta;       // extra condition, spent by the next search
extern QString vendedorconsulta;       // only this seller's rows
extern QString retornoconsulta;        // the key chosen (first column), empty when none
extern QString filtroconsulta;         // after the filter button: WHERE and ordering
extern QString filtroconsultasemorder; // after the filter button: WHERE only
extern QString tabelaprecoescolhida;   // the price table chosen in the product lookup

// The one lookup window of the till: it lists the rows of a start query, lets the operator
// search any column of it (kind of match, operator, dates, phone) and returns the first
// column of the row chosen with Enter, in retornoconsulta and geral->resultadoconsulta; the
// insert button returns "INCLUIR" instead, so the caller opens its registration form.
//
// Large tables are read in row sets: the grid shows the first rows at once and reads on as
// the operator scrolls towards the end; nothing stays open on the database between keys.
//
// Keys: Enter moves to the next field (leaving the search text searches); Enter in the grid
// chooses the row; Esc leaves without a choice; Ins presses the insert button when it shows;
// Alt+F4 is swallowed. The form frees itself through mostraconsulta().
class Tfconsulta : public QDialog
{
    Q_OBJECT

public:
    explicit Tfconsulta(QWidget *parent = nullptr);
    ~Tfconsulta() override;

    // Set by callers before showing.
    bool consultaclientes = false; // the lookup is over customers
    bool emodal = false;
    bool focanagrade = false; // the grid takes the focus after showing and each search
    QString pesqloja;         // not empty: only the current store's rows
    QString colunacolorir;    // rows coloured by this column...
    QString variavelcolorir;  // ...blue when it holds this value, red otherwise
    bool colorirlinha = false;

    // The lookup's own state.
    bool ligadinamica = false; // search-as-you-type is running
    QString controle_achou;    // "SIM" a row was chosen, "NAO" nothing found or cancelled
    QString instrucaoanterior;
    QString movimento; // "PESQTELEFONE" while a phone search runs
    QString instru;
    QString filtroinstru;
    QString filtrosemorder;
    QString pesquisadata; // operator or date range waiting for the search
    QStringList camposdaconsulta;
    QStringList campopesquisa; // the qualified column of each entry of the field list

    // Rows read at a time from the database.
    static constexpr int linhasporleitura = 200;

    QFrame *pnl_sai;
    TSpeedButton *bsai;
    QFrame *pnl_botaoinsere;
    TSpeedButton *binsere;
    QLabel *blabelinsere;
    QLabel *titulo;
    QWidget *Panel1;
    QRadioButton *qualquer;
    QRadioButton *inicio;
    QRadioButton *exata;
    QRadioButton *condicao;
    QComboBox *listadecampos;
    QLineEdit *campo;
    QGroupBox *paineloperador;
    QComboBox *operador;
    QFrame *pnl_primeiro;
    TSpeedButton *primeiro;
    QFrame *pnl_ultimo;
    TSpeedButton *ultimo;
    QFrame *pnl_filtrar;
    TSpeedButton *BFILTRAR;
    TEvDBGrid3D *grade;
    QFrame *pesqtelefone;
    QLineEdit *telefone;
    QFrame *paineldata;
    TEvDateEdit *datainicial;
    TEvDateEdit *datafinal;
    QLabel *registros;
    QLabel *Label3;
    TecladoVirtual *painelteclado;
    Dataset client_consulta;

    // The search (also run by the triggers below).
    void consult();

    void bsaiClick();
    void binsereClick();
    void BFILTRARClick();
    void primeiroClick();
    void ultimoClick();

    void done(int resultado) override;

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void montatela();
    void FormShow();
    bool abreinicial();
    void FormClose();
    void sai();
    void escolhecampo(bool mudou);
    void escolhetipo();
    void escolheoperador();
    void campoChange();
    void campoExit();
    void telefoneChange();
    void telefoneExit();
    void datafinalExit();
    void gradeEnter();
    // Esc coming up leaves the lookup; true when it did.
    bool escsolto(QKeyEvent *e);
    void ordena(const QString &campo);
    void larguras();
    void mostraregistros();
    // The rows of the statement counted away from the screen; the footer shows the count when
    // it comes, if the list still shows that statement.
    void poetexto(const QString &texto);
    bool parametroligado(const QString &campo) const;

    TButtonHoverHandler *m_hover = nullptr;
    std::vector<QMetaType> m_tipos;
    bool m_pesquisando = false;
    bool m_ajustando = false;
    bool m_saindo = false;
    bool m_fechado = false;
};

// The lookup while it exists, else null.
extern Tfconsulta *fconsulta;

// The lookup the caller prepares: fconsulta, created when empty.
Tfconsulta &criaconsulta();
// Shows fconsulta (created when empty) modally and frees it; the modal result.
int mostraconsulta();
// A new lookup for a form that stays open beside it (owned by `tela`); one still open is left
// to close by itself.
Tfconsulta &novaconsulta(QWidget *tela);
// Shows a window that stays open beside its parent, which takes the keys back and is
// activated again (taking the choice) when the window closes; the window frees itself.
void mostrasemesperar(QDialog &janela);

// Opens the lookup on the start and base SQL with the caption given; a table named
// "CLIENTES" makes it a customer lookup. False when the form could not be shown.
bool abreconsulta(const QString &inicial,
                  const QString &base,
                  const QString &tabela,
                  const QString &titulo);

// What Esc coming up means in a lookup before it leaves: from the field list, nothing chosen
// and the keys typed ahead dropped; from the grid, the row chosen before forgotten.
void escconsulta(const QWidget *foco,
                 const QWidget *lista,
                 const QWidget *grade,
                 QString &controle_achou);

// ---- lists read in row sets (this lookup and the product lookup) ----

// The grid shows the rows again (more were read, or in another order) with the widths the
// operator sees.
void releituramantendolarguras(TEvDBGrid3D &grade);
// The grid reads the next row set of the dataset whenever the operator reaches the last row
// read (scrolling down or moving the selection), keeping its place; `livre` tells when the
// form is not in the middle of a search of its own.
void lesobdemanda(TEvDBGrid3D &grade, Dataset &dados, std::function<bool()> livre);
// "Nº de registros: " under a list: the rows read when the statement has no more, else
// "mais de" them at once and the database's count right after, in a statement of its own
// (`contagem`, or a count over the list's own statement when it is empty).
void mostracontagem(Dataset &dados, QLabel &rotulo, const QString &contagem = {});
