// A whole sale on the demo installation, from the start-up form's F5 to the idle screen, driven
// by the operator's keys: two of an item by barcode, another by its code, F5, cash, the amount
// paid; then the recorded sale, the stock it moved, the till flags, the receipt on the printer
// and the next sale started from the idle screen, thrown away by the manager (F11) before the
// operator leaves. CTest also runs it on an X server (Xvfb) when one can be had.
#include "apoio.h"
#include "apoiovenda.h"
#include "ugeranfce.h"

#include <QFile>

using namespace apoiovenda;

namespace {

// Waits until the window takes the keys.
void ativa(QWidget &janela)
{
    janela.show();
    janela.activateWindow();
    QApplication::setActiveWindow(&janela);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&janela));
    segue();
}

// The key goes to whatever has the focus, as the operator's keyboard sends it.
void teclafoco(int k)
{
    QWidget *foco = QApplication::focusWidget();
    ASSERT_NE(foco, nullptr);
    QTest::keyClick(foco, Qt::Key(k));
    segue();
}

void digitafoco(const QString &texto)
{
    QWidget *foco = QApplication::focusWidget();
    ASSERT_NE(foco, nullptr);
    QTest::keyClicks(foco, texto);
    QTest::keyClick(foco, Qt::Key_Return);
    segue();
}

int linhacom(const Tfbalcora1 &tela, const QString &texto)
{
    for (int l = 0; l < 80; ++l)
        if (tela.cupom->celula(2, l).trimmed() == texto) return l;
    return -1;
}

TEST(Aceitacao, ACashSaleByKeysIsRecordedPrintedAndTheIdleScreenStartsTheNext)
{
    apoio::Caixa caixa;
    caixa.local("update param2 set param129='TRUE'");
    caixa.inst.escreve("portas.ini", "[PORTAS]\r\nLPT1=c:\\duvela\\lpt1.txt\r\n");
    caixa.vendedor(1, "VENDEDOR DEMONSTRACAO");
    int telas = 0;
    int venda = 0;
    caixa.respostas["Tfgeranfce"] = [&](QDialog &d) {
        venda = static_cast<Tfgeranfce &>(d).numven;
        d.accept();
        return 1;
    };
    caixa.respostas["Tfpdv2"] = [&](QDialog &d) {
        ativa(d);
        // The first Enter only wakes the code field; then the next sale's first item.
        teclafoco(Qt::Key_Return);
        digitafoco(QStringLiteral("4"));
        return 1;
    };
    caixa.respostas["Tfbalcora1"] = [&](QDialog &d) {
        auto &tela = static_cast<Tfbalcora1 &>(d);
        ativa(tela);
        if (++telas == 2) {
            // The code typed on the idle screen opened this sale; the manager throws it away.
            EXPECT_EQ(valor("select list(codigoproduto) from pdv"), "4");
            EXPECT_EQ(tela.totalapagar, m("5,49"));
            caixa.vendedor(2, QStringLiteral("GERENTE DEMONSTRACAO"));
            teclafoco(Qt::Key_F11);
            EXPECT_TRUE(tela.cancelouavendatoda);
            return 0;
        }
        if (telas == 3) {
            caixa.roteiro.responde(true);
            teclafoco(Qt::Key_Escape);
            return 0;
        }
        teclafoco('*');
        digitafoco(QStringLiteral("2"));
        digitafoco(QStringLiteral("7890000010016"));
        digitafoco(QStringLiteral("3"));
        EXPECT_EQ(tela.totalapagar, m("46,79"));
        teclafoco(Qt::Key_F5);
        EXPECT_EQ(s(tela.acompanha), "PAGAR");
        EXPECT_GE(linhacom(tela, QStringLiteral("SUB-TOTAL")), 0);
        digitafoco(QStringLiteral("1"));
        // "Deseja Imprimir ítens ?" on the idle screen: yes.
        caixa.roteiro.responde(true);
        digitafoco(QStringLiteral("50"));
        const int troco = linhacom(tela, QStringLiteral("TROCO"));
        EXPECT_GE(troco, 0);
        EXPECT_EQ(s(tela.cupom->celula(3, troco).trimmed()), "3,21");
        return 1;
    };
    auto f = apoio::abre();
    apoio::entra(*f);
    apoio::tecla(*f, Qt::Key_F5);
    EXPECT_EQ(telas, 3);

    const std::string numero = valor("select gen_id(gen_saidas_id,0) from rdb$database");
    EXPECT_EQ(std::to_string(venda), numero);
    EXPECT_EQ(valor("select count(distinct numero) from saidas"), "1");
    EXPECT_EQ(valor("select min(numero) from saidas"), numero);
    EXPECT_EQ(valor("select list(codigo_produto||'x'||cast(quantidade as integer), ' ') from "
                    "(select codigo_produto,quantidade from saidas order by codigo_produto)"),
              "1x2 3x1");
    EXPECT_EQ(valor("select count(*) from prodnota where numero=" + QString::fromStdString(numero)),
              "2");
    EXPECT_EQ(valor("select cast(totalpagar*100 as integer)||' '||cast(troco*100 as integer)||' '||"
                    "trim(nome) from fec_saidas"),
              "4679 321 CONSUMIDOR");
    EXPECT_EQ(valor("select codtipo||' '||cast(valorpago*100 as integer) from tipovend"), "1 5000");
    EXPECT_EQ(valor("select fechoupdv||' '||numerovenda from flags"), "SIM 0");
    // the stock the sale took, moved once by the database, with its movements
    EXPECT_EQ(valor("select list(codigo||'='||cast(estoque as integer), ' ') from (select codigo,"
                    "estoque from estoque where codigo in (1,3) and codloja=1 order by codigo)"),
              "1=98 3=99");
    EXPECT_EQ(valor("select list(codigo_produto||' '||historico||' '||cast(quantidade as integer)"
                    "||' '||cast(saldo as integer), ', ') from (select * from extprod where "
                    "numerovenda=" +
                    QString::fromStdString(numero) + " order by codigo)"),
              "1 SAIDA 2 98, 3 SAIDA 1 99");
    EXPECT_EQ(valor("select processouestoque from fec_saidas"), "SIM");
    EXPECT_EQ(valor("select count(*) from pdv"), "0");
    QFile recibo(caixa.inst.arquivo(QStringLiteral("lpt1.txt")));
    ASSERT_TRUE(recibo.open(QIODevice::ReadOnly));
    const QByteArray bytes = recibo.readAll();
    EXPECT_TRUE(bytes.contains("CAFE TORRADO 500G"));
    EXPECT_TRUE(bytes.contains("FEIJAO CARIOCA 1KG"));
}

} // namespace
