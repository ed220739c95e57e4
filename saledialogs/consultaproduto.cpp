/*
 * Builds the SQL of the product lookup and prepares what its detail panel shows. montainstrucoes
 * gives the base statements; montapesquisaproduto puts a join, a where clause and an order after
 * the `inst2` it receives, and contagemproduto turns such a statement into a row count. For the
 * chosen product, the reservation statements supply the figures that calculadetalhe takes off the
 * stock, and carregafoto finds the picture on disk or downloads it. The statement builders only
 * return text and run nothing, so their pieces must keep matching blanks, table names and column
 * order.
 */
#include "consultaproduto.h"

#include "core/esperapar.h"
#include "core/paths.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "platform/http/clientehttp.h"

#include <QDir>
#include <QFile>

#include <QApplication>
#include <QRegularExpression>
#include <algorithm>
#include <memory>

namespace {

// The price column: the table's price where it has one, else the product's own.
QString preco(bool firebird)
{
    // A table price of 0, or no row in OUTROSP (null is not <>0), falls through to the product's
    // price, and a null there becomes 0. With table price 0 and product price 12.50 the column
    // gives 12.50. Firebird spells the conditional iif, the other database if.
    return firebird ? QStringLiteral(
                          "coalesce(iif(OUTROSP.prvenda<>0,OUTROSP.prvenda,PRODUTOS.prvenda),0) "
                          "as prvenda,")
                    : QStringLiteral(
                          "coalesce(if(OUTROSP.prvenda<>0,OUTROSP.prvenda,PRODUTOS.prvenda),0) "
                          "as prvenda,");
}

// The pieces of the two statements, by the number the lookup's design gives them.
struct Partes
{
    QString s; // the store code

    QString item1() const
    {
        return QStringLiteral(
            "select PRODUTOS.DESCRICAO,PRODUTOS.MARCA,PRODUTOS.unidade,produtos.data_validade,"
            "produtos.fichatecnica,PRODUTOS.codigo as codigo,PRODUTOS.codigobalanca,"
            "produtos.codigoncm,codigocontaanalitica,coalesce(produtos.prcusto,0) as prcusto,");
    }
    QString item3(const QString &maximo, bool aplicacao) const
    {
        // The aggregate keeps the subselect to a single value even when a store has several stock
        // rows; `maximo` is only the spelling of max. A stock row without a store counts as store
        // 1. APLICACAO comes either from here or from item7, so a statement passes true to just
        // one of them.
        return "coalesce((select " + maximo +
               "(ESTOQUE) from ESTOQUE where codigo=PRODUTOS.codigo and coalesce(codloja,1)=" + s +
               "),0) as ESTOQUE," + (aplicacao ? QStringLiteral("PRODUTOS.APLICACAO,") : QString());
    }
    QString itens4a6() const
    {
        // Orders are summed for this store, while ESTOQUEoutras takes the stores other than this
        // one. No order gives quantity 0 but leaves the arrival date null.
        return "coalesce((select sum(quantidade) from PEDIDOS where "
               "codigoprincipal=PRODUTOS.codigo and coalesce(codloja,1)=" +
               s +
               "),0) as QTPEDIDA,"
               "(select max(previsao_de_chegada) from PEDIDOS where "
               "codigoprincipal=PRODUTOS.codigo and coalesce(codloja,1)=" +
               s +
               ") as previsao_de_chegada,"
               "coalesce((select sum(ESTOQUE) from ESTOQUE where codigo=PRODUTOS.codigo and "
               "coalesce(codloja,1)<>" +
               s + "),0) as ESTOQUEoutras,";
    }
    static QString item7(bool aplicacao)
    {
        return (aplicacao ? QStringLiteral("PRODUTOS.APLICACAO,") : QString()) +
               QStringLiteral("PRODUTOS.REFERENCIA,PRODUTOS.codigo_barra,");
    }
    static QString item8()
    {
        return QStringLiteral("grupos.grupo,grupos.nome_grupo as nome_grupo,");
    }
    static QString item9()
    {
        return QStringLiteral(
            "produtos.descontomaximo,PRODUTOS.endereco_produto,PRODUTOS.vrpromocao,"
            "PRODUTOS.dtiniciopromocao,PRODUTOS.dtfimpromocao,PRODUTOS.conversao_ESTOQUE,"
            "produtos.conversao_preco,");
    }
    static QString item10()
    {
        // Ends in an open "on", so juncaotabela must come directly after it. The words " FROM
        // PRODUTOS " are also what contagemproduto looks for.
        return QStringLiteral("PRODUTOS.nr_fabricante,PRODUTOS.qtpedido,PRODUTOS.unidade_conversao "
                              "FROM PRODUTOS left join OUTROSP on");
    }
    static QString juncaotabela(const QString &tabela)
    {
        // The price table is tested in the join and not in a where clause, so a product with no
        // price in that table still comes out, with OUTROSP null.
        return " PRODUTOS.codigo=OUTROSP.codigoproduto and OUTROSP.codigotabela=" + tabela + " ";
    }
    QString itens12e13() const
    {
        // The trailing blank matters: the callers append "where ..." directly to this text.
        return "left join ESTOQUE on ESTOQUE.codigo=PRODUTOS.codigo and "
               "coalesce(ESTOQUE.codloja,1)=" +
               s + " left join grupos on grupos.grupo=produtos.grupo ";
    }
};

// A search pattern as an SQL literal: the text between the wildcards stands for itself, a
// "%" or "_" the operator typed too.
QString padrao(const QString &antes, const QString &texto, const QString &depois)
{
    return padraolike(antes, texto, depois);
}

QString ativo(bool desativados)
{
    // A deactivated product is one whose `ativo` is "True". The coalesce makes a null count as an
    // empty text, so such a product is listed among the active ones; a bare comparison with null
    // would drop it from both lists.
    return " and (coalesce(produtos.ativo," + aspas + aspas + ")" +
           (desativados ? QStringLiteral("=") : QStringLiteral("<>")) + quoted("True") + ")";
}

InstrucaoProduto recusada(const QString &texto)
{
    // A fresh result, so a refusal carries its text but no statement and no stock clause.
    InstrucaoProduto r;
    r.recusa = texto;
    return r;
}

// The condition kind: an operator and a value typed together ("> 10").
InstrucaoProduto condicao(const PesquisaProduto &p, const QString &f, InstrucaoProduto r)
{
    const QString texto = p.texto;
    // With "> 10" the operator is ">" and the value, taken after the first character and trimmed,
    // is "10". On a numeric ESTOQUE column this becomes "ESTOQUE.ESTOQUE > 10"; on other columns
    // the value goes in quoted.
    QString o;
    if (texto.contains(u'='))
        o = QStringLiteral("=");
    else if (texto.contains(u'<'))
        o = QStringLiteral("<");
    else if (texto.contains(u'>'))
        o = QStringLiteral(">");
    else
        return recusada(QStringLiteral("Digite o operador correto, exemplo: = < >"));
    const QString v = texto.mid(1, 60).trimmed();
    const bool estoque = f.compare(QLatin1String("ESTOQUE"), Qt::CaseInsensitive) == 0;
    // Only a number compared with a numeric column goes in bare.
    const QString numero = estoque && p.tipoestoque != TipoColuna::Outro ? numerosql(v) : QString();
    const QString valor = numero.isEmpty() ? quoted(v) : numero;
    const QString tabela = estoque ? QStringLiteral("ESTOQUE.") : QStringLiteral("PRODUTOS.");
    const QString situacao = (p.desativados ? QStringLiteral(" and (coalesce(produtos.ativo,") +
                                                  aspas + aspas + ")=" + quoted("True") + ") "
                                            : ativo(false));
    const QString ordem = " ORDER BY " + f;
    r.sql = p.inst2 + " where " + tabela + f + " " + o + " " + valor + situacao + ordem;
    // The same condition without the base statement, for a caller that adds it to its own. Neither
    // text includes the stock clause, which stays apart in r.textoestoque.
    r.filtroinstru =
        " where " + (estoque ? tabela : QString()) + f + " " + o + " " + valor + situacao + ordem;
    return r;
}

} // namespace

InstrucoesProduto montainstrucoes(const ConsultaProduto &c)
{
    const Partes p{QString::number(c.codloja)};
    // The table goes into the join unquoted, so the text is turned into a number first; a blank or
    // non-numeric one becomes 0.
    const QString tabela =
        c.revenda == 4 ? QString::number(c.tab_tabela.trimmed().toLongLong()) : "1232123";
    const QString juncao = Partes::juncaotabela(tabela);
    // From item 3 on, as the search base has it.
    const QString resto = p.item3("max", true) + p.itens4a6() + Partes::item7(false) +
                          Partes::item8() + Partes::item9() + Partes::item10() + juncao +
                          p.itens12e13();
    InstrucoesProduto r;
    if (c.revenda == 4) {
        r.inst1 = p.item1() + preco(c.firebird) + p.item3("MAX", true) + p.itens4a6() +
                  Partes::item7(false) + Partes::item8() + Partes::item9() +
                  "PRODUTOS.nr_fabricante," +
                  "PRODUTOS.qtpedido,PRODUTOS.unidade_conversao FROM "
                  "PRODUTOS left join OUTROSP on" +
                  juncao + p.itens12e13();
        // Without `full` the first statement is narrowed to one fixed product code. `inst2` never
        // gets a where clause here, because montapesquisaproduto adds its own.
        if (!c.full) r.inst1 += QStringLiteral("where PRODUTOS.codigo=1231232131");
        QString inicio = p.item1();
        // Moves the cost column to after the price. The removed text has to equal the end of item1
        // letter by letter; if item1 changes alone, prcusto is selected twice.
        inicio.remove(QStringLiteral("coalesce(produtos.prcusto,0) as prcusto,"));
        r.inst2 = inicio + preco(c.firebird) + "coalesce(produtos.prcusto,0) as prcusto," + resto;
        return r;
    }
    r.inst1 = p.item1() + preco(c.firebird) + p.item3("max", false) + p.itens4a6() +
              Partes::item7(true) + Partes::item8() + Partes::item9() + Partes::item10() + juncao +
              p.itens12e13();
    if (!c.full) r.inst1 += "where PRODUTOS.codigo=" + aspas + "1223231232131" + aspas;
    r.inst2 = p.item1() + preco(c.firebird) + resto;
    return r;
}

QString contagemproduto(const QString &sql)
{
    // The first match is the main FROM, since the subselects of the column list read ESTOQUE and
    // PEDIDOS. A text without it gives an empty result.
    const qsizetype de = sql.indexOf(QLatin1String(" FROM PRODUTOS "), 0, Qt::CaseInsensitive);
    if (de < 0) return {};
    QString resto = sql.mid(de);
    // The order is useless to a count and is cut from its last occurrence. "select a FROM PRODUTOS
    // where x ORDER BY y" becomes "select count(*) FROM PRODUTOS where x".
    const qsizetype ordem = resto.lastIndexOf(QLatin1String(" ORDER BY "), -1, Qt::CaseInsensitive);
    if (ordem >= 0) resto.truncate(ordem);
    return "select count(*)" + resto;
}

QString textoestoque(EstoqueProduto estoque)
{
    // Each clause starts with "and", so it must follow another condition, and it needs the ESTOQUE
    // join of itens12e13. A product with no stock row has null there and meets none of the three.
    switch (estoque) {
    case EstoqueProduto::ComEstoque:
        return QStringLiteral(" and (estoque.estoque>0) ");
    case EstoqueProduto::Negativo:
        return QStringLiteral(" and (estoque.estoque<0) ");
    case EstoqueProduto::Zerado:
        return QStringLiteral(" and (estoque.estoque=0) ");
    case EstoqueProduto::Todos:
        break;
    }
    return {};
}

QString barragrade(const QString &texto)
{
    // Tells how many variants carry exactly this barcode; a count above 0 is what
    // PesquisaProduto::barragrade stands for.
    return "select coalesce(count(codigoproduto),0) as contador from grade where "
           "coalesce(CODIGOBARRA," +
           aspas + aspas + ")=" + quoted(texto);
}

bool pesquisabarra(const QString &campo)
{
    return campo.trimmed().toUpper() == QLatin1String("CODIGO_BARRA");
}

InstrucaoProduto montapesquisaproduto(const PesquisaProduto &p)
{
    InstrucaoProduto r;
    // Set before the empty-text return, so a search without text still hands the caller its stock
    // clause, with `sql` left empty.
    r.textoestoque = textoestoque(p.estoque);
    // An empty text searches nothing.
    const QString t = p.texto.trimmed();
    if (t.isEmpty()) return r;
    // The column is one the list offers, never a text that reached the list otherwise.
    QString f = p.campo.trimmed();
    const bool listado = std::any_of(p.campos.begin(), p.campos.end(), [&](const QString &c) {
        return c.trimmed().compare(f, Qt::CaseInsensitive) == 0;
    });
    // The column name is written into the statement bare, where quoting cannot help, so being in
    // the list is not enough: nomecolunavalido has to accept it as well.
    if (!listado || !nomecolunavalido(f))
        return recusada("Não é possível pesquisar pelo campo " + f);

    // The column's table, its join and the barcode alternative, as the column asks.
    QString prefixo = QStringLiteral("PRODUTOS.");
    QString juncao;
    QString barra;
    TipoPesquisa tipo = p.tipo;
    const QString juncaograde =
        QStringLiteral(" left join grade on grade.codigoproduto=PRODUTOS.codigo ");
    // A variant's column is searched through the variants' join; the variant's code exactly.
    const QString nome = f.toUpper();
    if (nome == QLatin1String("TIPO1") || nome == QLatin1String("TIPO2") ||
        nome == QLatin1String("CODIGOGRADE")) {
        juncao = juncaograde;
        prefixo = QStringLiteral("GRADE.");
        // The column becomes GRADE.codigo and the kind is forced to exact whatever the caller
        // asked; `r.exata` tells it so. `nome` keeps the name as chosen, so later tests still see
        // CODIGOGRADE.
        if (nome == QLatin1String("CODIGOGRADE")) {
            f = QStringLiteral("codigo");
            tipo = TipoPesquisa::Exata;
            r.exata = true;
        }
    }
    if (nome == QLatin1String("NOME_GRUPO")) prefixo = QStringLiteral("GRUPOS.");
    // A barcode some variant carries finds its product through the variants too.
    if (pesquisabarra(f) && p.barragrade) {
        // The parenthesis stays open here; the exact or the like branch below adds the operator
        // and value and closes it.
        barra = QStringLiteral(" or (grade.codigobarra ");
        juncao = juncaograde;
    }

    if (tipo == TipoPesquisa::Condicao) {
        // `r` goes in with its stock clause and comes back with the statement added, or replaced
        // by a refusal.
        r = condicao(p, f, r);
        if (!r.recusa.isEmpty()) return r;
    } else {
        // Any part, the start or the exact text, with the active clause; the exact kind leaves the
        // stock condition to the filter.
        const QString coluna = (prefixo + f).trimmed();
        // Rows equal in the searched column are sorted by description: MARCA gives "ORDER BY
        // PRODUTOS.MARCA,descricao". Searching DESCRICAO itself leaves the second key out.
        const QString ordem =
            " ORDER BY " + coluna +
            (nome == QLatin1String("DESCRICAO") ? QString() : QStringLiteral(",descricao"));
        const QString ordemcompleta = " ORDER BY " + coluna + ",descricao";
        QString c;
        if (tipo == TipoPesquisa::Exata) {
            if (!barra.isEmpty()) barra += " = " + quoted(t) + ")";
            c = coluna + " = " + quoted(t) + ativo(p.desativados);
            r.sql = p.inst2 + juncao + " where " + c + barra + ordem;
            r.filtroinstru = " where " + c + r.textoestoque + barra;
        } else {
            // The text "abc" gives the pattern %abc% for any part and abc% for the start. On
            // Firebird the any-part search raises the column to capitals but not the text, which
            // therefore has to arrive in capitals.
            const bool qualquer = tipo == TipoPesquisa::Qualquer;
            const QString antes = qualquer ? QStringLiteral("%") : QString();
            if (!barra.isEmpty()) barra += " like " + padrao(antes, t, "%") + ")";
            c = (qualquer && p.firebird ? "upper(" + coluna + ")" : coluna) + " like " +
                padrao(antes, t, "%") + ativo(p.desativados);
            // The reverse of the exact kind: here the stock clause is inside `sql` and left out of
            // `filtroinstru`.
            r.sql = p.inst2 + juncao + " where " + c + r.textoestoque + barra + ordem;
            r.filtroinstru = " where " + c + barra + ordemcompleta;
        }
    }

    // A compound search looks for the text in several columns at once.
    if (p.composta) {
        const QString l = padrao("%", t, "%");
        const QString a2 = " (coalesce(produtos.ativo," + aspas + aspas + ")" +
                           (p.desativados ? QStringLiteral("=") : QStringLiteral("<>")) +
                           quoted("True") + ")";
        const QString existe = " or EXISTS (select 1\tFROM grade WHERE grade.codigoproduto = "
                               "PRODUTOS.codigo\tAND grade.codigobarra LIKE" +
                               l;
        const QString alternativas =
            " and ((produtos.codigo like " + l + ") " + " or (produtos.referencia like " + l +
            ") " + " or (produtos.codigo_barra like " + l + ")" + " or (produtos.descricao like " +
            l + ")" + existe + ")" + " or (" + prefixo + f + " like " + l + "))";
        const QString coluna = (prefixo + f).trimmed();
        const QString ordem =
            " ORDER BY " + coluna +
            (nome == QLatin1String("DESCRICAO") ? QString() : QStringLiteral(",descricao"));
        r.sql = p.inst2 + juncao + " where " + a2 + alternativas + ordem;
    }
    return r;
}

// ---- the detail panel ----

DetalheProduto calculadetalhe(const LinhaProduto &l, const Reservas &r, const QDate &hoje)
{
    DetalheProduto d;
    if (l.codigo.trimmed().isEmpty()) return d;
    // The margin is over cost: cost 8 and price 10 give 10 * 100 / 8 - 100 = 25%. A cost of zero
    // or less gives 0 and avoids the division.
    const Money margem =
        l.prcusto > Money() ? l.prvenda * Money(100) / l.prcusto - Money(100) : Money();
    d.custo = l.prcusto.format(2, true);
    d.margem = margem.format(2, true) + "%";
    d.reservada = r.aqui;
    // With no quantity on order the arrival date is left out too, even when the row has one.
    if (!l.qtpedidanula) {
        d.pedida = l.qtpedida;
        if (l.previsao.isValid())
            d.previsao = "Previsão de Chegada:" + l.previsao.toString(QStringLiteral("dd/MM/yyyy"));
    }
    d.outras = l.estoqueoutras - r.outras;
    // Only this store's reservations reduce its own stock; those of the other stores were taken
    // from theirs. Stock 10 with 12 reserved here gives -2 and sets `negativo`.
    d.disponivel = l.estoque - r.aqui;
    d.negativo = d.disponivel < Money();
    if (!l.descontomaximo.isZero()) d.descontomaximo = l.descontomaximo.format(2, true) + " %";
    // A promotion counts only between its dates, both days included.
    if (!l.vrpromocao.isZero() && l.iniciopromocao.isValid() && l.fimpromocao.isValid() &&
        l.iniciopromocao <= hoje && hoje <= l.fimpromocao)
        d.promocao = l.vrpromocao;
    if (d.promocao < Money()) d.promocao = Money();
    // The packaging conversion.
    const QString unidade = l.unidadeconversao.trimmed().toUpper();
    if (!unidade.isEmpty()) {
        d.conversao = true;
        static const QStringList tresdecimais{"KG", "M2", "M3", "ML", "MT"};
        d.decimaisconversao = tresdecimais.contains(unidade) ? 3 : 2;
        // Starts from the available quantity, so reservations are already off: 24 available with a
        // factor of 12 shows 2. A zero factor shows the quantity unconverted instead of dividing
        // by it.
        d.estoqueconversao =
            l.conversaoestoque.isZero() ? d.disponivel : d.disponivel / l.conversaoestoque;
        if (!l.conversaopreco.isZero()) {
            d.precoconversao = true;
            // The price is multiplied where the stock was divided: factor 12 and price 2.00 give
            // 24.00. A zero factor leaves `precoconversao` unset, so there is no converted price.
            d.valorconversao = l.conversaopreco * l.prvenda;
        }
    }
    return d;
}

QString literalcodigo(const QString &codigo)
{
    // numerosql gives an empty text for what is not a number; such a code is quoted, a numeric one
    // goes in bare.
    const QString numero = numerosql(codigo);
    return numero.isEmpty() ? quoted(codigo.trimmed()) : numero;
}

QString sqlreservasmysql(const QString &codigo, int codloja)
{
    const QString c = literalcodigo(codigo);
    const QString s = QString::number(codloja);
    // Rows count when the code is their own or their main product, so asking for a main product
    // includes what is reserved under it.
    const QString produto = "((codigoproduto=" + c + ") or (codigoprincipal=" + c + "))";
    // Being an aggregate without grouping, it returns one row even with no reservation, both sums
    // 0. A reservation without a store counts as store 0, so for store 1 it falls in
    // qtRESERVAoutras.
    return "select coalesce(sum(quantidade),0) as quantidade,coalesce((select sum(quantidade) "
           "from RESERVA where " +
           produto + " and (coalesce(codloja,0)<>" + s +
           ")),0) as qtRESERVAoutras from RESERVA where " + produto +
           " and (coalesce(codloja,0)=" + s + ")";
}

QString sqlreservasfirebird(const QString &codigo, int codloja)
{
    // The procedure takes the store first and the code second. Its two columns bear the same names
    // as in sqlreservasmysql, so the result can be read the same way.
    return "select QUANTIDADE,QTRESERVAOUTRAS from CONSULTARESERVA(" + QString::number(codloja) +
           "," + literalcodigo(codigo) + ")";
}

QString arquivofoto(const QString &link)
{
    QString nome = link.trimmed();
    // The link's query or fragment is no part of the file name.
    nome = nome.section(u'?', 0, 0).section(u'#', 0, 0);
    nome = nome.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1, -1);
    if (nome == QLatin1String(".") || nome == QLatin1String("..")) return {};
    return nome;
}

FotoLocal carregafoto(const QString &objeto, const QString &cnpj, int tempoms)
{
    FotoLocal foto;
    // A link names its file by its last part only: nothing is written outside the folder.
    const QString nome = arquivofoto(objeto);
    if (nome.isEmpty()) return foto;
    const QString local = caminho(pastafotos + nome);
    // A file already in the folder is used as it is, with no request to the server.
    if (!QFile::exists(local)) {
        // Without an image address there is simply no photo: the result is empty and `erro` stays
        // blank, as for a blank link.
        if (!geral || geral->urlimagens.trimmed().isEmpty()) return foto;
        QDir().mkpath(caminho(pastafotos));
        RequisicaoHttp r;
        // The request keeps the whole link, folders and query included, under a folder named by
        // the digits of `cnpj`; only the local file uses the short name.
        r.url = geral->urlimagens + "/" + sonumeros(cnpj) + "/" + objeto.trimmed();
        r.arquivoDestino = local;
        r.tempoConexaoMs = tempoms;
        r.tempoLeituraMs = tempoms;
        // Connecting and reading may each take `tempoms`, and the whole download twice that: 3000
        // gives a limit of 6000.
        r.tempoTotalMs = 2 * tempoms;
        // The download runs beside the screen: a slow image server never freezes the till.
        EsperaPar espera;
        espera.texto = QStringLiteral("Baixando foto");
        espera.janela = QApplication::activeWindow();
        RespostaHttp resposta;
        if (executahttpesperando(espera, r, resposta) != FimEspera::Pronta) {
            foto.erro = QStringLiteral("o servidor de imagens não respondeu a tempo");
            return foto;
        }
        if (!resposta.ok()) {
            foto.erro = resposta.erro;
            return foto;
        }
    }
    if (!foto.imagem.load(local)) {
        // Removing a file that does not load lets the next call download it again; left there, it
        // would be found by the exists test and fail every time.
        QFile::remove(local);
        foto.erro = "o arquivo " + nome + " não é uma imagem";
    }
    return foto;
}
