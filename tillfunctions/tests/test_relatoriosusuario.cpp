// What a stored report computes without its screen: the list entries and the numbers read
// back from them, the refused words as words of SQL, the statements made ready to run, the
// inputs statement 1 needs and the save statements; and the guide's month of sales, run as a
// report runs it.
#include "tillfunctions/relatoriosusuario.h"

#include "core/dataset.h"
#include "core/gravacao.h"
#include "core/ugeral.h"
#include "testsupport/caminhosteste.h"
#include "testsupport/instalacao.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace relatoriosusuario;

TEST(RelatoriosUsuario, EntriesKeepTheWholeNumberAndGiveItBack)
{
    EXPECT_EQ(entradalista(7, "VENDAS DO DIA"), "007 - VENDAS DO DIA");
    EXPECT_EQ(entradalista(1007, "CREDITO"), "1007 - CREDITO");
    EXPECT_EQ(numeroentrada("1007 - CREDITO"), 1007);
    EXPECT_EQ(numeroentrada("007 - VENDAS - DIA"), 7);
    EXPECT_EQ(numeroentrada(" "), std::nullopt);
    EXPECT_EQ(numeroentrada("ABC - X"), std::nullopt);
}

TEST(RelatoriosUsuario, RefusedWordsAreWordsOfTheStatementsOnly)
{
    const QString drop = "Comando DROP é proibido para esta operação: ";
    const QString insert = "Comando INSERT é proibido para esta operação: ";
    const QString del = "Comando DELETE é proibido para esta operação: ";
    const QString alter = "Comando ALTER é proibido para esta operação: ";
    const QString table = "Comando TABLE é proibido para esta operação: ";
    const struct
    {
        QStringList comandos;
        QString mensagem;
    } casos[] = {
        {{"drop table vendedor"}, drop},
        {{"DROP TABLE vendedor"}, drop},
        {{"select 1 from x; delete from vendedor"}, del},
        {{"select 1 from rdb$database", "insert into x values(1)"}, insert},
        {{"alter table x add y integer"}, alter},
        {{"select * from table"}, table},
        {{"select dataalteracao from produtos"}, {}},
        {{"select 1 as dataalteracao from rdb$database"}, {}},
        {{"select 'drop table x' from rdb$database"}, {}},
        {{"select \"DELETE\" from x"}, {}},
        {{"select 1 -- drop table x\nfrom rdb$database"}, {}},
        {{"select 1 /* delete */ from rdb$database"}, {}},
        {{"select 'it''s' || ' alter' from rdb$database"}, {}},
        {{"select * from consertasaldobanco(90, '2024-03-01')"}, {}},
        // two statements joined make no word of their own
        {{"select 1 from rdb$database dr", "op"}, {}},
        {{"select tabela, droppings, inserted from x"}, {}},
        // a q'...' literal ends at its delimiter and apostrophe, not at the first apostrophe
        {{"select q'{'}' as a from x; delete from x"}, del},
        {{"select q'{delete}' as a from x"}, {}},
    };
    for (const auto &c : casos)
        EXPECT_EQ(palavraproibida(c.comandos), c.mensagem) << c.comandos.join('|').toStdString();
}

// A generator step is seen however the engine could read the text: Firebird's q'...' literals
// with any delimiter (and as an engine without them reads it), names in quotes, a number before
// a word; MySQL's backslash escapes (on and off), comments that need a blank, code in
// executable comments. What is inside a literal or a comment in every reading passes.
TEST(RelatoriosUsuario, AGeneratorStepIsSeenAsTheEngineReadsTheText)
{
    const QString gen = "Comando GEN_ID é proibido para esta operação: altera geradores";
    const QString nextval = "Comando NEXTVAL é proibido para esta operação: altera geradores";
    const QString sobe = "Comando SOBE é proibido para esta operação: altera geradores";
    const struct
    {
        QString sql;
        Motor motor;
        QString mensagem;
    } casos[] = {
        {"select q'{'}' as a, gen_id(gen_saidas_id,-1) from rdb$database", Motor::Firebird, gen},
        {"select Q'['] || gen_id(g,1) from x", Motor::Firebird, gen},
        {"select q'<'>', gen_id(g,1) from x", Motor::Firebird, gen},
        {"select q'('it''s')', gen_id(g,1) from x", Motor::Firebird, gen},
        {"select q'!'!', gen_id(g,1) from x", Motor::Firebird, gen},
        {"select '' || q'{'}' || gen_id(g,1) || '' from x", Motor::Firebird, gen},
        {"select 1gen_id(g,1) from x", Motor::Firebird, gen},
        {"select n from \"SOBE\"", Motor::Firebird, sobe},
        {"select 1 -- x\rgen_id(g,1) from x", Motor::Firebird, gen},
        {"select q'{gen_id(g,1)}' from x", Motor::Firebird, {}},
        {"select 'gen_id(g,1)' /* gen_id(g,1) */ from x", Motor::Firebird, {}},
        {"select 1 -- gen_id(g,1)\nfrom x", Motor::Firebird, {}},
        {"select 'a\\'', nextval(s) -- '", Motor::MySql, nextval},
        {"select 'a\\\\', nextval(s)", Motor::MySql, nextval},
        {"select 1--1, nextval(s)", Motor::MySql, nextval},
        {"select 1 /*!, nextval(s) */", Motor::MySql, nextval},
        {"select 1 /*M!100000 , nextval(s) */", Motor::MySql, nextval},
        {"select 1 # nextval(s)\n", Motor::MySql, {}},
        {"select 'nextval(s)', `x` from y", Motor::MySql, {}},
        // the till's claim on the database and the server's files are no report's either
        {"select rdb$set_context('USER_SESSION', 'BALCORA_CAIXA', null) from rdb$database",
         Motor::Firebird, "Comando RDB$SET_CONTEXT é proibido para esta operação: altera a sessão do caixa"},
        {"select release_lock(concat('balcora-caixa-', database()))", Motor::MySql,
         "Comando RELEASE_LOCK é proibido para esta operação: altera a sessão do caixa"},
        {"select release_all_locks()", Motor::MySql,
         "Comando RELEASE_ALL_LOCKS é proibido para esta operação: altera a sessão do caixa"},
        {"select * from fcaixa into outfile '/tmp/x'", Motor::MySql,
         "Comando OUTFILE é proibido para esta operação: grava arquivo no servidor"},
        {"select * from fcaixa into /*!dumpfile*/ '/tmp/x'", Motor::MySql,
         "Comando DUMPFILE é proibido para esta operação: grava arquivo no servidor"},
        {"select 'into outfile', '\\\\', 'release_lock(x)' from y", Motor::MySql, {}},
    };
    for (const auto &c : casos)
        EXPECT_EQ(geradorproibido({c.sql}, {"sobe"}, c.motor), c.mensagem) << c.sql.toStdString();
}

// A statement that could show a password or a key is refused however it reaches the column:
// selected, under an alias, in an expression, a condition or a subquery, in quotes, hidden in
// a comment MySQL runs, as every column of a table that holds one, or in a statement built from
// text at run time. Reports of other columns
// and other tables run, products and count(*) included.
TEST(RelatoriosUsuario, AStatementThatReadsAPasswordOrAKeyIsRefused)
{
    const auto coluna = [](const char *c) {
        return "Coluna " + QString::fromLatin1(c) +
               " é proibida para esta operação: guarda senha ou chave";
    };
    const auto todas = [](const char *t) {
        return "Comando * é proibido para esta operação: a tabela " + QString::fromLatin1(t) +
               " guarda senhas ou chaves, nomeie as colunas";
    };
    const QString montada = QStringLiteral("Comando EXECUTE é proibido para esta operação: monta "
                                           "a instrução em texto, que pode ler senha ou chave");
    const struct
    {
        QString sql;
        Motor motor;
        QString mensagem;
    } casos[] = {
        {"select codigo, senha from vendedor", Motor::Firebird, coluna("SENHA")},
        {"select v.SENHA as s from vendedor v", Motor::Firebird, coluna("SENHA")},
        {"select upper(senhacertificado) || '' from lojas", Motor::Firebird,
         coluna("SENHACERTIFICADO")},
        {"select codigo from vendedor where substring(senha from 1 for 1)='1'", Motor::Firebird,
         coluna("SENHA")},
        {"select (select first 1 nfcecodigotoken from lojas) as x from rdb$database",
         Motor::Firebird, coluna("NFCECODIGOTOKEN")},
        {"select \"SECRETKEY\" from formas", Motor::Firebird, coluna("SECRETKEY")},
        {"select `clientid` from formas", Motor::MySql, coluna("CLIENTID")},
        {"select 1 /*!, chaveprivada */ from formas", Motor::MySql, coluna("CHAVEPRIVADA")},
        {"select q'{'}' as a, chave1 from plataformas", Motor::Firebird, coluna("CHAVE1")},
        {"select 'a\\'', tokenconta from bancos", Motor::MySql, coluna("TOKENCONTA")},
        {"select * from lojas", Motor::Firebird, todas("LOJAS")},
        {"select first 5 * from vendedor", Motor::Firebird, todas("VENDEDOR")},
        {"select p.codigo, f.* from produtos p join formas f on f.codigo=1", Motor::Firebird,
         todas("FORMAS")},
        {"select x.* from (select * from param) x", Motor::Firebird, todas("PARAM")},
        {"select *, 1 from \"PLATAFORMAS\"", Motor::MySql, todas("PLATAFORMAS")},
        {"select * from `bancos`", Motor::MySql, todas("BANCOS")},
        {"select 1 from x union all select * from forneced", Motor::Firebird, todas("FORNECED")},
        {"select load_file('/etc/passwd')", Motor::MySql,
         "Comando LOAD_FILE é proibido para esta operação: lê arquivo do servidor"},
        {"execute block returns (s varchar(60)) as begin for execute statement 'select se' || "
         "'nha from vendedor' into :s do suspend; end",
         Motor::Firebird, montada},
        {"prepare s from concat('select sen', 'ha from vendedor')", Motor::MySql, montada},
        {"execute immediate concat('select token', 'conta from bancos')", Motor::MySql, montada},
        // what runs
        {"select * from produtos", Motor::Firebird, {}},
        {"select codigo, nome, titulo from vendedor", Motor::Firebird, {}},
        {"select count(*) from vendedor", Motor::Firebird, {}},
        {"select comissao*2, 2 * comissao from vendedor", Motor::Firebird, {}},
        {"select preco*2, preco * (1+margem), 2*3 from produtos where 1=1", Motor::Firebird, {}},
        {"select nome from vendedor where nome like '%senha%'", Motor::Firebird, {}},
        {"select senhaatendimento, dataultimasenha from fec_saidas, lojas", Motor::Firebird, {}},
        {"select 'select * from lojas' as t from rdb$database", Motor::Firebird, {}},
        {"select codigo from lojas -- senha\n", Motor::Firebird, {}},
        {"select * from produtos p where p.grupo in (select codigo from grupos)", Motor::MySql,
         {}},
    };
    for (const auto &c : casos)
        EXPECT_EQ(segredolido({QStringLiteral("select 1 from rdb$database"), c.sql}, c.motor),
                  c.mensagem)
            << c.sql.toStdString();
}

// The views and routines that read a secret are found, through one another too, in either
// engine's catalogue text, and a statement naming one is refused; the others run.
TEST(RelatoriosUsuario, AViewOrRoutineThatReadsASecretIsRefusedByName)
{
    const QList<QPair<QString, QString>> firebird = {
        {"DEPOIS", "select * from \"CHAVES\""},
        {"NOMES  ", "select codigo, nome from vendedor"},
        {"CHAVES  ", "select codigo, senhacertificado as c from lojas"},
        {"TUDO", "select l.* from lojas l"},
        {"CONTA", "begin select count(*) from lojas into :n; suspend; end"},
    };
    EXPECT_EQ(rotinasleitoras(firebird), (QStringList{"chaves", "tudo", "depois"}));
    // MySQL keeps a view's text with every name in backticks, its database's included
    const QList<QPair<QString, QString>> mysql = {
        {"acessos", "select `loja`.`vendedor`.`codigo` AS `codigo`,`loja`.`vendedor`.`senha` AS "
                    "`s` from `loja`.`vendedor`"},
        {"nomes", "select `loja`.`vendedor`.`nome` AS `nome` from `loja`.`vendedor`"},
    };
    const QStringList leitoras = rotinasleitoras(mysql, Motor::MySql);
    EXPECT_EQ(leitoras, QStringList{"acessos"});
    EXPECT_EQ(segredolido({"select s from `ACESSOS`"}, Motor::MySql, leitoras),
              "Comando ACESSOS é proibido para esta operação: lê senha ou chave");
    EXPECT_EQ(segredolido({"select nome from nomes"}, Motor::MySql, leitoras), QString());
}

TEST(RelatoriosUsuario, StatementsBecomeSelectsInLowerCase)
{
    EXPECT_EQ(normaliza("SELECT Codigo FROM X WHERE N='ABERTO'"),
              "select codigo from x where n='aberto'");
    EXPECT_EQ(normaliza("  Select 1"), "  select 1");
    EXPECT_EQ(normaliza("* from produtos"), "select * from produtos");
    EXPECT_EQ(normaliza("with a as (select 1) select * from a"),
              "select with a as (select 1) select * from a");
    EXPECT_EQ(normaliza("update x set y=1"), "select update x set y=1");
    EXPECT_EQ(normaliza(""), "select ");
    // letters other than A to Z stay as typed
    EXPECT_EQ(normaliza("SELECT 'JOÃO'"), "select 'joÃo'");
}

TEST(RelatoriosUsuario, PlaceholdersAndTheInputsStatementOneNeeds)
{
    Valores v;
    v.parametros = {"902", " ", "Ana D'x", "", ""};
    v.datas[0] = QDate(2024, 3, 1);
    v.loja = "1";
    const QString c1 =
        normaliza("select * from x where a between 901 and {PARAM1} and d>='{data1}' and "
                  "l={paramcodloja}");
    EXPECT_FALSE(faltaentrada(c1, v).has_value());
    EXPECT_EQ(substitui(c1, v, true),
              "select * from x where a between 901 and 902 and d>='2024-03-01' and l=1");
    // the store goes into statement 1 only; a parameter keeps its case and its quote
    EXPECT_EQ(substitui("select {paramcodloja}, '{param3}'", v, false),
              "select {paramcodloja}, 'Ana D'x'");
    Valores semloja = v;
    semloja.loja.clear();
    EXPECT_EQ(substitui("select {paramcodloja}", semloja, true), "select {paramcodloja}");

    const struct
    {
        const char *comando;
        const char *mensagem;
        int caixa;
    } faltas[] = {
        {"select {param2}", "Esse relatório usa o parâmetro 2, favor preenchê-lo", 1},
        {"select {param4}, {data2}", "Esse relatório usa o parâmetro 4, favor preenchê-lo", 3},
        {"select {data2}", "Esse relatório usa o data2, favor preenchê-la", 6},
        {"select {data4}", "Esse relatório usa o data4, favor preenchê-la", 8},
    };
    for (const auto &f : faltas) {
        const auto falta = faltaentrada(QString::fromUtf8(f.comando), v);
        ASSERT_TRUE(falta.has_value()) << f.comando;
        EXPECT_EQ(falta->mensagem, QString::fromUtf8(f.mensagem));
        EXPECT_EQ(falta->caixa, f.caixa);
    }
}

TEST(RelatoriosUsuario, SaveStatementsQuoteEveryTextAndKeepTheStatementsAsTyped)
{
    Registro r;
    r.codigo = 12;
    r.nome = "VENDEDORES";
    r.comandos[0] = "select codigo,nome from vendedor where nome<>'D''X' and codigo<={param1}";
    r.parametros[0] = "902";
    r.datas[0] = "01/03/2024";
    r.bloqueia = "SIM";
    r.imprimedireto = true;
    const QString i = insercao(r);
    EXPECT_TRUE(i.startsWith("insert into instrucoesexporta(codigo,nome,imprimedireto,param1,"));
    EXPECT_TRUE(i.contains("values(12,'VENDEDORES','True','902','','','','','01/03/2024',"));
    EXPECT_TRUE(i.contains("'select codigo,nome from vendedor where nome<>''D''''X'' and "
                           "codigo<={param1}'"));
    EXPECT_TRUE(i.endsWith(",'','','','','','','','','')"));
    const QString u = atualizacao(r);
    EXPECT_TRUE(u.startsWith("update instrucoesexporta set nome='VENDEDORES',comandos='select"));
    EXPECT_TRUE(u.contains(",comandos10='',param1='902',"));
    EXPECT_TRUE(u.contains(",imprimedireto='True',bloqueia='SIM',cabparam1='',"));
    EXPECT_TRUE(u.endsWith(",data4='' where codigo=12"));
}

TEST(RelatoriosUsuario, LayoutFiles)
{
    EXPECT_EQ(arquivodesenho("11.222.333/0001-81", 7),
              "c:\\duvela\\relatorios\\relatorio11222333000181_7.rel");
    EXPECT_EQ(desenhoaolado("c:\\duvela\\comprovante_pag_pix.fr3"),
              "c:\\duvela\\comprovante_pag_pix.rel");
    EXPECT_EQ(desenhoaolado("/tmp/a.b/c"), "/tmp/a.b/c.rel");
}

namespace {

// The first statement of an "```sql" block of a document of the repository that holds `trecho`.
QString consultadodocumento(const QString &documento, const QString &trecho)
{
    QFile f(caminhosteste::fonte(documento));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QString texto = QString::fromUtf8(f.readAll());
    for (qsizetype i = texto.indexOf(QLatin1String("```sql\n")); i >= 0;
         i = texto.indexOf(QLatin1String("```sql\n"), i + 1)) {
        const qsizetype inicio = i + 7;
        const QString bloco = texto.mid(inicio, texto.indexOf(QLatin1String("```"), inicio) - inicio);
        if (bloco.contains(trecho)) return bloco.trimmed();
    }
    return {};
}

} // namespace

// docs/till.md's month of sales, as function 15 runs it (in lower case), over a day of every
// kind of sale: it gives the day's two sales that stand, 96,93 with its production note and
// 100,00 with no note, and leaves out the homologation sale, the one cancelled at the till,
// the one whose note was cancelled, the one undone and kept, the exchange's document, what a
// cut recording left, and a sale of the next month.
TEST(RelatoriosUsuario, TheMonthsSalesOfTheGuideCountTheSalesThatStand)
{
    const QString consulta =
        consultadodocumento(QStringLiteral("docs/till.md"), QStringLiteral("from fec_saidas"));
    ASSERT_FALSE(consulta.isEmpty());
    EXPECT_EQ(palavraproibida({consulta}), QString());
    EXPECT_EQ(geradorproibido({consulta}, {}), QString());
    InstalacaoTeste inst;
    for (const char *sql : {
             "insert into fec_saidas(numero,data,totalpagar,processouestoque) "
             "values(101,'2026-05-04',96.93,'SIM')",
             "insert into fec_nota(numero,data,totalpagar,nronotafe,tipoambiente,situacaonfe) "
             "values(101,'2026-05-04',96.93,1,1,'NFe Aceita')",
             "insert into fec_saidas(numero,data,totalpagar,sinctrafego) "
             "values(102,'2026-05-04',100,'SIM')",
             "insert into fec_saidas(numero,data,totalpagar,processouestoque) "
             "values(103,'2026-05-04',50,'SIM')",
             "insert into fec_nota(numero,data,totalpagar,nronotafe,tipoambiente,situacaonfe) "
             "values(103,'2026-05-04',50,1,2,'NFe Aceita')",
             "insert into fec_saidas(numero,data,totalpagar,processouestoque,status) "
             "values(104,'2026-05-04',30,'SIM','EC')",
             "insert into fec_saidas(numero,data,totalpagar,processouestoque) "
             "values(105,'2026-05-04',-20,'SIM')",
             "insert into fec_saidas(numero,data,totalpagar) values(106,'2026-05-04',40)",
             "insert into fec_saidas(numero,data,totalpagar,processouestoque,flagvenda) "
             "values(107,'2026-05-04',10,'SIM',1)",
             "insert into fec_saidas(numero,data,totalpagar,processouestoque) "
             "values(108,'2026-05-04',5,'SIM')",
             "insert into fec_nota(numero,data,totalpagar,nronotafe,situacao,situacaonfe) "
             "values(108,'2026-05-04',5,2,'CANCELADA','NFe Cancelada')",
             "insert into fec_saidas(numero,data,totalpagar,processouestoque) "
             "values(109,'2026-06-01',7,'SIM')",
         })
        ASSERT_TRUE(gravabanco(QString::fromLatin1(sql))) << sql;
    Dataset d(&geral->conexao);
    ASSERT_NO_THROW(d.open(normaliza(consulta)));
    QStringList dias;
    for (d.first(); !d.eof(); d.next())
        dias << d.field(0).asDate().toString(Qt::ISODate) + " " + d.field(1).asString() + " " +
                    d.field(2).asMoney().format(2, true);
    EXPECT_EQ(dias, QStringList{"2026-05-04 2 196,93"});
}
