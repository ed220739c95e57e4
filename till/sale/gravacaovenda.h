#pragma once

#include "core/comprador.h"
#include "core/money.h"

#include <QString>
#include <QStringList>
#include <array>

// Recording the finished sale: the open sale of the work tables (items in pdv, payment lines
// in formaspdv) becomes the recorded sale, a set of rows under one sale number: saidas and
// prodnota for each item, the header fec_saidas, the fiscal header fec_nota, tipovend for each
// payment line and, when customer credit is used or earned, saldocli. Those rows, PIS and
// COFINS of a discounted sale, the cashback platform's postings (pendplat), the approximate-tax
// text and the till flag flags.numerovenda go to the database as one block in one transaction,
// together with the reads they are made from: either all of them are there or none. Then come
// the steps that follow a recorded sale, each of which the recovery below removes or a new
// recording writes again (the discount audit line, the loaded pre-sale on the server). The
// stock marker, and the marks that send the postings, wait for the close of the till over the
// sale (instrucoesfechamento, core/flags.h).
//
// Nothing here touches a widget: the sale screen copies its fields into a TelaVenda, calls
// gravasaidas and copies the results back. How the close of the sale screen (FormClose,
// "FECHARTUDO") calls it:
//
//   geracontas: reservanumerovenda(tnum) before the instalments, so that they carry the
//       number the recording then uses.
//   TelaVenda v;  every field below from the screen's field of the same name, and
//       v.doformularioinicial() for the start-up form's disk serial, operator and SAT flag;
//   const bool gravou = gravasaidas(v);
//   back into the screen: tnum, numultvenda, gravouvenda, imprimecredito, memoitens,
//       nomecliente ("CONSUMIDOR" when it was empty), nrcupom (zero-padded), tdatacupom and
//       thoracupom (taken now when they were blank), totalcontravale, gbase_calculo_icms,
//       gvalor_icms, and the cashback state, cleared: tidzulpa, vrabatercashback, ncupomzulpa.
//   gravou false: the operator has seen why; nothing of the sale was written, pdv and
//       flags.fechoupdv ("NAO") are as they were, and the instalments of the reserved number
//       are gone again. The close leaves through its error path ("FECHARERRO": no emission,
//       no idle screen), so that the next sale screen takes the open sale back from pdv and
//       the payments are entered again.
//
// After a stop of the till (power, crash) flags.numerovenda names the recorded sale whose
// finishing was interrupted; the sale screen's recovery removes everything it wrote, in one
// transaction (apagavendainterrompida), and reloads the open sale from pdv. A stop before the
// block committed leaves neither rows nor flag: the open sale is simply still open.

// What the recording reads from the sale screen, under the screen's names, and what it hands
// back.
struct TelaVenda
{
    // ---- the sale ----
    int tnum = 0;    // sale number; 0 until reserved
    int tnumero = 0; // open-sale number of the pdv rows
    Money tdesconto;
    Money totalapagar;
    Money tsubtotal; // sum of the items
    Money tacrescimo;
    Money tgeralfrete;
    Money tgeralipi;
    Money tgeralicms;
    Money totaltroco;      // what was paid beyond the amount to pay; the credit of it is not change
    Money totalcontravale; // recomputed here from the payment lines (calculacontravale)
    Money gvaloraproximadoimposto;
    Money totalacrescimosicmsecf, totalacrescimosissqnecf;
    Money totaldescontosicmsecf, totaldescontosissqnecf;
    QString tdatacupom; // SQL date text of the sale; taken from the business date when blank
    QString thoracupom;
    QString nrcupom; // fiscal-printer receipt number

    // ---- seller and buyer ----
    int tvendedor = 0;
    QString tnomevendedor;
    int tabelafixavendedor = 0;
    QString codigocliente; // "0" or empty: no customer
    QString cpfgeral;
    QString nomecliente;
    QString enderecocliente;
    QString cidadecliente;
    QString bairrocliente;
    QString telefonecliente;
    QString observacao; // of a loaded pre-sale
    QString tdadosadicionaiscupom;
    int numerodoorcamentocarregado = 0;
    QStringList memoorcamentoscarregados; // every pre-sale loaded, one number a line
    bool ordemdeservico = false;

    // ---- cashback platform ----
    int tidzulpa = 0;        // the customer at the platform
    int plataformazulpa = 0; // the platform's code for the store, read with the block; 0: none
    Money vrabatercashback;
    QString ncupomzulpa;
    // What the platform took for the sale and the screen holds (payments/entregaszulpa.h): the
    // rows the postings are made of, by id.
    QList<int> entregaszulpa;

    // ---- card transactions: slot of each payment line's code, 1 to 999 ----
    std::array<QString, 1000> numerostransacaotef;

    // ---- the start-up form ----
    QString serialdisco; // fbalcora->serialdisco()
    int codoperador = 0;
    bool duvelsat = false;
    // Takes the three from the start-up form when it exists.
    void doformularioinicial();

    // ---- results ----
    int numultvenda = 0;
    bool gravouvenda = false;
    bool imprimecredito = false; // the sale created change credit: offer its receipt
    QStringList memoitens;       // "quantity unit description", for the production ticket
    Money gbase_calculo_icms;    // ICMS base and value of the items before the discount
    Money gvalor_icms;
    Money totalpagocontravale;
    Money totalemissaocontravale;
};

// The sale number: a number already reserved stays; otherwise the next of "GEN_SAIDAS_ID",
// unless it is a finished sale's (vendaconcluida: the generator was set back), which the
// operator is told, as a check that cannot be read is. False when none could be had (the
// generator or the check has told why); tnum then stays 0.
bool reservanumerovenda(int &tnum);

// The voucher totals from the payment lines whose method issues a credit voucher: what they
// paid, what exceeds the amount to pay and, when that is above zero, totalcontravale.
// Raises ErroBanco when the lines cannot be read.
void calculacontravale(TelaVenda &tela);
// The same computation for the voucher to print: what voucher-issuing methods paid and what
// of it exceeds the amount to pay (0 when nothing does); nothing is recorded. Raises
// ErroBanco when the lines cannot be read.
struct Contravale
{
    Money pago;
    Money emissao;
};
Contravale valorcontravale(Money totalapagar);
// The change the payment lines keep as the buyer's store credit (a method that turns the change
// into credit, with PARAM93 on and a buyer): what those lines paid beyond the amount to pay, 0
// when none. The sale records it as the buyer's credit, not as change given. Raises ErroBanco
// when the lines cannot be read.
Money valorcreditodotroco(Money totalapagar, const QString &codigocliente);

// The whole recording, in its order: the number, the block (what an earlier attempt left
// unfinished under the number, items, headers, payments, credit, taxes, cashback postings),
// then the steps that follow it. A number that is a finished sale's (vendaconcluida) fails the
// block, its rows and its instalments kept. True when the
// sale is recorded. False, after telling the operator, when no number could be had or the block
// did not go in (nothing of the sale is written then).
bool gravasaidas(TelaVenda &tela);

// The statements of the block for tela.tnum, from pdv and formaspdv: the removal of what an
// earlier attempt left under the number, the till flag, then saidas and prodnota of every
// item, fec_saidas, fec_nota, tipovend of every payment line, the saldocli rows, for a
// discounted sale the PIS and COFINS updates and, for a store on the cashback platform, the
// sale's postings, made of what the platform took for the sale and the sale holds
// (payments/entregaszulpa.h). Fills the results of tela. Raises ErroBanco when the open sale
// cannot be read, and with vendaconcluida's text when tela.tnum is a finished sale's.
QStringList blocovenda(TelaVenda &tela);

// The block of sale tela.tnum written (blocovenda) and its approximate-tax text read back
// from the rows just written into fec_nota, in one transaction with the reads they are made
// from. False when it did not go in (the operator has seen the database's words).
bool gravablocovenda(TelaVenda &tela);

// The steps that follow the block of sale tela.tnum. Each goes out on its own; a failing one
// is reported or passed over, and the next one runs. The sale's cashback state ends here.
void atualizacoesposvenda(TelaVenda &tela);

// The numbers of the pre-sales loaded into a sale: each line of `linhas` that holds one, then
// `ultimo` when no line names it; each once, in their order.
QList<int> orcamentoscarregados(const QStringList &linhas, int ultimo);
