// A till killed while it issues a sale's NFC-e, at each cut point of the numbering, the
// signature, the stored note, the authority's answer and its record: issued again, the sale
// has one number, the counter moved once, the authority holds one note for that number, and
// the sale is "NFe Aceita" with the key of its stored file.
#include "apoioemissao.h"

#include "testsupport/processofilho.h"

#include <QThread>

using namespace apoioemissao;

namespace {

const char *variavelcorte = "BALCORA_EMISSAO_CORTE";
const char *marca = "CORTE-EMISSAO";

} // namespace

// The child: issues the sale the parent prepared and is killed at the statement it was told
// ("text|occurrence"), or stops once the sale is issued.
TEST(QuedaNFCe, EmissaoFilha)
{
    const QString corte = QString::fromUtf8(qgetenv(variavelcorte));
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the kill test";
    const QString padrao = corte.section('|', 0, 0);
    const int vez = corte.section('|', 1, 1).toInt();
    const int numven = qEnvironmentVariableIntValue("BALCORA_EMISSAO_VENDA");
    MensageiroRoteiro roteiro;
    criageral();
    Loja::preparageral();
    defineaceleracao(100);
    int vistos = 0;
    defineganchogravacao([&](const QString &sql) {
        if (vez > 0 && sql.startsWith(padrao) && ++vistos == vez) esperanamarca(marca);
    });
    {
        Tfgeranfce f;
        gera(f, numven);
        f.bsairClick();
    }
    esperanamarca(marca);
}

TEST(QuedaNFCe, AKilledEmissionIsIssuedOnceUnderOneNumber)
{
    struct Corte
    {
        const char *padrao;
        int vez;
    };
    const Corte cortes[] = {
        {"update fec_nota set tipoemissao", 1},         // numbered, being built
        {"update fec_nota set caminhonfe", 1},          // signed and written, not recorded
        {"update fec_nota set contadordeconsultas", 1}, // stored, not sent
        {"update fec_nota set nrecibo", 1},             // authorised, the answer not recorded
        {"update flags set numerovenda", 1},            // recorded
        {"", 0},                                        // not killed
    };
    for (const Corte &c : cortes) {
        SCOPED_TRACE(std::string(c.padrao) + " #" + std::to_string(c.vez));
        Emissora loja;
        const int numven = Emissora::duasvendas();
        qputenv("BALCORA_EMISSAO_VENDA", QByteArray::number(numven));
        geral->conexao.desconecta();
        const ProcessoFilho filho =
            matanamarca(variavelcorte, QString::fromLatin1(c.padrao) + "|" + N(c.vez),
                        QStringLiteral("QuedaNFCe.EmissaoFilha"), marca);
        ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
        Loja::abrelojas();
        // the till again: the sale is issued
        {
            Tfgeranfce f;
            gera(f, numven);
            f.bsairClick();
        }
        EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
        EXPECT_EQ(campo(numven, "nronotafe"), "78");
        EXPECT_EQ(valor(QStringLiteral("select ultimanotamod65 from lojas")), "78");
        EXPECT_EQ(valor("select nronotafe from fec_saidas where numero=" + N(numven)), "78");
        const auto notas = loja.sefaz.notas();
        ASSERT_EQ(notas.size(), 1u);
        EXPECT_EQ(notas[0].numero, 78);
        const QByteArray guardada = arquivo(campo(numven, "caminhonfe"));
        EXPECT_EQ(campo(numven, "idnotafe"), notas[0].chave);
        EXPECT_TRUE(guardada.contains("Id=\"NFe" + notas[0].chave.toUtf8() + "\""));
        EXPECT_EQ(nfe::elementoxml(guardada, "NFe"), nfe::elementoxml(notas[0].nfe, "NFe"));
        EXPECT_EQ(campo(numven, "nprotocolo"), notas[0].nProt);
        EXPECT_EQ(nfe::validaxml(guardada, esquemas(), QStringLiteral("procNFe_v4.00.xsd")),
                  QStringList());
    }
}
