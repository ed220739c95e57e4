/*
 * Edits one user's settings, held in the PARAM, PARAM2 and PARAM3 rows that geral shares with the
 * rest of the till. The pages are built from a catalogue, and m_vinculos ties each catalogue entry
 * to its control: mostra takes the rows to the controls, and alterou takes a user's change back to
 * the open row. Those changes stay in the rows until bsalvaClick posts them, and closing cancels
 * what is left. m_mostrando is on while the code fills controls, so that the filling is not
 * written back. Another user can be loaded for editing, so saving and closing reload the user the
 * form was opened with.
 */
#include "uparam.h"

#include "campos.h"
#include "core/consultatabela.h"
#include "core/dialogos.h"
#include "core/dispositivos.h"
#include "core/erros.h"
#include "core/formularioinicial.h"
#include "core/gravacao.h"
#include "core/layout.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/money.h"
#include "core/numeracao.h"
#include "core/parametros.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/uaguarde.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "fiscal/sat/uconfsat.h"
#include "platform/display/displayteclado.h"
#include "platform/printer/servicoimpressao.h"
#include "ufleitor.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <algorithm>

TfPARAM *fPARAM = nullptr;

namespace {

// These are positions in paginasparametros(), compared both with the catalogue's page numbers and
// with the index of the current tab. Adding or moving a page means changing them too, along with
// the 8 used for the SAT button.
constexpr int paginaAcessibilidade = 1;
constexpr int paginaRelatorios = 2;
constexpr int paginaMesas = 6;
constexpr int paginaCatraca = 11;

// The colour names the stores' rows keep for the typing fields.
const QStringList cores = {"clWindow",  "clBlack",  "clMaroon",     "clGreen",   "clOlive",
                           "clNavy",    "clPurple", "clTeal",       "clGray",    "clSilver",
                           "clRed",     "clLime",   "clYellow",     "clBlue",    "clFuchsia",
                           "clAqua",    "clWhite",  "clMoneyGreen", "clSkyBlue", "clCream",
                           "clMedGray", "clInfoBk", "clBtnFace"};

// The comparison ignores case because the catalogue's spelling of a column may differ from the one
// the dataset reports. A column that is not there gives an invalid type, which numerico and
// tipointeiro both answer with false, so its value is treated as text.
QMetaType tipocampo(const Dataset &d, const QString &coluna)
{
    const QStringList nomes = d.fieldNames();
    for (int i = 0; i < nomes.size(); ++i)
        if (nomes[i].compare(coluna, Qt::CaseInsensitive) == 0) return d.fieldType(i);
    return {};
}

bool numerico(const QMetaType &t)
{
    switch (t.id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        // Money is a type of the program's own, whose id is given at run time, so it cannot be a
        // case label above.
        return t.id() == qMetaTypeId<Money>();
    }
}

bool tipointeiro(const QMetaType &t)
{
    return t.id() == QMetaType::Int || t.id() == QMetaType::LongLong || t.id() == QMetaType::Short;
}

// A number field's text as an integer, empty counting as 0.
int numerocampo(const QLineEdit *e)
{
    // toInt also gives 0 for text that is not a whole number, so "abc" and a missing control both
    // count as 0 in the range checks.
    return e ? e->text().trimmed().toInt() : 0;
}

// The three settings rows have no key of their own in PARAM2 and PARAM3: the code is it.
void chaves()
{
    // The key columns tell a later post or delete which stored row it belongs to. The methods here
    // that open these tables call this again before they post.
    geral->clientparam.setTabelaAtualizacao(QStringLiteral("PARAM"), {"USUARIO", "CODIGO"});
    geral->clientparam2.setTabelaAtualizacao(QStringLiteral("PARAM2"), {"CODIGO"});
    geral->clientparam3.setTabelaAtualizacao(QStringLiteral("PARAM3"), {"CODIGO"});
}

void editalinha(Dataset &d)
{
    // Only a row that is being browsed is put in edit. One already in edit or insertion is left
    // alone, which keeps its pending changes, and a closed or empty dataset is passed over without
    // an error.
    if (d.active() && !d.isEmpty() && d.estado() == Dataset::Estado::Navegando) d.edit();
}

bool comlinha(const Dataset &d)
{
    // A row being inserted counts even before it is posted, so a new user's fields can be shown
    // and changed like those of a stored one.
    return d.active() && (!d.isEmpty() || d.estado() == Dataset::Estado::Inserindo);
}

QPushButton *botao(const QString &texto, QWidget *pai, const char *nome)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(QLatin1String(nome));
    // Without this, QDialog could press one of the buttons when Enter is typed in a field.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TfPARAM::TfPARAM(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fparam"));
    setWindowTitle(QStringLiteral("Parâmetros do sistema"));
    auto *raiz = new QVBoxLayout(this);
    raiz->addWidget(barratitulo(this, QStringLiteral("Parâmetros do sistema")));

    auto *topo = new QHBoxLayout;
    const auto rotulo = [&](const QString &t, QLineEdit *e) {
        auto *l = new QLabel(t, this);
        l->setBuddy(e);
        topo->addWidget(l);
        topo->addWidget(e);
    };
    const auto edicao = [this](const char *nome) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(nome));
        return e;
    };
    tcodigo = edicao("tcodigo");
    tcodigo->setReadOnly(true);
    tusuario = edicao("tusuario");
    tusuario->setMaxLength(15);
    tsenha = edicao("tsenha");
    tsenha->setEchoMode(QLineEdit::Password);
    // ten characters typed; the stored cipher text it shows is longer
    tsenha->setValidator(new QRegularExpressionValidator(QRegularExpression(".{0,10}"), tsenha));
    // The login's password field types capitals only: a password saved with small letters
    // could never be typed there.
    maiusculas(tsenha);
    // Name and password are opened for typing by alterasenhaClick and binsereClick, and closed
    // again by bsalvaClick.
    tusuario->setReadOnly(true);
    tsenha->setReadOnly(true);
    tusuario2 = edicao("tusuario2");
    tusuario2->hide();
    rotulo(QStringLiteral("Código"), tcodigo);
    rotulo(QStringLiteral("Usuário:"), tusuario);
    rotulo(QStringLiteral("Senha"), tsenha);
    alterasenha = botao(QStringLiteral("Altera senha"), this, "alterasenha");
    bpesquisar_registros =
        botao(QStringLiteral("Pesquisar registros"), this, "bpesquisar_registros");
    topo->addWidget(alterasenha);
    topo->addWidget(bpesquisar_registros);
    raiz->addLayout(topo);

    auto *busca = new QHBoxLayout;
    tbuscaparametro = new QLineEdit(this);
    auto *lbusca = new QLabel(QStringLiteral("Buscar parâmetro"), this);
    lbusca->setBuddy(tbuscaparametro);
    p0 = botao(QStringLiteral("Buscar"), this, "p0");
    busca->addWidget(lbusca);
    busca->addWidget(tbuscaparametro, 1);
    busca->addWidget(p0);
    raiz->addLayout(busca);

    paginas = new QTabWidget(this);
    raiz->addWidget(paginas, 1);

    auto *baixo = new QHBoxLayout;
    binsere = botao(QStringLiteral("&Inserir"), this, "binsere");
    bsalva = botao(QStringLiteral("&Salvar"), this, "bsalva");
    bclonar = botao(QStringLiteral("Clonar este usuário"), this, "bclonar");
    bexclui = botao(QStringLiteral("&Excluir"), this, "bexclui");
    bsai = botao(QStringLiteral("Voltar"), this, "bsai");
    for (QPushButton *b : {binsere, bsalva, bclonar, bexclui, bsai})
        baixo->addWidget(b);
    raiz->addLayout(baixo);

    // The result panel belongs to no layout and floats over the form, so centramensagem has to
    // place it after each resize and before it is shown.
    pnl_mensagem = new QFrame(this);
    pnl_mensagem->setFrameShape(QFrame::Box);
    pnl_mensagem->setAutoFillBackground(true);
    auto *lm = new QVBoxLayout(pnl_mensagem);
    auto *cab = new QHBoxLayout;
    cab->addWidget(new QLabel(QStringLiteral("Parâmetros encontrados"), pnl_mensagem), 1);
    QPushButton *fechamsg = botao(QStringLiteral("X"), pnl_mensagem, "fechamensagem");
    cab->addWidget(fechamsg);
    lm->addLayout(cab);
    mostraparametros = new QPlainTextEdit(pnl_mensagem);
    mostraparametros->setReadOnly(true);
    lm->addWidget(mostraparametros);
    pnl_mensagem->resize(800, 300);
    pnl_mensagem->hide();

    montapaginas();

    connect(binsere, &QPushButton::clicked, this, &TfPARAM::binsereClick);
    connect(bsalva, &QPushButton::clicked, this, &TfPARAM::bsalvaClick);
    connect(bclonar, &QPushButton::clicked, this,
            [] { aviso(QStringLiteral("Esta opção Só funciona no retaguarda")); });
    connect(bexclui, &QPushButton::clicked, this, &TfPARAM::bexcluiClick);
    connect(bsai, &QPushButton::clicked, this, &QDialog::close);
    connect(alterasenha, &QPushButton::clicked, this, &TfPARAM::alterasenhaClick);
    connect(bpesquisar_registros, &QPushButton::clicked, this, &TfPARAM::pesquisaregistros);
    connect(p0, &QPushButton::clicked, this, &TfPARAM::p0Click);
    connect(fechamsg, &QPushButton::clicked, pnl_mensagem, &QWidget::hide);
    // textEdited comes from typing and not from setText, so mostra can fill the field without
    // touching the rows. Code that changes the name itself has to emit the signal, as bsalvaClick
    // does after trimming. PARAM3 is not written here; it gets the name at the save.
    connect(tusuario, &QLineEdit::textEdited, this, [this](const QString &t) {
        tusuario2->setText(t);
        for (Dataset *d : {&geral->clientparam, &geral->clientparam2}) {
            if (!comlinha(*d)) continue;
            editalinha(*d);
            d->setField(QStringLiteral("USUARIO"), t);
        }
    });
    // The row holds the typed text in capitals until the save puts the cipher text in its place.
    // Having it in the row at once is what lets closeEvent see that a password was chosen.
    connect(tsenha, &QLineEdit::textEdited, this, [](const QString &t) {
        if (!comlinha(geral->clientparam)) return;
        editalinha(geral->clientparam);
        geral->clientparam.setField(QStringLiteral("SENHA"), t.toUpper());
    });
    // Both grids are read from the database each time their tab is opened, so they follow the user
    // now shown and the rows now stored.
    connect(paginas, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == paginaRelatorios) listarelatorios();
        if (i == paginaCatraca) listacatraca();
    });

    // the search and colour buttons carry the installation's search picture
    for (QPushButton *b : {bpesquisar_registros, bcolor1, bcolor2, bcolor3})
        if (b) b->setIcon(iconebusca());
    resize(1100, 760);
    ajustaescala(*this);
    centralizaform(*this);
    fPARAM = this;
}

TfPARAM::~TfPARAM()
{
    if (fPARAM == this) fPARAM = nullptr;
}

Dataset &TfPARAM::dados(const QString &tabela) const
{
    // Any table name other than PARAM2 and PARAM3 leads to the PARAM row, so a misspelt name in
    // the catalogue would not raise an error here.
    if (tabela == QLatin1String("PARAM2")) return geral->clientparam2;
    if (tabela == QLatin1String("PARAM3")) return geral->clientparam3;
    return geral->clientparam;
}

// ---- building the pages ----

void TfPARAM::montapaginas()
{
    // Each page is a grid two cells wide, and linha counts cells, not rows: cell 5 falls on row 5
    // / 2 = 2, column 5 % 2 = 1. A loose field takes one cell; a group takes one cell for its
    // whole box, at the place where its first field comes in the catalogue.
    const auto &itens = catalogoparametros();
    for (int p = 0; p < paginasparametros().size(); ++p) {
        auto *rolagem = new QScrollArea(paginas);
        rolagem->setWidgetResizable(true);
        rolagem->verticalScrollBar()->setSingleStep(40);
        auto *corpo = new QWidget(rolagem);
        auto *grade = new QGridLayout(corpo);
        // a group lays its fields one under the other, each caption in a column of its own
        // beside its field, a check box across both
        struct Grupo
        {
            QGridLayout *grade;
            int linhas = 0;
            QWidget *ultimo = nullptr;
        };
        // The map is made anew for each page, so the same group name on two pages gives two boxes.
        // In each entry, linhas is the next free row inside the box and ultimo the last control
        // put there, from which the Tab order goes on.
        QMap<QString, Grupo> grupos;
        int linha = 0;
        if (p == paginaAcessibilidade) {
            auto *titulo = new QLabel(QStringLiteral("Acesso aos módulos do sistema"), corpo);
            titulo->setObjectName(QStringLiteral("tituloacessibilidade"));
            QFont negrito = titulo->font();
            negrito.setBold(true);
            titulo->setFont(negrito);
            grade->addWidget(titulo, 0, 0, 1, 2);
            linha = 2; // the rights start on the next row
        }
        for (const ItemParametro &item : itens) {
            if (item.pagina != p) continue;
            if (!item.grupo.isEmpty()) {
                auto g = grupos.find(item.grupo);
                if (g == grupos.end()) {
                    auto *caixa = new QGroupBox(item.grupo, corpo);
                    g = grupos.insert(item.grupo, {new QGridLayout(caixa)});
                    g->grade->setColumnStretch(1, 1);
                    // beside a taller group the fields keep together at the top
                    g->grade->setAlignment(Qt::AlignTop);
                    grade->addWidget(caixa, linha / 2, linha % 2);
                    ++linha;
                }
                QWidget *caixa = g->grade->parentWidget();
                // criacontrole must run just before the push_back, because it takes the present
                // size of m_vinculos as the index of the new binding. The binding keeps the
                // address of the catalogue entry, so the catalogue must stay in place for as long
                // as the form exists.
                QWidget *w = criacontrole(item, caixa);
                m_vinculos.push_back({&item, w});
                if (item.tipo == ItemParametro::Tipo::Marca) {
                    g->grade->addWidget(w, g->linhas, 0, 1, 2);
                } else {
                    auto *l = new QLabel(item.legenda, caixa);
                    l->setBuddy(w);
                    g->grade->addWidget(l, g->linhas, 0);
                    g->grade->addWidget(w, g->linhas, 1);
                }
                ++g->linhas;
                // Tab goes through a group before the page's next field, whatever the
                // catalogue puts between its fields
                if (g->ultimo) QWidget::setTabOrder(g->ultimo, w);
                g->ultimo = w;
                continue;
            }
            QWidget *pai = corpo;
            QWidget *w = criacontrole(item, pai);
            m_vinculos.push_back({&item, w});
            if (item.tipo == ItemParametro::Tipo::Marca) {
                grade->addWidget(w, linha / 2, linha % 2);
            } else {
                auto *l = new QLabel(item.legenda, pai);
                l->setBuddy(w);
                auto *par = new QWidget(pai);
                auto *h = new QHBoxLayout(par);
                h->setContentsMargins(0, 0, 0, 0);
                h->addWidget(l);
                h->addWidget(w, 1);
                // A few columns get a button beside the field, recognised by the exact spelling in
                // the catalogue. The pointers set here are used further down to connect the
                // printer buttons, so both columns have to stay among the fields that are outside
                // a group.
                if (item.coluna == QLatin1String("Caminhoredeorcamento")) {
                    SpeedButton8 = botao(QStringLiteral("..."), par, "SpeedButton8");
                    h->addWidget(SpeedButton8);
                } else if (item.coluna == QLatin1String("impressoranfce")) {
                    SpeedButton9 = botao(QStringLiteral("..."), par, "SpeedButton9");
                    h->addWidget(SpeedButton9);
                } else if (item.coluna.startsWith(QLatin1String("cor_fundo"))) {
                    // The reference picks which member receives the button: a column ending in
                    // "form" goes to bcolor1, one ending in "top" to bcolor2, and any other that
                    // starts with "cor_fundo" to bcolor3. The cast below needs these columns to be
                    // text fields in the catalogue.
                    QPushButton *&b = item.coluna.endsWith(QLatin1String("form"))  ? bcolor1
                                      : item.coluna.endsWith(QLatin1String("top")) ? bcolor2
                                                                                   : bcolor3;
                    b = botao(QStringLiteral("Paleta de cores"), par, "bcolor");
                    h->addWidget(b);
                    auto *edit = static_cast<QLineEdit *>(w);
                    connect(b, &QPushButton::clicked, this, [this, edit] {
                        QColorDialog paleta(Qt::white, this);
                        if (mostramodal(paleta) != QDialog::Accepted) return;
                        const QColor c = paleta.currentColor();
                        if (!c.isValid()) return;
                        QString texto;
                        corhex(c, texto);
                        edit->setText(texto);
                        // setText does not raise textEdited, so the signal is sent by hand;
                        // without it the picked colour would show in the field but not reach the
                        // row through alterou.
                        emit edit->textEdited(texto);
                    });
                }
                grade->addWidget(par, linha / 2, linha % 2);
            }
            ++linha;
        }
        if (p == paginaRelatorios) {
            graderelatorios = new QTableWidget(0, 3, corpo);
            graderelatorios->setObjectName(QStringLiteral("graderelatorios"));
            graderelatorios->setHorizontalHeaderLabels({QStringLiteral("Código"),
                                                        QStringLiteral("Nome do relatório"),
                                                        QStringLiteral("Acessar")});
            graderelatorios->setEditTriggers(QAbstractItemView::NoEditTriggers);
            graderelatorios->setSelectionBehavior(QAbstractItemView::SelectRows);
            graderelatorios->setToolTip(
                QStringLiteral("Duplo clique pra mudar o acesso do relatório"));
            graderelatorios->setStyleSheet(QStringLiteral(
                "QTableWidget::item:selected { background: #00CACA; color: white; }"));
            connect(graderelatorios, &QTableWidget::cellDoubleClicked, this,
                    [this](int l, int) { graderelatoriosDblClick(l); });
            // The grid stands in a third column and spans the rows the fields took: with linha at
            // 9 that is 9 / 2 = 4 rows, and at least one on a page without fields.
            grade->addWidget(graderelatorios, 0, 2, qMax(1, linha / 2), 1);
        }
        if (p == paginaCatraca) {
            gradecatraca = new QTableWidget(0, 0, corpo);
            gradecatraca->setObjectName(QStringLiteral("gradecatraca"));
            // Ctrl+Del is caught by eventFilter before the table handles the key itself.
            gradecatraca->installEventFilter(this);
            grade->addWidget(new QLabel(QStringLiteral("Ctrl Del - Apaga registro"), corpo), 0, 0);
            grade->addWidget(gradecatraca, 1, 0);
            connect(gradecatraca, &QTableWidget::cellChanged, this, &TfPARAM::catracaalterada);
        }
        // Rows are numbered from 0, so rowCount() names one past the last; it takes all the spare
        // height and the fields stay together at the top.
        grade->setRowStretch(grade->rowCount(), 1);
        rolagem->setWidget(corpo);
        paginas->addTab(rolagem, paginasparametros().at(p));
    }

    // the test and numbering buttons sit under the fields of the groups their settings are in,
    // and Tab reaches them from the group's last field
    const auto poe = [this](const QString &coluna, std::initializer_list<QWidget *> novos) {
        // The column must exist in PARAM2 and sit in a group: the result of controle is used
        // without a test, and its parent's layout is taken for the group's grid. The loop leaves
        // in antes the last control of that group in catalogue order, where the Tab chain is
        // picked up.
        QWidget *g = controle(QStringLiteral("PARAM2"), coluna)->parentWidget();
        auto *gl = static_cast<QGridLayout *>(g->layout());
        QWidget *antes = nullptr;
        for (const Vinculo &v : m_vinculos)
            if (v.controle->parentWidget() == g) antes = v.controle;
        for (QWidget *w : novos) {
            // rowCount() gives the first row below the present ones, and column 1 puts the new
            // control under the fields instead of the captions. A button is aligned left to keep
            // its natural width, while an edit fills the column.
            gl->addWidget(w, gl->rowCount(), 1,
                          qobject_cast<QPushButton *>(w) ? Qt::AlignLeft : Qt::Alignment());
            QWidget::setTabOrder(antes, w);
            antes = w;
        }
    };
    Button1 = botao(QStringLiteral("Testar"), this, "Button1");
    poe(QStringLiteral("PORTAleitor"), {Button1});
    Button2 = botao(QStringLiteral("Testar"), this, "Button2");
    poe(QStringLiteral("PORTAgaveta"), {Button2});
    Button3 = botao(QStringLiteral("Alterar"), this, "Button3");
    poe(QStringLiteral("NUMEROentregainicial"), {Button3});
    SpeedButton10 = botao(QStringLiteral("Testar"), this, "SpeedButton10");
    Edit1 = new QLineEdit(QStringLiteral("Teste de envio "), this);
    poe(QStringLiteral("modeloteclado"), {Edit1, SpeedButton10});
    bconfsat = botao(QStringLiteral("Configurador SAT"), paginas->widget(8), "bconfsat");
    // The casts rely on what the loop above built: each tab is a scroll area whose widget has a
    // grid layout. Column 2 is to the right of the two columns the fields use.
    static_cast<QGridLayout *>(static_cast<QScrollArea *>(paginas->widget(8))->widget()->layout())
        ->addWidget(bconfsat, 0, 2);

    connect(Button1, &QPushButton::clicked, this, &TfPARAM::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfPARAM::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TfPARAM::Button3Click);
    connect(SpeedButton10, &QPushButton::clicked, this, &TfPARAM::SpeedButton10Click);
    connect(bconfsat, &QPushButton::clicked, this, &TfPARAM::bconfsatClick);
    connect(SpeedButton8, &QPushButton::clicked, this, [this] {
        impressoras(static_cast<QComboBox *>(controle("PARAM", "Caminhoredeorcamento")));
    });
    connect(SpeedButton9, &QPushButton::clicked, this, [this] {
        impressoras(static_cast<QComboBox *>(controle("PARAM2", "impressoranfce")));
    });
    // Leaving either field checks the first comanda number, so the notice about the tables can
    // also come up after a change in the second one.
    for (const char *c : {"numeracaoiniciocomanda", "numerodobalcao"}) {
        auto *e = static_cast<QLineEdit *>(controle(QStringLiteral("PARAM2"), QLatin1String(c)));
        connect(e, &QLineEdit::editingFinished, this, [this] {
            verificacomanda(static_cast<QLineEdit *>(controle("PARAM2", "numeracaoiniciocomanda")));
        });
    }
}

QWidget *TfPARAM::criacontrole(const ItemParametro &item, QWidget *pai)
{
    QWidget *w = nullptr;
    // The slots keep an index and not a reference, since m_vinculos is still growing and its
    // elements may move. The index is right only because the caller appends the binding for this
    // control straight after the call.
    const int indice = int(m_vinculos.size());
    switch (item.tipo) {
    case ItemParametro::Tipo::Marca: {
        auto *c = new QCheckBox(item.legenda, pai);
        // clicked comes from the user and not from setChecked, so filling the box needs no guard.
        // Code that ticks a box itself has to call alterou, as regra does.
        connect(c, &QCheckBox::clicked, this,
                [this, indice] { alterou(m_vinculos[size_t(indice)]); });
        w = c;
        break;
    }
    case ItemParametro::Tipo::Lista: {
        auto *c = new QComboBox(pai);
        c->addItems(item.valores);
        c->setEditable(item.digitavel);
        if (item.digitavel) c->setInsertPolicy(QComboBox::NoInsert);
        // This signal also comes when the code changes the list, hence the test of m_mostrando
        // here.
        connect(c, &QComboBox::currentTextChanged, this, [this, indice] {
            if (!m_mostrando) alterou(m_vinculos[size_t(indice)]);
        });
        w = c;
        break;
    }
    // The colour list has no slot of its own: mostracor fills it, and bsalvaClick reads its text
    // when PARAM3 is posted.
    case ItemParametro::Tipo::Cor: {
        tcordoscampos = new QComboBox(pai);
        tcordoscampos->addItems(cores);
        w = tcordoscampos;
        break;
    }
    default: {
        auto *e = new QLineEdit(pai);
        connect(e, &QLineEdit::textEdited, this,
                [this, indice] { alterou(m_vinculos[size_t(indice)]); });
        w = e;
        break;
    }
    }
    w->setObjectName(item.coluna);
    w->setProperty("tabela", item.tabela);
    return w;
}

// A column may have more than one control, and n picks which, counting from 0. n is lowered only
// on a match, since the && stops earlier otherwise: with n = 1 the first match leaves 0 and the
// second is returned. Too few matches give null, which many callers here do not test, so the names
// they pass must be in the catalogue.
QWidget *TfPARAM::controle(const QString &tabela, const QString &coluna, int n) const
{
    for (const Vinculo &v : m_vinculos)
        if (v.item->tabela == tabela && v.item->coluna.compare(coluna, Qt::CaseInsensitive) == 0 &&
            n-- == 0)
            return v.controle;
    return nullptr;
}

// The caption must match to the letter, and the first box found wins when two share it.
QCheckBox *TfPARAM::marca(const QString &legenda) const
{
    for (const Vinculo &v : m_vinculos)
        if (v.item->tipo == ItemParametro::Tipo::Marca && v.item->legenda == legenda)
            return static_cast<QCheckBox *>(v.controle);
    return nullptr;
}

// ---- the controls and the rows ----

void TfPARAM::mostra()
{
    // The flag stays on through the whole filling, because the lists would otherwise write their
    // own values back to the rows. Without a row the fields are emptied. The report number fields
    // come last, as their visibility depends on the texts the lists now show.
    m_mostrando = true;
    const Dataset &p = geral->clientparam;
    const auto texto = [&](const char *campo) {
        return comlinha(p) ? parametro(p, QLatin1String(campo)) : QString();
    };
    tcodigo->setText(texto("CODIGO"));
    tusuario->setText(texto("USUARIO"));
    tsenha->setText(texto("SENHA"));
    tusuario2->setText(comlinha(geral->clientparam2)
                           ? parametro(geral->clientparam2, QStringLiteral("USUARIO"))
                           : QString());
    for (const Vinculo &v : m_vinculos)
        mostracampo(v);
    try {
        mostracor();
    } catch (const std::exception &) {
        // a row without the column: the list keeps what it shows
    }
    m_mostrando = false;
    mostranumerosrelatorio();
}

void TfPARAM::mostracor()
{
    const Dataset &d = geral->clientparam3;
    const QString cor = comlinha(d) && d.hasField(QStringLiteral("cordoscampos"))
                            ? parametro(d, QStringLiteral("cordoscampos")).trimmed()
                            : QString();
    // the user shown gets its own colour at the save: clWindow when none is stored, and a name
    // the list lacks (kept by another program) kept as it is
    int i = cor.isEmpty() ? 0 : tcordoscampos->findText(cor);
    if (i < 0) {
        tcordoscampos->addItem(cor);
        i = tcordoscampos->count() - 1;
    }
    tcordoscampos->setCurrentIndex(i);
}

void TfPARAM::mostracampo(const Vinculo &v)
{
    // The former value of the flag is put back at the end, because mostra calls this with the flag
    // already on and alterou calls it with the flag off.
    const bool antes = m_mostrando;
    m_mostrando = true;
    const Dataset &d = dados(v.item->tabela);
    const bool tem = comlinha(d) && d.hasField(v.item->coluna);
    const QString valor = tem ? parametro(d, v.item->coluna) : QString();
    switch (v.item->tipo) {
    case ItemParametro::Tipo::Marca:
        // "True" in any mix of capitals ticks the box; any other content, an empty one and a
        // missing column included, leaves it clear.
        static_cast<QCheckBox *>(v.controle)
            ->setChecked(valor.trimmed().toUpper() == QLatin1String("TRUE"));
        break;
    case ItemParametro::Tipo::Lista: {
        auto *c = static_cast<QComboBox *>(v.controle);
        // A stored value missing from the list gives -1, which clears the choice. A list that can
        // be typed in then shows the value as text, while a fixed one stays blank.
        const int i = c->findText(valor);
        c->setCurrentIndex(i);
        if (i < 0 && c->isEditable()) c->setEditText(valor);
        break;
    }
    case ItemParametro::Tipo::Cor:
        break;
    default: {
        auto *e = static_cast<QLineEdit *>(v.controle);
        e->setText(valor);
        // letters never reach a number column
        if (tem && numerico(tipocampo(d, v.item->coluna)) && !e->validator()) {
            const bool soint = tipointeiro(tipocampo(d, v.item->coluna));
            e->setValidator(new QRegularExpressionValidator(
                QRegularExpression(soint ? "^-?[0-9]*$" : "^-?[0-9]*([,.][0-9]*)?$"), e));
        }
        break;
    }
    }
    m_mostrando = antes;
}

// Takes one control's value to its column, leaving it in the open row for the save to post. When
// the column is absent or there is no row, the change goes nowhere and no message is given. The
// binding must be the element inside m_vinculos and not a copy, because the loop further down
// compares addresses to skip it.
void TfPARAM::alterou(const Vinculo &v)
{
    if (m_mostrando) return;
    Dataset &d = dados(v.item->tabela);
    if (!comlinha(d) || !d.hasField(v.item->coluna)) return;
    bool ligou = false;
    try {
        // Read before the write below, since the p3 rule needs to know what the column held until
        // now.
        const QString antes = parametro(d, v.item->coluna);
        editalinha(d);
        QVariant valor;
        switch (v.item->tipo) {
        case ItemParametro::Tipo::Marca:
            ligou = static_cast<QCheckBox *>(v.controle)->isChecked();
            valor = ligou ? v.item->verdadeiro : v.item->falso();
            // For this rule the former value decides: it counts as switched on only when the
            // column held FALSE. A column that was empty before does not bring up the notice.
            if (v.item->regra == QLatin1String("p3"))
                ligou = antes.trimmed().toUpper() == QLatin1String("FALSE");
            break;
        case ItemParametro::Tipo::Lista:
            valor = static_cast<QComboBox *>(v.controle)->currentText();
            break;
        default: {
            const QString t = static_cast<QLineEdit *>(v.controle)->text();
            const QMetaType tipo = tipocampo(d, v.item->coluna);
            // In a number column, an emptied field is stored as null and not as 0. An integer
            // column takes "42" as 42. For the others the point becomes a comma first, so "12.5"
            // and "12,5" both reach Money::fromText as "12,5".
            if (numerico(tipo) && t.trimmed().isEmpty())
                valor = QVariant();
            else if (tipointeiro(tipo))
                valor = t.trimmed().toLongLong();
            else if (numerico(tipo))
                valor = QVariant::fromValue(Money::fromText(t.trimmed().replace('.', ',')));
            else
                valor = t;
            break;
        }
        }
        d.setField(v.item->coluna, valor);
    } catch (const std::exception &e) {
        erro(textoerro(e));
        return;
    }
    // a column with two controls shows the change on both
    for (const Vinculo &outro : m_vinculos)
        if (&outro != &v && outro.item->tabela == v.item->tabela &&
            outro.item->coluna.compare(v.item->coluna, Qt::CaseInsensitive) == 0)
            mostracampo(outro);
    // The rule runs after the value is in the row and may change another box in turn, through a
    // second call of alterou.
    regra(v, ligou);
    if (v.item->tipo == ItemParametro::Tipo::Lista) mostranumerosrelatorio();
}

// Applies what the catalogue attaches to a box that was just switched on: a notice, or a change to
// another box. setChecked raises no clicked signal, so that other box's row is updated by calling
// alterou with its own binding, looked up by control.
void TfPARAM::regra(const Vinculo &v, bool ligou)
{
    const QString &r = v.item->regra;
    if (r == QLatin1String("p3") && ligou) {
        aviso(QStringLiteral("Ao ligar este parâmetro, se torna obrigatória a digitação da "
                             "quantidade"));
        // PARAM2 here is a column of the PARAM table, not the table of that name.
        auto *p2 =
            static_cast<QCheckBox *>(controle(QStringLiteral("PARAM"), QStringLiteral("PARAM2")));
        p2->setChecked(true);
        alterou(*std::find_if(m_vinculos.begin(), m_vinculos.end(),
                              [p2](const Vinculo &x) { return x.controle == p2; }));
    } else if (r == QLatin1String("avisobaixa") && ligou) {
        aviso(QStringLiteral("Atenção!\n\nPara este recurso funcionar, confirme se o parâmetro\n"
                             "\"TRANSPORTA DIRETO PRO CAIXA\" está definido como SIM no cadastro "
                             "da forma de pagamento."));
    } else if (r == QLatin1String("somenteorcto") && ligou) {
        auto *venda = static_cast<QCheckBox *>(
            controle(QStringLiteral("PARAM2"), QStringLiteral("PARAM164")));
        // This box goes the opposite way: switching on a parameter with this rule clears PARAM164
        // in PARAM2.
        venda->setChecked(false);
        alterou(*std::find_if(m_vinculos.begin(), m_vinculos.end(),
                              [venda](const Vinculo &x) { return x.controle == venda; }));
    }
}

// A rule of this kind reads "modelo:column:start". The field shows only while the list bound to
// that column has a text whose first two characters equal the third part: with "modelo:abc:10",
// the text "10 - x" shows the field and "1" hides it. The list is sought in PARAM for two named
// columns and in PARAM3 for the rest, and one that is not found hides the field.
void TfPARAM::mostranumerosrelatorio()
{
    for (const Vinculo &v : m_vinculos) {
        if (!v.item->regra.startsWith(QLatin1String("modelo:"))) continue;
        const QStringList r = v.item->regra.split(':');
        const auto *lista = static_cast<const QComboBox *>(
            controle(v.item->coluna == QLatin1String("nrelatoriopersonalizado") ||
                             v.item->coluna == QLatin1String("nospersonalizado")
                         ? QStringLiteral("PARAM")
                         : QStringLiteral("PARAM3"),
                     r.at(1)));
        const bool mostra = lista && lista->currentText().trimmed().left(2) == r.at(2);
        // the edit and its caption come and go together
        v.controle->parentWidget()->setVisible(mostra);
    }
}

// Each table has its own try, so a failure in one does not keep the others from going into edit.
void TfPARAM::editatodos()
{
    chaves();
    for (Dataset *d : {&geral->clientparam, &geral->clientparam2, &geral->clientparam3}) {
        try {
            editalinha(*d);
        } catch (const std::exception &) {
            // a user without a row of this table: the controls stay empty
        }
    }
}

// ---- showing, activation, closing ----

void TfPARAM::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (aguarde) aguarde->deleteLater();
    const Dataset &p = geral->clientparam;
    // The code is noted before any other user can be loaded from this form; restaurasessao depends
    // on it to find the way back.
    codusuarioantigo = comlinha(p) ? parametro(p, QStringLiteral("CODIGO")).trimmed() : QString();
    try {
        mostracor();
    } catch (const std::exception &ex) {
        aviso("00) Erro:  " + textoerro(ex));
    }
    try {
        for (const char *sql : {"ALTER TABLE param alter portagaveta type varchar(40)",
                                "ALTER TABLE PARAM2 ADD portateclado VARCHAR(10)",
                                "ALTER TABLE PARAM2 ADD modeloteclado VARCHAR(30)",
                                "ALTER TABLE PARAM2 ADD PARAM58_1 VARCHAR(5)",
                                "ALTER TABLE PARAM2 ADD PARAM80_3 VARCHAR(5)"})
            (void)gravabanco(QLatin1String(sql)); // refused where the column is there already
        paginas->setCurrentIndex(0);
        editatodos();
    } catch (const std::exception &ex) {
        aviso("01) Erro:  " + textoerro(ex));
    }
    try {
        // The name field is still empty on the first showing, because mostra runs at the end, so
        // the name then comes from the row.
        const QString usuario = tusuario->text().isEmpty() && comlinha(p)
                                    ? parametro(p, QStringLiteral("USUARIO"))
                                    : tusuario->text();
        // A user without a stored row in PARAM2 or PARAM3 gets one here, with the code and name of
        // the PARAM row. A table that already has a row for the name is passed over, as is the
        // case where PARAM itself has no row to copy from.
        for (Dataset *d : {&geral->clientparam2, &geral->clientparam3}) {
            Dataset busca(&geral->conexao);
            const QString tabela = d == &geral->clientparam2 ? "PARAM2" : "PARAM3";
            busca.open("Select * from " + tabela + " where USUARIO=" + quoted(usuario));
            if (!busca.isEmpty() || !comlinha(p)) continue;
            // The condition 1=2 matches no row, but the open dataset then knows the columns, which
            // append and setField need.
            if (!d->active()) d->open("select * from " + tabela + " where 1=2");
            chaves();
            d->append();
            d->setField(QStringLiteral("codigo"), parametro(p, QStringLiteral("CODIGO")).toInt());
            d->setField(QStringLiteral("USUARIO"), usuario);
            // The row is stored at once and put back in edit, so that later changes on the form
            // find it ready.
            d->post();
            d->edit();
        }
    } catch (const std::exception &ex) {
        aviso("02) Erro:  " + textoerro(ex));
    }
    mostra();
    // A code left over from an earlier lookup would otherwise load that user at the next
    // activation.
    retornoconsulta.clear();
}

void TfPARAM::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    centramensagem(paginas->geometry());
}

void TfPARAM::centramensagem(const QRect &area)
{
    pnl_mensagem->move(area.center() - pnl_mensagem->rect().center());
}

void TfPARAM::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    // The event comes both when the window gains the focus and when it loses it; isActiveWindow
    // keeps the first case only.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) ativacao();
}

// Loads the user whose code a lookup left in retornoconsulta. The text is cleared after the load,
// so when both the window's activation and pesquisaregistros call this, the later one finds
// nothing to do.
void TfPARAM::ativacao()
{
    if (retornoconsulta.trimmed().isEmpty()) return;
    carregausuario(retornoconsulta.trimmed());
    retornoconsulta.clear();
}

void TfPARAM::carregausuario(const QString &codigo)
{
    bool ok = false;
    // The code goes into the three queries as a converted number. Text that is not a whole number
    // ends the method with the rows untouched.
    const qint64 n = codigo.toLongLong(&ok);
    if (!ok) return;
    const QString chave = QString::number(n);
    try {
        geral->clientparam.open("select * from PARAM where codigo=" + chave);
        geral->clientparam2.open("select * from PARAM2 where codigo=" + chave);
        geral->clientparam3.open("select * from PARAM3 where codigo=" + chave);
        chaves();
        editalinha(geral->clientparam);
        // A missing PARAM2 or PARAM3 row becomes a new one that is not posted yet. Its code and
        // name are filled in by bsalvaClick, and closing without a save drops it.
        for (Dataset *d : {&geral->clientparam2, &geral->clientparam3}) {
            if (d->isEmpty())
                d->append();
            else
                d->edit();
        }
    } catch (const std::exception &e) {
        erro(textoerro(e));
    }
    mostra();
    if (paginas->currentIndex() == paginaRelatorios) listarelatorios();
}

// Goes back to the user the form was opened with, by the same route a lookup takes. Opened as user
// 3 and now showing user 7, it loads 3 again; with 3 still shown it returns at once, and the rows
// keep their state.
void TfPARAM::restaurasessao()
{
    if (codusuarioantigo.isEmpty() || tcodigo->text().trimmed() == codusuarioantigo) return;
    retornoconsulta = codusuarioantigo;
    ativacao();
}

void TfPARAM::keyPressEvent(QKeyEvent *e)
{
    // Alt+F4 ends here and is not passed on to the dialog.
    if (e->key() == Qt::Key_F4 && (e->modifiers() & Qt::AltModifier)) return;
    if (e->key() == Qt::Key_F2) {
        pesquisaregistros();
        return;
    }
    // The Up arrow goes to the previous field, as Shift+Tab does.
    if (e->key() == Qt::Key_Up) {
        focusNextPrevChild(false);
        return;
    }
    // Enter is kept from QDialog, which could press a default button with it. It does something
    // only in the search field, where it starts the search.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (tbuscaparametro->hasFocus()) p0Click();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TfPARAM::eventFilter(QObject *o, QEvent *e)
{
    if (o == gradecatraca && e->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Delete && (k->modifiers() & Qt::ControlModifier)) {
            Dataset &d = geral->sqlcartoescatraca;
            const int linha = gradecatraca->currentRow();
            // The grid's row number is used as the record's position, which holds because
            // listacatraca fills the grid in the dataset's order. Sorting the grid by itself would
            // make this delete another record.
            if (linha >= 0 && d.active() && linha < d.recordCount()) {
                try {
                    d.moveTo(linha);
                    d.deleteRow();
                } catch (const std::exception &ex) {
                    erro(textoerro(ex));
                }
                listacatraca();
            }
            // The key is used up even when no row was selected, so the table does not act on it as
            // well.
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// Esc arrives here, and going through close() puts it under the password check and the cancelling
// in closeEvent.
void TfPARAM::reject()
{
    close();
}

void TfPARAM::closeEvent(QCloseEvent *e)
{
    const Dataset &p = geral->clientparam;
    // The form stays open while the row's password is blank, as after alterasenhaClick or in a new
    // user's row. A missing PARAM row gives an empty text too and also keeps it open.
    const QString senha = comlinha(p) ? parametro(p, QStringLiteral("senha")) : QString();
    if (senha.trimmed().isEmpty()) {
        aviso(QStringLiteral("Escolha uma senha"));
        tsenha->setFocus();
        e->ignore();
        return;
    }
    // The drawer test may have left the serial port open. An error in closing it must not hold the
    // form, so it is dropped.
    try {
        fechaportaserial();
    } catch (const std::exception &) {
    }
    // what was not saved is not kept: the till goes on with its user's stored rows
    for (Dataset *d : {&geral->clientparam, &geral->clientparam2, &geral->clientparam3})
        d->cancel();
    restaurasessao();
    // The reload above puts the rows in edit or insertion again, so a second cancel is needed to
    // hand them back without a pending change.
    for (Dataset *d : {&geral->clientparam, &geral->clientparam2, &geral->clientparam3})
        d->cancel();
    setResult(QDialog::Accepted);
    e->accept();
}

// ---- the buttons ----

void TfPARAM::pesquisaregistros()
{
    // the lookup tells its own failure
    abreconsulta(QStringLiteral("select codigo,USUARIO from PARAM order by USUARIO"),
                 QStringLiteral("select codigo,USUARIO from PARAM"), QStringLiteral("PARAM"),
                 QStringLiteral("Usuários"));
    // A code left in retornoconsulta is loaded right away, without waiting for the window's
    // activation event.
    ativacao();
}

// Starts a new user: an empty row in each table, a code from the generator, and the name and
// password fields open for typing. The rows remain unposted until bsalvaClick, which also puts the
// code in PARAM2 and PARAM3. Inserting and deleting are switched off until then.
void TfPARAM::binsereClick()
{
    try {
        Dataset &p = geral->clientparam;
        if (!p.active()) p.open("select * from PARAM where 1=2");
        p.append();
        tusuario->setEnabled(true);
        tsenha->setEnabled(true);
        tusuario->setReadOnly(false);
        tsenha->setReadOnly(false);
        alterouSENHA = true;
        const int codigo = Pgenerator(QStringLiteral("GEN_PARAM_ID"));
        p.setField(QStringLiteral("CODIGO"), codigo);
        // The code is new, so these queries are expected to find nothing; they open the datasets
        // with their columns for the appends below.
        geral->clientparam2.open("select * from PARAM2 where codigo=" + QString::number(codigo));
        geral->clientparam3.open("select * from PARAM3 where codigo=" + QString::number(codigo));
        chaves();
        geral->clientparam2.append();
        geral->clientparam3.append();
        mostra();
        tusuario->setFocus();
        binsere->setEnabled(false);
        bexclui->setEnabled(false);
        bsalva->setEnabled(true);
    } catch (const std::exception &) {
        aviso(QStringLiteral("Erro ao incluir registro."));
    }
}

// Runs in a fixed order: checks, confirmation, number ranges, the three posts, the password, and
// the return to the session's user. A refusal before the posts leaves the pending changes in the
// rows, so the user can correct them and save again. The result tells whether the posts went
// through; trouble in the later steps gives a message but does not change it.
bool TfPARAM::bsalvaClick()
{
    try {
        if (tsenha->text().trimmed().isEmpty()) {
            aviso(QStringLiteral("Atenção!\rA SENHA está em branco, por isso não é possível "
                                 "salvar esta SENHA"));
            return false;
        }
        if (tusuario->text().trimmed().isEmpty()) {
            aviso(QStringLiteral("Atenção!\rUsuário está em branco, por isso não é possível "
                                 "continuar esta operação"));
            return false;
        }
        if (comlinha(geral->clientparam2)) {
            const struct
            {
                const char *coluna;
                const char *texto;
            } casas[] = {{"ndecquantidade", "Quantidade de casas decimais da quantidade de venda "
                                            "não pode ser maio que 5"},
                         {"ndecvalorvenda", "Quantidade de casas decimais do preço de venda não "
                                            "pode ser maio que 5"},
                         {"ndecvalor", "Quantidade de casas decimais do preço de custo não pode "
                                       "ser maio que 5"}};
            for (const auto &c : casas) {
                // The value is read from the row, which alterou keeps up to date. An empty or
                // non-numeric value counts as 0 and passes, 5 passes and 6 is refused.
                if (parametro(geral->clientparam2, QLatin1String(c.coluna)).trimmed().toInt() > 5) {
                    aviso(QString::fromUtf8(c.texto));
                    return false;
                }
            }
        }
        Dataset existente(&geral->conexao);
        existente.open("select codigo from PARAM where USUARIO=" + quoted(tusuario->text()));
        // Finding the name under the code being edited is normal for a user saved before; the same
        // name under another code is refused.
        if (!existente.isEmpty() &&
            existente.field(0).asString().trimmed() != tcodigo->text().trimmed()) {
            aviso(QStringLiteral("Usuário já existe, escolha outro nome"));
            tusuario->setFocus();
            return false;
        }
        tusuario->setText(tusuario->text().trimmed());
        // setText raises no textEdited, so the signal is sent by hand to put the trimmed name in
        // the PARAM and PARAM2 rows before the posts.
        emit tusuario->textEdited(tusuario->text());
    } catch (const std::exception &e) {
        // A check that could not be read passes nothing: a user name another user has would
        // be saved, and the login would find whichever comes first.
        aviso("1) Erro:  " + textoerro(e));
        return false;
    }
    if (!confirma(QStringLiteral("Confirma a Gravação deste registro ?"))) return false;
    // Checks a number against the range 900 to 999. With aceitabaixo false the range is forbidden:
    // 950 is refused, while 899 and 1000 pass. With it true the range is required, except that
    // anything below 1 passes: 0 and 950 are accepted and 500 is refused. A refusal opens the
    // tables page and puts the cursor in the field.
    const auto faixa = [this](const char *coluna, const QString &prefixo, bool aceitabaixo) {
        auto *e =
            static_cast<QLineEdit *>(controle(QStringLiteral("PARAM2"), QLatin1String(coluna)));
        const int n = numerocampo(e);
        const bool nafaixa = n >= 900 && n <= 999;
        const bool recusa = aceitabaixo ? !(n < 1 || nafaixa) : nafaixa;
        if (!recusa) return true;
        erro(prefixo + e->text() +
             " A faixa de numeração de 900 a 999 é utilizada para balcão! Favor escolher outra");
        paginas->setCurrentIndex(paginaMesas);
        e->setFocus();
        return false;
    };
    // The || stops at the first refusal, so the user gets one message at a time.
    if (!faixa("numeracaoiniciocomanda", QStringLiteral("Erro na numeração da comanda: "), false) ||
        !faixa("NUMEROentregainicial", QStringLiteral("Erro na numeração das entregas: "), false) ||
        !faixa("numerodobalcao", QStringLiteral("Erro na numeração do balcão: "), true))
        return false;
    const QString codigo = tcodigo->text().trimmed();
    const QString usuario = tusuario->text();
    bool gravou = true;
    try {
        // PARAM goes first, and the other two take the same code and name before their own posts,
        // which also completes rows that were only appended. An error skips the posts still to
        // come, but the steps after this block run all the same.
        geral->clientparam.post();
        for (Dataset *d : {&geral->clientparam2, &geral->clientparam3}) {
            editalinha(*d);
            d->setField(QStringLiteral("codigo"), codigo.toInt());
            d->setField(QStringLiteral("USUARIO"), usuario);
            if (d == &geral->clientparam3)
                d->setField(QStringLiteral("cordoscampos"), tcordoscampos->currentText());
            d->post();
        }
    } catch (const std::exception &e) {
        gravou = false;
        erro("Erro ao gravar " + textoerro(e));
    }
    try {
        geral->clientparam2.open("select * from PARAM2 where codigo=" +
                                 QString::number(codigo.toInt()));
        geral->clientparam3.open("select * from PARAM3 where codigo=" +
                                 QString::number(codigo.toInt()));
        chaves();
        // Only a password typed in this session of editing is ciphered. Otherwise the field
        // already shows the stored cipher text, and ciphering that again would leave a password
        // nobody could type. The capitals match what the field's slot puts in the row.
        if (alterouSENHA) {
            const QString cifra =
                geral->criptoentradasistema.TextToCriptoHex(tsenha->text().toUpper());
            tsenha->setText(cifra);
            editalinha(geral->clientparam);
            geral->clientparam.setField(QStringLiteral("SENHA"), cifra);
            geral->clientparam.post();
        }
        if (!gravabanco("update PARAM set SENHA=" + quoted(tsenha->text()) +
                        " where USUARIO=" + quoted(usuario)))
            aviso(QStringLiteral("SENHA nao foi gravada, tente novamente"));
        // The statement has no where clause: with this box ticked, param87 becomes True for all
        // the users in PARAM2, not just the one being saved.
        if (auto *atualiza = static_cast<QCheckBox *>(controle("PARAM2", "PARAM87"));
            atualiza->isChecked() &&
            !gravabanco("update PARAM2 set param87=" + quoted(QStringLiteral("True"))))
            aviso("Erro ao gravar: " + ultimafalhagravacao());
        binsere->setEnabled(true);
        bexclui->setEnabled(true);
        tusuario->setReadOnly(true);
        tsenha->setReadOnly(true);
        // The rows go back into edit, since the posts and the new queries took them out of it.
        editatodos();
    } catch (const std::exception &e) {
        aviso("Erro ao carregar parâmetro " + textoerro(e));
    }
    alterouSENHA = false;
    // the session goes on with its own user's rows, whoever was edited
    restaurasessao();
    // restaurasessao does nothing when the session's own user was the one edited, so the refill is
    // needed here as well.
    mostra();
    return gravou;
}

void TfPARAM::bexcluiClick()
{
    if (!confirma(QStringLiteral("Confirma a Exclusão deste registro ?"))) {
        aviso(QStringLiteral("Exclusão Cancelada ."));
        return;
    }
    try {
        // The keys must be set before the deletes. Each row is first taken out of edit by cancel,
        // so the delete acts on the stored row. An exception stops the loop, leaving the tables
        // not reached yet as they were.
        chaves();
        for (Dataset *d : {&geral->clientparam, &geral->clientparam2, &geral->clientparam3}) {
            d->cancel();
            d->deleteRow();
        }
    } catch (const std::exception &e) {
        erro(textoerro(e));
    }
    mostra();
}

// Empties the password in the row as well as in the field, so closeEvent refuses to close until a
// new one is typed. alterouSENHA tells the save that the field will hold typed text to be
// ciphered.
void TfPARAM::alterasenhaClick()
{
    try {
        editalinha(geral->clientparam);
        if (comlinha(geral->clientparam))
            geral->clientparam.setField(QStringLiteral("senha"), QString());
    } catch (const std::exception &) {
    }
    tsenha->clear();
    tusuario->setReadOnly(false);
    tsenha->setReadOnly(false);
    tusuario->setFocus();
    alterouSENHA = true;
}

void TfPARAM::p0Click()
{
    mostraparametros->clear();
    // Both sides are put in small letters without accents, so "preco" finds "Preço". Only the
    // check boxes are searched, by caption.
    const QString procura = tiraacentos(tbuscaparametro->text().toLower());
    for (const Vinculo &v : m_vinculos) {
        if (v.item->tipo != ItemParametro::Tipo::Marca) continue;
        const QString legenda = static_cast<QCheckBox *>(v.controle)->text();
        if (!contem(tiraacentos(legenda.toLower()), procura)) continue;
        const QString aba =
            v.item->grupo.isEmpty() ? paginasparametros().at(v.item->pagina) : v.item->grupo;
        // The name is filled up with spaces and cut to 30 characters: "Mesas" gets 25 spaces after
        // it, and a name of 35 loses its last 5. A field in a group is listed under the group's
        // name, otherwise under the page's.
        mostraparametros->appendPlainText("Aba: " + (aba.trimmed() + QString(50, ' ')).left(30) +
                                          "  " + legenda);
    }
    if (mostraparametros->toPlainText().isEmpty()) {
        erro(QStringLiteral("Parâmetro não encontrado."));
        return;
    }
    centramensagem(rect());
    // The panel is a sibling of the tabs, so it has to be raised to be seen over them.
    pnl_mensagem->raise();
    pnl_mensagem->show();
}

void TfPARAM::listarelatorios()
{
    try {
        Dataset d(&geral->conexao);
        // The inner select gives null for a report without an acessorel row for this user, and its
        // cell then holds no NAO and is not painted.
        d.open("select codigo,nome,(select acesso from acessorel where acessorel.usuario=" +
               quoted(tusuario->text()) +
               " and acessorel.codrel=instrucoesexporta.codigo) as acesso from instrucoesexporta "
               "where coalesce(instrucoesexporta.codigo,0)>0");
        // All rows are fetched before recordCount() sizes the grid, so that the count covers the
        // whole result.
        d.fetchAll();
        graderelatorios->setRowCount(d.recordCount());
        for (int i = 0; i < d.recordCount(); ++i) {
            d.moveTo(i);
            for (int c = 0; c < 3; ++c) {
                auto *item = new QTableWidgetItem(d.field(c).asString());
                if (c == 2 && item->text() == QLatin1String("NAO")) {
                    item->setBackground(Qt::red);
                    item->setForeground(Qt::white);
                    QFont f = item->font();
                    f.setBold(true);
                    item->setFont(f);
                }
                graderelatorios->setItem(i, c, item);
            }
        }
    } catch (const std::exception &e) {
        erro("Erro ao carregar relatórios: " + textoerro(e));
    }
}

// Switches one report's access for the user shown and stores it at once, without waiting for the
// save button. NAO becomes SIM, and anything else becomes NAO, so the first double click on a
// report without a row creates one that denies it.
void TfPARAM::graderelatoriosDblClick(int linha)
{
    if (linha < 0 || linha >= graderelatorios->rowCount()) return;
    const int codrel = graderelatorios->item(linha, 0)->text().toInt();
    if (codrel == 0) return;
    try {
        Dataset &q = geral->sqldiversos;
        q.open("select * from acessorel where usuario=" + quoted(tusuario->text()) +
               " and codrel=" + QString::number(codrel));
        q.setTabelaAtualizacao(QStringLiteral("acessorel"), {"ID"});
        const QString antes = q.isEmpty() ? QString() : parametro(q, QStringLiteral("acesso"));
        if (q.isEmpty())
            q.append();
        else
            q.edit();
        q.setField(QStringLiteral("usuario"), tusuario->text());
        q.setField(QStringLiteral("codrel"), codrel);
        q.setField(QStringLiteral("acesso"), antes == QLatin1String("NAO") ? "SIM" : "NAO");
        q.post();
        listarelatorios();
        // listarelatorios refills the grid, so the row is selected again for the user to see what
        // changed.
        graderelatorios->selectRow(linha);
    } catch (const std::exception &e) {
        erro("Erro ao carregar relatórios: " + textoerro(e));
    }
}

void TfPARAM::listacatraca()
{
    // setItem raises cellChanged, and without the flag catracaalterada would write each cell back
    // while the grid is being filled.
    m_mostrando = true;
    try {
        Dataset &d = geral->sqlcartoescatraca;
        d.open(QStringLiteral("select * from cartoescatraca order by codigobarra"));
        // the table has no primary key: its unique pair names the row
        d.setTabelaAtualizacao(QStringLiteral("cartoescatraca"),
                               {QStringLiteral("NUMEROMAGNETICO"), QStringLiteral("CODIGOBARRA")});
        d.fetchAll();
        gradecatraca->setColumnCount(d.fieldCount());
        gradecatraca->setHorizontalHeaderLabels(d.fieldNames());
        gradecatraca->setRowCount(d.recordCount());
        for (int i = 0; i < d.recordCount(); ++i) {
            d.moveTo(i);
            for (int c = 0; c < d.fieldCount(); ++c)
                gradecatraca->setItem(i, c, new QTableWidgetItem(d.field(c).asString()));
        }
    } catch (const std::exception &e) {
        erro(textoerro(e));
    }
    m_mostrando = false;
}

// Stores a cell as soon as its edit ends. The flag keeps out the changes made by listacatraca, and
// the row number is used as the record's position, as in eventFilter.
void TfPARAM::catracaalterada(int linha, int coluna)
{
    Dataset &d = geral->sqlcartoescatraca;
    if (m_mostrando || !d.active() || linha >= d.recordCount()) return;
    // the grid shows the stored rows again, once the edit is over
    const auto relista = [this] {
        // The call is queued because this slot runs while the table is still finishing the edit;
        // refilling now would replace the very item being changed.
        QMetaObject::invokeMethod(this, &TfPARAM::listacatraca, Qt::QueuedConnection);
    };
    const QString nome = d.fieldNames().at(coluna);
    const QString texto = gradecatraca->item(linha, coluna)->text().trimmed();
    QVariant valor = texto;
    bool ok = true;
    // An emptied cell is stored as null. An integer column must convert, so "12a" is refused and
    // the grid goes back to the stored value; other columns receive the text as typed.
    if (texto.isEmpty())
        valor = QVariant();
    else if (classecoluna(d.fieldType(coluna)) == ClasseColuna::Inteiro)
        valor = texto.toLongLong(&ok);
    if (!ok) {
        erro("Valor inválido para " + nome + ": " + texto);
        relista();
        return;
    }
    try {
        d.moveTo(linha);
        d.edit();
        d.setField(nome, valor);
        d.post();
    } catch (const std::exception &e) {
        // The failed change is dropped, so the dataset is not left in edit for the next cell.
        d.cancel();
        erro(textoerro(e));
        relista();
    }
}

void TfPARAM::Button1Click()
{
    // Saving comes first because the reader form takes its settings from the PARAM2 row. The
    // result is not looked at, so that form opens even when the save was refused.
    bsalvaClick();
    try {
        // shown beside this form, which it must not outlive; it frees itself on close
        if (!fleitor) new Tfleitor(this);
        fleitor->show();
        fleitor->raise();
    } catch (const std::exception &) {
        aviso(QStringLiteral("Erro ao tentar exibir o formulário!"));
    }
}

void TfPARAM::Button2Click()
{
    try {
        // A port still open from an earlier test is closed before the new attempt, and an error in
        // that closing is dropped. The port tested is the one now in the list, saved or not.
        fechaportaserial();
    } catch (const std::exception &) {
    }
    const QString porta =
        static_cast<QComboBox *>(controle("PARAM2", "PORTAgaveta"))->currentText().trimmed();
    // the same line settings the sale screen opens the drawer with
    if (abreportaserial(porta, parametrosgaveta()))
        aviso(QStringLiteral("Porta aberta com sucesso"));
    else
        erro(QStringLiteral("Erro ao abrir porta, verifique configuração"));
}

// Sets the generator for the delivery numbers, which must start above both the number of tables
// and the first comanda number: with 100 tables and comandas from 200, 200 is refused and 201 is
// accepted. A refused number becomes 0 in the field, and the emitted signal takes that 0 to the
// row.
void TfPARAM::Button3Click()
{
    auto *entrega = static_cast<QLineEdit *>(controle("PARAM2", "NUMEROentregainicial"));
    const int inicio = numerocampo(entrega);
    const int mesas = numerocampo(static_cast<QLineEdit *>(controle("PARAM2", "Numerodemesas")));
    const int comanda =
        numerocampo(static_cast<QLineEdit *>(controle("PARAM2", "numeracaoiniciocomanda")));
    QString recusa;
    if (inicio <= mesas)
        recusa = QStringLiteral(
            "Nº de início das entregas não pode ser menor ou igual ao número de mesas");
    else if (inicio <= comanda)
        recusa = QStringLiteral(
            "Nº de início das entregas não pode ser menor ou igual ao número de comandas");
    if (!recusa.isEmpty()) {
        aviso(recusa);
        entrega->setText(QStringLiteral("0"));
        emit entrega->textEdited(entrega->text());
        entrega->setFocus();
        return;
    }
    if (!gravabanco("set generator GEN_ORCAMENTO_ID to " + QString::number(inicio)))
        aviso("Erro ao gravar o nº de início das entregas: " + ultimafalhagravacao());
}

void TfPARAM::verificacomanda(QLineEdit *campo)
{
    const int mesas = numerocampo(static_cast<QLineEdit *>(controle("PARAM2", "Numerodemesas")));
    // The number must be greater than the count of tables: with 50 tables, 51 passes and 50 is put
    // back to 0. An empty field counts as 0 and is refused as well.
    if (numerocampo(campo) > mesas) return;
    aviso(
        QStringLiteral("Nº de início das comandas não pode ser menor ou igual ao número de mesas"));
    campo->setText(QStringLiteral("0"));
    emit campo->textEdited(campo->text());
    campo->setFocus();
}

void TfPARAM::SpeedButton10Click()
{
    const QString modelo = static_cast<QComboBox *>(controle("PARAM2", "modeloteclado"))
                               ->currentText()
                               .trimmed()
                               .toUpper();
    // The display belongs to the sale screen's form, so without that form, or without a chosen
    // model, the button does nothing.
    if (modelo.isEmpty() || !fbalcora) return;
    DisplayTeclado &display = fbalcora->ACBrDIS1;
    try {
        // A model name that gives 0 leaves the display's present model in place. The port comes
        // from the row and not from its control, which works because alterou writes each change
        // there; an empty one becomes COM1.
        if (const int n = modeloteclado(modelo)) display.modelo = n;
        const QString porta =
            parametro(geral->clientparam2, QStringLiteral("portateclado")).trimmed();
        display.porta = portadispositivo(porta.isEmpty() ? QStringLiteral("COM1") : porta);
        if (!display.ativo()) display.ativar();
        display.limparDisplay();
        display.escrever(1, Edit1->text());
        display.escrever(2, QStringLiteral("Mórzan sistema de automação comercial"));
    } catch (const std::exception &e) {
        erro("Erro ao ativar teclado personalizado: " + textoerro(e));
    }
}

// Replaces the entries with the printers the print service reports and selects the first.
// m_mostrando is off here, so the list's signals reach alterou and the row takes that first
// printer even if the user picks nothing more.
void TfPARAM::impressoras(QComboBox *lista)
{
    lista->clear();
    lista->addItems(servicoimpressao().impressoras());
    lista->setCurrentIndex(0);
    lista->setFocus();
}

void TfPARAM::bconfsatClick()
{
    try {
        mostraconfiguracaosat(this);
    } catch (const std::exception &e) {
        erro("Erro ao exibir o formulário de emissão de CF-e SAT: " + textoerro(e));
    }
}
