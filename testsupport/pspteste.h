#pragma once

#include "servidorhttp.h"

#include <QString>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

class InstalacaoTeste;

// A PIX provider on loopback as Sicoob publishes its API: HTTPS demanding a client certificate
// of its test authority, the token route of its authentication server, and the charge and
// refund routes under "/pix/api/v2". It keeps a ledger of charges, payments and refunds; the
// payer pays when the test says so (or at a chosen query). It can fail, stall or answer
// garbage on a route.
class PspTeste
{
public:
    PspTeste();

    // The installation's servicos.ini (section PIX, name SICOOB, then `mais`) and the
    // authority file.
    void configura(const InstalacaoTeste &inst,
                   const QString &mais = {},
                   const QString &nome = QStringLiteral("SICOOB"));

    // How a created charge comes back: "brcode" (Sicoob's name), "pixCopiaECola", or only the
    // location.
    enum class Copia { Brcode, PixCopiaECola, Location };

    struct Devolucao
    {
        std::string id;
        std::string valor;
        std::string status;
    };
    struct Cobranca
    {
        std::string txid;
        std::string valor;
        std::string status = "ATIVA";
        std::string e2e;
        int consultas = 0;
        std::vector<Devolucao> devolucoes;
    };

    // The payer pays the charge: true when it was still payable.
    bool paga(const std::string &txid);
    Cobranca cobranca(const std::string &txid);
    std::vector<std::string> txids(); // in the order they were made
    int pagas();
    int devolvidas(); // refunds made (each one pays money back)
    // Received requests on a route, by method and path prefix.
    int pedidos(const std::string &metodo, const std::string &prefixo);

    // The script.
    Copia copia = Copia::Brcode;
    std::string codigoForcado;       // when set, the copy-and-paste code of every charge made
    int pagaNaConsulta = 0;          // the charge is paid at its Nth query (0: only by paga)
    int statusCriacaoDevolucao = 200; // Sicoob answers 200; the published API 201
    std::deque<std::string> statusDevolucao; // per query of the PIX; the last one stays
    std::string ultimaDevolucao = "DEVOLVIDO";
    // The test may change these while the till talks to the provider.
    std::atomic<int> falhaConsulta = 0; // status of the charge queries (0: answer normally)
    bool lixoCriacao = false;
    std::atomic<int> esperaCriacao = 0; // ms a made charge's answer is held (a late one)
    std::atomic<int> esperaDevolucao = 0; // ms a made refund's answer is held
    std::atomic<int> falhaRevisao = 0;
    // ms a revision is held before it is made (past the test, never)
    std::atomic<int> esperaRevisao = 0;

    std::string ultimoFormularioToken;

    ServidorHttp srv;

private:
    void registracobranca(const std::string &txid);
    void registrapix(const std::string &txid);
    nlohmann::json json(const Cobranca &c) const;

    std::mutex m;
    std::map<std::string, Cobranca> m_cobrancas;
    std::vector<std::string> m_ordem;
    int m_proximo = 0;
};

// The safe2pay gateway on plain HTTP: payments created, queried and cancelled, its QR PNG.
class Safe2payTeste
{
public:
    Safe2payTeste();
    void configura(const InstalacaoTeste &inst, const QString &mais = {});
    // Its section of servicos.ini.
    QString secao() const;

    // The payer pays: the query answers "Message" " autorizado ".
    bool paga(const std::string &id);
    std::string status(const std::string &id);
    int canceladas();
    std::vector<std::string> ids();

    bool erroCriacao = false;
    bool lixoCriacao = false;           // answers the payment's creation with garbage
    std::atomic<int> esperaCriacao = 0; // ms the creation's answer is held (a late one)
    std::string ultimoCorpo;
    int criacoes(); // payments asked for

    ServidorHttp srv;

private:
    void cria(httplib::Response &res); // under m

    std::mutex m;
    std::map<std::string, std::string> m_status; // PENDENTE, AUTORIZADO, CANCELADO, DEVOLVIDO
    int m_proximo = 0;
    int m_canceladas = 0;
};
