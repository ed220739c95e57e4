/*
 * Converts between text and a count of ten-thousandths in integer arithmetic alone, so no binary
 * fraction creeps in. textoVariavel builds on texto, which does the rounding.
 */
#include "decimal.h"

namespace nfe {

Decimal Decimal::deTexto(const QString &texto)
{
    QString t = texto.trimmed();
    t.replace(u',', u'.');
    const bool negativo = t.startsWith(u'-');
    if (negativo) t.remove(0, 1);
    const QString inteira = t.section(u'.', 0, 0);
    QString fracao = t.section(u'.', 1);
    bool ok = true;
    const qint64 i = inteira.isEmpty() ? 0 : inteira.toLongLong(&ok);
    if (!ok || fracao.size() > 4) return {};
    // Padding turns the digits into ten-thousandths: "5" becomes 5000, where a bare 5 would mean
    // 0.0005.
    fracao = fracao.leftJustified(4, u'0');
    const qint64 f = fracao.toLongLong(&ok);
    if (!ok) return {};
    const qint64 v = i * 10000 + f;
    return dezmilesimos(negativo ? -v : v);
}

QString Decimal::texto(int casas) const
{
    casas = qBound(0, casas, 4);
    qint64 passo = 1;
    for (int i = casas; i < 4; ++i)
        passo *= 10;
    const bool negativo = m_v < 0;
    qint64 a = negativo ? -m_v : m_v;
    a = (a + passo / 2) / passo; // half away from zero
    qint64 escala = 1;
    for (int i = 0; i < casas; ++i)
        escala *= 10;
    QString s = QString::number(a / escala);
    if (casas > 0) s += u'.' + QString::number(a % escala).rightJustified(casas, u'0');
    // Tested after rounding, so -0.004 at two decimals gives 0.00 without a sign.
    if (negativo && a != 0) s.prepend(u'-');
    return s;
}

QString Decimal::textoVariavel(int minimo, int maximo) const
{
    QString s = texto(qMin(maximo, 4));
    if (maximo > 4) s += QString(maximo - 4, u'0');
    if (!s.contains(u'.')) return s;
    const int ponto = int(s.indexOf(u'.'));
    // With 2 and 10, 12.5 goes from 12.5000000000 down to 12.50.
    while (s.size() - ponto - 1 > minimo && s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.')) s.chop(1);
    return s;
}

} // namespace nfe
