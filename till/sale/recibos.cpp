/*
 * Builds the text lines of a sale's receipt and sends them to a printer library or to a path or
 * port. imprimec is the widest entry: it hands over to a caller's own print routine, to the short
 * 66-column layout or to the full 42-column one. Both layouts read the shared datasets of `geral`
 * through the same helpers, and the mode text decides whether the recorded sale or the open one is
 * read. For a recorded sale they also write its totals back into the caller's TelaRecibo.
 * cupomnaofiscal stands apart: it queries a sale by number and returns lines and totals without
 * printing.
 */
#include "recibos.h"

#include "configuracao.h"
#include "core/dataset.h"
#include "core/dispositivos.h"
#include "core/erros.h"
#include "core/gravacao.h"
#include "core/mensagens.h"
#include "core/parametros.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "gaveta.h"
#include "platform/printer/bibliotecaimpressora.h"
#include "platform/printer/saidaimpressora.h"

#include <QRegularExpression>
#include <QTime>
#include <functional>
#include <memory>
#include <vector>

namespace {

// ---- settings and rows ----

// A recorded sale's header amount; zero without a header row.
Money cabecalho(const char *campo)
{
    const Dataset &fec = geral->clientfecsaidas;
    return temlinha(fec) ? fec.fieldByName(QLatin1String(campo)).asMoney() : Money();
}

// The comparison is exact and case-sensitive; a mode with other text is treated as the open sale.
bool registrada(const QString &modo)
{
    return modo == QLatin1String("SAIDAS");
}

QString agora()
{
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
}

// ---- columns ----

QString tracos(int n)
{
    return replica(n, QStringLiteral("-"));
}

// Blanks appended, then cut to the width.
QString pad(const QString &texto, int largura)
{
    // The last argument makes leftJustified cut as well as fill, so a long text cannot push the
    // columns to its right.
    return texto.leftJustified(largura, u' ', true);
}

// Leading blanks, keeping the last characters.
QString alinhadireita(const QString &texto, int largura)
{
    // A full width of blanks goes in front first, so there are enough characters to take from the
    // end: "Troco(=)" in 26 columns gets 18 blanks before it.
    return direita(espacos(largura) + texto, largura);
}

// A figure right-aligned in its columns. Cutting its front would print another amount: a
// figure too long for them drops its thousands dots and, still too long, takes the columns
// it needs.
QString figura(Money valor, int casas, int largura)
{
    // Amounts of two decimals are rounded to money first; other figures go to format as they are.
    // At width 8, 1.234,56 fits, 12.345,67 needs nine columns and becomes 12345,67, and 123.456,78
    // becomes 123456,78 and takes nine, moving the rest of its line by one.
    const Money v = casas == 2 ? arredondamoeda(valor) : valor;
    QString texto = v.format(casas, true);
    if (texto.size() > largura) texto = v.format(casas, false);
    if (texto.size() >= largura) return texto;
    return espacos(largura - int(texto.size())) + texto;
}

QString valor(Money v, int largura)
{
    return figura(v, 2, largura);
}

// Three decimals. In the nine columns the layouts give it, 1.234,500 just fits and 10.000,000
// becomes 10000,000.
QString quantidade(Money v, int largura)
{
    return figura(v, 3, largura);
}

// The memo's text: every line ended by CR LF.
QString textomemo(const QStringList &linhas)
{
    // The last line gets its CR LF too, so the extra CR LF that callers append prints as one blank
    // line.
    QString texto;
    for (const QString &l : linhas)
        texto += l + QStringLiteral("\r\n");
    return texto;
}

// Wraps at blanks so that no line passes the width; a word longer than the width stands
// alone on its line. The text's own line breaks stay.
QStringList quebra(const QString &texto, int largura)
{
    // The pair CR LF must come first among the alternatives; otherwise each pair would count as
    // two breaks and leave an empty line between paragraphs.
    static const QRegularExpression fimdelinha(QStringLiteral("\r\n|\r|\n"));
    QStringList linhas;
    for (const QString &paragrafo : texto.split(fimdelinha)) {
        QString linha;
        // A flag, not a test for an empty line, marks the first word: splitting at single blanks
        // yields empty words for leading or doubled blanks, and these have to be joined back to
        // keep the text's spacing.
        bool primeira = true;
        for (const QString &palavra : paragrafo.split(u' ')) {
            if (primeira) {
                linha = palavra;
                primeira = false;
            } else if (linha.size() + 1 + palavra.size() <= largura) {
                // The 1 counts the joining blank. At width 42, a line of 30 characters takes a
                // word of 11 (30 + 1 + 11 = 42), while one of 12 starts the next line.
                linha += u' ' + palavra;
            } else {
                linhas << linha;
                linha = palavra;
            }
        }
        // Runs for empty paragraphs too, so blank lines in the text survive and an empty text
        // still yields one empty line.
        linhas << linha;
    }
    return linhas;
}

// ---- pieces both layouts share ----

// The header text of the settings and the service ticket.
void cabecalhovenda(QStringList &l, const TelaRecibo &tela)
{
    const QString cabvenda = param("cabvenda");
    if (!cabvenda.trimmed().isEmpty()) l << completaespacos(cabvenda, 40);
    // Zero means that there is no ticket, and the three lines are left out.
    if (tela.senhaatendimento != 0)
        l << QStringLiteral(" ") << "S E N H A:  " + QString::number(tela.senhaatendimento)
          << QStringLiteral(" ");
}

// "123 Maria aparecida": the code, the name's first letter as stored and the next twenty in
// lower case.
QString vendedor(int codigo, const QString &nome)
{
    return QString::number(codigo) + " " + nome.left(1) + nome.mid(1, 20).toLower();
}

// The seller recorded with the sale replaces the screen's, when the sale is on record.
void vendedorregistrado(int numero, int &codigo, QString &nome)
{
    // Both values come in as the screen's and are replaced only once the sale's row is found. A
    // failed query must not stop the receipt, so the exception ends here.
    try {
        Dataset q(&geral->conexao);
        // The left join keeps the sale's row even when its seller has no entry in `vendedor`; an
        // inner join would return nothing and leave the screen's seller in place.
        q.open(traduzsql("select vendedor,vendedor.nome as nome from fec_saidas left join "
                         "vendedor on vendedor.codigo=fec_saidas.vendedor  where "
                         "fec_saidas.numero=" +
                         QString::number(numero)));
        if (q.isEmpty()) return;
        codigo = q.fieldByName(QStringLiteral("vendedor")).asInteger();
        nome = q.fieldByName(QStringLiteral("nome")).asString();
    } catch (const std::exception &) {
        // The screen's seller stands.
    }
}

// Either a document number or a name other than CONSUMIDOR identifies the buyer. A name alone
// still prints the CPF/CNPJ label, with nothing after it, and the comparison with CONSUMIDOR is
// case-sensitive.
void cliente(QStringList &l, const TelaRecibo &tela)
{
    if (!tela.cpfgeral.trimmed().isEmpty() ||
        (!tela.nomecliente.isEmpty() && tela.nomecliente != QLatin1String("CONSUMIDOR"))) {
        l << "CPF/CNPJ: " + tela.cpfgeral;
        if (!tela.nomecliente.trimmed().isEmpty()) l << tela.nomecliente;
    } else {
        l << QStringLiteral("Nome: CONSUMIDOR");
    }
    if (!tela.enderecocliente.trimmed().isEmpty()) l << tela.enderecocliente;
    // One of the two is enough for the line, which then shows the separator with a blank side.
    if (!(tela.cidadecliente + tela.bairrocliente).trimmed().isEmpty())
        l << tela.cidadecliente + " - " + tela.bairrocliente;
    if (!tela.telefonecliente.trimmed().isEmpty()) l << "Fone: " + tela.telefonecliente.trimmed();
}

// One item in a shape common to both sources. The recorded and the open sale name their fields
// differently, and itens maps them here so that the layouts need not know which one they print.
struct Item
{
    QString codigo, referencia, descricao, marca, unidade;
    Money quantidade, preco, total;
};

// Runs one query per call, so itens calls it just for a layout that prints the reference. A
// product that is not found gives an empty text.
QString referenciaproduto(const Campo &codorigem)
{
    Dataset q(&geral->conexao);
    q.open(traduzsql("select referencia from produtos where produtos.codigo=" +
                     quoted(codorigem.asString())));
    return q.isEmpty() ? QString() : q.fieldByName(QStringLiteral("referencia")).asString();
}

// The sale's items in order. An item of a recorded sale that cannot be read is told and
// passed over, so that the others still print.
void itens(bool saidas, bool comreferencia, const std::function<void(const Item &)> &linha)
{
    const auto campo = [](const Dataset &d, const char *nome) {
        return d.fieldByName(QLatin1String(nome));
    };
    if (saidas) {
        Dataset &s = geral->cliensaidas;
        // A dataset that is not open means no items, not an error; the receipt goes on with its
        // totals.
        if (!s.active()) return;
        for (s.first(); !s.eof(); s.next()) {
            // The guard sits inside the loop so that one bad row costs only itself. It covers the
            // callback as well, so a failure while formatting the item is reported the same way.
            try {
                Item i;
                i.codigo = campo(s, "codigo_produto").asString();
                // The reference is optional in this dataset; without the column the item keeps an
                // empty one.
                if (s.hasField(QStringLiteral("referencia")))
                    i.referencia = campo(s, "referencia").asString();
                i.descricao = campo(s, "descricao").asString();
                i.marca = campo(s, "marca").asString();
                i.unidade = campo(s, "unidade").asString();
                i.quantidade = campo(s, "quantidade").asMoney();
                i.preco = campo(s, "preco_venda").asMoney();
                i.total = campo(s, "totalitem").asMoney();
                linha(i);
            } catch (const std::exception &e) {
                erro("Erro ao imprimir: " + textoerro(e));
            }
        }
        return;
    }
    Dataset &p = geral->clipdv;
    if (!p.active()) return;
    // This loop moves the cursor of the shared dataset and leaves it at the end. Unlike the
    // recorded sale's loop, it lets an exception through to the caller, which ends the receipt.
    for (p.first(); !p.eof(); p.next()) {
        Item i;
        i.codigo = campo(p, "codigoproduto").asString();
        if (comreferencia) i.referencia = referenciaproduto(campo(p, "codorigem"));
        i.descricao = campo(p, "descricao").asString();
        i.marca = campo(p, "marca").asString();
        i.unidade = campo(p, "unidade").asString();
        i.quantidade = campo(p, "quantidade").asMoney();
        i.preco = campo(p, "precovenda").asMoney();
        i.total = campo(p, "totalitem").asMoney();
        linha(i);
    }
}

struct Pagamento
{
    QString nome;
    Money valor;
};

// The payment lines: the open sale's with a payment method on file, by its kind; the
// recorded sale's by the name recorded.
std::vector<Pagamento> pagamentos(bool saidas)
{
    std::vector<Pagamento> lista;
    if (saidas) {
        // These rows must already be loaded for the sale being printed; nothing here selects them
        // by number.
        Dataset &t = geral->clitipovend;
        if (!t.active()) return lista;
        for (t.first(); !t.eof(); t.next())
            lista.push_back({t.fieldByName(QStringLiteral("nometipo")).asString().trimmed(),
                             t.fieldByName(QStringLiteral("valorpago")).asMoney()});
        return lista;
    }
    // The query has no filter by sale: the whole of `formaspdv` is taken as the open sale's
    // payments, in the order of `tef`. A null amount counts as zero.
    Dataset linhas(&geral->conexao);
    linhas.open(traduzsql(QStringLiteral("select coalesce(valor,0) as valor,forma,nome,"
                                         "confirmado,tef from formaspdv order by tef")));
    Dataset forma(&geral->conexao);
    for (linhas.first(); !linhas.eof(); linhas.next()) {
        forma.open(
            traduzsql("select * from formas where codigo=" +
                      QString::number(linhas.fieldByName(QStringLiteral("forma")).asInteger())));
        // A skipped row is also missing from the sum that the layouts make of this list, and so
        // from the total paid.
        if (forma.isEmpty()) continue;
        // The label is the method's `tipo` from `formas`, not the `nome` held in the payment row.
        lista.push_back({forma.fieldByName(QStringLiteral("tipo")).asString().trimmed(),
                         linhas.fieldByName(QStringLiteral("valor")).asMoney()});
    }
    return lista;
}

// A recorded sale's receipt shows its own discount, surcharge and change, whatever the
// screen held before.
void copiatotais(TelaRecibo &tela)
{
    // Overwrites the caller's fields, and has to run before the layouts test the surcharge and
    // discount, or the screen's old values would decide which lines appear.
    tela.tdesconto = cabecalho("desconto");
    tela.tacrescimo = cabecalho("acrescimo");
    tela.totaltroco = cabecalho("troco");
    // The amount paid is rebuilt from what was due plus the change: 95,00 to pay and 5,00 of
    // change give 100,00.
    tela.totalpago = tela.totaltroco + cabecalho("totalpagar");
}

// What was paid beyond the amount to pay, as the sale named it: the buyer's store credit, the
// voucher and the change handed over. A recorded sale keeps its change with the voucher in it
// and the credit apart from both; the open sale's screen says what it showed.
struct Sobra
{
    // The three parts do not overlap, so each can be printed on its own line without counting
    // money twice.
    Money credito, vale, troco;
};

Sobra sobra(bool saidas, const TelaRecibo &tela, Money pago)
{
    // Example for a recorded sale: 80,00 to pay, 100,00 paid, change of 15,00 with a voucher of
    // 10,00 in it. The voucher is 10,00, the change handed over 15 - 10 = 5,00 and the credit 100
    // - 80 - 15 = 5,00, together the 20,00 paid in excess.
    Sobra s;
    if (saidas) {
        const Dataset &fec = geral->clientfecsaidas;
        s.vale = temlinha(fec) && fec.hasField(QStringLiteral("contravale"))
                     ? cabecalho("contravale")
                     : Money();
        s.troco = cabecalho("troco") - s.vale;
        // Subtracts the whole recorded change, voucher included, not s.troco. Without payment
        // lines there is nothing to derive a credit from, and it stays zero instead of going
        // negative.
        if (pago > Money()) s.credito = pago - cabecalho("totalpagar") - cabecalho("troco");
    } else {
        s.credito = tela.creditotroco;
        s.vale = tela.contravale;
        // On the screen the change holds all three parts: 20,00 with 5,00 of credit and 10,00 of
        // voucher leaves 5,00 in cash.
        s.troco = tela.totaltroco - s.credito - s.vale;
    }
    return s;
}

// The lines of what was paid beyond the amount, its labels ending at column `rotulo`.
void linhassobra(QStringList &l, const Sobra &s, int rotulo)
{
    // The array fixes the printing order. Parts that are zero or negative get no line.
    const std::pair<const char *, Money> linhas[] = {
        {"Credito do cliente(=)", s.credito}, {"Contra-vale(=)", s.vale}, {"Troco(=)", s.troco}};
    for (const auto &[nome, v] : linhas)
        if (v > Money())
            l << alinhadireita(QString::fromLatin1(nome), rotulo) + ": " + valor(v, 14);
}

// Adds freight, IPI and ICMS to the surcharge, so the receipt shows them as one figure: 5,00 of
// surcharge and 10,00 of freight print as 15,00.
Money acrescimo(const TelaRecibo &tela)
{
    return tela.tacrescimo + tela.tgeralfrete + tela.tgeralipi + tela.tgeralicms;
}

void observacao(QStringList &l, const TelaRecibo &tela)
{
    // The test does not trim, so a text made of blanks still prints its heading and rule.
    if (tela.observacao.isEmpty()) return;
    // The label takes 12 of the first line's 42 columns, leaving 30 for the text. The width is 42
    // in the wide layout too.
    l << quebra("OBSERVACAO: " + tela.observacao, 42) << tracos(42);
}

// ---- output ----

// Where the receipt goes: a model of the library's printers, or text to a path or port.
struct Alvo
{
    // The raw setting or port name; abrecaminho turns it into a device before opening.
    QString caminho;
    // Holds the network setting when there is one, since that setting may name either a path or a
    // library model; empty when the port setting is used.
    QString modelo;
    bool biblioteca() const { return modeloimpressoranaofiscal(modelo); }
};

// The network setting comes before the port setting, and LPT1 stands in when both are blank. The
// path keeps the setting as written, while the model is trimmed for comparison.
Alvo alvoimpressao()
{
    const QString rede = param("caminhoredeorcamento");
    if (!rede.trimmed().isEmpty()) return {rede, rede.trimmed()};
    QString porta = param("PORTAORCAMENTO").trimmed();
    if (porta.isEmpty()) porta = QStringLiteral("LPT1");
    return {porta, {}};
}

// A failure to open reaches the caller as an exception, which both print routines turn into the
// message that the printer is off or out of the network.
std::unique_ptr<SaidaImpressora> abrecaminho(const Alvo &alvo)
{
    return abresaida(destinoimpressora(portadispositivo(alvo.caminho)));
}

// Takes ownership of the output and closes it before returning. imprimec depends on this order,
// because its paper cut then goes to the same path on its own.
void escreve(std::unique_ptr<SaidaImpressora> saida, const QString &texto)
{
    saida->escreve(textoimpressora(texto));
    saida->fecha();
}

// The paper cut of a text printer, in the two command sets the stores' printers take.
void cortatexto(const QString &caminho)
{
    // The second command set is tried only when the first returns false; an exception from the
    // first skips it.
    try {
        if (!cortapapel(QStringLiteral("DARUMA"), caminho))
            cortapapel(QStringLiteral("BEMATECH"), caminho);
    } catch (const std::exception &) {
        // A printer without a knife: the operator tears the paper.
    }
}

// The library's printer must have been opened by the caller. The cut follows the text directly, so
// each call yields a separate slip.
void imprimebiblioteca(const QStringList &linhas, int tipoletra)
{
    FormataTX(textomemo(linhas) + QStringLiteral("\r\n"), tipoletra, 0, 0, 0, 0);
    guilhotina();
}

bool personalizado()
{
    // Both settings are needed. toInt gives 0 for text that is not a number, so such a value
    // counts as no report chosen.
    return param3("modeloorcamentofrentecaixa").toUpper() == QLatin1String("02 - PERSONALIZADO") &&
           param3("nrelfrentecaixa").toInt() > 0;
}

bool minimizado()
{
    // Only the first two characters after trimming count, so the description after the "12" can
    // change freely.
    const QString modelo = param("modeloorcamento").trimmed();
    return !modelo.isEmpty() && modelo.left(2) == QLatin1String("12");
}

} // namespace

// Returns the lines without printing them. `geral` must exist, as it is used here without a test;
// imprimec checks it first. The caller's `tela` is changed when the sale is a recorded one.
QStringList linhasrecibo(const QString &modo, TelaRecibo &tela)
{
    const bool saidas = registrada(modo);
    const Dataset &fec = geral->clientfecsaidas;
    // Today, the current time and the screen's number are the starting values. A recorded header
    // with a positive number replaces all three, so a reprint bears the sale's own date and time.
    QDate data = geral->datahoje;
    QString hora = agora();
    int numero = tela.tnum;
    if (saidas && temlinha(fec) && fec.fieldByName(QStringLiteral("numero")).asInteger() > 0) {
        data = fec.fieldByName(QStringLiteral("data")).asDate();
        hora = fec.fieldByName(QStringLiteral("hora")).asString();
        numero = fec.fieldByName(QStringLiteral("numero")).asInteger();
    }

    QStringList l;
    // The store and the moment
    l << QStringLiteral(" ") << esquerda(dadoloja("nome"), 39) << esquerda(dadoloja("endereco"), 39)
      << esquerda(dadoloja("cidade"), 20) + "  Bairro: " + dadoloja("bairro")
      << "CEP: " + dadoloja("cep") + " - " + dadoloja("uf") + "  Fone: " + dadoloja("fone")
      << tracos(42) << dataextenso(data) << "Hora: " + hora
      << QStringLiteral("            SEM VALOR FISCAL");
    cabecalhovenda(l, tela);
    // Copies are passed on, so the lookup can replace the seller on paper without touching the one
    // in `tela`.
    int codvendedor = tela.tvendedor;
    QString nomevendedor = tela.tnomevendedor;
    vendedorregistrado(numero, codvendedor, nomevendedor);
    l << tracos(42)
      << "Nr: " + QString::number(numero) + " Vend: " + vendedor(codvendedor, nomevendedor);
    cliente(l, tela);
    l << tracos(42) << QStringLiteral("Codigo    Descricao                Referen")
      << QStringLiteral("Marca        Qtde  UN   Pr.Unit   Vr.Total") << tracos(42);
    // Each item takes two lines that fill the 42 columns: 9 + 1 + 20 + 1 + 11 for the first and 7
    // + 1 + 9 + 2 + 3 + 1 + 8 + 1 + 10 for the second. A change to one width must be matched in
    // the headings above.
    itens(saidas, true, [&l](const Item &i) {
        l << pad(i.codigo, 9) + " " + pad(i.descricao, 20) + " " + esquerda(i.referencia, 11);
        l << pad(i.marca, 7) + " " + quantidade(i.quantidade, 9) + "  " + pad(i.unidade, 3) + " " +
                 valor(i.preco, 8) + " " + valor(i.total, 10);
    });
    l << tracos(42);
    // The labels of the totals take 28 columns and the figures 14, which makes 42. The recorded
    // subtotal is read from the header because copiatotais does not bring it into `tela`.
    l << "                 SUB-TOTAL: " +
             valor(saidas ? cabecalho("subtotal") : tela.tsubtotal, 14);
    if (saidas) copiatotais(tela);
    if (!tela.tacrescimo.isZero()) l << "             (+) Acrescimo: " + valor(acrescimo(tela), 14);
    if (!tela.tdesconto.isZero()) l << "              (-) Desconto: " + valor(tela.tdesconto, 14);
    if (!saidas) l << "             Total a pagar: " + valor(tela.totalapagar, 14);
    Money pago;
    const auto formas = pagamentos(saidas);
    for (const Pagamento &p : formas) {
        // The name is cut from its front when longer than 26 characters, so the colon stays in its
        // column: 26 + 2 + 14 = 42.
        l << alinhadireita(p.nome, 26) + ": " + valor(p.valor, 14);
        pago += p.valor;
    }
    // What the payment lines add up to, once there are several of them.
    if (formas.size() > 1) l << "             Total Pago(=): " + valor(pago, 14);
    linhassobra(l, sobra(saidas, tela, pago), 26);
    l << tracos(42);
    Dataset &receber = geral->clientreceber;
    if (temlinha(receber)) {
        l << QStringLiteral(" ") << QStringLiteral("Demonstrativo de Títulos ");
        Money financiado;
        int n = 0;
        for (receber.first(); !receber.eof(); receber.next()) {
            const Money parcela = receber.fieldByName(QStringLiteral("valor_a_receber")).asMoney();
            const QDate vencimento = receber.fieldByName(QStringLiteral("dt_vencimento")).asDate();
            // The added blanks with the cut act as padding: instalment 1 becomes "1 " and 10 stays
            // "10"; a date of eight characters is filled to ten, and one of ten stays whole.
            l << esquerda(QString::number(++n) + " ", 2) + "    " +
                     esquerda(datadmy(vencimento) + "  ", 10) + valor(parcela, 12);
            financiado += parcela;
        }
        // The instalments are summed unrounded, and rounding is applied once, to the total.
        l << QStringLiteral(" ") << "Valor Financiado: " + arredondamoeda(financiado).format(2)
          << QStringLiteral(" ");
    }
    observacao(l, tela);
    for (const char *campo :
         {"procon", "informacoes1", "informacoes2", "informacoes3", "informacoes4"}) {
        // The store's closing texts are cut at 42 columns, not wrapped, and blank ones leave no
        // gap.
        const QString texto = dadoloja(campo);
        if (!texto.trimmed().isEmpty()) l << esquerda(texto, 42);
    }
    // The paper clears the printer's knife
    for (int i = 0; i < 9; ++i)
        l << QStringLiteral(" ");
    return l;
}

// The one-line-per-item variant, 66 columns wide. Unlike linhasrecibo, it takes the date, time,
// number and seller from the current moment and the screen in both modes. It too rewrites the
// totals in `tela` for a recorded sale.
QStringList linhasminimizado(const QString &modo, TelaRecibo &tela)
{
    const bool saidas = registrada(modo);
    QStringList l;
    l << QStringLiteral(" ") << esquerda(dadoloja("nome"), 50) << "Fone: " + dadoloja("fone")
      << tracos(66) << dataextenso(geral->datahoje) + "    Hora: " + agora()
      << QStringLiteral("                        SEM VALOR FISCAL");
    cabecalhovenda(l, tela);
    l << tracos(66)
      << "Nr: " + QString::number(tela.tnum) +
             " Vend: " + vendedor(tela.tvendedor, tela.tnomevendedor);
    cliente(l, tela);
    l << tracos(66)
      << QStringLiteral("Codigo     Descricao                 Qtde  UN   Pr.Unit   Vr.Total")
      << tracos(66);
    // Passing false spares the product query per item, since this layout has no reference column.
    // The parts add up to 10 + 1 + 20 + 1 + 9 + 2 + 3 + 1 + 8 + 1 + 10 = 66.
    itens(saidas, false, [&l](const Item &i) {
        l << pad(i.codigo, 10) + " " + pad(i.descricao, 20) + " " + quantidade(i.quantidade, 9) +
                 "  " + pad(i.unidade, 3) + " " + valor(i.preco, 8) + " " + valor(i.total, 10);
    });
    l << tracos(66);
    if (saidas) {
        l << "                                             Total: " +
                 valor(cabecalho("subtotal"), 14);
        copiatotais(tela);
    } else if (tela.tsubtotal != tela.totalapagar) {
        // Shown only when it differs from the amount to pay; with both at 100,00 the line would
        // just repeat the next total.
        l << "                                          Subtotal: " + valor(tela.tsubtotal, 14);
    }
    if (!tela.tacrescimo.isZero())
        l << "                                     (+) Acrescimo: " + valor(acrescimo(tela), 14);
    if (!tela.tdesconto.isZero())
        l << "                                      (-) Desconto: " + valor(tela.tdesconto, 14);
    // The recorded sale's lines end at column 42, as the stores know them
    if (!saidas)
        l << "                                     Total a pagar: " + valor(tela.totalapagar, 14);
    Money pago;
    const auto formas = pagamentos(saidas);
    for (const Pagamento &p : formas) {
        // With 26 the line ends at 26 + 2 + 14 = 42, with 50 at 66.
        l << alinhadireita(p.nome, saidas ? 26 : 50) + ": " + valor(p.valor, 14);
        pago += p.valor;
    }
    if (formas.size() > 1)
        l << "                                     Total Pago(=): " + valor(pago, 14);
    linhassobra(l, sobra(saidas, tela, pago), 50);
    l << tracos(66);
    observacao(l, tela);
    for (const char *campo : {"informacoes1", "informacoes2", "informacoes3", "informacoes4"}) {
        const QString texto = dadoloja(campo);
        if (!texto.trimmed().isEmpty()) l << esquerda(texto, 42);
    }
    return l;
}

// Chooses and opens its own output, so it can be called without imprimec. Exceptions from building
// or writing the lines pass to the caller.
void imprimeminimizado(const QString &modo, TelaRecibo &tela)
{
    if (!geral) return;
    const Alvo alvo = alvoimpressao();
    std::unique_ptr<SaidaImpressora> saida;
    if (alvo.biblioteca()) {
        if (!abreimpressoranaofiscal())
            mensagem(QStringLiteral("Erro!"),
                     QStringLiteral("Erro de conexão com impressora não fiscal"), QString());
    } else {
        try {
            // Opened before the lines are built, so an unreachable printer ends the run before the
            // totals in `tela` are touched.
            saida = abrecaminho(alvo);
        } catch (const std::exception &) {
            erro(QStringLiteral("Impressora desligada ou fora da rede"));
            return;
        }
    }
    const QStringList linhas = linhasminimizado(modo, tela);
    // `saida` is set only on the path branch. Text output ends here with the receipt alone; the
    // extra slips below belong to the library's printers.
    if (saida) {
        escreve(std::move(saida), textomemo(linhas) + QStringLiteral("\r\n"));
        return;
    }
    imprimebiblioteca(linhas, 1);
    // A memo of two lines or fewer is not printed.
    if (tela.memorecebernaofiscal.size() > 2) imprimebiblioteca(tela.memorecebernaofiscal, 2);
    // The callback gets the same list whose size the next line tests, so it has to run first for
    // lines it may put there to count.
    if (tela.imprimecontravale) tela.imprimecontravale(tela.memocontravale);
    if (tela.memocontravale.size() > 2) imprimebiblioteca(tela.memocontravale, 2);
}

// Standard exceptions stop here and become messages, so a failed print does not break the caller's
// flow. The custom routine is tried first, then the short layout, then the full one, and each of
// the first two ends the run even when it fails.
void imprimec(const QString &modo, TelaRecibo &tela)
{
    if (!geral) return;
    try {
        limpabufferconsole();
        if (personalizado()) {
            try {
                if (tela.imprimepersonalizado) tela.imprimepersonalizado();
            } catch (const std::exception &e) {
                erro("Erro ao imprimir cupom personalizado: " + textoerro(e));
            }
            return;
        }
        const Alvo alvo = alvoimpressao();
        if (minimizado()) {
            try {
                // Called before this function opens anything, because imprimeminimizado opens the
                // output itself and the same port would otherwise be opened twice.
                imprimeminimizado(modo, tela);
            } catch (const std::exception &e) {
                erro("Erro ao imprimir cupom minimizado: " + textoerro(e));
            }
            return;
        }
        std::unique_ptr<SaidaImpressora> saida;
        if (alvo.biblioteca()) {
            if (!abreimpressoranaofiscal())
                erro(QStringLiteral("Erro de conexão com impressora não fiscal"));
        } else {
            try {
                // As in the short layout, opening comes before linhasrecibo, so a path that cannot
                // be opened leaves `tela` unchanged.
                saida = abrecaminho(alvo);
            } catch (const std::exception &e) {
                erro("Impressora desligada ou fora da rede: " + textoerro(e));
                return;
            }
        }
        const QStringList linhas = linhasrecibo(modo, tela);
        const QString texto = textomemo(linhas) + QStringLiteral("\r\n");
        if (saida) {
            // Ownership moves into escreve, which closes the output; only then is the cut sent to
            // the path.
            escreve(std::move(saida), texto);
            cortatexto(alvo.caminho);
        } else {
            FormataTX(texto, 2, 0, 0, 0, 0);
            guilhotina();
        }
    } catch (const std::exception &e) {
        erro("  Erro ao imprimir cupom (imprimec): " + textoerro(e));
    }
}

// Collects a recorded sale's coupon straight from the database, using none of the shared datasets.
// Errors are told and what was gathered so far is still returned, so a caller may receive a
// partial coupon.
CupomNaoFiscal cupomnaofiscal(int numero)
{
    CupomNaoFiscal c;
    // A reference into the result, so lines added before a failure are kept.
    QStringList &l = c.linhas;
    const QString tracos36 = tracos(36);
    const QString n = QString::number(numero);
    Dataset d(geral ? &geral->conexao : nullptr);
    Dataset itens(geral ? &geral->conexao : nullptr);
    try {
        l << QStringLiteral("         CUPOM NAO FISCAL") << tracos36;
        d.open("select coalesce(numero,0)as numero,data,coalesce(subtotal,0) as subtotal,"
               "coalesce(acrescimo,0) as acrescimo,coalesce(desconto,0) as desconto,"
               "coalesce(totalpagar,0) as totalpagar,coalesce(troco,0) as troco,"
               "coalesce(vendedor,0) as vendedor  from fec_saidas where numero=" +
               n);
        QDate data;
        // Without a header row the totals keep their initial values and the date stays invalid,
        // but the heading is still built.
        if (!d.isEmpty()) {
            c.tsubtotal = d.fieldByName("subtotal").asMoney();
            c.tacrescimo = d.fieldByName("acrescimo").asMoney();
            c.tdesconto = d.fieldByName("desconto").asMoney();
            c.totalapagar = d.fieldByName("totalpagar").asMoney();
            c.totaltroco = d.fieldByName("troco").asMoney();
            // Rebuilt as amount due plus change, as in copiatotais: 95,00 and 5,00 give 100,00.
            c.totalpago = c.totalapagar + c.totaltroco;
            c.tvendedor = d.fieldByName("vendedor").asInteger();
            data = d.fieldByName("data").asDate();
        }
        // The same dataset is opened again, which is why the header's values were copied out
        // beforehand.
        d.open("select nome from vendedor where codigo=" + QString::number(c.tvendedor));
        const QString nome = d.isEmpty() ? QString() : d.fieldByName("nome").asString();
        l << "Vendedor: " + QString::number(c.tvendedor) + " - " + esquerda(nome, 30)
          << "Nº: " + n + " Data: " + datadmy(data) << tracos36
          << QStringLiteral("#   Cod   Descricao                 ")
          << QStringLiteral("       Quant    Vr.Unit     Vr.Total") << tracos36;
        // A null item number is read as 0, and the ordering uses that alias.
        itens.open("select coalesce(nitem,0) as sequencia,codigo_produto,descricao,unidade,"
                   "quantidade,coalesce(preco_venda,0) as preco_venda,coalesce(totalitem,0) as "
                   "totalitem from saidas where numero=" +
                   n + " order by sequencia");
    } catch (const std::exception &e) {
        erro("3) Erro ao imprimir cupom: " + textoerro(e));
    }
    // A second guard, so that a failure in the heading does not by itself prevent the items and
    // totals from being tried. The numbers 3 and 4 in the messages tell the two halves apart.
    try {
        int item = 0;
        for (itens.first(); !itens.eof(); itens.next()) {
            // The counter is the printed position, not the stored item number, filled with zeros
            // to three digits: 7 prints as 007.
            l << QStringLiteral("%1").arg(++item, 3, 10, QChar('0')) + " " +
                     pad(itens.fieldByName("codigo_produto").asString(), 5) + " " +
                     esquerda(itens.fieldByName("descricao").asString(), 27);
            // Nine columns for the quantity: cutting its front would print another quantity
            // (10.000,000 as 0.000,000), so a longer one drops its thousands dots instead.
            const Money qtd = itens.fieldByName("quantidade").asMoney();
            QString quant = qtd.format(3, true);
            if (quant.size() > 9) quant = qtd.format(3, false);
            l << espacos(6) + quant + " " + valor(itens.fieldByName("preco_venda").asMoney(), 10) +
                     " " + valor(itens.fieldByName("totalitem").asMoney(), 13);
        }
        // Keeps the last 14 characters, so the blanks before the currency sign act as filling that
        // shrinks as the amount grows: 1.234,56 comes out as three blanks, "R$ " and the amount.
        const auto total = [](const char *rotulo, const QString &moeda, Money v) {
            return QLatin1String(rotulo) + alinhadireita(moeda + v.format(2, true), 14);
        };
        const QString reais = QStringLiteral("         R$ ");
        l << tracos36 << total("           Sub-Total: ", reais, c.tsubtotal)
          << QStringLiteral("                       -------------");
        if (c.tacrescimo > Money()) l << total("           Acrescimo: ", reais, c.tacrescimo);
        if (c.tdesconto > Money()) l << total("            Desconto: ", reais, c.tdesconto);
        d.open("select codtipo,nometipo,valorpago from tipovend where numero=" + n);
        // The name with its colon is filled or cut to 11 characters: "Dinheiro" keeps the colon
        // and gains two blanks, while "Cartao Credito" becomes "Cartao Cred" without one. The line
        // measures 3 + 3 + 3 + 11 + 16 = 36, the width of the rules.
        for (d.first(); !d.eof(); d.next())
            l << "   " + alinhadireita(d.fieldByName("codtipo").asString(), 3) + " - " +
                     esquerda(esquerda(d.fieldByName("nometipo").asString(), 20) + ":" +
                                  espacos(15),
                              11) +
                     valor(d.fieldByName("valorpago").asMoney(), 16);
        const QString reais10 = QStringLiteral("          R$ ");
        l << total("          TOTAL PAGO: ", reais10, c.totalpago);
        if (c.totaltroco > Money()) l << total("               TROCO: ", reais10, c.totaltroco);
        // Blank lines close the coupon. They sit inside the guard, so a coupon interrupted by an
        // error lacks them.
        for (int i = 0; i < 7; ++i)
            l << QStringLiteral(" ");
    } catch (const std::exception &e) {
        erro("4) Erro ao imprimir cupom: " + textoerro(e));
    }
    return c;
}
