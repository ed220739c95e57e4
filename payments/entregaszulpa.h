#pragma once

#include "core/money.h"

#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

// What the cashback platform takes for the open sale before the sale is recorded: a coupon
// redeemed, a cashback balance spent as a payment line or as the sale's discount. The platform
// takes it the moment the operator uses it; each such hand-over has its row in pendplat from
// before its request goes, under sale number 0, and the row's `envia` says where it stands:
//
//   envia  | the open sale                          | what becomes of it
//   "DEV"  | holds no part of it (its line was not  | given back to the platform, at once and
//          | written, F8, F11, a coupon that no     | at each opening of the sale screen until
//          | longer applies, a stop)                | the platform says it did; then removed
//   "VEN"  | holds it (a payment line, or the       | the recorded sale's postings are made of
//          | coupon's or the balance's discount)    | it; it leaves with the till's close
//
// A row marked "VEN" is the open sale's only while the sale screen that made it holds it: the
// screen keeps the ids of what it holds, and the recording takes those alone. A row "VEN" no
// screen holds (its lines went with a stop, or with a clearing the opening could not make) is
// let go by whatever clears payment lines, and by the next opening. The recording's block names
// the rows it took with the recorded sale's number (nvenda): from then on they are that sale's,
// the till's close removes them, and the removal of a half-recorded sale hands them back to
// the open sale (sale number 0 again), whose opening gives them back.
//
// The background sender takes only rows marked "SIM": these are never sent as postings. A
// giving back the platform refuses as often as the sender lets a posting be refused
// (`recusaszulpa::limite`, in one process) is set aside the same way (envia "NAO", the refusal
// in `retorno`), and the operator told once: it is the support's from then on.
//
// A hand-over the platform says it took back is noted in a journal file beside the database
// (`diario`) before its row is deleted, and forgotten once the delete is written: a row found
// noted there (a delete refused, a till stopped in between) is deleted without asking the
// platform again, when the note names the same hand-over at the platform. A journal that cannot
// be written keeps the note in this process only, and the operator is told when the row could
// not be deleted either. Two moments stay open, and only the platform can close them:
//  - a till that stops between the platform's answer and the note asks twice; the give-back
//    carries the hand-over's own id at the platform, when it gave one, so that the platform may
//    know the second request for the first;
//  - a till that stops after the hand-over's row is written and before its request goes gives
//    back, at the next opening, what the platform never took, naming no hand-over (the row must
//    stand before the request, or a stop after the request would lose what was taken).
namespace entregaszulpa {

inline const QString devolver = QStringLiteral("DEV");
inline const QString davenda = QStringLiteral("VEN");

struct Entrega
{
    int id = 0;
    int codplataforma = 0;
    int idpessoa = 0;
    bool cupom = false;
    QString ncupom;
    Money valor;          // the balance spent (a cashback hand-over)
    Money vrcompra;       // the purchase value handed with it
    QString idlancamento; // the platform's "id" for the hand-over, when its answer gave one
    QString idunico;      // the row's mark for good (payments/uthreads.h, registroenviadas)
};

// The row of a hand-over about to go, marked to go back until the sale holds it: its id, or 0
// when it could not be written (`falha` says why), and then the request must not go.
int registra(const Entrega &entrega, QString &falha);
// The platform took the hand-over and named it `idlancamento`: the row keeps the name for the
// give-back. A row that could not keep it is given back without it (logged).
void anotaid(int id, const QString &idlancamento);
// The platform refused the hand-over: it took nothing, and the row goes.
void esquece(int id);
// The statement that makes the open sale hold the hand-over.
QString instrucaomantem(int id);
// The statement that lets go the hand-overs the open sale holds: only cashback's or only
// coupons' (`operacao` "cashback" or "cupom"), or all when empty.
QString instrucaosolta(const QString &operacao = {});
// The statement that lets go one hand-over the open sale held (the line that held it given up).
QString instrucaosoltauma(int id);
// The statement that lets go every hand-over marked held that the open sale does not hold: all
// but `mantidas` (the ids the sale screen holds), none of a recorded sale.
QString instrucaosoltaalheias(const QList<int> &mantidas);
// The hand-overs of `ids` the open sale holds, by id. A failed read raises.
std::vector<Entrega> davendaaberta(const QList<int> &ids);
// The statement of recorded sale `numero`'s block that makes the hand-overs `ids` (held by the
// open sale) the sale's own; empty when there are none.
QString instrucaodavenda(int numero, const QList<int> &ids);
// Gives back every hand-over marked to go back, each call beside `janela`. Those the platform
// did not take back stay for the next opening of the sale screen, and the operator is told of
// each; one it refused too often is set aside instead. True when none is left.
bool devolvependentes(QWidget *janela);
// The journal of hand-overs given back whose rows may still stand, in the installation folder.
QString diario();
// The opening of the sale screen, its payment lines gone: nothing of what the platform took is
// held any more, and all of it goes back.
void devolvenaabertura(QWidget *janela);

} // namespace entregaszulpa
