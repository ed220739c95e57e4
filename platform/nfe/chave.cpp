/*
 * Builds and checks access keys as text, with digitochave as the one place that computes the check
 * digit for both.
 */
#include "chave.h"

namespace nfe {

namespace {

// Takes ASCII digits only, since digitochave subtracts the code of 0 from each character; empty
// text fails.
bool sodigitos(const QString &t)
{
    for (QChar c : t)
        if (c < u'0' || c > u'9') return false;
    return !t.isEmpty();
}

QString digitos(const QString &t)
{
    QString s;
    for (QChar c : t)
        if (c >= u'0' && c <= u'9') s += c;
    return s;
}

} // namespace

int digitochave(const QString &chave43)
{
    if (chave43.size() != 43 || !sodigitos(chave43)) return -1;
    int soma = 0;
    int peso = 2;
    // For 41 zeros followed by 35, the sum is 5 * 2 + 3 * 3 = 19, the remainder 8 and the digit 3.
    for (qsizetype i = chave43.size() - 1; i >= 0; --i) {
        soma += (chave43[i].unicode() - u'0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

bool chavevalida(const QString &chave)
{
    if (chave.size() != 44 || !sodigitos(chave)) return false;
    return digitochave(chave.left(43)) == chave[43].unicode() - u'0';
}

QString montachave(int cUF,
                   const QDate &emissao,
                   const QString &cnpj,
                   int modelo,
                   int serie,
                   int numero,
                   int tpEmis,
                   int codigo)
{
    const QString codigotexto = QString::number(codigo).rightJustified(8, u'0').right(8);
    // Each number is padded and then cut to a fixed width, keeping its right end: series 1 becomes
    // 001. The widths add up to 43.
    const QString base = QString::number(cUF).rightJustified(2, u'0').right(2) +
                         emissao.toString(QStringLiteral("yyMM")) +
                         digitos(cnpj).rightJustified(14, u'0').right(14) +
                         QString::number(modelo).rightJustified(2, u'0').right(2) +
                         QString::number(serie).rightJustified(3, u'0').right(3) +
                         QString::number(numero).rightJustified(9, u'0').right(9) +
                         QString::number(tpEmis).right(1) + codigotexto;
    // An invalid date leaves the base short, so digitochave returns -1 and 0 is appended;
    // chavevalida rejects such a key.
    return base + QString::number(qMax(0, digitochave(base)));
}

} // namespace nfe
