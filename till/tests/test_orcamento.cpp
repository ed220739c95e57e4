// Pre-sales of the back office loaded into the sale: F4 with its claim on the server (a second
// Firebird file, or the MariaDB server), two tills after the same pre-sale, the numbers and
// servers the operator meets, and the dialog the screen opens by itself.
#include "apoiovenda.h"
#include "core/uconsulta.h"
#include "saledialogs/ucorca.h"
#include "testsupport/processofilho.h"

#include <QTemporaryDir>
#include <QTimer>

using namespace apoiovenda;

namespace {

// The back office's database: a Firebird file beside the tills, which each names in its
// pdv.ini.
class ServidorFb
{
public:
    ServidorFb()
        : arquivo(pasta.filePath(QStringLiteral("servidor.fdb")))
    {
        QFile::copy(InstalacaoTeste::modelo(QStringLiteral("s.fdb")), arquivo);
        QFile::setPermissions(arquivo, QFile::ReadOwner | QFile::WriteOwner);
    }
    QTemporaryDir pasta;
    QString arquivo;
};

// Pre-sale 77 of seller 2 with a surcharge of 5,00: two of product 1 at 10,00, one of
// product 2 at 25,00. Pre-sale 78 has no items.
const QString preVenda77 = QStringLiteral(
    "insert into fecorca(numero,nome,vendedor,acrescimo,desconto,codloja,data) values(77,"
    "'CLIENTE',2,5,0,1,current_date);\n"
    "insert into orcamento(id,numero,codigo_produto,descricao,unidade,quantidade,preco_venda,"
    "vendedor) values(1,77,'1','CAFE TORRADO 500G','UN',2,10,2);\n"
    "insert into orcamento(id,numero,codigo_produto,descricao,unidade,quantidade,preco_venda,"
    "vendedor) values(2,77,'2','ARROZ BRANCO 5KG','UN',1,25,2);\n"
    "insert into fecorca(numero,vendedor,codloja) values(78,2,1);");

// The till of this process on the demo installation, its server the file given; logged in.
struct Caixa
{
    explicit Caixa(const QString &servidor)
    {
        caixa.inst.escreve("pdv.ini", servidor + "\r\n");
        login();
    }
    void preVenda()
    {
        apoio::roda(preVenda77, [](const QString &sql) { return gravaservidor(sql); });
    }
    std::string servidor(const QString &sql)
    {
        Dataset d(&geral->pdv);
        d.open(sql);
        return d.isEmpty() ? std::string() : d.field(0).asString().toStdString();
    }
    InicioTeste inicio;
    apoio::Caixa caixa;
};

// The pre-sale dialog answered by keys: the number typed and Enter in its field; `depois`
// runs once the dialog has checked the number.
void digitaorcamento(apoio::Caixa &caixa,
                     const QString &numero,
                     const std::function<void()> &depois = {})
{
    caixa.respostas["Tfcorca"] = [numero, depois](QDialog &d) {
        auto &f = static_cast<Tfcorca &>(d);
        QTest::keyClicks(f.tnumero, numero);
        QTest::keyClick(f.tnumero, Qt::Key_Return);
        if (depois) depois();
        return f.result();
    };
}

TEST(Orcamento, F4LoadsThePreSaleAtItsQuantitiesAndPricesWithItsSellerAndClaimsIt)
{
    ServidorFb servidor;
    Caixa c(servidor.arquivo);
    c.preVenda();
    digitaorcamento(c.caixa, QStringLiteral("77"));
    auto tela = abretela();
    EXPECT_EQ(tela->tvendedor, 1);
    const int linha = tela->cupom->linha();
    tecla(tela->tcodigo, Qt::Key_F4);

    EXPECT_TRUE(c.caixa.textos().isEmpty()) << s(c.caixa.textos().join('|'));
    EXPECT_EQ(valor("select list(codigoproduto||':'||cast(quantidade as "
                    "integer)||':'||cast(precovenda as integer), ' ') from "
                    "(select * from pdv order by nitem)"),
              "1:2:10 2:1:25");
    EXPECT_EQ(tela->tacrescimo, m("5"));
    EXPECT_EQ(tela->tgeralacrescimo, m("5"));
    EXPECT_EQ(tela->tvendedor, 2);
    EXPECT_EQ(s(tela->tnomevendedor), "GERENTE DEMONSTRACAO");
    EXPECT_EQ(tela->numerodoorcamentocarregado, 77);
    EXPECT_TRUE(tela->jacarregouorcamentopdv);
    EXPECT_FALSE(geral->carregaorcamentopdv);
    EXPECT_EQ(s(tela->cupom->celula(2, linha)), "Nº 0000077");
    EXPECT_EQ(tela->memoorcamentoscarregados, QStringList{"77"});
    EXPECT_EQ(s(tela->mensagem->text()), "Continue...");
    EXPECT_EQ(c.servidor("select carregadonopdv from fecorca where numero=77"), "SIM");
    // F4 leaves the pre-sale where it is until the sale is finished
    EXPECT_EQ(c.servidor("select count(*) from orcamento where numero=77"), "2");

    // a header without items is the back office's to finish
    c.caixa.respostas["Tfcorca"] = [&c](QDialog &d) {
        auto &f = static_cast<Tfcorca &>(d);
        QTest::keyClicks(f.tnumero, QStringLiteral("78"));
        QTest::keyClick(f.tnumero, Qt::Key_Return);
        EXPECT_EQ(c.caixa.textos().last(), "Este orçamento precisa ser finalizado no retaguarda");
        QTest::keyClick(f.tnumero, Qt::Key_Escape);
        return f.result();
    };
    tecla(tela->tcodigo, Qt::Key_F4);
    EXPECT_EQ(linhas("select * from pdv"), 2);
    EXPECT_EQ(c.servidor("select coalesce(carregadonopdv,'') from fecorca where numero=78"), "");
}

// ---- two tills after the same pre-sale ----

const char *variavelservidor = "BALCORA_ORCAMENTO_SERVIDOR";

// The other till: its own installation, the same server; F4 on pre-sale 77.
TEST(OrcamentoOutroCaixa, Filho)
{
    const QString servidor = QString::fromUtf8(qgetenv(variavelservidor));
    if (servidor.isEmpty()) GTEST_SKIP() << "runs only as the child of the two-till test";
    Caixa c(servidor);
    c.caixa.vendedor(2);
    digitaorcamento(c.caixa, QStringLiteral("77"));
    auto tela = abretela();
    tecla(tela->tcodigo, Qt::Key_F4);
    ASSERT_EQ(linhas("select * from pdv"), 2);
    ASSERT_TRUE(c.caixa.textos().isEmpty()) << s(c.caixa.textos().join('|'));
}

TEST(Orcamento, OfTwoTillsWhoseDialogsBothPassedTheCheckOneLoadsItAndTheOtherKeepsItsSale)
{
    ServidorFb servidor;
    Caixa c(servidor.arquivo);
    c.preVenda();
    auto tela = abretela();
    passa(*tela, "3");
    const Money total = tela->totalapagar;
    // this till's dialog finds 77 free; before it goes on, the other till loads it
    int filho = -1;
    digitaorcamento(c.caixa, QStringLiteral("77"), [&] {
        filho = rodafilho(variavelservidor, servidor.arquivo,
                          QStringLiteral("OrcamentoOutroCaixa.Filho"))
                    .codigo;
    });
    tecla(tela->tcodigo, Qt::Key_F4);
    EXPECT_EQ(filho, 0);
    EXPECT_EQ(c.caixa.textos(),
              QStringList{"Este orçamento já está carregado para finalização neste ou em outro "
                          "caixa."});
    EXPECT_EQ(c.servidor("select carregadonopdv from fecorca where numero=77"), "SIM");
    // this sale as it was: its one item, its total, its seller, nothing of the pre-sale
    EXPECT_EQ(linhas("select * from pdv"), 1);
    EXPECT_EQ(tela->totalapagar, total);
    EXPECT_EQ(tela->tvendedor, 1);
    EXPECT_EQ(tela->tacrescimo, Money());
    EXPECT_EQ(tela->numerodoorcamentocarregado, 0);
    EXPECT_TRUE(tela->memoorcamentoscarregados.isEmpty());
    EXPECT_FALSE(geral->sqlorcamentopdv.active());
    EXPECT_FALSE(geral->carregaorcamentopdv);
}

TEST(Orcamento, WhatTheOperatorMeetsAtTheNumberAndTheServer)
{
    ServidorFb servidor;
    Caixa c(servidor.arquivo);
    c.preVenda();
    auto tela = abretela();
    // a number 0 does nothing: the dialog waits, Esc leaves it
    c.caixa.respostas["Tfcorca"] = [](QDialog &d) {
        auto &f = static_cast<Tfcorca &>(d);
        QTest::keyClick(f.tnumero, Qt::Key_0);
        QTest::keyClick(f.tnumero, Qt::Key_Return);
        EXPECT_EQ(f.result(), 0);
        QTest::keyClick(f.tnumero, Qt::Key_Escape);
        return f.result();
    };
    tecla(tela->tcodigo, Qt::Key_F4);
    EXPECT_TRUE(c.caixa.textos().isEmpty()) << s(c.caixa.textos().join('|'));
    EXPECT_FALSE(geral->sqlorcamentopdv.active());
    EXPECT_EQ(linhas("select * from pdv"), 0);

    // the claim that fails in the database stops F4
    ASSERT_TRUE(gravaservidor("CREATE EXCEPTION recusa 'pre-venda bloqueada'"));
    ASSERT_TRUE(gravaservidor("CREATE TRIGGER prende FOR fecorca BEFORE UPDATE AS BEGIN "
                              "EXCEPTION recusa; END"));
    digitaorcamento(c.caixa, QStringLiteral("77"));
    tecla(tela->tcodigo, Qt::Key_F4);
    ASSERT_EQ(c.caixa.textos().size(), 1);
    EXPECT_TRUE(c.caixa.textos().first().startsWith("2) Erro ao carregar orçamento: "))
        << s(c.caixa.textos().first());
    EXPECT_TRUE(c.caixa.textos().first().contains("pre-venda bloqueada"));
    EXPECT_EQ(linhas("select * from pdv"), 0);
    EXPECT_EQ(tela->tacrescimo, Money());
}

TEST(Orcamento, AServerThatDoesNotAnswerIsToldAndTheSaleGoesOn)
{
    ServidorFb servidor;
    Caixa c(servidor.arquivo);
    auto tela = abretela();
    // the server goes away while the till sells
    c.caixa.inst.escreve("pdv.ini", QStringLiteral("/nao/existe/servidor.fdb\r\n"));
    geral->pdv.desconecta();
    c.caixa.respostas["Tfcorca"] = [](QDialog &d) {
        auto &f = static_cast<Tfcorca &>(d);
        QTest::keyClicks(f.tnumero, QStringLiteral("77"));
        QTest::keyClick(f.tnumero, Qt::Key_Return);
        QTest::keyClick(f.tnumero, Qt::Key_Escape);
        return f.result();
    };
    tecla(tela->tcodigo, Qt::Key_F4);
    ASSERT_EQ(c.caixa.textos().size(), 1);
    EXPECT_TRUE(c.caixa.textos().first().startsWith("Erro ao pesquisar: "))
        << s(c.caixa.textos().first());
    passa(*tela, "1");
    EXPECT_EQ(linhas("select * from pdv"), 1);
}

// A table of the main database as a MySQL server would hold it: the same columns, in types
// MySQL takes.
QString comomysql(const QString &tabela)
{
    Dataset d(&geral->conexao);
    d.open("select * from " + tabela + " where 1=2");
    QStringList colunas;
    for (int i = 0; i < d.fieldCount(); ++i) {
        QString tipo = QStringLiteral("text");
        switch (d.fieldType(i).id()) {
        case QMetaType::Double:
            tipo = QStringLiteral("double");
            break;
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::LongLong:
            tipo = QStringLiteral("bigint");
            break;
        case QMetaType::QDate:
            tipo = QStringLiteral("date");
            break;
        case QMetaType::QDateTime:
            tipo = QStringLiteral("datetime");
            break;
        default:
            break;
        }
        colunas << d.fieldNames()[i] + " " + tipo;
    }
    return "create table " + tabela + " (" + colunas.join(QStringLiteral(", ")) + ")";
}

TEST(Orcamento, OnTheMariaDbServerTheClaimCountsTheRowItChanged)
{
    apoio::Caixa caixa;
    InicioTeste inicio;
    // the back office's tables as the till's own template has them
    login();
    const QString tabelas = comomysql(QStringLiteral("fecorca")) + ";\n" +
                            comomysql(QStringLiteral("orcamento")) + ";\n" + preVenda77;
    delete geral;
    geral = nullptr;
    if (!caixa.servidormysql(QStringLiteral("balcoraorcamento"), tabelas))
        GTEST_SKIP() << "no MariaDB";
    login();
    auto tela = abretela();
    // the second time another till has taken it between this dialog's check and the claim
    digitaorcamento(caixa, QStringLiteral("77"));
    tecla(tela->tcodigo, Qt::Key_F4);
    EXPECT_EQ(valor("select list(codigoproduto||':'||cast(quantidade as "
                    "integer)||':'||cast(precovenda as integer), ' ') from "
                    "(select * from pdv order by nitem)"),
              "1:2:10 2:1:25");
    EXPECT_EQ(tela->tacrescimo, m("5"));
    EXPECT_EQ(tela->tvendedor, 2);
    ASSERT_TRUE(gravaservidor("update fecorca set carregadonopdv='' where numero=77"));
    digitaorcamento(caixa, QStringLiteral("77"), [] {
        ASSERT_TRUE(gravaservidor("update fecorca set carregadonopdv='SIM' where numero=77"));
    });
    tecla(tela->tcodigo, Qt::Key_F4);
    EXPECT_EQ(caixa.textos(),
              QStringList{"Este orçamento já está carregado para finalização neste ou em outro "
                          "caixa."});
    EXPECT_EQ(linhas("select * from pdv"), 2);
}

// ---- the dialog the screen opens by itself ----

TEST(Orcamento, TheScreensOwnDialogNotesThePreSaleAndRemovesItUnderParam22)
{
    // the till takes its pre-sales from its own database, one after the other
    Loja loja(QStringLiteral("update param2 set PARAM148='TRUE'; update param set PARAM22='TRUE'"));
    apoio::roda(preVenda77, [](const QString &sql) { return gravabanco(sql); });
    digitaorcamento(loja.caixa, QStringLiteral("77"));
    auto tela = abretela();
    // the screen's timer opens the dialog once the screen is up
    QTRY_COMPARE(loja.caixa.mostrou("Tfcorca"), 1);
    segue();
    EXPECT_EQ(valor("select list(codigoproduto||':'||cast(quantidade as "
                    "integer)||':'||cast(precovenda as integer), ' ') from "
                    "(select * from pdv order by nitem)"),
              "1:2:10 2:1:25");
    EXPECT_EQ(valor("select numerodaficha from flags"), "77");
    EXPECT_EQ(tela->tacrescimo, m("5"));
    // the sale keeps its own seller; the pre-sale is gone from the database
    EXPECT_EQ(tela->tvendedor, 1);
    EXPECT_EQ(linhas("select * from orcamento where numero=77"), 0);
    EXPECT_EQ(linhas("select * from fecorca where numero=77"), 0);
    // once loaded, the timer does not open the dialog again in this sale: its tick passes
    tela->tempoaberturaf4Timer();
    segue();
    EXPECT_EQ(loja.caixa.mostrou("Tfcorca"), 1);
    EXPECT_TRUE(loja.caixa.textos().isEmpty()) << s(loja.caixa.textos().join('|'));
}

} // namespace
