#pragma once

#include <QColor>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class TEvNumEdit;

// Code fields of the registration and settings forms are filled in two ways: a lookup
// opened for a table by its name, and a lookup run when the operator leaves the field, which
// puts the code back and its description in a label beside it. None of these raises.

// Opens the lookup of a table (the texts of each table are in consultas/tabelas.lst) and
// gives the key chosen in `saida`, empty when the operator left without one. When a key was
// chosen and a field is given, the field shows it.
void consultatabela(const QString &tabela, QLineEdit *controle, QString &saida);
// The same for an edit: the edit and `saida` change only when a key was chosen.
void consultaparaedit(const QString &tabela, QLineEdit *edit, QString &saida);
// The same for a mask edit: it takes the key only when the key holds a digit.
void consultaparamaskedit(const QString &tabela, QLineEdit *edit, QString &saida);
void consultaparamaskedit2(const QString &tabela, QLineEdit *edit, QString &saida);

// The product lookup belongs to the sale dialogs, which register how it is shown: modally,
// leaving the product chosen in retornoconsulta. Until then products open in the common
// lookup.
using MostraConsultaProdutos = std::function<void()>;
void defineconsultaprodutos(MostraConsultaProdutos mostra);

// Runs the SQL as written (the code typed is already in it): the first column goes to the
// field and the second to the label; no row empties both.
void buscanoexit(const QString &sql, TEvNumEdit *edit, QLabel *rotulo);
void buscanoexitedit(const QString &sql, QLineEdit *edit, QLabel *rotulo);

// The colour as the colour settings store it: "$" and six hexadecimal digits, blue first
// ("$0000ff" is red).
void corhex(const QColor &cor, QString &saida);
