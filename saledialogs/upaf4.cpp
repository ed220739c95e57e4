/*
 * Identifies the buyer of a sale by document, by customer code or by typed name and address, and
 * hands the result back in `comprador`. FormShow() loads the fields from `comprador`; leaving a
 * field runs saida(), where the document and the code lead to pesquisa(), which looks the customer
 * up and fills the form. Confirma checks the document, asks for confirmation and ends in
 * bsaiClick(), which Voltar and Esc call directly and which writes the fields back. The customer
 * queries share geral->sqldiversos, so a row must be read before the next search reopens it.
 */
#include "upaf4.h"

#include "clientepdv.h"
#include "core/dialogos.h"
#include "core/dispositivos.h"
#include "core/documentos.h"
#include "core/erros.h"
#include "core/layout.h"
#include "core/mensagens.h"
#include "core/parametros.h"
#include "core/paths.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "core/widgets/evnumedit.h"
#include "core/widgets/speedbutton.h"
#include "dialogosvenda.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

// Cleared both in done() and in the destructor, so it goes null as soon as the dialog closes, even
// if the object lives on.
Tfpaf4 *fpaf4 = nullptr;

namespace {

// Ends without a condition on purpose: the lookup receives it bare as its base statement and also
// with a where clause appended.
const QString camposconsulta = QStringLiteral(
    "select codigo,nome,nomefantasia,enderecor,cidader,bairror,cepr,ufr,codcidader,indicacao,"
    "rota,grupo,cpf,cnpj,rg,foneresidencial,fonecontato,fonemovel,nomepai,tipocontribuinte "
    "from CLIENTES");

// How many characters the operator may type into a field. Only typing is bounded: what the
// search writes back (a formatted CNPJ, two phones, a registered name) goes in whole.
const char *propriedadelimite = "limitedigitacao";

// Creates a field that carries its typing limit as a property. QLineEdit's own maximum length
// would also cut texts set by the program, which the search must be able to write whole.
QLineEdit *campotexto(QWidget *pai, int tamanho, bool maiusculas = true)
{
    auto *e = new QLineEdit(pai);
    e->setFont(fontetela(22, true));
    e->setMinimumHeight(46);
    e->setProperty(propriedadelimite, tamanho);
    if (maiusculas) {
        // textEdited fires for the user's edits and not for setText(), so the upper-casing does
        // not call itself and names loaded from the database keep their case. setText() moves the
        // cursor to the end, hence the saved position; without it, typing in the middle of a word
        // would jump.
        QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
            const QString m = t.toUpper();
            if (m == t) return;
            const int pos = e->cursorPosition();
            e->setText(m);
            e->setCursorPosition(pos);
        });
    }
    return e;
}

QLabel *rotulo(QWidget *pai, const QString &texto, QWidget *campo)
{
    auto *l = new QLabel(texto, pai);
    l->setFont(fontetela(17, true));
    l->setBuddy(campo);
    return l;
}

// A key that would take the field past what may be typed into it.
bool passadolimite(QObject *objeto, const QKeyEvent &e)
{
    auto *campo = qobject_cast<QLineEdit *>(objeto);
    if (!campo || !campo->property(propriedadelimite).isValid()) return false;
    // Keys without printable text, such as Backspace and the arrows, are let through, and so are
    // Ctrl combinations, so a full field can still be edited.
    const QString texto = e.text();
    if (texto.isEmpty() || !texto.at(0).isPrint() || e.modifiers() & Qt::ControlModifier)
        return false;
    const int limite = campo->property(propriedadelimite).toInt();
    // Selected text is about to be replaced, so it does not count. With a limit of 14 and a full
    // field, one more character makes 15 and is refused; with 3 characters selected it makes 12
    // and is accepted.
    return campo->text().size() - campo->selectedText().size() + texto.size() > limite;
}

} // namespace

Tfpaf4::Tfpaf4(QWidget *parent)
    : QDialog(parent)
    , sqlpdv(geral ? &geral->pdv : nullptr, "sqlpdv")
{
    setObjectName(QStringLiteral("fpaf4"));
    setWindowTitle(QStringLiteral("CPF ou CNPJ"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 8);
    raiz->setSpacing(8);

    // The title panel with the lookup button.
    auto *topo = new QFrame(corpo);
    pintafundo(topo, visual::azul);
    auto *ht = new QHBoxLayout(topo);
    ht->setContentsMargins(12, 0, 8, 0);
    titulo = barratitulo(topo, QStringLiteral("Identificação do cliente"));
    ht->addWidget(titulo, 1);
    bpesquisar_registros = new TSpeedButton(QStringLiteral("F2 - Pesquisar"), topo);
    bpesquisar_registros->setFont(fontetela(17, true));
    bpesquisar_registros->setCorFonte(Qt::white);
    bpesquisar_registros->setMinimumSize(150, 48);
    ht->addWidget(bpesquisar_registros);
    raiz->addWidget(topo);

    auto *grade = new QGridLayout;
    grade->setContentsMargins(20, 4, 20, 0);
    grade->setHorizontalSpacing(14);
    grade->setVerticalSpacing(6);
    // Fourteen characters hold the bare digits of a CNPJ. The masked form has 18 and still fits,
    // because pesquisa() writes it with setText(), which the limit does not touch.
    tcpf = campotexto(corpo, 14, false);
    tcodigo = new TEvNumEdit(corpo);
    tcodigo->setFont(fontetela(22, true));
    tcodigo->setMinimumHeight(46);
    tcodigo->setDecimais(0);
    tcodigo->limpa();
    tnome = campotexto(corpo, 60);
    tendereco = campotexto(corpo, 60);
    tcidade = campotexto(corpo, 30);
    tbairro = campotexto(corpo, 40);
    ttelefone1 = campotexto(corpo, 20);
    lvalorcredito = new QLabel(QStringLiteral("0,00"), corpo);
    lvalorcredito->setFont(fontetela(24, true));
    lvalorcredito->setStyleSheet(QStringLiteral("color: #1E8E3E;"));
    grade->addWidget(rotulo(corpo, QStringLiteral("CPF/CNPJ"), tcpf), 0, 0);
    grade->addWidget(rotulo(corpo, QStringLiteral("Código"), tcodigo), 0, 1);
    grade->addWidget(tcpf, 1, 0);
    grade->addWidget(tcodigo, 1, 1);
    grade->addWidget(rotulo(corpo, QStringLiteral("Nome"), tnome), 2, 0, 1, 2);
    grade->addWidget(tnome, 3, 0, 1, 2);
    grade->addWidget(rotulo(corpo, QStringLiteral("Endereço"), tendereco), 4, 0, 1, 2);
    grade->addWidget(tendereco, 5, 0, 1, 2);
    grade->addWidget(rotulo(corpo, QStringLiteral("Cidade"), tcidade), 6, 0);
    grade->addWidget(rotulo(corpo, QStringLiteral("Bairro"), tbairro), 6, 1);
    grade->addWidget(tcidade, 7, 0);
    grade->addWidget(tbairro, 7, 1);
    grade->addWidget(rotulo(corpo, QStringLiteral("Telefone"), ttelefone1), 8, 0);
    grade->addWidget(rotulo(corpo, QStringLiteral("Valor de crédito"), nullptr), 8, 1);
    grade->addWidget(ttelefone1, 9, 0);
    grade->addWidget(lvalorcredito, 9, 1);
    grade->setColumnStretch(0, 3);
    grade->setColumnStretch(1, 2);
    raiz->addLayout(grade);
    raiz->addStretch(1);

    auto *botoes = new QHBoxLayout;
    botoes->setContentsMargins(20, 0, 20, 0);
    botoes->setSpacing(12);
    botoes->addWidget(painelbotao(corpo, visual::cinza, bsai, QStringLiteral("Voltar")), 1);
    botoes->addWidget(
        painelbotao(corpo, visual::azul, binsere1, QStringLiteral("&Inserir cliente")), 1);
    botoes->addWidget(painelbotao(corpo, visual::verde, bconfirma, QStringLiteral("&Confirma")), 1);
    raiz->addLayout(botoes);
    raiz->addWidget(
        dicateclas(corpo, QStringLiteral("Enter avança  ·  F2 pesquisa  ·  Esc volta")));

    // The search leaves the focus on Confirma once the buyer is known, so that Enter
    // confirms: this one button takes the focus, and shows it in yellow.
    bconfirma->setFocusPolicy(Qt::StrongFocus);
    // This order is also the path of the Enter key, since eventFilter() moves on with
    // focusNextPrevChild(). A field added to the form needs a place here and in the filter list
    // below.
    setTabOrder(tcpf, tcodigo);
    setTabOrder(tcodigo, tnome);
    setTabOrder(tnome, tendereco);
    setTabOrder(tendereco, tcidade);
    setTabOrder(tcidade, tbairro);
    setTabOrder(tbairro, ttelefone1);
    setTabOrder(ttelefone1, bconfirma);
    for (QWidget *w : {static_cast<QWidget *>(tcpf), static_cast<QWidget *>(tcodigo),
                       static_cast<QWidget *>(tnome), static_cast<QWidget *>(tendereco),
                       static_cast<QWidget *>(tcidade), static_cast<QWidget *>(tbairro),
                       static_cast<QWidget *>(ttelefone1), static_cast<QWidget *>(bconfirma)})
        w->installEventFilter(this);

    connect(bconfirma, &QPushButton::clicked, this, &Tfpaf4::bconfirmaClick);
    connect(bsai, &QPushButton::clicked, this, &Tfpaf4::bsaiClick);
    connect(binsere1, &QPushButton::clicked, this, &Tfpaf4::binsere1Click);
    connect(bpesquisar_registros, &QPushButton::clicked, this, &Tfpaf4::bpesquisar_registrosClick);
    // textChanged also fires for setText() and clear(), so emptying the document sends an empty
    // message that replaces whatever was shown before.
    connect(tcpf, &QLineEdit::textChanged, this, [](const QString &t) { mensagemteclado(t, ""); });

    resize(720, 620);
    ajustaescala(*this);
    centralizaform(*this);
}

Tfpaf4::~Tfpaf4()
{
    if (fpaf4 == this) fpaf4 = nullptr;
}

int Tfpaf4::codigo() const
{
    return tcodigo->inteiro();
}

void Tfpaf4::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    FormShow();
}

void Tfpaf4::FormShow()
{
    if (geral && !geral->caminho_find.isEmpty() && existe(geral->caminho_find))
        bpesquisar_registros->setIcon(QIcon(caminho(geral->caminho_find)));
    primeiravez = true;
    // The code travels as text in `comprador`; an empty or non-numeric one converts to 0, which
    // means no registered customer and leaves the field blank.
    const int codigocliente = comprador.codigocliente.trimmed().toInt();
    if (codigocliente > 0)
        tcodigo->setValue(Money(codigocliente));
    else
        tcodigo->limpa();
    tcpf->setText(sonumeros(comprador.cpfgeral));
    tnome->setText(comprador.nomecliente);
    tendereco->setText(comprador.enderecocliente);
    tcidade->setText(comprador.cidadecliente);
    tbairro->setText(comprador.bairrocliente);
    ttelefone1->setText(comprador.telefonecliente);
    raise();
    activateWindow();
    tcpf->setFocus();
    // A buyer who already has a code is read again, so the form shows the current registration and
    // credit. It comes after the fields are loaded because pesquisa() works from them, and after
    // setFocus() because it may move the focus itself.
    if (codigo() > 0) pesquisa();
}

// Common refusal of a document. The field is cleared last, because clearing it fires textChanged,
// whose handler replaces the message set on the first line.
void Tfpaf4::recusadocumento(const QString &texto)
{
    mensagemteclado(texto, "");
    aviso(texto);
    tcpf->clear();
    tcpf->setFocus();
}

// Finds the customer by document, or by code when the document is blank, and fills the form. Every
// failed check returns early with the focus on the field to correct, except a database error,
// which leaves the fields as they are. A blank document with code 0 is no error: the operator is
// sent on to type a name.
void Tfpaf4::pesquisa()
{
    tc.clear();
    if (tcpf->text().trimmed().isEmpty() && codigo() == 0) {
        mensagemteclado("Digite o nome do cliente", "Tecle enter");
        tnome->setFocus();
        return;
    }
    // Reducing the text to digits first makes a typed mask irrelevant: "529.982.247-25" and
    // "52998224725" both give 11 digits and take the CPF path. Fourteen digits take the CNPJ path,
    // and any other length except zero is refused.
    const QString digitos = sonumeros(tcpf->text());
    tcpf->setText(digitos);
    if (!digitos.isEmpty() && digitos.size() != 11 && digitos.size() != 14) {
        recusadocumento("Digite CPF ou CNPJ válidos");
        return;
    }
    if (digitos.size() == 11) {
        tc = formatacpf(digitos);
        if (!validacpf(digitos)) {
            recusadocumento("CPF Inválido, Digite novamente");
            return;
        }
    } else {
        tc = digitos.isEmpty() ? QString() : formatacnpj(digitos);
        if (!digitos.isEmpty() && !validacnpj(digitos)) {
            recusadocumento("CNPJ Inválido, Digite novamente");
            return;
        }
    }
    // The query compares the column with this masked text, not with the bare digits. It is empty
    // when the search goes by code.
    tcpf->setText(tc);
    Dataset &cliente = geral->sqldiversos;
    try {
        cliente.close();
        // The document wins over the code: the code is used just when no digits were given,
        // whatever tcodigo still holds.
        if (digitos.size() == 11)
            cliente.open(selecionacliente + "cpf=" + quoted(tc));
        else if (digitos.size() == 14)
            cliente.open(selecionacliente + "CNPJ=" + quoted(tc));
        else
            cliente.open(selecionacliente + "codigo=" + QString::number(codigo()));
    } catch (const std::exception &e) {
        erro("Erro " + textoerro(e));
        return;
    }
    if (clientedesativado(cliente)) {
        const QString texto = textoclientedesativado(cliente);
        mensagemteclado(texto, "");
        aviso(texto);
        tcpf->setFocus();
        tcpf->clear();
        return;
    }
    if (cliente.isEmpty() && codigo() > 0) {
        mensagemteclado("Não existe cliente com esse código", "");
        aviso("Não existe cliente com esse código");
        tcodigo->setFocus();
        tcodigo->limpa();
        return;
    }
    // An empty result that gets this far has no code, since the check above returns for codes
    // above 0. What remains is a valid document without a registration, which is accepted: the
    // operator goes on to type the name.
    if (!cliente.isEmpty()) {
        preenche(cliente);
        if (codigo() > 0) lecredito(codigo());
    } else {
        // A document nobody has: no balance of the buyer searched before stays on show.
        lvalorcredito->setText(Money().toString());
        if (geral) geral->tvalorcreditocliente = Money();
    }
    mensagemteclado("Confirme", "Tecle enter");
    // A known name needs no more typing, so the next Enter confirms; otherwise the operator
    // continues with the name.
    if (!tnome->text().trimmed().isEmpty())
        bconfirma->setFocus();
    else
        tnome->setFocus();
}

// Copies the customer's row into the form. The values without a field on screen go to members,
// from which bsaiClick() hands them back.
void Tfpaf4::preenche(const Dataset &cliente)
{
    tcodigo->setValue(Money(cliente.fieldByName("codigo").asInteger()));
    tnome->setText(cliente.fieldByName("nome").asString());
    tendereco->setText(enderecocliente(cliente, QStringLiteral(" nr: ")));
    tcidade->setText(cliente.fieldByName("cidader").asString());
    tbairro->setText(cliente.fieldByName("bairror").asString());
    // The two phones are joined with a double space; the trim removes that gap when either one is
    // empty.
    if (cliente.hasField("fonecontato"))
        ttelefone1->setText((cliente.fieldByName("fonecontato").asString() + "  " +
                             cliente.fieldByName("foneresidencial").asString())
                                .trimmed());
    // A document already in the field is kept. A blank one takes the customer's CPF and, if that
    // is blank too, the CNPJ, so a search by code also brings the document.
    if (tcpf->text().trimmed().isEmpty())
        tcpf->setText(cliente.fieldByName("cpf").asString().trimmed());
    if (tcpf->text().trimmed().isEmpty())
        tcpf->setText(cliente.fieldByName("cnpj").asString().trimmed());
    tidzulpa = cliente.fieldByName("idzulpa").asInteger();
    tipocontribuinte = cliente.fieldByName("tipocontribuinte").asInteger();
    ufcliente = cliente.fieldByName("ufr").asString();
    codcidadecliente = cliente.fieldByName("codcidader").asString();
}

// Sums the customer's balance entries on the pdv connection. The coalesce turns the null sum of a
// customer without entries into 0. It uses geral without a test, so geral must exist, and database
// errors go up to the caller.
Money creditocliente(qlonglong cliente)
{
    Dataset d(&geral->pdv);
    d.open("select coalesce(sum(valor),0) as total from saldocli where cliente=" +
           QString::number(cliente));
    return d.isEmpty() ? Money() : d.fieldByName("total").asMoney();
}

void Tfpaf4::lecredito(int codigo)
{
    try {
        // The total is read completely before the label and geral are changed, so a failed query
        // cannot leave the two showing different amounts.
        const Money total = creditocliente(codigo);
        lvalorcredito->setText(total.toString());
        geral->tvalorcreditocliente = total;
    } catch (const std::exception &e) {
        erro("Erro ao capturar crédito do cliente: " + textoerro(e));
    }
}

// ---- field exits ----

void Tfpaf4::saida(QObject *campo)
{
    // Runs the action of the field being left. The messages name the next field, not this one,
    // because the focus is already moving on. The phone is the last field, so leaving it goes
    // straight to the confirmation.
    if (campo == tcpf) {
        tcpfExit();
    } else if (campo == tcodigo) {
        pesquisa();
    } else if (campo == tnome) {
        mensagemteclado("Digite o endereço do cliente", "Tecle enter");
        minimo(tnome, "Nome deve ter no mínimo 3 caracteres");
    } else if (campo == tendereco) {
        mensagemteclado("Digite a cidade do cliente", "Tecle enter");
        minimo(tendereco, "Endereço deve ter no mínimo 3 caracteres");
    } else if (campo == tcidade) {
        mensagemteclado("Digite o bairro do cliente", "Tecle enter");
    } else if (campo == tbairro) {
        mensagemteclado("Digite o telefone do cliente", "Tecle enter");
    } else if (campo == ttelefone1) {
        mensagemteclado("Confirme", "Tecle enter");
        bconfirmaClick();
    }
}

void Tfpaf4::tcpfExit()
{
    // On an empty document the first exit returns the focus here and the second goes to the code.
    // A filled document is searched at once, whatever primeiravez says.
    const bool vazio = tcpf->text().trimmed().isEmpty();
    if (primeiravez && vazio) {
        // The Enter that opened the dialog must not carry the operator past the document.
        primeiravez = false;
        tcpf->setFocus();
        return;
    }
    if (!vazio)
        pesquisa();
    else
        tcodigo->setFocus();
}

// Trims the field and empties it if one or two characters remain: " Jo " becomes "Jo", is cleared
// and brings the warning, while "Ana" stays. A blank field passes without a warning, because these
// data are optional.
void Tfpaf4::minimo(QLineEdit *campo, const QString &texto)
{
    const QString t = campo->text().trimmed();
    campo->setText(t);
    if (t.size() == 1 || t.size() == 2) {
        campo->clear();
        aviso(texto);
    }
}

// ---- confirmation and hand-back ----

void Tfpaf4::bconfirmaClick()
{
    // The document is checked again here because Confirma can be reached without a search having
    // accepted the current text.
    const QString digitos = sonumeros(tcpf->text());
    // A document is digits and the marks of its mask: letters typed or pasted there would be
    // stored as the buyer's CPF or CNPJ on the fiscal record.
    static const QRegularExpression estranho(QStringLiteral("[^0-9./\\- ]"));
    // Two cases are refused: text without a single digit, such as "--", and text with any
    // character outside the mask, such as "12a". A blank field passes, since a sale may go without
    // a document.
    if (!tcpf->text().trimmed().isEmpty() &&
        (digitos.isEmpty() || tcpf->text().contains(estranho))) {
        recusadocumento("Digite CPF ou CNPJ válidos");
        return;
    }
    if (digitos.size() == 11 && !validacpf(digitos)) {
        recusadocumento("CPF Inválido, Digite novamente");
        return;
    }
    if (digitos.size() == 14 && !validacnpj(digitos)) {
        tcpf->clear();
        tcpf->setFocus();
        return;
    }
    // A document of any other length never went through the search (Confirma was pressed
    // straight after typing it): it would only come back from the tax authority.
    if (!digitos.isEmpty() && digitos.size() != 11 && digitos.size() != 14) {
        recusadocumento("Digite CPF ou CNPJ válidos");
        return;
    }
    // By now the digits number 0, 11 or 14. The CNPJ that results for 0 is not shown, because the
    // question uses the type only when there is a document.
    const QString tipo = digitos.size() == 11 ? QStringLiteral("CPF") : QStringLiteral("CNPJ");
    const bool documento = !tcpf->text().trimmed().isEmpty();
    // Without code and document the question is whether to go on with none; otherwise it is
    // whether the identification is right. Answering no to either clears name, address and
    // document and keeps the dialog open.
    if (codigo() == 0 && !documento) {
        if (!confirma("Tem certeza que não quer incluir nenhum documento ?")) {
            tnome->clear();
            tendereco->clear();
            tcpf->clear();
            tcpf->setFocus();
            return;
        }
    } else {
        const QString pergunta =
            "Confirma a Identificação " +
            (documento ? " deste " + tipo : QStringLiteral(" deste cliente? "));
        mensagemteclado(pergunta, "1-SIM 2-NÃO");
        if (!confirma(pergunta, 310)) {
            tnome->clear();
            tendereco->clear();
            tcpf->clear();
            // Sent after the clear, since emptying tcpf sends its own blank message through
            // textChanged.
            mensagemteclado("Digite o CPF", "");
            tcpf->setFocus();
            return;
        }
    }
    bsaiClick();
}

// Common way out of Voltar, Esc and a confirmed identification: it hands the form back in
// `comprador`, or rejects when there is nothing to hand back.
void Tfpaf4::bsaiClick()
{
    // City, district and phone do not count here: with only those filled in, the dialog is
    // rejected and `comprador` keeps its former contents.
    if (tcpf->text().trimmed().isEmpty() && codigo() <= 0 && tnome->text().trimmed().isEmpty() &&
        tendereco->text().trimmed().isEmpty()) {
        done(QDialog::Rejected);
        return;
    }
    // Drops leftovers of a single character, so they do not reach `comprador` as an address, city
    // or district.
    for (QLineEdit *e : {tendereco, tcidade, tbairro})
        if (e->text().trimmed().size() < 2) e->clear();
    comprador.cpfgeral = tcpf->text();
    // No code goes back as empty text rather than "0"; FormShow() reads either as no customer.
    comprador.codigocliente = codigo() > 0 ? QString::number(codigo()) : QString();
    comprador.nomecliente = tnome->text();
    comprador.enderecocliente = tendereco->text();
    comprador.cidadecliente = tcidade->text();
    comprador.bairrocliente = tbairro->text();
    comprador.telefonecliente = ttelefone1->text();
    comprador.tidzulpa = tidzulpa;
    comprador.FTipoContribuinteCatImposto = tipocontribuinte;
    comprador.ufcliente = ufcliente;
    comprador.codcidade = codcidadecliente;
    // Set before done(), so whoever reacts to the closing already finds it true.
    devolveu = true;
    done(QDialog::Accepted);
}

// ---- customer lookup and registration ----

void Tfpaf4::bpesquisar_registrosClick()
{
    instrucaoconsulta = camposconsulta + " where codigo=1312322";
    instrucaobase = camposconsulta;
    // Marks the lookup as pending; FormActivate() does nothing without this value.
    movimentacao = QStringLiteral("CONSULTA_CLIENTES");
    try {
        Tfconsulta &consulta = criaconsulta();
        consulta.consultaclientes = true;
        consulta.titulo->setText(QStringLiteral("Clientes"));
        mostraconsulta();
    } catch (const std::exception &) {
        erro("Erro ao tentar exibir o formulário de clientes!!");
    }
    FormActivate();
}

// Takes the customer chosen in the lookup, whose code arrives in retornoconsulta. The mark is
// cleared first, so one lookup is handled once, and an empty key means nothing was chosen and
// leaves the form as it is.
void Tfpaf4::FormActivate()
{
    if (movimentacao != "CONSULTA_CLIENTES") return;
    movimentacao.clear();
    const QString chave = retornoconsulta.trimmed();
    if (chave.isEmpty()) return;
    tidzulpa = 0;
    Dataset &cliente = geral->sqldiversos;
    try {
        cliente.close();
        cliente.open(selecionacliente + "codigo=" + QString::number(chave.toLongLong()));
        if (!cliente.isEmpty()) {
            // The document of the chosen customer replaces what was typed.
            tcpf->clear();
            // preenche() fills the document only when the field is blank, which is why it is
            // cleared just before. pesquisa() then applies the usual checks and reads the credit;
            // it reopens this same dataset, so the row must not be used after that call.
            preenche(cliente);
            if (codigo() > 0) pesquisa();
        }
    } catch (const std::exception &e) {
        erro("Erro " + textoerro(e));
    }
    geral->sqldiversos.close();
    retornoconsulta.clear();
}

void Tfpaf4::binsere1Click()
{
    if (!geral || !parametroligado(geral->clientparam, "ACESSO11")) {
        erro("Você não tem acesso a essa função");
        return;
    }
    // The registration is a hook that may be unset; the button then does nothing.
    if (!cadastracliente) return;
    try {
        cadastracliente();
    } catch (const std::exception &e) {
        erro(nomeclasse(e) + " Erro: " + textoerro(e));
    }
}

// ---- closing and keys ----

void Tfpaf4::reject()
{
    // Esc is the hand-back, taken when the key comes up.
}

// The global is cleared before the base class closes the dialog, so code that runs on the closing
// no longer finds it there.
void Tfpaf4::done(int resultado)
{
    if (fpaf4 == this) fpaf4 = nullptr;
    QDialog::done(resultado);
}

// QDialog would answer Enter by clicking a default button and Escape by calling reject(). Both are
// dropped here, because Enter is handled in eventFilter() and Escape when the key is released.
void Tfpaf4::keyPressEvent(QKeyEvent *e)
{
    if (enter(e->key()) || e->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(e);
}

void Tfpaf4::keyReleaseEvent(QKeyEvent *e)
{
    if (!teclasolta(e->key())) QDialog::keyReleaseEvent(e);
}

// Handles the keys that act on release and reports whether the key was taken. Both eventFilter()
// and keyReleaseEvent() call it: the filter covers the fields and Confirma, the form's own handler
// covers focus elsewhere. The filter stops a taken key, so it does not act twice.
bool Tfpaf4::teclasolta(int tecla)
{
    if (tecla == Qt::Key_F2) {
        bpesquisar_registrosClick();
        return true;
    }
    if (tecla == Qt::Key_Escape) {
        bsaiClick();
        return true;
    }
    return false;
}

bool Tfpaf4::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() == QEvent::KeyPress &&
        passadolimite(objeto, *static_cast<QKeyEvent *>(evento)))
        return true;
    // The keys coming up reach the form first, whichever field has the focus.
    if (evento->type() == QEvent::KeyRelease && teclasolta(static_cast<QKeyEvent *>(evento)->key()))
        return true;
    // Enter on Confirma confirms; in a field it moves the focus on. That move makes the field lose
    // the focus, and the loss comes back through this filter to saida(), which may send the focus
    // somewhere else, for instance to Confirma after a successful search.
    if (evento->type() == QEvent::KeyPress && enter(static_cast<QKeyEvent *>(evento)->key())) {
        if (objeto == bconfirma)
            bconfirmaClick();
        else
            focusNextPrevChild(true);
        return true;
    }
    if (objeto == bconfirma &&
        (evento->type() == QEvent::FocusIn || evento->type() == QEvent::FocusOut))
        bconfirma->setCorFonte(evento->type() == QEvent::FocusIn ? QColor(0xFF, 0xEB, 0x3B)
                                                                 : QColor(Qt::white));
    // Exit actions are skipped while the dialog is not visible, so a field losing the focus then
    // starts no search or question. The event still goes on to the field, which needs it for its
    // own focus handling.
    if (saidadocampo(*evento) && isVisible()) saida(objeto);
    return QDialog::eventFilter(objeto, evento);
}
