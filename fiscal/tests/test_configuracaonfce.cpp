// The NF-e engine configured from the store's row: the certificate (file, serial number, or
// the operator's choice kept for next time) with its days to expiry, state and environment,
// security and libraries, layout, CSC and folders; the store's logo.
#include "apoionfce.h"

#include "uselecionacertificado.h"

#include <QFileInfo>
#include <QTableWidget>

using namespace apoionfce;
using nfe::Configuracao;

TEST(ConfiguracaoNFCe, AnEmptyStateStopsTheConfiguration)
{
    Loja loja;
    Loja::loja(QStringLiteral("uf=null"));
    EmissaoNFCe e;
    e.lerconfiguracao();
    EXPECT_EQ(loja.roteiro.textos(),
              std::vector<QString>{QStringLiteral(
                  "UF do seu estabelecimento está em branco, impossibilitando a emissão de NF-e")});
    // Both fields stay empty because the state is checked before anything is handed to the engine.
    EXPECT_TRUE(e.ACBrNFe1.configuracao.webservices.uf.isEmpty());
    EXPECT_TRUE(e.ACBrNFe1.configuracao.certificado.arquivo.isEmpty());
}

TEST(ConfiguracaoNFCe, TheStoresSettingsAsTheEngineTakesThem)
{
    Loja loja;
    struct Caso
    {
        // The settings are written to the store's row as an SQL assignment list, so texts carry
        // their own quotes and null clears a column.
        const char *ajuste;
        std::function<void(const Configuracao &)> confere;
    };
    const Caso casos[] = {
        {"nfetipoambiente=1, ssltype='LT_TSLV1_2', nfcenumerotoken='12', nfcecodigotoken='ABC'",
         [](const Configuracao &c) {
             EXPECT_EQ(c.webservices.uf, "SP");
             EXPECT_EQ(c.webservices.ambiente, 1);
             EXPECT_EQ(c.webservices.timeout, 45000);
             EXPECT_EQ(c.webservices.ssl, nfe::TipoSSL::TLS1_2);
             // The identifier is padded with zeros to six digits: 12 becomes 000012, and a null
             // counts as zero and becomes 000000.
             EXPECT_EQ(c.geral.idCSC, "000012");
             EXPECT_EQ(c.geral.csc, "ABC");
             EXPECT_EQ(c.geral.modelo, 65);
             EXPECT_EQ(c.geral.sslLib, nfe::BibliotecaSSL::WinCrypt);
             EXPECT_EQ(c.geral.httpLib, nfe::BibliotecaHttp::WinINet);
             EXPECT_EQ(c.geral.xmlSignLib, nfe::BibliotecaXmlSign::LibXml2);
             EXPECT_TRUE(c.arquivos.separaPorMes);
             EXPECT_EQ(c.arquivos.pastaNotas, caminho("c:\\duvela\\nfe\\validas\\"));
             EXPECT_EQ(c.arquivos.arquivoServicos, caminho("C:\\duvela\\ACBrNFeServicos.ini"));
             // The schema folder has to end in a separator, since the file name is appended
             // directly.
             EXPECT_TRUE(QFileInfo::exists(c.arquivos.pastaSchemas + "nfe_v4.00.xsd"));
         }},
        {"nfetipoambiente=null, ssltype='LT_TLSV1_2', nfcenumerotoken='5', versaolayout='310', "
         "sslib='openssl', cryptlib='OPENSSL', httplib='winhttp', xmlsignlib='MSXML'",
         [](const Configuracao &c) {
             EXPECT_EQ(c.webservices.ambiente, 2); // left as the engine had it
             EXPECT_EQ(c.webservices.ssl, nfe::TipoSSL::Todos);
             EXPECT_EQ(c.geral.idCSC, "000005");
             // The layout stays at 4.00 even though the row asks for 310.
             EXPECT_EQ(c.geral.versao, "4.00");
             EXPECT_EQ(c.geral.sslLib, nfe::BibliotecaSSL::OpenSSL);
             EXPECT_EQ(c.geral.cryptLib, nfe::BibliotecaCrypt::OpenSSL);
             EXPECT_EQ(c.geral.httpLib, nfe::BibliotecaHttp::WinHTTP);
             EXPECT_EQ(c.geral.xmlSignLib, nfe::BibliotecaXmlSign::MsXml);
         }},
        {"nfetipoambiente=2, nfcenumerotoken=null",
         [](const Configuracao &c) {
             EXPECT_EQ(c.webservices.ambiente, 2);
             EXPECT_EQ(c.geral.idCSC, "000000");
         }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.ajuste);
        Loja::loja(QString::fromLatin1(c.ajuste));
        // A new object for each case, so a value the row leaves null shows the engine's own
        // default and not what the previous case set.
        EmissaoNFCe e;
        e.lerconfiguracao();
        c.confere(e.ACBrNFe1.configuracao);
    }
    // a CSC identifier that is no number raises to the caller; what follows it is not applied
    Loja::loja(QStringLiteral("nfcenumerotoken='12A'"));
    EmissaoNFCe e;
    EXPECT_THROW(e.lerconfiguracao(), std::exception);
    // The folders are set after the CSC, so an empty one shows that the configuration stopped at
    // the bad number.
    EXPECT_TRUE(e.ACBrNFe1.configuracao.arquivos.pastaNotas.isEmpty());
}

TEST(ConfiguracaoNFCe, TheCertificateOfTheFolderIsChosenOnceAndKept)
{
    Loja loja;
    CertificadosTeste::Pedido pedido;
    // Counted from geral->datahoje, the same 29 days that the status line below has to show.
    pedido.validade = QDateTime(geral->datahoje.addDays(29), QTime(12, 0));
    loja.certificados.gravapfx(loja.inst.arquivo("certificado/loja.pfx"), pedido);
    // Has to be read before the second certificate is made, because it gives the serial number of
    // the last one generated.
    const QString serie = loja.certificados.ultimaserie();
    CertificadosTeste::Pedido outra;
    outra.senha = QStringLiteral("de outra loja");
    loja.certificados.gravapfx(loja.inst.arquivo("certificado/outra.pfx"), outra);
    // With neither a file nor a serial number in the row, the operator has to be asked.
    Loja::loja(QStringLiteral("localcertificado=null, nseriecertificado=null"));
    int perguntas = 0;
    definerespostamodal([&](QDialog &d) {
        // The cast is to a reference, so any other dialog raises std::bad_cast instead of being
        // answered by mistake.
        auto &f = dynamic_cast<Tfselecionacertificado &>(d);
        ++perguntas;
        EXPECT_EQ(f.grade->rowCount(), 1); // only what the store's password opens
        f.escolhe(0);
        return int(QDialog::Accepted);
    });
    // The second round reopens the store's row and uses a new object, so the serial number can
    // only come from what the first round saved. The question count therefore stays at 1.
    for (int vez = 0; vez < 2; ++vez) {
        Loja::abrelojas();
        EmissaoNFCe e;
        e.lerconfiguracao();
        EXPECT_EQ(e.ACBrNFe1.configuracao.certificado.numeroSerie, serie);
        EXPECT_TRUE(e.ACBrNFe1.configuracao.certificado.arquivo.isEmpty());
        EXPECT_EQ(e.mstatus, QStringList{"Validade certificado: 29 dia(s)"});
        // Asks for the certificate itself, which shows that the serial number alone is enough to
        // find it in the folder.
        EXPECT_EQ(e.ACBrNFe1.certificado().numeroSerie(), serie);
    }
    EXPECT_EQ(perguntas, 1);
    EXPECT_EQ(valor("select nseriecertificado from lojas"), serie);
}

TEST(ConfiguracaoNFCe, AnUnreadableCertificateShowsNoValidityAnExpiredOneItsPastDaysAndSigningSaysWhy)
{
    struct Caso
    {
        const char *descricao;
        // Runs once the store exists and before the sale is issued, so it can replace or remove
        // the certificate file already in place.
        std::function<void(Loja &)> prepara;
        const char *causa;
        const char *validade = nullptr; // the status line, when the certificate can be read
    };
    const Caso casos[] = {
        {"missing", [](Loja &l) { QFile::remove(l.inst.arquivo("certificado/loja.pfx")); },
         "Certificado não encontrado"},
        {"wrong password", [](Loja &) { Loja::loja("senhacertificado='9999'"); },
         "Senha do certificado incorreta"},
        {"no private key",
         [](Loja &l) {
             CertificadosTeste::Pedido p;
             p.semchave = true;
             l.certificados.gravapfx(l.inst.arquivo("certificado/loja.pfx"), p);
         },
         "Certificado sem chave privada"},
        {"expired",
         [](Loja &l) {
             CertificadosTeste::Pedido p;
             // The start is moved back a year so that the period still begins before it ends, two
             // days ago.
             p.inicio = QDateTime::currentDateTime().addYears(-1);
             p.validade = QDateTime::currentDateTime().addDays(-2);
             l.certificados.gravapfx(l.inst.arquivo("certificado/loja.pfx"), p);
         },
         "Certificado vencido em", "Validade certificado: -2 dia(s)"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.descricao);
        // A new store for each case, so a removed file or a changed password does not reach the
        // next one.
        Loja loja;
        c.prepara(loja);
        Emissao em(venda({{"1", {}}}));
        // A bad certificate does not stop the configuration: the error code stays 0 and the cause
        // only appears when signing.
        EXPECT_EQ(em.e.coderro, 0);
        const QStringList linhas =
            em.e.mstatus.filter(QStringLiteral("Validade certificado"));
        EXPECT_EQ(linhas, c.validade ? QStringList{QString::fromUtf8(c.validade)} : QStringList());
        // Signing has to fail with ErroNFe. Reaching ADD_FAILURE means that the certificate was
        // accepted, and the text is matched in part because the expired case continues after the
        // words checked here.
        try {
            em.e.ACBrNFe1.assina();
            ADD_FAILURE() << "signed";
        } catch (const nfe::ErroNFe &erro) {
            EXPECT_TRUE(erro.texto().contains(QString::fromUtf8(c.causa))) << s(erro.texto());
        }
    }
}

TEST(ConfiguracaoNFCe, TheLegacyCertificateSignsAndTheLogoIsWritten)
{
    Loja loja;
    CertificadosTeste::Pedido legado;
    legado.legado = true;
    loja.certificados.gravapfx(loja.inst.arquivo("certificado/loja.pfx"), legado);
    Emissao em(venda({{"1", {}}}));
    EXPECT_EQ(em.faltas(), QStringList());

    // The sides differ so that a swapped width and height would be noticed.
    QImage logo(8, 4, QImage::Format_RGB32);
    logo.fill(Qt::red);
    Loja::logo(logo);
    EmissaoNFCe e;
    e.ObtemFoto(QStringLiteral("foto"), e.tfoto);
    EXPECT_EQ(e.tfoto.size(), QSize(8, 4));
    // Loading the image also writes it to the installation folder, under a name that carries the
    // digits of the store's CNPJ.
    EXPECT_EQ(QImage(loja.inst.arquivo("logo11222333000181.bmp")).size(), QSize(8, 4));
    // Starts as a real 2 by 2 image, so the null check proves that ObtemFoto cleared it when the
    // field gave no picture.
    QImage outra(2, 2, QImage::Format_RGB32);
    e.ObtemFoto(QStringLiteral("cabecalho"), outra);
    EXPECT_TRUE(outra.isNull());
}
