#include "ugrade.h"

#include "consultaproduto.h"
#include "dialogos.h"
#include "erros.h"
#include "gravacao.h"
#include "layout.h"
#include "mensagens.h"
#include "modal.h"
#include "parametros.h"
#include "sqltext.h"
#include "uconsulta.h"
#include "ucproduto.h"
#include "uestoque.h"
#include "ugeral.h"
#include "widgets/evdbgrid3d.h"
#include "widgets/speedbutton.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

Tfgrade *fgrade = nullptr;

namespace {

const QColor corselecao = cordesenho(0xB95C00);

QFont fonte(int pixels, bool negrito = false)
{
    return fontetela("Segoe UI", pixels, negrito);
}

QLabel *cabecalho(QWidget *pai, QGridLayout *g, int linha, int coluna, const QString &rotulo)
{
    auto *r = new QLabel(rotulo, pai);
    r->setFont(fonte(14));
    auto *valor = new QLabel(pai);
    valor->setFont(fonte(16, true));
    g->addWidget(r, linha, coluna);
    g->addWidget(valor, linha, coluna + 1);
    return valor;
}

bool ligado(const Dataset &linha, const char *campo)
{
    return parametroligado(linha, QLatin1String(campo));
}

} // namespace

Tfgrade::Tfgrade(QWidget *parent)
    : QDialog(parent)
    , sqlgrade(geral ? &geral->conexao : nullptr, QStringLiteral("sqlgrade"))
{
    fgrade = this;
    setObjectName(QStringLiteral("fgrade"));
    setWindowTitle(QStringLiteral("Consulta de Grade de Produtos"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 8);
    raiz->setSpacing(6);

    auto *topo = new QHBoxLayout;
    pnl_cima = painelbotao(corpo, visual::cinza, bsai, QStringLiteral("Voltar"));
    titulo = barratitulo(corpo, QStringLiteral("Grades de produtos"));
    topo->addWidget(titulo, 1);
    raiz->addLayout(topo);

    auto *g = new QGridLayout;
    g->setContentsMargins(14, 0, 14, 0);
    lcodigo = cabecalho(corpo, g, 0, 0, QStringLiteral("Código:"));
    lunidade = cabecalho(corpo, g, 0, 2, QStringLiteral("Und:"));
    lcodigobarra = cabecalho(corpo, g, 0, 4, QStringLiteral("Cód. Barras:"));
    ldescricao = cabecalho(corpo, g, 1, 0, QStringLiteral("Descrição:"));
    lmarca = cabecalho(corpo, g, 1, 2, QStringLiteral("Marca:"));
    g->setColumnStretch(1, 1);
    raiz->addLayout(g);

    auto *busca = new QHBoxLayout;
    busca->setContentsMargins(14, 0, 14, 0);
    auto caixa = [&](QLineEdit *&e, TSpeedButton *&b, const QString &rotulo) {
        auto *l = new QLabel(rotulo, corpo);
        l->setFont(fonte(14, true));
        e = new QLineEdit(corpo);
        e->setMaxLength(30);
        e->setFont(fonte(16, true));
        busca->addWidget(l);
        busca->addWidget(e, 1);
        busca->addWidget(painelbotao(corpo, visual::azul, b, QStringLiteral("Pesquisar")));
    };
    caixa(tgrade1, bpesquisa1, QStringLiteral("Tipo 1"));
    caixa(tgrade2, bpesquisa2, QStringLiteral("Tipo 2"));
    raiz->addLayout(busca);

    grade = new TEvDBGrid3D(corpo);
    grade->setFont(fonte(16));
    grade->setAlturaLinha(30);
    grade->setColunas({{"TIPO1", "Grade 1", 160},
                       {"TIPO2", "Grade 2", 160},
                       {"QUANTIDADE", "Estoque Disponível", 150},
                       {"QTRESERVA", "Qtd.Reservada", 130},
                       {"VALIDADE", "Validade", 110},
                       {"nlote", "Nº do Lote", 120}});
    grade->setColorir([this](const TEvLinhaGrade &linha, const QString &coluna, TEvCorCelula &cor) {
        if (linha.indice() == grade->linhaAtual()) {
            cor.fundo = corselecao;
            cor.texto = Qt::white;
            cor.negrito = true;
        }
        if (coluna.compare(QLatin1String("VALIDADE"), Qt::CaseInsensitive) == 0 && geral) {
            const Campo validade = linha.campo(QStringLiteral("validade"));
            if (!validade.isNull() && validade.asDate() <= geral->datahoje) {
                cor.fundo = cordesenho(0x0000FF);
                cor.texto = Qt::white;
                cor.negrito = true;
            }
        }
    });
    auto *meio = new QHBoxLayout;
    meio->setContentsMargins(12, 0, 12, 0);
    meio->addWidget(grade);
    raiz->addLayout(meio, 1);

    auto *botoes = new QHBoxLayout;
    botoes->setContentsMargins(12, 0, 12, 0);
    pnl_insere = painelbotao(corpo, visual::verde, binsere, QStringLiteral("&Inserir nova Grade"));
    botoes->addWidget(pnl_insere);
    botoes->addStretch(1);
    botoes->addWidget(pnl_cima);
    raiz->addLayout(botoes);
    raiz->addWidget(dicateclas(corpo, QStringLiteral("Tecle <E> para ver estoque das lojas · "
                                                     "Enter escolhe · Esc volta sem escolher")));
    pteclado = new QFrame(corpo);
    pteclado->hide();

    connect(grade, &TEvDBGrid3D::enter, this, &Tfgrade::escolhe);
    connect(bsai, &QPushButton::clicked, this, &Tfgrade::bsaiClick);
    connect(binsere, &QPushButton::clicked, this, &Tfgrade::binsereClick);
    connect(bpesquisa1, &QPushButton::clicked, this, [this] { procura(1, tgrade1->text()); });
    connect(bpesquisa2, &QPushButton::clicked, this, [this] { procura(2, tgrade2->text()); });
    connect(tgrade1, &QLineEdit::textEdited, this,
            [this](const QString &t) { tgrade1->setText(t.toUpper()); });
    connect(tgrade2, &QLineEdit::textEdited, this,
            [this](const QString &t) { tgrade2->setText(t.toUpper()); });
    connect(grade->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { mostrarcabecalho(); });
    for (QWidget *w : findChildren<QWidget *>())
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
    if (fgrade == this) fgrade = nullptr;
}

void Tfgrade::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous()) FormShow();
}

void Tfgrade::FormShow()
{
    // 1.
    pnl_insere->setVisible(!binsere->isHidden() && !pnl_insere->isHidden());
    pnl_cima->setVisible(!bsai->isHidden() && !pnl_cima->isHidden());
    // 2.
    sqlgrade.close();
    sqlgrade.setConexao(geral ? &geral->conexao : nullptr);
    if (geral && ligado(geral->clientparam2, "PARAM197")) {
        geral->tipobancodedados =
            geral->tipodoservidor.toLower() == QLatin1String("mysql") ? 2 : 1;
        sqlgrade.setConexao(&geral->pdv);
    }
    // 3.
    try {
        sqlgrade.open(traduzsql(pesquisa));
    } catch (const std::exception &ex) {
        erro("Erro ao abrir a consulta: " + textoerro(ex));
    }
    grade->setDataset(&sqlgrade);
    // 4.
    const bool semestoque = geral && ligado(geral->clientparam2, "PARAM99");
    if (const int q = grade->indiceColuna(QStringLiteral("QUANTIDADE")); q >= 0) {
        grade->coluna(q).visivel = !semestoque;
        grade->setColunas(grade->colunas());
    }
    // 5.
    if (geral && geral->clientlojas.active() && !geral->clientlojas.isEmpty()) {
        const auto nome = [](const char *campo) {
            const QString c = QLatin1String(campo);
            return geral->clientlojas.hasField(c)
                       ? geral->clientlojas.fieldByName(c).asString().trimmed()
                       : QString();
        };
        if (!nome("nomegrade1").isEmpty()) grade->setTitulo("TIPO1", nome("nomegrade1"));
        if (!nome("nomegrade2").isEmpty()) grade->setTitulo("TIPO2", nome("nomegrade2"));
    }
    // 6.
    if (pteclado->isHidden()) resize(width(), 500);
    mostrarcabecalho();
    grade->setFocus();
}

void Tfgrade::mostrarcabecalho()
{
    const auto campo = [this](const char *nome) {
        const QString n = QLatin1String(nome);
        return sqlgrade.active() && !sqlgrade.isEmpty() && sqlgrade.hasField(n)
                   ? sqlgrade.fieldByName(n).asString()
                   : QString();
    };
    lcodigo->setText(campo("CODIGO_1"));
    ldescricao->setText(campo("DESCRICAO"));
    lmarca->setText(campo("MARCA"));
    lunidade->setText(campo("UNIDADE"));
    lcodigobarra->setText(campo("CODIGObarra"));
}

bool Tfgrade::event(QEvent *e)
{
    // Back from the product form: the variant registered meanwhile is listed.
    if (e->type() == QEvent::WindowActivate && ligouinclusaograde) {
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
    if (FParamDesativarInsercaoItemConsulta && FOrigemConsultaProdutos) return;
    if (sqlgrade.active() && !sqlgrade.isEmpty()) controle_achou = QStringLiteral("SIM");
    bsaiClick();
}

void Tfgrade::bsaiClick()
{
    if (m_saindo) return;
    m_saindo = true;
    try {
        if (controle_achou == QLatin1String("SIM") && sqlgrade.active() && !sqlgrade.isEmpty())
            retornoconsulta = sqlgrade.fieldByName(QStringLiteral("codigo_1")).asString().trimmed();
    } catch (const std::exception &e) {
        erro("Erro ao sair: " + textoerro(e));
    }
    grade->setDataset(nullptr);
    sqlgrade.close();
    done(controle_achou == QLatin1String("SIM") ? QDialog::Accepted : QDialog::Rejected);
}

void Tfgrade::done(int resultado)
{
    m_saindo = true;
    FormClose();
    QDialog::done(resultado);
}

void Tfgrade::FormClose()
{
    if (m_fechado || !geral) return;
    m_fechado = true;
    if (!ligado(geral->clientparam2, "PARAM197")) return;
    geral->tipobancodedados = 1;
    for (Dataset *d : {&geral->clientgrade, &geral->clientoutrosp, &geral->clientformas,
                       &geral->sqldiversos, &geral->cliestoque}) {
        d->close();
        d->setConexao(&geral->conexao);
    }
}

void Tfgrade::mostraestoque()
{
    if (!geral || !sqlgrade.active() || sqlgrade.isEmpty()) return;
    // 1.
    if (ligado(geral->clientparam, "acesso8_1")) {
        aviso(QStringLiteral("Você não tem permissão para ver o estoque"));
        return;
    }
    const QString variante = sqlgrade.fieldByName(QStringLiteral("codigo_1")).asString().trimmed();
    const QString c = literalcodigo(variante);
    // 2.
    try {
        geral->cliestoque.close();
        geral->cliestoque.open(traduzsql("select * from estoque where codigo=" + c));
        if (geral->cliestoque.isEmpty()) {
            aviso(QStringLiteral("Este produto não possui Estoque"));
            return;
        }
    } catch (const std::exception &e) {
        erro("Erro ao consultar o estoque: " + textoerro(e));
        return;
    }
    // 3.
    auto *estoque = new Tfestoque(this);
    festoque = estoque;
    const auto campo = [this](const char *nome) {
        return sqlgrade.fieldByName(QLatin1String(nome)).asString();
    };
    estoque->codigo = variante;
    estoque->descricao = campo("descricao") + " - " + campo("tipo1") + " - " + campo("tipo2");
    estoque->marca = campo("marca");
    estoque->unidade = campo("unidade");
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
    estoque->cliestoque.setConexao(geral->cliestoque.conexao());
    mostramodal(*estoque);
    geral->cliestoque.close();
}

void Tfgrade::binsereClick()
{
    if (!geral) return;
    // 1.
    if (!ligado(geral->clientparam, "ACESSO5")) {
        aviso(QStringLiteral("Você não tem permissão para acessar este módulo do sistema"));
        return;
    }
    // 2.
    try {
        if (sqlgrade.active() && !sqlgrade.isEmpty() && sqlgrade.hasField("codigoprincipal"))
            produtoprincipal = sqlgrade.fieldByName(QStringLiteral("codigoprincipal")).asString();
        ligouinclusaograde = true;
        if (cadastroprodutos().incluigrade) cadastroprodutos().incluigrade(this, produtoprincipal);
        FormShow();
    } catch (const std::exception &e) {
        aviso("Erro ao tentar exibir o formulário de produtos: " + textoerro(e));
    }
}

// ---- keys ----

void Tfgrade::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (focusWidget() != grade) focusNextChild();
        return;
    case Qt::Key_Escape:
        return; // acted on when the key comes up
    case Qt::Key_F4:
        if (e->modifiers() & Qt::AltModifier) return;
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(e);
}

void Tfgrade::keyReleaseEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && !e->isAutoRepeat()) {
        bsaiClick();
        return;
    }
    QDialog::keyReleaseEvent(e);
}

void Tfgrade::closeEvent(QCloseEvent *e)
{
    if (!m_saindo) {
        e->ignore(); // Alt+F4
        return;
    }
    QDialog::closeEvent(e);
}

bool Tfgrade::eventFilter(QObject *objeto, QEvent *evento)
{
    const auto tipo = evento->type();
    if (tipo == QEvent::KeyPress && objeto == grade) {
        auto *k = static_cast<QKeyEvent *>(evento);
        if (k->key() == Qt::Key_E && k->modifiers() == Qt::NoModifier) {
            mostraestoque();
            return true;
        }
    }
    if (tipo == QEvent::KeyRelease) {
        auto *k = static_cast<QKeyEvent *>(evento);
        if (k->key() == Qt::Key_Escape && !k->isAutoRepeat()) {
            bsaiClick();
            return true;
        }
    }
    // Leaving a name box by the operator's hand looks the name up.
    if (tipo == QEvent::FocusOut && (objeto == tgrade1 || objeto == tgrade2)) {
        const auto razao = static_cast<QFocusEvent *>(evento)->reason();
        if (razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason)
            procura(objeto == tgrade1 ? 1 : 2, static_cast<QLineEdit *>(objeto)->text());
    }
    return QDialog::eventFilter(objeto, evento);
}
