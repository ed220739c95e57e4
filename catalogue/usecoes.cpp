/*
 * Keeps the rows of the secoes table: browsing, entry, save, deletion and two lookups, one for a
 * section and one for its operator. Both lookups hand their choice over in retornoconsulta and are
 * told apart by movimentacao, which FormActivate reads to fill either the whole form or just the
 * operator's edit and name. The list is geral->clisecoes, opened by the constructor and closed by
 * the destructor, while operators are read through the shared geral->clientvendedor. Leaving the
 * address edit saves the record, so an entry can end without the save button.
 */
#include "usecoes.h"

#include "core/cadastro.h"
#include "core/erros.h"
#include "core/mensagens.h"
#include "core/rotinas.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "core/widgets/speedbutton.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

Tfsecoes *fsecoes = nullptr;

// The base receives the address of fsecoes as that of a TfAuxiliar pointer, with no pointer
// adjustment, so TfAuxiliar has to remain the first base of this class.
Tfsecoes::Tfsecoes(QWidget *parent)
    : TfAuxiliar(parent, QStringLiteral("Seçoes"), reinterpret_cast<TfAuxiliar **>(&fsecoes))
{
    setWindowTitle(QStringLiteral("Seções"));
    m_recusasimples = true;
    campo("tcodigo", QStringLiteral("Código:"), 5, false)->setReadOnly(true);
    campo("tnomedasecao", QStringLiteral("Nome da Seção:"), 50, true);
    QLineEdit *tendereco = campo("tendereco", QStringLiteral("Endereço:"), 50, true);
    QLineEdit *toperador = campo("toperadorencarregado", QStringLiteral("Encarregado:"), 6, false);
    auto *linha = new QWidget(m_campos);
    auto *hl = new QHBoxLayout(linha);
    hl->setContentsMargins(0, 0, 0, 0);
    auto *bbusca = new TSpeedButton(QStringLiteral("..."), linha);
    bbusca->setObjectName("bbuscaoperador");
    nomevendedor = new QLabel(linha);
    nomevendedor->setObjectName("nomevendedor");
    hl->addWidget(bbusca);
    hl->addWidget(nomevendedor);
    static_cast<QFormLayout *>(m_campos->layout())->addRow(QString(), linha);
    termina();
    connect(bbusca, &QPushButton::clicked, this, [this] { consultaoperador(); });
    // editingFinished also comes on Enter, with the focus still in the edit, and can come while
    // the form is being hidden; the two tests leave those cases out of the save.
    connect(tendereco, &QLineEdit::editingFinished, this, [this, tendereco] {
        if (isVisible() && !tendereco->hasFocus()) bsalvarClick();
    });
    // Runs for typed text and for setText from code alike. The old name goes first, so an empty,
    // zero or non-numeric code leaves the label blank; a positive one is looked up at once.
    connect(toperador, &QLineEdit::textChanged, this, [this](const QString &t) {
        nomevendedor->clear();
        if (t.trimmed().toInt() > 0) toperadorencarregadoExit();
    });
    try {
        if (geral) geral->clisecoes.open("select * from secoes order by codigo");
    } catch (const std::exception &e) {
        erro("Erro ao criar formulário: " + textoerro(e));
    }
}

Tfsecoes::~Tfsecoes()
{
    if (geral) geral->clisecoes.close();
}

void Tfsecoes::showEvent(QShowEvent *e)
{
    // A result left from before the form was shown must not be taken by FormActivate as a choice
    // made here.
    retornoconsulta.clear();
    TfAuxiliar::showEvent(e);
}

void Tfsecoes::keyReleaseEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F3 && edit("toperadorencarregado")->hasFocus()) {
        consultaoperador();
        return;
    }
    TfAuxiliar::keyReleaseEvent(e);
}

// Reads the seller by code and writes the name beside the edit. toInt turns text such as "12a"
// into 0, which ends here without a query, so only a number reaches the SQL. When no row matches,
// the label is not touched: the edit's textChanged handler has already emptied it.
void Tfsecoes::toperadorencarregadoExit()
{
    const int codigo = edit("toperadorencarregado")->text().trimmed().toInt();
    if (codigo <= 0 || !geral) return;
    Dataset &v = geral->clientvendedor;
    try {
        v.close();
        v.open("select * from vendedor where codigo=" + QString::number(codigo));
        if (v.isEmpty())
            aviso(QStringLiteral("Vendedor/operador não encontrado"));
        else
            nomevendedor->setText(v.fieldByName("nome").asString());
    } catch (const std::exception &e) {
        erro(textoerro(e));
    }
}

void Tfsecoes::FormActivate()
{
    if (!pegaresultado(QStringLiteral("SECOES"))) return;
    if (!geral) return;
    nomevendedor->clear();
    // The result of consultaoperador: only the operator's edit and name are written from it.
    if (!retornoconsulta.trimmed().isEmpty() && movimentacao == "VENDEDOR") {
        estadocampos("H", *this);
        Dataset &v = geral->clientvendedor;
        try {
            v.close();
            v.open("select * from vendedor where codigo=" +
                   QString::number(retornoconsulta.trimmed().toInt()));
            QLineEdit *op = edit("toperadorencarregado");
            // Without the blocker, setText would fire textChanged, which empties the label and
            // closes and reopens this same dataset to look the operator up a second time.
            const QSignalBlocker bloqueio(op);
            op->setText(v.isEmpty() ? QString() : v.fieldByName("codigo").asString());
            nomevendedor->setText(v.isEmpty() ? QString() : v.fieldByName("nome").asString());
        } catch (const std::exception &e) {
            erro(textoerro(e));
        }
        // A single blank is empty after trimmed(), so the test below returns and an operator's
        // code is not used as a section's.
        retornoconsulta = QStringLiteral(" ");
        edit("tcodigo")->setEnabled(false);
        edit("toperadorencarregado")->setFocus();
    }
    if (retornoconsulta.trimmed().isEmpty() || movimentacao != "SECOES") return;
    mostranavegacao();
    resultadoconsulta(geral->clisecoes, QStringLiteral("secoes"), QStringLiteral("codigo"), false,
                      *this, filtroconsulta, retornoconsulta.trimmed());
    edit("tcodigo")->setEnabled(false);
    carregacampos(geral->clisecoes, *this);
    // Cleared only now, since resultadoconsulta needed it; once empty, it cannot make a later
    // activation load the row again over the edits.
    retornoconsulta.clear();
    edit("tnomedasecao")->setFocus();
}

void Tfsecoes::binserirClick()
{
    iniciainclusao(QStringLiteral("GEN_SECOES_ID"), edit("tnomedasecao"));
}

void Tfsecoes::bsalvarClick()
{
    // This goes before the line that disables tcodigo, because the code the row is written under
    // has to end up locked.
    estadocampos("H", *this);
    edit("tcodigo")->setEnabled(false);
    if (gravaregistro(QStringLiteral("secoes"), *this, QStringLiteral("codigo"), false, false, true,
                      QString(), false, true, edit("tcodigo")->text())) {
        edit("tnomedasecao")->setFocus();
        movimentacao = QStringLiteral(" ");
        movbanco.clear();
    }
}

void Tfsecoes::bexcluirClick()
{
    // Empty or non-numeric text converts to 0 too, so a form with no record loaded stops here.
    if (edit("tcodigo")->text().toInt() == 0) {
        mensagem(QString(),
                 QStringLiteral("Código inválido, favor selecionar um registro para exclusão"),
                 QString());
        return;
    }
    if (!apagaregistro(QStringLiteral("secoes"), QStringLiteral("codigo"), edit("tcodigo")->text(),
                       true))
        return;
    aposexclusao(geral->clisecoes);
}

void Tfsecoes::navega(int movimento)
{
    // The name is not a column of secoes: it is emptied before the move and filled by the operator
    // edit's textChanged when that text changes.
    nomevendedor->clear();
    atualizaform(geral->clisecoes, *this, movimento);
}

void Tfsecoes::consulta()
{
    // Set before the lookup opens, because FormActivate loads a section only under this value.
    movimentacao = QStringLiteral("SECOES");
    abreconsulta(QStringLiteral("select * from SECOES order by nomedasecao"),
                 QStringLiteral("select * from SECOES"), QStringLiteral("SECOES"),
                 QStringLiteral("Consulta seções cadastrados"));
    tomaresultado();
}

void Tfsecoes::consultaoperador()
{
    movimentacao = QStringLiteral("VENDEDOR");
    instrucaoconsulta = QStringLiteral("select CODIGO,NOME from VENDEDOR ORDER BY NOME");
    instrucaobase = QStringLiteral("select CODIGO,NOME from VENDEDOR");
    try {
        mostraconsulta();
    } catch (...) {
        mensagem(QString(), QStringLiteral("Erro ao tentar exibir o formulário de Categorias!!"),
                 QString());
        return;
    }
    tomaresultado();
}
