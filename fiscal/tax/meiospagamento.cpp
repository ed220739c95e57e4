/*
 * Turns a fiscal payment code into the short name printed for it, by a search in a fixed table
 * that falls back on the code itself.
 */
#include "meiospagamento.h"

#include <map>

// The table is built on the first call and kept for later ones. Its keys are two-character text,
// so "1" does not find "01".
QString nomemeiopagamento(const QString &codigo)
{
    // The authority's table, its longer names shortened to fit a narrow roll beside a value.
    static const std::map<QString, QString> nomes = {
        {QStringLiteral("01"), QStringLiteral("Dinheiro")},
        {QStringLiteral("02"), QStringLiteral("Cheque")},
        {QStringLiteral("03"), QStringLiteral("Cartão de Crédito")},
        {QStringLiteral("04"), QStringLiteral("Cartão de Débito")},
        {QStringLiteral("05"), QStringLiteral("Crédito Loja")},
        {QStringLiteral("10"), QStringLiteral("Vale Alimentação")},
        {QStringLiteral("11"), QStringLiteral("Vale Refeição")},
        {QStringLiteral("12"), QStringLiteral("Vale Presente")},
        {QStringLiteral("13"), QStringLiteral("Vale Combustível")},
        {QStringLiteral("15"), QStringLiteral("Boleto Bancário")},
        {QStringLiteral("16"), QStringLiteral("Depósito Bancário")},
        {QStringLiteral("17"), QStringLiteral("PIX")},
        {QStringLiteral("18"), QStringLiteral("Transferência Bancária")},
        {QStringLiteral("19"), QStringLiteral("Programa de Fidelidade")},
        {QStringLiteral("20"), QStringLiteral("PIX Estático")},
        {QStringLiteral("21"), QStringLiteral("Crédito em Loja")},
        {QStringLiteral("22"), QStringLiteral("Pagamento Eletrônico")},
        {QStringLiteral("90"), QStringLiteral("Sem Pagamento")},
        {QStringLiteral("99"), QStringLiteral("Outros")},
    };
    // Spaces around the code are dropped for the search alone: " 17 " finds PIX, while an unknown
    // " 77 " comes back with its spaces.
    const auto n = nomes.find(codigo.trimmed());
    return n == nomes.end() ? codigo : n->second;
}
