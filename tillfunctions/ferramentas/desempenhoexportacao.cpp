// Measures a report's export: 10,000 rows of 12 columns (whole numbers, amounts, texts and
// dates) read once from the main database and written to an XLSX workbook, against the same
// rows written to CSV through the same export code, in turns. Each runs 15 times (or the
// number given); medians and their ratio (goal: the workbook within five times the CSV).
#include "core/dataset.h"
#include "core/gravacao.h"
#include "core/ugeral.h"
#include "exportacao.h"
#include "testsupport/instalacao.h"
#include "testsupport/medidas.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int vezes = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    InstalacaoTeste inst;
    const bool criou =
        gravabanco(QStringLiteral(
            "create table exportacao (i1 integer, i2 integer, i3 integer, i4 bigint, "
            "v1 double precision, v2 double precision, v3 numeric(15,2), t1 varchar(40), "
            "t2 varchar(60), t3 varchar(20), d1 date, d2 timestamp)")) &&
        gravabanco(QStringLiteral(
            "execute block as declare variable i integer = 1; begin while (i <= 10000) do begin "
            "insert into exportacao values (:i, mod(:i, 97), :i * 3, :i * 100000, :i * 1.25, "
            "mod(:i, 13) + 0.5, :i / 7.0, 'PRODUTO ' || :i, 'DESCRICAO COMPLETA DO ITEM ' || :i "
            "|| ' COM ACENTO AÇÃO', 'MARCA ' || mod(:i, 50), dateadd(mod(:i, 365) day to "
            "date '2024-01-01'), dateadd(:i second to timestamp '2024-01-01 08:00:00')); "
            "i = i + 1; end end"));
    if (!criou) {
        std::printf("rows not written: %s\n", qPrintable(ultimafalhagravacao()));
        return 1;
    }
    Dataset dados(&geral->conexao);
    dados.open(QStringLiteral("select * from exportacao order by i1"));
    std::printf("%d rows of %d columns\n", dados.recordCount(), dados.fieldCount());
    QTemporaryDir pasta;
    std::vector<qint64> xlsx, csv;
    QElapsedTimer t;
    for (int i = 0; i < vezes; ++i) {
        t.start();
        exportacao::ExpXLS(dados, pasta.filePath(QStringLiteral("a.xlsx")));
        xlsx.push_back(t.nsecsElapsed() / 1000);
        t.start();
        exportacao::ExpCSV(dados, pasta.filePath(QStringLiteral("a.csv")));
        csv.push_back(t.nsecsElapsed() / 1000);
    }
    linhamedida("XLSX", xlsx);
    linhamedida("CSV", csv);
    std::printf("XLSX / CSV: %.2f (goal: 5 or less)\n", mediana(xlsx) / mediana(csv));
    return 0;
}
