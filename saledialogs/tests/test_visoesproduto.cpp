// The side views the product lookup's grid opens by single keys, and its photos.
#include "apoioprodutos.h"
#include "core/paths.h"
#include "core/uconsulta.h"
#include "core/uestoque.h"
#include "core/widgets/speedbutton.h"
#include "testsupport/prazoteste.h"
#include "testsupport/servidorhttp.h"
#include "uformasp.h"
#include "ugrade.h"
#include "umsubstancias.h"
#include "uoutrosp.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QTimer>

namespace {

std::string s(const QString &t)
{
    return t.toStdString();
}

// The key on the grid, the grid having the focus as the operator has it there.
void tecla(Tfcproduto &f, Qt::Key k)
{
    f.grade->setFocus();
    QTest::keyClick(f.grade, k);
}

TEST_F(Produtos, TheGridsKeysOpenTheProductsSideViews)
{
    QString pesquisa;
    respostas["Tfestoque"] = [&](QDialog &d) {
        auto &e = static_cast<Tfestoque &>(d);
        pesquisa = e.pesquisa;
        e.show();
        EXPECT_EQ(s(e.codigo + " " + e.descricao), "1 CAFE TORRADO 500G");
        EXPECT_EQ(e.cliestoque.recordCount(), 2); // one line per store
        e.done(QDialog::Accepted);
        return 1;
    };
    respostas["Tfmsubstancias"] = [](QDialog &d) {
        auto &m = static_cast<Tfmsubstancias &>(d);
        m.show();
        EXPECT_EQ(s(m.clientsubstancias.fieldByName("nome").asString()), "CAFEINA");
        EXPECT_EQ(s(m.ldescricao->text()), "CAFE TORRADO 500G");
        m.done(QDialog::Accepted);
        return 1;
    };
    respostas["Tfformasp"] = [](QDialog &d) {
        auto &f = static_cast<Tfformasp &>(d);
        f.show();
        EXPECT_EQ(f.sqlformas.recordCount(), 2);
        f.grade->setLinhaAtual(1);
        EXPECT_EQ(s(f.titulo->text()), "3 X de: 6,30");
        QTest::keyClick(f.grade, Qt::Key_Return);
        EXPECT_EQ(f.codigoforma, 3);
        return 1;
    };
    MensageiroRoteiro mensagens;
    auto f = abre();
    digita(*f, QStringLiteral("CAFE TORRADO"));
    for (Qt::Key k : {Qt::Key_E, Qt::Key_S, Qt::Key_F, Qt::Key_G})
        tecla(*f, k);
    EXPECT_TRUE(pesquisa.endsWith("from ESTOQUE where codigo=1 order by codloja")) << s(pesquisa);
    EXPECT_EQ(mensagens.textos(), std::vector<QString>{"Este produto não possui grade"});
    EXPECT_EQ(mostrados, (std::vector<QString>{"Tfestoque", "Tfmsubstancias", "Tfformasp"}));
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->focusWidget(), f->grade);

    // A price above a hundred thousand keeps its cents in every payment method.
    respostas["Tfformasp"] = [](QDialog &d) {
        auto &f = static_cast<Tfformasp &>(d);
        f.show();
        EXPECT_EQ(s(f.grade->model()->index(0, 1).data().toString()), "123.456,78");
        f.reject();
        return 0;
    };
    digita(*f, QStringLiteral("TRATOR"));
    tecla(*f, Qt::Key_F);

    // The variants of a product, in the settings' order.
    parametro("PARAM2", "ordenacaograde", "tipo1");
    respostas["Tfgrade"] = [](QDialog &d) {
        auto &g = static_cast<Tfgrade &>(d);
        EXPECT_TRUE(g.FOrigemConsultaProdutos);
        EXPECT_TRUE(g.pesquisa.endsWith("where grade.codigoproduto='4' and "
                                        "coalesce(grade.ativo,'')<>'NAO' order by grade.tipo1"))
            << s(g.pesquisa);
        g.show();
        EXPECT_EQ(g.sqlgrade.recordCount(), 2);
        EXPECT_EQ(s(g.grade->model()->index(0, 2).data().toString()), "4,00");
        g.bsaiClick();
        return 0;
    };
    digita(*f, QStringLiteral("CAMISETA"));
    tecla(*f, Qt::Key_G);

    // Nothing to show: each view says so and the lookup stays.
    digita(*f, QStringLiteral("PAO"));
    for (Qt::Key k : {Qt::Key_E, Qt::Key_S, Qt::Key_P})
        tecla(*f, k);
    parametro("PARAM", "acesso8_1", "TRUE");
    tecla(*f, Qt::Key_E);
    const std::vector<QString> textos = mensagens.textos();
    const std::vector<QString> depois(textos.begin() + 1, textos.end());
    EXPECT_EQ(depois, (std::vector<QString>{"Este produto não possui ESTOQUE",
                                            "Este produto não possui substâncias",
                                            "Este produto não possui múltiplos preços",
                                            "Você não tem permissão para ver o estoque"}));
    EXPECT_EQ(mostrados.size(), 5u);
    f->bsaiClick();
}

TEST_F(Produtos, ATableChosenWithPClosesTheLookupWithTheProductAndTheTable)
{
    respostas["Tfoutrosp"] = [](QDialog &d) {
        auto &o = static_cast<Tfoutrosp &>(d);
        EXPECT_TRUE(o.OrigemConsultaProdutos());
        o.reject();
        return 0;
    };
    auto f = abre();
    digita(*f, QStringLiteral("CAFE"));
    retornoconsulta.clear();
    tabelaprecoescolhida.clear();
    tecla(*f, Qt::Key_P);
    EXPECT_TRUE(f->isVisible()); // left without a table
    EXPECT_TRUE(tabelaprecoescolhida.isEmpty());

    respostas["Tfoutrosp"] = [](QDialog &d) {
        auto &o = static_cast<Tfoutrosp &>(d);
        o.show();
        EXPECT_EQ(s(o.grade->model()->index(0, 1).data().toString()), "15,00");
        QTest::keyClick(o.grade, Qt::Key_Return);
        return 1;
    };
    tecla(*f, Qt::Key_P);
    EXPECT_TRUE(f.isNull() || f->isHidden());
    EXPECT_EQ(s(retornoconsulta + " " + tabelaprecoescolhida), "1 2");
}

QByteArray jpeg()
{
    QImage imagem(8, 8, QImage::Format_RGB32);
    imagem.fill(Qt::red);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    imagem.save(&b, "JPG");
    return bytes;
}

TEST_F(Produtos, PhotosComeFromTheImageBucketIntoThePhotoFolderAndNowhereElse)
{
    ServidorHttp servidor;
    const QByteArray foto = jpeg();
    const QString pasta = QStringLiteral("/11222333000181/");
    for (const char *nome : {"foto2.jpg", "x.jpg"})
        servidor.responde("GET", pasta + QLatin1String(nome), 200, foto, "image/jpeg");
    servidor.responde("GET", pasta + "texto.jpg", 200, "nada de foto", "image/jpeg");
    servidor.responde("GET", pasta + "lenta.jpg",
                      [&](const httplib::Request &, httplib::Response &r) {
                          servidor.espera(60000);
                          r.set_content(foto.toStdString(), "image/jpeg");
                      });
    geral->urlimagens = servidor.url();
    ASSERT_TRUE(gravabanco("update produtos set foto=x'" + QString::fromLatin1(foto.toHex()) +
                           "', linkfoto2=" + quoted(servidor.url(pasta + "foto2.jpg")) +
                           " where codigo='1'"));
    ASSERT_TRUE(gravabanco("update produtos set linkfoto1='../../x.jpg', linkfoto2='texto.jpg', "
                           "linkfoto3='https://outro.example/falta.jpg', linkfoto4='lenta.jpg' "
                           "where codigo='2'"));
    MensageiroRoteiro mensagens;
    auto f = abre([](Tfcproduto &p) { p.tempofotoms = 400; });

    // The picture column in the first image, the link's file in the second.
    digita(*f, QStringLiteral("CAFE"));
    tecla(*f, Qt::Key_I);
    EXPECT_TRUE(f->pfoto->isVisible());
    EXPECT_FALSE(f->tfoto1->pixmap().isNull());
    EXPECT_FALSE(f->tfoto2->pixmap().isNull());
    EXPECT_TRUE(f->tfoto3->pixmap().isNull());
    EXPECT_TRUE(QFile::exists(caminho("c:\\duvela\\fotosprodutos\\foto2.jpg")));
    // Enter on the grid does not choose while the photos show.
    QTest::keyClick(f->grade, Qt::Key_Return);
    EXPECT_TRUE(f->isVisible());
    f->bfechafoto->click();
    EXPECT_FALSE(f->pfoto->isVisible());
    EXPECT_TRUE(f->tfoto2->pixmap().isNull());
    EXPECT_TRUE(mensagens.mensagens().empty());

    // Each photo that cannot be had says so; the others load.
    digita(*f, QStringLiteral("LEITE"));
    QElapsedTimer tempo;
    tempo.start();
    // The screen keeps running while a slow image server is awaited.
    int batidas = 0;
    QTimer relogio;
    relogio.setInterval(20);
    QObject::connect(&relogio, &QTimer::timeout, [&] { ++batidas; });
    relogio.start();
    tecla(*f, Qt::Key_I);
    relogio.stop();
    EXPECT_LT(tempo.elapsed(), comfolga(2500));
    EXPECT_GT(batidas, 0);
    const auto t = mensagens.textos();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(s(t[0]), "Erro baixar foto2: o arquivo texto.jpg não é uma imagem");
    EXPECT_TRUE(t[1].startsWith("Erro baixar foto3: O servidor respondeu com o código 404"))
        << s(t[1]);
    EXPECT_TRUE(t[2].startsWith("Erro baixar foto4: ")) << s(t[2]);
    EXPECT_FALSE(f->tfoto1->pixmap().isNull());
    EXPECT_TRUE(QFile::exists(caminho("c:\\duvela\\fotosprodutos\\x.jpg")));
    for (const char *fora : {"x.jpg", "../x.jpg", "texto.jpg", "fotosprodutos/texto.jpg"})
        EXPECT_FALSE(QFile::exists(QDir(inst.pasta()).filePath(QLatin1String(fora)))) << fora;
    f->bfechafotoClick();
    f->bsaiClick();
}

} // namespace
