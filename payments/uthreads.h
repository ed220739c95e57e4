#pragma once

#include "core/money.h"
#include "platform/cipher/evcriptografa.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <map>
#include <set>

class Dataset;
class TConexao;

// A posting the platform accepted whose removal from the queue is not written yet: the row it
// was (its id, sale, operation and coupon) and the statements that remove it and note its sale.
struct PostagemAceita
{
    int id = 0;
    int nvenda = 0;
    QString operacao;
    QString ncupom;
    QStringList instrucoes;
    // The rest of what the row carried. A sale's cashback spent (DEBITO) and cashback earned
    // (CREDITO) are two rows of the same sale and operation that differ only here, so a
    // database put back from a copy, whose ids may name the other one, is told apart by them.
    QString debcred;
    // The platform's id of an open sale's hand-over given back (payments/entregaszulpa.h),
    // which tells two hand-overs of the same amount apart; empty for the sender's postings.
    QString idlancamento;
    int idpessoa = 0;
    int codplataforma = 0;
    Money vrcompra;
    Money vrabatimento;
    // False for an entry an earlier version of the till noted without them: it is compared on
    // the sale, the operation and the coupon alone.
    bool completa = true;

    // The entry of the queue's row `linha` (its columns as "select *" reads them), with the
    // statements that remove it.
    static PostagemAceita daLinha(const Dataset &linha, const QStringList &instrucoes);
    // Whether the queue's row `linha`, or the entry made of it, is still the posting noted.
    bool mesma(const Dataset &linha) const;
    bool mesma(const PostagemAceita &atual) const;
};

// The journal of those postings, a file beside the main database in the installation folder.
// Every sender reads it before it sends anything, so a till that died after the posting was
// noted here and before its removal was written does not send it again when it starts. A till
// that dies between the platform's answer and the note (a moment, with no statement of its
// own) sends that posting again on the next pass. The file is written whole each time (the old
// entries or the new ones, never a part); while it cannot be written, the process remembers its
// entries by itself. The same routines keep, in a file of its own, what the platform took back
// of an open sale's hand-overs (payments/entregaszulpa.h).
namespace diarioaceitas {
// The journal's local path, for this installation folder.
QString arquivo();
// Its entries by id; false (after a line in the error log) when the file is there but cannot be
// read, in which case nothing may be sent; `falha`, when given, takes why.
bool le(const QString &arquivo, std::map<int, PostagemAceita> &entradas, QString *falha = nullptr);
// Whether the operator is still to be told that this journal cannot be read: true once, until
// the journal has been read again.
bool primeiroavisoilegivel(const QString &arquivo);
// Notes the posting; false when the file could not be written (`falha`, when given, takes
// why): only this process remembers it then, and a restart before its row is gone would ask
// the platform again.
bool anota(const QString &arquivo, const PostagemAceita &postagem, QString *falha = nullptr);
void esquece(const QString &arquivo, int id);
} // namespace diarioaceitas

// What the platform took for good, kept in a file beside the main database for as long as a copy
// of the database may be put back (`dias`): each posting of the queue it accepted and each
// hand-over of an open sale it took back, named by the row's mark (pendplat.idunico, drawn when
// the row is written: saledialogs/plataformas.h). A database put back from a copy has those rows
// again, queued, waiting to go back or held by the sale open then; the first pass of the sender
// and the first giving back of each run of the till find them here, and they leave the queue as
// they left it then, without a request (a posting also notes its sale again with what the
// platform answered). The file only grows, a line at a time; a mark noted longer ago than the
// oldest copy kept can come back with no copy, so its line goes, at the first reading of a run
// once lines have been past it for a week. The installation keeps its copies 30 days
// (docs/installation.md): a copy older than that is put back as one whose register was lost. A
// restore must not put back the file itself.
namespace registroenviadas {
inline constexpr int dias = 32;
// Its local path, for this installation folder.
QString arquivo();
// Notes the mark, with the statements that note its sale (an accepted posting's header update);
// an empty mark notes nothing. False when the line could not be written (logged): a restore from
// a copy that still has the row would then send it again.
bool anota(const QString &idunico, const QStringList &instrucoes = {});
// Once per run and installation, before anything is sent or given back: the rows of the queue
// marked to be sent or to go back whose marks the file holds leave it, on that connection. On
// the screen's thread the file is read beside the screen (core/esperapar.h), the keys kept.
// False, after a line in the error log (`falha` takes why), while that could not be done: the
// file cannot be read (`doarquivo`: the operator is to be told, it will not pass by itself), or
// the queue cannot be read or written. Nothing is to be sent nor given back then, and the next
// call tries again.
bool conferecopia(TConexao &conexao, QString *falha = nullptr, bool *doarquivo = nullptr);
} // namespace registroenviadas

// Refusals the platform gave this process for each row of pendplat, by the journal that
// follows the row (the sender's queue, or the open sales' hand-overs given back): a row the
// platform keeps refusing is set aside (envia "NAO") once it reaches `limite`, and the operator
// told, instead of being asked for ever.
namespace recusaszulpa {
inline constexpr int limite = 10;
// The sender's passes are this far apart (the forms' `tempopendplat`).
inline constexpr int espaco = 30000;
// One refusal more of the row, unless one was counted less than `espacoms` ago on the till's
// clock (so that refusals asked for often stand for as long as the sender's); how many it has.
int conta(const QString &diario, int id, int espacoms = 0);
void esquece(const QString &diario, int id);
// Whether the platform's answer that was not a success (its "codmensagem" and "mensagem")
// refuses the row: not an empty one, nor a store whose cashback setting is missing for now.
bool recusa(const QString &codmensagem, const QString &mensagem);
inline const QString deixada = QStringLiteral("NAO");
} // namespace recusaszulpa

// The background sender: sends the pending postings of a web platform for a store on a
// connection of its own, away from the user-interface thread. It starts as soon as it is
// created and frees itself when it is done.
//
// What it needs of the shared data module (the platform's address, the main connection's
// parameters, the cipher and its key) is copied when it is created, on the user-interface
// thread; the thread itself touches no field of geral, no form and no timer.
class TmensagemThread : public QThread
{
    Q_OBJECT

public:
    // tsql: the platform ("zulpa"); tdata: the day; tcnpj: the store's CNPJ.
    TmensagemThread(const QString &tsql, const QDate &tdata, const QString &tcnpj);
    // Waits for the thread to end.
    ~TmensagemThread() override;

    QString tsql;
    QDate tdata;
    QString tcnpj;

    // Asks the sender to stop: it ends before the next posting, and the transfer under way is
    // abandoned at once (that posting stays queued). Safe from any thread.
    void para();

    // Runs one statement on the sender's connection; a failure goes to the error log as
    // "Erro gravadiretothread: " and the message, and gives false. Only on the sender's thread.
    bool gravadiretothread(const QString &sql);

    // How long a call to the platform may take to connect and stay silent.
    static constexpr int tempoConexaoMs = 15000;
    static constexpr int tempoLeituraMs = 30000;
    // The refusals after which a posting is no longer sent (five minutes of passes).
    static constexpr int limiterecusas = recusaszulpa::limite;

protected:
    void run() override;

private:
    void lancapendenciaszulpa();
    bool gravadiretothread(const QStringList &instrucoes);
    // The deletes and header updates of the journal's postings written again before anything
    // else is sent; false when the journal cannot be read. `restam` takes the ids whose writing
    // failed again: they are not sent meanwhile.
    bool regravaaceitas(std::set<int> &restam);
    // Tells the operator, once, that the journal cannot be read and nothing is being sent.
    void avisadiarioilegivel(const QString &falha) const;
    // Tells the operator, once, that the register of what the platform took cannot be read and
    // nothing is being sent.
    void avisaregistroilegivel(const QString &falha) const;
    // Tells the operator that a posting the platform kept refusing is no longer sent.
    void
    avisadesistencia(int nvenda, const QString &operacao, int vezes, const QString &mensagem) const;

    QString m_urlapizulpa;
    QString m_diario;
    QMap<QString, QString> m_parametros;
    TEvCriptografa m_cripto;
    std::atomic<bool> m_parar{false};
    TConexao *m_conexao = nullptr;
};
