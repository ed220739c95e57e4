/*
 * Drives the authorisation prompt with simulated key events, for tests that must answer it as an
 * operator would. Each entry point first casts the dialog to Tfvalida; any other dialog records a
 * test failure and gives 999. The stored password comes from the vendedor table through the global
 * connection, and a wrong one is that text with "9" added, so the two always differ. The number
 * returned is the dialog's result() once the keys have been handled.
 */
#include "senhavalida.h"

#include "core/dataset.h"
#include "core/u_valida.h"
#include "core/ugeral.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace senhavalida {

namespace {

Tfvalida *prompt(QDialog &form)
{
    auto *f = qobject_cast<Tfvalida *>(&form);
    if (!f) ADD_FAILURE() << "not the authorisation prompt: " << form.objectName().toStdString();
    return f;
}

// Without `geral` there is no connection to ask, and the text is empty with no failure recorded; a
// seller missing from the table records one and is empty too.
QString senhaguardada(int vendedor)
{
    if (!geral) return {};
    Dataset d(&geral->conexao);
    d.open("select senha from vendedor where codigo=" + QString::number(vendedor));
    if (d.isEmpty()) ADD_FAILURE() << "no seller " << vendedor;
    return d.isEmpty() ? QString() : d.fieldByName("senha").asString();
}

// Shown (which loads the list), the seller picked where the list is shown, the password
// typed; with the password hidden by the caller, Enter in the list chooses the seller.
void tenta(Tfvalida &f, int vendedor, const QString &senha)
{
    if (!f.isVisible()) f.show();
    if (!f.tusuario->isHidden()) {
        const int i = f.tusuario->findData(vendedor);
        // ADD_FAILURE does not leave the function: the run goes on with index -1, which deselects
        // whatever the list had.
        if (i < 0) ADD_FAILURE() << "seller " << vendedor << " is not in the list";
        f.tusuario->setCurrentIndex(i);
    }
    if (f.tsenha->isHidden()) {
        QTest::keyClick(f.tusuario, Qt::Key_Return);
        return;
    }
    // keyClicks adds to what the field holds, so text left by an earlier attempt has to go first.
    f.tsenha->clear();
    QTest::keyClicks(f.tsenha, senha);
    QTest::keyClick(f.tsenha, Qt::Key_Return);
}

} // namespace

int digita(QDialog &form, int vendedor, const QString &senha)
{
    Tfvalida *f = prompt(form);
    if (!f) return 999;
    tenta(*f, vendedor, senha);
    return f->result();
}

int certa(QDialog &form, int vendedor)
{
    return digita(form, vendedor, senhaguardada(vendedor));
}

int esc(QDialog &form)
{
    Tfvalida *f = prompt(form);
    if (!f) return 999;
    if (!f->isVisible()) f->show();
    // Qt hands a key the focused child ignores on to its parent, so Esc can still reach the dialog
    // from inside a field.
    QWidget *alvo = f->focusWidget() ? f->focusWidget() : f;
    QTest::keyClick(alvo, Qt::Key_Escape);
    return f->result();
}

int fechadapeloprograma(QDialog &form, int vendedor)
{
    Tfvalida *f = prompt(form);
    if (!f) return 999;
    tenta(*f, vendedor, senhaguardada(vendedor) + "9");
    // what the start-up form does to every dialog open when the program ends
    if (f->isVisible()) f->done(QDialog::Rejected);
    return f->result();
}

int responde(QDialog &form, Resposta resposta, int vendedor)
{
    switch (resposta) {
    case Resposta::Esc:
        return esc(form);
    case Resposta::FechadaPeloPrograma:
        return fechadapeloprograma(form, vendedor);
    case Resposta::Errada:
        // The result of the wrong attempt is dropped; the caller gets the one that stands after
        // Esc.
        digita(form, vendedor, senhaguardada(vendedor) + "9");
        return esc(form);
    case Resposta::Certa:
        return certa(form, vendedor);
    }
    return 999;
}

const char *nome(Resposta resposta)
{
    switch (resposta) {
    case Resposta::Esc:
        return "Esc";
    case Resposta::FechadaPeloPrograma:
        return "a wrong password, then closed by the program";
    case Resposta::Errada:
        return "a wrong password, then Esc";
    case Resposta::Certa:
        return "the right password";
    }
    return "";
}

} // namespace senhavalida
