// The sale issued as an NFC-e by the built program, as a store runs it: the demo installation
// in production with its A1 certificate, the authority's stand-in on loopback authorising,
// the emission starting by itself (PARAM145); the operator prints the receipt with "2" and
// leaves with "4". The stored note, the authority's protocol and the printed QR code are read.
#include "platform/nfe/sefaz.h"
#include "platform/nfe/validacao.h"
#include "programa.h"
#include "testsupport/caminhosteste.h"
#include "testsupport/certificadosteste.h"
#include "testsupport/sefazteste.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace {

// "4" leaves the emission form for the idle screen, and the program is closed.
void encerra(Programa &p)
{
    p.digita("4");
    ASSERT_TRUE(p.espera([](const Tela &t) { return t.modal() == "fpdv2"; }, "the idle screen"));
    p.processo().terminate();
    ASSERT_TRUE(p.processo().waitForFinished(15000));
}

} // namespace

TEST(Programa, TheSaleIsIssuedAuthorisedAndPrintedWithItsQrCode)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    Emissao e;
    ASSERT_NO_FATAL_FAILURE(e.prepara());
    const InstalacaoTeste &inst = e.inst;
    SefazTeste &sefaz = e.sefaz;
    {
        Programa p(inst.pasta(), e.x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(entra(p));
        ASSERT_NO_FATAL_FAILURE(abrevenda(p));
        ASSERT_NO_FATAL_FAILURE(vendeduasitens(p));
        // the form sends by itself and shows the authorisation
        ASSERT_NO_FATAL_FAILURE(esperaaceita(p, "the authorised note"));
        p.digita("2");
        ASSERT_TRUE(p.espera([&](const Tela &) { return QFile::exists(inst.arquivo("nfce.txt")); },
                             "the printed receipt"));
        ASSERT_NO_FATAL_FAILURE(encerra(p));
    }
    BancoPrincipal banco(inst);
    EXPECT_EQ(banco.valor("select situacaonfe||' '||modelo||' '||nronotafe from fec_nota"),
              "NFe Aceita 65 1");
    EXPECT_EQ(banco.valor("select ultimanotamod65 from lojas"), "1");
    const QString chave = banco.valor("select idnotafe from fec_nota").trimmed();
    ASSERT_EQ(sefaz.notas().size(), 1u);
    EXPECT_EQ(chave, sefaz.notas()[0].chave);
    EXPECT_EQ(banco.valor("select nprotocolo from fec_nota").trimmed(), sefaz.notas()[0].nProt);
    EXPECT_EQ(banco.valor("select fechoupdv||' '||numerovenda from flags"), "SIM 0");
    EXPECT_EQ(banco.valor("select sinctrafego from fec_saidas"), "SIM");
    QString nome = banco.valor("select caminhonfe from fec_nota").trimmed();
    nome.replace(QLatin1String("c:\\duvela\\"), QString()).replace(u'\\', u'/');
    QFile f(inst.arquivo(nome));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << nome.toStdString();
    const QByteArray proc = f.readAll();
    EXPECT_EQ(nfe::validaxml(proc, caminhosteste::esquemasfiscais() + "/PL_010_V1.30",
                             QStringLiteral("procNFe_v4.00.xsd")),
              QStringList());
    EXPECT_EQ(verificaxmlsec1(nfe::elementoxml(proc, "NFe"), sefaz.autoridade()), QString());
    QFile impresso(inst.arquivo("nfce.txt"));
    ASSERT_TRUE(impresso.open(QIODevice::ReadOnly));
    EXPECT_EQ(qrcodeimpresso(impresso.readAll(), inst.arquivo("qr.png")),
              nfe::textoxml(proc, "qrCode"));
}

// The till killed once the authority has accepted the note of a paid sale, before its answer
// came back: started again, F5 opens the sale screen, which asks the authority for the stored
// note by its key and closes the sale with it; nothing is sold again, and the next sale takes
// the next number.
TEST(Programa, AnEmissionKilledAfterTheAuthorityAcceptedIsFinishedWithThatNoteAtTheRestart)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    Emissao e;
    ASSERT_NO_FATAL_FAILURE(e.prepara());
    const InstalacaoTeste &inst = e.inst;
    SefazTeste &sefaz = e.sefaz;
    SefazTeste::Comportamento segura;
    segura.tipo = SefazTeste::Tipo::AutorizaEsgota;
    sefaz.proxima(QStringLiteral("autorizacao"), segura);
    {
        Programa p(inst.pasta(), e.x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(entra(p));
        ASSERT_NO_FATAL_FAILURE(abrevenda(p));
        ASSERT_NO_FATAL_FAILURE(vendeduasitens(p));
        ASSERT_TRUE(p.espera([&](const Tela &) { return sefaz.notas().size() == 1; },
                             "the note accepted by the authority"));
        p.processo().kill();
        ASSERT_TRUE(p.processo().waitForFinished(15000));
    }
    const SefazTeste::Nota primeira = sefaz.notas().at(0);
    {
        Programa p(inst.pasta(), e.x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(entra(p));
        ASSERT_NO_FATAL_FAILURE(escolhevendedor(p));
        // the sale's own note, found at the authority by its key
        ASSERT_NO_FATAL_FAILURE(esperaaceita(p, "the stored note authorised"));
        p.digita("4");
        ASSERT_TRUE(p.esperafoco("tcodigo", "fbalcora1"));
        EXPECT_FALSE(p.tela().mostra("CAFE TORRADO 500G"));
        ASSERT_NO_FATAL_FAILURE(vendeduasitens(p));
        ASSERT_NO_FATAL_FAILURE(esperaaceita(p, "the next sale's note authorised"));
        ASSERT_NO_FATAL_FAILURE(encerra(p));
    }
    const auto notas = sefaz.notas();
    ASSERT_EQ(notas.size(), 2u);
    EXPECT_EQ(notas[0].numero, 1);
    EXPECT_EQ(notas[1].numero, 2);
    BancoPrincipal banco(inst);
    EXPECT_EQ(banco.valor("select count(*) from fec_saidas"), "2");
    EXPECT_EQ(banco.valor("select count(*) from fec_nota where situacaonfe='NFe Aceita'"), "2");
    EXPECT_EQ(banco.valor("select idnotafe from fec_nota where nronotafe=1"), primeira.chave);
    EXPECT_EQ(banco.valor("select nprotocolo from fec_nota where nronotafe=1"), primeira.nProt);
    EXPECT_EQ(banco.valor("select idnotafe from fec_nota where nronotafe=2"), notas[1].chave);
    EXPECT_EQ(banco.valor("select ultimanotamod65 from lojas"), "2");
    EXPECT_EQ(banco.valor("select fechoupdv||' '||numerovenda from flags"), "SIM 0");
    // each sale's two items once
    EXPECT_EQ(banco.valor("select count(*) from saidas"), "4");
}

// The authority takes the note for later processing and answers it a few seconds on: the
// operator's "4", typed while the form is sending it, is kept and leaves the form once the
// note is authorised; the idle screen comes without another key.
TEST(Programa, AFourTypedWhileTheNoteIsSentLeavesTheFormOnceItIsAuthorised)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    Emissao e;
    ASSERT_NO_FATAL_FAILURE(e.prepara());
    SefazTeste::Comportamento lote;
    lote.tipo = SefazTeste::Tipo::Assincrono;
    lote.processamentos = 2;
    e.sefaz.proxima(QStringLiteral("autorizacao"), lote);
    {
        Programa p(e.inst.pasta(), e.x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(entra(p));
        ASSERT_NO_FATAL_FAILURE(abrevenda(p));
        ASSERT_NO_FATAL_FAILURE(vendeduasitens(p));
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("Transmitindo"); },
                             "the note being sent"));
        p.digita("4");
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.modal() == "fpdv2"; },
                             "the idle screen, once the note is authorised"));
        p.processo().terminate();
        ASSERT_TRUE(p.processo().waitForFinished(15000));
    }
    BancoPrincipal banco(e.inst);
    EXPECT_EQ(banco.valor("select situacaonfe||' '||nronotafe from fec_nota"), "NFe Aceita 1");
    EXPECT_EQ(banco.valor("select fechoupdv||' '||numerovenda from flags"), "SIM 0");
}
