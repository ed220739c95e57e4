// The NFC-e form: its widgets, keys and timers, the emission behind "1) Gerar" and its close.
#include "ugeranfce.h"

#include "arquivosfiscais.h"
#include "arquivospendentes.h"
#include "core/dialogos.h"
#include "core/dispositivos.h"
#include "core/documentos.h"
#include "core/erros.h"
#include "core/flags.h"
#include "core/formularioinicial.h"
#include "core/gravacao.h"
#include "core/layout.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/parametros.h"
#include "core/paths.h"
#include "core/pausa.h"
#include "core/rotinas.h"
#include "core/sistema.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "core/widgets/speedbutton.h"
#include "platform/nfe/escritor.h"

#include <QBoxLayout>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTime>
#include <QTimer>

Tfgeranfce *fgeranfce = nullptr;

namespace {

QPlainTextEdit *memo(QWidget *pai, const char *nome)
{
    auto *m = new QPlainTextEdit(pai);
    m->setObjectName(QLatin1String(nome));
    m->setReadOnly(true);
    return m;
}

QLabel *rotulo(QWidget *pai, const char *nome)
{
    auto *l = new QLabel(pai);
    l->setObjectName(QLatin1String(nome));
    return l;
}

} // namespace

TfrmStatus::TfrmStatus(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmStatus"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    pintafundo(this, Qt::white);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto *faixa = new QLabel(QStringLiteral("Status "), this);
    faixa->setObjectName(QStringLiteral("titulo"));
    faixa->setFixedHeight(17);
    pintafundo(faixa, Qt::black);
    QPalette p = faixa->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    faixa->setPalette(p);
    l->addWidget(faixa);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setAlignment(Qt::AlignCenter);
    p = lblStatus->palette();
    p.setColor(QPalette::WindowText, QColor(0x80, 0, 0));
    lblStatus->setPalette(p);
    QFont fonte = lblStatus->font();
    fonte.setBold(true);
    lblStatus->setFont(fonte);
    l->addWidget(lblStatus, 1);
    setFixedSize(577, 49);
}

Tfgeranfce::Tfgeranfce(QWidget *parent)
    : FormularioEmissao(QStringLiteral("fgeranfce"), QStringLiteral("cupom NFC-e"), parent)
    , m_emissao(std::make_unique<EmissaoNFCe>())
    , coderro(m_emissao->coderro)
    , nronota(m_emissao->nronota)
    , nserienf(m_emissao->nserienf)
    , codigoid(m_emissao->codigoid)
    , retornoerro(m_emissao->retornoerro)
{
    fgeranfce = this;
    painel = titulo;
    bgerar->setText(QStringLiteral("1) Gerar"));
    QWidget *corpo = bgerar->parentWidget()->parentWidget();
    botoes->addWidget(
        painelbotao(corpo, visual::verde, bimprime, QStringLiteral("2) Impressão Completa")), 1);
    botoes->addWidget(
        painelbotao(corpo, visual::verde, bimprime1, QStringLiteral("3) Impressão Resumida")), 1);
    botoes->addWidget(painelbotao(corpo, visual::verde, bsair, QStringLiteral("4) Sair")), 1);
    bimprime->setEnabled(false);
    bimprime1->setEnabled(false);
    connect(bimprime, &QPushButton::clicked, this, [this] { bimprimeClick(); });
    connect(bimprime1, &QPushButton::clicked, this, [this] { bimprime1Click(); });
    connect(bsair, &QPushButton::clicked, this, [this] { bsairClick(); });

    auto *cabecalho = new QGridLayout;
    cabecalho->setContentsMargins(24, 4, 24, 4);
    lnumvenda = rotulo(corpo, "lnumvenda");
    lnfce = rotulo(corpo, "lnfce");
    lnome = rotulo(corpo, "lnome");
    lcpf = rotulo(corpo, "lcpf");
    ldata = rotulo(corpo, "ldata");
    lvalor = rotulo(corpo, "lvalor");
    lnserie = rotulo(corpo, "lnserie");
    relogio = rotulo(corpo, "relogio");
    relogio->setText(QStringLiteral("00:00:00"));
    int celula = 0;
    for (auto [legenda, campo] : {std::pair{"Nº da Venda:", lnumvenda},
                                  {"Nº Série:", lnserie},
                                  {"Nº nota:", lnfce},
                                  {"Data:", ldata},
                                  {"CPF/CNPJ:", lcpf},
                                  {"Nome:", lnome}}) {
        cabecalho->addWidget(new QLabel(QString::fromUtf8(legenda), corpo), celula / 3,
                             (celula % 3) * 2);
        cabecalho->addWidget(campo, celula / 3, (celula % 3) * 2 + 1);
        ++celula;
    }
    // the amount in its own box, in red, as the operator reads it from a distance
    auto *total = new QLabel(QStringLiteral("Total da nota"), corpo);
    total->setAlignment(Qt::AlignCenter);
    lvalor->setAlignment(Qt::AlignCenter);
    lvalor->setStyleSheet(QStringLiteral("color: #FF0000; font-weight: bold;"));
    cabecalho->addWidget(total, 0, 6);
    cabecalho->addWidget(lvalor, 1, 6);
    relogio->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cabecalho->addWidget(relogio, 0, 7);
    for (int c : {1, 3, 5})
        cabecalho->setColumnStretch(c, 1);
    raiz->insertLayout(1, cabecalho);
    mstatus = memo(corpo, "mstatus");
    MemoResp = memo(corpo, "MemoResp");
    memoerrotransmitir = memo(corpo, "memoerrotransmitir");
    memoerrotransmitir->setStyleSheet(QStringLiteral("color: #800000;"));
    WBResposta = memo(corpo, "WBResposta");
    xmlretorno = memo(corpo, "xmlretorno");
    memoxml = memo(corpo, "memoxml");
    auto *paginas = new QTabWidget(corpo);
    auto *respostas = new QWidget(paginas);
    auto *colunas = new QVBoxLayout(respostas);
    colunas->setContentsMargins(0, 0, 0, 0);
    colunas->addWidget(MemoResp, 2);
    colunas->addWidget(memoerrotransmitir, 1);
    paginas->addTab(respostas, QStringLiteral("Respostas"));
    paginas->addTab(WBResposta, QStringLiteral("XML Resposta"));
    // the four buttons on the left, one under the other, the answers on the right
    auto *meio = new QHBoxLayout;
    meio->setContentsMargins(24, 0, 24, 0);
    raiz->removeItem(botoes);
    botoes->setDirection(QBoxLayout::TopToBottom);
    botoes->setContentsMargins(0, 0, 0, 0);
    meio->addLayout(botoes, 1);
    meio->addWidget(paginas, 2);
    raiz->insertLayout(2, meio, 3);
    // the status memo at the bottom
    auto *baixo = new QHBoxLayout;
    baixo->setContentsMargins(24, 0, 24, 0);
    baixo->addWidget(mstatus);
    raiz->addLayout(baixo, 1);
    for (QPlainTextEdit *m : {xmlretorno, memoxml})
        m->hide();

    Timer1 = new QTimer(this);
    Timer1->setInterval(300);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    tempocontigencia = new QTimer(this);
    tempocontigencia->setInterval(15000);
    connect(tempocontigencia, &QTimer::timeout, this, [this] { tempocontigenciaTimer(); });
    temporelogio = new QTimer(this);
    temporelogio->setInterval(300);
    connect(temporelogio, &QTimer::timeout, this, [this] { mostrarelogio(); });
    resize(804, 583);
    centralizaform(*this);
}

Tfgeranfce::~Tfgeranfce()
{
    if (desligacontigencia) ligacontigencia(false);
    desligacontigencia = false;
    encerra();
    if (fgeranfce == this) fgeranfce = nullptr;
}

void Tfgeranfce::done(int resultado)
{
    Timer1->stop();
    tempocontigencia->stop();
    temporelogio->stop();
    // The contingency this form switched on for its one note
    if (desligacontigencia) ligacontigencia(false);
    desligacontigencia = false;
    // The till closed over the sale, in one transaction
    FormularioEmissao::done(resultado);
}

void Tfgeranfce::showEvent(QShowEvent *ev)
{
    FormularioEmissao::showEvent(ev);
    e().numven = numven;
    // the red title of contingency; a cancellation's own title replaces its text below
    if (geral->modocontigencianfce) entracontigencia();
    bloqueiaentrada(QStringLiteral("0"));
    mostracabecalho(nullptr);
    const Campo serie = geral->clientlojas.active() && !geral->clientlojas.isEmpty()
                            ? geral->clientlojas.fieldByName(QStringLiteral("nseriemod65"))
                            : Campo();
    if (!serie.isNull()) lnserie->setText(serie.asString());
    try {
        e().abrenota();
        mostracabecalho(&e().sqlfecnota);
    } catch (const std::exception &x) {
        aviso("Erro ao verificar número da venda: " + textoerro(x));
    }
    try {
        e().lerconfiguracao();
    } catch (const std::exception &) {
        aviso(QStringLiteral("Erro ao ler a configuração da NFC-e"));
    }
    UpdateStatus({}, false, false);
    try {
        if (ligadoparam2(QStringLiteral("PARAM145")) || enviacontigencia || transmissornfce)
            Timer1->start();
    } catch (const std::exception &) {
        aviso(QStringLiteral("Erro ao ler a configuração (2) da NFC-e"));
    }
    if (geral->emissaoobrigatoria) {
        enviasemclicarnobotao = true;
        geral->emissaoobrigatoria = false;
    }
    if (somenteimpressao) {
        bgerar->setEnabled(false);
        bimprime->setEnabled(true);
        bimprime1->setEnabled(true);
        const Dataset &n = e().sqlfecnota;
        if (n.active() && !n.isEmpty())
            arquivoxml = caminho(n.fieldByName(QStringLiteral("caminhonfe")).asString().trimmed());
    } else if (enviasemclicarnobotao) {
        Timer1->start();
    }
    if (fazercancelamento) {
        bgerar->setText(QStringLiteral("1 - Cancelar"));
        painel->setText(QStringLiteral("Cancelamento de CF-e"));
    }
    QString l1, l2;
    if (bgerar->isEnabled()) l1 = QStringLiteral("1-Gerar nota ");
    if (bimprime->isEnabled()) l1 += QStringLiteral("2-Impressão completa ");
    if (bimprime1->isEnabled()) l2 = QStringLiteral("3-Impressão Resumida ");
    if (bsair->isEnabled()) l2 += QStringLiteral("4-Sair");
    mensagemteclado(l1, l2);
}

void Tfgeranfce::Timer1Timer()
{
    Timer1->stop();
    // in contingency the operator starts the emission with "1"
    if (geral->modocontigencianfce) return;
    repaint();
    bgerarClick();
}

void Tfgeranfce::bgerarClick()
{
    if (m_ocupado) return;
    m_ocupado = true;
    try {
        gerar();
    } catch (const std::exception &x) {
        // every step has its guard; what is left is shown, never raised into the event loop
        UpdateStatus(textoerro(x), false, false);
    }
    m_ocupado = false;
    if (saidapendente() && isVisible()) bsairClick();
}

void Tfgeranfce::bsairClick()
{
    if (m_ocupado) return;
    geral->notaaceita = false;
    mensagemteclado(QStringLiteral("Venda concluída"), {});
    done(QDialog::Accepted);
}

void Tfgeranfce::aposimpressao()
{
    mensagemteclado(QStringLiteral("Nota fiscal"),
                    QStringLiteral("2-Imprime 3-Imp.Resumida 4-Sair"));
}

void Tfgeranfce::mostrarelogio()
{
    relogio->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    relogio->repaint();
}

void Tfgeranfce::entracontigencia()
{
    ligacontigencia(true);
    painel->setStyleSheet(QStringLiteral("background-color: red; color: white;"));
    if (!painel->text().contains(QLatin1String("(Modo Contigência)")))
        painel->setText(painel->text() + QStringLiteral("  (Modo Contigência)"));
}

void Tfgeranfce::ACBrNFe1StatusChange(int status)
{
    if (transmissornfce) return;
    static const char *const textos[] = {
        nullptr,
        "Verificando Status do servico...",
        "Enviando dados da NFe...",
        "Recebendo dados da NFe...",
        "Consultando NFe...",
        "Enviando cancelamento de NFe...",
        "Enviando pedido de Inutilização...",
        "Consultando Recibo de Lote...",
        "Consultando Cadastro...",
        "Enviando Email...",
        "Enviando Carta de Correção...",
        "Enviando Evento...",
    };
    if (status == 0) {
        if (frmStatus) frmStatus->hide();
        return;
    }
    if (status < 1 || status > 11) return;
    if (!frmStatus) frmStatus = new TfrmStatus(this);
    frmStatus->lblStatus->setText(QString::fromUtf8(textos[status]));
    // over the middle of the window behind it
    const QWidget *fundo = fbalcora ? dynamic_cast<QWidget *>(fbalcora) : this;
    if (!fundo) fundo = this;
    frmStatus->move(fundo->frameGeometry().center() - frmStatus->rect().center());
    frmStatus->show();
    frmStatus->raise();
    frmStatus->repaint();
}

nfe::ClienteSefaz Tfgeranfce::clientesefaz()
{
    return e().clientesefaz();
}

nfe::RetornoSefaz
Tfgeranfce::chamasefaz(const QString &texto,
                       const QString &servico,
                       const std::function<nfe::RetornoSefaz(nfe::ClienteSefaz &)> &chamada)
{
    return perguntasefaz(clientesefaz(), texto, servico, this, chamada);
}

void Tfgeranfce::gerar()
{
    EmissaoNFCe &em = e();
    em.numven = numven;
    m_duplicadaaberta = false;
    m_bancorecusou = false;
    m_naoenviada = false;
    // the offer of contingency names what this attempt met, never an earlier one's fault
    m_causa.clear();
    mensagemteclado(QStringLiteral("Gerando nota"), {});
    geranovamente = false;
    if (fazercancelamento) {
        cancelanfce();
        return;
    }
    if (somenteimpressao) return;
    // What the disk did not take before (an authorised note, an event) goes first: the space
    // may be back. What still waits was told when it was kept.
    try {
        (void)gravaarquivospendentes();
    } catch (const std::exception &x) {
        gravalog("Arquivos de NFC-e guardados no banco de dados não lidos: " + textoerro(x));
    }
    // The check waits beside the form (a silent network takes its whole limit)
    if (!geral->modocontigencianfce && !temconexaointernetesperando(this)) {
        if (confirma(QStringLiteral(
                "Internet não foi detectada! Deseja entrar em modo contigência? "))) {
            entracontigencia();
            gerar();
            return;
        }
    }
    QString situacao, tipoemissao, caminhonfe;
    try {
        em.abrenota();
        if (em.sqlfecnota.isEmpty()) {
            aviso(QStringLiteral("Venda não encontrada"));
            coderro = 1;
            return;
        }
        situacao = em.sqlfecnota.fieldByName(QStringLiteral("situacaonfe")).asString();
        tipoemissao = em.sqlfecnota.fieldByName(QStringLiteral("tipoemissao")).asString();
        caminhonfe = em.sqlfecnota.fieldByName(QStringLiteral("caminhonfe")).asString().trimmed();
        const QString s = situacao.trimmed().toUpper();
        if (s == QLatin1String("NFE ACEITA") || s == QLatin1String("NFE CANCELADA") ||
            s == QLatin1String("NFE INUTILIZADA")) {
            UpdateStatus("Esta NFC-e não pode ser gerada - status: " + situacao, false, false);
            coderro = 1;
            return;
        }
    } catch (const std::exception &x) {
        // A note whose state could not be read may be authorised already: nothing is numbered,
        // built nor sent over it, and "1" reads it again.
        aviso("2) Erro ao carregar dados: " + textoerro(x) +
              "\rNão foi possível ler a situação da NFC-e: a nota não foi gerada. Tente "
              "novamente.");
        coderro = 1;
        return;
    }
    mostrarelogio();
    temporelogio->start();
    // No number is taken without the list of the authority's addresses
    if (!existe(QStringLiteral("C:\\duvela\\ACBrNFeServicos.ini"))) {
        aviso(QStringLiteral(
            "Não achei o arquivo acbrnfeservicos.ini\rResponsável pela transmissão da NFC-e"));
        return;
    }
    try {
        em.configura1();
    } catch (const ErroBanco &x) {
        // a read or a write of the database, which names itself: no certificate's fault
        aviso(textoerro(x));
        coderro = 50;
    } catch (const std::exception &x) {
        aviso("Erro ao configurar certificado: " + textoerro(x));
        coderro = 50;
    }
    UpdateStatus({}, false, false);
    lnfce->setText(em.lnfce);
    if (tipoemissao.trimmed().toUpper() == QLatin1String("CONTIGENCIA")) enviacontigencia = true;
    // A stored signed note that may have reached the authority is asked for first
    m_reenvia = false;
    bool carregada = false;
    if (coderro == 0 && !enviacontigencia) {
        Dataset q(&geral->conexao);
        q.open("select coalesce(contadordeconsultas,0) as contadordeconsultas from fec_nota "
               "where numero=" +
               N(numven));
        if (!q.isEmpty() && q.field(0).asInteger() > 0 && !geral->modocontigencianfce &&
            !caminhonfe.isEmpty() && QFile::exists(caminho(caminhonfe))) {
            bool reenviar = false;
            if (consultaguardada(reenviar)) {
                if (transmissornfce) {
                    m_ocupado = false; // this work is over: the close must not wait for it
                    bsairClick();
                }
                depuraerro();
                return;
            }
            m_reenvia = reenviar;
        }
        if (coderro == 0 && !m_reenvia) {
            try {
                em.geranfce1(nronota);
            } catch (const std::exception &x) {
                UpdateStatus(textoerro(x), false, false);
                coderro = 51;
            }
            UpdateStatus({}, false, false);
        }
    }
    // The stored contingency note goes out as it was stored; one that was never stored
    // (built or signed with a fault) is built again under its number
    if (enviacontigencia && coderro == 0) {
        const QString c = referenciaguardada();
        const QString defeito = c.isEmpty() ? QString() : defeitoguardada(nfeguardada());
        if (!c.isEmpty() && defeito.isEmpty()) {
            m_reenvia = true;
            carregada = true;
        } else if (!c.isEmpty()) {
            // Stored once, so its key may be on the customer's receipt: the note that goes is
            // that very note, never one under another key
            UpdateStatus("A nota de contigência guardada não serve: " + defeito, false, false);
            gravalog("Venda " + N(numven) + ": a nota de contigência guardada (" + c +
                     ") não serve: " + defeito);
            refazcontingencia();
        } else {
            try {
                em.geranfce1(nronota);
            } catch (const std::exception &x) {
                UpdateStatus(textoerro(x), false, false);
                coderro = 51;
            }
        }
    }
    bloqueiaentrada(QStringLiteral("0"));
    if (coderro == 0 && !m_reenvia) {
        try {
            for (const nfe::NotaFiscal &n : em.ACBrNFe1.notas)
                if (n.assinada) throw nfe::ErroNFe(QStringLiteral("nota já assinada"));
            em.ACBrNFe1.assina();
        } catch (const std::exception &x) {
            UpdateStatus("Erro ao assinar: " + textoerro(x), false, false);
            coderro = 52;
        }
    }
    bloqueiaentrada(QStringLiteral("0"));
    // Only a note built and signed without a fault is stored
    if (coderro == 0 && !m_reenvia) gravaxml();
    if (m_reenvia) {
        Dataset q(&geral->conexao);
        q.open("select idnotafe from fec_nota where numero=" + N(numven));
        arquivoxml = caminho(referenciaguardada());
        codigoid = sonumeros(q.field(0).asString());
        if (carregada) UpdateStatus(QStringLiteral("Nota de contigência carregada"), false, false);
    }
    // The key went with the stored note (gravaxml); this writes it once more.
    if (!codigoid.trimmed().isEmpty())
        (void)gravabanco("update fec_nota set idnotafe=" + quoted(esquerda(codigoid, 50)) +
                         " where numero=" + N(numven));
    if (!geral->modocontigencianfce && coderro == 0) transmite();
    if (coderro == 0) tempocontigencia->stop();
    bloqueiaentrada(QStringLiteral("0"));
    if (geral->modocontigencianfce && coderro == 0) {
        bimprime->setEnabled(true);
        bimprime1->setEnabled(true);
    }
    // The query after a sending that was not authorised (a duplicate not settled is left as it
    // is: asked by key at the next attempt)
    if (!nfautorizada && !geral->modocontigencianfce && coderro == 0 && !geranovamente &&
        !m_duplicadaaberta) {
        try {
            consulta1();
        } catch (const std::exception &) {
            coderro = 54;
        }
    }
    // One note in contingency, under the same number; never for a denial
    const QString sit = [&] {
        Dataset q(&geral->conexao);
        q.open("select situacaonfe from fec_nota where numero=" + N(numven));
        return q.isEmpty() ? QString() : q.field(0).asString().trimmed().toUpper();
    }();
    if (ligadoparam2(QStringLiteral("param174")) && !nfautorizada && !geral->modocontigencianfce &&
        !geranovamente && !m_duplicadaaberta && !m_bancorecusou && !m_naoenviada &&
        sit != QLatin1String("NFE DENEGADA")) {
        entracontigencia();
        tempocontigencia->stop();
        coderro = 0;
        gerar();
        desligacontigencia = true;
        return;
    }
    bloqueiaentrada(QStringLiteral("0"));
    // Told by the block writer; the sale's close closes the till again over the sale.
    if (geral->modocontigencianfce || geral->notaaceita)
        (void)gravacaodebloco(instrucoesfechamento(numven).join(u'\n'));
    if (geral->notaaceita) {
        painel->setText(QStringLiteral("NFC-e Aceita"));
        tempocontigencia->stop();
        // The sale's close marks it as well (emite), and its note's number keeps it anyway.
        (void)gravabanco("update fec_saidas set sinctrafego=" + quoted(QStringLiteral("SIM")) +
                         " where numero=" + N(numven) + " and coalesce(sinctrafego," + quoted({}) +
                         ")<>" + quoted({}));
        if (em.qualpdv == 1) {
            try {
                atualizanotaservidor(numven);
            } catch (const std::exception &x) {
                gravalog("atualizanotaservidor: " + textoerro(x));
            }
        }
    }
    // a contingency note is printed only once it was stored whole
    if (!jaimprimiuparam172 && !enviacontigencia && ligadoparam2(QStringLiteral("param172")) &&
        (geral->notaaceita || (geral->modocontigencianfce && coderro == 0))) {
        if (ligadoparam2(QStringLiteral("param172_1")))
            bimprime1Click();
        else
            bimprimeClick();
        jaimprimiuparam172 = true;
    }
    if ((geral->notaaceita && enviacontigencia) || transmissornfce) {
        m_ocupado = false;
        bsairClick();
        return;
    }
    if (geral->notaaceita)
        mensagemteclado(QStringLiteral("Nota fiscal gerada"),
                        QStringLiteral("2-Imprime 3-Imp.Resumida 4-Sair"));
    depuraerro();
}

bool Tfgeranfce::refazcontingencia()
{
    EmissaoNFCe &em = e();
    const QString chave = chaveregistrada();
    QString falha;
    QDateTime quando;
    try {
        Dataset q(&geral->conexao);
        q.open("select dtemissaonfe,hora_saida_nf,data from fec_nota where numero=" + N(numven));
        if (!q.isEmpty()) {
            // to the second, or the note is not the one printed: its emission time is on the
            // receipt, and its digest in the receipt's QR code
            const QTime hora = QTime::fromString(q.field(1).asString().trimmed(),
                                                 QStringLiteral("HH:mm:ss"));
            // a note stored before its time was kept: its sale's day, the key's month checked
            quando = q.field(0).isNull() ? QDateTime(q.field(2).asDate(), QTime(0, 0))
                                         : QDateTime(q.field(0).asDate(),
                                                     hora.isValid() ? hora : QTime(0, 0));
        }
    } catch (const std::exception &x) {
        falha = textoerro(x);
    }
    // the key: cUF, AAMM, CNPJ, model, series, number, emission type, code, check digit
    if (falha.isEmpty() && chave.size() != 44)
        falha = QStringLiteral("a venda não guarda a chave da nota");
    else if (falha.isEmpty() && chave.at(34) != u'9')
        falha = QStringLiteral("a chave guardada não é de uma nota em contingência");
    else if (falha.isEmpty() &&
             (!quando.isValid() || quando.toString(QStringLiteral("yyMM")) != chave.mid(2, 4)))
        falha = QStringLiteral("a venda não guarda quando a nota foi emitida");
    if (falha.isEmpty()) {
        em.emissaocontingencia = quando;
        try {
            em.geranfce1(nronota);
        } catch (const std::exception &x) {
            UpdateStatus(textoerro(x), false, false);
            coderro = 51;
        }
        em.emissaocontingencia = QDateTime();
        if (coderro == 0 && !em.ACBrNFe1.notas.empty()) {
            const QString feita = nfe::chave(em.ACBrNFe1.notas.at(0).nfe);
            if (feita != chave)
                falha = "refeita, a nota teria a chave " + feita +
                        " (mudou a série, o CNPJ ou o estado da loja?)";
        }
    }
    if (falha.isEmpty()) {
        if (coderro == 0)
            UpdateStatus("Nota de contigência refeita com a chave " + chave, false, false);
        return coderro == 0;
    }
    coderro = 51;
    m_naoenviada = true;
    retornoerro =
        "A NFC-e de contingência desta venda (chave " + chave +
        ") não foi encontrada inteira e não pôde ser refeita com a mesma chave: " + falha +
        ". Nada foi enviado.";
    memoerrotransmitir->clear();
    memoerrotransmitir->appendPlainText(retornoerro);
    gravalog("Venda " + N(numven) + ": " + retornoerro);
    erro(retornoerro + "\rComunique o responsável.");
    return false;
}
