#include "troca.h"

#include "core/conexao.h"
#include "core/dataset.h"
#include "core/erros.h"
#include "core/filas.h"
#include "core/gravacao.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/numeracao.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/transacaoconexao.h"
#include "core/ugeral.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QRegularExpression>
#include <QTime>

namespace troca {

namespace {

// A whole number, a negative one too (customers registered off line have one).
bool textointeiro(const QString &texto)
{
    static const QRegularExpression re(QStringLiteral("^-?\\d{1,10}$"));
    return re.match(texto).hasMatch();
}

// The condition that finds nothing: what was typed cannot be what the column holds.
const QString nenhum = QStringLiteral(" and 1=0");

QString numero(const QVariant &v)
{
    if (v.isNull()) return QStringLiteral("null");
    return valorsql(-Money::fromDouble(v.toDouble()));
}

QString horaagora()
{
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
}

} // namespace

bool dialetomysql()
{
    return geral && (geral->tipodoservidor.trimmed().toLower() == QLatin1String("mysql") ||
                     geral->tipobancodedados == 2);
}

Pesquisa montapesquisa(const QString &escolha, const QString &termo, bool mysql)
{
    Pesquisa p;
    const QString x = termo.trimmed();
    const QString vendedor =
        mysql
            ? QStringLiteral("concat(max(vendedor.codigo),'-',max(vendedor.nome)) as nomevendedor,")
            : QStringLiteral("max(vendedor.codigo)||'-'||max(vendedor.nome) as nomevendedor,");
    QString sql = "select max(fec_nota.numero) as numero,max(fec_nota.modelo) as modelo,"
                  "max(fec_nota.nronotafe) as nronotafe,max(fec_nota.data) as data," +
                  vendedor +
                  "max(fec_nota.usuario) as usuario,max(fec_nota.vendedor) as vendedor,"
                  "max(fec_nota.cliente) as cliente,max(fec_nota.nome) as nome,"
                  "max(fec_nota.totalpagar) as valor "
                  "from fec_nota left join fec_saidas on fec_saidas.numero=fec_nota.numero "
                  "left join saidas on saidas.numero=fec_saidas.numero "
                  "left join vendedor on vendedor.codigo=fec_saidas.vendedor "
                  "left join produtos on produtos.codigo=saidas.codigoprincipal "
                  "left join grade on grade.codigoproduto=produtos.codigo "
                  "left join clientes on clientes.codigo=fec_nota.cliente where "
                  "(coalesce(fec_saidas.flagvenda,0)=0)";
    const QString e = escolha.trimmed().toLower();
    const QString parecido = quoted("%" + x + "%");
    QString condicao;
    if (e == QLatin1String("cod.cliente")) {
        condicao = textointeiro(x) ? " and fec_nota.cliente=" + x : nenhum;
    } else if (e == QLatin1String("vendedor")) {
        condicao = textointeiro(x) ? " and fec_nota.vendedor=" + x : nenhum;
    } else if (e == QLatin1String("nome cliente")) {
        condicao = " and fec_nota.nome like " + parecido;
    } else if (e == QLatin1String("nr.nota")) {
        condicao = " and fec_nota.nronotafe like " + parecido;
    } else if (e == QLatin1String("usuario")) {
        condicao = " and fec_nota.usuario=" + quoted(x);
    } else if (e == QLatin1String("codigo produto")) {
        condicao = " and (produtos.codigo=" + quoted(x) + " or grade.codigo=" + quoted(x) + ")";
    } else if (e == QLatin1String("referencia produto")) {
        condicao = " and produtos.referencia=" + quoted(x);
    } else if (e == QLatin1String("data")) {
        const QDate d = lerdata(x);
        if (d.isValid()) {
            condicao = " and fec_nota.data=" + quoted(databanco(d));
        } else {
            p.datainvalida = true;
            condicao = nenhum;
        }
    } else if (e == QLatin1String("cpf/cnpj")) {
        if (mysql)
            condicao = " and (somentenumerOS(fec_nota.cnpj_cpf)  like " + parecido +
                       " or (somentenumerOS(clientes.cpf)  like " + parecido + ") " +
                       "or (somentenumeros(clientes.cnpj)  like " + parecido + "))";
        else
            condicao =
                " and ((select retorno from somentenumerOS(fec_nota.cnpj_cpf))  like " + parecido +
                " or ((select retorno from somentenumerOS(clientes.cpf))  like " + parecido + ") " +
                "or ((select retorno from somentenumerOS(clientes.cnpj))  like " + parecido + "))";
    } else {
        return p;
    }
    p.sql = traduzsql(sql + condicao + " group by fec_nota.numero");
    return p;
}

QString sqlitens(int venda, bool mysql)
{
    return traduzsql(
        "select "
        "saidas.id,saidas.nitem,saidas.numero,saidas.codigo_produto,saidas.codigoprincipal," +
        QString(mysql ? "if(" : "iif(") +
        "coalesce(produtos.codigo_barra,'')<>'',produtos.codigo_barra,grade.codigobarra) as "
        "codigobarra,produtos.descricao,produtos.referencia,"
        "saidas.unidade,saidas.marca,saidas.usuario,saidas.quantidade,saidas.preco_venda,"
        "saidas.totalitem,saidas.quantidadetrocaprovisoria,saidas.quantidadetroca,saidas.cliente,"
        "saidas.vendedor,saidas.preco_venda,saidas.preco_tabela,saidas.preco_custo,"
        "saidas.valor_frete,saidas.acrescimo,saidas.desconto,saidas.ipi_item,"
        "saidas.icms_substituicao "
        "from saidas join produtos on produtos.codigo=cast(saidas.codigoprincipal as varchar(15)) "
        "left join grade on grade.codigo=saidas.codigo_produto where saidas.numero=" +
        QString::number(venda) + " and coalesce(saidas.quantidade,0)>0 ");
}

QString textocliente(qint64 codigo, const QString &nome)
{
    QString c = QString::number(codigo < 0 ? -codigo : codigo).rightJustified(5, u'0');
    if (codigo < 0) c.prepend(u'-');
    return c + " - " + nome.trimmed();
}

QString confere(const Troca &t, QString &lista, int &contados)
{
    lista.clear();
    contados = 0;
    for (const Item &i : t.itens) {
        if (i.qtroca > Money()) {
            ++contados;
            lista += "\r" + i.descricao;
        }
        if (i.qtroca - (i.quantidade - i.quantidadetroca) > Money())
            return "Quantidade de troca não pode ser maior que (quantidade vendida - "
                   "Qt.Trocada), produto: " +
                   i.descricao;
    }
    if (contados == 0)
        return QStringLiteral("Escolha o ítem para troca! Posicione o mouse no ítem que você "
                              "quer trocar e digite a quantidade da troca");
    if (t.cliente == 0)
        return QStringLiteral("Identique o cliente que receberá o crédito da troca");
    return {};
}

Money credito(const Troca &t)
{
    Money c;
    for (const Item &i : t.itens)
        if (i.qtroca > Money()) c += i.credito();
    return c;
}

namespace {

// The stages of the transaction, in the order they write, each with what the operator reads
// when it fails.
enum class Estagio { Itens, Cabecalho, Pagamento, Quantidades, Creditos, Estoque };

struct FormaTroca
{
    int codigo = 1;
    QString tipo = QStringLiteral("DINHEIRO");
};

FormaTroca formatroca(TConexao &c)
{
    FormaTroca f;
    try {
        Dataset d(&c);
        d.open("select codigo,tipo from formas where tipo=" + quoted(QStringLiteral("TROCA")));
        if (!d.isEmpty()) {
            f.codigo = d.fieldByName("codigo").asInteger();
            f.tipo = d.fieldByName("tipo").asString();
        }
    } catch (const std::exception &) {
        // a missing form of payment is paid as cash
    }
    return f;
}

struct CabecalhoAnterior
{
    QStringList textos; // nome .. email, as read
    int cliente = 0, vendedor = 0;
};

const QStringList colunascabecalho = {"nome", "endereco",  "cidade",    "bairro", "cep",
                                      "uf",   "telefone1", "telefone2", "email"};

CabecalhoAnterior cabecalhoanterior(TConexao &c, int venda)
{
    CabecalhoAnterior r;
    Dataset d(&c);
    d.open("select " + colunascabecalho.join(',') +
           ",cliente,vendedor from fec_saidas where numero=" + QString::number(venda));
    for (const QString &col : colunascabecalho)
        r.textos << (d.isEmpty() ? QString() : d.fieldByName(col).asString());
    if (!d.isEmpty()) {
        r.cliente = d.fieldByName("cliente").asInteger();
        r.vendedor = d.fieldByName("vendedor").asInteger();
    }
    return r;
}

QString insercaoitem(const Item &i, int n)
{
    const Money q = i.qtroca;
    return "insert into saidas(numero,nvendaanterior,nitemtrocado,usuario,codigo_produto,"
           "codigoprincipal,descricao,unidade,marca,cliente,vendedor,preco_venda,preco_tabela,"
           "datavenda,quantidade,totalitem,preco_custo,valor_frete,acrescimo,desconto,ipi_item,"
           "icms_substituicao,hora,codloja) values(" +
           QString::number(n) + "," + QString::number(i.numero) + "," + QString::number(i.nitem) +
           "," + quoted(i.usuario) + "," + quoted(i.codigo_produto) + "," +
           quoted(i.codigoprincipal) + "," + quoted(i.descricao) + "," + quoted(i.unidade) + "," +
           quoted(i.marca) + "," + QString::number(i.cliente) + "," + QString::number(i.vendedor) +
           "," + valorsql(i.preco_venda) + "," + valorsql(i.preco_tabela) + "," +
           quoted(databanco(geral->datahoje)) + "," + valorsql(-q) + "," + valorsql(-i.credito()) +
           "," + valorsql(i.preco_custo * q) + "," + numero(i.valor_frete) + "," +
           numero(i.acrescimo) + "," + numero(i.desconto) + "," + numero(i.ipi_item) + "," +
           numero(i.icms_substituicao) + "," + quoted(horaagora()) + "," +
           QString::number(geral->codigogeraldaloja) + ")";
}

QString
insercaocabecalho(const Item &ultimo, const CabecalhoAnterior &a, int n, Money total, Money lucro)
{
    QString textos;
    for (const QString &t : a.textos)
        textos += quoted(t) + ",";
    return "insert into fec_saidas(numero,cliente,vendedor,usuario,data," +
           colunascabecalho.join(',') +
           ",subtotal,totalpagar,totalprodutos,totalservicos,per_acrescimo,acrescimo,"
           "per_desconto,desconto,per_ipi,ipi,frete,lucrobruto,hora,entregue,flagvenda,codloja) "
           "values(" +
           QString::number(n) + "," + QString::number(ultimo.cliente) + "," +
           QString::number(ultimo.vendedor) + "," + quoted(ultimo.usuario) + "," +
           quoted(databanco(geral->datahoje)) + "," + textos + valorsql(total) + "," +
           valorsql(total) + "," + valorsql(total) + ",0,0,0,0,0,0,0,0," + valorsql(lucro) + "," +
           quoted(horaagora()) + "," + quoted(QStringLiteral("SIM")) + ",0," +
           QString::number(geral->codigogeraldaloja) + ")";
}

QString historicocredito(const Item &i)
{
    return "CREDITO REF.TROCA Nº VENDA: " + QString::number(i.numero) +
           " Nº ITEM: " + QString::number(i.nitem);
}

QString insercaocredito(const Item &i, qint64 cliente, int codigo)
{
    const bool comcodigo = codigo > 0;
    return QString("insert into saldocli(") + (comcodigo ? "codigo," : "") +
           "historico,cliente,data,valor,numerovenda,nitem,tipo,codloja) values(" +
           (comcodigo ? QString::number(codigo) + "," : QString()) + quoted(historicocredito(i)) +
           "," + QString::number(cliente) + "," + quoted(databanco(geral->datahoje)) + "," +
           valorsql(i.credito()) + "," + QString::number(i.numero) + "," +
           QString::number(i.nitem) + "," + quoted(QStringLiteral("TROCA")) + "," +
           QString::number(geral->codigogeraldaloja) + ")";
}

// The till's cash row of an exchange: its statement, the station that writes it and the row's
// unique number, by which the row is found once it is in.
struct LinhaCaixa
{
    QString estacao, unico, comando;
};

// The station as the till's cash rows name it (NSERIEHD).
QString estacao()
{
    return esquerda(serialvolume(QStringLiteral("C")), 20);
}

LinhaCaixa insercaocaixa(const Troca &t,
                         const FormaTroca &forma,
                         int n,
                         int vendedor,
                         const QString &operador,
                         Money total)
{
    LinhaCaixa l;
    const QString serial = serialvolume(QStringLiteral("C"));
    l.estacao = estacao();
    const QString hora = horaagora();
    l.unico = (t.codigoclienteaba + serial + QString::number(geral->codigogeraldaloja) +
               sonumeros(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))) +
               sonumeros(hora) + QString::number(QRandomGenerator::global()->bounded(5445456)))
                  .left(50);
    const QString historico =
        ("TROCA NRO: " + QString::number(n) + " REF. A VENDA: " +
         QString::number(t.itens.isEmpty() ? 0 : t.itens.last().numero) + " DO DIA: " + t.datavenda)
            .left(80);
    l.comando = "INSERT INTO FCAIXA (DATA, OPERADOR, FORMAPAGTO, NOMEFORMA, HISTORICO, COLETA, "
                "FUNDODECAIXA, CONTASRECEBIDAS, PAGAMENTOS, SANGRIA, VENDEDOR, CODLOJA, NSERIEHD, "
                "HORA, CODOPERADOR, NUMEROUNICO) VALUES (" +
                quoted(databanco(geral->datahoje)) + ", " + quoted(operador) + ", " +
                QString::number(forma.codigo) + ", " + quoted(forma.tipo) + ", " +
                quoted(historico) + ", 0, 0, 0, " + valorsql(total) + ", 0, " +
                QString::number(vendedor) + ", " + QString::number(geral->codigogeraldaloja) +
                ", " + quoted(serial) + ", " + quoted(hora) + ", " + QString::number(vendedor) +
                ", " + quoted(l.unico) + ")";
    return l;
}

QString mensagemestagio(Estagio e, const QString &falha, Money total, Money credito, bool &comoerro)
{
    comoerro = false;
    switch (e) {
    case Estagio::Itens:
        return "2) Erro ao gravar a entrada dos ítens da troca: " + falha;
    case Estagio::Cabecalho:
        comoerro = true;
        return "1) Erro ao gravar a fec_saidas dos ítens da troca: " + falha;
    case Estagio::Pagamento:
        return "1) Erro ao gravar tipovend: " + valorsql(total) + " " + falha;
    case Estagio::Quantidades:
        return "Erro ao gravar a quantidade da troca: " + falha;
    case Estagio::Creditos:
        return "2) Erro ao gravar o crédito de: " + valorsql(credito) + " " + falha;
    case Estagio::Estoque:
        return QStringLiteral("Não consegui atualizar o estoque! Troca não efetuada");
    }
    return falha;
}

void enfileira(TConexao &c, int n)
{
    const int loja = geral->codigogeraldaloja;
    if (!temintegreon(loja)) return;
    try {
        Dataset d(&c);
        d.open("select codigoprincipal, codigo_produto from saidas where numero=" +
               QString::number(n));
        for (d.first(); !d.eof(); d.next()) {
            const QString principal = d.fieldByName("codigoprincipal").asString().trimmed();
            const QString produto = d.fieldByName("codigo_produto").asString().trimmed();
            enfileiraSyncEstoque(principal.toInt(), principal == produto ? 0 : produto.toInt(),
                                 loja, QStringLiteral("TROCA"));
        }
    } catch (const std::exception &e) {
        gravalog("Sync estoque troca: " + textoerro(e));
    }
}

// An exchange written on the server has its cash row in the main database, another database:
// the row is noted there before the server's transaction (a mark holding its statement, by the
// station that writes it), and written with the mark's removal in one transaction once the
// server has the exchange. A till stopped in between leaves the mark, and its next login or
// opening of the form closes it. Tills that share the main database close only their own
// marks: another till's exchange may be on its way to the server's commit.
QString marcacaixa(int n, const LinhaCaixa &l)
{
    return "insert into caixatroca(numero,nseriehd,numerounico,comando) values(" +
           QString::number(n) + "," + quoted(l.estacao) + "," + quoted(l.unico) + "," +
           quoted(l.comando) + ")";
}

QString removemarca(int n)
{
    return "delete from caixatroca where numero=" + QString::number(n);
}

// The failure of the last writer, or what the operator reads when it gave none.
QString falhagravacao()
{
    const QString f = ultimafalhagravacao();
    return f.isEmpty() ? QStringLiteral("lançamento de caixa não gravado") : f;
}

// The cash row of exchange `n` written unless the main database has it already (its unique
// number), and the mark removed, together: the row never rests on the mark being still
// there. False (written nothing) when the database refuses them.
bool gravacaixamarcado(int n, const LinhaCaixa &l)
{
    return gravaemtransacao([&](TransacaoGravacao &tr) {
        Dataset d(&geral->conexao);
        d.open("select count(*) as n from fcaixa where numerounico=" + quoted(l.unico));
        if (d.fieldByName("n").asInteger() == 0) tr.exige(l.comando);
        tr.exige(removemarca(n));
        return true;
    });
}

// Exchanges whose commit failed after every statement ran, with when: the commit may still be
// under way at the server, so for a while their marks are not taken for exchanges never made.
QHash<int, QElapsedTimer> &incertas()
{
    static QHash<int, QElapsedTimer> h;
    return h;
}
constexpr qint64 esperaincerta = 120000;

// What closing a mark found.
struct Fecho
{
    bool perguntou = false; // the server answered
    bool temtroca = false;  // the server answered, and holds the exchange
    QString falhacaixa;    // why the main database refused its cash row (empty: written)
};

// The mark of exchange `n` closed by what the server holds: its cash row written when the
// exchange is there, the mark removed when it is not (the server's transaction never
// committed), unless `apagasemtroca` is false: a commit whose answer was lost may still be
// under way at the server, and the mark waits for the next closing. Left when the server cannot
// be asked, or when the main database refuses the row.
Fecho fechamarca(int n, const LinhaCaixa &l, bool apagasemtroca = true)
{
    Fecho f;
    int trocas = 0;
    try {
        Dataset d(&geral->pdv);
        d.open("select count(*) as n from fec_saidas where numero=" + QString::number(n));
        trocas = d.fieldByName("n").asInteger();
    } catch (const std::exception &e) {
        gravalog("Lançamento de caixa da troca " + QString::number(n) +
                 " pendente, servidor sem resposta: " + textoerro(e));
        return f;
    }
    f.perguntou = true;
    f.temtroca = trocas > 0;
    if (!f.temtroca) {
        if (apagasemtroca && !gravabanco(removemarca(n)))
            gravalog("Marca da troca " + QString::number(n) + ": " + ultimafalhagravacao());
    } else if (!gravacaixamarcado(n, l)) {
        f.falhacaixa = falhagravacao();
        gravalog("Erro ao inserir fcaixa: " + f.falhacaixa + "  texto: " + l.comando);
    }
    return f;
}

QString mensagemesgotada(const QString &descricao)
{
    return "Quantidade de troca não pode ser maior que (quantidade vendida - Qt.Trocada), "
           "produto: " +
           descricao +
           "\rOutra troca desta venda foi gravada depois que ela foi aberta aqui; os ítens foram "
           "lidos de novo. Troca não efetuada";
}

} // namespace

Fechamento completacaixa()
{
    Fechamento r;
    if (!geral) return r;
    struct Marca
    {
        int numero;
        LinhaCaixa linha;
    };
    QList<Marca> marcas;
    try {
        Dataset d(&geral->conexao);
        d.open("select numero,nseriehd,numerounico,comando from caixatroca where nseriehd=" +
               quoted(estacao()) + " order by numero");
        for (d.first(); !d.eof(); d.next())
            marcas << Marca{d.fieldByName("numero").asInteger(),
                            {d.fieldByName("nseriehd").asString(),
                             d.fieldByName("numerounico").asString(),
                             d.fieldByName("comando").asString()}};
    } catch (const std::exception &) {
        // a database the form has not reached yet has no table, and nothing waiting
        return r;
    }
    QStringList recusadas;
    for (const Marca &m : marcas) {
        const auto incerta = incertas().constFind(m.numero);
        const bool recente =
            incerta != incertas().constEnd() && incerta->elapsed() < esperaincerta;
        const Fecho f = fechamarca(m.numero, m.linha, !recente);
        if (!f.perguntou || (recente && !f.temtroca)) ++r.pendentes;
        if (f.temtroca || !recente) incertas().remove(m.numero);
        if (f.temtroca) r.gravadas << m.numero;
        if (!f.falhacaixa.isEmpty())
            recusadas << "Erro ao inserir fcaixa da troca nº " + QString::number(m.numero) + ": " +
                             f.falhacaixa;
    }
    if (!recusadas.isEmpty())
        aviso(recusadas.join('\r') +
              "\rO lançamento de caixa fica pendente e será feito de novo no próximo login ou na "
              "próxima abertura da troca");
    return r;
}

Resultado grava(const Troca &t, const Destino &d)
{
    Resultado r;
    r.credito = credito(t);
    TConexao &c = *d.conexao;
    // An earlier exchange of this till the server may hold and could not be asked about (its
    // commit's answer lost) is settled first: made again on the figures read before it, it
    // would credit and take stock twice.
    if (&c != &geral->conexao) {
        const Fechamento f = completacaixa();
        if (f.pendentes > 0) {
            r.falha = QStringLiteral(
                "Há uma troca anterior desta estação que não pôde ser confirmada no servidor: "
                "nenhuma troca é feita até que o servidor responda. Troca não efetuada");
            r.falhaerro = true;
            return r;
        }
        // each told once: its items read again, the next try goes on the figures it left
        static QSet<int> vistas;
        QStringList n;
        for (int g : f.gravadas)
            if (!vistas.contains(g)) n << QString::number(g);
        vistas = QSet<int>(f.gravadas.cbegin(), f.gravadas.cend());
        if (!n.isEmpty()) {
            r.falha = "A troca nº " + n.join(QStringLiteral(", ")) +
                      ", que não pôde ser confirmada, foi gravada no servidor; os ítens foram "
                      "lidos de novo. Troca não efetuada";
            r.quantidademudou = true;
            return r;
        }
    }
    // The numbers, drawn before anything is written (a number drawn and not used is lost,
    // as a generator's numbers are)
    try {
        r.numero = d.servidor
                       ? proximocodigo(QStringLiteral("GEN_SAIDAS_ID"), QStringLiteral("numero"))
                       : Pgenerator(QStringLiteral("GEN_SAIDAS_ID"), QStringLiteral("numero"));
    } catch (const std::exception &e) {
        r.falha = "3) Erro ao gerar troca: " + textoerro(e);
        r.falhaerro = true;
        return r;
    }
    if (r.numero <= 0) {
        r.falha = QStringLiteral(
            "Não consegui iniciar a troca (novonumerovenda), favor tentar novamente");
        r.falhaerro = true;
        return r;
    }
    QList<int> codigos; // the credit rows' keys; a MySQL table gives its own
    for (const Item &i : t.itens) {
        if (i.qtroca <= Money()) continue;
        int codigo = 0;
        if (!c.ehMySql()) {
            codigo = d.servidor ? proximocodigo(QStringLiteral("GEN_SALDOCLI_ID"))
                                : Pgenerator(QStringLiteral("GEN_SALDOCLI_ID"));
            if (codigo <= 0) {
                r.falha = "2) Erro ao gravar o crédito de: " + valorsql(i.credito()) +
                          " sem código para o crédito";
                return r;
            }
        }
        codigos << codigo;
    }
    // what the rows copy: the earlier sale's header and the exchange's form of payment
    const Item &ultimo = t.itens.last();
    CabecalhoAnterior anterior;
    try {
        anterior = cabecalhoanterior(c, ultimo.numero);
    } catch (const std::exception &e) {
        r.falha = "1) Erro ao gravar a fec_saidas dos ítens da troca: " + textoerro(e);
        r.falhaerro = true;
        return r;
    }
    const FormaTroca forma = formatroca(c);
    Money total, lucro;
    for (const Item &i : t.itens) {
        if (i.qtroca <= Money()) continue;
        total -= i.credito();
        lucro += -i.credito() + i.preco_custo * i.qtroca;
    }
    const QString n = QString::number(r.numero);
    const LinhaCaixa caixa =
        insercaocaixa(t, forma, r.numero, anterior.vendedor, ultimo.usuario, r.credito);
    const bool caixajunto = &c == &geral->conexao;
    if (!caixajunto && !gravabanco(marcacaixa(r.numero, caixa))) {
        r.falha = "Não consegui anotar o lançamento de caixa da troca: " + ultimafalhagravacao() +
                  "\rTroca não efetuada";
        r.falhaerro = true;
        return r;
    }
    Estagio estagio = Estagio::Itens;
    Money creditoatual;
    QString esgotado; // the item another exchange left short of what is given back here
    bool todas = false; // every statement ran: a failure is the commit's, whose answer was lost
    const bool gravou = gravaemtransacao(c, [&](TransacaoGravacao &tr) {
        todas = false;
        r.falhacaixa.clear();
        esgotado.clear();
        estagio = Estagio::Itens;
        for (const Item &i : t.itens)
            if (i.qtroca > Money()) tr.exige(insercaoitem(i, r.numero));
        estagio = Estagio::Cabecalho;
        tr.exige(insercaocabecalho(ultimo, anterior, r.numero, total, lucro));
        estagio = Estagio::Pagamento;
        tr.exige("insert into tipovend(numero,codtipo,nometipo,data,valorpago,vendedor,flagvenda,"
                 "numeroservidor,operador,codloja) values(" +
                 n + "," + QString::number(forma.codigo) + "," + quoted(forma.tipo) + "," +
                 quoted(databanco(geral->datahoje)) + "," + valorsql(-r.credito) + "," +
                 QString::number(anterior.vendedor) + ",0,0," + quoted(ultimo.usuario) + "," +
                 QString::number(geral->codigogeraldaloja) + ")");
        int k = 0;
        for (const Item &i : t.itens) {
            if (i.qtroca <= Money()) continue;
            estagio = Estagio::Quantidades;
            // against the sold row as it stands, not as the form read it: another till may
            // have taken units back since (a half of the last step of four decimals spares the
            // double column's rounding)
            const QString mais = valorsql(i.qtroca);
            if (tr.exige("update saidas set quantidadetroca=coalesce(quantidadetroca,0)+" + mais +
                         " where numero=" + QString::number(i.numero) + " and nitem=" +
                         QString::number(i.nitem) + " and coalesce(quantidadetroca,0)+" + mais +
                         "<=coalesce(quantidade,0)+0.00005") == 0) {
                esgotado = i.descricao;
                return false;
            }
            estagio = Estagio::Creditos;
            creditoatual = i.credito();
            tr.exige(insercaocredito(i, t.cliente, codigos.value(k++)));
        }
        estagio = Estagio::Estoque;
        tr.exige("update fec_saidas set processouestoque=" + quoted(QStringLiteral("NAO")) +
                 " where (coalesce(processouestoque,'')='') and (numero=" + n + ")");
        // the till's cash: its own failure undoes only itself, the exchange stands
        if (caixajunto) {
            try {
                tr.exige(caixa.comando);
            } catch (const ErroBanco &e) {
                if (conflitobloqueio(e.mensagem())) throw;
                r.falhacaixa = e.mensagem();
                gravalog("Erro ao inserir fcaixa: " + e.mensagem() + "  texto: " + caixa.comando);
            }
        }
        todas = true;
        return true;
    });
    if (!gravou) {
        const QString falha = ultimafalhagravacao();
        if (!caixajunto) {
            // a commit whose answer was lost: the server holds the exchange, which stands as
            // recorded (told as a failure, it would be made again, credit and stock twice)
            const Fecho f = fechamarca(r.numero, caixa, !todas);
            if (todas && !f.temtroca) incertas()[r.numero].start();
            if (f.temtroca) {
                r.gravada = true;
                r.falhacaixa = f.falhacaixa;
                enfileira(c, r.numero);
                return r;
            }
            // nor can it be asked, or its commit may still be under way there: the exchange
            // may stand, and made again it would credit and take stock twice; the mark waits
            // for the next exchange, login or opening of the form, which closes it by what the
            // server holds
            if ((!f.perguntou || todas) && esgotado.isEmpty()) {
                r.falha = "Não foi possível confirmar no servidor se a troca nº " + n +
                          " foi gravada: " + falha +
                          "\rNão faça a troca de novo: abra a troca outra vez com o servidor no "
                          "ar, ela mostra o que já foi trocado";
                r.falhaerro = true;
                return r;
            }
        }
        if (!esgotado.isEmpty()) {
            r.falha = mensagemesgotada(esgotado);
            r.quantidademudou = true;
        } else {
            r.falha = mensagemestagio(estagio, falha, r.credito, creditoatual, r.falhaerro);
        }
        return r;
    }
    r.gravada = true;
    // a refusal keeps the mark: the next login or opening of the form tries the row again
    if (!caixajunto && !gravacaixamarcado(r.numero, caixa)) {
        r.falhacaixa = falhagravacao();
        gravalog("Erro ao inserir fcaixa: " + r.falhacaixa + "  texto: " + caixa.comando);
    }
    enfileira(c, r.numero);
    return r;
}

} // namespace troca
