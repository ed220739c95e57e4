// The XML writer: every group the builder fills comes out valid against the reform package,
// chosen by its code; texts, documents and decimals in their types; the recipient only with a
// document.
#include "exemplo.h"

#include <QRegularExpression>
#include <QStringDecoder>

using namespace exemplo;
using nfe::Decimal;

namespace {

QString texto(const QByteArray &xml)
{
    return QString::fromUtf8(xml);
}

// The element's text in the n-th det (1-based), or in the whole document for 0.
QString valor(const QString &xml, const QString &tag, int item = 0)
{
    // The slice ends before the closing det tag, so a value from a later item cannot be taken for
    // this one's.
    QString parte = xml;
    if (item > 0) {
        const QString abre = QStringLiteral("<det nItem=\"%1\">").arg(item);
        const qsizetype i = xml.indexOf(abre);
        parte = xml.mid(i, xml.indexOf(QLatin1String("</det>"), i) - i);
    }
    // Finds the first such element that has no attributes and holds text alone. An absent element
    // and an empty one both give an empty string, and entities such as &amp; are returned
    // undecoded.
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(tag));
    return re.match(parte).captured(1);
}

// Returns one item's XML, from its opening tag up to but not including the closing one, so a
// fragment found in another item does not count.
QString grupo(const QString &xml, int item)
{
    const QString abre = QStringLiteral("<det nItem=\"%1\">").arg(item);
    const qsizetype i = xml.indexOf(abre);
    return xml.mid(i, xml.indexOf(QLatin1String("</det>"), i) - i);
}

} // namespace

TEST(Escritor, EveryGroupTheBuilderFillsIsValidAndChosenByItsCode)
{
    // Starts with no items, and the totals stay at zero when the cases are added: the schema
    // checks structure and formats, not sums.
    nfe::NFe n = nota(0);
    // prepara changes a default item, and contem lists fragments that must appear word for word
    // inside that item. A case's position decides its nItem, the first being 1.
    struct Caso
    {
        const char *descricao;
        std::function<void(nfe::Det &)> prepara;
        std::vector<const char *> contem;
    };
    const std::vector<Caso> casos = {
        {"CSOSN 102",
         [](nfe::Det &) {},
         {"<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>"}},
        {"CSOSN 500 without a retained rate",
         [](nfe::Det &t) {
             t.imposto.icms.CSOSN = "500";
             // The rate and value are left unset on purpose of the case: once the retained base is
             // present, both must still be written, as 0.00.
             t.imposto.icms.vBCSTRet = d("50");
         },
         {"<ICMSSN500><orig>0</orig><CSOSN>500</CSOSN><vBCSTRet>50.00</vBCSTRet><pST>0.00</pST>"
          "<vICMSSTRet>0.00</vICMSSTRet></ICMSSN500>"}},
        {"CSOSN 500 with the retained ST",
         [](nfe::Det &t) {
             t.imposto.icms.CSOSN = "500";
             t.imposto.icms.vBCSTRet = d("50");
             t.imposto.icms.pST = d("18");
             // 18% of the base of 50.
             t.imposto.icms.vICMSSTRet = d("9");
         },
         {"<vBCSTRet>50.00</vBCSTRet><pST>18.00</pST><vICMSSTRet>9.00</vICMSSTRet>"}},
        {"CSOSN 101 credit",
         [](nfe::Det &t) {
             t.imposto.icms.CSOSN = "101";
             t.imposto.icms.pCredSN = d("1.25");
             // 1.25% of 21 is 0.2625, given here already rounded.
             t.imposto.icms.vCredICMSSN = d("0.26");
         },
         {"<ICMSSN101>", "<pCredSN>1.25</pCredSN><vCredICMSSN>0.26</vCredICMSSN>"}},
        {"CSOSN 900", [](nfe::Det &t) { t.imposto.icms.CSOSN = "900"; }, {"<ICMSSN900>"}},
        {"CST 00",
         [](nfe::Det &t) {
             // The item still has CSOSN 102 from item(), so this and the other CST cases also show
             // that a filled CST takes precedence. modBC comes out as 3 without being set here.
             t.imposto.icms.CST = "00";
             t.imposto.icms.vBC = d("21");
             t.imposto.icms.pICMS = d("18");
             t.imposto.icms.vICMS = d("3.78");
         },
         {"<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>21.00</vBC><pICMS>18.00</pICMS>"
          "<vICMS>3.78</vICMS></ICMS00>"}},
        {"CST 20",
         [](nfe::Det &t) {
             t.imposto.icms.CST = "20";
             // The rate keeps its four decimals, while a whole rate such as 18 is padded to two,
             // 18.00.
             t.imposto.icms.pRedBC = d("33.3333");
         },
         {"<ICMS20>", "<pRedBC>33.3333</pRedBC>"}},
        {"CST 40 with relief",
         [](nfe::Det &t) {
             t.imposto.icms.CST = "40";
             // The relief's value and its reason code are written together after the CST.
             t.imposto.icms.vICMSDeson = d("1");
             t.imposto.icms.motDesICMS = 7;
         },
         {"<ICMS40><orig>0</orig><CST>40</CST><vICMSDeson>1.00</vICMSDeson><motDesICMS>7</"
          "motDesICMS>"}},
        {"CST 60",
         [](nfe::Det &t) { t.imposto.icms.CST = "60"; },
         {"<ICMS60><orig>0</orig><CST>60</CST></ICMS60>"}},
        {"CST 61 monophasic",
         [](nfe::Det &t) {
             t.imposto.icms.CST = "61";
             t.imposto.icms.qBCMonoRet = d("10");
             t.imposto.icms.adRemICMSRet = d("1.2345");
             // 10 x 1.2345 is 12.345, and the XML must show 12.35: the half is rounded up, where
             // truncating or rounding to even would give 12.34.
             t.imposto.icms.vICMSMonoRet = d("12.345");
         },
         {"<ICMS61><orig>0</orig><CST>61</CST><qBCMonoRet>10.0000</qBCMonoRet>"
          "<adRemICMSRet>1.2345</adRemICMSRet><vICMSMonoRet>12.35</vICMSMonoRet></ICMS61>"}},
        {"CST 02", [](nfe::Det &t) { t.imposto.icms.CST = "02"; }, {"<ICMS02>"}},
        {"a service",
         [](nfe::Det &t) {
             t.prod.NCM = "00";
             t.prod.CFOP = "5933";
             // The presence of issqn selects the service group although the item's ICMS data is
             // still filled. indISS and indIncentivo are expected as 2 without being set here.
             nfe::ISSQN s;
             s.vBC = d("21");
             s.vAliq = d("5");
             s.vISSQN = d("1.05");
             s.cMunFG = 3550308;
             s.cListServ = "14.02";
             t.imposto.issqn = s;
         },
         {"<NCM>00</NCM>", "<ISSQN><vBC>21.00</vBC><vAliq>5.00</vAliq><vISSQN>1.05</vISSQN>"
                           "<cMunFG>3550308</cMunFG><cListServ>14.02</cListServ><indISS>2</indISS>"
                           "<indIncentivo>2</indIncentivo></ISSQN>"}},
        {"PIS and COFINS 01",
         [](nfe::Det &t) {
             // By position: CST, base, rate and value, with the last two fields left empty. 0.65%
             // of 21 is 0.1365, rounded to 0.14, and 3% is 0.63.
             t.imposto.pis = {"01", d("21"), d("0.65"), d("0.14"), {}, {}};
             t.imposto.cofins = {"01", d("21"), d("3"), d("0.63"), {}, {}};
         },
         {"<PISAliq><CST>01</CST><vBC>21.00</vBC><pPIS>0.65</pPIS><vPIS>0.14</vPIS></PISAliq>",
          "<COFINSAliq><CST>01</CST><vBC>21.00</vBC><pCOFINS>3.00</pCOFINS><vCOFINS>0.63</"
          "vCOFINS>"}},
        {"PIS and COFINS 03, 04",
         [](nfe::Det &t) {
             // CST 03 takes the group by quantity, written with zeros when nothing is filled; CST
             // 04 takes the group that holds just the code.
             t.imposto.pis.CST = "03";
             t.imposto.cofins.CST = "04";
         },
         {"<PISQtde><CST>03</CST><qBCProd>0.0000</qBCProd>", "<COFINSNT><CST>04</CST></COFINSNT>"}},
        {"PIS ST",
         [](nfe::Det &t) {
             // With CST 05 the base, rate and value given here do not reach the PIS group, which
             // carries the code alone; the amounts go out in PISST.
             t.imposto.pis = {"05", d("21"), d("0.65"), d("0.14"), {}, {}};
             t.imposto.pisst = nfe::ContribuicaoST{d("21"), d("0.65"), d("0.14")};
             t.imposto.cofins.CST = "05";
             // Present but with no values: the group is then written in its quantity form, while
             // the PISST above, which has a base, uses the percentage form.
             t.imposto.cofinsst = nfe::ContribuicaoST{};
         },
         {"<PISNT><CST>05</CST></PISNT></PIS><PISST><vBC>21.00</vBC><pPIS>0.65</pPIS><vPIS>0.14</"
          "vPIS></PISST>",
          "<COFINSST><qBCProd>0.0000</qBCProd><vAliqProd>0.0000</vAliqProd><vCOFINS>0.00</"
          "vCOFINS>"}},
        {"reform 000",
         [](nfe::Det &t) {
             nfe::IBSCBS r;
             // Held as a number and written with three digits, so 0 becomes 000.
             r.CST = 0;
             r.cClassTrib = "000001";
             r.vBC = d("21");
             r.gIBSUF.aliquota = d("0.1");
             r.gIBSUF.valor = d("0.02");
             // The deferral must come out between the rate and the value of the state's share,
             // whatever the order in which the fields are filled.
             r.gIBSUF.gDif = nfe::Diferimento{d("10"), d("0.01")};
             // A group with a reduction but no rate of its own, to show that gRed is written from
             // its own values.
             r.gIBSMun.gRed = nfe::Reducao{d("60"), d("0.04")};
             r.gCBS.aliquota = d("0.9");
             r.gCBS.valor = d("0.19");
             r.vIBS = d("0.02");
             t.imposto.ibscbs = r;
         },
         {"<IBSCBS><CST>000</CST><cClassTrib>000001</cClassTrib><gIBSCBS><vBC>21.00</vBC><gIBSUF>"
          "<pIBSUF>0.10</pIBSUF><gDif><pDif>10.00</pDif><vDif>0.01</vDif></gDif><vIBSUF>0.02</"
          "vIBSUF>",
          "<gRed><pRedAliq>60.00</pRedAliq><pAliqEfet>0.04</pAliqEfet></gRed>"}},
        {"reform 550",
         [](nfe::Det &t) {
             nfe::IBSCBS r;
             r.CST = 550;
             r.cClassTrib = "550001";
             // By position: the code (again padded to 000), its class, then three pairs of rate
             // and value, the middle pair left empty.
             r.gTribRegular =
                 nfe::TribRegular{0, "000001", d("0.1"), d("0.02"), {}, {}, d("0.9"), d("0.19")};
             t.imposto.ibscbs = r;
         },
         {"<CST>550</CST>",
          "<gTribRegular><CSTReg>000</CSTReg><cClassTribReg>000001</cClassTribReg>"}},
        {"reform 620",
         [](nfe::Det &t) {
             nfe::IBSCBS r;
             r.CST = 620;
             r.cClassTrib = "620001";
             // Quantity 2 at 1.2 and 0.9 gives 2.4 and 1.8. The item's two totals are not set here
             // and must repeat those values.
             r.gIBSCBSMono = nfe::MonoPadrao{d("2"), d("1.2"), d("0.9"), d("2.4"), d("1.8")};
             t.imposto.ibscbs = r;
         },
         {"<gIBSCBSMono><gMonoPadrao><qBCMono>2.0000</qBCMono><adRemIBS>1.20</adRemIBS>"
          "<adRemCBS>0.90</adRemCBS><vIBSMono>2.40</vIBSMono><vCBSMono>1.80</vCBSMono></"
          "gMonoPadrao>"
          "<vTotIBSMonoItem>2.40</vTotIBSMonoItem><vTotCBSMonoItem>1.80</vTotCBSMonoItem></"
          "gIBSCBSMono>"}},
        {"fuel with its origins",
         [](nfe::Det &t) {
             nfe::Comb c;
             c.cProdANP = 320102001;
             c.descANP = "GASOLINA C COMUM";
             c.UFCons = "SP";
             c.pBio = d("12");
             // By position: import indicator, state code and percentage of origin.
             c.origComb.push_back({0, 35, d("100")});
             t.prod.comb = c;
             t.prod.med = nfe::Med{"ISENTO", "sem registro", d("10")}; // fuel wins
         },
         {"<comb><cProdANP>320102001</cProdANP><descANP>GASOLINA C "
          "COMUM</descANP><UFCons>SP</UFCons>"
          "<pBio>12.00</pBio><origComb><indImport>0</indImport><cUFOrig>35</cUFOrig>"
          "<pOrig>100.00</pOrig></origComb></comb>"}},
        {"batch and medicine",
         [](nfe::Det &t) {
             // Manufacture date first, expiry second. The batch quantity is written with three
             // decimals, so 0.5 becomes 0.500.
             t.prod.rastro.push_back({"L123", d("0.5"), QDate(2026, 1, 10), QDate(2027, 1, 10)});
             // The same medicine data as in the fuel case, where it was suppressed; with no fuel
             // group it must be written.
             t.prod.med = nfe::Med{"ISENTO", "sem registro", d("10")};
         },
         {"<rastro><nLote>L123</nLote><qLote>0.500</qLote><dFab>2026-01-10</dFab><dVal>2027-01-10</"
          "dVal></rastro>",
          "<med><cProdANVISA>ISENTO</cProdANVISA><xMotivoIsencao>sem registro</xMotivoIsencao>"
          "<vPMC>10.00</vPMC></med>"}},
    };
    for (size_t k = 0; k < casos.size(); ++k) {
        // Numbered from 1 because grupo() finds the item by this number when the fragments are
        // checked.
        nfe::Det t = item(int(k + 1));
        casos[k].prepara(t);
        n.det.push_back(t);
    }
    Assinador a;
    const QByteArray xml = a.assina(n);
    // A single document holds all the cases, so one invalid group is enough to fail here; the loop
    // below then tells which item differs.
    EXPECT_EQ(nfe::validaxml(xml, esquemas()), QStringList());
    const QString x = texto(xml);
    for (size_t k = 0; k < casos.size(); ++k) {
        SCOPED_TRACE(casos[k].descricao);
        // The fragments are looked for in the case's own item, and a mismatch prints that item's
        // XML.
        for (const char *c : casos[k].contem)
            EXPECT_TRUE(grupo(x, int(k + 1)).contains(QString::fromUtf8(c)))
                << grupo(x, int(k + 1)).toStdString();
    }
    // The reform groups belong to the reform package only.
    const QStringList antigas = nfe::validaxml(xml, esquemas("PL_009_V4"));
    EXPECT_FALSE(antigas.isEmpty());
    // Being refused is not enough: the complaint has to name the reform group, or the refusal
    // could come from something unrelated.
    EXPECT_TRUE(antigas.join(' ').contains(QLatin1String("IBSCBS")))
        << antigas.join('\n').toStdString();
}

TEST(Escritor, TextsComeOutValidWhateverTheyHold)
{
    // The literal is split after \x01 because the f that follows would otherwise be read as
    // another hexadecimal digit. The control character disappears, the tab becomes a space and the
    // ends are trimmed; & and < stay as they are, since escaping belongs to the XML writing.
    EXPECT_EQ(nfe::textolayout(QStringLiteral("  A&B <c> \"d\"\te\x01"
                                              "f  ")),
              QStringLiteral("A&B <c> \"d\" e f"));
    // CR LF counts as one line break, not two, and a break at the end of the text still leaves its
    // bar.
    EXPECT_EQ(nfe::textolayout(QStringLiteral("linha 1\r\nlinha 2\rlinha 3\n")),
              QStringLiteral("linha 1|linha 2|linha 3|"));
    // Ó is kept, while Š and Ź fall back to their plain letters. The snowman has no replacement
    // and is dropped, and the space before it is then trimmed.
    EXPECT_EQ(nfe::textolayout(QString::fromUtf8("Café — “bom” ŠÓDŹ… ☃")),
              QString::fromUtf8("Café - \"bom\" SÓDZ..."));
    // The first eight characters are the word and two spaces, so trimming has to follow the cut to
    // give abcdef.
    EXPECT_EQ(nfe::textolayout(QStringLiteral("abcdef   ghi"), 8), QStringLiteral("abcdef"));
    // Every character of the Windows code page the database keeps comes out as something.
    QStringDecoder cp1252("windows-1252");
    // This is the range in which Windows-1252 differs from Latin-1; it holds the typographic signs
    // that need a replacement.
    for (int b = 0x80; b <= 0x9F; ++b) {
        const QString c = cp1252.decode(QByteArray(1, char(b)));
        if (c.size() != 1 || c[0].unicode() < 0xA0) continue; // a byte the code page leaves out
        EXPECT_FALSE(nfe::textolayout(c).isEmpty()) << b;
    }
    EXPECT_EQ(nfe::textolayout(QString::fromUtf8("€ Œœ ƒ † ‡ ‰ ˆ˜ ‹› ™")),
              QStringLiteral("EUR OEoe f + ++ %o ^~ <> TM"));

    nfe::NFe n = nota(1);
    // The padding takes the name beyond the 60 characters the layout allows, so the validation
    // below also covers the cut.
    n.emitente.xNome = QString::fromUtf8("Zé & Cia <Ltda> \"O'Brien\" ") + QString(80, u'x');
    n.det[0].prod.xProd = QString::fromUtf8("PRODUTO\tCOM\x02 CONTROLE 🍕 E ") + QString(200, u'y');
    // Blank text counts as no text: the element must be left out, not written empty.
    n.det[0].infAdProd = QStringLiteral("   ");
    n.infAdic.infCpl = QStringLiteral("Nº DA VENDA: 7\rFULANO\r");
    // a product named with signs of the code page alone
    n.det.push_back(item(2));
    // If these signs were merely dropped, nothing would be left of a name the schema requires.
    // They become EUR, f, +, ++ and %o.
    n.det[1].prod.xProd = QString::fromUtf8("€ƒ†‡‰");
    Assinador a;
    const QByteArray xml = a.assina(n);
    EXPECT_EQ(nfe::validaxml(xml, esquemas()), QStringList());
    const QString x = texto(xml);
    EXPECT_EQ(valor(x, "xProd", 2), QStringLiteral("EURf+++%o"));
    EXPECT_TRUE(
        x.contains(QString::fromUtf8("<xNome>Zé &amp; Cia &lt;Ltda&gt; \"O'Brien\" xxxxx")));
    // The size can be read directly because nothing in this name is escaped, so each character in
    // the XML stands for one of the text.
    EXPECT_EQ(valor(x, "xProd", 1).size(), 120);
    EXPECT_FALSE(x.contains(QLatin1String("<infAdProd>")));
    EXPECT_EQ(valor(x, "infCpl"), QString::fromUtf8("Nº DA VENDA: 7|FULANO|"));
}

TEST(Escritor, DocumentsDigitsAndDecimalsGoInTheirTypes)
{
    nfe::NFe n = nota(2);
    n.emitente.enderEmit.fone = QStringLiteral("(11) 3333-4444");
    n.emitente.IE = QStringLiteral("111.111.111.111");
    n.emitente.CNAE = QStringLiteral("4711-3/02");
    n.emitente.IM = QStringLiteral("12345");
    nfe::Prod &p = n.det[0].prod;
    // vProd stays at 21 although the price no longer matches it; formats are what is being tested
    // here.
    p.vUnCom = d("20");
    p.vDesc = d("5");
    nfe::Prod &q = n.det[1].prod;
    q.vUnCom = d("16.6667");
    // This is the one value in the note meant to break the schema.
    q.qCom = d("-1");
    Assinador a;
    const QString x = texto(a.assina(n));
    EXPECT_TRUE(x.contains(QLatin1String("<CNPJ>11222333000181</CNPJ>")));
    // The number 1001000 is padded on the left to eight digits.
    EXPECT_TRUE(x.contains(QLatin1String("<CEP>01001000</CEP>")));
    EXPECT_TRUE(x.contains(QLatin1String("<fone>1133334444</fone>")));
    EXPECT_TRUE(x.contains(
        QLatin1String("<IE>111111111111</IE><IM>12345</IM><CNAE>4711302</CNAE><CRT>1</CRT>")));
    // A price has at least two decimals and keeps more when it needs them, as 16.6667 does below;
    // a quantity is written with four.
    EXPECT_EQ(valor(x, "vUnCom", 1), QStringLiteral("20.00"));
    EXPECT_EQ(valor(x, "qCom", 1), QStringLiteral("2.0000"));
    EXPECT_EQ(valor(x, "vDesc", 1), QStringLiteral("5.00"));
    EXPECT_EQ(valor(x, "vDesc", 2), QString()); // a zero discount is not written
    EXPECT_EQ(valor(x, "vUnCom", 2), QStringLiteral("16.6667"));
    // A negative quantity goes out as it is, for the authority to refuse.
    EXPECT_EQ(valor(x, "qCom", 2), QStringLiteral("-1.0000"));
    const QStringList faltas = nfe::validaxml(x.toUtf8(), esquemas());
    // Exactly one complaint shows that the rest of the note is valid, and the assertion protects
    // the index below.
    ASSERT_EQ(faltas.size(), 1);
    EXPECT_TRUE(faltas[0].contains(QLatin1String("qCom")));
}

TEST(Escritor, TheRecipientNeedsADocumentAndHomologationNamesIt)
{
    nfe::NFe n = nota(1);
    // A name alone does not identify a recipient, so the whole dest group must stay out.
    n.dest.xNome = QStringLiteral("CONSUMIDOR");
    Assinador a;
    EXPECT_FALSE(texto(a.assina(n)).contains(QLatin1String("<dest>")));

    // Eleven digits once the punctuation is removed, so the document goes out as CPF and not as
    // CNPJ.
    n.dest.CNPJCPF = QStringLiteral("529.982.247-25");
    n.dest.xNome = QStringLiteral("JOSE DA SILVA");
    // By position, as for the issuer. The empty complement and the postal code of 0 must leave no
    // element behind.
    n.dest.enderDest = {QStringLiteral("RUA A"),
                        QStringLiteral("S/N"),
                        {},
                        QStringLiteral("CENTRO"),
                        3550308,
                        QStringLiteral("SAO PAULO"),
                        QStringLiteral("SP"),
                        0,
                        1058,
                        QStringLiteral("BRASIL"),
                        QStringLiteral("11 98765-4321")};
    QString x = texto(a.assina(n));
    // Compared as one run of text, so order and omissions are checked too. indIEDest is expected
    // as 9 without being set here.
    EXPECT_TRUE(x.contains(QLatin1String(
        "<dest><CPF>52998224725</CPF><xNome>JOSE DA SILVA</xNome><enderDest><xLgr>RUA A</xLgr>"
        "<nro>S/N</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO "
        "PAULO</xMun><UF>SP</UF>"
        "<cPais>1058</cPais><xPais>BRASIL</xPais><fone>11987654321</fone></enderDest>"
        "<indIEDest>9</indIEDest></dest>")));
    EXPECT_EQ(nfe::validaxml(x.toUtf8(), esquemas()), QStringList());

    // The same note with just the environment changed: the recipient's name is replaced by the
    // fixed text and the document stays.
    n.ide.tpAmb = 2;
    x = texto(a.assina(n));
    EXPECT_EQ(valor(x, "xNome").isEmpty(), false);
    EXPECT_TRUE(x.contains(QLatin1String("<CPF>52998224725</CPF><xNome>NF-E EMITIDA EM AMBIENTE DE "
                                         "HOMOLOGACAO - SEM VALOR FISCAL</xNome>")));

    // the first item's description too, and only the first's
    nfe::NFe h = nota(2);
    h.ide.tpAmb = 2;
    x = texto(a.assina(h));
    EXPECT_EQ(valor(x, "xProd", 1),
              QStringLiteral("NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"));
    // Signing does not alter the note it is given, so its own field still holds the expected
    // description.
    EXPECT_EQ(valor(x, "xProd", 2), h.det[1].prod.xProd);
    EXPECT_EQ(nfe::validaxml(x.toUtf8(), esquemas()), QStringList());
}
