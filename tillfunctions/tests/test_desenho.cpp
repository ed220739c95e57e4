// The till's own report layouts: a text of bands and controls over the ten data sets of a
// report, made into pages by the page-report engine; a text that does not describe a report
// is refused naming its line; a new layout starts from the template with the first
// statement's columns.
#include "core/dataset.h"
#include "tillfunctions/desenho.h"

#include <gtest/gtest.h>

using namespace desenho;

namespace {

// Builds a data set in memory, one record per list. A list shorter than the fields gives an
// invalid QVariant for those it lacks.
Dataset tabela(const QStringList &campos, const std::vector<QVariantList> &linhas)
{
    Dataset d;
    d.createDataSet(campos);
    for (const QVariantList &l : linhas) {
        d.append();
        for (int i = 0; i < campos.size(); ++i)
            d.setField(campos[i], l.value(i));
        d.post();
    }
    // Hands the set over at its first record instead of the last one posted.
    d.first();
    return d;
}

} // namespace

// Takes a layout from text to printed page: monta builds the report from the text and the sets, a
// label is changed by name, and pagina fills in the data.
TEST(Desenho, ALayoutPrintsItsDataSets)
{
    Dataset vendas =
        tabela({"CODIGO", "NOME", "VALOR"}, {{901, "ANA", "10.5"}, {902, "JOÃO", "20"}});
    Dataset totais = tabela({"TOTAL"}, {{"30.5"}});
    // The list has an entry for every set name, with a null pointer where there is no data. Only
    // addresses are stored, so vendas and totais must outlive their use by the report.
    std::vector<Conjunto> conjuntos;
    for (const QString &n : nomesconjuntos())
        conjuntos.push_back({n, nullptr});
    conjuntos[0].dados = &vendas;
    conjuntos[1].dados = &totais;
    // Covers the quoting rules: a # opens a comment outside quotes but is plain text inside them,
    // and a doubled quote inside quotes prints as one. The literal itself ends at the first
    // closing parenthesis followed by a quote, so the layout must not contain that pair.
    const QString texto = QString::fromUtf8(R"(# vendas do dia
relatorio titulo="Vendas" papel=A4 orientacao=paisagem margens=8
faixa cabecalhopagina altura=10
  rotulo nome=nomecabecalho x=0 y=0 largura=100 altura=6 fonte=12 negrito texto="LOJA"
  sistema tipo=pagina x=150 y=0 largura=40 texto="Página: " alinhamento=direita
faixa detalhe altura=5
  campo x=0 y=0 largura=20 campo=CODIGO
  campo x=20 y=0 largura=60 campo=NOME
  campo x=80 y=0 largura=30 campo=VALOR mascara="##,##0.00" alinhamento=direita
faixa resumo altura=12
  resultado x=0 y=0 largura=60 campo=VALOR texto="Soma: " mascara="##,##0.00"
  resultado agregado=conta x=0 y=5 largura=60 texto="Linhas: "
  campo x=60 y=0 largura=40 campo=dbrelatoriosgerais2.TOTAL mascara="##,##0.00"
  rotulo x=0 y=10 largura=80 texto="""aspas"" e # dentro"
)");
    relatorio::Relatorio r = monta(texto, conjuntos);
    EXPECT_EQ(r.titulo, "Vendas");
    EXPECT_EQ(r.orientacao, QPageLayout::Landscape);
    // Changed after monta and before pagina, so the page must show this text and not the layout's
    // "LOJA".
    r.controle(QStringLiteral("nomecabecalho"))->texto = QStringLiteral("LOJA DEMONSTRACAO");
    const QStringList t = r.pagina().front().textos();
    // A resultado without agregado sums, 10.5 + 20 = 30,50, and agregado=conta counts the 2
    // records. The bare 30,50 comes from the second set, named in the field's prefix. The masks
    // are written with a decimal point but print a comma.
    for (const char *esperado :
         {"LOJA DEMONSTRACAO", "Página: 1", "901", "ANA", "10,50", "JOÃO", "20,00", "Soma: 30,50",
          "Linhas: 2", "30,50", "\"aspas\" e # dentro"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(esperado)))
            << esperado << " in " << t.join('|').toStdString();
}

// No set has data here, so the refusals come from the text alone. Lines are counted from 1, and an
// unknown option is quoted in lower case: papel=A9 is reported as a9.
TEST(Desenho, ATextThatIsNoReportNamesItsLine)
{
    std::vector<Conjunto> conjuntos;
    for (const QString &n : nomesconjuntos())
        conjuntos.push_back({n, nullptr});
    const struct
    {
        const char *texto;
        const char *motivo;
    } casos[] = {
        {"", "o desenho não tem faixas"},
        {"# só um comentário", "o desenho não tem faixas"},
        {"campo campo=X", "linha 1: campo fora de uma faixa"},
        {"faixa detalhe\nquadro x=1", "linha 2: \"quadro\" não é uma faixa nem um controle"},
        {"faixa rodape", "linha 1: \"rodape\" não serve para faixa"},
        {"faixa detalhe altura=abc", "linha 1: altura não é um número: abc"},
        {"faixa detalhe\n  rotulo cor=azul", "linha 2: \"cor\" não é um atributo de rotulo"},
        {"faixa detalhe\n  rotulo texto=\"sem fim", "linha 2: aspas sem fim"},
        {"faixa detalhe\n  campo campo=dbrelatoriosgerais11.X",
         "linha 2: dbrelatoriosgerais11 não é um conjunto de dados do relatório"},
        {"faixa detalhe\n  campo x=0", "linha 2: campo sem campo="},
        {"faixa cabecalhogrupo", "linha 1: uma faixa de grupo diz o campo do grupo (grupo=)"},
        {"faixa detalhe\nrelatorio titulo=x",
         "linha 2: \"relatorio\" vem uma vez, antes das faixas"},
        {"relatorio papel=A9\nfaixa detalhe", "linha 1: papel=a9 não é uma opção de relatorio"},
    };
    for (const auto &c : casos) {
        try {
            monta(QString::fromUtf8(c.texto), conjuntos);
            // Reached only when monta accepts the text. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << "accepted: " << c.texto;
        } catch (const ErroDesenho &e) {
            EXPECT_EQ(e.motivo(), QString::fromUtf8(c.motivo)) << c.texto;
        }
    }
}

TEST(Desenho, ANewLayoutStartsFromTheTemplateWithTheColumns)
{
    Dataset vendas = tabela({"CODIGO", "NOME"}, {{901, "ANA"}});
    const QString texto = modelo(vendas);
    EXPECT_FALSE(texto.contains("@colunas"));
    // Two columns share the width equally, 95.0 each, so the second one starts at x=95.0. The
    // column name serves both as the title's text and as the field to print.
    EXPECT_TRUE(texto.contains("rotulo x=0.0 y=0 largura=95.0 altura=5 negrito texto=\"CODIGO\""));
    EXPECT_TRUE(texto.contains("campo x=95.0 y=0 largura=95.0 altura=5 campo=\"NOME\""));
    std::vector<Conjunto> conjuntos;
    for (const QString &n : nomesconjuntos())
        conjuntos.push_back({n, nullptr});
    conjuntos[0].dados = &vendas;
    relatorio::Relatorio r = monta(texto, conjuntos);
    // The template has to keep a control of this name, since the heading is filled in through it,
    // as in the first test.
    EXPECT_NE(r.controle(QStringLiteral("nomecabecalho")), nullptr);
    const relatorio::Pagina pagina = r.pagina().front();
    const QStringList t = pagina.textos();
    EXPECT_TRUE(t.contains("901"));
    EXPECT_TRUE(t.contains("Registros: 1"));
    // Side by side, the generated columns must not cover one another or anything else on the page.
    EXPECT_EQ(pagina.sobreposicoes(), QStringList());
}
