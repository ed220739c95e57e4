#include "entregaszulpa.h"

#include "core/dataset.h"
#include "core/erros.h"
#include "core/esperapar.h"
#include "core/gravacao.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/numeracao.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "unitintegra.h"
#include "zulpa.h"

#include <nlohmann/json.hpp>

namespace entregaszulpa {

namespace {

QString N(int n)
{
    return QString::number(n);
}

const QString cashback = QStringLiteral("cashback");
const QString cupom = QStringLiteral("cupom");

std::vector<Entrega> le(const QString &envia)
{
    Dataset q(&geral->conexao);
    q.open("select id,codplataforma,idpessoa,operacao,ncupom,vrcompra,vrabatimento from pendplat "
           "where envia=" +
           quoted(envia) + " and coalesce(nvenda,0)=0 order by id");
    std::vector<Entrega> lista;
    for (q.first(); !q.eof(); q.next()) {
        Entrega e;
        e.id = q.fieldByName("id").asInteger();
        e.codplataforma = q.fieldByName("codplataforma").asInteger();
        e.idpessoa = q.fieldByName("idpessoa").asInteger();
        e.cupom = q.fieldByName("operacao").asString().trimmed().toLower() == cupom;
        e.ncupom = q.fieldByName("ncupom").asString().trimmed();
        e.vrcompra = q.fieldByName("vrcompra").asMoney();
        e.valor = q.fieldByName("vrabatimento").asMoney();
        lista.push_back(e);
    }
    return lista;
}

// The platform asked to take back one hand-over, with what the hand-over named, so that it
// finds the posting it made: a coupon is cancelled as the sender cancels a recorded sale's, a
// balance spent is reversed by its value. Empty when the platform took it back, else why not.
QString devolveuma(const Entrega &e, QWidget *janela)
{
    QString cnpj, token;
    {
        Dataset p(&geral->conexao);
        p.open("select cnpj,chave1 from plataformas where codigo=" + N(e.codplataforma));
        if (!p.isEmpty()) {
            cnpj = p.fieldByName("cnpj").asString().trimmed();
            token = geral->cripto.CriptoHexToText(p.fieldByName("chave1").asString().trimmed());
        }
    }
    if (cnpj.isEmpty() || token.isEmpty())
        return QStringLiteral("o zulpa não está no cadastro de plataformas");
    nlohmann::ordered_json corpo = nlohmann::ordered_json::object();
    corpo["prevenda"] = "SIM";
    corpo["idpessoa"] = e.idpessoa;
    if (e.cupom) corpo["ncupom"] = e.ncupom.toStdString();
    corpo["vrcompra"] = valorsql(e.vrcompra).toStdString();
    if (!e.cupom) {
        corpo["vrcashback"] = valorsql(e.valor).toStdString();
        corpo["debcred"] = "DEBITO";
    }
    corpo["nvenda"] = "0";
    if (e.cupom) corpo["tiporota"] = "cancel";
    corpo["cnpj"] = cnpj.toStdString();
    const QString rota = e.cupom ? QStringLiteral("lancupom") : QStringLiteral("extornalancash");
    EsperaPar aolado;
    aolado.texto = e.cupom ? QStringLiteral("Devolvendo o cupom ao zulpa")
                           : QStringLiteral("Devolvendo o cashback ao zulpa");
    aolado.janela = janela;
    OpcoesChamada opcoes;
    opcoes.tempoTotalMs = 60000;
    const QString url = geral->urlapizulpa;
    Dataset linhas;
    QString resposta;
    if (rotaesperando(aolado, linhas, resposta, opcoes,
                      [url, rota, corpo, token](Dataset &l, const OpcoesChamada &o) {
                          return chamarotazulpa(l, url, rota, corpo, token, o);
                      }) != FimEspera::Pronta)
        return QStringLiteral("a plataforma não respondeu a tempo");
    const RetornoPlataforma r = leretornoplataforma(resposta);
    if (r.sucesso()) return {};
    return r.mensagem.isEmpty() ? resposta : r.mensagem;
}

} // namespace

int registra(const Entrega &e, QString &falha)
{
    const int id = Pgenerator(QStringLiteral("GEN_ID_pendplat"), QStringLiteral("id"));
    if (id == 0) {
        falha = QStringLiteral("não consegui numerar o lançamento");
        return 0;
    }
    const QString sql =
        "insert into pendplat(id,idpessoa,codplataforma,nvenda,operacao,ncupom,debcred,vrcompra,"
        "vrabatimento,envia) values(" +
        N(id) + "," + N(e.idpessoa) + "," + N(e.codplataforma) + ",0," +
        quoted(e.cupom ? cupom : cashback) + "," + quoted(e.cupom ? e.ncupom : QString()) + "," +
        quoted(e.cupom ? QString() : QStringLiteral("DEBITO")) + "," + valorsql(e.vrcompra) + "," +
        valorsql(e.cupom ? Money() : e.valor) + "," + quoted(devolver) + ")";
    if (!gravabanco(sql)) {
        falha = ultimafalhagravacao();
        return 0;
    }
    return id;
}

void esquece(int id)
{
    if (id == 0) return;
    // A row left behind only asks the platform, at the next opening, to take back nothing.
    if (!gravabanco("delete from pendplat where id=" + N(id)))
        gravalog("Erro ao apagar o lançamento recusado pelo zulpa " + N(id) + ": " +
                 ultimafalhagravacao());
}

QString instrucaomantem(int id)
{
    return "update pendplat set envia=" + quoted(davenda) + " where id=" + N(id) +
           " and envia=" + quoted(devolver);
}

QString instrucaosolta(const QString &operacao)
{
    QString sql = "update pendplat set envia=" + quoted(devolver) +
                  " where envia=" + quoted(davenda) + " and coalesce(nvenda,0)=0";
    if (!operacao.isEmpty()) sql += " and operacao=" + quoted(operacao);
    return sql;
}

std::vector<Entrega> davendaaberta()
{
    return le(davenda);
}

bool devolvependentes(QWidget *janela)
{
    if (!geral) return false;
    std::vector<Entrega> pendentes;
    try {
        pendentes = le(devolver);
    } catch (const std::exception &e) {
        erro("Erro ao ler o que deve ser devolvido ao zulpa: " + textoerro(e));
        return false;
    }
    bool todas = true;
    for (const Entrega &e : pendentes) {
        QString motivo;
        try {
            motivo = devolveuma(e, janela);
        } catch (const std::exception &x) {
            motivo = textoerro(x);
        }
        if (motivo.isEmpty()) {
            const QString apaga = "delete from pendplat where id=" + N(e.id);
            if (gravabanco(apaga) || gravabanco(apaga)) continue;
            // Taken back but still marked: the next opening asks again for a posting the
            // platform no longer holds.
            gravalog("Erro ao apagar o lançamento devolvido ao zulpa " + N(e.id) + ": " +
                     ultimafalhagravacao());
            todas = false;
            continue;
        }
        todas = false;
        gravalog("Lançamento " + N(e.id) + " não devolvido ao zulpa: " + motivo);
        erro((e.cupom ? "O cupom " + e.ncupom : "O cashback de R$ " + e.valor.format(2, true)) +
             " não pôde ser devolvido ao zulpa agora: " + motivo +
             "\rEle será devolvido no próximo início das vendas.");
    }
    return todas;
}

void devolvenaabertura(QWidget *janela)
{
    if (!geral) return;
    bool mantidas = false;
    bool pendentes = false;
    try {
        Dataset q(&geral->conexao);
        q.open("select distinct envia from pendplat where envia in (" + quoted(davenda) + "," +
               quoted(devolver) + ") and coalesce(nvenda,0)=0");
        for (q.first(); !q.eof(); q.next())
            (q.field(0).asString() == davenda ? mantidas : pendentes) = true;
    } catch (const std::exception &e) {
        erro("Erro ao ler o que deve ser devolvido ao zulpa: " + textoerro(e));
        return;
    }
    if (mantidas && !gravabanco(instrucaosolta())) {
        erro("Erro ao devolver o que o zulpa reservou para a venda: " + ultimafalhagravacao());
        return;
    }
    if (mantidas || pendentes) devolvependentes(janela);
}

} // namespace entregaszulpa
