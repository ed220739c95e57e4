#pragma once

#include "core/layout.h"
#include "core/mensagens.h"
#include "core/widgets/evdbgrid3d.h"
#include "core/widgets/evnumedit.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <vector>

// The pieces the product form's tabs are built of: buttons that never take Enter for the
// dialog's default, labels, and the detail grids with the catalogue's selection colours.
namespace montagem {

inline QPushButton *botao(const QString &nome, const QString &texto, QWidget *pai)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(nome);
    b->setAutoDefault(false);
    return b;
}

inline QLabel *rotulo(const QString &nome, const QString &texto, QWidget *pai)
{
    auto *l = new QLabel(texto, pai);
    l->setObjectName(nome);
    return l;
}

// A numeric edit with its decimals (a detail list's own: TEvDBNumEdit).
template<class Edit = TEvNumEdit> Edit *numero(const QString &nome, int decimais, QWidget *pai)
{
    auto *e = new Edit(pai);
    e->setObjectName(nome);
    e->setDecimais(decimais);
    return e;
}

// A detail list: the selected line of a list with rows is painted on $B95C00 in bold white;
// `extra` may colour a cell further (a validity date that passed).
inline TEvDBGrid3D *grade(const QString &nome,
                          QWidget *pai,
                          std::vector<TEvColuna> colunas,
                          TEvDBGrid3D::Colorir extra = {})
{
    auto *g = new TEvDBGrid3D(pai);
    g->setObjectName(nome);
    g->setColunas(std::move(colunas));
    g->setColorir([g, extra](const TEvLinhaGrade &linha, const QString &campo, TEvCorCelula &cor) {
        if (g->dataset() && g->dataset()->active() && !g->dataset()->isEmpty() &&
            linha.indice() == g->linhaAtual()) {
            cor.fundo = cordesenho(0xB95C00);
            cor.texto = Qt::white;
            cor.negrito = true;
        }
        if (extra) extra(linha, campo, cor);
    });
    g->setMinimumHeight(160);
    return g;
}

inline TEvColuna coluna(const char *campo, const char *titulo, int decimais = -1, int largura = 90)
{
    TEvColuna c;
    c.campo = QString::fromLatin1(campo);
    c.titulo = QString::fromUtf8(titulo);
    c.decimais = decimais;
    c.largura = largura;
    return c;
}

// Places a row of widgets on the grid layout of a tab's body, from column 0.
inline void linha(QGridLayout *g, int linha, std::initializer_list<QWidget *> widgets)
{
    int coluna = 0;
    for (QWidget *w : widgets) {
        if (w) g->addWidget(w, linha, coluna);
        ++coluna;
    }
}

// A field a save needs: when it is missing the operator is told and the field (when given)
// takes the focus; true then, and the save stops.
inline bool falta(bool faltando, const char *texto, QWidget *campo)
{
    if (!faltando) return false;
    erro(QString::fromUtf8(texto));
    if (campo) campo->setFocus();
    return true;
}

} // namespace montagem
