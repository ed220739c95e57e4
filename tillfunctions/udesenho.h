#pragma once

#include "desenho.h"

#include <QDialog>
#include <QString>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QTreeWidget;
class TSpeedButton;

// The designer of a report's layout: the layout's text, the columns of each of the report's
// data sets (a double click writes the field at the cursor), and the first page as the data
// of the last run print it. "Salvar" writes the text to the layout file and closes with
// Accepted; "Voltar" leaves the file as it was.
//
// Keys: F5 shows the page again, Ctrl+S saves, Esc goes back.
class Tfdesenho : public QDialog
{
    Q_OBJECT

public:
    Tfdesenho(const QString &arquivo,
              std::vector<desenho::Conjunto> conjuntos,
              QWidget *parent = nullptr);

    QString arquivo; // local path of the layout file
    QPlainTextEdit *texto;
    QTreeWidget *colunas;
    QLabel *previa;
    QLabel *situacao; // what is wrong with the text, when it does not make a report
    TSpeedButton *bvisualiza;
    TSpeedButton *bsalva;
    TSpeedButton *bsai;

    // Draws the first page of the text; false (the reason in situacao) when it makes no report.
    bool visualiza();
    void bsalvaClick();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    std::vector<desenho::Conjunto> m_conjuntos;
};
