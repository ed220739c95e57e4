#include "uformasp.h"

#include "dialogos.h"
#include "erros.h"
#include "layout.h"
#include "mensagens.h"
#include "ugeral.h"
#include "widgets/evdbgrid3d.h"
#include "widgets/speedbutton.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>

Tfformasp *fformasp = nullptr;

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

Tfformasp::Tfformasp(QWidget *parent)
    : QDialog(parent)
    , sqlformas(geral ? &geral->conexao : nullptr, QStringLiteral("sqlformas"))
{
    fformasp = this;
    setObjectName(QStringLiteral("fformasp"));
    setWindowTitle(QStringLiteral("Formas de Pagamento"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 8);
    raiz->setSpacing(6);
    titulo = barratitulo(corpo, QStringLiteral("Formas de pagamento"));
    raiz->addWidget(titulo);
    auto *g = new QGridLayout;
    g->setContentsMargins(14, 0, 14, 0);
    lcodigo = cabecalho(corpo, g, 0, 0, QStringLiteral("Código:"));
    lunidade = cabecalho(corpo, g, 0, 2, QStringLiteral("Und:"));
    lcodigoforma = cabecalho(corpo, g, 0, 4, QStringLiteral("Cod.Forma:"));
    ldescricao = cabecalho(corpo, g, 1, 0, QStringLiteral("Descrição:"));
    lmarca = cabecalho(corpo, g, 1, 2, QStringLiteral("Marca:"));
    g->setColumnStretch(1, 1);
    raiz->addLayout(g);
    grade = new TEvDBGrid3D(corpo);
    grade->setFont(fonte(16));
    grade->setAlturaLinha(30);
    grade->setColunas({{"TIPO", "Forma de Pagamento", 360}, {"PRVENDA", "Preço", 160}});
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
    raiz->addWidget(dicateclas(corpo, QStringLiteral("Enter escolhe · Esc volta")));
    connect(grade, &TEvDBGrid3D::enter, this, &Tfformasp::escolhe);
    connect(bsai, &QPushButton::clicked, this, [this] {
        m_saindo = true;
        reject();
    });
    connect(grade->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { mostraparcelas(); });
    resize(640, 420);
    try {
        arredondacantos(*pnl_sai, 6);
    } catch (const std::exception &e) {
        erro("Erro ao criar formulário: " + textoerro(e));
    }
    centralizaform(*this);
}

Tfformasp::~Tfformasp()
{
    if (fformasp == this) fformasp = nullptr;
}

void Tfformasp::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (e->spontaneous()) return;
    m_saindo = false;
    try {
        sqlformas.open(pesquisa);
    } catch (const std::exception &ex) {
        erro("Erro ao abrir a consulta: " + textoerro(ex));
    }
    grade->setDataset(&sqlformas);
    mostraparcelas();
    grade->setFocus();
}

void Tfformasp::mostraparcelas()
{
    titulo->clear();
    if (!sqlformas.active() || sqlformas.isEmpty()) return;
    const auto campo = [this](const char *nome) {
        const QString n = QLatin1String(nome);
        return sqlformas.hasField(n) ? sqlformas.fieldByName(n) : Campo();
    };
    lcodigo->setText(campo("CODIGO").asString());
    ldescricao->setText(campo("DESCRICAO").asString());
    lmarca->setText(campo("MARCA").asString());
    lunidade->setText(campo("UNIDADE").asString());
    lcodigoforma->setText(campo("codigoforma").asString());
    const Campo parcelas = campo("nparcelas");
    if (parcelas.isNull() || parcelas.asInteger() <= 0) return;
    const int n = parcelas.asInteger();
    titulo->setText(QString::number(n) + " X de: " +
                    (campo("prvenda").asMoney() / Money(n)).format(2, true));
}

void Tfformasp::escolhe()
{
    if (sqlformas.active() && !sqlformas.isEmpty()) {
        codigoforma = sqlformas.fieldByName(QStringLiteral("codigoforma")).asInteger();
        hide();
    }
    m_saindo = true;
    accept();
}

void Tfformasp::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter ||
        (e->key() == Qt::Key_F4 && (e->modifiers() & Qt::AltModifier)))
        return;
    QDialog::keyPressEvent(e);
}

void Tfformasp::keyReleaseEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && !e->isAutoRepeat()) {
        m_saindo = true;
        reject();
        return;
    }
    QDialog::keyReleaseEvent(e);
}

void Tfformasp::closeEvent(QCloseEvent *e)
{
    if (!m_saindo) {
        e->ignore(); // Alt+F4
        return;
    }
    QDialog::closeEvent(e);
}
