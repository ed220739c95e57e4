// The pre-sale dialog: the numbers it refuses and the rows it leaves open, by keys; the lookup
// it opens beside itself and the number that comes back from it.
#include "apoiodialogos.h"
#include "core/entrada.h"
#include "core/uconsulta.h"
#include "core/widgets/evdbgrid3d.h"
#include "core/widgets/evnumedit.h"
#include "testsupport/teclasnotempo.h"
#include "ucorca.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// Pre-sales of the server (here the installation's own database): 77 of this store with two
// items, 78 without items, 79 of store 2, 80 already loaded by a till, 81 without a store.
const QString preVendas = QStringLiteral(
    "insert into fecorca(numero,codloja,data) values(77,1,current_date);\n"
    "insert into orcamento(id,numero,codigo_produto,quantidade,preco_venda) "
    "values(1,77,'1',2,10);\n"
    "insert into orcamento(id,numero,codigo_produto,quantidade,preco_venda) "
    "values(2,77,'2',1,25);\n"
    "insert into fecorca(numero,codloja,data) values(78,1,current_date);\n"
    "insert into fecorca(numero,codloja,data) values(79,2,current_date - 3);\n"
    "insert into orcamento(id,numero,codigo_produto,quantidade,preco_venda) "
    "values(3,79,'1',1,10);\n"
    "insert into fecorca(numero,codloja,carregadonopdv,data) values(80,1,'SIM',current_date - 9);\n"
    "insert into orcamento(id,numero,codigo_produto,quantidade,preco_venda) "
    "values(4,80,'1',1,10);\n"
    "insert into fecorca(numero,data) values(81,current_date);\n"
    "insert into orcamento(id,numero,codigo_produto,quantidade,preco_venda) values(5,81,'1',1,10)");

class Corca : public DialogosVenda
{
protected:
    void SetUp() override
    {
        DialogosVenda::SetUp();
        for (const QString &sql : preVendas.split(";\n"))
            ASSERT_TRUE(gravabanco(sql)) << sql.toStdString();
        geral->datahoje = QDate::currentDate();
        geral->pdv.conecta();
    }

    // The number typed and Enter in the dialog shown.
    void carrega(Tfcorca &f, const QString &numero)
    {
        f.tnumero->setFocus();
        QTest::keyClicks(f.tnumero, numero);
        QTest::keyClick(f.tnumero, Qt::Key_Return);
    }
};

TEST_F(Corca, APreSaleWithItemsOfThisStoreIsLeftOpenAndTheOthersAreRefused)
{
    struct Caso
    {
        const char *numero;
        const char *aviso; // empty: loaded
        bool aberta;       // the query stays open (and empty after "Não encontrei")
    };
    const Caso casos[] = {
        {"77", "", true},
        {"81", "", true}, // no store: the current one's
        {"12", "Não encontrei ítens com este número", true},
        {"78", "Este orçamento precisa ser finalizado no retaguarda", false},
        {"79", "Você não tem permissão pra carregar orçamento de outra loja", false},
        {"80", "Este orçamento já está carregado para finalização neste ou em outro caixa.", false},
    };
    parametro("PARAM2", "PARAM180", "TRUE");
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.numero);
        Tfcorca f;
        ativa(f);
        const auto antes = roteiro.textos().size();
        carrega(f, QString::fromLatin1(c.numero));
        const bool carregou = *c.aviso == 0;
        EXPECT_EQ(f.result(), carregou ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(f.isVisible(), !carregou);
        if (carregou) {
            EXPECT_EQ(roteiro.textos().size(), antes);
            EXPECT_EQ(geral->sqlorcamentopdv.fieldByName("numero").asString(),
                      QString::fromLatin1(c.numero));
        } else {
            ASSERT_EQ(roteiro.textos().size(), antes + 1);
            EXPECT_EQ(roteiro.textos().back(), QString::fromUtf8(c.aviso));
            EXPECT_TRUE(f.tnumero->hasFocus());
            EXPECT_TRUE(f.tnumero->value().isZero());
        }
        EXPECT_EQ(geral->sqlorcamentopdv.active(), c.aberta);
        if (c.aberta) {
            EXPECT_EQ(geral->sqlorcamentopdv.isEmpty(), !carregou);
        }
    }
    // another store's pre-sale loads when the setting lets it
    parametro("PARAM2", "PARAM180", "FALSE");
    Tfcorca f;
    ativa(f);
    carrega(f, QStringLiteral("79"));
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(geral->sqlorcamentopdv.recordCount(), 1);
}

// A code scanned into the number leaves its last digits out (the field says so as they come):
// what is left names no pre-sale anybody asked for. It is refused, and the number typed next
// loads as usual.
TEST_F(Corca, ACodeScannedIntoTheNumberIsRefusedAndTheNumberAskedAgain)
{
    Tfcorca f;
    ativa(f);
    carrega(f, QStringLiteral("7890000010047"));
    EXPECT_TRUE(f.isVisible());
    ASSERT_FALSE(roteiro.textos().empty());
    EXPECT_EQ(roteiro.textos().back(),
              "Número não aceito: chegaram mais dígitos do que o campo comporta (um código de "
              "barras lido nele?). Digite o número novamente");
    EXPECT_TRUE(f.tnumero->hasFocus());
    EXPECT_TRUE(f.tnumero->value().isZero());
    EXPECT_FALSE(geral->sqlorcamentopdv.active());
    carrega(f, QStringLiteral("77"));
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(geral->sqlorcamentopdv.fieldByName("numero").asString(), "77");
}

// Only an Enter the number took loads what it shows. One that went down elsewhere (it answered
// a message over the dialog) comes up in the number and chooses nothing, nor does the Enter of
// a code the number refused (it shows again the operator's digits) or the one that answers the
// refusal. The operator's number is kept, and their own Enter then loads it. A short pre-sale
// code scanned (it fits the number) loads at its own Enter, and leaving the number loads too.
TEST_F(Corca, OnlyAnEnterTheNumberTookLoadsIt)
{
    vigiaentrada();
    // What ends the operator's part, after their digits and the code scanned.
    enum class Fim {
        Solta,   // an Enter comes up in the number without going down there
        Enter,   // the operator's Enter, down and up in the number
        Sai,     // the operator leaves the number with Tab
        Leitura, // nothing: the scanned code's own Enter is the last key
    };
    struct Caso
    {
        const char *nome;
        QString digitado; // the operator's digits
        QString lido;     // a code scanned after them
        bool recusado;    // the number refuses the code
        Fim fim;
        bool carrega;
    };
    const QString n77 = QStringLiteral("77");
    const Caso casos[] = {
        {"an Enter released without its press", n77, {}, false, Fim::Solta, false},
        {"the operator's number and Enter", n77, {}, false, Fim::Enter, true},
        {"a code refused, then the Enter that answers it", n77, QStringLiteral("7890000010047"),
         true, Fim::Solta, false},
        {"a short pre-sale code scanned", {}, n77, false, Fim::Leitura, true},
        {"the operator's number, then Tab", n77, {}, false, Fim::Sai, true},
    };
    quint32 tempo = 800000;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        geral->sqlorcamentopdv.close();
        const size_t antes = roteiro.textos().size();
        Tfcorca f;
        // A field to move on to: the dialog's own buttons take no focus.
        new QLineEdit(&f);
        ativa(f);
        f.tnumero->setFocus();
        for (const QChar d : c.digitado) {
            teclanotempo(f.tnumero, Qt::Key(d.unicode()), tempo);
            tempo += 400;
        }
        if (!c.lido.isEmpty()) {
            leituranotempo(f.tnumero, c.lido, tempo, 4);
            tempo += 1000;
            ASSERT_EQ(roteiro.textos().size(), antes + (c.recusado ? 1 : 0));
            if (c.recusado) {
                EXPECT_TRUE(roteiro.textos().back().startsWith("Valor não aceito"))
                    << roteiro.textos().back().toStdString();
            }
        }
        switch (c.fim) {
        case Fim::Enter:
            teclanotempo(f.tnumero, Qt::Key_Return, tempo);
            break;
        case Fim::Solta: {
            QKeyEvent solta(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier,
                            QStringLiteral("\r"));
            solta.setTimestamp(tempo);
            QSpontaneKeyEvent::setSpontaneous(&solta);
            qApp->notify(f.tnumero, &solta);
            break;
        }
        case Fim::Sai:
            QTest::keyClick(f.tnumero, Qt::Key_Tab);
            break;
        case Fim::Leitura:
            break;
        }
        tempo += 400;
        EXPECT_EQ(f.isVisible(), !c.carrega);
        if (!c.carrega) {
            EXPECT_FALSE(geral->sqlorcamentopdv.active());
            EXPECT_EQ(f.tnumero->value(), Money(77));
            teclanotempo(f.tnumero, Qt::Key_Return, tempo);
            tempo += 400;
        }
        EXPECT_EQ(f.result(), QDialog::Accepted);
        EXPECT_EQ(geral->sqlorcamentopdv.fieldByName("numero").asString(), "77");
        EXPECT_EQ(roteiro.textos().size(), antes + (c.recusado ? 1 : 0));
    }
}

TEST_F(Corca, ZeroWaitsAndEscLeavesWithTheQueryClosed)
{
    Tfcorca f;
    ativa(f);
    carrega(f, QStringLiteral("0"));
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.tnumero->hasFocus());
    geral->sqlorcamentopdv.open(QStringLiteral("select * from fecorca"));
    QTest::keyClick(f.tnumero, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_FALSE(geral->sqlorcamentopdv.active());
    EXPECT_TRUE(roteiro.textos().empty());
}

TEST_F(Corca, F2ListsTheLastDaysPreSalesAndTheChoiceComesBackIntoTheNumber)
{
    parametro("PARAM", "ndiascarregar", "7");
    Tfcorca f;
    ativa(f);
    QTest::keyClick(f.tnumero, Qt::Key_F2);
    ASSERT_NE(fconsulta, nullptr);
    EXPECT_EQ(fconsulta->parentWidget(), &f);
    EXPECT_EQ(f.movimentacao.toStdString(), "CONSULTA_FECORCA");
    EXPECT_EQ(campoordem2.toStdString(), "NUMERO");
    const QString hoje = geral->datahoje.toString(QStringLiteral("yyyy-MM-dd"));
    const QString antes = geral->datahoje.addDays(-7).toString(QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(fconsulta->client_consulta.sql().toStdString(),
              ("select NUMERO,NOME,VENDEDOR,os_placacarro,TOTALPAGAR AS Total,DATA,HORA,"
               "OS_DATAAUTORIZACAO as Dt_Autorizacao,CNPJ_CPF FROM FECORCA WHERE data between '" +
               antes + "' AND '" + hoje + "' order by data,numero")
                  .toStdString());
    // the server's rows: 80 was nine days ago
    Dataset &d = fconsulta->client_consulta;
    EXPECT_EQ(d.conexao(), &geral->pdv);
    QStringList numeros;
    for (d.first(); !d.eof(); d.next())
        numeros << d.fieldByName("numero").asString();
    EXPECT_EQ(numeros, QStringList({"79", "77", "78", "81"}));
    // the lookup chooses 79 and closes: the dialog, active again, has it in the number
    d.first();
    fconsulta->grade->setFocus();
    fconsulta->grade->setLinhaAtual(0);
    QTest::keyClick(fconsulta->grade, Qt::Key_Return);
    QCoreApplication::processEvents();
    ativa(f);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.movimentacao.isEmpty());
    EXPECT_EQ(f.tnumero->value(), Money(79));
    EXPECT_TRUE(retornoconsulta.isEmpty());
    QTest::keyClick(f.tnumero, Qt::Key_Return);
    EXPECT_EQ(f.result(), QDialog::Accepted);
}

TEST_F(Corca, WithPreSalesTakenOneByOneTheLookupListsTheItemsOfTheMainDatabase)
{
    parametro("PARAM2", "PARAM148", "TRUE");
    Tfcorca f;
    ativa(f);
    f.bpesquisar_registrosClick();
    ASSERT_NE(fconsulta, nullptr);
    EXPECT_EQ(fconsulta->client_consulta.conexao(), &geral->conexao);
    EXPECT_EQ(instrucaobase.toStdString(),
              "select NUMERO,CODIGO_PRODUTO,DESCRICAO,QUANTIDADE,PRECO_VENDA FROM ORCAMENTO");
    EXPECT_EQ(fconsulta->client_consulta.recordCount(), 5);
    fconsulta->close();
}

} // namespace
