#pragma once

// What the tests that drive the built program on an X server share: xdotool, the program's
// windows, real key presses, and the program itself started on the installation at hand and
// logged in as user G.

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>

namespace apoioxvfb {

inline bool temxdotool()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") &&
           !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

inline QStringList xdotool(const QStringList &argumentos)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), argumentos);
    p.waitForFinished(15000);
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// The program's visible windows, oldest first.
inline QStringList janelas(const QProcess &programa)
{
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--pid"), QString::number(programa.processId()),
                    QStringLiteral(".*")});
}

// Waits for a visible window the program did not show before; empty after 20 s.
inline QString novajanela(const QProcess &programa, const QStringList &antes)
{
    QElapsedTimer relogio;
    relogio.start();
    while (relogio.elapsed() < 20000) {
        for (const QString &j : janelas(programa))
            if (!antes.contains(j)) return j;
        QThread::msleep(100);
    }
    return {};
}

// Waits until the window that has the keyboard is one of the program's other than `antes`
// (a modal window the program opened and activated); empty after the time.
inline QString janelaativa(const QProcess &programa, const QString &antes, int ms = 30000)
{
    QElapsedTimer relogio;
    relogio.start();
    while (relogio.elapsed() < ms) {
        const QStringList ativa = xdotool({QStringLiteral("getwindowfocus"), QStringLiteral("-f")});
        if (!ativa.isEmpty() && ativa[0] != antes && janelas(programa).contains(ativa[0]))
            return ativa[0];
        QThread::msleep(100);
    }
    return {};
}

// Real key presses to the window, through the X server's test extension.
inline void teclas(const QString &janela, const QStringList &sequencia)
{
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), janela});
    for (const QString &t : sequencia) {
        xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80"), t});
        QThread::msleep(150);
    }
}

struct Programa
{
    QProcess processo;
    QString principal;

    void inicia()
    {
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        processo.setProcessEnvironment(ambiente);
        processo.setProcessChannelMode(QProcess::ForwardedChannels);
        processo.start(QStringLiteral(BALCORA_PROGRAMA), {});
        ASSERT_TRUE(processo.waitForStarted());
        principal = novajanela(processo, {});
        ASSERT_FALSE(principal.isEmpty()) << "the start-up form never showed";
        // Logging in as G with the password S, over whatever the fields hold.
        QThread::msleep(1000);
        const QStringList apaga{"End", "BackSpace", "BackSpace", "BackSpace", "BackSpace"};
        teclas(principal, apaga + QStringList{"G", "Return"} + apaga + QStringList{"S", "Return"});
    }
    // Esc on the start-up form, and yes (Enter) to the question.
    void sai()
    {
        const QStringList antes = janelas(processo);
        teclas(principal, {"Escape"});
        const QString pergunta = novajanela(processo, antes);
        ASSERT_FALSE(pergunta.isEmpty()) << "no question to leave";
        teclas(pergunta, {"Return"});
    }
    ~Programa()
    {
        if (processo.state() != QProcess::NotRunning) {
            processo.kill();
            processo.waitForFinished();
        }
    }
};

} // namespace apoioxvfb
