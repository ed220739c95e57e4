// Finance and housekeeping kept by the store database itself: the note items' share of the
// note's discount, the customer statement, bank balances, the chart of accounts' totals, the
// rows that follow a row, and the stored questions.
#include "apoio.h"
#include "testsupport/instalacao.h"

#include <gtest/gtest.h>

// 10,00 off a note of 100,00 over items of 33,33, 33,33 and 33,34: each share cut to the cent
// (3,33) and the missing cent on the last item, so the items add up to the note.
TEST(Financeiro, TheNotesDiscountSharesAddUpToTheNoteAndAReturnKeepsItsOwn)
{
    InstalacaoTeste inst;
    for (int numero : {1, 2})
        for (const char *total : {"33.33", "33.33", "33.34"})
            grava(QStringLiteral("insert into prodnota(numero,totalitem,desconto) values(%1,%2,7)")
                      .arg(numero)
                      .arg(QLatin1String(total)));
    grava("insert into fec_nota(numero,subtotal,desconto) values(1,100,10)");
    EXPECT_EQ(linhas("select cast(desconto*100 as integer) from prodnota where numero=1 order by "
                     "codigo"),
              "333 | 333 | 334");
    grava("insert into fec_nota(numero,subtotal,desconto,notadedevolucao) values(2,100,10,'SIM')");
    EXPECT_EQ(inteiro("select count(*) from prodnota where numero=2 and desconto=7"), 3);
}

// Ten items of 0,05 with 0,49 off: each share cuts to 0,04 and no item can take the nine lost
// cents, so each takes what it still has: the items add up to 0,49, none past its total. A
// database whose trigger dropped those cents gets the new one from the repair run.
TEST(Financeiro, TheLostCentsOfADiscountGoOverTheItemsWhenNoneCanTakeThemAll)
{
    InstalacaoTeste inst;
    grava("CREATE OR ALTER TRIGGER cprodnota FOR fec_nota ACTIVE AFTER INSERT OR UPDATE "
          "POSITION 1 AS BEGIN UPDATE PRODNOTA SET DESCONTO = TRUNC(CAST(COALESCE(TOTALITEM, 0) "
          "* NEW.DESCONTO / NEW.SUBTOTAL AS NUMERIC(18,6)), 2) WHERE NUMERO = NEW.NUMERO; END");
    schema::Reparacao r;
    r.definedifusao({});
    const schema::Resultado res =
        r.executa({schema::lista(QStringLiteral("logicafinanceira"))}, schema::Reparacao::Passo::Reparo);
    EXPECT_TRUE(inesperadas(res).isEmpty()) << qPrintable(inesperadas(res).join('\n'));
    for (int i = 0; i < 10; ++i)
        grava("insert into prodnota(numero,totalitem) values(3,0.05)");
    grava("insert into fec_nota(numero,subtotal,desconto) values(3,0.50,0.49)");
    EXPECT_EQ(texto("select cast(sum(desconto)*100 as integer) from prodnota where numero=3"),
              "49");
    EXPECT_EQ(inteiro("select count(*) from prodnota where numero=3 and desconto>totalitem"), 0);
    // an item that can take them all still takes them alone
    grava("insert into prodnota(numero,totalitem) values(4,0.05)");
    grava("insert into prodnota(numero,totalitem) values(4,10)");
    grava("insert into fec_nota(numero,subtotal,desconto) values(4,10.05,1.01)");
    EXPECT_EQ(linhas("select cast(desconto*100 as integer) from prodnota where numero=4 order by "
                     "codigo"),
              "0 | 101");
}

// An instalment of 100,00 is a debit line; 50,00 paid on it with 2,00 of interest writes the
// interest as a debit and the payment as a partial credit; the balance runs line by line.
TEST(Financeiro, TheCustomerStatementFollowsInstalmentsAndPayments)
{
    InstalacaoTeste inst;
    grava("insert into receber(codigo,cliente,nro_documento,tipo_doc,situacao,dt_lancamento,"
          "vr_parcela,valor_a_receber) values(1,7,'123-1','CARNE','EM ABERTO','2025-03-01',100,"
          "100)");
    grava("insert into recparcial(codigo,valorrecebido,juros,dtrecebimento) "
          "values(1,50,2,'2025-03-10')");
    // the partial payment takes its number from its generator
    EXPECT_EQ(inteiro("select id from recparcial"),
              inteiro("select gen_id(GEN_ID_recparcial,0) from rdb$database"));
    EXPECT_GT(inteiro("select id from recparcial"), 0);
    grava("execute procedure consertaextcliente(7)");
    EXPECT_EQ(linhas("select historico, cast(vrdebito*100 as integer), cast(vrcredito*100 as "
                     "integer), cast(saldo*100 as integer) from extcliente order by registro"),
              "DEBITOCARNE Nr. 123-1 10000 0 -10000 | LANCTO JUROS/MULTA N.DOC: 123-1 200 0 -10200 "
              "| CREDITO RECEBIMENTO PARCIAL N.DOC: 123-1 0 5000 -5200");
    // the instalment's line follows it while nothing was paid on it (the payments' lines stay),
    // and all go with it
    grava("update receber set vr_parcela=120 where codigo=1");
    EXPECT_EQ(linhas("select cast(vrdebito as integer) from extcliente order by registro"),
              "120 | 2 | 0");
    grava("delete from receber where codigo=1");
    EXPECT_EQ(inteiro("select count(*) from extcliente"), 0);

    // a customer credit is a line of its own, a negative one a debit
    grava("insert into saldocli(codigo,cliente,data,historico,valor) "
          "values(1,7,'2025-03-11','TROCO',-5)");
    EXPECT_EQ(texto("select historico||' '||cast(vrdebito as integer) from extcliente where "
                    "codigosaldocliente=1"),
              "TROCO 5");
    // deleting it takes its line and the payment methods it was taken in
    grava("insert into saldocliformas(codigo,codtipo,valorpago) values(1,1,5)");
    grava("insert into saldocliformas(codigo,codtipo,valorpago) values(2,1,8)");
    grava("delete from saldocli where codigo=1");
    EXPECT_EQ(inteiro("select count(*) from extcliente"), 0);
    EXPECT_EQ(linhas("select codigo from saldocliformas"), "2");
}

// Entries of one bank, each opening with the last one's balance; an entry dated before the
// others recomputes every later one and the bank's balance, to the cent of a million.
TEST(Financeiro, BankBalancesFollowTheirEntries)
{
    InstalacaoTeste inst;
    grava("insert into bancos(codigo,banco,nome,saldo) values(1,1,'CAIXA',0)");
    grava("insert into lanbanco(codigo,banco,dt_lancamento,debito_credito,valor) "
          "values(1,1,'2025-03-10','CREDITO',1234567.89)");
    grava("insert into lanbanco(codigo,banco,dt_lancamento,debito_credito,valor) "
          "values(2,1,'2025-03-11','DEBITO',30)");
    EXPECT_EQ(linhas("select codigo, cast(saldo_anterior*100 as bigint), cast(saldo_atual*100 as "
                     "bigint) from lanbanco order by codigo"),
              "1 0 123456789 | 2 123456789 123453789");
    grava("insert into lanbanco(codigo,banco,dt_lancamento,debito_credito,valor) "
          "values(3,1,'2025-03-01','CREDITO',100)");
    EXPECT_EQ(linhas("select codigo, cast(saldo_anterior*100 as bigint), cast(saldo_atual*100 as "
                     "bigint) from lanbanco order by dt_lancamento"),
              "3 0 10000 | 1 10000 123466789 | 2 123466789 123463789");
    EXPECT_EQ(texto("select cast(saldo*100 as bigint) from bancos"), "123463789");
    grava("delete from lanbanco where codigo=2");
    EXPECT_EQ(texto("select cast(saldo*100 as bigint) from bancos"), "123466789");

    // the only entry of a bank deleted: no entry is left to carry a balance, and the bank keeps
    // none rather than the deleted entry's
    grava("insert into bancos(codigo,banco,nome,saldo) values(2,1,'BANCO',0)");
    grava("insert into lanbanco(codigo,banco,dt_lancamento,debito_credito,valor) "
          "values(4,2,'2025-03-10','CREDITO',50)");
    EXPECT_EQ(texto("select cast(saldo as integer) from bancos where codigo=2"), "50");
    grava("delete from lanbanco where codigo=4");
    EXPECT_EQ(texto("select coalesce(cast(saldo as varchar(20)),'-') from bancos where codigo=2"),
              "-");
}

// A synthetic account totals every account under it: "1.1.0.000" takes 1.1.1.001 and
// 1.1.2.001, not 1.2.1.001; an account of its own only itself. The cost centres of the same
// positions total alike, all stores with store 0, and of operating expenses or not when asked.
TEST(Financeiro, TheChartOfAccountsTotalsAPeriodOfAStore)
{
    InstalacaoTeste inst;
    grava("insert into ccusto(codigo,sequencia,despesa_operacional) values(1,'1.1.1.001','SIM')");
    grava("insert into ccusto(codigo,sequencia,despesa_operacional) values(2,'1.1.2.001','NAO')");
    grava("insert into ccusto(codigo,sequencia,despesa_operacional) values(3,'1.2.1.001','SIM')");
    const char *const lancamentos[][4] = {{"1.1.1.001", "10", "1", "2025-03-05"},
                                          {"1.1.2.001", "20", "1", "2025-03-05"},
                                          {"1.2.1.001", "40", "1", "2025-03-05"},
                                          {"1.1.1.001", "80", "2", "2025-03-05"},
                                          {"1.1.1.001", "160", "1", "2025-04-01"}};
    int codigo = 0;
    for (const auto &l : lancamentos)
        grava(QStringLiteral("insert into lanbanco(codigo,banco,dt_lancamento,debito_credito,"
                             "valor,codloja,planoconta,ccusto) values(%1,9,'%5','CREDITO',%2,%3,"
                             "(select codigo from planoc where sequencia='%4'),"
                             "(select codigo from ccusto where sequencia='%4'))")
                  .arg(++codigo)
                  .arg(QLatin1String(l[1]), QLatin1String(l[2]), QLatin1String(l[0]),
                       QLatin1String(l[3])));
    // each total of March: the procedure, then its store, position and choice
    const std::pair<const char *, int> casos[] = {
        {"consultaplanocontas(1,'%1','%2','1.1.0.000','S')", 30},
        {"consultaplanocontas(2,'%1','%2','1.1.0.000','s')", 80},
        {"consultaplanocontas(1,'%1','%2','1.0.0.000','S')", 70},
        {"consultaplanocontas(1,'%1','%2','1.1.1.001','A')", 10},
        {"consultaplanocontas(1,'%1','%2','0.0.0.000','S')", 0},
        {"consultacentrocusto(1,'%1','%2','1.1.0.000','')", 30},
        {"consultacentrocusto(0,'%1','%2','1.1.0.000','')", 110},
        {"consultacentrocusto(1,'%1','%2','1.0.0.000','SIM')", 50},
        {"consultacentrocusto(0,'%1','%2','0.0.0.000','')", 150},
    };
    for (const auto &[procedimento, total] : casos) {
        const QString sql = QString::fromLatin1(procedimento).arg("2025-03-01", "2025-03-31");
        EXPECT_EQ(inteiro("select cast(valor as integer) from " + sql), total) << qPrintable(sql);
    }
}

TEST(Financeiro, RowsThatBelongToARowFollowIt)
{
    InstalacaoTeste inst;
    // a new tax function has a row for every state
    grava("insert into funcoes(codigo,descricao) values(1,'ST')");
    EXPECT_EQ(inteiro("select count(*) from funcestados where codfuncao=1"), 28);
    // a user's settings row without code nor user: both the same new number
    grava("insert into param(senha) values('X')");
    const int codigo = inteiro("select codigo from param");
    EXPECT_GT(codigo, 0);
    EXPECT_EQ(texto("select codigo||'='||usuario from param"),
              std::to_string(codigo) + "=" + std::to_string(codigo));
    // one given its code keeps the user name it was given, even an empty one
    grava("insert into param(codigo,usuario,senha) values(60,'','Y')");
    EXPECT_EQ(texto("select '['||usuario||']' from param where codigo=60"), "[]");
    // a pre-sale takes its items and payments with it
    grava("insert into fecorca(numero) values(5)");
    grava("insert into orcamento(numero,nitem) values(5,1)");
    grava("insert into tipovorc(numero) values(5)");
    grava("delete from fecorca where numero=5");
    EXPECT_EQ(inteiro("select (select count(*) from orcamento)+(select count(*) from tipovorc) "
                      "from rdb$database"),
              0);
    // a register total received again replaces the stored one
    for (const char *total : {"10", "12"})
        grava(QStringLiteral("insert into movecfparcial(nserie,dtmovimento,numcrz,indice,tipo,"
                             "aliquota,total) values('A','2025-03-01','1','01','T',18,%1)")
                  .arg(QLatin1String(total)));
    EXPECT_EQ(texto("select list(cast(total as integer)) from movecfparcial"), "12");
    // so does a message of the maker received again
    for (const char *titulo : {"AVISO", "AVISO NOVO"})
        grava(QStringLiteral("insert into mensagemdosistema(cnpj,codigo,titulo) "
                             "values('11.222.333/0001-81',3,'%1')")
                  .arg(QLatin1String(titulo)));
    EXPECT_EQ(texto("select list(titulo) from mensagemdosistema"), "AVISO NOVO");
    // a station removed takes the commands queued for it
    grava("insert into maquinas(nserie,nomecomputador,codloja) values('S1','CAIXA1',1)");
    for (const char *estacao : {"'S1','CAIXA1'", "'S2','CAIXA2'"})
        grava(QStringLiteral("insert into regpdv(numero,nserie,nomecomputador,comandos) "
                             "values(gen_id(gen_regpdv_id,1),%1,'select 1')")
                  .arg(QLatin1String(estacao)));
    grava("delete from maquinas where nserie='S1'");
    EXPECT_EQ(texto("select list(nomecomputador) from regpdv"), "CAIXA2");
}

TEST(Financeiro, StoredQuestionsAnswer)
{
    InstalacaoTeste inst;
    EXPECT_EQ(texto("select retorno from somentenumeros('11.222.333/0001-81')"), "11222333000181");
    EXPECT_EQ(texto("select retorno from somentenumeros(null)"), "");
    EXPECT_EQ(inteiro("select dia from ultimo_dia_mes('2024-02-10')"), 29);
    EXPECT_EQ(inteiro("select dia from ultimo_dia_mes('2024-12-31')"), 31);
    grava("insert into saidas(numero,codigo_produto,quantidade,datavenda,codloja,cliente) "
          "values(1,'7',2,'2024-02-29',1,3)");
    grava("insert into saidas(numero,codigo_produto,quantidade,datavenda,codloja) "
          "values(2,'7',5,'2024-03-01',1)");
    EXPECT_EQ(inteiro("select cast(tquantidade as integer) from consultaentradasesaidas(1,1,7,2,"
                      "2024)"),
              2);
    EXPECT_EQ(texto("select tdata from consultaultimadatavenda(7,3)"), "2024-02-29");
    grava("insert into reserva(codigoproduto,quantidade,codloja) values(7,3,1)");
    grava("insert into reserva(codigoproduto,quantidade,codloja) values(7,4,2)");
    EXPECT_EQ(texto("select cast(quantidade as integer)||' '||cast(qtreservaoutras as integer) "
                    "from consultareserva(1,7)"),
              "3 4");
    grava("insert into inventario(codigoproduto,codloja,data,saldo) values(7,1,'2025-01-10',6)");
    EXPECT_EQ(inteiro("select cast(tsaldo as integer) from consultainventario(7,1,'2025-02-01')"),
              6);
}
