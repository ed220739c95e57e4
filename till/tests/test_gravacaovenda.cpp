#include "apoiogravacao.h"
#include "core/flags.h"
#include "saledialogs/cancelamentovenda.h"
#include "testsupport/leituraquefalha.h"
#include "testsupport/roteiro.h"

#include <QRegularExpression>

using namespace apoiogravacao;

namespace {

class GravacaoVenda : public ::testing::Test
{
protected:
    void SetUp() override { prepara(); }

    // Records the sale; the test fails when it does not go in.
    void grava(TelaVenda &t)
    {
        ASSERT_TRUE(gravasaidas(t)) << roteiro.textos().size();
        ASSERT_GT(t.tnum, 0);
    }

    static Dataset linhas(const char *tabela, int numero)
    {
        return le(QStringLiteral("select * from %1 where numero=%2 order by nitem")
                      .arg(QLatin1String(tabela))
                      .arg(numero));
    }
    static Dataset cabecalho(const char *tabela, int numero)
    {
        return le(QStringLiteral("select * from %1 where numero=%2")
                      .arg(QLatin1String(tabela))
                      .arg(numero));
    }

    InstalacaoTeste inst{InstalacaoTeste::Opcoes{.trafego = true}};
    MensageiroRoteiro roteiro;
};

QString s(const Dataset &d, const char *campo)
{
    return d.fieldByName(QLatin1String(campo)).asString();
}
Money v(const Dataset &d, const char *campo)
{
    return d.fieldByName(QLatin1String(campo)).asMoney();
}
int n(const Dataset &d, const char *campo)
{
    return d.fieldByName(QLatin1String(campo)).asInteger();
}

} // namespace

// The sale without discount and without customer: every row, the columns that carry the
// sale's numbers, and what the screen takes back.
TEST_F(GravacaoVenda, ItemsHeadersAndPaymentsOfASaleWithoutDiscount)
{
    altera("update pdv set produto_servico=null where nitem=1");
    TelaVenda t = tela();
    grava(t);
    const int numero = t.tnum;
    EXPECT_EQ(t.numultvenda, numero);
    EXPECT_TRUE(t.gravouvenda);
    EXPECT_TRUE(roteiro.mensagens().empty());

    // ---- the items: the line without product is passed over, the numbering has no gap
    Dataset saidas = linhas("saidas", numero);
    Dataset prodnota = linhas("prodnota", numero);
    ASSERT_EQ(saidas.recordCount(), 3);
    ASSERT_EQ(prodnota.recordCount(), 3);
    struct Item
    {
        int nitem;
        const char *produto, *principal, *descricao, *marca, *servico, *tipo, *base, *icms,
            *exibido, *nserie;
    };
    const Item itens[] = {
        // no kind of product: not a service, and no letter for the fiscal note
        {1, "1", "1", "CAFE TORRADO 500G", "DEMONSTRACAO", "NAO", "", "37,8", "6,804", "0", ""},
        // the variant's code, the product's code apart; the texts without their quotes, a
        // blank where the comma stood
        {2, "5", "2", "ARROZ DOURO  5KG", "DEMOS", "P", "P", "27,5", "4,95", "2,5", "SN1"},
        {3, "6", "6", "INSTALACAO", "", "SIM", "S", "20", "1", "0", ""},
    };
    QStringList identidades;
    for (const Item &i : itens) {
        SCOPED_TRACE(i.nitem);
        EXPECT_EQ(n(saidas, "nitem"), i.nitem);
        EXPECT_EQ(s(saidas, "codigo_produto"), i.produto);
        EXPECT_EQ(s(saidas, "codigoprincipal"), i.principal);
        EXPECT_EQ(s(saidas, "descricao"), i.descricao);
        EXPECT_EQ(s(saidas, "marca"), i.marca);
        EXPECT_EQ(s(saidas, "servico"), i.servico);
        EXPECT_EQ(s(saidas, "nserie"), i.nserie);
        EXPECT_EQ(v(saidas, "percentual_desconto"), Money());
        EXPECT_EQ(v(saidas, "desconto"), Money());
        EXPECT_EQ(n(saidas, "cliente"), 1);
        EXPECT_EQ(n(saidas, "vendedor"), 1);
        EXPECT_EQ(n(saidas, "codigotabela"), 0);
        EXPECT_EQ(n(saidas, "codloja"), 1);
        EXPECT_EQ(s(saidas, "usuario"), "G");
        EXPECT_EQ(saidas.fieldByName("datavenda").asDate(), QDate(2025, 6, 2));
        EXPECT_EQ(s(saidas, "hora"), t.thoracupom);

        EXPECT_EQ(n(prodnota, "nitem"), i.nitem);
        EXPECT_EQ(s(prodnota, "codigo_produto"), i.produto);
        EXPECT_EQ(s(prodnota, "descricao"), i.descricao);
        EXPECT_EQ(s(prodnota, "produtoouservico"), i.tipo);
        EXPECT_EQ(v(prodnota, "base_calculo_item"), m(i.base));
        EXPECT_EQ(v(prodnota, "icm_item"), m(i.icms));
        EXPECT_EQ(v(prodnota, "descontoexibidonoitem"), m(i.exibido));
        EXPECT_EQ(s(prodnota, "numcoo"), "123"); // the header pads it, the items do not
        EXPECT_EQ(n(prodnota, "origemgravacao"), 1);
        identidades << s(saidas, "idunico") << s(prodnota, "idunico");
        saidas.next();
        prodnota.next();
    }
    prodnota.first();
    EXPECT_EQ(s(prodnota, "codigobarra"), "7890000010016");
    EXPECT_EQ(s(prodnota, "ref_cst"), "01");
    EXPECT_EQ(s(prodnota, "ref_cclastrib"), "00001");
    EXPECT_EQ(v(prodnota, "cbs_valor"), m("0,34"));
    EXPECT_EQ(s(prodnota, "aliquotaecf"), "18,00%");
    EXPECT_EQ(v(prodnota, "valorpis"), m("0,756"));
    for (const QString &id : identidades)
        EXPECT_TRUE(QRegularExpression("^[0-9A-Fa-f]{32}$").match(id).hasMatch())
            << id.toStdString();
    identidades.removeDuplicates();
    EXPECT_EQ(identidades.size(), 6);

    // ---- the sale header: taxed items only, the consumer, the padded receipt number
    const Dataset fs = cabecalho("fec_saidas", numero);
    ASSERT_EQ(fs.recordCount(), 1);
    EXPECT_EQ(s(fs, "nome"), "CONSUMIDOR");
    EXPECT_EQ(n(fs, "cliente"), 1);
    EXPECT_EQ(s(fs, "endereco"), "");
    EXPECT_EQ(v(fs, "subtotal"), m("85,3"));
    EXPECT_EQ(v(fs, "totalpagar"), m("85,3"));
    EXPECT_EQ(v(fs, "troco"), Money());
    EXPECT_EQ(v(fs, "lucrobruto"), m("46,12")); // 85,30 - (2 x 11,34 + 16,50)
    EXPECT_EQ(v(fs, "base_calculo_icms"), m("65,3"));
    EXPECT_EQ(v(fs, "valor_icms"), m("11,754"));
    EXPECT_EQ(v(fs, "base_calculo_iss"), m("20"));
    EXPECT_EQ(v(fs, "valor_iss"), m("1"));
    EXPECT_EQ(v(fs, "base_ipi"), m("22"));
    EXPECT_EQ(v(fs, "ipi"), m("1,1"));
    EXPECT_EQ(v(fs, "base_calculo_substituicao"), m("4"));
    EXPECT_EQ(v(fs, "totalprodutos"), m("85,3"));
    EXPECT_EQ(n(fs, "transportadora"), 3);
    EXPECT_EQ(s(fs, "nr_cupom"), "000123");
    EXPECT_EQ(s(fs, "nseriehd"), "0A1B2C3D-4E5F-6071-8");
    EXPECT_EQ(n(fs, "nvendaanterior"), numero);
    EXPECT_EQ(n(fs, "codoperador"), 7);
    EXPECT_EQ(s(fs, "entregue"), "SIM");
    EXPECT_EQ(fs.fieldByName("data").asDate(), QDate(2025, 6, 2));
    EXPECT_EQ(s(fs, "hora"), t.thoracupom);
    EXPECT_EQ(s(fs, "scanntechenvia"), "");
    EXPECT_EQ(s(fs, "processouestoque"), ""); // the traffic program runs

    // ---- the fiscal header: ICMS before the discount, PIS and COFINS, tax reform, texts
    const Dataset fn = cabecalho("fec_nota", numero);
    ASSERT_EQ(fn.recordCount(), 1);
    EXPECT_EQ(v(fn, "base_calculo_icms"), m("85,3"));
    EXPECT_EQ(v(fn, "valor_icms"), m("12,754"));
    EXPECT_EQ(v(fn, "lucrobruto"), m("46,12"));
    EXPECT_EQ(v(fn, "valoricmdesoneracao"), m("1,5"));
    EXPECT_EQ(v(fn, "base_calculo_pis"), m("65,3"));
    EXPECT_EQ(v(fn, "valorpis"), m("1,306"));
    EXPECT_EQ(v(fn, "valorcofins"), m("4,9628"));
    EXPECT_EQ(v(fn, "ref_bc"), m("37,8"));
    EXPECT_EQ(v(fn, "cbs_total"), m("0,34"));
    EXPECT_EQ(fn.fieldByName("data_emissao_nf").asDate(), QDate::currentDate());
    EXPECT_EQ(s(fn, "modelo"), "65");
    EXPECT_EQ(s(fn, "tipo_nota").trimmed(), "S");
    EXPECT_EQ(s(fn, "situacao"), "NORMAL");
    EXPECT_EQ(s(fn, "usuario"), "G");
    EXPECT_EQ(s(fn, "informacoes_complementares"),
              "PROCON: 0800 PROCON\nUSUÁRIO: G VENDEDOR: 1 VENDEDOR DEMONSTRACAO\n"
              "TROCAS EM 7 DIAS\n")
        << s(fn, "informacoes_complementares").toStdString();
    EXPECT_TRUE(s(fn, "textoimposto").startsWith("Trib aprox R$ 8,53 Federal e R$ "))
        << s(fn, "textoimposto").toStdString();
    EXPECT_TRUE(s(fn, "textoimposto").endsWith("Fonte:IBPT/FECOMERCIO SP 24.2.A"));

    // ---- the payments, in the order of formaspdv.tef
    Dataset tv =
        le("select * from tipovend where numero=" + QString::number(numero) + " order by controle");
    ASSERT_EQ(tv.recordCount(), 2);
    EXPECT_EQ(n(tv, "codtipo"), 1);
    EXPECT_EQ(s(tv, "nometipo"), "DINHEIRO");
    EXPECT_EQ(v(tv, "valorpago"), m("50"));
    EXPECT_EQ(s(tv, "nautorizacaotef"), "");
    tv.next();
    EXPECT_EQ(n(tv, "codtipo"), 2);
    EXPECT_EQ(s(tv, "nometipo"), "CARTAO DEBITO");
    EXPECT_EQ(v(tv, "valorpago"), m("35,3"));
    EXPECT_EQ(s(tv, "nautorizacaotef"), "778899");
    EXPECT_EQ(s(tv, "bin"), "516292");
    EXPECT_EQ(s(tv, "ultimosdigitoscartao"), "4321");
    EXPECT_EQ(s(tv, "operador"), "G");
    EXPECT_EQ(n(tv, "codoperador"), 7);
    EXPECT_EQ(tv.fieldByName("data").asDate(), QDate::currentDate());
    EXPECT_EQ(conta("saldocli"), 0);

    // ---- the till and the screen
    EXPECT_EQ(s(le("select * from flags"), "numerovenda"), QString::number(numero));
    EXPECT_EQ(s(le("select * from flags"), "fechoupdv"), "NAO"); // the close's to set
    EXPECT_EQ(conta("pdv"), 4);
    EXPECT_EQ(t.nomecliente, "CONSUMIDOR");
    EXPECT_EQ(t.nrcupom, "000123");
    EXPECT_EQ(t.tdatacupom, "06/02/2025");
    EXPECT_EQ(t.gbase_calculo_icms, m("85,3"));
    EXPECT_EQ(t.gvalor_icms, m("12,754"));
    EXPECT_FALSE(t.imprimecredito);
    EXPECT_EQ(t.memoitens, QStringList({"2,000 UN CAFE TORRADO 500G", "1,000 UN ARROZ D'OURO, 5KG",
                                        "1,000 SV INSTALACAO"}));
}

// A discount shared by the items: the block writes each line's share, and the headers'
// triggers spread it again in proportion to the items' totals (the note's items cut to the
// cent, the missing cent on the last one); each item's PIS and COFINS base then loses its share.
// The ICMS base follows the discount percentage.
TEST_F(GravacaoVenda, DiscountSharesIcmsPisAndCofins)
{
    struct Caso
    {
        const char *apagar, *percentual, *base1, *icms1, *base2, *icms2, *base3, *icms3, *baseicms,
            *valoricms;
        const char *saidas[3], *prodnota[3];
        const char *pis1, *valorpis1, *valorcofins1, *cofins2, *pis, *valorpis, *valorcofins;
    };
    const Caso casos[] = {
        // 10,00 over 85,30: 11,7233 % of each item
        {"75,3", "11,7233", "33,3686", "6,0063", "24,2761", "4,3697", "17,6553", "0", "57,6447",
         "10,376", {"4,4314", "3,2239", "2,3447"}, {"4,43", "3,22", "2,35"}, "33,37", "0,6674",
         "2,5361", "24,28", "57,65", "1,153", "4,3814"},
        // nothing left to pay: everything was discount
        {"0", "100", "0", "0", "0", "0", "0", "0", "0", "0", {"37,8", "27,5", "20"},
         {"37,8", "27,5", "20"}, "0", "0", "0", "0", "0", "0", "0"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.apagar);
        TelaVenda t = tela();
        t.tdesconto = m("10");
        t.totalapagar = m(c.apagar);
        grava(t);
        Dataset saidas = linhas("saidas", t.tnum);
        Dataset prodnota = linhas("prodnota", t.tnum);
        const char *const esperado[][2] = {
            {c.base1, c.icms1}, {c.base2, c.icms2}, {c.base3, c.icms3}};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(v(saidas, "desconto"), m(c.saidas[i])) << i;
            EXPECT_EQ(v(saidas, "percentual_desconto"), m(c.percentual));
            EXPECT_EQ(v(prodnota, "desconto"), m(c.prodnota[i])) << i;
            EXPECT_EQ(v(prodnota, "base_calculo_item"), m(esperado[i][0]));
            EXPECT_EQ(v(prodnota, "icm_item"), m(esperado[i][1]));
            saidas.next();
            prodnota.next();
        }
        const Dataset fs = cabecalho("fec_saidas", t.tnum);
        EXPECT_EQ(v(fs, "desconto"), m("10"));
        EXPECT_EQ(v(fs, "subtotal"), m("85,3") + m(c.apagar) - m("75,3"));
        EXPECT_EQ(v(fs, "base_calculo_icms"), m(c.baseicms));
        EXPECT_EQ(v(fs, "valor_icms"), m(c.valoricms));

        // each item's PIS and COFINS base less its share, the header the sums
        prodnota.first();
        EXPECT_EQ(v(prodnota, "base_calculo_pis"), m(c.pis1));
        EXPECT_EQ(v(prodnota, "valorpis"), m(c.valorpis1));
        EXPECT_EQ(v(prodnota, "valorcofins"), m(c.valorcofins1));
        prodnota.next();
        EXPECT_EQ(v(prodnota, "base_calculo_cofins"), m(c.cofins2));
        prodnota.next();
        EXPECT_EQ(v(prodnota, "base_calculo_pis"), Money()); // a service without PIS stays
        const Dataset fn = cabecalho("fec_nota", t.tnum);
        EXPECT_EQ(v(fn, "base_calculo_icms"), m("85,3")); // before the discount
        EXPECT_EQ(v(fn, "base_calculo_pis"), m(c.pis));
        EXPECT_EQ(v(fn, "valorpis"), m(c.valorpis));
        EXPECT_EQ(v(fn, "base_calculo_cofins"), m(c.pis));
        EXPECT_EQ(v(fn, "valorcofins"), m(c.valorcofins));
    }
}

// What follows the block on a till without the traffic program, after a discount a manager
// authorised: the audit line and the stock marker.
// The audit line follows the block; the stock marker waits for the till to close over the
// sale, and only a till without the traffic program sets it: with it the header's trigger
// moves the sale's stock once (the service moves none).
TEST_F(GravacaoVenda, AuditLineAfterTheBlockAndTheStockMarkerWithTheClose)
{
    geral->semtrafego = true;
    geral->textodescontomaximo = QStringLiteral("DESCONTO DE 11,72% AUTORIZADO POR GERENTE");
    TelaVenda t = tela();
    t.tdesconto = m("10");
    t.totalapagar = m("75,3");
    grava(t);
    EXPECT_EQ(s(cabecalho("fec_saidas", t.tnum), "processouestoque"), "");
    const QString estoque1 = "select estoque from estoque where codigo=1 and codloja=1";
    const Money antes = v(le(estoque1), "estoque");
    const auto fecha = [](int numero) {
        ASSERT_TRUE(gravacaodebloco(instrucoesfechamento(numero).join(u'\n')));
    };
    fecha(t.tnum);
    EXPECT_EQ(s(cabecalho("fec_saidas", t.tnum), "processouestoque"), "SIM");
    EXPECT_EQ(v(le(estoque1), "estoque"), antes - m("2"));
    const QString movimentos = "select * from extprod where numerovenda=" +
                               QString::number(t.tnum) + " order by codigo";
    const Dataset mov = le(movimentos);
    ASSERT_EQ(mov.recordCount(), 3);
    EXPECT_EQ(s(mov, "historico"), "SAIDA");
    EXPECT_EQ(v(mov, "saldo"), antes - m("2"));
    const Dataset servico = le("select * from extprod where numerovenda=" +
                               QString::number(t.tnum) + " and codigo_produto='6'");
    EXPECT_EQ(s(servico, "historico"), "SERVICO NAO BAIXA ESTOQUE");
    EXPECT_EQ(s(servico, "atualizouestoque"), "NAO");
    const Dataset flags = le("select * from flags");
    EXPECT_EQ(s(flags, "numerovenda"), "0");
    EXPECT_EQ(s(flags, "fechoupdv"), "SIM");
    // a second close moves nothing; with the traffic program there is no marker
    fecha(t.tnum);
    EXPECT_EQ(v(le(estoque1), "estoque"), antes - m("2"));
    EXPECT_EQ(le(movimentos).recordCount(), 3);
    geral->semtrafego = false;
    TelaVenda outra = tela();
    grava(outra);
    fecha(outra.tnum);
    EXPECT_EQ(s(cabecalho("fec_saidas", outra.tnum), "processouestoque"), "");

    const Dataset a = le("select * from auditoria");
    ASSERT_EQ(a.recordCount(), 1);
    EXPECT_EQ(s(a, "historico"),
              "USUÁRIO: G - DESCONTO DE 11,72% AUTORIZADO POR GERENTE nr.venda local: " +
                  QString::number(t.tnum) + " Vr.Venda: 75,30");
    EXPECT_TRUE(geral->textodescontomaximo.isEmpty());
}

// The fiscal header's complementary text with an attendance ticket: the ticket heads it and the
// receipt's additional data keep their own column; the tax line follows the seller's line,
// except on a SAT till, whose document is model 59.
TEST_F(GravacaoVenda, ComplementaryTextWithAnAttendanceTicketAndTheTaxLine)
{
    geral->senhaatendimento = 42;
    geral->linhaimposto = QStringLiteral("Trib aprox R$ 1,00");
    struct Caso
    {
        bool sat;
        const char *modelo, *texto;
    };
    const Caso casos[] = {
        {false, "65",
         "S E N H A:  42\n\nPROCON: 0800 PROCON\nUSUÁRIO: G VENDEDOR: 1 VENDEDOR DEMONSTRACAO\n"
         "Trib aprox R$ 1,00\nTROCAS EM 7 DIAS\n"},
        {true, "59",
         "S E N H A:  42\n\nPROCON: 0800 PROCON\nUSUÁRIO: G VENDEDOR: 1 VENDEDOR DEMONSTRACAO\n"
         "TROCAS EM 7 DIAS\n"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.modelo);
        TelaVenda t = tela();
        t.duvelsat = c.sat;
        t.tdadosadicionaiscupom = QStringLiteral(" MESA 7 ");
        grava(t);
        const Dataset fn = cabecalho("fec_nota", t.tnum);
        EXPECT_EQ(s(fn, "informacoes_complementares"), c.texto)
            << s(fn, "informacoes_complementares").toStdString();
        EXPECT_EQ(s(fn, "dadosadicionaiscupom").trimmed(), "MESA 7");
        EXPECT_EQ(s(fn, "modelo"), c.modelo);
    }
}

// A buyer's name typed or pasted with letters the database's code page lacks, an emoji and a
// NUL: the sale is recorded, the name kept as the code page's closest text.
TEST_F(GravacaoVenda, ABuyerNameOutsideTheCodePageNeverBlocksTheRecording)
{
    TelaVenda t = tela();
    t.nomecliente = QString::fromUtf8("ŞAHIN D'ÁVILA \xF0\x9F\x98\x80") + QChar(0) + "X";
    t.cidadecliente = QString::fromUtf8("İZMİR ☕");
    t.observacao = QString::fromUtf8("SEM CEBOLA \xF0\x9F\x8D\x94");
    grava(t);
    const Dataset fs = cabecalho("fec_saidas", t.tnum);
    EXPECT_EQ(s(fs, "nome"), "SAHIN DAVILA X");
    EXPECT_EQ(s(fs, "cidade").trimmed(), "IZMIR");
    EXPECT_EQ(s(fs, "observacao").trimmed(), "SEM CEBOLA");
    EXPECT_TRUE(roteiro.textos().empty());
}

// Customer credit: the balance used and the change kept as credit, each a ledger row; the
// credit voucher; texts with apostrophes; a method code of four digits.
TEST_F(GravacaoVenda, CustomerCreditVoucherAndTextsWithApostrophes)
{
    ajusta("update param2 set param93='True'");
    altera("delete from formaspdv");
    altera("insert into formaspdv(codigo,forma,nome,valor,tef) values(1,3,'CREDITO',20,'A')");
    altera("insert into formaspdv(codigo,forma,nome,valor,tef) values(2,4,'TROCO',100,'B')");
    altera("insert into formaspdv(codigo,forma,nome,valor,tef) values(3,1234,'CONV',0,'C')");
    geral->usua = QStringLiteral("MARIA APARECIDA");
    geral->tvalorcreditocliente = m("20");
    TelaVenda t = tela();
    t.codigocliente = QStringLiteral(" 15 ");
    t.totaltroco = m("34,7");
    const QString nome = "JOAO D'AVILA " + QString(60, u'X'); // 73 characters
    t.nomecliente = nome;
    t.enderecocliente = QStringLiteral("RUA D'AJUDA, 10");
    t.cidadecliente = QStringLiteral("SÃO JOSÉ");
    t.cpfgeral = QStringLiteral("111.444.777-35'");
    t.observacao = QStringLiteral("ENTREGAR NO D'OURO");
    grava(t);

    const Dataset fs = cabecalho("fec_saidas", t.tnum);
    EXPECT_EQ(n(fs, "cliente"), 15);
    // cleaned, then cut: sixty characters of the name without its apostrophe
    EXPECT_EQ(s(fs, "nome"), ("JOAO DAVILA " + QString(60, u'X')).left(60));
    EXPECT_EQ(s(fs, "endereco"), "RUA DAJUDA, 10");
    EXPECT_EQ(s(fs, "cidade"), "SAO JOSE");
    EXPECT_EQ(s(fs, "cnpj_cpf"), "111.444.777-35'");
    EXPECT_EQ(s(fs, "observacao"), "ENTREGAR NO D'OURO");
    EXPECT_EQ(s(fs, "usuario"), "MARIA APAR");
    // of the 34,70 paid beyond, the 14,70 the buyer keeps as credit is no change given
    EXPECT_EQ(v(fs, "troco"), m("20"));
    const Dataset fn = cabecalho("fec_nota", t.tnum);
    EXPECT_EQ(v(fn, "troco"), m("20"));
    // cut, then cleaned: one character shorter
    EXPECT_EQ(s(fn, "nome"), ("JOAO DAVILA " + QString(60, u'X')).left(59));
    EXPECT_EQ(s(fn, "observacao"), "ENTREGAR NO D'OURO");

    Dataset sc = le("select * from saldocli order by codigo");
    ASSERT_EQ(sc.recordCount(), 2);
    EXPECT_EQ(s(sc, "historico"), ("(FC) ABATIMENTO DE CREDITO NA VENDA NR: " +
                                   QString::number(t.tnum) + " usuario: MARIA APARECIDA")
                                      .left(60));
    EXPECT_EQ(n(sc, "cliente"), 15);
    EXPECT_EQ(v(sc, "valor"), m("-20"));
    EXPECT_EQ(n(sc, "numerovenda"), t.tnum);
    EXPECT_EQ(sc.fieldByName("data").asDate(), QDate(2025, 6, 2));
    sc.next();
    EXPECT_EQ(s(sc, "historico"), "(FC) LANCAMENTO DE CREDITO DE TROCO");
    EXPECT_EQ(v(sc, "valor"), m("14,7")); // 100,00 paid into credit, 85,30 to pay
    EXPECT_TRUE(t.imprimecredito);
    EXPECT_EQ(geral->tvalorcreditocliente, Money());

    Dataset tv =
        le("select codtipo,nometipo from tipovend where numero=" + QString::number(t.tnum) +
           " order by controle");
    tv.last();
    EXPECT_EQ(n(tv, "codtipo"), 123);
    EXPECT_EQ(s(tv, "nometipo"), "CONVENIO");

    // Without a customer ("0" is the screen's nobody) there is no ledger row.
    altera("delete from saldocli");
    TelaVenda semcliente = tela();
    semcliente.codigocliente = QStringLiteral("0");
    grava(semcliente);
    EXPECT_EQ(conta("saldocli"), 0);
    EXPECT_FALSE(semcliente.imprimecredito);
    EXPECT_EQ(n(cabecalho("fec_saidas", semcliente.tnum), "cliente"), 0);

    // A credit voucher paid beyond the amount to pay leaves the difference as voucher.
    altera("delete from formaspdv");
    altera("insert into formaspdv(codigo,forma,nome,valor,tef) values(1,5,'VALE',100,'A')");
    TelaVenda vale = tela();
    grava(vale);
    EXPECT_EQ(vale.totalcontravale, m("14,7"));
    EXPECT_EQ(v(cabecalho("fec_saidas", vale.tnum), "contravale"), m("14,7"));
}

// The number reserved before (the instalments carry it) is the one written, and what an
// earlier attempt left under it goes first: a repeated recording never doubles a row.
TEST_F(GravacaoVenda, ReservedNumberAndARepeatedRecording)
{
    altera("insert into saidas(numero,nitem,descricao) values(500,9,'SOBRA')");
    altera("insert into fec_saidas(numero,nome) values(500,'SOBRA')");
    // what it had posted to a customer's account and to the cashback platform
    altera("insert into saldocli(codigo,cliente,valor,numerovenda) values(900,1,-5,500)");
    altera("insert into pendplat(id,nvenda,operacao) values(900,500,'cashback')");
    int numero = 500;
    ASSERT_TRUE(reservanumerovenda(numero));
    EXPECT_EQ(numero, 500);
    TelaVenda t = tela();
    t.tnum = 500;
    grava(t);
    EXPECT_EQ(t.tnum, 500);
    // Recorded whole, the sale is a finished one: recorded again under its number, it would
    // be removed and sold again. The second recording is refused and the first stays.
    EXPECT_FALSE(gravasaidas(t));
    QStringList textos;
    for (const QString &t : roteiro.textos())
        textos << t;
    EXPECT_TRUE(textos.join(u'|').contains(
        QStringLiteral("O número de venda 500 já é de uma venda concluída: esta venda não foi "
                       "gravada. Informe o administrador do sistema")))
        << textos.join(u'|').toStdString();
    EXPECT_EQ(conta("saidas where numero=500"), 3);
    EXPECT_EQ(conta("saidas where descricao='SOBRA'"), 0);
    EXPECT_EQ(conta("prodnota where numero=500"), 3);
    EXPECT_EQ(conta("fec_saidas where numero=500"), 1);
    EXPECT_EQ(conta("fec_nota where numero=500"), 1);
    EXPECT_EQ(conta("tipovend where numero=500"), 2);
    EXPECT_EQ(conta("saldocli"), 0);
    EXPECT_EQ(conta("pendplat"), 0);

    // No number reserved: the generator gives the next one to each sale.
    TelaVenda a = tela();
    TelaVenda b = tela();
    grava(a);
    grava(b);
    EXPECT_NE(a.tnum, 500);
    EXPECT_GT(b.tnum, a.tnum);
}

// A number the generator gives a second time (set back by hand, or by a report that stepped it)
// is a finished sale's when its note took a number, the till closed over it or the traffic
// program took it: neither a new number nor one reserved before takes that sale's rows, nor
// its instalments; the operator is told, and the sale stays open.
TEST_F(GravacaoVenda, ANumberGivenTwiceNeverTakesAFinishedSale)
{
    const auto venda = [] {
        QStringList r;
        for (const char *sql : {"select * from saidas where numero=700 order by nitem",
                                "select * from prodnota where numero=700 order by nitem",
                                "select * from fec_saidas where numero=700",
                                "select * from fec_nota where numero=700",
                                "select * from tipovend where numero=700 order by codtipo",
                                "select * from receber where nro_venda=700 order by codigo"}) {
            const Dataset d = le(QLatin1String(sql));
            for (int l = 0; l < d.recordCount(); ++l) {
                Dataset c = le(QLatin1String(sql));
                c.moveTo(l);
                QStringList campos;
                for (int i = 0; i < c.fieldCount(); ++i)
                    campos << c.field(i).asString();
                r << campos.join('|');
            }
        }
        return r;
    };
    struct Caso
    {
        const char *como;
        std::function<void()> conclui;
    };
    const Caso casos[] = {
        {"a nota tomou numero", [] { altera("update fec_nota set nronotafe=55 where numero=700"); }},
        {"o caixa fechou sobre ela",
         [] {
             geral->semtrafego = true;
             ASSERT_TRUE(gravacaodebloco(instrucoesfechamento(700).join(u'\n')));
             geral->semtrafego = false;
         }},
        {"o trafego a tomou",
         [] { altera("update fec_saidas set sinctrafego='SIM' where numero=700"); }},
    };
    const QString recusa = "O número de venda 700 já é de uma venda concluída: esta venda não "
                           "foi gravada. Informe o administrador do sistema";
    const auto desde = [this](size_t vistos) {
        const std::vector<QString> t = roteiro.textos();
        return QStringList(t.begin() + qsizetype(vistos), t.end());
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.como);
        for (const char *tabela : {"saidas", "prodnota", "fec_saidas", "fec_nota", "tipovend"})
            altera(QStringLiteral("delete from %1 where numero=700").arg(QLatin1String(tabela)));
        altera("delete from receber");
        TelaVenda feita = tela();
        feita.tnum = 700;
        grava(feita);
        altera("insert into receber(codigo,nro_venda,vr_parcela) values(1,700,10)");
        c.conclui();
        altera("update flags set numerovenda='0'");
        const QStringList antes = venda();
        ASSERT_EQ(antes.size(), 3 + 3 + 1 + 1 + 2 + 1);

        // the generator gives 700 again
        altera("set generator GEN_SAIDAS_ID to 699");
        size_t vistos = roteiro.textos().size();
        TelaVenda nova = tela();
        EXPECT_FALSE(gravasaidas(nova));
        EXPECT_EQ(nova.tnum, 0);
        EXPECT_EQ(desde(vistos),
                  QStringList({recusa, QStringLiteral("Não foi possivel gerar úmero da venda")}));
        EXPECT_EQ(venda(), antes);

        // 700 reserved before: the block does not go in
        vistos = roteiro.textos().size();
        TelaVenda reservada = tela();
        reservada.tnum = 700;
        EXPECT_FALSE(gravasaidas(reservada));
        EXPECT_EQ(desde(vistos),
                  QStringList({"Erro na função gravação de bloco: " + recusa,
                               QStringLiteral("Não consegui gravar o fechamento! Informe o "
                                              "administrador do sistema ")}));
        EXPECT_EQ(venda(), antes);
        EXPECT_EQ(conta("pdv where numero=77"), 4);
        EXPECT_EQ(s(le("select * from flags"), "numerovenda"), "0");
    }
}

// A sale that cannot be recorded stays open: nothing of it is written, the work tables and
// the flags are as they were, the instalments of its number are gone, and nothing that
// follows the block runs.
TEST_F(GravacaoVenda, AFailedBlockLeavesTheSaleOpen)
{
    // the database refuses the cash line, after the items and the headers went in
    altera("alter table tipovend add constraint ck_teste check (valorpago < 40)");
    altera("insert into receber(codigo,nro_venda) values(1,600)");
    altera("insert into receber(codigo,nro_venda) values(2,599)");
    altera("insert into plataformas(codigo,nome,codloja) values(9,'ZULPA',1)");
    geral->textodescontomaximo = QStringLiteral("DESCONTO AUTORIZADO");
    TelaVenda t = tela();
    t.tnum = 600;
    t.tidzulpa = 42;
    EXPECT_FALSE(gravasaidas(t));
    EXPECT_FALSE(t.gravouvenda);

    const auto textos = roteiro.textos();
    ASSERT_EQ(textos.size(), 2u);
    EXPECT_TRUE(textos[0].startsWith("Erro na função gravação de bloco: "))
        << textos[0].toStdString();
    EXPECT_EQ(textos[1], "Não consegui gravar o fechamento! Informe o administrador do sistema ");
    for (const char *tabela : {"saidas", "prodnota", "fec_saidas", "fec_nota", "tipovend"})
        EXPECT_EQ(conta(QLatin1String(tabela)), 0) << tabela;
    const Dataset flags = le("select * from flags");
    EXPECT_EQ(s(flags, "numerovenda"), "0");
    EXPECT_EQ(s(flags, "fechoupdv"), "NAO");
    EXPECT_EQ(conta("pdv where numero=77"), 4);
    EXPECT_EQ(conta("formaspdv"), 2);
    EXPECT_EQ(conta("receber where nro_venda=600"), 0);
    EXPECT_EQ(conta("receber where nro_venda=599"), 1);
    EXPECT_EQ(conta("pendplat"), 0);
    EXPECT_EQ(conta("auditoria"), 0);
    EXPECT_EQ(geral->textodescontomaximo, "DESCONTO AUTORIZADO");
    EXPECT_EQ(t.tidzulpa, 42);
}

// A read of the block that fails (the payment lines, the items) is no sale without payments
// or items: the block fails as a refused statement fails it, and the sale stays open with its
// customer's credit untouched.
TEST_F(GravacaoVenda, AFailedReadOfThePaymentsOrTheItemsLeavesTheSaleOpen)
{
    ajusta("update param2 set param93='True'");
    altera("delete from formaspdv");
    altera("insert into formaspdv(codigo,forma,nome,valor,tef) values(1,3,'CREDITO',20,'A')");
    altera("insert into formaspdv(codigo,forma,nome,valor,tef) values(2,4,'TROCO',100,'B')");
    for (const char *leitura : {"from formaspdv", "from pdv where numero"}) {
        SCOPED_TRACE(leitura);
        const size_t antes = roteiro.textos().size();
        geral->tvalorcreditocliente = m("20");
        TelaVenda t = tela();
        t.codigocliente = QStringLiteral("15");
        t.totaltroco = m("34,7");
        {
            LeituraQueFalha falha{QString::fromLatin1(leitura)};
            EXPECT_FALSE(gravasaidas(t));
            EXPECT_GT(falha.falhas(), 0);
        }
        EXPECT_FALSE(t.gravouvenda);
        const auto todos = roteiro.textos();
        const std::vector<QString> textos(todos.begin() + qsizetype(antes), todos.end());
        ASSERT_EQ(textos.size(), 2u);
        EXPECT_TRUE(textos[0].startsWith("Erro na função gravação de bloco: "))
            << textos[0].toStdString();
        EXPECT_EQ(textos[1],
                  "Não consegui gravar o fechamento! Informe o administrador do sistema ");
        for (const char *tabela :
             {"saidas", "prodnota", "fec_saidas", "fec_nota", "tipovend", "saldocli"})
            EXPECT_EQ(conta(QLatin1String(tabela)), 0) << tabela;
        EXPECT_EQ(s(le("select * from flags"), "numerovenda"), "0");
        EXPECT_EQ(conta("formaspdv"), 2);
        EXPECT_EQ(geral->tvalorcreditocliente, m("20"));
    }
    // the same sale, read well, goes in whole
    TelaVenda t = tela();
    t.codigocliente = QStringLiteral("15");
    t.totaltroco = m("34,7");
    grava(t);
    EXPECT_EQ(conta("saldocli"), 2);
    EXPECT_EQ(conta("tipovend where numero=" + QString::number(t.tnum)), 2);
}

// The cashback platform that cannot be read is no store without the platform: the block fails,
// and the sale stays open for the next try, which posts to the platform.
TEST_F(GravacaoVenda, APlatformThatCannotBeReadLeavesTheSaleOpen)
{
    altera("insert into plataformas(codigo,nome,codloja,cnpj) values(9,'ZULPA',1,'1')");
    TelaVenda t = tela();
    t.tidzulpa = 42;
    {
        LeituraQueFalha falha{QStringLiteral("from plataformas")};
        EXPECT_FALSE(gravasaidas(t));
        EXPECT_GT(falha.falhas(), 0);
    }
    EXPECT_FALSE(t.gravouvenda);
    const auto textos = roteiro.textos();
    ASSERT_EQ(textos.size(), 2u);
    EXPECT_TRUE(textos[0].startsWith("Erro na função gravação de bloco: "))
        << textos[0].toStdString();
    EXPECT_EQ(textos[1], "Não consegui gravar o fechamento! Informe o administrador do sistema ");
    for (const char *tabela :
         {"saidas", "prodnota", "fec_saidas", "fec_nota", "tipovend", "pendplat"})
        EXPECT_EQ(conta(QLatin1String(tabela)), 0) << tabela;
    EXPECT_EQ(s(le("select * from flags"), "numerovenda"), "0");
    EXPECT_EQ(t.tidzulpa, 42);
    grava(t);
    EXPECT_EQ(conta("pendplat where codplataforma=9 and idpessoa=42 and nvenda=" +
                    QString::number(t.tnum)),
              1);
}

TEST_F(GravacaoVenda, NoSaleNumberWritesNothing)
{
    altera("drop generator GEN_SAIDAS_ID");
    TelaVenda t = tela();
    EXPECT_FALSE(gravasaidas(t));
    EXPECT_FALSE(t.gravouvenda);
    EXPECT_EQ(t.tnum, 0);
    const auto textos = roteiro.textos();
    ASSERT_FALSE(textos.empty());
    EXPECT_EQ(textos.back(), "Não foi possivel gerar úmero da venda");
    EXPECT_EQ(conta("fec_saidas"), 0);
    EXPECT_EQ(s(le("select * from flags"), "numerovenda"), "0");
}

// The cashback platform learns of the sale through its pending postings, made of what the
// platform took for the sale and the sale holds (pendplat rows of sale 0, "VEN"): the balance
// its lines spent, not what was typed or given back ("DEV"), and its coupon, under the customer
// the platform debited, whoever the buyer is now. The postings wait for the till's close.
TEST_F(GravacaoVenda, CashbackPostings)
{
    // a coupon as long as the coupon field takes: the header keeps it whole
    const QString cupom25 = QStringLiteral("CUPOM10-ABCDEFGHIJKLMNOPQ");
    ASSERT_EQ(cupom25.size(), 25);
    const QString linha = QStringLiteral(
        "insert into pendplat(idpessoa,codplataforma,nvenda,operacao,ncupom,debcred,vrcompra,"
        "vrabatimento,envia) values(%1,9,0,%2,%3,%4,85.3,%5,%6)");
    const auto saldo = [&](const char *valor, const char *envia = "VEN", int idpessoa = 42) {
        return linha.arg(QString::number(idpessoa), quoted("cashback"), "null", quoted("DEBITO"),
                         QString::fromLatin1(valor), quoted(envia));
    };
    const auto cupom = [&](int idpessoa = 42) {
        return linha.arg(QString::number(idpessoa), quoted("cupom"), quoted(cupom25), "null", "0",
                         quoted("VEN"));
    };
    struct Caso
    {
        const char *nome;
        bool configurada, param211, param213;
        QStringList mantidas; // what the platform took for the sale
        int idzulpa;          // the buyer's on the screen
        const char *esperado; // idpessoa/operacao/debcred/vrcompra/vrabatimento of each posting
    };
    const Caso casos[] = {
        {"a customer of the platform earns on what it paid",
         true,
         false,
         false,
         {},
         42,
         "42/cashback/CREDITO/75.3/0"},
        {"a balance used: what the lines hold is debited, nothing earned",
         true,
         false,
         false,
         {saldo("10"), saldo("5"), saldo("250", "DEV")},
         42,
         "42/cashback/DEBITO/85.3/15"},
        {"a balance used and earning allowed",
         true,
         true,
         false,
         {saldo("10")},
         42,
         "42/cashback/DEBITO/85.3/10;42/cashback/CREDITO/75.3/0"},
        {"a coupon, earning allowed",
         true,
         false,
         true,
         {cupom()},
         42,
         "42/cashback/CREDITO/75.3/0;42/cupom//85.3/0"},
        {"a coupon, no earning", true, false, false, {cupom()}, 42, "42/cupom//85.3/0"},
        {"another buyer named after the coupon: it stays with the one debited",
         true,
         false,
         true,
         {cupom(55)},
         66,
         "55/cashback/CREDITO/75.3/0;55/cupom//85.3/0"},
        {"a store without the platform", false, false, false, {}, 42, ""},
    };
    altera("insert into plataformas(codigo,nome,codloja,cnpj) values(9,'ZULPA',1,'1')");
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        altera("delete from pendplat");
        for (const QString &sql : c.mantidas)
            altera(sql);
        altera(QStringLiteral("update plataformas set nome=%1")
                   .arg(quoted(c.configurada ? "ZULPA" : "OUTRA")));
        ajusta(
            QStringLiteral("update param3 set param211=%1,param213=%2")
                .arg(quoted(c.param211 ? "True" : "False"), quoted(c.param213 ? "True" : "False")));
        TelaVenda t = tela();
        t.tdesconto = m("10");
        t.totalapagar = m("75,3");
        t.tidzulpa = c.idzulpa;
        grava(t);
        QStringList postagens;
        const QString venda = " where nvenda=" + QString::number(t.tnum);
        // what the sale held is named with its number, until the close removes it
        EXPECT_EQ(conta("pendplat" + venda + " and envia='VEN'"),
                  c.mantidas.filter("'VEN'").size());
        Dataset p =
            le("select * from pendplat" + venda + " and coalesce(envia,'')<>'VEN' order by id");
        for (p.first(); !p.eof(); p.next()) {
            EXPECT_EQ(n(p, "codplataforma"), 9);
            EXPECT_EQ(s(p, "ncupom"), s(p, "operacao") == "cupom" ? cupom25 : QString());
            EXPECT_EQ(s(p, "envia"), "");
            postagens << QString::number(n(p, "idpessoa")) + "/" + s(p, "operacao") + "/" +
                             s(p, "debcred") + "/" + v(p, "vrcompra").toSql() + "/" +
                             v(p, "vrabatimento").toSql();
        }
        EXPECT_EQ(postagens.join(';'), QString::fromUtf8(c.esperado));
        EXPECT_EQ(
            s(le("select ncupomdesconto from fec_saidas where numero=" + QString::number(t.tnum)),
              "ncupomdesconto"),
            c.mantidas.filter(cupom25).isEmpty() ? QString() : cupom25);
        // the close marks them to be sent, and what the sale held is in them now
        ASSERT_TRUE(gravacaodebloco(instrucoesfechamento(t.tnum).join(u'\n')));
        EXPECT_EQ(conta("pendplat" + venda + " and envia='SIM'"), postagens.size());
        EXPECT_EQ(conta("pendplat where envia='VEN'"), 0);
        // the sale's cashback state is over, whatever happened
        EXPECT_EQ(t.tidzulpa, 0);
        EXPECT_EQ(t.vrabatercashback, Money());
        EXPECT_TRUE(t.ncupomzulpa.isEmpty());
        EXPECT_FALSE(geral->aplicoudescontocashback);
        EXPECT_FALSE(geral->aplicoudescontocupom);
        EXPECT_TRUE(geral->statuszulpa.isEmpty());
    }
    EXPECT_TRUE(roteiro.mensagens().empty());
}

// A posting the database refuses is the sale's failure, not a step after it: the sale stays
// open and what the platform took for it stays held, so that the till's close never lets go
// of it unposted; the next recording posts it, and the close then marks it to be sent.
TEST_F(GravacaoVenda, ARefusedPostingLeavesTheSaleOpenAndWhatThePlatformTookHeld)
{
    altera("insert into plataformas(codigo,nome,codloja,cnpj) values(9,'ZULPA',1,'1')");
    altera("insert into pendplat(idpessoa,codplataforma,nvenda,operacao,debcred,vrcompra,"
           "vrabatimento,envia) values(42,9,0,'cashback','DEBITO',85.3,10,'VEN')");
    altera("create exception recusa 'recusado'");
    ASSERT_TRUE(gravacaodebloco("create trigger recusa_postagem for pendplat before insert as "
                                "begin if (coalesce(new.nvenda,0)<>0) then exception recusa; end"));
    TelaVenda t = tela();
    t.tidzulpa = 42;
    EXPECT_FALSE(gravasaidas(t));
    EXPECT_FALSE(t.gravouvenda);
    const auto textos = roteiro.textos();
    ASSERT_EQ(textos.size(), 2u);
    EXPECT_TRUE(textos[0].startsWith("Erro na função gravação de bloco: "))
        << textos[0].toStdString();
    EXPECT_EQ(textos[1], "Não consegui gravar o fechamento! Informe o administrador do sistema ");
    EXPECT_EQ(conta("fec_saidas"), 0);
    EXPECT_EQ(conta("pendplat where envia='VEN' and vrabatimento=10"), 1);
    EXPECT_EQ(conta("pendplat"), 1);

    altera("drop trigger recusa_postagem");
    t.tidzulpa = 42;
    grava(t);
    ASSERT_TRUE(gravacaodebloco(instrucoesfechamento(t.tnum).join(u'\n')));
    EXPECT_EQ(conta("pendplat where envia='SIM' and operacao='cashback' and debcred='DEBITO' and "
                    "idpessoa=42 and vrabatimento=10 and nvenda=" +
                    QString::number(t.tnum)),
              1);
    EXPECT_EQ(conta("pendplat where envia='VEN'"), 0);
}

// The postings of a sale whose buyer changed (F3) after the platform debited another customer
// name the customer debited; the sale keeps him, and its cancellation, long after the postings
// left the queue, undoes them under him, not under the buyer named on the sale.
TEST_F(GravacaoVenda, ACancelledSaleReversesItsPostingsUnderTheCustomerThePlatformDebited)
{
    altera("insert into plataformas(codigo,nome,codloja,cnpj) values(9,'ZULPA',1,'1')");
    altera("insert into clientes(codigo,nome,idzulpa) values(15,'OUTRO COMPRADOR',66)");
    altera("insert into pendplat(idpessoa,codplataforma,nvenda,operacao,debcred,vrcompra,"
           "vrabatimento,envia) values(55,9,0,'cashback','DEBITO',85.3,10,'VEN')");
    altera("insert into pendplat(idpessoa,codplataforma,nvenda,operacao,ncupom,vrcompra,envia) "
           "values(55,9,0,'cupom','CUPOM10',85.3,'VEN')");
    TelaVenda t = tela();
    t.codigocliente = QStringLiteral("15");
    t.tidzulpa = 66;
    grava(t);
    const QString numero = QString::number(t.tnum);
    ASSERT_TRUE(gravacaodebloco(instrucoesfechamento(t.tnum).join(u'\n')));
    EXPECT_EQ(conta("pendplat where idpessoa=55 and envia='SIM' and nvenda=" + numero), 2);
    // the sender took them: the platform's sale id on the header, the queue empty
    altera("delete from pendplat");
    altera("update fec_saidas set nvendazulpa=4321 where numero=" + numero);
    ASSERT_TRUE(cancelavenda(numero, {}));
    QStringList estornos;
    Dataset p = le("select * from pendplat where nvenda=" + numero + " order by operacao");
    for (p.first(); !p.eof(); p.next())
        estornos << s(p, "operacao") + ":" + s(p, "idpessoa") + ":" + s(p, "ncupom") + ":" +
                        s(p, "envia");
    EXPECT_EQ(estornos.join('|').toStdString(),
              "extornalancash:55::SIM|extornalancupom:55:CUPOM10:SIM");
    EXPECT_TRUE(roteiro.mensagens().empty());
}

// A store not on the platform never names the header's platform customer column, so that a
// login whose repair of it failed does not stop its sales.
TEST_F(GravacaoVenda, AStoreNotOnThePlatformRecordsWithoutItsCustomerColumn)
{
    altera("alter table fec_saidas drop idpessoazulpa");
    TelaVenda t = tela();
    t.tidzulpa = 42;
    grava(t);
    EXPECT_EQ(conta("fec_saidas where numero=" + QString::number(t.tnum)), 1);
    EXPECT_EQ(conta("pendplat"), 0);
    EXPECT_TRUE(roteiro.mensagens().empty());
}

// What a platform took for the sale, with the store's row reading as none, cannot be posted,
// whether or not its own rows name a platform: a later cancellation reads only the store's row
// and would queue no reversal. The sale is not recorded, and keeps it held (F11 gives it back).
TEST_F(GravacaoVenda, WhatThePlatformTookWithoutTheStoresPlatformLeavesTheSaleOpen)
{
    for (const int codplataforma : {0, 9}) {
        SCOPED_TRACE(codplataforma);
        altera("delete from pendplat");
        altera("delete from plataformas");
        // the platform the rows name exists, but not as the store's
        altera("insert into plataformas(codigo,nome,codloja,cnpj) values(9,'OUTRA',1,'1')");
        altera(QStringLiteral("insert into pendplat(idpessoa,codplataforma,nvenda,operacao,"
                              "debcred,vrcompra,vrabatimento,envia) values(42,%1,0,'cashback',"
                              "'DEBITO',85.3,10,'VEN')")
                   .arg(codplataforma));
        const auto antes = roteiro.textos().size();
        TelaVenda t = tela();
        t.tidzulpa = 42;
        EXPECT_FALSE(gravasaidas(t));
        EXPECT_FALSE(t.gravouvenda);
        const auto todos = roteiro.textos();
        EXPECT_EQ(QStringList(todos.begin() + qsizetype(antes), todos.end()).join('|').toStdString(),
                  "Erro na função gravação de bloco: O zulpa reservou valores para esta venda, mas "
                  "a plataforma do zulpa não foi encontrada|Não consegui gravar o fechamento! "
                  "Informe o administrador do sistema ");
        EXPECT_EQ(conta("fec_saidas"), 0);
        EXPECT_EQ(conta("pendplat where envia='VEN' and nvenda=0"), 1);
        EXPECT_EQ(conta("pendplat"), 1);
    }
}

// A loaded pre-sale is removed from the server through the traffic queue.
TEST_F(GravacaoVenda, LoadedPreSaleQueuedForTheServer)
{
    struct Caso
    {
        int orcamento;
        bool param160, ordemdeservico;
        const char *fila;
    };
    const Caso casos[] = {
        {321, true, true,
         "delete from fecorca where (numero=321) |delete from reserva where norcamento=321"},
        {321, true, false, "delete from reserva where norcamento=321"},
        {321, false, true, "delete from reserva where norcamento=321"},
        {0, true, true, ""},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.fila);
        ajusta(QStringLiteral("update param2 set param160=%1")
                   .arg(quoted(c.param160 ? "True" : "False")));
        TelaVenda t = tela();
        t.numerodoorcamentocarregado = c.orcamento;
        t.ordemdeservico = c.ordemdeservico;
        grava(t);
        EXPECT_EQ(n(cabecalho("fec_saidas", t.tnum), "numeroorcamento"), c.orcamento);
        Dataset e(&geral->trafego);
        e.open("select * from envrec order by codigo");
        QStringList fila;
        for (e.first(); !e.eof(); e.next()) {
            EXPECT_EQ(s(e, "numero"), "9999999");
            EXPECT_EQ(s(e, "status"), "FIM");
            fila << s(e, "comandos");
        }
        EXPECT_EQ(fila.join('|'), QString::fromUtf8(c.fila));
        ASSERT_TRUE(executatrafego("delete from envrec"));
    }
}
