/*
 * Lists what one transfer delivered, one group per store, with totals and places to sign. abre
 * runs the statement built by sql, fills the title lines and then calls monta, which rebuilds
 * RLReport1 on the open dataset. That order matters because monta copies the titles into the bands
 * as they stand at that moment. When the query brings nothing, abre stops before the report is
 * touched. The flag given at construction decides in monta whether the cost columns and the cost
 * total are laid out.
 */
#include "urel118.h"

#include "core/fontedataset.h"
#include "core/gravacao.h"
#include "core/sqltext.h"
#include "core/ugeral.h"

using namespace relatorio;

namespace {

// A fixed text. tipo is left as a fresh Controle has it; campo, regua and the totals of the group
// footer set their own.
Controle texto(const QString &nome,
               const QString &t,
               QRectF caixa,
               Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter)
{
    Controle c;
    c.nome = nome;
    c.texto = t;
    c.caixa = caixa;
    c.alinhamento = a;
    return c;
}

// One name serves twice, as the control's name and as the dataset field it shows, so it has to
// match a column alias of sql. A mask is taken to mean an amount, which moves the value to the
// right edge.
Controle campo(const QString &nome, QRectF caixa, const QString &mascara = {})
{
    Controle c;
    c.tipo = Controle::Tipo::Campo;
    c.nome = nome;
    c.campo = nome;
    c.caixa = caixa;
    c.mascara = mascara;
    if (!mascara.isEmpty()) c.alinhamento = Qt::AlignRight | Qt::AlignVCenter;
    return c;
}

// A rule across the full 200 of the page, at height y within its band. The signature lines in
// monta start from it and then replace the box with a shorter one.
Controle regua(double y)
{
    Controle c;
    c.tipo = Controle::Tipo::Regua;
    c.caixa = {0, y, 200, 1};
    return c;
}

} // namespace

Tfrel118::Tfrel118()
    : Tfrel118(false)
{}

// A null geral is accepted here and gives a dataset with no connection, but abre goes through
// geral->conexao, so geral must exist before abre is called.
Tfrel118::Tfrel118(bool completo)
    : sqlrelaentradas(geral ? &geral->conexao : nullptr, QStringLiteral("sqlrelaentradas"))
    , m_completo(completo)
{}

// Gives one row per store and product code: the same code entered twice in a store, 3 and 2 pieces
// at a cost of 4.00, comes back as quantity 5 and total 20.00. max() serves the columns outside
// the GROUP BY. The product is joined by codigoprincipal and the variant by codigo_produto, so a
// variant keeps its main product's description. Sums of zero or less are dropped by the HAVING.
QString Tfrel118::sql(int origem)
{
    // only the transfer's own entries: a blind check's adjustments carry the check's number
    // in the same column
    return traduzsql(
        "SELECT sum(entradas.quantidade) as totalquantidade,max(produtos.endereco_produto) as "
        "endereco_produto,max(produtos.descricao) as descricao,max(entradas.codigo_produto) as "
        "codigoproduto,max(entradas.unidade) as unidade,max(coalesce(produtos.prcusto,0)) as "
        "prcusto,(max(produtos.prcusto)*sum(entradas.quantidade)) as totalcusto,max(grade.tipo1) "
        "as tipo1,max(grade.tipo2) as tipo2,max(produtos.marca) as marca,max(produtos.referencia) "
        "as referencia, coalesce(max(fec_entradas.codloja),0) as codloja,"
        "max(fec_entradas.natureza_operacao) as natureza_operacao,"
        "coalesce(max(fec_entradas.lojaorigem),0) as lojaorigem,"
        "coalesce(max(fec_entradas.lojadestino),0) as lojadestino,max(lojas.apelido) as nomeloja "
        "FROM FEC_ENTRADAS LEFT JOIN FORNECED ON FORNECED.CODIGO  = FEC_ENTRADAS.FORNECEDOR LEFT "
        "JOIN ENTRADAS ON FEC_ENTRADAS.NUMERO  = ENTRADAS.NUMERO LEFT JOIN lojas ON LOJAS.CODIGO  "
        "= FEC_ENTRADAS.LOJADESTINO LEFT JOIN PRODUTOS ON ENTRADAS.codigoprincipal=PRODUTOS.CODIGO "
        "LEFT JOIN GRADE ON GRADE.codigo=ENTRADAS.CODIGO_PRODUTO where "
        "(fec_entradas.numeroorigem=" +
        QString::number(origem) +
        ") and (fec_entradas.lojaorigem<>fec_entradas.lojadestino) and "
        "(fec_entradas.tipo_entrada=" +
        quoted(QStringLiteral("TRANSFERENCIA")) +
        ") group by fec_entradas.codloja,entradas.codigo_produto "
        "having coalesce(sum(ENTRADAS.quantidade),0)>0 ");
}

bool Tfrel118::abre(int origem)
{
    sqlrelaentradas.open(sql(origem));
    // Nothing else is set on this path: the titles and RLReport1 keep what they held before, so
    // the caller must not print after a false.
    if (sqlrelaentradas.isEmpty()) return false;
    titulo = "NÚMERO: " + QString::number(origem);
    const QString loja = sqlrelaentradas.fieldByName("lojaorigem").asString();
    QString apelido;
    // The nickname only completes a title. A failure in this second query is swallowed so that it
    // does not lose the listing, whose rows are already open.
    try {
        Dataset d(&geral->conexao);
        d.open("select apelido from lojas where codigo=" + QString::number(loja.toInt()));
        if (!d.isEmpty()) apelido = d.field(0).asString();
    } catch (const std::exception &) {
        // the nickname stays empty
    }
    titulo1 = "Loja de origem: " + loja + " " + apelido;
    titulo2.clear();
    monta();
    return true;
}

void Tfrel118::monta()
{
    // Starting from an empty report keeps a second abre on the same object from adding its bands
    // after the earlier ones.
    RLReport1 = Relatorio();
    RLReport1.titulo = QStringLiteral("Relatório Mórzan");
    RLReport1.margens = QMarginsF(0, 5, 0, 5);
    RLReport1.dados = std::make_shared<FonteDataset>(sqlrelaentradas);
    Banda loja = cabecalholoja();
    // the store the listing comes from stands out in its header
    if (Controle *apelido = loja.controle(QStringLiteral("apelido"))) apelido->fonte.setBold(true);
    RLReport1.bandas.push_back(loja);

    // The header is laid out by height: four centred lines at 0, 5, 10 and 15, a rule at 21, the
    // column heads from 23 to 28 and the closing rule at 29, just inside the band's 30.
    Banda cab;
    cab.tipo = Banda::Tipo::CabecalhoPagina;
    cab.altura = 30;
    cab.controles.push_back(texto("relacao",
                                  QStringLiteral("Relação de Produtos transferidos entre lojas"),
                                  {0, 0, 200, 5}, Qt::AlignCenter));
    cab.controles.push_back(texto("titulo", titulo, {0, 5, 200, 5}, Qt::AlignCenter));
    cab.controles.push_back(texto("titulo1", titulo1, {0, 10, 200, 5}, Qt::AlignCenter));
    cab.controles.push_back(texto("titulo2", titulo2, {0, 15, 200, 5}, Qt::AlignCenter));
    cab.controles.push_back(regua(21));
    // the heads over the columns of the detail; the listing with costs narrows the
    // description, the brand and the reference to make room for its two amounts
    const double larguradescricao = m_completo ? 38 : 56;
    // Without costs the brand starts at 84+56=140 and the reference at 164, ending at 184. With
    // costs they start at 122 and 142, and the reference ends at 142+18=160, exactly where the
    // cost column begins.
    const double xmarca = 84 + larguradescricao;
    const double larguramarca = m_completo ? 20 : 24;
    const double xreferencia = xmarca + larguramarca;
    const double largurareferencia = m_completo ? 18 : 20;
    // These left edges and widths are repeated by the fields of the detail band, so a column has
    // to be moved in both places to keep its head above its values.
    const QList<QPair<QString, QRectF>> colunas = {
        {"Loja destino", {0, 23, 30, 5}},
        {"CÓDIGO", {30, 23, 20, 5}},
        {"Quantidade", {50, 23, 22, 5}},
        {"UND", {74, 23, 10, 5}},
        {"DESCRIÇÃO", {84, 23, larguradescricao, 5}},
        {"MARCA", {xmarca, 23, larguramarca, 5}},
        {"Referência", {xreferencia, 23, largurareferencia, 5}}};
    for (const auto &c : colunas)
        cab.controles.push_back(texto(c.first, c.first, c.second));
    if (m_completo) {
        cab.controles.push_back(
            texto("Vr.Custo", QStringLiteral("Vr.Custo"), {160, 23, 18, 5}, Qt::AlignRight));
        cab.controles.push_back(
            texto("Vr. Total", QStringLiteral("Vr. Total"), {178, 23, 22, 5}, Qt::AlignRight));
    }
    cab.controles.push_back(regua(29));
    RLReport1.bandas.push_back(cab);

    // The band shows nothing; it is there to open a group at each codloja. The footer below names
    // the same field, and the two must agree for the totals to close with the store.
    Banda grupo;
    grupo.tipo = Banda::Tipo::CabecalhoGrupo;
    grupo.campogrupo = QStringLiteral("codloja");
    grupo.altura = 1;
    RLReport1.bandas.push_back(grupo);

    Banda detalhe;
    detalhe.tipo = Banda::Tipo::Detalhe;
    detalhe.altura = 5;
    detalhe.controles.push_back(campo("lojadestino", {0, 0, 8, 5}));
    detalhe.controles.push_back(campo("NOMELOJA", {8, 0, 22, 5}));
    detalhe.controles.push_back(campo("CODIGOPRODUTO", {30, 0, 20, 5}));
    detalhe.controles.push_back(
        campo("totalquantidade", {50, 0, 22, 5}, QStringLiteral("##,##0.00")));
    detalhe.controles.push_back(campo("UNIDADE", {74, 0, 10, 5}));
    detalhe.controles.push_back(campo("descricao", {84, 0, larguradescricao, 5}));
    detalhe.controles.push_back(campo("MARCA", {xmarca, 0, larguramarca, 5}));
    detalhe.controles.push_back(campo("REFERENCIA", {xreferencia, 0, largurareferencia, 5}));
    if (m_completo) {
        detalhe.controles.push_back(campo("prcusto", {160, 0, 18, 5}, QStringLiteral("##,##0.00")));
        detalhe.controles.push_back(
            campo("totalcusto", {178, 0, 22, 5}, QStringLiteral("##,##0.00")));
    }
    RLReport1.bandas.push_back(detalhe);

    Banda rodape;
    rodape.tipo = Banda::Tipo::RodapeGrupo;
    rodape.campogrupo = QStringLiteral("codloja");
    rodape.altura = 30;
    rodape.controles.push_back(texto("totalizacao", QStringLiteral("Totalização:"), {0, 1, 28, 5}));
    // This control is the model for the other totals: the count and the cost are copies of it, so
    // a change to its scope, mask or alignment made here reaches them too.
    Controle soma;
    soma.tipo = Controle::Tipo::Resultado;
    soma.nome = QStringLiteral("somaquantidade");
    soma.campo = QStringLiteral("totalquantidade");
    soma.escopo = Escopo::Grupo;
    soma.mascara = QStringLiteral("##,##0.00");
    soma.caixa = {28, 1, 22, 5};
    soma.alinhamento = Qt::AlignRight | Qt::AlignVCenter;
    rodape.controles.push_back(soma);
    rodape.controles.push_back(
        texto("produtos", QStringLiteral("Produtos transferidos"), {52, 1, 40, 5}));
    Controle conta = soma;
    conta.nome = QStringLiteral("contaitens");
    // Counts product rows, not pieces: a store receiving 3 of one product and 2 of another shows 5
    // in the sum and 2 here.
    conta.agregado = Agregado::Conta;
    conta.caixa = {92, 1, 20, 5};
    rodape.controles.push_back(conta);
    rodape.controles.push_back(texto("itens", QStringLiteral("ítens"), {114, 1, 20, 5}));
    if (m_completo) {
        Controle custo = soma;
        custo.nome = QStringLiteral("somacusto");
        custo.campo = QStringLiteral("totalcusto");
        custo.caixa = {178, 1, 22, 5};
        rodape.controles.push_back(custo);
    }
    // Two signature lines replace the full rule: 0 to 90 and 105 to 195, leaving 15 between them.
    // The captions at 22 use the same left edge and width, so each is centred under its own line.
    Controle linha1 = regua(20);
    linha1.caixa = {0, 20, 90, 1};
    Controle linha2 = regua(20);
    linha2.caixa = {105, 20, 90, 1};
    rodape.controles.push_back(linha1);
    rodape.controles.push_back(linha2);
    rodape.controles.push_back(texto("responsavel1",
                                     QStringLiteral("RESPONSÁVEL PELO LANÇTO DA TRANSFERÊNCIA"),
                                     {0, 22, 90, 5}, Qt::AlignCenter));
    rodape.controles.push_back(texto("responsavel2", QStringLiteral("RESPONSÁVEL PELO ESTOQUE"),
                                     {105, 22, 90, 5}, Qt::AlignCenter));
    RLReport1.bandas.push_back(rodape);

    Banda pe;
    pe.tipo = Banda::Tipo::RodapePagina;
    pe.altura = 6;
    Controle banner =
        texto("suporte", QStringLiteral("Balcora - suporte ao cliente pelo seu revendedor"),
              {0, 0, 200, 5}, Qt::AlignCenter);
    banner.fonte.setBold(true);
    pe.controles.push_back(banner);
    RLReport1.bandas.push_back(pe);
}
