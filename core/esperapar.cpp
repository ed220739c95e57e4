#include "esperapar.h"

#include "entrada.h"
#include "pausa.h"
#include "platform/http/clientehttp.h"
#include "uaguarde.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <thread>

namespace {

// What the call's thread and the waiting screen share; the thread keeps it alive as long as
// it runs, whoever stopped waiting.
struct Estado
{
    std::atomic<bool> pronto{false};
    std::atomic<bool> parar{false};
    std::exception_ptr falha;
};

bool entrada(QEvent::Type t)
{
    switch (t) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

// Holds the input aimed at the waiting window, or, with no window named (a routine that did
// not know its caller's, with none in front), at every window but the question asked meanwhile;
// Esc asks whether to give up.
class Retencao : public QObject
{
public:
    // `soesc`: only Esc is taken (to ask), the rest being kept for later by the input watch.
    Retencao(QWidget *janela,
             std::function<bool()> desiste,
             std::function<void()> sai,
             bool soesc = false)
        : m_janela(janela)
        , m_todas(janela == nullptr)
        , m_desiste(std::move(desiste))
        , m_sai(std::move(sai))
        , m_soesc(soesc)
    {}

protected:
    bool eventFilter(QObject *alvo, QEvent *e) override
    {
        if (!entrada(e->type())) return false;
        auto *w = qobject_cast<QWidget *>(alvo);
        if (!w) return false;
        if (m_soesc) {
            const bool esc = (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease ||
                              e->type() == QEvent::ShortcutOverride) &&
                             static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape;
            if (!esc || m_perguntando) return false;
            // the question asked meanwhile takes its own keys
            if (!m_todas && (!m_janela || (w != m_janela && !m_janela->isAncestorOf(w))))
                return false;
        }
        if (m_todas) {
            if (m_perguntando) return false;
        } else if (!m_janela || (w != m_janela && !m_janela->isAncestorOf(w))) {
            return false;
        }
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape &&
            m_desiste && !m_perguntando) {
            m_perguntando = true;
            const bool sai = m_desiste();
            m_perguntando = false;
            if (sai) m_sai();
        }
        return true;
    }

private:
    QPointer<QWidget> m_janela;
    bool m_todas;
    std::function<bool()> m_desiste;
    std::function<void()> m_sai;
    bool m_soesc;
    bool m_perguntando = false;
};

} // namespace

bool natela()
{
    QCoreApplication *app = QCoreApplication::instance();
    return qobject_cast<QApplication *>(app) && QThread::currentThread() == app->thread();
}

QWidget *janelaemfrente()
{
    return natela() ? QApplication::activeWindow() : nullptr;
}

QString textoespera(const QString &texto, int segundos)
{
    return texto + QStringLiteral("... ") + QString::number(segundos) + QStringLiteral(" s");
}

FimEspera esperapar(const EsperaPar &espera,
                    std::function<void(const std::atomic<bool> &parar)> chamada)
{
    auto estado = std::make_shared<Estado>();
    std::thread([estado, chamada = std::move(chamada)] {
        try {
            chamada(estado->parar);
        } catch (...) {
            estado->falha = std::current_exception();
        }
        estado->pronto = true;
    }).detach();

    const qint64 inicio = relogiotill();
    QElapsedTimer parede;
    parede.start();
    if (espera.discretoms > 0) {
        while (!estado->pronto && parede.elapsed() < espera.discretoms)
            QThread::msleep(1);
        if (estado->pronto) {
            if (estado->falha) std::rethrow_exception(estado->falha);
            return FimEspera::Pronta;
        }
    }
    const auto esgotou = [&] {
        return relogiotill() - inicio > espera.limitems && parede.elapsed() > espera.minimoparedems;
    };
    std::optional<FimEspera> fim;
    const auto termina = [&](FimEspera f) {
        if (!fim) fim = f;
    };

    QCoreApplication *app = QCoreApplication::instance();
    if (!natela()) {
        // away from the screen there is nothing to paint: the wait alone
        while (!estado->pronto && !esgotou())
            QThread::msleep(10);
        termina(estado->pronto ? FimEspera::Pronta : FimEspera::Esgotada);
    } else {
        QEventLoop laco;
        std::unique_ptr<JanelaAguarde> janela;
        QPointer<QLabel> rotulo = espera.rotulo;
        int mostrado = -1;
        const auto mostra = [&] {
            // the window opens at 0 s however late the screen's thread came to it
            const int segundos = mostrado < 0 ? 0 : int((relogiotill() - inicio) / 1000);
            if (segundos == mostrado || espera.texto.isEmpty()) return;
            mostrado = segundos;
            const QString texto = textoespera(espera.texto, segundos);
            if (espera.rotulo) {
                if (rotulo) rotulo->setText(texto);
            } else if (!janela) {
                janela = std::make_unique<JanelaAguarde>(texto);
            } else if (aguarde) {
                aguarde->setTexto(texto);
            }
        };
        QTimer relogio;
        relogio.setInterval(50);
        QObject::connect(&relogio, &QTimer::timeout, &laco, [&] {
            if (estado->pronto)
                termina(FimEspera::Pronta);
            else if (esgotou())
                termina(FimEspera::Esgotada);
            if (fim) {
                laco.quit();
                return;
            }
            mostra();
        });
        const bool guardando = espera.guardateclas && espera.janela;
        Retencao retencao(
            espera.janela, espera.desiste,
            [&] {
                termina(estado->pronto ? FimEspera::Pronta : FimEspera::Desistiu);
                laco.quit();
            },
            guardando);
        // Keys kept go on after the wait through the watch over the operator's input, which
        // holds them for the window and takes its clicks; else this wait drops both. Where the
        // operator may give up, Esc is not kept: it asks (the filter installed last sees the
        // keys first).
        std::optional<RetemTeclas> guarda;
        if (guardando) guarda.emplace(espera.janela->window());
        if (!guardando || espera.desiste) app->installEventFilter(&retencao);
        mostra();
        relogio.start();
        if (!estado->pronto) laco.exec();
        app->removeEventFilter(&retencao);
        termina(estado->pronto ? FimEspera::Pronta : FimEspera::Esgotada);
    }
    if (*fim != FimEspera::Pronta) {
        estado->parar = true;
        return *fim;
    }
    if (estado->falha) std::rethrow_exception(estado->falha);
    return FimEspera::Pronta;
}

void pausanatela(int ms, const QString &texto, QWidget *janela, QLabel *rotulo)
{
    EsperaPar espera;
    espera.texto = texto;
    espera.limitems = ms + 1000;
    espera.minimoparedems = 0; // nobody is waited for: the pause alone sets the time
    espera.janela = janela;
    espera.rotulo = rotulo;
    esperapar(espera, [ms](const std::atomic<bool> &parar) {
        const qint64 inicio = relogiotill();
        while (!parar && relogiotill() - inicio < ms)
            pausa(int(std::min<qint64>(100, ms - (relogiotill() - inicio))));
    });
}

FimEspera
executahttpesperando(EsperaPar espera, const RequisicaoHttp &requisicao, RespostaHttp &resposta)
{
    espera.limitems =
        (requisicao.tempoTotalMs > 0 ? requisicao.tempoTotalMs
                                     : requisicao.tempoConexaoMs + requisicao.tempoLeituraMs) +
        1000;
    auto recebida = std::make_shared<RespostaHttp>();
    const FimEspera fim = esperapar(espera, [requisicao, recebida](const std::atomic<bool> &parar) {
        RequisicaoHttp pedido = requisicao;
        pedido.interrompe = &parar;
        *recebida = executahttp(pedido);
    });
    if (fim == FimEspera::Pronta) resposta = std::move(*recebida);
    return fim;
}
