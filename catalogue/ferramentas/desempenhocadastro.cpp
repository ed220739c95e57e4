// Measures the product registration: a new product typed, checked and saved through the form,
// then three extra barcodes through the "Cod.Barras" tab, with three stations registered,
// against the bare statements of the same rows (the product, its audit line, its price history,
// its minimum and maximum stock, the barcodes and every station's queue rows) run in one
// transaction on the same database. The two are taken in turns, so that both see the tables
// grow alike.
//
//   desempenhocadastro [RUNS] [--escritaforcada]
//
// RUNS: products of each kind (30 unless given). --escritaforcada: the database with forced
// writes on, as a store's is; off by default, as the tests' copies are.
#include "uprodutos.h"

#include "core/gravacao.h"
#include "core/paths.h"
#include "core/script.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "core/widgets/evnumedit.h"
#include "schema/modelos.h"
#include "testsupport/consultas.h"
#include "testsupport/instalacao.h"
#include "testsupport/medidas.h"
#include "testsupport/roteiro.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <cstdio>
#include <vector>

namespace {

void falha(const QString &texto)
{
    std::printf("%s\n", qPrintable(texto));
    std::exit(1);
}

void loja()
{
    const QString falhou =
        rodaarquivosql(QStringLiteral(BALCORA_CATALOGUE_FIXTURES) + "/catalogo.sql");
    if (!falhou.isEmpty()) falha("not written: " + falhou);
    // Codes that stand out, so that the bare run can take the form's statements as they were.
    if (!gravabanco("set generator GEN_PRODUTOS_ID to 9000000")) falha("generator");
    geral->codigogeraldaloja = 1;
    geral->datahoje = QDate(2026, 12, 12);
    geral->usua = QStringLiteral("G");
    geral->clientparam.open("select * from PARAM");
    geral->clientparam2.open("select * from PARAM2");
    geral->clientparam3.open("select * from PARAM3");
    geral->clientlojas.open("select * from lojas where codigo=1");
}

struct Passos
{
    std::vector<qint64> antes, gravacao, barras;
};

QStringList instrucoes; // the statements the last form run wrote
QString codigoform;

// The form's run: microseconds from New to the third barcode.
qint64 formulario(Tfprodutos &f, int vez, Passos *p)
{
    instrucoes.clear();
    QElapsedTimer t;
    qint64 inicio = -1;
    defineganchogravacao([&](const QString &sql) {
        if (inicio < 0 && sql.startsWith(QLatin1String("insert into PRODUTOS")))
            inicio = t.nsecsElapsed() / 1000;
        instrucoes << sql;
    });
    t.start();
    f.binsereClick();
    f.edit("tdescricao")->setText(QStringLiteral("ARROZ TIPO 1 5KG %1").arg(vez));
    f.edit("tmarca")->setText(QStringLiteral("DEMONSTRACAO"));
    f.num("tprvenda")->setValue(Money::fromText("25,90"));
    f.bsalvaClick();
    const qint64 salvo = t.nsecsElapsed() / 1000;
    codigoform = f.edit("tcodigo")->text();
    if (codigoform.isEmpty() || inicio < 0) falha(QStringLiteral("product not saved"));
    for (int i = 0; i < 3; ++i) {
        f.codbarra->setText(QStringLiteral("B%1-%2").arg(vez).arg(i));
        f.BitBtn1Click();
    }
    const qint64 fim = t.nsecsElapsed() / 1000;
    defineganchogravacao({});
    if (p) {
        p->antes.push_back(inicio);
        p->gravacao.push_back(salvo - inicio);
        p->barras.push_back(fim - salvo);
    }
    return fim;
}

// The same rows, bare, in one transaction under another code.
qint64 bare(int vez)
{
    QStringList lista;
    const QString codigo = QString::number(8000000 + vez);
    // Barcodes are unique: the bare run's are its own.
    for (QString s : instrucoes)
        lista << s.replace(codigoform, codigo)
                     .replace(QStringLiteral("B%1-").arg(vez), QStringLiteral("X%1-").arg(vez));
    QElapsedTimer t;
    t.start();
    const QString falhou = gravanaconexao(geral->conexao, lista);
    const qint64 us = t.nsecsElapsed() / 1000;
    if (!falhou.isEmpty()) falha("bare statements failed: " + falhou);
    return us;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int vezes = 30;
    bool forcada = false;
    for (const QString &a : app.arguments().mid(1)) {
        if (a == QLatin1String("--escritaforcada"))
            forcada = true;
        else if (a.toInt() > 0)
            vezes = a.toInt();
    }
    MensageiroConsole console;
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
    if (forcada)
        schema::defineescritaforcada(caminho(QStringLiteral("c:\\duvela\\duvel.fdb")), true);
    criageral();
    loja();
    Tfprodutos f;
    // the first of each kind warms the caches and is not counted
    formulario(f, 0, nullptr);
    bare(0);
    std::vector<qint64> formularios, bares;
    Passos p;
    for (int i = 1; i <= vezes; ++i) {
        formularios.push_back(formulario(f, i, &p));
        bares.push_back(bare(i));
    }
    std::printf("%d new products with 3 extra barcodes, 3 stations, forced writes %s\n", vezes,
                forcada ? "on" : "off");
    std::printf("(%lld statements written by each form run)\n",
                static_cast<long long>(instrucoes.size()));
    linhamedida("the form: checks, save, three barcodes", formularios);
    linhamedida("bare statements of the same rows, one transaction", bares);
    std::printf("%-46s %7.2f\n", "ratio of the medians", mediana(formularios) / mediana(bares));
    std::printf("the form step by step:\n");
    linhamedida("  checks, numbering and reads before the INSERT", p.antes);
    linhamedida("  the row with its queue rows, and after it", p.gravacao);
    linhamedida("  three barcodes, each with its queue rows", p.barras);
    return 0;
}
