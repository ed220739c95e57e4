// The product registration on a store's MySQL database: texts with apostrophes and
// backslashes go and come back as typed, the generator is moved past a code already taken,
// the compositions are repriced through the server's procedure, and an initial stock goes with
// its marketplace row.
#include "apoiocatalogo.h"
#include "gravacaoproduto.h"

#include "core/numeracao.h"
#include "core/widgets/evnumedit.h"

#include <QComboBox>
#include <QLineEdit>

class CadastroMysql : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!ServidorMysql::disponivel()) GTEST_SKIP() << "no MariaDB server";
        ServidorMysql::doAmbiente().apontaprincipal(banco.nome);
        preparaloja();
        f = new Tfprodutos;
    }
    void TearDown() override
    {
        definerespostamodal({});
        delete f.data();
    }
    InstalacaoTeste inst;
    const BancoMysqlTeste banco{QStringLiteral("i28produtos")};
    MensageiroRoteiro msg;
    QPointer<Tfprodutos> f;
};

TEST_F(CadastroMysql, TextsAsTypedATakenCodeMovesTheGeneratorCompositionsRepriced)
{
    // The number the generator gives next is taken already.
    const int proximo = Pgenerator("GEN_PRODUTOS_ID", "codigo") + 1;
    ASSERT_TRUE(gravabanco("insert into produtos(codigo,descricao,prvenda) values(" +
                           quoted(QString::number(proximo)) + ",'OCUPADO',7)"));
    f->binsereClick();
    const QString descricao = "PAO D'AGUA \\ ESPECIAL";
    f->edit("tdescricao")->setText(descricao);
    f->edit("tmarca")->setText("D'OURO \\ FINO");
    f->edit("treferencia")->setText("R'1\\2");
    f->edit("tunidade")->setText("UN");
    f->num("tprvenda")->setValue(Money::fromText("25,90"));
    msg.responde(true);
    f->bsalvaClick();
    EXPECT_EQ(msg.textos(), std::vector<QString>{"Confirma a gravação deste registro? "});
    const QString codigo = f->edit("tcodigo")->text();
    EXPECT_GT(codigo.toInt(), proximo);
    EXPECT_EQ(conta("select count(*) from produtos where descricao='OCUPADO' and prvenda=7"), 1);
    // The product found under the number lends the new one nothing: its history starts at 0.
    EXPECT_EQ(conta("select count(*) from produtos where codigo=" + quoted(codigo) +
                    " and coalesce(precovendaanterior,0)=0 and prvenda=25.9"),
              1);
    EXPECT_EQ(conta("select count(*) from regpdv"), 3);

    Tfprodutos outro;
    retornoconsulta = codigo;
    outro.movimentacao = QStringLiteral("PRODUTOS");
    outro.FormActivate();
    EXPECT_EQ(outro.edit("tdescricao")->text(), descricao);
    EXPECT_EQ(outro.edit("tmarca")->text(), "D'OURO \\ FINO");
    EXPECT_EQ(outro.edit("treferencia")->text(), "R1\\2");
    EXPECT_EQ(outro.num("tprvenda")->value(), Money::fromText("25,90"));

    // Saving an ingredient reprices the compositions that use it, through the server's
    // procedure. (One test: the database takes long to build.)
    ASSERT_TRUE(gravabanco("insert into prodprod(produtoorigem,produtoproducao,qtdeusada) "
                           "values(1,2,2)"));
    retornoconsulta = "2";
    outro.movimentacao = QStringLiteral("PRODUTOS");
    outro.FormActivate();
    EXPECT_TRUE(outro.combo("situacaopis")->currentText().startsWith("99"));
    outro.num("tprcusto")->setValue(Money(6));
    msg.responde(true);
    outro.bsalvaClick();
    EXPECT_EQ(conta("select count(*) from produtos where codigo='1' and prcusto=12"), 1);

    // A new product's initial stock goes with its marketplace row, in the server's words.
    ASSERT_TRUE(gravabanco("insert into plataformas(codigo,nome,chave1,codloja) "
                           "values(9,'INTEGREON','chave',1)"));
    ASSERT_TRUE(gravabanco("insert into intprod(codplataforma,codproduto,codprodplataforma) "
                           "values(9,1,'P1')"));
    ASSERT_TRUE(gravabanco("delete from estoque where codigo=1 and codloja=1"));
    ASSERT_TRUE(gravabanco("insert into estoque(codigo,codloja,estoque) values(1,1,0)"));
    EXPECT_TRUE(gravaestoqueinicial(QStringLiteral("1"), Money(7), 1))
        << ultimafalhagravacao().toStdString();
    EXPECT_EQ(conta("select count(*) from estoque where codigo=1 and codloja=1 and estoque=7"), 1);
    EXPECT_EQ(linhasdaconsulta("select origem from estoque_sync where codproduto=1", "|"),
              QStringList{"AJUSTE"});
}

// Every editable field of the record takes what its column holds on MySQL too (a store's
// server keeps no strict mode, so a longer value would be cut without a word), and a value that
// does not fit is refused at the save naming the field.
TEST_F(CadastroMysql, EveryFieldTakesWhatItsColumnHoldsAndALongerValueIsRefusedByName)
{
    const QStringList falhas = camposquenaocabem(*f);
    EXPECT_TRUE(falhas.isEmpty()) << falhas.join(u'\n').toStdString();
    camposrecusadospelonome(*f, msg);
}
