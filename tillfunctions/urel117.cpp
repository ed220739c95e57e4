/*
 * Builds the printed listing of an account tree in its constructor: the store's header band, a
 * heading band and one detail band, all copied into RLReport1. The column titles and the detail
 * fields are made from the same table of columns, so the two stay lined up. The rows come from the
 * dataset through a FonteDataset, and a callback sets the weight of the detail line as the report
 * moves from record to record.
 */
#include "urel117.h"

#include "core/fontedataset.h"

#include "core/dataset.h"

using namespace relatorio;

namespace {

Controle rotulo(const QString &texto,
                QRectF caixa,
                bool negrito = false,
                Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter)
{
    Controle c;
    c.texto = texto;
    c.caixa = caixa;
    c.fonte.setBold(negrito);
    c.alinhamento = a;
    return c;
}

Controle regua(double y)
{
    Controle c;
    c.tipo = Controle::Tipo::Regua;
    c.caixa = {0, y, 190, 1};
    return c;
}

// The columns of the listing: field, title and place.
struct Coluna
{
    const char *campo;
    const char *titulo;
    double x, largura;
};
// The places run on without a gap and fill the 190 used by the rules and headings: 0+15, 15+20,
// 35+105, 140+25, 165+10, 175+15 = 190. Widening one column means moving those after it.
const Coluna colunas[] = {{"CODIGO", "Código", 0, 15},         {"SEQUENCIA", "Sequência", 15, 20},
                          {"DESCRICAO", "Descrição", 35, 105}, {"TIPO", "Tipo", 140, 25},
                          {"CATEGORIA", "Cat", 165, 10},       {"ATIVO", "Ativo", 175, 15}};

} // namespace

Tfrel117::Tfrel117(Dataset &dados, const QString &cabecalho, const QString &titulo)
{
    RLReport1.titulo = QStringLiteral("Relatório Duvel");
    RLReport1.bandas.push_back(cabecalholoja());

    Banda segundo;
    segundo.tipo = Banda::Tipo::CabecalhoColuna;
    segundo.altura = 19;
    segundo.controles.push_back(rotulo(cabecalho, {0, 0, 190, 5}, true, Qt::AlignCenter));
    segundo.controles.push_back(rotulo(titulo, {0, 5, 190, 5}, false, Qt::AlignCenter));
    segundo.controles.push_back(regua(11));
    for (const Coluna &c : colunas)
        segundo.controles.push_back(
            rotulo(QString::fromUtf8(c.titulo), {c.x, 12.5, c.largura, 4.5}, true));
    segundo.controles.push_back(regua(17.5));
    RLReport1.bandas.push_back(segundo);

    Banda detalhe;
    detalhe.tipo = Banda::Tipo::Detalhe;
    detalhe.altura = 4.5;
    for (const Coluna &c : colunas) {
        Controle campo = rotulo({}, {c.x, 0, c.largura, 4.5});
        campo.tipo = Controle::Tipo::Campo;
        campo.nome = QString::fromLatin1(c.campo);
        campo.campo = campo.nome;
        detalhe.controles.push_back(campo);
    }
    RLReport1.bandas.push_back(detalhe);

    auto fonte = std::make_shared<FonteDataset>(dados);
    RLReport1.dados = fonte;
    // a synthetic account's line in bold
    RLReport1.porregistro = [this, fonte](int linha) {
        // The weight is set both ways for each record, since the same detail controls serve all
        // the lines: without the reset to plain, the accounts after a bold line would stay bold.
        const bool sintetica = fonte->texto(linha, QStringLiteral("categoria")).trimmed() == "S";
        for (Banda &b : RLReport1.bandas)
            if (b.tipo == Banda::Tipo::Detalhe)
                for (Controle &c : b.controles)
                    c.fonte.setBold(sintetica);
    };
}
