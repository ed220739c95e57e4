// Measures the memory of a stored report over 1,000,000 rows (whole numbers, amounts, texts
// and dates) in the benchmark's own database: the run's read of the grid's rows, then the
// export of every row to CSV and to XLSX through the export code the report screen uses (the
// statement read again, read-only, each row written as it is read). Prints the peak resident
// memory of each step above the process's before the run (goal: under 100 MB), and the time
// each took. With --inteiro it also reads the whole result into a data set and exports that,
// as the report screen did before it read in pages, for comparison.
#include "core/dataset.h"
#include "core/gravacao.h"
#include "core/leituradireta.h"
#include "core/ugeral.h"
#include "exportacao.h"
#include "relatoriosusuario.h"
#include "testsupport/instalacao.h"
#include "testsupport/medidas.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {

struct Passo
{
    const char *nome;
    double inicio;
    QElapsedTimer t;
};

double base = 0;

Passo comeca(const char *nome)
{
    zerapicomemoria();
    Passo p{nome, memoriaprocesso("VmRSS"), {}};
    p.t.start();
    return p;
}

double termina(Passo &p, const QString &arquivo = {})
{
    const qint64 ms = p.t.elapsed();
    const double pico = memoriaprocesso("VmHWM");
    std::printf("%-34s %7lld ms  peak %7.1f MB, %+7.1f MB above the start%s\n", p.nome,
                static_cast<long long>(ms), pico, pico - base,
                arquivo.isEmpty()
                    ? ""
                    : qPrintable(QStringLiteral("  (%1 MB file)")
                                     .arg(QFileInfo(arquivo).size() / 1048576.0, 0, 'f', 1)));
    return pico - base;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool inteiro = app.arguments().contains(QStringLiteral("--inteiro"));
    InstalacaoTeste inst;
    const bool criou =
        gravabanco(QStringLiteral("create table grande (i integer, valor numeric(15,2), "
                                  "nome varchar(40), dia date)")) &&
        gravabanco(QStringLiteral(
            "execute block as declare variable i integer = 1; begin while (i <= 1000000) do "
            "begin insert into grande values (:i, :i / 7.0, 'PRODUTO ' || :i, "
            "dateadd(mod(:i, 365) day to date '2024-01-01')); i = i + 1; end end"));
    if (!criou) {
        std::printf("rows not written: %s\n", qPrintable(ultimafalhagravacao()));
        return 1;
    }
    const QString sql = QStringLiteral("select * from grande");
    QTemporaryDir pasta;
    // the engine's cache warmed by a read of every row, as a report run after others finds it
    {
        int n = 0;
        percorresomenteleitura(
            &geral->conexao, sql, [](auto &, auto &) {}, [&n](const auto &) { ++n; });
        std::printf("%d rows of 4 columns\n", n);
    }
    if (!zerapicomemoria())
        std::printf("(the peak cannot be started over: figures from the start)\n");
    base = memoriaprocesso("VmRSS");
    std::printf("resident before the run: %.1f MB\n", base);

    double maior = 0;
    Dataset grade(&geral->conexao);
    {
        Passo p = comeca("run (the grid's rows)");
        const bool mais = abresomenteleitura(grade, sql, relatoriosusuario::linhasgrade);
        maior = std::max(maior, termina(p));
        std::printf("  %d rows read into the grid, more: %s\n", grade.recordCount(),
                    mais ? "yes" : "no");
    }
    {
        // a result the engine sorts before its first row: the run waits for the whole sort
        Dataset ordenada(&geral->conexao);
        Passo p = comeca("run sorted (order by the text)");
        abresomenteleitura(ordenada, sql + QStringLiteral(" order by nome desc"),
                           relatoriosusuario::linhasgrade);
        maior = std::max(maior, termina(p));
    }
    {
        const QString arquivo = pasta.filePath(QStringLiteral("a.csv"));
        Passo p = comeca("export to CSV, every row");
        exportacao::LinhasInstrucao linhas(&geral->conexao, sql);
        exportacao::ExpCSV(linhas, arquivo);
        maior = std::max(maior, termina(p, arquivo));
    }
    {
        const QString arquivo = pasta.filePath(QStringLiteral("a.xlsx"));
        Passo p = comeca("export to XLSX, every row");
        exportacao::LinhasInstrucao linhas(&geral->conexao, sql);
        exportacao::ExpXLS(linhas, arquivo);
        maior = std::max(maior, termina(p, arquivo));
    }
    grade.close();
    std::printf("resident after the grid's rows are freed: %.1f MB\n", memoriaprocesso("VmRSS"));
    std::printf("largest peak above the start: %.1f MB (goal: under 100)\n", maior);
    if (inteiro) {
        Dataset todas(&geral->conexao);
        Passo p = comeca("whole read and CSV (as before)");
        abresomenteleitura(todas, sql);
        exportacao::ExpCSV(todas, pasta.filePath(QStringLiteral("b.csv")));
        termina(p);
        todas.close();
        std::printf("resident after the whole read is freed: %.1f MB\n", memoriaprocesso("VmRSS"));
    }
    return maior < 100 ? 0 : 2;
}
