// The sale screen beside other writers of the same database: a row another connection holds
// costs an item one message within the lock limit, never the sale; a writer that keeps
// touching the till's rows never makes an item or a close fail.
#include "apoiovenda.h"
#include "core/conexao.h"
#include "core/gravacao.h"
#include "core/rotinas.h"
#include "fiscal/nfce/ugeranfce.h"
#include "fotoproduto.h"
#include "saledialogs/updv2.h"
#include "testsupport/prazoteste.h"
#include "testsupport/servidorhttp.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QThread>
#include <atomic>
#include <functional>
#include <future>
#include <thread>

using namespace apoiovenda;

namespace {

// A second connection to the main database, as another station or the traffic program has.
void copiaparametros(TConexao &destino)
{
    const auto p = geral->conexao.params();
    for (auto it = p.cbegin(); it != p.cend(); ++it)
        destino.setParam(it.key(), it.value());
}

// Another process that changes the till's rows every few milliseconds, each change in a
// transaction of its own, on a connection and a thread of its own.
class Escritor
{
public:
    explicit Escritor(QStringList instrucoes)
    {
        geral->conexao.conecta();
        const auto parametros = geral->conexao.params();
        std::promise<void> pronto;
        auto comecou = pronto.get_future();
        m_thread = std::thread([this, parametros, instrucoes, &pronto] {
            TConexao c(QStringLiteral("escritor"));
            for (auto it = parametros.cbegin(); it != parametros.cend(); ++it)
                c.setParam(it.key(), it.value());
            c.conecta();
            pronto.set_value();
            while (!m_para) {
                if (gravanaconexao(c, instrucoes).isEmpty()) ++m_gravacoes;
                QThread::msleep(5);
            }
        });
        comecou.wait();
    }
    ~Escritor()
    {
        m_para = true;
        m_thread.join();
    }
    int gravacoes() const { return m_gravacoes; }

private:
    std::atomic<bool> m_para{false};
    std::atomic<int> m_gravacoes{0};
    std::thread m_thread;
};

TEST(Esperas, ARowAnotherConnectionHoldsCostsTheItemOneMessageWithinTheLockLimit)
{
    Loja loja;
    defineprazosconexao({.conexao = 30, .bloqueio = 1});
    auto tela = abretela();

    // the sale's first item lowers the till's flag, on a row another connection holds
    TConexao outra(QStringLiteral("outra"));
    copiaparametros(outra);
    outra.iniciaTransacao();
    outra.executa("update flags set fechoupdv=fechoupdv");
    QElapsedTimer relogio;
    relogio.start();
    passa(*tela, "1");
    EXPECT_LT(relogio.elapsed(), comfolga(2500));
    EXPECT_EQ(tela->nitem, 0);
    ASSERT_EQ(loja.caixa.textos().size(), 1) << s(loja.caixa.textos().join(" / "));
    EXPECT_EQ(s(loja.caixa.textos()[0]),
              "Não conseguiu gravar o item: O registro está em uso por outra estação ou processo "
              "(lock conflict): a espera de 1 s terminou. Registre o item novamente.");
    EXPECT_EQ(linhas(QStringLiteral("select * from pdv")), 0);

    // the row let go, the same code registers
    outra.commit();
    passa(*tela, "1");
    EXPECT_EQ(tela->nitem, 1);
    EXPECT_EQ(linhas(QStringLiteral("select * from pdv")), 1);
    EXPECT_EQ(loja.caixa.textos().size(), 1);
    defineprazosconexao({});
}

// Twenty sales of five items closed while another process updates the till's flags every 5 ms:
// every item is registered and every sale recorded, without a word to the operator.
TEST(Esperas, AWriterTouchingTheTillsRowsEvery5msNeverFailsAnItemOrAClose)
{
    Loja loja;
    InicioTeste inicio;
    loja.caixa.respostas["Tfgeranfce"] = [](QDialog &) { return 1; };
    loja.caixa.respostas["Tfpdv2"] = [](QDialog &d) {
        auto &f = static_cast<Tfpdv2 &>(d);
        // the Enter that finished the sale comes up here, then the next sale's first code
        f.show();
        QTest::keyRelease(f.tcodigo, Qt::Key_Return);
        QTest::keyClicks(f.tcodigo, QStringLiteral("1"));
        QTest::keyClick(f.tcodigo, Qt::Key_Return);
        return f.result();
    };
    Escritor escritor({QStringLiteral("update flags set fechoupdv=fechoupdv")});
    for (int venda = 0; venda < 20; ++venda) {
        SCOPED_TRACE(venda);
        auto tela = abretela();
        segue();
        while (tela->nitem < 5 && !HasFailure()) {
            const int antes = tela->nitem;
            passa(*tela, "1");
            ASSERT_EQ(tela->nitem, antes + 1) << s(loja.caixa.textos().join(" / "));
        }
        ASSERT_TRUE(gravabanco("insert into formaspdv(codigo,forma,nome,valor,confirmado,tef) "
                               "values(1,1,'DINHEIRO'," +
                               tela->totalapagar.format(2, false).replace(',', '.') +
                               ",'SIM','A')"));
        tela->totalpago = tela->totalapagar;
        tela->acompanha = QStringLiteral("FECHARTUDO");
        tela->fechatela();
        ASSERT_TRUE(loja.caixa.textos().isEmpty()) << s(loja.caixa.textos().join(" / "));
        ASSERT_GT(tela->tnum, 0);
        ASSERT_EQ(linhas("select * from saidas where numero=" + QString::number(tela->tnum)), 5);
    }
    EXPECT_EQ(linhas(QStringLiteral("select * from fec_saidas")), 20);
    EXPECT_GT(escritor.gravacoes(), 20);
}

// Waits with the screen's events running, as the operator's screen does.
void espera(int ms)
{
    QElapsedTimer relogio;
    relogio.start();
    while (relogio.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// Waits with the screen's events running until the condition holds, or at most `ms`.
void esperaate(const std::function<bool()> &condicao, qint64 ms)
{
    QElapsedTimer relogio;
    relogio.start();
    while (!condicao() && relogio.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// A photo service that takes the request and never answers: every item registers at once,
// and the sale hears of the failure once, when the fetch's limit has passed. A service that
// answers has its photo shown when it arrives, and kept for the next time.
TEST(Esperas, APhotoServiceThatHangsNeverHoldsAnItemAndIsToldOncePerSale)
{
    Loja loja;
    loja.ajusta("update param3 set param209='True';\n"
                "update produtos set linkfoto1='f1.png' where codigo='1';\n"
                "update produtos set linkfoto1='f4.png' where codigo='4';");
    BuscaFoto::defineprazo(4000);
    ServidorMudo mudo;
    geral->urlimagens = QStringLiteral("http://127.0.0.1:%1").arg(mudo.porta());
    const QString cnpj = sonumeros(geral->clientlojas.fieldByName("cnpj").asString());
    {
        auto tela = abretela();
        QElapsedTimer relogio;
        relogio.start();
        passa(*tela, "1");
        passa(*tela, "4");
        passa(*tela, "1");
        // an item that waited for its photo would have cost the fetch's whole limit
        EXPECT_LT(relogio.elapsed(), 4000);
        EXPECT_EQ(tela->nitem, 3);
        EXPECT_TRUE(loja.caixa.textos().isEmpty());
        esperaate([&] { return !loja.caixa.textos().isEmpty(); }, comfolga(4000));
        espera(1000);
        // Both fetches hang and run out alike: whichever ran out first is the one told.
        const QString pedido = geral->urlimagens + "/" + cnpj + "/f%1.png";
        const QStringList textos = loja.caixa.textos();
        ASSERT_EQ(textos.size(), 1) << textos.join(u'|').toStdString();
        EXPECT_TRUE(textos[0] == "Erro baixar foto1: " + pedido.arg(1) ||
                    textos[0] == "Erro baixar foto1: " + pedido.arg(4))
            << textos[0].toStdString();
    }

    ServidorHttp servico;
    QImage imagem(8, 8, QImage::Format_RGB32);
    imagem.fill(Qt::red);
    QByteArray png;
    QBuffer b(&png);
    imagem.save(&b, "PNG");
    servico.responde("GET", "/" + cnpj + "/f4.png", 200, png, "image/png");
    geral->urlimagens = servico.url();
    auto tela = abretela();
    const int antes = tela->nitem;
    passa(*tela, "4");
    EXPECT_EQ(tela->nitem, antes + 1);
    esperaate([&] { return !tela->tfoto->pixmap().isNull(); }, comfolga(600));
    EXPECT_FALSE(tela->tfoto->pixmap().isNull());
    EXPECT_TRUE(QFile::exists(loja.caixa.inst.arquivo("fotosprodutos/f4.png")));
    EXPECT_EQ(loja.caixa.textos().size(), 1);
    BuscaFoto::defineprazo(5000);
}

} // namespace
