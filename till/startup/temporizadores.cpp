// The timers of the start-up form: they keep running behind every other screen.
#include "configuracao.h"
#include "core/calendario.h"
#include "core/clientesoffline.h"
#include "core/contagemaolado.h"
#include "core/erros.h"
#include "core/filas.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/sistema.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "payments/uthreads.h"
#include "saledialogs/plataformas.h"
#include "ubalcora.h"
#include "ubalcora1.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

namespace {

const QColor sempendencias = QColor(83, 83, 83);
const QColor compendencias = QColor(255, 0, 0);

void pintatexto(QLabel *l, const QColor &cor)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, cor);
    l->setPalette(p);
}

} // namespace

bool Tfbalcora::formulariofiscalaberto() const
{
    // The note being issued, the SAT receipt or the instalments of a sale must finish first:
    // they are the moments when ending the program would leave a sale half-recorded.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() &&
            (w->inherits("Tfgeranfce") || w->inherits("Tfpdvsat") || w->inherits("Tfrecpdv")))
            return true;
    return false;
}

const TmensagemThread *Tfbalcora::enviador() const
{
    return m_enviador;
}

void Tfbalcora::tempomeianoiteTimer()
{
    if (!geral) return;
    try {
        if (diadocalendario() > geral->datahoje && !formulariofiscalaberto()) {
            tempomeianoite->stop();
            mensagem(QStringLiteral("Confirmação"),
                     QStringLiteral(
                         "A data do sistema mudou, vou sair! Favor entrar novamente em seguida"),
                     QStringLiteral("AVISO"));
            fechaprograma();
        }
    } catch (const std::exception &) {
        // the guard tries again in a minute
    }
}

void Tfbalcora::tempoverificacaoTimer()
{
    tempoverificacao->stop();
    if (!geral || m_verificando) return;
    m_verificando = true;
    // The counts run beside the screen: the sale screen in front of this form never waits for
    // them. The next tick is armed when they are in.
    const QString fila =
        QStringLiteral("select coalesce(count(*),0) as qtde from envrec where tipo=");
    contaaolado(
        this,
        {{&geral->conexao,
          "select coalesce(count(*),0) as qtde from fec_saidas where " + vendasalevar()},
         {&geral->trafego, fila + quoted(QStringLiteral("ENVIA"))},
         {&geral->trafego, fila + quoted(QStringLiteral("RECEBE"))},
         {&geral->conexao, QStringLiteral("select coalesce(count(*),0) as qtde from clientes where "
                                          "codigo<0")}},
        [this](const std::vector<qint64> &n) { mostrasincronia(n[0], n[1], n[2], n[3]); });
}

void Tfbalcora::mostrasincronia(qint64 vendas, qint64 comandos, qint64 recebidos, qint64 offline)
{
    m_verificando = false;
    if (!geral) return;
    // What still has to travel, each count as far as the counts could be read.
    qint64 envios = 0;
    qint64 recebimentos = 0;
    QString texto;
    if (vendas > 0) envios = vendas;
    if (vendas >= 0 && comandos > 0) envios += comandos;
    if (vendas < 0 || comandos < 0 || recebidos < 0) {
        texto = QStringLiteral("Consulta sincronia com erro");
    } else {
        if (envios > 0) texto = QString::number(envios) + " envio(s) em aberto";
        if (recebidos > 0) {
            recebimentos = recebidos;
            texto += "  " + QString::number(recebimentos) + " Recebimento(s) do servidor em aberto";
        }
        if (envios + recebimentos != 0) {
            Timerpiscapisca->start();
            pintatexto(barratrafego, compendencias);
        } else {
            Timerpiscapisca->stop();
            texto = QStringLiteral("Sincronia: Sem pendências");
            barratrafego->setVisible(true);
            pintatexto(barratrafego, sempendencias);
        }
    }
    if (offline > 0) {
        const QString pendentes =
            QString::number(offline) + " cliente(s) offline pendente(s) de sincronia";
        texto = envios + recebimentos <= 0 ? pendentes : texto + " - " + pendentes;
        Timerpiscapisca->start();
        barratrafego->setVisible(true);
        pintatexto(barratrafego, compendencias);
        try {
            // The open sale goes on with the customer's code from the server, whichever
            // customers moved (those before a failure too).
            (void)sincronizarClientesOffline();
            // a customer the server refuses is named here with its reason, the others moving on
            const QStringList recusados = clientesrecusados();
            if (!recusados.isEmpty())
                texto += " - recusado(s) pelo servidor: " + recusados.join(QStringLiteral("; "));
            if (fbalcora1 && fbalcora1->codigocliente.toInt() < 0)
                fbalcora1->codigocliente =
                    QString::number(codigoclienteatual(fbalcora1->codigocliente.toInt()));
        } catch (const std::exception &) {
            // the offline customers wait for the next pass
        }
    }
    if (!geral->semtrafego) {
        barratrafego->setText(texto);
        tempoverificacao->setInterval(8000);
        tempoverificacao->start();
    }
}

void Tfbalcora::TimerpiscapiscaTimer()
{
    barratrafego->setVisible(!barratrafego->isVisible());
    barratrafego->repaint();
}

void Tfbalcora::tempopendplatTimer()
{
    gravapendenciasplataformas();
}

void Tfbalcora::gravapendenciasplataformas()
{
    if (!geral) return;
    // The same rule as the recording's: a store whose postings are written has them sent. A
    // platform that could not be read is no store without one: the sender is not switched off
    // for the rest of the run, and the next tick asks again.
    int plataforma = 0;
    try {
        plataforma = codigoplataformazulpalido(geral->codigogeraldaloja);
    } catch (const std::exception &e) {
        gravalog("Envio ao zulpa: plataforma não lida: " + textoerro(e));
        return;
    }
    if (plataforma == 0) {
        tempopendplat->stop();
        return;
    }
    // One sender at a time; a tick that finds the last one still working leaves the
    // postings to it, so that nothing is posted twice. Whether the machine is online is the
    // sender's first question, on its own thread: asked here, a silent network would hold
    // whatever screen is up (the sale screen too) for the check's seconds every 30 s.
    if (m_enviador) return;
    tempopendplat->stop();
    QString cnpj;
    if (geral->clientlojas.active() && !geral->clientlojas.isEmpty())
        cnpj = geral->clientlojas.fieldByName("cnpj").asString().trimmed();
    m_enviador = new TmensagemThread(QStringLiteral("zulpa"), diadocalendario(), cnpj);
    tempopendplat->start();
}
