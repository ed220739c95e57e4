// Sicoob's authentication: the token of its sandbox, and the replies of its token route that
// hold no token.
#include "acbrpixpspsicoob.h"
#include "testsupport/servidorhttp.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace testesicoob {

// The provider with its authentication in reach of the test.
struct Sicoob : TACBrPSPSicoob
{
    using TACBrPSPSicoob::autentica;
    using TACBrPSPSicoob::m_token;
    using TACBrPSPSicoob::m_validade;
};

// Converts to UTF-8 std::string so a failed check prints readable text and compares directly with
// the accented literals.
std::string texto(const QString &t)
{
    return t.toStdString();
}

} // namespace testesicoob

TEST(Sicoob, TheSandboxTakesItsOwnTokenForADay)
{
    testesicoob::Sicoob p;
    p.ambiente = pix::ProvedorPix::Ambiente::Homologacao;
    // A token of blanks alone counts as missing: autentica() returns false and leaves the reason
    // in problema().
    p.TokenSandbox = QStringLiteral("   ");
    EXPECT_FALSE(p.autentica());
    EXPECT_EQ(testesicoob::texto(p.problema().detalhe),
              "Access Token para o ambiente Sandbox não foi informado!");
    EXPECT_FALSE(p.autenticado());

    // The same object is tried again after its failure, so a refused attempt must not block a
    // later one; the blanks around the token must be trimmed off.
    p.TokenSandbox = QStringLiteral(" tok-sandbox ");
    // The clock is read on both sides of the call because the instant used inside it is unknown:
    // the expiry must fall between antes and depois, each plus 86400 s (24 hours).
    const QDateTime antes = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(p.autentica());
    const QDateTime depois = QDateTime::currentDateTimeUtc();
    EXPECT_EQ(testesicoob::texto(p.m_token), "tok-sandbox");
    EXPECT_GE(p.m_validade, antes.addSecs(86400));
    EXPECT_LE(p.m_validade, depois.addSecs(86400));
    EXPECT_TRUE(p.autenticado());
}

TEST(Sicoob, ATokenReplyWithoutATokenOrWithAnotherCodeIsAnAuthenticationError)
{
    ServidorHttp srv;
    std::string resposta;
    int status = 200;
    // The handler captures status and resposta by reference, so one registration serves every
    // case: the loop assigns both before it calls autentica().
    srv.responde("POST", "/auth/realms/cooperado/protocol/openid-connect/token",
                 [&](const httplib::Request &, httplib::Response &res) {
                     res.status = status;
                     res.set_content(resposta, "application/json");
                 });
    struct Caso
    {
        int status;
        std::string corpo;
        bool autentica;
    };
    // The last two cases send the same body and differ only in the code, 401 against 200, so a
    // token in the reply is not enough by itself.
    for (const Caso &c : {Caso{200, R"({"expires_in":300})", false},
                          Caso{200, R"({"access_token":"  ","expires_in":300})", false},
                          Caso{401, R"({"access_token":"tok","expires_in":300})", false},
                          Caso{200, R"({"access_token":"tok","expires_in":300})", true}}) {
        SCOPED_TRACE(c.corpo + " " + std::to_string(c.status));
        status = c.status;
        resposta = c.corpo;
        // A new provider for each case, so autenticado() reflects this reply alone and no earlier
        // token.
        testesicoob::Sicoob p;
        p.hostAutenticacao = srv.url(QString());
        p.credenciais.clientId = QStringLiteral("cli-sicoob");
        EXPECT_EQ(p.autentica(), c.autentica);
        EXPECT_EQ(p.autenticado(), c.autentica);
        if (!c.autentica) {
            EXPECT_EQ(testesicoob::texto(p.problema().titulo), "Erro de autenticação");
        }
    }
}
