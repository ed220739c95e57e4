// The till stopping dead while it records a sale. The recording runs in a child process (this
// test program again, told by the environment where to stop), which kills itself at the
// chosen statement; this process then opens the installation as the next start would, runs
// the sale screen's recovery and looks at what is left.

#include "apoiogravacao.h"
#include "flags.h"
#include "roteiro.h"
#include "vendainterrompida.h"

#include <QCoreApplication>
#include <QProcess>
#include <csignal>
#include <cstdio>
#include <cstdlib>

using namespace apoiogravacao;

namespace {

const char variavel[] = "BALCORA_QUEDA_GRAVACAO";

// A sale with something in every step after the block: a discount (PIS and COFINS), no
// traffic program (the stock marker) and a customer of the cashback platform.
TelaVenda telaqueda()
{
    TelaVenda t = tela();
    t.tdesconto = m("10");
    t.totalapagar = m("75,3");
    t.tidzulpa = 42;
    return t;
}

void logado()
{
    entra();
    geral->semtrafego = true;
}

// The child: records the sale and dies at the statement named "beginning|occurrence".
[[noreturn]] void filho(const QString &corte)
{
    const QString inicio = corte.section(u'|', 0, 0);
    const int vez = corte.section(u'|', 1, 1).toInt();
    criageral();
    logado();
    MensageiroRoteiro roteiro;
    int vistas = 0;
    defineganchogravacao([&](const QString &sql) {
        if (sql.startsWith(inicio, Qt::CaseInsensitive) && ++vistas == vez) ::raise(SIGKILL);
    });
    TelaVenda t = telaqueda();
    const bool gravou = gravasaidas(t);
    std::fflush(nullptr);
    std::_Exit(gravou ? 0 : 3);
}

int linhasdavenda(int numero)
{
    int total = 0;
    for (const char *tabela : {"saidas", "prodnota", "fec_saidas", "fec_nota", "tipovend"})
        total += conta(QLatin1String(tabela) + " where numero=" + QString::number(numero));
    return total;
}

QString flag(const char *coluna)
{
    QString valor;
    leflag(QLatin1String(coluna), valor);
    return valor.trimmed();
}

} // namespace

TEST(GravacaoVendaQueda, AStopAtAnyStatementLeavesTheSaleWholeOrOpen)
{
    if (qEnvironmentVariableIsSet(variavel)) filho(qEnvironmentVariable(variavel));

    struct Corte
    {
        const char *inicio;
        int vez;
        bool gravada; // the block had gone in
    };
    const Corte cortes[] = {
        // inside the block: its first statement (what an earlier attempt left), the till
        // flag, the middle of the items, the fiscal header, its last statement
        {"delete from saidas", 1, false},
        {"update flags set numerovenda", 1, false},
        {"insert into prodnota", 2, false},
        {"insert into fec_nota", 1, false},
        {"insert into tipovend", 2, false},
        // after the block, during the updates and postings
        {"update prodnota set base_calculo_pis", 1, true},
        {"update fec_nota set base_calculo_cofins", 1, true},
        {"update fec_nota set textoimposto", 1, true},
        {"update fec_saidas set processouestoque", 1, true},
        {"insert into pendplat", 1, true},
    };
    for (const Corte &c : cortes) {
        const QString corte = QLatin1String(c.inicio) + u'|' + QString::number(c.vez);
        SCOPED_TRACE(corte.toStdString());
        InstalacaoTeste inst;
        MensageiroRoteiro roteiro;
        prepara();
        altera("insert into plataformas(codigo,nome,codloja,cnpj) values(9,'ZULPA',1,'1')");
        // the till is the child now
        delete geral;
        geral = nullptr;

        QProcess p;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QLatin1String(variavel), corte);
        p.setProcessEnvironment(ambiente);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=GravacaoVendaQueda.*")});
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitStatus(), QProcess::CrashExit)
            << "the recording never reached the statement: " << p.readAll().toStdString();

        // the next start
        criageral();
        logado();
        ASSERT_EQ(flag("fechoupdv"), "NAO");
        const int numero = flag("numerovenda").toInt();
        if (c.gravada) {
            // the whole sale is there, and the flag names it
            ASSERT_GT(numero, 0);
            EXPECT_EQ(linhasdavenda(numero), 3 + 3 + 1 + 1 + 2);
        } else {
            // nothing of it: neither rows nor the flag
            EXPECT_EQ(numero, 0);
            EXPECT_EQ(conta("fec_saidas"), 0);
            EXPECT_EQ(conta("saidas"), 0);
        }

        // the sale screen opens with the sale still open: the half-finished one goes
        apagavendainterrompida(numero);
        for (const char *tabela : {"saidas", "prodnota", "fec_saidas", "fec_nota", "tipovend"})
            EXPECT_EQ(conta(QLatin1String(tabela)), 0) << tabela;
        EXPECT_EQ(conta("pdv where numero=77"), 4);
        EXPECT_EQ(conta("formaspdv"), 2);

        // and the sale finished again is recorded once
        TelaVenda t = telaqueda();
        ASSERT_TRUE(gravasaidas(t));
        EXPECT_EQ(conta("fec_saidas"), 1);
        EXPECT_EQ(conta("saidas where numero=" + QString::number(t.tnum)), 3);
        EXPECT_EQ(conta("saidas"), 3);
        EXPECT_EQ(conta("tipovend"), 2);
        EXPECT_EQ(flag("numerovenda"), QString::number(t.tnum));
    }
}
