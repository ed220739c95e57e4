#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

// A catalogue written into the main database of the shared data module as a new till's first
// import writes it: products in blocks of a thousand (one transaction each, all on the one
// connection, so the stored logic they fire is planned once, while the tables are empty), each
// with a stock row in a second store beside the ones the database makes, every tenth with a
// variant. What each block cost: the rows the engine read for it (Firebird's page fetches of
// the attachment, MySQL's handler reads of the session: the work, whatever else loads the
// machine) and its time.
struct CustoBloco
{
    qint64 leituras = 0;
    qint64 ms = 0;
};
constexpr int linhasporbloco = 1000;
// Products 1 to `produtos`; the failure of a block ends the load, its text in `falha`.
std::vector<CustoBloco> carregacatalogo(int produtos, QString *falha = nullptr);
