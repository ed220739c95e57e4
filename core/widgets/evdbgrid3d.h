#pragma once

#include "dataset.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QTableView>
#include <functional>
#include <vector>

// One column of the grid: the field it shows, its caption and width in pixels.
struct TEvColuna
{
    QString campo;
    QString titulo;
    int largura = 64;
    Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignVCenter;
    bool visivel = true;
    // Decimals an amount of this column shows (thousands separated); -1 keeps two.
    int decimais = -1;
};

// What the colouring hook may change for one cell; it starts from the grid's colours.
struct TEvCorCelula
{
    QColor fundo;
    QColor texto;
    bool negrito = false;
};

// One row of the grid as the colouring hook sees it.
class TEvLinhaGrade
{
public:
    TEvLinhaGrade(const QStringList &campos, const std::vector<QVariant> &valores, int indice)
        : m_campos(campos)
        , m_valores(valores)
        , m_indice(indice)
    {}
    int indice() const { return m_indice; }
    // A field of this row by name, without regard to case (an empty field when absent); the
    // dataset's current row is not moved.
    Campo campo(const QString &nome) const;

private:
    const QStringList &m_campos;
    const std::vector<QVariant> &m_valores;
    int m_indice;
};

// The grid of the lookup and list forms: a read-only table over a Dataset, one line per row,
// whole-row selection, alternate row colours and clickable column titles. The selected line
// is the dataset's current row, so the form reads the chosen row with fieldByName as it
// would after moving the dataset itself. Amounts (floating-point and Money fields) show two
// decimals with thousands separators ("1.234,50", "-0,50").
//
// The dataset stays the caller's; after reopening or changing it the caller calls
// atualiza(). Enter and Escape are reported as signals and also passed on to the form, and a
// double click counts as Enter, so a form written around keys works with the mouse too.
// Ctrl+Delete is swallowed: a grid never deletes a row by itself.
class TEvDBGrid3D : public QTableView
{
    Q_OBJECT

public:
    using Colorir =
        std::function<void(const TEvLinhaGrade &linha, const QString &campo, TEvCorCelula &cor)>;

    explicit TEvDBGrid3D(QWidget *parent = nullptr);
    ~TEvDBGrid3D() override;

    Dataset *dataset() const { return m_dados; }
    // Shows the dataset (null empties the grid). Columns are made from its fields unless the
    // caller defined them; the selection goes to the dataset's current row.
    void setDataset(Dataset *dados);
    // Rebuilds the lines from the dataset after it was reopened or changed; the columns the
    // caller defined are kept when their fields still exist.
    void atualiza();

    // Columns: made from the dataset's fields (caption = the field name) unless set here.
    const std::vector<TEvColuna> &colunas() const { return m_colunas; }
    void setColunas(std::vector<TEvColuna> colunas);
    int colunaCount() const { return int(m_colunas.size()); }
    TEvColuna &coluna(int indice) { return m_colunas.at(size_t(indice)); }
    // The column showing a field (name compared without regard to case), -1 when none.
    int indiceColuna(const QString &campo) const;
    void setTitulo(const QString &campo, const QString &titulo);
    // Width in pixels of a column, read from and applied to the view.
    int largura(int coluna) const;
    void setLargura(int coluna, int pixels);

    // The kind of a field, judged from its values: what the column fitting weighs.
    enum class TipoCampo { Texto, Numero, Decimal, Data, DataHora };
    TipoCampo tipoCampo(const QString &campo) const;
    // The field's size as the grid measures it: the longest text of its values for text
    // fields, 8 for numbers, dates and times.
    int tamanhoCampo(const QString &campo) const;

    // Vertical lines between columns; the row indicator (a narrow column at the left).
    bool linhasColunas() const { return showGrid(); }
    void setLinhasColunas(bool mostra) { setShowGrid(mostra); }
    bool indicador() const;
    void setIndicador(bool mostra);

    int alturaLinha() const;
    void setAlturaLinha(int pixels);

    // The colouring hook: called for every cell painted.
    void setColorir(Colorir colorir);

    // The line selected (0-based), -1 when the grid is empty.
    int linhaAtual() const;
    void setLinhaAtual(int linha);

signals:
    void enter();
    void esc();
    // A column title was clicked: the field of that column.
    void tituloClicado(const QString &campo);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    class Modelo;
    void aplicaLarguras();
    void linhaMudou(const QModelIndex &atual);

    Dataset *m_dados = nullptr;
    std::vector<TEvColuna> m_colunas;
    bool m_colunasDoChamador = false;
    Colorir m_colorir;
    Modelo *m_modelo;
};
