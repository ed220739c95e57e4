/*
 * Lets the operator pick one variant of a product and passes its code back through
 * retornoconsulta. Showing the dialog runs FormShow, which picks the connection, opens the
 * caller's query and fits the columns to the settings; it runs again after a variant is
 * registered. A choice goes from escolhe, which marks controle_achou, to bsaiClick, which reads
 * the code while the dataset is still open, and then to done, whose FormClose restores the state
 * shared in geral. The searches move the dataset along with the grid, because the other methods
 * read the dataset's current record.
 */
#include "ugrade.h"

#include "consultaproduto.h"
#include "core/dialogos.h"
#include "core/erros.h"
#include "core/gravacao.h"
#include "core/layout.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/parametros.h"
#include "core/sqltext.h"
#include "core/uconsulta.h"
#include "core/uestoque.h"
#include "core/ugeral.h"
#include "core/widgets/evdbgrid3d.h"
#include "core/widgets/speedbutton.h"
#include "ucproduto.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

Tfgrade *fgrade = nullptr;

Tfgrade::Tfgrade(QWidget *parent)
    : ListaProduto(parent,
                   {QStringLiteral("fgrade"),
                    QStringLiteral("Consulta de Grade de Produtos"),
                    QStringLiteral("Grades de produtos"),
                    QStringLiteral("Cód. Barras:"),
                    {{"TIPO1", "Grade 1", 160},
                     {"TIPO2", "Grade 2", 160},
                     {"QUANTIDADE", "Estoque Disponível", 150},
                     {"QTRESERVA", "Qtd.Reservada", 130},
                     {"VALIDADE", "Validade", 110},
                     {"nlote", "Nº do Lote", 120}},
                    QStringLiteral("Tecle <E> para ver estoque das lojas · Enter escolhe · Esc "
                                   "volta sem escolher")})
    , lcodigobarra(lextra)
    , pnl_cima(pnl_sai)
    , sqlgrade(geral ? &geral->conexao : nullptr, QStringLiteral("sqlgrade"))
{
    fgrade = this;
    auto *busca = new QHBoxLayout;
    // Builds one search box with its label and button. The edit and the button come in as
    // references to pointers, so each call fills the members themselves, and both calls must come
    // before the connections and the event filter that use them.
    auto caixa = [&](QLineEdit *&e, TSpeedButton *&b, const QString &rotulo) {
        auto *l = new QLabel(rotulo, this);
        l->setFont(fontetela("Segoe UI", 14, true));
        e = new QLineEdit(this);
        e->setMaxLength(30);
        e->setFont(fontetela("Segoe UI", 16, true));
        busca->addWidget(l);
        busca->addWidget(e, 1);
        busca->addWidget(painelbotao(this, visual::azul, b, QStringLiteral("Pesquisar")));
    };
    caixa(tgrade1, bpesquisa1, QStringLiteral("Tipo 1"));
    caixa(tgrade2, bpesquisa2, QStringLiteral("Tipo 2"));
    acima->addLayout(busca);
    // A validity on or before the business date shows red.
    colorirextra = [](const TEvLinhaGrade &linha, const QString &coluna, TEvCorCelula &cor) {
        // A variant without a validity date keeps its normal colours, as do all other columns.
        if (coluna.compare(QLatin1String("VALIDADE"), Qt::CaseInsensitive) != 0 || !geral) return;
        const Campo validade = linha.campo(QStringLiteral("validade"));
        if (validade.isNull() || validade.asDate() > geral->datahoje) return;
        cor.fundo = cordesenho(0x0000FF);
        cor.texto = Qt::white;
        cor.negrito = true;
    };
    pnl_insere = painelbotao(this, visual::verde, binsere, QStringLiteral("&Inserir nova Grade"));
    botoes->insertWidget(0, pnl_insere);
    pteclado = new QFrame(this);
    pteclado->hide();

    connect(grade, &TEvDBGrid3D::enter, this, &Tfgrade::escolhe);
    connect(binsere, &QPushButton::clicked, this, &Tfgrade::binsereClick);
    connect(bpesquisa1, &QPushButton::clicked, this, [this] { procura(1, tgrade1->text()); });
    connect(bpesquisa2, &QPushButton::clicked, this, [this] { procura(2, tgrade2->text()); });
    // textEdited is emitted for the operator's typing and not for setText, so writing the
    // upper-case text back does not call this slot again.
    connect(tgrade1, &QLineEdit::textEdited, this,
            [this](const QString &t) { tgrade1->setText(t.toUpper()); });
    connect(tgrade2, &QLineEdit::textEdited, this,
            [this](const QString &t) { tgrade2->setText(t.toUpper()); });
    connect(grade->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { mostracabecalho(sqlgrade, "CODIGO_1", "CODIGObarra"); });
    for (QWidget *w : {static_cast<QWidget *>(grade), static_cast<QWidget *>(tgrade1),
                       static_cast<QWidget *>(tgrade2)})
        w->installEventFilter(this);

    // Creation.
    FParamDesativarInsercaoItemConsulta = insercaodesativada();
    // A new variant is registered on the product form, when the catalogue offers it.
    if (!cadastroprodutos().incluigrade) binsere->hide();
    try {
        for (QWidget *w : {pnl_cima, pnl_insere})
            arredondacantos(*w, 6);
        resize(820, 500);
        ajustaescala(*this);
    } catch (const std::exception &e) {
        erro("Erro ao criar formulário: " + textoerro(e));
    }
    centralizaform(*this);
}

Tfgrade::~Tfgrade()
{
    // Another dialog may have taken the pointer since; it is emptied only when it still names this
    // one.
    if (fgrade == this) fgrade = nullptr;
}

void Tfgrade::showEvent(QShowEvent *e)
{
    ListaProduto::showEvent(e);
    if (!e->spontaneous()) FormShow();
}

void Tfgrade::FormShow()
{
    // isHidden tells of an explicit hide, so a button hidden by the constructor or the caller
    // takes its coloured panel with it, and a panel already hidden stays so.
    pnl_insere->setVisible(!binsere->isHidden() && !pnl_insere->isHidden());
    pnl_cima->setVisible(!bsai->isHidden() && !pnl_cima->isHidden());
    // The list reads the server when the settings say so.
    sqlgrade.close();
    // The default connection is set anew on each run, after the close, so a reload starts from the
    // same state as the first showing.
    sqlgrade.setConexao(geral ? &geral->conexao : nullptr);
    // PARAM197 changes state shared beyond this dialog: tipobancodedados becomes 2 when the server
    // type is "mysql" in any letter case, else 1, and stays so until FormClose.
    if (geral && ligadoparam2(QStringLiteral("PARAM197"))) {
        geral->tipobancodedados = geral->tipodoservidor.toLower() == QLatin1String("mysql") ? 2 : 1;
        sqlgrade.setConexao(&geral->pdv);
    }
    try {
        abretraduzido(sqlgrade, pesquisa);
    } catch (const std::exception &ex) {
        erro("Erro ao abrir a consulta: " + textoerro(ex));
    }
    // The grid gets the dataset even when the query failed; the methods that read rows test
    // active() first.
    grade->setDataset(&sqlgrade);
    // A user who may not see stock does not see the available quantity.
    const bool semestoque = geral && ligadoparam2(QStringLiteral("PARAM99"));
    if (const int q = grade->indiceColuna(QStringLiteral("QUANTIDADE")); q >= 0) {
        grade->coluna(q).visivel = !semestoque;
        grade->setColunas(grade->colunas());
    }
    // The store's own names for the two axes.
    if (geral && geral->clientlojas.active() && !geral->clientlojas.isEmpty()) {
        // A column the store table lacks and a blank one both give an empty name, which leaves the
        // built-in titles "Grade 1" and "Grade 2" in place.
        const auto nome = [](const char *campo) {
            const QString c = QLatin1String(campo);
            return geral->clientlojas.hasField(c)
                       ? geral->clientlojas.fieldByName(c).asString().trimmed()
                       : QString();
        };
        if (!nome("nomegrade1").isEmpty()) grade->setTitulo("TIPO1", nome("nomegrade1"));
        if (!nome("nomegrade2").isEmpty()) grade->setTitulo("TIPO2", nome("nomegrade2"));
    }
    if (pteclado->isHidden()) resize(width(), 500);
    mostracabecalho(sqlgrade, "CODIGO_1", "CODIGObarra");
    grade->setFocus();
}

bool Tfgrade::event(QEvent *e)
{
    // Back from the product form: the variant registered meanwhile is listed.
    if (e->type() == QEvent::WindowActivate && ligouinclusaograde) {
        // Lowered before the reload so that one return reloads once. Activations without a
        // registration before them leave the list and its current row alone.
        ligouinclusaograde = false;
        FormShow();
    }
    return QDialog::event(e);
}

void Tfgrade::procura(int eixo, const QString &texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty() || !sqlgrade.active()) return;
    const QString coluna = eixo == 1 ? QStringLiteral("tipo1") : QStringLiteral("tipo2");
    // The match is exact, case included, and the first one wins: with tipo1 holding P, M, M, G,
    // the text "M" on axis 1 stops at row 1. moveTo shifts the dataset's own record, so the grid
    // is then moved to the same row.
    for (int i = 0; i < sqlgrade.recordCount(); ++i) {
        sqlgrade.moveTo(i);
        if (sqlgrade.fieldByName(coluna).asString() == t) {
            grade->setLinhaAtual(i);
            return;
        }
    }
    // Not found: the current row stays.
    sqlgrade.moveTo(std::max(0, grade->linhaAtual()));
}

void Tfgrade::escolhe()
{
    // Both flags are needed to ignore Enter: the setting that disables inserting, and an opening
    // from the product lookup. The dialog then stays open.
    if (FParamDesativarInsercaoItemConsulta && FOrigemConsultaProdutos) return;
    // This mark is what tells a choice from a plain exit, as bsaiClick also serves sai().
    if (sqlgrade.active() && !sqlgrade.isEmpty()) controle_achou = QStringLiteral("SIM");
    bsaiClick();
}

void Tfgrade::bsaiClick()
{
    if (m_saindo) return;
    m_saindo = true;
    try {
        // The code must be read before the dataset is closed below. A failure is reported and the
        // dialog closes all the same.
        if (controle_achou == QLatin1String("SIM") && sqlgrade.active() && !sqlgrade.isEmpty())
            retornoconsulta = sqlgrade.fieldByName(QStringLiteral("codigo_1")).asString().trimmed();
    } catch (const std::exception &e) {
        erro("Erro ao sair: " + textoerro(e));
    }
    // The grid lets go of the dataset before it closes, so it is not left showing rows that are
    // gone.
    grade->setDataset(nullptr);
    sqlgrade.close();
    done(controle_achou == QLatin1String("SIM") ? QDialog::Accepted : QDialog::Rejected);
}

void Tfgrade::done(int resultado)
{
    // QDialog's accept and reject also end in done, so the cleanup covers those closings too;
    // m_saindo keeps a later bsaiClick from starting the exit again.
    m_saindo = true;
    FormClose();
    QDialog::done(resultado);
}

void Tfgrade::FormClose()
{
    // The cleanup runs once per dialog: m_fechado is not lowered again, which fits a dialog
    // created for each choice.
    if (m_fechado || !geral) return;
    m_fechado = true;
    if (!ligadoparam2(QStringLiteral("PARAM197"))) return;
    geral->tipobancodedados = 1;
    // These datasets belong to geral and outlive the dialog, so they are closed and pointed back
    // to the default connection for their next user.
    for (Dataset *d : {&geral->clientgrade, &geral->clientoutrosp, &geral->clientformas,
                       &geral->sqldiversos, &geral->cliestoque}) {
        d->close();
        d->setConexao(&geral->conexao);
    }
}

void Tfgrade::mostraestoque()
{
    if (!geral || !sqlgrade.active() || sqlgrade.isEmpty()) return;
    // This right works in reverse: when acesso8_1 is on, the stock is refused.
    if (ligadoparam(QStringLiteral("acesso8_1"))) {
        aviso(QStringLiteral("Você não tem permissão para ver o estoque"));
        return;
    }
    const QString variante = sqlgrade.fieldByName(QStringLiteral("codigo_1")).asString().trimmed();
    const QString c = literalcodigo(variante);
    try {
        geral->cliestoque.close();
        // A first look at the table, so that a variant without any stock row gets a message
        // instead of an empty dialog.
        geral->cliestoque.open(traduzsql("select * from estoque where codigo=" + c));
        if (geral->cliestoque.isEmpty()) {
            aviso(QStringLiteral("Este produto não possui Estoque"));
            return;
        }
    } catch (const std::exception &e) {
        erro("Erro ao consultar o estoque: " + textoerro(e));
        return;
    }
    auto *estoque = new Tfestoque(this);
    festoque = estoque;
    const auto campo = [this](const char *nome) {
        return sqlgrade.fieldByName(QLatin1String(nome)).asString();
    };
    estoque->codigo = variante;
    estoque->descricao = campo("descricao") + " - " + campo("tipo1") + " - " + campo("tipo2");
    estoque->marca = campo("marca");
    estoque->unidade = campo("unidade");
    // One row per store, with the reservations taken off the stock and nulls counted as 0: a stock
    // of 10 with reservations of 3 and 1 gives estoque 6 and qtreserva 4. Orders are summed apart
    // in qtpedida and do not lower the stock shown. A store without an apelido is listed as NAO
    // INFORMADO.
    estoque->pesquisa =
        "select estoque.codloja as codloja,coalesce((select apelido from lojas where "
        "codigo=estoque.codloja)," +
        quoted(QStringLiteral("NAO INFORMADO")) +
        ") as apelido,coalesce(estoque,0)-coalesce((select sum(reserva.quantidade) from reserva "
        "where codigoproduto=estoque.codigo and codloja=estoque.codloja),0) as estoque,"
        "coalesce((select sum(reserva.quantidade) from reserva where codigoproduto=estoque.codigo "
        "and codloja=estoque.codloja),0) as qtreserva, coalesce((select sum(quantidade) from "
        "pedidos where codigoproduto=estoque.codigo and codloja=estoque.codloja),0) as qtpedida "
        "from estoque where codigo=" +
        c + " order by codloja";
    // The detail query must run on the connection where the check above found the stock, whichever
    // geral->cliestoque is using.
    estoque->cliestoque.setConexao(geral->cliestoque.conexao());
    mostramodal(*estoque);
    geral->cliestoque.close();
}

void Tfgrade::binsereClick()
{
    if (!geral) return;
    // Here the right must be on to go ahead, the opposite of acesso8_1 in mostraestoque.
    if (!ligadoparam(QStringLiteral("ACESSO5"))) {
        aviso(QStringLiteral("Você não tem permissão para acessar este módulo do sistema"));
        return;
    }
    try {
        // With an empty list or no such column, produtoprincipal keeps the value it had, so one
        // set by the caller still reaches the product form.
        if (sqlgrade.active() && !sqlgrade.isEmpty() && sqlgrade.hasField("codigoprincipal"))
            produtoprincipal = sqlgrade.fieldByName(QStringLiteral("codigoprincipal")).asString();
        // Raised before the product form opens, so that the activation on the way back finds it
        // set and reloads the list. The FormShow below reloads as soon as the call returns.
        ligouinclusaograde = true;
        if (cadastroprodutos().incluigrade) cadastroprodutos().incluigrade(this, produtoprincipal);
        FormShow();
    } catch (const std::exception &e) {
        aviso("Erro ao tentar exibir o formulário de produtos: " + textoerro(e));
    }
}

// ---- keys ----

bool Tfgrade::eventFilter(QObject *objeto, QEvent *evento)
{
    const auto tipo = evento->type();
    if (tipo == QEvent::KeyPress && objeto == grade) {
        auto *k = static_cast<QKeyEvent *>(evento);
        // Taken from the grid alone and without modifiers, so an E typed in the name boxes stays
        // text.
        if (k->key() == Qt::Key_E && k->modifiers() == Qt::NoModifier) {
            mostraestoque();
            return true;
        }
    }
    // Leaving a name box by the operator's hand looks the name up.
    if (tipo == QEvent::FocusOut && (objeto == tgrade1 || objeto == tgrade2)) {
        const auto razao = static_cast<QFocusEvent *>(evento)->reason();
        // Switching to another window or opening a popup such as the context menu also takes the
        // focus, but the operator has not finished with the box, so the current row must not move.
        if (razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason)
            procura(objeto == tgrade1 ? 1 : 2, static_cast<QLineEdit *>(objeto)->text());
    }
    return QDialog::eventFilter(objeto, evento);
}
