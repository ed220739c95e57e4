#pragma once

#include "core/money.h"

#include <QString>
#include <QStringList>

// The texts of the item lines of the sale screen's grid, in the till's Brazilian number forms.
namespace linhascupom {

// A unit price right-aligned in 11 characters, filled on the left with no-break spaces; a
// longer one ("1.234.567,89") keeps every character.
QString preco(Money valor, int decimais);

// The quantity of a new item: a whole number with thousands separators and no decimals,
// anything else as many decimals as it has ("2,5").
QString quantidade(Money valor);

// The quantity of an item taken back from the work table: three decimals, or none when all
// three are zero ("2", "2,500", "1.234,500").
QString quantidadecarregada(Money valor);

// A number with as many decimals as it has and no thousands separators ("1234,5", "10").
QString geral(Money valor);

} // namespace linhascupom
