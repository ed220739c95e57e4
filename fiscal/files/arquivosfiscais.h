#pragma once

#include <QString>

// Fiscal XML and certificate files: the store's A1 certificate made present on this machine,
// a note of the fiscal-XML database written to a file, and a note's result queued for the
// server's copy of the sale.

// The file to give the NF-e engine as the store's certificate (lojas.localcertificado): the
// stored name when that file exists; else the copy in the certificate folder of the
// installation, fetched first, when missing, from the certificate area of the bucket's public
// address (servicos.ini, section SERVICOS, key urlcertificados; none by default) and then from
// the bucket itself. The stored name, unchanged, when nothing could be had; never reports.
void baixacertificado(QString &caminho);
QString baixacertificado();

// Writes the XML of a note kept in the notes table to c:\duvela\nfe\<key>-procnfe.xml
// (-nfse.xml for a service invoice). A CF-e (model 59) or service invoice (56) is looked up by
// its access key, any other note by issuer, number, series and model. The file name, or empty
// text when the note was not found (a failing query is shown to the operator). Never raises.
void extrainota(const QString &cnpj,
                int nronota,
                const QString &chave,
                const QString &nserie,
                QString &arquivo);

// The signed note of access key `chave` stored in this installation's folder of notes
// (c:\duvela\nfe\validas\<yyyyMM>\<key>-nfe.xml, whatever the month): its local file name, or
// empty text when there is none or `chave` is not digits alone.
QString notavalidalocal(const QString &chave);

// Queues for the server the update that copies the note's result (file, key, number, state,
// series, receipt, protocol, authorisation date) of sale `numero` to the server's copy of the
// sale. False when the sale has no server number (nothing is queued) or the queue refused it
// (in the error log). Database failures of the reading raise to the caller.
bool atualizanotaservidor(int numero);

// A fiscal XML file copied to the store's bucket when lojas.nfepastaremota is "S3": up to three
// uploads, each confirmed by fetching the document back by its identifier (access key, event
// id), all within one bounded wait made beside the screen (30 s of the till's clock, its seconds
// counted in the wait window). True only when the same document came back in that time.
bool copianobucket(const QString &arquivo, const QString &identificador);

// baixaxmldobucket beside the screen, which keeps painting and counting the seconds, within 30 s
// of the till's clock: the local file name, or a text that names no file (the store's failure,
// or the time being over).
QString baixaxmlesperando(const QString &cnpj, const QString &identificador);
