// The back office against the till. A cash row's copy reaches the server once whatever order
// the till's resend and the traffic program run in, and one that never left reaches it at the
// login, whatever its day. A whole day on a till whose back office is a MySQL server, the
// traffic program played between its moments, held against the till figure by figure: as it
// goes, with the server refusing or gone at each write the till makes to it, and with the till
// stopped between its own commit and the server's.
#include "apoiovenda.h"
#include "apoiovendaanterior.h"
#include "core/calendario.h"
#include "core/clientesoffline.h"
#include "core/conexao.h"
#include "core/filas.h"
#include "core/paths.h"
#include "core/pausa.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/transacaoconexao.h"
#include "core/u_valida.h"
#include "core/uconsulta.h"
#include "core/widgets/evnumedit.h"
#include "payments/upix.h"
#include "saledialogs/contasreceber.h"
#include "saledialogs/u_recpdv.h"
#include "saledialogs/uopcao.h"
#include "saledialogs/upaf4.h"
#include "stock/clientetroca.h"
#include "stock/troca.h"
#include "testsupport/diasdoteste.h"
#include "testsupport/formularioinicialteste.h"
#include "testsupport/intermediariomysql.h"
#include "testsupport/processofilho.h"
#include "testsupport/senhavalida.h"
#include "testsupport/servidorhttp.h"
#include "testsupport/trafegoteste.h"
#include "tillfunctions/ucaixa.h"
#include "tillfunctions/uuntef.h"
#include "ubalcora.h"

#include <QComboBox>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <optional>

using namespace apoiovenda;

namespace {

using Inicio = FormularioInicialTeste;

// The back office's cash table, as a focused test needs it.
const QString fcaixaservidor = QStringLiteral(
    "create table fcaixa (codigo integer auto_increment primary key, data date, "
    "operador varchar(40), formapagto integer, nomeforma varchar(40), ccusto integer, "
    "historico varchar(80), numerounico varchar(50), codoperador integer, ncodigo_receber "
    "integer, nseriehd varchar(20), hora varchar(10), coleta double, fundodecaixa double, "
    "contasrecebidas double, pagamentos double, sangria double, vendedor integer, codloja "
    "integer, numerodeordempdv integer)");

// The traffic program at the back office the test made, on a connection of its own.
struct Trafego
{
    explicit Trafego(const QString &banco) { ServidorMysql::doAmbiente().usa(conexao, banco); }
    TConexao conexao{QStringLiteral("trafegoteste")};
    TrafegoTeste programa{conexao};
};

std::string noservidor(const QString &sql)
{
    Dataset d(&geral->pdv);
    d.open(sql);
    return d.isEmpty() ? std::string() : d.field(0).asString().toStdString();
}

std::string nafila(const QString &sql)
{
    Dataset d(&geral->trafego);
    d.open(sql);
    return d.isEmpty() ? std::string() : d.field(0).asString().toStdString();
}

// A movement of the supply/withdrawal window, saved as the operator saves it.
void movimento(apoio::Caixa &caixa, Money sangria, Money suprimento = {})
{
    caixa.roteiro.responde(true);
    auto *f = new Tfcaixa;
    f->suprimentosangria = true;
    f->binsereClick();
    f->tsangria->setValue(sangria);
    f->tfundodecaixa->setValue(suprimento);
    f->salvar();
    delete f;
}

void mostracaixa()
{
    Tfcaixa f;
    f.FormShow();
}

} // namespace

// A withdrawal of 25,00 whose copy the server refuses after it took the removal of an earlier
// copy: the copy goes through the queue alone. The refusal lifted, the window shown again and
// the traffic program run, in either order, leave one copy at the back office, 25,00.
TEST(RetaguardaCaixa, ACopyQueuedAloneReachesTheBackOfficeOnceWhicheverRunsFirst)
{
    for (const bool janelaantes : {true, false}) {
        SCOPED_TRACE(janelaantes ? "the window shown, then the queue run"
                                 : "the queue run, then the window shown");
        apoio::Caixa caixa;
        if (!caixa.servidormysql("retaguardacaixa",
                                 fcaixaservidor +
                                     ";\ncreate trigger recusacopia before insert on fcaixa for "
                                     "each row signal sqlstate '45000' set message_text="
                                     "'copia recusada'"))
            GTEST_SKIP() << "no MariaDB";
        Inicio inicio;
        login();
        Trafego trafego(caixa.bancoservidor());
        movimento(caixa, Money(25));
        ASSERT_EQ(noservidor(QStringLiteral("select count(*) from fcaixa")), "0");
        ASSERT_EQ(nafila(QStringLiteral("select count(*) from envrec where comandos like "
                                        "'insert into FCAIXA%'")),
                  "1");
        ASSERT_EQ(nafila(QStringLiteral("select count(*) from envrec where comandos like "
                                        "'delete from FCAIXA%'")),
                  "0");
        ASSERT_TRUE(gravaservidor(QStringLiteral("drop trigger recusacopia")));
        if (janelaantes) mostracaixa();
        trafego.programa.rodafila();
        if (!janelaantes) mostracaixa();
        EXPECT_EQ(trafego.programa.falhas, QStringList());
        EXPECT_EQ(noservidor(QStringLiteral("select count(*) from fcaixa")), "1");
        EXPECT_EQ(noservidor(QStringLiteral("select sum(sangria) from fcaixa")), "25");
        EXPECT_EQ(noservidor(QStringLiteral("select numerounico from fcaixa")),
                  valor(QStringLiteral("select numerounico from fcaixa")));
        EXPECT_EQ(nafila(QStringLiteral("select count(*) from envrec")), "0");
    }
}

// A settlement's cash row edited or removed at the window. Without a unique number, its copy is
// named by the code this till gave it, which another till of the store gave a row of its own.
// The traffic program run, the back office holds this till's row once as the window left it, or
// not at all, and the other till's as it was.
TEST(RetaguardaCaixa, ASettlementsRowChangedAtTheWindowIsOnceAtTheBackOfficeAndNoOtherTillsIsTouched)
{
    struct Caso
    {
        const char *nome;
        std::function<void(Tfcaixa &)> acao;
        QString pergunta;
        QStringList retaguarda; // nseriehd (this till's as "ESTE") and contasrecebidas
    };
    const std::vector<Caso> casos = {
        {"removed", [](Tfcaixa &f) { f.bexcluiClick(); },
         QStringLiteral("Confirma a Exclusão deste registro ?"), {"OUTROCAIXA 30"}},
        {"edited",
         [](Tfcaixa &f) {
             f.tcontasrecebidas->setValue(Money(35));
             f.bsalvaClick();
         },
         QStringLiteral("Confirma a Gravação deste registro ?"), {"ESTE 35", "OUTROCAIXA 30"}},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        apoio::Caixa caixa;
        if (!caixa.servidormysql("retaguardabaixajanela",
                                 fcaixaservidor + ";\ncreate table auditoria (codloja integer, "
                                                  "data date, hora varchar(10), usuario "
                                                  "varchar(40), historico varchar(300))"))
            GTEST_SKIP() << "no MariaDB";
        caixa.local(QStringLiteral("update param set acesso60_3='True', acesso60_4='True'"));
        Inicio inicio;
        login();
        const QString serie = esquerda(serialvolume(QStringLiteral("C")).trimmed(), 20);
        ASSERT_TRUE(gravabanco(
            "insert into fcaixa(codigo,data,hora,nseriehd,ncodigo_receber,formapagto,nomeforma,"
            "operador,contasrecebidas,historico,codloja,numerodeordempdv) values(9000," +
            quoted(datasql(geral->datahoje)) + ",'10:00:00'," + quoted(serie) +
            ",7,1,'DINHEIRO','G',30,'RECEBIMENTO',1,9000)"));
        for (const QString &estacao : {serie, QStringLiteral("OUTROCAIXA")})
            ASSERT_TRUE(gravaservidor(
                "insert into fcaixa(data,nseriehd,ncodigo_receber,formapagto,nomeforma,operador,"
                "contasrecebidas,historico,codloja,numerodeordempdv) values(" +
                quoted(databanco(geral->datahoje)) + "," + quoted(estacao) +
                ",7,1,'DINHEIRO','G',30,'RECEBIMENTO',1,9000)"));
        caixa.respostas["Tfconsulta"] = [](QDialog &) {
            retornoconsulta = QStringLiteral("9000");
            return 1;
        };
        auto *f = new Tfcaixa;
        f->pesquisaregistros();
        ASSERT_EQ(f->tcodigo->inteiro(), 9000);
        caixa.roteiro.responde(true);
        caso.acao(*f);
        delete f;
        Trafego trafego(caixa.bancoservidor());
        trafego.programa.rodafila();
        EXPECT_EQ(trafego.programa.falhas, QStringList());
        QStringList retaguarda;
        Dataset d(&geral->pdv);
        d.open(QStringLiteral("select nseriehd,contasrecebidas from fcaixa"));
        for (d.first(); !d.eof(); d.next())
            retaguarda << (d.field(0).asString() == serie ? QStringLiteral("ESTE")
                                                          : d.field(0).asString()) +
                              " " + d.field(1).asMoney().format(0, false);
        retaguarda.sort();
        EXPECT_EQ(retaguarda, caso.retaguarda);
        EXPECT_EQ(nafila(QStringLiteral("select count(*) from envrec")), "0");
        EXPECT_EQ(caixa.textos(), QStringList{caso.pergunta});
        trafego.conexao.desconecta();
    }
}

// A settlement whose commit the server took while its answer was lost on the way: the server is
// asked, and the settlement stands made, never told as failed: the title paid once, its receipt
// and cash entry at the back office, the till's entry under the server's code.
TEST(RetaguardaCaixa, ASettlementWhoseCommitsAnswerWasLostIsMadeWithTheTillsEntry)
{
    apoio::Caixa caixa;
    if (!caixa.servidormysql(
            "retaguardabaixaperdida",
            fcaixaservidor +
                ";\n"
                "create table receber (codigo integer primary key, situacao varchar(20), "
                "valor_a_receber double, dt_pagamento date, dt_baixa date, vr_pago double, "
                "vr_multa double, vr_juros double, vrpagoparcial double, formadepagamento "
                "varchar(30), nossonumero varchar(30));\n"
                "create table recparcial (codigo integer, usuarioquebaixou varchar(20), codloja "
                "integer, multa double, juros double, valorrecebido double, dtrecebimento date, "
                "forma varchar(20));\n"
                "insert into receber(codigo,situacao,valor_a_receber) values(7,'EM ABERTO',30)"))
        GTEST_SKIP() << "no MariaDB";
    const ServidorMysql servidor = ServidorMysql::doAmbiente();
    IntermediarioMysql rede(servidor.host, servidor.porta);
    caixa.pdvini(servidor, caixa.bancoservidor(), rede.porta());
    Inicio inicio;
    login();
    DadosBaixa d;
    d.formapagto = 1;
    d.nomeforma = QStringLiteral("DINHEIRO");
    d.vendedor = 1;
    d.cliente = 10;
    d.nomecliente = QStringLiteral("CLIENTE A PRAZO");
    d.serial = serialvolume(QStringLiteral("C"));
    d.data = geral->datahoje;
    d.usuario = geral->usua;
    d.loja = 1;
    rede.perdeconfirmacao(QStringLiteral("insert into recparcial"));
    QString pendente;
    EXPECT_EQ(baixatitulo(TituloListado{7, Money(30), Money(), Money(), Money(30)}, Money(30),
                          false, d, &pendente),
              QString());
    EXPECT_EQ(rede.perdidas(), 1);
    EXPECT_EQ(pendente, QString());
    EXPECT_EQ(noservidor(QStringLiteral("select concat(situacao,' ',vr_pago) from receber")),
              "PAGO 30");
    EXPECT_EQ(noservidor(QStringLiteral("select concat(count(*),' ',sum(valorrecebido)) from "
                                        "recparcial")),
              "1 30");
    EXPECT_EQ(noservidor(QStringLiteral("select concat(count(*),' ',sum(contasrecebidas)) from "
                                        "fcaixa where ncodigo_receber=7")),
              "1 30");
    EXPECT_EQ(valor(QStringLiteral("select count(*) from fcaixa where ncodigo_receber=7 and "
                                   "contasrecebidas=30")),
              "1");
    EXPECT_EQ(valor(QStringLiteral("select codigo from fcaixa")),
              noservidor(QStringLiteral("select numerodeordempdv from fcaixa")));
}

// A supply saved yesterday with the server away and the traffic database refusing its queue:
// neither copied nor queued. Today's login, the server back, sends it; a second login finds it
// there and sends nothing. A row of yesterday whose copy the back office has is not sent again.
TEST(RetaguardaCaixa, ACashRowOfAnEarlierDayThatNeverLeftReachesTheBackOfficeAtTheLogin)
{
    apoio::Caixa caixa;
    if (!caixa.servidormysql("retaguardaontem", fcaixaservidor)) GTEST_SKIP() << "no MariaDB";
    const ServidorMysql servidor = ServidorMysql::doAmbiente();
    const QDate ontem = QDate::currentDate().addDays(-1);
    {
        // yesterday, the server away
        caixa.pdvini(
            ServidorMysql{QStringLiteral("127.0.0.1"), QStringLiteral("u"), QStringLiteral("s"), 1},
            QStringLiteral("servidor"));
        Inicio inicio;
        try {
            login();
        } catch (const std::exception &) {
            // the server away: the login's last step fails and the till goes on without it
        }
        geral->datahoje = ontem;
        ASSERT_TRUE(executatrafego(QStringLiteral("create exception e_fila 'fila recusada'")));
        ASSERT_TRUE(executatrafego(QStringLiteral(
            "create trigger t_fila for envrec before insert as begin exception e_fila; end")));
        movimento(caixa, Money(), Money(40));
        ASSERT_TRUE(executatrafego(QStringLiteral("drop trigger t_fila")));
        ASSERT_EQ(valor(QStringLiteral("select data from fcaixa")),
                  ontem.toString(QStringLiteral("dd/MM/yyyy")).toStdString());
        ASSERT_EQ(nafila(QStringLiteral("select count(*) from envrec")), "0");
        delete geral;
        geral = nullptr;
    }
    caixa.pdvini(servidor, caixa.bancoservidor());
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez == 0 ? "today's login" : "the next login");
        auto f = apoio::abre();
        apoio::entra(*f);
        ASSERT_TRUE(f->logado) << caixa.textos().join('|').toStdString();
        EXPECT_EQ(noservidor(QStringLiteral("select count(*) from fcaixa")), "1");
        EXPECT_EQ(noservidor(QStringLiteral("select concat(fundodecaixa,' ',data) from fcaixa")),
                  "40 " + ontem.toString(QStringLiteral("yyyy-MM-dd")).toStdString());
        EXPECT_EQ(noservidor(QStringLiteral("select numerounico from fcaixa")),
                  valor(QStringLiteral("select numerounico from fcaixa")));
        EXPECT_EQ(nafila(QStringLiteral("select count(*) from envrec where comandos like "
                                        "'%FCAIXA%'")),
                  "0");
        f.reset();
        delete geral;
        geral = nullptr;
    }
}

// A withdrawal the back office took and then removed (archived, or deleted as a mistake), and a
// supply of 30 days ago whose copy never left (the server away, the queue refused): the window's
// showing and the next login send neither. The back office keeps what it decided, and a login
// looks back only on the last days for what never left.
TEST(RetaguardaCaixa, ACopyTheBackOfficeRemovedStaysRemovedAndAnOldOneIsNotSentUnasked)
{
    apoio::Caixa caixa;
    if (!caixa.servidormysql("retaguardaremovida", fcaixaservidor)) GTEST_SKIP() << "no MariaDB";
    {
        Inicio inicio;
        login();
        movimento(caixa, Money(25));
        ASSERT_EQ(noservidor(QStringLiteral("select count(*) from fcaixa")), "1");
        const QString serie = esquerda(serialvolume(QStringLiteral("C")).trimmed(), 20);
        ASSERT_TRUE(gravabanco(
            "insert into fcaixa(codigo,data,hora,nseriehd,numerodeordempdv,numerounico,formapagto,"
            "nomeforma,operador,fundodecaixa,historico,codloja) values(9001," +
            quoted(datasql(geral->datahoje.addDays(-30))) + ",'10:00:00'," + quoted(serie) +
            ",9001,'ANTIGO9001',1,'DINHEIRO','G',40,'SUPRIMENTO',1)"));
        ASSERT_TRUE(gravaservidor(QStringLiteral("delete from fcaixa")));
        mostracaixa();
        EXPECT_EQ(noservidor(QStringLiteral("select count(*) from fcaixa")), "0");
        delete geral;
        geral = nullptr;
    }
    auto f = apoio::abre();
    apoio::entra(*f);
    ASSERT_TRUE(f->logado) << caixa.textos().join('|').toStdString();
    EXPECT_EQ(noservidor(QStringLiteral("select count(*) from fcaixa")), "0");
    EXPECT_EQ(nafila(QStringLiteral("select count(*) from envrec where comandos like '%FCAIXA%'")),
              "0");
}

// A settlement whose commit the server took while the answer was lost and the session that sent
// it stays on the server, as one whose commit is still on its way: the outcome is not known, and
// the operator is told so, never that the settlement failed; the server is asked only once that
// session is gone (the screen's next opening copies the till's entry then).
TEST(RetaguardaCaixa, ASettlementWhoseCommitMayStillLandIsToldUnknown)
{
    apoio::Caixa caixa;
    if (!caixa.servidormysql(
            "retaguardabaixaincerta",
            fcaixaservidor +
                ";\n"
                "create table receber (codigo integer primary key, situacao varchar(20), "
                "valor_a_receber double, dt_pagamento date, dt_baixa date, vr_pago double, "
                "vr_multa double, vr_juros double, vrpagoparcial double, formadepagamento "
                "varchar(30), nossonumero varchar(30));\n"
                "create table recparcial (codigo integer, usuarioquebaixou varchar(20), codloja "
                "integer, multa double, juros double, valorrecebido double, dtrecebimento date, "
                "forma varchar(20));\n"
                "insert into receber(codigo,situacao,valor_a_receber) values(7,'EM ABERTO',30)"))
        GTEST_SKIP() << "no MariaDB";
    const ServidorMysql servidor = ServidorMysql::doAmbiente();
    IntermediarioMysql rede(servidor.host, servidor.porta);
    caixa.pdvini(servidor, caixa.bancoservidor(), rede.porta());
    Inicio inicio;
    login();
    defineaceleracao(20);
    DadosBaixa d;
    d.formapagto = 1;
    d.nomeforma = QStringLiteral("DINHEIRO");
    d.vendedor = 1;
    d.cliente = 10;
    d.nomecliente = QStringLiteral("CLIENTE A PRAZO");
    d.serial = serialvolume(QStringLiteral("C"));
    d.data = geral->datahoje;
    d.usuario = geral->usua;
    d.loja = 1;
    rede.perdeconfirmacao(QStringLiteral("insert into recparcial"), true);
    const QString falha =
        baixatitulo(TituloListado{7, Money(30), Money(), Money(), Money(30)}, Money(30), false, d);
    defineaceleracao(1);
    EXPECT_EQ(rede.perdidas(), 1);
    EXPECT_TRUE(
        falha.contains(QStringLiteral("não foi possível saber se o servidor gravou a baixa")))
        << falha.toStdString();
    EXPECT_EQ(noservidor(QStringLiteral("select concat(situacao,' ',vr_pago) from receber")),
              "PAGO 30");
    EXPECT_EQ(valor(QStringLiteral("select count(*) from fcaixa")), "0");
    rede.soltasessoes();
    completacaixalocal(d.serial, d.data);
    EXPECT_EQ(valor(QStringLiteral("select count(*) from fcaixa where ncodigo_receber=7 and "
                                   "contasrecebidas=30")),
              "1");
}

// ---- the sellers imported from the back office (function 17) ----

namespace {

// The sellers the authorisation prompt offers at this till: one it leaves out authorises nothing.
QList<int> oferecidos()
{
    Tfvalida f;
    f.show();
    QList<int> codigos;
    for (int i = 0; i < f.tusuario->count(); ++i)
        codigos << f.tusuario->itemData(i).toInt();
    f.hide();
    return codigos;
}

// The back office's sellers: 2 deactivated there, 3 blank there (deactivated at the till), 4
// linked to store 2 alone.
const char *vendedoresservidor =
    "create table vendedor (codigo integer primary key, nome varchar(40), permitef11 varchar(3), "
    "fone_contato varchar(20), celular varchar(20), email varchar(60), desconto_autorizado "
    "double, senha varchar(20), titulo varchar(20), margemminima double, servidor varchar(60), "
    "usuario varchar(60), porta integer, senhaemail varchar(60), tipo varchar(20), codigotabela "
    "integer, permitecancelamento varchar(3), codigoidentificacao integer, usuario_parametro "
    "varchar(20), liberavenda_estoqueinsuficiente varchar(3)%1);\n"
    "insert into vendedor(codigo,nome,titulo,senha) values(1,'VENDEDOR DEMONSTRACAO','VENDEDOR',"
    "'1'),(2,'GERENTE DEMONSTRACAO','GERENTE','2'),(3,'GERENTE TRES','GERENTE','3'),"
    "(4,'VENDEDOR DA LOJA 2','VENDEDOR','4')%2";

} // namespace

// Function 17 against a back office that deactivated a manager and linked a seller to another
// store: the till takes both, and the manager deactivated at the till alone stays so, the back
// office sending no deactivation of him. A back office of before, without the deactivation
// column nor the links, leaves the till's own.
TEST(RetaguardaVendedores, TheImportCarriesTheDeactivationAndTheStoresOrKeepsTheTills)
{
    struct Caso
    {
        const char *nome;
        QString servidor;
        QString lojasdocaixa; // the till's own links
        QList<int> oferecidos;
    };
    const Caso casos[] = {
        {"a back office with both",
         QString::fromLatin1(vendedoresservidor)
             .arg(QStringLiteral(", ativo varchar(5)"),
                  QStringLiteral(";\nupdate vendedor set ativo='TRUE' where codigo=2;\n"
                                 "update vendedor set ativo='' where codigo=3;\n"
                                 "create table vendedor_lojas (id integer auto_increment "
                                 "primary key, codvendedor integer, codloja integer);\n"
                                 "insert into vendedor_lojas(codvendedor,codloja) "
                                 "values(4,2)")),
         QString(),
         {1}},
        {"a back office of before",
         QString::fromLatin1(vendedoresservidor).arg(QString(), QString()),
         QStringLiteral(";\ninsert into vendedor_lojas(id,codvendedor,codloja) values(1,4,3)"),
         {1, 2}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        apoio::Caixa caixa;
        if (!caixa.servidormysql("retaguardavendedores", c.servidor)) GTEST_SKIP() << "no MariaDB";
        caixa.local(
            QStringLiteral(
                "insert into vendedor(codigo,nome,titulo,senha,ativo) values(3,'GERENTE TRES',"
                "'GERENTE','3','TRUE');\n"
                "insert into vendedor(codigo,nome,titulo,senha) values(4,'VENDEDOR DA LOJA 2',"
                "'VENDEDOR','4')") +
            c.lojasdocaixa);
        Inicio inicio;
        login();
        geral->urlapitvenda.clear();
        Tfuntef menu;
        EXPECT_EQ(menu.capturadadosjson(QStringLiteral("vendedor")), "TRUE");
        menu.capturadadosjson(QStringLiteral("vendedor_lojas"));
        EXPECT_EQ(caixa.textos(), QStringList());
        EXPECT_EQ(oferecidos(), c.oferecidos);
        EXPECT_EQ(valor(QStringLiteral("select count(*) from vendedor")), "4");
    }
}

namespace {

const char *variavelacerto = "BALCORA_QUEDA_ACERTO";
const char *marcaacerto = "CORTE-AQUI";

// The till's cash rows and the back office's copies after the login's mend, in words that do not
// depend on the clock: each row's day, figures and whether the other side's carries its key;
// what is queued; what the traffic program could not run.
QStringList fotoacerto(const TrafegoTeste &trafego)
{
    QStringList foto;
    const auto linhas = [](TConexao &c, const QString &lado) {
        QStringList r;
        Dataset d(&c);
        d.open(QStringLiteral("select data,fundodecaixa,sangria,contasrecebidas,numerounico,"
                              "ncodigo_receber,numerodeordempdv from fcaixa"));
        for (d.first(); !d.eof(); d.next())
            r << lado + " " + d.field(0).asDate().toString(QStringLiteral("yyyy-MM-dd")) + " " +
                     d.field(1).asMoney().format(2, false) + "/" +
                     d.field(2).asMoney().format(2, false) + "/" +
                     d.field(3).asMoney().format(2, false) + " titulo " +
                     QString::number(d.field(5).asInteger()) +
                     (d.field(4).asString().isEmpty()
                          ? " ordem " + QString::number(d.field(6).asInteger())
                          : QStringLiteral(" unico"));
        r.sort();
        return r;
    };
    foto << linhas(geral->conexao, QStringLiteral("caixa"))
         << linhas(geral->pdv, QStringLiteral("retaguarda"));
    Dataset unicos(&geral->conexao);
    unicos.open(QStringLiteral("select numerounico from fcaixa where numerounico is not null"));
    for (unicos.first(); !unicos.eof(); unicos.next())
        foto << "copias de um movimento do caixa " +
                    QString::fromStdString(noservidor(
                        "select count(*) from fcaixa where numerounico=" +
                        quoted(unicos.field(0).asString())));
    foto << "fila " + QString::fromStdString(nafila(QStringLiteral("select count(*) from envrec")));
    for (const QString &f : trafego.falhas)
        foto << "trafego: " + f;
    return foto;
}

} // namespace

// The child: the operator's login, stopped at the cut its parent set.
TEST(RetaguardaCaixa, AcertoFilho)
{
    const QString corte = cortedopai(variavelacerto);
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the kill test";
    const DiaFixo dia; // its parent's
    MensageiroRoteiro roteiro;
    paranocorte(corte, marcaacerto);
    auto f = apoio::abre();
    apoio::entra(*f);
    esperanamarca(marcaacerto);
}

// The login's mend killed at each of its writes: a supply of yesterday with no copy at the back
// office (its removal and its row sent), a withdrawal whose removal alone waits in the queue (its
// row queued behind it), and a settlement's entry the server has and the till lacks (copied to
// the till). Started again, the login and the traffic program leave each row once on each side,
// as the login never stopped does.
TEST(RetaguardaCaixa, ALoginKilledWhileItMendsTheCashRowsLeavesEachOnceOnEachSide)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "no MariaDB";
    // every run's login on the day the test began
    const DiaFixo dia;
    const QDate ontem = diadocalendario().addDays(-1);
    QStringList ininterrupto;
    for (const char *corte :
         {"|0", "delete from FCAIXA|1", "insert into FCAIXA|1", "insert into FCAIXA|1|depois",
          "insert into FCAIXA|2", "insert into FCAIXA|2|depois"}) {
        SCOPED_TRACE(corte);
        apoio::Caixa caixa;
        ASSERT_TRUE(caixa.servidormysql("retaguardaacerto", fcaixaservidor));
        {
            Inicio inicio;
            login();
            const QString serie = esquerda(serialvolume(QStringLiteral("C")).trimmed(), 20);
            movimento(caixa, Money(), Money(40));
            movimento(caixa, Money(25));
            Dataset d(&geral->conexao);
            d.open(QStringLiteral("select numerounico from fcaixa order by codigo"));
            const QString suprimento = d.field(0).asString();
            d.next();
            const QString sangria = d.field(0).asString();
            ASSERT_TRUE(gravabanco("update fcaixa set data=" + quoted(datasql(ontem)) +
                                   " where numerounico=" + quoted(suprimento)));
            // the supply's copy never reached the back office (its acknowledgement gone with it)
            ASSERT_TRUE(gravaservidor("delete from fcaixa where numerounico=" + quoted(suprimento)));
            ASSERT_TRUE(executatrafego("delete from enfileirados where chave like " +
                                       quoted("%" + suprimento)));
            ASSERT_TRUE(exportapdv(QStringLiteral("9999999"),
                                   "delete from FCAIXA where numerounico=" + quoted(sangria),
                                   QStringLiteral("FIM"), {}, QStringLiteral("NAO")));
            ASSERT_TRUE(gravaservidor(
                "insert into fcaixa(data,nseriehd,ncodigo_receber,formapagto,nomeforma,historico,"
                "contasrecebidas,numerodeordempdv) values(" +
                quoted(databanco(ontem)) + "," + quoted(serie) +
                ",7,1,'DINHEIRO','RECEBIMENTO',30,9000)"));
            delete geral;
            geral = nullptr;
        }
        const ProcessoFilho filho = matanamarca(variavelacerto, QString::fromLatin1(corte),
                                                QStringLiteral("RetaguardaCaixa.AcertoFilho"),
                                                marcaacerto);
        EXPECT_TRUE(filho.marcou) << filho.impresso.toStdString();
        EXPECT_TRUE(filho.morto());
        QStringList foto;
        {
            auto f = apoio::abre();
            apoio::entra(*f);
            ASSERT_TRUE(f->logado) << caixa.textos().join('|').toStdString();
            f.reset();
            Trafego trafego(caixa.bancoservidor());
            trafego.programa.rodafila();
            foto = fotoacerto(trafego.programa);
            trafego.conexao.desconecta();
            delete geral;
            geral = nullptr;
        }
        if (ininterrupto.isEmpty()) {
            const QString o = ontem.toString(QStringLiteral("yyyy-MM-dd"));
            const QString h = diadocalendario().toString(QStringLiteral("yyyy-MM-dd"));
            ininterrupto = foto;
            const QStringList esperado({
                "caixa " + o + " 0,00/0,00/30,00 titulo 7 ordem 9000",
                "caixa " + o + " 40,00/0,00/0,00 titulo 0 unico",
                "caixa " + h + " 0,00/25,00/0,00 titulo 0 unico",
                "retaguarda " + o + " 0,00/0,00/30,00 titulo 7 ordem 9000",
                "retaguarda " + o + " 40,00/0,00/0,00 titulo 0 unico",
                "retaguarda " + h + " 0,00/25,00/0,00 titulo 0 unico",
                "copias de um movimento do caixa 1", "copias de um movimento do caixa 1",
                "fila 0"});
            ASSERT_EQ(foto, esperado) << foto.join('\n').toStdString();
        }
        EXPECT_EQ(foto, ininterrupto) << foto.join('\n').toStdString();
    }
}

// ---- a whole day against the back office ----

namespace {

// The store of the day: cash (1, the drawer's, with change), on account (2) with its buyer 10,
// a PIX (6), the buyer's store credit (8), a debit card (9), the exchange's method (11); the
// sellers may cancel a sale.
const char *lojadodia =
    "update param2 set param93='TRUE', param204='True', param120='TRUE', acesso118='True';\n"
    "update param set param5='TRUE', portaorcamento='LPT1', caminhoredeorcamento=null;\n"
    "update vendedor set permitecancelamento='SIM';\n"
    "insert into formas(codigo,tipo,formanfe,psppix,clientid) values(6,'PIX SICOOB',"
    "'17-PAGTO (PIX)','Sicoob','cli-1');\n"
    "insert into formas(codigo,tipo,acrescimo,nparcelas,primeira_parcela,intervalo,nome_ecf,"
    "abate) values(8,'CREDITO LOJA',0,0,0,0,'Credito','SIM');\n"
    "insert into formas(codigo,tipo,acrescimo,nparcelas,primeira_parcela,intervalo,nome_ecf) "
    "values(9,'CARTAO DEBITO',0,0,0,0,'Cartao');\n"
    "insert into formas(codigo,tipo,nome_ecf) values(11,'TROCA','Troca')";

// The kill tests' child: the cut, the back office's database, the mark it waits at and the
// mark before each step of the day.
const char *variavelcorte = "BALCORA_QUEDA_RETAGUARDA";
const char *variavelbanco = "BALCORA_QUEDA_RETAGUARDA_BANCO";
const char *marca = "CORTE-AQUI";
const char *marcapasso = "PASSO ";

// The registries the store keeps alike on the till and at the back office.
const char *const registros[] = {"lojas",    "formas",  "clientes", "vendedor",
                                 "produtos", "estoque", "maquinas"};

// The back office of a store: a MySQL database as the repair run leaves one (made before the
// till's data module), its registries those of the till's installation once logged in. Made
// once per test, copied for each run.
class Retaguarda
{
public:
    Retaguarda()
        : modelo(QStringLiteral("retaguardamodelo"))
    {
        criageral();
        ServidorMysql::doAmbiente().apontaprincipal(modelo.nome);
        delete geral;
        geral = nullptr;
    }

    // The registries of the till logged in, at the back office.
    void registra() const
    {
        TConexao c(QStringLiteral("retaguardamodelo"));
        ServidorMysql::doAmbiente().usa(c, modelo.nome);
        for (const char *tabela : registros) {
            ASSERT_TRUE(gravaemtransacao(c, [tabela](TransacaoGravacao &t) {
                t.exige("delete from " + QLatin1String(tabela));
                return true;
            })) << tabela;
            ASSERT_TRUE(copiatabela(geral->conexao, c, QLatin1String(tabela)))
                << tabela << ": " << ultimafalhagravacao().toStdString();
        }
        c.desconecta();
    }

    // A fresh copy of the back office for one run.
    void copia(const QString &banco) const
    {
        ServidorMysql::doAmbiente().copiabanco(modelo.nome, banco);
    }

    BancoMysqlTeste modelo;
};

} // namespace

namespace {

// One unit of the sale's first item given back into `cliente`'s store credit, as the exchange
// form hands it to its writer: the item read by the form's own query on the database the
// exchange is written to.
troca::Troca trocadeum(TConexao &c, int venda, qint64 cliente)
{
    Dataset d(&c);
    d.open(troca::sqlitens(venda, c.ehMySql()));
    troca::Item i;
    i.nitem = d["nitem"].asInteger();
    i.numero = d["numero"].asInteger();
    i.codigo_produto = d["codigo_produto"].asString();
    i.codigoprincipal = d["codigoprincipal"].asString();
    i.descricao = d["descricao"].asString();
    i.unidade = d["unidade"].asString();
    i.usuario = d["usuario"].asString();
    i.vendedor = d["vendedor"].asInteger();
    i.quantidade = d["quantidade"].asMoney();
    i.quantidadetroca = d["quantidadetroca"].asMoney();
    i.qtroca = Money(1);
    i.preco_venda = d["preco_venda"].asMoney();
    i.preco_tabela = d["preco_tabela"].asMoney();
    troca::Troca t;
    t.itens << i;
    t.cliente = cliente;
    t.datavenda = datadmy(diadocalendario());
    return t;
}

std::unique_ptr<Tfbalcora1> comitens(std::initializer_list<const char *> codigos)
{
    auto tela = abretela();
    for (const char *c : codigos)
        passa(*tela, QString::fromLatin1(c));
    return tela;
}

void pagamento(Tfbalcora1 &tela, const char *forma, const char *valor)
{
    paga(tela, QString::fromLatin1(forma));
    paga(tela, QString::fromLatin1(valor));
}

// The customer the exchange form registers while the server cannot number it.
const char *clienteoffline = "CLIENTE SEM SERVIDOR";

// What the operator does once told a write failed: tries it again, up to three times in all.
template<class F> void denovo(F &&tentativa)
{
    for (int vez = 0; vez < 3 && !tentativa(); ++vez) {
    }
}

// The day on the till and what the traffic program carries of it between the moments it runs:
// float and supply, a sale in cash with change (A), a debit card (B), an instalment on account
// for customer 10 (C), a PIX (E), a sale cancelled at Ctrl P (G), a sale to a customer
// registered without the server (K); sale B's rice back into customer 10's credit on the
// server and that credit spent (H); C's instalment settled; a withdrawal; the offline customer
// moved to the server. The operator tries again what he is told failed. Each step finds what an
// earlier one left in the databases, so that a day stopped after a step goes on from the next
// in another process.
class Dia
{
public:
    Dia(MensageiroRoteiro &roteiro, RespostasPorClasse &respostas, TrafegoTeste &trafego)
        : m_roteiro(roteiro)
        , m_respostas(respostas)
        , m_trafego(trafego)
    {
        respostas["Tfvalida"] = [](QDialog &d) { return senhavalida::certa(d, 2); };
        respostas["Tfopcao"] = [](QDialog &d) {
            QTest::keyClick(&d, Qt::Key_5, Qt::KeypadModifier);
            return d.result();
        };
        respostas["Tfpaf4"] = [this](QDialog &d) {
            auto &f = static_cast<Tfpaf4 &>(d);
            f.comprador.codigocliente = QString::number(m_comprador);
            f.comprador.nomecliente = m_comprador == 10 ? QStringLiteral("CLIENTE A PRAZO")
                                                        : QString::fromLatin1(clienteoffline);
            f.devolveu = true;
            return 1;
        };
        respostas["Tfpix"] = [this](QDialog &d) {
            static_cast<Tfpix &>(d).resposta.idpix = "TX" + QString::number(++m_pix);
            static_cast<Tfpix &>(d).resposta.concluido = true;
            return 1;
        };
        respostas["Tfrecpdv"] = [](QDialog &d) {
            auto &plano = static_cast<Tfrecpdv &>(d);
            plano.show();
            plano.bconfirmaClick();
            return 1;
        };
        for (const char *f : {"Tfpdvsat", "Tfpdv2", "Tfexpcampos", "Tfgeranfce"})
            respostas[f] = [](QDialog &) { return 1; };
        // the internet the PIX form checks first, on loopback
        m_internet.responde("GET", "/", 200, "ok", "text/plain");
        QFile servicos(caminho(QStringLiteral("c:\\duvela\\servicos.ini")));
        EXPECT_TRUE(servicos.open(QIODevice::WriteOnly | QIODevice::Truncate));
        servicos.write(("[SERVICOS]\r\ntesteinternet=" + m_internet.url("/") + "\r\n").toUtf8());
        servicos.close();
        m_inicio.emplace();
    }
    ~Dia()
    {
        m_inicio.reset();
        for (const char *f : {"Tfvalida", "Tfopcao", "Tfpaf4", "Tfpix", "Tfrecpdv"})
            m_respostas.erase(QLatin1String(f));
    }

    // The steps from `desde` on, `antes` told each one's number before it starts.
    void faz(int desde = 0, const std::function<void(int)> &antes = {})
    {
        const std::vector<std::function<void()>> passos = {
            [this] { movimento([](Tfcaixa &f) { f.tfundodecaixa->setValue(100); }); },
            [this] {
                movimento([](Tfcaixa &f) {
                    f.tformapagto->setValue(1);
                    f.tformapagtoExit();
                    f.tfundodecaixa->setValue(50);
                });
            },
            [this] { vende({"1"}, "1", "50"); },    // A
            [this] { vende({"2"}, "9", "27,50"); }, // B
            [this] {
                vende({"6", "2"}, "2", "40,40", 10);
            },                                                // C
            [this] { vende({"1"}, "6", "18,90"); },           // E
            [this] { vende({"3"}, "1", "10"); },              // G
            [this] { cancela(); },                            // G at Ctrl P
            [this] { registraoffline(); },                    // K's customer
            [this] { vende({"4"}, "1", "5,49", offline()); }, // K
            [this] { m_trafego.roda(); },
            [this] { troca(); },
            [this] { vende({"6"}, "8", "12,90", 10); }, // H
            [this] { baixa(); },
            [this] { movimento([](Tfcaixa &f) { f.tsangria->setValue(60); }); },
            // the start-up form's timer moves the offline customer while the server answers
            [] { denovo([] { return sincronizarClientesOffline(); }); },
            [this] { m_trafego.roda(); },
        };
        for (int i = desde; i < int(passos.size()); ++i) {
            if (antes) antes(i);
            passos[size_t(i)]();
        }
    }

private:
    // A movement typed on the full cash window, as it shows, and saved.
    void movimento(const std::function<void(Tfcaixa &)> &preenche)
    {
        m_roteiro.responde(true);
        auto *f = new Tfcaixa;
        f->FormShow();
        f->binsereClick();
        preenche(*f);
        EXPECT_TRUE(f->salvar());
        delete f;
    }

    // A sale of these items paid in full with one method, the buyer given (F3) when not 0.
    void vende(std::initializer_list<const char *> itens,
               const char *forma,
               const char *valor,
               qint64 comprador = 0)
    {
        m_comprador = comprador;
        auto tela = comitens(itens);
        if (comprador != 0) tecla(tela->tcodigo, Qt::Key_F3);
        tecla(tela->tcodigo, Qt::Key_F5);
        pagamento(*tela, forma, valor);
        EXPECT_TRUE(fechou(*tela, "FECHARTUDO"))
            << QStringList(m_roteiro.textos().begin(), m_roteiro.textos().end())
                   .join('|')
                   .toStdString();
    }

    void cancela()
    {
        const int g =
            QString::fromStdString(valor(QStringLiteral("select max(numero) from saidas where "
                                                        "codigo_produto='3'")))
                .toInt();
        auto tela = abretela();
        escolhevenda(*tela, g);
        EXPECT_EQ(valor("select status from fec_saidas where numero=" + QString::number(g)), "EC");
    }

    // The customer the exchange form registers with the server away.
    static void registraoffline()
    {
        clientetroca::Cliente c;
        c.codigo = menorcodigocliente();
        c.nome = QString::fromLatin1(clienteoffline);
        c.documento = QStringLiteral("529.982.247-25");
        ASSERT_LT(c.codigo, 0);
        ASSERT_TRUE(gravabanco(clientetroca::insercao(c)));
    }
    static qint64 offline()
    {
        return QString::fromStdString(valor("select codigo from clientes where nome=" +
                                            quoted(QString::fromLatin1(clienteoffline))))
            .toLongLong();
    }

    // Sale B's rice into customer 10's credit, on the server, where the sale now is.
    static void troca()
    {
        const int b = QString::fromStdString(
                          valor(QStringLiteral("select numeroservidor from fec_saidas where "
                                               "numero=(select max(numero) from tipovend where "
                                               "codtipo=9)")))
                          .toInt();
        ASSERT_GT(b, 0);
        denovo([&] {
            return troca::grava(trocadeum(geral->pdv, b, 10), {&geral->pdv, true}).gravada;
        });
    }

    // C's instalment, at the back office now, settled in cash.
    static void baixa()
    {
        Dataset titulo(&geral->pdv);
        titulo.open(QStringLiteral("select codigo,valor_a_receber from receber where cliente=10 "
                                   "and situacao='EM ABERTO'"));
        ASSERT_EQ(titulo.recordCount(), 1);
        const Money v = titulo.fieldByName("valor_a_receber").asMoney();
        const TituloListado t{titulo.fieldByName("codigo").asInteger(), v, Money(), Money(), v};
        DadosBaixa d;
        d.formapagto = 1;
        d.nomeforma = QStringLiteral("DINHEIRO");
        d.vendedor = 1;
        d.cliente = 10;
        d.nomecliente = QStringLiteral("CLIENTE A PRAZO");
        d.serial = serialvolume(QStringLiteral("C"));
        d.data = geral->datahoje;
        d.usuario = geral->usua;
        d.loja = 1;
        denovo([&] { return baixatitulo(t, v, false, d).isEmpty(); });
    }

    MensageiroRoteiro &m_roteiro;
    RespostasPorClasse &m_respostas;
    TrafegoTeste &m_trafego;
    qint64 m_comprador = 0;
    int m_pix = 0;
    ServidorHttp m_internet;
    std::optional<Tfbalcora> m_inicio;
};

// What the back office holds against the till, figure by figure, in words that do not depend
// on the numbers either side drew: each cash row of the till beside its copy (by its unique
// number, or, for a settlement's, by the till's code the server's names), the copies the till
// does not have; each sale by the till's number with its state on both; each title of the
// day's sales with its settlement; the customers the till registered; what is still queued.
QStringList fotoretaguarda(const TrafegoTeste &trafego)
{
    QStringList foto;
    const auto figuras = [](const Dataset &d) {
        QStringList f;
        for (const char *c : {"fundodecaixa", "sangria", "coleta", "pagamentos", "contasrecebidas"})
            f << d.fieldByName(QLatin1String(c)).asMoney().format(2, false);
        return d.fieldByName("data").asDate().toString(QStringLiteral("yyyy-MM-dd")) + " " +
               QString::number(d.fieldByName("formapagto").asInteger()) + " " + f.join(u'/');
    };
    const QString serie = esquerda(serialvolume(QStringLiteral("C")).trimmed(), 20);
    Dataset servidor(&geral->pdv);
    servidor.open("select * from fcaixa where nseriehd=" + quoted(serie));
    QMap<QString, QString> copias;
    for (servidor.first(); !servidor.eof(); servidor.next()) {
        const QString unico = servidor.fieldByName("numerounico").asString();
        const QString chave = unico.isEmpty()
                                  ? "baixa " + servidor.fieldByName("numerodeordempdv").asString()
                                  : unico;
        if (copias.contains(chave))
            foto << "retaguarda: copia repetida de " + servidor.fieldByName("historico").asString();
        copias[chave] = figuras(servidor);
    }
    Dataset local(&geral->conexao);
    local.open(QStringLiteral("select * from fcaixa order by codigo"));
    for (local.first(); !local.eof(); local.next()) {
        const QString unico = local.fieldByName("numerounico").asString();
        const QString historico = local.fieldByName("historico").asString();
        const bool baixa = local.fieldByName("ncodigo_receber").asInteger() > 0;
        const bool troca = historico.startsWith(QLatin1String("TROCA"));
        const QString chave = baixa ? "baixa " + local.fieldByName("codigo").asString() : unico;
        const QString tipo = baixa   ? QStringLiteral("baixa")
                             : troca ? QStringLiteral("troca")
                                     : QStringLiteral("movimento");
        // an exchange's cash row is the till's own: the back office has the exchange itself
        const QString copia = troca ? QStringLiteral("(do caixa)") : copias.take(chave);
        foto << "caixa " + tipo + " " + figuras(local) + " retaguarda " +
                    (copia.isEmpty() ? QStringLiteral("(nenhuma)") : copia);
    }
    for (const QString &sobra : copias)
        foto << "retaguarda sem o caixa: " + sobra;
    // the sales, by the till's number
    Dataset vendas(&geral->conexao);
    vendas.open(QStringLiteral("select numero,coalesce(numeroservidor,0),coalesce(status,''),"
                               "totalpagar,coalesce(cliente,0) from fec_saidas order by numero"));
    for (vendas.first(); !vendas.eof(); vendas.next()) {
        const QString n = vendas.field(0).asString();
        Dataset s(&geral->pdv);
        s.open("select count(*),max(coalesce(status,'')),max(totalpagar),max(cliente) from "
               "fec_saidas where nvendaanterior=" +
               n + " and nseriehd=" + quoted(serie));
        Dataset cliente(&geral->pdv);
        cliente.open("select nome from clientes where codigo=" +
                     QString::number(s.field(3).asInteger()));
        Dataset clientelocal(&geral->conexao);
        clientelocal.open("select nome from clientes where codigo=" + vendas.field(4).asString());
        foto << "venda " + vendas.field(3).asMoney().format(2, false) + " caixa " +
                    vendas.field(2).asString() + " " + clientelocal.field(0).asString() +
                    " retaguarda " + s.field(0).asString() + "x " + s.field(1).asString() + " " +
                    s.field(2).asMoney().format(2, false) + " " + cliente.field(0).asString();
    }
    // the titles of the day's sales and their settlements
    Dataset titulos(&geral->pdv);
    titulos.open(QStringLiteral(
        "select receber.situacao,receber.vr_pago,(select sum(valorrecebido) from recparcial where "
        "recparcial.codigo=receber.codigo),(select count(*) from fcaixa where "
        "fcaixa.ncodigo_receber=receber.codigo),clientes.nome from receber left join clientes on "
        "clientes.codigo=receber.cliente where receber.nro_venda>0 order by receber.codigo"));
    for (titulos.first(); !titulos.eof(); titulos.next())
        foto << "titulo " + titulos.field(4).asString() + " " + titulos.field(0).asString() + " " +
                    titulos.field(1).asMoney().format(2, false) + " recebido " +
                    titulos.field(2).asMoney().format(2, false) + " caixa " +
                    titulos.field(3).asString();
    // the exchange's credit at the back office, less what a sale spent of it
    Dataset credito(&geral->pdv);
    credito.open(QStringLiteral(
        "select (select sum(valor) from saldocli where cliente=10),(select count(*) from "
        "fec_saidas where totalpagar<0)"));
    foto << "credito CLIENTE A PRAZO retaguarda " + credito.field(0).asMoney().format(2, false) +
                " trocas " + credito.field(1).asString();
    // the customers the till registered: one at the back office under the till's code
    Dataset clientes(&geral->conexao);
    clientes.open("select codigo,nome from clientes where nome=" +
                  quoted(QString::fromLatin1(clienteoffline)));
    for (clientes.first(); !clientes.eof(); clientes.next()) {
        Dataset s(&geral->pdv);
        s.open("select count(*),max(codigo) from clientes where nome=" +
               quoted(QString::fromLatin1(clienteoffline)));
        foto << "cliente " + clientes.field(1).asString() + " caixa " +
                    (clientes.field(0).asInteger() < 0 ? QStringLiteral("temporario")
                                                       : QStringLiteral("definitivo")) +
                    " retaguarda " + s.field(0).asString() + "x " +
                    (s.field(1).asInteger() == clientes.field(0).asInteger()
                         ? QStringLiteral("mesmo codigo")
                         : "codigo " + s.field(1).asString());
    }
    Dataset fila(&geral->trafego);
    fila.open(QStringLiteral("select count(*) from envrec"));
    foto << "fila " + fila.field(0).asString();
    for (const QString &f : trafego.falhas)
        foto << "trafego: " + f;
    return foto;
}

} // namespace

namespace {

// The day against the back office, run once or again for each fault: the till's installation
// (the store of the day, its registries at the back office) and the back office prepared once,
// each run laid on copies of both. The till's day is the one the test began on, to the end.
class DiaComRetaguarda : private DiaFixo
{
public:
    DiaComRetaguarda()
    {
        caixa.local(apoio::fixture(QStringLiteral("pagamento.sql")) + ";\n" +
                    QString::fromLatin1(lojadodia));
        retaguarda.emplace();
        login();
        retaguarda->registra();
        delete geral;
        geral = nullptr;
        caixa.inst.guarda(instalacao.path());
    }

    // One run of the day on fresh copies, the relay in front of the server armed by `arma`,
    // then the next chance every fault waits for: the login's mend, the customers' timer and
    // the traffic program. Its picture; `inicios`, when given, gets the writes that began each
    // of the till's units of work at the server.
    QStringList roda(const std::function<void(IntermediarioMysql &)> &arma = {},
                     std::vector<std::pair<int, QString>> *inicios = nullptr,
                     QString *falhada = nullptr)
    {
        caixa.inst.restaura(instalacao.path());
        const BancoMysqlTeste banco(QStringLiteral("retaguardadia"));
        retaguarda->copia(banco.nome);
        const ServidorMysql servidor = ServidorMysql::doAmbiente();
        IntermediarioMysql rede(servidor.host, servidor.porta);
        caixa.pdvini(servidor, banco.nome, rede.porta());
        QStringList foto;
        {
            Inicio inicio;
            login();
            geral->semtrafego = false;
            Trafego trafego(banco.nome);
            if (arma) arma(rede);
            Dia(caixa.roteiro, caixa.respostas, trafego.programa).faz();
            rede.recusaescrita(0);
            acertacaixacomservidor();
            (void)sincronizarClientesOffline();
            trafego.programa.roda();
            foto = fotoretaguarda(trafego.programa);
            if (inicios) *inicios = rede.iniciosdeescrita();
            if (falhada) *falhada = rede.escritafalhada();
            trafego.conexao.desconecta();
        }
        delete geral;
        geral = nullptr;
        return foto;
    }

    // The day killed at `corte` in a child process, then the till started again (the login's
    // mends), the day gone on from the step after the one the stop cut, and the next chance as in
    // roda: its picture.
    // `estado`, when given, is asked what the stop left, right after the start, before any mend.
    QStringList queda(const QString &corte,
                      int *passo = nullptr,
                      const std::function<QString()> &estado = {},
                      QString *deixado = nullptr)
    {
        caixa.inst.restaura(instalacao.path());
        const BancoMysqlTeste banco(QStringLiteral("retaguardaqueda"));
        retaguarda->copia(banco.nome);
        caixa.pdvini(ServidorMysql::doAmbiente(), banco.nome);
        qputenv(variavelbanco, banco.nome.toUtf8());
        const ProcessoFilho filho =
            matanamarca(variavelcorte, corte, QStringLiteral("RetaguardaDia.QuedaFilho"), marca);
        qunsetenv(variavelbanco);
        EXPECT_TRUE(filho.marcou) << filho.impresso.toStdString();
        EXPECT_TRUE(filho.morto());
        // the step the stop cut: the last one the child began
        const qsizetype i = filho.impresso.lastIndexOf(marcapasso);
        EXPECT_GE(i, 0);
        const int cortado =
            filho.impresso.mid(i + qsizetype(strlen(marcapasso))).split('\n').value(0).toInt();
        QStringList foto;
        {
            Inicio inicio;
            login();
            geral->semtrafego = false;
            Trafego trafego(banco.nome);
            if (passo) *passo = cortado;
            if (estado && deixado) *deixado = estado();
            // what the login mends
            troca::acertamarcas(true);
            acertacaixacomservidor();
            Dia(caixa.roteiro, caixa.respostas, trafego.programa).faz(cortado + 1);
            acertacaixacomservidor();
            (void)sincronizarClientesOffline();
            trafego.programa.roda();
            foto = fotoretaguarda(trafego.programa);
            trafego.conexao.desconecta();
        }
        delete geral;
        geral = nullptr;
        return foto;
    }

    apoio::Caixa caixa;
    std::optional<Retaguarda> retaguarda;
    QTemporaryDir instalacao;
};

// The picture of the day as it must be, on both sides.
QStringList fotoesperada()
{
    const QString d = diadocalendario().toString(QStringLiteral("yyyy-MM-dd"));
    return {"caixa movimento " + d + " 0 100,00/0,00/0,00/0,00/0,00 retaguarda " + d +
                " 0 100,00/0,00/0,00/0,00/0,00",
            "caixa movimento " + d + " 1 50,00/0,00/0,00/0,00/0,00 retaguarda " + d +
                " 1 50,00/0,00/0,00/0,00/0,00",
            "caixa troca " + d + " 11 0,00/0,00/0,00/27,50/0,00 retaguarda (do caixa)",
            "caixa baixa " + d + " 1 0,00/0,00/0,00/0,00/40,40 retaguarda " + d +
                " 1 0,00/0,00/0,00/0,00/40,40",
            "caixa movimento " + d + " 0 0,00/60,00/0,00/0,00/0,00 retaguarda " + d +
                " 0 0,00/60,00/0,00/0,00/0,00",
            "venda 18,90 caixa   retaguarda 1x  18,90 ",
            "venda 27,50 caixa   retaguarda 1x  27,50 ",
            "venda 40,40 caixa  CLIENTE A PRAZO retaguarda 1x  40,40 CLIENTE A PRAZO",
            "venda 18,90 caixa   retaguarda 1x  18,90 ",
            "venda 8,99 caixa EC  retaguarda 1x C 8,99 ",
            "venda 5,49 caixa  CLIENTE SEM SERVIDOR retaguarda 1x  5,49 CLIENTE SEM SERVIDOR",
            "venda 12,90 caixa  CLIENTE A PRAZO retaguarda 1x  12,90 CLIENTE A PRAZO",
            "titulo CLIENTE A PRAZO PAGO 40,40 recebido 40,40 caixa 1",
            "credito CLIENTE A PRAZO retaguarda 14,60 trocas 1",
            "cliente CLIENTE SEM SERVIDOR caixa definitivo retaguarda 1x mesmo codigo",
            "fila 0"};
}

} // namespace

// A whole day on a till whose back office is a MySQL server, the traffic program run between
// its moments: every cash row of the till (the float, the supply, the withdrawal and the
// receivable's entry) has one copy there with the same figures, and the back office none the
// till has not (the exchange's cash row is the till's own: the back office has the exchange);
// every sale is there once under the till's number, the one cancelled at Ctrl P cancelled
// there and no other; the instalment settled there once, its entry on both sides; the exchange's
// credit there less what a sale spent; the customer registered without the server there once,
// under the code the till took for him. Nothing is left queued.
TEST(RetaguardaDia, TheBackOfficeHoldsTheTillsDayFigureByFigure)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "no MariaDB";
    DiaComRetaguarda dia;
    const QStringList foto = dia.roda();
    EXPECT_EQ(foto, fotoesperada()) << foto.join('\n').toStdString();
    EXPECT_TRUE(dia.caixa.textos().filter(QRegularExpression("^(?!Confirma a Grava)")).isEmpty())
        << dia.caixa.textos().join('\n').toStdString();
}

namespace {

// The day with a fault at each write the till makes to the server (the first statement of each
// of its units of work: one refused fails its unit whole, as any of its statements would), found
// by a run without a fault: each run's picture against that run's.
void faltaemcadaescrita(bool derruba)
{
    DiaComRetaguarda dia;
    std::vector<std::pair<int, QString>> inicios;
    const QStringList limpo = dia.roda({}, &inicios);
    ASSERT_EQ(limpo, fotoesperada()) << limpo.join('\n').toStdString();
    // the float's, the supply's and the withdrawal's copies (their removal and their row), the
    // exchange's number and its rows, the settlement, the customer's code and his move
    ASSERT_EQ(inicios.size(), 11u);
    for (const auto &[vez, instrucao] : inicios) {
        SCOPED_TRACE((derruba ? "the server away at write " : "the server refuses write ") +
                     std::to_string(vez) + ": " + instrucao.left(80).toStdString());
        QString falhada;
        const QStringList foto = dia.roda(
            [&, vez = vez](IntermediarioMysql &r) {
                if (derruba)
                    r.derrubanaescrita(vez);
                else
                    r.recusaescrita(vez);
            },
            nullptr, &falhada);
        // the fault met the write it was armed for
        EXPECT_EQ(falhada.left(30), instrucao.left(30));
        EXPECT_EQ(foto, limpo) << foto.join('\n').toStdString();
    }
}

} // namespace

// The same day with the server refusing each write the till makes to it, the operator trying
// again what he is told failed: once the server takes writes again, the login's mend, the
// customers' timer and the traffic program leave the back office as the day without a fault
// left it, nothing sent twice, nothing lost, nothing under another sale.
TEST(RetaguardaDia, AWriteTheServerRefusesReachesTheBackOfficeOnceAtTheNextChance)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "no MariaDB";
    faltaemcadaescrita(false);
}

// The same with the server going away as each write reaches it (the connection lost, the write
// never there).
TEST(RetaguardaDia, AWriteTheServerNeverGotReachesTheBackOfficeOnceAtTheNextChance)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "no MariaDB";
    faltaemcadaescrita(true);
}

// The child: the day on the installation and the back office its parent laid down, each step's
// number printed before it starts, stopped at the cut its parent set.
TEST(RetaguardaDia, QuedaFilho)
{
    const QString corte = cortedopai(variavelcorte);
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the kill test";
    const DiaFixo dia; // its parent's
    MensageiroRoteiro roteiro;
    RespostasPorClasse respostas;
    std::vector<QString> mostrados;
    definerespostamodal(respondepelaclasse(respostas, mostrados));
    Inicio inicio;
    login();
    geral->semtrafego = false;
    Trafego trafego(qEnvironmentVariable(variavelbanco));
    paranocorte(corte, marca);
    Dia(roteiro, respostas, trafego.programa).faz(0, [](int passo) {
        std::printf("%s%d\n", marcapasso, passo);
        std::fflush(stdout);
    });
    esperanamarca(marca);
}

// The till stopped between its commit and the server's, on each road that writes to both: a
// cash movement kept on the till and not yet copied, a settlement the server committed and the
// till's entry not, the offline customer moved on the server and not yet renumbered on the
// till, the exchange made on the server and its cash row not on the till. Started again, the day
// going on, the back office holds the day as the run without a stop left it.
TEST(RetaguardaDia, AStopBetweenTheTillsCommitAndTheServersEndsAsTheDayWithoutIt)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "no MariaDB";
    DiaComRetaguarda dia;
    const auto local = [](const char *sql) {
        return QString::fromStdString(valor(QLatin1String(sql)));
    };
    const auto servidor = [](const char *sql) {
        return QString::fromStdString(noservidor(QLatin1String(sql)));
    };
    const struct
    {
        const char *corte;
        int passo; // the step of the day it stops
        std::function<QString()> estado;
        const char *deixado;
    } cortes[] = {
        // the withdrawal, on the till only
        {"delete from FCAIXA|3", 14,
         [&] {
             return local("select count(*) from fcaixa where sangria>0") + " " +
                    servidor("select count(*) from fcaixa where sangria>0");
         },
         "1 0"},
        // the settlement committed on the server, the till's entry not
        {"insert into recparcial|1|depois", 13,
         [&] {
             return local("select count(*) from fcaixa where contasrecebidas>0") + " " +
                    servidor("select count(*) from fcaixa where contasrecebidas>0");
         },
         "0 1"},
        // the offline customer moved on the server, not on the till
        {"update fec_saidas set cliente|1|depois", 15,
         [&] {
             return local("select count(*) from clientes where codigo<0") + " " +
                    servidor("select count(*) from clientes where nome='CLIENTE SEM SERVIDOR'");
         },
         "1 1"},
        // the exchange made on the server, its cash row coming on the till
        {"INSERT INTO FCAIXA (DATA|1", 11,
         [&] {
             return local("select count(*) from fcaixa where historico like 'TROCA%'") + " " +
                    servidor("select count(*) from fec_saidas where totalpagar<0");
         },
         "0 1"},
    };
    for (const auto &c : cortes) {
        SCOPED_TRACE(c.corte);
        int passo = -1;
        QString deixado;
        const QStringList foto =
            dia.queda(QString::fromLatin1(c.corte), &passo, c.estado, &deixado);
        EXPECT_EQ(passo, c.passo);
        EXPECT_EQ(deixado, QLatin1String(c.deixado));
        EXPECT_EQ(foto, fotoesperada()) << foto.join('\n').toStdString();
    }
}

// ---- two tills and one back office: a day and the next morning ----

namespace {

// A till of the store: its station and its NFC-e series (its offline customers' thousand).
struct Estacao
{
    const char *serial;
    int serie;
};

// The customer a till registers at the exchange form while the server numbers it.
const char *clientetrocaservidor = "CLIENTE DA TROCA";
// The customer a till registered off line whose complement the back office's column cannot hold.
const char *clientelongo = "CLIENTE COMPLEMENTO LONGO";

// What the till logged in holds against the back office, in words that depend on no number
// either side drew nor on the day: each cash row beside its copies there (the exchange's is the
// till's own), each sale by the till's number with its state on both sides, each customer it
// registered with its code on both, the sellers its prompt offers, what waits in its queue.
QStringList fotodocaixa(const QString &serie)
{
    QStringList foto;
    const auto figuras = [](const Dataset &d) {
        QStringList f;
        for (const char *c : {"fundodecaixa", "sangria", "coleta", "pagamentos", "contasrecebidas"})
            f << d.fieldByName(QLatin1String(c)).asMoney().format(2, false);
        return f.join(u'/');
    };
    Dataset local(&geral->conexao);
    local.open(QStringLiteral("select * from fcaixa order by codigo"));
    for (local.first(); !local.eof(); local.next()) {
        if (local.fieldByName("historico").asString().startsWith(QLatin1String("TROCA"))) continue;
        const QString unico = local.fieldByName("numerounico").asString();
        const QString onde = unico.isEmpty()
                                 ? "numerodeordempdv=" + local.fieldByName("codigo").asString() +
                                       " and nseriehd=" + quoted(serie)
                                 : "numerounico=" + quoted(unico);
        Dataset copias(&geral->pdv);
        copias.open("select * from fcaixa where " + onde);
        QStringList lado;
        for (copias.first(); !copias.eof(); copias.next())
            lado << figuras(copias) +
                        (copias.fieldByName("data").asDate() == local.fieldByName("data").asDate()
                             ? QString()
                             : QStringLiteral(" outro dia"));
        foto << (unico.isEmpty() ? QStringLiteral("baixa ") : QStringLiteral("movimento ")) +
                    figuras(local) + " retaguarda " + QString::number(lado.size()) + "x " +
                    lado.join(u' ');
    }
    Dataset vendas(&geral->conexao);
    vendas.open(QStringLiteral("select numero,coalesce(status,''),totalpagar from fec_saidas "
                               "order by numero"));
    for (vendas.first(); !vendas.eof(); vendas.next()) {
        Dataset s(&geral->pdv);
        s.open("select count(*),max(coalesce(status,'')),max(totalpagar) from fec_saidas where "
               "nvendaanterior=" +
               vendas.field(0).asString() + " and nseriehd=" + quoted(serie));
        foto << "venda " + vendas.field(2).asMoney().format(2, false) + " caixa " +
                    vendas.field(1).asString() + " retaguarda " + s.field(0).asString() + "x " +
                    s.field(1).asString() + " " + s.field(2).asMoney().format(2, false);
    }
    Dataset clientes(&geral->conexao);
    clientes.open("select codigo,nome from clientes where nome in (" +
                  quoted(QString::fromLatin1(clienteoffline)) + "," +
                  quoted(QString::fromLatin1(clientelongo)) + "," +
                  quoted(QString::fromLatin1(clientetrocaservidor)) + ") order by nome");
    for (clientes.first(); !clientes.eof(); clientes.next()) {
        Dataset s(&geral->pdv);
        s.open("select count(*),max(nome) from clientes where codigo=" +
               clientes.field(0).asString());
        foto << "cliente " + clientes.field(1).asString() + " caixa " +
                    (clientes.field(0).asInteger() < 0 ? QStringLiteral("temporario")
                                                       : QStringLiteral("definitivo")) +
                    " retaguarda " + s.field(0).asString() + "x " + s.field(1).asString();
    }
    QStringList codigos;
    for (int codigo : oferecidos())
        codigos << QString::number(codigo);
    foto << "vendedores " + codigos.join(u',');
    Dataset fila(&geral->trafego);
    fila.open(QStringLiteral("select count(*) from envrec"));
    foto << "fila " + fila.field(0).asString();
    return foto;
}

// The picture of each till as it must be: its day's figures once at the back office, but the
// supply the back office removed; its customers each under one code on both sides; the manager
// the back office deactivated offered by neither.
QStringList fotodocaixaesperada(bool primeiro)
{
    QStringList foto = {
        "movimento 100,00/0,00/0,00/0,00/0,00 retaguarda 1x 100,00/0,00/0,00/0,00/0,00",
        primeiro ? "movimento 50,00/0,00/0,00/0,00/0,00 retaguarda 0x "
                 : "movimento 50,00/0,00/0,00/0,00/0,00 retaguarda 1x 50,00/0,00/0,00/0,00/0,00",
        "baixa 0,00/0,00/0,00/0,00/40,40 retaguarda 1x 0,00/0,00/0,00/0,00/40,40",
        "movimento 0,00/60,00/0,00/0,00/0,00 retaguarda 1x 0,00/60,00/0,00/0,00/0,00",
        "venda 18,90 caixa  retaguarda 1x  18,90",
        "venda 27,50 caixa  retaguarda 1x  27,50",
        "venda 40,40 caixa  retaguarda 1x  40,40",
        "venda 18,90 caixa  retaguarda 1x  18,90",
        "venda 8,99 caixa EC retaguarda 1x C 8,99",
        "venda 5,49 caixa  retaguarda 1x  5,49",
        "venda 12,90 caixa  retaguarda 1x  12,90"};
    // by name
    for (const char *nome : {primeiro ? clientetrocaservidor : clientelongo, clienteoffline})
        foto << "cliente " + QString::fromLatin1(nome) + " caixa definitivo retaguarda 1x " +
                    QString::fromLatin1(nome);
    foto << "vendedores 1"
         << "fila 0";
    return foto;
}

} // namespace

// Two tills of a store and its back office, a MySQL server holding customers of its own
// (1 to 3) and a complement column narrower than the tills'. Each till's day: it sells, takes its
// float, a supply and a withdrawal, settles an instalment, registers a customer off line and
// cancels a past sale; the second registered first another customer off line whose complement
// the back office cannot hold, and the first a customer at the exchange form while the server
// numbers it. The back office removes the first till's supply and deactivates the manager. The
// next morning, the column widened by the repair of an update, each till logs in and imports
// the tables (function 17): every figure of the tills is at the back office once, the supply it
// removed stays removed, every customer has one code on both sides, and neither till offers the
// deactivated manager. Both tills work on one business date; each row is held against its
// copy, never against a calendar day, so a run across midnight holds.
TEST(RetaguardaDia, TwoTillsAndTheBackOfficeKeepEachFigureOnceAndWhatTheBackOfficeDecided)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "no MariaDB";
    DiaComRetaguarda loja;
    const BancoMysqlTeste banco(QStringLiteral("retaguardadoiscaixas"));
    loja.retaguarda->copia(banco.nome);
    const ServidorMysql servidor = ServidorMysql::doAmbiente();
    const auto naretaguarda = [&](const QStringList &instrucoes) {
        TConexao r(QStringLiteral("retaguardadecide"));
        servidor.usa(r, banco.nome);
        EXPECT_TRUE(gravaemtransacao(r, [&](TransacaoGravacao &t) {
            for (const QString &i : instrucoes)
                t.exige(i);
            return true;
        })) << ultimafalhagravacao().toStdString();
        r.desconecta();
    };
    naretaguarda({QStringLiteral("insert into clientes(codigo,nome) values(1,'CLIENTE UM'),"
                                 "(2,'CLIENTE DOIS'),(3,'CLIENTE TRES')"),
                  QStringLiteral("alter table clientes modify complementor varchar(40)")});
    const Estacao estacoes[] = {{"AAAA0001", 1}, {"BBBB0002", 2}};
    // both tills' day is one business date, whenever each logs in
    const QDate dia = QDate::currentDate();
    QTemporaryDir pastas[2];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(estacoes[i].serial);
        loja.caixa.inst.restaura(loja.instalacao.path());
        loja.caixa.inst.escreve(
            QStringLiteral("estacao.ini"),
            "[ESTACAO]\r\nserialvolume=" + QString::fromLatin1(estacoes[i].serial) + "\r\n");
        loja.caixa.local("update lojas set nseriemod65=" + QString::number(estacoes[i].serie));
        // the first of the second till's offline customers, its complement 50 characters
        if (i == 1)
            loja.caixa.local("insert into clientes(codigo,nome,complementor) values(-1002001," +
                             quoted(QString::fromLatin1(clientelongo)) + "," +
                             quoted(QString(50, u'C')) + ")");
        loja.caixa.pdvini(servidor, banco.nome);
        {
            Inicio inicio;
            login();
            geral->datahoje = dia;
            geral->semtrafego = false;
            Trafego trafego(banco.nome);
            Dia(loja.caixa.roteiro, loja.caixa.respostas, trafego.programa).faz();
            if (i == 0) {
                // the exchange form registers a customer while the server numbers it
                clientetroca::Cliente c;
                c.codigo = clientetroca::codigoservidor();
                c.nome = QString::fromLatin1(clientetrocaservidor);
                ASSERT_GT(c.codigo, 0);
                ASSERT_TRUE(gravaservidorunico(clientetroca::insercao(c),
                                               "select count(*) from clientes where codigo=" +
                                                   QString::number(c.codigo)))
                    << ultimafalhagravacao().toStdString();
                ASSERT_TRUE(gravabanco(clientetroca::insercao(c)));
            } else {
                // the customer the back office cannot hold waits, named with the server's
                // reason; the one after it moved
                EXPECT_EQ(valor("select nome from clientes where codigo<0"),
                          std::string(clientelongo));
                ASSERT_EQ(clientesrecusados().size(), 1);
                EXPECT_TRUE(clientesrecusados()[0].contains(QLatin1String("complementor")))
                    << clientesrecusados()[0].toStdString();
            }
            trafego.programa.roda();
            EXPECT_EQ(trafego.programa.falhas, QStringList());
            trafego.conexao.desconecta();
        }
        delete geral;
        geral = nullptr;
        loja.caixa.inst.guarda(pastas[i].path());
    }
    // the back office removes the first till's supply, deactivates the manager and takes on a
    // seller of another store alone; the repair of the next morning's update widens its
    // complement as the tills' own
    naretaguarda({"delete from fcaixa where fundodecaixa=50 and nseriehd=" +
                      quoted(QString::fromLatin1(estacoes[0].serial)),
                  QStringLiteral("update vendedor set ativo='TRUE' where codigo=2"),
                  QStringLiteral("insert into vendedor(codigo,nome,titulo,senha) values(5,"
                                 "'VENDEDOR DE OUTRA LOJA','VENDEDOR','5')"),
                  QStringLiteral("insert into vendedor_lojas(codvendedor,codloja) values(5,99)"),
                  QStringLiteral("alter table clientes modify complementor varchar(60)")});
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(estacoes[i].serial);
        loja.caixa.inst.restaura(pastas[i].path());
        QStringList foto;
        {
            auto f = apoio::abre();
            apoio::entra(*f);
            ASSERT_TRUE(f->logado) << loja.caixa.textos().join('|').toStdString();
            // the start-up form's timer moves the customers waiting
            EXPECT_TRUE(sincronizarClientesOffline());
            loja.caixa.respostas["Tfvalida"] = [](QDialog &d) { return senhavalida::certa(d, 2); };
            for (const bool resposta : {true, true, true, false, false})
                loja.caixa.roteiro.responde(resposta);
            {
                Tfuntef menu;
                menu.funcao->setValue(17);
                menu.bokClick();
            }
            loja.caixa.respostas.erase(QStringLiteral("Tfvalida"));
            EXPECT_EQ(loja.caixa.roteiro.respostasPendentes(), 0);
            Trafego trafego(banco.nome);
            trafego.programa.roda();
            trafego.conexao.desconecta();
            foto = fotodocaixa(QString::fromLatin1(estacoes[i].serial));
            f.reset();
        }
        delete geral;
        geral = nullptr;
        EXPECT_EQ(foto, fotodocaixaesperada(i == 0)) << foto.join('\n').toStdString();
    }
    // one code for each customer at the back office, its own and the tills'
    TConexao r(QStringLiteral("retaguardaconfere"));
    servidor.usa(r, banco.nome);
    Dataset codigos(&r);
    codigos.open(QStringLiteral("select count(*),count(distinct codigo) from clientes"));
    EXPECT_EQ(codigos.field(0).asInteger(), codigos.field(1).asInteger());
    EXPECT_EQ(codigos.field(0).asInteger(), 8);
    r.desconecta();
}
