#include "form_mensagens.h"

#include "buttonhoverutils.h"
#include "layout.h"
#include "linhastexto.h"
#include "modal.h"
#include "uaguarde.h"
#include "upergunta.h"
#include "widgets/speedbutton.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

Tform_mensagens *form_mensagens = nullptr;

namespace {

// Colours of the design.
const QColor corFundo = cordesenho(15329769);
const QColor corPainel = cordesenho(16514043);
const QColor corDescricao = cordesenho(4342340);
const QColor verde = cordesenho(5482548);
const QColor azul = cordesenho(16024898);
const QColor prata = QColor(0xC0, 0xC0, 0xC0);

// The picture the box shows when its kind has no icon file: an "i" in a blue disc, drawn here
// so the box never stands empty on a machine without the image files.
QPixmap figurapadrao()
{
    QPixmap px(120, 120);
    px.fill(Qt::transparent);
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(azul);
    p.drawEllipse(QRectF(4, 4, 112, 112));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(52, 24, 16, 16));
    p.drawRoundedRect(QRectF(52, 48, 16, 48), 4, 4);
    return px;
}

QFrame *painelbotao(QWidget *pai, const QColor &cor, TSpeedButton *&botao, const QString &texto)
{
    auto *painel = new QFrame(pai);
    painel->setFixedSize(131, 36);
    painel->setAutoFillBackground(true);
    QPalette pal = painel->palette();
    pal.setColor(QPalette::Window, cor);
    painel->setPalette(pal);
    auto *l = new QHBoxLayout(painel);
    l->setContentsMargins(0, 0, 0, 0);
    botao = new TSpeedButton(texto, painel);
    botao->setFont(fontetela("Segoe UI Semibold", 13, true));
    botao->setCorFonte(Qt::white);
    l->addWidget(botao);
    return painel;
}

void pintapainel(QWidget *painel, const QColor &cor)
{
    QPalette pal = painel->palette();
    pal.setColor(QPalette::Window, cor);
    painel->setPalette(pal);
}

} // namespace

Tform_mensagens::Tform_mensagens(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("form_mensagens"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFocusPolicy(Qt::StrongFocus);
    resize(679, 311);
    setAutoFillBackground(true);
    pintapainel(this, corFundo);

    // Shape1: the one-pixel frame around pnl_fundo.
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(1, 1, 1, 1);
    auto *pnl_fundo = new QFrame(this);
    pnl_fundo->setObjectName(QStringLiteral("pnl_fundo"));
    pnl_fundo->setAutoFillBackground(true);
    pintapainel(pnl_fundo, corPainel);
    raiz->addWidget(pnl_fundo);

    auto *v = new QVBoxLayout(pnl_fundo);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    lbl_titulojanela = new QLabel(QStringLiteral("ATENÇÃO"), pnl_fundo);
    lbl_titulojanela->setFont(fontetela("Segoe UI", 17, true));
    lbl_titulojanela->setStyleSheet(QStringLiteral("color: #5F6368;"));
    lbl_titulojanela->setContentsMargins(16, 8, 16, 6);
    v->addWidget(lbl_titulojanela);

    auto *pnl_cabecalho = new QFrame(pnl_fundo);
    pnl_cabecalho->setFixedHeight(1);
    pnl_cabecalho->setAutoFillBackground(true);
    pintapainel(pnl_cabecalho, Qt::black);
    v->addWidget(pnl_cabecalho);

    auto *corpo = new QHBoxLayout;
    corpo->setContentsMargins(8, 8, 20, 8);
    corpo->setSpacing(12);
    img_icone = new QLabel(pnl_fundo);
    img_icone->setFixedSize(145, 179);
    img_icone->setAlignment(Qt::AlignCenter);
    img_icone->setPixmap(figurapadrao());
    corpo->addWidget(img_icone, 0, Qt::AlignTop);
    auto *textos = new QVBoxLayout;
    textos->setSpacing(8);
    lbl_titulo = new QLabel(pnl_fundo);
    lbl_titulo->setFont(fontetela("Segoe UI", 16, true));
    // The design's silver title is hard to read on the white panel under a shop's lights;
    // a darker grey keeps it secondary to the message but legible.
    lbl_titulo->setStyleSheet(QStringLiteral("color: #80868B;"));
    textos->addWidget(lbl_titulo);
    lbl_descricao = new QLabel(pnl_fundo);
    // A size up from the design: the operator reads it from arm's length, standing.
    lbl_descricao->setFont(fontetela("Segoe UI", 18));
    lbl_descricao->setWordWrap(true);
    lbl_descricao->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbl_descricao->setTextFormat(Qt::PlainText);
    QPalette pd = lbl_descricao->palette();
    pd.setColor(QPalette::WindowText, corDescricao);
    lbl_descricao->setPalette(pd);
    textos->addWidget(lbl_descricao, 1);
    lbl_naoregistrado = new QLabel(pnl_fundo);
    lbl_naoregistrado->setObjectName(QStringLiteral("lbl_naoregistrado"));
    lbl_naoregistrado->setFont(fontetela("Segoe UI", 13, true));
    lbl_naoregistrado->setWordWrap(true);
    lbl_naoregistrado->setTextFormat(Qt::PlainText);
    lbl_naoregistrado->setStyleSheet(QStringLiteral("color: #B00020;"));
    lbl_naoregistrado->hide();
    textos->addWidget(lbl_naoregistrado);
    corpo->addLayout(textos, 1);
    v->addLayout(corpo, 1);

    auto *Panel1 = new QFrame(pnl_fundo);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(51);
    Panel1->setAutoFillBackground(true);
    pintapainel(Panel1, corFundo);
    auto *barra = new QHBoxLayout(Panel1);
    barra->setContentsMargins(12, 7, 12, 8);
    barra->setSpacing(10);
    barra->addStretch(1);
    pnl_botao_confirma = painelbotao(Panel1, verde, btn_sim, QStringLiteral("OK (Enter)"));
    pnl_botao_cancelar = painelbotao(Panel1, prata, btn_nao, QStringLiteral("2 - NÃO"));
    pnl_botao_confirma->setObjectName(QStringLiteral("pnl_botao_confirma"));
    pnl_botao_cancelar->setObjectName(QStringLiteral("pnl_botao_cancelar"));
    btn_nao->setCorFonte(QColor(0x20, 0x21, 0x24));
    barra->addWidget(pnl_botao_confirma);
    barra->addWidget(pnl_botao_cancelar);
    v->addWidget(Panel1);

    connect(btn_sim, &QPushButton::clicked, this, &Tform_mensagens::btn_simClick);
    connect(btn_nao, &QPushButton::clicked, this, &Tform_mensagens::btn_naoClick);

    // On creation: hover on both buttons, rounded button panels.
    m_hover = new TButtonHoverHandler(this);
    m_hover->ConfigureSpeedButtonHover(btn_sim);
    m_hover->ConfigureSpeedButtonHover(btn_nao);
    arredondacantos(*pnl_botao_confirma, 6);
    arredondacantos(*pnl_botao_cancelar, 6);
    m_teclas = new TeclasDoOperador(
        *this, [this](const TeclasDoOperador::Tecla &t) { return responde(t); },
        [this](const QString &codigo) {
            lbl_naoregistrado->setText(TeclasDoOperador::naoregistrado(codigo) +
                                       ": responda a esta mensagem pelo teclado e leia o código "
                                       "de novo.");
            if (lbl_naoregistrado->isVisible()) return;
            // the box grows by the line, so that the message keeps its room
            lbl_naoregistrado->show();
            resize(width(), height() + lbl_naoregistrado->sizeHint().height() + 8);
        });
}

Tform_mensagens::~Tform_mensagens()
{
    if (form_mensagens == this) form_mensagens = nullptr;
}

QString Tform_mensagens::pastaicones()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("imagens"));
}

QString Tform_mensagens::iconedotipo(const QString &tipo, const QString &titulo)
{
    // The icon follows the kind as given (upper-cased, not trimmed): " aviso" has none.
    const QString t = tipo.toUpper();
    QString arquivo;
    if (t == "AVISO")
        arquivo = "aviso.png";
    else if (t == "APAGA")
        arquivo = "apaga.png";
    else if (t == "BAIXAR")
        arquivo = "baixar.png";
    else if (t == "ERRO")
        arquivo = "erro.png";
    else if (t == "SUCESSO")
        arquivo = "sucesso.png";
    else if (t == "CONFIRMA")
        arquivo = titulo.toUpper() == "ERRO" ? "erro.png" : "sucesso.png";
    if (arquivo.isEmpty()) return {};
    return QDir(pastaicones()).filePath(arquivo);
}

void Tform_mensagens::showEvent(QShowEvent *e)
{
    FormShow();
    if (const QScreen *tela = screen()) move(tela->geometry().center() - rect().center());
    QDialog::showEvent(e);
    activateWindow();
    setFocus();
}

void Tform_mensagens::FormShow()
{
    bRespostaMensagem = false;
    lbl_titulo->setText(sTitulo);
    // The texts come with the line ends of their source (CR LF, LF, or the TEF managers' lone
    // CR): a plain-text label breaks only on LF and draws a CR as a space.
    lbl_descricao->setText(dividelinhas(sMensagem).join(u'\n'));
    m_iconePadrao = true;
    if (!sIcone.isEmpty()) {
        const QPixmap px(sIcone);
        if (!px.isNull()) {
            img_icone->setPixmap(
                px.scaled(img_icone->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
            m_iconePadrao = false;
        }
    }
    // The layout follows the kind trimmed (" aviso" is laid out as AVISO).
    const QString tipo = sTipo.trimmed().toUpper();
    if (tipo == "AVISO") lbl_titulo->setText(QStringLiteral("Aviso      "));
    if (tipo == "APAGA") lbl_titulo->setText(QStringLiteral("Apagar"));
    const bool doisbotoes = tipo == "CONFIRMA" || tipo == "APAGA";
    pnl_botao_cancelar->setVisible(doisbotoes);
    pintapainel(pnl_botao_confirma, doisbotoes ? azul : verde);
    btn_sim->setText(doisbotoes ? QStringLiteral("1 - SIM (Enter)") : QStringLiteral("OK (Enter)"));
    if (tipo == "CONFIRMA") lbl_titulo->setText(QString());
    // A long message makes the box taller rather than cutting it.
    if (pnl_botao_confirma->parentWidget()->layout())
        pnl_botao_confirma->parentWidget()->layout()->activate();
    if (layout()) layout()->activate();
    if (lbl_descricao->heightForWidth(lbl_descricao->width()) > 150)
        resize(width(), height() + 130);
}

void Tform_mensagens::btn_simClick()
{
    m_teclas->esquece();
    bRespostaMensagem = true;
    done(QDialog::Accepted);
}

void Tform_mensagens::btn_naoClick()
{
    m_teclas->esquece();
    bRespostaMensagem = false;
    done(QDialog::Rejected);
}

void Tform_mensagens::keyPressEvent(QKeyEvent *e)
{
    if (!m_teclas->desce(*e)) QDialog::keyPressEvent(e);
}

bool Tform_mensagens::responde(const TeclasDoOperador::Tecla &t)
{
    const bool teclado = t.modificadores & Qt::KeypadModifier;
    switch (t.tecla) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_S:
        btn_simClick();
        return true;
    case Qt::Key_N:
        btn_naoClick();
        return true;
    case Qt::Key_1:
        if (teclado) btn_simClick();
        return true;
    case Qt::Key_2:
        // The button says "2 - NÃO": either 2 answers it. The top row's 1 stays idle, so that
        // a digit typed ahead never confirms.
        btn_naoClick();
        return true;
    case Qt::Key_Escape:
        return true; // the operator must answer
    default:
        return false;
    }
}

void Tform_mensagens::closeEvent(QCloseEvent *e)
{
    // Alt+F4 and the window's close do not answer the box.
    e->ignore();
}

bool MensageiroFormularios::mostra(const Mensagem &m)
{
    if (m.tipo.trimmed().toUpper() == "PERGUNTA")
        return perguntaformulario(m.titulo, m.texto, m.tipopergunta, m.temporizador) == "SIM";

    bool resposta = false;
    try {
        const QString icone = Tform_mensagens::iconedotipo(m.tipo, m.titulo);
        // One form per box, freed here once whatever the kind: the form never frees itself.
        Tform_mensagens form;
        form_mensagens = &form;
        form.sTitulo = m.titulo;
        form.sMensagem = m.texto;
        if (!icone.isEmpty() && QFileInfo::exists(icone)) form.sIcone = icone;
        form.sTipo = m.tipo;
        form.resize(form.width(), m.altura);
        mostramodal(form);
        resposta = form.bRespostaMensagem;
    } catch (...) {
    }
    form_mensagens = nullptr;
    return resposta;
}

void MensageiroFormularios::aguarde(const QString &, const QString &) {}
