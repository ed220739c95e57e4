/*
 * Shows six large numbered buttons and returns the operator's pick in topcao. A keypad digit is
 * turned into a button through botoes(), the button's click reaches its handler, and the handler
 * calls escolhe(), which stores the number and closes through done(). Escape and reject() are
 * swallowed, so the dialog stays open until a handler accepts. An event filter on the buttons
 * keeps each panel's colour in step with its enabled state.
 */
#include "uopcao.h"

#include "core/dialogos.h"
#include "core/dispositivos.h"
#include "core/layout.h"
#include "core/mensagens.h"
#include "core/parametros.h"
#include "core/ugeral.h"
#include "core/widgets/speedbutton.h"
#include "dialogosvenda.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>

namespace {

const QColor corapagada = QColor(0xC4, 0xC7, 0xCC);
const QColor corcancela = QColor(0xB3, 0x26, 0x1E);
const char *propriedadecor = "corpainel";

} // namespace

Tfopcao::Tfopcao(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fopcao"));
    setWindowTitle(QStringLiteral("Escolha uma opção"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 8);
    raiz->setSpacing(8);
    titulo = barratitulo(corpo, QStringLiteral("Escolha uma opção"));
    raiz->addWidget(titulo);

    auto *lista = new QVBoxLayout;
    lista->setContentsMargins(24, 6, 24, 0);
    lista->setSpacing(8);
    // Builds one option. The panel's colour is also stored on the button, because eventFilter()
    // needs it to repaint the panel when the option is enabled again after being greyed out.
    auto botao = [&](TSpeedButton *&b, const QString &texto, const QColor &cor) {
        QFrame *painel = painelbotao(corpo, cor, b, texto);
        painel->setMinimumHeight(56);
        b->setFont(fontetela("Segoe UI", 22, true));
        b->setProperty(propriedadecor, cor);
        b->installEventFilter(this);
        lista->addWidget(painel);
    };
    botao(b1, QStringLiteral("1) Gerar NFC-e"), visual::azul);
    botao(b2, QStringLiteral("2) Imprimir NFC-e"), visual::azul);
    botao(b3, QStringLiteral("3) Imprimir venda"), visual::azul);
    botao(b5, QStringLiteral("4) Cupom de Troca"), visual::azul);
    botao(bcancela, QStringLiteral("5) Cancelamento de cupom"), corcancela);
    botao(b4, QStringLiteral("6) Sair"), visual::cinza);
    raiz->addLayout(lista);
    raiz->addStretch(1);
    raiz->addWidget(dicateclas(corpo, QStringLiteral("Tecle o número da opção")));

    connect(b1, &QPushButton::clicked, this, &Tfopcao::b1Click);
    connect(b2, &QPushButton::clicked, this, &Tfopcao::b2Click);
    connect(b3, &QPushButton::clicked, this, &Tfopcao::b3Click);
    connect(b5, &QPushButton::clicked, this, &Tfopcao::b5Click);
    connect(bcancela, &QPushButton::clicked, this, &Tfopcao::bcancelaClick);
    connect(b4, &QPushButton::clicked, this, &Tfopcao::b4Click);

    resize(520, 540);
    ajustaescala(*this);
    centralizaform(*this);
}

// keyPressEvent() indexes this array by digit, so its order must match the numbers in the
// captions: keypad 4 is index 3, which is b5.
std::array<TSpeedButton *, 6> Tfopcao::botoes() const
{
    return {b1, b2, b3, b5, bcancela, b4};
}

void Tfopcao::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    FormShow();
}

void Tfopcao::FormShow()
{
    raise();
    activateWindow();
    update();
    // Joins the captions of the enabled buttons, so the message lists just the options that can be
    // taken at the moment of showing.
    auto legenda = [](std::initializer_list<TSpeedButton *> lista) {
        QString linha;
        for (TSpeedButton *b : lista)
            if (b->isEnabled()) linha += b->text().trimmed() + " ";
        return linha;
    };
    mensagemteclado(legenda({b1, b2, b3, b5}), legenda({bcancela, b4}));
}

void Tfopcao::escolhe(int opcao)
{
    topcao = opcao;
    done(QDialog::Accepted);
}

void Tfopcao::b1Click()
{
    escolhe(1);
}
void Tfopcao::b2Click()
{
    escolhe(2);
}
void Tfopcao::b3Click()
{
    escolhe(3);
}
void Tfopcao::b5Click()
{
    // The result is not the number on the caption: the button labelled 4 returns 6, the one
    // labelled 5 returns 5 and the one labelled 6 returns 4. Callers must compare topcao with
    // these values.
    escolhe(6);
}

void Tfopcao::b4Click()
{
    mostracursor(true);
    escolhe(4);
}

void Tfopcao::bcancelaClick()
{
    // The parameter is read only when geral exists and its dataset has a row; without them the
    // cancellation is allowed. A refusal returns before escolhe(), so the window stays open for
    // another choice.
    const bool barrado =
        geral && temlinha(geral->clientparam2) && parametroligado(geral->clientparam2, "param185");
    if (barrado) {
        aviso("Você não tem permissão para Cancelar cupom");
        return;
    }
    escolhe(5);
}

void Tfopcao::keyPressEvent(QKeyEvent *e)
{
    // Only keypad digits count; the same digits on the top row lack this modifier and go on to
    // QDialog.
    if (e->modifiers() & Qt::KeypadModifier && e->key() >= Qt::Key_1 && e->key() <= Qt::Key_6) {
        TSpeedButton *b = botoes()[std::size_t(e->key() - Qt::Key_1)];
        // Leaving skips the enabled test, so this key works even if b4 is disabled.
        if (b == b4) {
            b4Click();
            return;
        }
        if (b->isEnabled()) {
            b->click();
            return;
        }
    }
    if (e->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(e);
}

// QDialog also calls reject() when the window is asked to close, so the empty body blocks that
// route as well as Escape.
void Tfopcao::reject()
{
    // Only a choice leaves the window.
}

void Tfopcao::done(int resultado)
{
    mostracursor(false);
    QDialog::done(resultado);
}

bool Tfopcao::eventFilter(QObject *objeto, QEvent *evento)
{
    // A disabled option greys out as a whole, so that the operator sees at once which
    // numbers do something for this sale.
    if (evento->type() == QEvent::EnabledChange) {
        auto *b = qobject_cast<TSpeedButton *>(objeto);
        if (b && b->parentWidget())
            pintafundo(b->parentWidget(),
                       b->isEnabled() ? b->property(propriedadecor).value<QColor>() : corapagada);
    }
    return QDialog::eventFilter(objeto, evento);
}
