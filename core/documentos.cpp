#include "documentos.h"

#include "rotinas.h"
#include "sqltext.h"

#include <QList>
#include <QStringList>
#include <array>
#include <optional>

namespace {

bool separador(QChar c)
{
    return c == u'.' || c == u'/' || c == u'-';
}

// The digits before the two check digits, separators skipped; nothing when another character
// is among them, so a typing slip is refused instead of stopping the form.
std::optional<QList<int>> corpo(const QString &texto)
{
    QList<int> digitos;
    for (qsizetype i = 0; i < texto.size() - 2; ++i) {
        const QChar c = texto.at(i);
        if (separador(c)) continue;
        if (c < u'0' || c > u'9') return std::nullopt;
        digitos.append(c.unicode() - u'0');
    }
    return digitos;
}

// Modulus 11 of the company and personal registers: 0 when the rest is 0 or 1.
int digitomod11(int soma)
{
    const int resto = soma % 11;
    return (resto == 0 || resto == 1) ? 0 : 11 - resto;
}

// Both registers compare the computed pair with the last two characters as written.
bool conferedigitos(const QString &texto, int d1, int d2)
{
    return QString::number(d1) + QString::number(d2) == texto.right(2);
}

// Lays digits into an edit mask whose "9" takes the next digit and every other character is
// a literal.
QString aplicamascara(const QString &digitos, const QString &mascara)
{
    QString r;
    qsizetype j = 0;
    for (QChar m : mascara) {
        if (m == u'9') {
            if (j >= digitos.size()) break;
            r += digitos.at(j++);
        } else {
            r += m;
        }
    }
    return r;
}

struct Uf
{
    const char16_t *sigla;
    int codigo;
};

// The IBGE numbering of the federal units.
constexpr std::array<Uf, 27> ufs{{
    {u"RO", 11}, {u"AC", 12}, {u"AM", 13}, {u"RR", 14}, {u"PA", 15}, {u"AP", 16}, {u"TO", 17},
    {u"MA", 21}, {u"PI", 22}, {u"CE", 23}, {u"RN", 24}, {u"PB", 25}, {u"PE", 26}, {u"AL", 27},
    {u"SE", 28}, {u"BA", 29}, {u"MG", 31}, {u"ES", 32}, {u"RJ", 33}, {u"SP", 35}, {u"PR", 41},
    {u"SC", 42}, {u"RS", 43}, {u"MS", 50}, {u"MT", 51}, {u"GO", 52}, {u"DF", 53},
}};

} // namespace

// The weights run on over however many digits there are: the forms test the length apart.
bool validacnpj(const QString &cnpj)
{
    if (cnpj.size() < 2) return false;
    const auto digitos = corpo(cnpj);
    if (!digitos) return false;
    int a = 0;
    int b = 0;
    for (qsizetype k = 0; k < digitos->size(); ++k) {
        const int i = int(k) + 1;
        const int d = digitos->at(k);
        a += d * (i <= 4 ? 6 - i : 14 - i);
        b += d * (i <= 5 ? 7 - i : 15 - i);
    }
    const int d1 = digitomod11(a);
    const int d2 = digitomod11(b + 2 * d1);
    return conferedigitos(cnpj, d1, d2);
}

// Numbers of eleven equal digits pass: the register's rule alone does not refuse them.
bool validacpf(const QString &cpf)
{
    if (cpf.size() < 2) return false;
    const auto digitos = corpo(cpf);
    if (!digitos) return false;
    int a = 0;
    int b = 0;
    for (qsizetype k = 0; k < digitos->size(); ++k) {
        const int i = int(k) + 1;
        const int d = digitos->at(k);
        a += d * (11 - i);
        b += d * (12 - i);
    }
    const int d1 = digitomod11(a);
    const int d2 = digitomod11(b + 2 * d1);
    return conferedigitos(cpf, d1, d2);
}

bool validaean(const QString &codigo)
{
    const QString d = sonumeros(codigo.trimmed());
    const qsizetype n = d.size();
    if (n != 8 && n != 12 && n != 13 && n != 14) return false;
    // The digit next to the check digit always weighs 3, whatever the length.
    const int pesoimpar = n == 13 ? 1 : 3;
    const int pesopar = 4 - pesoimpar;
    int soma = 0;
    for (qsizetype k = 0; k + 1 < n; ++k) {
        const int i = int(k) + 1;
        soma += (d.at(k).unicode() - u'0') * (i % 2 == 1 ? pesoimpar : pesopar);
    }
    const int verificador = (10 - soma % 10) % 10;
    return verificador == d.at(n - 1).unicode() - u'0';
}

bool validaemail(const QString &email)
{
    const QStringList partes = email.split(u'@');
    if (partes.size() < 2) return false;
    const QString &dominio = partes.at(1);
    return !partes.at(0).isEmpty() && !dominio.isEmpty() && dominio.contains(u'.') &&
           !dominio.contains(u' ');
}

QString formatacnpj(const QString &texto)
{
    const QString d = sonumeros(texto);
    if (d.size() != 14) return d;
    return aplicamascara(d, QStringLiteral("99.999.999/9999-99"));
}

QString formatacpf(const QString &texto)
{
    const QString d = sonumeros(texto);
    if (d.size() != 11) return d;
    return aplicamascara(d, QStringLiteral("999.999.999-99"));
}

QString formatacep(const QString &texto)
{
    const QString d = sonumeros(texto);
    if (d.size() == 10) return d;
    if (d.isEmpty()) return {};
    return d.mid(0, 2) + u'.' + d.mid(2, 3) + u'-' + d.mid(5, 3);
}

QString formatamilhar(const QString &texto)
{
    const QString d = sonumeros(texto);
    if (d.isEmpty()) return {};
    return d.left(1) + u'.' + d.mid(1, 3);
}

QString formatatelefone(const QString &texto)
{
    QString t = texto;
    for (QChar c : {u'-', u'(', u')', u' '})
        t.remove(c);
    switch (t.size()) {
    case 7:
        return QStringLiteral("(000)3") + t.left(3) + u'-' + t.mid(3);
    case 8:
        return QStringLiteral("(000)") + t.left(4) + u'-' + t.mid(4);
    case 9:
        return QStringLiteral("(000)") + t;
    case 10:
        return QStringLiteral("(0") + t.left(2) + u')' + t.mid(2, 4) + u'-' + t.mid(6);
    case 11:
        return u'(' + t.left(3) + u')' + t.mid(3, 4) + u'-' + t.mid(7);
    default:
        return t.size() > 11 ? texto : t;
    }
}

QString mascaratelefone(const QString &texto)
{
    QString d = sonumeros(texto);
    if (d.isEmpty()) return {};
    // The long-distance zero does not count toward the eleven digits of a mobile number
    // with its area code, or the number would lose its last digit.
    d = d.left(d.startsWith(u'0') ? 12 : 11);
    if (d.size() == 7 && d.at(0) != u'9' && d.at(0) != u'8') d.prepend(d.at(0));
    // The ninth digit of mobile numbers.
    if (d.size() == 8 && (d.at(0) == u'9' || d.at(0) == u'8')) d.prepend(u'9');
    if (d.startsWith(u'0')) d.remove(0, 1);
    switch (d.size()) {
    case 8:
        return aplicamascara(d, QStringLiteral("9999-9999"));
    case 9:
        return aplicamascara(d, QStringLiteral("99999-9999"));
    case 10:
        return aplicamascara(d, QStringLiteral("(99) 9999-9999"));
    case 11:
        return aplicamascara(d, QStringLiteral("(99) 99999-9999"));
    default:
        return texto;
    }
}

bool prefixotelefone(const QString &texto)
{
    const QString m = mascaratelefone(texto);
    return m.size() >= 6 && QStringLiteral("9876").contains(m.at(5));
}

QString codigoufibge(const QString &uf)
{
    if (uf.trimmed().isEmpty()) return QStringLiteral("-1");
    for (const Uf &u : ufs)
        if (uf == QStringView(u.sigla)) return QString::number(u.codigo);
    return QStringLiteral("-1");
}

QString textoambiente(const QString &coluna)
{
    // trimmed: Firebird gives a choice of literals the width of the longest, blank-padded
    return "trim(case " + coluna + " when 1 then " + quoted(QStringLiteral("PRODUÇÃO")) +
           " when 2 then " + quoted(QStringLiteral("HOMOLOGAÇÃO")) + " else " + quoted({}) +
           " end)";
}
