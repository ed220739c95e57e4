// Item entry of the sale screen: the code field resolves what the operator typed or scanned
// (a product code, reference, variant, barcode or scale label) to a product, asks what the
// product needs, settles its price and hands the item to gravapdv; and the price, quantity
// and weight typed in the volume box.
#include "ubalcora1.h"

#include "configuracao.h"
#include "core/dialogos.h"
#include "core/dispositivos.h"
#include "core/erros.h"
#include "core/inifile.h"
#include "core/leituradireta.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/u_valida.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "core/widgets/evfocuscolor.h"
#include "core/widgets/evgradient.h"
#include "core/widgets/evlabel3d.h"
#include "core/widgets/evnumedit.h"
#include "core/widgets/speedbutton.h"
#include "linhascupom.h"
#include "platform/portaserial/leitorcodigos.h"
#include "saledialogs/ucapunidadepdv.h"
#include "saledialogs/udespdv.h"
#include "saledialogs/ugrade.h"
#include "saledialogs/uoutrosp.h"
#include "saledialogs/userie.h"
#include "tillfunctions/ubalanca.h"
#include "ubalcora.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTime>
#include <QTimer>
#include <memory>

namespace {

// Shared by escolhegrade and recusaproduto, so that a lost variant and an unknown code stop the
// till with the same words.
const QString naoencontrado = QStringLiteral("PRODUTO NÃO ENCONTRADO");
QString texto(const Dataset &d, const char *campo)
{
    return d.fieldByName(QLatin1String(campo)).asString();
}

Money valor(const Dataset &d, const char *campo)
{
    return d.fieldByName(QLatin1String(campo)).asMoney();
}

// The value limit of one item: PARAM2.limitevalorecf, 10.000,00 when it is not set.
Money limitevalor()
{
    Money limite;
    const Dataset &p2 = geral->clientparam2;
    if (temlinha(p2) && p2.hasField(QStringLiteral("limitevalorecf")) &&
        !p2.fieldByName(QStringLiteral("limitevalorecf")).isNull())
        limite = valor(p2, "limitevalorecf");
    // A stored zero counts as unset too, so the limit can be lowered but not brought to 0: with
    // nothing usable in the row, 10.000,00 holds. limitedevalor compares price times quantity with
    // it, tprecovendaExit the typed price alone.
    return limite.isZero() ? Money(10000) : limite;
}

} // namespace

// Compares hours as plain numbers of the form hhmm, once the separators are stripped: "08:00"
// becomes 800 and 17:59 becomes 1759. The start is inside the window and the end outside it, so a
// promotion from 08:00 to 18:00 still holds at 17:59 and no longer at 18:00.
bool Tfbalcora1::janelapromocao(const QString &inicio, const QString &fim, const QTime &agora)
{
    const QString i = sonumeros(inicio);
    const QString f = sonumeros(fim);
    // One hour missing is enough to drop the window: the promotion then holds the whole day.
    if (i.isEmpty() || f.isEmpty()) return true;
    const int hhmm = sonumeros(agora.toString(QStringLiteral("hh:mm"))).toInt();
    return ("0" + i).toInt() <= hhmm && hhmm < ("0" + f).toInt();
}

// Reads the product now open in clientprodutos, so it must be called after a lookup has found one.
// The day comes from geral->datahoje and the hour from the machine's own clock. Both dates are
// inclusive, and a product with either date null has no promotion by date.
bool Tfbalcora1::promocaoativa() const
{
    const Campo inicio = clientprodutos.fieldByName(QStringLiteral("dtiniciopromocao"));
    const Campo fim = clientprodutos.fieldByName(QStringLiteral("dtfimpromocao"));
    if (inicio.isNull() || fim.isNull()) return false;
    const QDate hoje = geral->datahoje;
    return inicio.asDate() <= hoje && hoje <= fim.asDate() &&
           janelapromocao(texto(clientprodutos, "horainicio"), texto(clientprodutos, "horafim"),
                          QTime::currentTime());
}

// ---- the code field ----

void Tfbalcora1::tcodigoChange()
{
    const QString t = tcodigo->text().trimmed();
    if (!parametroligado(geral->clientparam, "PARAM60") &&
        !parametroligado(geral->clientparam, "PARAM18") && !sonumerico(t)) {
        tcodigo->clear();
        tcodigo->setFocus();
        return;
    }
    if (t.isEmpty()) return;
    MENSAGEM2->setEnabled(true);
    MENSAGEM2->show();
    MENSAGEM2->setText(tcodigo->text());
    // msec() is the millisecond part of the current second, 0 to 999, so this runs from 0 to 99900
    // and the 11000 below stands for 110 ms. If the first character came at 250 ms (25000), one at
    // 300 ms (30000) differs by 5000 and is not sent to mensagemteclado, while one at 400 ms
    // (40000) differs by 15000 and is. The first character itself differs by 0 and is sent.
    const int ms = QTime::currentTime().msec() * 100;
    if (t.size() == 1) tempodigitacaocodigo = ms;
    const int diferenca = std::abs(ms - tempodigitacaocodigo);
    if (diferenca == 0 || diferenca > 11000) mensagemteclado(MENSAGEM2->text(), {});
    zerakeydown = true;
    tempokeydown->start();
}

void Tfbalcora1::leitorserialLeCodigo()
{
    // The signal comes in whatever wait the screen is in: an item's own server check too,
    // where entering this code would start an item inside that one.
    m_lidos << leitorserial->ultimoCodigo();
    // While an item is being entered the code only waits in m_lidos; TCODIGOExit posts proximolido
    // once the count is back to 0.
    if (m_entrandoitem == 0) proximolido();
}

// Gives the reason why a scanned code cannot be taken now, or an empty text when it can. The
// reasons are phrases without capital or full stop because proximolido sets them in the middle of
// its message. The first that applies wins, so a sale in payment is reported as such even when the
// till is also paused.
QString Tfbalcora1::semcodigo() const
{
    if (fechando || !tcodigopagamento->isHidden())
        return QStringLiteral("a venda está no pagamento");
    // The box serves price, weight and quantity, and its caption tells which one is awaited: with
    // "Preço" the reason reads "o ítem anterior aguarda preço".
    if (!tprecovenda->isHidden())
        return "o ítem anterior aguarda " + lvolume->text().trimmed().toLower();
    if (paratudo) return QStringLiteral("o caixa está travado (F8 libera)");
    if (pausatudo) return QStringLiteral("o caixa está em pausa");
    if (geral->carregaorcamentopdv) return QStringLiteral("um orçamento está sendo carregado");
    // The sale screen may be the active modal window itself; only another window on top of it
    // blocks the reader.
    if (const QWidget *janela = QApplication::activeModalWidget(); janela && janela != this)
        return QStringLiteral("há outra janela aberta sobre a venda");
    return {};
}

// Enters the waiting codes in the order they were read. The count is tested again on each turn
// because this can be called from an event handled while an item is still being entered, and that
// item has to end first.
void Tfbalcora1::proximolido()
{
    while (!m_lidos.isEmpty() && m_entrandoitem == 0) {
        // The code leaves the queue before it is judged, so each one is tried once: a refused code
        // is told to the operator and not kept, or it would enter the sale later, when nobody
        // expects it.
        const QString codigo = m_lidos.takeFirst();
        if (const QString motivo = semcodigo(); !motivo.isEmpty()) {
            erro("Código " + codigo + " lido pelo leitor e não registrado: " + motivo +
                 ". Leia-o de novo quando o caixa puder recebê-lo");
            // The next code is judged afresh. If the first of three codes opens the price box, the
            // other two are each reported as refused, because the box is showing by then.
            continue;
        }
        // A scanned code goes through the field and its exit just as a typed one does, so the
        // seller stage, the character gate and the lookup apply to both alike.
        tcodigo->setText(codigo);
        TCODIGOExit();
    }
}

void Tfbalcora1::TCODIGOExit()
{
    // The code field's exit is an event of the screen: whatever fails is told, the field is
    // left empty for the next code and the sale goes on.
    ++m_entrandoitem;
    // No return may be put between the count's increase above and its decrease below: a count left
    // above 0 would keep the reader's codes waiting in m_lidos for good.
    try {
        lecodigo();
    } catch (const std::exception &e) {
        erro("Erro ao registrar o produto: " + textoerro(e));
        tcodigo->clear();
        tcodigo->setFocus();
    }
    // A count rather than a flag, so that an exit nested inside another does not open the queue
    // before the outer one ends. The waiting codes are then posted to the event loop, not entered
    // from here, which lets this exit return first.
    --m_entrandoitem;
    // the reader's codes that came meanwhile, each an item of its own, in turn
    if (m_entrandoitem == 0 && !m_lidos.isEmpty())
        QMetaObject::invokeMethod(this, &Tfbalcora1::proximolido, Qt::QueuedConnection);
}

// Takes the field's text through its stages in order: while a seller is awaited it is the seller's
// code; then come the character gate and resolvecodigo, which may replace the code; last, the
// product is prepared or refused. An item that needs a typed price or weight leaves here unwritten
// and is taken up again from its code after the box is filled.
void Tfbalcora1::lecodigo()
{
    // Start
    UnidadeDeConversaoEscolhida.clear();
    QString codigo = tcodigo->text().trimmed();
    // The text is written back only when trimming changed it, which spares the field a needless
    // change.
    if (tcodigo->text() != codigo) tcodigo->setText(codigo);
    zerakeydown = true;
    tempokeydown->start();

    // Seller identification
    if (abrevendedortecla && !codigo.isEmpty()) {
        // Whether or not the seller is found, the text was meant as a seller's code and must not
        // go on to be looked up as a product.
        identificavendedor(codigo);
        return;
    }

    // Gate
    const bool letras = parametroligado(geral->clientparam, "PARAM60") ||
                        parametroligado(geral->clientparam, "PARAM18");
    if (!letras && !codigo.isEmpty() && !sonumerico(codigo)) {
        tcodigo->clear();
        tcodigo->setFocus();
        return;
    }
    if (codigo.isEmpty()) {
        // With the quantity box or the payment open, taking the focus back to the code field would
        // pull the operator out of what he is typing; pegaquantidade sets DIGITAQTDE for this.
        if (acompanha != QLatin1String("DIGITAQTDE") && acompanha != QLatin1String("PAGAR"))
            tcodigo->setFocus();
        return;
    }

    // Resolution
    const auto achou = resolvecodigo(codigo);
    // escolhegrade has already told the operator and stopped the screen, so refusing the code here
    // would report the same thing twice.
    if (achou == Resolucao::Encerrada) return;
    // resolvecodigo may have turned a barcode, reference or scale label into a product or variant
    // code. The field must hold the resolved one, because abrepreco and the discount window read
    // the item's code from it.
    tcodigo->setText(codigo);
    if (achou == Resolucao::Achou)
        preparaitem();
    else
        recusaproduto(codigo);
}

// Identifies the seller of the sale from the code field. The seller's fields are written only
// after every check has passed, so a refused code leaves the previous seller as he was.
bool Tfbalcora1::identificavendedor(const QString &codigo)
{
    bool achou = false;
    if (!sonumerico(codigo)) {
        erro(QStringLiteral("Código tem que ser numérico"));
    } else {
        try {
            // The code goes into the SQL as a converted number, not as typed text: "007" asks for
            // seller 7.
            sqldiversos.open("select * from vendedor where codigo=" +
                             QString::number(codigo.toLongLong()));
            // another store's seller is nobody here, as at the authorisation prompt
            if (sqldiversos.isEmpty() || !vendedordaloja(codigo.toInt())) {
                erro(QStringLiteral("Vendedor não encontrado, identifique-o corretamente"));
            } else if (vendedordesativado(sqldiversos)) {
                // no longer the store's: neither the sale nor his discount limit is his
                erro(QStringLiteral("Vendedor(a) desativado(a)"));
            } else {
                achou = true;
                tvendedor = codigo.toInt();
                tnomevendedor = sqldiversos.fieldByName("nome").asString();
                atendente->setText("Atendente: " + codigo + " - " + tnomevendedor);
                // From here on lecodigo takes the field's text as product codes. On a refusal the
                // flag stays set, and the next code is again read as a seller's.
                abrevendedortecla = false;
                mensagem->setText(QStringLiteral("Passe o produto"));
            }
        } catch (const std::exception &e) {
            erro("Vendedor não encontrado, identifique-o corretamente\r" + textoerro(e));
        }
    }
    if (!achou) mensagem->setText(QStringLiteral("Identifique o vendedor"));
    mensagemteclado(mensagem->text(), {});
    MENSAGEM2->clear();
    repaint();
    tcodigo->clear();
    tcodigo->setFocus();
    return achou;
}

// Opens the product lookup with the given ending and leaves the result in clientprodutos, which
// the rest of the entry reads as the current product. The condition is put into the SQL as it
// comes, so the caller must quote its values. A query that fails closes the dataset and counts as
// not found.
bool Tfbalcora1::consultaproduto(const QString &condicao)
{
    try {
        clientprodutos.open(textoconsultadeprodutos + condicao);
        return !clientprodutos.isEmpty();
    } catch (const std::exception &) {
        clientprodutos.close();
        return false;
    }
}

// The lookup by code, variant code and barcodes. The products it can find are read first by
// the indexed columns alone, and the grouped lookup joins only those: it gives the row it
// gives over the whole catalogue, without reading the catalogue. (Products reached through
// barras are numbered with plain numbers, as barras.codigo is.) Its text is the same for
// every code, the code going in as values, so that it is prepared once per session.
bool Tfbalcora1::consultacodigo(const QString &codigo)
{
    // A code is a number: one with anything else ("1; delete", "€ 5") is looked up as typed,
    // and so finds nothing rather than the product its digits would name.
    const QString digitos = sonumerico(codigo) ? sonumeros(codigo) : codigo;
    // Every mark takes the longest code the field takes (a barcode of 20): a mark typed as a
    // 15-character code column would take no longer value, and the whole lookup none.
    QString candidatos =
        " from (select produtos.codigo from produtos where produtos.codigo=? or "
        "produtos.codigo_barra=? union select grade.codigoproduto from grade where "
        "grade.codigo=? or grade.codigobarra=? union select cast(barras.codigo as varchar(15)) "
        "from barras where barras.codigobarra=?) candidatos join produtos on "
        "produtos.codigo=candidatos.codigo ";
    // Works on a copy, since consultaproduto builds on the same base text.
    QString sql = textoconsultadeprodutos;
    // The base text must contain " from produtos " with single spaces, in upper or lower case:
    // those 15 characters are what gets swapped for the candidates' subquery, which carries the
    // first five marks of the statement.
    const qsizetype de = sql.indexOf(QLatin1String(" from produtos "), 0, Qt::CaseInsensitive);
    QString condicao = " where (produtos.codigo=?) or (grade.codigo=?) or (grade.codigobarra=?) or "
                       "(barras.codigobarra=?) or (produtos.codigo_barra=?) group by produtos.codigo";
    const QString marca = QStringLiteral("cast(? as varchar(20))");
    candidatos.replace(u'?', marca);
    condicao.replace(u'?', marca);
    if (de >= 0) sql.replace(de, 15, candidatos);
    sql += condicao;
    // Ten values for ten marks, in the order they stand in the text: the first row fills the five
    // of the candidates, the second the five of the condition. The columns codigo take the digits
    // and the barcode columns the text as typed. Moving a mark in either part means moving its
    // value here.
    const QStringList valores{digitos, codigo,  digitos, codigo, codigo,
                              digitos, digitos, codigo,  codigo, codigo};
    try {
        abrecomvalores(clientprodutos, sql, valores);
        return !clientprodutos.isEmpty();
    } catch (const std::exception &) {
        // A lookup that cannot run finds nothing.
        clientprodutos.close();
        return false;
    }
}

// Turns what was typed into a product or variant code, returned through codigo, and leaves
// clientprodutos on its row. On the way it sets codorigem, codigobarra, tcodgrade, nomegrade and
// m_balanca for the item. Encerrada means that the operator was already told and the entry must
// end without another message.
Tfbalcora1::Resolucao Tfbalcora1::resolvecodigo(QString &codigo)
{
    // The text as it came in is kept because codigo changes below, and only the original can show
    // which barcode was scanned.
    codorigem = codigo;
    tcodgrade = QStringLiteral("0");
    nomegrade.clear();
    bool achou = false;
    if (parametroligado(geral->clientparam, "PARAM60")) {
        // A reference lookup that fails is not reported: the text goes on as typed to the lookup
        // by code and barcode.
        try {
            // References are searched in capitals: "ab12" finds a product stored as "AB12". A hit
            // replaces the typed text, codorigem included, so what follows sees a plain product
            // code.
            sqldiversos.open("select codigo from produtos where referencia=" +
                             quoted(codigo.toUpper()));
            if (!sqldiversos.isEmpty()) {
                codigo = sqldiversos.fieldByName("codigo").asString();
                codorigem = codigo;
                tcodigo->setText(codigo);
            }
        } catch (const std::exception &) {
        }
    }
    codigobarra.clear();
    if (consultacodigo(codigo)) {
        clientprodutos.last();
        // An empty variant code or "0" means a product without variants; the same test is repeated
        // at each step below.
        const QString variante = texto(clientprodutos, "codigo_1").trimmed();
        if (variante != QLatin1String("0") && !variante.isEmpty()) {
            // Leaves the variant's code when the variant is known, and the product's when it is
            // still open. With product 100 and its variant 512, typing 512 keeps 512, scanning
            // that variant's barcode gives 512 through the tests below, and typing 100 stays 100,
            // which makes escolhegrade ask.
            codigo = codigo == variante ? variante : texto(clientprodutos, "codigo");
            const QString barragrade = texto(clientprodutos, "codbarragrade").trimmed();
            if (codorigem == barragrade) {
                codigo = variante;
                codigobarra = barragrade;
            }
            const QString barrabarra = texto(clientprodutos, "codbarrabarra");
            if (codorigem == barrabarra) {
                codigo = variante;
                codigobarra = barrabarra.trimmed();
            }
        } else {
            codigo = texto(clientprodutos, "codigo");
            const QString barra = texto(clientprodutos, "codigo_barra").trimmed();
            // codigobarra is filled only when the barcode itself was scanned; an item entered by
            // its code leaves it empty.
            if (codorigem == barra) codigobarra = barra;
        }
        achou = true;
    }
    if (achou && sonumerico(codigo)) {
        const QString variante = texto(clientprodutos, "codigo_1").trimmed();
        if (variante != QLatin1String("0") && !variante.isEmpty() && codigo != variante &&
            !escolhegrade(codigo))
            return Resolucao::Encerrada;
    }
    if (achou) {
        // Read again from the dataset, since escolhegrade may have reopened it on the variant
        // chosen.
        const QString variante = texto(clientprodutos, "codigo_1").trimmed();
        if (variante != QLatin1String("0") && !variante.isEmpty()) {
            tcodgrade = variante;
            // The description's ending for the grid and messages: "M" and "AZUL" give "M/ AZUL",
            // and a variant with one type gives just "M".
            nomegrade = texto(clientprodutos, "tipo1").trimmed();
            if (const QString t2 = texto(clientprodutos, "tipo2").trimmed(); !t2.isEmpty())
                nomegrade += "/ " + t2;
        }
    }
    // Cleared for each code, because pesagem would otherwise take this item for one whose label
    // already brought its weight. etiquetabalanca below sets it again.
    m_balanca = false;
    if (achou && parametroligado(geral->clientparam2, "PARAM191")) tabeladepreco();
    if (achou && parametroligado(geral->clientparam, "PARAM3") &&
        !texto(clientprodutos, "unidade_conversao").trimmed().isEmpty())
        unidadedevenda();
    // The scale label is tried last, and only for more than 10 characters, so a barcode registered
    // for a product wins over reading its digits as a label. The first argument is a trimmed copy,
    // which lets the call write codigo while it still reads the label.
    if (!achou && codigo.trimmed().size() > 10) achou = etiquetabalanca(codigo.trimmed(), codigo);
    return achou ? Resolucao::Achou : Resolucao::NaoAchou;
}

// Lets the operator choose among the variants of the current product. On success codigo and
// codorigem both become the variant's code and clientprodutos is reopened on it; otherwise the
// till is stopped by travatela and the result is false.
bool Tfbalcora1::escolhegrade(QString &codigo)
{
    const QString loja = QString::number(geral->codigogeraldaloja);
    // Reservations of this store are taken from its stock: 20 in stock with 3 reserved shows 17
    // available and 3 reserved. Rows without a store count as store 1.
    const QString reservas = "coalesce((select sum(quantidade) from reserva where "
                             "reserva.codigoproduto=grade.codigo and coalesce(codloja,1)=" +
                             loja + "),0)";
    movimentacao = QStringLiteral("CONSULTA_GRADE");
    auto picker = std::make_unique<Tfgrade>();
    picker->pesquisa =
        "select PRODUTOS.descricao,PRODUTOS.marca,PRODUTOS.unidade,grade.codigo as "
        "codigo_1,grade.tipo1,grade.tipo2,coalesce((select ESTOQUE from ESTOQUE where "
        "ESTOQUE.codigo=grade.codigo and coalesce(codloja,1)=" +
        loja + "),0)-" + reservas + " as quantidade," + reservas +
        " as qtreserva,grade.validade,grade.codigobarra from grade left join PRODUTOS on "
        "PRODUTOS.codigo=grade.codigoproduto where grade.codigoproduto=" +
        quoted(texto(clientprodutos, "codigo"));
    picker->binsere->parentWidget()->hide();
    picker->bsai->parentWidget()->hide();
    mensagemteclado(mensagem->text().trimmed() + " R$ " + mensagem3->text().trimmed(),
                    QStringLiteral("Escolha a grade"));
    // The choice comes back in retornoconsulta, shared by the screen. It is emptied before the
    // window so that an older choice cannot pass for this one, and again after it is read.
    retornoconsulta.clear();
    mostramodal(*picker);
    const QString escolhida = retornoconsulta.trimmed();
    retornoconsulta.clear();
    if (escolhida.isEmpty()) {
        travatela(QStringLiteral("A GRADE NÃO FOI ESCOLHIDA"));
        return false;
    }
    if (!consultaproduto(" where grade.codigo=" + quoted(escolhida) +
                         " group by produtos.codigo")) {
        travatela(naoencontrado);
        return false;
    }
    codigo = escolhida;
    codorigem = escolhida;
    return true;
}

// Lets the operator pick one of the product's price tables. The price waits in tprecotabela until
// preparaitem uses it. A product without tables opens no window, and a failure is told while the
// item goes on at its other prices.
void Tfbalcora1::tabeladepreco()
{
    const QString produto = texto(clientprodutos, "codigo");
    try {
        descartateclas();
        sqldiversos.open("select * from OUTROSP where codigoproduto=" + quoted(produto));
        if (sqldiversos.isEmpty()) return;
        // The result of new is not assigned here, so the constructor must set foutrosp itself: the
        // next line already uses it.
        if (!foutrosp) new Tfoutrosp(this);
        foutrosp->codigotabela = 0;
        foutrosp->pesquisa =
            "select OUTROSP.codigo,OUTROSP.codigo,PRODUTOS.descricao,PRODUTOS.marca,"
            "PRODUTOS.unidade,tprecos.tabela,OUTROSP.prvenda,OUTROSP.codigotabela from PRODUTOS "
            "left outer join OUTROSP on PRODUTOS.codigo=OUTROSP.codigoproduto left outer join "
            "tprecos on OUTROSP.codigotabela=tprecos.codigo where PRODUTOS.codigo=" +
            quoted(produto);
        mostramodal(*foutrosp);
        const int tabela = foutrosp->codigotabela;
        if (tabela <= 0) return;
        // The chosen table was copied out before this. foutrosp must read null afterwards, since
        // the test above relies on it to build a new window for the next product.
        delete foutrosp;
        sqldiversos.open("Select coalesce(prvenda,0) as prvenda from outrosp where codigoproduto=" +
                         quoted(produto) + " and codigotabela=" + QString::number(tabela));
        if (!sqldiversos.isEmpty()) tprecotabela = valor(sqldiversos, "prvenda");
    } catch (const std::exception &e) {
        erro("Erro ao carregar tabela de preços: " + textoerro(e));
    }
}

// Offers the product's own unit in row 0 and its conversion unit in row 1. lecodigo empties the
// screen's choice at the start of each code, so it applies to this item alone.
void Tfbalcora1::unidadedevenda()
{
    std::unique_ptr<Tfcapunidadepdv> unidades;
    try {
        unidades = std::make_unique<Tfcapunidadepdv>();
        unidades->grade->setItem(0, 0, new QTableWidgetItem(texto(clientprodutos, "unidade")));
        unidades->grade->setItem(1, 0,
                                 new QTableWidgetItem(texto(clientprodutos, "unidade_conversao")));
    } catch (const std::exception &) {
        erro(QStringLiteral("Erro ao capturar unidade de transforma??o"));
        return;
    }
    mostramodal(*unidades);
    UnidadeDeConversaoEscolhida = unidades->UnidadeDeConversaoEscolhida;
}

// Reads a scale label: product number at a configured place, then a weight, price or count. With
// position 2 and size 6, "2001234015005" gives product 1234 and the digits 01500. False means that
// the text is no label of a known product; true leaves clientprodutos on the product, its code in
// codigo and the quantity set.
bool Tfbalcora1::etiquetabalanca(const QString &etiqueta, QString &codigo)
{
    enterfila();
    int posicao = param2(QStringLiteral("posicaobalanca")).trimmed().toInt();
    if (param2(QStringLiteral("posicaobalanca")).trimmed().isEmpty()) posicao = 2;
    int tamanho = param2(QStringLiteral("tamanhocodigobalanca")).trimmed().toInt();
    if (tamanho <= 0) tamanho = 6;
    // A label whose product number is not a number identifies no product.
    bool numerico = false;
    // The configured position counts from 1 and mid() from 0. A part that is not a number, or is
    // 0, is refused further down, before any query runs.
    const qlonglong numero = etiqueta.mid(posicao - 1, tamanho).toLongLong(&numerico);
    const QString prefixo = param2(QStringLiteral("prefixobalanca")).trimmed();
    if (!prefixo.isEmpty() && !etiqueta.startsWith(prefixo)) return false;
    if (!numerico || numero == 0) return false;
    if (!consultaproduto(" where codigobalanca=" + QString::number(numero)) ||
        clientprodutos.fieldByName("codigo").isNull())
        return false;
    m_balanca = true;
    Money quantidade;
    const Money cinco = Money::fromText(etiqueta.mid(7, 5));
    if (!parametroligado(geral->clientparam, "PARAM46")) {
        // The five digits are thousandths: 01500 is a quantity of 1,500.
        quantidade = cinco / Money(1000);
    } else {
        // Under PARAM46 the label carries the amount to pay, in hundredths, and the quantity is
        // worked back from the unit price: 01500 is 15,00, which at 10,00 each gives 1,5. With a
        // product number of another size than 6, the amount is read as six digits starting one
        // place earlier.
        const Money preco =
            tamanho == 6 ? cinco / Money(100) : Money::fromText(etiqueta.mid(6, 6)) / Money(100);
        if (const Money pdv = valor(clientprodutos, "prvendapdv"); pdv > Money())
            quantidade = preco / pdv;
        // During a promotion the quantity follows the promotional price: the same 15,00 at 7,50
        // gives 2. Dividing by the normal price would charge less than the label says once the
        // promotion is applied to the item.
        if (const Money promocao = valor(clientprodutos, "vrpromocao");
            !promocao.isZero() && promocaoativa())
            quantidade = preco / promocao;
    }
    // For products set this way the digits are a plain count, whatever was worked out above: 00012
    // is 12 units.
    if (texto(clientprodutos, "capturaquantidadebalanca") == QLatin1String("SIM"))
        quantidade = Money::fromText(etiqueta.mid(7, 5));
    // A label that yields no quantity, such as a priced one for a product without price, enters as
    // one unit.
    tquantidade->setValue(quantidade > Money() ? quantidade : Money(1));
    codigo = texto(clientprodutos, "codigo");
    return true;
}

void Tfbalcora1::recusaproduto(const QString &codigo)
{
    // While a quote is being loaded the missing product is told without setting paratudo, so the
    // till is not left locked by one of the quote's items.
    if (geral->carregaorcamentopdv) {
        erro("O Produto " + codigo +
             " do orçamento que você está tentando carregar não existe no banco de dados local\r"
             "talvez você tenha criado ele agora e o BD ainda não foi alinhado");
        tcodigo->clear();
        tcodigo->setFocus();
        return;
    }
    travatela(naoencontrado);
}

void Tfbalcora1::travatela(const QString &aviso)
{
    // semcodigo refuses the reader's codes while this is set, so that items scanned by an operator
    // who has not noticed the stop are reported instead of lost among the others.
    paratudo = true;
    mensagem->setText(aviso);
    mensagemteclado(aviso, {});
    MENSAGEM2->clear();
    mensagem1->clear();
    mensagem3->clear();
    QPalette p = pgeral->palette();
    p.setColor(QPalette::Window, QColor(0xFF, 0x00, 0x00));
    pgeral->setPalette(p);
    QApplication::beep();
    tcodigo->clear();
    tcodigo->setFocus();
}

void Tfbalcora1::abrepreco(const QString &aviso, const QString &legenda, int decimais)
{
    MENSAGEM2->setText(aviso);
    mensagemteclado(aviso, {});
    lvolume->setText(legenda);
    tprecovenda->setDecimais(decimais);
    tprecovenda->show();
    // The code is kept because tprecovendaExit writes it back into the code field, from where the
    // item's entry is taken up again.
    codigoquevemdopreco = tcodigo->text();
    alinhacampo();
    pegaqtde = true;
    tprecovenda->setFocus();
}

// ---- preparing a found item ----

void Tfbalcora1::preparaitem()
{
    // With a quote being loaded, the discount window and the weighing are left out, as is the
    // price box for an item that merely has no price.
    const bool orcamento = geral->carregaorcamentopdv;
    // The column's sense is the reverse of its name: "TRUE" marks a product that is out of use and
    // may not be sold.
    if (texto(clientprodutos, "ativo").trimmed().toUpper() == QLatin1String("TRUE")) {
        paratudo = true;
        mensagem->setText(QStringLiteral("Produto Desativado"));
        mensagemteclado(mensagem->text(), {});
        MENSAGEM2->clear();
        mensagem1->clear();
        mensagem3->clear();
        tcodigo->clear();
        tcodigo->setFocus();
        return;
    }
    for (QLabel *l : {mensagem1, MENSAGEM2, mensagem3})
        l->show();
    if (orcamento) {
        mensagem->setText(QStringLiteral("Carregando..."));
        mensagemteclado(mensagem->text(), {});
        for (QLabel *l : {mensagem1, MENSAGEM2, mensagem3})
            l->clear();
    } else {
        mensagem->setText(texto(clientprodutos, "descricao") + " " + nomegrade);
        mensagemteclado(mensagem->text(), {});
        const QString conversao = texto(clientprodutos, "unidade_conversao");
        mensagem1->setText(conversao.trimmed().isEmpty() ? texto(clientprodutos, "unidade")
                                                         : conversao);
        MENSAGEM2->setText(texto(clientprodutos, "marca"));
    }
    // The price sources run from weakest to strongest, each overwriting the last: sale price,
    // chosen table, seller's table, promotion, typed price, then discounts. A price that rounds to
    // 0,00 is not written, so the field keeps what it holds; that is how a price typed for an
    // unpriced product survives when the code is entered again.
    if (const Money pdv = valor(clientprodutos, "prvendapdv"); !pdv.rounded(2).isZero())
        tprecovenda->setValue(pdv);
    if (!tprecotabela.isZero()) {
        tprecovenda->setValue(tprecotabela);
        // Used once: left in place, it would price the next product too.
        tprecotabela = Money();
    }
    if (parametroligado(geral->clientparam3, "param209")) mostrafoto(1);
    const QString produto = texto(clientprodutos, "codigo");
    // The seller's own table replaces the one chosen for the product, but only when it has a price
    // above zero for it; otherwise tabelafixavendedor goes back to 0 and the price stands.
    if (tvendedor > 0 && parametroligado(geral->clientparam2, "PARAM153")) {
        try {
            sqldiversos.open("select coalesce(codigotabela,0) as codigotabela from vendedor where "
                             "codigo=" +
                             QString::number(tvendedor));
            const int tabela =
                sqldiversos.isEmpty() ? 0 : sqldiversos.fieldByName("codigotabela").asInteger();
            if (tabela > 0) {
                tabelafixavendedor = tabela;
                Dataset &outros = geral->clientoutrosp;
                outros.open(
                    "Select coalesce(prvenda,0) as prvenda from outrosp where codigoproduto=" +
                    quoted(produto) + " and codigotabela=" + QString::number(tabela));
                if (!outros.isEmpty() && valor(outros, "prvenda") > Money())
                    tprecovenda->setValue(valor(outros, "prvenda"));
                else
                    tabelafixavendedor = 0;
            }
        } catch (const std::exception &e) {
            erro("Erro ao carregar a tabela de preços do vendedor: " + textoerro(e));
        }
    }
    if (const Money promocao = valor(clientprodutos, "vrpromocao"); !promocao.isZero()) {
        const Money quantidadepromocao = valor(clientprodutos, "quantidadepromocao");
        bool ativa = false;
        if (promocaoativa()) {
            ativa = true;
            if (quantidadepromocao.isZero()) tprecovenda->setValue(promocao);
        }
        // A promotion by quantity holds whatever its dates say.
        if (!ativa && quantidadepromocao > Money()) ativa = true;
        // With a minimum quantity the promotional price needs that quantity in this one item: for
        // a minimum of 6, an item of 5 keeps its price and one of 6 gets the promotion.
        if (ativa && quantidadepromocao > Money() && tquantidade->value() >= quantidadepromocao)
            tprecovenda->setValue(promocao);
    }
    const bool precodigitado = parametroligado(geral->clientparam2, "PARAM201");
    if (!tprecodigitado.isZero() && precodigitado) {
        tprecovenda->setValue(tprecodigitado);
        tprecodigitado = Money();
    }
    // Taken after the promotion and the typed price but before the discounts below, so it holds
    // the price they start from.
    tprvendaoriginal = tprecovenda->value();
    // A discount typed ahead of the product (antesproduto) takes the place of this window, so an
    // item does not get both.
    if (!geral->antesproduto && !orcamento &&
        texto(clientprodutos, "abredesconto") == QLatin1String("SIM")) {
        movimentacao = QStringLiteral("ABREDESCONTO");
        auto desconto = std::make_unique<Tfdespdv>();
        desconto->precopdv = tprecovenda->value();
        desconto->descontomaximopdv = valor(clientprodutos, "descontomaximo");
        desconto->item = {true, texto(clientprodutos, "descricao"), tcodigo->text(),
                          tprecovenda->value()};
        mostramodal(*desconto);
        precofinal = desconto->precofinal;
        // Zero means that the window gave no new price, and the item keeps the one it had.
        if (!precofinal.isZero()) {
            tprecovenda->setValue(precofinal);
            precofinal = Money();
        }
    }
    // A product without a maximum discount takes no discount typed ahead, and one with a
    // maximum takes no more than it: the operator is told either way, never charged the full
    // price in silence.
    if (geral->antesproduto) {
        const Money maximo = valor(clientprodutos, "descontomaximo");
        if (percentualdesconto > maximo) {
            const QString pedido = percentualdesconto.format(2, true) + "%";
            if (maximo > Money())
                aviso("O desconto máximo deste produto é de " + maximo.format(2, true) +
                      "%: o desconto de " + pedido + " foi reduzido a ele");
            else
                aviso("Este produto não aceita desconto: o desconto de " + pedido +
                      " não foi aplicado");
            // After this the percentage is within the product's maximum: 10% asked with a maximum
            // of 5 becomes 5, and a price of 20,00 goes to 19,00. With a maximum of 0 the step
            // below is skipped.
            percentualdesconto = maximo;
        }
        if (percentualdesconto > Money()) {
            const Money preco = tprecovenda->value();
            precofinal = preco - preco * percentualdesconto / Money(100);
            tprecovenda->setValue(precofinal);
            precofinal = Money();
        }
        // The discount typed ahead is for one product only; the next is charged in full unless it
        // is asked for again.
        geral->antesproduto = false;
    }
    if (parametroligado(geral->clientparam2, "PARAM71") &&
        texto(clientprodutos, "digitanserie").toUpper() == QLatin1String("SIM")) {
        // Emptied first, so that a window closed without a number, or one that fails to open, does
        // not give this item the serial number of an earlier one.
        geral->nserieproduto.clear();
        if (Tfbalcora *inicio = formularioinicial(); inicio && inicio->TEVFOCUS)
            inicio->TEVFOCUS->setCor(QColor(0xFF, 0xFF, 0x80));
        try {
            Tfserie serie(this);
            mostramodal(serie);
        } catch (const std::exception &) {
            erro(QStringLiteral("Erro ao tentar exibir os nr. de serie!!"));
        }
        mudancadecor();
        tnserieproduto = geral->nserieproduto;
    }
    // Asks for the price when there is none, or for each item under PARAM201. DIGITAPRECO already
    // set means that the price has just been typed and the item is on its second pass; without
    // that test PARAM201 would open the box again without end.
    if ((!orcamento && tprecovenda->value().isZero()) ||
        (acompanha != QLatin1String("DIGITAPRECO") && precodigitado)) {
        acompanha = QStringLiteral("DIGITAPRECO");
        abrepreco(QStringLiteral("Digite o Preço"), QStringLiteral("Preço"), numdecimais);
        return;
    }
    if (!orcamento) mensagem3->setText(tprecovenda->value().format(numdecimais, true));
    // Either check may end the entry with nothing written: pesagem when it opens the box for a
    // typed weight, limitedevalor when the amount is not authorised. gravapdv must stay last,
    // after price and quantity are settled.
    if (!pesagem()) return;
    if (!limitedevalor()) return;
    gravapdv(1);
}

// Gets the item's weight from the scale or, failing that, from the operator. tentativas carries
// the state between passes: 0 means not weighed yet, and 3 that the weight is being typed in the
// box, so that on the second pass this returns true at once. False means that the box was opened
// and the entry must stop here.
bool Tfbalcora1::pesagem()
{
    QString captura = texto(clientprodutos, "capturabalanca");
    // An item from a scale label already has its quantity, so it is not weighed again unless
    // PARAM184 asks for it.
    if (m_balanca && !parametroligado(geral->clientparam2, "PARAM184"))
        captura = QStringLiteral("NAO");
    if (geral->carregaorcamentopdv || captura != QLatin1String("SIM") || tentativas != 0)
        return true;
    soltateclas();
    MENSAGEM2->setText(QStringLiteral("Captura Peso"));
    const int filizola = IniFile(QStringLiteral("\\DUVELA\\PESO.INI"))
                             .readInteger(QStringLiteral("CFG"), QStringLiteral("Filizola"), 0);
    // With no scale set in the INI file the capture is skipped and the weight is asked for
    // directly.
    if (filizola == 0) tentativas = 3;
    if (tentativas == 0) {
        try {
            for (int vez = 0; vez < 2; ++vez) {
                Tfbalanca balanca;
                balanca.tipo = 1;
                mostramodal(balanca);
                tquantidade->setValue(Money(1));
                if (vez == 1) break;
                if (const Money peso = balanca.tpesoliquido->value(); peso > Money()) {
                    tquantidade->setValue(peso);
                    MENSAGEM2->setText(texto(clientprodutos, "marca"));
                    return true;
                }
                erro(QStringLiteral(
                    "Esse produto está configurado para capturar peso, no entanto não foi "
                    "possível realizar essa captura, verifique a configuração da balança ou tente "
                    "novamente"));
                // Puts the count above the 1 tested below, so a failed capture ends with the
                // weight typed by hand.
                tentativas += 2;
            }
        } catch (const std::exception &) {
            erro(QStringLiteral("Erro ao CAPTURAR PESO"));
            tentativas = 3;
        }
    }
    if (tentativas > 1) {
        tentativas = 3;
        abrepreco(QStringLiteral("Digite o Peso"), QStringLiteral("Peso"), 3);
        // abrepreco opens the box with the item's price still in it. It must be cleared before
        // zeropeso, which starts a weight in KG at "0,".
        tprecovenda->setValue(Money());
        zeropeso();
        return false;
    }
    return true;
}

void Tfbalcora1::zeropeso()
{
    // A weight in kilograms starts as "0," so that the operator types the grams.
    if (texto(clientprodutos, "unidade").trimmed() == QLatin1String("KG"))
        tprecovenda->continuade(QStringLiteral("0,"));
}

bool Tfbalcora1::limitedevalor()
{
    const Money limite = limitevalor();
    // Cut to two places, not rounded: 3,333 times 3 is 9,999 and counts as 9,99. An amount equal
    // to the limit passes.
    const Money total = trunca(2, tprecovenda->value() * tquantidade->value());
    if (total <= limite) return true;
    erro("Valor muito alto! Ultrapassa o limite de " + limite.format(2, true) +
         "\rVocê vai precisar de liberação do Gerente");
    if (validasenha(QStringLiteral("item acima do limite de valor"))) return true;
    erro(operacaonaovalidada());
    // A refusal drops the quantity and the box's state along with the item, so that the next
    // product does not inherit them.
    tquantidade->setValue(Money(1));
    acompanha.clear();
    pegaqtde = false;
    tcodigo->clear();
    tcodigo->setFocus();
    return false;
}

// ---- the volume box: quantity, price and weight ----

void Tfbalcora1::alinhacampo()
{
    // Payment and price boxes share the place of VOLUME and are raised above it; each keeps its
    // own height when that is the larger.
    for (TEvNumEdit *campo : {tcodigopagamento, tprecovenda}) {
        campo->setGeometry(VOLUME->x(), VOLUME->y(), VOLUME->width(),
                           std::max(campo->height(), VOLUME->height()));
        campo->raise();
    }
}

void Tfbalcora1::pegaquantidade()
{
    pegaqtde = true;
    tcodigopagamento->hide();
    // Tells tprecovendaExit that the number is a quantity, and keeps lecodigo from taking the
    // focus back while the code field is empty.
    acompanha = QStringLiteral("DIGITAQTDE");
    lvolume->setText(QStringLiteral("Quantidade"));
    tprecovenda->setDecimais(numdecimaisqtde);
    tprecovenda->show();
    alinhacampo();
    tprecovenda->setFocus();
}

void Tfbalcora1::pulaExit()
{
    tcodigo->setText(pula->text());
}

// One box serves three uses, told apart on leaving it: tentativas at 3 means a weight, acompanha
// at DIGITAQTDE a quantity, and anything else a price. A weight or price puts the item's code back
// so that its entry goes on; a quantity waits for the next product.
void Tfbalcora1::tprecovendaExit()
{
    // Read before anything else, because the steps below empty the box and change its decimals.
    const Money digitado = tprecovenda->value();
    // Digits the box had no room for are no weight, price or quantity anybody typed: a code
    // scanned into it, most often. Nothing is taken; the box asks again from 0.
    if (tprecovenda->transbordou()) {
        alinhacampo();
        const QString pedido = lvolume->text().trimmed().toLower();
        erro("Valor não aceito: chegaram mais dígitos do que o campo comporta (um código de "
             "barras lido nele?). Digite " +
             QLatin1String(pedido == QLatin1String("quantidade") ? "a " : "o ") + pedido +
             " novamente");
        mensagemteclado(QStringLiteral("Digite novamente"), {});
        tprecovenda->setFocus();
        tprecovenda->setValue(Money());
        if (tentativas == 3) zeropeso();
        return;
    }
    // Zero is refused for all three uses and the box stays open, so preparaitem cannot be sent
    // back to ask for the same price again and again.
    if (digitado.isZero()) {
        alinhacampo();
        erro(QStringLiteral("Valor inválido"));
        mensagemteclado(QStringLiteral("Valor inválido"), {});
        tprecovenda->setFocus();
        return;
    }
    // The weight is the quantity; the field does not keep it as a price.
    if (tentativas == 3) {
        tquantidade->setValue(digitado);
        tprecovenda->setDecimais(numdecimais);
        tprecovenda->setValue(Money());
    }
    // The code field takes the focus before the box goes, so that it lands nowhere else.
    tcodigo->setFocus();
    tprecovenda->hide();
    tprecovenda->move(176, 126);
    // Must come before the limit check: if the price is refused there, abrepreco takes the code
    // from this field again.
    tcodigo->setText(codigoquevemdopreco);
    if (acompanha.trimmed() == QLatin1String("DIGITAQTDE")) {
        tquantidade->setValue(digitado);
        tprecovenda->setValue(Money());
        lvolume->setText(QStringLiteral("VOLUME"));
        acompanha.clear();
        mensagem->setText(digitado.format(numdecimaisqtde, true) + " X Passe o Produto");
        mensagemteclado(mensagem->text(), {});
        tprecovenda->setDecimais(numdecimais);
        tcodigo->setFocus();
        return;
    }
    const Money limite = limitevalor();
    // Only the unit price is judged here, so one that is too high is stopped before the item goes
    // on; limitedevalor later judges price times quantity.
    if (limite < digitado && acompanha == QLatin1String("DIGITAPRECO")) {
        erro("Valor muito alto! Ultrapassa o limite de " + limite.format(2, true) +
             "\rVocê vai precisar de liberação do Gerente");
        if (!validasenha(QStringLiteral("preço acima do limite de valor"))) {
            erro(operacaonaovalidada());
            MouseShowCursor(0);
            // The refused price is cleared and the box opened again for the same item, so the
            // operator can type another without entering the code anew.
            tprecovenda->setValue(Money());
            // at the top of the volume box, which holds it, until it is aligned
            tprecovenda->move(16, pvolume->rect().top() + 4);
            acompanha = QStringLiteral("DIGITAPRECO");
            abrepreco(QStringLiteral("Digite o Preço"), QStringLiteral("Preço"), numdecimais);
            return;
        }
    }
    // Under PARAM201 the product may have a price of its own, which preparaitem would write over
    // the typed one on the second pass. Kept apart, the typed price is put back there after the
    // other sources.
    if (acompanha == QLatin1String("DIGITAPRECO") &&
        parametroligado(geral->clientparam2, "PARAM201"))
        tprecodigitado = digitado;
    lvolume->setText(QStringLiteral("VOLUME"));
    tcodigo->setFocus();
    enterfila();
}
