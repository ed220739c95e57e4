// The photos of products and groups on the object store the test script starts (s3rver); the
// tests that need it skip without it. Downloads come from a loopback server.
#include "apoiocatalogo.h"

#include "catalogue/ugrupos.h"
#include "core/paths.h"
#include "saledialogs/consultaproduto.h"
#include "testsupport/armazemteste.h"
#include "testsupport/servidorhttp.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>

namespace {

QByteArray jpeg(int tamanho)
{
    QImage imagem(40, 30, QImage::Format_RGB32);
    imagem.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    imagem.save(&b, "JPG");
    // What follows the picture's end is no part of it: the file reaches the size wanted.
    if (tamanho > bytes.size()) bytes.append(QByteArray(tamanho - bytes.size(), '\0'));
    return bytes;
}

QString grava(const InstalacaoTeste &inst, const QString &nome, const QByteArray &bytes)
{
    QFile f(inst.arquivo(nome));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return f.fileName();
}

// The file dialog answered with the file (nothing: cancelled).
void escolhe(const QString &arquivo)
{
    definerespostamodal([arquivo](QDialog &d) {
        auto *dialogo = qobject_cast<QFileDialog *>(&d);
        if (!dialogo || arquivo.isEmpty()) return int(QDialog::Rejected);
        dialogo->selectFile(arquivo);
        return int(QDialog::Accepted);
    });
}

} // namespace

class Fotos : public Cadastro
{
protected:
    void SetUp() override
    {
        Cadastro::SetUp();
        // Photos are named by the product and the second, under the store's CNPJ, in one
        // bucket all the tests share: each test's store has a CNPJ of its own, so tests
        // running side by side never take or delete each other's photos.
        const auto *teste = ::testing::UnitTest::GetInstance()->current_test_info();
        const size_t h = std::hash<std::string>{}(std::string(teste->name()));
        digitos = "11" + QString::number(h % 1000000).rightJustified(6, '0') + "000181";
        ASSERT_TRUE(
            gravabanco("update lojas set cnpj=" +
                       quoted(digitos.left(2) + "." + digitos.mid(2, 3) + "." + digitos.mid(5, 3) +
                              "/" + digitos.mid(8, 4) + "-" + digitos.right(2))));
        abreparametros();
        geral->urlimagens = servidor.url("/fotos");
        if (temarmazem()) inst.escreve("servicos.ini", secaoarmazem());
        carrega("1");
        f->page1->setCurrentIndex(4);
    }
    QString link(int n)
    {
        const QStringList l = linhasdaconsulta(
            "select linkfoto" + QString::number(n) + " from produtos where codigo='1'", "|", true);
        return l.value(0);
    }
    ServidorHttp servidor;
    QString digitos;
};

TEST_F(Fotos, PhotoUploadedLinkedAndQueuedThenDeletedForGood)
{
    if (!temarmazem()) GTEST_SKIP() << "sem s3rver";
    escolhe(grava(inst, "Foto A.JPG", jpeg(400000)));
    // The upload runs beside the screen, which keeps running meanwhile.
    int batidas = 0;
    QTimer relogio;
    relogio.setInterval(5);
    QObject::connect(&relogio, &QTimer::timeout, [&] { ++batidas; });
    relogio.start();
    f->carregaimagem(f->foto1, "linkfoto1");
    relogio.stop();
    EXPECT_GT(batidas, 0);
    EXPECT_TRUE(msg.textos().empty());
    const QString l1 = link(1);
    const QRegularExpression forma("^" + QRegularExpression::escape(servidor.url("/fotos")) + "/" +
                                   digitos + "/(1_\\d{8}_\\d{6}\\.jpg)$");
    const auto achado = forma.match(l1);
    ASSERT_TRUE(achado.hasMatch()) << l1.toStdString();
    const QString nome = achado.captured(1);
    EXPECT_EQ(f->edit("tlinkfoto1")->text(), l1);
    EXPECT_FALSE(f->foto1->pixmap().isNull());
    const ResultadoBucket objeto = armazem().baixa("morzan-xml", digitos + "/" + nome);
    ASSERT_TRUE(objeto.ok) << objeto.erro.toStdString();
    EXPECT_EQ(objeto.conteudo.size(), 400000);
    // The stations learn every link of the product at once.
    EXPECT_EQ(conta("select count(*) from regpdv where comandos=" +
                    quoted("update produtos set linkfoto1=" + quoted(l1) +
                           ",linkfoto2='',linkfoto3='',linkfoto4='' where codigo='1'")),
              3);
    // This station keeps a copy and never fetches it.
    EXPECT_TRUE(QFile::exists(caminho(pastafotos + nome)));

    // Too big for a photo.
    escolhe(grava(inst, "grande.jpg", jpeg(600000)));
    f->carregaimagem(f->foto2, "linkfoto2");
    EXPECT_EQ(msg.textos(), std::vector<QString>{"Imagem não pode ultrapassar 500k"});
    EXPECT_TRUE(link(2).isEmpty());

    // A WebP goes as a JPEG.
    QImage webp(20, 20, QImage::Format_ARGB32);
    webp.fill(Qt::red);
    ASSERT_TRUE(webp.save(inst.arquivo("foto.webp"), "WEBP"));
    escolhe(inst.arquivo("foto.webp"));
    f->carregaimagem(f->foto3, "linkfoto3");
    const QString l3 = link(3);
    ASSERT_TRUE(l3.endsWith(".jpg")) << l3.toStdString();
    const QString nome3 = l3.section('/', -1);
    const ResultadoBucket convertido = armazem().baixa("morzan-xml", digitos + "/" + nome3);
    ASSERT_TRUE(convertido.ok) << convertido.erro.toStdString();
    EXPECT_TRUE(convertido.conteudo.startsWith("\xFF\xD8"));

    // Photo 3 deleted, then the product saved: the link stays empty and the object is gone.
    msg.responde(true);
    f->apagafoto(3);
    EXPECT_EQ(msg.textos().back(), "Confirma a exclusão dessa imagem ?");
    EXPECT_TRUE(f->edit("tlinkfoto3")->text().isEmpty());
    EXPECT_EQ(conta("select count(*) from regpdv where comandos='update PRODUTOS set "
                    "linkfoto3='''' where codigo=''1'''"),
              3);
    msg.responde(true);
    f->bsalvaClick();
    EXPECT_TRUE(link(3).isEmpty());
    EXPECT_EQ(link(1), l1);
    EXPECT_TRUE(armazem().baixa("morzan-xml", digitos + "/" + nome3).naoexiste);
}

TEST_F(Fotos, WithoutABucketOrAFileNothingChanges)
{
    // No bucket configured: the upload fails and says so; a cancelled dialog does the same.
    inst.escreve("servicos.ini", QString());
    escolhe(grava(inst, "a.png", jpeg(1000)));
    f->carregaimagem(f->foto1, "linkfoto1");
    escolhe(QString());
    f->carregaimagem(f->foto1, "linkfoto1");
    const auto t = msg.textos();
    ASSERT_EQ(t.size(), 2u);
    for (const QString &texto : t)
        EXPECT_TRUE(texto.startsWith("Não consegui gravar a imagem na amazon: 1_"))
            << texto.toStdString();
    EXPECT_TRUE(t[0].endsWith(".png"));
    EXPECT_TRUE(link(1).isEmpty());
    EXPECT_EQ(conta("select count(*) from regpdv"), 0);

    // A WebP that cannot be read is not sent.
    MensageiroRoteiro local;
    escolhe(grava(inst, "quebrada.webp", "RIFF nada"));
    f->carregaimagem(f->foto1, "linkfoto1");
    ASSERT_EQ(local.textos().size(), 1u);
    EXPECT_TRUE(local.textos()[0].startsWith("Não consegui ler a imagem webp: "));
}

TEST_F(Fotos, KeptPhotosShownWithoutFetchingOthersFetchedOnce)
{
    ASSERT_TRUE(QDir().mkpath(caminho(pastafotos)));
    QFile guardada(caminho(pastafotos + "1_01012026_000000.jpg"));
    ASSERT_TRUE(guardada.open(QIODevice::WriteOnly));
    guardada.write(jpeg(0));
    guardada.close();
    servidor.responde("GET", "/fotos/" + digitos + "/1_02012026_000000.jpg", 200, jpeg(0),
                      "image/jpeg");
    const QString prefixo = servidor.url("/fotos") + "/" + digitos + "/";
    ASSERT_TRUE(
        gravabanco("update produtos set linkfoto1=" + quoted(prefixo + "1_01012026_000000.jpg") +
                   ",linkfoto2=" + quoted(prefixo + "1_02012026_000000.jpg") +
                   ",linkfoto4=" + quoted(prefixo + "falta.jpg") + " where codigo='1'"));
    carrega("1");
    f->page1->setCurrentIndex(0);
    f->page1->setCurrentIndex(4);
    EXPECT_FALSE(f->foto1->pixmap().isNull());
    EXPECT_FALSE(f->foto2->pixmap().isNull());
    EXPECT_TRUE(f->foto4->pixmap().isNull());
    ASSERT_EQ(msg.textos().size(), 1u);
    EXPECT_TRUE(msg.textos()[0].startsWith("Erro baixar foto4: ")) << msg.textos()[0].toStdString();
    EXPECT_EQ(servidor.recebidas().size(), 2u);
    f->buscafotos();
    EXPECT_EQ(servidor.recebidas().size(), 3u);
}

TEST_F(Fotos, PictureOfTheRowMovesToTheBucketOnce)
{
    if (!temarmazem()) GTEST_SKIP() << "sem s3rver";
    ASSERT_TRUE(gravabanco("update produtos set foto=x'" + QString::fromLatin1(jpeg(0).toHex()) +
                           "' where codigo='1'"));
    carrega("1");
    f->page1->setCurrentIndex(0);
    f->page1->setCurrentIndex(4);
    EXPECT_EQ(msg.textos(), std::vector<QString>{"Arquivo anexado ao bucket da Amazon"});
    EXPECT_TRUE(link(1).endsWith(".jpeg"));
    EXPECT_EQ(f->edit("tlinkfoto1")->text(), link(1));
    EXPECT_EQ(conta("select count(*) from produtos where codigo='1' and foto is null"), 1);
    EXPECT_TRUE(armazem().baixa("morzan-xml", digitos + "/" + link(1).section('/', -1)).ok);
    f->buscafotos();
    EXPECT_EQ(msg.textos().size(), 1u);
    EXPECT_FALSE(f->foto1->pixmap().isNull());
}

TEST_F(Fotos, GroupPhotoUpTo200kKeptUnqueuedAndDeleted)
{
    if (!temarmazem()) GTEST_SKIP() << "sem s3rver";
    geral->resultadoconsulta = "1";
    auto *g = new Tfgrupos;
    g->FormActivate();
    escolhe(grava(inst, "grupo.jpg", jpeg(200001)));
    g->Panel11Click();
    EXPECT_EQ(msg.textos(), std::vector<QString>{"Imagem não pode ultrapassar 200k"});
    escolhe(grava(inst, "grupo.jpg", jpeg(200000)));
    g->Panel11Click();
    const QString l =
        linhasdaconsulta("select linkfoto1 from grupos where codigo=1", "|", true).value(0);
    ASSERT_TRUE(l.startsWith(servidor.url("/fotos") + "/" + digitos + "/1_")) << l.toStdString();
    EXPECT_EQ(g->edit("tlinkfoto1")->text(), l);
    EXPECT_FALSE(g->foto1->pixmap().isNull());
    const QString nome = l.section('/', -1);
    EXPECT_TRUE(armazem().baixa("morzan-xml", digitos + "/" + nome).ok);
    // The link stays with this station (the stations get only the form's column additions).
    EXPECT_EQ(conta("select count(*) from regpdv where upper(comandos) not like 'ALTER TABLE%'"),
              0);

    msg.responde(true);
    g->Panel9Click();
    EXPECT_TRUE(g->edit("tlinkfoto1")->text().isEmpty());
    EXPECT_EQ(conta("select count(*) from grupos where codigo=1 and linkfoto1=''"), 1);
    EXPECT_TRUE(armazem().baixa("morzan-xml", digitos + "/" + nome).naoexiste);
    delete g;
}
