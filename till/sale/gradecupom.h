#pragma once

#include <QTableWidget>
#include <functional>

// The item grid of the sale screen: a grid of text cells, five columns (the last one
// hidden), no lines, no scroll bars, never taking the focus. Its current row is the writing
// position: writers fill cells of that row and move it down, and the grid keeps the row in
// sight, so the last item is always on screen.
class GradeCupom : public QTableWidget
{
    Q_OBJECT

public:
    static constexpr int colunas = 5;
    static constexpr int linhas = 5000;
    static constexpr int alturalinha = 26;

    explicit GradeCupom(QWidget *parent = nullptr);

    // The writing position.
    int linha() const { return m_linha; }
    void setLinha(int linha);

    QString celula(int coluna, int linha) const;
    void setCelula(int coluna, int linha, const QString &texto);
    // Empties the cells from the row given to the end.
    void limpa(int desde = 0);

    // The cell painter of the screen: it draws the cell and answers true, or answers false
    // and the grid draws it the usual way.
    using Pintor = std::function<bool(
        QPainter &p, int coluna, int linha, const QRect &r, const QString &texto)>;
    void setPintor(Pintor pintor) { m_pintor = std::move(pintor); }
    const Pintor &pintor() const { return m_pintor; }

    // Text and background of every cell.
    void setCores(const QColor &fundo, const QColor &texto);

private:
    int m_linha = 0;
    Pintor m_pintor;
};
