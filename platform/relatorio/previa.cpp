/*
 * Shows a laid-out report on screen and lets the user print it or save it. The constructor lays
 * the report out once and keeps the pages; buttons and page keys then change only the current page
 * or the zoom, and both go through one method that redraws the sheet and its label. Printing and
 * saving work from the report itself, which lays its pages out again. A program-wide hook, when
 * set, takes over the print button.
 */
#include "previa.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace relatorio {

namespace {

// Held in a function so that it is built on first use, whatever the order in which other static
// objects start.
ImpressaoPrevia &impressaoprevia()
{
    static ImpressaoPrevia imprime;
    return imprime;
}

} // namespace

void defineimpressaoprevia(ImpressaoPrevia imprime)
{
    impressaoprevia() = std::move(imprime);
}

// The window keeps a reference to the report, which must outlive it. The pages are a snapshot:
// changing the report later does not alter what is shown, but does alter what is printed or saved.
PreviaRelatorio::PreviaRelatorio(Relatorio &relatorio, QWidget *pai)
    : QDialog(pai)
    , paginas(relatorio.pagina())
    , m_relatorio(relatorio)
{
    setObjectName(QStringLiteral("previarelatorio"));
    setWindowTitle(relatorio.titulo);
    resize(900, 700);
    auto *raiz = new QVBoxLayout(this);
    auto *botoes = new QHBoxLayout;
    anterior = new QPushButton(QStringLiteral("<"), this);
    proxima = new QPushButton(QStringLiteral(">"), this);
    menos = new QPushButton(QStringLiteral("-"), this);
    mais = new QPushButton(QStringLiteral("+"), this);
    imprime = new QPushButton(QStringLiteral("&Imprimir"), this);
    salvapdf = new QPushButton(QStringLiteral("Salvar &PDF"), this);
    fecha = new QPushButton(QStringLiteral("&Fechar"), this);
    rotulo = new QLabel(this);
    // The casts give the list a single element type, which could not be deduced from a mix of
    // button and label pointers.
    for (QWidget *w : {static_cast<QWidget *>(anterior), static_cast<QWidget *>(proxima),
                       static_cast<QWidget *>(menos), static_cast<QWidget *>(mais),
                       static_cast<QWidget *>(imprime), static_cast<QWidget *>(salvapdf),
                       static_cast<QWidget *>(rotulo)})
        botoes->addWidget(w);
    botoes->addStretch(1);
    botoes->addWidget(fecha);
    raiz->addLayout(botoes);
    area = new QScrollArea(this);
    folha = new QLabel;
    folha->setAlignment(Qt::AlignCenter);
    area->setWidget(folha);
    area->setWidgetResizable(true);
    raiz->addWidget(area, 1);
    connect(anterior, &QPushButton::clicked, this, [this] { mostra(atual - 1); });
    connect(proxima, &QPushButton::clicked, this, [this] { mostra(atual + 1); });
    connect(menos, &QPushButton::clicked, this, [this] {
        zoom = std::max(0.25, zoom / 1.25);
        mostra(atual);
    });
    connect(mais, &QPushButton::clicked, this, [this] {
        // From 1.0, six clicks reach about 3.81 and the seventh stops at 4.0 instead of 4.77. The
        // limit also bounds the size of the bitmap.
        zoom = std::min(4.0, zoom * 1.25);
        mostra(atual);
    });
    connect(imprime, &QPushButton::clicked, this, [this] {
        // The hook receives the whole report and decides how to print it. Without one, a single
        // copy goes to the printer that Qt picks by default.
        if (impressaoprevia()) {
            impressaoprevia()(m_relatorio);
            return;
        }
        QPrinter impressora;
        m_relatorio.imprime(impressora, 1);
    });
    connect(salvapdf, &QPushButton::clicked, this, [this] {
        // A cancelled dialog returns an empty name, and then nothing is written.
        const QString arquivo = QFileDialog::getSaveFileName(this, QStringLiteral("Salvar PDF"), {},
                                                             QStringLiteral("PDF (*.pdf)"));
        // a file the disk refuses is said where the page number shows, until the next page
        QString erro;
        if (!arquivo.isEmpty() && !m_relatorio.salvapdf(arquivo, &erro)) rotulo->setText(erro);
    });
    connect(fecha, &QPushButton::clicked, this, &QDialog::accept);
    mostra(0);
}

QImage PreviaRelatorio::imagem(int pagina) const
{
    const QPageLayout layout(m_relatorio.papel, m_relatorio.orientacao, QMarginsF());
    const QRectF mm = layout.fullRect(QPageLayout::Millimeter);
    // Four pixels to the millimetre at zoom 1, so an A4 sheet is 840 by 1188 pixels. The image
    // gets the matching resolution below because fonts are sized in points; without it the text
    // would not scale with the boxes.
    const double pmm = 4.0 * zoom;
    QImage i(int(mm.width() * pmm), int(mm.height() * pmm), QImage::Format_RGB32);
    i.setDotsPerMeterX(int(pmm * 1000));
    i.setDotsPerMeterY(int(pmm * 1000));
    i.fill(Qt::white);
    // A page number out of range gives a blank sheet rather than an error.
    if (pagina >= 0 && pagina < int(paginas.size())) {
        QPainter p(&i);
        Relatorio::desenhapagina(paginas[size_t(pagina)], p, pmm);
    }
    return i;
}

void PreviaRelatorio::mostra(int pagina)
{
    // Callers may pass one page too few or too many, and the ends hold. The inner maximum keeps
    // the upper bound from falling below zero, which the clamp does not allow.
    atual = std::clamp(pagina, 0, std::max(0, int(paginas.size()) - 1));
    folha->setPixmap(QPixmap::fromImage(imagem(atual)));
    rotulo->setText(QStringLiteral("Página %1 de %2").arg(atual + 1).arg(paginas.size()));
}

void PreviaRelatorio::keyPressEvent(QKeyEvent *e)
{
    // Keys not used here go on to the dialog, which closes on Escape.
    if (e->key() == Qt::Key_PageDown)
        mostra(atual + 1);
    else if (e->key() == Qt::Key_PageUp)
        mostra(atual - 1);
    else
        QDialog::keyPressEvent(e);
}

void Relatorio::previa(QWidget *pai, const std::function<int(QDialog &)> &mostrador)
{
    // The window lives only during this call. A given function receives it instead of the modal
    // loop, and its result is ignored.
    PreviaRelatorio janela(*this, pai);
    if (mostrador)
        mostrador(janela);
    else
        janela.exec();
}

} // namespace relatorio
