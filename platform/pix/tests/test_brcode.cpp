// The BR Code of a key and of a charge's location, and its QR picture read back by zbarimg.
#include "brcode.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pix;

namespace {

// What zbarimg reads from the picture, without the byte-order mark the code is drawn with.
QString le(const QImage &imagem)
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("qr.png"));
    EXPECT_TRUE(imagem.save(arquivo));
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), arquivo});
    EXPECT_TRUE(zbar.waitForFinished(20000));
    QString texto = QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
    if (texto.startsWith(QChar(0xFEFF))) texto.remove(0, 1);
    return texto;
}

} // namespace

TEST(BrCode, TheStaticCodeOfTheBankExampleIsReproducedAndReadBack)
{
    const QString codigo = brcodeestatico(QStringLiteral("123e4567-e12b-12d1-a456-426655440000"),
                                          {QStringLiteral("Fulano de Tal"),
                                           QStringLiteral("BRASILIA"), QString()});
    EXPECT_EQ(codigo.toStdString(),
              "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039"
              "865802BR5913Fulano de Tal6008BRASILIA62070503***63041D3D");
    EXPECT_EQ(le(pintaqrcode(codigo)), codigo);
}

TEST(BrCode, TheDynamicCodeCarriesTheLocationAndAPlainReceiver)
{
    struct Caso
    {
        Recebedor recebedor;
        const char *esperado; // from 58 up to 62
    };
    const Caso casos[] = {
        {{QStringLiteral("Padaria São João"), QStringLiteral("Brasília"), QStringLiteral("70.040-010")},
         "5802BR5916Padaria Sao Joao6008Brasilia61087004001062070503***"},
        // at most 25 and 15 characters; a postal code without 8 digits is left out
        {{QStringLiteral("Comércio de Alimentos Ltda ME"), QStringLiteral("São José dos Campos"),
          QStringLiteral("7004")},
         "5802BR5925Comercio de Alimentos Ltd6015Sao Jose dos Ca62070503***"},
    };
    for (const Caso &c : casos) {
        const QString codigo = brcodedinamico(QStringLiteral("pix.banco.com/qr/v2/abc123"),
                                              c.recebedor);
        EXPECT_TRUE(codigo.startsWith(QStringLiteral("0002010102122648"
                                                     "0014br.gov.bcb.pix2526pix.banco.com/qr/v2/abc123"
                                                     "52040000530398")))
            << codigo.toStdString();
        EXPECT_NE(codigo.indexOf(QLatin1String(c.esperado)), -1) << codigo.toStdString();
        // the check digits are the CRC of everything before them
        EXPECT_EQ(codigo.right(4), crc16(codigo.left(codigo.size() - 4).toUtf8()));
        EXPECT_EQ(codigo.mid(codigo.size() - 8, 4), "6304");
        EXPECT_EQ(le(pintaqrcode(codigo)), codigo);
    }
}

TEST(BrCode, TheCrcIsTheCcittOfTheText)
{
    EXPECT_EQ(crc16("123456789").toStdString(), "29B1");
    EXPECT_EQ(crc16("").toStdString(), "FFFF");
}
