#include "ubalanca.h"

#include "core/dialogos.h"
#include "core/layout.h"
#include "core/widgets/evnumedit.h"

#include <QBoxLayout>
#include <QLabel>

Tfbalanca *fbalanca = nullptr;

Tfbalanca::Tfbalanca(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fbalanca"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 8);
    titulo = barratitulo(corpo, QStringLiteral("Balança"));
    raiz->addWidget(titulo);
    tpesoliquido = new TEvNumEdit(corpo);
    tpesoliquido->setDecimais(3);
    tpesoliquido->setReadOnly(true);
    tpesoliquido->setFont(fontetela("Segoe UI", 32, true));
    auto *campo = new QVBoxLayout;
    campo->setContentsMargins(16, 8, 16, 8);
    campo->addWidget(tpesoliquido);
    raiz->addLayout(campo);
    raiz->addWidget(dicateclas(corpo, QStringLiteral("Enter ou Esc volta à venda")));
    connect(tpesoliquido, &QLineEdit::returnPressed, this, &QDialog::accept);
    resize(420, 180);
    ajustaescala(*this);
    centralizaform(*this);
}

Tfbalanca::~Tfbalanca()
{
    if (fbalanca == this) fbalanca = nullptr;
}

void Tfbalanca::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The weight comes from the scale's driver; a scale that gives none weighs nothing.
    tpesoliquido->setValue({});
    tpesoliquido->setFocus();
}
