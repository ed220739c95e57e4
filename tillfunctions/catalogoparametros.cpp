/*
 * Parses the settings catalogue, a tab-separated resource built into the program, and gives the
 * page captions that go with it. The first request for the catalogue reads the whole resource;
 * later ones get the same list by reference, in the order of its lines.
 */
#include "catalogoparametros.h"

#include <QFile>
#include <stdexcept>

const QStringList &paginasparametros()
{
    static const QStringList p = {"Parâmetros",
                                  "Acessibilidade",
                                  "Relatórios",
                                  "Especiais",
                                  "Impressoras/Leitores/Gavetas",
                                  "Outros parâmetros",
                                  "Mesas",
                                  "Frente de Caixa",
                                  "Nota fiscal",
                                  "TEF",
                                  "Boleto",
                                  "Catraca",
                                  "Plataformas integradas"};
    return p;
}

namespace {

std::vector<ItemParametro> le()
{
    QFile f(QStringLiteral(":/tillfunctions/parametros/catalogo.tsv"));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("catálogo de parâmetros ausente do programa");
    std::vector<ItemParametro> itens;
    static const QStringList tipos = {"check", "texto", "numero", "lista", "cor"};
    for (const QString &linha : QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)) {
        if (linha.startsWith('#')) continue;
        const QStringList c = linha.split('\t');
        // An empty column still needs its tab: split keeps empty columns, so a line always carries
        // nine tabs.
        if (c.size() != 10) throw std::runtime_error("linha inválida no catálogo de parâmetros");
        ItemParametro i;
        i.pagina = c[0].toInt();
        i.tabela = c[1];
        i.coluna = c[2];
        i.legenda = c[3];
        // The words in tipos follow the order of the enum, so the index is the type: "lista" is 3,
        // Tipo::Lista. An unknown word gives -1, raised to 0, a check box.
        i.tipo = ItemParametro::Tipo(qMax(0, tipos.indexOf(c[4])));
        if (i.tipo == ItemParametro::Tipo::Lista && !c[5].isEmpty()) i.valores = c[5].split('|');
        i.digitavel = c[6] == QLatin1String("S");
        i.verdadeiro = c[7];
        i.grupo = c[8];
        i.regra = c[9];
        itens.push_back(std::move(i));
    }
    return itens;
}

} // namespace

const std::vector<ItemParametro> &catalogoparametros()
{
    // If le throws, the static stays uninitialised and the next call reads the resource again.
    static const std::vector<ItemParametro> itens = le();
    return itens;
}
