// F11 on the sale screen: the open sale thrown away with an audit line per item, its work rows
// gone and the till free; and who may do it.
#include "apoiovenda.h"
#include "core/u_valida.h"

using namespace apoiovenda;

namespace {

TEST(CancelaVenda, F11ByAManagerAuditsEveryItemEmptiesPdvAndFreesTheTill)
{
    Loja loja;
    loja.caixa.vendedor(2);
    const int saidas = linhas(QStringLiteral("select * from saidas"));
    const int auditoria = linhas(QStringLiteral("select * from auditoria"));
    auto tela = abretela();
    passa(*tela, "1");
    passa(*tela, "7890000010023");
    passa(*tela, "1");
    const int numero = tela->tnumero;
    ASSERT_EQ(linhas("select * from pdv where numero=" + QString::number(numero)), 3);
    ASSERT_EQ(valor("select fechoupdv from flags"), "NAO");

    tecla(tela->tcodigo, Qt::Key_F11);

    EXPECT_EQ(linhas("select * from pdv where numero=" + QString::number(numero)), 0);
    EXPECT_EQ(valor("select fechoupdv from flags"), "SIM");
    EXPECT_EQ(linhas(QStringLiteral("select * from saidas")), saidas);
    EXPECT_EQ(linhas(QStringLiteral("select * from auditoria")), auditoria + 3);
    Dataset d(&geral->conexao);
    d.open(QStringLiteral("select historico from auditoria where historico like "
                          "'USUÁRIO: G - Apagou item%' order by codigo"));
    QStringList historicos;
    for (d.first(); !d.eof(); d.next())
        historicos << d.field(0).asString();
    ASSERT_EQ(historicos.size(), 3);
    EXPECT_TRUE(historicos[0].startsWith("USUÁRIO: G - Apagou item(ns) (Ctrl Del) no frente de "
                                         "caixa Nr item: 1 codigo: 1 - CAFE TORRADO 500G "
                                         " quant: 1,00 valor: 18,90 nr.cupom: "))
        << historicos[0].toStdString();
    EXPECT_TRUE(historicos[1].contains(" Nr item: 2 codigo: 7890000010023"))
        << historicos[1].toStdString();
    EXPECT_TRUE(historicos[2].contains(" Nr item: 3 ")) << historicos[2].toStdString();
    EXPECT_TRUE(tela->cancelouavendatoda);
    EXPECT_EQ(s(tela->acompanha), "FECHARTUDO");
    EXPECT_FALSE(tela->isVisible());
}

TEST(CancelaVenda, AnEmptySaleIsNotCancelled)
{
    Loja loja;
    auto tela = abretela();
    tecla(tela->tcodigo, Qt::Key_F11);
    EXPECT_EQ(loja.caixa.textos(),
              QStringList{"Venda não pode ser cancelada porque não existem ítens"});
    EXPECT_TRUE(loja.caixa.mostrados.empty());
    EXPECT_FALSE(tela->cancelouavendatoda);
    EXPECT_TRUE(tela->isVisible());
}

TEST(CancelaVenda, TheSellersRightDecidesAndARefusalLeavesTheSaleOpen)
{
    const QString naovalidada = QStringLiteral(
        "Operação não validada.\r Causas prováveis: Esta operação é valida somente para usuários "
        "com títulos de Gerentes ou executivos, \rA Senha pode estar inválida ou a operação de "
        "validação foi cancelada");
    struct Caso
    {
        int vendedor;
        const char *permitef11;
        bool cancela;
        QString mensagem;
    };
    for (const Caso &c :
         {Caso{2, "NAO", false, QStringLiteral("Você não possui permissão para cancelar venda")},
          Caso{1, "", false, naovalidada}, Caso{1, "SIM", true, {}}, Caso{999, "", false, {}}}) {
        SCOPED_TRACE(std::to_string(c.vendedor) + " " + c.permitef11);
        Loja loja(
            QStringLiteral("update vendedor set permitef11='%1'").arg(QLatin1String(c.permitef11)));
        loja.caixa.vendedor(c.vendedor);
        auto tela = abretela();
        passa(*tela, "1");
        tecla(tela->tcodigo, Qt::Key_F11);
        EXPECT_EQ(tela->cancelouavendatoda, c.cancela);
        EXPECT_EQ(linhas(QStringLiteral("select * from pdv")), c.cancela ? 0 : 1);
        EXPECT_EQ(valor("select fechoupdv from flags"), c.cancela ? "SIM" : "NAO");
        EXPECT_EQ(loja.caixa.textos(),
                  c.mensagem.isEmpty() ? QStringList{} : QStringList{c.mensagem});
    }
}

TEST(CancelaVenda, AHalfRecordedSaleAndALoadedPreSaleAreReleasedToo)
{
    Loja loja(QStringLiteral("insert into fecorca(numero,carregadonopdv) values(7,'SIM')"));
    loja.caixa.vendedor(2);
    auto tela = abretela();
    passa(*tela, "1");
    gravabanco(QStringLiteral("update flags set numerovenda='500'"));
    tela->numerodoorcamentocarregado = 7;
    tecla(tela->tcodigo, Qt::Key_F11);
    EXPECT_TRUE(tela->cancelouavendatoda);
    EXPECT_EQ(linhas(QStringLiteral("select * from pdv")), 0);
    EXPECT_EQ(valor("select fechoupdv from flags"), "SIM");
    EXPECT_EQ(valor("select carregadonopdv from fecorca where numero=7"), "");
    EXPECT_TRUE(loja.caixa.textos().isEmpty());
}

} // namespace
