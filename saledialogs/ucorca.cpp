/*
 * Builds the pre-sale dialog and takes a number from typing or from the lookup. btconfirmaClick
 * turns it into one query on geral->sqlorcamentopdv and puts the result through a chain of checks.
 * The first check to fail goes through recusa and keeps the dialog up; passing them all ends in
 * done(Accepted) with the query open. The lookup answers through retornoconsulta, with
 * movimentacao marking that an answer is due, and FormActivate collects it. Leaving without a
 * pre-sale closes the query first.
 */
#include "ucorca.h"

#include "core/dataset.h"
#include "core/dialogos.h"
#include "core/entrada.h"
#include "core/erros.h"
#include "core/layout.h"
#include "core/mensagens.h"
#include "core/parametros.h"
#include "core/paths.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "core/widgets/evnumedit.h"
#include "core/widgets/speedbutton.h"
#include "dialogosvenda.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>

#include <utility>

// Set by the constructor and cleared by done() or the destructor, each only while it still points
// at the dialog being left, so a newer dialog keeps its pointer.
Tfcorca *fcorca = nullptr;

namespace {

// A file that cannot be opened and a blank first line both give an empty string, which the lookup
// takes as no preference.
QString primeiralinha(const QString &arquivo)
{
    QFile f(caminho(arquivo));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readLine()).trimmed();
}

} // namespace

Tfcorca::Tfcorca(QWidget *parent)
    : QDialog(parent)
{
    fcorca = this;
    setObjectName(QStringLiteral("fcorca"));
    setWindowTitle(QStringLiteral("Pré-Venda"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 8);
    raiz->setSpacing(12);
    raiz->addWidget(barratitulo(corpo, QStringLiteral("Carrega pré-venda")));

    auto *linha = new QHBoxLayout;
    linha->setContentsMargins(24, 8, 24, 0);
    auto *rotulo = new QLabel(QStringLiteral("Nº do orçamento/ficha"), corpo);
    rotulo->setFont(fontetela(20, true));
    tnumero = new TEvNumEdit(corpo);
    tnumero->setObjectName(QStringLiteral("tnumero"));
    tnumero->setDecimais(0);
    tnumero->setFont(fontetela(30, true));
    tnumero->setMinimumHeight(58);
    tnumero->limpa();
    rotulo->setBuddy(tnumero);
    linha->addWidget(rotulo);
    linha->addWidget(tnumero, 1);
    linha->addWidget(painelbotao(corpo, visual::azul, bpesquisar_registros, QStringLiteral("F2")));
    raiz->addLayout(linha);
    raiz->addStretch(1);

    auto *botoes = new QHBoxLayout;
    botoes->setContentsMargins(24, 0, 24, 0);
    botoes->addWidget(painelbotao(corpo, visual::cinza, bsai, QStringLiteral("Voltar")), 1);
    botoes->addWidget(
        painelbotao(corpo, visual::verde, btconfirma, QStringLiteral("&Carrega Orçamento/Ficha")),
        2);
    btconfirma->setToolTip(QStringLiteral("Clique para carregar orçamento"));
    raiz->addLayout(botoes);
    raiz->addWidget(
        dicateclas(corpo, QStringLiteral("<F2> - Consulta · Enter carrega · Esc volta")));
    // The buttons take no focus: a click on Voltar would otherwise take it from the number, and
    // leaving the number starts a load.
    for (TSpeedButton *b : {btconfirma, bpesquisar_registros, bsai})
        b->setFocusPolicy(Qt::NoFocus);

    connect(btconfirma, &QPushButton::clicked, this, &Tfcorca::btconfirmaClick);
    connect(bpesquisar_registros, &QPushButton::clicked, this, &Tfcorca::bpesquisar_registrosClick);
    connect(bsai, &QPushButton::clicked, this, &Tfcorca::bsaiClick);
    tnumero->installEventFilter(this);

    resize(620, 300);
    ajustaescala(*this);
    centralizaform(*this);
}

Tfcorca::~Tfcorca()
{
    // Covers a dialog destroyed without passing through done().
    if (fcorca == this) fcorca = nullptr;
}

void Tfcorca::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    raise();
    activateWindow();
    tnumero->setFocus();
}

// The field changes only after aviso returns. With fecha false the query stays as the caller left
// it; with zero the field shows 0 instead of going blank.
void Tfcorca::recusa(const QString &texto, bool fecha, bool zero)
{
    if (fecha && geral) geral->sqlorcamentopdv.close();
    aviso(texto);
    if (zero)
        tnumero->setValue(Money());
    else
        tnumero->limpa();
    tnumero->setFocus();
}

void Tfcorca::btconfirmaClick()
{
    // A refusal's box takes the focus from the number: that is no operator leaving it.
    if (m_carregando || !geral) return;
    // Messages shown below move the focus out of the number, which calls this method again; the
    // flag turns that call away. Fim drops it on each return and on an exception.
    m_carregando = true;
    struct Fim
    {
        bool &f;
        ~Fim() { f = false; }
    } fim{m_carregando};
    // Digits the number had no room for make no number anybody typed: a code scanned into it.
    if (tnumero->transbordou()) {
        recusa(QStringLiteral("Número não aceito: chegaram mais dígitos do que o campo comporta "
                              "(um código de barras lido nele?). Digite o número novamente"),
               false);
        return;
    }
    // raw() counts ten-thousandths: 1234 in the field is 12340000, which gives 1234 here. Zero or
    // less asks nothing of the server and shows no message.
    const qint64 numero = tnumero->value().raw() / 10000;
    if (numero <= 0) {
        tnumero->setFocus();
        return;
    }
    Dataset &orcamento = geral->sqlorcamentopdv;
    try {
        // An earlier number that found nothing leaves the query open, so it is closed first. The
        // left join keeps a header without items as one row, which separates that case from a
        // number not found.
        orcamento.close();
        orcamento.open("select * from fecorca left join orcamento on "
                       "fecorca.numero=orcamento.numero  where fecorca.numero=" +
                       QString::number(numero));
    } catch (const std::exception &e) {
        // Unlike a refusal, a failed query keeps the typed number, so Enter can try it again.
        orcamento.close();
        aviso("Erro ao pesquisar: " + textoerro(e));
        tnumero->setFocus();
        return;
    }
    // The query stays open and empty: the sale screen takes that as nothing loaded.
    if (orcamento.isEmpty()) {
        recusa(QStringLiteral("Não encontrei ítens com este número"), false);
        return;
    }
    // Both tables have a numero column; the items' one is null, read as 0, when the join found no
    // item.
    if (campodajuncao(orcamento, QStringLiteral("numero")).asLargeInt() == 0) {
        recusa(QStringLiteral("Este orçamento precisa ser finalizado no retaguarda"), true);
        return;
    }
    // A pre-sale without a store counts as this store's: with own store 3, a blank codloja passes
    // and a 5 is refused while PARAM180 is on.
    const Campo codloja = orcamento.fieldByName(QStringLiteral("codloja"));
    const int loja = codloja.isNull() || codloja.asString().trimmed().isEmpty()
                         ? geral->codigogeraldaloja
                         : codloja.asInteger();
    if (ligadoparam2(QStringLiteral("PARAM180")) && loja != geral->codigogeraldaloja) {
        recusa(QStringLiteral("Você não tem permissão pra carregar orçamento de outra loja"), true,
               true);
        return;
    }
    // A server without the column keeps no mark to look at.
    if (orcamento.hasField(QStringLiteral("carregadonopdv")) &&
        orcamento.fieldByName(QStringLiteral("carregadonopdv")).asString().trimmed().toUpper() ==
            QLatin1String("SIM")) {
        recusa(QStringLiteral("Este orçamento já está carregado para finalização neste ou em "
                              "outro caixa."),
               true);
        return;
    }
    done(QDialog::Accepted);
}

void Tfcorca::bpesquisar_registrosClick()
{
    if (!geral) return;
    // Blank or non-numeric text gives 0, today alone. With 7, on the 10th the range runs from the
    // 3rd to the 10th, both ends included.
    const int dias = param(QStringLiteral("ndiascarregar")).trimmed().toInt();
    const bool itens = ligadoparam2(QStringLiteral("PARAM148"));
    if (itens) {
        instrucaobase = QStringLiteral(
            "select NUMERO,CODIGO_PRODUTO,DESCRICAO,QUANTIDADE,PRECO_VENDA FROM ORCAMENTO");
        // The item list has no date limit and, further down, reads geral->conexao instead of
        // geral->pdv.
        instrucaoconsulta = instrucaobase + " order by numero";
    } else {
        instrucaobase = QStringLiteral("select NUMERO,NOME,VENDEDOR,os_placacarro,TOTALPAGAR AS "
                                       "Total,DATA,HORA,OS_DATAAUTORIZACAO as Dt_Autorizacao,"
                                       "CNPJ_CPF FROM FECORCA ");
        instrucaoconsulta = instrucaobase + "WHERE data between " +
                            quoted(databanco(geral->datahoje.addDays(-dias))) + " AND " +
                            quoted(databanco(geral->datahoje)) + " order by data,numero";
    }
    campoordem2 = QStringLiteral("NUMERO");
    const QString preferida = primeiralinha(QStringLiteral("\\duvela\\pesorca.txt"));
    if (!preferida.isEmpty()) campopadraoconsulta = preferida;
    // Beside the dialog, taking its keys; closed, it gives them back (FormActivate).
    retornoconsulta.clear();
    if (fconsulta && !fconsulta->isVisible()) delete fconsulta;
    auto *consulta = new Tfconsulta(this);
    fconsulta = consulta;
    consulta->client_consulta.setConexao(itens ? &geral->conexao : &geral->pdv);
    // Set before the lookup shows, since FormActivate ignores activations without this mark.
    movimentacao = QStringLiteral("CONSULTA_FECORCA");
    connect(consulta, &QDialog::finished, consulta, &QObject::deleteLater);
    // Queued, so the lookup has finished closing before this window is activated and reads the
    // answer.
    connect(
        consulta, &QDialog::finished, this, [this] { activateWindow(); }, Qt::QueuedConnection);
    consulta->show();
    consulta->raise();
    consulta->activateWindow();
    if (parametroligado(geral->clientparam, QStringLiteral("PARAM53")) &&
        consulta->listadecampos->count() > 0)
        consulta->listadecampos->setCurrentIndex(0);
}

bool Tfcorca::event(QEvent *e)
{
    const bool r = QDialog::event(e);
    if (e->type() == QEvent::WindowActivate) FormActivate();
    return r;
}

// An empty answer leaves the typed number alone. Clearing the mark and the answer makes later
// activations do nothing; the number is filled in but not loaded.
void Tfcorca::FormActivate()
{
    if (movimentacao != QLatin1String("CONSULTA_FECORCA")) return;
    if (fconsulta && fconsulta->isVisible()) return;
    movimentacao.clear();
    const QString escolhido = retornoconsulta.trimmed();
    retornoconsulta.clear();
    if (!escolhido.isEmpty()) tnumero->setValue(Money::fromText(escolhido));
    tnumero->setFocus();
}

void Tfcorca::bsaiClick()
{
    if (geral) geral->sqlorcamentopdv.close();
    done(QDialog::Rejected);
}

// QDialog's own ways out, such as a window close, come here, so they close the query too.
void Tfcorca::reject()
{
    bsaiClick();
}

// The pointer goes first, so code run by the signals of QDialog::done finds no open dialog.
void Tfcorca::done(int resultado)
{
    if (fcorca == this) fcorca = nullptr;
    QDialog::done(resultado);
}

void Tfcorca::keyPressEvent(QKeyEvent *e)
{
    // Enter and Esc act as they come up; going down they must not reach the dialog's default
    // handling.
    if (enter(e->key()) || e->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(e);
}

// Reached when the focus is outside the number; the event filter consumes Esc there, so one key
// leaves once.
void Tfcorca::keyReleaseEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        bsaiClick();
        return;
    }
    QDialog::keyReleaseEvent(e);
}

bool Tfcorca::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == tnumero) {
        if (evento->type() == QEvent::KeyPress) {
            const auto *k = static_cast<QKeyEvent *>(evento);
            // The number refuses, at its Enter, a code scanned into it that it had no room
            // for, and shows what it held before: neither that Enter nor the one that answers
            // the message chose it.
            if (enter(k->key()) && !k->isAutoRepeat())
                m_enterdesceu = !(tecladerajada() && tnumero->transbordou());
        }
        if (evento->type() == QEvent::KeyRelease) {
            const int tecla = static_cast<QKeyEvent *>(evento)->key();
            if (enter(tecla)) {
                // The exchange spends the mark, so one press loads at most once. An Enter pressed
                // in a message box and released here finds it false.
                if (std::exchange(m_enterdesceu, false)) btconfirmaClick();
                return true;
            }
            if (tecla == Qt::Key_F2) {
                bpesquisar_registrosClick();
                return true;
            }
            if (tecla == Qt::Key_Escape) {
                bsaiClick();
                return true;
            }
        }
        // The event still goes on to the field, which needs its own focus handling.
        if (saidadocampo(*evento)) btconfirmaClick();
    }
    return QDialog::eventFilter(objeto, evento);
}
