#pragma once

#include "core/money.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

// The bank and cash entries (lanbanco) without their form: the balances an entry carries,
// what an entry charged to a product does to its cost and price, and the receipt of an entry.
//
// On Firebird the database keeps every balance itself (the triggers recompute an account's
// chain of entries from the entry's date); on MySQL a new entry starts from the account's
// balance as it stands and the form writes the two balances, and a deleted one has the
// account's chain recomputed by consertasaldobanco.
namespace lancamentos {

// The balance after an entry: a "DEBITO" takes the amount out, anything else puts it in.
Money saldoapos(Money anterior, const QString &debitocredito, Money valor);

// The cost columns of a product; a null one counts as 0.
struct Produto
{
    Money prcusto, prvenda, margemlucro, lucro_desejado;
    // imposto_de_renda + iss + com_produto + pis_cofins + outros_fixos + contribuicao_social
    Money encargos;
};
struct Preco
{
    Money prcusto, prvenda;
};

// The product's cost with the entry's amount added (or taken back, `estorno`, when the entry
// is deleted), and its price from the margin over the cost and charges, then from the desired
// profit; the reversal leaves the charges out. A desired profit that leaves nothing to divide
// by (100 % or more with the charges) sets no price; without any rule the price stays.
Preco novocusto(const Produto &p, Money valor, bool estorno);

// The product's cost columns as stored; nothing when there is no such product (raises
// ErroBanco when it cannot be read).
std::optional<Produto> leproduto(int produto);
// The statement that writes the product's cost and price after the entry, the product's
// values following it (a second entry charged to it starts from them).
QString atualizacaoproduto(int produto, Produto &p, Money valor, bool estorno);

// The statements that follow the insert of a new entry on the main database: on MySQL its two
// balances and the account's; then the product's cost when it is charged to one (`produto`
// read beforehand, nothing for none).
QStringList efeitosinsercao(int codigo,
                            int banco,
                            Money anterior,
                            Money atual,
                            int codigoproduto,
                            std::optional<Produto> &produto,
                            Money valor);

// The account's balance as it stands (0 for none).
Money saldobanco(int banco);

// The text the receipt puts at the start of the letterhead's body, as RTF.
struct Recibo
{
    QString documento, historico, data, portador, loja, cidade;
    Money valor;
};
QString textorecibo(const Recibo &r);

// The letterhead with the receipt's text put at the start of its body (after the header
// group of the RTF: font, colour and style tables, information). The letterhead must be an
// RTF document; raises std::runtime_error otherwise.
QByteArray recibortf(const QByteArray &timbre, const Recibo &r);

} // namespace lancamentos
