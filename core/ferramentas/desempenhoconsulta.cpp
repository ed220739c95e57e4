// Measures the lookup on a large catalogue: a database with N products (100,000 unless given)
// and their stock (written by the products' own triggers), the lookup opened on all of them,
// searches typed by the operator, reading on towards the end, and, for comparison, reading the
// whole list at once.
#include "gravacao.h"
#include "mensagens.h"
#include "modal.h"
#include "testsupport/instalacao.h"
#include "testsupport/roteiro.h"
#include "uconsulta.h"
#include "ugeral.h"
#include "widgets/evdbgrid3d.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const QString produtos = QStringLiteral(
    "select codigo,descricao,prvenda,marca,referencia,(select coalesce(ESTOQUE,0) from ESTOQUE "
    "where codigo=PRODUTOS.codigo) as ESTOQUE,codigo_barra,APLICACAO,grupo,subgrupo,"
    "produto_servico,nr_fabricante,icms_saida,tributacao_ecf,codigobalanca from PRODUTOS");

void catalogo(int n)
{
    const QString bloco = QStringLiteral(
        "execute block as declare variable i integer = 1; begin "
        "while (i <= %1) do begin "
        "insert into produtos (codigo, descricao, prvenda, marca, referencia, codigo_barra, "
        "estoque) values "
        "(:i, decode(mod(:i, 5), 0, 'ARROZ ', 1, 'FEIJAO ', 2, 'CAFE ', 3, 'ACUCAR ', 'OLEO ') || "
        "lpad(:i, 6, '0'), mod(:i, 97) + 0.99, 'MARCA ' || mod(:i, 40), 'R' || :i, "
        "'789' || lpad(:i, 10, '0'), mod(:i, 50)); "
        "i = i + 1; end end");
    QElapsedTimer t;
    t.start();
    if (!gravabanco(bloco.arg(n))) {
        std::printf("catalogue not written: %s\n", qPrintable(ultimafalhagravacao()));
        std::exit(1);
    }
    // Each product's stock row comes from its own trigger; the indexes are the template's.
    std::printf("%-44s %8.0f ms\n", qPrintable(QString("catalogue of %1 products written").arg(n)),
                double(t.elapsed()));
}

void linha(const char *o, qint64 ms, int linhas)
{
    std::printf("%-44s %8lld ms %8d rows read\n", o, static_cast<long long>(ms), linhas);
}

// The count of the rows that follows the first rows on screen, and the longest a key typed
// meanwhile waits for the screen (the goal: 50 ms).
void contagem(Tfconsulta &f)
{
    if (!f.registros->text().contains("mais de")) return; // counted with the rows
    QElapsedTimer t;
    t.start();
    qint64 espera = 0;
    while (f.registros->text().contains("mais de") && t.elapsed() < 10000) {
        QElapsedTimer tecla;
        tecla.start();
        QCoreApplication::processEvents();
        espera = std::max(espera, tecla.elapsed());
        QThread::msleep(1);
    }
    if (f.registros->text().contains("mais de")) std::printf("  (not counted)\n");
    std::printf("  then %-39s %8lld ms\n", qPrintable(f.registros->text()),
                static_cast<long long>(t.elapsed()));
    std::printf("  longest a key waited meanwhile %19lld ms (goal 50 ms: %s)\n",
                static_cast<long long>(espera), espera <= 50 ? "met" : "not met");
}

// Shows the lookup and hands it to `passos` while it is open.
void naconsulta(const QString &titulo, const std::function<void(Tfconsulta &)> &passos)
{
    definerespostamodal([&](QDialog &d) {
        auto &f = static_cast<Tfconsulta &>(d);
        QElapsedTimer t;
        t.start();
        f.show(); // loads the start query and shows its first rows
        const qint64 aberta = t.elapsed();
        linha(qPrintable(titulo), aberta, f.client_consulta.recordCount());
        contagem(f);
        if (!QTest::qWaitForWindowActive(&f)) std::printf("  (the window did not become active)\n");
        passos(f);
        if (f.isVisible()) f.bsaiClick();
        return f.result();
    });
    mostraconsulta();
    definerespostamodal({});
}

qint64 cronometra(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.elapsed();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    MensageiroConsole console;
    InstalacaoTeste inst;
    catalogo(n);

    {
        Dataset tudo(&geral->conexao);
        qint64 ms = cronometra([&] { tudo.open(produtos); });
        linha("whole list read at once (no row sets)", ms, tudo.recordCount());
        Dataset primeiras(&geral->conexao);
        primeiras.setRowsetSize(Tfconsulta::linhasporleitura);
        ms = cronometra([&] { primeiras.open(produtos); });
        linha("first row set read", ms, primeiras.recordCount());
        ms = cronometra([&] { tudo.open("select count(*) from (" + produtos + ") contagem"); });
        linha("rows counted on the database", ms, tudo.field(0).asInteger());
    }

    instrucaoconsulta = produtos;
    instrucaobase = produtos;
    naconsulta("lookup opened on every product", [](Tfconsulta &f) {
        f.grade->setFocus();
        qint64 ms = cronometra([&] { QTest::keyClick(f.grade, Qt::Key_End, Qt::ControlModifier); });
        linha("Ctrl+End: the next row set", ms, f.client_consulta.recordCount());
        ms = cronometra([&] { QTest::keyClick(f.grade, Qt::Key_End, Qt::ControlModifier); });
        linha("Ctrl+End again", ms, f.client_consulta.recordCount());
        ms = cronometra([&] { f.ultimoClick(); });
        linha("Último: every row", ms, f.client_consulta.recordCount());
    });

    instrucaoconsulta = produtos + " where 1=2";
    naconsulta("lookup opened empty (where 1=2)", [](Tfconsulta &f) {
        f.campo->setFocus();
        QTest::keyClicks(f.campo, "cafe 0");
        qint64 ms = cronometra([&] { QTest::keyClick(f.campo, Qt::Key_Return); });
        linha("any part of DESCRICAO: CAFE 0", ms, f.client_consulta.recordCount());
        contagem(f);
        f.inicio->click();
        f.campo->clear();
        QTest::keyClicks(f.campo, "arroz 01");
        ms = cronometra([&] { QTest::keyClick(f.campo, Qt::Key_Return); });
        linha("beginning of DESCRICAO: ARROZ 01", ms, f.client_consulta.recordCount());
        contagem(f);
    });
    return 0;
}
