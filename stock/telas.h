#pragma once

#include <QFont>
#include <QString>

class QLabel;
class QLineEdit;
class QTableWidget;
class QWidget;

// The pieces the stock forms are built of: the title bar, upper-case text fields with their
// length, and the grids.
namespace telas {

QFont fontepontos(int pontos, bool negrito = false);
QLabel *titulo(QWidget *pai, const QString &texto);
QLineEdit *edita(QWidget *pai, int tamanho);
QTableWidget *grade(QWidget *pai, int colunas);

} // namespace telas
