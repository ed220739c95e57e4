/*
 * Copies a query's result into memory so that a report can read it by row number and field name,
 * in any order. The constructor walks the rows once; texto and numero then find the column through
 * indice and read the stored Campo, one as display text, the other as a raw amount. The header
 * band is independent of those rows and takes its texts from dadoloja.
 */
#include "fontedataset.h"

#include "parametros.h"
#include "ugeral.h"

using namespace relatorio;

FonteDataset::FonteDataset(Dataset &dados)
    : m_campos(dados.fieldNames())
{
    if (!dados.active()) return;
    dados.fetchAll();
    for (dados.first(); !dados.eof(); dados.next()) {
        std::vector<Campo> linha;
        // Values go in the order of m_campos, so the position indice returns addresses the name
        // and the value alike.
        for (const QString &c : m_campos)
            linha.push_back(dados.fieldByName(c));
        m_linhas.push_back(std::move(linha));
    }
    dados.first();
}

int FonteDataset::indice(const QString &campo) const
{
    for (int i = 0; i < m_campos.size(); ++i)
        if (m_campos[i].compare(campo, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString FonteDataset::texto(int linha, const QString &campo) const
{
    const int i = indice(campo);
    // The bounds are tested while the numbers are still signed: cast to size_t, -1 would become a
    // huge index.
    if (i < 0 || linha < 0 || linha >= linhas()) return {};
    const Campo &c = m_linhas[size_t(linha)][size_t(i)];
    // A date with a time loses the time here: 5 March 2024 14:30 reads 05/03/2024.
    if (c.valor().typeId() == QMetaType::QDate || c.valor().typeId() == QMetaType::QDateTime)
        return c.asDate().toString(QStringLiteral("dd/MM/yyyy"));
    return c.asString();
}

std::optional<qint64> FonteDataset::numero(int linha, const QString &campo) const
{
    const int i = indice(campo);
    if (i < 0 || linha < 0 || linha >= linhas()) return std::nullopt;
    const Campo &c = m_linhas[size_t(linha)][size_t(i)];
    // A null amount counts as zero; nullopt is kept for an unknown field or a row out of range.
    if (c.isNull()) return 0;
    return c.asMoney().raw();
}

// Stacks three text rows 5 high at y 0, 5 and 10, then a rule from 15 to 17, inside the band's
// height of 18. The right-hand boxes end at x 190 like the rule: 160 + 30, 150 + 40, 110 + 80.
Banda cabecalholoja()
{
    const auto rotulo = [](const QString &nome, const QString &texto, QRectF caixa,
                           Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter) {
        Controle c;
        c.nome = nome;
        c.texto = texto;
        c.caixa = caixa;
        c.alinhamento = a;
        return c;
    };
    const auto loja = [](const QString &campo) { return dadoloja(campo); };
    Banda b;
    b.tipo = Banda::Tipo::CabecalhoPagina;
    b.altura = 18;
    Controle nome = rotulo(QStringLiteral("NOME"), loja(QStringLiteral("nome")), {0, 0, 120, 5});
    nome.fonte.setBold(true);
    nome.fonte.setPointSize(10);
    b.controles.push_back(nome);
    b.controles.push_back(rotulo(QStringLiteral("apelido"),
                                 "LJ: " + loja(QStringLiteral("apelido")), {120, 0, 40, 5}));
    Controle pagina;
    pagina.tipo = Controle::Tipo::Sistema;
    pagina.sistema = Sistema::Pagina;
    pagina.texto = QStringLiteral("Pagina:");
    pagina.caixa = {160, 0, 30, 5};
    pagina.alinhamento = Qt::AlignRight | Qt::AlignVCenter;
    b.controles.push_back(pagina);
    b.controles.push_back(
        rotulo(QStringLiteral("ENDERECO"),
               loja(QStringLiteral("endereco")) + " Nº " + loja(QStringLiteral("numero")) +
                   " Bairro: " + loja(QStringLiteral("bairro")) +
                   " UF: " + loja(QStringLiteral("uf")) + " Cep: " + loja(QStringLiteral("cep")),
               {0, 5, 150, 5}));
    // The copy carries over the system type and the right alignment.
    Controle hora = pagina;
    hora.sistema = Sistema::Hora;
    hora.texto = QStringLiteral("Hora:");
    hora.caixa = {150, 5, 40, 5};
    b.controles.push_back(hora);
    b.controles.push_back(rotulo(QStringLiteral("CIDADE"),
                                 loja(QStringLiteral("cidade")) +
                                     " Fone: " + loja(QStringLiteral("fone")) +
                                     " Fax: " + loja(QStringLiteral("fax")),
                                 {0, 10, 110, 5}));
    Controle data = pagina;
    data.sistema = Sistema::DataCompleta;
    data.texto.clear();
    data.caixa = {110, 10, 80, 5};
    b.controles.push_back(data);
    Controle regua;
    regua.tipo = Controle::Tipo::Regua;
    regua.caixa = {0, 15, 190, 2};
    b.controles.push_back(regua);
    return b;
}
