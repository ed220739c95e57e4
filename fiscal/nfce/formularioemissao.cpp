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

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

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
    // Long enough for the next key of a burst to have come; short for the operator's eye.
    m_adiada = new QTimer(this);
    m_adiada->setSingleShot(true);
    m_adiada->setInterval(100);
    connect(m_adiada, &QTimer::timeout, this, [this] {
        if (m_fechado || !isVisible()) return;
        teclaoperador(std::exchange(m_teclaadiada, 0));
    });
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
    if (m_vendamostrada < 0) m_vendamostrada = numven;
    // the sale screen hid the pointer while it recorded; the operator may need it here
    mostracursor(true);
    m_natela = true;
    // the fields of the start-up form in light yellow while the emission is up
    if (fbalcora) fbalcora->corfoco(cordesenho(0x80FFFF));
    raise();
    activateWindow();
    bgerar->setFocus();
}

void FormularioEmissao::mostracabecalho(const Dataset *nota)
{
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
    // A key held down acts once.
    if (e->isAutoRepeat()) return;
    if (tecladerajada()) {
        m_adiada->stop();
        m_teclaadiada = 0;
        if (std::exchange(m_sairpelaultima, false)) m_sairdepois = false;
        return;
    }
    m_sairpelaultima = false;
    const int tecla = e->key();
    if (m_teclaadiada != 0) {
        // No burst followed it: the operator's key, acting before the one typed after it,
        // which goes on to the next window when this one left. A key typed while a held "1"
        // waited came during the sending it starts: as any key typed during a step, only a
        // leave counts.
        m_adiada->stop();
        const int adiada = std::exchange(m_teclaadiada, 0);
        const bool envia = adiada == Qt::Key_1 && !ocupado() && bgerar && bgerar->isEnabled();
        teclaoperador(adiada);
        if (m_fechado || !isVisible()) {
            guardaparaproximajanela(*e);
            return;
        }
        if (envia && tecla != Qt::Key_4 && tecla != Qt::Key_Escape) return;
    }
    if (ocupado()) {
        if (tecla == Qt::Key_4 || tecla == Qt::Key_Escape) {
            m_sairpelaultima = !m_sairdepois;
            m_sairdepois = true;
        }
        return;
    }
    const bool digito = tecla >= Qt::Key_1 && tecla <= Qt::Key_4;
    if (digito && e->timestamp() != 0) {
        m_teclaadiada = tecla;
        m_adiada->start();
        return;
    }
    if (digito || tecla == Qt::Key_Escape)
        teclaoperador(tecla);
    else
        QDialog::keyPressEvent(e);
}

void FormularioEmissao::teclaoperador(int tecla)
{
    // The keys the POS keyboard display offers: a button that is off takes no key.
    if (ocupado()) {
        if (tecla == Qt::Key_4 || tecla == Qt::Key_Escape) m_sairdepois = true;
        return;
    }
    const auto ligado = [](const TSpeedButton *b) { return b && b->isEnabled(); };
    switch (tecla) {
    case Qt::Key_1:
        if (ligado(bgerar)) bgerarClick();
        return;
    case Qt::Key_2:
        if (ligado(bimprime))
            bimprimeClick();
        else if (ligado(bimprime1))
            bimprime1Click();
        return;
    case Qt::Key_3:
        if (ligado(bimprime1)) bimprime1Click();
        return;
    case Qt::Key_4:
    case Qt::Key_Escape:
        bsairClick();
        return;
    default:
        return;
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
    m_fechado = true;
    encerra();
    QDialog::done(resultado);
}

void FormularioEmissao::encerra()
{
    if (m_encerrado || !(m_fechado || m_vendamostrada >= 0 || foimostrado(*this))) return;
    m_encerrado = true;
    encerraemissao(m_vendamostrada < 0 ? numven : m_vendamostrada);
    if (!m_natela) return; // answered by a test, never on screen
    mostracursor(true);
    if (fbalcora) fbalcora->corfoco(cordesenho(0xB30000));
}
