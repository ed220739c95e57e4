/*
 * Shows and edits the row of this till's store: its tax data, NFC-e numbering, logo, receipt
 * header and certificate. The first show loads the row into the fields, and a successful save
 * drops the loaded mark and loads it again. Saving goes through its refusals first, then takes the
 * series on the server, then writes the store's row, and puts the former series back if that last
 * write fails. The logo and a certificate serial picked from the list are written at once by their
 * own buttons. The certificate fields stay locked until a manager or executive is validated.
 */
#include "uloja.h"

#include "core/cadastro.h"
#include "core/dialogos.h"
#include "core/entrada.h"
#include "core/erros.h"
#include "core/formularioinicial.h"
#include "core/gravacao.h"
#include "core/layout.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/paths.h"
#include "core/rotinas.h"
#include "core/sistema.h"
#include "core/sqltext.h"
#include "core/u_valida.h"
#include "core/ugeral.h"
#include "core/widgets/evnumedit.h"
#include "core/widgets/speedbutton.h"
#include "emissaonfce.h"
#include "platform/nfe/certificado.h"
#include "serieestacao.h"
#include "uselecionacertificado.h"

#include <QApplication>
#include <QBoxLayout>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTabWidget>

Tfloja *floja = nullptr;

namespace {

// Where the emission looks a certificate named alone up, and fetches it to.
const QString pastacertificados = QStringLiteral("c:\\duvela\\certificado\\");

// Creates a named control and adds it to the form as a labelled row. limite is a length in
// characters and counts only for line edits; 0 leaves Qt's own limit.
template<class T> T *controle(QFormLayout *f, const char *nome, const QString &rotulo, int limite)
{
    auto *c = new T;
    c->setObjectName(QLatin1String(nome));
    // Decided at compile time, since a T without setMaxLength() would not compile with a plain if.
    if constexpr (std::is_base_of_v<QLineEdit, T>)
        if (limite > 0) c->setMaxLength(limite);
    f->addRow(rotulo, c);
    return c;
}

// The station's NFC-e counter may be set, but never emptied once set nor put back below a
// number a sale of this till already took in the series in production: the next sale would
// take a number a note already carries. Numbers of homologation came from the store's test
// counter and bind nothing here, so the switch to production may start the series again. A
// sale numbered and not yet stored has no series yet: it is built in the series of the day,
// so it counts for any. False after telling the operator why.
bool ultimanotaaceita(const QString &digitada, int serie)
{
    Dataset q(&geral->conexao);
    q.open("select ultimanotamod65 from lojas where codigo=" + N(geral->codigogeraldaloja));
    // A missing row and a null counter both mean that no number was ever set, the one case in
    // which an empty field is accepted.
    const bool definida = !q.isEmpty() && !q.field(0).isNull();
    if (digitada.trimmed().isEmpty()) {
        if (!definida) return true;
        aviso(QStringLiteral("Informe o nº da última nota emitida por esse caixa"));
        return false;
    }
    // Zero means that nothing stands in the way. If 120 is typed and the answer is 125, the
    // operator is told that 125 was already given and the save stops.
    const int usada = numeroproducaoacima(serie, digitada.trimmed().toLongLong());
    if (usada == 0) return true;
    aviso("Esse caixa já deu o nº " + N(usada) +
          " a uma nota nesse nº de série: a última nota não pode ser menor");
    return false;
}

// The switch from homologation to production waits for the test notes still pending: issued
// after it, a test sale would carry its test number into the production series, where the
// counter gives that number to another sale, or a note for a sale that never was. False after
// telling the operator which.
bool producaoaceita(int ambiente)
{
    if (ambiente != 1) return true;
    Dataset l(&geral->conexao);
    l.open("select nfetipoambiente from lojas where codigo=" + N(geral->codigogeraldaloja));
    // Compares with the stored environment: a store already in production is not switching, so
    // pending test notes do not hold back its later saves.
    if (!l.isEmpty() && !l.field(0).isNull() && l.field(0).asInteger() == 1) return true;
    const QList<int> pendentes = vendaspendenteshomologacao();
    if (pendentes.isEmpty()) return true;
    QStringList vendas;
    for (const int v : pendentes)
        vendas << N(v);
    aviso(
        "Existem notas de homologação pendentes nas vendas: " + vendas.join(QStringLiteral(", ")) +
        ". Transmita-as ou inutilize-as antes de mudar o ambiente para produção");
    return false;
}

} // namespace

Tfloja::Tfloja(QWidget *parent)
    : QDialog(parent)
{
    floja = this;
    setObjectName(QStringLiteral("floja"));
    soltasnoformulario(*this);
    setWindowTitle(QStringLiteral("Dados da sua empresa"));
    auto *raiz = new QVBoxLayout(this);
    painel = barratitulo(this, QStringLiteral("Dados da sua empresa"));
    raiz->addWidget(painel);
    // The store's fields and tabs scroll: all of them are taller than a 768-line screen.
    auto *rolagem = new QScrollArea(this);
    // The content follows the width of the scroll area; without this it would keep its own size
    // inside it.
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    auto *conteudo = new QWidget;
    rolagem->setWidget(conteudo);
    auto *corpo = new QVBoxLayout(conteudo);
    corpo->setContentsMargins(0, 0, 0, 0);
    raiz->addWidget(rolagem, 1);
    auto *identidade = new QFormLayout;
    corpo->addLayout(identidade);
    tcodigo = controle<TEvNumEdit>(identidade, "tcodigo", QStringLiteral("Código"), 0);
    tcodigo->setCodigo(10);
    tnome = controle<QLineEdit>(identidade, "tnome", QStringLiteral("Nome/Razão Social"), 60);
    tfantasia = controle<QLineEdit>(identidade, "tfantasia", QStringLiteral("Fantasia"), 60);
    tcnpj = controle<QLineEdit>(identidade, "tcnpj", QStringLiteral("CNPJ"), 18);
    tinscricao = controle<QLineEdit>(identidade, "tinscricao", QStringLiteral("Inscrição"), 18);
    tinscricaomun =
        controle<QLineEdit>(identidade, "tinscricaomun", QStringLiteral("Insc. Municipal"), 18);
    tinscricaosub =
        controle<QLineEdit>(identidade, "tinscricaosub", QStringLiteral("Insc. Substituto"), 18);
    tendereco = controle<QLineEdit>(identidade, "tendereco", QStringLiteral("Endereço"), 60);
    tnumero = controle<QLineEdit>(identidade, "tnumero", QStringLiteral("Número"), 6);
    tcomplemento =
        controle<QLineEdit>(identidade, "tcomplemento", QStringLiteral("Complemento"), 30);
    tbairro = controle<QLineEdit>(identidade, "tbairro", QStringLiteral("Bairro"), 30);
    TCEP = controle<QLineEdit>(identidade, "TCEP", QStringLiteral("CEP"), 10);
    tcodcidade = controle<QLineEdit>(identidade, "tcodcidade", QStringLiteral("Cód. cidade"), 7);
    tcodcidade->setToolTip(QStringLiteral("Código da cidade/município junto ao IBGE"));
    tcidade = controle<QLineEdit>(identidade, "tcidade", QStringLiteral("Cidade"), 30);
    TUF = listaformulario(identidade, "TUF", QStringLiteral("UF"),
                          {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO",
                           "MA", "MG", "MS", "MT", "PA", "PB", "PE", "PI", "PR",
                           "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"});
    tcodigopais = controle<QLineEdit>(identidade, "tcodigopais", QStringLiteral("Cód. país"), 5);
    tfone = controle<QLineEdit>(identidade, "tfone", QStringLiteral("Fone"), 18);
    tfax = controle<QLineEdit>(identidade, "tfax", QStringLiteral("Fone2"), 18);
    // This field carries the regime's digit to and from the row but is not shown. The operator
    // chooses in crt, and crtChange() copies the digit here. The label is a widget of its own and
    // has to be hidden as well.
    tcrt = controle<QLineEdit>(identidade, "tcrt", QStringLiteral("CRT"), 1);
    tcrt->hide();
    identidade->labelForField(tcrt)->hide();
    // Each text must begin with its digit and keep its position: FormActivate() matches the first
    // character, crtChange() copies it, and index 2 is the fallback.
    crt = listaformulario(identidade, "crt", QStringLiteral("Regime"),
                          {QStringLiteral("1 - SIMPLES NACIONAL"),
                           QStringLiteral("2 - EXCESSO DE SUBLIMITE DA RECEITA BRUTA"),
                           QStringLiteral("3 - REGIME NORMAL")});
    connect(crt, &QComboBox::currentIndexChanged, this, [this] { crtChange(); });

    abas = new QTabWidget(conteudo);
    corpo->addWidget(abas, 1);
    QFormLayout *nf = abaformulario(abas, QStringLiteral("Dados da NF"));
    tNfcenumerotoken =
        controle<QLineEdit>(nf, "tNfcenumerotoken", QStringLiteral("Nº do Token"), 6);
    tNfcecodigotoken =
        controle<QLineEdit>(nf, "tNfcecodigotoken", QStringLiteral("Código do Token"), 50);
    tnseriemod65 = controle<TEvNumEdit>(nf, "tnseriemod65", QStringLiteral("Série NFC-e"), 0);
    tnseriemod65->setDecimais(0);
    tNFETIPOAMBIENTE = controle<TEvNumEdit>(nf, "tNFETIPOAMBIENTE", QStringLiteral("Ambiente"), 0);
    tNFETIPOAMBIENTE->setDecimais(0);
    tversaolayout = listaformulario(nf, "tversaolayout", QStringLiteral("Versão"), {"310", "410"});
    Tinformarresponsaveltecnico = listaformulario(
        nf, "Tinformarresponsaveltecnico", QStringLiteral("Responsável técnico"), {"SIM", "NAO"});
    tdescontadesoneracaodototal =
        listaformulario(nf, "tdescontadesoneracaodototal", QStringLiteral("Desconta desoneração"),
                        {"SIM", "NAO", ""});
    // Nine digits at most, so the largest number, 999999999, also fits a 32-bit integer.
    tultimanotamod65 =
        controle<QLineEdit>(nf, "tultimanotamod65", QStringLiteral("Última nota"), 9);
    sodigitos(*tultimanotamod65);
    QFormLayout *logo = abaformulario(abas, QStringLiteral("Logotipo"));
    tfoto = new QLabel;
    tfoto->setObjectName(QStringLiteral("imagemfoto"));
    // The minimum size keeps the logo's place on the page when there is no picture to show.
    tfoto->setMinimumSize(200, 100);
    logo->addRow(tfoto);
    auto *botoeslogo = new QHBoxLayout;
    botoeslogo->addWidget(
        painelbotao(this, visual::verde, Button1, QStringLiteral("Carrega Logotipo")));
    botoeslogo->addWidget(
        painelbotao(this, visual::cinza, bapaga, QStringLiteral("Apaga Logotipo")));
    logo->addRow(botoeslogo);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(bapaga, &QPushButton::clicked, this, [this] { bapagaClick(); });
    QFormLayout *cab = abaformulario(abas, QStringLiteral("Cabeçalho"));
    tinformacoes1 = controle<QLineEdit>(cab, "tinformacoes1", QStringLiteral("Linha 1"), 50);
    tinformacoes2 = controle<QLineEdit>(cab, "tinformacoes2", QStringLiteral("Linha 2"), 50);
    tinformacoes3 = controle<QLineEdit>(cab, "tinformacoes3", QStringLiteral("Linha 3"), 50);
    tinformacoes4 = controle<QLineEdit>(cab, "tinformacoes4", QStringLiteral("Linha 4"), 50);
    tprocon = controle<QLineEdit>(cab, "tprocon", QStringLiteral("Procon"), 50);
    QFormLayout *cert = abaformulario(abas, QStringLiteral("Configuração de certificado Digital"),
                                      &pnl_certificado);
    // bconfigpadraoClick() picks from this list and the four after it by position, so reordering
    // or inserting an entry changes what the default configuration means.
    tSSLib =
        listaformulario(cert, "tSSLib", QStringLiteral("SSL"), {"OPENSSL", "WINCRYPT", "CUSTOM"});
    tssltype = listaformulario(
        cert, "tssltype", QStringLiteral("Tipo SSL"),
        {"LT_ALL", "LT_SSLV2", "LT_SSLV3", "LT_TSLV1", "LT_TSLV1_1", "LT_TSLV1_2", "LT_SSHV2"});
    TCryptLib =
        listaformulario(cert, "TCryptLib", QStringLiteral("Crypt"), {"OPENSSL", "WINCRYPT"});
    THttpLib = listaformulario(cert, "THttpLib", QStringLiteral("HTTP"),
                               {"WININET", "WINHTTP", "OPENSSL", "INDY"});
    TXmlSignLib =
        listaformulario(cert, "TXmlSignLib", QStringLiteral("XML"), {"XMLSEC", "MSXML", "LIBXML2"});
    tlocalcertificado =
        controle<QLineEdit>(cert, "tlocalcertificado", QStringLiteral("Arquivo (.pfx)"), 100);
    cert->addRow(QString(), painelbotao(pnl_certificado, visual::azul, buscarcertificado,
                                        QStringLiteral("...")));
    connect(buscarcertificado, &QPushButton::clicked, this, [this] { buscarcertificadoClick(); });
    tsenhacertificado = controle<QLineEdit>(cert, "tsenhacertificado", QStringLiteral("Senha"), 20);
    tNSERIECERTIFICADO =
        controle<QLineEdit>(cert, "tNSERIECERTIFICADO", QStringLiteral("Nº de série"), 100);
    cert->addRow(QString(), painelbotao(pnl_certificado, visual::azul, pesquisar,
                                        QStringLiteral("Pesquisar")));
    connect(pesquisar, &QPushButton::clicked, this, [this] { pesquisarClick(); });
    // Starts locked, and balteraClick() opens it. Disabling a parent widget disables its children
    // in Qt, so this one call covers the fields and both buttons; their handlers test the same
    // panel again.
    pnl_certificado->setEnabled(false);
    QFormLayout *gravacao = abaformulario(abas, QStringLiteral("Gravação das notas"));
    tnfepastaremota =
        controle<QLineEdit>(gravacao, "tnfepastaremota", QStringLiteral("Onde gravar"), 200);

    auto *botoes = new QHBoxLayout;
    raiz->addLayout(botoes);
    botoes->addWidget(painelbotao(this, visual::verde, bsalva, QStringLiteral("&Salvar")));
    botoes->addWidget(
        painelbotao(this, visual::verde, bstatus, QStringLiteral("S&tatus do serviço")));
    botoes->addWidget(painelbotao(this, visual::verde, baltera, QStringLiteral("Habilitar")));
    botoes->addWidget(
        painelbotao(this, visual::verde, bconfigpadrao, QStringLiteral("Conf. Padrão")));
    botoes->addWidget(painelbotao(this, visual::verde, bsai, QStringLiteral("Voltar")));
    connect(bsalva, &QPushButton::clicked, this, [this] { bsalvaClick(); });
    connect(bstatus, &QPushButton::clicked, this, [this] { bstatusClick(); });
    connect(baltera, &QPushButton::clicked, this, [this] { balteraClick(); });
    connect(bconfigpadrao, &QPushButton::clicked, this, [this] { bconfigpadraoClick(); });
    connect(bsai, &QPushButton::clicked, this, [this] { bsaiClick(); });
    // the form, too narrow for the foot's five, cut "Status do serviço"
    paineisinteiros(*this);
    resize(760, 640);
    centralizaform(*this);
}

Tfloja::~Tfloja()
{
    // A newer form may have taken the global over, in which case it is left alone.
    if (floja == this) floja = nullptr;
}

void Tfloja::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // With duvelsat on, the NFC-e tab is hidden and the form opens at index 1, the logo; otherwise
    // it opens at index 0.
    if (fbalcora && fbalcora->duvelsat) abas->setTabVisible(0, false);
    abas->setCurrentIndex(fbalcora && fbalcora->duvelsat ? 1 : 0);
    FormActivate();
}

void Tfloja::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F4 && (e->modifiers() & Qt::AltModifier)) return;
    // QDialog would close on the press itself. Swallowing it here leaves the closing to
    // bsaiClick() when the key comes up.
    if (e->key() == Qt::Key_Escape) return; // leaves on key-up
    QDialog::keyPressEvent(e);
}

void Tfloja::keyReleaseEvent(QKeyEvent *e)
{
    // A key held down can produce repeated releases; only the real one leaves the form.
    if (e->key() == Qt::Key_Escape && !e->isAutoRepeat()) {
        bsaiClick();
        return;
    }
    QDialog::keyReleaseEvent(e);
}

// Loads the store's row into the controls. The carregou test keeps a second show from overwriting
// what the operator has typed, and bsalvaClick() clears it to force a fresh load.
void Tfloja::FormActivate()
{
    if (carregou) return;
    resultadoconsulta(geral->clientlojas, QStringLiteral("lojas"), QStringLiteral("codigo"), false,
                      *this, QString(), N(geral->codigogeraldaloja));
    estadocampos(QStringLiteral("H"), *this);
    estadocampos(QStringLiteral("L"), *this);
    // These single switches come after the two calls on the whole form, so these fields end up
    // disabled whatever those calls did.
    for (QWidget *w : std::initializer_list<QWidget *>{
             tnome, tfantasia, TCEP, tcidade, tendereco, tbairro, tcomplemento, tcnpj,
             tinscricaomun, tinscricao, tfone, tfax, tinscricaosub, tcodigo})
        w->setEnabled(false);
    // The state stays open to change although the rest of the address is locked.
    TUF->setEnabled(true);
    carregacampos(geral->clientlojas, *this);
    // The regime by its first character; none matching leaves the third
    crt->blockSignals(true);
    // Signals are blocked because selecting the third entry would run crtChange() and put 3 into
    // tcrt before the loop reads it: a store saved with regime 1 would then appear as 3.
    crt->setCurrentIndex(2);
    for (int i = 0; i < 3; ++i)
        if (crt->itemText(i).left(1) == tcrt->text().trimmed().left(1)) {
            crt->setCurrentIndex(i);
            break;
        }
    crt->blockSignals(false);
    QImage foto;
    ObtemFoto(QStringLiteral("foto"), foto);
    // Set last, so a load that throws leaves the mark off and the next show tries again.
    carregou = true;
}

// Decodes the picture column into imagem and shows it. A closed dataset, no row, a missing column,
// and empty or undecodable data all end with a cleared label. Exceptions stop here, so a logo that
// cannot be read does not keep FormActivate() from finishing.
void Tfloja::ObtemFoto(const QString &campo, QImage &imagem)
{
    try {
        const Dataset &l = geral->clientlojas;
        const QByteArray dados = l.active() && !l.isEmpty() && l.hasField(campo)
                                     ? l.fieldByName(campo).valor().toByteArray()
                                     : QByteArray();
        if (dados.isEmpty() || !imagem.loadFromData(dados)) {
            tfoto->clear();
            return;
        }
        tfoto->setPixmap(QPixmap::fromImage(imagem));
    } catch (...) {
    }
}

// The choice "3 - REGIME NORMAL" puts 3 into the hidden field, which goes into the row with the
// others on saving.
void Tfloja::crtChange()
{
    tcrt->setText(crt->currentText().left(1));
}

// The order is the rule here: the checks that can refuse come first, the series is taken on the
// server next, and the store's row is written last. A refusal by the checks therefore leaves
// nothing to undo.
void Tfloja::bsalvaClick()
{
    // The series as a number (empty is 0); 0 never conflicts
    const int serie = int(tnseriemod65->value().raw() / 10000);
    Dataset &q = geral->sqldiversos3;
    try {
        q.close();
        // An early refusal that holds no lock. Another till can still take the series after it, so
        // the check that decides is the one gravaserieestacao() makes inside its transaction.
        q.open("select nomecomputador,codloja from maquinas where nseriemod65=" + N(serie) +
               " and coalesce(nseriemod65,0)<>0 and coalesce(codloja,0)=" +
               N(geral->codigogeraldaloja));
        // A row under this computer's own name is no conflict, so the form can be saved again with
        // the series it already has.
        if (!q.isEmpty() &&
            q.fieldByName(QStringLiteral("nomecomputador")).asString().trimmed().toUpper() !=
                lenomecomputador().toUpper()) {
            aviso("Este nº de série já está sendo usado pelo computador: " +
                  q.fieldByName(QStringLiteral("nomecomputador")).asString() +
                  " da loja: " + q.fieldByName(QStringLiteral("codloja")).asString());
            q.close();
            return;
        }
        q.close();
    } catch (const std::exception &x) {
        erro("Erro ao verificar a série: " + textoerro(x));
        return;
    }
    try {
        // Both checks have told the operator the reason by the time they answer false; what
        // remains is to put the cursor on the field to correct. Their queries can throw, hence the
        // shared handler below.
        if (!ultimanotaaceita(tultimanotamod65->text(), serie)) {
            tultimanotamod65->setFocus();
            return;
        }
        // raw() holds the value multiplied by 10000: a typed 1 is 10000 there, and the division
        // gives back 1, production.
        if (!producaoaceita(int(tNFETIPOAMBIENTE->value().raw() / 10000))) {
            tNFETIPOAMBIENTE->setFocus();
            return;
        }
    } catch (const std::exception &x) {
        erro("Erro ao verificar a última nota: " + textoerro(x));
        return;
    }
    // The trimmed serial, cut to 20 characters, is the station's key in the statements on maquinas
    // below, the undo included, so they must all use this same text.
    const QString serial = fbalcora ? fbalcora->serialdisco().trimmed().left(20) : QString();
    const QString registro = " where nserie=" + quoted(serial);
    // A series goes to the server's register first, checked and written in one transaction:
    // the store keeps no series another station of the store holds. No series (0) takes
    // nobody's: it follows the store's row, and a failure is only told.
    GravacaoSerie noservidor;
    if (serie != 0) {
        // From this point the server shows the series as taken by this station, and a later
        // failure has to give it back. The former series comes back in noservidor for that
        // purpose.
        noservidor =
            gravaserieestacao(serie, serial, geral->codigogeraldaloja, lenomecomputador());
        if (!avisaseriegravada(noservidor, true)) return;
    }
    if (!gravaregistro(QStringLiteral("lojas"), *this, QStringLiteral("codigo"), false, false, true,
                       {}, false, false, tcodigo->text().trimmed())) {
        // Undoes the reservation: a station that had series 3 and asked for 5 gets 3 written
        // again, and one that had none gets null. If the server refuses that as well, the log
        // keeps the series, the station and the reason.
        if (serie != 0 &&
            !gravaservidor("update maquinas set nseriemod65=" + noservidor.anterior + registro))
            gravalog("O nº de série " + N(serie) + " ficou no servidor para " + serial + ": " +
                     ultimafalhagravacao());
        return;
    }
    aviso(QStringLiteral("Gravação efetuada com sucesso"));
    // Unwritten, the other stations see the series free.
    if (serie == 0 && !gravaservidor("update maquinas set nseriemod65=0" + registro))
        erro("Erro ao gravar o nº de série no servidor: " + ultimafalhagravacao());
    // Dropping the mark makes FormActivate() read the row again and set the fields as at opening,
    // so the form shows what was stored and not just what was typed.
    carregou = false;
    FormActivate();
}

// Saves before asking, so that values just typed are in the store's row when the service is
// queried. A refused save leaves the row as it was, and the query still goes ahead.
void Tfloja::bstatusClick()
{
    bsalvaClick();
    // the focus colour of the start-up form back to the plain one, whatever the answer
    const auto restauracor = [] {
        if (fbalcora) fbalcora->corfoco(QApplication::palette().color(QPalette::ToolTipBase));
    };
    try {
        aviso(statusservico(this));
    } catch (const std::exception &x) {
        // Restored before the message is shown, so the colour is already back while the operator
        // reads it.
        restauracor();
        erro("Erro ao consultar status\n" + textoerro(x));
        return;
    }
    restauracor();
}

// A toggle: locking an open panel needs nobody's leave, while opening it takes the validation of a
// manager or an executive.
void Tfloja::balteraClick()
{
    if (pnl_certificado->isEnabled()) {
        pnl_certificado->setEnabled(false);
        aviso(QStringLiteral("Os dados do certificado só poderão ser alterados por um Gerente ou "
                             "Executivo"));
        return;
    }
    Tfvalida v;
    v.acao = QStringLiteral("alterar o certificado da loja");
    mostramodal(v);
    // The dialog only identifies the user. The title that gives the right is read from the
    // database for this code, and only when validou() accepts the user.
    const int codigo = v.tvendedor;
    bool ok = false;
    if (v.validou()) {
        Dataset q(&geral->conexao);
        q.open("select codigo,titulo from vendedor where codigo=" + N(codigo));
        // the title as stored, as every manager's authorisation of the till compares it
        const QString titulo = q.isEmpty() ? QString() : q.field(1).asString();
        // The comparison is exact, letter case included: a title stored as "Gerente" does not
        // pass. A code with no row gives no title and is refused as well.
        ok = titulo == QLatin1String("GERENTE") || titulo == QLatin1String("EXECUTIVO");
    }
    if (!ok) {
        erro(QStringLiteral("Operação não validada.\r Causas prováveis: Esta operação é valida "
                            "somente para usuários com títulos de Gerentes ou executivos, \rA "
                            "Senha pode estar inválida ou a operação de validação foi cancelada"));
        return;
    }
    pnl_certificado->setEnabled(true);
    aviso(QStringLiteral("Os dados do certificado podem ser alterados"));
    tNSERIECERTIFICADO->setFocus();
}

void Tfloja::bconfigpadraoClick()
{
    if (!pnl_certificado->isEnabled()) {
        erro(QStringLiteral("Habilite a edição dos dados do certificado"));
        return;
    }
    // By position in the lists of the constructor these are CUSTOM, LT_TSLV1_2, WINCRYPT, WININET
    // and LIBXML2. They only change the screen; saving the form is what stores them.
    tSSLib->setCurrentIndex(2);
    tssltype->setCurrentIndex(5);
    TCryptLib->setCurrentIndex(1);
    THttpLib->setCurrentIndex(0);
    TXmlSignLib->setCurrentIndex(2);
}

namespace {

// The logo files the NFC-e prints from the store's row, made again from it when missing.
void apagalogos()
{
    // The name is built from the digits of the cnpj, so punctuation in the stored value makes no
    // difference: 12.345/6 would give logo123456. Both extensions are removed because either file
    // may exist, and removing a missing one does nothing.
    const QString base =
        "c:\\duvela\\logo" + sonumeros(geral->clientlojas.fieldByName("cnpj").asString());
    QFile::remove(caminho(base + ".bmp"));
    QFile::remove(caminho(base + ".jpg"));
}

} // namespace

void Tfloja::Button1Click()
{
    // Done before the choice is made, so a cancelled dialog also leaves the files to be made again
    // from the row, with the logo the row still holds.
    apagalogos();
    QString arquivo;
    try {
        arquivo = escolhearquivo(this, QStringLiteral("Logotipo"),
                                 QStringLiteral("Jpg|*.jpg|Bmp|*.bmp|Jpeg|*.jpeg|Gif|*.gif"), false,
                                 {}, pastaduvela());
    } catch (const std::exception &) {
        erro(QStringLiteral("Erro ao carregar imagem!"));
        return;
    }
    // An empty name means that the operator closed the dialog without choosing.
    if (arquivo.isEmpty()) {
        erro(QStringLiteral("Não foi selecionada nenhuma imagem para exibição!"));
        return;
    }
    // The receipt takes a BMP; a JPEG is copied beside itself for the operator to load
    const QString extensao = "." + QFileInfo(arquivo).suffix().toUpper();
    if (extensao == QLatin1String(".JPG") || extensao == QLatin1String(".JPEG")) {
        erro(QStringLiteral("Vou copiar essa imagem para formato BMP (Padrão usado no NFCe) "
                            "Carregue novamente a imagem correta"));
        QString falha;
        if (!jpgparabmp(arquivo, &falha)) erro(falha);
        return;
    }
    if (extensao != QLatin1String(".BMP")) {
        erro(QStringLiteral("Formato de imagem não suportado! Formato suportado: bmp"));
        return;
    }
    // Shown, and kept as a plain bitmap, made in memory: the store's row holds it
    QImage imagem;
    // The extension alone proves nothing: a file named .bmp that Qt cannot decode stops here,
    // before the row is touched.
    if (!imagem.load(arquivo)) {
        erro(QStringLiteral("Erro ao carregar esta imagem"));
        return;
    }
    QByteArray bmp;
    QBuffer buffer(&bmp);
    // RGB32 has neither palette nor transparency, so logos of different colour depths are all
    // written in the same pixel form.
    if (!buffer.open(QIODevice::WriteOnly) ||
        !imagem.convertToFormat(QImage::Format_RGB32).save(&buffer, "BMP")) {
        erro(QStringLiteral("Erro ao carregar esta imagem"));
        return;
    }
    // Decoded again from the very bytes about to be stored, so the label shows what the row will
    // hold and not the chosen file.
    imagem.loadFromData(bmp, "BMP");
    tfoto->setPixmap(QPixmap::fromImage(imagem));
    // The bytes are passed as a value for the placeholder, because binary data cannot be written
    // into the SQL text. The picture is stored now, without waiting for the form to be saved.
    if (!gravabancovalores("update lojas set foto=? where codigo=" + N(geral->codigogeraldaloja),
                           {bmp})) {
        erro("Erro ao gravar o logotipo: " + ultimafalhagravacao());
        return;
    }
    // The open dataset still has the old picture, and ObtemFoto() reads from it; without the
    // refresh, the next load of the form would bring that picture back.
    acaotabela(geral->clientlojas, QStringLiteral("REFRESH"));
}

void Tfloja::bapagaClick()
{
    const QString codigo = tcodigo->text().trimmed();
    // An empty code means that no store is loaded, and the question is not even asked.
    if (codigo.isEmpty() || !confirma(QStringLiteral("Confirma a exclusão desta foto ?"), 310))
        return;
    // The files have to go along with the column: left on the disk, they would still be printed
    // although the row no longer has a logo.
    apagalogos();
    if (!gravabanco("update lojas set foto=" + quoted(QString()) +
                    " where codigo=" + N(codigo.toLongLong()))) {
        erro(QStringLiteral("Erro ao apagar imagem"));
        return;
    }
    // Cleared only after the write succeeded, so a failure leaves the picture on the screen as it
    // is in the row.
    tfoto->clear();
    acaotabela(geral->clientlojas, QStringLiteral("REFRESH"));
}

// The dialog opens in the certificate folder (the installation folder while there is none). A
// file of that folder is kept by its name alone, which the emission looks up there and fetches
// by when missing; one elsewhere in the installation by its path from the installation folder,
// which every till maps onto its own; one outside by this PC's path, the only one that names it.
void Tfloja::buscarcertificadoClick()
{
    if (!pnl_certificado->isEnabled()) return;
    const QString arquivo =
        escolhearquivo(this, QStringLiteral("Selecionar um certificado"),
                       QStringLiteral("Arquivos de Texto (*.pfx)|*.pfx"), false, {},
                       existe(pastacertificados) ? caminho(pastacertificados) : pastaduvela());
    if (arquivo.isEmpty()) return;
    // Put into Windows form first, because the comparison below is with a path written with a
    // drive letter and backslashes.
    QString guardado = caminhowindows(arquivo);
    // What follows the folder's length, meaningful only if the path really starts with that
    // folder; a shorter path gives an empty text. c:\duvela\certificado\loja.pfx is kept as
    // loja.pfx, while c:\duvela\certificado\a\loja.pfx leaves a\loja.pfx, whose backslash shows a
    // subfolder, so its path is kept.
    const QString nome = guardado.mid(pastacertificados.size());
    if (guardado.startsWith(pastacertificados, Qt::CaseInsensitive) && !nome.contains(u'\\'))
        guardado = nome;
    // Only the field changes here; the row gets the path when the form is saved.
    tlocalcertificado->setText(guardado);
}

void Tfloja::pesquisarClick()
{
    if (!pnl_certificado->isEnabled()) return;
    // The certificates of the folder that the password typed here opens
    QString serie;
    try {
        Tfselecionacertificado f(
            nfe::listacertificados(caminho(pastacertificados), tsenhacertificado->text()));
        // serie stays empty unless a certificate was accepted, and the method then ends without
        // writing.
        if (mostramodal(f) == QDialog::Accepted) serie = f.numeroserie;
    } catch (const std::exception &x) {
        aviso("Erro ao carregar certificados: " + textoerro(x));
        return;
    }
    serie = serie.trimmed();
    if (serie.isEmpty()) return;
    aviso("Vou gravar o número de série: \n" + serie + "\n" + N(serie.size()) + " posições");
    // Written straight to the row, apart from the form's save. The field follows only when the
    // write succeeded, so the screen does not show a serial that the database refused.
    if (gravabanco("update lojas set nseriecertificado=" + quoted(serie) +
                   " where codigo=" + N(geral->codigogeraldaloja)))
        tNSERIECERTIFICADO->setText(serie);
    else
        erro("Não consegui os dados gravar o certificado: " + serie);
}
