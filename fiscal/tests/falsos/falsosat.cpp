// A SAT device for the tests, as the maker's library: the fifteen functions in C linkage,
// answering like a device. It issues CF-e with model 59 keys (check digit right), numbered from
// its own counter, signed for the QR code and sent back in base64; cancels the last CF-e only;
// answers a past session from what it stored; changes its activation code. Its state lives in
// a folder (BALCORA_FALSOSAT, or falsosat_pasta), so that a till killed and started again
// meets the same device. The test scripts it with falsosat_roteiro, lines "Command=action":
//   recusa CODE    the command is refused with that code
//   perde          the command is carried out but its answer is lost (an empty answer)
//   demora MS      the answer comes MS milliseconds late
//   lixo           the command is carried out and its answer is no answer of a SAT
//   falha          the device answers garbage without doing anything
//   semcfe         (TesteFimAFim) the test passes and the answer carries no CF-e
// The network configured last is in rede.xml of the folder.
// each line serves one call of its command, in order.
#include <QByteArray>
#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QThread>
#include <mutex>
#include <string>

namespace {

// The exported functions at the end stand in for the device, and the helpers before them keep its
// state and shape its answers. A command runs under trava: it takes its scripted action, checks
// the activation code, does its work on the files of pasta() and, for nearly every command, leaves
// through entrega, which stores the answer before delivering it. A sale goes through emite, which
// completes the XML and builds the key; EnviarDadosVenda then records number, key, value and
// emitter in estado.ini, where CancelarUltimaVenda finds them. Memory holds just the chosen folder
// and the last answer, so the rest survives a restart.
std::mutex trava;
// Empty until falsosat_pasta sets it; read and written under trava.
QString pastaescolhida;
// The callers get a bare pointer into this string, so it must outlive the call. One per thread: a
// call on another thread does not overwrite an answer still being read.
thread_local std::string resposta;

QString pasta()
{
    // The folder set by the test wins over the environment variable, and a folder under the
    // temporary directory is the last resort.
    QString p = pastaescolhida;
    if (p.isEmpty()) p = QString::fromLocal8Bit(qgetenv("BALCORA_FALSOSAT"));
    if (p.isEmpty()) p = QDir::tempPath() + "/falsosat";
    // Creates the missing parents too, so one call makes both the device's folder and sessoes; the
    // writes below do not create folders.
    QDir().mkpath(p + "/sessoes");
    return p;
}

// Returns padrao for a key never stored, which is how a new folder behaves as a device that has
// issued nothing.
QString estado(const QString &chave, const QString &padrao = {})
{
    QSettings s(pasta() + "/estado.ini", QSettings::IniFormat);
    return s.value(chave, padrao).toString();
}

void defineestado(const QString &chave, const QString &valor)
{
    QSettings s(pasta() + "/estado.ini", QSettings::IniFormat);
    s.setValue(chave, valor);
    // Puts the value on disk before the command goes on, so a process killed right after still
    // leaves it for the next one.
    s.sync();
}

// The default code holds until TrocarCodigoDeAtivacao stores another.
QString codigo()
{
    return estado(QStringLiteral("codigo"), QStringLiteral("52907316"));
}

// The next scripted action for the command, taken off the script.
QString acao(const char *comando)
{
    QFile f(pasta() + "/roteiro.txt");
    // With no script file the command simply has no action and runs normally.
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList linhas = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    f.close();
    // The equals sign is part of the match, so a command's name must match whole.
    const QString prefixo = QLatin1String(comando) + u'=';
    for (int i = 0; i < linhas.size(); ++i) {
        if (!linhas[i].startsWith(prefixo)) continue;
        const QString a = linhas[i].mid(prefixo.size()).trimmed();
        // Only the first match goes; the other lines keep their order. With
        // "EnviarDadosVenda=perde" before "EnviarDadosVenda=demora 500", the first sale loses its
        // answer and the second comes half a second late.
        linhas.removeAt(i);
        // The closing line break matters: falsosat_roteiro appends, and without it the next line
        // would be glued to the last one here.
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(linhas.join(u'\n').toUtf8() + (linhas.isEmpty() ? "" : "\n"));
        return a;
    }
    return {};
}

void grava(const QString &nome, const QByteArray &conteudo)
{
    QFile f(nome);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        f.write(conteudo);
        f.flush();
    }
}

// The pointer stays valid until the next answer on the same thread. The text goes out in UTF-8,
// and an empty one gives an empty string, not a null pointer.
const char *responde(const QString &texto)
{
    resposta = texto.toStdString();
    return resposta.c_str();
}

// The answer of a command: stored under its session (ConsultarNumeroSessao gives it back),
// then delivered, lost, late or garbled as the script says.
const char *entrega(int sessao, const QString &texto, const QString &a)
{
    // Stored before the action is looked at, so an answer that is then lost or garbled can still
    // be fetched whole by ConsultarNumeroSessao. A session number used again replaces its earlier
    // answer.
    grava(pasta() + "/sessoes/" + QString::number(sessao) + ".txt", texto.toUtf8());
    if (a == QLatin1String("perde")) return responde({});
    if (a == QLatin1String("lixo")) return responde(QStringLiteral("SAT com defeito"));
    // "demora 500" sleeps 500 ms. The calling command still holds trava, so calls from other
    // threads wait as well. An action not named here, such as a refusal already turned into its
    // text, is delivered plainly.
    if (a.startsWith(QLatin1String("demora "))) QThread::msleep(a.section(u' ', 1, 1).toULong());
    return responde(texto);
}

// The short form of an answer, without a document: session 123 with code 6001 gives
// "123|06001|0000|message|||", the code filled to five digits.
QString curta(int sessao, int codigo, const QString &mensagem)
{
    return QString::number(sessao) + u'|' + QString::number(codigo).rightJustified(5, u'0') +
           "|0000|" + mensagem + "|||";
}

// The whole course of a command that changes nothing in the device. A null cod skips the check of
// the activation code; a wrong one is answered with the success code plus one, so 16000 becomes
// 16001.
const char *
simples(const char *comando, int sessao, const char *cod, int sucesso, const QString &mensagem)
{
    // trava is not recursive: a function that calls this one must not be holding it.
    std::lock_guard l(trava);
    // Taken before the code is checked, so a call refused for a wrong code uses up its script line
    // too.
    const QString a = acao(comando);
    if (a.startsWith(QLatin1String("recusa ")))
        return entrega(sessao, curta(sessao, a.section(u' ', 1, 1).toInt(), "Recusado"), a);
    if (cod && codigo() != QLatin1String(cod))
        return entrega(sessao, curta(sessao, sucesso + 1, "Código de ativação inválido"), a);
    return entrega(sessao, curta(sessao, sucesso, mensagem), a);
}

// Modulo 11 check digit, with weights 2 to 9 repeating from the right. For "123": 3*2 + 2*3 + 1*4
// = 16, the remainder is 5 and the digit 6. Remainders 0 and 1 would give 11 and 10, which are not
// one digit, so they give 0.
int digito(const QString &k43)
{
    int soma = 0, peso = 2;
    for (int i = k43.size() - 1; i >= 0; --i) {
        soma += k43[i].digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int r = soma % 11;
    return r < 2 ? 0 : 11 - r;
}

// The first capture of the first match, so the pattern needs a group. An absent element gives an
// empty text, which centavos turns into zero; optional discounts and surcharges rely on that.
QString primeiro(const QString &xml, const QString &padrao)
{
    const auto m = QRegularExpression(padrao).match(xml);
    return m.hasMatch() ? m.captured(1) : QString();
}

// 1234 gives "12.34" and 5 gives "0.05". The amount must be zero or more, since the remainder of a
// negative one carries its own sign.
QString valor2(qint64 centavos)
{
    return QString::number(centavos / 100) + u'.' +
           QString::number(centavos % 100).rightJustified(2, u'0');
}

// Rounds rather than truncates because a binary fraction can fall just short: 19.99 * 100 comes
// out slightly below 1999.
qint64 centavos(const QString &t)
{
    return qRound64(t.toDouble() * 100);
}

// Its nine digits are a fixed part of the 43 that digito works on; another length would shift the
// rest of the key.
const char *const serie = "900004019";

// The items as the device computes them, written into the document: each one's gross value
// (vProd), its quantity times its unit price truncated or rounded to the cent by its rule
// (indRegra), and its value (vItem), less its discount and plus its surcharge. Their sum, in
// cents.
qint64 calculaitens(QString &xml)
{
    // The shortest match keeps each item apart from the next, and the option lets an item span
    // several lines.
    const QRegularExpression prod(QStringLiteral("<prod>(.*?)</prod>"),
                                  QRegularExpression::DotMatchesEverythingOption);
    qint64 total = 0;
    QString saida;
    qsizetype ultimo = 0;
    for (auto it = prod.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        QString p = m.captured(1);
        // the quantity in ten-thousandths, the price in thousandths
        const qint64 q = qRound64(primeiro(p, QStringLiteral("<qCom>([^<]*)<")).toDouble() * 1e4);
        // Whole numbers from here on, so that truncating and rounding are exact at the cent.
        const qint64 u = qRound64(primeiro(p, QStringLiteral("<vUnCom>([^<]*)<")).toDouble() * 1e3);
        const qint64 produto = q * u;
        // Anything but T, an absent rule included, rounds.
        const bool trunca = primeiro(p, QStringLiteral("<indRegra>([^<]*)<")) == QLatin1String("T");
        // The product is in ten-millionths, so 100000 of them make a cent. For 0.333 at 9.99, 3330
        // * 9990 = 33266700: truncated it is 332 cents, and with half a cent added first it is
        // 333.
        const qint64 vprod = trunca ? produto / 100000 : (produto + 50000) / 100000;
        const qint64 vitem = vprod - centavos(primeiro(p, QStringLiteral("<vDesc>([^<]*)<"))) +
                             centavos(primeiro(p, QStringLiteral("<vOutro>([^<]*)<")));
        p.replace(QLatin1String("</vUnCom>"), "</vUnCom><vProd>" + valor2(vprod) + "</vProd>");
        // The item's value follows the surcharge when there is one and otherwise closes the item.
        if (p.contains(QLatin1String("</vOutro>")))
            p.replace(QLatin1String("</vOutro>"), "</vOutro><vItem>" + valor2(vitem) + "</vItem>");
        else
            p += "<vItem>" + valor2(vitem) + "</vItem>";
        total += vitem;
        // The result is built apart, from the text between items and each changed item, because
        // the match positions refer to the unchanged xml.
        saida += xml.mid(ultimo, m.capturedStart(1) - ultimo) + p;
        ultimo = m.capturedEnd(1);
    }
    // The text after the last item. Without items this is the whole document, unchanged, and the
    // total is zero.
    xml = saida + xml.mid(ultimo);
    return total;
}

// A CF-e issued by the device from the sale's XML, numbered n.
struct Emitido
{
    // chave holds the 44 digits without the "CFe" prefix, vCFe is text with a point, and dest is
    // empty when the sale names no consumer.
    QString xml, chave, dEmi, hEmi, vCFe, cnpj, dest, assinatura;
    int numero = 0;
};

// Stores nothing: the caller decides whether the number and the key become the device's state,
// which is what lets TesteFimAFim use it too.
Emitido emite(QString xml, int n)
{
    Emitido e;
    e.numero = n;
    // the total: the items, the surcharge less the discount
    qint64 total = calculaitens(xml);
    total += centavos(primeiro(xml, QStringLiteral("<vAcresSubtot>([^<]*)<")));
    total -= centavos(primeiro(xml, QStringLiteral("<vDescSubtot>([^<]*)<")));
    // The CNPJ must be the first element inside emit; otherwise it stays empty and the key gets
    // fourteen zeros in its place.
    e.cnpj = primeiro(xml, QStringLiteral("<emit>\\s*<CNPJ>(\\d+)</CNPJ>"));
    e.dest = primeiro(xml, QStringLiteral("<dest>\\s*<(?:CNPJ|CPF)>(\\d+)<"));
    // Read once, so that the key's year and month, the date and the time agree even across
    // midnight.
    const QDateTime agora = QDateTime::currentDateTime();
    // The upper bound is excluded and the lower has six digits, so the number always fills its six
    // places.
    const QString cNF = QString::number(QRandomGenerator::global()->bounded(100000, 999999));
    // 43 digits: 2 of the state, 4 of year and month, 14 of the CNPJ, 2 of the model, 9 of the
    // serial, 6 of the number and 6 random ones.
    const QString k43 = QStringLiteral("35") + agora.toString(QStringLiteral("yyMM")) +
                        e.cnpj.rightJustified(14, u'0').right(14) + "59" + serie +
                        QString::number(n).rightJustified(6, u'0') + cNF;
    e.chave = k43 + QString::number(digito(k43));
    e.dEmi = agora.toString(QStringLiteral("yyyyMMdd"));
    e.hEmi = agora.toString(QStringLiteral("hhmmss"));
    e.vCFe = valor2(total);
    // A plain digest of the sale's data in the place of a signature; no private key takes part.
    e.assinatura = QString::fromLatin1(
        QCryptographicHash::hash((e.chave + e.dEmi + e.hEmi + e.vCFe + e.dest).toUtf8(),
                                 QCryptographicHash::Sha256)
            .toBase64());
    // The space belongs to the match, so the element is completed only when an attribute follows
    // its name.
    xml.replace(QRegularExpression(QStringLiteral("<infCFe ")),
                "<infCFe Id=\"CFe" + e.chave + "\" versao=\"0.08\" versaoSB=\"010000\" ");
    xml.replace(QRegularExpression(QStringLiteral("<ide>")),
                "<ide><cUF>35</cUF><cNF>" + cNF + "</cNF><mod>59</mod><nserieSAT>" +
                    QLatin1String(serie) + "</nserieSAT><nCFe>" +
                    QString::number(n).rightJustified(6, u'0') + "</nCFe><dEmi>" + e.dEmi +
                    "</dEmi><hEmi>" + e.hEmi + "</hEmi><cDV>" + e.chave.right(1) +
                    "</cDV><tpAmb>2</tpAmb>");
    xml.replace(QRegularExpression(QStringLiteral("</signAC>")),
                "</signAC><assinaturaQRCODE>" + e.assinatura + "</assinaturaQRCODE>");
    // The captured CNPJ is put back with its spacing, and the name goes after it.
    xml.replace(QRegularExpression(QStringLiteral("<emit>(\\s*<CNPJ>\\d+</CNPJ>)")),
                "<emit>\\1<xNome>LOJA DEMONSTRACAO</xNome>");
    // The sale may bring the total empty and self-closed or as an open element; either way the
    // device's value comes first in it.
    if (xml.contains(QLatin1String("<total/>")))
        xml.replace(QLatin1String("<total/>"), "<total><vCFe>" + e.vCFe + "</vCFe></total>");
    else
        xml.replace(QLatin1String("<total>"), "<total><vCFe>" + e.vCFe + "</vCFe>");
    // the change: what the payments exceed the total by
    qint64 pago = 0;
    const QRegularExpression vmp(QStringLiteral("<vMP>([^<]*)</vMP>"));
    for (auto it = vmp.globalMatch(xml); it.hasNext();)
        pago += centavos(it.next().captured(1));
    // Payments of 20.00 on a total of 18.50 give 1.50. Payments below the total give 0.00, which
    // also keeps a negative amount away from valor2.
    xml.replace(QLatin1String("</pgto>"),
                "<vTroco>" + valor2(std::max<qint64>(0, pago - total)) + "</vTroco></pgto>");
    e.xml = xml;
    return e;
}

} // namespace

extern "C" {

// C linkage and default visibility keep the plain name findable in the loaded library. An empty
// path hands the choice back to the environment variable.
__attribute__((visibility("default"))) void falsosat_pasta(const char *p)
{
    std::lock_guard l(trava);
    pastaescolhida = QString::fromLocal8Bit(p);
}

// Adds to what is still waiting, so several calls queue up. One call may bring several lines.
__attribute__((visibility("default"))) void falsosat_roteiro(const char *linhas)
{
    std::lock_guard l(trava);
    QFile f(pasta() + "/roteiro.txt");
    if (f.open(QIODevice::Append)) f.write(QByteArray(linhas) + "\n");
}

// Counts the sales issued, read from the stored state, so it goes on across restarts. A
// cancellation does not lower it.
__attribute__((visibility("default"))) int falsosat_emitidos()
{
    std::lock_guard l(trava);
    return estado(QStringLiteral("emitidos"), QStringLiteral("0")).toInt();
}

__attribute__((visibility("default"))) int falsosat_cancelados()
{
    std::lock_guard l(trava);
    return estado(QStringLiteral("cancelados"), QStringLiteral("0")).toInt();
}

// The code is only compared, never stored, and an empty or null one skips the comparison.
__attribute__((visibility("default"))) const char *
AtivarSAT(int s, int, const char *c, const char *, int)
{
    return simples("AtivarSAT", s, c && *c ? c : nullptr, 4000, "SAT Ativado");
}

__attribute__((visibility("default"))) const char *
ComunicarCertificadoICPBRASIL(int s, const char *c, const char *)
{
    return simples("ComunicarCertificadoICPBRASIL", s, c, 5000, "Certificado transmitido");
}

__attribute__((visibility("default"))) const char *
EnviarDadosVenda(int s, const char *c, const char *dados)
{
    std::lock_guard l(trava);
    const QString a = acao("EnviarDadosVenda");
    // Leaves before entrega: nothing is issued and no answer is stored under this session.
    if (a == QLatin1String("falha")) return responde(QStringLiteral("SAT com defeito"));
    // A refusal comes before the numbering, so it leaves no gap in the numbers.
    if (a.startsWith(QLatin1String("recusa ")))
        return entrega(s, curta(s, a.section(u' ', 1, 1).toInt(), "Rejeitado"), a);
    if (codigo() != QLatin1String(c))
        return entrega(s, curta(s, 6001, "Código de ativação inválido"), a);
    const QString xml = QString::fromUtf8(dados);
    if (!xml.contains(QLatin1String("<CFe")) || !xml.contains(QLatin1String("<infCFe")))
        return entrega(s, curta(s, 6010, "Erro de validação do conteúdo"), a);
    const Emitido e = emite(xml, estado(QStringLiteral("numero"), QStringLiteral("0")).toInt() + 1);
    // The sale is recorded before the answer goes out. When the script then loses the answer, the
    // CF-e exists all the same, can be cancelled and is found through its session.
    defineestado(QStringLiteral("numero"), QString::number(e.numero));
    defineestado(QStringLiteral("ultimachave"), e.chave);
    defineestado(QStringLiteral("ultimovalor"), e.vCFe);
    defineestado(QStringLiteral("ultimoemit"), e.cnpj);
    defineestado(
        QStringLiteral("emitidos"),
        QString::number(estado(QStringLiteral("emitidos"), QStringLiteral("0")).toInt() + 1));
    // The document in base64 is the seventh field, counting the two empty ones; the time stamp,
    // key, total, consumer and signature follow it.
    const QString texto = QString::number(s) +
                          "|06000|0000|Emitido com sucesso + conteúdo notas.|||" +
                          QString::fromLatin1(e.xml.toUtf8().toBase64()) + u'|' + e.dEmi + e.hEmi +
                          "|CFe" + e.chave + u'|' + e.vCFe + u'|' + e.dest + u'|' + e.assinatura;
    return entrega(s, texto, a);
}

__attribute__((visibility("default"))) const char *
CancelarUltimaVenda(int s, const char *c, const char *chave, const char *dados)
{
    std::lock_guard l(trava);
    const QString a = acao("CancelarUltimaVenda");
    if (a.startsWith(QLatin1String("recusa ")))
        return entrega(s, curta(s, a.section(u' ', 1, 1).toInt(), "Rejeitado"), a);
    if (codigo() != QLatin1String(c))
        return entrega(s, curta(s, 7001, "Código de ativação inválido"), a);
    const QString ultima = estado(QStringLiteral("ultimachave"));
    // The caller sends the key with its "CFe" prefix, while the state keeps the digits alone.
    if (ultima.isEmpty() || QString::fromLatin1(chave) != "CFe" + ultima)
        return entrega(s, curta(s, 7007, "O CF-e não é o último emitido"), a);
    QString xml = QString::fromUtf8(dados);
    // The cancellation is a document of its own and takes the next number of the same counter as
    // the sales.
    const int n = estado(QStringLiteral("numero"), QStringLiteral("0")).toInt() + 1;
    const QDateTime agora = QDateTime::currentDateTime();
    // The last six digits are fixed here; the number is what sets this key apart from the others.
    const QString k43 = QStringLiteral("35") + agora.toString(QStringLiteral("yyMM")) +
                        estado(QStringLiteral("ultimoemit")).rightJustified(14, u'0') + "59" +
                        serie + QString::number(n).rightJustified(6, u'0') + "123456";
    const QString nova = k43 + QString::number(digito(k43));
    const QString dEmi = agora.toString(QStringLiteral("yyyyMMdd")),
                  hEmi = agora.toString(QStringLiteral("hhmmss"));
    // Value and emitter come from what the sale stored, and they fill the empty emit and total
    // elements of the request.
    const QString vCFe = estado(QStringLiteral("ultimovalor"));
    xml.replace(QLatin1String("<infCFe "), "<infCFe Id=\"CFe" + nova + "\" ");
    xml.replace(QLatin1String("<ide>"), "<ide><nCFe>" + QString::number(n).rightJustified(6, u'0') +
                                            "</nCFe><dEmi>" + dEmi + "</dEmi><hEmi>" + hEmi +
                                            "</hEmi>");
    xml.replace(QLatin1String("</signAC>"), "</signAC><assinaturaQRCODE>QRCANC</assinaturaQRCODE>");
    const QString emitente =
        "<emit><CNPJ>" + estado(QStringLiteral("ultimoemit")) + "</CNPJ></emit>";
    xml.replace(QLatin1String("<emit/>"), emitente);
    xml.replace(QLatin1String("<total/>"), "<total><vCFe>" + vCFe + "</vCFe></total>");
    defineestado(QStringLiteral("numero"), QString::number(n));
    // With no last key left, a second cancellation is refused with 7007 until another sale is
    // issued.
    defineestado(QStringLiteral("ultimachave"), {});
    defineestado(
        QStringLiteral("cancelados"),
        QString::number(estado(QStringLiteral("cancelados"), QStringLiteral("0")).toInt() + 1));
    const QString texto = QString::number(s) + "|07000|0000|Cupom cancelado com sucesso.|||" +
                          QString::fromLatin1(xml.toUtf8().toBase64()) + u'|' + dEmi + hEmi +
                          "|CFe" + nova + u'|' + vCFe + "||QRCANC";
    return entrega(s, texto, a);
}

// Takes no activation code, hence the null that skips its check.
__attribute__((visibility("default"))) const char *ConsultarSAT(int s)
{
    return simples("ConsultarSAT", s, nullptr, 8000, "SAT em operação");
}

// The test's CF-e goes to the authority's test environment: the device's numbering and its
// last sale stay as they were. Its answer has no warning field:
// session|09000|message|code|authority's message|CF-e in base64|time stamp|number|key.
__attribute__((visibility("default"))) const char *
TesteFimAFim(int s, const char *c, const char *dados)
{
    std::lock_guard l(trava);
    const QString a = acao("TesteFimAFim");
    if (a.startsWith(QLatin1String("recusa ")))
        return entrega(s, curta(s, a.section(u' ', 1, 1).toInt(), "Recusado"), a);
    if (codigo() != QLatin1String(c))
        return entrega(s, curta(s, 9001, "Código de ativação inválido"), a);
    // The success code in the short form, so the caller meets a passed test without a document.
    if (a == QLatin1String("semcfe")) return entrega(s, curta(s, 9000, "Emitido com sucesso"), a);
    const QString xml = QString::fromUtf8(dados);
    if (!xml.contains(QLatin1String("<CFe")) || !xml.contains(QLatin1String("<infCFe")))
        return entrega(s, curta(s, 9002, "Erro de validação do conteúdo"), a);
    // Number 0, and no defineestado after it: the counter, the last key and the count of issued
    // sales are untouched.
    const Emitido e = emite(xml, 0);
    return entrega(s,
                   QString::number(s) + "|09000|Emitido com sucesso|0000||" +
                       QString::fromLatin1(e.xml.toUtf8().toBase64()) + u'|' + e.dEmi + e.hEmi +
                       "|000000|CFe" + e.chave,
                   a);
}

__attribute__((visibility("default"))) const char *ConsultarStatusOperacional(int s, const char *c)
{
    std::lock_guard l(trava);
    const QString a = acao("ConsultarStatusOperacional");
    if (codigo() != QLatin1String(c))
        return entrega(s, curta(s, 10001, "Código de ativação inválido"), a);
    // The last key in this answer is empty before the first sale and after a cancellation.
    return entrega(s,
                   QString::number(s) + "|10000|0000|Resposta com Sucesso|||" + serie +
                       "|IPFIX|192.168.0.50|00:11:22:33:44:55|255.255.255.0|192.168.0.1|"
                       "192.168.0.2|192.168.0.3|CONECTADO|ALTO|2 GB|1 GB|" +
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")) +
                       "|01.00.00|0.08|" + estado(QStringLiteral("ultimachave")) +
                       "|||||20250101|20300101|0",
                   a);
}

// Answers through responde, not entrega: the query's own answer is not stored, and a script can
// only refuse it, not lose or delay it.
__attribute__((visibility("default"))) const char *
ConsultarNumeroSessao(int s, const char *c, int consultada)
{
    std::lock_guard l(trava);
    const QString a = acao("ConsultarNumeroSessao");
    if (a.startsWith(QLatin1String("recusa ")))
        return responde(curta(s, a.section(u' ', 1, 1).toInt(), "Recusado"));
    if (codigo() != QLatin1String(c))
        return responde(curta(s, 11001, "Código de ativação inválido"));
    QFile f(pasta() + "/sessoes/" + QString::number(consultada) + ".txt");
    if (!f.open(QIODevice::ReadOnly)) return responde(curta(s, 11003, "Sessão não existe"));
    // Given back as stored, so its first field is the session asked about, not the session of this
    // query.
    return responde(QString::fromUtf8(f.readAll()));
}

__attribute__((visibility("default"))) const char *
ConfigurarInterfaceDeRede(int s, const char *c, const char *dados)
{
    // the network the device was given, for the test to read
    {
        // The inner block releases trava before simples takes it again; without it the call would
        // lock itself out. The file is written before the code is checked, so a refused
        // configuration is kept in it too.
        std::lock_guard l(trava);
        grava(pasta() + "/rede.xml", QByteArray(dados ? dados : ""));
    }
    return simples("ConfigurarInterfaceDeRede", s, c, 12000, "Rede configurada");
}

__attribute__((visibility("default"))) const char *
AssociarAssinatura(int s, const char *c, const char *, const char *)
{
    return simples("AssociarAssinatura", s, c, 13000, "Assinatura associada");
}

__attribute__((visibility("default"))) const char *AtualizarSoftwareSAT(int s, const char *c)
{
    return simples("AtualizarSoftwareSAT", s, c, 14000, "Software atualizado");
}

__attribute__((visibility("default"))) const char *ExtrairLogs(int s, const char *c)
{
    std::lock_guard l(trava);
    const QString a = acao("ExtrairLogs");
    if (codigo() != QLatin1String(c))
        return entrega(s, curta(s, 15001, "Código de ativação inválido"), a);
    return entrega(s,
                   QString::number(s) + "|15000|0000|Transferência completa|||" +
                       QString::fromLatin1(QByteArray("log do SAT falso\r\n").toBase64()),
                   a);
}

// Only answers: no blocked state is kept, so a sale sent afterwards is still accepted.
__attribute__((visibility("default"))) const char *BloquearSAT(int s, const char *c)
{
    return simples("BloquearSAT", s, c, 16000, "SAT bloqueado");
}

__attribute__((visibility("default"))) const char *DesbloquearSAT(int s, const char *c)
{
    return simples("DesbloquearSAT", s, c, 17000, "SAT desbloqueado");
}

// The option is ignored, and the current activation code is the one accepted for the change.
__attribute__((visibility("default"))) const char *
TrocarCodigoDeAtivacao(int s, const char *c, int, const char *novo, const char *conf)
{
    std::lock_guard l(trava);
    const QString a = acao("TrocarCodigoDeAtivacao");
    if (a.startsWith(QLatin1String("recusa ")))
        return entrega(s, curta(s, a.section(u' ', 1, 1).toInt(), "Recusado"), a);
    if (codigo() != QLatin1String(c))
        return entrega(s, curta(s, 18001, "Código de ativação inválido"), a);
    if (QByteArray(novo) != QByteArray(conf))
        return entrega(s, curta(s, 18002, "Confirmação diferente"), a);
    // In force from the next call on, since codigo() reads the stored state each time, and still
    // there after a restart.
    defineestado(QStringLiteral("codigo"), QString::fromLatin1(novo));
    return entrega(s, curta(s, 18000, "Código de ativação alterado"), a);
}

} // extern "C"
