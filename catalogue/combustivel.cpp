// The product form's fuel pages: "ANP" (the fuel data of the product's row) and "Origem",
// where a fuel product declares where it comes from (national or imported, per state, with a
// share each: prodcomborigem, which the fiscal note of a fuel item reads). The stations receive
// the product's whole list again after each change.
#include "montagem.h"
#include "sqlproduto.h"
#include "uprodutos.h"

#include "core/erros.h"
#include "core/filas.h"
#include "core/gravacao.h"
#include "core/mensagens.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "core/widgets/evdbgrid3d.h"
#include "core/widgets/evnumedit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

using namespace montagem;

namespace {

const char *const anp[] = {"tcodigoanp",    "tdescricaoanp", "tpglp", "tvpart", "tpgn",
                           "tadremicmsret", "tpgni",         "tpbio", "tqtemp"};

void pintabotao(QPushButton *b, int cor)
{
    b->setStyleSheet("background-color: " + cordesenho(cor).name() + "; color: white;");
}

// One origin as the stations insert it.
QString insercao(const QString &produto, const QString &origem, const QString &uf, Money percentual)
{
    return "insert into prodcomborigem(codproduto,origem,uf,percentual) values(" + produto + "," +
           quoted(origem) + "," + quoted(uf) + "," + valorsql(percentual) + ")";
}

} // namespace

void Tfprodutos::montacombustivel(QWidget *corpo)
{
    auto *g = static_cast<QGridLayout *>(corpo->layout());
    pagecombustivel = new QTabWidget(corpo);
    pagecombustivel->setObjectName("pagecombustivel");
    // "ANP": the fuel data of the product's row, moved here from the tab's grid.
    auto *paginaanp = new QWidget;
    paginaanp->setObjectName("paginaANP");
    auto *ga = new QGridLayout(paginaanp);
    int posicao = 0;
    for (const char *nome : anp) {
        QWidget *w = m_controles.value(QString::fromLatin1(nome));
        if (!w) continue;
        QWidget *legenda = corpo->findChild<QWidget *>("r" + QString::fromLatin1(nome));
        g->removeWidget(w);
        if (legenda) g->removeWidget(legenda);
        ga->addWidget(legenda ? legenda : new QLabel(paginaanp), posicao / 3, (posicao % 3) * 2);
        ga->addWidget(w, posicao / 3, (posicao % 3) * 2 + 1);
        ++posicao;
    }
    pagecombustivel->addTab(paginaanp, QStringLiteral("ANP"));

    auto *origem = new QWidget;
    origem->setObjectName("paginaOrigem");
    auto *go = new QGridLayout(origem);
    gridorigem = montagem::grade(
        "gridorigem", origem,
        {coluna("origem", "origem"), coluna("uf", "uf"), coluna("percentual", "percentual", 4)});
    pnl_combustivel = new QWidget(origem);
    pnl_combustivel->setObjectName("pnl_combustivel");
    auto *gp = new QGridLayout(pnl_combustivel);
    combustivel1 = new QComboBox(pnl_combustivel);
    combustivel1->setObjectName("combustivel1");
    combustivel1->addItems({QStringLiteral("0 - NACIONAL"), QStringLiteral("1 - IMPORTADO"), {}});
    combustivel1->setCurrentIndex(-1);
    combustivel2 = new QComboBox(pnl_combustivel);
    combustivel2->setObjectName("combustivel2");
    combustivel2->addItems({"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA",
                            "MT", "MS", "MG", "PA", "PB", "PR", "PE", "PI", "RN", "RS",
                            "RJ", "RO", "RR", "SC", "SP", "SE", "TO", ""});
    combustivel2->setCurrentIndex(-1);
    perc_comb = new TEvNumEdit(pnl_combustivel);
    perc_comb->setObjectName("perc_comb");
    perc_comb->setDecimais(4);
    linha(
        gp, 0,
        {rotulo("rcombustivel1", QStringLiteral("Indicador de origem"), pnl_combustivel),
         combustivel1, rotulo("rcombustivel2", QStringLiteral("UF"), pnl_combustivel), combustivel2,
         rotulo("rperc_comb", QStringLiteral("% Percentual para UF"), pnl_combustivel), perc_comb});
    pnl_combustivel->setVisible(false);
    bsalvaprodcomb = botao("bsalvaprodcomb", QStringLiteral("Incluir"), origem);
    bapagaprodcomb = botao("bapagaprodcomb", QStringLiteral("Apagar"), origem);
    pintabotao(bsalvaprodcomb, 0xA67000);
    go->addWidget(gridorigem, 0, 0, 1, 3);
    go->addWidget(pnl_combustivel, 1, 0, 1, 3);
    go->addWidget(bsalvaprodcomb, 2, 0);
    go->addWidget(bapagaprodcomb, 2, 1);
    pagecombustivel->addTab(origem, QStringLiteral("Origem"));
    g->addWidget(pagecombustivel, 104, 0, 1, 6);
}

namespace {

// The list mode of the page: the grid and "Apagar", the button back to "Incluir".
void modolista(Tfprodutos &f)
{
    f.pnl_combustivel->setVisible(false);
    f.gridorigem->setVisible(true);
    f.bapagaprodcomb->setVisible(true);
    f.combustivel1->setCurrentIndex(-1);
    f.combustivel2->setCurrentIndex(-1);
    pintabotao(f.bsalvaprodcomb, 0xA67000);
    f.bsalvaprodcomb->setText(QStringLiteral("Incluir"));
}

// What the stations run to have the product's origins as they are here after a change: the
// list read before it (less the row `semid`, when one goes) and the rows it adds.
QStringList
listaparaestacoes(Dataset &lista, const QString &produto, int semid, const QStringList &novas)
{
    QStringList comandos{"delete from prodcomborigem where codproduto=" + produto};
    if (lista.active())
        for (lista.first(); !lista.eof(); lista.next()) {
            if (lista.fieldByName(QStringLiteral("id")).asInteger() == semid) continue;
            comandos << insercao(produto, lista.fieldByName(QStringLiteral("origem")).asString(),
                                 lista.fieldByName(QStringLiteral("uf")).asString(),
                                 lista.fieldByName(QStringLiteral("percentual")).asMoney());
        }
    return comandos + novas;
}

} // namespace

void Tfprodutos::leorigens(const QString &produto)
{
    gridorigem->setDataset(nullptr);
    sqlprodcomborigem.close();
    m_origensde.clear();
    try {
        abre(sqlprodcomborigem, "select * from prodcomborigem where codproduto=" + produto);
        m_origensde = produto;
    } catch (...) {
        gridorigem->setDataset(&sqlprodcomborigem);
        throw;
    }
    gridorigem->setDataset(&sqlprodcomborigem);
}

bool Tfprodutos::origenslidas(const QString &produto) const
{
    return sqlprodcomborigem.active() && m_origensde == produto;
}

void Tfprodutos::pagecombustivelChange(int indice)
{
    if (indice != 1 || !geral) return;
    try {
        leorigens(QString::number(edit("tcodigo")->text().trimmed().toLongLong()));
    } catch (const std::exception &e) {
        erro("Erro: " + textoerro(e));
    }
    modolista(*this);
}

void Tfprodutos::bsalvaprodcombClick()
{
    const QString codigo = edit("tcodigo")->text().trimmed();
    if (falta(codigo.isEmpty(), "Você precisa salvar o produto antes de incluir ou salvar",
              nullptr))
        return;
    const QString produto = QString::number(codigo.toLongLong());
    if (bsalvaprodcomb->text().toLower() == QLatin1String("salvar")) {
        if (combustivel1->currentText().trimmed().isEmpty() ||
            combustivel2->currentText().trimmed().isEmpty() || perc_comb->value().isZero()) {
            erro(QStringLiteral("Preencha todos os campos para salvar"));
            return;
        }
        // A list read for another product (the form moved on in entry mode) would give the
        // stations that product's origins for this one's: read again, nothing written.
        if (!origenslidas(produto)) {
            pagecombustivelChange(1);
            return;
        }
        sqlprodcomborigem.cancel();
        const QString nova = insercao(produto, combustivel1->currentText().left(1),
                                      combustivel2->currentText().left(2), perc_comb->value());
        if (!gravaeexporta({nova}, listaparaestacoes(sqlprodcomborigem, produto, -1, {nova}))) {
            // Still in entry mode, the row pending, for the operator to try again.
            sqlprodcomborigem.append();
            erro("Erro ao gravar origem do combustível: " + ultimafalhagravacao());
            return;
        }
        pagecombustivelChange(1);
        return;
    }
    // The new row joins the list read for this product: a list that cannot be read takes
    // none, since the stations, rebuilt from it, would lose the rows it lacks.
    try {
        if (!origenslidas(produto)) leorigens(produto);
        sqlprodcomborigem.append();
    } catch (const std::exception &e) {
        erro("Erro ao incluir origem do combustível: " + textoerro(e));
        return;
    }
    gridorigem->setVisible(false);
    pnl_combustivel->setVisible(true);
    bapagaprodcomb->setVisible(false);
    perc_comb->limpa();
    bsalvaprodcomb->setText(QStringLiteral("Salvar"));
    pintabotao(bsalvaprodcomb, 0x67CB01);
    combustivel1->setFocus();
}

void Tfprodutos::bapagaprodcombClick()
{
    const QString codigo = edit("tcodigo")->text().trimmed();
    if (codigo.isEmpty()) return;
    const QString produto = QString::number(codigo.toLongLong());
    // A row of another product's list is not this product's to delete: the list is read again.
    if (!origenslidas(produto)) {
        pagecombustivelChange(1);
        return;
    }
    if (sqlprodcomborigem.isEmpty() || sqlprodcomborigem.eof()) return;
    const int id = sqlprodcomborigem.fieldByName(QStringLiteral("id")).asInteger();
    if (!gravaeexporta({"delete from prodcomborigem where id=" + QString::number(id)},
                       listaparaestacoes(sqlprodcomborigem, produto, id, {})))
        erro("Erro ao gravar origem do combustível: " + ultimafalhagravacao());
    pagecombustivelChange(1);
}
