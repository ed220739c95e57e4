// Measures the stock the database moves for a sale: the update of a 50-item sale's header to
// processouestoque "NAO" (the header's trigger moves the stock of every item and writes its
// movements, each with its running balance), on a store database whose movement log holds
// 1,000,000 rows (20,000 for each product sold) against the same database without that
// history. Both are copies of the template, with forced writes on as a store's database has
// them (--semescritaforcada: off); the two updates are taken in turns, RUNS times each (30
// unless given).
//
//   desempenhoestoque [RUNS] [--semescritaforcada]
#include "core/conexao.h"
#include "core/criabanco.h"
#include "core/erros.h"
#include "modelos.h"
#include "testsupport/instalacao.h"
#include "testsupport/medidas.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

constexpr int produtos = 50;
constexpr int historico = 20000;

// The products (each saved with its stock, so its stock row and opening movement come from its
// own triggers) and the sale, header not yet marked.
void loja(TConexao &c)
{
    executamedida(c, QStringLiteral(
                         "execute block as declare variable i integer = 1; begin "
                         "while (i <= %1) do begin "
                         "insert into produtos (codigo, descricao, estoque, baixaestoque, prcusto, "
                         "prvenda) values (800000 + :i, 'PRODUTO ' || :i, 1000000, 'SIM', 5, 9); "
                         "insert into saidas (numero, nitem, codigo_produto, codigoprincipal, "
                         "quantidade, totalitem, codloja) values (1, :i, 800000 + :i, 800000 + :i, "
                         "1, 9, 1); i = i + 1; end end")
                         .arg(produtos));
    executamedida(c,
                  QStringLiteral("insert into fec_saidas (numero, data, codloja, processouestoque) "
                                 "values (1, current_date, 1, '')"));
}

// A movement log of 1,000,000 rows, the products' movements interleaved as a store's sales
// leave them, each with the balance it would carry.
void historia(TConexao &c)
{
    executamedida(
        c, QStringLiteral(
               "execute block as declare variable i integer = 0; declare variable p integer; "
               "begin while (i < %1) do begin p = mod(i, %2) + 1; "
               "insert into extprod (codigo, numerovenda, numerocompra, codigo_produto, "
               "datamovimento, quantidade, tipomovimento, historico, atualizouestoque, cfop, "
               "codloja) values (gen_id(gen_extprod_id, 1), 2 + :i / %2, 0, 800000 + :p, "
               "current_date, 1, 'S', 'SAIDA', 'SIM', '', 1); i = i + 1; end end")
               .arg(produtos * historico)
               .arg(produtos));
    // the statistics the repair run leaves (ATIVAINDICES)
    executamedida(c, QStringLiteral("execute procedure ativaindices"));
}

// One measured update of the header, then the header made ready for the next.
qint64 baixa(TConexao &c)
{
    QElapsedTimer t;
    t.start();
    executamedida(c, QStringLiteral("update fec_saidas set processouestoque='NAO' where numero=1"));
    const qint64 us = t.nsecsElapsed() / 1000;
    executamedida(c, QStringLiteral("update fec_saidas set processouestoque='' where numero=1"));
    return us;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const auto [vezes, forcada] = argumentosmedida(app.arguments(), 30);
    QTemporaryDir pasta;
    const QString com = pasta.filePath("comhistorico.fdb");
    const QString sem = pasta.filePath("semhistorico.fdb");
    for (const QString &f : {com, sem}) {
        if (!QFile::copy(InstalacaoTeste::modelo(schema::modeloprincipal), f))
            encerramedida("cannot copy the template to " + f);
        QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner);
        schema::defineescritaforcada(f, false);
    }
    QElapsedTimer t;
    t.start();
    {
        auto a = conexaoarquivo("comhistorico", com);
        auto b = conexaoarquivo("semhistorico", sem);
        loja(*a);
        loja(*b);
        historia(*a);
        executamedida(*b, QStringLiteral("execute procedure ativaindices"));
    }
    std::printf("%-52s %8.1f s\n", "databases written (1,000,000 movements in one)",
                t.elapsed() / 1000.0);
    for (const QString &f : {com, sem})
        schema::defineescritaforcada(f, forcada);

    auto a = conexaoarquivo("comhistorico", com);
    auto b = conexaoarquivo("semhistorico", sem);
    // the first of each warms the caches and is not counted
    baixa(*a);
    baixa(*b);
    std::vector<qint64> comh, semh;
    for (int i = 0; i < vezes; ++i) {
        comh.push_back(baixa(*a));
        semh.push_back(baixa(*b));
    }
    std::printf("%d updates of a 50-item sale's header to processouestoque \"NAO\", forced writes "
                "%s\n",
                vezes, forcada ? "on" : "off");
    linhamedida("with 1,000,000 movements (20,000 per product)", comh);
    linhamedida("without history", semh);
    std::printf("%-52s %7.2f\n", "ratio of the medians", mediana(comh) / mediana(semh));
    return 0;
}
