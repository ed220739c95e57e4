// Money moved between two accounts, killed half-way. A transfer of the bank entries form,
// charged to a product, is killed with SIGKILL at each statement it runs: the accounts, their
// entries and the product are as before it or as after the whole transfer, never half; done
// again after the stop it leaves them as the uninterrupted run does. The same for the delete
// of one of its entries, which takes the amount back from the account and the product.
#include "apoiovenda.h"
#include "core/uconsulta.h"
#include "core/widgets/evcheckbox.h"
#include "core/widgets/evdateedit.h"
#include "core/widgets/evnumedit.h"
#include "testsupport/processofilho.h"
#include "tillfunctions/u_lanban.h"

#include <QComboBox>
#include <cstdio>
#include <functional>

using namespace apoiovenda;

namespace {

const char *variavel = "BALCORA_QUEDA_LANCAMENTO";
const char *variavelexclusao = "BALCORA_QUEDA_EXCLUSAO_LANCAMENTO";
const char *marca = "CORTE-AQUI";
const char *marcainstrucoes = "INSTRUCOES ";

const QString contas = QStringLiteral(
    "insert into bancos(codigo,banco,nome,saldo,permitealterardata) values(90,1,'CAIXA',500,'SIM');"
    "insert into bancos(codigo,banco,nome,saldo,permitealterardata) values(91,1,'BANCO',0,'SIM');"
    "insert into ccusto(codigo,sequencia,historico,despesa_receita,categoria,ativo) "
    "values(10,'1.1.0.000','VENDAS','RECEITA','A','SIM');"
    "insert into ccusto(codigo,sequencia,historico,despesa_receita,categoria,ativo) "
    "values(11,'2.1.0.000','DESPESAS GERAIS','DESPESA','A','SIM');"
    "update produtos set margemlucro=50, iss=10, prcusto=10 where codigo='1';"
    "update param set acesso32_1='True', acesso32_2='True', acesso32_3='True';");

// 40,00 from account 90 to account 91, charged to product 1.
void transfere(MensageiroRoteiro &roteiro)
{
    auto *f = new Tflanban;
    f->FormShow();
    f->binsereClick();
    f->tbanco->setValue(90);
    f->mostrabanco();
    f->TDT_LANCAMENTO->setDate(QDate(2024, 3, 10));
    f->tccusto->setValue(11);
    f->saiccusto();
    f->tcodigoproduto->setValue(1);
    f->entrecontas->setChecked(true);
    f->TVALOR->setValue(40);
    f->contadestino->setCurrentIndex(f->contadestino->findText("91   - BANCO"));
    f->ccustodestino->setCurrentIndex(1);
    roteiro.responde(true);
    f->bsalvaClick();
    delete f;
}

// The transfer's entry on account 91 found by the search and deleted.
void apaga(MensageiroRoteiro &roteiro)
{
    auto *f = new Tflanban;
    f->FormShow();
    retornoconsulta = QString::fromStdString(valor("select codigo from lanbanco where banco=91"));
    f->movimentacao = QStringLiteral("CONSULTA_LANBANCO");
    f->FormActivate();
    roteiro.responde(true);
    f->bexcluiClick();
    delete f;
}

// Every row the transfer touches, without the entries' codes (drawn from a generator that a
// stopped attempt may have advanced).
QStringList foto()
{
    QStringList r;
    Dataset d(&geral->conexao);
    d.open(QStringLiteral("select banco,debito_credito,valor,saldo_anterior,saldo_atual,ccusto,"
                          "historico,codigoproduto from lanbanco order by banco"));
    for (d.first(); !d.eof(); d.next()) {
        QStringList l;
        for (int i = 0; i < d.fieldCount(); ++i)
            l << d.field(i).asString();
        r << "lanbanco: " + l.join(' ');
    }
    d.open(QStringLiteral("select codigo,saldo from bancos order by codigo"));
    for (d.first(); !d.eof(); d.next())
        r << "bancos: " + d.field(0).asString() + " " + d.field(1).asString();
    d.open(QStringLiteral("select prcusto,prvenda from produtos where codigo='1'"));
    r << "produto: " + d.field(0).asString() + " " + d.field(1).asString();
    return r;
}

// The child: the operation, stopped at the statement its variable asks for (0: not stopped,
// telling how many statements it ran).
void rodafilho(const char *var, void (*operacao)(MensageiroRoteiro &))
{
    MensageiroRoteiro roteiro;
    login();
    int vistos = 0;
    const int vez = QString::fromUtf8(qgetenv(var)).toInt();
    defineganchogravacao([vez, &vistos](const QString &) {
        if (++vistos == vez) esperanamarca(marca);
    });
    operacao(roteiro);
    std::printf("%s%d\n", marcainstrucoes, vistos);
    esperanamarca(marca);
}

struct Queda
{
    const char *var;
    const char *filho;
    // the rows before the operation, on the store just made
    std::function<void(Loja &)> prepara;
    void (*operacao)(MensageiroRoteiro &);
    // the fewest statements the operation runs
    int minimo;
    // a stop after its commit leaves the operation done (a line written after it)
    bool podeficarfeita;
    // the uninterrupted run's outcome against the rows before it
    std::function<void(const QStringList &antes, const QStringList &esperado)> confere;
};

// The operation run whole once, then killed at each of its statements in turn: the rows are as
// before it (or as after it, where a stop may come once it is done), and the operator doing it
// again when it is not leaves them as the uninterrupted run did.
void cortes(const Queda &q)
{
    QStringList antes, esperado;
    int instrucoes = 0;
    {
        Loja loja(contas);
        q.prepara(loja);
        antes = foto();
        delete geral;
        geral = nullptr;
        const ProcessoFilho filho =
            matanamarca(q.var, QStringLiteral("0"), QString::fromUtf8(q.filho), marca);
        ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
        const qsizetype i = filho.impresso.indexOf(marcainstrucoes);
        ASSERT_GE(i, 0);
        instrucoes =
            filho.impresso.mid(i + qsizetype(strlen(marcainstrucoes))).split('\n').value(0).toInt();
        ASSERT_GE(instrucoes, q.minimo) << filho.impresso.toStdString();
        login();
        esperado = foto();
        q.confere(antes, esperado);
        delete geral;
        geral = nullptr;
    }
    for (int vez = 1; vez <= instrucoes; ++vez) {
        SCOPED_TRACE("killed at statement " + std::to_string(vez));
        Loja loja(contas);
        q.prepara(loja);
        delete geral;
        geral = nullptr;
        const ProcessoFilho filho =
            matanamarca(q.var, QString::number(vez), QString::fromUtf8(q.filho), marca);
        ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
        EXPECT_TRUE(filho.morto());
        login();
        const QStringList depois = foto();
        if (q.podeficarfeita)
            EXPECT_TRUE(depois == antes || depois == esperado) << depois.join('\n').toStdString();
        else
            EXPECT_EQ(depois, antes) << depois.join('\n').toStdString();
        if (depois == antes) q.operacao(loja.caixa.roteiro);
        EXPECT_EQ(foto(), esperado) << foto().join('\n').toStdString();
        delete geral;
        geral = nullptr;
    }
}

} // namespace

// The child: the transfer, stopped at the statement asked for.
TEST(QuedaLancamento, TransferenciaFilho)
{
    if (qgetenv(variavel).isEmpty()) GTEST_SKIP() << "runs only as the child of the crash test";
    rodafilho(variavel, transfere);
}

TEST(QuedaLancamento, ATransferKilledAtAnyStatementIsWholeOrNothing)
{
    cortes({variavel, "QuedaLancamento.TransferenciaFilho", [](Loja &) {}, transfere, 4, false,
            [](const QStringList &, const QStringList &esperado) {
                ASSERT_EQ(esperado.filter("lanbanco: ").size(), 2)
                    << esperado.join('\n').toStdString();
                // the account's chain starts from its first entry
                EXPECT_TRUE(esperado.contains("bancos: 90 -40"))
                    << esperado.join('\n').toStdString();
                EXPECT_TRUE(esperado.contains("bancos: 91 40"));
            }});
}

// The child: the delete, stopped at the statement asked for.
TEST(QuedaLancamento, ExclusaoFilho)
{
    if (qgetenv(variavelexclusao).isEmpty())
        GTEST_SKIP() << "runs only as the child of the crash test";
    rodafilho(variavelexclusao, apaga);
}

// The transfer made, then its entry on account 91 deleted. The audit line follows the delete:
// stopped there, the delete stands whole.
TEST(QuedaLancamento, ADeleteKilledAtAnyStatementIsWholeOrNothing)
{
    cortes({variavelexclusao, "QuedaLancamento.ExclusaoFilho",
            [](Loja &loja) { transfere(loja.caixa.roteiro); }, apaga, 2, true,
            [](const QStringList &antes, const QStringList &esperado) {
                ASSERT_EQ(esperado.filter("lanbanco: ").size(), 1)
                    << esperado.join('\n').toStdString();
                EXPECT_TRUE(esperado.contains("bancos: 90 -40"))
                    << esperado.join('\n').toStdString();
                EXPECT_TRUE(esperado.contains("bancos: 91 ")) << esperado.join('\n').toStdString();
                EXPECT_NE(esperado.filter("produto: "), antes.filter("produto: "));
            }});
}
