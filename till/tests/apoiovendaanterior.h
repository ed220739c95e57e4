#pragma once

// Ctrl P on the sale screen: a recorded sale picked in its lookup and the option typed in its
// options window.

#include "apoiovenda.h"
#include "core/uconsulta.h"
#include "core/widgets/evdbgrid3d.h"
#include "saledialogs/uopcao.h"

#include <QLabel>
#include <QTest>

namespace apoiovenda {

// Ctrl P and the sale chosen in the lookup with Enter; the screen active again. A sale the
// list does not show (its note is gone) comes back as the lookup's result all the same.
inline void escolhevenda(Tfbalcora1 &tela, int numero)
{
    tecla(tela.tcodigo, Qt::Key_P, Qt::ControlModifier);
    Tfconsulta &c = aberta(fconsulta, tela);
    int linha = -1;
    Dataset &d = c.client_consulta;
    for (d.first(); !d.eof(); d.next())
        if (d.fieldByName("numero").asInteger() == numero) linha = d.recNo() - 1;
    if (linha < 0) {
        c.close();
        retornoconsulta = QString::number(numero);
        volta(tela);
        return;
    }
    d.moveTo(linha);
    c.grade->setFocus();
    c.grade->setLinhaAtual(linha);
    QTest::keyClick(c.grade, Qt::Key_Return);
    volta(tela);
}

// The options window: what it offered, and the choice typed on its keypad.
struct Opcoes
{
    QString titulo, textob1;
    bool b1 = false, b2 = false, b5 = false, cancela = false;
};

inline void escolhe(apoio::Caixa &caixa, Qt::Key tecla, Opcoes *vistas = nullptr)
{
    caixa.respostas["Tfopcao"] = [tecla, vistas](QDialog &d) {
        auto &o = static_cast<Tfopcao &>(d);
        if (vistas)
            *vistas = {o.titulo->text(),  o.b1->text(),      o.b1->isEnabled(),
                       o.b2->isEnabled(), o.b5->isEnabled(), o.bcancela->isEnabled()};
        QTest::keyClick(&o, tecla, Qt::KeypadModifier);
        return o.result();
    };
}

} // namespace apoiovenda
