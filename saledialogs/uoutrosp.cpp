#include "uoutrosp.h"

#include "dialogos.h"
#include "erros.h"
#include "gravacao.h"
#include "layout.h"
#include "mensagens.h"
#include "parametros.h"
#include "rotinas.h"
#include "ucproduto.h"
#include "ugeral.h"
#include "widgets/evdbgrid3d.h"
#include "widgets/speedbutton.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>

Tfoutrosp *foutrosp = nullptr;

namespace {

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

} // namespace

Tfoutrosp::Tfoutrosp(QWidget *parent)
    : QDialog(parent)
    , sqloutrosp(geral ? &geral->conexao : nullptr, QStringLiteral("sqloutrosp"))
{
    foutrosp = this;
    setObjectName(QStringLiteral("foutrosp"));
    setWindowTitle(QStringLiteral("Múltiplos preços"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 8);
    raiz->setSpacing(6);
    titulo = barratitulo(corpo, QStringLiteral("Outros preços de venda"));
    raiz->addWidget(titulo);
    auto *g = new QGridLayout;
    g->setContentsMargins(14, 0, 14, 0);
    lcodigo = cabecalho(corpo, g, 0, 0, QStringLiteral("Código:"));
    lunidade = cabecalho(corpo, g, 0, 2, QStringLiteral("Und:"));
    lcodigotabela = cabecalho(corpo, g, 0, 4, QStringLiteral("Cod.Tabela:"));
    ldescricao = cabecalho(corpo, g, 1, 0, QStringLiteral("Descrição:"));
    lmarca = cabecalho(corpo, g, 1, 2, QStringLiteral("Marca:"));
    g->setColumnStretch(1, 1);
    raiz->addLayout(g);
    grade = new TEvDBGrid3D(corpo);
    grade->setFont(fonte(16));
    grade->setAlturaLinha(30);
    grade->setColunas({{"TABELA", "Tabela", 360}, {"PRVENDA", "Preço", 160}});
    grade->setColorir([this](const TEvLinhaGrade &linha, const QString &, TEvCorCelula &cor) {
        if (linha.indice() != grade->linhaAtual()) return;
        cor.fundo = cordesenho(0xB95C00);
        cor.texto = Qt::white;
        cor.negrito = true;
    });
    auto *meio = new QHBoxLayout;
    meio->setContentsMargins(12, 0, 12, 0);
    meio->addWidget(grade);
    raiz->addLayout(meio, 1);
    auto *botoes = new QHBoxLayout;
    botoes->setContentsMargins(12, 0, 12, 0);
    botoes->addStretch(1);
    pnl_sai = painelbotao(corpo, visual::cinza, bsai, QStringLiteral("Voltar"));
    botoes->addWidget(pnl_sai);
    raiz->addLayout(botoes);
    raiz->addWidget(dicateclas(corpo, QStringLiteral("Enter escolhe · Esc volta sem escolher")));
    connect(grade, &TEvDBGrid3D::enter, this, &Tfoutrosp::escolhe);
    connect(bsai, &QPushButton::clicked, this, [this] {
        m_saindo = true;
        reject();
    });
    connect(grade->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { mostrarcabecalho(); });
    // Creation.
    FParamDesativarInsercaoItemConsulta = insercaodesativada();
    try {
        arredondacantos(*pnl_sai, 6);
    } catch (...) {
    }
    resize(640, 420);
    centralizaform(*this);
}

Tfoutrosp::~Tfoutrosp()
{
    if (foutrosp == this) foutrosp = nullptr;
}

int Tfoutrosp::decimais() const
{
    const QString casas = valormostra.section(u';', 0, 0).section(u'.', 1);
    return casas.isEmpty() ? 2 : int(casas.size());
}

void Tfoutrosp::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (e->spontaneous()) return;
    m_saindo = false;
    const int n =
        geral ? parametro(geral->clientparam2, QStringLiteral("ndecvalorvenda")).trimmed().toInt()
              : 0;
    valormostra = n > 0 ? ",0." + replica(n, "0") + ";-,0." + replica(n, "0")
                        : QStringLiteral(",0.00;-,0.00");
    try {
        sqloutrosp.open(traduzsql(pesquisa));
    } catch (const std::exception &ex) {
        erro("Erro ao abrir a consulta: " + textoerro(ex));
    }
    grade->setDataset(&sqloutrosp);
    if (const int c = grade->indiceColuna(QStringLiteral("PRVENDA")); c >= 0) {
        grade->coluna(c).decimais = std::min(decimais(), 4);
        grade->setColunas(grade->colunas());
    }
    mostrarcabecalho();
    grade->setFocus();
}

void Tfoutrosp::mostrarcabecalho()
{
    const auto campo = [this](const char *nome) {
        const QString n = QLatin1String(nome);
        return sqloutrosp.active() && !sqloutrosp.isEmpty() && sqloutrosp.hasField(n)
                   ? sqloutrosp.fieldByName(n).asString()
                   : QString();
    };
    lcodigo->setText(campo("CODIGO"));
    ldescricao->setText(campo("DESCRICAO"));
    lmarca->setText(campo("MARCA"));
    lunidade->setText(campo("UNIDADE"));
    lcodigotabela->setText(campo("codigotabela"));
}

void Tfoutrosp::escolhe()
{
    if (!sqloutrosp.active() || sqloutrosp.isEmpty()) {
        m_saindo = true;
        reject();
        return;
    }
    // Opened from the lookup where the list may only be viewed, a table is not taken.
    if (FParamDesativarInsercaoItemConsulta && FOrigemConsultaProdutos) return;
    codigotabela = sqloutrosp.fieldByName(QStringLiteral("codigotabela")).asInteger();
    m_saindo = true;
    hide();
    accept();
}

void Tfoutrosp::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) return; // acted on when the key comes up
    if ((e->key() == Qt::Key_F4 && (e->modifiers() & Qt::AltModifier)) ||
        e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(e);
}

void Tfoutrosp::keyReleaseEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && !e->isAutoRepeat()) {
        m_saindo = true;
        reject();
        return;
    }
    QDialog::keyReleaseEvent(e);
}

void Tfoutrosp::closeEvent(QCloseEvent *e)
{
    if (!m_saindo) {
        e->ignore(); // Alt+F4
        return;
    }
    QDialog::closeEvent(e);
}
