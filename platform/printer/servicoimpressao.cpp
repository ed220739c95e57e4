#include "servicoimpressao.h"

#include "platform/disco/arquivointeiro.h"
#include "platform/portaserial/portaserial.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

ImpressaoSistema sistema;
ServicoImpressao *instalado = nullptr;
QString corrente;
bool escolhida = false;

constexpr double mmPorPolegada = 25.4;

// A PDF printer's pages, made by the print engine in a file of memory and then written whole
// by the disk's writer: the engine's own write takes a disk that fills under it for a print
// done, and leaves the PDF cut. The engine is the same as for a file, so the bytes are too.
class PdfEmMemoria
{
public:
    PdfEmMemoria(QPrinter &printer, QString impressora)
        : m_impressora(std::move(impressora))
        , m_fd(::memfd_create("impressora-pdf", MFD_CLOEXEC))
    {
        if (m_fd < 0)
            throw ErroDispositivo("Não consegui abrir a impressora " + m_impressora + ": " +
                                  QString::fromLocal8Bit(std::strerror(errno)));
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QStringLiteral("/proc/self/fd/%1").arg(m_fd));
    }
    ~PdfEmMemoria() { ::close(m_fd); }
    PdfEmMemoria(const PdfEmMemoria &) = delete;
    PdfEmMemoria &operator=(const PdfEmMemoria &) = delete;

    // Once the painter has ended: the pages go to `arquivo`, whole, or it keeps what it had.
    void grava(const QString &arquivo) const
    {
        struct stat st;
        QByteArray pdf;
        if (::fstat(m_fd, &st) == 0 && st.st_size > 0) {
            pdf.resize(qsizetype(st.st_size));
            qsizetype lidos = 0;
            int codigo = 0;
            while (lidos < pdf.size()) {
                const ssize_t n =
                    ::pread(m_fd, pdf.data() + lidos, size_t(pdf.size() - lidos), off_t(lidos));
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) codigo = errno;
                if (n <= 0) break;
                lidos += n;
            }
            // a page read only in part is no page: written, it would be a cut PDF told done
            if (lidos != pdf.size())
                throw ErroDispositivo(
                    "A impressora " + m_impressora + " recusou a página" +
                    (codigo ? ": " + QString::fromLocal8Bit(std::strerror(codigo)) : QString()));
        }
        if (pdf.isEmpty())
            throw ErroDispositivo("A impressora " + m_impressora + " recusou a página");
        // The printer's folder is the machine's set-up: a print makes none. A print is made
        // again at will, so it is not held for the disk's flush.
        OpcoesGravacao opcoes;
        opcoes.criapasta = false;
        opcoes.sincroniza = false;
        if (const ResultadoArquivo r = gravaarquivo(arquivo, pdf, opcoes); !r)
            throw ErroDispositivo("A impressora " + m_impressora +
                                  " não gravou a página: " + r.erro);
    }

private:
    QString m_impressora;
    int m_fd;
};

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
    std::optional<PdfEmMemoria> memoria;
    if (!pdf.isEmpty()) {
        memoria.emplace(printer, impressora);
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
    if (memoria) memoria->grava(pdf);
}

void ServicoImpressao::imprimepaginas(const QString &impressora,
                                      const std::function<void(QPrinter &)> &desenha)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(impressora);
    desenha(printer);
}

void ImpressaoSistema::imprimepaginas(const QString &impressora,
                                      const std::function<void(QPrinter &)> &desenha)
{
    QPrinter printer(QPrinter::HighResolution);
    const QString pdf = pdfs().value(impressora);
    if (pdf.isEmpty()) {
        if (!QPrinterInfo::availablePrinterNames().contains(impressora))
            throw ErroDispositivo("Impressora não encontrada: " + impressora);
        printer.setPrinterName(impressora);
        desenha(printer);
        return;
    }
    const PdfEmMemoria memoria(printer, impressora);
    desenha(printer);
    memoria.grava(pdf);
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
