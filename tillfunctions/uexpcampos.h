#pragma once

#include "desenho.h"

#include "core/dataset.h"

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTimer;
class TEvCheckBox;
class TEvDateEdit;
class TEvDBGrid3D;
class TSpeedButton;

// "Exportar registros / Gerar relatórios": the user's own reports. A report is up to ten
// SQL statements with five text parameters, four dates and the store, kept under a number
// and a name in instrucoesexporta; each user sees the reports acessorel does not hide. A
// report runs into the grid (statement 1), exports those rows to a file, prints through its
// page layout (the till's own format, kept in the report's row and mirrored to a file of the
// installation) or, without one, as a plain listing, and its layout is made in the
// designer. Running, printing, exporting and designing save the report first.
//
// Every statement of a run is read in a transaction that cannot write and is rolled back
// once its rows are read: a report never changes the database, whatever it calls. The grid
// (and what prints from it) holds the first 10,000 rows of statement 1, the operator told so
// when there were more; the export then reads the statement again, read-only as the run, and
// writes every row to the file as it is read, none kept.
//
// Callers outside the menu set nrelatoriopersonalizado and valorparam1 and one of
// veiodoorcamento, simplesmentegerar (the sale screen: the form runs and prints that report
// unseen and closes) or fechcaixa (the cash closing: it sets the parameters, captions and
// first dates itself and the form stays open on the result). The sale screen also prints
// its own layouts over sqlrelatorio through imprimedesenho.
//
// Keys: Esc closes; F2 looks a report up (not in the cash closing's run); the buttons by
// their underlined letter. Its caller makes it for one run and frees it.
class Tfexpcampos : public QDialog
{
    Q_OBJECT

public:
    explicit Tfexpcampos(QWidget *parent = nullptr);
    ~Tfexpcampos() override;

    // Set by the openers.
    int32_t nrelatoriopersonalizado = 0;
    uint32_t tipo = 0; // the print destination chosen
    QString valorparam1;
    QString tcaminhorelatorio;       // the current layout file
    std::array<QString, 10> comando; // the statements of the last run, lower-cased
    bool escondeform = false;
    bool veiodoorcamento = false;
    bool simplesmentegerar = false;
    bool veiopronto = false;
    bool fechcaixa = false;

    QLabel *titulo;
    TSpeedButton *bpesquisar_registros;
    QComboBox *relatorio;
    std::array<QLineEdit *, 5> param{};
    std::array<QLineEdit *, 5> tcabparam{};
    std::array<TEvDateEdit *, 4> data{};
    QLineEdit *tcabdata1;
    QLineEdit *tcabdata2;
    QGroupBox *gdata1;
    QGroupBox *gdata2;
    QGroupBox *painelloja;
    QComboBox *tnumeroloja;
    QTabWidget *PageControl1;
    QWidget *paginarelatorio;
    QWidget *paginainstrucao;
    TEvDBGrid3D *grade;
    QLabel *nreg;
    QLabel *lformato;
    QComboBox *tFORMATO;
    QLineEdit *tcodigo;
    QLineEdit *tnome;
    QComboBox *tbloqueia;
    TEvCheckBox *desbloqueia;
    TEvCheckBox *imprimedireto;
    QTabWidget *painelinstrucao;
    std::array<QPlainTextEdit *, 10> tcomandos{};
    QFrame *pnl1, *pnl2, *pnl3, *pnl4, *pnl5, *pnl_sai;
    TSpeedButton *pesquisar;
    TSpeedButton *bgera;
    TSpeedButton *bexporta;
    TSpeedButton *bapaga;
    TSpeedButton *bconfeccao;
    TSpeedButton *bsai;
    QTimer *Timer1;

    Dataset sqldiversos;
    Dataset cliconsulta;
    // The queries of statements 1 to 10; sqlrelatorio is statement 1's.
    std::array<Dataset, 10> sqlrelatorios;
    Dataset &sqlrelatorio;

    // The steps the openers and the buttons run.
    void FormShow();
    void FormActivate();
    void carregarelatorios();
    void relatorioClick();
    void bpesquisar_registrosClick();
    void salva();
    void bapagaClick();
    void tbloqueiaChange();
    void desbloqueiaClick();
    void Timer1Timer();
    void pesquisarClick();
    void bgeraClick();
    void gerar();
    void bexportaClick();
    void bconfeccaoClick();
    void imprime();
    // Prints the till's layout kept beside that design file over sqlrelatorio, on the
    // current printer, without a dialog; without one it prints nothing and the error log
    // names the design it could not render.
    void imprimedesenho(const QString &arquivo);

    // The number in the number box, 0 when empty.
    int numero() const;

protected:
    void showEvent(QShowEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void montatela();
    // The layout of the report as the data sets of its run stand.
    void imprimelayout(const QString &texto, bool direto);
    void imprimelistagem();
    // The report's stored layout, mirrored into its file when the till renders it (the table
    // is the master copy); with `comimprimedireto`, the row's choice read into its box.
    desenho::Guardado lecamporelatorio(bool comimprimedireto);
    // The operator hears once a run of the till, for each report, that its stored layout is
    // another program's and the listing prints in its place.
    void avisaalheio();
    bool mostrado = false;
    // Statement 1 of the last run as it ran, and whether it had rows past the grid's.
    QString m_instrucao1;
    bool m_maislinhas = false;
};

// The report form while one exists, else null.
extern Tfexpcampos *fexpcampos;
