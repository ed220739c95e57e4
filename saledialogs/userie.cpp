#include "userie.h"

#include "dialogos.h"
#include "layout.h"
#include "ugeral.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>

Tfserie *fserie = nullptr;

Tfserie::Tfserie(QWidget *parent)
    : QDialog(parent)
{
    fserie = this;
    setObjectName(QStringLiteral("fserie"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 8);
    titulo = barratitulo(corpo, QStringLiteral("Nº de série do produto"));
    raiz->addWidget(titulo);
    tserie = new QLineEdit(corpo);
    tserie->setMaxLength(25);
    tserie->setFont(fontetela("Segoe UI", 26, true));
    auto *campo = new QVBoxLayout;
    campo->setContentsMargins(16, 8, 16, 8);
    campo->addWidget(tserie);
    raiz->addLayout(campo);
    raiz->addWidget(dicateclas(corpo, QStringLiteral("Enter confirma")));
    connect(tserie, &QLineEdit::returnPressed, this, &QDialog::accept);
    resize(520, 180);
    ajustaescala(*this);
    centralizaform(*this);
}

Tfserie::~Tfserie()
{
    if (fserie == this) fserie = nullptr;
}

void Tfserie::done(int resultado)
{
    if (geral) geral->nserieproduto = tserie->text();
    QDialog::done(resultado);
}
