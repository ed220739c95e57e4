#include "uoutrosp.h"

#include "dialogos.h"
#include "erros.h"
#include "layout.h"
#include "mensagens.h"
#include "ugeral.h"
#include "widgets/evdbgrid3d.h"

#include <QBoxLayout>
#include <QLabel>

Tfoutrosp *foutrosp = nullptr;

Tfoutrosp::Tfoutrosp(QWidget *parent)
    : QDialog(parent)
    , sqloutrosp(geral ? &geral->conexao : nullptr, QStringLiteral("sqloutrosp"))
{
    foutrosp = this;
    setObjectName(QStringLiteral("foutrosp"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 8);
    titulo = barratitulo(corpo, QStringLiteral("Múltiplos preços"));
    raiz->addWidget(titulo);
    grade = new TEvDBGrid3D(corpo);
    grade->setFont(fontetela("Segoe UI", 16));
    raiz->addWidget(grade, 1);
    raiz->addWidget(dicateclas(corpo, QStringLiteral("Enter escolhe · Esc volta sem escolher")));
    connect(grade, &TEvDBGrid3D::enter, this, &Tfoutrosp::escolhe);
    resize(760, 380);
    ajustaescala(*this);
    centralizaform(*this);
}

Tfoutrosp::~Tfoutrosp()
{
    if (foutrosp == this) foutrosp = nullptr;
}

void Tfoutrosp::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    try {
        sqloutrosp.open(pesquisa);
    } catch (const std::exception &ex) {
        erro("Erro ao abrir a consulta: " + textoerro(ex));
    }
    grade->setDataset(&sqloutrosp);
    grade->setFocus();
}

void Tfoutrosp::escolhe()
{
    if (sqloutrosp.active() && !sqloutrosp.isEmpty())
        codigotabela = sqloutrosp.fieldByName(QStringLiteral("codigotabela")).asInteger();
    hide();
    accept();
}
