// Measures the product lookup on a large catalogue: a database with N products (100,000
// unless given) with stock in two stores, orders, groups and the indexes the repair run gives
// a store's database. Each case runs 30 times; the median and the 99th percentile are printed
// beside the same rows read by the plain SELECT (codigo, descricao, prvenda of produtos, same
// WHERE and ordering, first 200 rows), with the ratios.
#include "core/gravacao.h"
#include "core/paths.h"
#include "core/ugeral.h"
#include "core/widgets/evdbgrid3d.h"
#include "testsupport/instalacao.h"
#include "testsupport/medidas.h"
#include "testsupport/roteiro.h"
#include "ucproduto.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The median is then sample 15 of the sorted list, counted from 0.
constexpr int vezes = 30;

// Fills the tables in one block run by the server, with no round trip per row. A failure ends the
// program, since the cases would otherwise measure an incomplete catalogue.
void catalogo(int n)
{
    // Product 12 becomes "CAFE 000012" (12 mod 5 is 2) with barcode 7890000000012; only codes
    // divisible by ten get an order. The searches in main count on these patterns.
    const QString bloco = QStringLiteral(
        "execute block as declare variable i integer = 1; begin "
        "while (i <= %1) do begin "
        "insert into produtos (codigo, descricao, unidade, marca, prvenda, prcusto, referencia, "
        "codigo_barra, grupo, ativo, estoque) values "
        "(:i, decode(mod(:i, 5), 0, 'ARROZ ', 1, 'FEIJAO ', 2, 'CAFE ', 3, 'ACUCAR ', 'OLEO ') || "
        "lpad(:i, 6, '0'), 'UN', 'MARCA ' || mod(:i, 40), mod(:i, 97) + 0.99, mod(:i, 97) * 0.6, "
        "'R' || :i, '789' || lpad(:i, 10, '0'), mod(:i, 20) + 1, 'SIM', mod(:i, 50)); "
        "insert into estoque (codigo, codloja, estoque) values (:i, 2, mod(:i, 30)); "
        "if (mod(:i, 10) = 0) then insert into pedidos (npedido, codigoprincipal, codigoproduto, "
        "quantidade, codloja, previsao_de_chegada) values (:i, :i, :i, 12, 1, current_date + 30); "
        "i = i + 1; end "
        "i = 1; while (i <= 20) do begin "
        "insert into grupos (grupo, codigo, nome_grupo) values (:i, :i, 'GRUPO ' || :i); "
        "i = i + 1; end end");
    QElapsedTimer t;
    t.start();
    if (!gravabanco(bloco.arg(n))) {
        std::printf("catalogue not written: %s\n", qPrintable(ultimafalhagravacao()));
        std::exit(1);
    }
    // The template's indexes; the statistics as the repair run leaves them (ATIVAINDICES).
    if (!gravabanco(QStringLiteral("execute procedure ativaindices")))
        encerramedida(ultimafalhagravacao());
    std::printf("catalogue of %d products, stock in two stores, orders: %lld ms\n", n,
                static_cast<long long>(t.elapsed()));
}

// The samples of one case, in milliseconds. Both statistics sort a copy, leaving the samples in
// the order taken, and give 0 when there are none.
struct Medida
{
    std::vector<double> ms;
    void soma(double v) { ms.push_back(v); }
    double mediana() const
    {
        auto v = ms;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    // The index is cut to a whole number: 30 samples give 29.7, so 29, which is the slowest run.
    double p99() const
    {
        auto v = ms;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(v.size() * 0.99))];
    }
};

// Only what f does before returning is counted; work it leaves in the event queue is not, which is
// why the callers time processEvents apart.
double cronometra(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// The same rows by the plain SELECT: the lookup's WHERE and ordering over produtos alone.
QString basica(const QString &sql)
{
    // The search for WHERE starts at the main FROM, so that one inside a subquery of the column
    // list is not taken for it. From there the text is kept to its end, ordering included.
    const qsizetype onde =
        sql.indexOf(QLatin1String(" where "), sql.indexOf(" FROM PRODUTOS "), Qt::CaseInsensitive);
    return "select first 200 PRODUTOS.codigo,PRODUTOS.descricao,PRODUTOS.prvenda from PRODUTOS" +
           (onde < 0 ? QString() : sql.mid(onde));
}

// The lookup's statement, the plain one, and the operator's whole step, side by side.
void relata(const char *caso, const Medida &tela, const Medida &instrucao, const Medida &base)
{
    // The first ratio is the statement against the plain SELECT, the second the operator's whole
    // step against it. The floor of 0.001 ms avoids a division by zero. The widths follow the
    // heading in main: two columns of 8 and a space make its 17.
    std::printf("%-34s %8.1f %8.1f | %8.1f %8.1f | %7.1f %7.1f | %6.1fx %6.1fx\n", caso,
                tela.mediana(), tela.p99(), instrucao.mediana(), instrucao.p99(), base.mediana(),
                base.p99(), instrucao.mediana() / std::max(base.mediana(), 0.001),
                tela.mediana() / std::max(base.mediana(), 0.001));
}

// The statement on the lookup's own terms (row sets of 200) and the plain one, in turns.
void statements(const QString &sql, Medida &instrucao, Medida &base)
{
    // Taking turns lets a warming cache or a busy machine weigh on both alike. The row set of 200
    // matches the "first 200" of the plain SELECT, and a new Dataset each time makes every open
    // start afresh.
    for (int i = 0; i < vezes; ++i) {
        Dataset d(&geral->conexao);
        d.setRowsetSize(200);
        instrucao.soma(cronometra([&] { d.open(sql); }));
        Dataset b(&geral->conexao);
        base.soma(cronometra([&] { b.open(basica(sql)); }));
    }
}

void abre(bool cheio)
{
    // The box as the last lookup left it.
    QFile arquivo(caminho(QStringLiteral("\\duvela\\full.tmp")));
    if (arquivo.open(QIODevice::WriteOnly)) arquivo.write(cheio ? "SIM\nNAO\n" : "NAO\nNAO\n");
    arquivo.close();
    Medida tela, instrucao, base;
    QString sql;
    Medida contagem;
    for (int i = 0; i < vezes; ++i) {
        QPointer<Tfcproduto> f;
        // Construction, showing and painting are timed together; repaint paints at once, where
        // update would only queue it.
        tela.soma(cronometra([&] {
            f = new Tfcproduto;
            f->show();
            f->grade->viewport()->repaint();
        }));
        sql = f->cliproduto.sql();
        // The count of the products runs from the event queue, after the first rows are painted,
        // so it gets its own measure.
        contagem.soma(cronometra([] { QCoreApplication::processEvents(); }));
        f->bsaiClick();
        QCoreApplication::processEvents();
        // processEvents does not carry out deferred deletions when called outside an event loop;
        // they are sent here so that a form scheduled for deletion is gone before the next pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    statements(sql, instrucao, base);
    relata(cheio ? "F2, Full: first rows painted" : "F2, empty: first rows painted", tela,
           instrucao, base);
    if (cheio)
        std::printf("  then the count of every product: %.1f ms (median)\n", contagem.mediana());
}

// Times a search from the Return key to the painted rows, using one form for all passes. `exata`
// takes precedence over `inicio`; with both false the text is searched in any part of the field.
void pesquisa(const char *caso, const char *campo, bool exata, bool inicio, const QString &texto)
{
    Medida tela, instrucao, base;
    Tfcproduto f;
    f.show();
    QApplication::setActiveWindow(&f);
    // Keyboard focus needs an active window; without one the case still runs, and the printed
    // warning tells the reader to doubt its figures.
    if (!QTest::qWaitForWindowActive(&f)) std::printf("  (the lookup did not become active)\n");
    f.listadecampos->setCurrentIndex(f.listadecampos->findText(QLatin1String(campo)));
    (exata ? f.exata : inicio ? f.inicio : f.qualquer)->setChecked(true);
    QString sql;
    QString registros;
    Medida contagem;
    for (int i = 0; i < vezes; ++i) {
        // Focus and text are set again before the clock starts, so each pass begins alike and only
        // the search is measured.
        f.campo->setFocus();
        f.campo->setText(texto);
        tela.soma(cronometra([&] {
            QTest::keyClick(f.campo, Qt::Key_Return);
            f.grade->viewport()->repaint();
        }));
        sql = f.cliproduto.sql();
        contagem.soma(cronometra([] { QCoreApplication::processEvents(); }));
        // Read after the events have run, when the label has had its chance to show the count.
        registros = f.REGISTROS->text();
    }
    statements(sql, instrucao, base);
    relata(caso, tela, instrucao, base);
    std::printf("  %s, the count %.1f ms after the rows (median)\n", qPrintable(registros),
                contagem.mediana());
    f.bsaiClick();
}

// Times one key in the search-as-you-type mode. The parameter is not put back, so cases run after
// this one would have it on too; main runs it last.
void digitacao()
{
    if (!gravabanco(QStringLiteral("update param2 set param122='TRUE'")))
        encerramedida(ultimafalhagravacao());
    // Reopened so that the form, created below, finds the changed parameter in the shared dataset.
    geral->clientparam2.open(QStringLiteral("select * from param2"));
    Medida tela, instrucao, base;
    Tfcproduto f;
    f.show();
    QApplication::setActiveWindow(&f);
    if (!QTest::qWaitForWindowActive(&f)) std::printf("  (the lookup did not become active)\n");
    f.inicio->setChecked(true);
    QString sql;
    for (int i = 0; i < vezes; ++i) {
        f.campo->setFocus();
        {
            // With the signals blocked the first eight characters start no search; only the "2"
            // typed inside the timing does, completing "ARROZ 012".
            const QSignalBlocker b(f.campo);
            f.campo->setText(QStringLiteral("ARROZ 01"));
        }
        tela.soma(cronometra([&] {
            QTest::keyClick(f.campo, Qt::Key_2);
            f.grade->viewport()->repaint();
        }));
        sql = f.cliproduto.sql();
        QCoreApplication::processEvents();
    }
    statements(sql, instrucao, base);
    relata("a key typed (ARROZ 012), as you type", tela, instrucao, base);
    f.bsaiClick();
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed. A value
    // already in the environment is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Text that is not a number reads as 0 and is raised to 1.
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    MensageiroConsole console;
    InstalacaoTeste inst;
    usuariomedida();
    catalogo(n);

    std::printf("\n%-34s %17s | %17s | %15s | %15s\n", "ms, median and 99th percentile",
                "key to painted", "lookup statement", "plain SELECT", "ratios");
    abre(false);
    abre(true);
    // With 100,000 products this matches the 20,000 named CAFE, far more than one row set; "ARROZ
    // 01" matches 2,000, and the typed "ARROZ 012" exactly 200.
    pesquisa("any part of DESCRICAO: CAFE 0", "DESCRICAO", false, false, QStringLiteral("CAFE 0"));
    pesquisa("beginning of DESCRICAO: ARROZ 01", "DESCRICAO", false, true,
             QStringLiteral("ARROZ 01"));
    // This and the barcode case look for the same product, 50000, so a catalogue smaller than that
    // makes both measure a search without a result.
    pesquisa("exact CODIGO: 50000", "CODIGO", true, false, QStringLiteral("50000"));
    pesquisa("exact CODIGO_BARRA", "CODIGO_BARRA", true, false, QStringLiteral("7890000050000"));
    digitacao();
    return 0;
}
