// Measures the product registration on the whole product: a new product typed, checked and
// saved through the form, then three extra barcodes ("Cod.Barras"), three other price tables
// ("Outros Preços de Venda") and four variants each inserted and saved with its barcode
// ("Grade"), with three stations registered, against the bare statements of the same rows (the
// product, its audit line, its price history, its minimum and maximum stock, the barcodes, the
// price tables, the variants and every station's queue rows) run in one transaction on the
// same database. The two are taken in turns, so that both see the tables grow alike.
//
//   desempenhocadastro [RUNS] [--escritaforcada]
//
// RUNS: products of each kind (30 unless given). --escritaforcada: the database with forced
// writes on, as a store's is; off by default, as the tests' copies are.
#include "testsupport/caminhosteste.h"
#include "uprodutos.h"

#include "core/gravacao.h"
#include "core/paths.h"
#include "core/script.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "core/widgets/evdbgrid3d.h"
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
    const QString falhou = rodaarquivosql(
        caminhosteste::fonte(QStringLiteral("catalogue/tests/fixtures")) + "/catalogo.sql");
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
    for (const char *sql : {"delete from tprecos",
                            "insert into tprecos(codigo,tabela,margemlucro) values(1,'ATACADO',30)",
                            "insert into tprecos(codigo,tabela,margemlucro) values(2,'REVENDA',20)",
                            "insert into tprecos(codigo,tabela) values(3,'CLIENTE')"})
        if (!gravabanco(sql)) falha(QString::fromLatin1(sql));
}

// The transactions the database has begun so far, reads included.
qint64 transacoes()
{
    Dataset q(&geral->conexao, "monitor");
    q.open(QStringLiteral("select mon$next_transaction from mon$database"));
    return q.field(0).asLargeInt();
}

struct Passos
{
    std::vector<qint64> antes, gravacao, barras, precos, grades;
    // Transactions begun in each step (reads included), from the last run.
    qint64 tantes = 0, tgravacao = 0, tbarras = 0, tprecos = 0, tgrades = 0;
};

QStringList instrucoes; // the statements the last form run wrote
QString codigoform;
QStringList variantes; // the variants' codes of the last form run

// The form's run: microseconds from New to the fourth variant.
qint64 formulario(Tfprodutos &f, int vez, Passos *p)
{
    instrucoes.clear();
    variantes.clear();
    QElapsedTimer t;
    qint64 inicio = -1;
    qint64 tinicio = 0;
    const qint64 t0 = p ? transacoes() : 0;
    defineganchogravacao([&](const QString &sql) {
        if (inicio < 0 && sql.startsWith(QLatin1String("insert into PRODUTOS"))) {
            inicio = t.nsecsElapsed() / 1000;
            tinicio = p ? transacoes() : 0;
        }
        instrucoes << sql;
    });
    t.start();
    f.binsereClick();
    f.edit("tdescricao")->setText(QStringLiteral("ARROZ TIPO 1 5KG %1").arg(vez));
    f.edit("tmarca")->setText(QStringLiteral("DEMONSTRACAO"));
    f.num("tprvenda")->setValue(Money::fromText("25,90"));
    f.bsalvaClick();
    const qint64 salvo = t.nsecsElapsed() / 1000;
    const qint64 tsalvo = p ? transacoes() : 0;
    codigoform = f.edit("tcodigo")->text();
    if (codigoform.isEmpty() || inicio < 0) falha(QStringLiteral("product not saved"));
    for (int i = 0; i < 3; ++i) {
        f.codbarra->setText(QStringLiteral("B%1-%2").arg(vez).arg(i));
        f.BitBtn1Click();
    }
    const qint64 barras = t.nsecsElapsed() / 1000;
    const qint64 tbarras = p ? transacoes() : 0;
    for (int tabela = 1; tabela <= 3; ++tabela) {
        f.bincluiprecosClick();
        f.codigotabela->setValue(Money(tabela));
        f.codigotabelaExit();
        f.precovenda->setValue(Money(20 + tabela));
        f.bsalvaprecosClick();
    }
    const qint64 precos = t.nsecsElapsed() / 1000;
    const qint64 tprecos = p ? transacoes() : 0;
    for (int v = 0; v < 4; ++v) {
        f.bGRADEincluiClick();
        variantes << QString::number(f.subcodigoGRADE);
        f.xtipo1->setText(QStringLiteral("COR %1").arg(v));
        f.xtipo2->setText(QStringLiteral("P"));
        f.xcodigobarra->setText(QStringLiteral("G%1-%2").arg(vez).arg(v));
        f.bsalGRADEClick();
    }
    const qint64 fim = t.nsecsElapsed() / 1000;
    defineganchogravacao({});
    if (p) {
        const qint64 tfim = transacoes();
        p->antes.push_back(inicio);
        p->gravacao.push_back(salvo - inicio);
        p->barras.push_back(barras - salvo);
        p->precos.push_back(precos - barras);
        p->grades.push_back(fim - precos);
        // Each reading of the monitor is a transaction of its own: it is left out.
        p->tantes = tinicio - t0 - 1;
        p->tgravacao = tsalvo - tinicio - 1;
        p->tbarras = tbarras - tsalvo - 1;
        p->tprecos = tprecos - tbarras - 1;
        p->tgrades = tfim - tprecos - 1;
    }
    if (geral->clientgrade.recordCount() != 4 || geral->clientoutrosp.recordCount() != 3)
        falha(QStringLiteral("price tables or variants not saved"));
    return fim;
}

// The same rows, bare, in one transaction under another code.
qint64 bare(int vez)
{
    QStringList lista;
    const QString codigo = QString::number(8000000 + vez);
    // Barcodes are unique: the bare run's are its own.
    for (QString s : instrucoes) {
        s.replace(codigoform, codigo)
            .replace(QStringLiteral("B%1-").arg(vez), QStringLiteral("X%1-").arg(vez))
            .replace(QStringLiteral("G%1-").arg(vez), QStringLiteral("Y%1-").arg(vez));
        // The variants too are rows of their own, under codes of their own.
        for (int v = 0; v < variantes.size(); ++v)
            s.replace(variantes[v], QString::number(7000000 + vez * 10 + v));
        lista << s;
    }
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
    std::printf("%d new products, each with 3 extra barcodes, 3 other price tables and 4 "
                "variants, 3 stations, forced writes %s\n",
                vezes, forcada ? "on" : "off");
    std::printf("(%lld statements written by each form run)\n",
                static_cast<long long>(instrucoes.size()));
    linhamedida("the form: the whole product", formularios);
    linhamedida("bare statements of the same rows, one transaction", bares);
    std::printf("%-46s %7.2f\n", "ratio of the medians", mediana(formularios) / mediana(bares));
    std::printf("the form step by step (transactions of the last run, reads included):\n");
    const auto passo = [](const char *nome, const std::vector<qint64> &v, qint64 transacoes) {
        linhamedida(nome, v);
        std::printf("%-46s %7lld\n", "    transactions", static_cast<long long>(transacoes));
    };
    passo("  checks, numbering and reads before the INSERT", p.antes, p.tantes);
    passo("  the row with its queue rows, and after it", p.gravacao, p.tgravacao);
    passo("  three barcodes, each with its queue rows", p.barras, p.tbarras);
    passo("  three price tables, each with its queue rows", p.precos, p.tprecos);
    passo("  four variants inserted and saved, each write with its queue rows", p.grades,
          p.tgrades);
    return 0;
}
