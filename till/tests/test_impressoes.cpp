// The sale's small printouts: the credit voucher of a change paid in a voucher method, the
// service ticket and its production receipt, the coupon without fiscal value of a recorded
// sale and the user-defined report of the last sale.
#include "apoiovenda.h"
#include "apoiovendaanterior.h"
#include "core/erros.h"
#include "core/rotinas.h"
#include "testsupport/perifericostef.h"
#include "tillfunctions/uexpcampos.h"

using namespace apoiovenda;

namespace {

// The NFC-e printer of the settings is the test's printer, which keeps every page.
const QString impressora = QStringLiteral("update param2 set impressoranfce='Recibo'");

// A method that issues a voucher for what it pays beyond the sale.
const QString vale = QStringLiteral(
    "insert into formas(codigo,tipo,acrescimo,nparcelas,primeira_parcela,intervalo,nome_ecf,"
    "gaveta,formanfe,contravale) values(2,'VALE',0,0,0,0,'Vale','NAO','99','SIM')");

QStringList linhasde(const QString &pagina)
{
    return pagina.split(u'\n');
}

TEST(Impressoes, AChangePaidInAVoucherMethodPrintsTheVoucherAndTheTicketHeadsTheProductionReceipt)
{
    Loja loja(impressora + ";\n" + vale +
              ";\nupdate param2 set param77='TRUE', param112='TRUE';\n"
              "update lojas set cidade='CAMPINAS', fone='(19) 3333-0000'");
    ImpressoraTeste recibo;
    loja.caixa.respostas["Tfgeranfce"] = [](QDialog &) { return 1; };
    loja.caixa.respostas["Tfpdv2"] = [](QDialog &) { return 1; };
    auto tela = venda("80");
    paga(*tela, "2");
    paga(*tela, "100");

    ASSERT_GE(recibo.paginas.size(), 2) << s(recibo.paginas.join("\n====\n"));
    const QStringList voucher = linhasde(recibo.paginas.first());
    EXPECT_EQ(voucher.size(), 15);
    EXPECT_EQ(s(voucher.value(4)), "         V A L E   C R E D I T O ");
    EXPECT_EQ(s(voucher.value(6)), "Venda nº " + std::to_string(tela->tnum));
    EXPECT_EQ(s(voucher.value(7)), "Vale crédito de 20,00");
    EXPECT_EQ(s(voucher.value(8)), "(vinte reais)");
    EXPECT_EQ(s(voucher.value(10)), "CAMPINAS, " + s(dataextenso(geral->datahoje)));
    EXPECT_EQ(s(voucher.value(1)), "Fone: (19) 3333-0000");
    EXPECT_EQ(valor("select contravale from fec_saidas"), "20");

    const QStringList producao = linhasde(recibo.paginas.last());
    EXPECT_EQ(s(producao.value(0)), "= = = = = = = = PRODUCAO = = = = = = = =");
    EXPECT_EQ(s(producao.value(2)), "S E N H A:  1");
    EXPECT_TRUE(producao.value(4).contains(QLatin1String("CAFE TORRADO 500G")))
        << s(producao.join('|'));
    EXPECT_EQ(s(producao.last()), "= = = = = = = = = = = = = = = = = = = ==");
    // the ticket was the sale's: the next sale's receipt does not print it again
    EXPECT_EQ(geral->senhaatendimento, 0);
    EXPECT_TRUE(loja.caixa.textos().isEmpty()) << s(loja.caixa.textos().join('|'));
}

// The voucher is a paper of the recorded sale: a close whose recording the database refused
// prints none; the close that records the sale prints one, naming it; Ctrl P's "3) Imprimir
// venda" prints it again from the record, marked as a copy; a cancelled sale's never.
TEST(Impressoes, TheVoucherPrintsOnceTheSaleIsRecordedAndAgainFromTheRecord)
{
    Loja loja(impressora + ";\n" + vale +
              ";\ncreate exception recusa 'venda recusada';\n"
              "create trigger saidas_recusa for saidas before insert as begin exception recusa; "
              "end");
    ImpressoraTeste recibo;
    loja.caixa.respostas["Tfgeranfce"] = [](QDialog &) { return 1; };
    loja.caixa.respostas["Tfpdv2"] = [](QDialog &) { return 1; };
    {
        auto tela = venda("80");
        paga(*tela, "2");
        paga(*tela, "100");
        EXPECT_TRUE(fechou(*tela, "FECHARERRO"));
    }
    EXPECT_TRUE(recibo.paginas.isEmpty()) << s(recibo.paginas.join("\n====\n"));
    EXPECT_EQ(linhas(QStringLiteral("select * from fec_saidas")), 0);
    loja.ajusta(QStringLiteral("drop trigger saidas_recusa"));
    int numero = 0;
    {
        // the sale taken back, paid again and recorded
        auto tela = abretela();
        tecla(tela->tcodigo, Qt::Key_F5);
        paga(*tela, "2");
        paga(*tela, "100");
        EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
        numero = tela->tnum;
    }
    const std::string n = std::to_string(numero);
    EXPECT_EQ(valor("select contravale from fec_saidas where numero=" + QString::number(numero)),
              "20");
    ASSERT_EQ(recibo.paginas.size(), 1) << s(recibo.paginas.join("\n====\n"));
    const QStringList voucher = linhasde(recibo.paginas.first());
    EXPECT_EQ(s(voucher.value(6)), "Venda nº " + n);
    EXPECT_EQ(s(voucher.value(7)), "Vale crédito de 20,00");

    recibo.paginas.clear();
    auto tela = abretela();
    escolhe(loja.caixa, Qt::Key_3);
    escolhevenda(*tela, numero);
    QStringList vales;
    for (const QString &p : recibo.paginas)
        if (p.contains(QLatin1String("V A L E   C R E D I T O"))) vales << p;
    ASSERT_EQ(vales.size(), 1) << s(recibo.paginas.join("\n====\n"));
    EXPECT_EQ(s(linhasde(vales.first()).value(6)), "Venda nº " + n + " - 2ª via");
    EXPECT_EQ(s(linhasde(vales.first()).value(7)), "Vale crédito de 20,00");

    // cancelled, the sale's voucher is worth nothing: its copy is not printed
    ASSERT_TRUE(
        gravabanco("update fec_saidas set status='EC' where numero=" + QString::number(numero)));
    recibo.paginas.clear();
    escolhe(loja.caixa, Qt::Key_3);
    escolhevenda(*tela, numero);
    for (const QString &p : recibo.paginas)
        EXPECT_FALSE(p.contains(QLatin1String("V A L E   C R E D I T O"))) << s(p);
}

TEST(Impressoes, TicketsRunThroughTheDayAndStartAgainOnTheNext)
{
    Loja loja(QStringLiteral("update param2 set param77='TRUE'"));
    auto tela = abretela();
    std::vector<int> senhas;
    for (int i = 0; i < 3; ++i) {
        tela->gerasenhaatendimento();
        senhas.push_back(tela->senhaatendimento);
    }
    EXPECT_EQ(senhas, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(s(tela->linhasenhaatendimento), "S E N H A: 3");
    EXPECT_EQ(valor("select dataultimasenha from lojas where codigo=1"),
              s(geral->datahoje.toString(QStringLiteral("dd/MM/yyyy"))));
    // the next business date: 1 again, then on
    geral->datahoje = geral->datahoje.addDays(1);
    for (int i = 0; i < 2; ++i) {
        tela->gerasenhaatendimento();
        senhas.push_back(tela->senhaatendimento);
    }
    EXPECT_EQ(senhas, (std::vector<int>{1, 2, 3, 1, 2}));
    EXPECT_EQ(geral->senhaatendimento, 2);

    // random tickets stay under 999; without tickets there is none and no production receipt
    loja.ajusta(QStringLiteral("update param2 set PARAM105='TRUE'"));
    tela->gerasenhaatendimento();
    EXPECT_GE(tela->senhaatendimento, 0);
    EXPECT_LE(tela->senhaatendimento, 998);
    loja.ajusta(impressora + ";\nupdate param2 set param77='FALSE', PARAM105='FALSE'");
    ImpressoraTeste recibo;
    auto outra = abretela();
    outra->gerasenhaatendimento();
    EXPECT_EQ(outra->senhaatendimento, 0);
    EXPECT_TRUE(outra->linhasenhaatendimento.isEmpty());
    outra->memoitens = QStringList{"1,000 UN CAFE"};
    outra->imprimecomprovanteproducao();
    EXPECT_TRUE(recibo.paginas.isEmpty());
    EXPECT_TRUE(loja.caixa.textos().isEmpty()) << s(loja.caixa.textos().join('|'));
}

// A restart of the day's counter the database refused is tried again by the next ticket, not
// left for the next day while the counter goes on from yesterday's.
TEST(Impressoes, ATicketCounterWhoseRestartIsRefusedIsRestartedByTheNextTicket)
{
    Loja loja(QStringLiteral("update param2 set param77='TRUE'"));
    auto tela = abretela();
    for (int i = 0; i < 3; ++i)
        tela->gerasenhaatendimento();
    ASSERT_EQ(tela->senhaatendimento, 3);
    geral->datahoje = geral->datahoje.addDays(1);
    // the database refuses the counter's restart, once
    defineganchogravacao([](const QString &sql) {
        if (sql.startsWith(QLatin1String("SET GENERATOR GEN_LOJAS_SENHA")))
            throw ErroBanco(QStringLiteral("reinício recusado"));
    });
    tela->gerasenhaatendimento();
    defineganchogravacao({});
    EXPECT_EQ(tela->senhaatendimento, 4);
    tela->gerasenhaatendimento();
    EXPECT_EQ(tela->senhaatendimento, 1);
    EXPECT_EQ(valor("select dataultimasenha from lojas where codigo=1"),
              s(geral->datahoje.toString(QStringLiteral("dd/MM/yyyy"))));
}

// Sale 600: three items, a discount and no surcharge, change, a method of a long name and a
// four-digit code.
const QString venda600 = QStringLiteral(
    "insert into fec_saidas(numero,data,subtotal,acrescimo,desconto,totalpagar,troco,vendedor) "
    "values(600,'2026-05-04',60.54,0,5.54,55,45,1);\n"
    "insert into saidas(numero,nitem,codigo_produto,descricao,unidade,quantidade,preco_venda,"
    "totalitem) values(600,1,'1','CAFE TORRADO 500G','UN',2,18.9,37.8);\n"
    "insert into saidas(numero,nitem,codigo_produto,descricao,unidade,quantidade,preco_venda,"
    "totalitem) values(600,2,'2','ARROZ BRANCO 5KG','UN',0.5,27.5,13.75);\n"
    "insert into saidas(numero,nitem,codigo_produto,descricao,unidade,quantidade,preco_venda,"
    "totalitem) values(600,3,'3','FEIJAO CARIOCA 1KG','UN',1,8.99,8.99);\n"
    "insert into tipovend(controle,numero,codtipo,nometipo,valorpago) "
    "values(1,600,1001,'DINHEIRO EM ESPECIE',100)");

TEST(Impressoes, TheCouponWithoutFiscalValueOfARecordedSale)
{
    Loja loja(impressora + ";\n" + venda600);
    ImpressoraTeste recibo;
    auto tela = abretela();
    tela->imprimecupomnaofiscal(600);
    const QString d = QString(36, u'-');
    const QStringList esperado = {
        QStringLiteral("         CUPOM NAO FISCAL"),
        d,
        QStringLiteral("Vendedor: 1 - VENDEDOR DEMONSTRACAO"),
        QStringLiteral("Nº: 600 Data: 04/05/2026"),
        d,
        QStringLiteral("#   Cod   Descricao                 "),
        QStringLiteral("       Quant    Vr.Unit     Vr.Total"),
        d,
        QStringLiteral("001 1     CAFE TORRADO 500G"),
        QStringLiteral("      2,000      18,90         37,80"),
        QStringLiteral("002 2     ARROZ BRANCO 5KG"),
        QStringLiteral("      0,500      27,50         13,75"),
        QStringLiteral("003 3     FEIJAO CARIOCA 1KG"),
        QStringLiteral("      1,000       8,99          8,99"),
        d,
        QStringLiteral("           Sub-Total:       R$ 60,54"),
        QStringLiteral("                       -------------"),
        QStringLiteral("            Desconto:        R$ 5,54"),
        QStringLiteral("   001 - DINHEIRO EM          100,00"),
        QStringLiteral("          TOTAL PAGO:      R$ 100,00"),
        QStringLiteral("               TROCO:       R$ 45,00"),
        QStringLiteral(" "),
        QStringLiteral(" "),
        QStringLiteral(" "),
        QStringLiteral(" "),
        QStringLiteral(" "),
        QStringLiteral(" "),
        QStringLiteral(" "),
    };
    ASSERT_EQ(recibo.paginas.size(), 1);
    EXPECT_EQ(linhasde(recibo.paginas.first()), esperado) << s(recibo.paginas.first());
    // the screen shows the recorded sale's amounts
    EXPECT_EQ(tela->tsubtotal, m("60,54"));
    EXPECT_EQ(tela->tdesconto, m("5,54"));
    EXPECT_EQ(tela->totalapagar, m("55"));
    EXPECT_EQ(tela->totalpago, m("100"));
    EXPECT_EQ(tela->totaltroco, m("45"));
    EXPECT_EQ(tela->tvendedor, 1);
    EXPECT_TRUE(loja.caixa.textos().isEmpty()) << s(loja.caixa.textos().join('|'));

    // a quantity too long for its nine columns loses its thousands dots, never its front
    EXPECT_TRUE(gravabanco(
        QStringLiteral("update saidas set quantidade=12345 where numero=600 and nitem=3")));
    tela->imprimecupomnaofiscal(600);
    ASSERT_EQ(recibo.paginas.size(), 2);
    EXPECT_EQ(linhasde(recibo.paginas.last()).value(13),
              "      12345,000       8,99          8,99");

    // items that cannot be read are told with the number of the header's stage; the totals
    // and the payments still print
    ASSERT_TRUE(gravabanco(QStringLiteral("alter table saidas alter column nitem to nitemlido")));
    const int antes = int(loja.caixa.textos().size());
    tela->imprimecupomnaofiscal(600);
    ASSERT_EQ(recibo.paginas.size(), 3);
    ASSERT_EQ(loja.caixa.textos().size(), antes + 1);
    EXPECT_TRUE(loja.caixa.textos().last().startsWith("3) Erro ao imprimir cupom: "))
        << s(loja.caixa.textos().last());
    QStringList semitens = esperado;
    semitens.erase(semitens.begin() + 8, semitens.begin() + 14);
    EXPECT_EQ(linhasde(recibo.paginas.last()), semitens) << s(recibo.paginas.last());
    ASSERT_TRUE(gravabanco(QStringLiteral("alter table saidas alter column nitemlido to nitem")));

    // a printer that fails says so with its number
    recibo.falhas = 1;
    tela->imprimecupomnaofiscal(600);
    EXPECT_EQ(loja.caixa.textos().mid(1),
              QStringList{"5) Erro ao imprimir cupom: impressora sem papel"});
}

TEST(Impressoes, TheUserDefinedReportOfTheLastSale)
{
    Loja loja;
    std::vector<std::string> pedidos;
    loja.caixa.respostas["Tfexpcampos"] = [&pedidos](QDialog &d) {
        auto &f = static_cast<Tfexpcampos &>(d);
        // run unattended and unseen: the form shrinks out of the operator's way
        pedidos.push_back(s(f.valorparam1) + " " + std::to_string(f.nrelatoriopersonalizado) +
                          (f.veiodoorcamento ? " venda" : "") + (f.escondeform ? " oculto" : ""));
        return 1;
    };
    auto tela = abretela();
    // no sale recorded yet: nothing
    tela->imprimepersonalizado();
    EXPECT_TRUE(pedidos.empty());
    // an empty report number runs report 0
    tela->numultvenda = 7;
    tela->imprimepersonalizado();
    loja.ajusta(QStringLiteral("update param3 set nrelfrentecaixa=4"));
    tela->imprimepersonalizado();
    EXPECT_EQ(pedidos, (std::vector<std::string>{"7 0 venda oculto", "7 4 venda oculto"}));
}

} // namespace
