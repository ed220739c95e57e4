// The demo as a newcomer runs it: the installation scripts/demo.sh makes for scripts/run.sh,
// the built program on an X server of its own, and the keys the README gives: the login, F5,
// the seller, a barcode, F5, cash, "1" to issue the NFC-e, yes to contingency (no authority is
// reachable, the machine counts itself offline), "4" to leave. The note, numbered by the
// server database's test counter, is stored signed in contingency, valid against the schema,
// and its receipt, printed by itself to the PDF printer, carries the note's QR code.
#include "platform/nfe/sefaz.h"
#include "platform/nfe/validacao.h"
#include "programa.h"
#include "testsupport/certificadosteste.h"
#include "testsupport/sefazteste.h"
#include "testsupport/caminhosteste.h"

#include <QFileInfo>
#include <QThread>
#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace {

QByteArray conteudo(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(ProgramaDemo, TheDemoSaleIsIssuedInContingencyAndItsReceiptCarriesTheQrCode)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
    const QString demo = inst.arquivo("demo");
    {
        QProcess script;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert("BALCORA_MODELOS",
                        QFileInfo(InstalacaoTeste::modelo("s.fdb")).absolutePath());
        script.setProcessEnvironment(ambiente);
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start(caminhosteste::fonte(QStringLiteral("scripts/demo.sh")), {demo});
        ASSERT_TRUE(script.waitForFinished(120000));
        ASSERT_EQ(script.exitCode(), 0) << script.readAll().toStdString();
    }
    ServidorX x(1024, 768);
    ASSERT_FALSE(x.display().isEmpty());
    {
        Programa p(demo, x.display());
        ASSERT_TRUE(p.iniciou());
        // no box from the login to the sale
        ASSERT_NO_FATAL_FAILURE(entra(p));
        ASSERT_NO_FATAL_FAILURE(abrevenda(p));
        p.digita("7890000010016");
        p.enter();
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.mostra("totalpagar 18,90"); }, "the coffee"));
        // scripts/screenshot.sh: the README's picture of the sale screen
        if (qEnvironmentVariableIsSet("BALCORA_CAPTURA")) {
            QThread::msleep(500);
            EXPECT_TRUE(p.captura(qEnvironmentVariable("BALCORA_CAPTURA")));
        }
        ASSERT_NO_FATAL_FAILURE(paga(p, "1", "20"));
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.modal() == "fgeranfce"; }, "the emission form"));
        p.digita("1");
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("Internet não foi detectada!"); },
                             "the question of contingency"));
        p.digita("s");
        ASSERT_TRUE(p.espera(
            [&](const Tela &t) {
                return t.modal() == "fgeranfce" && QFileInfo(demo + "/cupom.pdf").size() > 0;
            },
            "the receipt printed"));
        p.digita("4");
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.modal() == "fpdv2"; }, "the idle screen"));
        p.processo().terminate();
        ASSERT_TRUE(p.processo().waitForFinished(15000));
    }
    BancoPrincipal banco(demo + "/duvel.fdb");
    EXPECT_EQ(banco.valor("select tipoemissao||' '||modelo||' '||nronotafe from fec_nota"),
              "CONTIGENCIA 65 1");
    EXPECT_EQ(BancoPrincipal(demo + "/servidor.fdb").valor("select nnotatestenfce from lojas"),
              "1");
    QString nome = banco.valor("select caminhonfe from fec_nota");
    nome.replace(QLatin1String("c:\\duvela\\"), QString(), Qt::CaseInsensitive)
        .replace(u'\\', u'/');
    const QByteArray nota = conteudo(demo + "/" + nome);
    ASSERT_FALSE(nota.isEmpty()) << nome.toStdString();
    const QByteArray ide = nfe::elementoxml(nota, "ide");
    EXPECT_EQ(nfe::textoxml(ide, "tpAmb") + nfe::textoxml(ide, "tpEmis"), "29");
    EXPECT_EQ(nfe::textoxml(nota, "xProd"),
              "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
    EXPECT_EQ(nfe::validaxml(nota, caminhosteste::esquemasfiscais() + "/PL_010_V1.30",
                             QStringLiteral("nfe_v4.00.xsd")),
              QStringList());
    EXPECT_EQ(verificaxmlsec1(nota, conteudo(demo + "/certificado/demo.pem")), QString());
    const QString qr = nfe::textoxml(nota, "qrCode");
    EXPECT_FALSE(qr.isEmpty());
    EXPECT_EQ(qrcodepdf(demo + "/cupom.pdf", inst.arquivo("cupom")), qr);
}
