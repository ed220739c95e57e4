/*
 * Drives the supplier form Tforneced against a database prepared afresh by the fixture, and
 * compares the messages raised and the rows left behind. A test sets the form's starting point
 * through abre, types into its edits and calls its handlers directly, without showing the window.
 * Answers must be ready before the call that needs them: msg.responde for questions,
 * definerespostamodal for dialogs. The form is reached both by the pointer abre returns and by the
 * global forneced, through which TearDown deletes the last one, so tests end with their form still
 * open.
 */
#include "apoiocatalogo.h"

#include "catalogue/uforneced.h"
#include "core/erros.h"
#include "core/widgets/speedbutton.h"
#include "testsupport/leituraquefalha.h"
#include "testsupport/servidorhttp.h"

#include <QComboBox>
#include <QLineEdit>
#include <nlohmann/json.hpp>

// Supplier 7 has a CNPJ and an apostrophe in its name, so a statement or message built from that
// name must survive quoting. Supplier 9 starts with just a code and a name, which leaves it free
// to receive duplicates, missing fields and deletion.
class Fornecedores : public ::testing::Test
{
protected:
    void SetUp() override
    {
        preparaloja();
        for (const char *sql :
             {"insert into forneced(codigo,nome,cnpj) values(7,'DISTRIBUIDORA D''OESTE',"
              "'11.222.333/0001-81')",
              "insert into forneced(codigo,nome) values(9,'ATACADO NOVO')"})
            ASSERT_TRUE(gravabanco(sql)) << sql;
        // A dialog the test did not foresee becomes a failure naming its class, and Rejected
        // closes it so that the run does not wait for an operator. Tests that expect a dialog
        // replace this function.
        definerespostamodal([](QDialog &d) {
            ADD_FAILURE() << "unanswered form " << d.metaObject()->className();
            return int(QDialog::Rejected);
        });
    }
    void TearDown() override
    {
        // The answer goes before the form does: some tests install a lambda holding references to
        // their own locals, and those are gone by the time TearDown runs.
        definerespostamodal({});
        delete forneced;
        // Both are globals that outlive the test; a code left here would be the starting point of
        // the next form.
        geral->resultadoconsulta.clear();
        retornoconsulta.clear();
    }
    // The choice has to be in resultadoconsulta before FormActivate runs, since that call takes
    // the form to the supplier with this code, or to a new one for "INCLUIR". The form is
    // allocated here and freed by the test or by TearDown.
    Tforneced *abre(const QString &resultado)
    {
        geral->resultadoconsulta = resultado;
        auto *f = new Tforneced;
        f->FormActivate();
        return f;
    }

    InstalacaoTeste inst;
    MensageiroRoteiro msg;
};

TEST_F(Fornecedores, OneSupplierPerCnpjTheSpedFieldsOnlyWarn)
{
    Tforneced *f = abre("9");
    EXPECT_EQ(f->edit("tnome")->text(), "ATACADO NOVO");
    EXPECT_FALSE(f->edit("tcodigo")->isEnabled());
    // Typed as bare digits while the row of supplier 7 holds dots, slash and dash: the duplicate
    // is found only if both are brought to the same shape.
    f->edit("tcnpj")->setText("11222333000181");
    f->tcnpjExit();
    EXPECT_EQ(msg.textos(), std::vector<QString>{"Já existe um Fornecedor com este CPF/CNPJ ---> "
                                                 "DISTRIBUIDORA D'OESTE"});
    EXPECT_TRUE(f->edit("tcnpj")->text().isEmpty());

    // Saved without its address: every missing field on a line of its own, and saved.
    f->edit("tnome")->setText("ATACADO D'OURO");
    f->edit("tcpf")->setText("123.456.789-09");
    // Twenty-five nines go in and the row must hold twenty: a text too long is cut to the column's
    // size and does not make the save fail.
    f->edit("TFONE1")->setText(QString(25, u'9'));
    msg.responde(true);
    f->bsalvarClick();
    // The messages accumulate over the test. Index 0 is the duplicate refused above, 1 the
    // question before saving and 2 the warning, which comes after the yes and does not undo the
    // save.
    EXPECT_EQ(msg.textos()[1], "Confirma a Gravação deste registro ?");
    EXPECT_EQ(msg.textos()[2],
              "Atenção: por causa do SPED exigido pela RFB os campos abaixo são obrigatórios: "
              "\rCódigo da cidade\rCEP\rEndereço\rNúmero do Endereço\rBairro\rCódigo do País\r");
    EXPECT_EQ(conta("select count(*) from forneced where codigo=9 and nome='ATACADO D''OURO' and "
                    "cpf='123.456.789-09' and fone1=" +
                    quoted(QString(20, u'9')) + ""),
              1);
    // The suppliers are this station's own.
    EXPECT_EQ(conta("select count(*) from regpdv"), 0);

    // A CNPJ typed on the save itself is checked too; supplier 7 keeps its own.
    f->edit("tcnpj")->setText("11.222.333/0001-81");
    msg.responde(true);
    f->bsalvarClick();
    EXPECT_EQ(msg.textos().back(),
              "Já existe um Fornecedor com este CPF/CNPJ ---> DISTRIBUIDORA D'OESTE");
    // The one row is supplier 7's, so the refused save left supplier 9 without this CNPJ even
    // though tcnpjExit was not called.
    EXPECT_EQ(conta("select count(*) from forneced where cnpj='11.222.333/0001-81'"), 1);
    delete f;
    f = abre("7");
    msg.responde(true);
    f->bsalvarClick();
    EXPECT_EQ(conta("select count(*) from forneced where codigo=7 and cnpj='11.222.333/0001-81'"),
              1);

    // A CNPJ whose check digits are wrong does not stay.
    f->edit("tcnpj")->setText("11222333000182");
    f->tcnpjExit();
    EXPECT_EQ(msg.textos().back(), "Cnpj inválido");
    EXPECT_TRUE(f->edit("tcnpj")->text().isEmpty());
}

TEST_F(Fornecedores, ASupplierOfEntriesStaysOthersGoWithTheirProductLinks)
{
    for (int n = 1; n <= 3; ++n)
        ASSERT_TRUE(gravabanco("insert into fec_entradas(numero,fornecedor,codloja,"
                               "processouestoque) values(" +
                               QString::number(n) + ",7,1,'SIM')"));
    // A product link is no obstacle to the deletion of supplier 9, unlike the entries of supplier
    // 7; it has to go along with the supplier or it would point at nobody.
    ASSERT_TRUE(gravabanco("insert into prodfor(nroassociacao,fornecedor,codprodutosistema,"
                           "codprodutofornecedor) values(1,9,1,'A-1')"));
    Tforneced *f = abre("7");
    // No answer is prepared, because the refusal comes before the question: the list below holds
    // the one message, with the 3 entries counted in it.
    f->bexcluirClick();
    EXPECT_EQ(msg.textos(), std::vector<QString>{"Este Fornecedor aparece 3 nas entradas "
                                                 "registradas \rportanto não poderá ser apagado "
                                                 "por causa do PAF-ECF e SPED"});
    EXPECT_EQ(conta("select count(*) from forneced where codigo=7"), 1);

    delete f;
    f = abre("9");
    msg.responde(true);
    f->bexcluirClick();
    EXPECT_EQ(msg.textos().back(), "Confirma a Exclusão deste registro ?");
    EXPECT_EQ(conta("select count(*) from forneced where codigo=9"), 0);
    EXPECT_EQ(conta("select count(*) from prodfor"), 0);
}

TEST_F(Fornecedores, NewCodePastTheTableAndLeavingAsksToSave)
{
    for (int n = 10; n <= 40; ++n)
        ASSERT_TRUE(
            gravabanco("insert into forneced(codigo,nome) values(" + QString::number(n) + ",'F')"));
    // The generator is behind the table: from 12 the next number is 13, already taken, as are the
    // codes up to 40. Stepping by one would collide again and again, so the code offered must lie
    // past the highest row.
    ASSERT_TRUE(gravabanco("set generator GEN_FORNECED_ID to 12"));
    Tforneced *f = abre("INCLUIR");
    EXPECT_EQ(f->movbanco, "I");
    EXPECT_GT(f->edit("tcodigo")->text().toInt(), 40);
    EXPECT_EQ(f->edit("tcodigopais")->text(), "1058");
    // The form was not shown, so isVisible would be false for any panel. isVisibleTo(f) tells
    // whether the panel would appear once the form does.
    EXPECT_FALSE(f->pnl_excluir->isVisibleTo(f));
    f->edit("tnome")->setText("NOVO");
    // The no discards the new supplier: leaving asks the same question as saving, and the row must
    // not be there afterwards.
    msg.responde(false);
    f->bvoltarClick();
    EXPECT_EQ(msg.textos(), std::vector<QString>{"Confirma a Gravação deste registro ?"});
    EXPECT_EQ(conta("select count(*) from forneced where nome='NOVO'"), 0);
}

// The number drawn is a supplier's and the check that would pass it fails (its reads or the
// move of the generator): no code is given and no save can reach that supplier; a new
// supplier whose code another took meanwhile is refused, never written over it.
TEST_F(Fornecedores, ANewCodeThatCouldNotBeCheckedOverwritesNoSupplier)
{
    const QString fornecedores = "select codigo,nome from forneced order by codigo";
    const QStringList antes = linhasdaconsulta(fornecedores, "|");
    for (const char *leitura : {"from forneced where codigo=", "max(codigo)", ""}) {
        SCOPED_TRACE(leitura);
        // From 6 the next number is 7, the code of an existing supplier. It is set again in each
        // round, since the round before may have moved it.
        ASSERT_TRUE(gravabanco("set generator GEN_FORNECED_ID to 6"));
        std::unique_ptr<LeituraQueFalha> falha;
        if (*leitura)
            falha = std::make_unique<LeituraQueFalha>(leitura, 1);
        else
            defineganchogravacao([](const QString &sql) {
                // When no read is chosen to fail, it is the statement moving the generator that
                // throws, so the number drawn cannot be carried past the table.
                if (sql.startsWith("ALTER SEQUENCE", Qt::CaseInsensitive))
                    throw ErroBanco(QStringLiteral("sequência presa"));
            });
        Tforneced *f = abre("INCLUIR");
        // Both faults are lifted before the save, so it runs on a working database. What keeps the
        // suppliers unchanged is then the missing code, not another failure.
        defineganchogravacao({});
        falha.reset();
        EXPECT_EQ(msg.textos().back(), "Erro ao incluir registro.");
        EXPECT_TRUE(f->edit("tcodigo")->text().isEmpty());
        f->edit("tnome")->setText("NOVO");
        f->bsalvarClick();
        EXPECT_EQ(linhasdaconsulta(fornecedores, "|"), antes);
        delete forneced;
    }
    Tforneced *f = abre("INCLUIR");
    const QString codigo = f->edit("tcodigo")->text();
    ASSERT_FALSE(codigo.isEmpty());
    // Plays another station that takes the code between its being offered and the save. The row
    // must still say OUTRO afterwards: an update in place of an insert would have renamed it.
    ASSERT_TRUE(gravabanco("insert into forneced(codigo,nome) values(" + codigo + ",'OUTRO')"));
    f->edit("tnome")->setText("NOVO");
    f->edit("tcpf")->setText("123.456.789-09");
    msg.responde(true);
    f->bsalvarClick();
    EXPECT_EQ(msg.textos().back(),
              "Já existe um registro com o código " + codigo + ", o novo registro não foi gravado");
    EXPECT_EQ(conta("select count(*) from forneced where nome='OUTRO' and codigo=" + codigo), 1);
    EXPECT_EQ(conta("select count(*) from forneced where nome='NOVO'"), 0);
}

TEST_F(Fornecedores, CnpjLookupFillsTheAddressOnlyWithANameAndAState)
{
    ServidorHttp servidor;
    servidor.responde("GET", "/", 200, "ok", "text/plain");
    nlohmann::ordered_json resposta{{"nome", "MERCADO D'ALDEIA LTDA"},
                                    {"fantasia", "MERCADO"},
                                    {"endereco", "RUA A"},
                                    {"municipio", "BRASILIA"},
                                    {"bairro", "ASA SUL"},
                                    {"cep", "70.000-000"},
                                    {"uf", "DF"},
                                    {"numero", "12"},
                                    {"telefone", "(61) 3333-4444"}};
    // The three addresses give the same reply, so the result does not depend on which one the form
    // asks.
    for (int i = 1; i <= 3; ++i)
        servidor.responde("POST", QStringLiteral("/cnpj/default/consultacnpj%1").arg(i),
                          [&](const httplib::Request &, httplib::Response &r) {
                              // The reply is built when the request arrives, from resposta held by
                              // reference. Assigning to resposta further down therefore changes
                              // the next answer without registering the routes again.
                              r.set_content(resposta.dump(), "application/json");
                          });
    inst.escreve("servicos.ini", "[SERVICOS]\r\ntesteinternet=" + servidor.url("/") +
                                     "\r\nurlcnpj1=" + servidor.url("/cnpj") +
                                     "\r\nurlcnpj2=" + servidor.url("/cnpj") +
                                     "\r\nurlcnpj3=" + servidor.url("/cnpj") + "\r\n");
    // The reply names the city and state but has no city code. The 5300108 expected in tcodcidade
    // can come only from this row.
    ASSERT_TRUE(gravabanco("insert into cidades(codigo,cidade,uf,codcidade) "
                           "values(1,'BRASILIA','DF','5300108')"));
    Tforneced *f = abre("INCLUIR");
    f->edit("tcnpj")->setText("11.444.777/0001-61");
    f->bcnpjClick();
    EXPECT_EQ(f->edit("tnome")->text(), "MERCADO D'ALDEIA LTDA");
    EXPECT_EQ(f->edit("TCEP")->text(), "70.000-000");
    EXPECT_EQ(f->edit("tcodcidade")->text(), "5300108");
    EXPECT_EQ(f->edit("TUF")->text(), "DF");

    // Without a name and a state, nothing is filled, and the operator is told.
    resposta = {{"nome", ""}, {"uf", ""}, {"endereco", "OUTRA RUA"}};
    f->bcnpjClick();
    // RUA A is left from the first lookup; the second reply did bring a street, and it is ignored
    // along with its empty name and state.
    EXPECT_EQ(f->edit("tendereco")->text(), "RUA A");
    EXPECT_EQ(msg.textos(),
              std::vector<QString>{"CNPJ 11.444.777/0001-61 não encontrado na consulta"});
}

TEST_F(Fornecedores, LeavingChecksTheFieldBeingLeftAndTheSearchHasItsButton)
{
    Tforneced *f = abre("9");
    // the search of F2 behind its button
    ASSERT_NE(f->bpesquisar_registros, nullptr);
    QString aberta;
    definerespostamodal([&aberta](QDialog &d) {
        aberta = d.objectName();
        return int(QDialog::Rejected);
    });
    f->bpesquisar_registros->click();
    EXPECT_FALSE(aberta.isEmpty());
    // a wrong CNPJ in the field being left is refused before the form goes
    f->edit("tcnpj")->setText("11222333000182");
    // Calling bvoltarClick directly moves no focus, so tcnpjExit would not run by itself. The
    // handler has to check the focused field, and the single message shows it stopped there,
    // before asking to save.
    f->edit("tcnpj")->setFocus();
    f->bvoltarClick();
    EXPECT_EQ(msg.textos(), std::vector<QString>{"Cnpj inválido"});
    EXPECT_EQ(conta("select count(*) from forneced where cnpj like '11.222.333/0001-82%'"), 0);
}

TEST_F(Fornecedores, OpenedFromTheProductItOffersInsertAndBackUntilASupplierIsBegun)
{
    parametro("param", "ACESSO4", "TRUE");
    Tfprodutos produto;
    std::vector<bool> estados;
    // The form exists only while insereregistro is running its dialog, so it is inspected from
    // inside the answer. The states are gathered there and compared once the call returns.
    definerespostamodal([&estados](QDialog &d) {
        auto *f = qobject_cast<Tforneced *>(&d);
        if (!f) return int(QDialog::Rejected);
        // Four states before the insertion (insert and back enabled, save and delete not), then
        // two after it (save and delete enabled), in the order of the vector expected below.
        for (QWidget *b : {f->binserir, f->bvoltar, f->bsalvar, f->bexcluir})
            estados.push_back(b->isEnabled());
        f->binserirClick();
        for (QWidget *b : {f->bsalvar, f->bexcluir})
            estados.push_back(b->isEnabled());
        return int(QDialog::Rejected);
    });
    produto.insereregistro(produto.lblinserefornecedor);
    EXPECT_EQ(estados, (std::vector<bool>{true, true, false, false, true, true}));
}

// Every text field of the form takes what its column holds: a CPF written with its dots and
// dash, fourteen characters, and a CEP as the form writes it ("99.999-999"), ten.
TEST_F(Fornecedores, EveryTextFieldTakesWhatItsColumnHolds)
{
    Tforneced *f = abre("9");
    const QMap<QString, ColunaBanco> colunas = colunasdatabela(QStringLiteral("forneced"));
    int vistos = 0;
    for (QLineEdit *e : f->findChildren<QLineEdit *>()) {
        const QString nome = e->objectName();
        // A field is tied to its column by name, less the leading t or T and in lower case: TFONE1
        // is checked against fone1. Edits without such a column are skipped.
        if (!nome.startsWith(u't', Qt::CaseInsensitive) || !colunas.contains(nome.mid(1).toLower()))
            continue;
        const ColunaBanco c = colunas.value(nome.mid(1).toLower());
        if (c.tipo != QLatin1String("texto")) continue;
        ++vistos;
        EXPECT_LE(e->maxLength(), c.caracteres) << nome.toStdString();
    }
    // Guards the loop itself: if the naming changed and no edit matched a column, the checks above
    // would pass without having compared anything.
    EXPECT_GT(vistos, 30);
}
