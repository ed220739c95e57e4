/*
 * Runs the repair of the database from a dialog and reports how it went. breparaClick takes the
 * ordered plan from schema::ordemdoreparo, in which a plain entry names a list of statements, sent
 * by rodalista, and an entry starting with '!' names a step, looked up by passo. Lists and single
 * statements gather their outcome in m_resultado, which encerra reads at the end to log the
 * unexpected failures, remove the marker file and show the closing message. The work runs inside
 * the click handler, so the screen is refreshed from caption between pieces of work. An exception
 * ends the run before encerra is reached.
 */
#include "urepara.h"

#include "core/dataset.h"
#include "core/dialogos.h"
#include "core/entrada.h"
#include "core/erros.h"
#include "core/layout.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/paths.h"
#include "core/sqltext.h"
#include "core/uaguarde.h"
#include "core/ugeral.h"
#include "core/widgets/speedbutton.h"
#include "lista.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QGridLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

// Points to the current dialog. closeEvent and the destructor both clear it, but only while it
// still points to the object going away, so a newer dialog is not lost.
Tfrepara *frepara = nullptr;

using schema::Classe;

Tfrepara::Tfrepara(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frepara"));
    soltasnoformulario(*this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(954, 500);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 16);
    titulo = barratitulo(this, QStringLiteral("Reparar dados"));
    titulo->setObjectName(QStringLiteral("titulo"));
    raiz->addWidget(titulo);
    for (const char *aviso : {"Clique e aguarde a mensagem de conclusão do serviço, ",
                              "é extremamente importante que todos os usuários estejam fora do "
                              "sistema"}) {
        auto *l = new QLabel(QString::fromUtf8(aviso), this);
        l->setAlignment(Qt::AlignCenter);
        l->setFont(fontetela("Segoe UI", 14, true));
        raiz->addWidget(l);
    }

    pcomandos = new QFrame(this);
    pcomandos->setObjectName(QStringLiteral("pcomandos"));
    auto *grade = new QGridLayout(pcomandos);
    grade->setContentsMargins(40, 10, 40, 10);
    int n = 0;
    // Boxes fill two columns by their running number: the sixth has n = 5 and lands in row 2,
    // column 1. The object name is more than a label, since rodapasso finds the box to tick by
    // comparing it with the step name; the two must stay equal.
    auto opcao = [&](const char *nome, const char *texto) {
        auto *c = new QCheckBox(QString::fromUtf8(texto), pcomandos);
        c->setObjectName(QString::fromLatin1(nome));
        c->setFont(fontetela("Segoe UI", 11, false));
        grade->addWidget(c, n / 2, n % 2);
        ++n;
        return c;
    };
    gravaestoqueminimo = opcao("gravaestoqueminimo", "transporta estoque mínimo Lj1");
    apagatrigger = opcao("apagatrigger", "Reparar Triggers");
    criaestoque = opcao("criaestoque", "Cria estoque");
    criaifood = opcao("criaifood", "Cria tabelas IFOOD");
    duplicacao = opcao("duplicacao", "Executa Comandos para reparação");
    inventario = opcao("inventario", "Executa reparação de inventário");
    criarncm = opcao("criarncm", "Criar tabela NCM ");
    fichatecnica = opcao("fichatecnica", "Executa reparação de Ficha técnica");
    gravatecnicos = opcao("gravatecnicos", "Transporta técnicos OS");
    criaifood->hide();
    raiz->addWidget(pcomandos, 1);

    barra = new QProgressBar(this);
    barra->setObjectName(QStringLiteral("barra"));
    barra->setRange(0, 100);
    barra->setValue(0);
    barra->hide();
    auto *lb = new QHBoxLayout;
    lb->setContentsMargins(20, 0, 20, 0);
    lb->addWidget(barra);
    raiz->addLayout(lb);

    auto *botoes = new QHBoxLayout;
    botoes->setContentsMargins(20, 8, 20, 0);
    QFrame *pnl_confirma = painelbotao(this, visual::verde, brepara,
                                       QStringLiteral("Repara base de dados (Atualização)"));
    brepara->setObjectName(QStringLiteral("brepara"));
    brepara->setToolTip(QStringLiteral("Clique para reparar dados"));
    QFrame *pnl_sai = painelbotao(this, visual::cinza, bsai, QStringLiteral("Voltar"));
    bsai->setObjectName(QStringLiteral("bsai"));
    bsai->setToolTip(QStringLiteral("Clique aqui para fechar essa tela"));
    botoes->addWidget(pnl_confirma, 2);
    botoes->addStretch(1);
    botoes->addWidget(pnl_sai, 1);
    raiz->addLayout(botoes);
    connect(brepara, &QPushButton::clicked, this, [this] { breparaClick(); });
    connect(bsai, &QPushButton::clicked, this, [this] { bsaiClick(); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] {
        Timer1->stop();
        breparaClick();
    });
    // the lists say where the run is inside the long ones (keys, indexes)
    m_runner.definelegenda([this](const QString &texto) {
        if (m_aguarde) m_aguarde->setTexto(texto);
        caption(texto);
    });

    // Only corners and scaling are done here, so an error is shown to the user and the dialog
    // still opens with its controls and connections in place.
    try {
        arredondacantos(*pnl_sai, 6);
        arredondacantos(*bsai, 6);
        arredondacantos(*pnl_confirma, 6);
        ajustaescala(*this);
    } catch (const std::exception &e) {
        erro("Erro ao criar formulário: " + textoerro(e));
    }
}

Tfrepara::~Tfrepara()
{
    delete m_aguarde;
    if (frepara == this) frepara = nullptr;
}

// The connection type is looked at on each showing, because the constructor leaves criaifood
// hidden. With clicaso set, the run starts without a click, one second after the window appears.
void Tfrepara::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    centralizaform(*this);
    criaifood->setVisible(geral && geral->tipobancodedados == 1);
    if (clicaso) Timer1->start();
}

// Escape leaves through close(), so closeEvent still stops the timer and clears frepara.
void Tfrepara::keyReleaseEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyReleaseEvent(e);
}

void Tfrepara::closeEvent(QCloseEvent *e)
{
    // Without this, closing the window within the first second would let the pending automatic run
    // start on a closed dialog.
    Timer1->stop();
    if (frepara == this) frepara = nullptr;
    QDialog::closeEvent(e);
}

// ---- what the run shows

void Tfrepara::caption(const QString &texto)
{
    titulo->setText(texto);
    // The run holds the GUI thread, so the new text would not be painted without this. User input
    // is held back meanwhile, so that no click or key can act on the dialog in the middle of a
    // statement.
    if (isVisible()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Tfrepara::rotulo2(const QString &texto)
{
    if (m_aguarde) m_aguarde->setTexto2(texto);
}

void Tfrepara::gauge(int posicao, int maximo)
{
    if (m_aguarde) m_aguarde->setProgresso(posicao, maximo);
}

// While this file exists, the consertatriggermysql step runs on MySQL even with its option
// unticked. encerra deletes the file under the same path, so both places must change together.
bool Tfrepara::marcador() const
{
    return existe(QStringLiteral("\\duvela\\multilo.tmp"));
}

// A store code of zero or below counts as store 1, so callers get a positive number at all times.
int Tfrepara::loja() const
{
    return geral->codigogeraldaloja > 0 ? geral->codigogeraldaloja : 1;
}

// This and sempre differ only in the class handed to the runner. Both pass m_resultado, so a
// statement sent by a step is counted with those of the lists when encerra reports.
bool Tfrepara::local(const QString &sql)
{
    return m_runner.executa(sql, Classe::Local, m_resultado, QStringLiteral("reparo"));
}

bool Tfrepara::sempre(const QString &sql)
{
    return m_runner.executa(sql, Classe::DifundeSempre, m_resultado, QStringLiteral("reparo"));
}

// A list without a caption of its own shows its name instead: "indices" gives "Reparando
// índices...", while "ifood" would give "Atualizando tabelas (ifood)...". The outcome is added to
// m_resultado, not assigned, so failures of earlier lists are kept.
void Tfrepara::rodalista(const QString &nome)
{
    static const QHash<QString, QString> captions{{"atualizabanco4", "Atualizando tabelas 3..."},
                                                  {"atualizabanco1", "Atualizando tabelas 4..."},
                                                  {"atualizabanco3", "Atualizando tabelas 5..."},
                                                  {"atualizabanco2", "Atualizando tabelas 6..."},
                                                  {"indices", "Reparando índices..."},
                                                  {"ativaindices", "Ativando índices..."},
                                                  {"chaves", "Reparando Chaves primárias..."}};
    caption(captions.value(nome, "Atualizando tabelas (" + nome + ")..."));
    m_resultado.soma(m_runner.executa(schema::lista(nome), schema::Reparacao::Passo::Reparo));
}

// ---- the run

void Tfrepara::breparaClick()
{
    if (!geral) return;
    // Everything the previous run left is cleared first; otherwise a second try in the same window
    // would report the old failures again.
    m_resultado = {};
    m_inesperadas = 0;
    m_contador = 0;
    m_inicio = QDateTime::currentMSecsSinceEpoch();
    vlojas.clear();
    // Blocks a second start during the run. The catch below enables the button again for another
    // try, while a completed run closes the window.
    brepara->setEnabled(false);
    try {
        delete m_aguarde;
        m_aguarde = new Taguarde;
        m_aguarde->setTexto(QStringLiteral("Atualizando tabelas"));
        gauge(1);
        const std::vector<QString> ordem = schema::ordemdoreparo();
        std::vector<schema::Lista> listas;
        for (const QString &entrada : ordem)
            if (!entrada.startsWith('!')) listas.push_back(schema::lista(entrada));
        // The runner gets all the lists of the plan before the first statement is sent, so what it
        // draws from them covers later lists too, not just the one being run.
        m_runner.defineapagados(listas);
        int feitas = 0;
        for (const QString &entrada : ordem) {
            if (entrada.startsWith('!'))
                passo(entrada.mid(1))();
            else
                rodalista(entrada);
            // Integer arithmetic that stops at 99: with 50 entries the first gives 99 / 50 = 1 and
            // the last 4950 / 50 = 99. With 200 entries the first would give 0, which qMax raises
            // to 1. The 100 is left to encerra.
            gauge(qMax(1, ++feitas * 99 / int(ordem.size())));
        }
        encerra();
    } catch (const std::exception &e) {
        // a read failed: the run ends here, what was sent stays (each statement committed)
        delete m_aguarde;
        // When a list or step throws, encerra has not run: the marker file stays and the failures
        // gathered so far are not written to the log.
        barra->hide();
        brepara->setEnabled(true);
        erro(textoerro(e));
    }
}

// Runs one step outside the full plan. The box must be ticked before passo is called, because
// passo reads the boxes while it looks the step up. consertatriggermysql has no box of its own and
// still depends on apagatrigger or the marker. Nothing is reset here, so results add to what
// m_resultado already holds.
void Tfrepara::rodapasso(const QString &nome)
{
    for (QCheckBox *c : {duplicacao, criarncm, inventario, apagatrigger, fichatecnica, criaestoque,
                         criaifood, gravaestoqueminimo})
        if (c->objectName() == nome) c->setChecked(true);
    passo(nome)();
}

// Turns a step name into something callable. The conditions are evaluated anew on each call, so
// engine, boxes and marker count as they are at the lookup.
Tfrepara::Passo Tfrepara::passo(const QString &nome)
{
    // Type 2 is MySQL and any other value is treated as Firebird. This is wider than showEvent,
    // which offers criaifood for type 1 alone.
    const bool firebird = geral->tipobancodedados != 2;
    // Wraps a step so that it does nothing when its condition is false. The flag is copied, so
    // ticking a box after the lookup has no effect. On MySQL "estoque" therefore returns a
    // callable that does nothing, which keeps a known but unwanted step apart from an unknown one.
    auto so = [](bool quando, Passo p) -> Passo {
        return [quando, p] {
            if (quando) p();
        };
    };
    const std::pair<const char *, Passo> passos[] = {
        {"inicio", [] {}},
        {"duvel.sql", [this] { instaladuvel(); }},
        {"cfop.sql", [this] { instalacfop(); }},
        {"codecf.sql", [this] { instalacodecf(); }},
        {"ramos.sql", [this] { instalaramos(); }},
        {"nronotanfse", so(firebird, [this] { convertenronotanfse(); })},
        {"nronotafe", so(firebird, [this] { convertenronotafe(); })},
        {"gravaestoqueminimo",
         so(gravaestoqueminimo->isChecked(), [this] { opcaogravaestoqueminimo(); })},
        {"apagatrigger", so(apagatrigger->isChecked(), [this] { opcaoapagatrigger(); })},
        {"duplicacao", so(firebird && duplicacao->isChecked(), [this] { opcaoduplicacao(); })},
        {"inventario", so(firebird && inventario->isChecked(), [this] { opcaoinventario(); })},
        {"migracaost", so(firebird, [this] { migracaost(); })},
        {"criarncm", so(firebird && criarncm->isChecked(), [this] { opcaocriarncm(); })},
        {"fichatecnica",
         so(firebird && fichatecnica->isChecked(), [this] { opcaofichatecnica(); })},
        {"estacoes", so(firebird, [this] { codigosestacoes(); })},
        {"clientlojas", so(firebird, [this] { recarregaloja(); })},
        {"criaestoque", so(criaestoque->isChecked(), [this] { opcaocriaestoque(); })},
        {"criaifood", so(firebird && criaifood->isChecked(), [this] { opcaocriaifood(); })},
        // an update (its marker) puts the stock triggers of its version in place, as the
        // option does
        {"consertatriggermysql", so(!firebird && (apagatrigger->isChecked() || marcador()),
                                    [this] { opcaoconsertatriggermysql(); })},
        {"multilojas", so(firebird, [this] { multilojas(); })},
        {"estoque", so(firebird, [this] { verificaestoque(); })},
    };
    for (const auto &[n, p] : passos)
        if (nome == QLatin1String(n)) return p;
    // A plan entry with a misspelt step stops the run with its name on screen instead of being
    // skipped unnoticed.
    throw std::runtime_error(("passo desconhecido no reparo: " + nome).toStdString());
}

void Tfrepara::encerra()
{
    const bool mysql = geral->tipobancodedados == 2;
    if (mysql) rotulo2(QStringLiteral("BD Mysql"));
    // Failures that falhaesperada accepts are neither logged nor counted, so the closing message
    // speaks of the others alone. simplified() folds line breaks and runs of spaces, which keeps
    // each failure on one line of the log.
    for (const schema::Falha &f : m_resultado.falhas) {
        if (schema::falhaesperada(f)) continue;
        ++m_inesperadas;
        gravalog("Reparação de dados: " + f.texto.simplified() + " -> " + f.erro.simplified());
    }
    gauge(100);
    // the installation's marker goes when its run has ended, on both engines: a run cut short
    // is run again at the next login
    if (marcador() && !QFile::remove(caminho(QStringLiteral("\\duvela\\multilo.tmp"))))
        gravalog(QStringLiteral("Reparação de dados: não foi possível apagar multilo.tmp"));
    delete m_aguarde;
    const QString falhas =
        QStringLiteral("%1 comando(s) falharam, veja logerros.txt. ").arg(m_inesperadas);
    if (mysql) {
        // Milliseconds to minutes: 90000 / 1000 / 60 = 1.5, shown as "1,50" with a decimal comma.
        const double minutos = (QDateTime::currentMSecsSinceEpoch() - m_inicio) / 1000.0 / 60.0;
        const QString tempo = "Tempo gasto: " + QString::number(minutos, 'f', 2).replace('.', ',');
        mensagem(QStringLiteral("Reparação de dados"),
                 (m_inesperadas ? "Reparação realizada, mas " + falhas
                                : QStringLiteral("Reparação realizada com sucesso! ")) +
                     tempo + " minuto(s),  saia do sistema e entre novamente",
                 QStringLiteral("AVISO"), 310);
        // Closing and opening again makes the parameter datasets read their rows anew after the
        // repair. Those that were not open are left closed.
        for (Dataset *d : {&geral->clientparam, &geral->clientparam2, &geral->clientparam3}) {
            if (!d->active()) continue;
            d->close();
            d->open();
        }
    } else {
        mensagem(QStringLiteral("Aviso"),
                 m_inesperadas ? "Operação realizada, mas " + falhas
                               : QStringLiteral("Operação Realizada com Sucesso! "),
                 QStringLiteral("AVISO"), 310);
    }
    close();
}

// Looks up the storage type of a column in the Firebird system tables, so the answer is a name
// such as INT64 for a BIGINT or VARYING for a VARCHAR. tipo changes only when the column is found;
// the caller must give it a starting value and cannot tell a missing column from a failed query.
// Names are put in upper case, as Firebird stores unquoted identifiers, so a column created with a
// quoted lower-case name is not found.
void Tfrepara::tipocampo(const QString &campo, const QString &tabela, QString &tipo)
{
    try {
        Dataset d(&geral->conexao);
        d.open("select trim(t.rdb$type_name) from rdb$relation_fields rf join rdb$fields f on "
               "f.rdb$field_name=rf.rdb$field_source join rdb$types t on "
               "t.rdb$field_name='RDB$FIELD_TYPE' and t.rdb$type=f.rdb$field_type where "
               "rf.rdb$relation_name=" +
               quoted(tabela.toUpper()) + " and rf.rdb$field_name=" + quoted(campo.toUpper()));
        if (!d.isEmpty()) tipo = d.field(0).asString().trimmed();
    } catch (const std::exception &) {
        // a probe that fails leaves the answer as it was
    }
}
