// With PARAM197 the product lookup reads the server database: a Firebird file named by pdv.ini
// or a MySQL server; and the local database when the server does not answer.
#include "apoioprodutos.h"
#include "core/widgets/evnumedit.h"
#include "schema/lista.h"
#include "schema/reparacao.h"

#include <QCoreApplication>
#include <QLabel>
#include <QRegularExpression>

namespace {

std::string s(const QString &t)
{
    return t.toStdString();
}

// The connections are compared by address, so this tells which shared connection object a dataset
// uses and not which database lies behind it.
bool nosservidor()
{
    return geral->clientgrade.conexao() == &geral->pdv &&
           geral->cliestoque.conexao() == &geral->pdv &&
           geral->sqldiversos.conexao() == &geral->pdv;
}

// Two more datasets than in nosservidor() are checked, clientoutrosp and clientformas, so one
// dataset left on the server is enough to give false.
bool nolocal()
{
    for (Dataset *d : {&geral->clientgrade, &geral->clientoutrosp, &geral->clientformas,
                       &geral->sqldiversos, &geral->cliestoque})
        if (d->conexao() != &geral->conexao) return false;
    return true;
}

TEST_F(Produtos, Param197ReadsTheServerFileOfPdvIniAndTheLocalOneWhenItIsDown)
{
    InicioTeste inicio;
    ASSERT_TRUE(QFile::copy(InstalacaoTeste::modelo("s.fdb"), inst.arquivo("servidor.fdb")));
    // QFile::copy() takes the permissions of the source along. The owner's write permission is set
    // here so that the inserts below work even if the model file is read-only.
    QFile::setPermissions(inst.arquivo("servidor.fdb"), QFile::ReadOwner | QFile::WriteOwner);
    inst.escreve("pdv.ini", "c:\\duvela\\servidor.fdb\r\n");
    // The connection is dropped after pdv.ini is written, so that the next one is opened on the
    // file now named there. The same order is kept below for the file that does not exist.
    geral->pdv.desconecta();
    // Product 901 is put in the server file only, and CAFE TORRADO is in the local one only. Which
    // of the two a search finds therefore tells which database was read.
    ASSERT_TRUE(gravaservidor("insert into produtos(codigo,descricao,unidade,prvenda) "
                              "values('901','SERVIDOR ITEM','UN',7.5)"));
    ASSERT_TRUE(gravaservidor("insert into reserva(nreserva,codigoprincipal,quantidade,codloja) "
                              "values(1,901,2,1)"));
    parametro("PARAM2", "PARAM197", "TRUE");

    MensageiroRoteiro mensagens;
    auto f = abre();
    EXPECT_TRUE(nosservidor());
    // A server that is a Firebird file keeps the dialect number at 1. Only the connections move.
    EXPECT_EQ(geral->tipobancodedados, 1);
    digita(*f, QStringLiteral("SERVIDOR"));
    EXPECT_EQ(codigos(*f), QStringList{"901"});
    EXPECT_EQ(s(f->qtreservada->text()), "2,000");
    digita(*f, QStringLiteral("CAFE TORRADO"));
    EXPECT_TRUE(codigos(*f).isEmpty()); // a product of the local database only
    f->bsaiClick();
    EXPECT_TRUE(nolocal());

    // The server down: said once, then the local database.
    inst.escreve("pdv.ini", "c:\\duvela\\naoexiste.fdb\r\n");
    geral->pdv.desconecta();
    auto g = abre();
    EXPECT_EQ(mensagens.textos().back(),
              "Conexão com servidor está com erro, vou assumir conexão local");
    EXPECT_EQ(mensagens.textos().size(), 2u); // and the empty search on the server
    EXPECT_TRUE(nolocal());
    // The same text found nothing while the server was in use. Finding product 1 now shows that
    // the search itself runs on the local database, beyond where the datasets point.
    digita(*g, QStringLiteral("CAFE TORRADO"));
    EXPECT_EQ(codigos(*g), QStringList{"1"});
    g->bsaiClick();
}

// A database of the test server with the catalogue's lists replayed in the MySQL dialect.
QString bancomysql(const QString &nome)
{
    // The process number keeps test programs running at the same time from sharing one database.
    const QString banco = nome + "_" + QString::number(QCoreApplication::applicationPid());
    // The till's own connection and dialect are turned to MySQL for a while, so that gravabanco()
    // and the repair run build the tables there. The caller has to recreate geral afterwards.
    ServidorMysql::doAmbiente().aponta(geral->conexao, banco);
    geral->tipobancodedados = 2;
    // The character set comes before the tables, because MySQL gives a database's default only to
    // tables created later.
    EXPECT_TRUE(gravabanco("ALTER DATABASE " + banco + " CHARACTER SET latin1"));
    // The statements of the tables the lookup reads, as the repair run sends them.
    static const QRegularExpression tabela(
        QStringLiteral(R"(^\s*(?:CREATE|ALTER)\s+TABLE\s+(?:IF\s+NOT\s+EXISTS\s+)?(\w+))"),
        QRegularExpression::CaseInsensitiveOption);
    const QStringList lidas{"PRODUTOS", "GRUPOS", "OUTROSP", "ESTOQUE", "PEDIDOS", "RESERVA"};
    std::vector<schema::Lista> listas;
    for (schema::Lista l : schema::listasdobanco(QStringLiteral("principal"))) {
        // A statement that does not begin by creating or altering a table captures an empty name,
        // which is not in lidas, so it is dropped too. The name is put in upper case to match that
        // list.
        std::erase_if(l.instrucoes, [&](const schema::Instrucao &i) {
            return !lidas.contains(tabela.match(i.texto).captured(1).toUpper());
        });
        listas.push_back(std::move(l));
    }
    schema::Reparacao r;
    r.definedifusao({});
    // The base step goes first, over the same lists, so that the repair step finds the tables it
    // works on.
    r.executa(listas, schema::Reparacao::Passo::Base);
    r.executa(listas, schema::Reparacao::Passo::Reparo);
    for (const char *sql :
         {"insert into produtos(codigo,descricao,unidade,prvenda,grupo) values('1','CAFE "
          "MYSQL','UN',18.9,1)",
          "insert into produtos(codigo,descricao,unidade,prvenda) values('2','ARROZ','UN',20)",
          "insert into outrosp(codigo,codigoproduto,codigotabela,prvenda) values(1,'2',2,0)",
          "insert into estoque(codigo,codloja,estoque) values(1,1,5)",
          "insert into reserva(nreserva,codigoprincipal,quantidade,codloja) values(1,1,7,1)",
          "insert into reserva(nreserva,codigoprincipal,quantidade,codloja) values(2,1,3,2)"})
        EXPECT_TRUE(gravabanco(QLatin1String(sql))) << sql << s(ultimafalhagravacao());
    return banco;
}

TEST_F(Produtos, OnAMySqlServerTheLookupSpeaksItsDialectAndTheTillKeepsItsOwn)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "sem servidor MySQL";
    const QString banco = bancomysql(QStringLiteral("consultaproduto"));
    // The till's own database again, and the server on the lookup's side.
    delete geral;
    geral = nullptr;
    criageral();
    abreparametros();
    // Store 1 makes the 7 units reserved in it count as reserved here, and leaves out the 3 of
    // store 2. With 5 in stock, 5 - 7 gives the -2,000 expected below.
    geral->codigogeraldaloja = 1;
    ServidorMysql::doAmbiente().usa(geral->pdv, banco);
    geral->tipodoservidor = QStringLiteral("mysql");
    parametro("PARAM2", "PARAM197", "TRUE");
    MensageiroRoteiro mensagens;
    auto f = abre([](Tfcproduto &p) {
        p.revenda = 4;
        p.tab_tabela = QStringLiteral("2");
    });
    EXPECT_EQ(geral->tipobancodedados, 2);
    // The condition must be written with if(), the MySQL function; the Firebird one is iif().
    // Setting revenda and table 2 before opening is what brings the table's price into the query.
    EXPECT_TRUE(f->inst1.contains("coalesce(if(OUTROSP.prvenda<>0")) << s(f->inst1);
    digita(*f, QStringLiteral("cafe"));
    EXPECT_EQ(codigos(*f), QStringList{"1"});
    EXPECT_EQ(s(f->qtreservada->text()), "7,000");
    EXPECT_EQ(s(f->estoquedisponivel->text()), "-2,000");
    digita(*f, QStringLiteral("ARROZ"));
    // The row of ARROZ in table 2 has a price of 0, so the lookup falls back to the product's own
    // 20.
    EXPECT_EQ(s(celula(*f, 0, "PRVENDA")), "20,00");
    // Meanwhile the till writes its own database in its own dialect.
    EXPECT_TRUE(gravabanco("update flags set pausa=iif(1=1,'NAO','SIM')"));
    f->bsaiClick();
    EXPECT_EQ(geral->tipobancodedados, 1);
    EXPECT_TRUE(nolocal());
    EXPECT_TRUE(mensagens.mensagens().empty()) << s(mensagens.textos().front());
}

} // namespace
