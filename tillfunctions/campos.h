#pragma once

#include <QString>

class QDialog;
class QGridLayout;
class QKeyEvent;
class QLineEdit;
class QVBoxLayout;
class TSpeedButton;
class QWidget;
class TEvNumEdit;

// The edit controls of the till functions' forms, made alike: named after their column, with
// their length or decimals.
QLineEdit *campotexto(QWidget *pai, const QString &nome, int tamanho);
TEvNumEdit *camponumero(QWidget *pai, const QString &nome, int decimais);
// A code of at most `digitos` digits, shown without the thousands dots.
TEvNumEdit *campocodigo(QWidget *pai, const QString &nome, int digitos);
// The text typed goes in capitals, as names and histories are kept.
void maiusculas(QLineEdit *campo);
// Typing or pasting takes the field only to `digitados` characters (a longer paste is cut
// there), while the till may fill it up to its maximum length (the column's): a longer text put
// in by the till or read from a row is kept whole, and the operator may shorten it but add
// nothing to it while it is past `digitados`.
void limitadigitacao(QLineEdit *campo, int digitados);
// An editor of the account trees: the title bar over the grid of its fields (given back), the
// "&Salvar" and "Voltar" buttons under it (added by botoeseditor once the fields are in).
QGridLayout *molduraeditor(QDialog &form, const QString &titulo);
void botoeseditor(QDialog &form, TSpeedButton *&bsalva, TSpeedButton *&bsai);
// Esc coming up closes the form (it went down in it); true when it did.
bool escfecha(QWidget &form, QKeyEvent *e);
