// A person's keys and a scanner's codes on the real program, told apart by the time between
// keys: a scanner sends a code's digits a few milliseconds apart and its Return 3 to 6 ms after
// the last digit; a person types 100 ms to a second apart. A person's keys are kept whole at
// any pace; a scanner's code goes only where a code can go, and answers no box.
#include "programa.h"

#include <QThread>
#include <X11/keysym.h>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>

namespace {

// A new sale's screen (the last sale's figures gone) with the total given.
bool vendanova(const Tela &t, const QString &total)
{
    return t.modal() == "fbalcora1" && !t.mostra("TOTAL PAGO") && t.mostra("totalpagar " + total);
}

// The sale screen of a new sale, whatever it holds, or a refusal on the way.
bool novavenda(const Tela &t)
{
    return (t.modal() == "fbalcora1" && !t.mostra("TOTAL PAGO") &&
            t.foco() == "tcodigo fbalcora1") ||
           t.mostra("NÃO ENCONTRADO") || t.modal() == "form_mensagens";
}

// The idle screen is up and takes the keys as typed at it.
bool ocioso(const Tela &t)
{
    return t.modal() == "fpdv2" && t.linha("entrada") == "fpdv2";
}

// Cash for the sale on the screen; ends at the emission form.
void pagaemdinheiro(Programa &p)
{
    ASSERT_NO_FATAL_FAILURE(paga(p, "1", "50"));
    ASSERT_TRUE(
        p.espera([](const Tela &t) { return t.modal() == "fgeranfce"; }, "the emission form"));
}

// The products of each sale, in order, one sale a line.
QString vendas(BancoPrincipal &banco)
{
    return banco.valor("select list(itens, ' | ') from (select numero, list(trim(codigo_produto), "
                       "' ') as itens from (select numero, codigo_produto from saidas order by "
                       "numero, nitem) group by numero order by numero)");
}

} // namespace

// The idle screen keeps a person's code whole whatever the pause between its keys, just shown
// or up a while; a key of the note's form pressed twice is typed before the idle screen shows
// and is no code, whatever the gap to the Enter that follows; a code scanned at the note's
// form before its "1" sends nothing.
TEST(ProgramaTeclas, APersonsKeysAreKeptWholeAndAKeyTypedBeforeTheIdleScreenIsNoItem)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
    ASSERT_NO_FATAL_FAILURE(instalademo(inst));
    {
        BancoPrincipal banco(inst);
        ASSERT_EQ(banco.executa({"insert into produtos(codigo,descricao,descricaonf,unidade,"
                                 "marca,codigo_barra,grupo,subgrupo,produto_servico,prcusto,"
                                 "prvenda,prvendapdv,icms_saida,estoque,origem_mercadoria,"
                                 "situacao_tributaria,cfop,codigoncm,baixaestoque,ativo,"
                                 "dt_cadastro) select '23','OLEO DE SOJA 900ML','OLEO DE SOJA "
                                 "900ML',unidade,marca,'7890000010238',grupo,subgrupo,"
                                 "produto_servico,1.80,3.00,3.00,icms_saida,estoque,"
                                 "origem_mercadoria,situacao_tributaria,cfop,codigoncm,"
                                 "baixaestoque,ativo,dt_cadastro from produtos where codigo='2'"}),
                  QString());
    }
    ServidorX x(1024, 768);
    ASSERT_FALSE(x.display().isEmpty());
    QStringList esperadas{"1"};
    {
        Programa p(inst.pasta(), x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(entra(p));
        ASSERT_NO_FATAL_FAILURE(abrevenda(p));
        p.le("7890000010016");
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.mostra("totalpagar 18,90"); }, "the coffee"));
        ASSERT_NO_FATAL_FAILURE(pagaemdinheiro(p));

        // a code scanned at the note's form while it waits for its "1"
        p.le("7890000010016");
        ASSERT_TRUE(p.ocioso("the code handled"));
        {
            const Tela t = p.tela();
            EXPECT_TRUE(t.modal() == "fgeranfce" && t.mostra("1) Gerar")) << t.texto.toStdString();
        }
        {
            BancoPrincipal banco(inst);
            EXPECT_EQ(banco.valor("select coalesce(situacaonfe,'') from fec_nota"), "");
        }

        // "4" twice, then Enter after a person's pause: an empty sale, then the coffee
        for (const int segundo : {80, 150}) {
            for (const int pausa : {100, 250, 400, 800}) {
                SCOPED_TRACE(testing::Message()
                             << "4, " << segundo << " ms, 4, " << pausa << " ms, Enter");
                p.tecla(XK_4, segundo);
                p.tecla(XK_4, pausa);
                p.enter();
                ASSERT_TRUE(p.espera(novavenda, "the next sale"));
                EXPECT_TRUE(vendanova(p.tela(), "0,00")) << p.tela().texto.toStdString();
                p.le("7890000010016");
                ASSERT_TRUE(p.espera([](const Tela &t) { return vendanova(t, "18,90"); },
                                     "the coffee alone"));
                esperadas << "1";
                ASSERT_NO_FATAL_FAILURE(pagaemdinheiro(p));
            }
        }

        // "2" and "3" typed on the idle screen, just shown or up a second, a pause between
        for (const bool recente : {true, false}) {
            for (const int pausa : {100, 400, 900}) {
                SCOPED_TRACE(testing::Message() << (recente ? "just shown, " : "up a second, ")
                                                << pausa << " ms between 2 and 3");
                p.digita("4");
                ASSERT_TRUE(p.espera(ocioso, "the idle screen"));
                if (!recente) QThread::msleep(1000);
                p.tecla(XK_2, pausa);
                p.tecla(XK_3, 150);
                p.enter();
                ASSERT_TRUE(p.espera(novavenda, "the next sale"));
                EXPECT_TRUE(vendanova(p.tela(), "3,00")) << p.tela().texto.toStdString();
                esperadas << "23";
                ASSERT_NO_FATAL_FAILURE(pagaemdinheiro(p));
            }
        }
        p.digita("4");
        ASSERT_TRUE(p.espera(ocioso, "the idle screen"));
        p.processo().terminate();
        ASSERT_TRUE(p.processo().waitForFinished(15000));
    }
    BancoPrincipal banco(inst);
    EXPECT_EQ(vendas(banco).toStdString(), esperadas.join(" | ").toStdString());
    EXPECT_EQ(banco.valor("select count(*) from fec_nota where coalesce(situacaonfe,'')<>''"), "0");
}

// A code scanned over a box answers nothing and closes nothing: the error box and the notice
// of the quantity box, and the question of contingency the note's form asks when the authority
// is silent, stay until the operator answers them, and say the code was not taken; the item is
// not registered. The operator's answer then acts: the quantity, the item, "no" to contingency.
TEST(ProgramaTeclas, ACodeScannedOverABoxAnswersNothingAndIsTold)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    Emissao e;
    ASSERT_NO_FATAL_FAILURE(e.prepara());
    e.sefaz.proxima(QStringLiteral("autorizacao"), {SefazTeste::Tipo::TempoEsgotado, 0, {}, 1});
    const auto sobre = [](Programa &p, const char *caixa) {
        p.le("7890000010047");
        ASSERT_TRUE(p.ocioso("the code handled"));
        const Tela t = p.tela();
        EXPECT_TRUE(t.modal() == "form_mensagens" && t.mostra(caixa) &&
                    t.mostra("7890000010047 lido e não registrado"))
            << caixa << ":\n"
            << t.texto.toStdString();
        EXPECT_FALSE(t.mostra("LEITE")) << t.texto.toStdString();
    };
    {
        Programa p(e.inst.pasta(), e.x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(entra(p));
        ASSERT_NO_FATAL_FAILURE(abrevenda(p));
        // the quantity box: Enter on no quantity is an error, a letter a notice
        p.digita("*");
        ASSERT_TRUE(p.esperafoco("tprecovenda", "fbalcora1"));
        p.digita("0");
        p.enter();
        ASSERT_TRUE(p.espera(
            [](const Tela &t) {
                return t.modal() == "form_mensagens" && t.mostra("Valor inválido");
            },
            "the error box"));
        ASSERT_NO_FATAL_FAILURE(sobre(p, "Valor inválido"));
        ASSERT_NO_FATAL_FAILURE(entercaixa(p, "Valor inválido"));
        ASSERT_TRUE(p.esperafoco("tprecovenda", "fbalcora1"));
        p.digita("x");
        ASSERT_TRUE(p.espera(
            [](const Tela &t) {
                return t.modal() == "form_mensagens" && t.mostra("aceita somente números");
            },
            "the notice"));
        ASSERT_NO_FATAL_FAILURE(sobre(p, "aceita somente números"));
        ASSERT_NO_FATAL_FAILURE(entercaixa(p, "aceita somente números"));
        ASSERT_TRUE(p.esperafoco("tprecovenda", "fbalcora1"));
        p.digita("2");
        p.enter();
        ASSERT_TRUE(p.esperafoco("tcodigo", "fbalcora1"));
        p.le("7890000010016");
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.mostra("totalpagar 37,80"); }, "two coffees"));
        ASSERT_NO_FATAL_FAILURE(paga(p, "1", "50"));
        // the authority says nothing; the form offers contingency
        ASSERT_TRUE(p.espera(
            [](const Tela &t) {
                return t.modal() == "form_mensagens" && t.mostra("Deseja entrar em modo cont");
            },
            "the offer of contingency"));
        ASSERT_NO_FATAL_FAILURE(sobre(p, "Deseja entrar em modo cont"));
        p.digita("n");
        ASSERT_TRUE(p.espera(
            [](const Tela &t) {
                return t.modal() == "fgeranfce" && !t.mostra("Deseja entrar em modo cont");
            },
            "the question answered"));
        p.processo().terminate();
        ASSERT_TRUE(p.processo().waitForFinished(15000));
    }
    // the two coffees typed, no milk; the note still to be sent normally, in no contingency
    BancoPrincipal banco(e.inst);
    EXPECT_EQ(vendas(banco).toStdString(), "1");
    EXPECT_EQ(banco.valor("select cast(quantidade as integer) from saidas"), "2");
    EXPECT_EQ(banco.valor("select tipoemissao from fec_nota").toStdString(), "NORMAL");
}

// A code scanned into Ctrl P's list of past sales while a sale is open: the list searches for
// it and says it found nothing; once the operator has read that, the keys are the list's again,
// and Esc leaves it, leaving nothing drawn over the sale, whose figures show through its
// payment.
TEST(ProgramaTeclas, ACodeScannedIntoThePastSalesListLeavesTheKeysWithTheList)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
    ASSERT_NO_FATAL_FAILURE(instalademo(inst));
    ServidorX x(1024, 768);
    ASSERT_FALSE(x.display().isEmpty());
    {
        Programa p(inst.pasta(), x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(entra(p));
        ASSERT_NO_FATAL_FAILURE(abrevenda(p));
        p.le("7890000010016");
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.mostra("totalpagar 18,90"); }, "the coffee"));
        p.atalho(XK_Control_L, XK_p);
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.ativa() == "fconsulta"; },
                             "the list of past sales"));
        p.le("7890000010047");
        ASSERT_NO_FATAL_FAILURE(entercaixa(p, "Não achei registros"));
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.ativa() == "fconsulta"; },
                             "the list taking the keys again"));
        p.tecla(XK_Escape);
        ASSERT_TRUE(p.espera(
            [](const Tela &t) {
                return t.janela("fconsulta").isEmpty() && t.ativa() == "fbalcora1";
            },
            "the list gone"));
        p.tecla(XK_F5);
        ASSERT_TRUE(p.esperafoco("tcodigopagamento", "fbalcora1"));
        const Tela t = p.tela();
        EXPECT_TRUE(t.janela("fconsulta").isEmpty() && t.mostra("totalpagar 18,90"))
            << t.texto.toStdString();
        p.processo().terminate();
        ASSERT_TRUE(p.processo().waitForFinished(15000));
    }
    BancoPrincipal banco(inst);
    EXPECT_EQ(banco.valor("select list(trim(descricao), ', ') from pdv").toStdString(),
              "CAFE TORRADO 500G");
}

namespace {

// A person's keys: each followed by a pause of 100 ms to a second, never the same twice running.
void pessoa(Programa &p, const QString &texto)
{
    static const int pausas[] = {100, 400, 1000, 250, 700};
    static int vez = 0;
    for (const QChar c : texto)
        p.tecla(c == u',' ? XK_comma : c.unicode(), pausas[vez++ % std::size(pausas)]);
}

// The sale screen's code field takes the keys again, the total no longer `antes`.
bool itemnovo(const Tela &t, const QString &antes)
{
    return t.modal() == "fbalcora1" && t.foco() == "tcodigo fbalcora1" &&
           !t.mostra("totalpagar " + antes);
}

} // namespace

// Each window of the sale's road, one after another in one sale: a scanner's code where no code
// can go (the quantity, the price, the item's discount, the payment's method, the question to
// leave) is refused with a message and answers nothing, and the operator's own keys, typed with
// pauses of 100 ms to a second, are then taken whole.
TEST(ProgramaTeclas, EveryWindowOfTheSaleTakesAPersonsKeysWholeAndNoScannedCode)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
    ASSERT_NO_FATAL_FAILURE(instalademo(inst));
    {
        BancoPrincipal banco(inst);
        ASSERT_EQ(banco.executa({"update param2 set PARAM204='TRUE'",
                                 "update produtos set capturabalanca='SIM' where codigo='5'",
                                 "insert into produtos(codigo,descricao,descricaonf,unidade,"
                                 "marca,codigo_barra,grupo,subgrupo,produto_servico,prcusto,"
                                 "prvenda,prvendapdv,icms_saida,estoque,origem_mercadoria,"
                                 "situacao_tributaria,cfop,codigoncm,baixaestoque,ativo,"
                                 "dt_cadastro) select '24','PAO CASEIRO','PAO CASEIRO',unidade,"
                                 "marca,'7890000010245',grupo,subgrupo,produto_servico,0,0,0,"
                                 "icms_saida,estoque,origem_mercadoria,situacao_tributaria,cfop,"
                                 "codigoncm,baixaestoque,ativo,dt_cadastro from produtos where "
                                 "codigo='2'"}),
                  QString());
    }
    ServidorX x(1024, 768);
    ASSERT_FALSE(x.display().isEmpty());
    // The code scanned where no code goes: a box that says so, answered by the operator's Enter,
    // and the window it came over still asking.
    const auto recusa = [](Programa &p, const char *caixa,
                           const std::function<bool(const Tela &)> &ainda, const char *oque) {
        p.le("7890000010047");
        ASSERT_NO_FATAL_FAILURE(entercaixa(p, caixa));
        ASSERT_TRUE(p.espera(ainda, oque));
    };
    {
        Programa p(inst.pasta(), x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(entra(p));
        ASSERT_NO_FATAL_FAILURE(abrevenda(p));

        // the code field: the milk by its code typed, the coffee scanned
        pessoa(p, "4");
        p.enter();
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.mostra("totalpagar 5,49"); }, "the milk"));
        p.le("7890000010016");
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.mostra("totalpagar 24,39"); }, "the coffee"));

        // the quantity: three milks
        p.digita("*");
        const auto quantidade = [](const Tela &t) {
            return t.foco() == "tprecovenda fbalcora1" && t.modal() == "fbalcora1";
        };
        ASSERT_TRUE(p.espera(quantidade, "the quantity"));
        ASSERT_NO_FATAL_FAILURE(recusa(p, "Valor não aceito", quantidade, "the quantity again"));
        pessoa(p, "3");
        p.enter();
        ASSERT_TRUE(p.esperafoco("tcodigo", "fbalcora1"));
        pessoa(p, "4");
        p.enter();
        ASSERT_TRUE(p.espera([](const Tela &t) { return itemnovo(t, "24,39"); }, "three milks"));

        // the weight, typed in full: 0,750 kg of banana
        pessoa(p, "5");
        p.enter();
        const auto peso = [](const Tela &t) {
            return t.mostra("Digite o Peso") && t.foco() == "tprecovenda fbalcora1" &&
                   t.modal() == "fbalcora1";
        };
        ASSERT_TRUE(p.espera(peso, "the weight"));
        ASSERT_NO_FATAL_FAILURE(recusa(p, "Valor não aceito", peso, "the weight again"));
        pessoa(p, "0,750");
        p.enter();
        ASSERT_TRUE(p.espera([](const Tela &t) { return itemnovo(t, "40,86"); }, "the banana"));

        // the price of the bread, which has none: 2,50
        pessoa(p, "24");
        p.enter();
        const auto preco = [](const Tela &t) {
            return t.mostra("Digite o Preço") && t.foco() == "tprecovenda fbalcora1" &&
                   t.modal() == "fbalcora1";
        };
        ASSERT_TRUE(p.espera(preco, "the price"));
        ASSERT_NO_FATAL_FAILURE(recusa(p, "Valor não aceito", preco, "the price again"));
        const QString total = p.tela().texto.section("totalpagar ", 1, 1).section('\n', 0, 0);
        pessoa(p, "2,50");
        p.enter();
        ASSERT_TRUE(p.espera([&](const Tela &t) { return itemnovo(t, total); }, "the bread"));

        // the discount of the next item, Ctrl F: the operator's 10 % is then offered to the
        // coffee, which takes no discount
        p.atalho(XK_Control_L, XK_f);
        const auto desconto = [](const Tela &t) {
            return t.modal() == "fdespdv" && t.foco() == "TEvNumEdit fdespdv";
        };
        ASSERT_TRUE(p.espera(desconto, "the item's discount"));
        ASSERT_NO_FATAL_FAILURE(recusa(p, "Valor não aceito", desconto, "the discount again"));
        pessoa(p, "10");
        p.enter();
        ASSERT_TRUE(p.esperafoco("tcodigo", "fbalcora1"));
        const QString semcafe = p.tela().texto.section("totalpagar ", 1, 1).section('\n', 0, 0);
        p.le("7890000010016");
        ASSERT_NO_FATAL_FAILURE(entercaixa(
            p, "Este produto não aceita desconto: o desconto de 10,00% não foi aplicado"));
        ASSERT_TRUE(p.espera([&](const Tela &t) { return itemnovo(t, semcafe); }, "the coffee"));

        // the payment: the method and the amount
        p.tecla(XK_F5);
        const auto forma = [](const Tela &t) {
            return t.foco() == "tcodigopagamento fbalcora1" && t.modal() == "fbalcora1" &&
                   t.mostra("Cod.Pagto") && t.mostra("totalpagar 67,49");
        };
        ASSERT_TRUE(p.espera(forma, "the method"));
        ASSERT_NO_FATAL_FAILURE(recusa(p, "Valor não aceito", forma, "the method again"));
        pessoa(p, "1");
        p.enter();
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("DINHEIRO"); }, "the amount"));
        pessoa(p, "100");
        p.enter();
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.modal() == "fgeranfce"; }, "the note's form"));

        // the note's form left by the operator's 4; the question to leave the idle screen
        pessoa(p, "4");
        ASSERT_TRUE(p.espera(ocioso, "the idle screen"));
        p.tecla(XK_Escape, 400);
        const auto sair = [](const Tela &t) {
            return t.modal() == "form_mensagens" && t.mostra("Confirma a Sa");
        };
        ASSERT_TRUE(p.espera(sair, "the question to leave"));
        p.le("7890000010047");
        ASSERT_TRUE(p.ocioso("the code handled"));
        EXPECT_TRUE(sair(p.tela()) && p.tela().mostra("7890000010047 lido e não registrado"))
            << p.tela().texto.toStdString();
        pessoa(p, "n");
        ASSERT_TRUE(p.espera([](const Tela &t) { return !t.mostra("Confirma a Sa"); },
                             "the question answered"));
        ASSERT_TRUE(p.ocioso("the answer handled"));
        EXPECT_EQ(p.processo().state(), QProcess::Running);
        p.processo().terminate();
        ASSERT_TRUE(p.processo().waitForFinished(15000));
    }
    BancoPrincipal banco(inst);
    EXPECT_EQ(banco
                  .valor("select list(trim(codigo_produto)||' '||cast(quantidade*1000 as integer)"
                         "||' '||cast(totalitem*100 as integer), ', ') from (select * from saidas "
                         "order by nitem)")
                  .toStdString(),
              "4 1000 549, 1 1000 1890, 4 3000 1647, 5 750 523, 24 1000 250, 1 1000 1890");
}
