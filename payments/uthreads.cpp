#include "uthreads.h"

#include "core/conexao.h"
#include "core/dataset.h"
#include "core/erros.h"
#include "core/gravacao.h"
#include "core/logs.h"
#include "core/rotinas.h"
#include "core/sistema.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "zulpa.h"

#include <QRegularExpression>
#include <map>
#include <mutex>

using Json = nlohmann::ordered_json;

namespace {

// Postings the platform accepted but whose removal from the queue could not be written yet,
// by pendplat id, with their statements. Senders come one after another; this outlives each
// of them, so that an accepted posting is never sent twice while the process runs.
std::mutex travaaceitas;
std::map<int, QStringList> aceitas;

const QString semconfiguracao =
    QStringLiteral("não existe uma configuração de cashback ativa para essa empresa");

std::string texto(const QString &t)
{
    return t.toStdString();
}

// The platform's id of the posting, as the sale header keeps it: an integer or nothing.
bool idvalido(const QString &id)
{
    static const QRegularExpression inteiro(QStringLiteral("^-?[0-9]{1,9}$"));
    return inteiro.match(id).hasMatch();
}

} // namespace

TmensagemThread::TmensagemThread(const QString &tsql, const QDate &tdata, const QString &tcnpj)
    : tsql(tsql)
    , tdata(tdata)
    , tcnpj(tcnpj)
{
    setObjectName(QStringLiteral("TmensagemThread"));
    if (geral) {
        m_urlapizulpa = geral->urlapizulpa;
        m_cripto = geral->cripto;
        try {
            // The parameters are filled when the main connection first opens.
            if (geral->conexao.params().isEmpty()) geral->conexao.conecta();
        } catch (const std::exception &) {
            // without them the sender's own connection fails and it ends quietly
        }
        m_parametros = geral->conexao.params();
    }
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    start();
}

TmensagemThread::~TmensagemThread()
{
    para();
    wait();
}

void TmensagemThread::para()
{
    m_parar = true;
}

void TmensagemThread::run()
{
    try {
        TConexao conexao(QStringLiteral("conexaothread"));
        for (auto it = m_parametros.cbegin(); it != m_parametros.cend(); ++it)
            conexao.setParam(it.key(), it.value());
        m_conexao = &conexao;
        if (tsql.compare(QLatin1String("zulpa"), Qt::CaseInsensitive) == 0) lancapendenciaszulpa();
        m_conexao = nullptr;
        conexao.desconecta();
    } catch (...) {
        m_conexao = nullptr;
    }
}

bool TmensagemThread::gravadiretothread(const QString &sql)
{
    return gravadiretothread(QStringList{sql});
}

bool TmensagemThread::gravadiretothread(const QStringList &instrucoes)
{
    if (!m_conexao) return false;
    const QString falha = gravanaconexao(*m_conexao, instrucoes);
    if (falha.isEmpty()) return true;
    gravalog("Erro gravadiretothread: " + falha);
    return false;
}

void TmensagemThread::regravaaceitas()
{
    std::map<int, QStringList> pendentes;
    {
        std::lock_guard trava(travaaceitas);
        pendentes = aceitas;
    }
    for (const auto &[id, instrucoes] : pendentes) {
        if (m_parar) return;
        if (!gravadiretothread(instrucoes)) continue;
        std::lock_guard trava(travaaceitas);
        aceitas.erase(id);
    }
}

void TmensagemThread::lancapendenciaszulpa()
{
    if (m_parar || !temconexaointernet(&m_parar)) return;
    regravaaceitas();
    Dataset pendencias(m_conexao);
    try {
        pendencias.open("select * from pendplat where coalesce(upper(envia)," + quoted({}) +
                        ")=" + quoted(QStringLiteral("SIM")) + " order by id");
    } catch (const std::exception &) {
        return;
    }
    OpcoesChamada opcoes;
    opcoes.tempoConexaoMs = tempoConexaoMs;
    opcoes.tempoLeituraMs = tempoLeituraMs;
    opcoes.interrompe = &m_parar;
    for (pendencias.first(); !pendencias.eof(); pendencias.next()) {
        if (m_parar) return;
        const int id = pendencias.fieldByName(QStringLiteral("id")).asInteger();
        {
            std::lock_guard trava(travaaceitas);
            if (aceitas.count(id)) continue;
        }
        try {
            const auto campo = [&](const char *nome) {
                return pendencias.fieldByName(QLatin1String(nome));
            };
            Dataset plataforma(m_conexao);
            plataforma.open("select cnpj,chave1,chave2,chave3 from plataformas where codigo=" +
                            QString::number(campo("codplataforma").asInteger()));
            QString cnpj, token;
            if (!plataforma.isEmpty()) {
                cnpj = plataforma.fieldByName(QStringLiteral("cnpj")).asString();
                token = m_cripto.CriptoHexToText(
                    plataforma.fieldByName(QStringLiteral("chave1")).asString());
            }
            Json corpo;
            corpo["prevenda"] = "NAO";
            corpo["idpessoa"] = texto(QString::number(campo("idpessoa").asInteger()));
            corpo["nvenda"] = texto(QString::number(campo("nvenda").asInteger()));
            corpo["vrcompra"] = texto(valorsql(campo("vrcompra").asMoney()));
            corpo["cnpj"] = texto(cnpj);
            const QString operacao = campo("operacao").asString().toLower();
            const QString ncupom = campo("ncupom").asString();
            QString rota;
            if (operacao == QLatin1String("cupom")) {
                corpo["ncupom"] = texto(ncupom);
                rota = QStringLiteral("lancupom");
            } else if (operacao == QLatin1String("extornalancupom")) {
                corpo["ncupom"] = texto(ncupom);
                corpo["tiporota"] = "cancel";
                rota = QStringLiteral("lancupom");
            } else if (operacao == QLatin1String("cashback")) {
                corpo["vrcashback"] = texto(valorsql(campo("vrabatimento").asMoney()));
                corpo["debcred"] = texto(campo("debcred").asString().toUpper());
                rota = QStringLiteral("lancash");
            } else if (operacao == QLatin1String("extornalancash")) {
                rota = QStringLiteral("extornalancash");
            }
            QString status, mensagem;
            Dataset detalhe;
            if (!rota.isEmpty()) {
                const QString retorno =
                    chamarotazulpa(detalhe, m_urlapizulpa, rota, std::move(corpo), token, opcoes);
                const RetornoPlataforma lido = leretornoplataforma(retorno);
                status = lido.codmensagem;
                mensagem = lido.mensagem.trimmed().toLower().remove(u'"');
                if (mensagem.contains(semconfiguracao)) status = QStringLiteral("2");
                // Stopped while the platform was answering: the posting stays as it was.
                if (m_parar && status != QLatin1String("2")) return;
            }
            const QString chave = QString::number(id);
            if (status == QLatin1String("2")) {
                // The posting leaves the queue and its sale learns the platform's id in
                // one transaction.
                QStringList instrucoes{"delete from pendplat where id=" + chave};
                QString idplataforma;
                if (detalhe.active() && !detalhe.isEmpty() &&
                    detalhe.hasField(QStringLiteral("id"))) {
                    detalhe.first();
                    idplataforma = detalhe.fieldByName(QStringLiteral("id")).asString().trimmed();
                }
                if (idvalido(idplataforma)) {
                    instrucoes << "update fec_saidas set ncupomdesconto=" +
                                      quoted(operacao == QLatin1String("cashback") ? QString()
                                                                                   : ncupom) +
                                      ",nvendazulpa=" + idplataforma + " where numero=" +
                                      QString::number(campo("nvenda").asInteger());
                } else if (!idplataforma.isEmpty()) {
                    gravalog("Id inválido devolvido pela plataforma zulpa para a pendência " +
                             chave + ": " + idplataforma);
                }
                if (!gravadiretothread(instrucoes)) {
                    std::lock_guard trava(travaaceitas);
                    aceitas[id] = instrucoes;
                }
            } else {
                gravadiretothread("update pendplat set retorno=" + quoted(esquerda(mensagem, 200)) +
                                  " where id=" + chave);
            }
        } catch (const std::exception &e) {
            gravalog("Erro ao lançar pendências na plataforma zulpa: " + textoerro(e));
        }
    }
}
