/*
 * Lays out a text receipt as a rich-text document and prints it on roll paper. The header flag is
 * taken from the shared data module when the object is created; callers then fill lmemo, and
 * imprime() builds a new document from both on each call.
 */
#include "uimpcu.h"

#include "parametros.h"
#include "platform/printer/servicoimpressao.h"
#include "rotinas.h"
#include "ugeral.h"

#include <QDateTime>
#include <QFont>
#include <QTextCursor>
#include <QTextDocument>

namespace {

void cabecalho(QTextCursor &c)
{
    QTextCharFormat f;
    f.setFont(QFont(QStringLiteral("Liberation Sans Narrow"), 9));
    QTextCharFormat titulo = f;
    titulo.setFontWeight(QFont::Bold);
    c.insertText(dadoloja("nome").trimmed() + "\n", titulo);
    c.insertText(dadoloja("endereco").trimmed() + ", " + dadoloja("numero").trimmed() + " - " +
                     dadoloja("bairro").trimmed() + "\n",
                 f);
    c.insertText(dadoloja("cidade").trimmed() + " - " + dadoloja("uf").trimmed() + "  CEP: " +
                     dadoloja("cep").trimmed() + "  Fone: " + dadoloja("fone").trimmed() + "\n",
                 f);
    // The clock is read once, so the date and the hour cannot fall on different sides of midnight.
    const QDateTime agora = QDateTime::currentDateTime();
    c.insertText(dataextenso(agora.date()) + "  Hora: " + agora.toString("hh:mm:ss") + "\n", f);
    // The newline after the rule lets the memo start on a line of its own.
    c.insertText(QString(48, '-') + "\n", f);
}

} // namespace

// Without the data module the band stays off.
Tfimpcu::Tfimpcu()
    : bandacabecalho(geral && geral->geralcabecalhocupomnaofical)
{}

Tfimpcu::~Tfimpcu() = default;

std::unique_ptr<QTextDocument> Tfimpcu::documento() const
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setDocumentMargin(0);
    QTextCursor c(doc.get());
    if (bandacabecalho) cabecalho(c);
    QTextCharFormat memo;
    QFont fixa(QStringLiteral("Liberation Mono"), 9);
    fixa.setBold(true);
    memo.setFont(fixa);
    c.insertText(lmemo, memo);
    return doc;
}

void Tfimpcu::imprime(const QString &impressora) const
{
    PapelRolo papel;
    papel.larguraMm = 100;
    papel.margensMm = QMarginsF(0, 5, 1, 5);
    servicoimpressao().imprime(impressora, *documento(), papel);
}
