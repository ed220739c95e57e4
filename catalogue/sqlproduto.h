#pragma once

#include "core/dataset.h"
#include "core/gravacao.h"
#include "core/uconsulta.h"

// Opens a query of the product registration in the main connection's dialect: its words, and
// on MySQL the backslashes of its literals, so that a text typed with one is searched as typed.
inline void abre(Dataset &dados, const QString &sql)
{
    dados.open(traduzsql(sql));
}

// A code typed in a numeric edit as the product's statements take it: the nearest whole number.
inline QString inteirosql(Money valor)
{
    return QString::number(valor.toDouble(), 'f', 0);
}

// The product lookup's texts: no row until the operator searches, then every product with its
// stock.
inline void textosconsultaprodutos()
{
    const QString lista = QStringLiteral(
        "SELECT CODIGO,DESCRICAO,PRVENDA,MARCA,REFERENCIA,(SELECT COALESCE(ESTOQUE,0) FROM "
        "ESTOQUE WHERE CODIGO=PRODUTOS.CODIGO) AS ESTOQUE,CODIGO_BARRA,APLICACAO,GRUPO,SUBGRUPO,"
        "PRODUTO_SERVICO,NR_FABRICANTE,ICMS_SAIDA,TRIBUTACAO_ECF,CODIGOBALANCA ");
    instrucaoconsulta = lista + "FROM PRODUTOS WHERE CODIGO=0";
    instrucaobase = lista + "FROM PRODUTOS";
}
