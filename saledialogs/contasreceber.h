#pragma once

#include "core/money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The customer's account at the till, without widgets: the instalment plan of a payment line,
// the settlement of listed titles and their join into one, the receipt texts, and the fine and
// interest of the customer statement. The forms (u_recpdv.h, ubaixarecpdv.h, ucrcliente.h) call
// these and show what they answer.

// ---- the instalment plan ----

// What a payment method says of its instalments (empty columns read 0).
struct FormaParcelas
{
    int nparcelas = 0;
    int intervalo = 0; // days between instalments
    int primeira = 0;  // days from the sale to the first instalment
    int diafixo = 0;   // fixed day of the month, 0 for none
};

// One row of the plan as the grid shows it: due date "dd/mm/yyyy" (a fixed day after the first
// without its leading zero) and the amount with two decimals and thousands separators.
struct ParcelaPlano
{
    QString vencto;
    QString valor;
};

// The most instalments one plan holds.
constexpr int maximoparcelas = 100;

// The plan of `valor` in f.nparcelas instalments from the business date `hoje`: every
// instalment but the last is valor / n; the last takes what the two-decimal texts of the
// others leave, so that the texts add up to `valor`. A fixed day past a month's end falls on
// its last day. Empty for no instalments or more than maximoparcelas.
QList<ParcelaPlano> planoparcelas(Money valor, const FormaParcelas &f, const QDate &hoje);

// A grid amount text ("1.234,56") as money.
Money valordagrade(const QString &texto);

// ---- settling listed titles ----

// A title as the settlement screen listed it.
struct TituloListado
{
    int codigo = 0;
    Money valor; // valor_a_receber when listed: the guard of the settlement
    Money multa; // fine and interest listed (zero when waived)
    Money juros;
    Money corrigido; // valor + multa + juros
};

// Who settles, how, and for whom.
struct DadosBaixa
{
    int formapagto = 0;
    QString nomeforma;
    int vendedor = 0;
    int cliente = 0;
    QString nomecliente;
    QString serial; // nseriehd of this station
    QDate data;
    QString usuario;
    int loja = 0;
};

// Settles one title with `valor` (partial: the title stays open with what is left): the
// server's update, guarded by "EM ABERTO" and the listed open value, its recparcial row and
// its server cash entry in one transaction, the cash entry under a code drawn from the local
// generator; then the local cash entry under that code, unless the server is the till's own
// database (its entry is the till's then). Empty when settled; otherwise the text after
// "Erro ao gravar baixa: " (nothing was written on the server then, or, where the server could
// not be asked after a commit whose answer was lost, the text says so). A commit the server took
// while its answer was lost is a settlement made. A title settled whose local cash entry the
// main database refused is settled all the same: the refusal is logged and given in
// `caixapendente`, for the operator to be told that the till's entry follows (completacaixalocal
// copies it from the server's).
QString baixatitulo(const TituloListado &t,
                    Money valor,
                    bool parcial,
                    const DadosBaixa &d,
                    QString *caixapendente = nullptr);

// Copies into the main database every cash entry of a settlement the server holds for this
// station whose local entry is missing (a stop between the two writes, or the local write
// refused): those of `data`, from `data` to `ate` when that is given too, or of every day when
// `data` is not valid. An entry whose removal at the till is queued for the server is not
// copied back. Raises ErroBanco when the server or the queue cannot be read.
void completacaixalocal(const QString &serial, const QDate &data, const QDate &ate = {});

// The join summary text (memo `uniao`) of the titles given, with their listed rows.
struct TituloJuntado
{
    TituloListado titulo;
    QString documento;
    QDate vencimento;
    QDate lancamento;
};
QString resumojuncao(const QList<TituloJuntado> &titulos);

// Replaces the titles by one summary title of the customer in one server transaction: the new
// title (its value, fine and interest the sums of theirs) and the removal of exactly those
// titles while still "EM ABERTO". The new title's code, or 0 with `falha` saying why (nothing
// changed then), or -1 when the join went in but its code could not be read back (`falha`
// says why).
int juntatitulos(const QList<TituloJuntado> &titulos,
                 int cliente,
                 const QString &nomecliente,
                 int loja,
                 QString &falha);

// ---- receipts ----

// One row of a receipt: a receipt of the day ("RECEBIDOS") or a listed open title.
struct LinhaRecibo
{
    int codigo = 0;
    QDate lancamento, vencimento;
    Money parcela, multa, juros, valor; // valor: what was received, or the open value
    Money vrpagoparcial;                // open titles: the partial payments made
    QString formadepagamento;
};

// The rows part of the receipt (after the heading lines) and its totals block, the paid sums
// kept per whole title code and each receipt counted once in the total paid. `recebidos`
// chooses the kind. The labels' texts are those of the screen ("R$ " and the amount).
struct TotaisRecibo
{
    int quantidade = 0;
    Money parcelas, multa, juros, pago;
};
QStringList linhasrecibo(const QList<LinhaRecibo> &linhas, bool recebidos, TotaisRecibo &totais);

// ---- the customer statement ----

// Fine and interest of a title of the statement: from the reference date (due date, or the
// last partial receipt) to `hoje`, less the holidays between, 2 days less from a Saturday and
// 1 from a Sunday; nothing when the days are not above zero. Daily rate juros / 30 rounded
// to four decimals.
struct MultaJuros
{
    Money multa, juros;
};
MultaJuros calmulta(Money valor,
                    const QDate &referencia,
                    const QDate &hoje,
                    int feriados,
                    Money taxamulta,
                    Money taxajuros);
