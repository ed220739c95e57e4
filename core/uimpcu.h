#pragma once

#include <QString>
#include <memory>

class QTextDocument;

// The text receipt: a roll 100 mm wide that grows with its text, the store's header band
// (shown only while geral->geralcabecalhocupomnaofical is on) and the memo lmemo in a bold
// fixed-pitch type, so that the columns the callers line up with blanks stay lined up.
class Tfimpcu
{
public:
    Tfimpcu();
    ~Tfimpcu();

    bool bandacabecalho = false;
    QString lmemo;

    // The receipt as it goes to the printer.
    std::unique_ptr<QTextDocument> documento() const;
    // RLReport1.Print: straight to the printer, without a dialog. Raises ErroDispositivo.
    void imprime(const QString &impressora) const;
};
