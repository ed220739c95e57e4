/*
 * Builds the PIX provider object for the bank named in the till's settings. The name is normalised
 * and checked against two fixed lists, and it then selects the provider class, the addresses read
 * from the ini file and the credential fields to fill. A name that is not served raises ErroPsp
 * before anything is created. The caller owns the returned object, and no request is sent to the
 * bank here.
 */
#include "provedorespix.h"

#include "acbrpixpspsicoob.h"
#include "core/inifile.h"
#include "core/paths.h"

#include <QFile>
#include <QUrlQuery>

namespace {

// The published API with one fixed query parameter (the developer key some banks demand).
class ProvedorPublicado : public pix::ProvedorPix
{
public:
    QString parametro, valorParametro;

protected:
    // Adds nothing unless both name and value are set, so banks other than BANCO DO BRASIL, or a
    // blank accesskey, leave the query as it came.
    void parametros(QUrlQuery &consulta) const override
    {
        if (!parametro.isEmpty() && !valorParametro.isEmpty())
            consulta.addQueryItem(parametro, valorParametro);
    }
};

QString configuracao(const QString &chave)
{
    return IniFile(QStringLiteral("c:\\duvela\\servicos.ini"))
        .readString(QStringLiteral("PIX"), chave)
        .trimmed();
}

// A blank name and a file that cannot be opened both give empty bytes, with no error raised or
// logged here.
QByteArray arquivo(const QString &nome)
{
    if (nome.trimmed().isEmpty()) return {};
    QFile f(caminho(nome));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

const QStringList publicados = {
    QStringLiteral("BANCO DO BRASIL"), QStringLiteral("ITAU"),     QStringLiteral("SANTANDER"),
    QStringLiteral("SICREDI"),         QStringLiteral("SICOOB"),   QStringLiteral("PAGSEGURO"),
    QStringLiteral("BRADESCO"),        QStringLiteral("BANCO INTER"), QStringLiteral("GERENCIANET"),
    QStringLiteral("AILOS"),           QStringLiteral("MATERA"),   QStringLiteral("CIELO"),
};
// Their own APIs, not the published one.
const QStringList proprios = {QStringLiteral("SHIPAY"), QStringLiteral("MERCADO PAGO")};

} // namespace

std::unique_ptr<pix::ProvedorPix> criaprovedorpix(const DadosPsp &d)
{
    const QString nome = d.nome.trimmed().toUpper();
    // Tested first so that these names get their own message; they are absent from `publicados`
    // too and would otherwise be reported as invalid.
    if (proprios.contains(nome))
        throw ErroPsp("PSP " + nome + " não é atendido por este caixa");
    if (!publicados.contains(nome)) throw ErroPsp(QStringLiteral("PSP configurado é inválido"));

    std::unique_ptr<pix::ProvedorPix> p;
    if (nome == QLatin1String("SICOOB")) {
        auto s = std::make_unique<TACBrPSPSicoob>();
        s->hostApi = configuracao(nome + ".api");
        // Keys carry the normalised name: " sicoob " reads "SICOOB.sandbox".
        s->hostSandbox = configuracao(nome + ".sandbox");
        s->hostAutenticacao = configuracao(nome + ".token");
        p = std::move(s);
    } else {
        auto g = std::make_unique<ProvedorPublicado>();
        g->urlApi = configuracao(nome + ".api");
        g->urlToken = configuracao(nome + ".token");
        if (nome == QLatin1String("BANCO DO BRASIL")) {
            g->parametro = QStringLiteral("gw-dev-app-key");
            g->valorParametro = d.accesskey;
        }
        // Past this point only the base class is reachable, so fields of the concrete class are
        // filled before the move.
        p = std::move(g);
    }
    // One key without a bank prefix, shared by every provider.
    p->credenciais.autoridades = arquivo(configuracao(QStringLiteral("autoridades")));
    pix::Credenciais &c = p->credenciais;
    c.chavePix = d.chavepix;
    c.escopos = {QStringLiteral("cob.write"), QStringLiteral("cob.read"),
                 QStringLiteral("pix.write"), QStringLiteral("pix.read")};
    const auto pfx = [&] {
        // A blank path or password leaves the credential's initial value.
        if (!d.caminhopfx.trimmed().isEmpty()) c.pfx = arquivo(d.caminhopfx);
        if (!d.senhapfx.trimmed().isEmpty()) c.senhaPfx = d.senhapfx;
    };
    if (nome == QLatin1String("SANTANDER")) {
        // Here the client id comes from `secretkey` and the secret from `accesskey`, unlike the
        // other branches.
        c.clientId = d.secretkey;
        c.clientSecret = d.accesskey;
        pfx();
    } else if (nome == QLatin1String("BANCO DO BRASIL")) {
        c.clientId = d.clientid;
        c.clientSecret = d.secretkey;
        if (d.versaopix.trimmed() == QLatin1String("2")) pfx();
    } else if (nome == QLatin1String("CIELO")) {
        c.clientId = d.clientid;
        c.clientSecret = d.secretkey;
    } else {
        c.clientId = d.clientid;
        // SICOOB goes without a client secret, identified by id, key and certificate.
        if (nome != QLatin1String("SICOOB")) c.clientSecret = d.secretkey;
        c.chavePrivada = d.chaveprivada;
        c.certificado = d.certificado;
    }
    return p;
}
