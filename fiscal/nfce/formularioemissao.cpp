#include "formularioemissao.h"

#include "core/dialogos.h"
#include "core/flags.h"
#include "core/formularioinicial.h"
#include "core/gravacao.h"
#include "core/layout.h"
#include "core/sqltext.h"
#include "core/widgets/speedbutton.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>

bool encerraemissao(int numven)
{
    QStringList bloco = instrucoesfechamento(numven);
    bloco << "update fec_saidas set sinctrafego=" + quoted(QStringLiteral("SIM")) +
                 " where numero=" + QString::number(numven) + ";";
    return gravacaodebloco(bloco.join(u'\n'));
}

FormularioEmissao::FormularioEmissao(const QString &nome, const QString &titulo, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(nome);
    setWindowTitle(titulo);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QFrame *corpo = corpodialogo(this);
    raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 8);
    this->titulo = barratitulo(corpo, "Emissão de " + titulo);
    raiz->addWidget(this->titulo);
    botoes = new QHBoxLayout;
    botoes->setContentsMargins(24, 0, 24, 0);
    botoes->addWidget(painelbotao(corpo, visual::verde, bgerar, QStringLiteral("1 - Gerar")), 1);
    raiz->addLayout(botoes);
    connect(bgerar, &QPushButton::clicked, this, [this] { bgerarClick(); });
    resize(520, 200);
    centralizaform(*this);
}

FormularioEmissao::~FormularioEmissao()
{
    encerra();
}

void FormularioEmissao::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // the sale screen hid the pointer while it recorded; the operator may need it here
    mostracursor(true);
    m_natela = true;
    // the fields of the start-up form in light yellow while the emission is up
    if (fbalcora) fbalcora->corfoco(cordesenho(0x80FFFF));
    raise();
    activateWindow();
    bgerar->setFocus();
}

void FormularioEmissao::keyPressEvent(QKeyEvent *e)
{
    // The keys the POS keyboard display offers while the form waits: "1-Gerar 4-Sair".
    switch (e->key()) {
    case Qt::Key_1:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        bgerarClick();
        return;
    case Qt::Key_4:
    case Qt::Key_Escape:
        done(QDialog::Rejected);
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

void FormularioEmissao::bgerarClick()
{
    done(QDialog::Accepted);
}

void FormularioEmissao::done(int resultado)
{
    encerra();
    QDialog::done(resultado);
}

void FormularioEmissao::encerra()
{
    if (m_encerrado) return;
    m_encerrado = true;
    encerraemissao(numven);
    if (!m_natela) return; // made for a question to the authority, never on screen
    mostracursor(true);
    if (fbalcora) fbalcora->corfoco(cordesenho(0xB30000));
}
