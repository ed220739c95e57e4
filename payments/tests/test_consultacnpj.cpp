// The company lookup by CNPJ filling a form's address edits.
#include "consultacnpj.h"
#include "core/gravacao.h"
#include "core/pausa.h"
#include "core/ugeral.h"
#include "testsupport/instalacao.h"
#include "testsupport/prazoteste.h"
#include "testsupport/roteiro.h"
#include "testsupport/servidorhttp.h"
#include "udmintegracao.h"

#include <nlohmann/json.hpp>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <array>
#include <gtest/gtest.h>
#include <set>

namespace {

struct Formulario
{
    std::array<QLineEdit, 11> edits;
    QLineEdit &nome = edits[0], &fantasia = edits[1], &endereco = edits[2], &cidade = edits[3],
              &codcidade = edits[4], &bairro = edits[5], &cep = edits[6], &uf = edits[7],
              &complemento = edits[8], &numero = edits[9], &fone = edits[10];
    void consulta(const QString &cnpj)
    {
        consultacnpj(cnpj, &nome, &fantasia, &endereco, &cidade, &codcidade, &bairro, &cep, &uf,
                     &complemento, &numero, &fone);
    }
    QStringList textos() const
    {
        QStringList t;
        for (const QLineEdit &e : edits)
            t << e.text();
        return t;
    }
};

std::string resposta(const QString &nome, const QString &cidade)
{
    nlohmann::ordered_json j{{"nome", nome.toStdString()},
                             {"fantasia", "MERCADO BOM PRECO"},
                             {"endereco", "QUADRA 3 CONJUNTO B"},
                             {"municipio", cidade.toStdString()},
                             {"bairro", "ASA SUL"},
                             {"cep", "70.000-000"},
                             {"uf", "DF"},
                             {"complemento", "LOJA 2"},
                             {"numero", "1234567890"},
                             {"telefone", "(61) 3333-4444 / (61) 99999-8888"}};
    return j.dump();
}

// A store whose three lookup services take the call and never answer; the internet answers.
struct LojaMuda
{
    InstalacaoTeste inst{{.criaGeral = false}};
    ServidorHttp srv;
    ServidorMudo mudo;
    LojaMuda()
    {
        srv.responde("GET", "/", 200, "ok", "text/plain");
        const QString url = "http://127.0.0.1:" + QString::number(mudo.porta()) + "/c";
        inst.escreve("servicos.ini", "[SERVICOS]\r\ntesteinternet=" + srv.url("/") +
                                         "\r\nurlcnpj1=" + url + "\r\nurlcnpj2=" + url +
                                         "\r\nurlcnpj3=" + url + "\r\n");
        criageral();
        delete dmintegracao; // it reads the addresses when it is made
    }
};

} // namespace

TEST(ConsultaCnpj, FillsTheEditsFromOneOfTheThreeEndpointsCutToTheirWidths)
{
    InstalacaoTeste inst({.criaGeral = false});
    ServidorHttp srv;
    srv.responde("GET", "/", 200, "ok", "text/plain");
    std::string cidade = "BRASILIA";
    std::string nome = std::string(75, 'N');
    for (int i = 1; i <= 3; ++i)
        srv.responde("POST", QStringLiteral("/cnpj/default/consultacnpj%1").arg(i),
                     [&](const httplib::Request &, httplib::Response &res) {
                         res.set_content(
                             resposta(QString::fromStdString(nome), QString::fromStdString(cidade)),
                             "application/json");
                     });
    inst.escreve("servicos.ini", "[SERVICOS]\r\ntesteinternet=" + srv.url("/") + "\r\nurlcnpj1=" +
                                     srv.url("/cnpj") + "\r\nurlcnpj2=" + srv.url("/cnpj") +
                                     "\r\nurlcnpj3=" + srv.url("/cnpj") + "\r\n");
    criageral();
    delete dmintegracao; // it reads the addresses when it is made: an earlier test's are gone
    ASSERT_TRUE(gravabanco("insert into cidades(codigo,cidade,uf,codcidade) "
                           "values(1,'BRASILIA','DF','5300108')"));

    MensageiroRoteiro roteiro;
    Formulario f;
    f.codcidade.setText("1");
    f.consulta("12.345.678/0001-90");
    const auto rec = srv.recebidas().back();
    EXPECT_EQ(rec.metodo, "POST");
    EXPECT_EQ(rec.corpo, R"({"cnpj":"12345678000190"})");
    EXPECT_EQ(f.textos(), QStringList({QString(60, 'N'), "MERCADO BOM PRECO", "QUADRA 3 CONJUNTO B",
                                       "BRASILIA", "5300108", "ASA SUL", "70.000-000", "DF",
                                       "LOJA 2", "1234567", "(61) 3333-4444 / (61"}));

    // A city the table does not know leaves the code as it was.
    cidade = "NOVA CIDADE";
    f.consulta("12345678000190");
    EXPECT_EQ(f.cidade.text(), "NOVA CIDADE");
    EXPECT_EQ(f.codcidade.text(), "5300108");

    // Offline, nothing changes, also after the lookups above.
    inst.escreve("servicos.ini", "[SERVICOS]\r\n");
    const QStringList antes = f.textos();
    const auto pedidos = srv.recebidas().size();
    cidade = "OUTRA";
    f.consulta("12345678000190");
    EXPECT_EQ(f.textos(), antes);
    EXPECT_EQ(srv.recebidas().size(), pedidos);
    EXPECT_EQ(roteiro.textos(), std::vector<QString>{"Você está sem internet nesse momento"});

    // Every endpoint gets its turn.
    inst.escreve("servicos.ini", "[SERVICOS]\r\ntesteinternet=" + srv.url("/") + "\r\n");
    std::set<std::string> caminhos;
    for (int i = 0; i < 40 && caminhos.size() < 3; ++i) {
        f.consulta("12345678000190");
        caminhos.insert(srv.recebidas().back().caminho);
    }
    EXPECT_EQ(caminhos.size(), 3u);

    // a company the service does not know
    nome.clear();
    f.consulta("12.345.678/0001-90");
    EXPECT_EQ(roteiro.textos().back(), "CNPJ 12.345.678/0001-90 não encontrado na consulta");
}

// Each failure leaves the edits as they were and tells the operator why: the company not found,
// the service's error, a reply that is not the service's.
TEST(ConsultaCnpj, AReplyWithoutNameAndStateOrAFailedCallChangesNothing)
{
    InstalacaoTeste inst({.criaGeral = false});
    ServidorHttp srv;
    srv.responde("GET", "/", 200, "ok", "text/plain");
    std::string corpo;
    int status = 200;
    srv.responde("POST", "/c/default/consultacnpj1",
                 [&](const httplib::Request &, httplib::Response &res) {
                     res.status = status;
                     res.set_content(corpo, "application/json");
                 });
    QString ini = "[SERVICOS]\r\ntesteinternet=" + srv.url("/") + "\r\n";
    for (int i = 1; i <= 3; ++i)
        ini += QStringLiteral("urlcnpj%1=%2\r\n").arg(i).arg(srv.url("/c"));
    inst.escreve("servicos.ini", ini);
    criageral();
    delete dmintegracao; // it reads the addresses when it is made: an earlier test's are gone
    // every endpoint but the first answers 404: a failed call too
    MensageiroRoteiro roteiro;
    Formulario f;
    for (QLineEdit &e : f.edits)
        e.setText("antes");
    struct Caso
    {
        std::string corpo;
        int status;
    };
    for (const Caso &c : {Caso{R"({"nome":"","uf":"DF","bairro":"X"})", 200},
                          Caso{R"({"nome":"LOJA","bairro":"X"})", 200},
                          Caso{R"({"nome":"LOJA","uf":"DF"})", 500}, Caso{"<html/>", 200}}) {
        corpo = c.corpo;
        status = c.status;
        for (int i = 0; i < 6; ++i)
            f.consulta("12345678000190");
        for (const QLineEdit &e : f.edits)
            EXPECT_EQ(e.text(), "antes") << c.corpo;
    }
    // one text per lookup, in the manner of each failure
    const std::vector<QString> textos = roteiro.textos();
    ASSERT_EQ(textos.size(), 24u);
    const QString naoachou = QStringLiteral("CNPJ 12345678000190 não encontrado na consulta");
    const QString falhou = QStringLiteral("Erro ao consultar o CNPJ 12345678000190\r\n");
    int achados = 0, falhas = 0;
    for (const QString &t : textos) {
        if (t == naoachou)
            ++achados;
        else if (t.startsWith(falhou) && t.size() > falhou.size())
            ++falhas;
        else
            ADD_FAILURE() << t.toStdString();
    }
    EXPECT_EQ(achados + falhas, 24);
    EXPECT_GE(falhas, 12); // the 500 and the page, and every 404
}

// A service that takes the lookup and never answers: the wait counts its seconds beside the
// screen and ends by the till's limit, well before the call's own 30 s, saying so.
TEST(ConsultaCnpj, ASilentServiceIsAwaitedBesideTheScreenUntilTheLimit)
{
    LojaMuda loja;
    MensageiroRoteiro roteiro;
    Formulario f;
    for (QLineEdit &e : f.edits)
        e.setText("antes");
    defineaceleracao(20);
    QElapsedTimer relogio;
    relogio.start();
    f.consulta("12345678000190");
    const qint64 levou = relogio.elapsed();
    defineaceleracao(1);
    EXPECT_LT(levou, comfolga(5000));
    for (const QLineEdit &e : f.edits)
        EXPECT_EQ(e.text(), "antes");
    QStringList vistos;
    for (const QString &t : roteiro.aguardes())
        if (t.startsWith(QLatin1String("Consultando o CNPJ... ")) && !vistos.contains(t))
            vistos << t;
    ASSERT_GE(vistos.size(), 3);
    EXPECT_EQ(vistos.front(), "Consultando o CNPJ... 0 s");
    EXPECT_EQ(roteiro.textos(),
              std::vector<QString>{
                  "Erro ao consultar o CNPJ 12345678000190\r\nO servidor não respondeu a tempo"});
}

// Esc while the service holds the lookup gives it up at once, as the form's own Esc would: the
// edits stay as they were and nothing is said (the limit, which would say so, never came).
TEST(ConsultaCnpj, EscGivesUpALookupTheServiceHolds)
{
    LojaMuda loja;
    MensageiroRoteiro roteiro;
    Formulario f;
    for (QLineEdit &e : f.edits)
        e.setText("antes");
    f.nome.show();
    bool saiu = false;
    QTimer olha;
    olha.setInterval(5);
    QObject::connect(&olha, &QTimer::timeout, [&] {
        // the seconds moved on: the operator gives up
        QStringList vistos;
        for (const QString &t : roteiro.aguardes())
            if (t.startsWith(QLatin1String("Consultando o CNPJ... ")) && !vistos.contains(t))
                vistos << t;
        if (!saiu && vistos.size() >= 2) {
            saiu = true;
            QTest::keyClick(&f.nome, Qt::Key_Escape);
        }
    });
    olha.start();
    f.consulta("12345678000190");
    olha.stop();
    EXPECT_TRUE(saiu);
    for (const QLineEdit &e : f.edits)
        EXPECT_EQ(e.text(), "antes");
    EXPECT_EQ(roteiro.textos(), std::vector<QString>{});
}
