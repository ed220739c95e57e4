// The NFC-e receipt as the user's settings ask for it: the decimals, the two-line descriptions,
// each item's discount and surcharge and the margins in the printer's commands; on a page, the
// roll's width, the narrow roll, A4, the logo, the QR code beside the text, the report design
// taking the place of the printer's commands, and the preview instead of the printer.
#include "apoioemissao.h"

#include "platform/printer/servicoimpressao.h"
#include "platform/relatorio/previa.h"
#include "testsupport/papeis.h"

using namespace apoioemissao;

namespace {

// An authorised sale of two items, the first with a long description; the sale's discount and
// surcharge go to its items.
int vendaautorizada()
{
    // The totals have to agree: 20 less 0.5 plus 0.3 is 19.8, the amount of the single payment.
    // Shared over the two items this gives 0.25 of discount and 0.15 of surcharge each, the
    // figures the printer commands test looks for.
    const int numven = venda(
        {{"1", {{"descricao", "'CAFE TORRADO E MOIDO EXTRA FORTE EMBALAGEM A VACUO 500G'"}}},
         {"2", {}}},
        {{1, "19.80"}},
        {{"subtotal", "20"}, {"desconto", "0.5"}, {"acrescimo", "0.3"}, {"totalpagar", "19.8"}});
    Tfgeranfce f;
    gera(f, numven);
    // EXPECT lets the helper go on and return the number even when the note was not accepted, so
    // the caller's own checks still run and fail on their own terms.
    EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
    f.bsairClick();
    return numven;
}

// Writes the settings to the database, then opens the dataset again so that the next print works
// with the new values. The text goes into the SQL as it is, so it must be a valid, non-empty list
// of assignments; columns it does not name keep what an earlier call gave them.
void param3(const QString &atribuicoes)
{
    // Makes sure row 1 exists, since the update below would change nothing without it;
    // matching(codigo) keeps a second call from adding a duplicate.
    sql(QStringLiteral("update or insert into param3(codigo) values(1) matching(codigo)"));
    sql("update param3 set " + atribuicoes + " where codigo=1");
    geral->clientparam3.open(QStringLiteral("select * from param3 where codigo=1"));
}

// Same pattern as param3, but with no insert first: row 1 of param2 must already be there or the
// assignments are lost.
void param2(const QString &atribuicoes)
{
    sql("update param2 set " + atribuicoes + " where codigo=1");
    geral->clientparam2.open();
}

// The page has red in its upper part.
bool temvermelhonotopo(const QString &pdf, const QString &png)
{
    const QImage img = paginapdf(pdf, png, 100);
    for (int y = 0; y < std::min(img.height(), 150); ++y)
        for (int x = 0; x < img.width(); ++x) {
            // Black, white and grey have equal channels and so can't pass, which leaves the text
            // and the paper out; the slack of 200 and 60 accepts a red slightly altered by
            // rendering. An empty image has no rows to visit and gives false.
            const QColor c = img.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60) return true;
        }
    return false;
}

} // namespace

// One authorised sale is printed again and again while only the settings and the note's status
// change, so a difference in the output comes from those and not from the sale.
TEST(ImpressaoNFCe, ThePrinterCommandsTakeTheDecimalsTheSecondLineTheItemsDiscountsAndMargins)
{
    Emissora loja;
    Emissora::escpos();
    const int numven = vendaautorizada();
    struct Caso
    {
        const char *descricao;
        QString param2, param3;
        QStringList tem, naotem;
    };
    // Margins are checked as ESC/POS bytes at eight dots to the unit: a left margin of 3 gives 24,
    // \x18, and a top margin of 2 gives 16, \x10. With no left margin set the byte is 16, as for a
    // margin of 2. The long description's first line stops at 46 characters, before VACUO, and the
    // rest is printed only with the second line switched on.
    const std::vector<Caso> casos = {
        {"the defaults: three decimals of quantity, two of price, one line, no discounts",
         "ndecquantidade=null, ndecvalorvenda=null, nfcedescricao2linhas='FALSE', PARAM203='FALSE'",
         "margemesquerda=null",
         {"1,000 UN x 10,00", "1 CAFE TORRADO E MOIDO EXTRA FORTE EMBALAGEM A", "\x1D\x4C\x10"},
         {"VACUO 500G", "Desconto  ", "Acréscimo  "}},
        {"the user's decimals, the second line and each item's discount and surcharge",
         "ndecquantidade=2, ndecvalorvenda=3, nfcedescricao2linhas='TRUE', PARAM203='TRUE'",
         "margemesquerda=3, margemsuperior=2",
         {"1,00 UN x 10,000", "VACUO 500G", "-0,25", "+0,15", "\x1D\x4C\x18", "\x1B\x4A\x10"},
         {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.descricao);
        param2(c.param2);
        param3(c.param3);
        // Without this, a print that wrote nothing would be checked against the previous case's
        // output.
        QFile::remove(loja.inst.arquivo(QStringLiteral("nfce.prn")));
        reimprime(numven);
        // Latin-1 turns each byte into one character, so control bytes such as \x1D survive and
        // can be searched for together with the accented text.
        const QString impresso = QString::fromLatin1(loja.impresso());
        for (const QString &t : c.tem)
            EXPECT_TRUE(impresso.contains(t)) << s(t) << "\n" << s(impresso);
        for (const QString &t : c.naotem)
            EXPECT_FALSE(impresso.contains(t)) << s(t);
        // the QR code is the note's all the same
        EXPECT_EQ(qrcodeimpresso(loja.impresso(), loja.inst.arquivo(QStringLiteral("qr.png"))),
                  nfe::textoxml(arquivo(campo(numven, "caminhonfe")), "qrCode"));
    }
    // no printer dialect set: the operator is told at every print, and it prints all the same
    sql(QStringLiteral("update param set modeloimpressoranfce=null where codigo=1"));
    // The update reaches the database only; opening the dataset again brings the empty dialect to
    // the printing code.
    geral->clientparam.open();
    // The second round proves that the warning is repeated and not given just once per session.
    for (int vez = 1; vez <= 2; ++vez) {
        SCOPED_TRACE(vez);
        QFile::remove(loja.inst.arquivo(QStringLiteral("nfce.prn")));
        const size_t ditos = loja.roteiro.textos().size();
        reimprime(numven);
        // Exactly one new message per print. It is an ASSERT because back() below needs a list
        // that is not empty.
        ASSERT_EQ(loja.roteiro.textos().size(), ditos + 1);
        EXPECT_EQ(loja.roteiro.textos().back(),
                  "Caro usuário! Você precisa configurar nos parâmetros o modelo correto da "
                  "impressora, vou assumir DARUMA");
        EXPECT_TRUE(loja.impresso().contains("DANFE NFC-e"));
    }
    // a note the authority refused prints nothing, and nothing is said
    sql("update fec_nota set situacaonfe='NFe com Erro' where numero=" + N(numven));
    // The dialect is set again so that its warning can't appear here: the refused status is then
    // the only reason for the missing print, and the message count must stay the same.
    sql(QStringLiteral("update param set modeloimpressoranfce='EPSON' where codigo=1"));
    geral->clientparam.open();
    QFile::remove(loja.inst.arquivo(QStringLiteral("nfce.prn")));
    const size_t ditos = loja.roteiro.textos().size();
    reimprime(numven);
    EXPECT_TRUE(loja.impresso().isEmpty());
    EXPECT_EQ(loja.roteiro.textos().size(), ditos);
}

// Prints one sale as a PDF under each group of settings and measures the page, then reads the QR
// code, the text and the logo back from it.
TEST(ImpressaoNFCe, APageIsAsWideAsTheSettingsSayWithTheLogoAndTheQrCodeBesideTheText)
{
    Emissora loja;
    const QString pdf = loja.inst.arquivo(QStringLiteral("nfce.pdf"));
    // Output sent to the printer named NFCE lands in this PDF; impressoranfce below has to carry
    // the same name as the map's key.
    ImpressaoSistema pdfs([&] { return QMap<QString, QString>{{QStringLiteral("NFCE"), pdf}}; });
    defineservicoimpressao(&pdfs);
    param2(QStringLiteral("impressoranfce='NFCE'"));
    // A plain red picture, so that temvermelhonotopo can tell the logo from the rest of the
    // receipt.
    QImage vermelho(200, 100, QImage::Format_RGB32);
    vermelho.fill(Qt::red);
    Loja::logo(vermelho, "BMP");
    const int numven = vendaautorizada();
    // The expected code is read from the note's stored XML, so each page is compared with what was
    // issued and not with a copy typed into the test.
    const QString qr = nfe::textoxml(arquivo(campo(numven, "caminhonfe")), "qrCode");
    struct Caso
    {
        const char *descricao;
        QString param2, param3;
        // Dots times 25.4 / 96, plus the side allowance: 270 dots are 71.44 mm and with 3 more
        // make 74.44; 302 dots with margins of 3 and 3 make 85.90.
        double largura; // mm
    };
    // the designs count the roll's width in dots of 96 to the inch
    const std::vector<Caso> casos = {
        {"the roll by default", "bobinaestreita58mm='FALSE'", "largurabobina=null",
         270 * 25.4 / 96 + 3},
        {"a wider roll and margins", "", "largurabobina=302, margemesquerda=3, margemdireita=3",
         302 * 25.4 / 96 + 6},
        {"the narrow roll", "bobinaestreita58mm='TRUE'", "", 215 * 25.4 / 96 + 4.25},
        {"the QR code beside the text", "bobinaestreita58mm='FALSE'",
         "largurabobina=null, margemesquerda=null, margemdireita=null, qrcodelateral='TRUE'",
         270 * 25.4 / 96 + 3},
        {"A4 by the report design: no preview", "PARAM80_2='TRUE', PARAM71='TRUE'",
         "qrcodelateral='FALSE'", 210},
    };
    // Height of the default roll, kept for the case with the code at the side, so the default case
    // must run first. Left at 0, the later comparison would ask for a height below -5 and fail.
    double alturasemlado = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.descricao);
        // An empty string means that the previous case's settings stay, and it would not make a
        // valid update either. The narrow roll therefore runs with largurabobina still at 302 and
        // must come out at 215 dots all the same.
        if (!c.param2.isEmpty()) param2(c.param2);
        if (!c.param3.isEmpty()) param3(c.param3);
        QFile::remove(pdf);
        // Removed so that the check further down proves that this print wrote the logo again.
        QFile::remove(loja.inst.arquivo(QStringLiteral("logo11222333000181.bmp")));
        reimprime(numven);
        ASSERT_TRUE(QFile::exists(pdf));
        const QSizeF tamanho = tamanhopdf(pdf);
        // Half a millimetre of tolerance absorbs the rounding between dots, millimetres and PDF
        // points.
        EXPECT_NEAR(tamanho.width(), c.largura, 0.5);
        EXPECT_EQ(qrcodepdf(pdf, loja.inst.arquivo(QStringLiteral("pagina"))), qr);
        EXPECT_TRUE(textopdf(pdf).contains(QLatin1String("Valor a Pagar R$")));
        // the logo written from the store's row and printed on top
        EXPECT_TRUE(QFile::exists(loja.inst.arquivo(QStringLiteral("logo11222333000181.bmp"))));
        EXPECT_TRUE(temvermelhonotopo(pdf, loja.inst.arquivo(QStringLiteral("topo"))));
        if (QLatin1String(c.descricao) == QLatin1String("the roll by default"))
            alturasemlado = tamanho.height();
        if (QLatin1String(c.descricao) == QLatin1String("the QR code beside the text")) {
            // the identification beside the code makes the strip shorter
            EXPECT_LT(tamanho.height(), alturasemlado - 5);
        }
    }
    // pdfs is a local object and the print service was given only its address, so it is withdrawn
    // before the object goes out of scope.
    defineservicoimpressao(nullptr);
}

// The preview is answered by a handler in place of the user; the handler collects the pages' text
// while the dialog is alive, and the PDF that a real print would create must not exist.
TEST(ImpressaoNFCe, ThePreviewShowsThePageAndPrintsNothing)
{
    Emissora loja;
    const QString pdf = loja.inst.arquivo(QStringLiteral("nfce.pdf"));
    ImpressaoSistema pdfs([&] { return QMap<QString, QString>{{QStringLiteral("NFCE"), pdf}}; });
    defineservicoimpressao(&pdfs);
    param2(QStringLiteral("impressoranfce='NFCE'"));
    const int numven = vendaautorizada();
    struct Caso
    {
        const char *descricao;
        bool visualiza;
        QString param2;
        QString sql;
        QString texto;
    };
    // The second case passes false and still gets the preview, because PARAM80_2 alone asks for
    // A4; the page test above adds PARAM71 and prints directly. The cancelled note comes last
    // because its status stays changed in the database.
    const std::vector<Caso> casos = {
        {"asked by the caller", true, "PARAM80_2='FALSE'", {}, "DANFE NFC-e"},
        {"A4 always", false, "PARAM80_2='TRUE'", {}, "DANFE NFC-e"},
        {"a cancelled contingency note carries the mark", true, "PARAM80_2='FALSE'",
         "update fec_nota set situacaonfe='NFe Cancelada', tipoemissao='CONTIGENCIA' where numero=",
         "NFC-e CANCELADA"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.descricao);
        param2(c.param2);
        // The statement ends in "numero=", so the sale's number completes it.
        if (!c.sql.isEmpty()) sql(c.sql + N(numven));
        QStringList paginas, sobrepostos;
        definerespostamodal([&](QDialog &d) {
            EXPECT_EQ(d.objectName(), "previarelatorio");
            // Another kind of dialog would leave the lists empty, and the text check after the
            // print would then fail.
            if (auto *p = qobject_cast<relatorio::PreviaRelatorio *>(&d))
                for (const relatorio::Pagina &pg : p->paginas) {
                    paginas << pg.textos();
                    sobrepostos << pg.sobreposicoes();
                }
            return int(QDialog::Rejected);
        });
        reimprime(numven, 2, c.visualiza);
        // The handler holds references to this round's lists, so it is cleared before they go out
        // of scope.
        definerespostamodal({});
        EXPECT_TRUE(paginas.join(u'\n').contains(c.texto)) << s(paginas.join(u'\n'));
        EXPECT_EQ(sobrepostos, QStringList());
        // The PDF is not deleted anywhere in this test, so this also covers the issuing of the
        // note and the earlier cases.
        EXPECT_FALSE(QFile::exists(pdf));
    }
    defineservicoimpressao(nullptr);
}

// With PARAM71 on, the same LPT1 that would take printer commands gets a drawn page: nfce.prn must
// stay empty and the receipt turn up in desenho.pdf.
TEST(ImpressaoNFCe, TheReportDesignTakesThePlaceOfThePrinterCommands)
{
    Emissora loja;
    Emissora::escpos();
    const int numven = vendaautorizada();
    // the receipt printer is a printer of the system too
    loja.inst.escreve(QStringLiteral("portas.ini"),
                      QStringLiteral("[PORTAS]\r\nLPT1=c:\\duvela\\nfce.prn\r\n"
                                     "[PDF]\r\nLPT1=c:\\duvela\\desenho.pdf\r\n"));
    param2(QStringLiteral("PARAM71='TRUE'"));
    reimprime(numven, 3); // the summary: no items
    EXPECT_TRUE(loja.impresso().isEmpty());
    const QString t = textopdf(loja.inst.arquivo(QStringLiteral("desenho.pdf")));
    // Finding the total proves that the page has readable text, without which the absence of the
    // item below would say nothing.
    EXPECT_TRUE(t.contains(QLatin1String("Valor a Pagar R$"))) << s(t);
    EXPECT_FALSE(t.contains(QLatin1String("CAFE TORRADO"))) << s(t);
}

// A note issued in contingency and printed again once the authority authorised it says it was
// issued in contingency and shows the protocol its stored file holds, no longer "Pendente de
// autorização".
TEST(ImpressaoNFCe, AContingencyNotePrintedAgainAfterItsAuthorisationShowsItsProtocol)
{
    Emissora loja;
    Loja::parametro(QStringLiteral("param174"), true);
    Emissora::escpos();
    const int numven = Emissora::duasvendas();
    // Set up before the note is generated: the authorisation request times out, and that is what
    // sends the sale into contingency.
    loja.sefaz.proxima(QStringLiteral("autorizacao"), {SefazTeste::Tipo::TempoEsgotado, 0, {}, 1});
    {
        Tfgeranfce f;
        gera(f, numven);
        ASSERT_EQ(campo(numven, "tipoemissao"), "CONTIGENCIA");
        f.bsairClick();
    }
    {
        Tfgeranfce f;
        // Has to be set before gera, so that this second form sends the contingency note already
        // issued for the same sale.
        f.enviacontigencia = true;
        gera(f, numven, 1500);
    }
    ASSERT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
    const QString protocolo = nfe::textoxml(arquivo(campo(numven, "caminhonfe")), "nProt");
    // With an empty protocol the search below would be satisfied by the bare label.
    ASSERT_FALSE(protocolo.isEmpty());
    // Clears whatever was printed while the note was still pending, so the checks see the reprint
    // alone.
    QFile::remove(loja.inst.arquivo(QStringLiteral("nfce.prn")));
    reimprime(numven);
    const QString impresso = QString::fromLatin1(loja.impresso());
    EXPECT_TRUE(impresso.contains(QStringLiteral("EMITIDA EM CONTINGÊNCIA"))) << s(impresso);
    EXPECT_TRUE(impresso.contains("Protocolo de autorização: " + protocolo)) << s(impresso);
    EXPECT_FALSE(impresso.contains(QStringLiteral("Pendente de autorização"))) << s(impresso);
}

// The receipt on each width the store may print it: the printer's commands on 48 and 40
// columns, the roll of 80 mm (42) and of 58 mm (32), A4. A long unit price and its value are
// never cut, every payment code is printed by its name, and the consultation address breaks
// only after a "/" or a ".".
TEST(ImpressaoNFCe, OnEveryWidthNoFigureIsCutEveryPaymentHasItsNameAndTheAddressKeepsItsWords)
{
    Emissora loja;
    const QString pdf = loja.inst.arquivo(QStringLiteral("nfce.pdf"));
    ImpressaoSistema pdfs([&] { return QMap<QString, QString>{{QStringLiteral("NFCE"), pdf}}; });
    defineservicoimpressao(&pdfs);
    const std::vector<std::pair<const char *, QString>> nomes = {
        {"10", "Vale Alimentação"},       {"11", "Vale Refeição"},
        {"12", "Vale Presente"},          {"13", "Vale Combustível"},
        {"15", "Boleto Bancário"},        {"16", "Depósito Bancário"},
        {"18", "Transferência Bancária"}, {"19", "Programa de Fidelidade"},
        {"20", "PIX Estático"},           {"21", "Crédito em Loja"},
        {"22", "Pagamento Eletrônico"}};
    std::vector<Pagamento> pagamentos;
    for (const auto &[codigo, nome] : nomes) {
        const QString c = QLatin1String(codigo);
        // The form's own name, such as "FORMA 10", differs from the expected "Vale Alimentação",
        // so the right text on the receipt can only come from the payment code in formanfe.
        sql("insert into formas(codigo,tipo,formanfe) values(" + c + ",'FORMA " + c + "','" + c +
            "')");
        pagamentos.push_back({c.toInt(), QStringLiteral("1")});
    }
    // Cash covers the rest: eleven payments of 1.00 plus 123445.78 make the sale's 123456.78.
    pagamentos.push_back({1, QStringLiteral("123445.78")});
    const int numven = venda({{"1",
                               {{"preco_venda", "123456.78"},
                                {"preco_tabela", "123456.78"},
                                {"totalitem", "123456.78"}}}},
                             pagamentos);
    {
        Tfgeranfce f;
        gera(f, numven);
        ASSERT_EQ(campo(numven, "situacaonfe"), "NFe Aceita")
            << s(f.memoerrotransmitir->toPlainText());
        f.bsairClick();
    }
    const QString endereco = nfe::textoxml(arquivo(campo(numven, "caminhonfe")), "urlChave");
    // Longer than the 32 columns of the narrowest roll, so the address can't fit on one line there
    // and the break rule is really put to the test.
    ASSERT_GT(endereco.size(), 32);
    struct Caso
    {
        const char *descricao;
        QString param2;
        // Upper limit for a line's length, checked where pagina is false.
        int colunas;
        bool pagina;
    };
    // Settings build on the case before: the 40 column case names only its own switch and keeps
    // LPT1 and the commands, and the 58 mm roll keeps the NFCE printer. Reordering the cases
    // changes what they test.
    const std::vector<Caso> casos = {
        {"commands, 48 columns",
         "impressaoxmlnfcesat='TRUE', impressoranfce='LPT1', escpos40colunas='FALSE'", 48, false},
        {"commands, 40 columns", "escpos40colunas='TRUE'", 40, false},
        {"the 80 mm roll",
         "impressaoxmlnfcesat='FALSE', impressoranfce='NFCE', bobinaestreita58mm='FALSE'", 42,
         true},
        {"the 58 mm roll", "bobinaestreita58mm='TRUE'", 32, true},
        {"A4", "bobinaestreita58mm='FALSE', PARAM80_2='TRUE', PARAM71='TRUE'", 80, true},
    };
    sql(QStringLiteral("update or insert into param(codigo,usuario,modeloimpressoranfce) "
                       "values(1,'G','EPSON') matching(codigo)"));
    geral->clientparam.open(QStringLiteral("select * from param where codigo=1"));
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.descricao);
        param2(c.param2);
        // Both outputs are removed, since the case decides which of the two is read and an old one
        // could pass for the new.
        QFile::remove(pdf);
        QFile::remove(loja.inst.arquivo(QStringLiteral("nfce.prn")));
        reimprime(numven);
        const QStringList l = c.pagina ? textopdf(pdf).split(u'\n')
                                       : QString::fromLatin1(loja.impresso()).split(u'\n');
        const QString texto = l.join(u'\n');
        // Label and value are long for a receipt: 21 characters and 10 make 31, against 32 columns
        // on the 58 mm roll.
        EXPECT_EQ(figuraapos(l, QStringLiteral("1,000 UN x 123.456,78"), true), "123.456,78")
            << s(texto);
        EXPECT_EQ(figuraapos(l, QStringLiteral("Valor a Pagar R$")), "123.456,78");
        for (const auto &[codigo, nome] : nomes)
            EXPECT_EQ(figuraapos(l, nome), "1,00") << codigo;
        EXPECT_EQ(figuraapos(l, QStringLiteral("Dinheiro")), "123.445,78");
        // the address: whole once its lines are joined, each line ended by "/" or "."
        const qsizetype i = l.indexOf(
            QRegularExpression(QStringLiteral("\\s*Consulte pela Chave de Acesso em\\s*")));
        // The loop below starts from this index; with -1 it would read from the top of the
        // receipt.
        ASSERT_GE(i, 0) << s(texto);
        QString junto;
        // Joins the lines after the heading until the address's length is reached or the receipt
        // ends. An address of 40 characters printed as 30 and 10 needs a "/" or "." at the end of
        // the first part only, as the second completes it. A lost or altered character shows in
        // the final comparison.
        for (qsizetype k = i + 1; junto.size() < endereco.size() && k < l.size(); ++k) {
            const QString parte = l[k].trimmed();
            junto += parte;
            if (junto.size() < endereco.size())
                EXPECT_TRUE(parte.endsWith(u'/') || parte.endsWith(u'.')) << s(parte);
        }
        EXPECT_EQ(junto, endereco);
        // Covers the lines from the second one to the third after the heading.
        if (!c.pagina)
            for (const QString &linha : l.mid(1, i + 3))
                EXPECT_LE(linha.size(), c.colunas) << s(linha);
    }
    defineservicoimpressao(nullptr);
}
