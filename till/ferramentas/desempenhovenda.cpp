// Measures the registration of one item on the sale screen, the operator's heartbeat: from a
// barcode entered in the code field to its pdv row written and its two grid lines shown, on
// a catalogue of 100,000 products with barcodes (or N, the first argument), against a bare
// INSERT of the same row through the same writer on the same database, right after each item.
// The database has the indexes the repair run gives a store's and forced writes on, as a
// store's database has.
//
//   build/till/desempenhovenda [N] [--benchmark_...]
//
// Sales are 50 items long; starting a new sale is measured apart: the screen takes its open-sale
// number while it waits for the first code.
#include "configuracao.h"
#include "core/dataset.h"
#include "core/gravacao.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/script.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "gradecupom.h"
#include "schema/modelos.h"
#include "testsupport/caminhosteste.h"
#include "testsupport/instalacao.h"
#include "testsupport/roteiro.h"
#include "ubalcora1.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int itensporvenda = 50;
int produtos = 100000;

void roda(const QString &script)
{
    for (const QString &sql : dividescript(script)) {
        QStringList linhas = sql.split('\n');
        linhas.removeIf(
            [](const QString &l) { return l.trimmed().startsWith(QLatin1String("--")); });
        const QString instrucao = linhas.join('\n').trimmed();
        if (instrucao.isEmpty() ||
            instrucao.compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0)
            continue;
        if (!gravabanco(instrucao))
            std::printf("  (passed over: %s)\n", qPrintable(ultimafalhagravacao().left(100)));
    }
}

QString letexto(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The store's database: the demo rows, the login's columns and the catalogue (with the
// template's indexes).
void loja(int n)
{
    roda(letexto(caminhosteste::demosql()));
    for (const char *lista : {"login-inicio", "login-colunas", "login-formaspdv", "login-tabelas"})
        rodalista(QLatin1String(lista));
    const QString bloco = QStringLiteral(
        "execute block as declare variable i integer = 1000; begin "
        "while (i < %1) do begin "
        "insert into produtos (codigo, descricao, unidade, marca, prvendapdv, prcusto, icms_saida, "
        "situacao_tributaria, produto_servico, baixaestoque, grupo, codigo_barra) values "
        "(:i, decode(mod(:i, 5), 0, 'ARROZ ', 1, 'FEIJAO ', 2, 'CAFE ', 3, 'ACUCAR ', 'OLEO ') || "
        "lpad(:i, 6, '0'), 'UN', 'MARCA ' || mod(:i, 40), mod(:i, 97) + 0.99, 0.5, 18, '060', 'P', "
        "'SIM', 1, '789' || lpad(:i, 10, '0')); i = i + 1; end end");
    if (!gravabanco(bloco.arg(1000 + n))) {
        std::printf("catalogue not written: %s\n", qPrintable(ultimafalhagravacao()));
        std::exit(1);
    }
}

void login()
{
    geral->usua = QStringLiteral("G");
    geral->datahoje = QDate::currentDate();
    geral->clientparam.open("Select first 1 * from PARAM where USUARIO='G' order by codigo");
    geral->clientparam2.open("Select first 1 * from param2 where USUARIO='G' order by codigo");
    geral->clientparam3.open("Select first 1 * from PARAM3 where USUARIO='G' order by codigo");
    geral->clientlojas.open(QStringLiteral("select * from lojas"));
    geral->codigogeraldaloja = 1;
}

double segundos(std::chrono::steady_clock::time_point inicio)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
}

// How long each sale screen took to open and be idle (its open-sale number taken).
std::vector<double> aberturas;

// A new sale: the work rows of the last one cleared and a new screen shown.
std::unique_ptr<Tfbalcora1> novavenda(std::unique_ptr<Tfbalcora1> anterior)
{
    anterior.reset();
    if (!gravabanco(QStringLiteral("delete from pdv")) ||
        !gravabanco("update flags set fechoupdv=" + quoted(QStringLiteral("SIM")))) {
        std::printf("last sale not cleared: %s\n", qPrintable(ultimafalhagravacao()));
        std::exit(1);
    }
    const auto inicio = std::chrono::steady_clock::now();
    auto tela = std::make_unique<Tfbalcora1>();
    tela->corpadrao = QStringLiteral("PADRAO");
    tela->tvendedor = 1;
    tela->show();
    QApplication::setActiveWindow(tela.get());
    if (!QTest::qWaitForWindowExposed(tela.get())) std::printf("  (the screen did not show)\n");
    QCoreApplication::processEvents();
    aberturas.push_back(segundos(inicio));
    return tela;
}

QString barras(std::mt19937 &sorteio)
{
    std::uniform_int_distribution<int> produto(1000, 1000 + produtos - 1);
    return QStringLiteral("789") + QString::number(produto(sorteio)).rightJustified(10, '0');
}

std::vector<double> registros;
std::vector<double> insercoes;
// The items that opened their sale, apart: the first row of a sale also sets the till's flags.
std::vector<bool> primeiros;
QString linhagravada;

// Each item is followed by a bare INSERT of the row it wrote, so that both are taken under the
// same load of the machine; the extra rows of the sale are never read back by the item's path.
void RegistraItem(benchmark::State &state)
{
    std::mt19937 sorteio(7);
    auto tela = novavenda(nullptr);
    defineganchogravacao([](const QString &sql) {
        if (sql.startsWith(QLatin1String("insert into pdv"))) linhagravada = sql;
    });
    for (auto _ : state) {
        if (tela->nitem >= itensporvenda) tela = novavenda(std::move(tela));
        const int antes = tela->nitem;
        tela->tcodigo->setText(barras(sorteio));
        auto inicio = std::chrono::steady_clock::now();
        tela->TCODIGOExit();
        // What the item changed is painted, as the screen does before the next key.
        QCoreApplication::processEvents();
        const double s = segundos(inicio);
        if (tela->nitem != antes + 1) state.SkipWithError("the item was not registered");
        state.SetIterationTime(s);
        registros.push_back(s);
        primeiros.push_back(antes == 0);

        const QString linha = linhagravada;
        inicio = std::chrono::steady_clock::now();
        const bool ok = gravabanco(linha);
        insercoes.push_back(segundos(inicio));
        if (!ok) state.SkipWithError("the bare row was not written");
    }
    defineganchogravacao({});
    novavenda(std::move(tela)).reset();
}

double percentil(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i] * 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1 && argv[1][0] != '-') {
        produtos = std::max(1, std::atoi(argv[1]));
        --argc;
        ++argv;
    }
    MensageiroConsole console;
    definerespostamodal([](QDialog &d) {
        std::printf("  (form %s not expected)\n", d.metaObject()->className());
        return 0;
    });
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
    schema::defineescritaforcada(inst.arquivo(QStringLiteral("duvel.fdb")), true);
    criageral();
    const auto inicio = std::chrono::steady_clock::now();
    loja(produtos);
    std::printf("catalogue of %d products with barcodes written in %.1f s\n", produtos,
                segundos(inicio));
    login();

    benchmark::RegisterBenchmark("RegistraItem", RegistraItem)
        ->UseManualTime()
        ->Iterations(1000)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double m1 = percentil(registros, 0.5), p1 = percentil(registros, 0.99);
    const double m2 = percentil(insercoes, 0.5), p2 = percentil(insercoes, 0.99);
    std::printf("\n%-34s %10s %10s\n", "", "median", "p99");
    std::printf("%-34s %8.2f ms %8.2f ms\n", "item registered (code to grid)", m1, p1);
    std::printf("%-34s %8.2f ms %8.2f ms\n", "bare INSERT of the same row", m2, p2);
    if (m2 > 0 && p2 > 0) std::printf("%-34s %10.2f %10.2f\n", "ratio", m1 / m2, p1 / p2);
    if (m1 > 0) std::printf("%-34s %10.2f\n", "item p99 / item median", p1 / m1);
    std::vector<double> abrem, seguintes;
    for (size_t i = 0; i < registros.size(); ++i)
        (primeiros[i] ? abrem : seguintes).push_back(registros[i]);
    std::printf("%-34s %8.2f ms %8.2f ms  (%zu)\n", "the sale's first item", percentil(abrem, 0.5),
                percentil(abrem, 0.99), abrem.size());
    std::printf("%-34s %8.2f ms %8.2f ms  (%zu)\n", "the other items", percentil(seguintes, 0.5),
                percentil(seguintes, 0.99), seguintes.size());
    std::printf("%-34s %8.2f ms %8.2f ms  (%zu)\n", "the sale screen opened",
                percentil(aberturas, 0.5), percentil(aberturas, 0.99), aberturas.size());
    std::printf("goals: the item within 3x the INSERT (%s), its p99 within 2x its median (%s)\n",
                m2 > 0 && m1 <= 3 * m2 ? "met" : "not met", p1 <= 2 * m1 ? "met" : "not met");
    definerespostamodal({});
    return 0;
}
