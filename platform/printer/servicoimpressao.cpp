#include "servicoimpressao.h"

#include "platform/portaserial/portaserial.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>
#include <memory>

namespace {

ImpressaoSistema sistema;
ServicoImpressao *instalado = nullptr;
QString corrente;
bool escolhida = false;

constexpr double mmPorPolegada = 25.4;

} // namespace

QStringList ImpressaoSistema::impressoras() const
{
    QStringList nomes = QPrinterInfo::availablePrinterNames();
    const QMap<QString, QString> tabela = pdfs();
    for (auto it = tabela.cbegin(); it != tabela.cend(); ++it)
        if (!nomes.contains(it.key())) nomes << it.key();
    return nomes;
}

QString ImpressaoSistema::padrao() const
{
    const QString cups = QPrinterInfo::defaultPrinterName();
    if (!cups.isEmpty()) return cups;
    return impressoras().value(0);
}

void ImpressaoSistema::imprime(const QString &impressora,
                               const QTextDocument &documento,
                               const PapelRolo &papel)
{
    std::unique_ptr<QTextDocument> copia(documento.clone());
    const QString pdf = pdfs().value(impressora);
    QPrinter printer(QPrinter::HighResolution);
    if (!pdf.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
    } else {
        if (!QPrinterInfo::availablePrinterNames().contains(impressora))
            throw ErroDispositivo("Impressora não encontrada: " + impressora);
        printer.setPrinterName(impressora);
    }
    printer.setFullPage(false);

    // The roll has no page length: lay the text out at the roll's width in the printer's own
    // resolution and make the page exactly as long as the text, so it comes out as one strip.
    copia->documentLayout()->setPaintDevice(&printer);
    const double dpi = printer.resolution();
    const QMarginsF &m = papel.margensMm;
    const double largura = papel.larguraMm - m.left() - m.right();
    copia->setTextWidth(largura / mmPorPolegada * dpi);
    const double alturaTexto = copia->size().height() / dpi * mmPorPolegada;
    const double altura = alturaTexto + m.top() + m.bottom() + 1;
    printer.setPageSize(QPageSize(QSizeF(papel.larguraMm, altura), QPageSize::Millimeter, QString(),
                                  QPageSize::ExactMatch));
    printer.setPageMargins(m, QPageLayout::Millimeter);

    QPainter pintor;
    if (!pintor.begin(&printer))
        throw ErroDispositivo("Não consegui abrir a impressora " + impressora);
    copia->drawContents(&pintor);
    if (!pintor.end() || printer.printerState() == QPrinter::Error)
        throw ErroDispositivo("A impressora " + impressora + " recusou a página");
}

void ServicoImpressao::apontaimpressora(const QString &impressora, QPrinter &printer) const
{
    printer.setPrinterName(impressora);
}

void ImpressaoSistema::apontaimpressora(const QString &impressora, QPrinter &printer) const
{
    const QString pdf = pdfs().value(impressora);
    if (!pdf.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return;
    }
    if (!QPrinterInfo::availablePrinterNames().contains(impressora))
        throw ErroDispositivo("Impressora não encontrada: " + impressora);
    printer.setPrinterName(impressora);
}

ServicoImpressao &servicoimpressao()
{
    return instalado ? *instalado : sistema;
}

ServicoImpressao *defineservicoimpressao(ServicoImpressao *servico)
{
    ServicoImpressao *antes = instalado;
    instalado = servico;
    // A printer chosen among the old service's may not exist in the new one.
    corrente.clear();
    escolhida = false;
    return antes;
}

bool servicoimpressaodefinido()
{
    return instalado != nullptr;
}

QString impressoracorrente()
{
    if (!escolhida) return servicoimpressao().padrao();
    return corrente;
}

void defineimpressoracorrente(const QString &nome)
{
    corrente = nome;
    escolhida = true;
}
