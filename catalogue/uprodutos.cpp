/*
 * Builds and runs the product registration dialog. The constructor creates the widgets in code:
 * montaaba makes a tab from the field list camposproduto(), then montacombos adds the paired lists
 * and montafiscal moves the fiscal widgets onto their pages, so these three run in that order.
 * Fields are found again by lower-case name in m_controles, through edit, num, data, combo and
 * check. FormShow prepares the dialog, a search leaves its answer in the shared retornoconsulta
 * for FormActivate to take up, and FormClose closes the datasets. registracadastroprodutos offers
 * the form to the rest of the program as a set of functions.
 */
#include "uprodutos.h"

#include "dadosform.h"
#include "montagem.h"
#include "sqlproduto.h"
#include "ucadastros.h"

#include "core/cadastro.h"
#include "core/dialogos.h"
#include "core/entrada.h"
#include "core/erros.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/parametros.h"
#include "core/paths.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "core/widgets/evcheckbox.h"
#include "core/widgets/evdateedit.h"
#include "core/widgets/evdbgrid3d.h"
#include "core/widgets/evnumedit.h"
#include "core/widgets/speedbutton.h"
#include "fiscal/tax/reformatributaria.h"
#include "saledialogs/ucproduto.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <tuple>

Tfprodutos *fprodutos = nullptr;

namespace {

// A tab's position here is its number throughout the code: montaaba, page1Change, page1MouseDown,
// reduzidas and the field lists all speak of tab 11 for "Informações Fiscais" or 12 for
// "Cod.Barras". A tab put in the middle would shift every number after it.
const char *const abas[] = {"Geral",
                            "Preco de venda",
                            "Ficha Tecnica",
                            "Aplicacao",
                            "Fotos",
                            "Outros dados",
                            "Grade",
                            "Outros Preços de Venda",
                            "Composição/Receita",
                            "Últimas movimentações",
                            "Propriedade",
                            "Informações Fiscais",
                            "Cod.Barras",
                            "Complementos/Substâncias",
                            "Complemento/Descrição",
                            "Medicamento",
                            "Controle de estoque",
                            "Marketplace",
                            "Desmembramento"};
// Runs parallel to abas, entry for entry. The digits in a name are not the tab's number: tab 12 is
// "TabSheet15" and tab 17 is "TabSheet13".
const char *const nomesabas[] = {"TabSheet1",  "TabSheet2",  "TabSheet3",     "TabSheet4",
                                 "TabSheet5",  "TabSheet6",  "TabSheet7",     "TabSheet8",
                                 "TabSheet9",  "TabSheet10", "TabSheet11",    "TabSheet12",
                                 "TabSheet15", "TabSheet18", "TabSheet19",    "TabSheet20",
                                 "TabSheet22", "TabSheet13", "Desmembramento"};
// The sheets a reduced product registration (PARAM154) hides.
const int reduzidas[] = {2, 3, 4, 6, 7, 8, 9, 10, 12, 13, 14, 15};

// The fiscal tab's pages by the name the layout list gives them: the eight inner pages of the
// rates first, in their order, then the three outer ones.
const std::pair<const char *, const char *> paginasfiscais[] = {
    {"tabicms", "ICMS"},
    {"tabipi", "IPI"},
    {"paginapis", "PIS"},
    {"paginacofins", "COFINS"},
    {"tabiss", "ISS"},
    {"paginafuncoes", "Funções"},
    {"paginaretencoes", "Retenções"},
    {"paginafcp", "Fundo de combate a pobreza"},
    {"paginadados", "Dados fiscais"},
    {"paginaaliquotas", "Alíquotas/Situações/ Unidade Tributária"},
    {"paginareforma", "Reforma tributária"},
};

// Answers false while geral is null, so a right that grants something is then refused. ACESSO5_5
// works the other way round: page1Change bars the price tab when it is on.
bool direito(const char *campo)
{
    return geral && parametroligado(geral->clientparam, QLatin1String(campo));
}

// A grid of label and control pairs, three to a row.
struct Grade
{
    QGridLayout *layout;
    int posicao = 0;
    void poe(QWidget *legenda, QWidget *controle)
    {
        // posicao counts pairs, not columns: pair 7 goes to row 2, its caption to column 2 and its
        // control to column 3. A control without a caption still takes a whole pair, leaving the
        // caption's column empty.
        const int linha = posicao / 3, coluna = (posicao % 3) * 2;
        if (legenda) layout->addWidget(legenda, linha, coluna);
        layout->addWidget(controle, linha, coluna + 1);
        ++posicao;
    }
};

// A button on a rounded panel of the given colour, named as the form's design names them.
QFrame *painel(QWidget *pai,
               const QColor &cor,
               const char *nomepainel,
               QPushButton *&botao,
               const char *nomebotao,
               const QString &texto)
{
    // painelbotao fills a TSpeedButton pointer, which cannot be the caller's QPushButton reference
    // itself, so the button passes through this local before it reaches botao.
    TSpeedButton *b = nullptr;
    QFrame *p = painelbotao(pai, cor, b, texto);
    p->setObjectName(QString::fromLatin1(nomepainel));
    b->setObjectName(QString::fromLatin1(nomebotao));
    // Enter belongs to the fields: it never presses a button.
    b->setAutoDefault(false);
    botao = b;
    return p;
}

} // namespace

using montagem::botao;
using montagem::rotulo;

Tfprodutos::Tfprodutos(QWidget *parent)
    : QDialog(parent)
    , clientbarras(geral ? &geral->conexao : nullptr, "clientbarras")
    , cliestoque(geral ? &geral->conexao : nullptr, "cliestoque")
    , sqldiversos(geral ? &geral->conexao : nullptr, "sqldiversos")
    , clientradas(geral ? &geral->conexao : nullptr, "clientradas")
    , clisaidas(geral ? &geral->conexao : nullptr, "clisaidas")
    , sqlproddesmembra(geral ? &geral->conexao : nullptr, "sqlproddesmembra")
    , clientsubstancias(geral ? &geral->conexao : nullptr, "clientsubstancias")
    , sqlintprod(geral ? &geral->conexao : nullptr, "sqlintprod")
    , FDMemTable1(nullptr, "FDMemTable1")
    , sqlprodcomborigem(geral ? &geral->conexao : nullptr, "sqlprodcomborigem")
{
    // Set before anything else is built, and relied upon by callers: registracadastroprodutos
    // writes just "new Tfprodutos" and uses fprodutos on the next line.
    fprodutos = this;
    setObjectName("fprodutos");
    soltasnoformulario(*this);
    setWindowTitle(QStringLiteral("Cadastro de Produtos"));
    // The order matters: FormCreate refills lists that montatela has created and looks them up by
    // name, so it would meet null pointers if it came first.
    montatela();
    FormCreate();
    liga();
    ligadetalhes();
}

Tfprodutos::~Tfprodutos()
{
    // FormClose may already have cleared the pointer and a new form taken its place before the
    // deferred deletion of this one runs; the test keeps the old form from wiping out the new
    // one's pointer.
    if (fprodutos == this) fprodutos = nullptr;
}

QLineEdit *Tfprodutos::edit(const QString &nome) const
{
    // Null comes back both for an unknown name and for a control of another kind, so edit() on a
    // list gives null. A TEvNumEdit is a QLineEdit too, so edit() also finds the number fields.
    return qobject_cast<QLineEdit *>(m_controles.value(nome.toLower()));
}

TEvNumEdit *Tfprodutos::num(const QString &nome) const
{
    return qobject_cast<TEvNumEdit *>(m_controles.value(nome.toLower()));
}

TEvDateEdit *Tfprodutos::data(const QString &nome) const
{
    return qobject_cast<TEvDateEdit *>(m_controles.value(nome.toLower()));
}

QComboBox *Tfprodutos::combo(const QString &nome) const
{
    return qobject_cast<QComboBox *>(m_controles.value(nome.toLower()));
}

TEvCheckBox *Tfprodutos::check(const QString &nome) const
{
    return qobject_cast<TEvCheckBox *>(m_controles.value(nome.toLower()));
}

void Tfprodutos::montatela()
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // The body is the form's first widget, which the registration routines pass over.
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 6);
    raiz->setSpacing(4);

    // The top bar: back on the left, the title and the search in the middle.
    pnl_cima = new QFrame(corpo);
    pnl_cima->setObjectName("pnl_cima");
    pintafundo(pnl_cima, visual::azul);
    auto *lc = new QHBoxLayout(pnl_cima);
    lc->setContentsMargins(8, 6, 8, 6);
    pnl_sai = painel(pnl_cima, visual::cinza, "pnl_sai", bsai, "bsai", QStringLiteral("Voltar"));
    lc->addWidget(pnl_sai);
    titulo = new QFrame(pnl_cima);
    titulo->setObjectName("titulo");
    auto *lt = new QHBoxLayout(titulo);
    lt->setContentsMargins(0, 0, 0, 0);
    auto *legenda = new QLabel(QStringLiteral("Cadastro de Produtos"), titulo);
    legenda->setFont(fontetela("Segoe UI", 24, true));
    legenda->setStyleSheet(QStringLiteral("color: white;"));
    legenda->setAlignment(Qt::AlignCenter);
    lt->addWidget(legenda, 1);
    lt->addWidget(painel(titulo, QColor(0x1A, 0x73, 0xE8), "pnl_pesquisar", bpesquisar_registros,
                         "bpesquisar_registros", QStringLiteral("Pesquisar (F2)")));
    lc->addWidget(titulo, 1);
    raiz->addWidget(pnl_cima);

    page1 = new QTabWidget(corpo);
    page1->setObjectName("page1");
    page1->setFont(fontetela("Segoe UI", 13));
    page1->setUsesScrollButtons(true);
    auto *centro = new QVBoxLayout;
    centro->setContentsMargins(8, 0, 8, 0);
    centro->addWidget(page1);
    raiz->addLayout(centro, 1);
    // montaaba appends each page to m_abas, so going from 0 upwards is what makes m_abas[11] the
    // fiscal tab for montacombos and montafiscal.
    for (int i = 0; i < int(std::size(abas)); ++i) {
        QWidget *aba = montaaba(i);
        page1->addTab(aba, QString::fromUtf8(abas[i]));
    }
    // Needs the pages' bodies and gruporegular, both made in montaaba. montafiscal follows because
    // it finds widgets by name, these lists among them, and passes over a name that does not exist
    // yet.
    montacombos();
    montafiscal();

    // The button bar: the record's actions, the moves between records and the clone.
    pnl_botoes = new QFrame(corpo);
    pnl_botoes->setObjectName("pnl_botoes");
    auto *lb = new QHBoxLayout(pnl_botoes);
    lb->setContentsMargins(8, 0, 8, 0);
    pnl_insere = painel(pnl_botoes, visual::azul, "pnl_insere", binsere, "binsere",
                        QStringLiteral("&Inserir"));
    pnl_salva =
        painel(pnl_botoes, visual::verde, "pnl_salva", bsalva, "bsalva", QStringLiteral("&Salvar"));
    pnl_excluir = painel(pnl_botoes, visual::cinza, "pnl_excluir", bexclui, "bexclui",
                         QStringLiteral("&Excluir"));
    for (QFrame *p : {pnl_insere, pnl_salva, pnl_excluir})
        lb->addWidget(p);
    lb->addStretch(1);
    pnl_moveregistros = new QFrame(pnl_botoes);
    pnl_moveregistros->setObjectName("pnl_moveregistros");
    pintafundo(pnl_moveregistros, visual::azul);
    auto *lm = new QHBoxLayout(pnl_moveregistros);
    lm->setContentsMargins(4, 0, 4, 0);
    lm->setSpacing(0);
    // Each entry carries the address of a member pointer, so that the assignment through b at the
    // end of the loop fills bprimeiro, banterior, bproximo and bultimo in turn.
    for (auto [b, nome, texto] :
         {std::tuple{&bprimeiro, "bprimeiro", "|<"}, std::tuple{&banterior, "banterior", "<"},
          std::tuple{&bproximo, "bproximo", ">"}, std::tuple{&bultimo, "bultimo", ">|"}}) {
        auto *s = new TSpeedButton(QString::fromLatin1(texto), pnl_moveregistros);
        s->setObjectName(QString::fromLatin1(nome));
        s->setFont(fontetela("Segoe UI", 18, true));
        s->setCorFonte(Qt::white);
        s->setMinimumSize(56, 48);
        s->setAutoDefault(false);
        lm->addWidget(s);
        *b = s;
    }
    lb->addWidget(pnl_moveregistros);
    lb->addStretch(1);
    pnl_clona = painel(pnl_botoes, visual::azul, "pnl_clona", bclonar, "bclonar",
                       QStringLiteral("&Clonar"));
    lb->addWidget(pnl_clona);
    raiz->addWidget(pnl_botoes);
    configurabotoes(*this);
    edit("tcodigo_barra")
        ->setToolTip(QStringLiteral(
            "Se você usa código de barra para vender então digite aqui o código deste produto"));
    num("tcodigobalanca")
        ->setToolTip(QStringLiteral("Codigo registrado na balança eletrônica c/código de barra"));
    // A list narrows with its column; its drop-down opens as wide as its items.
    for (QComboBox *l : findChildren<QComboBox *>()) {
        // findChildren sees the lists made so far, which is why this loop closes the method: a
        // list created later would get neither the size policy nor the form's event filter.
        l->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        l->setMinimumContentsLength(12);
        l->installEventFilter(this);
    }
}

// Widens just the drop-down view, not the control. The width is that of the longest item in the
// list's font, plus a scroll bar, plus extra: an item of 180 pixels with a bar of 16 and an extra
// of 10 gives 206. An empty list still gets the bar and the extra.
void Tfprodutos::SetComboDroppedWidthToContent(QComboBox *lista, int extra)
{
    if (!lista) return;
    const QFontMetrics medida(lista->font());
    int largura = 0;
    for (int i = 0; i < lista->count(); ++i)
        largura = std::max(largura, medida.horizontalAdvance(lista->itemText(i)));
    lista->view()->setMinimumWidth(largura +
                                   lista->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + extra);
}

// Makes one tab in three passes: the scrolling body with its grid, the fields camposproduto()
// assigns to this tab, and last the buttons, labels and grids that are no field of the record.
// High grid rows (50, 100 and up) keep the later parts below the fields whatever their number. The
// page has no parent until montatela adds it to page1.
QWidget *Tfprodutos::montaaba(int indice)
{
    auto *aba = new QWidget;
    aba->setObjectName(QString::fromLatin1(nomesabas[indice]));
    m_abas.push_back(aba);
    auto *layout = new QVBoxLayout(aba);
    auto *rolagem = new QScrollArea(aba);
    rolagem->setWidgetResizable(true);
    auto *corpo = new QWidget;
    // montacombos finds the body again by this name, "corpo11" for the fiscal tab, to hang its
    // lists on it.
    corpo->setObjectName(QStringLiteral("corpo%1").arg(indice));
    Grade grade{new QGridLayout(corpo)};
    rolagem->setWidget(corpo);
    layout->addWidget(rolagem);

    // The look-up fields of the first tab sit on rows of their own, each with its search, its
    // "+" and the name it finds.
    QHash<QString, std::pair<QLabel *, QWidget *>> consultados;
    // The empty pairs serve as marks: the field loop sees the name here, stores the caption and
    // the widget instead of placing them, and the first tab's own block lays them out afterwards.
    for (const char *nome :
         {"tmarca", "tunidade", "tfornecedor", "tgrupo", "tsubgrupo", "tsecao", "tcatimposto"})
        consultados.insert(QString::fromLatin1(nome), {});
    // The ICMS rates sit on a panel of their own, which some situations hide.
    QGridLayout *imposto = nullptr;
    // These containers must exist before the field loop, which creates the three ICMS rate fields
    // as children of painelimposto instead of the tab's body.
    if (indice == 11) {
        PageControl2 = new QTabWidget(corpo);
        PageControl2->setObjectName("PageControl2");
        pagecontrol1 = new QTabWidget(corpo);
        pagecontrol1->setObjectName("pagecontrol1");
        painelimposto = new QWidget(corpo);
        painelimposto->setObjectName("painelimposto");
        imposto = new QGridLayout(painelimposto);
        grade.layout->addWidget(painelimposto, 100, 0, 1, 6);
    }
    for (const CampoForm &c : camposproduto()) {
        if (c.aba != indice) continue;
        QWidget *pai = corpo;
        const bool noimposto = imposto && (c.nome == "ticms_saida" || c.nome == "treducao_base" ||
                                           c.nome == "taliquotacredito");
        if (noimposto) pai = painelimposto;
        QWidget *w = nullptr;
        // The letter in tipo chooses the control and what argumento means to it: for t, u and h
        // the longest text, for n and x the decimals, for i the value given to setCodigo, for m
        // the input mask, for c the items, for p a length to which three is added, for k the
        // caption. For d and r it is not used.
        if (c.tipo == "t" || c.tipo == "u" || c.tipo == "h") {
            auto *e = new QLineEdit(pai);
            e->setMaxLength(c.argumento.toInt());
            // textEdited comes from the user's typing and not from setText, so the setText inside
            // does not call the handler again, and a value put in by code is not turned to
            // capitals here. The cursor is restored because setText sends it to the end, which
            // would spoil typing in the middle of a word.
            if (c.tipo == "u")
                connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
                    const int p = e->cursorPosition();
                    e->setText(t.toUpper());
                    e->setCursorPosition(p);
                });
            if (c.tipo == "h") e->setVisible(false);
            w = e;
        } else if (c.tipo == "n" || c.tipo == "x") {
            auto *n = new TEvNumEdit(pai);
            n->setDecimais(c.argumento.toInt());
            if (c.tipo == "x") n->setEnabled(false);
            w = n;
        } else if (c.tipo == "i") {
            auto *n = new TEvNumEdit(pai);
            n->setCodigo(c.argumento.toInt());
            w = n;
        } else if (c.tipo == "d") {
            w = new TEvDateEdit(pai);
        } else if (c.tipo == "m") {
            auto *e = new QLineEdit(pai);
            e->setInputMask(c.argumento);
            w = e;
        } else if (c.tipo == "c") {
            auto *l = new QComboBox(pai);
            // An argument such as "@icms" names a list that listaproduto supplies; without the "@"
            // it is the items themselves, so "A;B" makes two.
            l->addItems(c.argumento.startsWith(u'@') ? listaproduto(c.argumento.mid(1))
                                                     : c.argumento.split(u';'));
            // Filling an empty QComboBox selects its first item by itself; -1 takes that away, so
            // that nothing looks chosen before a record or the user chooses it.
            l->setCurrentIndex(-1);
            w = l;
        } else if (c.tipo == "p") {
            // room for the published form's dots; the save keeps the digits
            auto *e = new QLineEdit(pai);
            e->setMaxLength(c.argumento.toInt() + 3);
            w = e;
        } else if (c.tipo == "r") {
            w = new QPlainTextEdit(pai);
        } else if (c.tipo == "k") {
            w = new TEvCheckBox(c.argumento, pai);
        }
        // A letter in tipo that none of the branches knows creates nothing: the field is left out
        // of m_controles, and looking it up by name gives null.
        if (!w) continue;
        w->setObjectName(c.nome);
        // Registered before the hidden fields leave the loop, so an "h" field, though never placed
        // in a grid, can still be read and written through edit().
        m_controles.insert(c.nome.toLower(), w);
        // The caption is named "r" plus the field's name. montafiscal uses that to move it along
        // with its field, and the credit rate's caption is found and replaced by it further down.
        QLabel *legenda =
            c.rotulo.isEmpty() || c.tipo == "h" ? nullptr : rotulo("r" + c.nome, c.rotulo, pai);
        if (c.tipo == "h") continue;
        if (indice == 0 && consultados.contains(c.nome)) {
            consultados[c.nome] = {legenda, w};
            continue;
        }
        if (noimposto) {
            // Each field adds two items to the panel, so half the count is the number of pairs
            // already there: the third field finds 4 items, n is 2, and it takes columns 4 and 5.
            // These fields need a caption, or the count would no longer go up by two.
            const int n = imposto->count() / 2;
            imposto->addWidget(legenda, 0, n * 2);
            imposto->addWidget(w, 0, n * 2 + 1);
        } else {
            grade.poe(legenda, w);
        }
    }

    // What each tab holds besides the record's columns.
    if (indice == 0) {
        b2 = botao("b2", "...", corpo);
        b3 = botao("b3", "...", corpo);
        b4 = botao("b4", "...", corpo);
        b5 = botao("b5", "...", corpo);
        b6 = botao("b6", "...", corpo);
        b7 = botao("b7", "...", corpo);
        b8 = botao("b8", "...", corpo);
        b8->setToolTip(QStringLiteral("Pesquisa categorias de impostos"));
        lfornecedor = rotulo("lfornecedor", {}, corpo);
        lsecao = rotulo("lsecao", {}, corpo);
        nomegrupo = rotulo("nomegrupo", {}, corpo);
        nomesubgrupo = rotulo("nomesubgrupo", {}, corpo);
        lnomecatimposto = rotulo("lnomecatimposto", {}, corpo);
        blabelinsere = rotulo("blabelinsere", "+", corpo);
        lblinserefornecedor = rotulo("lblinserefornecedor", "+", corpo);
        lblinseregrupos = rotulo("lblinseregrupos", "+", corpo);
        lblinseresecoes = rotulo("lblinseresecoes", "+", corpo);
        lblinseresubgrupo = rotulo("lblinseresubgrupo", "+", corpo);
        linsereunidade = rotulo("linsereunidade", "+", corpo);
        labeldescricao = rotulo("labeldescricao", {}, corpo);
        labelnf = rotulo("labelnf", {}, corpo);
        lvenda = rotulo("lvenda", {}, corpo);
        // Two look-ups to a row: caption, field, search, "+", the name found. Where a widget
        // sits never changes the order the keys go through them: that is their creation's.
        auto *consultas = new QGridLayout;
        // Columns 4 and 9 hold the names found, and they take the spare width so that a long name
        // does not squeeze the fields.
        consultas->setColumnStretch(4, 1);
        consultas->setColumnStretch(9, 1);
        const std::tuple<const char *, QPushButton *, QLabel *, QLabel *> linhas[] = {
            {"tmarca", b2, blabelinsere, nullptr},
            {"tunidade", b3, linsereunidade, nullptr},
            {"tfornecedor", b4, lblinserefornecedor, lfornecedor},
            {"tgrupo", b6, lblinseregrupos, nomegrupo},
            {"tsubgrupo", b7, lblinseresubgrupo, nomesubgrupo},
            {"tsecao", b5, lblinseresecoes, lsecao},
            {"tcatimposto", b8, nullptr, lnomecatimposto}};
        int n = 0;
        for (const auto &[campo, busca, mais, nome] : linhas) {
            // A name in linhas must also be among consultados and in the first tab's field list;
            // otherwise the pair that comes back holds null pointers.
            const auto [legenda, w] = consultados.value(QString::fromLatin1(campo));
            // Each look-up takes five columns and two share a row: tgrupo, with n at 3, goes to
            // row 1 from column 5, and tcatimposto, with n at 6, to row 3 from column 0.
            const int linha = n / 2, coluna = (n % 2) * 5;
            ++n;
            busca->setFixedWidth(36);
            consultas->addWidget(legenda, linha, coluna);
            consultas->addWidget(w, linha, coluna + 1);
            consultas->addWidget(busca, linha, coluna + 2);
            if (mais) {
                mais->setFont(fontetela("Segoe UI", 18, true));
                mais->setStyleSheet(QStringLiteral("color: #1E8E3E;"));
                mais->setCursor(Qt::PointingHandCursor);
                mais->setToolTip(QStringLiteral("Cadastrar"));
                consultas->addWidget(mais, linha, coluna + 3);
            }
            if (nome) consultas->addWidget(nome, linha, coluna + 4);
        }
        grade.layout->addLayout(consultas, 50, 0, 1, 6);
        // Moves the counter to pair 153, which is row 51, column 0, just under the look-ups in row
        // 50. Without it the three labels would land right after the last plain field, above the
        // look-ups.
        grade.posicao = 51 * 3;
        for (QLabel *l : {labeldescricao, labelnf, lvenda})
            grade.poe(nullptr, l);
        // A QLabel has no clicked signal, so the events of these "+" labels are handed to the
        // form's eventFilter.
        for (QLabel *l : {blabelinsere, lblinserefornecedor, lblinseregrupos, lblinseresecoes,
                          lblinseresubgrupo, linsereunidade})
            l->installEventFilter(this);
        gradeestoque = montagem::grade("gradeestoque", corpo,
                                       {montagem::coluna("CODLOJA", "Cod", -1, 50),
                                        montagem::coluna("APELIDO", "Loja", -1, 160),
                                        montagem::coluna("ESTOQUE", "Estoque", 3),
                                        montagem::coluna("QTRESERVA", "Qt.Reservada"),
                                        montagem::coluna("QTpedida", "Qt.Pedida")});
        grade.layout->addWidget(gradeestoque, 100, 0, 1, 6);
    } else if (indice == 1) {
        iss = new TEvNumEdit(corpo);
        iss->setObjectName("iss");
        iss->setEnabled(false);
        p1 = rotulo("p1", {}, corpo);
        P3 = rotulo("P3", {}, corpo);
        grupoboxpromocao = new QGroupBox(QStringLiteral("Promoção"), corpo);
        grupoboxpromocao->setObjectName("grupoboxpromocao");
        grade.poe(rotulo("riss", QStringLiteral("% ISS/INSS"), corpo), iss);
        baceitar = botao("baceitar", QStringLiteral("Aceitar este valor"), corpo);
        baceitar2 = botao("baceitar2", QStringLiteral("Aceitar este valor"), corpo);
        grade.poe(nullptr, p1);
        grade.poe(nullptr, baceitar);
        grade.poe(nullptr, baceitar2);
        grade.poe(nullptr, P3);
        grade.poe(nullptr, grupoboxpromocao);
    } else if (indice == 4) {
        montafotos(corpo);
    } else if (indice == 8) {
        montacomposicao(corpo);
    } else if (indice == 9) {
        montamovimentos(corpo);
    } else if (indice == 10) {
        montaproprietarios(corpo);
    } else if (indice == 13) {
        montasubstancias(corpo);
    } else if (indice == 17) {
        montamktplace(corpo);
    } else if (indice == 18) {
        montadesmembramento(corpo);
    } else if (indice == 11) {
        pcfop = botao("pcfop", QStringLiteral("Pesquisa CFOP"), corpo);
        pcfopforaestado = botao("pcfopforaestado", QStringLiteral("Pesquisa CFOP"), corpo);
        pcfopentrada = botao("pcfopentrada", QStringLiteral("Pesquisa CFOP"), corpo);
        pncm = botao("pncm", QStringLiteral("Pesquisa NCM"), corpo);
        pcest = botao("pcest", QStringLiteral("Pesquisa código CEST"), corpo);
        bpesquisanbs = botao("bpesquisanbs", "...", corpo);
        descricaocfop = rotulo("descricaocfop", {}, corpo);
        descricaocfop1 = rotulo("descricaocfop1", {}, corpo);
        descricaocfopentrada = rotulo("descricaocfopentrada", {}, corpo);
        nomencm = rotulo("nomencm", {}, corpo);
        nomecest = rotulo("nomecest", {}, corpo);
        labeldescricaonbs = rotulo("labeldescricaonbs", {}, corpo);
        // The credit rate's caption is the one its situations show and hide with it.
        labelaliquotacredito =
            rotulo("labelaliquotacredito", QStringLiteral("% crédito"), painelimposto);
        if (QLabel *r = painelimposto->findChild<QLabel *>("rtaliquotacredito")) {
            // replaceWidget gives back the layout item of the old caption, which now belongs to
            // the caller, and leaves the old label alive as a child of the panel. Both are
            // deleted, the item here and the label next, or the old caption would remain on the
            // panel beside the new one.
            delete imposto->replaceWidget(r, labelaliquotacredito);
            delete r;
        }
        for (QWidget *w :
             std::initializer_list<QWidget *>{pcfop, descricaocfop, pcfopforaestado, descricaocfop1,
                                              pcfopentrada, descricaocfopentrada, pncm, nomencm,
                                              pcest, nomecest, bpesquisanbs, labeldescricaonbs})
            grade.poe(nullptr, w);
        gruporegular = new QGroupBox(QStringLiteral("Grupo Regular"), corpo);
        gruporegular->setObjectName("gruporegular");
        gruporegular->setVisible(false);
        grade.layout->addWidget(gruporegular, 101, 0, 1, 6);
        // The pages the fiscal fields are laid out on (dados/fiscal.lst, montafiscal).
        for (const auto &[chave, titulo] : paginasfiscais) {
            auto *pagina = new QWidget;
            pagina->setObjectName(QString::fromLatin1(chave));
            new QGridLayout(pagina);
            // The first eight entries of paginasfiscais fill pagecontrol1 and the three after them
            // go to PageControl2, so the order of that table decides both the tab widget and the
            // page's index in it.
            const bool interna = pagecontrol1->count() < 8;
            (interna ? pagecontrol1 : PageControl2)->addTab(pagina, QString::fromUtf8(titulo));
        }
        grade.layout->addWidget(PageControl2, 102, 0, 1, 6);
        montacombustivel(corpo);
    } else if (indice == 12) {
        codbarra = new QLineEdit(corpo);
        codbarra->setObjectName("codbarra");
        codbarra->setMaxLength(20);
        bincluigrade = botao("bincluigrade", QStringLiteral("Incluir código"), corpo);
        bapagacodigobarras = botao("bapagacodigobarras", QStringLiteral("Apagar Código"), corpo);
        gradebarras = new TEvDBGrid3D(corpo);
        gradebarras->setObjectName("gradebarras");
        grade.poe(rotulo("rcodbarra", QStringLiteral("Código:"), corpo), codbarra);
        grade.poe(nullptr, bincluigrade);
        grade.poe(nullptr, bapagacodigobarras);
        grade.layout->addWidget(gradebarras, 100, 0, 1, 6);
    } else if (indice == 5) {
        bsugerir = botao("bsugerir", "...", corpo);
        bsugerir->setToolTip(QStringLiteral("Sugerir código"));
        grade.poe(nullptr, bsugerir);
    } else if (indice == 6) {
        montagrades(corpo);
    } else if (indice == 7) {
        montaoutrosprecos(corpo);
    }
    // This code places nothing in row 200, so it absorbs the spare height and the fields above
    // stay close together. It also makes the grid at least 201 rows long, which montacombos counts
    // on from there.
    grade.layout->setRowStretch(200, 1);
    return aba;
}

void Tfprodutos::montacombos()
{
    for (const ComboForm &c : combosproduto()) {
        QWidget *aba = m_abas[size_t(c.aba)];
        auto *corpo = aba->findChild<QWidget *>(QStringLiteral("corpo%1").arg(c.aba));
        // The lists of the regular taxation group belong inside its box; the others hang on their
        // tab's body.
        auto *l = new QComboBox(c.nome.startsWith("ref_cstregular") ||
                                        c.nome.startsWith("ref_cclastribregular")
                                    ? static_cast<QWidget *>(gruporegular)
                                    : corpo);
        l->setObjectName(c.nome);
        if (!c.lista.isEmpty()) l->addItems(listaproduto(c.lista));
        l->setCurrentIndex(-1);
        m_controles.insert(c.nome.toLower(), l);
        // Two indexes for two uses: m_controles, in lower case, serves combo(), while m_combos
        // keeps the name as it is written in the list, together with the name of the edit and the
        // n that combosproduto() gives it.
        m_combos.insert(c.nome, {l, c.edit, c.n});
        auto *legenda = rotulo("r" + c.nome, c.rotulo, l->parentWidget());
        if (auto *g = qobject_cast<QGridLayout *>(l->parentWidget()->layout())) {
            // Counting from the present number of rows keeps each list on a row of its own below
            // all that is there: with 201 rows the first goes to row 351, the grid then has 352
            // and the next goes to row 502. The empty rows between take no height.
            const int linha = 150 + g->rowCount();
            g->addWidget(legenda, linha, 0);
            g->addWidget(l, linha, 1, 1, 5);
        } else {
            // gruporegular starts without a layout, so its first list creates a vertical one. For
            // the next lists the cast to QGridLayout fails again and they are appended to that
            // same layout.
            if (!l->parentWidget()->layout()) new QVBoxLayout(l->parentWidget());
            l->parentWidget()->layout()->addWidget(legenda);
            l->parentWidget()->layout()->addWidget(l);
        }
    }
}

// Redistributes the widgets of the fiscal tab over its pages, following linhasfiscais(): one entry
// is one row of one page. Adding a widget to a page's layout also takes it out of the grid where
// montaaba or montacombos had put it and makes it a child of the page. A name that finds no widget
// is passed over without leaving a gap.
void Tfprodutos::montafiscal()
{
    QWidget *aba = m_abas[11];
    const auto pagina = [aba](const QString &chave) -> QWidget * {
        static const QHash<QString, QString> nomes = {{"dados", "paginadados"},
                                                      {"aliquotas", "paginaaliquotas"},
                                                      {"reforma", "paginareforma"},
                                                      {"icms", "tabicms"},
                                                      {"ipi", "tabipi"},
                                                      {"pis", "paginapis"},
                                                      {"cofins", "paginacofins"},
                                                      {"iss", "tabiss"},
                                                      {"funcoes", "paginafuncoes"},
                                                      {"retencoes", "paginaretencoes"},
                                                      {"fcp", "paginafcp"}};
        return aba->findChild<QWidget *>(nomes.value(chave));
    };
    // linhas holds the next free row of each page and anterior the last widget put into its Tab
    // order; both start empty for a page when its first entry comes up.
    QHash<QWidget *, int> linhas;
    QHash<QWidget *, QWidget *> anterior;
    for (const LinhaFiscal &l : linhasfiscais()) {
        QWidget *p = pagina(l.pagina);
        if (!p) continue;
        auto *g = static_cast<QGridLayout *>(p->layout());
        const int linha = linhas[p]++;
        int coluna = 0;
        for (const QString &nome : l.nomes) {
            QWidget *w = aba->findChild<QWidget *>(nome);
            if (!w) continue;
            // A caption takes a column of its own before its field, so a row with two captioned
            // fields uses columns 0 to 3, while a button without one uses a single column.
            if (auto *legenda = aba->findChild<QLabel *>("r" + nome))
                g->addWidget(legenda, linha, coluna++);
            const bool largo =
                qobject_cast<QTabWidget *>(w) || qobject_cast<QGroupBox *>(w) || w == painelimposto;
            // Tab widgets, group boxes and the rates' panel span eight columns; in a single one
            // they would be squeezed to the width of one field.
            g->addWidget(w, linha, coluna, 1, largo ? 8 : 1);
            coluna += largo ? 8 : 1;
            // Tab goes through a page in the order of its rows.
            if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) ||
                qobject_cast<QPushButton *>(w)) {
                if (QWidget *a = anterior.value(p)) setTabOrder(a, w);
                anterior[p] = w;
            }
        }
    }
    for (auto it = linhas.cbegin(); it != linhas.cend(); ++it) {
        auto *g = static_cast<QGridLayout *>(it.key()->layout());
        // The counter equals the first unused row: a page with rows 0 to 4 has 5 here, and that
        // empty row takes the spare height.
        g->setRowStretch(it.value(), 1);
        g->setColumnStretch(7, 1);
    }
}

void Tfprodutos::FormCreate()
{
    // And 3.: the size for the screen first, so that the scale works on it.
    const QScreen *tela = screen() ? screen() : QGuiApplication::primaryScreen();
    enquadra(tela ? tela->availableGeometry() : QRect(0, 0, 1280, 800));
    // Nothing is said when scaling or centring fails: the constructor goes on with the size
    // enquadra gave. A maximised window is not centred, as it already fills the screen.
    try {
        ajustaescala(*this);
        if (!(windowState() & Qt::WindowMaximized)) centralizaform(*this);
    } catch (...) {
    }
    try {
        // The purchase situations are those of CRT "2" whatever the store's regime.
        QComboBox *sit = combo("situacao_trib");
        // Emptied first because montaaba may have filled it from the field list. crt() "2" gives
        // the items of "icms2"; any other answer, an empty one included, gives those of "icms".
        sit->clear();
        sit->addItems(listaproduto(crt() == QLatin1String("2") ? "icms2" : "icms"));
        sit->setCurrentIndex(-1);
        // Both lists are filled from one answer, so a given situation has the same index in each
        // of them.
        const QStringList reforma = listacstibscbs();
        for (const char *nome : {"ref_cst", "ref_cstregular"}) {
            combo(nome)->clear();
            combo(nome)->addItems(reforma);
            combo(nome)->setCurrentIndex(-1);
        }
    } catch (const std::exception &e) {
        erro("Erro ao criar formulário: " + textoerro(e));
    }
}

void Tfprodutos::enquadra(const QRect &area)
{
    // When maximizaem1024 returns true the size is settled there and the corners stay square.
    // Otherwise the form takes 1200 by 740, cut to the free area: on 1366 by 728 it becomes 1200
    // by 728.
    if (maximizaem1024(*this, area)) return;
    resize(std::min(1200, area.width()), std::min(740, area.height()));
    arredondacantos(*this, 10);
}

void Tfprodutos::decora()
{
    try {
        for (QWidget *w : std::initializer_list<QWidget *>{
                 pnl_sai, bsai, pnl_insere, pnl_salva, pnl_excluir, pnl_moveregistros, pnl_clona,
                 bgradeinclui, bsalgrade, bgradeexclui, bincluiprecos, bsalvaprecos, bapagaprecos,
                 bincluirprodprod, bsalvaprodprod, bapagaitemprodprod, visualizar,
                 bcarregarcomplementos, bapagarsubstancias})
            if (w) arredondacantos(*w, 6);
        // If the icon could not be loaded the buttons keep their captions alone, which is why the
        // "..." given in montaaba is not removed.
        const QIcon lupa = iconebusca();
        for (QPushButton *b : std::initializer_list<QPushButton *>{bpesquisar_registros,
                                                                   cons1_produtos,
                                                                   b2,
                                                                   b3,
                                                                   b4,
                                                                   b5,
                                                                   b6,
                                                                   b7,
                                                                   b8,
                                                                   pncm,
                                                                   pcest,
                                                                   pcfop,
                                                                   pcfopentrada,
                                                                   pcfopforaestado,
                                                                   consultaprecos,
                                                                   consprodutos,
                                                                   cprop[0],
                                                                   cprop[1],
                                                                   cprop[2],
                                                                   cprop[3],
                                                                   cprop[4],
                                                                   bmktvoltagem,
                                                                   bmktpotencia,
                                                                   bmktcor,
                                                                   bmktsabor}) {
            if (!b) continue;
            if (!lupa.isNull()) b->setIcon(lupa);
            b->setFlat(true);
        }
    } catch (const std::exception &e) {
        erro("Erro ao criar formulário: " + textoerro(e));
    }
}

void Tfprodutos::habilita()
{
    estadocampos("H", *this);
    // Enabling the controls never gives back what the user's rights took away.
    botoesacesso();
}

// Only ever disables, so it has to run after whatever enables the buttons; called before, its work
// would be undone. One right covers the main button and its counterparts on the grade and price
// tabs: without ACESSO5_1, binsere, bgradeinclui and bincluiprecos go off together. A null geral
// turns them all off.
void Tfprodutos::botoesacesso()
{
    try {
        const bool inclui = direito("ACESSO5_1"), salva = direito("ACESSO5_2"),
                   apaga = direito("ACESSO5_3"), clona = direito("ACESSO5_6");
        for (QPushButton *b : {binsere, bgradeinclui, bincluiprecos})
            if (!inclui) b->setEnabled(false);
        for (QPushButton *b : {bsalva, bsalgrade, bsalvaprecos})
            if (!salva) b->setEnabled(false);
        for (QPushButton *b : {bexclui, bgradeexclui, bapagaprecos})
            if (!apaga) b->setEnabled(false);
        if (!clona) bclonar->setEnabled(false);
        // Focus is asked for only once the form is on screen and the description can take it, so
        // before the first showing this step is skipped.
        if (isVisible()) {
            if (auto *d = edit("tdescricao"); d && d->isEnabled()) d->setFocus();
        }
        PageControl2->setCurrentIndex(0);
    } catch (...) {
    }
}

void Tfprodutos::FormShow()
{
    decora();
    QDir().mkpath(caminho("C:\\duvela\\fotosprodutos"));
    // A supplier already in the field has its leaving routine run now, since nobody will leave the
    // field by hand to trigger it.
    if (num("tfornecedor")->value() > Money()) tfornecedorExit();
    if (geral && parametroligado(geral->clientparam2, "PARAM154")) {
        for (int i : reduzidas)
            page1->setTabVisible(i, false);
        grupoboxpromocao->setVisible(false);
    }
    try {
        // The ISS page opens when it is chosen; the ICMS and IPI pages stay usable meanwhile.
        pagecontrol1->widget(4)->setEnabled(false);
        // The indexes follow paginasfiscais: 4 is ISS, 0 ICMS and 1 IPI. Reordering that table
        // means changing these too.
        pagecontrol1->widget(0)->setEnabled(true);
        pagecontrol1->widget(1)->setEnabled(true);
        movbanco.clear();
        if (geral) {
            // An empty or non-numeric parameter becomes 0, and the fields then keep the decimals
            // of the field list. A positive one is capped at 4: 3 stays 3, while 6 becomes 4. Cost
            // and sale prices have a parameter each.
            const int custo = parametro(geral->clientparam2, "ndecvalor").trimmed().toInt();
            const int venda = parametro(geral->clientparam2, "ndecvalorvenda").trimmed().toInt();
            if (custo > 0)
                for (const char *n : {"tprcusto", "tcusto_notafiscal"})
                    num(n)->setDecimais(std::min(custo, 4));
            if (venda > 0)
                for (TEvNumEdit *e : {num("tprvenda"), num("tvrpromocao"), precovenda})
                    e->setDecimais(std::min(venda, 4));
        }
    } catch (const std::exception &e) {
        erro("1) Erro ao carregar formulário de produtos: " + textoerro(e));
    }
    // The composition grid starts without rows until a product is loaded.
    if (geral) {
        try {
            // The condition 1=2 never holds, so the dataset opens with its columns but no rows. It
            // is closed first, as an earlier showing may have left it open.
            geral->cliprodprod.close();
            geral->cliprodprod.open(QStringLiteral(
                "SELECT PRODPROD.produtoorigem,PRODPROD.produtoproducao,PRODUTOS.unidade,"
                "PRODUTOS.descricao,PRODPROD.qtdeusada,(PRODUTOS.prcusto*PRODPROD.qtdeusada) as "
                "precocusto FROM PRODUTOS left join GRADE on GRADE.codigoproduto=PRODUTOS.codigo "
                "left join PRODPROD on PRODPROD.produtoproducao=PRODUTOS.codigo or "
                "PRODPROD.produtoproducao=GRADE.codigo where 1=2"));
        } catch (const std::exception &) {
            // the tab reads it again when shown
        }
        geral->clientclientes.close();
    }
    xtipo1->setEnabled(false);
    xtipo2->setEnabled(false);
    page1->setCurrentIndex(0);
    // Has to stay above the veiodagrade block, which puts the product into this same string;
    // clearing it afterwards would lose the product to be loaded.
    retornoconsulta.clear();
    consultaprecos->setEnabled(false);
    botoesacesso();
    pagecombustivel->setCurrentIndex(0);
    PageControl2->setCurrentIndex(0);
    // Opened from the grade, the form acts as if a search had just returned produtoprincipal: the
    // answer and the kind of search are set as bpesquisar_registrosClick would have them, and
    // FormActivate is called to take them up.
    if (veiodagrade) {
        retornoconsulta = produtoprincipal;
        movimentacao = QStringLiteral("PRODUTOS");
        FormActivate();
    }
}

void Tfprodutos::FormClose()
{
    // The flag turns away a call that arrives while this one is still at work. It is lowered again
    // below, because a form that is kept for reuse must be able to go through here at its next
    // closing.
    if (m_fechando) return;
    m_fechando = true;
    fimdainclusao();
    for (Dataset *d : {&clientbarras, &cliestoque, &clientradas, &clisaidas, &sqlproddesmembra,
                       &clientsubstancias, &sqlintprod, &sqlprodcomborigem})
        d->close();
    if (geral)
        for (Dataset *d :
             {&geral->clientprodutos, &geral->clincm, &geral->climarcas, &geral->clientgrupos,
              &geral->clientclientes, &geral->cliprodprod, &geral->clientgrade})
            d->close();
    m_fechando = false;
    // With PARAM63 on, the form is discarded instead of kept. The global is cleared at once, while
    // deleteLater waits for the event loop, so whoever opens the registration in between builds a
    // new form rather than using one about to go.
    if (geral && param("PARAM63").trimmed().toUpper() == QLatin1String("TRUE")) {
        if (fprodutos == this) fprodutos = nullptr;
        deleteLater();
    }
}

void Tfprodutos::navega(int movimento)
{
    if (!geral) return;
    try {
        // Comes before everything else: prvendabanco is taken from the control this call fills,
        // and read earlier it would hold the previous product's price.
        atualizaform(geral->clientprodutos, *this, movimento);
        // A price change of this row is told from this row's price.
        prvendabanco = num("tprvenda")->value();
        // The photos shown are the new row's.
        buscafotos();
        gradeentradas->setVisible(false);
        gradesaidas->setVisible(false);
        mudasituacao();
        renovalistas();
    } catch (const std::exception &e) {
        erro("Erro: " + textoerro(e));
    }
}

void Tfprodutos::bpesquisar_registrosClick()
{
    page1->setCurrentIndex(0);
    if (!direito("ACESSO5_4")) {
        erro(QStringLiteral("Você não tem permissão para consultar"));
        return;
    }
    // Names the kind of search whose answer is awaited: "PRODUTOS" here and in FormShow,
    // "PRODUTOSENTRADAS" in consultaentradas. It is set before the search opens, so it is ready
    // when the answer arrives.
    movimentacao = QStringLiteral("PRODUTOS");
    textosconsultaprodutos();
    try {
        consultaprodutos();
    } catch (const std::exception &e) {
        erro("Erro ao tentar exibir o formulário: " + textoerro(e));
    }
    setVisible(true);
    // An empty answer means that nothing was chosen, and the product on screen stays as it was.
    if (!retornoconsulta.isEmpty()) FormActivate();
}

void Tfprodutos::consultaprodutos()
{
    delete fcproduto;
    // The dialog may be destroyed while it runs modally; the QPointer then turns null and the
    // delete at the end does nothing, where a plain pointer would delete it twice.
    QPointer<Tfcproduto> consulta = new Tfcproduto(this);
    consulta->pnl_botaoinsere->hide();
    mostramodal(*consulta);
    delete consulta.data();
}

void Tfprodutos::consultaentradas()
{
    movimentacao = QStringLiteral("PRODUTOSENTRADAS");
    page1->setCurrentIndex(0);
    const QString lista =
        QStringLiteral("select codigoprincipal as codigo,data_entrada,descricao,"
                       "unidade,quantidade,preco_unitario,total_item FROM entradas");
    // Two forms of one query: instrucaoconsulta returns no rows, so the search opens empty, and
    // instrucaobase has no condition. Both are turned to capitals whole, so the text must hold no
    // literal in which case matters.
    instrucaoconsulta = (lista + " WHERE 1=2").toUpper();
    instrucaobase = lista.toUpper();
    try {
        criaconsulta().pesqloja = QString::number(geral ? geral->codigogeraldaloja : 0);
        mostraconsulta();
    } catch (...) {
        erro(QStringLiteral("Erro ao tentar exibir o formulário de PRODUTOS!!"));
        return;
    }
    FormActivate();
}

void Tfprodutos::blabelinsereClick()
{
    if (!direito("ACESSO84")) {
        erro(QStringLiteral("Você não tem permissão para acessar este módulo do sistema"));
        return;
    }
    try {
        // The result of new is not kept here: the constructor hands &fmarcas to TfAuxiliar, and
        // the next line already counts on fmarcas being set.
        if (!fmarcas) new Tfmarcas(this);
        estadocampos("D", *fmarcas);
        mostramodal(*fmarcas);
        // The string is shared by the forms, so it is emptied to keep anything left by the brands
        // from being taken later for a product search's answer.
        retornoconsulta.clear();
    } catch (const std::exception &e) {
        erro("Erro ao tentar exibir o formulário: " + textoerro(e));
    }
}

void Tfprodutos::page1Change(int indice)
{
    try {
        // Here a right that is on forbids. The tab is changed back before the message appears, so
        // the prices are not left on view behind it; should that raise another change, index 0
        // matches no branch below.
        if (indice == 1 && direito("ACESSO5_5")) {
            page1->setCurrentIndex(0);
            erro(QStringLiteral("Você não tem acesso ao módulo de preço de custo e venda"));
            return;
        }
        if (indice == 11) {
            // The leaving routines are called as if the user had just left each code.
            if (!edit("tcodigoncm")->text().trimmed().isEmpty()) tcodigoncmExit();
            tcestExit();
            // Drops the punctuation and asks whether a number is left: "5.102" gives 5102 and
            // counts, while an empty edit or "0.000" gives 0 and its leaving routine is not run.
            const auto temnumero = [this](const char *n) {
                QString d;
                for (QChar c : edit(n)->text())
                    if (c.isDigit()) d += c;
                return d.toInt() != 0;
            };
            if (temnumero("tcfop")) tcfopExit();
            if (temnumero("tcfopentrada")) tcfopentradaExit();
            if (temnumero("tcfopforaestado")) tcfopforaestadoExit();
            carregacontas();
        }
        // These tabs read their data when they are opened, not when the product is loaded, so
        // moving from product to product does not pay for tabs nobody looks at.
        if (indice == 12) carregabarras();
        if (indice == 4) buscafotos();
        if (indice == 13) carregasubstancias();
        if (indice == 17) {
            carregaintprod();
            for (const char *lista : {"voltagem", "potencia", "sabor", "cor"})
                atributoExit(QString::fromLatin1(lista));
        }
        if (indice == 18) carregadesmembramento();
    } catch (const std::exception &e) {
        erro("Erro: " + textoerro(e));
    }
}

void Tfprodutos::page1MouseDown()
{
    try {
        // Without a product code there is nothing to read. The tab is taken from currentIndex at
        // the moment of the call, not from a parameter as in page1Change.
        if (!edit("tcodigo")->text().trimmed().isEmpty()) {
            const int i = page1->currentIndex();
            if (i == 12) carregabarras();
            if (i == 6) consultagrades();
            if (i == 7) carregaoutrosp();
            if (i == 8) FormActivate();
            if (i == 11) {
                sittributariaipiChange();
                pagecontrol1->setCurrentIndex(0);
            }
        }
        // Outside the test above, so it also holds with no product loaded: whenever crt() is not
        // "1", a rates panel that was hidden is shown again.
        if (crt() != QLatin1String("1")) painelimposto->setVisible(true);
    } catch (const std::exception &e) {
        erro("Erro: " + textoerro(e));
    }
}

void Tfprodutos::keyPressEvent(QKeyEvent *e)
{
    // Alt+F4 is swallowed; Esc, F2 and F3 act when the key comes up.
    if ((e->key() == Qt::Key_F4 && (e->modifiers() & Qt::AltModifier)) ||
        e->key() == Qt::Key_Escape || e->key() == Qt::Key_F2 || e->key() == Qt::Key_F3) {
        // Passed on, the press of Esc would make QDialog reject at once, before bsaiClick had its
        // turn at the release.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void Tfprodutos::keyReleaseEvent(QKeyEvent *e)
{
    // A key held down sends repeated releases; skipping them gives one action for one stroke.
    if (e->isAutoRepeat()) return;
    // m_teclausada holds a key whose next release is to do nothing, and 0 stands for none. One
    // release uses it up, so the following stroke of the same key acts again.
    if (m_teclausada && e->key() == m_teclausada) {
        m_teclausada = 0;
        return;
    }
    try {
        switch (e->key()) {
        case Qt::Key_Escape:
            bsaiClick();
            return;
        case Qt::Key_F2:
            bpesquisar_registrosClick();
            return;
        case Qt::Key_F3:
            consultaentradas();
            return;
        default:
            break;
        }
    } catch (const std::exception &ex) {
        erro("Erro: " + textoerro(ex));
    }
    QDialog::keyReleaseEvent(e);
}

void Tfprodutos::closeEvent(QCloseEvent *e)
{
    // QDialog::closeEvent calls reject() on a visible dialog, so one closing can go through
    // FormClose twice, one after the other. Whatever is added there must bear being repeated.
    FormClose();
    QDialog::closeEvent(e);
}

void Tfprodutos::reject()
{
    FormClose();
    QDialog::reject();
}

void Tfprodutos::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    // The event also comes when a dialog opened over this one closes and gives the activation
    // back, so FormActivate is called many times with nothing new to load. While m_ativando is set
    // the call is skipped.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && !m_ativando) FormActivate();
}

// Lets other modules open the registration without knowing this class: they call the functions
// stored here, and the form is created at the first need. The functions read fprodutos when they
// run, not when they are registered, so they follow a form that was discarded and built anew.
void registracadastroprodutos()
{
    CadastroProdutos c;
    c.aberto = [] { return fprodutos != nullptr; };
    c.inclui = [] {
        if (!fprodutos) {
            // Only a new form has its fields put in state "D"; one that is already there keeps the
            // state it has.
            new Tfprodutos;
            estadocampos("D", *fprodutos);
        }
        fprodutos->inserirproduto = true;
        // Both are called by hand before mostramodal, so the form is already prepared, with
        // inserirproduto set, when it appears.
        fprodutos->FormShow();
        fprodutos->FormActivate();
        mostramodal(*fprodutos);
    };
    c.incluigrade = [](QWidget *sobre, const QString &produto) {
        if (!fprodutos) new Tfprodutos(sobre);
        // Both values go in before FormShow, which reads them at its end to load the product.
        fprodutos->produtoprincipal = produto;
        fprodutos->veiodagrade = true;
        fprodutos->bsai->setEnabled(true);
        // Leaves just the Grade (6) and Desmembramento (18) tabs, the ones this way of opening is
        // for.
        for (int i = 0; i < fprodutos->page1->count(); ++i)
            fprodutos->page1->setTabVisible(i, i == 6 || i == 18);
        // Shown before FormShow because botoesacesso, called from there, gives the focus only on a
        // visible form.
        fprodutos->show();
        fprodutos->FormShow();
    };
    definecadastroprodutos(std::move(c));
}
