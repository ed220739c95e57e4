// Every window the operator opens by keys fits the store's screen, at 1024x768 and at 1366x768:
// the built program on the demo installation (with the rights of the till's functions), each
// window opened by its key from the start-up form's functions (F2, the number, the manager's
// password) and from the sale screen, then left by keys: Esc, the answer no to a question,
// Enter to a message. Every frame the program's probe shows on the way is checked against the
// screen, every button's caption against its button (none shows cut), and every window must
// give the keys back to the one it came from.
#include "programa.h"

#include <QElapsedTimer>
#include <QThread>
#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace {

// What the screen shows of its windows, the modal one and the focus.
QString estado(const Tela &t)
{
    QStringList l;
    for (const QString &linha : t.texto.split('\n'))
        if (linha.startsWith("janela ") || linha.startsWith("modal ") || linha.startsWith("foco "))
            l << linha;
    return l.join('\n');
}

// The window `janela` has the keys: it is the modal one (or no window is, for the start-up
// form) and the focus is in it. With no window manager, a window a dialog closed over is not
// made active again, and its keys reach it all the same: no focus counts too.
bool devolta(const Tela &t, const QString &janela)
{
    return (t.modal() == janela || (janela == "fbalcora" && t.modal() == "-")) &&
           (t.foco().endsWith(" " + janela) || t.foco() == "- -");
}

// Leaves whatever the key opened, one key each time the screen stands still, until `janela`
// has the keys again.
bool volta(Programa &p, const QString &janela)
{
    QString anterior;
    QElapsedTimer parado, total;
    parado.start();
    total.start();
    while (total.elapsed() < 30000) {
        const Tela t = p.tela();
        if (devolta(t, janela)) return true;
        const QString agora = estado(t);
        if (agora != anterior) {
            anterior = agora;
            parado.restart();
        } else if (parado.elapsed() > 300) {
            if (t.modal() == "pergunta" ||
                (t.modal() == "form_mensagens" && !t.mostra("TSpeedButton OK (Enter)")))
                p.digita("n");
            else if (t.modal() == "form_mensagens")
                p.enter();
            else
                p.tecla(XK_Escape);
            parado.restart();
        }
        QThread::msleep(30);
    }
    ADD_FAILURE() << "never back in " << janela.toStdString() << ":\n"
                  << estado(p.tela()).toStdString();
    return false;
}

// Waits a moment for the key to open something (a key whose function this edition leaves out
// opens nothing).
void esperaabrir(Programa &p, const QString &janela)
{
    const QString antes = estado(p.tela());
    QElapsedTimer relogio;
    relogio.start();
    while (relogio.elapsed() < 1500) {
        const Tela t = p.tela();
        if (estado(t) != antes || !devolta(t, janela)) return;
        QThread::msleep(30);
    }
}

struct Tecla
{
    const char *nome;
    unsigned long simbolo;
    bool controle;
};

void percorre(int largura, int altura)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
    ASSERT_NO_FATAL_FAILURE(instalademo(inst));
    {
        BancoPrincipal banco(inst);
        const QString erro = banco.executa(
            {"update param set acesso24='True',acesso43='True',acesso44='True',acesso60='True'",
             "update param2 set acesso115='True'", "update param3 set acesso141='True'"});
        ASSERT_TRUE(erro.isEmpty()) << erro.toStdString();
    }
    ServidorX x(largura, altura);
    ASSERT_FALSE(x.display().isEmpty());
    Programa p(inst.pasta(), x.display());
    ASSERT_TRUE(p.iniciou());
    ASSERT_NO_FATAL_FAILURE(entra(p));

    // The till's functions: the number, Enter to the confirm button, Enter.
    p.tecla(XK_F2);
    ASSERT_TRUE(p.esperafoco("funcao", "funtef"));
    for (const char *funcao :
         {"2", "3", "4", "5", "6", "7", "9", "10", "11", "12", "14", "15", "18", "25"}) {
        SCOPED_TRACE(funcao);
        p.digita(QString::fromLatin1(funcao));
        p.enter();
        p.enter();
        ASSERT_NO_FATAL_FAILURE(gerente(p));
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("Confirma operação ?"); },
                             "the question"));
        p.enter();
        esperaabrir(p, "funtef");
        ASSERT_TRUE(volta(p, "funtef"));
    }
    ASSERT_TRUE(volta(p, "fbalcora"));

    // The sale screen's keys.
    ASSERT_NO_FATAL_FAILURE(abrevenda(p));
    const Tecla venda[] = {{"F2", XK_F2, false},   {"F1", XK_F1, false},   {"F3", XK_F3, false},
                           {"F4", XK_F4, false},   {"F7", XK_F7, false},   {"F9", XK_F9, false},
                           {"F12", XK_F12, false}, {"Ctrl P", XK_p, true}, {"Ctrl G", XK_g, true},
                           {"Ctrl K", XK_k, true}, {"Ctrl B", XK_b, true}, {"Ctrl D", XK_d, true},
                           {"Ctrl E", XK_e, true}, {"Ctrl I", XK_i, true}, {"Ctrl C", XK_c, true}};
    for (const Tecla &t : venda) {
        SCOPED_TRACE(t.nome);
        if (t.controle)
            p.atalho(XK_Control_L, t.simbolo);
        else
            p.tecla(t.simbolo);
        esperaabrir(p, "fbalcora1");
        ASSERT_TRUE(volta(p, "fbalcora1"));
    }
    EXPECT_TRUE(p.foradatela.isEmpty()) << p.foradatela.join('\n').toStdString();
    EXPECT_TRUE(p.legendascortadas.isEmpty()) << p.legendascortadas.join('\n').toStdString();
}

TEST(ProgramaTelas, EveryWindowFits1024x768)
{
    percorre(1024, 768);
}

TEST(ProgramaTelas, EveryWindowFits1366x768)
{
    percorre(1366, 768);
}

} // namespace
