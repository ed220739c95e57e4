#pragma once

#include <QMap>
#include <QMarginsF>
#include <QString>
#include <QStringList>
#include <functional>

class QPrinter;
class QTextDocument;

// Pages printed through the system: the printers CUPS knows, and "PDF printers" that the
// machine's configuration names, each writing into a PDF file. Every report and text
// receipt goes through one service; the printer chosen last (impressoracorrente) is shared
// by every kind of page, as a Windows program shares its current printer. A PDF printer's
// file is made in memory and written whole by the disk's one writer: a disk that does not
// take it all is a printer that failed, and the file keeps the last whole print.

// Paper of a given width whose length follows the content, as receipt rolls are fed.
struct PapelRolo
{
    double larguraMm = 80;
    QMarginsF margensMm; // left, top, right, bottom
};

class ServicoImpressao
{
public:
    virtual ~ServicoImpressao() = default;
    // The printers' names, in the system's order.
    virtual QStringList impressoras() const = 0;
    // The system's default printer; empty when there is none.
    virtual QString padrao() const = 0;
    // Prints the whole document as one page of the roll. Raises ErroDispositivo.
    virtual void
    imprime(const QString &impressora, const QTextDocument &documento, const PapelRolo &papel) = 0;
    // Prints the pages `desenha` draws (page reports) on the printer it is given, a
    // high-resolution one pointed at the named printer. Raises ErroDispositivo when there is
    // no such printer or the pages did not reach it; what `desenha` raises goes through.
    virtual void imprimepaginas(const QString &impressora,
                                const std::function<void(QPrinter &)> &desenha);
};

// CUPS printers, then the PDF printers of the table (name -> PDF file path), read on each
// use so that a change to the configuration is seen at once.
class ImpressaoSistema : public ServicoImpressao
{
public:
    using TabelaPdf = std::function<QMap<QString, QString>()>;
    explicit ImpressaoSistema(TabelaPdf pdfs = {})
        : m_pdfs(std::move(pdfs))
    {}

    QStringList impressoras() const override;
    QString padrao() const override;
    void imprime(const QString &impressora,
                 const QTextDocument &documento,
                 const PapelRolo &papel) override;
    void imprimepaginas(const QString &impressora,
                        const std::function<void(QPrinter &)> &desenha) override;

private:
    QMap<QString, QString> pdfs() const { return m_pdfs ? m_pdfs() : QMap<QString, QString>{}; }
    TabelaPdf m_pdfs;
};

// The service in use: the system's (without PDF printers) until another is installed.
ServicoImpressao &servicoimpressao();
// Installs a service (the caller keeps ownership); null restores the system's. Returns the
// one installed before, null when it was the system's. The current printer goes back to the
// new service's default.
ServicoImpressao *defineservicoimpressao(ServicoImpressao *servico);
// Whether somebody installed a service.
bool servicoimpressaodefinido();

// The printer pages go to: the one chosen last, or the service's default.
QString impressoracorrente();
void defineimpressoracorrente(const QString &nome);
