#include "ucaixa.h"

#include "campos.h"

#include "core/cadastro.h"
#include "core/dialogos.h"
#include "core/dispositivos.h"
#include "core/erros.h"
#include "core/esperapar.h"
#include "core/filas.h"
#include "core/gravacao.h"
#include "core/layout.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/numeracao.h"
#include "core/parametros.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/transacaoconexao.h"
#include "core/u_valida.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "core/widgets/evdateedit.h"
#include "core/widgets/evnumedit.h"
#include "core/widgets/speedbutton.h"
#include "fiscal/ecf/rotinasecf.h"
#include "platform/printer/saidaimpressora.h"
#include "saledialogs/contasreceber.h"
#include "u_relv18.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QSet>
#include <QTimer>
#include <memory>

Tfcaixa *fcaixa = nullptr;

namespace {

const QString logcaixa = QStringLiteral("c:\\duvela\\logfcaixa.txt");
const QString traco40 = QString(40, u'-');

void logfcaixa(const QString &texto)
{
    gravalogarquivo(texto, logcaixa);
}

int vendedorvalidado()
{
    return ultimaautorizacao().vendedor;
}

// The row as SQL values for the server's insert, its code 0.
QString insercaodalinha(const Dataset &linha)
{
    QString colunas, valores;
    for (const QString &c : linha.fieldNames()) {
        const Campo v = linha.fieldByName(c);
        QString s;
        if (c.compare(QLatin1String("codigo"), Qt::CaseInsensitive) == 0)
            s = QStringLiteral("0");
        else if (v.isNull())
            s = QStringLiteral("null");
        else if (v.valor().typeId() == QMetaType::QDate ||
                 v.valor().typeId() == QMetaType::QDateTime)
            s = quoted(datasql(v.asDate()));
        else if (v.valor().typeId() == QMetaType::QString ||
                 v.valor().typeId() == QMetaType::QByteArray)
            s = quoted(v.asString());
        else
            s = valorsql(v.asMoney());
        colunas += (colunas.isEmpty() ? "" : ",") + c.toUpper();
        valores += (valores.isEmpty() ? "" : ",") + s;
    }
    return "insert into FCAIXA(" + colunas + ") VALUES(" + valores + ")";
}

// The query the traffic program runs after a queued copy of a cash row, to verify it.
QString verificacaofcaixa(int numerodeordempdv, const QString &nseriehd)
{
    return "select coalesce(codigo,0) as codigo from fcaixa where numerodeordempdv=" +
           quoted(QString::number(numerodeordempdv)) + " and nseriehd=" + quoted(nseriehd);
}

} // namespace

namespace {

// The mark, beside the queue's own in the traffic database, of a movement whose copy is the
// back office's: it took it (its commit answered, or it was found there) or the copy was handed
// to the traffic program. A marked movement's copy is never sent again unasked: one the back
// office removed or archived stays so.
QString marcacopia(const QString &unico)
{
    return "copia fcaixa " + unico;
}

// The lists of an IN of at most 500 texts each (Firebird takes 1,500).
QList<QStringList> lotes(const QStringList &textos)
{
    QList<QStringList> l;
    for (qsizetype i = 0; i < textos.size(); i += 500)
        l << textos.mid(i, 500);
    return l;
}

QString emlista(const QStringList &textos)
{
    QStringList q;
    for (const QString &t : textos)
        q << quoted(t);
    return "(" + q.join(u',') + ")";
}

// The movements of `unicos` whose copy is marked the back office's. Raises when the marks
// cannot be read: unread, a copy would be taken for one the back office never had.
QSet<QString> copiasmarcadas(const QStringList &unicos)
{
    QSet<QString> marcadas;
    QStringList marcas;
    for (const QString &u : unicos)
        marcas << marcacopia(u);
    for (const QStringList &lote : lotes(marcas)) {
        Dataset d(&geral->trafego, QStringLiteral("copiasmarcadas"));
        d.open("select chave from ENFILEIRADOS where chave in " + emlista(lote));
        for (d.first(); !d.eof(); d.next())
            marcadas.insert(d.field(0).asString().mid(marcacopia({}).size()));
    }
    return marcadas;
}

// Marks the copies of `unicos` the back office's, in one transaction of the traffic database.
// One not marked now (the traffic database refused it) is asked at the server again by the
// next mend, which marks it then.
void marcacopias(const QStringList &unicos)
{
    QStringList novos;
    for (const QString &u : unicos)
        if (!u.trimmed().isEmpty() && !novos.contains(u)) novos << u;
    if (novos.isEmpty() || !geral) return;
    const bool marcou = gravaemtransacao(geral->trafego, [&](TransacaoGravacao &t) {
        const QSet<QString> ja = copiasmarcadas(novos);
        for (const QString &u : novos)
            if (!ja.contains(u))
                t.exige("insert into ENFILEIRADOS(chave) values(" + quoted(marcacopia(u)) + ")");
        return true;
    });
    if (!marcou) logfcaixa("Cópia no servidor não marcada: " + ultimafalhagravacao());
}

// The mark of a copy taken away; a failure is logged (the next mend may then take a copy the
// back office lacks for one it has).
void desmarcacopia(const QString &unico)
{
    if (unico.trimmed().isEmpty() || !geral) return;
    Dataset d(&geral->trafego, QStringLiteral("desmarcacopia"));
    try {
        d.open("select count(*) from ENFILEIRADOS where chave=" + quoted(marcacopia(unico)));
        if (d.field(0).asInteger() == 0) return;
    } catch (const std::exception &e) {
        logfcaixa("Marca da cópia no servidor não lida: " + textoerro(e));
    }
    if (!executatrafego("delete from ENFILEIRADOS where chave=" + quoted(marcacopia(unico))))
        logfcaixa("Marca da cópia no servidor não apagada: " + ultimafalhagravacao());
}

} // namespace

void copiafcaixaservidor(const QString &numerounico,
                         int numerodeordempdv,
                         const QString &nseriehd,
                         const QString &insercao,
                         const QString &local)
{
    // The removal and the insertion are one call to the server, within one deadline: once it
    // ends without an answer, what was not written goes through the traffic queue.
    ChamadaServidor chamada;
    if (servidoreolocal()) return;
    // A copy sent again (the movement changed at the window) is the back office's only once
    // acknowledged again: a stop or a failure before that leaves it to the next mend.
    desmarcacopia(numerounico);
    const QString fim = QStringLiteral("FIM");
    const QString geralnum = QStringLiteral("9999999");
    const QString linha =
        numerounico.trimmed().isEmpty()
            ? " from FCAIXA where numerodeordempdv=" + QString::number(numerodeordempdv) +
                  " and nseriehd=" + quoted(nseriehd)
            : " from FCAIXA where numerounico=" + quoted(numerounico);
    const QString apaga = "delete" + linha;
    // Each goes again after a commit whose answer was lost only once the server is asked
    // whether it is done: the insert run twice would count the movement twice.
    const bool apagou = gravaservidorunico(
        apaga, "select case when count(*)=0 then 1 else 0 end as feito" + linha);
    if (!apagou) {
        if (!exportapdv(geralnum, apaga, fim, {}, QStringLiteral("NAO")))
            logfcaixa("Exclusão da cópia no servidor não enfileirada: " + apaga);
        logfcaixa("Comandos de gravação tráfego: " + local);
    }
    // Behind a queued delete the insert is queued too: written now, the delete would take it
    // away when the traffic program runs it.
    if (apagou && gravaservidorunico(insercao, "select count(*)" + linha)) {
        marcacopias({numerounico});
        return;
    }
    // Maybe written: the next mend asks the server before copying again.
    if (apagou && confirmacaoservidorperdida() && !numerounico.trimmed().isEmpty()) {
        logfcaixa("Cópia sem confirmação do servidor, conferida depois: " + local);
        return;
    }
    logfcaixa("Comandos de gravação tráfego: " + local);
    // Neither written nor queued, the copy is sent again by reenviafcaixa (at the login, for
    // the last days, and at the form's showing), which finds it missing on the server and in
    // the queue. Queued, it is the traffic program's to carry.
    if (exportapdv(geralnum, insercao, fim, verificacaofcaixa(numerodeordempdv, nseriehd),
                   QStringLiteral("NAO")))
        marcacopias({numerounico});
    else
        logfcaixa("Cópia no servidor não enfileirada: " + insercao);
}

namespace {

// What the traffic queue holds of each cash row's copy, by the row's unique number: the last
// command naming it, in the order the traffic program runs them. Each command's quoted texts
// are looked up among the numbers asked for, so the time goes with the queue's length, not
// with the queue's length times the rows'. The matching runs beside the screen, within its
// limit. Raises when the queue cannot be read or matched in time.
enum class NaFila { Nada, Insercao, Exclusao };
QHash<QString, NaFila> copiasnafila(const QStringList &unicos)
{
    QStringList comandos;
    {
        Dataset d(&geral->trafego, QStringLiteral("reenviafcaixafila"));
        d.open("select comandos from envrec where tipo=" + quoted(QStringLiteral("ENVIA")) +
               " and (comandos like " + quoted(QStringLiteral("insert into FCAIXA%")) +
               " or comandos like " + quoted(QStringLiteral("delete from FCAIXA%")) +
               ") order by codigo");
        for (d.first(); !d.eof(); d.next())
            comandos << d.field(0).asString();
    }
    auto fila = std::make_shared<QHash<QString, NaFila>>();
    if (comandos.isEmpty()) return *fila;
    auto procurados = std::make_shared<const QSet<QString>>(unicos.begin(), unicos.end());
    EsperaPar espera;
    espera.texto = QStringLiteral("Conferindo a fila de envio ao servidor");
    espera.limitems = 30000;
    espera.discretoms = 300;
    espera.janela = janelaemfrente();
    const FimEspera fim =
        esperapar(espera, [fila, procurados, comandos](const std::atomic<bool> &parar) {
            for (const QString &comando : comandos) {
                if (parar) return;
                const NaFila tipo = comando.startsWith(QLatin1String("insert"), Qt::CaseInsensitive)
                                        ? NaFila::Insercao
                                        : NaFila::Exclusao;
                for (const QString &texto : literaissql(comando))
                    if (procurados->contains(texto)) (*fila)[texto] = tipo;
            }
        });
    if (fim != FimEspera::Pronta)
        throw ErroBanco(QStringLiteral("a fila de envio não foi conferida a tempo"));
    return *fila;
}

} // namespace

void reenviafcaixa(const QDate &dia)
{
    if (!geral || servidoreolocal()) return;
    try {
        const QString serie = esquerda(serialvolume(QStringLiteral("C")).trimmed(), 20);
        const QDate hoje = geral->datahoje.isValid() ? geral->datahoje : QDate::currentDate();
        const QString dodia =
            dia.isValid() ? " and data=" + quoted(datasql(dia))
                          : " and data>=" + quoted(datasql(hoje.addDays(1 - diasdoacertocaixa)));
        Dataset linhas(&geral->conexao, QStringLiteral("reenviafcaixa"));
        linhas.open("select * from fcaixa where nseriehd=" + quoted(serie) + dodia +
                    " and coalesce(numerodeordempdv,0)>0 and coalesce(numerounico," + quoted({}) +
                    ")<>" + quoted({}) + " order by codigo");
        if (linhas.isEmpty()) return;
        QStringList unicos;
        for (linhas.first(); !linhas.eof(); linhas.next())
            unicos << linhas.fieldByName("numerounico").asString();
        // The queue first, whether the server answers or not: a copy on its way is the traffic
        // program's, and one written here beside it would be counted twice once it runs. A
        // queue that cannot be read tells nothing, and every row waits for the next chance.
        const QHash<QString, NaFila> fila = copiasnafila(unicos);
        // A copy the back office has, or had and removed, is its own: not sent again, but
        // behind a removal of it queued alone.
        const QSet<QString> marcadas = copiasmarcadas(unicos);
        QStringList pendentes;
        for (const QString &u : unicos)
            if (!marcadas.contains(u) && fila.value(u, NaFila::Nada) == NaFila::Nada)
                pendentes << u;
        // One call to the server for all the rows: once it ends without an answer, the rows
        // left are taken as with the server out of reach.
        ChamadaServidor chamada;
        bool servidor = false;
        try {
            geral->pdv.conecta();
            servidor = geral->pdv.conectado();
        } catch (const std::exception &) {
            servidor = false;
        }
        // The last days' rows are looked at only where the server tells which it has: unasked,
        // a row would be sent again over its copy. The day's are queued without it.
        QSet<QString> noservidor;
        if (servidor && !pendentes.isEmpty()) {
            // asked by their unique numbers, which the back office's table keys
            for (const QStringList &lote : lotes(pendentes)) {
                Dataset d(&geral->pdv, QStringLiteral("reenviafcaixaservidor"));
                abretraduzido(d, "select numerounico from fcaixa where numerounico in " +
                                     emlista(lote));
                for (d.first(); !d.eof(); d.next())
                    noservidor.insert(d.field(0).asString());
            }
        }
        QStringList achadas;
        for (linhas.first(); !linhas.eof(); linhas.next()) {
            const QString unico = linhas.fieldByName("numerounico").asString();
            const NaFila nafila = fila.value(unico, NaFila::Nada);
            if (nafila == NaFila::Insercao) continue;
            if (nafila == NaFila::Nada &&
                (marcadas.contains(unico) || (!servidor && !dia.isValid())))
                continue;
            const QString insercao = insercaodalinha(linhas);
            const int ordem = linhas.fieldByName("numerodeordempdv").asInteger();
            const QString nseriehd = linhas.fieldByName("nseriehd").asString();
            // A removal queued alone would take away whatever copy is on the server when it
            // runs: the copy goes behind it, the back office's all the same.
            if (nafila == NaFila::Exclusao) {
                if (exportapdv(QStringLiteral("9999999"), insercao, QStringLiteral("FIM"),
                               verificacaofcaixa(ordem, nseriehd), QStringLiteral("NAO")))
                    marcacopias({unico});
                else
                    logfcaixa("Cópia no servidor não enfileirada: " + insercao);
                continue;
            }
            if (noservidor.contains(unico)) {
                achadas << unico;
                continue;
            }
            copiafcaixaservidor(unico, ordem, nseriehd, insercao, insercao);
        }
        marcacopias(achadas);
    } catch (const std::exception &e) {
        logfcaixa("Erro ao reenviar fcaixa: " + textoerro(e));
    }
}

void acertacaixacomservidor()
{
    if (!geral || !geral->pdv.conectado() || servidoreolocal()) return;
    reenviafcaixa({});
    try {
        const QDate hoje = geral->datahoje.isValid() ? geral->datahoje : QDate::currentDate();
        completacaixalocal(esquerda(serialvolume(QStringLiteral("C")).trimmed(), 20),
                           hoje.addDays(1 - diasdoacertocaixa), hoje);
    } catch (const std::exception &e) {
        logfcaixa("Erro ao copiar do servidor os lançamentos das baixas: " + textoerro(e));
    }
}

Tfcaixa::Tfcaixa(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fcaixa"));
    setWindowTitle(QStringLiteral("Operações no Caixa"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // The body comes first: it is the form's first widget, which the saved row passes over,
    // so that the code leads the columns.
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 8);
    titulo = barratitulo(corpo, QStringLiteral("Operações no caixa"));
    titulo->setObjectName(QStringLiteral("titulo"));
    auto *g = new QGridLayout;
    g->setContentsMargins(16, 8, 16, 8);
    tcodigo = campocodigo(corpo, QStringLiteral("tcodigo"), 10);
    tcodigo->setEnabled(false);
    tdata = new TEvDateEdit(corpo);
    tdata->setObjectName(QStringLiteral("tdata"));
    thora = campotexto(corpo, QStringLiteral("thora"), 10);
    thora->hide();
    toperador = campotexto(corpo, QStringLiteral("toperador"), 40);
    maiusculas(toperador);
    tcodoperador = campocodigo(corpo, QStringLiteral("tcodoperador"), 10);
    loperador = new QLabel(corpo);
    tvendedor = campocodigo(corpo, QStringLiteral("tvendedor"), 10);
    lvendedor = new QLabel(corpo);
    tformapagto = campocodigo(corpo, QStringLiteral("tformapagto"), 10);
    tnomeforma = campotexto(corpo, QStringLiteral("tnomeforma"), 40);
    tnomeforma->setReadOnly(true);
    tcoleta = camponumero(corpo, QStringLiteral("tcoleta"), 2);
    tfundodecaixa = camponumero(corpo, QStringLiteral("tfundodecaixa"), 2);
    tcontasrecebidas = camponumero(corpo, QStringLiteral("tcontasrecebidas"), 2);
    tpagamentos = camponumero(corpo, QStringLiteral("tpagamentos"), 2);
    tsangria = camponumero(corpo, QStringLiteral("tsangria"), 2);
    // 50 characters typed; the history of a quick supply or withdrawal and that of a row of the
    // back office take the column's 80
    thistorico = campotexto(corpo, QStringLiteral("thistorico"), 80);
    limitadigitacao(thistorico, 50);
    maiusculas(thistorico);
    tnseriehd = campotexto(corpo, QStringLiteral("tnseriehd"), 20);
    tnseriehd->hide();
    tnumerodeordempdv = campocodigo(corpo, QStringLiteral("tnumerodeordempdv"), 10);
    tnumerodeordempdv->hide();
    tnumerounico = campotexto(corpo, QStringLiteral("tnumerounico"), 50);
    tnumerounico->hide();
    const auto linha = [&](int l, const QString &rotulo, QWidget *w, QWidget *extra = nullptr) {
        g->addWidget(new QLabel(rotulo, corpo), l, 0);
        g->addWidget(w, l, 1);
        if (extra) g->addWidget(extra, l, 2);
    };
    linha(0, QStringLiteral("Registro:"), tcodigo);
    linha(1, QStringLiteral("Data:"), tdata);
    linha(2, QStringLiteral("Usuário:"), toperador);
    linha(3, QStringLiteral("Operador:"), tcodoperador, loperador);
    linha(4, QStringLiteral("Vendedor:"), tvendedor, lvendedor);
    linha(5, QStringLiteral("Forma de pagamento:"), tformapagto, tnomeforma);
    linha(6, QStringLiteral("Vr.Coletado"), tcoleta);
    linha(7, QStringLiteral("Fundo de Caixa/ Suprimento:"), tfundodecaixa);
    linha(8, QStringLiteral("Contas Recebidas:"), tcontasrecebidas);
    linha(9, QStringLiteral("Pagamentos:"), tpagamentos);
    linha(10, QStringLiteral("Sangria:"), tsangria);
    linha(11, QStringLiteral("Histórico"), thistorico);
    raiz->addWidget(titulo);
    raiz->addLayout(g, 1);
    memoimpressao = new QPlainTextEdit(corpo);
    memoimpressao->setObjectName(QStringLiteral("memoimpressao"));
    memoimpressao->hide();
    auto *botoes = new QHBoxLayout;
    botoes->setContentsMargins(16, 0, 16, 0);
    botoes->addWidget(painelbotao(corpo, visual::azul, binsere, QStringLiteral("&Inserir")));
    botoes->addWidget(painelbotao(corpo, visual::verde, bsalva, QStringLiteral("&Salvar")));
    botoes->addWidget(painelbotao(corpo, visual::cinza, bexclui, QStringLiteral("&Excluir")));
    botoes->addWidget(painelbotao(corpo, visual::azul, bimprimir,
                                  QStringLiteral("Imprime &Relatórios de caixa")));
    botoes->addWidget(painelbotao(corpo, visual::cinza, bsai, QStringLiteral("Voltar")));
    raiz->addLayout(botoes);
    navegacao = new QWidget(corpo);
    auto *nav = new QHBoxLayout(navegacao);
    nav->setContentsMargins(16, 0, 16, 0);
    nav->addWidget(painelbotao(navegacao, visual::azul, bprimeiro, QStringLiteral("|<")));
    nav->addWidget(painelbotao(navegacao, visual::azul, banterior, QStringLiteral("<")));
    nav->addWidget(painelbotao(navegacao, visual::azul, bproximo, QStringLiteral(">")));
    nav->addWidget(painelbotao(navegacao, visual::azul, bultimo, QStringLiteral(">|")));
    nav->addWidget(painelbotao(navegacao, visual::azul, bpesquisar_registros,
                               QStringLiteral("Pesquisar registros (F2)")));
    raiz->addWidget(navegacao);
    // As wide as a row of buttons needs to show every caption whole, the navigation's too
    setFixedSize(std::max(720, corpo->sizeHint().width()), 560);
    for (auto [botao, movimento] : {std::pair{bprimeiro, 1}, std::pair{banterior, 2},
                                    std::pair{bproximo, 3}, std::pair{bultimo, 4}}) {
        // the button with its panel, which would show empty
        botao->parentWidget()->hide();
        connect(botao, &QPushButton::clicked, this,
                [this, m = movimento] { atualizaform(geral->clifcaixa, *this, m); });
    }
    connect(bpesquisar_registros, &QPushButton::clicked, this, &Tfcaixa::pesquisaregistros);
    connect(binsere, &QPushButton::clicked, this, &Tfcaixa::binsereClick);
    connect(bsalva, &QPushButton::clicked, this, &Tfcaixa::bsalvaClick);
    connect(bexclui, &QPushButton::clicked, this, &Tfcaixa::bexcluiClick);
    connect(bimprimir, &QPushButton::clicked, this, &Tfcaixa::bimprimirClick);
    connect(bsai, &QPushButton::clicked, this, &QDialog::close);
    connect(tformapagto, &QLineEdit::editingFinished, this, &Tfcaixa::tformapagtoExit);
    connect(tfundodecaixa, &QLineEdit::editingFinished, this, &Tfcaixa::tfundodecaixaExit);
    connect(tsangria, &QLineEdit::editingFinished, this, &Tfcaixa::tsangriaExit);
    connect(tcodoperador, &QLineEdit::textEdited, this, &Tfcaixa::operadorChange);
    // the title shows the history whenever it or the payment method's name changes, typed or
    // filled in; a double quote never reaches the history
    const auto mostrahistorico = [this] {
        const QString limpo = tiraaspasduplas(thistorico->text());
        if (limpo != thistorico->text()) thistorico->setText(limpo);
        titulo->setText(limpo);
    };
    connect(thistorico, &QLineEdit::textChanged, this, mostrahistorico);
    connect(tnomeforma, &QLineEdit::textChanged, this, mostrahistorico);
    try {
        ajustaescala(*this);
        centralizaform(*this);
    } catch (...) {
    }
    fcaixa = this;
}

Tfcaixa::~Tfcaixa()
{
    if (fcaixa == this) fcaixa = nullptr;
}

void Tfcaixa::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (mostrado) return;
    mostrado = true;
    FormShow();
}

void Tfcaixa::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F4 && (e->modifiers() & Qt::AltModifier)) return;
    if (e->key() == Qt::Key_F2) {
        if (focusWidget() == tcodoperador)
            pesquisaoperador();
        else if (focusWidget() == tformapagto)
            pesquisaforma();
        else
            pesquisaregistros();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

// The one-shot modes close the window once their save is over, from the event loop.
void Tfcaixa::fechaumavez()
{
    QTimer::singleShot(0, this, &QWidget::close);
}

void Tfcaixa::FormShow()
{
    try {
        reenviafcaixa(geral->datahoje);
        const int v = vendedorvalidado();
        tvendedor->setValue(v);
        tcodoperador->setValue(v);
        lvendedor->setText(nomevendedor(v));
        if (v > 0) loperador->setText(nomevendedor(v));
    } catch (const std::exception &e) {
        erro("1) Erro ao mostrar fcaixa: " + textoerro(e));
    }
    try {
        if (somentesangria || somentefundodecaixa) {
            binsereClick();
            if (somentesangria)
                tsangria->setValue(valorsangria);
            else
                tfundodecaixa->setValue(valorfundodecaixa);
            if (formapagtofrentecaixa > 0) {
                tformapagto->setValue(formapagtofrentecaixa);
                tformapagtoExit();
            }
            salvar();
            fechaumavez();
            return;
        }
    } catch (const std::exception &e) {
        erro("2) Erro ao mostrar fcaixa: " + textoerro(e));
    }
    binsere->setEnabled(ligadoparam(QStringLiteral("ACESSO60_1")));
    bsalva->setEnabled(ligadoparam(QStringLiteral("ACESSO60_2")));
    bexclui->setEnabled(ligadoparam(QStringLiteral("ACESSO60_3")));
    // the fields wait disabled: the keys go to the insert button
    (binsere->isEnabled() ? binsere : bsai)->setFocus();
}

void Tfcaixa::binsereClick()
{
    if (movbanco == QLatin1String("I")) {
        erro(QStringLiteral("Você já está usando o modo inclusão"));
        return;
    }
    try {
        if (!suprimentosangria) estadocampos(QStringLiteral("H"), *this);
        estadocampos(QStringLiteral("L"), *this);
        titulo->setText(QStringLiteral("Incluindo"));
        tcodigo->setEnabled(false);
        tnomeforma->setEnabled(false);
        tdata->setDate(geral->datahoje);
        movbanco = QStringLiteral("I");
        toperador->setText(geral->usua);
        cod = Pgenerator(QStringLiteral("GEN_FCAIXA_ID"));
        tcodigo->setValue(cod);
        tvendedor->setValue(vendedorvalidado());
        tcodoperador->setValue(vendedorvalidado());
        tvendedor->setEnabled(false);
        if (suprimentosangria) {
            for (QWidget *w :
                 {static_cast<QWidget *>(tformapagto), static_cast<QWidget *>(tfundodecaixa),
                  static_cast<QWidget *>(tsangria), static_cast<QWidget *>(thistorico)})
                w->setEnabled(true);
            tfundodecaixa->setFocus();
        } else {
            tformapagto->setFocus();
        }
        if (!historicosangria.trimmed().isEmpty())
            thistorico->setText(esquerda(tiraaspasduplas(historicosangria), 80));
        if (tvendedorfrentecaixa != 0) {
            tvendedor->setValue(tvendedorfrentecaixa);
            tcodoperador->setValue(vendedorvalidado());
        }
    } catch (const std::exception &) {
        erro(QStringLiteral("Erro ao incluir registro."));
    }
}

void Tfcaixa::bsalvaClick()
{
    if (tcodigo->value().isZero()) return;
    if (QWidget *f = focusWidget()) f->clearFocus();
    salvar();
}

bool Tfcaixa::salvar()
{
    QString pergunta = QStringLiteral("Confirma a Gravação deste registro ?");
    if (suprimentosangria) {
        if ((tsangria->value() + tfundodecaixa->value()).isZero()) {
            erro(
                QStringLiteral("Para esta operação é obrigatório informar Sangria ou Suprimento "));
            tfundodecaixa->setFocus();
            return false;
        }
        pergunta = tsangria->value() > Money() ? QStringLiteral("Confirma a Sangria do caixa ?")
                                               : QStringLiteral("Confirma o Suprimento do caixa ?");
    }
    if (tpagamentos->value() > Money() && thistorico->text().trimmed().isEmpty()) {
        aviso(QStringLiteral("Informe o histórico do pagamento"));
        thistorico->setFocus();
        return false;
    }
    if (tcoleta->value() > Money() && tformapagto->value().isZero()) {
        aviso(QStringLiteral("Para coleta é preciso informar uma forma de recebimento"));
        return false;
    }
    const int registro = tcodigo->inteiro();
    if (!somentesangria && !somentefundodecaixa && registro > 0 && !confirma(pergunta, 310))
        return false;
    bool novo = false;
    try {
        estadocampos(QStringLiteral("H"), *this);
        tcodigo->setEnabled(false);
        geral->clifcaixa.close();
        geral->clifcaixa.open("select * from FCAIXA where codigo=" + QString::number(registro));
        novo = geral->clifcaixa.isEmpty();
        tnseriehd->setText(esquerda(serialvolume(QStringLiteral("C")).trimmed(), 20));
        thora->setText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
    } catch (const std::exception &e) {
        aviso("1) Erro ao gravar: " + textoerro(e));
        logfcaixa("1) Erro ao gravar fcaixa: " + textoerro(e));
        return false;
    }
    // A new row gets its unique number here. A row kept without one (a settlement's) keeps
    // none: its server copy is named by its code and station, as the settlement wrote it, and
    // a number given now would copy it beside the one already there.
    if (novo && tnumerounico->text().trimmed().isEmpty()) {
        const QDateTime agora = QDateTime::currentDateTime();
        tnumerounico->setText(QString::number(registro) + tnseriehd->text() +
                              QString::number(geral->codigogeraldaloja) +
                              sonumeros(agora.date().toString(QStringLiteral("dd/MM/yyyy"))) +
                              sonumeros(agora.time().toString(QStringLiteral("hh:mm:ss"))) +
                              QString::number(QRandomGenerator::global()->bounded(5445456)));
    }
    QString local, texto;
    bool fiscal = false; // a free fiscal printer registers the movement: no other paper
    try {
        if (novo) {
            tnumerodeordempdv->setValue(registro);
            montacomando(QStringLiteral("FCAIXA"), *this, texto, 1);
            local = "insert into FCAIXA" + texto + ")";
        } else {
            montacomando(QStringLiteral("FCAIXA"), *this, texto, 2);
            local = "update FCAIXA set " + texto + " where codigo=" + QString::number(registro);
            const Money soma =
                (tcoleta->value() + tfundodecaixa->value() + tcontasrecebidas->value() +
                 tpagamentos->value() + tsangria->value())
                    .rounded(4);
            // The action stands without it: a trail line refused is in the error log.
            (void)gravaauditoria(
                "Alteração no fechamento de caixa COD: " + QString::number(registro) +
                " Forma de pgto: " + QString::number(tformapagto->value().raw() / Money::Scale) +
                " valor: " + soma.toString() + " historico: " + thistorico->text());
        }
        fiscal = suprimentosangria && geral->ecf->fiscal() &&
                 verificaestadoecf() == QLatin1String("LIVRE");
    } catch (const std::exception &e) {
        aviso("2) Erro ao gravar: " + textoerro(e));
        logfcaixa("2) Erro ao gravar fcaixa: " + textoerro(e));
        return false;
    }
    // The local row first: the till's own record of the money. Its server copy follows,
    // and is sent again on the next showing when the till stops in between.
    // On a fiscal printer the movement is registered inside the transaction that writes its
    // row, from the row as written: a row the database refuses is registered nowhere, and one
    // the printer refuses is not saved.
    // The printer's registration cannot be undone: a transaction that fails after it (its
    // commit) leaves a movement on the printer the till has no row for, and the operator is
    // told so, that he does not make it a second time.
    bool recusadapelaimpressora = false;
    bool registradonaimpressora = false;
    const std::function<QStringList()> registra = [&] {
        recusadapelaimpressora = !registranaimpressorafiscal(registro);
        if (recusadapelaimpressora)
            throw ecf::ErroECF(QStringLiteral("movimento recusado pela impressora"));
        registradonaimpressora = true;
        return QStringList();
    };
    const ResultadoGravacao gravou = fiscal ? gravabancojunto(local, registra) : gravabanco(local);
    if (recusadapelaimpressora) {
        erro(
            QStringLiteral("Não foi possível imprimir o comprovante\rOs dados não serão gravados"));
        return false;
    }
    if (!gravou) {
        logfcaixa("Erro ao gravar fcaixa " + local);
        if (registradonaimpressora) {
            logfcaixa("Movimento registrado na impressora fiscal sem o registro fcaixa " +
                      QString::number(registro) + ": " + gravou.falha());
            aviso("A impressora fiscal registrou o movimento, mas este registro fcaixa não foi "
                  "gravado: " +
                  gravou.falha() + "\rNão repita o movimento na impressora.");
        } else {
            aviso(QStringLiteral("Ocorreu um erro na gravação deste registro fcaixa "));
        }
        return false;
    }
    if (suprimentosangria && !fiscal) imprimecomprovante(registro);
    const int ordem = tnumerodeordempdv->inteiro();
    if (ordem != 0) {
        try {
            QString insercao;
            montacomando(QStringLiteral("FCAIXA"), *this, insercao, 1);
            insercao = "insert into FCAIXA" + insercao + ")";
            insercao.replace("VALUES(" + QString::number(registro) + ",",
                             QStringLiteral("VALUES(0,"));
            copiafcaixaservidor(tnumerounico->text(), ordem, tnseriehd->text(), insercao, local);
        } catch (const std::exception &e) {
            aviso("4) Erro ao gravar: " + textoerro(e));
            logfcaixa("4) Erro ao gravar fcaixa: " + textoerro(e));
        }
    }
    tdata->setFocus();
    movimentacao = QStringLiteral(" ");
    if (suprimentosangria && !somentesangria && !somentefundodecaixa) fechaumavez();
    movbanco.clear();
    estadocampos(QStringLiteral("L"), *this);
    estadocampos(QStringLiteral("D"), *this);
    return true;
}

// The amounts of movement `registro` as its row holds them; raises when it cannot be read.
static std::pair<Money, Money> valoresmovimentocaixa(int registro)
{
    Dataset d(&geral->conexao);
    d.open("select coalesce(sangria,0) as sangria,coalesce(fundodecaixa,0) as fundodecaixa "
           "from FCAIXA where codigo=" +
           QString::number(registro));
    if (d.isEmpty()) throw ErroBanco(QStringLiteral("o registro não foi encontrado"));
    return {d.fieldByName("sangria").asMoney(), d.fieldByName("fundodecaixa").asMoney()};
}

bool Tfcaixa::registranaimpressorafiscal(int registro)
{
    try {
        const auto [sangria, fundodecaixa] = valoresmovimentocaixa(registro);
        auto &ecf = *geral->ecf;
        if (sangria > Money())
            ecf.Sangria(sangria.raw());
        else if (fundodecaixa > Money())
            ecf.Suprimento(fundodecaixa.raw());
    } catch (...) {
        return false;
    }
    return true;
}

void Tfcaixa::imprimecomprovante(int registro)
{
    // the amounts as the row holds them
    Money sangria, fundodecaixa;
    try {
        std::tie(sangria, fundodecaixa) = valoresmovimentocaixa(registro);
    } catch (const std::exception &e) {
        aviso("O registro foi gravado, mas o comprovante não foi impresso: " + textoerro(e));
        return;
    }
    const bool suprimento = sangria <= Money() && fundodecaixa > Money();
    QStringList l;
    l << esquerda(dadoloja(QStringLiteral("nome")), 40)
      << "Fone: " + dadoloja(QStringLiteral("fone")) << traco40
      << (suprimento ? QStringLiteral("        SUPRIMENTO DE CAIXA")
                     : QStringLiteral("           S A N G R I A "))
      << traco40 << "VALOR: " + (suprimento ? fundodecaixa : sangria).toString();
    if (tformapagto->value() > Money())
        l << esquerda(tformapagto->text().trimmed() + " - " + tnomeforma->text(), 35);
    l << QStringLiteral(" ") << dataextenso(geral->datahoje)
      << "Hora:" + QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))
      << "USUARIO: " + geral->usua << "AUTORIZADOR: " + ultimaautorizacao().usuario
      << QStringLiteral(" ") << "HISTÓRICO: " + thistorico->text() << QStringLiteral(" ")
      << QStringLiteral(" ") << traco40 << QStringLiteral("               Assinatura");
    for (int i = 0; i < 8; ++i)
        l << QStringLiteral(" ");
    memoimpressao->setPlainText(l.join(QStringLiteral("\r\n")));
    const QString rede = param(QStringLiteral("caminhoredeORCAMENTO")).trimmed();
    const QString nome = rede.isEmpty() ? param(QStringLiteral("PORTAORCAMENTO")).trimmed() : rede;
    std::unique_ptr<SaidaImpressora> saida;
    try {
        saida = abresaida(destinoimpressora(portadispositivo(nome)));
    } catch (const std::exception &e) {
        aviso("Impressora desligada ou fora da rede ou você tem que dar permissão " + textoerro(e));
        return;
    }
    try {
        saida->escreve(textoimpressora(l.join(QStringLiteral("\r\n")) + "\r\n"));
        saida->fecha();
    } catch (const std::exception &e) {
        aviso("O registro foi gravado, mas o comprovante não foi impresso: " + textoerro(e));
        return;
    }
    try {
        if (!cortapapel(QStringLiteral("DARUMA"), nome))
            cortapapel(QStringLiteral("BEMATECH"), nome);
    } catch (...) {
    }
}

void Tfcaixa::bexcluiClick()
{
    const int registro = tcodigo->inteiro();
    if (registro == 0) {
        erro(QStringLiteral("Código inválido, favor selecionar um registro para exclusão"));
        return;
    }
    if (!ligadoparam(QStringLiteral("ACESSO60_3"))) {
        erro(QStringLiteral("Você não tem permissão pra excluir registro nesse módulo"));
        return;
    }
    if (!confirmaapaga(QStringLiteral("Confirma a Exclusão deste registro ?"))) return;
    if (!gravabanco("delete from FCAIXA where codigo=" + QString::number(registro))) {
        erro(QStringLiteral("Erro ao apagar o Registro, talvez o registro já tenha sido apagado "
                            "ou não foi selecionado"));
    } else {
        QString ordem = QString::number(tnumerodeordempdv->value().raw() / Money::Scale);
        if (ordem == QLatin1String("0")) ordem = QStringLiteral("9999999");
        // A row without a unique number (a settlement's) is named by the code this till gave
        // it, which another till of the store may have given one of its own: its station too.
        QString apaga =
            tnumerounico->text().trimmed().isEmpty()
                ? "delete from FCAIXA where numerodeordempdv=" + ordem +
                      " and coalesce(codloja,0)=" + QString::number(geral->codigogeraldaloja) +
                      (tnseriehd->text().trimmed().isEmpty()
                           ? QString()
                           : " and nseriehd=" + quoted(tnseriehd->text().trimmed()))
                : "delete from FCAIXA where numerounico=" + quoted(tnumerounico->text());
        if (!toperador->text().trimmed().isEmpty())
            apaga += " and operador=" + quoted(toperador->text());
        bool enviada = exportapdv(QStringLiteral("9999999"), apaga, QStringLiteral("FIM"));
        // the second copy a second later, the screen painting meanwhile
        pausanatela(1000, QStringLiteral("Aguarde"), this);
        enviada = exportapdv(QStringLiteral("9999999"), apaga, QStringLiteral("FIM")) || enviada;
        // Not queued, the server's copy of the movement would stay in its cash.
        if (!enviada)
            erro(QStringLiteral("O registro foi apagado neste caixa, mas a exclusão não foi "
                                "enviada ao servidor: apague-o também no servidor"));
        const Money soma = (tcoleta->value() + tfundodecaixa->value() + tcontasrecebidas->value() +
                            tpagamentos->value() + tsangria->value())
                               .rounded(4);
        // The action stands without it: a trail line refused is in the error log.
        (void)gravaauditoria(
            "Apagou reg. fechamento de caixa cod: " + QString::number(registro) +
            "  Forma de pgto: " + QString::number(tformapagto->value().raw() / Money::Scale) +
            " valor: " + soma.toString() + " historico: " + thistorico->text());
    }
    estadocampos(QStringLiteral("L"), *this);
    try {
        geral->clifcaixa.close();
        geral->clifcaixa.open("select * from FCAIXA where codigo>" + QString::number(registro) +
                              " order by codigo");
        if (geral->clifcaixa.isEmpty())
            estadocampos(QStringLiteral("D"), *this);
        else
            carregacampos(geral->clifcaixa, *this);
    } catch (const std::exception &) {
        estadocampos(QStringLiteral("D"), *this);
    }
    movbanco.clear();
}

void Tfcaixa::bimprimirClick()
{
    Trelv18 relatorio(this);
    mostramodal(relatorio);
}

void Tfcaixa::tformapagtoExit()
{
    tnomeforma->clear();
    if (tformapagto->value().isZero()) return;
    try {
        geral->clientformas.close();
        geral->clientformas.open("select tipo from FORMAS where codigo=" +
                                 QString::number(tformapagto->value().raw() / Money::Scale));
        if (geral->clientformas.isEmpty()) {
            erro(QStringLiteral("Forma de pagamento não encontrada"));
            tformapagto->limpa();
            tformapagto->setFocus();
            return;
        }
        tnomeforma->setText(geral->clientformas.fieldByName("tipo").asString());
    } catch (const std::exception &e) {
        erro("Forma de pagamento não encontrada " + textoerro(e));
    }
}

void Tfcaixa::tfundodecaixaExit()
{
    if (suprimentosangria && tfundodecaixa->value() > Money()) tsangria->setValue(Money());
}

void Tfcaixa::tsangriaExit()
{
    if (suprimentosangria && tsangria->value() > Money()) tfundodecaixa->setValue(Money());
}

void Tfcaixa::operadorChange()
{
    loperador->clear();
    const int codigo = tcodoperador->inteiro();
    if (codigo <= 0) return;
    const QString nome = nomevendedor(codigo);
    if (nome.isEmpty()) {
        aviso(QStringLiteral("Vendedor/Operador não encontrado "));
        tcodoperador->limpa();
        tcodoperador->setFocus();
        return;
    }
    loperador->setText(nome);
}

void Tfcaixa::pesquisaregistros()
{
    if (!ligadoparam(QStringLiteral("ACESSO60_4"))) {
        erro(QStringLiteral("Você não tem permissão para consultar"));
        return;
    }
    try {
        instrucaoconsulta = QStringLiteral("select * FROM FCAIXA WHERE (CODIGO=0)");
        instrucaobase = QStringLiteral("select * FROM FCAIXA ");
        criaconsulta().pesqloja = QString::number(geral->codigogeraldaloja);
        movimentacao = QStringLiteral("CONSULTA_FCAIXA");
        mostraconsulta();
    } catch (const std::exception &) {
        erro(QStringLiteral("Erro ao tentar exibir o formulário "));
        return;
    }
    const QString chave = retornoconsulta;
    const QString filtro = filtroconsulta;
    if (chave.isEmpty() && filtro.isEmpty()) {
        movimentacao.clear();
        return;
    }
    try {
        estadocampos(QStringLiteral("H"), *this);
        estadocampos(QStringLiteral("L"), *this);
        tcodigo->setEnabled(false);
        tdata->setEnabled(false);
        tnomeforma->setEnabled(false);
        geral->clifcaixa.close();
        if (!filtro.isEmpty()) {
            geral->clifcaixa.open("select * from fcaixa " + filtro);
            for (QWidget *b : {bprimeiro, banterior, bproximo, bultimo})
                b->parentWidget()->show();
        } else {
            geral->clifcaixa.open("select * from fcaixa where codigo=" +
                                  QString::number(chave.toInt()));
        }
        carregacampos(geral->clifcaixa, *this);
    } catch (const std::exception &e) {
        erro("Erro ao carregar dados: " + textoerro(e));
    }
    filtroconsulta.clear();
    movimentacao.clear();
    retornoconsulta.clear();
    tformapagto->setFocus();
}

void Tfcaixa::pesquisaforma()
{
    try {
        movimentacao = QStringLiteral("CONSULTA_FORMAS");
        instrucaoconsulta = QStringLiteral("select * from FORMAS ORDER BY tipo");
        instrucaobase = QStringLiteral("select * from FORMAS");
        mostraconsulta();
    } catch (const std::exception &) {
        erro(QStringLiteral("Erro ao tentar exibir o formulário!!"));
        return;
    }
    if (!retornoconsulta.isEmpty()) {
        tformapagto->setValue(retornoconsulta.toInt());
        tformapagtoExit();
        if (tformapagto->isEnabled()) tformapagto->setFocus();
    }
    retornoconsulta.clear();
    movimentacao.clear();
}

void Tfcaixa::pesquisaoperador()
{
    if (!tcodoperador->isEnabled()) {
        aviso(QStringLiteral("Opção válida apenas para edição de registro"));
        return;
    }
    try {
        movimentacao = QStringLiteral("OPERADOR");
        instrucaoconsulta = QStringLiteral("select codigo,nome FROM vendedor");
        instrucaobase = QStringLiteral("select codigo,nome FROM vendedor");
        mostraconsulta();
    } catch (const std::exception &) {
        erro(QStringLiteral("Erro ao tentar exibir o formulário de Categorias!!"));
        return;
    }
    if (!retornoconsulta.isEmpty()) {
        tcodoperador->setValue(retornoconsulta.toInt());
        operadorChange();
    }
    retornoconsulta.clear();
    movimentacao.clear();
}
