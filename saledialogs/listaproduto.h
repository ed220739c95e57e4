#pragma once

#include "core/dataset.h"
#include "core/widgets/evdbgrid3d.h"

#include <QDialog>
#include <vector>

class QFrame;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class TSpeedButton;

// What the small lists of one product have in common (its price tables, its prices per
// payment method, its substances, its variants): the title bar, the product in a header, a
// grid whose current row shows blue with bold white text, "Voltar" and the keys' hint. Esc, as
// it comes up, and "Voltar" leave (sai); Alt+F4 does nothing; Enter is the grid's, and moves
// on from any other field.
class ListaProduto : public QDialog
{
    Q_OBJECT

public:
    struct Desenho
    {
        QString nome;       // the object's name
        QString legenda;    // the window's caption
        QString titulo;     // the title bar
        QString campoextra; // the caption of the header's third field ("Cod.Tabela:")
        std::vector<TEvColuna> colunas;
        QString dica; // the keys' hint
    };
    ListaProduto(QWidget *parent, const Desenho &desenho);

    QLabel *titulo;
    QLabel *lcodigo;
    QLabel *ldescricao;
    QLabel *lmarca;
    QLabel *lunidade;
    QLabel *lextra;
    TEvDBGrid3D *grade;
    QFrame *pnl_sai;
    TSpeedButton *bsai;

protected:
    // The header from the current row of the list: its code, description, brand, unit and
    // the column of the third field.
    void mostracabecalho(const Dataset &lista, const char *codigo, const char *extra);
    // Esc and "Voltar": closed without a choice, unless the list says otherwise.
    virtual void sai();

    // A list shown again is open again.
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

    QVBoxLayout *acima;                // rows a list adds between the header and the grid
    QHBoxLayout *botoes;               // the row of "Voltar"
    TEvDBGrid3D::Colorir colorirextra; // colours of a cell after the current row's
    bool m_saindo = false;
};
