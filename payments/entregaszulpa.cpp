#include "entregaszulpa.h"

#include "core/dataset.h"
#include "core/erros.h"
#include "core/esperapar.h"
#include "core/gravacao.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/numeracao.h"
#include "core/paths.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "saledialogs/plataformas.h"
#include "unitintegra.h"
#include "uthreads.h"
#include "zulpa.h"

#include <QFile>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

namespace entregaszulpa {

namespace {

QString N(int n)
{
    return QString::number(n);
}

QString lista(const QList<int> &ids)
{
    QStringList l;
    for (const int id : ids)
        l << N(id);
    return l.join(u',');
}

const QString cashback = QStringLiteral("cashback");
const QString cupom = QStringLiteral("cupom");

// A row read with the journal's entry made of it (the statement that removes it included), so
// that a row noted as given back is recognised by all it carries.
struct Lida
{
    Entrega entrega;
    PostagemAceita nota;
};

std::vector<Lida> le(const QString &envia)
{
    Dataset q(&geral->conexao);
    q.open("select id,codplataforma,idpessoa,nvenda,operacao,ncupom,debcred,vrcompra,"
           "vrabatimento,idlancamento,idunico from pendplat where envia=" +
           quoted(envia) + " and coalesce(nvenda,0)=0 order by id");
    std::vector<Lida> lista;
    for (q.first(); !q.eof(); q.next()) {
        Entrega e;
        e.id = q.fieldByName("id").asInteger();
        e.codplataforma = q.fieldByName("codplataforma").asInteger();
        e.idpessoa = q.fieldByName("idpessoa").asInteger();
        e.cupom = q.fieldByName("operacao").asString().trimmed().toLower() == cupom;
        e.ncupom = q.fieldByName("ncupom").asString().trimmed();
        e.vrcompra = q.fieldByName("vrcompra").asMoney();
        e.valor = q.fieldByName("vrabatimento").asMoney();
        e.idlancamento = q.fieldByName("idlancamento").asString().trimmed();
        e.idunico = q.fieldByName("idunico").asString().trimmed();
        PostagemAceita nota =
            PostagemAceita::daLinha(q, {"delete from pendplat where id=" + N(e.id)});
        nota.idlancamento = e.idlancamento;
        lista.push_back({e, nota});
    }
    return lista;
}

// The platform asked to take back one hand-over, with what the hand-over named, so that it
// finds the posting it made: a coupon is cancelled as the sender cancels a recorded sale's, a
// balance spent is reversed by its value; the hand-over's own id at the platform goes with it
// when the platform gave one. Empty when the platform took it back, else why not; `recusou`
// says whether the platform itself answered no (not a silence, nor a setting of its own).
QString devolveuma(const Entrega &e, QWidget *janela, bool &recusou)
{
    recusou = false;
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
    if (!e.idlancamento.isEmpty()) corpo["id"] = e.idlancamento.toStdString();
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
    recusou = recusaszulpa::recusa(r.codmensagem, r.mensagem);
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
        "vrabatimento,envia,idunico) values(" +
        N(id) + "," + N(e.idpessoa) + "," + N(e.codplataforma) + ",0," +
        quoted(e.cupom ? cupom : cashback) + "," + quoted(e.cupom ? e.ncupom : QString()) + "," +
        quoted(e.cupom ? QString() : QStringLiteral("DEBITO")) + "," + valorsql(e.vrcompra) + "," +
        valorsql(e.cupom ? Money() : e.valor) + "," + quoted(devolver) + "," +
        quoted(marcapendencia()) + ")";
    if (!gravabanco(sql)) {
        falha = ultimafalhagravacao();
        return 0;
    }
    return id;
}

void anotaid(int id, const QString &idlancamento)
{
    if (id == 0 || idlancamento.trimmed().isEmpty()) return;
    if (!gravabanco("update pendplat set idlancamento=" +
                    quoted(esquerda(idlancamento.trimmed(), 40)) + " where id=" + N(id)))
        gravalog("Erro ao anotar o id " + idlancamento + " do lançamento " + N(id) +
                 " do zulpa: " + ultimafalhagravacao());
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

QString instrucaosoltauma(int id)
{
    return "update pendplat set envia=" + quoted(devolver) + " where id=" + N(id) +
           " and envia=" + quoted(davenda) + " and coalesce(nvenda,0)=0";
}

QString instrucaosoltaalheias(const QList<int> &mantidas)
{
    QString sql = instrucaosolta();
    if (!mantidas.isEmpty()) sql += " and id not in (" + lista(mantidas) + ")";
    return sql;
}

std::vector<Entrega> davendaaberta(const QList<int> &ids)
{
    std::vector<Entrega> lista;
    if (ids.isEmpty()) return lista;
    for (const Lida &l : le(davenda))
        if (ids.contains(l.entrega.id)) lista.push_back(l.entrega);
    return lista;
}

QString instrucaodavenda(int numero, const QList<int> &ids)
{
    if (ids.isEmpty()) return {};
    return "update pendplat set nvenda=" + N(numero) + " where envia=" + quoted(davenda) +
           " and coalesce(nvenda,0)=0 and id in (" + lista(ids) + ")";
}

QString diario()
{
    return caminho(QStringLiteral("c:\\duvela\\pendplatdevolvidas.txt"));
}

bool devolvependentes(QWidget *janela)
{
    if (!geral) return false;
    // A database put back from a copy may hold again what the platform took back since.
    QString naoconferida;
    bool doarquivo = false;
    if (!registroenviadas::conferecopia(geral->conexao, &naoconferida, &doarquivo)) {
        erro(doarquivo ? "Erro ao ler o registro do que o zulpa já aceitou " +
                             registroenviadas::arquivo() + ": " + naoconferida +
                             "\rNada será devolvido ao zulpa até que ele possa ser lido. Não "
                             "apague o arquivo: chame o suporte."
                       : "Erro ao ler o que deve ser devolvido ao zulpa: " + naoconferida);
        return false;
    }
    std::vector<Lida> pendentes;
    try {
        pendentes = le(devolver);
    } catch (const std::exception &e) {
        erro("Erro ao ler o que deve ser devolvido ao zulpa: " + textoerro(e));
        return false;
    }
    // What was given back before and still stands: asked again, the platform would credit the
    // customer twice. A journal that cannot be read may hold any of them, so nothing is asked.
    const QString arquivo = diario();
    std::map<int, PostagemAceita> devolvidas;
    QString falha;
    if (!diarioaceitas::le(arquivo, devolvidas, &falha)) {
        erro("Erro ao ler o diário do que foi devolvido ao zulpa " + arquivo + ": " + falha +
             "\rNada será devolvido ao zulpa até que ele possa ser lido. Não apague o arquivo: "
             "chame o suporte.");
        return false;
    }
    const auto apaga = [&arquivo](const Lida &l) {
        const QString sql = l.nota.instrucoes.value(0);
        if (gravabanco(sql) || gravabanco(sql)) {
            diarioaceitas::esquece(arquivo, l.entrega.id);
            return true;
        }
        // Given back and noted: the next call removes it without asking the platform.
        gravalog("Erro ao apagar o lançamento devolvido ao zulpa " + N(l.entrega.id) + ": " +
                 ultimafalhagravacao());
        return false;
    };
    std::set<int> vistas;
    bool todas = true;
    for (const Lida &l : pendentes) {
        const Entrega &e = l.entrega;
        vistas.insert(e.id);
        if (const auto nota = devolvidas.find(e.id);
            nota != devolvidas.end() && nota->second.mesma(l.nota) &&
            nota->second.idlancamento == l.nota.idlancamento) {
            gravalog("Lançamento " + N(e.id) + " já devolvido ao zulpa: apagado sem pedir de novo");
            apaga(l);
            continue;
        }
        QString motivo;
        bool recusou = false;
        try {
            motivo = devolveuma(e, janela, recusou);
        } catch (const std::exception &x) {
            motivo = textoerro(x);
        }
        const QString oque =
            e.cupom ? "cupom " + e.ncupom : "cashback de R$ " + e.valor.format(2, true);
        if (motivo.isEmpty()) {
            recusaszulpa::esquece(arquivo, e.id);
            registroenviadas::anota(e.idunico);
            QString falha;
            const bool anotada = diarioaceitas::anota(arquivo, l.nota, &falha);
            // Kept only by this process, the note dies with it: a restart before the row is
            // gone would have the customer credited twice.
            if (!apaga(l) && !anotada)
                erro("Erro ao gravar o diário do que foi devolvido ao zulpa " + arquivo + ": " +
                     falha + "\rO " + oque +
                     " foi devolvido ao zulpa, mas continua no banco. Não feche o sistema antes "
                     "que ele seja apagado, ou ele será devolvido de novo: chame o suporte.");
            continue;
        }
        todas = false;
        gravalog("Lançamento " + N(e.id) + " não devolvido ao zulpa: " + motivo);
        // Refused time after time, it is set aside for the support instead of being asked for
        // at every opening; a row that cannot be set aside is told and asked for as before.
        // Asked for at each opening, F8, F11 and failed payment line, it counts no faster than
        // the sender's passes, so that the bound stands for as long as it does there.
        const int vezes =
            recusou ? recusaszulpa::conta(arquivo, e.id, recusaszulpa::espaco) : 0;
        if (vezes >= recusaszulpa::limite &&
            gravabanco("update pendplat set envia=" + quoted(recusaszulpa::deixada) +
                       ",retorno=" + quoted(esquerda(motivo, 200)) + " where id=" + N(e.id) +
                       " and envia=" + quoted(devolver))) {
            recusaszulpa::esquece(arquivo, e.id);
            const QString texto = "O zulpa recusou " + N(vezes) + " vezes a devolução do " + oque +
                                  ": " + motivo + "\rEle não será mais devolvido. Chame o suporte.";
            gravalog(texto);
            erro(texto);
            continue;
        }
        erro("O " + oque + " não pôde ser devolvido ao zulpa agora: " + motivo +
             "\rEle será devolvido no próximo início das vendas.");
    }
    // Noted rows no longer waiting to go back are gone: their notes are done with. (A note whose
    // id another hand-over has now gives way to that one's when it goes back.)
    for (const auto &[id, nota] : devolvidas)
        if (!vistas.count(id)) diarioaceitas::esquece(arquivo, id);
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
    // A journal left behind names rows already gone: it goes too.
    if (mantidas || pendentes || QFile::exists(diario())) devolvependentes(janela);
}

} // namespace entregaszulpa
