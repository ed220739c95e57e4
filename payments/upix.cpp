#include "upix.h"

#include "core/calendario.h"
#include "core/dataset.h"
#include "core/dialogos.h"
#include "core/dispositivos.h"
#include "core/documentos.h"
#include "core/erros.h"
#include "core/esperapar.h"
#include "core/gravacao.h"
#include "core/inifile.h"
#include "core/layout.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/paths.h"
#include "core/pausa.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "core/widgets/speedbutton.h"
#include "platform/pix/brcode.h"
#include "platform/portaserial/portaserial.h"
#include "platform/printer/servicoimpressao.h"
#include "provedorespix.h"
#include "safe2pay.h"

#include <QApplication>
#include <QBoxLayout>
#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QScopeGuard>
#include <QTimer>

Tfpix *fpix = nullptr;

namespace {

const QString recebidotexto = QStringLiteral("PIX RECEBIDO");
const QString devolvidotexto = QStringLiteral("PIX DEVOLVIDO");
const QString canceladotexto = QStringLiteral("PIX CANCELADO");
const QString semconexao =
    QStringLiteral("Possivelmente você está sem internet ou seu banco está offline:  ");

AbridorEndereco &abridor()
{
    static AbridorEndereco a;
    return a;
}

// The amount as the PIX API takes it: "12.50".
QString valorpix(Money valor)
{
    return valor.format(2, false).replace(',', '.');
}

QByteArray learquivo(const QString &nome)
{
    QFile f(caminho(nome));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(("Não foi possível ler " + nome + ": " + f.errorString())
                                     .toStdString());
    return f.readAll();
}

void cor(QLabel *painel, const QColor &c)
{
    painel->setAutoFillBackground(true);
    QPalette p = painel->palette();
    p.setColor(QPalette::Window, c);
    painel->setPalette(p);
}

bool pago(pix::StatusCobranca s)
{
    return s == pix::StatusCobranca::Concluida;
}

bool removida(pix::StatusCobranca s)
{
    return s == pix::StatusCobranca::RemovidaPeloPsp ||
           s == pix::StatusCobranca::RemovidaPeloUsuarioRecebedor;
}

} // namespace

AbridorEndereco defineabridorendereco(AbridorEndereco novo)
{
    AbridorEndereco antigo = abridor();
    abridor() = std::move(novo);
    return antigo;
}

Tfpix::Tfpix(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fpix"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(620, 640);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 12);
    titulo = barratitulo(this, QStringLiteral("Recebimento via PIX"));
    raiz->addWidget(titulo);

    auto *topo = new QHBoxLayout;
    topo->setContentsMargins(16, 4, 16, 4);
    image1 = new QLabel(this);
    image1->setFixedSize(64, 64);
    image1->setScaledContents(true);
    topo->addWidget(image1);
    lvalor = new QLabel(this);
    lvalor->setFont(fontetela("Segoe UI", 28, true));
    lvalor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    topo->addWidget(lvalor, 1);
    raiz->addLayout(topo);

    pnFluxoStatus = new QLabel(QStringLiteral("VENDENDO"), this);
    pnFluxoStatus->setAlignment(Qt::AlignCenter);
    pnFluxoStatus->setWordWrap(true);
    pnFluxoStatus->setFont(fontetela("Segoe UI", 18, true));
    raiz->addWidget(pnFluxoStatus);

    auto *instrucao = new QHBoxLayout;
    instrucao->setContentsMargins(16, 0, 16, 0);
    mensagem2 = new QLabel(this);
    mensagem2->setWordWrap(true);
    instrucao->addWidget(mensagem2, 1);
    lcontador = new QLabel(this);
    lcontador->setStyleSheet(QStringLiteral("color: red"));
    lcontador->hide();
    instrucao->addWidget(lcontador);
    raiz->addLayout(instrucao);

    imFluxoQRCode = new QLabel(this);
    imFluxoQRCode->setAlignment(Qt::AlignCenter);
    imFluxoQRCode->setMinimumHeight(260);
    raiz->addWidget(imFluxoQRCode, 1);

    auto *copia = new QHBoxLayout;
    copia->setContentsMargins(16, 0, 16, 0);
    edFluxoCopiaECola = new QLineEdit(this);
    edFluxoCopiaECola->setReadOnly(true);
    copia->addWidget(edFluxoCopiaECola, 1);
    copia->addWidget(painelbotao(this, visual::azul, btFluxoCopiaECola, QStringLiteral("Copiar")));
    raiz->addLayout(copia);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setMaximumHeight(90);
    Memo1->hide();
    raiz->addWidget(Memo1);

    pnl_telefone = new QFrame(this);
    auto *fone = new QHBoxLayout(pnl_telefone);
    tddd = new QLineEdit(pnl_telefone);
    tddd->setInputMask(QStringLiteral("\\(99\\);_"));
    tddd->setMaximumWidth(60);
    tfone = new QLineEdit(pnl_telefone);
    tfone->setMaxLength(10);
    fone->addWidget(tddd);
    fone->addWidget(tfone, 1);
    fone->addWidget(painelbotao(this, visual::verde, benviar, QStringLiteral("Enviar")));
    pnl_telefone->hide();
    raiz->addWidget(pnl_telefone);

    auto *botoes = new QHBoxLayout;
    botoes->setContentsMargins(16, 0, 16, 0);
    botoes->addWidget(painelbotao(this, visual::verde, bgerar, QStringLiteral("&Gerar")), 1);
    pnl_imprimir = painelbotao(this, visual::azul, bimprimir, QStringLiteral("&Imprimir QRCODE"));
    pnl_compartilhar =
        painelbotao(this, visual::azul, bcompartilhar, QStringLiteral("&Compartilhar"));
    pnl_imprimir->hide();
    pnl_compartilhar->hide();
    botoes->addWidget(pnl_imprimir, 1);
    botoes->addWidget(pnl_compartilhar, 1);
    botoes->addWidget(painelbotao(this, visual::cinza, bcancelar, QStringLiteral("Cancelar")), 1);
    raiz->addLayout(botoes);

    const auto umavez = [this](int ms) {
        auto *t = new QTimer(this);
        t->setSingleShot(true);
        t->setProperty("ms", ms);
        return t;
    };
    tmConsultarPagto = umavez(5000);
    tempoinicio = umavez(100);
    tempoestorno = umavez(200);
    tempogetsafe2pay = umavez(200);
    connect(tmConsultarPagto, &QTimer::timeout, this, &Tfpix::tmConsultarPagtoTimer);
    connect(tempoinicio, &QTimer::timeout, this, &Tfpix::tempoinicioTimer);
    connect(tempoestorno, &QTimer::timeout, this, &Tfpix::tempoestornoTimer);
    connect(tempogetsafe2pay, &QTimer::timeout, this, &Tfpix::tempogetsafe2payTimer);
    connect(bgerar, &QPushButton::clicked, this, &Tfpix::bgerarClick);
    connect(bcancelar, &QPushButton::clicked, this, &Tfpix::bcancelarClick);
    connect(bimprimir, &QPushButton::clicked, this, &Tfpix::bimprimirClick);
    connect(btFluxoCopiaECola, &QPushButton::clicked, this, &Tfpix::btFluxoCopiaEColaClick);
    connect(bcompartilhar, &QPushButton::clicked, this, &Tfpix::bcompartilharClick);
    connect(benviar, &QPushButton::clicked, this, &Tfpix::benviarClick);
    connect(tddd, &QLineEdit::textChanged, this, &Tfpix::tdddChange);
    connect(tfone, &QLineEdit::editingFinished, this, &Tfpix::tfoneExit);

}

Tfpix::~Tfpix()
{
    if (fpix == this) fpix = nullptr;
}

void Tfpix::arma(QTimer *timer, int ms)
{
    timer->setProperty("ms", ms);
    timer->start(intervalotill(ms));
}

void Tfpix::done(int resultado)
{
    // A charge whose code showed and that is neither received nor cancelled (the operator left
    // a wait on the provider) may still be paid: the next start revises it or gives it back.
    if (!m_encerrado && !m_cobrancaaberta.isEmpty()) marca(m_cobrancaaberta, statuspixpendente);
    m_encerrado = true;
    for (QTimer *t : {tmConsultarPagto, tempoinicio, tempoestorno, tempogetsafe2pay})
        t->stop();
    QDialog::done(resultado);
    // As the form frees itself on closing: every use gets a fresh one.
    if (fpix == this) {
        fpix = nullptr;
        deleteLater();
    }
}

void Tfpix::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    centralizaform(*this);
    FormShow();
}

void Tfpix::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        bcancelarClick();
        return;
    }
    if (e->key() == Qt::Key_F4 && (e->modifiers() & Qt::AltModifier)) return;
    QDialog::keyPressEvent(e);
}

void Tfpix::closeEvent(QCloseEvent *e)
{
    // No border icons: only the form's own flow closes it.
    if (!m_encerrado) e->ignore();
}

pix::Recebedor Tfpix::recebedor() const
{
    return {tnomerecebedor, tcidaderecebedor, tceprecebedor};
}

void Tfpix::preencheforma(const Dataset &forma)
{
    const auto campo = [](const Dataset &d, const char *nome) {
        return d.active() && !d.isEmpty() && d.hasField(QLatin1String(nome))
                   ? d.fieldByName(QLatin1String(nome)).asString()
                   : QString();
    };
    const Dataset &loja = geral->clientlojas;
    tarquivolog = QStringLiteral("c:\\duvela\\logpix.txt");
    tcodtipo = campo(forma, "codigo").toInt();
    tnometipo = campo(forma, "tipo");
    tnomerecebedor = campo(loja, "nome");
    tceprecebedor = campo(loja, "cep");
    tcidaderecebedor = campo(loja, "cidade");
    tufrecebedor = campo(loja, "uf");
    const QString psp = campo(forma, "psppix");
    tnomepsp = psp.toUpper();
    tchavepix = campo(forma, "chavepix");
    tclientid = campo(forma, "clientid");
    tsecretkey = campo(forma, "secretkey");
    taccesskey = campo(forma, "accesskey");
    textochaveprivada = campo(forma, "chaveprivada");
    textoarquivocertificado = campo(forma, "arquivocertificado");
    tcaminhocertificado = campo(forma, "caminhocertificado");
    tsenhacertificado = campo(forma, "senhacertificado");
    tcaminhocertificado1 = campo(forma, "caminhocertificado1");
    tcaminhocertificado2 = campo(forma, "caminhocertificado2");
    tversaopix = campo(forma, "versaopix");
    safe2pay = psp.trimmed().toUpper() == QLatin1String("SAFE2PAY");
}

// ---- showing ----

void Tfpix::FormShow()
{
    if (m_mostrado) return;
    m_mostrado = true;
    if (!safe2pay) {
        try {
            tchaveprivada = textochaveprivada.trimmed().isEmpty() ? QByteArray()
                                                                  : textochaveprivada.toUtf8();
            tarquivocertificado = textoarquivocertificado.trimmed().isEmpty()
                                      ? QByteArray()
                                      : textoarquivocertificado.toUtf8();
            if (!tcaminhocertificado1.trimmed().isEmpty() && existe(tcaminhocertificado1))
                tchaveprivada = learquivo(tcaminhocertificado1);
            if (!tcaminhocertificado2.trimmed().isEmpty() && existe(tcaminhocertificado2))
                tarquivocertificado = learquivo(tcaminhocertificado2);
            // A PEM text pasted into the method often loses its last line break, which the
            // TLS library demands.
            for (QByteArray *pem : {&tchaveprivada, &tarquivocertificado})
                if (!pem->isEmpty() && !pem->endsWith('\n')) pem->append('\n');
        } catch (const std::exception &e) {
            erro("1) Erro ao configurar variáveis: " + textoerro(e));
            return;
        }
    }
    lvalor->setText(tvalor.format(2, true));
    const QString logo = caminho(QStringLiteral("c:\\duvela\\imagens\\g28.png"));
    if (QFile::exists(logo)) {
        QPixmap p;
        if (p.load(logo))
            image1->setPixmap(p);
        else
            erro(QStringLiteral("Erro ao capturar imagem: não foi possível ler ") + logo);
    }
    if (!ativaestorno && ativatempo) arma(tempoinicio, 100);
    if (ativaestorno) arma(tempoestorno, 200);
}

void Tfpix::tempoinicioTimer()
{
    tempoinicio->stop();
    bgerarClick();
}

// ---- configuration ----

void Tfpix::LerConfiguracao()
{
    DadosPsp d;
    d.nome = tnomepsp;
    d.chavepix = tchavepix;
    d.clientid = tclientid;
    d.secretkey = tsecretkey;
    d.accesskey = taccesskey;
    d.chaveprivada = tchaveprivada;
    d.certificado = tarquivocertificado;
    d.caminhopfx = tcaminhocertificado;
    d.senhapfx = tsenhacertificado;
    d.versaopix = tversaopix;
    m_psp = criaprovedorpix(d);
    if (!tarquivolog.trimmed().isEmpty()) m_psp->arquivoLog = caminho(tarquivolog.trimmed());
}

// ---- the charge ----

bool Tfpix::gravacobranca(const QString &id, const QString &status)
{
    if (tnumerovorc <= 0) return true;
    const QString sql =
        "insert into tipovorc(numero,codtipo,nometipo,data,valorpago,codloja,idpix,statuspix) "
        "values(" +
        QString::number(tnumerovorc) + "," + QString::number(tcodtipo) + "," +
        quoted(tnometipo.left(40)) + "," + quoted(datasql(diadocalendario())) + "," +
        valorsql(tvalor) + "," + QString::number(geral->codigogeraldaloja) + "," + quoted(id) +
        "," + (status.isEmpty() ? QStringLiteral("null") : quoted(status)) + ")";
    if (gravabanco(sql)) return true;
    m_erro = ultimafalhagravacao();
    gravalog("Erro ao registrar a cobrança PIX " + id + ": " + m_erro);
    return false;
}

// By value: the id may be m_cobrancaaberta itself, which the mark clears.
void Tfpix::marca(const QString id, const QString &status)
{
    if (id.isEmpty()) return;
    if (id == m_cobrancaaberta) m_cobrancaaberta.clear();
    if (!gravabanco("update tipovorc set statuspix=" + quoted(status) + " where idpix=" +
                    quoted(id))) {
        gravalog("Erro ao marcar a cobrança PIX " + id + " " + status + ": " +
                 ultimafalhagravacao());
        if (status == statuspixpendente && !m_naomarcadas.contains(id)) m_naomarcadas << id;
    }
}

ResultadoGravacao marcapixpendente(const QString &id)
{
    return gravabanco("update tipovorc set statuspix=" + quoted(statuspixpendente) +
                      " where idpix=" + quoted(id) + " and coalesce(statuspix," + quoted({}) +
                      ") in (" + quoted({}) + "," + quoted(recebidotexto) + ")");
}

FimEspera
Tfpix::aolado(int limitems, bool podesair, std::function<void(const std::atomic<bool> &)> chamada)
{
    EsperaPar espera;
    espera.texto = QStringLiteral("Aguardando o PSP");
    espera.limitems = limitems;
    espera.janela = this;
    if (podesair)
        espera.desiste = [this] {
            if (m_saindo) return false;
            m_saindo = confirma(QStringLiteral("Deseja realmente Cancelar a Cobrança?"), 310);
            return m_saindo;
        };
    return esperapar(espera, std::move(chamada));
}

QString Tfpix::situacaosafe2pay(const QString &id)
{
    auto situacao = std::make_shared<QString>();
    const QString chave = tclientid;
    if (aolado(limitesafe2pay, false, [situacao, chave, id](const std::atomic<bool> &) {
            *situacao = verificapagamentosafe2pay(chave, id);
        }) != FimEspera::Pronta)
        return QStringLiteral("O safe2pay não respondeu a tempo");
    return *situacao;
}

bool Tfpix::cancelagateway(const QString &id, QString &falha)
{
    auto ok = std::make_shared<bool>(false);
    auto motivo = std::make_shared<QString>();
    const QString chave = tclientid;
    if (aolado(limitesafe2pay, false, [ok, motivo, chave, id](const std::atomic<bool> &) {
            *ok = cancelapixsafe2pay(chave, id, *motivo);
        }) != FimEspera::Pronta) {
        falha = QStringLiteral("O safe2pay não respondeu a tempo");
        return false;
    }
    falha = *motivo;
    return *ok;
}

bool Tfpix::chamapsp(const std::function<bool(pix::ProvedorPix &)> &chamada)
{
    m_problema = {};
    if (!m_psp) return false;
    const std::shared_ptr<pix::ProvedorPix> psp = m_psp;
    auto ok = std::make_shared<bool>(false);
    auto problema = std::make_shared<pix::Problema>();
    const FimEspera fim = aolado(psp->tempoMs + 5000, true,
                                 [psp, ok, problema, chamada](const std::atomic<bool> &parar) {
                                     psp->interrompe = &parar;
                                     *ok = chamada(*psp);
                                     psp->interrompe = nullptr;
                                     *problema = psp->problema();
                                 });
    if (fim == FimEspera::Pronta) {
        m_problema = *problema;
        return *ok;
    }
    // The provider stays with the call left behind; the form goes on with one of its own.
    m_psp.reset();
    try {
        LerConfiguracao();
    } catch (const std::exception &) {
    }
    m_problema.titulo = fim == FimEspera::Desistiu
                            ? QStringLiteral("Operação interrompida pelo operador")
                            : QStringLiteral("Tempo esgotado");
    m_problema.detalhe = fim == FimEspera::Desistiu
                             ? QStringLiteral("O operador deixou a espera pelo PSP")
                             : QStringLiteral("O PSP não respondeu a tempo");
    m_problema.json = (m_problema.titulo + ": " + m_problema.detalhe).toUtf8();
    // the request was under way: the provider may still act on it
    m_problema.enviado = true;
    if (fim == FimEspera::Desistiu) {
        tmConsultarPagto->stop();
        // the form leaves once the step that waited is over
        QTimer::singleShot(0, this, [this] {
            if (!m_encerrado) done(0);
        });
    }
    return false;
}

void Tfpix::mostracodigo(const QString &codigo)
{
    const QImage qr = pix::pintaqrcode(codigo, 4);
    if (qr.isNull())
        throw std::runtime_error("o código PIX recebido não cabe num QR Code (" +
                                 std::to_string(codigo.size()) + " caracteres)");
    edFluxoCopiaECola->setText(codigo);
    imFluxoQRCode->setPixmap(QPixmap::fromImage(qr));
}

void Tfpix::bgerarClick()
{
    // One charge per form: a second press (or the start's own) while one is being made or
    // exists would make another.
    if (!bgerar->isEnabled()) return;
    if (!safe2pay) {
        try {
            LerConfiguracao();
        } catch (const std::exception &e) {
            aviso("3) Erro ao configurar variáveis: " + textoerro(e));
            return;
        }
    }
    try {
        if (!tnomecliente.isEmpty() && tcpfcnpj.trimmed().isEmpty()) {
            aviso(QStringLiteral("Informe o Documento (CPF ou CNPJ)"));
            return;
        }
        lvalor->setText(tvalor.format(2, true));
    } catch (const std::exception &e) {
        erro("1) Erro ao gerar PIX! " + semconexao + textoerro(e));
        done(0);
        return;
    }
    if (ativaestorno) return;
    bgerar->setEnabled(false);
    if (safe2pay) {
        criapixsafe2pay();
        return;
    }
    try {
        criacobranca();
    } catch (const std::exception &e) {
        // A charge the customer cannot be shown is not left payable behind the closed form: the
        // provider is asked beside the screen, as for every call; one it could not revise now
        // waits for the next start.
        if (!fFluxoDados.TxID.isEmpty()) {
            const QString txid = fFluxoDados.TxID;
            const bool revisada = chamapsp([txid](pix::ProvedorPix &p) {
                pix::Cobranca removida;
                return p.revisacobranca(txid, removida);
            });
            marca(txid, revisada ? canceladotexto : statuspixpendente);
        }
        erro("2) Erro ao gerar PIX! " + semconexao + textoerro(e));
        done(0);
        return;
    }
    if (!edFluxoCopiaECola->text().trimmed().isEmpty()) {
        pnl_imprimir->show();
        pnl_compartilhar->show();
        resposta.idpix = fFluxoDados.TxID;
    }
}

// The charge itself: recorded, made, shown and polled.
void Tfpix::criacobranca()
{
    // The charge's row goes before the request, under a txid of the till's own and marked
    // pending: a charge the provider makes after the till stopped waiting (or stopped) is
    // found by it at the next start.
    const QString txid = pix::ProvedorPix::novotxid();
    if (!gravacobranca(txid, statuspixpendente)) {
        erro("3) Erro ao gerar PIX! " + semconexao + m_erro);
        done(0);
        return;
    }
    const QString ondepedido =
        " where idpix=" + quoted(txid) + " and statuspix=" + quoted(statuspixpendente);
    // what the call fills is shared with it: a call left behind still has it
    const auto cp = std::make_shared<pix::Cobranca>();
    const pix::Cobranca &c = *cp;
    const QString valor = valorpix(tvalor), nome = tnomecliente, documento = sonumeros(tcpfcnpj);
    if (chamapsp([cp, txid, valor, nome, documento](pix::ProvedorPix &p) {
            return p.criacobranca(txid, valor, 3600, nome, documento, *cp);
        })) {
        fFluxoDados.TxID = txid;
        fFluxoDados.QRCode = c.pixCopiaECola.trimmed();
        if (fFluxoDados.QRCode.isEmpty() && !c.location.isEmpty())
            fFluxoDados.QRCode = pix::brcodedinamico(c.location, recebedor());
        // The charge made loses the pending mark before anybody can pay it; one whose row
        // cannot say so is revised away unseen.
        if (tnumerovorc > 0 && !gravabanco("update tipovorc set statuspix=null" + ondepedido)) {
            m_erro = ultimafalhagravacao();
            chamapsp([txid](pix::ProvedorPix &p) {
                pix::Cobranca removida;
                return p.revisacobranca(txid, removida);
            });
            erro("3) Erro ao gerar PIX! " + semconexao + m_erro);
            done(0);
            return;
        }
        mostracodigo(fFluxoDados.QRCode);
        m_cobrancaaberta = txid;
        ConsultarCobranca();
    } else {
        // A request the provider refused, or that never left, made no charge: its row goes and
        // Gerar may ask again. Any other outcome (no answer, a late one, garbage) leaves the
        // row for the next start, and Gerar off: that charge may exist.
        const bool semcobranca =
            !m_problema.enviado || (m_problema.status >= 400 && m_problema.status < 500);
        // Left, the next start asks the provider about it and finds no charge.
        if (tnumerovorc > 0 && semcobranca) (void)gravabanco("delete from tipovorc" + ondepedido);
        if (semcobranca) bgerar->setEnabled(true);
        fFluxoDados.EmErro = true;
        if (m_saindo) return;
        erro("Erro ao criar cobrança: \r\n" + QString::fromUtf8(m_problema.json));
    }
    arma(tmConsultarPagto, 5000);
    mensagem2->setFont(fontetela("Segoe UI", 14));
    cor(mensagem2, QColor(0x30, 0x3C, 0x52));
    QPalette escrita = mensagem2->palette();
    escrita.setColor(QPalette::WindowText, Qt::white);
    mensagem2->setPalette(escrita);
    mensagem2->setText(QStringLiteral("Digitalize o código PIX QRCODE com seu telefone celular"));
}

void Tfpix::ConsultarCobranca(bool semaviso)
{
    if (fFluxoDados.TxID.isEmpty()) {
        aviso(QStringLiteral("Nenhum TxID para ser consultado"));
        return;
    }
    fFluxoDados.EmErro = false;
    const auto cp = std::make_shared<pix::Cobranca>();
    const pix::Cobranca &c = *cp;
    const QString txid = fFluxoDados.TxID;
    if (!chamapsp([cp, txid](pix::ProvedorPix &p) { return p.consultacobranca(txid, *cp); })) {
        fFluxoDados.EmErro = true;
        if (m_saindo) return;
        if (!semaviso)
            erro("Erro ao consultar cobrança\r\n" + m_problema.titulo + "\r\n" +
                 m_problema.detalhe);
    } else if (!c.pix.isEmpty()) {
        fFluxoDados.E2E = c.pix.first().endToEndId;
    }
    AtualizarStatus(fFluxoDados.EmErro ? pix::StatusCobranca::Nenhum : c.status,
                    pix::StatusDevolucao::Nenhum);
}

void Tfpix::AtualizarStatus(pix::StatusCobranca status, pix::StatusDevolucao devolucao)
{
    if (fFluxoDados.EmErro) {
        pnFluxoStatus->setText(QStringLiteral("ERRO AO CONSULTAR"));
        cor(pnFluxoStatus, QColor(0xFF, 0, 0));
        return;
    }
    fFluxoDados.StatusCobranca = status;
    fFluxoDados.StatusDevolucao = devolucao;
    QString texto;
    QColor c;
    switch (devolucao) {
    case pix::StatusDevolucao::EmProcessamento:
        texto = QStringLiteral("DEVOLUÇAO PENDENTE");
        c = QColor(0x30, 0x3C, 0x52);
        break;
    case pix::StatusDevolucao::Devolvido:
        texto = QStringLiteral("PAGAMENTO DEVOLVIDO");
        c = QColor(0x9A, 0x9A, 0x9A);
        break;
    case pix::StatusDevolucao::NaoRealizado:
        texto = QStringLiteral("DEVOLUÇÃO NÃO REALIZADA");
        c = QColor(0x30, 0x3C, 0x52);
        break;
    case pix::StatusDevolucao::Nenhum:
        switch (status) {
        case pix::StatusCobranca::Ativa:
            texto = QStringLiteral("AGUARDANDO PAGAMENTO");
            c = QColor(0xE3, 0xDA, 0x1A);
            break;
        case pix::StatusCobranca::Concluida:
            texto = QStringLiteral("PAGAMENTO FINALIZADO");
            c = QColor(0x1F, 0xE3, 0x09);
            break;
        case pix::StatusCobranca::RemovidaPeloUsuarioRecebedor:
            texto = QStringLiteral("PAGAMENTO CANCELADO");
            c = QColor(0xEA, 0x00, 0x06);
            break;
        case pix::StatusCobranca::RemovidaPeloPsp:
            texto = QStringLiteral("CANCELADO PELO PSP");
            c = QColor(0xEA, 0x00, 0x06);
            break;
        case pix::StatusCobranca::Nenhum:
            texto = QStringLiteral("VENDENDO");
            c = QApplication::palette().color(QPalette::Highlight);
            break;
        }
        break;
    }
    pnFluxoStatus->setText(texto);
    cor(pnFluxoStatus, c);
}

void Tfpix::tmConsultarPagtoTimer()
{
    tmConsultarPagto->stop();
    if (fFluxoDados.TxID.isEmpty()) {
        aviso(QStringLiteral("Nenhuma cobrança a ser consultada"));
    } else {
        ConsultarCobranca();
        bgerar->setEnabled(false);
        ++fFluxoDados.QtdConsultas;
        lcontador->setText(QString::number(fFluxoDados.QtdConsultas) + "/36");
        lcontador->show();
    }
    const bool ativa = fFluxoDados.StatusCobranca == pix::StatusCobranca::Ativa;
    if (ativa && !fFluxoDados.EmErro && fFluxoDados.QtdConsultas < 36) {
        arma(tmConsultarPagto, tmConsultarPagto->property("ms").toInt());
    } else if (ativa && !fFluxoDados.EmErro) {
        erro(QStringLiteral("Tempo máximo de consultas esgotado! Fale para o cliente fazer o "
                            "pagamento o quanto antes, vou continuar aguardando"));
        fFluxoDados.QtdConsultas = 1;
        arma(tmConsultarPagto, 7000);
    }
    if (pago(fFluxoDados.StatusCobranca) && !fFluxoDados.TxID.isEmpty()) recebido();
}

void Tfpix::recebido()
{
    resposta.concluido = true;
    resposta.idpix = fFluxoDados.TxID;
    marca(fFluxoDados.TxID, recebidotexto);
    mostraefecha(2000);
}

void Tfpix::mostraefecha(int ms)
{
    // The outcome stays on a screen that paints, the polls stopped and no key taken (the form
    // takes no close but its own).
    for (QTimer *t : {tmConsultarPagto, tempoinicio, tempoestorno, tempogetsafe2pay})
        t->stop();
    pausanatela(ms, {}, this);
    done(1);
}

void Tfpix::ReiniciarFluxo()
{
    fFluxoDados.Total = 0;
    fFluxoDados.EmErro = false;
    fFluxoDados.TxID.clear();
    fFluxoDados.QRCode.clear();
    fFluxoDados.StatusCobranca = pix::StatusCobranca::Nenhum;
    fFluxoDados.StatusDevolucao = pix::StatusDevolucao::Nenhum;
}

void Tfpix::bcancelarClick()
{
    if (edFluxoCopiaECola->text().trimmed().isEmpty() || ativaestorno) {
        done(0);
        return;
    }
    if (safe2pay) {
        cancelasafe2pay();
        return;
    }
    tmConsultarPagto->stop();
    ConsultarCobranca();
    // left during the query: the form is on its way out, the charge pending
    if (m_saindo) return;
    const auto continua = [this] {
        fFluxoDados.EmErro = false;
        arma(tmConsultarPagto, 5000);
    };
    // A charge the provider names paid is taken on the next poll; one it can no longer pay
    // is over
    if (!fFluxoDados.EmErro && pago(fFluxoDados.StatusCobranca)) {
        aviso(QStringLiteral("Cobrança já foi PAGA. Impossível cancelar"));
        continua();
        return;
    }
    if (!fFluxoDados.EmErro && removida(fFluxoDados.StatusCobranca)) {
        marca(fFluxoDados.TxID, canceladotexto);
        done(0);
        return;
    }
    if (!confirma(QStringLiteral("Deseja realmente Cancelar a Cobrança?"), 310)) {
        continua();
        return;
    }
    const QString txid = fFluxoDados.TxID;
    if (chamapsp([txid](pix::ProvedorPix &p) {
            pix::Cobranca revisada;
            return p.revisacobranca(txid, revisada);
        })) {
        // the provider's second to settle the revision, the screen painting meanwhile
        pausanatela(1000, QStringLiteral("Aguardando o PSP"), this, mensagem2);
        ConsultarCobranca();
        if (!fFluxoDados.EmErro && pago(fFluxoDados.StatusCobranca)) {
            recebido();
            return;
        }
        if (!fFluxoDados.EmErro && removida(fFluxoDados.StatusCobranca)) {
            aviso(QStringLiteral("Cobrança cancelada com sucesso"));
            marca(fFluxoDados.TxID, canceladotexto);
            done(0);
            return;
        }
    }
    // The provider refused or could not be reached: the charge may still be paid. The form
    // closes all the same (a failing provider must not hold the till); the charge's row, marked
    // pending, has the next start revise it away or give the money back.
    erro(QStringLiteral("Falha ao Cancelar. Reiniciando Fluxo de Pagamento"));
    marca(fFluxoDados.TxID, statuspixpendente);
    ReiniciarFluxo();
    done(0);
}

// ---- refund mode ----

void Tfpix::tempoestornoTimer()
{
    tempoestorno->stop();
    if (safe2pay) {
        EstornarPagamentosafe2pay();
        return;
    }
    try {
        LerConfiguracao();
    } catch (const std::exception &e) {
        erro("2) Erro ao configurar variáveis: " + textoerro(e));
        return;
    }
    repaint();
    try {
        EstornarPagamento();
    } catch (const std::exception &e) {
        // the refund's other calls: no failure leaves the timer's handler
        erro("Falha ao Estornar pix: " + textoerro(e));
    }
}

void Tfpix::EstornarPagamento()
{
    fFluxoDados.TxID = tidpix;
    try {
        ConsultarCobranca(tcobrancasemlinha);
    } catch (const std::exception &e) {
        erro("(Estorno) Erro ao consultar cobrança: " + textoerro(e));
        fFluxoDados.EmErro = true;
        // nothing is known of a charge without a line: the form waits for the operator
        if (tcobrancasemlinha) return;
    }
    if (tcobrancasemlinha && fFluxoDados.EmErro && !m_saindo) {
        // A charge asked for that the provider never made: nothing to revise nor give back.
        if (m_problema.status == 404) {
            marca(tidpix, canceladotexto);
            resposta.concluido = true;
            done(1);
            return;
        }
        erro("Erro ao consultar cobrança\r\n" + m_problema.titulo + "\r\n" + m_problema.detalhe);
    }
    if (fFluxoDados.E2E.isEmpty()) {
        if (tcobrancasemlinha && !fFluxoDados.EmErro) {
            // A charge nobody paid: it goes away at the provider instead.
            if (fFluxoDados.StatusCobranca == pix::StatusCobranca::Ativa) {
                const QString txid = fFluxoDados.TxID;
                if (chamapsp([txid](pix::ProvedorPix &p) {
                        pix::Cobranca revisada;
                        return p.revisacobranca(txid, revisada);
                    }))
                    ConsultarCobranca();
            }
            if (!fFluxoDados.EmErro && pago(fFluxoDados.StatusCobranca)) {
                // paid between the two reads: the refund below takes it
            } else if (!fFluxoDados.EmErro && removida(fFluxoDados.StatusCobranca)) {
                marca(tidpix, canceladotexto);
                resposta.concluido = true;
                done(1);
                return;
            } else {
                erro(QStringLiteral("Não foi possível cancelar a cobrança PIX no PSP"));
                return;
            }
        }
        if (fFluxoDados.E2E.isEmpty()) {
            erro(QStringLiteral("Nenhum End2End para ser estornado"));
            return;
        }
    }
    pnFluxoStatus->setText(QStringLiteral("Solicitando devolução de pix"));
    repaint();
    // The refund's id is the charge's, so a refund asked again never pays back twice
    const auto dp = std::make_shared<pix::Devolucao>();
    const pix::Devolucao &d = *dp;
    const QString e2e = fFluxoDados.E2E, txid = fFluxoDados.TxID, valor = valorpix(tvalor);
    if (chamapsp([dp, e2e, txid, valor](pix::ProvedorPix &p) {
            return p.solicitadevolucao(e2e, txid, valor, QStringLiteral("DEVOLUCAO DE VENDA"), *dp);
        })) {
        Memo1->setPlainText(QString::fromUtf8(d.json));
        QStringList linhas = Memo1->toPlainText().split('\n');
        MostrarDevolucaoEmLinhas(QStringLiteral("  Devolucao"), d, linhas);
        Memo1->setPlainText(linhas.join('\n'));
    } else {
        Memo1->setPlainText(QString::fromUtf8(m_problema.json));
    }
    Memo1->show();
    try {
        for (int i = 0; i < 3; ++i) {
            ConsultarDevolucao();
            // left while the provider was asked: the form is on its way out
            if (m_saindo || m_encerrado) return;
            if (fFluxoDados.StatusDevolucao == pix::StatusDevolucao::Devolvido) {
                resposta.concluido = true;
                Memo1->clear();
                break;
            }
            // the provider is given its time before the next read, the screen painting
            // meanwhile
            if (fFluxoDados.StatusDevolucao == pix::StatusDevolucao::EmProcessamento) {
                pnFluxoStatus->setText(QStringLiteral("Estorno em processamento!"));
                pausanatela(5000, QStringLiteral("Aguardando o PSP"), this, mensagem2);
            } else {
                pausanatela(1000, QStringLiteral("Aguardando o PSP"), this, mensagem2);
            }
            mensagem2->clear();
        }
    } catch (const std::exception &e) {
        erro("Falha ao Estornar pix: " + textoerro(e));
    }
    if (resposta.concluido) {
        if (!gravabanco("update tipovorc set statuspix=" + quoted(devolvidotexto) +
                        " where idpix=" + quoted(tidpix)))
            erro("Erro ao gravar status pix devolvido: " + ultimafalhagravacao());
        mostraefecha(3000);
    }
}

void Tfpix::ConsultarDevolucao()
{
    if (fFluxoDados.E2E.isEmpty()) {
        erro(QStringLiteral("Nenhum E2E para ser consultar"));
        return;
    }
    fFluxoDados.EmErro = false;
    const auto pp = std::make_shared<pix::PixRecebido>();
    const pix::PixRecebido &p = *pp;
    const QString e2e = fFluxoDados.E2E;
    if (!chamapsp([pp, e2e](pix::ProvedorPix &psp) { return psp.consultapix(e2e, *pp); })) {
        fFluxoDados.EmErro = true;
        if (m_saindo) return;
        aviso("Erro ao consultar devolucao\r\n" + m_problema.titulo + "\r\n" + m_problema.detalhe);
        AtualizarStatus(pix::StatusCobranca::Nenhum, pix::StatusDevolucao::Nenhum);
        return;
    }
    if (!p.devolucoes.isEmpty())
        AtualizarStatus(pix::StatusCobranca::Nenhum, p.devolucoes.first().status);
}

void Tfpix::MostrarDevolucaoEmLinhas(const QString &nome,
                                     const pix::Devolucao &d,
                                     QStringList &linhas)
{
    linhas << nome + ".valor: " + Money::fromText(QString(d.valor).replace('.', ',')).format(2, true);
    linhas << nome + ".natureza: " + d.natureza + "  descricao: " + d.descricao;
    linhas << nome + ".id: " + d.id + "    Id: " + d.rtrId;
    linhas << nome + ".status: " + pix::textostatus(d.status);
    linhas << nome + ".motivo: " + d.motivo;
}

// ---- safe2pay ----

void Tfpix::criapixsafe2pay()
{
    pnFluxoStatus->setText(QStringLiteral("Processando pagamento via PIX"));
    repaint();
    QString falhas;
    PedidoSafe2pay pedido;
    pedido.numero = tnumerovorc;
    pedido.valor = tvalor;
    pedido.nomecliente = tnomecliente;
    pedido.cpfcnpj = tcpfcnpj;
    const QByteArray corpo = corposafe2pay(pedido, geral->clientlojas, falhas);
    // The payment's row goes before the request, under a reference of the till's own and
    // marked pending: a payment the gateway makes after the till stopped waiting (or stopped)
    // is not lost. The gateway is asked by its own id only, so a call left behind that still
    // gets the answer hands the id to the row.
    const QString referencia = referenciasafe2pay();
    if (!gravacobranca(referencia, statuspixpendente)) {
        erro("3) Erro ao gerar PIX! " + semconexao + m_erro);
        done(0);
        return;
    }
    const QString pendente = " and statuspix=" + quoted(statuspixpendente);
    const QString ondepedido = " where idpix=" + quoted(referencia) + pendente;
    auto criacao = std::make_shared<CriacaoSafe2pay>();
    const QString chave = tclientid;
    const bool registra = tnumerovorc > 0;
    const FimEspera fim =
        aolado(limitesafe2pay, true,
               [criacao, chave, corpo, ondepedido, registra](const std::atomic<bool> &) {
                   const CriacaoSafe2pay c = criapagamentosafe2pay(chave, corpo);
                   *criacao = c;
                   // on the screen's thread, whether or not the form still waits for it
                   if (registra && !c.idtransacao.isEmpty())
                       QMetaObject::invokeMethod(
                           QCoreApplication::instance(),
                           [id = c.idtransacao, ondepedido] {
                               if (geral && !gravabanco("update tipovorc set idpix=" + quoted(id) +
                                                        ondepedido))
                                   gravalog("Erro ao registrar a transação safe2pay " + id + ": " +
                                            ultimafalhagravacao());
                           },
                           Qt::QueuedConnection);
               });
    if (fim == FimEspera::Desistiu) {
        done(0);
        return;
    }
    if (fim == FimEspera::Esgotada)
        criacao->erro = QStringLiteral("O safe2pay não respondeu a tempo");
    const CriacaoSafe2pay &c = *criacao;
    falhas += c.erro;
    if (!falhas.isEmpty()) {
        // A payment surely not made takes its row away; any other may exist (one made has its
        // id by now): the next start settles it.
        if (registra && c.semcobranca) (void)gravabanco("delete from tipovorc" + ondepedido);
        pnFluxoStatus->setText(QStringLiteral("Erro ao gerar PIX"));
        mensagem2->setText(falhas);
        erro(falhas);
        done(0);
        return;
    }
    tidtransaction = c.idtransacao;
    // The payment made loses the pending mark and takes the gateway's id before its code
    // shows; one whose row cannot say so is cancelled unseen.
    if (registra && !gravabanco("update tipovorc set idpix=" + quoted(tidtransaction) +
                                ",statuspix=null where idpix in (" + quoted(referencia) + "," +
                                quoted(tidtransaction) + ")" + pendente)) {
        m_erro = ultimafalhagravacao();
        QString ignorado;
        cancelagateway(tidtransaction, ignorado);
        erro("3) Erro ao gerar PIX! " + semconexao + m_erro);
        done(0);
        return;
    }
    m_cobrancaaberta = tidtransaction;
    edFluxoCopiaECola->setText(c.chave);
    try {
        if (!c.qrcode.isEmpty()) carregaimagemurl(c.qrcode, *imFluxoQRCode);
    } catch (const std::exception &e) {
        // the copy-and-paste code still pays; the picture is drawn from it
        gravalog("QR do safe2pay: " + textoerro(e));
        imFluxoQRCode->setPixmap(QPixmap::fromImage(pix::pintaqrcode(c.chave, 4)));
    }
    pnl_imprimir->show();
    pnl_compartilhar->show();
    arma(tempogetsafe2pay, 200);
}

void Tfpix::tempogetsafe2payTimer()
{
    tempogetsafe2pay->stop();
    mensagem2->setText(QStringLiteral("Aguardando pagamento"));
    if (situacaosafe2pay(tidtransaction).trimmed().toUpper() == QLatin1String("AUTORIZADO")) {
        recebidosafe2pay();
        return;
    }
    arma(tempogetsafe2pay, 3000);
}

void Tfpix::recebidosafe2pay()
{
    resposta.idpix = tidtransaction;
    resposta.concluido = true;
    marca(tidtransaction, recebidotexto);
    done(1);
}

void Tfpix::cancelasafe2pay()
{
    tempogetsafe2pay->stop();
    if (situacaosafe2pay(tidtransaction) == QLatin1String("AUTORIZADO")) {
        recebidosafe2pay();
        return;
    }
    QString falha;
    if (cancelagateway(tidtransaction, falha)) {
        marca(tidtransaction, canceladotexto);
        done(0);
        return;
    }
    // as with a provider: the form closes, the next start cancels or refunds the transaction
    erro(falha);
    marca(tidtransaction, statuspixpendente);
    done(0);
}

void Tfpix::EstornarPagamentosafe2pay()
{
    pnFluxoStatus->setText(QStringLiteral("Solicitando devolução de pix"));
    repaint();
    if (ereferenciasafe2pay(tidpix)) {
        // The gateway never answered this payment's request while the till waited: it cannot
        // be asked by a reference it never saw, and a code that never showed was paid by
        // nobody.
        gravalog("Transação safe2pay do pedido " + tidpix +
                 " sem resposta do gateway: seu código nunca foi mostrado; dada por cancelada");
        marca(tidpix, canceladotexto);
        resposta.concluido = true;
        done(1);
        return;
    }
    const bool pagou =
        !tcobrancasemlinha || situacaosafe2pay(tidpix) == QLatin1String("AUTORIZADO");
    QString falha;
    if (!cancelagateway(tidpix, falha)) {
        erro(falha);
        return;
    }
    resposta.concluido = true;
    if (!gravabanco("update tipovorc set statuspix=" +
                    quoted(pagou ? devolvidotexto : canceladotexto) + " where idpix=" +
                    quoted(tidpix)))
        erro("Erro ao gravar status pix devolvido: " + ultimafalhagravacao());
    mostraefecha(3000);
}

// ---- printing, copying, sharing ----

void Tfpix::bimprimirClick()
{
    try {
        const QString impressora =
            geral && geral->clientparam.active() && !geral->clientparam.isEmpty() &&
                    geral->clientparam.hasField(QStringLiteral("caminhoredeorcamento"))
                ? geral->clientparam.fieldByName(QStringLiteral("caminhoredeorcamento"))
                      .asString()
                      .trimmed()
                : QString();
        if (!impressora.isEmpty()) selecionaimpressora(impressora);
        QImage figura = imFluxoQRCode->pixmap().toImage();
        if (figura.isNull()) figura = pix::pintaqrcode(edFluxoCopiaECola->text().trimmed(), 4);
        if (safe2pay)
            PrintImagesafe2pay(figura, 70);
        else
            PrintImage(figura, 40);
    } catch (const std::exception &e) {
        erro("Erro ao imprimir qrcode: " + textoerro(e));
    }
}

QSize Tfpix::medidaimpressa(const QSize &figura, const QSize &pagina, int zoom)
{
    if (figura.isEmpty() || pagina.isEmpty()) return {};
    const double fw = figura.width(), fh = figura.height();
    const double pw = pagina.width(), ph = pagina.height();
    // relatively wider than the page: the page's width bounds it, else its height
    const bool larga = fw / fh > pw / ph;
    const double w = larga ? pw : fw * ph / fh;
    const double h = larga ? fh * pw / fw : ph;
    return {qRound(w * zoom / 100.0), qRound(h * zoom / 100.0)};
}

void Tfpix::DrawImage(QPainter &canvas, const QRect &destino, const QImage &figura)
{
    // The whole picture stretched into the rectangle, pixel for pixel: a QR's modules stay
    // sharp-edged, as a reader wants them.
    canvas.save();
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
    canvas.drawImage(destino, figura, figura.rect());
    canvas.restore();
}

void Tfpix::PrintImage(const QImage &figura, int zoom)
{
    imprimepagina(figura, zoom, 20, 50);
}

void Tfpix::PrintImagesafe2pay(const QImage &figura, int zoom)
{
    // The gateway's picture is a PNG: what is drawn is that picture as the PNG holds it.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    figura.save(&buffer, "PNG");
    QImage bitmap;
    if (!bitmap.loadFromData(png, "PNG")) bitmap = figura;
    imprimepagina(bitmap, zoom, 10, 20);
}

void Tfpix::imprimepagina(const QImage &figura, int zoom, int esquerda, int topo)
{
    if (figura.isNull()) throw std::runtime_error("não há QR Code para imprimir");
    // The till's printer as every page of it finds it: the machine's PDF printers count too.
    const QString nome = impressoraatual();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto volta = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    servicoimpressao().imprimepaginas(nome, [&](QPrinter &impressora) {
        impressora.setDocName(QStringLiteral("QRCODE PIX"));
        // The page's positions are the printer's own points, from the printable area's corner.
        QPainter canvas;
        if (!canvas.begin(&impressora))
            throw ErroDispositivo("Não consegui abrir a impressora " + nome);
        canvas.setFont(QFont(QApplication::font().family(), 10));
        const QFontMetrics medidas = canvas.fontMetrics();
        const int passo = medidas.height() + 5;
        int y = topo;
        for (const QString &linha :
             {tnomerecebedor, "Valor a pagar: R$ " + lvalor->text().trimmed(), mensagem2->text()}) {
            canvas.drawText(QPoint(esquerda, y + medidas.ascent()), linha);
            y += passo;
        }
        const QRect pagina = impressora.pageLayout().paintRectPixels(impressora.resolution());
        const QSize medida = medidaimpressa(figura.size(), pagina.size(), zoom);
        const QRect onde(QPoint(30, y + passo + 10), medida);
        DrawImage(canvas, onde, figura);
        canvas.drawText(
            QPoint(esquerda, onde.top() + medida.height() + passo + 10 + medidas.ascent()),
            QStringLiteral("----- "));
        if (!canvas.end() || impressora.printerState() == QPrinter::Error)
            throw ErroDispositivo("A impressora " + nome + " recusou a página");
    });
}

void Tfpix::btFluxoCopiaEColaClick()
{
    QGuiApplication::clipboard()->setText(edFluxoCopiaECola->text().trimmed());
}

void Tfpix::bcompartilharClick()
{
    pnl_telefone->show();
    tddd->setFocus();
}

void Tfpix::tdddChange()
{
    if (sonumeros(tddd->text()).size() == 2) tfone->setFocus();
}

void Tfpix::tfoneExit()
{
    tfone->setText(mascaratelefone(tfone->text()));
    benviarClick();
}

void Tfpix::benviarClick()
{
    // The masked area code keeps its parentheses: its digits tell whether it was typed.
    if (sonumeros(tddd->text()).isEmpty()) {
        erro(QStringLiteral("Informe o DDD"));
        tddd->setFocus();
        return;
    }
    if (tfone->text().trimmed().isEmpty()) {
        erro(QStringLiteral("Informe o telefone"));
        tfone->setFocus();
        return;
    }
    QString base = IniFile(QStringLiteral("c:\\duvela\\servicos.ini"))
                       .readString(QStringLiteral("SERVICOS"), QStringLiteral("urlwhatsapp"))
                       .trimmed();
    while (base.endsWith('/'))
        base.chop(1);
    if (base.isEmpty()) {
        erro(QStringLiteral("Endereço do WhatsApp não configurado"));
        return;
    }
    const QString numero = sonumeros(tddd->text()) + sonumeros(tfone->text());
    // The code carries spaces and "*": it goes percent-encoded, or the address breaks.
    const QUrl url(base + "/send?phone=55" + numero + "&text=" +
                       QString::fromLatin1(QUrl::toPercentEncoding(
                           edFluxoCopiaECola->text().trimmed())),
                   QUrl::StrictMode);
    if (abridor())
        abridor()(url);
    else
        QDesktopServices::openUrl(url);
}
