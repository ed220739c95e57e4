// More of the authority's answers and of the receipt: an answer 103 followed by the receipt's
// result, the 15-second offer of contingency after a rejection, the receipt as a PDF page.
#include "apoioemissao.h"

#include "arquivosfiscais.h"
#include "core/entrada.h"
#include "platform/nfe/assinatura.h"
#include "platform/printer/servicoimpressao.h"
#include "testsupport/armazemteste.h"
#include "testsupport/formularioinicialteste.h"
#include "testsupport/teclasnotempo.h"

#include <QElapsedTimer>

using namespace apoioemissao;

TEST(RespostasNFCe, AnAnswer103IsFollowedByItsReceiptUntilProcessed)
{
    Emissora loja;
    const int numven = Emissora::duasvendas();
    loja.sefaz.proxima(QStringLiteral("autorizacao"),
                       {SefazTeste::Tipo::Assincrono, 0, {}, 2}); // 105 twice, then 104
    Tfgeranfce f;
    gera(f, numven);
    EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
    EXPECT_EQ(loja.sefaz.corpos(QStringLiteral("retautorizacao")).size(), 3u);
    EXPECT_FALSE(campo(numven, "nrecibo").isEmpty());
    f.bsairClick();
}

TEST(RespostasNFCe, TheOfferAfterARejectionIssuesTheSameNumberInContingency)
{
    Emissora loja;
    const int numven = Emissora::duasvendas();
    loja.sefaz.proxima(
        QStringLiteral("autorizacao"),
        {SefazTeste::Tipo::Rejeita, 999, QStringLiteral("Rejeição: Erro não catalogado")});
    {
        Tfgeranfce f;
        gera(f, numven);
        EXPECT_EQ(campo(numven, "situacaonfe"), "NFe com Erro");
        EXPECT_EQ(f.painel->text(), "Emissão de cupom NFC-e");
        EXPECT_TRUE(f.tempocontigencia->isActive());
        loja.roteiro.responde(true);
        f.tempocontigenciaTimer();
        // the offer names the authority's reason, not a lost connection
        EXPECT_EQ(loja.roteiro.textos().back(),
                  "A SEFAZ não autorizou a NFC-e: 999 Rejeição: Erro não catalogado! Deseja "
                  "entrar em modo contigência? ");
        EXPECT_EQ(campo(numven, "tipoemissao"), "CONTIGENCIA");
        EXPECT_EQ(nfe::textoxml(arquivo(campo(numven, "caminhonfe")), "nNF"), "78");
        EXPECT_TRUE(f.bimprime->isEnabled());
        f.tempocontigenciaTimer(); // on already: no question, the timer stops
        EXPECT_FALSE(f.tempocontigencia->isActive());
        f.bsairClick();
    }
    EXPECT_TRUE(geral->modocontigencianfce); // the operator's choice outlives the form
    EXPECT_EQ(valor(QStringLiteral("select ultimanotamod65 from lojas")), "78");
}

// A sale recorded with a few digits for its buyer's document (typed in the identification and
// left behind): the note goes to the anonymous consumer and is authorised, where the document
// would have it refused by the authority's schema.
TEST(RespostasNFCe, ADocumentThatIsNeitherCpfNorCnpjNeverReachesTheNote)
{
    Emissora loja;
    const int numven = venda({{"1", {}}, {"2", {}}}, {{1, "20"}}, {{"cnpj_cpf", "'14'"}});
    {
        Tfgeranfce f;
        gera(f, numven);
        f.bsairClick();
    }
    EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita") << s(campo(numven, "retornosefaz"));
    ASSERT_EQ(loja.sefaz.nfesrecebidas().size(), 1u);
    const QByteArray dest = nfe::elementoxml(loja.sefaz.nfesrecebidas()[0], "dest");
    EXPECT_TRUE(nfe::elementoxml(dest, "CPF").isEmpty()) << dest.toStdString();
    EXPECT_TRUE(nfe::elementoxml(dest, "CNPJ").isEmpty()) << dest.toStdString();
}

TEST(RespostasNFCe, TheReceiptPageOfAPdfPrinterCarriesTheQrCode)
{
    Emissora loja;
    const QString pdf = loja.inst.arquivo(QStringLiteral("nfce.pdf"));
    ImpressaoSistema pdfs([&] { return QMap<QString, QString>{{QStringLiteral("NFCE"), pdf}}; });
    defineservicoimpressao(&pdfs);
    sql(QStringLiteral("update param2 set impressoranfce='NFCE' where codigo=1"));
    geral->clientparam2.open();
    const int numven = Emissora::duasvendas();
    {
        Tfgeranfce f;
        gera(f, numven);
        ASSERT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
        QTest::keyClick(&f, Qt::Key_3); // the summary: no items
        f.bsairClick();
    }
    defineservicoimpressao(nullptr);
    ASSERT_TRUE(QFile::exists(pdf));
    const QString t = textopdf(pdf);
    EXPECT_TRUE(t.contains(QLatin1String("Valor a Pagar R$"))) << s(t);
    EXPECT_FALSE(t.contains(QLatin1String("PRODUTO 1"))) << s(t);
    EXPECT_EQ(qrcodepdf(pdf, loja.inst.arquivo(QStringLiteral("pagina"))),
              nfe::textoxml(arquivo(campo(numven, "caminhonfe")), "qrCode"));
}

TEST(RespostasNFCe, ANoteKeptInTheBucketSaysS3OnlyOnceItsCopyCameBack)
{
    Emissora loja;
    Loja::loja(QStringLiteral("nfepastaremota='S3'"));
    Emissora::escpos();
    {
        // no bucket configured: the copy cannot be made and the local file stays the reference
        const int numven = Emissora::duasvendas();
        Tfgeranfce f;
        gera(f, numven);
        EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
        EXPECT_TRUE(campo(numven, "caminhonfe").endsWith(QLatin1String("-nfe.xml")));
        EXPECT_EQ(campo(numven, "gravouxmlservidor"), "");
        f.bsairClick();
    }
    if (qEnvironmentVariableIsEmpty("BALCORA_S3_ENDERECO")) GTEST_SKIP() << "no object store";
    loja.inst.escreve(
        QStringLiteral("servicos.ini"),
        "[SERVICOS]\r\ntesteinternet=" + loja.internet.url(QStringLiteral("/")) +
            "\r\n[BUCKET]\r\nendereco=" + qEnvironmentVariable("BALCORA_S3_ENDERECO") +
            "\r\nchaveacesso=" + qEnvironmentVariable("BALCORA_S3_CHAVE") +
            "\r\nchavesecreta=" + qEnvironmentVariable("BALCORA_S3_SEGREDO") + "\r\n");
    const int numven = Emissora::duasvendas();
    Tfgeranfce f;
    gera(f, numven);
    EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
    EXPECT_EQ(campo(numven, "caminhonfe"), "S3");
    EXPECT_EQ(campo(numven, "gravouxmlservidor"), "SIM");
    // printed from the copy fetched back
    QFile::remove(loja.inst.arquivo(QStringLiteral("nfce.prn")));
    QTest::keyClick(&f, Qt::Key_2);
    EXPECT_TRUE(loja.impresso().contains("DANFE NFC-e"));
    f.bsairClick();
    // its cancellation event goes to the bucket too, and says so once it is there
    cancela(loja.roteiro, numven);
    EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Cancelada");
    EXPECT_EQ(campo(numven, "caminhonfecancelamento"), "S3");
    EXPECT_TRUE(
        armazem()
            .baixa(QStringLiteral("morzan-xml"),
                   "11222333000181/110111" + campo(numven, "idnotafe") + "01-proceventonfe.xml")
            .ok);
}

// A store that answers every request with a page of its own, or says nothing: the note's copy
// is not there, so the note keeps its local name for the resend, and the silent store holds
// the form no longer than the copy's time, awaited beside it with the seconds counted.
TEST(RespostasNFCe, ABucketThatDoesNotGiveTheNoteBackKeepsTheLocalName)
{
    Emissora loja;
    Loja::loja(QStringLiteral("nfepastaremota='S3'"));
    Emissora::escpos();
    ServidorHttp qualquer;
    for (const char *metodo : {"PUT", "GET"})
        qualquer.responde(QLatin1String(metodo), QStringLiteral("*"), 200,
                          "<html><body>Bem-vindo</body></html>", "text/html");
    ServidorMudo mudo;
    const QString enderecos[] = {qualquer.url(),
                                 QStringLiteral("http://127.0.0.1:%1").arg(mudo.porta())};
    for (const QString &endereco : enderecos) {
        SCOPED_TRACE(endereco.toStdString());
        loja.inst.escreve(QStringLiteral("servicos.ini"),
                          "[SERVICOS]\r\ntesteinternet=" + loja.internet.url(QStringLiteral("/")) +
                              "\r\n[BUCKET]\r\nendereco=" + endereco +
                              "\r\nchaveacesso=CHAVE\r\nchavesecreta=SEGREDO\r\n");
        const int numven = Emissora::duasvendas();
        Tfgeranfce f;
        QElapsedTimer relogio;
        relogio.start();
        gera(f, numven);
        // the copy's limit is 30 s of the till's clock, here never under 5 s of the wall
        EXPECT_LT(relogio.elapsed(), 30000);
        EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
        EXPECT_TRUE(campo(numven, "caminhonfe").endsWith(QLatin1String("-nfe.xml")));
        EXPECT_EQ(campo(numven, "gravouxmlservidor"), "");
        QStringList vistos;
        for (const QString &t : loja.roteiro.aguardes())
            if (t.startsWith(QLatin1String("Copiando a nota para o Bucket... ")) &&
                !vistos.contains(t))
                vistos << t;
        if (endereco == enderecos[1]) {
            EXPECT_GE(vistos.size(), 3);
        }
        f.bsairClick();
    }
    EXPECT_GE(qualquer.recebidas().size(), 2u);
}

TEST(RespostasNFCe, AnEventTheBucketDoesNotTakeKeepsItsLocalName)
{
    Emissora loja;
    Emissora::escpos();
    const int numven = Emissora::duasvendas();
    {
        Tfgeranfce f;
        gera(f, numven);
        ASSERT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
        f.bsairClick();
    }
    // the note is in the bucket, which gives it back but takes nothing more
    const QString chave = campo(numven, "idnotafe");
    const QString pasta = QStringLiteral("/morzan-xml/11222333000181/");
    ServidorHttp bucket;
    bucket.responde(QStringLiteral("GET"), pasta + chave + "-procnfe.xml", 200,
                    arquivo(campo(numven, "caminhonfe")), "text/xml");
    const QString evento = "110111" + chave + "01-proceventonfe.xml";
    bucket.responde(QStringLiteral("PUT"), pasta + evento, 500,
                    "<Error><Code>InternalError</Code></Error>", "application/xml");
    loja.inst.escreve(QStringLiteral("servicos.ini"),
                      "[SERVICOS]\r\ntesteinternet=" + loja.internet.url(QStringLiteral("/")) +
                          "\r\n[BUCKET]\r\nendereco=" + bucket.url() +
                          "\r\nchaveacesso=CHAVE\r\nchavesecreta=SEGREDO\r\n");
    Loja::loja(QStringLiteral("nfepastaremota='S3'"));
    sql("update fec_nota set caminhonfe='S3' where numero=" + N(numven));
    cancela(loja.roteiro, numven);
    EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Cancelada");
    EXPECT_EQ(campo(numven, "caminhonfecancelamento"),
              "c:\\duvela\\nfe\\eventos\\110111" + chave + "01-procEventoNFe.xml");
    EXPECT_FALSE(arquivo(campo(numven, "caminhonfecancelamento")).isEmpty());
    const auto recebidas = bucket.recebidas();
    EXPECT_EQ(std::count_if(recebidas.begin(), recebidas.end(),
                            [](const ServidorHttp::Recebida &r) { return r.metodo == "PUT"; }),
              3);
}

TEST(RespostasNFCe, AContingencyNoteRefusedAs539IsSettledByTheNoteTheAuthorityHolds)
{
    // the first note reached the authority, but its answer was lost: the sale went on in
    // contingency under the same number, with another key
    Emissora loja;
    Loja::parametro(QStringLiteral("param174"), true);
    const int numven = Emissora::duasvendas();
    loja.sefaz.proxima(QStringLiteral("autorizacao"), {SefazTeste::Tipo::AutorizaEsgota, 0, {}, 1});
    {
        Tfgeranfce f;
        gera(f, numven);
        EXPECT_EQ(campo(numven, "tipoemissao"), "CONTIGENCIA");
        f.bsairClick();
    }
    ASSERT_EQ(loja.sefaz.notas().size(), 1u);
    const QString autorizada = loja.sefaz.notas()[0].chave;
    EXPECT_NE(campo(numven, "idnotafe"), autorizada);
    {
        Tfgeranfce f;
        f.enviacontigencia = true;
        gera(f, numven);
        f.bsairClick();
    }
    // the authority's 539 names the key it holds; that note, stored here, is the sale's
    EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
    EXPECT_EQ(campo(numven, "idnotafe"), autorizada);
    EXPECT_TRUE(campo(numven, "caminhonfe").endsWith(autorizada + "-nfe.xml"));
    EXPECT_EQ(campo(numven, "tipoemissao"), "NORMAL");
    EXPECT_EQ(campo(numven, "nprotocolo"), loja.sefaz.notas()[0].nProt);
    EXPECT_EQ(loja.sefaz.notas().size(), 1u);
    EXPECT_EQ(nfe::validaxml(arquivo(campo(numven, "caminhonfe")), esquemas(),
                             QStringLiteral("procNFe_v4.00.xsd")),
              QStringList());
}

namespace {

// The first element `nome` of a note with `texto` for its text.
QByteArray trocaelemento(const QByteArray &xml, const QByteArray &nome, const QByteArray &texto)
{
    const QByteArray e = nfe::elementoxml(xml, nome);
    QByteArray r = xml;
    return e.isEmpty()
               ? r
               : r.replace(r.indexOf(e), e.size(), "<" + nome + ">" + texto + "</" + nome + ">");
}

} // namespace

// A 539 names the note the authority holds under the sale's number. Its file here settles the
// sale only when it is this sale's earlier attempt: a note of another environment, total, item
// or sale (another key's numeric code) under that number is another sale's. Each case changes
// one element of the stored file, so that the comparison meets every part of it; the case a
// store meets, two genuine sales under one number, follows. The rejection is then recorded as
// any other, and the sale keeps its own note.
TEST(RespostasNFCe, A539IsSettledOnlyByThisSalesOwnEarlierAttempt)
{
    const struct
    {
        const char *caso;
        QByteArray elemento, texto;
    } casos[] = {
        {"another environment", "tpAmb", "2"},
        {"another total", "vNF", "30.00"},
        {"another quantity of an item", "qCom", "2.0000"},
        {"another product", "cProd", "3"},
        {"another sale's numeric code", "cNF", "{cNF}"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        Emissora loja;
        Loja::parametro(QStringLiteral("param174"), true);
        const int numven = Emissora::duasvendas();
        // the first attempt reached the authority, its answer lost: the sale went on in
        // contingency under the same number
        loja.sefaz.proxima(QStringLiteral("autorizacao"),
                           {SefazTeste::Tipo::AutorizaEsgota, 0, {}, 1});
        {
            Tfgeranfce f;
            gera(f, numven);
            f.bsairClick();
        }
        ASSERT_EQ(loja.sefaz.notas().size(), 1u);
        const QString outra = loja.sefaz.notas()[0].chave;
        const QString local = notavalidalocal(outra);
        ASSERT_FALSE(local.isEmpty());
        QByteArray texto = c.texto;
        if (texto == "{cNF}") {
            const QString cnf = nfe::textoxml(arquivo(local), "cNF");
            texto = cnf == QLatin1String("12345678") ? "87654321" : "12345678";
        }
        const QByteArray mudada = trocaelemento(arquivo(local), c.elemento, texto);
        ASSERT_NE(mudada, arquivo(local));
        {
            QFile f(local);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(mudada) == mudada.size());
        }
        Loja::parametro(QStringLiteral("param174"), false); // the rejection left as it came
        const QString propria = campo(numven, "idnotafe");
        const QString caminhonfe = campo(numven, "caminhonfe");
        {
            Tfgeranfce f;
            f.enviacontigencia = true;
            gera(f, numven);
            EXPECT_TRUE(f.memoerrotransmitir->toPlainText().contains(
                "A nota " + outra + " guardada neste caixa é de outra venda"))
                << s(f.memoerrotransmitir->toPlainText());
            // recorded as the rejection it is, the offer of contingency on its way
            EXPECT_TRUE(f.tempocontigencia->isActive());
            f.bsairClick();
        }
        EXPECT_EQ(campo(numven, "situacaonfe"), "NFe com Erro");
        EXPECT_TRUE(campo(numven, "retornosefaz")
                        .startsWith("539 Rejeição: Duplicidade de NF-e com diferença na Chave de "
                                    "Acesso [chNFe:" +
                                    outra + "]"))
            << s(campo(numven, "retornosefaz"));
        EXPECT_EQ(campo(numven, "idnotafe"), propria);
        EXPECT_EQ(campo(numven, "caminhonfe"), caminhonfe);
        EXPECT_EQ(campo(numven, "tipoemissao"), "CONTIGENCIA");
        EXPECT_EQ(campo(numven, "nprotocolo"), "");
        EXPECT_FALSE(geral->notaaceita);
        EXPECT_TRUE(arquivo(local) == mudada); // the other note's file is not made this sale's
        EXPECT_EQ(loja.sefaz.notas().size(), 1u);
    }
}

// The authority keeps its environments apart: the series of production starts again at 1
// after homologation's note 1, and that production note is authorised as its own; the
// homologation sale keeps its note, untouched.
TEST(RespostasNFCe, ProductionNumbersItsSeriesApartFromHomologation)
{
    Emissora loja;
    loja.homologacao();
    const int teste = Emissora::duasvendas();
    {
        Tfgeranfce f;
        gera(f, teste);
        f.bsairClick();
    }
    ASSERT_EQ(campo(teste, "situacaonfe"), "NFe Aceita");
    ASSERT_EQ(campo(teste, "nronotafe"), "1");
    const QString chaveteste = campo(teste, "idnotafe");
    const QByteArray notateste = arquivo(campo(teste, "caminhonfe"));
    ASSERT_EQ(nfe::textoxml(notateste, "tpAmb"), "2");
    Loja::loja(QStringLiteral("nfetipoambiente=1, ultimanotamod65=0"));
    const int numven = Emissora::duasvendas();
    {
        Tfgeranfce f;
        gera(f, numven);
        f.bsairClick();
    }
    EXPECT_EQ(campo(numven, "nronotafe"), "1");
    EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
    EXPECT_EQ(nfe::textoxml(arquivo(campo(numven, "caminhonfe")), "tpAmb"), "1");
    EXPECT_EQ(loja.sefaz.notas().size(), 2u);
    EXPECT_EQ(campo(teste, "idnotafe"), chaveteste);
    EXPECT_TRUE(arquivo(campo(teste, "caminhonfe")) == notateste);
}

// The 539 a store meets: the main database restored from a copy taken before a sale whose
// note the authority authorised (its file stays in the notes' folder) puts the counter back,
// and the next sale takes that number again. The authority names the earlier note, which is
// another sale's: the refusal is recorded and told, never that note taken for this sale, and
// every retry meets it again while the sale keeps its number.
TEST(RespostasNFCe, ANumberARestoreGaveAgainIsRefusedAs539AndNotTakenForTheEarlierNote)
{
    Emissora loja;
    const QString banco = loja.inst.arquivo(QStringLiteral("duvel.fdb"));
    const QString copia = loja.inst.arquivo(QStringLiteral("copia.fdb"));
    const auto solta = [] {
        geral->conexao.desconecta();
        geral->pdv.desconecta();
    };
    solta();
    ASSERT_TRUE(QFile::copy(banco, copia));
    Loja::abrelojas();
    const int primeira = vendaemitida();
    ASSERT_EQ(campo(primeira, "situacaonfe"), "NFe Aceita");
    ASSERT_EQ(campo(primeira, "nronotafe"), "78");
    const QString anterior = campo(primeira, "idnotafe");
    const QByteArray notaanterior = arquivo(campo(primeira, "caminhonfe"));
    // the restore
    solta();
    ASSERT_TRUE(QFile::remove(banco) && QFile::copy(copia, banco));
    Loja::abrelojas();
    ASSERT_EQ(valor(QStringLiteral("select ultimanotamod65 from lojas")), "77");
    const int numven = Emissora::duasvendas();
    for (int tentativa = 1; tentativa <= 2; ++tentativa) {
        SCOPED_TRACE(tentativa);
        Tfgeranfce f;
        gera(f, numven);
        EXPECT_TRUE(f.memoerrotransmitir->toPlainText().contains(
            "A nota " + anterior + " guardada neste caixa é de outra venda"))
            << s(f.memoerrotransmitir->toPlainText());
        loja.roteiro.responde(false);
        f.tempocontigenciaTimer();
        EXPECT_TRUE(loja.roteiro.textos().back().startsWith(
            "A SEFAZ não autorizou a NFC-e: 539 Rejeição: Duplicidade de NF-e com diferença na "
            "Chave de Acesso [chNFe:" +
            anterior + "]"))
            << s(loja.roteiro.textos().back());
        f.bsairClick();
        EXPECT_EQ(campo(numven, "situacaonfe"), "NFe com Erro");
        EXPECT_EQ(campo(numven, "nronotafe"), "78");
        EXPECT_NE(campo(numven, "idnotafe"), anterior);
        EXPECT_EQ(campo(numven, "nprotocolo"), "");
        EXPECT_FALSE(geral->notaaceita);
    }
    EXPECT_TRUE(arquivo(notavalidalocal(anterior)) == notaanterior);
    EXPECT_EQ(loja.sefaz.notas().size(), 1u);
    // the way out the store's guide gives: the sale's number freed, the note issued anew under
    // the counter's next number
    sql("update fec_nota set nronotafe=0, caminhonfe=null, idnotafe=null, "
        "contadordeconsultas=0, situacaonfe=null, retornosefaz=null, tipoemissao=null where "
        "numero=" +
        N(numven));
    sql("update fec_saidas set nronotafe=0 where numero=" + N(numven));
    {
        Tfgeranfce f;
        gera(f, numven);
        f.bsairClick();
    }
    EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
    EXPECT_EQ(campo(numven, "nronotafe"), "79");
    EXPECT_EQ(loja.sefaz.notas().size(), 2u);
}

TEST(RespostasNFCe, TheStandInsAnswersAreTheAuthoritysLayouts)
{
    Emissora loja;
    const int numven = Emissora::duasvendas();
    Tfgeranfce f;
    gera(f, numven);
    ASSERT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
    const QByteArray nota = nfe::elementoxml(arquivo(campo(numven, "caminhonfe")), "NFe");
    nfe::ClienteSefaz cliente = f.clientesefaz();
    cliente.tentativasrecibo = 1;
    const auto valida = [](const QByteArray &resposta, const QByteArray &raiz,
                           const char *esquema) {
        return nfe::validaxml(pedido(resposta, raiz), esquemas(), QString::fromLatin1(esquema));
    };
    const nfe::RetornoSefaz duplicada = cliente.autoriza(nota);
    EXPECT_EQ(duplicada.protocolo.cStat, 204);
    EXPECT_EQ(valida(duplicada.xml, "retEnviNFe", "retEnviNFe_v4.00.xsd"), QStringList());
    loja.sefaz.proxima(QStringLiteral("autorizacao"), {SefazTeste::Tipo::Assincrono, 0, {}, 5});
    const nfe::RetornoSefaz recibo = cliente.autoriza(nota);
    EXPECT_EQ(recibo.cStat, 103);
    EXPECT_EQ(valida(loja.sefaz.corpos(QStringLiteral("retautorizacao")).back(), "consReciNFe",
                     "consReciNFe_v4.00.xsd"),
              QStringList());
    const nfe::RetornoSefaz consulta = cliente.consultaprotocolo(campo(numven, "idnotafe"));
    EXPECT_EQ(consulta.cStat, 100);
    EXPECT_EQ(valida(consulta.xml, "retConsSitNFe", "retConsSitNFe_v4.00.xsd"), QStringList());
    EXPECT_EQ(valida(loja.sefaz.corpos(QStringLiteral("consulta")).back(), "consSitNFe",
                     "consSitNFe_v4.00.xsd"),
              QStringList());
    // a key out of a row is text of its element in the request, whatever it holds
    try {
        (void)cliente.consultaprotocolo(QStringLiteral("3526&<x>"));
    } catch (const std::exception &) {
    }
    EXPECT_TRUE(loja.sefaz.corpos(QStringLiteral("consulta"))
                    .back()
                    .contains("<chNFe>3526&amp;&lt;x&gt;</chNFe>"));
    const nfe::RetornoSefaz desconhecida =
        cliente.consultaprotocolo(QStringLiteral("35261211222333000181650010000009991000009990"));
    EXPECT_EQ(desconhecida.cStat, 217);
    EXPECT_EQ(valida(desconhecida.xml, "retConsSitNFe", "retConsSitNFe_v4.00.xsd"), QStringList());
    const nfe::RetornoSefaz status = cliente.statusservico();
    EXPECT_EQ(status.cStat, 107);
    EXPECT_EQ(valida(status.xml, "retConsStatServ", "retConsStatServ_v4.00.xsd"), QStringList());
    EXPECT_EQ(valida(loja.sefaz.corpos(QStringLiteral("status")).back(), "consStatServ",
                     "consStatServ_v4.00.xsd"),
              QStringList());
    const QByteArray evento =
        nfe::assinaelemento(nfe::escreveeventocancelamento(
                                campo(numven, "idnotafe"), 1, QStringLiteral("11222333000181"),
                                campo(numven, "nprotocolo"),
                                QStringLiteral("Cancelamento de venda efetuada"),
                                QDateTime::currentDateTime()),
                            "infEvento", f.e().ACBrNFe1.certificado())
            .xml;
    const nfe::RetornoSefaz cancelado = cliente.enviaevento(evento);
    EXPECT_EQ(cancelado.protocolo.cStat, 135);
    EXPECT_EQ(valida(cancelado.xml, "retEnvEvento", "retEnvEventoCancNFe_v1.00.xsd"),
              QStringList());
    EXPECT_EQ(nfe::validaxml(nfe::montaprocevento(evento, cancelado.protocolo.xml), esquemas(),
                             QStringLiteral("procEventoCancNFe_v1.00.xsd")),
              QStringList());
    f.bsairClick();
}

// The service's status as the form asks it: in operation only when the authority says so
// (its text compared without accents or case); a service stopped or an authority that answers
// a fault is not, and either way the offer of contingency is on its way.
TEST(RespostasNFCe, TheServiceIsInOperationOnlyWhenTheAuthoritySaysSo)
{
    struct Caso
    {
        SefazTeste::Comportamento resposta;
        bool emoperacao;
        const char *texto; // in the status memo
    };
    const Caso casos[] = {
        {{SefazTeste::Tipo::Autoriza, 0, {}}, true, "Serviço em Operação"},
        {{SefazTeste::Tipo::Rejeita, 108,
          QStringLiteral("Serviço Paralisado Momentaneamente (curto prazo)")},
         false,
         "Serviço Paralisado Momentaneamente (curto prazo)"},
        {{SefazTeste::Tipo::Falha, 0, QStringLiteral("Servidor em manutenção")},
         false,
         "Servidor em manutenção"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        Emissora loja;
        loja.sefaz.proxima(QStringLiteral("status"), c.resposta);
        Tfgeranfce f;
        f.e().lerconfiguracao();
        EXPECT_EQ(f.verificastatus(), c.emoperacao);
        EXPECT_TRUE(f.mstatus->toPlainText().contains(QString::fromUtf8(c.texto)))
            << s(f.mstatus->toPlainText());
        EXPECT_FALSE(f.mstatus->toPlainText().contains(QStringLiteral("Verificando serviço")));
        EXPECT_TRUE(f.tempocontigencia->isActive());
        EXPECT_EQ(loja.sefaz.corpos(QStringLiteral("status")).size(), 1u);
    }
}

namespace {

// Answers as the script says, but first does what the operator's fingers and the form's
// timers do while the question of a call waits on the screen.
class Intrometido : public MensageiroRoteiro
{
public:
    std::function<void()> durante;
    bool mostra(const Mensagem &m) override
    {
        if (durante) std::exchange(durante, {})();
        return MensageiroRoteiro::mostra(m);
    }
};

} // namespace

TEST(RespostasNFCe, KeysAndTimersStartNothingUnderTheEmissionAndAFourLeavesOnceItEnds)
{
    Emissora loja;
    // no connection: the emission stops at the question of contingency
    loja.inst.escreve(QStringLiteral("servicos.ini"),
                      "[SERVICOS]\r\ntesteinternet=http://127.0.0.1:" +
                          N(ServidorHttp::portaFechada()) + "/\r\n");
    const int numven = Emissora::duasvendas();
    Tfgeranfce f;
    f.numven = numven;
    f.show();
    Intrometido dedos;
    dedos.durante = [&] {
        QTest::keyClick(&f, Qt::Key_1);
        f.Timer1Timer();
        f.tempocontigenciaTimer();
        QTest::keyClick(&f, Qt::Key_4);
        EXPECT_TRUE(f.isVisible()); // "4" did not close it under the call
    };
    dedos.responde(false); // no contingency
    f.bgerarClick();
    EXPECT_EQ(dedos.respostasPendentes(), 0);
    EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
    EXPECT_EQ(loja.sefaz.nfesrecebidas().size(), 1u);
    // the "4" typed meanwhile was kept: the form left once the emission ended
    EXPECT_FALSE(f.isVisible());
}

// A code scanned while the emission waits, starting with 4: its first digit is no "4" typed
// by the operator, and the form stays once the emission ends.
TEST(RespostasNFCe, ACodeStartingWithFourScannedUnderTheEmissionDoesNotLeaveTheForm)
{
    vigiaentrada();
    Emissora loja;
    loja.inst.escreve(QStringLiteral("servicos.ini"),
                      "[SERVICOS]\r\ntesteinternet=http://127.0.0.1:" +
                          N(ServidorHttp::portaFechada()) + "/\r\n");
    const int numven = Emissora::duasvendas();
    Tfgeranfce f;
    f.numven = numven;
    f.show();
    Intrometido dedos;
    dedos.durante = [&] { leituranotempo(&f, QStringLiteral("47890000010016"), 70000); };
    dedos.responde(false); // no contingency
    f.bgerarClick();
    EXPECT_EQ(dedos.respostasPendentes(), 0);
    EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
    EXPECT_TRUE(f.isVisible());
    QTest::keyClick(&f, Qt::Key_4);
    EXPECT_FALSE(f.isVisible());
}

// However the emission form switches contingency on, the start-up form's line shows it while
// the mode holds, and shows it off again when the form's own one-note contingency ends.
TEST(RespostasNFCe, TheStartUpFormsLineFollowsEachWayTheFormSwitchesContingency)
{
    const struct
    {
        const char *caso;
        std::function<void(Emissora &)> prepara;
        std::function<void(Emissora &, Tfgeranfce &)> depois; // after the first attempt
        bool fica;                                            // the mode outlives the form
    } casos[] = {
        {"the question of a missing internet",
         [](Emissora &loja) {
             loja.inst.escreve(QStringLiteral("servicos.ini"),
                               "[SERVICOS]\r\ntesteinternet=http://127.0.0.1:" +
                                   N(ServidorHttp::portaFechada()) + "/\r\n");
             loja.roteiro.responde(true);
         },
         {},
         true},
        {"the offer after a rejection",
         [](Emissora &loja) {
             loja.sefaz.proxima(
                 QStringLiteral("autorizacao"),
                 {SefazTeste::Tipo::Rejeita, 999, QStringLiteral("Rejeição: Erro não catalogado")});
         },
         [](Emissora &loja, Tfgeranfce &f) {
             loja.roteiro.responde(true);
             f.tempocontigenciaTimer();
         },
         true},
        {"the one note of the automatic contingency",
         [](Emissora &loja) {
             Loja::parametro(QStringLiteral("param174"), true);
             loja.sefaz.proxima(QStringLiteral("autorizacao"),
                                {SefazTeste::Tipo::TempoEsgotado, 0, {}, 1});
         },
         {},
         false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        Emissora loja;
        FormularioInicialTeste inicio;
        c.prepara(loja);
        const int numven = Emissora::duasvendas();
        {
            Tfgeranfce f;
            gera(f, numven);
            if (c.depois) c.depois(loja, f);
            EXPECT_EQ(campo(numven, "tipoemissao"), "CONTIGENCIA");
            EXPECT_TRUE(geral->modocontigencianfce);
            ASSERT_FALSE(inicio.contingencias.empty());
            EXPECT_TRUE(inicio.contingencias.back());
            f.bsairClick();
        }
        EXPECT_EQ(geral->modocontigencianfce, c.fica);
        EXPECT_EQ(inicio.contingencias.back(), c.fica);
    }
}

// A network that takes the connectivity check and never answers: the check waits beside the
// form, the seconds counted, and its end asks the question of contingency.
TEST(RespostasNFCe, ASilentNetworkIsCheckedBesideTheFormBeforeTheQuestion)
{
    Emissora loja;
    ServidorMudo mudo;
    loja.inst.escreve(QStringLiteral("servicos.ini"),
                      "[SERVICOS]\r\ntesteinternet=http://127.0.0.1:" + N(mudo.porta()) + "/\r\n");
    const int numven = Emissora::duasvendas();
    Tfgeranfce f;
    loja.roteiro.responde(false); // no contingency
    gera(f, numven);
    ASSERT_FALSE(loja.roteiro.textos().empty());
    EXPECT_EQ(loja.roteiro.textos().front(),
              "Internet não foi detectada! Deseja entrar em modo contigência? ");
    QStringList vistos;
    for (const QString &t : loja.roteiro.aguardes())
        if (t.startsWith(QStringLiteral("Verificando a conexão com a internet... ")) &&
            !vistos.contains(t))
            vistos << t;
    ASSERT_GE(vistos.size(), 3);
    EXPECT_EQ(s(vistos.front()), "Verificando a conexão com a internet... 0 s");
    EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita"); // the authority itself answered
    f.bsairClick();
}

TEST(RespostasNFCe, ANoteWithoutAnswerMeetsAnUnreachableAuthorityAndGoesOnInContingency)
{
    Emissora loja;
    const int numven = Emissora::duasvendas();
    loja.sefaz.proxima(QStringLiteral("autorizacao"), {SefazTeste::Tipo::TempoEsgotado, 0, {}, 1});
    {
        Tfgeranfce f;
        gera(f, numven);
        EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Gerada");
        f.bsairClick();
    }
    const QString chave = campo(numven, "idnotafe");
    // later, the authority still out of reach: asked by the key first, then contingency
    Loja::parametro(QStringLiteral("param174"), true);
    loja.sefaz.proxima(QStringLiteral("consulta"), {SefazTeste::Tipo::TempoEsgotado, 0, {}, 1});
    loja.sefaz.proxima(QStringLiteral("autorizacao"), {SefazTeste::Tipo::TempoEsgotado, 0, {}, 1});
    {
        Tfgeranfce f;
        gera(f, numven);
        f.bsairClick();
    }
    EXPECT_EQ(loja.sefaz.corpos(QStringLiteral("consulta")).size(), 1u);
    EXPECT_TRUE(loja.sefaz.corpos(QStringLiteral("consulta"))[0].contains(chave.toUtf8()));
    EXPECT_EQ(campo(numven, "tipoemissao"), "CONTIGENCIA");
    EXPECT_EQ(campo(numven, "nronotafe"), "78");
    EXPECT_EQ(valor(QStringLiteral("select ultimanotamod65 from lojas")), "78");
    EXPECT_EQ(nfe::textoxml(arquivo(campo(numven, "caminhonfe")), "tpEmis"), "9");
    EXPECT_TRUE(loja.sefaz.notas().empty());
}

TEST(RespostasNFCe, TheServiceListsAuthorityFileIsAStoredWindowsPath)
{
    // the stand-in's authority is trusted only through the file the list names
    Emissora loja;
    loja.inst.escreve(
        QStringLiteral("ACBrNFeServicos.ini"),
        QString::fromUtf8(loja.sefaz.servicos(QStringLiteral("c:\\duvela\\Autoridade.PEM"))));
    const int numven = Emissora::duasvendas();
    Tfgeranfce f;
    gera(f, numven);
    EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
    EXPECT_EQ(loja.sefaz.notas().size(), 1u);
}
