#pragma once

#include "platform/display/displayteclado.h"

#include <QColor>
#include <QString>
#include <QStringList>

// What the shared routines use of the till's start-up form. The start-up form implements it
// and registers itself in fbalcora for as long as it exists; the shared data module and the
// routines below it only look at it through here.
class FormularioInicial
{
public:
    virtual ~FormularioInicial() = default;

    unsigned char fechartudopdv = 0; // the sale loop stops when a sale screen leaves it at 1
    int codvendedor = 0;             // seller of the next sale
    QString nomevendedor;
    int codoperador = 0;
    bool duvelsat = false;           // SAT edition
    bool duvelvorn = false;          // partner-branded edition
    // The display of the programmable POS keyboard; "COM1" until the settings name the port.
    DisplayTeclado ACBrDIS1{QStringLiteral("COM1"), 200};

    // Serial text that identifies this machine's disk.
    virtual QString serialdisco() const = 0;

    // Queues a command for every station registered on the server: one REGPDV row per
    // station of the server's MAQUINAS that has a serial, written on the server. False when
    // the server does not answer; a station that cannot be queued is logged and passed over.
    virtual bool exportaestacoes_servidor(const QString &comando);

    // The colour the start-up form's focus component (TEVFOCUS) paints the focused field.
    virtual void corfoco(const QColor &cor);

    // Whether a sale screen is open (the forms it opens paint their focus for it).
    virtual bool telavendaaberta() const;

    // The contingency line of the start-up form shows the NFC-e mode given.
    virtual void mostracontigencia(bool ligado);

    // The session's rights can no longer be vouched for (the user's rows replaced and not
    // read again): selling and the functions wait for a new login, the reason on the status
    // line.
    virtual void pedeentrada(const QString &motivo);
};

// The REGPDV rows exportaestacoes_servidor writes for the command, one per station of the
// server's MAQUINAS that has a serial, for a caller that writes them on the server in its own
// transaction (TransacaoGravacao::exigeliteral). Raises ErroBanco when the stations cannot be
// read.
QStringList instrucoesestacoesservidor(const QString &comando);

// The start-up form while it exists, else null.
extern FormularioInicial *fbalcora;

// Switches the till's NFC-e contingency mode (geral->modocontigencianfce) on or off, and the
// start-up form's line with it. Every switch goes through here, whoever makes it: F12, the sale
// screen's Ctrl C, the emission form (its no-internet question, its offer, its one note), the
// function menu's send of the stored notes.
void ligacontigencia(bool ligado);
