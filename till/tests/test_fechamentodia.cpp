// The cash closing held against the drawer as it stands: the sales made through the sale screen
// and recorded, the movements typed on the cash window, the exchange, each closed as the till
// closes them; then the closing's text, its page and the blind count, for the drawer counted
// exactly.
#include "apoiovenda.h"
#include "apoiovendaanterior.h"
#include "core/calendario.h"
#include "core/filas.h"
#include "core/flags.h"
#include "core/paths.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/upega.h"
#include "core/widgets/evdateedit.h"
#include "fiscal/nfce/ugeranfce.h"
#include "payments/upix.h"
#include "payments/uprocessatef.h"
#include "platform/relatorio/previa.h"
#include "saledialogs/contasreceber.h"
#include "saledialogs/u_recpdv.h"
#include "saledialogs/udespdv.h"
#include "saledialogs/upaf4.h"
#include "saledialogs/updv3.h"
#include "schema/lista.h"
#include "schema/modelos.h"
#include "schema/reparacao.h"
#include "stock/troca.h"
#include "testsupport/consultas.h"
#include "testsupport/diasdoteste.h"
#include "testsupport/servidorhttp.h"
#include "tillfunctions/u_relv18.h"
#include "tillfunctions/ucaixa.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <functional>
#include <optional>

using namespace apoiovenda;

namespace {

// The demo store whose sales close as the emission form leaves them (the till closed over the
// sale, its stock moved), the other forms of a paid sale's close answered; the closing's page
// kept as its preview shows it. The till's day is the one the test began on, to the end.
class Dia : private DiaFixo, public Loja
{
public:
    explicit Dia(const QString &ajustes = {})
        : Loja(ajustes)
    {
        // as the login leaves a till without pdv.ini: each sale's stock moves as it closes
        geral->semtrafego = true;
        // the receipts a day prints (the terminal's) go to a file
        caixa.inst.escreve("portas.ini", "[PORTAS]\r\nLPT1=c:\\duvela\\lpt1.txt\r\n");
        for (const char *f : {"Tfpdvsat", "Tfpdv2", "Tfexpcampos", "Tfpaf4"})
            caixa.respostas[f] = [](QDialog &) { return 0; };
        caixa.respostas["Tfgeranfce"] = [this](QDialog &d) {
            auto &f = static_cast<Tfgeranfce &>(d);
            // a cancellation at Ctrl P: the form cancels what the sale has ("1"), its question
            // accepted
            if (f.fazercancelamento) {
                caixa.roteiro.responde(true);
                f.show();
                f.bgerarClick();
                f.bsairClick();
                return 1;
            }
            EXPECT_TRUE(fechacaixasobrevenda(f.numven));
            return 1;
        };
        caixa.respostas["TfJustificativa"] = [](QDialog &) { return int(QDialog::Accepted); };
        caixa.respostas["relatorio::PreviaRelatorio"] = [this](QDialog &d) {
            pagina.clear();
            for (const auto &pg : static_cast<relatorio::PreviaRelatorio &>(d).paginas)
                pagina << pg.textos();
            return 1;
        };
    }
    QStringList pagina;
};

// A sale of one item (code 1) at `preco`, paid in cash with `pago`, through the screen.
void vendadinheiro(const char *preco, const QString &pago)
{
    auto tela = venda(preco);
    paga(*tela, QStringLiteral("1"));
    paga(*tela, pago);
    EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
}

// A movement typed on the cash window and saved, as the logged-in user.
void movimento(Loja &loja, const std::function<void(Tfcaixa &)> &preenche)
{
    loja.caixa.roteiro.responde(true);
    auto *f = new Tfcaixa;
    f->binsereClick();
    preenche(*f);
    EXPECT_TRUE(f->salvar());
    delete f;
}

// What was counted of a method, typed on the cash window.
void contagem(Loja &loja, int forma, Money valor)
{
    movimento(loja, [&](Tfcaixa &f) {
        f.tformapagto->setValue(forma);
        f.tformapagtoExit();
        f.tcoleta->setValue(valor);
    });
}

void fundo(Loja &loja, Money valor)
{
    movimento(loja, [&](Tfcaixa &f) { f.tfundodecaixa->setValue(valor); });
}

// The lines of the closing's text as the till wrote it (code page 1252, CR LF).
QStringList textofechamento()
{
    QFile f(caminho(QStringLiteral("\\duvela\\fecaixa.txt")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
}

// The closing (or the blind count) of a day, of one user or of all, by either date of the
// sales: its text's lines; the page stays in the store.
QStringList fecha(bool cego,
                  const QString &usuario = {},
                  const QDate &dia = diadocalendario(),
                  bool datadavenda = false)
{
    Trelv18 r;
    r.tiporelatorio->setCurrentIndex(cego ? 0 : 1);
    r.tdata1->setDate(dia);
    r.tdata2->setDate(dia);
    r.filtro->setCurrentText(datadavenda ? QStringLiteral("DATA DA VENDA")
                                         : QStringLiteral("DATA DO CAIXA"));
    r.TUSUARIO->setText(usuario);
    r.imprimeClick();
    return textofechamento();
}

// The text's line that starts so ("" when none).
QString linha(const QStringList &texto, const QString &inicio)
{
    for (const QString &l : texto)
        if (l.startsWith(inicio)) return l;
    return {};
}

const QString diferenca = QStringLiteral("      (=) Diferenca no Caixa: ");

// One unit of the sale's first item given back into `cliente`'s store credit, as the exchange
// form hands it to its writer: the item read by the form's own query on the database the
// exchange is written to.
troca::Troca trocadeum(TConexao &c, int venda, qint64 cliente)
{
    Dataset d(&c);
    d.open(troca::sqlitens(venda, c.ehMySql()));
    troca::Item i;
    i.nitem = d["nitem"].asInteger();
    i.numero = d["numero"].asInteger();
    i.codigo_produto = d["codigo_produto"].asString();
    i.codigoprincipal = d["codigoprincipal"].asString();
    i.descricao = d["descricao"].asString();
    i.unidade = d["unidade"].asString();
    i.usuario = d["usuario"].asString();
    i.vendedor = d["vendedor"].asInteger();
    i.quantidade = d["quantidade"].asMoney();
    i.quantidadetroca = d["quantidadetroca"].asMoney();
    i.qtroca = Money(1);
    i.preco_venda = d["preco_venda"].asMoney();
    i.preco_tabela = d["preco_tabela"].asMoney();
    troca::Troca t;
    t.itens << i;
    t.cliente = cliente;
    t.datavenda = datadmy(diadocalendario());
    return t;
}

// What the operator was told, without the confirmations of the movements saved.
QStringList avisos(const Loja &loja)
{
    QStringList t = loja.caixa.textos();
    t.removeAll(QStringLiteral("Confirma a Gravação deste registro ?"));
    return t;
}

} // namespace

// A sale records its user as the first 10 characters of the name, a cash row the whole name:
// the closing of a user whose name is longer finds his sales beside his counts, and shows an
// exact drawer as exact; another user's closing keeps its own.
TEST(FechamentoDia, AUsersClosingFindsHisSalesThoughHisNameIsLongerThanASaleKeeps)
{
    Dia dia;
    geral->usua = QStringLiteral("CAIXA NOTURNO");
    vendadinheiro("40", QStringLiteral("50"));
    contagem(dia, 1, Money(40));
    geral->usua = QStringLiteral("G");
    vendadinheiro("25", QStringLiteral("25"));
    contagem(dia, 1, Money(25));
    ASSERT_EQ(valor("select usuario from fec_saidas where totalpagar=40"), "CAIXA NOTU");

    const QStringList noturno = fecha(false, QStringLiteral("CAIXA NOTURNO"));
    EXPECT_EQ(linha(noturno, "DINHEIRO"), "DINHEIRO        50,00    40,00      0,00")
        << noturno.join('\n').toStdString();
    EXPECT_EQ(linha(noturno, diferenca), diferenca + "      0,00");
    const QStringList g = fecha(false, QStringLiteral("G"));
    EXPECT_EQ(linha(g, "DINHEIRO"), "DINHEIRO        25,00    25,00      0,00")
        << g.join('\n').toStdString();
    EXPECT_EQ(linha(g, diferenca), diferenca + "      0,00");
    EXPECT_EQ(avisos(dia), QStringList());
}

// Two users whose names share their first 10 characters, as numbered names do, each close their
// own sales against their own counts: an exact drawer shows 0,00 for each, the one's sale never
// in the other's closing. Rows recorded when the payment lines kept only those 10 characters are
// the user's when his alone begins so, and nobody's own when the two share them.
TEST(FechamentoDia, UsersWhoseNamesShareTheirFirstTenCharactersEachCloseTheirOwnSales)
{
    Dia dia;
    const QString um = QStringLiteral("CAIXA MANHA 1"), dois = QStringLiteral("CAIXA MANHA 2");
    geral->usua = um;
    vendadinheiro("25", QStringLiteral("25"));
    contagem(dia, 1, Money(25));
    geral->usua = dois;
    vendadinheiro("40", QStringLiteral("50"));
    contagem(dia, 1, Money(40));
    geral->usua = QStringLiteral("G");
    ASSERT_EQ(valor("select count(distinct usuario) from fec_saidas"), "1");

    const struct
    {
        QString usuario;
        const char *dinheiro;
    } casos[] = {
        {um, "DINHEIRO        25,00    25,00      0,00"},
        {dois, "DINHEIRO        50,00    40,00      0,00"},
        {{}, "DINHEIRO        75,00    65,00      0,00"},
    };
    for (const auto &c : casos) {
        const QStringList texto = fecha(false, c.usuario);
        EXPECT_EQ(linha(texto, "DINHEIRO"), QString::fromLatin1(c.dinheiro))
            << texto.join('\n').toStdString();
        EXPECT_EQ(linha(texto, diferenca), diferenca + "      0,00") << c.usuario.toStdString();
    }

    // a sale of 30,00 paid with 35,00 (its change 5,00) whose lines kept 10 characters of its
    // user's name
    const auto antiga = [](int numero, const QString &usuario) {
        const QString n = QString::number(numero), u = quoted(usuariodavenda(usuario));
        EXPECT_TRUE(gravabanco(
            "insert into fec_saidas(numero,data,hora,datacaixa,usuario,totalpagar,troco,"
            "flagvenda,codloja) values(" + n + ",current_date,'08:00:00',current_date," + u +
            ",30,5,0,1)"));
        EXPECT_TRUE(gravabanco("insert into tipovend(numero,codtipo,nometipo,valorpago,data,"
                               "operador,flagvenda,codloja) values(" + n +
                               ",1,'DINHEIRO',35,current_date," + u + ",0,1)"));
    };
    antiga(9001, QStringLiteral("CAIXA NOTURNO"));
    antiga(9002, um);
    for (const QString &u : {QStringLiteral("CAIXA NOTURNO"), um, dois})
        EXPECT_TRUE(gravabanco("insert into param(codigo,usuario) values((select max(codigo)+1 "
                               "from param)," + quoted(u) + ")"));
    const struct
    {
        QString usuario;
        const char *dinheiro;
    } antigos[] = {
        // his alone among the users
        {QStringLiteral("CAIXA NOTURNO"), "DINHEIRO        35,00     0,00    -30,00"},
        // shared: neither's own
        {um, "DINHEIRO        25,00    25,00      0,00"},
        {dois, "DINHEIRO        50,00    40,00      0,00"},
        {{}, "DINHEIRO       145,00    65,00    -60,00"},
    };
    for (const auto &c : antigos) {
        const QStringList texto = fecha(false, c.usuario);
        EXPECT_EQ(linha(texto, "DINHEIRO"), QString::fromLatin1(c.dinheiro))
            << texto.join('\n').toStdString();
    }
    EXPECT_EQ(avisos(dia), QStringList());
}

// A sale taken on the business date of one day and written on the next (typed before midnight,
// paid after it) belongs to the day it was taken: its closing shows it by the till's date and by
// the sale's, and the next day's by neither.
TEST(FechamentoDia, ASaleTakenBeforeMidnightAndPaidAfterItIsInItsOwnDaysClosing)
{
    Dia dia;
    const QDate ontem = diadocalendario().addDays(-1);
    {
        auto tela = abretela();
        // the screen opened on the day before, and the day ends while the sale is open
        geral->datahoje = ontem;
        passa(*tela, QStringLiteral("1"));
        tecla(tela->tcodigo, Qt::Key_F5);
        paga(*tela, QStringLiteral("1"));
        paga(*tela, QStringLiteral("25"));
        EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
    }
    for (const bool datadavenda : {false, true}) {
        SCOPED_TRACE(datadavenda ? "DATA DA VENDA" : "DATA DO CAIXA");
        const QStringList doDia = fecha(false, {}, ontem, datadavenda);
        // 18,90 paid with 25,00: the change is the cash's
        EXPECT_EQ(linha(doDia, "DINHEIRO"), "DINHEIRO        25,00     0,00    -18,90")
            << doDia.join('\n').toStdString();
        const QStringList seguinte = fecha(false, {}, diadocalendario(), datadavenda);
        EXPECT_EQ(linha(seguinte, "Totalizacao:"), "Totalizacao:     0,00     0,00      0,00")
            << seguinte.join('\n').toStdString();
    }
    EXPECT_EQ(avisos(dia), QStringList());
}

// An exchange into store credit moves no money through the drawer, whether it is written on the
// till or on the server (its cash row on the till either way): with the drawer at the float and
// the sale, every figure of the closing stays as the sale left it. Its rows carry the user who
// made it.
TEST(FechamentoDia, AnExchangeIntoCreditChangesNoFigureOfTheDrawer)
{
    for (const bool servidor : {false, true}) {
        SCOPED_TRACE(servidor ? "written on the server" : "written on the till");
        Dia dia;
        vendadinheiro("20", QStringLiteral("20"));
        const QString venda = QString::fromStdString(valor("select max(numero) from saidas"));
        fundo(dia, Money(50));
        contagem(dia, 1, Money(70));
        std::optional<InicioTeste> inicio;
        if (servidor) {
            // the back office's file, which holds the sale as the traffic carried it
            ASSERT_TRUE(QFile::copy(InstalacaoTeste::modelo(schema::modeloprincipal),
                                    dia.caixa.inst.arquivo("servidor.fdb")));
            QFile::setPermissions(dia.caixa.inst.arquivo("servidor.fdb"),
                                  QFile::ReadOwner | QFile::WriteOwner);
            dia.caixa.inst.escreve("pdv.ini", "c:\\duvela\\servidor.fdb\r\n");
            inicio.emplace();
            geral->pdv.desconecta();
            for (const QString &sql :
                 {QStringLiteral("set generator GEN_SAIDAS_ID to 5000"),
                  QStringLiteral("insert into produtos(codigo,descricao,unidade) values('1','CAFE "
                                 "TORRADO 500G','UN')"),
                  "insert into fec_saidas(numero,data,usuario,totalpagar,flagvenda,codloja) "
                  "values(" +
                      venda + ",current_date,'G',20,0,1)",
                  "insert into saidas(numero,nitem,codigo_produto,codigoprincipal,descricao,"
                  "quantidade,preco_venda,totalitem,usuario,codloja) values(" +
                      venda + ",1,'1','1','CAFE TORRADO 500G',1,20,20,'G',1)"})
                ASSERT_TRUE(gravaservidor(sql)) << ultimafalhagravacao().toStdString();
        }
        geral->usua = QStringLiteral("CAIXA NOTURNO");
        TConexao &onde = servidor ? geral->pdv : geral->conexao;
        const troca::Resultado r =
            troca::grava(trocadeum(onde, venda.toInt(), 1), {&onde, servidor});
        ASSERT_TRUE(r.gravada) << r.falha.toStdString();
        ASSERT_TRUE(r.falhacaixa.isEmpty()) << r.falhacaixa.toStdString();
        // the exchange's rows carry who made it
        const QString n = QString::number(r.numero);
        Dataset d(&onde);
        d.open("select (select max(usuario) from saidas where numero=" + n +
               "),(select max(usuario) from fec_saidas where numero=" + n +
               "),(select max(operador) from tipovend where numero=" + n + ") from rdb$database");
        EXPECT_EQ(d.field(0).asString() + "|" + d.field(1).asString() + "|" + d.field(2).asString(),
                  "CAIXA NOTU|CAIXA NOTU|CAIXA NOTU");
        EXPECT_EQ(valor("select operador||' '||cast(pagamentos as integer) from fcaixa where "
                        "historico like 'TROCA%'"),
                  "CAIXA NOTURNO 20");
        geral->usua = QStringLiteral("G");

        const QStringList texto = fecha(false);
        EXPECT_EQ(linha(texto, "DINHEIRO"), "DINHEIRO        20,00    70,00      0,00")
            << texto.join('\n').toStdString();
        EXPECT_EQ(linha(texto, "Totalizacao:"), "Totalizacao:    20,00    70,00      0,00");
        for (const char *l : {"      (=)      Total vendido:      20,00",
                              "      (+)     Fundo de Caixa:      50,00",
                              "      (-)         Pagamentos:       0,00"})
            EXPECT_TRUE(texto.contains(QString::fromLatin1(l))) << l;
        EXPECT_EQ(linha(texto, diferenca), diferenca + "      0,00");
        EXPECT_EQ(dia.pagina.at(dia.pagina.indexOf("(=) Diferença no Caixa:") + 1), "0,00");
        // the one who made it closes nothing of it
        const QStringList noturno = fecha(false, QStringLiteral("CAIXA NOTURNO"));
        EXPECT_EQ(linha(noturno, "Totalizacao:"), "Totalizacao:     0,00     0,00      0,00")
            << noturno.join('\n').toStdString();
        EXPECT_EQ(linha(noturno, diferenca), diferenca + "      0,00");
        EXPECT_EQ(avisos(dia), QStringList());
    }
}

// ---- a whole day ----

namespace {

// The store of the day, beside the payment tests' methods: cash (1, the drawer's), on account
// (2) with its buyer 10, the provider's PIX (6),
// a credit card on the POS terminal (7), the buyer's store credit (8), a debit card whose slips
// are counted (9), the exchange's method (11); the sellers may cancel a sale; the item discount
// typed ahead (Ctrl F), the surcharge key (A) and the instalment plan allowed, rice with a maximum
// discount of 10 %. The beans are sold with their components: one of milk, which loses stock,
// and two of bananas, whose product does not say so.
const char *lojadodia =
    "update param2 set param93='TRUE', param204='True', param120='TRUE', acesso118='True';\n"
    "update param set param5='TRUE', portaorcamento='LPT1', caminhoredeorcamento=null;\n"
    "update produtos set descontomaximo=10 where codigo='2';\n"
    "update produtos set baixacomposicaonavenda='SIM' where codigo='3';\n"
    "update produtos set baixaestoque=null where codigo='5';\n"
    "insert into prodprod(produtoorigem,produtoproducao,qtdeusada) values(3,4,1);\n"
    "insert into prodprod(produtoorigem,produtoproducao,qtdeusada) values(3,5,2);\n"
    "update vendedor set permitecancelamento='SIM';\n"
    "insert into formas(codigo,tipo,formanfe,psppix,clientid) values(6,'PIX SICOOB',"
    "'17-PAGTO (PIX)','Sicoob','cli-1');\n"
    "insert into formas(codigo,tipo,acrescimo,nparcelas,primeira_parcela,intervalo,nome_ecf,"
    "chamatef,gerenciadortef,tipotefdedicado) values(7,'MAQUININHA',0,0,0,0,'Pos','SIM',"
    "'POS CONTROLE','CREDITO');\n"
    "insert into formas(codigo,tipo,acrescimo,nparcelas,primeira_parcela,intervalo,nome_ecf,"
    "abate) values(8,'CREDITO LOJA',0,0,0,0,'Credito','SIM');\n"
    "insert into formas(codigo,tipo,acrescimo,nparcelas,primeira_parcela,intervalo,nome_ecf) "
    "values(9,'CARTAO DEBITO',0,0,0,0,'Cartao');\n"
    "insert into formas(codigo,tipo,nome_ecf) values(11,'TROCA','Troca')";

// What the day leaves in the drawer and in each method's slips, counted exactly: the float
// (100,00) and the supply (50,00), sale A's 18,90 (paid 50,00, 31,10 of change), sale D's
// 24,75 and the receivable's 40,40, less the withdrawal (60,00), in cash (sale G's money went
// back with its cancellation); each other method what its sales took. The PIX the store kept
// for no sale is no sale's.
struct Contagem
{
    int forma;
    const char *valor;
};
const Contagem contagemexata[] = {{1, "174,05"}, {2, "40,40"}, {6, "20,90"},
                                  {7, "18,90"},  {8, "12,90"}, {9, "27,50"}};

// The service of the POS terminal, which takes every charge, and the internet the PIX form and
// the terminal check first, on loopback.
std::unique_ptr<ServidorHttp> servicodoterminal(Loja &loja)
{
    auto servico = std::make_unique<ServidorHttp>();
    servico->responde("GET", "/", 200, "ok", "text/plain");
    servico->responde(
        "POST", "/transacao", [](const httplib::Request &req, httplib::Response &res) {
            res.set_content(
                req.body.find("\"gerar\"") != std::string::npos
                    ? R"({"codmensagem":2,"mensagem":"ok","detalhe":{"comandaconsulta":"C1"}})"
                    : R"({"codmensagem":2,"mensagem":"ok","detalhe":{"status":"CNC"}})",
                "application/json");
        });
    loja.caixa.inst.escreve("servicos.ini",
                            "[SERVICOS]\r\ntesteinternet=" + servico->url("/") + "\r\n");
    geral->urlapitef = servico->url("/");
    return servico;
}

// A sale screen with these items.
std::unique_ptr<Tfbalcora1> comitens(std::initializer_list<const char *> codigos)
{
    auto tela = abretela();
    for (const char *c : codigos)
        passa(*tela, QString::fromLatin1(c));
    return tela;
}

void pagamento(Tfbalcora1 &tela, const char *forma, const char *valor)
{
    paga(tela, QString::fromLatin1(forma));
    paga(tela, QString::fromLatin1(valor));
}

// The store's stock, "code=quantity" by code, on either engine.
std::string estoque()
{
    Dataset d(&geral->conexao);
    d.open(QStringLiteral("select codigo,estoque from estoque where codloja=1 order by codigo"));
    QStringList l;
    for (d.first(); !d.eof(); d.next())
        l << d.field(0).asString() + "=" + d.field(1).asMoney().format(0, false);
    return l.join(u' ').toStdString();
}

// The day's movements, each through the screen or the window the operator uses (what they leave
// in the drawer: contagemexata).
void constroidia(Dia &dia)
{
    apoio::Caixa &caixa = dia.caixa;
    // the answers of the forms the day opens: the manager's password, the item to cancel, the
    // buyer, the discount typed ahead, the surcharge, the PIX received, the terminal's form
    caixa.vendedor(2);
    caixa.respostas["Tfpega"] = [](QDialog &d) {
        static_cast<Tfpega &>(d).resultado = QStringLiteral("2");
        return 1;
    };
    caixa.respostas["Tfpaf4"] = [](QDialog &d) {
        auto &f = static_cast<Tfpaf4 &>(d);
        f.comprador.codigocliente = QStringLiteral("10");
        f.comprador.nomecliente = QStringLiteral("CLIENTE A PRAZO");
        f.devolveu = true;
        return 1;
    };
    caixa.respostas["Tfdespdv"] = [](QDialog &d) {
        static_cast<Tfdespdv &>(d).percentualdesconto = Money(10);
        return 1;
    };
    caixa.respostas["Tfpdv3"] = [](QDialog &d) {
        static_cast<Tfpdv3 &>(d).venda.tacrescimo = Money(2);
        return 1;
    };
    int pix = 0;
    caixa.respostas["Tfpix"] = [&pix](QDialog &d) {
        EXPECT_FALSE(static_cast<Tfpix &>(d).ativaestorno);
        static_cast<Tfpix &>(d).resposta.idpix = "TX" + QString::number(++pix);
        static_cast<Tfpix &>(d).resposta.concluido = true;
        return 1;
    };
    caixa.respostas["Tfrecpdv"] = [](QDialog &d) {
        auto &plano = static_cast<Tfrecpdv &>(d);
        plano.show();
        plano.bconfirmaClick();
        return 1;
    };
    caixa.respostas["Tfprocessatef"] = rodaterminal;
    const auto servico = servicodoterminal(dia);
    Tfbalcora inicio;

    // the float, and a supply in cash
    fundo(dia, Money(100));
    movimento(dia, [](Tfcaixa &f) {
        f.tformapagto->setValue(1);
        f.tformapagtoExit();
        f.tfundodecaixa->setValue(50);
    });
    // A: cash with change
    {
        auto tela = comitens({"1"});
        tecla(tela->tcodigo, Qt::Key_F5);
        pagamento(*tela, "1", "50");
        EXPECT_TRUE(fechou(*tela, "FECHARTUDO")) << caixa.textos().join('|').toStdString();
    }
    // B: a card
    {
        auto tela = comitens({"2"});
        tecla(tela->tcodigo, Qt::Key_F5);
        pagamento(*tela, "9", "27,50");
        EXPECT_TRUE(fechou(*tela, "FECHARTUDO")) << caixa.textos().join('|').toStdString();
    }
    // C: on account, the buyer's instalment
    {
        auto tela = comitens({"6", "2"});
        tecla(tela->tcodigo, Qt::Key_F3);
        tecla(tela->tcodigo, Qt::Key_F5);
        pagamento(*tela, "2", "40,40");
        EXPECT_TRUE(fechou(*tela, "FECHARTUDO")) << caixa.textos().join('|').toStdString();
    }
    // D: 10 % off the rice, typed ahead
    {
        auto tela = abretela();
        tecla(tela->tcodigo, Qt::Key_F, Qt::ControlModifier);
        passa(*tela, QStringLiteral("2"));
        tecla(tela->tcodigo, Qt::Key_F5);
        EXPECT_EQ(tela->totalapagar, m("24,75"));
        pagamento(*tela, "1", "24,75");
        EXPECT_TRUE(fechou(*tela, "FECHARTUDO")) << caixa.textos().join('|').toStdString();
    }
    // E: a surcharge of 2,00, paid by PIX
    {
        auto tela = comitens({"1"});
        tecla(tela->tcodigo, Qt::Key_A);
        tecla(tela->tcodigo, Qt::Key_F5);
        EXPECT_EQ(tela->totalapagar, m("20,90"));
        pagamento(*tela, "6", "20,90");
        EXPECT_TRUE(fechou(*tela, "FECHARTUDO")) << caixa.textos().join('|').toStdString();
    }
    // F: the milk cancelled (F7), the coffee paid on the POS terminal
    {
        auto tela = comitens({"1", "4"});
        tecla(tela->tcodigo, Qt::Key_F7);
        tecla(tela->tcodigo, Qt::Key_F5);
        EXPECT_EQ(tela->totalapagar, m("18,90"));
        pagamento(*tela, "7", "18,90");
        EXPECT_TRUE(fechou(*tela, "FECHARTUDO")) << caixa.textos().join('|').toStdString();
    }
    // G: the beans paid in cash with change, then cancelled at the till (Ctrl P) and the money
    // handed back
    {
        int cancelada = 0;
        {
            auto tela = comitens({"3"});
            tecla(tela->tcodigo, Qt::Key_F5);
            pagamento(*tela, "1", "10");
            EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
            cancelada = tela->tnum;
        }
        // the milk went with the beans, the bananas stayed
        EXPECT_EQ(estoque(), "1=97 2=97 3=99 4=99 5=100 6=99");
        auto tela = abretela();
        escolhe(caixa, Qt::Key_5);
        escolhevenda(*tela, cancelada);
        EXPECT_EQ(valor("select status from fec_saidas where numero=" + QString::number(cancelada)),
                  "EC");
    }
    // Sale B's rice comes back into the buyer's store credit
    {
        const QString venda =
            QString::fromStdString(valor("select numero from tipovend where codtipo=9"));
        const troca::Resultado r =
            troca::grava(trocadeum(geral->conexao, venda.toInt(), 10), {&geral->conexao, false});
        EXPECT_TRUE(r.gravada && r.falhacaixa.isEmpty()) << r.falha.toStdString();
    }
    // H: paid with that credit
    {
        auto tela = comitens({"6"});
        tecla(tela->tcodigo, Qt::Key_F3);
        tecla(tela->tcodigo, Qt::Key_F5);
        pagamento(*tela, "8", "12,90");
        EXPECT_TRUE(fechou(*tela, "FECHARTUDO")) << caixa.textos().join('|').toStdString();
    }
    // sale C's instalment settled in cash
    {
        Dataset titulo(&geral->conexao);
        titulo.open(QStringLiteral("select codigo,valor_a_receber from receber where cliente=10"));
        ASSERT_EQ(titulo.recordCount(), 1);
        const Money valortitulo = titulo.fieldByName("valor_a_receber").asMoney();
        const TituloListado t{titulo.fieldByName("codigo").asInteger(), valortitulo, Money(),
                              Money(), valortitulo};
        DadosBaixa d;
        d.formapagto = 1;
        d.nomeforma = QStringLiteral("DINHEIRO");
        d.vendedor = 1;
        d.cliente = 10;
        d.nomecliente = QStringLiteral("CLIENTE A PRAZO");
        d.serial = serialvolume(QStringLiteral("C"));
        d.data = geral->datahoje;
        d.usuario = geral->usua;
        d.loja = 1;
        EXPECT_EQ(baixatitulo(t, valortitulo, false, d), QString());
    }
    // I: paid 10,00 by PIX and thrown away (F11); the manager keeps the PIX
    {
        auto tela = comitens({"6"});
        tecla(tela->tcodigo, Qt::Key_F5);
        pagamento(*tela, "6", "10");
        caixa.roteiro.responde(false);
        tecla(tela->tcodigopagamento, Qt::Key_F11);
        EXPECT_TRUE(tela->cancelouavendatoda);
    }
    // the withdrawal
    movimento(dia, [](Tfcaixa &f) { f.tsangria->setValue(60); });
}

// The drawer counted: each method as contagemexata has it, the cash less `falta`.
void contadia(Dia &dia, Money falta = {})
{
    for (const Contagem &c : contagemexata)
        contagem(dia, c.forma,
                 Money::fromText(QString::fromLatin1(c.valor)) - (c.forma == 1 ? falta : Money()));
}

// The closing's text, page and blind count over the day counted with `falta` missing from the
// cash: each method's line and the total, the drawer's reconciliation, the kept PIX apart.
void conferedia(Dia &dia, const QString &falta)
{
    const QString d = falta.isEmpty() ? QStringLiteral("0,00") : "-" + falta;
    const QString dinheiro = falta.isEmpty() ? QStringLiteral("174,05") : QStringLiteral("164,05");
    const QString coletado = falta.isEmpty() ? QStringLiteral("294,65") : QStringLiteral("284,65");
    const QStringList texto = fecha(false);
    const QStringList formas = {
        "DINHEIRO        74,75" + dinheiro.rightJustified(9) + d.rightJustified(10),
        QStringLiteral("CREDIARIO       40,40    40,40      0,00"),
        QStringLiteral("PIX SICOOB      20,90    20,90      0,00"),
        QStringLiteral("MAQUININHA      18,90    18,90      0,00"),
        QStringLiteral("CREDITO LOJA    12,90    12,90      0,00"),
        QStringLiteral("CARTAO DEBIT    27,50    27,50      0,00"),
        "Totalizacao:   195,35" + coletado.rightJustified(9) + d.rightJustified(10)};
    // the method lines and their total, between the heading and the drawer's reconciliation
    QStringList lidas;
    for (qsizetype i =
             texto.indexOf(QStringLiteral("Forma Pagto  Vr.Regis Coletado Diferenca")) + 1;
         i > 0 && i < texto.size(); ++i) {
        if (texto[i].startsWith(u'=')) continue;
        lidas << texto[i];
        if (texto[i].startsWith(QLatin1String("Totalizacao:"))) break;
    }
    EXPECT_EQ(lidas, formas) << texto.join('\n').toStdString();
    for (const QString &l : {QStringLiteral("      (-)    Trocos Emitidos:      31,10"),
                             QStringLiteral("      (=)      Total vendido:     164,25"),
                             QStringLiteral("      (+)       Recebimentos:      40,40"),
                             QStringLiteral("      (+)     Fundo de Caixa:     150,00"),
                             QStringLiteral("      (-)         Pagamentos:       0,00"),
                             QStringLiteral("      (-)           Sangrias:      60,00"),
                             diferenca + d.rightJustified(10),
                             QStringLiteral("PIX mantidos pela loja: 1          10,00")})
        EXPECT_TRUE(texto.contains(l)) << l.toStdString() << "\n" << texto.join('\n').toStdString();
    EXPECT_FALSE(texto.join('\n').contains("Contra-Vales"));
    EXPECT_FALSE(texto.join('\n').contains("TROCA"));
    // the page: the same lines, the same reconciliation
    const QStringList &p = dia.pagina;
    const auto apos = [&p](const QString &rotulo, int quantos) {
        const int i = p.indexOf(rotulo);
        return i < 0 ? QStringList{"(sem " + rotulo + ")"} : p.mid(i + 1, quantos);
    };
    EXPECT_EQ(apos("DINHEIRO", 3), (QStringList{"74,75", dinheiro, d}));
    for (const char *forma :
         {"CREDIARIO", "PIX SICOOB", "MAQUININHA", "CREDITO LOJA", "CARTAO DEBITO"})
        EXPECT_EQ(apos(QString::fromLatin1(forma), 3).last(), "0,00") << forma;
    EXPECT_EQ(apos("Totalização", 3), (QStringList{"195,35", coletado, d}));
    for (const auto &[rotulo, valor] :
         {std::pair{"(-) Trocos Emitidos:", "31,10"}, std::pair{"(=) Total vendido:", "164,25"},
          std::pair{"(+) Recebimentos:", "40,40"}, std::pair{"(+) Fundo de caixa:", "150,00"},
          std::pair{"(-) Pagamentos:", "0,00"}, std::pair{"(-) Sangrias:", "60,00"},
          std::pair{"(-) Contra-Vales:", "0,00"}})
        EXPECT_EQ(apos(QString::fromUtf8(rotulo), 1), QStringList{QString::fromLatin1(valor)})
            << rotulo;
    EXPECT_EQ(apos("(=) Diferença no Caixa:", 1), QStringList{d});
    // the blind count: what was counted, nothing of what was sold nor how far off it is
    const QStringList cego = fecha(true);
    EXPECT_TRUE(cego.contains("DINHEIRO         0,00" + dinheiro.rightJustified(9) + "      0,00"))
        << cego.join('\n').toStdString();
    EXPECT_TRUE(cego.contains("Totalizacao:     0,00" + coletado.rightJustified(9) + "      0,00"))
        << cego.join('\n').toStdString();
    EXPECT_EQ(apos("DINHEIRO", 1), QStringList{dinheiro});
    EXPECT_EQ(apos("Totalização", 1), QStringList{coletado});
    for (const QString &nada : {QStringLiteral("74,75"), QStringLiteral("195,35"),
                                QStringLiteral("(=) Diferença no Caixa:"),
                                QStringLiteral("(=) Total vendido:"), QStringLiteral("-10,00")})
        EXPECT_FALSE(p.contains(nada)) << nada.toStdString();
}

// The day's store on a MySQL main database, as a till whose main connection is MariaDB holds
// it: the tables made by the till's own schema run, with the stock triggers its repair form's
// option makes there, the columns the login adds, the demo data with the store of the day
// (`ajustes`) and each product's stock row as the product registration writes it there, and
// the user's settings and the store read as the login reads them.
void nomysql(const QString &banco, const QString &ajustes)
{
    // in the one-byte set a store's database keeps its texts in, where its widest tables fit
    ServidorMysql::doAmbiente().apontaprincipal(banco, QStringLiteral("latin1"));
    schema::Reparacao reparo;
    reparo.definedifusao({});
    const schema::Resultado gatilhos = reparo.executa(
        schema::lista(QStringLiteral("consertatriggermysql")), schema::Reparacao::Passo::Reparo);
    ASSERT_TRUE(gatilhos.falhas.empty()) << gatilhos.falhas.front().erro.toStdString();
    for (const char *lista : {"login-inicio", "login-colunas", "login-formaspdv", "login-tabelas"})
        rodalista(QLatin1String(lista));
    for (const char *sql : {"delete from lojas", "insert into lojas(codigo,nome) values(1,'LOJA')"})
        ASSERT_TRUE(gravabanco(QLatin1String(sql))) << ultimafalhagravacao().toStdString();
    // MySQL numbers by tables of its own, which start past every row the scripts write
    const auto grava = [](const QString &sql) {
        return sql.startsWith(QLatin1String("set generator"), Qt::CaseInsensitive) ||
               gravabanco(sql);
    };
    apoio::roda(apoio::letexto(caminhosteste::demosql()), grava);
    apoio::roda(apoio::fixture(QStringLiteral("caixa.sql")), grava);
    apoio::roda(ajustes, grava);
    ASSERT_TRUE(gravabanco(QStringLiteral("insert into estoque(codigo,codloja,estoque) select "
                                          "codigo,1,estoque from produtos")))
        << ultimafalhagravacao().toStdString();
    for (const auto &[linha, tabela] :
         {std::pair{&geral->clientparam, "param"}, std::pair{&geral->clientparam2, "param2"},
          std::pair{&geral->clientparam3, "param3"}})
        linha->open("select * from " + QLatin1String(tabela) +
                    " where usuario='G' order by codigo limit 1");
    geral->clientlojas.open(QStringLiteral("select * from lojas"));
    geral->codigogeraldaloja = 1;
}

// The day built through the till and its closing against the drawer, counted exactly and then
// 10,00 short in cash, on the till's Firebird database or on a MySQL main database.
void fechadia(bool mysql)
{
    const QString ajustes =
        apoio::fixture(QStringLiteral("pagamento.sql")) + ";\n" + QString::fromLatin1(lojadodia);
    Dia dia(ajustes);
    std::optional<BancoMysqlTeste> banco;
    if (mysql) {
        banco.emplace(QStringLiteral("fechamentodia"));
        nomysql(banco->nome, ajustes);
        if (::testing::Test::HasFatalFailure()) return;
    }
    constroidia(dia);
    // the stock as the day's sales, its cancelled item and sale and its exchange left it
    EXPECT_EQ(estoque(), "1=97 2=98 3=100 4=100 5=100 6=98");
    for (const QString &falta : {QString(), QStringLiteral("10,00")}) {
        SCOPED_TRACE(falta.isEmpty() ? "counted exactly" : "10,00 short");
        // the cash counted again, short
        if (!falta.isEmpty())
            ASSERT_TRUE(gravabanco(QStringLiteral("delete from fcaixa where coleta<>0")));
        contadia(dia, falta.isEmpty() ? Money() : Money::fromText(falta));
        conferedia(dia, falta);
    }
    // the PIX the manager kept is told; nothing else but the movements' confirmations
    EXPECT_EQ(avisos(dia),
              (QStringList{"Existe uma transação de pix a ser extornada que precisa da liberação "
                           "do gerente",
                           "Validação efetuada! Deseja extornar a transação pix? ",
                           "O PIX não foi estornado e ficou com a loja: valor R$ 10,00, "
                           "identificação TX2. Ele fica registrado na auditoria e no fechamento "
                           "do caixa."}));
}

} // namespace

// A whole day built through the till: float, supply, withdrawal, cash with change, a card,
// instalments on account, the buyer's store credit, a discount, a surcharge, an item cancelled,
// a sale cancelled at Ctrl P and its money given back, an exchange into credit and that credit
// spent, a receivable settled, a PIX the store kept, a PIX sale, a card on the POS terminal.
// Counted exactly, every difference of the closing, its page, its text and the blind count is
// 0,00; the cash 10,00 short shows -10,00 on the cash line, the total and the drawer. The stock
// stands as the day's sales, its cancellations and its exchange left it.
TEST(FechamentoDia, AWholeDayCountedExactlyClosesAtZeroAndTenShortShowsMinusTen)
{
    fechadia(false);
}

// The same day built through the till on a MySQL main database, its schema made by the till's
// own run: the same stock, closing, page and blind count.
TEST(FechamentoDia, TheWholeDayClosesTheSameOnAMySqlMainDatabase)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "no MariaDB";
    fechadia(true);
}
