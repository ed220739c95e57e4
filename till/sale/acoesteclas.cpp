// The windows the sale screen's keys open that live in other parts of the till: lookups,
// item cancellation, cash movements, receivables, item discount, customer registration and
// past sales. The lookups (F1, F2, F7, Ctrl K, Ctrl P) stay open beside the screen; what the
// operator chose there is taken when the screen is active again (FormActivate), by the pending
// action the key left in movimentacao. The windows not on this till yet (receivables,
// customer registration): each of those keys is taken and the sale stays exactly as it was,
// with nothing to answer.
#include "ubalcora1.h"

#include "core/dispositivos.h"
#include "core/erros.h"
#include "core/formularioinicial.h"
#include "core/gravacao.h"
#include "core/layout.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/parametros.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "core/upega.h"
#include "core/widgets/evfocuscolor.h"
#include "core/widgets/evnumedit.h"
#include "fiscal/ecf/registrosecf.h"
#include "gradecupom.h"
#include "saledialogs/consultaproduto.h"
#include "saledialogs/ubaixarecpdv.h"
#include "saledialogs/ucproduto.h"
#include "saledialogs/udespdv.h"
#include "stock/utroca.h"
#include "ubalcora.h"
#include "vendasanteriores.h"

#include <QLabel>
#include <QLineEdit>
#include <memory>

namespace {

const QColor amareloclaro(0xFF, 0xFF, 0x80);
const QColor infobk(0xFF, 0xFF, 0xE1);

} // namespace

void Tfbalcora1::consultaitens()
{
    // The items of the open sale, those cancelled among them.
    const QString numero = QString::number(tnumero);
    const QString itens =
        "select " + quoted(QStringLiteral("Andamento")) +
        " as situacao,nitem,codigoproduto,quantidade,unidade,descricao,marca,precovenda,"
        "totalitem FROM pdv where numero=" +
        numero + " union select " + quoted(QStringLiteral("Cancelado")) +
        " as situacao,nitem,codigo_produto,quantidade,unidade,descricao," + aspas + aspas +
        ",preco_venda,totalitem FROM itenscanceladosecf where nvenda=" + numero;
    // The view left as it was would list another sale's items.
    if (!gravabanco("create or alter view viewitensvenda as " + itens)) {
        erro("Erro ao tentar exibir o formulário: " + ultimafalhagravacao());
        return;
    }
    instrucaoconsulta = QStringLiteral("select * from viewitensvenda");
    instrucaobase = instrucaoconsulta;
    movimentacao = QStringLiteral("CONSULTA_PDV");
    corfoco(amareloclaro);
    try {
        Tfconsulta &lista = novaconsulta(this);
        lista.colorirlinha = true;
        lista.colunacolorir = QStringLiteral("situacao");
        lista.variavelcolorir = QStringLiteral("CANCELADO");
        lista.titulo->setText(QStringLiteral("Consulta ítens registrados"));
        mostrasemesperar(lista);
    } catch (const std::exception &) {
        erro(QStringLiteral("Erro ao tentar exibir o formulário de Consulta!!"));
    }
}

void Tfbalcora1::consultaprodutos()
{
    descartateclas();
    movimentacao = QStringLiteral("CONSULTA PRODUTOS");
    retornoconsulta.clear();
    auto *consulta = new Tfcproduto(this);
    consulta->frentecaixa = true;
    // A seller with a fixed price table sees its prices.
    if (tvendedor > 0 && parametroligado(geral->clientparam2, QStringLiteral("PARAM153"))) {
        try {
            sqldiversos.open("select coalesce(vendedor.codigotabela,0) as codigotabela,"
                             "tprecos.tabela as nometabela from vendedor left join tprecos on "
                             "tprecos.codigo=vendedor.codigotabela where vendedor.codigo=" +
                             QString::number(tvendedor));
            const int tabela =
                sqldiversos.isEmpty() ? 0 : sqldiversos.fieldByName("codigotabela").asInteger();
            if (tabela > 0) {
                tabelafixavendedor = tabela;
                consulta->tab_vendedor = QString::number(tvendedor);
                consulta->tab_nomevendedor = tnomevendedor;
                consulta->tab_tabela = QString::number(tabela);
                consulta->tab_nometabela = sqldiversos.fieldByName("nometabela").asString();
                consulta->revenda = 4;
            }
        } catch (const std::exception &e) {
            erro("Erro ao tentar exibir o formulário: " + textoerro(e));
        }
    }
    try {
        corfoco(infobk);
        consulta->move(geometry().center() - consulta->rect().center());
        mostrasemesperar(*consulta);
    } catch (const std::exception &e) {
        erro("Erro na consulta do produto: " + textoerro(e));
    }
}

void Tfbalcora1::consultavendedores()
{
    descartateclas();
    movimentacao = QStringLiteral("CONSULTA VENDEDOR");
    instrucaoconsulta = QStringLiteral("select codigo,nome FROM vendedor");
    instrucaobase = instrucaoconsulta;
    corfoco(amareloclaro);
    try {
        mostrasemesperar(novaconsulta(this));
    } catch (const std::exception &) {
        erro(QStringLiteral("Erro ao tentar exibir o formulário de consulta de vendedores!"));
    }
}

void Tfbalcora1::consultakits()
{
    mensagemteclado(QStringLiteral("Escolha o KIT"), {});
    movimentacao = QStringLiteral("KITS");
    retornoconsulta.clear();
    instrucaoconsulta = QStringLiteral("select max(codigo) as codigo,max(descricaokit) as "
                                       "descricaokit,count(*) as qtitens from kit group by "
                                       "kit.codigo");
    instrucaobase = QStringLiteral("select codigo,descricaokit from kit");
    campoordem2.clear();
    vendedorconsulta.clear();
    campopadraoconsulta.clear();
    corfoco(amareloclaro);
    try {
        Tfconsulta &kits = novaconsulta(this);
        geral->ajustagrade = true;
        kits.titulo->setText(QStringLiteral("Consulta kit de produtos"));
        mostrasemesperar(kits);
    } catch (const std::exception &) {
        erro(QStringLiteral("Erro ao tentar exibir o formulário de Consulta de Kits"));
    }
}

// ---- the results, when the screen is active again ----

void Tfbalcora1::FormActivate()
{
    if (!geral) return;
    atualizarodape();
    // A lookup that read the server may have left its dialect behind.
    if (parametroligado(geral->clientparam2, QStringLiteral("PARAM197")))
        geral->tipobancodedados = 1;
    // The error lock and price-check mode keep their own colours.
    if (!paratudo && !consultapreco) mudancadecor();
    const QString resultado = retornoconsulta.trimmed();
    if (!resultado.isEmpty() && movimentacao == QLatin1String("KITS")) {
        movimentacao.clear();
        registrakit(resultado);
    }
    if (movimentacao == QLatin1String("APAGAITEM")) {
        movimentacao.clear();
        if (!resultado.isEmpty()) {
            item = resultado;
            apagaitem();
        }
        instrucaoconsulta.clear();
        instrucaobase.clear();
        retornoconsulta.clear();
        tcodigo->setFocus();
    }
    // A past sale picked with Ctrl P: what to do with it (vendasanteriores.cpp).
    if (!resultado.isEmpty() && movimentacao == QLatin1String("CONSULTA VENDAS")) {
        opcoesvenda(resultado.toInt());
        return;
    }
    if (!resultado.isEmpty() && movimentacao == QLatin1String("CONSULTA PRODUTOS")) {
        tcodigo->setText(resultado);
        if (tabelaprecoescolhida.trimmed().isEmpty()) retornoconsulta.clear();
        enterfila();
    }
    if (movimentacao == QLatin1String("CONSULTA PRODUTOS") &&
        !tabelaprecoescolhida.trimmed().isEmpty()) {
        // The item goes at the price of the table chosen in the lookup.
        try {
            Dataset precos(&geral->conexao);
            precos.open("Select coalesce(prvenda,0) as prvenda from outrosp where codigoproduto=" +
                        quoted(resultado) + " and codigotabela=" +
                        QString::number(tabelaprecoescolhida.trimmed().toLongLong()));
            if (!precos.isEmpty()) tprecotabela = precos.fieldByName("prvenda").asMoney();
        } catch (const std::exception &e) {
            erro("Erro ao carregar tabela de preços: " + textoerro(e));
        }
        tabelaprecoescolhida.clear();
        retornoconsulta.clear();
        enterfila();
    }
    if (!resultado.isEmpty() && movimentacao == QLatin1String("CONSULTA VENDEDOR")) {
        tcodigo->setText(resultado);
        retornoconsulta.clear();
        enterfila();
    }
    if (!paratudo && !consultapreco) mudancadecor();
}

// Each component of the kit as an item of the sale, with the kit's quantity of it.
void Tfbalcora1::registrakit(const QString &kit)
{
    struct Componente
    {
        qlonglong produto;
        Money quantidade;
    };
    std::vector<Componente> componentes;
    try {
        // The components are read first: registering an item reads other rows on the way.
        sqldiversos.open("select * from kit where codigo=" + literalcodigo(kit));
        for (sqldiversos.first(); !sqldiversos.eof(); sqldiversos.next()) {
            const Campo q = sqldiversos.fieldByName("quantidade");
            componentes.push_back({sqldiversos.fieldByName("codproduto").asLargeInt(),
                                   q.isNull() ? Money(1) : q.asMoney()});
        }
    } catch (const std::exception &e) {
        erro("3) Erro " + textoerro(e));
        return;
    }
    for (const Componente &c : componentes) {
        try {
            abrevendedortecla = false;
            tcodigo->setText(QString::number(c.produto));
            tquantidade->setValue(c.quantidade);
            TCODIGOExit();
        } catch (const std::exception &e) {
            erro("3) Erro " + textoerro(e));
        }
    }
}

void Tfbalcora1::cancelaitem()
{
    // The supervisor was asked by the key; the sale keeps its seller.
    const int vendedor = tvendedor;
    corfoco(QColor(0xFF, 0xFF, 0xFF));
    mensagemteclado(QStringLiteral("Cancelando ítem! Digite o número"), QStringLiteral("do ítem"));
    item.clear();
    // Only the digits of the answer: "12a" is item 12.
    if (!parametroligado(geral->clientparam2, QStringLiteral("PARAM192"))) {
        QString resposta;
        digitavalor(QStringLiteral("Digite o Nº do ítem a ser cancelado"),
                    QStringLiteral("INTEGER"), false, resposta, {}, 0, 4);
        for (const QChar c : resposta)
            if (c.isDigit()) item += c;
    }
    mudancadecor();
    // Nothing typed: the items of the sale to choose from.
    if (item.trimmed().isEmpty()) {
        const QString campos = QStringLiteral(
            "select nitem,codigoproduto as codigo,quantidade as Quant,left(descricao,20) as "
            "descricao,marca,precovenda as prvenda,totalitem as total FROM pdv ");
        instrucaoconsulta = campos + "WHERE numero=" + QString::number(tnumero) + " order by nitem";
        instrucaobase = campos;
        movimentacao = QStringLiteral("APAGAITEM");
        retornoconsulta.clear();
        try {
            geral->ajustagrade = true;
            Tfconsulta &lista = novaconsulta(this);
            lista.titulo->setText(QStringLiteral("Consulta ítens registrados"));
            mostrasemesperar(lista);
        } catch (const std::exception &e) {
            erro("Erro ao tentar exibir o formulário de Consulta: " + textoerro(e));
            delete fconsulta;
            fconsulta = nullptr;
            movimentacao.clear();
            instrucaoconsulta.clear();
            instrucaobase.clear();
        }
        return;
    }
    apagaitem();
    tvendedor = vendedor;
    try {
        geral->clientvendedor.open("Select * from vendedor where codigo=" +
                                   QString::number(vendedor));
    } catch (const std::exception &e) {
        erro(textoerro(e));
    }
}

void Tfbalcora1::apagaitem()
{
    // The number as an integer, whatever was typed after it.
    bool numerico = false;
    const int numeroitem = item.trimmed().toInt(&numerico);
    if (!numerico || numeroitem <= 0) {
        erro(QStringLiteral("ìtem não foi cancelado, favor digitar o nº do ítem"));
        mensagemteclado(QStringLiteral("ítem não foi cancelado!"),
                        QStringLiteral("Digite o nº do ítem "));
        return;
    }
    const QString nitemtexto = QString::number(numeroitem);
    const QString onde = " where numero=" + QString::number(tnumero) + " and nitem=" + nitemtexto;
    Dataset linha(&geral->conexao);
    try {
        linha.open("select coalesce(totalitem,0) as totalitem,coalesce(quantidade,0) as "
                   "quantidade,precovenda,desconto,unidade,codigoproduto,codorigem,"
                   "tributacao_ecf,codgrade,descricao from pdv" +
                   onde);
    } catch (const std::exception &) {
        erro(QStringLiteral("Não consegui cancelar o ítem corretamente, tente de novo"));
        return;
    }
    if (linha.isEmpty()) {
        mensagemteclado(QStringLiteral("Ítem não existe"), QStringLiteral("Tecle enter"));
        erro(QStringLiteral("ítem não existe"));
        return;
    }
    const Money total = linha.fieldByName("totalitem").asMoney();
    const Money quantidade = linha.fieldByName("quantidade").asMoney();
    const Money preco = linha.fieldByName("precovenda").asMoney();
    const QString descricao = linha.fieldByName("descricao").asString().trimmed();
    const QString tributacao = linha.fieldByName("tributacao_ecf").asString();
    const QString unidade = linha.fieldByName("unidade").asString();
    const QString produto = linha.fieldByName("codigoproduto").asString();
    const int origem = linha.fieldByName("codorigem").asInteger();
    const int grade = linha.fieldByName("codgrade").asInteger();
    const int codigo = grade != 0 ? grade : origem;
    linha.close();
    // The row leaves the sale together with the record of its cancellation, so a stop
    // leaves the item either in the sale or cancelled and recorded, and a later start does
    // not give its number again.
    if (!gravaitenscanceladosecf(QString::number(tnumero), nitemtexto, produto, origem, descricao,
                                 unidade, quantidade, preco, total, toperadorquecancelouitem,
                                 tributacao, "delete from pdv" + onde)) {
        erro(QStringLiteral("Não consegui cancelar o ítem corretamente, tente de novo"));
        return;
    }
    calcula();
    const int l = cupom->linha();
    cupom->setCelula(2, l, "ítem cancelado: " + nitemtexto);
    cupom->setCelula(3, l, "-" + total.format(2, true));
    cupom->setLinha(l + 1);
    // The line belongs with the items: the subtotal block and F8 blank the grid from
    // ultimalinha on, and would erase it, leaving the item at its price above a total
    // without it.
    ultimalinha = cupom->linha();
    mensagemteclado(descricao + " cancelado", QStringLiteral("Continue..."));
    // The till has no receipt number yet: the open sale's number stands for it.
    (void)gravaauditoria("Apagou item no frente de caixa Nr item: " + nitemtexto +
                         " codigo: " + QString::number(codigo) + " - " + descricao + " quant: " +
                         quantidade.format(3, true) + " valor: " + total.format(2, true) +
                         " nr.cupom: " + QString::number(tnumero) +
                         " autorizado por: " + esquerda(geral->autorizadopor, 15));
}

void Tfbalcora1::consultavendas()
{
    mensagemteclado(QStringLiteral("Escolha a venda"), {});
    movimentacao = QStringLiteral("CONSULTA VENDAS");
    retornoconsulta.clear();
    corfoco(QColor(0xFF, 0xFF, 0x80));
    const ConsultaVendasAnteriores vendas = consultavendasanteriores(geral->conexao.ehMySql());
    instrucaobase = vendas.base;
    instrucaoconsulta = vendas.inicial;
    campoordem2.clear();
    vendedorconsulta.clear();
    campopadraoconsulta.clear();
    try {
        if (fconsulta && fconsulta->isVisible()) fconsulta->close();
    } catch (...) {
    }
    try {
        geral->ajustagrade = true;
        Tfconsulta &vendas = novaconsulta(this);
        vendas.titulo->setText(QStringLiteral("Consulta últimas vendas para impressão da NFC-e"));
        mostrasemesperar(vendas);
    } catch (const std::exception &e) {
        erro("Erro ao tentar exibir o formulário de Consulta de vendas: " + textoerro(e));
    }
}

void Tfbalcora1::baixatitulos()
{
    if (Tfbalcora *inicio = formularioinicial()) inicio->TEVFOCUS->setCor(cordesenho(0x80FFFF));
    try {
        std::unique_ptr<Tfbaixarecpdv> criada;
        if (!fbaixarecpdv) criada = std::make_unique<Tfbaixarecpdv>(this);
        Tfbaixarecpdv &f = *fbaixarecpdv;
        f.tvendedor = tvendedor;
        f.nomevendedor = tnomevendedor;
        mostramodal(f);
    } catch (const std::exception &e) {
        erro("Erro ao tentar exibir o formulário: " + textoerro(e));
    }
    mudancadecor();
}

void Tfbalcora1::descontoitem()
{
    // The percentage typed now applies to the next item the sale takes.
    movimentacao = QStringLiteral("ABREDESCONTO");
    auto desconto = std::make_unique<Tfdespdv>();
    desconto->precopdv = tprecovenda->value();
    geral->antesproduto = true;
    mostramodal(*desconto);
    percentualdesconto = desconto->percentualdesconto;
}

void Tfbalcora1::cadastracliente()
{
    try {
        Tftroca f(this);
        f.somentecliente = true;
        mostramodal(f);
    } catch (const std::exception &e) {
        erro(nomeclasse(e) + " Erro: " + textoerro(e));
    }
}
