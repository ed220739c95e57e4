// A pre-sale of the back office (fecorca with its items in orcamento) loaded into the open
// sale: F4, and the dialog the screen opens by itself when the till takes its pre-sales one
// after the other (PARAM2.PARAM148). The pre-sale dialog leaves the chosen pre-sale's rows in
// geral->sqlorcamentopdv; its header amounts become the sale's and each item goes through the
// item entry, which reads its quantity and price from the row it is on.
//
// Both note the pre-sale in the sale's state and claim it on the server before they take anything
// from it: a till that found it free in its dialog may still find it taken by another a moment
// later, and only the claim that changed the row loads it; a stop while it loads gives it back
// whole (vendaaberta.cpp).
#include "ubalcora1.h"

#include "core/dataset.h"
#include "core/dispositivos.h"
#include "core/erros.h"
#include "core/gravacao.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/parametros.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "core/widgets/evnumedit.h"
#include "gradecupom.h"
#include "gravacaovenda.h"
#include "saledialogs/ucorca.h"

#include <QLabel>
#include <QLineEdit>
#include <memory>
#include <utility>

namespace {

const QColor amareloclaro(0xFF, 0xFF, 0x80);

// A header amount; 0 when null, or when the server's pre-sales do not keep it.
Money valor(const Dataset &d, const QString &campo)
{
    return d.hasField(campo) ? d.fieldByName(campo).asMoney() : Money();
}

QString texto(const Dataset &d, const QString &campo)
{
    return d.hasField(campo) ? d.fieldByName(campo).asString().trimmed() : QString();
}

// The pre-sale's claim given back on the server; told when it could not be.
bool liberaorcamento(int numero)
{
    const QString n = QString::number(numero);
    if (gravaservidor("update fecorca set fecorca.carregadonopdv = '' where fecorca.numero = " + n))
        return true;
    erro("Erro ao liberar o orçamento nº " + n + ": " + ultimafalhagravacao());
    return false;
}

// The pre-sale dialog, new each time: true when it left a pre-sale's rows.
bool escolheorcamento()
{
    auto dialogo = std::make_unique<Tfcorca>();
    mostramodal(*dialogo);
    return geral && geral->sqlorcamentopdv.active() && !geral->sqlorcamentopdv.isEmpty();
}

} // namespace

// The pre-sale's number on the grid, two rows down from where the items were going.
void Tfbalcora1::linhaorcamento(int numero)
{
    numerodoorcamentocarregado = numero;
    const int l = cupom->linha();
    cupom->setCelula(2, l, "Nº " + direita("000000" + QString::number(numero), 7));
    cupom->setLinha(l + 2);
    memoorcamentoscarregados << QString::number(numero);
    // Its claim on the server is the sale's from now on, whatever stops the till.
    gravaestadovenda();
}

// The header's surcharge, discount, freight, IPI and ICMS-ST become the sale's; a later
// pre-sale's replace an earlier one's. True when the header brought a discount.
bool Tfbalcora1::valoresorcamento(const Dataset &o)
{
    tacrescimo = tgeralacrescimo = tgeralipi = tgeralfrete = tgeralicms = Money();
    const Money acrescimo = valor(o, QStringLiteral("acrescimo"));
    if (acrescimo > Money()) tacrescimo = tgeralacrescimo = acrescimo;
    const Money desconto = valor(o, QStringLiteral("desconto"));
    if (desconto > Money()) tdesconto = desconto;
    const Money frete = valor(o, QStringLiteral("frete"));
    if (frete > Money()) tgeralfrete = frete;
    const Money ipi = campodajuncao(o, QStringLiteral("ipi")).asMoney();
    if (ligadoparam(QStringLiteral("PARAM6")) && ipi > Money()) tgeralipi = ipi;
    const QString st = QStringLiteral("valor_icms_substituicao");
    if (o.hasField(st) && !o.fieldByName(st).isNull()) tgeralicms = o.fieldByName(st).asMoney();
    return desconto > Money();
}

// A pre-sale's discount was given on the pre-sale's figures: loaded whole (`carregados` items
// of the `itens` it has), they are the base it is held against; loaded in part (an item the
// till refused), its share of what came is nobody's, and F5 holds it against the seller's
// limit.
void Tfbalcora1::basedoorcamento(int itens, int carregados)
{
    basedodesconto = descontodabase = Money();
    if (carregados < itens) {
        gravaestadovenda();
        return;
    }
    try {
        anotabasedodesconto(basedescontavel());
    } catch (const std::exception &e) {
        erro("Erro ao ler os ítens sem desconto: " + textoerro(e));
        gravaestadovenda();
    }
}

void Tfbalcora1::fimorcamento()
{
    mensagem->setText(QStringLiteral("Continue..."));
    mudancadecor();
    mensagemteclado(mensagem->text(), {});
    for (QLabel *l : {mensagem1, MENSAGEM2, mensagem3})
        l->clear();
    geral->carregaorcamentopdv = false;
    abrevendedortecla = false;
}

// Loading a pre-sale (F4) while payments are taken: a pre-sale loaded under payment lines would add
// to a sale the customer has begun to pay, past F8's refusal, and leave the screen in neither
// phase.
bool Tfbalcora1::recusaorcamentonopagamento()
{
    if (acompanha != QLatin1String("PAGAR")) return false;
    try {
        Dataset linhas(&geral->conexao);
        linhas.open(QStringLiteral("select count(*) from formaspdv"));
        if (linhas.field(0).asInteger() == 0) return false;
    } catch (const std::exception &e) {
        erro("Erro ao ler os pagamentos registrados: " + textoerro(e));
        return true;
    }
    mensagemteclado(QStringLiteral("Não posso carregar orçamento"),
                    QStringLiteral("Já foi registrado pagamento"));
    erro(QStringLiteral("Impossível carregar orçamento,\rJá foi registrado pagamento\rContinue "
                        "recebendo"));
    tcodigopagamento->setFocus();
    return true;
}

void Tfbalcora1::abreorcamento()
{
    if (!geral || recusaorcamentonopagamento()) return;
    carregaorcamentoescolhido(false);
}

void Tfbalcora1::carregaorcamentoescolhido(bool automatico)
{
    // A claim still to be given back goes before the dialog looks: it may be the one wanted.
    if ((m_orcamentoaliberar > 0 || !m_orcamentosaliberar.isEmpty()) && liberaorcamentopendente())
        gravaestadovenda();
    corfoco(amareloclaro);
    const bool escolheu = escolheorcamento();
    mudancadecor();
    geral->carregaorcamentopdv = false;
    Dataset &o = geral->sqlorcamentopdv;
    if (escolheu) {
        const int numero = o.fieldByName(QStringLiteral("numero")).asInteger();
        if (numero > 0 && !anotacarregamento(numero)) {
            o.close();
            fimorcamento();
            return;
        }
        // The claim comes first: only the till whose update changed the row has the pre-sale;
        // the others leave their sale as it was.
        if (numero > 0 &&
            !gravaservidorcontando(
                {{"update fecorca set fecorca.carregadonopdv = 'SIM' where "
                  "fecorca.numero = " +
                      QString::number(numero) + " and coalesce(carregadonopdv,'')<>'SIM'",
                  1}})) {
            if (linhasdiferentes())
                aviso(QStringLiteral("Este orçamento já está carregado para finalização neste "
                                     "ou em outro caixa."));
            else
                erro((automatico ? QStringLiteral("Erro ao carregar orçamento: ")
                                 : QStringLiteral("2) Erro ao carregar orçamento: ")) +
                     ultimafalhagravacao());
            m_orcamentocarregando = m_itemantescarregamento = 0;
            gravaestadovenda();
            o.close();
            fimorcamento();
            return;
        }
        // The screen's own dialog leaves the sale its seller.
        const Campo vendedor = campodajuncao(o, QStringLiteral("vendedor"));
        if (!automatico && !vendedor.isNull() && temlinha(geral->clientparam2) &&
            !ligadoparam2(QStringLiteral("PARAM126"))) {
            try {
                tvendedor = vendedor.asInteger();
                svendedor.open("select nome from vendedor where codigo=" +
                               QString::number(tvendedor));
                tnomevendedor = svendedor.isEmpty()
                                    ? QString()
                                    : svendedor.fieldByName(QStringLiteral("nome")).asString();
            } catch (const std::exception &e) {
                erro("1) Erro " + textoerro(e));
            }
        }
        bool comdesconto = false;
        try {
            if (numero > 0) linhaorcamento(numero);
            if (automatico) ultimalinha = cupom->linha();
            geral->carregaorcamentopdv = true;
            comdesconto = valoresorcamento(o);
        } catch (const std::exception &e) {
            erro((automatico ? QStringLiteral("Erro ao carregar orçamento: ")
                             : QStringLiteral("2) Erro ao carregar orçamento: ")) +
                 textoerro(e));
            // None of its items came: the claim goes back.
            if (numero > 0) tiraorcamento(numero);
            m_orcamentoaliberar = std::exchange(m_orcamentocarregando, 0);
            m_itemantescarregamento = 0;
            liberaorcamentopendente();
            gravaestadovenda();
            fimorcamento();
            return;
        }
        const int itemantes = nitem;
        int itens = 0;
        for (; !o.eof(); o.next()) {
            try {
                if (!texto(o, QStringLiteral("os_status")).isEmpty()) ordemdeservico = true;
                const QString codigo =
                    o.fieldByName(QStringLiteral("codigo_produto")).asString().trimmed();
                if (codigo.isEmpty()) continue;
                ++itens;
                abrevendedortecla = false;
                jacarregouorcamentopdv = true;
                tcodigo->setText(codigo);
                TCODIGOExit();
            } catch (const std::exception &e) {
                erro((automatico ? QStringLiteral("Erro ao carregar produtos: ")
                                 : QStringLiteral("3) Erro ")) +
                     textoerro(e));
            }
        }
        // Loaded whole: a stop from here on takes the sale back with it.
        m_orcamentocarregando = m_itemantescarregamento = 0;
        if (comdesconto) basedoorcamento(itens, nitem - itemantes);
        if (automatico && numero > 0 && ligadoparam(QStringLiteral("PARAM22")))
            apagaorcamentocarregado(numero);
        else
            gravaestadovenda();
    }
    fimorcamento();
}

void Tfbalcora1::apagaorcamentocarregado(int numero)
{
    // With the state that holds it loaded whole, in one transaction: a stop before leaves it
    // half loaded and whole in the database, the next start gives it back; a stop after finds
    // it in the sale and gone from the database. Its items go before its header.
    const QString n = QString::number(numero);
    const QString estado = estadovenda();
    if (!m_numeropendente && !m_estadonaolido && gravaemtransacao([&](TransacaoGravacao &t) {
            t.exige("update flags set " + estado);
            t.exige("delete from orcamento where numero=" + n);
            t.exige("delete from fecorca where numero=" + n);
            return true;
        })) {
        m_estadogravado = estado;
        return;
    }
    erro("Erro ao apagar orçamento/Ficha nº " + n);
    gravaestadovenda();
}

// Another till may load them again: every pre-sale the sale took, not only the last one. The
// sale's end noted them all to give back (orcamentosdofim).
void Tfbalcora1::liberaorcamentos()
{
    liberaorcamentopendente();
}

bool Tfbalcora1::liberaorcamentopendente()
{
    if (m_orcamentoaliberar > 0) {
        if (!liberaorcamento(m_orcamentoaliberar)) return false;
        m_orcamentoaliberar = 0;
    }
    if (m_orcamentosaliberar.isEmpty()) return true;
    // With the server away, the others are not tried: each would tell the same. The note
    // follows each claim given back, so that a later try gives back only what is left.
    bool todos = true;
    for (const int numero : QList<int>(m_orcamentosaliberar)) {
        if (!liberaorcamento(numero)) {
            todos = false;
            break;
        }
        m_orcamentosaliberar.removeAll(numero);
        anotaorcamentosaliberar();
    }
    return todos;
}

// The pre-sale about to be claimed is noted in the open sale's state first, the sale opened in
// flags for it when it has no item yet: a stop after the claim finds it there, and the next
// start gives it back (desfazcarregamento). False, told, when the note could not be written:
// the pre-sale is then not claimed.
bool Tfbalcora1::anotacarregamento(int numero)
{
    const QString falha =
        QStringLiteral("Não consegui guardar os dados da venda para uma recuperação: ");
    if (m_estadonaolido) {
        erro(falha + "os dados guardados da venda em aberto não foram lidos");
        return false;
    }
    // The sale keeps one pre-sale to give back at a time: one still waiting goes first, and
    // with the server away no other is claimed either.
    if (!liberaorcamentopendente()) return false;
    if (tnumero == 0 && !tomanumero()) return false;
    m_orcamentocarregando = numero;
    m_itemantescarregamento = nitem;
    m_antesdoorcamento = estadoantesdoorcamento();
    const QString estado = estadovenda();
    QString flags = "update flags set fechoupdv=" + quoted(QStringLiteral("NAO")) + "," + estado;
    if (m_numeropendente) flags += ",numeropdvaberto=" + quoted(QString::number(tnumero));
    if (!gravabanco(flags)) {
        erro(falha + ultimafalhagravacao());
        m_orcamentocarregando = m_itemantescarregamento = 0;
        return false;
    }
    m_numeropendente = false;
    m_estadogravado = estado;
    return true;
}

void Tfbalcora1::carregaorcamento()
{
    if (!geral) return;
    geral->sqlorcamentopdv.close();
    carregaorcamentoescolhido(true);
}
