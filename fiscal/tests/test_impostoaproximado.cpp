#include "apoiofiscal.h"
#include "impostoaproximado.h"
#include "testsupport/roteiro.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

void abreloja()
{
    geral->clientlojas.open(QStringLiteral("select * from lojas where codigo=1"));
}

TEST(Textoibpt, EachItemAtItsOwnRatesAndTheStoresSource)
{
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    apoiofiscal::rodafixtura("ibpt.sql");
    abreloja();
    const struct
    {
        int venda;
        const char *texto;
    } casos[] = {
        // Perfume 100,00 at 10% federal and 18% state, packing 50,25 at 5% municipal: not the
        // highest rates over the whole sale (15,03, 27,05 and 7,51).
        {1, "Trib aprox R$ 10,00 Federal e R$ 18,00 Estadual e R$ 2,51 Municipal "
            "Fonte:IBPT/FECOMERCIO SP 24.2.A"},
        {2, ""},
        // Only the state rate: the federal part still opens the sentence.
        {3, "Trib aprox R$ 0,00 Federal e R$ 1,40 Estadual Fonte:IBPT/FECOMERCIO SP 24.2.A"},
        // Nothing payable without the fiscal header.
        {4, ""},
        {5, ""},
        // 9.999,99 at 12,3457%: the cent rounded, the thousands dotted; the negative
        // municipal figure is left out.
        {6, "Trib aprox R$ 1.234,57 Federal Fonte:IBPT/FECOMERCIO SP 24.2.A"},
        {7, ""},
        {99, ""},
    };
    // the back office's server on MySQL leaves the main database's join as it is
    for (const char *servidor : {"", "mysql"}) {
        geral->tipodoservidor = QString::fromLatin1(servidor);
        for (const auto &c : casos) {
            EXPECT_EQ(textoibpt(c.venda), QString::fromUtf8(c.texto)) << c.venda << servidor;
            QString texto = QStringLiteral("anterior");
            textoibpt(c.venda, texto);
            EXPECT_EQ(texto, QString::fromUtf8(c.texto)) << c.venda << servidor;
        }
    }
    EXPECT_TRUE(roteiro.textos().empty());
}

TEST(Textoibpt, AStoreRowWithoutStateOrKeyLeavesThemBlank)
{
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    apoiofiscal::rodafixtura("ibpt.sql");
    EXPECT_TRUE(
        gravabanco(QStringLiteral("update lojas set uf=null, chaveibpt=null where codigo=1")));
    abreloja();
    EXPECT_EQ(textoibpt(3),
              "Trib aprox R$ 0,00 Federal e R$ 1,40 Estadual Fonte:IBPT/FECOMERCIO  ");
}

TEST(Textoibpt, ADatabaseFailureIsToldAndGivesNoText)
{
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    apoiofiscal::rodafixtura("ibpt.sql");
    abreloja();
    apoiofiscal::quebraconexao();
    QString texto = QStringLiteral("anterior");
    textoibpt(1, texto);
    EXPECT_EQ(texto, "");
    ASSERT_EQ(roteiro.mensagens().size(), 1u);
    EXPECT_EQ(roteiro.mensagens()[0].titulo, "aviso");
    EXPECT_TRUE(roteiro.mensagens()[0].texto.startsWith("1) Erro no cálculo IBPT: "))
        << roteiro.mensagens()[0].texto.toStdString();
}

TEST(Textoibpt, OnAMysqlMainDatabaseTheCodesJoinWithoutTheCast)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "no MariaDB server in this run";
    InstalacaoTeste inst;
    const BancoMysqlTeste banco(QStringLiteral("ibpt"));
    MensageiroRoteiro roteiro;
    apoiofiscal::apontamysql(banco.nome);
    apoiofiscal::rodafixtura("ibpt_mysql.sql");
    abreloja();
    EXPECT_EQ(textoibpt(1), "Trib aprox R$ 10,00 Federal e R$ 18,00 Estadual e R$ 2,51 Municipal "
                            "Fonte:IBPT/FECOMERCIO SP 24.2.A");
    EXPECT_TRUE(roteiro.textos().empty());
}

} // namespace
