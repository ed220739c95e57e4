// The customer's account at the till: instalment plans, the plan dialog writing its receivables
// all or none, the settlement screen on a server database (a second Firebird file) with its
// guarded settlements, two stations, the join, the receipts, the customer statement and its
// printers.
#include "contasreceber.h"
#include "core/dataset.h"
#include "core/flags.h"
#include "core/gravacao.h"
#include "core/layout.h"
#include "core/modal.h"
#include "core/sqltext.h"
#include "core/u_valida.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "core/upega.h"
#include "core/widgets/evnumedit.h"
#include "testsupport/consultas.h"
#include "testsupport/instalacao.h"
#include "testsupport/perifericostef.h"
#include "testsupport/processofilho.h"
#include "testsupport/roteiro.h"
#include "testsupport/senhavalida.h"
#include "testsupport/textoqt.h"
#include "u_recpdv.h"
#include "ubaixarecpdv.h"
#include "ucrcliente.h"
#include "vendainterrompida.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <span>
#include <tuple>

namespace {

// Converts Qt text to UTF-8 std::string, which makes failures readable and lets accented messages
// be compared with the literals of this file.
std::string s(const QString &t)
{
    return t.toStdString();
}

// Reads one column of the flags through leflag, which fills the variable it is given. The blanks
// around the value are cut so that comparisons look at the value alone.
QString flag(const QString &coluna)
{
    QString v;
    leflag(coluna, v);
    return v.trimmed();
}

// ---- plans ----

struct CasoPlano
{
    const char *nome;
    // The four numbers are the count of instalments, the days between them, the days until the
    // first, and a fixed day of the month where 0 means none. So {1, 0, 15, 0} on 10/03 falls due
    // on 25/03.
    FormaParcelas forma;
    QDate hoje;
    const char *valor;
    // Dates and amounts are compared as the text of the grid, including details such as
    // "5/05/2025", where the day after the first instalment has no leading zero.
    QStringList vencimentos;
    QStringList valores;
};

TEST(PlanoParcelas, DueDatesAndAmountsOfEachKindOfMethod)
{
    // A division that does not come out even leaves its cents to the last instalment: 100 in three
    // is 33,33, 33,33 and 33,34. A fixed day of 31 falls back to the month's last day, so April
    // gives 30 and May returns to 31.
    const CasoPlano casos[] = {
        {"offset and interval",
         {3, 30, 30, 0},
         QDate(2025, 3, 10),
         "100",
         {"09/04/2025", "09/05/2025", "08/06/2025"},
         {"33,33", "33,33", "33,34"}},
        {"no offset: the first on the day, then 60 and 90",
         {3, 30, 0, 0},
         QDate(2025, 3, 10),
         "100",
         {"10/03/2025", "09/05/2025", "08/06/2025"},
         {"33,33", "33,33", "33,34"}},
        {"fixed day 10 with offset",
         {3, 30, 30, 10},
         QDate(2025, 12, 20),
         "90",
         {"10/01/2026", "10/02/2026", "10/03/2026"},
         {"30,00", "30,00", "30,00"}},
        {"fixed day 5, gone in the sale's month: the next month's",
         {3, 30, 0, 5},
         QDate(2025, 3, 20),
         "10",
         {"05/04/2025", "5/05/2025", "5/06/2025"},
         {"3,33", "3,33", "3,34"}},
        {"fixed day 10 on a sale of the 20th of December: January's",
         {2, 30, 0, 10},
         QDate(2025, 12, 20),
         "100",
         {"10/01/2026", "10/02/2026"},
         {"50,00", "50,00"}},
        {"the fixed day is the sale's: due that day",
         {2, 30, 0, 20},
         QDate(2026, 5, 20),
         "100",
         {"20/05/2026", "20/06/2026"},
         {"50,00", "50,00"}},
        {"fixed day 31 past a month's end",
         {3, 30, 0, 31},
         QDate(2025, 3, 20),
         "1234.56",
         {"31/03/2025", "30/04/2025", "31/05/2025"},
         {"411,52", "411,52", "411,52"}},
        {"one instalment", {1, 0, 15, 0}, QDate(2025, 3, 10), "2000", {"25/03/2025"}, {"2.000,00"}},
    };
    for (const CasoPlano &c : casos) {
        SCOPED_TRACE(c.nome);
        const QList<ParcelaPlano> plano =
            planoparcelas(Money::fromText(QString::fromLatin1(c.valor)), c.forma, c.hoje);
        QStringList vencimentos, valores;
        // The instalments are added up again from their text and must give the amount of the sale,
        // so no cent may be lost or gained in the division.
        Money soma;
        for (const ParcelaPlano &p : plano) {
            vencimentos << p.vencto;
            valores << p.valor;
            // The amounts carry thousands points, as "2.000,00" does, so they are read back with
            // the grid's own reader.
            soma += valordagrade(p.valor);
        }
        EXPECT_EQ(vencimentos, c.vencimentos);
        EXPECT_EQ(valores, c.valores);
        EXPECT_EQ(soma, Money::fromText(QString::fromLatin1(c.valor)));
    }
    // A plan has at most 100 instalments. One more gives an empty plan and not a shortened one,
    // and the line below holds the limit itself as still valid.
    EXPECT_TRUE(
        planoparcelas(Money::fromUnits(100), {101, 30, 30, 0}, QDate(2025, 3, 10)).isEmpty());
    EXPECT_EQ(planoparcelas(Money::fromUnits(100), {100, 1, 1, 0}, QDate(2025, 3, 10)).size(), 100);
    EXPECT_EQ(valordagrade("1.234,56"), Money::fromText("1234.56"));
}

// ---- receipts and the statement's fine ----

TEST(Recibos, PaidSumsPerWholeCodeAndEachReceiptOnceInTheTotal)
{
    const QDate d(2025, 3, 10);
    // Builds a receipt line of a title of 100. Only the code and the amount paid vary, so the sums
    // below depend on nothing else.
    auto recibo = [&](int codigo, const char *valor) {
        LinhaRecibo r;
        r.codigo = codigo;
        r.lancamento = r.vencimento = d;
        r.parcela = Money::fromUnits(100);
        r.valor = Money::fromText(QString::fromLatin1(valor));
        r.formadepagamento = QStringLiteral("1 - DINHEIRO");
        return r;
    };
    // Passed by reference and filled while the lines are made; the count of receipts is read from
    // it further down.
    TotaisRecibo totais;
    const QStringList l =
        linhasrecibo({recibo(1001, "30"), recibo(1001, "20"), recibo(2001, "100")}, true, totais);
    QStringList pagos, restantes;
    for (const QString &x : l) {
        // The label is 20 characters long, so what is left is the amount alone.
        if (x.startsWith("(-) Valor pago....: ")) pagos << x.mid(20);
        if (x.startsWith("(=) Valor restante: ")) restantes << x.mid(20);
    }
    // titles ending alike keep their own sums
    EXPECT_EQ(pagos, QStringList({"30,00", "50,00", "100,00"}));
    // Title 1001 goes from 100 to 70 and then to 50, since its second receipt counts the 30 before
    // it. Title 2001 starts from its own 100 and ends at zero.
    EXPECT_EQ(restantes, QStringList({"70,00", "50,00", "0,00"}));
    // 30, 20 and 100 make 150. Adding the running sums shown on the lines would give 180, with the
    // first receipt counted twice.
    EXPECT_TRUE(l.contains("Total Pago........: " + QStringLiteral("   R$ 150,00")))
        << s(l.join('\n'));
    EXPECT_TRUE(l.contains(QStringLiteral("30,00  recebido em: 1 - DINHEIRO")));
    EXPECT_EQ(totais.quantidade, 3);

    // the open titles' print shows the partial payments made, and no total paid
    LinhaRecibo aberto = recibo(7, "53");
    // A partial payment already taken off: 53 is still owed and 50 has been paid.
    aberto.vrpagoparcial = Money::fromUnits(50);
    // For the open titles the caller supplies the totals, here one title of 53, where the receipts
    // above had them filled in.
    TotaisRecibo t2{1, Money::fromUnits(53), {}, {}, {}};
    const QStringList a = linhasrecibo({aberto}, false, t2);
    EXPECT_TRUE(a.contains(QStringLiteral("(-) Valor pago....: 50,00"))) << s(a.join('\n'));
    EXPECT_FALSE(a.join('\n').contains("Total Pago"));
}

TEST(CalMulta, DaysFromTheReferenceLessHolidaysAndAWeekendDueDate)
{
    const Money cem = Money::fromUnits(100), dois = Money::fromUnits(2), tres = Money::fromUnits(3);
    const QDate sabado(2025, 3, 8);
    // The arguments are the amount, the due date, the reference date, the holidays between, the
    // fine in percent and the interest in percent a month. From Saturday the 8th to the 16th are 8
    // days; the weekend of the due date takes 2 and leaves 6. At 3 % over 30 days each costs 0,10,
    // so 0,60.
    MultaJuros r = calmulta(cem, sabado, sabado.addDays(8), 0, dois, tres);
    // The fine is 2 % of 100 charged once; unlike the interest it does not grow with the days.
    EXPECT_EQ(r.multa, dois);
    EXPECT_EQ(r.juros, Money::fromText("0.6"));
    // a holiday between takes a day
    r = calmulta(cem, sabado, sabado.addDays(8), 1, dois, tres);
    EXPECT_EQ(r.juros, Money::fromText("0.5"));
    // due on Saturday, the business date Monday: nothing
    r = calmulta(cem, sabado, sabado.addDays(2), 0, dois, tres);
    EXPECT_EQ(r.multa, Money());
    EXPECT_EQ(r.juros, Money());
    // not late
    r = calmulta(cem, sabado.addDays(3), sabado.addDays(3), 0, dois, tres);
    // A reference date equal to the due date counts as paid on time.
    EXPECT_EQ(r.multa, Money());
}

// ---- the database ----

// The main database of the till (its traffic database beside it) and, as its server, a second
// Firebird file named by pdv.ini; customer 5 and store 1 (fine 2 %, interest 3 % a month) on
// both, the receipts on a PDF printer. `inst` is the installation folder (DUVELA_DIR).
void preparaservidor(const InstalacaoTeste &inst)
{
    // The server's file lies in the installation folder, so it goes away with that folder. The
    // tests that simulate a server out of reach delete it by this path.
    const QString servidor = inst.arquivo(QStringLiteral("servidor.fdb"));
    // An ASSERT leaves only this function, not the test that called it, so a caller has to look
    // for a fatal failure if it must stop as well.
    ASSERT_TRUE(QFile::copy(InstalacaoTeste::modelo(QStringLiteral("s.fdb")), servidor));
    // QFile::copy carries the permissions of the source over. Setting them here makes the copy
    // writable whatever the template's are, which the inserts that follow need.
    QFile::setPermissions(servidor, QFile::ReadOwner | QFile::WriteOwner);
    // The first line names the server's database. Removing this file later gives the setting where
    // one database is both the till's and the server's.
    inst.escreve(QStringLiteral("pdv.ini"), servidor + "\r\n");
    // The station's serial. It is the value the tests look for in the cash entries, and the one by
    // which a till's entries are copied back from the server.
    inst.escreve(QStringLiteral("estacao.ini"), "[ESTACAO]\r\nserialvolume=AAAA1111\r\n");
    // "Recibo" is the printer name that the PARAM2 row below gives for the receipts, so the two
    // have to stay the same.
    inst.escreve(QStringLiteral("portas.ini"), "[PDF]\r\nRecibo=c:\\duvela\\recibo.pdf\r\n");
}

// The shared data module of this process on that installation.
void entra()
{
    // Created only when missing, since the module outlives a single test. The crash tests delete
    // it and set the pointer to null, which makes the next call build it anew.
    if (!geral) criageral();
    geral->linhapdv = true;
    // A connection left from an earlier test would still be on that test's server; dropped here,
    // it has to be made again from the present installation.
    geral->pdv.desconecta();
    geral->codigogeraldaloja = 1;
    geral->usua = QStringLiteral("TESTE");
    // The business date of the till. Lateness is counted from it, and several tests move it after
    // this call.
    geral->datahoje = QDate::currentDate();
    geral->clientlojas.open(QStringLiteral("select * from lojas where codigo=1"));
    geral->clientparam2.open(QStringLiteral("select * from PARAM2"));
}

// On the main database and the server's, or on the one database both connections name.
void dados(bool doisbancos = true)
{
    // The writers are plain function pointers, so the same statements run on each database. When
    // both connections name one database the server's writer is left out and the rows go in once.
    QList<ResultadoGravacao (*)(const QString &)> escritores{&gravabanco};
    if (doisbancos) escritores << &gravaservidor;
    for (auto *grava : escritores) {
        // Deletes come first so that the rows can be inserted again under fixed codes. Customer 6
        // is barred from the till by desativafc, seller 3 is a manager and seller 6 a cashier; the
        // authorisation and refusal tests rest on these roles.
        for (const QString &sql :
             {QStringLiteral("delete from clientes"), QStringLiteral("delete from lojas"),
              QStringLiteral("delete from receber"), QStringLiteral("delete from vendedor"),
              QStringLiteral("delete from PARAM2"),
              // the titles of the tests take the low codes (MySQL numbers past them by itself)
              QStringLiteral("set generator GEN_RECEBER_ID to 100 -- firebird"),
              QStringLiteral("insert into PARAM2(codigo,usuario,impressoranfce) values(1,"
                             "'TESTE','Recibo')"),
              QStringLiteral("insert into clientes(codigo,nome,cpf,enderecor,numeror) "
                             "values(5,'CLIENTE CINCO','529.982.247-25','RUA A','7')"),
              QStringLiteral("insert into clientes(codigo,nome,desativafc) values(6,"
                             "'CLIENTE BLOQUEADO','SIM')"),
              QStringLiteral("insert into lojas(codigo,nome,cidade,fone,multa,juros) "
                             "values(1,'LOJA DEMO','CURITIBA','4133334444',2,3)"),
              QStringLiteral("insert into vendedor(codigo,nome,titulo,senha) values(3,"
                             "'CAIO','GERENTE','3')"),
              QStringLiteral("insert into vendedor(codigo,nome,titulo,senha) values(6,"
                             "'FABI','CAIXA','6')")}) {
            // The trailing comment marks a statement that MySQL does not know. The connection
            // asked is the one the current writer uses, because the two databases need not speak
            // the same dialect.
            if (sql.endsWith(QLatin1String("-- firebird")) &&
                (grava == &gravabanco ? geral->conexao : geral->pdv).ehMySql())
                continue;
            // On a failure the statement and the database's own message are both shown, since one
            // loop runs every statement.
            ASSERT_TRUE((*grava)(sql)) << s(sql) << s(ultimafalhagravacao());
        }
    }
}

// The server's date `dias` days back, in its dialect.
QString diasatras(int dias)
{
    // The connection is made first because the next line asks it for its dialect.
    geral->pdv.conecta();
    // Returns SQL text and not a date: 10 gives "current_date-10" on Firebird, worked out by the
    // server's clock. The till's business date can therefore differ from it, which one test uses.
    return geral->pdv.ehMySql()
               ? "date_sub(current_date,interval " + QString::number(dias) + " day)"
               : "current_date-" + QString::number(dias);
}

// A title of customer 5 on the server, due `dias` days before the server's date.
void titulo(int codigo, int dias, const char *valor = "100", int loja = 1)
{
    // The document number repeats the code, and the amount goes into both the open value and the
    // instalment. Issue lies 40 days back, so the due dates used in the tests come after it. The
    // store decides which fine and interest apply.
    ASSERT_TRUE(gravaservidor(
        "insert into receber(codigo,cliente,nro_documento,tipo_doc,situacao,codloja,"
        "valor_a_receber,vr_parcela,dt_lancamento,dt_emissao,dt_vencimento) values(" +
        QString::number(codigo) + ",5,'" + QString::number(codigo) + "','DUPLICATA','EM ABERTO'," +
        QString::number(loja) + "," + valor + "," + valor + "," + diasatras(40) + "," +
        diasatras(40) + "," + diasatras(dias) + ")"))
        << s(ultimafalhagravacao());
}

// The base of the tests on the settlement screen. It sets up a till and its server as two files,
// offers readers for either side, and records the messages shown. Tests act through keys on the
// screen and then compare both databases.
class Contas : public ::testing::Test
{
protected:
    // The module is entered twice: the first time so that the writers have their connections, the
    // second so that the store and PARAM2 rows held in memory are those just inserted.
    void SetUp() override
    {
        preparaservidor(inst);
        servidor = inst.arquivo(QStringLiteral("servidor.fdb"));
        entra();
        dados();
        entra();
    }
    // The answers to dialogs are often lambdas that hold references to a test's local variables;
    // they must be gone before another dialog can open.
    void TearDown() override { definerespostamodal({}); }

    // The first field of the first row on the server, as text. No row gives an empty text, so a
    // missing title fails a comparison instead of breaking the test.
    static QString servidorvalor(const QString &sql)
    {
        Dataset d(&geral->pdv);
        d.open(sql);
        return d.isEmpty() ? QString() : d.field(0).asString();
    }
    // The same reading on the till's own database. Comparing the two sides is how the tests tell a
    // settlement on the server from its local cash entry.
    static QString localvalor(const QString &sql)
    {
        Dataset d(&geral->conexao);
        d.open(sql);
        return d.isEmpty() ? QString() : d.field(0).asString();
    }

    // The settlement screen on customer 5, searched.
    std::unique_ptr<Tfbaixarecpdv> tela()
    {
        auto f = std::make_unique<Tfbaixarecpdv>();
        // A seller is set before the screen is shown, as the caller that opens it would.
        f->tvendedor = 1;
        f->show();
        f->tcliente->setValue(Money::fromUnits(5));
        // Return in the code field starts the search, so the screen comes back with its list
        // filled when there are open titles.
        QTest::keyClick(f->tcliente, Qt::Key_Return);
        return f;
    }
    // Finds a cell by the heading of its column, so the tests do not depend on the order of the
    // columns.
    static QString celula(Tfbaixarecpdv &f, int linha, const char *titulo)
    {
        for (int c = 0; c < f.grade->columnCount(); ++c)
            if (f.grade->horizontalHeaderItem(c)->text() == QString::fromUtf8(titulo))
                return f.grade->item(linha, c) ? f.grade->item(linha, c)->text() : QString();
        // No column of that name. The question mark tells this from a cell that is merely empty.
        return QStringLiteral("?");
    }
    // Sets the payment method directly, so that F4 finds one chosen. It has to be called before
    // each payment, because the screen clears the method after a settlement.
    static void dinheiro(Tfbaixarecpdv &f)
    {
        f.formapagto = 1;
        f.nomeforma = QStringLiteral("DINHEIRO");
    }

    // Declared before the message recorder, so it is built first and destroyed last. The screens
    // of a test are its local variables and are gone before either.
    InstalacaoTeste inst{InstalacaoTeste::Opcoes{.trafego = true}};
    MensageiroRoteiro roteiro;
    QString servidor;
};

TEST_F(Contas, ALateTitleListsItsFineAndInterestAndAPartialPaymentLeavesTheRest)
{
    titulo(1, 10);
    titulo(2, 0);
    auto f = tela();
    // When the list is not as expected, the last message shown to the operator usually says why,
    // so it is printed.
    ASSERT_EQ(f->grade->rowCount(), 2)
        << (roteiro.textos().empty() ? "" : s(roteiro.textos().back()));
    EXPECT_EQ(celula(*f, 0, "Dias de atraso"), "10");
    EXPECT_EQ(celula(*f, 0, "Vr.Multa"), "2,00");
    // 3 % a month is 0,10 a day on 100, so ten days make 1,00. With the fine of 2,00 the title
    // comes to 103,00.
    EXPECT_EQ(celula(*f, 0, "Vr.Juros"), "1,00");
    EXPECT_EQ(celula(*f, 0, "Valor corrigido"), "103,00");
    EXPECT_EQ(celula(*f, 1, "Vr.Multa"), "0,00");
    EXPECT_EQ(celula(*f, 1, "Valor corrigido"), "100,00");
    // 103,00 for the late title and 100,00 for the one due today.
    EXPECT_EQ(s(f->ltotalreceber->text()), "R$ 203,00");

    // F4 with nothing marked
    QTest::keyClick(f.get(), Qt::Key_F4);
    EXPECT_EQ(roteiro.textos().back(), "Escolha os títulos para recebimento");

    f->grade->setFocus();
    f->grade->selectRow(0);
    f->grade->setCurrentCell(0, 0);
    QTest::keyClick(f->grade, Qt::Key_Insert);
    // A mark is written to the server at once, as "ok" in nossonumero; the screen's totals are
    // what it reads back.
    EXPECT_EQ(servidorvalor("select nossonumero from receber where codigo=1"), "ok");
    EXPECT_EQ(f->totalbaixar, Money::fromUnits(103));
    EXPECT_EQ(f->qtdeselecionada, 1);

    dinheiro(*f);
    int perguntas = 0;
    // Answers the dialogs that open meanwhile. The amount dialog must offer the corrected 103 and
    // gets 50; another dialog would be left with 0, as if cancelled.
    definerespostamodal([&](QDialog &d) {
        auto *pega = qobject_cast<Tfpega *>(&d);
        if (!pega) return 0;
        ++perguntas;
        EXPECT_EQ(pega->tvalor->value(), Money::fromUnits(103));
        pega->tvalor->setValue(Money::fromUnits(50));
        return 1;
    });
    roteiro.responde(true);
    QTest::keyClick(f.get(), Qt::Key_F4);
    EXPECT_EQ(perguntas, 1);
    EXPECT_EQ(servidorvalor("select situacao from receber where codigo=1"), "EM ABERTO");
    // 103 owed less 50 paid leaves 53: the fine and the interest become part of the open value and
    // are not asked for again from zero.
    EXPECT_EQ(servidorvalor("select valor_a_receber from receber where codigo=1"), "53");
    EXPECT_EQ(servidorvalor("select vrpagoparcial from receber where codigo=1"), "50");
    // The fine and interest are kept on the title as well. The cast drops the decimals so that the
    // text does not depend on the scale of the columns.
    EXPECT_EQ(servidorvalor("select cast(vr_multa as integer)||'/'||cast(vr_juros as integer) from "
                            "receber where codigo=1"),
              "2/1");
    // A settlement takes the mark off, otherwise the title would still be chosen when the list is
    // read again.
    EXPECT_EQ(servidorvalor("select coalesce(nossonumero,'') from receber where codigo=1"), "");
    EXPECT_EQ(servidorvalor(
                  "select count(*)||':'||cast(sum(valorrecebido) as integer)||':'||max(forma) from "
                  "recparcial where codigo=1"),
              "1:50:1 - DINHEIRO");
    // The number of the till's entry as the server knows it. It is the link between the two cash
    // entries, and the copy from the server relies on it too.
    const QString ordem = servidorvalor(
        "select numerodeordempdv from fcaixa where ncodigo_receber=1 and contasrecebidas=50");
    ASSERT_FALSE(ordem.isEmpty());
    // The local entry has that number as its own code and as numerodeordempdv, which is what makes
    // it possible to see that it is already there.
    EXPECT_EQ(localvalor("select count(*) from fcaixa where contasrecebidas=50 and "
                         "numerodeordempdv=" +
                         ordem + " and codigo=" + ordem),
              "1");
    // The entry names the station through the serial given in estacao.ini.
    EXPECT_EQ(localvalor("select nseriehd from fcaixa"), "AAAA1111");
    const std::vector<QString> textos = roteiro.textos();
    EXPECT_NE(std::find(textos.begin(), textos.end(),
                        "O Valor que está sendo pago é menor que o valor devido, O Documento "
                        "continuará em aberto e o valor será modificado"),
              textos.end());
    EXPECT_EQ(textos.back(), "Comprovante impresso");
    EXPECT_TRUE(f->memoimpressao.contains("(-) Valor pago....: 50,00"))
        << s(f->memoimpressao.join('\n'));
    // the screen was searched again for the same customer, the method cleared
    EXPECT_EQ(f->formapagto, 0);
    // Title 1 is still open with 53, so both titles stay in the list.
    EXPECT_EQ(f->grade->rowCount(), 2);

    // a second payment of the same title today: the receipt adds both
    f->grade->setFocus();
    f->grade->setCurrentCell(0, 0);
    QTest::keyClick(f->grade, Qt::Key_Insert);
    dinheiro(*f);
    // The second payment is 20 and not the whole rest, so the title stays open once more.
    definerespostamodal([&](QDialog &d) {
        auto *pega = qobject_cast<Tfpega *>(&d);
        if (pega) pega->tvalor->setValue(Money::fromUnits(20));
        return 1;
    });
    roteiro.responde(true);
    QTest::keyClick(f.get(), Qt::Key_F4);
    QStringList pagos;
    for (const QString &l : f->memoimpressao)
        if (l.startsWith("(-) Valor pago....: ")) pagos << l.mid(20);
    // The receipt is made from the day's receipts of the title: the first line shows 50, the
    // second 50 plus 20.
    EXPECT_EQ(pagos, QStringList({"50,00", "70,00"}));
    // The total is the 70 actually received, not the 120 that the two running sums would make.
    EXPECT_TRUE(f->memoimpressao.contains("Total Pago........:     R$ 70,00"))
        << s(f->memoimpressao.join('\n'));
}

// A settlement's receipt the printer refuses is told as not printed, with why and the key that
// prints it again; that key prints it, and only then is it told as printed. The open titles'
// print names its own key.
TEST_F(Contas, AReceiptThePrinterRefusesIsToldWithTheKeyThatPrintsItAgain)
{
    titulo(1, 0);
    // Takes the place of the printer: it keeps the pages that were printed and refuses as many as
    // falhas says.
    ImpressoraTeste impressora;
    auto f = tela();
    f->grade->setFocus();
    f->grade->setCurrentCell(0, 0);
    QTest::keyClick(f->grade, Qt::Key_Insert);
    dinheiro(*f);
    // Accepts the amount dialog with the value it offers, so the title is paid in full.
    definerespostamodal([](QDialog &d) { return qobject_cast<Tfpega *>(&d) ? 1 : 0; });
    impressora.falhas = 1;
    roteiro.responde(true);
    QTest::keyClick(f.get(), Qt::Key_F4);
    // The settlement stands although the paper failed. Receiving again would charge the customer
    // twice, so only the print may be repeated.
    EXPECT_EQ(servidorvalor("select count(*) from recparcial where codigo=1"), "1");
    EXPECT_TRUE(impressora.paginas.isEmpty());
    // the title paid whole, the customer went from the screen with it
    EXPECT_EQ(roteiro.textos().back(),
              "Comprovante não impresso: impressora sem papel\rPara imprimir de novo, digite o "
              "código do cliente e tecle F9 - Imprime recibo (baixados)");
    // The code has to be typed again because the screen was cleared after the full payment; F9
    // works from that code.
    f->tcliente->setValue(Money::fromUnits(5));
    QTest::keyClick(f->tcliente, Qt::Key_F9);
    ASSERT_EQ(impressora.paginas.size(), 1) << s(roteiro.textos().back());
    EXPECT_TRUE(impressora.paginas[0].contains(QStringLiteral("TÍTULOS RECEBIDOS")));
    EXPECT_EQ(roteiro.textos().back(), "Comprovante impresso");

    // With an open title the list is filled, so this refusal comes from the print of the open
    // titles and has to name F8 and not F9.
    titulo(2, 0);
    f->tcliente->setValue(Money::fromUnits(5));
    f->pesquisa();
    impressora.falhas = 1;
    QTest::keyClick(f.get(), Qt::Key_F8);
    EXPECT_EQ(roteiro.textos().back(), "Comprovante não impresso: impressora sem papel\rPara "
                                       "imprimir de novo, tecle F8 - Imprime títulos");
    // Still the single page of the reprint: a refused page is not counted as printed.
    EXPECT_EQ(impressora.paginas.size(), 1);
}

// Lateness is the till's business date's: late in the evening in a zone behind the server's,
// whose clock already reads the next day, a title due on the till's day is not late, and one
// due the day before is one day late, not two.
TEST_F(Contas, LatenessIsJudgedByTheTillsBusinessDateNotTheServersClock)
{
    // Set before the screen is opened, since the list is worked out during the search. The
    // server's own date stays a day ahead.
    geral->datahoje = QDate::currentDate().addDays(-1);
    titulo(1, 1); // due on the till's day
    titulo(2, 2); // due the day before
    auto f = tela();
    ASSERT_EQ(f->grade->rowCount(), 2)
        << (roteiro.textos().empty() ? "" : s(roteiro.textos().back()));
    // The oldest due date comes first, so row 0 is title 2. Counted by the server's clock it would
    // show 2 days.
    EXPECT_EQ(celula(*f, 0, "Dias de atraso"), "1");
    EXPECT_EQ(celula(*f, 0, "Vr.Multa"), "2,00");
    // One day of 3 % a month on 100.
    EXPECT_EQ(celula(*f, 0, "Vr.Juros"), "0,10");
    EXPECT_EQ(celula(*f, 1, "Dias de atraso"), "0");
    EXPECT_EQ(celula(*f, 1, "Vr.Multa"), "0,00");
    // Title 1 is a day old for the server, yet the till asks for its plain value.
    EXPECT_EQ(celula(*f, 1, "Valor corrigido"), "100,00");
}

TEST_F(Contas, MarkedTitlesArePaidAtTheirCorrectedValueAndAnotherStationsSettlementIsRefused)
{
    titulo(1, 10);
    titulo(2, 10);
    titulo(3, 10);
    auto f = tela();
    // F6 marks the whole list, so the screen holds title 3 as payable when the other station takes
    // it below.
    QTest::keyClick(f.get(), Qt::Key_F6);
    EXPECT_EQ(f->qtdeselecionada, 3);
    // the marks and the selected row in the screen's blue, with or without the focus
    for (auto grupo : {QPalette::Active, QPalette::Inactive})
        EXPECT_EQ(f->grade->palette().color(grupo, QPalette::Highlight), cordesenho(13289984));
    EXPECT_EQ(f->grade->item(0, 0)->background().color(), cordesenho(13289984));
    // another station settles title 3 first
    DadosBaixa outra;
    // The same settlement function the screen uses, called with another serial. This plays the
    // second station without a second process.
    outra.formapagto = 1;
    outra.nomeforma = QStringLiteral("DINHEIRO");
    outra.serial = QStringLiteral("BBBB2222");
    outra.data = geral->datahoje;
    outra.cliente = 5;
    // The title as that station listed it: its code, 100 open, fine 2, interest 1 and 103
    // corrected.
    TituloListado t3{3, Money::fromUnits(100), Money::fromUnits(2), Money::fromUnits(1),
                     Money::fromUnits(103)};
    // An empty text means the settlement was made; otherwise it holds the reason.
    ASSERT_EQ(baixatitulo(t3, t3.corrigido, false, outra), "");
    // and now this one: no amount asked for two or more
    dinheiro(*f);
    // With several titles marked each is paid at its corrected value. A dialog opening here would
    // mean that an amount was asked for, and it fails the test.
    definerespostamodal([](QDialog &d) {
        ADD_FAILURE() << "janela inesperada: " << d.objectName().toStdString();
        return 0;
    });
    roteiro.responde(true);
    QTest::keyClick(f.get(), Qt::Key_F4);
    // The rows are ordered in the inner select because the aggregate joins them as they come. The
    // last part is the settlement date less the server's date, so 0 means today.
    EXPECT_EQ(
        servidorvalor(
            "select list(situacao||':'||cast(vr_pago as integer)||':'||(dt_baixa-current_date), "
            "' ') from (select * from receber order by codigo)"),
        "PAGO:103:0 PAGO:103:0 PAGO:103:0");
    // The screen's attempt on title 3 left no second receipt; the next line says the same of the
    // cash entry. The other two titles were settled in spite of this refusal.
    EXPECT_EQ(servidorvalor("select count(*) from recparcial where codigo=3"), "1");
    EXPECT_EQ(servidorvalor("select count(*) from fcaixa where ncodigo_receber=3"), "1");
    EXPECT_EQ(localvalor("select count(*) from fcaixa"), "3"); // ours two, the other's one
    const std::vector<QString> textos = roteiro.textos();
    EXPECT_NE(std::find(textos.begin(), textos.end(),
                        QStringLiteral("Erro ao gravar baixa: o título 3 já foi baixado ou "
                                       "alterado por outra estação; nada foi gravado")),
              textos.end());
}

// The marks live on the server: one it refuses (a title it will not have marked or unmarked)
// is told, and the list keeps showing the marks the server holds.
TEST_F(Contas, AMarkTheServerRefusesIsToldAndTheListKeepsTheServersMarks)
{
    titulo(1, 10);
    titulo(2, 10);
    auto f = tela();
    ASSERT_EQ(f->grade->rowCount(), 2);
    // The text of the exception is what the operator has to find in the message, accents included.
    ASSERT_TRUE(gravaservidor("create exception semmarca 'título em cobrança judicial'"));
    // Only a change of title 2's mark is refused. The comparison counts a change from or to null
    // as well, which a plain "<>" would miss.
    ASSERT_TRUE(gravaservidor("create trigger semmarca for receber before update as begin "
                              "if (new.codigo=2 and new.nossonumero is distinct from "
                              "old.nossonumero) then exception semmarca; end"));
    f->grade->setFocus();
    f->grade->setCurrentCell(0, 0);
    QTest::keyClick(f->grade, Qt::Key_Insert); // title 1: marked
    ASSERT_TRUE(roteiro.textos().empty()) << s(roteiro.textos().back());
    ASSERT_EQ(f->qtdeselecionada, 1);
    // The marks as the list shows them, in the form of the server query below, so that both can be
    // compared with the same text.
    const auto marcas = [&f] {
        QString l;
        for (int i = 0; i < f->grade->rowCount(); ++i)
            l += celula(*f, i, "Registro") + ":" + celula(*f, i, "*") + " ";
        return s(l.trimmed());
    };
    struct Caso
    {
        const char *nome;
        // The key of the case, run inside the loop so that its messages can be counted from a
        // known point.
        std::function<void()> tecla;
    };
    const Caso casos[] = {
        {"Insert on title 2",
         [&f] {
             f->grade->setCurrentCell(1, 0);
             QTest::keyClick(f->grade, Qt::Key_Insert);
         }},
        {"F6, all", [&f] { QTest::keyClick(f.get(), Qt::Key_F6); }},
        {"F7, none", [&f] { QTest::keyClick(f.get(), Qt::Key_F7); }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const size_t antes = roteiro.textos().size();
        c.tecla();
        // One message for the key, even when it acts on the whole list.
        ASSERT_EQ(roteiro.textos().size(), antes + 1);
        EXPECT_TRUE(roteiro.textos().back().startsWith(
            "A marcação do título não foi gravada no servidor: "))
            << s(roteiro.textos().back());
        EXPECT_TRUE(roteiro.textos().back().contains("título em cobrança judicial"))
            << s(roteiro.textos().back());
        // F6 and F7 are all or none: title 1 keeps its mark after F7 although the server would
        // have let that one go.
        EXPECT_EQ(servidorvalor("select list(codigo||':'||coalesce(nossonumero,''), ' ') from "
                                "(select * from receber order by codigo)"),
                  "1:ok 2:");
        EXPECT_EQ(marcas(), "1:ok 2:");
        EXPECT_EQ(f->qtdeselecionada, 1);
        // The totals follow the marks that are really held, here title 1 with its 103, so a later
        // F4 would not take money for title 2.
        EXPECT_EQ(f->totalbaixar, Money::fromUnits(103));
    }
}

TEST_F(Contas, JoiningThreeTitlesLeavesOneSummaryOfTheirCorrectedValues)
{
    titulo(1, 10);
    titulo(2, 10);
    titulo(3, 10);
    auto f = tela();
    f->grade->setFocus();
    f->grade->setCurrentCell(0, 0);
    QTest::keyClick(f->grade, Qt::Key_Insert);
    // One marked title is not enough to join. The message is compared and the list is left as it
    // was for the real join below.
    QTest::keyClick(f.get(), Qt::Key_F11);
    EXPECT_EQ(roteiro.textos().back(),
              "Selecione ao menos 2 títulos para juntá-los em uma só conta");
    QTest::keyClick(f.get(), Qt::Key_F6);
    roteiro.responde(true);
    QTest::keyClick(f.get(), Qt::Key_F11);
    Dataset d(&geral->pdv);
    d.open(QStringLiteral("select * from receber"));
    // The three titles are gone and a single one remains; reading the whole table shows that no
    // part of the old ones was left.
    ASSERT_EQ(d.recordCount(), 1) << s(roteiro.textos().back());
    // The code given by the table. The document number and the description are built from it, so
    // they can be known only after the row exists.
    const QString n = d.fieldByName("codigo").asString();
    EXPECT_EQ(d.fieldByName("nro_documento").asString(), n + "-RESUMO");
    // Three times the corrected 103. The next two lines have the fines, three times 2, and the
    // interest, three times 1, kept apart as well.
    EXPECT_EQ(d.fieldByName("valor_a_receber").asMoney(), Money::fromUnits(309));
    EXPECT_EQ(d.fieldByName("vr_multa").asMoney(), Money::fromUnits(6));
    EXPECT_EQ(d.fieldByName("vr_juros").asMoney(), Money::fromUnits(3));
    EXPECT_EQ(d.fieldByName("situacao").asString(), "EM ABERTO");
    EXPECT_EQ(d.fieldByName("observacao").asString(), "DUPLICATA Nº " + n + "-RESUMO A RECEBER");
    EXPECT_TRUE(d.fieldByName("titulosjuntados").asString().contains("103,00"));
    EXPECT_EQ(roteiro.textos().back(),
              "3 títulos reunidos em um só nº documento: " + n + "-RESUMO");
    EXPECT_EQ(f->grade->rowCount(), 1);
}

TEST_F(Contas, AJoinOrASettlementTheServerRefusesChangesNothingAndIsTold)
{
    titulo(1, 10);
    titulo(2, 10);
    auto f = tela();
    QTest::keyClick(f.get(), Qt::Key_F6);
    // Title 2 is settled behind the screen's back while its mark still shows, so the join starts
    // from a list that is out of date.
    ASSERT_TRUE(gravaservidor("update receber set situacao='PAGO' where codigo=2"));
    roteiro.responde(true);
    QTest::keyClick(f.get(), Qt::Key_F11);
    // Neither the open title nor the settled one was removed: the join is written whole or not at
    // all.
    EXPECT_EQ(servidorvalor("select count(*) from receber"), "2");
    EXPECT_TRUE(roteiro.textos().back().startsWith("Erro ao unir títulos: "))
        << s(roteiro.textos().back());

    // the database itself refuses the summary and the receipts: the messages name the error
    ASSERT_TRUE(gravaservidor("update receber set situacao='EM ABERTO' where codigo=2"));
    // Refuses the summary by its document number, so the error comes from the database and not
    // from the screen's own checks.
    ASSERT_TRUE(gravaservidor("alter table receber add constraint semresumo check "
                              "(nro_documento not like '%-RESUMO')"));
    // A real receipt has a positive amount, so this constraint refuses each settlement after the
    // join has been tried.
    ASSERT_TRUE(gravaservidor("alter table recparcial add constraint semrecibo check "
                              "(valorrecebido<0)"));
    // The list is read again. The marks survived the failed join on the server, so both titles
    // come back chosen.
    QTest::keyClick(f.get(), Qt::Key_F3);
    ASSERT_EQ(f->qtdeselecionada, 2);
    roteiro.responde(true);
    QTest::keyClick(f.get(), Qt::Key_F11);
    EXPECT_TRUE(
        roteiro.textos().back().startsWith("1) Erro ao gravar novo título (resumo): ErroBanco "))
        << s(roteiro.textos().back());
    EXPECT_EQ(servidorvalor("select count(*) from receber"), "2");
    dinheiro(*f);
    roteiro.responde(true);
    QTest::keyClick(f.get(), Qt::Key_F4);
    int recusas = 0;
    // One refusal for each of the two titles: the first failure does not stop the second from
    // being tried.
    for (const QString &t : roteiro.textos())
        if (t.startsWith("Erro ao gravar baixa: ErroBanco ")) ++recusas;
    EXPECT_EQ(recusas, 2);
    // The receipt is refused in the middle of the settlement, so the title's state and the cash
    // entries must have been undone with it, on the server and at the till.
    EXPECT_EQ(servidorvalor("select count(*) from receber where situacao='EM ABERTO'"), "2");
    EXPECT_EQ(servidorvalor("select count(*) from fcaixa"), "0");
    EXPECT_EQ(localvalor("select count(*) from fcaixa"), "0");
}

// A title the server settled (the title paid, its receipt and its cash entry there) whose cash
// entry the till's own database refused: the operator is told the settlement is made and the
// till's entry follows, never that it failed, and a second try is refused as settled. The
// entry comes from the server's at the next chance, on whatever day.
TEST_F(Contas, ASettlementTheServerTookIsToldMadeAndTheTillsEntryFollowsOnAnyDay)
{
    titulo(1, 10);
    auto f = tela();
    // The refusal is put on the till's own database only; the server stays able to take the
    // settlement.
    ASSERT_TRUE(gravabanco(QStringLiteral("create exception recusacaixa 'caixa recusado'")));
    ASSERT_TRUE(gravacaodebloco(QStringLiteral("create trigger recusacaixa for fcaixa before "
                                               "insert as begin exception recusacaixa; end")));
    f->grade->setFocus();
    f->grade->setCurrentCell(0, 0);
    QTest::keyClick(f->grade, Qt::Key_Insert);
    dinheiro(*f);
    definerespostamodal([](QDialog &) { return 1; });
    roteiro.responde(true);
    QTest::keyClick(f.get(), Qt::Key_F4);
    definerespostamodal({});
    // The server's part is complete: the title is paid with its 103. The two checks after it show
    // the cash entry there and none at the till.
    EXPECT_EQ(servidorvalor("select situacao||':'||cast(vr_pago as integer) from receber where "
                            "codigo=1"),
              "PAGO:103");
    EXPECT_EQ(servidorvalor("select count(*) from fcaixa where ncodigo_receber=1"), "1");
    EXPECT_EQ(localvalor("select count(*) from fcaixa"), "0");
    const std::vector<QString> textos = roteiro.textos();
    // A message of failure would lead the operator to receive the money again, so no text may
    // begin like one.
    for (const QString &t : textos)
        EXPECT_FALSE(t.startsWith(QLatin1String("Erro ao gravar baixa"))) << s(t);
    // The beginning and the end are compared and the reason between the brackets is left open,
    // since it is the database's wording. Exactly one such message is expected.
    EXPECT_EQ(
        std::count_if(textos.begin(), textos.end(),
                      [](const QString &t) {
                          return t.startsWith(QStringLiteral(
                                     "A baixa do título 1 foi gravada no servidor, mas o "
                                     "lançamento deste caixa não pôde ser gravado agora (")) &&
                                 t.endsWith(QStringLiteral(
                                     "). Não receba de novo: o lançamento será copiado do "
                                     "servidor na próxima entrada no sistema."));
                      }),
        1)
        << s(QStringList(textos.begin(), textos.end()).join('|'));
    ASSERT_TRUE(gravabanco(QStringLiteral("drop trigger recusacaixa")));
    // the next days: the entry copied from the server's, once
    for (int dia = 1; dia <= 2; ++dia) {
        // Moving the business date past the day of the settlement shows that the copy does not
        // look for entries of the current day alone.
        geral->datahoje = QDate::currentDate().addDays(dia);
        // The serial picks the entries this station made on the server, so it has to be the one
        // from estacao.ini.
        completacaixalocal(QStringLiteral("AAAA1111"), {});
        // Still one on the second round: an entry that is already there is recognised and not
        // copied again.
        EXPECT_EQ(localvalor("select count(*) from fcaixa"), "1");
        EXPECT_EQ(localvalor("select cast(contasrecebidas as integer)||':'||ncodigo_receber from "
                             "fcaixa where codigo=numerodeordempdv"),
                  "103:1");
        // The copy takes the number the server's entry names as its code, just as an entry written
        // at the time of the settlement would.
        EXPECT_EQ(localvalor("select codigo from fcaixa"),
                  servidorvalor("select numerodeordempdv from fcaixa"));
    }
}

TEST_F(Contas, EachStoresRatesAndOnlyAValidatedManagerWaivesFineAndInterest)
{
    titulo(1, 10);
    // another store of the same customer charges its own fine (4 %) and interest (6 % a month)
    ASSERT_TRUE(gravaservidor("insert into lojas(codigo,nome,multa,juros) values(2,'LOJA DOIS',"
                              "4,6)"));
    // Five days late at store 2: a fine of 4,00 and 6 % a month, 0,20 a day, make 105,00. The
    // screen itself belongs to store 1, whose rates would give 102,50.
    titulo(2, 5, "100", 2);
    auto f = tela();
    ASSERT_EQ(f->grade->rowCount(), 2);
    for (const auto &[linha, multa, juros, corrigido] :
         {std::tuple{0, "2,00", "1,00", "103,00"}, std::tuple{1, "4,00", "1,00", "105,00"}}) {
        EXPECT_EQ(celula(*f, linha, "Vr.Multa"), multa) << linha;
        EXPECT_EQ(celula(*f, linha, "Vr.Juros"), juros) << linha;
        EXPECT_EQ(celula(*f, linha, "Valor corrigido"), corrigido) << linha;
    }
    // Sets how the password dialog is answered for a given seller; a dialog of another kind is
    // left with 0.
    auto autoriza = [](int vendedor) {
        definerespostamodal([vendedor](QDialog &d) {
            if (!qobject_cast<Tfvalida *>(&d)) return 0;
            return vendedor == 0 ? senhavalida::esc(d) : senhavalida::certa(d, vendedor);
        });
    };
    // the manager's prompt left, closed by the program after a wrong password, or answered
    // wrongly waives nothing
    using senhavalida::Resposta;
    // Three ways of leaving the prompt without a valid password. The totals are checked after
    // each, so a waiver that slips through is named by its way.
    for (const Resposta r : {Resposta::Esc, Resposta::FechadaPeloPrograma, Resposta::Errada}) {
        definerespostamodal([r](QDialog &d) { return senhavalida::responde(d, r, 3); });
        QTest::keyClick(f.get(), Qt::Key_F5);
        // The fines of both stores together, 2 and 4.
        EXPECT_EQ(f->vr_multa, Money::fromUnits(6)) << senhavalida::nome(r);
        EXPECT_EQ(celula(*f, 0, "Valor corrigido"), "103,00") << senhavalida::nome(r);
    }
    // nor does a cashier's right password
    autoriza(6);
    // The password is right but the seller is a CAIXA: the role is checked besides the password.
    QTest::keyClick(f.get(), Qt::Key_F5);
    EXPECT_TRUE(roteiro.textos().back().startsWith("Operação não validada."));
    EXPECT_EQ(f->vr_multa, Money::fromUnits(6));
    autoriza(3);
    QTest::keyClick(f.get(), Qt::Key_F5);
    EXPECT_EQ(celula(*f, 0, "Valor corrigido"), "100,00");
    EXPECT_EQ(celula(*f, 1, "Valor corrigido"), "100,00");
    // The permission lasts for the one waiver. Left on, it would let the next customer's fine go
    // without a manager.
    EXPECT_FALSE(f->permiteremocaodejuros);
}

TEST_F(Contas, LeavingTheCodeByTabOrMouseSearchesAndF2LooksUpTheServersCustomers)
{
    titulo(1, 10);
    // Both ways take the focus from the code field, which is what has to start the search when
    // Return is not pressed.
    for (const bool mouse : {false, true}) {
        SCOPED_TRACE(mouse ? "mouse" : "Tab");
        auto f = std::make_unique<Tfbaixarecpdv>();
        f->tvendedor = 1;
        f->show();
        f->activateWindow();
        // Focus events reach a widget only in the active window; without this wait the field would
        // not notice that it was left.
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
        f->tcliente->setFocus();
        f->tcliente->setValue(Money::fromUnits(5));
        // The click goes to the viewport because that is the widget inside the table that receives
        // the mouse.
        if (mouse)
            QTest::mouseClick(f->grade->viewport(), Qt::LeftButton);
        else
            QTest::keyClick(f->tcliente, Qt::Key_Tab);
        EXPECT_EQ(f->grade->rowCount(), 1);
        EXPECT_FALSE(f->tnome->text().isEmpty());
        // Leaving the field searches without a message; the text is shown if there was one.
        EXPECT_TRUE(roteiro.textos().empty()) << s(roteiro.textos().back());
    }
    auto f = tela();
    QTest::keyClick(f.get(), Qt::Key_F2);
    ASSERT_NE(fconsulta, nullptr);
    // The lookup has to read the server's customers, since the code chosen there is searched on
    // the server.
    EXPECT_EQ(fconsulta->client_consulta.conexao(), &geral->pdv);
    EXPECT_EQ(f->movimentacao, "CONSULTA_CLIENTES");
    // The lookup is a shared window that outlives the screen, so it is closed here and not left
    // open for the next test.
    fconsulta->close();
}

TEST_F(Contas, CustomersNotFoundOrDeactivatedAndAServerOutOfReach)
{
    auto f = std::make_unique<Tfbaixarecpdv>();
    f->show();
    // No customer has code 9; code 6 below exists but is barred from the till. Each gets its own
    // message.
    f->tcliente->setValue(Money::fromUnits(9));
    QTest::keyClick(f->tcliente, Qt::Key_Return);
    EXPECT_EQ(roteiro.textos().back(), "Não achei cliente com esse código");
    f->tcliente->setValue(Money::fromUnits(6));
    QTest::keyClick(f->tcliente, Qt::Key_Return);
    EXPECT_EQ(roteiro.textos().back(), "Identifique o cliente");
    // the deactivated customer chosen in the lookup
    f->movimentacao = QStringLiteral("CONSULTA_CLIENTES");
    // Plays the answer of the lookup: the chosen code is left in the shared module and the screen
    // takes it when it becomes active again.
    geral->resultadoconsulta = QStringLiteral("6");
    f->FormActivate();
    // The two last texts are read next, so there must be at least two.
    ASSERT_GE(roteiro.textos().size(), 2u);
    EXPECT_TRUE(roteiro.textos().end()[-2].startsWith("O Cliente "));
    EXPECT_EQ(roteiro.textos().back(), "Identifique o cliente");
    // Customer 5 is valid but this test has written no titles, which is told apart from a customer
    // not found.
    f->tcliente->setValue(Money::fromUnits(5));
    QTest::keyClick(f->tcliente, Qt::Key_Return);
    EXPECT_EQ(roteiro.textos().back(), "Não achei título(s) em aberto para esse cliente");

    // The file goes first and the connection after it, so the search has to connect again and
    // finds nothing to connect to.
    QFile::remove(servidor);
    geral->pdv.desconecta();
    f->tcliente->setValue(Money::fromUnits(5));
    f->pesquisa();
    EXPECT_TRUE(roteiro.textos().back().startsWith(
        "Erro ao pesquisar títulos, provavelmente o servidor está fora do ar: "));
}

// ---- the plan dialog ----

class Plano : public Contas
{
protected:
    // Prepares the dialog as the sale would: the customer, the sale's number and a plan of 100
    // from 10/03/2025. A customer of "0" means none is known yet. The dialog is not shown, so a
    // test can still change it.
    std::unique_ptr<Tfrecpdv> dialogo(const QString &cliente, int parcelas = 3)
    {
        // the sale of the plan is made on its first day
        geral->datahoje = QDate(2025, 3, 10);
        auto f = std::make_unique<Tfrecpdv>();
        f->tcliente->setValue(Money::fromUnits(cliente.toLongLong()));
        f->tnrovenda = QStringLiteral("321");
        const QList<ParcelaPlano> plano =
            planoparcelas(Money::fromUnits(100), {parcelas, 30, 30, 0}, QDate(2025, 3, 10));
        for (const ParcelaPlano &p : plano) {
            // The line counter goes up before it is used, so the rows of the plan start at index 1
            // and linha ends as their count.
            ++f->linha;
            f->docto[f->linha] = QString::number(f->linha);
            f->vencto[f->linha] = p.vencto;
            f->valor[f->linha] = p.valor;
        }
        return f;
    }
    // The till's titles in one text, ordered by due date, so a single comparison covers the number
    // of rows and the fields that matter.
    static QString receber()
    {
        QStringList l;
        Dataset d(&geral->conexao);
        d.open(QStringLiteral("select * from receber order by dt_vencimento"));
        for (d.first(); !d.eof(); d.next())
            l << d["nro_venda"].asString() + ":" + d["cliente"].asString() + ":" +
                     d["nro_documento"].asString() + ":" +
                     d["dt_vencimento"].asDate().toString("dd/MM/yyyy") + ":" +
                     d["valor_a_receber"].asMoney().format(2) + ":" + d["situacao"].asString() +
                     ":" + d["tipo_doc"].asString() + ":" + d["portador"].asString();
        return l.join(' ');
    }
};

TEST_F(Plano, AKnownCustomerHasThePlanWrittenOnShowingWithTheTillFlag)
{
    // A name longer than the column it is copied to: 55 letters go in and the titles must hold the
    // first 40, where an uncut name could be refused by the database.
    ASSERT_TRUE(gravabanco("update clientes set nome='" + QString(55, 'N') + "' where codigo=5"));
    auto f = dialogo(QStringLiteral("5"));
    f->show();
    // Showing the dialog is enough to write the plan when the customer is already known.
    EXPECT_TRUE(f->jagravou);
    // Once the titles are in this customer's name the code can no longer be changed.
    EXPECT_FALSE(f->tcliente->isEnabled());
    EXPECT_EQ(s(receber()),
              s("321:5:1/3:09/04/2025:33,33:EM ABERTO:DUPLICATA:" + QString(40, 'N') +
                " 321:5:2/3:09/05/2025:33,33:EM ABERTO:DUPLICATA:" + QString(40, 'N') +
                " 321:5:3/3:08/06/2025:33,34:EM ABERTO:DUPLICATA:" + QString(40, 'N')));
    // The flag names the sale whose titles are written while the sale itself is not yet complete.
    // The clean-up of an interrupted sale works from this number.
    EXPECT_EQ(flag("numerovenda"), "321");
    EXPECT_EQ(f->valorfaturado, Money::fromUnits(100));
    // Closing would write the plan if it were still missing; here jagravou holds it back, so the
    // count stays at three.
    f->bconfirmaClick();
    EXPECT_EQ(localvalor("select count(*) from receber"), "3"); // once
}

// The acknowledgement of the debt the printer refuses is not handed over as printed: the
// operator is told why and asked whether to print it again, until it prints or he gives it up;
// the titles are written all the same.
TEST_F(Plano, AnAcknowledgementThePrinterRefusesIsToldAndPrintedAgainWhenAsked)
{
    const QString naoimpresso = QStringLiteral(
        "O reconhecimento de dívida não foi impresso: impressora sem papel\rVerifique a "
        "impressora. Imprimir novamente?");
    const QString destaque =
        QStringLiteral("Destaque a 1ª via e dê ao cliente pra assinatura e depois pressione enter");
    // The operator's answer is the only thing that differs between the two rounds, so the titles
    // must come out the same in both.
    for (const bool denovo : {true, false}) {
        SCOPED_TRACE(denovo ? "printed again" : "given up");
        ASSERT_TRUE(gravabanco(QStringLiteral("delete from receber")));
        ImpressoraTeste impressora;
        // One refusal: a second attempt succeeds, and without one the next document still prints.
        impressora.falhas = 1;
        roteiro.responde(denovo);
        const size_t antes = roteiro.textos().size();
        auto f = dialogo(QStringLiteral("5"));
        // Set before the dialog is shown, because showing it already writes the plan.
        f->imprimerecibocontas = true;
        f->show();
        f->bconfirmaClick();
        EXPECT_EQ(localvalor("select count(*) from receber"), "3");
        const std::vector<QString> todos = roteiro.textos();
        // The recorder keeps the messages of both rounds, so those from before this one are
        // skipped.
        const std::vector<QString> textos(todos.begin() + antes, todos.end());
        ASSERT_FALSE(textos.empty());
        EXPECT_EQ(textos.front(), naoimpresso);
        // The request to detach the copy for signature makes sense only when there is paper, so it
        // must not appear after giving up.
        EXPECT_EQ(std::count(textos.begin(), textos.end(), destaque), denovo ? 1 : 0);
        // the acknowledgement (when printed) and the customer's copy of the titles
        ASSERT_EQ(impressora.paginas.size(), denovo ? 2 : 1);
        // The first page is the acknowledgement when it was printed again, and the customer's list
        // of titles when it was not.
        EXPECT_EQ(impressora.paginas.front().contains(QStringLiteral("Reconheço que pagarei")),
                  denovo);
        EXPECT_TRUE(impressora.paginas.back().contains(QStringLiteral("Demonstrativo de Títulos")));
    }
}

TEST_F(Plano, TheDialogIsLeftOnlyWithAnActiveRegisteredCustomer)
{
    auto f = dialogo(QStringLiteral("0"));
    f->show();
    EXPECT_FALSE(f->jagravou);
    // Closing without a customer would lose the receivables of the sale, so the dialog stays open.
    f->bconfirmaClick();
    EXPECT_EQ(roteiro.textos().back(), "Para fechar é preciso informar o cliente");
    EXPECT_TRUE(f->isVisible());
    f->tcliente->setValue(Money::fromUnits(6));
    f->tclienteExit();
    EXPECT_EQ(roteiro.textos().back(),
              "O Cliente CLIENTE BLOQUEADO está desativado para uso no frente de caixa");
    // The barred code is cleared from the field, so a second attempt to close cannot carry it
    // along.
    EXPECT_TRUE(f->tcliente->isZero());
    f->tcliente->setValue(Money::fromUnits(77));
    f->tclienteExit();
    EXPECT_EQ(roteiro.textos().back(),
              "Cliente não está cadastrado, portanto não poderei gerar contas a receber");
    f->tcliente->setValue(Money::fromUnits(5));
    f->tclienteExit();
    EXPECT_EQ(s(f->tnome->text()), "CLIENTE CINCO");
    // Leaving the field with a valid customer shows the name but writes nothing yet; the code can
    // still be corrected until the dialog is closed.
    EXPECT_EQ(localvalor("select count(*) from receber"), "0");
    // The leave button writes the plan too, not just the confirm button, so there is no way out
    // that skips the titles.
    f->bsaiClick();
    EXPECT_TRUE(f->jagravou);
    EXPECT_EQ(localvalor("select count(*) from receber where cliente=5"), "3");
}

// Only the buyer's document given by the sale: the customer it finds goes through the same
// check as a typed code, so one barred from the till is refused there too.
// A code typed and closed on at once, by F5 or F6 in the field itself, goes through the
// customer check before anything is written: a customer barred from the till and a code no
// customer has are refused with the check's own message, and the dialog waits for another.
TEST_F(Plano, ACodeClosedOnWithoutLeavingTheFieldIsCheckedBeforeThePlanIsWritten)
{
    const std::pair<const char *, QString> clientes[] = {
        {"6",
         QStringLiteral("O Cliente CLIENTE BLOQUEADO está desativado para uso no frente de caixa")},
        {"77", QStringLiteral(
                   "Cliente não está cadastrado, portanto não poderei gerar contas a receber")}};
    // Both keys close the dialog, so both have to pass through the same check; each is tried with
    // both codes.
    for (const Qt::Key tecla : {Qt::Key_F5, Qt::Key_F6}) {
        for (const auto &[codigo, mensagem] : clientes) {
            SCOPED_TRACE(std::string(tecla == Qt::Key_F5 ? "F5 " : "F6 ") + codigo);
            auto f = dialogo(QStringLiteral("0"));
            f->show();
            f->activateWindow();
            // The typed text has to reach the field that has the focus, which needs an active
            // window.
            ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
            f->tcliente->setFocus();
            const size_t antes = roteiro.textos().size();
            QTest::keyClicks(f->tcliente, QString::fromLatin1(codigo));
            // The key is pressed in the field itself, so no loss of focus has checked the code
            // beforehand.
            QTest::keyClick(f->tcliente, tecla);
            EXPECT_EQ(localvalor("select count(*) from receber"), "0");
            EXPECT_FALSE(f->jagravou);
            EXPECT_TRUE(f->isVisible());
            ASSERT_GT(roteiro.textos().size(), antes);
            // The first message after the key is compared and not the last, since the dialog may
            // go on to ask for a customer once the field is cleared.
            EXPECT_EQ(s(roteiro.textos()[antes]), s(mensagem));
            EXPECT_TRUE(f->tcliente->isZero());
            EXPECT_TRUE(f->tcliente->isEnabled());
            // an active customer typed the same way closes it with the plan in his name
            QTest::keyClicks(f->tcliente, QStringLiteral("5"));
            // The field was emptied by the refusal, so "5" is not appended to the earlier digits
            // and the same key now closes the dialog.
            QTest::keyClick(f->tcliente, tecla);
            EXPECT_FALSE(f->isVisible());
            EXPECT_TRUE(f->jagravou);
            EXPECT_EQ(localvalor("select count(*) from receber where cliente=5"), "3");
            // The next round expects an empty table after its refusal.
            ASSERT_TRUE(gravabanco(QStringLiteral("delete from receber")));
        }
    }
}

TEST_F(Plano, ACustomerFoundByTheDocumentIsCheckedAsATypedOne)
{
    // Gives the barred customer a document, so a search by document can find him.
    ASSERT_TRUE(gravabanco("update clientes set cpf='111.444.777-35' where codigo=6"));
    struct Caso
    {
        const char *cpf;
        bool escrito;
        // Null where the plan is written, since that case expects no message and leaves the loop
        // before reading this.
        const char *mensagem;
    };
    for (const Caso &c : {Caso{"529.982.247-25", true, nullptr},
                          Caso{"111.444.777-35", false,
                               "O Cliente CLIENTE BLOQUEADO está desativado para uso no "
                               "frente de caixa"}}) {
        SCOPED_TRACE(c.cpf);
        ASSERT_TRUE(gravabanco(QStringLiteral("delete from receber")));
        const size_t antes = roteiro.textos().size();
        auto f = dialogo(QStringLiteral("0"));
        // Filled in before the dialog is shown, because the search by document happens on showing,
        // with the code still 0.
        f->cnpjcpf->setText(QString::fromLatin1(c.cpf));
        f->show();
        EXPECT_EQ(f->jagravou, c.escrito);
        if (c.escrito) {
            EXPECT_EQ(s(f->tnome->text()), "CLIENTE CINCO");
            // the plan is written in his name: no other code may be handed to the sale now
            EXPECT_FALSE(f->tcliente->isEnabled());
            EXPECT_EQ(localvalor("select count(*) from receber where cliente=5"), "3");
            // A customer accepted by his document is accepted without a message.
            EXPECT_EQ(roteiro.textos().size(), antes);
            continue;
        }
        ASSERT_GT(roteiro.textos().size(), antes);
        EXPECT_EQ(s(roteiro.textos().back()), c.mensagem);
        EXPECT_TRUE(f->tcliente->isZero());
        EXPECT_TRUE(f->tcliente->isEnabled());
        EXPECT_EQ(localvalor("select count(*) from receber"), "0");
        // the dialog waits for an active customer
        f->bconfirmaClick();
        EXPECT_EQ(roteiro.textos().back(), "Para fechar é preciso informar o cliente");
        EXPECT_TRUE(f->isVisible());
        f->tcliente->setValue(Money::fromUnits(5));
        f->tclienteExit();
        f->bconfirmaClick();
        EXPECT_TRUE(f->jagravou);
        // The plan goes to the customer chosen in the end, and the line below shows that the one
        // first found by the document received nothing.
        EXPECT_EQ(localvalor("select count(*) from receber where cliente=5"), "3");
        EXPECT_EQ(localvalor("select count(*) from receber where cliente=6"), "0");
    }
}

TEST_F(Plano, BothDialogsShowOnlyTheCustomerNowTypedWithoutTheLastOnesPhone)
{
    // The customer is written on both databases because the plan dialog looks on the till's and
    // the settlement screen on the server's.
    for (auto *grava : {&gravabanco, &gravaservidor})
        ASSERT_TRUE((*grava)(QStringLiteral("insert into clientes(codigo,nome,cnpj,fonemovel) "
                                            "values(8,'CLIENTE OITO','11.222.333/0001-81',"
                                            "'41999990000')")));
    auto f = dialogo(QStringLiteral("0"));
    auto b = std::make_unique<Tfbaixarecpdv>();
    b->show();
    // A generic lambda, since the two dialogs are different classes that merely share the names of
    // these labels.
    const auto rotulos = [](auto &d) {
        return s(d.tnome->text() + "|" + d.tendereco->text() + "|" + d.cnpjcpf->text() + "|" +
                 d.telefone->text());
    };
    // Customer 8 has a phone and no address, customer 5 an address and no phone. In this order
    // whatever is not cleared shows up in the next customer's labels.
    for (int codigo : {8, 5}) {
        f->tcliente->setValue(Money::fromUnits(codigo));
        f->tclienteExit();
        b->tcliente->setValue(Money::fromUnits(codigo));
        EXPECT_TRUE(b->pesquisacliente());
    }
    EXPECT_EQ(rotulos(*f), "CLIENTE CINCO|RUA A nr. 7|529.982.247-25|");
    EXPECT_EQ(rotulos(*b), "CLIENTE CINCO|RUA A Nº 7|529.982.247-25|");
    f->tcliente->setValue(Money::fromUnits(8));
    f->tclienteExit();
    // Back to customer 8: the address is empty altogether, without a lone "nr." from the missing
    // number.
    EXPECT_EQ(rotulos(*f), "CLIENTE OITO||11.222.333/0001-81|41999990000");
}

// A row due before the sale (or on no calendar day) is refused with the plan: nothing is
// written, and the operator is told which row.
TEST_F(Plano, ARowDueBeforeTheSaleIsRefusedWithThePlan)
{
    auto f = dialogo(QStringLiteral("5"));
    // The sale is of 10/03/2025, so the first row falls one day before it. It is changed before
    // the dialog is shown, which is when the plan would be written.
    f->vencto[1] = QStringLiteral("09/03/2025");
    f->show();
    EXPECT_FALSE(f->jagravou);
    EXPECT_EQ(roteiro.textos().back(), "Vencimento inválido na parcela 1/3: 09/03/2025");
    EXPECT_EQ(localvalor("select count(*) from receber"), "0");
    // The flag is written together with the titles, so a refused plan must not leave it naming
    // this sale.
    EXPECT_NE(flag("numerovenda"), "321");
}

TEST_F(Plano, APlanThatCannotGoInWritesNothingAndIsTriedAgainOnClosing)
{
    ASSERT_TRUE(gravabanco("create exception recusa 'recusado'"));
    // The trigger refuses the third title only. The first two have then already been inserted, so
    // an empty table afterwards shows that they were rolled back.
    ASSERT_TRUE(gravacaodebloco("create trigger recusa_receber for receber before insert as "
                                "begin if (new.nro_documento='3/3') then exception recusa; end"));
    auto f = dialogo(QStringLiteral("5"));
    f->show();
    EXPECT_FALSE(f->jagravou);
    EXPECT_EQ(roteiro.textos().back(), "Não consegui gravar o contas a receber");
    EXPECT_EQ(localvalor("select count(*) from receber"), "0");
    EXPECT_NE(flag("numerovenda"), "321");
    // Closing tries to write again because jagravou is still false. The trigger is still there, so
    // the second attempt also leaves nothing behind.
    f->bconfirmaClick();
    EXPECT_FALSE(f->jagravou);
    EXPECT_EQ(localvalor("select count(*) from receber"), "0");
}

TEST_F(Plano, AStopBetweenThePlanAndTheSaleLeavesNoStrayTitles)
{
    auto f = dialogo(QStringLiteral("5"));
    f->show();
    // The starting point has to be real: the titles are written and the flag names the sale, which
    // itself was not recorded.
    ASSERT_EQ(flag("numerovenda"), "321");
    apagavendainterrompida(321);
    EXPECT_EQ(localvalor("select count(*) from receber"), "0");
    // The flag goes back to 0 together with the removal, so a later start has no sale left to
    // undo.
    EXPECT_EQ(flag("numerovenda"), "0");
    EXPECT_TRUE(roteiro.textos().empty());
}

// A half-recorded sale the start could not remove is named by the flag the plan rewrites: it
// goes with the plan of the sale after it, or that plan is not written, so that no flag stops
// naming it while its receivables stay for a sale never made.
TEST_F(Plano, APlanAfterAHalfRecordedSaleTheStartCouldNotRemoveTakesItAway)
{
    // The state left by an interrupted sale: a sale header, one title and the flag naming it. The
    // next sale of the tests is 321.
    ASSERT_TRUE(gravacaodebloco(
        "insert into fec_saidas(numero,data) values(320,'2025-01-02');\n"
        "insert into receber(codigo,nro_venda,cliente,vr_parcela) values(901,320,5,10);\n"
        "update flags set numerovenda='320';"));
    ASSERT_TRUE(gravabanco("create exception recusa 'recusado'"));
    // Refuses the removal of sale 320's title, so the plan of 321 cannot clear the old sale before
    // going in.
    ASSERT_TRUE(gravacaodebloco("create trigger recusa_receber for receber before delete as "
                                "begin if (old.nro_venda=320) then exception recusa; end"));
    {
        auto f = dialogo(QStringLiteral("5"));
        f->show();
        EXPECT_FALSE(f->jagravou);
        EXPECT_EQ(roteiro.textos().back(), "Não consegui gravar o contas a receber");
        // The flag still names 320, so the old title can be found and removed later; had it moved
        // to 321 that title would be orphaned.
        EXPECT_EQ(flag("numerovenda"), "320");
        EXPECT_EQ(localvalor("select count(*) from receber where nro_venda=321"), "0");
    }
    // With the obstacle gone a new dialog does in one go what the first could not: remove 320 and
    // write 321.
    ASSERT_TRUE(gravabanco("drop trigger recusa_receber"));
    auto f = dialogo(QStringLiteral("5"));
    f->show();
    EXPECT_TRUE(f->jagravou);
    EXPECT_EQ(flag("numerovenda"), "321");
    EXPECT_EQ(localvalor("select count(*) from receber where nro_venda=320"), "0");
    // The header of the old sale goes as well as its title; both belong to what the flag named.
    EXPECT_EQ(localvalor("select count(*) from fec_saidas where numero=320"), "0");
    EXPECT_EQ(localvalor("select count(*) from receber where nro_venda=321"), "3");
}

// ---- the statement ----

class Extrato : public Contas
{
protected:
    // The dates are fixed here, unlike in the base class, because the printed text holds dates and
    // amounts that are compared literally.
    void SetUp() override
    {
        Contas::SetUp();
        // a Sunday business date; the title fell due on the Saturday eight days back
        geral->datahoje = QDate(2025, 3, 16);
        ASSERT_TRUE(gravaservidor(
            "insert into receber(codigo,cliente,nro_venda,situacao,valor_a_receber,dt_emissao,"
            "dt_vencimento) values(1,5,44,'EM ABERTO',100,'2025-02-08','2025-03-08')"));
        // The statement's printer settings are in PARAM, which the shared data does not fill;
        // parametros later updates this row.
        ASSERT_TRUE(gravabanco("delete from PARAM"));
        ASSERT_TRUE(gravabanco("insert into PARAM(codigo,usuario) values(1,'TESTE')"));
    }
    // The shared module outlives the test, so a fiscal printer put into it must be replaced before
    // the next one.
    void TearDown() override
    {
        geral->ecf = std::make_unique<ecf::SemImpressoraFiscal>();
        Contas::TearDown();
    }
    // Sets the path and the port of the statement's printer and opens the dataset again, since the
    // rows already in memory would still have the old values.
    void parametros(const QString &rede, const QString &porta)
    {
        ASSERT_TRUE(gravabanco("update PARAM set caminhoredeORCAMENTO=" + quoted(rede) +
                               ",PORTAORCAMENTO=" + quoted(porta)));
        geral->clientparam.open(QStringLiteral("select * from PARAM"));
    }
    // Calls the handlers directly in the order of use: leaving the code brings the customer,
    // confirming prints. The dialog is returned so that its text can be compared with what was
    // printed.
    std::unique_ptr<Tfcrcliente> imprime()
    {
        auto f = std::make_unique<Tfcrcliente>();
        f->tcodigo->setValue(Money::fromUnits(5));
        f->tcodigoExit();
        f->bconfirmaClick();
        return f;
    }
};

TEST_F(Extrato, TheTextPathGetsTheStatementWithItsFineAndInterest)
{
    // Sends the port's output to a file of the installation folder, where the test can read it.
    inst.escreve(QStringLiteral("portas.ini"), "[PORTAS]\r\nLPT1=c:\\duvela\\lpt1.txt\r\n");
    // With path and port both empty the text goes to LPT1.
    parametros({}, {});
    auto f = imprime();
    QFile arquivo(inst.arquivo(QStringLiteral("lpt1.txt")));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QString texto = QString::fromLatin1(arquivo.readAll());
    // From Saturday the 8th to Sunday the 16th are 8 days, less 2 for the weekend: 6 days at 0,10
    // make 0,60, and the fine of 2,00 brings 100 to 102,60. The amount is aligned to the right in
    // 20 columns.
    EXPECT_TRUE(texto.contains("TOTAL C/MULTA E ATM.....: " + QString(14, ' ') + "102,60"))
        << s(texto);
    EXPECT_TRUE(texto.contains("NOME: CLIENTE CINCO"));
    EXPECT_TRUE(texto.contains("1       44      08/02   08/03/2025      100,00")) << s(texto);
    EXPECT_TRUE(roteiro.textos().empty());

    // a path that cannot be opened
    parametros(QStringLiteral("c:\\duvela\\nao\\existe\\lpt.txt"), {});
    // The folder does not exist, so the file cannot be created; this stands for a printer that
    // cannot be reached.
    imprime();
    EXPECT_TRUE(roteiro.textos().back().startsWith("Impressora desligada ou fora da rede: "));
}

// A title not yet due that was paid in part is not late: the count starts at its due date, or
// at its last partial receipt when that came after it.
TEST_F(Extrato, APartialReceiptBeforeTheDueDateMakesNoTitleLate)
{
    // Due on the 20th, four days after the business date, so this title owes neither fine nor
    // interest.
    ASSERT_TRUE(gravaservidor(
        "insert into receber(codigo,cliente,nro_venda,situacao,valor_a_receber,dt_emissao,"
        "dt_vencimento) values(2,5,45,'EM ABERTO',100,'2025-02-08','2025-03-20')"));
    // The receipt is dated before the due date. Counting from it would make the title eleven days
    // late on the 16th.
    ASSERT_TRUE(gravaservidor("insert into recparcial(codigo,valorrecebido,dtrecebimento) "
                              "values(2,50,'2025-03-05')"));
    inst.escreve(QStringLiteral("portas.ini"), "[PORTAS]\r\nLPT1=c:\\duvela\\lpt1.txt\r\n");
    parametros({}, {});
    imprime();
    QFile arquivo(inst.arquivo(QStringLiteral("lpt1.txt")));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QString texto = QString::fromLatin1(arquivo.readAll());
    // the fine and interest of the late title alone
    EXPECT_TRUE(texto.contains("TOTAL C/MULTA E ATM.....: " + QString(14, ' ') + "202,60"))
        << s(texto);
}

TEST_F(Extrato, AModelNameSendsTheTextThroughTheLibraryEndedByTheCut)
{
    inst.escreve(QStringLiteral("portas.ini"), "[PORTAS]\r\nCOM3=c:\\duvela\\com3.bin\r\n");
    // The name of a model in place of a path is what selects the library; the port then says where
    // its bytes go, here a file.
    parametros(QStringLiteral("MP 4200 TH"), QStringLiteral("COM3"));
    imprime();
    QFile arquivo(inst.arquivo(QStringLiteral("com3.bin")));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QByteArray bytes = arquivo.readAll();
    EXPECT_TRUE(bytes.contains("TOTAL C/MULTA E ATM.....: ")) << bytes.toStdString();
    // The command has to be the very last bytes, after the whole text, otherwise the paper would
    // be cut inside the statement.
    EXPECT_TRUE(bytes.endsWith("\x1bm"));
}

// With a fiscal printer the statement is its management report and nothing reaches the receipt
// printer; a report the printer refuses is told.
TEST_F(Extrato, AFiscalPrinterTakesTheStatementAsAManagementReport)
{
    // The receipt port is configured on purpose: the missing file below then shows that nothing
    // was sent to it, and not that it had nowhere to go.
    inst.escreve(QStringLiteral("portas.ini"), "[PORTAS]\r\nLPT1=c:\\duvela\\lpt1.txt\r\n");
    parametros({}, {});
    auto *impressora = new ecf::ImpressoraFiscalFalsa;
    // The module takes ownership. The plain pointer is kept for reading the reports and stays
    // valid until TearDown puts another printer in its place.
    geral->ecf.reset(impressora);
    auto f = imprime();
    ASSERT_EQ(impressora->relatorios.size(), 1u);
    // The report is the same text the dialog holds, so the fiscal printer gets the fine and the
    // interest as the receipt printer would.
    EXPECT_EQ(impressora->relatorios[0], f->memoreceber);
    EXPECT_TRUE(impressora->relatorios[0].contains("TOTAL C/MULTA E ATM.....: " + QString(14, ' ') +
                                                   "102,60"));
    EXPECT_FALSE(QFile::exists(inst.arquivo(QStringLiteral("lpt1.txt"))));
    EXPECT_TRUE(roteiro.textos().empty());

    // Makes the next management report fail.
    impressora->falhas[QStringLiteral("RelatorioGerencial")] = 1;
    imprime();
    ASSERT_FALSE(roteiro.textos().empty());
    EXPECT_EQ(roteiro.textos().back(), "Falha da impressora fiscal em RelatorioGerencial");
    // After the refusal the statement is not redirected to the receipt printer either.
    EXPECT_FALSE(QFile::exists(inst.arquivo(QStringLiteral("lpt1.txt"))));
}

// The lookup's button opens the customers, empty at first; the one chosen there is the
// statement's.
TEST_F(Extrato, TheLookupButtonBringsTheChosenCustomer)
{
    Tfcrcliente f;
    f.bpesquisar_registros->click();
    ASSERT_NE(fconsulta, nullptr);
    EXPECT_EQ(f.movimentacao, "CONSULTA_CLIENTES");
    EXPECT_TRUE(instrucaoconsulta.endsWith(" from CLIENTES where codigo=1312322"));
    // The base is the statement without its WHERE, so that the lookup can put the conditions of a
    // search after it.
    EXPECT_EQ(instrucaobase + " where codigo=1312322", instrucaoconsulta);
    fconsulta->close();
    // Plays the choice made in the lookup, which hands the code back through this shared variable.
    retornoconsulta = QStringLiteral("5");
    f.FormActivate();
    EXPECT_EQ(f.tcodigo->inteiro(), 5);
    EXPECT_EQ(f.tnome->text(), "CLIENTE CINCO");
    EXPECT_EQ(f.tendereco->text(), "RUA A");
    // The returned code is used up. Left in place, the next activation of a window that reads it
    // would take the same customer again.
    EXPECT_TRUE(retornoconsulta.isEmpty());
}

TEST_F(Extrato, NoOpenTitleAndAServerOutOfReach)
{
    auto f = std::make_unique<Tfcrcliente>();
    f->tcodigo->setValue(Money::fromUnits(6));
    f->bconfirmaClick();
    EXPECT_EQ(roteiro.textos().back(), "Este cliente não possui nenhum conta em aberto");
    // The code is cleared so that another can be typed right away.
    EXPECT_TRUE(f->tcodigo->isZero());
    // As the file is gone and the connection dropped, the next query has to connect and fails; the
    // message differs from that of a customer without titles.
    QFile::remove(servidor);
    geral->pdv.desconecta();
    f->tcodigo->setValue(Money::fromUnits(5));
    f->bconfirmaClick();
    EXPECT_TRUE(roteiro.textos().back().startsWith(
        "Erro ao pesquisar títulos, provavelmente o servidor está fora do ar: "));
}

// ---- a MySQL server ----

TEST(ContasMysql, TheListAndASettlementOnAMySqlServer)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "sem servidor MySQL";
    InstalacaoTeste inst;
    const BancoMysqlTeste banco(QStringLiteral("contasreceber"));
    MensageiroRoteiro roteiro;
    inst.escreve(QStringLiteral("estacao.ini"), "[ESTACAO]\r\nserialvolume=AAAA1111\r\n");
    inst.escreve(QStringLiteral("portas.ini"), "[PDF]\r\nRecibo=c:\\duvela\\recibo.pdf\r\n");
    ServidorMysql::doAmbiente().apontaprincipal(banco.nome);
    geral->codigogeraldaloja = 1;
    geral->usua = QStringLiteral("TESTE");
    geral->datahoje = QDate::currentDate();
    // One database plays both parts here, so the rows are inserted once. A second run of the same
    // inserts would collide with the first.
    dados(false);
    // Opened after the rows are written, since the store's fine and interest are read from this
    // dataset.
    geral->clientlojas.open(QStringLiteral("select * from lojas where codigo=1"));
    geral->clientparam2.open(QStringLiteral("select * from PARAM2"));
    for (int i = 1; i <= 3; ++i)
        titulo(i, 10);
    // The helpers use ASSERT, which ends only the helper itself; the test has to stop on its own
    // if the data did not go in.
    if (::testing::Test::HasFatalFailure()) return;
    auto valor = [](const QString &sql) {
        Dataset d(&geral->pdv);
        d.open(sql);
        return d.isEmpty() ? QString() : d.field(0).asString();
    };

    Tfbaixarecpdv f;
    f.show();
    f.tcliente->setValue(Money::fromUnits(5));
    QTest::keyClick(f.tcliente, Qt::Key_Return);
    ASSERT_EQ(f.grade->rowCount(), 3)
        << (roteiro.textos().empty() ? "" : s(roteiro.textos().back()));
    EXPECT_EQ(f.vr_multa, Money::fromUnits(6));
    EXPECT_EQ(f.vr_juros, Money::fromUnits(3));
    // Three titles of 103 each, the same figures as on Firebird, although the dates are computed
    // in the other dialect.
    EXPECT_EQ(f.totalreceber, Money::fromUnits(309));

    // a mark the server refuses is told, and the list keeps the server's marks
    ASSERT_TRUE(gravaservidor("create trigger recusamarca before update on receber for each row "
                              "begin if not (new.nossonumero <=> old.nossonumero) then signal "
                              "sqlstate '45000' set message_text='titulo em cobranca judicial'; "
                              "end if; end"));
    f.grade->setCurrentCell(0, 0);
    QTest::keyClick(f.grade, Qt::Key_Insert);
    EXPECT_TRUE(roteiro.textos().back().startsWith(
        "A marcação do título não foi gravada no servidor: "))
        << s(roteiro.textos().back());
    EXPECT_TRUE(roteiro.textos().back().contains("titulo em cobranca judicial"));
    EXPECT_EQ(valor("select count(*) from receber where nossonumero='ok'"), "0");
    // The refused title does not count as selected, and the cell below stays empty: the list
    // follows the server and not the key pressed.
    EXPECT_EQ(f.qtdeselecionada, 0);
    EXPECT_EQ(s(f.grade->item(0, 0)->text()), "");
    ASSERT_TRUE(gravaservidor("drop trigger recusamarca"));

    f.grade->setCurrentCell(0, 0);
    QTest::keyClick(f.grade, Qt::Key_Insert);
    f.formapagto = 1;
    f.nomeforma = QStringLiteral("DINHEIRO");
    definerespostamodal([](QDialog &d) {
        // Lowers the amount to 50 when the amount dialog opens; another dialog would simply be
        // accepted.
        if (auto *pega = qobject_cast<Tfpega *>(&d)) pega->tvalor->setValue(Money::fromUnits(50));
        return 1;
    });
    roteiro.responde(true);
    f.teclas(Qt::Key_F4);
    definerespostamodal({});
    // 103 less 50 leaves 53, as on Firebird. The values are cast because the decimals would
    // otherwise be part of the text.
    EXPECT_EQ(valor("select concat(situacao,':',cast(valor_a_receber as signed),':',"
                    "cast(vrpagoparcial as signed)) from receber where codigo=1"),
              "EM ABERTO:53:50");
    EXPECT_EQ(valor("select count(*) from recparcial where codigo=1"), "1");
    // one database here: the server's entry is the till's, and the money is counted once
    EXPECT_EQ(valor("select count(*) from fcaixa where ncodigo_receber=1"), "1");
    // A second entry, written as the till's own, would make this 100.
    EXPECT_EQ(valor("select cast(sum(contasrecebidas) as signed) from fcaixa"), "50");

    // the three joined: the summary read back under the key the table gave it
    ASSERT_EQ(f.grade->rowCount(), 3);
    f.teclas(Qt::Key_F6);
    roteiro.responde(true);
    f.teclas(Qt::Key_F11);
    // After the join the customer has one title, so the query needs no code to find it.
    const QString n = valor("select codigo from receber where cliente=5");
    ASSERT_FALSE(n.isEmpty());
    EXPECT_EQ(roteiro.textos().back(),
              "3 títulos reunidos em um só nº documento: " + n + "-RESUMO");
    // The mark that the join uses to find its new row is empty again, so the summary does not come
    // back as selected.
    EXPECT_EQ(valor("select concat(count(*),':',max(nro_documento),':',max(observacao),':',"
                    "coalesce(max(nossonumero),'')) from receber where cliente=5"),
              "1:" + n + "-RESUMO:DUPLICATA Nº " + n + "-RESUMO A RECEBER:");
    EXPECT_EQ(f.grade->rowCount(), 1);

    // the summary goes in, but nothing finds it by its join's mark after: told as written
    const int resumo = valor("select cast(valor_a_receber as signed) from receber").toInt();
    // Two more late titles, each worth 103, to be joined with the summary.
    titulo(50, 10);
    titulo(51, 10);
    // Blanks a mark beginning with J on update, so the join cannot find its summary by that mark
    // although the row itself was written.
    ASSERT_TRUE(gravaservidor("create trigger semmarca before update on receber for each row set "
                              "new.nossonumero=if(new.nossonumero like 'J%','',new.nossonumero)"));
    f.pesquisa();
    f.teclas(Qt::Key_F6);
    roteiro.responde(true);
    f.teclas(Qt::Key_F11);
    EXPECT_EQ(s(roteiro.textos().back()),
              "3 títulos reunidos em um só documento, mas não consegui ler o seu número: o título "
              "não foi achado pela sua marca");
    // The amount is that of the first summary, read before the join, plus twice 103: the old
    // titles are gone and their value is in the new one.
    EXPECT_EQ(s(valor("select concat(count(*),':',cast(max(valor_a_receber) as signed)) from "
                      "receber where cliente=5")),
              "1:" + std::to_string(resumo + 2 * 103));
    EXPECT_EQ(f.grade->rowCount(), 1);
}

// ---- a till killed while it settles and joins ----

const char *variavelcorte = "BALCORA_QUEDA_CONTAS";
// Parent and child share this text: the child prints it on reaching the cut, and the parent kills
// it on seeing it.
const char *marca = "CORTE-AQUI";

// The child: titles 1 and 2 marked and settled in full, then 3 to 5 marked and joined, cut
// where its parent said.
TEST(ContasQueda, Filho)
{
    // The cut comes from the parent. Without one this is an ordinary run of the test program, so
    // the body must not touch any database.
    const QString corte = cortedopai(variavelcorte);
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the crash test";
    MensageiroRoteiro roteiro;
    // Accepts the dialogs as they open, since no one is there to answer in a child process.
    definerespostamodal([](QDialog &) { return 1; });
    entra();
    // Set before the screen opens and before the first settlement, so that the statements counted
    // are those of the whole run.
    paranocorte(corte, marca);
    Tfbaixarecpdv f;
    f.show();
    f.tcliente->setValue(Money::fromUnits(5));
    QTest::keyClick(f.tcliente, Qt::Key_Return);
    // The marks are written straight to the server; the search that follows reads them as if they
    // had been made with the keys.
    EXPECT_TRUE(
        gravaservidor(QStringLiteral("update receber set nossonumero='ok' where codigo in (1,2)")));
    f.pesquisa();
    f.formapagto = 1;
    f.nomeforma = QStringLiteral("DINHEIRO");
    roteiro.responde(true);
    f.teclas(Qt::Key_F4);
    EXPECT_TRUE(gravaservidor(
        QStringLiteral("update receber set nossonumero='ok' where codigo in (3,4,5)")));
    f.pesquisa();
    roteiro.responde(true);
    // Joins the remaining three. Titles 1 and 2 are settled by now and no longer in the list.
    f.teclas(Qt::Key_F11);
    // Reached when no cut stopped the run. It gives the mark at the end, so the case without a cut
    // is also killed, with everything already done.
    esperanamarca(marca);
}

// Each settled title's state on both databases: "PAGO r1 s1 l1" settled with its receipt and
// both cash entries (the local one under the code the server's names), "EM ABERTO r0 s0 l0"
// untouched.
QString baixado(int codigo)
{
    const QString c = QString::number(codigo);
    Dataset d(&geral->pdv);
    // Counts the receipts and the server's cash entries of the title, and takes the number its
    // entry gives to the till's.
    d.open("select situacao,(select count(*) from recparcial where codigo=" + c +
           "),(select count(*) from fcaixa where ncodigo_receber=" + c +
           "),(select max(numerodeordempdv) from fcaixa where ncodigo_receber=" + c +
           ") from receber where codigo=" + c);
    if (d.isEmpty()) return QStringLiteral("?");
    Dataset l(&geral->conexao);
    // Asks for code and number together, so an entry that merely belongs to the same title but has
    // another code is not taken for the till's copy.
    l.open("select count(*) from fcaixa where ncodigo_receber=" + c +
           " and codigo=numerodeordempdv and codigo=" + QString::number(d.field(3).asInteger()));
    return d.field(0).asString() + " r" + d.field(1).asString() + " s" + d.field(2).asString() +
           " l" + l.field(0).asString();
}

// The join: "juntados" the summary alone, "separados" the three titles alone.
QString juntado()
{
    // Both counts come from one statement on Firebird's one-row table, so they describe the same
    // moment.
    Dataset d(&geral->pdv);
    d.open(QStringLiteral("select (select count(*) from receber where codigo in (3,4,5)),"
                          "(select count(*) from receber where nro_documento like '%-RESUMO' "
                          "and valor_a_receber=309) from rdb$database"));
    // Checking both counts matters: a summary beside the old titles would make the customer owe
    // twice, and neither of them would lose the debt.
    const QString a = d.field(0).asString(), b = d.field(1).asString();
    if (a == "0" && b == "1") return QStringLiteral("juntados");
    if (a == "3" && b == "0") return QStringLiteral("separados");
    // A state between the two is returned as its counts, for example "3/1", so that a failure
    // shows what was left.
    return a + "/" + b;
}

// Both on a till with the back office's server and on one whose server is its own database (no
// pdv.ini), where the server's cash entry is the till's and no second one is written.
TEST(ContasQueda, AKillAnywhereLeavesEachTitleSettledOnceOrUntouchedAndTheJoinWholeOrUndone)
{
    // A place to kill the child, the statement's text and which occurrence of it, followed by the
    // state expected of title 1, of title 2 and of the join.
    struct Corte
    {
        const char *padrao;
        // Counts from 1. An empty pattern with 0 means no cut on the way: the child runs to its
        // end.
        int vez;
        const char *titulo1, *titulo2, *juncao;
    };
    const char *pago = "PAGO r1 s1 l1", *aberto = "EM ABERTO r0 s0 l0";
    // one database: the one entry is the server's, under its own code
    const char *pagoaqui = "PAGO r1 s1 l0";
    // With two databases each settlement inserts two cash entries, the server's and then the
    // till's. So the second insert is title 1's local entry, and the fourth is title 2's.
    const Corte cortes[] = {
        // inside the first title's server transaction
        {"insert into recparcial", 1, aberto, aberto, "separados"},
        {"insert into fcaixa", 1, aberto, aberto, "separados"},
        // before its local cash entry: the screen's opening copies it from the server
        {"insert into fcaixa", 2, pago, aberto, "separados"},
        // between the titles
        {"update receber set situacao", 2, pago, aberto, "separados"},
        {"insert into fcaixa", 4, pago, pago, "separados"},
        // inside the join
        {"insert into receber", 1, pago, pago, "separados"},
        {"delete from receber", 1, pago, pago, "separados"},
        {"", 0, pago, pago, "juntados"},
    };
    // With one database there is a single cash entry for each title, so the second insert already
    // belongs to title 2, and it is cut inside that title's transaction.
    const Corte cortesumbanco[] = {
        {"insert into recparcial", 1, aberto, aberto, "separados"},
        {"insert into fcaixa", 1, aberto, aberto, "separados"},
        {"update receber set situacao", 2, pagoaqui, aberto, "separados"},
        {"insert into fcaixa", 2, pagoaqui, aberto, "separados"},
        {"insert into receber", 1, pagoaqui, pagoaqui, "separados"},
        {"", 0, pagoaqui, pagoaqui, "juntados"},
    };
    for (const bool umbanco : {false, true}) {
        SCOPED_TRACE(umbanco ? "one database" : "the back office's server");
        // The two tables differ in length, so a span gives both the same type for the loop.
        for (const Corte &c :
             umbanco ? std::span<const Corte>(cortesumbanco) : std::span<const Corte>(cortes)) {
            SCOPED_TRACE(std::string(c.padrao) + " " + std::to_string(c.vez));
            // A new installation for each cut, so that what a kill leaves behind cannot reach the
            // next case.
            InstalacaoTeste inst{InstalacaoTeste::Opcoes{.trafego = true}};
            preparaservidor(inst);
            // Without pdv.ini the till takes its own database as the server, and the second file
            // stays unused.
            if (umbanco) QFile::remove(inst.arquivo(QStringLiteral("pdv.ini")));
            entra();
            dados(!umbanco);
            for (int i = 1; i <= 5; ++i)
                titulo(i, 10);
            if (HasFatalFailure()) return;
            // Closes this process's connections, so that the child is alone on the files, and
            // makes the later entra build the module afresh.
            delete geral;
            geral = nullptr;
            const ProcessoFilho filho = matanamarca(
                variavelcorte, QString::fromLatin1(c.padrao) + "|" + QString::number(c.vez),
                QStringLiteral("ContasQueda.Filho"), marca);
            // If the mark was not reached the child ended or failed earlier, and the databases
            // would say nothing about this cut; what it printed is shown.
            ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
            EXPECT_TRUE(filho.morto());

            // the next start: the settlement screen's opening mends the local cash
            entra();
            MensageiroRoteiro roteiro;
            {
                // Opening the screen and closing it again is enough; no customer is searched. The
                // local entries missing after the cut are completed on opening.
                Tfbaixarecpdv f;
                f.show();
            }
            EXPECT_EQ(s(baixado(1)), c.titulo1);
            EXPECT_EQ(s(baixado(2)), c.titulo2);
            EXPECT_EQ(s(juntado()), c.juncao);
            // one cash entry of the till for each title settled
            Dataset l(&geral->conexao);
            l.open(QStringLiteral("select count(*) from fcaixa"));
            // Each comparison gives 1 for a title that was settled and 0 for one left untouched,
            // so the sum is the number of cash entries the till must have. A copy made twice would
            // show here.
            EXPECT_EQ(l.field(0).asInteger(), (QString::fromLatin1(c.titulo1) != aberto) +
                                                  (QString::fromLatin1(c.titulo2) != aberto));
            // Released before the installation of this round is removed, since the connections
            // still point into its folder.
            delete geral;
            geral = nullptr;
        }
    }
}

} // namespace
