// The product lookup: creation, showing, the connection it reads, the search, the keys and
// the way out. The detail panel and the side views are in visoesproduto.cpp.
#include "ucproduto.h"

#include "core/buttonhoverutils.h"
#include "core/consultatabela.h"
#include "core/dialogos.h"
#include "core/erros.h"
#include "core/gravacao.h"
#include "core/layout.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/parametros.h"
#include "core/paths.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/uaguarde.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "core/widgets/evdbgrid3d.h"
#include "core/widgets/evnumedit.h"
#include "core/widgets/speedbutton.h"
#include "platform/disco/arquivointeiro.h"

#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTextStream>

// The latest lookup made. done() and the destructor clear it only while it still points at the
// lookup being left.
Tfcproduto *fcproduto = nullptr;

namespace {

// The calls into the product form. Either may be empty, so each is tested before use; without
// inclui the insert button is hidden.
CadastroProdutos cadastro;

// Two lines, SIM or NAO: the Full box, then the Pesquisa composta box. Written by FormClose and
// read by FormShow.
const QString arquivofull = QStringLiteral("\\duvela\\full.tmp");
// One line, the name of the column searched last; written and read only with param110 on.
const QString arquivoultpesq = QStringLiteral("\\duvela\\ultpesq.txt");
const QColor corselecao = cordesenho(0xB95C00);
const QColor corvencido = cordesenho(0x0000FF);

QRadioButton *radio(QWidget *pai, const QString &texto)
{
    auto *r = new QRadioButton(texto, pai);
    r->setFont(fontetela(15, true));
    return r;
}

QCheckBox *caixa(QWidget *pai, const QString &texto)
{
    auto *c = new QCheckBox(texto, pai);
    c->setFont(fontetela(15, true));
    return c;
}

// The lines of a small text file of the installation folder; none when it cannot be read.
QStringList lelinhasarquivo(const QString &arquivo)
{
    QFile f(caminho(arquivo));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QStringList linhas;
    QTextStream in(&f);
    while (!in.atEnd())
        linhas << in.readLine();
    return linhas;
}

// The lines are joined, each ended by a newline, and written in one call. A failure is logged and
// returned as false, without a message to the operator.
bool escrevelinhas(const QString &arquivo, const QStringList &linhas)
{
    QByteArray bytes;
    for (const QString &l : linhas)
        bytes += l.toUtf8() + '\n';
    const ResultadoArquivo r = gravaarquivo(caminho(arquivo), bytes);
    if (!r) gravalog(r.erro);
    return r.ok;
}

// The price format of the settings: two decimals unless ndecvalorvenda asks more.
int decimaisvenda()
{
    // Blank, non-numeric, zero and negative settings give 2. A 1 gives 1, a 3 gives 3 and a 7 is
    // cut to 4.
    if (!geral) return 2;
    const QString n = parametro(geral->clientparam2, QStringLiteral("ndecvalorvenda")).trimmed();
    const int casas = n.toInt();
    return casas > 0 ? std::min(casas, 4) : 2;
}

} // namespace

// True only with PARAM222 on and an executable file named exactly "balcora", upper and lower case
// told apart. What it turns off is choosing from the lookup, in gradeEnter and BFILTRARClick, not
// the insert button.
bool insercaodesativada()
{
    return geral && parametroligado(geral->clientparam3, QStringLiteral("PARAM222")) &&
           QFileInfo(QCoreApplication::applicationFilePath()).fileName() ==
               QLatin1String("balcora");
}

// Must run before a lookup is created: FormCreate reads inclui once to decide whether the insert
// button shows, and a later call does not bring the button back.
void definecadastroprodutos(CadastroProdutos c)
{
    cadastro = std::move(c);
}

const CadastroProdutos &cadastroprodutos()
{
    return cadastro;
}

void registraconsultaprodutos()
{
    // done() schedules the deletion of the dialog, so it may be gone when mostramodal returns; the
    // QPointer tells. If it is still there, a second done() does no harm to the closing work,
    // which FormClose runs once.
    defineconsultaprodutos([] {
        QPointer<Tfcproduto> f = new Tfcproduto;
        f->fechaform = true;
        mostramodal(*f);
        if (f) f->done(QDialog::Rejected);
    });
}

// The four datasets start on the main connection, or on none without geral; FormShow may move
// three of them to the server. The widgets must exist before FormCreate, which rounds, hides and
// sizes them.
Tfcproduto::Tfcproduto(QWidget *parent)
    : QDialog(parent)
    , cliproduto(geral ? &geral->conexao : nullptr, QStringLiteral("cliproduto"))
    , sqsubstancias(geral ? &geral->conexao : nullptr, QStringLiteral("sqsubstancias"))
    , consultareservas(geral ? &geral->conexao : nullptr, QStringLiteral("consultareservas"))
    , clifoto(geral ? &geral->conexao : nullptr, QStringLiteral("clifoto"))
{
    fcproduto = this;
    setObjectName(QStringLiteral("fcproduto"));
    setWindowTitle(QStringLiteral("Consulta de Produtos"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    cliproduto.setRowsetSize(Tfconsulta::linhasporleitura);
    montatela();
    FormCreate();
}

Tfcproduto::~Tfcproduto()
{
    if (fcproduto == this) fcproduto = nullptr;
}

// ---- the screen ----

void Tfcproduto::montatela()
{
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 6);
    raiz->setSpacing(4);

    // Title bar: back, insert, title and the caption.
    const BarraConsulta topo = barraconsulta(corpo, QStringLiteral("Inserir um produto/serviço"),
                                             QStringLiteral("Consulta de produtos/serviços"));
    pnl_sai = topo.pnl_sai;
    bsai = topo.bsai;
    pnl_botaoinsere = topo.pnl_insere;
    binsere = topo.binsere;
    titulo = topo.titulo;
    legenda = new QLabel(topo.barra);
    legenda->setFont(fontetela(15, true));
    legenda->setStyleSheet(QStringLiteral("color: white;"));
    topo.linha->addWidget(legenda);
    raiz->addWidget(topo.barra);

    // The search bar.
    auto *barra = new QWidget(corpo);
    pintafundo(barra, QColor(0xF1, 0xF3, 0xF4));
    auto *vb = new QVBoxLayout(barra);
    vb->setContentsMargins(10, 4, 10, 4);
    vb->setSpacing(4);
    auto *tipos = new QHBoxLayout;
    // These four share one parent, so Qt keeps a single one checked. The stock options sit in a
    // box of their own and do not disturb them.
    qualquer = radio(barra, QStringLiteral("Qualquer parte do campo"));
    inicio = radio(barra, QStringLiteral("Início do campo"));
    exata = radio(barra, QStringLiteral("Pesquisa Exata"));
    condicao = radio(barra, QStringLiteral("Condição"));
    qualquer->setChecked(true);
    for (QRadioButton *r : {qualquer, inicio, exata, condicao})
        tipos->addWidget(r);
    tipos->addSpacing(16);
    full = caixa(barra, QStringLiteral("Full"));
    Desativados = caixa(barra, QStringLiteral("Desativados"));
    composta = caixa(barra, QStringLiteral("Pesquisa composta"));
    for (QCheckBox *c : {full, Desativados, composta})
        tipos->addWidget(c);
    tipos->addStretch(1);
    vb->addLayout(tipos);

    auto *busca = new QHBoxLayout;
    busca->setSpacing(8);
    Label2 = new QLabel(QStringLiteral("&Pesquisar em"), barra);
    Label2->setFont(fontetela(15, true));
    listadecampos = new QComboBox(barra);
    listadecampos->setFont(fontetela(16));
    listadecampos->setMinimumSize(220, 40);
    Label2->setBuddy(listadecampos);
    campo = new QLineEdit(barra);
    campo->setFont(fontetela(20, true));
    campo->setMinimumHeight(40);
    campo->setMaxLength(50);
    busca->addWidget(Label2);
    busca->addWidget(listadecampos);
    busca->addWidget(campo, 1);
    pnl_primeiro = painelbotao(barra, visual::azul, primeiro, QStringLiteral("Primeiro"));
    pnl_ultimo = painelbotao(barra, visual::azul, ultimo, QStringLiteral("Último"));
    pnl_filtrar = painelbotao(barra, visual::verde, BFILTRAR, QStringLiteral("Filtrar &Registros"));
    for (QFrame *p : {pnl_primeiro, pnl_ultimo, pnl_filtrar}) {
        p->setMinimumSize(100, 40);
        busca->addWidget(p);
    }
    vb->addLayout(busca);

    grupoestoque = new QGroupBox(barra);
    grupoestoque->setFont(fontetela(14));
    auto *he = new QHBoxLayout(grupoestoque);
    he->setContentsMargins(6, 2, 6, 2);
    // The button ids are the positions in the list below, and estoqueescolhido maps them: 1 with
    // stock, 2 negative, 3 zero, anything else all. Reordering the texts means changing that
    // switch.
    opcoesestoque = new QButtonGroup(this);
    const QStringList opcoes{"Todos", "Com estoque", "Estoque negativo", "Estoque zerado"};
    for (int i = 0; i < opcoes.size(); ++i) {
        auto *r = new QRadioButton(opcoes[i], grupoestoque);
        r->setFont(fontetela(14));
        opcoesestoque->addButton(r, i);
        he->addWidget(r);
    }
    opcoesestoque->button(0)->setChecked(true);
    he->addStretch(1);
    vb->addWidget(grupoestoque);
    raiz->addWidget(barra);

    // The grid.
    grade = new TEvDBGrid3D(corpo);
    grade->setFont(fontetela(15));
    grade->horizontalHeader()->setFont(fontetela(14, true));
    grade->setAlturaLinha(26);
    // larguras() addresses these columns by position, 6 being the validity date and 7 the group
    // code, so a column added or moved here shifts its widths and its hiding.
    grade->setColunas({{"CODIGO", "Código", 90},
                       {"REFERENCIA", "Referência", 90},
                       {"DESCRICAO", "Descrição do Produto", 360},
                       {"MARCA", "Marca", 120},
                       {"UNIDADE", "Und", 50},
                       {"PRVENDA", "Preço Venda", 100},
                       {"data_validade", "Dt.Validade", 90},
                       {"GRUPO", "Grupo", 60},
                       {"NOme_grupo", "Nome do Grupo", 160}});
    pintaselecao(*grade, corselecao);
    auto *meio = new QHBoxLayout;
    meio->setContentsMargins(8, 0, 8, 0);
    meio->addWidget(grade);
    raiz->addLayout(meio, 1);

    auto *rodape = new QHBoxLayout;
    rodape->setContentsMargins(12, 0, 12, 0);
    REGISTROS = new QLabel(QStringLiteral("Nº de registros: "), corpo);
    REGISTROS->setFont(fontetela(14, true));
    rodape->addWidget(REGISTROS);
    rodape->addStretch(1);
    rodape->addWidget(dicateclas(
        corpo, QStringLiteral("Enter escolhe · E estoque · S substâncias · G grade · I fotos · "
                              "P preços · F formas · Esc volta")));
    raiz->addLayout(rodape);

    // Both must run before the connections and the loop over the children below: bfechafoto is
    // connected there, and widgets made later would go without the event filter.
    montadetalhe(corpo);
    montafoto(corpo);

    connect(bsai, &QPushButton::clicked, this, &Tfcproduto::bsaiClick);
    connect(binsere, &QPushButton::clicked, this, &Tfcproduto::binsereClick);
    connect(BFILTRAR, &QPushButton::clicked, this, &Tfcproduto::BFILTRARClick);
    connect(primeiro, &QPushButton::clicked, this, &Tfcproduto::primeiroClick);
    connect(ultimo, &QPushButton::clicked, this, &Tfcproduto::ultimoClick);
    connect(bfechafoto, &QPushButton::clicked, this, &Tfcproduto::bfechafotoClick);
    connect(grade, &TEvDBGrid3D::enter, this, &Tfcproduto::gradeEnter);
    // textChanged also fires when code sets the text, which is why the lookup's own changes go
    // through poetexto.
    connect(campo, &QLineEdit::textChanged, this, &Tfcproduto::campoChange);
    connect(qualquer, &QRadioButton::clicked, this, [this] { campo->setFocus(); });
    // Pesquisa composta goes with the "any part" search alone: another kind unticks it, and
    // ticking it brings that kind back. The clicked signal does not fire on setChecked, so the two
    // handlers cannot set each other off.
    for (QRadioButton *r : {inicio, exata, condicao})
        connect(r, &QRadioButton::clicked, this, [this] {
            composta->setChecked(false);
            campo->setFocus();
        });
    for (QCheckBox *c : {Desativados, composta})
        connect(c, &QCheckBox::clicked, this, [this] {
            qualquer->setChecked(true);
            campo->setFocus();
        });
    // A new stock option searches at once. With an empty search text consult() merely updates the
    // stock wording and leaves the rows as they are.
    connect(opcoesestoque, &QButtonGroup::idClicked, this, [this] { consult(); });
    connect(grade->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { DATASDataChange(); });
    // Scrolling must not read more rows while a search is replacing them or ultimoClick is reading
    // them all, so the condition follows m_pesquisando.
    lesobdemanda(*grade, cliproduto, [this] { return !m_pesquisando; });

    grade->setColorir([this](const TEvLinhaGrade &linha, const QString &coluna, TEvCorCelula &cor) {
        // Runs while the grid paints, so a failed field read is swallowed and the cell keeps the
        // colours set so far.
        try {
            if (linha.indice() == grade->linhaAtual()) {
                cor.fundo = corselecao;
                cor.texto = Qt::white;
                cor.negrito = true;
            }
            if (coluna.compare(QLatin1String("DATA_VALIDADE"), Qt::CaseInsensitive) == 0 && geral) {
                const Campo validade = linha.campo(QStringLiteral("data_validade"));
                // Runs after the selection colours and so wins over them on the validity cell. A
                // product whose date is today already counts as expired.
                if (!validade.isNull() && validade.asDate() <= geral->datahoje) {
                    cor.fundo = corvencido;
                    cor.texto = Qt::white;
                    cor.negrito = true;
                }
            }
        } catch (...) {
        }
    });

    // The form sees the keys of its fields first: an edit keeps the release of Esc to itself.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

// ---- creation ----

void Tfcproduto::FormCreate()
{
    jamostrou = false;
    for (QWidget *w : {static_cast<QWidget *>(pnl_sai), static_cast<QWidget *>(pnl_filtrar),
                       static_cast<QWidget *>(pnl_primeiro), static_cast<QWidget *>(pnl_ultimo),
                       static_cast<QWidget *>(pnlfechafoto)})
        arredondacantos(*w, 6);
    lpromocao->hide();
    (new TButtonHoverHandler(this))->ConfigureSpeedButtonHover(BFILTRAR);
    try {
        ajustaescala(*this);
    } catch (...) {
    }
    if (geral) move(geral->leftmeio, geral->topmeio + 20);
    // The size follows the screen; a 1024-pixel screen gets the whole of it.
    const QScreen *tela = screen() ? screen() : QGuiApplication::primaryScreen();
    // Without a screen to ask, the size is worked out for 1280 by 800.
    const TamanhoConsulta t = tamanhoconsulta(tela ? tela->geometry().size() : QSize(1280, 800));
    resize(t.form);
    if (t.maximiza && tela) maximizaem1024(*this, tela->geometry());
    // larguras() multiplies its shares by this width, so it is set first.
    m_larguragrade = t.grade;
    larguras();
    // The insert button shows only where the product form can be reached.
    pnl_botaoinsere->setVisible(bool(cadastro.inclui));
    // Read once, at creation: a change of the setting reaches the next lookup, not this one.
    FDesativarInsercaoItemConsulta = insercaodesativada();
}

// On 1920 by 1080 the width is 1820, then 90% of it, 1638, and the height 80% of 1080, 864. On 800
// by 600 neither limit is passed, giving 700 by 600. The grid gets the same width as the form.
TamanhoConsulta tamanhoconsulta(const QSize &tela)
{
    TamanhoConsulta t;
    t.maximiza = tela.width() == 1024;
    int w = tela.width() - 100;
    int h = tela.height();
    if (w > 800) w = int(std::lround(w * 0.9));
    if (h > 600) h = int(std::lround(h * 0.8));
    t.form = QSize(w, h);
    t.grade = w;
    return t;
}

// Column widths as shares of the grid's width; the validity date and the group code show
// only with PARAM146.
void Tfcproduto::larguras()
{
    // With a width of 1638 the description takes 42%, 688 pixels, or 40%, 655, when the validity
    // date shows. The shares cover the leading columns only; the group name, last in the grid,
    // keeps the width given in montatela.
    const bool validade = geral && parametroligado(geral->clientparam2, QStringLiteral("PARAM146"));
    const int w = m_larguragrade;
    const std::vector<int> partes = validade ? std::vector<int>{8, 8, 40, 12, 5, 10, 5, 12}
                                             : std::vector<int>{10, 10, 42, 15, 5, 14};
    for (size_t i = 0; i < partes.size(); ++i)
        grade->coluna(int(i)).largura = int(std::lround(w * partes[i] / 100.0));
    grade->coluna(6).visivel = validade;
    grade->coluna(7).visivel = validade;
    // Handing the grid its own columns back makes it take up the widths and visibility changed in
    // place.
    grade->setColunas(grade->colunas());
}

// ---- the connection ----

void Tfcproduto::mudaconexao(const QString &tipo)
{
    // Takes "normal" for the server or "local" for the main connection; any other word just sets
    // the dialect. Besides the lookup's own datasets it moves shared ones of geral, so FormClose
    // has to bring them back. clifoto is not in the list and stays where it was created.
    if (!geral) return;
    // The dialect of the statements follows the server's kind.
    const auto dialeto = [] {
        // 2 for MySQL, 1 for any other kind; the statement builders are told Firebird when it is
        // 1.
        geral->tipobancodedados = geral->tipodoservidor.toLower() == QLatin1String("mysql") ? 2 : 1;
    };
    dialeto();
    std::vector<Dataset *> conjuntos{
        &cliproduto,           &sqsubstancias,       &consultareservas,   &geral->clientgrade,
        &geral->clientoutrosp, &geral->clientformas, &geral->sqldiversos, &geral->cliestoque};
    QString kind = tipo;
    // The server, or the local connection when the server does not answer.
    if (kind == QLatin1String("normal")) {
        // Each dataset is closed before it changes connection, since its open rows belong to the
        // old one.
        for (Dataset *d : conjuntos) {
            d->close();
            d->setConexao(&geral->pdv);
        }
        try {
            geral->pdv.conecta();
            // The server's kind is known once it answered.
            dialeto();
        } catch (const std::exception &) {
            erro(QStringLiteral("Conexão com servidor está com erro, vou assumir conexão local"));
            // Falls into the next block, which moves the datasets just pointed at the server back
            // to the main connection.
            kind = QStringLiteral("local");
        }
    }
    if (kind == QLatin1String("local")) {
        // The local connection uses dialect 1 whatever the server's kind, overriding what
        // dialeto() chose.
        geral->tipobancodedados = 1;
        for (Dataset *d : conjuntos) {
            d->close();
            d->setConexao(&geral->conexao);
        }
    }
}

// ---- showing ----

void Tfcproduto::showEvent(QShowEvent *e)
{
    // A spontaneous show comes from the window system, as when a minimised window returns, and
    // must not reset the search. m_fechado stops a show after closing from opening the query
    // again.
    QDialog::showEvent(e);
    if (!e->spontaneous() && !m_fechado) FormShow();
}

bool Tfcproduto::param(int linha, const char *nome) const
{
    // 1 and 2 name the first two settings tables and any other number the third. Without geral
    // each setting reads as off.
    if (!geral) return false;
    const Dataset &d = linha == 1   ? geral->clientparam
                       : linha == 2 ? geral->clientparam2
                                    : geral->clientparam3;
    return parametroligado(d, QLatin1String(nome));
}

void Tfcproduto::FormShow()
{
    // The order matters: the connection is chosen before the opening query, the field list is
    // built from that query's columns, and the remembered column and search come last because they
    // look themselves up in that list.
    if (!geral) return;
    // The lookup reads the server when the settings say so.
    if (param(2, "PARAM197")) mudaconexao(QStringLiteral("normal"));
    grupocustomargem->setVisible(param(2, "param173"));
    // The boxes as they were when the lookup last closed.
    ligadinamica = false;
    // A missing file gives no lines, so both boxes start unticked. Full has to be known before
    // abreinicial(), which passes it to the statement builder.
    const QStringList lembrados = lelinhasarquivo(arquivofull);
    full->setChecked(lembrados.value(0).trimmed() == QLatin1String("SIM"));
    composta->setChecked(lembrados.value(1).trimmed() == QLatin1String("SIM"));
    if (full->isChecked()) mostraaguarde(QStringLiteral("Consultando Produtos"), {}, -1);
    // The caption names the mode.
    if (revenda == 4)
        setWindowTitle("Tabela: " + tab_nometabela + " do vendedor: " + tab_nomevendedor);
    else if (revenda == 2)
        setWindowTitle(QStringLiteral("Tabela para Entrada de mercadoria "));
    else if (revenda == 3)
        setWindowTitle("Tabela: " + tab_nometabela + " do cliente: " + tab_cliente + " - " +
                       tab_nomecliente);
    // The window has no frame to show its title, so the bar repeats it.
    legenda->setText(windowTitle());
    // The opening query, on the connection chosen.
    if (!abreinicial()) return;
    // The field list: the query's columns, then the variants' columns.
    {
        const QSignalBlocker bloqueio(listadecampos);
        listadecampos->clear();
        // Column types by upper-case name. consult() looks ESTOQUE up here; the three variant
        // columns added to the list below have no type.
        m_tipos.clear();
        const QStringList nomes = cliproduto.fieldNames();
        for (int i = 0; i < nomes.size(); ++i) {
            listadecampos->addItem(nomes[i].toUpper());
            m_tipos[nomes[i].toUpper()] = cliproduto.fieldType(i);
        }
        listadecampos->addItems({"TIPO1", "TIPO2", "CODIGOGRADE"});
    }
    // The search kind the user prefers.
    const QString tipo = parametro(geral->clientparam, QStringLiteral("TIPODACONSULTA")).toUpper();
    // 2 starts with the beginning of the field and 3 with the exact search; any other value, blank
    // included, leaves any part.
    qualquer->setChecked(true);
    if (tipo == QLatin1String("2"))
        inicio->setChecked(true);
    else if (tipo == QLatin1String("3"))
        exata->setChecked(true);
    grade->setTitulo(QStringLiteral("PRVENDA"),
                     revenda == 2 ? QStringLiteral("Preço Custo") : QStringLiteral("Preço Venda"));
    // Emptied without a signal, or campoChange could start a search in the middle of the setup.
    poetexto(QString());
    listadecampos->setCurrentIndex(0);
    if (full->isChecked())
        grade->setFocus();
    else
        campo->setFocus();
    // The column searched last, when the user keeps it.
    if (param(2, "param110")) {
        const QString ultimo = lelinhasarquivo(arquivoultpesq).value(0).trimmed();
        // A name no longer among the columns is not found and leaves the first one selected.
        const int i = ultimo.isEmpty() ? -1 : listadecampos->findText(ultimo);
        if (i >= 0) listadecampos->setCurrentIndex(i);
    }
    // The price format.
    const int casas = decimaisvenda();
    // With two decimals this gives ",0.00;-,0.00": the positive form, then the negative one.
    valormostra = ",0." + replica(casas, "0") + ";-,0." + replica(casas, "0");
    grade->coluna(grade->indiceColuna(QStringLiteral("PRVENDA"))).decimais = casas;
    grade->setColunas(grade->colunas());
    // A user who may not see stock does not see it here either.
    if (param(2, "PARAM99"))
        for (QWidget *w :
             {static_cast<QWidget *>(qestoqueoutras), static_cast<QWidget *>(estoquedisponivel),
              static_cast<QWidget *>(estoqueconversao), static_cast<QWidget *>(precoconversao),
              static_cast<QWidget *>(lprecoconversao), static_cast<QWidget *>(unidadeconversao)})
            w->hide();
    // The search remembered from the last lookup runs again.
    if (param(1, "param63")) {
        // The remembered search has four entries: 0 the column, 1 the text, 2 the statement, 3 the
        // row number. Column and text are put back before consult() runs, and the text without a
        // signal, so the search runs once from here.
        if (!param63(0).trimmed().isEmpty()) {
            const int i = listadecampos->findText(param63(0).trimmed());
            if (i >= 0) listadecampos->setCurrentIndex(i);
        }
        if (!param63(1).trimmed().isEmpty()) poetexto(param63(1));
        if (!param63(2).trimmed().isEmpty()) consult();
    }
    DATASDataChange();
}

bool Tfcproduto::abreinicial()
{
    // Any revenda but 4 goes to the builder as 0; the other modes differ here in captions alone.
    // inst1 opens the lookup, while inst2 is kept as the base of the searches that follow.
    ConsultaProduto c;
    c.codloja = geral->codigogeraldaloja;
    c.firebird = geral->tipobancodedados == 1;
    c.revenda = revenda == 4 ? 4 : 0;
    c.tab_tabela = tab_tabela;
    c.full = full->isChecked();
    const InstrucoesProduto inst = montainstrucoes(c);
    inst1 = inst.inst1;
    inst2 = inst.inst2;
    cliproduto.close();
    const QString sql = traduzsql(inst1);
    // A server that does not answer leaves the lookup on the local connection.
    if (param(2, "PARAM197")) {
        // Only a dataset on the server's connection is tested: mudaconexao may already have fallen
        // back to the local one, and then there is nothing to check.
        QString nome;
        nomeconexao(cliproduto, nome);
        if (nome.trimmed().toLower() == QLatin1String("pdv") && !testaconexao(geral->pdv)) {
            mudaconexao(QStringLiteral("local"));
            geral->tipobancodedados = 1;
        }
    }
    try {
        cliproduto.open(sql);
    } catch (const std::exception &e) {
        // The log gets the statement before translation; the operator gets a message that depends
        // on the cause.
        gravalog(inst1);
        const QString texto = textoerro(e);
        if (texto.contains(QLatin1String("to complete network")))
            erro(QStringLiteral("Erro ao consultar! Confira a conexão de rede com o servidor e "
                                "tente novamente!"));
        else
            erro(texto + " - 2) Erro ao se conectar com o servidor, verifique a conexão "
                         "local/internet! Vou mudar para conexão local para você conseguir "
                         "consultar");
        if (param(2, "PARAM197")) {
            mudaconexao(QStringLiteral("local"));
            geral->tipobancodedados = 1;
        }
        // This runs inside the show event, so the closing is queued until the dialog has finished
        // showing. Returning false makes FormShow skip the setup that needs columns.
        QMetaObject::invokeMethod(this, &Tfcproduto::bsaiClick, Qt::QueuedConnection);
        return false;
    }
    try {
        grade->setDataset(&cliproduto);
    } catch (const std::exception &e) {
        erro("Erro ao carregar tabela de produtos: " + textoerro(e));
    }
    // Only a full opening takes down the wait notice and counts rows here; otherwise the count
    // comes with the first search.
    if (full->isChecked()) {
        mostraaguarde({}, {}, -1);
        mostracontagem(cliproduto, *REGISTROS, contagemproduto(sql));
    }
    return true;
}

// ---- the search ----

EstoqueProduto Tfcproduto::estoqueescolhido() const
{
    switch (opcoesestoque->checkedId()) {
    case 1:
        return EstoqueProduto::ComEstoque;
    case 2:
        return EstoqueProduto::Negativo;
    case 3:
        return EstoqueProduto::Zerado;
    default:
        return EstoqueProduto::Todos;
    }
}

QString Tfcproduto::param63(int entrada) const
{
    // Kept in geral, so it outlasts the lookup. An entry not yet stored reads as empty.
    return geral ? geral->consultaparam63.value(entrada) : QString();
}

void Tfcproduto::lembraparam63(int entrada, const QString &texto)
{
    if (!geral) return;
    // Fills the gap with blanks: storing entry 3 in an empty list leaves four entries, the first
    // three blank.
    while (geral->consultaparam63.size() <= entrada)
        geral->consultaparam63 << QString();
    geral->consultaparam63[entrada] = texto;
}

void Tfcproduto::poetexto(const QString &texto)
{
    // Changes the text with the edit's signals held back, so campoChange neither rewrites it nor
    // searches.
    const QSignalBlocker bloqueio(campo);
    campo->setText(texto);
}

void Tfcproduto::consult()
{
    // The flag keeps one search at a time. Focus moves and messages below would otherwise bring
    // campoExit back here, and it also holds off the grid's reading on demand. The rollback
    // restores it on each return and on an exception.
    if (m_pesquisando || !geral) return;
    const QScopedValueRollback<bool> pesquisando(m_pesquisando, true);

    const QString f = listadecampos->currentText();
    const bool lembra = param(1, "param63");
    codigosconsulta.clear();
    // Set before the check for an empty text, so the wording follows the stock option even when no
    // search runs. The leading :: picks the free function over the member of the same name.
    textoestoque = ::textoestoque(estoqueescolhido());
    // The column searched, kept for the next lookup when the user wants it.
    if (param(2, "param110") && !f.trimmed().isEmpty()) escrevelinhas(arquivoultpesq, {f});
    // An empty text leaves the current rows in the grid.
    if (campo->text().trimmed().isEmpty()) return;
    // Closed and repainted before the new statement is built, so a refusal or an error further
    // down leaves an empty grid rather than the rows of an earlier search.
    cliproduto.close();
    grade->atualiza();
    PesquisaProduto p;
    p.inst2 = inst2;
    p.campo = f;
    for (int i = 0; i < listadecampos->count(); ++i)
        p.campos << listadecampos->itemText(i);
    p.texto = campo->text();
    p.tipo = condicao->isChecked() ? TipoPesquisa::Condicao
             : exata->isChecked()  ? TipoPesquisa::Exata
             : inicio->isChecked() ? TipoPesquisa::Inicio
                                   : TipoPesquisa::Qualquer;
    p.composta = composta->isChecked();
    p.desativados = Desativados->isChecked();
    p.estoque = estoqueescolhido();
    p.firebird = geral->tipobancodedados == 1;
    // The builder is told how the stock column is typed: floating point, date and time, or
    // anything else. Without that column in the opening query its default stands.
    if (const auto t = m_tipos.find(QStringLiteral("ESTOQUE")); t != m_tipos.end()) {
        const int id = t->second.id();
        p.tipoestoque = id == QMetaType::Double || id == QMetaType::Float ? TipoColuna::Flutuante
                        : id == QMetaType::QDateTime                      ? TipoColuna::Timestamp
                                                                          : TipoColuna::Outro;
    }
    // A barcode some variant carries finds its product through the variants too.
    if (pesquisabarra(f)) {
        // A probe counting the variants with this code. Its failure does not stop the search,
        // which then goes on without the variants.
        try {
            Dataset &d = geral->sqldiversos;
            d.close();
            d.open(traduzsql(barragrade(campo->text())));
            p.barragrade = d.fieldByName(QStringLiteral("contador")).asInteger() > 0;
        } catch (const std::exception &) {
            p.barragrade = false;
        }
    }
    // The statement and the filter handed to the caller.
    const InstrucaoProduto r = montapesquisaproduto(p);
    if (!r.recusa.isEmpty()) {
        erro(r.recusa);
        campo->setFocus();
        return;
    }
    // The builder may turn the search into an exact one, and the option on the screen then follows
    // it.
    if (r.exata) exata->setChecked(true);
    filtroinstru = r.filtroinstru;
    QString sql = traduzsql(r.sql);
    mostraaguarde(QStringLiteral("Consultando produtos"), {}, -1);
    // The search remembered for the next lookup (a remembered statement wins).
    if (lembra) {
        // The statement kept in entry 2 replaces the one just built, which is how the last search
        // comes back when the lookup opens. campoExit blanks that entry, so a text typed
        // afterwards gets a statement of its own.
        if (!param63(2).trimmed().isEmpty()) sql = param63(2);
        lembraparam63(0, listadecampos->currentText());
        lembraparam63(1, campo->text());
        lembraparam63(2, sql);
    }
    try {
        cliproduto.open(sql);
    } catch (const std::exception &e) {
        // The log receives the statement as it was sent; the text is emptied so the operator
        // starts again.
        gravalog(sql + " - " + textoerro(e));
        erro(QStringLiteral(
            "Esta consulta contém erro, Verifique o parâmetro correto e tente novamente"));
        mostraaguarde({}, {}, -1);
        grade->atualiza();
        poetexto(QString());
        campo->setFocus();
        return;
    }
    mostraaguarde({}, {}, -1);
    grade->atualiza();
    // Nothing found: said, unless the operator is typing; found: the row remembered.
    if (cliproduto.isEmpty()) {
        if (!ligadinamica) erro(QStringLiteral("Não achei registros com os parâmetros indicados"));
        // With a stock option chosen the text stays, so it can be tried again under another
        // option.
        if (estoqueescolhido() == EstoqueProduto::Todos) {
            if (!ligadinamica) poetexto(QString());
            campo->setFocus();
        }
    } else {
        // Runs after the query opened, since the row may lie beyond the rows read at first.
        if (lembra && !param63(3).trimmed().isEmpty()) vaiparalinha(param63(3).toInt());
        if (!ligadinamica) grade->setFocus();
    }
    DATASDataChange();
    REGISTROS->setText(QStringLiteral("Nº de registros: 0"));
    mostracontagem(cliproduto, *REGISTROS, contagemproduto(sql));
    // With a remembered search the operator goes on typing.
    if (lembra) {
        // Overrides the focus the grid was given above. m_pesquisando still holds, so these moves
        // do not count as leaving the text.
        campo->setFocus();
        cursornofim(*campo);
    }
}

// Moves to a row by its number (from 1), reading on when it lies past the rows read.
void Tfcproduto::vaiparalinha(int numero)
{
    // For row 230 with 100 read, it reads on until 230 are there or the source ends. If the source
    // holds 180, the last one is taken: row 180, index 179. A remembered text that is no number
    // arrives as 0 and moves nothing.
    if (numero <= 0) return;
    try {
        while (cliproduto.recordCount() < numero && !cliproduto.sourceEof())
            if (cliproduto.fetchNext() == 0) break;
    } catch (const std::exception &e) {
        // a row set that failed may have taken the list with it: the operator is told why
        erro("Erro ao abrir a consulta: " + textoerro(e));
    }
    grade->atualiza();
    grade->setLinhaAtual(std::min(numero, cliproduto.recordCount()) - 1);
}

void Tfcproduto::campoChange()
{
    // Typed letters go in upper case, as the catalogue holds them.
    const QString t = campo->text();
    if (t != t.toUpper()) {
        // Setting the text sends the cursor to the end, so its place is kept for someone typing in
        // the middle of a word.
        const int pos = campo->cursorPosition();
        poetexto(t.toUpper());
        campo->setCursorPosition(pos);
    }
    if (!param(2, "param122")) return;
    // With param122 the search runs at each change of the text. ligadinamica then silences the
    // "nothing found" message and keeps the text and the focus; a remembered search switches that
    // off.
    ligadinamica = !param(1, "param63");
    consult();
}

void Tfcproduto::campoExit()
{
    // Runs when the focus leaves the search text. consult() and the lines below move the focus
    // themselves, so a second call during the first is turned away.
    if (m_saindocampo) return;
    const QScopedValueRollback<bool> saindo(m_saindocampo, true);
    const bool lembra = param(1, "param63");
    if (!ligadinamica && lembra && !param63(2).trimmed().isEmpty()) {
        try {
            lembraparam63(0, listadecampos->currentText());
            lembraparam63(1, campo->text());
            // Blanked so that consult() below builds a statement from the present text instead of
            // repeating the remembered one.
            lembraparam63(2, QString());
        } catch (const std::exception &e) {
            erro("Erro no parâmetro 63: " + textoerro(e));
            return;
        }
    }
    // With param122 the search already ran while the text was typed.
    if (!param(2, "param122")) {
        try {
            consult();
        } catch (const std::exception &e) {
            erro("Erro na consulta: " + textoerro(e));
        }
    }
    // With a remembered search consult() gives the focus back to the text, so the move to the grid
    // has to come after it.
    if (lembra || param(2, "param122")) grade->setFocus();
}

// ---- leaving ----

void Tfcproduto::gradeEnter()
{
    // Enter in the grid chooses nothing while the photo is open or choosing is turned off.
    // Otherwise the filter is dropped, as one product is returned, and an empty grid leaves
    // without marking a choice.
    if (pfoto->isVisible() || FDesativarInsercaoItemConsulta) return;
    filtroinstru.clear();
    if (cliproduto.active() && !cliproduto.isEmpty()) controle_achou = QStringLiteral("SIM");
    bsaiClick();
}

void Tfcproduto::bsaiClick()
{
    // Leaving moves the focus and closes datasets, which could call this again; the flag lets it
    // through once.
    if (m_saindo) return;
    m_saindo = true;
    try {
        // Row number and code are read before the grid is detached and the query closed, since
        // nothing can be read from it afterwards.
        const bool linhas = cliproduto.active() && !cliproduto.isEmpty();
        // The row remembered for the next lookup.
        if (param(1, "param63") && linhas && cliproduto.recNo() > 0)
            lembraparam63(3, QString::number(cliproduto.recNo()));
        // The chosen code goes back.
        if (controle_achou == QLatin1String("SIM") && linhas) {
            // The code goes out through two globals. Without a choice neither is touched, which is
            // what lets binsereClick leave INCLUIR there.
            retornoconsulta = cliproduto.fieldByName(QStringLiteral("codigo")).asString();
            if (geral) geral->resultadoconsulta = retornoconsulta;
        }
        if (controle_achou.trimmed().isEmpty()) clifoto.close();
        grade->setDataset(nullptr);
        cliproduto.close();
    } catch (const std::exception &e) {
        // The operator is told, and the lookup still closes through the line below.
        erro("Erro ao sair: " + textoerro(e));
    }
    done(controle_achou == QLatin1String("SIM") ? QDialog::Accepted : QDialog::Rejected);
}

// The ways out meet here, including those that skip bsaiClick, so the flag is set again. Deletion
// is deferred, leaving the dialog usable until control returns to the event loop; it therefore has
// to be created with new.
void Tfcproduto::done(int resultado)
{
    m_saindo = true;
    FormClose();
    QDialog::done(resultado);
    if (fcproduto == this) fcproduto = nullptr;
    deleteLater();
}

void Tfcproduto::FormClose()
{
    // done() may be called twice, and the boxes and connections must be handled once.
    if (m_fechado) return;
    m_fechado = true;
    // The shared datasets go back to the main connection.
    if (param(2, "PARAM197")) {
        // Other screens use the shared datasets, so they and the dialect are restored even if the
        // server had failed and they are already local.
        mudaconexao(QStringLiteral("local"));
        if (geral) geral->tipobancodedados = 1;
    }
    // The boxes kept for the next lookup: one the disk refuses keeps the boxes as they were
    // (logged), which only costs the operator a click.
    const QStringList linhas{full->isChecked() ? "SIM" : "NAO",
                             composta->isChecked() ? "SIM" : "NAO"};
    (void)escrevelinhas(arquivofull, linhas);
    // The grid lets go of the dataset before it closes. bsaiClick has done so already, but the
    // other ways out have not.
    grade->setDataset(nullptr);
    cliproduto.close();
}

void Tfcproduto::binsereClick()
{
    // Opened from the product form: that form starts a new product.
    if (cadastro.aberto && cadastro.aberto()) {
        campoordem2.clear();
        ordemconsulta.clear();
        // The product form reads this word as the order to start a new record. bsaiClick
        // overwrites it only when a row was chosen.
        if (geral) geral->resultadoconsulta = QStringLiteral("INCLUIR");
        bsaiClick();
        return;
    }
    if (!geral || !parametroligado(geral->clientparam, QStringLiteral("ACESSO5_1"))) {
        erro(QStringLiteral("Você não tem permissão para inserir produtos/serviços"));
        return;
    }
    // Otherwise the product form is shown for a new product, the lookup closed.
    done(QDialog::Rejected);
    // The dialog now merely awaits deletion, so what follows works with globals and not with its
    // widgets or datasets.
    if (!cadastro.inclui) return;
    try {
        cadastro.inclui();
        // Emptied after the form returns, so that nothing left there during the insertion passes
        // for a product chosen in this lookup.
        retornoconsulta.clear();
        geral->resultadoconsulta.clear();
    } catch (const std::exception &e) {
        mensagem(QStringLiteral("Erro"),
                 "1) Erro ao exibir formulário de produtos: " + textoerro(e),
                 QStringLiteral("ERRO"), 310);
    }
}

void Tfcproduto::BFILTRARClick()
{
    // Hands the caller the whole result as a filter: the condition of the last search or, for a
    // composed search, the list of codes found. The current row's code goes back as well, since
    // the choice is marked too.
    if (FDesativarInsercaoItemConsulta) return;
    if (cliproduto.active() && !cliproduto.isEmpty()) {
        filtroconsulta = filtroinstru;
        if (composta->isChecked()) {
            try {
                // The loop below covers the rows already read, so the rest are read first.
                cliproduto.fetchAll();
            } catch (const std::exception &e) {
                erro("Erro ao abrir a consulta: " + textoerro(e));
            }
            // recNo() counts from 1 and moveTo() from 0. The row is put back after the loop
            // because bsaiClick returns the code of the current one.
            const int atual = cliproduto.recNo() - 1;
            QStringList codigos;
            for (int i = 0; i < cliproduto.recordCount(); ++i) {
                cliproduto.moveTo(i);
                codigos << quoted(cliproduto.fieldByName(QStringLiteral("codigo")).asString());
            }
            cliproduto.moveTo(atual);
            codigosconsulta = codigos.join(u',') + u',';
            // Codes 12 and 15 give '12','15', with a closing comma; the last character is cut,
            // leaving where codigo in('12','15').
            codigosconsulta = " where codigo in(" + codigosconsulta.chopped(1) + ")";
            filtroconsulta = codigosconsulta;
        }
        controle_achou = QStringLiteral("SIM");
    }
    bsaiClick();
}

void Tfcproduto::primeiroClick()
{
    grade->setFocus();
    if (cliproduto.isEmpty()) return;
    grade->setLinhaAtual(0);
}

void Tfcproduto::ultimoClick()
{
    // The focus moves before the flag is set: leaving the search text may run a search, which the
    // flag would refuse, and the last row must be that of the new result.
    grade->setFocus();
    // Keeps searches and the grid's reading on demand away while all the rows are read.
    m_pesquisando = true;
    try {
        cliproduto.fetchAll();
    } catch (const std::exception &e) {
        erro("Erro ao abrir a consulta: " + textoerro(e));
    }
    releituramantendolarguras(*grade);
    m_pesquisando = false;
    // recordCount() is the full total here because the rows were read above.
    if (!cliproduto.isEmpty()) grade->setLinhaAtual(cliproduto.recordCount() - 1);
}

// ---- keys ----

void Tfcproduto::keyPressEvent(QKeyEvent *e)
{
    // The grid chooses by itself and the search text acts as the key comes up.
    if (!teclaconsulta(*this, e, {grade, campo})) QDialog::keyPressEvent(e);
}

void Tfcproduto::keyReleaseEvent(QKeyEvent *e)
{
    // For releases that reach the dialog itself; those of its child widgets are caught by the
    // event filter first.
    if (!escsolto(e->key())) QDialog::keyReleaseEvent(e);
}

// Esc coming up leaves the lookup: from the field list without a choice, from the grid
// forgetting the row chosen before.
bool Tfcproduto::escsolto(int tecla)
{
    // Returns true when the key was used. Once leaving has begun Esc counts for nothing more, so
    // the choice already marked is not undone.
    if (tecla != Qt::Key_Escape || m_saindo) return false;
    escconsulta(focusWidget(), listadecampos, grade, controle_achou);
    bsaiClick();
    return true;
}

// The side views of the grid's letters; true when the key was one of them.
bool Tfcproduto::teclagrade(int tecla)
{
    switch (tecla) {
    case Qt::Key_E:
        mostraestoque();
        return true;
    case Qt::Key_S:
        mostrasubstancias();
        return true;
    case Qt::Key_G:
        mostragrade();
        return true;
    case Qt::Key_I:
        mostraimagem();
        return true;
    case Qt::Key_P:
        mostraprecos();
        return true;
    case Qt::Key_F:
        mostraformas();
        return true;
    default:
        return false;
    }
}

void Tfcproduto::closeEvent(QCloseEvent *e)
{
    // A close request from the window system is ignored unless bsaiClick or done() has begun, as
    // closing directly would skip the returned code, the saved boxes and the connections.
    if (!m_saindo) {
        e->ignore(); // Alt+F4
        return;
    }
    QDialog::closeEvent(e);
}

bool Tfcproduto::eventFilter(QObject *objeto, QEvent *evento)
{
    // Sees the events of the child widgets before they do; returning true keeps an event from its
    // widget.
    const auto tipo = evento->type();
    if (objeto == Label2 && tipo == QEvent::MouseButtonRelease) {
        listadecampos->setFocus();
        return true;
    }
    if (tipo == QEvent::KeyPress && objeto == grade) {
        auto *k = static_cast<QKeyEvent *>(evento);
        // Letters with Ctrl, Alt or Shift stay with the grid.
        if (k->modifiers() == Qt::NoModifier && teclagrade(k->key())) return true;
    }
    if (tipo == QEvent::KeyRelease) {
        auto *k = static_cast<QKeyEvent *>(evento);
        // A key held down sends repeated releases; just the real one may leave or search.
        if (k->isAutoRepeat()) return QDialog::eventFilter(objeto, evento);
        if (escsolto(k->key())) return true;
        // The focus change itself starts the search, through the FocusOut case below and
        // campoExit. An empty text keeps the focus where it is.
        if (objeto == campo && enter(k->key()) && !campo->text().trimmed().isEmpty()) {
            // Leaving the text for the grid runs the search.
            grade->setFocus();
            return true;
        }
    }
    // Focus lost while leaving, during a search or with the dialog hidden does not come from the
    // operator and starts nothing.
    if (tipo == QEvent::FocusOut && objeto == campo && !m_saindo && !m_pesquisando && isVisible()) {
        // Leaving the field for another window (a message box) is not leaving it.
        const auto razao = static_cast<QFocusEvent *>(evento)->reason();
        if (razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason) campoExit();
    }
    return QDialog::eventFilter(objeto, evento);
}
