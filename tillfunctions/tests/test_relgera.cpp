// The plain listing of any result set: each column's width by its kind, amounts right-aligned
// with their thousands and a null one blank, a text column with no value as wide as its
// definition, a header that does not fit a portrait page, and the columns past the 101st left
// out.
#include "core/conexao.h"
#include "core/dataset.h"
#include "core/gravacao.h"
#include "core/leituradireta.h"
#include "core/ugeral.h"
#include "testsupport/instalacao.h"
#include "tillfunctions/urelgera.h"

#include <gtest/gtest.h>

TEST(Relgera, ColumnsTakeTheWidthOfTheirKind)
{
    InstalacaoTeste inst;
    ASSERT_TRUE(gravabanco("create table listagem (codigo integer, nome varchar(30), valor "
                           "double precision, dia date, vazio varchar(12))"));
    ASSERT_TRUE(gravacaodebloco(
        "insert into listagem values (987654321, 'ANA', 1234.5, '2024-03-01', '');"
        "insert into listagem values (2, 'MARIA', null, null, '');"
        "insert into listagem values (3, 'JO', 12345678901.25, '2024-12-31', '');"));
    Dataset d(&geral->conexao);
    d.open(QStringLiteral("select * from listagem order by codigo desc"));
    Tfrelgera r(d);
    EXPECT_EQ(Tfrelgera::TipoCampo(d.fieldType(0)), "IN");
    EXPECT_EQ(Tfrelgera::TipoCampo(d.fieldType(1)), "ST");
    EXPECT_EQ(Tfrelgera::TipoCampo(d.fieldType(2)), "NU");
    EXPECT_EQ(Tfrelgera::TipoCampo(d.fieldType(3)), "DT");
    // CODIGO and its filler, no blank; NOME to 5 and a blank; VALOR right-aligned in 13 and a
    // blank; DIA to 10 and a blank; the empty column as wide as it was declared, and a blank
    EXPECT_EQ(r.C1, "CODIGO NOME          VALOR DIA        VAZIO        ");
    EXPECT_EQ(r.qtamanhos[1], 5);
    EXPECT_EQ(r.qtamanhos[2], 13);
    ASSERT_EQ(r.DADOS.size(), 3);
    EXPECT_EQ(r.DADOS[0], "9876543ANA        1.234,50 01/03/2024 " + QString(13, u' '));
    EXPECT_EQ(r.DADOS[1], "3      JO    45.678.901,25 31/12/2024 " + QString(13, u' '));
    EXPECT_EQ(r.DADOS[2], "2      MARIA " + QString(38, u' '));
    EXPECT_FALSE(r.paisagem());
    EXPECT_EQ(Tfrelgera::SPACE(" AB ", "F", 4), "AB  ");
    EXPECT_EQ(Tfrelgera::SPACE("AB", "I", 4), "  AB");
    EXPECT_EQ(Tfrelgera::SPACE("ABCDE", "F", 4), "ABCDE");

    const relatorio::Pagina pagina = r.RLReport1.pagina().front();
    const QStringList textos = pagina.textos();
    EXPECT_TRUE(textos.contains(r.C1));
    EXPECT_TRUE(textos.contains("Total: 3,00"));
    EXPECT_EQ(pagina.sobreposicoes(), QStringList());
}

// Text columns with no value, read every way a dataset is read on either engine: each is as
// wide as its definition declares, in characters whatever its character set, its name cut to
// that.
TEST(Relgera, AnEmptyTextColumnTakesItsDeclaredSizeOnEveryRead)
{
    InstalacaoTeste inst;
    struct Caso
    {
        const char *banco, *tabela;
    };
    const Caso casos[] = {
        {"firebird",
         "create table vazios (vazio varchar(12), sigla char(3), obs varchar(6) character set "
         "win1252, cru varchar(6) character set none)"},
        {"mysql",
         "create table vazios (vazio varchar(12), sigla char(3), obs varchar(6) character set "
         "latin1, cru varchar(6))"},
    };
    const QString sql = "select vazio, sigla, obs, cru, cast('' as char(7)) as literal from "
                        "vazios where cru <> ?";
    // declared before the connection to it, so dropped after that is gone
    const BancoMysqlTeste banco(QStringLiteral("relgera_vazios"));
    TConexao mysql(QStringLiteral("relgeramysql"));
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.banco);
        TConexao *conexao = &geral->conexao;
        if (QLatin1String(c.banco) == QLatin1String("mysql")) {
            if (!ServidorMysql::disponivel()) continue;
            ServidorMysql::doAmbiente().aponta(mysql, banco.nome);
            conexao = &mysql;
        }
        conexao->executa(QString::fromUtf8(c.tabela));
        conexao->executa("insert into vazios values ('', '', '', '')");
        conexao->executa("insert into vazios values (null, '', null, '')");
        const auto leituras = {
            std::function<void(Dataset &)>(
                [&](Dataset &d) { d.open(textocomvalores(sql, {QStringLiteral("x")})); }),
            std::function<void(Dataset &)>([&](Dataset &d) {
                abresomenteleitura(d, textocomvalores(sql, {QStringLiteral("x")}));
            }),
            std::function<void(Dataset &)>(
                [&](Dataset &d) { abrecomvalores(d, sql, {QStringLiteral("x")}); }),
        };
        int leitura = 0;
        for (const auto &abre : leituras) {
            SCOPED_TRACE(++leitura);
            Dataset d(conexao);
            abre(d);
            const int tamanhos[] = {12, 3, 6, 6, 7};
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(d.fieldSize(i), tamanhos[i]) << i;
            Tfrelgera r(d);
            // MySQL gives the names as written
            EXPECT_EQ(r.C1.toUpper(), "VAZIO        SIG OBS    CRU    LITERAL ");
            EXPECT_EQ(r.DADOS, QStringList(2, QString(39, u' ')));
        }
    }
}

TEST(Relgera, AWideHeaderTurnsThePageAndColumnsPastTheLastAreLeftOut)
{
    InstalacaoTeste inst;
    QStringList colunas;
    for (int i = 0; i < 105; ++i)
        colunas << QStringLiteral("'XXXXX' as C%1").arg(i);
    Dataset d(&geral->conexao);
    d.open("select " + colunas.join(',') + " from rdb$database");
    Tfrelgera r(d);
    EXPECT_TRUE(r.paisagem());
    EXPECT_EQ(r.RLReport1.orientacao, QPageLayout::Landscape);
    EXPECT_EQ(r.C1.size(), 101 * 6);
    EXPECT_TRUE(r.C1.endsWith("C100  ")) << r.C1.toStdString();

    Dataset vazio(&geral->conexao);
    vazio.open(QStringLiteral("select 1 as a from rdb$database where 1=0"));
    Tfrelgera nada(vazio);
    EXPECT_TRUE(nada.C1.isEmpty());
    EXPECT_TRUE(nada.DADOS.isEmpty());
}
