#include "uuntef.h"

#include "dialogos.h"
#include "layout.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>

Tfuntef *funtef = nullptr;

namespace {

QLabel *entrada(QWidget *pai, QBoxLayout *lista, const QString &texto)
{
    auto *l = new QLabel(texto, pai);
    l->setFont(fontetela("Segoe UI", 18, true));
    lista->addWidget(l);
    return l;
}

} // namespace

Tfuntef::Tfuntef(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("funtef"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(520, 420);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 8);
    titulo = barratitulo(this, QStringLiteral("Funções"));
    raiz->addWidget(titulo);
    auto *lista = new QVBoxLayout;
    lista->setContentsMargins(24, 8, 24, 8);
    L1 = entrada(this, lista, QStringLiteral("01) Cancelar último cupom"));
    L4 = entrada(this, lista, QStringLiteral("04) Configurador SAT"));
    L6 = entrada(this, lista, QStringLiteral("06) Baixa de títulos a receber"));
    L16 = entrada(this, lista, QStringLiteral("16) Programar formas de pagamento"));
    L21 = entrada(this, lista, QStringLiteral("24) Leitura X"));
    lista->addStretch(1);
    raiz->addLayout(lista, 1);
    raiz->addWidget(dicateclas(this, QStringLiteral("Esc volta")));
}

Tfuntef::~Tfuntef()
{
    if (funtef == this) funtef = nullptr;
}

void Tfuntef::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    centralizaform(*this);
}

void Tfuntef::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}
