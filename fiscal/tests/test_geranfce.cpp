// The NFC-e builder on recorded sales: the CFOP, CST and CSOSN rules with their log lines and
// write-backs, the item fields, the taxes of the reform, the recipient, the payments and the
// additional information; every note signed and valid against the reform package.
#include "apoionfce.h"
#include "impostoaproximado.h"
#include "testsupport/leituraquefalha.h"

using namespace apoionfce;

namespace {

// Counts how often the text occurs, not whole lines, so it equals the number of log lines only
// while a message holds the text once.
int linhas(const QString &texto, const QString &trecho)
{
    return int(texto.count(trecho));
}

} // namespace

// The cases become the items of one sale, so a case's place in the list plus one is its item
// number in the note. The checks after the loop name items 1, 2 and 6 by number: a case inserted
// in the middle or moved shifts them, while one added at the end does not.
TEST(GeraNFCe, TheItemRulesOfTheBuilderEachInAValidNote)
{
    Loja loja;
    Loja::parametro(QStringLiteral("PARAM203"), true);
    struct Caso
    {
        const char *descricao;
        Item item;
        // The map holds only the tags a case is about; other tags of the item are left to the
        // schema check.
        std::map<QString, QString> esperado; // tag -> text in the item
        const char *log;                     // one line of the error log, or none
    };
    // In the discount case the gross price goes out and the discount beside it: 20.00 in vProd
    // less 5.00 in vDesc gives the 15 recorded as the item's total.
    const std::vector<Caso> casos = {
        {"CFOP 6102 with CSOSN 102",
         {"1", {{"cfopdoproduto", "'6102'"}}},
         {{"CFOP", "5102"}},
         "CFOP 6102 não é aceito para NFC-e vou assumir o CFOP: 5102"},
        {"a service",
         {"3", {{"produtoouservico", "'S'"}, {"cfopdoproduto", "'5102'"}}},
         {{"NCM", "00"}, {"CFOP", "5933"}},
         nullptr},
        {"a barcode with a wrong check digit",
         {"2", {}},
         {{"cEAN", "SEM GTIN"}, {"cEANTrib", "SEM GTIN"}},
         nullptr},
        {"a right barcode", {"1", {}}, {{"cEAN", "7890000010016"}, {"NCM", "09012100"}}, nullptr},
        {"a shown discount",
         {"1",
          {{"preco_venda", "15"},
           {"preco_tabela", "20"},
           {"totalitem", "15"},
           {"descontoexibidonoitem", "5"}}},
         {{"vUnCom", "20.00"}, {"vProd", "20.00"}, {"vDesc", "5.00"}},
         nullptr},
        {"PIS CST 70", {"1", {{"situacao_tributariapis", "'70'"}}}, {{"CST", "08"}}, nullptr},
        {"CSOSN 060",
         {"1", {{"situacao_tributaria", "'060'"}}},
         {{"CSOSN", "102"}},
         "Cst 060 não é aceito para NFC-e vou assumir o cst: 102"},
    };
    std::vector<Item> itens;
    for (const Caso &c : casos)
        itens.push_back(c.item);
    const int numven = venda(itens, {{1, "70"}});
    // The log is a file that builds add to, so it is removed just before the build; the counts
    // below then belong to this build alone.
    QFile::remove(caminho(QStringLiteral("c:\\duvela\\logerros.txt")));
    // Constructing Emissao runs the whole build, so anything the build reads, from the store's row
    // to the global settings, must be in place before this line.
    Emissao em(numven);
    EXPECT_EQ(em.e.coderro, 0);
    // The corrections of CFOP and CSOSN go to the log only: the operator is shown no message and
    // the error code stays 0.
    EXPECT_EQ(loja.roteiro.textos(), std::vector<QString>());
    EXPECT_EQ(em.faltas(), QStringList());
    const QByteArray xml = em.xml();
    for (size_t k = 0; k < casos.size(); ++k) {
        SCOPED_TRACE(casos[k].descricao);
        // The third argument of tag picks the item, counted from 1, hence k + 1 for a list counted
        // from 0.
        for (const auto &[t, v] : casos[k].esperado)
            EXPECT_EQ(tag(xml, t, int(k + 1)), v) << t.toStdString();
        // A case without a log line makes no claim that the log is empty; it only asks nothing of
        // it.
        if (casos[k].log) {
            EXPECT_EQ(linhas(log(), QString::fromUtf8(casos[k].log)), 1);
        }
    }
    // the PIS code outside the NFC-e list goes out as 08
    EXPECT_TRUE(grupo(xml, QStringLiteral("PIS"), 6)
                    .contains(QLatin1String("<PISNT><CST>08</CST></PISNT>")));
    // The number given to grupo is the item's, not the group's own count: item 2 is the only
    // service of the note, and its ISSQN is found under 2.
    EXPECT_TRUE(grupo(xml, QStringLiteral("ISSQN"), 2)
                    .contains(QLatin1String("<cListServ>14.02</cListServ>")));
    // the corrected CFOP stays with the item; the next build starts from it and logs nothing
    EXPECT_EQ(
        valor("select cfopdoproduto from prodnota where numero=" + N(numven) + " and nitem=1"),
        "5102");
    // Removing the log again lets the zero below speak for the second build alone. That build
    // reads 5102 from the row the first one corrected, so the rule has nothing left to change, and
    // it keeps the note number already given to the sale.
    QFile::remove(caminho(QStringLiteral("c:\\duvela\\logerros.txt")));
    Emissao outra(numven);
    EXPECT_EQ(outra.e.nronota, em.e.nronota);
    EXPECT_EQ(linhas(log(), QStringLiteral("CFOP 6102")), 0);
    EXPECT_EQ(tag(outra.xml(), QStringLiteral("CFOP"), 1), "5102");
}

// CFOP and CST have to agree, and the fuel rule has the last word. Item 1 starts with 5102 and CST
// 60: the log shows it moved to 5405, yet the note carries 5656. Item 2 goes the other way, from
// 5405 to 5102, and item 3 already agrees and is left alone.
TEST(GeraNFCe, RegimeNormalFuelWithRetainedStGoesOutWith5656)
{
    Loja loja;
    // Under crt 3 the items carry CST groups such as ICMS00 and ICMS60 instead of the CSOSN of the
    // first test.
    Loja::loja(QStringLiteral("crt='3'"));
    // a product of ST retained earlier, no rate known, its base and ICMS on its own row
    sql(QStringLiteral("update produtos set vbcstret=50, vicmsstret=9 where codigo='2'"));
    // Items 1 and 3 reach the same ICMS60 from different sources. Item 1 has the retained values
    // on its own sale row; item 3 has none there, so they come from the product's row updated
    // above. Clearing either source breaks only one of the two checks.
    const int numven =
        venda({{"4",
                {{"situacao_tributaria", "'060'"},
                 {"cfopdoproduto", "'5102'"},
                 {"basecalculoretidoanteriormente", "50"},
                 {"icmsretidoanteriormente", "9"}}},
               {"1",
                {{"situacao_tributaria", "'000'"},
                 {"cfopdoproduto", "'5405'"},
                 {"aliquota_icms", "18"},
                 {"icm_item", "1.8"},
                 {"base_calculo_item", "10"}}},
               {"2", {{"situacao_tributaria", "'060'"}, {"cfopdoproduto", "'5405'"}}}});
    QFile::remove(caminho(QStringLiteral("c:\\duvela\\logerros.txt")));
    Emissao em(numven);
    EXPECT_EQ(em.faltas(), QStringList());
    const QByteArray xml = em.xml();
    EXPECT_EQ(tag(xml, QStringLiteral("CFOP"), 1), "5656");
    EXPECT_EQ(tag(xml, QStringLiteral("cProdANP"), 1), "320102001");
    // the fuel's rate goes out as 0, its retained base and ICMS as the item recorded them
    EXPECT_EQ(grupo(xml, QStringLiteral("ICMS60"), 1),
              QStringLiteral("<ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>50.00</vBCSTRet>"
                             "<pST>0.00</pST><vICMSSTRet>9.00</vICMSSTRet></ICMS60>"));
    // the next item, without fuel, keeps its own rules: CST 00 with 5405 becomes 5102
    EXPECT_EQ(tag(xml, QStringLiteral("CFOP"), 2), "5102");
    EXPECT_EQ(
        grupo(xml, QStringLiteral("ICMS00"), 2),
        "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>10.00</vBC><pICMS>18.00</pICMS>"
        "<vICMS>1.80</vICMS></ICMS00>");
    // no fuel: its CFOP stays, the product's retained base and ICMS go out
    EXPECT_EQ(tag(xml, QStringLiteral("CFOP"), 3), "5405");
    // 9.00 over 50.00 would be 18 %, but the builder does not work a rate out of the two values:
    // with none recorded, pST goes out as 0.00.
    EXPECT_EQ(grupo(xml, QStringLiteral("ICMS60"), 3),
              QStringLiteral("<ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>50.00</vBCSTRet>"
                             "<pST>0.00</pST><vICMSSTRet>9.00</vICMSSTRet></ICMS60>"));
    // Only item 2 enters the total's base, 10.00 at 18 % giving 1.80. The retained 50.00 of items
    // 1 and 3 stays out of vBC.
    EXPECT_TRUE(grupo(xml, QStringLiteral("ICMSTot"))
                    .startsWith(QLatin1String("<ICMSTot><vBC>10.00</vBC><vICMS>1.80</vICMS>")));
    EXPECT_TRUE(log().contains(
        QStringLiteral("cfop 5102 imcompatível com cst 60 vou assumiar o cst cfop 5405")));
    EXPECT_TRUE(log().contains(
        QStringLiteral("cfop 5405 imcompatível com cst 00 vou assumiar o cst cfop 5102")));
}

// Four items cover the shapes the reform group can take: plain taxation, deferral with a
// regular-taxation group, the monophasic group, and no group at all. The totals at the end are
// then checked against what each shape may add.
TEST(GeraNFCe, ReformGroupsAndTheirTotals)
{
    Loja loja;
    // The shared values agree with one another: 0.1 % of 10 is 0.01 for IBS and 0.9 % of 10 is
    // 0.09 for CBS. The quotes are part of a text value because these strings go into SQL as they
    // stand.
    const std::map<QString, QString> comum = {{"ref_bc", "10"},
                                              {"ibsestadual_aliquota", "0.1"},
                                              {"ibsestadual_valor", "0.01"},
                                              {"ibsmunicipal_aliquota", "0"},
                                              {"ibsmunicipal_valor", "0"},
                                              {"ibs_valor", "0.01"},
                                              {"cbs_aliquota", "0.9"},
                                              {"cbs_valor", "0.09"}};
    // Works on a copy of the common values, so what one item overrides never reaches the next; a
    // key present in both takes the item's value.
    auto com = [&](std::map<QString, QString> extra) {
        std::map<QString, QString> c = comum;
        for (const auto &[k, v] : extra)
            c[k] = v;
        return c;
    };
    const int numven = venda({
        {"1", com({{"ref_cst", "'000'"}, {"ref_cclastrib", "'000001'"}})},
        {"1", com({{"ref_cst", "'550'"},
                   {"ref_cclastrib", "'550001'"},
                   {"ref_cstregular", "'000'"},
                   {"ref_cclastribregular", "'000001'"},
                   {"paliqefetregcbs", "0.9"},
                   {"vtribregcbs", "0.09"},
                   {"pdifcbs", "10"},
                   {"vdifcbs", "0.01"}})},
        {"1", com({{"ref_cst", "'620'"},
                   {"ref_cclastrib", "'620001'"},
                   {"quantidade", "2"},
                   {"totalitem", "10"},
                   {"ibs_valor", "2.4"},
                   {"cbs_valor", "1.8"}})},
        {"1", {}},
    });
    Emissao em(numven);
    EXPECT_EQ(em.faltas(), QStringList());
    const QByteArray xml = em.xml();
    EXPECT_TRUE(grupo(xml, QStringLiteral("IBSCBS"), 1)
                    .contains(QLatin1String(
                        "<CST>000</CST><cClassTrib>000001</cClassTrib><gIBSCBS><vBC>10.00</vBC>")));
    EXPECT_TRUE(
        grupo(xml, QStringLiteral("IBSCBS"), 2)
            .contains(QLatin1String(
                "<gTribRegular><CSTReg>000</CSTReg><cClassTribReg>000001</cClassTribReg>")));
    // The deferral is 10 % of 0.09, which is 0.009 and rounds to 0.01. vCBS still goes out as the
    // recorded 0.09, with the deferred amount stated beside it.
    EXPECT_TRUE(
        grupo(xml, QStringLiteral("IBSCBS"), 2)
            .contains(QLatin1String("<gCBS><pCBS>0.90</pCBS><gDif><pDif>10.00</pDif><vDif>0.01</"
                                    "vDif></gDif><vCBS>0.09</vCBS></gCBS>")));
    // The monophasic item replaces the gIBSCBS group rather than adding to it. Its amounts are
    // copied from the sale, not computed from quantity and rate: 2 units at 0.10 would be 0.20,
    // while the recorded 2.40 is what goes out.
    const QString mono = grupo(xml, QStringLiteral("IBSCBS"), 3);
    EXPECT_FALSE(mono.contains(QLatin1String("<gIBSCBS>")));
    EXPECT_TRUE(mono.contains(QLatin1String("<gIBSCBSMono><gMonoPadrao><qBCMono>2.0000</qBCMono>"
                                            "<adRemIBS>0.10</adRemIBS><adRemCBS>0.90</adRemCBS>"
                                            "<vIBSMono>2.40</vIBSMono><vCBSMono>1.80</vCBSMono>")));
    // An item with none of the ref_ columns filled gets no IBSCBS group, not an empty one, and
    // adds nothing to the totals.
    EXPECT_EQ(grupo(xml, QStringLiteral("IBSCBS"), 4), QString());
    // the totals: the monophasic item counts only in the monophasic sums
    const QString tot = grupo(xml, QStringLiteral("IBSCBSTot"));
    // Items 1 and 2 alone make these sums: 10.00 twice is 20.00 of base, and 0.01 twice is 0.02 of
    // IBS. Had the monophasic item entered, its base of 10 and its 2.40 would show here.
    EXPECT_TRUE(tot.startsWith(
        QLatin1String("<IBSCBSTot><vBCIBSCBS>20.00</vBCIBSCBS><gIBS><gIBSUF>"
                      "<vDif>0.00</vDif><vDevTrib>0.00</vDevTrib><vIBSUF>0.02</vIBSUF>")))
        << s(tot);
    EXPECT_TRUE(tot.contains(QLatin1String("<vIBS>0.02</vIBS>")));
    // CBS adds up to 0.18 from two items of 0.09, and the 0.01 deferred comes from item 2 only.
    EXPECT_TRUE(tot.contains(
        QLatin1String("<gCBS><vDif>0.01</vDif><vDevTrib>0.00</vDevTrib><vCBS>0.18</vCBS>")));
    EXPECT_TRUE(
        tot.contains(QLatin1String("<gMono><vIBSMono>2.40</vIBSMono><vCBSMono>1.80</vCBSMono>")));
    // the reform groups belong to the reform package
    EXPECT_FALSE(em.faltas("PL_009_V4").isEmpty());
}

// When the buyer's document is refused, the dest group is left out and the name moves to the
// additional information, or CONSUMIDOR when there is no name. When it is accepted, the name is in
// dest and infCpl does not repeat it.
TEST(GeraNFCe, TheRecipientIsSentOnlyWithAValidDocument)
{
    Loja loja;
    struct Caso
    {
        const char *descricao;
        QDate hoje;
        std::map<QString, QString> nota;
        const char *documento; // "<none>" for no recipient
        // The %1 takes the sale's number, and the bars separate the pieces. The tax sentence is
        // not written here, because the loop adds it to every case.
        const char *infcpl;
        // The sale's CFOP gives the text when the table has a row for it, cut to the 60 characters
        // natOp may hold; that is why the 5102 text below ends in "EM OP". Without a CFOP, or with
        // one the table lacks, the default stands.
        const char *natop = "VENDA DE MERCADORIA"; // by the sale's CFOP, when it has a row
        // The two defaulted fields come last so that most cases can leave them out; a new field
        // placed before them would shift the values of the cases that fill them.
        QDateTime dhemi = {};                      // the note's clock: noon of `hoje` when empty
    };
    // A CNPJ is still accepted on 03/05/2026 and refused from the 4th. The fourth case shows which
    // date decides: the business date is the 3rd, the note's clock says 00:00:01 on the 4th, and
    // the recipient is left out.
    const Caso casos[] = {
        {"a CPF with a wrong check digit",
         QDate(2026, 5, 3),
         {{"cnpj_cpf", "'529.982.247-26'"},
          {"nome", "'JOSÉ DA SILVA'"},
          {"endereco", "'RUA A-1'"},
          {"cidade", "'SAO PAULO'"},
          {"bairro", "'CENTRO'"},
          {"telefone1", "'11 9876-5432'"}},
         "<none>",
         "Nº DA VENDA: %1|JOSÉ DA SILVA|RUA A1    SAO PAULO  CENTRO|11 98765432|"},
        {"a valid CNPJ on 03/05/2026",
         QDate(2026, 5, 3),
         {{"cnpj_cpf", "'11.444.777/0001-61'"},
          {"nome", "'EMPRESA COMPRADORA'"},
          {"cfop", "'5102'"}},
         "11444777000161",
         "Nº DA VENDA: %1|",
         "VENDA DE MERCADORIA ADQUIRIDA OU RECEBIDA DE TERCEIROS EM OP"},
        {"the same CNPJ on 04/05/2026, the sale's own text on a line of its own",
         QDate(2026, 5, 4),
         {{"cnpj_cpf", "'11.444.777/0001-61'"},
          {"nome", "'EMPRESA COMPRADORA'"},
          {"informacoes_complementares", "'USUÁRIO: G VENDEDOR: 1 VENDEDOR DEMONSTRACAO'"}},
         "<none>",
         "Nº DA VENDA: %1|EMPRESA COMPRADORA|USUARIO: G VENDEDOR: 1 VENDEDOR DEMONSTRACAO"},
        {"the same CNPJ on a note dated just past midnight of the 4th, the business date still "
         "the 3rd",
         QDate(2026, 5, 3),
         {{"cnpj_cpf", "'11.444.777/0001-61'"}, {"nome", "'EMPRESA COMPRADORA'"}},
         "<none>",
         "Nº DA VENDA: %1|EMPRESA COMPRADORA",
         "VENDA DE MERCADORIA",
         QDateTime(QDate(2026, 5, 4), QTime(0, 0, 1))},
        {"the store's own CNPJ",
         QDate(2026, 5, 3),
         {{"cnpj_cpf", "'11.222.333/0001-81'"}},
         "<none>",
         "Nº DA VENDA: %1|CONSUMIDOR"},
        {"two digits left behind in the identification",
         QDate(2026, 5, 3),
         {{"cnpj_cpf", "'14'"}},
         "<none>",
         "Nº DA VENDA: %1|CONSUMIDOR"},
        {"a CPF of zeros, which passes the check digits; a CFOP the table lacks",
         QDate(2026, 5, 3),
         {{"cnpj_cpf", "'000.000.000-00'"}, {"nome", "'MARIA'"}, {"cfop", "'5999'"}},
         "<none>",
         "Nº DA VENDA: %1|MARIA"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.descricao);
        // Set again in every round because the dates go from the 3rd to the 4th and back; a value
        // left over from the round before would change the outcome.
        geral->datahoje = c.hoje;
        std::map<QString, QString> nota = c.nota;
        nota["textoimposto"] = "'Trib aprox R$ 1,00 Federal - Fonte:IBPT'";
        const int numven = venda({{"1", {}}}, {{1, "10"}}, nota);
        // The clock is handed in as a function so the issue date does not depend on the day the
        // tests run. Noon keeps it clear of a change of day for the cases that are not about
        // midnight.
        const QDateTime dhemi = c.dhemi.isValid() ? c.dhemi : QDateTime(c.hoje, QTime(12, 0));
        Emissao em(numven, [dhemi] { return dhemi; });
        EXPECT_EQ(em.faltas(), QStringList());
        const QByteArray xml = em.xml();
        const QString dest = grupo(xml, QStringLiteral("dest"));
        const QString documento =
            QRegularExpression(QStringLiteral("<(CNPJ|CPF)>(\\d+)</")).match(dest).captured(2);
        EXPECT_EQ(dest.isEmpty() ? QStringLiteral("<none>") : documento,
                  QString::fromLatin1(c.documento));
        // The tax sentence goes last, after a bar of its own. An expected text that already ends
        // in a bar therefore has two in a row before the sentence.
        EXPECT_EQ(tag(xml, QStringLiteral("infCpl")),
                  QString::fromUtf8(c.infcpl).arg(numven) +
                      "|Trib aprox R$ 1,00 Federal - Fonte:IBPT");
        EXPECT_EQ(tag(xml, QStringLiteral("natOp")), QString::fromUtf8(c.natop));
    }
}

// The note's approximate-tax sentence states the cents its vTotTrib adds up: each item's
// levels to the cent, the sentence their sums by level, vTotTrib their total. Three items of
// 1,00 at 10,5 % federal and 18 % state: 0,11 and 0,18 each, so 0,33 and 0,54, 0,87 in all; the
// sentence the sale recorded (0,32 federal over the unrounded sum) is not the note's.
TEST(GeraNFCe, TheApproximateTaxSentenceStatesTheCentsOfTheNotesVTotTrib)
{
    Loja loja;
    geral->datahoje = QDate(2026, 5, 3);
    Loja::loja(QStringLiteral("uf='SP', chaveibpt='24.2.A'"));
    sql(QStringLiteral("update produtos set aliquotaibpt=10.5, aliquotaibptestadual=18, "
                       "aliquotaibptmunicipal=0 where codigo='1'"));
    const std::map<QString, QString> umreal = {
        {"preco_venda", "1"}, {"preco_tabela", "1"}, {"totalitem", "1"}};
    const int numven = venda({{"1", umreal}, {"1", umreal}, {"1", umreal}}, {{1, "3"}});
    const QString gravada = textoibpt(numven);
    // Three times the unrounded 0,105 is 0,315, which becomes 0,32. The test stops here if the
    // sale's sentence already agreed with the note's, since the checks below could then no longer
    // tell the two apart.
    ASSERT_TRUE(gravada.startsWith("Trib aprox R$ 0,32 Federal")) << s(gravada);
    // The sale's own sentence is stored as a real sale would have it, so the build has a wrong one
    // at hand and must replace it rather than fill an empty column.
    sql("update fec_nota set textoimposto=" + quoted(gravada) + " where numero=" + N(numven));
    Emissao em(numven);
    EXPECT_EQ(em.faltas(), QStringList());
    const QByteArray xml = em.xml();
    // Each item gives 0.11 federal plus 0.18 state, 0.29; three of them make the 0.87 checked
    // next.
    for (int item = 1; item <= 3; ++item)
        EXPECT_EQ(tag(xml, QStringLiteral("vTotTrib"), item), "0.29") << item;
    // The search is narrowed to ICMSTot first because vTotTrib also stands in each item.
    EXPECT_EQ(nfe::textoxml(nfe::elementoxml(xml, "ICMSTot"), "vTotTrib"), "0.87");
    EXPECT_TRUE(tag(xml, QStringLiteral("infCpl"))
                    .endsWith("|Trib aprox R$ 0,33 Federal e R$ 0,54 Estadual "
                              "Fonte:IBPT/FECOMERCIO SP 24.2.A"))
        << s(tag(xml, QStringLiteral("infCpl")));
}

// The sale carries only the client's code; document, name and telephone come from the client's
// row. The address parts with no data get fixed texts or the store's city and state, while the CEP
// has no default and is left out.
TEST(GeraNFCe, ARegisteredBuyerWithoutAddressGoesOutWithTheDefaultsAndTheMobileNumber)
{
    Loja loja;
    geral->datahoje = QDate(2026, 5, 3);
    insere("clientes", {{"codigo", "7"},
                        {"nome", "' José Comprador '"},
                        {"cpf", "'529.982.247-25'"},
                        {"dddfonemovel", "'(11)'"},
                        {"fonemovel", "'98765-432199'"}});
    const int numven = venda({{"1", {}}}, {{1, "10"}}, {{"cliente", "7"}});
    Emissao em(numven);
    EXPECT_EQ(em.faltas(), QStringList());
    const QByteArray xml = em.xml();
    const QString dest = grupo(xml, QStringLiteral("dest"));
    // Searches inside dest only, since the emitter uses several of the same tags. The text starts
    // after the tag's name and its two brackets: in <UF>SP</UF> it starts at 4, the closing tag is
    // at 6, and 6 - 0 - 2 - 2 leaves two characters.
    const auto dodest = [&dest](const char *t) {
        const QString d = QString::fromUtf8(t);
        const qsizetype i = dest.indexOf("<" + d + ">");
        return i < 0
                   ? QStringLiteral("<none>")
                   : dest.mid(i + d.size() + 2, dest.indexOf("</" + d + ">", i) - i - d.size() - 2);
    };
    EXPECT_EQ(dodest("CPF"), "52998224725");
    // The spaces around the recorded name are trimmed and the accent is dropped.
    EXPECT_EQ(dodest("xNome"), "Jose Comprador");
    EXPECT_EQ(dodest("xLgr"), "NAO INFORMADO");
    EXPECT_EQ(dodest("nro"), "S/N");
    EXPECT_EQ(dodest("xBairro"), "NAO INFORMADO");
    EXPECT_EQ(dodest("xMun"), "NAO INFORMADO");
    EXPECT_EQ(dodest("cMun"), "3550308"); // the store's city
    EXPECT_EQ(dodest("UF"), "SP");
    EXPECT_EQ(dodest("CEP"), "<none>");
    EXPECT_EQ(dodest("fone"), "119876543219"); // area code and number, cut to 12 digits
    EXPECT_EQ(dodest("indIEDest"), "9");

    // a home area code typed without its number is the first telephone that holds anything:
    // the mobile is not reached, and two digits are too few to be written
    sql(QStringLiteral("update clientes set dddfoneresidencial='(11)' where codigo=7"));
    Emissao area(numven);
    EXPECT_EQ(area.faltas(), QStringList());
    // The short number is still kept in the note's structure; it is the writing of the XML that
    // leaves it out, so the two places are checked apart.
    EXPECT_EQ(area.e.ACBrNFe1.notas[0].nfe.dest.enderDest.fone, "11");
    EXPECT_FALSE(grupo(area.xml(), QStringLiteral("dest")).contains(QLatin1String("<fone>")));
}

TEST(GeraNFCe, PaymentsWithChangeAndTheCardGroup)
{
    Loja loja;
    // The buyer hands over 50 for 43.20: vPag keeps the whole 50.00 and the difference, 6.80, goes
    // out as vTroco.
    const int dinheiro =
        venda({{"1", {{"totalitem", "43.2"}, {"preco_venda", "43.2"}}}}, {{1, "50"}});
    Emissao a(dinheiro);
    EXPECT_EQ(a.faltas(), QStringList());
    EXPECT_EQ(grupo(a.xml(), QStringLiteral("pag")),
              "<pag><detPag><tPag>01</tPag><vPag>50.00</vPag></detPag><vTroco>6.80</vTroco></pag>");

    // Forms 2, 3 and 4 of the sale go out as tPag 03, 04 and 01, in the order they were recorded.
    // The three payments of 10 meet the 30 of the sale, so there is no vTroco.
    const int cartoes =
        venda({{"1", {{"totalitem", "30"}}}}, {{2, "10"}, {3, "10"}, {4, "10", "'AUT123'"}});
    Emissao b(cartoes);
    EXPECT_EQ(b.faltas(), QStringList());
    EXPECT_EQ(
        grupo(b.xml(), QStringLiteral("pag")),
        "<pag><detPag><tPag>03</tPag><vPag>10.00</vPag><card><tpIntegra>1</tpIntegra>"
        "<CNPJ>01027058000191</CNPJ><tBand>99</tBand><cAut>00000000000000000000</cAut></card></"
        "detPag>"
        "<detPag><tPag>04</tPag><vPag>10.00</vPag><card><tpIntegra>2</tpIntegra></card></detPag>"
        "<detPag><tPag>01</tPag><vPag>10.00</vPag></detPag></pag>");

    // A sale with no payment rows still needs a pag group, so the builder makes one payment of the
    // note's full 10.00.
    const int semlinhas = venda({{"1", {}}});
    Emissao c(semlinhas);
    EXPECT_EQ(grupo(c.xml(), QStringLiteral("pag")),
              "<pag><detPag><tPag>01</tPag><vPag>10.00</vPag><card><tpIntegra>2</tpIntegra></card>"
              "</detPag></pag>");
}

// The sale's discount as the database spreads it over the items: ten items of 0,05 with 0,49
// off, where no item can take the cents the cuts lose. The authority adds the items up: the
// note's products less its discount meet what the buyer paid.
TEST(GeraNFCe, TheItemsDiscountsMeetTheSalesSoTheProductsLessTheDiscountMeetTheNote)
{
    Loja loja;
    // An even share is 0.049 an item. Cut to 0.04 it gives 0.40 in all, and the 0.09 still missing
    // is more than the 0.01 of room left in any one item, so the cents have to be spread over
    // several.
    const std::vector<Item> itens(10, Item{"1", {{"preco_venda", "0.05"}, {"totalitem", "0.05"}}});
    const int numven = venda(itens, {{1, "0.01"}},
                             {{"subtotal", "0.5"}, {"desconto", "0.49"}, {"totalpagar", "0.01"}});
    Emissao em(numven);
    EXPECT_EQ(em.faltas(), QStringList());
    // vProd and vDesc also stand in the items, so the total's group is taken out first and only
    // then searched.
    const QString total = grupo(em.xml(), QStringLiteral("ICMSTot"));
    EXPECT_EQ(tag(total.toUtf8(), QStringLiteral("vProd")), "0.50");
    EXPECT_EQ(tag(total.toUtf8(), QStringLiteral("vDesc")), "0.49");
    EXPECT_EQ(tag(total.toUtf8(), QStringLiteral("vNF")), "0.01");
}

// The steps are called by hand, in the order the build needs, because the table has to break after
// the sale has been opened and configured and before the items are read.
TEST(GeraNFCe, WithoutItsItemsNothingIsBuiltToSign)
{
    Loja loja;
    const int numven = venda({{"1", {}}});
    EmissaoNFCe e;
    e.numven = numven;
    e.lerconfiguracao();
    e.abrenota();
    e.configura1();
    ASSERT_EQ(e.coderro, 0);
    // The item query names this column, so without it the query itself fails, which is a different
    // case from a sale with no items.
    sql(QStringLiteral("alter table prodnota drop ref_cst"));
    e.geranfce1(e.nronota);
    EXPECT_EQ(e.coderro, 51);
    ASSERT_FALSE(loja.roteiro.textos().empty());
    EXPECT_TRUE(loja.roteiro.textos().back().startsWith(QLatin1String("Erro ao abrir prodnota: ")));
    // The note exists by then but holds no item, and the code 51 keeps that apart from the 7 given
    // when a single item fails.
    EXPECT_TRUE(e.ACBrNFe1.notas[0].nfe.det.empty());
    EXPECT_FALSE(e.mstatus.contains(QStringLiteral("NFC-e Gerada")));
}

// An item whose product or fuel origins cannot be read stops the note as a failed item does:
// nothing goes out without them. (The product's read, with its columns named twice, fails as
// the fixture wraps it, before its first row; the origins' at their first row.)
TEST(GeraNFCe, AnItemWhoseReadsFailStopsTheNote)
{
    Loja loja;
    Loja::loja(QStringLiteral("crt='3'"));
    // The origins' read fails only on reaching a row, so without this one it would end empty and
    // the failure would never happen.
    sql(QStringLiteral("insert into prodcomborigem(codproduto,origem,uf,percentual) "
                       "values(4,'1','SP',100)"));
    const int numven = venda({{"4", {{"situacao_tributaria", "'060'"}}}});
    for (const char *leitura : {"from produtos left outer join grade", "from prodcomborigem"}) {
        SCOPED_TRACE(leitura);
        EmissaoNFCe e;
        e.numven = numven;
        e.lerconfiguracao();
        e.abrenota();
        e.configura1();
        ASSERT_EQ(e.coderro, 0);
        // Messages pile up across the two rounds; remembering how many there were lets the test
        // look only at the new ones.
        const size_t vistos = loja.roteiro.textos().size();
        {
            // The inner block bounds the failure's life, so that only the build of the items meets
            // it.
            LeituraQueFalha falha{QString::fromLatin1(leitura), 1};
            e.geranfce1(e.nronota);
            // Proves that the intended read was the one that failed, and once; a query whose text
            // had changed would otherwise go by unnoticed.
            EXPECT_EQ(falha.falhas(), 1);
        }
        EXPECT_EQ(e.coderro, 7);
        const auto todos = loja.roteiro.textos();
        const QStringList textos(todos.begin() + std::ptrdiff_t(vistos), todos.end());
        ASSERT_EQ(textos.size(), 1) << s(textos.join('|'));
        EXPECT_TRUE(textos[0].startsWith(QStringLiteral("Erro no ítem: "))) << s(textos[0]);
    }
    // read well, the fuel goes with its origin
    Emissao em(numven);
    // The same sale builds once the reads work, so the stops above came from the failures and not
    // from its data.
    EXPECT_EQ(em.e.coderro, 0);
    EXPECT_TRUE(em.xml().contains("<origComb>")) << em.xml().toStdString();
}

TEST(GeraNFCe, BadStoreDataAndOddItemsGiveTheirCodes)
{
    Loja loja;
    // One sale serves the three builds; only the store's row changes between them, so a different
    // code can only come from the store's data.
    const int numven = venda({{"1",
                               {{"quantidade", "-1"},
                                {"descricao", "'CAFÉ & <CIA> \"ESPECIAL\"\t"
                                              "MOIDO'"}}}});
    {
        Loja::loja(QStringLiteral("codcidade='SP-X'"));
        Emissao em(numven);
        EXPECT_EQ(em.e.coderro, 5); // the city code fails the identification (3), then the emitter
        // The message about the quantity shows that the build goes on to the items after the
        // store's data has failed, and that it keeps the earlier code.
        EXPECT_TRUE(loja.roteiro.textos().back().contains(
            QStringLiteral("A NF-e não aceita esta quantidade")))
            << s(loja.roteiro.textos().back());
        EXPECT_TRUE(loja.roteiro.textos().back().contains(QLatin1String(" Quantidade: -1,0000")))
            << s(loja.roteiro.textos().back());
    }
    {
        // The city is put right in the same update, so the 5 now comes from the CEP alone.
        Loja::loja(QStringLiteral("codcidade='3550308', cep='ABC'"));
        Emissao em(numven);
        EXPECT_EQ(em.e.coderro, 5);
    }
    Loja::loja(QStringLiteral("cep='01001-000'"));
    Emissao em(numven);
    // The quantity warns the operator but sets no code, so the note is still built and signed.
    EXPECT_EQ(em.e.coderro, 0);
    // the negative quantity is built for the authority to refuse; everything else is valid
    const QStringList faltas = em.faltas();
    ASSERT_EQ(faltas.size(), 2) << s(faltas.join('\n'));
    EXPECT_TRUE(faltas.join(' ').contains(QLatin1String("qCom")));
    // The accent goes, the ampersand becomes E and the tab a space. The angle brackets stay and
    // are escaped, and tag gives the text as written in the XML, without undoing the escape.
    EXPECT_EQ(tag(em.xml(), QStringLiteral("xProd"), 1), "CAFE E &lt;CIA&gt; \"ESPECIAL\" MOIDO");
}

// The contingency's start and the note's issue come from one reading of the clock: a build
// running across midnight never starts the contingency on the day after its note.
TEST(GeraNFCe, TheContingencysStartNeverComesAfterTheNote)
{
    Loja loja;
    geral->modocontigencianfce = true;
    // The first reading is one second before midnight and later ones fall on the 4th. If dhCont
    // used a second reading, it would be the start of the 4th, later than the note's own 23:59:59
    // on the 3rd.
    std::vector<QDateTime> horas = {QDateTime(QDate(2026, 5, 3), QTime(23, 59, 59)),
                                    QDateTime(QDate(2026, 5, 4), QTime(0, 0, 1))};
    size_t lidas = 0;
    // The index stops at the last entry, so a build that reads the clock more than twice keeps
    // getting the time after midnight instead of running past the list.
    Emissao em(venda({{"1", {}}}), [&] { return horas[std::min(lidas++, horas.size() - 1)]; });
    // The mode is global and the build has already run inside the constructor, so it is switched
    // off here before any check.
    geral->modocontigencianfce = false;
    const QByteArray xml = em.xml();
    EXPECT_TRUE(tag(xml, QStringLiteral("dhEmi")).startsWith("2026-05-03T23:59:59"))
        << s(tag(xml, QStringLiteral("dhEmi")));
    EXPECT_TRUE(tag(xml, QStringLiteral("dhCont")).startsWith("2026-05-03T00:00:00"))
        << s(tag(xml, QStringLiteral("dhCont")));
}

TEST(GeraNFCe, InContingencyTheNoteIsOfflineWithItsQrAndTheSaleIsMarked)
{
    Loja loja;
    geral->modocontigencianfce = true;
    const int numven = venda({{"1", {{"totalitem", "43.2"}}}}, {{1, "50"}});
    Emissao em(numven);
    EXPECT_EQ(em.faltas(), QStringList());
    const QByteArray xml = em.xml();
    EXPECT_EQ(tag(xml, QStringLiteral("tpEmis")), "9");
    EXPECT_TRUE(tag(xml, QStringLiteral("dhCont")).contains(QLatin1String("T00:00:00")));
    EXPECT_EQ(tag(xml, QStringLiteral("xJust")),
              "PROBLEMA DE COMUNICACAO NO COMPUTADOR DO EMISSOR");
    // The mark is stored with this spelling, and whatever compares against the column has to use
    // the same one.
    EXPECT_EQ(valor("select tipoemissao from fec_nota where numero=" + N(numven)), "CONTIGENCIA");
    const nfe::NotaFiscal &n = em.e.ACBrNFe1.notas[0];
    // No clock is handed to this build, so the issue day in the QR code is the system's and is
    // taken from there too.
    const QString dia = QDate::currentDate().toString(QStringLiteral("dd"));
    // The offline QR code carries the day, the total and the digest. The digest goes in as the
    // hexadecimal of its Base64 characters, not of the bytes they stand for, and in capitals.
    EXPECT_TRUE(n.qrCode.contains("?p=" + n.chave + "|2|1|" + dia + "|43.20|" +
                                  QString::fromLatin1(n.digestValue.toLatin1().toHex().toUpper()) +
                                  "|12|"))
        << s(n.qrCode);
    // The whole list is compared, so a progress message added, reworded or moved in the build
    // shows up here. The days left on the certificate are computed, as they change with the date.
    EXPECT_EQ(
        em.e.mstatus,
        QStringList({"Validade certificado: " +
                         N(geral->datahoje.daysTo(em.e.ACBrNFe1.validadecertificado().date())) +
                         " dia(s)",
                     "Inicio", "Inicio 2", "Gerando Número", "Número Gerado com sucesso: 78",
                     "Cabeçalho da NFe gerada", "Dados do Emitente gerado com sucesso",
                     "Dados do destinatário gerado com sucesso", "ICMS/ISS OK", "PIS OK",
                     "COFINS OK", "Ítem: 1 gerado, produto: 1 descricao: PRODUTO 1",
                     "Preparando Totalizadores", "Totalizadores ok",
                     "Informacoes complementares OK", "NFC-e Gerada em modo Contigência"}));
    // A second sale built with the mode off shows that the offline marks come from the mode and do
    // not linger from the note before.
    geral->modocontigencianfce = false;
    Emissao normal(venda({{"1", {}}}));
    EXPECT_EQ(tag(normal.xml(), QStringLiteral("tpEmis")), "1");
    EXPECT_EQ(valor("select tipoemissao from fec_nota where numero=" + N(normal.e.numven)),
              "NORMAL");
}
