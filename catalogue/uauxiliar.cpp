/*
 * Builds the common shell of the catalogue's small registry dialogs and runs their lookup, insert,
 * save, delete and navigation steps. A derived form adds its rows with campo, numero or
 * campocombusca and then calls termina, which creates the buttons and panels that the later steps
 * use. A lookup key travels from geral->resultadoconsulta or the lookup itself into
 * retornoconsulta, and from there through a select into the controls. The steps coordinate through
 * movbanco, movimentacao and the lookup variables declared outside the class, so the order in
 * which these are set and cleared matters.
 */
#include "uauxiliar.h"

#include "core/cadastro.h"
#include "core/dataset.h"
#include "core/entrada.h"
#include "core/erros.h"
#include "core/filas.h"
#include "core/layout.h"
#include "core/mensagens.h"
#include "core/numeracao.h"
#include "core/rotinas.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "core/widgets/evnumedit.h"
#include "core/widgets/speedbutton.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

// `instancia` must point to a real variable, as it is written here and read again in the
// destructor. The form must be created with new, because WA_DeleteOnClose deletes it.
TfAuxiliar::TfAuxiliar(QWidget *parent, const QString &titulo, TfAuxiliar **instancia)
    : QDialog(parent)
    , m_instancia(instancia)
{
    setWindowTitle(titulo);
    setAttribute(Qt::WA_DeleteOnClose);
    soltasnoformulario(*this);
    auto *layout = new QVBoxLayout(this);
    auto *legenda = new QLabel(titulo, this);
    legenda->setObjectName("lbltitulo");
    layout->addWidget(legenda);
    m_campos = new QWidget(this);
    m_campos->setObjectName("pnl_campos");
    new QFormLayout(m_campos);
    layout->addWidget(m_campos);
    *m_instancia = this;
}

TfAuxiliar::~TfAuxiliar()
{
    // Cleared only while it still points here: if a second form has since stored itself in the
    // same variable, destroying the first must not erase it.
    if (*m_instancia == this) *m_instancia = nullptr;
}

// Searches nested children too, so it also finds the edits that campocombusca places inside a row
// widget. Gives null when no line edit has that name. The shared steps use edit("tcodigo")
// directly, so the derived form has to create that control first.
QLineEdit *TfAuxiliar::edit(const QString &nome) const
{
    return findChild<QLineEdit *>(nome);
}

TEvNumEdit *TfAuxiliar::num(const QString &nome) const
{
    return findChild<TEvNumEdit *>(nome);
}

QLineEdit *
TfAuxiliar::campo(const QString &nome, const QString &rotulo, int tamanho, bool maiusculas)
{
    auto *e = new QLineEdit(m_campos);
    e->setObjectName(nome);
    e->setMaxLength(tamanho);
    if (maiusculas)
        connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
            const int pos = e->cursorPosition();
            e->setText(t.toUpper());
            e->setCursorPosition(pos);
        });
    static_cast<QFormLayout *>(m_campos->layout())->addRow(rotulo, e);
    return e;
}

TEvNumEdit *
TfAuxiliar::numero(const QString &nome, const QString &rotulo, int decimais, int tamanho)
{
    auto *e = new TEvNumEdit(m_campos);
    e->setObjectName(nome);
    e->setDecimais(decimais);
    // With 0 the widget keeps its own limit.
    if (tamanho > 0) e->setMaxLength(tamanho);
    static_cast<QFormLayout *>(m_campos->layout())->addRow(rotulo, e);
    return e;
}

// `pagina` must already have a QFormLayout, since the cast is unchecked. The button is returned
// unconnected for the caller to wire up; the edit is reached later by its name.
TSpeedButton *TfAuxiliar::campocombusca(
    QWidget *pagina, const QString &nome, const QString &rotulo, int tamanho, const QString &botao)
{
    auto *linha = new QWidget(pagina);
    auto *l = new QHBoxLayout(linha);
    l->setContentsMargins(0, 0, 0, 0);
    auto *e = new QLineEdit(linha);
    e->setObjectName(nome);
    e->setMaxLength(tamanho);
    auto *b = new TSpeedButton(QStringLiteral("..."), linha);
    b->setObjectName(botao);
    l->addWidget(e);
    l->addWidget(b);
    static_cast<QFormLayout *>(pagina->layout())->addRow(rotulo, linha);
    return b;
}

void TfAuxiliar::termina()
{
    auto *botoes = new QWidget(this);
    botoes->setObjectName("pnl_botoes");
    auto *hb = new QHBoxLayout(botoes);
    binserir = new TSpeedButton(QStringLiteral("&Inserir"), botoes);
    bsalvar = new TSpeedButton(QStringLiteral("&Salvar"), botoes);
    // The delete button gets a panel of its own so that pegaresultado can hide it by hiding the
    // panel.
    pnl_excluir = new QWidget(botoes);
    pnl_excluir->setObjectName("pnl_excluir");
    bexcluir = new TSpeedButton(QStringLiteral("&Excluir"), pnl_excluir);
    (new QHBoxLayout(pnl_excluir))->addWidget(bexcluir);
    bvoltar = new TSpeedButton(QStringLiteral("Voltar"), botoes);
    for (QWidget *w : {static_cast<QWidget *>(binserir), static_cast<QWidget *>(bsalvar),
                       pnl_excluir, static_cast<QWidget *>(bvoltar)})
        hb->addWidget(w);
    binserir->setObjectName("binserir");
    bsalvar->setObjectName("bsalvar");
    bexcluir->setObjectName("bexcluir");
    bvoltar->setObjectName("bvoltar");
    // The lambdas call virtual methods, so each click reaches the derived form's override.
    connect(binserir, &QPushButton::clicked, this, [this] { binserirClick(); });
    connect(bsalvar, &QPushButton::clicked, this, [this] { bsalvarClick(); });
    connect(bexcluir, &QPushButton::clicked, this, [this] { bexcluirClick(); });
    connect(bvoltar, &QPushButton::clicked, this, [this] { bvoltarClick(); });

    pnl_moveregistros = new QWidget(this);
    pnl_moveregistros->setObjectName("pnl_moveregistros");
    auto *hm = new QHBoxLayout(pnl_moveregistros);
    const char *nomes[] = {"bprimeiro", "banterior", "bproximo", "bultimo"};
    const char *textos[] = {"|<", "<", ">", ">|"};
    for (int i = 0; i < 4; ++i) {
        auto *b = new TSpeedButton(QString::fromLatin1(textos[i]), pnl_moveregistros);
        b->setObjectName(QString::fromLatin1(nomes[i]));
        hm->addWidget(b);
        // `i` is captured by value, so each button keeps its own move: "|<" has i = 0 and calls
        // navega(1), ">|" has i = 3 and calls navega(4).
        connect(b, &QPushButton::clicked, this, [this, i] { navega(i + 1); });
    }
    pnl_moveregistros->setVisible(false);
    layout()->addWidget(botoes);
    layout()->addWidget(pnl_moveregistros);
    arredondacantos(*botoes, 6);
    arredondacantos(*pnl_moveregistros, 6);
    configurabotoes(*this);
}

// A pending movimentacao leaves the waiting result untouched. Even the single space that
// gravapropria stores counts as pending, because it is not empty.
bool TfAuxiliar::pegaresultado(const QString &acao)
{
    if (!geral || geral->resultadoconsulta.isEmpty() || !movimentacao.isEmpty()) return true;
    if (geral->resultadoconsulta == "INCLUIR") {
        movimentacao.clear();
        retornoconsulta.clear();
        // The request is consumed before binserirClick runs, so a later activation does not start
        // another insertion from it.
        geral->resultadoconsulta.clear();
        pnl_excluir->setVisible(false);
        binserirClick();
        return false;
    }
    retornoconsulta = geral->resultadoconsulta;
    geral->resultadoconsulta.clear();
    movimentacao = acao;
    return true;
}

void TfAuxiliar::mostranavegacao()
{
    pnl_moveregistros->setVisible(!filtroconsulta.isEmpty());
}

void TfAuxiliar::carregaresultado(const QString &tabela, Dataset &dados, QWidget *foco)
{
    mostranavegacao();
    try {
        // A filter takes precedence over the key, and its text is appended as the tail of the
        // select. Without one the key goes through toInt, so " 12 " selects codigo=12 and text
        // that is not a number selects codigo=0.
        dados.close();
        dados.open(filtroconsulta.isEmpty() ? "select * from " + tabela + " where codigo=" +
                                                  QString::number(retornoconsulta.trimmed().toInt())
                                            : "select * from " + tabela + " " + filtroconsulta);
    } catch (const std::exception &e) {
        erro("Erro no resultadoconsulta: " + textoerro(e));
    }
    estadocampos("H", *this);
    estadocampos("L", *this);
    // Locked after the form-wide estadocampos calls, so that they cannot undo it.
    edit("tcodigo")->setEnabled(false);
    carregacampos(dados, *this);
    retornoconsulta.clear();
    foco->setFocus();
}

// Nothing is written to the table here: the row comes into being when the form is saved. While
// movbanco is "I", another Insert is refused before it can reset the controls or draw a second
// code.
bool TfAuxiliar::iniciainclusao(const QString &gerador, QWidget *foco)
{
    if (movbanco == "I") {
        recusa(QStringLiteral("Você já está usando o modo inclusão\r"));
        return false;
    }
    estadocampos("H", *this);
    estadocampos("L", *this);
    edit("tcodigo")->setEnabled(false);
    movbanco = QStringLiteral("I");
    foco->setFocus();
    cod = Pgenerator(gerador);
    if (cod <= 0) {
        recusa(QStringLiteral("Erro ao incluir registro."));
        return false;
    }
    edit("tcodigo")->setText(QString::number(cod));
    return true;
}

void TfAuxiliar::recusa(const QString &texto)
{
    if (m_recusasimples)
        mensagem(QString(), texto, QString());
    else
        erro(texto);
}

void TfAuxiliar::bvoltarClick()
{
    close();
}

// QDialog would reject the dialog on the Esc press. Swallowing it leaves bvoltarClick, run on
// release, as the one path for that key, so an override of it is respected.
void TfAuxiliar::keyPressEvent(QKeyEvent *e)
{
    // Esc acts when it comes up.
    if (e->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(e);
}

void TfAuxiliar::keyReleaseEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape)
        bvoltarClick();
    else if (e->key() == Qt::Key_F2)
        consulta();
    else
        QDialog::keyReleaseEvent(e);
}

// Qt also sends this event when a minimised window is restored, so FormActivate has to bear
// repeated runs.
void TfAuxiliar::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    FormActivate();
}

// Whether to insert or update is decided by looking the code up in the table, not by movbanco:
// code 15 with no row yet becomes an insert, otherwise an update.
void TfAuxiliar::gravapropria(const QString &tabela, Dataset &dados, QWidget *foco)
{
    QLineEdit *tcodigo = edit("tcodigo");
    if (tcodigo->text().toInt() > 0 && confirma("Confirma a Gravação deste registro ?")) {
        estadocampos("H", *this);
        tcodigo->setEnabled(false);
        try {
            dados.close();
            dados.open("select * from " + tabela +
                       " where codigo=" + QString::number(tcodigo->text().toInt()));
            QString partes;
            QString comando;
            if (!dados.isEmpty()) {
                montacomando(tabela, *this, partes, 2);
                comando = "update " + tabela + " set " + partes +
                          " where codigo=" + QString::number(tcodigo->text().toInt());
            } else {
                // Mode 1 has to yield the column list and the opened values list, since only the
                // closing parenthesis is added afterwards.
                montacomando(tabela, *this, partes, 1);
                comando = "insert into " + tabela + partes + ")";
            }
            // Queued only with a write that took: a statement refused here would be refused
            // on every station.
            if (!gravaeexporta(comando))
                erro(QStringLiteral("Ocorreu um erro na gravação deste registro"));
        } catch (const std::exception &e) {
            erro(QStringLiteral("Ocorreu um erro na gravação deste registro"));
        }
        if (foco) foco->setFocus();
        movimentacao = QStringLiteral(" ");
    }
    movbanco.clear();
}

// An empty or non-numeric code reads as 0 and is refused before the question is asked. When the
// delete fails, the controls keep the row they show.
void TfAuxiliar::apagapropria(const QString &tabela, Dataset &dados)
{
    QLineEdit *tcodigo = edit("tcodigo");
    const int codigo = tcodigo->text().toInt();
    if (codigo == 0) {
        erro(QStringLiteral("Código inválido, favor selecionar um registro para exclusão"));
        return;
    }
    if (!confirmaapaga(QStringLiteral("Confirma a Exclusão deste registro ?"))) return;
    if (!gravaeexporta("delete from " + tabela + " where codigo=" + QString::number(codigo))) {
        erro(QStringLiteral("Erro ao apagar o Registro, talvez o registro já tenha sido apagado "
                            "ou não foi selecionado"));
        return;
    }
    aposexclusao(dados);
}

void TfAuxiliar::aposexclusao(Dataset &dados)
{
    acaotabela(dados, "REFRESH");
    estadocampos("L", *this);
    if (dados.active() && !dados.isEmpty()) {
        dados.next();
        carregacampos(dados, *this);
    }
    // A blank code reads as 0. If the dataset was opened on the deleted code alone, the refresh
    // finds no row, nothing is loaded and the controls go off.
    if (edit("tcodigo")->text().toInt() == 0) estadocampos("D", *this);
    movbanco.clear();
}

void TfAuxiliar::navegapropria(Dataset &dados, int movimento)
{
    acaotabela(dados, "REFRESH");
    if (!dados.active() || dados.isEmpty()) return;
    // Taken after the refresh, so it reflects the rows as they are now. At row 5 of 5, next and
    // last return before the controls are reset, leaving the shown row in place.
    const bool nofim = dados.recNo() >= dados.recordCount();
    switch (movimento) {
    case 1:
        dados.first();
        break;
    case 2:
        dados.prior();
        break;
    case 3:
        if (nofim) return;
        dados.next();
        break;
    default:
        if (nofim) return;
        dados.last();
        break;
    }
    estadocampos("L", *this);
    carregacampos(dados, *this);
}

// Activates the form directly, because one that is already visible gets no new showEvent. The key
// stays in retornoconsulta for FormActivate to use.
void TfAuxiliar::tomaresultado()
{
    if (retornoconsulta.trimmed().isEmpty() || !geral) return;
    geral->resultadoconsulta.clear();
    FormActivate();
}

void TfAuxiliar::consultapropria(const QString &sql, const QString &acao, const QString &falha)
{
    consultapropria(sql, sql, acao, falha);
}

void TfAuxiliar::consultapropria(const QString &inicial,
                                 const QString &base,
                                 const QString &acao,
                                 const QString &falha)
{
    // Set before the lookup opens, so that the activation that follows a choice finds the action
    // pending. A failed or cancelled lookup clears it again; otherwise pegaresultado would ignore
    // later results.
    movimentacao = acao;
    instrucaoconsulta = inicial;
    instrucaobase = base;
    try {
        mostraconsulta();
    } catch (...) {
        movimentacao.clear();
        erro(falha);
        return;
    }
    // Read as soon as mostraconsulta returns, so the choice must have been made by then; a blank
    // key means none was.
    if (retornoconsulta.trimmed().isEmpty()) {
        movimentacao.clear();
        return;
    }
    tomaresultado();
}
