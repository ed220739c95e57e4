#include "uconfsat.h"

#include "core/apis.h"
#include "core/erros.h"
#include "core/layout.h"
#include "core/mensagens.h"
#include "core/paths.h"
#include "core/rotinas.h"
#include "core/ugeral.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tfconfsat *fconfsat = nullptr;

void registrafalhasat(const std::exception &e)
{
    if (fconfsat) fconfsat->registra(e);
}

Tfconfsat::Tfconfsat(QWidget *parent)
    : QDialog(parent)
{
    fconfsat = this;
    setObjectName(QStringLiteral("fconfsat"));
    setWindowTitle(QStringLiteral("SAT-CFe"));
    auto *raiz = new QVBoxLayout(this);
    auto *botoes = new QHBoxLayout;
    bInicializar = new QPushButton(QStringLiteral("Inicializar"), this);
    botoes->addWidget(bInicializar);
    const std::pair<const char *, void (Tfconfsat::*)()> comandos[] = {
        {"Ler", &Tfconfsat::btLerParams},
        {"Salvar", &Tfconfsat::btSalvarParams},
        {"Ativar SAT", &Tfconfsat::ativarSAT},
        {"Consultar SAT", &Tfconfsat::consultarSAT},
        {"Consultar Status Operacional", &Tfconfsat::consultarStatusOperacional},
        {"Consultar Numero Sessão", &Tfconfsat::consultarNumeroSessao},
        {"Gerar Venda", &Tfconfsat::gerarVenda},
        {"Enviar Venda", &Tfconfsat::enviarVenda},
        {"Teste Fim a Fim", &Tfconfsat::testeFimAFim},
        {"Trocar Código de Ativação", &Tfconfsat::trocarCodigoAtivacao},
        {"Capturar assinatura automaticamente", &Tfconfsat::capturarAssinatura},
        {"MFE Enviar Pagamento", &Tfconfsat::integradorMFe},
    };
    for (const auto &[titulo, acao] : comandos) {
        auto *b = new QPushButton(QString::fromUtf8(titulo), this);
        botoes->addWidget(b);
        connect(b, &QPushButton::clicked, this,
                [this, a = acao] { executa([this, a] { (this->*a)(); }); });
    }
    raiz->addLayout(botoes);
    mLog = new QPlainTextEdit(this);
    mLog->setReadOnly(true);
    raiz->addWidget(mLog, 1);
    auto *barra = new QHBoxLayout;
    barra->addWidget(painelsessao = new QLabel(this));
    barra->addWidget(painelretorno = new QLabel(this));
    raiz->addLayout(barra);
    connect(bInicializar, &QPushButton::clicked, this,
            [this] { executa([this] { bInicializarClick(); }); });
    ACBrSAT1.aoGravarLog = [this](const QString &l) { mLog->appendPlainText(l); };
    pede = [this](const QString &titulo, const QString &texto,
                  const QString &padrao) -> std::optional<QString> {
        bool ok = false;
        const QString r =
            QInputDialog::getText(this, titulo, texto, QLineEdit::Normal, padrao, &ok);
        if (!ok) return std::nullopt;
        return r;
    };
    resize(900, 500);
    centralizaform(*this);
    btLerParams();
}

Tfconfsat::~Tfconfsat()
{
    if (fconfsat == this) fconfsat = nullptr;
}

void Tfconfsat::registra(const std::exception &e)
{
    ACBrSAT1.gravalog(nomeclasse(e) + " - " + textoerro(e).trimmed());
}

void Tfconfsat::executa(const std::function<void()> &acao)
{
    try {
        acao();
    } catch (const std::exception &e) {
        registra(e);
    }
    status();
}

void Tfconfsat::status()
{
    painelsessao->setText(QString::number(ACBrSAT1.ultimaSessao));
    painelretorno->setText(QString::number(ACBrSAT1.codigoRetorno));
}

void Tfconfsat::btLerParams()
{
    config.le();
    AjustaACBrSAT();
}

void Tfconfsat::btSalvarParams()
{
    config.grava();
}

void Tfconfsat::AjustaACBrSAT()
{
    sat::ConfiguracaoDispositivo d = config.dispositivo();
    d.limiteMs = ACBrSAT1.configuracao().limiteMs;
    ACBrSAT1.configura(d);
}

void Tfconfsat::bInicializarClick()
{
    AjustaACBrSAT();
    if (ACBrSAT1.inicializado())
        ACBrSAT1.desinicializa();
    else
        ACBrSAT1.inicializa();
    bInicializar->setText(ACBrSAT1.inicializado() ? QStringLiteral("DesInicializar")
                                                  : QStringLiteral("Inicializar"));
}

void Tfconfsat::ativarSAT()
{
    AjustaACBrSAT();
    ACBrSAT1.ativar(1, sonumeros(config.emitCNPJ), config.codigoUF.toInt());
}

void Tfconfsat::associarAssinatura()
{
    AjustaACBrSAT();
    ACBrSAT1.associarAssinatura(sonumeros(config.swhCNPJ) + sonumeros(config.emitCNPJ),
                                config.swhAssinatura);
}

void Tfconfsat::bloquearSAT()
{
    AjustaACBrSAT();
    ACBrSAT1.bloquearSAT();
}

void Tfconfsat::desbloquearSAT()
{
    AjustaACBrSAT();
    ACBrSAT1.desbloquearSAT();
}

void Tfconfsat::trocarCodigoAtivacao()
{
    const QString titulo = QStringLiteral("Trocar Código de Ativação");
    const auto codigo =
        pede(titulo, QStringLiteral("Entre com o Código de Ativação ou de Emergência:"),
             config.codigoAtivacao);
    if (!codigo) return;
    const auto tipo = pede(titulo,
                           QStringLiteral("Qual o Tipo do Código Informado anteriormente ?\r"
                                          "1 – Código de Ativação\r"
                                          "2 – Código de Ativação de Emergência"),
                           QStringLiteral("1"));
    if (!tipo) return;
    const auto novo =
        pede(titulo, QStringLiteral("Entre com o Número do Novo Código de Ativação:"), {});
    if (!novo) return;
    AjustaACBrSAT();
    const sat::RespostaSAT r = ACBrSAT1.trocarCodigoDeAtivacao(*codigo, tipo->toInt(), *novo);
    // the command's success is 18000, the first code of its own family
    if (r.codigo == 18000) {
        config.codigoAtivacao = *novo;
        mLog->appendPlainText(QStringLiteral("Código de Ativação trocado com sucesso"));
        btSalvarParams();
        AjustaACBrSAT();
    }
}

void Tfconfsat::gerarVenda()
{
    AjustaACBrSAT();
    sat::DocumentoCFe cfe;
    cfe.versaoDadosEnt = config.versaoDadosEnt;
    cfe.swhCNPJ = sonumeros(config.swhCNPJ);
    cfe.signAC = config.swhAssinatura;
    cfe.emitCNPJ = sonumeros(config.emitCNPJ);
    cfe.emitIE = sonumeros(config.emitIE);
    cfe.emitIM = config.emitIM;
    cfe.numeroCaixa = QStringLiteral("1");
    cfe.destDocumento = QStringLiteral("05481336000137");
    cfe.destNome = QStringLiteral("D.J. COM. E LOCACAO DE SOFTWARES LTDA - ME");
    cfe.xLgr = QStringLiteral("Rua Coronel Aureliano de Camargo");
    cfe.nro = QStringLiteral("973");
    cfe.xBairro = QStringLiteral("Centro");
    cfe.xMun = QStringLiteral("Tatui");
    cfe.UF = QStringLiteral("SP");
    sat::ItemCFe i;
    i.cProd = QStringLiteral("ACBR001");
    i.cEAN = QStringLiteral("6291041500213");
    i.xProd = QStringLiteral("DESCRICAO DO PRODUTO GIGANTE 001");
    i.NCM = QStringLiteral("99");
    i.CFOP = QStringLiteral("5120");
    i.uCom = QStringLiteral("UN");
    i.indRegra = QStringLiteral("T");
    i.qCom = QStringLiteral("1.0000");
    i.vUnCom = QStringLiteral("10.00");
    i.vDesc = i.vOutro = QStringLiteral("0.00");
    if (config.regTributario == 0) {
        i.CST = QStringLiteral("00");
        i.pICMS = QStringLiteral("18.00");
    } else {
        i.CSOSN = QStringLiteral("102");
    }
    i.cstPIS = i.cstCOFINS = QStringLiteral("49");
    i.infAdProd = QStringLiteral("Informacoes adicionais");
    i.vItem12741 = QStringLiteral("1.20");
    cfe.itens.push_back(i);
    cfe.vCFeLei12741 = QStringLiteral("1.20");
    cfe.pagamentos.push_back({QStringLiteral("01"), QStringLiteral("100.00"), {}, {}});
    cfe.infCpl = QStringLiteral("Venda de teste do SAT");
    mVendaEnviar = cfe.geraxml(config.formatarXML ? 3 : 0);
    mLog->appendPlainText(QStringLiteral("Venda Gerada"));
}

void Tfconfsat::enviarVenda()
{
    if (mVendaEnviar.isEmpty()) gerarVenda();
    AjustaACBrSAT();
    const sat::RespostaSAT r = ACBrSAT1.enviarDadosVenda(mVendaEnviar);
    if (r.codigo == 6000) mRecebido = ACBrSAT1.cfe.geraxml();
}

void Tfconfsat::testeFimAFim()
{
    if (mVendaEnviar.isEmpty()) gerarVenda();
    AjustaACBrSAT();
    ACBrSAT1.testeFimAFim(mVendaEnviar);
}

void Tfconfsat::enviarCancelamento()
{
    AjustaACBrSAT();
    if (edChaveCancelamento.isEmpty() && !mCancelamentoEnviar.isEmpty())
        edChaveCancelamento = sat::CancelamentoCFe::lexml(mCancelamentoEnviar).chCanc;
    const sat::RespostaSAT r =
        ACBrSAT1.cancelarUltimaVenda(edChaveCancelamento, mCancelamentoEnviar);
    if (r.codigo == 7000) mRecebido = ACBrSAT1.xmlCFeCanc;
}

void Tfconfsat::consultarStatusOperacional()
{
    AjustaACBrSAT();
    const sat::RespostaSAT r = ACBrSAT1.consultarStatusOperacional();
    if (r.codigo != 10000) return;
    static const char *rotulos[] = {
        "NSERIE.........: ", "LAN_MAC........: ", "STATUS_LAN.....: ", "NIVEL_BATERIA..: ",
        "MT_TOTAL.......: ", "MT_USADA.......: ", "DH_ATUAL.......: ", "VER_SB.........: ",
        "VER_LAYOUT.....: ", "ULTIMO_CFe.....: ", "LISTA_INICIAL..: ", "LISTA_FINAL....: ",
        "DH_CFe.........: ", "DH_ULTIMA......: ", "CERT_EMISSAO...: ", "CERT_VENCIMENTO: ",
        "ESTADO_OPERACAO: "};
    // the answer's fields after the message: serial, then the network's kind and address,
    // which the labels skip to the MAC
    const int campos[] = {6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
    for (int k = 0; k < 17; ++k)
        mLog->appendPlainText(QLatin1String(rotulos[k]) + r.campo(campos[k]));
}

void Tfconfsat::consultarSAT()
{
    AjustaACBrSAT();
    ACBrSAT1.consultarSAT();
}

void Tfconfsat::consultarNumeroSessao()
{
    const auto t = pede(QStringLiteral("Consultar Número de Sessão"),
                        QStringLiteral("Entre com o Número de Sessão a ser consultada:"), {});
    if (!t) return;
    bool ok = false;
    const int n = t->trimmed().toInt(&ok);
    if (!ok || n < 1) throw sat::ErroSAT(QStringLiteral("Numero de sessão informado é inválido"));
    AjustaACBrSAT();
    ACBrSAT1.consultarNumeroSessao(n);
}

void Tfconfsat::extrairLogs()
{
    const auto arquivo = pede(QStringLiteral("ExtrairLogs"),
                              QStringLiteral("Informe o nome para criação do Arquivo de Log:"),
                              QStringLiteral("c:\\duvela\\SAT.LOG"));
    if (!arquivo) return;
    AjustaACBrSAT();
    ACBrSAT1.extrairLogs(*arquivo);
}

void Tfconfsat::capturarAssinatura()
{
    const QString cnpj = sonumeros(config.swhCNPJ);
    if (cnpj == QLatin1String("16716114000172")) {
        aviso(QStringLiteral("Este cnpj é exclusivo para teste, então a assinatura não muda"));
        return;
    }
    if (cnpj.isEmpty()) return;
    try {
        const QString resposta =
            chamaapinota(QStringLiteral("capturaassinaturasat"), QStringLiteral("GET"),
                         geral->urlapignota + "gerarassinatura/" + cnpj, {});
        // a failed call answers a text of its own, which is no signature
        if (resposta.size() > 50 && !resposta.startsWith(QLatin1String("Erro na API"))) {
            config.swhAssinatura = resposta.mid(4, 500).trimmed();
            btSalvarParams();
        }
    } catch (const std::exception &) {
    }
}

void Tfconfsat::integradorMFe()
{
    aviso(QStringLiteral("Este caixa não tem integrador fiscal (MF-e): os testes do integrador "
                         "não estão disponíveis"));
}

void Tfconfsat::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}
