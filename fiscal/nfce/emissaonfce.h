#pragma once

#include "core/dataset.h"
#include "core/money.h"
#include "platform/nfe/componente.h"
#include "platform/nfe/sefaz.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// The NFC-e of one recorded sale, without widgets: the fields the emission form keeps while it
// configures its NF-e engine, numbers the sale and builds the note, and the operations on them.
// The form (Tfgeranfce) owns one, sets numven, and shows what it leaves: the status lines
// (mstatus), the note number (lnfce) and the error code (coderro). How the emission uses it:
//
//   lerconfiguracao()         when the form is shown (and for the store's status check)
//   abrenota()                the sale's fec_nota row into sqlfecnota
//   configura1()              the number (kept for good) and the buyer
//   geranfce1(nronota)        the note, in ACBrNFe1, with the running totals
//   ACBrNFe1.assina()         signature, QR text and infNFeSupl (raises nfe::ErroNFe)
//
// coderro: 0 no fault; 2 no test number from the server; 3 the store's city code is no
// number; 4 identification, 5 emitter, 7 recipient or item failed; 51 the items could not be
// read (nothing was built: the note must not be signed).
// The numeric code of the key of sale `numven`'s note number `numero`: the one the sale keeps
// (drawn with its number), else one drawn now and kept with the sale, so that a note built
// again under its number has the same key. Raises ErroBanco when it cannot be kept.
int codigonumericonfce(int numven, int numero);

// The highest NFC-e number above `acima` that a sale of this till took in series `serie` and
// that binds the station's production counter; 0 when none. A note whose stored file says it
// was issued in homologation binds nothing: its number came from the store's test counter. A
// sale numbered and not yet stored has no series yet and counts for any series; so does one
// whose note cannot be read here (its environment is not known). Database failures raise.
int numeroproducaoacima(int serie, qint64 acima);

// The sales of this till whose NFC-e took a number and is still pending (not authorised,
// cancelled, voided nor denied) and not a note of production: stored as issued in
// homologation, or never stored (numbered under the test counter while the store issues in
// homologation). Issued after the switch to production, each would carry its test number in
// the production series, which the counter gives to another sale. Database failures raise.
QList<int> vendaspendenteshomologacao();

class EmissaoNFCe
{
public:
    // Its queries run on geral's connections: it is made after the shared data module exists.
    EmissaoNFCe();

    // ---- set by the form's caller and the form ----
    int numven = 0;  // the recorded sale
    int qualpdv = 1; // 1: inside the till (numbered from the station's counter)
    // The clock the note is dated by, the machine's when empty (a test sets its own). Read once
    // a build: the issue time, the contingency's start and the dates judged against the note
    // (the buyer's CNPJ) all come from that one reading.
    std::function<QDateTime()> relogio;
    // Set to build a contingency note again under the key it was issued with: the time it was
    // issued at, which the key's month, the emission and the contingency's entry come from.
    // Unset (invalid), the note is built for now, in contingency when the till is.
    QDateTime emissaocontingencia;

    // ---- fields of the emission ----
    int coderro = 0;
    QString nronota; // the NFC-e number, kept in fec_nota and fec_saidas
    int nserienf = 0;
    QString codigoid;
    int crt = 1;
    QString ufdestino;
    QString retornoerro;
    QString tsql;
    QStringList mstatus; // the status memo, one line each
    QString lnfce;       // the header's note number
    QImage tfoto;        // the store's logo

    // running totals of the build
    Money totaldesconto, totalbaseicm, totalicms, totalvoutro, totaldosprodutos, totaldosservicos;
    Money totaldoiss, totalbasecalculoiss, gbase_calculo_substituicao, gvalor_icms_substituicao;
    Money totalpisicms, totalpisiss, totalcofinsicms, totalcofinsiss;

    Dataset sqlfecnota;
    Dataset sqlitens;
    Dataset sqlprodutos;
    Dataset sqltipovend;
    Dataset sqldiversos;
    Dataset sqldiversosretaguarda; // on the server connection

    nfe::ComponenteNFe ACBrNFe1;

    // Configures ACBrNFe1 from the store's row: certificate (the file of localcertificado,
    // fetched when missing; the serial number of nseriecertificado; or the operator's choice
    // among the certificates of c:\duvela\certificado\, kept in the store's row), state,
    // environment, security and libraries, model and layout, CSC, folders; then appends the
    // certificate's days to expiry. An empty state stops it with the operator's message.
    // Raises when the CSC identifier is no number (nothing after it is applied).
    void lerconfiguracao();
    // The store row's picture field into the image, and the logo file
    // "c:\duvela\logo" + CNPJ digits + ".bmp"; an empty field clears the image. Never raises.
    void ObtemFoto(const QString &campo, QImage &imagem);
    // The authority's client for the configuration read (lerconfiguracao must have run).
    nfe::ClienteSefaz clientesefaz();

    // Opens sqlfecnota on the sale's row.
    void abrenota();
    // Numbering and preparation: running totals zeroed, the store's regime, the buyer in
    // geral->clientclientes, the note number (the one the sale holds, else the next of the
    // production counter or of the server's homologation counter, written to the sale with
    // the counter in one transaction) and the buyer's state. Raises on a database failure.
    void configura1();
    // Builds the note of the sale into ACBrNFe1 (its one note).
    void geranfce1(const QString &numeronota);

private:
    void identificacao(nfe::NFe &n, const QString &numeronota);
    void responsaveltecnico(nfe::NFe &n);
    void emitente(nfe::NFe &n);
    void destinatario(nfe::NFe &n);
    bool itens(nfe::NFe &n);
    void item(nfe::NFe &n, int numeroitem);
    void impostos(nfe::Det &det, const struct ItemNFCe &item);
    void icms(nfe::Det &det, const struct ItemNFCe &item);
    void issqn(nfe::Det &det);
    void reforma(nfe::Det &det, const struct ItemNFCe &item);
    void totais(nfe::NFe &n);
    void informacoesadicionais(nfe::NFe &n);
    void pagamentos(nfe::NFe &n);

    QString m_textoconsumidor;
    // reform sums, retained FCP, relief, monophasic, approximate tax
    Money m_somabase, m_somaibs, m_somaibsuf, m_somaibsmun, m_somacbs;
    Money m_somadifuf, m_somadifmun, m_somadifcbs, m_somaibsmono, m_somacbsmono;
    Money m_somafcpstret, m_somadesoneracao, m_somaqtdmono, m_somavalormono, m_somaaproximado;
    // the approximate tax by level, whose sum is m_somaaproximado (the note's vTotTrib)
    Money m_aproximadofederal, m_aproximadoestadual, m_aproximadomunicipal;
};

// Asks the authority beside the screen: `chamada` runs on a copy of `cliente` on a thread of its
// own while the screen paints and the wait window counts the seconds after `texto`; the keys of
// `janela` are held meanwhile (Esc too: nothing the operator does ends a call to the authority).
// A call still running past the service's own limit and a little is a time-out like the
// client's, nfe::ErroNFe "Tempo esgotado esperando a SEFAZ (`servico`)", and is left to end on
// its own; the client's failures raise as they came.
nfe::RetornoSefaz
perguntasefaz(const nfe::ClienteSefaz &cliente,
              const QString &texto,
              const QString &servico,
              QWidget *janela,
              const std::function<nfe::RetornoSefaz(nfe::ClienteSefaz &)> &chamada);

// The authority's answer to the status of its service ("Serviço em Operação"...) for the store's
// configuration, asked without an emission form and beside the screen (`janela` waits): nothing
// of the till's state changes. Raises when the call fails or runs out of time.
QString statusservico(QWidget *janela = nullptr);

// The item of sale `numven` a rejection's text names ("[nItem:2]"): its product's code, its
// description and the product's NCM. An empty code when the text names no item or the sale has
// no such item.
struct ItemRejeitado
{
    QString codigo, descricao, ncm;
};
ItemRejeitado itemrejeitado(int numven, const QString &texto);
// The correction of an NCM the authority does not know (778): the item's product takes
// 00000000, and so does every product of the old NCM (when it had one), with an audit line.
// An item without a code changes nothing. False when the item's product was not changed.
bool corrigencm(const ItemRejeitado &item);

// The installation's schema folder of the notes (a local path): c:\duvela\schemas\nfe\ when
// it holds the schemas, else the copy shipped beside the program.
QString pastaesquemasnfe();
