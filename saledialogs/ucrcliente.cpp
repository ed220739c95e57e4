/*
 * Prints a customer's open receivables as a text statement 46 columns wide. The customer code is
 * typed in or comes from the shared lookup, which answers through the globals movimentacao and
 * retornoconsulta once this dialog is active again; both ways end in tcodigoExit, which fills the
 * name and address labels. bconfirmaClick reads the open titles, sums them with their fines and
 * interest and leaves the text in memoreceber, which imprime sends to the printer. The header is
 * taken from the labels, so the customer must have been read before printing.
 */
#include "ucrcliente.h"

#include "contasreceber.h"
#include "core/dialogos.h"
#include "core/dispositivos.h"
#include "core/erros.h"
#include "core/layout.h"
#include "core/mensagens.h"
#include "core/parametros.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/uaguarde.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "core/widgets/evnumedit.h"
#include "platform/printer/bibliotecaimpressora.h"
#include "platform/printer/saidaimpressora.h"

#include <QBoxLayout>
#include <algorithm>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

Tfcrcliente *fcrcliente = nullptr;

namespace {

// Must stay without a where clause: the search uses it once with a condition appended and once as
// it stands.
const QString camposclientes = QStringLiteral(
    "select codigo,nome,nomefantasia,enderecor,cidader,bairror,cepr,ufr,indicacao,rota,grupo,cpf,"
    "cnpj,rg,foneresidencial,fonecontato,fonemovel,nomepai from CLIENTES");

// Right-aligns the amount by putting 20 blanks before it and keeping the last 20 characters: an
// 8-character amount gets 12 blanks. The labels passed are 26 characters long, so the line ends
// level with the 46-dash rule.
QString total20(const QString &rotulo, Money v)
{
    return rotulo + direita(espacos(20) + v.format(2, true), 20);
}

} // namespace

Tfcrcliente::Tfcrcliente(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fcrcliente"));
    setWindowTitle(QStringLiteral("Impressão de Contas a receber"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->addWidget(barratitulo(corpo, QStringLiteral("Contas a receber do cliente")));
    auto *linha = new QHBoxLayout;
    linha->addWidget(new QLabel(QStringLiteral("Cliente (F2)"), corpo));
    tcodigo = new TEvNumEdit(corpo);
    tcodigo->setDecimais(0);
    // eventFilter depends on this to see the field's F2, Enter and loss of focus.
    tcodigo->installEventFilter(this);
    linha->addWidget(tcodigo);
    bpesquisar_registros = new QPushButton(QStringLiteral("F2 - Pesquisar"), corpo);
    // Without focus of its own, a click on the button leaves the cursor in the code field and does
    // not set off the customer query tied to leaving it.
    bpesquisar_registros->setFocusPolicy(Qt::NoFocus);
    linha->addWidget(bpesquisar_registros);
    tnome = new QLabel(corpo);
    linha->addWidget(tnome, 1);
    raiz->addLayout(linha);
    tendereco = new QLabel(corpo);
    raiz->addWidget(tendereco);
    auto *botoes = new QHBoxLayout;
    bconfirma = new QPushButton(QStringLiteral("&Imprimir"), corpo);
    bconfirma->setToolTip(QStringLiteral("Imprimir relatório"));
    bsai = new QPushButton(QStringLiteral("Voltar"), corpo);
    botoes->addWidget(bconfirma);
    botoes->addWidget(bsai);
    raiz->addLayout(botoes);
    connect(bconfirma, &QPushButton::clicked, this, &Tfcrcliente::bconfirmaClick);
    connect(bsai, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(bpesquisar_registros, &QPushButton::clicked, this,
            &Tfcrcliente::bpesquisar_registrosClick);
    resize(640, 240);
    fcrcliente = this;
}

Tfcrcliente::~Tfcrcliente()
{
    // Clears the global only while it still points here, so destroying an older dialog does not
    // erase the pointer to a newer one.
    if (fcrcliente == this) fcrcliente = nullptr;
}

void Tfcrcliente::tcodigoExit()
{
    if (tcodigo->isZero()) return;
    try {
        Dataset &c = geral->sqldiversos;
        // The query object is shared through geral, so an earlier result may still be open on it.
        c.close();
        c.open("select cpf,cnpj,codigo,nome,enderecor from CLIENTES where codigo=" +
               tcodigo->valorSql());
        if (!c.isEmpty()) {
            tnome->setText(c.fieldByName("nome").asString());
            tendereco->setText(c.fieldByName("enderecor").asString());
        }
        c.close();
    } catch (const std::exception &e) {
        erro("Erro ao pesquisar cliente: " + textoerro(e));
    }
}

// Adds the fine and interest of one title to tgmulta and tgjuros. It only accumulates, so the
// caller zeroes both before the first title. A database error is not caught here: it reaches
// bconfirmaClick, which gives up the whole statement.
void Tfcrcliente::calmulta(int codigo, Money valor, const QDate &vencimento)
{
    Dataset q(&geral->pdv);
    // The rates of the store the till runs in
    q.open("select coalesce(multa,0) as multa,coalesce(juros,0) as juros from lojas where "
           "codigo=" +
           QString::number(geral->codigogeraldaloja));
    const Money multa = q.isEmpty() ? Money() : q.fieldByName("multa").asMoney();
    const Money juros = q.isEmpty() ? Money() : q.fieldByName("juros").asMoney();
    // With no rates set there is nothing to charge, and the receipt and holiday queries are spared
    // for each title.
    if (multa.isZero() && juros.isZero()) return;
    QDate referencia = vencimento;
    q.open("select max(dtrecebimento) as data from RECPARCIAL where codigo=" +
           QString::number(codigo));
    // a partial receipt moves the count past it, never before the due date: a title not yet
    // due is not late for having been paid in part
    if (!q.isEmpty() && !q.fieldByName("data").isNull())
        referencia = std::max(referencia, q.fieldByName("data").asDate());
    // A title that falls due today is not late yet, and one without any valid date cannot be
    // counted.
    if (!referencia.isValid() || referencia >= geral->datahoje) return;
    // The number of rows is the number of holidays in the period, both end days included.
    q.open("select * from FERIADOS where data between " + quoted(databanco(referencia)) + " and " +
           quoted(databanco(geral->datahoje)));
    const MultaJuros mj =
        ::calmulta(valor, referencia, geral->datahoje, q.recordCount(), multa, juros);
    tgmulta += mj.multa;
    tgjuros += mj.juros;
}

void Tfcrcliente::bconfirmaClick()
{
    if (tcodigo->isZero()) return;
    // Printing twice in the same dialog would otherwise add the second run's charges to the
    // first's.
    tgmulta = tgjuros = Money();
    const QString codigo = tcodigo->valorSql();
    const QString traco = replica(46, QStringLiteral("-"));
    QStringList l{esquerda(dadoloja(QStringLiteral("nome")), 42),
                  "Fone: " + dadoloja(QStringLiteral("fone")),
                  traco,
                  QStringLiteral(" "),
                  QStringLiteral("               CONTAS EM ABERTO          "),
                  "CLIENTE: " + codigo,
                  "NOME: " + tnome->text(),
                  "END.: " + tendereco->text(),
                  QStringLiteral(" "),
                  traco,
                  QStringLiteral("Nr.Reg  N.Venda Emissao Vencto           Valor ")};
    Money total;
    int quantidade = 0;
    try {
        Dataset titulos(&geral->pdv);
        {
            // The inner block ends the waiting window as soon as the query has answered, or before
            // the error message appears if it fails.
            JanelaAguarde espera(QStringLiteral("Verificando Servidor"));
            titulos.open("select codigo,coalesce(nro_venda,0) as nro_venda,dt_emissao,"
                         "dt_vencimento,coalesce(valor_a_receber,0) as valor from receber where "
                         "cliente=" +
                         codigo + " and situacao=" + quoted(QStringLiteral("EM ABERTO")) +
                         " order by dt_vencimento");
        }
        for (titulos.first(); !titulos.eof(); titulos.next()) {
            const Money valor = titulos.fieldByName("valor").asMoney();
            const QDate vencimento = titulos.fieldByName("dt_vencimento").asDate();
            // The column widths are 7+1+7+1+5+3+10+1+11 = 46, the width of the rule. Codes are
            // padded and cut to 7 characters, the issue date keeps only its first 5, and the
            // amount is aligned right in 11.
            l << esquerda(titulos.fieldByName("codigo").asString() + espacos(8), 7) + " " +
                     esquerda(titulos.fieldByName("nro_venda").asString() + espacos(8), 7) + " " +
                     esquerda(datadmy(titulos.fieldByName("dt_emissao").asDate()) + espacos(11),
                              5) +
                     espacos(3) + esquerda(datadmy(vencimento) + espacos(11), 10) + " " +
                     direita(espacos(8) + valor.format(2, true), 11);
            total += valor;
            ++quantidade;
            calmulta(titulos.fieldByName("codigo").asInteger(), valor, vencimento);
        }
    } catch (const std::exception &e) {
        // a server that does not answer stops the statement with its reason
        aviso("Erro ao pesquisar títulos, provavelmente o servidor está fora do ar: " +
              textoerro(e));
        // Leaves before memoreceber is touched, so a list read halfway is never printed.
        return;
    }
    l << traco
      << "QT TITULO(S)............: " + direita(espacos(20) + QString::number(quantidade), 20)
      << total20(QStringLiteral("TOTAL A RECEBER.........: "), total);
    // The charges appear only when there are some: titles of 100 with a fine of 2 and interest of
    // 1 print a last total of 103.
    if (tgmulta + tgjuros > Money())
        l << total20(QStringLiteral("TOTAL MULTA.............: "), tgmulta)
          << total20(QStringLiteral("TOTAL JUROS.............: "), tgjuros)
          << total20(QStringLiteral("TOTAL C/MULTA E ATM.....: "), total + tgmulta + tgjuros);
    l << traco;
    for (int i = 0; i < 8; ++i)
        l << QStringLiteral(" ");
    // imprime takes its text from this member, so it has to be filled before the call.
    memoreceber = l;
    if (!total.isZero()) {
        imprime();
        return;
    }
    mensagem(QString(), QStringLiteral("Este cliente não possui nenhum conta em aberto"),
             QString());
    // The code is emptied before the focus moves, so a later exit from the field finds zero and
    // leaves the labels blank.
    tcodigo->limpa();
    tnome->clear();
    tendereco->clear();
    tcodigo->setFocus();
}

// Picks one of three outputs, in this order: the fiscal printer, the maker's library, or raw bytes
// to a port or path. Failures are shown to the operator and not passed on to the caller.
void Tfcrcliente::imprime()
{
    // A store with a fiscal printer keeps its statements among the printer's management reports.
    if (geral && geral->ecf->fiscal()) {
        try {
            geral->ecf->RelatorioGerencial(memoreceber, 1, 0);
        } catch (const std::exception &e) {
            erro(textoerro(e));
        }
        return;
    }
    // A model name of the table goes through the maker's library, anything else is a path
    const QString rede = param(QStringLiteral("caminhoredeORCAMENTO"));
    const QString porta = param(QStringLiteral("PORTAORCAMENTO")).trimmed();
    QString caminho = rede;
    // The network path wins over the port, and with both empty the output goes to LPT1.
    if (rede.trimmed().isEmpty()) caminho = porta.isEmpty() ? QStringLiteral("LPT1") : porta;
    static const QStringList modelos = {"MP 20 CI",   "MP 20 MI",   "MP 20 TH",
                                        "MP 2000 CI", "MP 2000 TH", "MP 2100 TH",
                                        "MP 4000 TH", "MP 4200 TH", "MP 2500 TH"};
    // join puts no break after the last line, so each output adds its own.
    const QString texto = memoreceber.join(QStringLiteral("\r\n"));
    // The name must match an entry exactly, apart from outer blanks. The network parameter then
    // only names the model, and the port comes from PORTAORCAMENTO.
    if (!rede.trimmed().isEmpty() && modelos.contains(rede.trimmed())) {
        // The model has to be set before the port is opened.
        ConfiguraModeloImpressora(8);
        if (IniciaPorta(portadispositivo(porta)) != 1)
            erro(QStringLiteral("Erro de conexão com impressora não fiscal"));
        try {
            FormataTX(texto + "\r\n", 1, 0, 0, 0, 0);
            // The text has already been handed over, so a failure of this closing command is not
            // reported as a printing error.
            try {
                ComandoTX(QByteArray("\x1bm", 2), 2);
            } catch (...) {
            }
        } catch (const std::exception &e) {
            erro("Impressora desligada ou fora da rede: " + textoerro(e));
        }
        return;
    }
    try {
        enviabytes(destinoimpressora(portadispositivo(caminho)), textoimpressora(texto + "\r\n"));
    } catch (const std::exception &e) {
        erro("Impressora desligada ou fora da rede: " + textoerro(e));
    }
}

// Opens the customer lookup without waiting for it. The queries and the movimentacao mark are set
// before it is created, and FormActivate collects the choice later.
void Tfcrcliente::bpesquisar_registrosClick()
{
    // The condition limits this first query to one code instead of the whole table.
    instrucaoconsulta = camposclientes + " where codigo=1312322";
    instrucaobase = camposclientes;
    movimentacao = QStringLiteral("CONSULTA_CLIENTES");
    try {
        Tfconsulta &c = novaconsulta(this);
        c.consultaclientes = true;
        mostrasemesperar(c);
    } catch (const std::exception &) {
        mensagem(QString(), QStringLiteral("Erro ao tentar exibir o formulário de clientes!!"),
                 QString());
    }
}

// Runs each time the dialog becomes active, so the mark tells a return from the lookup apart from
// any other activation. It is cleared at once to take the answer a single time; an empty answer
// keeps the current customer.
void Tfcrcliente::FormActivate()
{
    if (movimentacao != QLatin1String("CONSULTA_CLIENTES")) return;
    movimentacao.clear();
    if (retornoconsulta.trimmed().isEmpty()) return;
    tcodigo->setValue(Money::fromUnits(retornoconsulta.trimmed().toLongLong()));
    retornoconsulta.clear();
    tcodigoExit();
}

void Tfcrcliente::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    // Qt sends this event on losing activation as well, hence the second test.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void Tfcrcliente::reject()
{
    done(QDialog::Rejected);
}

void Tfcrcliente::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        done(QDialog::Rejected);
        return;
    }
    QDialog::keyPressEvent(e);
}

// Leaving the field reads the customer but lets the event through, as the field needs it too. F2
// and Enter are consumed, so Enter does not reach the dialog, where it could press a default
// button; it moves on to the print button instead.
bool Tfcrcliente::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == tcodigo) {
        if (evento->type() == QEvent::FocusOut) tcodigoExit();
        if (evento->type() == QEvent::KeyPress) {
            const int t = static_cast<QKeyEvent *>(evento)->key();
            if (t == Qt::Key_F2) {
                bpesquisar_registrosClick();
                return true;
            }
            if (t == Qt::Key_Return || t == Qt::Key_Enter) {
                tcodigoExit();
                bconfirma->setFocus();
                return true;
            }
        }
    }
    return QDialog::eventFilter(objeto, evento);
}
