/*
 * Runs the built till as a child process and works it as an operator would: keys and clicks go in
 * through the X display, and the screen comes back as text from the probe's local socket. Tela
 * picks facts out of one such text, while Programa asks for a fresh one at each look and polls in
 * espera until a condition holds. The functions after it chain keys and waits into a login, a sale
 * or a payment, so they must be called in the order of the screens. BancoPrincipal works on the
 * database directly, past the screen.
 */
#include "programa.h"
#include "testsupport/caminhosteste.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>
#include <X11/keysym.h>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

// Gives what follows the key on its first line. The space added to the key keeps "janela fbalcora"
// from matching a line of "janela fbalcora1".
QString Tela::linha(const QString &chave) const
{
    for (const QString &l : texto.split('\n'))
        if (l.startsWith(chave + ' ')) return l.mid(chave.size() + 1);
    return {};
}

QList<int> Tela::janela(const QString &nome) const
{
    const QStringList p = linha("janela " + nome).split(' ');
    // A window that is not shown gives an empty string, which splits into one empty piece, not
    // four numbers.
    if (p.size() < 4) return {};
    return {p[0].toInt(), p[1].toInt(), p[2].toInt(), p[3].toInt()};
}

QList<int> Tela::botao(const QString &janela, const QString &rotulo) const
{
    const QString prefixo = "botao " + janela + ' ';
    for (const QString &l : texto.split('\n')) {
        if (!l.startsWith(prefixo)) continue;
        const QStringList p = l.mid(prefixo.size()).split(' ');
        // A caption may hold spaces, so all pieces from the fifth on are joined again. The probe
        // sends it with its "&", and rotulo must have it too. A button at 100 200 sized 80 30
        // gives the centre 140, 215.
        if (p.size() >= 5 && p.mid(4).join(' ') == rotulo)
            return {p[0].toInt() + p[2].toInt() / 2, p[1].toInt() + p[3].toInt() / 2};
    }
    return {};
}

QStringList Tela::legendascortadas(const QString &janela, int *medidas) const
{
    const QString prefixo = "legenda " + janela + ' ';
    QStringList cortadas;
    int n = 0;
    for (const QString &l : texto.split('\n')) {
        if (!l.startsWith(prefixo)) continue;
        const QStringList p = l.mid(prefixo.size()).split(' ');
        if (p.size() < 3) continue;
        ++n;
        // Equal widths count as fitting. The count in n covers fitting captions too, so a caller
        // can tell "none cut" from "none measured".
        if (p[0].toInt() > p[1].toInt())
            cortadas << p.mid(2).join(' ') + " (" + p[0] + " > " + p[1] + ")";
    }
    if (medidas) *medidas = n;
    return cortadas;
}

Programa::Programa(const QString &pasta, const QString &display)
    : m_pasta(pasta)
    , m_sonda(QDir(pasta).filePath("sonda"))
    , m_x(display.toLatin1().constData())
{
    // The environment must be complete before start, as the child gets its copy there. The probe's
    // socket lies in the installation folder, so programs on different folders answer only their
    // own tests.
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert("DISPLAY", display);
    ambiente.insert("QT_QPA_PLATFORM", "xcb");
    ambiente.insert("DUVELA_DIR", pasta);
    ambiente.insert("BALCORA_INSTANCIA", "programa-" + QString::number(getpid()));
    ambiente.insert("BALCORA_SONDA", m_sonda);
    m_processo.setProcessEnvironment(ambiente);
    m_processo.setProcessChannelMode(QProcess::ForwardedChannels);
    m_processo.start(caminhosteste::programa(), {});
}

Programa::~Programa()
{
    // kill ends the till without its own closing on SIGTERM, so nothing of that path runs here.
    // The wait lets the process be gone before m_processo is destroyed.
    if (m_processo.state() != QProcess::NotRunning) {
        m_processo.kill();
        m_processo.waitForFinished();
    }
}

bool Programa::iniciou()
{
    // EXPECT is used because ASSERT cannot return from a function that gives a bool; the result
    // tells the caller whether to go on.
    EXPECT_TRUE(m_x.aberto()) << "cannot open the display";
    EXPECT_TRUE(m_processo.waitForStarted()) << m_processo.errorString().toStdString();
    return m_x.aberto() && m_processo.state() == QProcess::Running;
}

Tela Programa::tela()
{
    // The probe answers any line with the state, and "estado" is none of its commands, so asking
    // changes nothing in the till.
    return pergunta("estado\n");
}

void Programa::edicaosat()
{
    // The condition ignores the screen espera hands it and sends its own line. An empty reply
    // means the probe did not answer, as while the program is still starting, and the line is sent
    // again.
    ASSERT_TRUE(espera([this](const Tela &) { return !pergunta("duvelsat\n").texto.isEmpty(); },
                       "the probe taking the SAT edition"));
}

void Programa::acelera(int fator)
{
    const QByteArray linha = "relogio " + QByteArray::number(fator) + "\n";
    ASSERT_TRUE(espera([&](const Tela &) { return !pergunta(linha).texto.isEmpty(); },
                       "the probe taking the clock's pace"));
}

Tela Programa::pergunta(const QByteArray &linha)
{
    QLocalSocket s;
    s.connectToServer(m_sonda);
    if (!s.waitForConnected(2000)) return {};
    s.write(linha);
    QByteArray resposta;
    // The reply may arrive in several pieces; the blank line marks its end. The 5 seconds count
    // anew for each piece.
    while (!resposta.endsWith("\n\n") && s.waitForReadyRead(5000))
        resposta += s.readAll();
    Tela t{QString::fromUtf8(resposta)};
    // Each reading goes through confere, so every wait also gathers windows off the screen and cut
    // captions.
    confere(t);
    return t;
}

bool Programa::espera(const std::function<bool(const Tela &)> &condicao, const char *oque)
{
    QElapsedTimer relogio;
    relogio.start();
    Tela t;
    while (relogio.elapsed() < 30000) {
        t = tela();
        if (condicao(t)) return true;
        // A program that has ended will show nothing more, so the wait fails now instead of using
        // up its 30 seconds.
        if (m_processo.state() == QProcess::NotRunning) break;
        QThread::msleep(40);
    }
    ADD_FAILURE() << "waited for " << oque << "; the screen shows:\n" << t.texto.toStdString();
    return false;
}

bool Programa::esperafoco(const QString &campo, const QString &janela)
{
    // The probe names a widget without an object name by its class, hence fields such as
    // "QComboBox". The window is compared too, since such a name can occur in several.
    return espera([&](const Tela &t) { return t.foco() == campo + ' ' + janela; },
                  qPrintable("the focus in " + campo + " of " + janela));
}

bool Programa::ocioso(const char *oque)
{
    // The count is taken once, before the wait. With 12 keys sent, "teclas 11 0" and "teclas 12 1"
    // keep it waiting, and "teclas 12 0" ends it.
    const unsigned long enviadas = m_x.pressionadas();
    return espera(
        [enviadas](const Tela &t) {
            const QStringList n = t.linha("teclas").split(' ');
            return n.size() == 2 && n[0].toULong() >= enviadas && n[1] == "0";
        },
        oque);
}

void Programa::tecla(unsigned long simbolo, int pausa, int segura)
{
    ASSERT_TRUE(m_x.tecla(simbolo, segura)) << "no key for " << simbolo;
    QThread::msleep(pausa);
}

void Programa::atalho(unsigned long modificador, unsigned long simbolo, int pausa)
{
    ASSERT_TRUE(m_x.tecla(simbolo, 0, modificador)) << "no key for " << simbolo;
    QThread::msleep(pausa);
}

void Programa::clica(const QString &janela, const QString &rotulo)
{
    // The probe gives button positions in screen coordinates, so the centre can be clicked as it
    // is, without adding the window's place.
    const QList<int> c = tela().botao(janela, rotulo);
    ASSERT_EQ(c.size(), 2) << "no button " << qPrintable(rotulo) << " on " << qPrintable(janela);
    m_x.clica(c[0], c[1]);
}

void Programa::digita(const QString &texto, int pausa)
{
    // A capital letter is typed with Shift held, as on the keyboard.
    for (const QChar c : texto) {
        // Keysyms of these letters equal their character codes, so "G" becomes Shift with the code
        // of "g". Capitals beyond ASCII go to tecla as they are.
        if (c.isUpper() && c.unicode() < 0x80)
            atalho(XK_Shift_L, c.toLower().unicode(), pausa);
        else
            tecla(c.unicode(), pausa);
    }
}

void Programa::le(const QString &codigo, int pausa)
{
    // the Return's gap goes round 3 to 6 ms, code by code
    static int vez = 0;
    // The counter is static, so the gaps run 3, 4, 5, 6 and then 3 again, across all Programa
    // objects of the test process.
    ASSERT_TRUE(m_x.rajada(codigo, pausa, 3 + vez++ % 4)) << "no key for " << qPrintable(codigo);
}

void Programa::enter()
{
    tecla(XK_Return);
}

void Programa::semfoco(const QString &janela, QPoint onde)
{
    const QList<int> r = tela().janela(janela);
    ASSERT_EQ(r.size(), 4) << qPrintable(janela) << " is not shown";
    // QPoint(0, 0) is null as well, so the window's top left corner cannot be asked for: it means
    // the centre. The point is relative to the frame, and the next line adds the frame's origin.
    if (onde.isNull()) onde = QPoint(r[2] / 2, r[3] / 2);
    m_x.semfoco(r[0] + onde.x(), r[1] + onde.y());
    ASSERT_TRUE(espera([](const Tela &t) { return t.ativa() == "-"; }, "no active window"));
}

void Programa::confere(const Tela &t)
{
    const QStringList tamanho = t.linha("tela").split(' ');
    // An empty reply has no screen size to compare with.
    if (tamanho.size() != 2) return;
    const int largura = tamanho[0].toInt(), altura = tamanho[1].toInt();
    for (const QString &l : t.texto.split('\n')) {
        if (!l.startsWith("janela ")) continue;
        const QStringList p = l.split(' ');
        if (p.size() < 6) continue;
        const int x = p[2].toInt(), y = p[3].toInt(), w = p[4].toInt(), h = p[5].toInt();
        // A frame may touch the edges: on a screen 1024 wide, x 0 with width 1024 fits and x 1
        // does not. Unlike the captions, a window is listed again at each reading that finds it
        // outside.
        if (x < 0 || y < 0 || x + w > largura || y + h > altura) foradatela << l;
        for (const QString &cortada : t.legendascortadas(p[1])) {
            const QString linha = p[1] + ": " + cortada;
            if (!legendascortadas.contains(linha)) legendascortadas << linha;
        }
    }
}

void instalademo(const InstalacaoTeste &inst)
{
    // as scripts/demo.sh makes it: the templates beside the databases (the fiscal XML of a store
    // that names no notes database of its own is kept in s.fdb)
    for (const char *modelo : {"s.fdb", "s4.fdb", "snotas.fdb"}) {
        QFile::copy(InstalacaoTeste::modelo(modelo), inst.arquivo(modelo));
        // A copy takes the permissions of its template, so writing is granted explicitly.
        QFile::setPermissions(inst.arquivo(modelo), QFile::ReadOwner | QFile::WriteOwner);
    }
    QProcess isql;
    // With -bail isql stops at the first statement that fails and ends with an error code, which
    // the check of the exit code relies on. The script runs on duvel.fdb, which must already be in
    // the folder.
    isql.start("isql-fb", {"-q", "-bail", "-ch", "UTF8", "-user", "SYSDBA", "-password",
                           "masterkey", inst.arquivo("duvel.fdb"), "-i", caminhosteste::demosql()});
    ASSERT_TRUE(isql.waitForFinished(60000));
    ASSERT_EQ(isql.exitCode(), 0) << isql.readAllStandardError().toStdString();
    inst.escreve("portas.ini", "[PORTAS]\r\nLPT1=c:\\duvela\\lpt1.txt\r\n");
}

BancoPrincipal::BancoPrincipal(const InstalacaoTeste &inst)
    : BancoPrincipal(inst.arquivo("duvel.fdb"))
{}

BancoPrincipal::BancoPrincipal(const QString &arquivo)
{
    static int conexoes = 0;
    // addDatabase replaces a connection of the same name, so each object takes a number of its own
    // and several can be open at once.
    m_nome = "programa-" + QString::number(++conexoes);
    QSqlDatabase banco = QSqlDatabase::addDatabase("QIBASE", m_nome);
    banco.setDatabaseName(arquivo);
    banco.setUserName("SYSDBA");
    banco.setPassword("masterkey");
    EXPECT_TRUE(banco.open()) << banco.lastError().text().toStdString();
}

BancoPrincipal::~BancoPrincipal()
{
    // The handle is a temporary that is gone when this statement ends; removeDatabase needs that
    // no handle of the connection is left.
    QSqlDatabase::database(m_nome, false).close();
    QSqlDatabase::removeDatabase(m_nome);
}

QString BancoPrincipal::valor(const QString &sql)
{
    QSqlQuery q(QSqlDatabase::database(m_nome, false));
    // A failure and a result without rows both come back in parentheses, so neither passes for an
    // empty value.
    if (!q.exec(sql) || !q.next()) return "(" + q.lastError().text() + ")";
    return q.value(0).toString().trimmed();
}

QString BancoPrincipal::executa(const QStringList &comandos)
{
    QSqlDatabase banco = QSqlDatabase::database(m_nome, false);
    if (!banco.transaction()) return banco.lastError().text();
    for (const QString &sql : comandos) {
        QSqlQuery q(banco);
        if (!q.exec(sql)) {
            // The statements already run are undone and the rest are not tried.
            const QString erro = q.lastError().text();
            banco.rollback();
            return erro;
        }
    }
    return banco.commit() ? QString() : banco.lastError().text();
}

void digitalogin(Programa &p)
{
    ASSERT_TRUE(p.esperafoco("usuario", "fbalcora"));
    p.tecla(XK_BackSpace);
    p.digita("G");
    p.enter();
    ASSERT_TRUE(p.esperafoco("senha", "fbalcora"));
    p.tecla(XK_BackSpace);
    p.digita("S");
    p.enter();
}

void esperalogado(Programa &p)
{
    // the demo's login shows no box: a message or a question on the way fails the test
    const auto caixa = [](const Tela &t) {
        // Counting a box as an end of the wait makes an unexpected message fail at once, with its
        // text, rather than after the full wait.
        return t.modal() == "form_mensagens" || t.modal() == "pergunta";
    };
    ASSERT_TRUE(p.espera([&](const Tela &t) { return t.logado() || caixa(t); },
                         "the store in the status bar"));
    ASSERT_FALSE(caixa(p.tela())) << p.tela().texto.toStdString();
}

void entra(Programa &p)
{
    // A fatal failure returns only from the function it happens in; this wrapper makes the caller
    // stop too, before it types into the wrong screen.
    ASSERT_NO_FATAL_FAILURE(digitalogin(p));
    ASSERT_NO_FATAL_FAILURE(esperalogado(p));
}

void gerente(Programa &p)
{
    // The dialog may open on its list or on its password, so the focus on any of its widgets will
    // do.
    ASSERT_TRUE(
        p.espera([](const Tela &t) { return t.foco().endsWith(" fvalida"); }, "the password"));
    if (p.tela().mostra("texto fvalida QLabel Usuário/Vendedor")) {
        if (p.tela().foco() != "QComboBox fvalida") p.tecla(XK_Up);
        ASSERT_TRUE(p.esperafoco("QComboBox", "fvalida"));
        // Home goes to the first entry and Down to the second, whichever was selected before.
        p.tecla(XK_Home);
        p.tecla(XK_Down);
        p.enter();
    }
    ASSERT_TRUE(p.esperafoco("QLineEdit", "fvalida"));
    p.digita("2");
    p.enter();
}

void funcao(Programa &p, const QString &numero)
{
    // the number, Enter to the confirm button, Enter to run it
    p.tecla(XK_F2);
    ASSERT_TRUE(p.esperafoco("funcao", "funtef"));
    p.digita(numero);
    p.enter();
    p.enter();
    ASSERT_NO_FATAL_FAILURE(gerente(p));
    // The letter goes to whatever has the focus, so the question must be up before it is typed.
    ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("Confirma operação ?"); },
                         "the confirmation"));
    p.digita("s");
}

void escolhevendedor(Programa &p)
{
    p.tecla(XK_F5);
    ASSERT_TRUE(p.esperafoco("QComboBox", "fvalida"));
    p.enter();
    ASSERT_TRUE(p.esperafoco("QLineEdit", "fvalida"));
    p.digita("1");
    p.enter();
}

void abrevenda(Programa &p)
{
    ASSERT_NO_FATAL_FAILURE(escolhevendedor(p));
    ASSERT_TRUE(p.esperafoco("tcodigo", "fbalcora1"));
}

void paga(Programa &p, const QString &forma, const QString &valor)
{
    p.tecla(XK_F5);
    ASSERT_TRUE(p.esperafoco("tcodigopagamento", "fbalcora1"));
    p.digita(forma);
    p.enter();
    ASSERT_TRUE(
        p.espera([](const Tela &t) { return t.mostra("Recebendo"); }, "the amount of the line"));
    p.digita(valor);
    p.enter();
}

void fechaemdinheiro(Programa &p, const QString &valor)
{
    // No F5 is sent here, unlike in paga: the payment field must already have the focus.
    p.digita("1");
    p.enter();
    ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("DINHEIRO"); }, "cash"));
    p.digita(valor);
    p.enter();
    ASSERT_TRUE(
        p.espera([](const Tela &t) { return t.modal() == "fgeranfce"; }, "the emission form"));
    // Escape is held down for 150 ms; the 2 is only the pause after it.
    p.tecla(XK_Escape, 2, 150);
    ASSERT_TRUE(p.espera([](const Tela &t) { return t.modal() == "fpdv2"; }, "the idle screen"));
}

void entercaixa(Programa &p, const char *texto)
{
    ASSERT_TRUE(p.espera(
        [&](const Tela &t) {
            return (t.modal() == "form_mensagens" || t.modal() == "pergunta") && t.mostra(texto);
        },
        texto));
    p.enter();
    // The whole screen is searched, so the text must not also stand in a window that stays open.
    ASSERT_TRUE(p.espera([&](const Tela &t) { return !t.mostra(texto); }, "the box gone"));
}

void sai(Programa &p)
{
    p.tecla(XK_Escape);
    ASSERT_TRUE(p.espera(
        [](const Tela &t) {
            return t.modal() != "-" && t.mostra("Confirma a Saída do módulo PDV");
        },
        "the question to leave"));
    // Returns once Enter is sent; the program may still be closing.
    p.enter();
}

void vendeduasitens(Programa &p)
{
    p.digita("7890000010016");
    p.enter();
    ASSERT_TRUE(
        p.espera([](const Tela &t) { return t.mostra("CAFE TORRADO 500G"); }, "the first item"));
    p.digita("4");
    p.enter();
    // The probe writes a widget's name before its text, so this matches the total's own field and
    // not the same amount elsewhere.
    ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("totalpagar 24,39"); },
                         "the total of the two items"));
    ASSERT_NO_FATAL_FAILURE(paga(p, "1", "50"));
}

void tabula(Programa &p, const QString &campo, const QString &janela, int vezes)
{
    for (int i = 0; i < vezes; ++i) {
        const QString antes = p.tela().foco();
        if (antes == campo + ' ' + janela) return;
        p.tecla(XK_Tab);
        QElapsedTimer relogio;
        relogio.start();
        // Waits up to a second for the focus to move; if it stays, the next round sends another
        // Tab.
        while (relogio.elapsed() < 1000 && p.tela().foco() == antes)
            QThread::msleep(20);
    }
    // The loop looks before each Tab, so where the last one landed is judged here.
    ASSERT_TRUE(p.esperafoco(campo, janela));
}

void Emissao::prepara()
{
    ASSERT_FALSE(x.display().isEmpty());
    // The demo comes first: the updates below change rows it must have made, and portas.ini is
    // written again at the end to add LPT2, the printer set for the receipt.
    ASSERT_NO_FATAL_FAILURE(instalademo(inst));
    BancoPrincipal banco(inst);
    const QString erro = banco.executa({
        "update lojas set nfetipoambiente=1, nfcenumerotoken='12', "
        "nfcecodigotoken='CSC-DEMO', localcertificado='c:\\duvela\\certificado\\loja.pfx', "
        "senhacertificado='1234' where codigo=1",
        "update param2 set PARAM145='TRUE', impressaoxmlnfcesat='TRUE', impressoranfce='LPT2' "
        "where codigo=1",
        "update param set modeloimpressoranfce='EPSON' where codigo=1",
    });
    ASSERT_TRUE(erro.isEmpty()) << erro.toStdString();
    internet.responde("GET", "/", 200, "ok", "text/plain");
    sefaz.instala(inst, internet);
    inst.escreve("portas.ini",
                 "[PORTAS]\r\nLPT1=c:\\duvela\\lpt1.txt\r\nLPT2=c:\\duvela\\nfce.txt\r\n");
}

void esperaaceita(Programa &p, const char *oque)
{
    // The form must also be the modal window on top, so a message box over it keeps the wait
    // going.
    ASSERT_TRUE(p.espera(
        [](const Tela &t) { return t.modal() == "fgeranfce" && t.mostra("NFC-e Aceita"); }, oque));
}
