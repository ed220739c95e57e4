// The windows the sale screen's keys open that live in other parts of the till: lookups,
// item cancellation, cash movements, receivables, item discount, customer registration and
// past sales. The lookups (F1, F2, Ctrl K) stay open beside the screen; what the operator
// chose there is taken when the screen is active again (FormActivate), by the pending action
// the key left in movimentacao. The other windows are not on this till yet: each of those
// keys is taken and the sale stays exactly as it was, with nothing to answer.
#include "ubalcora1.h"

#include "consultaproduto.h"
#include "dispositivos.h"
#include "erros.h"
#include "formularioinicial.h"
#include "gravacao.h"
#include "mensagens.h"
#include "parametros.h"
#include "sqltext.h"
#include "ubalcora.h"
#include "uconsulta.h"
#include "ucproduto.h"
#include "ugeral.h"
#include "widgets/evfocuscolor.h"
#include "widgets/evnumedit.h"

#include <QLabel>
#include <QLineEdit>

namespace {

const QColor amareloclaro(0xFF, 0xFF, 0x80);
const QColor infobk(0xFF, 0xFF, 0xE1);

// A window that stays open beside the screen: a child of the screen, so that it takes the
// keys while the screen is modal, and freed when it closes. Closed, it hands the keys back to
// the screen, whose activation takes the choice, whatever the window manager does.
void mostrasemesperar(QDialog &janela)
{
    QObject::connect(&janela, &QDialog::finished, &janela, &QObject::deleteLater);
    if (QWidget *tela = janela.parentWidget())
        QObject::connect(
            &janela, &QDialog::finished, tela, [tela] { tela->activateWindow(); },
            Qt::QueuedConnection);
    janela.show();
    janela.raise();
    janela.activateWindow();
}

// A new common lookup for the screen: one still open is left to close by itself.
Tfconsulta &novaconsulta(QWidget *tela)
{
    if (fconsulta && !fconsulta->isVisible()) delete fconsulta;
    fconsulta = new Tfconsulta(tela);
    return *fconsulta;
}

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
    gravabanco("create or alter view viewitensvenda as " + itens);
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
    // 1.
    movimentacao = QStringLiteral("CONSULTA PRODUTOS");
    retornoconsulta.clear();
    auto *consulta = new Tfcproduto(this);
    consulta->frentecaixa = true;
    // 2. A seller with a fixed price table sees its prices.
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
    // 3.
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
    // 1.
    atualizarodape();
    // 2. A lookup that read the server may have left its dialect behind.
    if (parametroligado(geral->clientparam2, QStringLiteral("PARAM197")))
        geral->tipobancodedados = 1;
    // 3. The error lock and price-check mode keep their own colours.
    if (!paratudo && !consultapreco) mudancadecor();
    const QString resultado = retornoconsulta.trimmed();
    // 4.
    if (!resultado.isEmpty() && movimentacao == QLatin1String("KITS")) {
        movimentacao.clear();
        registrakit(resultado);
    }
    // 5.
    if (!resultado.isEmpty() && movimentacao == QLatin1String("CONSULTA VENDAS")) return;
    if (!resultado.isEmpty() && movimentacao == QLatin1String("CONSULTA PRODUTOS")) {
        // 5.2
        tcodigo->setText(resultado);
        if (tabelaprecoescolhida.trimmed().isEmpty()) retornoconsulta.clear();
        enterfila();
    }
    if (movimentacao == QLatin1String("CONSULTA PRODUTOS") &&
        !tabelaprecoescolhida.trimmed().isEmpty()) {
        // 5.3 The item goes at the price of the table chosen in the lookup.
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
        // 5.4
        tcodigo->setText(resultado);
        retornoconsulta.clear();
        enterfila();
    }
    // 5.5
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

void Tfbalcora1::cancelaitem() {}

void Tfbalcora1::consultavendas() {}

void Tfbalcora1::baixatitulos() {}

void Tfbalcora1::descontoitem() {}

void Tfbalcora1::cadastracliente() {}
