/*
 * Sends one sale to the SAT device, cancels its CF-e, or prints its extract, from a single window.
 * The exchange itself is done by the object emissao() builds; the form calls it, copies its texts
 * into the viewers and switches the buttons by its answer. The first show runs mostra(), which may
 * recover an earlier session, start the sending by itself, or open the form for printing alone.
 * Device and configuration belong to the set-up form fconfsat, so emissao() has to run before
 * other code reads them. Printing loads the device's cfe from the stored XML and empties it
 * afterwards.
 */
#include "updvsat.h"

#include "arquivosfiscais.h"
#include "core/dialogos.h"
#include "core/dispositivos.h"
#include "core/erros.h"
#include "core/formularioinicial.h"
#include "core/layout.h"
#include "core/mensagens.h"
#include "core/parametros.h"
#include "core/paths.h"
#include "core/rotinas.h"
#include "core/u_valida.h"
#include "core/ugeral.h"
#include "core/widgets/speedbutton.h"
#include "payments/unitintegra.h"
#include "platform/printer/saidaimpressora.h"
#include "uconfsat.h"

#include <QBoxLayout>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>

Tfpdvsat *fpdvsat = nullptr;

namespace {

// A handler of the form: its failure goes to the SAT log, never to the operator's face.
template<typename F> void protegido(F &&f)
{
    // Qt does not carry exceptions through its event loop, so a slot has to stop them here.
    // Nesting is fine: the inner call absorbs the failure and the outer one sees nothing.
    try {
        f();
    } catch (const std::exception &e) {
        registrafalhasat(e);
    }
}

} // namespace

// The base form has already built the title and the send button; this adds the SAT parts to the
// layout found around that button.
Tfpdvsat::Tfpdvsat(QWidget *parent)
    : FormularioEmissao(QStringLiteral("fpdvsat"), QStringLiteral("CF-e SAT"), parent)
{
    // The global follows the newest form, which is why the destructor clears it only when it still
    // points at the one being destroyed.
    fpdvsat = this;
    qualpdv = fbalcora ? 1 : 0;
    titulo->setText(QStringLiteral("Emissão de cupom SAT"));
    bgerar->setText(QStringLiteral("1) Gerar"));
    // Climbs from the button to its panel and from there to the widget whose layout receives the
    // new rows.
    QWidget *corpo = bgerar->parentWidget() ? bgerar->parentWidget()->parentWidget() : this;
    auto *raiz = qobject_cast<QBoxLayout *>(corpo->layout());
    auto *botoes = new QHBoxLayout;
    botoes->setContentsMargins(24, 0, 24, 0);
    botoes->addWidget(
        painelbotao(corpo, visual::azul, bimprime, QStringLiteral("2) Impressão Completa")), 1);
    botoes->addWidget(
        painelbotao(corpo, visual::azul, bimprime1, QStringLiteral("3) Impressão Resumida")), 1);
    botoes->addWidget(painelbotao(corpo, visual::cinza, bsair, QStringLiteral("4) Sair")), 1);
    // Printing waits for an accepted CF-e or for a form opened only to print; estadoimpressao()
    // and mostra() switch these on.
    bimprime->setEnabled(false);
    bimprime1->setEnabled(false);
    auto *cabecalho = new QGridLayout;
    int linha = 0;
    // Two label and value pairs share each grid row. Nome is item 3, so it lands in row 3 / 2 = 1,
    // with its label in column 2 and its value in column 3.
    for (auto [rotulo, campo] : {std::pair{"Venda:", &lnumvenda},
                                 {"Nº NFC-e:", &lnfce},
                                 {"Data:", &ldata},
                                 {"Nome:", &lnome},
                                 {"CPF/CNPJ:", &lcpf},
                                 {"Valor:", &lvalor}}) {
        cabecalho->addWidget(new QLabel(QString::fromUtf8(rotulo), corpo), linha / 2,
                             (linha % 2) * 2);
        *campo = new QLabel(corpo);
        cabecalho->addWidget(*campo, linha / 2, (linha % 2) * 2 + 1);
        ++linha;
    }
    mstatus = new QLabel(corpo);
    auto *paginas = new QTabWidget(corpo);
    // The loop walks the addresses of the members, so it can both create each viewer and tell by
    // address which one it is dealing with.
    for (auto [titulo, memo] : {std::pair{"Log de Comandos", &mLog},
                                {"XML Gerado", &mVendaEnviar},
                                {"XML Recebido", &mRecebido},
                                {"XML Rede", &mRede},
                                {"XML Cancelamento", &mCancelamentoEnviar}}) {
        // A viewer normally goes straight into the tab widget; pagina differs from paginas only
        // when a page of its own must hold something above the viewer.
        QWidget *pagina = paginas;
        if (memo == &mCancelamentoEnviar) {
            // the key of the CF-e to cancel above its request
            pagina = new QWidget(paginas);
            auto *l = new QVBoxLayout(pagina);
            l->setContentsMargins(0, 0, 0, 0);
            edChaveCancelamento = new QLineEdit(pagina);
            edChaveCancelamento->setObjectName(QStringLiteral("edChaveCancelamento"));
            edChaveCancelamento->setReadOnly(true);
            l->addWidget(edChaveCancelamento);
        }
        *memo = new QPlainTextEdit(pagina);
        (*memo)->setReadOnly(true);
        (*memo)->setObjectName(memo == &mLog           ? QStringLiteral("mLog")
                               : memo == &mVendaEnviar ? QStringLiteral("mVendaEnviar")
                               : memo == &mRecebido    ? QStringLiteral("mRecebido")
                               : memo == &mRede        ? QStringLiteral("mRede")
                                                       : QStringLiteral("mCancelamentoEnviar"));
        if (pagina != paginas) {
            pagina->layout()->addWidget(*memo);
            paginas->addTab(pagina, QString::fromUtf8(titulo));
        } else {
            paginas->addTab(*memo, QString::fromUtf8(titulo));
        }
    }
    // The cast gives null when the body has no box layout. Index 1 puts the sale's data under the
    // first item, and the stretch of 1 gives the viewers the height left over.
    if (raiz) {
        raiz->insertLayout(1, cabecalho);
        raiz->addLayout(botoes);
        raiz->addWidget(mstatus);
        raiz->addWidget(paginas, 1);
    }
    connect(bimprime, &QPushButton::clicked, this,
            [this] { protegido([this] { bimprimeClick(); }); });
    connect(bimprime1, &QPushButton::clicked, this,
            [this] { protegido([this] { bimprime1Click(); }); });
    connect(bsair, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    resize(760, 560);
    centralizaform(*this);
}

Tfpdvsat::~Tfpdvsat()
{
    // Called while this is still a complete Tfpdvsat, before its members and the base part are
    // destroyed.
    encerra();
    if (fpdvsat == this) fpdvsat = nullptr;
}

// Builds the emission object on the first call and hands out the same one afterwards.
EmissaoSAT &Tfpdvsat::emissao()
{
    // The new form is not stored here: the lines below rely on fconfsat pointing at it once it has
    // been constructed.
    if (!fconfsat) new Tfconfsat(nullptr); // lives on, hidden, for the next emissions
    if (!m_emissao) {
        m_emissao = std::make_unique<EmissaoSAT>(fconfsat->config, fconfsat->ACBrSAT1);
        m_emissao->bInicializar = [] {
            if (fconfsat) fconfsat->bInicializarClick();
        };
        m_emissao->imprimecancelamento = [this] {
            // the cancellation stands whatever the printer does: its failure is logged
            protegido([this] {
                PrepararImpressao();
                // Zero keeps the printer's own time-out; without it, the longer one set for an
                // earlier full extract would still apply.
                tempolimiteimpressora = 0;
                imprimeextrato(extratosat::Tipo::Cancelamento, &fconfsat->ACBrSAT1.cfeCanc);
            });
            // Outside the protected block, so the document is emptied even when printing the
            // cancellation failed.
            fconfsat->ACBrSAT1.cfe.limpa();
        };
        // setText() only schedules a repaint, and the event loop may not turn while the device is
        // awaited; repaint() draws the text at once.
        fconfsat->ACBrSAT1.aguardando = [this](const QString &t) {
            mstatus->setText(t);
            mstatus->repaint();
        };
    }
    // Copied on each call, so the object follows a numven changed after it was built.
    m_emissao->numven = numven;
    return *m_emissao;
}

void Tfpdvsat::showEvent(QShowEvent *e)
{
    FormularioEmissao::showEvent(e);
    // A window gets a show event each time it is shown again. The mark is set before mostra()
    // runs, because that work can send the sale and must not start twice.
    if (m_mostrado) return;
    m_mostrado = true;
    protegido([this] { mostra(); });
}

// The order matters: the recovery of an earlier session comes before the automatic sending, and
// its early return is what keeps the timer from being started for a sale already recorded.
void Tfpdvsat::mostra()
{
    try {
        // Called for its effect alone: a set-up form that cannot be created is reported here, and
        // the remaining opening steps are left out.
        emissao();
    } catch (const std::exception &) {
        erro(QStringLiteral("Erro ao exibir o formulário de configuração do SAT"));
        return;
    }
    // Keyboard and mouse free again (every emission form shows the pointer)
    bloqueiaentrada(QStringLiteral("0"));
    // The header
    mostracabecalho(nullptr);
    try {
        Dataset q(&geral->conexao);
        q.open("Select * from fec_nota where numero=" + N(numven));
        mostracabecalho(&q);
    } catch (const std::exception &ex) {
        erro("Erro ao verificar número da venda: " + textoerro(ex));
    }
    if (fazercancelamento) {
        bgerar->setText(QStringLiteral("1 - Cancelar"));
        setWindowTitle(QStringLiteral("Cancelamento de CF-e"));
        titulo->setText(QStringLiteral("Cancelamento de CF-e"));
    }
    // The request is good for one form: it moves into this form's own field and is cleared, or the
    // next form would send by itself too.
    if (geral->emissaoobrigatoria) {
        enviasemclicarnobotao = true;
        geral->emissaoobrigatoria = false;
    }
    // a CF-e the device issued for this sale before the till saw the answer: recorded now,
    // never sent again
    if (!somenteimpressao && !fazercancelamento && !EmissaoSAT::sessoesanotadas(numven).isEmpty()) {
        EmissaoSAT &e = emissao();
        // The handler for ErroGravacaoCFe has to stay ahead of the general one, which would
        // otherwise take the failure, log it and show the operator nothing.
        try {
            if (e.recupera()) {
                e.aceita();
                mLog->setPlainText(e.mLog.join(u'\n'));
                estadoimpressao();
                return;
            }
        } catch (const ErroGravacaoCFe &ex) {
            // issued and not recorded: the operator hears of it now, not at the next "1"
            registrafalhasat(ex);
            erro(QString::fromUtf8(ex.what()));
        } catch (const std::exception &ex) {
            registrafalhasat(ex);
        }
    }
    if (somenteimpressao) {
        bgerar->setEnabled(false);
        bimprime->setEnabled(true);
        bimprime1->setEnabled(true);
    } else if (enviasemclicarnobotao) {
        // The delay gives the window time to appear before the exchange begins. The button is
        // tested when the timer fires, not when it is set, and the timer is dropped if the form is
        // destroyed first.
        QTimer::singleShot(300, this, [this] {
            if (bgerar->isEnabled()) bgerarClick();
        });
    }
}

// The state after a CF-e is recorded: this window can no longer send the sale, only print it.
void Tfpdvsat::estadoimpressao()
{
    bgerar->setEnabled(false);
    bimprime->setEnabled(true);
    bimprime1->setEnabled(true);
}

// One button serves both jobs, chosen by fazercancelamento. The viewers are filled after a refusal
// as well, so the operator can see what was exchanged.
void Tfpdvsat::bgerarClick()
{
    protegido([this] {
        EmissaoSAT &e = emissao();
        if (fazercancelamento) {
            // Only ever raised here: a later attempt that is refused does not undo an earlier
            // success.
            if (e.cancelacfe()) cancelou = true;
            mCancelamentoEnviar->setPlainText(QString::fromUtf8(e.mCancelamentoEnviar));
            edChaveCancelamento->setText(e.edChaveCancelamento);
            // With no answer from the device, the viewer keeps the XML it already had.
            if (!e.mRecebido.isEmpty()) LoadXML(e.mRecebido, mRecebido);
            mLog->setPlainText(e.mLog.join(u'\n'));
            if (e.sessaoincerta) liberasessoes(e);
            return;
        }
        const bool aceita = e.emite();
        mVendaEnviar->setPlainText(QString::fromUtf8(e.mVendaEnviar));
        mstatus->setText(e.mstatus);
        mLog->setPlainText(e.mLog.join(u'\n'));
        if (aceita) {
            LoadXML(e.mRecebido, mRecebido);
            // Going through a number drops leading zeros: 000123 is shown as 123. It has to be
            // read before a print, which empties cfe.
            lnfce->setText(N(fconfsat->ACBrSAT1.cfe.nCFe.toLongLong()));
            estadoimpressao();
        } else if (e.sessaoincerta) {
            liberasessoes(e);
        }
    });
}

// The device could not say what it did in the sessions of the sale's journal. Mostly it is busy
// and the next "1" finds out; a device that never will (one out of order, or one that names an
// unknown session by a code of its own) would hold the sale for ever. A manager who has looked
// at the device may let the sessions go; sent again without that look, the sale could get a
// second CF-e, or its cancellation be refused for good.
void Tfpdvsat::liberasessoes(EmissaoSAT &e)
{
    // The same flag goes to this list and to the discard below, so the sessions named in the
    // question are of the kind being let go.
    const QList<int> sessoes = EmissaoSAT::sessoesanotadas(numven, fazercancelamento);
    if (sessoes.isEmpty()) return;
    QStringList lista;
    for (int s : sessoes)
        lista << N(s);
    const QString onde =
        (sessoes.size() > 1 ? QStringLiteral(" nas sessões ") : QStringLiteral(" na sessão ")) +
        lista.join(QLatin1String(", "));
    const QString pergunta =
        fazercancelamento
            ? "Se o SAT foi conferido e não cancelou o CF-e da venda " + N(numven) + onde +
                  ", o gerente pode descartar a sessão para o cancelamento ser enviado de novo. "
                  "Descartar a sessão?"
            : "Se o SAT foi conferido e não emitiu o CF-e da venda " + N(numven) + onde +
                  ", o gerente pode descartar a sessão para a venda ser enviada de novo. "
                  "Descartar a sessão?";
    // Two consents in a row, the operator's and then a manager's. Without both the journal stays
    // as it is, and even with both nothing is sent from here.
    if (!confirma(pergunta)) return;
    if (!validagerente(QStringLiteral("descartar sessão do SAT"))) {
        erro(operacaonaovalidada());
        return;
    }
    if (e.descartasessoes(fazercancelamento))
        aviso(QStringLiteral("Sessão do SAT descartada. Tecle 1 para enviar de novo."));
}

void Tfpdvsat::bimprimeClick()
{
    protegido([this] { imprime(true); });
}

void Tfpdvsat::bimprime1Click()
{
    protegido([this] { imprime(false); });
}

// The note's status decides the extract: an accepted note follows the button pressed, a cancelled
// one gets the cancellation extract from either button, and any other status prints nothing.
void Tfpdvsat::imprime(bool completo)
{
    emissao();
    sat::DispositivoSAT &d = fconfsat->ACBrSAT1;
    Dataset q(&geral->conexao);
    q.open("select caminhonfe,nronotafe,idnotafe,nserie,situacaonfe from fec_nota where numero=" +
           N(numven));
    const QString situacao =
        q.isEmpty() ? QString() : q.fieldByName("situacaonfe").asString().trimmed().toUpper();
    const QString cnpj = geral->clientlojas.fieldByName("cnpj").asString().trimmed();
    // With no path in the row, d.cfe is left alone and the extract is made from what the device
    // object holds.
    if (!q.isEmpty() && !q.fieldByName("caminhonfe").asString().trimmed().isEmpty()) {
        QString arquivo = q.fieldByName("caminhonfe").asString().trimmed();
        // The column holds a path or one of two marks, BANCO and S3. Either way arquivo must name
        // a readable file by the time learquivo() opens it.
        if (arquivo == QLatin1String("BANCO"))
            extrainota(cnpj, q.fieldByName("nronotafe").asInteger(),
                       chavesemprefixo(q.fieldByName("idnotafe").asString()),
                       q.fieldByName("nserie").asString(), arquivo);
        else if (arquivo == QLatin1String("S3"))
            arquivo =
                baixaxmlesperando(cnpj, chavesemprefixo(q.fieldByName("idnotafe").asString()));
        d.cfe = sat::DocumentoCFe::learquivo(caminho(arquivo));
    }
    tempolimiteimpressora = 0;
    if (completo) {
        Dataset c(&geral->conexao);
        c.open("select coalesce(count(*),0) as contador from prodnota where numero=" + N(numven));
        // A full extract of 41 items gets 10000 ms, one of 40 keeps the printer's own time-out,
        // and so does the summary of any length.
        if (c.field(0).asInteger() > 40) tempolimiteimpressora = 10000;
    }
    PrepararImpressao();
    extratosat::Tipo tipo;
    // canc points at the local object below or at the device's own, so the local one has to live
    // until the extract is printed.
    const sat::CancelamentoCFe *canc = nullptr;
    sat::CancelamentoCFe cancelamento;
    if (situacao == QLatin1String("NFE ACEITA")) {
        tipo = completo ? extratosat::Tipo::Completo : extratosat::Tipo::Resumido;
    } else if (situacao == QLatin1String("NFE CANCELADA")) {
        tipo = extratosat::Tipo::Cancelamento;
        // the cancellation the device gave for this CF-e, among the stored ones
        QDirIterator it(caminho(QStringLiteral("c:\\duvela\\sat\\cancelamentos")),
                        {QStringLiteral("*.xml")}, QDir::Files, QDirIterator::Subdirectories);
        // The raw text is searched before parsing, so only the matching file is decoded. A file
        // that cannot be opened is passed over, and the first match ends the walk.
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly)) continue;
            const QByteArray x = f.readAll();
            if (x.contains(("chCanc=\"" + d.cfe.Id + "\"").toUtf8())) {
                cancelamento = sat::CancelamentoCFe::lexml(x);
                canc = &cancelamento;
                break;
            }
        }
        // The cancellation still in memory serves only if it belongs to this same CF-e; failing
        // that, canc stays null.
        if (!canc && d.cfeCanc.chCanc == d.cfe.Id) canc = &d.cfeCanc;
    } else {
        d.cfe.limpa();
        return;
    }
    imprimeextrato(tipo, canc);
    d.cfe.limpa();
}

// Works on a copy of the prepared printer, so the time-out of one extract does not stay in
// impressoraextrato. PrepararImpressao() has to run first.
void Tfpdvsat::imprimeextrato(extratosat::Tipo tipo, const sat::CancelamentoCFe *canc)
{
    extratosat::Impressora i = impressoraextrato;
    i.prazo = tempolimiteimpressora;
    ultimoextrato = extratosat::imprime(i, fconfsat->ACBrSAT1.cfe, tipo, canc);
}

void Tfpdvsat::PrepararImpressao()
{
    // A long sale keeps the receipt printer busy longer (the print buttons set its time-out)
    // The set-up form's printer, the narrow roll's page when the user's setting asks
    impressoraextrato = fconfsat->PrepararImpressao();
    // An ESC/POS printer keeps its set-up unchanged; the parameter only narrows the page of the
    // others.
    if (!impressoraextrato.escpos &&
        parametroligado(geral->clientparam3, QStringLiteral("PARAM208")))
        impressoraextrato.pagina.largura = 58;
}

void Tfpdvsat::LoadXML(const QByteArray &xml, QPlainTextEdit *visor)
{
    mostraxmlsat(xml, visor);
}
