#pragma once

#include "core/dataset.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class TEvCheckBox;
class TEvDBGrid3D;
class TSpeedButton;

// The browser of the two account trees: the chart of accounts (controle "PLANO") and the cost
// centres ("CCUSTO"), in position order with the names indented by level, searched by a
// column. In pick mode (consulta) Enter or a double click closes it with the row's code in
// retornoconsulta; in maintenance mode its buttons insert a child account, alter one (the
// editors Tfplanoc and Tfccusto), delete one and print the tree.
//
// Keys: Enter picks (or alters, in maintenance); leaving the search text searches; Esc
// closes. The browser frees itself when it closes.
class Tfplanoc1 : public QDialog
{
    Q_OBJECT

public:
    explicit Tfplanoc1(QWidget *parent = nullptr);
    ~Tfplanoc1() override;

    QString controle = QStringLiteral("PLANO");
    bool consulta = false;
    QString controle_achou;
    QString stringpesquisa;

    QLabel *titulo;
    QComboBox *listadecampos;
    QLineEdit *tpesquisa;
    TEvDBGrid3D *grade;
    TEvCheckBox *linhas;
    TSpeedButton *binsere;
    TSpeedButton *baltera;
    TSpeedButton *bexclui;
    TSpeedButton *bimprime;
    TSpeedButton *bsai;

    Dataset lista;

    void FormShow();
    void pesquisa();
    void pesq();
    // On the current account: a child added (mode 1), altered (mode 0) or deleted (mode 2).
    void carrega(int modo);
    void imprimeClick();
    // A row picked: the browser closes and the opener reads its code in retornoconsulta.
    void escolhe();

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    bool plano() const { return controle.trimmed().toUpper() != QLatin1String("CCUSTO"); }
    void larguras();
    bool mostrado = false;
};

// The browser while one exists, else null.
extern Tfplanoc1 *fplanoc1;
