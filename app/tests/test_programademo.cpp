// The demo as a newcomer runs it: the installation scripts/demo.sh makes for scripts/run.sh in a
// folder of its own, the built program on an X server of its own, and exactly the keys the
// README gives, none more. The first sale as user G: the note, numbered by the store's
// homologation counter, stored signed in contingency (no authority is reachable: the demo has
// no internet check address, which the till says once at the login), valid against the schema,
// and its receipt, printed by itself to the PDF printer, carrying the note's QR code and the
// note's additional texts each on its own line. Then the cashier's day: three sales whose stock
// the till posts itself, and the blind closing of the cash counted.
#include "platform/nfe/sefaz.h"
#include "platform/nfe/validacao.h"
#include "programa.h"
#include "testsupport/caminhosteste.h"
#include "testsupport/certificadosteste.h"
#include "testsupport/sefazteste.h"

#include <QDate>
#include <QFileInfo>
#include <QThread>
#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace {

QByteArray conteudo(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The demo installation scripts/run.sh makes in a folder that does not exist yet.
void fazdemo(const QString &demo)
{
    QProcess script;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert("BALCORA_MODELOS", QFileInfo(InstalacaoTeste::modelo("s.fdb")).absolutePath());
    script.setProcessEnvironment(ambiente);
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(caminhosteste::fonte(QStringLiteral("scripts/demo.sh")), {demo});
    ASSERT_TRUE(script.waitForFinished(120000));
    ASSERT_EQ(script.exitCode(), 0) << script.readAll().toStdString();
}

// The login as the README has it: the user, Enter, the password, Enter, each typed over what
// the field holds; then Enter on the till's notice that no internet check address is set.
void loginreadme(Programa &p, const QString &usuario, const QString &senha)
{
    ASSERT_TRUE(p.esperafoco("usuario", "fbalcora"));
    p.digita(usuario);
    p.enter();
    ASSERT_TRUE(p.esperafoco("senha", "fbalcora"));
    p.digita(senha);
    p.enter();
    ASSERT_TRUE(p.espera(
        [](const Tela &t) {
            return t.modal() == "form_mensagens" &&
                   t.mostra("não há endereço para testar a internet");
        },
        "the notice of the missing internet check"));
    p.enter();
    ASSERT_TRUE(p.espera([](const Tela &t) { return t.logado() && t.modal() == "-"; },
                         "the store in the status bar"));
}

// A code and Enter on the sale screen (or on the idle screen, for the next sale): the total
// the item brings it to shows.
void registra(Programa &p, const QString &codigo, const QString &total)
{
    p.digita(codigo);
    p.enter();
    ASSERT_TRUE(p.espera([&](const Tela &t) { return t.mostra("totalpagar " + total); },
                         qPrintable("the total " + total)));
}

// The emission form of a closed sale: "1", and "S" to the question of contingency when it
// comes (the first sale of the run); the receipt printed by itself, then "4" to the idle screen.
void emite(Programa &p, const QString &cupom, bool pergunta)
{
    ASSERT_TRUE(
        p.espera([](const Tela &t) { return t.modal() == "fgeranfce"; }, "the emission form"));
    QFile::remove(cupom);
    p.digita("1");
    if (pergunta) {
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("Internet não foi detectada!"); },
                             "the question of contingency"));
        p.digita("S");
    }
    ASSERT_TRUE(p.espera(
        [&](const Tela &t) { return t.modal() == "fgeranfce" && QFileInfo(cupom).size() > 0; },
        "the receipt printed"));
    p.digita("4");
    ASSERT_TRUE(p.espera([](const Tela &t) { return t.modal() == "fpdv2"; }, "the idle screen"));
}

} // namespace

TEST(ProgramaDemo, TheReadmeKeysIssueTheFirstSaleInContingencyWithItsReceiptAndQrCode)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
    const QString demo = inst.arquivo("demo");
    ASSERT_NO_FATAL_FAILURE(fazdemo(demo));
    ServidorX x(1024, 768);
    ASSERT_FALSE(x.display().isEmpty());
    {
        Programa p(demo, x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(loginreadme(p, "G", "S"));
        ASSERT_NO_FATAL_FAILURE(abrevenda(p));
        ASSERT_NO_FATAL_FAILURE(registra(p, "7890000010016", "18,90"));
        // scripts/screenshot.sh: the README's picture of the sale screen
        if (qEnvironmentVariableIsSet("BALCORA_CAPTURA")) {
            QThread::msleep(500);
            EXPECT_TRUE(p.captura(qEnvironmentVariable("BALCORA_CAPTURA")));
        }
        ASSERT_NO_FATAL_FAILURE(paga(p, "1", "20"));
        ASSERT_NO_FATAL_FAILURE(emite(p, demo + "/cupom.pdf", true));
        // Esc on the idle screen and Enter leave selling; Esc and Enter leave the till.
        p.tecla(XK_Escape);
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("Confirma a Saída ?"); },
                             "the question to leave selling"));
        p.enter();
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.modal() == "-"; }, "the start-up form"));
        // The emission form's question put the till in contingency: the start-up form's line
        // says so, and offers to leave it.
        EXPECT_TRUE(p.tela().mostra("texto fbalcora bcontigencia <F12> - Sair do modo Contigência "
                                    "(Emissão de NFC-e Normal)"));
        ASSERT_NO_FATAL_FAILURE(sai(p));
        ASSERT_TRUE(p.processo().waitForFinished(15000));
        EXPECT_EQ(p.processo().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.processo().exitCode(), 0);
    }
    BancoPrincipal banco(demo + "/duvel.fdb");
    EXPECT_EQ(banco.valor("select tipoemissao||' '||modelo||' '||nronotafe from fec_nota"),
              "CONTIGENCIA 65 1");
    EXPECT_EQ(banco.valor("select nnotatestenfce from lojas"), "1");
    QString nome = banco.valor("select caminhonfe from fec_nota");
    nome.replace(QLatin1String("c:\\duvela\\"), QString(), Qt::CaseInsensitive)
        .replace(u'\\', u'/');
    const QByteArray nota = conteudo(demo + "/" + nome);
    ASSERT_FALSE(nota.isEmpty()) << nome.toStdString();
    const QByteArray ide = nfe::elementoxml(nota, "ide");
    EXPECT_EQ(nfe::textoxml(ide, "tpAmb") + nfe::textoxml(ide, "tpEmis"), "29");
    EXPECT_EQ(nfe::textoxml(nota, "xProd"),
              "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
    EXPECT_EQ(nfe::validaxml(nota, caminhosteste::esquemasfiscais() + "/PL_010_V1.30",
                             QStringLiteral("nfe_v4.00.xsd")),
              QStringList());
    EXPECT_EQ(verificaxmlsec1(nota, conteudo(demo + "/certificado/demo.pem")), QString());
    const QString qr = nfe::textoxml(nota, "qrCode");
    EXPECT_FALSE(qr.isEmpty());
    EXPECT_EQ(qrcodepdf(demo + "/cupom.pdf", inst.arquivo("cupom")), qr);
    // The receipt's foot: the sale's number, the buyer, the user and the seller whole, each
    // text on its own lines within the roll's width.
    QStringList recibo;
    for (const QString &l : textopdf(demo + "/cupom.pdf").split(u'\n'))
        recibo << l.trimmed();
    EXPECT_TRUE(recibo.contains("EMITIDA EM CONTINGÊNCIA")) << recibo.join('\n').toStdString();
    const qsizetype pe = recibo.indexOf("Nº DA VENDA: 1");
    ASSERT_GE(pe, 0) << recibo.join('\n').toStdString();
    EXPECT_EQ(recibo.mid(pe, 4).join('\n').toStdString(),
              "Nº DA VENDA: 1\nCONSUMIDOR\nUSUARIO: G VENDEDOR: 1 VENDEDOR\nDEMONSTRACAO");
    // The demo's data fits its tax regime: the sale leaves nothing in the error log.
    EXPECT_EQ(conteudo(demo + "/logerros.txt"), QByteArray());
}

TEST(ProgramaDemo, TheCashiersDayMovesTheStockAndHerBlindClosingCountsTheCash)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
    const QString demo = inst.arquivo("demo");
    const QString cupom = demo + "/cupom.pdf";
    ASSERT_NO_FATAL_FAILURE(fazdemo(demo));
    ServidorX x(1024, 768);
    ASSERT_FALSE(x.display().isEmpty());
    {
        Programa p(demo, x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(loginreadme(p, "CAIXA1", "1"));
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.linha("sessao") == "CAIXA1"; },
                             "the cashier's session"));
        // The first sale: the coffee by its barcode, paid with 20,00.
        ASSERT_NO_FATAL_FAILURE(abrevenda(p));
        ASSERT_NO_FATAL_FAILURE(registra(p, "7890000010016", "18,90"));
        ASSERT_NO_FATAL_FAILURE(paga(p, "1", "20"));
        ASSERT_NO_FATAL_FAILURE(emite(p, cupom, true));
        // The next sales start with their first code on the idle screen: the rice, then two
        // litres of milk; contingency stays on, so no question.
        ASSERT_NO_FATAL_FAILURE(registra(p, "2", "27,50"));
        ASSERT_NO_FATAL_FAILURE(paga(p, "1", "30"));
        ASSERT_NO_FATAL_FAILURE(emite(p, cupom, false));
        ASSERT_NO_FATAL_FAILURE(registra(p, "4", "5,49"));
        ASSERT_NO_FATAL_FAILURE(registra(p, "4", "10,98"));
        ASSERT_NO_FATAL_FAILURE(paga(p, "1", "11"));
        ASSERT_NO_FATAL_FAILURE(emite(p, cupom, false));
        // The demo's data fits its tax regime: the sales leave nothing in the error log.
        EXPECT_EQ(conteudo(demo + "/logerros.txt"), QByteArray());
        // Esc on the idle screen and Enter to its question leave selling.
        p.tecla(XK_Escape);
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("Confirma a Saída ?"); },
                             "the question to leave selling"));
        p.enter();
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.modal() == "-"; }, "the start-up form"));

        // The blind closing: F2, 02, Enter, Enter; her seller and its password; yes.
        p.tecla(XK_F2);
        ASSERT_TRUE(p.esperafoco("funcao", "funtef"));
        p.digita("02");
        p.enter();
        p.enter();
        ASSERT_TRUE(p.esperafoco("QComboBox", "fvalida"));
        p.enter();
        ASSERT_TRUE(p.esperafoco("QLineEdit", "fvalida"));
        p.digita("1");
        p.enter();
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("Confirma operação ?"); },
                             "the confirmation"));
        p.digita("S");
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.modal() == "fcaixa"; }, "the cash form"));
        // Alt+I, the cash's method 1, Tab, the amount counted, Alt+S and yes.
        p.atalho(XK_Alt_L, XK_i);
        ASSERT_TRUE(p.esperafoco("tformapagto", "fcaixa"));
        p.digita("1");
        p.tecla(XK_Tab);
        ASSERT_TRUE(p.esperafoco("tcoleta", "fcaixa"));
        p.digita("57,38");
        p.atalho(XK_Alt_L, XK_s);
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.mostra("Confirma a Gravação deste registro ?"); },
                     "the question to save"));
        p.digita("S");
        // Alt+R, the blind closing report.
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.modal() == "fcaixa"; }, "the cash form"));
        p.atalho(XK_Alt_L, XK_r);
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.modal() == "relv18"; }, "the report"));
        // Alt+I: the blind closing on the screen (the default destination), written to
        // fecaixa.txt; Esc closes the page, the report, the cash form and the menu.
        p.atalho(XK_Alt_L, XK_i);
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.modal() == "previarelatorio"; },
                             "the closing on the screen"));
        p.tecla(XK_Escape);
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.modal() == "relv18"; }, "the report"));
        p.tecla(XK_Escape);
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.modal() == "fcaixa"; }, "the cash form"));
        p.tecla(XK_Escape);
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.modal() == "funtef"; }, "the menu"));
        p.tecla(XK_Escape);
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.modal() == "-"; }, "the start-up form"));
        p.processo().terminate();
        ASSERT_TRUE(p.processo().waitForFinished(15000));
    }
    BancoPrincipal banco(demo + "/duvel.fdb");
    // Each sale's stock posted once by the till, with its movement.
    EXPECT_EQ(banco.valor("select list(processouestoque, ' ') from fec_saidas"), "SIM SIM SIM");
    EXPECT_EQ(banco.valor("select list(codigo||'='||cast(estoque as integer), ' ') from (select "
                          "codigo,estoque from estoque where codloja=1 order by codigo)"),
              "1=99 2=99 3=100 4=98 5=100 6=100");
    EXPECT_EQ(banco.valor("select list(codigo_produto||' '||cast(quantidade as integer), ', ') "
                          "from (select * from extprod where numerovenda>0 order by codigo)"),
              "1 1, 2 1, 4 1, 4 1");
    // What she counted, as her own row; the cash the sales took, net of the change, is what
    // the manager's closing compares it with.
    EXPECT_EQ(banco.valor("select operador||' '||formapagto||' '||cast(coleta*100 as integer) "
                          "from fcaixa"),
              "CAIXA1 1 5738");
    EXPECT_EQ(banco.valor("select cast(sum(valorpago)*100 as integer) from tipovend"), "6100");
    EXPECT_EQ(banco.valor("select cast(sum(troco)*100 as integer) from fec_saidas"), "362");
    // The blind closing: the amount counted, nothing of what was sold.
    const QStringList fechamento =
        QString::fromLatin1(conteudo(demo + "/fecaixa.txt")).split(QStringLiteral("\r\n"));
    EXPECT_EQ(fechamento.value(0), "Relatório de caixa cego");
    const qsizetype cabeca = fechamento.indexOf("Forma Pagto  Vr.Regis Coletado Diferenca");
    ASSERT_GE(cabeca, 0) << fechamento.join('\n').toStdString();
    const QString separador(40, u'=');
    EXPECT_EQ(fechamento.mid(cabeca + 1, 4).join('\n').toStdString(),
              QStringList({separador, "DINHEIRO         0,00    57,38      0,00", separador,
                           "Totalizacao:     0,00    57,38      0,00"})
                  .join('\n')
                  .toStdString());
}

// The emission form left with "4", a scanner reads the next customer's first item on the idle
// screen: its digits and Enter in one burst open the next sale with that item, and the next
// read adds the same item again (the code field was left empty for it).
TEST(ProgramaDemo, AScannedCodeOnTheIdleScreenStartsTheNextSaleWithIt)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
    const QString demo = inst.arquivo("demo");
    ASSERT_NO_FATAL_FAILURE(fazdemo(demo));
    ServidorX x(1024, 768);
    ASSERT_FALSE(x.display().isEmpty());
    {
        Programa p(demo, x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(loginreadme(p, "G", "S"));
        ASSERT_NO_FATAL_FAILURE(abrevenda(p));
        ASSERT_NO_FATAL_FAILURE(registra(p, "4", "5,49"));
        ASSERT_NO_FATAL_FAILURE(paga(p, "1", "10"));
        ASSERT_NO_FATAL_FAILURE(emite(p, demo + "/cupom.pdf", true));
        // the scanner: well under a tenth of a second for the code and its Enter
        p.digita("7890000010016", 1);
        p.enter();
        ASSERT_TRUE(p.espera(
            [](const Tela &t) {
                return t.modal() == "fbalcora1" && t.mostra("CAFE TORRADO 500G") &&
                       t.mostra("totalpagar 18,90");
            },
            "the next sale with the item scanned"));
        p.digita("7890000010016", 1);
        p.enter();
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("totalpagar 37,80"); },
                             "the same item read again"));
        EXPECT_FALSE(p.tela().mostra("PRODUTO NÃO ENCONTRADO"));
        p.processo().terminate();
        ASSERT_TRUE(p.processo().waitForFinished(15000));
    }
    BancoPrincipal banco(demo + "/duvel.fdb");
    // the open sale holds the two reads, the first sale its milk alone
    EXPECT_EQ(banco.valor("select count(*)||' '||cast(sum(totalitem)*100 as integer) from pdv"),
              "2 3780");
    EXPECT_EQ(banco.valor("select list(codigo_produto) from saidas"), "4");
}
