// The goods exchange: the search of past sales, the exchange into customer credit on the main
// database and on a server file, its refusals, and a till killed at each statement of it.
#include "apoioestoque.h"

#include "core/clientesoffline.h"
#include "core/erros.h"
#include "core/filas.h"
#include "core/modal.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/uconsulta.h"
#include "stock/troca.h"
#include "stock/utroca.h"
#include "testsupport/consultas.h"
#include "testsupport/leituraquefalha.h"
#include "testsupport/processofilho.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <optional>

using namespace apoioestoque;

namespace {

// The form on sale 100 found by customer 7, `qt` typed on item `linha`.
std::unique_ptr<Tftroca> formnavenda(const QString &qt, int linha = 0)
{
    auto f = std::make_unique<Tftroca>();
    f->FormShow();
    f->listadecampos->setCurrentText(QStringLiteral("cod.cliente"));
    f->campo->setText(QStringLiteral("7"));
    f->pesquisa();
    if (f->grade1->rowCount() > linha) f->grade1->item(linha, 8)->setText(qt);
    return f;
}

// The store on the main database with the server out of reach, or with a server file.
void preparatroca(InstalacaoTeste &inst, bool servidor)
{
    preparaloja(inst, servidor);
    if (!servidor) {
        inst.escreve(QStringLiteral("pdv.ini"), QStringLiteral("c:\\duvela\\naoexiste.fdb\r\n"));
        // the station as the server registered it: its offline customers draw its own codes
        ASSERT_TRUE(gravabanco(QStringLiteral(
            "insert into maquinas(codigo,codloja,nserie,nomecomputador) values(4,1,'0A1B2C3D',"
            "'CAIXA-04')")));
    }
}

// The rows of a query on a connection, their fields joined by "|".
QStringList linhas(TConexao &c, const QString &sql)
{
    QStringList r;
    Dataset d(&c);
    d.open(sql);
    for (d.first(); !d.eof(); d.next()) {
        QStringList l;
        for (int i = 0; i < d.fieldCount(); ++i)
            l << d.field(i).asString();
        r << l.join('|');
    }
    return r;
}

// The store of the fixture on a MySQL server, which is the main database as well.
void lojamysql(const QString &banco)
{
    ServidorMysql::doAmbiente().apontaprincipal(banco);
    geral->tipoconexaopdv = 2;
    // the stores without their short names, which the server's table lacks
    ASSERT_EQ(rodafixtura([](const QString &s) {
                  return s.startsWith(QLatin1String("set generator")) ||
                         s.contains(QLatin1String("apelido")) || gravaservidor(s);
              }).toStdString(),
              "");
    for (const char *sql : {"delete from lojas", "insert into lojas(codigo,nome) values(1,'LOJA')",
                            "insert into lojas(codigo,nome) values(2,'FILIAL')"})
        ASSERT_TRUE(gravaservidor(QString::fromLatin1(sql))) << ultimafalhagravacao().toStdString();
    dadosdasessao();
}

const QStringList tabelastroca = {"saidas",   "fec_saidas", "tipovend",
                                  "saldocli", "estoque",    "extprod"};
// (the quantities typed are kept on the sold rows as the cursor leaves them, before the
// exchange and apart from it)
const QStringList volateis = {"hora",           "idunico",           "id",
                              "datacaixa",      "saldocli.codigo",   "quantidadetrocaprovisoria",
                              "extprod.codigo", "tipovend.controle", "fcaixa.codigo",
                              "numerounico",    "fcaixa.historico",  "extprod.data",
                              "momento",        "identidade",        "estoque_sync.id",
                              "dt_alteracao"};

// The exchange's tables where it was written, the till's cash rows and the cash rows waiting
// for it, with the exchanges' numbers as "N".
QStringList fototroca(TConexao &c)
{
    const QString numeros =
        valor(c, c.ehMySql()
                     ? "select group_concat(numero separator '|') from fec_saidas where numero<>100"
                     : "select list(numero,'|') from fec_saidas where numero<>100");
    QStringList f = foto(c, tabelastroca, volateis, numeros);
    f << foto(geral->conexao, {"fcaixa", "caixatroca", "estoque_sync"}, volateis, numeros);
    return f;
}

// `aqui` was opened on sale 100 (3 of PRODUTO A sold) before another till gave 2 of them
// back: asked for 2, it is refused with nothing written where the exchange lives (`c`) nor in
// the till's cash, and shows the sale again; the 1 left is then accepted.
void pedealemdoquesobrou(Tftroca &aqui, TConexao &c, MensageiroRoteiro &msg)
{
    const QStringList antes = fototroca(c);
    const size_t vistos = msg.textos().size();
    aqui.grade1->item(0, 8)->setText(QStringLiteral("2"));
    msg.responde(true);
    aqui.bgerarcreditoClick();
    const std::vector<std::string> t = textos(msg);
    EXPECT_EQ(std::vector<std::string>(t.begin() + qMin(vistos, t.size()), t.end()),
              (std::vector<std::string>{
                  "Deseja realizar a troca do ítem: \r\rPRODUTO A ?",
                  "Quantidade de troca não pode ser maior que (quantidade vendida - "
                  "Qt.Trocada), produto: PRODUTO A\rOutra troca desta venda foi gravada depois "
                  "que ela foi aberta aqui; os ítens foram lidos de novo. Troca não efetuada"}));
    EXPECT_EQ(diferencas(antes, fototroca(c)), "");
    // the items read again: what the other till took, and what was typed here
    EXPECT_EQ(aqui.grade1->item(0, 7)->text(), QStringLiteral("2,000"));
    EXPECT_EQ(aqui.grade1->item(0, 8)->text(), QStringLiteral("2,000"));

    aqui.grade1->item(0, 8)->setText(QStringLiteral("1"));
    msg.responde(true);
    aqui.bgerarcreditoClick();
    EXPECT_EQ(msg.textos().back().toStdString(),
              "Troca realizada e crédito no valor de 10,00 lançado ao cliente 00007 - "
              "CLIENTE D'AVILA");
    EXPECT_EQ(conta(c, "select count(*) from saidas where numero=100 and nitem=1 and "
                       "quantidadetroca=3"),
              1);
}

} // namespace

TEST(Troca, TheSearchFindsTheSaleByEachChoiceAndNothingByWhatIsNoCode)
{
    InstalacaoTeste inst;
    preparaloja(inst);
    // a catalogue's code may hold letters: the search compares the items' codes with it as text
    ASSERT_TRUE(gravabanco(QStringLiteral(
        "insert into produtos(codigo,descricao,unidade) values('AB-7','PRODUTO COM LETRAS','UN')")))
        << qPrintable(ultimafalhagravacao());
    struct Caso
    {
        const char *escolha, *termo;
        int achadas;
        bool datainvalida;
    };
    const Caso casos[] = {
        {"Nome cliente", "D'AVILA", 1, false},
        {"cod.cliente", "7", 1, false},
        {"cod.cliente", "1 or 1=1", 0, false},
        {"cod.cliente", "-1000001", 0, false},
        {"vendedor", "1", 1, false},
        {"vendedor", "1) or (1=1", 0, false},
        {"Nr.nota", "123", 1, false},
        {"usuario", "G", 1, false},
        {"codigo produto", "2", 1, false},
        {"codigo produto", "2' or '1'='1", 0, false},
        {"referencia produto", "REFA", 1, false},
        {"data", "10/12/2026", 1, false},
        {"data", "31/02/2026", 0, true},
        {"data", "ONTEM", 0, true},
        {"CPF/CNPJ", "123", 0, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.escolha) + " " + c.termo);
        const troca::Pesquisa p =
            troca::montapesquisa(QString::fromUtf8(c.escolha), QString::fromUtf8(c.termo), false);
        ASSERT_FALSE(p.sql.isEmpty());
        EXPECT_EQ(p.datainvalida, c.datainvalida);
        Dataset d(&geral->conexao);
        ASSERT_NO_THROW(d.open(p.sql));
        EXPECT_EQ(d.recordCount(), c.achadas);
    }
    EXPECT_TRUE(
        troca::montapesquisa(QStringLiteral("outra"), QStringLiteral("7"), false).sql.isEmpty());
    const QString mysql =
        troca::montapesquisa(QStringLiteral("CPF/CNPJ"), QStringLiteral("1"), true).sql;
    EXPECT_TRUE(mysql.contains("concat(max(vendedor.codigo),'-',max(vendedor.nome))"));
    EXPECT_EQ(troca::textocliente(7, QStringLiteral("A")), QStringLiteral("00007 - A"));
    EXPECT_EQ(troca::textocliente(123456, QStringLiteral("A")), QStringLiteral("123456 - A"));
    EXPECT_EQ(troca::textocliente(-1000001, QStringLiteral("A")), QStringLiteral("-1000001 - A"));

    // the form: an invalid date is said, and nothing is found
    MensageiroRoteiro msg;
    Tftroca f;
    f.FormShow();
    f.listadecampos->setCurrentText(QStringLiteral("data"));
    EXPECT_EQ(f.lcampo->text(), QStringLiteral("Digite o nome do cliente"));
    f.listadecampos->setCurrentText(QStringLiteral("Nr.nota"));
    EXPECT_EQ(f.lcampo->text(), QStringLiteral("Digite o Nº da nota fiscal"));
    f.listadecampos->setCurrentText(QStringLiteral("data"));
    f.campo->setText(QStringLiteral("99/99/9999"));
    f.pesquisa();
    EXPECT_EQ(textos(msg),
              (std::vector<std::string>{"Data no formato inválido",
                                        "Não achei nenhuma venda com esses parâmetros"}));
    EXPECT_EQ(f.grade->rowCount(), 0);
}

// The acceptance on the main database (the server down) and on a server file.
TEST(Troca, AnExchangeBecomesANegativeSaleCreditStockAndCash)
{
    for (bool servidor : {false, true}) {
        SCOPED_TRACE(servidor ? "server file" : "main database");
        InstalacaoTeste inst;
        preparatroca(inst, servidor);
        Inicio inicio;
        MensageiroRoteiro msg;
        auto f = formnavenda(QStringLiteral("2"));
        EXPECT_EQ(f->tipoconexao,
                  servidor ? QStringLiteral("retaguarda") : QStringLiteral("local"));
        ASSERT_EQ(f->grade1->rowCount(), 2);
        EXPECT_EQ(f->tclientecredito->text(), QStringLiteral("00007 - CLIENTE D'AVILA"));
        msg.responde(true);
        f->bgerarcreditoClick();
        TConexao &c = servidor ? geral->pdv : geral->conexao;
        const QString n = valor(c, "select max(numero) from fec_saidas where numero<>100");
        ASSERT_FALSE(n.isEmpty());
        EXPECT_EQ(textos(msg),
                  (std::vector<std::string>{"Deseja realizar a troca do ítem: \r\rPRODUTO A ?",
                                            "Troca realizada e crédito no valor de 20,00 lançado "
                                            "ao cliente 00007 - CLIENTE D'AVILA"}));
        EXPECT_EQ(linhas(c, "select quantidade,totalitem,nvendaanterior,nitemtrocado,preco_custo "
                            "from saidas where numero=" +
                                n),
                  QStringList{"-2|-20|100|1|8"});
        EXPECT_EQ(linhas(c, "select totalpagar,subtotal,lucrobruto,nome,processouestoque,entregue "
                            "from fec_saidas where numero=" +
                                n),
                  QStringList{"-20|-20|-12|CLIENTE D'AVILA|SIM|SIM"});
        EXPECT_EQ(
            linhas(c, "select valorpago,codtipo,nometipo,vendedor from tipovend where numero=" + n),
            QStringList{"-20|1|DINHEIRO|1"});
        EXPECT_EQ(linhas(c, "select valor,historico,tipo,cliente,numerovenda,nitem from saldocli"),
                  QStringList{"20|CREDITO REF.TROCA Nº VENDA: 100 Nº ITEM: 1|TROCA|7|100|1"});
        EXPECT_EQ(linhas(c, "select nitem,quantidadetroca,quantidadetrocaprovisoria from saidas "
                            "where numero=100 order by nitem"),
                  (QStringList{"1|2|2", "2||"}));
        EXPECT_EQ(linhas(c, "select estoque from estoque where codigo=1 and codloja=1"),
                  QStringList{"12"});
        EXPECT_EQ(linhasdaconsulta("select pagamentos,historico,formapagto,nomeforma,operador,"
                                   "vendedor from fcaixa",
                                   "|"),
                  QStringList{"20|TROCA NRO: " + n +
                              " REF. A VENDA: 100 DO DIA: 10/12/2026|1|DINHEIRO|G|1"});
        // the form is ready for the next exchange
        EXPECT_EQ(f->grade1->rowCount(), 0);
        EXPECT_TRUE(f->tclientecredito->text().isEmpty());
    }
}

// The pending-work timer moves a customer to the server whenever the screen waits, a question
// too: here while the confirmation of the exchange is up.
struct MensageiroComMonitor : MensageiroRoteiro
{
    bool mostra(const Mensagem &m) override
    {
        if (m.tipo.trimmed().toUpper() == QLatin1String("CONFIRMA"))
            EXPECT_TRUE(sincronizarClientesOffline());
        return MensageiroRoteiro::mostra(m);
    }
};

// The customer of the credit was registered while the server was away; the pending-work
// timer moves it to the server while the form holds its temporary code, before the click or
// while the exchange's confirmation waits. The credit lands on the customer under its new code,
// and the form shows that code.
TEST(Troca, ACustomerMovedToTheServerWhileTheFormHoldsItsTemporaryCodeTakesTheCredit)
{
    for (const bool naconfirmacao : {false, true}) {
        SCOPED_TRACE(naconfirmacao ? "moved while the confirmation waits" : "moved before");
        InstalacaoTeste inst;
        preparatroca(inst, true);
        Inicio inicio;
        MensageiroComMonitor msg;
        ASSERT_TRUE(gravabanco(QStringLiteral(
            "insert into clientes(codigo,nome) values(-1001004001,'ANA OFFLINE')")));
        auto f = formnavenda(QStringLiteral("2"));
        f->definecliente(-1001004001, QStringLiteral("ANA OFFLINE"));
        if (!naconfirmacao) ASSERT_TRUE(sincronizarClientesOffline());
        msg.responde(true);
        f->bgerarcreditoClick();
        const QString novo =
            valor(geral->pdv, "select codigo from clientes where nome='ANA OFFLINE'");
        ASSERT_GT(novo.toInt(), 0);
        EXPECT_EQ(linhas(geral->pdv, "select cliente,valor from saldocli"),
                  QStringList{novo + "|20"});
        EXPECT_EQ(textos(msg).back(),
                  "Troca realizada e crédito no valor de 20,00 lançado ao cliente " +
                      troca::textocliente(novo.toInt(), "ANA OFFLINE").toStdString());
    }
}

// A MySQL server (the main database on it as well): the credit rows are numbered by their
// table, the stock is left to the server.
TEST(Troca, OnAMySqlServerTheCreditRowsTakeTheTablesOwnKeys)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "sem servidor MySQL";
    InstalacaoTeste inst;
    const BancoMysqlTeste banco(QStringLiteral("troca"));
    lojamysql(banco.nome);
    // a credit of another customer already there: the exchange's rows number past it
    ASSERT_TRUE(gravaservidor(QStringLiteral(
        "insert into saldocli(codigo,cliente,valor,historico) values(40,123456,1,'ANTERIOR')")));
    Inicio inicio;
    MensageiroRoteiro msg;
    // a form opened before the exchange, as at another till
    auto aqui = formnavenda({});
    auto f = formnavenda(QStringLiteral("2"));
    EXPECT_EQ(f->tipoconexao, QStringLiteral("retaguarda"));
    ASSERT_EQ(f->grade1->rowCount(), 2);
    f->grade1->item(1, 8)->setText(QStringLiteral("1"));
    msg.responde(true);
    f->bgerarcreditoClick();
    ASSERT_FALSE(msg.textos().empty());
    EXPECT_EQ(msg.textos().back(), "Troca realizada e crédito no valor de 25,00 lançado ao "
                                   "cliente 00007 - CLIENTE D'AVILA");
    const QString n = valor(geral->pdv, "select max(numero) from fec_saidas where numero<>100");
    ASSERT_FALSE(n.isEmpty());
    TConexao &c = geral->pdv;
    EXPECT_EQ(linhas(c, "select codigo,cast(valor as signed),cliente,numerovenda,nitem,tipo from "
                        "saldocli order by codigo"),
              (QStringList{"40|1|123456|||", "41|20|7|100|1|TROCA", "42|5|7|100|2|TROCA"}));
    EXPECT_EQ(linhas(c, "select nitemtrocado,cast(quantidade as signed),cast(totalitem as signed),"
                        "nvendaanterior from saidas where numero=" +
                            n + " order by nitemtrocado"),
              (QStringList{"1|-2|-20|100", "2|-1|-5|100"}));
    EXPECT_EQ(linhas(c, "select cast(totalpagar as signed),processouestoque from fec_saidas "
                        "where numero=" +
                            n),
              QStringList{"-25|NAO"});
    EXPECT_EQ(
        linhas(c, "select cast(valorpago as signed),nometipo from tipovend where numero=" + n),
        QStringList{"-25|DINHEIRO"});
    EXPECT_EQ(linhas(c, "select nitem,cast(quantidadetroca as signed) from saidas where numero=100 "
                        "order by nitem"),
              (QStringList{"1|2", "2|1"}));
    // what was given back is held against the row as it stands here too
    pedealemdoquesobrou(*aqui, c, msg);
    EXPECT_EQ(linhas(c, "select codigo,cast(valor as signed) from saldocli order by codigo"),
              (QStringList{"40|1", "41|20", "42|5", "43|10"}));
}

TEST(Troca, WhatWasGivenBackLimitsTheQuantityAndTheCreditGoesToTheWholeCustomerCode)
{
    InstalacaoTeste inst;
    preparaloja(inst);
    ASSERT_TRUE(gravabanco("update saidas set quantidadetroca=1 where numero=100 and nitem=1"));
    MensageiroRoteiro msg;
    auto f = formnavenda(QStringLiteral("3"));
    f->bgerarcreditoClick();
    EXPECT_EQ(textos(msg), (std::vector<std::string>{
                               "Quantidade de troca não pode ser maior que (quantidade vendida - "
                               "Qt.Trocada), produto: PRODUTO A"}));
    EXPECT_EQ(conta(geral->conexao, "select count(*) from fec_saidas"), 1);
    EXPECT_EQ(conta(geral->conexao, "select count(*) from saldocli"), 0);

    // the customer chosen in the lookup is kept whole
    retornoconsulta = QStringLiteral("123456");
    f->movimentacao = QStringLiteral("CONSULTA_CLIENTES");
    f->FormActivate();
    EXPECT_EQ(f->tclientecredito->text(), QStringLiteral("123456 - CLIENTE GRANDE"));
    f->grade1->item(0, 8)->setText(QStringLiteral("2"));
    msg.responde(true);
    f->bgerarcreditoClick();
    EXPECT_EQ(linhasdaconsulta("select cliente,valor from saldocli", "|"),
              QStringList{"123456|20"});
    EXPECT_EQ(
        linhasdaconsulta("select quantidadetroca from saidas where numero=100 and nitem=1", "|"),
        QStringList{"3"});
}

// Two forms on sale 100, the second opened before the first exchange ran, on the main
// database and on a server file (the MySQL server's case is in the test above).
TEST(Troca, UnitsGivenBackAtAnotherTillWhileTheFormWasOpenAreNotCreditedAgain)
{
    for (bool servidor : {false, true}) {
        SCOPED_TRACE(servidor ? "server file" : "main database");
        InstalacaoTeste inst;
        preparatroca(inst, servidor);
        Inicio inicio;
        TConexao &c = servidor ? geral->pdv : geral->conexao;
        MensageiroRoteiro msg;
        auto aqui = formnavenda({});
        auto outra = formnavenda(QStringLiteral("2"));
        msg.responde(true);
        outra->bgerarcreditoClick();
        ASSERT_EQ(msg.textos().size(), 2u);
        pedealemdoquesobrou(*aqui, c, msg);
        EXPECT_EQ(linhas(c, "select sum(valor),count(*) from saldocli"), QStringList{"30|2"});
        EXPECT_EQ(linhas(geral->conexao, "select sum(pagamentos),count(*) from fcaixa"),
                  QStringList{"30|2"});
        EXPECT_EQ(linhas(c, "select estoque from estoque where codigo=1 and codloja=1"),
                  QStringList{"13"});
    }
}

// A sale cancelled at the till (marked "EC"), or whose note was cancelled, gave its goods back
// with its cancellation: found, it shows no items, and the operator reads why. One cancelled
// while the form held its items is refused at the press, with nothing written, and its items
// go. On the main database and on a server file.
TEST(Troca, ACancelledSalesGoodsDoNotComeBackAgainAndTheOperatorIsToldWhy)
{
    const char *const cancelamentos[] = {
        "update fec_saidas set status='EC' where numero=100",
        "update fec_nota set situacaonfe='NFe Cancelada' where numero=100",
        "update fec_nota set situacao='CANCELADA' where numero=100",
    };
    for (bool servidor : {false, true})
        for (const char *cancela : cancelamentos) {
            SCOPED_TRACE(std::string(servidor ? "server file, " : "main database, ") + cancela);
            InstalacaoTeste inst;
            preparatroca(inst, servidor);
            Inicio inicio;
            TConexao &c = servidor ? geral->pdv : geral->conexao;
            const auto cancelavenda = [&] {
                ASSERT_TRUE(servidor ? gravaservidor(QString::fromLatin1(cancela))
                                     : gravabanco(QString::fromLatin1(cancela)));
            };
            MensageiroRoteiro msg;
            // cancelled while the form held its items, 2 of A typed
            auto f = formnavenda(QStringLiteral("2"));
            ASSERT_EQ(f->grade1->rowCount(), 2);
            cancelavenda();
            const QStringList antes = fototroca(c);
            msg.responde(true);
            f->bgerarcreditoClick();
            EXPECT_EQ(textos(msg),
                      (std::vector<std::string>{
                          "Deseja realizar a troca do ítem: \r\rPRODUTO A ?",
                          "A venda 100 foi cancelada: seus ítens não podem ser trocados\rTroca "
                          "não efetuada"}));
            EXPECT_EQ(diferencas(antes, fototroca(c)), "");
            EXPECT_EQ(f->grade1->rowCount(), 0);
            EXPECT_EQ(conta(c, "select count(*) from saidas where numero=100 and "
                               "coalesce(quantidadetroca,0)<>0"),
                      0);

            // found again: listed, with nothing to give back
            const size_t vistos = textos(msg).size();
            auto g = formnavenda(QStringLiteral("2"));
            EXPECT_EQ(g->grade->rowCount(), 1);
            EXPECT_EQ(g->grade1->rowCount(), 0);
            const std::vector<std::string> t = textos(msg);
            EXPECT_EQ(std::vector<std::string>(t.begin() + qMin(vistos, t.size()), t.end()),
                      (std::vector<std::string>{
                          "A venda 100 foi cancelada: seus ítens não podem ser trocados"}));
        }
}

// On the server a sale this till cancelled stands whole until the traffic program carries its
// command: the till's own mark (its copy of the sale, marked "EC") refuses its goods, found
// and at the press alike.
TEST(Troca, OnTheServerASaleThisTillCancelledIsRefusedByItsOwnMark)
{
    InstalacaoTeste inst;
    preparatroca(inst, true);
    Inicio inicio;
    MensageiroRoteiro msg;
    auto f = formnavenda(QStringLiteral("2"));
    ASSERT_EQ(f->grade1->rowCount(), 2);
    ASSERT_TRUE(gravabanco(QStringLiteral(
        "insert into fec_saidas(numero,numeroservidor,totalpagar,status) values(700,100,35,'EC')")));
    const QStringList antes = fototroca(geral->pdv);
    msg.responde(true);
    f->bgerarcreditoClick();
    EXPECT_EQ(textos(msg).back(),
              "A venda 100 foi cancelada: seus ítens não podem ser trocados\rTroca não efetuada");
    EXPECT_EQ(diferencas(antes, fototroca(geral->pdv)), "");
    EXPECT_EQ(f->grade1->rowCount(), 0);
    auto g = formnavenda(QStringLiteral("2"));
    EXPECT_EQ(g->grade1->rowCount(), 0);
    EXPECT_EQ(textos(msg).back(), "A venda 100 foi cancelada: seus ítens não podem ser trocados");
}

// The sales found show their note's environment beside its number, homologation and
// production numbering apart; a sale whose recording never finished (what a stop left, which
// the next opening of the sale screen removes) and a note without its sale are not offered.
TEST(Troca, TheSearchShowsEachNotesEnvironmentAndOffersOnlyRecordedSales)
{
    InstalacaoTeste inst;
    preparaloja(inst);
    for (const char *sql : {
             "update fec_nota set tipoambiente=2 where numero=100",
             // recorded: its note numbered in production, its till closed over it
             "insert into fec_saidas(numero,data,cliente,totalpagar,processouestoque) "
             "values(101,'2026-12-11',7,10,'SIM')",
             "insert into fec_nota(numero,nronotafe,data,cliente,nome,totalpagar,tipoambiente) "
             "values(101,1234,'2026-12-11',7,'CLIENTE D''AVILA',10,1)",
             // handed to the traffic program, no note
             "insert into fec_saidas(numero,data,cliente,totalpagar,sinctrafego) "
             "values(102,'2026-12-11',7,10,'SIM')",
             "insert into fec_nota(numero,data,cliente,nome,totalpagar) "
             "values(102,'2026-12-11',7,'CLIENTE D''AVILA',10)",
             // a recording a stop cut: its rows wait for the next opening to go
             "insert into fec_saidas(numero,data,cliente,totalpagar) "
             "values(103,'2026-12-11',7,10)",
             "insert into fec_nota(numero,data,cliente,nome,totalpagar) "
             "values(103,'2026-12-11',7,'CLIENTE D''AVILA',10)",
             // a note whose sale has no header
             "insert into fec_nota(numero,nronotafe,data,cliente,nome,totalpagar) "
             "values(104,77,'2026-12-11',7,'CLIENTE D''AVILA',10)",
         })
        ASSERT_TRUE(gravabanco(QString::fromLatin1(sql))) << sql;
    MensageiroRoteiro msg;
    auto f = formnavenda({});
    int ambiente = -1;
    for (int c = 0; c < f->grade->columnCount(); ++c)
        if (f->grade->horizontalHeaderItem(c)->text() == QLatin1String("Ambiente")) ambiente = c;
    ASSERT_GE(ambiente, 0);
    QStringList vistas;
    for (int l = 0; l < f->grade->rowCount(); ++l)
        vistas << f->grade->item(l, 0)->text() + " " + f->grade->item(l, 2)->text() + " " +
                      f->grade->item(l, ambiente)->text();
    vistas.sort();
    EXPECT_EQ(vistas, (QStringList{"100 1234 HOMOLOGAÇÃO", "101 1234 PRODUÇÃO", "102  "}));
    EXPECT_TRUE(textos(msg).empty());
}

// Every list of the exchange is reached by keys: Alt+V the sales found (an arrow picks
// another, whose items come), Alt+T their items, F2 the lookup of the credit's customer,
// wherever the focus is on the tab, an item's cell too.
TEST(Troca, EveryListOfTheExchangeIsReachedByKeys)
{
    InstalacaoTeste inst;
    preparaloja(inst);
    for (const char *sql : {
             "insert into fec_saidas(numero,data,cliente,totalpagar,processouestoque) "
             "values(101,'2026-12-11',7,5,'SIM')",
             "insert into fec_nota(numero,nronotafe,data,cliente,nome,totalpagar) "
             "values(101,77,'2026-12-11',7,'CLIENTE D''AVILA',5)",
             "insert into saidas(numero,nitem,codigo_produto,codigoprincipal,descricao,"
             "quantidade,preco_venda,totalitem) values(101,1,'2','2','PRODUTO B',1,5,5)",
         })
        ASSERT_TRUE(gravabanco(QString::fromLatin1(sql))) << sql;
    MensageiroRoteiro msg;
    std::vector<QString> consultas;
    definerespostamodal([&consultas](QDialog &d) {
        consultas.push_back(d.objectName());
        retornoconsulta = QStringLiteral("123456");
        return 1;
    });
    Tftroca f;
    f.show();
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.listadecampos->setCurrentText(QStringLiteral("cod.cliente"));
    f.campo->setText(QStringLiteral("7"));
    f.pesquisa();
    ASSERT_EQ(f.grade->rowCount(), 2);
    QTest::keyClick(&f, Qt::Key_V, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), f.grade);
    const int primeira = f.grade1->rowCount();
    QTest::keyClick(f.grade, Qt::Key_Down);
    EXPECT_EQ(f.grade->currentRow(), 1);
    EXPECT_NE(f.grade1->rowCount(), primeira);
    QTest::keyClick(&f, Qt::Key_T, Qt::AltModifier);
    QWidget *foco = QApplication::focusWidget();
    ASSERT_NE(foco, nullptr);
    EXPECT_TRUE(foco == f.grade1 || f.grade1->isAncestorOf(foco));
    QTest::keyClick(foco, Qt::Key_F2);
    definerespostamodal({});
    EXPECT_EQ(consultas.size(), 1u);
    EXPECT_EQ(f.tclientecredito->text(), QStringLiteral("123456 - CLIENTE GRANDE"));
    EXPECT_TRUE(textos(msg).empty());
}

// The till's cash row refused by the main database: the operator reads why, and the exchange
// and its credit stand. The row waits with its mark, on the server and on the main database
// alike: it does not hold back the next exchange, and each opening of the form tries it again
// (saying so, with the exchange's number) until it is in, once.
TEST(Troca, ACashRowTheMainDatabaseRefusesIsToldAndWrittenAtALaterOpening)
{
    for (bool servidor : {false, true}) {
        SCOPED_TRACE(servidor ? "server file" : "main database");
        InstalacaoTeste inst;
        preparatroca(inst, servidor);
        Inicio inicio;
        TConexao &c = servidor ? geral->pdv : geral->conexao;
        ASSERT_TRUE(gravabanco(QStringLiteral(
            "alter table fcaixa add constraint semtroca check (historico not like 'TROCA%')")));
        MensageiroRoteiro msg;
        auto f = formnavenda(QStringLiteral("2"));
        msg.responde(true);
        f->bgerarcreditoClick();
        const std::vector<std::string> t = textos(msg);
        ASSERT_EQ(t.size(), 3u);
        EXPECT_EQ(t[1].rfind("Erro ao inserir fcaixa: ", 0), 0u) << t[1];
        EXPECT_NE(QString::fromStdString(t[1]).indexOf("SEMTROCA", 0, Qt::CaseInsensitive), -1)
            << t[1];
        EXPECT_EQ(t[2], "Troca realizada e crédito no valor de 20,00 lançado ao cliente 00007 - "
                        "CLIENTE D'AVILA");
        const QString n = valor(c, "select max(numero) from fec_saidas where numero<>100");
        EXPECT_EQ(linhas(c, "select valor from saldocli"), QStringList{"20"});
        EXPECT_EQ(conta(geral->conexao, "select count(*) from fcaixa"), 0);
        EXPECT_EQ(conta(geral->conexao, "select count(*) from caixatroca"), 1);
        // refused again as the form opens: said once, with the exchange's number, and kept
        const std::string comeco = "Erro ao inserir fcaixa da troca nº " + n.toStdString() + ": ";
        const std::string pendente = "\rO lançamento de caixa fica pendente e será feito de novo "
                                     "no próximo login ou na próxima abertura da troca";
        const auto dizpendente = [&](const std::string &texto) {
            EXPECT_EQ(texto.rfind(comeco, 0), 0u) << texto;
            EXPECT_NE(QString::fromStdString(texto).indexOf("SEMTROCA", 0, Qt::CaseInsensitive),
                      -1)
                << texto;
            EXPECT_EQ(texto.substr(texto.size() - qMin(texto.size(), pendente.size())), pendente)
                << texto;
        };
        auto g = formnavenda(QStringLiteral("1"));
        std::vector<std::string> aberta = textos(msg);
        ASSERT_EQ(aberta.size(), 4u);
        dizpendente(aberta[3]);
        // the next exchange is not held back by it
        msg.responde(true);
        g->bgerarcreditoClick();
        aberta = textos(msg);
        ASSERT_EQ(aberta.size(), 8u);
        dizpendente(aberta[5]);
        EXPECT_EQ(aberta[7], "Troca realizada e crédito no valor de 10,00 lançado ao cliente "
                             "00007 - CLIENTE D'AVILA");
        EXPECT_EQ(linhas(c, "select sum(valor) from saldocli"), QStringList{"30"});
        EXPECT_EQ(conta(geral->conexao, "select count(*) from caixatroca"), 2);
        ASSERT_TRUE(gravabanco(QStringLiteral("alter table fcaixa drop constraint semtroca")));
        for (int vez = 0; vez < 2; ++vez) {
            Tftroca h;
            h.FormShow();
        }
        EXPECT_EQ(linhas(geral->conexao, "select pagamentos,historico from fcaixa order by "
                                         "pagamentos"),
                  (QStringList{"10|TROCA NRO: " +
                                   valor(c, "select max(numero) from fec_saidas") +
                                   " REF. A VENDA: 100 DO DIA: 10/12/2026",
                               "20|TROCA NRO: " + n + " REF. A VENDA: 100 DO DIA: 10/12/2026"}));
        EXPECT_EQ(conta(geral->conexao, "select count(*) from caixatroca"), 0);
        EXPECT_EQ(textos(msg).size(), 8u);
    }
}

// Tills that share the main database: one opening the form while another's exchange is on
// its way to the server leaves that till's mark alone, and the other's cash row does not rest
// on its mark still being there (a till of an earlier build removed it all the same).
TEST(Troca, OnTheServerAnotherTillsMarkIsLeftAndTheCashRowDoesNotNeedItsOwnMark)
{
    InstalacaoTeste inst;
    preparatroca(inst, true);
    Inicio inicio;
    const QString outra =
        "insert into caixatroca(numero,nseriehd,numerounico,comando) values(90001,'OUTRO',"
        "'OUTRO-90001'," +
        quoted("insert into fcaixa(historico,pagamentos,numerounico) values('TROCA NRO: 90001',"
               "5,'OUTRO-90001')") +
        ")";
    ASSERT_TRUE(gravabanco(outra)) << ultimafalhagravacao().toStdString();
    MensageiroRoteiro msg;
    auto f = formnavenda(QStringLiteral("2"));
    EXPECT_EQ(linhas(geral->conexao, "select numero,nseriehd from caixatroca"),
              QStringList{"90001|OUTRO"});
    // within the server's transaction, this till's mark goes as another's opening took it
    bool tirou = false;
    defineganchogravacao([&](const QString &sql) {
        if (tirou || !sql.startsWith(QLatin1String("update fec_saidas"), Qt::CaseInsensitive))
            return;
        tirou = true;
        EXPECT_TRUE(gravabanco(QStringLiteral("delete from caixatroca where numero<>90001")));
    });
    msg.responde(true);
    f->bgerarcreditoClick();
    defineganchogravacao({});
    ASSERT_TRUE(tirou);
    const QString n = valor(geral->pdv, "select max(numero) from fec_saidas where numero<>100");
    EXPECT_EQ(textos(msg),
              (std::vector<std::string>{"Deseja realizar a troca do ítem: \r\rPRODUTO A ?",
                                        "Troca realizada e crédito no valor de 20,00 lançado ao "
                                        "cliente 00007 - CLIENTE D'AVILA"}));
    EXPECT_EQ(linhas(geral->conexao, "select pagamentos,historico from fcaixa"),
              QStringList{"20|TROCA NRO: " + n + " REF. A VENDA: 100 DO DIA: 10/12/2026"});
    {
        Tftroca g;
        g.FormShow();
    }
    EXPECT_EQ(linhas(geral->conexao, "select numero,nseriehd from caixatroca"),
              QStringList{"90001|OUTRO"});
    EXPECT_EQ(conta(geral->conexao, "select count(*) from fcaixa"), 1);
}

namespace {

// The commit of the exchange (the first commit after its stock request) takes, and its answer
// is lost: the till reads a failure. With `longe`, the server goes with the answer, until the
// test puts it back.
void perdearesposta(const QString &servidor = {}, const QString &longe = {})
{
    auto armado = std::make_shared<bool>(false);
    defineganchogravacao([armado](const QString &sql) {
        if (sql.startsWith(QLatin1String("update fec_saidas"), Qt::CaseInsensitive)) *armado = true;
    });
    defineganchoconfirmacao([armado, servidor, longe] {
        if (!*armado) return;
        *armado = false;
        if (!longe.isEmpty()) {
            geral->pdv.desconecta();
            QFile::rename(servidor, longe);
        }
        throw ErroBanco(QStringLiteral("conexão perdida ao confirmar"));
    });
}

struct SemGanchos
{
    ~SemGanchos()
    {
        defineganchogravacao({});
        defineganchoconfirmacao({});
    }
};

// What the exchange of `qt` units of PRODUTO A leaves when nothing goes wrong.
QStringList trocaininterrupta(bool servidor, const QString &qt = QStringLiteral("2"))
{
    InstalacaoTeste inst;
    preparatroca(inst, servidor);
    Inicio inicio;
    MensageiroRoteiro msg;
    auto f = formnavenda(qt);
    msg.responde(true);
    f->bgerarcreditoClick();
    return fototroca(servidor ? geral->pdv : geral->conexao);
}

const std::string naoconfirmada = "Não foi possível confirmar no servidor se a troca nº ";
const std::string feitaantes = ", que não pôde ser confirmada, foi gravada: ela está feita e não "
                               "foi feita de novo\rOs ítens desta tela não foram gravados agora: "
                               "pesquise a venda de novo e confira o que já foi trocado";

} // namespace

// The database committed the exchange though the till read a failure: it stands as recorded,
// as if the answer had come, its cash row written once; the operator reads that it was made
// and the form is ready for the next one, so it is not made twice. The same on the server and
// on the main database.
TEST(Troca, AnExchangeCommittedThoughItsAnswerWasLostIsRecorded)
{
    for (bool servidor : {false, true}) {
        SCOPED_TRACE(servidor ? "server file" : "main database");
        const QStringList completa = trocaininterrupta(servidor);
        InstalacaoTeste inst;
        preparatroca(inst, servidor);
        Inicio inicio;
        MensageiroRoteiro msg;
        auto f = formnavenda(QStringLiteral("2"));
        SemGanchos sem;
        perdearesposta();
        msg.responde(true);
        f->bgerarcreditoClick();
        EXPECT_EQ(textos(msg),
                  (std::vector<std::string>{"Deseja realizar a troca do ítem: \r\rPRODUTO A ?",
                                            "Troca realizada e crédito no valor de 20,00 lançado "
                                            "ao cliente 00007 - CLIENTE D'AVILA"}));
        EXPECT_EQ(diferencas(completa, fototroca(servidor ? geral->pdv : geral->conexao)), "");
        EXPECT_EQ(f->grade1->rowCount(), 0);
        EXPECT_TRUE(f->tclientecredito->text().isEmpty());
    }
}

// One unit of three given back, the server's commit taken though its answer was lost with the
// server: the operator is told it is not known and not to make it again. Pressed again with
// the server back, the exchange is found made, its cash row written once, and the form shows
// it made (cleared): a third press has nothing to give back, and one unit stands exchanged.
TEST(Troca, AnExchangeTheServerMayHoldAndCannotBeAskedAboutIsShownMadeOnceFound)
{
    const QStringList completa = trocaininterrupta(true, QStringLiteral("1"));
    InstalacaoTeste inst;
    preparatroca(inst, true);
    Inicio inicio;
    MensageiroRoteiro msg;
    auto f = formnavenda(QStringLiteral("1"));
    const QString servidor = inst.arquivo(QStringLiteral("servidor.fdb"));
    const QString longe = servidor + ".longe";
    {
        SemGanchos sem;
        perdearesposta(servidor, longe);
        msg.responde(true);
        f->bgerarcreditoClick();
    }
    const std::vector<std::string> t = textos(msg);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[1].rfind(naoconfirmada, 0), 0u) << t[1];
    EXPECT_NE(t[1].find("\rNão faça a troca de novo: abra a troca outra vez com o servidor no ar, "
                        "ela mostra o que já foi trocado"),
              std::string::npos)
        << t[1];
    EXPECT_EQ(conta(geral->conexao, "select count(*) from fcaixa"), 0);
    EXPECT_EQ(conta(geral->conexao, "select count(*) from caixatroca"), 1);
    EXPECT_EQ(f->grade1->rowCount(), 2);

    ASSERT_TRUE(QFile::rename(longe, servidor));
    msg.responde(true);
    f->bgerarcreditoClick();
    const QString n = valor(geral->pdv, "select max(numero) from fec_saidas where numero<>100");
    const std::vector<std::string> t2 = textos(msg);
    ASSERT_EQ(t2.size(), 4u);
    EXPECT_EQ(t2[3], "A troca nº " + n.toStdString() + feitaantes);
    EXPECT_EQ(f->grade1->rowCount(), 0);
    EXPECT_TRUE(f->tclientecredito->text().isEmpty());
    f->bgerarcreditoClick();
    EXPECT_EQ(textos(msg).back(), "Escolha o ítem para troca! Posicione o mouse no ítem que você "
                                  "quer trocar e digite a quantidade da troca");
    EXPECT_EQ(diferencas(completa, fototroca(geral->pdv)), "");
    EXPECT_EQ(conta(geral->conexao, "select count(*) from caixatroca"), 0);
}

// After an answer lost with the server, the operator gives back another item of the sale: the
// press finds the earlier exchange made, tells it, and says that this screen's items were not
// recorded (the form cleared, as after the earlier one), so they are not taken for given back.
TEST(Troca, APressThatFindsAnEarlierExchangeMadeSaysItsOwnItemsWereNotRecorded)
{
    InstalacaoTeste inst;
    preparatroca(inst, true);
    Inicio inicio;
    MensageiroRoteiro msg;
    auto f = formnavenda(QStringLiteral("1"));
    const QString servidor = inst.arquivo(QStringLiteral("servidor.fdb"));
    const QString longe = servidor + ".longe";
    {
        SemGanchos sem;
        perdearesposta(servidor, longe);
        msg.responde(true);
        f->bgerarcreditoClick();
    }
    ASSERT_TRUE(QFile::rename(longe, servidor));
    f->grade1->item(0, 8)->setText(QStringLiteral("0"));
    f->grade1->item(1, 8)->setText(QStringLiteral("1"));
    msg.responde(true);
    f->bgerarcreditoClick();
    const QString n = valor(geral->pdv, "select max(numero) from fec_saidas where numero<>100");
    const std::vector<std::string> t = textos(msg);
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[2], "Deseja realizar a troca do ítem: \r\rPRODUTO B ?");
    EXPECT_EQ(t[3], "A troca nº " + n.toStdString() + feitaantes);
    EXPECT_EQ(f->grade1->rowCount(), 0);
    EXPECT_EQ(linhas(geral->pdv, "select nitem,valor from saldocli"), QStringList{"1|10"});
}

// While the mark of an exchange the server could not confirm waits, the form opened with the
// server still away (on the main database) makes no exchange either; the server back, the next
// opening finds the exchange made and writes its cash row, once.
TEST(Troca, WhileAnExchangeOnTheServerIsUnconfirmedNoneIsMadeOnTheMainDatabase)
{
    const QStringList completa = trocaininterrupta(true);
    InstalacaoTeste inst;
    preparatroca(inst, true);
    Inicio inicio;
    MensageiroRoteiro msg;
    const QString servidor = inst.arquivo(QStringLiteral("servidor.fdb"));
    const QString longe = servidor + ".longe";
    {
        auto f = formnavenda(QStringLiteral("2"));
        SemGanchos sem;
        perdearesposta(servidor, longe);
        msg.responde(true);
        f->bgerarcreditoClick();
    }
    ASSERT_EQ(textos(msg).size(), 2u);
    EXPECT_EQ(textos(msg)[1].rfind(naoconfirmada, 0), 0u) << textos(msg)[1];
    const QStringList local = fototroca(geral->conexao);
    {
        auto f = formnavenda(QStringLiteral("2"));
        ASSERT_EQ(f->tipoconexao, QStringLiteral("local"));
        ASSERT_EQ(f->grade1->rowCount(), 2);
        msg.responde(true);
        f->bgerarcreditoClick();
    }
    EXPECT_EQ(textos(msg).back(),
              "Há uma troca anterior desta estação que não pôde ser confirmada no servidor: "
              "nenhuma troca é feita até que o servidor responda. Troca não efetuada");
    EXPECT_EQ(diferencas(local, fototroca(geral->conexao)), "");

    ASSERT_TRUE(QFile::rename(longe, servidor));
    {
        Tftroca g;
        g.FormShow();
    }
    EXPECT_EQ(textos(msg).size(), 4u);
    EXPECT_EQ(diferencas(completa, fototroca(geral->pdv)), "");
    EXPECT_EQ(conta(geral->conexao, "select count(*) from saldocli"), 0);
}

// A mark whose exchange is not on the server while its commit may still land (its time within
// the wait), as a till restarted at once finds it: kept by the opening, and a press is refused
// saying until when, though the server answers. Past the wait the mark goes, and the exchange
// is made.
TEST(Troca, AMarkWhoseCommitMayStillLandWaitsByItsOwnTimeThoughTheTillStarts)
{
    InstalacaoTeste inst;
    preparatroca(inst, true);
    Inicio inicio;
    MensageiroRoteiro msg;
    const QDateTime agora = QDateTime::currentDateTime();
    const auto marca = [](const QDateTime &momento) {
        return "insert into caixatroca(numero,nseriehd,numerounico,comando,identidade,principal,"
               "momento,estado,produtos) values(90001," +
               quoted(esquerda(serialvolume(QStringLiteral("C")), 20)) +
               ",'TROCA-90001','insert into fcaixa(historico,pagamentos,numerounico) values(''TROCA "
               "NRO: 90001'',20,''TROCA-90001'')','IDENTIDADE-90001','N'," +
               quoted(momento.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))) +
               ",'PENDENTE','1/0')";
    };
    ASSERT_TRUE(gravabanco(marca(agora))) << ultimafalhagravacao().toStdString();
    {
        Tftroca g;
        g.FormShow();
    }
    EXPECT_EQ(conta(geral->conexao, "select count(*) from caixatroca"), 1);
    auto f = formnavenda(QStringLiteral("2"));
    msg.responde(true);
    f->bgerarcreditoClick();
    EXPECT_EQ(textos(msg).back(),
              "Há uma troca anterior desta estação (nº 90001) cuja gravação ainda pode estar em "
              "andamento: nenhuma troca é feita antes de " +
                  agora.addSecs(120).toString(QStringLiteral("hh:mm:ss")).toStdString() +
                  ". Troca não efetuada");
    EXPECT_EQ(conta(geral->pdv, "select count(*) from fec_saidas"), 1);

    ASSERT_TRUE(gravabanco(QStringLiteral("delete from caixatroca")));
    ASSERT_TRUE(gravabanco(marca(agora.addSecs(-121))));
    msg.responde(true);
    f->bgerarcreditoClick();
    EXPECT_EQ(textos(msg).back(), "Troca realizada e crédito no valor de 20,00 lançado ao "
                                  "cliente 00007 - CLIENTE D'AVILA");
    EXPECT_EQ(conta(geral->conexao, "select count(*) from caixatroca"), 0);
    EXPECT_EQ(linhas(geral->conexao, "select historico from fcaixa where historico like "
                                     "'TROCA NRO: 90001%'"),
              QStringList{});
}

// An exchange whose mark cannot be noted in the main database first is not made: the operator
// is told, and nothing reaches the exchange's database.
TEST(Troca, AnExchangeWhoseMarkCannotBeNotedIsNotMade)
{
    for (bool servidor : {false, true}) {
        SCOPED_TRACE(servidor ? "server file" : "main database");
        InstalacaoTeste inst;
        preparatroca(inst, servidor);
        Inicio inicio;
        MensageiroRoteiro msg;
        auto f = formnavenda(QStringLiteral("2"));
        ASSERT_TRUE(gravabanco(
            QStringLiteral("alter table caixatroca add constraint semmarca check (numero < 0)")));
        TConexao &c = servidor ? geral->pdv : geral->conexao;
        const QStringList antes = foto(c, tabelastroca, volateis);
        msg.responde(true);
        f->bgerarcreditoClick();
        const std::vector<std::string> t = textos(msg);
        ASSERT_EQ(t.size(), 2u);
        EXPECT_EQ(t[1].rfind("Não consegui anotar o lançamento de caixa da troca: ", 0), 0u)
            << t[1];
        EXPECT_EQ(t[1].substr(t[1].size() - 20), "\rTroca não efetuada") << t[1];
        EXPECT_EQ(diferencas(antes, foto(c, tabelastroca, volateis)), "");
        EXPECT_EQ(conta(geral->conexao, "select count(*) from fcaixa"), 0);
    }
}

// The exchange's form of payment that could not be read is no missing form: the exchange is
// refused, told, nothing written (it would be booked under cash), and the next press makes it.
TEST(Troca, AnExchangeWhoseFormOfPaymentCannotBeReadIsNotMade)
{
    for (bool servidor : {false, true}) {
        SCOPED_TRACE(servidor ? "server file" : "main database");
        InstalacaoTeste inst;
        preparatroca(inst, servidor);
        Inicio inicio;
        MensageiroRoteiro msg;
        auto f = formnavenda(QStringLiteral("2"));
        TConexao &c = servidor ? geral->pdv : geral->conexao;
        const QStringList antes = foto(c, tabelastroca, volateis);
        {
            LeituraQueFalha falha(QStringLiteral("from formas where tipo"), 1);
            msg.responde(true);
            f->bgerarcreditoClick();
            EXPECT_EQ(falha.falhas(), 1);
        }
        const std::vector<std::string> t = textos(msg);
        ASSERT_EQ(t.size(), 2u);
        EXPECT_EQ(t[1].rfind("Erro ao ler a forma de pagamento TROCA: ", 0), 0u) << t[1];
        EXPECT_EQ(t[1].substr(t[1].size() - 20), "\rTroca não efetuada") << t[1];
        EXPECT_EQ(diferencas(antes, foto(c, tabelastroca, volateis)), "");
        EXPECT_EQ(conta(geral->conexao, "select count(*) from fcaixa"), 0);
        EXPECT_EQ(conta(geral->conexao, "select count(*) from caixatroca"), 0);

        msg.responde(true);
        f->bgerarcreditoClick();
        EXPECT_EQ(msg.textos().back().toStdString(),
                  "Troca realizada e crédito no valor de 20,00 lançado ao cliente 00007 - "
                  "CLIENTE D'AVILA");
        EXPECT_EQ(conta(geral->conexao, "select count(*) from fcaixa"), 1);
    }
}

TEST(Troca, AQuantityThatIsNoNumberOrBelowZeroGoesBackToZero)
{
    InstalacaoTeste inst;
    preparaloja(inst);
    MensageiroRoteiro msg;
    for (const char *typed : {"-1", "ABC"}) {
        auto f = formnavenda(QString::fromLatin1(typed));
        f->postaquantidade(0);
        EXPECT_EQ(f->grade1->item(0, 8)->text(), QStringLiteral("0,000"));
        f->bgerarcreditoClick();
    }
    EXPECT_EQ(textos(msg),
              (std::vector<std::string>{
                  "Quantidade de troca inválida: informe um número igual ou maior que zero",
                  "Escolha o ítem para troca! Posicione o mouse no ítem que você quer trocar e "
                  "digite a quantidade da troca",
                  "Quantidade de troca inválida: informe um número igual ou maior que zero",
                  "Escolha o ítem para troca! Posicione o mouse no ítem que você quer trocar e "
                  "digite a quantidade da troca"}));
    EXPECT_EQ(conta(geral->conexao, "select count(*) from fec_saidas"), 1);
}

// Ctrl+G: the customer tab alone; with the server down a new customer takes a temporary code,
// only in the main database.
TEST(Troca, TheCustomerTabAloneRegistersOffLineWithATemporaryCode)
{
    InstalacaoTeste inst;
    preparatroca(inst, false);
    Inicio inicio;
    MensageiroRoteiro msg;
    Tftroca f;
    f.somentecliente = true;
    f.FormShow();
    EXPECT_EQ(f.paginas->currentWidget(), f.Cliente);
    EXPECT_FALSE(f.paginas->isTabVisible(0));
    f.tcpfcnpj->setText(QStringLiteral("123"));
    f.tcpfcnpjExit();
    EXPECT_TRUE(f.tcpfcnpj->text().isEmpty());
    f.binsere1Click();
    f.TNOME->setText(QStringLiteral("JOANA D'ARC"));
    msg.responde(true);
    f.bsalvaClick();
    const QString codigo = f.tcodigo->text();
    EXPECT_TRUE(codigo.startsWith('-')) << codigo.toStdString();
    EXPECT_EQ(textos(msg), (std::vector<std::string>{
                               "CPF/CNPJ inválido", "Deseja salvar os dados desse cliente? ",
                               ("Servidor offline. Utilizando codigo temporario (" + codigo +
                                ") para sincronizacao posterior.")
                                   .toStdString()}));
    EXPECT_EQ(
        linhasdaconsulta("select nome,codlojacadastro from clientes where codigo=" + codigo, "|"),
        QStringList{"JOANA D'ARC|1"});
    f.bsaiClick();
    EXPECT_EQ(f.clientecredito, codigo.toLongLong());
}

// The customer's fields take what their columns hold: a CEP as the form writes it
// ("99.999-999") has 10 characters.
TEST(Troca, TheCustomersFieldsTakeWhatTheirColumnsHold)
{
    InstalacaoTeste inst;
    preparatroca(inst, false);
    Inicio inicio;
    Tftroca f;
    const QMap<QString, ColunaBanco> colunas = colunasdatabela(QStringLiteral("clientes"));
    for (QLineEdit *e : {f.tcepr, f.TNOME, f.tenderecor, f.tnumeror, f.tcomplementor, f.tbairror,
                         f.tcidader, f.tufr, f.tcodcidader, f.tfonemovel})
        EXPECT_EQ(e->maxLength(), colunas.value(e->objectName().mid(1).toLower()).caracteres)
            << e->objectName().toStdString();
}

// With the server answering, a document is looked up among the server's customers: one
// registered at another till is loaded, or refused as a duplicate by PARAM42; a customer
// registered off line is still found in the main database.
TEST(Troca, TheCustomerTabFindsADocumentOnTheServerAndOffLineCustomersAtHome)
{
    InstalacaoTeste inst;
    preparaloja(inst, true);
    Inicio inicio;
    ASSERT_TRUE(gravaservidor(QStringLiteral(
        "insert into clientes(codigo,nome,cpf) values(55,'DE OUTRO CAIXA','529.982.247-25')")));
    ASSERT_TRUE(gravabanco(QStringLiteral(
        "insert into clientes(codigo,nome,cpf) values(-1000001,'SEM SERVIDOR','111.444.777-35')")));
    for (const bool duplicado : {false, true}) {
        SCOPED_TRACE(duplicado ? "PARAM42 on" : "PARAM42 off");
        ASSERT_TRUE(gravabanco(QStringLiteral("update param set param42=") +
                               (duplicado ? "'TRUE'" : "'FALSE'")));
        abreparametros();
        MensageiroRoteiro msg;
        Tftroca f;
        f.somentecliente = true;
        f.FormShow();
        ASSERT_EQ(f.tipoconexao, QStringLiteral("retaguarda"));
        f.binsere1Click();
        f.tcpfcnpj->setText(QStringLiteral("52998224725"));
        f.tcpfcnpjExit();
        if (duplicado) {
            EXPECT_EQ(textos(msg),
                      std::vector<std::string>{"Esse cliente já existe com esse CPF/CNPJ "});
            EXPECT_TRUE(f.tcodigo->text().isEmpty());
        } else {
            EXPECT_EQ(textos(msg), std::vector<std::string>{});
            EXPECT_EQ(f.tcodigo->text(), QStringLiteral("55"));
            EXPECT_EQ(f.TNOME->text(), QStringLiteral("DE OUTRO CAIXA"));
        }
        f.binsere1Click();
        f.movimento.clear();
        f.tcpfcnpj->setText(QStringLiteral("11144477735"));
        f.tcpfcnpjExit();
        EXPECT_EQ(f.tcodigo->text(), QStringLiteral("-1000001"));
    }
}

// A new customer the database refuses, on the server or (the server away) on the main database
// three times, keeps no code: "&Salvar" asks again, and "Voltar" hands nobody to the exchange.
TEST(Troca, ACustomerNotWrittenIsNotHandedToTheExchange)
{
    for (bool servidor : {true, false}) {
        SCOPED_TRACE(servidor ? "refused by the server" : "server away, refused at home");
        InstalacaoTeste inst;
        preparatroca(inst, servidor);
        Inicio inicio;
        const QString recusa =
            QStringLiteral("alter table clientes add constraint semrecusado check (nome <> "
                           "'RECUSADO')");
        ASSERT_TRUE(servidor ? gravaservidor(recusa) : gravabanco(recusa));
        MensageiroRoteiro msg;
        Tftroca f;
        f.FormShow();
        f.binsereClick();
        f.binsere1Click();
        f.TNOME->setText(QStringLiteral("RECUSADO"));
        msg.responde(true);
        f.bsalvaClick();
        const std::vector<std::string> t = textos(msg);
        ASSERT_EQ(t.size(), servidor ? 2u : 5u);
        EXPECT_EQ(t[0], "Deseja salvar os dados desse cliente? ");
        if (servidor) {
            EXPECT_EQ(t[1].rfind("3) Erro ao gravar registro: ", 0), 0u) << t[1];
        } else {
            EXPECT_EQ(t[1].rfind("Servidor offline. Utilizando codigo temporario (", 0), 0u);
            for (int i = 2; i < 5; ++i)
                EXPECT_EQ(t[i], "Não consegui gravar o registro no banco local! Vou tentar "
                                "novamente");
        }
        EXPECT_TRUE(f.tcodigo->text().isEmpty());
        msg.responde(false);
        f.bsalvaClick();
        EXPECT_EQ(textos(msg).back(), "Deseja salvar os dados desse cliente? ");
        f.bsaiClick();
        EXPECT_EQ(f.clientecredito, 0);
        EXPECT_TRUE(f.tclientecredito->text().isEmpty());
        EXPECT_EQ(conta(geral->conexao, "select count(*) from clientes where nome='RECUSADO'"), 0);
    }
}

// A back office on a MySQL server apart from the till's database: a new customer the server
// refuses (its check, or a CEP as the form writes it, "69.000-123", one character longer than
// the server's column) is written nowhere, as on any server, and told; kept only at the till
// under the server's code, the exchange's credit would go to a customer the back office never
// has, and a CEP cut short would be reported saved.
TEST(Troca, OnAMySqlServerACustomerTheServerRefusesIsWrittenNowhere)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "sem servidor MySQL";
    InstalacaoTeste inst;
    preparatroca(inst, false);
    const BancoMysqlTeste banco(QStringLiteral("trocacliente"));
    Inicio inicio;
    ServidorMysql::doAmbiente().aponta(geral->pdv, banco.nome);
    geral->tipoconexaopdv = 2;
    QStringList colunas;
    for (const char *c : {"dtcadastro", "rg", "cpf", "dtnascimento", "email1", "inscricao", "cnpj",
                          "fonecontato", "foneresidencial", "fonemovel", "enderecor", "cidader",
                          "bairror", "numeror", "ufr", "complementor", "codcidader"})
        colunas << QLatin1String(c) + QStringLiteral(" varchar(60)");
    ASSERT_TRUE(gravaservidor(
        "create table clientes (codigo integer auto_increment primary key, codlojacadastro "
        "integer, tipocontribuinte integer, cliente_distribuidor integer, nome varchar(60) "
        "check (nome <> 'RECUSADO'), cepr varchar(9), " +
        colunas.join(',') + ")"))
        << ultimafalhagravacao().toStdString();
    // the server's numbering of customers
    ASSERT_TRUE(gravaservidor(QStringLiteral(
        "create table gen_clientes_id (codigo integer auto_increment primary key)")));
    const struct
    {
        const char *nome, *cep, *motivo;
    } casos[] = {{"RECUSADO", "", "CONSTRAINT"},
                 {"CEP LONGO", "69000123", "Data too long for column 'cepr'"}};
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        MensageiroRoteiro msg;
        Tftroca f;
        f.somentecliente = true;
        f.FormShow();
        f.binsere1Click();
        f.TNOME->setText(QLatin1String(caso.nome));
        f.tcepr->setText(QLatin1String(caso.cep));
        msg.responde(true);
        f.bsalvaClick();
        const std::vector<std::string> t = textos(msg);
        ASSERT_EQ(t.size(), 2u) << ::testing::PrintToString(t);
        EXPECT_EQ(t[1].rfind("3) Erro ao gravar registro: ", 0), 0u) << t[1];
        EXPECT_NE(t[1].find(caso.motivo), std::string::npos) << t[1];
        EXPECT_TRUE(f.tcodigo->text().isEmpty());
        const QString onde = " from clientes where nome=" + quoted(QLatin1String(caso.nome));
        EXPECT_EQ(conta(geral->conexao, "select count(*)" + onde), 0);
        EXPECT_EQ(conta(geral->pdv, "select count(*)" + onde), 0);
        f.bsaiClick();
        EXPECT_EQ(f.clientecredito, 0);
    }
}

// The distributor is a customer the till knows: an unknown code is emptied on leaving its field
// (the customer saved without it) and, typed and saved at once, told and not saved.
TEST(Troca, AnUnknownDistributorIsNotSavedWithTheCustomer)
{
    InstalacaoTeste inst;
    preparatroca(inst, true);
    Inicio inicio;
    MensageiroRoteiro msg;
    Tftroca f;
    f.somentecliente = true;
    f.FormShow();
    f.binsere1Click();
    f.TNOME->setText(QStringLiteral("SEM DISTRIBUIDOR"));
    f.tcliente_distribuidor->setText(QStringLiteral("999"));
    msg.responde(true);
    f.bsalvaClick();
    EXPECT_EQ(textos(msg), (std::vector<std::string>{"Deseja salvar os dados desse cliente? ",
                                                     "Cliente distribuidor não encontrado: 999"}));
    EXPECT_TRUE(f.tcodigo->text().isEmpty());
    EXPECT_EQ(conta(geral->pdv, "select count(*) from clientes where nome='SEM DISTRIBUIDOR'"), 0);

    f.tcliente_distribuidor->setText(QStringLiteral("999"));
    msg.responde(true);
    f.tcliente_distribuidorExit();
    EXPECT_TRUE(f.tcliente_distribuidor->text().isEmpty());
    const QString codigo = f.tcodigo->text();
    ASSERT_FALSE(codigo.isEmpty());
    for (TConexao *c : {&geral->pdv, &geral->conexao})
        EXPECT_EQ(linhas(*c, "select nome,coalesce(cliente_distribuidor,0) from clientes where "
                             "codigo=" +
                                 codigo),
                  QStringList{"SEM DISTRIBUIDOR|0"});

    f.binsere1Click();
    f.TNOME->setText(QStringLiteral("COM DISTRIBUIDOR"));
    f.tcliente_distribuidor->setText(QStringLiteral("7"));
    msg.responde(true);
    f.tcliente_distribuidorExit();
    EXPECT_EQ(f.nomedistribuidor->text(), QStringLiteral("CLIENTE D'AVILA"));
    EXPECT_EQ(linhas(geral->pdv, "select cliente_distribuidor from clientes where nome='COM "
                                 "DISTRIBUIDOR'"),
              QStringList{"7"});
}

// ---- a till killed during the exchange ----

namespace {

const char *variavel = "BALCORA_QUEDA_TROCA";
const char *marca = "CORTE-AQUI";
const char *inteira = "TROCA-INTEIRA";

QStringList fototroca(bool servidor)
{
    return fototroca(servidor ? geral->pdv : geral->conexao);
}

// The child's stop at "statement text|occurrence", the commit of the exchange having taken
// with its answer lost (the till then finds the exchange there and writes its cash row), or,
// `longe`, lost with the server, which the parent puts back.
void paraperdendoaresposta(const QString &corte, bool longe)
{
    const QString padrao = corte.section('|', 0, 0);
    const int vez = corte.section('|', 1, 1).toInt();
    auto vistos = std::make_shared<int>(0);
    auto armado = std::make_shared<bool>(false);
    defineganchogravacao([padrao, vez, vistos, armado](const QString &sql) {
        if (sql.startsWith(QLatin1String("update fec_saidas"), Qt::CaseInsensitive)) *armado = true;
        if (vez > 0 && sql.startsWith(padrao, Qt::CaseInsensitive) && ++*vistos == vez)
            esperanamarca(marca);
    });
    defineganchoconfirmacao([armado, longe] {
        if (!*armado) return;
        *armado = false;
        if (longe) {
            const QString arquivo = caminho(QStringLiteral("c:\\duvela\\servidor.fdb"));
            geral->pdv.desconecta();
            QFile::rename(arquivo, arquivo + ".longe");
        }
        throw ErroBanco(QStringLiteral("conexão perdida ao confirmar"));
    });
}

void trocacompleta()
{
    MensageiroRoteiro msg;
    auto f = formnavenda(QStringLiteral("2"));
    f->grade1->item(1, 8)->setText(QStringLiteral("1"));
    msg.responde(true);
    f->bgerarcreditoClick();
}

const std::string filapendente = "\rA fila de estoque do marketplace fica pendente e será "
                                 "gravada no próximo login ou na próxima abertura da troca";

} // namespace

// The store's integrator or a product's link that cannot be read as the exchange finishes is
// not taken for a product the marketplace does not know: the exchange stands with its cash
// row, the operator reads that its queue waits, and its mark keeps the rows; the next opening
// writes them, once, as an uninterrupted exchange leaves them. On the server and on the main
// database alike.
TEST(Troca, AMarketplaceQueueThatCannotBeReadWaitsForTheNextOpening)
{
    for (bool servidor : {false, true}) {
        for (const char *trecho : {"from plataformas where", "from intprod"}) {
            SCOPED_TRACE(std::string(servidor ? "server file, " : "main database, ") + trecho);
            QStringList completa;
            {
                InstalacaoTeste inst;
                preparatroca(inst, servidor);
                integrador();
                Inicio inicio;
                trocacompleta();
                completa = fototroca(servidor);
                ASSERT_EQ(completa.filter("estoque_sync: ").size(), 2);
            }
            InstalacaoTeste inst;
            preparatroca(inst, servidor);
            integrador();
            Inicio inicio;
            MensageiroRoteiro msg;
            auto f = formnavenda(QStringLiteral("2"));
            f->grade1->item(1, 8)->setText(QStringLiteral("1"));
            {
                LeituraQueFalha falha(QString::fromLatin1(trecho), 1);
                msg.responde(true);
                f->bgerarcreditoClick();
                EXPECT_EQ(falha.falhas(), 1);
            }
            const QString n = valor(servidor ? geral->pdv : geral->conexao,
                                    "select max(numero) from fec_saidas where numero<>100");
            const std::vector<std::string> t = textos(msg);
            ASSERT_EQ(t.size(), 3u);
            const std::string comeco = "Não consegui ler a integração do marketplace da troca nº " +
                                       n.toStdString() + ": ";
            EXPECT_EQ(t[1].rfind(comeco, 0), 0u) << t[1];
            EXPECT_EQ(t[1].substr(t[1].size() - qMin(t[1].size(), filapendente.size())),
                      filapendente)
                << t[1];
            EXPECT_EQ(t[2], "Troca realizada e crédito no valor de 25,00 lançado ao cliente "
                            "00007 - CLIENTE D'AVILA");
            EXPECT_EQ(conta(geral->conexao, "select count(*) from estoque_sync"), 0);
            EXPECT_EQ(linhas(geral->conexao, "select numero,estado from caixatroca"),
                      QStringList{n + "|FEITA"});
            EXPECT_EQ(conta(geral->conexao, "select count(*) from fcaixa"), 1);
            {
                Tftroca g;
                g.FormShow();
            }
            EXPECT_EQ(textos(msg).size(), 3u);
            EXPECT_EQ(diferencas(completa, fototroca(servidor)), "");
        }
    }
}

// The mark of an exchange whose queue waits is left made with its cash row, in one write: a
// write of the mark alone after the cash row's commit (the connection lost there) would leave
// it pending, and the station's next press would stop on it as on an exchange that could not
// be confirmed.
TEST(Troca, AfterAnExchangeWhoseQueueWaitsTheNextPressGoesOn)
{
    for (bool servidor : {false, true}) {
        SCOPED_TRACE(servidor ? "server file" : "main database");
        InstalacaoTeste inst;
        preparatroca(inst, servidor);
        integrador();
        Inicio inicio;
        MensageiroRoteiro msg;
        auto f = formnavenda(QStringLiteral("1"));
        {
            SemGanchos sem;
            auto caixa = std::make_shared<bool>(false);
            auto confirmado = std::make_shared<bool>(false);
            defineganchogravacao([caixa, confirmado](const QString &sql) {
                if (sql.startsWith(QLatin1String("insert into fcaixa"), Qt::CaseInsensitive))
                    *caixa = true;
                if (*confirmado &&
                    sql.startsWith(QLatin1String("update caixatroca"), Qt::CaseInsensitive))
                    throw ErroBanco(QStringLiteral("conexão perdida"));
            });
            defineganchoconfirmacao([caixa, confirmado] {
                if (*caixa) *confirmado = true;
            });
            LeituraQueFalha falha(QStringLiteral("from plataformas where"), 1);
            msg.responde(true);
            f->bgerarcreditoClick();
            ASSERT_TRUE(*confirmado);
        }
        // the same sale found again on the same form, another item given back
        f->campo->setText(QStringLiteral("7"));
        f->pesquisa();
        ASSERT_EQ(f->grade1->rowCount(), 2);
        f->grade1->item(0, 8)->setText(QStringLiteral("0"));
        f->grade1->item(1, 8)->setText(QStringLiteral("1"));
        msg.responde(true);
        f->bgerarcreditoClick();
        const std::vector<std::string> t = textos(msg);
        ASSERT_EQ(t.size(), 5u);
        EXPECT_EQ(t[3], "Deseja realizar a troca do ítem: \r\rPRODUTO B ?");
        EXPECT_EQ(t[4], "Troca realizada e crédito no valor de 5,00 lançado ao cliente 00007 - "
                        "CLIENTE D'AVILA");
        EXPECT_EQ(linhas(servidor ? geral->pdv : geral->conexao,
                         "select nitem,valor from saldocli order by nitem"),
                  (QStringList{"1|10", "2|5"}));
        EXPECT_EQ(conta(geral->conexao, "select count(*) from fcaixa"), 2);
        EXPECT_EQ(conta(geral->conexao, "select count(*) from caixatroca"), 0);
        EXPECT_EQ(conta(geral->conexao, "select count(*) from estoque_sync"), 2);
    }
}

namespace {

// Past a thousand characters of "product/grade;": products sold in sale 100, one each, linked
// to the marketplace, written with `grava` where the exchange reads the sale and on the main
// database.
constexpr int muitos = 140;

void muitosprodutos(const std::function<bool(const QStringList &)> &grava)
{
    QStringList comuns, locais;
    for (int k = 0; k < muitos; ++k) {
        const QString codigo = QString::number(10001 + k);
        comuns << "insert into produtos(codigo,descricao,unidade,prcusto,prvenda) values(" +
                      quoted(codigo) + "," + quoted("PRODUTO " + codigo) + ",'UN',1,2)"
               << "insert into saidas(numero,nitem,codigo_produto,codigoprincipal,descricao,"
                  "unidade,usuario,quantidade,preco_venda,preco_tabela,totalitem,preco_custo,"
                  "cliente,vendedor,codloja) values(100," +
                      QString::number(3 + k) + "," + quoted(codigo) + "," + quoted(codigo) + "," +
                      quoted("PRODUTO " + codigo) + ",'UN','G',1,2,2,2,1,7,1,1)";
        locais << "insert into intprod(id,codplataforma,codproduto,codprodplataforma) values(" +
                      QString::number(3 + k) + ",1," + codigo + "," + quoted("P" + codigo) + ")";
    }
    ASSERT_TRUE(gravabancojunto(locais.first(), locais.mid(1)))
        << ultimafalhagravacao().toStdString();
    ASSERT_TRUE(grava(comuns)) << ultimafalhagravacao().toStdString();
}

// Each statement once, in one transaction of the server.
bool gravanoservidor(const QStringList &sqls)
{
    QList<InstrucaoContada> l;
    for (const QString &sql : sqls)
        l << InstrucaoContada{sql, 1};
    return gravaservidorcontando(l);
}

// The form on sale 100 with one unit of every item given back but PRODUTO A's two.
std::unique_ptr<Tftroca> formcomtudo()
{
    auto f = formnavenda(QStringLiteral("2"));
    for (int linha = 1; linha < f->grade1->rowCount(); ++linha)
        f->grade1->item(linha, 8)->setText(QStringLiteral("1"));
    return f;
}

} // namespace

// An exchange of more products than a short text holds, its answer lost with the server: the
// mark keeps every product, and once the server is back the opening queues each of them for the
// marketplace.
TEST(Troca, AnExchangeOfManyProductsKeepsEveryOneForTheMarketplace)
{
    InstalacaoTeste inst;
    preparatroca(inst, true);
    integrador();
    muitosprodutos([](const QStringList &sqls) {
        return gravabancojunto(sqls.first(), sqls.mid(1)) && gravanoservidor(sqls);
    });
    Inicio inicio;
    MensageiroRoteiro msg;
    auto f = formcomtudo();
    ASSERT_EQ(f->grade1->rowCount(), muitos + 2);
    const QString servidor = inst.arquivo(QStringLiteral("servidor.fdb"));
    const QString longe = servidor + ".longe";
    {
        SemGanchos sem;
        perdearesposta(servidor, longe);
        msg.responde(true);
        f->bgerarcreditoClick();
    }
    ASSERT_EQ(textos(msg).size(), 2u);
    EXPECT_EQ(textos(msg)[1].rfind(naoconfirmada, 0), 0u) << textos(msg)[1];
    EXPECT_EQ(conta(geral->conexao, "select count(*) from caixatroca"), 1);

    ASSERT_TRUE(QFile::rename(longe, servidor));
    {
        Tftroca g;
        g.FormShow();
    }
    EXPECT_EQ(textos(msg).size(), 2u);
    EXPECT_EQ(conta(geral->conexao, "select count(*) from caixatroca"), 0);
    EXPECT_EQ(conta(geral->conexao, "select count(*) from fcaixa"), 1);
    EXPECT_EQ(conta(geral->conexao, "select count(distinct codproduto) from estoque_sync where "
                                    "origem='TROCA'"),
              muitos + 2);
    EXPECT_EQ(conta(geral->pdv, "select count(*) from saidas where numero=100 and "
                                "quantidadetroca=1"),
              muitos + 1);
}

// On a MySQL server the mark holds as many products: a cash row the main database refuses
// keeps it, and the next opening writes the row and queues every product.
TEST(Troca, OnAMySqlServerAMarkHoldsAnExchangeOfManyProducts)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "sem servidor MySQL";
    InstalacaoTeste inst;
    const BancoMysqlTeste banco(QStringLiteral("trocamuitos"));
    lojamysql(banco.nome);
    integrador();
    muitosprodutos(gravanoservidor);
    ASSERT_TRUE(gravabanco(QStringLiteral(
        "alter table fcaixa add constraint semtroca check (historico not like 'TROCA%')")));
    Inicio inicio;
    MensageiroRoteiro msg;
    auto f = formcomtudo();
    ASSERT_EQ(f->grade1->rowCount(), muitos + 2);
    msg.responde(true);
    f->bgerarcreditoClick();
    ASSERT_EQ(textos(msg).size(), 3u);
    EXPECT_EQ(textos(msg)[1].rfind("Erro ao inserir fcaixa: ", 0), 0u) << textos(msg)[1];
    EXPECT_EQ(conta(geral->conexao, "select count(*) from estoque_sync"), 0);
    ASSERT_TRUE(gravabanco(QStringLiteral("alter table fcaixa drop constraint semtroca")));
    {
        Tftroca g;
        g.FormShow();
    }
    EXPECT_EQ(textos(msg).size(), 3u);
    EXPECT_EQ(conta(geral->conexao, "select count(*) from caixatroca"), 0);
    EXPECT_EQ(conta(geral->conexao, "select count(*) from fcaixa"), 1);
    EXPECT_EQ(conta(geral->conexao, "select count(distinct codproduto) from estoque_sync where "
                                    "origem='TROCA'"),
              muitos + 2);
}

TEST(QuedaTroca, ProcessoFilho)
{
    const QString corte = cortedopai(variavel);
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the crash test";
    Inicio inicio;
    criageral();
    dadosdasessao();
    const QString tipo = corte.section('#', 0, 0);
    // the marketplace's link unread for the whole run: the exchange keeps its queue in the mark
    std::optional<LeituraQueFalha> semfila;
    if (tipo == QLatin1String("semfila")) semfila.emplace(QStringLiteral("from plataformas where"));
    if (tipo == QLatin1String("perdida") || tipo == QLatin1String("longe"))
        paraperdendoaresposta(corte.section('#', 1), tipo == QLatin1String("longe"));
    else
        paranocorte(corte.section('#', 1), marca);
    trocacompleta();
    // not stopped on the way: the parent tells a cut the exchange never reaches
    std::printf("%s\n", inteira);
    std::fflush(stdout);
    esperanamarca(marca);
}

TEST(QuedaTroca, AnExchangeKilledAtAnyStatementIsRecordedOnceOrNotAtAll)
{
    struct Corte
    {
        const char *padrao;
        int vez;
        // "depois": once its transaction committed; "perdida": the exchange's commit answered
        // as lost first; "longe": so, and the server gone with the answer (back for the next
        // start); "recusada": the main database refusing the cash row (taking it at the next
        // start); "semfila": the marketplace's link unread (read at the next start)
        const char *tipo = "";
    };
    // the mark noted before anything, every statement of the exchange's transaction, right
    // after its commit, the till's part (the cash row, the marketplace rows, the mark's
    // removal) and after everything; then that part once the till finds an exchange whose
    // commit answer was lost, and once its marketplace queue could not be read
    const Corte cortes[] = {{"insert into caixatroca", 1},
                            {"insert into saidas", 1},
                            {"insert into saidas", 2},
                            {"insert into fec_saidas", 1},
                            {"insert into tipovend", 1},
                            {"update saidas", 1},
                            {"update saidas", 2},
                            {"insert into saldocli", 1},
                            {"update saidas", 3},
                            {"insert into saldocli", 2},
                            {"update fec_saidas", 1},
                            {"update fec_saidas", 1, "depois"},
                            {"INSERT INTO FCAIXA", 1},
                            {"insert into estoque_sync", 1},
                            {"insert into estoque_sync", 2},
                            {"delete from caixatroca", 1},
                            {"", 0},
                            {"INSERT INTO FCAIXA", 1, "perdida"},
                            {"insert into estoque_sync", 2, "perdida"},
                            {"delete from caixatroca", 1, "perdida"},
                            {"", 0, "perdida"},
                            {"update caixatroca", 1, "longe"},
                            {"", 0, "longe"},
                            {"update caixatroca", 1, "recusada"},
                            {"", 0, "recusada"},
                            {"INSERT INTO FCAIXA", 1, "semfila"},
                            {"update caixatroca", 1, "semfila"},
                            {"", 0, "semfila"}};
    for (bool servidor : {false, true}) {
        SCOPED_TRACE(servidor ? "server file" : "main database");
        QStringList antes, completa;
        {
            InstalacaoTeste inst;
            preparatroca(inst, servidor);
            integrador();
            Inicio inicio;
            antes = fototroca(servidor);
            trocacompleta();
            completa = fototroca(servidor);
            ASSERT_EQ(completa.filter("saldocli: ").size(), 2) << completa.join('\n').toStdString();
            ASSERT_EQ(completa.filter("fcaixa: ").size(), 1);
            ASSERT_EQ(completa.filter("estoque_sync: ").size(), 2);
            ASSERT_EQ(completa.filter("caixatroca: ").size(), 0);
        }
        for (const Corte &c : cortes) {
            const QString tipo = QString::fromLatin1(c.tipo);
            // the main database is where the exchange's own database lives
            if (tipo == QLatin1String("longe") && !servidor) continue;
            SCOPED_TRACE(std::string(c.padrao) + " #" + std::to_string(c.vez) + " " + c.tipo);
            InstalacaoTeste inst;
            preparatroca(inst, servidor);
            integrador();
            const bool recusada = tipo == QLatin1String("recusada");
            if (recusada) {
                ASSERT_TRUE(gravabanco(QStringLiteral("alter table fcaixa add constraint semtroca "
                                                      "check (historico not like 'TROCA%')")));
            }
            delete geral;
            geral = nullptr;
            QString valorcorte = QString::fromLatin1(c.padrao) + "|" + QString::number(c.vez);
            if (tipo == cortedepois) valorcorte += "|" + cortedepois;
            const bool perde = tipo == QLatin1String("perdida") || tipo == QLatin1String("longe");
            const bool semfila = tipo == QLatin1String("semfila");
            const ProcessoFilho filho =
                matanamarca(variavel, (perde || semfila ? tipo : QString()) + "#" + valorcorte,
                            QStringLiteral("QuedaTroca.ProcessoFilho"), marca);
            ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
            EXPECT_TRUE(filho.morto());
            // every cut is a statement the exchange runs
            EXPECT_EQ(filho.impresso.contains(inteira), c.vez == 0);
            const QString servidorfdb = inst.arquivo(QStringLiteral("servidor.fdb"));
            if (QFile::exists(servidorfdb + ".longe")) {
                ASSERT_TRUE(QFile::rename(servidorfdb + ".longe", servidorfdb));
            }
            criageral();
            dadosdasessao();
            Inicio inicio;
            if (recusada) {
                ASSERT_TRUE(
                    gravabanco(QStringLiteral("alter table fcaixa drop constraint semtroca")));
            }
            // the next start, once a commit the stop may have left under way has landed (within
            // that wait the mark holds the next exchange back, as a test above shows): the form
            // opens and finds what the stop left
            EXPECT_TRUE(
                gravabanco(QStringLiteral("update caixatroca set momento='2000-01-01 00:00:00'")))
                << ultimafalhagravacao().toStdString();
            {
                MensageiroRoteiro msg;
                Tftroca f;
                f.FormShow();
                EXPECT_EQ(textos(msg), std::vector<std::string>{});
            }
            const QStringList depois = fototroca(servidor);
            if (depois == antes) {
                // nothing of it anywhere: pressed again, it is recorded once
                trocacompleta();
                EXPECT_EQ(diferencas(completa, fototroca(servidor)), "");
            } else {
                EXPECT_EQ(diferencas(completa, depois), "");
            }
        }
    }
}
