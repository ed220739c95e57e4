/*
 * Builds the SQL that records stock moved between stores and later corrects it against a count.
 * script turns a transfer grid into one entry per store, each a header, its item rows and a
 * closing update. After a count, diferencas runs the query from comparacao and its list goes to
 * acerto, which writes a correcting entry in the same shape. Inserts and updates are returned as
 * text for the caller to run in list order, while the lookups read the database at once through
 * geral->conexao. The user name and date come from the shared geral object.
 */
#include "transferencia.h"

#include "core/dataset.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ugeral.h"

namespace transferencia {

Money quantidade(const QString &texto, bool *valido)
{
    // The leading 0 makes a blank cell read as "0", a valid zero, while "5" is parsed as "05".
    const std::optional<Money> m = Money::parse("0" + tirapontos(texto.trimmed()));
    // Text that fails to parse also returns Money(), so a caller that must tell a bad entry from
    // an empty one has to pass valido.
    if (valido) *valido = m.has_value();
    return m.value_or(Money());
}

int lojadalegenda(const QString &legenda)
{
    // The store number must sit in the first two characters: "3 - Centro" gives 3 and "12 -
    // Centro" gives 12. Text that doesn't start with a number gives 0.
    return legenda.left(2).trimmed().toInt();
}

QString codigoprincipal(const QString &codigo)
{
    // Runs one query per call, and script calls it for each item row it writes. A code with no row
    // in grade, or whose codigoproduto is null, blank or 0, counts as its own main code.
    Dataset d(&geral->conexao);
    d.open("select coalesce(codigoproduto,0) as codigoproduto from grade where codigo=" +
           quoted(codigo.trimmed()));
    if (!d.isEmpty()) {
        const QString p = d.fieldByName("codigoproduto").asString().trimmed();
        if (!p.isEmpty() && p != QLatin1String("0")) return p;
    }
    return codigo.trimmed();
}

namespace {

// A code as a number column takes it: digits only, else 0.
QString numerico(const QString &codigo)
{
    const QString c = codigo.trimmed();
    // The result goes into the SQL without quotes, so an empty code must become 0 or the values
    // list would have a gap between two commas.
    return sonumerico(c) && !c.isEmpty() ? c : QStringLiteral("0");
}

QString hoje()
{
    return quoted(databanco(geral->datahoje));
}

} // namespace

QString cabecalho(int numero,
                  int numeroorigem,
                  int fornecedor,
                  const QString &natureza,
                  const QString &tipo,
                  int lojaorigem,
                  int lojadestino,
                  int codloja)
{
    // Values must stay in the order of the column list. The twelve zeros fill transportadora
    // through valor_nota, then come 9 for modalidadedofrete and an empty cfop. processouestoque is
    // left out here and set by fechamento.
    return "insert into fec_entradas(numero,numeroorigem,documento,fornecedor,usuario,"
           "data_entrada,data_emissao,data_saida,natureza_operacao,tipo_entrada,transportadora,"
           "base_calculo_icms,valor_icms,base_calculo_substituicao,valor_icm_substituicao,"
           "valor_frete,valor_seguro,outras_despesas,valor_ipi,desconto,valor_dos_produtos,"
           "valor_nota,modalidadedofrete,cfop,lojaorigem,lojadestino,codloja) values(" +
           QString::number(numero) + "," + QString::number(numeroorigem) + ",0," +
           QString::number(fornecedor) + "," + quoted(geral->usua.left(15)) + "," + hoje() + "," +
           hoje() + "," + hoje() + "," + quoted(natureza) + "," + quoted(tipo) +
           ",0,0,0,0,0,0,0,0,0,0,0,0,9,''," + QString::number(lojaorigem) + "," +
           QString::number(lojadestino) + "," + QString::number(codloja) + ")";
}

QString fechamento(int numero)
{
    // Touches the header just while processouestoque is null or empty, so running it again, or on
    // an entry that already has a status, changes nothing.
    return "update fec_entradas set processouestoque=" + quoted(QStringLiteral("NAO")) +
           " where (coalesce(processouestoque,'')='') and (numero=" + QString::number(numero) + ")";
}

QStringList script(const Transferencia &t, const std::function<int()> &numero, int &numeroorigem)
{
    numeroorigem = 0;
    const QString natureza = QStringLiteral("TRANSFERENCIA ENTRE LOJAS");
    QStringList tudo;
    // one store's entry: nothing when none of its rows has a quantity
    const auto entrada = [&](bool origem, int coluna, int loja) {
        // The number is drawn before the rows are looked at, so a store with no quantities still
        // uses one up.
        const int n = numero();
        // Set before the header is built, so the origin entry points to itself and the later store
        // entries point to it.
        if (origem) numeroorigem = n;
        QStringList bloco;
        bloco << cabecalho(n, numeroorigem, t.fornecedor, natureza, QStringLiteral("TRANSFERENCIA"),
                           t.lojaorigem, origem ? t.lojaorigem : loja,
                           origem ? t.lojaorigem : loja);
        int itens = 0;
        for (const Linha &l : t.linhas) {
            if (l.codigo.trimmed().isEmpty()) continue;
            Money q;
            // The origin loses the sum of what the stores receive: quantities 3 and 2 give -5
            // here, and +3 and +2 in the two store entries.
            if (origem) {
                for (const Money &m : l.quantidades)
                    q -= m;
            } else {
                // Columns run parallel to t.lojas. A row with fewer quantities than stores yields
                // a default Money here and is skipped below.
                q = l.quantidades.value(coluna);
            }
            if (q == Money()) continue;
            bloco << "insert into entradas(numero,fornecedor,data_entrada,codigo_produto,"
                     "codigoprincipal,descricao,unidade,referencia,quantidade,usuario,cfop,"
                     "codloja) values(" +
                         QString::number(n) + "," + QString::number(t.fornecedor) + "," + hoje() +
                         "," + quoted(l.codigo.trimmed()) + "," +
                         numerico(codigoprincipal(l.codigo)) + "," +
                         quoted(l.descricao.trimmed().left(60)) + "," +
                         quoted(l.unidade.trimmed()) + "," + quoted(l.referencia.trimmed()) + "," +
                         valorsql(q) + "," + quoted(geral->usua) + ",''," +
                         QString::number(origem ? t.lojaorigem : loja) + ")";
            ++itens;
        }
        if (itens == 0) return;
        bloco << fechamento(n);
        tudo << bloco;
    };
    // The origin must go first because the other headers carry its number. With vemprodutos set
    // there is no origin entry and numeroorigem stays 0.
    if (!t.vemprodutos) entrada(true, -1, t.lojaorigem);
    for (int c = 0; c < t.lojas.size(); ++c)
        entrada(false, c, t.lojas[c]);
    return tudo;
}

QString comparacao(int conferencia, int entrada, int lojaorigem, int loja)
{
    const QString c = QString::number(conferencia);
    const QString lojas = QString::number(lojaorigem) + " as codlojaorigem," +
                          QString::number(loja) + " as codlojadestino,";
    // Each half fills one quantity column and puts 0 in the other. The union takes its column
    // names from the first select, so both halves must keep the same column order. The second half
    // filters by the entry number but still reports the count's number.
    return "SELECT " + c + " as numero," + lojas +
           "cast(max(confcega.codproduto) as varchar(20)) as codigoproduto,"
           "max(confcega.codigoprincipal) as codigoprincipal,"
           "max(confcega.descricao) as descricao,max(confcega.unidade) as unidade,"
           "sum(confcega.quantidade) as qtconfcega,0 as qtentradas," +
           quoted(QStringLiteral("CONFCEGA")) +
           " as origem from confcega where confcega.numero=" + c +
           " group by confcega.codproduto "
           "union all "
           "select  " +
           c + " as numero," + lojas +
           "max(entradas.codigo_produto) as codigoproduto,"
           "max(entradas.codigoprincipal) as codigoprincipal,"
           "max(entradas.descricao) as descricao,max(entradas.unidade) as unidade,"
           "0,sum(coalesce(entradas.quantidade,0)) as quantidade," +
           quoted(QStringLiteral("ENTRADAS")) +
           " as origem from entradas where numero=" + QString::number(entrada) +
           " group by entradas.codigo_produto";
}

QList<Diferenca> diferencas(int conferencia, int entrada, int lojaorigem, int loja)
{
    Dataset d(&geral->conexao);
    // Grouping by product folds the two halves into one row: 8 counted and 10 sent arrive as (8,0)
    // and (0,10) and leave as (8,10). A product found on one side has 0 on the other. Products
    // that match are returned too, and acerto skips them.
    d.open("select max(numero) as numero,max(codigoprincipal) as codigoprincipal,"
           "max(descricao) as descricao,max(unidade) as unidade,sum(qtconfcega) as qtconfcega,"
           "sum(qtentradas) as qtentradas,codigoproduto from (" +
           comparacao(conferencia, entrada, lojaorigem, loja) +
           ") difconfcega group by codigoproduto");
    QList<Diferenca> r;
    for (d.first(); !d.eof(); d.next()) {
        Diferenca x;
        x.codigoproduto = d.fieldByName("codigoproduto").asString().trimmed();
        x.codigoprincipal = d.fieldByName("codigoprincipal").asString().trimmed();
        x.descricao = d.fieldByName("descricao").asString();
        x.unidade = d.fieldByName("unidade").asString();
        x.contado = d.fieldByName("qtconfcega").asMoney();
        x.enviado = d.fieldByName("qtentradas").asMoney();
        r << x;
    }
    return r;
}

QStringList acerto(const QString &tipo,
                   const QList<Diferenca> &difs,
                   int numero,
                   int conferencia,
                   int fornecedor,
                   int lojaorigem,
                   int loja)
{
    const bool origem = tipo == QLatin1String("ORIGEM");
    const QString natureza = QStringLiteral("ACERTO NA CONFERÊNCIA");
    QStringList bloco;
    // The count's number goes in as numeroorigem. For ORIGEM the header's stores are swapped, so
    // the correction runs from loja back to lojaorigem.
    bloco << cabecalho(numero, conferencia, fornecedor, natureza, natureza,
                       origem ? loja : lojaorigem, origem ? lojaorigem : loja,
                       origem ? lojaorigem : loja);
    for (const Diferenca &d : difs) {
        // The two types have opposite signs. With 10 sent and 8 counted, ORIGEM gives +2, putting
        // back what did not arrive, and any other type gives -2.
        const Money q = origem ? d.enviado - d.contado : d.contado - d.enviado;
        if (q == Money()) continue;
        bloco << "insert into entradas(numero,fornecedor,data_entrada,codigo_produto,"
                 "codigoprincipal,descricao,unidade,quantidade,usuario,cfop,codloja) values(" +
                     QString::number(numero) + "," + QString::number(fornecedor) + "," + hoje() +
                     "," + quoted(d.codigoproduto) + "," + numerico(d.codigoprincipal) + "," +
                     quoted(d.descricao) + "," + quoted(d.unidade) + "," + valorsql(q) + "," +
                     quoted(geral->usua) + ",''," + QString::number(loja) + ")";
    }
    // Unlike script, the header and this update are returned even when no product differs, so the
    // list is never empty.
    bloco << fechamento(numero);
    return bloco;
}

} // namespace transferencia
