#pragma once

#include "core/dataset.h"
#include "core/gravacao.h"
#include "core/money.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

class QFrame;
class QLabel;
class QLineEdit;
class QTimer;
class TSpeedButton;

// A card or PIX payment on a POS terminal ("maquininha") driven by the suite's TEF web service
// (geral->urlapitef, route "transacao"): the till asks the service for a charge of the amount,
// the customer pays on the terminal, and the form polls the service until the charge is paid,
// rejected or cancelled. With `estornar` the same form undoes the charge named by
// geral->comandahdid as the terminal holds it: cancelled while unpaid, reversed once paid. The
// caller creates it, sets the public fields, shows it modally and reads geral->tefconcluido
// (true: paid, or undone) afterwards.
//
// The charge is never only in memory: before the request that may create it goes, a tef row
// ("POS CONTROLE PEDIDO", nsu = a reference of the till's own, valor = the amount) is written;
// when the service names the charge the row becomes "POS CONTROLE" with texto = the charge id,
// completed when the charge is paid and deleted when it is rejected or cancelled. The service
// knows a charge only by that id, so the request is never abandoned: the operator is let go
// at the limit, the request goes on beside the screen until its connection ends, and a late
// answer names the charge in the row, marked (cancela "SIM") for the next start to undo. A row
// still unnamed when no request is on its way (the till stopped meanwhile) cannot be asked
// about: the start tells the operator the terminal may hold that charge and clears the row only
// once the operator confirms the terminal shows none, with an audit line.
class Tfprocessatef : public QDialog
{
    Q_OBJECT

public:
    explicit Tfprocessatef(QWidget *parent = nullptr);
    ~Tfprocessatef() override;

    // ---- set by the caller ----
    bool estornar = false;   // reverse geral->comandahdid instead of charging
    bool ativatempo = false; // start as soon as shown
    Money tvalor;
    QString tipotef;     // "POS CONTROLE"
    QString tipocartao;  // shown in the title; a reversal passes the row's
    QString idpagamento; // "1" credit, "2" debit, "3" PIX
    QString idcobranca;  // the open sale's number
    QString cpf;
    QString nome;
    QString qtparcelas; // not sent
    // ---- the form's own ----
    QString tokenapitef;   // the service's token, made at creation
    QString comandastatus; // the last status read
    QString mensagemfuncao;

    QLabel *titulo1;
    QLabel *titulo;
    QLabel *lvalor;
    QLineEdit *l1;
    QLineEdit *l2;
    QLineEdit *l3;
    QLabel *mensagem2;
    QFrame *pnl_sai;
    TSpeedButton *bcancelar;
    Dataset FDMemTable1;
    QTimer *tempo;
    QTimer *tempoconsulta;

    // One request to the service: "" (a new charge), "ESTORNAR" or "DELETE". True when sent and
    // accepted.
    bool transacao(const QString &tipo);
    // The charge's status as the service tells it; empty on failure.
    QString consultar();
    // Completes the charge's tef row as paid: its amount, card kind, date and time on the row
    // written before the charge was asked for.
    void gravatransacao();
    // The timers' work, one step each: the start, and one poll.
    void tempoTimer();
    void tempoconsultaTimer();
    // The operator's cancel.
    void bcancelarClick();
    // The card kind the title shows and the row keeps: "CRÉDITO", "DÉBITO", "PIX" by
    // idpagamento, else tipocartao.
    QString tipodocartao() const;
    // Closed: the flow is over.
    bool encerrado() const { return m_encerrado; }
    // The charge the operator left whose mark for the next start (marcaestornomaquininha) the
    // database refused, the service neither cancelling it nor taking it as paid: unmarked, the
    // sale's close would drop its row as the sale's own card. The caller keeps it until the mark
    // is written. Empty when there is none.
    QString naomarcada() const { return m_naomarcada; }

    void done(int resultado) override;

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QString textoreply(const QString &chave) const;
    // One request to the route "transacao": the reply in m_resposta, its rows in FDMemTable1.
    // A request that creates a charge (`criacao`) is not dropped when the form stops waiting:
    // it goes on beside the screen and its late answer settles the request's row.
    void envia(const nlohmann::ordered_json &corpo, bool criacao = false);
    void fecha(int resultado);
    // Closes with that result once the form has shown its outcome for a moment.
    void mostraefecha(int resultado);
    // The operator's question before leaving the terminal's operation.
    bool perguntasaida();
    void pago();
    // The reversal's start: the charge's status decides between cancelling it (unpaid),
    // reversing it (paid) and forgetting it (nothing left on the terminal).
    void desfaz();
    // The reversal over: the title, and the form closes after a moment.
    void desfeito(const QString &texto);
    // The request's row, written before the request goes, and its removal when the service
    // refused it; the charge's row as the service names it, and its removal when it is over.
    bool gravapedido();
    void apagapedido();
    bool gravapendente();
    void apagapendente();
    // The charge the operator leaves: its row waits for the next start (cancela "SIM") unless
    // the service cancels it, or takes it as paid after all.
    void marcapendente();
    bool desmarcapendente();
    // Asks the service to cancel the charge at hand (m_aceito: it did).
    void cancelacobranca();
    bool m_encerrado = false;
    bool m_aceito = false;       // the last request was accepted (code "2")
    bool m_saindo = false;       // the operator chose to leave during a wait
    bool m_cancelando = false;   // the operator's cancel is under way: Esc leaves at once
    bool m_semservico = false;   // the last request got no answer of the service
    bool m_interrompido = false; // the operator gave up the last request's wait
    QString m_resposta;
    QString m_referencia; // the till's reference of the charge request under way
    QString m_naomarcada; // naomarcada()
};

extern Tfprocessatef *fprocessatef;

// Marks the terminal's charge `texto` (cancela "SIM") to be reversed by the next start or cash
// closing: the sale screens leave it, and no sale takes it as its payment. False when the
// database refused the mark.
ResultadoGravacao marcaestornomaquininha(const QString &texto);

// Undoes, one by one, the store's pending POS-terminal charges (tef rows "POS CONTROLE", and
// the requests "POS CONTROLE PEDIDO" whose answer never came), once each. True when none is
// left; false, told, when the tef table cannot be read (`lida` then false). With `guarda` (the
// start's checks and the cash closing, with no sale on the screen) a charge the service could
// not undo now is marked (marcaestornomaquininha) so that the sale screen leaves it, the
// operator is told, and selling goes on: the next start and the next cash closing try it
// again; one whose mark the database refused is told too, and `lida` is false, for the next
// sale screen's opening would drop it. With `guarda` the charges of a recorded sale the till is
// still open over (vendagravadaemaberto), unmarked, are left: they are its payment. A charge
// reversed whose row could not be removed is told, or, with `ficaram`, listed there by its text
// for the caller, whose next steps go by the rows.
bool verificatefpendente(bool guarda = false, bool *lida = nullptr, QStringList *ficaram = nullptr);

// Whether a request to create a charge is still on its way after its form stopped waiting
// (its answer names the charge in the request's row when it comes).
bool pedidomaquininhanoar(const QString &referencia);

// The service's token: the store's CNPJ (letters and digits) between the two markers the
// service expects, enciphered by the shared cipher.
QString tokenapitefloja();
