// The published PIX API's client against a provider on loopback: what a failed call leaves for
// the screen and the call log.
#include "clientepix.h"
#include "testsupport/servidorhttp.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace pix;

namespace {

// A provider that demands a developer key in the query of every call, as some banks do.
class ComChave : public ProvedorPix
{
protected:
    void parametros(QUrlQuery &consulta) const override
    {
        consulta.addQueryItem(QStringLiteral("gw-dev-app-key"), QStringLiteral("DEVKEY0123456789"));
    }
};

} // namespace

// Whatever the provider answers, the problem the screen shows names the address without the
// developer key, as the call log does; the log is the till's user's alone.
TEST(ClientePix, AProvidersErrorShowsTheAddressWithoutTheDeveloperKey)
{
    const mode_t umask = ::umask(022);
    const auto volta = qScopeGuard([umask] { ::umask(umask); });
    ServidorHttp srv;
    srv.responde("POST", "/token", 200, R"({"access_token":"t","expires_in":600})");
    srv.responde("GET", "/cob/semcorpo", 500, "", "text/plain");
    srv.responde("GET", "/cob/texto", 502, "Bad gateway", "text/plain");
    QTemporaryDir dir;
    ComChave p;
    p.urlApi = srv.url();
    p.urlToken = srv.url("/token");
    p.credenciais.clientId = QStringLiteral("cliente");
    p.arquivoLog = dir.filePath(QStringLiteral("logpix.txt"));
    for (const char *txid : {"semcorpo", "texto"}) {
        SCOPED_TRACE(txid);
        Cobranca c;
        EXPECT_FALSE(p.consultacobranca(QString::fromLatin1(txid), c));
        const Problema &problema = p.problema();
        const QString tela =
            problema.titulo + "\n" + problema.detalhe + "\n" + QString::fromUtf8(problema.json);
        EXPECT_TRUE(problema.detalhe.contains(srv.url("/cob/") + QLatin1String(txid)))
            << tela.toStdString();
        EXPECT_FALSE(tela.contains(QStringLiteral("DEVKEY"))) << tela.toStdString();
    }
    QFile log(p.arquivoLog);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray linhas = log.readAll();
    EXPECT_TRUE(linhas.contains("/cob/texto - 502")) << linhas.toStdString();
    EXPECT_FALSE(linhas.contains("DEVKEY")) << linhas.toStdString();
    EXPECT_EQ(log.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
