/*
 * Checks the receipts' text line by line, the bytes sent to a printer, and the cash drawer's
 * pulses and settings, against a test store. A test builds a Loja, changes settings with ajusta,
 * opens a sale with abrevenda or abrepdv, fills a TelaRecibo and calls the function under test.
 * What was printed is read back from files that portas.ini names as ports, or from a
 * pseudo-terminal, and the messages shown come from the roteiro. Settings and sales live in
 * datasets of the shared geral, and the printer and drawer ports outlive a call, so the store
 * comes first, then settings and sale, then the printing.
 */
#include "apoio.h"
#include "core/dataset.h"
#include "core/dispositivos.h"
#include "core/formularioinicial.h"
#include "core/gravacao.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "gaveta.h"
#include "platform/printer/bibliotecaimpressora.h"
#include "platform/printer/saidaimpressora.h"
#include "recibos.h"
#include "testsupport/instalacao.h"
#include "testsupport/pseudoterminal.h"
#include "testsupport/roteiro.h"

#include <QFile>
#include <QRegularExpression>
#include <QSerialPort>
#include <gtest/gtest.h>
#include <iostream>

namespace {

// A store on its business day with the receipts' sales (fixtures/recibo.sql), its port table
// and the user's settings rows open as the login leaves them.
class Loja
{
public:
    // portas is the whole text of portas.ini. Left empty, the constructor writes no such file.
    explicit Loja(const QString &portas = {})
    {
        // The rows have to be in before abreparametros opens param and lojas further down, or the
        // datasets would be opened without them.
        apoio::roda(apoio::fixture("recibo.sql"),
                    [](const QString &sql) { return gravabanco(sql); });
        if (!portas.isEmpty()) inst.escreve("portas.ini", portas);
        // A fixed business day lets the drawer test expect '2025-03-14' in the row it queues.
        geral->datahoje = QDate(2025, 3, 14);
        abreparametros();
        // The drawer's mark is the process's: a test starts with no drawer port open.
        fechaportaserial();
        // The flag is reset by hand besides closing the port: a true left by an earlier test would
        // fail the tests that expect a pulse through the printer to leave it false.
        portagavetaaberta = false;
    }
    ~Loja()
    {
        // The destructor's body runs before the members are destroyed, so both ports are closed
        // while the installation that holds their files is still there.
        FechaPorta();
        fechaportaserial();
    }

    // Opens the settings of user G and the row of store 1 again. A test that writes a setting with
    // gravabanco itself must call this afterwards, so that the datasets are read again after the
    // write.
    static void abreparametros()
    {
        geral->clientparam.open("select * from param where usuario='G'");
        geral->clientparam2.open("select * from param2 where usuario='G'");
        geral->clientparam3.open("select * from param3 where usuario='G'");
        geral->clientlojas.open("select * from lojas where codigo=1");
    }
    // Writes one setting and reopens the datasets. The update has no where clause, so every row of
    // the table changes, and the value goes in quoted as text; a null or a bare number needs
    // gravabanco directly. If the update fails, ASSERT_TRUE leaves this function alone, before the
    // reopening, and the calling test goes on, marked as failed.
    static void ajusta(const QString &tabela, const QString &campo, const QString &valor)
    {
        ASSERT_TRUE(gravabanco("update " + tabela + " set " + campo + "=" + quoted(valor)));
        abreparametros();
    }

    // The recorded sale as the sale screen opens it before printing.
    static void abrevenda(int n)
    {
        // The same number picks the rows of all four queries below, so items, totals, payment and
        // instalments belong to one sale.
        const QString numero = QString::number(n);
        // The left join keeps an item that has no matching product, with a null referencia. Items
        // without a number count as 0 and sort first.
        geral->cliensaidas.open(
            "SELECT coalesce(saidas.nitem,0) as "
            "sequencia,saidas.CODIGO_PRODUTO,produtos.referencia,"
            "saidas.descricao,saidas.marca,saidas.quantidade,saidas.unidade,"
            "coalesce(saidas.preco_venda,0) as preco_venda, coalesce(saidas.totalitem,0) as "
            "totalitem from saidas left join produtos on "
            "produtos.codigo=cast(saidas.codigoprincipal as varchar(15)) where saidas.numero=" +
            numero + " order by sequencia");
        // The coalesce calls turn null amounts into zero; the buyer's text fields, data and hora
        // may still come back null.
        geral->clientfecsaidas.open(
            "SELECT coalesce(numero,0) as numero,cnpj_cpf,nome,endereco,cidade,bairro,telefone1,"
            "coalesce(cliente,0) as cliente,coalesce(subtotal,0) as subtotal,coalesce(desconto,0) "
            "as desconto,coalesce(acrescimo,0) as acrescimo,coalesce(troco,0) as "
            "troco,coalesce(totalpagar,0) as totalpagar,data,hora from fec_saidas where numero=" +
            numero);
        geral->clitipovend.open("SELECT * from tipovend where numero=" + numero);
        geral->clientreceber.open("SELECT dt_vencimento,valor_a_receber from receber where "
                                  "nro_venda=" +
                                  numero);
    }
    // The open sale's items as the sale screen keeps them.
    static void abrepdv()
    {
        geral->clipdv.open("select * from pdv where numero=77 order by nitem");
        // Closed so that instalments of a recorded sale opened earlier cannot show on the open
        // sale's receipt.
        geral->clientreceber.close();
    }

    // Returns "<missing>" for a file that cannot be opened, so a test can tell a receipt that was
    // never written from one written empty. A port set to c:\duvela\lpt1.txt is read back here as
    // lpt1.txt.
    QByteArray le(const QString &nome) const
    {
        QFile f(inst.arquivo(nome));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // The rows queued for the server.
    static QStringList fila()
    {
        // Reads through the trafego connection, not the store's conexao. Each row becomes
        // numero|status|comandos, and without an order by the rows come in whatever order the
        // database gives.
        Dataset d(&geral->trafego);
        d.open("select numero, status, comandos from envrec");
        QStringList l;
        for (d.first(); !d.eof(); d.next())
            l << d["numero"].asString() + "|" + d["status"].asString() + "|" +
                     d["comandos"].asString();
        return l;
    }

    // Declared before the roteiro, so it is built first and destroyed last.
    InstalacaoTeste inst{InstalacaoTeste::Opcoes{.trafego = true}};
    // Collects the messages the code under test shows; textos() gives their words, mensagens()
    // also their title and type.
    MensageiroRoteiro roteiro;
};

// The sale screen's fields after the buyer was identified.
TelaRecibo telacomprador()
{
    // Sets just the buyer and the seller. Amounts and sale number keep their defaults, for the
    // recorded sale or telaaberta to fill.
    TelaRecibo t;
    t.cpfgeral = "123.456.789-09";
    t.nomecliente = "JOSE DA SILVA";
    t.enderecocliente = "RUA A, 10";
    t.cidadecliente = "TAUBATE";
    t.bairrocliente = "CENTRO";
    t.telefonecliente = " (12) 99999-0000 ";
    t.tvendedor = 3;
    t.tnomevendedor = "FULANO DE TAL";
    return t;
}

// The open sale 77 on the screen: 60,19 less a discount of 0,19, paid 70,00 in cash.
TelaRecibo telaaberta()
{
    TelaRecibo t = telacomprador();
    t.tnum = 0;
    t.senhaatendimento = 42;
    // The amounts agree with each other: 60,19 - 0,19 + 1,00 = 61,00 to pay, and 70,00 - 61,00 =
    // 9,00 of change. The freight of 2,50 is not part of that sum.
    t.tsubtotal = Money::fromText("60,19");
    t.tdesconto = Money::fromText("0,19");
    t.tacrescimo = Money::fromText("1,00");
    t.tgeralfrete = Money::fromText("2,50");
    t.totalapagar = Money::fromText("61,00");
    t.totalpago = Money(70);
    t.totaltroco = Money(9);
    // At 84 characters the note is twice the 42 columns of a receipt line, so it cannot print on
    // one line.
    t.observacao = "Entregar na portaria do predio comercial depois das 14h, falar com o "
                   "zelador Joaquim";
    return t;
}

// The clock of a receipt printed now is the only line that changes from run to run.
QString semrelogio(QString linha)
{
    // Built once and reused by all calls. A line without a clock in this exact form comes back
    // unchanged.
    static const QRegularExpression hora("Hora: \\d\\d:\\d\\d:\\d\\d");
    return linha.replace(hora, "Hora: hh:mm:ss");
}

// Bytes sent to a printer, with the clock blanked as above; the second may tick between the
// printing and the receipt the test builds to compare.
QString semrelogio(const QByteArray &enviado)
{
    // Latin-1 turns each byte into one character, so control bytes and accented letters stay
    // distinct and the comparison is still byte for byte. Decoding as UTF-8 could merge or replace
    // some of them.
    return semrelogio(QString::fromLatin1(enviado));
}

// A golden file holds one receipt line per line, each closed by "|" so that the blanks at
// the end show. A receipt of the recorded sale 42 columns wide shows the sale's own time.
void confere(const QStringList &linhas, const QString &arquivo, bool agora = true)
{
    // Shadows the function of the same name, hence the :: inside. With agora false the lines keep
    // their time, which must then match the golden file.
    const auto semrelogio = [agora](const QString &l) { return agora ? ::semrelogio(l) : l; };
    // The newline at the end of the file leaves an empty last piece after the split, which the
    // loop below drops. A blank receipt line is safe from it, since its "|" keeps it from being
    // empty.
    QStringList esperado = apoio::fixture(arquivo).split('\n');
    while (!esperado.isEmpty() && esperado.last().isEmpty())
        esperado.removeLast();
    QString atual;
    for (const QString &l : linhas)
        atual += semrelogio(l) + "|\n";
    for (qsizetype i = 0; i < std::max(esperado.size(), linhas.size()); ++i) {
        const QString e = esperado.value(i);
        const QString a = i < linhas.size() ? semrelogio(linhas[i]) + "|" : QString();
        EXPECT_EQ(a, e) << arquivo.toStdString() << " line " << i + 1;
    }
    // HasFailure covers the whole test so far, so a check that failed before this call also prints
    // the receipt.
    if (::testing::Test::HasFailure()) std::cerr << "---- receipt:\n" << atual.toStdString();
}

// The bytes imprimec is expected to send for a receipt: the lines joined by CR LF, then the end of
// the last line and one empty line, converted by textoimpressora.
QByteArray textoenviado(const QStringList &linhas)
{
    return textoimpressora(linhas.join("\r\n") + "\r\n\r\n");
}

// ---- the receipts' lines ----

TEST(Recibo, RecordedSaleLineByLine)
{
    Loja loja;
    Loja::abrevenda(500);
    TelaRecibo tela = telacomprador();
    // What the screen held before is replaced by the recorded sale's own values.
    tela.tdesconto = Money(99);
    tela.tacrescimo = Money(7);
    tela.tnum = 499;
    // linhasrecibo writes the sale's amounts back into tela, so this call has to come before the
    // checks on tela below.
    const QStringList linhas = linhasrecibo("SAIDAS", tela);
    confere(linhas, "recibo42_saidas.txt", false);
    // The figures fit together: the subtotal of 12.392,09 less 12,09 is 12.380,00, and with the
    // change of 3,20 the customer paid 12.383,20.
    EXPECT_EQ(tela.tdesconto, Money::fromText("12,09"));
    EXPECT_EQ(tela.tacrescimo, Money());
    EXPECT_EQ(tela.totaltroco, Money::fromText("3,20"));
    EXPECT_EQ(tela.totalpago, Money::fromText("12.383,20"));
    EXPECT_TRUE(loja.roteiro.textos().empty());
    // Every line but the seller's and the customer's fits the 42 columns, and so does the
    // large amount, which loses its thousands dots rather than its first digit.
    EXPECT_TRUE(linhas.contains("LG          1,000  UN  12345,67  12.345,67"));
}

TEST(Recibo, OpenSaleLineByLine)
{
    Loja loja;
    Loja::abrepdv();
    TelaRecibo tela = telaaberta();
    confere(linhasrecibo("NORMAL", tela), "recibo42_normal.txt");
    // For an open sale the screen is the source of the amounts, so they come back as they went in,
    // unlike the recorded sale above.
    EXPECT_EQ(tela.tdesconto, Money::fromText("0,19"));
    EXPECT_EQ(tela.totaltroco, Money(9));
}

TEST(Recibo, TheBuyerAndTheSellerAsTheScreenHoldsThem)
{
    Loja loja;
    Loja::abrepdv();
    // Cuts out the lines from the "Nr:" line up to, but not including, the heading of the items,
    // so the rule of dashes between them is the last line returned. The heading is found by
    // equality with the whole line.
    const auto bloco = [](const QStringList &linhas) {
        const auto i = linhas.indexOf(QRegularExpression("^Nr: .*"));
        const auto f = linhas.indexOf(QStringLiteral("Codigo    Descricao                Referen"));
        return linhas.mid(i, f - i);
    };
    struct Caso
    {
        const char *cpf, *nome, *endereco, *cidade, *bairro, *telefone;
        QStringList esperado;
    };
    // Fields of blanks count as empty, so the second row prints the same as the first. City and
    // district share a line whose " - " stays when one is missing: "SAO PAULO - " and " - JARDIM".
    // The document prints untrimmed, which is why " 123 " shows two blanks after the colon.
    const Caso casos[] = {
        {"", "CONSUMIDOR", "", "", "", "", {"Nome: CONSUMIDOR"}},
        {"", "", " ", " ", "", "  ", {"Nome: CONSUMIDOR"}},
        // A named buyer without a document still opens the document line.
        {"", "ANA", "", "SAO PAULO", "", "", {"CPF/CNPJ: ", "ANA", "SAO PAULO - "}},
        {" 123 ",
         "  ",
         "RUA B",
         "",
         "JARDIM",
         "11 5555",
         {"CPF/CNPJ:  123 ", "RUA B", " - JARDIM", "Fone: 11 5555"}},
    };
    for (const Caso &c : casos) {
        // Built anew for each case, since linhasrecibo may change the tela it is given.
        TelaRecibo tela = telaaberta();
        tela.tnum = 0;
        tela.tvendedor = 3;
        tela.tnomevendedor = "JOAO BATISTA DE OLIVEIRA FILHO";
        tela.cpfgeral = c.cpf;
        tela.nomecliente = c.nome;
        tela.enderecocliente = c.endereco;
        tela.cidadecliente = c.cidade;
        tela.bairrocliente = c.bairro;
        tela.telefonecliente = c.telefone;
        // The seller's name prints with just its first letter in capitals and is cut, here after
        // 21 characters: "Joao batista de olive".
        QStringList esperado = {"Nr: 0 Vend: 3 Joao batista de olive"};
        esperado << c.esperado << QString(42, '-');
        EXPECT_EQ(bloco(linhasrecibo("NORMAL", tela)), esperado) << c.nome;
    }
}

TEST(Recibo, NoSurchargeDiscountOrChangeLinesWhenThereAreNone)
{
    Loja loja;
    Loja::abrepdv();
    TelaRecibo tela = telaaberta();
    tela.tacrescimo = Money();
    tela.tdesconto = Money();
    // A negative change counts as none, the same as zero.
    tela.totaltroco = Money(-1);
    tela.observacao.clear();
    tela.senhaatendimento = 0;
    const QStringList linhas = linhasrecibo("NORMAL", tela);
    for (const QString &l : linhas) {
        EXPECT_FALSE(l.contains("Acrescimo") || l.contains("Desconto") || l.contains("Troco") ||
                     l.contains("OBSERVACAO") || l.contains("S E N H A"))
            << l.toStdString();
    }
}

TEST(Recibo, CompactOpenSaleLineByLine)
{
    Loja loja;
    Loja::abrepdv();
    TelaRecibo tela = telaaberta();
    tela.tnum = 1234;
    // A second payment line: the lines are summed up.
    ASSERT_TRUE(gravabanco("insert into formaspdv (codigo, forma, nome, valor, tef) values "
                           "(3, 2, 'CREDIARIO', 0.5, 'SIM')"));
    confere(linhasminimizado("NORMAL", tela), "recibo66_normal.txt");
}

TEST(Recibo, CompactRecordedSaleLineByLine)
{
    Loja loja;
    Loja::abrevenda(500);
    TelaRecibo tela = telacomprador();
    tela.tnum = 500;
    tela.tacrescimo = Money(7);
    // agora keeps its default here, so the clock is blanked even though the sale is a recorded
    // one.
    confere(linhasminimizado("SAIDAS", tela), "recibo66_saidas.txt");
    // tdesconto was never set on this tela, so 12,09 can come just from the recorded sale; the 7
    // put into tacrescimo must likewise give way to the sale's zero.
    EXPECT_EQ(tela.tdesconto, Money::fromText("12,09"));
    EXPECT_EQ(tela.tacrescimo, Money());
    EXPECT_EQ(tela.totalpago, Money::fromText("12.383,20"));
}

TEST(Recibo, CompactOpenSaleWithoutADifferenceHasNoSubtotal)
{
    Loja loja;
    Loja::abrepdv();
    TelaRecibo tela = telaaberta();
    // Both totals become 60,19 while the discount of 0,19 and the surcharge of 1,00 stay set. The
    // subtotal line therefore depends on the two totals differing, not on there being a discount
    // or surcharge.
    tela.totalapagar = tela.tsubtotal;
    for (const QString &l : linhasminimizado("NORMAL", tela))
        EXPECT_FALSE(l.contains("Subtotal")) << l.toStdString();
}

TEST(Recibo, AnItemThatCannotBeReadIsToldAndTheOthersPrint)
{
    Loja loja;
    Loja::abrevenda(500);
    // The sale's items without their unit price column.
    geral->cliensaidas.open("select codigo_produto, descricao, marca, quantidade, unidade, "
                            "totalitem from saidas where numero=500 order by nitem");
    // abrevenda ran first for the totals, payment and instalments; the query above then replaced
    // just the items.
    TelaRecibo tela = telacomprador();
    const QStringList linhas = linhasrecibo("SAIDAS", tela);
    EXPECT_EQ(loja.roteiro.textos().size(), 3u);
    for (const QString &t : loja.roteiro.textos())
        EXPECT_TRUE(t.startsWith("Erro ao imprimir: ")) << t.toStdString();
    // The subtotal still prints in full: the failed items neither stop the receipt nor change its
    // total.
    EXPECT_TRUE(linhas.contains("                 SUB-TOTAL:      12.392,09"));
}

// ---- printing ----

TEST(Imprimec, TextToThePortOfTheSettingsWithoutACut)
{
    Loja loja("[PORTAS]\r\nLPT1=c:\\duvela\\lpt1.txt\r\nLPT2=c:\\duvela\\lpt2.txt\r\n");
    Loja::abrevenda(500);
    TelaRecibo tela = telacomprador();
    // imprimec may write into tela, so the expected text is built from a copy taken before
    // printing.
    TelaRecibo copia = tela;
    // No path and no port: LPT1.
    imprimec("SAIDAS", tela);
    EXPECT_EQ(loja.le("lpt1.txt"), textoenviado(linhasrecibo("SAIDAS", copia)));
    EXPECT_TRUE(loja.roteiro.textos().empty());
    // A port of the settings.
    Loja::ajusta("param", "PORTAORCAMENTO", "LPT2");
    // The settings build up through this test and none is taken back. LPT2 is still set when the
    // path is added, so the last step really shows the path winning over a configured port.
    imprimec("SAIDAS", tela);
    EXPECT_EQ(loja.le("lpt2.txt"), textoenviado(linhasrecibo("SAIDAS", copia)));
    // A path wins over the port.
    Loja::ajusta("param", "caminhoredeorcamento", "c:\\duvela\\rede.txt");
    imprimec("SAIDAS", tela);
    EXPECT_EQ(loja.le("rede.txt"), textoenviado(linhasrecibo("SAIDAS", copia)));
    EXPECT_TRUE(loja.roteiro.textos().empty());
}

TEST(Imprimec, TextPrinterGetsTheCutAfterTheReceipt)
{
    // Declared before the store, so it is destroyed after it: the port is closed while the
    // terminal still exists. Its device name is also needed to write portas.ini.
    PseudoTerminal pty;
    Loja loja("[PORTAS]\r\nLPT1=" + pty.escravo() + ",9600,n,8,1\r\n");
    Loja::ajusta("param2", "acionaguilhotina", "SIM");
    Loja::abrevenda(500);
    TelaRecibo tela = telacomprador();
    TelaRecibo copia = tela;
    imprimec("SAIDAS", tela);
    const QByteArray recibo = textoenviado(linhasrecibo("SAIDAS", copia));
    // As text, the cut is ESC m followed by CR LF, after the complete receipt.
    EXPECT_EQ(pty.letudo(), recibo + "\x1bm\r\n");
    EXPECT_TRUE(loja.roteiro.textos().empty());
}

TEST(Imprimec, AModelOfTheSettingsPrintsThroughTheLibrary)
{
    Loja loja("[PORTAS]\r\nCOM1=c:\\duvela\\mp2100.bin\r\n");
    // The same field that can hold a path holds a printer model here. That sends the printing
    // through the library, with PORTAORCAMENTO naming the port.
    Loja::ajusta("param", "caminhoredeorcamento", "MP 2100 TH");
    Loja::ajusta("param", "PORTAORCAMENTO", "COM1");
    Loja::abrevenda(500);
    TelaRecibo tela = telacomprador();
    TelaRecibo copia = tela;
    imprimec("SAIDAS", tela);
    // MP 2100 TH is model 0. In the bytes checked below the lengths 3 and 5 are given explicitly,
    // because a plain C string would end at the zero byte. The cut comes although this test does
    // not set acionaguilhotina.
    EXPECT_EQ(modeloimpressora(), 0);
    // The normal letter, the receipt, the cut.
    EXPECT_EQ(loja.le("mp2100.bin"), QByteArray("\x1b!\x00", 3) +
                                         textoenviado(linhasrecibo("SAIDAS", copia)) +
                                         QByteArray("\x1b!\x00\x1bm", 5));
    EXPECT_TRUE(loja.roteiro.textos().empty());
}

TEST(Imprimec, PrinterOrPathThatCannotBeReached)
{
    Loja loja("[PORTAS]\r\nCOM1=c:\\duvela\\nao\\existe.bin\r\n");
    Loja::abrevenda(500);
    TelaRecibo tela = telacomprador();
    // A path that cannot be written prints nothing.
    Loja::ajusta("param", "caminhoredeorcamento", "c:\\duvela\\nao\\existe.txt");
    imprimec("SAIDAS", tela);
    // ASSERT rather than EXPECT: with no message, reading element 0 below would be undefined.
    ASSERT_EQ(loja.roteiro.textos().size(), 1u);
    EXPECT_TRUE(loja.roteiro.textos()[0].startsWith("Impressora desligada ou fora da rede: "));
    // A library printer that does not answer is told once; the attempt sends nothing.
    Loja::ajusta("param", "caminhoredeorcamento", "MP 4200 TH");
    Loja::ajusta("param", "PORTAORCAMENTO", "COM1");
    imprimec("SAIDAS", tela);
    ASSERT_EQ(loja.roteiro.textos().size(), 2u);
    EXPECT_EQ(loja.roteiro.textos()[1], "Erro de conexão com impressora não fiscal");
    // The compact receipt reports the same failure with an empty type and the title "Erro!", as a
    // later test checks.
    EXPECT_EQ(loja.roteiro.mensagens()[1].tipo, "ERRO");
}

TEST(Imprimec, TheUserDefinedReceiptTakesOver)
{
    Loja loja("[PORTAS]\r\nLPT1=c:\\duvela\\lpt1.txt\r\n");
    Loja::ajusta("param3", "modeloorcamentofrentecaixa", "02 - Personalizado");
    // Written with gravabanco because ajusta would quote the number; the datasets must then be
    // reopened by hand.
    ASSERT_TRUE(gravabanco("update param3 set nrelfrentecaixa=4"));
    Loja::abreparametros();
    Loja::abrevenda(500);
    TelaRecibo tela = telacomprador();
    int chamadas = 0;
    tela.imprimepersonalizado = [&chamadas] { ++chamadas; };
    imprimec("SAIDAS", tela);
    EXPECT_EQ(chamadas, 1);
    // When the callback takes over, nothing goes to the port.
    EXPECT_EQ(loja.le("lpt1.txt"), "<missing>");
    // An exception from the callback does not leave imprimec; its text becomes part of the message
    // shown.
    tela.imprimepersonalizado = [] { throw std::runtime_error("relatório 4 não encontrado"); };
    imprimec("SAIDAS", tela);
    EXPECT_EQ(
        loja.roteiro.textos(),
        std::vector<QString>{"Erro ao imprimir cupom personalizado: relatório 4 não encontrado"});
    // Without a report number the receipt prints.
    ASSERT_TRUE(gravabanco("update param3 set nrelfrentecaixa=null"));
    Loja::abreparametros();
    // The model still says 02, so the callback is used just when a report number is set as well.
    imprimec("SAIDAS", tela);
    EXPECT_NE(loja.le("lpt1.txt"), "<missing>");
}

TEST(Imprimec, CompactReceiptThroughTheLibraryWithItsPrintouts)
{
    Loja loja("[PORTAS]\r\nCOM3=c:\\duvela\\mp4200.bin\r\n");
    // The blank in front and the words after the number do not matter: the tests below select the
    // same compact receipt with "12".
    Loja::ajusta("param", "modeloorcamento", " 12 - Minimizado");
    Loja::ajusta("param", "caminhoredeorcamento", "MP 4200 TH");
    Loja::ajusta("param", "PORTAORCAMENTO", "COM3");
    Loja::abrepdv();
    TelaRecibo tela = telaaberta();
    TelaRecibo copia = tela;
    // Set after copia was taken. Its three lines are enough to be printed, while the voucher's two
    // are not.
    tela.memorecebernaofiscal =
        QStringList{"CONTAS A RECEBER", "1  14/04/2025  30,00", "TOTAL  30,00"};
    tela.imprimecontravale = [](QStringList &memo) { memo = QStringList{"VALE", "R$ 5,00"}; };
    imprimec("NORMAL", tela);
    EXPECT_EQ(modeloimpressora(), 7);
    // The length is needed to keep the zero byte; without it the array would hold two bytes
    // instead of three.
    const QByteArray normal("\x1b!\x00", 3);
    const QByteArray condensada("\x1b!\x01", 3);
    const QByteArray corte("\x1bm", 2);
    // The receipt condensed and cut, the receivables in the normal letter and cut; a voucher
    // of two lines is not printed.
    EXPECT_EQ(semrelogio(loja.le("mp4200.bin")),
              semrelogio(condensada + textoenviado(linhasminimizado("NORMAL", copia)) + normal +
                         corte + normal + textoenviado(tela.memorecebernaofiscal) + normal +
                         corte));
    // The callback was still run and its lines kept in tela, although they were not printed.
    EXPECT_EQ(tela.memocontravale, (QStringList{"VALE", "R$ 5,00"}));
    EXPECT_TRUE(loja.roteiro.textos().empty());
}

TEST(Imprimec, CompactReceiptAsTextPrintsNothingElse)
{
    Loja loja("[PORTAS]\r\nLPT1=c:\\duvela\\lpt1.txt\r\n");
    Loja::ajusta("param", "modeloorcamento", "12");
    // The cut is switched on, yet the bytes below hold the receipt alone: as text, the compact
    // receipt gets no cut, no receivables and no voucher.
    Loja::ajusta("param2", "acionaguilhotina", "SIM");
    Loja::abrepdv();
    TelaRecibo tela = telaaberta();
    TelaRecibo copia = tela;
    tela.memorecebernaofiscal = QStringList{"1", "2", "3"};
    bool vale = false;
    tela.imprimecontravale = [&vale](QStringList &) { vale = true; };
    imprimec("NORMAL", tela);
    EXPECT_EQ(semrelogio(loja.le("lpt1.txt")),
              semrelogio(textoenviado(linhasminimizado("NORMAL", copia))));
    EXPECT_FALSE(vale);
    // A path that cannot be written: the compact receipt's own words.
    Loja::ajusta("param", "caminhoredeorcamento", "c:\\duvela\\nao\\existe.txt");
    imprimec("NORMAL", tela);
    EXPECT_EQ(loja.roteiro.textos(), std::vector<QString>{"Impressora desligada ou fora da rede"});
}

TEST(Imprimec, CompactReceiptOnALibraryPrinterThatDoesNotAnswer)
{
    Loja loja("[PORTAS]\r\nCOM1=c:\\duvela\\nao\\existe.bin\r\n");
    Loja::ajusta("param", "modeloorcamento", "12");
    Loja::ajusta("param", "caminhoredeorcamento", "MP 20 CI");
    Loja::ajusta("param", "PORTAORCAMENTO", "COM1");
    Loja::abrepdv();
    TelaRecibo tela = telaaberta();
    imprimec("NORMAL", tela);
    ASSERT_EQ(loja.roteiro.mensagens().size(), 1u);
    EXPECT_EQ(loja.roteiro.mensagens()[0].titulo, "Erro!");
    EXPECT_EQ(loja.roteiro.mensagens()[0].texto, "Erro de conexão com impressora não fiscal");
    EXPECT_EQ(loja.roteiro.mensagens()[0].tipo, "");
    // The model is set even though the port could not be opened.
    EXPECT_EQ(modeloimpressora(), 1);
}

// ---- printer and drawer ----

TEST(Gaveta, ModelTableAndThePortOfTheSettings)
{
    Loja loja("[PORTAS]\r\nCOM1=c:\\duvela\\com1.bin\r\n");
    const struct
    {
        const char *caminho;
        int codigo;
    } casos[] = {
        {"MP 20 CI", 1},   {"MP 20 MI", 1},
        {"MP 20 TH", 0},   {"MP 2000 CI", 0},
        {"MP 2000 TH", 0}, {"MP 2100 TH", 0},
        {"MP 4000 TH", 5}, {" MP 4200 TH ", 7},
        {"MP 2500 TH", 8}, {"\\\\servidor\\cupom", 8},
    };
    Loja::ajusta("param", "PORTAORCAMENTO", "COM1");
    for (const auto &c : casos) {
        // Closed before each change so that abreimpressoranaofiscal opens again for the new model
        // rather than finding the last one's port open.
        FechaPorta();
        Loja::ajusta("param", "caminhoredeorcamento", c.caminho);
        EXPECT_TRUE(abreimpressoranaofiscal()) << c.caminho;
        EXPECT_EQ(modeloimpressora(), c.codigo) << c.caminho;
        EXPECT_EQ(portaimpressora(), loja.inst.arquivo("com1.bin")) << c.caminho;
    }
    // Model 8 alone does not mean a printer of the library: the network path got 8 in the table
    // above, yet is not one of its models. Names are matched without regard to case or outer
    // blanks.
    EXPECT_FALSE(modeloimpressoranaofiscal("\\\\servidor\\cupom"));
    EXPECT_TRUE(modeloimpressoranaofiscal(" mp 2500 th"));
    // No printer of the library at all.
    FechaPorta();
    Loja::ajusta("param", "caminhoredeorcamento", "  ");
    EXPECT_FALSE(abreimpressoranaofiscal());
    EXPECT_EQ(portaimpressora(), "");
    EXPECT_TRUE(loja.roteiro.textos().empty());
}

TEST(Gaveta, PulseThroughThePrinterIsQueuedForTheServer)
{
    Loja loja("[PORTAS]\r\nCOM1=c:\\duvela\\com1.bin\r\n");
    // Stands in for the start-up form. fbalcora points to it for the length of the test and goes
    // back to null afterwards, so no later test is left with a dangling pointer.
    struct Inicio : FormularioInicial
    {
        Inicio() { fbalcora = this; }
        ~Inicio() override { fbalcora = nullptr; }
        QString serialdisco() const override { return {}; }
    } inicio;
    // The apostrophe checks the quoting: the queued insert must hold 'D''AVILA'.
    geral->usua = "D'AVILA";
    Loja::ajusta("param", "caminhoredeorcamento", "MP 4200 TH");
    Loja::ajusta("param", "PORTAORCAMENTO", "COM1");
    Loja::ajusta("param", "gaveta", " elgin ");
    const TelaGaveta tela{"000123", Money::fromText("61,00"), Money(70), Money(9)};
    abregavetanaofiscal(tela);
    Loja::ajusta("param", "gaveta", "Bematech");
    abregavetanaofiscal(tela);
    // Each drawer type sends three bytes, and the file holds both pulses one after the other, six
    // in all.
    EXPECT_EQ(loja.le("com1.bin"), QByteArray("\x1bv2\x1bv\x8c", 6));
    const QStringList fila = Loja::fila();
    ASSERT_EQ(fila.size(), 2);
    // The time is the one part left open. Money goes into the statement unquoted and without
    // needless decimals: 61,00 becomes 61.
    static const QRegularExpression esperado(
        "^9999999\\|FIM\\|insert into "
        "gaveta\\(usuario,data,hora,nrcupom,totalapagar,totalpago,troco\\) "
        "values\\('D''AVILA','2025-03-14','\\d\\d:\\d\\d:\\d\\d','000123',61,70,9\\)$");
    EXPECT_TRUE(esperado.match(fila[0]).hasMatch()) << fila[0].toStdString();
    // Nothing of it reaches the local database.
    Dataset d(&geral->conexao);
    d.open("select count(*) as n from gaveta");
    EXPECT_EQ(d["n"].asInteger(), 0);
    EXPECT_FALSE(portagavetaaberta);
}

TEST(Gaveta, OwnSerialPortWhenThereIsNoLibraryPrinter)
{
    PseudoTerminal pty;
    Loja loja("[PORTAS]\r\nCOM2=" + pty.escravo() + "\r\n");
    Loja::ajusta("param2", "portagaveta", "COM2");
    Loja::ajusta("param2", "velocidadegaveta", "19200");
    // (a pseudo-terminal keeps the rate of its line settings, not the framing)
    Loja::ajusta("param2", "databitsgaveta", "8");
    Loja::ajusta("param2", "paridadegaveta", "none");
    Loja::ajusta("param2", "stopbitsgaveta", "1");
    Loja::ajusta("param2", "controlegaveta", "Nenhum");
    abregavetanaofiscal(TelaGaveta{});
    EXPECT_TRUE(portagavetaaberta);
    // Stops the test before the next line would use a null pointer.
    ASSERT_NE(portaserialaberta(), nullptr);
    EXPECT_EQ(portaserialaberta()->baudRate(), 19200);
    // The drawer opens with the port: nothing is written, nothing is queued.
    EXPECT_EQ(pty.letudo(), QByteArray());
    EXPECT_TRUE(Loja::fila().isEmpty());
    EXPECT_TRUE(loja.roteiro.textos().empty());
    // "NULO" or nothing: no drawer port.
    for (const char *porta : {"nulo", ""}) {
        // Closed first, or the port opened above would still be found when portaserialaberta is
        // checked.
        fechaportaserial();
        Loja::ajusta("param2", "portagaveta", porta);
        EXPECT_FALSE(abreportagaveta()) << porta;
        EXPECT_EQ(portaserialaberta(), nullptr);
    }
}

TEST(Gaveta, APrinterThatRefusesThePulseFallsBackToTheSerialPort)
{
    PseudoTerminal pty;
    // /dev/full opens normally but fails each write for lack of space, so the printer port opens
    // and it is the pulse that fails.
    Loja loja("[PORTAS]\r\nCOM1=/dev/full\r\nCOM2=" + pty.escravo() + "\r\n");
    Loja::ajusta("param", "caminhoredeorcamento", "MP 4200 TH");
    Loja::ajusta("param", "PORTAORCAMENTO", "COM1");
    Loja::ajusta("param2", "portagaveta", "COM2");
    abregavetanaofiscal(TelaGaveta{"9", Money(1), Money(1), Money()});
    ASSERT_EQ(loja.roteiro.textos().size(), 1u);
    EXPECT_TRUE(loja.roteiro.textos()[0].startsWith("Erro ao abrir gaveta não fiscal: "));
    // The opening is queued once, although the printer refused the pulse and the serial port took
    // over.
    EXPECT_EQ(Loja::fila().size(), 1);
    EXPECT_TRUE(portagavetaaberta);
}

TEST(Gaveta, LineSettingsOfTheDrawerPort)
{
    Loja loja;
    const struct
    {
        const char *velocidade, *dados, *paridade, *parada, *controle, *esperado;
    } casos[] = {
        {"9600", "8", "none", "1", "Nenhum", "baud=9600 parity=N data=8 stop=1"},
        {"4800", "7", "odd", "1,5", "XON/XOFF", "baud=4800 parity=O data=7 stop=1,5 xon=on"},
        {"115200", "8", "mark", "2", "RTS/CTS",
         "baud=115200 parity=M data=8 stop=2 octs=on rts=hs"},
        {"9600", "8", "space", "1", "DTR/DSR", "baud=9600 parity=S data=8 stop=1 dtr=hs"},
        {"", "", "", "", "", ""},
    };
    // The parity becomes its capital initial, "1,5" keeps its comma and "Nenhum" adds nothing.
    // With all fields empty the text is empty, and lemodoserial must accept that too.
    for (const auto &c : casos) {
        Loja::ajusta("param2", "velocidadegaveta", c.velocidade);
        Loja::ajusta("param2", "databitsgaveta", c.dados);
        Loja::ajusta("param2", "paridadegaveta", c.paridade);
        Loja::ajusta("param2", "stopbitsgaveta", c.parada);
        Loja::ajusta("param2", "controlegaveta", c.controle);
        EXPECT_EQ(parametrosgaveta(), c.esperado);
        EXPECT_TRUE(lemodoserial(parametrosgaveta()).has_value()) << c.esperado;
    }
}

TEST(Gaveta, HowThePaymentMethodsAreOffered)
{
    Loja loja;
    const struct
    {
        const char *param138, *param138_1;
        bool modovalor;
        MostraForma esperado;
    } casos[] = {
        {"True", "True", true, MostraForma::Esconde},
        {"False", "True", false, MostraForma::Mantem},
        {"", "", false, MostraForma::Mantem},
        {"True", "False", false, MostraForma::Mostra},
        {" true ", "True", false, MostraForma::Consulta},
    };
    // modovalor decides first and hides the list whatever the settings say. Otherwise PARAM138
    // must be true, or the list is left as it is; PARAM138_1 then chooses between Consulta when
    // true and Mostra when false.
    for (const auto &c : casos) {
        Loja::ajusta("param2", "PARAM138", c.param138);
        Loja::ajusta("param2", "PARAM138_1", c.param138_1);
        EXPECT_EQ(mostraforma(c.modovalor), c.esperado) << c.param138 << c.param138_1;
    }
    // A user without a PARAM2 row sees the list.
    geral->clientparam2.open("select * from param2 where 1=2");
    // The empty dataset opened above must come after the loop, since ajusta would open the user's
    // row again.
    EXPECT_EQ(mostraforma(false), MostraForma::Mostra);
    EXPECT_EQ(mostraforma(true), MostraForma::Esconde);
}

} // namespace
