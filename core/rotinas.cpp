#include "rotinas.h"

#include "ugeral.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace {

// A "character" argument: only a text of exactly one character can match anything.
bool umcaractere(const QString &c)
{
    return c.size() == 1;
}

bool digito(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool letraoudigito(QChar c)
{
    return digito(c) || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Every character found in `de` becomes the character at the same position of `para`; the
// first occurrence in `de` decides, as the maps were written with repeated characters.
QString traduz(const QString &texto, const QString &de, const QString &para)
{
    QString r = texto;
    for (QChar &c : r) {
        const qsizetype i = de.indexOf(c);
        if (i >= 0) c = para.at(i);
    }
    return r;
}

QString embrancos(const QString &texto, const QString &conjunto)
{
    QString r = texto;
    for (QChar &c : r)
        if (conjunto.contains(c)) c = u' ';
    return r;
}

// Characters that fiscal documents and fixed-width files refuse, written by code point so no
// editor's encoding can change them.
QString especiais(bool comAspas)
{
    static constexpr char16_t comuns[] = {
        0x0060, 0x003F, 0x2022, 0x00B6, 0x00A7, 0x0020, 0x0021, 0x0023, 0x0024, 0x002A, 0x00F8,
        0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD,
        0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x00A9, 0x00A5, 0x00A2, 0x00E3, 0x00C3, 0x00A4, 0x00F0,
        0x00D0, 0x00A6, 0x00CC, 0x00DF, 0x00F5, 0x00B5, 0x00FE, 0x00DE, 0x00FD, 0x00DD, 0x00AF,
        0x00B4, 0x00B1, 0x00BE, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2};
    QString s = QString::fromUtf16(comuns, std::size(comuns));
    if (comAspas)
        s += QStringLiteral("\"'");
    else
        s += QString::fromUtf16(u",%&\u00AD");
    return s;
}

QString doisdigitos(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QChar(u'0'));
}

QString quatrodigitos(int n)
{
    return QStringLiteral("%1").arg(n, 4, 10, QChar(u'0'));
}

// "20" before the year, cut to its last four characters: a full year stays, a two-digit one
// becomes this century's.
QString anoseculo(int ano)
{
    return direita(QStringLiteral("20") + QString::number(ano), 4);
}

// The MySQL forms are chosen when the server connection is a MySQL server or while a form has
// pointed the shared queries at one; before the login there is only the Firebird file.
bool formamysql()
{
    return geral && (geral->tipoconexaopdv == 2 || geral->tipobancodedados != 1);
}

QString horasql(const QTime &hora)
{
    return (hora.isValid() ? hora : QTime(0, 0)).toString(QStringLiteral("HH:mm:ss"));
}

constexpr int64_t potencia10(int n)
{
    int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// n / d with a half going to the even neighbour; d > 0.
int64_t divideparpar(int64_t n, int64_t d)
{
    int64_t q = n / d;
    const int64_t r = n % d;
    const int64_t dobro = r < 0 ? -2 * r : 2 * r;
    if (dobro > d || (dobro == d && (q & 1) != 0)) q += n < 0 ? -1 : 1;
    return q;
}

// n / d with a half going away from zero; d > 0.
int64_t divideafastando(int64_t n, int64_t d)
{
    int64_t q = n / d;
    const int64_t r = n % d;
    const int64_t dobro = r < 0 ? -2 * r : 2 * r;
    if (dobro >= d) q += n < 0 ? -1 : 1;
    return q;
}

int quantosdigitos(uint64_t n)
{
    int k = 0;
    for (; n > 0; n /= 10)
        ++k;
    return k;
}

} // namespace

// ---- text ----

QString esquerda(const QString &texto, int n)
{
    return n <= 0 ? QString() : texto.left(n);
}

QString direita(const QString &texto, int n)
{
    return n <= 0 ? QString() : texto.right(n);
}

QString espacos(int n)
{
    return n <= 0 ? QString() : QString(n, u' ');
}

QString replica(int n, const QString &texto)
{
    return n <= 0 ? QString() : texto.repeated(n);
}

// Both runs of blanks are equal, so an odd text in an even width comes out one longer: the
// receipts were laid out with that, and a longer text is never cut.
QString completaespacos(const QString &texto, int largura)
{
    const QString t = texto.trimmed();
    const int p = largura / 2 - int(t.size()) / 2;
    if (p <= 0) return t;
    const QString brancos = espacos(p);
    return brancos + t + brancos;
}

QString textoentre(const QString &texto, const QString &inicio, const QString &fim)
{
    if (inicio.isEmpty()) return {};
    const qsizetype i = texto.indexOf(inicio);
    if (i < 0) return {};
    const QString resto = texto.mid(i + inicio.size());
    if (fim.trimmed().isEmpty()) return resto;
    const qsizetype f = resto.indexOf(fim);
    return f < 0 ? QString() : resto.left(f);
}

QString removecaractere(const QString &caractere, const QString &texto)
{
    if (!umcaractere(caractere)) return texto;
    QString r = texto;
    return r.remove(caractere.at(0));
}

QString
substituicaractere(const QString &texto, const QString &caractere, const QString &substituto)
{
    if (!umcaractere(caractere)) return texto;
    QString r = texto;
    return r.replace(caractere.at(0), substituto);
}

QString tirapontos(const QString &texto)
{
    return removecaractere(QStringLiteral("."), texto);
}

QString trocapontovirgula(const QString &texto)
{
    return substituicaractere(texto, QStringLiteral("."), QStringLiteral(","));
}

QString limpaaspas(const QString &texto)
{
    return substituicaractere(texto, QStringLiteral("'"), QStringLiteral("\""));
}

QString removeaspas(const QString &texto)
{
    return removecaractere(QStringLiteral("'"), removecaractere(QStringLiteral("\""), texto));
}

QString usuariodavenda(const QString &usuario)
{
    return esquerda(removeaspas(usuario), 10);
}

QString tiraaspasduplas(const QString &texto)
{
    return substituicaractere(texto, QStringLiteral("\""), QStringLiteral("'"));
}

QString sonumeros(const QString &texto)
{
    QString r;
    r.reserve(texto.size());
    for (QChar c : texto)
        if (digito(c)) r += c;
    return r;
}

QString soletrasenumeros(const QString &texto)
{
    QString r;
    r.reserve(texto.size());
    for (QChar c : texto)
        if (letraoudigito(c)) r += c;
    return r;
}

QString tiraacentos(const QString &texto)
{
    static const QString acentuadas =
        QStringLiteral("ªº¦ÄÅÁÂÀÃäáâàãÉÊËÈéêëèÍÎÏÌíîïìÖÓÔÒÕöóôòõÜÚÛüúûùÇç?¥??¶ß¾&");
    static const QString semacento =
        QStringLiteral("   AAAAAAaaaaaEEEEeeeeIIIIiiiiOOOOOoooooUUUuuuuCcEOAEOAOE");
    return traduz(texto, acentuadas, semacento);
}

QString tiracaracteresespeciais(const QString &texto)
{
    static const QString conjunto = especiais(true);
    return embrancos(texto, conjunto);
}

QString tiracaracteresespeciais2(const QString &texto)
{
    static const QString conjunto = especiais(false);
    return embrancos(texto, conjunto);
}

// ---- tests ----

bool sonumerico(const QString &texto)
{
    const QString t = texto.trimmed();
    return std::all_of(t.begin(), t.end(), digito);
}

// The regional reading of a typed figure: dots are thousands and dropped, the comma is the
// decimal mark; an exponent is read as the conversion always read it.
bool valornumerico(const QString &texto)
{
    static const QRegularExpression numero(
        QStringLiteral("^[+-]?(\\d+(,\\d*)?|,\\d+)([eE][+-]?\\d+)?$"));
    return numero.match(tirapontos(texto).trimmed()).hasMatch();
}

bool datavalida(const QString &texto)
{
    return lerdata(texto).isValid();
}

bool contem(const QString &texto, const QString &parte)
{
    return !parte.isEmpty() && texto.contains(parte, Qt::CaseSensitive);
}

bool em(const QString &texto, std::initializer_list<const char *> lista)
{
    for (const char *v : lista)
        if (texto == QLatin1String(v)) return true;
    return false;
}

QString N(qint64 n)
{
    return QString::number(n);
}

QDate lerdata(const QString &texto)
{
    const QStringList partes = texto.trimmed().split(u'/');
    if (partes.size() < 2 || partes.size() > 3) return {};
    for (const QString &p : partes)
        if (p.isEmpty() || p.size() > 4 || !std::all_of(p.begin(), p.end(), digito)) return {};
    const int dia = partes[0].toInt();
    const int mes = partes[1].toInt();
    int ano = QDate::currentDate().year();
    if (partes.size() == 3) {
        ano = partes[2].toInt();
        // A two-digit year falls within the fifty years before this one and the fifty after.
        if (partes[2].size() <= 2) {
            const int base = QDate::currentDate().year() - 50;
            ano += base / 100 * 100;
            if (ano < base) ano += 100;
        }
    }
    return QDate(ano, mes, dia);
}

// ---- values, numbers and SQL texts ----

QVariant nvl(const QVariant &valor, const QVariant &padrao)
{
    return (!valor.isValid() || valor.isNull()) ? padrao : valor;
}

QString valorsql(Money valor)
{
    const int64_t raw = valor.raw();
    const bool negativo = raw < 0;
    uint64_t a = negativo ? 0 - uint64_t(raw) : uint64_t(raw);
    // Fifteen significant digits, as the general number form writes them.
    const int casas = std::clamp(15 - quantosdigitos(a / Money::Scale), 0, 4);
    const uint64_t passo = uint64_t(potencia10(4 - casas));
    a = (a + passo / 2) / passo * passo;
    QString r = QString::number(a / Money::Scale);
    uint64_t fracao = a % Money::Scale;
    if (fracao != 0) {
        QString f = QStringLiteral("%1").arg(fracao, 4, 10, QChar(u'0'));
        while (f.endsWith(u'0'))
            f.chop(1);
        r += u'.' + f;
    }
    return (negativo && a != 0) ? u'-' + r : r;
}

Money arredondamoeda(Money valor)
{
    return Money::fromRaw(divideafastando(valor.raw(), 100) * 100);
}

Money truncaduascasas(Money valor)
{
    return trunca(2, valor);
}

Money trunca(int casas, Money valor)
{
    return valor.truncated(std::clamp(casas, 0, 4));
}

// Cut at one decimal more, then a half goes to the even neighbour: 1.225 gives 1.22 and 1.235
// gives 1.24. Worked on the ten-thousandths, so no binary fraction tips a cut figure down.
Money arredondavalor(int casas, Money valor)
{
    if (casas >= 4) return valor;
    if (casas < -14) return Money();
    const int64_t passo = potencia10(4 - (casas + 1));
    const int64_t cortado = valor.raw() / passo;
    return Money::fromRaw(divideparpar(cortado, 10) * potencia10(4 - casas));
}

// ---- dates ----

QString datasql(const QDate &data)
{
    if (!data.isValid()) return QStringLiteral("null");
    if (formamysql())
        return anoseculo(data.year()) + u'-' + doisdigitos(data.month()) + u'-' +
               doisdigitos(data.day());
    return doisdigitos(data.month()) + u'/' + doisdigitos(data.day()) + u'/' +
           quatrodigitos(data.year());
}

QString databanco(const QDate &data)
{
    if (!data.isValid()) return QStringLiteral("null");
    return direita(QString::number(data.year()), 4) + u'-' + doisdigitos(data.month()) + u'-' +
           doisdigitos(data.day());
}

QString datahorasql(const QDateTime &datahora)
{
    const QDate d = datahora.date();
    if (!d.isValid()) return QStringLiteral("null");
    const QString hora = horasql(datahora.time());
    const QString anomesdia = direita(QString::number(d.year()), 4) + u'.' +
                              doisdigitos(d.month()) + u'.' + doisdigitos(d.day());
    if (geral && geral->tipoconexaopdv == 2) return anomesdia + u' ' + hora;
    if (!geral || geral->tipobancodedados == 1)
        return doisdigitos(d.day()) + u'.' + doisdigitos(d.month()) + u'.' +
               quatrodigitos(d.year()) + u' ' + hora;
    return anomesdia + u' ' + hora;
}

QString datadmy(const QDate &data)
{
    if (!data.isValid()) return {};
    return doisdigitos(data.day()) + u'/' + doisdigitos(data.month()) + u'/' +
           quatrodigitos(data.year());
}

QDate primeirodiames(const QDate &data)
{
    return data.isValid() ? QDate(data.year(), data.month(), 1) : QDate();
}

QDate ultimodiames(const QDate &data)
{
    return data.isValid() ? QDate(data.year(), data.month(), data.daysInMonth()) : QDate();
}

QDateTime ultimodiames(const QDateTime &datahora)
{
    if (!datahora.isValid()) return {};
    QDateTime r = datahora;
    r.setDate(ultimodiames(datahora.date()));
    return r;
}

namespace {

// 1 to 999 in words.
QString centenaextenso(int n)
{
    static const char *const unidades[] = {
        "",         "um",     "dois",      "três",      "quatro",  "cinco",   "seis",
        "sete",     "oito",   "nove",      "dez",       "onze",    "doze",    "treze",
        "quatorze", "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};
    static const char *const dezenas[] = {"",          "",         "vinte",   "trinta",  "quarenta",
                                          "cinquenta", "sessenta", "setenta", "oitenta", "noventa"};
    static const char *const centenas[] = {
        "",           "cento",      "duzentos",   "trezentos",  "quatrocentos",
        "quinhentos", "seiscentos", "setecentos", "oitocentos", "novecentos"};
    if (n == 100) return QStringLiteral("cem");
    QStringList partes;
    if (n >= 100) partes << QString::fromUtf8(centenas[n / 100]);
    const int resto = n % 100;
    if (resto >= 20) {
        partes << QString::fromUtf8(dezenas[resto / 10]);
        if (resto % 10) partes << QString::fromUtf8(unidades[resto % 10]);
    } else if (resto > 0) {
        partes << QString::fromUtf8(unidades[resto]);
    }
    return partes.join(QStringLiteral(" e "));
}

// A whole number in words, by groups of three digits ("mil" without "um").
QString inteiroextenso(qint64 n)
{
    if (n == 0) return QStringLiteral("zero");
    static const char *const singular[] = {"", "mil", "milhão", "bilhão", "trilhão", "quatrilhão"};
    static const char *const plural[] = {"",        "mil",      "milhões",
                                         "bilhões", "trilhões", "quatrilhões"};
    std::vector<int> grupos;
    for (qint64 r = n; r > 0; r /= 1000)
        grupos.push_back(int(r % 1000));
    QString texto;
    for (int i = int(grupos.size()) - 1; i >= 0; --i) {
        const int g = grupos[size_t(i)];
        if (g == 0) continue;
        QString parte = i == 1 && g == 1 ? QString() : centenaextenso(g);
        if (i > 0) {
            const QString escala = QString::fromUtf8(g == 1 ? singular[i] : plural[i]);
            parte = parte.isEmpty() ? escala : parte + u' ' + escala;
        }
        // "e" before the last group that is not zero when it is below a hundred or whole
        // hundreds: "mil e cem", "um milhão e quinhentos mil", "mil duzentos e trinta"
        bool ultimo = true;
        for (int j = i - 1; j >= 0; --j)
            if (grupos[size_t(j)] != 0) ultimo = false;
        if (!texto.isEmpty())
            texto +=
                ultimo && (g < 100 || g % 100 == 0) ? QStringLiteral(" e ") : QStringLiteral(" ");
        texto += parte;
    }
    return texto;
}

} // namespace

QString extenso(Money valor)
{
    const qint64 centavostotal = arredondamoeda(valor).raw() / (Money::Scale / 100);
    const bool negativo = centavostotal < 0;
    const qint64 absoluto = negativo ? -centavostotal : centavostotal;
    const qint64 reais = absoluto / 100;
    const int centavos = int(absoluto % 100);
    QString texto;
    if (reais > 0 || centavos == 0) {
        texto = inteiroextenso(reais);
        // "um milhão de reais": a whole number ending in millions or more takes "de"
        const bool de = reais >= 1000000 && reais % 1000000 == 0;
        texto += reais == 1 ? QStringLiteral(" real")
                            : (de ? QStringLiteral(" de reais") : QStringLiteral(" reais"));
    }
    if (centavos > 0) {
        if (!texto.isEmpty()) texto += QStringLiteral(" e ");
        texto += centenaextenso(centavos) +
                 (centavos == 1 ? QStringLiteral(" centavo") : QStringLiteral(" centavos"));
    }
    return negativo ? QStringLiteral("menos ") + texto : texto;
}

QString dataextenso(const QDate &data)
{
    if (!data.isValid()) return {};
    static const QString dias[] = {QStringLiteral("Domingo"),      QStringLiteral("Segunda-feira"),
                                   QStringLiteral("Terca-feira"),  QStringLiteral("Quarta-feira"),
                                   QStringLiteral("Quinta-feira"), QStringLiteral("Sexta-feira"),
                                   QStringLiteral("Sabado")};
    static const QString meses[] = {
        QStringLiteral("Janeiro"), QStringLiteral("Fevereiro"), QStringLiteral("Março"),
        QStringLiteral("Abril"),   QStringLiteral("Maio"),      QStringLiteral("Junho"),
        QStringLiteral("Julho"),   QStringLiteral("Agosto"),    QStringLiteral("Setembro"),
        QStringLiteral("Outubro"), QStringLiteral("Novembro"),  QStringLiteral("Dezembro")};
    return dias[data.dayOfWeek() % 7] + QStringLiteral(", ") + QString::number(data.day()) +
           QStringLiteral(" de ") + meses[data.month() - 1] + QStringLiteral(" de ") +
           quatrodigitos(data.year());
}
