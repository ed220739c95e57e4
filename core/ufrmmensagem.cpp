/*
 * Shows a short notice over the other windows and closes it by timer or by key. mensagemsistema()
 * fills the four lines, sets the time and runs the form modally, then frees it when the modal call
 * ends. The countdown belongs to the show event, so the interval has to be set before the window
 * appears. Timer and keys both close through done() with the accepted result, so the caller cannot
 * tell them apart.
 */
#include "ufrmmensagem.h"

#include "layout.h"
#include "modal.h"
#include "sistema.h"

#include <QBoxLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <memory>

TfrmMensagem *frmMensagem = nullptr;

namespace {

// The height is fixed and wrapping is off, so a line keeps its place even when its text is empty:
// four lines of 34 pixels with three gaps of 4 take 148 pixels.
QLabel *linha(QWidget *pai, const char *nome)
{
    auto *l = new QLabel(pai);
    l->setObjectName(QLatin1String(nome));
    l->setFont(fontetela(QStringLiteral("Segoe UI"), 16, true));
    l->setFixedHeight(34);
    l->setWordWrap(false);
    return l;
}

} // namespace

TfrmMensagem::TfrmMensagem(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog)
{
    setObjectName(QStringLiteral("frmMensagem"));
    setFixedSize(848, 285);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);

    // The frame (a 1-pixel border around the white background).
    auto *externo = new QVBoxLayout(this);
    externo->setContentsMargins(0, 0, 0, 0);
    auto *shape = new QFrame(this);
    shape->setObjectName(QStringLiteral("Shape1"));
    // The selector ties the border to this frame; without it the style would pass to the child
    // widgets and draw a border around each label too.
    shape->setStyleSheet(QStringLiteral("#Shape1 { border: 1px solid black; background: white; }"));
    externo->addWidget(shape);
    auto *dentro = new QVBoxLayout(shape);
    dentro->setContentsMargins(1, 1, 1, 1);
    pnl_fundo = new QFrame(shape);
    pnl_fundo->setObjectName(QStringLiteral("pnl_fundo"));
    dentro->addWidget(pnl_fundo);

    auto *corpo = new QHBoxLayout(pnl_fundo);
    corpo->setContentsMargins(12, 8, 12, 8);
    img_icone = new QLabel(pnl_fundo);
    img_icone->setObjectName(QStringLiteral("img_icone"));
    img_icone->setFixedSize(120, 120);
    img_icone->setAlignment(Qt::AlignCenter);
    // The picture travels with the program, not with the installation folder.
    const QPixmap icone(pastaexe() + QStringLiteral("imagens/aviso.png"));
    m_icone = !icone.isNull();
    // A missing or unreadable file gives a null pixmap. The label then stays blank but keeps its
    // 120 by 120 pixels, so the text does not shift. A picture of 240 by 120 is reduced to 120 by
    // 60.
    if (m_icone)
        img_icone->setPixmap(icone.scaled(120, 120, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    corpo->addWidget(img_icone, 0, Qt::AlignTop);

    auto *texto = new QVBoxLayout;
    texto->setSpacing(4);
    lbl_titulojanela = new QLabel(QStringLiteral("AVISO"), pnl_fundo);
    lbl_titulojanela->setObjectName(QStringLiteral("lbl_titulojanela"));
    lbl_titulojanela->setFont(fontetela(QStringLiteral("Segoe UI"), 20, true));
    texto->addWidget(lbl_titulojanela);
    pnl_cabecalho = new QFrame(pnl_fundo);
    pnl_cabecalho->setObjectName(QStringLiteral("pnl_cabecalho"));
    pnl_cabecalho->setFixedHeight(1);
    pnl_cabecalho->setStyleSheet(QStringLiteral("background: black;"));
    texto->addWidget(pnl_cabecalho);
    lblLinha1 = linha(pnl_fundo, "lblLinha1");
    lblLinha2 = linha(pnl_fundo, "lblLinha2");
    lblLinha3 = linha(pnl_fundo, "lblLinha3");
    lblLinha4 = linha(pnl_fundo, "lblLinha4");
    for (QLabel *l : {lblLinha1, lblLinha2, lblLinha3, lblLinha4})
        texto->addWidget(l);
    texto->addStretch();
    corpo->addLayout(texto, 1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // One shot is enough, since the first timeout closes the notice.
    Timer1->setSingleShot(true);
    Timer1->setInterval(2000);
    connect(Timer1, &QTimer::timeout, this, [this] { done(QDialog::Accepted); });
}

TfrmMensagem::~TfrmMensagem()
{
    // Only the instance the global points to clears it, so destroying another notice leaves the
    // pointer alone.
    if (frmMensagem == this) frmMensagem = nullptr;
}

void TfrmMensagem::defineintervalo(int ms)
{
    // Negative values become 0, which showEvent takes as no time limit.
    Timer1->setInterval(qMax(0, ms));
}

void TfrmMensagem::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    centralizaform(*this);
    // Seen even when another program has the focus.
    raise();
    activateWindow();
    // Started here and not in the constructor, so the time counts from the moment the notice
    // appears. A timer started with 0 would fire on the next pass of the event loop and close the
    // notice at once, so 0 stops it instead.
    if (Timer1->interval() > 0)
        Timer1->start();
    else
        Timer1->stop();
}

void TfrmMensagem::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Stopped first, so that a timeout cannot call done() again after the key has closed the
        // notice.
        Timer1->stop();
        done(QDialog::Accepted);
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

void mensagemsistema(const QString &linha1,
                     const QString &linha2,
                     const QString &linha3,
                     int intervalo,
                     const QString &linha4)
{
    if (intervalo < 0) return;
    try {
        if (!frmMensagem) frmMensagem = new TfrmMensagem;
        // The notice goes away when it closes, whoever closed it.
        const std::unique_ptr<TfrmMensagem> form(frmMensagem);
        form->lblLinha1->setText(linha1);
        form->lblLinha2->setText(linha2);
        form->lblLinha3->setText(linha3);
        form->lblLinha4->setText(linha4);
        form->setWindowTitle(QStringLiteral("Mensagem do Sistema"));
        // Must come before the modal call, whose show event reads the interval; set afterwards, it
        // would only arrive once the notice had closed.
        form->defineintervalo(intervalo);
        // When this returns or throws, the owning pointer deletes the form and its destructor
        // empties the global, so the next call builds a new notice.
        mostramodal(*form);
    } catch (const std::exception &) {
        // a notice that cannot be shown is not shown
    }
}
