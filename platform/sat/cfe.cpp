/*
 * Turns structs of plain texts into the XML documents a SAT device exchanges, and back, over
 * libxml2 trees: the sale, its cancellation and the network settings. A writer adds nodes in the
 * order the tags must come out, then dumps the tree with the indentation asked for. A reader
 * parses, checks the root's name and matches tags by name, so an absent tag is no failure, while a
 * text that does not parse or has another root raises ErroSAT. The calls share no state: each owns
 * its tree while it runs.
 */
#include "cfe.h"

#include "bibliotecasat.h"
#include "platform/nfe/chave.h"

#include <QFile>
#include <QRegularExpression>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <memory>

namespace sat {

namespace {

using Doc = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// Only a cast, so the text must outlive the call that uses it. A temporary from toUtf8() lives to
// the end of its statement, and libxml2 keeps its own copy.
const xmlChar *x(const char *t)
{
    return reinterpret_cast<const xmlChar *>(t);
}

// Appends after the parent's last child, so the order of the calls is the order of the tags. The
// node belongs to the tree and is freed with it.
xmlNodePtr no(xmlNodePtr pai, const char *nome)
{
    // Content given here would be parsed for entity references, and an & in a product's name would
    // break it; folha adds the text afterwards as plain text.
    return xmlNewChild(pai, nullptr, x(nome), nullptr);
}

// A leaf with its text (escaped by libxml2); nothing when the text is empty and optional. A
// control character XML cannot carry (a row's text may hold one) goes as a blank: written as
// it is, the device would refuse the whole document.
void folha(xmlNodePtr pai, const char *nome, const QString &valor, bool obrigatoria = false)
{
    if (valor.isEmpty() && !obrigatoria) return;
    QString texto = valor;
    for (QChar &c : texto)
        if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') c = u' ';
    xmlNodePtr n = no(pai, nome);
    xmlNodeAddContent(n, x(texto.toUtf8().constData()));
}

// Writes the tree as UTF-8. Zero or less adds no line breaks between the tags; above zero is the
// number of blanks for each level.
QByteArray despeja(xmlDocPtr doc, int indentacao)
{
    xmlChar *buf = nullptr;
    int tamanho = 0;
    xmlDocDumpFormatMemoryEnc(doc, &buf, &tamanho, "UTF-8", indentacao > 0 ? 1 : 0);
    // libxml2 allocated the buffer: it is copied with its exact length, then given back through
    // xmlFree.
    QByteArray r(reinterpret_cast<const char *>(buf), tamanho);
    xmlFree(buf);
    if (indentacao > 0 && indentacao != 2) {
        // libxml2 indents by two blanks; the settings ask for another width
        QList<QByteArray> linhas = r.split('\n');
        for (QByteArray &l : linhas) {
            int n = 0;
            while (n < l.size() && l[n] == ' ')
                ++n;
            // n / 2 is the depth: with a width of 4, a line that starts with 4 blanks is at depth
            // 2 and gets 8.
            l = QByteArray(n / 2 * indentacao, ' ') + l.mid(n);
        }
        r = linhas.join('\n');
    }
    return r;
}

// Parses into a tree the caller owns, or throws. NONET keeps libxml2 off the network; NOERROR and
// NOWARNING stop it printing, since the failure goes out as ErroSAT. NOBLANKS drops the blank
// nodes between indented tags, and DocumentoCFe::lexml counts on that when it takes the first
// child of ICMS as the tax group.
Doc le(const QByteArray &xml)
{
    Doc d(xmlReadMemory(xml.constData(), int(xml.size()), "cfe.xml", nullptr,
                        XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR |
                            XML_PARSE_NOWARNING),
          xmlFreeDoc);
    if (!d) throw ErroSAT(QStringLiteral("XML do CF-e inválido"));
    return d;
}

// The type is tested too because texts and comments hang in the same list of children. The name
// must match in case, and a null node is simply no match.
bool nome(xmlNodePtr n, const char *t)
{
    return n && n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, x(t)) == 0;
}

// Finds the first direct child only, which is why the repeated det and MP tags are walked by hand.
// A null parent gives null, so lookups chain without a test at each step.
xmlNodePtr filho(xmlNodePtr pai, const char *t)
{
    if (!pai) return nullptr;
    for (xmlNodePtr c = pai->children; c; c = c->next)
        if (nome(c, t)) return c;
    return nullptr;
}

// The child along the path "a/b/c".
xmlNodePtr caminho(xmlNodePtr pai, const char *rota)
{
    const QList<QByteArray> partes = QByteArray(rota).split('/');
    xmlNodePtr n = pai;
    for (const QByteArray &p : partes)
        n = filho(n, p.constData());
    return n;
}

// An absent tag and an empty one both come back as an empty text, so the readers cannot tell them
// apart.
QString texto(xmlNodePtr n)
{
    if (!n) return {};
    xmlChar *c = xmlNodeGetContent(n);
    const QString r = QString::fromUtf8(reinterpret_cast<const char *>(c));
    xmlFree(c);
    return r.trimmed();
}

QString texto(xmlNodePtr pai, const char *rota)
{
    return texto(caminho(pai, rota));
}

QString atributo(xmlNodePtr n, const char *t)
{
    if (!n) return {};
    xmlChar *c = xmlGetProp(n, x(t));
    if (!c) return {};
    const QString r = QString::fromUtf8(reinterpret_cast<const char *>(c));
    xmlFree(c);
    return r;
}

void atributo(xmlNodePtr n, const char *t, const QString &v)
{
    xmlNewProp(n, x(t), x(v.toUtf8().constData()));
}

// The station's number, three digits in the request.
QString caixa(const QString &n)
{
    // Pads but never cuts: "1" becomes "001", and a text longer than three characters goes as it
    // is.
    return n.rightJustified(3, u'0');
}

// The length alone picks the tag: 14 characters make a CNPJ, any other length a CPF. The text must
// come as bare digits, because a CPF with its two dots and dash also has 14 characters.
void documento(xmlNodePtr pai, const QString &doc)
{
    if (doc.isEmpty()) return;
    folha(pai, doc.size() == 14 ? "CNPJ" : "CPF", doc);
}

QString documento(xmlNodePtr n)
{
    const QString c = texto(n, "CNPJ");
    return c.isEmpty() ? texto(n, "CPF") : c;
}

// A filled CST decides alone and CSOSN is then ignored; the CSOSN branch runs only when CST is
// empty.
void icms(xmlNodePtr imposto, const ItemCFe &i)
{
    xmlNodePtr g = no(imposto, "ICMS");
    if (!i.CST.isEmpty()) {
        // These four codes go without a rate. Any other CST, such as "00", goes to ICMS00, where
        // pICMS is mandatory and an empty rate becomes 0.00.
        const bool isento = i.CST == "40" || i.CST == "41" || i.CST == "50" || i.CST == "60";
        xmlNodePtr s = no(g, isento ? "ICMS40" : "ICMS00");
        folha(s, "Orig", i.Orig, true);
        folha(s, "CST", i.CST, true);
        if (!isento) folha(s, "pICMS", i.pICMS.isEmpty() ? QStringLiteral("0.00") : i.pICMS, true);
    } else {
        // Only 900 carries a rate here. The other codes share ICMSSN102 with their own code
        // inside, and an item with neither CST nor CSOSN goes out as 102.
        const bool outros = i.CSOSN == "900";
        xmlNodePtr s = no(g, outros ? "ICMSSN900" : "ICMSSN102");
        folha(s, "Orig", i.Orig, true);
        folha(s, "CSOSN", i.CSOSN.isEmpty() ? QStringLiteral("102") : i.CSOSN, true);
        if (outros) folha(s, "pICMS", i.pICMS.isEmpty() ? QStringLiteral("0.00") : i.pICMS, true);
    }
}

// PIS or COFINS by its CST: the rate group, the quantity group, the untaxed group, the
// Simples Nacional group or the others group.
void contribuicao(xmlNodePtr imposto,
                  const char *grupo,
                  const QString &cst,
                  const QString &vBC,
                  const QString &p,
                  bool st)
{
    const QByteArray g(grupo);
    xmlNodePtr n = no(imposto, g.constData());
    const auto valor = [](const QString &v) { return v.isEmpty() ? QStringLiteral("0.00") : v; };
    // The group's name prefixes the subgroup: "COFINS" with CST "01" gives COFINSAliq, with its
    // rate in pCOFINS. Codes not listed, the default "08" among them, fall to NT, which carries
    // just the CST.
    QByteArray sub;
    if (cst == "01" || cst == "02" || cst == "05")
        sub = g + "Aliq";
    else if (cst == "03")
        sub = g + "Qtde";
    else if (cst == "49")
        sub = g + "SN";
    else if (cst == "99")
        sub = g + "Outr";
    else
        sub = g + "NT";
    xmlNodePtr s = no(n, sub.constData());
    folha(s, "CST", cst, true);
    if (sub.endsWith("Aliq") || sub.endsWith("Outr")) {
        folha(s, "vBC", valor(vBC), true);
        folha(s, ("p" + g).constData(), p.isEmpty() ? QStringLiteral("0.0000") : p, true);
    } else if (sub.endsWith("Qtde")) {
        folha(s, "qBCProd", QStringLiteral("0.0000"), true);
        folha(s, ("vAliqProd"), QStringLiteral("0.0000"), true);
    }
    // The ST group comes after the main one, as its sibling, and repeats the same base and rate.
    if (st) {
        xmlNodePtr t = no(imposto, (g + "ST").constData());
        folha(t, "vBC", valor(vBC), true);
        folha(t, ("p" + g).constData(), p.isEmpty() ? QStringLiteral("0.0000") : p, true);
    }
}

} // namespace

// Builds the document from top to bottom, so moving a block moves its tags. In the folha calls,
// true marks a tag written even when empty; the others vanish with their value.
QByteArray DocumentoCFe::geraxml(int indentacao) const
{
    Doc d(xmlNewDoc(x("1.0")), xmlFreeDoc);
    xmlNodePtr raiz = xmlNewNode(nullptr, x("CFe"));
    xmlDocSetRootElement(d.get(), raiz);
    xmlNodePtr inf = no(raiz, "infCFe");
    if (!Id.isEmpty()) atributo(inf, "Id", Id);
    atributo(inf, "versaoDadosEnt", versaoDadosEnt);

    xmlNodePtr ide = no(inf, "ide");
    // nCFe is the switch for this whole block: while it is empty none of these tags is written,
    // even if another of the fields is filled.
    if (!nCFe.isEmpty()) {
        folha(ide, "nserieSAT", nserieSAT);
        folha(ide, "nCFe", nCFe);
        folha(ide, "dEmi", dEmi);
        folha(ide, "hEmi", hEmi);
        folha(ide, "tpAmb", tpAmb);
    }
    folha(ide, "CNPJ", swhCNPJ, true);
    folha(ide, "signAC", signAC, true);
    if (!assinaturaQRCODE.isEmpty()) folha(ide, "assinaturaQRCODE", assinaturaQRCODE);
    folha(ide, "numeroCaixa", caixa(numeroCaixa), true);

    xmlNodePtr emitente = no(inf, "emit");
    folha(emitente, "CNPJ", emitCNPJ, true);
    if (!emitNome.isEmpty()) folha(emitente, "xNome", emitNome);
    folha(emitente, "IE", emitIE, true);
    folha(emitente, "IM", emitIM);
    folha(emitente, "cRegTribISSQN", cRegTribISSQN);
    folha(emitente, "indRatISSQN", indRatISSQN, true);

    xmlNodePtr dest = no(inf, "dest");
    documento(dest, destDocumento);
    folha(dest, "xNome", destNome);

    // One filled field of the six opens the group, and then every tag but xCpl is written, filled
    // or not.
    if (!(xLgr + nro + xCpl + xBairro + xMun + UF).isEmpty()) {
        xmlNodePtr e = no(inf, "entrega");
        folha(e, "xLgr", xLgr, true);
        folha(e, "nro", nro, true);
        folha(e, "xCpl", xCpl);
        folha(e, "xBairro", xBairro, true);
        folha(e, "xMun", xMun, true);
        folha(e, "UF", UF, true);
    }

    int n = 0;
    for (const ItemCFe &i : itens) {
        xmlNodePtr det = no(inf, "det");
        atributo(det, "nItem", QString::number(++n));
        xmlNodePtr prod = no(det, "prod");
        folha(prod, "cProd", i.cProd, true);
        folha(prod, "cEAN", i.cEAN);
        folha(prod, "xProd", i.xProd, true);
        folha(prod, "NCM", i.NCM);
        folha(prod, "CFOP", i.CFOP, true);
        folha(prod, "uCom", i.uCom, true);
        folha(prod, "qCom", i.qCom, true);
        folha(prod, "vUnCom", i.vUnCom, true);
        if (!i.vItem.isEmpty()) folha(prod, "vItem", i.vItem);
        folha(prod, "indRegra", i.indRegra, true);
        folha(prod, "vDesc", i.vDesc);
        folha(prod, "vOutro", i.vOutro);
        for (const auto &[campo, valor] : i.obsFiscoDet) {
            xmlNodePtr o = no(prod, "obsFiscoDet");
            atributo(o, "xCampoDet", campo);
            folha(o, "xTextoDet", valor, true);
        }
        xmlNodePtr imposto = no(det, "imposto");
        folha(imposto, "vItem12741", i.vItem12741);
        icms(imposto, i);
        contribuicao(imposto, "PIS", i.cstPIS, i.vBCPIS, i.pPIS, i.pisST);
        contribuicao(imposto, "COFINS", i.cstCOFINS, i.vBCCOFINS, i.pCOFINS, i.cofinsST);
        folha(det, "infAdProd", i.infAdProd);
    }

    xmlNodePtr total = no(inf, "total");
    if (!vCFe.isEmpty()) folha(total, "vCFe", vCFe);
    // The group holds a discount or a surcharge, not both: with both filled, the discount is
    // written.
    if (!vDescSubtot.isEmpty() || !vAcresSubtot.isEmpty()) {
        xmlNodePtr da = no(total, "DescAcrEntr");
        if (!vDescSubtot.isEmpty())
            folha(da, "vDescSubtot", vDescSubtot);
        else
            folha(da, "vAcresSubtot", vAcresSubtot);
    }
    folha(total, "vCFeLei12741", vCFeLei12741);

    xmlNodePtr pgto = no(inf, "pgto");
    for (const PagamentoCFe &p : pagamentos) {
        xmlNodePtr mp = no(pgto, "MP");
        folha(mp, "cMP", p.cMP, true);
        folha(mp, "vMP", p.vMP, true);
        folha(mp, "cAdmC", p.cAdmC);
        folha(mp, "cAut", p.cAut);
    }
    if (!vTroco.isEmpty()) folha(pgto, "vTroco", vTroco);

    if (!infCpl.isEmpty()) folha(no(inf, "infAdic"), "infCpl", infCpl);
    return despeja(d.get(), indentacao);
}

// Reads a request and an issued document alike, since whatever the text lacks stays empty. Amounts
// stay as texts; nothing is converted or summed.
DocumentoCFe DocumentoCFe::lexml(const QByteArray &xml)
{
    Doc d = le(xml);
    xmlNodePtr raiz = xmlDocGetRootElement(d.get());
    if (!nome(raiz, "CFe")) throw ErroSAT(QStringLiteral("O arquivo não é um CF-e"));
    xmlNodePtr inf = filho(raiz, "infCFe");
    if (!inf) throw ErroSAT(QStringLiteral("O arquivo não é um CF-e"));
    DocumentoCFe c;
    c.Id = atributo(inf, "Id");
    const QString v = atributo(inf, "versaoDadosEnt");
    if (!v.isEmpty()) c.versaoDadosEnt = v;
    xmlNodePtr ide = filho(inf, "ide");
    c.swhCNPJ = texto(ide, "CNPJ");
    c.signAC = texto(ide, "signAC");
    // Drops the padding geraxml added, "001" to "1"; an absent or non-numeric station turns into
    // "0".
    c.numeroCaixa = QString::number(texto(ide, "numeroCaixa").toInt());
    c.nCFe = texto(ide, "nCFe");
    c.dEmi = texto(ide, "dEmi");
    c.hEmi = texto(ide, "hEmi");
    c.tpAmb = texto(ide, "tpAmb");
    c.nserieSAT = texto(ide, "nserieSAT");
    c.assinaturaQRCODE = texto(ide, "assinaturaQRCODE");
    xmlNodePtr emitente = filho(inf, "emit");
    c.emitCNPJ = texto(emitente, "CNPJ");
    c.emitNome = texto(emitente, "xNome");
    c.emitIE = texto(emitente, "IE");
    c.emitIM = texto(emitente, "IM");
    c.cRegTribISSQN = texto(emitente, "cRegTribISSQN");
    c.indRatISSQN = texto(emitente, "indRatISSQN");
    xmlNodePtr dest = filho(inf, "dest");
    c.destDocumento = documento(dest);
    c.destNome = texto(dest, "xNome");
    xmlNodePtr e = filho(inf, "entrega");
    c.xLgr = texto(e, "xLgr");
    c.nro = texto(e, "nro");
    c.xCpl = texto(e, "xCpl");
    c.xBairro = texto(e, "xBairro");
    c.xMun = texto(e, "xMun");
    c.UF = texto(e, "UF");
    for (xmlNodePtr det = inf->children; det; det = det->next) {
        if (!nome(det, "det")) continue;
        ItemCFe i;
        xmlNodePtr p = filho(det, "prod");
        i.cProd = texto(p, "cProd");
        i.cEAN = texto(p, "cEAN");
        i.xProd = texto(p, "xProd");
        i.NCM = texto(p, "NCM");
        i.CFOP = texto(p, "CFOP");
        i.uCom = texto(p, "uCom");
        i.qCom = texto(p, "qCom");
        i.vUnCom = texto(p, "vUnCom");
        i.vProd = texto(p, "vProd");
        i.vItem = texto(p, "vItem");
        i.indRegra = texto(p, "indRegra");
        i.vDesc = texto(p, "vDesc");
        i.vOutro = texto(p, "vOutro");
        xmlNodePtr imposto = filho(det, "imposto");
        i.vItem12741 = texto(imposto, "vItem12741");
        xmlNodePtr icms = filho(imposto, "ICMS");
        if (icms && icms->children) {
            // The group's name changes with the tax code (ICMS00, ICMS40, ICMSSN102), so the first
            // child is taken whatever its name. Of CST and CSOSN, the one the group lacks stays
            // empty, and that is how geraxml picks the branch again.
            xmlNodePtr g = icms->children;
            i.Orig = texto(g, "Orig");
            i.CST = texto(g, "CST");
            i.CSOSN = texto(g, "CSOSN");
            i.pICMS = texto(g, "pICMS");
        }
        i.infAdProd = texto(det, "infAdProd");
        c.itens.push_back(i);
    }
    xmlNodePtr total = filho(inf, "total");
    c.vCFe = texto(total, "vCFe");
    c.vDescSubtot = texto(total, "DescAcrEntr/vDescSubtot");
    c.vAcresSubtot = texto(total, "DescAcrEntr/vAcresSubtot");
    c.vCFeLei12741 = texto(total, "vCFeLei12741");
    // The loop reads pgto->children itself, so it needs the null test that the texto calls do
    // without. The braces follow the field order of PagamentoCFe: reordering the struct would swap
    // values with no error, as all four are texts.
    xmlNodePtr pgto = filho(inf, "pgto");
    if (pgto)
        for (xmlNodePtr mp = pgto->children; mp; mp = mp->next)
            if (nome(mp, "MP"))
                c.pagamentos.push_back(
                    {texto(mp, "cMP"), texto(mp, "vMP"), texto(mp, "cAdmC"), texto(mp, "cAut")});
    c.vTroco = texto(pgto, "vTroco");
    c.infCpl = texto(inf, "infAdic/infCpl");
    return c;
}

// The bytes go to libxml2 undecoded, so the encoding the XML declares is the one that counts. An
// empty file throws in le.
DocumentoCFe DocumentoCFe::learquivo(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw ErroSAT("Não foi possível ler o arquivo do CF-e: " + arquivo);
    return lexml(f.readAll());
}

// Needs an issued CF-e: its Id, with the "CFe" prefix, becomes the key to cancel. The new object's
// own Id stays empty, which makes geraxml write a request and leave out the copied total and
// issuer.
CancelamentoCFe CancelamentoCFe::de(const DocumentoCFe &cfe)
{
    if (cfe.Id.isEmpty()) throw ErroSAT(QStringLiteral("O CF-e não tem chave para cancelar"));
    CancelamentoCFe c;
    c.chCanc = cfe.Id;
    c.swhCNPJ = cfe.swhCNPJ;
    c.signAC = cfe.signAC;
    c.numeroCaixa = cfe.numeroCaixa;
    c.destDocumento = cfe.destDocumento;
    c.vCFe = cfe.vCFe;
    c.emitCNPJ = cfe.emitCNPJ;
    return c;
}

// Id tells the two forms apart: without it emit and total go out as empty elements, with it they
// carry the issuer and the amount. infAdic is empty in both.
QByteArray CancelamentoCFe::geraxml(int indentacao) const
{
    Doc d(xmlNewDoc(x("1.0")), xmlFreeDoc);
    xmlNodePtr raiz = xmlNewNode(nullptr, x("CFeCanc"));
    xmlDocSetRootElement(d.get(), raiz);
    xmlNodePtr inf = no(raiz, "infCFe");
    if (!Id.isEmpty()) atributo(inf, "Id", Id);
    atributo(inf, "chCanc", chCanc);
    xmlNodePtr ide = no(inf, "ide");
    if (!nCFe.isEmpty()) {
        folha(ide, "nCFe", nCFe);
        folha(ide, "dEmi", dEmi);
        folha(ide, "hEmi", hEmi);
    }
    folha(ide, "CNPJ", swhCNPJ, true);
    folha(ide, "signAC", signAC, true);
    if (!assinaturaQRCODE.isEmpty()) folha(ide, "assinaturaQRCODE", assinaturaQRCODE);
    folha(ide, "numeroCaixa", caixa(numeroCaixa), true);
    xmlNodePtr emitente = no(inf, "emit");
    if (!emitCNPJ.isEmpty() && !Id.isEmpty()) folha(emitente, "CNPJ", emitCNPJ);
    xmlNodePtr dest = no(inf, "dest");
    documento(dest, destDocumento);
    xmlNodePtr total = no(inf, "total");
    if (!Id.isEmpty()) folha(total, "vCFe", vCFe);
    no(inf, "infAdic");
    return despeja(d.get(), indentacao);
}

CancelamentoCFe CancelamentoCFe::lexml(const QByteArray &xml)
{
    Doc d = le(xml);
    xmlNodePtr raiz = xmlDocGetRootElement(d.get());
    xmlNodePtr inf = filho(raiz, "infCFe");
    if (!nome(raiz, "CFeCanc") || !inf)
        throw ErroSAT(QStringLiteral("O arquivo não é um cancelamento de CF-e"));
    CancelamentoCFe c;
    c.Id = atributo(inf, "Id");
    c.chCanc = atributo(inf, "chCanc");
    xmlNodePtr ide = filho(inf, "ide");
    c.swhCNPJ = texto(ide, "CNPJ");
    c.signAC = texto(ide, "signAC");
    c.numeroCaixa = QString::number(texto(ide, "numeroCaixa").toInt());
    c.nCFe = texto(ide, "nCFe");
    c.dEmi = texto(ide, "dEmi");
    c.hEmi = texto(ide, "hEmi");
    c.assinaturaQRCODE = texto(ide, "assinaturaQRCODE");
    c.emitCNPJ = texto(inf, "emit/CNPJ");
    c.destDocumento = documento(filho(inf, "dest"));
    c.vCFe = texto(inf, "total/vCFe");
    return c;
}

// Five parts and four bars: date and time form one part, 8 and 6 characters making 14. An empty
// recipient keeps its place, leaving two bars side by side. Nothing is checked, and the key goes
// in as given.
QString textoqrcodecfe(const QString &chave,
                       const QString &dEmi,
                       const QString &hEmi,
                       const QString &vCFe,
                       const QString &destDocumento,
                       const QString &assinatura)
{
    return chave + u'|' + dEmi + hEmi + u'|' + vCFe + u'|' + destDocumento + u'|' + assinatura;
}

int digitochavecfe(const QString &chave43)
{
    // the same modulo 11 as the NF-e's key
    return nfe::digitochave(chave43);
}

bool chavecfevalida(const QString &chave44)
{
    return nfe::chavevalida(chave44);
}

// tipoInter, tipoLan and proxy each decide which tags follow. Fields of a choice not taken stay
// out even when filled, so a fixed address left over under DHCP is not sent.
QByteArray RedeSAT::geraxml(int indentacao) const
{
    Doc doc(xmlNewDoc(x("1.0")), &xmlFreeDoc);
    xmlNodePtr raiz = xmlNewNode(nullptr, x("config"));
    xmlDocSetRootElement(doc.get(), raiz);
    folha(raiz, "tipoInter", tipoInter, true);
    if (tipoInter == QLatin1String("WIFI")) {
        folha(raiz, "SSID", SSID, true);
        folha(raiz, "seg", seg, true);
        folha(raiz, "codigo", codigo);
    }
    folha(raiz, "tipoLan", tipoLan, true);
    if (tipoLan == QLatin1String("IPFIX")) {
        folha(raiz, "lanIP", lanIP, true);
        folha(raiz, "lanMask", lanMask, true);
        folha(raiz, "lanGW", lanGW, true);
        folha(raiz, "lanDNS1", lanDNS1, true);
        folha(raiz, "lanDNS2", lanDNS2, true);
    } else if (tipoLan == QLatin1String("PPPoE")) {
        folha(raiz, "usuario", usuario, true);
        folha(raiz, "senha", senha, true);
    }
    folha(raiz, "proxy", QString::number(proxy), true);
    if (proxy != 0) {
        folha(raiz, "proxy_ip", proxy_ip, true);
        folha(raiz, "proxy_porta", QString::number(proxy_porta), true);
        folha(raiz, "proxy_user", proxy_user);
        folha(raiz, "proxy_senha", proxy_senha);
    }
    return despeja(doc.get(), indentacao);
}

// Stores each child by name, in any order. An unknown tag is ignored, an absent one leaves the
// struct's default, an empty one overwrites that default, and of a repeated one the last value
// stays.
RedeSAT RedeSAT::lexml(const QByteArray &xml)
{
    Doc doc(xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOBLANKS),
            &xmlFreeDoc);
    xmlNodePtr raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!raiz || xmlStrcmp(raiz->name, x("config")) != 0)
        throw ErroSAT(QStringLiteral("O arquivo não é uma configuração de rede do SAT"));
    RedeSAT r;
    for (xmlNodePtr n = raiz->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        xmlChar *c = xmlNodeGetContent(n);
        const QString v = QString::fromUtf8(reinterpret_cast<const char *>(c)).trimmed();
        xmlFree(c);
        const QByteArray nome(reinterpret_cast<const char *>(n->name));
        if (nome == "tipoInter")
            r.tipoInter = v;
        else if (nome == "SSID")
            r.SSID = v;
        else if (nome == "seg")
            r.seg = v;
        else if (nome == "codigo")
            r.codigo = v;
        else if (nome == "tipoLan")
            r.tipoLan = v;
        else if (nome == "lanIP")
            r.lanIP = v;
        else if (nome == "lanMask")
            r.lanMask = v;
        else if (nome == "lanGW")
            r.lanGW = v;
        else if (nome == "lanDNS1")
            r.lanDNS1 = v;
        else if (nome == "lanDNS2")
            r.lanDNS2 = v;
        else if (nome == "usuario")
            r.usuario = v;
        else if (nome == "senha")
            r.senha = v;
        else if (nome == "proxy")
            r.proxy = v.toInt();
        else if (nome == "proxy_ip")
            r.proxy_ip = v;
        else if (nome == "proxy_porta")
            r.proxy_porta = v.toInt();
        else if (nome == "proxy_user")
            r.proxy_user = v;
        else if (nome == "proxy_senha")
            r.proxy_senha = v;
    }
    return r;
}

} // namespace sat
