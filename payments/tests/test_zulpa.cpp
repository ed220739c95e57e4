// How the cashback platform's replies are read.
#include "unitintegra.h"
#include "zulpa.h"

#include <gtest/gtest.h>

TEST(Zulpa, StatusAndMessageAreCutOutOfTheReplyText)
{
    struct Caso
    {
        const char *resposta;
        const char *codmensagem;
        const char *mensagem;
        bool sucesso;
    };
    const Caso casos[] = {
        {R"({"codmensagem":2,"mensagem":"Lançamento efetuado","detalhe":{"id":77}})", "2",
         "Lançamento efetuado", true},
        // the text "2" keeps its quotes: not a success
        {R"({"codmensagem":"2","mensagem":"ok","detalhe":{}})", "\"2\"", "ok", false},
        // a message that ends the reply has no quote and comma after it: nothing is cut out
        {R"({"codmensagem":3,"mensagem":"fim"})", "3", "", false},
        {R"({"mensagem":"Cupom \"X\" vencido","codmensagem":3,"x":1})", "3", "Cupom \\X\\ vencido",
         false},
        {"Erro na requisição do zulpa, sua internet pode estar instável", "", "", false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.resposta);
        // as the routes hand the reply over: indented
        const RetornoZulpa r = leretornozulpa(formatajson(QString::fromUtf8(c.resposta)));
        EXPECT_EQ(r.codmensagem.toStdString(), c.codmensagem);
        EXPECT_EQ(r.mensagem.toStdString(), c.mensagem);
        EXPECT_EQ(r.sucesso(), c.sucesso);
    }
}
