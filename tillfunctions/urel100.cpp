/*
 * Builds the layout of the cash entries report in the constructor; nothing is printed here. The
 * dataset becomes the data source, and the bands name its fields by text, so the query has to
 * deliver those names. The shop header, column headings, a two-line detail, a summary and the page
 * footer are added in turn. They share one grid 190 wide, so a column moved in one band has to
 * move in the others.
 */
#include "urel100.h"

#include "core/fontedataset.h"

using namespace relatorio;

namespace {

// Two decimals and at least one digit before them, so a zero amount still prints as a number.
const QString mascara = QStringLiteral("##,##0.00");
constexpr Qt::Alignment direita = Qt::AlignRight | Qt::AlignVCenter;

// The text also serves as the control's name; a label that needs another name has it changed
// afterwards, as the main heading does.
Controle
rotulo(const QString &texto, QRectF caixa, Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter)
{
    Controle c;
    c.nome = texto;
    c.texto = texto;
    c.caixa = caixa;
    c.alinhamento = a;
    return c;
}

Controle campo(const QString &nome, QRectF caixa, const QString &m = {})
{
    Controle c;
    c.tipo = Controle::Tipo::Campo;
    c.nome = nome;
    c.campo = nome;
    c.caixa = caixa;
    c.mascara = m;
    // A mask marks an amount, so it also aligns the column to the right. Without one the control
    // keeps its default alignment.
    if (!m.isEmpty()) c.alinhamento = direita;
    return c;
}

// The five amount columns of the second line.
const char *const valores[] = {"coleta", "fundodecaixa", "contasrecebidas", "pagamentos",
                               "sangria"};

} // namespace

Tfrel100::Tfrel100(Dataset &lancamentos,
                   const QString &loja,
                   const QString &titulo,
                   const QString &titulo1,
                   const QString &titulo2)
{
    RLReport1.titulo = QStringLiteral("Relatório Mórzan");
    RLReport1.dados = std::make_shared<FonteDataset>(lancamentos);
    RLReport1.bandas.push_back(cabecalholoja());
    Banda cab;
    cab.tipo = Banda::Tipo::CabecalhoColuna;
    cab.altura = 37;
    Controle cabecalho =
        rotulo(QStringLiteral("LANÇAMENTOS NO CAIXA"), {0, 0, 190, 6}, Qt::AlignCenter);
    cabecalho.nome = QStringLiteral("cabecalho");
    cabecalho.fonte.setPointSize(12);
    cabecalho.fonte.setBold(true);
    // The band takes a copy, so the name and font have to be set before this line.
    cab.controles.push_back(cabecalho);
    double y = 6;
    // Each line takes 5 whether or not its text is empty, so the labels below can keep fixed
    // places.
    for (const QString &t : {titulo, titulo1, titulo2, loja}) {
        cab.controles.push_back(rotulo(t, {0, y, 190, 5}));
        y += 5;
    }
    const struct
    {
        const char *texto;
        double x, l;
    } cabecalhos[] = {{"COD", 0, 15},       {"Data", 15, 20},
                      {"Hora", 35, 15},     {"Forma de Pagto", 50, 40},
                      {"Operador", 90, 35}, {"Histórico", 125, 65}};
    // fromUtf8 because a heading such as "Histórico" has an accent.
    for (const auto &c : cabecalhos)
        cab.controles.push_back(rotulo(QString::fromUtf8(c.texto), {c.x, 27, c.l, 5}));
    const char *const segunda[] = {"Vr.Coletado", "F.Caixa/Supr", "C.Recebidas", "Pagamentos",
                                   "Sangrias"};
    // Columns start at 40 and are 30 wide: i = 0 stands at 40, i = 4 at 160 and ends at 190.
    // segunda must keep the order of valores, as the same i places both.
    for (int i = 0; i < 5; ++i)
        cab.controles.push_back(
            rotulo(QString::fromUtf8(segunda[i]), {40.0 + i * 30, 32, 30, 5}, direita));
    RLReport1.bandas.push_back(cab);

    Banda detalhe;
    detalhe.tipo = Banda::Tipo::Detalhe;
    detalhe.altura = 10;
    detalhe.controles.push_back(campo(QStringLiteral("CODIGO"), {0, 0, 15, 5}));
    detalhe.controles.push_back(campo(QStringLiteral("DATA"), {15, 0, 20, 5}));
    detalhe.controles.push_back(campo(QStringLiteral("Hora"), {35, 0, 15, 5}));
    // The code (8) and the name (32) of the payment form share the 40 of the single heading "Forma
    // de Pagto".
    detalhe.controles.push_back(campo(QStringLiteral("FORMAPAGTO"), {50, 0, 8, 5}));
    detalhe.controles.push_back(campo(QStringLiteral("NOMEFORMA"), {58, 0, 32, 5}));
    detalhe.controles.push_back(campo(QStringLiteral("OPERADOR"), {90, 0, 35, 5}));
    detalhe.controles.push_back(campo(QStringLiteral("HISTORICO"), {125, 0, 65, 5}));
    // Second line of the record, 5 below the first, at the same x as its headings.
    for (int i = 0; i < 5; ++i)
        detalhe.controles.push_back(
            campo(QString::fromLatin1(valores[i]), {40.0 + i * 30, 5, 30, 5}, mascara));
    RLReport1.bandas.push_back(detalhe);

    Banda resumo;
    resumo.tipo = Banda::Tipo::Resumo;
    resumo.altura = 8;
    Controle regua;
    regua.tipo = Controle::Tipo::Regua;
    regua.caixa = {0, 0, 190, 2};
    resumo.controles.push_back(regua);
    resumo.controles.push_back(rotulo(QStringLiteral("Geral:"), {0, 2, 15, 5}));
    Controle conta;
    conta.tipo = Controle::Tipo::Resultado;
    conta.nome = QStringLiteral("quantidade");
    // Counts records, so unlike the totals below it names no field.
    conta.agregado = Agregado::Conta;
    conta.caixa = {15, 2, 10, 5};
    conta.alinhamento = direita;
    resumo.controles.push_back(conta);
    resumo.controles.push_back(rotulo(QStringLiteral("Lançtos"), {26, 2, 14, 5}));
    // One result per amount column, at the x of the detail so that it stands under its figures.
    // The name is the field with "soma" in front, such as "somacoleta".
    for (int i = 0; i < 5; ++i) {
        Controle s;
        s.tipo = Controle::Tipo::Resultado;
        s.nome = QStringLiteral("soma") + QString::fromLatin1(valores[i]);
        s.campo = QString::fromLatin1(valores[i]);
        s.mascara = mascara;
        s.caixa = {40.0 + i * 30, 2, 30, 5};
        s.alinhamento = direita;
        resumo.controles.push_back(s);
    }
    RLReport1.bandas.push_back(resumo);

    Banda rodape;
    rodape.tipo = Banda::Tipo::RodapePagina;
    rodape.altura = 5;
    rodape.controles.push_back(
        rotulo(QStringLiteral("Balcora - lançamentos no caixa"), {0, 0, 190, 5}, Qt::AlignCenter));
    RLReport1.bandas.push_back(rodape);
}
