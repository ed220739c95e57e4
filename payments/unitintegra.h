#pragma once

#include "core/dataset.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

class QObject;
struct EsperaPar;
enum class FimEspera;

// The calls to the suite's web platforms and to the cloud bucket. Every routine answers with a
// text (the reply or a numbered error text, in the platform callers' words) and none raises.

// ---- REST routes ----

// Time-outs and a stop flag for a call made away from the operator's screen; the defaults are
// those of the REST client the platforms were written against.
struct OpcoesChamada
{
    int tempoConexaoMs = 30000;
    int tempoLeituraMs = 30000;
    // The whole call's deadline; 0: the two above added.
    int tempoTotalMs = 0;
    const std::atomic<bool> *interrompe = nullptr;
    // When given, turned on by a call whose connection was never opened (RespostaHttp's
    // semconexao): the peer cannot have acted on it. Shared, as the call may run on a thread
    // its caller no longer waits for.
    std::shared_ptr<std::atomic<bool>> semconexao;
};

// The text parsed as JSON and written back indented by 2 ("key": value), keys in their order;
// the text unchanged when it is not JSON.
QString formatajson(const QString &texto);

// The status and the message of a platform's reply, cut out of its text as the platforms'
// callers read them: "codmensagem" up to the next comma (only the number 2 is a success: the
// text "2" keeps its quotes) and "mensagem" up to the next quote and comma, without double
// quotes. A key that closes its object ends with its line or its closing brace instead.
struct RetornoPlataforma
{
    QString codmensagem;
    QString mensagem;
    bool sucesso() const { return codmensagem == QLatin1String("2"); }
};
RetornoPlataforma leretornoplataforma(const QString &retorno);

// One route through the integration data module's shared components (user-interface thread
// only): the reply indented, or an error text. Offline it answers "Você está sem internet
// nesse momento" and contacts nothing. The reply's rows (under `raiz`, or its top-level
// object) are left in dmintegracao->FDMemTable1. `plataforma` picks the authentication;
// every method but "get" carries the body.
QString chamarota(const QString &urlbase,
                  nlohmann::ordered_json corpo,
                  const QString &plataforma,
                  const QString &token,
                  const QString &metodo,
                  const QString &raiz);

// chamarota beside the screen (esperapar): the check of the connection and the call run on a
// thread of their own while the wait text counts the seconds; what they leave goes to the data
// module once they end. A wait that ends without them answers "O servidor não respondeu a
// tempo" (or, when the operator left, "Consulta interrompida pelo operador") and leaves no rows.
QString chamarotaesperando(const EsperaPar &espera,
                           const QString &urlbase,
                           nlohmann::ordered_json corpo,
                           const QString &plataforma,
                           const QString &token,
                           const QString &metodo,
                           const QString &raiz);

// One route on objects of its own, so any thread may call it: the reply indented, or an error
// text. When the reply is an object, the value under `raiz` fills `tabela`: an array gives a
// row per element, an object one row of text fields of 200 characters; otherwise `tabela` is
// left as it was. A reply that is not a JSON object is "Erro: resposta inválida do servidor."
// with its status and content.
QString chamarotadados(Dataset &tabela,
                       const QString &urlbase,
                       nlohmann::ordered_json corpo,
                       const QString &token,
                       const QString &metodo,
                       const QString &raiz,
                       const QString &plataforma,
                       const OpcoesChamada &opcoes = {});

// A route that fills a table (`chamada`, chamarotadados or a platform's own), asked beside the
// screen (esperapar) within the call's whole limit (`tempoTotalMs`, or its two time-outs added)
// and a second more. `chamada` is given a table of its own and the options with the wait's stop
// flag, so it must hold copies of all it needs; its rows reach `tabela` (closed first) only when
// it ended in time. Pronta: `resposta` is what it answered.
FimEspera
rotaesperando(EsperaPar espera,
              Dataset &tabela,
              QString &resposta,
              const OpcoesChamada &opcoes,
              std::function<QString(Dataset &linhas, const OpcoesChamada &opcoes)> chamada);

// Would wake the marketplace stock-synchronisation worker; the till starts none (the queue is
// drained outside it), so there is nothing to wake.
void acordasyncestoque(QObject *worker);

// ---- the cloud bucket ----
// servicos.ini, section BUCKET: endereco (the store's address), regiao (default "sa-east-1"),
// chaveacesso, chavesecreta, and the real names of the two buckets, bucketxml (default
// "morzan-xml": fiscal XML, photos, pictures) and bucketapp (default "morzan-app": the
// certificates). Objects of a store are kept under its CNPJ's 14 digits and a slash.

// While one lives on a thread, every bucket call made there ends by the same moment: the calls
// of a form's bounded wait share its time (`ms` of the till's clock from now, never less than
// `minimoparede` ms of the wall, which a clock run fast for a test would otherwise cut short).
class PrazoBucket
{
public:
    explicit PrazoBucket(int ms, int minimoparede = 0);
    ~PrazoBucket();
    PrazoBucket(const PrazoBucket &) = delete;
    PrazoBucket &operator=(const PrazoBucket &) = delete;
    // The wall milliseconds left (0: the time is over).
    static int resta();
    static bool ativo();

private:
    qint64 m_anterior;
};

// Reads the configuration for the next call: empty when usable, else "0) Erro na configuração
// do Bucket " and the reason (and nothing is contacted).
QString configurabucket();
// Fetches folder/name (the name lower-cased) from the bucket into the local file, byte for
// byte: "OK", "Não encontrei o arquivo no Bucket", "Erro: Não achei o arquivo no Bucket " and
// the failure, or empty when the object holds only blanks (no file is written then).
QString baixadobucket(const QString &bucket,
                      const QString &pasta,
                      const QString &nome,
                      const QString &arquivolocal);
// Fetches a fiscal document of the store (access key, event id, SAT or service invoice key)
// into "c:\duvela\nfe\": the local file's name, or an error text.
QString baixaxmldobucket(const QString &cnpj, const QString &identificador);
// Keeps a fiscal XML file as <cnpj digits>/<its name in lower case>: "OK" or a "1)", "2)"
// (also logged) or "3)" error text.
QString gravanobucket(const QString &cnpj, const QString &arquivo);
// The same for any file under the given name, lower-cased.
QString gravanobucketarquivo(const QString &cnpj, const QString &arquivo, const QString &nome);
// A picture under the given name as it is written, with reduced redundancy.
QString gravanobucketimagem(const QString &cnpj, const QString &arquivo, const QString &nome);
// Removes <cnpj digits>/<name>: "OK" or "Erro ao apagar arquivo do bucket: " (also logged).
QString apagadobucket(const QString &cnpj, const QString &nome);
