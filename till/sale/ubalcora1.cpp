#include "ubalcora1.h"

#include "configuracao.h"
#include "core/comprador.h"
#include "core/dialogos.h"
#include "core/dispositivos.h"
#include "core/erros.h"
#include "core/estadovenda.h"
#include "core/flags.h"
#include "core/formularioinicial.h"
#include "core/gravacao.h"
#include "core/layout.h"
#include "core/leituradireta.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/paths.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/u_valida.h"
#include "core/ugeral.h"
#include "core/widgets/evgradient.h"
#include "core/widgets/evlabel3d.h"
#include "core/widgets/evnumedit.h"
#include "fiscal/nfce/ugeranfce.h"
#include "fotoproduto.h"
#include "gradecupom.h"
#include "payments/entregaszulpa.h"
#include "platform/disco/arquivointeiro.h"
#include "platform/portaserial/leitorcodigos.h"
#include "saledialogs/plataformas.h"
#include "saledialogs/upaf4.h"
#include "saledialogs/updv2.h"
#include "saledialogs/vendainterrompida.h"
#include "ubalcora.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QTextStream>
#include <QTime>
#include <QTimer>

Tfbalcora1 *fbalcora1 = nullptr;

namespace {

TConexao *principal()
{
    return geral ? &geral->conexao : nullptr;
}

// Whether the view `nome` of the main database already reads `texto`. The sale screen, made
// for every sale, makes its view of the payment methods again only when its text changed: a
// change of the schema writes a dozen pages through to the disk and makes every connection
// prepare its kept statements again (the item's lookup among them). Firebird keeps the text a
// view was made from; MySQL keeps it rewritten, so there the view is always made again.
bool visaoigual(const QString &nome, const QString &texto)
{
    try {
        TConexao *c = principal();
        if (!c) return false;
        c->conecta();
        if (c->ehMySql()) return false;
        Dataset d(c);
        abrecomvalores(
            d,
            QStringLiteral("select rdb$view_source from rdb$relations where rdb$relation_name=?"),
            {nome.toUpper()});
        return !d.isEmpty() &&
               d.fieldByName(QStringLiteral("rdb$view_source")).asString().trimmed() ==
                   texto.trimmed();
    } catch (const std::exception &) {
        return false;
    }
}

QString letexto(const QString &recurso)
{
    QFile f(recurso);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).simplified();
}

QLabel *rotulo(QWidget *pai,
               const QString &texto,
               int pixels,
               bool negrito,
               Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *l = new QLabel(texto, pai);
    l->setFont(fontetela("Tahoma", pixels, negrito));
    l->setAlignment(alinhamento);
    return l;
}

QFrame *painel(QWidget *pai, const char *nome)
{
    auto *p = new QFrame(pai);
    p->setObjectName(QLatin1String(nome));
    p->setAutoFillBackground(true);
    return p;
}

const QString textoformas = QStringLiteral(":/till/sale/formaspagto.sql");
const QString textoprodutos = QStringLiteral(":/till/sale/consultaprodutos.sql");

} // namespace

Tfbalcora1::Tfbalcora1(QWidget *parent)
    : QDialog(parent)
    , clientprodutos(principal(), QStringLiteral("clientprodutos"))
    , sqlpdv(principal(), QStringLiteral("sqlpdv"))
    , sqldiversos(principal(), QStringLiteral("sqldiversos"))
    , svendedor(principal(), QStringLiteral("svendedor"))
    , sqlstatus(principal(), QStringLiteral("sqlstatus"))
    , sqlestoque(geral ? &geral->pdv : nullptr, QStringLiteral("sqlestoque"))
    , sqlpassoutef(principal(), QStringLiteral("sqlpassoutef"))
{
    fbalcora1 = this;
    setObjectName(QStringLiteral("fbalcora1"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    montatela();
    FormCreate();
    abertura();
}

Tfbalcora1::~Tfbalcora1()
{
    m_fotos.reset();
    if (fbalcora1 == this) fbalcora1 = nullptr;
}

// ---- the screen ----

void Tfbalcora1::montatela()
{
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    pgeral = painel(this, "pgeral");
    raiz->addWidget(pgeral);
    auto *geral = new QVBoxLayout(pgeral);
    geral->setContentsMargins(6, 6, 6, 6);
    geral->setSpacing(6);
    montatopo(pgeral);
    geral->addWidget(topogeral);
    geral->addWidget(pdescricao);

    auto *meio = new QHBoxLayout;
    meio->setSpacing(6);
    montaesquerda(pgeral);
    meio->addWidget(pnl_esquerdo);
    pnl_cupom = painel(pgeral, "pnl_cupom");
    auto *cupomlayout = new QVBoxLayout(pnl_cupom);
    cupomlayout->setContentsMargins(4, 4, 4, 4);
    cupom = new GradeCupom(pnl_cupom);
    cupom->setObjectName(QStringLiteral("cupom"));
    cupom->setPintor([this](QPainter &p, int c, int l, const QRect &r, const QString &t) {
        return cupomDrawCell(p, c, l, r, t);
    });
    cupomlayout->addWidget(cupom);
    meio->addWidget(pnl_cupom, 1);
    geral->addLayout(meio, 1);

    montarodape(pgeral);
    geral->addWidget(pnl_rodape);
    montaocultos();
}

void Tfbalcora1::montatopo(QWidget *pai)
{
    topogeral = painel(pai, "topogeral");
    auto *t = new QVBoxLayout(topogeral);
    t->setContentsMargins(2, 2, 2, 2);
    paineltopo = new TEvGradient(topogeral);
    paineltopo->setObjectName(QStringLiteral("paineltopo"));
    paineltopo->setDirecao(TEvGradient::Direcao::Horizontal);
    t->addWidget(paineltopo);
    auto *linha = new QHBoxLayout(paineltopo);
    linha->setContentsMargins(12, 4, 12, 4);
    atendente = rotulo(paineltopo, QStringLiteral("Atendente:"), 18, true);
    cab1 = rotulo(paineltopo, QStringLiteral("FRENTE DE CAIXA"), 18, true, Qt::AlignCenter);
    status = rotulo(paineltopo, QStringLiteral("Status"), 16, true, Qt::AlignCenter);
    status->setAutoFillBackground(true);
    status->setMinimumWidth(110);
    linha->addWidget(atendente, 2);
    linha->addWidget(cab1, 2);
    linha->addWidget(status);
    topogeral->setFixedHeight(48);

    pdescricao = painel(pai, "pdescricao");
    auto *d = new QVBoxLayout(pdescricao);
    d->setContentsMargins(2, 2, 2, 2);
    topo = new TEvGradient(pdescricao);
    topo->setObjectName(QStringLiteral("topo"));
    d->addWidget(topo);
    auto *linhas = new QVBoxLayout(topo);
    linhas->setContentsMargins(14, 6, 14, 6);
    linhas->setSpacing(2);
    mensagem = rotulo(topo, QStringLiteral("CAIXA ABERTO"), 40, true);
    MENSAGEM2 = rotulo(topo, {}, 24, true);
    mensagem1 = rotulo(topo, QStringLiteral("0,00"), 24, true, Qt::AlignCenter);
    mensagem3 = rotulo(topo, {}, 30, true, Qt::AlignRight | Qt::AlignVCenter);
    MENSAGEM2->hide();
    mensagem1->hide();
    mensagem3->hide();
    linhas->addWidget(mensagem);
    auto *baixo = new QHBoxLayout;
    baixo->addWidget(MENSAGEM2, 3);
    baixo->addWidget(mensagem1, 1);
    baixo->addWidget(mensagem3, 2);
    linhas->addLayout(baixo);
    pdescricao->setFixedHeight(118);
}

void Tfbalcora1::montaesquerda(QWidget *pai)
{
    pnl_esquerdo = painel(pai, "pnl_esquerdo");
    // The grid's columns take 70 % of the screen; the boxes take what is left.
    pnl_esquerdo->setFixedWidth(284);
    auto *e = new QVBoxLayout(pnl_esquerdo);
    e->setContentsMargins(2, 2, 2, 2);
    painelesquerdo = painel(pnl_esquerdo, "painelesquerdo");
    e->addWidget(painelesquerdo);
    auto *caixas = new QVBoxLayout(painelesquerdo);
    caixas->setContentsMargins(8, 8, 8, 8);
    caixas->setSpacing(6);

    auto caixa = [&](QFrame *&p, const char *nome, QLabel *&legenda, const QString &texto,
                     TEvGradient *&fundo, const char *nomefundo, TEvLabel3D *&valor,
                     const char *nomevalor) {
        p = painel(painelesquerdo, nome);
        auto *l = new QVBoxLayout(p);
        l->setContentsMargins(6, 4, 6, 6);
        l->setSpacing(2);
        legenda = rotulo(p, texto, 18, true);
        fundo = new TEvGradient(p);
        fundo->setObjectName(QLatin1String(nomefundo));
        auto *v = new QHBoxLayout(fundo);
        v->setContentsMargins(10, 2, 10, 2);
        valor = new TEvLabel3D(QStringLiteral("0,00"), fundo);
        valor->setObjectName(QLatin1String(nomevalor));
        valor->setFont(fontetela("Tahoma", 32, true));
        valor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        valor->setCorTexto(Qt::white);
        valor->setProfundidade(2);
        v->addWidget(valor);
        // With the payment's four boxes showing the values give way before the screen does:
        // the sale screen never grows past the display.
        valor->setMinimumHeight(1);
        fundo->setMinimumHeight(1);
        l->addWidget(legenda);
        l->addWidget(fundo, 1);
        caixas->addWidget(p);
    };
    caixa(p1, "p1", lvolume, QStringLiteral("VOLUME"), pvolume, "pvolume", VOLUME, "VOLUME");
    caixa(p2, "p2", ltotal, QStringLiteral("TOTAL"), ptotal, "ptotal", totalpagar, "totalpagar");
    caixa(p3, "p3", lpagar, QStringLiteral("PAGO"), painelpago, "painelpago", PAGO, "PAGO");
    caixa(p4, "p4", ltroco, QStringLiteral("TROCO"), paineltroco, "paineltroco", TROCO, "TROCO");
    VOLUME->setText(QStringLiteral("0"));

    pfoto = painel(painelesquerdo, "pfoto");
    auto *f = new QVBoxLayout(pfoto);
    f->setContentsMargins(4, 4, 4, 4);
    pnl_foto = painel(pfoto, "pnl_foto");
    auto *ff = new QVBoxLayout(pnl_foto);
    ff->setContentsMargins(2, 2, 2, 2);
    tfoto = new QLabel(pnl_foto);
    tfoto->setObjectName(QStringLiteral("tfoto"));
    tfoto->setAlignment(Qt::AlignCenter);
    tfoto->setScaledContents(false);
    ff->addWidget(tfoto);
    f->addWidget(pnl_foto);
    pfoto->hide();
    caixas->addWidget(pfoto, 2);
    caixas->addStretch(0);

    auto *rotulocodigo = rotulo(painelesquerdo, QStringLiteral("CÓDIGO"), 16, true);
    rotulocodigo->setObjectName(QStringLiteral("lcodigo"));
    tcodigo = new QLineEdit(painelesquerdo);
    tcodigo->setObjectName(QStringLiteral("tcodigo"));
    // a product's code has 15 characters, the barcodes of its variants and extra barcodes 20
    tcodigo->setMaxLength(20);
    tcodigo->setFont(fontetela("Tahoma", 30, true));
    tcodigo->setMinimumHeight(48);
    caixas->addWidget(rotulocodigo);
    caixas->addWidget(tcodigo);

    // The numeric fields laid over the volume value when they ask for something.
    auto campo = [&](TEvNumEdit *&e, const char *nome) {
        e = new TEvNumEdit(pvolume);
        e->setObjectName(QLatin1String(nome));
        e->setFont(fontetela("Tahoma", 36, true));
        e->setFrame(false);
        e->hide();
        e->installEventFilter(this);
    };
    campo(tprecovenda, "tprecovenda");
    campo(tcodigopagamento, "tcodigopagamento");
    definemodopagamento(ModoPagamento::Codigo);

    tcodigo->installEventFilter(this);
    connect(tcodigo, &QLineEdit::textChanged, this, &Tfbalcora1::tcodigoChange);
    connect(tcodigopagamento, &QLineEdit::textChanged, this, &Tfbalcora1::tcodigopagamentoChange);
    connect(tprecovenda, &QLineEdit::textEdited, this, &Tfbalcora1::tprecovendaChange);
}

void Tfbalcora1::montarodape(QWidget *pai)
{
    pnl_rodape = painel(pai, "pnl_rodape");
    auto *r = new QHBoxLayout(pnl_rodape);
    r->setContentsMargins(10, 2, 10, 2);
    labelrodape1 = rotulo(pnl_rodape, QStringLiteral("F12 - Menu   "), 16, true);
    labelrodape2 = rotulo(pnl_rodape, QStringLiteral("|"), 16, true);
    r->addWidget(labelrodape1, 1);
    r->addWidget(labelrodape2, 1);
    pnl_rodape->setMinimumHeight(30);
}

void Tfbalcora1::montaocultos()
{
    listamostra = new QListWidget(pnl_cupom);
    listamostra->setObjectName(QStringLiteral("listamostra"));
    listamostra->setFont(fontetela("Courier New", 18, true));
    listamostra->setFocusPolicy(Qt::NoFocus);
    listamostra->hide();
    listamenu = new QListWidget(pnl_cupom);
    listamenu->setObjectName(QStringLiteral("listamenu"));
    listamenu->setFont(fontetela("Courier New", 18, true));
    listamenu->addItems({"<F1> - Consulta ítens ",
                         "<F2> - Consulta Produtos",
                         "<F3> - Informa CPF",
                         "<F4> - Abre orçamento",
                         "<F5> - Fecha venda",
                         "<F6> ou * - Informa Quantidade",
                         "<F7> - Cancela ítem",
                         "<F8> - Continua",
                         "<F9> - Abre gaveta",
                         "<F10> - Consulta preço do produto",
                         "<F11> - Cancela Venda",
                         "Ctrl A - Abre acréscimo",
                         "Ctrl B - Baixa títulos (Contas a receber)",
                         "Ctrl C - Abre modo contigência ",
                         "Ctrl D - Sangria",
                         "Ctrl E - Suprimento",
                         "Ctrl F - Desconto por ítem",
                         "Ctrl G - Cadastra cliente",
                         "Ctrl I - Cupom de desconto",
                         "Ctrl P - Consulta vendas",
                         "Ctrl Z - Mudança de cores",
                         "Insert - Duplica ítem",
                         "Esc - Sair"});
    listamenu->setFocusPolicy(Qt::NoFocus);
    listamenu->hide();

    pula = new QLineEdit(this);
    pula->setObjectName(QStringLiteral("pula"));
    pula->setGeometry(0, 0, 1, 1);
    pula->setFrame(false);
    pula->setFocusPolicy(Qt::TabFocus);
    pula->installEventFilter(this);

    auto oculto = [this](TEvNumEdit *&e, const char *nome, int decimais) {
        e = new TEvNumEdit(this);
        e->setObjectName(QLatin1String(nome));
        e->setDecimais(decimais);
        e->setFocusPolicy(Qt::NoFocus);
        e->hide();
    };
    oculto(tquantidade, "tquantidade", 3);
    oculto(totaldoitem, "totaldoitem", 4);
    oculto(parredonda, "parredonda", 2);
    tquantidade->setValue(Money(1));

    combocores = new QComboBox(this);
    combocores->setObjectName(QStringLiteral("combocores"));
    combocores->addItems({"PADRAO", "AZUL", "CINZA", "AZUL CLARO", "VERDE", "LARANJA",
                          "AZUL/LARANJA", "VERDE/AMARELO", "BANDEIRA", "TURQUESA", "", ""});
    combocores->hide();

    leitorserial = new LeitorCodigos(this);
    leitorserial->localiza = caminhoserial;
    connect(leitorserial, &LeitorCodigos::lecodigo, this, &Tfbalcora1::leitorserialLeCodigo);

    auto temporizador = [this](QTimer *&t, int ms, bool ligado, void (Tfbalcora1::*h)()) {
        t = new QTimer(this);
        t->setInterval(ms);
        connect(t, &QTimer::timeout, this, h);
        if (ligado) t->start();
    };
    temporizador(timer1, 30000, true, &Tfbalcora1::timer1Timer);
    temporizador(tempodatahora, 1000, true, &Tfbalcora1::tempodatahoraTimer);
    temporizador(tempodatahora1, 5000, false, &Tfbalcora1::tempodatahora1Timer);
    temporizador(tempoaberturaf4, 500, false, &Tfbalcora1::tempoaberturaf4Timer);
    temporizador(tempokeydown, 3000, false, &Tfbalcora1::tempokeydownTimer);
}

// ---- creation ----

void Tfbalcora1::FormCreate()
{
    imprimepix = false;
    pixaprovado = false;
    combocores->setCurrentIndex(0);
    // Whatever way the last sale ended, none of its state reaches this one: an open sale taken
    // back reads what it needs from the work tables (recuperavenda).
    zeraestadovenda();
    emaberto = limitedocliente = Money();
    tabelafixavendedor = 0;
    memoorcamentoscarregados.clear();
    textocabecalho1 = fbalcora && fbalcora->duvelsat ? QStringLiteral("    SAT-CFe")
                                                     : QStringLiteral("    NFC-e");
    lnomesaldo = QStringLiteral("Falta pagar");
    textocabecalhocompleto = QStringLiteral(
        "<F1>Consulta ítens | <F2> Produtos | <F3> Informa CPF | <F6> ou * Informa Quantidade | "
        "<F7> Cancela ítem | <F8> Continua | <F9> Abre gaveta | <F10> Consulta preço do produto | "
        "<F11> Cancela Venda | Ctrl P Consulta vendas | Ctrl C Abre modo contigência | Ctrl B "
        "Baixa contas a receber | Ctrl D Sangria | Ctrl E Suprimento | Ctrl Z Mudança de cores | "
        "Ctrl F Abre desconto do ítem | Ctrl G Cadastra cliente | F12 - Menu ");
    fechaerrotef.clear();
    lisformatef.clear();
    lisformatef1.clear();
    cancelouavendatoda = jacarregouorcamentopdv = fechoutotal = false;
    codigosmemoria = QStringList(30, QString());
    indicememoria = 0;
    // The logged-in user is geral's usuario_plugado, set by the login: the screen keeps no copy.
    if (geral) {
        try {
            Dataset &grupos = geral->clientgrupos;
            grupos.open("select grupo as codigo,coalesce(numpecaspromocao,0) as "
                        "numpecaspromocao,coalesce(valorpromocao,0) as valorpromocao from grupos");
            for (grupos.first(); !grupos.eof(); grupos.next()) {
                const int g = grupos.fieldByName("codigo").asInteger();
                // A group code outside the promotion tables takes no promotion.
                if (g < 1 || g > gruposmaximo) continue;
                if (grupos.fieldByName("numpecaspromocao").asInteger() > 0)
                    qtitensgrupo[size_t(g)] = grupos.fieldByName("numpecaspromocao").asInteger();
                if (const Money v = grupos.fieldByName("valorpromocao").asMoney(); v > Money())
                    valoritensgrupo[size_t(g)] = v;
            }
        } catch (const std::exception &e) {
            erro("Erro ao carregar as promoções dos grupos: " + textoerro(e));
        }
    }
    esconder(1);
}

// What every opening clears of the card and payment work tables: only the card operations
// still awaiting their cancellation (a POS-terminal charge left while its service could not
// cancel it among them) survive a new sale screen. The screen is shown right
// after it is made, so the clean-up of the show happens here, before anything can read them.
void Tfbalcora1::abertura()
{
    if (!geral) return;
    geral->tefconcluido = false;
    geral->nomedotef.clear();
    pagamentosalheios = !limpapagamentosanteriores();
    fechando = false;
    permiteabrirgaveta = QStringLiteral("NAO");
}

bool Tfbalcora1::limpapagamentosanteriores()
{
    // Each tried even when one before it failed: what goes is gone for good.
    bool limpou = gravabanco(apagacartoesdavenda());
    limpou = gravabanco("delete from tef where coalesce(tipodotef," + quoted({}) +
                        ")=" + quoted(QStringLiteral("TEFDISCADO")) + " and coalesce(cancela," +
                        quoted({}) + ")=" + quoted({})) &&
             limpou;
    // What the cashback platform took for the lines goes back with them, and whatever else no
    // part of this sale holds (payments/entregaszulpa.h): kept marked held, a sale recorded
    // later would never give it back.
    return gravabancojunto(QStringLiteral("delete from formaspdv"),
                           {entregaszulpa::instrucaosoltaalheias(idsentregasmantidas())}) &&
           limpou;
}

// ---- show ----

void Tfbalcora1::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (m_mostrado) return;
    m_mostrado = true;
    FormShow();
}

void Tfbalcora1::FormShow()
{
    if (!geral) return;
    mudacor = true;
    mudancadecor();
    geral->tefconcluido = false;
    geral->nomedotef.clear();
    if (QScreen *tela = screen() ? screen() : QGuiApplication::primaryScreen())
        setGeometry(tela->geometry());
    try {
        QString pausa;
        leflag(QStringLiteral("pausa"), pausa);
        if (pausa.trimmed() == QLatin1String("SIM")) {
            pausatudo = true;
            mensagem->setText(QStringLiteral("Caixa em pausa"));
            mensagemteclado(mensagem->text(), {});
        }
    } catch (const std::exception &) {
    }
    numerostransacaotef.fill(QString());
    try {
        configuraleitor();
    } catch (const std::exception &) {
        erro(QStringLiteral("Erro ao configurar o leitor de códigos de barras"));
    }
    if (geral->datahoje.isValid() && geral->datahoje.daysTo(QDate::currentDate()) == 1) {
        erro("A data mudou para " + datadmy(QDate::currentDate()) + ", Avançou um dia!");
        geral->datahoje = QDate::currentDate();
    }
    param206 = parametroligado(geral->clientparam3, QStringLiteral("PARAM206"));
    // By the precedence of AND over OR, a method hidden at the till is still listed when it
    // is linked to this store, as the stores have it.
    const QString restocondicao =
        quoted({}) + ")<>" + quoted(QStringLiteral("True")) +
        ") and (COALESCE(formas_lojas.codloja,0)=0) OR (COALESCE(formas_lojas.codloja,0)=" +
        QString::number(geral->codigogeraldaloja) + ") ";
    textoconsultaformas = letexto(textoformas) +
                          " FROM formas LEFT JOIN formas_lojas ON formas_lojas.codforma = "
                          "formas.codigo WHERE (coalesce(formas.ocultar_frentecaixa," +
                          restocondicao;
    if (!visaoigual(QStringLiteral("formaspagtoview"), textoconsultaformas) &&
        !gravabanco("create or alter view formaspagtoview as " + textoconsultaformas))
        gravalog("formaspagtoview: " + ultimafalhagravacao());
    textoconsultadeprodutos = letexto(textoprodutos);
    permiteabrirgaveta = QStringLiteral("NAO");
    permitealterarvalorfrentecaixa.clear();
    gravouvenda = false;
    const Campo ndecvalor = geral->clientparam2.active() && !geral->clientparam2.isEmpty() &&
                                    geral->clientparam2.hasField("ndecvalorvenda")
                                ? geral->clientparam2.fieldByName("ndecvalorvenda")
                                : Campo();
    numdecimais = ndecvalor.isNull() ? 2 : std::clamp(ndecvalor.asInteger(), 0, 4);
    parredonda->setDecimais(numdecimais);
    tprecovenda->setDecimais(numdecimais);
    const Campo ndecqtde = geral->clientparam2.active() && !geral->clientparam2.isEmpty() &&
                                   geral->clientparam2.hasField("ndecquantidade")
                               ? geral->clientparam2.fieldByName("ndecquantidade")
                               : Campo();
    numdecimaisqtde = ndecqtde.isNull() ? 3 : std::clamp(ndecqtde.asInteger(), 0, 4);
    tquantidade->setDecimais(numdecimaisqtde);
    listamostra->clear();
    try {
        Dataset formas(&geral->conexao);
        formas.open("select formas.codigo,formas.tipo from formas LEFT JOIN formas_lojas ON "
                    "formas_lojas.codforma = formas.codigo where "
                    "(coalesce(formas.ocultar_frentecaixa," +
                    restocondicao + "order by formas.codigo");
        for (formas.first(); !formas.eof(); formas.next())
            listamostra->addItem(direita("000" + formas.fieldByName("codigo").asString(), 3) +
                                 ") " + esquerda(formas.fieldByName("tipo").asString(), 30));
    } catch (const std::exception &) {
    }
    lpagar->hide();
    painelpago->hide();
    ltroco->hide();
    paineltroco->hide();
    try {
        if (!geral->clientlojas.sql().isEmpty()) geral->clientlojas.reabresemperder();
    } catch (const std::exception &e) {
        // The store's row read before (the check before selling read it) stands: taken for no
        // store, the sale's items would be taxed under no regime and its note go without a series.
        gravalog("Loja não lida na abertura da tela de venda: " + textoerro(e));
    }
    // The work rows were cleaned when the screen was made (abertura).
    zeracomprador();
    japediucpfparam91 = fechando = false;
    inicioexportacao.clear();
    if (fbalcora) {
        tvendedor = fbalcora->codvendedor;
        tnomevendedor = fbalcora->nomevendedor;
    }
    atendente->setText("Atendente: " + tnomevendedor);
    mostrafoto(1);
    // a mark the sale does not wait for: one the disk refuses is only logged
    if (!existe(QStringLiteral("\\duvela\\pdv1.tmp"))) {
        if (const ResultadoArquivo r =
                gravaarquivo(caminho(QStringLiteral("\\duvela\\pdv1.tmp")), "ECF\r\n");
            !r)
            gravalog(r.erro);
    }
    tentativas = processoutef = contadortef = tnumero = nitem = 0;
    tquantidade->setValue(Money(1));
    tdesconto = tacrescimo = totalpago = totaltroco = totalapagar = totalpagotef = Money();
    acompanha.clear();
    AjustaForm();
    ajustagrade();
    const int serie = geral->clientlojas.active() && !geral->clientlojas.isEmpty() &&
                              geral->clientlojas.hasField("nseriemod65")
                          ? geral->clientlojas.fieldByName("nseriemod65").asInteger()
                          : 0;
    textocabecalho =
        " Nº série: " + QString::number(serie) + "   Op: " + geral->usua + "      Versão 4.0";
    int naoapagada = 0;
    try {
        naoapagada = recuperavenda();
    } catch (const std::exception &e) {
        // the flags unread, the sale they name may be half-recorded: none is marked finished
        naoapagada = -1;
        if (!vendanaolida) {
            // only the kept state is unread: the items are on the screen, and the sale goes on
            erro("Erro ao carregar a venda em aberto: " + textoerro(e));
        } else {
            // An open sale's items not on the screen would go with this sale's close, never
            // recorded nor paid: the screen leaves before it takes the keys, as after an error,
            // and the next one (F5) reads the sale again.
            erro("Erro ao carregar a venda em aberto: " + textoerro(e) +
                 "\rA tela de venda será fechada. Tecle F5 para carregar a venda novamente.");
            acompanha = QStringLiteral("FECHARERRO");
            QMetaObject::invokeMethod(
                this,
                [this] {
                    bloqueiaentrada(QStringLiteral("0"));
                    fechatela();
                },
                Qt::QueuedConnection);
            return;
        }
    }
    // The payment lines went with the opening: what the cashback platform took for them, and
    // what a stop or a step back left to go back, goes back now. Not while lines of the last
    // sale stand (the opening could not clear them), nor over a sale whose flags could not be
    // read or whose close could not be made: what the platform holds may be a recorded sale's.
    if (!pagamentosalheios && naoapagada >= 0 && acompanha != QLatin1String("FECHARERRO"))
        entregaszulpa::devolvenaabertura(this);
    // Whatever ended the sale before (F11, a stop, an error), its coupon and balance are no
    // part of this screen's sale: a leftover would ask this one about a coupon's minimum.
    geral->aplicoudescontocupom = geral->aplicoudescontocashback = false;
    geral->descontozulpacomprasacimade = geral->descontozulpa = Money();
    geral->tipodescontozulpa.clear();
    geral->ncupomzulpa.clear();
    geral->statuszulpa.clear();
    // A half-recorded sale the clean-up could not remove is no finished sale: marked so, no
    // later start nor F11 would remove it, and its receivables would stay for a sale never made.
    if (!geral->modocontigencianfce && naoapagada >= 0 &&
        !gravabanco("update fec_saidas set sinctrafego=" + quoted(QStringLiteral("SIM")) +
                    " where fec_saidas.data>" + quoted(QStringLiteral("2020-01-01")) +
                    " and coalesce(fec_saidas.sinctrafego," + quoted({}) + ")<>" +
                    quoted(QStringLiteral("SIM")) +
                    (naoapagada > 0 ? " and numero<>" + QString::number(naoapagada) : QString())))
        gravalog("sinctrafego: " + ultimafalhagravacao());
    passagempdv2();
    FormResize();
    if (abrevendedortecla) mensagem->setText(QStringLiteral("Identifique o vendedor"));
    mensagemteclado(mensagem->text(), {});
    tcodigo->show();
    tcodigo->setEnabled(true);
    try {
        // Opened empty: the table answers, and no product is current until a code is entered.
        clientprodutos.open(textoconsultadeprodutos + " where 1=2 group by produtos.codigo");
    } catch (const std::exception &) {
        erro(QStringLiteral("Erro ao abrir tabela de produtos"));
    }
    tcodigo->setFocus();
    if (parametroligado(geral->clientparam2, QStringLiteral("PARAM148"))) tempoaberturaf4->start();
    if (listamostra->count() > 4) {
        listamostra->setGeometry(cupom->x() + 2, cupom->y() + 2, cupom->width() - 4,
                                 cupom->height() - 5);
        listamostra->raise();
    }
    if (tamfontepadraomensagem == 0) tamfontepadraomensagem = mensagem->font().pixelSize();
    // The open-sale number, once the screen is idle: a code already queued goes first.
    QMetaObject::invokeMethod(this, &Tfbalcora1::reservanumero, Qt::QueuedConnection);
}

int Tfbalcora1::recuperavenda()
{
    // Flags that cannot be read tell nothing of the sale left open: the failure goes to the
    // screen's opening, which says so, and no sale is taken for finished or for none. Until
    // the open sale's items are on the screen, none is sold over them.
    vendanaolida = true;
    QString fechou;
    leflag(QStringLiteral("fechoupdv"), fechou);
    if (fechou.trimmed() != QLatin1String("NAO")) {
        vendanaolida = false;
        // The pre-sales a sale thrown away had claimed, which its end could not give back,
        // go back now; what the server still refuses stays noted for the next try.
        leorcamentosaliberar();
        if (!m_orcamentosaliberar.isEmpty()) liberaorcamentopendente();
        return 0;
    }
    QString aberto;
    QString venda;
    leflag(QStringLiteral("numeropdvaberto"), aberto);
    leflag(QStringLiteral("numerovenda"), venda);
    if (!aberto.trimmed().isEmpty()) tnumero = aberto.trimmed().toInt();
    // A sale whose note took a number was paid and may be authorised already, and one past
    // its emission (or taken by the traffic program) is the customer's: it is finished under
    // that number, and its items are not sold again
    const int gravando = venda.trimmed().toInt();
    if (gravando != 0 && vendaficagravada(gravando)) {
        vendanaolida = false;
        terminavendainterrompida(gravando);
        return 0;
    }
    const int naoapagada = apagavendainterrompida(gravando) ? 0 : gravando;
    // What a stop left half loaded goes before the rows are shown; the rows are shown even
    // when the state could not be read, which is then never written over.
    try {
        leestadovenda();
        desfazcarregamento();
    } catch (const std::exception &) {
        m_estadonaolido = true;
        CARREGA();
        vendanaolida = false;
        throw;
    }
    CARREGA();
    vendanaolida = false;
    try {
        leestadovenda();
    } catch (const std::exception &) {
        m_estadonaolido = true;
        throw;
    }
    // The discount the state kept, which the rows may not carry (one given after the last
    // item), is in the amount due from the start.
    aplicasomas();
    // The claim goes back once the state is read for good: a note of its going back that
    // flags refused is then written again with the next change, and is not read back as a
    // claim still to give back, which another till may hold by then.
    if ((m_orcamentoaliberar > 0 || !m_orcamentosaliberar.isEmpty()) && liberaorcamentopendente())
        gravaestadovenda();
    figurasdocomprador();
    mensagem->setText(QStringLiteral("Passe o Produto"));
    mensagemteclado(mensagem->text(), {});
    mensagem1->show();
    mensagem1->setText(QStringLiteral("Continue"));
    mensagem3->clear();
    MENSAGEM2->clear();
    return naoapagada;
}

void Tfbalcora1::passagempdv2()
{
    const QString arquivo = QStringLiteral("\\duvela\\pdv2.tmp");
    if (!existe(arquivo)) return;
    QString codigo;
    {
        QFile f(caminho(arquivo));
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return;
        codigo = QString::fromUtf8(f.readLine()).trimmed();
    }
    codigo.remove('.').remove(',');
    tcodigo->setText(codigo);
    QFile::remove(caminho(arquivo));
    // The idle screen's key goes on with the field once the screen is up.
    if (codigo == QLatin1String("*"))
        QMetaObject::invokeMethod(this, &Tfbalcora1::teclaasterisco, Qt::QueuedConnection);
    else
        enterfila();
}

void Tfbalcora1::enterfila()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The key reaches the code field only while no prompt covers the volume box.
            if (tprecovenda->isHidden()) TCODIGOExit();
        },
        Qt::QueuedConnection);
}

bool Tfbalcora1::event(QEvent *e)
{
    // Back from another window, the keys go to the code field unless a box asks a value.
    if (e->type() == QEvent::WindowActivate && tprecovenda->isHidden() &&
        tcodigopagamento->isHidden())
        tcodigo->setFocus();
    const bool resultado = QDialog::event(e);
    if (e->type() == QEvent::WindowActivate) FormActivate();
    return resultado;
}

void Tfbalcora1::tcodigopagamentoChange()
{
    const QString texto = tcodigopagamento->text();
    if (texto.contains('-')) {
        tcodigopagamento->setText(substituicaractere(texto, QStringLiteral("-"), {}));
        return;
    }
    mensagemteclado(texto, {});
    if (modopagamento() == ModoPagamento::Valor) {
        mensagem1->setText(tcodigopagamento->value().format(2, true));
        mensagemteclado(mensagem->text() + "  " + mensagem1->text(), {});
        fechando = true;
    }
}

void Tfbalcora1::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    if (m_mostrado) FormResize();
}

// ---- timers and footer ----

void Tfbalcora1::atualizarodape()
{
    const QDate hoje = geral ? geral->datahoje : QDate::currentDate();
    labelrodape2->setText("| " + textocabecalho + " | " + hoje.toString("dd/MM/yyyy") + "  " +
                          QTime::currentTime().toString("hh:mm") + "h");
}

void Tfbalcora1::timer1Timer()
{
    if (fpdv2) return;
    auto pinta = [this](const QString &texto, const QColor &cor) {
        status->setText(texto);
        QPalette p = status->palette();
        p.setColor(QPalette::Window, cor);
        status->setPalette(p);
    };
    // notes issued in contingency wait to reach the authority: the till is not on line
    if (geral && geral->modocontigencianfce) {
        pinta(QStringLiteral("Off Line"), cordesenho(255));
        return;
    }
    pinta(QStringLiteral("On Line"), cordesenho(15780518));
    try {
        sqlstatus.open(QStringLiteral("select statusredepdv from lojas"));
        if (!sqlstatus.isEmpty() &&
            sqlstatus.fieldByName("STATUSREDEPDV").asString().trimmed() == QLatin1String("NAO"))
            pinta(QStringLiteral("Off Line"), cordesenho(255));
    } catch (const std::exception &) {
    }
}

void Tfbalcora1::tempodatahoraTimer()
{
    tempodatahora->stop();
    tempodatahora1->start();
    for (QLabel *l : {labelrodape1, labelrodape2}) {
        QFont f = l->font();
        f.setPixelSize(9 * 4 / 3);
        l->setFont(f);
        l->setWordWrap(false);
    }
    atualizarodape();
    QString texto = QStringLiteral("|F12 - Menu  ");
    // The footer's point sizes of the design, in pixels
    auto tamanhos = [this](int a, int b) {
        QFont f1 = labelrodape1->font();
        f1.setPixelSize(a * 4 / 3);
        labelrodape1->setFont(f1);
        QFont f2 = labelrodape2->font();
        f2.setPixelSize(b * 4 / 3);
        labelrodape2->setFont(f2);
    };
    if (!param206) {
        tamanhos(12, 12);
    } else {
        labelrodape1->setWordWrap(true);
        texto = textocabecalhocompleto;
        if (width() > 1800) tamanhos(9, 10);
        if (width() < 1800) tamanhos(8, 9);
        if (width() < 1300) tamanhos(6, 8);
    }
    labelrodape1->setText(texto);
    tempodatahora1->start();
}

void Tfbalcora1::tempodatahora1Timer()
{
    tempodatahora->stop();
    if (QApplication::activeWindow() == this &&
        mensagem->text().toUpper() == QLatin1String("CAIXA ABERTO"))
        atualizarodape();
}

void Tfbalcora1::tempoaberturaf4Timer()
{
    if (jacarregouorcamentopdv) return;
    tempoaberturaf4->stop();
    try {
        carregaorcamento();
    } catch (const std::exception &e) {
        erro("Erro ao carregar orçamento: " + textoerro(e));
    }
}

void Tfbalcora1::tempokeydownTimer()
{
    tempokeydown->stop();
    zerakeydown = false;
}

// ---- supervisor ----

bool Tfbalcora1::validasenha(const QString &acao)
{
    mensagemteclado(QStringLiteral("Digite a senha"), {});
    // The seller's row is this prompt's or none: a row an earlier prompt left would grant its
    // rights (a release of stock, a cancellation) to whoever leaves this one.
    svendedor.close();
    Tfvalida validacao;
    validacao.acao = acao;
    mostramodal(validacao);
    if (!validacao.validou()) return false;
    try {
        svendedor.open("select * from vendedor where codigo=" +
                       QString::number(validacao.tvendedor));
        if (svendedor.isEmpty()) return false;
        toperadorquecancelouitem = esquerda(svendedor.fieldByName("nome").asString(), 20);
        const QString titulo = svendedor.fieldByName("titulo").asString();
        return titulo == QLatin1String("GERENTE") || titulo == QLatin1String("EXECUTIVO");
    } catch (const std::exception &e) {
        erro("Erro ao validar a senha: " + textoerro(e));
        return false;
    }
}

// ---- the rest of the sale ----

// Every field of the sale's buyer, as a sale without one has them: a buyer named after another
// takes none of the earlier one's code, cashback id or tax address with him.
void Tfbalcora1::zeracomprador()
{
    codigocliente = QStringLiteral("0");
    cpfgeral.clear();
    nomecliente.clear();
    enderecocliente.clear();
    cidadecliente.clear();
    bairrocliente.clear();
    telefonecliente.clear();
    tidzulpa = 0;
    FTipoContribuinteCatImposto = 0;
    ufcliente.clear();
    codcidade.clear();
}

void Tfbalcora1::abrircpf(bool exigecliente)
{
    mensagemteclado(QStringLiteral("Digite o cpf do cliente e confirme"), {});
    try {
        Tfpaf4 comprador;
        comprador.comprador = {cpfgeral,
                               codigocliente == QLatin1String("0") ? QString() : codigocliente,
                               nomecliente,
                               enderecocliente,
                               cidadecliente,
                               bairrocliente,
                               telefonecliente,
                               tidzulpa,
                               FTipoContribuinteCatImposto,
                               ufcliente,
                               codcidade};
        comprador.cadastracliente = [this] { cadastracliente(); };
        // the buyer's dialog opens at the top, the sale's lines stay in sight below it
        comprador.move(comprador.x(), 0);
        mostramodal(comprador);
        if (comprador.devolveu &&
            (!exigecliente || !semcomprador(comprador.comprador.codigocliente))) {
            const Tfpaf4::Comprador &c = comprador.comprador;
            cpfgeral = c.cpfgeral;
            codigocliente = c.codigocliente;
            nomecliente = c.nomecliente;
            enderecocliente = c.enderecocliente;
            cidadecliente = c.cidadecliente;
            bairrocliente = c.bairrocliente;
            telefonecliente = c.telefonecliente;
            tidzulpa = c.tidzulpa;
            FTipoContribuinteCatImposto = c.FTipoContribuinteCatImposto;
            ufcliente = c.ufcliente;
            codcidade = c.codcidade;
        }
    } catch (const std::exception &) {
        erro(QStringLiteral("Erro ao tentar exibir o formulário de CPF!!"));
    }
    // Left with Esc the dialog may have shown another customer's credit: the figures are the
    // sale's buyer's either way.
    figurasdocomprador();
    // The sale's customer, whether named now or before, may join the cashback platform when
    // he is not there yet; the screen's "0" is nobody, and nobody is offered to join.
    if (!semcomprador(codigocliente) && tidzulpa == 0 &&
        codigoplataformazulpa(geral->codigogeraldaloja) != 0 &&
        confirma(
            QStringLiteral("Esse cliente ainda não está associado ao Zulpa, deseja associá-lo?"),
            310)) {
        corfoco(QColor(0xFF, 0xFF, 0x80));
        cadastraclientezulpa();
        corfoco(QColor(0x11, 0x11, 0xFF));
    }
    mudancadecor();
    if (!cpfgeral.trimmed().isEmpty()) {
        MENSAGEM2->setEnabled(true);
        MENSAGEM2->show();
        MENSAGEM2->setText(cpfgeral);
        mensagemteclado(cpfgeral, QStringLiteral("Continue"));
        japediucpfparam91 = true;
    }
    gravaestadovenda();
}

void Tfbalcora1::esconder(int flag)
{
    // The taskbar belongs to the desktop session: the till's full-screen window covers it,
    // and there is nothing of the desktop to hide or show.
    Q_UNUSED(flag)
}
