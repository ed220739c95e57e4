/*
 * The cash closing dialog, with a second report that lists the cash movements. For the closing,
 * imprimeClick turns the fields into three SQL conditions, reads the drawer's sums, the kept PIX
 * and the figures per payment method, then builds the text in memoimpressao, writes it to a file
 * and sends it to a page preview, the fiscal printer or the non-fiscal one. The reads must come
 * before the text, which is built from the members and the clifec dataset they fill. A drawer
 * figure that could not be read is named in naolidos, so that it and what rests on it print as an
 * error and not as an amount. The list, started by imprime2Click, shares the store, user, seller,
 * operator and method fields, but has its own dates, hours and permission.
 */
#include "u_relv18.h"

#include "campos.h"
#include "core/dialogos.h"
#include "core/dispositivos.h"
#include "core/erros.h"
#include "core/gravacao.h"
#include "core/layout.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/parametros.h"
#include "core/paths.h"
#include "core/rotinas.h"
#include "core/sistema.h"
#include "core/sqltext.h"
#include "core/u_tela.h"
#include "core/uaguarde.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "core/widgets/evdateedit.h"
#include "core/widgets/evnumedit.h"
#include "core/widgets/speedbutton.h"
#include "payments/upix.h"
#include "platform/disco/arquivointeiro.h"
#include "platform/printer/bibliotecaimpressora.h"
#include "platform/printer/saidaimpressora.h"
#include "platform/printer/servicoimpressao.h"
#include "stock/troca.h"
#include "uexpcampos.h"
#include "urel100.h"
#include "urel43.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QTabWidget>

// Set by the constructor and cleared by the destructor, so it is null while no closing form
// exists.
Trelv18 *relv18 = nullptr;

namespace {

// 40 characters is the width of the whole report: a method line takes 12 for the name, 9 for the
// registered amount, 9 for the counted one and 10 for the difference.
const QString separador = QString(40, u'=');
const QString arquivotexto = QStringLiteral("\\duvela\\fecaixa.txt");

// An hour field with a mask gives back its colons even when nothing was typed, so testing for
// empty text would not tell a blank hour from a filled one; the digits do.
bool temdigitos(const QString &t)
{
    return !sonumeros(t).isEmpty();
}

// The mask lets in digits but does not limit their value, so 99:99:99 can be typed. periodovalido
// does the checking of the hour itself.
QLineEdit *hora(QWidget *pai, const QString &nome)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(nome);
    e->setInputMask(QStringLiteral("90:00:00;_"));
    return e;
}

// Codes are whole numbers of at most three characters. The editingFinished handlers look up the
// name that goes beside them.
TEvNumEdit *codigo(QWidget *pai, const QString &nome)
{
    auto *e = new TEvNumEdit(pai);
    e->setObjectName(nome);
    e->setDecimais(0);
    e->setMaxLength(3);
    return e;
}

// A sale cancelled at the till (marked "EC") is sold no more: neither its payment lines nor its
// change count, whoever undoes it on the back office afterwards. A payment line whose header is
// gone counts, as before.
QString foradascanceladas()
{
    // In SQL a null compared with <> is not true, so without the coalesce a sale whose status is
    // null would drop out of the closing along with the cancelled ones. The statement that uses
    // this must have fec_saidas in its from clause.
    return " and (coalesce(fec_saidas.status," + quoted({}) + ")<>" + quoted(QStringLiteral("EC")) +
           ")";
}

// The period of a table's date and time columns, in the main database's dialect.
QString periodo(const QString &tabela, const QString &a, const QString &b)
{
    // This dialect joins date and hour into one text and compares it as text, so both sides need
    // the same shape: ten characters of date, a space, then the hour. Both bounds are part of the
    // period.
    if (geral->tipobancodedados == 1)
        return " and (left(" + tabela + ".data,10)||" + "' '" + "||" + tabela + ".hora>=" + a +
               ") and (left(" + tabela + ".data,10)||" + "' '" + "||" + tabela + ".hora<=" + b +
               ")";
    // Here the joined text is cast to a date and time before comparing, and between also takes in
    // both bounds. Each variant starts with " and", so it can only follow a where clause that
    // already has a condition.
    return " and CAST(CONCAT(" + tabela + ".data, " + "' '" + ", " + tabela +
           ".hora) AS DATETIME) between cast(" + a + " AS DATETIME) and cast(" + b +
           " as datetime) ";
}

// Joins a day and an hour into a quoted bound for periodo, with the single space that periodo puts
// between the two columns.
QString limite(const TEvDateEdit *data, const QString &hora)
{
    return quoted(databanco(data->date()) + " " + hora);
}

// A report page sent where the destination dialog said: 1 printer, 2 preview, 4 PDF file.
void saidapagina(relatorio::Relatorio &r, int destino, QWidget *pai)
{
    // The destination is the number the dialog returned. A number other than 1, 2 or 4 falls
    // through the three branches and nothing is sent.
    if (destino == 1) {
        QPrinter impressora(QPrinter::HighResolution);
        servicoimpressao().apontaimpressora(impressoracorrente(), impressora);
        // A copy count set to 0 or below still prints one copy.
        r.imprime(impressora, std::max(1, geral->numcopiasimpressao));
    } else if (destino == 2) {
        r.previa(pai, [](QDialog &d) { return mostramodal(d); });
    } else if (destino == 4) {
        QString falha;
        // The function that writes the file returns nothing, so a failed save is turned into an
        // exception carrying its reason. The message shown at the end takes its text from falha.
        if (!abrerelatorioarquivo(
                [&](const QString &local) {
                    QString motivo;
                    if (!r.salvapdf(local, &motivo)) throw std::runtime_error(motivo.toStdString());
                },
                QStringLiteral("c:\\duvela\\relatorio.pdf"), &falha))
            erro("Erro ao gerar relatório: " + falha);
    }
}

// The drawer's cash: the method the sales' change is given in, and that the cash rows without a
// method belong to. The store's lowest method whose fiscal payment code is cash's ("01"), else
// method 1, the till's cash. A read that fails raises.
struct FormaDinheiro
{
    int codigo = 1;
    QString nome;
};

FormaDinheiro formadinheiro()
{
    FormaDinheiro f;
    Dataset d(&geral->conexao, QStringLiteral("relv18dinheiro"));
    // The order by code is what makes the first row the lowest method, so with codes 3 and 7 both
    // marked as cash, 3 is taken. Without it the database could return either one.
    d.open(traduzsql("select codigo,tipo from formas where formanfe like " + quoted("01%") +
                     " order by codigo"));
    if (!d.isEmpty()) {
        f.codigo = d.fieldByName("codigo").asInteger();
        f.nome = d.fieldByName("tipo").asString();
        return f;
    }
    d.close();
    d.open(QStringLiteral("select tipo from formas where codigo=1"));
    // The code stays at its default of 1 here. If the store has no method 1 either, the name falls
    // back to DINHEIRO, so the cash line of the report still has a name.
    f.nome = d.isEmpty() ? QStringLiteral("DINHEIRO") : d.field(0).asString();
    return f;
}

// The names a user's payment lines may hold. A sale's lines keep the whole name of its user, as
// his cash rows do; lines recorded when they kept only the first 10 characters (usuariodavenda),
// as the sale's header still does, are his only when no other user's name begins with those
// characters ("OPERADOR CAIXA 1" and "OPERADOR CAIXA 2" share theirs): such a line is then
// nobody's own, and only the closing of all users counts it. A read that fails raises.
QStringList nomesdousuario(const QString &usuario)
{
    // A name that usuariodavenda leaves unchanged has no shorter form to look for, so it is
    // returned alone without reading the users.
    const QString antigo = usuariodavenda(usuario);
    if (antigo == usuario) return {usuario};
    Dataset d(&geral->conexao, QStringLiteral("relv18usuarios"));
    d.open(QStringLiteral("select usuario from param"));
    for (; !d.eof(); d.next()) {
        const QString outro = d.field(0).asString().trimmed();
        // Another user with the same first 10 characters makes the short form ambiguous, so it is
        // left out. For OPERADOR NOITE the short form is OPERADOR N: if OPERADOR NORTE exists,
        // only the whole name is returned, while with OPERADOR DIA as the only other user both
        // forms are.
        if (outro != usuario && usuariodavenda(outro) == antigo) return {usuario};
    }
    return {usuario, antigo};
}

// The condition that a payment line's user, in `coluna`, is one of `nomes`.
QString nalista(const QString &coluna, const QStringList &nomes)
{
    // The list must hold at least one name, since "in ()" is not valid SQL. Callers add this
    // condition only when a user was typed, and nomesdousuario returns one name or two.
    QStringList literais;
    for (const QString &n : nomes)
        literais << quoted(n);
    return "(" + coluna + " in (" + literais.join(u',') + "))";
}

} // namespace

QString nomevendedor(int codigo)
{
    // An empty result covers three cases alike: a code not above 0, a code with no row and a read
    // that failed. The read uses the shared clientvendedor dataset and replaces whatever it held.
    if (codigo <= 0 || !geral) return {};
    try {
        geral->clientvendedor.close();
        geral->clientvendedor.open(
            traduzsql("select nome from vendedor where codigo=" + QString::number(codigo)));
        if (geral->clientvendedor.isEmpty()) return {};
        return geral->clientvendedor.fieldByName("nome").asString();
    } catch (const std::exception &) {
        return {};
    }
}

QString colunavalor(Money valor, int largura)
{
    // Text wider than the column is formatted again in the second form. If it is still too wide it
    // is left whole, so the columns to its right shift but no digit is lost. A text of 5
    // characters in a width of 9 gets 4 spaces before it.
    QString t = valor.toString();
    if (t.size() > largura) t = valor.format(2, false);
    return t.rightJustified(largura, u' ');
}

// The form can be built while geral is null: the datasets then get no connection and FormShow
// leaves at once. The fields are filled by the call to FormShow at the end, once the widgets
// exist, and not when the window is shown.
Trelv18::Trelv18(QWidget *parent)
    : QDialog(parent)
    , clifec(geral ? &geral->conexao : nullptr, QStringLiteral("clifec"))
    , sqlfec(geral ? &geral->conexao : nullptr, QStringLiteral("sqlfec"))
    , clientlancamentos(geral ? &geral->conexao : nullptr, QStringLiteral("clientlancamentos"))
{
    relv18 = this;
    setObjectName(QStringLiteral("relv18"));
    setWindowTitle(QStringLiteral("Fechamento de caixa"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(760, 600);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 8);
    raiz->addWidget(barratitulo(corpo, QStringLiteral("Fechamento de caixa")));
    auto *g = new QGridLayout;
    g->setContentsMargins(16, 8, 16, 8);
    tnumeroloja = new QComboBox(corpo);
    tnumeroloja->setEditable(true);
    TUSUARIO = new QLineEdit(corpo);
    TUSUARIO->setMaxLength(40);
    // the users are kept in capitals, and the sales and movements carry them so
    maiusculas(TUSUARIO);
    vendedor = codigo(corpo, QStringLiteral("vendedor"));
    lvendedor = new QLabel(corpo);
    tcodoperador = codigo(corpo, QStringLiteral("tcodoperador"));
    loperador = new QLabel(corpo);
    tdata1 = new TEvDateEdit(corpo);
    h1 = hora(corpo, QStringLiteral("h1"));
    tdata2 = new TEvDateEdit(corpo);
    h2 = hora(corpo, QStringLiteral("h2"));
    filtro = new QComboBox(corpo);
    // imprimeClick compares the chosen text with DATA DA VENDA, so a change to this wording must
    // be made there too. The first item, by the cash date, is what the form opens on.
    filtro->addItems({QStringLiteral("DATA DO CAIXA"), QStringLiteral("DATA DA VENDA")});
    tforma = codigo(corpo, QStringLiteral("tforma"));
    lformas = new QLabel(corpo);
    ordem = new QCheckBox(QStringLiteral("ordem Alfabética"), corpo);
    destino = new QComboBox(corpo);
    // The position matters and not the text: enviarelatorio reads 0 as the page preview, 1 as the
    // fiscal printer and 2 as the non-fiscal one. The same number is stored in flags.relv18, so
    // another order would also change the meaning of what was saved.
    destino->addItems(
        {QStringLiteral("Normal"), QStringLiteral("ECF"), QStringLiteral("Imp não fiscal")});
    tiporelatorio = new QComboBox(corpo);
    // cegos() takes position 0 as the blind closing, which is therefore the report the form opens
    // on.
    tiporelatorio->addItems({QStringLiteral("Caixa cego"), QStringLiteral("Fechamento de caixa")});
    int l = 0;
    // Puts a label and up to three widgets on the next row of the grid. The counter l is captured
    // by reference, so the order of the calls below is the order of the rows on screen.
    const auto linha = [&](const QString &rotulo, QWidget *a, QWidget *b = nullptr,
                           QWidget *c = nullptr) {
        g->addWidget(new QLabel(rotulo, corpo), l, 0);
        g->addWidget(a, l, 1);
        if (b) g->addWidget(b, l, 2);
        if (c) g->addWidget(c, l, 3);
        ++l;
    };
    linha(QStringLiteral("Loja:"), tnumeroloja);
    linha(QStringLiteral("Usuário:"), TUSUARIO);
    linha(QStringLiteral("Vendedor:"), vendedor, lvendedor);
    linha(QStringLiteral("Cod.Operador"), tcodoperador, loperador);
    linha(QStringLiteral("Data de:"), tdata1, h1);
    linha(QStringLiteral("Até:"), tdata2, h2);
    linha(QString(), filtro, ordem);
    linha(QStringLiteral("Forma de Pagamento:"), tforma, lformas);
    linha(QStringLiteral("&Destino da Impressão"), destino);
    linha(QStringLiteral("Tipo do relatório"), tiporelatorio);
    raiz->addLayout(g);
    auto *b1 = new QHBoxLayout;
    b1->addWidget(painelbotao(corpo, visual::verde, imprime, QStringLiteral("&Imprimir")));
    raiz->addLayout(b1);
    auto *g2 = new QGridLayout;
    g2->setContentsMargins(16, 8, 16, 8);
    datainicial = new TEvDateEdit(corpo);
    h3 = hora(corpo, QStringLiteral("h3"));
    datafinal = new TEvDateEdit(corpo);
    h4 = hora(corpo, QStringLiteral("h4"));
    tipolancamento = new QComboBox(corpo);
    // The blank first item means no filter by type. The other texts, put in capitals, are the keys
    // of the column map in imprime2Click, so a new or renamed item needs its entry there.
    tipolancamento->addItems({QString(), QStringLiteral("Fundo de caixa"),
                              QStringLiteral("Contas recebidas"), QStringLiteral("Pagamentos"),
                              QStringLiteral("Sangria"), QStringLiteral("Coleta")});
    comboordem = new QComboBox(corpo);
    // These texts go into the SQL of the list as column names, after "order by fcaixa.", so an
    // item must be the name of a column of fcaixa.
    comboordem->addItems({QStringLiteral("Data"), QStringLiteral("Operador")});
    g2->addWidget(new QLabel(QStringLiteral("De:"), corpo), 0, 0);
    g2->addWidget(datainicial, 0, 1);
    g2->addWidget(h3, 0, 2);
    g2->addWidget(new QLabel(QStringLiteral("Até:"), corpo), 1, 0);
    g2->addWidget(datafinal, 1, 1);
    g2->addWidget(h4, 1, 2);
    g2->addWidget(new QLabel(QStringLiteral("Lançamentos no caixa"), corpo), 2, 0);
    g2->addWidget(tipolancamento, 2, 1);
    g2->addWidget(new QLabel(QStringLiteral("Ordenação do relatório"), corpo), 3, 0);
    g2->addWidget(comboordem, 3, 1);
    raiz->addLayout(g2);
    auto *b2 = new QHBoxLayout;
    b2->addWidget(painelbotao(corpo, visual::azul, imprime2, QStringLiteral("&Imprimir")));
    b2->addWidget(painelbotao(corpo, visual::cinza, bsai, QStringLiteral("Voltar")));
    raiz->addLayout(b2);
    connect(imprime, &QPushButton::clicked, this, &Trelv18::imprimeClick);
    connect(imprime2, &QPushButton::clicked, this, &Trelv18::imprime2Click);
    // Both sections print with "&Imprimir"; Alt+I goes to the first, the closing, which two
    // buttons of one letter would leave to neither.
    imprime2->setShortcut(QKeySequence());
    connect(bsai, &QPushButton::clicked, this, &QDialog::close);
    // editingFinished comes on Enter and when the field loses the focus, so the name beside a code
    // is refreshed on both. The print handlers rely on this when they drop the focus first.
    connect(vendedor, &QLineEdit::editingFinished, this, &Trelv18::vendedorExit);
    connect(tcodoperador, &QLineEdit::editingFinished, this, &Trelv18::tcodoperadorExit);
    connect(tforma, &QLineEdit::editingFinished, this, &Trelv18::tformaExit);
    // If scaling or centring fails the form keeps its fixed size and is still usable, so the
    // exception goes no further.
    try {
        ajustaescala(*this);
        centralizaform(*this);
    } catch (...) {
    }
    FormShow();
}

Trelv18::~Trelv18()
{
    // Another form may have taken the pointer since this one was built, and then it must not be
    // cleared here.
    if (relv18 == this) relv18 = nullptr;
}

Trelv18::TotaisFormas Trelv18::totaisformas()
{
    // Walks clifec from its first row and leaves it at the end, so whoever reads it next has to
    // call first() again. A closed dataset gives three zeros, which mean "not read"; naolidos is
    // what tells them from real zeros.
    TotaisFormas t;
    if (!clifec.active()) return t;
    for (clifec.first(); !clifec.eof(); clifec.next()) {
        t.registrado = (t.registrado + clifec.fieldByName("valorregistrado").asMoney()).rounded(4);
        t.coletado = (t.coletado + clifec.fieldByName("valorcoletado").asMoney()).rounded(4);
        t.diferenca = (t.diferenca + clifec.fieldByName("valordiferenca").asMoney()).rounded(4);
    }
    return t;
}

std::optional<Money> Trelv18::diferencanocaixa()
{
    // One unread figure is enough to give no difference at all, because the formula below would
    // count it as zero.
    if (!naolidos.isEmpty()) return std::nullopt;
    const TotaisFormas t = totaisformas();
    // What was counted less what the drawer should hold. With 500 registered, 20 of change of
    // which 5 in vouchers, 100 received, a float of 50, 30 paid and 200 withdrawn, sold is 480 and
    // the sum in brackets is 400. If 405 was counted, 405 - 400 - 5 gives 0: the vouchers are in
    // the change but took no cash out.
    const Money vendido = t.registrado - troco;
    return t.coletado - (vendido + contasrecebidas + fundodecaixa - pagamentosnocaixa - sangria) -
           contra;
}

bool Trelv18::cegos() const
{
    return tiporelatorio->currentIndex() == 0;
}

void Trelv18::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
}

void Trelv18::closeEvent(QCloseEvent *e)
{
    // The report's last destination, a convenience: unwritten, the form opens on the old one.
    (void)gravabanco("update flags set relv18=" + quoted(QString::number(destino->currentIndex())));
    QDialog::closeEvent(e);
}

void Trelv18::keyPressEvent(QKeyEvent *e)
{
    // Esc goes through close(), as the Voltar button does, so closeEvent stores the chosen
    // destination either way.
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (e->key() == Qt::Key_F2) {
        // F2 opens a search only from the seller, operator and method fields. From anywhere else
        // the key goes on to the dialog's own handling.
        const QWidget *foco = focusWidget();
        if (foco == vendedor) {
            pesquisavendedor(vendedor, lvendedor, QStringLiteral("VENDEDOR"));
            return;
        }
        if (foco == tcodoperador) {
            pesquisavendedor(tcodoperador, loperador, QStringLiteral("OPERADOR"));
            return;
        }
        if (foco == tforma) {
            pesquisaforma();
            return;
        }
    }
    QDialog::keyPressEvent(e);
}

void Trelv18::pesquisavendedor(TEvNumEdit *campo, QLabel *nome, const QString &tipo)
{
    try {
        // The search window takes its request from shared variables: movimentacao says what is
        // searched, and instrucaoconsulta and instrucaobase hold the statement. They have to be
        // set before mostraconsulta, which returns when the choice is made.
        movimentacao = tipo;
        instrucaoconsulta = QStringLiteral("select codigo,nome FROM vendedor");
        instrucaobase = instrucaoconsulta;
        mostraconsulta();
    } catch (const std::exception &) {
        movimentacao.clear();
        erro(QStringLiteral("Erro ao tentar exibir o formulário de Categorias!!"));
        return;
    }
    // The answer is copied and then both shared variables are emptied, so a later search cannot
    // pick up this choice. An empty answer means nothing was chosen, and the field stays as it
    // was.
    const QString chave = retornoconsulta.trimmed();
    retornoconsulta.clear();
    movimentacao.clear();
    if (chave.isEmpty()) return;
    try {
        Dataset d(&geral->conexao, QStringLiteral("relv18vendedor"));
        // The row is read again by its code, so code and name come from the same record and are
        // set together. If it no longer exists neither one changes.
        d.open(traduzsql("select codigo,nome from vendedor where codigo=" + N(chave.toLongLong())));
        if (d.isEmpty()) return;
        campo->setValue(Money(d.fieldByName(QStringLiteral("codigo")).asInteger()));
        nome->setText(d.fieldByName(QStringLiteral("nome")).asString());
    } catch (const std::exception &) {
        // the field keeps what it had
    }
}

void Trelv18::pesquisaforma()
{
    try {
        // Same exchange through the shared variables as pesquisavendedor, but the name is then
        // found by tformaExit and not by a read of its own.
        movimentacao = QStringLiteral("FORMAS");
        instrucaoconsulta = QStringLiteral("select codigo,tipo FROM formas");
        instrucaobase = instrucaoconsulta;
        mostraconsulta();
    } catch (const std::exception &) {
        movimentacao.clear();
        erro(QStringLiteral("Erro ao tentar exibir o formulário de formas!!"));
        return;
    }
    const QString chave = retornoconsulta.trimmed();
    retornoconsulta.clear();
    movimentacao.clear();
    if (chave.isEmpty()) return;
    // as if the code had been typed and confirmed with Enter
    tforma->setValue(Money(chave.toInt()));
    // A value set by code does not emit editingFinished, so the lookup of the name has to be
    // called here.
    tformaExit();
}

void Trelv18::FormShow()
{
    // Runs its body once per form. Without a geral the flag stays unset, so a later call could
    // still fill the fields.
    if (mostrado || !geral) return;
    mostrado = true;
    const QDate hoje = QDate::currentDate();
    datainicial->setDate(hoje);
    datafinal->setDate(hoje);
    tdata1->setDate(hoje);
    tdata2->setDate(hoje);
    // The column comes with the schema; an older database gets it here.
    try {
        Dataset coluna(&geral->conexao, QStringLiteral("relv18flags"));
        // A condition that no row meets brings back the columns without any data, which is all
        // hasField needs.
        coluna.open(QStringLiteral("select * from flags where 1=2"));
        if (!coluna.hasField(QStringLiteral("relv18")))
            (void)gravabanco(QStringLiteral("ALTER TABLE flags add relv18 varchar(1)"));
        Dataset f(&geral->conexao, QStringLiteral("relv18destino"));
        f.open(QStringLiteral("select relv18 from flags"));
        bool ok = false;
        // A missing row, a blank or a text that is no number leaves ok false, and a number outside
        // the list fails the range test. So with three items "2" selects the non-fiscal printer,
        // while "7" leaves the form on its first destination.
        const int d = f.isEmpty() ? -1 : f.fieldByName("relv18").asString().trimmed().toInt(&ok);
        if (ok && d >= 0 && d < destino->count()) destino->setCurrentIndex(d);
    } catch (const std::exception &) {
    }
}

void Trelv18::vendedorExit()
{
    // The label is emptied before anything else, so a name never stays beside a code it does not
    // belong to. The report prints its seller line only when this label has text.
    lvendedor->clear();
    if (vendedor->inteiro() <= 0) return;
    try {
        const QString nome = nomevendedor(vendedor->inteiro());
        if (nome.isEmpty()) {
            mensagem(QStringLiteral("Vendedor"),
                     QStringLiteral("Vendedor/Operador não encontrado "), QStringLiteral("AVISO"),
                     310);
            // The unknown code is removed from the field, otherwise the closing would filter by a
            // seller that does not exist and come out empty.
            vendedor->limpa();
            return;
        }
        lvendedor->setText(nome);
    } catch (const std::exception &) {
    }
}

void Trelv18::tcodoperadorExit()
{
    // Operators are looked up in the same table as sellers, by the same steps as vendedorExit, but
    // they fill their own label and filter by codoperador.
    loperador->clear();
    if (tcodoperador->inteiro() <= 0) return;
    try {
        const QString nome = nomevendedor(tcodoperador->inteiro());
        if (nome.isEmpty()) {
            mensagem(QStringLiteral("Vendedor"),
                     QStringLiteral("Vendedor/Operador não encontrado "), QStringLiteral("AVISO"),
                     310);
            tcodoperador->limpa();
            return;
        }
        loperador->setText(nome);
    } catch (const std::exception &) {
    }
}

void Trelv18::tformaExit()
{
    if (tforma->inteiro() <= 0) return;
    try {
        geral->clientformas.close();
        geral->clientformas.open("select * from formas where codigo=" +
                                 QString::number(tforma->inteiro()));
        // An unknown method empties the name without a message and the code stays in the field,
        // unlike the seller and operator lookups, which empty both.
        lformas->setText(geral->clientformas.isEmpty()
                             ? QString()
                             : geral->clientformas.fieldByName("tipo").asString());
    } catch (const std::exception &) {
    }
}

void Trelv18::imprimeClick()
{
    // Taking the focus away makes the field being typed in emit editingFinished. A code just typed
    // is then looked up, and an unknown seller or operator removed, before the fields are read
    // below.
    if (QWidget *f = focusWidget()) f->clearFocus();
    // The two kinds of closing have separate permissions, so a user may be allowed the blind one
    // and not the one that shows the registered amounts.
    if (!cegos() && !ligadoparam(QStringLiteral("ACESSO61"))) {
        erro(QStringLiteral("Você não tem permissão para acessar este módulo do sistema"));
        return;
    }
    if (cegos() && !ligadoparam2(QStringLiteral("ACESSO118"))) {
        erro(QStringLiteral("Você não tem permissão para acessar o caixa cego"));
        return;
    }
    // The store's code is the first two characters of the text: "02 - CENTRO" gives 2 and "3"
    // gives 3. Text that does not start with a number gives 0, which condicoes takes as no filter
    // by store. A blank box leaves tcodloja as it stands.
    if (!tnumeroloja->currentText().trimmed().isEmpty())
        tcodloja = tnumeroloja->currentText().left(2).trimmed().toInt();
    // The customised model replaces the whole closing, so it leaves before the period check and
    // the reads. The blind closing is always the one built here.
    if (param3(QStringLiteral("modeloorcamentofechcaixa")).trimmed().left(2) ==
            QLatin1String("02") &&
        !cegos()) {
        personalizado();
        return;
    }
    if (!periodovalido()) return;
    titulo =
        "De: " + tdata1->text() + " " + h1->text() + " até: " + tdata2->text() + " " + h2->text();
    titulo1.clear();
    // A blank hour widens to the start or the end of its day, so two blank hours take in whole
    // days.
    const QString hi = temdigitos(h1->text()) ? h1->text() : QStringLiteral("00:00:00");
    const QString hf = temdigitos(h2->text()) ? h2->text() : QStringLiteral("23:59:59");
    const QString A = limite(tdata1, hi), B = limite(tdata2, hf);
    // By the cash date the sale's single datacaixa column is compared with the bounds; by the
    // sale's date its separate date and hour columns are joined by periodo. This choice concerns
    // the sales alone: the cash rows go by their own date and hour in both cases.
    const QString periodovenda =
        filtro->currentText() == QLatin1String("DATA DA VENDA")
            ? periodo(QStringLiteral("fec_saidas"), A, B)
            : " and (fec_saidas.datacaixa between " + A + " and " + B + ")";
    const QString periodocaixa = periodo(QStringLiteral("fcaixa"), A, B);
    const QString usuario = TUSUARIO->text().trimmed();
    const int cvend = vendedor->inteiro(), coper = tcodoperador->inteiro(),
              cforma = tforma->inteiro();
    // Must be emptied before the reads: a figure that failed in the previous closing would
    // otherwise keep this one marked as incomplete.
    naolidos.clear();
    // A sale is the user's by its payment lines, which name him whole (its header keeps only
    // the first 10 characters of his name, which two users may share).
    QStringList nomes;
    // Without the user's names the sales could not be told apart, so a failed read here ends the
    // closing, while a failure in the reads further on only marks its figure.
    if (!usuario.isEmpty()) {
        try {
            nomes = nomesdousuario(usuario);
        } catch (const std::exception &e) {
            erro("Erro ao ler os usuários: " + textoerro(e));
            return;
        }
    }
    if (!usuario.isEmpty()) titulo1 += "USUÁRIO: " + usuario;
    if (cvend > 0) titulo1 += "Vendedor: " + QString::number(cvend) + " - " + lvendedor->text();
    if (coper > 0)
        titulo1 += " Cod.Operador: " + QString::number(coper) + " - " + loperador->text();
    // The three reads report their own failures and let the closing go on. They all have to be
    // done before gravaarquivo, which prints from what they left in the members.
    const Condicoes c = condicoes(periodovenda, periodocaixa, usuario, nomes, cvend, coper);
    lesomas(c);
    lepixmantidos(cforma);
    leformas(c, cforma);
    // Starts at zero and is added to by gravaarquivo, which needs it for the total sold. If the
    // file cannot be written the report is not sent either.
    Money totalregistrado;
    try {
        gravaarquivo(caminho(arquivotexto), totalregistrado);
    } catch (const std::exception &e) {
        erro("Erro ao gerar relatório: " + textoerro(e));
        return;
    }
    enviarelatorio();
}

bool Trelv18::periodovalido()
{
    // Both days are required here, while the list of movements takes a missing day as no limit.
    if (!tdata1->temData() || !tdata2->temData()) {
        erro(QStringLiteral("Perído de datas é Obrigatório"));
        tdata1->setFocus();
        return false;
    }
    const auto horavalida = [](const QString &t) {
        return QTime::fromString(t, QStringLiteral("hh:mm:ss")).isValid();
    };
    // A blank hour is no error, since imprimeClick puts the day's start or end in its place. When
    // both hours of a pair have digits, each must be a real time of day: 23:59:59 passes, while
    // 24:00:00 and an hour typed halfway do not. The hours of the movements section are checked
    // along with the closing's.
    for (const auto &[a, b] : {std::pair{h1, h2}, std::pair{h3, h4}}) {
        if (temdigitos(a->text()) && temdigitos(b->text()) &&
            (!horavalida(a->text()) || !horavalida(b->text()))) {
            QString resposta;
            pergunta(QString(), QStringLiteral("Hora inválida! Aceita até 23:59:59"), 2, resposta);
            a->setFocus();
            return false;
        }
    }
    return true;
}

Trelv18::Condicoes Trelv18::condicoes(const QString &periodovenda, const QString &periodocaixa,
                                      const QString &usuario, const QStringList &nomes, int cvend,
                                      int coper) const
{
    // An exchange into credit moves no money through the drawer: neither its document nor its
    // cash row is a figure of the closing.
    const QString vendasemtroca = troca::condicaovendasemtroca();
    const QString caixasemtroca = troca::condicaocaixasemtroca();
    // The sales' conditions on their header (the change and the vouchers) and on the payment
    // lines (the registered amounts): the same sales, the same user, seller, operator and store.
    QString condicaovenda = " where (coalesce(fec_saidas.flagvenda,0)=0) " + periodovenda;
    // This condition also names columns of fec_saidas, in the period and the cancelled sales, so
    // the statement over tipovend has to join the header to be able to use it.
    QString condicaotipovend = " where (coalesce(tipovend.flagvenda,0)=0) " + periodovenda;
    // a sale cancelled at the till is sold no more
    condicaovenda += foradascanceladas() + vendasemtroca;
    condicaotipovend += foradascanceladas() + vendasemtroca;
    if (!usuario.isEmpty()) {
        // The header alone cannot decide: OPERADOR CAIXA 1 and OPERADOR CAIXA 2 both leave
        // OPERADOR C in it. The exists then asks for a payment line of the same sale that carries
        // one of this user's names.
        condicaovenda += " and (fec_saidas.usuario=" + quoted(usuariodavenda(usuario)) +
                         ") and exists (select 1 from tipovend linhas where linhas.numero=" +
                         "fec_saidas.numero and " + nalista(QStringLiteral("linhas.operador"), nomes) +
                         ")";
        condicaotipovend += " and " + nalista(QStringLiteral("tipovend.operador"), nomes);
    }
    // Payment lines without a method are left out, as they could not be placed on any line of the
    // report.
    condicaotipovend += QStringLiteral(" and (tipovend.codtipo<>0)");
    if (cvend > 0) {
        condicaovenda += " and (fec_saidas.vendedor=" + QString::number(cvend) + ")";
        condicaotipovend += " and (tipovend.vendedor=" + QString::number(cvend) + ")";
    }
    if (coper > 0) {
        condicaovenda += " and (fec_saidas.codoperador=" + QString::number(coper) + ")";
        condicaotipovend += " and (tipovend.codoperador=" + QString::number(coper) + ")";
    }
    // A row without a store counts as store 1. It is therefore in the closing of store 1 and in
    // one without a store filter, and in no other.
    if (tcodloja != 0) {
        condicaovenda += " and (coalesce(fec_saidas.codloja,1)=" + QString::number(tcodloja) + ") ";
        condicaotipovend += " and (coalesce(tipovend.codloja,1)=" + QString::number(tcodloja) + ")";
    }
    // The cash rows' conditions: the period, the user, seller, operator and store.
    QString condicaocaixa = " where (fcaixa.codigo>0) " + periodocaixa + caixasemtroca;
    // Cash rows are matched by the whole name alone. The short form in nomes is meant for the
    // payment lines.
    if (!usuario.isEmpty()) condicaocaixa += " and (fcaixa.operador=" + quoted(usuario) + ")";
    if (cvend > 0) condicaocaixa += " and (fcaixa.vendedor=" + QString::number(cvend) + ")";
    if (coper > 0) condicaocaixa += " and (fcaixa.codoperador=" + QString::number(coper) + ")";
    if (tcodloja != 0)
        condicaocaixa += " and (coalesce(fcaixa.codloja,1)=" + QString::number(tcodloja) + ") ";
    return {condicaovenda, condicaotipovend, condicaocaixa};
}

void Trelv18::lesomas(const Condicoes &c)
{
    const QString &condicaovenda = c.venda;
    const QString &condicaocaixa = c.caixa;
    // The drawer's single sums, each told when it cannot be read and then missing from the
    // report (never a 0,00 it would add up as if read). The vouchers go by the change's
    // conditions: the drawer's difference takes them back from the change they are part of.
    const struct
    {
        // estagio is the number shown in the error message, campo the column to read, and figura
        // the key under which gravaarquivo asks whether the figure was read. A key spelled
        // differently there would let a failed sum print as 0,00.
        QString estagio, sql, campo, figura;
        Money *destino;
    } somas[] = {
        {"1", "select coalesce(sum(troco),0) as troco FROM FEC_SAIDAS " + condicaovenda, "troco",
         "troco", &troco},
        {"2", "select coalesce(sum(contravale),0) as contravale FROM FEC_SAIDAS " + condicaovenda,
         "contravale", "contra", &contra},
        {"3", "select coalesce(sum(contasrecebidas),0) as crecebidas FROM fcaixa " + condicaocaixa,
         "crecebidas", "contasrecebidas", &contasrecebidas},
        {"4", "select coalesce(sum(pagamentos),0) as cpagamentos FROM fcaixa " + condicaocaixa,
         "cpagamentos", "pagamentosnocaixa", &pagamentosnocaixa},
        {"5", "select coalesce(sum(sangria),0) as csangria FROM fcaixa " + condicaocaixa,
         "csangria", "sangria", &sangria},
        {"6", "select coalesce(sum(fundodecaixa),0) as cfundodecaixa FROM fcaixa " + condicaocaixa,
         "cfundodecaixa", "fundodecaixa", &fundodecaixa},
    };
    // The member is set to zero before the read, so after a failure it cannot still hold the sum
    // of an earlier closing. A failure does not stop the loop, and the remaining sums are still
    // read. A sum without group by returns one row even when nothing matches, so there is no test
    // for an empty result.
    for (const auto &s : somas) {
        *s.destino = Money();
        try {
            sqlfec.close();
            sqlfec.open(traduzsql(s.sql));
            *s.destino = sqlfec.fieldByName(s.campo).asMoney().rounded(4);
        } catch (const std::exception &e) {
            naolidos.insert(s.figura);
            erro(s.estagio + ") Erro ao gerar relatório: " + textoerro(e));
        }
    }
}

void Trelv18::lepixmantidos(int cforma)
{
    // The kept PIX's charge rows carry their day, store and method, and no time nor user: the
    // closing lists the store's kept PIX of the period's days whoever closes.
    pixmantidos.reset();
    valorpixmantidos = Money();
    // The blind closing does not print the kept PIX, so it does not read them. pixmantidos is left
    // without a value here, which means "not read", as opposed to 0, which means there were none.
    if (!cegos()) {
        QString sqlpix = "select count(*) as quantidade,coalesce(sum(valorpago),0) as valor from "
                         "tipovorc where (tipovorc.statuspix=" +
                         quoted(statuspixmantido) + ") and (tipovorc.data between " +
                         quoted(databanco(tdata1->date())) + " and " +
                         quoted(databanco(tdata2->date())) + ")";
        if (cforma > 0) sqlpix += " and (tipovorc.codtipo=" + QString::number(cforma) + ")";
        if (tcodloja != 0)
            sqlpix += " and (coalesce(tipovorc.codloja,1)=" + QString::number(tcodloja) + ")";
        try {
            sqlfec.close();
            sqlfec.open(traduzsql(sqlpix));
            // The count is set last, so it has a value only when the amount was read too. A
            // failure is told but not added to naolidos: this money is outside the drawer's sums,
            // and the difference remains valid without it.
            valorpixmantidos = sqlfec.fieldByName("valor").asMoney().rounded(4);
            pixmantidos = sqlfec.fieldByName("quantidade").asInteger();
        } catch (const std::exception &e) {
            erro("Erro ao ler os PIX mantidos pela loja: " + textoerro(e));
        }
    }
}

void Trelv18::leformas(const Condicoes &c, int cforma)
{
    const QString &condicaovenda = c.venda;
    const QString &condicaotipovend = c.tipovend;
    const QString &condicaocaixa = c.caixa;
    const QString umaforma =
        cforma > 0 ? QString::number(cforma) : QString(); // the method chosen, if any
    // Per method: what the sales registered, what was counted, and the difference against what
    // the method should hold. A method's cash rows (receivables, float and supplies less
    // payments and withdrawals) are its own; the change the sales gave, and the rows without a
    // method, are the drawer's cash's. So an exact drawer shows 0,00 on every line, and the
    // differences add up to the drawer's.
    QString sql;
    try {
        // Read inside the try because it raises on failure. The cash method is needed to build the
        // statement, so without it the whole table of methods counts as unread.
        const FormaDinheiro dinheiro = formadinheiro();
        // Each part returns the same five columns in the same order: method, name, registered,
        // counted and difference. The last two have no group by and would return a row even with
        // nothing to sum; their having count(*)>0 keeps an empty cash line out of the report. They
        // must stay last, because they are the ones dropped when another method is chosen.
        const QString partes[] = {
            "select max(tipovend.codtipo) as forma,max(tipovend.nometipo) as nomeforma,"
            "sum(tipovend.valorpago) as valorregistrado,0.00 as valorcoletado,"
            "0-sum(tipovend.valorpago) as valordiferenca from tipovend left join fec_saidas on "
            "fec_saidas.numero=tipovend.numero " +
                condicaotipovend +
                (cforma > 0 ? " and (tipovend.codtipo=" + umaforma + ")" : QString()) +
                " group by tipovend.codtipo",
            "select max(fcaixa.formapagto),max(fcaixa.nomeforma),0.00,coalesce(sum(fcaixa.coleta),"
            "0),coalesce(sum(coalesce(fcaixa.coleta,0)-coalesce(fcaixa.contasrecebidas,0)-"
            "coalesce(fcaixa.fundodecaixa,0)+coalesce(fcaixa.pagamentos,0)+coalesce(fcaixa."
            "sangria,0)),0) from fcaixa " +
                condicaocaixa + " and (fcaixa.formapagto<>0)" +
                (cforma > 0 ? " and (fcaixa.formapagto=" + umaforma + ")" : QString()) +
                " group by fcaixa.formapagto",
            "select " + QString::number(dinheiro.codigo) + "," + quoted(dinheiro.nome) +
                ",0.00,0.00,coalesce(sum(0-coalesce(fcaixa.contasrecebidas,0)-coalesce(fcaixa."
                "fundodecaixa,0)+coalesce(fcaixa.pagamentos,0)+coalesce(fcaixa.sangria,0)),0) "
                "from fcaixa " +
                condicaocaixa +
                " and (coalesce(fcaixa.formapagto,0)=0) and ((coalesce(fcaixa.contasrecebidas,0)"
                "<>0) or (coalesce(fcaixa.fundodecaixa,0)<>0) or (coalesce(fcaixa.pagamentos,0)"
                "<>0) or (coalesce(fcaixa.sangria,0)<>0)) having count(*)>0",
            "select " + QString::number(dinheiro.codigo) + "," + quoted(dinheiro.nome) +
                ",0.00,0.00,coalesce(sum(coalesce(fec_saidas.troco,0)-coalesce(fec_saidas."
                "contravale,0)),0) from fec_saidas " +
                condicaovenda +
                " and ((coalesce(fec_saidas.troco,0)<>0) or (coalesce(fec_saidas.contravale,0)"
                "<>0)) having count(*)>0"};
        // the drawer's cash's parts only when every method, or the cash, is asked for
        const int quantas = cforma == 0 || cforma == dinheiro.codigo ? 4 : 2;
        QStringList uniao;
        // Takes the parts from the front of the array: two for a method other than cash, four
        // otherwise.
        for (int i = 0; i < quantas; ++i)
            uniao << partes[i];
        // The outer select merges the parts into one row per method. For cash with 200 registered,
        // 20 of change, a float of 50 and 230 counted, the differences are -200 from the sales,
        // 230 - 50 from a cash row with the method, and 20 from the change, which add up to 0. It
        // has to be union all, since a plain union would drop one of two equal rows. The order
        // numbers are columns: 1 is the code and 2 the name.
        sql = "select max(forma) as forma,max(nomeforma) as nomeforma,sum(valorregistrado) as "
              "valorregistrado,sum(valorcoletado) as valorcoletado,sum(valordiferenca) as "
              "valordiferenca from (" +
              uniao.join(QStringLiteral(" union all ")) +
              ") relafcaixa group by relafcaixa.forma " +
              (ordem->isChecked() ? QStringLiteral("order by 2") : QStringLiteral("order by 1"));
        // The wait window is a local of the try block, so it goes away both when the read ends and
        // when it fails, before the error message opens.
        Taguarde aguarde;
        aguarde.label1->setText(QStringLiteral("Aguarde Processamento"));
        aguarde.show();
        clifec.close();
        clifec.open(traduzsql(sql));
        clifec.fetchAll();
    } catch (const std::exception &e) {
        // A closed clifec makes totaisformas return zeros, and the mark on the next line keeps
        // those zeros from being printed as amounts.
        clifec.close();
        naolidos.insert(QStringLiteral("formas"));
        // the error log keeps the statement for support only when it failed: a line at
        // every closing that worked would bury the errors it is there for
        gravalog(sql + " " + textoerro(e));
        erro("6) Erro ao gerar relatório: " + textoerro(e));
    }
}

void Trelv18::enviarelatorio()
{
    const int d = destino->currentIndex();
    if (d == 2) {
        const QString porta = param(QStringLiteral("PORTAORCAMENTO")).trimmed();
        // When a known printer model is configured and its port opens, the text goes through the
        // printer library and the paper is cut by guilhotina. In any other case the bytes are sent
        // straight to the device.
        if (abreimpressoranaofiscal()) {
            if (memoimpressao.size() > 2) {
                FormataTX(memoimpressao.join(QStringLiteral("\r\n")) + "\r\n", 2, 0, 0, 0, 0);
                guilhotina();
            }
        } else {
            const QString rede = param(QStringLiteral("caminhoredeORCAMENTO")).trimmed();
            // The configured port comes first, then the network path, and LPT1 when both are
            // blank.
            const QString nome = !porta.isEmpty()  ? porta
                                 : !rede.isEmpty() ? rede
                                                   : QStringLiteral("LPT1");
            try {
                enviabytes(destinoimpressora(portadispositivo(nome)),
                           textoimpressora(memoimpressao.join(QStringLiteral("\r\n")) + "\r\n"));
                // The second cut command is tried only when the first one reports that it did not
                // work.
                if (!cortapapel(QStringLiteral("DARUMA"), nome))
                    cortapapel(QStringLiteral("BEMATECH"), nome);
            } catch (const std::exception &e) {
                erro("Erro ao gerar relatório: " + textoerro(e));
            }
        }
    } else if (d == 0) {
        loja = tnumeroloja->currentText().trimmed().isEmpty()
                   ? QString()
                   : "Movimento da Loja: " + tnumeroloja->currentText();
        titulo2.clear();
        Tfrel43 pagina(*this);
        // The page opens in the preview whatever the printer settings, since the destination is
        // fixed at 2 here.
        saidapagina(pagina.RLReport1, 2, this);
    } else if (d == 1) {
        // memoimpressao goes out as a management report of the fiscal printer, which is then
        // closed.
        try {
            geral->ecf->RelatorioGerencial(memoimpressao, 1, 0);
            geral->ecf->FechaRelatorio();
        } catch (const std::exception &e) {
            erro("Erro ao gerar relatório: " + textoerro(e));
        }
    }
}

void Trelv18::gravaarquivo(const QString &arquivo, Money &totalregistrado)
{
    const bool cego = cegos();
    QStringList l;
    l << (cego ? QStringLiteral("Relatório de caixa cego") : QStringLiteral("Fechamento do caixa"))
      << "Emitido em: " +
             QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))
      << esquerda("Loja: " + tnumeroloja->currentText(), 40) << QStringLiteral(" ")
      << "De: " + tdata1->text() + " " + h1->text() << "Até: " + tdata2->text() + " " + h2->text()
      << "Usuario: " + TUSUARIO->text();
    if (!lvendedor->text().isEmpty())
        l << "Vendedor: " + QString::number(vendedor->inteiro()) + " - " + lvendedor->text();
    if (!loperador->text().isEmpty())
        l << "Operador/Vendedor: " + QString::number(tcodoperador->inteiro()) + " - " +
                 loperador->text();
    // The heading has the same 40 columns as the lines below it, its words ending at positions 21,
    // 30 and 40, where the amounts end.
    l << separador << QStringLiteral("Forma Pagto  Vr.Regis Coletado Diferenca") << separador;
    // A figure that could not be read prints as such, and so does every figure that rests on it:
    // never an amount, nor a difference, as if the closing were whole.
    const QString naolido = QStringLiteral("ERRO").rightJustified(10, u' ');
    const bool semformas = !lido(QStringLiteral("formas"));
    if (semformas) {
        l << QStringLiteral("Formas de pagamento: erro na leitura");
    } else {
        // Consecutive rows of one method are added up in reg, col and dif and printed when the
        // method changes. The query already returns one row per method, so as a rule every row
        // makes a line.
        Money totreg, totcol, totdif;
        QString nome;
        Money reg, col, dif;
        bool temanterior = false;
        QString formaanterior;
        // The name is cut or filled to exactly 12 characters, so CARTAO DE CREDITO prints as
        // CARTAO DE CR. The blind closing prints zeros for the registered amount and the
        // difference, and shows what was counted.
        const auto imprimelinha = [&] {
            l << nome.leftJustified(12, u' ', true) + colunavalor(cego ? Money() : reg, 9) +
                     colunavalor(col, 9) + colunavalor(cego ? Money() : dif, 10);
            totreg += reg;
            totcol += col;
            totdif += dif;
        };
        for (clifec.first(); !clifec.eof(); clifec.next()) {
            const QString forma = clifec.fieldByName("forma").asString();
            // temanterior keeps the first row from printing a line for a method before it, which
            // does not exist.
            if (temanterior && forma != formaanterior) {
                imprimelinha();
                reg = col = dif = Money();
            }
            temanterior = true;
            formaanterior = forma;
            nome = clifec.fieldByName("nomeforma").asString();
            reg = (reg + clifec.fieldByName("valorregistrado").asMoney()).rounded(4);
            col = (col + clifec.fieldByName("valorcoletado").asMoney()).rounded(4);
            dif = (dif + clifec.fieldByName("valordiferenca").asMoney()).rounded(4);
            totalregistrado =
                (totalregistrado + clifec.fieldByName("valorregistrado").asMoney()).rounded(4);
        }
        // The loop prints a method when the next one begins, so the last one is still waiting
        // here. With no rows at all this prints a single line without a name and with zeros.
        imprimelinha();
        l << separador;
        l << "Totalizacao:" + colunavalor(cego ? Money() : totreg, 9) + colunavalor(totcol, 9) +
                 colunavalor(cego ? Money() : totdif, 10);
    }
    l << separador;
    if (!cego) {
        // A label of 30 and an amount of 10 keep these lines to the 40 columns of the table above.
        const auto resumo = [&](const QString &rotulo, const QString &valor) {
            l << direita(rotulo, 30) + valor;
        };
        const auto figura = [&](const QString &nomefigura, Money v) {
            return lido(nomefigura) ? colunavalor(v, 10) : naolido;
        };
        const Money vendido = totalregistrado - troco;
        // The total sold is the registered amount less the change, so it prints as an error if
        // either of the two could not be read.
        const bool semvendido = semformas || !lido(QStringLiteral("troco"));
        resumo(QStringLiteral("             (-)    Trocos Emitidos: "),
               figura(QStringLiteral("troco"), troco));
        resumo(QStringLiteral("             (=)      Total vendido: "),
               semvendido ? naolido : colunavalor(vendido, 10));
        resumo(QStringLiteral("             (+)       Recebimentos: "),
               figura(QStringLiteral("contasrecebidas"), contasrecebidas));
        resumo(QStringLiteral("             (+)     Fundo de Caixa: "),
               figura(QStringLiteral("fundodecaixa"), fundodecaixa));
        resumo(QStringLiteral("             (-)         Pagamentos: "),
               figura(QStringLiteral("pagamentosnocaixa"), pagamentosnocaixa));
        resumo(QStringLiteral("             (-)           Sangrias: "),
               figura(QStringLiteral("sangria"), sangria));
        // The vouchers appear only when there are some, but a failed read of them must show as
        // well: the member is then zero, and the amount alone would hide the line.
        if (contra > Money() || !lido(QStringLiteral("contra")))
            resumo(QStringLiteral("             (-)       Contra-Vales: "),
                   figura(QStringLiteral("contra"), contra));
        l << QStringLiteral("                            ------------");
        // Has no value when any drawer figure failed, and the word for an error takes the place of
        // the amount.
        const std::optional<Money> diferenca = diferencanocaixa();
        resumo(QStringLiteral("             (=) Diferenca no Caixa: "),
               diferenca ? colunavalor(*diferenca, 10) : naolido);
        if (!naolidos.isEmpty())
            l << separador << QStringLiteral("Fechamento incompleto: erro na leitura");
        // money in for no sale: apart from the drawer's reconciliation
        if (!pixmantidos)
            l << separador << QStringLiteral("PIX mantidos pela loja: erro na leitura");
        else if (*pixmantidos > 0)
            l << separador
              << ("PIX mantidos pela loja: " + QString::number(*pixmantidos)).leftJustified(30) +
                     colunavalor(valorpixmantidos, 10);
    } else {
        l << separador;
    }
    // These lines of one space feed the paper past the last figures before the cut.
    for (int i = 0; i < 5; ++i)
        l << QStringLiteral(" ");
    // Kept before the file is written, because enviarelatorio prints from this list and not from
    // the file.
    memoimpressao = l;
    // The file goes where the installation keeps it; a missing folder is reported, not made.
    if (!QFileInfo(QFileInfo(arquivo).absolutePath()).isDir())
        throw std::runtime_error(
            QStringLiteral("O sistema não pode encontrar o caminho especificado: %1")
                .arg(QFileInfo(arquivo).absolutePath())
                .toStdString());
    // The writer is told not to create the folder either, so a missing one remains an error.
    OpcoesGravacao opcoes;
    opcoes.criapasta = false;
    // The leading :: picks the global function that writes a file. Without it the name would mean
    // this method, which takes other arguments.
    const ResultadoArquivo r =
        ::gravaarquivo(arquivo, textoimpressora(l.join(QStringLiteral("\r\n")) + "\r\n"), opcoes);
    // Raised so that imprimeClick shows the reason and does not go on to send the report.
    if (!r) throw std::runtime_error(r.erro.toStdString());
}

bool Trelv18::abreimpressoranaofiscal()
{
    const QString rede = param(QStringLiteral("caminhoredeORCAMENTO")).trimmed();
    if (rede.isEmpty()) return false;
    // The same setting serves as a model name here and as a network path in enviarelatorio.
    // Hyphens become spaces and letters capitals, so a model written in either style finds its key
    // in the table.
    QString modelo = rede;
    modelo.replace(u'-', u' ');
    modelo = modelo.toUpper().trimmed();
    static const QMap<QString, int> codigos = {
        {"MP 20 CI", 1},   {"MP 20 MI", 1},   {"MP 20 TH", 0},
        {"MP 2000 CI", 0}, {"MP 2000 TH", 0}, {"MP 2100 TH", 0},
        {"MP 4000 TH", 5}, {"MP 4200 TH", 7}, {"MP 2500 TH", 8}};
    // A text that is not in the table is taken as no model. The false result sends enviarelatorio
    // to the direct way of printing.
    if (!codigos.contains(modelo)) return false;
    ConfiguraModeloImpressora(codigos.value(modelo));
    // The model has to be configured before the port is opened. Only a result of 1 counts as open.
    return IniciaPorta(portadispositivo(param(QStringLiteral("PORTAORCAMENTO")).trimmed())) == 1;
}

void Trelv18::guilhotina()
{
    try {
        // The command is two bytes, ESC and the letter m, with its length given. A failure is
        // ignored because the report has already been printed by then, and only the cut is lost.
        ComandoTX(QByteArray("\x1bm", 2), 2);
    } catch (...) {
    }
}

void Trelv18::personalizado()
{
    const bool normal = destino->currentIndex() == 0;
    // The page and the printers have a customised report each, under different settings. A blank
    // or non-numeric setting converts to 0 and ends in the notice below.
    const int numero =
        param3(normal ? QStringLiteral("nrelfechcaixaA4") : QStringLiteral("nrelfechcaixa"))
            .trimmed()
            .toInt();
    if (numero <= 0) {
        aviso(QStringLiteral("Configure o código do relatório personalizado para impressão do "
                             "Fechamento de Caixa!"));
        return;
    }
    try {
        Tfexpcampos form;
        const QString captions[] = {QStringLiteral("Usuário:"), QStringLiteral("Cód. Vendedor:"),
                                    QStringLiteral("Cód. Operador:"),
                                    QStringLiteral("Hora Inicial:"), QStringLiteral("Hora Final:")};
        // The captions follow the positions of the parameters filled in below: 0 user, 1 seller, 2
        // operator, 3 and 4 the hours. The two lists have to stay in step.
        for (int i = 0; i < 5; ++i)
            form.tcabparam[size_t(i)]->setText(captions[i]);
        form.tcabdata1->setText(QStringLiteral("Período"));
        // A percent sign stands for no choice, the wildcard that matches any text in an SQL like.
        // The user goes into valorparam1, while the other four values go into the param fields.
        form.valorparam1 =
            TUSUARIO->text().trimmed().isEmpty() ? QStringLiteral("%") : TUSUARIO->text();
        form.param[1]->setText(vendedor->inteiro() == 0 ? QStringLiteral("%")
                                                        : QString::number(vendedor->inteiro()));
        form.param[2]->setText(tcodoperador->inteiro() == 0
                                   ? QStringLiteral("%")
                                   : QString::number(tcodoperador->inteiro()));
        form.param[3]->setText(temdigitos(h1->text()) ? h1->text() : QStringLiteral("00:00:01"));
        form.param[4]->setText(temdigitos(h2->text()) ? h2->text() : QStringLiteral("23:59:59"));
        form.data[0]->setDate(tdata1->date());
        form.data[1]->setDate(tdata2->date());
        // the closing's run: its report only, on its values
        for (QWidget *w : std::initializer_list<QWidget *>{form.pnl3, form.pnl4, form.pnl5,
                                                           form.bpesquisar_registros, form.tFORMATO,
                                                           form.lformato})
            w->hide();
        form.PageControl1->setTabVisible(1, false);
        form.relatorio->setEnabled(false);
        // The report number and the closing flag are set before the window opens. The form is a
        // local, and it lives until mostramodal returns.
        form.nrelatoriopersonalizado = numero;
        form.fechcaixa = true;
        mostramodal(form);
    } catch (const std::exception &) {
        erro(QStringLiteral("Erro ao tentar exibir o formulário de Orçamento Personalizado!"));
    }
}

void Trelv18::imprime2Click()
{
    if (!parametroligado(geral->clientparam3, QStringLiteral("ACESSO147"))) {
        erro(QStringLiteral("Você não tem permissão para acessar este módulo do sistema"));
        return;
    }
    // As in the closing, a code still being typed is looked up before its field and its name are
    // used.
    if (QWidget *f = focusWidget()) f->clearFocus();
    if (!tnumeroloja->currentText().trimmed().isEmpty())
        tcodloja = tnumeroloja->currentText().left(2).trimmed().toInt();
    QString linha2, linha3;
    // The condition codigo>0 gives the statement a where clause, so every filter below can be
    // added with " and" whichever ones are in use.
    QString sql = QStringLiteral(
        "select fcaixa.codigo,fcaixa.data,fcaixa.operador,fcaixa.hora,fcaixa.formapagto,"
        "fcaixa.nomeforma,fcaixa.historico,fcaixa.coleta,fcaixa.fundodecaixa,"
        "fcaixa.contasrecebidas,fcaixa.pagamentos,fcaixa.sangria from fcaixa "
        "where (fcaixa.codigo>0) ");
    if (tcodloja != 0)
        sql += " and (coalesce(fcaixa.codloja,1)=" + QString::number(tcodloja) + ") ";
    if (vendedor->inteiro() > 0) {
        sql += " and (fcaixa.vendedor=" + QString::number(vendedor->inteiro()) + ")";
        linha2 += "Vendedor: " + QString::number(vendedor->inteiro()) + " - " + lvendedor->text();
    }
    if (tcodoperador->inteiro() > 0) {
        sql += " and (fcaixa.codoperador=" + QString::number(tcodoperador->inteiro()) + ")";
        linha2 += " Cod.Operador: " + QString::number(tcodoperador->inteiro()) + " - " +
                  loperador->text();
    }
    if (!TUSUARIO->text().trimmed().isEmpty()) {
        sql += " and (fcaixa.operador=" + quoted(TUSUARIO->text()) + ")";
        linha3 += " Usuário: " + TUSUARIO->text();
    }
    // The period applies only when both days are filled in. With either one blank the list has no
    // limit in time, and its heading shows no period.
    if (datainicial->temData() && datafinal->temData()) {
        linha2 += "  De: " + datainicial->text() + " " + h3->text() + " até " + datafinal->text() +
                  " " + h4->text();
        const QString hi = temdigitos(h3->text()) ? h3->text() : QStringLiteral("00:00:00");
        const QString hf = temdigitos(h4->text()) ? h4->text() : QStringLiteral("23:59:59");
        sql += periodo(QStringLiteral("fcaixa"), limite(datainicial, hi), limite(datafinal, hf));
    }
    if (tforma->inteiro() > 0)
        sql += " and (fcaixa.formapagto=" + QString::number(tforma->inteiro()) + ")";
    const QString tipo = tipolancamento->currentText().trimmed();
    if (!tipo.isEmpty()) {
        linha3 += "TIPO: " + tipo;
        // The type is turned into a column through this fixed table, and a row is listed when that
        // column is above zero. A cash row can hold several of these amounts, so it may come up
        // under more than one type.
        static const QMap<QString, QString> colunas = {{"FUNDO DE CAIXA", "fundodecaixa"},
                                                       {"CONTAS RECEBIDAS", "contasrecebidas"},
                                                       {"PAGAMENTOS", "pagamentos"},
                                                       {"SANGRIA", "sangria"},
                                                       {"COLETA", "coleta"}};
        const QString coluna = colunas.value(tipo.toUpper());
        if (!coluna.isEmpty()) sql += " and (fcaixa." + coluna + ">0)";
    }
    sql += " order by fcaixa." + comboordem->currentText().trimmed();
    try {
        // The wait window belongs to this block, so it is gone before a message or the destination
        // dialog opens.
        Taguarde aguarde;
        aguarde.show();
        clientlancamentos.close();
        clientlancamentos.open(traduzsql(sql));
        clientlancamentos.fetchAll();
    } catch (const std::exception &e) {
        erro("Erro ao gerar relatório: " + textoerro(e));
        return;
    }
    // Checked before the destination is asked for, so the operator does not choose one for an
    // empty report.
    if (clientlancamentos.isEmpty()) {
        erro(QStringLiteral("Não existem registros para que este relatório seja gerado, verifique "
                            "os parâmetros usados"));
        return;
    }
    Tftela tela;
    // The dialog's result is the destination number that saidapagina understands.
    const int destinopagina = mostramodal(tela);
    const QString textoloja = tnumeroloja->currentText().trimmed().isEmpty()
                                  ? QString()
                                  : "Movimento da Loja: " + tnumeroloja->currentText();
    // The listing is given clientlancamentos while it is still open, with linha2 holding the
    // seller, operator and period and linha3 the user and type as heading lines.
    Tfrel100 listagem(clientlancamentos, textoloja, QString(), linha2, linha3);
    saidapagina(listagem.RLReport1, destinopagina, this);
}
