#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The file-exchange TEF: the till and a TEF manager program that runs beside it talk through
// text files in the manager's folder. The till writes a request ("REQ\IntPos.001"), the
// manager confirms that it took it ("RESP\IntPos.Sts") and later answers ("RESP\IntPos.001").
// Every file is text in the Windows code page 1252 with CR LF line ends, one field a line:
// "nnn-nnn = value". Three managers can stand beside the till: 0 "tef_dial", 1 "tef_disc" and
// 2 "hipertef\hiperlink"; their folders map like every c:\ folder.
//
// All of it runs on the user-interface thread and keeps its state here, for the life of the
// process. No routine raises: each one reports through tefretorno, "0" done and "1" not done,
// which the caller reads right after the call. Every wait goes through the till's clock
// (pausa.h).

// ---- state shared by the operations ----

// Outcome of the last operation: "0" done, "1" not done.
extern QString tefretorno;
// The manager chosen (0, 1 or 2) and its folder, which prefixes every exchange file.
extern int gerenciadortef;
extern QString pastagerenciadortef;
// The request id of the last request.
extern int idrequisicaotef;

// The exchange record: the fields a request sends and a response brings back. The five the
// sale screen reads and writes by name; the others by their number.
extern QString tefdocumento; // 002-000, the sale's receipt number
extern QString tefvalor;     // 003-000, the amount in cents
extern QString tefmoeda;     // 004-000, "0"
extern QString tefrede;      // 010-000, the card network of the last response
extern QString tefnsu;       // 012-000, the transaction number of the last response
// Any field of the record by its number ("009-000", "027-000"); empty for a field the record
// does not keep.
QString campotef(const QString &numero);
void definecampotef(const QString &numero, const QString &valor);
// Empties every field of the record.
void limparegistrotef();

// ---- the exchange ----

// Writes one request and, for ADM, CHQ, CRT and CNC, reads its response.
void enviarequisicao(const QString &comando);
// Waits (up to 5 s) for the manager to take the request.
void aguardastatus(const QString &comando, int id);
// Waits for the response to the request, fills the record, writes "TEFParc.txt" and tells the
// operator what the manager said. A manager silent for two minutes gets the operator asked
// whether to keep waiting; no ends the request as not done.
void leresposta(const QString &comando, int id);
// "0" when "RESP\IntPos.001" holds a usable response.
void verificaresposta();
// The receipt of the last response into "\duvela\TEF.Imp" (its copy in "\duvela\intpos.tmp"),
// with a line "CORTEDEPAPEL" where the paper is to be cut.
void gravacomprovantetef();
// An empty "REQ\IntPos.tmp": false when it cannot be made.
bool criarequisicaotemp();
// "TEFDelphi.dat", the request-id counter, made with 0 when missing.
void criacontadortef();
// The counter plus one, which becomes the request id.
void incrementacontadortef();
// The value of a line from the given column on (11 in the exchange files), trimmed.
QString pegavalorcampo(const QString &linha, int coluna);
// The text without one leading and one trailing double quote.
QString tiraaspas(const QString &texto);

// The lines of an exchange file (code page 1252; lines end at CR, LF or CR LF); empty when
// the file is missing.
QStringList lelinhastef(const QString &arquivo);
// Writes the lines, each followed by CR LF (appended, or replacing the file). False when the
// file cannot be written.
bool gravalinhastef(const QString &arquivo, const QStringList &linhas, bool acrescenta = false);

// ---- the operations ----

// Chooses the manager and remembers it in "\duvela\ultimo.txt".
void escolhegerenciador(int indice);
// Empties the record and points the exchange at the chosen manager's folder.
void pastagerenciador();
// The activation request (ATV); a manager that does not answer is started. "0" also right
// after a start, before the manager answers: callers that need an answer ask again.
void ativagerenciador();
// Whether the chosen manager is there to be activated: its folder holds its program, or it
// answers one activation request (it runs from elsewhere). A folder left without its program
// costs no round of activation attempts.
bool gerenciadorpresente();
// Repeats the activation (after pastagerenciador when comPasta) until the manager answers the
// activation request itself.
// Every few passes without an answer the operator may stop: false then. `janela` hides the
// caller's wait window (false) around the question and shows it again (true).
bool ativagerenciadorinsistente(const QString &legenda,
                                bool comPasta,
                                const std::function<void(bool)> &janela = {});
void transacaocartao();
void transacaocheque();
// A card (CRT) or cheque (CHQ) request and its receipt.
void cartaotef();
void chequetef();
// The manager's administrative mode (ADM) and its receipt.
void administrativotef();
// The cancellation (CNC) of the transaction in the record, and its receipt.
void cancelamentotef();
// The confirmation (CNF) of the last transaction; the receipt file goes once it is sent.
void confirmatef();
// The non-confirmation (NCN) of the last transaction while its response is still there: its
// tef row goes (unless marked "SIM": a confirmed transaction is cancelled, not undone), with
// the rows of the requests to the manager, and the operator is told "Última transação TEF
// Cancelada".
void cancelaultimatransacao();
// For the start of selling, the manager having answered: the non-confirmation of a card or
// cheque request it never answered (the operator stopped waiting, or the till stopped), which
// the manager may have approved all the same. A card or cheque request is recorded in tef
// ("TEFDISCADO PEDIDO", nsu the request id, texto the request) before it is handed over, until
// its response is read; a request still recorded, with no response to undo, gets the NCN of
// its document here, once: its rows go when the manager took it.
void desfazpedidotef();
// Deletes the request and status files and the local copies; the response stays.
void apagaarquivostef();
// apagaarquivostef, then the non-confirmation of a response still there.
void limpatef();
// Deletes the manager's response when all it says is that the operator cancelled.
void apagarespostacancelada();
// Which manager still has exchange files: 0, 1, 2, or 999 for none (or the last chosen one).
int gerenciadorpendente();
