#pragma once

#include "platform/relatorio/relatorio.h"

#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

class Dataset;

// The page layouts of the stored reports, in the till's own text format: one line a thing,
// "#" begins a comment, values with blanks go between double quotes ("" inside is one quote).
//
//   relatorio titulo="Vendas" papel=A4 orientacao=retrato margens=10 dados=dbrelatorios1
//   faixa cabecalhopagina altura=20
//     rotulo nome=nomecabecalho x=0 y=0 largura=190 altura=6 fonte=12 negrito texto="LOJA"
//     sistema tipo=pagina x=160 y=0 largura=30 altura=5 texto="Página: " alinhamento=direita
//     regua x=0 y=8 largura=190
//   faixa detalhe altura=5
//     campo x=0 y=0 largura=30 altura=5 campo=CODIGO
//     campo x=30 y=0 largura=40 altura=5 campo=dbrelatoriosgerais2.TOTAL mascara="##,##0.00"
//   faixa resumo altura=6
//     resultado x=0 y=0 largura=60 altura=5 campo=VALOR agregado=soma texto="Total: "
//
// Bands (faixa): titulo, cabecalhopagina, cabecalhocoluna, cabecalhogrupo and rodapegrupo
// (grupo=FIELD), detalhe, resumo, rodapepagina; each with its height in millimetres. Controls:
// rotulo, campo, resultado (agregado=soma or conta, escopo=relatorio or grupo), sistema
// (tipo=data, hora, datacompleta or pagina), memo, regua and codigobarras, placed by x, y,
// largura and altura in millimetres from the band's top left; fonte (points), negrito,
// italico, cresce (the text wraps and the band grows), alinhamento (esquerda, centro,
// direita). The detail band prints once per row of the data set named by "dados" (the
// first statement's, dbrelatorios1, unless named); a field of another data set is written
// "dataset.FIELD" and reads that set's first row. A control named "nomecabecalho" gets the
// store's trade name when the report prints.
namespace desenho {

class ErroDesenho : public std::runtime_error
{
public:
    explicit ErroDesenho(const QString &motivo)
        : std::runtime_error(motivo.toStdString())
        , m_motivo(motivo)
    {}
    QString motivo() const { return m_motivo; }

private:
    QString m_motivo;
};

// A data set a layout may read: its name and its query (null: a statement left empty).
struct Conjunto
{
    QString nome;
    Dataset *dados = nullptr;
};

// "dbrelatorios1", "dbrelatoriosgerais2" ... "dbrelatoriosgerais10".
QStringList nomesconjuntos();

// The report a layout describes, over the data sets given. Raises ErroDesenho naming the
// line and what is wrong with it.
relatorio::Relatorio monta(const QString &texto, const std::vector<Conjunto> &conjuntos);

// The layout a report's row gives, from its two columns: `relatorio`, the report's layout
// column, and `desenho`, where the till keeps its own layout of a report whose `relatorio`
// holds another program's (and where the till's earlier versions kept every layout).
struct Guardado
{
    QString texto;       // the till's layout to use; empty when the row has none
    bool alheio = false; // `relatorio` holds a layout only another program renders
    // The column a design is stored in: `relatorio`, unless that holds another program's
    // layout, which stays there for the program that made it.
    QString coluna() const
    {
        return alheio ? QStringLiteral("desenho") : QStringLiteral("relatorio");
    }
};
// A former designer's layout is an XML document; no layout of the till's begins with "<".
// `relatorio` of the till's format comes first, then `desenho`.
Guardado guardado(const QString &relatorio, const QString &desenho);

// The layout a new design starts from (the installation's relatorios\modelo.rel when there
// is one, else the till's own), with a column title and a field for each column of `dados`.
QString modelo(const Dataset &dados);

} // namespace desenho
