/*
 * Sends commands to a SAT fiscal device through its library and decodes what comes back. Each
 * command goes through one function, which queues the library call on a single worker thread,
 * waits up to a time limit and splits the answer into fields. When the code says a document was
 * issued, it is decoded from base64, kept in the object and, as configured, saved to disk. A
 * refusal by the device is returned, not thrown, so callers must look at the code; silence and
 * malformed answers are thrown.
 */
#include "dispositivosat.h"

#include "platform/disco/arquivointeiro.h"
#include "platform/disco/rotacao.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <set>
#include <thread>

namespace sat {

namespace {

// The device's files (its log, the CF-e sent and issued) are the store's user's alone, made so
// where their file system keeps modes; each goes whole through the disk's one writer.
OpcoesGravacao privativo()
{
    OpcoesGravacao o;
    o.modo = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    return o;
}

// The copies of the requests sent are for looking into a sale afterwards, not fiscal documents
// (the CF-e the device issued are): those older than this go, once a run for each folder.
constexpr int diasenvio = 30;

// The set is static, so every DispositivoSAT of the process shares it. A folder enters it before
// the scan and the lock covers only that step, so a second thread returns at once.
void podaenvios(const QString &pasta)
{
    static std::mutex trava;
    static std::set<QString> podadas;
    {
        std::lock_guard t(trava);
        if (!podadas.insert(pasta).second) return;
    }
    const QDateTime limite = QDateTime::currentDateTime().addDays(-diasenvio);
    // Only this folder, not those below it, and only names ending as enviarDadosVenda makes them.
    QDirIterator it(pasta, {QStringLiteral("*-env.xml")}, QDir::Files);
    while (it.hasNext()) {
        it.next();
        if (it.fileInfo().lastModified() < limite) QFile::remove(it.filePath());
    }
}

} // namespace

// Demands a session and a code, both whole numbers: "123|06000|..." gives sessao 123 and codigo
// 6000, so codes are compared without the leading zero. Empty fields are kept by split, so later
// positions hold.
RespostaSAT RespostaSAT::le(const QByteArray &texto)
{
    const QByteArray t = texto.trimmed();
    if (t.isEmpty()) throw ErroSAT(QStringLiteral("O SAT não respondeu (resposta vazia)"));
    RespostaSAT r;
    r.campos = t.split('|');
    bool sessaoOk = false, codigoOk = false;
    if (r.campos.size() >= 2) {
        r.sessao = r.campos[0].trimmed().toInt(&sessaoOk);
        r.codigo = r.campos[1].trimmed().toInt(&codigoOk);
    }
    if (!sessaoOk || !codigoOk)
        throw ErroSAT("Resposta inválida do SAT: " + QString::fromUtf8(t.left(120)));
    // With four fields or more the message is the fourth; a shorter answer has it in the third.
    r.mensagem = r.campo(r.campos.size() > 3 ? 3 : 2);
    return r;
}

StatusSAT StatusSAT::le(const RespostaSAT &r)
{
    // session|10000|[warning|]message|code|authority's message|the 23 fields of the state:
    // counted from the end, whether the warning code comes or not
    StatusSAT e;
    // The order of this table is the order of the fields in the answer; moving an entry misplaces
    // values with no error.
    QString *campos[] = {&e.NSERIE,        &e.TIPO_LAN,        &e.LAN_IP,         &e.LAN_MAC,
                         &e.LAN_MASK,      &e.LAN_GW,          &e.LAN_DNS_1,      &e.LAN_DNS_2,
                         &e.STATUS_LAN,    &e.NIVEL_BATERIA,   &e.MT_TOTAL,       &e.MT_USADA,
                         &e.DH_ATUAL,      &e.VER_SB,          &e.VER_LAYOUT,     &e.ULTIMO_CFe,
                         &e.LISTA_INICIAL, &e.LISTA_FINAL,     &e.DH_CFe,         &e.DH_ULTIMA,
                         &e.CERT_EMISSAO,  &e.CERT_VENCIMENTO, &e.ESTADO_OPERACAO};
    // With 23 state fields, an answer of 28 starts them at 5, and one of 29, with the warning, at
    // 6. The lower bound keeps a short answer from having its opening fields read as state.
    const int inicio = std::max(5, int(r.campos.size()) - int(std::size(campos)));
    for (int i = 0; i < int(std::size(campos)); ++i)
        *campos[i] = r.campo(inicio + i).trimmed();
    return e;
}

// One thread that makes every call of the library, in the order they came: a device takes one
// command at a time, and a call the caller stopped waiting for still ends before the next.
struct DispositivoSAT::Trabalhador
{
    struct Estado
    {
        std::mutex m;
        std::condition_variable cv;
        std::deque<std::function<void()>> fila;
        bool fim = false;
    };
    // shared with the thread, which may outlive the device while a call never returns
    std::shared_ptr<Estado> e = std::make_shared<Estado>();
    // The lambda holds its own copy of the pointer and never this, so it can go on after the
    // Trabalhador is gone. t must stay declared after e: members start in that order.
    std::thread t{[e = e] {
        for (;;) {
            std::function<void()> tarefa;
            {
                std::unique_lock l(e->m);
                e->cv.wait(l, [&] { return e->fim || !e->fila.empty(); });
                // An empty queue here means fim is set. Testing the queue and not fim lets what
                // was already queued still run.
                if (e->fila.empty()) return;
                tarefa = std::move(e->fila.front());
                e->fila.pop_front();
            }
            // Runs outside the lock, or poe would block while the device works. An exception
            // leaving a task would end the process; the task from chama catches them all.
            tarefa();
        }
    }};
    ~Trabalhador()
    {
        {
            // Set under the lock so that it cannot fall between the thread's test and its sleep,
            // where the notice would be lost.
            std::lock_guard l(e->m);
            e->fim = true;
        }
        e->cv.notify_all();
        // A library call that never returns must not hold the till at exit.
        t.detach();
    }
    void poe(std::function<void()> f)
    {
        {
            std::lock_guard l(e->m);
            e->fila.push_back(std::move(f));
        }
        e->cv.notify_one();
    }
};

DispositivoSAT::DispositivoSAT()
    : m_trabalhador(std::make_unique<Trabalhador>())
{}

DispositivoSAT::~DispositivoSAT() = default;

// chama calls this before every command, so the library loads at the first one. If loading throws,
// m_biblioteca stays null and the next command tries again.
void DispositivoSAT::inicializa()
{
    if (m_biblioteca) return;
    const QString nome = m_config.local(m_config.biblioteca);
    m_biblioteca = std::make_shared<BibliotecaSAT>(nome);
    gravalog("SAT inicializado: " + m_config.biblioteca);
}

void DispositivoSAT::desinicializa()
{
    if (!m_biblioteca) return;
    // Gives up only this object's reference: a call still queued or running holds another until it
    // ends.
    m_biblioteca.reset();
    gravalog(QStringLiteral("SAT desinicializado"));
}

int DispositivoSAT::novasessao()
{
    int n;
    // Gives 1 to 999999. Only an immediate repeat is ruled out; an older number may come again.
    do
        n = QRandomGenerator::global()->bounded(1, 1000000);
    while (n == m_ultimaGerada);
    m_ultimaGerada = n;
    return n;
}

void DispositivoSAT::gravalog(const QString &texto)
{
    const QString linha =
        QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss.zzz")) + " - " +
        texto;
    // a log that cannot be written loses its line, and nothing else
    if (!m_config.arquivoLog.isEmpty())
        (void)acrescentalog(m_config.local(m_config.arquivoLog), (linha + "\r\n").toUtf8(), {},
                            privativo().modo);
    if (aoGravarLog) aoGravarLog(linha);
}

// The session passed here is for the records; the device gets the one inside chamada, so both must
// be the same. Throws on a timeout or a malformed answer, and passes on what the library call
// threw.
RespostaSAT DispositivoSAT::chama(const QString &comando,
                                  int sessao,
                                  std::function<QByteArray(BibliotecaSAT &)> chamada)
{
    inicializa();
    // Set before the call goes out: after a timeout ultimaSessao still tells which session to look
    // for, and the code and message are not those of the previous command.
    ultimaSessao = sessao;
    codigoRetorno = 0;
    mensagemRetorno.clear();
    gravalog(comando + " sessão " + QString::number(sessao));
    // Shared because std::function needs a copyable task and a promise only moves, and because the
    // task may outlive this call.
    auto promessa = std::make_shared<std::promise<QByteArray>>();
    std::future<QByteArray> futuro = promessa->get_future();
    std::shared_ptr<BibliotecaSAT> biblioteca = m_biblioteca;
    m_trabalhador->poe([promessa, biblioteca, chamada] {
        try {
            promessa->set_value(chamada(*biblioteca));
        } catch (...) {
            promessa->set_exception(std::current_exception());
        }
    });
    if (aguardando) aguardando("Aguardando o SAT: " + comando);
    QElapsedTimer relogio;
    relogio.start();
    const bool naInterface = QCoreApplication::instance() &&
                             QThread::currentThread() == QCoreApplication::instance()->thread();
    while (futuro.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        // The clock started at queueing, so time spent behind an earlier slow call counts too.
        // Giving up cancels nothing: the command can still reach the device and its answer is
        // dropped, so a sale that timed out may have been issued. A limit of 1500 shows as 1.5 s.
        if (relogio.elapsed() > m_config.limiteMs) {
            if (aguardando) aguardando({});
            const QString t = "O SAT não respondeu a tempo (" + comando + ", " +
                              QString::number(m_config.limiteMs / 1000.0, 'f', 1) + " s)";
            gravalog(t);
            throw ErroSAT(t);
        }
        // the screen keeps painting what it waits for; the operator's keys wait for the answer
        if (naInterface) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    if (aguardando) aguardando({});
    QByteArray texto;
    try {
        // Rethrows here, in the caller's thread, what the library call threw in the worker.
        texto = futuro.get();
    } catch (const ErroSAT &e) {
        gravalog(QString::fromStdString(e.what()));
        throw;
    }
    gravalog(comando + " retorno: " + QString::fromUtf8(texto.left(400)));
    RespostaSAT r;
    try {
        r = RespostaSAT::le(texto);
    } catch (const ErroSAT &e) {
        gravalog(QString::fromStdString(e.what()));
        throw;
    }
    codigoRetorno = r.codigo;
    mensagemRetorno = r.mensagem;
    return r;
}

// Saves under folder, CNPJ, month and prefixed key, the middle two only as configured. Returns the
// name before m_config.local resolves it.
QString DispositivoSAT::guarda(const QString &pasta,
                               const QString &prefixo,
                               const QString &chave,
                               const QString &cnpj,
                               const QString &dEmi,
                               const QByteArray &xml)
{
    QString nome = pasta;
    while (nome.endsWith(u'\\') || nome.endsWith(u'/'))
        nome.chop(1);
    if (m_config.separarPorCNPJ && !cnpj.isEmpty()) nome += u'\\' + cnpj;
    // The first 6 characters of a yyyyMMdd emission date, so a document recovered in a later month
    // still lands in its own.
    if (m_config.separarPorMes)
        nome +=
            u'\\' + (dEmi.size() >= 6 ? dEmi.left(6)
                                      : QDate::currentDate().toString(QStringLiteral("yyyyMM")));
    nome += u'\\' + prefixo + chave + ".xml";
    const ResultadoArquivo r = gravaarquivo(m_config.local(nome), xml, privativo());
    if (!r) throw ErroSAT("Não foi possível gravar o arquivo do CF-e: " + r.erro);
    return nome;
}

// The CF-e is in field 6, counting from 0; a missing field reads as empty and fails in lexml. The
// file gets the decoded bytes themselves, not a new geraxml.
void DispositivoSAT::leVenda(const RespostaSAT &r)
{
    const QByteArray xml = QByteArray::fromBase64(r.campos.value(6).trimmed());
    // Set before the file is written: if guarda throws, the issued CF-e is still here.
    cfe = DocumentoCFe::lexml(xml);
    arquivoCFe.clear();
    if (m_config.salvarCFe)
        arquivoCFe = guarda(m_config.pastaVendas, m_config.prefixoVenda, cfe.chave(), cfe.emitCNPJ,
                            cfe.dEmi, xml);
}

void DispositivoSAT::leCancelamento(const RespostaSAT &r)
{
    xmlCFeCanc = QByteArray::fromBase64(r.campos.value(6).trimmed());
    cfeCanc = CancelamentoCFe::lexml(xmlCFeCanc);
    arquivoCFeCanc.clear();
    // The file is named by the cancellation's own key, while cfeCanc.chave() gives that of the
    // cancelled sale.
    if (m_config.salvarCFeCanc)
        arquivoCFeCanc = guarda(m_config.pastaCancelamentos, m_config.prefixoCancelamento,
                                cfeCanc.Id.mid(3), cfeCanc.emitCNPJ, cfeCanc.dEmi, xmlCFeCanc);
}

// As in the commands below, the arguments are copied into locals that the lambda captures by
// value. It may run after this call has timed out and returned, so it must not refer to a
// parameter or to this object.
RespostaSAT DispositivoSAT::ativar(int subComando, const QString &cnpj, int cUF)
{
    const QByteArray codigo = m_config.codigoAtivacao, c = cnpj.toLatin1();
    const int s = novasessao();
    return chama(QStringLiteral("AtivarSAT"), s,
                 [=](BibliotecaSAT &b) { return b.AtivarSAT(s, subComando, codigo, c, cUF); });
}

RespostaSAT DispositivoSAT::comunicarCertificado(const QByteArray &certificado)
{
    const QByteArray codigo = m_config.codigoAtivacao;
    const int s = novasessao();
    return chama(QStringLiteral("ComunicarCertificadoICPBRASIL"), s, [=](BibliotecaSAT &b) {
        return b.ComunicarCertificadoICPBRASIL(s, codigo, certificado);
    });
}

RespostaSAT DispositivoSAT::enviarDadosVenda(const QByteArray &xml)
{
    return enviarDadosVenda(xml, novasessao());
}

// With the session chosen outside, the caller can note it first and query it if the answer is
// lost.
RespostaSAT DispositivoSAT::enviarDadosVenda(const QByteArray &xml, int s)
{
    if (m_config.salvarEnvio) {
        // a copy for whoever looks into a sale later: the sale does not wait on it
        const QString local = m_config.local(m_config.pastaEnvio);
        podaenvios(local);
        const ResultadoArquivo r =
            gravaarquivo(QDir(local).filePath(QString::number(s) + "-env.xml"), xml, privativo());
        if (!r) gravalog(r.erro);
    }
    const QByteArray codigo = m_config.codigoAtivacao;
    RespostaSAT r = chama(QStringLiteral("EnviarDadosVenda"), s,
                          [=](BibliotecaSAT &b) { return b.EnviarDadosVenda(s, codigo, xml); });
    // Any other code leaves the previous sale in cfe, so check codigo before using it.
    if (r.codigo == 6000) leVenda(r);
    return r;
}

RespostaSAT DispositivoSAT::cancelarUltimaVenda(const QString &chave, const QByteArray &xml)
{
    return cancelarUltimaVenda(chave, xml, novasessao());
}

RespostaSAT DispositivoSAT::cancelarUltimaVenda(const QString &chave, const QByteArray &xml, int s)
{
    const QByteArray codigo = m_config.codigoAtivacao, c = chave.toLatin1();
    RespostaSAT r = chama(QStringLiteral("CancelarUltimaVenda"), s, [=](BibliotecaSAT &b) {
        return b.CancelarUltimaVenda(s, codigo, c, xml);
    });
    if (r.codigo == 7000) leCancelamento(r);
    return r;
}

RespostaSAT DispositivoSAT::consultarSAT()
{
    const int s = novasessao();
    return chama(QStringLiteral("ConsultarSAT"), s,
                 [=](BibliotecaSAT &b) { return b.ConsultarSAT(s); });
}

RespostaSAT DispositivoSAT::testeFimAFim(const QByteArray &xml)
{
    const QByteArray codigo = m_config.codigoAtivacao;
    const int s = novasessao();
    RespostaSAT r = chama(QStringLiteral("TesteFimAFim"), s,
                          [=](BibliotecaSAT &b) { return b.TesteFimAFim(s, codigo, xml); });
    // A passed test replaces or clears the sale held in cfe; other codes leave it.
    if (r.codigo == 9000) leTeste(r);
    return r;
}

void DispositivoSAT::leTeste(const RespostaSAT &r)
{
    // session|09000|message|code|authority's message|the CF-e in base64|...: a device that
    // also sends the warning code, as a sale's answer has it, gives the CF-e one field on
    for (int i = 5; i <= 6; ++i) {
        // Strict decoding turns away most plain text. An empty field decodes without error, and a
        // word can happen to be valid base64, so the content must also show the tag.
        const auto xml = QByteArray::fromBase64Encoding(r.campos.value(i).trimmed(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
        if (!xml || !xml.decoded.contains("<CFe")) continue;
        // a CF-e of the test environment: shown and printable, kept as no sale's file
        cfe = DocumentoCFe::lexml(xml.decoded);
        arquivoCFe.clear();
        return;
    }
    // passed with no CF-e: what the device held before is no answer of this test
    cfe.limpa();
    arquivoCFe.clear();
}

RespostaSAT DispositivoSAT::consultarStatusOperacional()
{
    const QByteArray codigo = m_config.codigoAtivacao;
    const int s = novasessao();
    return chama(QStringLiteral("ConsultarStatusOperacional"), s,
                 [=](BibliotecaSAT &b) { return b.ConsultarStatusOperacional(s, codigo); });
}

// The query has its own session s, and an answer is read as the sought document only if it carries
// consultada. A sale that timed out is thus recovered into cfe. ultimaSessao becomes s, so the
// caller must keep the sought number elsewhere.
RespostaSAT DispositivoSAT::consultarNumeroSessao(int consultada)
{
    const QByteArray codigo = m_config.codigoAtivacao;
    const int s = novasessao();
    RespostaSAT r = chama(QStringLiteral("ConsultarNumeroSessao"), s, [=](BibliotecaSAT &b) {
        return b.ConsultarNumeroSessao(s, codigo, consultada);
    });
    if (r.sessao == consultada && r.codigo == 6000) leVenda(r);
    if (r.sessao == consultada && r.codigo == 7000) leCancelamento(r);
    return r;
}

RespostaSAT DispositivoSAT::configurarInterfaceDeRede(const QByteArray &xml)
{
    const QByteArray codigo = m_config.codigoAtivacao;
    const int s = novasessao();
    return chama(QStringLiteral("ConfigurarInterfaceDeRede"), s,
                 [=](BibliotecaSAT &b) { return b.ConfigurarInterfaceDeRede(s, codigo, xml); });
}

RespostaSAT DispositivoSAT::associarAssinatura(const QString &cnpjs, const QString &assinatura)
{
    const QByteArray codigo = m_config.codigoAtivacao, c = cnpjs.toLatin1(),
                     a = assinatura.toLatin1();
    const int s = novasessao();
    return chama(QStringLiteral("AssociarAssinatura"), s,
                 [=](BibliotecaSAT &b) { return b.AssociarAssinatura(s, codigo, c, a); });
}

RespostaSAT DispositivoSAT::atualizarSoftwareSAT()
{
    const QByteArray codigo = m_config.codigoAtivacao;
    const int s = novasessao();
    return chama(QStringLiteral("AtualizarSoftwareSAT"), s,
                 [=](BibliotecaSAT &b) { return b.AtualizarSoftwareSAT(s, codigo); });
}

RespostaSAT DispositivoSAT::extrairLogs(const QString &arquivo)
{
    const QByteArray codigo = m_config.codigoAtivacao;
    const int s = novasessao();
    RespostaSAT r = chama(QStringLiteral("ExtrairLogs"), s,
                          [=](BibliotecaSAT &b) { return b.ExtrairLogs(s, codigo); });
    // last() is valid because RespostaSAT::le demands two fields. A failed write is only logged,
    // so 15000 alone does not prove the file exists.
    if (r.codigo == 15000) {
        // the log ends the answer
        const ResultadoArquivo gravado =
            gravaarquivo(m_config.local(arquivo), QByteArray::fromBase64(r.campos.last().trimmed()),
                         privativo());
        if (!gravado) gravalog(gravado.erro);
    }
    return r;
}

RespostaSAT DispositivoSAT::bloquearSAT()
{
    const QByteArray codigo = m_config.codigoAtivacao;
    const int s = novasessao();
    return chama(QStringLiteral("BloquearSAT"), s,
                 [=](BibliotecaSAT &b) { return b.BloquearSAT(s, codigo); });
}

RespostaSAT DispositivoSAT::desbloquearSAT()
{
    const QByteArray codigo = m_config.codigoAtivacao;
    const int s = novasessao();
    return chama(QStringLiteral("DesbloquearSAT"), s,
                 [=](BibliotecaSAT &b) { return b.DesbloquearSAT(s, codigo); });
}

// Uses the code given, not the configured one, and sends the new one twice.
// m_config.codigoAtivacao stays as it was: the caller must update it, or later commands go on
// sending the old code.
RespostaSAT
DispositivoSAT::trocarCodigoDeAtivacao(const QString &codigo, int opcao, const QString &novo)
{
    const QByteArray c = codigo.toLatin1(), n = novo.toLatin1();
    const int s = novasessao();
    return chama(QStringLiteral("TrocarCodigoDeAtivacao"), s,
                 [=](BibliotecaSAT &b) { return b.TrocarCodigoDeAtivacao(s, c, opcao, n, n); });
}

} // namespace sat
