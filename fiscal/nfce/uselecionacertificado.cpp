/*
 * Shows a certificate list in a frameless dialog and hands back the serial number of one line. Row
 * i of the grid stands for entry i of the dialog's own vector, so the grid must not be sorted or
 * filtered apart from it. Enter travels through keyPressEvent to escolhe, which stores the serial
 * number and accepts; with Esc, QDialog rejects and numeroserie stays empty.
 */
#include "uselecionacertificado.h"

#include "core/dialogos.h"
#include "core/layout.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>

Tfselecionacertificado::Tfselecionacertificado(
    const std::vector<nfe::InfoCertificado> &certificados, QWidget *parent)
    : QDialog(parent)
    , m_certificados(certificados)
{
    setObjectName(QStringLiteral("fselecionacertificado"));
    setWindowTitle(QStringLiteral("Certificado digital"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->addWidget(barratitulo(corpo, QStringLiteral("Selecione o certificado digital da loja")));
    grade = new QTableWidget(int(m_certificados.size()), 3, corpo);
    grade->setHorizontalHeaderLabels({QStringLiteral("Certificado"),
                                      QStringLiteral("Número de série"),
                                      QStringLiteral("Validade")});
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->verticalHeader()->hide();
    grade->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grade->setFont(fontetela(QStringLiteral("Segoe UI"), 15));
    for (int i = 0; i < int(m_certificados.size()); ++i) {
        const nfe::InfoCertificado &c = m_certificados[size_t(i)];
        grade->setItem(i, 0, new QTableWidgetItem(c.sujeito));
        grade->setItem(i, 1, new QTableWidgetItem(c.numeroSerie));
        grade->setItem(i, 2,
                       new QTableWidgetItem(c.validade.toString(QStringLiteral("dd/MM/yyyy"))));
    }
    // Makes row 0 current, so Enter picks it without any cursor move. With no certificates the
    // current row stays -1, which escolhe turns away.
    if (!m_certificados.empty()) grade->selectRow(0);
    raiz->addWidget(grade, 1);
    if (m_certificados.empty())
        raiz->addWidget(new QLabel(
            QStringLiteral("Nenhum certificado da pasta abre com a senha da loja"), corpo));
    raiz->addWidget(dicateclas(corpo, QStringLiteral("Enter seleciona · Esc cancela")));
    resize(760, 360);
    centralizaform(*this);
    grade->setFocus();
}

void Tfselecionacertificado::escolhe(int linha)
{
    // With three certificates only 0 to 2 pass; anything else leaves the dialog open and
    // numeroserie untouched.
    if (linha < 0 || linha >= int(m_certificados.size())) return;
    // Stored before accept(), since the caller reads it once the modal loop ends.
    numeroserie = m_certificados[size_t(linha)].numeroSerie;
    accept();
}

void Tfselecionacertificado::keyPressEvent(QKeyEvent *e)
{
    // Key_Return is the main key and Key_Enter the keypad's.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        escolhe(grade->currentRow());
        return;
    }
    QDialog::keyPressEvent(e);
}
