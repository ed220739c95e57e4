#include "ucapunidadepdv.h"

#include "dialogos.h"
#include "layout.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>

Tfcapunidadepdv *fcapunidadepdv = nullptr;

Tfcapunidadepdv::Tfcapunidadepdv(QWidget *parent)
    : QDialog(parent)
{
    fcapunidadepdv = this;
    setObjectName(QStringLiteral("fcapunidadepdv"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 8);
    titulo = barratitulo(corpo, QStringLiteral("Transformação de Unidade"));
    raiz->addWidget(titulo);
    grade = new QTableWidget(2, 1, corpo);
    grade->horizontalHeader()->hide();
    grade->verticalHeader()->hide();
    grade->horizontalHeader()->setStretchLastSection(true);
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    grade->setFont(fontetela("Segoe UI", 26, true));
    grade->verticalHeader()->setDefaultSectionSize(44);
    grade->installEventFilter(this);
    raiz->addWidget(grade, 1);
    raiz->addWidget(dicateclas(corpo, QStringLiteral("Enter confirma a unidade")));
    resize(360, 230);
    ajustaescala(*this);
    centralizaform(*this);
}

Tfcapunidadepdv::~Tfcapunidadepdv()
{
    if (fcapunidadepdv == this) fcapunidadepdv = nullptr;
}

void Tfcapunidadepdv::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    grade->setCurrentCell(0, 0);
    grade->setFocus();
}

void Tfcapunidadepdv::confirma()
{
    if (QTableWidgetItem *celula = grade->currentItem())
        UnidadeDeConversaoEscolhida = celula->text();
    accept();
}

bool Tfcapunidadepdv::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == grade && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            confirma();
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}
