// A sale paid on account: the close shows the instalment plan of the payment line, which the
// operator confirms, and the sale is recorded with its receivables; a plan the dialog cannot
// hold stops the close with nothing recorded.
#include "apoiovenda.h"
#include "core/modal.h"
#include "core/rotinas.h"
#include "saledialogs/contasreceber.h"
#include "saledialogs/u_recpdv.h"
#include "testsupport/senhavalida.h"

#include <QTableWidget>

using namespace apoiovenda;

namespace {

// Instalment plans on (param120), method 4 on account in `parcelas` instalments 30 days apart
// from 30 days after the sale, and customer 15.
void preparaconta(Loja &loja, int parcelas)
{
    loja.ajusta("update param2 set param120='TRUE';"
                "insert into formas(codigo,tipo,nome_ecf,nparcelas,intervalo,primeira_parcela) "
                "values(4,'CREDIARIO','Crediario'," +
                QString::number(parcelas) +
                ",30,30);"
                "insert into clientes(codigo,nome,cpf) values(15,'CLIENTE QUINZE',"
                "'529.982.247-25');");
}

// One item at 100,00 paid on account by customer 15, and the close.
void fechaaprazo(Tfbalcora1 &tela)
{
    geral->semtrafego = true;
    EXPECT_TRUE(gravabanco(QStringLiteral("delete from formaspdv")));
    EXPECT_TRUE(
        gravabanco(QStringLiteral("insert into formaspdv(codigo,forma,nome,valor,confirmado,tef) "
                                  "values(1,4,'CREDIARIO',100,'SIM','A')")));
    tela.codigocliente = QStringLiteral("15");
    tela.totalpago = tela.totalapagar;
    tela.acompanha = QStringLiteral("FECHARTUDO");
    tela.fechatela();
}

TEST(ContasVenda, ThePlanOfThreeShowsAndTheSaleIsRecordedWithItsInstalments)
{
    Loja loja;
    preparaconta(loja, 3);
    QStringList grade;
    QString titulo;
    int planos = 0;
    definerespostamodal([&](QDialog &d) {
        if (auto *plano = qobject_cast<Tfrecpdv *>(&d)) {
            ++planos;
            titulo = plano->titulo->text();
            plano->show();
            for (int i = 0; i < 4; ++i) {
                QStringList c;
                for (int j = 0; j < 3; ++j)
                    c << (plano->grade->item(i, j) ? plano->grade->item(i, j)->text() : QString());
                grade << c.join(' ');
            }
            plano->bconfirmaClick();
        }
        return 1;
    });
    auto tela = venda("100");
    fechaaprazo(*tela);
    definerespostamodal({});
    EXPECT_EQ(planos, 1);
    EXPECT_EQ(s(titulo), "Vr.Faturado: 100,00");
    const QDate hoje = geral->datahoje;
    EXPECT_EQ(grade, QStringList({"1/3 " + datadmy(hoje.addDays(30)) + " 33,33",
                                  "2/3 " + datadmy(hoje.addDays(60)) + " 33,33",
                                  "3/3 " + datadmy(hoje.addDays(90)) + " 33,34", "  "}));
    const QString numero = QString::fromStdString(valor("select numero from fec_saidas"));
    ASSERT_FALSE(numero.isEmpty());
    EXPECT_EQ(valor("select list(nro_documento||':'||situacao||':'||tipo_doc||':'||cliente, ' ') "
                    "from (select * from receber where nro_venda=" +
                    numero + " order by dt_vencimento)"),
              "1/3:EM ABERTO:DUPLICATA:15 2/3:EM ABERTO:DUPLICATA:15 3/3:EM ABERTO:DUPLICATA:15");
    EXPECT_EQ(valor("select sum(valor_a_receber) from receber"), "100");
    EXPECT_EQ(valor("select numerovenda from flags"), "0");
}

TEST(ContasVenda, MoreInstalmentsThanThePlanHoldsStopTheCloseWithNothingRecorded)
{
    Loja loja;
    preparaconta(loja, 101);
    definerespostamodal([](QDialog &d) {
        if (qobject_cast<Tfrecpdv *>(&d)) ADD_FAILURE() << "the plan showed";
        return 1;
    });
    auto tela = venda("100");
    fechaaprazo(*tela);
    definerespostamodal({});
    EXPECT_TRUE(
        loja.caixa.textos().contains("Erro ao tentar exibir o formulário a partir da venda!!"))
        << s(loja.caixa.textos().join('|'));
    EXPECT_EQ(linhas("select * from fec_saidas"), 0);
    EXPECT_EQ(linhas("select * from receber"), 0);
    EXPECT_EQ(s(tela->acompanha), "FECHARERRO");
}

// A sale with a line on account thrown away (F11) bills nobody: no plan is shown, no
// instalment written, no sale number taken for it.
TEST(ContasVenda, ASaleThrownAwayWithALineOnAccountLeavesNoInstalments)
{
    Loja loja;
    preparaconta(loja, 3);
    int planos = 0;
    definerespostamodal([&](QDialog &d) {
        if (auto *plano = qobject_cast<Tfrecpdv *>(&d)) {
            ++planos;
            plano->bconfirmaClick();
            return 1;
        }
        // the manager's password for F11
        if (qobject_cast<Tfvalida *>(&d)) return senhavalida::certa(d, 2);
        return 1;
    });
    auto tela = venda("100");
    ASSERT_TRUE(gravabanco(QStringLiteral("insert into formaspdv(codigo,forma,nome,valor,"
                                          "confirmado,tef) values(1,4,'CREDIARIO',60,'SIM','A')")));
    tela->codigocliente = QStringLiteral("15");
    tecla(tela->tcodigopagamento, Qt::Key_F11);
    definerespostamodal({});
    EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
    EXPECT_TRUE(tela->cancelouavendatoda);
    EXPECT_EQ(planos, 0);
    EXPECT_EQ(linhas("select * from receber"), 0);
    EXPECT_EQ(linhas("select * from fec_saidas"), 0);
    EXPECT_EQ(valor("select fechoupdv||' '||coalesce(numerovenda,'') from flags"), "SIM 0");
}

} // namespace
