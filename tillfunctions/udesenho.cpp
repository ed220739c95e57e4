/*
 * Edits a report layout as plain text and shows its first page beside it. The constructor builds
 * three panes (the fields of the data sets, the text, the preview) over datasets that belong to
 * the caller; visualiza turns the text into a report on those same datasets and paints page one,
 * and bsalvaClick writes the text to the layout file. Nothing is loaded or drawn on construction:
 * the caller puts the layout into texto, and the preview waits for F5 or its button.
 */
#include "udesenho.h"

#include "core/dataset.h"
#include "core/dialogos.h"
#include "core/layout.h"
#include "core/mensagens.h"
#include "core/widgets/speedbutton.h"
#include "platform/disco/arquivointeiro.h"

#include <QBoxLayout>
#include <QFile>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QTreeWidget>

Tfdesenho::Tfdesenho(const QString &arquivo_,
                     std::vector<desenho::Conjunto> conjuntos,
                     QWidget *parent)
    : QDialog(parent)
    , arquivo(arquivo_)
    , m_conjuntos(std::move(conjuntos))
{
    setObjectName(QStringLiteral("fdesenho"));
    setWindowTitle(QStringLiteral("Confecção de Relatório"));
    resize(1200, 760);
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 8);
    raiz->addWidget(barratitulo(this, QStringLiteral("Confecção de Relatório")));
    auto *divisao = new QSplitter(this);
    colunas = new QTreeWidget(divisao);
    colunas->setHeaderLabel(QStringLiteral("Conjuntos de dados"));
    for (const desenho::Conjunto &c : m_conjuntos) {
        // A set with no dataset, or with a closed one, gets no branch in the tree, yet it stays in
        // m_conjuntos and still reaches monta.
        if (!c.dados || !c.dados->active()) continue;
        auto *item = new QTreeWidgetItem(colunas, {c.nome});
        for (const QString &campo : c.dados->fieldNames())
            new QTreeWidgetItem(item, {campo});
        item->setExpanded(true);
    }
    texto = new QPlainTextEdit(divisao);
    texto->setObjectName(QStringLiteral("texto"));
    texto->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    texto->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *lado = new QWidget(divisao);
    auto *ll = new QVBoxLayout(lado);
    situacao = new QLabel(lado);
    situacao->setWordWrap(true);
    situacao->setStyleSheet(QStringLiteral("color: #B00020"));
    ll->addWidget(situacao);
    auto *area = new QScrollArea(lado);
    previa = new QLabel(area);
    area->setWidget(previa);
    area->setWidgetResizable(true);
    ll->addWidget(area, 1);
    // The indexes follow the order of creation inside the splitter: 0 is the field tree, 1 the
    // text, 2 the side pane with the message and the preview.
    divisao->setStretchFactor(1, 2);
    divisao->setStretchFactor(2, 2);
    raiz->addWidget(divisao, 1);
    auto *botoes = new QHBoxLayout;
    botoes->setContentsMargins(16, 0, 16, 0);
    botoes->addWidget(
        painelbotao(this, visual::azul, bvisualiza, QStringLiteral("&Visualizar (F5)")));
    botoes->addWidget(painelbotao(this, visual::verde, bsalva, QStringLiteral("&Salvar")));
    botoes->addWidget(painelbotao(this, visual::cinza, bsai, QStringLiteral("Voltar")));
    raiz->addLayout(botoes);
    connect(bvisualiza, &QPushButton::clicked, this, &Tfdesenho::visualiza);
    connect(bsalva, &QPushButton::clicked, this, &Tfdesenho::bsalvaClick);
    connect(bsai, &QPushButton::clicked, this, &QDialog::reject);
    connect(colunas, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        // A top-level item is the name of a data set, not a field, so it writes nothing.
        if (!item->parent()) return;
        // the detail's own set by the plain name, another by "set.FIELD"
        const QString conjunto = item->parent()->text(0);
        // A field NOME under dbrelatorios1 goes in as NOME; under a set called outro it goes in as
        // outro.NOME. Selected text is replaced by it.
        texto->insertPlainText(conjunto == QLatin1String("dbrelatorios1")
                                   ? item->text(0)
                                   : conjunto + u'.' + item->text(0));
        texto->setFocus();
    });
    configurabotoes(*this);
}

bool Tfdesenho::visualiza()
{
    try {
        relatorio::Relatorio r = desenho::monta(texto->toPlainText(), m_conjuntos);
        const std::vector<relatorio::Pagina> paginas = r.pagina();
        const QPageLayout pagina(r.papel, r.orientacao, QMarginsF());
        const QRectF folha = pagina.fullRect(QPageLayout::Millimeter);
        constexpr double pontospormm = 3;
        // Three pixels for each millimetre: an upright A4 sheet, 210 by 297 mm, gives an image of
        // 630 by 891.
        QImage imagem(int(folha.width() * pontospormm), int(folha.height() * pontospormm),
                      QImage::Format_RGB32);
        imagem.fill(Qt::white);
        // A report without pages leaves the sheet white and still counts as success. The painter
        // lives in this block alone, so it has let go of the image before the pixmap is made.
        if (!paginas.empty()) {
            QPainter p(&imagem);
            relatorio::Relatorio::desenhapagina(paginas.front(), p, pontospormm);
        }
        previa->setPixmap(QPixmap::fromImage(imagem));
        situacao->clear();
        return true;
    } catch (const std::exception &e) {
        // The last good preview stays on the screen beside the message.
        situacao->setText(QString::fromUtf8(e.what()));
        return false;
    }
}

void Tfdesenho::bsalvaClick()
{
    // the layout stays on the screen until the disk takes it whole
    const ResultadoArquivo r = gravaarquivo(arquivo, texto->toPlainText().toUtf8());
    if (!r) {
        erro("Erro ao gravar relatório " + r.erro);
        return;
    }
    accept();
}

void Tfdesenho::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F5) {
        visualiza();
        return;
    }
    // The & binds tighter than the &&: the key is S and Ctrl is among the modifiers held.
    if (e->key() == Qt::Key_S && e->modifiers() & Qt::ControlModifier) {
        bsalvaClick();
        return;
    }
    QDialog::keyPressEvent(e);
}
