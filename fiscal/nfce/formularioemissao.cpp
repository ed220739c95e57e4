/*
 * Runs the dialog that issues the note of one recorded sale, from its header labels and operator
 * keys to closing the sale. Keys reach teclaoperador through m_teclas, whether the form or one of
 * its buttons has the focus, and from there call the button handlers. Here those handlers only end
 * the dialog, through done. Both done and the destructor lead to encerra, which runs the closing
 * statements at most once per form, for the sale number noted at the first show.
 */
#include "formularioemissao.h"

#include "core/dataset.h"
#include "core/dialogos.h"
#include "core/entrada.h"
#include "core/flags.h"
#include "core/formularioinicial.h"
#include "core/gravacao.h"
#include "core/layout.h"
#include "core/modal.h"
#include "core/sqltext.h"
#include "core/widgets/speedbutton.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>

bool encerraemissao(int numven)
{
    // The closing statements of the sale come first and the sinctrafego mark last, all handed over
    // as one block of text.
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
    m_naoregistrado = new QLabel(corpo);
    m_naoregistrado->setObjectName(QStringLiteral("naoregistrado"));
    m_naoregistrado->setWordWrap(true);
    m_naoregistrado->setFont(fontetela(13, true));
    m_naoregistrado->setStyleSheet(QStringLiteral("color: #B00020;"));
    m_naoregistrado->setContentsMargins(24, 0, 24, 0);
    m_naoregistrado->hide();
    raiz->addWidget(m_naoregistrado);
    // Keys come to teclaoperador one at a time; a code that is refused goes to recusacodigo, which
    // shows it in the hidden label above.
    m_teclas = new TeclasDoOperador(
        *this, [this](const TeclasDoOperador::Tecla &t) { return teclaoperador(t); },
        [this](const QString &codigo) { recusacodigo(codigo); });
    resize(520, 200);
    centralizaform(*this);
}

FormularioEmissao::~FormularioEmissao()
{
    // Covers a form destroyed without passing through done; after done this call finds m_encerrado
    // set and does nothing.
    encerra();
}

void FormularioEmissao::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Only the first show sets it, a negative value meaning not shown yet. If numven goes from 120
    // to 121 afterwards, encerra still closes 120.
    if (m_vendamostrada < 0) m_vendamostrada = numven;
    // the sale screen hid the pointer while it recorded; the operator may need it here
    mostracursor(true);
    m_natela = true;
    // the fields of the start-up form in light yellow while the emission is up
    if (fbalcora) fbalcora->corfoco(cordesenho(0x80FFFF));
    raise();
    activateWindow();
    // Done at show, not in the constructor, so that buttons added in between are covered too.
    // Showing again is harmless: Qt keeps a filter once per object.
    for (QAbstractButton *b : findChildren<QAbstractButton *>())
        b->installEventFilter(this);
    bgerar->setFocus();
}

void FormularioEmissao::mostracabecalho(const Dataset *nota)
{
    // Cleared first, so without a note row only the sale number remains and nothing of an earlier
    // note stays on screen.
    for (QLabel *l : {lnumvenda, lnfce, ldata, lnome, lcpf, lvalor})
        l->clear();
    lnumvenda->setText(QString::number(numven));
    if (!nota || !nota->active() || nota->isEmpty()) return;
    const auto campo = [nota](const char *nome) {
        return nota->fieldByName(QString::fromLatin1(nome));
    };
    lnome->setText(campo("nome").asString());
    lcpf->setText(campo("cnpj_cpf").asString());
    if (!campo("data").isNull())
        ldata->setText(campo("data").asDate().toString(QStringLiteral("dd/MM/yyyy")));
    if (!campo("totalpagar").isNull()) lvalor->setText(campo("totalpagar").asMoney().toString());
    if (!campo("nronotafe").isNull()) lnfce->setText(campo("nronotafe").asString());
}

void FormularioEmissao::keyPressEvent(QKeyEvent *e)
{
    if (!m_teclas->desce(*e)) QDialog::keyPressEvent(e);
}

bool FormularioEmissao::eventFilter(QObject *objeto, QEvent *evento)
{
    // A button with the focus would take Enter (and Space) itself: a scanner's Enter would
    // press it. Its keys are the form's.
    if (evento->type() == QEvent::KeyPress && qobject_cast<QAbstractButton *>(objeto) &&
        static_cast<QWidget *>(objeto)->window() == this) {
        keyPressEvent(static_cast<QKeyEvent *>(evento));
        return true;
    }
    return QDialog::eventFilter(objeto, evento);
}

void FormularioEmissao::recusacodigo(const QString &codigo)
{
    m_naoregistrado->setText(TeclasDoOperador::naoregistrado(codigo) +
                             ": a nota da venda está na tela. Saia com 4 e leia-o de novo na "
                             "próxima venda.");
    m_naoregistrado->show();
}

bool FormularioEmissao::teclaoperador(const TeclasDoOperador::Tecla &t)
{
    const int tecla = t.tecla;
    const bool sair = tecla == Qt::Key_4 || tecla == Qt::Key_Escape;
    // A key typed while the "1" before it waited to be told came during the sending that "1"
    // started: as any key typed during a step, only a leave counts.
    if (t.durante && std::exchange(m_enviou, false) && !sair) return true;
    m_enviou = false;
    // The keys the POS keyboard display offers: a button that is off takes no key.
    if (ocupado()) {
        // A leave asked for while busy is only remembered; other keys are taken and dropped.
        if (sair) m_sairdepois = true;
        return true;
    }
    // The print buttons may be null, so the pointer is tested before its state.
    const auto ligado = [](const QAbstractButton *b) { return b && b->isEnabled(); };
    switch (tecla) {
    case Qt::Key_1:
        if (ligado(bgerar)) {
            // Set before the call, so that a key handled while bgerarClick runs already finds it.
            m_enviou = true;
            bgerarClick();
        }
        return true;
    case Qt::Key_2:
        // "2" falls back to the second print button when the first is missing or off; "3" reaches
        // only the second.
        if (ligado(bimprime))
            bimprimeClick();
        else if (ligado(bimprime1))
            bimprime1Click();
        return true;
    case Qt::Key_3:
        if (ligado(bimprime1)) bimprime1Click();
        return true;
    case Qt::Key_4:
    case Qt::Key_Escape:
        bsairClick();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // the button that has the focus, as a click
        if (auto *b = qobject_cast<QAbstractButton *>(focusWidget()); ligado(b)) b->click();
        return true;
    default:
        return false;
    }
}

void FormularioEmissao::bgerarClick()
{
    done(QDialog::Accepted);
}

void FormularioEmissao::bsairClick()
{
    done(QDialog::Rejected);
}

void FormularioEmissao::done(int resultado)
{
    // Must precede encerra, which otherwise ignores a form that was never shown. QDialog's accept
    // and reject also end here.
    m_fechado = true;
    m_teclas->esquece();
    encerra();
    QDialog::done(resultado);
}

void FormularioEmissao::encerra()
{
    if (m_encerrado || !(m_fechado || m_vendamostrada >= 0 || foimostrado(*this))) return;
    // Set before the write, so a second call, such as the destructor's, cannot run the statements
    // again.
    m_encerrado = true;
    encerraemissao(m_vendamostrada < 0 ? numven : m_vendamostrada);
    if (!m_natela) return; // answered by a test, never on screen
    mostracursor(true);
    if (fbalcora) fbalcora->corfoco(cordesenho(0xB30000));
}
