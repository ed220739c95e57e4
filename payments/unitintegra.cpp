/*
 * Calls JSON services over HTTP and keeps documents in a cloud bucket. chamarota and
 * chamarotaesperando run the request on a private Rota and then copy its reply and rows into
 * dmintegracao; chamarotadados fills a table its caller owns, and rotaesperando runs such a call
 * behind a wait. Failures come back as message text in the same string as a good reply, so callers
 * tell them apart by content. Bucket uploads, downloads and deletes start with configurabucket,
 * which rebuilds this thread's client from the settings and fits its time limits into the
 * PrazoBucket deadline, when one is set.
 */
#include "unitintegra.h"

#include "core/apis.h"
#include "core/esperapar.h"
#include "core/inifile.h"
#include "core/logs.h"
#include "core/paths.h"
#include "core/pausa.h"
#include "core/rotinas.h"
#include "core/sistema.h"
#include "platform/bucket/clientebucket.h"
#include "platform/disco/arquivointeiro.h"
#include "platform/http/clientehttp.h"
#include "udmintegracao.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <chrono>

using Json = nlohmann::ordered_json;

namespace {

// Also a signal inside this file: chamarotaesperando compares its result with this text to learn
// that no request was made.
const QString seminternet = QStringLiteral("Você está sem internet nesse momento");

QString textoerroexcecao(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// One line of JSON. The replace handler swaps invalid UTF-8 for the replacement character; the
// default handler would throw in the middle of preparing a request.
QString textocorpo(const Json &corpo)
{
    return QString::fromStdString(corpo.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// chamarota compares the lower-cased name; an unknown one keeps the request's GET.
QString metodochamarota(const QString &metodo)
{
    const QString m = metodo.toLower();
    for (const char *conhecido : {"get", "delete", "patch", "post"})
        if (m == QLatin1String(conhecido)) return m.toUpper();
    return QStringLiteral("GET");
}

// chamarotadados compares without regard to case; an unknown one is a POST.
QString metodochamarotadados(const QString &metodo)
{
    for (const char *conhecido : {"get", "delete", "patch", "post"})
        if (metodo.compare(QLatin1String(conhecido), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(conhecido).toUpper();
    return QStringLiteral("POST");
}

void poecorpo(RequisicaoHttp &r, const Json &corpo)
{
    r.corpo = textocorpo(corpo).toUtf8();
    r.tipoConteudo = "application/json";
}

// Rows of a reply into a memory table: one text field per name met, in the order met, and
// one row per object; values cut to the field's size.
void jsonparatabela(Dataset &tabela, const Json &linhas, int tamanho)
{
    // Two passes are needed because createDataSet wants the full column list before the first row.
    // [{"a":1},{"b":2}] first gives the columns a and b, then two rows, each with one column left
    // unset. Array elements that are not objects are skipped in both passes.
    QStringList campos;
    const auto nomes = [&](const Json &objeto) {
        for (auto it = objeto.begin(); it != objeto.end(); ++it) {
            const QString nome = QString::fromStdString(it.key());
            if (!campos.contains(nome)) campos << nome;
        }
    };
    const auto linha = [&](const Json &objeto) {
        tabela.append();
        // A JSON null goes in as an invalid QVariant, so it does not turn into text.
        for (auto it = objeto.begin(); it != objeto.end(); ++it)
            tabela.setField(QString::fromStdString(it.key()),
                            it->is_null() ? QVariant()
                                          : QVariant(esquerda(textojson(*it), tamanho)));
        tabela.post();
    };
    if (linhas.is_object()) {
        nomes(linhas);
    } else {
        for (const Json &e : linhas)
            if (e.is_object()) nomes(e);
    }
    tabela.createDataSet(campos);
    if (linhas.is_object()) {
        linha(linhas);
    } else {
        for (const Json &e : linhas)
            if (e.is_object()) linha(e);
    }
    // Puts the cursor back on the first row after the appends, where readers begin.
    tabela.first();
}

// The REST client raises on a server error (5xx) and on a failed exchange; other statuses
// are replies like any other.
QString falhaexecucao(const RespostaHttp &r)
{
    if (!r.ok()) return r.erro;
    if (r.status >= 500 && r.status < 600)
        return QStringLiteral("O servidor respondeu com o código %1").arg(r.status);
    // Empty text is the signal for a usable reply: a 404 ends here and its body is read, while a
    // 503 has already returned a message.
    return {};
}

} // namespace

namespace {

// The text after `chave` and its colon up to `fim`; a value that closes its object has no `fim`
// after it on its line and ends with the line (`fechou` then says so). Empty when the key is
// not there.
QString
valordachave(const QString &texto, const QString &chave, const QString &fim, bool *fechou = nullptr)
{
    // The first match wins, at whatever depth. Callers include the quotes in `chave`, so a longer
    // name that merely ends in the same letters does not match.
    const qsizetype k = texto.indexOf(chave);
    if (k < 0) return {};
    qsizetype inicio = k + chave.size();
    while (inicio < texto.size() && texto.at(inicio).isSpace())
        ++inicio;
    if (inicio >= texto.size() || texto.at(inicio) != u':') return {};
    ++inicio;
    // The search for `fim` stops at the line end, so a last key does not borrow the terminator of
    // a later line. In indented JSON a line break inside a string is written as an escape, so a
    // string value stays on one line.
    qsizetype linha = texto.indexOf(u'\n', inicio);
    if (linha < 0) linha = texto.size();
    qsizetype f = texto.indexOf(fim, inicio);
    if (f < 0 || f > linha) f = linha;
    if (fechou) *fechou = f == linha;
    return texto.mid(inicio, f - inicio);
}

} // namespace

RetornoPlataforma leretornoplataforma(const QString &retorno)
{
    RetornoPlataforma r;
    // Only an object is a reply: an error text (an array was answered, say) may quote what the
    // peer sent, which is no status.
    if (!retorno.trimmed().startsWith(u'{')) return r;
    QString codigo = valordachave(retorno, QStringLiteral("\"codmensagem\""), QStringLiteral(","));
    // In one-line text the value of a last key runs on into the brace: "codmensagem":7} yields 7},
    // which is cut to 7 here.
    if (const qsizetype chave = codigo.indexOf(u'}'); chave >= 0) codigo.truncate(chave);
    r.codmensagem = codigo.trimmed();
    bool ultima = false;
    // The terminator is a quote and a comma, not a bare comma, because the message may hold commas
    // itself. From "mensagem": "Ok, feito", the piece taken is everything up to the closing quote.
    QString mensagem =
        valordachave(retorno, QStringLiteral("\"mensagem\""), QStringLiteral("\","), &ultima);
    // The last key of its object: the text ends with its closing quote, braces after it.
    if (ultima) {
        // With no terminator found, the piece still holds the closing quote and perhaps braces:
        // "ok"} becomes "ok, and the opening quote goes in the final step. Text without quotes
        // stays as it is.
        const qsizetype aspas = mensagem.lastIndexOf(u'"');
        if (aspas > 0) mensagem.truncate(aspas);
    }
    r.mensagem = mensagem.remove(u'"').trimmed();
    return r;
}

// Puts each member of an object on its own line, the layout that valordachave's line limit suits;
// ordered_json keeps the keys in the order received. Text that does not parse, an empty body
// included, comes back unchanged.
QString formatajson(const QString &texto)
{
    try {
        const Json json = Json::parse(texto.toStdString());
        return QString::fromStdString(json.dump(2, ' ', false, Json::error_handler_t::replace));
    } catch (const std::exception &) {
        return texto;
    }
}

namespace {

// What one route call works on: the data module's components, or copies of them for a call
// made beside the screen.
struct Rota
{
    RequisicaoHttp requisicao;
    RespostaHttp resposta;
    Dataset tabela{nullptr, QStringLiteral("rota")};
    // A blank usuario means the request goes out without user and password. executarota clears
    // both at its end, so a Rota must be given them again before another call.
    QString usuario, senha;
};

// chamarota's request on the route's own objects: authentication, method, body, the reply or
// its failure text; any thread.
QString executarota(Rota &rota,
                    const QString &urlbase,
                    const Json &corpo,
                    const QString &plataforma,
                    const QString &token,
                    const QString &metodo,
                    const QString &raiz,
                    const std::atomic<bool> *interrompe)
{
    QString resultado;
    try {
        rota.requisicao = RequisicaoHttp();
        rota.resposta = RespostaHttp();
        // Closed before the request so that a failure, or a status outside 200 to 299, leaves no
        // rows; devolverota passes that closed state on to the module.
        rota.tabela.close();
        RequisicaoHttp &r = rota.requisicao;
        r.cabecalhos = cabecalhosrest();
        r.tempoConexaoMs = 30000;
        r.tempoLeituraMs = 30000;
        r.tempoTotalMs = 30000;
        // Null when chamarota calls, which therefore cannot be interrupted; chamarotaesperando
        // passes the stop flag of its wait.
        r.interrompe = interrompe;
        r.url = urlbase;
        // The platform name picks how the token travels. A name not listed gets no token header,
        // but a user and password taken from the module still go with the request.
        const QString nome = plataforma.toLower();
        if (nome == QLatin1String("catalogo")) {
            // Replaces whatever credentials the caller had placed in the module.
            rota.usuario = Tdmintegracao::tusernamecatalogo;
            rota.senha = Tdmintegracao::tpasswordcatalogo;
        } else if (nome == QLatin1String("zulpa") || nome == QLatin1String("mktplace")) {
            r.cabecalhos.append({"token", token.toUtf8()});
        } else if (nome == QLatin1String("safe2pay")) {
            r.cabecalhos.append({"X-API-KEY", token.toUtf8()});
        } else if (nome == QLatin1String("morzanpay")) {
            r.cabecalhos.append({"Authorization", "Bearer " + token.toUtf8()});
        } else if (nome == QLatin1String("integreon")) {
            r.cabecalhos.append({"Authorization", "Bearer " + token.trimmed().toUtf8()});
        }
        if (!rota.usuario.trimmed().isEmpty()) {
            r.usuario = rota.usuario;
            r.senha = rota.senha;
        }
        r.metodo = metodochamarota(metodo);
        // Tests the caller's text, not r.metodo: an unknown method such as "put" goes out as GET
        // and still carries the body.
        if (metodo.toLower() != QLatin1String("get")) poecorpo(r, corpo);
        rota.resposta = executahttp(r);
        const RespostaHttp &resposta = rota.resposta;
        const QString falha = falhaexecucao(resposta);
        if (falha.isEmpty()) {
            const QString conteudo = QString::fromUtf8(resposta.corpo);
            // The text is kept for any status that passed falhaexecucao, so the caller can read
            // the explanation in a 400 even though no rows are made from it.
            resultado = formatajson(conteudo);
            // Only a reply that succeeded leaves rows for its readers.
            if (resposta.status >= 200 && resposta.status < 300) {
                // Parsed without exceptions: a body that is not JSON gives a discarded value, and
                // the call still returns its text, with the table closed.
                const Json json = Json::parse(resposta.corpo.toStdString(), nullptr, false);
                if (!json.is_discarded()) {
                    const Json *linhas = &json;
                    // With `raiz` given, only that member supplies rows, and its absence leaves
                    // the table closed. For {"itens":[{"id":1},{"id":2}]}, raiz "itens" gives two
                    // rows with the field id; a blank raiz gives one row with the field itens.
                    if (!raiz.trimmed().isEmpty()) {
                        const auto it =
                            json.is_object() ? json.find(raiz.trimmed().toStdString()) : json.end();
                        linhas = it == json.end() ? nullptr : &*it;
                    }
                    if (linhas && (linhas->is_object() || linhas->is_array()))
                        jsonparatabela(rota.tabela, *linhas, 10000);
                }
            }
        } else {
            resultado = "(unitintegra) Erro na requisição do " + nome +
                        " - Código do erro HTTP: " + QString::number(resposta.status) + "\n" +
                        "Erro: " + falha;
            gravalog(resultado);
        }
    } catch (const std::exception &e) {
        // Appended, not assigned: if building the rows throws, the formatted reply already in
        // `resultado` stays in front of the error.
        resultado += "2) Erro ao chamar rota: " + textoerroexcecao(e);
    }
    rota.usuario.clear();
    rota.senha.clear();
    return resultado;
}

// The route's outcome into the data module, as if the call had been made on it.
void devolverota(Rota &rota)
{
    Tdmintegracao &dm = *dmintegracao;
    dm.RESTRequest1 = rota.requisicao;
    dm.RESTResponse1 = rota.resposta;
    // Closed first and filled only from an open table, so rows of an earlier call do not survive a
    // call that produced none.
    dm.FDMemTable1.close();
    if (rota.tabela.active()) dm.FDMemTable1.copiaDe(rota.tabela);
    // Credentials serve one call; the caller sets them again before the next.
    dm.tusername.clear();
    dm.tPassword.clear();
}

} // namespace

QString chamarota(const QString &urlbase,
                  Json corpo,
                  const QString &plataforma,
                  const QString &token,
                  const QString &metodo,
                  const QString &raiz)
{
    criadmintegracao();
    if (!temconexaointernet()) return seminternet;
    Rota rota;
    rota.usuario = dmintegracao->tusername;
    rota.senha = dmintegracao->tPassword;
    // Runs on the calling thread, which stays blocked until the exchange ends.
    const QString resultado =
        executarota(rota, urlbase, corpo, plataforma, token, metodo, raiz, nullptr);
    devolverota(rota);
    return resultado;
}

QString chamarotaesperando(const EsperaPar &espera,
                           const QString &urlbase,
                           Json corpo,
                           const QString &plataforma,
                           const QString &token,
                           const QString &metodo,
                           const QString &raiz)
{
    criadmintegracao();
    // Shared ownership, because the worker may still be running after esperapar has returned on a
    // timeout or a cancel; locals of this function would be gone by then.
    auto rota = std::make_shared<Rota>();
    // Read here, on the calling thread, so that the worker does not touch the module's changing
    // members.
    rota->usuario = dmintegracao->tusername;
    rota->senha = dmintegracao->tPassword;
    auto resultado = std::make_shared<QString>();
    // Captures by value: urlbase, token and the other references become copies that outlive this
    // call. The connection test is inside the worker too, so a slow one does not hold the screen.
    const FimEspera fim = esperapar(espera, [=](const std::atomic<bool> &parar) {
        if (!temconexaointernet()) {
            *resultado = seminternet;
            return;
        }
        *resultado = executarota(*rota, urlbase, corpo, plataforma, token, metodo, raiz, &parar);
    });
    if (fim != FimEspera::Pronta) {
        // nothing of the call left behind is read
        dmintegracao->RESTResponse1 = RespostaHttp();
        // The module is given an empty reply with an error text, so code that inspects
        // RESTResponse1 sees a failure and not the previous call's success.
        dmintegracao->RESTResponse1.erro = QStringLiteral("O servidor não respondeu a tempo");
        dmintegracao->FDMemTable1.close();
        return fim == FimEspera::Desistiu ? QStringLiteral("Consulta interrompida pelo operador")
                                          : dmintegracao->RESTResponse1.erro;
    }
    // No request was made, so there is nothing to copy and the module keeps what it had.
    if (*resultado == seminternet) return *resultado;
    devolverota(*rota);
    return *resultado;
}

// Works on its arguments and the module's constants, not on the module's shared reply, so it can
// run in a worker with a table of its own. `tabela` is written only when the reply holds an array
// or object under `raiz`; otherwise it keeps its earlier rows, and a caller that reuses a table
// has to close it first.
QString chamarotadados(Dataset &tabela,
                       const QString &urlbase,
                       Json corpo,
                       const QString &token,
                       const QString &metodo,
                       const QString &raiz,
                       const QString &plataforma,
                       const OpcoesChamada &opcoes)
{
    RequisicaoHttp r;
    r.url = urlbase;
    r.cabecalhos = cabecalhosrest();
    r.tempoConexaoMs = opcoes.tempoConexaoMs;
    r.tempoLeituraMs = opcoes.tempoLeituraMs;
    r.tempoTotalMs = opcoes.tempoTotalMs;
    r.interrompe = opcoes.interrompe;
    const auto eh = [&](const char *nome) {
        return plataforma.compare(QLatin1String(nome), Qt::CaseInsensitive) == 0;
    };
    if (eh("catalogo")) {
        r.usuario = Tdmintegracao::tusernamecatalogo;
        r.senha = Tdmintegracao::tpasswordcatalogo;
    }
    if (eh("mktplace") || eh("zulpa") || eh("integreon") || eh("apitef"))
        r.cabecalhos.append({"token", token.toUtf8()});
    if (eh("morzanpay"))
        r.cabecalhos.append({"Authorization", "Bearer " + token.trimmed().toUtf8()});
    if (eh("safe2pay")) r.cabecalhos.append({"X-API-KEY", token.trimmed().toUtf8()});
    // integreon gets two headers here, "token" as given and this Bearer with the token trimmed;
    // executarota sends it the Bearer alone.
    if (eh("integreon"))
        r.cabecalhos.append({"Authorization", "Bearer " + token.trimmed().toUtf8()});
    r.metodo = metodochamarotadados(metodo);
    // Tests the resolved method, so an unknown name, which became POST, carries the body.
    if (r.metodo != QLatin1String("GET")) poecorpo(r, corpo);

    const RespostaHttp resposta = executahttp(r);
    const QString falha = falhaexecucao(resposta);
    if (!falha.isEmpty()) {
        // Set only when the exchange itself failed before a connection opened; a 5xx means the
        // server was reached and may have acted. The flag is not reset here, so the caller clears
        // it before the call.
        if (opcoes.semconexao && !resposta.ok() && resposta.semconexao)
            opcoes.semconexao->store(true);
        return "Erro na requisição do " + plataforma.toLower() +
               ", sua internet pode estar instável ou pode haver problema no integrador, tente "
               "novamente!" +
               "\r\n" + "Código do erro HTTP: " + QString::number(resposta.status) + "\r\n" +
               "Erro: " + falha;
    }
    const QString conteudo = QString::fromUtf8(resposta.corpo);
    const Json json = Json::parse(resposta.corpo.toStdString(), nullptr, false);
    // Stricter than executarota: a top-level array is refused as well. The message does not start
    // with a brace, so leretornoplataforma reads no status from it.
    if (json.is_discarded() || !json.is_object()) {
        return "Erro: resposta inválida do servidor.\r\nCódigo HTTP: " +
               QString::number(resposta.status) + "\r\n" + "Conteúdo: " + conteudo;
    }
    // Rows are taken whatever status got this far, so a 404 whose object holds `raiz` fills the
    // table, unlike in executarota.
    const auto valor = json.find(raiz.toStdString());
    if (valor != json.end()) {
        try {
            // The value's shape sets the cut: fields from an array keep up to 10000 characters,
            // those of a single object 200, so a 300-character text in a lone object loses its
            // last 100. A string, number or null makes no rows.
            if (valor->is_array()) {
                jsonparatabela(tabela, *valor, 10000);
            } else if (valor->is_object()) {
                jsonparatabela(tabela, *valor, 200);
            }
        } catch (const std::exception &) {
            // the rows that could not be read are simply not there
        }
    }
    return formatajson(conteudo);
}

FimEspera rotaesperando(EsperaPar espera,
                        Dataset &tabela,
                        QString &resposta,
                        const OpcoesChamada &opcoes,
                        std::function<QString(Dataset &, const OpcoesChamada &)> chamada)
{
    // a list left from an earlier call must not pass for this one's rows
    tabela.close();
    // Replaces any limit the caller put in `espera`. The extra second lets the call's own time
    // limit expire first, so its error text can come back instead of a bare timeout: 30000 to
    // connect plus 30000 to read gives 61000, and a total of 45000 gives 46000.
    espera.limitems = (opcoes.tempoTotalMs > 0 ? opcoes.tempoTotalMs
                                               : opcoes.tempoConexaoMs + opcoes.tempoLeituraMs) +
                      1000;
    // what a call left behind writes stays with it
    auto linhas = std::make_shared<Dataset>(nullptr, QStringLiteral("resposta"));
    auto texto = std::make_shared<QString>();
    const FimEspera fim = esperapar(espera, [linhas, texto, opcoes, chamada = std::move(chamada)](
                                                const std::atomic<bool> &parar) {
        // The worker's copy of the options gets the stop flag of this wait, replacing any
        // `interrompe` the caller supplied.
        OpcoesChamada o = opcoes;
        o.interrompe = &parar;
        *texto = chamada(*linhas, o);
    });
    // On a timeout or cancel `resposta` keeps the caller's value and `tabela` stays closed; the
    // worker may still be writing to its own copies, so they are not read.
    if (fim != FimEspera::Pronta) return fim;
    resposta = *texto;
    if (linhas->active()) tabela.copiaDe(*linhas);
    return fim;
}

void acordasyncestoque(QObject *) {}

// ---- the cloud bucket ----

namespace {

// The storage of the last configurabucket of this thread, which the next one replaces: a copy
// made beside the screen has its own.
thread_local ClienteBucket bucketatual;
// Rewritten for this thread when configurabucket reads the settings, so bucketreal gives the
// machine's names only after that call.
thread_local QString nomebucketxml = QStringLiteral("morzan-xml");
thread_local QString nomebucketapp = QStringLiteral("morzan-app");

// The program names the two buckets by their usual names; the machine may keep them under
// others.
QString bucketreal(const QString &nome)
{
    if (nome.compare(QLatin1String("morzan-xml"), Qt::CaseInsensitive) == 0) return nomebucketxml;
    if (nome.compare(QLatin1String("morzan-app"), Qt::CaseInsensitive) == 0) return nomebucketapp;
    return nome;
}

// The file's name without its folder, whichever way the folder is written.
QString nomesempasta(const QString &arquivo)
{
    // Takes the later of the two separators: c:\duvela\nfe/x.xml gives x.xml. With neither, the
    // index is -1 and the whole text is returned.
    const qsizetype barra = qMax(arquivo.lastIndexOf('/'), arquivo.lastIndexOf('\\'));
    return arquivo.mid(barra + 1);
}

bool lebytes(const QString &arquivo, QByteArray &bytes, QString &erro)
{
    QFile f(caminho(arquivo));
    if (!f.open(QIODevice::ReadOnly)) {
        erro = f.errorString();
        return false;
    }
    bytes = f.readAll();
    return true;
}

bool gravabytes(const QString &arquivo, const QByteArray &bytes, QString &erro)
{
    OpcoesGravacao opcoes;
    // what comes from the bucket is a note's XML or the store's certificate
    opcoes.modo = soparaodono;
    const ResultadoArquivo r = gravaarquivo(caminho(arquivo), bytes, opcoes);
    erro = r.erro;
    return r.ok;
}

// The upload of gravanobucket and gravanobucketarquivo.
QString gravadocumento(const QString &cnpj,
                       const QString &arquivo,
                       const QString &nome,
                       const QByteArray &tipo)
{
    // Nothing is read from disk until the bucket is configured. "OK" is the one success text; the
    // leading number in a message tells the step: 0 configuration, 1 reading the file, 2 the
    // upload, 3 an exception.
    const QString erroconfiguracao = configurabucket();
    if (!erroconfiguracao.isEmpty()) return erroconfiguracao;
    try {
        QByteArray bytes;
        QString erro;
        if (!lebytes(arquivo, bytes, erro)) return "1) Erro ao gravar a nota fiscal: " + erro;
        const ResultadoBucket r = bucketatual.grava(nomebucketxml, sonumeros(cnpj) + '/' + nome,
                                                    bytes, tipo, ClasseArmazenamento::Padrao);
        if (!r.ok) {
            const QString falha = "2) Erro no upload da nota " + r.erro;
            gravalog(falha);
            return falha;
        }
        return QStringLiteral("OK");
    } catch (const std::exception &e) {
        return "3) Erro ao gravar a nota fiscal: " + textoerroexcecao(e);
    }
}

} // namespace

namespace {
// The moment (steady clock, ms) the bucket calls of this thread must be over; 0: no deadline.
thread_local qint64 prazobucket = 0;

// The steady clock does not jump when the system time is changed, so a deadline keeps its length.
// The value has meaning only against other readings of the same clock.
qint64 agoraparede()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

// Remembers the deadline in force and the destructor puts it back, so these objects can nest when
// they are destroyed in reverse order on the same thread. An inner one replaces the outer
// outright, even when it ends later.
PrazoBucket::PrazoBucket(int ms, int minimoparede)
    : m_anterior(prazobucket)
{
    // The longest of the three counts: with intervalotill giving 200 and minimoparede 500, the
    // deadline is 500 ms away. The 1 keeps it in the future when both others are zero or negative.
    prazobucket = agoraparede() + std::max({1, intervalotill(ms), minimoparede});
}

PrazoBucket::~PrazoBucket()
{
    prazobucket = m_anterior;
}

bool PrazoBucket::ativo()
{
    return prazobucket != 0;
}

// Zero means either no deadline or one that has run out, so callers ask ativo() first.
int PrazoBucket::resta()
{
    if (prazobucket == 0) return 0;
    // The upper bound, 1073741824 ms or about twelve days, keeps the 64-bit difference within int;
    // the lower one turns a passed deadline into 0.
    return int(std::clamp<qint64>(prazobucket - agoraparede(), 0, 1 << 30));
}

QString configurabucket()
{
    // Checked before the settings are read: once time has run out, the bucket functions that stop
    // on a configuration error make no request.
    if (PrazoBucket::ativo() && PrazoBucket::resta() <= 0)
        return QStringLiteral("0) Erro na configuração do Bucket tempo de espera esgotado");
    try {
        const IniFile ini(QStringLiteral("c:\\duvela\\servicos.ini"));
        // A key that is missing or holds only spaces takes `padrao`, which is empty for the
        // address and the two access keys.
        const auto le = [&](const char *chave, const QString &padrao = {}) {
            const QString v =
                ini.readString(QStringLiteral("BUCKET"), QLatin1String(chave)).trimmed();
            return v.isEmpty() ? padrao : v;
        };
        ConfiguracaoBucket c;
        c.endereco = le("endereco");
        c.regiao = le("regiao", QStringLiteral("sa-east-1"));
        c.chaveacesso = le("chaveacesso");
        c.chavesecreta = le("chavesecreta");
        nomebucketxml = le("bucketxml", QStringLiteral("morzan-xml"));
        nomebucketapp = le("bucketapp", QStringLiteral("morzan-app"));
        // The whole remaining time becomes the total, and the connect and read limits are lowered
        // to fit: with 4000 ms left, a connect limit of 10000 becomes 4000 and one of 3000 stays.
        // The limits are fixed at this moment, so a client kept from an earlier operation would
        // carry stale ones.
        if (PrazoBucket::ativo()) {
            c.tempoTotalMs = PrazoBucket::resta();
            c.tempoConexaoMs = std::min(c.tempoConexaoMs, c.tempoTotalMs);
            c.tempoLeituraMs = std::min(c.tempoLeituraMs, c.tempoTotalMs);
        }
        bucketatual = ClienteBucket(c);
        const QString problema = bucketatual.problema();
        if (!problema.isEmpty()) return "0) Erro na configuração do Bucket " + problema;
        return {};
    } catch (const std::exception &e) {
        // Drops the earlier client, so a caller that goes on after the error, as
        // gravanobucketimagem does, does not use the previous settings.
        bucketatual = ClienteBucket();
        return "0) Erro na configuração do Bucket " + textoerroexcecao(e);
    }
}

// Returns "OK" once the file is written, empty text when the object is blank (the local file is
// then left alone), and a message otherwise. The object name is lower-cased, but `pasta` is used
// as given.
QString baixadobucket(const QString &bucket,
                      const QString &pasta,
                      const QString &nome,
                      const QString &arquivolocal)
{
    const QString erroconfiguracao = configurabucket();
    if (!erroconfiguracao.isEmpty()) return erroconfiguracao;
    try {
        const ResultadoBucket r =
            bucketatual.baixa(bucketreal(bucket), pasta + '/' + nome.toLower());
        // Tested ahead of r.ok so that an absent object gets its own text, distinct from a failed
        // download.
        if (r.naoexiste) return QStringLiteral("Não encontrei o arquivo no Bucket");
        if (!r.ok) return "Erro: Não achei o arquivo no Bucket " + r.erro;
        // A certificate comes this way: its bytes go to the file as they are.
        if (r.conteudo.trimmed().isEmpty()) return {};
        QString erro;
        if (!gravabytes(arquivolocal, r.conteudo, erro))
            return "Erro: O arquivo do Bucket não foi gravado: " + erro;
        return QStringLiteral("OK");
    } catch (const std::exception &e) {
        return "Erro: Não achei o arquivo no Bucket " + textoerroexcecao(e);
    }
}

// Success returns the path of the saved file, not "OK"; a blank object gives empty text and a
// failure gives a message.
QString baixaxmldobucket(const QString &cnpj, const QString &identificador)
{
    const QString erroconfiguracao = configurabucket();
    if (!erroconfiguracao.isEmpty()) return erroconfiguracao;
    try {
        const QString chave = identificador.trimmed();
        const QString digitos = sonumeros(chave);
        // `primeiro` is the object asked for first, `segundo` the fallback, with empty meaning
        // there is none, and `local` the name on disk. The branches below are tried in order and
        // the first match decides, so moving one changes which names are looked up.
        QString primeiro, segundo, local;
        if (chave.endsWith(QLatin1String("procinutnfe.xml"), Qt::CaseInsensitive)) {
            // a number-voiding document: the identifier is the object's own name
            primeiro = local = chave;
        } else if (identificador.startsWith(QLatin1String("110110")) ||
                   identificador.startsWith(QLatin1String("110111"))) {
            primeiro = local = identificador + "-proceventonfe.xml";
        } else if (chave.mid(20, 2) == QLatin1String("59")) {
            // Chosen by the 21st and 22nd characters of the trimmed identifier, counting from one.
            // The first name is built from the digits alone, the fallback from the whole
            // identifier.
            primeiro = "ad" + digitos + ".xml";
            segundo = chave + "-nfe.xml";
            local = chave + ".xml";
        } else if (chave.mid(20, 2) == QLatin1String("56")) {
            primeiro = segundo = local = chave + "-nfse.xml";
        } else if (digitos.size() == 50 && digitos.mid(7, 2) == QLatin1String("22")) {
            // Here the count and the position refer to the digits after sonumeros: fifty of them,
            // the 8th and 9th being 22. Letters in the identifier do not shift this test, unlike
            // the two before it.
            primeiro = digitos + "-nfse.xml";
            segundo = chave + "-nfe.xml";
            local = chave + "-nfse.xml";
        } else {
            // The general case. The local name ends in -procnfe.xml even when the content came
            // from the -nfe.xml fallback.
            primeiro = chave + "-procnfe.xml";
            segundo = chave + "-nfe.xml";
            local = chave + "-procnfe.xml";
        }

        const QString pasta = QStringLiteral("c:\\duvela\\nfe\\");
        // The folder is made before the download, so a disk problem shows up without network
        // traffic; a folder that already exists counts as success.
        if (!QDir().mkpath(caminho(pasta)))
            return QStringLiteral("Erro: Ao criar pasta c:\\duvela\\nfe ") +
                   QStringLiteral("não foi possível criar a pasta");

        const QString prefixo = sonumeros(cnpj) + '/';
        // Lower-cased to match gravadocumento's callers, which store their objects under
        // lower-case names.
        ResultadoBucket r = bucketatual.baixa(nomebucketxml, prefixo + primeiro.toLower());
        // The fallback is tried only when the first object does not exist; a network or access
        // failure is reported at once and not hidden by a second request.
        if (r.naoexiste && !segundo.isEmpty())
            r = bucketatual.baixa(nomebucketxml, prefixo + segundo.toLower());
        if (r.naoexiste) return QStringLiteral("Não encontrei o arquivo no Bucket");
        if (!r.ok) return "Erro: Não achei o arquivo no Bucket " + r.erro;
        // Outer blanks are removed and one line end is added on writing, so the saved file differs
        // from the object in those bytes; baixadobucket keeps them exact.
        const QByteArray texto = r.conteudo.trimmed();
        if (texto.isEmpty()) return {};
        const QString arquivo = pasta + local;
        QString erro;
        if (!gravabytes(arquivo, texto + "\r\n", erro))
            return "Erro: O arquivo do Bucket não foi gravado: " + erro;
        // The path in its c:\duvela form, not the result of caminho; whoever opens the file
        // applies caminho, as lebytes does.
        return arquivo;
    } catch (const std::exception &e) {
        return "Erro: Não achei o arquivo no Bucket " + textoerroexcecao(e);
    }
}

QString gravanobucket(const QString &cnpj, const QString &arquivo)
{
    return gravadocumento(cnpj, arquivo, nomesempasta(arquivo).toLower(), "*.xml");
}

QString gravanobucketarquivo(const QString &cnpj, const QString &arquivo, const QString &nome)
{
    return gravadocumento(cnpj, arquivo, nome.toLower(), "*.*");
}

QString gravanobucketimagem(const QString &cnpj, const QString &arquivo, const QString &nome)
{
    // Unlike the others it goes on after a configuration error, and says both.
    QString resultado = configurabucket();
    QByteArray bytes;
    QString erro;
    if (!lebytes(arquivo, bytes, erro))
        return resultado + "gravanobucketimagem 1) Erro no upload do arquivo: " + erro;
    // The name keeps its case, unlike in the other two uploads, so whoever fetches or deletes the
    // object has to spell it the same way.
    const ResultadoBucket r = bucketatual.grava(nomebucketxml, sonumeros(cnpj) + '/' + nome, bytes,
                                                {}, ClasseArmazenamento::RedundanciaReduzida);
    // A successful upload returns just "OK", without the configuration message gathered above.
    if (r.ok) return QStringLiteral("OK");
    return resultado + "gravanobucketimagem 2) Erro no upload do arquivo: " + r.erro;
}

QString apagadobucket(const QString &cnpj, const QString &nome)
{
    const QString erroconfiguracao = configurabucket();
    if (!erroconfiguracao.isEmpty()) return erroconfiguracao;
    // `nome` is used exactly as given: to delete something stored by gravanobucket or
    // gravanobucketarquivo, pass it in lower case.
    const ResultadoBucket r = bucketatual.apaga(nomebucketxml, sonumeros(cnpj) + '/' + nome);
    if (r.ok) return QStringLiteral("OK");
    const QString falha = "Erro ao apagar arquivo do bucket: " + r.erro;
    gravalog(falha);
    return falha;
}
