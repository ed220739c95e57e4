// The product form's barcodes: the main barcode's checks, the extra barcodes of the
// "Cod.Barras" tab and the scale code.
#include "sqlproduto.h"
#include "uprodutos.h"

#include "codigosbarras.h"

#include "core/documentos.h"
#include "core/erros.h"
#include "core/filas.h"
#include "core/gravacao.h"
#include "core/layout.h"
#include "core/mensagens.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "core/widgets/evdbgrid3d.h"
#include "core/widgets/evnumedit.h"

#include <QLineEdit>

// Turns the kind's text into the enum, any text other than GRADES or BARRAS counting as the main
// barcode. The outcome is left in mensagemgrade and barranaolida, which callers must read before
// the next check overwrites them.
bool Tfprodutos::existebarra(const QString &barra, const QString &tipo, int codigograde)
{
    const LugarBarra lugar = tipo == QLatin1String("GRADES")   ? LugarBarra::Grades
                             : tipo == QLatin1String("BARRAS") ? LugarBarra::Barras
                                                               : LugarBarra::Produtos;
    // The leading :: reaches the free function; without it the name would mean this method.
    return ::existebarra(barra, lugar, codigograde, edit("tcodigo")->text(), mensagemgrade,
                         &barranaolida);
}

// The trimmed text is put back into the field first, so what is checked is also what stays there.
// A blank barcode is accepted without a check.
void Tfprodutos::tcodigo_barraExit()
{
    QLineEdit *e = edit("tcodigo_barra");
    e->setText(e->text().trimmed());
    const QString barra = e->text();
    if (barra.isEmpty()) return;
    // A wrong check digit stays for the operator to correct.
    if (!validaean(barra)) {
        aviso(textobarrainvalida());
        e->setFocus();
        return;
    }
    if (existebarra(barra, "PRODUTOS", 0)) {
        aviso(mensagemgrade);
        // Only a barcode found to be taken is wiped. One that could not be looked up stays in the
        // field, so the operator can try again without typing it anew.
        if (!barranaolida) e->clear();
        e->setFocus();
    }
}

// Adds the typed barcode to the product's extra ones. The check comes before the insert, and both
// endings of the insert leave the box empty and focused for the next reading.
void Tfprodutos::BitBtn1Click()
{
    const QString barra = codbarra->text();
    if (existebarra(barra, "BARRAS", 0)) {
        erro(mensagemgrade);
        if (!barranaolida) codbarra->clear();
        codbarra->setFocus();
        return;
    }
    const QString sql = "insert into barras(codigobarra,codigo) values(" + quoted(barra) + "," +
                        edit("tcodigo")->text().trimmed() + ")";
    if (gravaeexporta(sql)) {
        carregabarras();
    } else {
        erro("Erro na gravação do registro " + sql);
    }
    codbarra->clear();
    codbarra->setFocus();
}

// Copies the current row's barcode to the box. Clearing first means an empty list, or a position
// past its end, leaves no barcode of an earlier row behind.
void Tfprodutos::datasbarrasDataChange()
{
    codbarra->clear();
    if (!clientbarras.active() || clientbarras.isEmpty() || clientbarras.eof()) return;
    const QString barra = clientbarras.fieldByName("codigobarra").asString();
    if (!barra.trimmed().isEmpty()) codbarra->setText(barra);
}

void Tfprodutos::codbarraExit()
{
    if (!codbarra->text().trimmed().isEmpty()) BitBtn1Click();
}

// The grid is detached while its dataset is closed and reopened, and attached again only once the
// query has worked; after a failure it stays without one.
void Tfprodutos::carregabarras()
{
    const QString codigo = edit("tcodigo")->text().trimmed();
    if (codigo.isEmpty()) return;
    try {
        gradebarras->setDataset(nullptr);
        clientbarras.close();
        abre(clientbarras,
             "select codigobarra from barras where codigo=" + QString::number(codigo.toLongLong()));
        gradebarras->setDataset(&clientbarras);
        if (!clientbarras.isEmpty()) ajustacolunasgrid3d(*gradebarras);
    } catch (const std::exception &e) {
        erro("Erro: " + textoerro(e));
    }
    codbarra->clear();
    codbarra->setFocus();
}

void Tfprodutos::bapagacodigobarrasClick()
{
    if (!clientbarras.active() || clientbarras.isEmpty() || clientbarras.eof()) return;
    const QString barra = clientbarras.fieldByName("codigobarra").asString();
    if (barra.trimmed().isEmpty()) return;
    // Queued once it is gone here.
    if (!gravaeexporta("delete from barras where codigo=" +
                       QString::number(edit("tcodigo")->text().trimmed().toLongLong()) +
                       " and codigobarra=" + quoted(barra)))
        erro("Erro ao apagar o registro: " + ultimafalhagravacao());
    // Read again whether or not the delete worked, so the grid shows what the table really holds.
    carregabarras();
    // carregabarras leaves the focus on the box, so it is moved back to the grid for the operator
    // to go on from there.
    gradebarras->setFocus();
}

// Zero or less means the product has no scale code, so there is nothing to compare.
void Tfprodutos::tcodigobalancaExit()
{
    TEvNumEdit *e = num("tcodigobalanca");
    if (e->value() <= Money() || !geral) return;
    try {
        Dataset q(&geral->conexao, "sqlprodutos");
        // Format 'f' with 0 decimals keeps all digits: 1234567 goes into the query as 1234567,
        // where the default format would give 1.23457e+06.
        abre(q, "Select codigo,descricao from PRODUTOS where codigobalanca=" +
                    QString::number(e->value().toDouble(), 'f', 0));
        // Finding the code on the product being edited is no conflict.
        if (!q.isEmpty() &&
            q.fieldByName("codigo").asString().trimmed() != edit("tcodigo")->text().trimmed()) {
            aviso("Este código de balanca eletrônica já existe no ítem: " +
                  q.fieldByName("codigo").asString() + " - " +
                  q.fieldByName("descricao").asString());
            e->limpa();
            e->setFocus();
        }
    } catch (const std::exception &ex) {
        // A scale code that could not be checked is not kept: two products could share it.
        erro("Erro: " + textoerro(ex));
        e->limpa();
        e->setFocus();
    }
}

// Proposes the highest code in use plus one: 58 after 57, and 1 when no product has a code. Gaps
// below the highest are not filled, and nothing is reserved or saved here.
void Tfprodutos::bsugerirClick()
{
    if (!geral) return;
    try {
        sqldiversos.close();
        abre(sqldiversos, "select coalesce(max(codigobalanca),0)+1 as codigobalanca from produtos");
        num("tcodigobalanca")->setValue(sqldiversos.fieldByName("codigobalanca").asMoney());
        sqldiversos.close();
    } catch (const std::exception &e) {
        erro("Erro: " + textoerro(e));
    }
}
