// The real program opening the till's cash: the built till on the demo installation, on an X
// server of its own, by keys. F2, function 18, the manager's password, yes to the operation,
// the seller choice left with Esc, "&Inserir", 100,00 as the opening float, "&Salvar" and yes:
// the voucher at the printer, the float's row, its server copy queued; with the opening float
// required (PARAM170), F5 then opens the sale.
#include "programa.h"
#include "testsupport/diasdoteste.h"

#include <QDate>
#include <QFile>
#include <X11/keysym.h>
#include <gtest/gtest.h>

TEST(ProgramaCaixa, TheOpeningFloatByKeysThroughTheMenuOpensTheSale)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
    ASSERT_NO_FATAL_FAILURE(instalademo(inst));
    {
        BancoPrincipal banco(inst);
        // the voucher's port is the demo's own
        ASSERT_EQ(banco.executa({"update param2 set param170='TRUE'"}), QString());
    }
    ServidorX x(1366, 768);
    ASSERT_FALSE(x.display().isEmpty());
    {
        Programa p(inst.pasta(), x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(entra(p));

        ASSERT_NO_FATAL_FAILURE(funcao(p, "18"));
        // Whose float it is: nobody chosen, the operator's own.
        ASSERT_TRUE(p.espera(
            [](const Tela &t) {
                return t.modal() == "fvalida" &&
                       t.mostra("Escolha o Vendedor (Fechamento de caixa)");
            },
            "the seller choice"));
        p.tecla(XK_Escape, 2, 100);
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.modal() == "fcaixa"; }, "the cash form"));

        p.atalho(XK_Alt_L, XK_i);
        ASSERT_TRUE(p.esperafoco("tfundodecaixa", "fcaixa"));
        p.digita("100,00");
        p.tecla(XK_Tab);
        p.atalho(XK_Alt_L, XK_s);
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.mostra("Confirma o Suprimento do caixa ?"); },
                     "the question of the supply"));
        p.digita("s");
        ASSERT_TRUE(p.espera(
            [&](const Tela &) {
                QFile f(inst.arquivo("lpt1.txt"));
                return f.open(QIODevice::ReadOnly) && f.readAll().contains("VALOR: 100,00");
            },
            "the voucher"));

        // The cash form closes once the supply is saved; Esc leaves the menu, then F5 sells:
        // the float of today is there.
        ASSERT_TRUE(p.esperafoco("funcao", "funtef"));
        p.tecla(XK_Escape, 2, 100);
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.modal() == "-"; }, "the start-up form"));
        ASSERT_NO_FATAL_FAILURE(abrevenda(p));
        EXPECT_TRUE(p.foradatela.isEmpty()) << p.foradatela.join('\n').toStdString();
        p.processo().terminate();
        ASSERT_TRUE(p.processo().waitForFinished(15000));
    }

    QFile voucher(inst.arquivo("lpt1.txt"));
    ASSERT_TRUE(voucher.open(QIODevice::ReadOnly));
    const QByteArray texto = voucher.readAll();
    EXPECT_TRUE(texto.contains("        SUPRIMENTO DE CAIXA")) << texto.toStdString();
    BancoPrincipal banco(inst);
    EXPECT_EQ(banco.valor("select count(*) from fcaixa"), "1");
    EXPECT_EQ(banco.valor("select cast(fundodecaixa as integer)||' '||operador from fcaixa"),
              "100 G");
    // A till on its own database copies nothing to a server: the row keeps its code.
    EXPECT_EQ(banco.valor("select count(*) from fcaixa where numerodeordempdv=codigo"), "1");
    EXPECT_EQ(banco.valor("select data from fcaixa"), diadoteste().toString(Qt::ISODate));
}

// The cash movement form at the stores' screens, 1024x768 and 1366x768: every button's caption
// shows whole, drawn no wider than its button, as the form opens and once a record lookup has
// brought the buttons that move through the records found.
TEST(ProgramaCaixa, EveryCaptionOfTheCashFormShowsWhole)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    for (const auto &[largura, altura] : {std::pair{1024, 768}, std::pair{1366, 768}}) {
        SCOPED_TRACE(std::to_string(largura) + "x" + std::to_string(altura));
        InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
        ASSERT_NO_FATAL_FAILURE(instalademo(inst));
        {
            BancoPrincipal banco(inst);
            ASSERT_EQ(banco.executa({"update param set acesso60_4='True' where usuario='G'",
                                     "insert into fcaixa(codigo,data,hora,operador,sangria,"
                                     "historico) values(1,current_date,'09:00:00','G',10,"
                                     "'RETIRADA')"}),
                      QString());
        }
        ServidorX x(largura, altura);
        ASSERT_FALSE(x.display().isEmpty());
        Programa p(inst.pasta(), x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(entra(p));
        ASSERT_NO_FATAL_FAILURE(funcao(p, "2"));
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.modal() == "fcaixa"; }, "the cash form"));
        int medidas = 0;
        QStringList cortadas = p.tela().legendascortadas("fcaixa", &medidas);
        EXPECT_TRUE(cortadas.isEmpty()) << cortadas.join('\n').toStdString();
        EXPECT_GE(medidas, 6);

        // F2, the lookup's filter with nothing typed (every record), the notice left by Enter
        p.tecla(XK_F2);
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.modal() == "fconsulta"; }, "the lookup"));
        p.atalho(XK_Alt_L, XK_r);
        ASSERT_TRUE(p.espera(
            [](const Tela &t) {
                return t.mostra("Não há parâmetros para pesquisa! Vou trazer todos os registros");
            },
            "the notice of every record"));
        p.enter();
        ASSERT_TRUE(p.espera(
            [](const Tela &t) {
                return t.modal() == "fcaixa" && t.mostra("texto fcaixa TSpeedButton >|");
            },
            "the record found, with the buttons that move"));
        cortadas = p.tela().legendascortadas("fcaixa", &medidas);
        EXPECT_TRUE(cortadas.isEmpty()) << cortadas.join('\n').toStdString();
        EXPECT_GE(medidas, 10);
        EXPECT_TRUE(p.foradatela.isEmpty()) << p.foradatela.join('\n').toStdString();
        p.processo().terminate();
        ASSERT_TRUE(p.processo().waitForFinished(15000));
    }
}
