/*
 * Drives card transactions with a TEF manager from a dialog that can also work unseen. The
 * handlers choose the manager, clear what an earlier exchange left, make the request and read its
 * outcome from the shared tefretorno. Where there is a receipt, it is loaded into Memo1 and
 * printed, with retries while the operator agrees; only then is the transaction confirmed, and one
 * whose receipt failed is undone. The chosen manager and the tef variables live outside the form,
 * so escolhe runs again before steps that depend on them.
 */
#include "utef.h"

#include "cartoescancelados.h"
#include "core/dataset.h"
#include "core/dialogos.h"
#include "core/dispositivos.h"
#include "core/erros.h"
#include "core/esperapar.h"
#include "core/flags.h"
#include "core/gravacao.h"
#include "core/layout.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/parametros.h"
#include "core/paths.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "core/widgets/speedbutton.h"
#include "fiscal/ecf/rotinasecf.h"
#include "tefdiscado.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

TFtef *ftef = nullptr;

namespace {

// The value tefretorno holds after success. It is compared as text, so anything else, an empty
// answer included, counts as failure.
const QString zero = QStringLiteral("0");

// The marker is for the programs beside the till (the till itself never reads it): one that
// waits for "SIM" would take a receipt confirmed for one still printing, or one printing for
// one done. A write the disk refuses is logged at once and kept in `falha`, which the form
// tells when the transaction is settled, not while the manager waits for its confirmation.
void gravamarcador(const QString &texto, QString &falha)
{
    // The exception stops here on purpose: a marker that fails must not cut short a transaction
    // whose receipt is about to print or has just been confirmed.
    try {
        gravafecha(texto);
    } catch (const std::exception &e) {
        const QString erro = QString::fromUtf8(e.what());
        gravalog("Marcador do TEF para os outros programas: " + erro);
        // Only the first reason is kept. If both the "LEITURAX" and the "SIM" writes fail, the
        // operator is told why the first did and the log has both.
        if (falha.isEmpty()) falha = erro;
    }
}

void contafalhamarcador(const QString &falha)
{
    if (falha.isEmpty()) return;
    aviso("Os outros programas da loja não vão saber como ficou esta transação TEF: " + falha +
          ". Libere espaço ou corrija a pasta do caixa.");
}

// The rows of a card the form cancelled: gone, or each one the database keeps is noted for
// the next start (which would ask the manager for a card that is gone, and be refused), as the
// sale screen's cancellation does. What the operator is told, or empty.
QString apagaregistro(const QString &nsu)
{
    const QString tipo = QStringLiteral("TEFDISCADO");
    if (gravabanco("delete from tef where tipodotef=" + quoted(tipo) + " and nsu=" + quoted(nsu)))
        return {};
    // Fetched before the rows are read, since that read can fail for a reason of its own and the
    // message then gives both.
    const QString falha = ultimafalhagravacao();
    gravalog("Transação cancelada: " + falha);
    // One number may match several rows, each with its own date and amount. They are gathered
    // first, so the dataset is already destroyed when apaga is called for each of them.
    std::vector<cartoescancelados::Cartao> cartoes;
    try {
        Dataset d(&geral->conexao);
        d.open("select data, valor from tef where tipodotef=" + quoted(tipo) +
               " and nsu=" + quoted(nsu));
        for (d.first(); !d.eof(); d.next())
            cartoes.push_back({tipo, nsu, d.fieldByName(QStringLiteral("data")).asDate(),
                               d.fieldByName(QStringLiteral("valor")).asMoney()});
    } catch (const std::exception &e) {
        gravalog(textoerro(e));
        return "A transação " + nsu + " foi cancelada, mas o seu registro não pôde ser apagado (" +
               falha + ") nem lido (" + textoerro(e) +
               "): no próximo início ela será pedida de novo, e recusada. Chame o suporte.";
    }
    QStringList avisos;
    for (const cartoescancelados::Cartao &c : cartoes) {
        // Inside this loop the name hides the aviso() message function; the texts are joined and
        // returned, and the caller shows them.
        QString aviso;
        if (!cartoescancelados::apaga(c, aviso)) avisos << aviso;
    }
    return avisos.join(u'\n');
}

// Turns a typed amount into centavos by dropping its punctuation: "1.234,50" becomes "123450". The
// last two digits are therefore the centavos, and the text has to be typed with them.
QString removeseparadores(QString texto)
{
    return texto.remove(u',').remove(u'.');
}

} // namespace

TFtef::TFtef(bool naofiscal, QWidget *parent)
    : QDialog(parent)
    , impnaofiscal(naofiscal)
{
    setObjectName(QStringLiteral("Ftef"));
    setWindowTitle(QStringLiteral("TEF - Transferência Eletrônica de Fundos"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(640, 560);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 12);
    titulo = barratitulo(corpo, windowTitle());
    raiz->addWidget(titulo);

    auto *gerenciadores = new QHBoxLayout;
    gerenciadores->setContentsMargins(24, 8, 24, 8);
    tgeral = new QRadioButton(QStringLiteral("Redecard/Visanet/American Express"), corpo);
    tecban = new QRadioButton(QStringLiteral("Tecban"), corpo);
    hipercard = new QRadioButton(QStringLiteral("Hipercard"), corpo);
    tgeral->setChecked(true);
    for (QRadioButton *r : {tgeral, tecban, hipercard})
        gerenciadores->addWidget(r);
    raiz->addLayout(gerenciadores);

    auto *dados = new QFormLayout;
    dados->setContentsMargins(24, 0, 24, 0);
    edValorTotalC = new QLineEdit(corpo);
    cbNomeDaRede = new QComboBox(corpo);
    cbNomeDaRede->setEditable(true);
    cbNomeDaRede->addItems({"AMEX", "HIPERCARD", "REDECARD", "VISANET"});
    // Qt selects the first item when items are added to an empty combo box. Going back to -1
    // leaves the network blank, so the operator has to choose one before a cancellation is
    // accepted.
    cbNomeDaRede->setCurrentIndex(-1);
    cbNomeDaRede->setToolTip(QStringLiteral("Nome da rede"));
    edNSUTransacao = new QLineEdit(corpo);
    edNSUTransacao->setToolTip(QStringLiteral("Nº da transação impresso no comprovante"));
    edDataTransacao = new QLineEdit(corpo);
    edDataTransacao->setPlaceholderText(QStringLiteral("00/00/0000"));
    edHoraTransacao = new QLineEdit(corpo);
    // With this mask the field's text keeps its colon even when nothing was typed, so readers must
    // take the digits out of it rather than test it for being empty.
    edHoraTransacao->setInputMask(QStringLiteral("##:##"));
    dados->addRow(QStringLiteral("Valor total:"), edValorTotalC);
    dados->addRow(QStringLiteral("Rede:"), cbNomeDaRede);
    dados->addRow(QStringLiteral("Nº da transação:"), edNSUTransacao);
    dados->addRow(QStringLiteral("Data:"), edDataTransacao);
    dados->addRow(QStringLiteral("Hora:"), edHoraTransacao);
    raiz->addLayout(dados);

    auto *funcoes = new QGridLayout;
    funcoes->setContentsMargins(24, 8, 24, 8);
    // The button members have no value until these painelbotao calls, so the connects have to stay
    // below them.
    funcoes->addWidget(painelbotao(corpo, visual::azul, bverifica,
                                   QStringLiteral("&Verifica Gerenciador Padrão Ativo")),
                       0, 0);
    funcoes->addWidget(
        painelbotao(corpo, visual::azul, badm, QStringLiteral("Modo administrativo")), 0, 1);
    funcoes->addWidget(painelbotao(corpo, visual::azul, btnCancelaTransacao,
                                   QStringLiteral("Cancela a Transação")),
                       1, 0);
    funcoes->addWidget(painelbotao(corpo, visual::azul, limpa, QStringLiteral("Limpa TEF")), 1, 1);
    raiz->addLayout(funcoes);
    raiz->addStretch(1);
    auto *sai = new QHBoxLayout;
    sai->addStretch(1);
    sai->addWidget(painelbotao(corpo, visual::cinza, bsai, QStringLiteral("Voltar")), 1);
    sai->addStretch(1);
    raiz->addLayout(sai);

    connect(bverifica, &QPushButton::clicked, this, &TFtef::bverificaClick);
    connect(badm, &QPushButton::clicked, this, &TFtef::badmClick);
    connect(btnCancelaTransacao, &QPushButton::clicked, this, &TFtef::btnCancelaTransacaoClick);
    connect(limpa, &QPushButton::clicked, this, &TFtef::limpaClick);
    connect(bsai, &QPushButton::clicked, this, &QDialog::reject);
    ajustaescala(*this);
    centralizaform(*this);
    // the hidden one of the sale screen and the start-up stays theirs beside the menu's own
    if (!ftef) ftef = this;
}

TFtef::~TFtef()
{
    // Only the registered form clears the pointer. Closing another one, such as the menu's, must
    // leave ftef on the form that is still alive.
    if (ftef == this) ftef = nullptr;
}

TFtef *tefoculto(bool impnaofiscal, QWidget *parent)
{
    // The result is not stored here because the constructor registers the new form in ftef itself.
    // The parent counts only on the call that creates the form; later calls get the existing one
    // and change just its receipt destination.
    if (!ftef) new TFtef(impnaofiscal, parent);
    ftef->impnaofiscal = impnaofiscal;
    return ftef;
}

void TFtef::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    ativa();
}

void TFtef::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    // Alt+F4 closes nothing here: the form is left by its own button.
    if (e->key() == Qt::Key_F4 && e->modifiers() & Qt::AltModifier) return;
    QDialog::keyPressEvent(e);
}

// Passes on 1 for Tecban, 2 for Hipercard and 0 otherwise; tgeral itself is not read, being the
// case left over.
void TFtef::escolhe()
{
    escolhegerenciador(tecban->isChecked() ? 1 : hipercard->isChecked() ? 2 : 0);
}

void TFtef::ativa()
{
    // The choice comes first so that the two cleaning calls run with this form's manager in force,
    // not one chosen elsewhere.
    escolhe();
    apagaarquivostef();
    limpatef();
}

void TFtef::esperaimpressora(const QString &texto)
{
    // The printer's five seconds go by with the screen painting: on the form's title when it
    // is up, or in the shared wait window over the screen that called for a cancellation.
    if (isVisible())
        pausanatela(5000, texto, this, titulo);
    else
        pausanatela(5000, texto, QApplication::activeWindow());
    titulo->setText(texto);
}

bool TFtef::ativaate()
{
    return ativagerenciadorinsistente(QStringLiteral("TEF"), false);
}

bool TFtef::imprime(bool linhafinal)
{
    if (impnaofiscal) {
        // Works on a copy, so the extra line with the dot is added once per attempt and does not
        // pile up in Memo1 when printing is retried.
        QStringList linhas = Memo1;
        if (linhafinal) linhas << espacos(39) + ".";
        const QString texto = linhas.join(QStringLiteral("\r\n"));
        const QString impressora =
            geral ? parametro(geral->clientparam2, QStringLiteral("impressoranfce")).trimmed()
                  : QString();
        // The receipt goes out twice, and the value returned is that of the second printing. A
        // retry sends both again.
        imprimetexto(false, texto, impressora);
        return imprimetexto(false, texto, impressora) == 1;
    }
    // Closes a report that may still be open on the fiscal printer, for instance from a failed
    // attempt, before a new one is started.
    fecharelatorio();
    return imprimegerencial(Memo1, {}, 2) == 1;
}

void TFtef::bverificaClick()
{
    escolhe();
    pastagerenciador();
    ativagerenciador();
    aviso(tefretorno == zero ? QStringLiteral("Gerenciador Padrão está ativo")
                             : QStringLiteral("Gerenciador Padrão não está ativo"));
}

void TFtef::limpaClick()
{
    escolhe();
    for (const char *arquivo : {"REQ\\IntPos.001", "RESP\\IntPos.001"}) {
        const QString nome = pastagerenciadortef + QLatin1String(arquivo);
        // The names are written with backslashes, so QFile gets them through caminho(), which
        // gives the path to use on this system.
        if (existe(nome)) QFile::remove(caminho(nome));
    }
    if (existe(QStringLiteral("\\duvela\\CANCELA.TXT")))
        QFile::remove(caminho(QStringLiteral("\\duvela\\CANCELA.TXT")));
}

void TFtef::badmClick()
{
    escolhe();
    apagaarquivostef();
    limpatef();
    if (!ativaate()) return;
    pastagerenciador();
    administrativotef();
    titulo->clear();
    // From here each exit that leaves the receipt unprinted goes through cancelaultimatransacao,
    // so the manager is not left with a transaction neither confirmed nor undone.
    if (tefretorno != zero) {
        cancelaultimatransacao();
        return;
    }
    if (!existe(QStringLiteral("\\duvela\\tef.imp"))) {
        aviso(QStringLiteral("Arquivo de impressão do cupom tef não foi encontrado"));
        cancelaultimatransacao();
        return;
    }
    Memo1 = lelinhastef(QStringLiteral("c:\\duvela\\tef.imp"));
    titulo->setText(QStringLiteral("Imprimindo comprovante TEF"));
    QString falhamarcador;
    // Written before the first line is printed and replaced by "SIM" only after the confirmation,
    // so in between the marker says that printing is under way.
    gravamarcador(QStringLiteral("LEITURAX"), falhamarcador);
    bloqueiateclado(QStringLiteral("1"));
    bool impresso = imprime(true);
    while (!impresso) {
        // The keyboard is locked while printing and must be released before the question, or the
        // operator could not answer it. It is locked again only for another attempt.
        bloqueiateclado(QStringLiteral("0"));
        titulo->setText(QStringLiteral("Erro na Impressão do cupom"));
        QString resposta;
        pergunta({}, QStringLiteral("Impressora não responde. Tentar novamente ?"), 1, resposta);
        // Any answer but "SIM" ends the retries, including an empty one, since resposta is new in
        // each round.
        if (resposta != QLatin1String("SIM")) {
            esperaimpressora(QStringLiteral("Erro na Impressão do cupom"));
            break;
        }
        bloqueiateclado(QStringLiteral("1"));
        esperaimpressora(QStringLiteral("Imprimindo Leitura x"));
        impresso = imprime(true);
    }
    if (!impnaofiscal) fecharelatorio();
    // The retries may have taken long, so the manager is chosen and activated again before it is
    // asked to confirm or undo.
    escolhe();
    ativaate();
    if (impresso) {
        confirmatef();
        gravamarcador(QStringLiteral("SIM"), falhamarcador);
        if (existe(QStringLiteral("\\duvela\\intpos.tmp")))
            QFile::remove(caminho(QStringLiteral("\\duvela\\intpos.tmp")));
        titulo->setText(QStringLiteral("Impressão ok"));
    } else {
        cancelaultimatransacao();
        titulo->setText(QStringLiteral("Impressão Falhou"));
    }
    bloqueiateclado(QStringLiteral("0"));
    contafalhamarcador(falhamarcador);
}

void TFtef::btnCancelaTransacaoClick()
{
    escolhe();
    apagaarquivostef();
    limpatef();
    if (edNSUTransacao->text().isEmpty()) {
        aviso(QStringLiteral("Informe o número da transação"));
        edNSUTransacao->setFocus();
        return;
    }
    if (cbNomeDaRede->currentText().trimmed().isEmpty()) {
        aviso(QStringLiteral("Informe o Rede"));
        cbNomeDaRede->setFocus();
        return;
    }
    // The amount goes to the manager in centavos: digits alone, and something to cancel.
    const QString valor = removeseparadores(edValorTotalC->text().trimmed());
    // Rejects signs, letters and zero: "0,00" becomes "000", which is 0. A number too long for 64
    // bits is refused too, because toLongLong gives 0 on overflow.
    if (valor.isEmpty() || sonumeros(valor) != valor || valor.toLongLong() <= 0) {
        aviso(QStringLiteral("Informe o valor da transação"));
        edValorTotalC->setFocus();
        return;
    }
    const QString rede = cbNomeDaRede->currentText().trimmed();
    // "05/03/2024" goes as "05032024", and below "14:35" goes as "143500", the seconds being
    // filled with zeros because the field does not ask for them.
    const QString data = edDataTransacao->text().trimmed().remove(u'/');
    const QString hora = sonumeros(edHoraTransacao->text()) + "00";
    pastagerenciador();
    escolhe();
    // The network typed wins over the radio buttons: a HIPERCARD transaction goes to its own
    // manager whichever one is marked.
    if (rede == QLatin1String("HIPERCARD")) escolhegerenciador(2);
    cancelatransacao(valor, rede, edNSUTransacao->text(), data, hora);
    titulo->clear();
}

int TFtef::cancelatransacao(const QString &valor,
                            const QString &rede,
                            const QString &nsu,
                            const QString &data,
                            const QString &hora)
{
    // The request takes its data from these shared variables and fields, so they must all be set
    // before cancelamentotef is called.
    tefvalor = valor;
    tefrede = rede;
    tefnsu = nsu;
    definecampotef(QStringLiteral("022-000"), data);
    definecampotef(QStringLiteral("023-000"), hora);
    cancelamentotef();
    // Refused by the manager: the keyboard is not yet locked and no marker is written, so there is
    // nothing to put back.
    if (tefretorno != zero) return 1;
    bloqueiateclado(QStringLiteral("1"));
    titulo->setText(QStringLiteral("Imprimindo comprovante TEF"));
    QString falhamarcador;
    gravamarcador(QStringLiteral("LEITURAX"), falhamarcador);
    if (!impnaofiscal) fecharelatorio();
    Memo1 = lelinhastef(QStringLiteral("c:\\duvela\\tef.imp"));
    bool impresso = imprime(false);
    QString avisoregistro;
    while (!impresso) {
        bloqueiateclado(QStringLiteral("0"));
        titulo->setText(QStringLiteral("Erro na impressão do comprovante TEF"));
        QString resposta;
        pergunta({}, QStringLiteral("Impressora não responde. Tentar novamente ?"), 1, resposta);
        if (resposta != QLatin1String("SIM")) break;
        bloqueiateclado(QStringLiteral("1"));
        esperaimpressora(QStringLiteral("Imprimindo Gerencial do comprovante TEF"));
        impresso = imprime(false);
    }
    if (!impnaofiscal) fecharelatorio();
    ativaate();
    // Stays 1 unless the receipt was printed and the confirmation returned "0". If printed but not
    // confirmed, the marker keeps "LEITURAX" and the database rows remain.
    int resultado = 1;
    if (impresso) {
        // A cancellation the manager did not confirm is not done, whatever was printed.
        if (cbNomeDaRede->currentText().trimmed() == QLatin1String("HIPERCARD"))
            escolhegerenciador(2);
        confirmatef();
        if (tefretorno == zero) {
            gravamarcador(QStringLiteral("SIM"), falhamarcador);
            if (existe(QStringLiteral("\\duvela\\intpos.tmp")))
                QFile::remove(caminho(QStringLiteral("\\duvela\\intpos.tmp")));
            // Called without the form shown, the number field is empty: the caller deletes
            // its own row.
            if (const QString numero = edNSUTransacao->text().trimmed(); !numero.isEmpty())
                avisoregistro = apagaregistro(numero);
            resultado = 0;
        }
    } else {
        // Without a receipt the cancellation itself is undone, and the result of 1 tells the
        // caller that the card is still to be cancelled.
        cancelaultimatransacao();
    }
    // Released on both paths, and before the messages below, which the operator has to be able to
    // dismiss.
    bloqueiateclado(QStringLiteral("0"));
    if (!avisoregistro.isEmpty()) erro(avisoregistro);
    contafalhamarcador(falhamarcador);
    return resultado;
}
