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
#include "unitintegra.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTime>
#include <QTimer>
#include <memory>

Tfprocessatef *fprocessatef = nullptr;

namespace {

using Json = nlohmann::ordered_json;

const QString poscontrole = QStringLiteral("POS CONTROLE");
// A charge asked for whose answer has not come: its row names the request by its reference
// (nsu) until the service names the charge.
const QString pospedido = QStringLiteral("POS CONTROLE PEDIDO");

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

// A reference of the till's own for one charge request, unique enough to find it among the
// store's requests: the time in base 36 and a random tail (at most 20 characters).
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

} // namespace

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

void Tfprocessatef::envia(const nlohmann::ordered_json &corpo)
{
    // The reply's rows replace those of the last request, or none are left.
    FDMemTable1.close();
    // The request goes beside the screen, which keeps painting and counting the seconds; the
    // call has copies of all it needs, since the operator may leave it behind.
    auto linhas = std::make_shared<Dataset>(nullptr, QStringLiteral("resposta"));
    auto resposta = std::make_shared<QString>();
    const QString url = geral->urlapitef + "transacao";
    const QString token = tokenapitef;
    const OpcoesChamada opcoes = opcoesservico();
    EsperaPar espera;
    espera.texto = QStringLiteral("Aguardando o serviço da maquininha");
    espera.limitems = 35000;
    espera.janela = this;
    espera.rotulo = mensagem2;
    if (tipotef == poscontrole)
        espera.desiste = [this] {
            if (m_saindo) return false;
            m_saindo = perguntasaida();
            return m_saindo;
        };
    const FimEspera fim = esperapar(espera, [=](const std::atomic<bool> &parar) {
        OpcoesChamada o = opcoes;
        o.interrompe = &parar;
        *resposta = chamarotadados(*linhas, url, corpo, token, QStringLiteral("post"),
                                   QStringLiteral("detalhe"), QStringLiteral("apitef"), o);
    });
    mensagem2->clear();
    if (fim == FimEspera::Pronta) {
        m_resposta = *resposta;
        if (linhas->active()) FDMemTable1.copiaDe(*linhas);
        return;
    }
    m_resposta = fim == FimEspera::Desistiu
                     ? QStringLiteral("Operação com a maquininha interrompida pelo operador")
                     : QStringLiteral("O serviço da maquininha não respondeu a tempo");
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
            // stopped waiting (or died) is found at the next start by this reference.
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
            corpo["referencia"] = txt(m_referencia);
        }
        envia(corpo);
        const auto [codigo, mensagem] = leretornoplataforma(m_resposta);
        m_aceito = codigo == QLatin1String("2");
        if (m_aceito) {
            if (!estorno) geral->comandahdid = textoreply(QStringLiteral("comandaconsulta"));
        } else if (!estorno) {
            erro(mensagem.isEmpty() ? m_resposta : mensagem);
        }
        // The charge named: its row takes the service's name for it. A clear refusal created
        // nothing; any other outcome (no answer, garbage, no name) leaves the request's row for
        // the next start to settle with the service.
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
                      "texto,nsu) values(" +
                      QString::number(geral->codigogeraldaloja) + "," + quoted(pospedido) + "," +
                      quoted(datasql(geral->datahoje)) + "," +
                      quoted(QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))) + "," +
                      quoted(tipodocartao()) + "," + quoted({}) + "," + quoted({}) + "," +
                      quoted(m_referencia) + ")");
}

void Tfprocessatef::apagapedido()
{
    gravabanco("delete from tef where tipodotef=" + quoted(pospedido) +
               " and nsu=" + quoted(m_referencia));
}

bool Tfprocessatef::gravapendente()
{
    return gravabanco("update tef set tipodotef=" + quoted(tipotef) +
                      ",texto=" + quoted(geral->comandahdid) +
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
        if (!transacao(estornar ? QStringLiteral("estornar") : QString())) {
            erro(mensagemfuncao);
            if (!estornar) {
                geral->tefconcluido = false;
                fecha(QDialog::Rejected);
                return;
            }
        }
    }
    if (!geral->comandahdid.isEmpty() && !m_encerrado) tempoconsulta->start();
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
    } else {
        const auto concluido = [&](const QString &texto) {
            pnl_sai->hide();
            geral->tefconcluido = true;
            titulo->setText(texto);
            mostraefecha(QDialog::Accepted);
        };
        if (status == QLatin1String("EST"))
            concluido(QStringLiteral("Estorno efetuado com sucesso"));
        else if (status == QLatin1String("400"))
            concluido(QStringLiteral("Registro de estorno apagado"));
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
    tempoconsulta->stop();
    // A charge the customer already paid is not cancelled behind the operator's back: it is
    // taken as paid.
    const QString status = consultar();
    if (!estornar && status == QLatin1String("CNC")) {
        pago();
        return;
    }
    // The form always closes: a service that refuses the cancellation (its message shown) or
    // cannot be reached must not hold the till. The charge keeps its row, marked so that the
    // sale's close leaves it, and the next start reverses it as for an interrupted sale.
    if (!transacao(QStringLiteral("delete"))) erro(mensagemfuncao);
    if (!estornar) {
        if (m_aceito)
            apagapendente();
        else
            marcapendente();
    }
    fecha(QDialog::Rejected);
}

void Tfprocessatef::marcapendente()
{
    if (geral->comandahdid.isEmpty()) return;
    if (!gravabanco("update tef set cancela=" + quoted(QStringLiteral("SIM")) +
                    " where tipodotef=" + quoted(tipotef) +
                    " and texto=" + quoted(geral->comandahdid)))
        gravalog("Erro ao marcar a transação " + geral->comandahdid +
                 " para estorno: " + ultimafalhagravacao());
}

void Tfprocessatef::apagapendente()
{
    if (geral->comandahdid.isEmpty()) return;
    gravabanco("delete from tef where tipodotef=" + quoted(tipotef) +
               " and texto=" + quoted(geral->comandahdid));
}

namespace {

enum class Pedido { Criado, Inexistente, Incerto };

// Asks the service what became of the charge request of that reference: the charge it made
// (its id in `comanda`), none, or no clear answer yet.
Pedido localizapedido(const QString &referencia, QString &comanda)
{
    Json corpo;
    corpo["tiporota"] = "consultar";
    corpo["referencia"] = txt(referencia);
    corpo["cnpj"] = txt(cnpjloja());
    corpo["nometef"] = txt(poscontrole);
    auto linhas = std::make_shared<Dataset>(nullptr, QStringLiteral("pedido"));
    auto texto = std::make_shared<QString>();
    const QString url = geral->urlapitef + "transacao";
    const QString token = tokenapitefloja();
    const OpcoesChamada opcoes = opcoesservico();
    EsperaPar espera;
    espera.texto = QStringLiteral("Consultando o serviço da maquininha");
    espera.limitems = 35000;
    // what a call left behind still writes is not read
    const QString resposta =
        esperapar(espera,
                  [=](const std::atomic<bool> &parar) {
                      OpcoesChamada o = opcoes;
                      o.interrompe = &parar;
                      *texto =
                          chamarotadados(*linhas, url, corpo, token, QStringLiteral("post"),
                                         QStringLiteral("detalhe"), QStringLiteral("apitef"), o);
                  }) == FimEspera::Pronta
            ? *texto
            : QStringLiteral("O serviço da maquininha não respondeu a tempo");
    const RetornoPlataforma retorno = leretornoplataforma(resposta);
    if (retorno.sucesso()) {
        if (linhas->active() && !linhas->isEmpty() &&
            linhas->hasField(QStringLiteral("comandaconsulta")))
            comanda = linhas->fieldByName(QStringLiteral("comandaconsulta")).asString().trimmed();
        return comanda.isEmpty() ? Pedido::Incerto : Pedido::Criado;
    }
    if (!retorno.codmensagem.isEmpty() &&
        retorno.mensagem.toLower().contains(QStringLiteral("400 - pedido não encontrado")))
        return Pedido::Inexistente;
    gravalog("Pedido " + referencia + " à maquininha sem resposta clara: " + resposta);
    return Pedido::Incerto;
}

} // namespace

bool verificatefpendente()
{
    if (!geral) return true;
    Dataset pendentes(&geral->conexao);
    try {
        pendentes.open("select tipodotef,texto,valor,tipocartao,nsu from tef where tipodotef in (" +
                       quoted(poscontrole) + "," + quoted(pospedido) +
                       ") and coalesce(codloja,1)=" + QString::number(geral->codigogeraldaloja));
    } catch (const std::exception &) {
        return true;
    }
    if (pendentes.isEmpty()) return true;
    const int n = pendentes.recordCount();
    int tentativa = 1;
    pendentes.first();
    while (!pendentes.eof()) {
        aviso("A última operação tef não foi finalizada, vou estornar a transação nº " +
              QString::number(tentativa) + "/" + QString::number(n));
        geral->tefconcluido = false;
        bool reverte = true;
        QString texto = pendentes.fieldByName(QStringLiteral("texto")).asString();
        if (pendentes.fieldByName(QStringLiteral("tipodotef")).asString() == pospedido) {
            // A request never answered: the charge the service made of it, if any, is
            // reversed like any other.
            const QString referencia = pendentes.fieldByName(QStringLiteral("nsu")).asString();
            QString comanda;
            const QString onde =
                " where tipodotef=" + quoted(pospedido) + " and nsu=" + quoted(referencia);
            switch (localizapedido(referencia, comanda)) {
            case Pedido::Criado:
                reverte = gravabanco("update tef set tipodotef=" + quoted(poscontrole) +
                                     ",texto=" + quoted(comanda) + onde);
                texto = comanda;
                break;
            case Pedido::Inexistente:
                geral->tefconcluido = gravabanco("delete from tef" + onde);
                reverte = false;
                break;
            case Pedido::Incerto:
                reverte = false;
                break;
            }
        }
        if (reverte) {
            try {
                Tfprocessatef form;
                form.ativatempo = true;
                form.tvalor = pendentes.fieldByName(QStringLiteral("valor")).asMoney();
                form.tipotef = poscontrole;
                form.tipocartao = pendentes.fieldByName(QStringLiteral("tipocartao")).asString();
                geral->comandahdid = texto;
                form.estornar = true;
                mostramodal(form);
                if (geral->tefconcluido)
                    gravabanco("delete from tef where texto=" + quoted(geral->comandahdid));
            } catch (const std::exception &e) {
                mensagem(poscontrole,
                         "Erro ao cancelar Veduz ORU POS CONTROLE: " + nomeclasse(e) +
                             " Erro: " + textoerro(e),
                         QStringLiteral("AVISO"), 310);
            }
        }
        ++tentativa;
        if (geral->tefconcluido) {
            pendentes.next();
            continue;
        }
        // The service cannot reverse it now: the operator may stop and try at the next start.
        if (!confirma(QStringLiteral("O estorno da transação não foi concluído. Deseja tentar "
                                     "novamente? "),
                      310))
            return false;
    }
    return true;
}
