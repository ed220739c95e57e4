#include "upix.h"

#include "dialogos.h"
#include "layout.h"
#include "rotinas.h"
#include "ugeral.h"
#include "widgets/speedbutton.h"

#include <QBoxLayout>
#include <QLabel>

Tfpix *fpix = nullptr;

Tfpix::Tfpix(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fpix"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(520, 260);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 12);
    titulo = barratitulo(this, QStringLiteral("PIX"));
    raiz->addWidget(titulo);
    pnFluxoStatus = new QLabel(this);
    pnFluxoStatus->setAlignment(Qt::AlignCenter);
    pnFluxoStatus->setWordWrap(true);
    pnFluxoStatus->setFont(fontetela("Segoe UI", 18, true));
    raiz->addWidget(pnFluxoStatus, 1);
    auto *botoes = new QHBoxLayout;
    botoes->setContentsMargins(20, 0, 20, 0);
    botoes->addStretch(1);
    botoes->addWidget(painelbotao(this, visual::cinza, bcancelar, QStringLiteral("Cancelar")), 1);
    botoes->addStretch(1);
    raiz->addLayout(botoes);
    connect(bcancelar, &QPushButton::clicked, this, &QDialog::reject);
}

Tfpix::~Tfpix()
{
    if (fpix == this) fpix = nullptr;
}

void Tfpix::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    centralizaform(*this);
    if (geral) geral->pixconcluido = false;
    // No payment-service provider is reachable from this till: the operator reads the amount
    // and closes the form; nothing is charged or given back.
    pnFluxoStatus->setText((ativaestorno
                                ? QStringLiteral("Devolução de PIX não disponível\nValor: ")
                                : QStringLiteral("Cobrança PIX não disponível\nValor: ")) +
                           tvalor.toString());
}
