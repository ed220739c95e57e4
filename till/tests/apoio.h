#pragma once

// What the tests of the start-up form share: a till installation with the demo data, the
// answers to the modal forms by class, the start-up form shown and active, and a server
// database on the MariaDB server of the test run.

#include "core/gravacao.h"
#include "core/modal.h"
#include "core/script.h"
#include "core/u_valida.h"
#include "core/ugeral.h"
#include "core/widgets/speedbutton.h"
#include "payments/dpos.h"
#include "payments/utef.h"
#include "testsupport/caminhosteste.h"
#include "testsupport/instalacao.h"
#include "testsupport/perifericostef.h"
#include "testsupport/prazoteste.h"
#include "testsupport/respostas.h"
#include "testsupport/roteiro.h"
#include "ubalcora.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <stdexcept>

namespace apoio {

// An amount written as the operator reads it ("1.234,56").
inline Money m(const char *texto)
{
    return Money::fromText(QString::fromUtf8(texto));
}

inline QString letexto(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("missing " + arquivo.toStdString());
    return QString::fromUtf8(f.readAll());
}

inline QString fixture(const QString &nome)
{
    return letexto(caminhosteste::fonte(QStringLiteral("till/tests/fixtures")) + "/" + nome);
}

// Runs the statements of a script through a writer. Statements marked to be passed over when
// they fail (a line "-- pode falhar" before them) may fail: they add what a newer template
// already has.
inline void roda(const QString &script, const std::function<bool(const QString &)> &grava)
{
    for (QString sql : dividescript(script)) {
        const bool podefalhar = sql.contains(QLatin1String("-- pode falhar"));
        QStringList linhas = sql.split('\n');
        linhas.removeIf(
            [](const QString &l) { return l.trimmed().startsWith(QLatin1String("--")); });
        sql = linhas.join('\n').trimmed();
        // the script tool's own commands
        if (sql.isEmpty() || sql.compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0 ||
            sql.startsWith(QLatin1String("SET TERM"), Qt::CaseInsensitive))
            continue;
        if (!grava(sql) && !podefalhar)
            throw std::runtime_error("statement failed: " + sql.toStdString() + ": " +
                                     ultimafalhagravacao().toStdString());
    }
}

// The dedicated driver library the till keeps loaded for the process let go, a call still held
// inside it (the test driver at its pin pad) let go on first, so that the next test starts with
// no driver loaded nor held: one left loaded would be called by a till whose installation has
// none.
inline void soltadriverdedicado()
{
    if (dposocupado()) {
        DriverTeste::liberadoambiente();
        QElapsedTimer relogio;
        relogio.start();
        while (dposocupado() && relogio.elapsed() < comfolga(1000))
            QThread::msleep(10);
        EXPECT_FALSE(dposocupado()) << "a call of the dedicated driver still held";
    }
    descarregadpos();
}

// A till installation: the main and traffic databases from the templates, the demo data,
// this machine's station serial, and nothing created yet (the login creates the shared data
// module), nor any dedicated driver loaded. Each test process takes its own single-instance
// lock name.
class Caixa
{
public:
    explicit Caixa(bool demo = true)
        : inst(InstalacaoTeste::Opcoes{.trafego = true, .criaGeral = false})
    {
        qputenv("BALCORA_INSTANCIA", QByteArray("balcora-teste-") +
                                         QByteArray::number(QCoreApplication::applicationPid()));
        inst.escreve("estacao.ini", "[ESTACAO]\r\nserialvolume=0A1B2C3D\r\n");
        // The folders of the TEF managers and drivers stay inside this installation.
        for (const char *pasta : {"TEF_DIAL", "TEF_DISC", "HIPERTEF", "DPOS3X25", "DPOS8"})
            qputenv(QByteArray("DUVELA_") + pasta + "_DIR",
                    inst.arquivo(QStringLiteral("fora/") + QLatin1String(pasta)).toUtf8());
        if (demo) {
            local(letexto(caminhosteste::demosql()));
            local(fixture("caixa.sql"));
        }
        definerespostamodal(respondepelaclasse(respostas, mostrados));
        descarregadpos();
    }
    ~Caixa()
    {
        // while the driver's folder is still this installation's
        soltadriverdedicado();
        // the hidden card form a sale screen made without a parent goes with its installation
        delete ftef;
        definerespostamodal({});
        definedesligamento({});
        if (!m_bancoservidor.isEmpty()) {
            delete geral;
            geral = nullptr;
            ServidorMysql::doAmbiente().apagabanco(m_bancoservidor);
        }
    }

    // Statements on the main database, before or after the login.
    void local(const QString &script)
    {
        const bool criou = !geral;
        criageral();
        roda(script, [](const QString &sql) { return gravabanco(sql); });
        if (criou) {
            delete geral;
            geral = nullptr;
        }
    }

    // A server database on the MariaDB server named by pdv.ini, with the statements given.
    // False when the test run has no MariaDB server. The database goes with the test.
    bool servidormysql(const QString &nome, const QString &script)
    {
        if (!ServidorMysql::disponivel()) return false;
        const ServidorMysql s = ServidorMysql::doAmbiente();
        // one database per test process: the cases run side by side
        const QString banco = nome + "_" + QString::number(QCoreApplication::applicationPid());
        s.criabanco(banco);
        m_bancoservidor = banco;
        pdvini(s, banco);
        const bool criou = !geral;
        // The server of pdv.ini is the till's only while its start-up form exists.
        struct Inicio : FormularioInicial
        {
            Inicio()
                : anterior(fbalcora)
            {
                fbalcora = this;
            }
            ~Inicio() override { fbalcora = anterior; }
            QString serialdisco() const override { return {}; }
            FormularioInicial *anterior;
        } inicio;
        criageral();
        roda(script, [](const QString &sql) { return gravaservidor(sql); });
        if (criou) {
            delete geral;
            geral = nullptr;
        }
        return true;
    }

    // The server database servidormysql made.
    QString bancoservidor() const { return m_bancoservidor; }

    void pdvini(const ServidorMysql &s, const QString &banco, int porta = 0) const
    {
        inst.escreve("pdv.ini", "(" + cifra(s.host) + ")[" + cifra(banco) + "]|" +
                                    cifra(s.usuario) + "|{" + cifra(s.senha) + "}#" +
                                    cifra(QString::number(porta ? porta : s.porta)) + "#\r\n");
    }

    // The seller prompt answered with this seller, or cancelled (999).
    void vendedor(int codigo, const QString &nome = {})
    {
        respostas["Tfvalida"] = [codigo, nome](QDialog &d) {
            auto &f = static_cast<Tfvalida &>(d);
            f.tvendedor = codigo;
            f.tnomevendedor = nome;
            return codigo;
        };
    }

    // The texts shown, without the self-answering window that takes the focus back.
    QStringList textos() const
    {
        QStringList t;
        for (const QString &s : roteiro.textos())
            if (!s.isEmpty()) t << s;
        return t;
    }

    int mostrou(const QString &classe) const
    {
        return int(std::count(mostrados.begin(), mostrados.end(), classe));
    }

    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    RespostasPorClasse respostas;
    std::vector<QString> mostrados;

private:
    QString m_bancoservidor;
};

// The start-up form shown and active, as the operator finds it.
inline std::unique_ptr<Tfbalcora> abre()
{
    auto f = std::make_unique<Tfbalcora>();
    f->show();
    // On an X server the window manager (or, without one, the server) gives the focus.
    f->activateWindow();
    QApplication::setActiveWindow(f.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(f.get()));
    return f;
}

// Types the user and the password and presses Enter in the password.
inline void entra(Tfbalcora &f,
                  const QString &usuario = QStringLiteral("G"),
                  const QString &senha = QStringLiteral("S"))
{
    f.usuario->setText(usuario);
    f.senha->setText(senha);
    QTest::keyClick(f.senha, Qt::Key_Return);
}

// A function key as the operator presses it: down and up.
inline void tecla(Tfbalcora &f, Qt::Key k)
{
    QWidget *alvo = QApplication::focusWidget() ? QApplication::focusWidget() : &f;
    QTest::keyClick(alvo, k);
}

} // namespace apoio
