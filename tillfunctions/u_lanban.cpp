/*
 * Edits the bank and cash entries of lanbanco: starts, finds, saves and deletes one entry at a
 * time, and writes a transfer between accounts as two entries in one go. The fields double as
 * working state: leaving one looks its code up, the cost centre decides debit or credit, and
 * gravadados builds its SQL from what the form holds at that moment. Each search sets movimentacao
 * before showing its window, and FormActivate then reads retornoconsulta and uses that tag to pick
 * the field to fill. The flags fechando and salvando keep focus changes from starting a save while
 * the form closes or already saves.
 */
#include "u_lanban.h"

#include "campos.h"
#include "lancamentos.h"
#include "ucaixa.h"
#include "uplanoc1.h"

#include "core/cadastro.h"
#include "core/dataset.h"
#include "core/dialogos.h"
#include "core/erros.h"
#include "core/gravacao.h"
#include "core/layout.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/numeracao.h"
#include "core/parametros.h"
#include "core/paths.h"
#include "core/rotinas.h"
#include "core/sistema.h"
#include "core/sqltext.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "core/widgets/evcheckbox.h"
#include "core/widgets/evdateedit.h"
#include "core/widgets/evnumedit.h"
#include "core/widgets/speedbutton.h"
#include "platform/disco/arquivointeiro.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QScreen>
#include <QTabWidget>

using namespace lancamentos;

// Points at the newest form, set by the constructor and cleared by the destructor; code that uses
// it must allow for null.
Tflanban *flanban = nullptr;

namespace {

// Both paths are relative and go through caminho() before reaching the disk. The letterhead is
// read or opened for editing; the receipt file is written anew at each printing.
const QString timbre = QStringLiteral("\\duvela\\timbre.rtf");
const QString recibo = QStringLiteral("\\duvela\\recibo.rtf");

// The "..." caption is set first, so the button still shows something when iconebusca() has no
// icon to give.
TSpeedButton *lupa(QWidget *pai)
{
    auto *b = new TSpeedButton(QStringLiteral("..."), pai);
    if (const QIcon icone = iconebusca(); !icone.isNull()) b->setIcon(icone);
    b->setFlat(true);
    return b;
}

} // namespace

// The widgets must exist before scaling and placing, so montatela runs first. A failure in
// building is reported to the operator instead of leaving the constructor as an exception.
Tflanban::Tflanban(QWidget *parent)
    : QDialog(parent)
{
    flanban = this;
    setObjectName(QStringLiteral("flanban"));
    setWindowTitle(QStringLiteral("Lançamentos bancários/caixa"));
    // Closing destroys the form, so it has to be created with new, and no pointer to it may be
    // used after close().
    setAttribute(Qt::WA_DeleteOnClose);
    try {
        montatela();
        ajustaescala(*this);
        // the till's smallest screen takes the whole form
        const QScreen *tela = screen();
        // Centring is the fallback: it happens when no screen is known or when maximizaem1024
        // declines to take the whole screen.
        if (!tela || !maximizaem1024(*this, tela->geometry())) centralizaform(*this);
    } catch (const std::exception &e) {
        erro("Erro ao criar formulário: " + textoerro(e));
    }
    // Runs at every opening on this database type, and the second statement is tried only when the
    // first is refused. The width of 20 equals the limit given to TDOCUMENTO in montatela.
    if (geral && geral->tipobancodedados == 1 &&
        !gravabanco(QStringLiteral("alter table lanbanco alter documento type varchar(20)")))
        // The other dialect's form; refused where the column is that wide already.
        (void)gravabanco(QStringLiteral("alter table lanbanco modify (documento varchar(20))"));
    // The receipt buttons stay out of sight until mostraccusto reads a cost centre whose
    // imprimerecibo is SIM.
    painelrecibo->hide();
}

Tflanban::~Tflanban()
{
    // A second form may have taken the pointer over in the meantime; clearing it without this test
    // would lose that newer form.
    if (flanban == this) flanban = nullptr;
}

// Builds the widgets first and makes the connections last, since connect needs the finished
// objects. The input names follow the lanbanco columns with a leading t, and helpers such as
// montacomando get just the table name and the form, so treat an object name as part of the link
// to the table and not as a label.
void Tflanban::montatela()
{
    resize(980, 640);
    // The body is the form's first widget, which the saved row passes over.
    auto *corpo = new QFrame(this);
    auto *fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    fora->addWidget(corpo);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 8);
    auto *cima = new QHBoxLayout;
    cima->addWidget(barratitulo(corpo, QStringLiteral("Lançamentos bancários/caixa")), 1);
    bpesquisar = lupa(corpo);
    bpesquisar->setToolTip(QStringLiteral("Pesquisar registros"));
    cima->addWidget(bpesquisar);
    raiz->addLayout(cima);

    auto *g = new QGridLayout;
    g->setContentsMargins(16, 8, 16, 8);
    TCODIGO = campocodigo(corpo, QStringLiteral("TCODIGO"), 10);
    // The code is not typed: it comes from the generator in binsereClick or from a row that was
    // loaded.
    TCODIGO->setEnabled(false);
    tbanco = campocodigo(corpo, QStringLiteral("tbanco"), 5);
    p1 = lupa(corpo);
    lbanco = new QLabel(corpo);
    saldo = new QLineEdit(corpo);
    saldo->setObjectName(QStringLiteral("saldo"));
    saldo->setReadOnly(true);
    TDOCUMENTO = campotexto(corpo, QStringLiteral("TDOCUMENTO"), 20);
    maiusculas(TDOCUMENTO);
    THISTORICO = campotexto(corpo, QStringLiteral("THISTORICO"), 60);
    maiusculas(THISTORICO);
    tcompetencia = campotexto(corpo, QStringLiteral("tcompetencia"), 7);
    // Checks the shape only, with each part optional so that partial typing is accepted: "05/2024"
    // and "052024" both fit, and so does an empty text.
    tcompetencia->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral(R"(\d{0,2}/?\d{0,4})")), tcompetencia));
    TDT_LANCAMENTO = new TEvDateEdit(corpo);
    TDT_LANCAMENTO->setObjectName(QStringLiteral("TDT_LANCAMENTO"));
    TNOME_PORTADOR = campotexto(corpo, QStringLiteral("TNOME_PORTADOR"), 50);
    maiusculas(TNOME_PORTADOR);
    g->addWidget(new QLabel(QStringLiteral("Código"), corpo), 0, 0);
    g->addWidget(TCODIGO, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Código do Banco"), corpo), 1, 0);
    g->addWidget(tbanco, 1, 1);
    g->addWidget(p1, 1, 2);
    g->addWidget(lbanco, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Saldo"), corpo), 1, 4);
    g->addWidget(saldo, 1, 5);
    g->addWidget(new QLabel(QStringLiteral("Nr.Documento"), corpo), 2, 0);
    g->addWidget(TDOCUMENTO, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("Histórico"), corpo), 2, 2);
    g->addWidget(THISTORICO, 2, 3, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Competência"), corpo), 3, 0);
    g->addWidget(tcompetencia, 3, 1);
    g->addWidget(new QLabel(QStringLiteral("Dt.Lançto"), corpo), 3, 2);
    g->addWidget(TDT_LANCAMENTO, 3, 3);
    g->addWidget(new QLabel(QStringLiteral("Portador"), corpo), 4, 0);
    g->addWidget(TNOME_PORTADOR, 4, 1, 1, 5);
    raiz->addLayout(g);

    paginas = new QTabWidget(corpo);
    // Created without a parent; addTab further down hands the page to paginas, which then owns it.
    // The description page is handled the same way.
    auto *valores = new QWidget;
    auto *gv = new QGridLayout(valores);
    int l = 0;
    // Adds one lookup row: label, code, search button and a name label spanning three columns. The
    // members are passed as references to pointers because the lambda creates the widgets and
    // stores them there. It also advances l, so after the four calls the next free row is 4.
    const auto consulta = [&](const QString &rotulo, TEvNumEdit *&campo, const QString &nome,
                              int tamanho, TSpeedButton *&botao, QLabel *&nomecampo) {
        campo = campocodigo(valores, nome, tamanho);
        botao = lupa(valores);
        nomecampo = new QLabel(valores);
        gv->addWidget(new QLabel(rotulo, valores), l, 0);
        gv->addWidget(campo, l, 1);
        gv->addWidget(botao, l, 2);
        gv->addWidget(nomecampo, l, 3, 1, 3);
        ++l;
    };
    consulta(QStringLiteral("Centro de custo"), tccusto, QStringLiteral("tccusto"), 5, bccusto,
             lccusto);
    consulta(QStringLiteral("Plano de contas"), tplanoconta, QStringLiteral("tplanoconta"), 5,
             bplano, lplano);
    consulta(QStringLiteral("Produto"), tcodigoproduto, QStringLiteral("tcodigoproduto"), 7,
             bprodutos, lproduto);
    consulta(QStringLiteral("Grupo de conta"), tgrupoconta, QStringLiteral("tgrupoconta"), 5, p2,
             lgrupo);
    TDEBITO_CREDITO = new QComboBox(valores);
    TDEBITO_CREDITO->setObjectName(QStringLiteral("TDEBITO_CREDITO"));
    TDEBITO_CREDITO->addItems({QStringLiteral("DEBITO"), QStringLiteral("CREDITO")});
    TDT_VENCIMENTO = new TEvDateEdit(valores);
    TDT_VENCIMENTO->setObjectName(QStringLiteral("TDT_VENCIMENTO"));
    tdtcompetencia = new TEvDateEdit(valores);
    tdtcompetencia->setObjectName(QStringLiteral("tdtcompetencia"));
    TVALOR = camponumero(valores, QStringLiteral("TVALOR"), 2);
    // Negative amounts can be entered and saved, as bsalvaClick refuses only zero; atusaldo shows
    // no balance preview for them.
    TVALOR->setPermiteNegativo(true);
    lsaldoatualizado = new QLabel(QStringLiteral("saldo atualizado"), valores);
    vsaldoatualizado = new QLabel(valores);
    gv->addWidget(new QLabel(QStringLiteral("Débito/Crédito"), valores), l, 0);
    gv->addWidget(TDEBITO_CREDITO, l, 1);
    gv->addWidget(new QLabel(QStringLiteral("Dt.Vencto"), valores), l, 2);
    gv->addWidget(TDT_VENCIMENTO, l, 3);
    gv->addWidget(new QLabel(QStringLiteral("Dt.Competência"), valores), l, 4);
    // The l++ belongs to the last widget of the row. A widget added to this row after it would
    // land one row lower.
    gv->addWidget(tdtcompetencia, l++, 5);
    gv->addWidget(new QLabel(QStringLiteral("Valor do Documento"), valores), l, 0);
    gv->addWidget(TVALOR, l, 1);
    gv->addWidget(lsaldoatualizado, l, 2);
    gv->addWidget(vsaldoatualizado, l++, 3);
    entrecontas = new TEvCheckBox(QStringLiteral("Entre contas ?"), valores);
    entrecontas->setObjectName(QStringLiteral("entrecontas"));
    gv->addWidget(entrecontas, l++, 0, 1, 2);
    paineltransferencia = new QFrame(valores);
    auto *lt = new QGridLayout(paineltransferencia);
    contadestino = new QComboBox(paineltransferencia);
    contadestino->setObjectName(QStringLiteral("contadestino"));
    ccustodestino = new QComboBox(paineltransferencia);
    ccustodestino->setObjectName(QStringLiteral("ccustodestino"));
    lsaldodestino = new QLabel(QStringLiteral("saldo atualizado"), paineltransferencia);
    vsaldodestino = new QLabel(paineltransferencia);
    lt->addWidget(new QLabel(QStringLiteral("Conta destino"), paineltransferencia), 0, 0);
    lt->addWidget(contadestino, 0, 1);
    lt->addWidget(new QLabel(QStringLiteral("Centro de custo destino"), paineltransferencia), 1, 0);
    lt->addWidget(ccustodestino, 1, 1);
    lt->addWidget(lsaldodestino, 2, 0);
    lt->addWidget(vsaldodestino, 2, 1);
    paineltransferencia->hide();
    gv->addWidget(paineltransferencia, l++, 0, 1, 6);
    paginas->addTab(valores, QStringLiteral("Valores/Centro de custo"));
    auto *descricao = new QWidget;
    auto *ld = new QVBoxLayout(descricao);
    tdescricaocompleta = new QPlainTextEdit(descricao);
    tdescricaocompleta->setObjectName(QStringLiteral("tdescricaocompleta"));
    ld->addWidget(tdescricaocompleta);
    paginas->addTab(descricao, QStringLiteral("Descrição completa"));
    raiz->addWidget(paginas, 1);

    // Kept with the row, never shown.
    tusuario = campotexto(corpo, QStringLiteral("tusuario"), 15);
    tcodcontasapagar = campocodigo(corpo, QStringLiteral("tcodcontasapagar"), 10);
    tcodcontasareceber = campocodigo(corpo, QStringLiteral("tcodcontasareceber"), 10);
    tsaldo_anterior = camponumero(corpo, QStringLiteral("tsaldo_anterior"), 4);
    tsaldo_atual = camponumero(corpo, QStringLiteral("tsaldo_atual"), 4);
    for (QWidget *w : std::initializer_list<QWidget *>{
             tusuario, tcodcontasapagar, tcodcontasareceber, tsaldo_anterior, tsaldo_atual})
        w->hide();
    // An account can be overdrawn, so the balances kept with the row must be able to go below
    // zero.
    for (TEvNumEdit *e : {tsaldo_anterior, tsaldo_atual})
        e->setPermiteNegativo(true);

    auto *botoes = new QHBoxLayout;
    botoes->setContentsMargins(16, 0, 16, 0);
    painelrecibo = new QFrame(corpo);
    auto *lr = new QHBoxLayout(painelrecibo);
    lr->setContentsMargins(0, 0, 0, 0);
    // painelbotao creates the button and hands it back through the member passed to it, so
    // bimprime and the others are usable only after these calls, which is why the connects follow.
    lr->addWidget(
        painelbotao(painelrecibo, visual::azul, bimprime, QStringLiteral("Im&prime Recibo")));
    lr->addWidget(
        painelbotao(painelrecibo, visual::azul, bcabecalho, QStringLiteral("&Cabeçalho E Rodapé")));
    botoes->addWidget(painelrecibo);
    botoes->addWidget(painelbotao(corpo, visual::azul, binsere, QStringLiteral("&Inserir")));
    botoes->addWidget(painelbotao(corpo, visual::verde, bsalva, QStringLiteral("&Salvar")));
    botoes->addWidget(painelbotao(corpo, visual::cinza, bexclui, QStringLiteral("&Excluir")));
    botoes->addWidget(painelbotao(corpo, visual::cinza, bsai, QStringLiteral("Voltar")));
    raiz->addLayout(botoes);

    connect(bpesquisar, &QPushButton::clicked, this, &Tflanban::pesquisa);
    connect(p1, &QPushButton::clicked, this, &Tflanban::consultabancos);
    connect(bccusto, &QPushButton::clicked, this, &Tflanban::consultaccusto);
    connect(bplano, &QPushButton::clicked, this, &Tflanban::consultaplano);
    connect(bprodutos, &QPushButton::clicked, this, &Tflanban::consultaprodutos);
    connect(p2, &QPushButton::clicked, this, &Tflanban::consultagrupos);
    connect(binsere, &QPushButton::clicked, this, &Tflanban::binsereClick);
    connect(bsalva, &QPushButton::clicked, this, &Tflanban::bsalvaClick);
    connect(bexclui, &QPushButton::clicked, this, &Tflanban::bexcluiClick);
    connect(bimprime, &QPushButton::clicked, this, &Tflanban::bimprimeClick);
    connect(bcabecalho, &QPushButton::clicked, this, &Tflanban::bcabecalhoClick);
    connect(bsai, &QPushButton::clicked, this, &QWidget::close);
    // textEdited reacts to the operator's typing but not to a text set by code, so code that fills
    // a field itself, as FormActivate does, has to call the lookup too.
    connect(tbanco, &QLineEdit::textEdited, this, &Tflanban::mostrabanco);
    connect(tbanco, &QLineEdit::editingFinished, this, &Tflanban::mostrabanco);
    connect(tplanoconta, &QLineEdit::textEdited, this, &Tflanban::mostraplano);
    connect(tplanoconta, &QLineEdit::editingFinished, this, &Tflanban::mostraplano);
    connect(tgrupoconta, &QLineEdit::textEdited, this, &Tflanban::mostragrupo);
    connect(tgrupoconta, &QLineEdit::editingFinished, this, &Tflanban::mostragrupo);
    connect(tcodigoproduto, &QLineEdit::textEdited, this, &Tflanban::mostraproduto);
    connect(tcodigoproduto, &QLineEdit::editingFinished, this, &Tflanban::mostraproduto);
    // The cost centre is looked up only when the field is finished, not at each keystroke, because
    // the lookup also changes the entry's type, reloads a list and may fill in the history.
    connect(tccusto, &QLineEdit::editingFinished, this, &Tflanban::saiccusto);
    connect(TVALOR, &QLineEdit::textEdited, this, &Tflanban::atusaldo);
    connect(TVALOR, &QLineEdit::editingFinished, this, &Tflanban::saivalor);
    connect(contadestino, &QComboBox::currentIndexChanged, this, &Tflanban::atusaldo);
    connect(TDT_LANCAMENTO, &QLineEdit::editingFinished, this, &Tflanban::saidatalancamento);
    // editingFinished comes both on Enter and on loss of focus. Only after Enter does the field
    // still have the focus, so Enter jumps to the cost centre while Tab or a click goes where the
    // operator sent it.
    connect(TNOME_PORTADOR, &QLineEdit::editingFinished, tccusto, [this] {
        if (TNOME_PORTADOR->hasFocus()) tccusto->setFocus();
    });
    // Fires for setChecked in code as well, so unticking the box during a save hides the panel and
    // moves the focus to TVALOR; the salvando flag keeps that move from starting another save.
    connect(entrecontas, &QCheckBox::toggled, this, [this](bool marcado) {
        paineltransferencia->setVisible(marcado);
        TVALOR->setFocus();
    });
    // A combo box has no editingFinished signal, so leaving this last field of a transfer is
    // caught as a focus event in eventFilter.
    ccustodestino->installEventFilter(this);
    configurabotoes(*this);
}

// Show events can come again, for instance when a minimised window is restored. The flag limits
// FormShow to the first one; otherwise a restore with vemdabaixa at 6 would start a new entry over
// the one being typed.
void Tflanban::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (mostrado) return;
    mostrado = true;
    FormShow();
}

// F2 is handled before teclaconsulta sees the key, so it opens the search from whichever field
// passes the key on to the form. QDialog receives only what teclaconsulta declines.
void Tflanban::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F2) {
        pesquisa();
        return;
    }
    if (!teclaconsulta(*this, e, {tdescricaocompleta})) QDialog::keyPressEvent(e);
}

void Tflanban::keyReleaseEvent(QKeyEvent *e)
{
    if (!escfecha(*this, e)) QDialog::keyReleaseEvent(e);
}

// fechando has to be set before anything else, because closing takes the focus away and that
// triggers the leave handlers. saiccusto, saivalor, saidatalancamento and eventFilter all test it.
// The two datasets belong to geral and outlive the form, so they are closed here.
void Tflanban::closeEvent(QCloseEvent *e)
{
    // Leaving a field on the way out writes nothing.
    fechando = true;
    try {
        geral->clilanbanco.close();
        geral->clientbancos.close();
    } catch (const std::exception &x) {
        erro("Erro ao fechar " + textoerro(x));
    }
    QDialog::closeEvent(e);
}

bool Tflanban::eventFilter(QObject *objeto, QEvent *evento)
{
    // Opening the list to choose again, or another window taking the screen, is not leaving
    // the field: only that saves the transfer
    if (objeto == ccustodestino && evento->type() == QEvent::FocusOut && !fechando) {
        // The cast holds because the event type was tested just above. A Tab or a click elsewhere
        // saves; opening the popup or switching to another window does not.
        const Qt::FocusReason razao = static_cast<QFocusEvent *>(evento)->reason();
        if (razao != Qt::PopupFocusReason && razao != Qt::ActiveWindowFocusReason) bsalvaClick();
    }
    // The event is passed on in every case, so the combo box still handles its own loss of focus
    // after a save.
    return QDialog::eventFilter(objeto, evento);
}

// Runs at the first showing and again from FormActivate after an entry is loaded. It empties
// retornoconsulta, so a caller that still needs the search result must have copied it first.
void Tflanban::FormShow()
{
    paginas->setCurrentIndex(0);
    geral->clientbancos.close();
    retornoconsulta.clear();
    // The payment just recorded in the cash movements window
    if (vemdabaixa == 6) {
        // The new entry has to be started before the payment is copied in, because starting one
        // empties the fields.
        binsereClick();
        // The cash window is normally the parent; the global pointer serves when the form was
        // opened from elsewhere. With neither, the entry simply starts blank.
        Tfcaixa *caixa = qobject_cast<Tfcaixa *>(parentWidget());
        if (!caixa) caixa = fcaixa;
        if (caixa) {
            TVALOR->setValue(caixa->tpagamentos->value());
            TDOCUMENTO->setText(caixa->tcodigo->text());
            THISTORICO->setText(caixa->thistorico->text());
        }
    }
    // The three permissions cover insert, save and delete; searching has its own, tested in
    // pesquisa. saivalor looks at bsalva's enabled state, so withholding the save permission also
    // stops the save on leaving the amount.
    binsere->setEnabled(parametroligado(geral->clientparam, QStringLiteral("ACESSO32_1")));
    bsalva->setEnabled(parametroligado(geral->clientparam, QStringLiteral("ACESSO32_2")));
    bexclui->setEnabled(parametroligado(geral->clientparam, QStringLiteral("ACESSO32_3")));
}

// Fills a list with "code - name" items from the first two columns of the query, in that order. An
// error is shown and leaves the list with what had been added so far.
void Tflanban::carregalista(QComboBox *lista, const QString &sql, const QString &mensagem)
{
    lista->clear();
    try {
        Dataset d(&geral->conexao, QStringLiteral("lista"));
        d.open(sql);
        // A combo box selects the first item it receives, so a blank one goes in first; otherwise
        // the first account or centre would count as chosen. It carries no code, and bsalvaClick
        // recognises it by its empty trimmed text.
        lista->addItem(QStringLiteral("  "));
        // the item shows four characters of the code and carries the whole code
        for (d.first(); !d.eof(); d.next())
            lista->addItem(d.field(0).asString().leftJustified(4, u' ', true) + " - " +
                               d.field(1).asString(),
                           d.field(0).asInteger());
    } catch (const std::exception &e) {
        erro(mensagem + textoerro(e));
    }
}

// Prefers the code stored with the item, because the text may be cut: code 12345 reads "1234 -
// ..." but its data is 12345. The blank item and an empty list have no data, and their text
// converts to 0, which callers take as no choice.
int Tflanban::codigolista(const QComboBox *lista)
{
    const QVariant codigo = lista->currentData();
    return codigo.isValid() ? codigo.toInt() : lista->currentText().left(4).trimmed().toInt();
}

// Starts a new entry: resets the fields, draws a code, sets today's dates and reloads the
// destination accounts. Nothing is written until bsalvaClick.
void Tflanban::binsereClick()
{
    painelrecibo->hide();
    lsaldoatualizado->hide();
    vsaldoatualizado->hide();
    try {
        estadocampos(QStringLiteral("H"), *this);
        estadocampos(QStringLiteral("L"), *this);
        lccusto->clear();
        // Must follow the two estadocampos passes, which act on the whole form. The date opens
        // again in mostrabanco if the account allows it.
        TCODIGO->setEnabled(false);
        TDT_LANCAMENTO->setEnabled(false);
        // Marks an insertion in progress; mostrabanco unlocks the entry date only while this is
        // "I".
        movbanco = QStringLiteral("I");
        tbanco->setFocus();
        // The code is drawn when the entry starts, not when it is saved. gravadados can then tell
        // a new entry from a recorded one by whether lanbanco already has the code.
        cod = Pgenerator(QStringLiteral("GEN_LANBANCO_ID"), QStringLiteral("codigo"));
        TCODIGO->setValue(cod);
        TDT_LANCAMENTO->setDate(geral->datahoje);
        tdtcompetencia->setDate(geral->datahoje);
        tcompetencia->setText(geral->datahoje.toString(QStringLiteral("MM/yyyy")));
        saldo->clear();
    } catch (const std::exception &) {
        erro(QStringLiteral("Erro ao incluir registro."));
    }
    // Reloaded for each new entry, since saving a transfer empties this list. Filling it changes
    // the current item and so runs atusaldo, which stops at the blank item without a query.
    carregalista(contadestino, QStringLiteral("Select codigo,nome from bancos"),
                 QStringLiteral("Erro ao carregar bancos: "));
}

// Looks up the account's name and balance and keeps the balance in saldobanco for atusaldo.
// Returns true only when the account was read, and gravadados relies on that to give up a transfer
// whose destination is gone. A zero code just puts the cursor back, with no message.
bool Tflanban::mostrabanco()
{
    const int codigo = tbanco->inteiro();
    if (codigo == 0) {
        tbanco->setFocus();
        return false;
    }
    // Cleared before the query, so that a failed lookup does not leave the previous account's name
    // beside the new code.
    lbanco->clear();
    try {
        Dataset &b = geral->clientbancos;
        b.open("Select nome,saldo,permitealterardata from bancos where codigo=" +
               QString::number(codigo));
        if (b.isEmpty()) {
            erro(QStringLiteral("Banco não encontrado"));
            tbanco->limpa();
            tbanco->setFocus();
            return false;
        }
        lbanco->setText(b.fieldByName("nome").asString());
        saldobanco = b.fieldByName("saldo").asMoney();
        if (!b.fieldByName("saldo").isNull()) saldo->setText(saldobanco.format(2, false));
        // Two conditions must hold for the date to be editable: a new entry is in progress and the
        // account has permitealterardata at SIM. Changing to another account locks the field again
        // if that one does not allow it.
        TDT_LANCAMENTO->setEnabled(movbanco == QLatin1String("I") &&
                                   b.fieldByName("permitealterardata").asString().trimmed() ==
                                       QLatin1String("SIM"));
        return true;
    } catch (const std::exception &e) {
        erro("Erro ao consultar banco: " + textoerro(e));
        return false;
    }
}

// More than a name lookup: the centre sets debit or credit, decides which centres a transfer may
// go to, and shows or hides the receipt buttons. It must therefore run before anything reads
// TDEBITO_CREDITO. Returns true only when the centre was read.
bool Tflanban::mostraccusto()
{
    const int codigo = tccusto->inteiro();
    if (codigo == 0) {
        tccusto->setFocus();
        return false;
    }
    try {
        Dataset &c = geral->clientccusto;
        c.open("Select historico,despesa_receita,imprimerecibo from ccusto where codigo=" +
               QString::number(codigo));
        if (c.isEmpty()) {
            erro(QStringLiteral("Centro de custo não encontrado"));
            tccusto->setFocus();
            return false;
        }
        lccusto->setText(c.fieldByName("HISTORICO").asString());
        // The type of an entry follows its cost centre
        const bool receita =
            c.fieldByName("DESPESA_RECEITA").asString() == QLatin1String("RECEITA");
        // RECEITA gives CREDITO; any other content gives DEBITO. The combo box is then locked so
        // that the type cannot drift from the centre. With a RECEITA centre the list below offers
        // DESPESA centres, and the second entry of a transfer comes out as DEBITO.
        TDEBITO_CREDITO->setCurrentText(receita ? QStringLiteral("CREDITO")
                                                : QStringLiteral("DEBITO"));
        TDEBITO_CREDITO->setEnabled(false);
        // A transfer goes to a centre of the opposite kind
        carregalista(ccustodestino,
                     "Select codigo,historico from ccusto where despesa_receita=" +
                         quoted(receita ? QStringLiteral("DESPESA") : QStringLiteral("RECEITA")) +
                         " and categoria=" + quoted(QStringLiteral("A")),
                     QStringLiteral("Erro ao carregar centros de custo: "));
        painelrecibo->setVisible(c.fieldByName("imprimerecibo").asString() == QLatin1String("SIM"));
        return true;
    } catch (const std::exception &e) {
        erro("Erro ao consultar centro de custo: " + textoerro(e));
        return false;
    }
}

// The lookup comes first because the steps after it use its results: the centre's name becomes the
// history if none was typed, and the preview depends on the debit or credit just set.
void Tflanban::saiccusto()
{
    if (fechando) return;
    mostraccusto();
    if (THISTORICO->text().trimmed().isEmpty()) THISTORICO->setText(lccusto->text());
    atusaldo();
}

// The chart account is optional, so zero only clears the name. An unknown code is reported, wiped
// and the cursor returned, so it does not stay in the field to be saved.
void Tflanban::mostraplano()
{
    lplano->clear();
    const int codigo = tplanoconta->inteiro();
    if (codigo == 0) return;
    try {
        Dataset d(&geral->conexao, QStringLiteral("planoc"));
        d.open("select descricao from planoc where codigo=" + QString::number(codigo));
        if (d.isEmpty()) {
            erro(QStringLiteral("Plano de contas não foi encontrado"));
            tplanoconta->limpa();
            tplanoconta->setFocus();
            return;
        }
        lplano->setText(d.fieldByName("descricao").asString());
    } catch (const std::exception &e) {
        erro("Erro ao consultar plano de contas: " + textoerro(e));
    }
}

// Also optional. Unlike the chart account, an unknown group code stays in the field for the
// operator to correct.
void Tflanban::mostragrupo()
{
    lgrupo->clear();
    const int codigo = tgrupoconta->inteiro();
    if (codigo == 0) return;
    try {
        Dataset &g = geral->clientgruposc;
        g.open("Select codigo,nome from gruposc where codigo=" + QString::number(codigo));
        if (g.isEmpty()) {
            erro(QStringLiteral("Grupo de Conta não existe"));
            tgrupoconta->setFocus();
            return;
        }
        lgrupo->setText(g.fieldByName("NOME").asString());
        lgrupo->setEnabled(false);
    } catch (const std::exception &e) {
        erro("Erro ao consultar grupo de conta: " + textoerro(e));
    }
}

// Zero or less means an entry without a product and is passed over without a message.
void Tflanban::mostraproduto()
{
    const int codigo = tcodigoproduto->inteiro();
    if (codigo <= 0) return;
    try {
        Dataset d(&geral->conexao, QStringLiteral("produto"));
        d.open("Select descricao from produtos where codigo=" + quoted(QString::number(codigo)));
        if (d.isEmpty()) {
            erro(QStringLiteral("Produto não encontrado"));
            tcodigoproduto->setFocus();
            return;
        }
        lproduto->setText(d.fieldByName("DESCRICAO").asString());
    } catch (const std::exception &e) {
        erro("Erro ao consultar produto: " + textoerro(e));
    }
}

// Shows what the balances would become, without writing anything. All four labels are hidden
// first, so each early return leaves out exactly the part that could not be worked out. It uses
// the balance kept by the last mostrabanco, whereas gravadados asks for the balance again.
void Tflanban::atusaldo()
{
    for (QLabel *l : {lsaldoatualizado, vsaldoatualizado, lsaldodestino, vsaldodestino})
        l->hide();
    const Money valor = TVALOR->value();
    if (valor <= Money()) return;
    const QString tipo = TDEBITO_CREDITO->currentText();
    const auto mostra = [](QLabel *rotulo, QLabel *valor, Money saldo) {
        valor->setText(saldo.toString());
        valor->setStyleSheet(saldo < Money() ? QStringLiteral("color: red")
                                             : QStringLiteral("color: blue"));
        rotulo->show();
        valor->show();
    };
    mostra(lsaldoatualizado, vsaldoatualizado, saldoapos(saldobanco, tipo, valor));
    // The destination moves the other way; a preview that cannot be read is left out
    try {
        const int destino = codigolista(contadestino);
        // The blank item gives 0: no destination has been chosen, and only the first account's
        // preview is shown.
        if (destino <= 0) return;
        Dataset d(&geral->conexao, QStringLiteral("destino"));
        d.open("select saldo from bancos where codigo=" + QString::number(destino));
        if (d.isEmpty()) return;
        const Money s = d.fieldByName("saldo").asMoney();
        // With 50.00 in the destination and an amount of 30.00, a CREDITO entry previews 20.00
        // there and a DEBITO entry 80.00. A result below zero is shown in red, zero itself in
        // blue.
        mostra(lsaldodestino, vsaldodestino,
               tipo == QLatin1String("CREDITO") ? s - valor : s + valor);
    } catch (const std::exception &) {
    }
}

// Leaving the amount is what saves an ordinary entry. A transfer still needs its destination, so
// the cursor moves there and eventFilter saves later. The guard matters because the save itself
// shows a question and moves the focus, which would bring this handler back in.
void Tflanban::saivalor()
{
    if (fechando || salvando) return;
    atusaldo();
    TVALOR->setValue(arredondamoeda(TVALOR->value()));
    if (!entrecontas->isChecked() && bsalva->isEnabled())
        bsalvaClick();
    else if (entrecontas->isChecked())
        contadestino->setFocus();
}

// A locked date is not examined. Today is accepted, any later day is refused, and a refused date
// is emptied so that bsalvaClick cannot take it by accident. "Today" is geral->datahoje, the same
// day binsereClick fills in.
void Tflanban::saidatalancamento()
{
    if (fechando || !TDT_LANCAMENTO->isEnabled()) return;
    if (!TDT_LANCAMENTO->temData()) {
        erro(QStringLiteral("Data não pode ser vazia"));
        TDT_LANCAMENTO->setDate({});
        TDT_LANCAMENTO->setFocus();
    } else if (TDT_LANCAMENTO->date() > geral->datahoje) {
        erro(QStringLiteral("Data não pode ser maior que hoje"));
        TDT_LANCAMENTO->setDate({});
        TDT_LANCAMENTO->setFocus();
    }
}

// Checks the entry, asks for confirmation and hands over to gravadados. It can be reached from the
// button, from leaving the amount and from leaving the destination centre, hence the guard against
// a second run inside the first.
void Tflanban::bsalvaClick()
{
    if (salvando) return;
    salvando = true;
    // Lowers the flag on every way out, including the many early returns; left raised, it would
    // block all later saves.
    const auto fim = qScopeGuard([this] { salvando = false; });
    tusuario->setText(geral->usua);
    THISTORICO->setText(THISTORICO->text().left(60));
    TNOME_PORTADOR->setText(TNOME_PORTADOR->text().left(50));
    // Returns nothing, which lets each check refuse and leave in one statement. The focus is
    // tested for because the date and the amount may be locked, and the code check passes no field
    // at all.
    const auto recusa = [](const QString &mensagem, QWidget *foco) {
        erro(mensagem);
        if (foco && foco->isEnabled()) foco->setFocus();
    };
    if (!TDT_LANCAMENTO->temData()) return recusa(QStringLiteral("Data Inválida"), TDT_LANCAMENTO);
    // Zero means no code was drawn or loaded, so there is no entry to save yet.
    if (TCODIGO->inteiro() == 0)
        return recusa(QStringLiteral("Erro ao gerar código do registro! Tente novamente."),
                      nullptr);
    if (tccusto->inteiro() == 0)
        return recusa(QStringLiteral("Centro de custo é obrigatório"), tccusto);
    if (tbanco->inteiro() == 0) return recusa(QStringLiteral("Informe o código do banco"), tbanco);
    if (entrecontas->isChecked()) {
        if (contadestino->currentText().trimmed().isEmpty())
            return recusa(QStringLiteral("Informe a conta destino"), contadestino);
        // Source and destination must differ. gravadados also depends on this: it reads the
        // destination's balance before the first entry is written, which is right only if that
        // entry leaves it alone.
        if (codigolista(contadestino) == tbanco->inteiro())
            return recusa(QStringLiteral("Informe uma conta destino diferente da atual"),
                          contadestino);
        if (ccustodestino->currentText().trimmed().isEmpty())
            return recusa(QStringLiteral("Informe o centro de custo da conta destino"),
                          ccustodestino);
    }
    // Zero is refused, but a negative amount passes.
    if (TVALOR->isZero()) return recusa(QStringLiteral("Valor inválido"), TVALOR);
    if (TDEBITO_CREDITO->currentText().trimmed().isEmpty())
        return recusa(QStringLiteral("Débito ou Crédito? "), TDEBITO_CREDITO);
    if (!japerguntou && confirma(QStringLiteral("Confirma a Gravação deste registro ?"), 310)) {
        gravadados();
        estadocampos(QStringLiteral("D"), *this);
        entrecontas->setChecked(false);
        paineltransferencia->hide();
        japerguntou = false;
        movimentacao = QStringLiteral(" ");
    } else {
        // After a "no" the typed values stay and the cursor returns to the first field.
        tbanco->setFocus();
    }
    movbanco.clear();
    // A form opened for a payment serves one entry and closes after either answer. A failed check
    // returns earlier and keeps it open for correction.
    if (vemdabaixa == 6) close();
}

// Writes what the form holds. A code already in lanbanco becomes an update; otherwise the insert
// and all its effects on balance and product, plus the second entry of a transfer, are collected
// and sent together.
bool Tflanban::gravadados()
{
    try {
        TVALOR->setValue(arredondamoeda(TVALOR->value()));
        TCODIGO->setEnabled(false);
        const int codigo = TCODIGO->inteiro();
        const int banco = tbanco->inteiro();
        // The namespace is needed: inside the class the plain name means the member, which holds
        // the balance from the last lookup and may be out of date by now.
        const Money anterior = lancamentos::saldobanco(banco);
        Dataset existe(&geral->conexao, QStringLiteral("lanbanco"));
        existe.open("Select codigo,valor from lanbanco where codigo=" + QString::number(codigo));
        if (!existe.isEmpty()) {
            // A recorded entry is rewritten; its balances and product stay as they were
            QString sets;
            // Mode 2 yields the list for an update's "set"; mode 1, used further down, yields the
            // columns and values of an insert.
            montacomando(QStringLiteral("LANBANCO"), *this, sets, 2);
            if (!gravabanco("update lanbanco set " + sets +
                            " where codigo=" + QString::number(codigo)))
                erro("Erro ao gravar lançamento bancário: " + ultimafalhagravacao());
            return true;
        }
        const int codigoproduto = tcodigoproduto->inteiro();
        std::optional<Produto> produto;
        // Left empty when there is no product code or none is found; efeitosinsercao receives it
        // in that state.
        if (codigoproduto > 0) produto = leproduto(codigoproduto);
        const Money valor = TVALOR->value();
        QString colunas;
        // Reads the fields as they are now, so this statement must be built before the transfer
        // branch overwrites the form with the second entry.
        montacomando(QStringLiteral("LANBANCO"), *this, colunas, 1);
        // The text from montacomando lacks the closing parenthesis, which is added here and again
        // for the second entry.
        const QString primeira = "insert into lanbanco" + colunas + ")";
        QStringList seguintes = efeitosinsercao(
            codigo, banco, anterior, saldoapos(anterior, TDEBITO_CREDITO->currentText(), valor),
            codigoproduto, produto, valor);
        if (entrecontas->isChecked()) {
            // The transfer's second entry: the destination, the centre of the opposite kind,
            // the first entry's centre as its history, written with the first.
            japerguntou = true;
            movimentacao = QStringLiteral(" ");
            movbanco.clear();
            // Both codes and the centre's name are taken before the lookups below: mostraccusto
            // reloads the list of destination centres and replaces the name in lccusto.
            const int destino = codigolista(contadestino);
            const int ccdestino = codigolista(ccustodestino);
            const QString nomeccusto = lccusto->text();
            // The second entry is a row of its own and needs its own code. It also goes into
            // TCODIGO, because montacomando reads it from the form.
            cod = Pgenerator(QStringLiteral("GEN_LANBANCO_ID"), QStringLiteral("codigo"));
            TCODIGO->setValue(cod);
            // a destination gone since the lists were filled: neither entry is written
            tbanco->setValue(destino);
            if (!mostrabanco()) return false;
            tccusto->setValue(ccdestino);
            // Besides checking the centre, this flips the type: a first entry of DEBITO came from
            // a centre that is not RECEITA, its list offers RECEITA centres, and so the second
            // entry becomes CREDITO. The saldoapos call below reads that new type.
            if (!mostraccusto()) return false;
            THISTORICO->setText(nomeccusto);
            TVALOR->setValue(valor);
            contadestino->clear();
            ccustodestino->clear();
            entrecontas->setChecked(false);
            atusaldo();
            const int banco2 = tbanco->inteiro();
            // Nothing has been written yet at this point; the figure is still right because the
            // first entry touches a different account.
            const Money anterior2 = lancamentos::saldobanco(banco2);
            montacomando(QStringLiteral("LANBANCO"), *this, colunas, 1);
            seguintes << "insert into lanbanco" + colunas + ")";
            seguintes << efeitosinsercao(
                cod, banco2, anterior2, saldoapos(anterior2, TDEBITO_CREDITO->currentText(), valor),
                codigoproduto, produto, valor);
        }
        // Either all statements take effect or none, so a transfer cannot end up with one side
        // only. On failure the log gets the full list with the database's message, while the
        // operator sees just the first statement.
        if (!gravabancojunto(primeira, seguintes)) {
            const QString tudo = (QStringList{primeira} + seguintes).join(QStringLiteral(";\r\n"));
            gravalog(tudo + " " + ultimafalhagravacao());
            erro("Ocorreu um erro na gravação deste registro: " + primeira);
            return false;
        }
        return true;
    } catch (const std::exception &e) {
        erro("Erro ao gravar lançamento bancário: " + textoerro(e));
        return false;
    }
}

// Deletes the entry shown, along with its effects, and then brings the form back in line with the
// open result of the last search.
void Tflanban::bexcluiClick()
{
    const int codigo = TCODIGO->inteiro();
    if (codigo == 0) {
        erro(QStringLiteral("Código inválido, favor selecionar um registro para exclusão"));
        return;
    }
    if (confirmaapaga(QStringLiteral("Confirma a Exclusão deste registro ?"))) {
        bool existia = false;
        try {
            Dataset d(&geral->conexao, QStringLiteral("lanbanco"));
            d.open("select codigo from lanbanco where codigo=" + QString::number(codigo));
            // If this read fails, existia stays false and the deletion is refused below, just as
            // for a row that is no longer there.
            existia = !d.isEmpty();
        } catch (const std::exception &) {
        }
        // The entry goes with what it did: the account's chain (recomputed by the database's
        // own trigger on Firebird) and the product's cost, in one transaction.
        QStringList seguintes;
        try {
            // The recalculation starts at the date of the deleted entry and is placed after the
            // delete, so it works without the row.
            if (geral->tipobancodedados == 2)
                seguintes << "select consertasaldobanco(" + QString::number(tbanco->inteiro()) +
                                 ",cast(" + quoted(databanco(TDT_LANCAMENTO->date())) +
                                 " as date))";
            const int codigoproduto = tcodigoproduto->inteiro();
            // An entry without a product, or with one no longer on file, adds no cost statement
            // and can still be deleted.
            if (codigoproduto > 0)
                if (auto produto = leproduto(codigoproduto))
                    seguintes << atualizacaoproduto(codigoproduto, *produto, TVALOR->value(), true);
        } catch (const std::exception &e) {
            // Stops before anything is deleted, since the follow-up statements could not be
            // prepared.
            erro(textoerro(e));
            return;
        }
        // The row test comes first, so when it fails no statement is sent at all.
        if (!existia ||
            !gravabancojunto("delete from lanbanco where codigo=" + QString::number(codigo),
                             seguintes)) {
            erro(
                QStringLiteral("Erro ao apagar o Registro, talvez o registro já tenha sido apagado "
                               "ou não foi selecionado"));
            return;
        }
        // The action stands without it: a trail line refused is in the error log.
        (void)gravaauditoria("APAGOU LANC.BANCARIO CODIGO: " + QString::number(codigo) +
                             " DOCTO: " + TDOCUMENTO->text().trimmed() + " VR: " + TVALOR->text() +
                             " HISTÓRICO:" + THISTORICO->text());
    }
    // Also reached after a "no": the fields are emptied and filled again from the search result,
    // if one is open. The audit line above takes its text from the fields and so has to come
    // before this.
    if (geral->clilanbanco.active()) acaotabela(geral->clilanbanco, QStringLiteral("REFRESH"));
    estadocampos(QStringLiteral("L"), *this);
    if (geral->clilanbanco.active()) atualizaform(geral->clilanbanco, *this, 3);
    // A code of zero means no row was loaded back, so the fields are put into the same state as
    // after a save.
    if (TCODIGO->inteiro() == 0) estadocampos(QStringLiteral("D"), *this);
    movbanco.clear();
}

// Shows how all the searches work: set the opening query, the base query and the movimentacao tag,
// show the window, then call FormActivate to take the result. The tag must be set beforehand,
// since it alone tells FormActivate which search has ended.
void Tflanban::pesquisa()
{
    if (!parametroligado(geral->clientparam, QStringLiteral("ACESSO32_4"))) {
        erro(QStringLiteral("Você não tem permissão para consultar"));
        return;
    }
    try {
        const QString base = QStringLiteral(
            "select codigo,historico,banco,valor,debito_credito,documento,dt_lancamento,"
            "NOME_PORTADOR,CCUSTO,CODIGOPRODUTO,grupoconta,nome_portador FROM lanbanco");
        // The window opens on a query limited to a single fixed code, while instrucaobase carries
        // the same select without a condition.
        instrucaoconsulta = base + " WHERE CODIGO=123211232";
        instrucaobase = base;
        movimentacao = QStringLiteral("CONSULTA_LANBANCO");
        mostraconsulta();
    } catch (const std::exception &) {
        erro(QStringLiteral("Erro ao tentar exibir o formulário!"));
        return;
    }
    FormActivate();
}

// Opening and base query are the same here, so the account list starts without any condition.
void Tflanban::consultabancos()
{
    try {
        instrucaoconsulta = QStringLiteral("select codigo,nome,banco,agencia FROM BANCOS");
        instrucaobase = instrucaoconsulta;
        movimentacao = QStringLiteral("CONSULTA_BANCOS");
        mostraconsulta();
    } catch (const std::exception &) {
        erro(QStringLiteral("Erro ao tentar exibir o formulário de Categorias!!"));
        return;
    }
    FormActivate();
}

void Tflanban::consultaccusto()
{
    try {
        // Removes a tree browser left from an earlier search before creating another; deleting a
        // null pointer does nothing. controle and consulta are set on the new one before it is
        // shown.
        delete fplanoc1;
        auto *f = new Tfplanoc1(this);
        f->controle = QStringLiteral("CCUSTO");
        f->consulta = true;
        movimentacao = QStringLiteral("CONSULTA_CCUSTO");
        mostramodal(*f);
    } catch (const std::exception &) {
        erro(QStringLiteral("Erro ao tentar exibir consulta de centro de custo!"));
        return;
    }
    FormActivate();
}

void Tflanban::consultaplano()
{
    try {
        delete fplanoc1;
        auto *f = new Tfplanoc1(this);
        f->controle = QStringLiteral("PLANO");
        f->consulta = true;
        // The tag here is plain "PLANO", without the prefix the other searches use, and
        // FormActivate compares against exactly that text.
        movimentacao = QStringLiteral("PLANO");
        mostramodal(*f);
    } catch (const std::exception &) {
        erro(QStringLiteral("Erro ao tentar exibir consulta !"));
        return;
    }
    FormActivate();
}

// Opens with codigo=0 as the condition and leaves the unrestricted select in instrucaobase. Both
// list the same columns and should be changed together.
void Tflanban::consultaprodutos()
{
    try {
        instrucaoconsulta = QStringLiteral(
            "select codigo,descricao,prvenda,marca,codigo_barra,APLICACAO,grupo,subgrupo,"
            "produto_servico,nr_fabricante,icms_saida,tributacao_ecf FROM produtos WHERE codigo=0");
        instrucaobase = QStringLiteral(
            "select codigo,descricao,prvenda,marca,codigo_barra,APLICACAO,grupo,subgrupo,"
            "produto_servico,nr_fabricante,icms_saida,tributacao_ecf from produtos");
        movimentacao = QStringLiteral("CONSULTA_PRODUTOS");
        mostraconsulta();
    } catch (const std::exception &) {
        erro(QStringLiteral("Erro ao tentar exibir o formulário de Produtos!!"));
        return;
    }
    FormActivate();
}

void Tflanban::consultagrupos()
{
    try {
        instrucaoconsulta = QStringLiteral("select * FROM GRUPOSC order by nome");
        instrucaobase = QStringLiteral("select * FROM GRUPOSC");
        movimentacao = QStringLiteral("CONSULTA_GRUPOSC");
        mostraconsulta();
    } catch (const std::exception &) {
        erro(QStringLiteral("Erro ao tentar exibir o formulário !!"));
        return;
    }
    FormActivate();
}

// Carries a search result into the form according to movimentacao. The result is copied at the
// start because the entry branch calls FormShow, which empties retornoconsulta.
void Tflanban::FormActivate()
{
    const QString resultado = retornoconsulta.trimmed();
    try {
        // Comes before the test for an empty result, so a group search closed without a choice
        // still writes to the field; for all other searches an empty result changes nothing.
        if (movimentacao == QLatin1String("CONSULTA_GRUPOSC")) {
            tgrupoconta->setValue(Money::fromText(resultado));
            mostragrupo();
            tgrupoconta->setFocus();
        } else if (resultado.isEmpty()) {
            return;
        } else if (movimentacao == QLatin1String("PLANO")) {
            tplanoconta->setValue(Money::fromText(resultado));
            mostraplano();
        } else if (movimentacao == QLatin1String("CONSULTA_BANCOS")) {
            // The chosen account is read again, and its code is taken over only if it still
            // exists.
            geral->clientbancos.open("select codigo from bancos where codigo=" +
                                     QString::number(resultado.toInt()));
            if (!geral->clientbancos.isEmpty())
                tbanco->setValue(geral->clientbancos.fieldByName("codigo").asMoney());
            mostrabanco();
            tbanco->setFocus();
        } else if (movimentacao == QLatin1String("CONSULTA_CCUSTO")) {
            // Only the code and the focus are set here. The lookup, with its effect on type, lists
            // and history, is left to saiccusto.
            tccusto->setValue(Money::fromText(resultado));
            tccusto->setFocus();
        } else if (movimentacao == QLatin1String("CONSULTA_PRODUTOS")) {
            tcodigoproduto->setValue(Money::fromText(resultado));
            mostraproduto();
            tcodigoproduto->setFocus();
        } else if (movimentacao == QLatin1String("CONSULTA_LANBANCO")) {
            Dataset &l = geral->clilanbanco;
            // The filter is appended as it stands, so it must bring its own "where". It takes
            // precedence over the single code, but only when the search also returned a result,
            // and it is cleared so that the next search does not reuse it.
            if (!filtroconsulta.trimmed().isEmpty())
                l.open("select * from lanbanco " + filtroconsulta);
            else
                l.open("select * from lanbanco where codigo=" + QString::number(resultado.toInt()));
            filtroconsulta.clear();
            estadocampos(QStringLiteral("H"), *this);
            estadocampos(QStringLiteral("L"), *this);
            // Follows the estadocampos passes for the same reason as in binsereClick; the values
            // are loaded after that, since loading first would have them emptied again.
            TCODIGO->setEnabled(false);
            TDT_LANCAMENTO->setEnabled(false);
            carregacampos(l, *this);
            retornoconsulta.clear();
            FormShow();
            // The type, amount and product of a recorded entry stay as they are
            lsaldoatualizado->hide();
            vsaldoatualizado->hide();
            TDEBITO_CREDITO->setEnabled(false);
            TVALOR->setEnabled(false);
            tcodigoproduto->setEnabled(false);
            if (!l.isEmpty()) {
                if (l.fieldByName("planoconta").asInteger() != 0) {
                    tplanoconta->setValue(l.fieldByName("planoconta").asInteger());
                    mostraplano();
                }
                // Sets more than the name: the type, the transfer centres and the receipt buttons
                // follow the centre as it is registered now.
                if (l.fieldByName("ccusto").asInteger() != 0) {
                    tccusto->setValue(l.fieldByName("ccusto").asInteger());
                    mostraccusto();
                }
            }
            mostrabanco();
            tbanco->setFocus();
        }
    } catch (const std::exception &e) {
        erro("Erro ao carregar dados: " + textoerro(e));
    }
}

// Makes a receipt from the fields on screen, saved or not, so changes typed since the last save
// appear on it. Requires the letterhead file and an amount other than zero.
void Tflanban::bimprimeClick()
{
    if (!QFile::exists(caminho(timbre))) {
        erro(QStringLiteral(
            "Não existe o arquivo timbre.rtf, favor criar este arquivo na pasta duvela"));
        return;
    }
    if (TVALOR->isZero()) {
        erro(QStringLiteral("Valor Invalido"));
        return;
    }
    // The letterhead copied, the receipt put at the start of its body, and the
    // document opened in the desktop's word processor for the operator to print
    try {
        QFile origem(caminho(timbre));
        // The text of this exception is not shown; the handler below gives one general message for
        // every failure in here.
        if (!origem.open(QIODevice::ReadOnly)) throw std::runtime_error("timbre.rtf ilegível");
        Recibo r;
        r.documento = TDOCUMENTO->text();
        r.valor = TVALOR->value();
        r.historico = THISTORICO->text();
        r.data = TDT_LANCAMENTO->text();
        r.portador = TNOME_PORTADOR->text();
        r.loja = dadoloja(QStringLiteral("nome"));
        r.cidade = dadoloja(QStringLiteral("cidade"));
        const QByteArray documento = recibortf(origem.readAll(), r);
        // A failed write has its own message and stops here, so an older receipt still on disk is
        // not opened as if it were the new one.
        if (const ResultadoArquivo gravado = gravaarquivo(caminho(recibo), documento); !gravado) {
            erro(gravado.erro);
            return;
        }
        MSWord = caminho(recibo);
        // A refusal to open is turned into an exception to reach the same message as the other
        // failures.
        if (!abrearquivo(caminho(recibo))) throw std::runtime_error("recibo.rtf não abriu");
    } catch (const std::exception &) {
        erro(QStringLiteral("Verifique se o Word está funcionando corretamente"));
    }
}

void Tflanban::bcabecalhoClick()
{
    // the letterhead the receipts are made from, the installation folder's
    if (!QFile::exists(caminho(timbre))) {
        erro(QStringLiteral(
            "Não existe o arquivo timbre.rtf, favor criar este arquivo na pasta duvela"));
        return;
    }
    // Opens the letterhead itself and not a copy, so what the operator saves there appears on
    // every receipt made afterwards.
    abrearquivo(caminho(timbre));
}
