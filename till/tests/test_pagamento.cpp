// The payment phase of the sale screen: a method's code, its amount as a formaspdv line, the
// change, the checks that refuse an amount, F8 back to item entry, the buyer's account, and
// the end of the payment that closes the screen for the sale to be recorded.
#include "apoiovenda.h"
#include "apoiovendaanterior.h"
#include "core/gravacao.h"
#include "core/rotinas.h"
#include "payments/dpos.h"
#include "payments/upix.h"
#include "platform/printer/bibliotecaimpressora.h"
#include "saledialogs/upaf4.h"
#include "saledialogs/updv2.h"
#include "saledialogs/updv3.h"
#include "testsupport/leituraquefalha.h"
#include "testsupport/senhavalida.h"
#include "testsupport/servidorhttp.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>

using namespace apoiovenda;

namespace {

// The demo installation with the payment methods of the tests; the forms the close of a paid
// sale shows are answered, whatever the close does with the sale.
class Pagamento : public Loja
{
public:
    explicit Pagamento(const QString &ajustes = {})
        : Loja(apoio::fixture("pagamento.sql") + ";\n" + ajustes)
    {
        for (const char *f : {"Tfgeranfce", "Tfpdvsat", "Tfpdv2", "Tfexpcampos", "Tfpaf4"})
            caixa.respostas[f] = [](QDialog &) { return 0; };
    }
    bool disse(const QString &texto) const { return caixa.textos().contains(texto); }
};

// The provider's PIX method 6 and the POS terminal's method 7, beside the fixture's methods.
const char *const formapix = "insert into formas(codigo,tipo,formanfe,psppix,clientid) "
                             "values(6,'PIX SICOOB','17-PAGTO (PIX)','Sicoob','cli-1')";
const char *const formapos =
    "insert into formas(codigo,tipo,acrescimo,nparcelas,primeira_parcela,intervalo,nome_ecf,"
    "chamatef,gerenciadortef,tipotefdedicado) "
    "values(7,'MAQUININHA',0,0,0,0,'Pos','SIM','POS CONTROLE','CREDITO')";

// The installation with the PIX method, whose check of the internet a loopback server answers.
class PagamentoPix : public Pagamento
{
public:
    explicit PagamentoPix(const QString &ajustes = {})
        : Pagamento(QString::fromLatin1(formapix) + ";\n" + ajustes)
    {
        internet.responde("GET", "/", 200, "ok", "text/plain");
        caixa.inst.escreve("servicos.ini",
                           "[SERVICOS]\r\ntesteinternet=" + internet.url("/") + "\r\n");
    }
    ServidorHttp internet;
};

// The grid row whose text column holds that text, -1 when none does.
int linhacom(const Tfbalcora1 &tela, const QString &texto)
{
    for (int l = 0; l < 80; ++l)
        if (tela.cupom->celula(2, l).trimmed() == texto) return l;
    return -1;
}

TEST(Pagamento, CashAboveTheAmountDueWritesSumAndChangeAndClosesTheSale)
{
    Pagamento loja;
    auto tela = venda("47.30");
    paga(*tela, "1");
    EXPECT_EQ(tela->tcodigopagamento->decimais(), 2);
    EXPECT_EQ(s(tela->lvolume->text()), "Valor Pago");
    EXPECT_EQ(s(tela->mensagem->text()), "DINHEIRO");
    paga(*tela, "50");

    EXPECT_EQ(valor("select count(*) from formaspdv"), "1");
    EXPECT_EQ(valor("select forma||' '||nome||' '||confirmado from formaspdv where codigo=1"),
              "1 DINHEIRO SIM");
    EXPECT_EQ(valor("select cast(valor*100 as integer) from formaspdv"), "5000");
    const int pago = linhacom(*tela, QStringLiteral("1 DINHEIRO"));
    ASSERT_GE(pago, 0);
    const auto linha = [&](int l) {
        return s(tela->cupom->celula(2, l).trimmed() + "|" + tela->cupom->celula(3, l));
    };
    EXPECT_EQ(linha(pago), "1 DINHEIRO|50,00");
    EXPECT_EQ(linha(pago + 1), "|------------");
    EXPECT_EQ(linha(pago + 2), "SOMA|50,00");
    EXPECT_EQ(linha(pago + 3), "TROCO|2,70");
    EXPECT_EQ(tela->totaltroco, m("2,70"));
    EXPECT_EQ(s(tela->mensagem3->text()), "2,70");
    EXPECT_EQ(s(tela->TROCO->text()), "2,70");
    EXPECT_EQ(s(tela->ltroco->text()), "TROCO");
    EXPECT_EQ(s(tela->permiteabrirgaveta), "SIM");
    EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
}

// The drawer opened at the end of a paid sale (PARAM17) is one row of gaveta for the back office,
// whether the receipt printer's library opened it (and queued it) or not.
// What was paid beyond the amount to pay and is not handed over shows as what it is: the part
// a method keeps as the buyer's store credit as "CRÉDITO", the voucher a voucher method issues
// as "CONTRA-VALE"; only the rest is "TROCO", and the sale records the credit as the buyer's,
// not as change given. The receipt printed again, on the idle screen (F10) or from the record
// at Ctrl P, names them alike.
TEST(Pagamento, ChangeKeptAsCreditOrIssuedAsAVoucherIsNoChangeToHandOver)
{
    const struct
    {
        const char *nome, *preco;
        QStringList pagamentos;   // method, amount, ...
        QStringList linhas;       // the grid's rows after the sum
        const char *troco;        // on the change panel ("" when none)
        const char *trocogravado; // fec_saidas.troco
        const char *credito;      // the buyer's credit row ("" when none)
        QStringList recibo;       // the receipt's lines of what was paid beyond the amount
    } casos[] = {
        {"credit",
         "85.30",
         {"7", "100"},
         {"CRÉDITO|14,70"},
         "",
         "0",
         "14,7",
         {"Credito do cliente(=): 14,70"}},
        {"credit and change",
         "85.30",
         {"1", "10", "7", "100"},
         {"CRÉDITO|14,70", "TROCO|10,00"},
         "10,00",
         "10",
         "14,7",
         {"Credito do cliente(=): 14,70", "Troco(=): 10,00"}},
        {"voucher",
         "70",
         {"8", "100"},
         {"CONTRA-VALE|30,00"},
         "",
         "30",
         "",
         {"Contra-vale(=): 30,00"}},
    };
    // what the receipt printed says of what was paid beyond the amount, blanks collapsed
    const auto sobras = [](const QString &arquivo) {
        QFile f(arquivo);
        QStringList r;
        if (!f.open(QIODevice::ReadOnly)) return QStringList{"(sem recibo)"};
        for (const QString &l : QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n")))
            if (l.contains(QLatin1String("(=)")) && !l.contains(QLatin1String("Total Pago")))
                r << l.simplified();
        return r;
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        Pagamento loja(QStringLiteral(
            "update param2 set param93='TRUE';\n"
            "insert into formas(codigo,tipo,acrescimo,nparcelas,primeira_parcela,intervalo,"
            "nome_ecf,lancacreditodotroco) values(7,'TROCO EM CREDITO',0,0,0,0,'Credito','SIM');\n"
            "insert into formas(codigo,tipo,acrescimo,nparcelas,primeira_parcela,intervalo,"
            "nome_ecf,contravale) values(8,'VALE TROCA',0,0,0,0,'Vale','SIM');\n"
            "update param set portaorcamento='LPT1', caminhoredeorcamento=null"));
        loja.caixa.inst.escreve("portas.ini", "[PORTAS]\r\nLPT1=c:\\duvela\\lpt1.txt\r\n");
        const QString recibo = loja.caixa.inst.arquivo(QStringLiteral("lpt1.txt"));
        QStringList doocioso;
        loja.caixa.respostas["Tfpdv2"] = [&](QDialog &d) {
            auto &f = static_cast<Tfpdv2 &>(d);
            f.show();
            QTest::keyClick(f.tcodigo, Qt::Key_F10);
            doocioso = sobras(recibo);
            return 0;
        };
        auto tela = venda(c.preco);
        tela->codigocliente = QStringLiteral("10");
        for (const QString &p : c.pagamentos)
            paga(*tela, p);
        const int soma = linhacom(*tela, QStringLiteral("SOMA"));
        ASSERT_GE(soma, 0);
        QStringList linhas;
        for (int l = soma + 1; !tela->cupom->celula(2, l).trimmed().isEmpty(); ++l)
            linhas << tela->cupom->celula(2, l).trimmed() + "|" +
                          tela->cupom->celula(3, l).trimmed();
        EXPECT_EQ(linhas, c.linhas);
        EXPECT_EQ(s(tela->TROCO->text()), c.troco);
        EXPECT_EQ(s(tela->MENSAGEM2->text().trimmed() + " " + tela->mensagem3->text()),
                  s(QString(c.linhas.last()).replace(u'|', u' ')));
        EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
        EXPECT_EQ(valor("select troco from fec_saidas"), c.trocogravado);
        EXPECT_EQ(valor("select valor from saldocli where historico like '%TROCO%'"), c.credito);
        EXPECT_EQ(doocioso, c.recibo);
        QFile::remove(recibo);
        const int numero = tela->tnum;
        tela.reset();
        auto outra = abretela();
        escolhe(loja.caixa, Qt::Key_3);
        escolhevenda(*outra, numero);
        EXPECT_EQ(sobras(recibo), c.recibo);
    }
}

TEST(Pagamento, ThePaidSaleOpensTheDrawerAndQueuesItOnce)
{
    for (const char *impressora : {"MP 4200 TH", ""}) {
        SCOPED_TRACE(impressora);
        Pagamento loja(QStringLiteral("update param set param17='TRUE', PORTAORCAMENTO='COM1', "
                                      "caminhoredeorcamento='") +
                       QLatin1String(impressora) + "'");
        loja.caixa.inst.escreve("portas.ini", "[PORTAS]\r\nCOM1=c:\\duvela\\com1.bin\r\n");
        auto tela = venda("47.30");
        paga(*tela, "1");
        paga(*tela, "50");
        EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
        Dataset fila(&geral->trafego);
        fila.open("select count(*) from envrec where comandos like 'insert into gaveta%'");
        EXPECT_EQ(fila.field(0).asInteger(), 1);
        QFile porta(loja.caixa.inst.arquivo(QStringLiteral("com1.bin")));
        EXPECT_EQ(porta.exists(), *impressora != 0);
        FechaPorta();
    }
}

TEST(Pagamento, TheExactAmountShowsNoChangeAndClosesTheSale)
{
    Pagamento loja;
    auto tela = venda("18.90");
    paga(*tela, "1");
    paga(*tela, "18,90");
    EXPECT_EQ(s(tela->TROCO->text()), "0,00");
    EXPECT_EQ(linhacom(*tela, QStringLiteral("TROCO")), -1);
    EXPECT_GE(linhacom(*tela, QStringLiteral("SOMA")), 0);
    EXPECT_EQ(tela->totalpago, m("18,90"));
    EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
}

TEST(Pagamento, TwoLinesAddUpAndTheFirstLeavesTheBalanceOnScreen)
{
    Pagamento loja;
    auto tela = venda("47.30");
    paga(*tela, "1");
    paga(*tela, "20");
    EXPECT_TRUE(tela->isVisible());
    EXPECT_EQ(tela->tcodigopagamento->decimais(), 0);
    EXPECT_EQ(s(tela->lvolume->text()), "Cod.Pagto");
    EXPECT_EQ(s(tela->TROCO->text()), "27,30");
    EXPECT_EQ(s(tela->PAGO->text()), "20,00");
    paga(*tela, "1");
    paga(*tela, "27,30");
    EXPECT_EQ(valor("select list(codigo) from (select codigo from formaspdv order by codigo)"),
              "1,2");
    EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
}

TEST(Pagamento, AChangeAboveTwoHundredIsRefusedAndTwoHundredPasses)
{
    Pagamento loja;
    auto tela = venda("99");
    paga(*tela, "1");
    paga(*tela, "300");
    EXPECT_TRUE(loja.disse(QStringLiteral("Valor exagerado!\r\n talvez você tenha digitado um "
                                          "valor muito além da quantia a ser paga")));
    EXPECT_EQ(valor("select count(*) from formaspdv"), "0");
    EXPECT_EQ(tela->totalpago, Money());
    EXPECT_EQ(tela->tcodigopagamento->decimais(), 0);
    // The keys still reach the field: the refusal left the input free.
    paga(*tela, "1");
    paga(*tela, "299");
    EXPECT_EQ(tela->totaltroco, m("200"));
    EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
}

// What a method may not take: a seventh card in one sale, change on a card, more than the
// buyer's store credit. The refusal writes nothing; the field waits in the mode the refusal
// leaves, and what the method may take passes.
TEST(Pagamento, WhatAMethodMayNotTakeIsRefusedAndItsLimitPasses)
{
    struct Caso
    {
        const char *nome;
        int cartoes;          // card lines the sale already counts
        const char *recusado; // method and amount refused (no amount: the code itself)
        const char *valorrecusado;
        const char *texto;
        int decimais;       // the field's mode after the refusal
        const char *aceito; // method and amount then taken ("" when none here)
        const char *valoraceito;
    };
    const Caso casos[] = {
        {"a seventh card", 6, "3", "",
         "Forma de Pagamento inválida!\r\nSó aceito 6 Cartões no mesmo cupom", 0, "1", "10"},
        {"change on a card", 0, "3", "20",
         "Atenção! \r\nNão aceito troco de cartões de débito/crédito", 2, "", ""},
        {"above the store credit", 0, "9", "10,01",
         "Esse cliente possui um crédito de R$ 10,00 não aceito um valor maior que esse", 0, "9",
         "10"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Pagamento loja(QStringLiteral(
            "update param2 set param93='TRUE';\n"
            "insert into formas(codigo,tipo,acrescimo,nparcelas,primeira_parcela,intervalo,"
            "nome_ecf,abate) values(9,'CREDITO LOJA',0,0,0,0,'Credito','SIM')"));
        auto tela = venda("18.90");
        tela->contadortef = c.cartoes;
        tela->codigocliente = QStringLiteral("10");
        geral->tvalorcreditocliente = m("10");
        paga(*tela, c.recusado);
        if (*c.valorrecusado) paga(*tela, c.valorrecusado);
        EXPECT_EQ(loja.caixa.textos(), QStringList{QString::fromUtf8(c.texto)});
        EXPECT_EQ(valor("select count(*) from formaspdv"), "0");
        EXPECT_EQ(tela->totalpago, Money());
        EXPECT_EQ(tela->tcodigopagamento->decimais(), c.decimais);
        EXPECT_EQ(tela->tcodigopagamento->value(), Money());
        if (!*c.aceito) continue;
        paga(*tela, c.aceito);
        paga(*tela, c.valoraceito);
        EXPECT_EQ(valor("select forma||' '||cast(valor*100 as integer) from formaspdv"),
                  std::string(c.aceito) + " " + std::to_string(m(c.valoraceito).raw() / 100));
        EXPECT_EQ(loja.caixa.textos().size(), 1);
    }
}

TEST(Pagamento, ZeroIsAnInvalidValueAsCodeAndAsAmount)
{
    Pagamento loja;
    auto tela = venda("18.90");
    paga(*tela, "0");
    paga(*tela, "1");
    paga(*tela, "0");
    EXPECT_EQ(loja.caixa.textos(), (QStringList{"Valor inválido", "Valor inválido"}));
    EXPECT_EQ(tela->tcodigopagamento->decimais(), 2);
    EXPECT_EQ(valor("select count(*) from formaspdv"), "0");
    paga(*tela, "18,90");
    EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
}

TEST(Pagamento, AMethodThatMayNotExceedTheBalanceComesFilledAndRefusesMore)
{
    Pagamento loja;
    auto tela = venda("18.90");
    paga(*tela, "5");
    EXPECT_EQ(tela->tcodigopagamento->value(), m("18,90"));
    paga(*tela, "20");
    EXPECT_TRUE(loja.disse(QStringLiteral("Não é permitido um valor superior ao saldo a pagar")));
    EXPECT_EQ(valor("select count(*) from formaspdv"), "0");
    EXPECT_TRUE(tela->tcodigopagamento->hasFocus() || !tela->isActiveWindow());
    EXPECT_EQ(tela->tcodigopagamento->value(), m("18,90"));
    paga(*tela, "18,90");
    EXPECT_EQ(valor("select forma from formaspdv"), "5");
    EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
}

TEST(Pagamento, APixMethodRunsThePixFormAndOnlyAReceivedPixWritesItsLine)
{
    // 4 has no credentials: an ordinary method; 6 is the provider's
    PagamentoPix loja;
    int vistas = 0;
    bool recebe = false;
    loja.caixa.respostas["Tfpix"] = [&](QDialog &d) {
        auto &p = static_cast<Tfpix &>(d);
        ++vistas;
        EXPECT_EQ(s(p.tnomepsp), "SICOOB");
        EXPECT_EQ(p.tcodtipo, 6);
        EXPECT_EQ(p.tvalor, m("10"));
        EXPECT_TRUE(p.ativatempo);
        EXPECT_FALSE(p.safe2pay);
        EXPECT_EQ(s(p.tnomerecebedor), valor("select nome from lojas"));
        p.resposta.concluido = recebe;
        p.resposta.idpix = recebe ? QStringLiteral("TX9") : QString();
        return 1;
    };
    auto tela = venda("18.90");
    paga(*tela, "6");
    paga(*tela, "10");
    EXPECT_EQ(vistas, 1);
    EXPECT_EQ(s(tela->mensagem->text()), "Forma de pagamento");
    EXPECT_EQ(s(tela->lvolume->text()), "Cod.Pagto");
    EXPECT_EQ(tela->tcodigopagamento->decimais(), 0);
    EXPECT_EQ(valor("select count(*) from formaspdv"), "0");
    EXPECT_FALSE(tela->pixaprovado);

    recebe = true;
    paga(*tela, "6");
    paga(*tela, "10");
    EXPECT_EQ(vistas, 2);
    EXPECT_TRUE(tela->pixaprovado);
    EXPECT_EQ(valor("select forma||'|'||idpix||'|'||statuspix from formaspdv"),
              "6|TX9|PIX RECEBIDO");
    EXPECT_EQ(tela->totalpago, m("10"));

    paga(*tela, "4"); // no credentials: no form
    paga(*tela, "8,90");
    EXPECT_EQ(vistas, 2);
    EXPECT_EQ(valor("select count(*) from formaspdv where forma=4 and coalesce(idpix,'')=''"), "1");
    EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
}

// A PIX received for a line the database refuses goes back before the operator reads the
// refusal; one the provider cannot give back now is marked pending, so that the next start of
// selling gives it back whatever becomes of the sale.
TEST(Pagamento, APixReceivedForALineTheSaleRefusesIsGivenBackBeforeTheOperatorIsTold)
{
    for (const bool devolve : {true, false}) {
        SCOPED_TRACE(devolve ? "given back" : "the provider will not give it back now");
        PagamentoPix loja;
        ASSERT_TRUE(recusalinhaspagamento());
        struct Vista
        {
            bool estorno;
            QString id;
            qsizetype ditos; // what the operator had been told by then
        };
        std::vector<Vista> vistas;
        loja.caixa.respostas["Tfpix"] = [&](QDialog &d) {
            auto &p = static_cast<Tfpix &>(d);
            vistas.push_back({p.ativaestorno, p.tidpix, loja.caixa.textos().size()});
            if (!p.ativaestorno) {
                // the charge's row, as the form writes it, received
                EXPECT_TRUE(gravabanco(
                    QStringLiteral("insert into tipovorc(numero,codtipo,idpix,statuspix) "
                                   "values(") +
                    QString::number(p.tnumerovorc) + ",6,'TX9','PIX RECEBIDO')"));
                p.resposta.idpix = QStringLiteral("TX9");
            }
            p.resposta.concluido = !p.ativaestorno || devolve;
            return 1;
        };
        auto tela = venda("18.90");
        paga(*tela, "6");
        paga(*tela, "10");
        ASSERT_EQ(vistas.size(), 2u);
        EXPECT_FALSE(vistas[0].estorno);
        EXPECT_TRUE(vistas[1].estorno);
        EXPECT_EQ(s(vistas[1].id), "TX9");
        EXPECT_EQ(vistas[1].ditos, 0);
        const QStringList textos = loja.caixa.textos();
        ASSERT_EQ(textos.size(), devolve ? 1 : 2);
        if (!devolve) {
            EXPECT_EQ(s(textos[0]), "O PIX TX9 foi recebido e não pôde ser devolvido agora. Ele "
                                    "será devolvido no próximo início das vendas.");
        }
        EXPECT_TRUE(
            textos.back().startsWith(devolve ? "Erro ao registrar o pagamento, tente novamente: "
                                             : "Erro ao registrar o pagamento: "))
            << s(textos.back());
        EXPECT_EQ(valor("select statuspix from tipovorc where idpix='TX9'"),
                  devolve ? "PIX RECEBIDO" : "PIX PENDENTE");
        EXPECT_EQ(valor("select count(*) from formaspdv"), "0");
        EXPECT_EQ(tela->totalpago, Money());
    }
}

// A PIX received for a refused line that the provider cannot give back now, whose pending mark
// the database refuses too: unmarked, the next start would not give it back once the sale is
// recorded (it looks only at the open sale's charges and the pending ones). The sale neither
// closes nor is paid until the mark is written; then it closes and the PIX waits, pending, for
// the next start.
TEST(Pagamento, APixNeitherGivenBackNorMarkedKeepsTheSaleFromClosingUntilItIsMarked)
{
    PagamentoPix loja;
    ASSERT_TRUE(recusalinhaspagamento());
    // the pending mark refused four times: twice for the line, twice at the first close
    for (const char *sql :
         {"create exception e_marca 'marca recusada'", "create generator g_marca",
          "create trigger t_marca for tipovorc before update as begin if (new.statuspix = "
          "'PIX PENDENTE') then if (gen_id(g_marca,1) <= 4) then exception e_marca; end"})
        ASSERT_TRUE(gravabanco(QString::fromLatin1(sql)));
    loja.caixa.respostas["Tfpix"] = [](QDialog &d) {
        auto &p = static_cast<Tfpix &>(d);
        if (!p.ativaestorno) {
            EXPECT_TRUE(gravabanco(QStringLiteral("insert into tipovorc(numero,codtipo,idpix,"
                                                  "statuspix) values(") +
                                   QString::number(p.tnumerovorc) + ",6,'TX9','PIX RECEBIDO')"));
            p.resposta.idpix = QStringLiteral("TX9");
        }
        p.resposta.concluido = !p.ativaestorno;
        return 1;
    };
    auto tela = venda("18.90");
    paga(*tela, "6");
    paga(*tela, "10");
    EXPECT_TRUE(loja.caixa.textos().contains(
        "O PIX TX9 foi recebido e não pôde ser devolvido agora. Ele será devolvido no próximo "
        "início das vendas."));
    EXPECT_EQ(valor("select statuspix from tipovorc where idpix='TX9'"), "PIX RECEBIDO");
    ASSERT_TRUE(recusalinhaspagamento(false));
    paga(*tela, "1");
    paga(*tela, "18,90");
    EXPECT_TRUE(tela->isVisible());
    EXPECT_TRUE(loja.caixa.textos().back().startsWith(
        "Erro ao marcar o PIX para devolução, a venda não pode ser paga: "))
        << s(loja.caixa.textos().join(u'|'));
    EXPECT_EQ(valor("select count(*) from tipovend"), "0");
    tela->pagar();
    EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
    EXPECT_EQ(valor("select statuspix from tipovorc where idpix='TX9'"), "PIX PENDENTE");
}

// A network that takes the check before a PIX or a POS-terminal charge and never answers: the
// check waits beside the screen, the seconds counted, and its end refuses the method with the
// method's own text; nothing is charged. The PIX goes back to the method's code, the terminal
// keeps its amount.
TEST(Pagamento, ASilentNetworkIsCheckedBesideTheScreenBeforeAPixOrATerminalCharge)
{
    const struct
    {
        const char *forma, *texto;
        int decimais;
        const char *campo;
    } casos[] = {
        {"6",
         "Para usar o pix, você precisa de internet! Como você está offline nesse momento, "
         "escolha outra forma de pagamento",
         0, "0"},
        {"7",
         "Para usar esse TEF, você precisa de internet! Como você está offline nesse "
         "momento, escolha outra forma de pagamento",
         2, "10"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.forma);
        Pagamento loja(QString::fromLatin1(formapix) + ";\n" + formapos);
        ServidorMudo mudo;
        loja.caixa.inst.escreve("servicos.ini", "[SERVICOS]\r\ntesteinternet=http://127.0.0.1:" +
                                                    QString::number(mudo.porta()) + "/\r\n");
        int formas = 0;
        for (const char *f : {"Tfpix", "Tfprocessatef"})
            loja.caixa.respostas[f] = [&](QDialog &) { return ++formas, 0; };
        auto tela = venda("18.90");
        paga(*tela, c.forma);
        paga(*tela, "10");
        EXPECT_EQ(loja.caixa.textos(), QStringList{QString::fromUtf8(c.texto)});
        QStringList vistos;
        for (const QString &t : loja.caixa.roteiro.aguardes())
            if (t.startsWith(QStringLiteral("Verificando a conexão com a internet... ")) &&
                !vistos.contains(t))
                vistos << t;
        ASSERT_GE(vistos.size(), 3) << s(vistos.join(u'|'));
        EXPECT_EQ(s(vistos.front()), "Verificando a conexão com a internet... 0 s");
        EXPECT_EQ(formas, 0);
        EXPECT_EQ(valor("select count(*) from formaspdv"), "0");
        EXPECT_EQ(tela->totalpago, Money());
        EXPECT_EQ(tela->tcodigopagamento->decimais(), c.decimais);
        EXPECT_EQ(tela->tcodigopagamento->value(), m(c.campo));
    }
}

// A PIX or terminal form that fails as it is made or shown: the error with its class, nothing
// written, and the field waits for the amount again with the method still chosen.
TEST(Pagamento, AFailingPixOrTerminalFormIsToldAndTheAmountIsAskedAgain)
{
    const struct
    {
        const char *forma, *classe, *texto;
    } casos[] = {
        {"6", "Tfpix", "Erro ao gerar pix: std::runtime_error Erro: sem provedor"},
        {"7", "Tfprocessatef",
         "Erro ao gerar pagamento na maquininha: std::runtime_error Erro: sem provedor"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.classe);
        PagamentoPix loja(formapos);
        loja.caixa.respostas[c.classe] = [](QDialog &) -> int {
            throw std::runtime_error("sem provedor");
        };
        auto tela = venda("18.90");
        paga(*tela, c.forma);
        paga(*tela, "10");
        EXPECT_EQ(loja.caixa.textos(), QStringList{QString::fromUtf8(c.texto)});
        EXPECT_EQ(valor("select count(*) from formaspdv"), "0");
        EXPECT_EQ(tela->totalpago, Money());
        EXPECT_EQ(tela->tcodigopagamento->decimais(), 2);
        EXPECT_EQ(tela->tcodigopagamento->value(), Money());
    }
}

TEST(Pagamento, ALineTheDatabaseRefusesIsNotAddedToThePaidTotal)
{
    Pagamento loja;
    ASSERT_TRUE(recusalinhaspagamento());
    auto tela = venda("18.90");
    paga(*tela, "1");
    paga(*tela, "10");
    const QStringList textos = loja.caixa.textos();
    ASSERT_EQ(textos.size(), 1);
    EXPECT_TRUE(textos[0].startsWith("Erro ao registrar o pagamento, tente novamente: "))
        << s(textos[0]);
    EXPECT_EQ(tela->totalpago, Money());
    EXPECT_EQ(linhacom(*tela, QStringLiteral("1 DINHEIRO")), -1);
    EXPECT_EQ(tela->tcodigopagamento->decimais(), 0);
    EXPECT_TRUE(tela->isVisible());
    QFile log(loja.caixa.inst.arquivo(QStringLiteral("logerros.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains("Erro ao registrar o pagamento: "));

    ASSERT_TRUE(recusalinhaspagamento(false));
    paga(*tela, "1");
    paga(*tela, "18,90");
    EXPECT_EQ(tela->totalpago, m("18,90"));
    EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
}

// The last sale's payment line, which the opening of the screen could not clear: the next sale
// takes no payment over it while it stays, and starts from nothing once it goes. Beside it, the
// opening that cleared it.
TEST(Pagamento, APaymentLineLeftOfTheLastSaleIsNeverTakenAsPaidByTheNext)
{
    for (const bool recusa : {false, true}) {
        SCOPED_TRACE(recusa);
        Pagamento loja;
        ASSERT_TRUE(gravabanco(
            QStringLiteral("insert into formaspdv(codigo,forma,nome,valor,confirmado,tef) "
                           "values(1,1,'DINHEIRO',46.40,'SIM','A')")));
        if (recusa) {
            ASSERT_TRUE(gravabanco(QStringLiteral("create exception e_fica 'formaspdv fica'")));
            ASSERT_TRUE(gravabanco(QStringLiteral("create trigger t_fica for formaspdv before "
                                                  "delete as begin exception e_fica; end")));
        }
        ASSERT_TRUE(
            gravabanco(QStringLiteral("update produtos set prvendapdv=18.90 where codigo='1'")));
        auto tela = abretela();
        passa(*tela, "1");
        tecla(tela->tcodigo, Qt::Key_F5);
        if (recusa) {
            const QStringList textos = loja.caixa.textos();
            ASSERT_EQ(textos.size(), 1) << s(textos.join(u'|'));
            EXPECT_TRUE(textos[0].startsWith(
                "Erro ao apagar os pagamentos da venda anterior, a venda não pode ser paga: "))
                << s(textos[0]);
            EXPECT_NE(s(tela->acompanha), "PAGAR");
            EXPECT_EQ(tela->totalpago, Money());
            EXPECT_FALSE(tela->tcodigopagamento->isVisible());
            ASSERT_TRUE(gravabanco(QStringLiteral("drop trigger t_fica")));
            tecla(tela->tcodigo, Qt::Key_F5);
        }
        EXPECT_EQ(s(tela->acompanha), "PAGAR");
        EXPECT_EQ(tela->totalpago, Money());
        EXPECT_EQ(valor("select count(*) from formaspdv"), "0");
        paga(*tela, "1");
        paga(*tela, "18,90");
        EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
        EXPECT_EQ(valor("select cast(sum(valorpago)*100 as integer) from tipovend"), "1890");
    }
}

// A method with a surcharge of its own: the sale takes it once, on the amount typed; a sale that
// has its surcharge already takes none more, and the amount typed is the line as typed.
TEST(Pagamento, AMethodsSurchargeIsTakenOnceAndNeverAddedToASaleThatHasOne)
{
    struct Caso
    {
        const char *descricao;
        const char *acrescimodavenda; // given before F5
        const char *digitado, *linha, *apagar;
    };
    const Caso casos[] = {
        {"taken on the amount typed", "0", "100", "105", "105"},
        {"the sale's surcharge already given", "5", "105", "105", "105"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.descricao);
        Pagamento loja("insert into formas(codigo,tipo,acrescimo,usaacrescimo,nparcelas,"
                       "primeira_parcela,intervalo,nome_ecf) "
                       "values(8,'CARTAO LOJA',5,'SIM',0,0,0,'Loja')");
        int dialogos = 0;
        loja.caixa.respostas["Tfpdv3"] = [&](QDialog &d) {
            auto &f = static_cast<Tfpdv3 &>(d);
            ++dialogos;
            f.venda.tacrescimo = f.tdesconto->value();
            return 1;
        };
        EXPECT_TRUE(
            gravabanco(QStringLiteral("update produtos set prvendapdv=100 where codigo='1'")));
        auto tela = abretela();
        passa(*tela, "1");
        tela->tacrescimo = m(c.acrescimodavenda);
        tela->calcula();
        tecla(tela->tcodigo, Qt::Key_F5);
        paga(*tela, "8");
        paga(*tela, c.digitado);
        const bool jatinha = QLatin1String(c.acrescimodavenda) != QLatin1String("0");
        EXPECT_EQ(dialogos, jatinha ? 0 : 1);
        EXPECT_EQ(loja.disse(QStringLiteral("Esta forma de pagamento tem um acréscimo, no "
                                            "entanto já foi dado acréscimo nesta venda")),
                  jatinha);
        EXPECT_EQ(tela->tacrescimo, m("5"));
        EXPECT_EQ(tela->totalapagar, m(c.apagar));
        EXPECT_EQ(valor("select cast(valor*100 as integer) from formaspdv"),
                  std::to_string(m(c.linha).raw() / 100));
        EXPECT_EQ(tela->totalpago, m(c.linha));
        EXPECT_EQ(tela->totaltroco, Money());
        EXPECT_EQ(linhacom(*tela, QStringLiteral("TROCO")), -1);
        EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
    }
}

TEST(Pagamento, F8AfterACashLineGoesBackToItemEntryAndEmptiesThePayments)
{
    Pagamento loja;
    auto tela = venda("47.30");
    paga(*tela, "1");
    paga(*tela, "10");
    ASSERT_EQ(valor("select count(*) from formaspdv"), "1");
    tecla(tela->tcodigopagamento, Qt::Key_F8);

    EXPECT_EQ(valor("select count(*) from formaspdv"), "0");
    EXPECT_GE(linhacom(*tela, QStringLiteral("Total pago Cancelado: 10,00")), 0);
    EXPECT_EQ(s(tela->acompanha), "CONTINUA");
    EXPECT_FALSE(tela->tcodigopagamento->isVisible());
    EXPECT_FALSE(tela->paineltroco->isVisible());
    EXPECT_FALSE(tela->fechando);
    EXPECT_EQ(QApplication::focusWidget(), tela->tcodigo);
    EXPECT_TRUE(tela->isVisible());

    // The sale goes on: another item, F5 again, and the payment starts from nothing.
    passa(*tela, "1");
    tecla(tela->tcodigo, Qt::Key_F5);
    EXPECT_EQ(s(tela->acompanha), "PAGAR");
    EXPECT_EQ(tela->totalpago, Money());
    EXPECT_EQ(tela->totalapagar, m("94,60"));
}

TEST(Pagamento, F8BeforeAnyPaymentWritesNoCancelledTotal)
{
    Pagamento loja;
    auto tela = venda("18.90");
    tecla(tela->tcodigopagamento, Qt::Key_F8);
    EXPECT_EQ(s(tela->acompanha), "CONTINUA");
    for (int l = 0; l < 80; ++l)
        EXPECT_FALSE(tela->cupom->celula(2, l).startsWith("Total pago Cancelado")) << l;
}

TEST(Pagamento, F8AfterAReceivedPixIsRefusedAndKeepsThePayments)
{
    Pagamento loja;
    auto tela = venda("47.30");
    paga(*tela, "1");
    paga(*tela, "10");
    ASSERT_TRUE(gravabanco("insert into tipovorc(numero,idpix,statuspix) values(" +
                           QString::number(tela->tnumero) + ",'TX1','PIX RECEBIDO')"));
    tecla(tela->tcodigopagamento, Qt::Key_F8);
    EXPECT_EQ(loja.caixa.textos(),
              QStringList{"Impossível continuar acrescentando ítens,\rJá foi registrado "
                          "operação PIX\rContinue recebendo"});
    EXPECT_EQ(valor("select count(*) from formaspdv"), "1");
    EXPECT_EQ(s(tela->acompanha), "PAGAR");
    EXPECT_TRUE(tela->tcodigopagamento->isVisible());
    EXPECT_EQ(tela->tcodigopagamento->decimais(), 0);
}

// A card the dedicated driver does not confirm leaves the sale unrecorded: it closes in error,
// and the voucher its change in a voucher method would issue is not printed.
TEST(Pagamento, ADedicatedCardTheDriverDoesNotConfirmClosesInErrorWithoutAVoucher)
{
    Pagamento loja("update param set caminhoredeorcamento='c:\\duvela\\tef.prn';\n"
                   "update param2 set impressoranfce='Recibo';\n"
                   "insert into formas(codigo,tipo,acrescimo,nparcelas,primeira_parcela,"
                   "intervalo,nome_ecf,contravale) values(8,'VALE TROCA',0,0,0,0,'Vale','SIM')");
    ImpressoraTeste recibo;
    // No driver in this installation, whatever an earlier test of the process left loaded.
    descarregadpos();
    auto tela = venda("18.90");
    // A card taken by the dedicated driver in this sale (the screen's opening clears them).
    ASSERT_TRUE(gravabanco(QStringLiteral("insert into tef(tipodotef,valor,nsu,tipocartao) "
                                          "values('DESTAXA',5,'00123456','CREDITO')")));
    paga(*tela, "8");
    paga(*tela, "20");
    EXPECT_TRUE(loja.disse(
        QStringLiteral("Status: 11 Transação não pode ser confirmada nº controle: 123456")));
    EXPECT_TRUE(fechou(*tela, "FECHARERRO"));
    EXPECT_EQ(linhas(QStringLiteral("select * from fec_saidas")), 0);
    EXPECT_TRUE(recibo.paginas.isEmpty()) << s(recibo.paginas.join("\n====\n"));
}

TEST(Pagamento, TheBuyersAccountDecidesOnInstalmentMethods)
{
    const QString hoje = databanco(QDate::currentDate());
    const QString ontem = databanco(QDate::currentDate().addDays(-1));
    struct Caso
    {
        const char *nome;
        QString ajustes;
        const char *cliente, *tipo, *valor;
        int forma;
        int gerente; // -1: not asked; 0: refused; 2: the manager releases
        bool resposta;
    };
    const QString aberto = "update param set param32='TRUE', param34='TRUE'; insert into "
                           "receber(codigo,cliente,valor_a_receber,situacao,dt_vencimento) "
                           "values(1,10,900,'EM ABERTO','" +
                           databanco(QDate::currentDate().addDays(10)) + "')";
    const Caso casos[] = {
        {"within the limit", aberto, "10", "LIMITE", "100", 2, -1, true},
        {"a cent above", aberto, "10", "LIMITE", "100,01", 2, 2, true},
        {"a cent above, refused", aberto, "10", "LIMITE", "100,01", 2, 0, false},
        {"limit 0", aberto + "; update clientes set limite_credito=0", "10", "LIMITE", "5000", 2,
         -1, true},
        {"limit off",
         "insert into receber(codigo,cliente,valor_a_receber,situacao) "
         "values(1,10,900,'EM ABERTO')",
         "10", "LIMITE", "5000", 2, -1, true},
        {"due today",
         "update param set param34='TRUE'; insert into "
         "receber(codigo,cliente,valor_a_receber,situacao,dt_vencimento) "
         "values(1,10,50,'EM ABERTO','" +
             hoje + "')",
         "10", "DEVEDOR", "10", 2, -1, true},
        {"due yesterday",
         "update param set param34='TRUE'; insert into "
         "receber(codigo,cliente,valor_a_receber,situacao,dt_vencimento) "
         "values(1,10,50,'EM ABERTO','" +
             ontem + "')",
         "10", "DEVEDOR", "10", 2, 0, false},
        {"no instalments, no buyer", aberto, "0", "IDENTIFICACAO", "0", 1, -1, true},
        {"no instalments, no buyer, limit", aberto, "0", "LIMITE", "5000", 1, -1, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Pagamento loja(c.ajustes);
        int pedidos = 0;
        loja.caixa.respostas["Tfvalida"] = [&](QDialog &d) {
            ++pedidos;
            return c.gerente ? senhavalida::certa(d, 2) : senhavalida::esc(d);
        };
        auto tela = abretela();
        tela->codigocliente = QLatin1String(c.cliente);
        tela->nomecliente = QStringLiteral("CLIENTE A PRAZO");
        EXPECT_EQ(tela->verificalimite(c.forma, QLatin1String(c.tipo), m(c.valor)), c.resposta);
        EXPECT_EQ(pedidos, c.gerente < 0 ? 0 : 1);
        EXPECT_EQ(loja.caixa.roteiro.respostasPendentes(), 0);
    }
}

// An account that could not be read is not an account in order: whichever of the check's
// reads fails, the instalment method is refused with the reason and no manager is asked.
TEST(Pagamento, AnAccountThatCouldNotBeReadRefusesTheInstalmentMethod)
{
    const QString aberto = "update param set param32='TRUE', param34='TRUE'; insert into "
                           "receber(codigo,cliente,valor_a_receber,situacao,dt_vencimento) "
                           "values(1,10,900,'EM ABERTO','" +
                           databanco(QDate::currentDate().addDays(-1)) + "')";
    const struct
    {
        const char *leitura, *tipo;
    } casos[] = {{"as nparcelas from formas", "LIMITE"},
                 {"as valoremaberto", "LIMITE"},
                 {"as valoremaberto", "DEVEDOR"},
                 {"receber.dt_vencimento<", "DEVEDOR"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.leitura) + " " + c.tipo);
        Pagamento loja(aberto);
        int pedidos = 0;
        loja.caixa.respostas["Tfvalida"] = [&](QDialog &d) {
            ++pedidos;
            return senhavalida::certa(d, 2);
        };
        auto tela = abretela();
        tela->codigocliente = QStringLiteral("10");
        tela->nomecliente = QStringLiteral("CLIENTE A PRAZO");
        LeituraQueFalha falha(QString::fromLatin1(c.leitura), 1);
        EXPECT_FALSE(tela->verificalimite(2, QLatin1String(c.tipo), m("5000")));
        EXPECT_EQ(falha.falhas(), 1);
        EXPECT_EQ(pedidos, 0);
        const QStringList textos = loja.caixa.textos();
        ASSERT_EQ(textos.size(), 1) << textos.join('|').toStdString();
        EXPECT_TRUE(textos[0].startsWith("Erro ao verificar o crédito do cliente: "))
            << textos[0].toStdString();
        EXPECT_EQ(valor("select count(*) from auditoria"), "0");
    }
}

TEST(Pagamento, AnInstalmentMethodWithoutBuyerAsksToIdentifyAndNoRefusesIt)
{
    Pagamento loja;
    auto tela = venda("18.90");
    loja.caixa.roteiro.responde(false);
    paga(*tela, "2");
    const QStringList textos = loja.caixa.textos();
    EXPECT_EQ(textos,
              (QStringList{"Para usar essa forma de pagamento é preciso identificar o cliente! "
                           "\rDeseja identificá-lo agora? ",
                           "Identificação não foi feita, não poderei usar essa forma de "
                           "pagamento"}));
    EXPECT_EQ(tela->tcodigopagamento->decimais(), 0);
    EXPECT_EQ(valor("select count(*) from formaspdv"), "0");
    paga(*tela, "1");
    paga(*tela, "18,90");
    EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
}

// A line on buyer 10's account, checked against his limit, stands: F3 does not hand the sale to
// buyer 11 (limit 50, 900 open), who was never checked. The sale, the rest in cash, is recorded
// as buyer 10's.
TEST(Pagamento, F3ChangesNoBuyerWhileALineOnTheBuyersAccountStands)
{
    Pagamento loja(QStringLiteral(
        "update param set param32='TRUE';\n"
        "insert into clientes(codigo,nome,limite_credito) values(11,'CLIENTE ONZE',50);\n"
        "insert into receber(codigo,cliente,valor_a_receber,situacao) "
        "values(1,11,900,'EM ABERTO')"));
    QStringList compradores{"10", "11"};
    int perguntas = 0;
    loja.caixa.respostas["Tfpaf4"] = [&](QDialog &d) {
        auto &f = static_cast<Tfpaf4 &>(d);
        ++perguntas;
        f.comprador.codigocliente = compradores.takeFirst();
        f.comprador.nomecliente = "CLIENTE " + f.comprador.codigocliente;
        f.devolveu = true;
        return 1;
    };
    loja.caixa.respostas["Tfvalida"] = [](QDialog &d) {
        ADD_FAILURE() << "a manager was asked";
        return senhavalida::esc(d);
    };
    auto tela = venda("60");
    tecla(tela.get(), Qt::Key_F3);
    ASSERT_EQ(s(tela->codigocliente), "10");
    paga(*tela, "2");
    paga(*tela, "30");
    ASSERT_EQ(tela->totalpago, m("30"));

    tecla(tela.get(), Qt::Key_F3);
    EXPECT_EQ(perguntas, 1);
    EXPECT_EQ(s(tela->codigocliente), "10");
    EXPECT_EQ(loja.caixa.textos(),
              QStringList{"Impossível trocar o cliente,\rJá foi registrado pagamento a prazo para "
                          "ele\rContinue recebendo"});
    EXPECT_EQ(s(tela->acompanha), "PAGAR");

    paga(*tela, "1");
    paga(*tela, "30");
    EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
    EXPECT_EQ(valor("select cliente from fec_saidas"), "10");
}

// The identification an instalment method asks for, given up with Esc after a few digits:
// the method is refused, and what was typed leaves the sale, which is recorded without it.
TEST(Pagamento, ADocumentTypedInAnIdentificationGivenUpLeavesTheSale)
{
    Pagamento loja;
    bool abriu = false;
    loja.caixa.respostas["Tfpaf4"] = [&](QDialog &d) {
        auto &f = static_cast<Tfpaf4 &>(d);
        abriu = true;
        f.tcpf->setText(QStringLiteral("14"));
        QTest::keyClick(&f, Qt::Key_Escape);
        return f.result();
    };
    auto tela = venda("18.90");
    loja.caixa.roteiro.responde(true);
    paga(*tela, "2");
    EXPECT_TRUE(abriu);
    EXPECT_EQ(loja.caixa.textos().back(),
              "Identificação não foi feita, não poderei usar essa forma de pagamento");
    EXPECT_EQ(s(tela->cpfgeral), "");
    paga(*tela, "1");
    paga(*tela, "18,90");
    ASSERT_TRUE(fechou(*tela, "FECHARTUDO"));
    EXPECT_EQ(valor("select coalesce(cnpj_cpf,'') from fec_nota"), "");
}

TEST(Pagamento, TheQuantityTypedIsEchoedWithoutItsMinus)
{
    Pagamento loja;
    auto tela = abretela();
    tela->pegaquantidade();
    ASSERT_EQ(s(tela->acompanha), "DIGITAQTDE");
    tela->tprecovenda->selectAll();
    QTest::keyClicks(tela->tprecovenda, QStringLiteral("-2"));
    EXPECT_EQ(tela->tprecovenda->value(), m("2"));
    EXPECT_EQ(s(tela->mensagem->text()), "2,000 X ");
}

} // namespace
