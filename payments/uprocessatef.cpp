#include "uprocessatef.h"

#include "core/dialogos.h"
#include "core/erros.h"
#include "core/esperapar.h"
#include "core/gravacao.h"
#include "core/layout.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/pausa.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "core/widgets/speedbutton.h"
#include "saledialogs/vendainterrompida.h"
#include "unitintegra.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDateTime>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTime>
#include <QTimer>
#include <memory>
#include <mutex>
#include <set>

Tfprocessatef *fprocessatef = nullptr;

namespace {

using Json = nlohmann::ordered_json;

const QString poscontrole = QStringLiteral("POS CONTROLE");
// A charge asked for whose answer has not come: its row names the request by the till's own
// reference (nsu) until the service names the charge.
const QString pospedido = QStringLiteral("POS CONTROLE PEDIDO");
const QString sim = QStringLiteral("SIM");

// The service's limit for one whole request, on the till's clock; a clock run fast for a test
// still leaves a loaded machine's loopback the time it needs.
OpcoesChamada opcoesservico()
{
    const int limite = std::max(2000, intervalotill(30000));
    OpcoesChamada o;
    o.tempoConexaoMs = limite;
    o.tempoLeituraMs = limite;
    o.tempoTotalMs = limite;
    return o;
}

// A request that creates a charge goes on after the operator was let go, until its connection
// ends: the service may still make the charge, and only its answer names it.
OpcoesChamada opcoescriacao()
{
    OpcoesChamada o = opcoesservico();
    o.tempoLeituraMs = o.tempoTotalMs = std::max(2000, intervalotill(600000));
    return o;
}

// A reference of the till's own for one charge request, unique enough to find its row among
// the store's: the time in base 36 and a random tail (at most 20 characters).
QString novareferencia()
{
    return QString::number(QDateTime::currentMSecsSinceEpoch(), 36).toUpper() +
           QString::number(QRandomGenerator::global()->bounded(36 * 36 * 36), 36)
               .toUpper()
               .rightJustified(3, u'0');
}

std::string txt(const QString &s)
{
    return s.toStdString();
}

QString cnpjloja()
{
    if (!geral || !geral->clientlojas.active() || geral->clientlojas.isEmpty() ||
        !geral->clientlojas.hasField(QStringLiteral("cnpj")))
        return {};
    return geral->clientlojas.fieldByName(QStringLiteral("cnpj")).asString();
}

QString campo(const Dataset &d, const QString &nome)
{
    if (!d.active() || d.isEmpty() || !d.hasField(nome)) return {};
    return d.fieldByName(nome).asString().trimmed();
}

// The charge requests the form stopped waiting for and that are still on their way (the
// screen's thread only): their rows wait for the answer, not for the operator.
std::set<QString> &pedidosnoar()
{
    static std::set<QString> pedidos;
    return pedidos;
}

// What a charge request answers after its form stopped waiting, on the screen's thread: the
// charge it made takes the request's row, marked for the next start to cancel; a clear
// refusal made none; a call that ended with no answer leaves the row to the operator at the
// next start. A write the database refuses now is tried again a moment later.
void respostatardia(const QString &referencia,
                    const QString &resposta,
                    const QString &comanda,
                    int tentativa = 0)
{
    if (!geral) {
        pedidosnoar().erase(referencia);
        return;
    }
    const RetornoPlataforma retorno = leretornoplataforma(resposta);
    const QString onde = " where tipodotef=" + quoted(pospedido) + " and nsu=" + quoted(referencia);
    bool gravou = true;
    if (retorno.sucesso() && !comanda.isEmpty()) {
        gravou = gravabanco("update tef set tipodotef=" + quoted(poscontrole) +
                            ",texto=" + quoted(comanda) + ",cancela=" + quoted(sim) + onde);
    } else if (!retorno.codmensagem.isEmpty() && !retorno.sucesso()) {
        gravou = gravabanco("delete from tef" + onde);
    } else {
        gravalog("Pedido " + referencia + " à maquininha sem resposta: " + resposta);
    }
    if (!gravou && tentativa < 30) {
        QTimer::singleShot(intervalotill(2000), qApp,
                           [=] { respostatardia(referencia, resposta, comanda, tentativa + 1); });
        return;
    }
    if (!gravou)
        gravalog("Resposta do pedido " + referencia + " à maquininha não gravada (" + comanda +
                 "): " + ultimafalhagravacao());
    pedidosnoar().erase(referencia);
}

// What a request's thread and its form share: the form that stops waiting says so, and the
// thread, ending after that, hands its answer to the screen's thread.
struct ChamadaServico
{
    std::mutex m;
    bool terminou = false;
    bool largada = false;
    QString resposta;
};

} // namespace

bool pedidomaquininhanoar(const QString &referencia)
{
    return pedidosnoar().count(referencia) > 0;
}

QString tokenapitefloja()
{
    if (!geral) return {};
    // The markers the service looks for around the CNPJ before it accepts the token.
    return geral->cripto.TextToCriptoHex("#" + soletrasenumeros(cnpjloja()) + "#");
}

Tfprocessatef::Tfprocessatef(QWidget *parent)
    : QDialog(parent)
    , FDMemTable1(nullptr, QStringLiteral("FDMemTable1"))
{
    setObjectName(QStringLiteral("fprocessatef"));
    setWindowTitle(QStringLiteral("Transação TEF"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(620, 380);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 12);
    titulo1 = barratitulo(corpo, QString());
    raiz->addWidget(titulo1);
    titulo = new QLabel(QStringLiteral("Recebimento via maquininha"), corpo);
    titulo->setAlignment(Qt::AlignCenter);
    titulo->setWordWrap(true);
    titulo->setFont(fontetela("Segoe UI", 20, true));
    raiz->addWidget(titulo);
    lvalor = new QLabel(corpo);
    lvalor->setAlignment(Qt::AlignCenter);
    lvalor->setFont(fontetela("Segoe UI", 28, true));
    raiz->addWidget(lvalor);
    auto *dados = new QFormLayout;
    dados->setContentsMargins(24, 0, 24, 0);
    for (auto [campo, legenda] :
         {std::pair{&l1, "Código"}, std::pair{&l2, "Nome:"}, std::pair{&l3, "CPF/CNPJ:"}}) {
        *campo = new QLineEdit(corpo);
        (*campo)->setReadOnly(true);
        (*campo)->setFocusPolicy(Qt::NoFocus);
        dados->addRow(QString::fromUtf8(legenda), *campo);
    }
    raiz->addLayout(dados);
    mensagem2 = new QLabel(corpo);
    mensagem2->setAlignment(Qt::AlignCenter);
    mensagem2->setFont(fontetela("Segoe UI", 16, true));
    raiz->addWidget(mensagem2);
    pnl_sai = new QFrame(corpo);
    auto *sai = new QHBoxLayout(pnl_sai);
    sai->setContentsMargins(24, 0, 24, 0);
    sai->addStretch(1);
    sai->addWidget(painelbotao(pnl_sai, visual::cinza, bcancelar, QStringLiteral("<Esc> Cancelar")),
                   1);
    sai->addStretch(1);
    raiz->addWidget(pnl_sai);
    connect(bcancelar, &QPushButton::clicked, this, &Tfprocessatef::bcancelarClick);

    tempo = new QTimer(this);
    tempo->setInterval(intervalotill(100));
    tempo->setSingleShot(true);
    connect(tempo, &QTimer::timeout, this, &Tfprocessatef::tempoTimer);
    tempoconsulta = new QTimer(this);
    tempoconsulta->setInterval(intervalotill(2000));
    tempoconsulta->setSingleShot(true);
    connect(tempoconsulta, &QTimer::timeout, this, &Tfprocessatef::tempoconsultaTimer);

    tokenapitef = tokenapitefloja();
    comandastatus.clear();
    ajustaescala(*this);
    fprocessatef = this;
}

Tfprocessatef::~Tfprocessatef()
{
    if (fprocessatef == this) fprocessatef = nullptr;
}

void Tfprocessatef::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    centralizaform(*this);
    pnl_sai->show();
    lvalor->setText("R$ " + tvalor.format(2, true));
    titulo1->setText(tipodocartao());
    if (ativatempo) tempo->start();
}

void Tfprocessatef::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        if (tipotef == poscontrole && perguntasaida()) bcancelarClick();
        return;
    }
    QDialog::keyPressEvent(e);
}

void Tfprocessatef::done(int resultado)
{
    m_encerrado = true;
    tempo->stop();
    tempoconsulta->stop();
    QDialog::done(resultado);
}

void Tfprocessatef::fecha(int resultado)
{
    done(resultado);
}

void Tfprocessatef::envia(const nlohmann::ordered_json &corpo, bool criacao)
{
    // The reply's rows replace those of the last request, or none are left.
    FDMemTable1.close();
    // The request goes beside the screen, which keeps painting and counting the seconds; the
    // call has copies of all it needs, since the operator may leave it behind.
    auto linhas = std::make_shared<Dataset>(nullptr, QStringLiteral("resposta"));
    auto chamada = std::make_shared<ChamadaServico>();
    const QString url = geral->urlapitef + "transacao";
    const QString token = tokenapitef;
    const QString referencia = m_referencia;
    const OpcoesChamada opcoes = criacao ? opcoescriacao() : opcoesservico();
    EsperaPar espera;
    espera.texto = QStringLiteral("Aguardando o serviço da maquininha");
    // The operator is let go at the service's limit; a creation's call goes on after it.
    espera.limitems = criacao ? 30000 : 35000;
    espera.janela = this;
    espera.rotulo = mensagem2;
    if (tipotef == poscontrole)
        espera.desiste = [this] {
            // the operator already chose to cancel: Esc leaves the cancel's own wait at once
            if (m_cancelando) return true;
            if (m_saindo) return false;
            m_saindo = perguntasaida();
            return m_saindo;
        };
    FimEspera fim = esperapar(espera, [=](const std::atomic<bool> &parar) {
        OpcoesChamada o = opcoes;
        if (!criacao) o.interrompe = &parar;
        QString texto;
        try {
            texto = chamarotadados(*linhas, url, corpo, token, QStringLiteral("post"),
                                   QStringLiteral("detalhe"), QStringLiteral("apitef"), o);
        } catch (const std::exception &e) {
            texto = textoerro(e);
        }
        std::lock_guard trava(chamada->m);
        chamada->resposta = texto;
        chamada->terminou = true;
        if (!chamada->largada) return;
        const QString comanda = campo(*linhas, QStringLiteral("comandaconsulta"));
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [referencia, texto, comanda] { respostatardia(referencia, texto, comanda); },
                Qt::QueuedConnection);
    });
    if (criacao && fim != FimEspera::Pronta) {
        std::lock_guard trava(chamada->m);
        if (chamada->terminou) {
            fim = FimEspera::Pronta;
        } else {
            chamada->largada = true;
            pedidosnoar().insert(referencia);
        }
    }
    mensagem2->clear();
    m_interrompido = fim == FimEspera::Desistiu;
    if (fim == FimEspera::Pronta) {
        std::lock_guard trava(chamada->m);
        m_resposta = chamada->resposta;
        if (linhas->active()) FDMemTable1.copiaDe(*linhas);
    } else {
        m_resposta = m_interrompido
                         ? QStringLiteral("Operação com a maquininha interrompida pelo operador")
                         : QStringLiteral("O serviço da maquininha não respondeu a tempo");
    }
    m_semservico = leretornoplataforma(m_resposta).codmensagem.isEmpty();
}

bool Tfprocessatef::perguntasaida()
{
    return confirma(QStringLiteral("Tem certeza que deseja cancelar a operação com a "
                                   "maquininha ? "),
                    310);
}

QString Tfprocessatef::tipodocartao() const
{
    if (idpagamento == QLatin1String("1")) return QStringLiteral("CRÉDITO");
    if (idpagamento == QLatin1String("2")) return QStringLiteral("DÉBITO");
    if (idpagamento == QLatin1String("3")) return QStringLiteral("PIX");
    return tipocartao;
}

QString Tfprocessatef::textoreply(const QString &chave) const
{
    if (!FDMemTable1.active() || FDMemTable1.isEmpty() || !FDMemTable1.hasField(chave)) return {};
    return FDMemTable1.fieldByName(chave).asString().trimmed();
}

bool Tfprocessatef::transacao(const QString &tipo)
{
    mensagemfuncao.clear();
    titulo->setText(QStringLiteral("Processando TEF"));
    l1->setText(idcobranca);
    l2->setText(nome);
    l3->setText(cpf);
    const QString tipoop = tipo.trimmed().toUpper();
    const bool estorno = tipoop == QLatin1String("ESTORNAR");
    const bool cancela = tipoop == QLatin1String("DELETE");
    try {
        const QString cnpj = cnpjloja();
        Json corpo;
        if (cancela || estorno) {
            corpo["tiporota"] = cancela ? "cancelar" : "estornar";
            corpo["cnpj"] = txt(cnpj);
            corpo["nometef"] = txt(poscontrole);
            corpo["comandaconsulta"] = txt(geral->comandahdid);
        } else {
            geral->comandahdid.clear();
            // The row goes before the request: a charge the service creates after the till
            // stopped waiting, or died, is never one the till knows nothing of.
            m_referencia = novareferencia();
            if (!tvalor.isZero() && !gravapedido()) {
                mensagemfuncao = "Erro ao gravar transação: " + ultimafalhagravacao();
                titulo->setText(QStringLiteral("Erro ao processar TEF"));
                return false;
            }
            corpo["tiporota"] = "gerar";
            corpo["cnpj"] = txt(cnpj);
            corpo["nometef"] = txt(poscontrole);
            corpo["idcobranca"] = txt(idcobranca);
            corpo["idpagamento"] = txt(idpagamento);
            corpo["cpfcpj"] = txt(cpf);
            corpo["nome"] = txt(nome);
            corpo["valor"] = txt(valorsql(tvalor));
        }
        envia(corpo, !cancela && !estorno);
        const auto [codigo, mensagem] = leretornoplataforma(m_resposta);
        m_aceito = codigo == QLatin1String("2");
        if (m_aceito) {
            if (!estorno) geral->comandahdid = textoreply(QStringLiteral("comandaconsulta"));
        } else if (!estorno && !m_interrompido) {
            erro(mensagem.isEmpty() ? m_resposta : mensagem);
        }
        // The charge named: its row takes the service's name for it. A clear refusal created
        // nothing; a request still on its way settles its row when it ends; any other outcome
        // (garbage, no name) leaves the request's row to the next start.
        if (!cancela && !estorno && !tvalor.isZero()) {
            if (m_aceito && !geral->comandahdid.isEmpty()) {
                if (!gravapendente()) {
                    const QString falha = "Erro ao gravar transação: " + ultimafalhagravacao();
                    transacao(QStringLiteral("DELETE"));
                    geral->comandahdid.clear();
                    m_aceito = false;
                    mensagemfuncao = falha;
                }
            } else if (!m_aceito && !codigo.isEmpty()) {
                apagapedido();
            }
        }
        // A reply without a message (garbage, a failed request) names no charge either.
        if (mensagemfuncao.isEmpty() && geral->comandahdid.isEmpty())
            mensagemfuncao = mensagem.isEmpty() ? m_resposta : mensagem;
    } catch (const std::exception &e) {
        mensagemfuncao += " - Erro ao solicitar envio do tef: " + textoerro(e);
    }
    if (!mensagemfuncao.isEmpty()) {
        titulo->setText(QStringLiteral("Erro ao processar TEF"));
        return false;
    }
    titulo->setText(estorno
                        ? QStringLiteral("Pedido de estorno enviado para a maquinha, finalize-o!")
                        : QStringLiteral("Pedido enviado para a maquinha, faça o pagamento"));
    return true;
}

QString Tfprocessatef::consultar()
{
    comandastatus.clear();
    mensagemfuncao.clear();
    try {
        Json corpo;
        corpo["tiporota"] = "consultar";
        corpo["comandaconsulta"] = txt(geral->comandahdid);
        corpo["cnpj"] = txt(cnpjloja());
        corpo["nometef"] = txt(poscontrole);
        envia(corpo);
        const auto [codigo, mensagem] = leretornoplataforma(m_resposta);
        if (codigo == QLatin1String("2")) {
            comandastatus = textoreply(QStringLiteral("status"));
        } else if (m_interrompido) {
            // the operator left the wait: nothing came to show
        } else if (mensagem.isEmpty()) {
            erro(m_resposta);
        } else if (estornar && mensagem.toLower().contains(
                                   QStringLiteral("400 - pedido não encontrado na maquininha"))) {
            erro("A transação: " + geral->comandahdid +
                 " não foi encontrada na maquininha, portanto não pode ser estornada");
            comandastatus = QStringLiteral("400");
        } else {
            erro(mensagem);
        }
    } catch (const std::exception &e) {
        mensagemfuncao += " - Erro ao solicitar envio do tef: " + textoerro(e);
    }
    if (comandastatus.isEmpty()) titulo->setText(mensagemfuncao);
    return comandastatus;
}

bool Tfprocessatef::gravapedido()
{
    return gravabanco("insert into tef(codloja,tipodotef,data,hora,tipocartao,formapagamento,"
                      "texto,nsu,valor) values(" +
                      QString::number(geral->codigogeraldaloja) + "," + quoted(pospedido) + "," +
                      quoted(datasql(geral->datahoje)) + "," +
                      quoted(QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))) + "," +
                      quoted(tipodocartao()) + "," + quoted({}) + "," + quoted({}) + "," +
                      quoted(m_referencia) + "," + valorsql(tvalor) + ")");
}

void Tfprocessatef::apagapedido()
{
    if (!gravabanco("delete from tef where tipodotef=" + quoted(pospedido) +
                    " and nsu=" + quoted(m_referencia)))
        gravalog("Pedido " + m_referencia + " recusado: " + ultimafalhagravacao());
}

bool Tfprocessatef::gravapendente()
{
    // The amount is the charge's once it is paid: until then the sale counts nothing of it.
    return gravabanco("update tef set tipodotef=" + quoted(tipotef) +
                      ",texto=" + quoted(geral->comandahdid) + ",valor=null" +
                      " where tipodotef=" + quoted(pospedido) + " and nsu=" + quoted(m_referencia));
}

void Tfprocessatef::gravatransacao()
{
    if (tvalor.isZero()) return;
    const bool gravou =
        gravabanco("update tef set data=" + quoted(datasql(geral->datahoje)) +
                   ",hora=" + quoted(QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))) +
                   ",valor=" + valorsql(tvalor) + ",tipocartao=" + quoted(tipodocartao()) +
                   ",formapagamento=" + quoted({}) + " where tipodotef=" + quoted(tipotef) +
                   " and texto=" + quoted(geral->comandahdid));
    if (!gravou) erro("Erro ao gravar transação: " + ultimafalhagravacao());
}

// The charge paid: the payment's outcome, its row completed, and the form closes.
void Tfprocessatef::pago()
{
    pnl_sai->hide();
    geral->tefconcluido = true;
    geral->nomedotef = tipotef;
    titulo->setText(QStringLiteral("Pagamento recebido"));
    gravatransacao();
    mostraefecha(QDialog::Accepted);
}

void Tfprocessatef::mostraefecha(int resultado)
{
    // The outcome stays a second on a screen that paints, the polls stopped and no key taken.
    tempo->stop();
    tempoconsulta->stop();
    pausanatela(1000, {}, this);
    if (!m_encerrado) fecha(resultado);
}

void Tfprocessatef::tempoTimer()
{
    tempo->stop();
    if (tipotef == poscontrole) {
        if (estornar) {
            desfaz();
            return;
        }
        if (!transacao({})) {
            // the operator who left the wait knows why it ended
            if (!m_interrompido) erro(mensagemfuncao);
            geral->tefconcluido = false;
            fecha(QDialog::Rejected);
            return;
        }
    }
    if (!geral->comandahdid.isEmpty() && !m_encerrado) tempoconsulta->start();
}

void Tfprocessatef::desfeito(const QString &texto)
{
    pnl_sai->hide();
    geral->tefconcluido = true;
    titulo->setText(texto);
    mostraefecha(QDialog::Accepted);
}

void Tfprocessatef::desfaz()
{
    // A charge never paid is cancelled, not reversed: the service reverses only a payment.
    const QString status = consultar();
    if (m_encerrado) return;
    if (status == QLatin1String("PROC_PAG")) {
        // a refusal shows its own message
        cancelacobranca();
        if (m_aceito) {
            desfeito(QStringLiteral("Cobrança cancelada na maquininha"));
            return;
        }
    } else if (status == QLatin1String("REJ_PAG") || status == QLatin1String("EST") ||
               status == QLatin1String("400")) {
        desfeito(QStringLiteral("Registro de estorno apagado"));
        return;
    } else if (!status.isEmpty()) {
        if (!transacao(QStringLiteral("estornar"))) erro(mensagemfuncao);
        if (!m_semservico && !m_encerrado) {
            tempoconsulta->start();
            return;
        }
    }
    // No answer, or the cancel refused: the charge stays pending for the caller to keep.
    if (!m_encerrado) fecha(QDialog::Rejected);
}

void Tfprocessatef::tempoconsultaTimer()
{
    tempoconsulta->stop();
    const QString status = consultar();
    if (!estornar) {
        if (status == QLatin1String("PROC_PAG")) {
            pnl_sai->hide();
        } else if (status == QLatin1String("REJ_PAG")) {
            pnl_sai->show();
            geral->tefconcluido = false;
            geral->nomedotef = tipotef;
            titulo->setText(QStringLiteral("Pagamento rejeitado"));
            apagapendente();
            mostraefecha(QDialog::Rejected);
        } else if (status == QLatin1String("CNC")) {
            pago();
        } else {
            geral->tefconcluido = false;
        }
    } else if (status == QLatin1String("PROC_PAG")) {
        // the terminal is working on it: no leaving now
        pnl_sai->hide();
    } else if (status == QLatin1String("EST")) {
        desfeito(QStringLiteral("Estorno efetuado com sucesso"));
    } else if (status == QLatin1String("400")) {
        desfeito(QStringLiteral("Registro de estorno apagado"));
    } else if (m_semservico && !m_saindo) {
        // A reversal the service stopped answering is left pending for its caller to keep,
        // instead of asking again without end.
        fecha(QDialog::Rejected);
    }
    if (m_encerrado) return;
    // The operator chose to leave while the poll was on its way.
    if (m_saindo) {
        bcancelarClick();
        if (m_encerrado) return;
    }
    tempoconsulta->start();
    mensagem2->setText("Status: " + status);
    if (estornar) titulo->setText(QStringLiteral("O Estorno já está na maquininha"));
}

void Tfprocessatef::bcancelarClick()
{
    m_saindo = false;
    tempo->stop();
    tempoconsulta->stop();
    // Left before its request went: there is no charge of this form to cancel (the charge id
    // at hand may still be the last sale's).
    if (!estornar && m_referencia.isEmpty()) {
        fecha(QDialog::Rejected);
        return;
    }
    // The charge's row is kept for the next start before anything is asked of the service:
    // whatever follows, the charge is never one the till forgets.
    if (!estornar) marcapendente();
    // A service that did not answer the last request is not waited for again: the operator
    // leaves now and the pending row sees to the charge.
    if (!m_semservico) {
        m_cancelando = true;
        // A charge the customer already paid is not cancelled behind the operator's back: it
        // is taken as paid.
        const QString status = consultar();
        if (!estornar && status == QLatin1String("CNC")) {
            m_cancelando = false;
            if (desmarcapendente()) {
                pago();
                return;
            }
            // Still marked, the next start would reverse a charge the sale took as paid: it
            // is cancelled now, as the operator asked, and the sale is not paid with it.
            erro("Erro ao gravar transação: " + ultimafalhagravacao());
            m_cancelando = true;
        }
        // The form always closes: a service that refuses the cancellation (its message
        // shown) or cannot be reached must not hold the till.
        if (!m_semservico) {
            cancelacobranca();
            if (m_aceito && !estornar) apagapendente();
        }
        m_cancelando = false;
    }
    fecha(QDialog::Rejected);
}

void Tfprocessatef::cancelacobranca()
{
    // The cancel's reply may name the charge anew; the charge at hand stays the one cancelled.
    const QString comanda = geral->comandahdid;
    transacao(QStringLiteral("delete"));
    geral->comandahdid = comanda;
}

void Tfprocessatef::marcapendente()
{
    if (geral->comandahdid.isEmpty()) return;
    if (marcaestornomaquininha(geral->comandahdid)) {
        m_naomarcada.clear();
        return;
    }
    gravalog("Erro ao marcar a transação " + geral->comandahdid +
             " para estorno: " + ultimafalhagravacao());
    m_naomarcada = geral->comandahdid;
}

bool Tfprocessatef::desmarcapendente()
{
    if (geral->comandahdid.isEmpty()) return true;
    const bool desmarcou = gravabanco("update tef set cancela=null where tipodotef=" +
                                      quoted(tipotef) + " and texto=" + quoted(geral->comandahdid));
    // Taken as paid, the charge is the sale's: no mark is wanted for it any more.
    if (desmarcou) m_naomarcada.clear();
    return desmarcou;
}

void Tfprocessatef::apagapendente()
{
    if (geral->comandahdid.isEmpty()) return;
    // Kept unmarked, the charge would count as the sale's card: marked, the next start asks the
    // service about it and lets it go.
    if (gravabanco("delete from tef where tipodotef=" + quoted(tipotef) +
                   " and texto=" + quoted(geral->comandahdid)))
        m_naomarcada.clear();
    else
        marcapendente();
}

namespace {

QString quantia(const Dataset &linha)
{
    const Money valor = linha.fieldByName(QStringLiteral("valor")).asMoney();
    return valor.isZero() ? QString() : " DE R$ " + valor.format(2, true);
}

// A charge request whose answer never came, while none is on its way: the service knows the
// charge only by the id that answer carried, so it cannot be asked about. The operator checks
// the terminal itself; the row goes only once the operator confirms it shows no such charge,
// with an audit line naming who did.
bool pedidosemresposta(const Dataset &linha, bool guarda)
{
    const QString referencia = linha.fieldByName(QStringLiteral("nsu")).asString().trimmed();
    const QString valor = quantia(linha);
    const QString onde = " where tipodotef=" + quoted(pospedido) + " and nsu=" + quoted(referencia);
    // An answer that came since the rows were read named the charge: it is no longer the
    // operator's to settle.
    try {
        Dataset ainda(&geral->conexao);
        ainda.open("select count(*) from tef" + onde);
        if (ainda.field(0).asInteger() == 0) return false;
    } catch (const std::exception &) {
        return false;
    }
    if (pedidomaquininhanoar(referencia)) {
        aviso("O PEDIDO" + valor +
              " À MAQUININHA AINDA AGUARDA A RESPOSTA DO SERVIÇO: ELE FICA PENDENTE E SERÁ "
              "CANCELADO NO PRÓXIMO F5 OU NO FECHAMENTO DO CAIXA");
        return false;
    }
    const QDate data = linha.fieldByName(QStringLiteral("data")).asDate();
    const QString quando =
        (data.isValid() ? " EM " + data.toString(QStringLiteral("dd/MM/yyyy")) : QString()) +
        " ÀS " + esquerda(linha.fieldByName(QStringLiteral("hora")).asString().trimmed(), 5);
    aviso("O PEDIDO" + valor + " ENVIADO À MAQUININHA" + quando +
          " FICOU SEM RESPOSTA E NÃO PODE SER CONSULTADO NO SERVIÇO.\rA MAQUININHA PODE TER "
          "ESSA COBRANÇA: SE TIVER, CANCELE-A NA PRÓPRIA MAQUININHA");
    if (!confirma("CONFIRMA QUE A MAQUININHA NÃO TEM NENHUMA COBRANÇA" + valor + " EM ABERTO? ",
                  310)) {
        if (guarda)
            aviso(QStringLiteral("O PEDIDO FICA PENDENTE E SERÁ VERIFICADO NOVAMENTE NO PRÓXIMO "
                                 "F5 E NO FECHAMENTO DO CAIXA"));
        return false;
    }
    if (!gravaauditoria("CONFIRMOU QUE A MAQUININHA NÃO TEM A COBRANÇA" + valor + " DO PEDIDO " +
                        referencia + quando + " QUE FICOU SEM RESPOSTA") ||
        !gravabanco("delete from tef" + onde)) {
        erro("Erro ao gravar a confirmação do pedido à maquininha: " + ultimafalhagravacao());
        return false;
    }
    return true;
}

} // namespace

ResultadoGravacao marcaestornomaquininha(const QString &texto)
{
    return gravabanco("update tef set cancela=" + quoted(sim) + " where tipodotef=" +
                      quoted(poscontrole) + " and texto=" + quoted(texto));
}

bool verificatefpendente(bool guarda, bool *lida, QStringList *ficaram)
{
    if (lida) *lida = true;
    if (!geral) return true;
    Dataset pendentes(&geral->conexao);
    try {
        // With no sale on the screen, a recorded sale the till is still open over keeps its
        // charges: they are its payment (those marked are not, nor the requests never
        // answered).
        const QString dagravada =
            guarda && vendagravadaemaberto() != 0
                ? " and (tipodotef=" + quoted(pospedido) + " or coalesce(cancela," + quoted({}) +
                      ")=" + quoted(sim) + ")"
                : QString();
        pendentes.open("select tipodotef,texto,valor,tipocartao,nsu,data,hora from tef where "
                       "tipodotef in (" +
                       quoted(poscontrole) + "," + quoted(pospedido) +
                       ") and coalesce(codloja,1)=" + QString::number(geral->codigogeraldaloja) +
                       dagravada);
    } catch (const std::exception &e) {
        // Unread, a charge may still be on the terminal: the caller must not go on as if none
        // were, and whatever row there is stays for the next start.
        gravalog("verificatefpendente: " + textoerro(e));
        erro("Não foi possível verificar as transações pendentes da maquininha: " + textoerro(e));
        if (lida) *lida = false;
        return false;
    }
    if (pendentes.isEmpty()) return true;
    const int n = pendentes.recordCount();
    bool resolvidas = true;
    int ordem = 1;
    // One attempt each: a charge the service cannot undo now is told and kept, never asked
    // for again and again while the store waits to sell.
    for (pendentes.first(); !pendentes.eof(); pendentes.next(), ++ordem) {
        aviso("A última operação tef não foi finalizada, vou estornar a transação nº " +
              QString::number(ordem) + "/" + QString::number(n));
        geral->tefconcluido = false;
        if (pendentes.fieldByName(QStringLiteral("tipodotef")).asString() == pospedido) {
            if (!pedidosemresposta(pendentes, guarda)) resolvidas = false;
            continue;
        }
        const QString texto = pendentes.fieldByName(QStringLiteral("texto")).asString();
        try {
            Tfprocessatef form;
            form.ativatempo = true;
            form.tvalor = pendentes.fieldByName(QStringLiteral("valor")).asMoney();
            form.tipotef = poscontrole;
            form.tipocartao = pendentes.fieldByName(QStringLiteral("tipocartao")).asString();
            geral->comandahdid = texto;
            form.estornar = true;
            mostramodal(form);
            // Left, the row is reversed again at the next start, which the service answers;
            // meanwhile it reads as a charge still taken, so the caller that goes by the rows
            // is given it, and any other is told.
            if (geral->tefconcluido &&
                !gravabanco("delete from tef where texto=" + quoted(texto))) {
                gravalog("Transação " + texto + " estornada: " + ultimafalhagravacao());
                if (ficaram)
                    *ficaram << texto;
                else
                    erro("A transação da maquininha foi estornada, mas o seu registro não pôde "
                         "ser apagado: " +
                         ultimafalhagravacao());
            }
        } catch (const std::exception &e) {
            geral->tefconcluido = false;
            mensagem(poscontrole,
                     "Erro ao cancelar Veduz ORU POS CONTROLE: " + nomeclasse(e) +
                         " Erro: " + textoerro(e),
                     QStringLiteral("AVISO"), 310);
        }
        if (geral->tefconcluido) continue;
        resolvidas = false;
        if (!guarda) {
            aviso(QStringLiteral("A TRANSAÇÃO DA MAQUININHA NÃO FOI ESTORNADA"));
            continue;
        }
        // Marked, the row outlives the sale screens until a start or a cash closing undoes it.
        // Unmarked, the next sale screen's opening would drop it: the caller opens none.
        const bool marcada = marcaestornomaquininha(texto);
        if (!marcada)
            gravalog("Erro ao marcar a transação " + texto +
                     " para estorno: " + ultimafalhagravacao());
        aviso(QStringLiteral("A TRANSAÇÃO DA MAQUININHA NÃO FOI ESTORNADA AGORA: ELA FICA "
                             "PENDENTE E SERÁ TENTADA NOVAMENTE NO PRÓXIMO F5 E NO FECHAMENTO DO "
                             "CAIXA"));
        if (!marcada) {
            erro("A transação da maquininha não pôde ser marcada para estorno: " +
                 ultimafalhagravacao() +
                 "\rAs vendas só podem começar depois que ela for estornada ou marcada");
            if (lida) *lida = false;
        }
    }
    return resolvidas;
}
