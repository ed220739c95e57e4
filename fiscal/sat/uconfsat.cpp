/*
 * Edits the SAT settings in a tabbed dialog and runs the device's commands from its menus and
 * buttons. The handlers behind them run through executa, which turns an exception into a log line
 * and refreshes the session and return code labels. Settings go from the file to config and the
 * widgets through btLerParams, back to config and the device through AjustaACBrSAT, and to disk
 * through btSalvarParams. Handlers that send a command call AjustaACBrSAT first, so settings typed
 * but not saved already apply. The CF-e of the last sale and its cancellation stay in ACBrSAT1,
 * where the extract printing and the cancellation read them.
 */
#include "uconfsat.h"

#include "core/apis.h"
#include "core/dispositivos.h"
#include "core/erros.h"
#include "core/layout.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/paths.h"
#include "core/rotinas.h"
#include "core/sistema.h"
#include "core/uconfiguraserial.h"
#include "core/ugeral.h"
#include "platform/disco/arquivointeiro.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

// The form now open, or null. The constructor sets it and the destructor clears it, so code
// outside the form can reach its log.
Tfconfsat *fconfsat = nullptr;

// Lets code outside the form report a failure in the form's log; with no form open the call does
// nothing.
void registrafalhasat(const std::exception &e)
{
    if (fconfsat) fconfsat->registra(e);
}

namespace {

// Serves both as the label's text and as the mark for "no printer chosen": AjustaACBrSAT compares
// the label with it and stores an empty name, and mostraconfig does the reverse. Both must go on
// using this constant.
const QString semimpressora = QStringLiteral("Impresssora Default");

// The field is created without a parent; adding the row hands it to the form's widget, which then
// deletes it. The helpers below work the same way.
QLineEdit *texto(QFormLayout *f, const char *nome, const QString &rotulo)
{
    auto *e = new QLineEdit;
    e->setObjectName(QLatin1String(nome));
    f->addRow(rotulo, e);
    return e;
}

QSpinBox *numero(QFormLayout *f, const char *nome, const QString &rotulo, int minimo, int maximo)
{
    auto *s = new QSpinBox;
    s->setObjectName(QLatin1String(nome));
    // A spin box forces a value outside its range to the nearest limit without a word. A stored
    // column count of 0 is thus shown as 1, and 1 is what AjustaACBrSAT reads back.
    s->setRange(minimo, maximo);
    f->addRow(rotulo, s);
    return s;
}

QCheckBox *caixa(QFormLayout *f, const char *nome, const QString &rotulo)
{
    auto *c = new QCheckBox(rotulo);
    c->setObjectName(QLatin1String(nome));
    f->addRow(c);
    return c;
}

// Builds exclusive radio buttons whose ids are their positions in itens, so checkedId() can index
// the same list later. The list must not be empty, since button 0 is checked at the end.
QButtonGroup *grupo(QFormLayout *f, QWidget *dono, const QString &titulo, const QStringList &itens)
{
    auto *caixa = new QGroupBox(titulo);
    auto *linha = new QHBoxLayout(caixa);
    auto *g = new QButtonGroup(dono);
    for (int i = 0; i < itens.size(); ++i) {
        auto *b = new QRadioButton(itens[i]);
        g->addButton(b, i);
        linha->addWidget(b);
    }
    g->button(0)->setChecked(true);
    f->addRow(caixa);
    return g;
}

// Finds a stored name in a list of choices, ignoring case. An unknown or empty name gives 0, the
// first choice, so the result can be used as an index or button id without a check.
int indice(const QStringList &nomes, const QString &valor)
{
    for (int i = 0; i < nomes.size(); ++i)
        if (valor.compare(nomes[i], Qt::CaseInsensitive) == 0) return i;
    return 0;
}

// Reads the whole file as UTF-8 text. A file that cannot be opened raises, and executa writes the
// message to the log.
QString ledearquivo(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(("Não foi possível ler " + arquivo).toStdString());
    return QString::fromUtf8(f.readAll());
}

// The operation states of the device, as its answer numbers them.
QString estadooperacao(const QString &codigo)
{
    static const char *nomes[] = {"DESBLOQUEADO", "BLOQUEIO SEFAZ", "BLOQUEIO CONTRIBUINTE",
                                  "BLOQUEIO AUTONOMO", "BLOQUEIO PARA DESATIVACAO"};
    // Codes 0 to 4 have a name; a text that is no number, or a number outside that range, is shown
    // as the device sent it, so "0" reads DESBLOQUEADO and "7" stays "7".
    bool ok = false;
    const int i = codigo.toInt(&ok);
    return ok && i >= 0 && i < 5 ? QString::fromLatin1(nomes[i]) : codigo;
}

QString datahora(const QString &t)
{
    // "20240315142530" is shown as 15/03/2024 14:25:30. A text that is no valid date and time
    // comes back unchanged, so the log still shows what the device answered.
    const QDateTime d = QDateTime::fromString(t, QStringLiteral("yyyyMMddhhmmss"));
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) : t;
}

QString dia(const QString &t)
{
    // The same for a date alone: "20240315" gives 15/03/2024, and anything invalid is left as it
    // is.
    const QDate d = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : t;
}

} // namespace

// Builds the menus, the settings pages and the command pages, connects them, and loads the
// settings last. That order matters: btLerParams writes to widgets of every settings page and then
// reads them all back.
Tfconfsat::Tfconfsat(QWidget *parent)
    : QDialog(parent)
{
    fconfsat = this;
    setObjectName(QStringLiteral("fconfsat"));
    setWindowTitle(QStringLiteral("SAT-CFe"));
    auto *raiz = new QVBoxLayout(this);

    // the menus, each item on its handler
    menu = new QMenuBar(this);
    raiz->setMenuBar(menu);
    // Ties a menu item to a member function, always through executa, so a handler may simply throw
    // to stop. The form is the connection's context, so no item can fire once the form is gone.
    const auto item = [this](QMenu *m, const QString &titulo, void (Tfconfsat::*acao)()) {
        m->addAction(titulo, this, [this, acao] { executa([this, acao] { (this->*acao)(); }); });
    };
    QMenu *ativacao = menu->addMenu(QStringLiteral("Ativação"));
    item(ativacao, QStringLiteral("Ativar SAT"), &Tfconfsat::ativarSAT);
    item(ativacao, QStringLiteral("Comunicar Certificado"), &Tfconfsat::comunicarCertificado);
    item(ativacao, QStringLiteral("Associar Assinatura"), &Tfconfsat::associarAssinatura);
    item(ativacao, QStringLiteral("Bloquear SAT"), &Tfconfsat::bloquearSAT);
    item(ativacao, QStringLiteral("Desbloquear SAT"), &Tfconfsat::desbloquearSAT);
    item(ativacao, QStringLiteral("Trocar  Código de Ativação"), &Tfconfsat::trocarCodigoAtivacao);
    QMenu *venda = menu->addMenu(QStringLiteral("Venda"));
    item(venda, QStringLiteral("Gerar Venda"), &Tfconfsat::gerarVenda);
    item(venda, QStringLiteral("Enviar Venda"), &Tfconfsat::enviarVenda);
    item(venda, QStringLiteral("Imprimir Extrato Venda"), &Tfconfsat::imprimirExtratoVenda);
    item(venda, QStringLiteral("Imprimir Extrato Venda Resumido"),
         &Tfconfsat::imprimirExtratoVendaResumido);
    QMenu *cancelamento = menu->addMenu(QStringLiteral("Cancelamento"));
    item(cancelamento, QStringLiteral("Gerar XML Cancelamento"), &Tfconfsat::gerarXMLCancelamento);
    item(cancelamento, QStringLiteral("Enviar Cancelamento"), &Tfconfsat::enviarCancelamento);
    item(cancelamento, QStringLiteral("Imprimir Extrato Cancelamento"),
         &Tfconfsat::imprimirExtratoCancelamento);
    QMenu *consultas = menu->addMenu(QStringLiteral("Consultas"));
    item(consultas, QStringLiteral("Consultar Status Operacional"),
         &Tfconfsat::consultarStatusOperacional);
    item(consultas, QStringLiteral("Consultar SAT"), &Tfconfsat::consultarSAT);
    item(consultas, QStringLiteral("Consultar Numero Sessão"), &Tfconfsat::consultarNumeroSessao);
    QMenu *configuracao = menu->addMenu(QStringLiteral("Configuração"));
    item(configuracao, QStringLiteral("Atualizar Software SAT"), &Tfconfsat::atualizarSoftwareSAT);
    item(configuracao, QStringLiteral("Ler XML Interface Rede"), &Tfconfsat::lerXMLInterfaceRede);
    item(configuracao, QStringLiteral("Gerar XML Interface Rede"),
         &Tfconfsat::gerarXMLInterfaceRede);
    item(configuracao, QStringLiteral("Configurar Interface Rede"),
         &Tfconfsat::configurarInterfaceRede);
    QMenu *diversos = menu->addMenu(QStringLiteral("Diversos"));
    item(diversos, QStringLiteral("Teste Fim a Fim"), &Tfconfsat::testeFimAFim);
    item(diversos, QStringLiteral("Extrair Logs"), &Tfconfsat::extrairLogs);
    menu->addAction(QStringLiteral("Limpar"), this, [this] { executa([this] { limpar(); }); });

    auto *corpo = new QHBoxLayout;
    raiz->addLayout(corpo, 1);
    auto *configs = new QTabWidget(this);
    corpo->addWidget(configs, 2);

    // SAT
    QFormLayout *s = abaformulario(configs, QStringLiteral("SAT"));
    // The position in this list is the value kept in config.modelo, so reordering the entries
    // changes the meaning of saved settings. Position 3 is the one cbxModeloChange refuses.
    cbxModelo = listaformulario(s, "cbxModelo", QStringLiteral("Modelo"),
                                {QStringLiteral("Nenhum"),
                                 QStringLiteral("Biblioteca do fabricante (cdecl)"),
                                 QStringLiteral("Biblioteca do fabricante (stdcall)"),
                                 QStringLiteral("Integrador fiscal MF-e")});
    edNomeDLL = texto(s, "edNomeDLL", QStringLiteral("Biblioteca"));
    edLog = texto(s, "edLog", QStringLiteral("Log"));
    edtCodigoAtivacao = texto(s, "edtCodigoAtivacao", QStringLiteral("Código de Ativação"));
    edtCodUF = texto(s, "edtCodUF", QStringLiteral("Código da UF"));
    seNumeroCaixa = numero(s, "seNumeroCaixa", QStringLiteral("Número do caixa"), 1, 999);
    cbxAmbiente = listaformulario(s, "cbxAmbiente", QStringLiteral("Ambiente"),
                                  {QStringLiteral("Produção"), QStringLiteral("Homologação")});
    sePagCod = numero(s, "sePagCod", QStringLiteral("Página de código"), 0, 65001);
    cbxUTF8 = caixa(s, "cbxUTF8", QStringLiteral("UTF8"));
    sfeVersaoEnt = texto(s, "sfeVersaoEnt", QStringLiteral("Versão dos dados"));
    cbxFormatXML = caixa(s, "cbxFormatXML", QStringLiteral("Formatar XML"));
    cbxSalvarCFe = caixa(s, "cbxSalvarCFe", QStringLiteral("Salvar CF-e"));
    cbxSalvarCFeCanc = caixa(s, "cbxSalvarCFeCanc", QStringLiteral("Salvar CF-e de cancelamento"));
    cbxSalvarEnvio = caixa(s, "cbxSalvarEnvio", QStringLiteral("Salvar envio"));
    cbxSepararPorCNPJ = caixa(s, "cbxSepararPorCNPJ", QStringLiteral("Separar por CNPJ"));
    cbxSepararPorMES = caixa(s, "cbxSepararPorMES", QStringLiteral("Separar por mês"));
    auto *botoessat = new QHBoxLayout;
    bInicializar = new QPushButton(QStringLiteral("Inicializar"), this);
    auto *ler = new QPushButton(QStringLiteral("Ler"), this);
    auto *salvar = new QPushButton(QStringLiteral("Salvar"), this);
    auto *verlog = new QPushButton(QStringLiteral("..."), this);
    for (QPushButton *b : {bInicializar, ler, salvar, verlog})
        botoessat->addWidget(b);
    s->addRow(botoessat);
    // The log's name has no visible field, but the widget stays: it carries arqLog between
    // mostraconfig and AjustaACBrSAT, and abrirLog opens the file it names.
    edLog->hide();
    s->labelForField(edLog)->hide();

    // the emitter and the software house
    QFormLayout *e = abaformulario(configs, QStringLiteral("Emitente"));
    edtEmitCNPJ = texto(e, "edtEmitCNPJ", QStringLiteral("CNPJ"));
    edtEmitIE = texto(e, "edtEmitIE", QStringLiteral("IE"));
    edtEmitIM = texto(e, "edtEmitIM", QStringLiteral("IM"));
    // Position 0 is the normal regime; gerarVenda relies on it to choose between CST and CSOSN for
    // the test item.
    cbxRegTributario =
        listaformulario(e, "cbxRegTributario", QStringLiteral("Regime tributário"),
                        {QStringLiteral("Regime Normal"), QStringLiteral("Simples Nacional")});
    cbxRegTribISSQN = listaformulario(
        e, "cbxRegTribISSQN", QStringLiteral("Regime do ISSQN"),
        {QStringLiteral("Nenhum"), QStringLiteral("1 - Microempresa Municipal"),
         QStringLiteral("2 - Estimativa"), QStringLiteral("3 - Sociedade de Profissionais"),
         QStringLiteral("4 - Cooperativa"), QStringLiteral("5 - Microempreendedor Individual"),
         QStringLiteral("6 - Microempresa ou Empresa de Pequeno Porte")});
    cbxIndRatISSQN = listaformulario(e, "cbxIndRatISSQN", QStringLiteral("Rateio do ISSQN"),
                                     {QStringLiteral("N - Não"), QStringLiteral("S - Sim")});
    QFormLayout *swh = abaformulario(configs, QStringLiteral("Software House"));
    edtSwHCNPJ = texto(swh, "edtSwHCNPJ", QStringLiteral("CNPJ"));
    edtSwHAssinatura =
        texto(swh, "edtSwHAssinatura", QStringLiteral("Assinatura Sw.House (344 caracteres)"));
    auto *capturar = new QPushButton(QStringLiteral("Capturar assinatura automaticamente"), this);
    swh->addRow(capturar);

    // the extract's printers
    QFormLayout *imp = abaformulario(configs, QStringLiteral("Impressão"));
    cbUsarEscPos = caixa(imp, "cbUsarEscPos", QStringLiteral("Usar EscPOS"));
    cbUsarFortes = caixa(imp, "cbUsarFortes", QStringLiteral("Usar Fast"));
    // The position is stored as posModelo. mostraconfig limits it to 0 to 13, the 14 entries here,
    // so a new entry needs that limit raised as well.
    cbxModeloPosPrinter = listaformulario(
        imp, "cbxModeloPosPrinter", QStringLiteral("Modelo"),
        {QStringLiteral("Texto"), QStringLiteral("Epson"), QStringLiteral("Bematech"),
         QStringLiteral("Daruma"), QStringLiteral("Elgin"), QStringLiteral("Diebold"),
         QStringLiteral("Sweda"), QStringLiteral("Tanca"), QStringLiteral("Control iD"),
         QStringLiteral("Gertec"), QStringLiteral("Dimep"), QStringLiteral("Bixolon"),
         QStringLiteral("Star"), QStringLiteral("Outra")});
    cbxPorta = listaformulario(imp, "cbxPorta", QStringLiteral("Porta"), {});
    // An editable list accepts a port that is not in it, both when typed and when mostraconfig
    // sets the stored one; a fixed list would ignore the unknown name.
    cbxPorta->setEditable(true);
    for (const QSerialPortInfo &p : QSerialPortInfo::availablePorts())
        cbxPorta->addItem(p.systemLocation());
    cbxPorta->addItems({QStringLiteral("LPT1"), QStringLiteral("LPT2"),
                        QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyS1"),
                        QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyUSB1"),
                        QStringLiteral("\\\\localhost\\Epson"), QStringLiteral("c:\\temp\\ecf.txt"),
                        QStringLiteral("/tmp/ecf.txt")});
    cbxPagCodigo =
        listaformulario(imp, "cbxPagCodigo", QStringLiteral("Página de código"),
                        {QStringLiteral("Nenhuma"), QStringLiteral("CP437"),
                         QStringLiteral("CP850"), QStringLiteral("CP852"), QStringLiteral("CP860"),
                         QStringLiteral("CP1252"), QStringLiteral("UTF-8")});
    seColunas = numero(imp, "seColunas", QStringLiteral("Colunas"), 1, 999);
    seEspLinhas = numero(imp, "seEspLinhas", QStringLiteral("Espaço entre linhas"), 0, 255);
    seLinhasPular = numero(imp, "seLinhasPular", QStringLiteral("Linhas entre cupons"), 0, 99);
    cbImprimir1Linha = caixa(imp, "cbImprimir1Linha", QStringLiteral("Imprimir item em uma linha"));
    auto *serial = new QPushButton(QStringLiteral("Serial"), this);
    imp->addRow(serial);
    seLargura = numero(imp, "seLargura", QStringLiteral("Largura"), 1, 999);
    seMargemTopo = numero(imp, "seMargemTopo", QStringLiteral("Margem topo"), 0, 99);
    seMargemFundo = numero(imp, "seMargemFundo", QStringLiteral("Margem fundo"), 0, 99);
    seMargemEsquerda = numero(imp, "seMargemEsquerda", QStringLiteral("Margem esquerda"), 0, 99);
    seMargemDireita = numero(imp, "seMargemDireita", QStringLiteral("Margem direita"), 0, 99);
    cbPreview = caixa(imp, "cbPreview", QStringLiteral("Preview"));
    lImpressora = new QLabel(semimpressora);
    lImpressora->setObjectName(QStringLiteral("lImpressora"));
    auto *definir = new QPushButton(QStringLiteral("Definir Impressora"), this);
    imp->addRow(lImpressora, definir);

    // the network interface
    QFormLayout *r = abaformulario(configs, QStringLiteral("Rede"));
    // The buttons come from the same list that rede() and mostrarede() use, so an id always points
    // to the matching name. redeChange, however, tests fixed ids, which ties it to the order of
    // that list.
    rgRedeTipoInter =
        grupo(r, this, QStringLiteral("Interface"), ConfiguracaoSAT::tiposinterface());
    gbWifi = new QGroupBox(QStringLiteral("Wi-Fi"));
    auto *fw = new QFormLayout(gbWifi);
    edRedeSSID = texto(fw, "edRedeSSID", QStringLiteral("SSID"));
    cbxRedeSeg = listaformulario(fw, "cbxRedeSeg", QStringLiteral("Segurança"),
                                 ConfiguracaoSAT::segurancas());
    edRedeCodigo = texto(fw, "edRedeCodigo", QStringLiteral("Senha"));
    r->addRow(gbWifi);
    rgRedeTipoLan = grupo(r, this, QStringLiteral("Endereço"), ConfiguracaoSAT::tiposlan());
    gbPPPoE = new QGroupBox(QStringLiteral("PPPoE"));
    auto *fp = new QFormLayout(gbPPPoE);
    edRedeUsuario = texto(fp, "edRedeUsuario", QStringLiteral("Usuário"));
    edRedeSenha = texto(fp, "edRedeSenha", QStringLiteral("Senha"));
    r->addRow(gbPPPoE);
    gbIPFix = new QGroupBox(QStringLiteral("IP fixo"));
    auto *fi = new QFormLayout(gbIPFix);
    edRedeIP = texto(fi, "edRedeIP", QStringLiteral("IP"));
    edRedeMask = texto(fi, "edRedeMask", QStringLiteral("Máscara"));
    edRedeGW = texto(fi, "edRedeGW", QStringLiteral("Gateway"));
    edRedeDNS1 = texto(fi, "edRedeDNS1", QStringLiteral("DNS 1"));
    edRedeDNS2 = texto(fi, "edRedeDNS2", QStringLiteral("DNS 2"));
    r->addRow(gbIPFix);
    cbxRedeProxy = listaformulario(r, "cbxRedeProxy", QStringLiteral("Proxy"),
                                   {QStringLiteral("0= Não usa proxy"),
                                    QStringLiteral("1= Proxy com configuração"),
                                    QStringLiteral("2= Proxy transparente")});
    edRedeProxyIP = texto(r, "edRedeProxyIP", QStringLiteral("IP do proxy"));
    edRedeProxyPorta = numero(r, "edRedeProxyPorta", QStringLiteral("Porta do proxy"), 0, 999999);
    edRedeProxyUser = texto(r, "edRedeProxyUser", QStringLiteral("Usuário do proxy"));
    edRedeProxySenha = texto(r, "edRedeProxySenha", QStringLiteral("Senha do proxy"));

    // the fiscal integrator's tests
    QFormLayout *mfe = abaformulario(configs, QStringLiteral("Integrador MF-e"));
    // The four buttons share one handler, which answers that this till has no integrator.
    for (const char *t : {"MFE Enviar Pagamento", "Verificar Status Validador",
                          "Enviar Status Pagamento", "Resposta Fiscal"}) {
        auto *b = new QPushButton(QString::fromUtf8(t), this);
        mfe->addRow(b);
        connect(b, &QPushButton::clicked, this, [this] { executa([this] { integradorMFe(); }); });
    }

    // the commands' pages
    paginas = new QTabWidget(this);
    corpo->addWidget(paginas, 3);
    // Gives back the editor and, through pagina, the tab page around it. Both are needed: text
    // goes to the editor, while setCurrentWidget must be given the page.
    const auto memo = [this](const char *nome, const QString &titulo, QWidget **pagina) {
        auto *m = new QPlainTextEdit;
        // The object name is more than a label: mostraxmlsat builds the name of its file copy from
        // it.
        m->setObjectName(QLatin1String(nome));
        auto *w = new QWidget;
        auto *l = new QVBoxLayout(w);
        l->addWidget(m);
        paginas->addTab(w, titulo);
        *pagina = w;
        return m;
    };
    mLog = memo("mLog", QStringLiteral("Log de Comandos"), &tsLog);
    mLog->setReadOnly(true);
    // Left editable on purpose of use: enviarVenda and testeFimAFim send the text as it stands on
    // the screen, including changes made by hand.
    mVendaEnviar = memo("mVendaEnviar", QStringLiteral("XML Gerado"), &tsGerado);
    mRecebido = memo("mRecebido", QStringLiteral("XML Recebido"), &tsRecebido);
    mRecebido->setReadOnly(true);
    mCancelamentoEnviar =
        memo("mCancelamentoEnviar", QStringLiteral("XML Cancelamento"), &tsCancelamento);
    edChaveCancelamento = new QLineEdit;
    edChaveCancelamento->setObjectName(QStringLiteral("edChaveCancelamento"));
    // The key sits on the same page as the cancellation XML, since enviarCancelamento sends the
    // two together.
    tsCancelamento->layout()->addWidget(edChaveCancelamento);
    mRede = memo("mRede", QStringLiteral("XML Rede"), &tsRedeXML);

    auto *barra = new QHBoxLayout;
    barra->addWidget(painelsessao = new QLabel(this));
    barra->addWidget(painelretorno = new QLabel(this));
    raiz->addLayout(barra);

    // Connects to clicked, which a change made by code does not emit. The two printing check boxes
    // can therefore set each other without calling each other's handler in a loop.
    const auto liga = [this](QAbstractButton *b, void (Tfconfsat::*acao)()) {
        connect(b, &QAbstractButton::clicked, this,
                [this, acao] { executa([this, acao] { (this->*acao)(); }); });
    };
    liga(bInicializar, &Tfconfsat::bInicializarClick);
    liga(ler, &Tfconfsat::btLerParams);
    liga(salvar, &Tfconfsat::btSalvarParams);
    liga(verlog, &Tfconfsat::abrirLog);
    liga(capturar, &Tfconfsat::capturarAssinatura);
    liga(serial, &Tfconfsat::configurarSerial);
    liga(definir, &Tfconfsat::definirImpressora);
    liga(cbxFormatXML, &Tfconfsat::cbxFormatXMLClick);
    liga(cbUsarEscPos, &Tfconfsat::usarEscPosClick);
    liga(cbUsarFortes, &Tfconfsat::usarFortesClick);
    // activated comes only from the user's choice, so loading a stored model does not run
    // cbxModeloChange and its refusal.
    connect(cbxModelo, &QComboBox::activated, this,
            [this] { executa([this] { cbxModeloChange(); }); });
    connect(rgRedeTipoInter, &QButtonGroup::idClicked, this, [this] { redeChange(); });
    connect(rgRedeTipoLan, &QButtonGroup::idClicked, this, [this] { redeChange(); });
    // Unlike the button groups above, this signal also comes when code changes the index, so the
    // proxy fields follow the list during loading too.
    connect(cbxRedeProxy, &QComboBox::currentIndexChanged, this, [this] { redeChange(); });

    // The lambda writes to mLog, so it is set once that editor exists, and before btLerParams
    // configures the device.
    ACBrSAT1.aoGravarLog = [this](const QString &l) { mLog->appendPlainText(l); };
    // Asks for one text. No value means the operator cancelled, which callers must tell apart from
    // an accepted but empty text.
    pede = [this](const QString &titulo, const QString &texto,
                  const QString &padrao) -> std::optional<QString> {
        QInputDialog d(this);
        d.setWindowTitle(titulo);
        d.setLabelText(texto);
        d.setTextValue(padrao);
        if (mostramodal(d) != QDialog::Accepted) return std::nullopt;
        return d.textValue();
    };
    resize(1000, 620);
    centralizaform(*this);
    paginas->setCurrentIndex(0);
    configs->setCurrentIndex(0);
    btLerParams();
}

Tfconfsat::~Tfconfsat()
{
    // Another form may have been created since and taken the pointer over; then it is left alone.
    if (fconfsat == this) fconfsat = nullptr;
}

void mostraconfiguracaosat(QWidget *parent)
{
    delete fconfsat;
    // The form lives just as long as the modal dialog: on return its destructor clears fconfsat,
    // and settings that were not saved are gone.
    Tfconfsat f(parent);
    mostramodal(f);
}

void Tfconfsat::registra(const std::exception &e)
{
    ACBrSAT1.gravalog(nomeclasse(e) + " - " + textoerro(e).trimmed());
}

// Runs a handler and stops its exception here, because one must not pass through Qt's event loop.
// The labels are refreshed after a failure too, so the session and the return code show what the
// failed command left.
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

// ---- the settings ----

void Tfconfsat::mostraconfig()
{
    const ConfiguracaoSAT &c = config;
    // The stored positions are limited to the entries of each list. A value outside would leave
    // the list with nothing selected, and AjustaACBrSAT would then read -1 back into the settings.
    // Here a stored 9 becomes 3, the last model.
    cbxModelo->setCurrentIndex(std::clamp(c.modelo, 0, cbxModelo->count() - 1));
    edLog->setText(c.arqLog);
    edNomeDLL->setText(c.nomeDLL);
    edtCodigoAtivacao->setText(c.codigoAtivacao);
    edtCodUF->setText(c.codigoUF);
    seNumeroCaixa->setValue(c.numeroCaixa);
    cbxAmbiente->setCurrentIndex(std::clamp(c.ambiente, 0, 1));
    sePagCod->setValue(c.paginaDeCodigo);
    // The UTF-8 box has no setting of its own: it is derived from code page 65001, and
    // AjustaACBrSAT stores just the number from sePagCod.
    cbxUTF8->setChecked(c.paginaDeCodigo == 65001);
    sfeVersaoEnt->setText(c.versaoDadosEnt);
    cbxFormatXML->setChecked(c.formatarXML);
    cbxSalvarCFe->setChecked(c.salvarCFe);
    cbxSalvarCFeCanc->setChecked(c.salvarCFeCanc);
    cbxSalvarEnvio->setChecked(c.salvarEnvio);
    cbxSepararPorCNPJ->setChecked(c.separarPorCNPJ);
    cbxSepararPorMES->setChecked(c.separarPorMES);
    cbxModeloPosPrinter->setCurrentIndex(std::clamp(c.posModelo, 0, 13));
    cbxPorta->setCurrentText(c.posPorta);
    cbxPagCodigo->setCurrentIndex(std::clamp(c.posPaginaDeCodigo, 0, 6));
    // The serial parameters have no widget; they wait in this member, where configurarSerial may
    // change them, until AjustaACBrSAT puts them back.
    paramsstring = c.posParams;
    seColunas->setValue(c.colunas);
    seEspLinhas->setValue(c.espacoLinhas);
    seLinhasPular->setValue(c.linhasEntreCupons);
    edtEmitCNPJ->setText(c.emitCNPJ);
    edtEmitIE->setText(c.emitIE);
    edtEmitIM->setText(c.emitIM);
    cbxRegTributario->setCurrentIndex(std::clamp(c.regTributario, 0, 1));
    cbxRegTribISSQN->setCurrentIndex(std::clamp(c.regTribISSQN, 0, 6));
    cbxIndRatISSQN->setCurrentIndex(std::clamp(c.indRatISSQN, 0, 1));
    edtSwHCNPJ->setText(c.swhCNPJ);
    edtSwHAssinatura->setText(c.swhAssinatura);
    cbUsarFortes->setChecked(c.usarFortes);
    cbUsarEscPos->setChecked(c.usarEscPos);
    seLargura->setValue(c.largura);
    seMargemTopo->setValue(c.margemTopo);
    seMargemFundo->setValue(c.margemFundo);
    seMargemEsquerda->setValue(c.margemEsquerda);
    seMargemDireita->setValue(c.margemDireita);
    cbPreview->setChecked(c.preview);
    lImpressora->setText(c.impressora.isEmpty() ? semimpressora : c.impressora);
    cbImprimir1Linha->setChecked(c.imprimirItemUmaLinha);
    mostrarede(c.rede());
}

// Copies every widget into config and configures the device from the result. Nothing is written to
// disk here. It is the counterpart of mostraconfig, so a new setting has to be added to both, or
// it would be shown and not kept, or kept and not shown.
void Tfconfsat::AjustaACBrSAT()
{
    ConfiguracaoSAT &c = config;
    c.modelo = cbxModelo->currentIndex();
    c.arqLog = edLog->text();
    c.nomeDLL = edNomeDLL->text();
    c.codigoAtivacao = edtCodigoAtivacao->text();
    c.codigoUF = edtCodUF->text();
    c.numeroCaixa = seNumeroCaixa->value();
    c.ambiente = cbxAmbiente->currentIndex();
    c.paginaDeCodigo = sePagCod->value();
    c.versaoDadosEnt = sfeVersaoEnt->text();
    c.formatarXML = cbxFormatXML->isChecked();
    c.salvarCFe = cbxSalvarCFe->isChecked();
    c.salvarCFeCanc = cbxSalvarCFeCanc->isChecked();
    c.salvarEnvio = cbxSalvarEnvio->isChecked();
    c.separarPorCNPJ = cbxSepararPorCNPJ->isChecked();
    c.separarPorMES = cbxSepararPorMES->isChecked();
    c.posModelo = cbxModeloPosPrinter->currentIndex();
    c.posPorta = cbxPorta->currentText();
    c.posPaginaDeCodigo = cbxPagCodigo->currentIndex();
    c.posParams = paramsstring;
    c.colunas = seColunas->value();
    c.espacoLinhas = seEspLinhas->value();
    c.linhasEntreCupons = seLinhasPular->value();
    c.emitCNPJ = edtEmitCNPJ->text();
    c.emitIE = edtEmitIE->text();
    c.emitIM = edtEmitIM->text();
    c.regTributario = cbxRegTributario->currentIndex();
    c.regTribISSQN = cbxRegTribISSQN->currentIndex();
    c.indRatISSQN = cbxIndRatISSQN->currentIndex();
    c.swhCNPJ = edtSwHCNPJ->text();
    c.swhAssinatura = edtSwHAssinatura->text();
    c.usarFortes = cbUsarFortes->isChecked();
    c.usarEscPos = cbUsarEscPos->isChecked();
    c.largura = seLargura->value();
    c.margemTopo = seMargemTopo->value();
    c.margemFundo = seMargemFundo->value();
    c.margemEsquerda = seMargemEsquerda->value();
    c.margemDireita = seMargemDireita->value();
    c.preview = cbPreview->isChecked();
    c.impressora = lImpressora->text() == semimpressora ? QString() : lImpressora->text();
    c.imprimirItemUmaLinha = cbImprimir1Linha->isChecked();
    c.definerede(rede());
    // the device: its library, activation code, files and log
    sat::ConfiguracaoDispositivo d = c.dispositivo();
    // dispositivo() builds the device's settings anew from config. The time limit in force is
    // taken from the device and put back, or applying the form's settings would replace it.
    d.limiteMs = ACBrSAT1.configuracao().limiteMs;
    ACBrSAT1.configura(d);
}

void Tfconfsat::btLerParams()
{
    // File to config, config to widgets, then widgets back to config. The last step makes config
    // agree with the screen, where ranges and limits may have altered a stored value, and it also
    // configures the device.
    config.le();
    mostraconfig();
    AjustaACBrSAT();
}

void Tfconfsat::btSalvarParams()
{
    AjustaACBrSAT();
    // the form keeps what was typed: Salvar again once the disk takes it
    QString falha;
    // A failed write is told to the operator by a message, as a line in the log could be missed.
    if (!config.grava(QStringLiteral("c:\\duvela\\confsat.ini"), &falha))
        erro("As configurações do SAT não foram gravadas: " + falha);
}

// One button switches the device on and off. The settings are applied first because initialising
// uses them, and the caption is taken from the device's state afterwards rather than assumed. If
// the device raises, the caption stays as it was and executa logs the failure.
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

void Tfconfsat::cbxModeloChange()
{
    // no fiscal integrator drives the device here: the list goes back to what it was
    if (cbxModelo->currentIndex() == 3) {
        // config still holds the earlier model, since AjustaACBrSAT has not run since the choice;
        // when that one is itself 3, the list falls to 0. The list must be put back before the
        // throw, or the refused model would stay selected and the next AjustaACBrSAT would store
        // it.
        cbxModelo->setCurrentIndex(config.modelo == 3 ? 0 : config.modelo);
        throw sat::ErroSAT(QStringLiteral(
            "Este caixa não tem integrador fiscal (MF-e): escolha a biblioteca do SAT"));
    }
    config.modelo = cbxModelo->currentIndex();
}

void Tfconfsat::cbxFormatXMLClick()
{
    // the documents' code page follows the UTF-8 choice
    sePagCod->setValue(cbxUTF8->isChecked() ? 65001 : 0);
}

// The two printing choices exclude each other: switching one on switches the other off, and the
// reverse, so exactly one is on after a click. The choice reaches config at once.
void Tfconfsat::usarEscPosClick()
{
    cbUsarFortes->setChecked(!cbUsarEscPos->isChecked());
    AjustaACBrSAT();
}

void Tfconfsat::usarFortesClick()
{
    cbUsarEscPos->setChecked(!cbUsarFortes->isChecked());
    AjustaACBrSAT();
}

// Shows the boxes that fit the chosen network: button 1 of the interface group opens Wi-Fi, and in
// the address group button 1 opens PPPoE and button 2 the fixed IP. Hidden or disabled fields keep
// their text, and rede() still reads them.
void Tfconfsat::redeChange()
{
    gbWifi->setVisible(rgRedeTipoInter->checkedId() == 1);
    gbPPPoE->setVisible(rgRedeTipoLan->checkedId() == 1);
    gbIPFix->setVisible(rgRedeTipoLan->checkedId() == 2);
    const bool proxy = cbxRedeProxy->currentIndex() != 0;
    for (QWidget *w : std::initializer_list<QWidget *>{edRedeProxyIP, edRedeProxyPorta,
                                                       edRedeProxyUser, edRedeProxySenha})
        w->setEnabled(proxy);
}

sat::RedeSAT Tfconfsat::rede() const
{
    sat::RedeSAT r;
    // With no button checked the id is -1, outside the list, and value() then gives the default
    // instead of failing. The security and address types below are protected the same way.
    r.tipoInter = ConfiguracaoSAT::tiposinterface().value(rgRedeTipoInter->checkedId(),
                                                          QStringLiteral("ETHE"));
    r.SSID = edRedeSSID->text();
    r.seg = ConfiguracaoSAT::segurancas().value(cbxRedeSeg->currentIndex(), QStringLiteral("NONE"));
    r.codigo = edRedeCodigo->text();
    r.tipoLan =
        ConfiguracaoSAT::tiposlan().value(rgRedeTipoLan->checkedId(), QStringLiteral("DHCP"));
    r.lanIP = edRedeIP->text();
    r.lanMask = edRedeMask->text();
    r.lanGW = edRedeGW->text();
    r.lanDNS1 = edRedeDNS1->text();
    r.lanDNS2 = edRedeDNS2->text();
    r.usuario = edRedeUsuario->text();
    r.senha = edRedeSenha->text();
    // With nothing selected the index is -1, which is turned into 0, no proxy.
    r.proxy = std::max(0, cbxRedeProxy->currentIndex());
    r.proxy_ip = edRedeProxyIP->text();
    r.proxy_porta = edRedeProxyPorta->value();
    r.proxy_user = edRedeProxyUser->text();
    r.proxy_senha = edRedeProxySenha->text();
    return r;
}

void Tfconfsat::mostrarede(const sat::RedeSAT &r)
{
    // indice gives 0 for a name it does not know, so button() always finds one to check, even for
    // a network read from a file with an unexpected type.
    rgRedeTipoInter->button(indice(ConfiguracaoSAT::tiposinterface(), r.tipoInter))
        ->setChecked(true);
    edRedeSSID->setText(r.SSID);
    cbxRedeSeg->setCurrentIndex(indice(ConfiguracaoSAT::segurancas(), r.seg));
    edRedeCodigo->setText(r.codigo);
    rgRedeTipoLan->button(indice(ConfiguracaoSAT::tiposlan(), r.tipoLan))->setChecked(true);
    edRedeIP->setText(r.lanIP);
    edRedeMask->setText(r.lanMask);
    edRedeGW->setText(r.lanGW);
    edRedeDNS1->setText(r.lanDNS1);
    edRedeDNS2->setText(r.lanDNS2);
    edRedeUsuario->setText(r.usuario);
    edRedeSenha->setText(r.senha);
    cbxRedeProxy->setCurrentIndex(std::clamp(r.proxy, 0, 2));
    edRedeProxyIP->setText(r.proxy_ip);
    edRedeProxyPorta->setValue(r.proxy_porta);
    edRedeProxyUser->setText(r.proxy_user);
    edRedeProxySenha->setText(r.proxy_senha);
    // Checking a radio button from code does not emit idClicked, so the boxes are updated here
    // explicitly.
    redeChange();
}

void Tfconfsat::definirImpressora()
{
    QInputDialog d(this);
    d.setWindowTitle(QStringLiteral("Definir Impressora"));
    d.setLabelText(QStringLiteral("Impressora"));
    d.setComboBoxItems(impressorasdosistema());
    // Cancelling or leaving the name blank keeps the current printer. The new name goes to the
    // label alone; AjustaACBrSAT takes it from there, and Salvar writes it to disk.
    if (mostramodal(d) != QDialog::Accepted || d.textValue().trimmed().isEmpty()) return;
    lImpressora->setText(d.textValue().trimmed());
}

void Tfconfsat::configurarSerial()
{
    // The port is handed over as a copy, and the list changes only when configuraserial answers
    // true.
    QString porta = cbxPorta->currentText();
    if (configuraserial(porta, paramsstring, this)) cbxPorta->setCurrentText(porta);
}

void Tfconfsat::abrirLog()
{
    // The log's name is taken as relative to c:\duvela.
    abrearquivo("c:\\duvela\\" + edLog->text().trimmed());
}

void Tfconfsat::LoadXML(const QByteArray &xml, QPlainTextEdit *visor)
{
    mostraxmlsat(xml, visor);
}

// Applies the form first, so an extract prints with the columns, port and margins now on the
// screen, saved or not.
extratosat::Impressora Tfconfsat::PrepararImpressao()
{
    AjustaACBrSAT();
    return config.impressoraextrato();
}

// ---- the commands ----

void Tfconfsat::ativarSAT()
{
    AjustaACBrSAT();
    // A state code that is no number is sent as 0, because toInt gives 0 when it fails.
    ACBrSAT1.ativar(1, sonumeros(config.emitCNPJ), config.codigoUF.toInt());
}

void Tfconfsat::comunicarCertificado()
{
    const QString arquivo =
        escolhearquivo(this, QStringLiteral("Comunicar Certificado"),
                       QStringLiteral("Certificado (*.cer)|*.cer|Arquivo texto (*.txt)|*.txt"));
    if (arquivo.isEmpty()) return;
    AjustaACBrSAT();
    // The certificate file is read as UTF-8 text and goes to the device in Latin-1.
    ACBrSAT1.comunicarCertificado(ledearquivo(arquivo).toLatin1());
}

void Tfconfsat::associarAssinatura()
{
    AjustaACBrSAT();
    // The two CNPJs form one text, the software house's first and the emitter's after it; the
    // signature goes with that pair, so the order matters.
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
    AjustaACBrSAT();
    const QString titulo = QStringLiteral("Trocar Código de Ativação");
    // Three questions come before the device is asked, and cancelling any of them leaves the code
    // unchanged. A type that is no number is sent as 0.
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
    const sat::RespostaSAT r = ACBrSAT1.trocarCodigoDeAtivacao(*codigo, tipo->toInt(), *novo);
    // the command's success is 18000, the first code of its own family
    if (r.codigo == 18000) {
        // The device now answers to the new code alone. It is put in its field so that
        // btSalvarParams carries it to config, the device's settings and the file; without that,
        // later commands would still use the old one.
        edtCodigoAtivacao->setText(*novo);
        mLog->appendPlainText(QStringLiteral("Código de Ativação trocado com sucesso"));
        btSalvarParams();
    }
}

// Builds a sample sale of one item from the emitter and software house on the form and shows its
// XML, without sending it. enviarVenda and testeFimAFim call it when the page holds no XML.
void Tfconfsat::gerarVenda()
{
    paginas->setCurrentWidget(tsGerado);
    // Cleared before anything can fail, so XML from an earlier sale is not taken for the new one.
    mVendaEnviar->clear();
    AjustaACBrSAT();
    sat::DocumentoCFe cfe;
    cfe.versaoDadosEnt = config.versaoDadosEnt;
    cfe.swhCNPJ = sonumeros(config.swhCNPJ);
    cfe.signAC = config.swhAssinatura;
    cfe.emitCNPJ = sonumeros(config.emitCNPJ);
    cfe.emitIE = sonumeros(config.emitIE);
    cfe.emitIM = config.emitIM;
    cfe.numeroCaixa = QStringLiteral("1");
    cfe.destDocumento = QStringLiteral("11222333000181");
    cfe.destNome = QStringLiteral("CLIENTE DE TESTE DO SAT");
    cfe.xLgr = QStringLiteral("Rua de Teste");
    cfe.nro = QStringLiteral("100");
    cfe.xBairro = QStringLiteral("Centro");
    cfe.xMun = QStringLiteral("Sao Paulo");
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
    // The normal regime states a CST and its ICMS rate; the other choice states a CSOSN and no
    // rate.
    if (config.regTributario == 0) {
        i.CST = QStringLiteral("00");
        i.pICMS = QStringLiteral("18.00");
    } else {
        i.CSOSN = QStringLiteral("102");
    }
    i.cstPIS = i.cstCOFINS = QStringLiteral("49");
    i.infAdProd = QStringLiteral("Informacoes adicionais");
    // 12 % of the item's value
    i.vItem12741 = (Money::fromText(i.qCom) * Money::fromText(i.vUnCom) * Money::fromUnits(12) /
                    Money::fromUnits(100))
                       .format(2, false)
                       .replace(u',', u'.');
    cfe.itens.push_back(i);
    // With a single item, the document's figure is the item's own.
    cfe.vCFeLei12741 = i.vItem12741;
    // 100.00 paid for an item of 10.00, so the test sale also involves change of 90.00.
    cfe.pagamentos.push_back({QStringLiteral("01"), QStringLiteral("100.00"), {}, {}});
    cfe.infCpl = QStringLiteral("Venda de teste do SAT");
    mVendaEnviar->setPlainText(QString::fromUtf8(cfe.geraxml(config.formatarXML ? 3 : 0)));
    mLog->appendPlainText(QStringLiteral("Venda Gerada"));
}

void Tfconfsat::enviarVenda()
{
    // XML already on the page is kept and sent, so a sale edited by hand is not overwritten; a
    // blank page gets the sample sale.
    if (mVendaEnviar->toPlainText().trimmed().isEmpty()) gerarVenda();
    paginas->setCurrentWidget(tsLog);
    AjustaACBrSAT();
    // The editor's text goes out in Latin-1, so a character outside that set does not survive the
    // conversion.
    const sat::RespostaSAT r = ACBrSAT1.enviarDadosVenda(mVendaEnviar->toPlainText().toLatin1());
    if (r.codigo == 6000) {
        // 6000 is the success of a sale. The page shows XML written again from the CF-e held in
        // ACBrSAT1; with another code the log page stays in front with the answer.
        LoadXML(ACBrSAT1.cfe.geraxml(), mRecebido);
        paginas->setCurrentWidget(tsRecebido);
    }
}

// Prints the CF-e held in ACBrSAT1: the last one a command left there, or one loaded by
// gerarXMLCancelamento.
void Tfconfsat::imprimirExtratoVenda()
{
    extratosat::imprime(PrepararImpressao(), ACBrSAT1.cfe, extratosat::Tipo::Completo);
}

void Tfconfsat::imprimirExtratoVendaResumido()
{
    extratosat::imprime(PrepararImpressao(), ACBrSAT1.cfe, extratosat::Tipo::Resumido);
}

void Tfconfsat::imprimirExtratoCancelamento()
{
    // The cancellation extract takes both documents: the sale for the emitter and the total, the
    // cancellation for its number, key and QR code.
    extratosat::imprime(PrepararImpressao(), ACBrSAT1.cfe, extratosat::Tipo::Cancelamento,
                        &ACBrSAT1.cfeCanc);
}

void Tfconfsat::gerarXMLCancelamento()
{
    const QString arquivo = escolhearquivo(this, QStringLiteral("Gerar XML Cancelamento"),
                                           QStringLiteral("Arquivo XML|*.xml"));
    if (arquivo.isEmpty()) return;
    // The CF-e read from the file replaces the one held in ACBrSAT1. From here on the extracts
    // print it, and enviarCancelamento uses it when its page is blank.
    ACBrSAT1.cfe = sat::DocumentoCFe::learquivo(arquivo);
    const sat::CancelamentoCFe canc = sat::CancelamentoCFe::de(ACBrSAT1.cfe);
    mCancelamentoEnviar->setPlainText(QString::fromUtf8(canc.geraxml(config.formatarXML ? 3 : 0)));
    edChaveCancelamento->setText(canc.chCanc);
    paginas->setCurrentWidget(tsCancelamento);
}

void Tfconfsat::enviarCancelamento()
{
    paginas->setCurrentWidget(tsLog);
    AjustaACBrSAT();
    // The request comes from the page when it holds XML; otherwise it is built from the CF-e in
    // memory. A key typed by hand counts just in the first case.
    QByteArray pedido = mCancelamentoEnviar->toPlainText().trimmed().toUtf8();
    QString chave = edChaveCancelamento->text().trimmed();
    if (!pedido.isEmpty()) {
        // A blank key is read from the request itself, so pasting the XML is enough.
        if (chave.isEmpty()) chave = sat::CancelamentoCFe::lexml(pedido).chCanc;
    } else {
        // the last sale: the request from the CF-e the device gave last
        if (ACBrSAT1.cfe.Id.isEmpty())
            throw sat::ErroSAT(QStringLiteral("Nenhum CF-e para cancelar"));
        // The request and the key are taken from the same document so that they agree, and the
        // request is shown so that the operator can see what was sent.
        const sat::CancelamentoCFe canc = sat::CancelamentoCFe::de(ACBrSAT1.cfe);
        pedido = canc.geraxml(config.formatarXML ? 3 : 0);
        chave = canc.chCanc;
        mCancelamentoEnviar->setPlainText(QString::fromUtf8(pedido));
    }
    const sat::RespostaSAT r = ACBrSAT1.cancelarUltimaVenda(chave, pedido);
    if (r.codigo == 7000) {
        // 7000 is the success of a cancellation. Here the XML the device object holds is shown as
        // it is, not written again from its fields.
        LoadXML(ACBrSAT1.xmlCFeCanc, mRecebido);
        paginas->setCurrentWidget(tsRecebido);
    }
}

void Tfconfsat::consultarStatusOperacional()
{
    AjustaACBrSAT();
    const sat::RespostaSAT r = ACBrSAT1.consultarStatusOperacional();
    // With any other code there is no status to read, and the form is left as it was.
    if (r.codigo != 10000) return;
    // Dates and the operation state are made readable for the log; the remaining fields are shown
    // as the device gave them.
    const sat::StatusSAT e = sat::StatusSAT::le(r);
    const std::pair<const char *, QString> linhas[] = {
        {"NSERIE.........: ", e.NSERIE},
        {"LAN_MAC........: ", e.LAN_MAC},
        {"STATUS_LAN.....: ", e.STATUS_LAN},
        {"NIVEL_BATERIA..: ", e.NIVEL_BATERIA},
        {"MT_TOTAL.......: ", e.MT_TOTAL},
        {"MT_USADA.......: ", e.MT_USADA},
        {"DH_ATUAL.......: ", datahora(e.DH_ATUAL)},
        {"VER_SB.........: ", e.VER_SB},
        {"VER_LAYOUT.....: ", e.VER_LAYOUT},
        {"ULTIMO_CFe.....: ", e.ULTIMO_CFe},
        {"LISTA_INICIAL..: ", e.LISTA_INICIAL},
        {"LISTA_FINAL....: ", e.LISTA_FINAL},
        {"DH_CFe.........: ", datahora(e.DH_CFe)},
        {"DH_ULTIMA......: ", datahora(e.DH_ULTIMA)},
        {"CERT_EMISSAO...: ", dia(e.CERT_EMISSAO)},
        {"CERT_VENCIMENTO: ", dia(e.CERT_VENCIMENTO)},
        {"ESTADO_OPERACAO: ", estadooperacao(e.ESTADO_OPERACAO)},
    };
    for (const auto &[rotulo, valor] : linhas)
        mLog->appendPlainText(QLatin1String(rotulo) + valor);
    // the device's network as it stands
    sat::RedeSAT rede = this->rede();
    // rede starts as a copy of the form, so what the status does not report, such as the SSID and
    // the proxy, keeps its value. An empty address type leaves the form's choice in place.
    if (!e.TIPO_LAN.isEmpty()) rede.tipoLan = e.TIPO_LAN;
    rede.lanIP = e.LAN_IP;
    rede.lanMask = e.LAN_MASK;
    rede.lanGW = e.LAN_GW;
    rede.lanDNS1 = e.LAN_DNS_1;
    rede.lanDNS2 = e.LAN_DNS_2;
    // This changes the form alone; the device gets a network from the two commands that configure
    // it.
    mostrarede(rede);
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
    // A text that is no number and a number below 1 are both refused before the device is asked;
    // "abc" and "0" end here.
    if (!ok || n < 1) throw sat::ErroSAT(QStringLiteral("Numero de sessão informado é inválido"));
    AjustaACBrSAT();
    ACBrSAT1.consultarNumeroSessao(n);
}

void Tfconfsat::atualizarSoftwareSAT()
{
    AjustaACBrSAT();
    ACBrSAT1.atualizarSoftwareSAT();
}

void Tfconfsat::lerXMLInterfaceRede()
{
    const QString arquivo = escolhearquivo(this, QStringLiteral("Ler XML Interface Rede"),
                                           QStringLiteral("Arquivo XML|*.xml"));
    if (arquivo.isEmpty()) return;
    const QByteArray xml = ledearquivo(arquivo).toUtf8();
    // The file fills the form, and the XML sent below is written again from the form. The device
    // thus gets what the form can hold, with unknown names replaced by the first choice, while the
    // page shows the file's own text.
    mostrarede(sat::RedeSAT::lexml(xml));
    mRede->setPlainText(QString::fromUtf8(xml));
    AjustaACBrSAT();
    ACBrSAT1.configurarInterfaceDeRede(rede().geraxml());
}

void Tfconfsat::gerarXMLInterfaceRede()
{
    // The XML is on its page before a file name is asked for, so cancelling the file dialog still
    // leaves it there to read or copy.
    const QByteArray xml = rede().geraxml(3);
    mRede->setPlainText(QString::fromUtf8(xml));
    paginas->setCurrentWidget(tsRedeXML);
    const QString arquivo =
        escolhearquivo(this, QStringLiteral("Gerar XML Interface Rede"),
                       QStringLiteral("Arquivo XML|*.xml"), true, QStringLiteral("Rede.xml"));
    if (arquivo.isEmpty()) return;
    // A failed write is raised, so it reaches the log through executa.
    if (const ResultadoArquivo r = gravaarquivo(arquivo, xml); !r)
        throw std::runtime_error(r.erro.toStdString());
}

void Tfconfsat::configurarInterfaceRede()
{
    // Two renderings of the same fields: the plain one goes to the device, the indented one to the
    // screen.
    const QByteArray xml = rede().geraxml();
    mRede->setPlainText(QString::fromUtf8(rede().geraxml(3)));
    AjustaACBrSAT();
    ACBrSAT1.configurarInterfaceDeRede(xml);
}

void Tfconfsat::testeFimAFim()
{
    if (mVendaEnviar->toPlainText().trimmed().isEmpty()) gerarVenda();
    paginas->setCurrentWidget(tsLog);
    AjustaACBrSAT();
    // 9000 is the success of this test, which uses the sale on the page or the sample one.
    if (ACBrSAT1.testeFimAFim(mVendaEnviar->toPlainText().toLatin1()).codigo == 9000) {
        LoadXML(ACBrSAT1.cfe.geraxml(), mRecebido);
        // Success does not guarantee a CF-e in the answer. Without an Id the log says so and stays
        // in front, rather than opening a page with an empty document.
        if (ACBrSAT1.cfe.Id.isEmpty())
            mLog->appendPlainText(QStringLiteral("O SAT não devolveu o CF-e do teste"));
        else
            paginas->setCurrentWidget(tsRecebido);
    }
}

void Tfconfsat::extrairLogs()
{
    // The operator names the file; cancelling asks nothing of the device.
    const auto arquivo = pede(QStringLiteral("ExtrairLogs"),
                              QStringLiteral("Informe o nome para criação do Arquivo de Log:"),
                              QStringLiteral("c:\\duvela\\SAT.LOG"));
    if (!arquivo) return;
    AjustaACBrSAT();
    ACBrSAT1.extrairLogs(*arquivo);
}

void Tfconfsat::limpar()
{
    mVendaEnviar->clear();
    // The received page shows an empty document's XML instead of going blank. The CF-e in ACBrSAT1
    // is not touched, so its extract can still be printed; the log and the network page are kept
    // as well.
    LoadXML(sat::DocumentoCFe().geraxml(), mRecebido);
    mCancelamentoEnviar->clear();
}

void Tfconfsat::capturarAssinatura()
{
    // Read from the field, not from config, so a CNPJ just typed counts without being saved.
    const QString cnpj = sonumeros(edtSwHCNPJ->text());
    if (cnpj == QLatin1String("16716114000172")) {
        aviso(QStringLiteral("Este cnpj é exclusivo para teste, então a assinatura não muda"));
        return;
    }
    if (cnpj.isEmpty()) return;
    // A failure of the call ends in this block and not in executa: the signature in the field
    // stays as it was, and no log line is written.
    try {
        const QString resposta =
            chamaapinota(QStringLiteral("capturaassinaturasat"), QStringLiteral("GET"),
                         geral->urlapignota + "gerarassinatura/" + cnpj, {});
        // a failed call answers a text of its own, which is no signature
        if (resposta.size() > 50 && !resposta.startsWith(QLatin1String("Erro na API"))) {
            // Four characters are dropped from the start of the answer and at most 500 are taken
            // after them, more than the 344 of a signature. Saving at once also writes whatever
            // else was typed on the form.
            edtSwHAssinatura->setText(resposta.mid(4, 500).trimmed());
            btSalvarParams();
        }
    } catch (const std::exception &) {
    }
}

void Tfconfsat::integradorMFe()
{
    // The answer is kept in a member as well as shown.
    respostaintegrador = QStringLiteral(
        "Este caixa não tem integrador fiscal (MF-e): os testes do integrador não estão "
        "disponíveis");
    aviso(respostaintegrador);
}

void Tfconfsat::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        // Escape closes the form without saving: settings typed since the last Salvar do not reach
        // the file.
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

void mostraxmlsat(const QByteArray &xml, QPlainTextEdit *visor)
{
    // Each viewer has its own file, named after its object: mRecebido gives mRecebido-temp.xml,
    // overwritten by the next XML shown there. A viewer without an object name would write to
    // "-temp.xml", shared with any other like it.
    const QString arquivo = caminho("c:\\duvela\\" + visor->objectName() + "-temp.xml");
    // a copy beside the screen's: the screen shows the XML whatever the disk does
    if (const ResultadoArquivo r = gravaarquivo(arquivo, xml); !r) gravalog(r.erro);
    visor->setPlainText(QString::fromUtf8(xml));
}
