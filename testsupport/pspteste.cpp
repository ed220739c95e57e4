/*
 * Plays two payment services over HTTP for the tests: a Pix provider with charges, payments and
 * refunds, and the safe2pay service with its own simpler states. Creating a charge stores it and
 * then registers the routes that query or cancel that charge; in the Pix provider, paying it
 * registers the routes of its payment and refund. The handlers and the test's own calls share the
 * stored charges under the lock `m`. The public fields set by a test choose failures, delays and
 * the answers to come, and the counting methods tell the test what was asked.
 */
#include "pspteste.h"

#include "instalacao.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

using Json = nlohmann::json;

namespace {
const std::string base = "/pix/api/v2";
}

PspTeste::PspTeste()
    : srv(ServidorHttp::Opcoes{.tls = true, .exigeCertificadoCliente = true})
{
    // Gives the same token to whoever asks, with no look at the form; the form is only kept for
    // the test to read.
    srv.responde("POST", "/auth/realms/cooperado/protocol/openid-connect/token",
                 [this](const httplib::Request &req, httplib::Response &res) {
                     {
                         std::lock_guard t(m);
                         ultimoFormularioToken = req.body;
                     }
                     res.set_content(R"({"access_token":"tok-1","expires_in":300})",
                                     "application/json");
                 });
    // A charge made: with the provider's own txid (POST) or the one the till gives (PUT).
    const auto cria = [this](const httplib::Request &req, httplib::Response &res,
                             std::string txid) {
        // Garbage comes with the status of success and leaves no charge behind: nothing is stored
        // and no route registered.
        if (lixoCriacao) {
            res.status = 201;
            res.set_content("<html>garbage", "text/html");
            return;
        }
        const Json corpo = Json::parse(req.body, nullptr, false);
        Cobranca c;
        {
            std::lock_guard t(m);
            // The first txid the provider makes is "TXPSP1abcdefghijklmnopq"; the number keeps
            // each one distinct.
            if (txid.empty()) txid = "TXPSP" + std::to_string(++m_proximo) + "abcdefghijklmnopq";
            c.txid = txid;
            c.valor = corpo.is_object() ? corpo["valor"].value("original", "") : "";
            m_cobrancas[c.txid] = c;
            m_ordem.push_back(c.txid);
        }
        // The routes are registered before the answer goes out, so the till can query the charge
        // as soon as it knows the txid. The call stands outside the block above, after the lock is
        // released.
        registracobranca(c.txid);
        Json r = json(c);
        const std::string codigo = !codigoForcado.empty()
                                       ? codigoForcado
                                       : "00020101021226850014br.gov.bcb.pix2563psp.test/qr/v2/" +
                                             c.txid + "5204000053039865802BR6304ABCD";
        // The same code goes under one field name or the other, as `copia` says; with a value that
        // is neither, the answer carries no code.
        if (copia == Copia::Brcode) r["brcode"] = codigo;
        if (copia == Copia::PixCopiaECola) r["pixCopiaECola"] = codigo;
        r["location"] = "psp.test/qr/v2/" + c.txid;
        // made, but its answer comes late (or, past the test, never: a handler woken by the
        // server going down answers nothing the till could take, so no call left behind by
        // its test notes a charge in the next one's database)
        if (esperaCriacao > 0) srv.espera(esperaCriacao);
        if (srv.parando()) {
            res.status = 503;
            return;
        }
        res.status = 201;
        res.set_content(r.dump(), "application/json");
    };
    srv.responde(
        "POST", QString::fromStdString(base + "/cob"),
        [cria](const httplib::Request &req, httplib::Response &res) { cria(req, res, {}); });
    // Takes the PUTs that reach the wildcard, and creates only under the charge path:
    // "/pix/api/v2/cob/ABC" gives the txid "ABC", while "/pix/api/v2/cob/ABC/x" is refused for its
    // slash and a path outside the prefix for its empty txid.
    srv.responde("PUT", "*", [this, cria](const httplib::Request &req, httplib::Response &res) {
        const std::string prefixo = base + "/cob/";
        const std::string txid =
            req.path.rfind(prefixo, 0) == 0 ? req.path.substr(prefixo.size()) : std::string();
        if (txid.empty() || txid.find('/') != std::string::npos) {
            res.status = 404;
            return;
        }
        {
            std::lock_guard t(m);
            // A txid already in use is refused and the first charge stays as it was. The lock
            // covers only this check, because `cria` takes it again itself.
            if (m_cobrancas.count(txid)) {
                res.status = 409;
                res.set_content(R"({"title":"Cobrança já existe","detail":"txid em uso"})",
                                "application/problem+json");
                return;
            }
        }
        cria(req, res, txid);
    });
    // a charge it never made
    srv.responde("GET", "*", [](const httplib::Request &, httplib::Response &res) {
        res.status = 404;
        res.set_content(R"({"title":"Cobrança não encontrada","detail":"txid desconhecido"})",
                        "application/problem+json");
    });
}

// Writes the server's certificate authority to a file and then the settings that name it. `nome`
// is the prefix of the provider's keys, and both its addresses are this one server. `mais` goes
// last, so its lines belong to [PIX] until it opens a section of its own.
void PspTeste::configura(const InstalacaoTeste &inst, const QString &mais, const QString &nome)
{
    QFile f(inst.arquivo(QStringLiteral("autoridadepsp.pem")));
    f.open(QIODevice::WriteOnly);
    f.write(srv.autoridade());
    f.close();
    const QString host = srv.url();
    inst.escreve("servicos.ini", "[PIX]\r\n" + nome + ".api=" + host + "\r\n" + nome +
                                     ".token=" + host +
                                     "\r\nautoridades=c:\\duvela\\autoridadepsp.pem\r\n" + mais);
}

// Takes no lock: the caller either holds `m` or passes a charge of its own, as the creation does.
Json PspTeste::json(const Cobranca &c) const
{
    Json r;
    r["txid"] = c.txid;
    r["status"] = c.status;
    r["calendario"] = {{"expiracao", 3600}};
    r["valor"] = {{"original", c.valor}};
    r["chave"] = "chave@loja.com.br";
    // The list of payments appears only once the charge has an end-to-end id, that is, once it is
    // paid. The outer braces make it a list of one object.
    if (!c.e2e.empty()) r["pix"] = Json::array({{{"endToEndId", c.e2e}, {"txid", c.txid}, {"valor", c.valor}}});
    return r;
}

// Registers the query and the revision of one charge. The handlers keep the txid and look the
// charge up at each call, so they see payments and removals made since.
void PspTeste::registracobranca(const std::string &txid)
{
    const QString caminho = QString::fromStdString(base + "/cob/" + txid);
    srv.responde("GET", caminho, [this, txid](const httplib::Request &, httplib::Response &res) {
        bool pagou = false;
        {
            std::lock_guard t(m);
            Cobranca &c = m_cobrancas[txid];
            // Counted before the failure is considered, so a failed query counts too: with
            // `pagaNaConsulta` at 2 and only the first query failing, the second one pays. If the
            // second fails, the third does not pay, since the count must match exactly.
            ++c.consultas;
            if (falhaConsulta) {
                res.status = falhaConsulta;
                res.set_content(R"({"title":"Indisponível","detail":"Serviço fora do ar"})",
                                "application/problem+json");
                return;
            }
            // The payment happens inside the query, whose own answer already shows the charge as
            // concluded. A charge removed before that is not paid.
            if (pagaNaConsulta && c.consultas == pagaNaConsulta && c.status == "ATIVA") {
                c.status = "CONCLUIDA";
                c.e2e = "E2E" + txid;
                pagou = true;
            }
            res.set_content(json(c).dump(), "application/json");
        }
        // registrapix takes `m` itself, so it runs after the block has released it, and still
        // before this handler returns its answer.
        if (pagou) registrapix(txid);
    });
    srv.responde(
        "PATCH", caminho, [this, txid](const httplib::Request &req, httplib::Response &res) {
            // The wait is made without the lock, so the charge can be paid meanwhile; the revision
            // then finds it no longer active and is refused.
            if (esperaRevisao > 0) srv.espera(esperaRevisao);
            if (srv.parando()) return;
            std::lock_guard t(m);
            Cobranca &c = m_cobrancas[txid];
            // A forced failure leaves the charge active, so it can still be paid or revised later.
            if (falhaRevisao) {
                res.status = falhaRevisao;
                res.set_content(R"({"title":"Falha","detail":"revisão recusada"})",
                                "application/json");
                return;
            }
            const Json corpo = Json::parse(req.body, nullptr, false);
            // The one revision accepted is the removal of an active charge; a paid or already
            // removed one answers 400 with its status in the detail.
            if (c.status != "ATIVA" || !corpo.is_object() ||
                corpo.value("status", "") != "REMOVIDA_PELO_USUARIO_RECEBEDOR") {
                res.status = 400;
                res.set_content(R"({"title":"Cobrança não pode ser revisada","detail":"status )" +
                                    c.status + R"("})",
                                "application/json");
                return;
            }
            c.status = "REMOVIDA_PELO_USUARIO_RECEBEDOR";
            res.set_content(json(c).dump(), "application/json");
        });
}

// Registers the payment's query and its refund. The charge must already have its end-to-end id,
// because both paths are built from it.
void PspTeste::registrapix(const std::string &txid)
{
    std::string e2e;
    {
        std::lock_guard t(m);
        e2e = m_cobrancas[txid].e2e;
    }
    srv.responde("GET", QString::fromStdString(base + "/pix/" + e2e),
                 [this, txid](const httplib::Request &, httplib::Response &res) {
                     std::lock_guard t(m);
                     Cobranca &c = m_cobrancas[txid];
                     Json r{{"endToEndId", c.e2e}, {"txid", c.txid}, {"valor", c.valor}};
                     Json devs = Json::array();
                     // Each query moves each refund on by one status from the queue, and the last
                     // one taken repeats when the queue is empty: with "EM_PROCESSAMENTO" and
                     // "DEVOLVIDO" queued, one refund answers the first, then the second from
                     // there on. The queue belongs to the whole provider, not to one charge, and a
                     // query of a payment without refunds takes nothing from it.
                     for (Devolucao &d : c.devolucoes) {
                         if (!statusDevolucao.empty()) {
                             ultimaDevolucao = statusDevolucao.front();
                             statusDevolucao.pop_front();
                         }
                         d.status = ultimaDevolucao;
                         devs.push_back({{"id", d.id}, {"rtrId", "D" + c.e2e}, {"valor", d.valor},
                                         {"natureza", "ORIGINAL"}, {"status", d.status}});
                     }
                     r["devolucoes"] = devs;
                     res.set_content(r.dump(), "application/json");
                 });
    // The refund's id in the path is the charge's own txid, so a charge has a single refund path.
    srv.responde(
        "PUT", QString::fromStdString(base + "/pix/" + e2e + "/devolucao/" + txid),
        [this, txid](const httplib::Request &req, httplib::Response &res) {
            {
                std::lock_guard t(m);
                Cobranca &c = m_cobrancas[txid];
                const Json corpo = Json::parse(req.body, nullptr, false);
                // The refund's id is unique: asked again, the same refund comes back.
                if (c.devolucoes.empty())
                    c.devolucoes.push_back({txid, corpo.is_object() ? corpo.value("valor", "") : "",
                                            "EM_PROCESSAMENTO"});
                // The answer is built from the stored refund: a repeated request with another
                // value still gets the value of the first. Only the description comes from the
                // request at hand.
                const Devolucao &d = c.devolucoes.front();
                res.status = statusCriacaoDevolucao;
                res.set_content(
                    Json{{"id", d.id},
                         {"rtrId", "D" + c.e2e},
                         {"valor", d.valor},
                         {"natureza", "ORIGINAL"},
                         {"descricao", corpo.is_object() ? corpo.value("descricao", "") : ""},
                         {"status", d.status}}
                        .dump(),
                    "application/json");
            }
            // The refund is recorded and the lock released before this wait, so a till that stops
            // waiting can still find the refund by querying the payment.
            if (esperaDevolucao > 0) srv.espera(esperaDevolucao);
        });
}

// Pays as a customer would between two calls of the till. It returns false, changing nothing, for
// a charge that is unknown, already paid or removed.
bool PspTeste::paga(const std::string &txid)
{
    {
        std::lock_guard t(m);
        auto it = m_cobrancas.find(txid);
        if (it == m_cobrancas.end() || it->second.status != "ATIVA") return false;
        it->second.status = "CONCLUIDA";
        it->second.e2e = "E2E" + txid;
    }
    // The lock is released by now, as registrapix needs to take it.
    registrapix(txid);
    return true;
}

// Returns a copy made under the lock, so the test can examine it while handlers change the
// original.
PspTeste::Cobranca PspTeste::cobranca(const std::string &txid)
{
    std::lock_guard t(m);
    return m_cobrancas[txid];
}

std::vector<std::string> PspTeste::txids()
{
    std::lock_guard t(m);
    // Kept in the order of creation, so the last element is the newest charge.
    return m_ordem;
}

int PspTeste::pagas()
{
    std::lock_guard t(m);
    int n = 0;
    // A payment sets the end-to-end id and nothing here clears it, so a refunded charge still
    // counts as paid.
    for (const auto &[k, v] : m_cobrancas)
        n += !v.e2e.empty();
    return n;
}

// Counts the refunds asked for, whatever their status; a repeated request adds none.
int PspTeste::devolvidas()
{
    std::lock_guard t(m);
    int n = 0;
    for (const auto &[k, v] : m_cobrancas)
        n += int(v.devolucoes.size());
    return n;
}

int PspTeste::pedidos(const std::string &metodo, const std::string &prefixo)
{
    int n = 0;
    // The path needs only to begin with the prefix: GET with "/pix/api/v2/cob/" counts the queries
    // of all charges together.
    for (const auto &r : srv.recebidas())
        n += r.metodo == metodo && r.caminho.rfind(prefixo, 0) == 0;
    return n;
}

// ---- safe2pay ----

Safe2payTeste::Safe2payTeste()
{
    srv.responde("POST", "/v2/Payment",
                 [this](const httplib::Request &req, httplib::Response &res) {
                     {
                         // The lock is held through the call of `cria`, which takes none itself,
                         // and released before the wait. Garbage and refusals create no charge;
                         // garbage wins when both are set.
                         std::lock_guard t(m);
                         ultimoCorpo = req.body;
                         if (lixoCriacao)
                             res.set_content("<html>garbage", "text/html");
                         else if (erroCriacao)
                             res.set_content(R"({"HasError":true,"Error":"Chave de API inválida"})",
                                             "application/json");
                         else
                             cria(res);
                     }
                     // the answer comes late (or, past the test, never: as the PSP's above)
                     if (esperaCriacao > 0) srv.espera(esperaCriacao);
                     // The answer is already filled in at this point, so the body is emptied as
                     // well as the status changed; otherwise the charge's data would still go out.
                     if (srv.parando()) {
                         res.status = 503;
                         res.body.clear();
                     }
                 });
    // The picture the charges point to is a plain black square of 40 by 40: a real PNG image that
    // holds no code.
    QImage png(40, 40, QImage::Format_RGB32);
    png.fill(Qt::black);
    QByteArray dados;
    QBuffer b(&dados);
    b.open(QIODevice::WriteOnly);
    png.save(&b, "PNG");
    srv.responde("GET", "/qr.png", 200, dados, "image/png");
}

// Must be called with `m` held, since it changes the counter and the states. The handlers it
// registers run later and take the lock themselves.
void Safe2payTeste::cria(httplib::Response &res)
{
    // The first id is 9001, the next 9002. It is the key of the states as text, and goes out in
    // the creation's answer as a number.
    const std::string id = std::to_string(9000 + ++m_proximo);
    m_status[id] = "PENDENTE";
    res.set_content(Json{{"HasError", false},
                         {"Error", ""},
                         {"ResponseDetail",
                          {{"IdTransaction", std::stoi(id)},
                           {"Status", 1},
                           {"Message", "Pendente"},
                           {"Description", "Aguardando"},
                           {"QrCode", srv.url("/qr.png").toStdString()},
                           {"Key", "00020126 chave safe2pay*" + id}}}}
                        .dump(),
                    "application/json");
    // The id comes as a query parameter and not in the path, so the handler looks up whichever
    // charge is asked for; an unknown id gets an empty message.
    srv.responde("GET", QStringLiteral("/v2/transaction/Get"),
                 [this](const httplib::Request &r, httplib::Response &s) {
                     std::lock_guard t2(m);
                     const std::string qual = r.get_param_value("id");
                     const std::string st = m_status.count(qual) ? m_status[qual] : "";
                     // The state is told by the message alone, as the numeric status stays 1. An
                     // authorized charge goes out as " autorizado ", in small letters between
                     // blanks, so the reader must trim it and ignore case; the other states go out
                     // as stored.
                     s.set_content(Json{{"HasError", false},
                                        {"ResponseDetail",
                                         {{"IdTransaction", qual},
                                          {"Status", 1},
                                          {"Message", st == "AUTORIZADO" ? " autorizado " : st},
                                          {"Reference", "x"}}}}
                                       .dump(),
                                   "application/json");
                 });
    srv.responde("DELETE", QString::fromStdString("/v2/Pix/Cancel/" + id),
                 [this, id](const httplib::Request &, httplib::Response &s) {
                     std::lock_guard t2(m);
                     ++m_canceladas;
                     // Cancelling a paid charge gives the money back, so it ends as "DEVOLVIDO"; a
                     // pending one ends as "CANCELADO". The counter above rises with each call,
                     // repeated ones included.
                     m_status[id] = m_status[id] == "AUTORIZADO" ? "DEVOLVIDO" : "CANCELADO";
                     s.set_content(R"({"HasError":false})", "application/json");
                 });
}

// Only builds the text, with payment and query both pointing at this server; configura is what
// writes it.
QString Safe2payTeste::secao() const
{
    return "[SAFE2PAY]\r\npagamento=" + srv.url() + "\r\napi=" + srv.url() +
           "\r\nretorno=http://127.0.0.1:9\r\n";
}

void Safe2payTeste::configura(const InstalacaoTeste &inst, const QString &mais)
{
    inst.escreve("servicos.ini", secao() + mais);
}

bool Safe2payTeste::paga(const std::string &id)
{
    std::lock_guard t(m);
    // Only a pending charge can be paid: a second payment, or one after a cancellation, returns
    // false and keeps the state.
    if (m_status[id] != "PENDENTE") return false;
    m_status[id] = "AUTORIZADO";
    return true;
}

std::string Safe2payTeste::status(const std::string &id)
{
    std::lock_guard t(m);
    return m_status[id];
}

// Counts the creation requests received, so those answered with garbage or an error are in it,
// while ids() lists only charges that were made.
int Safe2payTeste::criacoes()
{
    int n = 0;
    for (const auto &r : srv.recebidas())
        n += r.metodo == "POST" && r.caminho == "/v2/Payment";
    return n;
}

int Safe2payTeste::canceladas()
{
    std::lock_guard t(m);
    return m_canceladas;
}

std::vector<std::string> Safe2payTeste::ids()
{
    std::lock_guard t(m);
    std::vector<std::string> r;
    // The order is that of the map of states; no separate list of creation is kept here, unlike in
    // PspTeste.
    for (const auto &[k, v] : m_status)
        r.push_back(k);
    return r;
}
