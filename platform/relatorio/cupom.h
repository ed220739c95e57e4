#pragma once

#include "relatorio.h"

#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QPageSize>
#include <QSizeF>
#include <QStringList>
#include <optional>
#include <vector>

namespace relatorio {

// The text in lines of at most `colunas` characters, broken between words (a word longer than
// a line is cut).
QStringList quebrapalavras(const QString &texto, int colunas);

// A text and its figure on one line of `colunas`, the figure flush right; when both do not fit,
// the text goes on its own line(s) and the figure whole on the next: a figure is never cut.
QStringList linhacomfigura(const QString &texto, const QString &figura, int colunas);

// A receipt laid out as a page for a system printer: a roll of 80 or 58 mm, or A4 sheets. The
// pieces go one under the other: lines of text in a fixed-pitch font sized so that `colunas`
// characters fill the printable width, pictures (a logo, a QR code, a bar code) centred at a
// given size, and a picture with lines of text beside it. On a roll the page is exactly as long
// as the receipt; on sheets the lines run on to the next sheet.
class Cupom
{
public:
    double larguraMm = 80; // the roll's width (ignored on sheets)
    QMarginsF margensMm = QMarginsF(2, 1, 1, 1);
    int colunas = 42;
    std::optional<QPageSize> folha; // sheets of this size; none: a roll

    // A line longer than `colunas` goes on in the next.
    void texto(const QStringList &linhas);
    void imagem(const QImage &imagem, QSizeF tamanhoMm);
    // The lines are broken again between words to fit beside the picture.
    void imagemaolado(const QImage &imagem, QSizeF tamanhoMm, const QStringList &linhas);

    // The printable width, the font of the lines and the height of one line (mm).
    double larguradisponivel() const;
    QFont fonte() const;
    double alturalinha() const;

    Relatorio relatorio(const QString &titulo) const;

private:
    struct Peca
    {
        QString linha;
        QImage imagem;
        QSizeF tamanho;
        QStringList aolado;
    };
    double altura(const Peca &p) const;
    std::vector<Peca> m_pecas;
};

} // namespace relatorio
