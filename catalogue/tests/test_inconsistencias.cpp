/*
 * Checks the rules that list what is missing or contradictory in a product's tax data. Each case
 * starts from a consistent record, changes a few fields and compares the whole text returned, so
 * an extra line or a changed order fails as well. The report's header and the CFOP mask are
 * checked apart.
 */
#include "inconsistencias.h"

#include <gtest/gtest.h>

namespace {

// A record that breaks no rule: taxed at 18, with PIS and COFINS situations and rates filled in. A
// case therefore gets only the lines its own change causes.
DadosFiscais completo()
{
    DadosFiscais d;
    d.crt = "3";
    d.ncm = "10063021";
    d.pis = "01";
    d.cofins = "01";
    d.perpis = Money::fromText("1,65");
    d.percofins = Money::fromText("7,6");
    d.cfop = "5.102";
    d.cst = "000";
    d.icms = Money(18);
    return d;
}

} // namespace

TEST(Inconsistencias, EachRuleGivesItsLineInOrder)
{
    struct Caso
    {
        const char *nome;
        std::function<void(DadosFiscais &)> muda;
        // Each line expected ends in a carriage return, the last one included; a consistent record
        // gives an empty text.
        QString linhas;
    };
    const std::vector<Caso> casos = {
        {"consistent", [](DadosFiscais &) {}, ""},
        {"no NCM, simplified regime only gets that line",
         [](DadosFiscais &d) {
             // The empty CFOP and PIS would add lines under regime 3; under regime 1 only the
             // blank NCM is reported.
             d.crt = "1";
             d.ncm = " ";
             d.cfop = " .   ";
             d.pis.clear();
         },
         "* Código de NCM não pode ser em branco\r"},
        {"070 without rate nor reduction",
         [](DadosFiscais &d) {
             // The reduction is already zero in the base record, so clearing the rate is enough to
             // get both lines.
             d.cst = "070";
             d.icms = Money();
         },
         "* Falta aliquota de ICMS\r* Falta o percentual de redução de Base de cálculo\r"},
        {"empty CFOP mask", [](DadosFiscais &d) { d.cfop = " .   "; }, "* Falta o cfop\r"},
        {"PIS 49 with no rate is fine",
         [](DadosFiscais &d) {
             d.pis = "49";
             d.perpis = Money();
         },
         ""},
        {"PIS and COFINS rates and situations",
         [](DadosFiscais &d) {
             d.perpis = Money();
             d.cofins.clear();
         },
         "* Falta a alíquota do PIS\r* Falta o COFINS\r"},
        {"exempt with a rate, and a reduction it may not have",
         [](DadosFiscais &d) {
             // The rate of 18 left from the base record causes the first line, the reduction of 10
             // the second.
             d.cst = "040";
             d.reducao = Money(10);
         },
         "* Produto não pode ter alíquota ICMS para esta situação tributária\r"
         "* Remova a redução da base de cálculo para esta situação tributária\r"},
        {"820 keeps its reduction",
         [](DadosFiscais &d) {
             d.cst = "820";
             d.reducao = Money(10);
         },
         ""},
        {"ST CFOP without MVA",
         [](DadosFiscais &d) {
             // The base record sets no MVA, so marking the CFOP as substitution is what brings the
             // line out.
             d.cst = "010";
             d.cfopsubstituicao = true;
         },
         "* Falta o MVA da substituição Tributária\r"},
        {"ST CFOP with modality 1 needs no MVA",
         [](DadosFiscais &d) {
             d.cst = "010";
             d.cfopsubstituicao = true;
             d.modalidade = "1";
         },
         ""},
        {"ICMS and ISS", [](DadosFiscais &d) { d.iss = Money(5); },
         "* Produto não pode ter ICMS e ISS juntos\r"},
    };
    for (const Caso &c : casos) {
        DadosFiscais d = completo();
        c.muda(d);
        EXPECT_EQ(linhasinconsistencia(d), c.linhas) << c.nome;
    }
}

TEST(Inconsistencias, HeaderOutsideTheSimplifiedRegimeOnly)
{
    // The spaces round the regime are ignored: " 1 " still counts as 1 and gets no header.
    EXPECT_EQ(cabecalhoinconsistencia(" 1 "), QString());
    EXPECT_EQ(cabecalhoinconsistencia("3"),
              QStringLiteral("Relatório de inconsistências para geração da NF-e\r") +
                  QString(49, u'=') + "\r  \r");
    EXPECT_EQ(cfopnormalizado("5405"), "5.405");
}
