#include "ugrade.h"

#include "dialogos.h"
#include "erros.h"
#include "layout.h"
#include "mensagens.h"
#include "uconsulta.h"
#include "ugeral.h"
#include "widgets/evdbgrid3d.h"
#include "widgets/speedbutton.h"

#include <QBoxLayout>
#include <QLabel>

Tfgrade *fgrade = nullptr;

Tfgrade::Tfgrade(QWidget *parent)
    : QDialog(parent)
    , sqlgrade(geral ? &geral->conexao : nullptr, QStringLiteral("sqlgrade"))
{
    fgrade = this;
    setObjectName(QStringLiteral("fgrade"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 8);
    titulo = barratitulo(corpo, QStringLiteral("Escolha a grade"));
    raiz->addWidget(titulo);
    grade = new TEvDBGrid3D(corpo);
    grade->setFont(fontetela("Segoe UI", 16));
    raiz->addWidget(grade, 1);
    auto *botoes = new QHBoxLayout;
    botoes->setContentsMargins(12, 0, 12, 0);
    botoes->addWidget(painelbotao(corpo, visual::verde, binsere, QStringLiteral("Incluir")));
    botoes->addWidget(painelbotao(corpo, visual::cinza, bsai, QStringLiteral("Voltar (Esc)")));
    raiz->addLayout(botoes);
    raiz->addWidget(dicateclas(corpo, QStringLiteral("Enter escolhe · Esc volta sem escolher")));
    connect(grade, &TEvDBGrid3D::enter, this, &Tfgrade::escolhe);
    connect(bsai, &QPushButton::clicked, this, &QDialog::reject);
    resize(760, 420);
    ajustaescala(*this);
    centralizaform(*this);
}

Tfgrade::~Tfgrade()
{
    if (fgrade == this) fgrade = nullptr;
}

void Tfgrade::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    try {
        sqlgrade.open(pesquisa);
    } catch (const std::exception &ex) {
        erro("Erro ao abrir a consulta: " + textoerro(ex));
    }
    grade->setDataset(&sqlgrade);
    grade->setFocus();
}

void Tfgrade::escolhe()
{
    if (sqlgrade.active() && !sqlgrade.isEmpty())
        retornoconsulta = sqlgrade.fieldByName(QStringLiteral("codigo_1")).asString().trimmed();
    accept();
}
