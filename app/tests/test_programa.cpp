// The real program, as a store runs it: the built till started on a fresh demo installation,
// on an X server of its own (Xvfb), driven by key events the X server takes as typed
// (XTest). It logs in, sells an item by barcode and three of another by code, takes cash
// with change, and comes back to a new sale through the idle screen; then SIGTERM ends it,
// and the database and the receipt file are read. What the screen shows is read through the
// program's probe (app/sonda.h), so the test knows where the operator is before it types.
#include "instalacao.h"
#include "tecladox.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>
#include <X11/keysym.h>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// An X server on a display nobody else uses: it names the display it took.
class ServidorX
{
public:
    ServidorX(int largura, int altura)
    {
        int canal[2];
        if (pipe(canal) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            ::close(canal[0]);
            const std::string fd = std::to_string(canal[1]);
            const std::string tela = std::to_string(largura) + "x" + std::to_string(altura) + "x24";
            const int nulo = open("/dev/null", O_WRONLY);
            dup2(nulo, STDOUT_FILENO);
            dup2(nulo, STDERR_FILENO);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", tela.c_str(),
                   "-nolisten", "tcp", static_cast<char *>(nullptr));
            _exit(127);
        }
        ::close(canal[1]);
        char numero[16] = {};
        const ssize_t lidos = m_pid > 0 ? read(canal[0], numero, sizeof numero - 1) : -1;
        ::close(canal[0]);
        if (lidos > 0) m_display = ":" + QString::fromLatin1(numero).trimmed();
    }
    ~ServidorX()
    {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    QString display() const { return m_display; }

private:
    pid_t m_pid = -1;
    QString m_display;
};

// What the program's probe told of the screen at one moment.
struct Tela
{
    QString texto;
    QString linha(const QString &chave) const
    {
        for (const QString &l : texto.split('\n'))
            if (l.startsWith(chave + ' ')) return l.mid(chave.size() + 1);
        return {};
    }
    bool mostra(const QString &t) const { return texto.contains(t); }
    QString modal() const { return linha("modal"); }
    QString foco() const { return linha("foco"); }
};

// The till running on its installation, and the operator's keyboard.
class Programa
{
public:
    Programa(const QString &pasta, const QString &display)
        : m_pasta(pasta)
        , m_sonda(QDir(pasta).filePath("sonda"))
        , m_x(display.toLatin1().constData())
    {
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert("DISPLAY", display);
        ambiente.insert("QT_QPA_PLATFORM", "xcb");
        ambiente.insert("DUVELA_DIR", pasta);
        ambiente.insert("BALCORA_INSTANCIA", "programa-" + QString::number(getpid()));
        ambiente.insert("BALCORA_SONDA", m_sonda);
        m_processo.setProcessEnvironment(ambiente);
        m_processo.setProcessChannelMode(QProcess::ForwardedChannels);
        m_processo.start(QStringLiteral(BALCORA_PROGRAMA), {});
    }
    ~Programa()
    {
        if (m_processo.state() != QProcess::NotRunning) {
            m_processo.kill();
            m_processo.waitForFinished();
        }
    }

    bool iniciou() { return m_processo.waitForStarted() && m_x.aberto(); }
    QProcess &processo() { return m_processo; }
    // Every window the program showed fitted its screen.
    QStringList foradatela;

    Tela tela()
    {
        QLocalSocket s;
        s.connectToServer(m_sonda);
        if (!s.waitForConnected(2000)) return {};
        s.write("estado\n");
        QByteArray resposta;
        while (!resposta.endsWith("\n\n") && s.waitForReadyRead(5000))
            resposta += s.readAll();
        Tela t{QString::fromUtf8(resposta)};
        confere(t);
        return t;
    }

    // Waits until the screen shows what the test expects, as the operator looks before
    // typing; false (and the screen's last state in the failure) when it never does.
    bool espera(const std::function<bool(const Tela &)> &condicao, const char *oque)
    {
        QElapsedTimer relogio;
        relogio.start();
        Tela t;
        while (relogio.elapsed() < 30000) {
            t = tela();
            if (condicao(t)) return true;
            if (m_processo.state() == QProcess::NotRunning) break;
            QThread::msleep(40);
        }
        ADD_FAILURE() << "waited for " << oque << "; the screen shows:\n" << t.texto.toStdString();
        return false;
    }
    bool esperafoco(const QString &campo, const QString &janela)
    {
        return espera([&](const Tela &t) { return t.foco() == campo + ' ' + janela; },
                      qPrintable("the focus in " + campo + " of " + janela));
    }

    // Each key goes down and up as a keyboard sends it; pausa is the time after it (a scanner
    // sends a whole code in well under a tenth of a second).
    // segura: how long the key stays down.
    void tecla(unsigned long simbolo, int pausa = 2, int segura = 0)
    {
        ASSERT_TRUE(m_x.tecla(simbolo, segura)) << "no key for " << simbolo;
        QThread::msleep(pausa);
    }
    void digita(const QString &texto, int pausa = 2)
    {
        for (const QChar c : texto)
            tecla(c.unicode(), pausa);
    }
    void enter() { tecla(XK_Return); }

private:
    void confere(const Tela &t)
    {
        const QStringList tamanho = t.linha("tela").split(' ');
        if (tamanho.size() != 2) return;
        const int largura = tamanho[0].toInt(), altura = tamanho[1].toInt();
        for (const QString &l : t.texto.split('\n')) {
            if (!l.startsWith("janela ")) continue;
            const QStringList p = l.split(' ');
            if (p.size() < 6) continue;
            const int x = p[2].toInt(), y = p[3].toInt(), w = p[4].toInt(), h = p[5].toInt();
            if (x < 0 || y < 0 || x + w > largura || y + h > altura) foradatela << l;
        }
    }

    QString m_pasta;
    QString m_sonda;
    TecladoX m_x;
    QProcess m_processo;
};

// The demo installation scripts/run.sh makes, in a folder of the test's own.
void instalademo(const InstalacaoTeste &inst)
{
    for (const char *modelo : {"s4.fdb", "snotas.fdb"})
        QFile::copy(InstalacaoTeste::modelo(modelo), inst.arquivo(modelo));
    QProcess isql;
    isql.start("isql-fb",
               {"-q", "-bail", "-ch", "UTF8", "-user", "SYSDBA", "-password", "masterkey",
                inst.arquivo("duvel.fdb"), "-i", QStringLiteral(BALCORA_DEMO_SQL)});
    ASSERT_TRUE(isql.waitForFinished(60000));
    ASSERT_EQ(isql.exitCode(), 0) << isql.readAllStandardError().toStdString();
    inst.escreve("portas.ini", "[PORTAS]\r\nLPT1=c:\\duvela\\lpt1.txt\r\n");
}

QString valor(QSqlDatabase &banco, const QString &sql)
{
    QSqlQuery q(banco);
    if (!q.exec(sql) || !q.next()) return "(" + q.lastError().text() + ")";
    return q.value(0).toString().trimmed();
}

enum class Ritmo { Operador, Leitor };

// One sale from the login to the next sale's screen, by keys. At the operator's pace each
// key waits for the screen it belongs to; at the scanner's, everything after the login is
// typed at once, right after each Enter, and must land where it belongs all the same.
void vende(Programa &p, Ritmo ritmo, const QString &recibo)
{
    ASSERT_TRUE(p.esperafoco("usuario", "fbalcora"));
    p.tecla(XK_BackSpace);
    p.digita("G");
    p.enter();
    ASSERT_TRUE(p.esperafoco("senha", "fbalcora"));
    p.tecla(XK_BackSpace);
    p.digita("S");
    p.enter();
    ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("texto fbalcora QLabel N° LJ: 1 "); },
                         "the store in the status bar"));

    const bool leitor = ritmo == Ritmo::Leitor;
    const auto passo = [&](const QString &campo, const QString &janela) {
        return leitor || p.esperafoco(campo, janela);
    };
    p.tecla(XK_F5);
    ASSERT_TRUE(passo("QComboBox", "fvalida"));
    p.enter();
    ASSERT_TRUE(passo("QLineEdit", "fvalida"));
    p.digita("1");
    p.enter();
    ASSERT_TRUE(passo("tcodigo", "fbalcora1"));
    p.digita("7890000010016", leitor ? 1 : 2);
    p.enter();
    if (!leitor) {
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("CAFE TORRADO 500G"); },
                             "the first item"));
    }
    p.tecla(XK_KP_Multiply);
    p.digita("3");
    p.enter();
    p.digita("4");
    p.enter();
    if (!leitor) {
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("totalpagar 35,37"); },
                             "the total of the two items"));
    }
    p.tecla(XK_F5);
    ASSERT_TRUE(passo("tcodigopagamento", "fbalcora1"));
    p.digita("1");
    p.enter();
    if (!leitor) {
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("Recebendo"); },
                             "the amount of the cash line"));
    }
    p.digita("50");
    p.enter();
    if (!leitor) {
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.modal() == "fgeranfce"; }, "the emission form"));
    }
    // The emission form: 1 issues, Esc leaves. The Esc that closes it comes up on the idle
    // screen (the operator's finger leaves the key after the form is gone), which must not
    // take it for its own: it would ask to leave the till.
    if (leitor)
        p.digita("1");
    else
        p.tecla(XK_Escape, 2, 150);
    if (!leitor) {
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.modal() == "fpdv2"; }, "the idle screen"));
    }
    // The idle screen prints the sale's receipt again (F10); the first Enter only wakes it,
    // the second starts the next sale.
    p.tecla(XK_F10);
    p.enter();
    p.enter();
    ASSERT_TRUE(p.espera([&](const Tela &) { return QFile::exists(recibo); }, "the receipt"));
    ASSERT_TRUE(p.espera(
        [](const Tela &t) {
            return t.modal() == "fbalcora1" && t.foco() == "tcodigo fbalcora1" &&
                   t.mostra("QLabel CAIXA ABERTO") && t.mostra("VOLUME 0") &&
                   t.mostra("totalpagar 0,00");
        },
        "the next sale's screen"));
}

void confereVenda(const InstalacaoTeste &inst)
{
    {
        QSqlDatabase banco = QSqlDatabase::addDatabase("QIBASE", "programa");
        banco.setDatabaseName(inst.arquivo("duvel.fdb"));
        banco.setUserName("SYSDBA");
        banco.setPassword("masterkey");
        ASSERT_TRUE(banco.open()) << banco.lastError().text().toStdString();
        EXPECT_EQ(valor(banco, "select count(distinct numero) from saidas"), "1");
        EXPECT_EQ(valor(banco, "select list(codigo_produto||'x'||cast(quantidade as integer), ' ') "
                               "from (select codigo_produto,quantidade from saidas order by "
                               "codigo_produto)"),
                  "1x1 4x3");
        EXPECT_EQ(valor(banco, "select cast(totalpagar*100 as integer)||' '||cast(troco*100 as "
                               "integer) from fec_saidas"),
                  "3537 1463");
        EXPECT_EQ(valor(banco, "select codtipo||' '||cast(valorpago*100 as integer) from tipovend"),
                  "1 5000");
        EXPECT_EQ(valor(banco, "select fechoupdv||' '||numerovenda from flags"), "SIM 0");
        EXPECT_EQ(valor(banco, "select count(*) from pdv"), "0");
        banco.close();
    }
    QSqlDatabase::removeDatabase("programa");
    QFile recibo(inst.arquivo("lpt1.txt"));
    ASSERT_TRUE(recibo.open(QIODevice::ReadOnly));
    const QByteArray texto = recibo.readAll();
    EXPECT_TRUE(texto.contains("CAFE TORRADO 500G")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("LEITE INTEGRAL 1L")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("Troco(=):          14,63")) << texto.toStdString();
}

void rodavenda(int largura, int altura, Ritmo ritmo)
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty()) GTEST_SKIP() << "no Xvfb";
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
    instalademo(inst);
    ServidorX x(largura, altura);
    ASSERT_FALSE(x.display().isEmpty());
    {
        Programa p(inst.pasta(), x.display());
        ASSERT_TRUE(p.iniciou());
        vende(p, ritmo, inst.arquivo("lpt1.txt"));
        EXPECT_TRUE(p.foradatela.isEmpty()) << p.foradatela.join('\n').toStdString();
        // SIGTERM ends the till, with its database files let go.
        p.processo().terminate();
        ASSERT_TRUE(p.processo().waitForFinished(15000));
        EXPECT_EQ(p.processo().exitStatus(), QProcess::NormalExit);
    }
    confereVenda(inst);
}

TEST(Programa, ASaleByKeysAtTheOperatorsPaceOn1366x768)
{
    rodavenda(1366, 768, Ritmo::Operador);
}

TEST(Programa, ASaleByKeysAtTheOperatorsPaceOn1024x768)
{
    rodavenda(1024, 768, Ritmo::Operador);
}

TEST(Programa, ASaleByKeysTypedAheadAtScannerSpeedOn1024x768)
{
    rodavenda(1024, 768, Ritmo::Leitor);
}

} // namespace
