// The product form's Insert, Delete, Clone and Exit.
#include "sqlproduto.h"
#include "uprodutos.h"

#include "gravacaoproduto.h"

#include "core/cadastro.h"
#include "core/erros.h"
#include "core/mensagens.h"
#include "core/numeracao.h"
#include "core/parametros.h"
#include "core/ugeral.h"
#include "core/upega.h"
#include "core/widgets/evdateedit.h"
#include "core/widgets/evnumedit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Finds the item by its exact text, case included. A text the list lacks gives index -1, which
// leaves the combo with nothing chosen instead of keeping the earlier choice.
void escolhe(QComboBox *c, const QString &texto)
{
    c->setCurrentIndex(c->findText(texto));
}

} // namespace

// Drops what an abandoned clone left behind. An empty clonenaosalvo means there is nothing to
// drop, so the form's other actions can call this without testing first.
void Tfprodutos::fimdainclusao()
{
    // A clone's price tables were copied when it began: unsaved, they belong to no product.
    if (clonenaosalvo.isEmpty()) return;
    // The code is copied and the field emptied before the discard, so that a discard that throws
    // is not tried again by the next call.
    const QString codigo = clonenaosalvo;
    clonenaosalvo.clear();
    descartaprecosclonados(codigo);
}

void Tfprodutos::binsereClick()
{
    try {
        // A clone in progress is also in mode "I", so this keeps a second click from wiping either
        // a new product or a clone that is not saved yet.
        if (movbanco == QLatin1String("I")) {
            erro(QStringLiteral("Você já está usando o modo inclusão\r"));
            return;
        }
        fimdainclusao();
        novo();
    } catch (const std::exception &e) {
        erro("1) Erro ao incluir registro: " + textoerro(e));
    }
}

// Prepares the form in separate guarded steps: clearing, mode and general defaults, tax defaults,
// functions and focus, then the store's margins. A step that fails is reported with a message and
// the following ones still run, so the form may end up partly filled. Nothing is written to the
// products here.
void Tfprodutos::novo()
{
    try {
        habilita();
        // The flag is up only while the form changes its own fields in bulk. The catch lowers it
        // too, or a failure halfway would leave it up afterwards.
        m_sincronizando = true;
        estadocampos("L", *this);
        m_sincronizando = false;
        if (geral) {
            geral->clientoutrosp.close();
            // The condition matches no row: the list opens with its columns but empty, and the
            // price tables of the product shown before are gone from it.
            abre(geral->clientoutrosp, "select * from OUTROSP where 1=2");
        }
        p1->clear();
    } catch (const std::exception &e) {
        m_sincronizando = false;
        erro("1) Erro ao incluir registro: " + textoerro(e));
    }
    try {
        P3->clear();
        lvenda->clear();
        // A new product has no price in the database yet: its history must not start from
        // the price of the product shown before.
        prvendabanco = Money();
        // From here the form is inserting: binsereClick refuses to start again and bsaiClick asks
        // about saving.
        movbanco = QStringLiteral("I");
        nomegrupo->setEnabled(false);
        nomesubgrupo->setEnabled(false);
        edit("tcodigo")->setEnabled(false);
        page1->setCurrentIndex(0);
        if (geral) data("tdt_cadastro")->setDate(geral->datahoje);
        escolhe(combo("tpermitedesconto"), "SIM");
        combo("origem")->setCurrentIndex(0);
        num("tcodigodaposse")->setValue(Money(1));
        escolhe(combo("tsainatabela"), "SIM");
        escolhe(combo("tpagacomissao"), "NAO");
        escolhe(combo("tproduto_servico"), "NAO");
        escolhe(combo("tdigita_qtde"), "SIM");
        escolhe(combo("talterapreco"), "NAO");
        escolhe(combo("tippt"), "T");
        combo("tdigitanserie")->setCurrentIndex(-1);
    } catch (const std::exception &e) {
        erro("2) Erro ao incluir registro: " + textoerro(e));
    }
    try {
        edit("tcfop")->setText(QStringLiteral("5.102"));
        num("ticms_saida")->setValue(Money());
        // The default is taken by position, the eighth item, and the code is the first two
        // characters of its text. Reordering the combo's items would change the default; COFINS
        // below works the same way.
        combo("situacaopis")->setCurrentIndex(7);
        edit("tpis")->setText(combo("situacaopis")->currentText().left(2));
        combo("ttipo")->setCurrentIndex(0);
        combo("origem")->setCurrentIndex(0);
        edit("torigem_mercadoria")->setText(combo("origem")->currentText().left(1));
        combo("cofins")->setCurrentIndex(7);
        edit("tcofins")->setText(combo("cofins")->currentText().left(2));
        edit("tunidade")->setText(QStringLiteral("UN"));
        QComboBox *sit = combo("situacao_trib");
        // The regime chooses the default: the seventh item for crt "1", the second for the others.
        // The first three characters of its text serve both the sale and the entry situation.
        sit->setCurrentIndex(crt() == QLatin1String("1") ? 6 : 1);
        edit("tsituacao_tributaria")->setText(sit->currentText().left(3));
        edit("tcstentrada")->setText(sit->currentText().left(3));
        m_sincronizando = true;
        // The index is reused from the other combo, so both lists must keep the same order for the
        // entry combo to show the code just written.
        combo("cstentrada")->setCurrentIndex(sit->currentIndex());
        m_sincronizando = false;
        edit("tcodigoncm")->setText(QStringLiteral("00000000"));
        num("tpesoliquido")->setValue(Money(1));
        num("tpesobruto")->setValue(Money(1));
    } catch (const std::exception &e) {
        m_sincronizando = false;
        erro("3) Erro ao incluir registro: " + textoerro(e));
    }
    try {
        carregafuncoes();
        edit("tdescricao")->setFocus();
    } catch (const std::exception &e) {
        erro("4) Erro ao incluir registro: " + textoerro(e));
    }
    if (!geral) return;
    try {
        Dataset &l = geral->clientlojas;
        if (l.active() && !l.isEmpty()) {
            // The second margin counts only when the desired profit is still zero. With 30 and 20
            // in the store, only the desired profit is filled, with 30; with 0 and 20, the margin
            // gets 20. A column that is absent or null is skipped.
            if (l.hasField("margemlucro1") && !l.fieldByName("margemlucro1").isNull())
                num("tlucro_desejado")->setValue(l.fieldByName("margemlucro1").asMoney());
            if (l.hasField("margemlucro2") && !l.fieldByName("margemlucro2").isNull() &&
                num("tlucro_desejado")->value().isZero())
                num("tmargemlucro")->setValue(l.fieldByName("margemlucro2").asMoney());
        }
    } catch (...) {
    }
    // The variants listed are the new product's: none yet, not those of the last one shown.
    abregrades(edit("tcodigo")->text().trimmed());
}

void Tfprodutos::bexcluiClick()
{
    try {
        const QString codigo = edit("tcodigo")->text().trimmed();
        if (codigo.isEmpty()) {
            erro(QStringLiteral("Código inválido, favor selecionar um registro para exclusão"));
            return;
        }
        // Without the button enabled or the parameter ACESSO5_3 on, the click ends with no
        // message.
        if (!bexclui->isEnabled() || !geral || !parametroligado(geral->clientparam, "ACESSO5_3"))
            return;
        if (confirmaapaga(QStringLiteral("Confirma a Exclusão deste registro? "))) {
            // An empty text means the product may be deleted; otherwise the text is the refusal to
            // show. It is asked before the reason, so that the operator does not justify a
            // deletion that cannot happen.
            const QString recusa = recusaapagarproduto(codigo);
            if (!recusa.isEmpty()) {
                erro(recusa);
                return;
            }
            QString motivo;
            digitavalor(QStringLiteral("Qual o motivo para Apagar este registro?"),
                        QStringLiteral("TEXTO"), false, motivo, {}, 0, 100,
                        QStringLiteral("Auditoria"));
            // Cancelling the reason does not cancel the deletion: it goes on with an empty reason.
            if (motivo == QLatin1String("CANCELA")) motivo.clear();
            if (!apagaproduto(codigo, edit("tdescricao")->text(), motivo)) return;
        }
        Dataset &p = geral->clientprodutos;
        acaotabela(p, "REFRESH");
        // With at most one record after the refresh, or the cursor past the end, the form is
        // cleared; otherwise it moves on through bproximoClick.
        if (!p.active() || p.recordCount() <= 1 || p.eof()) {
            estadocampos("L", *this);
            renovalistas();
        } else
            bproximoClick();
        if (edit("tcodigo")->text().trimmed().isEmpty()) estadocampos("D", *this);
    } catch (const std::exception &e) {
        erro("Erro: " + textoerro(e));
    }
}

// The clone is what the form already shows: the fields stay, and only the code and the
// registration date change here. The price tables are the exception, copied at once under the new
// code, which is why an abandoned clone needs fimdainclusao.
void Tfprodutos::bclonarClick()
{
    try {
        QLineEdit *codigo = edit("tcodigo");
        if (codigo->text().trimmed().isEmpty()) {
            aviso(QStringLiteral("Escolha um registro para ser clonado (Tecle F2)"));
            return;
        }
        if (!confirma(QStringLiteral("Deseja clonar este registro? "), 310)) return;
        // Only one unsaved clone can be remembered, so an earlier one is dropped before its code
        // is replaced.
        fimdainclusao();
        movbanco = QStringLiteral("I");
        // Kept before the edit receives the new code, since copying the prices needs both.
        const QString origem = codigo->text().trimmed();
        // A number some product already has would make the clone's save overwrite that
        // product: the code is drawn as a new product's is.
        const QString novo = novocodigoproduto();
        if (novo.isEmpty()) {
            movbanco.clear();
            return;
        }
        codigo->setText(novo);
        if (geral) data("tdt_cadastro")->setDate(geral->datahoje);
        clonaprecos(origem, codigo->text());
        clonenaosalvo = codigo->text();
        // The copy has none of the source's substances or platform links.
        renovalistas();
    } catch (const std::exception &e) {
        erro("Erro: " + textoerro(e));
    }
}

// An insertion can end in three ways: without a description it is dropped with no question; with
// one, the operator either saves or gives it up. The last two paths that do not save go on to
// discard a clone's prices and close the form.
void Tfprodutos::bsaiClick()
{
    try {
        if (movbanco == QLatin1String("I")) {
            if (edit("tdescricao")->text().trimmed().isEmpty()) {
                edit("tdescricao")->setEnabled(false);
                movbanco.clear();
            } else if (confirma(QStringLiteral("Deseja salvar antes de sair? "), 310)) {
                // Taking the focus away lets the field being edited run its exit handling before
                // the save reads it.
                if (QWidget *f = focusWidget()) f->clearFocus();
                bsalvaClick();
                // The exit stops here after a save, so the discard below does not run on the
                // prices of a clone just sent to be saved.
                return;
            } else {
                movbanco.clear();
            }
        }
        fimdainclusao();
        if (QWidget *f = focusWidget()) f->clearFocus();
        if (geral) geral->clientprodutos.close();
        FormClose();
        if (fprodutos == this || isVisible()) done(QDialog::Rejected);
    } catch (const std::exception &e) {
        erro("Erro: " + textoerro(e));
    }
}
