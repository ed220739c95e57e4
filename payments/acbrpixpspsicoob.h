#pragma once

#include "platform/pix/clientepix.h"

#include <functional>

// The Sicoob cooperative bank's PIX API: the published API with the client id and no secret
// (the client certificate goes with every call), the bank's hosts per environment, a
// "client_id" header, a status code the sandbox is asked to simulate, and two corrections of
// the bank's answers.
class TACBrPSPSicoob : public pix::ProvedorPix
{
public:
    TACBrPSPSicoob();

    // Hosts, without paths: the API, its sandbox and the authentication server.
    QString hostApi;
    QString hostSandbox;
    QString hostAutenticacao;

    QString APIVersion;
    QString TokenSandbox;
    QString SandboxStatusCode;
    std::function<void()> QuandoNecessitarCredenciais;

    void Clear();

protected:
    QString urlbase() const override;
    void cabecalhos(RequisicaoHttp &requisicao) const override;
    void parametros(QUrlQuery &consulta) const override;
    bool autentica() override;
    void ajustaresposta(const QString &endpoint,
                        const QString &metodo,
                        int &status,
                        QByteArray &corpo) const override;

private:
    QString fxCorrelationID;
};
