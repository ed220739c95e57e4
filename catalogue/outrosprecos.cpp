// The product form's other price tables ("Outros Preços de Venda"): the product's price in
// each of the store's named tables (OUTROSP over TPRECOS), proposed from the table's margin or
// from a desired profit on the price.
#include "montagem.h"
#include "sqlproduto.h"
#include "uprodutos.h"

#include "core/consultatabela.h"
#include "core/erros.h"
#include "core/filas.h"
#include "core/gravacao.h"
#include "core/mensagens.h"
#include "core/numeracao.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "core/widgets/evdbgrid3d.h"
#include "core/widgets/evnumedit.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace montagem;

namespace {

// Margins and profits are held as percentages, 30 meaning 30%, and are divided by this.
const Money cem(100);

} // namespace

// The body must already have a QGridLayout, as the cast does not check it. The rows are numbered
// from 100 to stay below those the body uses with lower numbers.
void Tfprodutos::montaoutrosprecos(QWidget *corpo)
{
    auto *g = static_cast<QGridLayout *>(corpo->layout());
    codigotabela = numero("codigotabela", 0, corpo);
    lucrotabela = numero("lucrotabela", 2, corpo);
    precovenda = numero("precovenda", 2, corpo);
    consultaprecos = botao("consultaprecos", "...", corpo);
    consultaprecos->setToolTip(QStringLiteral("Pesquisa tabela de preços"));
    lnometabela = rotulo("lnometabela", {}, corpo);
    bincluiprecos = botao("bincluiprecos", QStringLiteral("Incluir tabela"), corpo);
    bincluiprecos->setToolTip(QStringLiteral("incluir nova tabela de preços nesse produto"));
    bsalvaprecos = botao("bsalvaprecos", QStringLiteral("Salvar tabela"), corpo);
    bapagaprecos = botao("bapagaprecos", QStringLiteral("Apagar tabela"), corpo);
    lvenda1 = rotulo("lvenda1", {}, corpo);
    linha(g, 100, {rotulo("rlvenda1", QStringLiteral("Preço de Venda"), corpo), lvenda1});
    linha(g, 101,
          {rotulo("rcodigotabela", QStringLiteral("Código da Tabela:"), corpo), codigotabela,
           consultaprecos, lnometabela});
    linha(g, 102,
          {rotulo("rlucrotabela", QStringLiteral("Lucro Desejado"), corpo), lucrotabela,
           rotulo("rprecovenda", QStringLiteral("Preço de Venda"), corpo), precovenda});
    linha(g, 103, {bincluiprecos, bsalvaprecos, bapagaprecos});
    gradeprecos = montagem::grade(
        "gradeprecos", corpo,
        {coluna("CODIGOTABELA", "C.Tabela"), coluna("tabela", "Nome da tabela", -1, 200),
         coluna("lucrodesejado", "Lucro Desejado", 2), coluna("PRVENDA", "Preço Venda", 2)});
    g->addWidget(gradeprecos, 104, 0, 1, 6);
}

// Reloads the product's price rows and shows the current one in the edits. It also gives up a row
// begun with "Incluir tabela", since m_novooutrosp goes back to zero. The left join with TPRECOS
// keeps a row whose table no longer exists, with an empty name. After a deletion the query starts
// from PRODUTOS, so it lists rows only for a product found there.
void Tfprodutos::carregaoutrosp(bool aposapagar)
{
    if (!geral) return;
    const QString codigo = edit("tcodigo")->text().trimmed();
    Dataset &lista = geral->clientoutrosp;
    m_novooutrosp = 0;
    try {
        lista.close();
        abre(lista,
             QStringLiteral("SELECT OUTROSP.codigo,OUTROSP.codigoproduto,OUTROSP.codigotabela,"
                            "TPRECOS.tabela,outrosp.lucrodesejado,OUTROSP.prvenda FROM ") +
                 (aposapagar ? QStringLiteral("((PRODUTOS LEFT JOIN OUTROSP ON PRODUTOS.CODIGO  "
                                              "=OUTROSP.CODIGOPRODUTO) LEFT JOIN TPRECOS ON "
                                              "OUTROSP.codigotabela=TPRECOS.codigo) ")
                             : QStringLiteral("OUTROSP left join TPRECOS ON "
                                              "OUTROSP.codigotabela=TPRECOS.codigo ")) +
                 "where OUTROSP.codigoproduto=" + quoted(codigo) +
                 " order by OUTROSP.codigotabela");
    } catch (const std::exception &e) {
        erro("Erro: " + textoerro(e));
    }
    gradeprecos->setDataset(&lista);
    for (QWidget *w : {static_cast<QWidget *>(gradeprecos), static_cast<QWidget *>(codigotabela),
                       static_cast<QWidget *>(precovenda)})
        w->setEnabled(true);
    // Called directly so that the edits follow the reloaded list even when it came back empty.
    dataoutrospDataChange();
}

// Copies the list's current row into the edits. They are cleared first, so an inactive or empty
// list, or a cursor past the end, leaves them blank instead of showing the previous row.
void Tfprodutos::dataoutrospDataChange()
{
    codigotabela->limpa();
    lucrotabela->limpa();
    precovenda->limpa();
    lnometabela->clear();
    if (!geral) return;
    const Dataset &lista = geral->clientoutrosp;
    if (!lista.active() || lista.isEmpty() || lista.eof()) return;
    codigotabela->setValue(lista.fieldByName(QStringLiteral("codigotabela")).asMoney());
    lucrotabela->setValue(lista.fieldByName(QStringLiteral("lucrodesejado")).asMoney());
    precovenda->setValue(lista.fieldByName(QStringLiteral("prvenda")).asMoney());
    lnometabela->setText(lista.fieldByName(QStringLiteral("tabela")).asString());
}

// Starts a new price row by drawing its number in advance. The product needs a code first, because
// the row is tied to it.
void Tfprodutos::bincluiprecosClick()
{
    if (falta(edit("tcodigo")->text().trimmed().isEmpty(),
              "Você precisa salvar o produto antes de incluir outros tipos de preços", nullptr))
        return;
    // Nothing is written yet: the edits are the new row until "Salvar tabela".
    consultaprecos->setEnabled(true);
    const int novo = Pgenerator(QStringLiteral("GEN_OUTROSP_ID"));
    // Without a number nothing begins, and the edits keep the row they were showing.
    if (novo <= 0) return;
    dataoutrospDataChange();
    codigotabela->limpa();
    lucrotabela->limpa();
    precovenda->limpa();
    lnometabela->clear();
    // A number above zero tells bsalvaprecosClick to insert under it instead of changing the
    // selected row. It holds until the list is reloaded or the save finds the table already
    // linked.
    m_novooutrosp = novo;
    codigotabela->setFocus();
}

void Tfprodutos::consultaprecosClick()
{
    QString saida;
    consultaparamaskedit(QStringLiteral("tprecos"), codigotabela, saida);
    // The exit handler is called by hand, so a code picked in the search gets its name and
    // proposed price just as a typed one does.
    codigotabelaExit();
}

// Checks the table's code, shows its name and may propose a price. A zero code only clears the
// name; an unknown one is reported, cleared and given the focus again.
void Tfprodutos::codigotabelaExit()
{
    if (!geral) return;
    lnometabela->clear();
    if (codigotabela->value().isZero()) return;
    try {
        Dataset q(&geral->conexao, "sqltprecos");
        // A null margin is read as zero, which below means that the table proposes no price.
        abre(q, "select coalesce(margemlucro,0) as margemlucro,tabela from TPRECOS where codigo=" +
                    inteirosql(codigotabela->value()));
        if (q.isEmpty()) {
            erro(QStringLiteral("Tabela não encontrada"));
            codigotabela->limpa();
            codigotabela->setFocus();
            return;
        }
        lnometabela->setText(q.fieldByName("tabela").asString());
        // The table's margin on the cost, unless a desired profit rules the price.
        const Money margem = q.fieldByName("margemlucro").asMoney();
        const Money custo = num("tprcusto")->value();
        // With a cost of 50 and a margin of 30, the price becomes 50 + 50 * 30 / 100 = 65,
        // replacing what the edit held. With a desired profit filled in, the price is left to
        // lucrotabelaExit.
        if (!margem.isZero() && lucrotabela->value().isZero())
            precovenda->setValue(custo + custo * margem / cem);
    } catch (const std::exception &e) {
        erro("Erro: " + textoerro(e));
    }
}

// Proposes the price from the desired profit. Without a positive cost or with a zero profit, the
// price in the edit stays as it is.
void Tfprodutos::lucrotabelaExit()
{
    const Money custo = num("tprcusto")->value();
    const Money lucro = lucrotabela->value();
    if (custo <= Money() || lucro.isZero()) return;
    // The desired profit is taken on the selling price.
    const Money fator = (cem - lucro) / cem;
    // A profit of 100 makes the factor zero; the price is then left alone, as the division would
    // have no result.
    if (!fator.isZero()) precovenda->setValue(custo / fator);
}

// Writes the edits as a new row or over the selected one, then reloads the list. The required
// fields are tested in order and the first one missing stops the save, so the operator sees one
// message at a time.
void Tfprodutos::bsalvaprecosClick()
{
    if (!geral) return;
    const QString codigo = edit("tcodigo")->text().trimmed();
    if (falta(codigo.isEmpty(), "Você precisa salvar o produto antes de incluir uma tabela",
              nullptr) ||
        falta(precovenda->value().isZero(), "Valor da venda é obrigatório", precovenda) ||
        falta(codigotabela->value().isZero(), "Código da tabela é obrigatório", codigotabela))
        return;
    try {
        // A row begun here is new whatever the table holds under its number: a generator
        // behind the table (a database copied from another store) must not make it another
        // product's row.
        const Dataset &lista = geral->clientoutrosp;
        // The number of a row just begun comes before the selected one: with 120 drawn and row 57
        // selected, 120 is used; with nothing begun, 57 is.
        const qint64 linha = m_novooutrosp > 0 ? m_novooutrosp
                             : lista.active() && !lista.isEmpty() && !lista.eof()
                                 ? lista.fieldByName(QStringLiteral("codigo")).asLargeInt()
                                 : 0;
        const QString tabela = inteirosql(codigotabela->value());
        Dataset q(&geral->conexao, "sqloutrosp");
        bool existe = false;
        // Only a row that came from the list is looked up. If it has been deleted since it was
        // loaded, the search finds nothing and the save inserts it again under the same number.
        if (m_novooutrosp == 0 && linha != 0) {
            abre(q, "select * from OUTROSP where codigo=" + QString::number(linha));
            existe = !q.isEmpty();
        }
        QString comando;
        if (existe) {
            // A change is not tested for a table the product has already.
            comando = "update OUTROSP set codigotabela=" + tabela +
                      ",lucrodesejado=" + valorsql(lucrotabela->value()) +
                      ",prvenda=" + valorsql(precovenda->value()) +
                      " where codigo=" + QString::number(linha);
        } else {
            // An insertion must not give the product the same table twice, so the pair of product
            // and table is searched first.
            abre(q, "select codigo from outrosp where codigoproduto=" + quoted(codigo) +
                        " and codigotabela=" + tabela);
            if (!q.isEmpty()) {
                // The new row is given up here, so the next save refers to the row selected in the
                // list again.
                m_novooutrosp = 0;
                codigotabela->limpa();
                lucrotabela->limpa();
                precovenda->limpa();
                aviso(QStringLiteral("Essa tabela já está vinculada a esse ítem"));
                return;
            }
            comando = "insert into OUTROSP(codigo,codigotabela,lucrodesejado,prvenda,"
                      "codigoproduto) values(" +
                      QString::number(linha) + "," + tabela + "," + valorsql(lucrotabela->value()) +
                      "," + valorsql(precovenda->value()) + "," + quoted(codigo) + ")";
        }
        // Queued with the write that took, in one transaction.
        if (!gravaeexporta(comando)) erro("Erro na gravação do registro " + comando);
    } catch (const std::exception &e) {
        erro("Erro: " + textoerro(e));
    }
    // The reload also follows a failed write: the edits then show what the database holds, not
    // what was typed, and no new row remains begun.
    carregaoutrosp();
    gradeprecos->setFocus();
}

// Deletes the row under the list's cursor by its own number, so the product's other price tables
// stay. With no product code or no current row, it does nothing.
void Tfprodutos::bapagaprecosClick()
{
    if (!geral) return;
    const Dataset &lista = geral->clientoutrosp;
    if (edit("tcodigo")->text().trimmed().isEmpty() || !lista.active() || lista.isEmpty() ||
        lista.eof())
        return;
    if (!confirmaapaga(QStringLiteral("Apaga este tipo de Preço ?"))) return;
    if (!gravaeexporta("delete from OUTROSP where codigo=" +
                       QString::number(lista.fieldByName(QStringLiteral("codigo")).asLargeInt())))
        erro("Erro ao apagar o registro: " + ultimafalhagravacao());
    // Runs after a failed deletion too, so the list again shows what is really stored.
    carregaoutrosp(true);
    gradeprecos->setFocus();
}
