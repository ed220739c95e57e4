// The reads the till makes every day, or every few seconds, find the day's rows (or the few
// that matter) through an index, never by reading every row the database has kept: on a
// store's fifth year they cost what they cost on its first day (the figures: docs/benchmarks.md,
// desempenhohistorico). Firebird's plans, which its optimizer makes alike on tables of any size;
// on MySQL, whose plans follow the rows, those that hold at any size (a row found by its key).
#include "configuracao.h"
#include "core/dataset.h"
#include "core/filas.h"
#include "core/flags.h"
#include "core/gravacao.h"
#include "core/modal.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "core/widgets/evdateedit.h"
#include "fiscal/nfce/formularioemissao.h"
#include "stock/troca.h"
#include "testsupport/instalacao.h"
#include "testsupport/planos.h"
#include "testsupport/roteiro.h"
#include "tillfunctions/u_relv18.h"
#include "vendasanteriores.h"

#include <QComboBox>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>

namespace {

// The statements the cash closing of today sends, by either date of its sales.
QStringList fechamento(bool datadavenda)
{
    Trelv18 r;
    r.tiporelatorio->setCurrentIndex(1);
    r.tdata1->setDate(geral->datahoje);
    r.tdata2->setDate(geral->datahoje);
    r.filtro->setCurrentText(datadavenda ? QStringLiteral("DATA DA VENDA")
                                         : QStringLiteral("DATA DO CAIXA"));
    return instrucoesde([&r] { r.imprimeClick(); });
}

// Each read of a table of the period in the plan, and whether an index of the period serves it:
// a sale by its date (either one), a payment line by its sale, a cash movement or a pre-sale's
// payment by its day.
QStringList lidasinteiras(const QString &plano)
{
    static const std::map<QString, QStringList> porperiodo = {
        {"FEC_SAIDAS", {"FEC_SAIDAS_IDX3", "FEC_SAIDAS_DATACAIXAIDX1"}},
        {"TIPOVEND", {"TIPOVEND_IDX1"}},
        {"FCAIXA", {"FCAIXA_IDX1"}},
        {"TIPOVORC", {"TIPOVORC_IDX2"}},
    };
    static const QRegularExpression leitura(
        R"(\b(FEC_SAIDAS|TIPOVEND|FCAIXA|TIPOVORC) (NATURAL|(?:ORDER \w+ )?INDEX \(([^)]*)\)|ORDER \w+))");
    QStringList inteiras;
    for (auto it = leitura.globalMatch(plano); it.hasNext();) {
        const auto m = it.next();
        const QStringList indices = m.captured(3).split(QStringLiteral(", "));
        bool serve = false;
        for (const QString &i : porperiodo.at(m.captured(1)))
            serve = serve || indices.contains(i);
        if (!serve) inteiras << m.captured(0);
    }
    return inteiras;
}

} // namespace

TEST(LeiturasDiarias, FindTheDaysRowsThroughAnIndex)
{
    InstalacaoTeste inst;
    MensageiroConsole console;
    for (const char *sql : {"insert into param(codigo,usuario,acesso61) values(1,'G','True')",
                            "insert into param2(codigo,usuario) values(1,'G')",
                            "insert into param3(codigo,usuario) values(1,'G')"})
        ASSERT_TRUE(gravabanco(QString::fromLatin1(sql))) << qPrintable(ultimafalhagravacao());
    geral->usua = QStringLiteral("G");
    geral->datahoje = QDate::currentDate();
    geral->clientparam.open(QStringLiteral("select * from param"));
    geral->clientparam2.open(QStringLiteral("select * from param2"));
    geral->clientparam3.open(QStringLiteral("select * from param3"));
    definerespostamodal([](QDialog &) { return 1; });
    // a few days of sales, each with two payment lines, the drawer's movements and a pre-sale's
    // payment, so that the engine weighs tables that hold rows
    ASSERT_TRUE(gravabanco(QStringLiteral(
        "execute block as declare variable i integer = 0; declare variable d date; begin "
        "while (i < 600) do begin d = current_date - mod(i, 6); "
        "insert into fec_saidas(numero,data,hora,datacaixa,totalpagar,troco,flagvenda,"
        "sinctrafego,gravounoservidor,codloja) values(:i + 1,:d,'10:00:00',:d,10,1,0,'SIM',"
        "'SIM',1); "
        "insert into fec_nota(numero,data,situacaonfe,codloja) values(:i + 1,:d,'NFe Aceita',1); "
        "insert into tipovend(numero,codtipo,nometipo,valorpago,flagvenda,codloja) "
        "values(:i + 1,1,'DINHEIRO',5,0,1); "
        "insert into tipovend(numero,codtipo,nometipo,valorpago,flagvenda,codloja) "
        "values(:i + 1,2,'CARTAO',5,0,1); "
        "if (mod(i, 20) = 0) then begin "
        "insert into fcaixa(data,hora,operador,formapagto,coleta,codloja) "
        "values(:d,'18:00:00','G',1,10,1); "
        "insert into tipovorc(numero,codtipo,valorpago,data,codloja) values(:i,1,5,:d,1); end "
        "i = i + 1; end end")))
        << qPrintable(ultimafalhagravacao());

    // the list of past notes from the top of its index, the monitor's and the login's counts
    // by the index of their mark
    const struct
    {
        const char *leitura;
        QString sql, plano;
    } lidas[] = {
        {"Ctrl P", consultavendasanteriores(false).inicial,
         QStringLiteral("FEC_NOTA ORDER FEC_NOTA_IDXULTIMAS")},
        {"monitor", "select count(*) from fec_saidas where " + vendasalevar(),
         QStringLiteral("FEC_SAIDAS INDEX (FEC_SAIDAS_IDXSERVIDOR")},
        {"login", sqlnotascomerro(), QStringLiteral("FEC_NOTA INDEX (FEC_NOTA_IDXSITUACAONFE)")},
        // each item's product by the catalogue's key, not the whole catalogue for each item
        {"exchange",
         troca::montapesquisa(QStringLiteral("data"),
                              geral->datahoje.toString(QStringLiteral("dd/MM/yyyy")), false, true)
             .sql,
         QStringLiteral("PRODUTOS INDEX (")},
    };
    for (const auto &l : lidas)
        EXPECT_TRUE(planodaconsulta(l.sql).contains(l.plano))
            << l.leitura << ": " << qPrintable(planodaconsulta(l.sql));

    // the closing reads the period's sales, their payment lines and the period's movements
    for (const bool datadavenda : {false, true}) {
        const QStringList instrucoes = fechamento(datadavenda);
        EXPECT_GT(instrucoes.size(), 5);
        for (const QString &sql : instrucoes) {
            const QString plano = planodaconsulta(sql);
            EXPECT_TRUE(lidasinteiras(plano).isEmpty())
                << (datadavenda ? "by the sale date: " : "by the cash date: ") << qPrintable(sql)
                << "\n -> " << qPrintable(plano);
        }
    }
    definerespostamodal({});
}

// On a MySQL main database the sale's own statements find the sale by its number's key, not by
// reading every sale kept, and the exchange's search each item's product by the catalogue's key;
// and Ctrl P's list ends at the last 300 notes, as on Firebird.
TEST(LeiturasDiarias, OnMySqlTheSaleIsFoundByItsKeyAndCtrlPEndsAtTheLast300)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "sem servidor MySQL";
    InstalacaoTeste inst;
    const BancoMysqlTeste banco(QStringLiteral("leiturasdiarias"));
    MensageiroConsole console;
    ServidorMysql::doAmbiente().apontaprincipal(banco.nome, QStringLiteral("latin1"));
    const QString dia = quoted(databanco(geral->datahoje));
    for (const QString &sql :
         {"insert into fec_saidas(numero,data,hora,datacaixa,sinctrafego,gravounoservidor,"
          "codloja) select seq," +
              dia + ",'10:00:00'," + dia + ",'SIM','SIM',1 from seq_1_to_305",
          "insert into fec_nota(numero,data,situacaonfe,codloja) select seq," + dia +
              ",'NFe Aceita',1 from seq_1_to_305",
          QStringLiteral("analyze table fec_saidas, fec_nota")})
        ASSERT_TRUE(gravabanco(sql)) << qPrintable(ultimafalhagravacao());

    Dataset lista(&geral->conexao);
    abretraduzido(lista, consultavendasanteriores(true).inicial);
    lista.fetchAll();
    QList<int> numeros;
    for (lista.first(); !lista.eof(); lista.next())
        numeros << lista.fieldByName("numero").asInteger();
    ASSERT_FALSE(numeros.isEmpty());
    EXPECT_EQ(numeros.size(), 300);
    EXPECT_EQ(numeros.first(), 305);
    EXPECT_EQ(numeros.last(), 6);

    // the emission form's close and the till closed over the sale (with its stock marker)
    geral->semtrafego = true;
    const QStringList instrucoes = instrucoesde([] {
        EXPECT_TRUE(encerraemissao(300));
        EXPECT_TRUE(fechacaixasobrevenda(300));
    });
    geral->semtrafego = false;
    static const QRegularExpression inteira(QStringLiteral(R"(^(fec_saidas|fec_nota) ALL\b)"),
                                            QRegularExpression::MultilineOption |
                                                QRegularExpression::CaseInsensitiveOption);
    int davenda = 0;
    for (QString sql : instrucoes) {
        if (!sql.contains(QLatin1String("fec_saidas")) && !sql.contains(QLatin1String("fec_nota")))
            continue;
        ++davenda;
        while (sql.endsWith(u';'))
            sql.chop(1);
        const QString plano = planodaconsulta(sql);
        EXPECT_FALSE(inteira.match(plano).hasMatch())
            << qPrintable(sql) << "\n -> " << qPrintable(plano);
    }
    EXPECT_GE(davenda, 2);

    // the exchange's search finds an item's product by the catalogue's key, its code as text
    for (const char *sql : {"insert into produtos(codigo,descricao,unidade) values('7','P','UN')",
                            "insert into saidas(numero,nitem,codigo_produto,codigoprincipal,"
                            "quantidade) values(300,1,'7',7,1)"})
        ASSERT_TRUE(gravabanco(QString::fromLatin1(sql))) << qPrintable(ultimafalhagravacao());
    Dataset achadas(&geral->conexao);
    abretraduzido(achadas, troca::montapesquisa(QStringLiteral("codigo produto"),
                                                QStringLiteral("7"), true, true)
                               .sql);
    ASSERT_EQ(achadas.recordCount(), 1);
    EXPECT_EQ(achadas.fieldByName("numero").asInteger(), 300);
    const QString plano = planodaconsulta(
        troca::montapesquisa(QStringLiteral("data"),
                             geral->datahoje.toString(QStringLiteral("dd/MM/yyyy")), true, true)
            .sql);
    EXPECT_TRUE(plano.contains(QRegularExpression(QStringLiteral(R"(^produtos eq_ref key=PRIMARY)"),
                                                  QRegularExpression::MultilineOption |
                                                      QRegularExpression::CaseInsensitiveOption)))
        << qPrintable(plano);
}
