// Measures what the cashier and the manager wait on as the till's history grows: one till of
// about 300 sales a day, each of five items with its note and payment line, one sale in twenty
// paid in three instalments, written as the till writes them (the same tables and columns,
// each day's rows in one statement per table), on a copy of the template and, when the test
// server's variables (BALCORA_MYSQL_*) name a MariaDB server, on a database the lists build
// there. The same operations run on a day, a month and a year of history, always over today's
// sales: their time (median of five runs) and what the engine read for them (Firebird's page
// fetches, MySQL's handler reads, for the whole database), and the rows they found. Goal:
// each operation reads at a year at most three times what it reads at a day.
//
//   desempenhohistorico [--planos] [--dias N]
//
// --planos: each statement an operation sent, with the engine's plan for it, at the largest
// size. --dias N: the largest size in days (365 unless given).
#include "configuracao.h"
#include "core/conexao.h"
#include "core/dataset.h"
#include "core/documentos.h"
#include "core/erros.h"
#include "core/filas.h"
#include "core/flags.h"
#include "core/gravacao.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "core/widgets/evdateedit.h"
#include "core/widgets/evnumedit.h"
#include "fiscal/nfce/formularioemissao.h"
#include "saledialogs/ubaixarecpdv.h"
#include "stock/troca.h"
#include "testsupport/instalacao.h"
#include "testsupport/medidas.h"
#include "testsupport/planos.h"
#include "testsupport/roteiro.h"
#include "tillfunctions/u_relv18.h"
#include "vendasanteriores.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int vendaspordia = 300;
constexpr int execucoes = 5;
// the customer of today's first sale, an instalment sale: the one the searches look for
constexpr int clientedodia = 9001;
const char *const nomedodia = "MARIA HISTORICO DA SILVA";

bool mysql()
{
    return geral->conexao.ehMySql();
}

void executa(const QString &sql)
{
    if (!gravabanco(sql)) encerramedida("not written: " + ultimafalhagravacao() + "\n" + sql);
}

// What the engine has read so far, for the whole database: every connection of the benchmark
// counts (the customer's titles read through the server's). Nothing else uses the database or
// the benchmark's server meanwhile.
qint64 lidas()
{
    Dataset d(&geral->conexao);
    d.open(mysql() ? QStringLiteral("select sum(variable_value) from "
                                    "information_schema.global_status where variable_name like "
                                    "'HANDLER_READ%'")
                   : QStringLiteral("select sum(i.mon$page_fetches) from mon$attachments a "
                                    "join mon$io_stats i on i.mon$stat_id=a.mon$stat_id"));
    return d.field(0).valor().toLongLong();
}

// ---- the history ----

// A text expression of the engine's dialect joining its parts.
QString junta(const QStringList &partes)
{
    return mysql() ? "concat(" + partes.join(u',') + ")" : partes.join(QLatin1String(" || "));
}

// The values a day's rows are made of, as expressions of the engine's statement: the sale's
// number, its position in the day, its customer, its time and, for items, the item's number.
struct Expressoes
{
    QString n, i, c, h, j, k;
};

// The statements of one day of `quantas` sales numbered from `base`, on `dia`: each table's
// rows as the till writes them (fec_saidas and fec_nota as the recording does, the items of
// saidas and prodnota, the payment line of tipovend, the instalments of receber as the
// instalment form writes them) and, for a whole day, the drawer's six movements of fcaixa (the
// float, a withdrawal, a title received and the count of each method at the closing) and the
// payment lines of thirty pre-sales paid at the till (tipovorc). The
// day's sales from `naolevadas` on were not carried to the server yet. On Firebird one block;
// on MySQL one statement a table, over its sequence tables.
QStringList dia(const QDate &diavenda, int base, int quantas, int naolevadas, bool comerro)
{
    const QDate hoje = geral->datahoje;
    const QString d = quoted(databanco(diavenda));
    Expressoes e;
    QString de, dej, depar;
    if (mysql()) {
        e = {QStringLiteral("(%1+s.seq)").arg(base),
             QStringLiteral("s.seq"),
             QString(),
             QStringLiteral("concat(lpad(8+s.seq div 30,2,'0'),':',lpad(mod(s.seq*2,60),2,'0'),"
                            "':00')"),
             QStringLiteral("j.seq"),
             QStringLiteral("k.seq")};
        e.c = "(case when mod(" + e.n + ",5)=0 then mod(" + e.n + " div 5,500)+1 else 0 end)";
        de = QStringLiteral(" from seq_0_to_%1 s").arg(quantas - 1);
        dej = de + QStringLiteral(" cross join seq_1_to_5 j");
        depar = de + " where mod(" + e.n + ",20)=0";
    } else {
        e = {QStringLiteral(":n"), QStringLiteral(":i"), QStringLiteral(":c"),
             QStringLiteral(":h"), QStringLiteral(":j"), QStringLiteral(":k")};
    }
    const QString nome = "(case when " + e.c + ">0 then " +
                         junta({QStringLiteral("'CLIENTE '"), e.c}) + " else 'CONSUMIDOR' end)";
    const QString forma =
        "(case when mod(" + e.n + ",20)=0 then 4 when mod(" + e.n + ",3)=0 then 2 else 1 end)";
    const QString nomeforma = "(case when mod(" + e.n + ",20)=0 then 'CREDIARIO' when mod(" + e.n +
                              ",3)=0 then 'CARTAO' else 'DINHEIRO' end)";
    const QString levada =
        "(case when " + e.i + QStringLiteral(">=%1 then null else 'SIM' end)").arg(naolevadas);
    const QString caixa = mysql() ? "cast(concat(" + d + ",' '," + e.h + ") as datetime)"
                                  : "cast(" + d + " || ' ' || " + e.h + " as timestamp)";
    // one of the day's notes came back with an error; those of the days before were sent again
    const QString situacao =
        comerro ? "(case when " + e.i + "=7 then 'NFe com Erro' else 'NFe Aceita' end)"
                : QStringLiteral("'NFe Aceita'");
    const QString saida =
        "insert into fec_saidas(numero,data,hora,datacaixa,dt_entrega,nome,cliente,vendedor,"
        "codoperador,usuario,subtotal,totalpagar,totalprodutos,troco,lucrobruto,desconto,"
        "acrescimo,flagvenda,contravale,entregue,sinctrafego,gravounoservidor,processouestoque,"
        "nronotafe,nseriehd,nvendaanterior,numeroservidor,codloja,cnpj_cpf,observacao)";
    const QString saidavalores = e.n + "," + d + "," + e.h + "," + caixa + "," + d + "," + nome +
                                 "," + e.c + ",1,0,'G',50,50,50,mod(" + e.n +
                                 ",7),20,0,0,0,0,'SIM','SIM'," + levada + ",'SIM'," + e.n +
                                 ",'0A1B2C3D'," + e.n + "," + e.n + ",1,'',''";
    const QString nota =
        "insert into fec_nota(numero,data,hora,dt_entrega,data_emissao_nf,data_saida_nf,nome,"
        "cliente,vendedor,codoperador,usuario,subtotal,totalpagar,totalprodutos,troco,"
        "lucrobruto,desconto,acrescimo,tipoemissao,tipo_nota,situacao,modelo,nronotafe,"
        "situacaonfe,retornosefaz,tipoambiente,nseriehd,numeroservidor,codloja,cnpj_cpf)";
    const QString notavalores = e.n + "," + d + "," + e.h + "," + d + "," + d + "," + d + "," +
                                nome + "," + e.c +
                                ",1,0,'G',50,50,50,0,20,0,0,'NORMAL','S',"
                                "'NORMAL','65'," +
                                e.n + "," + situacao + ",'',2,'0A1B2C3D'," + e.n + ",1,''";
    const QString item =
        "insert into saidas(numero,nitem,idunico,codigo_produto,codigoprincipal,descricao,marca,"
        "unidade,quantidade,preco_venda,preco_tabela,preco_custo,totalitem,datavenda,hora,"
        "cliente,vendedor,usuario,flagvenda,baixaestoque,servico,codloja,numeroservidor)";
    const QString itemvalores =
        e.n + "," + e.j + "," + junta({QStringLiteral("'S'"), e.n, QStringLiteral("'-'"), e.j}) +
        "," + e.j + "," + e.j + "," + junta({QStringLiteral("'PRODUTO '"), e.j}) +
        ",'MARCA','UN',1,10,10,6,10," + d + "," + e.h + "," + e.c + ",1,'G',0,'SIM','NAO',1," + e.n;
    const QString itemnota =
        "insert into prodnota(numero,nitem,idunico,codigo_produto,codigoprincipal,descricao,"
        "unidade,quantidade,preco_venda,totalitem,datavenda,codloja,numeroservidor)";
    const QString itemnotavalores =
        e.n + "," + e.j + "," + junta({QStringLiteral("'N'"), e.n, QStringLiteral("'-'"), e.j}) +
        "," + e.j + "," + e.j + "," + junta({QStringLiteral("'PRODUTO '"), e.j}) +
        ",'UN',1,10,10," + d + ",1," + e.n;
    const QString pagamento =
        "insert into tipovend(numero,idunico,codtipo,nometipo,valorpago,data,operador,vendedor,"
        "codoperador,flagvenda,codloja,numeroservidor)";
    const QString pagamentovalores = e.n + "," + junta({QStringLiteral("'T'"), e.n}) + "," + forma +
                                     "," + nomeforma + ",50," + d + ",'G',1,0,0,1," + e.n;
    const QString titulo =
        "insert into receber(nro_venda,cliente,portador,nro_documento,tipo_doc,vr_parcela,"
        "situacao,dt_lancamento,dt_emissao,dt_vencimento,valor_a_receber,vr_descontado,codloja)";
    QStringList titulos;
    for (int p = 1; p <= 3; ++p) {
        const QDate vence = diavenda.addDays(30 * p);
        titulos << titulo + (mysql() ? " select " : " values(") + e.n + "," + e.c + "," + nome +
                       "," + junta({e.n, QStringLiteral("'-%1'").arg(p)}) + ",'DUPLICATA',16.66," +
                       quoted(vence < hoje ? QStringLiteral("PAGO") : QStringLiteral("EM ABERTO")) +
                       "," + d + "," + d + "," + quoted(databanco(vence)) + ",16.66,0,1" +
                       (mysql() ? depar : QStringLiteral(");"));
    }
    const QString movimento =
        "insert into fcaixa(data,hora,operador,vendedor,codoperador,codloja,formapagto,nomeforma,"
        "coleta,fundodecaixa,sangria,contasrecebidas,pagamentos,historico,numerounico)";
    const QString movimentovalores =
        d + ",'18:00:00','G',1,0,1,(case " + e.k +
        " when 4 then 1 when 5 then 2 when 6 then 4 else 0 end),(case " + e.k +
        " when 4 then 'DINHEIRO' when 5 then 'CARTAO' when 6 then 'CREDIARIO' else '' end),"
        "(case when " +
        e.k + ">=4 then 100 else 0 end),(case when " + e.k + "=1 then 100 else 0 end),(case when " +
        e.k + "=2 then 50 else 0 end),(case when " + e.k + "=3 then 33.32 else 0 end),0,(case " +
        e.k +
        " when 1 then 'FUNDO DE CAIXA' when 2 then 'SANGRIA' when 3 then 'CONTA RECEBIDA' else "
        "'CONTAGEM' end)," +
        junta({QStringLiteral("'F%1-'").arg(base), e.k});
    // the day's pre-sales paid at the till, one of them by a PIX the store kept
    const QString preventa =
        "insert into tipovorc(numero,codtipo,nometipo,valorpago,data,statuspix,codloja)";
    const QString prevendavalores = QString::number(base) + "+" + e.k + ",(case when " + e.k +
                                    "=0 then 5 else 1 end),(case when " + e.k +
                                    "=0 then 'PIX' else 'DINHEIRO' end),20," + d + ",(case when " +
                                    e.k + "=0 then 'PIX MANTIDO' else null end),1";
    const bool diainteiro = quantas > 1;
    if (mysql()) {
        QStringList l =
            QStringList{saida + " select " + saidavalores + de,
                        nota + " select " + notavalores + de, item + " select " + itemvalores + dej,
                        itemnota + " select " + itemnotavalores + dej,
                        pagamento + " select " + pagamentovalores + de}
            << titulos;
        if (diainteiro)
            l << movimento + " select " + movimentovalores + " from seq_1_to_6 k"
              << preventa + " select " + prevendavalores + " from seq_0_to_29 k";
        return l;
    }
    const QString movimentos =
        diainteiro ? "k = 1; while (k <= 6) do begin " + movimento + " values(" + movimentovalores +
                         "); k = k + 1; end k = 0; while (k < 30) do begin " + preventa +
                         " values(" + prevendavalores + "); k = k + 1; end "
                   : QString();
    return {"execute block as declare variable i integer = 0; declare variable n integer; "
            "declare variable c integer; declare variable h varchar(10); declare variable j "
            "integer; declare variable k integer; begin while (i < " +
            QString::number(quantas) + ") do begin n = " + QString::number(base) +
            " + i; c = iif(mod(n, 5) = 0, mod(n / 5, 500) + 1, 0); h = lpad(8 + i / 30, 2, "
            "'0') || ':' || lpad(mod(i * 2, 60), 2, '0') || ':00'; " +
            saida + " values(" + saidavalores + "); " + nota + " values(" + notavalores +
            "); j = 1; while (j <= 5) do begin " + item + " values(" + itemvalores + "); " +
            itemnota + " values(" + itemnotavalores + "); j = j + 1; end " + pagamento +
            " values(" + pagamentovalores + "); if (mod(n, 20) = 0) then begin " +
            titulos.join(u' ') + " end i = i + 1; end " + movimentos + "end"};
}

// The sales of the day `atras` days before today are numbered from here: a later day's
// numbers are higher, as the till numbers them.
int basedodia(int atras)
{
    return (1000 - atras) * 1000;
}

class Historico
{
public:
    // Today's sales, the last five not yet carried to the server; today's first sale is the
    // day's customer's, in instalments.
    Historico()
    {
        escrevedia(0, vendaspordia - 5);
        const QString n = QString::number(basedodia(0));
        const QString c = QString::number(clientedodia);
        const QString nome = quoted(QString::fromLatin1(nomedodia));
        executa("update fec_saidas set cliente=" + c + ",nome=" + nome + " where numero=" + n);
        executa("update fec_nota set cliente=" + c + ",nome=" + nome + " where numero=" + n);
        executa("update saidas set cliente=" + c + " where numero=" + n);
        executa("update receber set cliente=" + c + ",portador=" + nome + " where nro_venda=" + n);
        m_dias = 1;
    }
    // Days of history before today, up to `dias` in all.
    void ate(int dias)
    {
        for (; m_dias < dias; ++m_dias)
            escrevedia(m_dias, vendaspordia);
        // the statistics of the indexes, as a store's database keeps them
        if (mysql())
            for (const char *t :
                 {"fec_saidas", "fec_nota", "saidas", "prodnota", "tipovend", "receber"})
                executa(QStringLiteral("analyze table ") + QLatin1String(t));
        else
            (void)gravabanco(QStringLiteral("execute procedure ativaindices"));
    }
    int dias() const { return m_dias; }
    // A new sale of today, recorded and not yet past its emission (ultima() its number).
    void novavenda()
    {
        // the one before has reached the server meanwhile, as the traffic program carries it
        if (m_ultima != 0)
            executa("update fec_saidas set gravounoservidor='SIM' where numero=" +
                    QString::number(m_ultima));
        m_ultima = basedodia(0) + 500 + m_novas++;
        for (const QString &sql : dia(geral->datahoje, m_ultima, 1, 1, false))
            executa(sql);
        executa("update fec_saidas set sinctrafego='NAO',gravounoservidor=null where numero=" +
                QString::number(m_ultima));
    }
    int ultima() const { return m_ultima; }

private:
    void escrevedia(int atras, int naolevadas)
    {
        for (const QString &sql : dia(geral->datahoje.addDays(-atras), basedodia(atras),
                                      vendaspordia, naolevadas, atras == 0))
            executa(sql);
    }
    int m_dias = 0;
    int m_novas = 0;
    int m_ultima = 0;
};

// The store the operations need: the user G with the closing's right, the payment methods,
// the seller, five products sold and a catalogue of 5,000 more, and the customers.
void loja()
{
    executa(QStringLiteral("insert into param(codigo,usuario,senha,acesso61) "
                           "values(1,'G','S','True')"));
    executa(QStringLiteral("insert into param2(codigo,usuario) values(1,'G')"));
    executa(QStringLiteral("insert into param3(codigo,usuario) values(1,'G')"));
    for (const char *sql : {
             "insert into formas(codigo,tipo,formanfe) values(1,'DINHEIRO','01')",
             "insert into formas(codigo,tipo,formanfe) values(2,'CARTAO','03')",
             "insert into formas(codigo,tipo,formanfe) values(4,'CREDIARIO','05')",
             "insert into vendedor(codigo,nome,senha) values(1,'VENDEDOR','1')",
         })
        executa(QString::fromLatin1(sql));
    for (int p = 1; p <= 5; ++p)
        executa(QStringLiteral("insert into produtos(codigo,descricao,unidade,prvenda) "
                               "values('%1','PRODUTO %1','UN',10)")
                    .arg(p));
    // the rest of a store's catalogue, which no sale of the history sold
    executa(mysql() ? QStringLiteral("insert into produtos(codigo,descricao,unidade,prvenda) select "
                                     "seq,concat('PRODUTO ',seq),'UN',10 from seq_1000_to_5999")
                    : QStringLiteral("execute block as declare variable i integer = 1000; begin "
                                     "while (i < 6000) do begin insert into produtos(codigo,"
                                     "descricao,unidade,prvenda) values(:i,'PRODUTO ' || :i,'UN',"
                                     "10); i = i + 1; end end"));
    executa(mysql() ? QStringLiteral("insert into clientes(codigo,nome) select seq,concat("
                                     "'CLIENTE ',seq) from seq_1_to_500")
                    : QStringLiteral("execute block as declare variable i integer = 1; begin "
                                     "while (i <= 500) do begin insert into clientes(codigo,"
                                     "nome) values(:i, 'CLIENTE ' || :i); i = i + 1; end end"));
    executa(QStringLiteral("insert into clientes(codigo,nome) values(%1,%2)")
                .arg(clientedodia)
                .arg(quoted(QString::fromLatin1(nomedodia))));
    geral->usua = QStringLiteral("G");
    geral->codigogeraldaloja = 1;
    geral->clientparam.open(QStringLiteral("select * from param where codigo=1"));
    geral->clientparam2.open(QStringLiteral("select * from param2 where codigo=1"));
    geral->clientparam3.open(QStringLiteral("select * from param3 where codigo=1"));
    geral->clientlojas.open(QStringLiteral("select * from lojas where codigo=1"));
    // the server's connection reads the same database, as a till's whose back office is its own
    geral->pdv.desconecta();
    geral->pdv.beforeConnect = geral->conexao.beforeConnect;
}

// ---- the operations ----

struct Medida
{
    qint64 us = 0;
    qint64 lidas = 0;
    int linhas = 0;
};

// Each operation: what it does, and the rows it found or changed (-1: none to tell); and what
// it needs that is no part of it, made before each run.
struct Operacao
{
    const char *nome;
    std::function<int()> faz;
    std::function<void()> prepara = {};
};

int abre(const QString &sql)
{
    Dataset d(&geral->conexao);
    abretraduzido(d, sql);
    d.fetchAll();
    return d.recordCount();
}

int pesquisatroca(const char *escolha, const QString &termo)
{
    const troca::Pesquisa p = troca::montapesquisa(QLatin1String(escolha), termo, mysql(), true);
    return abre(p.sql);
}

// Ctrl P's list of the last notes as the lookup opens it: its first row set, and the count of
// the rest on a thread of its own (here, the same statement counted).
int ultimasnotas()
{
    const ConsultaVendasAnteriores c = consultavendasanteriores(mysql());
    Dataset d(&geral->conexao);
    d.setRowsetSize(200);
    abretraduzido(d, c.inicial);
    const int linhas = d.recordCount();
    Dataset conta(&geral->conexao);
    conta.open("select count(*) from (" + d.sql() + ") contagem");
    return std::max(linhas, conta.field(0).asInteger());
}

int conta(const QString &sql)
{
    Dataset d(&geral->conexao);
    d.open(sql);
    return d.field(0).asInteger();
}

// The closing of today's cash, normal, by either date of the sales, up to its page.
int fechamento(bool datadavenda)
{
    Trelv18 r;
    r.tiporelatorio->setCurrentIndex(1);
    r.destino->setCurrentIndex(0);
    r.tdata1->setDate(geral->datahoje);
    r.tdata2->setDate(geral->datahoje);
    r.filtro->setCurrentText(datadavenda ? QStringLiteral("DATA DA VENDA")
                                         : QStringLiteral("DATA DO CAIXA"));
    r.imprimeClick();
    return -1;
}

int titulos()
{
    Tfbaixarecpdv f;
    f.tcliente->setValue(clientedodia);
    f.pesquisa();
    return f.tquantidade;
}

std::vector<Operacao> operacoes(Historico &h)
{
    const QString hoje = geral->datahoje.toString(QStringLiteral("dd/MM/yyyy"));
    return {
        {"exchange: sales of a date", [hoje] { return pesquisatroca("data", hoje); }},
        {"exchange: sales of a customer",
         [] { return pesquisatroca("cod.cliente", QString::number(clientedodia)); }},
        {"exchange: sales of a name",
         [] { return pesquisatroca("nome cliente", QStringLiteral("MARIA HISTORICO")); }},
        {"a customer's open titles", [] { return titulos(); }},
        {"closing by the cash date", [] { return fechamento(false); }},
        {"closing by the sale date", [] { return fechamento(true); }},
        {"Ctrl P: the last 300 notes", [] { return ultimasnotas(); }},
        {"monitor: sales to send",
         [] {
             return conta("select coalesce(count(*),0) as qtde from fec_saidas where " +
                          vendasalevar());
         }},
        {"login: notes with errors", [] { return conta(sqlnotascomerro()); }},
        {"a sale: its note's number",
         [&h] {
             const QString n = QString::number(h.ultima());
             if (!gravacaodebloco("update fec_nota set nronotafe=" + n +
                                  ",codigonumerico=12345678 where numero=" + n +
                                  ";\nupdate fec_saidas set nronotafe=" + n + " where numero=" + n +
                                  ";"))
                 encerramedida("numbering: " + ultimafalhagravacao());
             return 2;
         },
         [&h] { h.novavenda(); }},
        {"a sale: the emission form's close",
         [&h] {
             if (!encerraemissao(h.ultima())) encerramedida(ultimafalhagravacao());
             return 1;
         },
         [&h] { h.novavenda(); }},
        {"a sale: the till closed over it",
         [&h] {
             // as a till without a back office closes it: with its stock marker
             geral->semtrafego = true;
             const bool fechou = fechacaixasobrevenda(h.ultima());
             geral->semtrafego = false;
             if (!fechou) encerramedida(ultimafalhagravacao());
             return 1;
         },
         [&h] { h.novavenda(); }},
    };
}

// ---- plans ----

QString plano(const QString &sql)
{
    try {
        return planodaconsulta(sql).replace(u'\n', QLatin1String("\n       "));
    } catch (const std::exception &e) {
        return "? " + textoerro(e);
    }
}

// The statements an operation sends (reads and writes), each once, in their order; not the
// benchmark's own counters.
QStringList instrucoes(const Operacao &o)
{
    if (o.prepara) o.prepara();
    QStringList l = instrucoesde([&o] { o.faz(); });
    l.removeIf([](const QString &s) {
        return s.contains(QLatin1String("mon$")) || s.contains(QLatin1String("global_status"));
    });
    return l;
}

// ---- the table ----

Medida mede(const Operacao &o)
{
    std::vector<qint64> tempos, leituras;
    int linhas = 0;
    // the cost of asking the counter itself
    const qint64 a = lidas();
    const qint64 custo = lidas() - a;
    for (int i = 0; i < execucoes; ++i) {
        if (o.prepara) o.prepara();
        const qint64 antes = lidas();
        QElapsedTimer t;
        t.start();
        linhas = o.faz();
        tempos.push_back(t.nsecsElapsed() / 1000);
        leituras.push_back(std::max<qint64>(0, lidas() - antes - custo));
    }
    std::sort(leituras.begin(), leituras.end());
    return {qint64(mediana(tempos)), leituras[leituras.size() / 2], linhas};
}

void mede(const char *motor, Historico &h, const std::vector<int> &tamanhos, bool planos)
{
    const std::vector<Operacao> ops = operacoes(h);
    std::map<std::string, std::vector<Medida>> porop;
    for (int dias : tamanhos) {
        QElapsedTimer t;
        t.start();
        h.ate(dias);
        std::printf("%s: %d days of %d sales written in %.1f s\n", motor, h.dias(), vendaspordia,
                    t.elapsed() / 1000.0);
        std::fflush(stdout);
        // one run of each first, so that every figure finds the caches as a till's day does
        for (const Operacao &o : ops) {
            if (o.prepara) o.prepara();
            o.faz();
        }
        for (const Operacao &o : ops)
            porop[o.nome].push_back(mede(o));
    }
    std::printf("\n%s: time (ms, median of %d) and reads (%s) at each size\n", motor, execucoes,
                mysql() ? "handler reads" : "page fetches");
    std::printf("%-36s", "");
    for (int dias : tamanhos)
        std::printf(" | %5d days: %8s %10s %5s", dias, "ms", "reads", "rows");
    std::printf(" | year/day\n");
    QStringList acima;
    for (const Operacao &o : ops) {
        const std::vector<Medida> &m = porop[o.nome];
        std::printf("%-36s", o.nome);
        for (const Medida &x : m)
            std::printf(" | %11s %8.2f %10lld %5s", "", x.us / 1000.0,
                        static_cast<long long>(x.lidas),
                        x.linhas < 0 ? "-" : std::to_string(x.linhas).c_str());
        const double razao = double(m.back().lidas) / std::max<qint64>(1, m.front().lidas);
        std::printf(" | %6.2f%s\n", razao, razao > 3 ? "  over 3" : "");
        if (razao > 3) acima << QLatin1String(o.nome);
    }
    std::printf("goal (every operation reads at most 3 times what it reads at a day): %s\n\n",
                acima.isEmpty() ? "met"
                                : qPrintable("not met by " + acima.join(QLatin1String(", "))));
    if (!planos) return;
    std::printf("%s: the statements and their plans at %d days\n", motor, h.dias());
    for (const Operacao &o : ops) {
        std::printf("\n== %s\n", o.nome);
        for (const QString &sql : instrucoes(o))
            std::printf("  %s\n    -> %s\n", qPrintable(sql), qPrintable(plano(sql)));
    }
    std::printf("\n");
}

void executamotor(const char *motor, const std::vector<int> &tamanhos, bool planos)
{
    loja();
    Historico h;
    mede(motor, h, tamanhos, planos);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // the offscreen platform's word on each form brought forward is no figure of the run
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
        if (!m.contains(QLatin1String("does not support raise()")))
            std::fprintf(stderr, "%s\n", qPrintable(m));
    });
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool planos = args.contains(QStringLiteral("--planos"));
    int ultimo = 365;
    if (const qsizetype i = args.indexOf(QStringLiteral("--dias")); i > 0 && i + 1 < args.size())
        ultimo = std::max(2, args[i + 1].toInt());
    const std::vector<int> tamanhos = {1, std::min(30, ultimo), ultimo};
    MensageiroConsole console;
    // the closing's page shown, the forms' questions taken as they come
    definerespostamodal([](QDialog &) { return 1; });
    {
        InstalacaoTeste inst;
        geral->datahoje = QDate::currentDate();
        executamotor("Firebird", tamanhos, planos);
    }
    if (ServidorMysql::disponivel()) {
        InstalacaoTeste inst;
        geral->datahoje = QDate::currentDate();
        ServidorMysql::doAmbiente().apontaprincipal(QStringLiteral("desempenhohistorico"),
                                                    QStringLiteral("latin1"));
        executamotor("MariaDB", tamanhos, planos);
        geral->pdv.desconecta();
        geral->conexao.desconecta();
        ServidorMysql::doAmbiente().apagabanco(QStringLiteral("desempenhohistorico"));
    } else {
        std::printf("MariaDB: no server named (BALCORA_MYSQL_PORT)\n");
    }
    definerespostamodal({});
    return 0;
}
