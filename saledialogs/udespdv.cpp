#include "udespdv.h"

#include "core/dialogos.h"
#include "core/dispositivos.h"
#include "core/entrada.h"
#include "core/layout.h"
#include "core/mensagens.h"
#include "core/ugeral.h"
#include "core/widgets/evnumedit.h"
#include "core/widgets/speedbutton.h"
#include "dialogosvenda.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <utility>

Tfdespdv *fdespdv = nullptr;

namespace {

// A discount of a whole price or more would give the item away for nothing (a price of 0
// reads as "no discount typed") or for less than nothing.
const Money percentualmaximo = Money::fromRaw(999900); // 99,99

bool antesproduto()
{
    return geral && geral->antesproduto;
}

} // namespace

Tfdespdv::Tfdespdv(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fdespdv"));
    setWindowTitle(QStringLiteral("Desconto do ítem"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 8);
    raiz->setSpacing(10);
    raiz->addWidget(barratitulo(corpo, QStringLiteral("Desconto do ítem")));

    auto *meio = new QVBoxLayout;
    meio->setContentsMargins(24, 4, 24, 0);
    meio->setSpacing(8);
    Memo1 = new QPlainTextEdit(corpo);
    Memo1->setReadOnly(true);
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->setFont(fontetela(20, true));
    Memo1->setFixedHeight(112);
    Memo1->setFrameShape(QFrame::NoFrame);
    pintafundo(Memo1->viewport(), QColor(0xF1, 0xF3, 0xF4));
    meio->addWidget(Memo1);

    auto *linha = new QHBoxLayout;
    auto *lpercentual = new QLabel(QStringLiteral("&Desconto (%)"), corpo);
    lpercentual->setFont(fontetela(20, true));
    tdesconto = new TEvNumEdit(corpo);
    tdesconto->setFont(fontetela(30, true));
    tdesconto->setMinimumHeight(58);
    tdesconto->limpa();
    lpercentual->setBuddy(tdesconto);
    linha->addWidget(lpercentual);
    linha->addWidget(tdesconto, 1);
    meio->addLayout(linha);
    labeldesconto = new QLabel(corpo);
    labeldesconto->setFont(fontetela(18, true));
    labeldesconto->setStyleSheet(QStringLiteral("color: #B3261E;"));
    labeldesconto->hide();
    meio->addWidget(labeldesconto);
    labelcalculo = new QLabel(corpo);
    labelcalculo->setFont(fontetela(22, true));
    labelcalculo->setStyleSheet(QStringLiteral("color: #0B3D91;"));
    labelcalculo->hide();
    meio->addWidget(labelcalculo);
    raiz->addLayout(meio);
    raiz->addStretch(1);

    auto *botoes = new QHBoxLayout;
    botoes->setContentsMargins(24, 0, 24, 0);
    botoes->addWidget(painelbotao(corpo, visual::verde, bconfirma, QStringLiteral("&Confirma")), 1);
    raiz->addLayout(botoes);
    raiz->addWidget(dicateclas(corpo, QStringLiteral("Enter confirma")));
    limitavalor(*tdesconto, percentualmaximo);
    connect(tdesconto, &QLineEdit::textChanged, this, &Tfdespdv::tdescontoChange);
    connect(bconfirma, &QPushButton::clicked, this, &Tfdespdv::bconfirmaClick);
    tdesconto->installEventFilter(this);

    resize(560, 440);
    ajustaescala(*this);
    centralizaform(*this);
}

Tfdespdv::~Tfdespdv()
{
    if (fdespdv == this) fdespdv = nullptr;
}

void Tfdespdv::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    FormShow();
}

void Tfdespdv::FormShow()
{
    const QString preco = "PREÇO: " + item.tprecovenda.toString();
    Memo1->clear();
    if (!antesproduto() && item.temproduto) {
        Memo1->appendPlainText(item.descricao.trimmed());
        Memo1->appendPlainText("COD: " + item.tcodigo);
        Memo1->appendPlainText(preco);
    } else if (antesproduto()) {
        Memo1->appendPlainText(
            QStringLiteral("Digite o percentual do desconto que será aplicado ao produto"));
    }
    labeldesconto->clear();
    labeldesconto->hide();
    if (!descontomaximopdv.isZero()) {
        labeldesconto->setText("Desconto Máximo: " + descontomaximopdv.toString() + " %");
        labeldesconto->show();
    }
    mensagemteclado(item.descricao.trimmed() + " " + preco, "Digite o percentual de desconto");
    raise();
    activateWindow();
    // The percentage takes the keys at once: the operator types ahead, and a scanner's code
    // must reach it to be refused. What is left of the key that opened the dialog comes here
    // too and does no harm: Ctrl F held types nothing, and only an Enter that went down here
    // confirms.
    tdesconto->setFocus();
}

void Tfdespdv::tdescontoChange()
{
    if (precopdv.isZero()) return;
    const Money percentual = tdesconto->value();
    if (!percentual.isZero()) {
        const Money desconto = percentual * precopdv / Money(100);
        precofinal = precopdv - desconto;
        labelcalculo->setText("Desconto de: " + desconto.toString() + " = " +
                              precofinal.toString());
        labelcalculo->show();
    } else if (precofinal != precopdv) {
        precofinal = precopdv;
        labelcalculo->setText("Sem Desconto: " + precofinal.toString());
        labelcalculo->show();
    }
}

void Tfdespdv::bconfirmaClick()
{
    const Money percentual = tdesconto->value();
    if (descontomaximopdv > Money() && percentual > descontomaximopdv) {
        aviso("Desconto máximo deve ser de: " + formatogeral(descontomaximopdv) + "%");
        tdesconto->setFocus();
        tdesconto->selectAll();
        return;
    }
    if (antesproduto()) percentualdesconto = percentual;
    m_confirmado = true;
    done(QDialog::Accepted);
}

void Tfdespdv::reject()
{
    // No way back: the item keeps its price only through a confirmed 0.
}

void Tfdespdv::closeEvent(QCloseEvent *e)
{
    if (!m_confirmado) e->ignore();
}

void Tfdespdv::done(int resultado)
{
    if (fdespdv == this) fdespdv = nullptr;
    QDialog::done(resultado);
}

void Tfdespdv::keyPressEvent(QKeyEvent *e)
{
    // Enter confirms when it comes up in the percentage; going down it must not reach the
    // dialog's default handling.
    if (enter(e->key()) || e->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(e);
}

bool Tfdespdv::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == tdesconto && evento->type() == QEvent::KeyPress &&
        enter(static_cast<QKeyEvent *>(evento)->key()) &&
        !static_cast<QKeyEvent *>(evento)->isAutoRepeat()) {
        m_enterdesceu = true;
        m_enterdecodigo = tecladerajada();
    }
    if (objeto == tdesconto && evento->type() == QEvent::KeyRelease &&
        enter(static_cast<QKeyEvent *>(evento)->key())) {
        const bool codigo = std::exchange(m_enterdecodigo, false);
        // An Enter that went down elsewhere (it answered a message over the dialog, or opened
        // the dialog) confirms nothing.
        if (!std::exchange(m_enterdesceu, false)) return true;
        if (codigo) {
            // A scanner's code: its digits are no percentage, and its Enter confirms nothing.
            tdesconto->limpa();
            aviso(QStringLiteral("Valor não aceito: um código de barras foi lido no desconto. "
                                 "Digite o percentual novamente"));
            tdesconto->setFocus();
        } else {
            bconfirmaClick();
        }
        return true;
    }
    return QDialog::eventFilter(objeto, evento);
}
