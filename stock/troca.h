#pragma once

#include "core/money.h"

#include <QList>
#include <QString>
#include <QVariant>

class TConexao;

// What the goods exchange computes and writes, without its screen: the search of past sales,
// the items of the chosen one, and the exchange itself (a negative sale, the exchanged
// quantities, the customer's credit rows, the stock request and the cash row).
namespace troca {

// The dialect of the searches: MySQL when the server is a MySQL server or the main database
// is one.
bool dialetomysql();

// The search of past sales by one of the choices of the form's list ("Nome cliente",
// "cod.cliente", "CPF/CNPJ", "Nr.nota", "data", "usuario", "vendedor", "codigo produto",
// "referencia produto") and the term typed. `sql` is empty for a choice the list does not
// have. A code that is not a whole number, or a date that is no date (`datainvalida`), gives a
// condition that finds nothing: nothing typed reaches the statement unquoted.
struct Pesquisa
{
    QString sql;
    bool datainvalida = false;
};
Pesquisa montapesquisa(const QString &escolha, const QString &termo, bool mysql);

// The items of sale `venda` that can be given back (quantity above 0).
QString sqlitens(int venda, bool mysql);

// "00007 - NOME": the customer as the credit field shows it, at least five digits.
QString textocliente(qint64 codigo, const QString &nome);

// One sold item with the quantity the customer brings back (`qtroca`).
struct Item
{
    int nitem = 0;
    int numero = 0; // the earlier sale
    QString codigo_produto, codigoprincipal, descricao, unidade, marca, usuario;
    int cliente = 0, vendedor = 0;
    Money quantidade, quantidadetroca, qtroca;
    Money preco_venda, preco_tabela, preco_custo;
    // Amounts copied negated; a null stays null.
    QVariant valor_frete, acrescimo, desconto, ipi_item, icms_substituicao;

    Money credito() const { return qtroca * preco_venda; }
};

// The exchange as the operator left it on the screen.
struct Troca
{
    QList<Item> itens;
    qint64 cliente = 0;       // who receives the credit, whole (offline codes are negative)
    QString datavenda;        // the earlier sale's date, as the list shows it
    QString codigoclienteaba; // the customer tab's code field, part of the cash row's key
};

// Steps before anything is written: the first refusal's text (empty when none). `lista` gets
// the descriptions of the items given back, each after a line break; `contados` their number.
QString confere(const Troca &t, QString &lista, int &contados);

// The total credit of the items given back.
Money credito(const Troca &t);

// Where and how the exchange is written.
struct Destino
{
    TConexao *conexao = nullptr; // the form's connection: the server's or the main one
    bool servidor = false;       // the exchange numbers from the server
};

struct Resultado
{
    bool gravada = false;
    int numero = 0;
    Money credito;
    // The stage that failed, with its message for the operator (empty when recorded).
    QString falha;
    bool falhaerro = false; // shown as an error (else a warning)
    // Another exchange of the sale took back units since the form read it: nothing written,
    // the items are to be read again.
    bool quantidademudou = false;
    // The cash row could not be written (the exchange stands).
    QString falhacaixa;
};

// Draws the numbers, then writes the exchange in one transaction on the destination, each
// sold item's given-back quantity raised only while it stays within the quantity sold. The
// cash row joins the transaction when the destination is the main connection (its own failure
// undoing only itself). On the server it cannot: its statement is kept in the main database
// (`caixatroca`, by this till's station) before the server's transaction and written, the mark
// removed with it, after the server's commit, unless the main database has the row already (its
// unique number); a refused row keeps its mark. A transaction the till reads as failed but the
// server holds (its commit's answer lost) is recorded, as if the answer had come. The
// marketplace queue follows.
Resultado grava(const Troca &t, const Destino &d);

// The cash rows of this till's exchanges the server holds and the main database does not (a
// till stopped between the two commits, or a row the main database refused): written now,
// once; the marks of exchanges the server never committed are dropped. Marks wait while the
// server cannot be asked; rows the main database refuses keep their marks and are told to the
// operator in one warning, by the exchanges' numbers. Marks of other tills that share the main
// database are theirs to close. Run at login when the server's connection opened, and when the
// form finds the server answering, and before an exchange on the server.
struct Fechamento
{
    int pendentes = 0;  // marks left because the server could not be asked
    QList<int> gravadas; // exchanges the server holds (their cash row written now or refused)
};
Fechamento completacaixa();

} // namespace troca
