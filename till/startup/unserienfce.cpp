/*
 * Asks for this till's NFC-e series in a modal dialog and records it twice, in the server's
 * maquinas row and in the till's own lojas. gravanumerodeserienfce opens the dialog while lojas is
 * empty or its last note number is null; bgravaClick then runs the range check, confirmations,
 * server lookups, authorisation and writes in that order. The server is written before the till,
 * and its earlier value is put back when the till's write fails. No table changes before the
 * authorisation, so giving up at an earlier question leaves everything as it was.
 */
#include "unserienfce.h"

#include "core/dialogos.h"
#include "core/erros.h"
#include "core/gravacao.h"
#include "core/layout.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/sqltext.h"
#include "core/u_valida.h"
#include "core/ugeral.h"
#include "core/widgets/evnumedit.h"
#include "core/widgets/speedbutton.h"
#include "fiscal/store/serieestacao.h"
#include "ubalcora.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <memory>

Tfnserienfce *fnserienfce = nullptr;

namespace {

const QString textoexplicacao = QStringLiteral(
    "Cada caixa da loja emite as suas NFC-e numa série própria, numerada a partir de 1, sem "
    "depender do servidor para saber o próximo número.\n\n"
    "Exemplo: com três caixas, o caixa 1 usa a série 1, o caixa 2 a série 2 e o caixa 3 a "
    "série 3; cada um numera as suas notas 1, 2, 3 ...\n\n"
    "Informe uma série que nenhum outro caixa desta loja use.");

QString serieestacao()
{
    // Trimmed and cut to 20 characters here, in one place, so that the lookup, the server's write
    // and its undoing all name the station by the same text.
    return fbalcora ? fbalcora->serialdisco().trimmed().left(20) : QString();
}

} // namespace

Tfnserienfce::Tfnserienfce(QWidget *parent)
    : QDialog(parent)
    , svendedor(geral ? &geral->conexao : nullptr, "svendedor")
{
    setObjectName(QStringLiteral("fnserienfce"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(560, 470);
    QFrame *corpodoform = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpodoform);
    raiz->setContentsMargins(0, 0, 0, 8);
    raiz->setSpacing(8);
    titulo = barratitulo(this, QStringLiteral("Configuração do Nº de série da nota (NFC-e)"));
    raiz->addWidget(titulo);

    auto *corpo = new QVBoxLayout;
    corpo->setContentsMargins(20, 4, 20, 0);
    legenda = new QLabel(QStringLiteral("Informe o nº de série desse caixa:"), this);
    legenda->setFont(fontetela("Segoe UI", 18, true));
    tnseriemod65 = new TEvNumEdit(this);
    tnseriemod65->setDecimais(0);
    tnseriemod65->setToolTip(QStringLiteral("de 1 até 999"));
    tnseriemod65->setFont(fontetela("Segoe UI", 26, true));
    tnseriemod65->setMinimumHeight(50);
    // Three characters cap the entry at 999, but a 0 or an empty field can still be submitted, so
    // bgravaClick checks the range itself.
    tnseriemod65->setMaxLength(3);
    explicacao = new QPlainTextEdit(textoexplicacao, this);
    explicacao->setReadOnly(true);
    // Keeps Tab and clicks from moving the keyboard off the number field.
    explicacao->setFocusPolicy(Qt::NoFocus);
    explicacao->setFont(fontetela("Segoe UI", 14));
    corpo->addWidget(legenda);
    corpo->addWidget(tnseriemod65);
    corpo->addWidget(explicacao, 1);
    raiz->addLayout(corpo, 1);

    auto *botoes = new QHBoxLayout;
    botoes->setContentsMargins(20, 0, 20, 0);
    botoes->setSpacing(12);
    // painelbotao sets bsai, and bgrava on the next line, so both calls must come before the
    // connects that use those pointers.
    pnl_sai = painelbotao(this, visual::cinza, bsai, QStringLiteral("Voltar"));
    pnl_salva = painelbotao(this, visual::verde, bgrava, QStringLiteral("Gravar dados"));
    botoes->addWidget(pnl_sai, 1);
    botoes->addWidget(pnl_salva, 1);
    raiz->addLayout(botoes);
    raiz->addWidget(dicateclas(this, QStringLiteral("Enter grava  ·  Esc volta")));

    connect(bgrava, &QPushButton::clicked, this, &Tfnserienfce::bgravaClick);
    connect(bsai, &QPushButton::clicked, this, &Tfnserienfce::bsaiClick);

    try {
        ajustaescala(*this);
        arredondacantos(*bsai, 6);
        arredondacantos(*pnl_sai, 6);
        arredondacantos(*pnl_salva, 6);
    } catch (const std::exception &) {
        // the form works without its finish
    }
}

Tfnserienfce::~Tfnserienfce()
{
    // Cleared only when it still points here, so destroying an older form does not hide a newer
    // one.
    if (fnserienfce == this) fnserienfce = nullptr;
}

void Tfnserienfce::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    centralizaform(*this);
    tnseriemod65->setFocus();
}

void Tfnserienfce::keyPressEvent(QKeyEvent *e)
{
    // Enter and Esc stop here: passed on, QDialog would handle them too, and its Enter clicks the
    // default button.
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        bgravaClick();
        return;
    case Qt::Key_Escape:
        bsaiClick();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

void Tfnserienfce::bsaiClick()
{
    reject();
}

// Each early return leaves the dialog open with the typed number, so the operator can correct it
// or try again; only accept at the end closes it.
void Tfnserienfce::bgravaClick()
{
    if (!geral) return;
    const int serie = tnseriemod65->inteiro();
    if (serie < 1 || serie > 999) {
        aviso(QStringLiteral("Informe um nº de série de 1 até 999"));
        tnseriemod65->setFocus();
        return;
    }
    // Rebuilt from the checked integer, so only digits reach the SQL. maquinas compares it as a
    // number, fec_nota as quoted text without leading zeros.
    const QString textoserie = QString::number(serie);
    const QString loja = QString::number(geral->codigogeraldaloja);
    aviso(
        QStringLiteral("Certifique-se que esse nº de série não será usado por nenhum outro caixa"));
    if (!confirma(QStringLiteral("Deseja gravar essas informações? "))) return;
    if (!confirma(QStringLiteral("Tem certeza? "))) return;
    const QString estacao = serieestacao();
    int ultimanota = 0;
    try {
        Dataset &servidor = geral->sqldiversos3;
        // sqldiversos3 is shared through geral, so it is closed before each new query. A null
        // nseriemod65 reads as 0, which no series from 1 to 999 can match.
        servidor.close();
        // this station's own row holds the series already when a stop came between the
        // server's write and the till's: that is no other computer
        servidor.open("select nomecomputador from maquinas where coalesce(nseriemod65,0)=" +
                      textoserie + " and codloja=" + loja + " and coalesce(nserie," +
                      quoted({}) + ")<>" + quoted(estacao));
        if (!servidor.isEmpty()) {
            aviso("Este nº de série já está sendo usado pelo computador: " +
                  servidor.fieldByName("nomecomputador").asString());
            return;
        }
        servidor.close();
        // Takes the highest accepted number, not a count: accepted notes 1, 2 and 57 give 57. With
        // no accepted note the result is 0, and the question below is skipped.
        servidor.open("select coalesce(max(nronotafe),0) as nronotafe from fec_nota where NSERIE=" +
                      quoted(textoserie) + " and situacaonfe=" +
                      quoted(QStringLiteral("NFe Aceita")) + " and codloja=" + loja);
        ultimanota = servidor.fieldByName("nronotafe").asInteger();
    } catch (const std::exception &e) {
        erro(textoerro(e));
        // Without a reliable last number the till could repeat numbers already issued, so a failed
        // lookup ends the attempt.
        return;
    }
    if (ultimanota > 0) {
        aviso("Nesse nº de série foi achado a última nota emitida de nº " +
              QString::number(ultimanota) + " que será atribuída a esse caixa");
        if (!confirma(QStringLiteral("Tem certeza que deseja prosseguir ? "))) return;
    }
    bool autorizado = false;
    Tfvalida validacao;
    validacao.acao = QStringLiteral("tomar a série de NFC-e");
    mostramodal(validacao);
    if (validacao.validou()) {
        try {
            // Set again because the constructor leaves the dataset without a connection when geral
            // did not exist yet.
            svendedor.setConexao(&geral->conexao);
            svendedor.close();
            svendedor.open("select * from vendedor where codigo=" +
                           QString::number(validacao.tvendedor));
            const QString cargo =
                svendedor.isEmpty() ? QString() : svendedor.fieldByName("titulo").asString();
            // Validating is not enough: the title must match exactly, capitals included. A missing
            // seller gives an empty title and is refused, as is a failed read.
            autorizado = cargo == QLatin1String("GERENTE") || cargo == QLatin1String("EXECUTIVO");
        } catch (const std::exception &) {
            autorizado = false;
        }
    }
    if (!autorizado) {
        aviso(QStringLiteral("Essa operação precisa de autorização do gerente"));
        return;
    }
    // The server's register first, checked and written in one transaction: a series this
    // till took that the others still saw free could be taken twice. The till's own then, the
    // register given back when it fails.
    const GravacaoSerie noservidor =
        gravaserieestacao(serie, estacao, geral->codigogeraldaloja);
    // When the server refuses or fails, the till's lojas is not touched.
    if (!avisaseriegravada(noservidor, false)) return;
    const QString registro = " where nserie=" + quoted(estacao);
    // Series and last note go in one statement so they cannot disagree. There is no where clause:
    // every row of the local lojas gets them.
    if (!gravabanco("update lojas set ultimanotamod65=" + QString::number(ultimanota) +
                    ",nseriemod65=" + textoserie)) {
        // Copied before the next write, whose own failure would replace this text; the operator is
        // told the first cause, and a failed undo goes to the log.
        const QString falha = ultimafalhagravacao();
        if (!gravaservidor("update maquinas set nseriemod65=" + noservidor.anterior + registro))
            gravalog("O nº de série " + textoserie + " ficou no servidor para " + estacao + ": " +
                     ultimafalhagravacao());
        erro("Erro ao gravar o nº de série: " + falha);
        return;
    }
    accept();
}

// Needs geral in place. A stored 0 counts as configured, since only null means never set: a till
// whose series had no notes is not asked again.
void Tfbalcora::gravanumerodeserienfce()
{
    try {
        sqldiversos.setConexao(&geral->conexao);
        sqldiversos.close();
        sqldiversos.open(QStringLiteral("select ultimanotamod65 from lojas"));
        if (!sqldiversos.isEmpty() && !sqldiversos.fieldByName("ultimanotamod65").isNull()) return;
    } catch (const std::exception &) {
        // A store table without the columns cannot keep a series yet: the repair adds them.
        return;
    }
    try {
        auto form = std::make_unique<Tfnserienfce>();
        fnserienfce = form.get();
        // The result is not needed: after Esc the column is still null, so the next call asks
        // again. The form is destroyed on leaving the block, which also clears fnserienfce.
        mostramodal(*form);
    } catch (const std::exception &) {
        erro(QStringLiteral("Erro ao tentar exibir o formulário !!"));
    }
}
