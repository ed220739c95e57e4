/*
 * Builds and prints the exchange coupon handed out with a sale. The heading and customer lines are
 * copied as text from the sale header dataset, while the item lines and the totals are bound to
 * the item dataset by field name. Both datasets belong to the shared geral object and must already
 * hold the same sale, since nothing here loads or compares them. Printing lays the report out
 * afresh and then sends it, so each coupon shows what the datasets hold at that moment.
 */
#include "uctroca.h"

#include "core/dispositivos.h"
#include "core/fontedataset.h"
#include "core/parametros.h"
#include "core/ugeral.h"

using namespace relatorio;

Tfctroca *fctroca = nullptr;

namespace {

// The monospace hint guides the substitute font where Courier New is not installed, keeping the
// fixed columns readable.
QFont courier(int pontos = 9)
{
    QFont f(QStringLiteral("Courier New"), pontos);
    f.setStyleHint(QFont::Monospace);
    f.setBold(true);
    return f;
}

// A label with fixed text: the value is copied when the layout is built and does not follow the
// dataset afterwards.
Controle rotulo(const QString &nome, const QString &texto, QRectF caixa)
{
    Controle c;
    c.nome = nome;
    c.texto = texto;
    c.caixa = caixa;
    c.fonte = courier();
    return c;
}

// Positions restart in each band, so y counts from the band's top and not from the paper's.
Controle regua(double y)
{
    Controle c;
    c.tipo = Controle::Tipo::Regua;
    c.caixa = {0, y, 270, 1};
    return c;
}

// Reads the header's current record. With the dataset closed or empty it gives an empty text, so a
// label such as "Nr: " prints its prefix alone.
QString venda(const QString &campo)
{
    return geral->clientfecsaidas.active() && !geral->clientfecsaidas.isEmpty()
               ? geral->clientfecsaidas.fieldByName(campo).asString()
               : QString();
}

} // namespace

Tfctroca::Tfctroca(QWidget *parent)
    : QDialog(parent)
{
    fctroca = this;
    setObjectName(QStringLiteral("fctroca"));
    setWindowTitle(QStringLiteral("Cupom de Troca"));
}

Tfctroca::~Tfctroca()
{
    // A later instance may have taken over the global pointer; it is cleared only while it still
    // points to this one.
    if (fctroca == this) fctroca = nullptr;
}

void Tfctroca::montaRLReport1()
{
    // Bands are appended below, so without this reset a second print would carry every band twice.
    RLReport1 = Relatorio();
    RLReport1.titulo = QStringLiteral("Cupom de Troca");
    RLReport1.margens = QMarginsF(0, 5, 1, 5);
    // Set before the paper size at the end, which asks this source for its number of rows.
    RLReport1.dados = std::make_shared<FonteDataset>(geral->cliensaidas);

    // The store
    Banda loja;
    loja.tipo = Banda::Tipo::Titulo;
    loja.altura = 38;
    const auto l = [](const QString &c) { return dadoloja(c); };
    loja.controles.push_back(rotulo("NOME", l("nome"), {0, 0, 270, 5}));
    loja.controles.push_back(rotulo(
        "ENDERECO", l("endereco") + " Nº " + l("numero") + " " + l("bairro"), {0, 5, 270, 5}));
    loja.controles.push_back(
        rotulo("CIDADE", l("cidade") + " Cep:" + l("cep") + " " + l("uf") + " Fone:" + l("fone"),
               {0, 10, 270, 5}));
    Controle data;
    data.tipo = Controle::Tipo::Sistema;
    data.sistema = Sistema::DataCompleta;
    data.caixa = {0, 15, 150, 5};
    data.fonte = courier();
    loja.controles.push_back(data);
    Controle hora = data;
    hora.sistema = Sistema::Hora;
    hora.texto = QStringLiteral("Hora:");
    hora.caixa = {150, 15, 100, 5};
    loja.controles.push_back(hora);
    loja.controles.push_back(regua(22));
    Controle cabeca = rotulo("titulo", QStringLiteral("CUPOM DE TROCA"), {0, 25, 270, 6});
    cabeca.fonte = courier(12);
    cabeca.alinhamento = Qt::AlignCenter;
    loja.controles.push_back(cabeca);
    loja.controles.push_back(regua(33));
    // The band is added by copy: a control put into loja after this point would not reach the
    // report.
    RLReport1.bandas.push_back(loja);

    // The sale
    Banda cab;
    cab.tipo = Banda::Tipo::CabecalhoColuna;
    cab.altura = 36;
    cab.controles.push_back(rotulo("NUMERO", "Nr: " + venda("numero"), {0, 0, 270, 5}));
    cab.controles.push_back(rotulo(
        "VENDEDOR", "Vend: " + venda("vendedor") + " " + venda("nomevendedor"), {0, 5, 270, 5}));
    cab.controles.push_back(
        rotulo("CLIENTE", "Nome: " + venda("cliente") + " " + venda("nome"), {0, 10, 270, 5}));
    cab.controles.push_back(rotulo("CNPJ_CPF", "CPF/CNPJ: " + venda("CNPJ_CPF"), {0, 15, 270, 5}));
    cab.controles.push_back(regua(21));
    cab.controles.push_back(rotulo("itens", QStringLiteral("ÍTENS"), {0, 23, 270, 5}));
    cab.controles.push_back(rotulo("h1", QStringLiteral("CODIGO"), {0, 29, 40, 5}));
    cab.controles.push_back(
        rotulo("h2", QStringLiteral("DESCRICAO DOS PRODUTOS"), {40, 29, 120, 5}));
    cab.controles.push_back(rotulo("h3", QStringLiteral("MARCA"), {160, 29, 50, 5}));
    cab.controles.push_back(rotulo("h4", QStringLiteral("QTDE"), {210, 29, 35, 5}));
    cab.controles.push_back(rotulo("h5", QStringLiteral("UN"), {250, 29, 20, 5}));
    cab.controles.push_back(regua(35));
    RLReport1.bandas.push_back(cab);

    // One line per item
    Banda item;
    item.tipo = Banda::Tipo::Detalhe;
    item.altura = 5;
    const auto campo = [](const QString &nome, QRectF caixa) {
        Controle c;
        c.tipo = Controle::Tipo::Campo;
        c.nome = nome;
        c.campo = nome;
        c.caixa = caixa;
        c.fonte = courier();
        return c;
    };
    // The item columns repeat the left edges of the headings above (0, 40, 160, 210, 250); move
    // one and its heading must move too.
    item.controles.push_back(campo("CODIGO_PRODUTO", {0, 0, 40, 5}));
    Controle descricao = campo("DESCRICAO", {40, 0, 120, 5});
    // A long description may wrap, which is why the paper length counts two lines of 5 mm per
    // item.
    descricao.cresce = true;
    item.controles.push_back(descricao);
    item.controles.push_back(campo("MARCA", {160, 0, 50, 5}));
    Controle qt = campo("quantidade", {210, 0, 35, 5});
    // a weighed quantity as it was recorded (0,355 kg), a unit's with two decimals
    qt.mascara = QStringLiteral("##,##0.00##");
    qt.alinhamento = Qt::AlignRight | Qt::AlignVCenter;
    item.controles.push_back(qt);
    item.controles.push_back(campo("UNIDADE", {250, 0, 20, 5}));
    RLReport1.bandas.push_back(item);

    // The totals, the notice and the barcode
    Banda resumo;
    resumo.tipo = Banda::Tipo::Resumo;
    resumo.altura = 50;
    resumo.controles.push_back(regua(0));
    Controle pecas;
    pecas.tipo = Controle::Tipo::Resultado;
    pecas.nome = QStringLiteral("pecas");
    pecas.campo = QStringLiteral("quantidade");
    pecas.mascara = qt.mascara;
    pecas.caixa = {0, 2, 60, 5};
    pecas.fonte = courier();
    resumo.controles.push_back(pecas);
    resumo.controles.push_back(rotulo("lpecas", QStringLiteral("PECA(S)"), {62, 2, 40, 5}));
    // Copied from the pieces total, it keeps the field and font but counts rows; the mask is
    // cleared so that no decimals are printed.
    Controle itens = pecas;
    itens.nome = QStringLiteral("itens");
    itens.agregado = Agregado::Conta;
    itens.mascara.clear();
    itens.caixa = {110, 2, 30, 5};
    resumo.controles.push_back(itens);
    resumo.controles.push_back(rotulo("litens", QStringLiteral("ITEM(S)"), {142, 2, 40, 5}));
    Controle aviso = rotulo("aviso",
                            QStringLiteral("Para efetuar trocas de mercadorias é necessário "
                                           "apresentar este cupom ou o documento original de "
                                           "venda"),
                            {0, 9, 270, 10});
    aviso.tipo = Controle::Tipo::Memo;
    aviso.cresce = true;
    resumo.controles.push_back(aviso);
    Controle barras;
    barras.tipo = Controle::Tipo::CodigoBarras;
    barras.nome = QStringLiteral("barras");
    // The barcode carries the bare sale number, without the "Nr: " prefix of the printed label.
    barras.texto = venda("numero");
    barras.caixa = {10, 22, 120, 22};
    resumo.controles.push_back(barras);
    RLReport1.bandas.push_back(resumo);

    // a roll: as long as what it prints
    const double comprimento = 10 + 38 + 36 + 5.0 * std::max(1, RLReport1.dados->linhas()) * 2 + 60;
    // The length adds 10 mm of vertical margins, the 38 and 36 of the two heading bands, 10 per
    // item and 60 for the summary, whose band is 50. Three items give 10 + 38 + 36 + 30 + 60 = 174
    // mm; an empty sale is measured as one item, 154 mm. A change to a band's height must be
    // repeated in this sum.
    RLReport1.papel = QPageSize(QSizeF(279, comprimento), QPageSize::Millimeter,
                                QStringLiteral("CUPOM"), QPageSize::ExactMatch);
}

void Tfctroca::imprimeRLReport1()
{
    // Rebuilt on every call because the labels hold copied text: a layout kept from before would
    // print the previous sale's number and customer.
    montaRLReport1();
    imprimerelatorio(RLReport1, {}, false);
}
