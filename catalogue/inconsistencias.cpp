/*
 * Checks a product's tax fields against fixed lists of codes and returns the problems found as
 * text, one line each, ended by a carriage return. The heading and the lines come from separate
 * functions, and the caller joins them. regimesimplificado steers both: for CRT 1 the heading is
 * empty and only the NCM is checked.
 */
#include "inconsistencias.h"

#include <QStringList>

namespace {

bool temdigito(const QString &texto)
{
    for (const QChar c : texto)
        if (c.isDigit()) return true;
    return false;
}

bool umde(const QString &valor, const QStringList &lista)
{
    return lista.contains(valor);
}

} // namespace

// Both "5102" and "5.102" give "5.102", while an empty code gives just ".".
QString cfopnormalizado(const QString &cfop)
{
    return cfop.left(1) + "." + cfop.right(3);
}

bool regimesimplificado(const QString &crt)
{
    // Any other value, an empty one included, gets the full set of checks.
    return crt.trimmed() == QLatin1String("1");
}

QString cabecalhoinconsistencia(const QString &crt)
{
    if (regimesimplificado(crt)) return {};
    return QStringLiteral("Relatório de inconsistências para geração da NF-e\r") +
           QString(49, u'=') + "\r  \r";
}

QString linhasinconsistencia(const DadosFiscais &d)
{
    QString l;
    const auto linha = [&l](const char *texto) { l += QString::fromUtf8(texto) + "\r"; };
    if (d.ncm.trimmed().isEmpty()) linha("* Código de NCM não pode ser em branco");
    if (regimesimplificado(d.crt)) return l;

    static const QStringList comaliquota = {"01", "02", "03", "99"};
    const QString pis = d.pis.trimmed(), cofins = d.cofins.trimmed(), cst = d.cst.trimmed();
    if (umde(pis, comaliquota) && d.perpis.isZero()) linha("* Falta a alíquota do PIS");
    if (umde(cofins, comaliquota) && d.percofins.isZero()) linha("* Falta a alíquota do COFINS");
    // Looks for a digit rather than for text, so the lone "." that cfopnormalizado makes of an
    // empty code counts as missing.
    if (!temdigito(d.cfop)) linha("* Falta o cfop");
    if (pis.isEmpty()) linha("* Falta o PIS");
    if (cofins.isEmpty()) linha("* Falta o COFINS");
    // The CSTs 151 and 251 demand a rate while 150 and 250 forbid one: the stores' rule set.
    static const QStringList exigeicms = {"000", "010", "020", "070", "100", "110", "120",
                                          "151", "170", "200", "210", "220", "251", "270"};
    static const QStringList semicms = {"040", "140", "240", "840", "041", "141",
                                        "241", "841", "050", "150", "250"};
    static const QStringList exigereducao = {"020", "120", "220", "070", "170", "270", "870"};
    // This list is the one above plus 820, which may carry a reduction but is not required to.
    static const QStringList aceitareducao = {"020", "120", "220", "820",
                                              "070", "170", "270", "870"};
    static const QStringList comst = {"010", "110", "030", "130", "830", "070", "170", "870"};
    if (umde(cst, exigeicms) && d.icms.isZero()) linha("* Falta aliquota de ICMS");
    // Tests for a rate above zero, so a zero rate passes.
    if (umde(cst, semicms) && d.icms > Money())
        linha("* Produto não pode ter alíquota ICMS para esta situação tributária");
    if (umde(cst, exigereducao) && d.reducao.isZero())
        linha("* Falta o percentual de redução de Base de cálculo");
    if (!umde(cst, aceitareducao) && !d.icms.isZero() && !d.reducao.isZero())
        linha("* Remova a redução da base de cálculo para esta situação tributária");
    // Any one of the MVA, the pauta rate or the pauta value is enough, and modality 1 needs none
    // of them.
    if (d.cfopsubstituicao && umde(cst, comst) && d.modalidade.trimmed() != QLatin1String("1") &&
        d.mva.isZero() && d.aliquotapauta.isZero() && d.valorpauta.isZero())
        linha("* Falta o MVA da substituição Tributária");
    if (d.icms > Money() && d.iss > Money()) linha("* Produto não pode ter ICMS e ISS juntos");
    return l;
}
