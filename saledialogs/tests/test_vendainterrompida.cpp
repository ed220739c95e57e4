// The sale records around an interruption and the system-date guard.
#include "core/formularioinicial.h"
#include "core/gravacao.h"
#include "core/modal.h"
#include "core/script.h"
#include "core/u_valida.h"
#include "core/ugeral.h"
#include "testsupport/caminhosteste.h"
#include "testsupport/instalacao.h"
#include "testsupport/roteiro.h"
#include "testsupport/senhavalida.h"
#include "vendainterrompida.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

void roda(const QString &arquivo)
{
    QFile f(caminhosteste::fonte(QStringLiteral("saledialogs/tests/fixtures")) + "/" + arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    for (QString sql : dividescript(QString::fromUtf8(f.readAll()))) {
        const bool podefalhar = sql.contains(QLatin1String("-- pode falhar"));
        QStringList linhas = sql.split('\n');
        linhas.removeIf(
            [](const QString &l) { return l.trimmed().startsWith(QLatin1String("--")); });
        sql = linhas.join('\n').trimmed();
        if (!sql.isEmpty()) {
            ASSERT_TRUE(gravabanco(sql) || podefalhar) << sql.toStdString();
        }
    }
}

QStringList numeros(const QString &tabela, const QString &coluna = QStringLiteral("numero"))
{
    Dataset d(&geral->conexao);
    d.open("select " + coluna + " as n from " + tabela + " order by 1");
    QStringList l;
    for (d.first(); !d.eof(); d.next())
        l << d["n"].asString();
    return l;
}

class VendaInterrompida : public ::testing::Test
{
protected:
    void SetUp() override { roda("vendas.sql"); }
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
};

TEST_F(VendaInterrompida, AnInterruptedSaleGoesWholeUnlessTheTrafficProgramTookIt)
{
    apagavendainterrompida(10);
    apagavendainterrompida(12); // already taken
    apagavendainterrompida(0);
    EXPECT_EQ(numeros("fec_saidas"), QStringList({"11", "12"}));
    EXPECT_EQ(numeros("saidas"), QStringList({"11", "12"}));
    EXPECT_EQ(numeros("prodnota"), QStringList{"12"});
    EXPECT_EQ(numeros("fec_nota"), QStringList{"12"});
    EXPECT_EQ(numeros("tipovend"), QStringList{"12"});
    EXPECT_EQ(numeros("receber", "nro_venda"), QStringList({"0", "12"}));
    EXPECT_EQ(numeros("saldocli", "numerovenda"), QStringList{"12"});
    EXPECT_EQ(numeros("pendplat", "nvenda"), QStringList{"12"});
    // the till no longer names a sale being finished
    EXPECT_EQ(numeros("flags", "numerovenda"), QStringList{"0"});
    EXPECT_TRUE(roteiro.mensagens().empty());

    // An empty sinctrafego counts as not taken.
    apagavendainterrompida(11);
    EXPECT_EQ(numeros("fec_saidas"), QStringList{"12"});
}

// A sale whose note took its number is finished under it, never deleted to be recorded again
// under another: its rows and the flag naming it stay.
TEST_F(VendaInterrompida, ASaleWhoseNoteTookANumberStaysWhole)
{
    ASSERT_TRUE(gravabanco("update fec_saidas set sinctrafego=null where numero=12"));
    ASSERT_TRUE(gravabanco("update fec_nota set nronotafe=7 where numero=12"));
    ASSERT_TRUE(gravabanco("update flags set numerovenda='12'"));
    EXPECT_EQ(numerodanota(12), 7);
    EXPECT_EQ(numerodanota(10), 0);
    EXPECT_EQ(numerodanota(99), 0);
    apagavendainterrompida(12);
    EXPECT_EQ(numeros("fec_saidas"), QStringList({"10", "11", "12"}));
    EXPECT_EQ(numeros("fec_nota"), QStringList({"10", "12"}));
    EXPECT_EQ(numeros("saidas"), QStringList({"10", "11", "12"}));
    EXPECT_EQ(numeros("flags", "numerovenda"), QStringList{"12"});
    EXPECT_TRUE(roteiro.mensagens().empty());
}

TEST_F(VendaInterrompida, ClearingANumberDeletesEverythingButItsReceivables)
{
    apagavenda(12);
    apagavenda(0);
    EXPECT_EQ(numeros("fec_saidas"), QStringList({"10", "11"}));
    EXPECT_EQ(numeros("prodnota"), QStringList{"10"});
    EXPECT_EQ(numeros("tipovend"), QStringList{"10"});
    EXPECT_EQ(numeros("saldocli", "numerovenda"), QStringList{"10"});
    EXPECT_EQ(numeros("pendplat", "nvenda"), QStringList{"10"});
    EXPECT_EQ(numeros("receber", "nro_venda"), QStringList({"0", "10", "12"}));
    EXPECT_EQ(numeros("flags", "numerovenda"), QStringList{"10"});
}

// One transaction: a deletion the database refuses half-way deletes nothing, and the operator
// hears of it once.
TEST_F(VendaInterrompida, ARefusedDeletionLeavesTheSaleWholeAndIsReported)
{
    ASSERT_TRUE(gravabanco("create exception recusa 'recusado'"));
    ASSERT_TRUE(gravacaodebloco("create trigger recusa_pendplat for pendplat before delete as "
                                "begin exception recusa; end"));
    apagavendainterrompida(10);
    EXPECT_EQ(numeros("saidas"), QStringList({"10", "11", "12"}));
    EXPECT_EQ(numeros("saldocli", "numerovenda"), QStringList({"10", "12"}));
    EXPECT_EQ(numeros("receber", "nro_venda"), QStringList({"0", "10", "12"}));
    EXPECT_EQ(numeros("flags", "numerovenda"), QStringList{"10"});
    ASSERT_EQ(roteiro.textos().size(), 1u);
    EXPECT_EQ(roteiro.textos()[0], "Erro ao apagar vendas interrompidas");
}

TEST_F(VendaInterrompida, AFailingLookupIsReportedAndDeletesNothing)
{
    ASSERT_TRUE(gravabanco("alter table fec_saidas drop sinctrafego"));
    apagavendainterrompida(10);
    EXPECT_EQ(numeros("saidas"), QStringList({"10", "11", "12"}));
    ASSERT_EQ(roteiro.textos().size(), 1u);
    EXPECT_EQ(roteiro.textos()[0], "Erro ao apagar vendas interrompidas");
}

// ---- the system-date guard ----

class DataDoSistema : public VendaInterrompida
{
protected:
    void SetUp() override
    {
        VendaInterrompida::SetUp();
        ASSERT_TRUE(gravabanco(
            "insert into vendedor(codigo,nome,titulo,senha) values(2,'ANA','GERENTE','2')"));
        ASSERT_TRUE(gravabanco(
            "insert into vendedor(codigo,nome,titulo,senha) values(3,'BIA','GERENTE ','3')"));
        geral->codigogeraldaloja = 1;
        // the user's settings, as the login leaves them before the guard
        geral->clientparam2.open(QStringLiteral("select * from PARAM2"));
    }
    void TearDown() override { definerespostamodal({}); }
    void ultimoacesso(const QDate &d)
    {
        ASSERT_TRUE(
            gravabanco("update lojas set ultimadata=" +
                       (d.isValid() ? "'" + d.toString("yyyy-MM-dd") + "'" : QString("null"))));
        geral->clientlojas.open("select * from lojas");
    }
    QDate gravado()
    {
        Dataset d(&geral->conexao);
        d.open("select ultimadata from lojas where codigo=1");
        return d["ultimadata"].asDate();
    }
    // The authorisation answered by this seller (0: cancelled).
    void autoriza(int vendedor)
    {
        definerespostamodal([this, vendedor](QDialog &d) {
            ++autorizacoes;
            return vendedor == 0 ? senhavalida::esc(d) : senhavalida::certa(d, vendedor);
        });
    }
    int autorizacoes = 0;
};

TEST_F(DataDoSistema, AGapOfAWeekOrAChangeBackNeedsAManager)
{
    const QDate hoje = QDate::currentDate();
    geral->datahoje = hoje;
    struct Caso
    {
        QDate ultimo;
        bool pergunta;
    };
    for (const Caso &c : {Caso{hoje, false}, Caso{hoje.addDays(-6), false}, Caso{{}, false},
                          Caso{hoje.addDays(-7), true}, Caso{hoje.addDays(1), true}}) {
        ultimoacesso(c.ultimo);
        autorizacoes = 0;
        autoriza(2);
        EXPECT_TRUE(verificadatasistema(hoje)) << c.ultimo.toString().toStdString();
        EXPECT_EQ(autorizacoes, c.pergunta ? 1 : 0) << c.ultimo.toString().toStdString();
        EXPECT_EQ(gravado(), hoje);
    }
    // The message names the dates as the operator reads them.
    const QString esperado =
        "Caro usuário, seu último acesso foi no dia: " + hoje.addDays(1).toString("dd/MM/yyyy") +
        "\r\na Data do sistema foi mudada para " + hoje.toString("dd/MM/yyyy") +
        ",só um usuário Executivo\r\nPode acessar o sistema\r\n";
    EXPECT_EQ(roteiro.textos().back(), esperado);
}

// The manager's prompt left, closed by the program after a wrong password or answered wrongly,
// or the right password of "GERENTE " with a blank, who is no manager: the login goes no
// further.
TEST_F(DataDoSistema, ARefusedAuthorisationKeepsTheLastAccess)
{
    const QDate hoje = QDate::currentDate();
    geral->datahoje = hoje;
    using senhavalida::Resposta;
    const std::pair<Resposta, int> casos[] = {{Resposta::Esc, 2},
                                              {Resposta::FechadaPeloPrograma, 2},
                                              {Resposta::Errada, 2},
                                              {Resposta::Certa, 3}};
    for (const auto &[resposta, vendedor] : casos) {
        SCOPED_TRACE(senhavalida::nome(resposta));
        ultimoacesso(hoje.addDays(-30));
        definerespostamodal([resposta, vendedor](QDialog &d) {
            return senhavalida::responde(d, resposta, vendedor);
        });
        EXPECT_FALSE(verificadatasistema(hoje));
        EXPECT_EQ(gravado(), hoje.addDays(-30));
        EXPECT_TRUE(roteiro.textos().back().startsWith("Operação não validada. Causas prováveis:"));
    }
}

} // namespace
