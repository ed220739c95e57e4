/*
 * Keeps the rows of the subgrupo table, where each record has an internal codigo and a separate
 * subgroup number. A new record is offered the next free number, which the operator may change;
 * the save checks it against the table, and for a loaded record the number is locked. The list is
 * geral->clisubgrupo, closed when the operator goes back and opened again when the form is next
 * shown. The number queries run on the form's own sqldiversos, so they leave that list alone, and
 * movbanco holds "I" while an insert is open.
 */
#include "usubgru.h"

#include "core/cadastro.h"
#include "core/erros.h"
#include "core/mensagens.h"
#include "core/rotinas.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "core/widgets/evnumedit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>

Tfsubgru *fsubgru = nullptr;

namespace {
// Shared by the constructor and showEvent, so a reopened list keeps the same order, by subgroup
// number and not by codigo.
const char *const abrir = "select * from subgrupo order by subgrupo";
}

Tfsubgru::Tfsubgru(QWidget *parent)
    : TfAuxiliar(parent, QStringLiteral("Sub-Grupos"), reinterpret_cast<TfAuxiliar **>(&fsubgru))
    , sqldiversos(geral ? &geral->conexao : nullptr, QStringLiteral("sqldiversos"))
{
    campo("tcodigo", QStringLiteral("Código:"), 10, false);
    campo("tsubgrupo", QStringLiteral("Sub-Grupo:"), 4, false);
    // The column holds 40 letters.
    campo("tnomesubgrupo", QStringLiteral("Nome do Sub-Grupo:"), 40, true);
    numero("tcomissao", QStringLiteral("Comissão:"), 2);
    auto *envia = new QComboBox(m_campos);
    envia->setObjectName("tenviaparacatalogo");
    envia->addItems({QStringLiteral("SIM"), QStringLiteral("NAO")});
    static_cast<QFormLayout *>(m_campos->layout())
        ->addRow(QStringLiteral("Envia p/Catálogo"), envia);
    termina();
    try {
        if (geral) geral->clisubgrupo.open(abrir);
    } catch (const std::exception &e) {
        erro("Erro ao criar formulário: " + textoerro(e));
    }
}

Tfsubgru::~Tfsubgru()
{
    if (geral) geral->clisubgrupo.close();
}

void Tfsubgru::showEvent(QShowEvent *e)
{
    retornoconsulta.clear();
    try {
        // bvoltarClick closes the list, so a form shown again has to reopen it. A failed open does
        // not keep the form from being shown.
        if (geral && !geral->clisubgrupo.active()) geral->clisubgrupo.open(abrir);
    } catch (...) {
    }
    TfAuxiliar::showEvent(e);
}

void Tfsubgru::keyPressEvent(QKeyEvent *e)
{
    // Alt+F4 ends here and does not reach the base's key handling.
    if (e->key() == Qt::Key_F4 && (e->modifiers() & Qt::AltModifier)) return;
    TfAuxiliar::keyPressEvent(e);
}

void Tfsubgru::FormActivate()
{
    if (!pegaresultado(QString())) return;
    // This form starts a single lookup, so a non-blank result is taken as a subgroup without
    // testing movimentacao, as the sections form must.
    if (retornoconsulta.trimmed().isEmpty() || !geral) return;
    mostranavegacao();
    resultadoconsulta(geral->clisubgrupo, QStringLiteral("subgrupo"), QStringLiteral("codigo"),
                      false, *this, filtroconsulta, retornoconsulta.trimmed());
    edit("tcodigo")->setEnabled(false);
    // The number of an existing record stays fixed; bsalvarClick relies on this when it looks for
    // duplicates only on an insert.
    edit("tsubgrupo")->setEnabled(false);
    carregacampos(geral->clisubgrupo, *this);
    retornoconsulta.clear();
    movimentacao.clear();
    edit("tnomesubgrupo")->setFocus();
}

void Tfsubgru::binserirClick()
{
    if (!iniciainclusao(QStringLiteral("GEN_SUBGRUPO_ID"), edit("tsubgrupo"))) return;
    try {
        sqldiversos.close();
        // Suggests the highest number plus one: with 12 as the highest it gives 13, and coalesce
        // makes an empty table give 1. Nothing reserves the number, so another station can be
        // offered the same one; bsalvarClick looks again before writing.
        sqldiversos.open(
            QStringLiteral("select coalesce(max(subgrupo),0)+1 as subgrupo from subgrupo"));
        edit("tsubgrupo")->setText(QString::number(sqldiversos.field(0).asInteger()));
    } catch (...) {
        erro(QStringLiteral("Erro ao incluir registro."));
    }
}

void Tfsubgru::bsalvarClick()
{
    QLineEdit *tcodigo = edit("tcodigo");
    QLineEdit *tsubgrupo = edit("tsubgrupo");
    // Blank or non-numeric text becomes 0 and is refused. Text such as "0012" becomes 12, the
    // value used in the duplicate query.
    const int numero = tsubgrupo->text().trimmed().toInt();
    if (numero == 0) {
        erro(QStringLiteral("Grupo obrigatório"));
        return;
    }
    if (tcodigo->text().toInt() > 0 && confirma("Confirma a Gravação deste registro ?")) {
        // Goes before the two lines that lock the code and the number, so that both end up
        // disabled whatever state it gives the edits.
        estadocampos("H", *this);
        tcodigo->setEnabled(false);
        tsubgrupo->setEnabled(false);
        // Only an insert can bring in a number already in use. When the number is taken, the
        // return leaves movbanco at "I", so the next attempt is still an insert and is checked
        // again.
        if (movbanco == "I") {
            try {
                sqldiversos.close();
                sqldiversos.open("select CODIGO from subgrupo where subgrupo=" +
                                 QString::number(numero));
                if (!sqldiversos.isEmpty()) {
                    erro(QStringLiteral("Este Sub-grupo já existe, use outro código"));
                    tsubgrupo->clear();
                    // The edit was disabled above, and a disabled widget cannot take the focus, so
                    // it is enabled first.
                    tsubgrupo->setEnabled(true);
                    tsubgrupo->setFocus();
                    return;
                }
            } catch (const std::exception &e) {
                erro("Ocorreu um erro na gravação deste registro");
                movbanco.clear();
                return;
            }
        }
        const QString nome = edit("tnomesubgrupo")->text();
        if (!gravaregistro(QStringLiteral("subgrupo"), *this, QStringLiteral("codigo"), false,
                           false, false, "SUB-GRUPO NR: " + QString::number(numero) + " - " + nome,
                           true, true, tcodigo->text()))
            erro(QStringLiteral("Ocorreu um erro na gravação deste registro"));
        edit("tnomesubgrupo")->setFocus();
        movimentacao = QStringLiteral(" ");
    }
    // Also reached when the question is declined, which therefore ends insert mode as well.
    movbanco.clear();
}

void Tfsubgru::bexcluirClick()
{
    if (!apagaregistro(QStringLiteral("subgrupo"), QStringLiteral("codigo"),
                       edit("tcodigo")->text(), true))
        return;
    // Runs only once apagaregistro has reported success; a refused or failed deletion leaves the
    // form on its record.
    aposexclusao(geral->clisubgrupo);
}

void Tfsubgru::bvoltarClick()
{
    // An insert still open goes through bsalvarClick, with its checks and its question, before the
    // list is closed.
    if (movbanco == "I") bsalvarClick();
    if (geral) geral->clisubgrupo.close();
    TfAuxiliar::bvoltarClick();
}

void Tfsubgru::navega(int movimento)
{
    atualizaform(geral->clisubgrupo, *this, movimento);
}

void Tfsubgru::consulta()
{
    // The lookup lists by name, while clisubgrupo, which navega walks, is opened in number order.
    abreconsulta(QStringLiteral("select * from SUBGRUPO order by nomesubgrupo"),
                 QStringLiteral("select * from SUBGRUPO"), QStringLiteral("SUBGRUPOS"),
                 QStringLiteral("Consulta Subgrupos cadastrados"));
    tomaresultado();
}
