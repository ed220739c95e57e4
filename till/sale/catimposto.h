#pragma once

#include <QString>
#include <optional>

// The tax-category rules of the sale screen. A product of a tax category (produtos.catimposto)
// is classified for the tax reform by the category's rule (regrascatimposto) that fits the
// open sale best: each rule scores points for its store, operation nature, kind of buyer,
// buyer state, buyer city and buyer, and the highest score wins (the lower code on a tie; a
// rule of no points never). No rule is ruled out: one meant for another store or buyer still
// scores on its other conditions.

// The sale screen's fields the rules are scored against (the store is geral's).
struct VendaCatImposto
{
    // The sale's operation nature: no step of the sale screen sets it, so 0.
    int codigonaturezaoperacao = 0;
    // The buyer's tipocontribuinte, left by the buyer identification; 0 when none was named.
    int FTipoContribuinteCatImposto = 0;
    // The buyer's state and city code, from the same dialog.
    QString ufcliente;
    QString codcidade;
    // The buyer's code; empty or "0" without a buyer.
    QString codigocliente;
};

// The classification codes of the chosen rule, trimmed; a blank one leaves the item's field to
// the product's code.
struct RegraCatImposto
{
    int codigo = 0;
    QString ref_cst;
    QString ref_cclastrib;
    QString ref_cstregular;
    QString ref_cclastribregular;
};

// The rule of category catimposto that fits the sale best, or nothing when the category has
// no rule. On a database failure the operator sees "Erro ao calcular impostos: " and the
// failure, and nothing is chosen. Never raises. The caller, on a chosen rule, takes over each
// code that is not blank and zeroes its deferral percentages (pDifCBS, pDifIBSUF, pDifIBSMun).
std::optional<RegraCatImposto> pesquisacatimposto(int catimposto, const VendaCatImposto &venda);
