#include "uthreads.h"

#include "core/conexao.h"
#include "core/dataset.h"
#include "core/erros.h"
#include "core/esperapar.h"
#include "core/gravacao.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/paths.h"
#include "core/pausa.h"
#include "core/rotinas.h"
#include "core/sistema.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "platform/disco/arquivointeiro.h"
#include "zulpa.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <limits>
#include <mutex>
#include <unistd.h>

using Json = nlohmann::ordered_json;

namespace {

// The journal's entries this process could not write to its file, by journal file; senders
// come one after another, and this outlives each of them.
std::mutex travadiario;
std::map<QString, std::map<int, PostagemAceita>> naomemoria;
// The journals the operator was told cannot be read, until they are read again.
std::set<QString> ilegiveisavisados;

// The refusals counted, by journal and id, and when (the till's clock) the last one was.
struct Recusas
{
    int vezes = 0;
    qint64 quando = 0;
};
std::mutex travarecusas;
std::map<QString, std::map<int, Recusas>> recusas;

const QString semconfiguracao =
    QStringLiteral("não existe uma configuração de cashback ativa para essa empresa");

std::string texto(const QString &t)
{
    return t.toStdString();
}

// The platform's id of the posting, as the sale header keeps it: a whole number its INTEGER
// column holds, or nothing. It goes into the statement as it came, so nothing else may.
bool idvalido(const QString &id)
{
    static const QRegularExpression inteiro(QStringLiteral("^-?[0-9]{1,10}$"));
    if (!inteiro.match(id).hasMatch()) return false;
    const qlonglong n = id.toLongLong();
    return n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max();
}

Json entradajson(const PostagemAceita &p)
{
    Json instrucoes = Json::array();
    for (const QString &i : p.instrucoes)
        instrucoes.push_back(texto(i));
    Json j{{"id", p.id},
           {"nvenda", p.nvenda},
           {"operacao", texto(p.operacao)},
           {"ncupom", texto(p.ncupom)},
           {"instrucoes", instrucoes}};
    if (!p.idlancamento.isEmpty()) j["idlancamento"] = texto(p.idlancamento);
    if (p.completa) {
        j["debcred"] = texto(p.debcred);
        j["idpessoa"] = p.idpessoa;
        j["codplataforma"] = p.codplataforma;
        j["vrcompra"] = p.vrcompra.raw();
        j["vrabatimento"] = p.vrabatimento.raw();
    }
    return j;
}

PostagemAceita entradadojson(const Json &j)
{
    PostagemAceita p;
    p.id = j.at("id").get<int>();
    p.nvenda = j.at("nvenda").get<int>();
    p.operacao = QString::fromStdString(j.at("operacao").get<std::string>());
    p.ncupom = QString::fromStdString(j.at("ncupom").get<std::string>());
    for (const Json &i : j.at("instrucoes"))
        p.instrucoes << QString::fromStdString(i.get<std::string>());
    p.idlancamento = QString::fromStdString(j.value("idlancamento", std::string()));
    p.completa = j.contains("debcred");
    if (p.completa) {
        p.debcred = QString::fromStdString(j.at("debcred").get<std::string>());
        p.idpessoa = j.at("idpessoa").get<int>();
        p.codplataforma = j.at("codplataforma").get<int>();
        p.vrcompra = Money::fromRaw(j.at("vrcompra").get<int64_t>());
        p.vrabatimento = Money::fromRaw(j.at("vrabatimento").get<int64_t>());
    }
    return p;
}

// The journal's name for the error log: the sender's, or the one of what was given back.
QString nomediario(const QString &arquivo)
{
    return arquivo == diarioaceitas::arquivo()
               ? QStringLiteral("diário de pendências aceitas")
               : QStringLiteral("diário do que foi devolvido ao zulpa");
}

// The file's entries and those only the process holds; under travadiario.
bool leiadiario(const QString &arquivo,
                std::map<int, PostagemAceita> &entradas,
                QString *falha = nullptr)
{
    const auto guardadas = naomemoria.find(arquivo);
    entradas = guardadas == naomemoria.end() ? std::map<int, PostagemAceita>() : guardadas->second;
    QFile f(arquivo);
    if (!f.exists()) {
        ilegiveisavisados.erase(arquivo);
        return true;
    }
    try {
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(texto(f.errorString()));
        const Json j = Json::parse(f.readAll().toStdString());
        for (const Json &e : j.at("aceitas")) {
            PostagemAceita p = entradadojson(e);
            entradas[p.id] = std::move(p);
        }
        ilegiveisavisados.erase(arquivo);
        return true;
    } catch (const std::exception &e) {
        const QString motivo = QString::fromUtf8(e.what());
        gravalog("Erro ao ler o " + nomediario(arquivo) + " " + arquivo + ": " + motivo);
        if (falha) *falha = motivo;
        return false;
    }
}

// Under travadiario. An unreadable file is left as it is: its entries may still be needed.
// False (why in `falha`) when only the process holds them now.
bool gravadiario(const QString &arquivo,
                 const std::map<int, PostagemAceita> &entradas,
                 QString &falha)
{
    if (entradas.empty()) {
        if (!QFile::exists(arquivo) || QFile::remove(arquivo)) {
            naomemoria.erase(arquivo);
            return true;
        }
        falha = QStringLiteral("não foi possível apagá-lo");
    } else {
        Json lista = Json::array();
        for (const auto &[id, p] : entradas)
            lista.push_back(entradajson(p));
        const QByteArray bytes = QByteArray::fromStdString(Json{{"aceitas", lista}}.dump());
        const ResultadoArquivo r = gravaarquivo(arquivo, bytes);
        if (r) {
            naomemoria.erase(arquivo);
            return true;
        }
        falha = r.erro;
    }
    naomemoria[arquivo] = entradas;
    gravalog("Erro ao gravar o " + nomediario(arquivo) + " " + arquivo + ": " + falha);
    return false;
}

} // namespace

PostagemAceita PostagemAceita::daLinha(const Dataset &linha, const QStringList &instrucoes)
{
    const auto campo = [&linha](const char *nome) {
        return linha.fieldByName(QLatin1String(nome));
    };
    PostagemAceita p;
    p.id = campo("id").asInteger();
    p.nvenda = campo("nvenda").asInteger();
    p.operacao = campo("operacao").asString().toLower();
    p.ncupom = campo("ncupom").asString();
    p.instrucoes = instrucoes;
    p.debcred = campo("debcred").asString().trimmed().toUpper();
    p.idpessoa = campo("idpessoa").asInteger();
    p.codplataforma = campo("codplataforma").asInteger();
    p.vrcompra = campo("vrcompra").asMoney();
    p.vrabatimento = campo("vrabatimento").asMoney();
    return p;
}

bool PostagemAceita::mesma(const Dataset &linha) const
{
    return mesma(daLinha(linha, {}));
}

bool PostagemAceita::mesma(const PostagemAceita &atual) const
{
    if (atual.nvenda != nvenda || atual.operacao != operacao || atual.ncupom != ncupom)
        return false;
    return !completa || (atual.debcred == debcred && atual.idpessoa == idpessoa &&
                         atual.codplataforma == codplataforma && atual.vrcompra == vrcompra &&
                         atual.vrabatimento == vrabatimento);
}

namespace diarioaceitas {

QString arquivo()
{
    return caminho(QStringLiteral("c:\\duvela\\pendplataceitas.txt"));
}

bool le(const QString &arquivo, std::map<int, PostagemAceita> &entradas, QString *falha)
{
    std::lock_guard trava(travadiario);
    return leiadiario(arquivo, entradas, falha);
}

bool primeiroavisoilegivel(const QString &arquivo)
{
    std::lock_guard trava(travadiario);
    return ilegiveisavisados.insert(arquivo).second;
}

bool anota(const QString &arquivo, const PostagemAceita &postagem, QString *falha)
{
    std::lock_guard trava(travadiario);
    std::map<int, PostagemAceita> entradas;
    QString motivo;
    bool gravado = false;
    if (!leiadiario(arquivo, entradas, &motivo)) {
        naomemoria[arquivo][postagem.id] = postagem;
    } else {
        entradas[postagem.id] = postagem;
        gravado = gravadiario(arquivo, entradas, motivo);
    }
    if (!gravado && falha) *falha = motivo;
    return gravado;
}

void esquece(const QString &arquivo, int id)
{
    std::lock_guard trava(travadiario);
    std::map<int, PostagemAceita> entradas;
    if (!leiadiario(arquivo, entradas)) {
        naomemoria[arquivo].erase(id);
        return;
    }
    entradas.erase(id);
    QString falha;
    gravadiario(arquivo, entradas, falha);
}

} // namespace diarioaceitas

namespace registroenviadas {

namespace {

std::mutex travaregistro;
// The installations whose queue this run has compared with the file already.
std::set<QString> conferidos;

} // namespace

QString arquivo()
{
    return caminho(QStringLiteral("c:\\duvela\\pendplatenviadas.txt"));
}

bool anota(const QString &idunico, const QStringList &instrucoes)
{
    if (idunico.trimmed().isEmpty()) return true;
    Json j{{"u", texto(idunico.trimmed())},
           {"d", texto(QDate::currentDate().toString(Qt::ISODate))}};
    if (!instrucoes.isEmpty()) {
        Json lista = Json::array();
        for (const QString &i : instrucoes)
            lista.push_back(texto(i));
        j["i"] = lista;
    }
    QByteArray linha = QByteArray::fromStdString(j.dump()) + '\n';
    std::lock_guard trava(travaregistro);
    const QString nome = arquivo();
    // A line a stop or a full disk left without its end would take this one into it, and
    // neither would be read again: this one starts on a line of its own.
    {
        QFile fim(nome);
        char ultimo = '\n';
        if (fim.open(QIODevice::ReadOnly) && fim.size() > 0 && fim.seek(fim.size() - 1) &&
            fim.getChar(&ultimo) && ultimo != '\n')
            linha.prepend('\n');
    }
    // On the disk before the row goes: a till that dies next has it noted.
    const ResultadoArquivo r = acrescentaarquivo(nome, linha);
    if (r) return true;
    gravalog("Erro ao gravar o registro do que o zulpa aceitou: " + r.erro + " (" + idunico + ")");
    return false;
}

namespace {

// What one reading of the register found: its marks with the statements each notes, or why it
// could not be read.
struct Leitura
{
    bool lido = false;
    QString falha;
    std::map<QString, QStringList> registradas;
};

// The date a line was noted on, and its mark; an empty mark for a line a stop cut short or
// that is not a mark's.
struct Linha
{
    QDate dia;
    QString marca;
    QStringList instrucoes;
};

Linha lelinha(const QByteArray &texto)
{
    Linha l;
    const Json j = Json::parse(texto.toStdString(), nullptr, false);
    if (!j.is_object() || !j.contains("u") || !j.at("u").is_string()) return l;
    l.marca = QString::fromStdString(j.at("u").get<std::string>());
    l.dia = QDate::fromString(QString::fromStdString(j.value("d", std::string())), Qt::ISODate);
    if (const auto i = j.find("i"); i != j.end() && i->is_array())
        for (const Json &sql : *i)
            if (sql.is_string()) l.instrucoes << QString::fromStdString(sql.get<std::string>());
    return l;
}

// The lines older than what a copy may still hold leave the file, and so do those a stop cut
// short, under the register's lock, so that no mark noted meanwhile is lost with them.
void poda(const QString &nome, const QDate &limite)
{
    std::lock_guard trava(travaregistro);
    QFile f(nome);
    if (!f.open(QIODevice::ReadOnly)) return;
    const QByteArray tudo = f.readAll();
    if (f.error() != QFileDevice::NoError) return;
    f.close();
    QByteArray ficam;
    for (const QByteArray &texto : tudo.split('\n')) {
        const Linha l = lelinha(texto);
        if (l.marca.isEmpty()) {
            if (!texto.trimmed().isEmpty())
                gravalog("Linha ilegível no registro do que o zulpa aceitou " + nome + ": " +
                         QString::fromUtf8(texto.trimmed()));
            continue;
        }
        if (l.dia.isValid() && l.dia < limite) continue;
        ficam += texto + '\n';
    }
    // one that cannot be written keeps its old lines whole, and is pruned at a later reading
    if (const ResultadoArquivo r = gravaarquivo(nome, ficam); !r)
        gravalog("Erro ao gravar o registro do que o zulpa aceitou: " + r.erro);
}

// The register read whole. It only grows, a line at a time, between readings: a line being
// written as it is read is the mark of a row its own sender is removing, and is not wanted
// here. It is written again only once a week, when lines have been past what a copy may hold
// for that long, so that a start does not rewrite it every day.
Leitura leregistro(const QString &nome)
{
    Leitura r;
    if (!QFile::exists(nome)) {
        r.lido = true;
        return r;
    }
    QFile f(nome);
    if (!f.open(QIODevice::ReadOnly)) {
        r.falha = f.errorString();
        return r;
    }
    const QByteArray tudo = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        r.falha = f.errorString();
        return r;
    }
    f.close();
    const QDate hoje = QDate::currentDate();
    bool podar = false;
    for (const QByteArray &texto : tudo.split('\n')) {
        const Linha l = lelinha(texto);
        if (l.marca.isEmpty()) continue;
        if (l.dia.isValid() && l.dia < hoje.addDays(-dias - 7)) podar = true;
        if (l.dia.isValid() && l.dia < hoje.addDays(-dias)) continue;
        r.registradas[l.marca] = l.instrucoes;
    }
    if (podar) poda(nome, hoje.addDays(-dias));
    r.lido = true;
    return r;
}

} // namespace

bool conferecopia(TConexao &conexao, QString *falha, bool *doarquivo)
{
    const QString nome = arquivo();
    {
        std::lock_guard trava(travaregistro);
        if (conferidos.count(nome)) return true;
    }
    const auto falhou = [&](const QString &motivo, bool ilegivel = false) {
        gravalog("Erro ao conferir a fila do zulpa com o registro do que ele aceitou " + nome +
                 ": " + motivo);
        if (falha) *falha = motivo;
        if (doarquivo) *doarquivo = ilegivel;
        return false;
    };
    // What the file keeps, by mark. A long register takes seconds to read: on the screen's
    // thread it is read beside it, the keys typed meanwhile kept for the screen.
    auto leitura = std::make_shared<Leitura>();
    if (natela()) {
        EsperaPar espera;
        espera.texto = QStringLiteral("Lendo o registro do zulpa");
        espera.limitems = 120000;
        espera.janela = janelaemfrente();
        espera.discretoms = 300;
        espera.guardateclas = true;
        if (esperapar(espera, [leitura, nome](const std::atomic<bool> &) {
                *leitura = leregistro(nome);
            }) != FimEspera::Pronta)
            return falhou(QStringLiteral("o registro não foi lido a tempo"));
    } else {
        *leitura = leregistro(nome);
    }
    if (!leitura->lido) return falhou(leitura->falha, true);
    const std::map<QString, QStringList> &registradas = leitura->registradas;
    if (!registradas.empty()) {
        std::vector<std::pair<int, QString>> voltaram;
        try {
            // A hand-over the open sale held when the copy was taken comes back held ("VEN"):
            // this pass may come before the opening that lets it go, and then none would look.
            Dataset fila(&conexao);
            fila.open("select id,idunico from pendplat where coalesce(idunico," + quoted({}) +
                      ")<>" + quoted({}) + " and (coalesce(upper(envia)," + quoted({}) + ") in (" +
                      quoted(QStringLiteral("SIM")) + "," + quoted(QStringLiteral("DEV")) +
                      ") or (envia=" + quoted(QStringLiteral("VEN")) +
                      " and coalesce(nvenda,0)=0)) order by id");
            for (fila.first(); !fila.eof(); fila.next()) {
                const QString marca =
                    fila.fieldByName(QStringLiteral("idunico")).asString().trimmed();
                if (registradas.count(marca))
                    voltaram.emplace_back(fila.fieldByName(QStringLiteral("id")).asInteger(),
                                          marca);
            }
        } catch (const std::exception &e) {
            return falhou(textoerro(e));
        }
        // Two readers at once (the sender and a giving back) remove the same rows: the second
        // removal finds them gone, and the sale's header takes the same values again.
        for (const auto &[id, marca] : voltaram) {
            QStringList instrucoes{"delete from pendplat where id=" + QString::number(id)};
            instrucoes << registradas.at(marca);
            if (const QString falha = gravanaconexao(conexao, instrucoes); !falha.isEmpty())
                return falhou(falha);
            gravalog("O lançamento " + QString::number(id) + " (" + marca +
                     ") do zulpa, que ele já tinha aceitado, voltou com uma cópia do banco: "
                     "retirado da fila sem ser enviado de novo");
        }
    }
    std::lock_guard trava(travaregistro);
    conferidos.insert(nome);
    return true;
}

} // namespace registroenviadas

namespace recusaszulpa {

int conta(const QString &diario, int id, int espacoms)
{
    std::lock_guard trava(travarecusas);
    Recusas &r = recusas[diario][id];
    const qint64 agora = relogiotill();
    if (r.vezes == 0 || agora - r.quando >= espacoms) {
        ++r.vezes;
        r.quando = agora;
    }
    return r.vezes;
}

void esquece(const QString &diario, int id)
{
    std::lock_guard trava(travarecusas);
    recusas[diario].erase(id);
}

bool recusa(const QString &codmensagem, const QString &mensagem)
{
    return !codmensagem.isEmpty() && !mensagem.contains(semconfiguracao);
}

} // namespace recusaszulpa

TmensagemThread::TmensagemThread(const QString &tsql, const QDate &tdata, const QString &tcnpj)
    : tsql(tsql)
    , tdata(tdata)
    , tcnpj(tcnpj)
{
    setObjectName(QStringLiteral("TmensagemThread"));
    m_diario = diarioaceitas::arquivo();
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

bool TmensagemThread::regravaaceitas(std::set<int> &restam)
{
    std::map<int, PostagemAceita> entradas;
    QString falha;
    if (!diarioaceitas::le(m_diario, entradas, &falha)) {
        avisadiarioilegivel(falha);
        return false;
    }
    for (const auto &[id, postagem] : entradas) {
        if (m_parar) return false;
        try {
            const QString colunas = QStringLiteral(
                "select id,nvenda,operacao,ncupom,debcred,idpessoa,codplataforma,vrcompra,"
                "vrabatimento from pendplat where ");
            Dataset linha(m_conexao);
            linha.open(colunas + "id=" + QString::number(id));
            QStringList instrucoes = postagem.instrucoes;
            int nafila = id;
            if (linha.isEmpty() || !postagem.mesma(linha)) {
                if (!linha.isEmpty())
                    // The id is another posting's now (a database put back from a copy): that
                    // one was never sent, and goes as any other.
                    gravalog("A pendência " + QString::number(id) +
                             " anotada como aceita pela plataforma zulpa é outra na fila");
                // A copy put back may hold the posting accepted under another id: found by what
                // it carries, it leaves the queue as it would have, and is never sent again.
                // Gone from the queue, its removal was written before the journal could forget
                // it.
                linha.open(colunas + "nvenda=" + QString::number(postagem.nvenda) +
                           " and coalesce(upper(envia)," + quoted({}) +
                           ")=" + quoted(QStringLiteral("SIM")) + " order by id");
                int outra = 0;
                if (postagem.completa)
                    for (linha.first(); !linha.eof() && outra == 0; linha.next())
                        if (postagem.mesma(linha))
                            outra = linha.fieldByName(QStringLiteral("id")).asInteger();
                if (outra == 0) {
                    diarioaceitas::esquece(m_diario, id);
                    continue;
                }
                gravalog("A pendência " + QString::number(id) +
                         " anotada como aceita pela plataforma zulpa está na fila como " +
                         QString::number(outra) + " e foi retirada dela");
                const QString apaga = QStringLiteral("delete from pendplat where id=");
                for (QString &i : instrucoes)
                    if (i.startsWith(apaga)) i = apaga + QString::number(outra);
                nafila = outra;
            }
            if (gravadiretothread(instrucoes))
                diarioaceitas::esquece(m_diario, id);
            else
                restam.insert(nafila);
        } catch (const std::exception &e) {
            gravalog("Erro ao lançar pendências na plataforma zulpa: " + textoerro(e));
            restam.insert(id);
        }
    }
    return true;
}

void TmensagemThread::avisadiarioilegivel(const QString &falha) const
{
    // Once, not at every pass: the next passes stop as quietly as the error log says.
    if (!diarioaceitas::primeiroavisoilegivel(m_diario)) return;
    const QString texto =
        "Erro ao ler o diário de pendências aceitas " + m_diario + ": " + falha +
        "\rNenhum lançamento de cashback ou cupom será enviado ao zulpa até que ele possa ser "
        "lido. Não apague o arquivo: chame o suporte.";
    // The boxes are the screen's: the notice goes to its thread and waits for its turn there.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [texto] { erro(texto); }, Qt::QueuedConnection);
}

void TmensagemThread::avisaregistroilegivel(const QString &falha) const
{
    const QString arquivo = registroenviadas::arquivo();
    if (!diarioaceitas::primeiroavisoilegivel(arquivo)) return;
    const QString texto =
        "Erro ao ler o registro do que o zulpa já aceitou " + arquivo + ": " + falha +
        "\rNenhum lançamento de cashback ou cupom será enviado ao zulpa até que ele possa ser "
        "lido. Não apague o arquivo: chame o suporte.";
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [texto] { erro(texto); }, Qt::QueuedConnection);
}

void TmensagemThread::avisadesistencia(int nvenda,
                                       const QString &operacao,
                                       int vezes,
                                       const QString &mensagem) const
{
    const QString texto = "O zulpa recusou " + QString::number(vezes) + " vezes o lançamento " +
                          operacao + " da venda " + QString::number(nvenda) + ": " + mensagem +
                          "\rEle não será mais enviado. Chame o suporte.";
    gravalog(texto);
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [texto] { erro(texto); }, Qt::QueuedConnection);
}

void TmensagemThread::lancapendenciaszulpa()
{
    if (m_parar || !temconexaointernet(&m_parar)) return;
    std::set<int> aceitas;
    if (!regravaaceitas(aceitas)) return;
    QString falha;
    bool doarquivo = false;
    if (!registroenviadas::conferecopia(*m_conexao, &falha, &doarquivo)) {
        if (doarquivo) avisaregistroilegivel(falha);
        return;
    }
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
        if (aceitas.count(id)) continue;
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
                // The company that has no cashback is the one the body named: a platform row
                // without a CNPJ named none, and its posting waits until the row has one.
                if (mensagem.contains(semconfiguracao) && !cnpj.trimmed().isEmpty())
                    status = QStringLiteral("2");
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
                // Noted before the removal is tried: a till that dies in between finds the
                // posting in the journal when it starts, and does not send it again; a copy of
                // the database put back later finds it in the register.
                if (pendencias.hasField(QStringLiteral("idunico")))
                    registroenviadas::anota(
                        pendencias.fieldByName(QStringLiteral("idunico")).asString(),
                        instrucoes.mid(1));
                diarioaceitas::anota(m_diario, PostagemAceita::daLinha(pendencias, instrucoes));
                if (gravadiretothread(instrucoes)) diarioaceitas::esquece(m_diario, id);
            } else {
                // An answer that is not a refusal (no connection, no reply) is tried again
                // while it lasts; one refused, or of no operation the platform has, stops.
                const bool recusada = rota.isEmpty() || recusaszulpa::recusa(status, mensagem);
                const int vezes = recusada ? recusaszulpa::conta(m_diario, id) : 0;
                const bool desiste = vezes >= limiterecusas;
                QString sql = "update pendplat set retorno=" + quoted(esquerda(mensagem, 200));
                if (desiste) sql += ",envia=" + quoted(recusaszulpa::deixada);
                if (gravadiretothread(sql + " where id=" + chave) && desiste) {
                    recusaszulpa::esquece(m_diario, id);
                    avisadesistencia(campo("nvenda").asInteger(), operacao, vezes, mensagem);
                }
            }
        } catch (const std::exception &e) {
            gravalog("Erro ao lançar pendências na plataforma zulpa: " + textoerro(e));
        }
    }
}
