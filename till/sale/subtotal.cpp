// F5: the end of the item entry. The subtotal block on the receipt grid, the sale's discount
// (the platform's, a promotion's or the one asked here) and the hand-over to the payments.
#include "ubalcora1.h"

#include "core/dispositivos.h"
#include "core/erros.h"
#include "core/formularioinicial.h"
#include "core/gravacao.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/parametros.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "core/widgets/evfocuscolor.h"
#include "core/widgets/evlabel3d.h"
#include "core/widgets/evnumedit.h"
#include "gradecupom.h"
#include "saledialogs/updv3.h"
#include "ubalcora.h"

#include <QApplication>
#include <QLabel>
#include <memory>

namespace {

// From this sale value up the fiscal rules want the buyer named on the receipt.
const Money limitecpf(10000);

// 50 or 50,5: no trailing zeros, as the operator would write the amount.
QString numerogeral(Money valor)
{
    QString texto = valor.format(4, false);
    while (texto.endsWith(QLatin1Char('0')))
        texto.chop(1);
    if (texto.endsWith(QLatin1Char(','))) texto.chop(1);
    return texto;
}

QString coluna12(Money valor)
{
    return valor.format(2, true).rightJustified(12, QLatin1Char(' '));
}

} // namespace

// The items of the open sale that admit no discount: a null permitedesconto counts as allowed.
static Money semdesconto(Dataset &q, int numero)
{
    q.open("select coalesce(sum(totalitem),0) as total from pdv where numero=" +
           QString::number(numero) + " and coalesce(permitedesconto,'')=" + quoted("NAO"));
    return q.isEmpty() ? Money() : q.fieldByName("total").asMoney();
}

void Tfbalcora1::fechaf5()
{
    // a coupon whose minimum purchase the sale does not reach
    if (geral->aplicoudescontocupom && geral->descontozulpacomprasacimade > tsubtotal) {
        if (!confirma("O valor mínimo de venda para usar o cupom de desconto é de: " +
                          numerogeral(geral->descontozulpacomprasacimade) +
                          " deseja cancelar o cupom de desconto ?",
                      310)) {
            limpabufferconsole();
            return;
        }
        tdesconto = Money();
        largacupom();
        if (geral->aplicoudescontocupom) return;
    }
    mostrafoto(0);
    if (!somaitens()) return;
    // a sale without items cannot be closed
    if (totalapagar.isZero()) {
        erro(QStringLiteral("Cupom NFC-e ainda não pode ser fechado\rporque não existem ítens"));
        return;
    }
    if (!descontoemdia()) return;
    if ((pagamentosalheios || restampendencias()) && !tirapagamentosalheios())
        return;
    // from a value up, the buyer's document
    Money acimade;
    const auto &p2 = geral->clientparam2;
    if (p2.active() && !p2.isEmpty() && p2.hasField(QStringLiteral("abrecpfacimade")))
        acimade = p2.fieldByName(QStringLiteral("abrecpfacimade")).asMoney();
    if (cpfgeral.trimmed().isEmpty() &&
        ((acimade > Money() && acimade <= totalapagar) || totalapagar >= limitecpf)) {
        mensagem->setText(QStringLiteral("CPF Obrigatório para esse valor"));
        MENSAGEM2->clear();
        fechando = false;
        abrircpf();
        mensagem->setText(QStringLiteral("Continue"));
        mensagemteclado(mensagem->text(), {});
        MENSAGEM2->clear();
        return;
    }
    // The items the platform's percentage does not reach, read before anything is drawn: a
    // read that fails gives no discount over the whole sale, it leaves F5 to be pressed again.
    Money foradodesconto;
    if (tipodescontozulpa == QLatin1String("PERCENTUAL") &&
        geral->tiporegrazulpa == QLatin1String("ITENSPERMITEMDESCONTO")) {
        try {
            foradodesconto = semdesconto(sqldiversos, tnumero);
        } catch (const std::exception &e) {
            erro("Erro ao ler os ítens sem desconto: " + textoerro(e));
            return;
        }
    }
    // the subtotal block on the receipt grid
    if (ultimalinha <= 20)
        for (int linha = ultimalinha; linha <= 20; ++linha)
            for (int c = 0; c < 4; ++c)
                cupom->setCelula(c, linha, QStringLiteral(" "));
    if (!somaitens()) return;
    fechando = true;
    // A discount of the platform that could not be given back stops F5 here: the sale stays in
    // its item entry, F5 free to be pressed again (left closing, F5 would do nothing until F8),
    // and the operator is told so beside the refusal's message.
    const auto naofecha = [this] {
        fechando = false;
        mensagem->setText(QStringLiteral("Tecle F5 para fechar novamente"));
        mensagemteclado(mensagem->text(), {});
    };
    cupom->setLinha(ultimalinha + 1);
    cupom->setCelula(2, cupom->linha(), QStringLiteral("SUB-TOTAL"));
    cupom->setCelula(3, cupom->linha(), tsubtotal.format(2, true));
    cupom->setLinha(cupom->linha() + 1);
    const Money acrescimos = tacrescimo + tgeralfrete + tgeralipi + tgeralicms;
    if (acrescimos > Money()) {
        cupom->setLinha(cupom->linha() + 1);
        cupom->setCelula(2, cupom->linha(), QStringLiteral("Acréscimos (+)"));
        cupom->setCelula(3, cupom->linha(), coluna12(acrescimos));
        cupom->setLinha(cupom->linha() + 1);
    }
    // the cashback platform's discount
    if (tipodescontozulpa == QLatin1String("PERCENTUAL")) {
        const Money base = tsubtotal - foradodesconto;
        tdesconto = trunca(2, base * tdescontozulpa / Money(100));
    } else if (tdescontozulpa > Money() && tdescontozulpa > tsubtotal && descontozulpa()) {
        // Items cancelled since the coupon or the balance was taken: it gives no discount now,
        // and is not spent for nothing (the sale is charged in full).
        erro(QStringLiteral("Desconto não pode ser maior do que a venda"));
        tdesconto = Money();
        if (!largadescontozulpa()) return naofecha();
    } else if (tdescontozulpa > Money()) {
        tdesconto = tdescontozulpa;
    }
    // The kind stays with the discount: a percentage is taken again on the sale as it is at the
    // next F5, never as an amount. A discount of the platform the sale cannot take (a percentage
    // of items none of which admits a discount, a total that could not take it) goes back
    // instead of being posted as spent.
    const auto semdescontozulpa = [this] {
        if (!descontozulpa() || !tdesconto.isZero()) return true;
        if (!largadescontozulpa()) return false;
        aviso(QStringLiteral("O desconto do zulpa não se aplica a esta venda e foi devolvido"));
        return true;
    };
    if (!semdescontozulpa()) return naofecha();
    // the sale's discount
    const auto linhadesconto = [this] {
        cupom->setLinha(cupom->linha() + 1);
        cupom->setCelula(2, cupom->linha(), QStringLiteral("Desconto (-)"));
        cupom->setCelula(3, cupom->linha(), coluna12(tdesconto));
        cupom->setLinha(cupom->linha() + 1);
    };
    const bool pede = (parametroligado(p2, "PARAM75") && !parametroligado(p2, "PARAM75_1") &&
                       tdesconto.isZero()) ||
                      transportadescontoacumulado > Money();
    if (pede) {
        if (transportadescontoacumulado > Money()) {
            // The promotion's discount takes the place of any other: the platform's, kept
            // held, would be posted as spent for a discount the sale does not give.
            if (descontozulpa()) {
                if (!largadescontozulpa()) return naofecha();
                aviso(QStringLiteral("O desconto da promoção substitui o desconto do zulpa, que "
                                     "foi devolvido"));
            }
            tdesconto = transportadescontoacumulado;
        } else
            pegadesconto(QStringLiteral("DESCONTO"), Money(), Money());
        if (!jalancoudescontoacumulado && tdesconto > Money()) {
            jalancoudescontoacumulado = true;
            linhadesconto();
        }
    } else if (tdesconto > Money()) {
        linhadesconto();
    }
    // calcula already took the discount off the amount due; taking it again here would charge
    // the customer the discount twice less, so the amount is recomputed instead.
    calcula();
    if (!semdescontozulpa()) return naofecha();
    // the hand-over to the payment entry
    totalpagar->setText(totalapagar.format(2, true));
    tcodigopagamento->show();
    mensagem->clear();
    mensagem1->clear();
    mensagemteclado(mensagem->text(), {});
    if (acompanha != QLatin1String("PAGAR")) cupom->setLinha(cupom->linha() + 1);
    acompanha = QStringLiteral("PAGAR");
    definemodopagamento(ModoPagamento::Codigo);
    // Any surcharge of a method is in the subtotal block now, above the payments.
    linhapagamentos = cupom->linha();
    linhaacrescimoforma = -1;
    mostraformasjaregistradas();
    calcula();
    pagar();
}

void Tfbalcora1::pegadesconto(const QString &tipo, Money percentual, Money base)
{
    calcula();
    // the items that admit no discount stay out of the base
    Money semdescontos;
    try {
        semdescontos = semdesconto(sqldiversos, tnumero);
    } catch (const std::exception &e) {
        erro("Erro ao ler os ítens sem desconto: " + textoerro(e));
        return;
    }
    // a new dialog for each request; it empties fpdv3 when it closes.
    auto dialogo = std::make_unique<Tfpdv3>();
    fpdv3 = dialogo.get();
    Tfpdv3 &d = *dialogo;
    d.tipoacredes = tipo;
    d.produtossemdesconto = semdescontos;
    d.totalcalculo = base > Money() ? base : tsubtotal - semdescontos;
    d.venda = {tsubtotal, tvendedor, tdesconto, tacrescimo};
    const Money carregados = tgeralfrete + tgeralipi + tgeralicms;
    // the amount the dialog starts from
    if (tipo == QLatin1String("DESCONTO"))
        d.tdesconto->setValue(tdesconto);
    else
        d.tdesconto->setValue(carregados > Money() ? carregados : tacrescimo);
    // a percentage given is only confirmed
    if (percentual > Money()) {
        d.tpercentual->setValue(percentual);
        d.calculaper();
        d.tpercentual->setEnabled(false);
        d.tdesconto->setEnabled(false);
    }
    try {
        if (Tfbalcora *inicio = formularioinicial(); inicio && inicio->TEVFOCUS)
            inicio->TEVFOCUS->setCor(QApplication::palette().color(QPalette::Base));
        mostramodal(d);
        mudancadecor();
    } catch (const std::exception &) {
        erro(QStringLiteral("Erro ao tentar exibir o formulário de desconto/Acréscimo!"));
        return;
    }
    const bool novodesconto = tipo == QLatin1String("DESCONTO") && d.venda.tdesconto > Money() &&
                              (d.result() == QDialog::Accepted || d.venda.tdesconto != tdesconto);
    tdesconto = d.venda.tdesconto;
    tacrescimo = d.venda.tacrescimo;
    // A discount the dialog gave is held against the total under it from now on.
    if (novodesconto) anotabasedodesconto(d.totalcalculo);
    // a fixed surcharge percentage leaves its row on the grid
    const Money acrescimos = tacrescimo + carregados;
    if (percentual > Money() && acrescimos > Money()) {
        tgeralacrescimo = tacrescimo;
        cupom->setLinha(cupom->linha() + 1);
        linhaacrescimoforma = cupom->linha();
        cupom->setCelula(2, cupom->linha(), QStringLiteral("Acréscimos (+)"));
        cupom->setCelula(3, cupom->linha(), coluna12(acrescimos));
        cupom->setLinha(cupom->linha() + 1);
    }
    calcula();
}

Money Tfbalcora1::basedescontavel()
{
    return tsubtotal - semdesconto(sqldiversos, tnumero);
}

void Tfbalcora1::anotabasedodesconto(Money base)
{
    basedodesconto = base;
    descontodabase = tdesconto;
    gravaestadovenda();
}

bool Tfbalcora1::descontoemdia()
{
    // The platform's discount and a promotion's have rules of their own, taken at F5 itself.
    if (tdesconto <= Money() || descontozulpa() || tdescontozulpa > Money() ||
        transportadescontoacumulado > Money())
        return true;
    Money base;
    try {
        base = basedescontavel();
    } catch (const std::exception &e) {
        erro("Erro ao ler os ítens sem desconto: " + textoerro(e));
        return false;
    }
    const Money anterior = tdesconto;
    QString motivo;
    if (descontodabase == tdesconto && basedodesconto > Money()) {
        if (base >= basedodesconto) return true;
        motivo = "O total da venda diminuiu depois do desconto de " + anterior.toString() +
                 ", que foi retirado. Informe o desconto novamente.";
    } else {
        // Nobody the screen knows gave it (the rows of a sale taken back carried it): the
        // sale's seller answers for it, as he would in the dialog on the sale as it stands.
        QString falha;
        const std::optional<Money> limite = limitedescontovendedor(tvendedor, falha);
        if (limite && descontopermitido(tdesconto, *limite, base)) {
            anotabasedodesconto(base);
            return true;
        }
        motivo = limite ? "O desconto de " + anterior.toString() +
                              " passa do limite do vendedor na venda como está, e foi retirado. "
                              "Informe o desconto novamente."
                        : "Não foi possível ler o desconto máximo do vendedor (" + falha +
                              "): o desconto de " + anterior.toString() +
                              " foi retirado. Informe o desconto novamente.";
    }
    // The sale's rows carry its discount (a sale taken back after a stop keeps it): they drop it
    // first, or the sums would bring it back.
    const QString n = QString::number(tnumero);
    if (!gravabanco("update pdv set desconto=0 where numero=" + n)) {
        erro("Erro ao retirar o desconto da venda: " + ultimafalhagravacao());
        return false;
    }
    tdesconto = basedodesconto = descontodabase = Money();
    gravaestadovenda();
    aviso(motivo);
    // F5 asks it itself where the till asks the discount at F5.
    const auto &p2 = geral->clientparam2;
    if (parametroligado(p2, "PARAM75") && !parametroligado(p2, "PARAM75_1")) return true;
    mensagem->setText(QStringLiteral("Desconto"));
    mensagemteclado(mensagem->text(), {});
    pegadesconto(QStringLiteral("DESCONTO"), Money(), Money());
    if (tdesconto > Money() &&
        !gravabanco("update pdv set desconto=" + valorsql(tdesconto) + " where numero=" + n)) {
        // Kept on the screen and in the sale's state; only a stop before the sale is recorded
        // would lose it.
        erro("Erro ao gravar o desconto da venda: " + ultimafalhagravacao());
    }
    return true;
}
