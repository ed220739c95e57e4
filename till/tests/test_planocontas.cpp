// The chart of accounts and the cost centres on the demo installation: the browser lists,
// searches, picks, deletes and prints a tree; the editors add an account at the next free
// position (never in another branch) and alter one; both trees on MySQL too.
#include "apoiovenda.h"
#include "core/dispositivos.h"
#include "core/uconsulta.h"
#include "core/widgets/evcheckbox.h"
#include "core/widgets/evdbgrid3d.h"
#include "core/widgets/evnumedit.h"
#include "platform/relatorio/previa.h"
#include "testsupport/sefazteste.h"
#include "tillfunctions/u_ccusto.h"
#include "tillfunctions/uplanoc.h"
#include "tillfunctions/uplanoc1.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>

using namespace apoiovenda;

namespace {

// Owns one browser form for the length of a scope. The tree ("PLANO" or "CCUSTO") and the lookup
// flag are set before FormShow, and the list is filled by the time the constructor returns, so a
// test can read it at once.
struct Browser
{
    explicit Browser(const QString &controle, bool consulta = false)
        : f(new Tfplanoc1)
    {
        f->controle = controle;
        f->consulta = consulta;
        f->FormShow();
    }
    // The form may already be gone, as after a pick. The QPointer is then null and deleting null
    // does nothing, so the form is not deleted twice.
    ~Browser() { delete f.data(); }
    Tfplanoc1 *operator->() { return f.data(); }
    // Puts the list on the row of that position.
    void linha(const QString &sequencia)
    {
        // A fatal assertion leaves this method alone, not the test that called it: after a failure
        // the test goes on with the list on some other row.
        ASSERT_TRUE(f->lista.locate(QStringLiteral("sequencia"), sequencia))
            << sequencia.toStdString();
    }
    QPointer<Tfplanoc1> f;
};

// The editor answered as the operator fills it: a name, the category, Save, yes.
void novaconta(apoio::Caixa &caixa, const QString &classe, const QString &nome, bool sintetica)
{
    // Nothing is opened here. The answer is stored under the dialog's class name and runs when
    // carrega opens that editor, so call this first. It runs after this function has returned,
    // hence nome is captured by value and caixa by reference; a second call for the same class
    // replaces the answer.
    caixa.respostas[classe] = [&caixa, nome, sintetica](QDialog &d) {
        if (auto *p = qobject_cast<Tfplanoc *>(&d)) {
            p->FormActivate();
            p->tdescricao->setText(nome);
            (sintetica ? p->r4 : p->r3)->setChecked(true);
            // The yes is queued before the click because Save asks for confirmation while the
            // click is still running.
            caixa.roteiro.responde(true);
            p->bsalvaClick();
        } else {
            // Whatever is not a Tfplanoc is taken for a Tfccusto without a check, so classe must
            // be one of those two names.
            auto *c = static_cast<Tfccusto *>(&d);
            c->FormShow();
            c->FormActivate();
            // A new centre does not offer the button, while altering one does (see CostCentres).
            // isVisibleTo asks about visibility relative to the dialog, so the answer holds even
            // if the dialog itself is not on screen.
            EXPECT_FALSE(c->bnovonumero->isVisibleTo(c));
            c->thistorico->setText(nome);
            (sintetica ? c->r2 : c->r1)->setChecked(true);
            caixa.roteiro.responde(true);
            c->bsalvaClick();
        }
        return 1;
    };
}

} // namespace

// On the seeded chart a synthetic account under 1.0.0.000 takes 1.4.0.000 and an analytic one
// under 1.1.1.000 takes 1.1.1.003; a full level is refused and nothing is written.
TEST(PlanoContas, NewAccountsTakeTheNextFreePosition)
{
    Loja loja;
    Browser b(QStringLiteral("PLANO"));
    EXPECT_EQ(b->lista.recordCount(), 45);
    // the names indented by level
    b.linha(QStringLiteral("1.1.1.001"));
    // The list's description carries its indentation as leading spaces, ten for this fourth-level
    // account, so comparisons need the spaces or a trim.
    EXPECT_EQ(b->lista.fieldByName("descricao").asString(), QString(10, u' ') + "CAIXA");
    b.linha(QStringLiteral("1.0.0.000"));
    novaconta(loja.caixa, QStringLiteral("Tfplanoc"), QStringLiteral("IMOBILIZADO"), true);
    // The argument picks the action on the current row: 0 alters it, 1 adds a child under it, 2
    // deletes it.
    b->carrega(1);
    // The name and the S come from the answers given to the editor. The R and the SIM were not
    // filled in by the test, so this also checks what the editor supplies by itself.
    EXPECT_EQ(valor("select sequencia||' '||descricao||' '||tipo||' '||categoria||' '||ativo from "
                    "planoc where descricao='IMOBILIZADO'"),
              "1.4.0.000 IMOBILIZADO R S SIM");
    b.linha(QStringLiteral("1.1.1.000"));
    novaconta(loja.caixa, QStringLiteral("Tfplanoc"), QStringLiteral("COFRE"), false);
    b->carrega(1);
    EXPECT_EQ(valor("select sequencia from planoc where descricao='COFRE'"), "1.1.1.003");

    // With 003 and 999 taken, most numbers between them are still free, yet the next add is
    // refused: the new position follows the highest one in use and does not fill gaps.
    ASSERT_TRUE(gravabanco(QStringLiteral("insert into planoc(sequencia,descricao,tipo,categoria,"
                                          "ativo) values('1.1.1.999','ULTIMA','R','A','SIM')")));
    b->FormShow();
    b.linha(QStringLiteral("1.1.1.000"));
    novaconta(loja.caixa, QStringLiteral("Tfplanoc"), QStringLiteral("SEM LUGAR"), false);
    b->carrega(1);
    EXPECT_TRUE(loja.caixa.textos().contains(
        "Esta conta pai não tem mais números livres, escolha outra conta pai"));
    EXPECT_EQ(valor("select count(*) from planoc where descricao='SEM LUGAR'"), "0");
    EXPECT_EQ(valor("select count(*) from planoc where sequencia='1.1.2.000'"), "1"); // REALIZACOES
}

// The fixed accounts are neither altered nor deleted; another one is deleted after the
// question; only synthetic accounts get children; the altered account keeps its position.
TEST(PlanoContas, FixedAccountsAndTheEditorsModes)
{
    Loja loja;
    Browser b(QStringLiteral("PLANO"));
    b.linha(QStringLiteral("3.0.0.000"));
    b->carrega(0);
    b->carrega(2);
    // The whole list of messages is compared, so neither refusal may be preceded by a question.
    EXPECT_EQ(loja.caixa.textos(),
              (QStringList{"Esta conta não pode ser alterada pois faz parte da estrutura inicial "
                           "do plano de contas",
                           "Esta conta não pode ser apagada pois faz parte da estrutura inicial "
                           "do plano de contas"}));
    b.linha(QStringLiteral("1.1.1.001"));
    b->carrega(1);
    EXPECT_EQ(loja.caixa.textos().last(),
              "Esta conta precisa não é sintética, por isso não posso criar uma conta filho");
    loja.caixa.respostas["Tfplanoc"] = [&loja](QDialog &d) {
        auto &p = static_cast<Tfplanoc &>(d);
        p.FormActivate();
        // When altering, this field shows the position of the account itself, not that of its
        // parent 1.1.1.000.
        EXPECT_EQ(p.contapai->text(), "1.1.1.001");
        EXPECT_TRUE(p.r1->isChecked());
        EXPECT_FALSE(p.r2->isEnabled());
        // The apostrophe must survive the save: it is read back below as typed, with the row still
        // found at its old position.
        p.tdescricao->setText(QStringLiteral("CAIXA D'AGUA"));
        p.tativo->setChecked(false);
        loja.caixa.roteiro.responde(true);
        p.bsalvaClick();
        return 1;
    };
    b->carrega(0);
    EXPECT_EQ(valor("select descricao||' '||ativo from planoc where sequencia='1.1.1.001'"),
              "CAIXA D'AGUA NAO");
    b.linha(QStringLiteral("3.1.1.000"));
    loja.caixa.roteiro.responde(true);
    b->carrega(2);
    EXPECT_EQ(loja.caixa.textos().last(), "Registro apagado com sucesso");
    EXPECT_EQ(valor("select count(*) from planoc where sequencia='3.1.1.000'"), "0");
}

// Cost centres: the first under GERAL takes 1.0.0.000, a position already taken is refused;
// a centre used by entries is not deleted; "Zerar sequência" leaves a centre without one;
// a revenue centre does not count in the results.
TEST(PlanoContas, CostCentres)
{
    Loja loja;
    Browser b(QStringLiteral("CCUSTO"));
    ASSERT_EQ(b->lista.recordCount(), 1);
    b.linha(QStringLiteral("0.0.0.000"));
    novaconta(loja.caixa, QStringLiteral("Tfccusto"), QStringLiteral("ADMINISTRACAO"), true);
    b->carrega(1);
    // Code 1 is left out so that the query gives the added centre and not the GERAL row that was
    // there from the start.
    EXPECT_EQ(valor("select sequencia||' '||historico||' '||categoria from ccusto where codigo<>1"),
              "1.0.0.000 ADMINISTRACAO S");
    b->FormShow();
    b.linha(QStringLiteral("1.0.0.000"));
    novaconta(loja.caixa, QStringLiteral("Tfccusto"), QStringLiteral("ALUGUEL"), false);
    b->carrega(1);
    EXPECT_EQ(valor("select sequencia from ccusto where historico='ALUGUEL'"), "1.1.0.000");
    // a synthetic child of a level-3 centre would be the centre itself
    ASSERT_TRUE(gravabanco("update ccusto set categoria='S' where historico='ALUGUEL'"));
    ASSERT_TRUE(gravabanco("insert into ccusto(sequencia,historico,categoria) "
                           "values('1.1.1.000','AGUA','S')"));
    b->FormShow();
    b.linha(QStringLiteral("1.1.1.000"));
    novaconta(loja.caixa, QStringLiteral("Tfccusto"), QStringLiteral("REPETIDA"), true);
    b->carrega(1);
    EXPECT_EQ(loja.caixa.textos().last(),
              "A sequência 1.1.1.000 já existe, escolha outra conta pai");
    EXPECT_EQ(valor("select count(*) from ccusto where historico='REPETIDA'"), "0");

    // The editor gave the centre its code, so it is read back here; the bank entries refer to the
    // centre by code, not by position.
    const QString codigo =
        QString::fromStdString(valor("select codigo from ccusto where historico='ALUGUEL'"));
    // Four entries, so that the refusal below has a definite number to show: its text must say 4.
    for (int i = 1; i <= 4; ++i)
        ASSERT_TRUE(gravabanco(QStringLiteral("insert into lanbanco(codigo,banco,dt_lancamento,"
                                              "debito_credito,valor,ccusto) values(%1,1,"
                                              "'2024-03-01','DEBITO',1,%2)")
                                   .arg(i)
                                   .arg(codigo)));
    b.linha(QStringLiteral("1.1.0.000"));
    loja.caixa.roteiro.responde(true);
    b->carrega(2);
    EXPECT_EQ(loja.caixa.textos().last(),
              "Você não pode apagar esta conta porque esta conta possui "
              "4\rlançamentos com este centro de custo");
    EXPECT_EQ(valor("select count(*) from ccusto where historico='ALUGUEL'"), "1");
    // This centre was added through the editor earlier in the test and is still refused as part of
    // the initial structure, so having come with the installation is not what the check goes by.
    b.linha(QStringLiteral("1.0.0.000"));
    b->carrega(2);
    EXPECT_EQ(loja.caixa.textos().last(), "Esta conta não pode ser apagada pois faz parte da "
                                          "estrutura inicial do centro de custo");

    loja.caixa.respostas["Tfccusto"] = [&loja](QDialog &d) {
        auto &c = static_cast<Tfccusto &>(d);
        c.FormShow();
        c.FormActivate();
        EXPECT_EQ(c.tsequencia->text(), "1.1.0.000");
        EXPECT_TRUE(c.bnovonumero->isVisibleTo(&c));
        c.tdespesa_receita->setCurrentText(QStringLiteral("RECEITA"));
        // The choice of RECEITA has already turned this field to NAO, before anything is saved.
        EXPECT_EQ(c.tdespesa_operacional->currentText(), "NAO");
        c.ttipo->setCurrentText(QStringLiteral("FINANCEIRAS"));
        c.ZerarClick();
        loja.caixa.roteiro.responde(true);
        c.bsalvaClick();
        return 1;
    };
    b.linha(QStringLiteral("1.1.0.000"));
    b->carrega(0);
    // The expected text starts with the bar: the cleared position is stored as an empty text. A
    // null would have come out as "?" through the coalesce.
    EXPECT_EQ(valor("select coalesce(sequencia,'?')||'|'||despesa_receita||'|'||"
                    "despesa_operacional||'|'||tipo from ccusto where historico='ALUGUEL'"),
              "|RECEITA|NAO|FINANCEIRAS");
}

// The search takes its text as a value, quotes and all; picking leaves the code; the whole
// tree prints, whatever the search, with the cost centres' kind of expense as their type.
TEST(PlanoContas, SearchPickAndPrint)
{
    Loja loja(QStringLiteral(
        "insert into ccusto(codigo,sequencia,historico,despesa_receita,tipo,categoria,ativo) "
        "values(12,'1.0.0.000','AGUA D''OURO','DESPESA','VARIAVEIS','S','SIM');"
        "insert into ccusto(codigo,sequencia,historico,despesa_receita,tipo,categoria,ativo) "
        "values(20,'1.1.0.000','LUZ','DESPESA','FIXAS','A','SIM');"));
    Browser b(QStringLiteral("CCUSTO"), true);
    b->tpesquisa->setText(QStringLiteral("D'OURO"));
    b->pesq();
    ASSERT_EQ(b->lista.recordCount(), 1);
    EXPECT_EQ(b->lista.fieldByName("descricao").asString(), "AGUA D'OURO");
    // The code is searched as text too: "2" is found inside both 12 and 20, which is why the
    // centres were given those codes.
    b->listadecampos->setCurrentText(QStringLiteral("CODIGO"));
    b->tpesquisa->setText(QStringLiteral("2"));
    b->pesq();
    EXPECT_EQ(b->lista.recordCount(), 2); // 12 and 20
    b->escolhe();
    // A deletion the form has deferred is carried out here, since no event loop is running to do
    // it. The browser b must not be used after this point.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(retornoconsulta, "12");

    // The reports port is directed to a PDF file before the printer is selected, so that the
    // printed text can be read back from the installation's folder.
    loja.caixa.inst.escreve("portas.ini", "[PDF]\r\nRelatorios=c:\\duvela\\arvore.pdf\r\n");
    selecionaimpressora(QStringLiteral("Relatorios"));
    loja.caixa.respostas["Tftela"] = [](QDialog &) { return 1; };
    Browser c(QStringLiteral("CCUSTO"));
    // The search narrows the list to LUZ, so finding GERAL and AGUA D'OURO in the PDF proves that
    // printing does not follow the search.
    c->tpesquisa->setText(QStringLiteral("LUZ"));
    c->pesq();
    c->imprimeClick();
    const QString texto = textopdf(loja.caixa.inst.arquivo("arvore.pdf"));
    for (const char *t :
         {"Centro de custos", "Sequência", "GERAL", "AGUA D'OURO", "LUZ", "VARIAVEIS", "FIXAS"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t << "\n" << texto.toStdString();
    // PDF from the destination form prints nothing
    QFile::remove(loja.caixa.inst.arquivo("arvore.pdf"));
    // The file of the first run has just been removed, so one found after this answer could only
    // come from the second run.
    loja.caixa.respostas["Tftela"] = [](QDialog &) { return 4; };
    c->imprimeClick();
    EXPECT_FALSE(QFile::exists(loja.caixa.inst.arquivo("arvore.pdf")));
    // the preview: no text of the listing under another
    QStringList sobrepostos;
    int paginas = 0;
    loja.caixa.respostas["Tftela"] = [](QDialog &) { return 2; };
    loja.caixa.respostas["relatorio::PreviaRelatorio"] = [&](QDialog &d) {
        for (const auto &pg : static_cast<relatorio::PreviaRelatorio &>(d).paginas) {
            ++paginas;
            sobrepostos << pg.sobreposicoes();
        }
        return 1;
    };
    c->imprimeClick();
    // Without this count the next check would pass even if the preview had never opened, as the
    // list of overlaps would simply stay empty.
    EXPECT_GT(paginas, 0);
    EXPECT_EQ(sobrepostos, QStringList());
}

// Both trees on a MySQL store database: the lists, the numbering and the listing's columns.
TEST(PlanoContas, BothTreesOnMySql)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "sem servidor MySQL";
    apoio::Caixa caixa(false);
    const BancoMysqlTeste banco(QStringLiteral("arvoresmysql"));
    criageral();
    ServidorMysql::doAmbiente().apontaprincipal(banco.nome);
    // The store's row is opened by hand here, after criageral has made geral and the main
    // connection points to the MySQL database.
    geral->clientlojas.open(QStringLiteral("select * from lojas where codigo=1"));
    {
        Browser b(QStringLiteral("PLANO"));
        EXPECT_EQ(b->lista.recordCount(), 45);
        b.linha(QStringLiteral("1.1.1.001"));
        EXPECT_EQ(b->lista.fieldByName("descricao").asString(), QString(10, u' ') + "CAIXA");
        b.linha(QStringLiteral("1.0.0.000"));
        novaconta(caixa, QStringLiteral("Tfplanoc"), QStringLiteral("IMOBILIZADO"), true);
        b->carrega(1);
    }
    Dataset d(&geral->conexao);
    d.open(QStringLiteral("select sequencia from planoc where descricao='IMOBILIZADO'"));
    EXPECT_EQ(d.field(0).asString(), "1.4.0.000");
    // a backslash typed in the search stands for itself; the operator's "%" is a wildcard
    ASSERT_TRUE(gravabanco(QStringLiteral("insert into planoc(sequencia,descricao,tipo,categoria,"
                                          "ativo) values('1.1.1.998','RATEIO 50\\50','R','A',"
                                          "'SIM')")));
    {
        Browser b(QStringLiteral("PLANO"), true);
        // Both texts must find the single row "RATEIO 50\50": the first matches across its
        // backslash, the second lets "%" stand for the space between the words.
        for (const char *busca : {"0\\5", "RATEIO%50"}) {
            b->tpesquisa->setText(QString::fromLatin1(busca));
            b->pesq();
            ASSERT_EQ(b->lista.recordCount(), 1) << busca;
            EXPECT_EQ(b->lista.fieldByName("descricao").asString().trimmed(), "RATEIO 50\\50");
        }
    }
    {
        Browser c(QStringLiteral("CCUSTO"));
        c.linha(QStringLiteral("0.0.0.000"));
        novaconta(caixa, QStringLiteral("Tfccusto"), QStringLiteral("ADMINISTRACAO"), true);
        c->carrega(1);
        c.linha(QStringLiteral("1.0.0.000"));
        novaconta(caixa, QStringLiteral("Tfccusto"), QStringLiteral("ALUGUEL"), false);
        c->carrega(1);
        c.linha(QStringLiteral("1.1.0.000"));
        // Five spaces at the second level, against ten at the fourth in the chart of accounts. The
        // new row is found without another FormShow, so carrega itself brings the list up to date.
        EXPECT_EQ(c->lista.fieldByName("descricao").asString(), QString(5, u' ') + "ALUGUEL");
        caixa.inst.escreve("portas.ini", "[PDF]\r\nRelatorios=c:\\duvela\\arvore.pdf\r\n");
        selecionaimpressora(QStringLiteral("Relatorios"));
        caixa.respostas["Tftela"] = [](QDialog &) { return 1; };
        c->imprimeClick();
    }
    const QString texto = textopdf(caixa.inst.arquivo("arvore.pdf"));
    EXPECT_TRUE(texto.contains("ALUGUEL")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("VARIAVEIS"));
    // One question for each of the three accounts added and nothing else: the searches and the
    // printing on MySQL must have raised no message.
    EXPECT_EQ(caixa.textos(),
              (QStringList{"Confirma a gravação desta conta? ", "Confirma a gravação desta conta? ",
                           "Confirma a gravação desta conta? "}));
}
