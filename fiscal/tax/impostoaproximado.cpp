#include "impostoaproximado.h"

#include "core/dataset.h"
#include "core/erros.h"
#include "core/gravacao.h"
#include "core/mensagens.h"
#include "core/money.h"
#include "core/parametros.h"
#include "core/rotinas.h"
#include "core/ugeral.h"

namespace {

struct Impostos
{
    Money federal;
    Money estadual;
    Money municipal;
    Money totalpagar;
};

} // namespace

QString juncaoprodutos()
{
    // Compared as text on both engines: MySQL compares a number with a text column as
    // numbers, and takes the product "7A" for the item of product 7. The engine is the main
    // database's, where the join runs, whatever the back office's server is.
    if (geral->conexao.ehMySql() || geral->tipobancodedados == 2)
        return QStringLiteral(
            "left join produtos on produtos.codigo=concat(prodnota.codigoprincipal,'') ");
    return QStringLiteral(
        "left join produtos on produtos.codigo=cast(prodnota.codigoprincipal as varchar(15)) ");
}

namespace {

Money percentual(Money valor, Money aliquota)
{
    return valor * aliquota / Money(100);
}

Impostos calcula(int numero)
{
    Impostos i;
    const QString venda = QString::number(numero);
    Dataset q(&geral->conexao);
    // Each item at its own product's rates: a sale of rice and a perfume states what each
    // carries, not the perfume's rate over the rice.
    q.open(traduzsql("Select coalesce(prodnota.totalitem,0) as totalitem,"
                     "coalesce(produtos.aliquotaibpt,0) as aliquotaibpt,"
                     "coalesce(produtos.aliquotaibptestadual,0) as aliquotaibptestadual,"
                     "coalesce(produtos.aliquotaibptmunicipal,0) as aliquotaibptmunicipal "
                     "from prodnota " +
                     juncaoprodutos() + "where prodnota.numero=" + venda));
    for (q.first(); !q.eof(); q.next()) {
        const Money total = q.fieldByName(QStringLiteral("totalitem")).asMoney();
        i.federal += percentual(total, q.fieldByName(QStringLiteral("aliquotaibpt")).asMoney());
        i.estadual +=
            percentual(total, q.fieldByName(QStringLiteral("aliquotaibptestadual")).asMoney());
        i.municipal +=
            percentual(total, q.fieldByName(QStringLiteral("aliquotaibptmunicipal")).asMoney());
    }
    q.open(traduzsql("select coalesce(max(totalpagar),0) as totalpagar from fec_nota where "
                     "numero=" +
                     venda));
    if (!q.isEmpty()) i.totalpagar = q.fieldByName(QStringLiteral("totalpagar")).asMoney();
    return i;
}

// Two decimals to the nearest cent, with the thousands dots.
QString reais(Money valor)
{
    return arredondamoeda(valor).format(2, true).trimmed();
}

} // namespace

void textoibpt(int numero, QString &texto)
{
    texto.clear();
    if (!geral) return;
    Impostos i;
    try {
        i = calcula(numero);
    } catch (const std::exception &e) {
        aviso("1) Erro no cálculo IBPT: " + textoerro(e));
        return;
    }
    if (i.totalpagar.isZero() || (i.federal + i.estadual + i.municipal).isZero()) return;
    texto = "Trib aprox R$ " + reais(i.federal) + " Federal";
    if (i.estadual > Money()) texto += " e R$ " + reais(i.estadual) + " Estadual";
    if (i.municipal > Money()) texto += " e R$ " + reais(i.municipal) + " Municipal";
    texto += " Fonte:IBPT/FECOMERCIO " + dadoloja("uf") + " " + dadoloja("chaveibpt");
}

QString textoibpt(int numero)
{
    QString texto;
    textoibpt(numero, texto);
    return texto;
}
