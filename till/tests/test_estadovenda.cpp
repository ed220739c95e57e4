// A sale's state: nothing of a sale reaches the next one, however it ended, and what an open
// sale needs beyond its item rows (its buyer, its pre-sale, the seller's price table) survives a
// stop of the till between the screen and the recording.
#include "apoiovenda.h"
#include "core/u_valida.h"
#include "fiscal/nfce/ugeranfce.h"
#include "payments/ucashback.h"
#include "saledialogs/ucorca.h"
#include "saledialogs/udespdv.h"
#include "saledialogs/upaf4.h"
#include "saledialogs/updv3.h"
#include "testsupport/leituraquefalha.h"
#include "testsupport/senhavalida.h"

using namespace apoiovenda;

namespace {

// The demo installation with the payment methods of the payment tests, a voucher method that
// forces the note's emission, a store-credit method, customer 10's credit of 100,00 and customer
// 11 without any; the forms the close of a paid sale shows are answered.
class Estado : public Loja
{
public:
    explicit Estado(const QString &ajustes = {})
        : Loja(apoio::fixture("pagamento.sql") + ";\n" +
               "update formas set emitecupom='SIM' where codigo=5;\n"
               "insert into formas(codigo,tipo,acrescimo,nparcelas,primeira_parcela,intervalo,"
               "nome_ecf,abate) values(6,'CREDITO',0,0,0,0,'Credito','SIM');\n"
               "insert into clientes(codigo,nome,cpf) values(11,'JOSE SEM CREDITO',"
               "'529.982.247-25');\n"
               "insert into saldocli(codigo,historico,cliente,data,valor) "
               "values(1,'CREDITO',10,current_date,100)" +
               (ajustes.isEmpty() ? QString() : ";\n" + ajustes))
    {
        for (const char *f : {"Tfpdvsat", "Tfpdv2", "Tfexpcampos"})
            caixa.respostas[f] = [](QDialog &) { return 0; };
        caixa.respostas["Tfgeranfce"] = [this](QDialog &d) {
            numven = static_cast<Tfgeranfce &>(d).numven;
            emissaoforcada = geral->emissaoobrigatoria;
            return 1;
        };
    }
    int numven = 0;
    bool emissaoforcada = false;
};

// The buyer dialog confirmed with that buyer.
void comprador(apoio::Caixa &caixa, const Tfpaf4::Comprador &c)
{
    caixa.respostas["Tfpaf4"] = [c](QDialog &d) {
        auto &f = static_cast<Tfpaf4 &>(d);
        f.comprador = c;
        f.devolveu = true;
        return 1;
    };
}

const Tfpaf4::Comprador cliente10{QStringLiteral("123.456.789-09"),
                                  QStringLiteral("10"),
                                  QStringLiteral("CLIENTE A PRAZO"),
                                  QStringLiteral("RUA DAS FLORES nr: 12"),
                                  QStringLiteral("GOIANIA"),
                                  QStringLiteral("CENTRO"),
                                  QStringLiteral("62 3222-1111"),
                                  0,
                                  1,
                                  QStringLiteral("GO"),
                                  QStringLiteral("5208707")};

// The sale of the screen paid in cash to the cent and recorded: its number.
int pagaegrava(Estado &loja, Tfbalcora1 &tela)
{
    tecla(tela.tcodigo, Qt::Key_F5);
    EXPECT_EQ(s(tela.acompanha), "PAGAR");
    paga(tela, "1");
    paga(tela, tela.totalapagar.format(2, false));
    EXPECT_TRUE(fechou(tela, "FECHARTUDO")) << s(loja.caixa.textos().join(" / "));
    return loja.numven;
}

TEST(EstadoVenda, NothingOfASaleCancelledWithF11ReachesTheNextSale)
{
    Estado loja("update param2 set PARAM204='TRUE';\n"
                "insert into plataformas(codigo,nome,cnpj,chave1,codloja) "
                "values(1,'ZULPA','11222333000181','00',1);\n"
                "insert into clientes(codigo,nome,idzulpa) values(77,'MARIA',55)");
    // a manager's password
    loja.caixa.respostas["Tfvalida"] = [](QDialog &d) { return senhavalida::certa(d, 2); };
    loja.caixa.respostas["Tfcashback"] = [](QDialog &) {
        geral->statuszulpa = QStringLiteral("sucessocupom");
        geral->descontozulpa = m("5");
        geral->ncupomzulpa = QStringLiteral("CUPOM5");
        geral->descontozulpacomprasacimade = m("15");
        return 1;
    };
    // the manager releases 20 % where the limit is 5 %, and the discount is then left out
    loja.caixa.respostas["Tfpdv3"] = [](QDialog &) {
        geral->textodescontomaximo = QStringLiteral(
            "Desconto máximo permitido é de: 5% e foi aplicado um desconto de: 20%  autorizado "
            "por: GERENTE X");
        return 0;
    };
    int descontos = 0;
    loja.caixa.respostas["Tfdespdv"] = [&descontos](QDialog &) {
        ++descontos;
        return 0;
    };

    EXPECT_TRUE(gravabanco("update produtos set prvendapdv=20 where codigo='1'"));
    auto primeira = abretela();
    passa(*primeira, "1");
    primeira->codigocliente = QStringLiteral("77");
    primeira->tidzulpa = 55;
    tecla(primeira->tcodigo, Qt::Key_I, Qt::ControlModifier);
    ASSERT_TRUE(geral->aplicoudescontocupom);
    primeira->pegadesconto(QStringLiteral("DESCONTO"), Money(), Money());
    // Ctrl F: the next product's discount typed ahead, then no product comes
    tecla(primeira->tcodigo, Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(descontos, 1);
    tecla(primeira->tcodigo, Qt::Key_F5);
    ASSERT_EQ(s(primeira->acompanha), "PAGAR");
    paga(*primeira, "5"); // a method that forces the emission
    ASSERT_TRUE(geral->emissaoobrigatoria);
    tecla(primeira->tcodigopagamento, Qt::Key_F11);
    ASSERT_TRUE(primeira->cancelouavendatoda);
    primeira.reset();

    // The next sale: a product that opens its own discount window, the drawer without a
    // password, and a sale below the earlier coupon's minimum.
    EXPECT_TRUE(
        gravabanco("update produtos set prvendapdv=10, abredesconto='SIM' where codigo='1'"));
    const int antes = int(loja.caixa.textos().size());
    auto segunda = abretela();
    passa(*segunda, "1");
    EXPECT_EQ(descontos, 2);
    tecla(segunda->tcodigo, Qt::Key_F9);
    const int numero = pagaegrava(loja, *segunda);
    ASSERT_GT(numero, 0);

    const QString depois = loja.caixa.textos().mid(antes).join(" / ");
    EXPECT_FALSE(depois.contains("O valor mínimo de venda para usar o cupom")) << s(depois);
    EXPECT_FALSE(loja.emissaoforcada);
    EXPECT_EQ(valor("select coalesce(ncupomdesconto,'') from fec_saidas where numero=" +
                    QString::number(numero)),
              "");
    EXPECT_EQ(linhas("select * from auditoria where historico like '%Desconto máximo%'"), 0);
    EXPECT_EQ(valor("select historico from auditoria where historico like '%ABRIU GAVETA%'"),
              "USUÁRIO: G - ABRIU GAVETA - autorizado por: G");
    EXPECT_FALSE(geral->aplicoudescontocupom);
    EXPECT_TRUE(geral->autorizadopor.isEmpty());
}

// The buyer named with F3, before the first item or after the last, comes back whole after a
// stop and is the recorded sale's.
TEST(EstadoVenda, TheBuyerNamedWithF3SurvivesAStopWhole)
{
    for (const bool antes : {true, false}) {
        SCOPED_TRACE(antes ? "named before the first item" : "named after the last item");
        Estado loja;
        comprador(loja.caixa, cliente10);
        EXPECT_TRUE(gravabanco("update produtos set prvendapdv=18.90 where codigo='1'"));
        auto tela = abretela();
        if (antes) tecla(tela->tcodigo, Qt::Key_F3);
        passa(*tela, "1");
        if (!antes) tecla(tela->tcodigo, Qt::Key_F3);
        ASSERT_EQ(s(tela->nomecliente), "CLIENTE A PRAZO");
        // the till stops: nothing of the screen is left but the work tables
        tela.reset();

        auto depois = abretela();
        EXPECT_EQ(depois->nitem, 1);
        EXPECT_EQ(s(depois->codigocliente), "10");
        EXPECT_EQ(s(depois->cpfgeral), "123.456.789-09");
        EXPECT_EQ(s(depois->nomecliente), "CLIENTE A PRAZO");
        EXPECT_EQ(s(depois->enderecocliente), "RUA DAS FLORES nr: 12");
        EXPECT_EQ(s(depois->ufcliente), "GO");
        EXPECT_EQ(s(depois->codcidade), "5208707");
        EXPECT_EQ(depois->FTipoContribuinteCatImposto, 1);
        const int numero = pagaegrava(loja, *depois);
        ASSERT_GT(numero, 0);
        EXPECT_EQ(valor("select cliente||'|'||cnpj_cpf||'|'||nome||'|'||endereco||'|'||cidade "
                        "from fec_saidas where numero=" +
                        QString::number(numero)),
                  "10|123.456.789-09|CLIENTE A PRAZO|RUA DAS FLORES nr: 12|GOIANIA");
    }
}

// The kept state that could not be read as the sale was taken back is told, and the next item
// does not write the screen's over it: after the next stop the buyer still comes back whole.
TEST(EstadoVenda, AKeptStateThatCouldNotBeReadIsNotWrittenOver)
{
    Estado loja;
    comprador(loja.caixa, cliente10);
    auto tela = abretela();
    passa(*tela, "1");
    tecla(tela->tcodigo, Qt::Key_F3);
    ASSERT_EQ(s(tela->nomecliente), "CLIENTE A PRAZO");
    tela.reset();
    {
        LeituraQueFalha falha(QStringLiteral("estadovenda from flags"), 1);
        const int antes = int(loja.caixa.textos().size());
        auto lida = abretela();
        ASSERT_EQ(falha.falhas(), 1);
        EXPECT_TRUE(loja.caixa.textos().mid(antes).join(" / ").startsWith(
            "Erro ao carregar a venda em aberto: "))
            << s(loja.caixa.textos().mid(antes).join(" / "));
        passa(*lida, "1");
        ASSERT_EQ(lida->nitem, 2);
    }
    auto depois = abretela();
    EXPECT_EQ(depois->nitem, 2);
    EXPECT_EQ(s(depois->codigocliente), "10");
    EXPECT_EQ(s(depois->nomecliente), "CLIENTE A PRAZO");
    EXPECT_EQ(s(depois->enderecocliente), "RUA DAS FLORES nr: 12");
    EXPECT_EQ(s(depois->ufcliente), "GO");
}

// A buyer's text with a sign the database's code page writes as a quote or a backslash (a
// full-width one, pasted) keeps the kept state readable: the buyer still comes back after a stop.
TEST(EstadoVenda, ABuyerWhoseTextBecomesAQuoteInTheDatabaseSurvivesAStop)
{
    Estado loja;
    Tfpaf4::Comprador c = cliente10;
    c.enderecocliente = QStringLiteral("RUA \uFF02DAS FLORES\uFF02 nr: 12 \uFF3C B");
    c.nomecliente = QStringLiteral("CLIENTE \uFE68 A PRAZO");
    comprador(loja.caixa, c);
    auto tela = abretela();
    passa(*tela, "1");
    tecla(tela->tcodigo, Qt::Key_F3);
    ASSERT_EQ(s(tela->codigocliente), "10");
    tela.reset();

    const int antes = int(loja.caixa.textos().size());
    auto depois = abretela();
    EXPECT_EQ(s(loja.caixa.textos().mid(antes).join(" / ")), "");
    EXPECT_EQ(s(depois->codigocliente), "10");
    EXPECT_EQ(s(depois->cpfgeral), "123.456.789-09");
    EXPECT_EQ(s(depois->enderecocliente), "RUA \"DAS FLORES\" nr: 12 \\ B");
    EXPECT_EQ(s(depois->nomecliente), "CLIENTE \\ A PRAZO");
}

// The seller's price table the item took is the recorded sale's after a stop too.
TEST(EstadoVenda, TheSellersPriceTableOfAnOpenSaleSurvivesAStop)
{
    Estado loja("update param2 set PARAM153='TRUE';\n"
                "update vendedor set codigotabela=3 where codigo=1;\n"
                "insert into outrosp(codigoproduto,codigotabela,prvenda) values('1',3,15)");
    auto tela = abretela();
    passa(*tela, "1");
    ASSERT_EQ(tela->tabelafixavendedor, 3);
    ASSERT_EQ(tela->totalapagar, m("15"));
    tela.reset();

    auto depois = abretela();
    const int numero = pagaegrava(loja, *depois);
    ASSERT_GT(numero, 0);
    EXPECT_EQ(valor("select codigotabela from saidas where numero=" + QString::number(numero)),
              "3");
}

// Pre-sale 77 of seller 2, for customer 11: one of product 1 at 10,00.
const QString preVenda77 = QStringLiteral(
    "insert into fecorca(numero,nome,cliente,cnpj_cpf,vendedor,codloja,data) values(77,"
    "'JOSE SEM CREDITO',11,'529.982.247-25',2,1,current_date);\n"
    "insert into orcamento(id,numero,codigo_produto,descricao,unidade,quantidade,preco_venda,"
    "vendedor) values(1,77,'1','CAFE TORRADO 500G','UN',1,10,2)");

void digitaorcamento(apoio::Caixa &caixa, const QString &numero)
{
    caixa.respostas["Tfcorca"] = [numero](QDialog &d) {
        auto &f = static_cast<Tfcorca &>(d);
        QTest::keyClicks(f.tnumero, numero);
        QTest::keyClick(f.tnumero, Qt::Key_Return);
        return f.result();
    };
}

// A pre-sale loaded with F4, then a stop: F11 releases its claim for any till to load it, and
// the recorded sale carries its number and has its reservation dropped.
TEST(EstadoVenda, ThePreSaleOfAnOpenSaleSurvivesAStop)
{
    for (const bool cancela : {true, false}) {
        SCOPED_TRACE(cancela ? "F11" : "recorded");
        Estado loja(preVenda77);
        loja.caixa.vendedor(2);
        digitaorcamento(loja.caixa, QStringLiteral("77"));
        auto tela = abretela();
        tecla(tela->tcodigo, Qt::Key_F4);
        ASSERT_EQ(tela->numerodoorcamentocarregado, 77);
        ASSERT_EQ(valor("select carregadonopdv from fecorca where numero=77"), "SIM");
        tela.reset();

        auto depois = abretela();
        EXPECT_EQ(depois->numerodoorcamentocarregado, 77);
        EXPECT_EQ(depois->memoorcamentoscarregados, QStringList{"77"});
        EXPECT_EQ(s(depois->codigocliente), "11");
        if (cancela) {
            tecla(depois->tcodigo, Qt::Key_F11);
            ASSERT_TRUE(depois->cancelouavendatoda);
            EXPECT_EQ(valor("select coalesce(carregadonopdv,'') from fecorca where numero=77"), "");
            continue;
        }
        const int numero = pagaegrava(loja, *depois);
        ASSERT_GT(numero, 0);
        EXPECT_EQ(valor("select numeroorcamento||'|'||cliente from fec_saidas where numero=" +
                        QString::number(numero)),
                  "77|11");
        Dataset fila(&geral->trafego);
        fila.open(QStringLiteral("select * from envrec where comandos like "
                                 "'delete from reserva where norcamento=77%'"));
        EXPECT_EQ(fila.recordCount(), 1);
    }
}

// Pre-sale 79, for a buyer named by his document only: one of product 1 at 10,00.
const QString preVenda79 = QStringLiteral(
    "insert into fecorca(numero,nome,cnpj_cpf,vendedor,codloja,data) values(79,"
    "'MARIA DO DOCUMENTO','111.444.777-35',2,1,current_date);\n"
    "insert into orcamento(id,numero,codigo_produto,descricao,unidade,quantidade,preco_venda,"
    "vendedor) values(2,79,'1','CAFE TORRADO 500G','UN',1,10,2)");

// Pre-sale 80, naming by document only the buyer customer 10 is, written without its mask.
const QString preVenda80 = QStringLiteral(
    "insert into fecorca(numero,nome,cnpj_cpf,vendedor,codloja,data) values(80,"
    "'CLIENTE A PRAZO','12345678909',2,1,current_date);\n"
    "insert into orcamento(id,numero,codigo_produto,descricao,unidade,quantidade,preco_venda,"
    "vendedor) values(3,80,'1','CAFE TORRADO 500G','UN',1,10,2)");

// Two pre-sales loaded into one sale, then a stop: F11 releases both claims, and the recording
// drops the reservations of both, not only the last one's.
TEST(EstadoVenda, EveryPreSaleLoadedIntoTheSaleIsReleasedAtF11AndSettledAtTheRecording)
{
    for (const bool cancela : {true, false}) {
        SCOPED_TRACE(cancela ? "F11" : "recorded");
        Estado loja(preVenda77 + ";\n" + preVenda79);
        loja.caixa.vendedor(2);
        auto tela = abretela();
        for (const char *numero : {"77", "79"}) {
            digitaorcamento(loja.caixa, QLatin1String(numero));
            tecla(tela->tcodigo, Qt::Key_F4);
        }
        ASSERT_EQ(tela->nitem, 2);
        ASSERT_EQ(valor("select list(carregadonopdv) from fecorca"), "SIM,SIM");
        tela.reset();

        auto depois = abretela();
        EXPECT_EQ(depois->memoorcamentoscarregados, (QStringList{"77", "79"}));
        if (cancela) {
            tecla(depois->tcodigo, Qt::Key_F11);
            ASSERT_TRUE(depois->cancelouavendatoda);
            EXPECT_EQ(valor("select list(coalesce(carregadonopdv,'')||'.') from fecorca"), ".,.");
            continue;
        }
        ASSERT_GT(pagaegrava(loja, *depois), 0);
        Dataset fila(&geral->trafego);
        fila.open(QStringLiteral("select comandos from envrec where comandos like "
                                 "'delete from reserva where norcamento=%' order by 1"));
        QStringList comandos;
        for (fila.first(); !fila.eof(); fila.next())
            comandos << fila.field(0).asString().trimmed();
        EXPECT_EQ(comandos, (QStringList{"delete from reserva where norcamento=77",
                                         "delete from reserva where norcamento=79"}));
    }
}

// The buyer changed within one sale pays with his own store credit only: not with the credit
// the earlier buyer had, nor with what the buyer dialog showed of a customer the operator
// then left with Esc; a pre-sale that names its buyer by document only leaves nothing of the
// earlier buyer (his code, cashback id, tax address), unless the document is the earlier
// buyer's own: the same person keeps his code and pays with his credit.
TEST(EstadoVenda, ABuyerChangedWithinTheSalePaysOnlyWithHisOwnCredit)
{
    const char *semcredito =
        "Esse cliente possui um crédito de R$ 0,00 não aceito um valor maior que esse";
    // asked whether to name the buyer now, and answered no
    const char *semcliente =
        "Identificação não foi feita, não poderei usar essa forma de pagamento";
    const struct
    {
        const char *caso;
        const char *orcamento; // loaded after customer 10 was named; none: the dialog left
        const char *cliente;   // the buyer's code after the change
        const char *recusa;    // the credit's refusal, a question answered no for nobody;
                               // none: the credit is taken
    } casos[] = {{"the new buyer from a pre-sale", "77", "11", semcredito},
                 {"a pre-sale naming its buyer by document only", "79", "0", semcliente},
                 {"a pre-sale naming the same buyer by his document", "80", "10", nullptr},
                 {"the buyer dialog left with Esc", nullptr, "11", semcredito}};
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.caso);
        Estado loja("update param2 set PARAM93='TRUE';\n" + preVenda77 + ";\n" + preVenda79 +
                    ";\n" + preVenda80);
        auto tela = abretela();
        if (caso.orcamento) {
            // customer 10, with 100,00 of credit, named first; the pre-sale brings another
            loja.caixa.respostas["Tfpaf4"] = [](QDialog &d) {
                auto &f = static_cast<Tfpaf4 &>(d);
                f.comprador = cliente10;
                f.comprador.tidzulpa = 55;
                f.devolveu = true;
                geral->tvalorcreditocliente = m("100"); // what the dialog showed
                return 1;
            };
            tecla(tela->tcodigo, Qt::Key_F3);
            ASSERT_EQ(tela->tidzulpa, 55);
            digitaorcamento(loja.caixa, QLatin1String(caso.orcamento));
            tecla(tela->tcodigo, Qt::Key_F4);
            ASSERT_EQ(tela->nitem, 1);
            const bool mesmo = !caso.recusa;
            EXPECT_EQ(tela->tidzulpa, mesmo ? 55 : 0);
            EXPECT_EQ(s(tela->ufcliente), mesmo ? "GO" : "");
            EXPECT_EQ(s(tela->codcidade), mesmo ? "5208707" : "");
            EXPECT_EQ(tela->FTipoContribuinteCatImposto, mesmo ? 1 : 0);
        } else {
            // customer 11 is the buyer; the dialog then shows customer 10's credit, and is left
            tela->codigocliente = QStringLiteral("11");
            passa(*tela, "1");
            loja.caixa.respostas["Tfpaf4"] = [](QDialog &) {
                geral->tvalorcreditocliente = m("100");
                return 0;
            };
            tecla(tela->tcodigo, Qt::Key_F3);
        }
        EXPECT_EQ(s(tela->codigocliente), caso.cliente);
        EXPECT_EQ(valor("select list(distinct cliente) from pdv"), caso.cliente);
        tecla(tela->tcodigo, Qt::Key_F5);
        ASSERT_EQ(s(tela->acompanha), "PAGAR");
        if (caso.recusa == semcliente) loja.caixa.roteiro.responde(false);
        paga(*tela, "6");
        paga(*tela, "5");
        if (!caso.recusa) {
            EXPECT_EQ(valor("select list(forma) from formaspdv"), "6")
                << s(loja.caixa.textos().join(" / "));
            continue;
        }
        EXPECT_EQ(s(loja.caixa.textos().value(loja.caixa.textos().size() - 1)), caso.recusa);
        EXPECT_EQ(linhas("select * from formaspdv"), 0);
    }
}

} // namespace
