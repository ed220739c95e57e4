#include "tefdiscado.h"

#include "core/dataset.h"
#include "core/esperapar.h"
#include "core/gravacao.h"
#include "core/linhastexto.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/money.h"
#include "core/paths.h"
#include "core/pausa.h"
#include "core/rotinas.h"
#include "core/sistema.h"
#include "core/sqltext.h"
#include "core/uaguarde.h"
#include "core/ugeral.h"
#include "fiscal/ecf/rotinasecf.h"
#include "platform/desktop/janelas.h"
#include "platform/disco/arquivointeiro.h"
#include "platform/printer/saidaimpressora.h"

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStringDecoder>
#include <QTime>
#include <QWidget>
#include <optional>

QString tefretorno = QStringLiteral("0");
int gerenciadortef = 0;
QString pastagerenciadortef = QStringLiteral("c:\\tef_dial\\");
int idrequisicaotef = 0;
QString tefdocumento;
QString tefvalor;
QString tefmoeda;
QString tefrede;
QString tefnsu;

namespace {

const QString zero = QStringLiteral("0");
const QString um = QStringLiteral("1");

// The fields of the record kept by number; the five named ones live in their variables.
QMap<QString, QString> registro;

QString *campodoregistro(const QString &numero)
{
    if (numero == QLatin1String("002-000")) return &tefdocumento;
    if (numero == QLatin1String("003-000")) return &tefvalor;
    if (numero == QLatin1String("004-000")) return &tefmoeda;
    if (numero == QLatin1String("010-000")) return &tefrede;
    if (numero == QLatin1String("012-000")) return &tefnsu;
    const auto grupo = [&](int de, int ate) {
        if (numero.size() != 7 || !numero.endsWith(QLatin1String("-000"))) return false;
        bool ok = false;
        const int n = numero.left(3).toInt(&ok);
        return ok && n >= de && n <= ate;
    };
    const bool guardado = grupo(2, 10) || grupo(11, 11) || grupo(12, 17) || grupo(22, 27) ||
                          grupo(30, 40) || numero == QLatin1String("010-004") ||
                          numero == QLatin1String("010-005");
    return guardado ? &registro[numero] : nullptr;
}

// "\duvela\TEFDelphi.dat" and "\duvela\TEFParc.txt": the till's own files of the exchange
// live in the installation folder.
const QString arquivocontador = QStringLiteral("c:\\duvela\\TEFDelphi.dat");
const QString arquivoparcelas = QStringLiteral("c:\\duvela\\TEFParc.txt");
const QString copiaresposta = QStringLiteral("\\duvela\\intpos.tmp");
const QString comprovante = QStringLiteral("\\duvela\\TEF.Imp");

QString troca(const QString &relativo)
{
    return pastagerenciadortef + relativo;
}

void apaga(const QString &arquivo)
{
    if (existe(arquivo)) QFile::remove(caminho(arquivo));
}

// The number of a line: its first 7 characters, or 3 for the instalment and receipt groups.
QString numerocampo(const QString &linha)
{
    const QString grupo = linha.left(3);
    if (grupo == QLatin1String("019") || grupo == QLatin1String("020") ||
        grupo == QLatin1String("021") || grupo == QLatin1String("029"))
        return grupo;
    return linha.left(7).trimmed();
}

// The cents of 003-000 as the operator reads them ("10,00"); raises on a value that is not a
// number.
QString valorcentavos(const QString &centavos)
{
    bool ok = false;
    const qlonglong n = centavos.trimmed().toLongLong(&ok);
    if (!ok) throw std::runtime_error("valor inválido no campo 003-000");
    return Money::fromRaw(n * (Money::Scale / 100)).format(2, true);
}

// The hourglass while the till waits for the manager.
struct Ampulheta
{
    Ampulheta() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Ampulheta() { QApplication::restoreOverrideCursor(); }
};

// The till's window to the front, over the manager's own windows.
void trazatill()
{
    QWidget *janela = QApplication::activeModalWidget();
    if (!janela) janela = QApplication::activeWindow();
    trazparafrente(janela);
}

void avisa(const QString &texto)
{
    QString resposta;
    pergunta({}, texto, 2, resposta);
}

int leint32(const QByteArray &bytes)
{
    QDataStream d(bytes);
    d.setByteOrder(QDataStream::LittleEndian);
    qint32 v = 0;
    d >> v;
    return v;
}

QByteArray int32(int valor)
{
    QByteArray bytes;
    QDataStream d(&bytes, QIODevice::WriteOnly);
    d.setByteOrder(QDataStream::LittleEndian);
    d << qint32(valor);
    return bytes;
}

// How many times the request is handed over before the till gives up on the folder.
constexpr int copiasrequisicao = 10;
// Whether the last activation request was answered (the flag is "0" also right after the
// manager was started).
bool atvrespondido = false;
// Passes of the activation before the operator is asked whether to keep waiting for a
// manager that does not answer.
constexpr int passosporpergunta = 3;
// Silence of the manager after which the operator decides whether to keep waiting.
constexpr int silenciomaximo = 120000;

// A card or cheque request the manager may have taken has its row in tef from before it is
// handed over until the till reads the manager's answer to it: a request the operator gave up
// on, or one the till stopped in, gets the manager's non-confirmation at the next start of
// selling (desfazpedidotef). No amount: it is no card paid, and no receipt.
const QString pedidotef = QStringLiteral("TEFDISCADO PEDIDO");

// The chosen manager as the card methods and the tef rows name it.
QString nomegerenciadortef()
{
    switch (gerenciadortef) {
    case 1:
        return QStringLiteral("TECBAN");
    case 2:
        return QStringLiteral("HIPERCARD");
    default:
        return QStringLiteral("TEFDISCADO");
    }
}

QString ondepedidos()
{
    return " where tipodotef=" + quoted(pedidotef) +
           " and gerenciadortef=" + quoted(nomegerenciadortef());
}

bool gravapedidotef(int id, const QStringList &linhas)
{
    return gravabanco("insert into tef(tipodotef,gerenciadortef,nsu,data,hora,texto) values(" +
                      quoted(pedidotef) + "," + quoted(nomegerenciadortef()) + "," +
                      quoted(QString::number(id)) + "," + quoted(datasql(geral->datahoje)) + "," +
                      quoted(QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))) + "," +
                      quoted(linhas.join(QStringLiteral("\r\n"))) + ")");
}

// The requests of the chosen manager settled: it answered one, which it only does once it has
// left those before it behind (undoing what of them it had not had confirmed).
void apagapedidostef()
{
    if (geral && !gravabanco("delete from tef" + ondepedidos()))
        gravalog("Erro ao apagar os pedidos ao gerenciador do TEF: " + ultimafalhagravacao());
}

// Whether the last response read answered the request waited for.
bool respondido = false;

// The till waits for the manager beside the screen: the wait window counts the seconds while
// the screen paints, and the window that waits takes no key. `pronto` (a look at the manager's
// folder, made on the wait's own thread once a second of the till's clock) ends the wait: true
// when it did within `limite` ms of the till's clock. Without `pronto`, a plain pause.
bool esperagerenciador(const QString &texto, int limite, std::function<bool()> pronto = {})
{
    if (!pronto) {
        pausanatela(limite, texto, QApplication::activeWindow());
        return true;
    }
    EsperaPar espera;
    espera.texto = texto;
    espera.limitems = limite;
    espera.minimoparedems = 0; // only files are looked at: no peer needs the wall's time
    espera.janela = QApplication::activeWindow();
    return esperapar(espera, [pronto](const std::atomic<bool> &parar) {
               while (!parar) {
                   pausa(1000);
                   if (parar || pronto()) return;
               }
           }) == FimEspera::Pronta;
}

// What the last write of an exchange file that failed said, for the operator; empty while
// none has failed since the operation began.
QString falhaarquivo;

// A file of the exchange that could not be written is the operation's failure: the operator
// learns why (a full disk is freed, and the operation tried again) and the error log keeps it.
void anotafalha(const ResultadoArquivo &r)
{
    gravalog("TEF: " + r.erro);
    falhaarquivo = r.erro;
}

void avisafalhaarquivo(const QString &oque)
{
    if (falhaarquivo.isEmpty()) return;
    avisa(oque + ": " + falhaarquivo);
    falhaarquivo.clear();
}

// Hands "REQ\IntPos.tmp" over as "REQ\IntPos.001", whole: the manager never sees half of it.
bool entregarequisicao()
{
    QFile origem(caminho(troca(QStringLiteral("REQ\\IntPos.tmp"))));
    if (!origem.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = origem.readAll();
    origem.close();
    ResultadoArquivo r;
    for (int tentativa = 0; tentativa < copiasrequisicao; ++tentativa) {
        r = gravaarquivo(caminho(troca(QStringLiteral("REQ\\IntPos.001"))), bytes);
        // a full disk stays full for the next tenth of a second
        if (r || r.discocheio) break;
        pausa(100);
    }
    if (!r) anotafalha(r);
    return r.ok;
}

// 002-000, 010-000, 012-000 and 027-000 of the response still there, taken into the record
// and the response deleted: what a confirmation or non-confirmation answers to.
void tomaresposta()
{
    for (const QString &linha : lelinhastef(troca(QStringLiteral("RESP\\IntPos.001")))) {
        const QString numero = numerocampo(linha);
        if (numero == QLatin1String("002-000") || numero == QLatin1String("010-000") ||
            numero == QLatin1String("012-000") || numero == QLatin1String("027-000"))
            definecampotef(numero, pegavalorcampo(linha, 11));
    }
    apaga(troca(QStringLiteral("RESP\\IntPos.001")));
}

// The request's lines after its header.
QStringList camposrequisicao(const QString &comando)
{
    const auto para = [&](std::initializer_list<const char *> comandos) {
        for (const char *c : comandos)
            if (comando == QLatin1String(c)) return true;
        return false;
    };
    struct Campo
    {
        const char *numero;
        std::initializer_list<const char *> comandos;
    };
    static const Campo campos[] = {
        {"002-000", {"CHQ", "CRT", "CNC", "CNF", "NCN"}},
        {"003-000", {"CHQ", "CRT", "CNC"}},
        {"004-000", {"CRT"}},
        {"005-000", {"CHQ", "CNC"}},
        {"006-000", {"CHQ", "CNC"}},
        {"007-000", {"CHQ", "CNC"}},
        {"008-000", {"CHQ", "CNC"}},
        {"010-000", {"CNC", "CNF", "NCN"}},
        {"012-000", {"CNC", "CNF", "NCN"}},
        {"022-000", {"CNC"}},
        {"023-000", {"CNC"}},
        {"027-000", {"CNF", "NCN"}},
        {"033-000", {"CHQ", "CNC"}},
        {"034-000", {"CHQ", "CNC"}},
        {"035-000", {"CHQ", "CNC"}},
        {"036-000", {"CHQ", "CNC"}},
        {"037-000", {"CHQ", "CNC"}},
        {"038-000", {"CHQ", "CNC"}},
        {"039-000", {"CHQ", "CNC"}},
    };
    QStringList linhas;
    for (const Campo &c : campos) {
        if (!para(c.comandos)) continue;
        // One field a line: a value with a line break of its own (typed, or come back from the
        // manager) would start a field the till never set.
        QString valor = campotef(QLatin1String(c.numero));
        valor.replace(u'\r', u' ').replace(u'\n', u' ');
        if (!valor.trimmed().isEmpty()) linhas << QLatin1String(c.numero) + " = " + valor;
    }
    return linhas;
}

// The operator's message of a response: shown only when the manager said something, and for
// an approved transaction with a receipt not at all.
void mensagemresposta(const QString &comando, const QString &linhascomprovante)
{
    const QString texto = campotef(QStringLiteral("030-000"));
    if (texto.trimmed().isEmpty()) return;
    const QString status = campotef(QStringLiteral("009-000"));
    QString m = texto;
    QString rede = tefrede.isEmpty() ? QString() : "Rede: " + tefrede;
    const QString documento =
        tefnsu.trimmed().isEmpty() ? QString() : "Docto No: " + tefnsu.trimmed();
    QString valor = tefvalor.isEmpty() ? QString() : "Valor: " + valorcentavos(tefvalor);
    if (status != zero) m = m + " - Status " + status;
    if (status.trimmed() == QLatin1String("104")) {
        m = texto;
        rede.clear();
    }
    if (texto.toUpper() == QLatin1String("CANCELADA PELO OPERADOR")) {
        m = texto;
        valor.clear();
    }
    if (status == zero && linhascomprovante != zero) return;
    trazatill();
    if (comando == QLatin1String("CHQ")) {
        if (!documento.isEmpty()) avisa(m);
        return;
    }
    if (status.trimmed() == QLatin1String("101") || status.trimmed() == QLatin1String("6")) {
        avisa(m);
        return;
    }
    avisa(m + "\r\n" + rede + "\r\n" + documento + "\r\n" + valor + "\r\n");
}

// The instalments of the response (018-000 = n and n groups of three lines) into
// "TEFParc.txt"; `i` stands on the 018-000 line and ends on the last line read.
void gravaparcelas(const QStringList &linhas, qsizetype &i)
{
    bool ok = false;
    const int n = pegavalorcampo(linhas[i], 11).toInt(&ok);
    if (!ok) throw std::runtime_error("número de parcelas inválido");
    QStringList parcelas;
    for (int p = 1; p <= n; ++p) {
        QString a, b, c;
        for (int k = 0; k < 3 && i + 1 < linhas.size(); ++k) {
            const QString linha = linhas[++i];
            const QString valor = pegavalorcampo(linha, 11);
            if (linha.startsWith(QLatin1String("019"))) a = valor;
            if (linha.startsWith(QLatin1String("020"))) b = valor;
            if (linha.startsWith(QLatin1String("021"))) c = valor;
        }
        b = b.leftJustified(12, u' ');
        c = c.leftJustified(12, u' ');
        const QString indice = QString::number(p).rightJustified(2, u'0');
        if (!a.isEmpty() && !b.isEmpty() && !c.isEmpty()) parcelas << indice + a + b + c;
    }
    if (!gravalinhastef(arquivoparcelas, parcelas))
        throw std::runtime_error("TEFParc.txt não pode ser gravado");
}

// The program the manager's folder holds under the base name of its Windows executable.
QString programalocal(const QString &executavel)
{
    QString nome = executavel;
    if (nome.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) nome.chop(4);
    return nome;
}

// Starts the manager's program when it is there; it keeps running after the till ends.
void iniciaprograma(const QString &executavel)
{
    const QString programa = programalocal(executavel);
    if (!existe(programa)) return;
    const QString local = caminho(programa);
    QProcess p;
    p.setProgram(local);
    p.setWorkingDirectory(QFileInfo(local).absolutePath());
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    if (!p.startDetached()) throw std::runtime_error(p.errorString().toStdString());
}

} // namespace

// ---- the record ----

QString campotef(const QString &numero)
{
    const QString *c = campodoregistro(numero);
    return c ? *c : QString();
}

void definecampotef(const QString &numero, const QString &valor)
{
    if (QString *c = campodoregistro(numero)) *c = valor;
}

void limparegistrotef()
{
    tefdocumento.clear();
    tefvalor.clear();
    tefmoeda.clear();
    tefrede.clear();
    tefnsu.clear();
    registro.clear();
}

// ---- files ----

QStringList lelinhastef(const QString &arquivo)
{
    QFile f(caminho(arquivo));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringDecoder cp1252("windows-1252");
    const QByteArray bytes = f.readAll();
    return dividelinhas(cp1252.isValid() ? cp1252.decode(bytes) : QString::fromLatin1(bytes));
}

bool gravalinhastef(const QString &arquivo, const QStringList &linhas, bool acrescenta)
{
    QByteArray bytes;
    for (const QString &linha : linhas)
        bytes += textoimpressora(linha) + "\r\n";
    const ResultadoArquivo r = acrescenta ? acrescentaarquivo(caminho(arquivo), bytes)
                                          : gravaarquivo(caminho(arquivo), bytes);
    if (!r) anotafalha(r);
    return r.ok;
}

QString pegavalorcampo(const QString &linha, int coluna)
{
    return linha.mid(coluna - 1).trimmed();
}

QString tiraaspas(const QString &texto)
{
    QString t = texto;
    if (t.startsWith(u'"')) t.remove(0, 1);
    if (t.endsWith(u'"')) t.chop(1);
    return t;
}

bool criarequisicaotemp()
{
    return gravalinhastef(troca(QStringLiteral("REQ\\IntPos.tmp")), {});
}

void criacontadortef()
{
    if (existe(arquivocontador)) return;
    const ResultadoArquivo r = gravaarquivo(caminho(arquivocontador), int32(0));
    if (r) return;
    anotafalha(r);
    tefretorno = um;
}

void incrementacontadortef()
{
    criacontadortef();
    QFile f(caminho(arquivocontador));
    if (!f.open(QIODevice::ReadOnly)) {
        tefretorno = um;
        return;
    }
    const int id = leint32(f.read(4)) + 1;
    f.close();
    // a number the manager has seen is never handed out again: the counter is on the disk first
    const ResultadoArquivo r = gravaarquivo(caminho(arquivocontador), int32(id));
    if (!r) {
        anotafalha(r);
        tefretorno = um;
        return;
    }
    idrequisicaotef = id;
}

// ---- the exchange ----

namespace {

void envia(const QString &comando)
{
    tefretorno = zero;
    try {
        if (!criarequisicaotemp()) {
            tefretorno = um;
            return;
        }
        if (comando == QLatin1String("CNF") || comando == QLatin1String("NCN")) {
            verificaresposta();
            if (tefretorno == zero) tomaresposta();
            tefretorno = zero;
        }
        incrementacontadortef();
        if (tefretorno != zero) return;
        const int id = idrequisicaotef;
        QStringList linhas{"000-000 = " + comando, "001-000 = " + QString::number(id)};
        const bool comcampos = comando != QLatin1String("ATV") && comando != QLatin1String("ADM");
        if (comcampos) linhas << camposrequisicao(comando);
        // Several 800 records go on one line, a bare CR between them, as the managers read them.
        const QString registro800 = geral ? geral->registro800tef : QString();
        if (!registro800.trimmed().isEmpty()) linhas << registro800;
        linhas << QStringLiteral("999-999 = 0");
        const bool pedido =
            geral && (comando == QLatin1String("CRT") || comando == QLatin1String("CHQ"));
        if (pedido && !gravapedidotef(id, linhas)) {
            erro("Não consegui registrar a transação TEF, ela não foi enviada ao gerenciador: " +
                 ultimafalhagravacao());
            apaga(troca(QStringLiteral("REQ\\IntPos.tmp")));
            tefretorno = um;
            return;
        }
        if (!gravalinhastef(troca(QStringLiteral("REQ\\IntPos.tmp")), linhas, true) ||
            !entregarequisicao()) {
            // Never handed over: nothing of it can be waiting in the manager.
            // Left, the next start finds no answer for it in the manager and lets it go.
            if (pedido)
                (void)gravabanco("delete from tef" + ondepedidos() +
                                 " and nsu=" + quoted(QString::number(id)));
            tefretorno = um;
            return;
        }
        apaga(troca(QStringLiteral("REQ\\IntPos.tmp")));
        aguardastatus(comando, id);
        if (tefretorno != zero) return;
        if (comando == QLatin1String("ADM") || comando == QLatin1String("CHQ") ||
            comando == QLatin1String("CRT") || comando == QLatin1String("CNC")) {
            leresposta(comando, id);
            // Answered, the request is the response's to settle: an approved one stays in
            // "RESP\IntPos.001" until it is confirmed or undone.
            if (pedido && respondido) apagapedidostef();
        }
    } catch (const std::exception &) {
        tefretorno = um;
    }
}

} // namespace

void enviarequisicao(const QString &comando)
{
    falhaarquivo.clear();
    envia(comando);
    if (tefretorno != zero)
        avisafalhaarquivo(QStringLiteral("A transação TEF não foi feita: um arquivo da troca com o "
                                         "gerenciador não pôde ser gravado"));
}

void aguardastatus(const QString &comando, int id)
{
    tefretorno = zero;
    try {
        Ampulheta ampulheta;
        const QString status = troca(QStringLiteral("RESP\\IntPos.Sts"));
        esperagerenciador(QStringLiteral("Verificando TEF"), 6000,
                          [status] { return existe(status); });
        if (!existe(status)) {
            tefretorno = um;
            return;
        }
        const QStringList linhas = lelinhastef(status);
        if (linhas.isEmpty() || linhas[0].trimmed() != "000-000 = " + comando)
            tefretorno = um;
        else if (linhas.size() > 1 && numerocampo(linhas[1]) == QLatin1String("001-000")) {
            // the id is a number: "0005" answers request 5
            bool ok = false;
            const int lido = pegavalorcampo(linhas[1], 11).toInt(&ok);
            if (!ok || lido != id) tefretorno = um;
        }
        QFile::remove(caminho(status));
        if (existe(status)) QFile::remove(caminho(status));
    } catch (const std::exception &) {
        tefretorno = um;
    }
}

void leresposta(const QString &comando, int id)
{
    tefretorno = zero;
    respondido = false;
    // The card's BIN, last digits and transaction are this answer's: one that leaves a field
    // out, or none that comes, must not hand on an earlier card's.
    if (geral) {
        geral->sTEFbindocartao.clear();
        geral->sTEFultimosdigitos.clear();
        geral->numtransacaotef.clear();
    }
    try {
        const QString resposta = troca(QStringLiteral("RESP\\IntPos.001"));
        if (existe(troca(QStringLiteral("RESP\\IntPos.tmp"))) &&
            !gravalinhastef(resposta, lelinhastef(troca(QStringLiteral("RESP\\IntPos.tmp"))))) {
            tefretorno = um;
            return;
        }
        Ampulheta ampulheta;
        // The manager answers at worst with a cancellation; one that vanished is waited for
        // only as long as the operator wants.
        qint64 inicio = relogiotill();
        // Manager 1 talks to the operator in a window of its own ("Valeshop"), which must
        // stay in front of the till while it works: the desktop is asked to bring it forward
        // each time the folder is looked at. A desktop that cannot or will not leaves it where
        // it is, and the wait goes on the same.
        const bool trazjanela = gerenciadortef == 1;
        for (;;) {
            const qint64 resta = silenciomaximo - (relogiotill() - inicio);
            if (resta > 0 &&
                esperagerenciador(QStringLiteral("Aguardando o gerenciador do TEF"), int(resta),
                                  [resposta, trazjanela] {
                                      if (trazjanela)
                                          desktop::ativajanela(QStringLiteral("Valeshop"));
                                      return existe(resposta);
                                  })) {
                const QStringList linhas = lelinhastef(resposta);
                if (linhas.isEmpty() || linhas[0] != "000-000 = " + comando) {
                    QFile::remove(caminho(resposta));
                    tefretorno = um;
                    return;
                }
                bool ok = false;
                const int lido = linhas.size() > 1 ? pegavalorcampo(linhas[1], 11).toInt(&ok) : 0;
                if (!ok) {
                    QFile::remove(caminho(resposta));
                    tefretorno = um;
                    return;
                }
                if (lido == id) {
                    respondido = true;
                    break;
                }
                QFile::remove(caminho(resposta));
                continue;
            }
            if (relogiotill() - inicio >= silenciomaximo) {
                if (!confirma(QStringLiteral("O gerenciador do TEF não responde há 2 minutos. "
                                             "Deseja continuar aguardando? "),
                              310)) {
                    tefretorno = um;
                    return;
                }
                inicio = relogiotill();
            }
        }
        const QStringList linhas = lelinhastef(resposta);
        if (linhas.isEmpty() || linhas[0] != "000-000 = " + comando) {
            tefretorno = um;
            return;
        }
        // What an earlier answer left in the record is not this one's: an answer without its
        // status, network or transaction number must not take an earlier card's. The request's
        // own fields (document, amount, currency) stay, as the answer repeats them.
        tefrede.clear();
        tefnsu.clear();
        registro.clear();
        QString linhascomprovante;
        for (qsizetype i = 1; i < linhas.size(); ++i) {
            const QString numero = numerocampo(linhas[i]);
            const QString valor = pegavalorcampo(linhas[i], 11);
            if (numero == QLatin1String("028-000")) linhascomprovante = valor;
            if (numero == QLatin1String("018-000")) {
                gravaparcelas(linhas, i);
                continue;
            }
            definecampotef(numero, valor);
            if (!geral) continue;
            if (numero == QLatin1String("010-004")) geral->sTEFbindocartao = valor;
            if (numero == QLatin1String("010-005")) geral->sTEFultimosdigitos = valor;
            if (numero == QLatin1String("013-000"))
                geral->numtransacaotef = valor.left(20).trimmed();
        }
        mensagemresposta(comando, linhascomprovante);
        if (campotef(QStringLiteral("009-000")) != zero) {
            tefretorno = um;
            apaga(resposta);
        }
    } catch (const std::exception &) {
        tefretorno = um;
    }
}

void verificaresposta()
{
    tefretorno = zero;
    const QString resposta = troca(QStringLiteral("RESP\\IntPos.001"));
    const QStringList linhas = lelinhastef(resposta);
    if (linhas.isEmpty()) {
        tefretorno = um;
        return;
    }
    const QString primeira = linhas[0];
    if (primeira == QLatin1String("009-000 = FF") || primeira == QLatin1String("028-000 = 000") ||
        primeira == QLatin1String("028-000=000")) {
        QFile::remove(caminho(resposta));
        tefretorno = um;
    }
}

void gravacomprovantetef()
{
    tefretorno = zero;
    falhaarquivo.clear();
    try {
        verificaresposta();
        if (tefretorno != zero) return;
        const QStringList linhas = lelinhastef(troca(QStringLiteral("RESP\\IntPos.001")));
        if (!gravalinhastef(copiaresposta, linhas))
            throw std::runtime_error("cópia da resposta não gravada");
        QStringList impressao;
        int n = 0;
        for (const QString &linha : linhas) {
            const QString numero = numerocampo(linha);
            if (numero == QLatin1String("028-001")) {
                const QString digitos = sonumeros(linha.right(2));
                n = digitos.isEmpty() ? 0 : digitos.toInt();
            }
            if (n > 0 && impressao.size() > n) {
                impressao << QStringLiteral("CORTEDEPAPEL");
                n = 0;
            }
            if (numero == QLatin1String("029")) impressao << tiraaspas(pegavalorcampo(linha, 11));
        }
        if (impressao.isEmpty())
            apaga(comprovante);
        else if (!gravalinhastef(comprovante, impressao))
            throw std::runtime_error("TEF.Imp não gravado");
    } catch (const std::exception &) {
        tefretorno = um;
        // the response stays for its non-confirmation: the card is undone, not charged
        avisafalhaarquivo(QStringLiteral("O comprovante do TEF não pôde ser gravado e a "
                                         "transação não será confirmada"));
    }
}

// ---- the operations ----

void escolhegerenciador(int indice)
{
    gerenciadortef = indice;
    switch (indice) {
    case 1:
        pastagerenciadortef = QStringLiteral("\\tef_disc\\");
        break;
    case 2:
        pastagerenciadortef = QStringLiteral("\\hipertef\\hiperlink\\");
        break;
    default:
        pastagerenciadortef = pastatef.isEmpty() ? QStringLiteral("c:\\TEF_DIAL\\") : pastatef;
        break;
    }
    gravalinhastef(QStringLiteral("\\duvela\\ultimo.txt"), {QString::number(indice)});
}

void pastagerenciador()
{
    limparegistrotef();
    switch (gerenciadortef) {
    case 1:
        pastagerenciadortef = QStringLiteral("\\TEF_DISC\\");
        break;
    case 2:
        pastagerenciadortef = QStringLiteral("\\Hipertef\\hiperlink\\");
        break;
    default:
        pastagerenciadortef = QStringLiteral("\\TEF_DIAL\\");
        break;
    }
}

void ativagerenciador()
{
    tefretorno = zero;
    Ampulheta ampulheta;
    enviarequisicao(QStringLiteral("ATV"));
    atvrespondido = tefretorno == zero;
    if (atvrespondido) return;
    const QString ativando = QStringLiteral("Ativando gerenciador padrão");
    try {
        bloqueiateclado(QStringLiteral("0"));
        trazatill();
        esperagerenciador(QStringLiteral("Verificando TEF"), 1000);
        avisa(QStringLiteral("Gerenciador Padrão não está ativo e será ativado automaticamente"));
        switch (gerenciadortef) {
        case 1:
            esperagerenciador(ativando, 2000);
            iniciaprograma(QStringLiteral("c:\\tef_disc\\tef_disc.exe"));
            break;
        case 2:
            iniciaprograma(QStringLiteral("\\hipertef\\hiperlink\\hiperlink.EXE"));
            iniciaprograma(QStringLiteral("\\hipertef\\hiperlink.EXE"));
            break;
        default:
            esperagerenciador(ativando, 2000);
            iniciaprograma(QStringLiteral("c:\\tef_dial\\tef_dial.exe"));
            break;
        }
        esperagerenciador(ativando, 3000);
        tefretorno = zero;
    } catch (const std::exception &) {
        avisa(QStringLiteral("Gerenciador Padrão NÃO foi ativado..."));
        tefretorno = um;
    }
}

bool gerenciadorpresente()
{
    QStringList programas;
    switch (gerenciadortef) {
    case 1:
        programas << QStringLiteral("c:\\tef_disc\\tef_disc.exe");
        break;
    case 2:
        programas << QStringLiteral("\\hipertef\\hiperlink\\hiperlink.EXE")
                  << QStringLiteral("\\hipertef\\hiperlink.EXE");
        break;
    default:
        programas << QStringLiteral("c:\\tef_dial\\tef_dial.exe");
        break;
    }
    for (const QString &p : programas)
        if (existe(programalocal(p))) return true;
    tefretorno = zero;
    enviarequisicao(QStringLiteral("ATV"));
    return tefretorno == zero;
}

bool ativagerenciadorinsistente(const QString &legenda,
                                bool comPasta,
                                const std::function<void(bool)> &janela)
{
    for (int passo = 1;; ++passo) {
        if (comPasta) pastagerenciador();
        ativagerenciador();
        if (atvrespondido) return true;
        if (passo % passosporpergunta != 0) continue;
        if (janela) janela(false);
        const bool denovo = confirma(legenda + ": o gerenciador do TEF não respondeu após " +
                                         QString::number(passo) +
                                         " tentativas! Deseja tentar novamente? "
                                         "(Não: continua sem o TEF)",
                                     310);
        if (janela) janela(true);
        if (!denovo) return false;
    }
}

void transacaocartao()
{
    ativagerenciador();
    if (tefretorno == zero) enviarequisicao(QStringLiteral("CRT"));
}

void transacaocheque()
{
    ativagerenciador();
    if (tefretorno == zero) enviarequisicao(QStringLiteral("CHQ"));
}

void cartaotef()
{
    transacaocartao();
    if (tefretorno == zero) gravacomprovantetef();
}

void chequetef()
{
    transacaocheque();
    if (tefretorno == zero) gravacomprovantetef();
}

void administrativotef()
{
    ativagerenciador();
    if (tefretorno == zero) enviarequisicao(QStringLiteral("ADM"));
    if (tefretorno == zero) gravacomprovantetef();
}

void cancelamentotef()
{
    ativagerenciador();
    if (tefretorno == zero) enviarequisicao(QStringLiteral("CNC"));
    if (tefretorno == zero) gravacomprovantetef();
}

void confirmatef()
{
    enviarequisicao(QStringLiteral("CNF"));
    if (tefretorno == zero) apaga(comprovante);
}

void cancelaultimatransacao()
{
    tefretorno = zero;
    try {
        verificaresposta();
        if (tefretorno != zero) return;
        QString nsu, valor, rede;
        for (const QString &linha : lelinhastef(troca(QStringLiteral("RESP\\IntPos.001")))) {
            const QString numero = numerocampo(linha);
            if (numero == QLatin1String("012-000")) nsu = pegavalorcampo(linha, 11);
            if (numero == QLatin1String("003-000")) valor = pegavalorcampo(linha, 11);
            if (numero == QLatin1String("010-000")) rede = pegavalorcampo(linha, 11);
        }
        // The rows go first; a stop before the NCN finds the response again next time. A
        // row marked for cancellation stays: its confirmation went (or was about to go), which
        // the non-confirmation cannot undo, and only its cancellation settles it. The requests
        // to this manager go with the response's row: its non-confirmation is theirs.
        const QString linhadocartao =
            "delete from tef where tipodotef=" + quoted(QStringLiteral("TEFDISCADO")) +
            " and nsu=" + quoted(nsu.trimmed()) + " and coalesce(cancela," + quoted({}) + ")<>" +
            quoted(QStringLiteral("SIM"));
        if (!gravabancojunto(linhadocartao, {"delete from tef" + ondepedidos()}))
            gravalog("Erro ao apagar a transação TEF " + nsu + ": " + ultimafalhagravacao());
        QString texto = "Última transação TEF Cancelada\r\nRede: " + rede + "\r\n";
        if (!nsu.isEmpty()) texto += "Doc No: " + nsu + "\r\n";
        if (!valor.isEmpty()) texto += "Valor: " + valorcentavos(valor) + "\r\n";
        enviarequisicao(QStringLiteral("NCN"));
        avisa(texto);
    } catch (const std::exception &) {
        tefretorno = um;
    }
}

void desfazpedidotef()
{
    tefretorno = zero;
    if (!geral) return;
    try {
        Dataset pedidos(&geral->conexao);
        pedidos.open("select nsu,texto from tef" + ondepedidos() + " order by data,hora");
        if (pedidos.isEmpty()) return;
        // A response still there is the manager's answer, undone by its own non-confirmation
        // (cancelaultimatransacao), which names the transaction.
        verificaresposta();
        if (tefretorno == zero) return;
        tefretorno = zero;
        QString documento, valor;
        for (pedidos.first(); !pedidos.eof(); pedidos.next()) {
            for (const QString &linha : pedidos.fieldByName(QStringLiteral("texto"))
                                            .asString()
                                            .split(QStringLiteral("\r\n"))) {
                if (numerocampo(linha) == QLatin1String("002-000"))
                    documento = pegavalorcampo(linha, 11);
                if (numerocampo(linha) == QLatin1String("003-000"))
                    valor = pegavalorcampo(linha, 11);
            }
        }
        limparegistrotef();
        tefdocumento = documento;
        enviarequisicao(QStringLiteral("NCN"));
        // A manager that did not take it is asked again at the next start.
        if (tefretorno != zero) return;
        apagapedidostef();
        QString texto = QStringLiteral("Última transação TEF Cancelada\r\n");
        if (!valor.isEmpty()) texto += "Valor: " + valorcentavos(valor) + "\r\n";
        avisa(texto);
    } catch (const std::exception &) {
        tefretorno = um;
    }
}

void apagaarquivostef()
{
    tefretorno = zero;
    try {
        for (const char *arquivo : {"REQ\\IntPos.Tmp", "REQ\\IntPos.001", "RESP\\IntPos.Sts"})
            apaga(troca(QLatin1String(arquivo)));
        apaga(copiaresposta);
        apaga(comprovante);
        apaga(arquivoparcelas);
    } catch (const std::exception &) {
        tefretorno = um;
    }
}

void limpatef()
{
    apagaarquivostef();
    if (tefretorno != zero) return;
    verificaresposta();
    if (tefretorno == zero)
        cancelaultimatransacao();
    else
        tefretorno = zero;
}

void apagarespostacancelada()
{
    const QString resposta = troca(QStringLiteral("RESP\\IntPos.001"));
    if (!existe(resposta)) return;
    const QStringList linhas = lelinhastef(resposta);
    QString final;
    for (int i = 3; i <= 5; ++i)
        final += (i < linhas.size() ? linhas[i] : QString()) + u'\r';
    if (final.trimmed() ==
        QStringLiteral("009-000 = FF\r030-000 = Cancelada pelo Operador\r999-999 = 0\r")
            .trimmed()) {
        QFile::remove(caminho(resposta));
        // The manager's own cancellation settles the requests it had been handed.
        apagapedidostef();
    }
}

int gerenciadorpendente()
{
    const auto temtroca = [](const QString &pasta) {
        for (const char *arquivo :
             {"req\\IntPos.Tmp", "req\\IntPos.001", "resp\\IntPos.001", "resp\\IntPos.tmp"})
            if (existe(pasta + QLatin1String(arquivo))) return true;
        return false;
    };
    int pendente = 999;
    const QString ultimo = lelinhastef(QStringLiteral("\\duvela\\ultimo.txt")).value(0).trimmed();
    if (ultimo == QLatin1String("0")) pendente = 0;
    if (ultimo == QLatin1String("2")) pendente = 2;
    if (temtroca(pastagerenciadortef)) pendente = 0;
    if (temtroca(QStringLiteral("c:\\tef_disc\\"))) pendente = 1;
    if (temtroca(QStringLiteral("\\hipertef\\")) ||
        temtroca(QStringLiteral("\\hipertef\\hiperlink\\")))
        pendente = 2;
    return pendente;
}
