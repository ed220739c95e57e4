// Bank and cash entries through their form: the account's chain of balances on both engines,
// the cost and price of a product the entry is charged to, a transfer written as two entries
// at once, the delete with what it undoes, the checks before a save, the payment posting of
// the cash movements window, and the entry's receipt in a copy of the store's letterhead.
#include "apoiovenda.h"
#include "core/sistema.h"
#include "core/uconsulta.h"
#include "core/widgets/evcheckbox.h"
#include "core/widgets/evdateedit.h"
#include "core/widgets/evnumedit.h"
#include "tillfunctions/u_lanban.h"
#include "tillfunctions/ucaixa.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

using namespace apoiovenda;

namespace {

// Two accounts, a revenue and an expense centre (the revenue one prints receipts), the
// user's rights over the entries.
const QString contas = QStringLiteral(
    "insert into bancos(codigo,banco,nome,saldo,permitealterardata) values(90,1,'CAIXA',0,'SIM');"
    "insert into bancos(codigo,banco,nome,saldo,permitealterardata) values(91,1,'BANCO',0,'SIM');"
    "insert into ccusto(codigo,sequencia,historico,despesa_receita,categoria,ativo,imprimerecibo) "
    "values(10,'1.1.0.000','VENDAS','RECEITA','A','SIM','SIM');"
    "insert into ccusto(codigo,sequencia,historico,despesa_receita,categoria,ativo,imprimerecibo) "
    "values(11,'2.1.0.000','DESPESAS GERAIS','DESPESA','A','SIM','NAO');"
    "update param set acesso32_1='True', acesso32_2='True', acesso32_3='True', "
    "acesso32_4='True';");

struct Form
{
    explicit Form(QWidget *pai = nullptr)
        : f(new Tflanban(pai))
    {
        f->FormShow();
    }
    ~Form() { delete f.data(); }
    Tflanban *operator->() { return f.data(); }
    QPointer<Tflanban> f;
};

// An entry as the operator makes it: Insert, the account, the date, the centre, the amount,
// Save, yes.
void lanca(
    Loja &loja, Tflanban &f, int banco, int ccusto, const char *valor, QDate data, int produto = 0)
{
    f.binsereClick();
    f.tbanco->setValue(banco);
    f.mostrabanco();
    f.TDT_LANCAMENTO->setDate(data);
    f.tccusto->setValue(ccusto);
    f.saiccusto();
    if (produto) f.tcodigoproduto->setValue(produto);
    f.TVALOR->setValue(Money::fromText(QString::fromLatin1(valor)));
    loja.caixa.roteiro.responde(true);
    f.bsalvaClick();
}

std::string cadeia(int banco)
{
    return valor(
        "select list(cast(saldo_anterior as integer) || '/' || cast(saldo_atual as "
        "integer), ' ') from (select saldo_anterior,saldo_atual from lanbanco where banco=" +
        QString::number(banco) + " order by dt_lancamento,codigo)");
}

} // namespace

// Firebird keeps each account's chain from the entries' dates: an entry dated before the
// others moves every later one and the account's balance.
TEST(Lancamentos, TheChainOfAnAccountFollowsTheEntryDates)
{
    Loja loja(contas);
    Form f;
    lanca(loja, *f.f, 90, 10, "100", QDate(2024, 3, 10));
    EXPECT_EQ(valor("select debito_credito||' '||historico||' '||usuario||' '||codloja from "
                    "lanbanco"),
              "CREDITO VENDAS G 1");
    lanca(loja, *f.f, 90, 11, "30", QDate(2024, 3, 12));
    EXPECT_EQ(cadeia(90), "0/100 100/70");
    EXPECT_EQ(valor("select cast(saldo as integer) from bancos where codigo=90"), "70");
    lanca(loja, *f.f, 90, 10, "50", QDate(2024, 3, 5));
    EXPECT_EQ(cadeia(90), "0/50 50/150 150/120");
    EXPECT_EQ(valor("select cast(saldo as integer) from bancos where codigo=90"), "120");
    EXPECT_TRUE(loja.caixa.textos().filter("Erro").isEmpty())
        << loja.caixa.textos().join('|').toStdString();

    // the only entry of an account deleted: the account has no balance any more
    Form g;
    lanca(loja, *g.f, 91, 10, "10", QDate(2024, 3, 5));
    retornoconsulta = QString::fromStdString(valor("select codigo from lanbanco where banco=91"));
    g->movimentacao = QStringLiteral("CONSULTA_LANBANCO");
    g->FormActivate();
    loja.caixa.roteiro.responde(true);
    g->bexcluiClick();
    EXPECT_EQ(valor("select count(*) from lanbanco where banco=91"), "0");
    EXPECT_EQ(valor("select coalesce(saldo,-1) from bancos where codigo=91"), "-1");
    EXPECT_TRUE(valor("select historico from auditoria")
                    .starts_with("USUÁRIO: G - APAGOU LANC.BANCARIO CODIGO: "));
}

// An entry charged to a product adds its amount to the cost and prices it by the margin and
// charges, then by the desired profit; at 100 % or more of profit the price is the margin's;
// the delete takes the amount back.
TEST(Lancamentos, AnEntryChargedToAProductMovesItsCost)
{
    Loja loja(contas + "update produtos set margemlucro=50, iss=10, prcusto=10, "
                       "lucro_desejado=null, imposto_de_renda=null where codigo='1';");
    const auto preco = [] {
        return valor("select cast(prcusto as numeric(15,4))||' '||cast(prvenda as numeric(15,4)) "
                     "from produtos where codigo='1'");
    };
    const struct
    {
        const char *lucro;
        const char *esperado;
    } casos[] = {{"null", "15.0000 24.0000"}, {"20", "15.0000 21.4286"}, {"90", "15.0000 24.0000"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.lucro);
        ASSERT_TRUE(gravabanco(QStringLiteral("update produtos set prcusto=10, prvenda=9, "
                                              "lucro_desejado=%1 where codigo='1'")
                                   .arg(QLatin1String(c.lucro))));
        Form f;
        lanca(loja, *f.f, 90, 11, "5", QDate(2024, 3, 10), 1);
        EXPECT_EQ(preco(), c.esperado);
    }
    // the last entry deleted: the cost goes back, the charges out of the price
    ASSERT_TRUE(
        gravabanco(QStringLiteral("update produtos set lucro_desejado=20 where codigo='1'")));
    Form g;
    retornoconsulta = QString::fromStdString(valor("select max(codigo) from lanbanco"));
    g->movimentacao = QStringLiteral("CONSULTA_LANBANCO");
    g->FormActivate();
    EXPECT_FALSE(g->TVALOR->isEnabled());
    EXPECT_FALSE(g->tcodigoproduto->isEnabled());
    loja.caixa.roteiro.responde(true);
    g->bexcluiClick();
    EXPECT_EQ(preco(), "10.0000 12.5000");
    EXPECT_TRUE(loja.caixa.textos().filter("Erro").isEmpty())
        << loja.caixa.textos().join('|').toStdString();
}

// "Entre contas ?": the debit on the account and the credit of the opposite centre on the
// destination, two entries with their own codes, written together.
TEST(Lancamentos, ATransferWritesBothEntries)
{
    Loja loja(contas);
    Form f;
    f->binsereClick();
    f->tbanco->setValue(90);
    f->mostrabanco();
    f->TDT_LANCAMENTO->setDate(QDate(2024, 3, 10));
    f->tccusto->setValue(11);
    f->saiccusto();
    EXPECT_EQ(f->TDEBITO_CREDITO->currentText(), "DEBITO");
    EXPECT_FALSE(f->TDEBITO_CREDITO->isEnabled());
    f->entrecontas->setChecked(true);
    f->TVALOR->setValue(40);
    // the destination is the account's own: refused
    f->contadestino->setCurrentIndex(f->contadestino->findText("90   - CAIXA"));
    f->ccustodestino->setCurrentIndex(1);
    f->bsalvaClick();
    EXPECT_EQ(loja.caixa.textos().last(), "Informe uma conta destino diferente da atual");
    f->contadestino->setCurrentIndex(f->contadestino->findText("91   - BANCO"));
    f->ccustodestino->setCurrentIndex(0);
    // leaving the destination centre saves, blank or not; opening its list or another window
    // coming up is not leaving it
    const auto sai = [&](Qt::FocusReason razao) {
        QFocusEvent e(QEvent::FocusOut, razao);
        QCoreApplication::sendEvent(f->ccustodestino, &e);
    };
    sai(Qt::TabFocusReason);
    EXPECT_EQ(loja.caixa.textos().last(), "Informe o centro de custo da conta destino");
    ASSERT_EQ(f->ccustodestino->itemText(1), "10   - VENDAS");
    f->ccustodestino->setCurrentIndex(1);
    const qsizetype vistos = loja.caixa.textos().size();
    sai(Qt::PopupFocusReason);
    sai(Qt::ActiveWindowFocusReason);
    EXPECT_EQ(loja.caixa.textos().size(), vistos);
    EXPECT_EQ(valor("select count(*) from lanbanco"), "0");
    loja.caixa.roteiro.responde(true);
    sai(Qt::TabFocusReason);
    EXPECT_EQ(valor("select list(banco||' '||debito_credito||' '||cast(valor as integer)||' '||"
                    "historico||' '||ccusto, '|') from (select * from lanbanco order by codigo)"),
              "90 DEBITO 40 DESPESAS GERAIS 11|91 CREDITO 40 DESPESAS GERAIS 10");
    EXPECT_EQ(cadeia(90), "0/-40");
    EXPECT_EQ(cadeia(91), "0/40");
    EXPECT_EQ(valor("select count(distinct codigo) from lanbanco"), "2");
    EXPECT_FALSE(f->japerguntou);
}

// A destination is the account or centre chosen, whatever its code's length (the list shows
// four of its digits); one removed since the lists were filled gets nothing, and neither does
// the account the money would leave.
TEST(Lancamentos, ATransferReachesTheDestinationChosenOrNothing)
{
    struct Caso
    {
        const char *nome;
        const char *depoisdaslistas;
        const char *mensagem;
        const char *lancamentos;
    } casos[] = {
        {"five digits", "", nullptr, "90 DEBITO 40 11|12345 CREDITO 40 10001"},
        {"account gone", "delete from bancos where codigo=12345", "Banco não encontrado", ""},
        {"centre gone", "delete from ccusto where codigo=10001", "Centro de custo não encontrado",
         ""},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Loja loja(contas +
                  "insert into bancos(codigo,banco,nome,saldo) values(12345,1,'POUPANCA',0);"
                  "insert into bancos(codigo,banco,nome,saldo) values(1234,1,'OUTRA',0);"
                  "insert into ccusto(codigo,sequencia,historico,despesa_receita,categoria,ativo) "
                  "values(10001,'1.2.0.000','APORTES','RECEITA','A','SIM');");
        Form f;
        f->binsereClick();
        f->tbanco->setValue(90);
        f->mostrabanco();
        f->TDT_LANCAMENTO->setDate(QDate(2024, 3, 10));
        f->tccusto->setValue(11);
        f->saiccusto();
        f->entrecontas->setChecked(true);
        f->TVALOR->setValue(40);
        const int conta = f->contadestino->findData(12345);
        ASSERT_GE(conta, 0);
        EXPECT_EQ(f->contadestino->itemText(conta), "1234 - POUPANCA");
        f->contadestino->setCurrentIndex(conta);
        f->ccustodestino->setCurrentIndex(f->ccustodestino->findData(10001));
        if (*c.depoisdaslistas) {
            ASSERT_TRUE(gravabanco(QString::fromUtf8(c.depoisdaslistas)));
        }
        loja.caixa.roteiro.responde(true);
        f->bsalvaClick();
        if (c.mensagem) {
            EXPECT_EQ(loja.caixa.textos().last(), QString::fromUtf8(c.mensagem))
                << loja.caixa.textos().join('|').toStdString();
        }
        EXPECT_EQ(valor("select coalesce(list(banco||' '||debito_credito||' '||cast(valor as "
                        "integer)||' '||ccusto, '|'),'') from (select * from lanbanco order by "
                        "codigo)"),
                  c.lancamentos)
            << loja.caixa.textos().join('|').toStdString();
        EXPECT_EQ(valor("select count(*) from lanbanco where banco=1234"), "0");
        EXPECT_EQ(valor("select coalesce(saldo,0) from bancos where codigo=90"),
                  c.mensagem ? "0" : "-40");
    }
}

// The checks before a save, in their order, and the entry date's own.
TEST(Lancamentos, TheChecksBeforeASave)
{
    Loja loja(contas);
    Form f;
    f->binsereClick();
    const auto salva = [&] {
        f->bsalvaClick();
        return loja.caixa.textos().last();
    };
    EXPECT_EQ(salva(), "Centro de custo é obrigatório");
    f->tccusto->setValue(10);
    f->saiccusto();
    EXPECT_EQ(salva(), "Informe o código do banco");
    f->tbanco->setValue(90);
    f->mostrabanco();
    EXPECT_EQ(salva(), "Valor inválido");
    f->TDT_LANCAMENTO->setDate({});
    EXPECT_EQ(salva(), "Data Inválida");
    f->TDT_LANCAMENTO->setDate(geral->datahoje.addDays(1));
    f->saidatalancamento();
    EXPECT_EQ(loja.caixa.textos().last(), "Data não pode ser maior que hoje");
    EXPECT_FALSE(f->TDT_LANCAMENTO->temData());
    // an account that is not there
    f->tbanco->setValue(5);
    f->mostrabanco();
    EXPECT_EQ(loja.caixa.textos().last(), "Banco não encontrado");
    EXPECT_TRUE(f->tbanco->isZero());
    // a centre that asks for receipts shows them
    EXPECT_FALSE(f->painelrecibo->isHidden());
    EXPECT_EQ(valor("select count(*) from lanbanco"), "0");
    // without the right the save button is off
    loja.ajusta(QStringLiteral("update param set acesso32_2='False'"));
    Form g;
    EXPECT_FALSE(g->bsalva->isEnabled());
}

// Payment posting: the cash movements window hands over its payment; the entry starts with
// its amount, code and history, and the form closes after Save, written or not.
TEST(Lancamentos, ThePaymentPostingOfTheCashWindow)
{
    Loja loja(contas);
    for (bool sim : {true, false}) {
        SCOPED_TRACE(sim ? "yes" : "no");
        auto *caixa = new Tfcaixa;
        caixa->tpagamentos->setValue(45);
        const int movimento = sim ? 12 : 13;
        caixa->tcodigo->setValue(movimento);
        caixa->thistorico->setText(QStringLiteral("CONTA DE LUZ"));
        QPointer<Tflanban> f = new Tflanban(caixa);
        f->vemdabaixa = 6;
        f->FormShow();
        EXPECT_EQ(f->TVALOR->value(), Money(45));
        EXPECT_EQ(f->TDOCUMENTO->text(), QString::number(movimento));
        EXPECT_EQ(f->THISTORICO->text(), "CONTA DE LUZ");
        EXPECT_GT(f->TCODIGO->value(), Money());
        f->tbanco->setValue(90);
        f->mostrabanco();
        f->tccusto->setValue(11);
        f->saiccusto();
        loja.caixa.roteiro.responde(sim);
        f->bsalvaClick();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(f.isNull() || f->isHidden());
        EXPECT_EQ(valor("select count(*) from lanbanco where documento='" +
                        QString::number(movimento) + "'"),
                  sim ? "1" : "0");
        delete caixa;
    }
}

// The receipt: the installation's letterhead copied to recibo.rtf with the receipt at the
// start of its body, opened for the operator; "Cabeçalho e Rodapé" opens the letterhead.
TEST(Lancamentos, TheReceiptIsWrittenIntoACopyOfTheLetterhead)
{
    Loja loja(contas);
    QStringList abertos;
    defineabridor([&](const QString &a) {
        abertos << a;
        return true;
    });
    Form f;
    f->bimprimeClick();
    EXPECT_EQ(loja.caixa.textos().last(),
              "Não existe o arquivo timbre.rtf, favor criar este arquivo na pasta duvela");
    loja.caixa.inst.escreve("timbre.rtf",
                            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard TIMBRE DA LOJA\\par}");
    f->bimprimeClick();
    EXPECT_EQ(loja.caixa.textos().last(), "Valor Invalido");
    f->binsereClick();
    f->TDOCUMENTO->setText(QStringLiteral("77"));
    f->TNOME_PORTADOR->setText(QStringLiteral("MARIA"));
    f->THISTORICO->setText(QStringLiteral("FRETE"));
    f->TVALOR->setValue(Money::fromText("16,99"));
    f->bimprimeClick();
    const QString recibo = loja.caixa.inst.arquivo("recibo.rtf");
    EXPECT_EQ(abertos, QStringList{recibo});
    const QString texto = apoio::letexto(recibo);
    for (const char *t :
         {"RECIBO", "DOCUMENTO: 77", "VALOR: 16,99", "Recebi da Loja demonstracao ltda",
          "(dezesseis reais e noventa e nove centavos)", "Frete", "MARIA"})
        EXPECT_TRUE(texto.contains(QString::fromLatin1(t))) << t << "\n" << texto.toStdString();
    EXPECT_LT(texto.indexOf("RECIBO"), texto.indexOf("TIMBRE DA LOJA"));
    EXPECT_EQ(apoio::letexto(loja.caixa.inst.arquivo("timbre.rtf")),
              "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard TIMBRE DA LOJA\\par}");
    f->bcabecalhoClick();
    EXPECT_EQ(abertos.last(), loja.caixa.inst.arquivo("timbre.rtf"));
    defineabridor({});
}

// On MySQL a new entry starts from the account's balance as it stands, whatever its date;
// a delete recomputes the account's chain through consertasaldobanco.
TEST(Lancamentos, OnMySqlEntriesChainInTheOrderOfWriting)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "sem servidor MySQL";
    apoio::Caixa caixa(false);
    const BancoMysqlTeste banco(QStringLiteral("lancamentosmysql"));
    criageral();
    ServidorMysql::doAmbiente().apontaprincipal(banco.nome);
    apoio::roda(contas + "insert into param(codigo,usuario,senha,acesso32_1,acesso32_2,"
                         "acesso32_3,acesso32_4) values(1,'G','S','True','True','True','True');",
                [](const QString &sql) { return gravabanco(sql); });
    geral->usua = QStringLiteral("G");
    geral->datahoje = QDate::currentDate();
    geral->codigogeraldaloja = 1;
    geral->clientparam.open(QStringLiteral("select * from param where codigo=1"));
    geral->clientlojas.open(QStringLiteral("select * from lojas where codigo=1"));
    Form f;
    const auto entra = [&](int cc, const char *v, QDate d) {
        f->binsereClick();
        f->tbanco->setValue(90);
        f->mostrabanco();
        f->TDT_LANCAMENTO->setDate(d);
        f->tccusto->setValue(cc);
        f->saiccusto();
        f->TVALOR->setValue(Money::fromText(QString::fromLatin1(v)));
        caixa.roteiro.responde(true);
        f->bsalvaClick();
    };
    const auto linhas = [] {
        Dataset d(&geral->conexao);
        d.open(QStringLiteral("select concat(cast(saldo_anterior as signed),'/',cast(saldo_atual "
                              "as signed)) from lanbanco order by codigo"));
        QStringList l;
        for (d.first(); !d.eof(); d.next())
            l << d.field(0).asString();
        d.open(QStringLiteral(
            "select coalesce(cast(saldo as signed),-1) from bancos where codigo=90"));
        return l.join(' ') + " | " + d.field(0).asString();
    };
    entra(10, "100", QDate(2024, 3, 10));
    entra(11, "30", QDate(2024, 3, 12));
    EXPECT_EQ(linhas(), "0/100 100/70 | 70");
    entra(10, "50", QDate(2024, 3, 5));
    EXPECT_EQ(linhas(), "0/100 100/70 70/120 | 120");
    EXPECT_TRUE(caixa.textos().filter("Erro").isEmpty()) << caixa.textos().join('|').toStdString();
    // the first entry deleted: the chain again from its date
    Dataset d(&geral->conexao);
    d.open(QStringLiteral("select min(codigo) from lanbanco"));
    retornoconsulta = d.field(0).asString();
    f->movimentacao = QStringLiteral("CONSULTA_LANBANCO");
    f->FormActivate();
    caixa.roteiro.responde(true);
    f->bexcluiClick();
    EXPECT_EQ(linhas(), "50/20 0/50 | 20");
}
