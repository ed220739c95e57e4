#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// Postal-code lookup on the till's HTTP client. The service's address is configuration (no
// address, no lookup); the services it speaks are listed by servicos(), each with its own
// JSON reply:
//   0 ViaCEP     GET <endereço>/<8 dígitos>/json/   {"cep","logradouro","complemento","bairro",
//                                                    "localidade","uf","ibge"}, {"erro":true}
//   1 BrasilAPI  GET <endereço>/<8 dígitos>         {"cep","street","neighborhood","city","state"},
//                                                    404 when unknown
// An address holding "{cep}" gets the digits there instead. An access key, when there is one,
// goes in the header "Authorization: Bearer <chave>".

struct EnderecoCep
{
    QString cep;
    QString tipoLogradouro;
    QString logradouro;
    QString complemento;
    QString bairro;
    QString municipio;
    QString ibgeMunicipio;
    QString uf;
    QString ibgeUf;
};

class ClienteCep
{
public:
    static QStringList servicos();

    int servico = 0;
    QString chave;
    QString endereco;

    // The address asked for a postal code (its digits only).
    QString urlconsulta(const QString &cep) const;
    // Raises std::runtime_error when the address is not set, the exchange fails or the reply
    // cannot be read; an unknown postal code gives no address.
    std::vector<EnderecoCep> buscarPorCep(const QString &cep);
    // The body of the last reply, as the service sent it.
    QByteArray ultimaResposta() const { return m_resposta; }

private:
    QByteArray m_resposta;
};
