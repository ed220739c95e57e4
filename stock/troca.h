#pragma once

#include "core/money.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

class TConexao;

// What the goods exchange computes and writes, without its screen: the search of past sales,
// the items of the chosen one, and the exchange itself (a negative sale, the exchanged
// quantities, the customer's credit rows, the stock request and the cash row).
namespace troca {

// The search of past sales by one of the choices of the form's list ("Nome cliente",
// "cod.cliente", "CPF/CNPJ", "Nr.nota", "data", "usuario", "vendedor", "codigo produto",
// "referencia produto") and the term typed. `sql` is empty for a choice the list does not
// have. A code that is not a whole number, or a date that is no date (`datainvalida`), gives a
// condition that finds nothing: nothing typed reaches the statement unquoted. `mysql`: the
// engine of the connection the search reads from. The text is written as for traduzsql, its
// literals standard: opened through abretraduzido, for that connection's engine. On the till's
// own database (`principal`) only the sales that stay recorded are found (condicaovendagravada):
// what a recording a stop cut short left is not offered.
struct Pesquisa
{
    QString sql;
    bool datainvalida = false;
};
Pesquisa
montapesquisa(const QString &escolha, const QString &termo, bool mysql, bool principal = false);

// The items of sale `venda` that can be given back (quantity above 0), written as the search.
QString sqlitens(int venda, bool mysql);

// Why no goods of sale `venda` may come back, read on `c`: "A venda N foi cancelada: seus ítens
// não podem ser trocados" for a sale cancelled at the till (marked "EC"; for a sale on the
// server, by this till's mark on its copy, fec_saidas.numeroservidor), one kept flagged once
// undone (flagvenda 1) or one whose note was cancelled; "A venda N não está gravada: ..." when
// its header is not there (undone on the server, or never recorded). Empty when they may. A
// cancelled sale's goods came back with its cancellation: taken back again, they would be in
// stock twice and paid twice. Raises ErroBanco when the sale cannot be read.
QString recusavenda(TConexao &c, int venda);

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

// An exchange into credit moves no money through the drawer: the cash closing counts neither
// its document's payment line nor its cash row. These are the conditions (to add to a where
// clause) that leave them out: the document is the one sale whose header's total is below
// zero (fec_saidas), the cash row the one whose history begins with the exchange's
// (fcaixa).
QString condicaovendasemtroca();
QString condicaocaixasemtroca();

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
    // The sale was cancelled since the form read it (recusavenda): nothing written, its items
    // are no more to be shown.
    bool vendacancelada = false;
    // Earlier exchanges of this station that could not be confirmed, found made by this press:
    // nothing else written; the form shows them as made (cleared as after an exchange).
    QList<int> feitasantes;
    // The cash row could not be written (the exchange stands, its mark keeps the row).
    QString falhacaixa;
    // The marketplace queue could not be decided: what the operator reads (the exchange stands,
    // its mark keeps the rows for the next closing).
    QString avisofila;
};

// The mark of an exchange. Each exchange draws an identity before it writes anything and keeps
// it, with its cash row's statement, its marketplace products, the database it is written to
// and the time, in a mark in the main database (`caixatroca`, by station). The exchange's
// payment row carries the identity (`tipovend.idunico`), so the mark's question is always the
// same: does the exchange's database hold that identity? Found, the exchange is finished in one
// transaction of the main database: the cash row (unless its unique number is there), the
// marketplace rows and the mark's removal, which the transaction needs to find. So no part is
// written twice, however often a press, a login or an opening asks.
//
//   state    | made by                         | found    | not found         | not asked
//   ---------+---------------------------------+----------+-------------------+-----------
//   PENDENTE | the press, before its first     | finished | removed; kept     | waits
//            | write (its time the commit's    |          | while its commit  | (server
//            | after a lost answer)            |          | may land: 2 min   | away)
//   FEITA    | a finish whose cash row the     | not asked: finished again at each
//            | main database refused, or whose | closing; presses go on
//            | marketplace queue was unread    |
//   (none)   | an earlier build: server only,  | asked by the exchange's number;
//            | no identity nor time            | not found, removed at once
//
// A press refuses while a PENDENTE mark of its station waits, on either connection: made again
// on the figures read before it, the exchange would credit and move stock twice. A press that
// finds an earlier one made tells it made, and makes nothing else.

// Draws the identity and the numbers, notes the mark, writes the exchange in one transaction
// on the destination (each sold item's given-back quantity raised only while it stays within
// the quantity sold), then finishes the mark. A commit the till reads as failed is asked about
// at once: found, the exchange is recorded as if the answer had come.
Resultado grava(const Troca &t, const Destino &d);

// The marks of this station closed by what the exchanges' databases hold (the table above).
// Marks of exchanges on the server are asked only with `perguntaservidor`. Cash rows the main
// database refuses and marketplace queues that could not be read are told to the operator in
// one warning, by the exchanges' numbers; marks of other tills that share the main database
// are theirs to close. Run at login, at each opening of the form and before each exchange.
struct Acerto
{
    QString falhaleitura;    // the marks could not be read: nothing was closed
    QList<int> semresposta;  // waiting: their exchange's database could not be asked
    QList<int> aguardando;   // waiting: not found while their commit may still land
    QDateTime liberacao;     // when the last of those is past its wait
    QList<int> feitas;       // found made now, their part finished (or its refusal told)
};
Acerto acertamarcas(bool perguntaservidor);

} // namespace troca
