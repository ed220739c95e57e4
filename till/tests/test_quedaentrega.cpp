// A till killed while the cashback platform holds a payment line's balance: a child process
// pays a line with cashback and drops it with F8, and is killed at each statement of the
// hand-over, of the line and of the giving back. The next opening of the sale screen gives
// back whatever the platform still holds, once: every hand-over goes back exactly once, and
// what is left is the same as after the run nothing stopped.
#include "apoioqueda.h"
#include "apoiovenda.h"
#include "core/gravacao.h"
#include "core/sqltext.h"
#include "payments/entregaszulpa.h"
#include "payments/ucashback.h"
#include "testsupport/processofilho.h"
#include "testsupport/servidorhttp.h"

#include <QFile>
#include <map>
#include <mutex>

using namespace apoiovenda;

// Named: its helpers share a batch with other kill tests'.
namespace quedaentrega {

const char *variavelcorte = "BALCORA_QUEDA_ENTREGA";
const char *marca = "CORTE-AQUI";

// The platform on loopback: it knows the customer, takes the balance and takes it back, and
// counts each route.
struct Plataforma
{
    Plataforma()
    {
        const std::map<std::string, std::string> respostas = {
            {"pessoas", R"({"codmensagem":2,"mensagem":"ok","detalhe":{"nome":"MARIA","id":55,)"
                        R"("saldocashback":100}})"},
            {"lancash", R"({"codmensagem":2,"mensagem":"ok","detalhe":{"tiporegra":"geral",)"
                        R"("id":3}})"},
            {"extornalancash", R"({"codmensagem":2,"mensagem":"ok","detalhe":{}})"},
        };
        for (const auto &[rota, resposta] : respostas)
            srv.responde("POST", QStringLiteral("/trotas/") + QString::fromStdString(rota),
                         [this, rota, resposta](const httplib::Request &, httplib::Response &res) {
                             std::lock_guard t(m);
                             ++vezes[rota];
                             res.set_content(resposta, "application/json");
                         });
    }
    int chamadas(const std::string &rota)
    {
        std::lock_guard t(m);
        return vezes[rota];
    }
    std::mutex m;
    std::map<std::string, int> vezes;
    ServidorHttp srv;
};

// The installation at hand with the platform's row, its customer and the cashback method, the
// services naming the platform.
void prepara(const apoio::Caixa &caixa, const Plataforma &p)
{
    caixa.inst.escreve("servicos.ini", "[SERVICOS]\r\nurlapizulpa=" + p.srv.url("") + "\r\n");
    criageral();
    apoio::roda(QStringLiteral("insert into plataformas(codigo,nome,cnpj,chave1,codloja) "
                               "values(1,'ZULPA','11222333000181',") +
                    quoted(geral->cripto.TextToCriptoHex(QStringLiteral("tok"))) +
                    ",1);"
                    "insert into clientes(codigo,nome,idzulpa) values(77,'MARIA',55);"
                    "insert into formas(codigo,tipo,nome_ecf,zulpa) "
                    "values(9,'ZULPA','Zulpa','SIM');",
                [](const QString &sql) { return gravabanco(sql); });
    delete geral;
    geral = nullptr;
}

// The child: a sale of 100 paid 10 with cashback, then F8; killed at the cut its parent set,
// or once it is all done.
TEST(QuedaEntrega, ProcessoFilho)
{
    const QString corte = cortedopai(variavelcorte);
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the crash test";
    MensageiroRoteiro roteiro;
    definerespostamodal([](QDialog &d) {
        if (auto *f = qobject_cast<Tfcashback *>(&d)) {
            f->FormShow();
            f->Timer1Timer();
            f->busarClick();
            return 1;
        }
        ADD_FAILURE() << "unexpected form " << d.metaObject()->className();
        return 0;
    });
    login();
    auto tela = venda("100");
    tela->codigocliente = QStringLiteral("77");
    paranocorte(corte, marca);
    paga(*tela, "9");
    paga(*tela, "10");
    tecla(tela->tcodigopagamento, Qt::Key_F8);
    esperanamarca(marca);
}

// The tables the hand-over and its giving back touch, after the next opening.
QStringList foto()
{
    static const char *const tabelas[] = {"pendplat", "formaspdv", "pdv"};
    return apoioqueda::fotode(geral->conexao, tabelas);
}

TEST(QuedaEntrega, AKillAnywhereGivesBackWhatThePlatformTookOnceAtTheNextOpening)
{
    struct Corte
    {
        const char *corte;
        int entregas; // what the platform was handed before the kill
    };
    // the run nothing stopped first: its tables are the ones every cut must end with
    const Corte cortes[] = {
        {"|0", 1},
        {"insert into pendplat|1", 0},
        {"update pendplat set idlancamento|1", 1},
        {"insert into formaspdv|1", 1},
        {"update pendplat set envia|1", 1},
        {"delete from formaspdv|1", 1},
        {"update pendplat set envia|2", 1},
        // given back, its row not yet deleted, or deleted and the note not yet forgotten
        {"delete from pendplat|1", 1},
        {"delete from pendplat|1|depois", 1},
    };
    QStringList esperado;
    for (const Corte &c : cortes) {
        SCOPED_TRACE(c.corte);
        apoio::Caixa caixa;
        Plataforma p;
        prepara(caixa, p);
        const ProcessoFilho filho =
            matanamarca(variavelcorte, QString::fromLatin1(c.corte),
                        QStringLiteral("QuedaEntrega.ProcessoFilho"), marca);
        ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
        EXPECT_TRUE(filho.morto());
        ASSERT_EQ(p.chamadas("lancash"), c.entregas);

        login();
        {
            auto tela = abretela();
            // what the platform took went back once, however far the till had gone
            EXPECT_EQ(p.chamadas("extornalancash"), c.entregas);
            EXPECT_EQ(linhas(QStringLiteral("select * from pendplat")), 0);
            EXPECT_FALSE(QFile::exists(entregaszulpa::diario()));
            if (esperado.isEmpty()) esperado = foto();
            EXPECT_EQ(apoioqueda::diferencas(esperado, foto()), "");
            // and the sale goes on: a second opening asks the platform nothing
        }
        {
            auto tela = abretela();
            EXPECT_EQ(p.chamadas("extornalancash"), c.entregas);
        }
        delete geral;
        geral = nullptr;
    }
}

} // namespace quedaentrega
