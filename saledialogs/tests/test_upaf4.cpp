// The buyer identification.
#include "apoiodialogos.h"
#include "core/documentos.h"
#include "core/uconsulta.h"
#include "core/widgets/evnumedit.h"
#include "core/widgets/speedbutton.h"
#include "upaf4.h"

#include <QLabel>
#include <QLineEdit>
#include <stdexcept>

namespace {

// Drives the buyer identification from each way in (document, customer code, lookup, fields typed
// by hand) to the Comprador it hands back. abre() shows a dialog with a starting buyer,
// documento() and escreve() act as the operator, and the tests then read the fields, the focus and
// the messages gathered in roteiro. A question is answered by calling roteiro.responde() before
// the action that asks it. The unique_ptr keeps the dialog alive once closed, so devolveu and
// comprador can be read afterwards.
class Paf4 : public DialogosVenda
{
protected:
    // The buyer is set before ativa() because showing the dialog already searches with it. fpaf4
    // points at the dialog while it is open and is null again after a confirmation.
    std::unique_ptr<Tfpaf4> abre(const Tfpaf4::Comprador &comprador = {})
    {
        auto f = std::make_unique<Tfpaf4>();
        fpaf4 = f.get();
        f->comprador = comprador;
        ativa(*f);
        return f;
    }
    // The document typed and Enter: the field is left and the search runs.
    static void documento(Tfpaf4 &f, const QString &texto)
    {
        // The focus has to be in the field first: it is leaving it by Enter that checks the
        // document and searches.
        f.tcpf->setFocus();
        f.tcpf->setText(texto);
        QTest::keyClick(f.tcpf, Qt::Key_Return);
    }
    // The text goes in key by key after a clear, so the field treats it as an operator's typing;
    // setText() would send no key events.
    static void escreve(QLineEdit *campo, const QString &texto)
    {
        campo->setFocus();
        campo->clear();
        QTest::keyClicks(campo, texto);
    }
};

TEST_F(Paf4, ATypedCpfFindsTheCustomerAndHandsEverythingBack)
{
    auto f = abre();
    EXPECT_TRUE(f->tcpf->hasFocus());
    documento(*f, "529.982.247-25");
    EXPECT_EQ(f->tcpf->text(), "529.982.247-25");
    EXPECT_EQ(f->tc, "529.982.247-25");
    EXPECT_EQ(f->tcodigo->value(), Money(10));
    EXPECT_EQ(f->tnome->text(), "MARIA SILVA");
    // Street and number are joined with " nr: ", and the two phones below with two blanks.
    EXPECT_EQ(f->tendereco->text(), "RUA DAS FLORES nr: 12");
    EXPECT_EQ(f->tcidade->text(), "CURITIBA");
    EXPECT_EQ(f->tbairro->text(), "CENTRO");
    EXPECT_EQ(f->ttelefone1->text(), "4133334444  4132221111");
    EXPECT_EQ(f->lvalorcredito->text(), "10,25");
    EXPECT_EQ(geral->tvalorcreditocliente, Money::fromText("10,25"));
    // A customer found skips the name and address fields, so one more Enter is enough to confirm.
    EXPECT_TRUE(f->bconfirma->hasFocus());

    roteiro.responde(true);
    QTest::keyClick(f->bconfirma, Qt::Key_Return);
    EXPECT_EQ(roteiro.textos(), std::vector<QString>{"Confirma a Identificação  deste CPF"});
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(fpaf4, nullptr);
    // Checked before comprador is read, because without a hand-back it would not hold the result.
    ASSERT_TRUE(f->devolveu);
    const Tfpaf4::Comprador &c = f->comprador;
    EXPECT_EQ(c.cpfgeral, "529.982.247-25");
    EXPECT_EQ(c.codigocliente, "10");
    EXPECT_EQ(c.nomecliente, "MARIA SILVA");
    EXPECT_EQ(c.enderecocliente, "RUA DAS FLORES nr: 12");
    EXPECT_EQ(c.cidadecliente, "CURITIBA");
    EXPECT_EQ(c.bairrocliente, "CENTRO");
    EXPECT_EQ(c.telefonecliente, "4133334444  4132221111");
    EXPECT_EQ(c.tidzulpa, 77);
    EXPECT_EQ(c.FTipoContribuinteCatImposto, 9);
    EXPECT_EQ(c.ufcliente, "PR");
    EXPECT_EQ(c.codcidade, "4106902");
}

TEST_F(Paf4, WrongDocumentsAreRefusedAndEmptied)
{
    struct Caso
    {
        QString digitado, mensagem;
    };
    // The count of digits picks the check: 11 go through the CPF one and 14 through the CNPJ one,
    // while 12 or 4 get the general message. The last case differs from the valid 11222333000181
    // only in its final check digit.
    for (const Caso &c : {Caso{"123.456.789-01", "CPF Inválido, Digite novamente"},
                          Caso{"123456789012", "Digite CPF ou CNPJ válidos"},
                          Caso{"1234", "Digite CPF ou CNPJ válidos"},
                          Caso{"11222333000180", "CNPJ Inválido, Digite novamente"}}) {
        auto f = abre();
        documento(*f, c.digitado);
        ASSERT_FALSE(roteiro.textos().empty());
        EXPECT_EQ(roteiro.textos().back(), c.mensagem) << c.digitado.toStdString();
        EXPECT_EQ(f->tcpf->text(), "");
        EXPECT_TRUE(f->tcpf->hasFocus()) << c.digitado.toStdString();
        EXPECT_TRUE(f->isVisible());
    }
}

TEST_F(Paf4, ACompanyIsFoundByItsCnpjAndADisabledCustomerIsRefused)
{
    auto f = abre();
    // Fourteen characters are typed, the fifteenth is not taken.
    QTest::keyClicks(f->tcpf, "112223330001819");
    EXPECT_EQ(f->tcpf->text(), "11222333000181");
    QTest::keyClick(f->tcpf, Qt::Key_Return);
    EXPECT_EQ(f->tcpf->text(), "11.222.333/0001-81");
    EXPECT_EQ(f->tnome->text(), "EMPRESA X LTDA");
    EXPECT_EQ(f->tendereco->text(), "AV BRASIL"); // a blank number adds nothing
    EXPECT_EQ(f->lvalorcredito->text(), "40,00");
    EXPECT_TRUE(roteiro.mensagens().empty());

    // "Sim" in any letter case disables the customer for the till.
    documento(*f, "11144477735");
    EXPECT_EQ(roteiro.textos(),
              std::vector<QString>{"O Cliente JOAO BLOQUEADO está desativado para uso no "
                                   "frente de caixa"});
    EXPECT_EQ(f->tcpf->text(), "");
    EXPECT_TRUE(f->tcpf->hasFocus());
}

TEST_F(Paf4, AnUnknownCpfIsKeptAndTheNameTypedByHand)
{
    // If this number failed the check digits, the test would meet the refusal of a wrong CPF and
    // not the unknown customer.
    ASSERT_TRUE(validacpf("39053344705"));
    auto f = abre();
    documento(*f, "39053344705");
    EXPECT_EQ(f->tcpf->text(), "390.533.447-05");
    EXPECT_EQ(f->lvalorcredito->text(), "0,00");
    EXPECT_TRUE(f->tnome->hasFocus());
    EXPECT_TRUE(roteiro.mensagens().empty());

    // Two letters are one short of the minimum. The name is emptied, yet the focus still moves on
    // to the address.
    escreve(f->tnome, "jo");
    EXPECT_EQ(f->tnome->text(), "JO");
    QTest::keyClick(f->tnome, Qt::Key_Return);
    EXPECT_EQ(roteiro.textos().back(), "Nome deve ter no mínimo 3 caracteres");
    EXPECT_EQ(f->tnome->text(), "");
    EXPECT_TRUE(f->tendereco->hasFocus());

    escreve(f->tendereco, "ab");
    QTest::keyClick(f->tendereco, Qt::Key_Return);
    EXPECT_EQ(roteiro.textos().back(), "Endereço deve ter no mínimo 3 caracteres");
    EXPECT_EQ(f->tendereco->text(), "");

    // The refused name was emptied, so another is put in; the address stays empty and the
    // confirmation goes through all the same. The blanks around the name are handed back as they
    // are.
    f->tnome->setText(" JOANA ");
    escreve(f->tcidade, "SAO PAULO");
    QTest::keyClick(f->tcidade, Qt::Key_Return);
    QTest::keyClick(f->tbairro, Qt::Key_Return);
    // Leaving the phone confirms.
    roteiro.responde(true);
    QTest::keyClick(f->ttelefone1, Qt::Key_Return);
    EXPECT_EQ(roteiro.textos().back(), "Confirma a Identificação  deste CPF");
    ASSERT_TRUE(f->devolveu);
    EXPECT_EQ(f->comprador.cpfgeral, "390.533.447-05");
    // No customer was found, so the buyer goes back with a document and a name but no code.
    EXPECT_EQ(f->comprador.codigocliente, "");
    EXPECT_EQ(f->comprador.nomecliente, " JOANA ");
    EXPECT_EQ(f->comprador.cidadecliente, "SAO PAULO");
}

TEST_F(Paf4, TheCustomerCodeSearchesToo)
{
    auto f = abre();
    f->tcodigo->setFocus();
    QTest::keyClicks(f->tcodigo, "99");
    QTest::keyClick(f->tcodigo, Qt::Key_Return);
    EXPECT_EQ(roteiro.textos(), std::vector<QString>{"Não existe cliente com esse código"});
    EXPECT_TRUE(f->tcodigo->hasFocus());
    EXPECT_EQ(f->tcodigo->value(), Money());

    // The refused 99 was reset to zero with the focus kept, so these keys make 10 and are not
    // added to the old digits.
    QTest::keyClicks(f->tcodigo, "10");
    QTest::keyClick(f->tcodigo, Qt::Key_Return);
    EXPECT_EQ(f->tcpf->text(), "529.982.247-25");
    EXPECT_EQ(f->tnome->text(), "MARIA SILVA");
    EXPECT_TRUE(f->bconfirma->hasFocus());

    // A customer with neither CPF nor CNPJ: "deste cliente".
    f->tcpf->clear();
    f->tcodigo->setFocus();
    f->tcodigo->setValue(Money(13));
    QTest::keyClick(f->tcodigo, Qt::Key_Return);
    EXPECT_EQ(f->tcpf->text(), "");
    EXPECT_EQ(f->tnome->text(), "SEM CPF");
    // Answering no keeps the dialog open but empties it and returns to the document, ready for
    // another buyer.
    roteiro.responde(false);
    f->bconfirma->click();
    EXPECT_EQ(roteiro.textos().back(), "Confirma a Identificação  deste cliente? ");
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->tnome->text(), "");
    EXPECT_TRUE(f->tcpf->hasFocus());
}

TEST_F(Paf4, TheSaleScreensCustomerIsSearchedOnShow)
{
    // No key is sent in this test: the name and the credit can only come from the search made on
    // show.
    Tfpaf4::Comprador c;
    c.codigocliente = "10";
    c.cpfgeral = "529.982.247-25";
    auto f = abre(c);
    EXPECT_EQ(f->tnome->text(), "MARIA SILVA");
    EXPECT_EQ(f->lvalorcredito->text(), "10,25");
}

TEST_F(Paf4, ConfirmingWithoutADocumentAsksFirst)
{
    auto f = abre();
    escreve(f->tnome, "PEDRO");
    escreve(f->tendereco, "RUA X");
    // The refusal wipes what was typed, which is why the name is typed again before the yes below.
    // That second time there is no address, and the name alone is enough.
    roteiro.responde(false);
    f->bconfirma->click();
    EXPECT_EQ(roteiro.textos().back(), "Tem certeza que não quer incluir nenhum documento ?");
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->tnome->text(), "");
    EXPECT_EQ(f->tendereco->text(), "");

    escreve(f->tnome, "PEDRO");
    roteiro.responde(true);
    f->bconfirma->click();
    EXPECT_FALSE(f->isVisible());
    ASSERT_TRUE(f->devolveu);
    EXPECT_EQ(f->comprador.nomecliente, "PEDRO");
    EXPECT_EQ(f->comprador.cpfgeral, "");

    // A document of a wrong length pressed straight on Confirma never reaches the sale.
    auto g = abre();
    // click() does not move the focus, so the check made on leaving the document does not run;
    // Confirma has to check the text itself.
    g->tcpf->setText("123456789");
    g->bconfirma->click();
    EXPECT_EQ(roteiro.textos().back(), "Digite CPF ou CNPJ válidos");
    EXPECT_TRUE(g->isVisible());
    EXPECT_FALSE(g->devolveu);
    // nor one with letters, typed or pasted, however many digits it has
    for (const char *texto : {"ABC", "111.444.777-35X", "1114447773A5"}) {
        g->tcpf->setText(texto);
        g->bconfirma->click();
        EXPECT_EQ(roteiro.textos().back(), "Digite CPF ou CNPJ válidos") << texto;
        EXPECT_EQ(g->tcpf->text(), "");
        EXPECT_FALSE(g->devolveu);
    }
}

TEST_F(Paf4, EscHandsBackWhatWasTypedWithoutChecks)
{
    struct Caso
    {
        QString nome, endereco, cidade;
        bool devolve;
        QString enderecodevolvido, cidadedevolvida;
    };
    // The name decides whether anything is handed back. Address and city need two characters here:
    // "R" and "X" come back empty, "RU" and "SP" are kept, although leaving the address field by
    // Enter refuses two letters.
    for (const Caso &c :
         {Caso{"ANA", "", "", true, "", ""}, Caso{"", "", "", false, "", ""},
          Caso{"ANA", "R", "X", true, "", ""}, Caso{"ANA", "RU", "SP", true, "RU", "SP"}}) {
        auto f = abre();
        f->tnome->setText(c.nome);
        f->tendereco->setText(c.endereco);
        f->tcidade->setText(c.cidade);
        QTest::keyClick(f->tcpf, Qt::Key_Escape);
        EXPECT_FALSE(f->isVisible());
        EXPECT_EQ(f->devolveu, c.devolve) << c.nome.toStdString();
        if (c.devolve) {
            EXPECT_EQ(f->comprador.nomecliente, c.nome);
            EXPECT_EQ(f->comprador.enderecocliente, c.enderecodevolvido);
            EXPECT_EQ(f->comprador.cidadecliente, c.cidadedevolvida);
        }
    }
    EXPECT_TRUE(roteiro.mensagens().empty());
}

TEST_F(Paf4, LeavingAnEmptyDocumentTheFirstTimeStaysOnIt)
{
    auto f = abre();
    // The first Enter on the empty document only clears primeiravez and stays; the second one
    // moves on to the code.
    QTest::keyClick(f->tcpf, Qt::Key_Return);
    EXPECT_TRUE(f->tcpf->hasFocus());
    EXPECT_FALSE(f->primeiravez);
    QTest::keyClick(f->tcpf, Qt::Key_Return);
    EXPECT_TRUE(f->tcodigo->hasFocus());
    // An empty code sends the operator to the name.
    QTest::keyClick(f->tcodigo, Qt::Key_Return);
    EXPECT_TRUE(f->tnome->hasFocus());
    EXPECT_TRUE(roteiro.mensagens().empty());
}

TEST_F(Paf4, TheLookupFillsTheChosenCustomer)
{
    QString inicial, base;
    // Answers the lookup in the operator's place. The two queries are copied while it is open,
    // retornoconsulta carries the chosen code, and 1 is the accepted result of a QDialog.
    definerespostamodal([&](QDialog &d) {
        EXPECT_EQ(d.objectName(), "fconsulta");
        inicial = instrucaoconsulta;
        base = instrucaobase;
        retornoconsulta = "11";
        return 1;
    });
    auto f = abre();
    // The document of customer 10 is already there, so the test also shows that choosing 11
    // replaces it.
    f->tcpf->setText("529.982.247-25");
    QTest::keyClick(f->tnome, Qt::Key_F2);
    EXPECT_EQ(base, "select codigo,nome,nomefantasia,enderecor,cidader,bairror,cepr,ufr,"
                    "codcidader,indicacao,rota,grupo,cpf,cnpj,rg,foneresidencial,fonecontato,"
                    "fonemovel,nomepai,tipocontribuinte from CLIENTES");
    EXPECT_EQ(inicial, base + " where codigo=1312322");
    EXPECT_EQ(f->tcpf->text(), "11.222.333/0001-81");
    EXPECT_EQ(f->tnome->text(), "EMPRESA X LTDA");
    EXPECT_EQ(f->tcidade->text(), "LONDRINA");
    EXPECT_EQ(f->lvalorcredito->text(), "40,00");
    EXPECT_EQ(f->ufcliente, "PR");
    // The choice is emptied once used, so a later lookup cannot take it for its own.
    EXPECT_EQ(retornoconsulta, "");
    EXPECT_EQ(f->movimentacao, "");
    EXPECT_TRUE(roteiro.mensagens().empty());
}

TEST_F(Paf4, RegisteringACustomerNeedsTheRight)
{
    int chamadas = 0;
    auto f = abre();
    // The second call throws, to show what the dialog does when the registration screen fails.
    f->cadastracliente = [&] {
        if (++chamadas == 2) throw std::runtime_error("tela indisponível");
    };
    f->binsere1->click();
    EXPECT_EQ(roteiro.textos().back(), "Você não tem acesso a essa função");
    EXPECT_EQ(chamadas, 0);

    // Blanks and lower case are accepted in the right's value.
    parametro("PARAM", "ACESSO11", " true ");
    f->binsere1->click();
    EXPECT_EQ(chamadas, 1);
    // Still only the earlier refusal: the allowed click added no message.
    EXPECT_EQ(roteiro.textos().size(), 1u);
    f->binsere1->click();
    // The exception stops at the dialog, which shows its type and text and stays open.
    EXPECT_EQ(roteiro.textos().back(), "std::runtime_error Erro: tela indisponível");
    EXPECT_TRUE(f->isVisible());
}

TEST_F(Paf4, AFailingBalanceIsReportedAndTheDialogGoesOn)
{
    // the customer statement's trigger reads the column: it goes first
    ASSERT_TRUE(gravabanco("drop trigger extcliente3"));
    // Without this column the balance query fails while the customer search still works, so only
    // the credit is lost.
    ASSERT_TRUE(gravabanco("alter table saldocli drop valor"));
    auto f = abre();
    documento(*f, "52998224725");
    ASSERT_EQ(roteiro.textos().size(), 1u);
    EXPECT_TRUE(roteiro.textos()[0].startsWith("Erro ao capturar crédito do cliente: "));
    // The failed credit does not undo the search: the name is filled and the focus reaches
    // Confirma as usual.
    EXPECT_EQ(f->tnome->text(), "MARIA SILVA");
    EXPECT_TRUE(f->bconfirma->hasFocus());
}

} // namespace
