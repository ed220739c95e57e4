#pragma once

#include "core/money.h"
#include "core/pesquisa.h"

#include <QDate>
#include <QImage>
#include <QString>
#include <QStringList>

// What the product lookup (Tfcproduto) works out without its widgets: the opening query and
// the base of every search, the search itself, the detail panel of the current row and the
// photo file a link names. The form reads its controls and its rows into these structs, calls
// these routines and shows the result.

// ---- the opening query and the search base ----

struct ConsultaProduto
{
    int codloja = 1;
    bool firebird = true; // the dialect of the connection the lookup reads
    int revenda = 0;      // 0 every product at its own price, 4 the seller's price table
    QString tab_tabela;   // the seller's table (tprecos.codigo)
    bool full = false;    // the opening lists every product
};

struct InstrucoesProduto
{
    QString inst1; // the opening query
    QString inst2; // the SELECT every search adds its WHERE to
};

InstrucoesProduto montainstrucoes(const ConsultaProduto &c);

// The count of the rows a lookup statement lists, without reading the columns of each row:
// its FROM and WHERE under "select count(*)", its ordering dropped.
QString contagemproduto(const QString &sql);

// ---- the search ----

// The stock condition of the radio group "Todos", "Com estoque", "Estoque negativo",
// "Estoque zerado", in that order.
enum class EstoqueProduto { Todos, ComEstoque, Negativo, Zerado };

struct PesquisaProduto
{
    QString inst2;
    QString campo;      // the column chosen in the field list
    QStringList campos; // the field list as the lookup filled it
    QString texto;      // the search text as it stands in the field
    TipoPesquisa tipo = TipoPesquisa::Qualquer;
    bool composta = false;
    bool desativados = false;
    EstoqueProduto estoque = EstoqueProduto::Todos;
    bool firebird = true;
    // A variant carries the barcode searched (the count of barragrade() found rows).
    bool barragrade = false;
    // The type of the ESTOQUE column of the result, for a condition on it.
    TipoColuna tipoestoque = TipoColuna::Outro;
};

struct InstrucaoProduto
{
    QString sql;          // the SELECT to run; empty when nothing is to be searched
    QString filtroinstru; // the WHERE text handed to callers by the filter button
    QString textoestoque; // the stock condition of this search
    QString recusa;       // not empty: the search was refused with this message
    bool exata = false;   // the kind became an exact search (a variant code)
};

// The stock condition of the radio group, as the search adds it.
QString textoestoque(EstoqueProduto estoque);

// The statement that tells whether a variant carries the barcode typed (column contador).
QString barragrade(const QString &texto);

// Whether the search needs to know barragrade first: a search on the barcode column.
bool pesquisabarra(const QString &campo);

// Builds the search. Every text the operator typed reaches the SQL as a literal, "%" and "_"
// standing for themselves; the column must be one of the field list; a condition's value goes
// in bare only when the column is numeric and the value is a number.
InstrucaoProduto montapesquisaproduto(const PesquisaProduto &p);

// ---- the detail panel ----

// The current row as the panel reads it.
struct LinhaProduto
{
    QString codigo;
    Money prcusto;
    Money prvenda;
    Money estoque;
    Money estoqueoutras;
    bool qtpedidanula = true;
    Money qtpedida;
    QDate previsao;
    Money descontomaximo;
    Money vrpromocao;
    QDate iniciopromocao;
    QDate fimpromocao;
    QString unidadeconversao;
    Money conversaoestoque;
    Money conversaopreco;
};

// Quantities reserved for quotes and rentals: in this store and in the others.
struct Reservas
{
    Money aqui;
    Money outras;
};

struct DetalheProduto
{
    Money reservada;
    Money pedida;
    QString previsao;       // "Previsão de Chegada:dd/mm/yyyy", or empty
    Money outras;           // stock of the other stores less what they reserved
    Money disponivel;       // stock here less what is reserved here
    bool negativo = false;  // the available stock shows red
    QString custo, margem;  // "11,34", "66,67%"
    QString descontomaximo; // "5,00 %", or empty when there is none
    Money promocao;         // the promotional price in force today, else 0
    bool conversao = false; // the product has a packaging unit
    Money estoqueconversao; // the available stock in that unit
    int decimaisconversao = 2;
    bool precoconversao = false;
    Money valorconversao; // the price of one package
};

DetalheProduto calculadetalhe(const LinhaProduto &linha, const Reservas &r, const QDate &hoje);

// The reserved quantities of a product on a MySQL server (columns quantidade and
// qtRESERVAoutras); a Firebird database answers through its procedure CONSULTARESERVA.
QString sqlreservasmysql(const QString &codigo, int codloja);
QString sqlreservasfirebird(const QString &codigo, int codloja);

// A product code as the statements of the side views compare it with a numeric column: bare
// when it is a number, else a literal.
QString literalcodigo(const QString &codigo);

// ---- photos ----

// The file a photo link is kept in under the photo folder: the link's last path component;
// empty when there is none to keep (an empty link, "." or "..").
QString arquivofoto(const QString &link);

// The folder every station keeps the photos it has shown in, for products and groups alike.
inline const QString pastafotos = QStringLiteral("c:\\duvela\\fotosprodutos\\");

// A photo of the store's image bucket as the screens show it: the picture kept in the photo
// folder under the object's file name (arquivofoto), fetched first from geral->urlimagens +
// "/" + the CNPJ's digits + "/" + the object when it is not kept yet, within `tempoms` to
// connect and between bytes. A fetched file that is no picture is removed, so that it never
// stands in for the photo. `erro` says why there is no picture; both are empty when there is
// nothing to show and nothing went wrong (no object, no image address configured).
struct FotoLocal
{
    QImage imagem;
    QString erro;
};
FotoLocal carregafoto(const QString &objeto, const QString &cnpj, int tempoms);
