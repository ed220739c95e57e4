#include "updv3.h"

#include "core/dialogos.h"
#include "core/dispositivos.h"
#include "core/erros.h"
#include "core/layout.h"
#include "core/mensagens.h"
#include "core/rotinas.h"
#include "core/u_valida.h"
#include "core/ugeral.h"
#include "core/widgets/evnumedit.h"
#include "core/widgets/speedbutton.h"
#include "dialogosvenda.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>

Tfpdv3 *fpdv3 = nullptr;

namespace {

const Money percentualmaximo = Money(99);
const Money valormaximo = Money::fromRaw(999999999900); // 99.999.999,99
// No discount goes past this share of the sale, whoever releases it.
const Money tetodesconto = Money(98);

TEvNumEdit *campovalor(QWidget *pai)
{
    auto *e = new TEvNumEdit(pai);
    e->setFont(fontetela(30, true));
    e->setMinimumHeight(58);
    e->setDecimais(2);
    e->limpa();
    return e;
}

// Whether the amount goes past that percentage of the base. Compared on the amounts, exactly:
// the percentage of a large sale kept to four decimals would let a cent over the limit pass.
bool passade(Money valor, Money percentual, Money base)
{
    using Largo = __int128;
    return Largo(valor.raw()) * 100 * Money::Scale > Largo(percentual.raw()) * base.raw();
}

QLabel *rotulo(QWidget *pai, const QString &texto)
{
    auto *l = new QLabel(texto, pai);
    l->setFont(fontetela(20, true));
    return l;
}

} // namespace

Tfpdv3::Tfpdv3(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fpdv3"));
    setWindowTitle(QStringLiteral("Desconto/Acréscimo"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 8);
    raiz->setSpacing(10);
    titulo = barratitulo(corpo, QStringLiteral("Desconto na venda"));
    raiz->addWidget(titulo);

    auto *campos = new QGridLayout;
    campos->setContentsMargins(24, 8, 24, 4);
    campos->setHorizontalSpacing(16);
    campos->setVerticalSpacing(12);
    tpercentual = campovalor(corpo);
    tdesconto = campovalor(corpo);
    auto *lpercentual = rotulo(corpo, QStringLiteral("&Percentual (%)"));
    auto *lvalor = rotulo(corpo, QStringLiteral("&Valor (R$)"));
    lpercentual->setBuddy(tpercentual);
    lvalor->setBuddy(tdesconto);
    campos->addWidget(lpercentual, 0, 0);
    campos->addWidget(tpercentual, 0, 1);
    campos->addWidget(lvalor, 1, 0);
    campos->addWidget(tdesconto, 1, 1);
    campos->setColumnStretch(1, 1);
    raiz->addLayout(campos);
    raiz->addStretch(1);

    auto *botoes = new QHBoxLayout;
    botoes->setContentsMargins(24, 0, 24, 0);
    botoes->setSpacing(12);
    botoes->addWidget(painelbotao(corpo, visual::cinza, bsai, QStringLiteral("Voltar")), 1);
    botoes->addWidget(painelbotao(corpo, visual::verde, bconfirma, QStringLiteral("&Confirma")), 1);
    raiz->addLayout(botoes);
    raiz->addWidget(dicateclas(corpo, QStringLiteral("Enter confirma  ·  Esc volta")));
    setTabOrder(tpercentual, tdesconto);

    limitavalor(*tpercentual, percentualmaximo);
    limitavalor(*tdesconto, valormaximo);
    connect(bconfirma, &QPushButton::clicked, this, &Tfpdv3::bconfirmaClick);
    connect(bsai, &QPushButton::clicked, this, &Tfpdv3::bsaiClick);
    tpercentual->installEventFilter(this);
    tdesconto->installEventFilter(this);

    resize(560, 400);
    ajustaescala(*this);
    centralizaform(*this);
}

Tfpdv3::~Tfpdv3()
{
    if (fpdv3 == this) fpdv3 = nullptr;
}

bool Tfpdv3::acrescimo() const
{
    return tipoacredes == "ACRESCIMO";
}

void Tfpdv3::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    FormShow();
}

void Tfpdv3::FormShow()
{
    if (acrescimo()) {
        titulo->setText(QStringLiteral("Acréscimo na venda"));
        mensagemteclado("Acréscimo na venda", "Digite o percentual de acréscimo");
    } else {
        titulo->setText(QStringLiteral("Desconto na venda"));
        mensagemteclado("Desconto na venda", "Digite o percentual de desconto");
    }
    raise();
    activateWindow();
    if (tpercentual->isEnabled()) tpercentual->setFocus();
}

void Tfpdv3::calculaper()
{
    const Money percentual = tpercentual->value();
    if (percentual <= Money()) return;
    tdesconto->setValue(trunca(2, percentual * totalcalculo / Money(100)));
}

void Tfpdv3::limpacampos()
{
    tpercentual->limpa();
    tdesconto->limpa();
    tpercentual->setFocus();
}

void Tfpdv3::bconfirmaClick()
{
    // Leaving the amount confirms, and every box of the confirmation moves the focus: one
    // confirmation at a time.
    if (m_confirmando) return;
    m_confirmando = true;
    confirmavalor();
    m_confirmando = false;
}

void Tfpdv3::confirmavalor()
{
    const Money valor = tdesconto->value();
    if (valor.isZero()) {
        done(QDialog::Rejected);
        return;
    }
    // A sale whose items all refuse a discount has no base to take a share of.
    if (!acrescimo() && totalcalculo <= Money()) {
        erro("Desconto não pode ser maior ou igual que o total a pagar");
        limpacampos();
        return;
    }
    const Money percentual = valor * Money(100) / totalcalculo;
    QString liberacao;
    if (!acrescimo()) {
        // A limit that could not be read is no absence of one: the manager releases.
        QString falha;
        const std::optional<Money> limite = limitedescontovendedor(venda.tvendedor, falha);
        if ((!limite || (*limite > Money() && passade(valor, *limite, totalcalculo))) &&
            !liberagerente(valor, percentual, limite, falha, liberacao)) {
            limpacampos();
            return;
        }
    }
    if (!acrescimo() && passade(valor, tetodesconto, totalcalculo)) {
        erro("Desconto máximo não pode passar de 98%");
        limpacampos();
        return;
    }
    if (!acrescimo() && totalcalculo <= valor) {
        erro("Desconto não pode ser maior ou igual que o total a pagar");
        limpacampos();
        return;
    }
    if (acrescimo() && venda.tsubtotal <= valor) {
        erro("Acréscimo não pode ser maior ou igual que o total a pagar");
        limpacampos();
        return;
    }
    const QString pergunta =
        (acrescimo() ? "Confirma o Acréscimo de: " : "Confirma o desconto de: ") +
        valor.toString() + " ?";
    if (tdesconto->isEnabled() && !confirma(pergunta, 310)) {
        limpacampos();
        return;
    }
    if (acrescimo()) {
        venda.tacrescimo = valor;
    } else {
        venda.tdesconto = valor;
        // The audit text speaks of the discount the sale keeps: a release the operator then
        // gave up, or a later discount within the seller's limit, leaves no claim behind.
        if (geral) geral->textodescontomaximo = liberacao;
    }
    done(QDialog::Accepted);
}

std::optional<Money> limitedescontovendedor(int vendedor, QString &falha)
{
    if (!geral) {
        falha = QStringLiteral("Sistema ainda está carregando");
        return std::nullopt;
    }
    try {
        Dataset d(&geral->conexao, QStringLiteral("sqlvendedor"));
        d.open("select coalesce(desconto_autorizado,0) as descontomaximo from vendedor "
               "where codigo=" +
               QString::number(vendedor));
        // a seller the table does not hold has no limit of his own
        if (d.isEmpty()) return Money();
        return d.fieldByName("descontomaximo").asMoney();
    } catch (const std::exception &e) {
        falha = textoerro(e);
        return std::nullopt;
    }
}

bool descontopermitido(Money valor, Money limite, Money base)
{
    return valor < base && !passade(valor, tetodesconto, base) &&
           (limite <= Money() || !passade(valor, limite, base));
}

bool Tfpdv3::liberagerente(Money valor,
                           Money percentual,
                           std::optional<Money> limite,
                           const QString &falha,
                           QString &liberacao)
{
    const QString pergunta =
        limite ? "Desconto máximo permitido é de: " + limite->toString() +
                     "% e você está aplicando um desconto de: " + formatogeral(percentual) + "%"
               : "Não foi possível ler o desconto máximo permitido ao vendedor: " + falha;
    if (!confirma(pergunta + "\rDeseja pedir a liberação do Gerente?", 310)) return false;
    if (!validagerente(QStringLiteral("desconto acima do limite do vendedor"))) {
        erro(operacaonaovalidada());
        return false;
    }
    Money limitegerente;
    try {
        limitegerente = geral->sqldiversos.fieldByName("descontoautorizado").asMoney();
    } catch (const std::exception &) {
        limitegerente = Money();
    }
    if (passade(valor, limitegerente, totalcalculo)) {
        erro("Operação não validada! O limite máximo de desconto para o usuário "
             "Gerente/Executivo é de " +
             formatogeral(limitegerente) + "%");
        return false;
    }
    liberacao = (limite ? "Desconto máximo permitido é de: " + limite->toString() + "%"
                        : QStringLiteral("Desconto máximo permitido não lido")) +
                " e foi aplicado um desconto de: " + percentual.toString() +
                "%  autorizado por: " + esquerda(geral->autorizadopor, 15);
    return true;
}

void Tfpdv3::bsaiClick()
{
    done(QDialog::Rejected);
}

void Tfpdv3::reject()
{
    // Esc is taken when it comes up; the window's own close writes nothing either.
    done(QDialog::Rejected);
}

void Tfpdv3::done(int resultado)
{
    if (fpdv3 == this) fpdv3 = nullptr;
    QDialog::done(resultado);
}

void Tfpdv3::keyPressEvent(QKeyEvent *e)
{
    // Enter and Esc act when they come up; going down they must not reach the dialog's
    // default handling, which would close it at once.
    if (enter(e->key()) || e->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(e);
}

void Tfpdv3::keyReleaseEvent(QKeyEvent *e)
{
    if (!teclasolta(e->key())) QDialog::keyReleaseEvent(e);
}

bool Tfpdv3::teclasolta(int tecla)
{
    if (tecla == Qt::Key_Escape) {
        tpercentual->limpa();
        tdesconto->limpa();
        done(QDialog::Rejected);
        return true;
    }
    // With the fixed percentage of a payment method both edits are locked: Enter confirms.
    if (enter(tecla) && !tdesconto->isEnabled()) {
        bconfirmaClick();
        return true;
    }
    return false;
}

bool Tfpdv3::eventFilter(QObject *objeto, QEvent *evento)
{
    // The keys coming up reach the form first, whichever edit has the focus.
    if (evento->type() == QEvent::KeyRelease && teclasolta(static_cast<QKeyEvent *>(evento)->key()))
        return true;
    if (evento->type() == QEvent::KeyPress && enter(static_cast<QKeyEvent *>(evento)->key())) {
        if (objeto == tpercentual) {
            calculaper();
            tdesconto->setFocus();
            return true;
        }
        if (objeto == tdesconto) {
            bconfirmaClick();
            return true;
        }
    }
    if (saidadocampo(*evento) && isVisible()) {
        if (objeto == tpercentual) calculaper();
        if (objeto == tdesconto) bconfirmaClick();
    }
    return QDialog::eventFilter(objeto, evento);
}
