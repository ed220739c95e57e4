// A barcode scanner on the real program: each code's digits 5 to 12 ms apart and its Return 3
// to 6 ms after them, as a scanner sends them, the next code right after it. Every code lands whole, once,
// in the field it was meant for, and becomes one item at its own price.
#include "programa.h"
#include "testsupport/pseudoterminal.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace {

// The sale screen of a new sale holding what the test scanned, or a refusal on the way.
bool vendacom(const Tela &t, const QString &total)
{
    const bool nova = t.modal() == "fbalcora1" && !t.mostra("TOTAL PAGO");
    return (nova && t.mostra("totalpagar " + total)) || t.mostra("NÃO ENCONTRADO") ||
           t.modal() == "form_mensagens";
}

} // namespace

// The first code of each sale is scanned on the idle screen, which opens the sale screen with
// it; the second follows at once, or 100 to 300 ms later, while the screens change. The "4"
// that leaves the note's form is typed at a person's pace, the key held down a moment, and the
// first code scanned once the idle screen is up or already 60 to 350 ms after the "4". The
// mouse rests in the screen's corner, where no window of the till is once the sale screen
// goes: the keys typed between the two screens still reach the new one, and every sale holds
// the coffee and the milk, whole.
TEST(ProgramaLeitor, TwoCodesScannedAtOnceFromTheIdleScreenMakeEachSaleOfExactlyThoseTwo)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
    ASSERT_NO_FATAL_FAILURE(instalademo(inst));
    ServidorX x(1024, 768);
    ASSERT_FALSE(x.display().isEmpty());
    constexpr int vendas = 40;
    {
        Programa p(inst.pasta(), x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(entra(p));
        ASSERT_NO_FATAL_FAILURE(abrevenda(p));
        p.aponta(QPoint(2, 2));
        ASSERT_NO_FATAL_FAILURE(vendeduasitens(p));
        for (int venda = 1; venda <= vendas; ++venda) {
            ASSERT_TRUE(p.espera([](const Tela &t) { return t.modal() == "fgeranfce"; },
                                 "the emission form"))
                << "sale " << venda;
            // the operator's "4", held down 60 to 140 ms
            const int segura = 60 + venda % 5 * 20;
            if (venda % 2 == 0) {
                p.tecla(XK_4, 2, segura);
                ASSERT_TRUE(
                    p.espera([](const Tela &t) { return t.modal() == "fpdv2"; }, "the idle screen"))
                    << "sale " << venda;
            } else {
                p.tecla(XK_4, 60 + venda * 37 % 291, segura);
            }
            const int pausa = 5 + venda % 8;
            p.le("7890000010016", pausa);
            if (venda % 4 != 0) QThread::msleep(100 + venda * 53 % 201);
            p.le("7890000010047", pausa);
            ASSERT_TRUE(p.espera([](const Tela &t) { return vendacom(t, "24,39"); }, "the items"))
                << "sale " << venda;
            ASSERT_TRUE(vendacom(p.tela(), "24,39") && p.tela().modal() == "fbalcora1" &&
                        !p.tela().mostra("NÃO ENCONTRADO"))
                << "sale " << venda << ":\n"
                << p.tela().texto.toStdString();
            ASSERT_NO_FATAL_FAILURE(paga(p, "1", "50"));
        }
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.modal() == "fgeranfce"; }, "the emission form"));
        p.digita("4");
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.modal() == "fpdv2"; }, "the idle screen"));
        p.processo().terminate();
        ASSERT_TRUE(p.processo().waitForFinished(15000));
    }
    BancoPrincipal banco(inst);
    // the sale by keys, then each scanned one: exactly the coffee and the milk, at their prices
    EXPECT_EQ(banco.valor("select count(*) from fec_saidas"), QString::number(vendas + 1));
    EXPECT_EQ(banco.valor("select count(*) from saidas"), QString::number(2 * (vendas + 1)));
    EXPECT_EQ(banco.valor("select count(*) from (select numero from saidas group by numero "
                          "having count(*)<>2 or min(codigo_produto)<>'1' or "
                          "max(codigo_produto)<>'4' or sum(totalitem)<>24.39)"),
              "0");
}

// The banana is weighed by the operator ("Digite o Peso", no scale set up); a code scanned
// while the box waits is no weight: the box refuses it, says so and asks again, and nothing is
// recorded until the weight is typed, in full as the box shows it ("0,500"). The milk, scanned
// again after it, is its own item. A code scanned into the payment's amount is no amount
// either: refused at its own Enter, the amount asked again.
TEST(ProgramaLeitor, ACodeScannedIntoTheWeightOrTheAmountIsRefusedAndAskedAgain)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
    ASSERT_NO_FATAL_FAILURE(instalademo(inst));
    {
        BancoPrincipal banco(inst);
        ASSERT_EQ(banco.executa({"update produtos set capturabalanca='SIM' where codigo='5'"}),
                  QString());
    }
    ServidorX x(1024, 768);
    ASSERT_FALSE(x.display().isEmpty());
    {
        Programa p(inst.pasta(), x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(entra(p));
        ASSERT_NO_FATAL_FAILURE(abrevenda(p));
        p.le("7890000010054", 8);
        ASSERT_TRUE(p.espera(
            [](const Tela &t) {
                return t.mostra("Digite o Peso") && t.foco() == "tprecovenda fbalcora1" &&
                       t.mostra("tprecovenda 0,");
            },
            "the weight box"));
        p.le("7890000010047", 8);
        ASSERT_TRUE(p.espera(
            [](const Tela &t) {
                return t.modal() == "form_mensagens" || !t.mostra("totalpagar 0,00");
            },
            "the answer to the code"));
        const Tela recusa = p.tela();
        EXPECT_TRUE(recusa.mostra("Valor não aceito: chegaram mais dígitos do que o campo comporta "
                                  "(um código de barras lido nele?). Digite o peso novamente"))
            << recusa.texto.toStdString();
        ASSERT_NO_FATAL_FAILURE(entercaixa(p, "Digite o peso novamente"));
        ASSERT_TRUE(p.espera(
            [](const Tela &t) {
                return t.foco() == "tprecovenda fbalcora1" && t.mostra("tprecovenda 0,") &&
                       t.mostra("totalpagar 0,00");
            },
            "the weight asked again"));
        p.digita("0,500");
        p.enter();
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("totalpagar 3,49"); },
                             "the banana weighed"));
        p.le("7890000010047", 8);
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.mostra("totalpagar 8,98"); }, "the milk"));

        // cash: the coffee's code scanned into the amount has more digits than it holds, and
        // its own Enter has them refused, the amount asked again
        p.tecla(XK_F5);
        ASSERT_TRUE(p.esperafoco("tcodigopagamento", "fbalcora1"));
        p.digita("1");
        p.enter();
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("Recebendo"); }, "the amount"));
        p.le("7890000010016", 8);
        ASSERT_NO_FATAL_FAILURE(entercaixa(p, "Valor não aceito: chegaram mais dígitos"));
        ASSERT_TRUE(p.espera(
            [](const Tela &t) {
                return t.foco() == "tcodigopagamento fbalcora1" &&
                       t.mostra("tcodigopagamento 0,00") && t.mostra("Recebendo");
            },
            "the amount asked again"));
        p.digita("10");
        p.enter();
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.modal() == "fgeranfce"; }, "the emission form"));
        p.digita("4");
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.modal() == "fpdv2"; }, "the idle screen"));
        p.processo().terminate();
        ASSERT_TRUE(p.processo().waitForFinished(15000));
    }
    BancoPrincipal banco(inst);
    EXPECT_EQ(banco
                  .valor("select list(codigo_produto||' '||cast(quantidade*1000 as integer)||' '||"
                         "cast(totalitem*100 as integer), ', ') from (select * from saidas order "
                         "by nitem)")
                  .toStdString(),
              "5 500 349, 4 1000 549");
    EXPECT_EQ(banco
                  .valor("select cast(totalpagar*100 as integer)||' '||cast(troco*100 as "
                         "integer) from fec_saidas")
                  .toStdString(),
              "898 102");
}

// "4" pressed twice to leave the note's form: the second reaches the idle screen typed ahead of
// it, and no Enter follows it at once, as one would a scanned code: it is no code for the next
// sale. The next customer's Enter opens an empty sale; after another double "4", the code the
// scanner reads on the idle screen opens the sale with that item alone.
TEST(ProgramaLeitor, AKeyOfTheNotesFormPressedTwiceIsNoCodeForTheNextSale)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
    ASSERT_NO_FATAL_FAILURE(instalademo(inst));
    ServidorX x(1024, 768);
    ASSERT_FALSE(x.display().isEmpty());
    const auto saiduas = [](Programa &p) {
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.modal() == "fgeranfce"; }, "the emission form"));
        p.tecla(XK_4, 60);
        p.tecla(XK_4);
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.modal() == "fpdv2"; }, "the idle screen"));
        // the next customer comes to the till
        QThread::msleep(400);
    };
    {
        Programa p(inst.pasta(), x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(entra(p));
        ASSERT_NO_FATAL_FAILURE(abrevenda(p));
        ASSERT_NO_FATAL_FAILURE(vendeduasitens(p));
        ASSERT_NO_FATAL_FAILURE(saiduas(p));
        p.enter();
        ASSERT_TRUE(p.espera([](const Tela &t) { return vendacom(t, "0,00"); }, "an empty sale"));
        EXPECT_FALSE(p.tela().mostra("LEITE INTEGRAL")) << p.tela().texto.toStdString();
        p.le("7890000010016", 8);
        ASSERT_TRUE(p.espera([](const Tela &t) { return vendacom(t, "18,90"); }, "the coffee"));
        ASSERT_NO_FATAL_FAILURE(paga(p, "1", "20"));
        ASSERT_NO_FATAL_FAILURE(saiduas(p));
        p.le("7890000010016", 8);
        ASSERT_TRUE(p.espera([](const Tela &t) { return vendacom(t, "18,90"); }, "the coffee"));
        EXPECT_FALSE(p.tela().mostra("NÃO ENCONTRADO")) << p.tela().texto.toStdString();
        p.processo().terminate();
        ASSERT_TRUE(p.processo().waitForFinished(15000));
    }
    BancoPrincipal banco(inst);
    EXPECT_EQ(banco
                  .valor("select list(codigo_produto, ' ') from (select codigo_produto from "
                         "saidas order by numero, codigo_produto)")
                  .toStdString(),
              "1 4 1");
    EXPECT_EQ(banco.valor("select list(trim(descricao), ', ') from pdv").toStdString(),
              "CAFE TORRADO 500G");
}

// The operator leaves the note's form with "4" and scans the next customer's first product
// a moment later, before the form has told the "4" from the start of a scanned code: the
// code is the first key after the "4" and the rest of its burst, and it opens the next sale
// with that product, whole.
TEST(ProgramaLeitor, ACodeScannedRightAfterTheFourThatLeavesTheNotesFormOpensTheNextSale)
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
        ASSERT_NO_FATAL_FAILURE(vendeduasitens(p));
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.modal() == "fgeranfce"; }, "the emission form"));
        p.tecla(XK_4, 50);
        p.le("7890000010016", 8);
        ASSERT_TRUE(p.espera([](const Tela &t) { return vendacom(t, "18,90"); }, "the coffee"));
        EXPECT_FALSE(p.tela().mostra("NÃO ENCONTRADO")) << p.tela().texto.toStdString();
        p.processo().terminate();
        ASSERT_TRUE(p.processo().waitForFinished(15000));
    }
    BancoPrincipal banco(inst);
    EXPECT_EQ(banco.valor("select list(trim(descricao), ', ') from pdv").toStdString(),
              "CAFE TORRADO 500G");
}

// The note is authorised and its form still up when the next customer's codes are scanned:
// none of their digits is a key of the form (1 sends the note, 2 and 3 print, 4 leaves), and
// nothing of them reaches the next sale. The operator's own "4" then leaves, and the next
// customer's Enter opens an empty sale.
TEST(ProgramaLeitor, CodesScannedAtTheNotesFormAreNoKeysOfItNorItemsOfTheNextSale)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    Emissao e;
    ASSERT_NO_FATAL_FAILURE(e.prepara());
    const QString impresso = e.inst.arquivo("nfce.txt");
    {
        Programa p(e.inst.pasta(), e.x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(entra(p));
        ASSERT_NO_FATAL_FAILURE(abrevenda(p));
        ASSERT_NO_FATAL_FAILURE(vendeduasitens(p));
        ASSERT_NO_FATAL_FAILURE(esperaaceita(p, "the authorised note"));
        QFile::remove(impresso);
        // the coffee's box (its code behind a 4), and a code holding each of the form's digits
        for (const char *codigo : {"47890000010016", "7891234000015"}) {
            p.le(QString::fromLatin1(codigo), 8);
            ASSERT_TRUE(p.ocioso("the code handled"));
            ASSERT_TRUE(p.espera([](const Tela &t) { return t.ocioso("fgeranfce"); },
                                 "the form with nothing under way"));
            const Tela t = p.tela();
            EXPECT_TRUE(t.modal() == "fgeranfce" && t.mostra("NFC-e Aceita") &&
                        t.mostra(QString::fromLatin1(codigo) + " lido e não registrado"))
                << codigo << ":\n"
                << t.texto.toStdString();
        }
        EXPECT_EQ(e.sefaz.notas().size(), 1u);
        EXPECT_FALSE(QFile::exists(impresso));
        p.digita("4");
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.modal() == "fpdv2"; }, "the idle screen"));
        QThread::msleep(400);
        p.enter();
        ASSERT_TRUE(p.espera([](const Tela &t) { return vendacom(t, "0,00"); }, "an empty sale"));
        EXPECT_TRUE(p.tela().modal() == "fbalcora1" && !p.tela().mostra("CAFE TORRADO 500G"))
            << p.tela().texto.toStdString();
        p.processo().terminate();
        ASSERT_TRUE(p.processo().waitForFinished(15000));
    }
    EXPECT_EQ(e.sefaz.notas().size(), 1u);
    EXPECT_FALSE(QFile::exists(impresso));
    BancoPrincipal banco(e.inst);
    EXPECT_EQ(banco.valor("select count(*) from fec_nota"), "1");
    EXPECT_EQ(banco.valor("select count(*) from saidas"), "2");
    EXPECT_EQ(banco.valor("select count(*) from pdv"), "0");
}

namespace {

// Statements on a database of the test's MariaDB server; the error's text, empty when they ran.
QString noservidor(const ServidorMysql &s, const QString &banco, const QStringList &comandos)
{
    QString falha;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QMYSQL", "leitor-servidor");
        db.setHostName(s.host);
        db.setPort(s.porta);
        db.setUserName(s.usuario);
        db.setPassword(s.senha);
        db.setDatabaseName(banco);
        if (!db.open()) falha = db.lastError().text();
        for (const QString &sql : comandos) {
            QSqlQuery q(db);
            if (falha.isEmpty() && !q.exec(sql)) falha = q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("leitor-servidor");
    return falha;
}

} // namespace

// A serial barcode reader and the back office's stock check (PARAM171) on a server whose stock
// table another session holds for a while: the coffee, read while the rice's check waits, waits
// for the rice to be recorded and then is its own item at its own price. A code read during the
// payment is refused and told, and the payment goes on.
TEST(ProgramaLeitor, ASerialReadersCodeWaitsForTheItemBeforeItAndOneReadInThePaymentIsRefused)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "no MariaDB server for this run";
    PseudoTerminal leitor;
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
    ASSERT_NO_FATAL_FAILURE(instalademo(inst));
    const ServidorMysql servidor = ServidorMysql::doAmbiente();
    BancoMysqlTeste banco(QStringLiteral("balcoraleitor"));
    servidor.criabanco(banco.nome);
    ASSERT_EQ(
        noservidor(servidor, banco.nome,
                   {"create table estoque (codigo varchar(20), codloja integer, estoque "
                    "double)",
                    "insert into estoque values ('1', 1, 100), ('2', 1, 100), ('4', 1, 100)"}),
        QString());
    inst.escreve("pdv.ini", "(" + cifra(servidor.host) + ")[" + cifra(banco.nome) + "]|" +
                                cifra(servidor.usuario) + "|{" + cifra(servidor.senha) + "}#" +
                                cifra(QString::number(servidor.porta)) + "#");
    inst.escreve("portas.ini", "[PORTAS]\r\nLPT1=c:\\duvela\\lpt1.txt\r\nCOM2=" + leitor.escravo());
    {
        BancoPrincipal principal(inst);
        ASSERT_EQ(principal.executa({"update param2 set param171='TRUE', portaleitor='COM2', "
                                     "velocidadeleitor='9600', databitsleitor='8', "
                                     "controleleitor='NENHUM', paridadeleitor='NONE', "
                                     "stopbitsleitor='1' where codigo=1"}),
                  QString());
    }
    ServidorX x(1024, 768);
    ASSERT_FALSE(x.display().isEmpty());
    {
        Programa p(inst.pasta(), x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(entra(p));
        ASSERT_NO_FATAL_FAILURE(abrevenda(p));
        {
            TabelaPresa presa(servidor, banco.nome, QStringLiteral("estoque"));
            leitor.escreve("7890000010023\r");
            ASSERT_TRUE(
                p.espera([](const Tela &t) { return t.mostra("Aguardando o servidor... 1 s"); },
                         "the rice's stock check waiting"));
            leitor.escreve("7890000010016\r");
            ASSERT_TRUE(
                p.espera([](const Tela &t) { return t.mostra("Aguardando o servidor... 2 s"); },
                         "the check still waiting"));
        }
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("totalpagar 46,40"); },
                             "the rice and the coffee"));
        p.tecla(XK_F5);
        ASSERT_TRUE(p.esperafoco("tcodigopagamento", "fbalcora1"));
        p.digita("1");
        p.enter();
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("Recebendo"); },
                             "the amount of the line"));
        leitor.escreve("7890000010047\r");
        ASSERT_NO_FATAL_FAILURE(entercaixa(p, "7890000010047 lido pelo leitor e não registrado: a "
                                              "venda está no pagamento"));
        ASSERT_TRUE(p.espera(
            [](const Tela &t) {
                return t.foco() == "tcodigopagamento fbalcora1" && t.mostra("Recebendo") &&
                       t.mostra("totalpagar 46,40");
            },
            "the payment going on"));
        p.digita("50");
        p.enter();
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.modal() == "fgeranfce"; }, "the emission form"));
        p.digita("4");
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.modal() == "fpdv2"; }, "the idle screen"));
        p.processo().terminate();
        ASSERT_TRUE(p.processo().waitForFinished(15000));
    }
    BancoPrincipal principal(inst);
    EXPECT_EQ(principal
                  .valor("select list(codigo_produto||' '||cast(totalitem*100 as integer), ', ') "
                         "from (select * from saidas order by codigo_produto)")
                  .toStdString(),
              "1 1890, 2 2750");
    EXPECT_EQ(principal.valor("select cast(totalpagar*100 as integer) from fec_saidas"), "4640");
}
