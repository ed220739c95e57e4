/*
 * Shows one of two account trees in a grid and either returns the chosen row's code or maintains
 * the tree. The opener sets controle and consulta before showing the form, since FormShow picks
 * the table, the query and the visible buttons from them. pesquisa and pesq both reopen lista from
 * stringpesquisa, the second with a condition. carrega hands the current row to a modal editor
 * through retornoconsulta and then runs FormShow again, while printing reads through a dataset of
 * its own.
 */
#include "uplanoc1.h"

#include "campos.h"
#include "planocontas.h"
#include "u_ccusto.h"
#include "uplanoc.h"
#include "urel117.h"

#include "core/dialogos.h"
#include "core/dispositivos.h"
#include "core/erros.h"
#include "core/gravacao.h"
#include "core/layout.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/sqltext.h"
#include "core/u_tela.h"
#include "core/uaguarde.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "core/widgets/evcheckbox.h"
#include "core/widgets/evdbgrid3d.h"
#include "core/widgets/speedbutton.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <memory>

using namespace planocontas;

Tfplanoc1 *fplanoc1 = nullptr;

Tfplanoc1::Tfplanoc1(QWidget *parent)
    : QDialog(parent)
    , lista(geral ? &geral->conexao : nullptr, QStringLiteral("lista"))
{
    fplanoc1 = this;
    setObjectName(QStringLiteral("fplanoc1"));
    setWindowTitle(QStringLiteral("Plano de contas"));
    // The object is gone some time after closing, so an opener must not count on its members then;
    // the picked code travels in the global retornoconsulta.
    setAttribute(Qt::WA_DeleteOnClose);
    try {
        resize(900, 640);
        auto *raiz = new QVBoxLayout(this);
        raiz->setContentsMargins(0, 0, 0, 8);
        titulo = barratitulo(this, QStringLiteral("Plano de contas da sua empresa"));
        raiz->addWidget(titulo);
        auto *busca = new QHBoxLayout;
        busca->setContentsMargins(16, 4, 16, 4);
        listadecampos = new QComboBox(this);
        listadecampos->setObjectName(QStringLiteral("listadecampos"));
        tpesquisa = new QLineEdit(this);
        tpesquisa->setObjectName(QStringLiteral("tpesquisa"));
        tpesquisa->setMaxLength(80);
        maiusculas(tpesquisa);
        linhas = new TEvCheckBox(QStringLiteral("Linhas"), this);
        linhas->setChecked(true);
        busca->addWidget(listadecampos);
        busca->addWidget(tpesquisa, 1);
        busca->addWidget(linhas);
        raiz->addLayout(busca);
        grade = new TEvDBGrid3D(this);
        grade->setObjectName(QStringLiteral("grade"));
        grade->setDataset(&lista);
        // a synthetic account in bold
        grade->setColorir([](const TEvLinhaGrade &l, const QString &, TEvCorCelula &cor) {
            // The column name is not looked at, so the whole row turns bold and not a single cell.
            if (l.campo(QStringLiteral("categoria")).asString().trimmed() == QLatin1String("S"))
                cor.negrito = true;
        });
        raiz->addWidget(grade, 1);
        auto *botoes = new QHBoxLayout;
        botoes->setContentsMargins(16, 0, 16, 0);
        botoes->addWidget(painelbotao(this, visual::verde, binsere, QStringLiteral("&Inserir")));
        botoes->addWidget(painelbotao(this, visual::azul, baltera, QStringLiteral("&Alterar")));
        botoes->addWidget(
            painelbotao(this, visual::cinza, bexclui, QStringLiteral("&Excluir conta")));
        botoes->addWidget(painelbotao(this, visual::azul, bimprime, QStringLiteral("Imprimir")));
        botoes->addWidget(painelbotao(this, visual::cinza, bsai, QStringLiteral("Voltar")));
        raiz->addLayout(botoes);
        connect(binsere, &QPushButton::clicked, this, [this] { carrega(1); });
        connect(baltera, &QPushButton::clicked, this, [this] { carrega(0); });
        connect(bexclui, &QPushButton::clicked, this, [this] { carrega(2); });
        connect(bimprime, &QPushButton::clicked, this, &Tfplanoc1::imprimeClick);
        connect(bsai, &QPushButton::clicked, this, &QWidget::close);
        // Fires on Enter and when the field loses the focus. Choosing another column in
        // listadecampos does not search by itself.
        connect(tpesquisa, &QLineEdit::editingFinished, this, &Tfplanoc1::pesq);
        connect(linhas, &QCheckBox::toggled, grade, &TEvDBGrid3D::setLinhasColunas);
        // consulta is tested when the row is entered, not when the form is built, because the
        // opener sets it after the constructor has run.
        connect(grade, &TEvDBGrid3D::enter, this, [this] {
            if (consulta)
                escolhe();
            else
                carrega(0);
        });
        configurabotoes(*this);
        ajustaescala(*this);
        centralizaform(*this);
    } catch (const std::exception &e) {
        erro("Erro ao criar formulário: " + textoerro(e));
    }
}

Tfplanoc1::~Tfplanoc1()
{
    if (fplanoc1 == this) fplanoc1 = nullptr;
}

void Tfplanoc1::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // carrega hides and shows the browser around an editor and calls FormShow itself; without this
    // flag the list would be loaded twice there.
    if (mostrado) return;
    mostrado = true;
    FormShow();
}

void Tfplanoc1::keyPressEvent(QKeyEvent *e)
{
    if (!teclaconsulta(*this, e, {grade})) QDialog::keyPressEvent(e);
}

void Tfplanoc1::keyReleaseEvent(QKeyEvent *e)
{
    if (!escfecha(*this, e)) QDialog::keyReleaseEvent(e);
}

void Tfplanoc1::resizeEvent(QResizeEvent *e)
{
    // The column widths are shares of the grid's width, so they are worked out again at each new
    // size.
    QDialog::resizeEvent(e);
    larguras();
}

// Runs at the first show and again after each editor, so it has to bear repetition: it resets the
// search, rebuilds the query and reloads the list. The categoria column is added before the root
// row is inserted because that insert names it, and both results are ignored since a refusal is
// the usual case.
void Tfplanoc1::FormShow()
{
    // Pick mode leaves only the way back. The parent is hidden because each button sits in a
    // coloured panel that would otherwise stay on screen.
    for (TSpeedButton *b : {binsere, baltera, bexclui, bimprime})
        b->parentWidget()->setVisible(!consulta);
    // The root centre comes back whatever the tree, as the bank entries expect it
    // Each refused where it is there already.
    (void)gravabanco(QStringLiteral("ALTER TABLE ccusto add categoria varchar(1)"));
    (void)gravabanco("insert into ccusto(codigo,sequencia,historico,ativo,categoria) values(1," +
                     quoted(QStringLiteral("0.0.0.000")) + "," + quoted(QStringLiteral("GERAL")) +
                     "," + quoted(QStringLiteral("SIM")) + "," + quoted(QStringLiteral("S")) + ")");
    tpesquisa->clear();
    const bool mysql = geral->tipobancodedados != 1;
    stringpesquisa = planocontas::stringpesquisa(plano() ? Arvore::Plano : Arvore::Ccusto, mysql);
    titulo->setText(plano() ? QStringLiteral("Plano de contas da sua empresa")
                            : QStringLiteral("Centro de custos"));
    // Emptied so that closing without a pick leaves no old code behind for the opener to take as a
    // choice.
    retornoconsulta.clear();
    // Cleared first, or each return from an editor would add the entries again. The texts go
    // straight into the SQL of pesq as column names, so they must match the query's columns; the
    // name column is DESCRICAO in one tree and HISTORICO in the other.
    listadecampos->clear();
    listadecampos->addItems({plano() ? QStringLiteral("DESCRICAO") : QStringLiteral("HISTORICO"),
                             QStringLiteral("SEQUENCIA"), QStringLiteral("CODIGO"),
                             QStringLiteral("TIPO"), QStringLiteral("CATEGORIA")});
    listadecampos->setCurrentIndex(0);
    pesquisa();
}

void Tfplanoc1::larguras()
{
    const int largura = grade->viewport()->width();
    // Percentages of the visible width: with 800 pixels the third column gets 480 in the chart of
    // accounts (60) and 448 in the cost centres (56). They add up to 95 and 96, which leaves a
    // small margin. The loop stops at six columns, the size of this table, or earlier if the grid
    // has fewer.
    const int partes[] = {8, 10, plano() ? 60 : 56, plano() ? 5 : 10, 8, 4};
    for (int c = 0; c < std::min(6, grade->colunaCount()); ++c)
        grade->setLargura(c, qRound(largura * partes[c] / 100.0));
}

void Tfplanoc1::pesquisa()
{
    try {
        // The order is appended here and pesq appends a condition as well, so stringpesquisa must
        // carry neither a where nor an order by at its outer level.
        lista.open(stringpesquisa + " order by sequencia ");
    } catch (const std::exception &e) {
        erro("Erro ao consultar: " + textoerro(e));
    }
    grade->atualiza();
    if (grade->colunaCount() > 0) grade->coluna(0).alinhamento = Qt::AlignLeft | Qt::AlignVCenter;
    larguras();
    // Picking starts with typing a search, maintenance with moving through the rows.
    if (consulta)
        tpesquisa->setFocus();
    else
        grade->setFocus();
}

void Tfplanoc1::pesq()
{
    // An empty text drops the condition and brings the whole tree back. "ALU" on HISTORICO finds
    // the names that contain it, because the pattern has "%" on both sides.
    const QString texto = tpesquisa->text().trimmed();
    // the search text is a value: its quotes cannot end the condition, a backslash stands for
    // itself on either engine, and the operator's "%" and "_" stay wildcards
    const QString condicao =
        texto.isEmpty() ? QString()
                        : " where " + listadecampos->currentText() + " like " +
                              padraolike(QStringLiteral("%"), texto, QStringLiteral("%"), true);
    try {
        lista.open(stringpesquisa + condicao + " order by sequencia");
    } catch (const std::exception &e) {
        erro("Erro ao consultar: " + textoerro(e));
    }
    grade->atualiza();
    larguras();
    grade->setFocus();
}

void Tfplanoc1::escolhe()
{
    if (!lista.active() || lista.isEmpty()) return;
    controle_achou = QStringLiteral("SIM");
    // Taken by place, not by name: the query has to keep the code as its first column.
    retornoconsulta = lista.field(0).asString();
    // accept comes first so that the dialog's result is Accepted; closing a QDialog that is still
    // visible would go through reject.
    accept();
    close();
}

// The refusals come first, deletion is finished inside its own branch, and inserting and altering
// share the editor path at the end. In mode 1 the current row is the parent of the new account, in
// the other modes it is the account itself.
void Tfplanoc1::carrega(int modo)
{
    if (!lista.active() || lista.isEmpty() || lista.fieldByName("codigo").isNull()) return;
    const QString codigo = lista.fieldByName("codigo").asString();
    const QString sequencia = lista.fieldByName("sequencia").asString().trimmed();
    // Only a synthetic account may have children, in either tree.
    if (modo == 1 && lista.fieldByName("categoria").asString().trimmed() != QLatin1String("S")) {
        aviso(QStringLiteral("Esta conta precisa não é sintética, por isso não posso criar uma "
                             "conta filho"));
        return;
    }
    // The fixed accounts exist only in the chart of accounts, so a cost centre goes on to its
    // editor without this test.
    if (modo == 0 && plano() && contafixa(sequencia)) {
        aviso(QStringLiteral("Esta conta não pode ser alterada pois faz parte da estrutura "
                             "inicial do plano de contas"));
        return;
    }
    if (modo == 2) {
        if (plano() && contafixa(sequencia)) {
            aviso(QStringLiteral("Esta conta não pode ser apagada pois faz parte da estrutura "
                                 "inicial do plano de contas"));
            return;
        }
        if (!plano() && sequencia == QLatin1String("1.0.0.000")) {
            erro(QStringLiteral("Esta conta não pode ser apagada pois faz parte da estrutura "
                                "inicial do centro de custo"));
            return;
        }
        if (!confirmaapaga(QStringLiteral("Você deseja apagar esta conta ? "))) return;
        if (!plano()) {
            // A cost centre with bank entries stays: 3 rows in lanbanco refuse the deletion, 0
            // lets it go on. If the count itself fails the method returns too, so nothing is
            // deleted on an unknown number.
            try {
                Dataset uso(&geral->conexao, QStringLiteral("uso"));
                uso.open("select coalesce(count(*),0) as contador from lanbanco where ccusto=" +
                         codigo);
                const int contador = uso.fieldByName("contador").asInteger();
                if (contador > 0) {
                    erro("Você não pode apagar esta conta porque esta conta possui " +
                         QString::number(contador) + "\rlançamentos com este centro de custo");
                    return;
                }
            } catch (const std::exception &e) {
                erro("Erro ao apagar registro: " + textoerro(e));
                return;
            }
        }
        if (gravabanco("delete from " + tabela(plano() ? Arvore::Plano : Arvore::Ccusto) +
                       " where codigo=" + codigo)) {
            aviso(QStringLiteral("Registro apagado com sucesso"));
            pesquisa();
        } else {
            erro(QStringLiteral("Erro ao apagar registro"));
        }
        return;
    }
    QDialog *editor = nullptr;
    if (plano()) {
        try {
            // a fresh editor each time: the last one may be on its way out
            delete fplanoc;
            // The delete above runs first because the old editor's destructor clears fplanoc,
            // which the new one then sets.
            auto *f = new Tfplanoc(this);
            // Set between construction and showing: the editor reads it in its first show event.
            f->insere = modo == 1;
            editor = f;
        } catch (const std::exception &) {
            erro(QStringLiteral("Erro ao tentar exibir o formulário de plano de contas!!"));
            return;
        }
    } else {
        try {
            delete fccusto;
            auto *f = new Tfccusto(this);
            f->insere = modo == 1;
            // The cost centre editor also gets the current row's position directly, besides the
            // code in retornoconsulta.
            f->geralcontapai = sequencia;
            editor = f;
        } catch (const std::exception &) {
            erro(QStringLiteral("Erro ao tentar exibir o formulário de centro de custos!"));
            return;
        }
    }
    // Must be in place before the editor shows, as Tfplanoc loads its row from it at that moment.
    retornoconsulta = codigo;
    hide();
    // The editor is not touched after this call, since it frees itself when it closes.
    mostramodal(*editor);
    show();
    // Called by hand because showEvent loads only the first time. It also empties retornoconsulta,
    // which still holds the code given to the editor.
    FormShow();
}

void Tfplanoc1::imprimeClick()
{
    // The whole tree, whatever the search
    const bool mysql = geral->tipobancodedados != 1;
    stringpesquisa =
        planocontas::stringpesquisa(plano() ? Arvore::Plano : Arvore::Ccusto, mysql, true);
    // A dataset apart from lista, so the grid keeps its rows and its search while the report
    // reads.
    Dataset impressao(&geral->conexao, QStringLiteral("impressao"));
    {
        auto aguarde = std::make_unique<Taguarde>();
        aguarde->show();
        // Painted at once, because the query that follows blocks the event loop and the window
        // would stay blank.
        aguarde->repaint();
        try {
            impressao.open(stringpesquisa + " order by sequencia");
        } catch (const std::exception &e) {
            // The wait window goes before the message, so that it does not stand over it. On
            // success the end of the block removes it.
            aguarde.reset();
            erro("Erro ao consultar: " + textoerro(e));
            return;
        }
    }
    stringpesquisa = planocontas::stringpesquisa(plano() ? Arvore::Plano : Arvore::Ccusto, mysql);
    if (impressao.isEmpty()) {
        erro(QStringLiteral("Não existem registros para que este relatório seja gerado, "
                            "verifique os parâmetros usados"));
        return;
    }
    // Read before impressorarelatorio, which may select another printer; the last line goes back
    // to this one when the answer was "SIM".
    const QString anterior = impressoraatual();
    const QString configurada = impressorarelatorio(11);
    Tftela tela;
    // 1 prints and 2 previews; another result does neither and falls through to the printer's
    // return.
    const int destino = mostramodal(tela);
    Tfrel117 listagem(
        impressao, plano() ? QStringLiteral("Plano de contas") : QStringLiteral("Centro de custos"),
        QString());
    try {
        if (destino == 1) {
            // At least one copy, so a setting of 0 still prints.
            imprimerelatorio(listagem.RLReport1, {}, false, std::max(1, geral->numcopiasimpressao));
        } else if (destino == 2) {
            listagem.RLReport1.previa(this, [](QDialog &d) { return mostramodal(d); });
        }
    } catch (const std::exception &e) {
        // Reported and not passed on, so the previous printer is still selected again after a
        // failed print.
        erro("Erro ao imprimir relatório: " + textoerro(e));
    }
    if (configurada == QLatin1String("SIM")) selecionaimpressora(anterior);
}
