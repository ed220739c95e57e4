// Measures the repair run a store's till makes after an update: the automatic run (no option
// ticked, no script file) on a store's database (the template with 20,000 products with their
// barcodes and their stock in two stores, and 100,000 sale items whose stock is marked)
// against the plain replay of the main database's lists on a copy of the same database, every
// statement sent and none passed over. Forced writes on, as a store's database has them, then
// off. Each prints its time and the part of it spent on the indexes (each existing index made
// inactive and active again, and the statistics of all taken again by ATIVAINDICES); the goal
// is the run within half the replay's time, forced writes on.
//
//   desempenhoreparo [-v]
#include "core/conexao.h"
#include "core/criabanco.h"
#include "core/erros.h"
#include "core/gravacao.h"
#include "core/ugeral.h"
#include "lista.h"
#include "modelos.h"
#include "reparacao.h"
#include "testsupport/instalacao.h"
#include "testsupport/medidas.h"
#include "testsupport/roteiro.h"
#include "urepara.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int produtos = 20000;
constexpr int vendas = 5000;
constexpr int itens = 20; // per sale: 100,000 sale items

// The store as earlier runs left it: a second store, the products (each saved with its stock,
// so that its stock rows in both stores and its opening movement come from its own triggers)
// with a barcode each and the columns the data fixes fill, and the sales of the past with
// their items, their stock marked as moved.
void loja(const QString &arquivo)
{
    const auto conexao = conexaoarquivo(QStringLiteral("loja"), arquivo);
    TConexao &c = *conexao;
    executamedida(
        c, QStringLiteral("insert into lojas(codigo,cnpj,nome) values(2,'11.444.777/0001-61',"
                          "'FILIAL')"));
    executamedida(
        c, QStringLiteral(
               "execute block as declare variable i integer = 1; begin "
               "while (i <= %1) do begin "
               "insert into produtos (codigo, descricao, codigo_barra, estoque, baixaestoque, "
               "prcusto, prvenda, situacao_tributaria, cstentrada, ippt) values (:i, "
               "'PRODUTO ' || :i, '789' || lpad(:i, 10, '0'), 100, 'SIM', 5, 9, '060', '060', "
               "'T'); "
               "insert into barras (codigo, codigobarra) values (:i, '790' || lpad(:i, 10, "
               "'0')); i = i + 1; end end")
               .arg(produtos));
    executamedida(
        c, QStringLiteral(
               "execute block as declare variable v integer = 1; declare variable i integer; "
               "begin while (v <= %1) do begin i = 1; while (i <= %2) do begin "
               "insert into saidas (numero, nitem, codigo_produto, codigoprincipal, quantidade, "
               "preco_venda, totalitem, datavenda, codloja) values (:v, :i, mod(:v * %2 + :i, "
               "%3) + 1, mod(:v * %2 + :i, %3) + 1, 1, 9, 9, current_date - mod(:v, 365), 1); "
               "i = i + 1; end "
               "insert into fec_saidas (numero, data, hora, totalpagar, codloja, "
               "processouestoque) values (:v, current_date - mod(:v, 365), '10:00', %4, 1, "
               "'SIM'); v = v + 1; end end")
               .arg(vendas)
               .arg(itens)
               .arg(produtos)
               .arg(9 * itens));
    executamedida(c, QStringLiteral("update lojas set gravouestoqueloja='SIM'"));
    executamedida(c, QStringLiteral("execute procedure ativaindices"));
}

// An installation folder whose main database is a copy of the store's: the templates beside
// it, as an installation has them (the fiscal XML of a store without a notes database of its
// own goes to s.fdb), and its traffic queue.
void instala(const QString &pasta, const QString &loja, bool forcada)
{
    const QString duvel = QDir(pasta).filePath("duvel.fdb");
    const QString copias[][2] = {{loja, duvel},
                                 {InstalacaoTeste::modelo("s.fdb"), "s.fdb"},
                                 {InstalacaoTeste::modelo("s4.fdb"), "trafego.fdb"}};
    for (const auto &[de, para] : copias) {
        const QString destino = QDir(pasta).filePath(QFileInfo(para).fileName());
        if (!QFile::copy(de, destino)) encerramedida("cannot copy " + de);
        QFile::setPermissions(destino, QFile::ReadOwner | QFile::WriteOwner);
        schema::defineescritaforcada(destino, forcada);
    }
}

bool detalhes = false;

// The time spent on the indexes: each statement lasts until the writers are handed the next.
struct Indices
{
    QElapsedTimer relogio;
    qint64 inicio = 0, total = 0;
    int quantas = 0;
    bool medindo = false;
    QString atual;
    std::vector<std::pair<qint64, QString>> duracoes;
    void fecha()
    {
        const qint64 d = relogio.nsecsElapsed() - inicio;
        if (medindo) total += d;
        if (!atual.isEmpty()) duracoes.emplace_back(d, atual);
        medindo = false;
    }
    void viu(const QString &sql)
    {
        static const QRegularExpression indice(
            R"(^\s*(ALTER\s+INDEX\s|EXECUTE\s+PROCEDURE\s+ATIVAINDICES))",
            QRegularExpression::CaseInsensitiveOption);
        fecha();
        medindo = indice.match(sql).hasMatch();
        quantas += medindo ? 1 : 0;
        atual = sql.simplified().left(110);
        inicio = relogio.nsecsElapsed();
    }
    // -v: the statements that took longest
    void mostra()
    {
        if (!detalhes) return;
        std::sort(duracoes.begin(), duracoes.end(), std::greater<>());
        for (size_t i = 0; i < duracoes.size() && i < 25; ++i)
            std::printf("    %7.2f s  %s\n", duracoes[i].first / 1e9,
                        qPrintable(duracoes[i].second));
    }
};

struct Medida
{
    double segundos = 0, indices = 0;
    int enviadas = 0, deindices = 0;
};

Medida mede(const QString &pasta, const std::function<void()> &corpo)
{
    qputenv("DUVELA_DIR", pasta.toUtf8());
    criageral();
    Indices ind;
    ind.relogio.start();
    int enviadas = 0;
    defineganchogravacao([&](const QString &sql) {
        ++enviadas;
        ind.viu(sql);
    });
    QElapsedTimer t;
    t.start();
    corpo();
    const qint64 ns = t.nsecsElapsed();
    ind.fecha();
    defineganchogravacao({});
    ind.mostra();
    delete geral;
    geral = nullptr;
    return {ns / 1e9, ind.total / 1e9, enviadas, ind.quantas};
}

void linha(const char *nome, const Medida &m)
{
    std::printf("  %-32s %7.1f s, %5d statements sent; indexes %6.1f s, %4d statements\n", nome,
                m.segundos, m.enviadas, m.indices, m.deindices);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // -v lists the statements that took longest
    detalhes = app.arguments().contains("-v");
    MensageiroConsole console;
    QTemporaryDir pasta;
    const QString modelo = pasta.filePath("loja.fdb");
    if (!QFile::copy(InstalacaoTeste::modelo(schema::modeloprincipal), modelo))
        encerramedida(QStringLiteral("cannot copy the template"));
    QFile::setPermissions(modelo, QFile::ReadOwner | QFile::WriteOwner);
    schema::defineescritaforcada(modelo, false);
    QElapsedTimer t;
    t.start();
    loja(modelo);
    std::printf("%-50s %8.1f s\n", "store database written", t.elapsed() / 1000.0);

    for (const bool forcada : {true, false}) {
        std::printf("forced writes %s\n", forcada ? "on" : "off");
        const QString run = pasta.filePath(forcada ? "run-on" : "run-off");
        const QString replay = pasta.filePath(forcada ? "replay-on" : "replay-off");
        QDir().mkpath(run);
        QDir().mkpath(replay);
        instala(run, modelo, forcada);
        instala(replay, modelo, forcada);
        const Medida a = mede(run, [] {
            Tfrepara f;
            f.setAttribute(Qt::WA_DontShowOnScreen);
            f.breparaClick();
            if (f.falhasinesperadas())
                std::printf("  (%d unexpected failures in the run)\n", f.falhasinesperadas());
        });
        const Medida b = mede(replay, [] {
            schema::Reparacao r;
            r.definepassagem(false);
            r.executa(schema::listasdobanco(QStringLiteral("principal")),
                      schema::Reparacao::Passo::Reparo);
        });
        linha("automatic repair run", a);
        linha("plain replay of the main lists", b);
        std::printf("  %-40s %8.2f\n", "ratio (goal: at most 0.5 with forced writes)",
                    a.segundos / b.segundos);
        std::printf("  %-40s %8.2f\n", "ratio without the indexes",
                    (a.segundos - a.indices) / (b.segundos - b.indices));
        for (const QString &p : {run, replay})
            QDir(p).removeRecursively();
    }
    return 0;
}
