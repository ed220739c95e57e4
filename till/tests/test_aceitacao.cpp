// A whole sale on the demo installation, from the start-up form's F5 to the idle screen, driven
// by the operator's keys: two of an item by barcode, another by its code, F5, cash, the amount
// paid; then the recorded sale, the stock it moved, the till flags, the receipt on the printer
// and the next sale started from the idle screen, thrown away by the manager (F11) before the
// operator leaves. The recorded sale becomes its NFC-e (the store in production with its A1
// certificate): numbered, built, signed. CTest also runs it on an X server (Xvfb) when one can
// be had.
#include "apoio.h"
#include "apoiovenda.h"
#include "core/entrada.h"
#include "core/uconsulta.h"
#include "core/widgets/evdbgrid3d.h"
#include "fiscal/nfce/emissaonfce.h"
#include "fiscal/nfce/ugeranfce.h"
#include "platform/nfe/validacao.h"
#include "saledialogs/ucproduto.h"
#include "testsupport/caminhosteste.h"
#include "testsupport/certificadosteste.h"
#include "testsupport/textoqt.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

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
    caixa.vendedor(1);
    // the store issues its NFC-e in production with its A1 certificate
    CertificadosTeste certificados;
    certificados.gravapfx(caixa.inst.arquivo(QStringLiteral("certificado/loja.pfx")), {});
    caixa.local(QStringLiteral(
        "update lojas set nfetipoambiente=1, localcertificado='c:\\duvela\\certificado\\loja.pfx', "
        "senhacertificado='1234', nfcenumerotoken='1', nfcecodigotoken='CSC-DEMONSTRACAO'"));
    caixa.inst.escreve("ACBrNFeServicos.ini",
                       "[NFCe SP Producao]\r\nURL-QRCode=https://www.nfce.fazenda.sp.gov.br/qrcode\r\n"
                       "URL-ConsultaNFCe=https://www.nfce.fazenda.sp.gov.br/consulta\r\n");
    QFile::remove(caixa.inst.arquivo(QStringLiteral("logerros.txt")));
    int telas = 0;
    int venda = 0;
    QString ultimanota;
    std::unique_ptr<EmissaoNFCe> nfce;
    caixa.respostas["Tfgeranfce"] = [&](QDialog &d) {
        venda = static_cast<Tfgeranfce &>(d).numven;
        ultimanota = valor("select ultimanotamod65 from lojas").c_str();
        nfce = std::make_unique<EmissaoNFCe>();
        nfce->numven = venda;
        nfce->lerconfiguracao();
        nfce->abrenota();
        nfce->configura1();
        nfce->geranfce1(nfce->nronota);
        EXPECT_EQ(nfce->coderro, 0);
        EXPECT_NO_THROW(nfce->ACBrNFe1.assina());
        d.accept();
        return 1;
    };
    caixa.respostas["Tfpdv2"] = [&](QDialog &d) {
        ativa(d);
        // The idle screen holds the keys a moment after it comes up (the display gives them
        // back in order; keys a test hands to a widget it would not): type once it takes them.
        EXPECT_TRUE(QTest::qWaitFor([&d] { return janeladasteclas() == &d; }));
        // The Enter that finished the sale comes up here and is dropped; then the next sale's
        // first item.
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Return);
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
            caixa.vendedor(2);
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

    // its NFC-e: valid, signed as the xmlsec1 command verifies, numbered once for good
    ASSERT_TRUE(nfce && nfce->ACBrNFe1.notas.size() == 1u);
    const QByteArray xml = nfce->ACBrNFe1.notas[0].xml;
    EXPECT_EQ(nfe::validaxml(xml, caminhosteste::esquemasfiscais() + "/PL_010_V1.30"),
              QStringList());
    EXPECT_EQ(verificaxmlsec1(xml, certificados.autoridadePem()), QString());
    const std::string proxima = std::to_string(ultimanota.toInt() + 1);
    EXPECT_TRUE(xml.contains("<nNF>" + QByteArray(proxima.c_str()) + "</nNF>"));
    EXPECT_EQ(valor("select nronotafe from fec_nota"), proxima);
    EXPECT_EQ(valor("select nronotafe from fec_saidas"), proxima);
    EXPECT_FALSE(xml.contains("<dest>"));
    EXPECT_TRUE(xml.contains("<infCpl>" + QString("Nº DA VENDA: " + QString::fromStdString(numero)).toUtf8()));
    EXPECT_TRUE(xml.contains("<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>"));
    // The demo's products fit the store's tax regime: nothing went to the error log.
    EXPECT_FALSE(QFileInfo::exists(caixa.inst.arquivo(QStringLiteral("logerros.txt"))));
}

// F2 on the demo installation: the product lookup beside the sale screen, a search typed and
// Enter, Enter on the product found; back on the screen the product is the sale's first item.
TEST(Aceitacao, F2FindsAProductByKeysAndEnterSellsIt)
{
    apoio::Caixa caixa;
    caixa.vendedor(1);
    int telas = 0;
    caixa.respostas["Tfbalcora1"] = [&](QDialog &d) {
        auto &tela = static_cast<Tfbalcora1 &>(d);
        ativa(tela);
        if (++telas > 1) return 0;
        teclafoco(Qt::Key_F2);
        QPointer<Tfcproduto> f = fcproduto;
        if (!f) {
            ADD_FAILURE() << "no product lookup";
            return 0;
        }
        EXPECT_TRUE(QTest::qWaitForWindowActive(f));
        segue();
        EXPECT_EQ(s(f->windowTitle()), "Consulta de Produtos");
        EXPECT_EQ(f->cliproduto.recordCount(), 0);
        const int n = f->listadecampos->count();
        EXPECT_EQ(
            s(QStringList{f->listadecampos->itemText(n - 3), f->listadecampos->itemText(n - 2),
                          f->listadecampos->itemText(n - 1)}
                  .join(',')),
            "TIPO1,TIPO2,CODIGOGRADE");
        digitafoco(QStringLiteral("CAFE"));
        EXPECT_EQ(f->cliproduto.recordCount(), 1);
        const auto celula = [&](const char *campo) {
            return s(f->grade->model()->index(0, f->grade->indiceColuna(campo)).data().toString());
        };
        EXPECT_EQ(celula("DESCRICAO") + " " + celula("PRVENDA"), "CAFE TORRADO 500G 18,90");
        EXPECT_EQ(s(f->REGISTROS->text()), "Nº de registros: 1");
        teclafoco(Qt::Key_Return);
        // The lookup hands the keys back to the screen, which takes the product.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &tela; }, 2000));
        segue();
        EXPECT_TRUE(f.isNull() || f->isHidden());
        EXPECT_EQ(valor("select list(codigoproduto) from pdv"), "1");
        EXPECT_EQ(s(tela.cupom->celula(2, 0).trimmed()), "CAFE TORRADO 500G");
        EXPECT_GE(linhacom(tela, QStringLiteral("CAFE TORRADO 500G")), 0);
        EXPECT_TRUE(retornoconsulta.isEmpty());
        EXPECT_EQ(tela.totalapagar, m("18,90"));
        // The operator leaves; the open sale waits in pdv for the next screen.
        caixa.roteiro.responde(true);
        teclafoco(Qt::Key_Escape);
        return 0;
    };
    auto f = apoio::abre();
    apoio::entra(*f);
    apoio::tecla(*f, Qt::Key_F5);
    EXPECT_EQ(telas, 1);
    EXPECT_EQ(valor("select count(*) from pdv"), "1");
}

} // namespace
