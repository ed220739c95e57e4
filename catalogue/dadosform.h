#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <vector>

// The product form's data files (dados/): the record's controls, the code combos and the
// fixed item lists, read once from the library's resources.

struct CampoForm
{
    int aba = 0;
    QString nome;
    QString tipo;
    QString argumento;
    QString rotulo;
};

struct ComboForm
{
    QString nome;
    QString edit;
    int n = 0;
    QString lista;
    int aba = 0;
    QString rotulo;
};

// A row of the fiscal tab: its page and the controls on it, in order.
struct LinhaFiscal
{
    QString pagina;
    QStringList nomes;
};

const std::vector<CampoForm> &camposproduto();
// The value a code field of kind "p" keeps: a code typed as published, digits with dots and
// blanks ("28.038.00"), as its digits; any other text trimmed, as it stands.
QString codigosempontos(const QString &texto);
// The most characters a field of the record takes, or 0 for a field bounded otherwise (a
// number, a date, a combo, a mask, a check box).
int caracteresdocampo(const CampoForm &c);
const std::vector<ComboForm> &combosproduto();
const std::vector<LinhaFiscal> &linhasfiscais();
// A fixed list by name; an unknown name gives an empty list. "=" in the file is one blank.
QStringList listaproduto(const QString &nome);
