// The sale issued as a CF-e by the built program in the SAT edition, as a store runs it: the
// demo installation with the SAT library of the tests (a device that issues the CF-e), the
// start-up form put in the SAT edition through the probe before the login; two items, F5, cash
// 50,00; in the emission form keypad 1 sends the sale, keypad 2 prints the extract on the
// receipt printer and keypad 4 leaves. The sale's rows, the stored CF-e and the printed QR code
// are read.
#include "fiscal/sat/extratosat.h"
#include "platform/sat/cfe.h"
#include "programa.h"
#include "testsupport/caminhosteste.h"
#include "testsupport/sefazteste.h"

#include <X11/keysym.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

TEST(Programa, TheSaleIsIssuedAsACFeByKeysAndItsExtractPrintedWithItsQrCode)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
    ASSERT_NO_FATAL_FAILURE(instalademo(inst));
    inst.escreve("confsat.ini", "[SAT]\r\nNomeDLL=" + caminhosteste::falsosat() +
                                    "\r\n"
                                    "[Emit]\r\nCNPJ=11222333000181\r\nIE=111111111111\r\n"
                                    "RegTributario=1\r\n"
                                    "[PosPrinter]\r\nPorta=c:\\duvela\\extrato.prn\r\n");
    // the device keeps its state in a folder of the installation, which this test reads too
    qputenv("BALCORA_FALSOSAT", inst.arquivo("falsosat").toLocal8Bit());
    ServidorX x(1024, 768);
    ASSERT_FALSE(x.display().isEmpty());
    {
        Programa p(inst.pasta(), x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(p.edicaosat());
        ASSERT_NO_FATAL_FAILURE(entra(p));
        ASSERT_NO_FATAL_FAILURE(abrevenda(p));
        ASSERT_NO_FATAL_FAILURE(vendeduasitens(p));
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.modal() == "fpdvsat"; }, "the SAT form"));
        // the numeric keypad's digits, with the keypad on numbers
        p.tecla(XK_Num_Lock);
        p.tecla(XK_KP_1);
        ASSERT_TRUE(p.espera(
            [&](const Tela &) {
                return BancoPrincipal(inst).valor("select situacaonfe from fec_nota") ==
                       "NFe Aceita";
            },
            "the CF-e recorded"));
        p.tecla(XK_KP_2);
        ASSERT_TRUE(
            p.espera([&](const Tela &) { return QFile::exists(inst.arquivo("extrato.prn")); },
                     "the printed extract"));
        p.tecla(XK_KP_4);
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.modal() == "fpdv2"; }, "the idle screen"));
        p.processo().terminate();
        ASSERT_TRUE(p.processo().waitForFinished(15000));
    }
    BancoPrincipal banco(inst);
    EXPECT_EQ(banco.valor("select modelo||' '||situacaonfe||' '||tipoemissao from fec_nota"),
              "59 NFe Aceita NORMAL");
    const QString id = banco.valor("select idnotafe from fec_nota");
    ASSERT_TRUE(id.startsWith(QLatin1String("CFe"))) << id.toStdString();
    EXPECT_EQ(id.size(), 47);
    EXPECT_TRUE(sat::chavecfevalida(id.mid(3))) << id.toStdString();
    QString nome = banco.valor("select caminhonfe from fec_nota");
    nome.replace(QLatin1String("c:\\duvela\\"), QString()).replace(u'\\', u'/');
    ASSERT_TRUE(QFile::exists(inst.arquivo(nome))) << nome.toStdString();
    const sat::DocumentoCFe cfe = sat::DocumentoCFe::learquivo(inst.arquivo(nome));
    EXPECT_EQ(cfe.Id, id);
    EXPECT_EQ(banco.valor("select nronotafe from fec_nota"), QString::number(cfe.nCFe.toInt()));
    EXPECT_EQ(banco.valor("select nronotafe from fec_saidas"), QString::number(cfe.nCFe.toInt()));
    EXPECT_EQ(banco.valor("select fechoupdv||' '||numerovenda from flags"), "SIM 0");
    EXPECT_EQ(banco.valor("select sinctrafego from fec_saidas"), "SIM");
    // the extract's QR code is the device's
    QFile extrato(inst.arquivo("extrato.prn"));
    ASSERT_TRUE(extrato.open(QIODevice::ReadOnly));
    EXPECT_EQ(qrcodeimpresso(extrato.readAll(), inst.arquivo("qr.png")),
              extratosat::textoqrcode(cfe));
    // one CF-e issued by the device
    void *h = dlopen(caminhosteste::falsosat().constData(), RTLD_NOW);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(reinterpret_cast<int (*)()>(dlsym(h, "falsosat_emitidos"))(), 1);
    dlclose(h);
}
