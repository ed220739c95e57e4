// The product form's look-up fields: supplier, section, group (with its fiscal defaults),
// subgroup, tax category, brand and unit, their search buttons and quick-insert labels.
#include "sqlproduto.h"
#include "uprodutos.h"

#include "ucadastros.h"

#include "core/cadastro.h"
#include "core/consultatabela.h"
#include "core/erros.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/parametros.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "core/widgets/evnumedit.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// Gives a code as plain digits for the SQL. The format matters: the default for a double has six
// significant digits, so 1234567 would come out as 1.23457e+06, while this gives 1234567.
QString numero(const TEvNumEdit *e)
{
    return QString::number(e->value().toDouble(), 'f', 0);
}

} // namespace

// The name is cleared first, so a code that is blank, zero or negative leaves no name of the
// previous supplier behind. The query brings the code first and the name second, as do those of
// section, subgroup and tax category below.
void Tfprodutos::tfornecedorExit()
{
    TEvNumEdit *e = num("tfornecedor");
    lfornecedor->clear();
    if (e->value() > Money())
        buscanoexit("select codigo,nome from forneced where codigo=" + numero(e), e, lfornecedor);
}

void Tfprodutos::tsecaoExit()
{
    TEvNumEdit *e = num("tsecao");
    lsecao->clear();
    if (e->value() > Money())
        buscanoexit("select codigo,nomedasecao from secoes where codigo=" + numero(e), e, lsecao);
}

void Tfprodutos::tsubgrupoExit()
{
    TEvNumEdit *e = num("tsubgrupo");
    nomesubgrupo->clear();
    if (e->value() > Money())
        buscanoexit("select subgrupo,nomesubgrupo from subgrupo where subgrupo=" + numero(e), e,
                    nomesubgrupo);
}

void Tfprodutos::tcatimpostoExit()
{
    TEvNumEdit *e = num("tcatimposto");
    lnomecatimposto->clear();
    if (e->value() > Money())
        buscanoexit("select codigo,nome from catimposto where codigo=" + numero(e), e,
                    lnomecatimposto);
}

// Reads the group itself instead of using the common lookup, because the whole row is needed for
// the fiscal defaults. An unknown group leaves the name blank and the fiscal fields as they were.
void Tfprodutos::tgrupoExit()
{
    TEvNumEdit *e = num("tgrupo");
    // a group typed away (0) takes its name with it; the change handler, which clears it for a
    // group the program sets, leaves a typed one to this exit
    nomegrupo->clear();
    if (e->value().isZero() || !geral) return;
    try {
        Dataset &g = geral->clientgrupos;
        g.close();
        abre(g, "select * from GRUPOS where grupo=" + numero(e));
        nomegrupo->setText(g.isEmpty() ? QString() : g.fieldByName("nome_grupo").asString());
        // Has to come before the close below: the defaults are read from this open row.
        if (!g.isEmpty()) carregadadosgrupo();
        g.close();
        // Runs after the defaults are in the fields, and also for a group that was not found, as
        // long as the form is in mode "I".
        if (movbanco == QLatin1String("I")) mudasituacao();
    } catch (const std::exception &ex) {
        erro("Erro: " + textoerro(ex));
    }
}

// Copies the group's fiscal data to the product's fields; clientgrupos must be open on the group's
// row. A filled value replaces what the field had, while a blank text or a rate of zero or less
// leaves it: a group with aliquotaicms 18 sets ticms_saida to 18, one with 0 keeps the product's
// own rate. A column the table does not have is skipped.
void Tfprodutos::carregadadosgrupo()
{
    Dataset &g = geral->clientgrupos;
    const auto texto = [&](const char *coluna, const char *controle) {
        if (!g.hasField(coluna)) return;
        const QString v = g.fieldByName(coluna).asString().trimmed();
        if (!v.isEmpty()) edit(controle)->setText(v);
    };
    const auto valor = [&](const char *coluna, const char *controle) {
        if (!g.hasField(coluna)) return;
        const Money v = g.fieldByName(coluna).asMoney();
        if (v > Money()) num(controle)->setValue(v);
    };
    texto("cfopdentroestado", "tcfop");
    texto("cfopforaestado", "tcfopforaestado");
    texto("csticms", "tsituacao_tributaria");
    valor("aliquotaicms", "ticms_saida");
    valor("aliquotacredito", "taliquotacredito");
    texto("cstpis", "tpis");
    valor("aliquotapis", "tperpis");
    texto("cstcofins", "tcofins");
    valor("aliquotacofins", "tpercofins");
    texto("cstipi", "tsituacao_tributariaipi");
    valor("aliquotaipi", "tipi");
    texto("codigoncm", "tcodigoncm");
    texto("codigocest", "tcest");
    valor("aliquotapauta", "taliquotadapauta");
    valor("aliquotamva", "tmvasubstituicao");
}

// Looks the typed text up in a register and, when found, replaces it with the stored spelling. The
// selection must end at the equals sign, as the quoted text is appended to it. Blank text passes,
// so the field may stay empty; a failed query shows its error and counts as not found.
bool Tfprodutos::verificacadastro(const char *nome,
                                  Dataset &tabela,
                                  const QString &selecao,
                                  const char *coluna)
{
    QLineEdit *e = edit(nome);
    const QString texto = e->text().trimmed();
    if (texto.isEmpty() || !geral) return true;
    try {
        tabela.close();
        abre(tabela, selecao + quoted(texto));
        const bool existe = !tabela.isEmpty();
        if (existe) e->setText(tabela.fieldByName(coluna).asString());
        tabela.close();
        return existe;
    } catch (const std::exception &ex) {
        erro("Erro: " + textoerro(ex));
    }
    return false;
}

bool Tfprodutos::verificamarca()
{
    // The test comes first because the arguments themselves reach into geral; the check for it
    // inside the called method would be too late.
    return !geral ||
           verificacadastro("tmarca", geral->climarcas,
                            QStringLiteral("select marca from MARCAS where marca="), "marca");
}

bool Tfprodutos::verificaunidade()
{
    return !geral || verificacadastro("tunidade", geral->cliunidades,
                                      QStringLiteral("select unidade from UNIDADES where unidade="),
                                      "unidade");
}

void Tfprodutos::tmarcaExit()
{
    QLineEdit *e = edit("tmarca");
    // Done before the lookup, so the search and the field both use the converted text.
    e->setText(tiraacentos(e->text()));
    if (!verificamarca()) {
        erro(QStringLiteral("Esta marca não está cadastrada, cadastramento obrigatório"));
        e->setFocus();
    }
}

void Tfprodutos::tunidadeExit()
{
    QLineEdit *e = edit("tunidade");
    e->setText(tiraacentos(e->text()));
    if (!verificaunidade()) {
        mensagem(
            QStringLiteral("Confirmação"),
            QStringLiteral("Esta unidade de medida não está cadastrada, cadastramento obrigatório"),
            QStringLiteral("AVISO"));
        e->setFocus();
    }
}

void Tfprodutos::abreunidades()
{
    // The search form gets its query and mode through these shared variables, so they are set
    // before it opens. The activation afterwards is skipped when it could not be shown.
    instrucaoconsulta = QStringLiteral("select * from UNIDADES order by unidade");
    instrucaobase = QStringLiteral("select * from UNIDADES");
    movimentacao = QStringLiteral("UNIDADES");
    try {
        mostraconsulta();
    } catch (...) {
        erro(QStringLiteral("Erro ao tentar exibir o formulário de UNIDADES!!"));
        return;
    }
    FormActivate();
}

// Opens the insert form that belongs to the clicked label, provided the user has the right paired
// with it. A label that is not in the list does nothing.
void Tfprodutos::insereregistro(QLabel *r)
{
    struct Insercao
    {
        QLabel *rotulo;
        const char *direito;
    };
    // A label added here also needs its own branch in the choice of form below, since the last
    // branch takes what is left and opens the units form.
    const Insercao lista[] = {{lblinserefornecedor, "ACESSO4"},
                              {lblinseregrupos, "ACESSO2"},
                              {lblinseresecoes, "ACESSO86"},
                              {lblinseresubgrupo, "ACESSO3"},
                              {linsereunidade, "ACESSO85"}};
    // Handled before the list, so no right is tested here for this label.
    if (r == blabelinsere) {
        blabelinsereClick();
        return;
    }
    for (const Insercao &i : lista) {
        if (i.rotulo != r) continue;
        if (!geral || !parametroligado(geral->clientparam, QLatin1String(i.direito))) {
            erro(QStringLiteral("Você não tem permissão para acessar este módulo do sistema"));
            return;
        }
        try {
            QDialog *f = nullptr;
            if (r == lblinserefornecedor)
                f = forneced ? forneced : new Tforneced(this);
            else if (r == lblinseregrupos)
                f = fgrupos ? fgrupos : new Tfgrupos(this);
            else if (r == lblinseresecoes)
                f = fsecoes ? fsecoes : new Tfsecoes(this);
            else if (r == lblinseresubgrupo)
                f = fsubgru ? fsubgru : new Tfsubgru(this);
            else
                f = funidade ? funidade : new Tfunidade(this);
            estadocampos("D", *f);
            if (f == forneced) forneced->somenteinclusao();
            mostramodal(*f);
            // The value returned by the section and subgroup forms is kept; that of the others is
            // dropped, so it is not left for a later reader of the shared variable.
            if (r != lblinseresecoes && r != lblinseresubgrupo) retornoconsulta.clear();
        } catch (const std::exception &e) {
            erro("Erro ao tentar exibir o formulário: " + textoerro(e));
        }
        return;
    }
}
