/*
 * Runs the dedicated TEF card operations through the DPOS driver library: cancelling a
 * transaction, reprinting the last receipt and printing the sales summary. Each operation loads
 * the library for its own length, calls the driver, looks for the receipt file in one of two
 * CUPONS folders and prints it, again and again while the operator agrees. The free functions hold
 * the cancellation and printing steps; the dialog adds the supervisor check, the typed number and
 * the status label. A cancellation is confirmed to the driver only after its receipt has printed.
 */
#include "uuntefd.h"

#include "core/dialogos.h"
#include "core/esperapar.h"
#include "core/layout.h"
#include "core/mensagens.h"
#include "core/paths.h"
#include "core/u_valida.h"
#include "core/widgets/speedbutton.h"
#include "dpos.h"
#include "fiscal/ecf/rotinasecf.h"
#include "tefdiscado.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

Tfuntefd *funtefd = nullptr;

namespace {

const QString pasta3x25 = QStringLiteral("C:\\DPOS3x25\\CUPONS\\");
const QString pasta8 = QStringLiteral("C:\\DPOS8\\CUPONS\\");

// A file that is not there is no error, and a removal that fails is not reported.
void apaga(const QString &arquivo)
{
    if (existe(arquivo)) QFile::remove(caminho(arquivo));
}

// The operation goes on only for a manager or an executive.
bool supervisor(const QString &acao)
{
    if (validagerente(acao)) return true;
    aviso(operacaonaovalidada());
    return false;
}

// The library for the length of one operation.
struct Driver
{
    bool carregado = carregadpos();
    // Each return from an operation unloads the library here; a load that failed is not undone, so
    // callers test carregado before any driver call.
    ~Driver()
    {
        if (carregado) descarregadpos();
    }
};

} // namespace

// The 3x25 folder wins when both hold the file; when neither does, the DPOS8 path is returned all
// the same, so the caller still has to check it.
QString ultimocomprovantedpos()
{
    const QString primeiro = pasta3x25 + "ULTIMO.prn";
    return existe(primeiro) ? primeiro : pasta8 + "ULTIMO.prn";
}

// Tries .000 to .050 in order, the 3x25 folder before DPOS8 for each: 000123.000 in both, then
// 000123.001. With none found the result is empty, and only then does ultimotentado take the last
// path tried, the DPOS8 one ending in .050.
QString comprovantedpos(const QString &numero, QString *ultimotentado)
{
    QString nome;
    for (int s = 0; s <= 50; ++s) {
        const QString arquivo = numero + "." + QString::number(s).rightJustified(3, u'0');
        nome = existe(pasta3x25 + arquivo) ? pasta3x25 + arquivo : pasta8 + arquivo;
        if (existe(nome)) return nome;
    }
    if (ultimotentado) *ultimotentado = nome;
    return {};
}

// The number fills the first six bytes, padded with zeros or cut to its last six characters: 123
// gives 000123, 1234567 gives 234567 and an empty text 000000. The other 1018 bytes stay zero.
QByteArray buffertransacaodpos(const QString &numero)
{
    QByteArray buffer(1024, '\0');
    const QByteArray seis = ("000000" + numero).right(6).toLatin1();
    std::copy(seis.begin(), seis.end(), buffer.begin());
    return buffer;
}

// Returns 0 once the receipt has printed, and 1 when the file is missing or the operator gives up.
// situacao may be empty; linhas is left untouched when the file is missing.
int imprimecomprovantededicado(const QString &arquivo,
                               QStringList &linhas,
                               const std::function<void(const QString &)> &situacao)
{
    const auto mostra = [&](const QString &texto) {
        if (situacao) situacao(texto);
    };
    if (!existe(arquivo)) {
        aviso(QStringLiteral("Arquivo não encontrado"));
        return 1;
    }
    linhas = lelinhastef(arquivo);
    bloqueiateclado(QStringLiteral("0"));
    bool impresso = imprimegerencial(linhas, {}, 1) == 1;
    mostra(QStringLiteral("Imprimindo..."));
    while (!impresso) {
        bloqueiateclado(QStringLiteral("0"));
        mostra(QStringLiteral("Impressão Falhou"));
        QString resposta;
        pergunta({}, QStringLiteral("Impressora não responde. Tentar novamente ?"), 1, resposta);
        // Only the exact answer NAO ends the loop; anything else prints the whole receipt again.
        if (resposta == QLatin1String("NAO")) break;
        bloqueiateclado(QStringLiteral("1"));
        mostra(QStringLiteral("Imprimindo Gerencial"));
        // the printer's five seconds go by with the screen painting and counting them
        pausanatela(5000, QStringLiteral("Imprimindo Gerencial"), QApplication::activeWindow());
        fecharelatorio();
        impresso = imprimegerencial(linhas, {}, 1) == 1;
    }
    fecharelatorio();
    if (!impresso) return 1;
    mostra(QStringLiteral("Impressão OK"));
    return 0;
}

// The order matters: cancel, print, confirm, finish. Once the driver has been asked to cancel,
// each path calls finalizatransacaodpos before the library is unloaded.
CancelamentoDpos cancelatransacaodpos(const QString &numero,
                                      const std::function<int(const QString &)> &imprime)
{
    Driver driver;
    if (!driver.carregado) return CancelamentoDpos::SemDriver;
    QByteArray buffer = buffertransacaodpos(numero);
    if (cancelamentopagamentodpos(buffer) != 0) {
        aviso(QStringLiteral("Transação não realizada"));
        finalizatransacaodpos();
        return CancelamentoDpos::NaoRealizada;
    }
    QString tentado;
    // The number is read back from the buffer after the driver call, so the receipt is looked up
    // by what those six bytes hold now, not by numero.
    QString arquivo = comprovantedpos(QString::fromLatin1(buffer.left(6)), &tentado);
    // With no receipt found, imprime still gets a path, so the missing file counts as a failed
    // print and nothing is confirmed.
    if (arquivo.isEmpty()) arquivo = tentado;
    CancelamentoDpos resultado = CancelamentoDpos::Cancelada;
    if (imprime(arquivo) != 0) {
        aviso(QStringLiteral("Transação não pode ser confirmada porque o cupom não foi impresso "
                             "corretamente"));
        resultado = CancelamentoDpos::NaoImpressa;
    } else if (const int confirmou = confirmacartaodpos(buffer);
               confirmou == 11 || confirmou == semrespostadpos) {
        // a confirmation the driver did not end in time is not one: the row stays to be
        // cancelled again rather than dropped with the customer still charged
        aviso(QStringLiteral("Transação não pode ser confirmada..."));
        resultado = CancelamentoDpos::NaoConfirmada;
    }
    finalizatransacaodpos();
    return resultado;
}

Tfuntefd::Tfuntefd(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("funtefd"));
    setWindowTitle(QStringLiteral("Funções TEF - Dedicado"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(560, 440);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 12);
    raiz->addWidget(barratitulo(corpo, windowTitle()));
    auto *linha = new QHBoxLayout;
    linha->setContentsMargins(24, 8, 24, 8);
    linha->addWidget(new QLabel(QStringLiteral("Nº da transação:"), corpo));
    numero = new QLineEdit(corpo);
    numero->setToolTip(QStringLiteral("Nº da transação impresso no comprovante"));
    linha->addWidget(numero, 1);
    raiz->addLayout(linha);
    auto *botoes = new QVBoxLayout;
    botoes->setContentsMargins(24, 0, 24, 0);
    botoes->addWidget(painelbotao(corpo, visual::azul, BitBtn2, QStringLiteral("&Cancelamento")));
    botoes->addWidget(
        painelbotao(corpo, visual::azul, BitBtn1, QStringLiteral("&Reimpressão de cupom TEF")));
    botoes->addWidget(
        painelbotao(corpo, visual::azul, BitBtn3, QStringLiteral("&Imprime resumo de vendas")));
    raiz->addLayout(botoes);
    mensagem = new QLabel(corpo);
    mensagem->setAlignment(Qt::AlignCenter);
    mensagem->setFont(fontetela("Segoe UI", 16, true));
    raiz->addWidget(mensagem, 1);
    auto *sai = new QHBoxLayout;
    sai->addStretch(1);
    sai->addWidget(painelbotao(corpo, visual::cinza, bsai, QStringLiteral("Voltar")), 1);
    sai->addStretch(1);
    raiz->addLayout(sai);
    // The buttons are handed to painelbotao above, so the connections must stay below those calls.
    connect(BitBtn1, &QPushButton::clicked, this, &Tfuntefd::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &Tfuntefd::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &Tfuntefd::BitBtn3Click);
    connect(bsai, &QPushButton::clicked, this, &QDialog::reject);
    ajustaescala(*this);
    centralizaform(*this);
    funtefd = this;
}

Tfuntefd::~Tfuntefd()
{
    // A dialog created later may have taken the global over, so it is cleared only while it still
    // points here.
    if (funtefd == this) funtefd = nullptr;
}

void Tfuntefd::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    numero->setFocus();
}

void Tfuntefd::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    // Alt+F4 is dropped here instead of being passed on to QDialog.
    if (e->key() == Qt::Key_F4 && e->modifiers() & Qt::AltModifier) return;
    QDialog::keyPressEvent(e);
}

int Tfuntefd::imprimetef(const QString &arquivo)
{
    return imprimecomprovantededicado(arquivo, Memo1,
                                      [this](const QString &texto) { mensagem->setText(texto); });
}

void Tfuntefd::BitBtn1Click()
{
    if (!supervisor(QStringLiteral("reimprimir comprovante do TEF"))) return;
    Driver driver;
    if (!driver.carregado) return;
    const QString arquivo = ultimocomprovantedpos();
    // Removed before the driver is asked, so an earlier receipt at this path is not printed as the
    // new one.
    apaga(arquivo);
    const int status = reimpressaocupomdpos();
    if (status != 0) {
        aviso("Erro ao reimprimir cupom, Status: " + QString::number(status));
        return;
    }
    // A receipt that failed to print stays on disk; a printed one is deleted.
    if (imprimetef(arquivo) == 1)
        aviso(QStringLiteral("Erro ao imprimir cupom"));
    else
        apaga(arquivo);
}

void Tfuntefd::BitBtn2Click()
{
    if (!supervisor(QStringLiteral("cancelar transação do TEF"))) return;
    // An empty field would otherwise reach the driver as 000000.
    if (numero->text().trimmed().isEmpty()) {
        aviso(QStringLiteral("Informe o número do NSU"));
        numero->setFocus();
        return;
    }
    cancelatransacaodpos(numero->text(), [this](const QString &a) { return imprimetef(a); });
    // Cleared whatever the outcome, so another try needs the number typed again.
    numero->clear();
}

void Tfuntefd::BitBtn3Click()
{
    Driver driver;
    if (!driver.carregado) return;
    apaga(ultimocomprovantedpos());
    QByteArray buffer = buffertransacaodpos(numero->text());
    // Taken before the driver call, so the search and the deletion below use the typed number, 45
    // as 000045, whatever happens to the buffer.
    const QString seis = QString::fromLatin1(buffer.left(6));
    const int status = resumovendasdpos(buffer);
    if (status != 0) {
        aviso("Erro ao reimprimir cupom, Status: " + QString::number(status));
    } else {
        // The driver leaves the summary in its own receipt folder.
        QString arquivo = pasta8 + seis + ".000";
        // The suffix outranks the folder: 000045.001 in DPOS8 is chosen over 000045.000 in 3x25.
        // With no match the DPOS8 .000 path stays, and imprimetef reports it missing.
        for (const char *seq : {".001", ".000"}) {
            const QString nome = seis + QLatin1String(seq);
            if (existe(pasta3x25 + nome) || existe(pasta8 + nome)) {
                arquivo = existe(pasta3x25 + nome) ? pasta3x25 + nome : pasta8 + nome;
                break;
            }
        }
        if (imprimetef(arquivo) == 1) aviso(QStringLiteral("Erro ao imprimir cupom"));
    }
    // Runs after a failure too, so a later summary under the same number does not pick up an old
    // file.
    for (const QString &pasta : {pasta3x25, pasta8})
        for (const char *seq : {".000", ".001"})
            apaga(pasta + seis + QLatin1String(seq));
}
