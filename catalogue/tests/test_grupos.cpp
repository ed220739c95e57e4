/*
 * Drives the product group form through its own handlers against a test database, with messages
 * and modal dialogs answered from a script. A test opens the form through abre, which passes a
 * request or a group code in geral->resultadoconsulta, then fills edits, calls a handler and
 * compares the texts shown, the rows stored and the statements queued in regpdv. Answers must be
 * scripted before the handler that asks for them runs. Statements meant for the stations are
 * expected three times, once per station.
 */
#include "apoiocatalogo.h"

#include "catalogue/ugrupos.h"
#include "core/u_valida.h"
#include "core/widgets/evnumedit.h"
#include "testsupport/senhavalida.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

class Grupos : public ::testing::Test
{
protected:
    // The param flags are written before abreparametros runs, so that it finds them set. The two
    // sellers differ in title as well as password, which the mass update test depends on: 1 is a
    // VENDEDOR and 2 a GERENTE.
    void SetUp() override
    {
        preparaloja();
        ASSERT_TRUE(gravabanco("update param set acesso2_1='TRUE',acesso2_2='TRUE',"
                               "acesso2_3='TRUE',acesso2_4='TRUE'"));
        abreparametros();
        // With the generator at 10, the next group gets code 11, the number the first test looks
        // for.
        ASSERT_TRUE(gravabanco("set generator GEN_GRUPOS_ID to 10"));
        ASSERT_TRUE(gravabanco("insert into vendedor(codigo,nome,titulo,senha) "
                               "values(1,'JOSE','VENDEDOR','1')"));
        ASSERT_TRUE(gravabanco("insert into vendedor(codigo,nome,titulo,senha) "
                               "values(2,'MARIA','GERENTE','2')"));
    }
    void TearDown() override
    {
        // The dialog handler and both lookup results live outside the fixture. Left in place, they
        // would reach the next test, where a leftover key could be taken for a group to load.
        definerespostamodal({});
        delete fgrupos;
        geral->resultadoconsulta.clear();
        retornoconsulta.clear();
    }

    // The result has to be set before FormActivate, which decides by it: "INCLUIR" starts a new
    // group, while "1" loads group 1.
    Tfgrupos *abre(const QString &resultado)
    {
        geral->resultadoconsulta = resultado;
        auto *f = new Tfgrupos;
        f->FormActivate();
        return f;
    }

    // The authorisation answered with the password of the seller given.
    void autoriza(int vendedor)
    {
        // A dialog other than Tfvalida is rejected, so an unexpected window acts as a cancel. The
        // seller is captured by value because the handler runs after autoriza has returned.
        definerespostamodal([vendedor](QDialog &d) {
            if (!qobject_cast<Tfvalida *>(&d)) return int(QDialog::Rejected);
            return senhavalida::certa(d, vendedor);
        });
    }

    InstalacaoTeste inst;
    MensageiroRoteiro msg;
};

TEST_F(Grupos, NewGroupProposesTheNextNumberAndRefusesAnExistingOne)
{
    Tfgrupos *f = abre("INCLUIR");
    // movbanco holds "I" while an insertion is pending and is empty again once the save has gone
    // through.
    EXPECT_EQ(f->movbanco, "I");
    EXPECT_EQ(f->edit("tcodigo")->text(), "11");
    EXPECT_EQ(f->edit("tgrupo")->text(), "3");

    f->edit("tgrupo")->setText("2");
    f->bsalvarClick();
    EXPECT_EQ(msg.textos(), std::vector<QString>{"Este grupo já existe, use outro código"});
    // The refusal also empties the number, so the test has to type one again before the real save.
    EXPECT_EQ(f->edit("tgrupo")->text(), QString());

    // The promotion counts up to 999 pieces; the rates take six characters.
    QTest::keyClicks(f->num("tnumpecaspromocao"), "1234");
    EXPECT_EQ(f->num("tnumpecaspromocao")->text(), "123");
    QTest::keyClicks(f->num("taliquotaicms"), "1234567");
    EXPECT_EQ(f->num("taliquotaicms")->text(), "123456");
    // Both numbers are cleared so that the digits typed for the length checks do not go into the
    // saved group.
    f->num("tnumpecaspromocao")->clear();
    f->num("taliquotaicms")->clear();

    f->edit("tgrupo")->setText("3");
    // The apostrophe checks the quoting: the query below finds the name only if it was stored as
    // typed.
    f->edit("tnome_grupo")->setText("BEBIDAS D'AGUA");
    // Combo items begin with their code, hence the search by prefix; the column keeps the two
    // characters '04' alone.
    f->cstpis->setCurrentIndex(f->cstpis->findText("04", Qt::MatchStartsWith));
    msg.responde(true);
    f->bsalvarClick();
    EXPECT_EQ(msg.textos().back(), "Confirma a gravação desse registro ? ");
    EXPECT_EQ(f->movbanco, QString());
    EXPECT_EQ(conta("select count(*) from grupos where codigo=11 and grupo=3 and "
                    "nome_grupo='BEBIDAS D''AGUA' and cstpis='04'"),
              1);
    EXPECT_EQ(conta("select count(*) from regpdv where comandos like 'insert into GRUPOS%'"), 3);
    // The columns the form adds go to each of the three stations when the form is made,
    // whatever this database answered; the photo link's stays here.
    for (const char *coluna : {"alter table grupos add valorpromocao double precision",
                               "alter table grupos add modeloimpressora varchar(30)"})
        EXPECT_EQ(conta(QStringLiteral("select count(*) from regpdv where comandos=") +
                        quoted(QString::fromLatin1(coluna))),
                  3)
            << coluna;
    // Two columns for three stations make 6; a third column sent out would make it 9.
    EXPECT_EQ(conta("select count(*) from regpdv where upper(comandos) like 'ALTER TABLE%'"), 6);
}

TEST_F(Grupos, LoadedGroupPositionsItsCombosAndChecksItsCodes)
{
    Tfgrupos *f = abre("1");
    EXPECT_EQ(f->edit("tnome_grupo")->text(), "MERCEARIA");
    EXPECT_TRUE(f->csticms->currentText().startsWith("060"));
    EXPECT_TRUE(f->cstpis->currentText().startsWith("01"));
    // An index of -1 means no item is selected, so this group shows no IPI situation.
    EXPECT_EQ(f->cstipi->currentIndex(), -1);
    EXPECT_FALSE(f->edit("tgrupo")->isEnabled());

    // Typed without its point, the code is rewritten as 5.102 and its name goes to the label. The
    // return value tells whether the code was found; an empty code counts as not found.
    f->edit("tcfopdentroestado")->setText("5102");
    EXPECT_TRUE(f->tcfopExit(f->edit("tcfopdentroestado"), f->nomecfopdentroestado));
    EXPECT_EQ(f->edit("tcfopdentroestado")->text(), "5.102");
    EXPECT_EQ(f->nomecfopdentroestado->text(), "VENDA DE MERCADORIA");
    f->edit("tcfopforaestado")->clear();
    EXPECT_FALSE(f->tcfopExit(f->edit("tcfopforaestado"), f->nomecfopforaestado));
    EXPECT_EQ(msg.textos().back(), "Cfop não encontrado");
    f->edit("tcodigoncm")->setText("99999999");
    f->tcodigoncmExit();
    EXPECT_EQ(msg.textos().back(), "ncm não encontrado");
}

TEST_F(Grupos, MassTaxUpdateOnlyByAManager)
{
    Tfgrupos *f = abre("1");
    f->edit("tcfopdentroestado")->setText("5.102");
    f->csticms->setCurrentIndex(f->csticms->findText("000", Qt::MatchStartsWith));
    f->num("taliquotaicms")->setValue(Money(18));

    // Counts the products that already carry all three new values. Comparing it before and after
    // the refused attempt works whatever the test data held at the start.
    const QString mudados =
        "select count(*) from produtos where grupo=1 and situacao_tributaria='000' and "
        "cfop='5.102' and icms_saida=18";
    const int antes = conta(mudados);
    // Seller 1 gives the right password, so what refuses the update here is the title.
    autoriza(1);
    msg.responde(true); // the group's save
    f->balteraprodutosClick();
    EXPECT_EQ(msg.textos().back(),
              "Operação não valida! Esta operação é valida somente para usuários com títulos de "
              "Gerentes ou executivos, A Senha pode estar inválida ou a operação de validação foi "
              "cancelada");
    EXPECT_EQ(conta(mudados), antes);
    EXPECT_EQ(conta("select count(*) from regpdv where comandos like 'update produtos%'"), 0);

    autoriza(2);
    // One answer more than in the refused attempt, which stopped at the authorisation after the
    // group's save.
    msg.responde(true);
    msg.responde(true);
    f->balteraprodutosClick();
    EXPECT_EQ(msg.textos().back(), "dados atualizados com sucesso");
    EXPECT_EQ(conta("select count(*) from produtos where grupo=1 and (situacao_tributaria<>'000' "
                    "or cfop<>'5.102' or icms_saida<>18)"),
              0);
    // The audit line must name the seller who authorised the change, here MARIA, seller 2.
    EXPECT_EQ(conta("select count(*) from auditoria where historico like "
                    "'%Usuário: MARIA alterou tributação dos produtos do grupo 1 cfop=5.102%'"),
              1);
    EXPECT_EQ(conta("select count(*) from regpdv where comandos like 'update produtos set "
                    "cfop=''5.102''%where grupo=1'"),
              3);
}

TEST_F(Grupos, FiscalCodeLookupsHandTheChosenKeyToTheirEdits)
{
    ASSERT_TRUE(gravabanco("insert into tabcest(cest,ncm,descricao) "
                           "values('0300700','22021000','AGUA MINERAL')"));
    Tfgrupos *f = abre("1");
    struct Caso
    {
        // The second row of names gives what the button must leave in the lookup's globals before
        // the window opens, then the key the test chooses and the description expected in rotulo.
        const char *botao, *campo, *inicial, *base, *ordem2, *padrao, *chave, *descricao;
        QLabel *rotulo;
    };
    // Built after abre because the rows hold pointers to this form's labels.
    const Caso casos[] = {
        {"bcfopdentroestado", "tcfopdentroestado", "select * FROM CFOP where cfop='X'",
         "select * FROM CFOP", "", "", "5.102", "VENDA DE MERCADORIA", f->nomecfopdentroestado},
        {"bcfopforaestado", "tcfopforaestado", "select * FROM CFOP where cfop='X'",
         "select * FROM CFOP", "", "", "6.102", "VENDA FORA DO ESTADO", f->nomecfopforaestado},
        {"bcodigoncm", "tcodigoncm",
         "select codncm,nome,aliqnac,aliqimp,aliqestadual,aliqmunicipal FROM NCM where "
         "CODNCM='X'",
         "select codncm,nome,aliqnac,aliqimp,aliqestadual,aliqmunicipal FROM NCM ", "NCM", "",
         "10063021", "ARROZ", f->nomecodigoncm},
        {"bcodigocest", "tcodigocest", "select CEST,NCM,DESCRICAO FROM TABCEST where CEST='X'",
         "select CEST,NCM,DESCRICAO FROM TABCEST ", "", "DESCRICAO", "0300700", "AGUA MINERAL",
         f->nomecest},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.botao);
        // The globals are checked inside the handler, while the lookup is open and before a choice
        // overwrites the result.
        definerespostamodal([&c](QDialog &d) {
            EXPECT_TRUE(qobject_cast<Tfconsulta *>(&d));
            EXPECT_EQ(instrucaoconsulta.toStdString(), c.inicial);
            EXPECT_EQ(instrucaobase.toStdString(), c.base);
            EXPECT_EQ(campoordem2.toStdString(), c.ordem2);
            EXPECT_EQ(campopadraoconsulta.toStdString(), c.padrao);
            // What the lookup leaves when a row is chosen.
            retornoconsulta = geral->resultadoconsulta = QString::fromLatin1(c.chave);
            return int(QDialog::Accepted);
        });
        // Clicking the button found by its object name also proves that it is connected to its
        // lookup.
        f->findChild<QPushButton *>(c.botao)->click();
        EXPECT_EQ(f->edit(c.campo)->text().toStdString(), c.chave);
        EXPECT_EQ(c.rotulo->text().toStdString(), c.descricao);
        EXPECT_TRUE(f->movimentacao.isEmpty());
        // The key was the code's, not a group's: the next activation loads nothing.
        EXPECT_TRUE(geral->resultadoconsulta.isEmpty());
    }
    // With no key left over, activating again keeps group 1 on screen together with the NCM chosen
    // but not yet saved.
    f->FormActivate();
    EXPECT_EQ(f->edit("tnome_grupo")->text(), "MERCEARIA");
    EXPECT_EQ(f->edit("tcodigoncm")->text(), "10063021");

    // Nothing chosen: the edit keeps its code.
    definerespostamodal([](QDialog &) {
        retornoconsulta.clear();
        return int(QDialog::Rejected);
    });
    f->findChild<QPushButton *>("bcodigoncm")->click();
    EXPECT_EQ(f->edit("tcodigoncm")->text(), "10063021");
    EXPECT_TRUE(f->movimentacao.isEmpty());
    EXPECT_TRUE(msg.textos().empty());

    // A lookup that cannot be shown.
    definerespostamodal([](QDialog &) -> int { throw std::runtime_error("sem janela"); });
    // The exception thrown by the dialog must end inside the form as a message, and the edit keeps
    // the CEST chosen in the loop above.
    f->findChild<QPushButton *>("bcodigocest")->click();
    EXPECT_EQ(msg.textos(),
              std::vector<QString>{"Erro ao tentar exibir o formulário de Consultas!!"});
    EXPECT_EQ(f->edit("tcodigocest")->text(), "0300700");
}
