// A catalogue loaded into a new store's database in one attachment, as a new till's first
// import writes it: the stored logic each row fires (the stock rows, the opening movement, the
// day's inventory with the prices of the product and of the one a variant belongs to) is
// planned while the tables are empty, and still reads through its keys when they are full.
// Ten thousand rows show a cost that grows with the catalogue (the tenth block would read ten
// times the first); the figures for fifty thousand are the benchmark's (docs/benchmarks.md).
// The MySQL twin runs in the test of the MySQL lists, on the database that test builds.
#include "apoio.h"
#include "testsupport/instalacao.h"

#include <gtest/gtest.h>

TEST(CargaCatalogo, EachThousandProductsLoadedInOneAttachmentCostsWhatTheFirstDid)
{
    InstalacaoTeste inst;
    cargaplana(10000);
}
