/*
 * Runs the dialog that looks up a customer's cashback or coupon on the platform, spends it on a
 * sale, or signs the customer up. The caller fills the operation, the debit or credit side, the
 * customer and the amounts before showing it; the first show then picks a mode, kept in tescolha.
 * Searching, using and signing up all build a JSON body and go through chama(), which returns the
 * reply's text and leaves its rows in FDMemTable1 for campo() and its relatives to read. What the
 * sale needs afterwards is left in geral, above all statuszulpa, because the dialog's result code
 * alone does not tell success from refusal. Signing up has a fixed order: request the code, type
 * it, then save.
 */
#include "ucashback.h"

#include "core/dialogos.h"
#include "core/documentos.h"
#include "core/erros.h"
#include "core/esperapar.h"
#include "core/gravacao.h"
#include "core/inifile.h"
#include "core/layout.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/parametros.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "core/widgets/speedbutton.h"
#include "entregaszulpa.h"
#include "saledialogs/plataformas.h"
#include "upix.h"
#include "zulpa.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTimer>

Tfcashback *fcashback = nullptr;

namespace {

using json = nlohmann::ordered_json;

const QString semplataforma =
    QStringLiteral("Não achei o zulpa no cadastro de plataformas! Favor faça o cadastro e aumente "
                   "suas vendas com essa estratégia.");

// Reads as off while geral does not exist, so it can be asked without a check at the call.
bool ligado212()
{
    return geral && parametroligado(geral->clientparam3, QStringLiteral("param212"));
}

// The file is read again at each call, so a changed address takes effect without a restart.
// Trimming lets abre() treat an entry of spaces as empty.
QString servico(const char *chave)
{
    return IniFile(QStringLiteral("c:\\duvela\\servicos.ini"))
        .readString(QStringLiteral("SERVICOS"), QLatin1String(chave))
        .trimmed();
}

void abre(const QString &endereco)
{
    if (endereco.isEmpty()) return;
    // The installed opener can only be read by setting another: an empty one goes in, the current
    // one comes back and is put in place again. Without the second call the next link would go to
    // the desktop's browser instead of the hook.
    AbridorEndereco a = defineabridorendereco({});
    defineabridorendereco(a);
    if (a)
        a(QUrl(endereco));
    else
        QDesktopServices::openUrl(QUrl(endereco));
}

QLineEdit *edita(QWidget *pai, bool leitura = false)
{
    auto *e = new QLineEdit(pai);
    e->setReadOnly(leitura);
    return e;
}

} // namespace

Tfcashback::Tfcashback(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fcashback"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(690, 607);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    titulo = barratitulo(this, QStringLiteral("Gerenciamento de cashback e cupom de desconto"));
    raiz->addWidget(titulo);
    Label5 = new QLabel(QStringLiteral("<a href=\"#\">Conheça o zulpa</a>"), this);
    connect(Label5, &QLabel::linkActivated, this, [this] { Label5Click(); });
    raiz->addWidget(Label5);

    auto *campos = new QHBoxLayout;
    ltelefone = new QLabel(QStringLiteral("Telefone móvel com DDD"), this);
    campos->addWidget(ltelefone);
    telefone = edita(this);
    // The two area digits are required by the mask and the nine others are optional. The brackets
    // and the dash stay in text(), so an untouched field is not an empty string; that is why the
    // handlers test the digits from sonumeros() instead.
    telefone->setInputMask(QStringLiteral("\\(99\\)00000-0000;_"));
    campos->addWidget(telefone);
    lcupom = new QLabel(QStringLiteral("Número do cupom"), this);
    campos->addWidget(lcupom);
    ncupom = edita(this);
    ncupom->setMaxLength(25);
    campos->addWidget(ncupom);
    lsaldo = new QLabel(QStringLiteral("Saldo cashback"), this);
    campos->addWidget(lsaldo);
    tsaldo = edita(this, true);
    campos->addWidget(tsaldo);
    raiz->addLayout(campos);

    PageControl1 = new QTabWidget(this);
    // Pages are addressed by position throughout: 0 is the customer, 1 the adhesion, 2 the menu.
    // Adding the tabs in another order would break mostrapagina(), mudapagina() and each test of
    // currentIndex().
    pagina0 = new QWidget;
    auto *l0 = new QVBoxLayout(pagina0);
    tnome = edita(pagina0, true);
    tobservacoes = new QPlainTextEdit(pagina0);
    tobservacoes->setReadOnly(true);
    l0->addWidget(tnome);
    l0->addWidget(tobservacoes);
    pnlvalorabater = new QFrame(pagina0);
    auto *lv = new QHBoxLayout(pnlvalorabater);
    lv->addWidget(new QLabel(QStringLiteral("Valor abatimento"), pnlvalorabater));
    // An amount in centavos, never negative; empty until a value is proposed or typed.
    tvrcashbackusado = new TEvNumEdit(pnlvalorabater);
    tvrcashbackusado->limpa();
    lv->addWidget(tvrcashbackusado);
    pnlvalorabater->hide();
    l0->addWidget(pnlvalorabater);
    pagina1 = new QWidget;
    auto *l1 = new QVBoxLayout(pagina1);
    tnomeaderir = edita(pagina1);
    tnomeaderir->setMaxLength(60);
    l1->addWidget(tnomeaderir);
    l1->addWidget(painelbotao(this, visual::azul, benviarsolicitacao,
                              QStringLiteral("Enviar solicitação")));
    grupovalidacao = new QGroupBox(QStringLiteral("Cod.Validação:"), pagina1);
    auto *lg = new QHBoxLayout(grupovalidacao);
    tcodvalidacao = edita(grupovalidacao);
    tcodvalidacao->setMaxLength(5);
    lg->addWidget(tcodvalidacao);
    // Stays hidden until benviarsolicitacaoClick() has a code to compare with; before that there
    // is nothing useful to type here.
    grupovalidacao->hide();
    l1->addWidget(grupovalidacao);
    pagina2 = new QWidget;
    auto *l2 = new QHBoxLayout(pagina2);
    l2->addWidget(painelbotao(this, visual::verde, bcash, QStringLiteral("CASHBACK")));
    l2->addWidget(painelbotao(this, visual::verde, bcupom, QStringLiteral("CUPOM DE DESCONTO")));
    PageControl1->addTab(pagina0, QStringLiteral("Dados do cliente"));
    PageControl1->addTab(pagina1, QStringLiteral("Aderir ao zulpa"));
    PageControl1->addTab(pagina2, QStringLiteral("Escolha uma opção"));
    PageControl1->setCurrentIndex(2);
    raiz->addWidget(PageControl1, 1);

    // The search, adhesion and use buttons wait for a mode; "Voltar" is always there.
    auto *botoes = new QHBoxLayout;
    pnl_botoes = new QFrame(this);
    auto *modo = new QHBoxLayout(pnl_botoes);
    modo->setContentsMargins(0, 0, 0, 0);
    modo->addWidget(painelbotao(this, visual::azul, bpesquisa, QStringLiteral("Pesquisar")));
    modo->addWidget(painelbotao(this, visual::azul, baderir, QStringLiteral("Aderir ao cashback")));
    modo->addWidget(painelbotao(this, visual::verde, busar, QStringLiteral("Usar cupom/cashback")));
    pnl_botoes->hide();
    botoes->addWidget(pnl_botoes, 1);
    botoes->addWidget(painelbotao(this, visual::cinza, bsai, QStringLiteral("Voltar")));
    raiz->addLayout(botoes);

    connect(bcash, &QPushButton::clicked, this, &Tfcashback::bcashClick);
    connect(bcupom, &QPushButton::clicked, this, &Tfcashback::bcupomClick);
    connect(bpesquisa, &QPushButton::clicked, this, &Tfcashback::bpesquisaClick);
    connect(busar, &QPushButton::clicked, this, &Tfcashback::busarClick);
    connect(baderir, &QPushButton::clicked, this, &Tfcashback::baderirClick);
    connect(benviarsolicitacao, &QPushButton::clicked, this,
            &Tfcashback::benviarsolicitacaoClick);
    connect(bsai, &QPushButton::clicked, this, &Tfcashback::bsaiClick);
    // Connected after the first page has been selected, so building the form does not run
    // mudapagina() on a half-prepared state.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { mudapagina(); });
    // The filter serves two ends: the phone, coupon and balance carry their labels along when
    // shown or hidden, and the phone, coupon, amount and validation code act when the operator
    // leaves them. The balance has no leaving action.
    for (QLineEdit *e : std::initializer_list<QLineEdit *>{telefone, ncupom, tsaldo,
                                                           tvrcashbackusado, tcodvalidacao})
        e->installEventFilter(this);
    // Opened without fields so that the table exists before the first reply. Until then campo()
    // finds no row and gives an empty string, valorcampo() converts that, and idvalido() gives 0.
    FDMemTable1.createDataSet({});
}

Tfcashback::~Tfcashback()
{
    // The global is cleared only if it still points here; destroying an older dialog must not drop
    // the pointer to a newer one.
    if (fcashback == this) fcashback = nullptr;
}

void Tfcashback::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    centralizaform(*this);
    FormShow();
}

void Tfcashback::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        bsaiClick();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool Tfcashback::eventFilter(QObject *objeto, QEvent *evento)
{
    // The phone, the coupon and the balance show and hide with their labels.
    if (evento->type() == QEvent::ShowToParent || evento->type() == QEvent::HideToParent) {
        // These two events come from an explicit show or hide of the field, not from its window or
        // page appearing, so the label follows the decision made for the field itself.
        const bool mostra = evento->type() == QEvent::ShowToParent;
        if (objeto == telefone) ltelefone->setVisible(mostra);
        if (objeto == ncupom) lcupom->setVisible(mostra);
        if (objeto == tsaldo) lsaldo->setVisible(mostra);
    }
    // Only the operator's own leaving counts: a box, a page change or a hidden field moving
    // the focus must not search or post by itself.
    if (evento->type() == QEvent::FocusOut && !m_saindo) {
        const Qt::FocusReason razao = static_cast<QFocusEvent *>(evento)->reason();
        if (razao == Qt::TabFocusReason || razao == Qt::BacktabFocusReason ||
            razao == Qt::MouseFocusReason) {
            // The handlers open boxes and move the focus, which brings further FocusOut events
            // while the first is still being handled. The flag makes those pass unheeded and is
            // restored on every way out, exceptions included.
            const QScopedValueRollback guarda(m_saindo, true);
            if (objeto == telefone) telefoneExit();
            if (objeto == ncupom) ncupomExit();
            if (objeto == tvrcashbackusado) tvrcashbackusadoExit();
            if (objeto == tcodvalidacao) tcodvalidacaoExit();
        }
    }
    // The event goes on to the base filter even after a handler has run, so the field still gets
    // its own FocusOut and repaints without the cursor.
    return QDialog::eventFilter(objeto, evento);
}

void Tfcashback::telefoneExit()
{
    // On the adhesion page the phone is being entered for a new customer, so leaving it leads on
    // to the name instead of searching.
    if (PageControl1->currentIndex() == 1) {
        tnomeaderir->setFocus();
        return;
    }
    const QString digitos = sonumeros(telefone->text());
    // Signing up searches at each leaving, and bpesquisaClick() complains about a wrong length.
    // Otherwise only a new number searches: after 61999990000 has been looked up, tabbing through
    // the field again does nothing, while changing one digit searches again.
    if (queromecadastrar ||
        (!digitos.isEmpty() && tescolha == QLatin1String("cashback") && digitos != japesquisou))
        bpesquisaClick();
}

void Tfcashback::ncupomExit()
{
    if (!ncupom->text().trimmed().isEmpty()) bpesquisaClick();
}

void Tfcashback::tvrcashbackusadoExit()
{
    // Leaving the amount by Tab or by the mouse counts as confirming it, so this can post the
    // debit and close the dialog, with no separate click on the button.
    busarClick();
}

void Tfcashback::tcodvalidacaoExit()
{
    // An empty code is left alone so that the operator can go back to another field without being
    // told that the code is wrong.
    if (!tcodvalidacao->text().isEmpty()) baderirClick();
}

void Tfcashback::bsaiClick()
{
    done(0);
}

void Tfcashback::Label5Click()
{
    abre(servico("urlzulpasite"));
}

void Tfcashback::abrecadastroempresa()
{
    if (confirma(QStringLiteral("Sua empresa não está cadastrada no Zulpa! Deseja cadastrá-la e "
                                "aumentar suas vendas?"),
                 310))
        abre(servico("urlzulpacadastro"));
}

// Shows one page and, with sozinha, hides the others: mostrapagina(0, true) leaves just the
// customer page. Selecting a different page also fires currentChanged, so mudapagina() runs before
// this returns, and callers adjust fields and buttons afterwards.
void Tfcashback::mostrapagina(int pagina, bool sozinha)
{
    // Selected before the others go: a hidden current page would hand the selection on.
    PageControl1->setTabVisible(pagina, true);
    PageControl1->setCurrentIndex(pagina);
    if (sozinha)
        for (int i = 0; i < PageControl1->count(); ++i)
            if (i != pagina) PageControl1->setTabVisible(i, false);
}

// ---- showing ----

void Tfcashback::FormShow()
{
    // A show event can come more than once for the same dialog. Repeating the preparation would
    // clear the status already obtained and start the chosen mode again.
    if (m_mostrado) return;
    m_mostrado = true;
    // the sale screen may have hidden the pointer; this form is worked with the mouse too
    mostracursor(true);
    // Cleared at the start because the caller reads them after the dialog closes; what was left by
    // an earlier customer would otherwise pass for this one's result.
    geral->statuszulpa.clear();
    geral->tiporegrazulpa.clear();
    // The comparisons with CASHBACK and CUPOM here and in Timer1Timer() are case-sensitive, so the
    // caller's spelling is evened out first.
    toperacao = toperacao.toUpper();
    if (toperacao == QLatin1String("CASHBACK") && valorusado() > Money() && ligado212()) {
        pnlvalorabater->show();
        tvrcashbackusado->setReadOnly(true);
    }
    // A payment line's amount is what the platform is debited: shown as it goes, not typed.
    if (vrlinhapagamento > Money()) {
        tvrcashbackusado->setValue(vrlinhapagamento);
        tvrcashbackusado->setReadOnly(true);
        pnlvalorabater->show();
    }
    // Signing up skips the menu and the timer: it goes straight to the customer page in cashback
    // mode and waits for a phone. The return matters, since the code below would bring the menu
    // back and hide page 0.
    if (queromecadastrar) {
        telefone->setEnabled(true);
        pnl_botoes->show();
        baderir->hide();
        PageControl1->setCurrentIndex(0);
        PageControl1->setTabVisible(2, false);
        if (!ntelefone.isEmpty()) telefone->setText(mascaratelefone(ntelefone));
        telefone->setFocus();
        tescolha = QStringLiteral("cashback");
        return;
    }
    if (tdebcred == QLatin1String("DEBITO") && toperacao == QLatin1String("CASHBACK"))
        busar->setText(QStringLiteral("Usar cashback"));
    if (tdebcred == QLatin1String("DEBITO") && toperacao == QLatin1String("CUPOM"))
        busar->setText(QStringLiteral("Usar cupom"));
    // the menu stays until a mode is chosen
    PageControl1->setCurrentIndex(2);
    // Hidden after page 2 has been selected, for the same reason as in mostrapagina(): hiding the
    // current page would move the selection.
    PageControl1->setTabVisible(0, false);
    PageControl1->setTabVisible(1, false);
    if (!ntelefone.isEmpty()) telefone->setText(ntelefone);
    // The mode is started a moment later, once the show event has finished. A cashback debit
    // searches at once, and that opens a wait window which needs this dialog already on the
    // screen.
    QTimer::singleShot(10, this, &Tfcashback::Timer1Timer);
}

void Tfcashback::Timer1Timer()
{
    // A customer already known by id needs no phone, and the event filter hides the label with the
    // field. Code that later gives the phone the focus therefore checks isVisible() in the paths a
    // known customer can reach.
    if (tidpessoa > 0) telefone->hide();
    // With toperacao neither CASHBACK nor CUPOM, nothing is started and the menu page waits for
    // the operator's choice.
    if (toperacao == QLatin1String("CASHBACK")) bcashClick();
    if (toperacao == QLatin1String("CUPOM")) bcupomClick();
}

void Tfcashback::limpa()
{
    tsaldo->clear();
    tnome->clear();
    tobservacoes->clear();
}

void Tfcashback::bcashClick()
{
    tescolha = QStringLiteral("cashback");
    mostrapagina(0, true);
    pnl_botoes->show();
    // The use button starts hidden in both modes. A cashback debit shows it at the end of this
    // method, whatever the search gave, and a coupon only once its search has succeeded.
    busar->hide();
    baderir->hide();
    if (ligado212()) {
        pnlvalorabater->show();
        tvrcashbackusado->setFocus();
    }
    if (valorusado() > Money())
        busar->setText("Abater " + valorusado().format(2, true) + " do saldo");
    tsaldo->show();
    ncupom->hide();
    // Must come before the search below, which fills these same fields; after it, the balance just
    // found would be wiped.
    limpa();
    if (tdebcred == QLatin1String("DEBITO")) {
        bpesquisaClick();
        busar->show();
    }
}

void Tfcashback::bcupomClick()
{
    tescolha = QStringLiteral("cupom");
    mostrapagina(0, true);
    pnl_botoes->show();
    busar->hide();
    baderir->hide();
    ncupom->show();
    // Has to follow mostrapagina(): arriving at page 0 runs mudapagina(), which shows the balance
    // for either mode.
    tsaldo->hide();
    // For a known customer the coupon kept from the last successful use is offered again;
    // busarClick() is what stores it in geral.
    if (tidpessoa > 0 && !geral->ncupomzulpa.isEmpty()) ncupom->setText(geral->ncupomzulpa);
    ncupom->setFocus();
    limpa();
}

// ---- the platform ----

bool Tfcashback::plataforma(QString &cnpj, QString &token)
{
    // The list is read by position, the store's CNPJ first and the token second. value() gives an
    // empty string past the end, so a platform that is not registered ends as false here instead
    // of an index error.
    const QStringList dados = dadosplataforma(QStringLiteral("zulpa"), geral->codigogeraldaloja);
    cnpj = dados.value(0).trimmed();
    token = geral->cripto.CriptoHexToText(dados.value(1).trimmed());
    return !cnpj.isEmpty() && !token.isEmpty();
}

// Returns the reply's text and fills FDMemTable1 with its rows. A wait that does not end in Pronta
// gives a fixed sentence in place of a reply, which callers show when no message can be read from
// it.
QString Tfcashback::chama(const QString &rota,
                          const json &corpo,
                          const QString &token,
                          const QString &espera)
{
    // The platform is asked beside the screen, which keeps painting while the wait window
    // counts the seconds.
    EsperaPar aolado;
    aolado.texto = espera;
    aolado.janela = this;
    OpcoesChamada opcoes;
    opcoes.tempoTotalMs = limiteplataforma;
    // Shared ownership, because the request runs beside the screen and may still hold the flag
    // after the wait has been given up; a local variable would be gone by then. It is atomic since
    // two threads touch it.
    const auto semconexao = std::make_shared<std::atomic<bool>>(false);
    opcoes.semconexao = semconexao;
    // Reset before each call, so that a timeout leaves it false. busarClick() takes true as proof
    // that the platform was never reached, and a timeout proves nothing of the kind.
    m_semconexao = false;
    // Copied here, and captured by value below, so that the work beside the screen reads neither
    // geral nor this dialog.
    const QString url = geral->urlapizulpa;
    QString resposta;
    if (rotaesperando(aolado, FDMemTable1, resposta, opcoes,
                      [url, rota, corpo, token](Dataset &linhas, const OpcoesChamada &o) {
                          return chamarotazulpa(linhas, url, rota, corpo, token, o);
                      }) != FimEspera::Pronta)
        return QStringLiteral("A plataforma não respondeu a tempo");
    m_semconexao = semconexao->load();
    return resposta;
}

QString Tfcashback::campo(const char *nome) const
{
    // A missing table, row or field all read as empty, so callers can ask for fields that only
    // some replies carry. Only the current row is read.
    if (!FDMemTable1.active() || FDMemTable1.isEmpty() ||
        !FDMemTable1.hasField(QLatin1String(nome)))
        return {};
    return FDMemTable1.fieldByName(QLatin1String(nome)).asString();
}

Money Tfcashback::valorcampo(const char *nome) const
{
    // The platform writes decimals with a point and Money reads the comma: 12.50 becomes 12,50
    // before it is converted.
    return Money::fromText(campo(nome).replace('.', ','));
}

// Gives 0 for anything that is not a positive whole number: 77 stays 77, while an empty field,
// abc, 0 and -3 all give 0. Callers can so use id > 0 as the one test before linking a customer.
int Tfcashback::idvalido(const char *nome) const
{
    bool ok = false;
    const int id = campo(nome).trimmed().toInt(&ok);
    return ok && id > 0 ? id : 0;
}

Money Tfcashback::valorusado() const
{
    // A payment line's amount wins over the box, so what is debited cannot drift from what the
    // sale recorded, whatever the box shows.
    if (vrlinhapagamento > Money()) return vrlinhapagamento;
    // the box's own reading: thousands dots, the decimal comma, centavos
    return tvrcashbackusado->value();
}

void Tfcashback::abreadesao(const QString &nome)
{
    mostrapagina(1);
    tnomeaderir->setText(nome);
    tnomeaderir->setFocus();
    // The caption is also a state: with Salvar already set, dadosadesao() goes straight to its
    // checks instead of spending the first click on opening the page. The button itself stays
    // hidden until a validation code has been requested.
    baderir->setText(QStringLiteral("Salvar"));
    baderir->hide();
    busar->hide();
}

void Tfcashback::bpesquisaClick()
{
    PageControl1->setCurrentIndex(0);
    const QString digitos = sonumeros(telefone->text());
    // Only signing up insists on eleven digits, the area code and a nine-digit number. An ordinary
    // search may go without a phone, as when the sale brought the customer's id.
    if (queromecadastrar) {
        if (digitos.size() != 11) {
            erro(QStringLiteral("Telefone inválido, tem que ter 11 posições com o DDD, exemplo: "
                                "6199999999"));
            telefone->setFocus();
            return;
        }
        tescolha = QStringLiteral("cashback");
    }
    // Called directly because selecting page 0 when it is already current emits no signal, and the
    // adhesion tab would stay visible. A coupon search skips it, since it would bring the balance
    // back.
    if (tescolha == QLatin1String("cashback")) mudapagina();
    try {
        QString cnpj, token;
        if (!plataforma(cnpj, token)) {
            erro(semplataforma);
            return;
        }
        // The offer to sign the store up answers the cashback search only; a coupon's search
        // shows the platform's words as any other refusal.
        const auto falhou = [this](const RetornoPlataforma &r, const QString &retorno) {
            // Refusals are told apart by the platform's own wording, compared in lower case. A
            // sentence that matches neither text falls to the last branch and is simply shown.
            const QString m = r.mensagem.toLower();
            if (tescolha == QLatin1String("cashback") &&
                m.contains(QStringLiteral("empresa não cadastrada"))) {
                abrecadastroempresa();
            } else if (m.contains(QStringLiteral("não encontrei registro"))) {
                erro(QStringLiteral("Esse telefone não está cadastrado no zulpa, insira o nome e "
                                    "clique em salvar"));
                limpa();
                abreadesao(nomeclientevenda);
                // Returns before the clearing below: the phone stays marked as searched and the
                // focus stays on the name, so leaving the phone field does not ask the platform
                // again.
                return;
            } else {
                erro(r.mensagem.isEmpty() ? retorno : r.mensagem);
                limpa();
            }
            // Forgetting the number lets the operator try the same phone again just by leaving the
            // field; kept, telefoneExit() would take it as already searched.
            japesquisou.clear();
            if (telefone->isVisible()) telefone->setFocus();
        };
        if (tescolha == QLatin1String("cashback")) {
            tsaldo->show();
            ncupom->hide();
            json corpo = json::object();
            corpo["tiporota"] = "GET";
            corpo["pesquisacliente"] = "SIM";
            corpo["associacliente"] = "SIM";
            if (tidpessoa > 0 && veiodavenda) corpo["id"] = tidpessoa;
            corpo["telefonemovel"] = digitos.toStdString();
            corpo["cnpj"] = cnpj.toStdString();
            // Set before the call, so that the same digits are not searched a second time when the
            // field is left again; a failure clears it.
            japesquisou = digitos;
            const QString retorno = chama(QStringLiteral("pessoas"), corpo, token,
                                          QStringLiteral("Pesquisando cashback do cliente..."));
            const RetornoPlataforma r = leretornoplataforma(retorno);
            // When signing up, finding the phone is not the end: the person exists on the platform
            // but is not yet tied to this customer. The id found is kept apart, tidpessoa stays 0,
            // and the name is locked to the platform's own while the code is requested.
            if (r.sucesso() && queromecadastrar && tidpessoa == 0) {
                erro(QStringLiteral("Esse telefone já possui cadastro no zulpa, é preciso fazer "
                                    "uma validação para associá-lo à sua empresa e a esse "
                                    "cadastro"));
                tidpessoaencontradonapesquisa = idvalido("id");
                abreadesao(campo("nome"));
                tnomeaderir->setReadOnly(true);
                return;
            }
            if (r.sucesso() && !FDMemTable1.isEmpty()) {
                tnome->setText(campo("nome"));
                const int id = idvalido("id");
                // The link to the local customer needs all three: a usable id, the caller's
                // permission and a customer code. Otherwise the data is only shown and tidpessoa
                // keeps its value.
                if (id > 0 && gravaclientemorzan && !codclientemorzan.trimmed().isEmpty()) {
                    // Unwritten, the customer is looked up on the platform again next time.
                    (void)gravabanco("update clientes set idzulpa=" + QString::number(id) +
                                     " where codigo=" + QString::number(codclientemorzan.toInt()));
                    tidpessoa = id;
                }
                // This text is more than display: busarClick() reads it back as the limit for the
                // amount to be used.
                tsaldo->setText(valorcampo("saldocashback").format(2, true));
                geral->descontozulpacomprasacimade = valorcampo("vr_comprasacimade");
                tobservacoes->setPlainText(
                    "Percentual de cashback por compra: " +
                    valorcampo("cb_perc_creditoporcompra").format(2, true) +
                    "%\nVálido para compras acima de.....: " +
                    geral->descontozulpacomprasacimade.format(2, true) +
                    "\nValor máximo de compras por dia..: " +
                    valorcampo("cb_vr_maximodia").format(2, true));
                baderir->hide();
            } else if (!r.sucesso()) {
                falhou(r, retorno);
            }
            return;
        }
        // coupon
        if (ncupom->text().trimmed().isEmpty()) {
            erro(QStringLiteral("Informe o número do cupom"));
            ncupom->setFocus();
            return;
        }
        ncupom->show();
        // Selecting page 0 at the top may have run mudapagina() and shown the balance, so it is
        // hidden again for a coupon.
        tsaldo->hide();
        json corpo = json::object();
        corpo["tiporota"] = "GET";
        if (tidpessoa > 0 && veiodavenda)
            corpo["idpessoa"] = tidpessoa;
        else
            corpo["telefonemovel"] = telefone->text().toStdString();
        corpo["cnpj"] = cnpj.toStdString();
        // Upper-cased here and again wherever busarClick() sends or stores it, so that a coupon
        // typed in small letters is searched, used and recorded under one spelling.
        corpo["ncupom"] = ncupom->text().toUpper().toStdString();
        const QString retorno = chama(QStringLiteral("ativacupom"), corpo, token,
                                      QStringLiteral("Pesquisando cupom..."));
        const RetornoPlataforma r = leretornoplataforma(retorno);
        if (r.sucesso() && !FDMemTable1.isEmpty()) {
            tnome->setText(campo("nome"));
            const int id = idvalido("idpessoa");
            if (id > 0 && gravaclientemorzan && !codclientemorzan.trimmed().isEmpty()) {
                // Unwritten, the customer is looked up on the platform again next time.
                (void)gravabanco("update clientes set idzulpa=" + QString::number(id) +
                                 " where codigo=" + QString::number(codclientemorzan.toInt()));
                tidpessoa = id;
            }
            // One field carries both kinds of discount and the type decides its meaning: 10 is ten
            // per cent under PERCENTUAL and ten reais otherwise.
            const QString tipo = campo("tipodesconto");
            QStringList linhas;
            if (tipo == QLatin1String("PERCENTUAL"))
                linhas << "Percentual do desconto..............: " +
                              valorcampo("cp_perc_descontocliente").format(2, true) + "%";
            else
                linhas << "Valor do desconto...................: " +
                              valorcampo("cp_perc_descontocliente").format(2, true);
            geral->tipodescontozulpa = tipo;
            linhas << "Válido para compras acima de........: " +
                          valorcampo("vr_comprasacimade").format(2, true);
            linhas << "Quantidade de uso por cliente.......: " +
                          QString::number(campo("qtdusoporcliente").toInt());
            linhas << "Quantidade de cupons dessa campanha.: " +
                          QString::number(campo("qtdusoporcampanha").toInt());
            linhas << QString(r.mensagem).remove('\\').remove('"');
            tobservacoes->setPlainText(linhas.join('\n'));
            baderir->hide();
            busar->setText(QStringLiteral("Usar cupom de desconto"));
            busar->show();
        } else if (!r.sucesso()) {
            falhou(r, retorno);
        }
    } catch (const std::exception &e) {
        erro("Erro ao capturar token: " + textoerro(e));
    }
}

void Tfcashback::busarClick()
{
    const bool cupom = tescolha == QLatin1String("cupom");
    if (cupom && ncupom->text().trimmed().isEmpty()) {
        erro(QStringLiteral("Informe o nº do cupom"));
        ncupom->setFocus();
        return;
    }
    const Money valor = valorusado();
    // The limit is the balance as shown by the last search, not one asked for again now. Coupons
    // skip the test because their discount is not taken from the balance.
    if (!cupom && valor > Money::fromText(tsaldo->text())) {
        erro(QStringLiteral("Valor de abatimento do cashback não pode ser maior do que o saldo "
                            "disponível"));
        tvrcashbackusado->setFocus();
        return;
    }
    QString cnpj, token;
    if (!plataforma(cnpj, token)) {
        erro(semplataforma);
        return;
    }
    // A debit of nothing is not sent. The reason goes into statuszulpa for the caller to show, and
    // the result 0 is the same as leaving by the button.
    if (!cupom && tdebcred == QLatin1String("DEBITO") && valor <= Money()) {
        geral->statuszulpa = QStringLiteral("Informe o valor para abatimento do cashback");
        done(0);
        return;
    }
    // The box shows the amount the platform is sent, in the form it is sent.
    if (!cupom && valor > Money()) tvrcashbackusado->setValue(valor);
    // What the platform takes for the open sale has its row before the request goes, so that
    // whatever ends the sale without it gives it back.
    const bool davenda = tprevenda == QLatin1String("SIM");
    // Stays 0 outside an open sale, where no row is kept. Since registra() also answers 0 when it
    // fails, 0 means no row in both cases.
    int linha = 0;
    if (davenda) {
        entregaszulpa::Entrega e;
        e.codplataforma = geral->codplataformazulpa;
        e.idpessoa = tidpessoa;
        e.cupom = cupom;
        e.ncupom = ncupom->text().toUpper();
        e.valor = valor;
        e.vrcompra = tvrcompra;
        QString falha;
        linha = entregaszulpa::registra(e, falha);
        // Without the row nothing could give the amount back later, so the request is not sent at
        // all.
        if (linha == 0) {
            geral->statuszulpa = "Erro ao registrar o lançamento do zulpa: " + falha;
            done(1);
            return;
        }
    }
    try {
        json corpo = json::object();
        if (davenda) corpo["prevenda"] = "SIM";
        corpo["idpessoa"] = tidpessoa;
        if (cupom) corpo["ncupom"] = ncupom->text().toUpper().toStdString();
        corpo["vrcompra"] = valorsql(tvrcompra).toStdString();
        if (cupom) {
            corpo["vrcupom"] = tvrcashbackusado->text().toStdString();
        } else {
            // The amount is sent only for a debit. A credit sends the purchase value and leaves
            // vrcashback out.
            if (tdebcred == QLatin1String("DEBITO")) corpo["vrcashback"] = valorsql(valor).toStdString();
            corpo["historico"] = thistorico.toStdString();
        }
        corpo["nvenda"] = QString::number(tnvenda).toStdString();
        if (!cupom)
            corpo["debcred"] = (tdebcred == QLatin1String("DEBITO") ? "DEBITO" : "CREDITO");
        corpo["cnpj"] = cnpj.toStdString();
        const QString retorno =
            chama(cupom ? QStringLiteral("lancupom") : QStringLiteral("lancash"), corpo, token,
                  cupom ? QStringLiteral("Lançando cupom de desconto do cliente")
                        : QStringLiteral("Lançando cashback do cliente"));
        const RetornoPlataforma r = leretornoplataforma(retorno);
        if (r.sucesso()) {
            // Handed to the caller only after a success; after a refusal or an unanswered call it
            // keeps the value it had.
            entrega = linha;
            // what the platform calls it, for the giving back
            entregaszulpa::anotaid(linha, campo("id"));
        }
        // A refusal took nothing, nor did a request whose connection never opened; a call
        // with no answer may have, and its row stays to go back. The log names it, for the store
        // to check the customer at the platform: the giving back cannot name what it took.
        else if (!r.codmensagem.isEmpty() || m_semconexao)
            entregaszulpa::esquece(linha);
        else
            gravalog("Lançamento " + QString::number(linha) + " do zulpa sem resposta (cliente " +
                     QString::number(tidpessoa) + ", " +
                     (cupom ? "cupom " + ncupom->text().toUpper()
                            : "cashback de R$ " + valor.format(2, true)) +
                     "): " + esquerda(retorno, 200));
        if (r.sucesso()) {
            geral->tiporegrazulpa = campo("tiporegra").toUpper();
            if (cupom) {
                geral->statuszulpa = QStringLiteral("sucessocupom");
                // This holds either an amount or a percentage, so it must be read together with
                // tipodescontozulpa. For a PERCENTUAL coupon of 10 that took 5,00 off, the 5,00
                // set here is replaced below by 10.
                geral->descontozulpa = valorcampo("valordescontoaplicado");
                geral->descontozulpacomprasacimade = valorcampo("vr_comprasacimade");
                geral->tipodescontozulpa = campo("tipodesconto");
                geral->ncupomzulpa = ncupom->text().toUpper();
                if (geral->tipodescontozulpa == QLatin1String("PERCENTUAL"))
                    geral->descontozulpa = valorcampo("cp_perc_descontocliente");
            } else {
                geral->statuszulpa = QStringLiteral("sucessocashback");
                if (ligado212()) geral->descontozulpa = valor;
            }
            // Outside an open sale there is no row to carry the platform's id, so it is left in
            // geral for the caller.
            if (tprevenda != QLatin1String("SIM")) {
                tobservacoes->setPlainText(r.mensagem);
                geral->resultadozulpa = campo("id");
            }
        } else {
            geral->statuszulpa = r.mensagem.isEmpty() ? retorno : r.mensagem;
            limpa();
        }
    } catch (const std::exception &e) {
        erro("Erro ao lançar cashback: " + textoerro(e));
    }
    // Reached after a success, a refusal and a caught exception alike. The caller has to look at
    // statuszulpa, where sucessocupom and sucessocashback mark the two successes and a refusal
    // leaves its text.
    done(1);
}

// ---- adhesion ----

void Tfcashback::mudapagina()
{
    if (PageControl1->currentIndex() == 0) {
        PageControl1->setTabVisible(1, false);
        tsaldo->show();
        baderir->setText(QStringLiteral("Aderir ao zulpa"));
    } else if (PageControl1->currentIndex() == 1 && !baderir->isHidden()) {
        PageControl1->setTabVisible(1, true);
        tsaldo->hide();
    }
}

bool Tfcashback::dadosadesao(QString &digitos)
{
    mostrapagina(1);
    tsaldo->hide();
    // The first click only opens the page and turns the caption into Salvar; the second goes on to
    // the checks. The text must match the one set in mudapagina() letter for letter, or the first
    // click would be taken as a save.
    if (baderir->text() == QLatin1String("Aderir ao zulpa")) {
        telefone->setFocus();
        baderir->setText(QStringLiteral("Salvar"));
        return false;
    }
    digitos = sonumeros(telefone->text());
    if (digitos.isEmpty()) {
        erro(QStringLiteral("Insira o telefone com o DDD"));
        telefone->setFocus();
        return false;
    }
    if (tnomeaderir->text().trimmed().isEmpty()) {
        erro(QStringLiteral("Insira o nome do cliente"));
        tnomeaderir->setFocus();
        return false;
    }
    return true;
}

// First half of signing up: has the platform send a code to the customer's phone and keeps the
// copy that comes in the reply. baderirClick() does the second half and refuses to run without
// that copy.
void Tfcashback::benviarsolicitacaoClick()
{
    QString digitos;
    if (!dadosadesao(digitos)) return;
    QString cnpj, token;
    if (!plataforma(cnpj, token)) {
        erro(semplataforma);
        return;
    }
    // Asked before the request, since the customer must be there to read the code out; answering
    // no leaves everything as it was and sends nothing.
    if (!confirma(QStringLiteral("Essa operação exige uma validação presencial, o cliente está "
                                 "presente?"),
                  310))
        return;
    try {
        json corpo = json::object();
        corpo["telefone"] = digitos.toStdString();
        corpo["integracaoerp"] = "SIM";
        corpo["cnpj"] = cnpj.toStdString();
        const QString retorno = chama(QStringLiteral("validausuario"), corpo, token,
                                      QStringLiteral("Cadastrando telefone"));
        const RetornoPlataforma r = leretornoplataforma(retorno);
        if (r.sucesso()) {
            baderir->show();
            aviso(QStringLiteral("O Código de validação foi enviado pro celular do cliente, "
                                 "informe esse código no campo ao lado"));
            // Reduced to digits because baderirClick() compares it exactly with the typed text; a
            // space or a dash in the reply would make a right code fail.
            codvalidacaoretorno = sonumeros(campo("codigovalidacao"));
            benviarsolicitacao->hide();
            grupovalidacao->show();
            tcodvalidacao->setFocus();
            return;
        }
        if (r.mensagem.toLower().contains(QStringLiteral("empresa não cadastrada"))) {
            abrecadastroempresa();
        } else {
            erro(r.mensagem.isEmpty() ? retorno : r.mensagem);
            limpa();
        }
        japesquisou.clear();
        telefone->setFocus();
    } catch (const std::exception &e) {
        erro("2) Erro ao cadastrar telefone: " + textoerro(e));
    }
}

void Tfcashback::baderirClick()
{
    QString digitos;
    if (!dadosadesao(digitos)) return;
    // Empty means that no code has come back yet, which gets its own message; the comparison below
    // would otherwise blame the operator's typing.
    if (codvalidacaoretorno.isEmpty()) {
        erro(QStringLiteral("Celular não validado"));
        return;
    }
    if (tcodvalidacao->text() != codvalidacaoretorno) {
        erro(QStringLiteral("Código de validação inválido, informe o código de validação "
                            "enviado pro celular do cliente"));
        tcodvalidacao->setFocus();
        return;
    }
    QString cnpj, token;
    if (!plataforma(cnpj, token)) {
        erro(semplataforma);
        return;
    }
    try {
        json corpo = json::object();
        corpo["integracaoerp"] = "SIM";
        corpo["tiporota"] = "ACCEPT";
        corpo["tipo"] = "cliente";
        corpo["pesquisacliente"] = "SIM";
        corpo["telefonemovel"] = digitos.toStdString();
        corpo["cpfcnpj"] = tcpfcnpj.toStdString();
        corpo["cnpj"] = cnpj.toStdString();
        corpo["validado"] = "SIM";
        corpo["nome"] = tnomeaderir->text().toUpper().toStdString();
        const QString retorno = chama(QStringLiteral("pessoas"), corpo, token,
                                      QStringLiteral("Salvando cliente no zulpa"));
        const RetornoPlataforma r = leretornoplataforma(retorno);
        if (r.sucesso()) {
            const int id = idvalido("id");
            if (id > 0 && gravaclientemorzan && !codclientemorzan.trimmed().isEmpty()) {
                // Built once and shared by both updates, so the id and the phone go to the same
                // customer. Each is written by both gravabanco() and gravaservidor(), unlike the
                // searches, which use the first alone.
                const QString onde = " where codigo=" + QString::number(codclientemorzan.toInt());
                for (const QString &sql :
                     {"update clientes set idzulpa=" + QString::number(id) + onde,
                      "update clientes set fonemovel=" + quoted(telefone->text()) + onde}) {
                    // Unwritten, the customer is looked up on the platform again next time.
                    (void)gravabanco(sql);
                    (void)gravaservidor(sql);
                }
                tidpessoa = id;
            } else if (id == 0) {
                gravalog("zulpa: id de cliente inválido na resposta: " + campo("id"));
            }
            mensagem(QStringLiteral("aviso"), QStringLiteral("Cliente cadastrado com sucesso no zulpa"),
                     QStringLiteral("aviso"), 310);
            tnome->setText(tnomeaderir->text());
        } else {
            erro(r.mensagem.isEmpty() ? retorno : r.mensagem);
            limpa();
            if (telefone->isVisible()) telefone->setFocus();
        }
    } catch (const std::exception &e) {
        erro("1) Erro ao cadastrar telefone: " + textoerro(e));
    }
    // Success, refusal and exception all end here, back on the customer page and closed with 1.
    // The direct call covers the case where page 0 was already current and no signal came.
    PageControl1->setCurrentIndex(0);
    mudapagina();
    done(1);
}
