#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The per-user settings and rights the settings form shows, one entry per control: the data
// file parametros/catalogo.tsv built into the program. A column may have two controls (two
// captions, one value); a column listed without a caption of its own shows its name.

struct ItemParametro
{
    enum class Tipo { Marca, Texto, Numero, Lista, Cor };

    int pagina = 0;
    QString tabela; // "PARAM", "PARAM2" or "PARAM3"
    QString coluna;
    QString legenda;
    Tipo tipo = Tipo::Marca;
    // A list's fixed values ("" is the empty entry).
    QStringList valores;
    // The list also takes a value typed in.
    bool digitavel = false;
    // A check box's text when ticked: "True" or "true" (and "False"/"false" when not).
    QString verdadeiro;
    QString grupo;
    // What the form does besides storing the value: "p3", "avisobaixa", "somenteorcto",
    // "atualizapdvs", or "modelo:<list column>:<prefix>" for a report number shown only for
    // that model.
    QString regra;

    QString falso() const { return verdadeiro == QLatin1String("true") ? "false" : "False"; }
};

// The thirteen pages in their order.
const QStringList &paginasparametros();
// Every control, in the order of its page.
const std::vector<ItemParametro> &catalogoparametros();
