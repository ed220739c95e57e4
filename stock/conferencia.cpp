// The blind check of a transfer received by this store: the tab of the transfer form.
#include "telas.h"
#include "transferencia.h"
#include "utrans.h"

#include "core/dataset.h"
#include "core/dialogos.h"
#include "core/erros.h"
#include "core/filas.h"
#include "core/gravacao.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/numeracao.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/u_valida.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "core/widgets/speedbutton.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>

using namespace transferencia;

namespace {

// The store's code as text, ready to be joined into the SQL below.
QString loja()
{
    return QString::number(geral->codigogeraldaloja);
}

// Cells never filled have no item, as after clearContents, so a null item reads as empty text
// instead of being dereferenced.
QString celulade(QTableWidget *g, int l, int c)
{
    const QTableWidgetItem *i = g->item(l, c);
    return i ? i->text() : QString();
}

} // namespace

void Tftrans::PageControl1Change()
{
    titulo->setText(PageControl1->currentWidget() == TabSheet4
                        ? QStringLiteral("Conferência cega")
                        : QStringLiteral("Transferências entre lojas"));
    if (PageControl1->currentWidget() != TabSheet4) return;
    // Pending rows are loaded only while no check number is on screen; reloading during a check
    // would replace rows typed but not yet saved.
    if (tnumero->text().trimmed().toInt() == 0) carregaconfcega({});
    // with no supplier the transfer number is what the operator types next
    if (tnumeroentrada->isEnabled()) tnumeroentrada->setFocus();
}

// Fills the grid with the PENDENTE rows whose entry belongs to this store, or only those marked
// SIM when `diferenca` says so. The condition on fec_entradas.codloja also drops rows whose entry
// no longer exists, despite the left join. A failed read returns before the grid is touched.
void Tftrans::carregaconfcega(const QString &diferenca)
{
    Dataset d(&geral->conexao);
    try {
        d.open("select confcega.id,confcega.numero,confcega.numeroentrada,confcega.data,"
               "confcega.codproduto,confcega.codigoprincipal,confcega.descricao,confcega.marca,"
               "confcega.unidade,confcega.ean,confcega.quantidade,confcega.situacao,"
               "confcega.codoperador,confcega.diferenca from confcega left join fec_entradas on "
               "fec_entradas.numero=confcega.numeroentrada  where confcega.situacao=" +
               quoted(QStringLiteral("PENDENTE")) + " and fec_entradas.codloja=" + loja() +
               (diferenca == QLatin1String("SIM")
                    ? " and diferenca=" + quoted(QStringLiteral("SIM"))
                    : QString()) +
               " order by confcega.id");
    } catch (const std::exception &e) {
        aviso("1) Erro ao carregar conferência: " + nomeclasse(e) + " Erro: " + textoerro(e));
        return;
    }
    if (!d.isEmpty()) {
        // The header comes from the first row read. The entry number and its search are then
        // locked, because the rows already belong to that entry.
        tnumero->setText(d["numero"].asString());
        tnumeroentrada->setText(d["numeroentrada"].asString());
        tnumeroentrada->setEnabled(false);
        b11->setEnabled(false);
        grade1->setEnabled(true);
        try {
            Dataset f(&geral->conexao);
            f.open("select fornecedor from fec_entradas where numero=" +
                   QString::number(d["numeroentrada"].asInteger()));
            if (!f.isEmpty()) tfornecedor->setText(f.field(0).asString());
        } catch (const std::exception &) {
            // the supplier is read again when the check finishes
        }
    }
    grade1->clearContents();
    // One row more than the records, so a blank line is left for the next item: 3 records give 4
    // rows, and an empty result gives 1. salvaconfcega skips lines without a product code.
    grade1->setRowCount(d.recordCount() + 1);
    int l = 0;
    for (d.first(); !d.eof(); d.next(), ++l) {
        // The order of this list is the grid's column order, which salvaconfcega reads back by
        // index: 0 product code, 1 description, 2 brand, 3 unit, 4 ean, 5 quantity. Change both
        // together.
        const QStringList valores = {
            d["codproduto"].asString(), d["descricao"].asString(),
            d["marca"].asString(),      d["unidade"].asString(),
            d["ean"].asString(),        d["quantidade"].asMoney().format(3, false)};
        for (int c = 0; c < valores.size(); ++c)
            grade1->setItem(l, c, new QTableWidgetItem(valores[c]));
    }
    totalqtde1 = d.recordCount();
    painelquantidade1->setText(QString::number(totalqtde1) +
                               (totalqtde1 == 1 ? " ítem" : " ítens"));
    // Finishing is offered only when at least one saved row was loaded.
    b13->setVisible(totalqtde1 > 0);
    grade1->setCurrentCell(0, 0);
    grade1->setFocus();
    retornoconsulta.clear();
}

// Starts a check by identifying the operator and drawing its number. No row is written yet; the
// number and the operator's code reach confcega when salvaconfcega runs. A non-zero number on
// screen means a check is already open, so a second one is refused.
void Tftrans::b10Click()
{
    if (tnumero->text().trimmed().toInt() != 0) {
        aviso(QStringLiteral("Você já criou uma nova conferência cega! Inclua os ítens"));
        return;
    }
    Tfvalida valida;
    valida.acao = QStringLiteral("operador da conferência cega");
    tvendedor = mostramodal(valida);
    tnomevendedor->setText(valida.tnomevendedor);
    tnumero->setText(QString::number(
        Pgenerator(QStringLiteral("GEN_NUMERO_confcega"), QStringLiteral("numero"))));
    tnumeroentrada->setFocus();
}

// Opens the shared search window on the transfers addressed to this store, newest first. The
// window is driven by the query variables set here, so they must be filled before criaconsulta is
// called.
void Tftrans::b11Click()
{
    const bool firebird = geral->tipobancodedados == 1;
    const QString colunas = QStringLiteral(
        "fec_entradas.numero,fec_entradas.documento,fec_entradas.fornecedor,forneced.nome,"
        "fec_entradas.valor_nota,fec_entradas.codloja,fec_entradas.lojaorigem,"
        "fec_entradas.lojadestino,fec_entradas.data_entrada,fec_entradas.natureza_operacao,"
        "fec_entradas.tipo_entrada from fec_entradas left join forneced on "
        "forneced.codigo=fec_entradas.fornecedor");
    // The limit of 50 sits in different places: Firebird takes "first 50" right after select,
    // while MySQL takes LIMIT after the order by.
    instrucaoconsulta =
        (firebird ? "select first 50 " : "select ") + colunas +
        " where fec_entradas.tipo_entrada=" + quoted(QStringLiteral("TRANSFERENCIA")) +
        " and coalesce(lojadestino,0)=" + loja() +
        (firebird ? " order by numero desc" : "  order by numero desc LIMIT 50 ");
    instrucaobase = (firebird ? "select first 50 " : "select ") + colunas;
    campopadraoconsulta = QStringLiteral("NUMERO");
    movimentacao = QStringLiteral("CONSULTA_FECENTRADAS1");
    try {
        criaconsulta();
        mostraconsulta();
    } catch (const std::exception &) {
        erro(QStringLiteral("Erro ao tentar exibir o formulário!!"));
    }
    FormActivate();
}

// Validates the typed entry number when the field is left, and on success locks it and opens the
// grid. The tests run in order: a check must be open, the number must not be zero, the entry must
// not be checked already, and it must be destined for this store.
void Tftrans::tnumeroentradaExit()
{
    b13->hide();
    // Each refusal gives the message and puts the focus back in the field; `limpa` also erases a
    // number that was looked up and rejected, while the earlier refusals keep the text.
    const auto recusa = [this](const QString &texto, bool limpa) {
        aviso(texto);
        if (limpa) tnumeroentrada->clear();
        tnumeroentrada->setFocus();
    };
    if (tnumero->text().trimmed().toInt() == 0)
        return recusa(QStringLiteral("Crie uma nova conferência"), false);
    // Blank or non-numeric text converts to 0, so one test covers both.
    const int n = tnumeroentrada->text().trimmed().toInt();
    if (n == 0)
        return recusa(QStringLiteral("Digite o nº da entrada de transferência pra essa loja"),
                      false);
    try {
        Dataset d(&geral->conexao);
        // One CONFERIDA row is enough to refuse the entry. That includes a check waiting for a
        // recount, whose matching rows are already closed; its differing rows come back through
        // carregaconfcega, not by typing the number again.
        d.open("select situacao,numero from confcega where numeroentrada=" + QString::number(n) +
               " and situacao=" + quoted(QStringLiteral("CONFERIDA")));
        if (!d.isEmpty())
            return recusa("Essa entrada de transferência já foi conferida! Nº da conferência: " +
                              d["numero"].asString(),
                          true);
        // A null lojadestino counts as 0, so an entry without a destination store is reported as
        // not found.
        d.open("select fec_entradas.numero,fec_entradas.fornecedor,fec_entradas.data_entrada,"
               "coalesce(fec_entradas.codloja,1) as codloja,fec_entradas.documento,forneced.nome,"
               "coalesce(fec_entradas.fornecedor,0) as fornecedor from fec_entradas left join "
               "forneced on forneced.codigo=fec_entradas.fornecedor where fec_entradas.numero=" +
               QString::number(n) + " and coalesce(fec_entradas.lojadestino,0)=" + loja());
        if (d.isEmpty())
            return recusa(QStringLiteral("Transferência para esta loja, não foi encontrada"), true);
        tnumeroentrada->setEnabled(false);
        b11->setEnabled(false);
        tfornecedor->setText(d["fornecedor"].asString());
        grade1->setEnabled(true);
        grade1->setCurrentCell(0, 0);
        grade1->setFocus();
    } catch (const std::exception &e) {
        aviso("Erro ao verificar a transferência: " + textoerro(e));
    }
}

// Saves without finishing: the rows stay PENDENTE, so the check can be resumed later through
// carregaconfcega.
void Tftrans::b12Click()
{
    if (tnumeroentrada->text().trimmed().toInt() == 0) {
        aviso(QStringLiteral("Informe o nº da transfência de origem"));
        tnumeroentrada->setFocus();
        return;
    }
    if (!confirma(QStringLiteral("Deseja gravar essa conferência? "))) return;
    if (salvaconfcega()) aviso(QStringLiteral("Conferência salva com sucesso"));
}

// Rewrites the pending rows of the check from the grid. Every insert is built before the
// transaction opens, so a failed product lookup returns false with the stored rows untouched.
// Returns true only when the whole replacement was written.
bool Tftrans::salvaconfcega()
{
    const QString numero = QString::number(tnumero->text().trimmed().toInt());
    const QString entrada = QString::number(tnumeroentrada->text().trimmed().toInt());
    const QString agora = quoted(datahorasql(QDateTime::currentDateTime()));
    QStringList linhas;
    for (int l = 0; l < grade1->rowCount(); ++l) {
        const QString codigo = celulade(grade1, l, 0).trimmed();
        if (codigo.isEmpty()) continue;
        QString principal;
        try {
            principal = codigoprincipal(codigo);
        } catch (const std::exception &e) {
            aviso("2) Erro ao gravar conferência: " + textoerro(e));
            return false;
        }
        // MySQL leaves id out and lets the column supply it, while the other database receives a
        // literal 0. The texts are cut to 60, 30, 3 and 15 characters. `diferenca` starts empty,
        // which clears the SIM mark of an earlier round when an item is counted again.
        linhas << QString("insert into confcega(") + (geral->conexao.ehMySql() ? "" : "id,") +
                      "numero,numeroentrada,data,codproduto,codigoprincipal,descricao,marca,"
                      "unidade,ean,quantidade,situacao,diferenca,codoperador) values(" +
                      (geral->conexao.ehMySql() ? "" : "0,") + numero + "," + entrada + "," +
                      agora + "," + QString::number(codigo.toLongLong()) + "," +
                      QString::number(principal.toLongLong()) + "," +
                      quoted(celulade(grade1, l, 1).trimmed().left(60)) + "," +
                      quoted(celulade(grade1, l, 2).trimmed().left(30)) + "," +
                      quoted(celulade(grade1, l, 3).trimmed().left(3)) + "," +
                      quoted(celulade(grade1, l, 4).trimmed().left(15)) + "," +
                      valorsql(quantidade(celulade(grade1, l, 5))) + "," +
                      quoted(QStringLiteral("PENDENTE")) + ",''," + QString::number(tvendedor) +
                      ")";
    }
    // the pending rows are replaced whole or not at all
    const bool gravou = gravaemtransacao([&](TransacaoGravacao &t) {
        // Limited to PENDENTE so that rows closed in an earlier round of the same check survive a
        // recount. With no lines to insert, this simply empties the pending part.
        t.exige("delete from confcega where situacao=" + quoted(QStringLiteral("PENDENTE")) +
                " and numero=" + numero);
        for (const QString &s : linhas)
            t.exige(s);
        return true;
    });
    if (!gravou) aviso("2) Erro ao gravar conferência: " + ultimafalhagravacao());
    return gravou;
}

// Finishes the check: saves the grid, finds the origin store and supplier, compares the count with
// the entry, and then either leaves the differing items for a recount or writes the adjustments
// and closes. Stopping at any point after the save leaves the saved rows pending, so finishing can
// be tried again.
void Tftrans::b13Click()
{
    const int entrada = tnumeroentrada->text().trimmed().toInt();
    const int conferencia = tnumero->text().trimmed().toInt();
    if (entrada == 0) {
        aviso(QStringLiteral("Informe o nº da transfência de origem"));
        tnumeroentrada->setFocus();
        return;
    }
    if (!confirma(QStringLiteral("Deseja finalizar essa conferência? "))) return;
    // diferencas receives only numbers, not the grid, so what was typed has to be in the database
    // before the comparison.
    if (!salvaconfcega()) return;
    int origem = 0;
    int fornecedor = tfornecedor->text().trimmed().toInt();
    try {
        Dataset d(&geral->conexao);
        d.open("select lojaorigem,fornecedor from fec_entradas where numero=" +
               QString::number(entrada));
        if (!d.isEmpty()) {
            origem = d["lojaorigem"].asInteger();
            // The supplier on screen wins; the entry's own is used only when the field is blank or
            // zero, as when carregaconfcega could not read it.
            if (fornecedor == 0) fornecedor = d["fornecedor"].asInteger();
        }
    } catch (const std::exception &) {
        // A failed read is treated like a missing origin store and stops at the next test.
        origem = 0;
    }
    if (origem == 0) {
        aviso(QStringLiteral("Transferência não possui loja de origem"));
        return;
    }
    if (fornecedor == 0) {
        aviso(QStringLiteral("Fornecedor é obrigatório"));
        return;
    }
    QList<Diferenca> difs;
    try {
        difs = diferencas(conferencia, entrada, origem, geral->codigogeraldaloja);
    } catch (const std::exception &e) {
        aviso("1) Erro ao verificar diferenças: " + nomeclasse(e) + " Erro: " + textoerro(e));
        return;
    }
    const QString c = QString::number(conferencia);
    // One update for each product that differs; an empty list therefore means the count matches
    // the transfer.
    QStringList marcas;
    for (const Diferenca &d : difs)
        if (d.difere())
            marcas << "update confcega set diferenca=" + quoted(QStringLiteral("SIM")) +
                          " where numero=" + c +
                          " and codproduto=" + QString::number(d.codigoproduto.toLongLong());
    const bool diferente = !marcas.isEmpty();
    if (diferente &&
        confirma(QStringLiteral("Existe divergências entre a transferência e a conferência, "
                                "deseja apagar tudo e conferir os ítens divergentes? "))) {
        // the matching rows close, the differing ones wait for the recount
        const bool gravou = gravaemtransacao([&](TransacaoGravacao &t) {
            // The marks must come before the closing update, which spares only rows marked SIM.
            // With three products and one counted 8 instead of 10, two become CONFERIDA and the
            // third stays PENDENTE for the recount. The coalesce lets rows with a null mark close
            // too.
            for (const QString &s : marcas)
                t.exige(s);
            t.exige("update confcega set situacao=" + quoted(QStringLiteral("CONFERIDA")) +
                    ",diferenca=" + quoted(QStringLiteral("NAO")) + " where numero=" + c +
                    " and coalesce(diferenca,'')<>" + quoted(QStringLiteral("SIM")));
            return true;
        });
        if (!gravou) {
            aviso("2) Erro ao gravar conferência: " + ultimafalhagravacao());
            return;
        }
        // Cleared here as well because carregaconfcega returns early on a read error, which would
        // leave the closed items on screen.
        grade1->clearContents();
        grade1->setRowCount(1);
        carregaconfcega(QStringLiteral("SIM"));
        return;
    }
    // both adjustments and the closing together: a check is closed only with its adjustments
    const int norigem = Pgenerator(QStringLiteral("GEN_ENTRADAS_ID"), QStringLiteral("numero"));
    const int ndestino = Pgenerator(QStringLiteral("GEN_ENTRADAS_ID"), QStringLiteral("numero"));
    // When the operator declines the recount, the marks go in with the closing, so the differing
    // products stay recorded as SIM.
    QStringList bloco = marcas;
    if (norigem > 0 && ndestino > 0) {
        bloco << acerto(QStringLiteral("ORIGEM"), difs, norigem, conferencia, fornecedor, origem,
                        geral->codigogeraldaloja);
        bloco << acerto(QStringLiteral("DESTINO"), difs, ndestino, conferencia, fornecedor, origem,
                        geral->codigogeraldaloja);
        // Closes every row of the check. NAO is written only when nothing differed; otherwise it
        // would overwrite the SIM marks set just before it in the block.
        bloco << "update confcega set situacao=" + quoted(QStringLiteral("CONFERIDA")) +
                     (diferente ? QString() : ",diferenca=" + quoted(QStringLiteral("NAO"))) +
                     " where numero=" + c;
    }
    const auto grava = [&](TransacaoGravacao &t) {
        for (const QString &s : bloco)
            t.exige(s);
        // the marketplace's rows with the adjustments; a link that cannot be read fails the
        // whole, for another try
        for (const Diferenca &d : difs) {
            // Runs for every compared product, not only the differing ones; an empty statement
            // means there is nothing to write for it.
            const QString sql = instrucaosyncestoque(
                d.codigoproduto.toInt(), 0, geral->codigogeraldaloja, QStringLiteral("TRANSF"));
            if (!sql.isEmpty()) t.exige(sql);
        }
        return true;
    };
    const bool gravou = norigem > 0 && ndestino > 0 && gravaemtransacao(grava);
    if (!gravou) {
        aviso(QStringLiteral("(Erro 2) Não foi possível efetuar a tranferência! Procure o suporte "
                             "e informe o erro"));
        // The log keeps the failure together with the block's statements, while the operator sees
        // only the general message. The form is left as it was for another attempt.
        gravalog(ultimafalhagravacao() + "  texto: " + bloco.join(";\r\n"));
        return;
    }
    // Back to the starting state. Clearing tnumero matters most: b10Click refuses a new check, and
    // PageControl1Change does not load pending rows, while it holds a number.
    limpar(grade1);
    tnumero->clear();
    tnumeroentrada->clear();
    tnumeroentrada->setEnabled(true);
    b11->setEnabled(true);
    b13->hide();
}
