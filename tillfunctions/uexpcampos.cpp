#include "uexpcampos.h"

#include "core/dialogos.h"
#include "core/layout.h"
#include "core/ugeral.h"

#include <QBoxLayout>
#include <QLabel>
#include <QTimer>

Tfexpcampos *fexpcampos = nullptr;

Tfexpcampos::Tfexpcampos(QWidget *parent)
    : QDialog(parent)
    , sqlrelatorio(geral ? &geral->conexao : nullptr, QStringLiteral("sqlrelatorio"))
{
    fexpcampos = this;
    setObjectName(QStringLiteral("fexpcampos"));
    setWindowTitle(QStringLiteral("Relatórios"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 8);
    raiz->addWidget(barratitulo(corpo, QStringLiteral("Relatórios personalizados")));
    raiz->addStretch(1);
    resize(520, 200);
    centralizaform(*this);
}

Tfexpcampos::~Tfexpcampos()
{
    if (fexpcampos == this) fexpcampos = nullptr;
}

void Tfexpcampos::imprimedesenho(const QString &arquivo)
{
    Q_UNUSED(arquivo)
}

void Tfexpcampos::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Nothing to generate: the form goes as soon as it came, as it does after printing.
    QTimer::singleShot(0, this, [this] { done(QDialog::Accepted); });
}
