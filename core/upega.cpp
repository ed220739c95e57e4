/*
 * Shows a modal box in which the operator types one value or picks a payment method. The caller
 * sets the fields and shows the edit it wants before the form appears; showEvent then picks the
 * page and adjusts the size, and confirming or refusing leaves the outcome in resultado or
 * tcodforma. digitavalor wraps that sequence for a single value, with fpega pointing at the form
 * while it is up. The query behind the payment list is opened only when that page is shown.
 */
#include "upega.h"

#include "dialogos.h"
#include "dispositivos.h"
#include "erros.h"
#include "layout.h"
#include "mensagens.h"
#include "modal.h"
#include "ugeral.h"
#include "widgets/evdbgrid3d.h"
#include "widgets/evnumedit.h"
#include "widgets/speedbutton.h"

#include <QBoxLayout>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <memory>
#include <stdexcept>

Tfpega *fpega = nullptr;

namespace {

// The on-screen keypad takes this much of the form; without it the form is this much shorter.
constexpr int alturateclado = 250;

} // namespace

Tfpega::Tfpega(QWidget *parent)
    : QDialog(parent)
    , sqlconsulta(geral ? &geral->conexao : nullptr, "sqlconsulta")
{
    setObjectName(QStringLiteral("fpega"));
    setWindowTitle(QStringLiteral("Captura dado"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    titulo = barratitulo(corpo, QString());
    raiz->addWidget(titulo);
    paginas = new QStackedWidget(corpo);
    raiz->addWidget(paginas, 1);

    // tabescolha: the value capture.
    tabescolha = new QWidget(paginas);
    auto *v = new QVBoxLayout(tabescolha);
    v->setContentsMargins(16, 14, 16, 12);
    v->setSpacing(12);
    campos = new QHBoxLayout;
    ttexto = new QLineEdit(tabescolha);
    ttexto->setFont(fontetela(26, true));
    ttexto->setMinimumHeight(52);
    // Character 35 is '#', drawn in place of what is typed while the edit is in password mode.
    ttexto->setStyleSheet(QStringLiteral("lineedit-password-character: 35;"));
    tvalor = new TEvNumEdit(tabescolha);
    tvalor->setFont(fontetela(26, true));
    tvalor->setMinimumHeight(52);
    tvalor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    campos->addWidget(ttexto);
    campos->addWidget(tvalor);
    v->addLayout(campos);
    tecladovirtual = new TecladoVirtual(tabescolha);
    tecladovirtual->setFixedHeight(alturateclado - 14);
    v->addWidget(tecladovirtual);
    v->addStretch(1);
    auto *botoes = new QHBoxLayout;
    botoes->setSpacing(12);
    botoes->addWidget(painelbotao(tabescolha, visual::cinza, bnao, QStringLiteral("C&ancela")), 1);
    botoes->addWidget(painelbotao(tabescolha, visual::verde, bsim, QStringLiteral("&Confirma")), 1);
    v->addLayout(botoes);
    v->addWidget(dicateclas(tabescolha, QStringLiteral("Enter confirma  ·  Esc cancela")));
    paginas->addWidget(tabescolha);

    // tabformadepagamento: the list of payment methods.
    tabformadepagamento = new QWidget(paginas);
    auto *l = new QVBoxLayout(tabformadepagamento);
    l->setContentsMargins(8, 8, 8, 8);
    grade = new TEvDBGrid3D(tabformadepagamento);
    grade->setFont(fontetela(20));
    grade->setAlturaLinha(40);
    QPalette p = grade->palette();
    p.setColor(QPalette::Highlight, visual::selecao);
    p.setColor(QPalette::HighlightedText, Qt::white);
    grade->setPalette(p);
    grade->horizontalHeader()->setStretchLastSection(true);
    l->addWidget(grade);
    l->addWidget(dicateclas(tabformadepagamento, QStringLiteral("Enter escolhe  ·  Esc volta")));
    paginas->addWidget(tabformadepagamento);

    connect(bsim, &QPushButton::clicked, this, &Tfpega::bsimClick);
    connect(bnao, &QPushButton::clicked, this, &Tfpega::bnaoClick);
    connect(grade, &TEvDBGrid3D::enter, this, &Tfpega::gradeEnter);
    connect(grade, &TEvDBGrid3D::esc, this, &Tfpega::gradeEsc);
    connect(ttexto, &QLineEdit::textChanged, this,
            [](const QString &t) { mensagemteclado(t, ""); });
    connect(tvalor, &QLineEdit::textChanged, this,
            [](const QString &t) { mensagemteclado(t, ""); });
    // Enter and Tab pressed inside an edit reach the form through eventFilter, which confirms from
    // there.
    ttexto->installEventFilter(this);
    tvalor->installEventFilter(this);

    resize(560, 520);
    try {
        ajustaescala(*this);
        centralizaform(*this);
    } catch (const std::exception &e) {
        erro("Erro ao criar formulário: " + textoerro(e));
    }
    ttexto->clear();
    tvalor->limpa();
    // Everything starts hidden; whoever opens the form shows what is needed before showing the
    // form itself, because mostracaptura reads that choice.
    ttexto->hide();
    tvalor->hide();
    tecladovirtual->hide();
}

Tfpega::~Tfpega()
{
    if (fpega == this) fpega = nullptr;
}

void Tfpega::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    FormShow();
}

void Tfpega::FormShow()
{
    paginas->setCurrentIndex(0);
    mensagemteclado(titulo->text(), "");
    if (formaspagto)
        mostralista();
    else
        mostracaptura();
    // Applied last, so the 400 by 310 size replaces whatever the keypad shrink left. The local
    // campos is the page's outer layout, not the row of edits held in the member.
    if (telaminima) {
        if (auto *campos = tabescolha->layout()) campos->setContentsMargins(30, 14, 16, 12);
        resize(400, 310);
    }
}

void Tfpega::mostralista()
{
    paginas->setCurrentWidget(tabformadepagamento);
    try {
        sqlconsulta.open("select codigo,tipo from formas order by codigo");
    } catch (const std::exception &e) {
        // A failed query is reported and the page still appears; gradeEnter checks for a closed or
        // empty query and refuses to choose.
        erro("Erro ao abrir a consulta: " + textoerro(e));
    }
    grade->setDataset(&sqlconsulta);
    grade->setTitulo("codigo", QStringLiteral("Código"));
    grade->setTitulo("tipo", QStringLiteral("Forma de pagamento"));
    grade->setLargura(0, 110);
    grade->setFocus();
}

void Tfpega::mostracaptura()
{
    paginas->setCurrentWidget(tabescolha);
    // isHidden() tells whether the widget itself was hidden, whatever the state of its parent.
    // Without the keypad the form gives up 250 pixels, for instance 520 down to 270; m_encolhida
    // makes this happen once, or each new show would cut another 250.
    if (tecladovirtual->isHidden() && !m_encolhida) {
        m_encolhida = true;
        setMinimumHeight(0);
        resize(width(), height() - alturateclado);
    }
    raise();
    activateWindow();
    if (tamanhodocampo > 0) {
        // The initial text is already in the edit at this point, and QLineEdit cuts it to the new
        // limit.
        ttexto->setMaxLength(tamanhodocampo);
        estreitatexto();
    }
    if (!ttexto->isHidden())
        ttexto->setFocus();
    else if (!tvalor->isHidden())
        tvalor->setFocus();
}

// A field that takes a few characters (an item number, a document) is drawn only as wide as
// they need, in the middle of the page, so the operator sees at once how much it holds.
void Tfpega::estreitatexto()
{
    const QFontMetrics medida(ttexto->font());
    // One font height is added for frame and padding: with a W of 30 pixels and a height of 40, a
    // 3-character field is 3 * 30 + 40 = 130 wide.
    const int largura =
        medida.horizontalAdvance(QString(tamanhodocampo, QLatin1Char('W'))) + medida.height();
    const QMargins margens = tabescolha->layout()->contentsMargins();
    if (largura >= tabescolha->width() - margens.left() - margens.right()) return;
    ttexto->setFixedWidth(largura);
    campos->setAlignment(ttexto, Qt::AlignHCenter);
    tabescolha->layout()->activate();
}

void Tfpega::bsimClick()
{
    // A zero writes nothing, so resultado keeps what it held, empty on a new form. The text is
    // written last and prevails over a number; blanks alone count as nothing typed, but any other
    // text is returned with its blanks.
    if (!tvalor->value().isZero()) resultado = tvalor->value().format(tvalor->decimais(), false);
    if (!ttexto->text().trimmed().isEmpty()) resultado = ttexto->text();
    accept();
}

void Tfpega::bnaoClick()
{
    resultado = QStringLiteral("CANCELA");
    reject();
}

void Tfpega::gradeEnter()
{
    if (!sqlconsulta.active() || sqlconsulta.isEmpty()) return;
    tcodforma = sqlconsulta.fieldByName("codigo").asInteger();
    accept();
}

void Tfpega::gradeEsc()
{
    tcodforma = 0;
    reject();
}

void Tfpega::keyPressEvent(QKeyEvent *e)
{
    const bool lista = paginas->currentWidget() == tabformadepagamento;
    switch (e->key()) {
    case Qt::Key_Escape:
        // QDialog would answer Escape with a plain reject(), leaving resultado without the cancel
        // word.
        if (!lista) bnaoClick();
        return; // the list answers its own keys
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Dropped here because QDialog would use Enter to press a default button; the edits
        // confirm through eventFilter.
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

bool Tfpega::eventFilter(QObject *objeto, QEvent *evento)
{
    const bool edit = objeto == ttexto || objeto == tvalor;
    if (edit && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            mensagemteclado("Confirme", "Tecle enter");
            bsimClick();
            return true;
        }
    } else if (edit && evento->type() == QEvent::FocusOut && isVisible() &&
               static_cast<QFocusEvent *>(evento)->reason() == Qt::TabFocusReason) {
        // Leaving an edit forward with Tab confirms as Enter does; Shift+Tab or a click elsewhere
        // does not. The isVisible() test keeps focus changes of a hidden form from confirming.
        mensagemteclado("Confirme", "Tecle enter");
        bsimClick();
    }
    return QDialog::eventFilter(objeto, evento);
}

void digitavalor(const QString &titulo,
                 const QString &tipo,
                 bool teclado,
                 QString &saida,
                 const QString &inicial,
                 int decimais,
                 int tamanho,
                 const QString &legenda)
{
    const QString t = tipo.toUpper();
    descartateclas();
    auto form = std::make_unique<Tfpega>();
    fpega = form.get();
    form->titulo->setText(titulo);
    if (!legenda.isEmpty()) form->setWindowTitle(legenda);
    try {
        if (t == "VALOR" || t == "INTEIRO") {
            form->tvalor->show();
            // More than 255 decimals raises before the form is shown; after the warning saida ends
            // up empty, or "0" for INTEIRO.
            if (decimais > 255)
                throw std::out_of_range("número de casas decimais fora do limite: " +
                                        std::to_string(decimais));
            // The edit gets at most 4 decimals: 2 stays 2, 6 becomes 4. Zero leaves the edit's own
            // setting, except for INTEIRO, which forces none whatever was asked.
            if (decimais > 0) form->tvalor->setDecimais(std::min(decimais, 4));
            if (t == "INTEIRO") form->tvalor->setDecimais(0);
        } else {
            form->ttexto->show();
            if (t == "SENHA") form->ttexto->setEchoMode(QLineEdit::Password);
        }
        if (teclado) {
            form->tecladovirtual->show();
            if (t == "INTEIRO") form->tecladovirtual->setLayoutTeclado(QStringLiteral("NumPad"));
        }
        if (tamanho > 0) form->tamanhodocampo = tamanho;
        if (!inicial.isEmpty()) form->ttexto->setText(inicial);
        mostramodal(*form);
    } catch (const std::exception &e) {
        aviso("Erro ao carregar captura de dado: " + textoerro(e));
    }
    // A cancel is not affected, since resultado then holds CANCELA.
    if (t == "INTEIRO" && form->resultado.trimmed().isEmpty())
        form->resultado = QStringLiteral("0");
    saida = form->resultado;
    // The form dies on return, so the global is cleared once the answer has been copied.
    fpega = nullptr;
}
