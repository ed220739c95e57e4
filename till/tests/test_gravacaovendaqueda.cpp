// The till stopping dead while it records a sale and closes over it. The recording runs in a
// child process (this test program again, told by the environment where to stop), which kills
// itself at the chosen statement; this process then opens the installation as the next start
// would, runs the sale screen's recovery (the close over a sale recorded, or the sale finished
// again when it is still open), and compares every table the sale touches with the same sale
// finished without a stop.

#include "apoio.h"
#include "apoiogravacao.h"
#include "apoioqueda.h"
#include "core/flags.h"
#include "fiscal/nfce/formularioemissao.h"
#include "saledialogs/vendainterrompida.h"
#include "testsupport/processofilho.h"
#include "testsupport/roteiro.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

using namespace apoiogravacao;

namespace {

const char variavel[] = "BALCORA_QUEDA_GRAVACAO";
const char marca[] = "INSTRUCOES ";

// A sale with something in every part of its recording: a discount (PIS and COFINS), cash, the
// customer's credit and a card, a customer of the cashback platform (its postings in the
// block), no traffic program (the stock marker with the close), the customer's account with a
// balance before; and a half-recorded sale with two receivables that an earlier start could not
// clear, still named by the flags, which goes with this sale's recording.
void preparaqueda()
{
    prepara();
    altera("insert into fec_saidas(numero,data) values(6990,'2025-06-01')");
    altera("insert into saidas(numero,codigo_produto) values(6990,'1')");
    altera("insert into receber(codigo,nro_venda,cliente,vr_parcela) values(901,6990,15,10)");
    altera("insert into receber(codigo,nro_venda,cliente,vr_parcela) values(902,6990,15,10)");
    altera("update flags set numerovenda='6990'");
    altera("set generator GEN_SAIDAS_ID to 7000");
    ajusta("update param2 set param93='True'");
    altera("delete from formaspdv");
    altera("insert into formaspdv(codigo,forma,nome,valor,tef) values(1,1,'DINHEIRO',40,'A')");
    altera("insert into formaspdv(codigo,forma,nome,valor,tef) values(2,3,'CREDITO',5.3,'B')");
    altera("insert into formaspdv(codigo,forma,nome,valor,tef) values(3,2,'CARTAO',30,'C')");
    altera("insert into saldocli(codigo,historico,cliente,data,valor) "
           "values(gen_id(gen_saldocli_id,1),'CREDITO INICIAL',15,'2025-06-01',20)");
    altera("insert into plataformas(codigo,nome,codloja,cnpj) values(9,'ZULPA',1,'1')");
    // what the platform took for the sale and the sale holds: a balance and a coupon, kept in
    // the rows alone (a start after a stop remembers nothing else of them)
    altera("insert into pendplat(idpessoa,codplataforma,nvenda,operacao,debcred,vrcompra,"
           "vrabatimento,envia) values(42,9,0,'cashback','DEBITO',85.3,7,'VEN')");
    altera("insert into pendplat(idpessoa,codplataforma,nvenda,operacao,ncupom,vrcompra,envia) "
           "values(42,9,0,'cupom','CUPOM5',85.3,'VEN')");
}

void logado()
{
    entra();
    geral->semtrafego = true;
}

// The sale recorded, and the till closed over it as the emission form closes it.
bool finaliza()
{
    TelaVenda t = tela();
    t.tdesconto = m("10");
    t.totalapagar = m("75,3");
    t.codigocliente = QStringLiteral("15");
    t.tidzulpa = 42;
    return gravasaidas(t) && encerraemissao(t.tnum);
}

// The child: finishes the sale and dies at its statement number `corte` (none when 0), or
// tells how many statements it ran.
[[noreturn]] void filho(int corte)
{
    criageral();
    logado();
    MensageiroRoteiro roteiro;
    int vistas = 0;
    defineganchogravacao([&](const QString &) {
        if (++vistas == corte) ::raise(SIGKILL);
    });
    const bool fechou = finaliza();
    std::printf("%s%d\n", marca, vistas);
    std::fflush(nullptr);
    std::_Exit(fechou ? 0 : 3);
}

// Runs the child on the installation at hand; the statements it ran, or -1 when it was killed.
int rodafilho(int corte)
{
    delete geral; // the till is the child now
    geral = nullptr;
    const ProcessoFilho p =
        ::rodafilho(variavel, QString::number(corte), QStringLiteral("GravacaoVendaQueda.*"));
    if (p.morto()) return -1;
    const qsizetype i = p.impresso.indexOf(marca);
    if (!p.terminou || p.codigo != 0 || i < 0) {
        ADD_FAILURE() << "the sale was not finished: " << p.impresso.toStdString();
        return -2;
    }
    return p.impresso.mid(i + qsizetype(sizeof marca) - 1).trimmed().toInt();
}

// The next start: the sale screen's recovery, and the sale finished again when it is open.
void reinicia()
{
    criageral();
    logado();
    QString fechou;
    QString venda;
    leflag(QStringLiteral("fechoupdv"), fechou);
    leflag(QStringLiteral("numerovenda"), venda);
    if (fechou.trimmed() != QLatin1String("NAO")) return;
    // a sale recorded stays recorded: only the till's close over it is missing
    if (const int gravada = venda.trimmed().toInt(); gravada != 0 && vendaficagravada(gravada)) {
        ASSERT_TRUE(encerraemissao(gravada));
        return;
    }
    apagavendainterrompida(venda.trimmed().toInt());
    // the open sale is there to be finished again
    EXPECT_EQ(conta("pdv where numero=77"), 4);
    EXPECT_EQ(conta("formaspdv"), 3);
    ASSERT_TRUE(finaliza());
}

} // namespace

TEST(GravacaoVendaQueda, AStopAtAnyStatementNeverPostsTwiceNorLosesAnything)
{
    if (qEnvironmentVariableIsSet(variavel)) filho(qEnvironmentVariableIntValue(variavel));

    // the sale finished without a stop
    QStringList esperado;
    std::string saldo;
    int instrucoes = 0;
    {
        InstalacaoTeste inst;
        MensageiroRoteiro roteiro;
        preparaqueda();
        instrucoes = rodafilho(0);
        ASSERT_GT(instrucoes, 20);
        reinicia();
        esperado = apoioqueda::foto();
        saldo = apoioqueda::saldo(15);
        // stock moved once, the balance used once, the platform's debit and coupon once each,
        // marked to be sent, what the sale held gone
        ASSERT_EQ(saldo, "14,70");
        ASSERT_EQ(conta("extprod where historico<>'ESTOQUE INICIAL'"), 3);
        ASSERT_EQ(conta("pendplat"), 2);
        ASSERT_EQ(conta("pendplat where envia='SIM' and idpessoa=42 and ((operacao='cashback' "
                        "and vrabatimento=7) or (operacao='cupom' and ncupom='CUPOM5'))"),
                  2);
        ASSERT_EQ(conta("fec_saidas where ncupomdesconto='CUPOM5' and idpessoazulpa=42"), 1);
        // the half-recorded sale the flags named went with this one's recording
        ASSERT_EQ(conta("receber where nro_venda=6990"), 0);
        ASSERT_EQ(conta("fec_saidas"), 1);
        ASSERT_TRUE(roteiro.mensagens().empty());
    }
    for (int corte = 1; corte <= instrucoes; ++corte) {
        SCOPED_TRACE("stopped at statement " + std::to_string(corte));
        InstalacaoTeste inst;
        MensageiroRoteiro roteiro;
        preparaqueda();
        ASSERT_EQ(rodafilho(corte), -1);
        reinicia();
        EXPECT_EQ(apoioqueda::diferencas(esperado, apoioqueda::foto()), "");
        EXPECT_EQ(apoioqueda::saldo(15), saldo);
        EXPECT_TRUE(roteiro.mensagens().empty());
        if (HasFailure()) return;
    }
}
