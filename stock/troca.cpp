#include "troca.h"

#include "core/apis.h"
#include "core/calendario.h"
#include "core/conexao.h"
#include "core/dataset.h"
#include "core/documentos.h"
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
#include "saledialogs/vendainterrompida.h"

#include <QRandomGenerator>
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

Pesquisa montapesquisa(const QString &escolha, const QString &termo, bool mysql, bool principal)
{
    Pesquisa p;
    const QString x = termo.trimmed();
    const QString vendedor =
        mysql
            ? QStringLiteral("concat(max(vendedor.codigo),'-',max(vendedor.nome)) as nomevendedor,")
            : QStringLiteral("max(vendedor.codigo)||'-'||max(vendedor.nome) as nomevendedor,");
    // An item's main product is found by its code as the catalogue keeps it, a text: by the
    // catalogue's key, and never by turning every product's code into a number (which reads the
    // whole catalogue for each item, and fails on a code with a letter in it). MySQL takes the
    // code's text in the column's own character set only from concat(), not from a cast.
    const QString codigoprincipal = mysql ? QStringLiteral("concat(saidas.codigoprincipal)")
                                          : QStringLiteral("cast(saidas.codigoprincipal as "
                                                           "varchar(15))");
    QString sql = "select max(fec_nota.numero) as numero,max(fec_nota.modelo) as modelo,"
                  "max(fec_nota.nronotafe) as nronotafe,max(fec_nota.data) as data," +
                  vendedor +
                  "max(fec_nota.usuario) as usuario,max(fec_nota.vendedor) as vendedor,"
                  "max(fec_nota.cliente) as cliente,max(fec_nota.nome) as nome,"
                  "max(fec_nota.totalpagar) as valor," +
                  textoambiente(QStringLiteral("max(fec_nota.tipoambiente)")) +
                  " as ambiente "
                  "from fec_nota left join fec_saidas on fec_saidas.numero=fec_nota.numero "
                  "left join saidas on saidas.numero=fec_saidas.numero "
                  "left join vendedor on vendedor.codigo=fec_saidas.vendedor "
                  "left join produtos on produtos.codigo=" + codigoprincipal +
                  " left join grade on grade.codigoproduto=produtos.codigo "
                  "left join clientes on clientes.codigo=fec_nota.cliente where "
                  "(coalesce(fec_saidas.flagvenda,0)=0)";
    // A sale whose recording never finished is no sale to take goods back from: the till's own
    // database may hold one, the server only what was carried there or sold at the back office.
    if (principal) sql += condicaovendagravada();
    const QString e = escolha.trimmed().toLower();
    // the operator's "%" and "_" stay wildcards; a backslash is the text's own
    const QString parecido = padraolike(QStringLiteral("%"), x, QStringLiteral("%"), true);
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
    p.sql = sql + condicao + " group by fec_nota.numero";
    return p;
}

QString sqlitens(int venda, bool mysql)
{
    return "select "
           "saidas.id,saidas.nitem,saidas.numero,saidas.codigo_produto,saidas.codigoprincipal," +
           QString(mysql ? "if(" : "iif(") +
           "coalesce(produtos.codigo_barra,'')<>'',produtos.codigo_barra,grade.codigobarra) as "
           "codigobarra,produtos.descricao,produtos.referencia,"
           "saidas.unidade,saidas.marca,saidas.usuario,saidas.quantidade,saidas.preco_venda,"
           "saidas.totalitem,saidas.quantidadetrocaprovisoria,saidas.quantidadetroca,"
           "saidas.cliente,saidas.vendedor,saidas.preco_venda,saidas.preco_tabela,"
           "saidas.preco_custo,saidas.valor_frete,saidas.acrescimo,saidas.desconto,"
           "saidas.ipi_item,saidas.icms_substituicao "
           "from saidas join produtos on "
           "produtos.codigo=cast(saidas.codigoprincipal as varchar(15)) "
           "left join grade on grade.codigo=saidas.codigo_produto where saidas.numero=" +
           QString::number(venda) + " and coalesce(saidas.quantidade,0)>0 ";
}

namespace {

// The sale whose number is `numero` (an SQL expression) is neither cancelled at the till, nor
// kept flagged once undone, nor has its note cancelled: a condition to add to a where clause.
QString naocancelada(const QString &numero)
{
    const QString vazio = quoted({});
    return " and exists (select 1 from fec_saidas f where f.numero=" + numero +
           " and coalesce(f.status," + vazio + ")<>" + quoted(QStringLiteral("EC")) +
           " and coalesce(f.flagvenda,0)=0) and not exists (select 1 from fec_nota n where "
           "n.numero=" +
           numero + " and (coalesce(n.situacao," + vazio + ")=" +
           quoted(QStringLiteral("CANCELADA")) + " or upper(coalesce(n.situacaonfe," + vazio +
           "))=" + quoted(QStringLiteral("NFE CANCELADA")) + "))";
}

} // namespace

QString recusavenda(TConexao &c, int venda)
{
    const QString n = QString::number(venda);
    Dataset d(&c);
    abretraduzido(d, "select count(*) as n from fec_saidas where numero=" + n);
    if (d.fieldByName("n").asInteger() == 0)
        return "A venda " + n + " não está gravada: seus ítens não podem ser trocados";
    abretraduzido(d, "select count(*) as n from fec_saidas where numero=" + n + naocancelada(n));
    bool cancelada = d.fieldByName("n").asInteger() == 0;
    // On the server a sale this till cancelled stands whole until the traffic program carries
    // the command that undoes it there: the till's own mark tells.
    if (!cancelada && &c != &geral->conexao) {
        Dataset marca(&geral->conexao);
        marca.open("select count(*) as n from fec_saidas where numeroservidor=" + n +
                   " and coalesce(status," + quoted({}) + ")=" + quoted(QStringLiteral("EC")));
        cancelada = marca.fieldByName("n").asInteger() > 0;
    }
    if (cancelada) return "A venda " + n + " foi cancelada: seus ítens não podem ser trocados";
    return {};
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

// How the exchange's cash row begins its history, and how the closing knows it.
const QString iniciohistoricocaixa = QStringLiteral("TROCA NRO: ");

} // namespace

QString condicaovendasemtroca()
{
    return QStringLiteral(" and (coalesce(fec_saidas.totalpagar,0)>=0)");
}

QString condicaocaixasemtroca()
{
    return " and (coalesce(fcaixa.historico," + quoted({}) + ") not like " +
           quoted(iniciohistoricocaixa.trimmed() + "%") + ")";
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

// A missing form of payment is paid as cash. Raises ErroBanco when the forms cannot be read:
// an unread one is no missing one, and the exchange would be booked under cash.
FormaTroca formatroca(TConexao &c)
{
    FormaTroca f;
    Dataset d(&c);
    d.open("select codigo,tipo from formas where tipo=" + quoted(QStringLiteral("TROCA")));
    if (!d.isEmpty()) {
        f.codigo = d.fieldByName("codigo").asInteger();
        f.tipo = d.fieldByName("tipo").asString();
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

// The exchange's rows carry the user who makes it (as a sale's rows carry him), not the earlier
// sale's: a user's closing and the movement listing find the exchange under its cashier.
QString insercaoitem(const Item &i, int n, const QString &usuario)
{
    const Money q = i.qtroca;
    return "insert into saidas(numero,nvendaanterior,nitemtrocado,usuario,codigo_produto,"
           "codigoprincipal,descricao,unidade,marca,cliente,vendedor,preco_venda,preco_tabela,"
           "datavenda,quantidade,totalitem,preco_custo,valor_frete,acrescimo,desconto,ipi_item,"
           "icms_substituicao,hora,codloja) values(" +
           QString::number(n) + "," + QString::number(i.numero) + "," + QString::number(i.nitem) +
           "," + quoted(usuario) + "," + quoted(i.codigo_produto) + "," +
           quoted(i.codigoprincipal) + "," + quoted(i.descricao) + "," + quoted(i.unidade) + "," +
           quoted(i.marca) + "," + QString::number(i.cliente) + "," + QString::number(i.vendedor) +
           "," + valorsql(i.preco_venda) + "," + valorsql(i.preco_tabela) + "," +
           quoted(databanco(geral->datahoje)) + "," + valorsql(-q) + "," + valorsql(-i.credito()) +
           "," + valorsql(i.preco_custo * q) + "," + numero(i.valor_frete) + "," +
           numero(i.acrescimo) + "," + numero(i.desconto) + "," + numero(i.ipi_item) + "," +
           numero(i.icms_substituicao) + "," + quoted(horaagora()) + "," +
           QString::number(geral->codigogeraldaloja) + ")";
}

QString insercaocabecalho(const Item &ultimo,
                          const CabecalhoAnterior &a,
                          int n,
                          Money total,
                          Money lucro,
                          const QString &usuario)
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
           QString::number(ultimo.vendedor) + "," + quoted(usuario) + "," +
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

// The mark of an exchange (troca.h): what the till still owes it in the main database once
// the exchange's database holds it.
struct Marca
{
    int numero = 0;
    QString estacao, unico, comando; // the cash row: its station, unique number and statement
    QString identidade;              // in tipovend.idunico; empty: an earlier build's mark
    bool principal = false;          // the exchange lives in the main database, not the server's
    QDateTime momento;               // when its commit was (or was about to be) asked
    QString estado;                  // "PENDENTE" or "FEITA"; empty: an earlier build's mark
    // The marketplace's products, "principal/grade" joined by ";" (grade 0 for none). An
    // earlier build kept none: they are read from the exchange's rows when it is found.
    QString produtos;
    bool semprodutos = false;
};

const QString pendente = QStringLiteral("PENDENTE");
const QString feita = QStringLiteral("FEITA");

// A commit whose answer was lost may still be landing at its database: for this long after it
// the mark's exchange not found is not yet taken for one never made.
constexpr qint64 esperaincerta = 120;
const QString formatomomento = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// The station as the till's cash rows name it (NSERIEHD).
QString estacao()
{
    return esquerda(serialvolume(QStringLiteral("C")), 20);
}

// The exchange's identity, drawn before anything of it is written: unique as the sale's rows'
// are (the station, the clock to the millisecond and a random number, digested).
QString novaidentidade()
{
    return geramd5(estacao().trimmed() + QStringLiteral("troca") +
                   QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss.zzz")) +
                   QString::number(QRandomGenerator::global()->bounded(9999999)));
}

QString produtosdastroca(const Troca &t)
{
    QStringList l;
    for (const Item &i : t.itens) {
        if (i.qtroca <= Money()) continue;
        const QString principal = i.codigoprincipal.trimmed();
        const QString produto = i.codigo_produto.trimmed();
        l << QString::number(principal.toInt()) + "/" +
                 QString::number(principal == produto ? 0 : produto.toInt());
    }
    return l.join(';');
}

Marca novamarca(const Troca &t,
                const FormaTroca &forma,
                int n,
                int vendedor,
                const QString &operador,
                Money total)
{
    Marca m;
    m.numero = n;
    const QString serial = serialvolume(QStringLiteral("C"));
    m.estacao = estacao();
    const QString hora = horaagora();
    m.unico = (t.codigoclienteaba + serial + QString::number(geral->codigogeraldaloja) +
               sonumeros(diadocalendario().toString(QStringLiteral("dd/MM/yyyy"))) +
               sonumeros(hora) + QString::number(QRandomGenerator::global()->bounded(5445456)))
                  .left(50);
    const QString historico =
        (iniciohistoricocaixa + QString::number(n) + " REF. A VENDA: " +
         QString::number(t.itens.isEmpty() ? 0 : t.itens.last().numero) + " DO DIA: " + t.datavenda)
            .left(80);
    m.comando = "INSERT INTO FCAIXA (DATA, OPERADOR, FORMAPAGTO, NOMEFORMA, HISTORICO, COLETA, "
                "FUNDODECAIXA, CONTASRECEBIDAS, PAGAMENTOS, SANGRIA, VENDEDOR, CODLOJA, NSERIEHD, "
                "HORA, CODOPERADOR, NUMEROUNICO) VALUES (" +
                quoted(databanco(geral->datahoje)) + ", " + quoted(operador) + ", " +
                QString::number(forma.codigo) + ", " + quoted(forma.tipo) + ", " +
                quoted(historico) + ", 0, 0, 0, " + valorsql(total) + ", 0, " +
                QString::number(vendedor) + ", " + QString::number(geral->codigogeraldaloja) +
                ", " + quoted(serial) + ", " + quoted(hora) + ", " + QString::number(vendedor) +
                ", " + quoted(m.unico) + ")";
    m.identidade = novaidentidade();
    m.momento = QDateTime::currentDateTime();
    m.estado = pendente;
    m.produtos = produtosdastroca(t);
    return m;
}

// The mark noted. The products go as a value of their own: an exchange of a whole sale's
// items is as long as the sale, more than any text literal of a statement may hold.
bool anota(const Marca &m)
{
    return gravabancovalores(
        "insert into caixatroca(numero,nseriehd,numerounico,comando,identidade,principal,"
        "momento,estado,listaprodutos) values(" +
            QString::number(m.numero) + "," + quoted(m.estacao) + "," + quoted(m.unico) + "," +
            quoted(m.comando) + "," + quoted(m.identidade) + "," +
            quoted(m.principal ? QStringLiteral("S") : QStringLiteral("N")) + "," +
            quoted(m.momento.toString(formatomomento)) + "," + quoted(m.estado) + ",?)",
        {m.produtos});
}

QString removemarca(int n)
{
    return "delete from caixatroca where numero=" + QString::number(n);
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

// The marks of this station, oldest first. Marks of an earlier build lack the later columns.
QList<Marca> marcasdaestacao()
{
    QList<Marca> marcas;
    Dataset d(&geral->conexao);
    d.open("select * from caixatroca where nseriehd=" + quoted(estacao()) + " order by numero");
    const auto texto = [&d](const char *coluna) {
        return d.hasField(QLatin1String(coluna)) ? d.fieldByName(QLatin1String(coluna)).asString()
                                                 : QString();
    };
    for (d.first(); !d.eof(); d.next()) {
        Marca m;
        m.numero = d.fieldByName("numero").asInteger();
        m.estacao = d.fieldByName("nseriehd").asString();
        m.unico = d.fieldByName("numerounico").asString();
        m.comando = d.fieldByName("comando").asString();
        m.identidade = texto("identidade").trimmed();
        m.principal = texto("principal").trimmed() == QLatin1String("S");
        m.momento = QDateTime::fromString(texto("momento").trimmed(), formatomomento);
        m.estado = texto("estado").trimmed();
        // the list of a mark noted before it had a column that holds any exchange
        m.produtos = texto("listaprodutos").trimmed();
        if (m.produtos.isEmpty()) m.produtos = texto("produtos").trimmed();
        m.semprodutos = m.identidade.isEmpty() && m.produtos.isEmpty();
        marcas << m;
    }
    return marcas;
}

// Whether the mark's exchange is in its database: 1 found, 0 not there, -1 not asked (the
// database did not answer). An earlier build's mark is asked by the exchange's number, and its
// products are read from the exchange's rows.
int pergunta(Marca &m)
{
    TConexao &c = m.principal ? geral->conexao : geral->pdv;
    const QString n = QString::number(m.numero);
    try {
        Dataset d(&c);
        abretraduzido(d, m.identidade.isEmpty()
                             ? "select count(*) as n from fec_saidas where numero=" + n
                             : "select count(*) as n from tipovend where idunico=" +
                                   quoted(m.identidade));
        if (d.fieldByName("n").asInteger() == 0) return 0;
        if (m.semprodutos) {
            Dataset p(&c);
            p.open("select codigoprincipal, codigo_produto from saidas where numero=" + n);
            QStringList l;
            for (p.first(); !p.eof(); p.next()) {
                const QString principal = p.fieldByName("codigoprincipal").asString().trimmed();
                const QString produto = p.fieldByName("codigo_produto").asString().trimmed();
                l << QString::number(principal.toInt()) + "/" +
                         QString::number(principal == produto ? 0 : produto.toInt());
            }
            m.produtos = l.join(';');
            m.semprodutos = false;
        }
        return 1;
    } catch (const std::exception &e) {
        gravalog("Troca " + n + " pendente, " + (m.principal ? "banco" : "servidor") +
                 " sem resposta: " + textoerro(e));
        return -1;
    }
}

// What a finish left for the next closing: the cash row the main database refused, the
// marketplace rows whose queue could not be decided (each empty when done).
struct Conclusao
{
    QString caixa, fila;
};

// The mark stays, as made, with its products, for the next closing to finish (an earlier
// build's mark read them from the exchange's rows, which that closing does not ask).
void ficafeita(const Marca &m)
{
    if (!gravabancovalores("update caixatroca set estado=?,listaprodutos=? where numero=" +
                               QString::number(m.numero),
                           {feita, m.produtos}))
        gravalog("Troca " + QString::number(m.numero) +
                 " feita, marca não atualizada: " + ultimafalhagravacao());
}

// The till's part of a made exchange, in one transaction of the main database: the cash row
// unless its unique number is there (a row an earlier build wrote), the marketplace rows and
// the mark's removal. A closing must find the mark (closed already by another pass, nothing is
// written again); the press that made the exchange need not (a till of an earlier build that
// shares the main database removes every mark it finds). A marketplace queue that could not be
// decided (the store's integrator or a product's link unread) writes none of its rows and
// keeps the mark, made, in the cash row's own write, so the rows are neither lost nor written
// twice; a refused cash row keeps it too, made after the refusal. Either way the mark stays as
// made for the next closing.
Conclusao conclui(const Marca &m, bool dapropriatroca = false)
{
    Conclusao r;
    QStringList mercado;
    try {
        for (const QString &par : m.produtos.split(';', Qt::SkipEmptyParts)) {
            const QString sql = instrucaosyncestoque(par.section('/', 0, 0).toInt(),
                                                     par.section('/', 1, 1).toInt(),
                                                     geral->codigogeraldaloja,
                                                     QStringLiteral("TROCA"));
            if (!sql.isEmpty()) mercado << sql;
        }
    } catch (const std::exception &e) {
        r.fila = textoerro(e);
        gravalog("Sync estoque troca: " + r.fila);
    }
    const bool gravou = gravaemtransacao([&](TransacaoGravacao &tr) {
        Dataset d(&geral->conexao);
        d.open("select count(*) as n from fcaixa where numerounico=" + quoted(m.unico));
        if (d.fieldByName("n").asInteger() == 0) tr.exige(m.comando);
        // a made exchange whose mark still read as pending would hold back the station's next
        // press as one that could not be confirmed
        if (!r.fila.isEmpty())
            return m.estado == feita ||
                   tr.exige("update caixatroca set estado=" + quoted(feita) +
                            ",listaprodutos=" + quoted(m.produtos) +
                            " where numero=" + QString::number(m.numero)) == 1 ||
                   dapropriatroca;
        // A marketplace row the database refuses is lost to the integrator's queue alone: the
        // cash row and the mark's end do not wait for it, and the log keeps it.
        for (const QString &sql : mercado)
            if (!tr.tenta(sql)) gravalog("Sync estoque troca recusado: " + sql);
        return tr.exige(removemarca(m.numero)) == 1 || dapropriatroca;
    });
    if (gravou) return r;
    r.caixa = ultimafalhagravacao();
    if (r.caixa.isEmpty()) {
        // closed already by another pass, which queued its rows
        r.fila.clear();
        return r;
    }
    gravalog("Erro ao inserir fcaixa: " + r.caixa + "  texto: " + m.comando);
    if (m.estado != feita) ficafeita(m);
    return r;
}

// What the operator reads of a marketplace queue left for the next closing.
QString avisofila(int numero, const QString &falha)
{
    return "Não consegui ler a integração do marketplace da troca nº " + QString::number(numero) +
           ": " + falha;
}

const QString filapendente = QStringLiteral(
    "\rA fila de estoque do marketplace fica pendente e será gravada no próximo login ou na "
    "próxima abertura da troca");

// Whether a mark not found may still see its commit land: within the wait either way of its
// time (a clock set back does not hold it longer). An earlier build's mark has no time.
bool aindaincerta(const Marca &m)
{
    if (!m.momento.isValid()) return false;
    return qAbs(m.momento.secsTo(QDateTime::currentDateTime())) < esperaincerta;
}

QString mensagemesgotada(const QString &descricao)
{
    return "Quantidade de troca não pode ser maior que (quantidade vendida - Qt.Trocada), "
           "produto: " +
           descricao +
           "\rOutra troca desta venda foi gravada depois que ela foi aberta aqui; os ítens foram "
           "lidos de novo. Troca não efetuada";
}

QString numeros(const QList<int> &l)
{
    QStringList t;
    for (int n : l)
        t << QString::number(n);
    return t.join(QStringLiteral(", "));
}

// The refusal of a press while marks of this station wait, or the earlier exchanges it found
// made; empty when the press goes on.
QString recusapelasmarcas(const Acerto &a, Resultado &r)
{
    if (!a.falhaleitura.isEmpty()) {
        r.falhaerro = true;
        return "Não consegui ler as trocas anteriores desta estação: " + a.falhaleitura +
               "\rTroca não efetuada";
    }
    if (!a.feitas.isEmpty()) {
        r.feitasantes = a.feitas;
        // The press may have been for other items than the earlier exchange's: the form is
        // cleared either way, and the operator reads that nothing of this screen was recorded.
        const QString nada = QStringLiteral(
            "\rOs ítens desta tela não foram gravados agora: pesquise a venda de novo e confira o "
            "que já foi trocado");
        return (a.feitas.size() == 1
                    ? "A troca nº " + numeros(a.feitas) +
                          ", que não pôde ser confirmada, foi gravada: ela está feita e não foi "
                          "feita de novo"
                    : "As trocas nº " + numeros(a.feitas) +
                          ", que não puderam ser confirmadas, foram gravadas: elas estão feitas e "
                          "não foram feitas de novo") +
               nada;
    }
    r.falhaerro = true;
    if (!a.semresposta.isEmpty())
        return QStringLiteral(
            "Há uma troca anterior desta estação que não pôde ser confirmada no servidor: "
            "nenhuma troca é feita até que o servidor responda. Troca não efetuada");
    if (!a.aguardando.isEmpty())
        return "Há uma troca anterior desta estação (nº " + numeros(a.aguardando) +
               ") cuja gravação ainda pode estar em andamento: nenhuma troca é feita antes de " +
               a.liberacao.toString(QStringLiteral("hh:mm:ss")) + ". Troca não efetuada";
    r.falhaerro = false;
    return {};
}

} // namespace

Acerto acertamarcas(bool perguntaservidor)
{
    Acerto a;
    if (!geral) return a;
    QList<Marca> marcas;
    try {
        marcas = marcasdaestacao();
    } catch (const std::exception &e) {
        a.falhaleitura = textoerro(e);
        gravalog("Marcas das trocas não lidas: " + a.falhaleitura);
        return a;
    }
    QStringList recusadas, filas;
    for (Marca &m : marcas) {
        const QString n = QString::number(m.numero);
        if (m.estado != feita) {
            if (!m.principal && !perguntaservidor) {
                a.semresposta << m.numero;
                continue;
            }
            const int achou = pergunta(m);
            if (achou < 0) {
                a.semresposta << m.numero;
                continue;
            }
            if (achou == 0) {
                if (aindaincerta(m)) {
                    a.aguardando << m.numero;
                    const QDateTime fim = m.momento.addSecs(esperaincerta);
                    if (!a.liberacao.isValid() || fim > a.liberacao) a.liberacao = fim;
                } else if (!gravabanco(removemarca(m.numero))) {
                    // its exchange was never made; the next closing removes it
                    gravalog("Marca da troca " + n + " não removida: " + ultimafalhagravacao());
                }
                continue;
            }
            a.feitas << m.numero;
        }
        const Conclusao c = conclui(m);
        if (!c.caixa.isEmpty())
            recusadas << "Erro ao inserir fcaixa da troca nº " + n + ": " + c.caixa;
        if (!c.fila.isEmpty()) filas << avisofila(m.numero, c.fila);
    }
    if (!recusadas.isEmpty() || !filas.isEmpty())
        aviso((recusadas + filas).join('\r') +
              (recusadas.isEmpty()
                   ? QString()
                   : QStringLiteral("\rO lançamento de caixa fica pendente e será feito de novo "
                                    "no próximo login ou na próxima abertura da troca")) +
              (filas.isEmpty() ? QString() : filapendente));
    return a;
}

namespace {

void concluida(Resultado &r, const Conclusao &c)
{
    r.falhacaixa = c.caixa;
    if (!c.fila.isEmpty()) r.avisofila = avisofila(r.numero, c.fila) + filapendente;
}

} // namespace

Resultado grava(const Troca &t, const Destino &d)
{
    Resultado r;
    r.credito = credito(t);
    TConexao &c = *d.conexao;
    const bool principal = &c == &geral->conexao;
    // What earlier presses of this station left unconfirmed is settled first, on either
    // connection: made again on the figures read before it, an exchange would credit and
    // take stock twice.
    r.falha = recusapelasmarcas(acertamarcas(d.servidor), r);
    if (!r.falha.isEmpty()) return r;
    // A sale cancelled since the form read it gives nothing back (its transaction checks the
    // sale's own database again; the till's mark of a sale on the server is read here)
    if (!t.itens.isEmpty()) {
        try {
            r.falha = recusavenda(c, t.itens.last().numero);
        } catch (const std::exception &e) {
            r.falha = "Não consegui ler a venda " + QString::number(t.itens.last().numero) +
                      ": " + textoerro(e) + "\rTroca não efetuada";
            r.falhaerro = true;
            return r;
        }
        if (!r.falha.isEmpty()) {
            r.falha += QStringLiteral("\rTroca não efetuada");
            r.falhaerro = true;
            r.vendacancelada = true;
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
    FormaTroca forma;
    try {
        forma = formatroca(c);
    } catch (const std::exception &e) {
        r.falha =
            "Erro ao ler a forma de pagamento TROCA: " + textoerro(e) + "\rTroca não efetuada";
        r.falhaerro = true;
        return r;
    }
    Money total, lucro;
    for (const Item &i : t.itens) {
        if (i.qtroca <= Money()) continue;
        total -= i.credito();
        lucro += -i.credito() + i.preco_custo * i.qtroca;
    }
    const QString n = QString::number(r.numero);
    // the document's rows carry the user as a sale's do; the cash row his whole name, as every
    // cash row does
    const QString usuario = usuariodavenda(geral->usua);
    Marca marca = novamarca(t, forma, r.numero, anterior.vendedor, geral->usua, r.credito);
    marca.principal = principal;
    if (!anota(marca)) {
        r.falha = "Não consegui anotar o lançamento de caixa da troca: " + ultimafalhagravacao() +
                  "\rTroca não efetuada";
        r.falhaerro = true;
        return r;
    }
    Estagio estagio = Estagio::Itens;
    Money creditoatual;
    QString esgotado;   // the item another exchange left short of what is given back here
    bool todas = false; // every statement ran: a failure is the commit's, whose answer was lost
    const bool gravou = gravaemtransacao(c, [&](TransacaoGravacao &tr) {
        todas = false;
        esgotado.clear();
        estagio = Estagio::Itens;
        for (const Item &i : t.itens)
            if (i.qtroca > Money()) tr.exige(insercaoitem(i, r.numero, usuario));
        estagio = Estagio::Cabecalho;
        tr.exige(insercaocabecalho(ultimo, anterior, r.numero, total, lucro, usuario));
        estagio = Estagio::Pagamento;
        tr.exige("insert into tipovend(numero,codtipo,nometipo,data,valorpago,vendedor,flagvenda,"
                 "numeroservidor,operador,codloja,idunico) values(" +
                 n + "," + QString::number(forma.codigo) + "," + quoted(forma.tipo) + "," +
                 quoted(databanco(geral->datahoje)) + "," + valorsql(-r.credito) + "," +
                 QString::number(anterior.vendedor) + ",0,0," + quoted(usuario) + "," +
                 QString::number(geral->codigogeraldaloja) + "," + quoted(marca.identidade) + ")");
        int k = 0;
        for (const Item &i : t.itens) {
            if (i.qtroca <= Money()) continue;
            estagio = Estagio::Quantidades;
            // against the sold row as it stands, not as the form read it: another till may
            // have taken units back since (a half of the last step of four decimals spares the
            // double column's rounding), or the sale may have been cancelled
            const QString mais = valorsql(i.qtroca);
            if (tr.exige("update saidas set quantidadetroca=coalesce(quantidadetroca,0)+" + mais +
                         " where numero=" + QString::number(i.numero) + " and nitem=" +
                         QString::number(i.nitem) + " and coalesce(quantidadetroca,0)+" + mais +
                         "<=coalesce(quantidade,0)+0.00005" +
                         naocancelada(QStringLiteral("saidas.numero"))) == 0) {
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
        todas = true;
        return true;
    });
    if (gravou) {
        r.gravada = true;
        concluida(r, conclui(marca, true));
        return r;
    }
    const QString falha = ultimafalhagravacao();
    if (!todas) {
        // rolled back before its commit was asked: never made
        if (!gravabanco(removemarca(r.numero)))
            gravalog("Marca da troca " + n + " não removida: " + ultimafalhagravacao());
        QString cancelada;
        if (!esgotado.isEmpty()) {
            try {
                cancelada = recusavenda(c, ultimo.numero);
            } catch (const std::exception &e) {
                gravalog("Troca: a venda " + QString::number(ultimo.numero) +
                         " não foi lida de novo: " + textoerro(e));
            }
        }
        if (!cancelada.isEmpty()) {
            r.falha = cancelada + "\rTroca não efetuada";
            r.falhaerro = true;
            r.vendacancelada = true;
        } else if (!esgotado.isEmpty()) {
            r.falha = mensagemesgotada(esgotado);
            r.quantidademudou = true;
        } else {
            r.falha = mensagemestagio(estagio, falha, r.credito, creditoatual, r.falhaerro);
        }
        return r;
    }
    // A commit whose answer was lost: the database may hold the exchange, which then stands
    // as recorded (told as a failure, it would be made again, credit and stock twice).
    if (pergunta(marca) > 0) {
        r.gravada = true;
        concluida(r, conclui(marca, true));
        return r;
    }
    // Not known, or its commit may still land: the mark waits from now, and no exchange of
    // this station is made until it is closed by what the database holds.
    if (!gravabanco("update caixatroca set momento=" +
                    quoted(QDateTime::currentDateTime().toString(formatomomento)) +
                    " where numero=" + n))
        gravalog("Marca da troca " + n + " sem a hora da confirmação: " + ultimafalhagravacao());
    r.falha =
        (principal ? "Não foi possível confirmar se a troca nº "
                   : "Não foi possível confirmar no servidor se a troca nº ") +
        n + " foi gravada: " + falha +
        (principal ? QStringLiteral("\rNão faça a troca de novo: abra a troca outra vez, ela "
                                    "mostra o que já foi trocado")
                   : QStringLiteral("\rNão faça a troca de novo: abra a troca outra vez com o "
                                    "servidor no ar, ela mostra o que já foi trocado"));
    r.falhaerro = true;
    return r;
}

} // namespace troca
