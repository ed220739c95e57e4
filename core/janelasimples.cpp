#include "janelasimples.h"

#include "dialogos.h"

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

void janelasimples(QDialog &dialogo, const QString &nome, const QString &titulo)
{
    dialogo.setObjectName(nome);
    dialogo.setWindowTitle(titulo);
    dialogo.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QFrame *corpo = corpodialogo(&dialogo);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 8);
    raiz->addWidget(barratitulo(corpo, titulo));
    raiz->addStretch(1);
    raiz->addWidget(dicateclas(corpo, QStringLiteral("Esc volta")));
    dialogo.resize(520, 200);
}
