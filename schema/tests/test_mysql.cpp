#include "apoio.h"
#include "catalogo.h"
#include "core/dataset.h"
#include "core/gravacao.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "testsupport/instalacao.h"

#include <QSet>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>

using namespace schema;

namespace {

// Points the main and server connections at a fresh database of the test server, as a till
// whose data lives on MySQL.
void apontamysql(const QString &banco)
{
    ServidorMysql::doAmbiente().aponta(geral->conexao, banco);
    geral->pdv.beforeConnect = geral->conexao.beforeConnect;
    geral->tipobancodedados = 2;
    // A store's database keeps its texts in the one-byte set, as its Firebird twin keeps them
    // in WIN1252: only so do the widest tables (lojas, produtos) fit an InnoDB row.
    if (!gravabanco("ALTER DATABASE " + banco + " CHARACTER SET latin1"))
        throw std::runtime_error(ultimafalhagravacao().toStdString());
}

// The columns the MySQL statements of the lists make more than once (by a CREATE TABLE or an
// ADD: every ADD after the first fails) and those they drop (a later retype of one finds
// nothing), as "TABLE.COLUMN".
struct ColunasDasListas
{
    QSet<QString> repetidas, removidas;
};

// The columns a CREATE TABLE statement defines, as "TABLE.COLUMN".
QStringList colunasdacriacao(const QString &sql)
{
    static const QRegularExpression cria(
        R"(^\s*CREATE\s+TABLE\s+(?:IF\s+NOT\s+EXISTS\s+)?(\w+)\s*\()",
        QRegularExpression::CaseInsensitiveOption);
    const auto m = cria.match(sql);
    if (!m.hasMatch()) return {};
    QStringList r;
    int profundidade = 0;
    QString parte;
    auto fecha = [&] {
        const QString nome = parte.trimmed().section(' ', 0, 0).toUpper();
        static const QStringList naocolunas{"PRIMARY", "KEY", "UNIQUE", "INDEX", "CONSTRAINT"};
        if (!nome.isEmpty() && !naocolunas.contains(nome))
            r << m.captured(1).toUpper() + "." + nome;
        parte.clear();
    };
    for (const QChar ch : sql.mid(m.capturedEnd())) {
        if (ch == '(') ++profundidade;
        if (ch == ')' && profundidade-- == 0) break;
        if (ch == ',' && profundidade == 0)
            fecha();
        else
            parte += ch;
    }
    fecha();
    return r;
}

ColunasDasListas colunasdaslistas(const std::vector<Lista> &listas)
{
    static const QRegularExpression add(
        R"(^\s*ALTER\s+TABLE\s+(\w+)\s+ADD\s+(?:COLUMN\s+)?(\w+)\s)",
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression drop(R"(^\s*ALTER\s+TABLE\s+(\w+)\s+DROP\s+(\w+)\s*$)",
                                         QRegularExpression::CaseInsensitiveOption);
    ColunasDasListas c;
    QSet<QString> vistas;
    auto ve = [&](const QString &col) {
        if (vistas.contains(col)) c.repetidas.insert(col);
        vistas.insert(col);
    };
    for (const Lista &l : listas)
        for (const Instrucao &i : l.instrucoes) {
            if (!i.valePara(2)) continue;
            if (const auto m = add.match(i.texto); m.hasMatch())
                ve(m.captured(1).toUpper() + "." + m.captured(2).toUpper());
            else if (const auto d = drop.match(i.texto); d.hasMatch())
                c.removidas.insert(d.captured(1).toUpper() + "." + d.captured(2).toUpper());
            else
                for (const QString &col : colunasdacriacao(i.texto))
                    ve(col);
        }
    return c;
}

// Whether a failure of the first replay over the template is one the lists mean: a drop of a
// column the template never had, a column added a second time or a retype of a dropped one.
bool esperadanomysql(const Falha &f, const ColunasDasListas &c)
{
    static const QRegularExpression coluna(
        R"(^\s*ALTER\s+TABLE\s+(\w+)\s+(\w+)\s+(?:COLUMN\s+)?(\w+))",
        QRegularExpression::CaseInsensitiveOption);
    const auto m = coluna.match(f.texto);
    if (!m.hasMatch()) return false;
    const QString acao = m.captured(2).toUpper();
    const QString col = m.captured(1).toUpper() + "." + m.captured(3).toUpper();
    if (acao == "DROP") return f.erro.contains("check that it exists");
    if (acao == "ADD") return c.repetidas.contains(col);
    return c.removidas.contains(col) && f.erro.contains("Unknown column");
}

bool existetabela(const QString &sql)
{
    static const QRegularExpression re(R"(^\s*(?:ALTER|CREATE)\s+TABLE\s+(\w+))",
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(sql);
    if (!m.hasMatch()) return true;
    Dataset d(&geral->conexao);
    d.open("select count(*) from information_schema.tables where table_schema=database() and "
           "table_name=" +
           quoted(m.captured(1).toLower()));
    return d.field(0).asInteger() > 0;
}

// What MySQL makes of the spelling of each column: only a lower-case "double precision"
// becomes decimal(15,4); the upper-case spelling stays a double, and a MySQL statement of its
// own (the keys MySQL numbers, the texts and images of the template) gives its own type.
const char *const colunasmysql[] = {
    "coluna fec_nota.toutrasretencoes decimal(15,4) ",
    "coluna fec_nota.pesobruto double ",
    "coluna fec_nota.nronotanfse bigint(20) ",
    "coluna fec_nota.dtautorizacaonfe timestamp ",
    "coluna impostodi.icmsbasedecalculo double ",
    "coluna saldocliformas.valorpago decimal(14,2) ",
    "coluna orcamento.id int(11) NOT NULL auto_increment",
    "coluna recparcial.id int(11) NOT NULL auto_increment",
    "coluna prodnota.codigo int(11) NOT NULL auto_increment",
    "coluna cce.numero int(10) NOT NULL auto_increment",
    "coluna veiculos.codigo int(11) NOT NULL auto_increment",
    "coluna fecorca.finalizado varchar(3) ['SIM']",
    "coluna mdfe_transporte.xml longtext ",
    "coluna notas.modelo varchar(2) ",
    "coluna regrascatimposto.icms_aliquota double(7,4) ",
    "coluna cfop.observacao longtext ",
    "coluna produtos.vpmc decimal(15,4) ",
    "coluna produtos.unidade varchar(6) ",
    "coluna produtos.codigodalistadoservico varchar(8) ",
    "coluna produtos.foto longblob ",
    "coluna grade.quantidade double ",
    "coluna kit.quantidade double ",
    "coluna estoque.estoqueminimo decimal(15,4) ",
    "coluna confcega.data datetime ",
    "coluna clientes.comissao double ",
    "coluna clientes.idzulpa int(11) ",
    "coluna vendedor.de1 decimal(15,4) ",
    "coluna vendedor.margemminima double ",
    "coluna lojas.aliquotacredito double ",
    "coluna lojas.textoboleto longtext ",
    "coluna formas.txretencao decimal(10,4) ",
    "coluna formas.codigo int(11) NOT NULL auto_increment",
    "coluna grupos.grupo int(11) NOT NULL auto_increment",
    "coluna fcaixa.coleta double ",
    "coluna instrucoesexporta.comandos longtext ",
    "coluna detexport.qtexport double(12,4) ",
    "coluna auditoria.historico varchar(500) ",
};

// The stock of a sale and of a return on the database the lists built (the header triggers
// made on request, as the repair form's option makes them), the balance its movements carry,
// a bank entry's balance and a text's digits.
void estoquenomysql()
{
    Reparacao r;
    r.definedifusao({});
    const Resultado gatilhos = r.executa(lista("consertatriggermysql"), Reparacao::Passo::Reparo);
    ASSERT_TRUE(gatilhos.falhas.empty()) << qPrintable(gatilhos.falhas.front().erro);

    grava("insert into produtos(codigo,descricao,baixaestoque) values('990001','CAFE','SIM')");
    grava("insert into estoque(codigo,codloja,estoque) values(990001,1,10)");
    int numero = 0;
    for (const char *devolucao : {"NAO", "SIM"}) {
        ++numero;
        grava(QStringLiteral("insert into saidas(numero,nitem,codigo_produto,codigoprincipal,"
                             "quantidade,codloja) values(%1,1,'990001',990001,3,1)")
                  .arg(numero + 100));
        grava(QStringLiteral("insert into fec_saidas(numero,data,codloja,processouestoque,"
                             "saidadedevolucao) values(%1,'2025-03-01',1,'','%2')")
                  .arg(numero + 100)
                  .arg(QLatin1String(devolucao)));
        grava(QStringLiteral("update fec_saidas set processouestoque='NAO' where numero=%1")
                  .arg(numero + 100));
        grava(QStringLiteral("update fec_saidas set processouestoque='SIM' where numero=%1")
                  .arg(numero + 100));
    }
    EXPECT_EQ(texto("select cast(estoque as signed) from estoque where codigo=990001"), "10");
    EXPECT_EQ(texto("select group_concat(concat(tipomovimento,' ',historico,' ',"
                    "cast(quantidade as signed),' ',atualizouestoque,' ',cast(saldo as signed)) "
                    "order by codigo separator ', ') from extprod where codigo_produto='990001'"),
              "E ESTOQUE INICIAL 10 SIM 10, S SAIDA 3 SIM 7, E ENTRADA DE DEVOLUCAO 3 SIM 10");
    // a code that is no whole number moves no product's stock
    grava("insert into saidas(numero,nitem,codigo_produto,quantidade,codloja) "
          "values(103,1,'990001A',4,1)");
    grava("insert into fec_saidas(numero,data,codloja,processouestoque) "
          "values(103,'2025-03-01',1,'')");
    grava("update fec_saidas set processouestoque='NAO' where numero=103");
    EXPECT_EQ(texto("select cast(estoque as signed) from estoque where codigo=990001"), "10");
    EXPECT_EQ(texto("select group_concat(processouestoque) from fec_saidas where numero>100"),
              "SIM,SIM,SIM");
    EXPECT_EQ(texto("select somentenumeros('11.222.333/0001-81')"), "11222333000181");

    // a bank entry takes the bank's balance and leaves the new one
    grava("insert into bancos(codigo,banco,saldo) values(9,1,100)");
    grava("insert into lanbanco(banco,dt_lancamento,debito_credito,valor) "
          "values(9,'2025-03-01','DEBITO',30)");
    EXPECT_EQ(texto("select concat(cast(saldo_anterior as signed),' ',cast(saldo_atual as signed)) "
                    "from lanbanco where banco=9"),
              "100 70");
    EXPECT_EQ(texto("select cast(saldo as signed) from bancos where codigo=9"), "70");
}

// Ten items of 0,05 with 0,49 off: the nine cents the cuts lose go over the items, none past
// its total; a database whose trigger dropped them gets the new one from a replay. A return
// note is spread as it is written, as any other.
void descontonomysql()
{
    grava("DROP TRIGGER IF EXISTS cprodnota");
    grava("CREATE TRIGGER cprodnota AFTER INSERT ON fec_nota FOR EACH ROW UPDATE prodnota SET "
          "desconto = TRUNCATE(totalitem * NEW.desconto / NEW.subtotal, 2) WHERE numero = "
          "NEW.numero");
    Reparacao r;
    r.definedifusao({});
    const Resultado res = r.executa(lista("logicafinanceira"), Reparacao::Passo::Reparo);
    EXPECT_TRUE(inesperadas(res).isEmpty()) << qPrintable(inesperadas(res).join('\n'));
    for (int i = 0; i < 10; ++i)
        grava("insert into prodnota(numero,nitem,totalitem) values(900,1,0.05)");
    grava("insert into fec_nota(numero,subtotal,desconto,codloja) values(900,0.50,0.49,1)");
    EXPECT_EQ(texto("select cast(sum(desconto)*100 as signed) from prodnota where numero=900"),
              "49");
    EXPECT_EQ(inteiro("select count(*) from prodnota where numero=900 and desconto>totalitem"), 0);
    // a return note's items take their share as any note's (on Firebird they keep their own)
    for (int i = 0; i < 2; ++i)
        grava("insert into prodnota(numero,nitem,totalitem,desconto) values(901,1,5,1)");
    grava("insert into fec_nota(numero,subtotal,desconto,notadedevolucao,codloja) "
          "values(901,10,3,'SIM',1)");
    EXPECT_EQ(texto("select group_concat(cast(desconto*100 as signed)) from prodnota where "
                    "numero=901"),
              "150,150");
}

// A sale with rental items reserves them under one number, in place of the ones it had; an
// item whose main product is for rent is a rental item too, with that product's reference.
void locacaonomysql()
{
    vendelocacao();
    EXPECT_EQ(texto("select group_concat(concat(nreserva,' ',codigoproduto,' ',"
                    "cast(quantidade as signed),' ',referencia,' ',cliente,' ',dtdevolucao) "
                    "order by codigoproduto separator ', ') from reserva where nvenda=50"),
              "8 990020 1 B-1 7 2025-03-08, 8 990021 2 B-1 7 2025-03-08");
    EXPECT_EQ(inteiro("select count(*) from reserva where nvenda=49"), 1);
}

} // namespace

TEST(ListasMySql, EveryStatementMeantForMySqlSucceedsOverTheBaseAndTheTillWritesThere)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "sem servidor MySQL";
    InstalacaoTeste inst;
    const BancoMysqlTeste banco("schema_listas");
    apontamysql(banco.nome);

    Reparacao r;
    r.definedifusao({});
    const auto listas = listasdobanco("principal");
    r.executa(listas, Reparacao::Passo::Base);

    // Statements the lists send twice fail the second time; those on tables other lists
    // create wait for them.
    QStringList repetidas, vistas;
    for (const Lista &l : listas)
        for (const Instrucao &i : l.instrucoes)
            (vistas.contains(i.texto) ? repetidas : vistas) << i.texto;
    const ColunasDasListas colunas = colunasdaslistas(listas);
    const Resultado res = r.executa(listas, Reparacao::Passo::Reparo);
    QStringList falhas;
    for (const Falha &f : res.falhas)
        if (existetabela(f.texto) && !repetidas.contains(f.texto) && !esperadanomysql(f, colunas))
            falhas << f.origem + ": " + f.texto + " -> " + f.erro;
    EXPECT_TRUE(falhas.isEmpty()) << qPrintable(falhas.join('\n'));
    EXPECT_GT(res.executadas, 250);

    const QString foto = fotocatalogo(geral->conexao);
    EXPECT_TRUE(foto.contains("tabela gen_lojas_nfce1\n"));
    EXPECT_TRUE(foto.contains("coluna pdv.aliquotaicmdesoneracao decimal(15,4) "));
    for (const char *coluna : colunasmysql)
        EXPECT_TRUE(foto.contains(coluna)) << coluna;
    EXPECT_FALSE(foto.contains("coluna regrascatimposto.cbs_aliquota "));
    EXPECT_FALSE(foto.contains("coluna clientes.codloja "));
    // every index the run asks for stands
    const QStringList feitos = linhasdaconsulta(
        "select distinct upper(index_name) from information_schema.statistics where "
        "table_schema=database()",
        " ");
    QStringList faltam;
    for (const QString &indice : indicesdaslistas(2))
        if (!feitos.contains(indice)) faltam << indice;
    EXPECT_TRUE(faltam.isEmpty()) << qPrintable(faltam.join(' '));

    // the sales' header and its note are found by their keys, as on Firebird
    EXPECT_EQ(linhas("select table_name,column_name from information_schema.statistics where "
                     "table_schema=database() and table_name in ('fec_saidas','fec_nota') and "
                     "index_name='PRIMARY' order by table_name"),
              "fec_nota numero | fec_saidas numero");

    // a second replay changes nothing
    const Resultado outra = r.executa(listas, Reparacao::Passo::Reparo);
    EXPECT_TRUE(inesperadas(outra).isEmpty()) << qPrintable(inesperadas(outra).join('\n'));
    EXPECT_EQ(fotocatalogo(geral->conexao), foto);

    // what the till writes into these tables
    for (const char *sql : {
             "insert into pdv(numero,codigoproduto,descricao,marca,precovenda,prvendaoriginal,"
             "descontodoitem,quantidade,unidade,unidade_convertida,totalitem,data,hora,"
             "nomedocomputador,"
             "tributacao_ecf,nitem,volume,prcusto,icms_saida,iss,estoque) values(1,'10','CAFE','X',"
             "9.9,9.9,0,1,'UN','',9.9,'2024-01-02','10:00:00','CAIXA1','',1,1,5,18,0,0)",
             "insert into formaspdv(forma,nome,valor,confirmado,tef) "
             "values(1,'DINHEIRO',9.9,'SIM','NAO')",
             "insert into tef(data,hora,valor,nsu,cancela,codloja) "
             "values('2024-01-02','10:00',9.9,'1','NAO',1)",
             "update flags set fechoupdv='NAO', numeropdvaberto='1'",
             "insert into fec_saidas(numero,data,totalpagar,codloja,processouestoque,sinctrafego) "
             "values(1,'2024-01-02',9.9,1,'NAO','SIM')",
             "insert into "
             "saidas(numero,nitem,idunico,codigo_produto,quantidade,preco_venda,totalitem,"
             "codloja) values(1,1,'abc','10',1,9.9,9.9,1)",
             "insert into tipovend(numero,codtipo,nometipo,valorpago,codloja,idunico) "
             "values(1,1,'DINHEIRO',9.9,1,'abc')",
             "insert into auditoria(data,hora,usuario,historico,codloja) "
             "values('2024-01-02','10:00','G','x',1)",
             "insert into REGPDV(NSERIE,codmaquina,NOMECOMPUTADOR,COMANDOS,codloja) "
             "values('A',1,'C','select 1',1)",
             "insert into estoque_sync (codproduto,codgrade,codloja,status,origem) values "
             "(1,null,1,'P','TROCA')",
             "insert into pendplat(operacao) values('CREDITO')",
             "insert into plataformas(nome,codloja) values('INTEGREON',1)",
             "insert into GEN_SAIDAS_ID(numero) values(null)",
             "insert into CLIENTES(codigo) values(null)",
             "insert into param(usuario,senha) values('X','Y')",
             "insert into fecorca(numero,data,cliente,totalpagar) values(1,'2024-01-02',1,10)",
             "insert into orcamento(numero,nitem,codigo_produto,quantidade) values(1,1,'10',2)",
             "insert into fec_nota(numero,nronotafe,pesobruto,codloja) values(1,123,1.5,1)",
             "insert into prodnota(numero,nitem,codigo_produto,cbs_aliquota) values(1,1,'10',0.9)",
             "insert into saldocliformas(codigo,codtipo,valorpago) values(1,1,9.9)",
             "insert into cce(nronotafe,texto) values(123,'correcao')",
             "insert into mdfe_transporte(nmdf,xml) values(1,'<mdfe/>')",
             "insert into regrascatimposto(nome,icms_aliquota) values('PADRAO',18)",
             "insert into formas(tipo,nparcelas) values('DINHEIRO',1)",
             "insert into grupos(nome_grupo) values('BEBIDAS')",
         })
        EXPECT_TRUE(gravabanco(sql)) << sql << " -> " << qPrintable(ultimafalhagravacao());
    Dataset d(&geral->conexao);
    d.open("select finalizado from fecorca where numero=1");
    EXPECT_EQ(d.field(0).asString(), "SIM");
    d.open("select count(*) from orcamento where id>0");
    EXPECT_EQ(d.field(0).asInteger(), 1);
    manifestoapagadocomsuasfilhas();
    // a customer credit deleted takes the payment methods it was taken in
    EXPECT_TRUE(gravabanco("insert into saldocli(codigo,cliente,valor) values(1,7,9.9)"));
    EXPECT_TRUE(gravabanco("insert into saldocliformas(codigo,codtipo,valorpago) values(2,1,1)"));
    EXPECT_TRUE(gravabanco("delete from saldocli where codigo=1"));
    d.open("select group_concat(codigo) from saldocliformas");
    EXPECT_EQ(d.field(0).asString(), "2");

    estoquenomysql();
    locacaonomysql();
    descontonomysql();
    // the stored logic reads through its keys: a catalogue loaded in one session costs as much
    // for its last thousand rows as for its first
    cargaplana(10000);
}

// The till's server connection fails a statement the server keeps silent past its read limit;
// the repair run sends its statements for a server across the network through a connection of
// its own that waits longer, so an ALTER over a store's large table is not failed halfway.
TEST(ListasMySql, TheRepairRunsServerStatementsWaitPastTheTillsReadLimit)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "no MariaDB server for this run";
    InstalacaoTeste inst;
    const BancoMysqlTeste banco("reparolento");
    ServidorMysql::doAmbiente().aponta(geral->pdv, banco.nome);
    defineprazosconexao({.conexao = 30, .bloqueio = 5, .leitura = 1});
    EXPECT_FALSE(gravaservidor("do sleep(2)"));
    Reparacao r;
    Resultado feito;
    EXPECT_TRUE(r.executa("do sleep(2)", Classe::Servidor, feito, "teste:1"))
        << (feito.falhas.empty() ? std::string() : feito.falhas.front().erro.toStdString());
    defineprazosconexao({});
}

// A composed item sold (two of it, each using 3 of every component) moves, on either engine,
// only the components whose own product says "SIM": one without the mark, one marked "NAO"
// and one without a product row keep their stock, which is all a cancellation gives back. A
// sale whose CFOP moves no stock moves no component either. Each movement row says what it did.
TEST(ListasMySql, ASalesComponentsMoveByTheSameRuleOnBothEngines)
{
    for (const bool mysql : {false, true}) {
        SCOPED_TRACE(mysql ? "MySQL" : "Firebird");
        if (mysql && !ServidorMysql::disponivel()) GTEST_SKIP() << "sem servidor MySQL";
        InstalacaoTeste inst;
        std::optional<BancoMysqlTeste> banco;
        if (mysql) {
            banco.emplace(QStringLiteral("componentes"));
            ServidorMysql::doAmbiente().apontaprincipal(banco->nome);
            Reparacao r;
            r.definedifusao({});
            const Resultado gatilhos =
                r.executa(lista("consertatriggermysql"), Reparacao::Passo::Reparo);
            ASSERT_TRUE(gatilhos.falhas.empty()) << qPrintable(gatilhos.falhas.front().erro);
        }
        grava("insert into produtos(codigo,descricao,baixaestoque,baixacomposicaonavenda) "
              "values('990031','CESTA','SIM','SIM')");
        for (const char *c : {"990032", "990033", "990034", "990035"}) {
            if (QLatin1String(c) != QLatin1String("990035"))
                grava(QStringLiteral("insert into produtos(codigo,descricao,baixaestoque) "
                                     "values('%1','ITEM',%2)")
                          .arg(QLatin1String(c),
                               QLatin1String(c) == QLatin1String("990032")   ? "'SIM'"
                               : QLatin1String(c) == QLatin1String("990034") ? "'NAO'"
                                                                             : "null"));
            grava(QStringLiteral("delete from estoque where codigo=%1").arg(QLatin1String(c)));
            grava(QStringLiteral("insert into estoque(codigo,codloja,estoque) values(%1,1,20)")
                      .arg(QLatin1String(c)));
            grava(QStringLiteral("insert into prodprod(produtoorigem,produtoproducao,qtdeusada) "
                                 "values(990031,%1,3)")
                      .arg(QLatin1String(c)));
        }
        grava("delete from cfop where cfop='5.949'");
        grava("insert into cfop(cfop,tipo) values('5.949','NAO ATUALIZA')");
        for (const char *venda : {"301", "302"}) {
            const QString cfop =
                QLatin1String(venda) == QLatin1String("302") ? "'5.949'" : QStringLiteral("null");
            grava(QStringLiteral("insert into saidas(numero,nitem,codigo_produto,codigoprincipal,"
                                 "quantidade,baixacomposicaonavenda,codloja) values(%1,1,'990031',"
                                 "990031,2,'SIM',1)")
                      .arg(QLatin1String(venda)));
            grava(QStringLiteral("insert into fec_saidas(numero,data,codloja,processouestoque,"
                                 "cfop) values(%1,'2025-03-01',1,'',%2)")
                      .arg(QLatin1String(venda), cfop));
            grava(QStringLiteral("update fec_saidas set processouestoque='NAO' where numero=%1")
                      .arg(QLatin1String(venda)));
        }
        EXPECT_EQ(linhasdaconsulta(traduzsql("select codigo,cast(estoque as integer) from estoque "
                                             "where codigo between 990032 and 990035 order by "
                                             "codigo"),
                                   "=")
                      .join(' ')
                      .toStdString(),
                  "990032=14 990033=20 990034=20 990035=20");
        EXPECT_EQ(linhasdaconsulta("select numerovenda,codigo_produto,atualizouestoque from "
                                   "extprod where numerovenda in (301,302) and codigo_produto<>"
                                   "'990031' order by numerovenda,codigo_produto",
                                   " ")
                      .join(", ")
                      .toStdString(),
                  "301 990032 SIM, 301 990033 NAO, 301 990034 NAO, 301 990035 NAO, "
                  "302 990032 NAO, 302 990033 NAO, 302 990034 NAO, 302 990035 NAO");
    }
}
