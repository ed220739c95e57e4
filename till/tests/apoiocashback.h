#pragma once

// The cashback platform on loopback, shared by the tests of the sale screen that take its
// coupons and balance.

#include "apoiovenda.h"
#include "core/sqltext.h"
#include "payments/ucashback.h"
#include "testsupport/servidorhttp.h"

#include <QLineEdit>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace apoiocashback {

using Json = nlohmann::json;

// The cashback platform on loopback, behind the real platform window the sale screen opens:
// customer 77 is its 55, with a balance of 100; what the till hands over ("lancash",
// "lancupom") and gives back ("extornalancash", "lancupom" with "tiporota" "cancel") is
// counted by route. The store's payment method 9 spends the balance.
struct Plataforma
{
    explicit Plataforma(apoiovenda::Loja &loja)
    {
        EXPECT_TRUE(gravabanco("insert into plataformas(codigo,nome,cnpj,chave1,codloja) "
                               "values(1,'ZULPA','11222333000181'," +
                               quoted(geral->cripto.TextToCriptoHex(QStringLiteral("tok"))) +
                               ",1)"));
        EXPECT_TRUE(gravabanco("insert into clientes(codigo,nome,idzulpa) values(77,'MARIA',55)"));
        EXPECT_TRUE(gravabanco("insert into formas(codigo,tipo,nome_ecf,zulpa) "
                               "values(9,'ZULPA','Zulpa','SIM')"));
        geral->urlapizulpa = srv.url("/trotas/");
        const std::string ok = R"({"codmensagem":2,"mensagem":"ok","detalhe":{"tiporegra":"geral",)"
                               R"("id":3,"valordescontoaplicado":30,"vr_comprasacimade":0}})";
        respostas = {
            {"pessoas", R"({"codmensagem":2,"mensagem":"ok","detalhe":{"nome":"MARIA","id":55,)"
                        R"("saldocashback":100}})"},
            {"ativacupom",
             R"({"codmensagem":2,"mensagem":"ok","detalhe":{"nome":"MARIA",)"
             R"("idpessoa":55,"tipodesconto":"VALOR","cp_perc_descontocliente":30}})"},
            {"lancash", ok},
            {"lancupom", ok},
            {"extornalancash", ok},
        };
        for (const auto &[rota, resposta] : respostas)
            srv.responde("POST", QStringLiteral("/trotas/") + QString::fromStdString(rota),
                         [this, rota](const httplib::Request &req, httplib::Response &res) {
                             std::lock_guard t(m);
                             const Json corpo = Json::parse(req.body, nullptr, false);
                             std::string chave = rota;
                             if (corpo.value("tiporota", "") == "cancel") chave += "/cancel";
                             corpos[chave].push_back(corpo);
                             res.set_content(respostas[rota], "application/json");
                         });
        // the operator uses the balance, or the coupon, as the screen proposes
        loja.caixa.respostas["Tfcashback"] = [](QDialog &d) {
            auto &f = static_cast<Tfcashback &>(d);
            f.FormShow();
            f.Timer1Timer();
            if (f.tescolha == QLatin1String("cupom")) {
                f.ncupom->setText(QStringLiteral("CUPOM30"));
                f.bpesquisaClick();
            }
            f.busarClick();
            return 1;
        };
    }

    void responde(const std::string &rota, const std::string &resposta)
    {
        std::lock_guard t(m);
        respostas[rota] = resposta;
    }

    // The amounts handed over or given back on a route, in order ("vrcashback", or the
    // coupon's number).
    std::vector<std::string> valores(const std::string &rota)
    {
        std::lock_guard t(m);
        std::vector<std::string> l;
        for (const Json &c : corpos[rota]) {
            l.push_back(c.contains("ncupom") ? c.value("ncupom", "") : c.value("vrcashback", ""));
            EXPECT_EQ(c.value("prevenda", ""), "SIM");
            EXPECT_EQ(c.value("idpessoa", 0), 55);
        }
        return l;
    }

    // One field of each body sent on a route, in order.
    std::vector<std::string> campos(const std::string &rota, const char *chave)
    {
        std::lock_guard t(m);
        std::vector<std::string> l;
        for (const Json &c : corpos[rota])
            l.push_back(c.value(chave, ""));
        return l;
    }

    std::mutex m;
    std::map<std::string, std::string> respostas;
    std::map<std::string, std::vector<Json>> corpos;
    ServidorHttp srv;
};

} // namespace apoiocashback
