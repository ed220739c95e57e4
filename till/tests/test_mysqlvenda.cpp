// The sale's texts on a MySQL main database. The item row is taken as the sale screen writes it
// on the demo installation, and written to MySQL through the same writer; the sale is then
// recorded there from that row. Each carries a backslash (an escape to MySQL), a "%" and
// characters outside Latin-1: the code page's own ("€", "—") are kept, another letter becomes
// its closest one ("Ş" an "S"). The items' description and brand lose their apostrophes (and,
// in the recorded sale, the "%"); the sale's observation keeps its own.
#include "apoiogravacao.h"
#include "apoiovenda.h"
#include "core/rotinas.h"
#include "documentosvenda.h"
#include "testsupport/roteiro.h"

namespace {

QString texto(const QString &sql)
{
    const Dataset d = apoiogravacao::le(sql);
    return d.isEmpty() ? QStringLiteral("(nenhuma linha)") : d.field(0).asString();
}

} // namespace

TEST(MySqlVenda, TheItemRowAndTheSaleBlockKeepTheirTexts)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "sem servidor MySQL";
    const QString descricao = QStringLiteral("BISCOITO D'AGUA \\ 50%");
    const QString marca = QStringLiteral("ŞAHIN D'OR — 2€");

    // The item row the sale screen writes for a product of that description, its date then in
    // the form the screen writes it on MySQL (which refuses any other).
    QString linha, data;
    {
        apoiovenda::Loja loja;
        ASSERT_TRUE(gravabanco("update produtos set descricao=" + quoted(descricao) +
                               ",marca=" + quoted(marca) + " where codigo='1'"));
        auto tela = apoiovenda::abretela();
        defineganchogravacao([&](const QString &sql) {
            if (sql.startsWith(QLatin1String("insert into pdv"))) linha = sql;
        });
        apoiovenda::passa(*tela, "1");
        defineganchogravacao({});
        data = quoted(datasql(geral->datahoje));
        // without its apostrophe, and with a blank where a variant's name would follow
        ASSERT_EQ(apoiovenda::valor("select descricao from pdv"), "BISCOITO DAGUA \\ 50% ");
    }
    ASSERT_FALSE(linha.isEmpty());

    InstalacaoTeste inst;
    const BancoMysqlTeste banco(QStringLiteral("mysqlvenda"));
    MensageiroRoteiro roteiro;
    ServidorMysql::doAmbiente().apontaprincipal(banco.nome);
    ASSERT_TRUE(linha.contains(data));
    linha.replace(data, quoted(datasql(QDate::currentDate())));
    // and the columns the login adds
    for (const char *lista :
         {"login-inicio", "login-colunas", "login-codigobarra", "login-formaspdv", "login-tabelas"})
        rodalista(QLatin1String(lista));
    apoiogravacao::entra();
    ASSERT_TRUE(gravacaodebloco(linha + ";\nupdate flags set fechoupdv='NAO';"))
        << ultimafalhagravacao().toStdString() << linha.toStdString();
    EXPECT_EQ(texto("select descricao from pdv"), QStringLiteral("BISCOITO DAGUA \\ 50% "));
    const QString marcagravada = QStringLiteral("SAHIN DOR — 2€");
    EXPECT_EQ(texto("select marca from pdv"), marcagravada);

    ASSERT_TRUE(
        gravabanco("insert into formas(codigo,tipo,nome_ecf) values(1,'DINHEIRO','Dinheiro')"));
    ASSERT_TRUE(gravabanco("insert into formaspdv(codigo,forma,nome,valor,tef) "
                           "values(1,1,'DINHEIRO',18.9,'A')"));
    TelaVenda t;
    t.tnumero = apoiogravacao::le("select numero from pdv").field(0).asInteger();
    t.tsubtotal = t.totalapagar = apoiogravacao::m("18,9");
    t.tvendedor = 1;
    t.observacao = QStringLiteral("RUA D'AGUA \\ 50% — 2€");
    t.cpfgeral = QStringLiteral("C:\\DUVELA\\");
    ASSERT_TRUE(gravasaidas(t))
        << QStringList(roteiro.textos().begin(), roteiro.textos().end()).join(" | ").toStdString();
    const QString n = QString::number(t.tnum);
    for (const char *tabela : {"saidas", "prodnota"}) {
        SCOPED_TRACE(tabela);
        const QString onde = QStringLiteral(" from %1 where numero=").arg(tabela) + n;
        EXPECT_EQ(texto("select descricao" + onde).trimmed(),
                  QStringLiteral("BISCOITO DAGUA \\ 50"));
        EXPECT_EQ(texto("select marca" + onde), marcagravada);
    }
    EXPECT_EQ(texto("select observacao from fec_saidas where numero=" + n), t.observacao);
    EXPECT_EQ(texto("select cnpj_cpf from fec_saidas where numero=" + n), t.cpfgeral);
    EXPECT_EQ(texto("select observacao from fec_nota where numero=" + n), t.observacao);
    EXPECT_TRUE(roteiro.mensagens().empty())
        << QStringList(roteiro.textos().begin(), roteiro.textos().end()).join(" | ").toStdString();
}

// The day's service tickets on a MySQL main database run through the day and start again at 1
// on the next business day, as on Firebird.
TEST(MySqlVenda, TheDaysTicketsStartAgainOnTheNextBusinessDay)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "sem servidor MySQL";
    InstalacaoTeste inst;
    const BancoMysqlTeste banco(QStringLiteral("mysqlsenha"));
    MensageiroRoteiro roteiro;
    ServidorMysql::doAmbiente().apontaprincipal(banco.nome);
    for (const char *sql : {"delete from lojas", "insert into lojas(codigo,nome) values(1,'LOJA')",
                            "delete from param2",
                            "insert into param2(codigo,usuario,param77) values(1,'G','TRUE')"})
        ASSERT_TRUE(gravabanco(QLatin1String(sql))) << sql << ultimafalhagravacao().toStdString();
    apoiogravacao::entra();
    std::vector<int> senhas;
    for (int dia = 0; dia < 2; ++dia) {
        for (int i = 0; i < 2 + dia; ++i)
            senhas.push_back(proximasenhaatendimento());
        geral->datahoje = geral->datahoje.addDays(1);
    }
    EXPECT_EQ(senhas, (std::vector<int>{1, 2, 1, 2, 3}));
    EXPECT_TRUE(roteiro.textos().empty());
}
