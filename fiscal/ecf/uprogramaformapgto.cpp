/*
 * Asks the operator for a payment method and programs it into the fiscal printer, as a new one or
 * as the reversal of an existing one. The Tipo radio buttons decide which fields count:
 * RGTipoClick shows or hides the reversal group, and BtOkClick reads the same choice again when it
 * builds the command. The command goes to geral->ecf, then verificaestadoecf leaves its verdict in
 * the shared retornoecf, which picks the closing message. Confirming never closes the dialog; Esc
 * and the exit button do.
 */
#include "uprogramaformapgto.h"

#include "core/erros.h"
#include "core/layout.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/ugeral.h"
#include "rotinasecf.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The dialog built last, or null once that one is destroyed; it does not own the dialog.
TFProgramaFormaPgto *FProgramaFormaPgto = nullptr;

TFProgramaFormaPgto::TFProgramaFormaPgto(QWidget *parent)
    : QDialog(parent)
{
    FProgramaFormaPgto = this;
    setObjectName(QStringLiteral("FProgramaFormaPgto"));
    setWindowTitle(QStringLiteral("Programa Forma de Pagamentos"));
    // reject() also deletes the dialog under this attribute, so a pointer kept elsewhere dangles
    // after Esc.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *raiz = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    EDescricao = new QLineEdit(this);
    form->addRow(QStringLiteral("Descrição"), EDescricao);
    raiz->addLayout(form);
    // Radio buttons exclude each other within one parent, so each pair needs its own group box to
    // be chosen independently.
    auto *vincular = new QGroupBox(QStringLiteral("Permite Vincular"), this);
    auto *lv = new QHBoxLayout(vincular);
    lv->addWidget(RGVincularSim = new QRadioButton(QStringLiteral("Sim"), vincular));
    lv->addWidget(RGVincularNao = new QRadioButton(QStringLiteral("Não"), vincular));
    RGVincularSim->setChecked(true);
    raiz->addWidget(vincular);
    auto *tipo = new QGroupBox(QStringLiteral("Tipo"), this);
    auto *lt = new QHBoxLayout(tipo);
    lt->addWidget(RGTipoNovo = new QRadioButton(QStringLiteral("Novo"), tipo));
    lt->addWidget(RGTipoEstorno = new QRadioButton(QStringLiteral("Estorno"), tipo));
    RGTipoNovo->setChecked(true);
    raiz->addWidget(tipo);
    GEstorno = new QGroupBox(QStringLiteral("Estorna Forma de Pagamento"), this);
    auto *le = new QFormLayout(GEstorno);
    le->addRow(QStringLiteral("Forma de Origem:"), EFormaOrigem = new QLineEdit(GEstorno));
    le->addRow(QStringLiteral("Nova Forma:"), ENovaForma = new QLineEdit(GEstorno));
    GEstorno->hide();
    raiz->addWidget(GEstorno);
    auto *botoes = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("Confirmar"), this);
    auto *sair = new QPushButton(QStringLiteral("Esc - Sair"), this);
    botoes->addWidget(ok);
    botoes->addWidget(sair);
    raiz->addLayout(botoes);
    // Connecting one button of the pair is enough, as either choice toggles it; connected after
    // setChecked, so the group's first state comes from the hide() above.
    connect(RGTipoNovo, &QRadioButton::toggled, this, &TFProgramaFormaPgto::RGTipoClick);
    connect(ok, &QPushButton::clicked, this, &TFProgramaFormaPgto::BtOkClick);
    connect(sair, &QPushButton::clicked, this, &QDialog::reject);
    centralizaform(*this);
}

TFProgramaFormaPgto::~TFProgramaFormaPgto()
{
    // A second dialog may have taken the pointer over, and destroying the first must not clear it.
    if (FProgramaFormaPgto == this) FProgramaFormaPgto = nullptr;
}

void TFProgramaFormaPgto::RGTipoClick()
{
    if (RGTipoNovo->isChecked()) {
        GEstorno->hide();
        return;
    }
    GEstorno->show();
    EFormaOrigem->setFocus();
}

void TFProgramaFormaPgto::BtOkClick()
{
    QString r;
    pergunta({},
             "Tem Certeza que Deseja Programar a nova forma de pagamento: " + EDescricao->text() +
                 " ?",
             1, r);
    if (r != QLatin1String("SIM")) return;
    QString descricao = EDescricao->text(), posicao;
    const bool vinculado = RGVincularSim->isChecked();
    // A reversal from "Cheque" to "Cartao" sends "Cartao" as descricao and "Cheque" as posicao;
    // for a new method posicao stays empty.
    if (RGTipoEstorno->isChecked()) {
        posicao = EFormaOrigem->text();
        descricao = ENovaForma->text();
    }
    try {
        geral->ecf->ProgramaFormaPagamento(descricao, vinculado, posicao);
    } catch (const std::exception &e) {
        // a printer that refuses (or none at all) must not take the menu down with it
        gravalog("ProgramaFormaPagamento: " + textoerro(e));
        erro(QStringLiteral("Não foi possível efetuar esta operação"));
        return;
    }
    QString estado;
    // Must run before retornoecf is read: it gives 1 for "LIVRE" or "VENDA", while "PAGAMENTO",
    // for instance, gives 0 and the error message. It may itself ask the operator about a pending
    // Z reduction.
    verificaestadoecf(estado);
    if (retornoecf == 1)
        mensagem(QStringLiteral("Informação"),
                 QStringLiteral("Programação somente terá efeito após uma redução Z"),
                 QStringLiteral("SUCESSO"));
    else
        erro(QStringLiteral("Não foi possível efetuar esta operação"));
}

void TFProgramaFormaPgto::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    // The base class still has to see the other keys, since it makes Enter press the default
    // button.
    QDialog::keyPressEvent(e);
}
