/*
 * Keeps SQL reports written by the user in the table instrucoesexporta, runs them and sends their
 * rows to a grid, a printer or a file. FormActivate loads the row that retornoconsulta or
 * filtroconsulta points to, salva writes the screen back, and gerar checks the ten statements,
 * fills in the parameters and dates and reads the rows into sqlrelatorios, the first set copied to
 * cliconsulta for the grid. Printing, export and the layout designer work on those datasets, so
 * gerar has to come before them. With veiodoorcamento, simplesmentegerar or fechcaixa set before
 * the window shows, Timer1 loads, runs and prints the report with no click from the operator.
 */
#include "uexpcampos.h"

#include "campos.h"
#include "desenho.h"
#include "exportacao.h"
#include "relatoriosusuario.h"
#include "udesenho.h"
#include "urelgera.h"

#include "core/cadastro.h"
#include "core/dialogos.h"
#include "core/erros.h"
#include "core/gravacao.h"
#include "core/layout.h"
#include "core/leituradireta.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/numeracao.h"
#include "core/parametros.h"
#include "core/paths.h"
#include "core/rotinas.h"
#include "core/sistema.h"
#include "core/sqltext.h"
#include "core/u_tela.h"
#include "core/u_valida.h"
#include "core/uaguarde.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "core/widgets/evcheckbox.h"
#include "core/widgets/evdateedit.h"
#include "core/widgets/evdbgrid3d.h"
#include "core/widgets/speedbutton.h"
#include "platform/disco/arquivointeiro.h"
#include "platform/printer/servicoimpressao.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QSet>
#include <QTabWidget>
#include <QTimer>
#include <memory>

using namespace relatoriosusuario;

// Points to the window built last, and is null again once that window is destroyed.
Tfexpcampos *fexpcampos = nullptr;

namespace {

// Ends without a where clause and with a blank, because FormActivate appends either filtroconsulta
// or a condition on codigo. The load reads the columns by name: their order is free, but a column
// taken out here makes the load stop at the field that asks for it.
const QString colunascarga = QStringLiteral(
    "select codigo,nome,comandos,comandos2,comandos3,comandos4,comandos5,comandos6,comandos7,"
    "comandos8,comandos9,comandos10,bloqueia,param1,param2,param3,param4,param5,cabparam1,"
    "cabparam2,cabparam3,cabparam4,cabparam5,cabdata1,cabdata2,data1,data2,data3,data4,bloqueia,"
    "imprimedireto from instrucoesexporta ");

// The six formats and the extension the save dialog gives each.
const std::pair<const char *, const char *> formatos[] = {
    {"HTML", "HTML"}, {"TEXTO", "TXT"}, {"EXCEL", "XLSX"},
    {"CSV", "CSV"},   {"WORD", "RTF"},  {"XML", "XML"},
};

// Puts the class of the error and its text on lines of their own, parted by carriage returns. Used
// where a layout text could not be made into a report.
QString mensagemerro(const std::exception &e)
{
    return QStringLiteral("Erro ao gerar relatório ") + u'\r' + nomeclasse(e) + u'\r' +
           textoerro(e);
}

} // namespace

// Without geral the datasets are built on a null connection. An exception raised while the screen
// is put together is shown here and does not leave the constructor.
Tfexpcampos::Tfexpcampos(QWidget *parent)
    : QDialog(parent)
    , sqldiversos(geral ? &geral->conexao : nullptr, QStringLiteral("sqldiversos"))
    , cliconsulta(geral ? &geral->conexao : nullptr, QStringLiteral("cliconsulta"))
    , sqlrelatorio(sqlrelatorios[0])
{
    fexpcampos = this;
    // The first dataset is named sqlrelatorio and the numbering of the others starts at 2: index 1
    // is sqlrelatorio2, index 9 is sqlrelatorio10. The first statement is opened through
    // sqlrelatorio, the other nine by index.
    for (size_t i = 0; i < sqlrelatorios.size(); ++i)
        sqlrelatorios[i] = Dataset(geral ? &geral->conexao : nullptr,
                                   i == 0 ? QStringLiteral("sqlrelatorio")
                                          : QStringLiteral("sqlrelatorio%1").arg(i + 1));
    setObjectName(QStringLiteral("fexpcampos"));
    setWindowTitle(QStringLiteral("Exportar registros / Gerar relatórios"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    try {
        montatela();
        // Scaling and fitting act on controls that must exist already, so montatela comes first;
        // the centring is left for last, when the size is settled.
        ajustaescala(*this);
        // the foot's six, on a form of the width it was drawn at, cut "&Pesquisar/salvar" and
        // "&Confecção de Relatório"
        paineisinteiros(*this);
        centralizaform(*this);
    } catch (const std::exception &e) {
        erro("Erro ao criar formulário: " + textoerro(e));
    }
    mostracursor(true);
}

Tfexpcampos::~Tfexpcampos()
{
    // Another window may have taken the pointer since; only the window it still points to clears
    // it.
    if (fexpcampos == this) fexpcampos = nullptr;
}

// Builds the controls and connects their signals, and loads no report: that waits for FormShow, so
// the boxes start with their default captions.
void Tfexpcampos::montatela()
{
    resize(1000, 700);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 8);

    auto *cima = new QHBoxLayout;
    titulo = barratitulo(corpo, QStringLiteral("Exportar registros / Gerar relatórios"));
    titulo->setObjectName(QStringLiteral("titulo"));
    cima->addWidget(titulo, 1);
    bpesquisar_registros = new TSpeedButton(QStringLiteral("Pesquisar (F2)"), corpo);
    bpesquisar_registros->setObjectName(QStringLiteral("bpesquisar_registros"));
    bpesquisar_registros->setToolTip(QStringLiteral("Pesquisar registros"));
    // The icon is optional: without geral, without a path set, or without the file on the disk,
    // the button keeps its text alone.
    if (geral && !geral->caminho_find.isEmpty() && QFile::exists(caminho(geral->caminho_find)))
        bpesquisar_registros->setIcon(QIcon(caminho(geral->caminho_find)));
    cima->addWidget(bpesquisar_registros);
    raiz->addLayout(cima);

    auto *gr = new QGroupBox(QStringLiteral("Relatório"), corpo);
    auto *lr = new QHBoxLayout(gr);
    relatorio = new QComboBox(gr);
    relatorio->setObjectName(QStringLiteral("relatorio"));
    lr->addWidget(relatorio);
    raiz->addWidget(gr);

    auto *filtros = new QGroupBox(QStringLiteral("Filtros "), corpo);
    auto *gf = new QGridLayout(filtros);
    // Column i of the grid holds parameter i + 1: its caption, which can be edited, on row 0 and
    // its value on row 1. Both are saved with the report.
    for (int i = 0; i < 5; ++i) {
        tcabparam[size_t(i)] = campotexto(filtros, QStringLiteral("tcabparam%1").arg(i + 1), 15);
        tcabparam[size_t(i)]->setText(QStringLiteral("Parâmetro %1").arg(i + 1));
        param[size_t(i)] = campotexto(filtros, QStringLiteral("param%1").arg(i + 1), 200);
        gf->addWidget(tcabparam[size_t(i)], 0, i);
        gf->addWidget(param[size_t(i)], 1, i);
    }
    // The argument a is the index, from zero, of the first date of the pair: 0 makes data1 and
    // data2, 2 makes data3 and data4. The group and its caption box are handed back through the
    // reference parameters.
    const auto grupodatas = [&](QGroupBox *&g, QLineEdit *&cab, int a, const QString &nomecab) {
        g = new QGroupBox(filtros);
        auto *l = new QHBoxLayout(g);
        cab = campotexto(g, nomecab, 15);
        l->addWidget(cab);
        l->addWidget(new QLabel(QStringLiteral("De"), g));
        for (int k : {a, a + 1}) {
            if (k == a + 1) l->addWidget(new QLabel(QStringLiteral("Até:"), g));
            data[size_t(k)] = new TEvDateEdit(g);
            data[size_t(k)]->setObjectName(QStringLiteral("data%1").arg(k + 1));
            l->addWidget(data[size_t(k)]);
        }
    };
    grupodatas(gdata1, tcabdata1, 0, QStringLiteral("tcabdata1"));
    grupodatas(gdata2, tcabdata2, 2, QStringLiteral("tcabdata2"));
    gf->addWidget(gdata1, 2, 0, 1, 2);
    gf->addWidget(gdata2, 2, 2, 1, 2);
    painelloja = new QGroupBox(QStringLiteral("Loja"), filtros);
    auto *ll = new QHBoxLayout(painelloja);
    tnumeroloja = new QComboBox(painelloja);
    tnumeroloja->setObjectName(QStringLiteral("tnumeroloja"));
    ll->addWidget(tnumeroloja);
    gf->addWidget(painelloja, 2, 4);
    raiz->addWidget(filtros);

    PageControl1 = new QTabWidget(corpo);
    paginarelatorio = new QWidget;
    auto *lp = new QVBoxLayout(paginarelatorio);
    grade = new TEvDBGrid3D(paginarelatorio);
    grade->setObjectName(QStringLiteral("grade"));
    // The grid is tied to cliconsulta, which gerar fills from sqlrelatorio. Exports and layouts
    // read the sqlrelatorios datasets instead, so the row the operator stands on belongs to
    // another dataset.
    grade->setDataset(&cliconsulta);
    // the selected row in white bold on blue
    pintaselecao(*grade, cordesenho(0xB95C00));
    grade->setColorir([this](const TEvLinhaGrade &linha, const QString &, TEvCorCelula &cor) {
        if (linha.indice() == grade->linhaAtual()) cor.negrito = true;
    });
    lp->addWidget(grade, 1);
    auto *rodape = new QHBoxLayout;
    nreg = new QLabel(paginarelatorio);
    nreg->setObjectName(QStringLiteral("nreg"));
    rodape->addWidget(nreg, 1);
    lformato = new QLabel(QStringLiteral("Formato"), paginarelatorio);
    tFORMATO = new QComboBox(paginarelatorio);
    tFORMATO->setObjectName(QStringLiteral("tFORMATO"));
    for (const auto &[nome, _] : formatos)
        tFORMATO->addItem(QString::fromLatin1(nome));
    tFORMATO->setCurrentText(QStringLiteral("EXCEL"));
    rodape->addWidget(lformato);
    rodape->addWidget(tFORMATO);
    lp->addLayout(rodape);
    PageControl1->addTab(paginarelatorio, QStringLiteral("Relatório"));

    paginainstrucao = new QWidget;
    auto *li = new QVBoxLayout(paginainstrucao);
    auto *gi = new QHBoxLayout;
    tcodigo = campotexto(paginainstrucao, QStringLiteral("tcodigo"), 10);
    tcodigo->setReadOnly(true);
    tnome = campotexto(paginainstrucao, QStringLiteral("tnome"), 60);
    maiusculas(tnome);
    tbloqueia = new QComboBox(paginainstrucao);
    tbloqueia->setObjectName(QStringLiteral("tbloqueia"));
    tbloqueia->addItems({QStringLiteral("SIM"), QStringLiteral("NAO")});
    // No choice until a report is loaded: the empty text is not SIM, so it does not count as
    // locked.
    tbloqueia->setCurrentIndex(-1);
    desbloqueia = new TEvCheckBox(QStringLiteral("Desbloqueia"), paginainstrucao);
    desbloqueia->setObjectName(QStringLiteral("desbloqueia"));
    desbloqueia->hide();
    imprimedireto = new TEvCheckBox(QStringLiteral("Imprime direto"), paginainstrucao);
    imprimedireto->setObjectName(QStringLiteral("imprimedireto"));
    gi->addWidget(new QLabel(QStringLiteral("Cod.Relatório"), paginainstrucao));
    gi->addWidget(tcodigo);
    gi->addWidget(new QLabel(QStringLiteral("Nome"), paginainstrucao));
    gi->addWidget(tnome, 1);
    gi->addWidget(new QLabel(QStringLiteral("Bloqueia alteração"), paginainstrucao));
    gi->addWidget(tbloqueia);
    gi->addWidget(desbloqueia);
    gi->addWidget(imprimedireto);
    li->addLayout(gi);
    painelinstrucao = new QTabWidget(paginainstrucao);
    for (int i = 0; i < 10; ++i) {
        auto *t = new QPlainTextEdit;
        // The first box has no number, like its column: tcomandos goes with comandos, tcomandos2
        // with comandos2, up to tcomandos10.
        t->setObjectName(i == 0 ? QStringLiteral("tcomandos")
                                : QStringLiteral("tcomandos%1").arg(i + 1));
        // Tab leaves the box instead of writing a tab character into the statement.
        t->setTabChangesFocus(true);
        tcomandos[size_t(i)] = t;
        painelinstrucao->addTab(t, QStringLiteral("Instrução %1").arg(i + 1));
    }
    li->addWidget(painelinstrucao, 1);
    PageControl1->addTab(paginainstrucao, QStringLiteral("Instrução"));
    raiz->addWidget(PageControl1, 1);

    auto *botoes = new QHBoxLayout;
    botoes->setContentsMargins(16, 0, 16, 0);
    botoes->addWidget(
        pnl1 = painelbotao(corpo, visual::verde, pesquisar, QStringLiteral("&Pesquisar/salvar")));
    botoes->addWidget(pnl2 = painelbotao(corpo, visual::azul, bgera, QStringLiteral("&Imprimir")));
    botoes->addWidget(pnl3 =
                          painelbotao(corpo, visual::azul, bexporta, QStringLiteral("&Exportar")));
    botoes->addWidget(pnl4 = painelbotao(corpo, visual::cinza, bapaga, QStringLiteral("&Apagar ")));
    botoes->addWidget(pnl5 = painelbotao(corpo, visual::azul, bconfeccao,
                                         QStringLiteral("&Confecção de Relatório")));
    botoes->addWidget(pnl_sai = painelbotao(corpo, visual::cinza, bsai, QStringLiteral("Voltar")));
    raiz->addLayout(botoes);

    // Started by FormShow for the runs without an operator. The single shot after 100 ms lets the
    // show event return before the report is loaded, run and printed.
    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &Tfexpcampos::Timer1Timer);
    connect(bpesquisar_registros, &QPushButton::clicked, this,
            &Tfexpcampos::bpesquisar_registrosClick);
    // The signal activated comes from a choice by the user, not from setCurrentIndex or
    // setCurrentText. The load can therefore set both combo boxes without starting another load,
    // or a save halfway through the fields. The clicked signal of desbloqueia likewise ignores
    // setChecked.
    connect(relatorio, &QComboBox::activated, this, &Tfexpcampos::relatorioClick);
    connect(tbloqueia, &QComboBox::activated, this, &Tfexpcampos::tbloqueiaChange);
    connect(desbloqueia, &QCheckBox::clicked, this, &Tfexpcampos::desbloqueiaClick);
    connect(pesquisar, &QPushButton::clicked, this, &Tfexpcampos::pesquisarClick);
    connect(bgera, &QPushButton::clicked, this, &Tfexpcampos::bgeraClick);
    connect(bexporta, &QPushButton::clicked, this, &Tfexpcampos::bexportaClick);
    connect(bapaga, &QPushButton::clicked, this, &Tfexpcampos::bapagaClick);
    connect(bconfeccao, &QPushButton::clicked, this, &Tfexpcampos::bconfeccaoClick);
    connect(bsai, &QPushButton::clicked, this, &QWidget::close);
    configurabotoes(*this);
}

// Blank text, or text that is no number, gives 0, which stands for a report without a code:
// saving, running and exporting draw a code from the generator on it, and bapagaClick refuses to
// delete.
int Tfexpcampos::numero() const
{
    return tcodigo->text().trimmed().toInt();
}

// FormShow belongs to the first showing only. The flag is set before the call, so a show event
// raised while FormShow runs does not start it a second time.
void Tfexpcampos::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (mostrado) return;
    mostrado = true;
    FormShow();
}

void Tfexpcampos::keyPressEvent(QKeyEvent *e)
{
    // Esc acts as it comes up; Enter moves on instead of pressing a button.
    if (!teclaconsulta(*this, e, {})) QDialog::keyPressEvent(e);
}

// F2 opens the search as the key comes up, but not in the veiopronto and fechcaixa modes, where
// the report to run is not chosen through the search.
void Tfexpcampos::keyReleaseEvent(QKeyEvent *e)
{
    if (escfecha(*this, e)) return;
    if (e->key() == Qt::Key_F2 && !veiopronto && !fechcaixa) {
        bpesquisar_registrosClick();
        return;
    }
    QDialog::keyReleaseEvent(e);
}

// A window closed within the first 100 ms must not begin its run afterwards, so the timer is
// stopped before the close goes on.
void Tfexpcampos::closeEvent(QCloseEvent *e)
{
    Timer1->stop();
    QDialog::closeEvent(e);
}

// Fills the shops and the report list before anything is loaded, since Timer1Timer looks its
// report up in that list. Then it takes one of three ways: the timer starts a run without an
// operator, veiopronto runs the statements on the screen at once, or the window waits for the
// operator.
void Tfexpcampos::FormShow()
{
    mostracursor(true);
    // Refused where the column is there already.
    (void)gravabanco(QStringLiteral("ALTER TABLE instrucoesexporta add imprimedireto varchar(5)"));
    tcaminhorelatorio.clear();
    if (escondeform) {
        setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
        setFixedSize(1, 1);
    }
    carregalojas(*this);
    carregarelatorios();
    if (veiodoorcamento || simplesmentegerar || fechcaixa) {
        Timer1->start();
        return;
    }
    if (const auto n = numeroentrada(relatorio->currentText()))
        retornoconsulta = QString::number(*n);
    if (veiopronto) {
        // With a code already in the box, neither salva nor gerar draws one from the generator:
        // the report is saved as row 999, inserted when that row is missing and updated when it is
        // there.
        tcodigo->setText(QStringLiteral("999"));
        pesquisarClick();
    }
}

// Lists the reports whose codigo is above zero, a null one counting as zero. The subselect brings
// the access of the logged user, and only the value NAO hides a report: one with no row in
// acessorel is listed. The list ends up on its blank entry, whatever was chosen before.
void Tfexpcampos::carregarelatorios()
{
    try {
        sqldiversos.close();
        sqldiversos.open(
            "select codigo,nome,(select acesso from acessorel where acessorel.usuario=" +
            quoted(geral->usuario_plugado) +
            " and acessorel.codrel=instrucoesexporta.codigo) as acesso FROM instrucoesexporta "
            "where coalesce(codigo,0)>0 order by codigo");
        relatorio->clear();
        // The blank entry keeps the list from opening on a real report that nobody chose.
        relatorio->addItem(QStringLiteral(" "));
        for (sqldiversos.first(); !sqldiversos.eof(); sqldiversos.next()) {
            if (sqldiversos.fieldByName("acesso").asString() == QLatin1String("NAO")) continue;
            relatorio->addItem(entradalista(sqldiversos.fieldByName("codigo").asInteger(),
                                            sqldiversos.fieldByName("nome").asString()));
        }
        sqldiversos.close();
        relatorio->setCurrentIndex(0);
    } catch (const std::exception &e) {
        erro("Erro ao carregar relatório: " + textoerro(e));
    }
}

// Passes the chosen code to FormActivate through retornoconsulta, the way Timer1Timer does. In the
// two modes tested here the report comes from nrelatoriopersonalizado, so a choice in the list is
// ignored.
void Tfexpcampos::relatorioClick()
{
    if (veiodoorcamento || simplesmentegerar) return;
    const auto n = numeroentrada(relatorio->currentText());
    if (!n) {
        aviso("Erro ao selecionar relatório: '" + relatorio->currentText() +
              "' não é um número de relatório");
        return;
    }
    retornoconsulta = QString::number(*n);
    FormActivate();
}

void Tfexpcampos::bpesquisar_registrosClick()
{
    try {
        instrucaoconsulta = QStringLiteral("select codigo,nome FROM instrucoesexporta ");
        instrucaobase = instrucaoconsulta;
        mostraconsulta();
    } catch (const std::exception &) {
        erro(QStringLiteral("Erro ao tentar exibir o formulário !"));
        return;
    }
    // FormActivate reads retornoconsulta and filtroconsulta; when both are blank it returns at
    // once and the report on the screen stays.
    FormActivate();
}

// Loads one report into the boxes and, in the modes without an operator, runs and prints it too. A
// filter wins over retornoconsulta when both are set; a retornoconsulta of "12" loads codigo 12,
// and text that is no number looks for codigo 0. Both are emptied once used, so the next call does
// not load the same report by mistake.
void Tfexpcampos::FormActivate()
{
    if (retornoconsulta.trimmed().isEmpty() && filtroconsulta.trimmed().isEmpty()) return;
    PageControl1->setCurrentIndex(0);
    sqldiversos.close();
    QString sql = colunascarga;
    if (!filtroconsulta.trimmed().isEmpty())
        sql += filtroconsulta;
    else
        sql += " where codigo=" + QString::number(retornoconsulta.trimmed().toInt());
    // The filter serves the load it came with: a later choice in the list loads that report.
    filtroconsulta.clear();
    for (int i = 0; i < 5; ++i)
        tcomandos[size_t(i)]->clear();
    bool aberto = true;
    try {
        sqldiversos.open(sql);
    } catch (const std::exception &e) {
        aviso("Erro ao consultar: " + textoerro(e));
        aberto = false;
    }
    retornoconsulta.clear();
    if (aberto && !sqldiversos.isEmpty()) {
        try {
            const int n = sqldiversos.fieldByName("codigo").asInteger();
            // A report that is not in the list leaves -1 here, and the combo box then shows no
            // entry while the other fields are loaded all the same.
            int indice = -1;
            for (int i = 0; i < relatorio->count(); ++i)
                if (numeroentrada(relatorio->itemText(i)) == n) indice = i;
            relatorio->setCurrentIndex(indice);
            tcodigo->setText(QString::number(n));
            tnome->setText(sqldiversos.fieldByName("nome").asString());
            for (int i = 0; i < 10; ++i)
                tcomandos[size_t(i)]->setPlainText(
                    sqldiversos
                        .fieldByName(i == 0 ? QStringLiteral("comandos")
                                            : QStringLiteral("comandos%1").arg(i + 1))
                        .asString());
            tbloqueia->setCurrentText(sqldiversos.fieldByName("bloqueia").asString());
            // At the cash closing the parameters, the captions and the first two dates already in
            // the boxes stand; the stored ones are not loaded over them. The third and fourth
            // dates come from the table in each mode.
            if (!fechcaixa) {
                for (int i = 0; i < 5; ++i) {
                    param[size_t(i)]->setText(
                        sqldiversos.fieldByName(QStringLiteral("param%1").arg(i + 1)).asString());
                    tcabparam[size_t(i)]->setText(
                        sqldiversos.fieldByName(QStringLiteral("cabparam%1").arg(i + 1))
                            .asString());
                }
                tcabdata1->setText(sqldiversos.fieldByName("cabdata1").asString());
                tcabdata2->setText(sqldiversos.fieldByName("cabdata2").asString());
                data[0]->setDate(lerdata(sqldiversos.fieldByName("data1").asString()));
                data[1]->setDate(lerdata(sqldiversos.fieldByName("data2").asString()));
            }
            imprimedireto->setChecked(sqldiversos.fieldByName("imprimedireto").asString() ==
                                      QLatin1String("True"));
            data[2]->setDate(lerdata(sqldiversos.fieldByName("data3").asString()));
            data[3]->setDate(lerdata(sqldiversos.fieldByName("data4").asString()));
            // Settles the lock for each stored value: SIM picks the first entry, and anything
            // else, an empty column included, picks NAO.
            tbloqueia->setCurrentIndex(
                sqldiversos.fieldByName("bloqueia").asString() == QLatin1String("SIM") ? 0 : 1);
        } catch (const std::exception &e) {
            aviso("1) Erro ao consultar: " + textoerro(e));
        }
    }
    // A report that is not locked opens its statements again
    desbloqueia->hide();
    // A locked report has its statements and its lock choice disabled, and only then does the
    // unlock box show. It starts unticked at each load, so an unlocking granted for one report
    // does not pass to the next.
    const bool travado = tbloqueia->currentText().trimmed() == QLatin1String("SIM");
    desbloqueia->setVisible(travado);
    desbloqueia->setChecked(false);
    painelinstrucao->setEnabled(!travado);
    tbloqueia->setEnabled(!travado);
    sqldiversos.close();
    // The order matters: valorparam1 goes in after the load, so that it replaces the stored first
    // parameter, and gerar reads the rows that imprime prints. The window then closes itself,
    // except at the cash closing, where it is left open.
    if (veiodoorcamento || simplesmentegerar || fechcaixa) {
        param[0]->setText(valorparam1);
        gerar();
        imprime();
        retornoconsulta.clear();
        if (!fechcaixa) close();
    }
    retornoconsulta.clear();
}

// Writes the whole screen as one row of instrucoesexporta. A blank name stops it before a code is
// drawn or the table is touched. It returns nothing: a failure is shown to the operator, and the
// caller goes on with what is on the screen.
void Tfexpcampos::salva()
{
    if (tnome->text().trimmed().isEmpty()) {
        aviso(QStringLiteral("Digite o nome do relatório"));
        tnome->setFocus();
        return;
    }
    bool novo = false;
    try {
        // The code has to exist before the next query, which uses it to tell an insert from an
        // update.
        if (numero() == 0)
            tcodigo->setText(QString::number(
                Pgenerator(QStringLiteral("GEN_INSTRUCOESEXPORTA_ID"), QStringLiteral("codigo"))));
        sqldiversos.close();
        sqldiversos.open("select * from instrucoesexporta where CODIGO=" +
                         QString::number(numero()));
        // The table is asked, because a code in the box does not prove that the row exists: 999
        // set by FormShow, or a code that gerar has just drawn, may not be stored yet.
        novo = sqldiversos.isEmpty();
        sqldiversos.close();
        Registro r;
        r.codigo = numero();
        r.nome = tnome->text();
        for (int i = 0; i < 10; ++i)
            r.comandos[size_t(i)] = tcomandos[size_t(i)]->toPlainText();
        for (int i = 0; i < 5; ++i) {
            r.parametros[size_t(i)] = param[size_t(i)]->text();
            r.cabparametros[size_t(i)] = tcabparam[size_t(i)]->text();
        }
        // A date box without a date is stored as empty text.
        for (int i = 0; i < 4; ++i)
            r.datas[size_t(i)] = data[size_t(i)]->temData() ? data[size_t(i)]->text() : QString();
        r.cabdata1 = tcabdata1->text();
        r.cabdata2 = tcabdata2->text();
        r.bloqueia = tbloqueia->currentText();
        r.imprimedireto = imprimedireto->isChecked();
        const QString sql = novo ? insercao(r) : atualizacao(r);
        gravalog(sql);
        if (!gravacaodebloco(sql)) erro(QStringLiteral("Não consegui gravar esse relatório "));
    } catch (const std::exception &e) {
        erro("3) Instrução inválida: " + textoerro(e));
        // After an exception nobody knows how far the save got, so the list is read again as if a
        // report had been added.
        novo = true;
    }
    // An update leaves the list alone. Reading it again puts it back on its blank entry, while the
    // report stays in the other fields.
    if (novo) carregarelatorios();
}

// Three conditions come before the delete, in this order: a report on the screen, the permission
// ACESSO64_1 of the user, and the operator's confirmation. Failing any of them leaves the screen
// as it was. Past them the fields are cleared and the list is read again whatever the delete
// answered.
void Tfexpcampos::bapagaClick()
{
    if (numero() == 0) {
        erro(QStringLiteral(
            "Para Apagar uma pesquisa você tem que selecionar um registro tecle F2"));
        tnome->setFocus();
        return;
    }
    if (!parametroligado(geral->clientparam, QStringLiteral("ACESSO64_1"))) {
        erro(QStringLiteral("Você não tem permissão para excluir um relatório"));
        return;
    }
    if (!confirmaapaga(QStringLiteral("Confirma a Exclusão deste registro ?"))) return;
    if (gravabanco("delete from instrucoesexporta where codigo=" + QString::number(numero()))) {
        erro(QStringLiteral("Registro apagado com sucesso"));
        // The action stands without it: a trail line refused is in the error log.
        (void)gravaauditoria("Usuário: " + geral->usuario_plugado +
                             " apagou relatório: " + relatorio->currentText());
    } else {
        erro(QStringLiteral("Não consegui apagar"));
    }
    estadocampos(QStringLiteral("L"), *this);
    for (QLineEdit *p : param)
        p->clear();
    for (TEvDateEdit *d : data)
        d->setDate({});
    tFORMATO->setCurrentText(QStringLiteral("EXCEL"));
    carregarelatorios();
}

// The save comes first, so the new choice is in the table before the controls are disabled. SIM
// closes the statements at once, as a load would; with NAO they stay as they are and only the
// unlock box goes.
void Tfexpcampos::tbloqueiaChange()
{
    salva();
    desbloqueia->hide();
    if (tbloqueia->currentText().trimmed() == QLatin1String("SIM")) {
        desbloqueia->show();
        painelinstrucao->setEnabled(false);
        tbloqueia->setEnabled(false);
    }
}

// Opens the report on this screen alone: the row keeps SIM until the operator picks NAO in
// tbloqueia, which saves it. Loading the report again before that locks it again. When
// validagerente answers no, nothing is enabled.
void Tfexpcampos::desbloqueiaClick()
{
    if (!validagerente(QStringLiteral("desbloquear relatório"))) return;
    painelinstrucao->setEnabled(true);
    aviso(QStringLiteral("Alteração liberada"));
    tbloqueia->setEnabled(true);
}

// Turns nrelatoriopersonalizado into a load by FormActivate. A number that is not in the list
// becomes "0", which is not blank: FormActivate therefore does not return early and still gets to
// its last part, where the window closes itself outside the cash closing.
void Tfexpcampos::Timer1Timer()
{
    Timer1->stop();
    int escolhido = -1;
    for (int i = 0; i < relatorio->count(); ++i)
        if (numeroentrada(relatorio->itemText(i)) == nrelatoriopersonalizado) {
            escolhido = i;
            break;
        }
    if (escolhido >= 0) relatorio->setCurrentIndex(escolhido);
    retornoconsulta = QString::number(
        escolhido >= 0 ? numeroentrada(relatorio->itemText(escolhido)).value_or(0) : 0);
    FormActivate();
}

// The save goes before the run, so that statements gerar refuses, or the database rejects, are
// stored and not lost with the window.
void Tfexpcampos::pesquisarClick()
{
    PageControl1->setCurrentIndex(0);
    salva();
    gerar();
}

// imprime makes its own checks of the name, the first statement and the rows, since neither salva
// nor gerar reports back how it ended.
void Tfexpcampos::bgeraClick()
{
    PageControl1->setCurrentIndex(0);
    salva();
    gerar();
    imprime();
}

namespace {

// What the database's own catalogue lets a statement reach by a name: the stored routines that
// step a generator (Firebird: procedures, functions and packages, a package by its name, which
// each call of its routines carries), and the views and routines that read a secret. Raises
// ErroBanco when the catalogue cannot be read: a list left short would let a report step a
// generator or show a secret.
struct Rotinas
{
    // Names in geradoras are handed to geradorproibido, those in leitoras to segredolido. On MySQL
    // the first list is left empty.
    QStringList geradoras, leitoras;
};

// Collects name and source pairs from the catalogue and lets rotinasgeradoras and rotinasleitoras
// pick the names that matter. On MySQL the views and routines of the current database share one
// list, searched for secrets. On Firebird the routines are searched twice, alone for generators
// and together with the views for secrets. Without geral both lists are empty.
Rotinas rotinas()
{
    if (!geral) return {};
    const bool mysql = geral->conexao.ehMySql();
    QList<QPair<QString, QString>> fontes, visoes;
    // Appends to the list it is given, so several queries can fill the same one. Each query must
    // return the name first and the source second.
    const auto le = [](const char *sql, QList<QPair<QString, QString>> &em) {
        Dataset d(&geral->conexao);
        d.open(QLatin1String(sql));
        for (d.first(); !d.eof(); d.next())
            em.append({d.field(0).asString(), d.field(1).asString()});
    };
    if (mysql) {
        le("select table_name, view_definition from information_schema.views where "
           "table_schema=database()",
           visoes);
        le("select routine_name, routine_definition from information_schema.routines where "
           "routine_schema=database()",
           visoes);
        return {{}, rotinasleitoras(visoes, Motor::MySql)};
    }
    for (const char *sql : {"select rdb$procedure_name, rdb$procedure_source from rdb$procedures",
                            "select rdb$function_name, rdb$function_source from rdb$functions",
                            "select rdb$package_name, rdb$package_body_source from rdb$packages"})
        le(sql, fontes);
    // Firebird keeps tables and views in the same catalogue table; a plain table has a null
    // view_blr, so the condition leaves the views.
    le("select rdb$relation_name, rdb$view_source from rdb$relations where rdb$view_blr is not "
       "null",
       visoes);
    return {rotinasgeradoras(fontes), rotinasleitoras(visoes + fontes, Motor::Firebird)};
}

} // namespace

// Runs the report in stages: the ten boxes are read and checked as written, the parameters, dates
// and shop are put in, the finished texts are checked again, and only then are they opened
// read-only, the first for the grid and the others for the layouts. Each stage can end the run
// with a message. At the end the report is saved once more, with a code if it had none.
void Tfexpcampos::gerar()
{
    QStringList textos;
    for (size_t i = 0; i < 10; ++i) {
        textos << tcomandos[i]->toPlainText();
        // Lowers A to Z only, by adding 32 to the character code (65, A, becomes 97, a); accented
        // letters keep their case. The result goes to comando, whose first entry imprime looks at
        // to learn whether gerar has been through the statements.
        QString minusculo = textos.last();
        for (QChar &c : minusculo)
            if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
        comando[i] = minusculo;
    }
    // The words are SQL's own, statement by statement; the read-only transaction below
    // keeps anything else they could reach from writing
    Rotinas catalogo;
    try {
        catalogo = rotinas();
    } catch (const std::exception &e) {
        erro("Erro ao verificar as rotinas do banco: " + textoerro(e));
        return;
    }
    // the statements read as the main database's engine reads them
    const Motor motor = geral->conexao.ehMySql() ? Motor::MySql : Motor::Firebird;
    // Each check returns an empty text when it finds nothing. The next one runs only in that case,
    // so the operator sees the first objection and not a pile of them.
    QString proibida = palavraproibida(textos, motor);
    if (proibida.isEmpty()) proibida = instrucaolonga(textos);
    if (proibida.isEmpty()) proibida = geradorproibido(textos, catalogo.geradoras, motor);
    if (proibida.isEmpty()) proibida = segredolido(textos, motor, catalogo.leitoras);
    if (!proibida.isEmpty()) {
        erro(proibida);
        return;
    }
    cliconsulta.close();
    grade->atualiza();
    std::array<QString, 10> instrucoes;
    for (size_t i = 0; i < 10; ++i)
        instrucoes[i] = normaliza(textos[int(i)]);
    Valores v;
    for (size_t i = 0; i < 5; ++i)
        v.parametros[i] = param[i]->text();
    for (size_t i = 0; i < 4; ++i)
        v.datas[i] = data[i]->date();
    // Only the first two characters of the entry count: "01 CENTRO" gives "01".
    v.loja = tnumeroloja->currentText().trimmed().left(2);
    if (const auto falta = faltaentrada(instrucoes[0], v)) {
        erro(falta->mensagem);
        // The number in caixa covers both groups of boxes: 0 to 4 are the parameters and from 5 on
        // come the dates. A 6 therefore puts the focus on data[1], the box named data2.
        if (falta->caixa < 5)
            param[size_t(falta->caixa)]->setFocus();
        else
            data[size_t(falta->caixa - 5)]->setFocus();
        return;
    }
    QStringList prontas;
    for (size_t i = 0; i < 10; ++i) {
        instrucoes[i] = substitui(instrucoes[i], v, i == 0);
        prontas << instrucoes[i];
    }
    // a value typed into a parameter goes into the statement as it is: it must not step a
    // generator either, which the read-only transaction would not undo, nor name a secret
    proibida = instrucaolonga(prontas);
    if (proibida.isEmpty()) proibida = geradorproibido(prontas, catalogo.geradoras, motor);
    if (proibida.isEmpty()) proibida = segredolido(prontas, motor, catalogo.leitoras);
    if (!proibida.isEmpty()) {
        erro(proibida);
        return;
    }
    // One read of the first rows serves the grid, the prints and a short result's export
    auto aguarde = std::make_unique<Taguarde>();
    aguarde->show();
    aguarde->repaint();
    // These two describe the last good run of the first statement, which a long export reads
    // again. They are cleared before the attempt, so a failure does not leave the statement of an
    // earlier run behind.
    m_instrucao1.clear();
    m_maislinhas = false;
    try {
        sqlrelatorio.close();
        // At most linhasgrade rows are read. The answer tells whether more were left behind, and
        // bexportaClick decides by it between the rows in memory and a fresh read.
        m_maislinhas = abresomenteleitura(sqlrelatorio, instrucoes[0], linhasgrade);
        m_instrucao1 = instrucoes[0];
        cliconsulta.copiaDe(sqlrelatorio);
    } catch (const std::exception &e) {
        // The log gets the statement with its values filled in, as the database received it; the
        // boxes show only what the operator wrote.
        gravalog(instrucoes[0]);
        // The wait window goes away before the message, so that it does not stay over a dialog
        // waiting for an answer.
        aguarde.reset();
        sqlrelatorio.close();
        cliconsulta.close();
        grade->atualiza();
        aviso("1) Instrução inválida: " + textoerro(e));
        return;
    }
    grade->atualiza();
    QStringList cortadas;
    // Statements 2 to 10 serve the layouts only. Each dataset is closed before its box is looked
    // at, so an instruction left blank does not keep the rows of an earlier run.
    for (size_t n = 1; n < 10; ++n) {
        sqlrelatorios[n].close();
        if (tcomandos[n]->toPlainText().trimmed().isEmpty()) continue;
        try {
            if (abresomenteleitura(sqlrelatorios[n], instrucoes[n], linhasgrade))
                cortadas << avisolinhasimpressao(int(n) + 1);
        } catch (const std::exception &e) {
            aguarde.reset();
            aviso((n == 1 ? QStringLiteral("2) Instrução 2 inválida: ")
                          : QStringLiteral("Instrução %1 inválida: ").arg(n + 1)) +
                  textoerro(e));
            return;
        }
    }
    aguarde.reset();
    // salva stops at a blank name before drawing a code, so a report without a name gets its code
    // here.
    if (numero() == 0)
        tcodigo->setText(QString::number(
            Pgenerator(QStringLiteral("GEN_INSTRUCOESEXPORTA_ID"), QStringLiteral("codigo"))));
    salva();
    if (cliconsulta.isEmpty())
        aviso(QStringLiteral("Não há dados para exportar"));
    else
        nreg->setText("Nº Registros: " + QString::number(cliconsulta.recordCount()));
    // the operator sees a grid cut short; a run nobody sees leaves it in the log
    if (m_maislinhas) {
        if (veiodoorcamento || simplesmentegerar || escondeform)
            gravalog(avisolinhasgrade() + ": " + instrucoes[0]);
        else
            aviso(avisolinhasgrade());
    }
    for (const QString &cortada : std::as_const(cortadas)) {
        if (veiodoorcamento || simplesmentegerar || escondeform)
            gravalog(cortada);
        else
            aviso(cortada);
    }
}

// Writes the rows of the last run to a file and does not run the report itself: without rows in
// the grid it stops. The statement is executed again only when the grid was cut short. Name, first
// statement and rows are checked before the file dialog opens, so the operator is not asked for a
// file in vain.
void Tfexpcampos::bexportaClick()
{
    if (tnome->text().trimmed().isEmpty()) {
        erro(QStringLiteral("Para gravar esta pesquisa, você tem que dar um nome a ela"));
        tnome->setFocus();
        return;
    }
    if (tcomandos[0]->toPlainText().trimmed().isEmpty()) {
        erro(QStringLiteral("Escreva uma instrução Sql válida"));
        tcomandos[0]->setFocus();
        return;
    }
    if (!cliconsulta.active() || cliconsulta.isEmpty()) {
        aviso(QStringLiteral("Não há dados para exportar"));
        return;
    }
    const QString formato = tFORMATO->currentText().trimmed();
    QString extensao;
    for (const auto &[nome, ext] : formatos)
        if (formato == QLatin1String(nome)) extensao = QString::fromLatin1(ext);
    QFileDialog dialogo(this);
    dialogo.setAcceptMode(QFileDialog::AcceptSave);
    dialogo.setDirectory(caminho(QStringLiteral("c:\\duvela")));
    dialogo.setDefaultSuffix(extensao);
    dialogo.setOptions(QFileDialog::DontConfirmOverwrite | QFileDialog::HideNameFilterDetails);
    QString arquivo;
    if (mostramodal(dialogo) == QDialog::Accepted && !dialogo.selectedFiles().isEmpty())
        arquivo = dialogo.selectedFiles().constFirst();
    if (arquivo.trimmed().isEmpty()) {
        erro(QStringLiteral("Escolha o caminho e nome do arquivo"));
        return;
    }
    // A name without an extension gets that of the format: "vendas" in CSV becomes "vendas.CSV". A
    // name that has one keeps it, whatever the format chosen.
    if (QFileInfo(arquivo).suffix().isEmpty()) arquivo += u'.' + extensao;
    // Takes any source of rows, so the rows in memory and the statement read again go through the
    // same writers. EXCEL has no test of its own: it is the last branch, the only one that reports
    // its progress in nreg.
    const auto exporta = [&](exportacao::Linhas &linhas) {
        if (formato == QLatin1String("HTML"))
            exportacao::ExpHTML(linhas, arquivo);
        else if (formato == QLatin1String("TEXTO"))
            exportacao::ExpTXT(linhas, arquivo);
        else if (formato == QLatin1String("CSV"))
            exportacao::ExpCSV(linhas, arquivo);
        else if (formato == QLatin1String("WORD"))
            exportacao::ExpDOC(linhas, arquivo);
        else if (formato == QLatin1String("XML"))
            exportacao::ExpXML(linhas, arquivo);
        else
            exportacao::ExpXLS(linhas, arquivo, [this](int linha, int total) {
                // a walk of unknown length is counted by the wait window
                if (total >= 0)
                    nreg->setText(QString::number(linha) + u'/' + QString::number(total));
            });
    };
    try {
        // The checks above looked at cliconsulta, the copy for the grid; the writers take their
        // rows and their connection from sqlrelatorio, so that one has to be open too.
        if (!sqlrelatorio.active()) throw exportacao::ErroExportacao(QStringLiteral("sem dados"));
        // A file of the same name is removed only now, after the last check for data, so a refused
        // export leaves the earlier file in place.
        QFile::remove(arquivo);
        if (!m_maislinhas) {
            exportacao::LinhasDataset linhas(sqlrelatorio);
            exporta(linhas);
        } else {
            // past the grid's rows: the statement read again, each row written as it comes,
            // the wait window counting them
            Taguarde espera;
            espera.show();
            espera.setTexto2(QStringLiteral("Registros exportados: 0"));
            QElapsedTimer desde;
            desde.start();
            exportacao::LinhasInstrucao linhas(
                sqlrelatorio.conexao(), m_instrucao1, -1, [&](int lidas) {
                    // The count may come far more often than the eye can follow; the window is
                    // repainted at most once every 250 ms, which keeps the display from slowing
                    // the writing.
                    if (desde.elapsed() < 250) return;
                    desde.restart();
                    espera.setTexto2(QStringLiteral("Registros exportados: %1").arg(lidas));
                });
            exporta(linhas);
        }
    } catch (const std::exception &e) {
        // The path and the cause go to the log; the operator gets the short message only.
        gravalog("Erro ao gerar o arquivo " + arquivo + ": " + textoerro(e));
        erro(QStringLiteral("Erro ao gerar o arquivo"));
        return;
    }
    // The workbook and the document open in the desktop's programs, as they were made.
    if (formato == QLatin1String("EXCEL") || formato == QLatin1String("WORD")) {
        abrearquivo(arquivo);
        if (formato == QLatin1String("EXCEL") && sqlrelatorio.recordCount() >= 2)
            aviso(QStringLiteral("Verifique se a tabela excel foi aberta"));
    }
    if (numero() == 0)
        tcodigo->setText(QString::number(
            Pgenerator(QStringLiteral("GEN_INSTRUCOESEXPORTA_ID"), QStringLiteral("codigo"))));
    salva();
    erro(QStringLiteral("Arquivo gerado com sucesso"));
}

// Reads the layout stored for the report and, when there is one, writes it over the local file
// tcaminhorelatorio, which the caller has to set first. With no stored text the local file is left
// untouched. A failed query or a disk that refuses the file raises an exception, which both
// callers catch. With comimprimedireto the direct print box is set from the table as well.
desenho::Guardado Tfexpcampos::lecamporelatorio(bool comimprimedireto)
{
    Dataset &q = geral->sqlgravadataset;
    q.close();
    q.open(QStringLiteral("select relatorio,desenho,imprimedireto from instrucoesexporta where "
                          "CODIGO=") +
           QString::number(numero()));
    desenho::Guardado g;
    if (!q.isEmpty()) {
        g = desenho::guardado(q.fieldByName("relatorio").asString(),
                              q.fieldByName("desenho").asString());
        if (comimprimedireto)
            imprimedireto->setChecked(
                q.fieldByName("imprimedireto").asString().trimmed().toUpper() ==
                QLatin1String("TRUE"));
    }
    q.close();
    // the table is the master copy: its layout reaches every till of the database
    // (a copy the disk refuses is not printed from, nor designed over, as it was)
    if (!g.texto.isEmpty()) {
        const ResultadoArquivo r = gravaarquivo(tcaminhorelatorio, g.texto.toUtf8());
        if (!r) throw std::runtime_error(r.erro.toStdString());
    }
    return g;
}

// The set is static and outlives the window: report 12 warns once while the program runs, however
// often the window is opened, and report 15 still has its own warning to give.
void Tfexpcampos::avisaalheio()
{
    // an unattended report prints at every sale: the operator hears of it the first time only
    static QSet<int> avisados;
    if (avisados.contains(numero())) return;
    avisados.insert(numero());
    aviso(QStringLiteral("O desenho guardado para este relatório foi feito em outro programa, "
                         "que o balcão não lê: o relatório sai como listagem até ser confeccionado "
                         "aqui."));
}

// Takes the layout from the table to the disk, from there to the designer, and back to the table
// when the designer is accepted. The report is saved and run first, so the designer has a code to
// name the file by and fresh rows for its preview.
void Tfexpcampos::bconfeccaoClick()
{
    if (!cliconsulta.active() || cliconsulta.isEmpty()) {
        aviso(QStringLiteral("Não há dados para Confeccionar um relatório!"));
        return;
    }
    salva();
    gerar();
    // The path is made from the cnpj of the shop and the code of the report. It must be set before
    // lecamporelatorio, which writes to it.
    tcaminhorelatorio = caminho(arquivodesenho(dadoloja(QStringLiteral("cnpj")), numero()));
    desenho::Guardado guardado;
    try {
        guardado = lecamporelatorio(false);
    } catch (const std::exception &e) {
        erro("Erro ao gravar relatório " + textoerro(e));
        return;
    }
    if (guardado.texto.isEmpty() && guardado.alheio) avisaalheio();
    // A new layout starts from the template, with the first statement's columns; a design
    // given up takes the copy away again, so the report prints as it did before
    bool copiado = false;
    if (!QFile::exists(tcaminhorelatorio)) {
        const ResultadoArquivo r =
            gravaarquivo(tcaminhorelatorio, desenho::modelo(sqlrelatorio).toUtf8());
        if (!r) {
            erro("Erro ao gravar relatório " + r.erro);
            return;
        }
        copiado = true;
    }
    // The sets hold pointers to this window's datasets, not copies. The designer is modal and
    // local to this method, so the datasets outlive it; they must not be reopened while it is up.
    std::vector<desenho::Conjunto> conjuntos;
    const QStringList nomes = desenho::nomesconjuntos();
    for (size_t i = 0; i < 10; ++i)
        conjuntos.push_back({nomes[int(i)], &sqlrelatorios[i]});
    QString texto;
    {
        // The block closes the file before the designer opens, as the designer writes to the same
        // path.
        QFile f(tcaminhorelatorio);
        if (f.open(QIODevice::ReadOnly)) texto = QString::fromUtf8(f.readAll());
    }
    // A trial only, its report thrown away: the operator learns what is wrong with the text, and
    // the designer opens all the same so that the text can be put right.
    try {
        desenho::monta(texto, conjuntos);
    } catch (const std::exception &e) {
        aviso(mensagemerro(e));
    }
    Tfdesenho designer(tcaminhorelatorio, conjuntos, this);
    designer.texto->setPlainText(texto);
    if (mostramodal(designer) == QDialog::Accepted) {
        tcaminhorelatorio = designer.arquivo;
        // The table receives what the designer left on the disk, read back from the file, so both
        // hold the same text.
        QFile f(tcaminhorelatorio);
        if (f.open(QIODevice::ReadOnly)) texto = QString::fromUtf8(f.readAll());
        if (!gravabanco("update instrucoesexporta set " + guardado.coluna() + '=' + quoted(texto) +
                        " where codigo=" + QString::number(numero())))
            erro("Erro ao gravar relatório " + ultimafalhagravacao());
    } else if (copiado) {
        QFile::remove(tcaminhorelatorio);
    }
    pesquisarClick();
}

// Prints the rows of the last run, by the report's layout when there is one and as a plain listing
// otherwise. A missing name, statement or row ends it with a message. The report is saved before
// the layout is fetched, because both the file name and the query need its code.
void Tfexpcampos::imprime()
{
    if (tnome->text().trimmed().isEmpty()) {
        aviso(QStringLiteral("Para gerar um relatório você tem que dar um nome a ele"));
        tnome->setFocus();
        return;
    }
    if (tcomandos[0]->toPlainText().trimmed().isEmpty()) {
        aviso(QStringLiteral("Escreva uma instrução Sql válida"));
        tcomandos[0]->setFocus();
        return;
    }
    // The first box is not blank at this point, so an empty comando[0] means that gerar has not
    // read it yet: the report is run now.
    if (comando[0].isEmpty()) pesquisarClick();
    if (!cliconsulta.active() || cliconsulta.isEmpty()) {
        aviso(QStringLiteral("Não há dados para gerar o relatório"));
        return;
    }
    if (numero() == 0)
        tcodigo->setText(QString::number(
            Pgenerator(QStringLiteral("GEN_INSTRUCOESEXPORTA_ID"), QStringLiteral("codigo"))));
    salva();
    tcaminhorelatorio = caminho(arquivodesenho(dadoloja(QStringLiteral("cnpj")), numero()));
    desenho::Guardado guardado;
    try {
        // With true the direct print box is set again from the table, and that value decides below
        // between the printer and the preview.
        guardado = lecamporelatorio(true);
    } catch (const std::exception &e) {
        aviso("Erro ao imprimir relatório: " + textoerro(e));
        return;
    }
    // The report's layout; a layout only another program renders, or none, the listing
    if (guardado.texto.isEmpty() && guardado.alheio) {
        avisaalheio();
    } else if (QFile::exists(tcaminhorelatorio)) {
        QFile f(tcaminhorelatorio);
        QString texto;
        if (f.open(QIODevice::ReadOnly)) texto = QString::fromUtf8(f.readAll());
        imprimelayout(texto, imprimedireto->isChecked());
        return;
    }
    imprimelistagem();
}

// Joins the layout text with the ten datasets and prints one copy on the current printer, or opens
// the preview when direto is false. An error in the text or while printing ends in a message and
// goes no further.
void Tfexpcampos::imprimelayout(const QString &texto, bool direto)
{
    try {
        std::vector<desenho::Conjunto> conjuntos;
        const QStringList nomes = desenho::nomesconjuntos();
        for (size_t i = 0; i < 10; ++i)
            conjuntos.push_back({nomes[int(i)], &sqlrelatorios[i]});
        relatorio::Relatorio r = desenho::monta(texto, conjuntos);
        // the trade name goes in before the pages are made, so a direct print carries it too
        if (relatorio::Controle *c = r.controle(QStringLiteral("nomecabecalho")))
            c->texto = dadoloja(QStringLiteral("fantasia"));
        if (direto) {
            QPrinter impressora(QPrinter::HighResolution);
            servicoimpressao().apontaimpressora(impressoracorrente(), impressora);
            r.imprime(impressora, 1);
        } else {
            r.previa(this, [](QDialog &d) { return mostramodal(d); });
        }
    } catch (const std::exception &e) {
        aviso(mensagemerro(e));
    }
}

// The answer of the Tftela dialog decides: 1 prints, 2 previews, and any other value, such as 0
// from a dialog given up, does nothing. The listing takes its rows from cliconsulta, the same ones
// the grid shows.
void Tfexpcampos::imprimelistagem()
{
    try {
        Tftela tela;
        tipo = uint32_t(mostramodal(tela));
        Tfrelgera listagem(cliconsulta);
        listagem.cabecalho = tnome->text();
        if (tipo == 1) {
            QPrinter impressora(QPrinter::HighResolution);
            servicoimpressao().apontaimpressora(impressoracorrente(), impressora);
            // At least one copy comes out: a setting of 0 prints 1, a setting of 3 prints 3.
            listagem.RLReport1.imprime(impressora, std::max(1, geral->numcopiasimpressao));
        } else if (tipo == 2) {
            listagem.RLReport1.previa(this, [](QDialog &d) { return mostramodal(d); });
        }
    } catch (const std::exception &e) {
        aviso("Erro ao imprimir relatório: " + textoerro(e));
    }
}

// Prints the layout that desenhoaolado finds for arquivo, one copy and with no preview, over the
// datasets as the last run left them. When that layout cannot be opened the reason goes to the log
// and the operator sees nothing. Unlike imprimelayout it catches no exception: an invalid layout
// or a printing failure reaches the caller.
void Tfexpcampos::imprimedesenho(const QString &arquivo)
{
    const QString layout = desenhoaolado(arquivo);
    QFile f(layout);
    if (!f.open(QIODevice::ReadOnly)) {
        gravalog("Desenho de relatório não impresso, sem o desenho do balcão " + layout + ": " +
                 arquivo);
        return;
    }
    std::vector<desenho::Conjunto> conjuntos;
    const QStringList nomes = desenho::nomesconjuntos();
    for (size_t i = 0; i < 10; ++i)
        conjuntos.push_back({nomes[int(i)], &sqlrelatorios[i]});
    relatorio::Relatorio r = desenho::monta(QString::fromUtf8(f.readAll()), conjuntos);
    if (relatorio::Controle *c = r.controle(QStringLiteral("nomecabecalho")))
        c->texto = dadoloja(QStringLiteral("fantasia"));
    QPrinter impressora(QPrinter::HighResolution);
    servicoimpressao().apontaimpressora(impressoracorrente(), impressora);
    r.imprime(impressora, 1);
}
