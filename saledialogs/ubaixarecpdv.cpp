/*
 * Receives payment of a customer's open titles at the till. A customer code, typed or picked in
 * the lookup, is loaded and its open rows of receber are read into sqlreceber, with fine and
 * interest worked out by the server; the grid and the totals are filled from that dataset. Marks
 * live on the server, so a change of mark is written there and the search runs again. Settling and
 * joining take the marked rows of sqlreceber, and a settlement ends by printing the receipt and
 * reloading the customer. Buttons and function keys meet in teclas, while choices made in lookup
 * windows come back through FormActivate, which movimentacao tells what the choice was for.
 */
#include "ubaixarecpdv.h"

#include "clientepdv.h"
#include "contasreceber.h"
#include "core/conexao.h"
#include "core/dialogos.h"
#include "core/dispositivos.h"
#include "core/entrada.h"
#include "core/erros.h"
#include "core/filas.h"
#include "core/gravacao.h"
#include "core/layout.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/parametros.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/u_valida.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "core/upega.h"
#include "core/widgets/evnumedit.h"
#include "dialogosvenda.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTime>

// Set by the constructor; the destructor clears it only while it still points to the dialog being
// destroyed, so a newer dialog keeps its pointer.
Tfbaixarecpdv *fbaixarecpdv = nullptr;

namespace {

const QString foradoar =
    QStringLiteral("Erro ao pesquisar títulos, provavelmente o servidor está fora do ar: ");
// Serves both as the value of receber.situacao in the queries and as the type teclas hands to
// imprimetitulos for the list of open titles.
const QString emaberto = QStringLiteral("EM ABERTO");
// The server answered and refused the mark, or could not be reached: either way the mark
// stays as the server holds it
const QString marcarecusada =
    QStringLiteral("A marcação do título não foi gravada no servidor: ");

QString rs(Money v)
{
    return "R$ " + v.format(2, true);
}

// A column the query did not return counts as zero, so one reading routine serves different
// selects: the query of received titles has no vrpagoparcial, for example, and the receipt line
// gets zero there.
Money dinheiro(const Dataset &d, const char *campo)
{
    return d.hasField(campo) ? d.fieldByName(campo).asMoney() : Money();
}

// Takes a copy of the dataset's current row, so the figures stay as the list showed them after the
// cursor moves on or the dataset is closed.
TituloListado listado(const Dataset &d)
{
    TituloListado t;
    t.codigo = d.fieldByName("codigo").asInteger();
    t.valor = dinheiro(d, "valor_a_receber");
    t.multa = dinheiro(d, "vr_multa");
    t.juros = dinheiro(d, "vr_juros");
    t.corrigido = dinheiro(d, "valorcorrigido");
    return t;
}

// The mark is the text "ok" in receber.nossonumero, kept on the server: titles marked in an
// earlier session come back marked. Taking a mark off writes an empty text.
bool marcado(const Dataset &d)
{
    return d.fieldByName("nossonumero").asString().trimmed() == QLatin1String("ok");
}

// One grid column: the dataset field it reads, its heading, and whether the value is formatted as
// money.
struct Coluna
{
    const char *campo;
    const char *titulo;
    bool dinheiro;
};
// The order here is the order on screen. The mark has to stay first, because mostragrade paints
// column 0 of a marked row, and each field named here must be in the select that pesquisa builds.
// A field whose name starts with dt_ is shown as a date.
const Coluna colunas[] = {
    {"nossonumero", "*", false},
    {"codigo", "Registro", false},
    {"codloja", "Loja", false},
    {"nro_documento", "Nº Documento", false},
    {"nro_venda", "Nº da venda", false},
    {"dt_lancamento", "Dt.Lançamento", false},
    {"dt_vencimento", "Dt. Vencimento", false},
    {"valor_a_receber", "Valor do título", true},
    {"diasatraso", "Dias de atraso", false},
    {"vr_multa", "Vr.Multa", true},
    {"vr_juros", "Vr.Juros", true},
    {"valorcorrigido", "Valor corrigido", true},
};

} // namespace

Tfbaixarecpdv::Tfbaixarecpdv(QWidget *parent)
    : QDialog(parent)
    , sqlreceber(geral ? &geral->pdv : nullptr, QStringLiteral("sqlreceber"))
{
    setObjectName(QStringLiteral("fbaixarecpdv"));
    setWindowTitle(QStringLiteral("Baixar títulos"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->addWidget(barratitulo(corpo, QStringLiteral("Recebimento de títulos")));

    monta(corpo, raiz, QStringLiteral("Cliente"), 6, this, true);

    grade = new QTableWidget(0, int(std::size(colunas)), corpo);
    QStringList titulos;
    for (const Coluna &c : colunas)
        titulos << QString::fromUtf8(c.titulo);
    grade->setHorizontalHeaderLabels(titulos);
    grade->verticalHeader()->hide();
    // The selected row is just the cursor that Insert acts on. What will be settled or joined is
    // decided by the marks, so a single selected row does not limit how many titles are taken.
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    pintaselecao(*grade, cordesenho(13289984));
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->installEventFilter(this);
    raiz->addWidget(grade, 1);

    auto *totais = new QGridLayout;
    const char *rotulos[] = {"Quant. Títulos", "Vr. Total dos títulos", "Total da multa",
                             "Total do juros", "Vr. Total corrigido",   "Vr. Selecionado p/Baixa"};
    // Addresses of the label members, in the same order as the headings above: the loop creates
    // each label, stores it through the pointer and puts it under its heading. A new total needs
    // an entry in both arrays and a higher loop limit.
    QLabel **valores[] = {&lquantidade, &ltotalparcelas, &lmulta,
                          &ljuros,      &ltotalreceber,  &ltotalbaixar};
    for (int i = 0; i < 6; ++i) {
        totais->addWidget(new QLabel(QString::fromUtf8(rotulos[i]), corpo), 0, i);
        *valores[i] = new QLabel(corpo);
        totais->addWidget(*valores[i], 1, i);
    }
    raiz->addLayout(totais);
    painelforma = new QLabel(corpo);
    painelforma->hide();
    raiz->addWidget(painelforma);

    // Each button carries the code of its key and calls teclas with it, so a click and the key run
    // the same code.
    const std::pair<const char *, int> botoes[] = {
        {"F2 - Consultar cliente", Qt::Key_F2},
        {"F3 - Pesquisa", Qt::Key_F3},
        {"F4 - Baixar títulos", Qt::Key_F4},
        {"F5 - Remover juros/multa", Qt::Key_F5},
        {"F6 - Seleciona tudo", Qt::Key_F6},
        {"F7 - Apaga seleção", Qt::Key_F7},
        {"F8 - Imprime títulos", Qt::Key_F8},
        {"F9 - Imprime recibo (baixados)", Qt::Key_F9},
        {"F10 - Mudar forma de pagamento", Qt::Key_F10},
        {"F11 - Juntar títulos", Qt::Key_F11},
        {"Insert - Seleciona título", Qt::Key_Insert},
        {"Voltar", Qt::Key_Escape},
    };
    auto *barra = new QGridLayout;
    int i = 0;
    for (const auto &[texto, codigo] : botoes) {
        auto *b = new QPushButton(QString::fromUtf8(texto), corpo);
        // Without focus of its own, a clicked button leaves the focus where it was; otherwise a
        // click while the customer code is being typed would count as leaving the field and start
        // a search.
        b->setFocusPolicy(Qt::NoFocus);
        // A plain copy for the lambda, since a structured binding cannot be captured before C++20.
        const int c = codigo;
        connect(b, &QPushButton::clicked, this, [this, c] { teclas(c); });
        // Six buttons to a row: the eighth, F9, has i = 7 and lands on row 1, column 1.
        barra->addWidget(b, i / 6, i % 6);
        ++i;
    }
    raiz->addLayout(barra);
    resize(1000, 640);
    // the keys act when they come up, typed in a field too
    soltasnoformulario(*this);
    fbaixarecpdv = this;
}

Tfbaixarecpdv::~Tfbaixarecpdv()
{
    if (fbaixarecpdv == this) fbaixarecpdv = nullptr;
}

// Both the recovery made when the dialog opens and the settlement take the till's serial from
// here. The two must keep using the same text, or the recovery would ask for entries under another
// serial than the one they were recorded with.
QString Tfbaixarecpdv::serial() const
{
    return esquerda(serialvolume(QStringLiteral("C")).trimmed(), 20);
}

void Tfbaixarecpdv::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (e->spontaneous()) return; // restored by the window system, not opened
    // a form kept between uses starts as a new one
    limpa();
    // a stop between a title's server transaction and its local cash entry: the entry comes
    // back from the server
    try {
        // A failure here is told and the dialog still opens; the same call is made at the next
        // opening.
        completacaixalocal(serial(), geral->datahoje);
    } catch (const std::exception &ex) {
        aviso(foradoar + textoerro(ex));
    }
    tcliente->setFocus();
}

// Guard for the keys that need a customer: with none it shows the given text, puts the cursor back
// on the code and returns false.
bool Tfbaixarecpdv::temcliente(const QString &texto)
{
    if (!tcliente->isZero()) return true;
    aviso(texto);
    tcliente->setFocus();
    return false;
}

// ---- the customer ----

bool Tfbaixarecpdv::pesquisacliente()
{
    // Loads the customer typed in the code. False means the lookup failed or found nobody, and the
    // callers stop there. The name goes first, so that a failed query does not leave the previous
    // customer's name beside the new code.
    tnome->clear();
    Dataset q(&geral->pdv);
    try {
        q.open(selecionacliente + "codigo=" + tcliente->valorSql());
    } catch (const std::exception &e) {
        aviso("Erro ao pesquisar cliente, provavelmente o servidor está fora do ar: " +
              textoerro(e));
        return false;
    }
    if (q.isEmpty()) {
        aviso(QStringLiteral("Não achei cliente com esse código"));
        limpa();
        return false;
    }
    if (clientedesativado(q)) {
        aviso(textoclientedesativado(q));
        limpa();
        // True although the customer was refused: limpa has zeroed the code, so a caller that goes
        // on to F3 is stopped by temcliente, which asks for a customer, and one that calls
        // pesquisa directly gets an immediate return.
        return true;
    }
    mostra(q, QStringLiteral(" Nº "));
    return true;
}

// ---- the search ----

void Tfbaixarecpdv::pesquisa()
{
    // Reads the customer's open titles again and rebuilds totals and grid. It is called after
    // every change of marks and after a waiver or a joining, so the screen follows the server
    // instead of being adjusted by hand.
    if (tcliente->isZero()) return;
    // The loop below adds to these, so they must start from zero at each search.
    vr_juros = vr_multa = totalparcelas = totalreceber = totalbaixar = Money();
    tquantidade = qtdeselecionada = 0;
    // The rates are those of the store that issued the title (receber.codloja), not of the store
    // where it is being paid, and a missing rate counts as zero. With the charges waived a literal
    // 0 takes their place, which keeps the columns of the select the same.
    const QString m = removejuros ? QStringLiteral("0")
                                  : QStringLiteral("(select coalesce(multa,0) from lojas where "
                                                   "codigo=receber.codloja)");
    const QString j = removejuros ? QStringLiteral("0")
                                  : QStringLiteral("(select coalesce(juros,0) from lojas where "
                                                   "codigo=receber.codloja)");
    QString f, i, dias;
    try {
        geral->pdv.conecta();
    } catch (const std::exception &e) {
        aviso(foradoar + textoerro(e));
        return;
    }
    // Lateness is judged by the till's business date, the day the settlement is recorded
    // under, not by the server's clock, which may run in another zone or past midnight.
    const QString hoje = quoted(databanco(geral->datahoje));
    // The two engines order the arguments differently: here the due date comes first and the
    // business date second, in the MySQL form the business date comes first. Both give a positive
    // number for a late title.
    if (!geral->pdv.ehMySql()) {
        const QString atraso = "datediff(day,dt_vencimento,cast(" + hoje + " as date))";
        // The fine is a flat percentage, whatever the delay: 100.00 with multa 2 gives 2.00 after
        // one day or after ten. A title paid on its due date has a delay of 0 and is charged
        // nothing.
        f = "cast(iif(" + atraso + ">0,coalesce(valor_a_receber,0)*" + m +
            "/100,0) as decimal(12,2))";
        // Interest is a percentage per 30 days, charged by the day: 100.00 with juros 3, ten days
        // late, is 100 * 3 / 30 * 10 / 100 = 1.00. With the fine of 2.00 the corrected value is
        // 103.00. Each charge is cast to cents on its own, so the corrected value is the sum of
        // the figures shown in the columns.
        i = "cast(iif(" + atraso + ">0,coalesce(valor_a_receber,0)*" + j + "/30*" + atraso +
            "/100,0) as decimal(12,2))";
        // A title not yet due would give a negative number of days; it is shown as 0.
        dias = "iif(" + atraso + ">0," + atraso + ",0) as diasatraso,";
    } else {
        const QString atraso = "datediff(" + hoje + ",dt_vencimento)";
        f = "cast(if(" + atraso + ">0,coalesce(valor_a_receber,0)*" + m +
            "/100,0) as decimal(12,2))";
        i = "cast(if(" + atraso + ">0,coalesce(valor_a_receber,0)*" + j + "/30*" + atraso +
            "/100,0) as decimal(12,2))";
        dias = "if(" + atraso + ">0," + atraso + ",0) as diasatraso,";
    }
    // The condition codigo>0 is there so that whatever is appended can begin with "and". The
    // aliases are the names that listado, the grid columns and the receipt read, so renaming one
    // means changing those too.
    sqlinstrucao =
        "select nro_documento,nro_venda,dt_lancamento,dt_vencimento,valor_a_receber," + i + "+" +
        f + "+valor_a_receber as valorcorrigido," + dias + f + " as vr_multa," + i +
        " as vr_juros,vr_descontado,vr_parcela,vrpagoparcial,(select max(dtrecebimento) as data "
        "from RECPARCIAL where codigo=receber.codigo) as ultimadatarecebimento,(select "
        "fec_saidas.nronotafe from fec_saidas where numero=receber.nro_venda) as nronotafe,"
        "codloja,codigo,nossonumero from RECEBER where receber.codigo>0 ";
    try {
        sqlreceber.close();
        // The grid is filled in this same order, so a grid row number is also the record number in
        // sqlreceber; seleciona depends on that to find the title under the cursor.
        sqlreceber.open(sqlinstrucao + " and receber.situacao=" + quoted(emaberto) +
                        " and cliente=" + tcliente->valorSql() + " order by dt_vencimento");
    } catch (const std::exception &e) {
        aviso(foradoar + textoerro(e));
        return;
    }
    if (sqlreceber.isEmpty()) {
        sqlreceber.close();
        aviso(QStringLiteral("Não achei título(s) em aberto para esse cliente"));
        // With nothing open the customer leaves the screen as well. Callers that go on after a
        // search have to test the code again, as imprimetitulos does for its last message.
        limpa();
        return;
    }
    for (sqlreceber.first(); !sqlreceber.eof(); sqlreceber.next()) {
        const TituloListado t = listado(sqlreceber);
        totalparcelas += t.valor;
        vr_juros += t.juros;
        vr_multa += t.multa;
        // Marks found on the server count at once, without anyone having pressed Insert in this
        // dialog.
        if (marcado(sqlreceber)) {
            totalbaixar += t.valor + t.juros + t.multa;
            ++qtdeselecionada;
        }
        ++tquantidade;
    }
    // F5 has something to remove only when a charge was found. After a waiver both sums are zero,
    // so this turns false and a second F5 does nothing.
    permiteremocaodejuros = vr_multa + vr_juros > Money();
    totalreceber = totalparcelas + vr_juros + vr_multa;
    lquantidade->setText(QString::number(tquantidade));
    ltotalparcelas->setText(rs(totalparcelas));
    lmulta->setText(rs(vr_multa));
    ljuros->setText(rs(vr_juros));
    ltotalreceber->setText(rs(totalreceber));
    ltotalbaixar->setText(rs(totalbaixar));
    mostragrade(0);
}

// Rebuilds the grid from the rows already loaded, without asking the server, and leaves both the
// grid and sqlreceber on the given row, with the keyboard in the grid.
void Tfbaixarecpdv::mostragrade(int linha)
{
    grade->setRowCount(0);
    if (!sqlreceber.active()) return;
    grade->setRowCount(sqlreceber.recordCount());
    int r = 0;
    for (sqlreceber.first(); !sqlreceber.eof(); sqlreceber.next(), ++r) {
        for (int c = 0; c < int(std::size(colunas)); ++c) {
            const Coluna &col = colunas[c];
            QString texto;
            if (col.dinheiro)
                texto = dinheiro(sqlreceber, col.campo).format(2, true);
            else if (QLatin1String(col.campo).startsWith(QLatin1String("dt_")))
                texto = datadmy(sqlreceber.fieldByName(col.campo).asDate());
            else
                texto = sqlreceber.fieldByName(col.campo).asString().trimmed();
            auto *item = new QTableWidgetItem(texto);
            if (c == 0 && marcado(sqlreceber)) {
                item->setBackground(cordesenho(13289984));
                item->setForeground(Qt::white);
            }
            grade->setItem(r, c, item);
        }
    }
    if (grade->rowCount() > 0) {
        // The row asked for may no longer exist after a new search: with five rows, a request for
        // row 7 selects row 4, the last.
        const int l = std::clamp(linha, 0, grade->rowCount() - 1);
        grade->selectRow(l);
        // The loop above left the dataset past its last record, so it is brought back to the row
        // selected in the grid.
        sqlreceber.moveTo(l);
        grade->setFocus();
    }
}

// Returns the dialog to having no customer. The payment method and the waiver of charges go too,
// so neither passes to the next customer: the method is asked for again and the fines are charged
// again. Anyone who needs the code afterwards must save it first, as imprimetitulos does with
// codanterior.
void Tfbaixarecpdv::limpa()
{
    sqlreceber.close();
    grade->setRowCount(0);
    formapagto = 0;
    nomeforma.clear();
    painelforma->hide();
    removejuros = false;
    permiteremocaodejuros = false;
    for (QLabel *l : {lquantidade, ltotalparcelas, lmulta, ljuros, ltotalreceber, ltotalbaixar})
        l->clear();
    esvazia();
    vr_juros = vr_multa = totalparcelas = totalreceber = totalbaixar = Money();
    tquantidade = qtdeselecionada = 0;
    tcliente->limpa();
    tcliente->setFocus();
}

// ---- marks ----

void Tfbaixarecpdv::seleciona()
{
    // Turns the mark of the title under the cursor on or off: the new state is written on the
    // server by codigo, then the list is read again.
    if (!sqlreceber.active() || sqlreceber.isEmpty()) return;
    // currentRow is -1 when no cell is current; the first title is taken then.
    const int linha = std::max(0, grade->currentRow());
    sqlreceber.moveTo(linha);
    const bool estava = marcado(sqlreceber);
    if (!gravamarca(
            "update receber set nossonumero=" + quoted(estava ? QString() : QStringLiteral("ok")) +
            " where codigo=" + QString::number(sqlreceber.fieldByName("codigo").asInteger())))
        return;
    pesquisa();
    // The search left the cursor on the first row; this brings it back to the title just marked,
    // so that Insert can be pressed down the list.
    mostragrade(linha);
}

// Marks or unmarks with one update all open titles the server holds for the customer, including
// one recorded after the list was read. The new search then shows it.
void Tfbaixarecpdv::selecionatudo(bool marca)
{
    if (!gravamarca(
            "update receber set nossonumero=" + quoted(marca ? QStringLiteral("ok") : QString()) +
            " where situacao=" + quoted(emaberto) + " and cliente=" + tcliente->valorSql()))
        return;
    pesquisa();
}

// Writes a mark on the server. The callers search again only on true, so a refused mark costs no
// new query.
bool Tfbaixarecpdv::gravamarca(const QString &sql)
{
    if (gravaservidor(sql)) return true;
    // The marks are the server's: one it refused is told, and the list stays as the server
    // last gave it, with the marks it holds.
    aviso(marcarecusada + ultimafalhagravacao());
    return false;
}

// ---- fine and interest ----

void Tfbaixarecpdv::removerjuros()
{
    // Waives fine and interest after a password. Nothing is written on the title: the flag makes
    // the next search compute with zero rates, and the settlement takes its figures from that
    // list.
    if (!permiteremocaodejuros) return;
    Tfvalida validacao;
    validacao.acao = QStringLiteral("dispensar multa e juros");
    mostramodal(validacao);
    if (!validacao.validou()) return;
    // only a manager or an executive whose password the prompt took
    bool valida = false;
    try {
        // This dataset is shared through geral, so it is closed before use, whatever it held, and
        // closed again after the title has been read.
        Dataset &q = geral->sqldiversos;
        q.close();
        q.open("select titulo from vendedor where codigo=" + QString::number(validacao.tvendedor));
        const QString titulo =
            q.isEmpty() ? QString() : q.fieldByName("titulo").asString().trimmed();
        // A valid password is not enough: the seller must exist and hold one of these two titles.
        // A seller not found gives an empty title and is refused.
        valida = validacao.tvendedor > 0 &&
                 (titulo == QLatin1String("GERENTE") || titulo == QLatin1String("EXECUTIVO"));
        q.close();
    } catch (const std::exception &e) {
        aviso(foradoar + textoerro(e));
        return;
    }
    if (!valida) {
        aviso(QStringLiteral("Operação não validada.") + "\r" +
              " Causas prováveis: Esta operação é valida somente para usuários com títulos de "
              "Gerentes ou executivos, " +
              "\r" + "A Senha pode estar inválida ou a operação de validação foi cancelada");
        return;
    }
    // Stays set through later searches until limpa resets it; marking a title after the waiver
    // therefore does not bring the charges back.
    removejuros = true;
    pesquisa();
}

// ---- the payment method ----

void Tfbaixarecpdv::escolheforma(bool baixar)
{
    // Has to be set before the lookup opens, because FormActivate reads it to know what the chosen
    // code means and whether to settle afterwards.
    movimentacao = baixar ? QStringLiteral("FORMASBAIXAR") : QStringLiteral("FORMAS");
    instrucaoconsulta = QStringLiteral("select codigo,tipo from formas");
    instrucaobase = instrucaoconsulta;
    try {
        if (baixar) {
            // This call does not wait for the choice. The settlement goes on from FormActivate
            // when the dialog becomes active again, with movimentacao still saying FORMASBAIXAR.
            mostrasemesperar(novaconsulta(this));
        } else {
            mostraconsulta();
            // Called directly in case no activation delivered the choice. If one already did, the
            // result has been emptied and this call returns at once.
            FormActivate();
        }
    } catch (const std::exception &) {
    }
}

void Tfbaixarecpdv::FormActivate()
{
    // Collects the choice made in a lookup. It runs whenever the dialog becomes active, mostly
    // with nothing waiting, and an empty result is the sign of that.
    if (geral->resultadoconsulta.trimmed().isEmpty()) return;
    const QString escolha = geral->resultadoconsulta.trimmed();
    // The result and its purpose are taken and emptied before anything else, because the messages
    // and dialogs opened below make this window active again on closing, and the same choice would
    // be handled twice.
    geral->resultadoconsulta.clear();
    const QString acao = movimentacao;
    movimentacao.clear();
    if (acao == QLatin1String("CONSULTA_CLIENTES")) {
        tcliente->setValue(Money::fromUnits(escolha.toLongLong()));
        // as leaving the code: a deactivated customer, cleared, is asked for again
        if (pesquisacliente()) teclas(Qt::Key_F3);
        return;
    }
    if (acao != QLatin1String("FORMAS") && acao != QLatin1String("FORMASBAIXAR")) return;
    try {
        Dataset &q = geral->sqldiversos;
        q.close();
        q.open("select codigo,tipo from formas where codigo=" +
               QString::number(escolha.toLongLong()));
        if (!q.isEmpty()) {
            formapagto = q.fieldByName("codigo").asInteger();
            nomeforma = q.fieldByName("tipo").asString();
        }
        q.close();
    } catch (const std::exception &e) {
        aviso(foradoar + textoerro(e));
        return;
    }
    painelforma->hide();
    if (formapagto > 0) {
        painelforma->setText(QString::number(formapagto) + " - " + nomeforma);
        painelforma->show();
    }
    // The second half of F4: the method was missing, it has now been chosen, and the settlement
    // follows without another key.
    if (acao == QLatin1String("FORMASBAIXAR")) baixartitulos();
}

void Tfbaixarecpdv::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && geral) FormActivate();
}

// ---- settling ----

void Tfbaixarecpdv::baixartitulos()
{
    // Settles the marked titles with the chosen payment method. The amount can be changed only
    // when a single title is marked, since a smaller sum for several would not say which of them
    // it pays.
    Money valor = totalbaixar;
    bool parcial = false;
    if (qtdeselecionada == 1) {
        Tfpega pega;
        pega.titulo->setText(QStringLiteral("Digite o valor recebido"));
        pega.tvalor->show();
        pega.tvalor->setDecimais(2);
        pega.tvalor->setMaxLength(10);
        pega.tvalor->setValue(totalbaixar);
        pega.telaminima = true;
        mostramodal(pega);
        // Cancelling is turned into zero, and zero ends the settlement before anything is written.
        // The field starts with the full amount, so accepting it as it stands pays the title in
        // full.
        valor = pega.resultado == QLatin1String("CANCELA") ? Money() : pega.tvalor->value();
        if (valor.isZero()) return;
        // With 103.00 due, typing 50.00 makes a partial payment and baixatitulo receives 50.00;
        // leaving 103.00 makes a full one and it receives the corrected value from the list.
        if (valor < totalbaixar) {
            parcial = true;
            aviso(QStringLiteral("O Valor que está sendo pago é menor que o valor devido, O "
                                 "Documento continuará em aberto e o valor será modificado"));
        }
    }
    QString resposta;
    pergunta(QStringLiteral("Atenção"),
             "Tem certeza que deseja receber o valor de: " + valor.format(2, true) +
                 "  na forma: " + QString::number(formapagto) + " - " + nomeforma,
             1, resposta);
    if (resposta == QLatin1String("NAO")) return;
    // Each title in its own server transaction, guarded by what the list showed
    DadosBaixa d;
    d.formapagto = formapagto;
    d.nomeforma = nomeforma;
    d.vendedor = tvendedor;
    d.cliente = int(tcliente->valorSql().toLongLong());
    d.nomecliente = tnome->text();
    d.serial = serial();
    d.data = geral->datahoje;
    d.usuario = geral->usua;
    d.loja = geral->codigogeraldaloja;
    // The marked rows are copied out first, so the settlement loop, with the messages it may show,
    // does not depend on the dataset staying open or on its cursor.
    QList<TituloListado> titulos;
    for (sqlreceber.first(); sqlreceber.active() && !sqlreceber.eof(); sqlreceber.next())
        if (marcado(sqlreceber)) titulos << listado(sqlreceber);
    for (const TituloListado &t : titulos) {
        const Money recebido = parcial ? valor : t.corrigido;
        QString caixa;
        // Two results come back. A text returned means this title's settlement failed; a text in
        // caixa alone means the server has recorded it and just the local cash entry is owed, so
        // the operator must not receive it again. Either way the loop goes on to the next title.
        const QString falha = baixatitulo(t, recebido, parcial, d, &caixa);
        if (!falha.isEmpty())
            aviso("Erro ao gravar baixa: " + falha);
        else if (!caixa.isEmpty())
            aviso("A baixa do título " + QString::number(t.codigo) +
                  " foi gravada no servidor, mas o lançamento deste caixa não pôde ser gravado "
                  "agora (" +
                  caixa +
                  "). Não receba de novo: o lançamento será copiado do "
                  "servidor na próxima entrada no sistema.");
    }
    imprimetitulos(QStringLiteral("RECEBIDOS"));
    // Printing searched again; the screen starts afresh for the same customer
}

// ---- joining ----

void Tfbaixarecpdv::juntartitulos()
{
    // Joins the marked titles into one summary title. At least two are needed, with a sum other
    // than zero.
    if (totalbaixar.isZero() || qtdeselecionada < 2) {
        aviso(QStringLiteral("Selecione ao menos 2 títulos para juntá-los em uma só conta"));
        return;
    }
    QString resposta;
    pergunta(QStringLiteral("Atenção"),
             "Deseja unir esses " + QString::number(qtdeselecionada) + " títulos selecionados?", 1,
             resposta);
    if (resposta == QLatin1String("NAO")) return;
    QList<TituloJuntado> juntados;
    for (sqlreceber.first(); !sqlreceber.eof(); sqlreceber.next()) {
        if (!marcado(sqlreceber)) continue;
        // Besides the amounts, the summary and the joining are given each title's document number
        // and dates, all from the rows as listed.
        juntados << TituloJuntado{listado(sqlreceber),
                                  sqlreceber.fieldByName("nro_documento").asString(),
                                  sqlreceber.fieldByName("dt_vencimento").asDate(),
                                  sqlreceber.fieldByName("dt_lancamento").asDate()};
    }
    uniao = resumojuncao(juntados);
    // The summary and the removal of the joined titles in one server transaction
    QString falha;
    const int n = juntatitulos(juntados, int(tcliente->valorSql().toLongLong()), tnome->text(),
                               geral->codigogeraldaloja, falha);
    // Zero is a failure, explained in falha. A negative number means the titles were joined but
    // the number of the new one could not be read, so it must not be reported as a failed joining.
    // A positive one is the new title's number, shown as in 123-RESUMO.
    if (n == 0) {
        aviso(falha);
        pesquisa();
        return;
    }
    pesquisa();
    if (n < 0) {
        aviso(QString::number(juntados.size()) +
              " títulos reunidos em um só documento, mas não consegui ler o seu número: " + falha);
        return;
    }
    aviso(QString::number(juntados.size()) +
          " títulos reunidos em um só nº documento: " + QString::number(n) + "-RESUMO");
}

// ---- receipts ----

void Tfbaixarecpdv::imprimetitulos(const QString &tipo)
{
    // Prints either the payments received today or the open titles; any type other than RECEBIDOS
    // gives the open list. After the first kind the screen is reset and the customer loaded again.
    if (tcliente->isZero()) return;
    const bool recebidos = tipo == QLatin1String("RECEBIDOS");
    QStringList l;
    l << QStringLiteral(" ") << esquerda(dadoloja(QStringLiteral("nome")), 39)
      << esquerda(dadoloja(QStringLiteral("endereco")), 39)
      << esquerda(dadoloja(QStringLiteral("cidade")), 20) +
             "  Bairro: " + dadoloja(QStringLiteral("bairro"))
      << "CEP: " + dadoloja(QStringLiteral("cep")) + " - " + dadoloja(QStringLiteral("uf")) +
             "  Fone: " + dadoloja(QStringLiteral("fone"))
      << replica(38, QStringLiteral("-")) << dataextenso(geral->datahoje)
      << "Hora: " + QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))
      << "operador: " + geral->usua
      << "Vendedor: " + QString::number(tvendedor) + " " + nomevendedor
      << QStringLiteral("----------------CLIENTE---------------")
      << tcliente->valorSql() + " - " + tnome->text()
      << "cpf/cnpj: " + cnpjcpf->text() + "  fone: " + telefone->text();
    // The received list covers everything the customer paid on the business date, not just the
    // last settlement, which is why F9 can print it again later. Its aliases repeat the names of
    // the open list, so one loop reads both: valor_a_receber holds here the amount received, and
    // what is still owed is named vrrestante. The open list repeats the statement of the last
    // search, waiver included.
    const QString sql =
        recebidos
            ? "select recparcial.codigo,receber.dt_lancamento,recparcial.forma as "
              "formadepagamento,receber.dt_vencimento,coalesce(recparcial.VALORRECEBIDO,"
              "receber.VR_PAGO) as valor_a_receber,receber.vr_parcela,receber.valor_a_receber "
              "as vrrestante,recparcial.JUROS as vr_juros,recparcial.MULTA as vr_multa from "
              "recparcial left join receber on receber.codigo=recparcial.CODIGO where "
              "recparcial.DTRECEBIMENTO=" +
                  quoted(databanco(geral->datahoje)) + " and cliente=" + tcliente->valorSql()
            : sqlreceber.sql();
    gravalog(sql);
    QList<LinhaRecibo> linhas;
    try {
        Dataset q(&geral->pdv);
        q.open(sql);
        for (q.first(); !q.eof(); q.next()) {
            LinhaRecibo r;
            r.codigo = q.fieldByName("codigo").asInteger();
            r.lancamento = q.fieldByName("dt_lancamento").asDate();
            r.vencimento = q.fieldByName("dt_vencimento").asDate();
            r.parcela = dinheiro(q, "vr_parcela");
            r.multa = dinheiro(q, "vr_multa");
            r.juros = dinheiro(q, "vr_juros");
            r.valor = dinheiro(q, "valor_a_receber");
            r.vrpagoparcial = dinheiro(q, "vrpagoparcial");
            if (q.hasField("formadepagamento"))
                r.formadepagamento = q.fieldByName("formadepagamento").asString();
            linhas << r;
        }
    } catch (const std::exception &e) {
        aviso(foradoar + textoerro(e));
        return;
    }
    l << (recebidos ? QStringLiteral("         TÍTULOS RECEBIDOS          ")
                    : QStringLiteral("         TÍTULOS EM ABERTO          "))
      << replica(38, QStringLiteral("-")) << QStringLiteral("NºReg Dt.Lancto  Dt.Vencto     ");
    TotaisRecibo totais;
    // For open titles the totals of the last search are handed in; for received ones they start
    // empty and are read back after linhasrecibo has gone through the lines.
    if (!recebidos) totais = {tquantidade, totalparcelas, vr_multa, vr_juros, Money()};
    l << linhasrecibo(linhas, recebidos, totais);
    if (recebidos) {
        tquantidade = totais.quantidade;
        totalparcelas = totais.parcelas;
        vr_juros = totais.juros;
        vr_multa = totais.multa;
        totalreceber = totalparcelas + vr_juros + vr_multa;
        ltotalparcelas->setText(rs(totalparcelas));
        lmulta->setText(rs(vr_multa));
        ljuros->setText(rs(vr_juros));
        ltotalreceber->setText(rs(totalreceber));
        l << QStringLiteral("Declaro que recebi o(s) título(s) acima") << QStringLiteral(" ")
          << dadoloja(QStringLiteral("cidade")) + " " + datadmy(geral->datahoje)
          << QStringLiteral(" ") << QStringLiteral(" ") << replica(37, QStringLiteral("-"))
          << QStringLiteral("             Assinatura              ")
          << dadoloja(QStringLiteral("nome")).trimmed();
    }
    l << QStringLiteral(" ") << QStringLiteral(" ") << QStringLiteral(" ") << QStringLiteral(".");
    memoimpressao = l;
    QString falha;
    const bool impresso =
        imprimetexto(true, l.join(QStringLiteral("\r\n")),
                     param2(QStringLiteral("impressoranfce")).trimmed(), &falha) == 1;
    // after printing
    if (recebidos) {
        // limpa zeroes the code, so it is saved and put back for the reload. If the customer has
        // no open titles left, the search clears the screen once more, and the message below then
        // asks for the code to be typed.
        codanterior = tcliente->valorSql();
        limpa();
        tcliente->setValue(Money::fromUnits(codanterior.toLongLong()));
        if (pesquisacliente()) pesquisa();
    }
    // Brings the dialog back to the front before the result of the printing is told.
    raise();
    activateWindow();
    if (impresso)
        aviso(QStringLiteral("Comprovante impresso"));
    else
        // a customer left without open titles is gone from the screen: typed again, F9 finds
        // his receipts of the day
        aviso("Comprovante não impresso: " + falha + "\rPara imprimir de novo, " +
              (tcliente->isZero() ? QStringLiteral("digite o código do cliente e tecle ")
                                  : QStringLiteral("tecle ")) +
              (recebidos ? QStringLiteral("F9 - Imprime recibo (baixados)")
                         : QStringLiteral("F8 - Imprime títulos")));
    if (grade->rowCount() == 0)
        tcliente->setFocus();
    else
        grade->setFocus();
}

// ---- keys ----

void Tfbaixarecpdv::teclas(int codigo)
{
    // The single entry for keys and buttons. Each case checks what it needs before acting, since a
    // key can come up at any moment, even with no customer loaded.
    tecla = codigo;
    switch (codigo) {
    case Qt::Key_Escape:
        done(QDialog::Rejected);
        return;
    case Qt::Key_F2:
        // Set before the lookup opens: FormActivate uses it to take the code that comes back as a
        // customer and not as a payment method.
        movimentacao = QStringLiteral("CONSULTA_CLIENTES");
        instrucaobase = consultaclientes;
        instrucaoconsulta = consultaclientes + nenhumcliente;
        try {
            Tfconsulta &c = novaconsulta(this);
            c.consultaclientes = true;
            // the titles' customers are the server's: some exist only there
            c.client_consulta.setConexao(&geral->pdv);
            mostracursor(true);
            mostrasemesperar(c);
        } catch (const std::exception &e) {
            erro("Erro ao tentar exibir o formulário: " + textoerro(e));
        }
        return;
    case Qt::Key_F3:
        if (temcliente(QStringLiteral("Identifique o cliente"))) pesquisa();
        return;
    case Qt::Key_F4:
        if (!temcliente(QStringLiteral("Identifique o cliente para recebimento"))) return;
        if (totalbaixar.isZero()) {
            aviso(QStringLiteral("Escolha os títulos para recebimento"));
            return;
        }
        // A method chosen earlier with F10 is used as it is. Without one the lookup opens first,
        // and FormActivate starts the settlement once a choice is made.
        if (formapagto == 0)
            escolheforma(true);
        else
            baixartitulos();
        return;
    case Qt::Key_F5:
        removerjuros();
        return;
    case Qt::Key_F6:
    case Qt::Key_F7:
        if (!tcliente->isZero()) selecionatudo(codigo == Qt::Key_F6);
        return;
    case Qt::Key_F8:
        if (!temcliente(QStringLiteral("Identifique o cliente para recebimento"))) return;
        imprimetitulos(emaberto);
        // Printing leaves the loaded rows in place, so the grid is just redrawn from them with the
        // cursor on the first title.
        mostragrade(0);
        return;
    case Qt::Key_F9:
        if (!temcliente(QStringLiteral("Identifique o cliente para recebimento"))) return;
        imprimetitulos(QStringLiteral("RECEBIDOS"));
        return;
    case Qt::Key_F10:
        if (!temcliente(QStringLiteral("Identifique o cliente para recebimento"))) return;
        escolheforma(false);
        return;
    case Qt::Key_F11:
        juntartitulos();
        return;
    case Qt::Key_Insert:
        seleciona();
        return;
    default:
        return;
    }
}

// Qt calls this when Esc goes down and when the window is asked to close. Being empty, it leaves
// teclas as the way out, which calls done directly.
void Tfbaixarecpdv::reject()
{
    // Esc is taken when the key comes up
}

// Insert is left out on purpose of this list: eventFilter takes it when released in the grid, so
// in a text field it does not mark a title.
void Tfbaixarecpdv::keyReleaseEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
    case Qt::Key_F2:
    case Qt::Key_F3:
    case Qt::Key_F4:
    case Qt::Key_F5:
    case Qt::Key_F6:
    case Qt::Key_F7:
    case Qt::Key_F8:
    case Qt::Key_F9:
    case Qt::Key_F10:
    case Qt::Key_F11:
        teclas(e->key());
        return;
    default:
        QDialog::keyReleaseEvent(e);
    }
}

// Watches the grid for Insert and the customer code for Enter or for being left. With a code
// typed, Enter and leaving do the same: load the customer, then search as F3 does.
bool Tfbaixarecpdv::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == grade && evento->type() == QEvent::KeyRelease &&
        static_cast<QKeyEvent *>(evento)->key() == Qt::Key_Insert) {
        teclas(Qt::Key_Insert);
        return true;
    }
    if (objeto == tcliente && evento->type() == QEvent::KeyPress) {
        const int t = static_cast<QKeyEvent *>(evento)->key();
        // Enter on an empty code is not taken here and goes on to the base class; with a code it
        // is consumed, so the dialog does not act on it as well.
        if (enter(t) && !tcliente->isZero()) {
            // leaving the code with a customer loads it and searches
            if (pesquisacliente()) teclas(Qt::Key_F3);
            return true;
        }
    }
    // so does leaving it by Tab or the mouse (the search's own move to the list is no leave)
    if (objeto == tcliente && saidadocampo(*evento) && isVisible() && !tcliente->isZero()) {
        if (pesquisacliente()) teclas(Qt::Key_F3);
    }
    return QDialog::eventFilter(objeto, evento);
}
