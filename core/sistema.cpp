/*
 * Does the till's work with the operating system: finds and ends processes through /proc and
 * signals, downloads and tests the connection over HTTP, and deals with windows, pictures and the
 * opening of files. Functions that receive a file's path map it with caminho before touching the
 * disk. The process functions share one reading of /proc, and both downloads share one request.
 * The installed file opener is the state kept between calls: defineabridor changes it and
 * abrearquivo uses it.
 */
#include "sistema.h"

#include "erros.h"
#include "esperapar.h"
#include "inifile.h"
#include "paths.h"
#include "platform/disco/arquivointeiro.h"
#include "platform/http/clientehttp.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSysInfo>
#include <QThread>
#include <QUrl>
#include <QWidget>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

// The build may stamp its own version; a build without one says so plainly.
#ifndef BALCORA_VERSAO
#define BALCORA_VERSAO "1.0.0.0"
#endif

namespace {

// ---- processes ----

struct Processo
{
    pid_t pid = 0;
    QStringList nomes; // the executable's file name and the name it was started by
};

// Reads the file whole, and gives an empty result when it cannot be opened, as happens when a
// process ends between the listing and the reading.
QByteArray lelinha(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// A process that has ended but was not yet collected by its parent is no longer running.
bool terminou(pid_t pid)
{
    const QByteArray stat = lelinha(QStringLiteral("/proc/%1/stat").arg(pid));
    // The program's name stands in parentheses and may itself hold spaces or parentheses, so the
    // last ")" is the one to trust. In "123 (a) b) S 1" the state is the S, two places after it.
    const qsizetype fim = stat.lastIndexOf(')');
    if (stat.isEmpty() || fim < 0 || fim + 2 >= stat.size()) return true;
    const char estado = stat[fim + 2];
    // Z is a zombie and X a dead process. An unreadable stat was already taken above as a process
    // that is gone.
    return estado == 'Z' || estado == 'X';
}

std::vector<Processo> processos()
{
    std::vector<Processo> lista;
    const QStringList pastas =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pasta : pastas) {
        bool numero = false;
        const pid_t pid = pid_t(pasta.toInt(&numero));
        // /proc also has folders that are not processes; only those with a wholly numeric name
        // are.
        if (!numero || terminou(pid)) continue;
        Processo p;
        p.pid = pid;
        QString executavel = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
        // Linux adds this suffix to the link when the executable was removed or replaced while
        // running, as an update does; with it the name would not match.
        executavel.remove(QStringLiteral(" (deleted)"));
        if (!executavel.isEmpty()) p.nomes << QFileInfo(executavel).fileName();
        const QByteArray linha = lelinha(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // The arguments are separated by NUL, so the first one is the name the process was started
        // by. It still identifies a process whose exe link cannot be read.
        const QString argv0 = QString::fromLocal8Bit(linha.left(linha.indexOf('\0')));
        if (!argv0.isEmpty()) p.nomes << QFileInfo(argv0).fileName();
        if (!p.nomes.isEmpty()) lista.push_back(p);
    }
    return lista;
}

// Compares whole names, not parts of them. "Caixa.EXE" is looked for as it is and as "Caixa"; the
// check for an empty text keeps a name of just ".exe" from searching for nothing.
bool confere(const Processo &p, const QString &nome)
{
    QStringList procurados{nome.trimmed()};
    if (procurados[0].endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        procurados << procurados[0].chopped(4);
    for (const QString &n : p.nomes)
        for (const QString &procurado : procurados)
            if (!procurado.isEmpty() && n.compare(procurado, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// ---- opener ----

AbridorArquivos &abridor()
{
    // Empty until defineabridor installs something, and empty means the desktop's own opener.
    static AbridorArquivos atual;
    return atual;
}

bool baixa(const QString &endereco, const QString &arquivo, const QByteArray &agente)
{
    RequisicaoHttp r;
    r.url = endereco;
    r.arquivoDestino = caminho(arquivo);
    r.tempoConexaoMs = 30000;
    r.tempoLeituraMs = 60000;
    if (!agente.isEmpty()) r.cabecalhos << qMakePair(QByteArray("User-Agent"), agente);
    // Beside the screen, the seconds counted; the keys typed meanwhile are the next screen's.
    EsperaPar espera;
    espera.texto = "Baixando " + QFileInfo(caminho(arquivo)).fileName();
    espera.janela = janelaemfrente();
    espera.guardateclas = true;
    RespostaHttp resposta;
    // The reply counts only when the wait ended with the request finished; a wait that ended
    // otherwise is a failure whatever the reply holds.
    return executahttpesperando(espera, r, resposta) == FimEspera::Pronta && resposta.ok();
}

} // namespace

QString pastaexe()
{
    // applicationDirPath needs the application object, so before it exists the folder comes from
    // the link to the running executable.
    QString pasta = QCoreApplication::instance()
                        ? QCoreApplication::applicationDirPath()
                        : QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).path();
    if (!pasta.endsWith('/')) pasta += '/';
    return pasta;
}

QString versaoexe()
{
    QStringList partes = QStringLiteral(BALCORA_VERSAO).split('.');
    while (partes.size() < 4)
        partes << QStringLiteral("0");
    QStringList numeros;
    for (int i = 0; i < 4; ++i)
        numeros << QString::number(partes[i].toUInt());
    return numeros.join('.');
}

bool baixaarquivourl(const QString &endereco, const QString &arquivo)
{
    return baixa(endereco, arquivo, {});
}

bool baixaarquivointernet(const QString &endereco, const QString &arquivo)
{
    const QString programa =
        QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).fileName();
    return baixa(endereco, arquivo, programa.toUtf8());
}

QString enderecotesteinternet()
{
    return IniFile(QStringLiteral("c:\\duvela\\servicos.ini"))
        .readString("SERVICOS", "testeinternet")
        .trimmed();
}

bool temconexaointernet(const std::atomic<bool> *interrompe)
{
    const QString endereco = enderecotesteinternet();
    if (endereco.isEmpty()) return false;
    RequisicaoHttp r;
    // HEAD asks for the reply without its body, which is enough to know that the address answers.
    r.metodo = QStringLiteral("HEAD");
    r.url = endereco;
    // The sale screen asks on a timer: a silent network must not hold the till for long.
    r.tempoConexaoMs = 3000;
    r.tempoLeituraMs = 3000;
    r.interrompe = interrompe;
    return executahttp(r).ok();
}

bool temconexaointernetesperando(QWidget *janela, bool guardateclas)
{
    // Shared with the work and not a plain local variable: the wait may reach its limit and return
    // while the check is still running, and the check then still has a valid place to write.
    auto ok = std::make_shared<std::atomic<bool>>(false);
    EsperaPar espera;
    espera.texto = QStringLiteral("Verificando a conexão com a internet");
    espera.limitems = 8000; // the check's 3 s to connect and 3 s to answer, and a little
    espera.janela = janela;
    espera.guardateclas = guardateclas;
    // The flag is read after the wait, and only when the work finished.
    return esperapar(espera,
                     [ok](const std::atomic<bool> &parar) { *ok = temconexaointernet(&parar); }) ==
               FimEspera::Pronta &&
           *ok;
}

// Does not leave out the calling process, as fechaprocesso does: asked for its own name, it
// answers true.
bool processoexecutando(const QString &nome)
{
    for (const Processo &p : processos())
        if (confere(p, nome)) return true;
    return false;
}

bool fechaprocesso(const QString &nome)
{
    // Closing other copies of the till by its own name must leave this one running.
    const pid_t eu = getpid();
    // The targets are chosen once; a copy started after this point is not touched.
    std::vector<pid_t> alvos;
    for (const Processo &p : processos())
        if (p.pid != eu && confere(p, nome)) alvos.push_back(p.pid);
    if (alvos.empty()) return false;

    // All are asked before any waiting, so they share a single limit of 3 s instead of taking 3 s
    // each.
    for (pid_t pid : alvos)
        ::kill(pid, SIGTERM);
    QElapsedTimer relogio;
    relogio.start();
    const auto todosterminaram = [&] {
        for (pid_t pid : alvos)
            if (!terminou(pid)) return false;
        return true;
    };
    while (!todosterminaram() && relogio.elapsed() < 3000)
        QThread::msleep(20);
    // A program that ignores the request is ended as the original ended it: at once.
    for (pid_t pid : alvos)
        if (!terminou(pid)) ::kill(pid, SIGKILL);
    // SIGKILL takes effect a moment later, so the last target gets up to 2 s of its own to
    // disappear before the answer is given.
    relogio.restart();
    while (!terminou(alvos.back()) && relogio.elapsed() < 2000)
        QThread::msleep(10);
    return terminou(alvos.back());
}

void trazparafrente(QWidget *janela)
{
    if (!janela) return;
    // Comes before show(), which by itself would leave a minimised window minimised.
    if (janela->isMinimized()) janela->showNormal();
    janela->show();
    janela->raise();
    janela->activateWindow();
}

QString lenomecomputador()
{
    return QSysInfo::machineHostName().left(30);
}

bool mudaresolucao(int, int)
{
    return false;
}

qint64 tamanhoarquivo(const QString &arquivo)
{
    const QFileInfo info(caminho(arquivo));
    // A folder also gives -1, while an empty file gives 0.
    if (!info.exists() || !info.isFile()) return -1;
    return info.size();
}

bool abrerelatorioarquivo(const std::function<void(const QString &)> &salvarelatorio,
                          const QString &arquivo,
                          QString *erro)
{
    const QString local = caminho(arquivo);
    // No exception of the caller's function gets out: each becomes a false with its reason.
    try {
        salvarelatorio(local);
    } catch (const std::exception &e) {
        if (erro) *erro = textoerro(e);
        return false;
    } catch (...) {
        if (erro) *erro = QStringLiteral("Falha ao salvar o relatório em %1").arg(local);
        return false;
    }
    // The function may return normally without having written anything, so the file itself is
    // checked.
    if (!QFileInfo::exists(local)) {
        if (erro) *erro = QStringLiteral("O relatório não foi salvo em %1").arg(local);
        return false;
    }
    // abrearquivo maps the path again, so caminho has to leave an already local path as it is. Its
    // result does not change the answer, which is about the saving.
    abrearquivo(local);
    return true;
}

bool jpgparabmp(const QString &arquivo, QString *erro)
{
    const QString local = caminho(arquivo);
    QImage imagem;
    if (!imagem.load(local)) {
        if (erro) *erro = QStringLiteral("Não foi possível ler a imagem %1").arg(local);
        return false;
    }
    const QFileInfo info(local);
    // Only the last extension is replaced: "foto.loja.jpg" gives "foto.loja.bmp".
    const QString destino = info.dir().filePath(info.completeBaseName() + ".bmp");
    // The bitmap is made in memory first, so a failed conversion leaves an older file at the
    // destination untouched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !imagem.save(&buffer, "BMP")) {
        if (erro) *erro = QStringLiteral("Não foi possível converter a imagem %1").arg(local);
        return false;
    }
    const ResultadoArquivo r = gravaarquivo(destino, bytes);
    if (!r && erro) *erro = QStringLiteral("Não foi possível gravar a imagem: %1").arg(r.erro);
    return r.ok;
}

// Returns the opener in use until now, so that a caller can put it back afterwards.
AbridorArquivos defineabridor(AbridorArquivos novo)
{
    AbridorArquivos anterior = std::move(abridor());
    abridor() = std::move(novo);
    return anterior;
}

bool abrearquivo(const QString &arquivo)
{
    const QString local = caminho(arquivo);
    if (abridor()) return abridor()(local);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(local));
}
