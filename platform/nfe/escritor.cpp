/*
 * Turns a filled NFe into the XML text of the document, as UTF-8 bytes with no white space between
 * elements. escrevenfe derives the key first and then hands one Escritor to the group functions in
 * turn; they append to its buffer, so the order of the calls is the order of the elements. Free
 * text is reduced and cut by textolayout and then escaped in bruto, while amounts are rounded by
 * Decimal to the decimals of their field. An optional that is unset leaves its element out, but
 * one that is set to zero is still written.
 */
#include "escritor.h"

#include "chave.h"

namespace nfe {

namespace {

// Compares with the ASCII digits on purpose: QChar::isDigit would also let through the digits of
// other scripts.
QString sodigitos(const QString &t)
{
    QString s;
    for (QChar c : t)
        if (c >= u'0' && c <= u'9') s += c;
    return s;
}

// Punctuation of word processors that has a plain form in the layout's set.
QString formasimples(char32_t c)
{
    switch (c) {
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x2032:
        return QStringLiteral("'");
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x2033:
        return QStringLiteral("\"");
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2212:
        return QStringLiteral("-");
    case 0x2026:
        return QStringLiteral("...");
    case 0x2022:
        return QStringLiteral("*");
    // The rest of the Windows code page the database keeps, whose signs have no letter to
    // fall back on: a name made of them alone would leave its element empty.
    case 0x20AC:
        return QStringLiteral("EUR");
    case 0x0152:
        return QStringLiteral("OE");
    case 0x0153:
        return QStringLiteral("oe");
    case 0x0192:
        return QStringLiteral("f");
    case 0x2020:
        return QStringLiteral("+");
    case 0x2021:
        return QStringLiteral("++");
    case 0x2030:
        return QStringLiteral("%o");
    case 0x02C6:
        return QStringLiteral("^");
    case 0x02DC:
        return QStringLiteral("~");
    case 0x2039:
        return QStringLiteral("<");
    case 0x203A:
        return QStringLiteral(">");
    default:
        break;
    }
    // A letter with a mark the layout's set lacks: the letter alone, when it has one.
    QString d = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD);
    // The KD form splits a letter from its marks, and the marks, lying above 0xFF, are dropped
    // here: U+0160 becomes S plus U+030C and leaves "S". A sign with no such form gives an empty
    // string and vanishes from the text.
    QString s;
    for (QChar x : d)
        if (x.unicode() >= 0x20 && x.unicode() <= 0xFF &&
            !(x.unicode() >= 0x7F && x.unicode() < 0xA0))
            s += x;
    return s;
}

// The sign is taken apart from the size, so hours and minutes are divided as positive numbers:
// -12600 seconds is 210 minutes and gives "-03:30".
QString offset(const QDateTime &dt)
{
    const int segundos = dt.offsetFromUtc();
    const int minutos = qAbs(segundos) / 60;
    return QString(segundos < 0 ? u'-' : u'+') +
           QString::number(minutos / 60).rightJustified(2, u'0') + u':' +
           QString::number(minutos % 60).rightJustified(2, u'0');
}

// The offset is the one the QDateTime itself carries, so the local time and its offset describe
// the same instant.
QString datahora(const QDateTime &dt)
{
    return dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + offset(dt);
}

// An invalid date gives an empty string, so a caller for whom the date is optional has to test it
// first, as total does with dCompet.
QString data(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// A double quote needs escaping in an attribute alone, since abre delimits the value with double
// quotes; in element text it stays as it is. The bytes come out as UTF-8 to agree with the XML
// declaration.
QByteArray escapa(const QString &t, bool atributo = false)
{
    QString s;
    s.reserve(t.size() + 8);
    for (QChar c : t) {
        switch (c.unicode()) {
        case u'&':
            s += QLatin1String("&amp;");
            break;
        case u'<':
            s += QLatin1String("&lt;");
            break;
        case u'>':
            s += QLatin1String("&gt;");
            break;
        case u'"':
            if (atributo)
                s += QLatin1String("&quot;");
            else
                s += c;
            break;
        default:
            s += c;
        }
    }
    return s.toUtf8();
}

// The document as text, element by element in the layout's order.
class Escritor
{
public:
    // Grows by appending only. Nothing tracks which elements are open, so whoever calls abre must
    // call fecha with the same tag, innermost first.
    QByteArray xml;

    void abre(const char *tag)
    {
        xml += '<';
        xml += tag;
        xml += '>';
    }
    // The tag and the attribute name go out as given; the value alone is escaped.
    void abre(const char *tag, const char *atributo, const QString &valor)
    {
        xml += '<';
        xml += tag;
        xml += ' ';
        xml += atributo;
        xml += "=\"";
        xml += escapa(valor, true);
        xml += "\">";
    }
    void fecha(const char *tag)
    {
        xml += "</";
        xml += tag;
        xml += '>';
    }
    // Escapes the value but neither cleans nor cuts it, and writes the element even when the value
    // is empty. It suits values already in their final form, such as codes, dates and formatted
    // numbers.
    void bruto(const char *tag, const QString &valor)
    {
        abre(tag);
        xml += escapa(valor);
        fecha(tag);
    }
    // A text of the layout's type: always written.
    void texto(const char *tag, const QString &valor, int maximo)
    {
        // The cut comes before the escaping, so an "&" counts as one character of the maximum and
        // an entity cannot be split.
        bruto(tag, textolayout(valor, maximo));
    }
    // An optional text: written when it holds something.
    void textoopc(const char *tag, const QString &valor, int maximo)
    {
        // The cleaned text decides, not the raw one: a value of blanks alone leaves the element
        // out.
        const QString t = textolayout(valor, maximo);
        if (!t.isEmpty()) bruto(tag, t);
    }
    // A maximum of 0 means no cut. The element is written even when no digit remains, which is why
    // callers test sodigitos first where the field is optional.
    void digitos(const char *tag, const QString &valor, int maximo = 0)
    {
        QString d = sodigitos(valor);
        if (maximo > 0) d = d.left(maximo);
        bruto(tag, d);
    }
    // The width pads with zeros and never cuts: a CEP of 1310100 at width 8 becomes 01310100,
    // while a number wider than the width goes out whole.
    void inteiro(const char *tag, qint64 valor, int largura = 0)
    {
        bruto(tag, QString::number(valor).rightJustified(largura, u'0'));
    }
    // Two decimals, also zero.
    void d2(const char *tag, Decimal v) { bruto(tag, v.texto(2)); }
    // Two decimals, only when not zero (the layout's optional amounts take no zero).
    void d2nz(const char *tag, Decimal v)
    {
        if (!v.zero()) d2(tag, v);
    }
    // A rate of two to four decimals.
    void taxa(const char *tag, Decimal v) { bruto(tag, v.textoVariavel(2, 4)); }
    void taxanz(const char *tag, Decimal v)
    {
        if (!v.zero()) taxa(tag, v);
    }
    void d4(const char *tag, Decimal v) { bruto(tag, v.texto(4)); }
    // Fewer than six digits drop the element instead of sending a stub; more than fourteen are cut
    // from the right.
    void fone(const char *tag, const QString &valor)
    {
        const QString d = sodigitos(valor).left(14);
        if (d.size() >= 6) bruto(tag, d);
    }
};

// Writes the children alone; the caller opens and closes enderEmit or enderDest around them. The
// two differ here in the CEP: the issuer's is written even at 0, as 00000000, the recipient's only
// when filled.
void endereco(Escritor &e, const Endereco &end, bool emitente)
{
    e.texto("xLgr", end.xLgr, 60);
    e.texto("nro", end.nro, 60);
    e.textoopc("xCpl", end.xCpl, 60);
    e.texto("xBairro", end.xBairro, 60);
    e.inteiro("cMun", end.cMun, 7);
    e.texto("xMun", end.xMun, 60);
    e.texto("UF", end.UF, 2);
    if (emitente || end.CEP != 0) e.inteiro("CEP", end.CEP, 8);
    if (end.cPais != 0) e.inteiro("cPais", end.cPais);
    e.textoopc("xPais", end.xPais, 60);
    e.fone("fone", end.fone);
}

// ch must be the key that also goes into the Id of infNFe, because the check digit written below
// is its last character.
void ide(Escritor &e, const Ide &i, const QString &ch)
{
    e.abre("ide");
    e.inteiro("cUF", i.cUF, 2);
    // The width would only pad, so the remainder is what holds the code to eight digits: 123456789
    // goes out as 23456789.
    e.inteiro("cNF", i.cNF % 100000000, 8);
    e.texto("natOp", i.natOp, 60);
    e.inteiro("mod", i.mod);
    e.inteiro("serie", i.serie);
    e.inteiro("nNF", i.nNF);
    e.bruto("dhEmi", datahora(i.dhEmi));
    e.inteiro("tpNF", i.tpNF);
    e.inteiro("idDest", i.idDest);
    e.inteiro("cMunFG", i.cMunFG, 7);
    e.inteiro("tpImp", i.tpImp);
    e.inteiro("tpEmis", i.tpEmis);
    e.bruto("cDV", ch.right(1));
    e.inteiro("tpAmb", i.tpAmb);
    e.inteiro("finNFe", i.finNFe);
    e.inteiro("indFinal", i.indFinal);
    e.inteiro("indPres", i.indPres);
    e.inteiro("procEmi", i.procEmi);
    e.texto("verProc", i.verProc, 20);
    // The date alone decides for both fields: a reason without a valid contingency date is not
    // written.
    if (i.dhCont.isValid()) {
        e.bruto("dhCont", datahora(i.dhCont));
        e.texto("xJust", i.xJust, 256);
    }
    e.fecha("ide");
}

void emitente(Escritor &e, const Emit &m)
{
    e.abre("emit");
    const QString doc = sodigitos(m.CNPJ);
    // Eleven digits make a CPF; any other length is written under CNPJ.
    e.bruto(doc.size() == 11 ? "CPF" : "CNPJ", doc);
    e.texto("xNome", m.xNome, 60);
    e.textoopc("xFant", m.xFant, 60);
    e.abre("enderEmit");
    endereco(e, m.enderEmit, true);
    e.fecha("enderEmit");
    // The word for an exempt issuer has to be caught before the digits are picked out, since
    // sodigitos would reduce it to nothing. Any capitalisation is accepted and goes out in upper
    // case.
    const QString ie = m.IE.trimmed().toUpper() == QLatin1String("ISENTO")
                           ? m.IE.trimmed().toUpper()
                           : sodigitos(m.IE);
    e.bruto("IE", ie.left(14));
    if (!sodigitos(m.IEST).isEmpty()) e.digitos("IEST", m.IEST, 14);
    // CNAE depends on IM: without a municipal registration it is left out even when it is filled.
    if (!textolayout(m.IM).isEmpty()) {
        e.texto("IM", m.IM, 15);
        if (!sodigitos(m.CNAE).isEmpty()) e.digitos("CNAE", m.CNAE, 7);
    }
    e.inteiro("CRT", m.CRT);
    e.fecha("emit");
}

void destinatario(Escritor &e, const Dest &d, int tpAmb)
{
    const QString doc = sodigitos(d.CNPJCPF);
    // Nothing has been opened yet, so returning here leaves no trace of the group. A document
    // number without digits counts as no recipient.
    if (doc.isEmpty()) return;
    e.abre("dest");
    e.bruto(doc.size() == 11 ? "CPF" : "CNPJ", doc);
    // In environment 2 the fixed name replaces the recipient's, whatever was filled in.
    const QString nome = tpAmb == 2 ? QString::fromLatin1(nomehomologacao) : d.xNome;
    e.textoopc("xNome", nome, 60);
    // The street stands for the whole address. Once it has text, endereco also writes its other
    // mandatory fields, empty or not.
    if (!textolayout(d.enderDest.xLgr).isEmpty()) {
        e.abre("enderDest");
        endereco(e, d.enderDest, false);
        e.fecha("enderDest");
    }
    e.inteiro("indIEDest", d.indIEDest);
    if (!sodigitos(d.IE).isEmpty()) e.digitos("IE", d.IE, 14);
    if (!sodigitos(d.ISUF).isEmpty()) e.digitos("ISUF", d.ISUF, 9);
    e.textoopc("email", d.email, 60);
    e.fecha("dest");
}

// Lengths of 8, 12, 13 and 14 digits are taken as codes; anything else, such as an internal code
// of 5 digits or an empty field, becomes "SEM GTIN". The check digit is not verified.
QString gtin(const QString &codigo)
{
    const QString t = codigo.trimmed();
    if (t == QLatin1String("SEM GTIN")) return t;
    const QString d = sodigitos(t);
    if (d.size() == 8 || (d.size() >= 12 && d.size() <= 14)) return d;
    return QStringLiteral("SEM GTIN");
}

void prod(Escritor &e, const Prod &p)
{
    e.abre("prod");
    e.texto("cProd", p.cProd, 60);
    e.bruto("cEAN", gtin(p.cEAN));
    e.texto("xProd", p.xProd, 120);
    e.digitos("NCM", p.NCM, 8);
    if (!sodigitos(p.CEST).isEmpty()) e.digitos("CEST", p.CEST, 7);
    e.textoopc("cBenef", p.cBenef, 10);
    if (!sodigitos(p.EXTIPI).isEmpty()) e.digitos("EXTIPI", p.EXTIPI, 3);
    e.digitos("CFOP", p.CFOP, 4);
    e.texto("uCom", p.uCom, 6);
    e.d4("qCom", p.qCom);
    // Between two and ten decimals: 3.5 goes out as 3.50 and 3.4567 as 3.4567, whereas vProd below
    // is rounded to two.
    e.bruto("vUnCom", p.vUnCom.textoVariavel(2, 10));
    e.d2("vProd", p.vProd);
    e.bruto("cEANTrib", gtin(p.cEANTrib));
    e.texto("uTrib", p.uTrib, 6);
    e.d4("qTrib", p.qTrib);
    e.bruto("vUnTrib", p.vUnTrib.textoVariavel(2, 10));
    e.d2nz("vFrete", p.vFrete);
    e.d2nz("vSeg", p.vSeg);
    e.d2nz("vDesc", p.vDesc);
    e.d2nz("vOutro", p.vOutro);
    e.inteiro("indTot", p.indTot);
    for (const Rastro &r : p.rastro) {
        e.abre("rastro");
        e.texto("nLote", r.nLote, 20);
        // Three decimals here, unlike the four of qCom: 1.2345 goes out as 1.235.
        e.bruto("qLote", r.qLote.texto(3));
        e.bruto("dFab", data(r.dFab));
        e.bruto("dVal", data(r.dVal));
        e.fecha("rastro");
    }
    if (p.comb) {
        const Comb &c = *p.comb;
        e.abre("comb");
        e.inteiro("cProdANP", c.cProdANP, 9);
        e.texto("descANP", c.descANP, 95);
        // These tests ask whether the optional is set, not whether it is above zero, so a
        // percentage set to 0 is written as 0.00.
        if (c.pGLP) e.taxa("pGLP", *c.pGLP);
        if (c.pGNn) e.taxa("pGNn", *c.pGNn);
        if (c.pGNi) e.taxa("pGNi", *c.pGNi);
        if (c.vPart) e.d2("vPart", *c.vPart);
        if (c.qTemp) e.d4("qTemp", *c.qTemp);
        e.texto("UFCons", c.UFCons, 2);
        if (c.pBio) e.taxa("pBio", *c.pBio);
        for (const OrigComb &o : c.origComb) {
            e.abre("origComb");
            e.inteiro("indImport", o.indImport);
            e.inteiro("cUFOrig", o.cUFOrig, 2);
            e.taxa("pOrig", o.pOrig);
            e.fecha("origComb");
        }
        e.fecha("comb");
    } else if (p.med) {
        e.abre("med");
        e.texto("cProdANVISA", p.med->cProdANVISA, 13);
        e.textoopc("xMotivoIsencao", p.med->xMotivoIsencao, 255);
        e.d2("vPMC", p.med->vPMC);
        e.fecha("med");
    }
    e.fecha("prod");
}

void desoneracao(Escritor &e, const ICMS &i)
{
    // The amount and its reason go together or not at all, so a motDesICMS left at its default
    // does no harm on its own.
    if (!i.vICMSDeson.positivo()) return;
    e.d2("vICMSDeson", i.vICMSDeson);
    e.inteiro("motDesICMS", i.motDesICMS);
}

// The ST charged in this operation. The margin and the base reduction vanish at zero, while base,
// rate and amount are written regardless; groups where ST is optional must therefore decide before
// calling.
void stproprio(Escritor &e, const ICMS &i)
{
    e.inteiro("modBCST", i.modBCST);
    e.taxanz("pMVAST", i.pMVAST);
    e.taxanz("pRedBCST", i.pRedBCST);
    e.d2("vBCST", i.vBCST);
    e.taxa("pICMSST", i.pICMSST);
    e.d2("vICMSST", i.vICMSST);
}

// Where the groups put the reduction of the base: not at all, before the base (20, 70, where
// it is required), or after it when there is one (90, SN900).
enum class Reducao { Nenhuma, Antes, Depois };

// Inside this unnamed namespace Reducao means the enum above, which hides the struct of the same
// name in nfe. The struct is still reached through the gRed member in parteibscbs, without being
// named.
void proprio(Escritor &e, const ICMS &i, Reducao reducao = Reducao::Nenhuma)
{
    e.inteiro("modBC", i.modBC);
    // Where the reduction comes before the base it is written even at zero; in the other position,
    // below, a zero leaves it out.
    if (reducao == Reducao::Antes) e.taxa("pRedBC", i.pRedBC);
    e.d2("vBC", i.vBC);
    if (reducao == Reducao::Depois) e.taxanz("pRedBC", i.pRedBC);
    e.taxa("pICMS", i.pICMS);
    e.d2("vICMS", i.vICMS);
}

// The monophasic ICMS of the operation (02, 15).
void monofasico(Escritor &e, const ICMS &i)
{
    if (i.qBCMono) e.d4("qBCMono", *i.qBCMono);
    e.taxa("adRemICMS", i.adRemICMS);
    e.d2("vICMSMono", i.vICMSMono);
}

void stretido(Escritor &e, const ICMS &i)
{
    // A fuel's retained ST goes out at a rate of 0: its base and ICMS are what counts.
    if (i.vBCSTRet.positivo() || i.pST.positivo() || i.vICMSSTRet.positivo()) {
        e.d2("vBCSTRet", i.vBCSTRet);
        e.taxa("pST", i.pST);
        e.d2("vICMSSTRet", i.vICMSSTRet);
    }
    // The FCP part is judged by its own rate, apart from the ST above, so either can go out
    // without the other. With neither, the group holds just the origin and the code.
    if (i.pFCPSTRet.positivo()) {
        e.d2("vBCFCPSTRet", i.vBCFCPSTRet);
        e.taxa("pFCPSTRet", i.pFCPSTRet);
        e.d2("vFCPSTRet", i.vFCPSTRet);
    }
}

// Picks one group for the item and fills it. A CST takes precedence over a CSOSN, and when both
// are blank the item goes out as CSOSN 102. Each branch chooses the group name first, since that
// name settles both the code written and the fields that follow.
void icms(Escritor &e, const ICMS &i)
{
    e.abre("ICMS");
    const QString cst = i.CST.trimmed();
    const QString csosn = i.CSOSN.trimmed().isEmpty() ? QStringLiteral("102") : i.CSOSN.trimmed();
    auto abre = [&](const QString &grupo) {
        // The temporary byte array lives until the end of the statement, long enough for abre to
        // append its characters to the buffer.
        e.abre(grupo.toLatin1().constData());
        e.inteiro("orig", i.orig);
        return grupo;
    };
    QString grupo;
    if (!cst.isEmpty()) {
        static const QStringList conhecidos = {"00", "02", "10", "15", "20", "30",
                                               "51", "53", "60", "61", "70", "90"};
        QString g = QStringLiteral("ICMS") + cst;
        // Three codes share one group but keep their own value inside it: 41 gives ICMS40 with CST
        // 41. A code outside the list falls into ICMS90 and is itself rewritten to 90, so that
        // group and code agree.
        if (cst == QLatin1String("40") || cst == QLatin1String("41") || cst == QLatin1String("50"))
            g = QStringLiteral("ICMS40");
        else if (!conhecidos.contains(cst))
            g = QStringLiteral("ICMS90");
        grupo = abre(g);
        e.bruto("CST", g == QLatin1String("ICMS90") ? QStringLiteral("90") : cst);
        if (g == QLatin1String("ICMS00")) {
            proprio(e, i);
        } else if (g == QLatin1String("ICMS02")) {
            monofasico(e, i);
        } else if (g == QLatin1String("ICMS10")) {
            proprio(e, i);
            stproprio(e, i);
        } else if (g == QLatin1String("ICMS15")) {
            monofasico(e, i);
            // The layout puts the retained pair in this group beside the operation's own amounts;
            // the till has none, so both go out as zero.
            e.taxa("adRemICMSReten", Decimal());
            e.d2("vICMSMonoReten", Decimal());
        } else if (g == QLatin1String("ICMS20")) {
            proprio(e, i, Reducao::Antes);
            desoneracao(e, i);
        } else if (g == QLatin1String("ICMS30")) {
            stproprio(e, i);
            desoneracao(e, i);
        } else if (g == QLatin1String("ICMS40")) {
            desoneracao(e, i);
        } else if (g == QLatin1String("ICMS60")) {
            stretido(e, i);
        } else if (g == QLatin1String("ICMS61")) {
            if (i.qBCMonoRet) e.d4("qBCMonoRet", *i.qBCMonoRet);
            e.taxa("adRemICMSRet", i.adRemICMSRet);
            e.d2("vICMSMonoRet", i.vICMSMonoRet);
        } else if (g == QLatin1String("ICMS70")) {
            proprio(e, i, Reducao::Antes);
            stproprio(e, i);
            desoneracao(e, i);
        } else if (g == QLatin1String("ICMS90")) {
            proprio(e, i, Reducao::Depois);
            // ST is optional in this group: a base or an amount other than zero brings in the
            // whole block, including its rate.
            if (!i.vBCST.zero() || !i.vICMSST.zero()) stproprio(e, i);
            desoneracao(e, i);
        }
        // ICMS51 and ICMS53 carry nothing more that this till fills.
    } else {
        // The same scheme for Simples Nacional: 103, 300 and 400 go into ICMSSN102 and 203 into
        // ICMSSN202 with their own codes, while an unlisted code becomes 900 in ICMSSN900.
        QString g;
        if (csosn == QLatin1String("101"))
            g = QStringLiteral("ICMSSN101");
        else if (csosn == QLatin1String("102") || csosn == QLatin1String("103") ||
                 csosn == QLatin1String("300") || csosn == QLatin1String("400"))
            g = QStringLiteral("ICMSSN102");
        else if (csosn == QLatin1String("201"))
            g = QStringLiteral("ICMSSN201");
        else if (csosn == QLatin1String("202") || csosn == QLatin1String("203"))
            g = QStringLiteral("ICMSSN202");
        else if (csosn == QLatin1String("500"))
            g = QStringLiteral("ICMSSN500");
        else
            g = QStringLiteral("ICMSSN900");
        grupo = abre(g);
        e.bruto("CSOSN", g == QLatin1String("ICMSSN900") ? QStringLiteral("900") : csosn);
        if (g == QLatin1String("ICMSSN101")) {
            e.taxa("pCredSN", i.pCredSN);
            e.d2("vCredICMSSN", i.vCredICMSSN);
        } else if (g == QLatin1String("ICMSSN201")) {
            stproprio(e, i);
            e.taxa("pCredSN", i.pCredSN);
            e.d2("vCredICMSSN", i.vCredICMSSN);
        } else if (g == QLatin1String("ICMSSN202")) {
            stproprio(e, i);
        } else if (g == QLatin1String("ICMSSN500")) {
            stretido(e, i);
        } else if (g == QLatin1String("ICMSSN900")) {
            proprio(e, i, Reducao::Depois);
            if (!i.vBCST.zero() || !i.vICMSST.zero()) stproprio(e, i);
            // The credit is optional here and hangs on its rate; in ICMSSN101 and ICMSSN201 it is
            // written even at zero.
            if (i.pCredSN.positivo()) {
                e.taxa("pCredSN", i.pCredSN);
                e.d2("vCredICMSSN", i.vCredICMSSN);
            }
        }
    }
    // Closes the name that the lambda returned on opening, so the two tags match whichever branch
    // ran.
    e.fecha(grupo.toLatin1().constData());
    e.fecha("ICMS");
}

// Takes the place of the ICMS group for a service. cSitTrib and retido are not written; a withheld
// amount shows through vISSRet alone.
void issqn(Escritor &e, const ISSQN &s)
{
    e.abre("ISSQN");
    e.d2("vBC", s.vBC);
    e.taxa("vAliq", s.vAliq);
    e.d2("vISSQN", s.vISSQN);
    e.inteiro("cMunFG", s.cMunFG, 7);
    e.texto("cListServ", s.cListServ, 5);
    e.d2nz("vISSRet", s.vISSRet);
    e.inteiro("indISS", s.indISS);
    e.inteiro("indIncentivo", s.indIncentivo);
    e.fecha("ISSQN");
}

// PIS or COFINS, by its CST; sufixo is "PIS" or "COFINS".
void contribuicao(Escritor &e, const Contribuicao &c, const char *sufixo)
{
    // The suffix builds every name that differs between the two taxes: "PIS" gives the groups
    // PISAliq or PISOutr and the fields pPIS and vPIS.
    const QByteArray s(sufixo);
    const QByteArray aliquota = "p" + s;
    const QByteArray valor = "v" + s;
    const QString cst = c.CST.trimmed();
    // The codes are compared as text, which orders them properly only at equal length: "041" also
    // sorts between "04" and "09", and the size test keeps it out. Codes such as 49 and 99 end up
    // in Outr.
    QByteArray grupo;
    if (cst == QLatin1String("01") || cst == QLatin1String("02"))
        grupo = s + "Aliq";
    else if (cst == QLatin1String("03"))
        grupo = s + "Qtde";
    else if (cst >= QLatin1String("04") && cst <= QLatin1String("09") && cst.size() == 2)
        grupo = s + "NT";
    else
        grupo = s + "Outr";
    e.abre(s.constData());
    e.abre(grupo.constData());
    e.bruto("CST", cst);
    // The NT group matches neither branch and ends after its CST, with no amounts.
    if (grupo.endsWith("Aliq") || grupo.endsWith("Outr")) {
        e.d2("vBC", c.vBC);
        e.taxa(aliquota.constData(), c.pAliq);
        e.d2(valor.constData(), c.valor);
    } else if (grupo.endsWith("Qtde")) {
        e.d4("qBCProd", c.qBCProd);
        e.d4("vAliqProd", c.vAliqProd);
        e.d2(valor.constData(), c.valor);
    }
    e.fecha(grupo.constData());
    e.fecha(s.constData());
}

void contribuicaost(Escritor &e, const ContribuicaoST &c, const char *sufixo)
{
    const QByteArray s(sufixo);
    const QByteArray grupo = s + "ST";
    e.abre(grupo.constData());
    // The base of the ST group takes no zero: a zero base goes by quantity instead.
    if (c.vBC.positivo()) {
        e.d2("vBC", c.vBC);
        e.taxa(("p" + s).constData(), c.pAliq);
    } else {
        e.d4("qBCProd", Decimal());
        e.d4("vAliqProd", Decimal());
    }
    // The amount closes the group in both forms, by base and rate or by quantity.
    e.d2(("v" + s).constData(), c.valor);
    e.fecha(grupo.constData());
}

// The three parts share this shape and differ in tag names, which the caller passes. Deferral and
// reduction come between the rate and the amount, and each is written only when its optional is
// set.
void parteibscbs(
    Escritor &e, const char *grupo, const char *aliquota, const char *valor, const ParteIBSCBS &p)
{
    e.abre(grupo);
    e.taxa(aliquota, p.aliquota);
    if (p.gDif) {
        e.abre("gDif");
        e.taxa("pDif", p.gDif->pDif);
        e.d2("vDif", p.gDif->vDif);
        e.fecha("gDif");
    }
    if (p.gRed) {
        e.abre("gRed");
        e.taxa("pRedAliq", p.gRed->pRedAliq);
        e.taxa("pAliqEfet", p.gRed->pAliqEfet);
        e.fecha("gRed");
    }
    e.d2(valor, p.valor);
    e.fecha(grupo);
}

void ibscbs(Escritor &e, const IBSCBS &r)
{
    e.abre("IBSCBS");
    e.inteiro("CST", r.CST, 3);
    e.digitos("cClassTrib", r.cClassTrib, 6);
    // The monophasic group excludes the ordinary one: when it is set, vBC, the three parts and
    // gTribRegular are ignored even if filled.
    if (r.gIBSCBSMono) {
        const MonoPadrao &m = *r.gIBSCBSMono;
        e.abre("gIBSCBSMono");
        e.abre("gMonoPadrao");
        e.d4("qBCMono", m.qBCMono);
        e.taxa("adRemIBS", m.adRemIBS);
        e.taxa("adRemCBS", m.adRemCBS);
        e.d2("vIBSMono", m.vIBSMono);
        e.d2("vCBSMono", m.vCBSMono);
        e.fecha("gMonoPadrao");
        // The item totals repeat the amounts of gMonoPadrao because that is the sole monophasic
        // subgroup written here; adding another would mean summing it in.
        e.d2("vTotIBSMonoItem", m.vIBSMono);
        e.d2("vTotCBSMonoItem", m.vCBSMono);
        e.fecha("gIBSCBSMono");
    } else {
        e.abre("gIBSCBS");
        e.d2("vBC", r.vBC);
        parteibscbs(e, "gIBSUF", "pIBSUF", "vIBSUF", r.gIBSUF);
        parteibscbs(e, "gIBSMun", "pIBSMun", "vIBSMun", r.gIBSMun);
        e.d2("vIBS", r.vIBS);
        parteibscbs(e, "gCBS", "pCBS", "vCBS", r.gCBS);
        if (r.gTribRegular) {
            const TribRegular &t = *r.gTribRegular;
            e.abre("gTribRegular");
            e.inteiro("CSTReg", t.CSTReg, 3);
            e.digitos("cClassTribReg", t.cClassTribReg, 6);
            e.taxa("pAliqEfetRegIBSUF", t.pAliqEfetRegIBSUF);
            e.d2("vTribRegIBSUF", t.vTribRegIBSUF);
            e.taxa("pAliqEfetRegIBSMun", t.pAliqEfetRegIBSMun);
            e.d2("vTribRegIBSMun", t.vTribRegIBSMun);
            e.taxa("pAliqEfetRegCBS", t.pAliqEfetRegCBS);
            e.d2("vTribRegCBS", t.vTribRegCBS);
            e.fecha("gTribRegular");
        }
        e.fecha("gIBSCBS");
    }
    e.fecha("IBSCBS");
}

void det(Escritor &e, const Det &d, bool homologacao)
{
    e.abre("det", "nItem", QString::number(d.nItem));
    if (homologacao) {
        // Works on a copy, because the note is const and must keep the real description; every
        // other product field goes out unchanged.
        Prod p = d.prod;
        p.xProd = QString::fromLatin1(descricaohomologacao);
        prod(e, p);
    } else {
        prod(e, d.prod);
    }
    e.abre("imposto");
    if (d.imposto.vTotTrib) e.d2("vTotTrib", *d.imposto.vTotTrib);
    // A filled issqn displaces the ICMS group altogether. PIS and COFINS follow in both cases,
    // each with its ST group directly behind it.
    if (d.imposto.issqn)
        issqn(e, *d.imposto.issqn);
    else
        icms(e, d.imposto.icms);
    contribuicao(e, d.imposto.pis, "PIS");
    if (d.imposto.pisst) contribuicaost(e, *d.imposto.pisst, "PIS");
    contribuicao(e, d.imposto.cofins, "COFINS");
    if (d.imposto.cofinsst) contribuicaost(e, *d.imposto.cofinsst, "COFINS");
    if (d.imposto.ibscbs) ibscbs(e, *d.imposto.ibscbs);
    e.fecha("imposto");
    e.textoopc("infAdProd", d.infAdProd, 500);
    e.fecha("det");
}

// The presumed credits of the reform totals, which this till does not grant.
void credito(Escritor &e)
{
    e.d2("vCredPres", Decimal());
    e.d2("vCredPresCondSus", Decimal());
}

// Writes the totals as they were filled and adds nothing up, so their agreement with the items
// rests with whoever filled the note.
void total(Escritor &e, const Total &t)
{
    const ICMSTot &i = t.icmsTot;
    e.abre("total");
    e.abre("ICMSTot");
    e.d2("vBC", i.vBC);
    e.d2("vICMS", i.vICMS);
    e.d2("vICMSDeson", i.vICMSDeson);
    e.d2("vFCP", i.vFCP);
    e.d2("vBCST", i.vBCST);
    e.d2("vST", i.vST);
    e.d2("vFCPST", i.vFCPST);
    e.d2("vFCPSTRet", i.vFCPSTRet);
    if (i.qBCMonoRet) e.d2("qBCMonoRet", *i.qBCMonoRet);
    if (i.vICMSMonoRet) e.d2("vICMSMonoRet", *i.vICMSMonoRet);
    e.d2("vProd", i.vProd);
    e.d2("vFrete", i.vFrete);
    e.d2("vSeg", i.vSeg);
    e.d2("vDesc", i.vDesc);
    e.d2("vII", i.vII);
    e.d2("vIPI", i.vIPI);
    e.d2("vIPIDevol", i.vIPIDevol);
    e.d2("vPIS", i.vPIS);
    e.d2("vCOFINS", i.vCOFINS);
    e.d2("vOutro", i.vOutro);
    e.d2("vNF", i.vNF);
    if (i.vTotTrib) e.d2("vTotTrib", *i.vTotTrib);
    e.fecha("ICMSTot");
    const ISSQNtot &s = t.issqnTot;
    // The date is the switch for the group: service amounts without a valid dCompet are not
    // written.
    if (s.dCompet.isValid()) {
        e.abre("ISSQNtot");
        e.d2nz("vServ", s.vServ);
        e.d2nz("vBC", s.vBC);
        e.d2nz("vISS", s.vISS);
        e.d2nz("vPIS", s.vPIS);
        e.d2nz("vCOFINS", s.vCOFINS);
        e.bruto("dCompet", data(s.dCompet));
        e.fecha("ISSQNtot");
    }
    // The reform totals go out also when they are zero; what the till does not fill is zero.
    const IBSCBSTot &r = t.ibscbsTot;
    e.abre("IBSCBSTot");
    e.d2("vBCIBSCBS", r.vBCIBSCBS);
    // a part of the totals: its deferral, the returns (none here) and its value
    auto parte = [&e](const char *grupo, Decimal diferido, const char *tag, Decimal valor) {
        e.abre(grupo);
        e.d2("vDif", diferido);
        e.d2("vDevTrib", Decimal());
        e.d2(tag, valor);
        // CBS has a single part, so its credits sit inside it. IBS has two, and its credits follow
        // once, after the joint vIBS. Wrapping the name in a QByteArray compares the text rather
        // than the pointers.
        if (QByteArray(grupo) == "gCBS") credito(e);
        e.fecha(grupo);
    };
    e.abre("gIBS");
    parte("gIBSUF", r.vDifUF, "vIBSUF", r.vIBSUF);
    parte("gIBSMun", r.vDifMun, "vIBSMun", r.vIBSMun);
    e.d2("vIBS", r.vIBS);
    credito(e);
    e.fecha("gIBS");
    parte("gCBS", r.vDifCBS, "vCBS", r.vCBS);
    // The till fills just the first pair; the retained and previously retained amounts go out as
    // zero.
    e.abre("gMono");
    e.d2("vIBSMono", r.vIBSMono);
    e.d2("vCBSMono", r.vCBSMono);
    e.d2("vIBSMonoReten", Decimal());
    e.d2("vCBSMonoReten", Decimal());
    e.d2("vIBSMonoRet", Decimal());
    e.d2("vCBSMonoRet", Decimal());
    e.fecha("gMono");
    e.fecha("IBSCBSTot");
    e.fecha("total");
}

void pag(Escritor &e, const Pag &p)
{
    e.abre("pag");
    for (const DetPag &d : p.detPag) {
        e.abre("detPag");
        e.digitos("tPag", d.tPag, 2);
        e.d2("vPag", d.vPag);
        if (d.card) {
            e.abre("card");
            e.inteiro("tpIntegra", d.card->tpIntegra);
            // An absent acquirer or card brand leaves its element out, so a card with neither
            // still gives a group with tpIntegra.
            if (!sodigitos(d.card->CNPJ).isEmpty()) e.digitos("CNPJ", d.card->CNPJ, 14);
            if (!sodigitos(d.card->tBand).isEmpty()) e.digitos("tBand", d.card->tBand, 2);
            e.textoopc("cAut", d.card->cAut, 128);
            e.fecha("card");
        }
        e.fecha("detPag");
    }
    if (p.vTroco.positivo()) e.d2("vTroco", p.vTroco);
    e.fecha("pag");
}

} // namespace

// Brings a text to characters up to 0xFF on one line. A maximum of 0 means no cut, which callers
// use to ask whether anything would remain of a value.
QString textolayout(const QString &texto, int maximo)
{
    QString s;
    s.reserve(texto.size());
    // Working on whole code points keeps a character beyond 0xFFFF in one piece; as UTF-16 it
    // would reach formasimples as two meaningless halves.
    const QList<uint> pontos = texto.toUcs4();
    for (qsizetype i = 0; i < pontos.size(); ++i) {
        const char32_t c = pontos[i];
        if (c == u'\r') {
            s += u'|';
            // Skips the line feed of a pair so that one line break gives one bar: "a\r\nb" becomes
            // "a|b", not "a||b".
            if (i + 1 < pontos.size() && pontos[i + 1] == u'\n') ++i;
        } else if (c == u'\n') {
            s += u'|';
        } else if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            // Tabs and the other control characters become blanks, so the words around them stay
            // apart.
            s += u' ';
        } else if (c <= 0xFF) {
            s += QChar(char16_t(c));
        } else {
            s += formasimples(c);
        }
    }
    s = s.trimmed();
    // Cut after the replacements, since these can lengthen the text: one ellipsis sign becomes
    // three dots. The second trim removes a blank the cut may expose: "ab cd" at 3 gives "ab".
    if (maximo > 0 && s.size() > maximo) s = s.left(maximo).trimmed();
    return s;
}

// Built from the same fields that ide and emitente write, so a change to any of them after the key
// was taken makes the key disagree with the document.
QString chave(const NFe &nota)
{
    return montachave(nota.ide.cUF, nota.ide.dhEmi.date(), nota.emitente.CNPJ, nota.ide.mod,
                      nota.ide.serie, nota.ide.nNF, nota.ide.tpEmis, nota.ide.cNF);
}

QByteArray escrevenfe(const NFe &nota)
{
    const QString ch = chave(nota);
    Escritor e;
    // A rough size to spare reallocations; the buffer grows by itself if a note needs more.
    e.xml.reserve(2048 + int(nota.det.size()) * 1400);
    e.xml += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    e.xml += "<NFe xmlns=\"";
    e.xml += namespacenfe;
    e.xml += "\"><infNFe versao=\"4.00\" Id=\"NFe";
    e.xml += ch.toLatin1();
    e.xml += "\">";
    ide(e, nota.ide, ch);
    emitente(e, nota.emitente);
    destinatario(e, nota.dest, nota.ide.tpAmb);
    // The address comparison singles out the first item, which is why the loop must go by
    // reference; with a copy it would never match. Only an item of model 65 in environment 2 gets
    // the fixed description.
    for (const Det &d : nota.det)
        det(e, d, nota.ide.mod == 65 && nota.ide.tpAmb == 2 && &d == &nota.det.front());
    total(e, nota.total);
    e.abre("transp");
    e.inteiro("modFrete", nota.modFrete);
    e.fecha("transp");
    pag(e, nota.pag);
    // Both texts are cleaned beforehand so that infAdic is opened only when at least one has
    // content. They then go through bruto, as cleaning them again would change nothing.
    const QString fisco = textolayout(nota.infAdic.infAdFisco, 2000);
    const QString cpl = textolayout(nota.infAdic.infCpl, 5000);
    if (!fisco.isEmpty() || !cpl.isEmpty()) {
        e.abre("infAdic");
        if (!fisco.isEmpty()) e.bruto("infAdFisco", fisco);
        if (!cpl.isEmpty()) e.bruto("infCpl", cpl);
        e.fecha("infAdic");
    }
    if (nota.infRespTec) {
        const InfRespTec &r = *nota.infRespTec;
        e.abre("infRespTec");
        e.digitos("CNPJ", r.CNPJ, 14);
        e.texto("xContato", r.xContato, 60);
        e.texto("email", r.email, 60);
        e.fone("fone", r.fone);
        e.fecha("infRespTec");
    }
    e.xml += "</infNFe></NFe>";
    return e.xml;
}

// Gives the supplement as a fragment of its own; escrevenfe does not include it, so the caller has
// to join the two.
QByteArray escreveinfnfesupl(const QString &qrCode, const QString &urlChave)
{
    Escritor e;
    e.abre("infNFeSupl");
    // The QR code text is escaped but neither cleaned nor cut, so what a reader of the XML gets
    // back is exactly the string passed in.
    e.bruto("qrCode", qrCode);
    e.texto("urlChave", urlChave, 85);
    e.fecha("infNFeSupl");
    return e.xml;
}

// Opens the formatter of the unnamed namespace to other files, so that a time written elsewhere
// has the same form as dhEmi.
QString datahoranfe(const QDateTime &dt)
{
    return datahora(dt);
}

} // namespace nfe
