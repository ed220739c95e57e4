// The price tab's calculators: the sale price from the cost by the percentages taken on the
// price (method 01) or by a margin on the cost (method 02), the promotion price, and the
// realised margin and markup shown beside the price.
#include "uprodutos.h"

#include "core/mensagens.h"
#include "core/rotinas.h"
#include "core/widgets/evcheckbox.h"
#include "core/widgets/evnumedit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

const Money cem(100);

// The fields are read on each call, so the sum follows what stands on the form at that moment.
// Each name must be that of a numeric edit of this form, because the pointer from num() is used
// without a test.
Money soma(const Tfprodutos &f, std::initializer_list<const char *> nomes)
{
    Money s;
    for (const char *n : nomes)
        s += f.num(n)->value();
    return s;
}

} // namespace

// Method 01 takes every percentage, the desired profit among them, as a share of the sale price,
// so the cost is what is left of it. With a cost of 60, percentages of 15 and a profit of 25, the
// factor is (100 - 40) / 100 = 0.6 and the price 60 / 0.6 = 100.
void Tfprodutos::baceitarClick()
{
    const Money lucro = num("tlucro_desejado")->value();
    // A profit of zero or less, or of 100 or more, ends here with neither the price nor the margin
    // touched.
    if (lucro <= Money() || lucro >= cem) return;
    // The margin belongs to method 02. It is cleared so that tprcustoChange, which runs the method
    // of each field that is filled, finds only this one.
    num("tmargemlucro")->setValue(Money());
    const Money percentuais =
        soma(*this, {"tpis_cofins", "toutros", "tiss", "timposto_de_renda", "tcontribuicao_social",
                     "tcom_produto", "toutros_fixos"}) +
        lucro;
    const Money fator = (cem - percentuais) / cem;
    // Percentages of 80 with a profit of 20 give a factor of zero, and more than that a negative
    // one: the division below needs a factor above zero.
    if (fator <= Money()) {
        // Nothing is left of the price for the cost: the price stays as it was.
        aviso(QStringLiteral("A soma dos percentuais chegou a 100% ou mais: o preço de venda não "
                             "foi calculado"));
        return;
    }
    const Money preco = num("tprcusto")->value() / fator;
    if (soma(*this, {"tipi", "tfrete", "tpis_cofins", "timposto_de_renda", "tcontribuicao_social",
                     "toutros", "tcom_produto", "toutros_fixos"}) +
            lucro >
        Money())
        num("tprvenda")->setValue(arredonda(preco));
}

// Method 02 adds the percentages to the margin and takes them on the cost, not on the price. A
// cost of 50 with a margin of 30 and percentages of 10 gives 50 + 50 * 40 / 100 = 70.
void Tfprodutos::baceitar2Click()
{
    const Money margem = num("tmargemlucro")->value();
    const Money percentuais =
        soma(*this, {"tpis_cofins", "toutros", "tiss", "timposto_de_renda", "tcontribuicao_social",
                     "tcom_produto", "toutros_fixos"});
    if (margem > Money()) {
        const Money custo = num("tprcusto")->value();
        num("tprvenda")->setValue(custo + custo * (margem + percentuais) / cem);
    } else {
        erro(QStringLiteral("Este Cálculo não é permitido quando a Margem de lucro for zero"));
    }
    num("tprvenda")->setValue(arredonda(num("tprvenda")->value()));
}

Money Tfprodutos::arredonda(Money valor) const
{
    return check("tarredonda")->isChecked() ? arredondavalor(0, valor) : valor;
}

// The two methods exclude each other. A profit above zero clears and locks the margin, and frees
// the button that tmargemlucroExit disables; a profit of zero or less opens the margin again.
void Tfprodutos::tlucro_desejadoExit()
{
    if (num("tlucro_desejado")->value() > Money()) {
        num("tmargemlucro")->setValue(Money());
        num("tmargemlucro")->setEnabled(false);
        baceitar->setEnabled(true);
        baceitarClick();
    } else {
        num("tmargemlucro")->setEnabled(true);
    }
}

// The profit edit is cleared but not locked, so typing there again brings method 01 back. The test
// for zero keeps baceitar2Click from showing its refusal each time an empty margin is left.
void Tfprodutos::tmargemlucroExit()
{
    if (num("tmargemlucro")->value() > Money()) {
        num("tlucro_desejado")->setValue(Money());
        baceitar->setEnabled(false);
        baceitar2Click();
    }
}

void Tfprodutos::tprcustoChange()
{
    // The order matters: a calculation by method 01 clears the margin, so the next line then finds
    // it zero and does not overwrite the price.
    if (!num("tlucro_desejado")->value().isZero()) baceitarClick();
    if (!num("tmargemlucro")->value().isZero()) baceitar2Click();
}

void Tfprodutos::tcusto_notafiscalExit()
{
    if (num("tprcusto")->value().isZero())
        num("tprcusto")->setValue(num("tcusto_notafiscal")->value());
}

// The promotion price is the cost plus the margin on it: a cost of 20 and a margin of 10 give 22.
// A zero margin leaves a promotion price already there as it is.
void Tfprodutos::tmargempromocaoExit()
{
    const Money margem = num("tmargempromocao")->value();
    if (margem.isZero()) return;
    const Money custo = num("tprcusto")->value();
    num("tvrpromocao")->setValue(custo * margem / cem + custo);
}

// A composition with a cost replaces both the product's cost and the invoice's. Without one, the
// invoice cost is used only where the product's cost is still zero.
void Tfprodutos::precocustomatprimaChange()
{
    const Money composicao = precocustomatprima->value();
    if (!composicao.isZero()) {
        num("tprcusto")->setValue(composicao);
        num("tcusto_notafiscal")->setValue(composicao);
    } else if (num("tprcusto")->value().isZero()) {
        num("tprcusto")->setValue(num("tcusto_notafiscal")->value());
    }
    // Either method would turn a zero cost into a zero price, so the price is left alone.
    if (num("tprcusto")->value().isZero()) return;
    if (!num("tlucro_desejado")->value().isZero()) baceitarClick();
    if (!num("tmargemlucro")->value().isZero()) baceitar2Click();
}

void Tfprodutos::tprvendaChange()
{
    atualizaestoque();
    mostraprecos();
}

// p1 shows the margin as a share of the price and P3 the markup over the cost: a cost of 50 and a
// price of 80 give 37.5% and 60%.
void Tfprodutos::mostraprecos()
{
    lvenda->setText(num("tprvenda")->text());
    lvenda1->setText(num("tprvenda")->text());
    const Money venda = num("tprvenda")->value();
    const Money custo = num("tprcusto")->value();
    // a margin the price and cost shown no longer give is not left beside them
    if (venda > Money() && custo > Money()) {
        p1->setText((cem - custo / venda * cem).format(2, false) + "%");
        P3->setText((venda / custo * cem - cem).format(2, false) + "%");
    } else {
        p1->clear();
        P3->clear();
    }
}

void Tfprodutos::tprvendaExit()
{
    page1->setFocus();
    page1->setCurrentIndex(0);
    bsalvaClick();
}
