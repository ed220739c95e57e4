#include "u_valida.h"

#include "dialogos.h"
#include "dispositivos.h"
#include "erros.h"
#include "formularioinicial.h"
#include "gravacao.h"
#include "layout.h"
#include "logs.h"
#include "mensagens.h"
#include "modal.h"
#include "parametros.h"
#include "sqltext.h"
#include "ugeral.h"
#include "widgets/speedbutton.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <stdexcept>

namespace {

constexpr int cancelado = 999;

TConexao *conexaoprincipal()
{
    return geral ? &geral->conexao : nullptr;
}

// Whether the sellers' table has the deactivation column (an ALTER that failed because it
// is there already).
bool temativo()
{
    try {
        Dataset d(&geral->conexao);
        d.open(QStringLiteral("select ativo from vendedor where 1=2"));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Whether the database links sellers to stores (and has the deactivation column, which came
// with the links). Raises when the catalogue cannot be read.
bool comlojas()
{
    return existenobanco(geral->conexao, QStringLiteral("vendedor_lojas")) &&
           existenobanco(geral->conexao, QStringLiteral("vendedor"), QStringLiteral("ativo"));
}

// The sellers of this store, from "from" on: those linked to it or to no store.
QString vendedoresdaloja()
{
    return "from vendedor left join vendedor_lojas on "
           "vendedor_lojas.codvendedor=vendedor.codigo where "
           "coalesce(vendedor_lojas.codloja,0) in(0," +
           QString::number(geral->codigogeraldaloja) + ")";
}

// "12   - MARIA": the code padded to four columns, so that the names line up for the usual
// short codes; longer codes are kept whole.
Autorizacao autorizacaoultima;

QString itemvendedor(int codigo, const QString &nome)
{
    return QString::number(codigo).leftJustified(4, ' ') + " - " + nome;
}

} // namespace

Tfvalida::Tfvalida(QWidget *parent)
    : QDialog(parent)
    , clientvendedor(conexaoprincipal(), "clientvendedor")
    , sqlvendedor_lojas(conexaoprincipal(), "sqlvendedor_lojas")
{
    setObjectName(QStringLiteral("fvalida"));
    setResult(cancelado);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(451, 535);
    QFrame *corpodoform = corpodialogo(this);

    auto *raiz = new QVBoxLayout(corpodoform);
    raiz->setContentsMargins(0, 0, 0, 8);
    raiz->setSpacing(8);
    titulo = barratitulo(this, QStringLiteral("Senha de Liberação"));
    raiz->addWidget(titulo);

    auto *corpo = new QVBoxLayout;
    corpo->setContentsMargins(20, 4, 20, 0);
    corpo->setSpacing(4);
    LbUsuario = new QLabel(QStringLiteral("Usuário/Vendedor"), this);
    LbUsuario->setFont(fontetela(16, true));
    tusuario = new QComboBox(this);
    tusuario->setFont(fontetela(20));
    tusuario->setMinimumHeight(44);
    LbUsuario->setBuddy(tusuario);
    LbSenha = new QLabel(QStringLiteral("&Senha"), this);
    LbSenha->setFont(fontetela(16, true));
    tsenha = new QLineEdit(this);
    tsenha->setFont(fontetela(24, true));
    tsenha->setMinimumHeight(46);
    tsenha->setEchoMode(QLineEdit::Password);
    tsenha->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    LbSenha->setBuddy(tsenha);
    corpo->addWidget(LbUsuario);
    corpo->addWidget(tusuario);
    corpo->addSpacing(6);
    corpo->addWidget(LbSenha);
    corpo->addWidget(tsenha);
    corpo->addSpacing(8);
    teclado = new TecladoVirtual(this);
    teclado->setLayoutTeclado(QStringLiteral("NumPad"));
    corpo->addWidget(teclado, 1);
    raiz->addLayout(corpo, 1);

    auto *botoes = new QHBoxLayout;
    botoes->setContentsMargins(20, 0, 20, 0);
    botoes->setSpacing(12);
    botoes->addWidget(painelbotao(this, visual::cinza, bcancela, QStringLiteral("Cancelar")), 1);
    botoes->addWidget(painelbotao(this, visual::verde, bok, QStringLiteral("&Confirma")), 1);
    raiz->addLayout(botoes);
    raiz->addWidget(dicateclas(this, QStringLiteral("Enter confirma  ·  Esc cancela")));

    connect(bok, &QPushButton::clicked, this, &Tfvalida::bokClick);
    connect(bcancela, &QPushButton::clicked, this, &Tfvalida::bcancelaClick);
    connect(tusuario, &QComboBox::currentIndexChanged, this,
            [this] { mensagemteclado("Escolha o Operador: ", tusuario->currentText()); });
    tusuario->installEventFilter(this);
    tsenha->installEventFilter(this);

    // The column that marks a seller as deactivated: once it is there it is asked for no
    // more this session. One that could not be added (the database out of reach, the table
    // in use) is asked for again by the next prompt: without it every Confirma fails.
    if (geral && !geral->colunaativovendedor)
        geral->colunaativovendedor =
            gravabanco(QStringLiteral("alter table vendedor add ativo varchar(5)")) || temativo();
}

Tfvalida::~Tfvalida()
{
    // a prompt that gave a seller leaves it for the forms that act in that seller's name
    if (foimostrado(*this) && m_validou)
        autorizacaoultima = {tvendedor, itemvendedor(tvendedor, tnomevendedor)};
}

void Tfvalida::done(int resultado)
{
    QDialog::done(m_validou ? resultado : cancelado);
}

const Autorizacao &ultimaautorizacao()
{
    return autorizacaoultima;
}

bool vendedordesativado(const Dataset &d)
{
    return d.hasField("ativo") && d.fieldByName("ativo").asString().trimmed().toUpper() == "TRUE";
}

bool vendedordaloja(int codigo)
{
    if (!geral) throw std::runtime_error("Sistema ainda está carregando");
    if (!comlojas()) return true;
    Dataset d(&geral->conexao, QStringLiteral("vendedordaloja"));
    d.open("select vendedor.codigo " + vendedoresdaloja() +
           " and vendedor.codigo=" + QString::number(codigo));
    return !d.isEmpty();
}

bool Tfvalida::temparametros() const
{
    return geral && geral->clientparam2.active() && !geral->clientparam2.isEmpty();
}

bool Tfvalida::porsenha() const
{
    return temparametros() && ligadoparam2(QStringLiteral("PARAM79"));
}

void Tfvalida::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    centralizaform(*this);
    FormShow();
}

void Tfvalida::FormShow()
{
    // Nothing of an earlier showing stands for this one.
    m_validou = false;
    m_recusadas = 0;
    m_acao = acao.trimmed().isEmpty() ? titulo->text() : acao.trimmed();
    tvendedor = 0;
    tnomevendedor.clear();
    setResult(cancelado);
    // Over the sale screen the password field is lit in the screen's light yellow.
    if (fbalcora && fbalcora->telavendaaberta()) fbalcora->corfoco(QColor(0xFF, 0xFF, 0x80));
    try {
        mensagemteclado("Escolha o operador", "");
        raise();
        activateWindow();
        tsenha->clear();
    } catch (...) {
        erro("Erro de foco no validador de senha");
        return;
    }
    if (!carregavendedores()) return;
    try {
        mostrausuario();
    } catch (...) {
        erro("Erro ao exibir usuário (foco)");
    }
}

bool Tfvalida::carregavendedores()
{
    tusuario->clear();
    m_daloja.clear();
    try {
        if (!geral) throw std::runtime_error("Sistema ainda está carregando");
        // A database without the store links (or the deactivation column yet) lists every
        // seller. Any other failure is no such database: listed whole, another store's seller,
        // or one deactivated, would validate here.
        if (comlojas())
            clientvendedor.open(
                "select vendedor.codigo,vendedor.nome,vendedor.senha,vendedor.ativo " +
                vendedoresdaloja() + " order by vendedor.codigo");
        else
            clientvendedor.open("select codigo,nome,senha from vendedor order by vendedor.codigo");
        if (clientvendedor.isEmpty()) {
            titulo->setText(QStringLiteral("Você precisa incluir algum vendedor"));
            throw std::runtime_error("Nenhum vendedor cadastrado");
        }
    } catch (const std::exception &e) {
        erro("Erro ao carregar vendedores: " + textoerro(e));
        return false;
    }
    return true;
}

void Tfvalida::mostrausuario()
{
    // A seller linked to several stores comes once per link; the list shows it once.
    QList<int> vistos;
    for (clientvendedor.first(); !clientvendedor.eof(); clientvendedor.next()) {
        const int codigo = clientvendedor.fieldByName("codigo").asInteger();
        m_daloja.insert(codigo);
        if (vendedordesativado(clientvendedor) || vistos.contains(codigo)) continue;
        vistos << codigo;
        tusuario->addItem(itemvendedor(codigo, clientvendedor.fieldByName("nome").asString()),
                          codigo);
    }
    tusuario->setCurrentIndex(tusuario->count() > 0 ? 0 : -1);
    const bool lista = !porsenha();
    LbUsuario->setVisible(lista);
    tusuario->setVisible(lista);
    if (lista && tusuario->isEnabled()) {
        mensagemteclado("Escolha o Operador: ", tusuario->currentText());
        tusuario->setFocus();
        return;
    }
    mensagemteclado("Digite a Senha", "");
    tsenha->setFocus();
}

void Tfvalida::focalista(const QString &mensagem)
{
    if (!tusuario->isHidden()) {
        mensagemteclado(mensagem, "");
        tusuario->setFocus();
    } else {
        mensagemteclado("Digite a senha", "");
        tsenha->setFocus();
    }
}

void Tfvalida::bokClick()
{
    if (!geral || !geral->clientparam2.active()) {
        erro("Sistema ainda está carregando. Aguarde alguns segundos após o login e tente "
             "novamente.");
        return;
    }
    // The whole code, however many digits it has.
    if (tusuario->currentText().isEmpty()) {
        erro("Escolha o usuário");
        return;
    }
    bool numero = false;
    const int codigo = tusuario->currentText().section(" - ", 0, 0).trimmed().toInt(&numero);
    if (!numero) {
        erro("Usuário inválido");
        return;
    }
    if (tsenha->isHidden()) {
        LbSenha->show();
        tsenha->show();
        titulo->setText(QStringLiteral("Escolha o Vendedor"));
        confirmado(codigo, tusuario->currentText().section(" - ", 1));
        return;
    }
    const QString senha = tsenha->text();
    // An empty password is nobody's, whatever a seller's row holds; it is no password tried.
    if (senha.isEmpty()) {
        recusasenha();
        return;
    }
    // By the password alone every seller is read and the password compared here, as stored: a
    // lookup by it in the statement would put it in the text the database logs, and a
    // case-blind collation would pick another seller's row.
    try {
        QString sql =
            "Select codigo,nome,senha,titulo,fone_contato,celular,email,ativo from vendedor ";
        sql += porsenha() ? QStringLiteral("order by codigo")
                          : " where codigo=" + QString::number(codigo);
        clientvendedor.open(sql);
    } catch (const std::exception &e) {
        erro("Erro ao validar: " + textoerro(e));
        return;
    }
    // Only this store's sellers, as the list holds them: a seller of another store with the
    // same password is nobody here. A deactivated one is refused as such only when no active
    // seller of the store has the password.
    const auto dasenha = [&] {
        const Campo guardada = clientvendedor.fieldByName("senha");
        return !guardada.isNull() && guardada.asString() == senha;
    };
    int achados = 0;
    int linha = -1;
    int desativado = -1;
    for (clientvendedor.first(); !clientvendedor.eof(); clientvendedor.next()) {
        if (!m_daloja.contains(clientvendedor.fieldByName("codigo").asInteger())) continue;
        if (porsenha() && !dasenha()) continue;
        if (vendedordesativado(clientvendedor)) {
            if (desativado < 0) desativado = clientvendedor.recNo() - 1;
            continue;
        }
        if (achados++ == 0) linha = clientvendedor.recNo() - 1;
    }
    if (porsenha() && achados > 1) {
        QString resposta;
        pergunta(
            QStringLiteral("Senha"),
            QStringLiteral("Achei mais de um usuário com a mesma senha, vou adotar o 1º registro"),
            2, resposta);
    }
    const int escolhido = porsenha() ? 0 : codigo;
    const QString nomeescolhido =
        porsenha() ? QString() : tusuario->currentText().section(" - ", 1);
    if (achados == 0 && desativado < 0) {
        if (audita(QStringLiteral("vendedor não encontrado"), escolhido, nomeescolhido)) return;
        titulo->setText(QStringLiteral("Vendedor não encontrado"));
        tsenha->clear();
        descartateclas();
        if (temparametros() && !porsenha())
            focalista("Escolha o Operador");
        else
            focalista("Digite a senha");
        return;
    }
    if (achados == 0) {
        clientvendedor.moveTo(desativado);
        if (audita(QStringLiteral("vendedor desativado"),
                   clientvendedor.fieldByName("codigo").asInteger(),
                   clientvendedor.fieldByName("nome").asString()))
            return;
        titulo->setText(QStringLiteral("Vendedor(a) desativado(a)"));
        tsenha->clear();
        return;
    }
    clientvendedor.moveTo(linha);
    // A seller without a password is never validated by one.
    if (!dasenha()) {
        if (audita(QStringLiteral("senha inválida"), escolhido, nomeescolhido)) return;
        recusasenha();
        return;
    }
    const QString nome = clientvendedor.fieldByName("nome").asString();
    geral->autorizadopor = nome;
    confirmado(clientvendedor.fieldByName("codigo").asInteger(), nome);
}

bool Tfvalida::audita(const QString &motivo, int vendedor, const QString &nome)
{
    ++m_recusadas;
    auditarecusa(motivo + " (" + QString::number(m_recusadas) + " de " +
                     QString::number(recusasporprompt) + ")",
                 m_acao, vendedor > 0 ? QString::number(vendedor) + " - " + nome : QString());
    if (m_recusadas < recusasporprompt) return false;
    tsenha->clear();
    erro("Senha recusada " + QString::number(recusasporprompt) +
         " vezes: esta liberação foi encerrada e a operação não foi validada.");
    done(cancelado);
    return true;
}

void Tfvalida::recusasenha()
{
    erro("Senha inválida");
    // The display keeps both lines: the refusal and what to do next.
    mensagemteclado("Senha inválida", "Escolha o operador");
    tsenha->clear();
    if (!tusuario->isHidden())
        tusuario->setFocus();
    else
        tsenha->setFocus();
}

void Tfvalida::confirmado(int codigo, const QString &nome)
{
    tvendedor = codigo;
    tnomevendedor = nome;
    m_validou = true;
    done(tvendedor);
}

void Tfvalida::bcancelaClick()
{
    done(cancelado);
}

void Tfvalida::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
        bcancelaClick();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return; // the fields answer Enter themselves
    default:
        QDialog::keyPressEvent(e);
    }
}

bool Tfvalida::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(evento)->key();
        const bool enter = tecla == Qt::Key_Return || tecla == Qt::Key_Enter;
        if (enter && objeto == tusuario) {
            if (!tsenha->isHidden())
                tsenha->setFocus(Qt::TabFocusReason);
            else
                bokClick();
            return true;
        }
        if (enter && objeto == tsenha) {
            bokClick();
            return true;
        }
        if (tecla == Qt::Key_Up && objeto == tsenha && !tusuario->isHidden()) {
            tusuario->setFocus(Qt::BacktabFocusReason);
            return true;
        }
    } else if (evento->type() == QEvent::FocusOut) {
        const auto razao = static_cast<QFocusEvent *>(evento)->reason();
        if (objeto == tusuario && razao == Qt::TabFocusReason)
            mensagemteclado("Digite a senha", "");
        // Tabbing out of the password confirms it, as leaving the field always did; a box
        // that pops up over the form takes the focus without confirming anything.
        if (objeto == tsenha && razao == Qt::TabFocusReason && isVisible()) bokClick();
    }
    return QDialog::eventFilter(objeto, evento);
}

void Tfvalida::closeEvent(QCloseEvent *e)
{
    // Alt+F4 does not answer the authorisation: Cancelar does.
    if (e->spontaneous())
        e->ignore();
    else
        QDialog::closeEvent(e);
}

void auditarecusa(const QString &motivo, const QString &acao, const QString &vendedor)
{
    QString texto = "SENHA RECUSADA: " + motivo + " - ação: " + acao;
    if (!vendedor.isEmpty()) texto += " - vendedor: " + vendedor;
    texto += " - estação: " + (fbalcora ? fbalcora->serialdisco().trimmed() : QString());
    // a trail line the database refused is in the error log, and the refusal stands
    (void)gravaauditoria(texto);
}

bool validagerente(const QString &acao)
{
    Tfvalida form;
    form.acao = acao;
    mostramodal(form);
    if (!form.validou() || !geral) return false;
    try {
        geral->sqldiversos.close();
        geral->sqldiversos.open(
            "select codigo,titulo,nome,permitecancelamento,coalesce(desconto_autorizado,0) "
            "as descontoautorizado from vendedor where codigo=" +
            QString::number(form.tvendedor));
        if (geral->sqldiversos.isEmpty()) return false;
        const QString titulo = geral->sqldiversos.fieldByName("titulo").asString();
        return titulo == "GERENTE" || titulo == "EXECUTIVO";
    } catch (const std::exception &) {
        return false;
    }
}

QString operacaonaovalidada()
{
    return QStringLiteral(
        "Operação não validada.\r Causas prováveis: Esta operação é valida somente para usuários "
        "com títulos de Gerentes ou executivos, \rA Senha pode estar inválida ou a operação de "
        "validação foi cancelada");
}
