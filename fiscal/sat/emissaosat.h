#pragma once

#include "configuracaosat.h"
#include "core/dataset.h"
#include "platform/sat/dispositivosat.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// The CF-e of one recorded sale, without widgets: built from the sale tables (gerasat), sent
// to the SAT in up to three attempts, its outcome written to the sale (aceita), and the
// cancellation of the last one (cancelacfe). The emission form Tfpdvsat shows what it leaves
// in its texts.
//
// A sale is never issued twice: before each send the session number goes to the sale's journal
// (c:\duvela\sat\jornal\<sale>.txt, flushed to disk), and before any further send for that sale,
// also after a restart, the device is asked what it did in those sessions; a CF-e it issued
// there is recorded instead of sending again. The journal goes once the CF-e is recorded.
// A cancellation keeps a journal of its own the same way: the device cancels only its last
// CF-e, so a cancellation it carried out and the till did not record could never be asked for
// again; it is recorded from the device's answer to its session instead.
// A device that cannot say what it did in a session keeps its journal until it can. When it
// never will (a code of its own for a session it does not know, a device out of order), a manager
// who has checked the device lets the journal go (descartasessoes), with an audit line.
class EmissaoSAT
{
public:
    EmissaoSAT(ConfiguracaoSAT &config, sat::DispositivoSAT &dispositivo);

    int numven = 0;
    int crt = 1;
    int coderro = 0;
    QByteArray mVendaEnviar;
    QStringList mLog;
    QString mstatus;
    QByteArray mRecebido;
    QByteArray mCancelamentoEnviar;
    QString edChaveCancelamento;
    // The last emite or cancelacfe stopped at a session of the journal the device could not
    // tell about: the journal stays, and only descartasessoes lets the command go again.
    bool sessaoincerta = false;
    // the set-up form's initialise button (toggles the device); none: the device itself
    std::function<void()> bInicializar;
    // the cancellation extract, printed after a cancellation (Tfpdvsat's printing)
    std::function<void()> imprimecancelamento;

    // The CF-e of the sale into mVendaEnviar. Raises ErroBanco when a read of the sale fails
    // (nothing built); otherwise only for the XML itself.
    void gerasat();
    // Up to three attempts; true when the sale's CF-e was issued and recorded. A CF-e the
    // device issued that the sale could not take is told with that failure once the attempts
    // are over ("Não foi possível gravar o CF-e na venda: "); its session stays in the journal.
    bool emite();
    // A CF-e the device issued in a session of the sale's journal, recorded; false when none.
    bool recupera();
    // The sale's acceptance written from the device's CF-e.
    void aceita();
    // The sale's CF-e cancelled by the device and recorded (with its audit line, the server's
    // command and its print): true only then. A CF-e recorded cancelled is refused before the
    // device is asked ("Este CF-e não pode ser cancelado - status: "). The record, its audit
    // line and the command go together: the command is queued while the record waits
    // uncommitted, and found waiting by a retry instead of queued again.
    bool cancelacfe();
    // The sale's journal of sending (or of cancelling) let go on a manager's word, once the
    // device was checked and did nothing in its sessions: the audit line naming the sale, the
    // sessions and who authorised (geral->autorizadopor) first, the journal after. False, and
    // the operator told, when the audit line cannot be written or the journal cannot go.
    bool descartasessoes(bool cancelamento);

    // The sale's journal of sessions sent.
    static QString jornal(int numven);
    static QList<int> sessoesanotadas(int numven, bool cancelamento = false);
    // The sale's journal of cancellation sessions sent.
    static QString jornalcancelamento(int numven);

private:
    void inicializa();
    void ajusta();
    void anota(int sessao);
    static void anota(const QString &arquivo, int sessao);
    static QList<int> sessoes(const QString &arquivo);
    // Whether the device carried out, in a session of the journal `arquivo`, the command whose
    // success code is `sucesso` (and that `confere` takes for the one asked for). A session it
    // does not know, or whose answer is another, did nothing; once none did, the journal goes.
    // A device that cannot say (busy, an error of its own) raises and the journal stays:
    // dropped, the command would go again, a second CF-e for the sale, or a cancellation the
    // device refuses for ever, its CF-e no longer the last.
    bool
    feitoemsessao(const QString &arquivo, int sucesso, const std::function<bool()> &confere = {});
    bool gravacancelamento(const Dataset &nota, const QString &serial);
    ConfiguracaoSAT &m_config;
    sat::DispositivoSAT &m_sat;
};

// The device issued the CF-e and the sale could not take it: the journal keeps its session, so
// the next attempt records that CF-e instead of sending the sale again.
class ErroGravacaoCFe : public sat::ErroSAT
{
public:
    using sat::ErroSAT::ErroSAT;
};

// The payment code of the CF-e for an override index of fpagsat.ini: the list 01 02 03 04 05 10
// 11 12 13 15 16 17 18 19 90 99; an index that is no integer or is outside it gives 99.
QString codigopagamentosat(const QString &indice);

// The access key of a sale's idnotafe without the "CFe" the CF-e's Id starts with.
QString chavesemprefixo(const QString &idnotafe);
