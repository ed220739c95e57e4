/*
 * Lets an operator find a past sale, type how much of each item comes back and turn that into
 * credit for a customer, who can also be registered here on a second tab. A search fills
 * sqlconsulta and the upper grid; the sale chosen there fills sqlitens and the lower grid; the
 * typed quantities are then gathered into a troca::Troca, checked and written by the troca
 * functions. Grid rows and dataset records are matched by position, so both must keep the same
 * order. The two datasets share one connection, the server while it answers or else the main
 * database, and tipoconexao has to change along with it. While m_preenchendo is set the grids'
 * signals are ignored, and m_linhaitem holds the item row whose quantity is still to be posted.
 */
#include "utroca.h"

#include "clientetroca.h"
#include "telas.h"
#include "troca.h"

#include "core/clientesoffline.h"
#include "core/consultatabela.h"
#include "core/dialogos.h"
#include "core/documentos.h"
#include "core/entrada.h"
#include "core/erros.h"
#include "core/filas.h"
#include "core/formularioinicial.h"
#include "core/gravacao.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/parametros.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ubuscacep.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "core/widgets/evdateedit.h"
#include "core/widgets/speedbutton.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

// Points to the form built last. The constructor sets it and the destructor clears it, so it is
// null when no form has been built or that one is gone.
Tftroca *ftroca = nullptr;

namespace {

// These texts are also keys: the chosen one goes as it stands to troca::montapesquisa, and
// listadecamposChange compares it in lower case. Rewording an entry means changing those places as
// well.
const QStringList escolhas = {"Nome cliente", "cod.cliente",    "CPF/CNPJ",
                              "Nr.nota",      "data",           "usuario",
                              "vendedor",     "codigo produto", "referencia produto"};

// The sales found: column name of the query and its heading. The note's environment beside
// its number: homologation and production number their notes apart.
const QList<QPair<QString, QString>> colunasvendas = {
    {"numero", "Nº saída"}, {"modelo", "modelo"},
    {"nronotafe", "Nº NF"}, {"ambiente", "Ambiente"},
    {"nomevendedor", "Vendedor"}, {"data", "Data"},
    {"nome", "Nome do cliente"}, {"valor", "Valor"}};

// The order here is the order of the grid's columns, and carregaitens formats by the column names:
// those starting with "quantidade" get three decimals. Adding or moving an entry means checking
// colunaqtroca too.
const QList<QPair<QString, QString>> colunasitens = {{"codigo_produto", "Código"},
                                                     {"codigobarra", "Cod. Barras"},
                                                     {"descricao", "Descrição do ítem"},
                                                     {"referencia", "Referência"},
                                                     {"quantidade", "Qt.Vendida"},
                                                     {"preco_venda", "Valor"},
                                                     {"totalitem", "Tot.ítem"},
                                                     {"quantidadetroca", "Qt.Trocada"},
                                                     {"quantidadetrocaprovisoria", "Qt. Troca"}};
// Position, counted from 0, of quantidadetrocaprovisoria in colunasitens: codigo_produto is 0,
// quantidade is 4 and this one is 8. It is the column the operator types in, and textoqt and
// postaquantidade read it by this number.
const int colunaqtroca = 8;

// Ends without a condition because it serves twice in tclientecreditoBtnClick: with a "where"
// added as the first query of the lookup, and bare as its base.
const QString camposclientes = QStringLiteral(
    "select codigo,nome,nomefantasia,contato,enderecor,cidader,bairror,cepr,ufr,indicacao,rota,"
    "grupo,cpf,cnpj,rg,foneresidencial,fonecontato,fonemovel,nomepai,ncontrato from CLIENTES");

// The space at the end is needed: tcpfcnpjExit appends its "where ..." straight after it. The list
// must hold each column that carregacliente reads.
const QString camposcliente = QStringLiteral(
    "select CODIGO,NOME,RG,CPF,email1,dtnascimento,cnpj,inscricao,FONECONTATO,foneresidencial,"
    "fonemovel,cepr,enderecor,cidader,codcidader,ufr,bairror,complementor,numeror from clientes ");

// Turns a field into text through Money, so that the number of decimals is fixed by the caller:
// two for values, three for quantities.
QString mascara(const Campo &c, int casas)
{
    return c.asMoney().format(casas, true);
}

} // namespace

// Builds both tabs, names their widgets and prepares the main database. The datasets start on the
// main connection, or on none when geral is null, in which case the database preparation is
// skipped too; FormShow later chooses the connection the form works on.
Tftroca::Tftroca(QWidget *parent)
    : QDialog(parent)
    , sqlconsulta(geral ? &geral->conexao : nullptr, QStringLiteral("sqlconsulta"))
    , sqlitens(geral ? &geral->conexao : nullptr, QStringLiteral("sqlitens"))
{
    ftroca = this;
    setObjectName(QStringLiteral("ftroca"));
    setWindowTitle(QStringLiteral("Troca de mercadorias"));
    // Esc acts when it comes up, also in a field
    soltasnoformulario(*this);
    auto *raiz = new QVBoxLayout(this);
    raiz->addWidget(telas::titulo(this, QStringLiteral("Troca de mercadorias")));
    paginas = new QTabWidget(this);
    raiz->addWidget(paginas, 1);
    // The tabs come before the names, since these two calls create the widgets named below. Their
    // order matters as well: it makes the exchange tab 0 and the customer tab 1, the numbers
    // setTabVisible is given elsewhere.
    montatroca();
    montacliente();
    // the names the probe of the running till reports
    listadecampos->setObjectName(QStringLiteral("listadecampos"));
    campo->setObjectName(QStringLiteral("campo"));
    grade->setObjectName(QStringLiteral("grade"));
    grade1->setObjectName(QStringLiteral("grade1"));
    tclientecredito->setObjectName(QStringLiteral("tclientecredito"));
    bpcliente->setObjectName(QStringLiteral("bpcliente"));
    binsere->setObjectName(QStringLiteral("binsere"));
    bgerarcredito->setObjectName(QStringLiteral("bgerarcredito"));
    bsai->setObjectName(QStringLiteral("bsai"));
    tcodigo->setObjectName(QStringLiteral("tcodigo"));
    tcpfcnpj->setObjectName(QStringLiteral("tcpfcnpj"));
    trg->setObjectName(QStringLiteral("trg"));
    TNOME->setObjectName(QStringLiteral("TNOME"));
    TDTNASCIMENTO->setObjectName(QStringLiteral("TDTNASCIMENTO"));
    temail1->setObjectName(QStringLiteral("temail1"));
    tfonecontato->setObjectName(QStringLiteral("tfonecontato"));
    tfoneresidencial->setObjectName(QStringLiteral("tfoneresidencial"));
    tfonemovel->setObjectName(QStringLiteral("tfonemovel"));
    tcepr->setObjectName(QStringLiteral("tcepr"));
    tenderecor->setObjectName(QStringLiteral("tenderecor"));
    tnumeror->setObjectName(QStringLiteral("tnumeror"));
    tcomplementor->setObjectName(QStringLiteral("tcomplementor"));
    tbairror->setObjectName(QStringLiteral("tbairror"));
    tcidader->setObjectName(QStringLiteral("tcidader"));
    tufr->setObjectName(QStringLiteral("tufr"));
    tcodcidader->setObjectName(QStringLiteral("tcodcidader"));
    tcliente_distribuidor->setObjectName(QStringLiteral("tcliente_distribuidor"));
    binsere1->setObjectName(QStringLiteral("binsere1"));
    bsalva->setObjectName(QStringLiteral("bsalva"));
    // the columns the exchange reads and writes on the main database (the server has them);
    // each refused where it is there already
    if (geral) {
        (void)gravabanco(QStringLiteral("alter table saldocli add nitem integer"));
        (void)gravabanco(QStringLiteral("alter table saldocli add tipo varchar(20)"));
        (void)gravabanco(QStringLiteral("alter table saldocli add codloja integer"));
        // the marks of the exchanges, waiting for what their databases hold (troca.h)
        (void)gravabanco(
            QStringLiteral("create table caixatroca(numero integer not null primary key, nseriehd "
                           "varchar(20), numerounico varchar(50), comando varchar(2000))"));
        // One statement for each column, so that a table already holding some of them refuses
        // those and still gains the others.
        for (const char *coluna : {"identidade varchar(32)", "principal varchar(1)",
                                   "momento varchar(19)", "estado varchar(10)",
                                   "produtos varchar(1000)"})
            (void)gravabanco("alter table caixatroca add " + QLatin1String(coluna));
        // the products of any exchange, however many items
        (void)gravabanco(geral->tipobancodedados == 2
                             ? QStringLiteral("alter table caixatroca add listaprodutos longtext")
                             : QStringLiteral("alter table caixatroca add listaprodutos blob "
                                              "sub_type 1 segment size 80"));
    }
    // Follows the kind of connection set for the server, not that of the main database: type 2
    // gives "mysql" and other values give "firebird".
    tipobanco =
        geral && geral->tipoconexaopdv == 2 ? QStringLiteral("mysql") : QStringLiteral("firebird");
    tipoconexao = QStringLiteral("retaguarda");
    estaOffline = false;
    resize(1000, 680);
}

// Clears the global pointer if it still names this form, so that destroying an older form does not
// wipe the pointer to a newer one.
Tftroca::~Tftroca()
{
    if (ftroca == this) ftroca = nullptr;
}

// Builds the exchange tab and wires its flow: the search field leads to pesquisa, a change of sale
// to DATASDataChange, and leaving an item row to postaquantidade. The buttons go to the click
// methods.
void Tftroca::montatroca()
{
    troca = new QWidget;
    troca->setObjectName(QStringLiteral("troca"));
    auto *g = new QGridLayout(troca);
    listadecampos = new QComboBox(troca);
    listadecampos->addItems(escolhas);
    lcampo = new QLabel(QStringLiteral("Digite o nome do cliente"), troca);
    campo = telas::edita(troca, 50);
    g->addWidget(new QLabel(QStringLiteral("Pesquisar por"), troca), 0, 0);
    g->addWidget(lcampo, 0, 1, 1, 3);
    g->addWidget(listadecampos, 1, 0);
    g->addWidget(campo, 1, 1, 1, 3);
    // Each list has its key: Alt+V the sales found, Alt+T the items, F2 the customer lookup.
    grade = telas::grade(troca, colunasvendas.size());
    for (int i = 0; i < colunasvendas.size(); ++i)
        grade->setHorizontalHeaderItem(i, new QTableWidgetItem(colunasvendas[i].second));
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the sales for their items
    grade->setTabKeyNavigation(false);
    auto *rotulovendas = new QLabel(QStringLiteral("&Vendas encontradas"), troca);
    rotulovendas->setBuddy(grade);
    g->addWidget(rotulovendas, 2, 0, 1, 4);
    g->addWidget(grade, 3, 0, 1, 4);
    grade1 = telas::grade(troca, colunasitens.size());
    for (int i = 0; i < colunasitens.size(); ++i)
        grade1->setHorizontalHeaderItem(i, new QTableWidgetItem(colunasitens[i].second));
    // Editing opens on any trigger, yet it reaches one column, because carregaitens takes the
    // editable flag from the cells of the others.
    grade1->setEditTriggers(QAbstractItemView::AllEditTriggers);
    auto *rotuloitens = new QLabel(QStringLiteral("Í&tens da venda"), troca);
    rotuloitens->setBuddy(grade1);
    g->addWidget(rotuloitens, 4, 0, 1, 4);
    g->addWidget(grade1, 5, 0, 1, 4);
    tclientecredito = telas::edita(troca, 80);
    tclientecredito->setReadOnly(true);
    bpcliente = new TSpeedButton(QStringLiteral("..."), troca);
    ltotal = new QLabel(troca);
    ltotal->setFont(telas::fontepontos(14, true));
    g->addWidget(new QLabel(QStringLiteral("Cliente que receberá o crédito (F2)"), troca), 6, 0);
    g->addWidget(tclientecredito, 6, 1, 1, 2);
    g->addWidget(bpcliente, 6, 3);
    g->addWidget(ltotal, 7, 0, 1, 2);
    binsere = new TSpeedButton(QStringLiteral("&Cliente"), troca);
    bgerarcredito = new TSpeedButton(QStringLiteral("&Gravar troca e gerar crédito"), troca);
    bsai = new TSpeedButton(QStringLiteral("Voltar"), troca);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(bsai);
    botoes->addStretch();
    botoes->addWidget(binsere);
    botoes->addWidget(bgerarcredito);
    g->addLayout(botoes, 8, 0, 1, 4);
    g->setRowStretch(3, 1);
    g->setRowStretch(5, 1);
    paginas->addTab(troca, QStringLiteral("Troca"));

    // Connected after addItems, so filling the list does not call listadecamposChange while the
    // form is still being built.
    connect(listadecampos, &QComboBox::currentIndexChanged, this,
            [this] { listadecamposChange(); });
    // editingFinished comes on Enter and again when the focus leaves. The modified flag, set by
    // typing and dropped here, makes one typed text search once: Enter searches, and the Tab that
    // follows does nothing.
    connect(campo, &QLineEdit::editingFinished, this, [this] {
        if (campo->isModified()) {
            campo->setModified(false);
            pesquisa();
        }
    });
    // Acts on a change of row, not of cell: moving sideways along the same sale must not load its
    // items again over what is being typed.
    connect(grade, &QTableWidget::currentCellChanged, this,
            [this](int linha, int, int anterior, int) {
                if (!m_preenchendo && linha != anterior) DATASDataChange();
            });
    // Posts the row being left and then notes the new one. Going from row 0 to row 2 writes the
    // quantity of row 0 and sets m_linhaitem to 2, whose quantity waits for the next move, a
    // change of sale, the exchange itself or the closing of the form. With no earlier row,
    // anterior is -1 and nothing is posted.
    connect(grade1, &QTableWidget::currentCellChanged, this,
            [this](int linha, int, int anterior, int) {
                if (m_preenchendo || linha == anterior) return;
                if (anterior >= 0) postaquantidade(anterior);
                m_linhaitem = linha;
            });
    connect(bpcliente, &QPushButton::clicked, this, [this] { tclientecreditoBtnClick(); });
    // F2, the "..." of the credit's customer, wherever the focus is on the tab (an item's cell
    // too, where F2 would otherwise edit)
    auto *f2 = new QShortcut(QKeySequence(Qt::Key_F2), troca);
    f2->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f2, &QShortcut::activated, this, [this] { tclientecreditoBtnClick(); });
    connect(binsere, &QPushButton::clicked, this, [this] { binsereClick(); });
    connect(bgerarcredito, &QPushButton::clicked, this, [this] { bgerarcreditoClick(); });
    connect(bsai, &QPushButton::clicked, this, [this] { bsaiClick(); });
}

// Builds the customer tab. Labels and fields go in pairs of grid rows, the label in linha and the
// field below it, so linha advances by 2 after each band of fields.
void Tftroca::montacliente()
{
    Cliente = new QWidget;
    Cliente->setObjectName(QStringLiteral("Cliente"));
    auto *g = new QGridLayout(Cliente);
    tcodigo = telas::edita(Cliente, 12);
    // The code is not typed: it comes from a loaded customer or is given in bsalvaClick, and its
    // sign decides there how the customer is saved.
    tcodigo->setEnabled(false);
    tcpfcnpj = telas::edita(Cliente, 18);
    trg = telas::edita(Cliente, 15);
    TNOME = telas::edita(Cliente, 80);
    TDTNASCIMENTO = new TEvDateEdit(Cliente);
    temail1 = telas::edita(Cliente, 60);
    tfonecontato = telas::edita(Cliente, 20);
    tfoneresidencial = telas::edita(Cliente, 20);
    tfonemovel = telas::edita(Cliente, 20);
    tcepr = telas::edita(Cliente, 10);
    bcep = new TSpeedButton(QStringLiteral("..."), Cliente);
    tenderecor = telas::edita(Cliente, 60);
    tnumeror = telas::edita(Cliente, 7);
    tcomplementor = telas::edita(Cliente, 60);
    tbairror = telas::edita(Cliente, 40);
    tcidader = telas::edita(Cliente, 40);
    tufr = telas::edita(Cliente, 2);
    tcodcidader = telas::edita(Cliente, 7);
    tcliente_distribuidor = telas::edita(Cliente, 6);
    bpclientedistribuidor = new TSpeedButton(QStringLiteral("..."), Cliente);
    nomedistribuidor = new QLabel(Cliente);
    int linha = 0;
    // Takes linha by reference, so each call uses the row as it stands at that moment and not its
    // value when the lambda was made.
    const auto par = [&](const QString &rotulo, QWidget *w, int coluna) {
        g->addWidget(new QLabel(rotulo, Cliente), linha, coluna);
        g->addWidget(w, linha + 1, coluna);
    };
    par(QStringLiteral("Código"), tcodigo, 0);
    par(QStringLiteral("CPF/CNPJ"), tcpfcnpj, 1);
    par(QStringLiteral("RG/IE"), trg, 2);
    par(QStringLiteral("Dt.nascto"), TDTNASCIMENTO, 3);
    linha += 2;
    par(QStringLiteral("Nome"), TNOME, 0);
    // The name field is placed again, now over three columns. Qt takes it out of the single cell
    // par gave it, and the email keeps column 3 beside it.
    g->addWidget(TNOME, linha + 1, 0, 1, 3);
    par(QStringLiteral("Email:"), temail1, 3);
    linha += 2;
    par(QStringLiteral("Telefone"), tfonecontato, 0);
    par(QStringLiteral("Fone Resid:"), tfoneresidencial, 1);
    par(QStringLiteral("Fone móvel:"), tfonemovel, 2);
    par(QStringLiteral("CEP"), tcepr, 3);
    g->addWidget(bcep, linha + 1, 4);
    linha += 2;
    par(QStringLiteral("Endereço:"), tenderecor, 0);
    par(QStringLiteral("Nº"), tnumeror, 1);
    par(QStringLiteral("Complemento:"), tcomplementor, 2);
    par(QStringLiteral("Bairro:"), tbairror, 3);
    linha += 2;
    par(QStringLiteral("Cidade:"), tcidader, 0);
    par(QStringLiteral("UF:"), tufr, 1);
    par(QStringLiteral("Cód. cidade"), tcodcidader, 2);
    par(QStringLiteral("Cliente Distribuidor"), tcliente_distribuidor, 3);
    g->addWidget(bpclientedistribuidor, linha + 1, 4);
    linha += 2;
    g->addWidget(nomedistribuidor, linha, 3, 1, 2);
    binsere1 = new TSpeedButton(QStringLiteral("&Inserir"), Cliente);
    bsalva = new TSpeedButton(QStringLiteral("&Salvar"), Cliente);
    auto *voltar = new TSpeedButton(QStringLiteral("Voltar"), Cliente);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(voltar);
    botoes->addStretch();
    botoes->addWidget(binsere1);
    botoes->addWidget(bsalva);
    g->addLayout(botoes, linha + 1, 0, 1, 5);
    g->setRowStretch(linha, 1);
    paginas->addTab(Cliente, QStringLiteral("Cadastro de cliente"));

    // Text set from code leaves the modified flag down, so loading a customer into the field does
    // not start a lookup of its own; typing does.
    connect(tcpfcnpj, &QLineEdit::editingFinished, this, [this] {
        if (tcpfcnpj->isModified()) {
            tcpfcnpj->setModified(false);
            tcpfcnpjExit();
        }
    });
    // The pointer is captured by value, because the loop variable is gone by the time the signal
    // arrives.
    for (QLineEdit *fone : {tfonecontato, tfoneresidencial, tfonemovel})
        connect(fone, &QLineEdit::editingFinished, this,
                [fone] { fone->setText(mascaratelefone(fone->text())); });
    // The flag matters more here, since tcliente_distribuidorExit ends by offering to save:
    // without it, merely passing through the field would bring up the question.
    connect(tcliente_distribuidor, &QLineEdit::editingFinished, this, [this] {
        if (tcliente_distribuidor->isModified()) {
            tcliente_distribuidor->setModified(false);
            tcliente_distribuidorExit();
        }
    });
    connect(bcep, &QPushButton::clicked, this, [this] { tceprBtnClick(); });
    connect(bpclientedistribuidor, &QPushButton::clicked, this,
            [this] { bpclientedistribuidorClick(); });
    connect(binsere1, &QPushButton::clicked, this, [this] { binsere1Click(); });
    connect(bsalva, &QPushButton::clicked, this, [this] { bsalvaClick(); });
    connect(voltar, &QPushButton::clicked, this, [this] { bsaiClick(); });
}

// Moves both datasets together, so that the items are read from the database where the sale was
// found. It does not touch tipoconexao; each caller sets that beside this call, and
// bgerarcreditoClick chooses where to write by it.
void Tftroca::apontaconexao(TConexao *c)
{
    sqlconsulta.setConexao(c);
    sqlitens.setConexao(c);
}

// Tells the dialect of the connection the datasets use now, which can change while the form is
// open. The search and the items query are built by this answer. Without a connection it is false.
bool Tftroca::mysql() const
{
    return sqlconsulta.conexao() && sqlconsulta.conexao()->ehMySql();
}

// ---- showing ----

void Tftroca::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // A spontaneous event comes from the window system, for instance when a minimized window is
    // restored. Running FormShow then would switch the tab and choose the connection again in the
    // middle of an exchange.
    if (!e->spontaneous()) FormShow();
}

// Returns the form to the exchange tab, chooses the database by trying the server, settles what
// earlier exchanges left, and puts the focus where work begins. The choice must precede
// acertamarcas, which is told whether the server answers.
void Tftroca::FormShow()
{
    paginas->setCurrentWidget(troca);
    listadecampos->setCurrentIndex(0);
    paginas->setTabVisible(1, false);
    paginas->setTabVisible(0, true);
    // the exchange works on the server while it answers, else on the main database
    apontaconexao(&geral->pdv);
    tipoconexao = QStringLiteral("retaguarda");
    estaOffline = false;
    try {
        // in the server's own dialect: MySQL has no "first"
        geral->pdv.conecta();
        Dataset sonda(&geral->pdv);
        // What counts is that the query runs, not what it returns: an empty table still means the
        // server answers. The query is there so that a connection that opens but cannot be read is
        // taken as off line too.
        sonda.open(geral->pdv.ehMySql()
                       ? QStringLiteral("select codigo from lojas limit 1")
                       : traduzsql(QStringLiteral("select first 1 codigo from lojas")));
    } catch (const std::exception &) {
        // A failure to connect and a failure to read both end here, with the datasets, tipoconexao
        // and estaOffline all changed to the main database together.
        apontaconexao(&geral->conexao);
        tipoconexao = QStringLiteral("local");
        estaOffline = true;
    }
    // what a stop or a lost answer left of this station's exchanges (those on the server
    // only while it answers)
    troca::acertamarcas(!estaOffline);
    // When the form serves to register a customer alone, it goes straight to the customer tab, and
    // bsaiClick closes the form on the way back.
    if (somentecliente)
        binsereClick();
    else
        campo->setFocus();
}

// Takes the customer chosen in the lookup, which hands its answer over in the globals movimentacao
// and retornoconsulta. It does nothing unless the lookup was started for customers and a code came
// back, so it can be called when nothing was chosen.
void Tftroca::FormActivate()
{
    if (movimentacao != QLatin1String("CONSULTA_CLIENTES") || retornoconsulta.trimmed().isEmpty())
        return;
    // The code is copied and the globals emptied before the query, so that a later call does not
    // take the same answer again, even if this one fails.
    const QString chave = retornoconsulta.trimmed();
    retornoconsulta.clear();
    movimentacao.clear();
    try {
        Dataset d(&geral->conexao);
        // The answer passes through a number on its way into the SQL. Text that is not a number
        // becomes 0, and a row with code 0 is not accepted below.
        d.open("select codigo,nome from clientes where codigo=" +
               QString::number(chave.toLongLong()));
        if (!d.isEmpty() && d.fieldByName("codigo").asLargeInt() != 0)
            definecliente(d.fieldByName("codigo").asLargeInt(), d.fieldByName("nome").asString());
    } catch (const std::exception &e) {
        erro("Erro ao carregar cliente: " + textoerro(e));
    }
}

// Sets the credit's customer and the text shown for it together, so that the two do not drift
// apart. Code 0 means no customer and empties the field; a negative code is a temporary one given
// off line.
void Tftroca::definecliente(qint64 codigo, const QString &nome)
{
    clientecredito = codigo;
    tclientecredito->setText(codigo == 0 ? QString() : troca::textocliente(codigo, nome));
}

// A customer registered off line has a negative code until another replaces it. This asks
// codigoclienteatual for the present code, both for the credit's customer and for the one on the
// customer tab. If -3 has become 512, the credit goes on under 512. Positive codes and 0 are left
// as they are. It must run before either code is used.
void Tftroca::seguemovidos()
{
    if (clientecredito < 0) {
        const qint64 atual = codigoclienteatual(int(clientecredito));
        // The name is read back from the text on screen, as all that follows the first " - ": "-3
        // - ANA - ME" gives "ANA - ME", so a name holding the separator is kept whole.
        if (atual != clientecredito)
            definecliente(atual, tclientecredito->text().section(QStringLiteral(" - "), 1));
    }
    const qint64 aba = tcodigo->text().trimmed().toLongLong();
    if (aba < 0 && codigoclienteatual(int(aba)) != aba)
        tcodigo->setText(QString::number(codigoclienteatual(int(aba))));
}

// ---- the search ----

void Tftroca::listadecamposChange()
{
    const QString e = listadecampos->currentText().trimmed().toLower();
    if (e == QLatin1String("cod.cliente"))
        lcampo->setText(QStringLiteral("Digite o código do cliente"));
    else if (e == QLatin1String("cpf/cnpj"))
        lcampo->setText(QStringLiteral("Digite o CPF ou CNPJ do cliente"));
    else if (e == QLatin1String("nr.nota"))
        lcampo->setText(QStringLiteral("Digite o Nº da nota fiscal"));
    else
        lcampo->setText(QStringLiteral("Digite o nome do cliente"));
    campo->setFocus();
}

// Runs the search typed in the field and fills the list of sales. montapesquisa builds the SQL for
// the chosen option in the dialect of the connection, and an empty statement means there is
// nothing to search by. After filling the list it calls DATASDataChange, which loads the items of
// the first sale.
void Tftroca::pesquisa()
{
    campo->setText(campo->text().trimmed());
    ltotal->clear();
    if (campo->text().isEmpty()) return;
    const troca::Pesquisa p =
        troca::montapesquisa(listadecampos->currentText(), campo->text(), mysql(),
                             sqlconsulta.conexao() == &geral->conexao || servidoreolocal());
    if (p.sql.isEmpty()) {
        erro(QStringLiteral("Escolha um campo para pesquisa e digite o termo de pesquisa"));
        return;
    }
    // A date that cannot be read is reported, but the search still goes on with the statement
    // montapesquisa returned.
    if (p.datainvalida) erro(QStringLiteral("Data no formato inválido"));
    // Raised before the grids are emptied, since that changes their current cell and would set off
    // the handlers while the data is being replaced. Each way out below has to lower it, or the
    // grids would stop responding.
    m_preenchendo = true;
    grade->setRowCount(0);
    grade1->setRowCount(0);
    sqlitens.close();
    m_linhaitem = -1;
    try {
        abretraduzido(sqlconsulta, p.sql);
    } catch (const std::exception &e) {
        m_preenchendo = false;
        aviso("Erro ao pesquisar vendas: " + textoerro(e));
        return;
    }
    // The dataset is closed when nothing is found, so the form counts as having no search open:
    // Esc then leaves without asking, and DATASDataChange returns at once.
    if (sqlconsulta.isEmpty()) {
        m_preenchendo = false;
        sqlconsulta.close();
        aviso(QStringLiteral("Não achei nenhuma venda com esses parâmetros"));
        campo->clear();
        campo->setFocus();
        return;
    }
    grade->setRowCount(sqlconsulta.recordCount());
    int linha = 0;
    // Grid row n receives record n. DATASDataChange and bgerarcreditoClick go back from the row to
    // the record by that number, so sorting the grid alone would pair a row with another sale.
    for (sqlconsulta.first(); !sqlconsulta.eof(); sqlconsulta.next(), ++linha)
        for (int c = 0; c < colunasvendas.size(); ++c) {
            const Campo f = sqlconsulta.fieldByName(colunasvendas[c].first);
            grade->setItem(linha, c,
                           new QTableWidgetItem(colunasvendas[c].first == QLatin1String("valor")
                                                    ? mascara(f, 2)
                                                    : f.asString()));
        }
    sqlconsulta.first();
    // the first sale's items once, here
    grade->setCurrentCell(0, 0);
    m_preenchendo = false;
    DATASDataChange();
}

// Moves sqlconsulta to the sale selected in the grid, posts the quantity left pending, takes the
// sale's customer for the credit, and then either loads the items or, if recusavenda gives a
// reason, empties them and shows it.
void Tftroca::DATASDataChange()
{
    if (!sqlconsulta.active() || sqlconsulta.isEmpty()) return;
    // With no current row the grid answers -1, which is raised to 0, the first sale.
    const int linha = std::max(0, grade->currentRow());
    sqlconsulta.moveTo(linha);
    const int venda = sqlconsulta.fieldByName("numero").asInteger();
    if (venda <= 0) return;
    // Must come before the items are replaced: m_linhaitem refers to a row of the sale still in
    // sqlitens, and afterwards the same number would point to an item of the new sale.
    if (m_linhaitem >= 0) postaquantidade(m_linhaitem);
    QString recusa;
    try {
        const qint64 cliente = sqlconsulta.fieldByName("cliente").asLargeInt();
        if (cliente > 0) definecliente(cliente, sqlconsulta.fieldByName("nome").asString());
        // Asked on the connection the sale was found in, since its number belongs to that
        // database. An empty text means the sale may be exchanged.
        recusa = troca::recusavenda(*sqlconsulta.conexao(), venda);
    } catch (const std::exception &e) {
        aviso("Erro ao procurar ítens da venda: " + textoerro(e));
        return;
    }
    if (!recusa.isEmpty()) {
        // listed, so that the operator learns why its goods do not come back
        semitens();
        aviso(recusa);
        return;
    }
    carregaitens(venda);
}

// Removes the items but leaves the list of sales. With sqlitens closed and m_linhaitem at -1 no
// quantity can be posted, and an exchange would be gathered without items.
void Tftroca::semitens()
{
    m_preenchendo = true;
    sqlitens.close();
    grade1->setRowCount(0);
    m_linhaitem = -1;
    m_preenchendo = false;
}

// Opens the items of one sale and fills the lower grid, record n in row n, with the quantity
// already kept on the sold row in the editable column. Called again for the same sale, it shows
// the figures the database has by then.
void Tftroca::carregaitens(int venda)
{
    try {
        abretraduzido(sqlitens, troca::sqlitens(venda, mysql()));
        m_preenchendo = true;
        grade1->setRowCount(sqlitens.recordCount());
        int l = 0;
        for (sqlitens.first(); !sqlitens.eof(); sqlitens.next(), ++l)
            for (int c = 0; c < colunasitens.size(); ++c) {
                const Campo f = sqlitens.fieldByName(colunasitens[c].first);
                const QString &nome = colunasitens[c].first;
                QString t = f.asString();
                if (nome.startsWith(QLatin1String("quantidade"))) t = mascara(f, 3);
                if (nome == QLatin1String("preco_venda") || nome == QLatin1String("totalitem"))
                    t = mascara(f, 2);
                auto *item = new QTableWidgetItem(t);
                // Only the quantity coming back stays editable; what was sold, its price and what
                // was exchanged before are there to be read.
                if (c != colunaqtroca) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
                grade1->setItem(l, c, item);
            }
        m_preenchendo = false;
        m_linhaitem = -1;
        // Puts the cursor on the first quantity to be typed. m_linhaitem is set by hand because
        // the signal may not do it: when row 0 was already current, the handler sees no change of
        // row and leaves it at -1, and the quantity typed there would not be posted.
        if (grade1->rowCount() > 0) {
            grade1->setCurrentCell(0, colunaqtroca);
            m_linhaitem = 0;
        }
    } catch (const std::exception &e) {
        m_preenchendo = false;
        aviso("Erro ao procurar ítens da venda: " + textoerro(e));
    }
}

// Gives empty text when the row has no such cell. Both readers put a "0" in front, so a missing or
// empty cell counts as zero.
QString Tftroca::textoqt(int linha) const
{
    const QTableWidgetItem *i = grade1->item(linha, colunaqtroca);
    return i ? i->text() : QString();
}

// Checks the quantity typed in one row, writes it back to the cell with three decimals and keeps
// it on the sold row of the database. It returns without doing anything when the items are closed
// or the row is outside them. It leaves sqlitens on the given row.
void Tftroca::postaquantidade(int linha)
{
    if (!sqlitens.active() || linha < 0 || linha >= sqlitens.recordCount()) return;
    sqlitens.moveTo(linha);
    // tirapontos is applied before the text is read, and the "0" put in front next turns an empty
    // cell into "0" while "2" becomes "02", still two.
    const QString texto = tirapontos(textoqt(linha).trimmed());
    const std::optional<Money> lida = Money::parse("0" + texto);
    Money q = lida.value_or(Money());
    if (!lida || q < Money()) {
        aviso(QStringLiteral("Quantidade de troca inválida: informe um número igual ou maior "
                             "que zero"));
        // After the warning, a quantity that cannot be read or is negative is replaced by zero, in
        // the cell as well, so the grid does not keep text that bgerarcreditoClick would read
        // later.
        q = Money();
    }
    m_preenchendo = true;
    if (QTableWidgetItem *i = grade1->item(linha, colunaqtroca)) i->setText(q.format(3, true));
    m_preenchendo = false;
    if (q == sqlitens.fieldByName("quantidadetrocaprovisoria").asMoney() &&
        !sqlitens.fieldByName("quantidadetrocaprovisoria").isNull())
        return;
    // kept on the sold row, so that the sale shows it again when it is opened next
    const QString sql = "update saidas set quantidadetrocaprovisoria=" + valorsql(q) +
                        " where numero=" + sqlitens.fieldByName("numero").asString() +
                        " and nitem=" + sqlitens.fieldByName("nitem").asString();
    // The write goes to the database the items were read from: gravabanco for the main one,
    // gravaservidor for the server. The number and nitem in the statement identify the row there.
    const bool gravou =
        sqlitens.conexao() == &geral->conexao ? gravabanco(sql) : gravaservidor(sql);
    if (!gravou) aviso("Erro ao gravar a quantidade da troca: " + ultimafalhagravacao());
}

// Opens the customer lookup for the credit. The globals have to be filled before the lookup is
// created and shown, and movimentacao is what lets FormActivate recognize the answer.
void Tftroca::tclientecreditoBtnClick()
{
    instrucaoconsulta = camposclientes + " where codigo=1312322";
    instrucaobase = camposclientes;
    movimentacao = QStringLiteral("CONSULTA_CLIENTES");
    if (parametroligado(geral->clientparam2, QStringLiteral("PARAM78"))) geral->abretelefone = true;
    try {
        Tfconsulta &consulta = criaconsulta();
        consulta.consultaclientes = true;
        mostraconsulta();
    } catch (const std::exception &) {
        erro(QStringLiteral("Erro ao tentar exibir o formulário !"));
    }
    // Called directly to collect the answer as soon as the lookup returns. If no customer was
    // chosen, retornoconsulta is empty and the credit's customer stays as it was.
    FormActivate();
}

// ---- the exchange ----

void Tftroca::bgerarcreditoClick()
{
    // A quantity is posted on leaving its row, so the one in the current row may still be pending.
    // Posting it here also replaces an invalid text by zero before the loop below reads the cells.
    if (m_linhaitem >= 0) postaquantidade(m_linhaitem);
    seguemovidos();
    troca::Troca t;
    t.cliente = clientecredito;
    t.codigoclienteaba = tcodigo->text().trimmed();
    if (sqlconsulta.active() && !sqlconsulta.isEmpty()) {
        // The date must be that of the sale selected, so the dataset is first moved to the grid's
        // current row.
        sqlconsulta.moveTo(std::max(0, grade->currentRow()));
        t.datavenda = sqlconsulta.fieldByName("data").asString();
    }
    try {
        // Gathers one troca::Item for each item of the sale, also those with nothing typed; the
        // record and the grid row share the index l. With no items open the list stays empty.
        if (sqlitens.active())
            for (int l = 0; l < sqlitens.recordCount(); ++l) {
                sqlitens.moveTo(l);
                troca::Item i;
                const Dataset &d = sqlitens;
                i.nitem = d["nitem"].asInteger();
                i.numero = d["numero"].asInteger();
                i.codigo_produto = d["codigo_produto"].asString();
                i.codigoprincipal = d["codigoprincipal"].asString();
                i.descricao = d["descricao"].asString();
                i.unidade = d["unidade"].asString();
                i.marca = d["marca"].asString();
                i.usuario = d["usuario"].asString();
                i.cliente = d["cliente"].asInteger();
                i.vendedor = d["vendedor"].asInteger();
                i.quantidade = d["quantidade"].asMoney();
                i.quantidadetroca = d["quantidadetroca"].asMoney();
                // Taken from the grid, because sqlitens still holds the quantity as it was when
                // the items were loaded, while quantidadetroca beside it is what earlier exchanges
                // already took.
                i.qtroca = Money::fromText("0" + tirapontos(textoqt(l).trimmed()));
                i.preco_venda = d["preco_venda"].asMoney();
                i.preco_tabela = d["preco_tabela"].asMoney();
                i.preco_custo = d["preco_custo"].asMoney();
                i.valor_frete = d["valor_frete"].valor();
                i.acrescimo = d["acrescimo"].valor();
                i.desconto = d["desconto"].valor();
                i.ipi_item = d["ipi_item"].valor();
                i.icms_substituicao = d["icms_substituicao"].valor();
                t.itens << i;
            }
    } catch (const std::exception &e) {
        erro("2) Erro ao gerar troca: " + textoerro(e));
    }
    // Refusals, before anything is written
    QString lista;
    int contados = 0;
    // Returns the reason to refuse, empty when there is none, and fills lista and contados, which
    // the question below uses to name the items and choose between singular and plural.
    const QString recusa = troca::confere(t, lista, contados);
    if (!recusa.isEmpty()) {
        aviso(recusa);
        return;
    }
    const Money total = troca::credito(t);
    // The credit is shown before the question, so that the operator confirms knowing the amount.
    // The label is hidden when the credit is not above zero.
    ltotal->setText("Valor do crédito: " + total.format(2, true));
    ltotal->setVisible(total > Money());
    if (!confirma(contados == 1 ? "Deseja realizar a troca do ítem: \r" + lista + " ?"
                                : "Deseja realizar as trocas dos ítens: \r" + lista + " ?"))
        return;
    // the pending-work timer may have moved the customer while the question waited
    seguemovidos();
    t.cliente = clientecredito;
    t.codigoclienteaba = tcodigo->text().trimmed();
    troca::Destino d;
    // The target follows tipoconexao: "local" writes to the main database, anything else to the
    // server. The flag servidor must agree with the connection, so the two are set from the same
    // test.
    d.conexao = tipoconexao == QLatin1String("local") ? &geral->conexao : &geral->pdv;
    d.servidor = tipoconexao != QLatin1String("local");
    const troca::Resultado r = troca::grava(t, d);
    // Nothing was recorded as done in this call. falhaerro chooses between an error and a warning,
    // and the other flags tell which part of the form no longer matches the database and must be
    // refreshed.
    if (!r.gravada) {
        if (r.falhaerro)
            erro(r.falha);
        else
            aviso(r.falha);
        // the figures another till left, with the quantities typed here (kept on the sold rows)
        if (r.quantidademudou && !t.itens.isEmpty()) carregaitens(t.itens.first().numero);
        // The sale was found cancelled, so its items leave the grid, as they do for a sale
        // recusavenda refuses.
        if (r.vendacancelada) semitens();
        // an earlier exchange found made: the form as after it
        if (!r.feitasantes.isEmpty()) limpatroca();
        return;
    }
    // From here on the exchange is recorded. Trouble with the cash entry or with the queue is told
    // to the operator, but the form is still cleared, so the same exchange is not sent again.
    if (!r.falhacaixa.isEmpty()) aviso("Erro ao inserir fcaixa: " + r.falhacaixa);
    if (!r.avisofila.isEmpty()) aviso(r.avisofila);
    // The message reads the customer from the field, so it has to come before limpatroca empties
    // it.
    aviso("Troca realizada e crédito no valor de " + r.credito.format(2, true) +
          " lançado ao cliente " + tclientecredito->text());
    limpatroca();
}

// Empties the form for the next exchange. The guard keeps the emptied grids from calling their
// handlers, and m_linhaitem returns to -1 so that closing the form posts nothing. The credit label
// is left as it is, and the next search clears it.
void Tftroca::limpatroca()
{
    m_preenchendo = true;
    sqlconsulta.close();
    sqlitens.close();
    grade->setRowCount(0);
    grade1->setRowCount(0);
    m_linhaitem = -1;
    m_preenchendo = false;
    campo->clear();
    definecliente(0, {});
    campo->setFocus();
}

// ---- navigation ----

void Tftroca::bsaiClick()
{
    // On the customer tab this goes back to the exchange and hands the customer over; on the
    // exchange tab it closes the form. Both "Voltar" buttons and Esc come here.
    if (paginas->currentWidget() == Cliente) {
        // The exchange tab is shown before it is made current and the other is hidden last, so
        // there is a visible tab at each step.
        paginas->setTabVisible(0, true);
        paginas->setCurrentWidget(troca);
        paginas->setTabVisible(1, false);
        movimento.clear();
        // The code on the tab is brought up to date before it is read, so the exchange receives
        // the customer under the present code.
        seguemovidos();
        const qint64 codigo = tcodigo->text().trimmed().toLongLong();
        // Code 0 means that no customer was loaded or saved, and the credit keeps the one it had.
        // A code such as -4 is handed over as well, since a customer registered off line can
        // receive credit.
        if (codigo != 0) definecliente(codigo, TNOME->text());
        if (somentecliente) close();
        return;
    }
    close();
}

// Keeps the quantity of the current row, which had not been left yet, before the form closes.
// Setting m_linhaitem to -1 stops a second close from posting it again.
void Tftroca::closeEvent(QCloseEvent *e)
{
    if (m_linhaitem >= 0) postaquantidade(m_linhaitem);
    m_linhaitem = -1;
    QDialog::closeEvent(e);
}

// Alt+F4 is swallowed here, and so is the press of Esc: QDialog would close on the press, whereas
// this form acts on the release.
void Tftroca::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F4 && (e->modifiers() & Qt::AltModifier)) return;
    if (e->key() == Qt::Key_Escape) return; // acts when it comes up

    QDialog::keyPressEvent(e);
}

void Tftroca::keyReleaseEvent(QKeyEvent *e)
{
    // Repeats of a held key are passed over, so holding Esc does not walk back through both tabs.
    if (e->key() == Qt::Key_Escape && !e->isAutoRepeat()) {
        // Asks for confirmation just on the exchange tab with a search open, where work could be
        // lost. On the customer tab Esc returns to the exchange, and with no search it closes at
        // once.
        if (paginas->currentWidget() == Cliente || !sqlconsulta.active() ||
            confirma(QStringLiteral("Deseja sair do módulo de troca? ")))
            bsaiClick();
        return;
    }
    QDialog::keyReleaseEvent(e);
}

// ---- the customer tab ----

void Tftroca::limpacliente()
{
    // Clearing a field also drops its modified flag, so leaving it afterwards starts no lookup. An
    // empty tcodigo is what makes bsalvaClick treat the data as a new customer.
    for (QLineEdit *e : {tcodigo, tcpfcnpj, trg, TNOME, temail1, tfonecontato, tfoneresidencial,
                         tfonemovel, tcepr, tenderecor, tnumeror, tcomplementor, tbairror, tcidader,
                         tufr, tcodcidader, tcliente_distribuidor})
        e->clear();
    TDTNASCIMENTO->limpa();
    nomedistribuidor->clear();
    tcodigo->setEnabled(false);
}

// Opens the customer tab, empty or with the credit's customer. In the second case the code is
// filled in and tcpfcnpjExit is called with the document still empty, which makes it search by
// code.
void Tftroca::binsereClick()
{
    limpacliente();
    paginas->setTabVisible(1, true);
    paginas->setCurrentWidget(Cliente);
    paginas->setTabVisible(0, false);
    tcpfcnpj->setFocus();
    if (clientecredito != 0) {
        tcodigo->setText(QString::number(clientecredito));
        tcpfcnpjExit();
    }
}

// Begins a new registration. The word in movimento lets tcpfcnpjExit refuse a document that
// already has a customer; it stays until bsaiClick leaves the tab.
void Tftroca::binsere1Click()
{
    movimento = QStringLiteral("INCLUSAO");
    limpacliente();
    tcpfcnpj->setFocus();
}

// Checks the document and looks for its customer. The count of digits decides: 11 is a CPF, 14 a
// CNPJ, any other count in a filled field is refused, and an empty field falls back to the code on
// the tab. With no code either, there is nothing to look for.
void Tftroca::tcpfcnpjExit()
{
    const QString documento = tcpfcnpj->text().trimmed();
    const QString digitos = sonumeros(documento);
    // Shows the reason, empties the field and returns the focus to it. It returns nothing, so the
    // method can leave with "return recusa(...)".
    const auto recusa = [this](const QString &texto) {
        aviso(texto);
        tcpfcnpj->clear();
        tcpfcnpj->setFocus();
    };
    if (!documento.isEmpty() && digitos.size() != 11 && digitos.size() != 14)
        return recusa(QStringLiteral("CPF/CNPJ inválido"));
    QString condicao;
    if (digitos.size() == 11) {
        // The field is rewritten in its formatted form first, and that same text is validated and
        // compared with the column.
        tcpfcnpj->setText(formatacpf(documento));
        if (!validacpf(tcpfcnpj->text())) return recusa(QStringLiteral("CPF inválido"));
        condicao = "where cpf=" + quoted(tcpfcnpj->text());
    } else if (digitos.size() == 14) {
        tcpfcnpj->setText(formatacnpj(documento));
        if (!validacnpj(tcpfcnpj->text())) return recusa(QStringLiteral("CNPJ inválido"));
        condicao = "where cnpj=" + quoted(tcpfcnpj->text());
    } else if (tcodigo->text().trimmed().toLongLong() != 0) {
        condicao = "where codigo=" + QString::number(tcodigo->text().trimmed().toLongLong());
    }
    if (condicao.isEmpty()) return;
    try {
        // where the exchange works: the server's customers while it answers, so that one
        // registered at another till is found (and not registered twice); a customer
        // registered off line, with a temporary code, lives only in the main database
        Dataset d(sqlconsulta.conexao());
        abretraduzido(d, camposcliente + condicao);
        // The second try is made when the first went to another connection. With the datasets
        // already on the main database the same query would give the same answer.
        if (d.isEmpty() && sqlconsulta.conexao() != &geral->conexao) {
            d.setConexao(&geral->conexao);
            abretraduzido(d, camposcliente + condicao);
        }
        // No customer has this document, so what was typed stays in the fields and can be saved as
        // a new one.
        if (d.isEmpty()) return;
        // The refusal needs three things: a registration in course, PARAM42 on and a document in
        // the field. Otherwise the customer found is loaded over the fields, and its code on the
        // tab turns the registration into that customer.
        if (movimento == QLatin1String("INCLUSAO") &&
            parametroligado(geral->clientparam, QStringLiteral("PARAM42")) &&
            !tcpfcnpj->text().trimmed().isEmpty())
            return recusa(QStringLiteral("Esse cliente já existe com esse CPF/CNPJ "));
        carregacliente(d);
    } catch (const std::exception &e) {
        aviso("Erro ao carregar cliente " + textoerro(e));
    }
}

// Copies a customer's row to the fields. Filling tcodigo ties the tab to that customer, which
// bsalvaClick then changes or leaves alone according to the sign of the code.
void Tftroca::carregacliente(const Dataset &d)
{
    tcodigo->setEnabled(false);
    tcodigo->setText(QString::number(d["codigo"].asLargeInt()));
    TDTNASCIMENTO->limpa();
    // A null date leaves the field as limpa left it, so the date of the customer shown before does
    // not remain.
    if (!d["dtnascimento"].isNull()) TDTNASCIMENTO->setDate(d["dtnascimento"].asDate());
    TNOME->setText(d["nome"].asString());
    tenderecor->setText(d["enderecor"].asString());
    tnumeror->setText(d["numeror"].asString());
    tufr->setText(d["ufr"].asString());
    tcomplementor->setText(d["complementor"].asString());
    tcepr->setText(d["cepr"].asString());
    tfonecontato->setText(d["fonecontato"].asString());
    tfoneresidencial->setText(d["foneresidencial"].asString());
    tfonemovel->setText(d["fonemovel"].asString());
    tcodcidader->setText(d["codcidader"].asString());
    tcidader->setText(d["cidader"].asString());
    tbairror->setText(d["bairror"].asString());
    temail1->setText(d["email1"].asString());
    // The CPF comes first: with one filled in, the second field shows the rg; without it, the CNPJ
    // is shown and the second field takes the inscricao. The two pairs share the same widgets.
    if (!d["cpf"].asString().trimmed().isEmpty()) {
        tcpfcnpj->setText(d["cpf"].asString());
        trg->setText(d["rg"].asString());
    } else {
        tcpfcnpj->setText(d["cnpj"].asString());
        trg->setText(d["inscricao"].asString());
    }
    trg->setFocus();
}

// Looks the CEP up and, if the operator agrees, copies the address that buscacep left in geral.
// Street, district and complement are copied when they came filled, so a CEP without them does not
// erase what was typed; city and state are replaced in any case. The focus then goes to the
// number.
void Tftroca::tceprBtnClick()
{
    if (!buscacep(tcepr->text())) return;
    if (!confirma("Achei o endereço: " + geral->tcep_logradouro + "\r" +
                  "Cidade: " + geral->tcep_cidade + "\r" + "Deseja Transporta os dados do Cep ?"))
        return;
    if (!geral->tcep_logradouro.isEmpty()) tenderecor->setText(geral->tcep_logradouro);
    tcidader->setText(geral->tcep_cidade);
    if (!geral->tcep_bairro.isEmpty()) tbairror->setText(geral->tcep_bairro);
    tufr->setText(geral->tcep_uf);
    if (!geral->tcep_complemento.isEmpty()) tcomplementor->setText(geral->tcep_complemento);
    tnumeror->setFocus();
}

void Tftroca::bpclientedistribuidorClick()
{
    try {
        tcliente_distribuidor->setEnabled(true);
        QString saida;
        consultatabela(QStringLiteral("clientes"), tcliente_distribuidor, saida);
        // Called directly because the field's own handler answers to typed text, and a code filled
        // in by the lookup does not raise the modified flag.
        tcliente_distribuidorExit();
    } catch (const std::exception &e) {
        erro("Erro ao pesquisar cliente: " + textoerro(e));
    }
}

// Shows the name for the distributor's code and then goes on to bsalvaClick, so leaving this last
// field of the tab offers to save the customer. If the search fails, the error is shown and saving
// is not offered.
void Tftroca::tcliente_distribuidorExit()
{
    try {
        nomedistribuidor->clear();
        tcliente_distribuidor->setEnabled(true);
        const qint64 codigo = tcliente_distribuidor->text().trimmed().toLongLong();
        // a code no customer has is emptied, as every code looked up on leaving its field
        if (codigo > 0)
            buscanoexitedit("select codigo,nome from clientes where codigo=" +
                                QString::number(codigo),
                            tcliente_distribuidor, nomedistribuidor);
    } catch (const std::exception &e) {
        erro("Erro ao carregar cliente: " + textoerro(e));
        return;
    }
    bsalvaClick();
}

// Tells whether the customer may be saved with the distributor in the field. An empty field or 0
// means none and is accepted. When the search fails the answer is false, so a code that could not
// be checked is not written.
bool Tftroca::distribuidorexiste()
{
    const QString texto = tcliente_distribuidor->text().trimmed();
    const qint64 codigo = texto.toLongLong();
    if (texto.isEmpty() || codigo == 0) return true;
    try {
        Dataset d(&geral->conexao);
        d.open("select codigo,nome from clientes where codigo=" + QString::number(codigo));
        if (!d.isEmpty()) {
            nomedistribuidor->setText(d["nome"].asString());
            return true;
        }
    } catch (const std::exception &e) {
        erro("Erro ao carregar cliente: " + textoerro(e));
        return false;
    }
    aviso("Cliente distribuidor não encontrado: " + texto);
    // The field is emptied after the warning, so saving again without typing another code goes on
    // without a distributor.
    tcliente_distribuidor->clear();
    nomedistribuidor->clear();
    tcliente_distribuidor->setEnabled(true);
    tcliente_distribuidor->setFocus();
    return false;
}

// Saves the customer on the tab, and the sign of the code leads the way: above 0 it belongs to the
// server's numbering and nothing is done; 0 is a new customer; below 0 is one registered off line,
// updated in the main database.
void Tftroca::bsalvaClick()
{
    // Taking the focus away makes the field being edited finish, so its check or telephone mask
    // runs before the values are read.
    if (QWidget *w = focusWidget()) w->clearFocus();
    seguemovidos();
    qint64 codigo = tcodigo->text().trimmed().toLongLong();
    // a customer of the server's numbering is changed in the back office, not here
    if (codigo > 0) return;
    if (!confirma(QStringLiteral("Deseja salvar os dados desse cliente? "))) return;
    if (TNOME->text().trimmed().isEmpty()) {
        aviso(QStringLiteral("Nome é obrigatório"));
        TNOME->setFocus();
        return;
    }
    // the distributor is a customer the till knows, or none
    if (!distribuidorexiste()) return;
    // Kept from before the code is assigned: further down codigo is no longer 0, and this still
    // tells an insert from an update.
    const bool novo = codigo == 0;
    if (novo) {
        estaOffline = !clientetroca::servidoracessivel();
        if (!estaOffline) codigo = clientetroca::codigoservidor();
        // Covers two cases with one test: the server does not answer, so codigo is still 0, or it
        // answers but gives no usable code. menorcodigocliente then supplies a temporary negative
        // code, and 0 from it means failure, with the reason in motivo if there is one.
        if (codigo < 1) {
            QString motivo;
            codigo = menorcodigocliente(&motivo);
            if (codigo == 0) {
                erro("Não foi possível gerar o código temporário do cliente: " +
                     (motivo.isEmpty() ? QStringLiteral("tente de novo") : motivo));
                return;
            }
            estaOffline = true;
            aviso("Servidor offline. Utilizando codigo temporario (" + QString::number(codigo) +
                  ") para sincronizacao posterior.");
            gravalog("PDV offline: codigo temporario " + QString::number(codigo) +
                     " para cliente " + TNOME->text());
            // This customer will exist just in the main database, so the exchange has to move
            // there too; on the server its code would belong to nobody.
            tipoconexao = QStringLiteral("local");
            apontaconexao(&geral->conexao);
        }
        tcodigo->setText(QString::number(codigo));
        tcodigo->setEnabled(false);
        tcpfcnpj->setFocus();
    }
    // Also reached when a customer registered off line earlier is changed, where no new code was
    // generated and the connection may still be the server's.
    if (codigo < 0) {
        tipoconexao = QStringLiteral("local");
        apontaconexao(&geral->conexao);
    }
    // Completes the city's code from city and state when it was left empty. A city not found, or a
    // failed search, leaves it empty and does not stop the saving.
    if (tcodcidader->text().trimmed().isEmpty() && !tcidader->text().trimmed().isEmpty() &&
        !tufr->text().trimmed().isEmpty()) {
        try {
            Dataset d(&geral->conexao);
            abretraduzido(d, "select codcidade from cidades where cidade=" +
                                 quoted(tcidader->text()) + " and uf=" + quoted(tufr->text()));
            if (!d.isEmpty()) tcodcidader->setText(d["codcidade"].asString());
        } catch (const std::exception &) {
            // the city code stays empty
        }
    }
    clientetroca::Cliente c;
    c.codigo = codigo;
    c.documento = tcpfcnpj->text().trimmed();
    c.rg = trg->text().trimmed();
    c.nome = TNOME->text().trimmed();
    c.email1 = temail1->text().trimmed();
    c.fonecontato = tfonecontato->text().trimmed();
    c.foneresidencial = tfoneresidencial->text().trimmed();
    c.fonemovel = tfonemovel->text().trimmed();
    c.cepr = tcepr->text().trimmed();
    c.enderecor = tenderecor->text().trimmed();
    c.numeror = tnumeror->text().trimmed();
    c.complementor = tcomplementor->text().trimmed();
    c.bairror = tbairror->text().trimmed();
    c.cidader = tcidader->text().trimmed();
    c.ufr = tufr->text().trimmed();
    c.codcidader = tcodcidader->text().trimmed();
    c.dtnascimento = TDTNASCIMENTO->date();
    c.cliente_distribuidor = tcliente_distribuidor->text().trimmed().toInt();
    const QString sql = novo ? clientetroca::insercao(c) : clientetroca::atualizacao(c);
    // Tries the main database up to three times, showing and logging each failure with its
    // statement, and tells whether one attempt went through.
    const auto nolocal = [&sql] {
        for (int tentativa = 0; tentativa < 3; ++tentativa) {
            if (gravabanco(sql)) return true;
            erro(QStringLiteral("Não consegui gravar o registro no banco local! Vou tentar "
                                "novamente"));
            gravalog("Erro ao gravar cliente: " + ultimafalhagravacao() + "  texto: " + sql);
        }
        return false;
    };
    // A new customer written nowhere keeps no code: "Voltar" hands nobody to the exchange,
    // and "&Salvar" tries again.
    const auto naogravado = [&] {
        // A customer that already existed keeps the code: the changes failed, but the customer is
        // still there under it.
        if (!novo) return;
        tcodigo->clear();
        tcpfcnpj->setFocus();
    };
    // A temporary code ends here in either case: the statement goes to the main database alone,
    // neither to the server nor to the other stations.
    if (codigo < 0) {
        if (!nolocal()) naogravado();
        return;
    }
    // a customer of the server's numbering: on the server first, then the till's copy. One the
    // server refused is written nowhere, on either engine: kept only here under the server's
    // code, it would take the exchange's credit for a customer the back office never has. A new
    // one whose commit's answer was lost is looked for on the server before it goes again.
    const bool mysql = geral->tipoconexaopdv == 2 ||
                       geral->tipodoservidor.trimmed().toLower() == QLatin1String("mysql");
    const bool noservidor =
        novo ? gravaservidorunico(sql, "select count(*) from clientes where codigo=" +
                                           QString::number(codigo))
             : gravaservidor(sql);
    if (!noservidor) {
        gravalog((mysql ? QStringLiteral("Erro ao gravar cliente no banco servidor MySQL: ")
                        : "Erro ao gravar cliente: " + ultimafalhagravacao() + "  texto: ") +
                 sql);
        erro("3) Erro ao gravar registro: " + ultimafalhagravacao());
        naogravado();
        return;
    }
    // When the server and the main database are the same one, the customer was written just above,
    // and repeating the insert would clash with that row. The server's result then stands for
    // both.
    const bool nolocalgravado = clientetroca::servidorehprincipal() ? noservidor : nolocal();
    if (!noservidor && !nolocalgravado) {
        naogravado();
        return;
    }
    // Reached after the server took the statement; the same SQL is then passed on to the stations,
    // through fbalcora when that form exists and through the plain function otherwise.
    if (fbalcora)
        fbalcora->exportaestacoes_servidor(sql);
    else
        exportaestacoes(sql);
}
