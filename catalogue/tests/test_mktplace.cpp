/*
 * Imports a marketplace attribute table over HTTP from a local test server and checks the request
 * sent, the rows stored and the message shown when nothing comes in. The same rows then serve to
 * validate and describe the product's colour. SetUp writes the credentials and the server's
 * address before any import runs.
 */
#include "apoiocatalogo.h"

#include "testsupport/servidorhttp.h"

#include <QLabel>
#include <QLineEdit>
#include <nlohmann/json.hpp>

class Mktplace : public Cadastro
{
protected:
    // The base SetUp comes first because the steps after it use the installation and form it
    // prepares. The address ends in a slash, and the import adds "tabelas" to it.
    void SetUp() override
    {
        Cadastro::SetUp();
        inst.escreve("servicos.ini", "[SERVICOS]\r\ncnpjmkt=12.345.678/0001-90\r\n"
                                     "tokenmkt=4C2A19E07D3B58F6A1C0E94B273D6F85\r\n");
        geral->urlapimkt = servidor.url("/v1/");
        carrega("1");
    }
    ServidorHttp servidor;
};

TEST_F(Mktplace, ImportedOncePerDatabaseWithTheConfiguredTokenAndCnpj)
{
    // The second id and its description carry apostrophes, so both must be quoted properly to be
    // stored and found again.
    servidor.responde("POST", "/v1/tabelas", 200,
                      R"({"codmensagem":"2","detalhe":[{"idtabela":"AZ","descricao":"AZUL"},)"
                      R"({"idtabela":"VD'1","descricao":"VERDE D'AGUA"}]})");
    f->importatabela("cor");
    EXPECT_TRUE(msg.textos().empty());
    // The table's name is sent as "cor" but stored as COR.
    EXPECT_EQ(conta("select count(*) from tabmktplace where tabela='COR'"), 2);
    EXPECT_EQ(conta("select count(*) from tabmktplace where tabela='COR' and idtabela='VD''1' "
                    "and descricao='VERDE D''AGUA'"),
              1);
    const auto pedidos = servidor.recebidas();
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].cabecalho("token"), "4C2A19E07D3B58F6A1C0E94B273D6F85");
    const auto corpo = nlohmann::json::parse(pedidos[0].corpo);
    EXPECT_EQ(corpo.at("tabela"), "cor");
    EXPECT_EQ(corpo.at("cnpj"), "12.345.678/0001-90");

    // Importing again must not double the two rows, and nothing is queued for the stations.
    f->importatabela("cor");
    EXPECT_EQ(conta("select count(*) from tabmktplace"), 2);
    EXPECT_EQ(conta("select count(*) from regpdv"), 0);

    // The colour's description beside it; a value the list lacks goes.
    f->edit("tcor")->setText("VD'1");
    f->atributoExit("cor");
    EXPECT_EQ(f->ldescricaocor->text(), "VERDE D'AGUA");
    f->edit("tcor")->setText("XX");
    f->atributoExit("cor");
    EXPECT_TRUE(f->edit("tcor")->text().isEmpty());
    EXPECT_TRUE(f->ldescricaocor->text().isEmpty());
}

TEST_F(Mktplace, NoRowsAnErrorOrNoAnswerImportNothingAndShowTheReply)
{
    struct Caso
    {
        int status;
        const char *resposta;
        const char *comeco;
    };
    // A refusal in good JSON is shown indented, a body that is not JSON gives a fixed text, and an
    // HTTP error gives the request's message.
    for (const Caso &c :
         {Caso{200, R"({"codmensagem":"1","mensagem":"sem tabela"})",
               "retorno: {\n  \"codmensagem\": \"1\",\n  \"mensagem\": \"sem tabela\"\n}"},
          Caso{200, "<html>", "retorno: Erro: resposta inválida do servidor."},
          Caso{500, R"({"mensagem":"falhou"})", "retorno: Erro na requisição do mktplace"}}) {
        // A fresh message script for each case keeps the count of one message independent of the
        // cases before it.
        MensageiroRoteiro local;
        servidor.responde("POST", "/v1/tabelas", c.status, c.resposta);
        f->importatabela("voltagem");
        ASSERT_EQ(local.textos().size(), 1u) << c.resposta;
        EXPECT_TRUE(local.textos()[0].startsWith(QString::fromUtf8(c.comeco)))
            << local.textos()[0].toStdString();
        EXPECT_TRUE(local.textos()[0].endsWith("  nº de registros: 0"));
    }
    MensageiroRoteiro local;
    // Nothing listens on this port, so the request fails without any reply, and the message begins
    // as it does for status 500.
    geral->urlapimkt = "http://127.0.0.1:" + QString::number(ServidorHttp::portaFechada()) + "/v1/";
    f->importatabela("voltagem");
    ASSERT_EQ(local.textos().size(), 1u);
    EXPECT_TRUE(local.textos()[0].startsWith("retorno: Erro na requisição do mktplace"));
    EXPECT_EQ(conta("select count(*) from tabmktplace"), 0);
}
