#include "urepara.h"

#include "dialogos.h"
#include "layout.h"
#include "lista.h"
#include "paths.h"
#include "reparacao.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

Tfrepara *frepara = nullptr;

Tfrepara::Tfrepara(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frepara"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(640, 200);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 16);
    titulo = barratitulo(this, QStringLiteral("Reparando dados"));
    raiz->addWidget(titulo);
    lista = new QLabel(this);
    lista->setAlignment(Qt::AlignCenter);
    lista->setFont(fontetela("Segoe UI", 16, true));
    raiz->addWidget(lista, 1);
    barra = new QProgressBar(this);
    barra->setRange(0, 100);
    auto *linha = new QHBoxLayout;
    linha->setContentsMargins(20, 0, 20, 0);
    linha->addWidget(barra);
    raiz->addLayout(linha);
}

Tfrepara::~Tfrepara()
{
    if (frepara == this) frepara = nullptr;
}

void Tfrepara::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    centralizaform(*this);
    QTimer::singleShot(0, this, [this] {
        executa();
        accept();
    });
}

void Tfrepara::executa()
{
    schema::Reparacao r;
    r.defineprogresso([this](int feitas, int total, const QString &nome) {
        lista->setText(nome);
        barra->setValue(total > 0 ? feitas * 100 / total : 100);
        if (isVisible()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    r.executa(schema::listasdobanco(QStringLiteral("principal")), schema::Reparacao::Passo::Reparo);
    r.executa(schema::lista(QStringLiteral("trafego")), schema::Reparacao::Passo::Reparo);
    QFile::remove(caminho(QStringLiteral("\\duvela\\multilo.tmp")));
}
