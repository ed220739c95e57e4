/*
 * Moves stock from one store to others and, on a second tab, records a blind count of a transfer.
 * Both grids share their key handling: Enter reaches gradeEnter, which has mostra resolve a code
 * or check a quantity and calcula refresh the totals, while Enter on an empty code saves. The
 * store columns are built from the chosen origin by crialojasnagrade, and saving reads each store
 * back from its column heading. Lookups leave their choice in the global retornoconsulta and their
 * kind in movimentacao, from which FormActivate decides where the value goes. m_abrindo keeps the
 * combo and tab handlers quiet while the code itself changes those widgets.
 */
#include "utrans.h"

#include "telas.h"
#include "transferencia.h"
#include "urel118.h"

#include "core/consultatabela.h"
#include "core/dataset.h"
#include "core/dialogos.h"
#include "core/dispositivos.h"
#include "core/entrada.h"
#include "core/erros.h"
#include "core/filas.h"
#include "core/gravacao.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/numeracao.h"
#include "core/parametros.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/u_tela.h"
#include "core/u_valida.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "core/widgets/speedbutton.h"
#include "saledialogs/ugrade.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <memory>

using namespace transferencia;

Tftrans *ftrans = nullptr;

namespace {

// The positions of these six fixed columns are used as plain numbers throughout: 0 is the code, 3
// the unit, 5 the stock here but the counted quantity in the other grid. The store columns follow
// from 6.
const QStringList cabecalhos = {"Codigo", "Descrição do Produto", "Marca", "Und", "REF", "Estoque"};
const QStringList cabecalhosconferencia = {
    "Codigo", "Descrição do Produto", "Marca", "Und", "EAN", "Quantidade"};

QString itens(int n)
{
    return QString::number(n) + (n == 1 ? " ítem" : " ítens");
}

// Shared by instrucaoconsulta and instrucaobase, so the filtered statement and the base one return
// the same columns.
const QString colunasentradas = QStringLiteral(
    "fec_entradas.numero,fec_entradas.documento,fec_entradas.fornecedor,forneced.nome,"
    "fec_entradas.valor_nota,fec_entradas.codloja,fec_entradas.lojaorigem,"
    "fec_entradas.lojadestino,fec_entradas.data_entrada,fec_entradas.natureza_operacao,"
    "fec_entradas.tipo_entrada");
const QString deentradas = QStringLiteral(
    " from fec_entradas left join forneced on forneced.codigo=fec_entradas.fornecedor");

// The lookup of the entries of one kind, the last 50 first; the chosen number comes back in
// retornoconsulta.
void consultaentradas(const QString &condicao)
{
    // Firebird takes the row limit right after SELECT and the other servers at the end of the
    // statement, so both ends depend on this flag. condicao is glued in as it is and must bring
    // its own leading space and WHERE.
    const bool firebird = geral->tipobancodedados == 1;
    instrucaoconsulta = (firebird ? "select first 50 " : "select ") + colunasentradas + deentradas +
                        condicao +
                        (firebird ? " order by numero desc" : " order by numero desc LIMIT 50 ");
    instrucaobase = (firebird ? "select first 50 " : "select ") + colunasentradas + deentradas;
    campopadraoconsulta = QStringLiteral("NUMERO");
    try {
        criaconsulta();
        mostraconsulta();
    } catch (const std::exception &) {
        erro(QStringLiteral("Erro ao tentar exibir o formulário!!"));
    }
}

// The editor of a grid's cell: Enter hands the text typed to the cell at once and goes on to
// the grid, which searches the code or moves on with what was typed (left to itself the
// editor would give its text only after the grid had acted on the empty cell). In a quantity
// column a text that is no number starts again from "0" at the next key, which goes no
// further; the space bar types nothing.
//
// With `numeros`, a quantity cell shows its number as the store reads it, with thousands dots
// and three decimals, to the right; the selected cell shows what was typed.
class EditorCelula : public QStyledItemDelegate
{
public:
    // The first quantity column comes as a function because crialojasnagrade sets comecolojas
    // after the delegate has been built; a number copied here could go stale. The grid is the
    // delegate's parent and deletes it.
    EditorCelula(QTableWidget *grade, std::function<int()> primeiraquantidade, bool numeros = false)
        : QStyledItemDelegate(grade)
        , m_grade(grade)
        , m_primeira(std::move(primeiraquantidade))
        , m_numeros(numeros)
    {}

protected:
    void initStyleOption(QStyleOptionViewItem *opcao, const QModelIndex &indice) const override
    {
        // Only the painted copy of the text is changed. The item keeps what was typed, and that is
        // what calcula and the saving code parse.
        QStyledItemDelegate::initStyleOption(opcao, indice);
        if (!m_numeros || indice.column() < m_primeira() || (opcao->state & QStyle::State_Selected))
            return;
        bool valido = false;
        const Money q = quantidade(opcao->text, &valido);
        // An empty cell is left blank, so a store that gets nothing can be told from one where a
        // number was entered.
        if (!valido || opcao->text.trimmed().isEmpty()) return;
        opcao->text = q.format(3, true);
        opcao->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    }

    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        auto *editor = qobject_cast<QLineEdit *>(objeto);
        if (!editor || evento->type() != QEvent::KeyPress)
            return QStyledItemDelegate::eventFilter(objeto, evento);
        const int tecla = static_cast<QKeyEvent *>(evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            // The text is committed before the editor is closed, so the cell already holds it when
            // Enter reaches the grid. Returning false is what lets the key travel on.
            emit commitData(editor);
            emit closeEditor(editor);
            return false;
        }
        if (tecla == Qt::Key_Space) return true;
        if (m_grade->currentColumn() >= m_primeira()) {
            bool valido = false;
            // The filter runs before the line edit takes the key, so the text tested is the one
            // from before this keystroke. That is why a bad text is noticed one key late.
            quantidade(editor->text(), &valido);
            if (!valido) {
                editor->setText(QStringLiteral("0"));
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(objeto, evento);
    }

private:
    QTableWidget *m_grade;
    std::function<int()> m_primeira;
    bool m_numeros;
};

} // namespace

Tftrans::Tftrans(QWidget *parent)
    : QDialog(parent)
{
    ftrans = this;
    setObjectName(QStringLiteral("ftrans"));
    setWindowTitle(QStringLiteral("Transferência entre lojas"));
    // Esc acts when it comes up, also in a field
    soltasnoformulario(*this);
    auto *raiz = new QVBoxLayout(this);
    titulo = telas::titulo(this, QStringLiteral("Transferência entre lojas"));
    raiz->addWidget(titulo);
    PageControl1 = new QTabWidget(this);
    raiz->addWidget(PageControl1, 1);
    montatransferencia();
    montaconferencia();
    // the names the probe of the running till reports
    lojaorigem->setObjectName(QStringLiteral("lojaorigem"));
    apenaspara->setObjectName(QStringLiteral("apenaspara"));
    tfornecedor->setObjectName(QStringLiteral("tfornecedor"));
    grade->setObjectName(QStringLiteral("grade"));
    grade_totalizacao->setObjectName(QStringLiteral("grade_totalizacao"));
    grade1->setObjectName(QStringLiteral("grade1"));
    tnumero->setObjectName(QStringLiteral("tnumero"));
    tnumeroentrada->setObjectName(QStringLiteral("tnumeroentrada"));
    bfinaliza->setObjectName(QStringLiteral("bfinaliza"));
    bimprimir->setObjectName(QStringLiteral("bimprimir"));
    b10->setObjectName(QStringLiteral("b10"));
    b11->setObjectName(QStringLiteral("b11"));
    b12->setObjectName(QStringLiteral("b12"));
    b13->setObjectName(QStringLiteral("b13"));
    bsai = new TSpeedButton(QStringLiteral("Voltar"), this);
    raiz->addWidget(bsai);
    connect(bsai, &QPushButton::clicked, this, &QWidget::close);
    // Refused where the column is there already.
    if (geral)
        (void)gravabanco(QStringLiteral("alter table fec_entradas add numeroorigem integer"));
    resize(1100, 700);
}

Tftrans::~Tftrans()
{
    // Only the dialog that ftrans points to clears it: if another one has been created since,
    // destroying the older must not take away the newer one's pointer.
    if (ftrans == this) ftrans = nullptr;
}

// Creates the widgets before connecting any signal, since the handlers reach across to other
// widgets of the tab. The combos report changes made by the program as well as by the user, hence
// the m_abrindo test in front of their handlers.
void Tftrans::montatransferencia()
{
    TabSheet2 = new QWidget;
    auto *g = new QGridLayout(TabSheet2);
    lojaorigem = new QComboBox(TabSheet2);
    apenaspara = new QComboBox(TabSheet2);
    tfornecedor = telas::edita(TabSheet2, 6);
    tnomefornecedor = new QLabel(TabSheet2);
    p2 = new TSpeedButton(QStringLiteral("..."), TabSheet2);
    L1 = new QLabel(TabSheet2);
    L2 = new QLabel(TabSheet2);
    L3 = new QLabel(TabSheet2);
    g->addWidget(new QLabel(QStringLiteral("Loja de origem:"), TabSheet2), 0, 0);
    g->addWidget(lojaorigem, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Apenas para:"), TabSheet2), 0, 2);
    g->addWidget(apenaspara, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("Fornecedor:"), TabSheet2), 1, 0);
    g->addWidget(tfornecedor, 1, 1);
    g->addWidget(p2, 1, 2);
    g->addWidget(tnomefornecedor, 1, 3);
    auto *entrada = new QHBoxLayout;
    entrada->addWidget(new QLabel(QStringLiteral("Nº da entrada:"), TabSheet2));
    entrada->addWidget(L1);
    entrada->addWidget(new QLabel(QStringLiteral("Nº NF:"), TabSheet2));
    entrada->addWidget(L2);
    entrada->addWidget(new QLabel(QStringLiteral("Data:"), TabSheet2));
    entrada->addWidget(L3);
    entrada->addStretch();
    g->addLayout(entrada, 2, 0, 1, 4);
    titulodescricao = new QLabel(TabSheet2);
    titulodescricao->setFont(telas::fontepontos(12, true));
    g->addWidget(titulodescricao, 3, 0, 1, 4);
    grade = telas::grade(TabSheet2, 6);
    grade->setHorizontalHeaderLabels(cabecalhos);
    grade->setItemDelegate(new EditorCelula(
        grade, [this] { return comecolojas; }, true));
    // The dialog filters the grid's keys so that Enter, Delete, F2 and the arrows follow its own
    // rules before the table widget can apply its usual ones.
    grade->installEventFilter(this);
    g->addWidget(grade, 4, 0, 1, 4);
    // A one-row grid holding the totals under the main one. crialojasnagrade gives it the same
    // number of columns, so column c here totals column c above; the header is hidden because the
    // main grid already carries the headings.
    grade_totalizacao = telas::grade(TabSheet2, 6);
    grade_totalizacao->horizontalHeader()->setVisible(false);
    grade_totalizacao->setRowCount(1);
    grade_totalizacao->setMaximumHeight(40);
    grade_totalizacao->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->addWidget(grade_totalizacao, 5, 0, 1, 4);
    painelquantidade = new QLabel(TabSheet2);
    g->addWidget(painelquantidade, 6, 0);
    pnl_botoes = new QWidget(TabSheet2);
    auto *botoes = new QHBoxLayout(pnl_botoes);
    bcarrega = new TSpeedButton(QStringLiteral("Carrega entradas"), pnl_botoes);
    bcarrega1 = new TSpeedButton(QStringLiteral("Carrega Transferências"), pnl_botoes);
    bultimaentrada = new TSpeedButton(QStringLiteral("Carrega última entrada"), pnl_botoes);
    blimpar = new TSpeedButton(QStringLiteral("Limpar"), pnl_botoes);
    bimprimir = new TSpeedButton(QStringLiteral("Imprimir"), pnl_botoes);
    bfinaliza = new TSpeedButton(QStringLiteral("&Salvar Transferência"), pnl_botoes);
    for (QWidget *w : {bcarrega, bcarrega1, bultimaentrada, blimpar, bimprimir, bfinaliza})
        botoes->addWidget(w);
    g->addWidget(pnl_botoes, 7, 0, 1, 4);
    prela = new QWidget(TabSheet2);
    auto *rela = new QHBoxLayout(prela);
    b1 = new TSpeedButton(QStringLiteral("Impressão simplificada"), prela);
    b2 = new TSpeedButton(QStringLiteral("Impressão completa (C/preços"), prela);
    b3 = new TSpeedButton(QStringLiteral("Sair"), prela);
    for (QWidget *w : {b1, b2, b3})
        rela->addWidget(w);
    prela->hide();
    g->addWidget(prela, 8, 0, 1, 4);
    g->setRowStretch(4, 1);
    PageControl1->addTab(TabSheet2, QStringLiteral("Transferência por loja"));

    connect(lojaorigem, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_abrindo) lojaorigemChange();
    });
    connect(apenaspara, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_abrindo) apenasparaChange();
    });
    tfornecedor->installEventFilter(this);
    // editingFinished comes on Enter and again when the focus leaves, so the modified flag
    // restricts the lookup to a code the user really changed. It is lowered before the call
    // because a message box opened by tfornecedorExit takes the focus and may raise the signal
    // again.
    connect(tfornecedor, &QLineEdit::editingFinished, this, [this] {
        if (tfornecedor->isModified()) {
            tfornecedor->setModified(false);
            tfornecedorExit();
        }
    });
    // the row under the cursor, named above the grid
    connect(grade, &QTableWidget::currentCellChanged, this,
            [this] { descreve(grade, titulodescricao); });
    // Also runs for cells written by poe, so the description above the grid appears as soon as
    // mostra fills the row. Changes in other rows are ignored.
    connect(grade, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *i) {
        if (i->row() == grade->currentRow()) descreve(grade, titulodescricao);
    });
    // only the code and the store columns are typed in: a click beside them goes to the code
    connect(grade, &QTableWidget::cellClicked, this, [this](int linha, int coluna) {
        if (coluna > 0 && coluna < comecolojas) grade->setCurrentCell(linha, 0);
    });
    connect(p2, &QPushButton::clicked, this, [this] { p2Click(); });
    connect(bcarrega, &QPushButton::clicked, this, [this] { bcarregaClick(); });
    connect(bcarrega1, &QPushButton::clicked, this, [this] { bcarrega1Click(); });
    connect(bultimaentrada, &QPushButton::clicked, this, [this] { bultimaentradaClick(); });
    connect(blimpar, &QPushButton::clicked, this, [this] { limpar(grade); });
    connect(bfinaliza, &QPushButton::clicked, this, [this] { bfinalizaClick(); });
    connect(bimprimir, &QPushButton::clicked, this, [this] { bimprimirClick(); });
    connect(b1, &QPushButton::clicked, this, [this] { b1Click(); });
    connect(b2, &QPushButton::clicked, this, [this] { b2Click(); });
    connect(b3, &QPushButton::clicked, prela, &QWidget::hide);
}

// The count's quantity column is fixed at 5, unlike the transfer's store columns, so its delegate
// is given a constant. It also leaves the number as typed, without the thousands format.
void Tftrans::montaconferencia()
{
    TabSheet4 = new QWidget;
    auto *g = new QGridLayout(TabSheet4);
    tnumero = telas::edita(TabSheet4, 10);
    tnumero->setReadOnly(true);
    tnumeroentrada = telas::edita(TabSheet4, 10);
    b11 = new TSpeedButton(QStringLiteral("..."), TabSheet4);
    b11->setToolTip(QStringLiteral("Procure transferências pra essa loja"));
    tnomevendedor = new QLabel(TabSheet4);
    g->addWidget(new QLabel(QStringLiteral("Nº conferência:"), TabSheet4), 0, 0);
    g->addWidget(tnumero, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Nº da transferência:"), TabSheet4), 0, 2);
    g->addWidget(tnumeroentrada, 0, 3);
    g->addWidget(b11, 0, 4);
    g->addWidget(tnomevendedor, 0, 5);
    titulodescricao1 = new QLabel(TabSheet4);
    titulodescricao1->setFont(telas::fontepontos(12, true));
    g->addWidget(titulodescricao1, 1, 0, 1, 6);
    grade1 = telas::grade(TabSheet4, 6);
    grade1->setHorizontalHeaderLabels(cabecalhosconferencia);
    grade1->setItemDelegate(new EditorCelula(grade1, [] { return 5; }));
    grade1->installEventFilter(this);
    g->addWidget(grade1, 2, 0, 1, 6);
    painelquantidade1 = new QLabel(TabSheet4);
    g->addWidget(painelquantidade1, 3, 0);
    b10 = new TSpeedButton(QStringLiteral("Criar conferência"), TabSheet4);
    b12 = new TSpeedButton(QStringLiteral("Salvar conferência"), TabSheet4);
    b13 = new TSpeedButton(QStringLiteral("Finalizar conferência"), TabSheet4);
    // Stays hidden until calcula finds a product in the count grid.
    b13->hide();
    auto *botoes = new QHBoxLayout;
    for (QWidget *w : {b10, b12, b13})
        botoes->addWidget(w);
    g->addLayout(botoes, 4, 0, 1, 6);
    g->setRowStretch(2, 1);
    PageControl1->addTab(TabSheet4, QStringLiteral("Conferência cega"));

    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (!m_abrindo) PageControl1Change();
    });
    connect(tnumeroentrada, &QLineEdit::editingFinished, this, [this] {
        if (tnumeroentrada->isModified()) {
            tnumeroentrada->setModified(false);
            tnumeroentradaExit();
        }
    });
    // the row under the cursor, named above the grid: the counter sees what the scan took
    connect(grade1, &QTableWidget::currentCellChanged, this,
            [this] { descreve(grade1, titulodescricao1); });
    connect(grade1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *i) {
        if (i->row() == grade1->currentRow()) descreve(grade1, titulodescricao1);
    });
    // counting by scan: a click elsewhere on the row brings the cursor back to the code
    connect(grade1, &QTableWidget::cellClicked, this, [this](int linha, int coluna) {
        // With habilitaquantidade on, the click is left alone so that the quantity can be reached
        // and typed.
        if (coluna > 0 && !habilitaquantidade) grade1->setCurrentCell(linha, 0);
    });
    connect(b10, &QPushButton::clicked, this, [this] { b10Click(); });
    connect(b11, &QPushButton::clicked, this, [this] { b11Click(); });
    connect(b12, &QPushButton::clicked, this, [this] { b12Click(); });
    connect(b13, &QPushButton::clicked, this, [this] { b13Click(); });
}

// ---- cells ----

QString Tftrans::celula(QTableWidget *g, int linha, int coluna) const
{
    // A table cell has no item until something is written to it, so a null item reads as empty
    // text and callers need no test of their own.
    const QTableWidgetItem *i = g->item(linha, coluna);
    return i ? i->text() : QString();
}

void Tftrans::poe(QTableWidget *g, int linha, int coluna, const QString &texto)
{
    // An existing item is reused; otherwise a new one is created and the grid takes ownership of
    // it. Either way itemChanged is raised, which refreshes the description when the row is the
    // current one.
    if (QTableWidgetItem *i = g->item(linha, coluna))
        i->setText(texto);
    else
        g->setItem(linha, coluna, new QTableWidgetItem(texto));
}

void Tftrans::descreve(QTableWidget *g, QLabel *linhadescricao)
{
    // a tab barred to the user keeps saying so
    if (!g->isEnabled() && !linhadescricao->text().isEmpty()) return;
    const int linha = g->currentRow();
    const QString codigo = linha < 0 ? QString() : celula(g, linha, 0).trimmed();
    linhadescricao->setText(codigo.isEmpty() ? QString()
                                             : codigo + " - " + celula(g, linha, 1).trimmed());
}

// A row counts as a product when its code is filled. The blank row kept at the end for the next
// code is therefore left out, as is a row that holds a quantity but no code.
int Tftrans::linhasdeproduto(QTableWidget *g) const
{
    int n = 0;
    for (int l = 0; l < g->rowCount(); ++l)
        if (!celula(g, l, 0).trimmed().isEmpty()) ++n;
    return n;
}

int Tftrans::lojaescolhida() const
{
    // A legend such as "3  - Centro" is longer than two characters and passes unchanged. The
    // padding matters for an empty combo, whose text becomes "00".
    return lojadalegenda(lojaorigem->currentText().rightJustified(2, u'0'));
}

// ---- showing ----

void Tftrans::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Running FormShow then would wipe a transfer half typed.
    if (!e->spontaneous()) FormShow();
}

void Tftrans::FormShow()
{
    // Filling the combo changes its current index, which would otherwise run lojaorigemChange for
    // a store nobody chose.
    m_abrindo = true;
    habilitaquantidade = parametroligado(geral->clientparam2, QStringLiteral("PARAM200"));
    PageControl1->setCurrentWidget(TabSheet2);
    tnentrada = 0;
    retornoconsulta.clear();
    nomeslojas.fill({});
    lojaorigem->clear();
    numlojas = 0;
    try {
        Dataset d(&geral->conexao);
        d.open(traduzsql(QStringLiteral("select coalesce(CODIGO,1) as CODIGO,coalesce(APELIDO,'') "
                                        "as APELIDO from LOJAS order by CODIGO")));
        for (d.first(); !d.eof(); d.next()) {
            const int c = d.fieldByName("CODIGO").asInteger();
            const QString apelido = d.fieldByName("APELIDO").asString();
            // The number is padded to two characters so that the names line up: store 3 gives "3
            // - Centro" and store 12 gives "12 - Norte".
            lojaorigem->addItem((QString::number(c) + "  ").left(2) + " - " + apelido);
            // Slot c belongs to store c, so only codes from 1 to 100 have a place.
            // crialojasnagrade takes the column headings from these slots.
            if (c >= 1 && c <= 100) nomeslojas[size_t(c)] = QString::number(c) + " - " + apelido;
            ++numlojas;
        }
    } catch (const std::exception &e) {
        erro("Erro ao ler as lojas: " + textoerro(e));
    }
    // A combo selects its first item once it is filled; clearing that makes the operator name the
    // origin.
    lojaorigem->setCurrentIndex(-1);
    // A table of older versions, gone already on most stations.
    (void)gravabanco(QStringLiteral("drop table transflojas"));
    if (numlojas == 1) {
        aviso(QStringLiteral("Esse módulo só funciona para multi-lojas"));
        pnl_botoes->setEnabled(false);
    }
    // From here on the number leaves out the origin: with 4 stores it becomes 3.
    numlojas -= 1;
    limpar(grade);
    limpar(grade1);
    // No product can be typed until crialojasnagrade knows the origin and has built the store
    // columns.
    grade->setEnabled(false);
    m_abrindo = false;
    lojaorigem->setFocus();
    if (vemprodutos) {
        // The origin is set with the handlers quiet and the columns are then built by a direct
        // call, which leaves the "Apenas para" combo unfilled in this mode.
        m_abrindo = true;
        for (int i = 0; i < lojaorigem->count(); ++i)
            if (lojadalegenda(lojaorigem->itemText(i)) == geral->codigogeraldaloja) {
                lojaorigem->setCurrentIndex(i);
                break;
            }
        m_abrindo = false;
        crialojasnagrade();
        bcarrega->setEnabled(false);
        bcarrega1->setEnabled(false);
        bultimaentrada->setEnabled(false);
        if (grade->isEnabled()) {
            poe(grade, 0, 0, codigo);
            poe(grade, 0, 1, descricao);
            poe(grade, 0, 2, marca);
            poe(grade, 0, 3, unidade);
            poe(grade, 0, 4, referencia);
            // The second row matters: bfinalizaClick refuses a grid of a single row, so without it
            // this prefilled product could not be saved as it stands.
            grade->setRowCount(2);
            calcula();
            // Enter on the code searches it, as for any product typed: its stock comes up
            grade->setCurrentCell(0, 0);
            grade->setFocus();
        }
    }
    // The access checks come last because limpar empties the labels that carry the refusal. While
    // a tab is disabled its grid is too, and descreve then leaves the text in place. With both
    // accesses denied, the count tab ends in front, disabled.
    if (!parametroligado(geral->clientparam3, QStringLiteral("ACESSO142"))) {
        TabSheet4->setEnabled(false);
        titulodescricao1->setText(QStringLiteral("Você não tem acesso a esse módulo"));
    }
    if (!parametroligado(geral->clientparam2, QStringLiteral("ACESSO126"))) {
        TabSheet2->setEnabled(false);
        titulodescricao->setText(QStringLiteral("Você não tem acesso a esse módulo"));
        titulo->setText(QStringLiteral("Conferência cega"));
        PageControl1->setCurrentWidget(TabSheet4);
    }
}

void Tftrans::crialojasnagrade()
{
    // Cutting back to the six fixed columns throws away the old store columns together with their
    // quantities, so figures typed for one set of stores never land under another.
    grade->setColumnCount(6);
    grade_totalizacao->setColumnCount(6);
    grade->setHorizontalHeaderLabels(cabecalhos);
    codigogeraldaloja = lojaescolhida();
    // without an origin there is nothing to spread and no column to build
    if (lojaorigem->currentIndex() < 0 || codigogeraldaloja == 0) {
        grade->setEnabled(false);
        return;
    }
    // With stores 1, 2 and 3 and origin 1: opened for a product, the columns are 1, 2 and 3, the
    // origin included; with "Apenas para" at 3, just 3; otherwise 2 and 3.
    QList<int> lojas;
    if (vemprodutos) {
        for (int c = 1; c <= 100; ++c)
            if (!nomeslojas[size_t(c)].trimmed().isEmpty()) lojas << c;
    } else if (!apenaspara->currentText().trimmed().isEmpty()) {
        lojas << lojadalegenda(apenaspara->currentText());
    } else {
        for (int c = 1; c <= 100; ++c)
            if (!nomeslojas[size_t(c)].trimmed().isEmpty() && c != codigogeraldaloja) lojas << c;
    }
    for (int c : lojas) {
        const int coluna = grade->columnCount();
        // The heading is cut to ten characters, "12 - CENTRO NORTE" becoming "12 - CENTR". The
        // number in front survives the cut, and it is what calcula and bfinalizaClick read to know
        // the column's store.
        grade->setColumnCount(coluna + 1);
        grade->setHorizontalHeaderItem(
            coluna, new QTableWidgetItem(nomeslojas[size_t(c)].trimmed().left(10)));
    }
    grade_totalizacao->setColumnCount(grade->columnCount());
    poe(grade_totalizacao, 0, 1, QStringLiteral("TOTALIZAÇÃO"));
    grade->setEnabled(true);
    comecolojas = 6;
    // With two store columns the grid has 8, so the stores run from 6 to 7. mostra, the saving
    // loop and the delegate depend on these two bounds.
    ultcoluna = grade->columnCount() - 1;
    // tfornecedorExit locks the field once a supplier is found; choosing an origin opens it again.
    tfornecedor->setEnabled(true);
}

void Tftrans::lojaorigemChange()
{
    // Refilling the combo would fire apenasparaChange, which rebuilds the columns and takes the
    // focus to the grid in the middle of this work.
    m_abrindo = true;
    apenaspara->clear();
    // The blank first choice stands for all the other stores.
    apenaspara->addItem(QString());
    for (int i = 0; i < lojaorigem->count(); ++i)
        if (i != lojaorigem->currentIndex()) apenaspara->addItem(lojaorigem->itemText(i));
    apenaspara->setCurrentIndex(0);
    m_abrindo = false;
    if (lojaorigem->currentText().isEmpty()) return;
    crialojasnagrade();
}

void Tftrans::apenasparaChange()
{
    crialojasnagrade();
    grade->setFocus();
}

// ---- lookups ----

void Tftrans::FormActivate()
{
    const QString chave = retornoconsulta.trimmed();
    if (chave.isEmpty()) return;
    // Cleared before the value is used, because the handlers can open a further lookup, such as
    // the variant picker in mostra, that returns through the same global.
    retornoconsulta.clear();
    if (movimentacao == QLatin1String("CONSULTA_PRODUTO")) {
        QTableWidget *g = PageControl1->currentWidget() == TabSheet4 ? grade1 : grade;
        // With no current row the index is -1, so the code goes to the first row. gradeEnter then
        // treats it as if it had been typed and confirmed with Enter.
        poe(g, std::max(0, g->currentRow()), 0, chave);
        gradeEnter(g);
    } else if (movimentacao == QLatin1String("CONSULTA_FORNECEDOR")) {
        tfornecedor->setText(chave);
        tfornecedorExit();
    } else if (movimentacao == QLatin1String("CONSULTA_FECENTRADAS1")) {
        tnumeroentrada->setText(chave);
        tnumeroentradaExit();
    } else if (movimentacao == QLatin1String("CONSULTA_FECENTRADAS")) {
        carregaentrada(chave.toInt());
    }
}

void Tftrans::tfornecedorExit()
{
    // An empty field, or text that is no number, gives 0 and counts as no supplier: the name is
    // cleared and no message appears.
    const int c = tfornecedor->text().trimmed().toInt();
    tnomefornecedor->clear();
    if (c == 0) return;
    try {
        geral->clientfornec.open("select codigo,nome from forneced where codigo=" +
                                 QString::number(c));
        if (geral->clientfornec.isEmpty()) {
            erro(QStringLiteral("Fornecedor não encontrado"));
            tfornecedor->clear();
            tfornecedor->setFocus();
            return;
        }
        tfornecedor->setText(QString::number(c));
        tnomefornecedor->setText(geral->clientfornec.fieldByName("nome").asString());
        tfornecedor->setEnabled(false);
        grade->setFocus();
    } catch (const std::exception &e) {
        erro("Erro ao ler o fornecedor: " + textoerro(e));
    }
}

void Tftrans::p2Click()
{
    const QString campos = QStringLiteral(
        "select codigo,nome,fantasia,cidade,bairro,uf,cnpj,inscricao,cpf,email,contato from "
        "FORNECED");
    // The lookup opens on a code no supplier is expected to have, so it starts empty, while
    // instrucaobase holds the same columns without a filter.
    instrucaoconsulta = campos + " where codigo=-999999";
    instrucaobase = campos;
    movimentacao = QStringLiteral("CONSULTA_FORNECEDOR");
    try {
        criaconsulta();
        mostraconsulta();
    } catch (const std::exception &) {
        erro(QStringLiteral("Erro ao tentar exibir o formulário!!"));
    }
    // If the lookup was cancelled or could not open, retornoconsulta is blank and this does
    // nothing.
    FormActivate();
}

void Tftrans::bcarregaClick()
{
    // Stock entries and transfers share this kind, since both end in carregaentrada; what differs
    // is the tipo_entrada filter of the list.
    movimentacao = QStringLiteral("CONSULTA_FECENTRADAS");
    consultaentradas(" where fec_entradas.tipo_entrada=" +
                     quoted(QStringLiteral("ENTRADA NO ESTOQUE")));
    FormActivate();
}

void Tftrans::bcarrega1Click()
{
    movimentacao = QStringLiteral("CONSULTA_FECENTRADAS");
    consultaentradas(" where fec_entradas.tipo_entrada=" + quoted(QStringLiteral("TRANSFERENCIA")));
    FormActivate();
}

void Tftrans::bultimaentradaClick()
{
    try {
        Dataset d(&geral->conexao);
        // The highest number of any kind of entry, not just a transfer. An empty table gives 0,
        // which carregaentrada then looks up like any other number.
        d.open(QStringLiteral("select coalesce(max(numero),0) as numero from fec_entradas"));
        carregaentrada(d.fieldByName("numero").asInteger());
    } catch (const std::exception &e) {
        erro("Erro ao carregar a entrada: " + textoerro(e));
    }
}

void Tftrans::carregaentrada(int n)
{
    try {
        Dataset d(&geral->conexao);
        d.open("select numero,data_entrada,coalesce(codloja,1) as codloja,documento,"
               "coalesce(fornecedor,0) as fornecedor from fec_entradas where numero=" +
               QString::number(n));
        if (d.isEmpty()) {
            erro(QStringLiteral("Entrada não encontrada"));
            return;
        }
        // Has to come before the labels are filled, as limpar empties the number, document and
        // date shown above the grid.
        limpar(grade);
        tfornecedor->setText(d["fornecedor"].asString());
        if (!d["data_entrada"].isNull()) L3->setText(d["data_entrada"].asString());
        if (!d["documento"].isNull()) L2->setText(d["documento"].asString());
        L1->setText(QString::number(n));
        const int loja = d["codloja"].asInteger();
        // The store is selected with the handler quiet and lojaorigemChange is then called once by
        // hand. If the combo was already on that store no signal would come, and the columns would
        // not be rebuilt.
        m_abrindo = true;
        for (int i = 0; i < lojaorigem->count(); ++i)
            if (lojadalegenda(lojaorigem->itemText(i)) == loja) lojaorigem->setCurrentIndex(i);
        m_abrindo = false;
        lojaorigemChange();
        tnentrada = n;
        Dataset i(&geral->conexao);
        // The stock is that of the entry's own store, 0 where there is no record. The left joins
        // keep an item in the list even if its product has been deleted.
        i.open("select entradas.codigo_produto,produtos.descricao,produtos.unidade,"
               "coalesce(estoque.estoque,0) as qtestoque,produtos.marca,entradas.quantidade,"
               "produtos.referencia from entradas left join produtos on "
               "produtos.codigo=entradas.codigoprincipal left join estoque on "
               "estoque.codigo=entradas.codigo_produto and estoque.codloja=" +
               QString::number(loja) + " where entradas.numero=" + QString::number(n));
        // One row more than the items: the blank one takes the next code, and it lets
        // bfinalizaClick accept an entry with a single item.
        grade->setRowCount(i.recordCount() + 1);
        int l = 0;
        // Only the six fixed columns are filled. The store columns stay blank for the operator to
        // share the goods out.
        for (i.first(); !i.eof(); i.next(), ++l) {
            poe(grade, l, 0, i["codigo_produto"].asString());
            poe(grade, l, 1, i["descricao"].asString());
            poe(grade, l, 2, i["marca"].asString());
            poe(grade, l, 3, i["unidade"].asString());
            poe(grade, l, 4, i["referencia"].asString());
            poe(grade, l, 5, i["qtestoque"].asMoney().format(3, true));
        }
        calcula();
        grade->setCurrentCell(0, 0);
        grade->setFocus();
    } catch (const std::exception &e) {
        erro("Erro ao carregar a entrada: " + textoerro(e));
    }
    retornoconsulta.clear();
}

// ---- the grids ----

bool Tftrans::eventFilter(QObject *o, QEvent *e)
{
    if (o == tfornecedor && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(e)->key() == Qt::Key_F2) {
        p2Click();
        return true;
    }
    auto *g = qobject_cast<QTableWidget *>(o);
    if (g && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        const int coluna = g->currentColumn();
        if (enter(k->key())) {
            gradeEnter(g);
            return true;
        }
        if (k->key() == Qt::Key_Space) return true;
        if (k->key() == Qt::Key_F2 && coluna == 0) {
            movimentacao = QStringLiteral("CONSULTA_PRODUTO");
            QString saida;
            // This lookup returns its choice in a variable; copying it to retornoconsulta lets
            // FormActivate handle it like the others.
            consultatabela(QStringLiteral("produtos"), nullptr, saida);
            retornoconsulta = saida;
            FormActivate();
            return true;
        }
        if (k->key() == Qt::Key_Delete && g->currentRow() >= 0 &&
            !celula(g, g->currentRow(), 0).trimmed().isEmpty()) {
            // Emptying the code is what removes a product, as arruma keeps just the rows that have
            // one. Three products and the blank row become two and the blank row. With two rows or
            // fewer the emptied row simply stays, ready for another code.
            for (int c = 0; c < g->columnCount(); ++c)
                poe(g, g->currentRow(), c, QString());
            if (g->rowCount() > 2) arruma(1, g);
            calcula();
            g->setCurrentCell(g->currentRow(), 0);
            return true;
        }
        // the arrows bring the count back to its code; on the transfer they leave the
        // columns between the code and the stores for the code
        if ((k->key() == Qt::Key_Left || k->key() == Qt::Key_Right) &&
            (g == grade1 || coluna < comecolojas)) {
            g->setCurrentCell(g->currentRow(), 0);
            return true;
        }
        // a store cell holds a number, else it starts again from 0
        const int primeira = g == grade ? comecolojas : 5;
        if (coluna >= primeira && g->currentRow() >= 0) {
            bool valido = false;
            quantidade(celula(g, g->currentRow(), coluna), &valido);
            if (!valido) poe(g, g->currentRow(), coluna, QStringLiteral("0"));
        }
    }
    // an arrow that left the first store column for the stock goes on to the code
    if (o == grade && e->type() == QEvent::KeyRelease) {
        const int tecla = static_cast<QKeyEvent *>(e)->key();
        const int coluna = grade->currentColumn();
        if ((tecla == Qt::Key_Left || tecla == Qt::Key_Right) && coluna > 0 && coluna < comecolojas)
            grade->setCurrentCell(grade->currentRow(), 0);
    }
    return QDialog::eventFilter(o, e);
}

// Handles Enter for both grids, and FormActivate calls it for a code chosen in a lookup. In a
// quantity column mostra has already moved the cursor when it returns; in the code column the
// moving is done here, and only if the product was found.
void Tftrans::gradeEnter(QTableWidget *g)
{
    const int linha = g->currentRow();
    const int coluna = g->currentColumn();
    if (linha < 0) return;
    // The count is saved this way only with two rows or more, so Enter on a fresh, empty count
    // does nothing.
    if (celula(g, linha, 0).trimmed().isEmpty() && coluna == 0) {
        // Enter on an empty code saves
        if (g == grade)
            bfinalizaClick();
        else if (g->rowCount() >= 2)
            b12Click();
        return;
    }
    if (g == grade && !apenaspara->currentText().trimmed().isEmpty() && coluna == 0 &&
        celula(g, linha, comecolojas).trimmed().isEmpty()) {
        // scanning for one destination counts one unit per scan and moves on
        poe(g, linha, comecolojas, QStringLiteral("1"));
        if (mostra(g)) {
            if (linha + 1 >= g->rowCount()) g->setRowCount(linha + 2);
            g->setCurrentCell(linha + 1, 0);
        }
        return;
    }
    const bool achou = mostra(g);
    if (coluna != 0) return;
    if (!achou) return;
    // The cursor goes to the next thing to enter: the first store on a transfer, the quantity on a
    // count where it may be typed, otherwise the code of a new row, with the 1 that mostra put in
    // left as the count.
    if (g == grade) {
        g->setCurrentCell(linha, comecolojas);
    } else if (habilitaquantidade) {
        g->setCurrentCell(linha, 5);
    } else {
        if (linha + 1 >= g->rowCount()) g->setRowCount(linha + 2);
        g->setCurrentCell(linha + 1, 0);
    }
}

// Acts on the current cell and returns true only when a code was found and its row filled. A valid
// quantity also gives false: the cursor has been moved by then, and the caller must not move it
// again.
bool Tftrans::mostra(QTableWidget *g)
{
    const int linha = g->currentRow();
    const int coluna = std::max(0, g->currentColumn());
    if (linha < 0) return false;
    const QString texto = celula(g, linha, coluna).trimmed();
    const bool transferencia = g == grade;
    const int primeiraquantidade = transferencia ? comecolojas : 5;
    if (coluna >= primeiraquantidade) {
        // The "0" in front turns an empty cell into a number, so Enter can pass over a store that
        // receives nothing.
        if (!valornumerico("0" + tirapontos(texto))) {
            erro(QStringLiteral("Quantidade inválida"));
            poe(g, linha, coluna, QString());
            g->setCurrentCell(linha, coluna - 1);
            return false;
        }
        // With stores in columns 6, 7 and 8, Enter goes from 6 to 7 to 8 and then to the code of
        // the next row, which is added if missing.
        if (transferencia && coluna == ultcoluna) {
            if (texto.isEmpty()) poe(g, linha, coluna, QStringLiteral("0"));
            if (linha + 1 >= g->rowCount()) g->setRowCount(linha + 2);
            g->setCurrentCell(linha + 1, 0);
        } else if (!transferencia) {
            if (linha + 1 >= g->rowCount()) g->setRowCount(linha + 2);
            g->setCurrentCell(linha + 1, 0);
        } else {
            g->setCurrentCell(linha, coluna + 1);
        }
        calcula();
        return false;
    }
    if (coluna != 0) {
        calcula();
        return false;
    }
    if (texto.isEmpty()) {
        poe(g, linha, 0, QString());
        return false;
    }
    // Set again on every call because the barcode search below adds a join to it. The left join
    // returns one row per variant, and codigograde is 0 for a product that has none.
    textoprodutos = QStringLiteral(
        "select produtos.codigo,coalesce(grade.codigo,0) as codigograde,produtos.unidade,"
        "produtos.codigo_barra as codbarra1,grade.codigobarra as codbarra2,"
        "produtos.unidade_conversao,produtos.marca,produtos.referencia,produtos.produto_servico,"
        "produtos.descricao,grade.tipo1,grade.tipo2 from produtos left join grade on "
        "produtos.codigo=grade.codigoproduto ");
    Dataset d(&geral->conexao);
    QString codigo = texto;
    QString barras;
    const auto busca = [&](const QString &condicao) {
        d.open(traduzsql(textoprodutos + condicao));
        return !d.isEmpty();
    };
    try {
        bool achou = false;
        // The searches run in a fixed order and stop at the first hit: reference if PARAM60 is on,
        // product code, variant code, then with PARAM18 the product's barcode, the variant's and
        // the barras table. Without PARAM60 a text that is not numeric is refused before any
        // query, since only a reference may hold letters.
        if (parametroligado(geral->clientparam, QStringLiteral("PARAM60"))) {
            achou = busca(" where produtos.referencia=" + quoted(codigo.toUpper()));
            if (achou) codigo = d["codigo"].asString();
        } else if (!sonumerico(codigo)) {
            erro(QStringLiteral("Código inválido"));
            poe(g, linha, 0, QString());
            return false;
        }
        if (!achou) achou = busca(" where produtos.codigo=" + quoted(codigo));
        // codigo stays as typed here: a variant's own code is already the one to be moved.
        if (!achou && busca(" where grade.codigo=" + quoted(codigo))) {
            achou = true;
        }
        if (!achou && parametroligado(geral->clientparam, QStringLiteral("PARAM18"))) {
            if (busca(" where produtos.codigo_barra=" + quoted(codigo))) {
                achou = true;
                codigo = d["codigo"].asString();
            } else if (busca(" where grade.codigobarra=" + quoted(codigo))) {
                achou = true;
                codigo = d["codigograde"].asString();
            } else {
                textoprodutos +=
                    QStringLiteral("left join barras on barras.codigo=produtos.codigo ");
                if (busca(" where barras.codigobarra=" + quoted(codigo))) {
                    achou = true;
                    // Keeps the barcode that was scanned, so that the count shows it instead of
                    // the product's main one.
                    barras = codigo;
                    codigo = d["codigo"].asString();
                }
            }
        }
        if (achou && d["codigograde"].asString().trimmed() != QLatin1String("0") &&
            d["codigograde"].asString().trimmed() != codigo) {
            // a product with variants: the variant is what moves
            bool variante = false;
            // Product 10 with variants 101 and 102 opens the picker. If one of its variants is
            // itself coded 10, the loop finds it and no question is asked.
            for (d.first(); !d.eof(); d.next())
                if (d["codigograde"].asString().trimmed() == codigo) variante = true;
            if (!variante) {
                Tfgrade picker;
                picker.pesquisa =
                    "select produtos.descricao,produtos.marca,produtos.unidade_conversao,"
                    "produtos.unidade,produtos.referencia,grade.codigo as codigo_1,grade.tipo1,"
                    "grade.tipo2,grade.codigoproduto,grade.nlote,coalesce((select max(estoque) "
                    "from estoque where codigo=grade.codigo and coalesce(codloja,1)=" +
                    QString::number(codigogeraldaloja) +
                    "),0) as quantidade,grade.qtreserva as qtreserva,grade.validade,"
                    "grade.codigobarra from grade left join produtos on "
                    "produtos.codigo=grade.codigoproduto where grade.codigoproduto=" +
                    quoted(d["codigo"].asString().trimmed());
                movimentacao = QStringLiteral("CONSULTA_GRADE");
                // Cleared before the picker opens so that an old value is not taken for a choice,
                // and again afterwards so that FormActivate does not pick it up. Closing the
                // picker without choosing ends in the "not found" message.
                retornoconsulta.clear();
                mostramodal(picker);
                const QString saida = retornoconsulta.trimmed();
                retornoconsulta.clear();
                if (saida.isEmpty() || !busca(" where grade.codigo=" + quoted(saida.trimmed()))) {
                    achou = false;
                } else {
                    codigo = saida.trimmed();
                }
            } else {
                // The loop has moved the dataset through its rows; searching again leaves it on
                // the variant typed, whose fields are read below.
                busca(" where grade.codigo=" + quoted(codigo));
            }
        }
        if (!achou) {
            erro(QStringLiteral("Não encontrei nenhum produto com esse código"));
            poe(g, linha, 0, QString());
            return false;
        }
        if (d["produto_servico"].asString().trimmed().toUpper() == QLatin1String("SIM")) {
            erro(QStringLiteral("Não é possível transferir um serviço"));
            poe(g, linha, 0, QString());
            return false;
        }
        // For an ordinary hit the variant's barcode takes precedence over the product's. One
        // matched in the barras table is already set and is kept.
        if (barras.isEmpty()) {
            barras = d["codbarra1"].asString().trimmed();
            if (!d["codbarra2"].asString().trimmed().isEmpty())
                barras = d["codbarra2"].asString().trimmed();
        }
        QString variante = d["tipo1"].asString().trimmed();
        const QString tipo2 = d["tipo2"].asString().trimmed();
        // "AZUL" and "M" give "AZUL/ M", a single type stands alone, and with neither the outer
        // trim leaves just the description.
        if (!tipo2.isEmpty()) variante = variante.isEmpty() ? tipo2 : variante + "/ " + tipo2;
        // Replaces what was typed: after a reference or a barcode, the cell holds the code that
        // saving will use.
        poe(g, linha, 0, codigo);
        poe(g, linha, 1, (d["descricao"].asString().trimmed() + " " + variante).trimmed());
        poe(g, linha, 2, d["marca"].asString());
        // A unit already in the row is kept. Otherwise the product's unit is tried first, then its
        // conversion unit if the cell is still empty.
        if (celula(g, linha, 3).isEmpty()) poe(g, linha, 3, d["unidade"].asString());
        if (celula(g, linha, 3).isEmpty()) poe(g, linha, 3, d["unidade_conversao"].asString());
        if (transferencia) {
            poe(g, linha, 4, d["referencia"].asString());
            Dataset e(&geral->conexao);
            // Stock in the origin store, which crialojasnagrade left in codigogeraldaloja. It is
            // shown for information; mostra does not compare it with the quantities.
            e.open("select coalesce(estoque,0) as qtestoque from estoque where codigo=" +
                   quoted(codigo) + " and estoque.codloja=" + QString::number(codigogeraldaloja));
            poe(g, linha, 5,
                e.isEmpty() ? QStringLiteral("0") : e["qtestoque"].asMoney().format(3, true));
        } else {
            poe(g, linha, 4, barras);
            // Each new row counts one unit. If the code of a counted row is entered again, its
            // quantity is kept.
            if (celula(g, linha, 5).trimmed().isEmpty()) poe(g, linha, 5, QStringLiteral("1"));
        }
    } catch (const std::exception &e) {
        // The row is not blanked here as it is for a wrong code, so the search can be tried again
        // with Enter.
        erro("Erro ao procurar o produto: " + textoerro(e));
        return false;
    }
    retornoconsulta.clear();
    calcula();
    return true;
}

void Tftrans::calcula()
{
    // Everything is counted afresh from the grid on each call, so no caller has to keep the totals
    // right by adding or subtracting.
    qtdelojas.fill(Money());
    totalqtde = 0;
    totalqtde1 = 0;
    if (PageControl1->currentWidget() != TabSheet4) {
        totalqtde = linhasdeproduto(grade);
        for (int c = comecolojas; c < grade->columnCount(); ++c) {
            Money soma;
            for (int l = 0; l < grade->rowCount(); ++l)
                if (!celula(grade, l, 0).trimmed().isEmpty())
                    soma += quantidade(celula(grade, l, c));
            const int loja = lojadalegenda(grade->horizontalHeaderItem(c)
                                               ? grade->horizontalHeaderItem(c)->text()
                                               : QString());
            // Stored by store code, not by column: quantities 3 and 2 under the heading of store 4
            // leave 5 in qtdelojas[4].
            if (loja >= 1 && loja <= 100) qtdelojas[size_t(loja)] = soma;
            poe(grade_totalizacao, 0, c, soma.format(3, true));
        }
        painelquantidade->setText(itens(totalqtde));
        // Once a product is listed the origin is locked: changing it would drop the quantities
        // already typed and leave the stock of another store on screen. limpar unlocks it.
        lojaorigem->setEnabled(totalqtde == 0);
    } else {
        totalqtde1 = linhasdeproduto(grade1);
        painelquantidade1->setText(itens(totalqtde1));
    }
    // The second test is for the transfer tab, where totalqtde1 has just been set to 0 although
    // the count grid may still hold products.
    b13->setVisible(totalqtde1 > 0 || linhasdeproduto(grade1) > 0);
}

// Closes the gaps between products, turns quantities that are not numbers into "0" and refuses any
// above limite. The integer argument is ignored. Rows are first copied and checked, and the grid
// is rebuilt after all have passed, so a false leaves them in place with the cursor on the
// offending cell.
bool Tftrans::arruma(int, QTableWidget *g)
{
    const int primeira = g == grade ? comecolojas : 5;
    QList<QStringList> linhas;
    for (int l = 0; l < g->rowCount(); ++l) {
        if (celula(g, l, 0).trimmed().isEmpty()) continue;
        QStringList cel;
        for (int c = 0; c < g->columnCount(); ++c) {
            QString t = celula(g, l, c);
            if (c >= primeira) {
                bool valido = false;
                const Money q = quantidade(t, &valido);
                if (!valido) t = QStringLiteral("0");
                if (q > limite) {
                    aviso("Quantidade: " + q.format(3, true) + " exagerada");
                    // On a transfer the excessive quantity is reset to 1; on a count it stays as
                    // typed, for the counter to correct.
                    if (g == grade) poe(g, l, c, QStringLiteral("1"));
                    g->setCurrentCell(l, c);
                    return false;
                }
            }
            cel << t;
        }
        linhas << cel;
    }
    // clearContents spares the headings, which saving still needs to identify the stores. Two
    // products leave three rows, the last one blank.
    g->clearContents();
    g->setRowCount(std::max(1, int(linhas.size()) + 1));
    for (int l = 0; l < linhas.size(); ++l)
        for (int c = 0; c < linhas[l].size(); ++c)
            poe(g, l, c, linhas[l][c]);
    return true;
}

// Empties the rows of the grid given, but the labels of both tabs. The supplier's name is cleared
// while its code stays in the field.
void Tftrans::limpar(QTableWidget *g)
{
    tnomefornecedor->clear();
    L1->clear();
    L2->clear();
    L3->clear();
    painelquantidade->clear();
    painelquantidade1->clear();
    titulodescricao->clear();
    titulodescricao1->clear();
    g->clearContents();
    g->setRowCount(1);
    lojaorigem->setEnabled(true);
    // Never cuts below the present count, so the store columns outlive the clearing and the next
    // transfer can go to the same stores.
    if (g == grade) grade->setColumnCount(std::max(6, grade->columnCount()));
}

// ---- saving ----

void Tftrans::bfinalizaClick()
{
    const int origem = lojaorigem->currentIndex() < 0 ? 0 : lojaescolhida();
    // a single row is one the operator never left with Enter (that adds the next row): its
    // code may not have been searched
    if (grade->rowCount() <= 1 || linhasdeproduto(grade) == 0) {
        aviso(QStringLiteral("É preciso informar os produtos"));
        tfornecedor->setFocus();
        return;
    }
    // The supplier is not required when the dialog was opened for a product.
    if (!vemprodutos && tfornecedor->text().trimmed().toInt() == 0) {
        aviso(QStringLiteral("É preciso informar o fornecedor"));
        tfornecedor->setFocus();
        return;
    }
    if (origem == 0) {
        aviso(QStringLiteral("Informe a Loja de origem"));
        lojaorigem->setFocus();
        return;
    }
    // Runs before the question so that what is confirmed is already compacted, with bad quantities
    // at 0. An excessive one stops the saving here.
    if (!arruma(1, grade)) return;
    if (!confirma(QStringLiteral("Deseja finalizar a transferência"))) return;
    titulodescricao->setText(QStringLiteral("Aguarde processamento..."));
    // Reset before the attempt, so a failed save does not leave the number of the previous
    // transfer here.
    tnumeroorigem = 0;
    Transferencia t;
    t.lojaorigem = origem;
    t.fornecedor = tfornecedor->text().trimmed().toInt();
    t.vemprodutos = vemprodutos != 0;
    // The stores and each line's quantities are read over the same columns and match by position:
    // headings 2 and 3 with 4 and 0 below them give lojas {2, 3} and quantidades {4, 0}.
    for (int c = comecolojas; c <= ultcoluna; ++c)
        t.lojas << lojadalegenda(grade->horizontalHeaderItem(c)->text());
    for (int l = 0; l < grade->rowCount(); ++l) {
        if (celula(grade, l, 0).trimmed().isEmpty()) continue;
        // Columns 2 and 5, the brand and the stock, are skipped; they are on screen for the
        // operator and the transfer does not carry them.
        Linha linha{
            celula(grade, l, 0), celula(grade, l, 1), celula(grade, l, 3), celula(grade, l, 4), {}};
        for (int c = comecolojas; c <= ultcoluna; ++c)
            linha.quantidades << quantidade(celula(grade, l, c));
        t.linhas << linha;
    }
    // Receives the origin entry's number while the statements are built. It reaches tnumeroorigem
    // only once the block has been written, so printing is not pointed at an entry that does not
    // exist.
    int origemescrita = 0;
    QString bloco;
    try {
        QStringList instrucoes = script(
            t,
            [] { return Pgenerator(QStringLiteral("GEN_ENTRADAS_ID"), QStringLiteral("numero")); },
            origemescrita);
        // the marketplace's rows in the transfer's own block: stock it moved is never left
        // untold to the marketplace, and a link that cannot be read stops the transfer whole,
        // for the operator to try again
        for (const Linha &l : t.linhas) {
            const QString sql = instrucaosyncestoque(
                l.codigo.trimmed().toInt(), 0, geral->codigogeraldaloja, QStringLiteral("TRANSF"));
            if (!sql.isEmpty()) instrucoes << sql;
        }
        bloco = instrucoes.join(";\r\n") + ";";
    } catch (const std::exception &e) {
        // An empty block marks the failure: the write below is skipped, and the operator gets the
        // same message as for a write that failed.
        bloco.clear();
        gravalog("Erro ao montar a transferência: " + textoerro(e));
    }
    titulodescricao->clear();
    const bool montado = !bloco.isEmpty();
    if (!montado || !gravacaodeblocosemaviso(bloco)) {
        // nothing was written (the block is all or nothing): the grid stays for another try
        erro(QStringLiteral(
            "Não foi possível efetuar a tranferência! Procure o suporte e informe o erro"));
        // a block never built has its cause logged already; the last write failure is another's
        if (montado) gravalog(ultimafalhagravacao() + "  texto: " + bloco);
        return;
    }
    tnumeroorigem = origemescrita;
    aviso(QStringLiteral("Transferência efetuada com sucesso"));
    limpar(grade);
    // Deselecting with the handler quiet leaves the form waiting for a new origin. The grid stays
    // disabled until one is chosen.
    m_abrindo = true;
    lojaorigem->setCurrentIndex(-1);
    m_abrindo = false;
    grade->setEnabled(false);
    if (vemprodutos) close();
}

// ---- printing ----

void Tftrans::bimprimirClick()
{
    prela->show();
    b1->setFocus();
}

void Tftrans::b1Click()
{
    imprime(false);
}

void Tftrans::b2Click()
{
    imprime(true);
}

void Tftrans::imprime(bool completo)
{
    // The entry on screen wins over the transfer just saved, and that one over a number left from
    // before. After saving 120 and then loading 95, it prints 95; right after a save the label is
    // empty and 120 is printed.
    if (tnumeroorigem != 0) tnentrada = tnumeroorigem;
    if (tirapontos(L1->text()).trimmed().toInt() != 0) tnentrada = tirapontos(L1->text()).toInt();
    if (tnentrada == 0) {
        aviso(QStringLiteral("É preciso carregar uma transferência para poder imprimí-la"));
        tfornecedor->setFocus();
        return;
    }
    // The listing stays alive to the end of this method because the report printed or previewed
    // below is one of its members.
    std::unique_ptr<Tfrel118> listagem =
        completo ? std::make_unique<Tfrel126>() : std::make_unique<Tfrel118>();
    bool temlinhas = false;
    try {
        temlinhas = listagem->abre(tnentrada);
    } catch (const std::exception &e) {
        // the listing's own database failing (a column the repair run has not added yet, a
        // server gone) is told as any lookup that cannot open, and the form goes on
        gravalog(Tfrel118::sql(tnentrada));
        erro("Erro ao abrir a consulta: " + textoerro(e));
        tfornecedor->setFocus();
        return;
    }
    if (!temlinhas) {
        erro(QStringLiteral("Não achei registros para esta transferência/entrada! Selecione a "
                            "transação de origem"));
        tfornecedor->setFocus();
        return;
    }
    QString selecionou;
    // Read before the printer dialog, which may change the current printer, so that the old one
    // can be put back at the end.
    const QString anterior = impressoraatual();
    impressorarelatorio(11, selecionou);
    Tftela tela;
    const int destino = mostramodal(tela);
    try {
        // 1 prints and 2 previews; any other result leaves without output. The number of copies is
        // raised to 1 if the setting is lower.
        if (destino == 1)
            imprimerelatorio(listagem->RLReport1, {}, false,
                             std::max(1, geral->numcopiasimpressao));
        else if (destino == 2)
            listagem->RLReport1.previa(this, [](QDialog &d) { return mostramodal(d); });
    } catch (const std::exception &e) {
        erro("Erro ao imprimir: " + textoerro(e));
    }
    // Placed after the try block so that the earlier printer also comes back when printing has
    // failed.
    if (selecionou == QLatin1String("SIM")) selecionaimpressora(anterior);
}

void Tftrans::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F4 && (e->modifiers() & Qt::AltModifier)) return;
    // QDialog would close on this press. It is swallowed here because leaving is decided on the
    // release, in keyReleaseEvent, where unsaved products are asked about.
    if (e->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(e);
}

void Tftrans::keyReleaseEvent(QKeyEvent *e)
{
    // A key held down sends repeated releases, and only the real one counts, so the question is
    // asked once. It is skipped when neither grid holds a product.
    if (e->key() == Qt::Key_Escape && !e->isAutoRepeat()) {
        if ((linhasdeproduto(grade) == 0 && linhasdeproduto(grade1) == 0) ||
            confirma(QStringLiteral("Deseja realmente sair? ")))
            close();
        return;
    }
    QDialog::keyReleaseEvent(e);
}
