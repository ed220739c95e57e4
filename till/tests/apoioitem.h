#pragma once

// What the tests of the item calculations share: an installation with the rows of
// itemvenda.sql, the settings and store rows open as the login leaves them, and one item
// recorded in the order the sale screen's gravapdv runs the steps.

#include "apoio.h"
#include "core/erros.h"
#include "core/gravacao.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "itemvenda.h"
#include "testsupport/instalacao.h"
#include "testsupport/roteiro.h"

#include <gtest/gtest.h>
#include <ostream>

// Amounts in failure messages as the till writes them.
inline void PrintTo(const Money &valor, std::ostream *os)
{
    *os << valor.format(4, false).toStdString();
}

using apoio::m;

class ItemTeste : public ::testing::Test
{
protected:
    void SetUp() override
    {
        apoio::roda(apoio::fixture("itemvenda.sql"),
                    [](const QString &sql) { return gravabanco(sql); });
        geral->codigogeraldaloja = 1;
        geral->datahoje = QDate(2025, 6, 2);
        abre();
    }

    void abre()
    {
        geral->clientparam.open("select * from param where codigo=1");
        geral->clientparam2.open("select * from param2 where codigo=1");
        geral->clientlojas.open("select * from lojas where codigo=1");
    }

    // Changes the settings or the store and reads them again, as a new login would.
    void ajusta(const QString &sql)
    {
        ASSERT_TRUE(gravabanco(sql)) << sql.toStdString();
        abre();
    }

    const Dataset &produto(const QString &codigo)
    {
        geral->clientprodutos.open("select * from produtos where codigo=" + quoted(codigo));
        return geral->clientprodutos;
    }

    // A pre-sale item as the loader leaves it, its own discount as desconto_1.
    const Dataset &orcamento(int id)
    {
        geral->sqlorcamentopdv.setConexao(&geral->conexao);
        geral->sqlorcamentopdv.open(
            "select orcamento.*, orcamento.desconto as desconto_1 from orcamento where id=" +
            QString::number(id));
        return geral->sqlorcamentopdv;
    }

    static TelaItem tela(const char *quantidade, const char *preco, const char *original = "0")
    {
        TelaItem t;
        t.tquantidade = m(quantidade);
        t.tprecovenda = m(preco);
        t.tprvendaoriginal = m(original);
        return t;
    }

    // gravapdv(1): item data, then the amounts, then the tax fields.
    ItemVenda registra(const QString &codigo, const TelaItem &t, const Dataset *orc = nullptr)
    {
        const Dataset &p = produto(codigo);
        ItemVenda item = dadositem(p, orc, t, geral->clientparam);
        valoresitem(item, p, orc, t, geral->clientparam2);
        tributositem(item, p, t, geral->clientlojas);
        return item;
    }

    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
};
