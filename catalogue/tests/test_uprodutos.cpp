#include "apoiocatalogo.h"

#include "core/erros.h"
#include "core/numeracao.h"
#include "core/rotinas.h"
#include "core/upega.h"
#include "core/widgets/evdbgrid3d.h"
#include "core/widgets/evnumedit.h"
#include "saledialogs/ucproduto.h"
#include "stock/utrans.h"
#include "testsupport/leituraquefalha.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <optional>

namespace {

int proximocodigo()
{
    return conta("select gen_id(GEN_PRODUTOS_ID,0) from rdb$database") + 1;
}

// Types a new product as the operator does on the first tab.
void digitanovo(Tfprodutos &f, const QString &descricao)
{
    f.binsereClick();
    f.edit("tdescricao")->setText(descricao);
    f.edit("tmarca")->setText("DEMONSTRACAO");
    f.edit("tunidade")->setText("UN");
    f.num("tprvenda")->setValue(Money::fromText("25,90"));
}

int filas(const QString &comando)
{
    return conta("select count(*) from regpdv where comandos=" + quoted(comando));
}

} // namespace

TEST_F(Cadastro, NewProductSavedWithItsAuditOneQueueRowPerStationAndStockPerStore)
{
    const QString codigo = QString::number(proximocodigo());
    digitanovo(*f, "ARROZ TIPO 1 5KG");
    msg.responde(true);
    f->bsalvaClick();

    EXPECT_EQ(msg.textos(), std::vector<QString>{"Confirma a gravação deste registro? "});
    // the wait window while the row is written, gone after
    const std::vector<QString> aguardes = msg.aguardes();
    EXPECT_NE(std::find(aguardes.begin(), aguardes.end(), "Aguarde gravação..."), aguardes.end());
    ASSERT_FALSE(aguardes.empty());
    EXPECT_EQ(aguardes.back(), "");
    EXPECT_EQ(f->edit("tcodigo")->text(), codigo);
    EXPECT_EQ(f->movbanco, QString());
    EXPECT_EQ(conta("select count(*) from produtos where codigo=" + quoted(codigo) +
                    " and descricao='ARROZ TIPO 1 5KG' and prvenda=25.9 and marca='DEMONSTRACAO' "
                    "and descricaonf='ARROZ TIPO 1 5KG' and descricaoabv='ARROZ TIPO 1 5KG'"),
              1);
    EXPECT_EQ(conta("select count(*) from auditoria where historico=" +
                    quoted("USUÁRIO: G - INCLUIU PRODUTO NR: " + codigo + " - ARROZ TIPO 1 5KG")),
              1);
    const QStringList fila =
        linhasdaconsulta("select nserie,comandos from regpdv order by nserie", "|");
    ASSERT_EQ(fila.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(fila[i].startsWith(QString("0A0B0C0%1|insert into PRODUTOS(").arg(i + 1)))
            << fila[i].toStdString();
        EXPECT_TRUE(fila[i].contains("'ARROZ TIPO 1 5KG'"));
    }
    EXPECT_EQ(conta("select count(*) from estoque where codigo=" + codigo), 2);
    // The price changed from nothing: its history starts with this save.
    EXPECT_EQ(conta("select count(*) from produtos where codigo=" + quoted(codigo) +
                    " and precovendaanterior=0 and dtmudouprecovenda='2026-12-12'"),
              1);
}

// A database copied from another store: the number the generator gives is a product's already.
// The new product takes a number past the highest code, and its price history starts from
// nothing, not from the price of the product that held the number.
TEST_F(Cadastro, ANewProductOverATakenNumberStartsItsOwnPriceHistory)
{
    const QString tomado = QString::number(proximocodigo());
    ASSERT_TRUE(gravabanco("insert into produtos(codigo,descricao,prvenda) values(" +
                           quoted(tomado) + ",'OCUPADO',7)"));
    digitanovo(*f, "ARROZ TIPO 1 5KG");
    msg.responde(true);
    f->bsalvaClick();
    const QString codigo = f->edit("tcodigo")->text();
    EXPECT_GT(codigo.toInt(), tomado.toInt());
    EXPECT_EQ(conta("select count(*) from produtos where codigo=" + quoted(tomado) +
                    " and descricao='OCUPADO' and prvenda=7"),
              1);
    EXPECT_EQ(conta("select count(*) from produtos where codigo=" + quoted(codigo) +
                    " and prvenda=25.9 and precovendaanterior=0 and "
                    "dtmudouprecovenda='2026-12-12'"),
              1);
    EXPECT_EQ(f->num("tprecovendaanterior")->value(), Money());
}

// With the stock registered at the product's inclusion, the new product goes to the transfer
// between stores, in its first row, and its stock is spread over every store.
TEST_F(Cadastro, ANewProductIsSpreadOverTheStoresByTheTransferForm)
{
    parametro("PARAM2", "PARAM159", "TRUE");
    const QString codigo = QString::number(proximocodigo());
    int abertos = 0;
    definerespostamodal([&](QDialog &d) {
        auto *t = qobject_cast<Tftrans *>(&d);
        if (!t) {
            ADD_FAILURE() << "unanswered form " << d.metaObject()->className();
            return int(QDialog::Rejected);
        }
        ++abertos;
        EXPECT_TRUE(t->vemprodutos);
        t->FormShow();
        EXPECT_EQ(t->grade->item(0, 0)->text(), codigo);
        EXPECT_EQ(t->grade->item(0, 1)->text(), "ARROZ TIPO 1 5KG");
        t->grade->setItem(0, 6, new QTableWidgetItem("5"));
        t->grade->setItem(0, 7, new QTableWidgetItem("3"));
        t->grade->setCurrentCell(1, 0);
        t->gradeEnter(t->grade);
        return 0;
    });
    digitanovo(*f, "ARROZ TIPO 1 5KG");
    msg.responde(true);
    msg.responde(true);
    f->bsalvaClick();
    EXPECT_EQ(abertos, 1);
    EXPECT_EQ(msg.textos(), (std::vector<QString>{"Confirma a gravação deste registro? ",
                                                  "Deseja finalizar a transferência",
                                                  "Transferência efetuada com sucesso"}));
    EXPECT_EQ(linhasdaconsulta("select codloja,estoque from estoque where codigo=" + codigo +
                                   " order by codloja",
                               "|"),
              (QStringList{"1|5", "2|3"}));
    EXPECT_EQ(conta("select count(*) from fec_entradas where tipo_entrada='TRANSFERENCIA' and "
                    "numeroorigem=0 and processouestoque='SIM'"),
              2);
}

// The stock typed at a new product's inclusion goes with its marketplace row in one write:
// a link that cannot be read or a row the database refuses saves neither, and the operator
// reads why; nothing goes unsaid.
TEST_F(Cadastro, AnInitialStockGoesWithItsMarketplaceRowOrNotAtAllAndTheOperatorIsTold)
{
    parametro("PARAM2", "PARAM159", "TRUE");
    parametro("PARAM2", "PARAM159_1", "TRUE");
    ASSERT_TRUE(gravabanco("insert into plataformas(codigo,nome,chave1,codloja) "
                           "values(9,'INTEGREON','chave',1)"));
    definerespostamodal([](QDialog &d) {
        auto *p = qobject_cast<Tfpega *>(&d);
        if (!p) {
            ADD_FAILURE() << "unanswered form " << d.metaObject()->className();
            return int(QDialog::Rejected);
        }
        p->ttexto->setText("7");
        p->bsimClick();
        return p->result();
    });
    const struct
    {
        const char *leitura, *recusa, *aviso;
    } casos[] = {
        {"", "", ""},
        {"from intprod", "",
         "1) Erro ao incluir estoque: Não consegui ler a integração do marketplace do produto "},
        {"", "alter table estoque_sync add constraint semajuste check (origem<>'AJUSTE')",
         "1) Erro ao incluir estoque: "},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.leitura) + c.recusa);
        const QString codigo = QString::number(proximocodigo());
        ASSERT_TRUE(gravabanco("insert into intprod(id,codplataforma,codproduto,codprodplataforma) "
                               "values(" +
                               codigo + ",9," + codigo + ",'P" + codigo + "')"));
        if (*c.recusa) ASSERT_TRUE(gravabanco(QString::fromLatin1(c.recusa)));
        const size_t vistos = msg.textos().size();
        digitanovo(*f, "ARROZ TIPO 1 5KG");
        msg.responde(true);
        {
            std::optional<LeituraQueFalha> falha;
            if (*c.leitura) falha.emplace(QString::fromLatin1(c.leitura), 1);
            f->bsalvaClick();
            if (falha) EXPECT_EQ(falha->falhas(), 1);
        }
        const std::vector<QString> textos = msg.textos();
        const bool gravou = !*c.aviso;
        ASSERT_EQ(textos.size(), vistos + (gravou ? 1 : 2));
        if (!gravou)
            EXPECT_TRUE(textos.back().startsWith(QString::fromUtf8(c.aviso)))
                << textos.back().toStdString();
        EXPECT_EQ(conta("select count(*) from produtos where codigo=" + quoted(codigo)), 1);
        EXPECT_EQ(conta("select count(*) from estoque where codloja=1 and estoque=7 and codigo=" +
                        codigo),
                  gravou ? 1 : 0);
        EXPECT_EQ(
            linhasdaconsulta("select origem from estoque_sync where codproduto=" + codigo, "|"),
            gravou ? QStringList{"AJUSTE"} : QStringList{});
    }
}

TEST_F(Cadastro, ConsistencyReportStopsTheSaveInOneWarning)
{
    parametro("PARAM2", "PARAM80", "TRUE");
    const int antes = conta("select count(*) from produtos");
    digitanovo(*f, "ARROZ TIPO 1 5KG");
    QComboBox *sit = f->combo("situacao_trib");
    sit->setCurrentIndex(sit->findText("070", Qt::MatchStartsWith));
    f->num("ticms_saida")->setValue(Money());
    f->num("treducao_base")->setValue(Money());
    f->bsalvaClick();

    ASSERT_EQ(msg.textos().size(), 1u);
    EXPECT_EQ(msg.textos()[0], "Relatório de inconsistências para geração da NF-e\r" +
                                   QString(49, u'=') +
                                   "\r  \r* Falta aliquota de ICMS\r* Falta o percentual de "
                                   "redução de Base de cálculo\r");
    EXPECT_EQ(conta("select count(*) from produtos"), antes);
    EXPECT_EQ(conta("select count(*) from regpdv"), 0);
    EXPECT_EQ(f->movbanco, "I");
}

// A stored code that no item of its list has leaves the list with nothing chosen. Where the
// report names the field missing (PIS and COFINS outside the simplified regime) the save stops
// with that line and writes nothing; anywhere else the product is saved with the stored code as
// it was, never emptied unseen.
TEST_F(Cadastro, AStoredCodeNoItemHasIsReportedOrKept)
{
    parametro("PARAM2", "PARAM80", "TRUE");
    struct Campo
    {
        const char *coluna;
        const char *edit;
        const char *codigo;
        const char *linha; // outside the simplified regime; none: no line names it
    };
    const std::vector<Campo> campos = {
        {"pis", "tpis", "98", "* Falta o PIS"},
        {"cofins", "tcofins", "98", "* Falta o COFINS"},
        {"situacao_tributaria", "tsituacao_tributaria", "110", nullptr},
        {"cstentrada", "tcstentrada", "999", nullptr},
        {"situacao_tributariaipi", "tsituacao_tributariaipi", "98", nullptr},
        {"codgenero", "tcodgenero", "9", nullptr},
    };
    for (const char *crt : {"3", "1"})
        for (const Campo &c : campos) {
            SCOPED_TRACE(std::string("crt ") + crt + ", " + c.coluna);
            const QString coluna = QString::fromLatin1(c.coluna);
            // Product 2 with every tax field the report reads consistent, but the one case.
            ASSERT_TRUE(gravabanco(
                "update produtos set pis='07',cofins='07',cfop='5.102',situacao_tributaria='000',"
                "icms_saida=18,codigoncm='10063021',cstentrada='000',situacao_tributariaipi='99',"
                "codgenero='22' where codigo='2'"));
            ASSERT_TRUE(gravabanco("update produtos set " + coluna + "=" + quoted(c.codigo) +
                                   " where codigo='2'"));
            ASSERT_TRUE(gravabanco("update lojas set crt=" + quoted(crt) + " where codigo=1"));
            abreparametros();
            carrega("2");
            ASSERT_EQ(f->edit(c.edit)->text(), c.codigo);
            const int filas = conta("select count(*) from regpdv");
            const bool relatado = c.linha && QLatin1String(crt) != QLatin1String("1");
            MensageiroRoteiro local;
            if (!relatado) local.responde(true);
            f->bsalvaClick();
            EXPECT_EQ(linhasdaconsulta("select " + coluna + " from produtos where codigo='2'", "|"),
                      QStringList{c.codigo});
            if (relatado) {
                EXPECT_EQ(local.textos(),
                          std::vector<QString>{"Relatório de inconsistências para geração da "
                                               "NF-e\r" +
                                               QString(49, u'=') + "\r  \r" +
                                               QString::fromUtf8(c.linha) + "\r"});
                EXPECT_EQ(f->edit(c.edit)->text(), QString());
                EXPECT_EQ(conta("select count(*) from regpdv"), filas);
            } else {
                EXPECT_EQ(local.textos(),
                          std::vector<QString>{"Confirma a gravação deste registro? "});
                EXPECT_EQ(f->edit(c.edit)->text(), c.codigo);
                EXPECT_EQ(conta("select count(*) from regpdv"), filas + 3);
            }
        }
}

TEST_F(Cadastro, WithoutTheRightToSaveNewStillRefusesTheSave)
{
    parametro("PARAM", "ACESSO5_2", "FALSE");
    f->FormShow();
    digitanovo(*f, "ARROZ TIPO 1 5KG");
    EXPECT_FALSE(f->bsalva->isEnabled());
    f->bsalvaClick();
    EXPECT_EQ(msg.textos(), std::vector<QString>{"Sem acessibilidade para salvar registros"});
    EXPECT_EQ(conta("select count(*) from regpdv"), 0);
}

TEST_F(Cadastro, MainBarcodeChecks)
{
    struct Caso
    {
        QString barra;
        QString mensagem;
        QString fica;
    };
    const QString invalido =
        "Código de barras inválido: Verifique a validade desse código no site: "
        "https://www.gs1.org/services/check-digit-calculator";
    const std::vector<Caso> casos = {
        {"7891234567895", {}, "7891234567895"},
        {"7891234567894", invalido, "7891234567894"},
        {"1234567890", invalido, "1234567890"},
        {"7890000010016",
         "Este codigo de barras: 7890000010016 já existe no produto 1 - CAFE TORRADO 500G", ""},
    };
    f->binsereClick();
    for (const Caso &c : casos) {
        MensageiroRoteiro local;
        f->edit("tcodigo_barra")->setText(c.barra);
        f->tcodigo_barraExit();
        EXPECT_EQ(local.textos(),
                  c.mensagem.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.mensagem})
            << c.barra.toStdString();
        EXPECT_EQ(f->edit("tcodigo_barra")->text(), c.fica);
    }
    // The product's own barcode is none of its duplicates.
    carrega("1");
    f->tcodigo_barraExit();
    EXPECT_EQ(f->edit("tcodigo_barra")->text(), "7890000010016");
}

TEST_F(Cadastro, ExtraBarcodesStoredAsTypedQueuedOnceWrittenAndRemoved)
{
    carrega("2");
    const QString barra = "78'9\\1";
    f->codbarra->setText(barra);
    f->BitBtn1Click();
    EXPECT_EQ(linhasdaconsulta("select codigobarra from barras where codigo=2", "|"),
              QStringList{barra});
    const QString insert = "insert into barras(codigobarra,codigo) values(" + quoted(barra) + ",2)";
    EXPECT_EQ(filas(insert), 3);
    EXPECT_TRUE(msg.textos().empty());

    // Typed again: it is already in the table of barcodes, and the field is cleared.
    f->codbarra->setText(barra);
    f->BitBtn1Click();
    EXPECT_EQ(msg.textos(),
              std::vector<QString>{"Este codigo de barras: " + barra +
                                   " já existe na tabela de codigos de barras do produto 2 - "
                                   "FEIJAO 1KG"});
    EXPECT_EQ(f->codbarra->text(), QString());
    EXPECT_EQ(filas(insert), 3);

    // The list's current code shows in the field, as the one "Apagar Código" takes.
    f->gradebarras->setCurrentIndex({});
    f->gradebarras->selectRow(0);
    EXPECT_EQ(f->codbarra->text(), barra);
    f->clientbarras.first();
    f->bapagacodigobarrasClick();
    EXPECT_EQ(conta("select count(*) from barras"), 0);
    EXPECT_EQ(filas("delete from barras where codigo=2 and codigobarra=" + quoted(barra)), 3);
}

// A barcode whose uniqueness could not be read may be another product's, and the till would sell
// whichever its lookup found first: the product's save, the extra barcode and the variant's save
// are refused, told, the barcode kept in its field to save again.
TEST_F(Cadastro, ABarcodeWhoseCheckCouldNotBeReadIsNotSaved)
{
    const QString barra = QStringLiteral("7891234567895");
    const auto recusado = [this](const char *onde) {
        ASSERT_FALSE(msg.textos().empty()) << onde;
        const QString t = msg.textos().back();
        EXPECT_TRUE(t.startsWith("1) Erro ao pesquisar código de barra: ")) << t.toStdString();
        EXPECT_TRUE(t.endsWith("\rO código de barras não pode ser gravado sem essa verificação."))
            << t.toStdString();
    };
    const QString leitura = QStringLiteral("as codtabbarras,produtos.descricao");
    {
        SCOPED_TRACE("product");
        const int produtos = conta("select count(*) from produtos");
        digitanovo(*f, "ARROZ TIPO 1 5KG");
        f->edit("tcodigo_barra")->setText(barra);
        LeituraQueFalha falha(leitura);
        f->bsalvaClick();
        EXPECT_GT(falha.falhas(), 0);
        recusado("product");
        EXPECT_EQ(conta("select count(*) from produtos"), produtos);
        EXPECT_EQ(f->edit("tcodigo_barra")->text(), barra);
    }
    {
        SCOPED_TRACE("extra barcode");
        carrega("2");
        f->codbarra->setText(barra);
        LeituraQueFalha falha(leitura);
        f->BitBtn1Click();
        recusado("extra barcode");
        EXPECT_EQ(conta("select count(*) from barras"), 0);
        EXPECT_EQ(f->codbarra->text(), barra);
    }
    {
        SCOPED_TRACE("variant");
        carrega("1");
        f->bGRADEincluiClick();
        ASSERT_EQ(geral->clientgrade.recordCount(), 1);
        f->xcodigobarra->setText(barra);
        LeituraQueFalha falha(leitura);
        f->bsalGRADEClick();
        recusado("variant");
        EXPECT_EQ(conta("select count(*) from grade where codigobarra is not null"), 0);
        EXPECT_EQ(f->xcodigobarra->text(), barra);
    }
}

TEST_F(Cadastro, LoadingPositionsTheCodeCombos)
{
    carrega("2");
    EXPECT_EQ(f->edit("tpis")->text(), "99");
    EXPECT_TRUE(f->combo("situacaopis")->currentText().startsWith("99"));
    EXPECT_EQ(f->edit("tcodigo")->text(), "2");
    EXPECT_FALSE(f->edit("tcodigo")->isEnabled());
    EXPECT_EQ(f->prvendabanco, Money::fromText("8,5"));

    ASSERT_TRUE(gravabanco("update produtos set pis='98' where codigo='2'"));
    carrega("2");
    EXPECT_EQ(f->combo("situacaopis")->currentIndex(), -1);
    EXPECT_EQ(f->combo("genero")->currentIndex(), -1);
    EXPECT_EQ(f->combo("motivoicmdesoneracao")->currentIndex(), 0);
}

TEST_F(Cadastro, GroupDefaultsNeverOverwriteTheLoadedValues)
{
    carrega("3");
    EXPECT_EQ(f->nomegrupo->text(), "MERCEARIA");
    EXPECT_EQ(f->edit("tcfop")->text(), "5.102");
    EXPECT_EQ(f->edit("tsituacao_tributaria")->text(), "000");
    EXPECT_EQ(f->edit("tpis")->text(), "99");
    EXPECT_EQ(f->edit("tcodigoncm")->text(), "22011000");

    // Another group chosen for the product brings that group's defaults.
    carrega("2");
    f->num("tgrupo")->setValue(Money(1));
    EXPECT_EQ(f->edit("tcfop")->text(), "5.405");
    EXPECT_EQ(f->edit("tsituacao_tributaria")->text(), "060");
    EXPECT_EQ(f->num("tperpis")->value(), Money::fromText("1,65"));
    EXPECT_EQ(f->num("ticms_saida")->value(), Money()); // the group's 0 copies nothing
}

// A product loaded shows its price on both tabs and its margin and markup beside it, as a price
// typed does, and nothing of the product before; a group typed away takes its name with it.
TEST_F(Cadastro, ALoadedProductShowsItsPricesAndAGroupClearedLosesItsName)
{
    struct Caso
    {
        const char *codigo, *p1, *P3, *grupo;
    };
    for (const Caso &c : {Caso{"1", "47,09%", "89,00%", "PADARIA"},
                          Caso{"3", "60,00%", "150,00%", "MERCEARIA"},
                          Caso{"2", "41,18%", "70,00%", "PADARIA"}}) {
        SCOPED_TRACE(c.codigo);
        carrega(c.codigo);
        EXPECT_FALSE(f->num("tprvenda")->text().isEmpty());
        EXPECT_EQ(f->lvenda->text(), f->num("tprvenda")->text());
        EXPECT_EQ(f->lvenda1->text(), f->num("tprvenda")->text());
        EXPECT_EQ(f->p1->text(), c.p1);
        EXPECT_EQ(f->P3->text(), c.P3);
        EXPECT_EQ(f->nomegrupo->text(), c.grupo);
    }
    // a product without cost shows no margin, neither its own nor the one shown before
    ASSERT_TRUE(gravabanco("update produtos set prcusto=0, grupo=0 where codigo='1'"));
    carrega("1");
    EXPECT_EQ(f->lvenda->text(), f->num("tprvenda")->text());
    EXPECT_EQ(f->p1->text(), "");
    EXPECT_EQ(f->P3->text(), "");
    EXPECT_EQ(f->nomegrupo->text(), "");

    carrega("3");
    EXPECT_EQ(f->nomegrupo->text(), "MERCEARIA");
    TEvNumEdit *grupo = f->num("tgrupo");
    grupo->setFocus();
    grupo->selectAll();
    QTest::keyClicks(grupo, "0");
    f->tgrupoExit();
    EXPECT_TRUE(grupo->value().isZero());
    EXPECT_EQ(f->nomegrupo->text(), "");
}

TEST_F(Cadastro, LookUpFieldsAndCfopChecks)
{
    f->binsereClick();
    // brand with accents kept without them; a missing brand refused
    f->edit("tmarca")->setText(QStringLiteral("Coração"));
    EXPECT_EQ(f->edit("tmarca")->text(), "Coracao");
    f->tmarcaExit();
    f->edit("tmarca")->setText("D'OURO \\ FINO");
    f->tmarcaExit();
    EXPECT_TRUE(msg.textos().empty());
    f->edit("tmarca")->setText("NENHUMA");
    f->tmarcaExit();
    f->edit("tunidade")->setText("CX");
    f->tunidadeExit();
    // unknown supplier: field and label emptied, nothing said
    f->num("tfornecedor")->setValue(Money(999));
    f->tfornecedorExit();
    EXPECT_TRUE(f->num("tfornecedor")->value().isZero());
    // in-state CFOP
    f->edit("tcfop")->setText("6102");
    EXPECT_FALSE(f->tcfopExit());
    EXPECT_EQ(sonumeros(f->edit("tcfop")->text()), QString());
    f->edit("tcfop")->clear();
    EXPECT_TRUE(f->tcfopExit());
    f->edit("tcfop")->setText("5405");
    EXPECT_TRUE(f->tcfopExit());
    EXPECT_EQ(f->edit("tcfop")->text(), "5.405");
    EXPECT_EQ(f->descricaocfop->text(), "VENDA COM ST");
    EXPECT_EQ(msg.textos(),
              (std::vector<QString>{
                  "Esta marca não está cadastrada, cadastramento obrigatório",
                  "Esta unidade de medida não está cadastrada, cadastramento obrigatório",
                  "Informe um cfop para ser usado dentro do estado"}));

    // An NBS chosen in its lookup goes into its field, which takes the focus and shows the
    // description; the choice stays pending, as the form leaves it.
    ASSERT_TRUE(gravabanco("insert into tabnbs(nbs,descricao) values('101011100','SERVICO')"));
    f->movimentacao = "CONSULTA_NBS";
    retornoconsulta = "101011100";
    f->FormActivate();
    EXPECT_EQ(f->edit("tcodigonbs")->text(), "101011100");
    EXPECT_EQ(f->focusWidget(), f->edit("tcodigonbs"));
    EXPECT_EQ(f->labeldescricaonbs->text(), "SERVICO");
    EXPECT_EQ(f->movimentacao, "CONSULTA_NBS");
    f->movimentacao.clear();
    retornoconsulta.clear();

    // The codes of other registries are typed as whole numbers of their own length: a digit
    // past it never goes in (an integer column would refuse the whole row at the save).
    const std::pair<const char *, int> codigos[] = {{"tfornecedor", 6},
                                                    {"tgrupo", 6},
                                                    {"tsubgrupo", 6},
                                                    {"tsecao", 6},
                                                    {"tcatimposto", 6},
                                                    {"tcodigobalanca", 6},
                                                    {"tprop1", 6},
                                                    {"tprop5", 6},
                                                    {"tcodigodaposse", 9},
                                                    {"tndiasvalidade", 9},
                                                    {"tcodabcfarma", 9},
                                                    {"tmodalidadebasedecalculo", 1},
                                                    {"tfuncaodentroestado", 9}};
    for (const auto &[nome, digitos] : codigos) {
        SCOPED_TRACE(nome);
        TEvNumEdit *e = f->num(nome);
        e->clear();
        QTest::keyClicks(e, "12345678901");
        EXPECT_EQ(e->text(), QStringLiteral("12345678901").left(digitos));
    }
}

TEST_F(Cadastro, DeleteRefusedForASoldProduct)
{
    ASSERT_TRUE(gravabanco("insert into prodnota(codigo,codigoprincipal) values(1,1)"));
    EXPECT_GT(conta("select count(*) from estoque where codigo=1"), 0);
    carrega("1");
    msg.responde(true);
    f->bexcluiClick();
    EXPECT_EQ(msg.textos().back(),
              "Este produto aparece em algumas vendas registradas \rportanto não poderá ser "
              "apagado");
    EXPECT_EQ(conta("select count(*) from produtos where codigo='1'"), 1);
    EXPECT_EQ(conta("select count(*) from regpdv"), 0);
}

TEST_F(Cadastro, DeleteTakesVariantsAndStockEachStatementQueuedOnceAfterItRan)
{
    for (const char *sql : {"insert into grade(codigo,codigoproduto,tipo1) values('20','2','P')",
                            "insert into grade(codigo,codigoproduto,tipo1) values('21','2','M')",
                            "update or insert into estoque(codigo,codloja,estoque) values(20,1,4) "
                            "matching(codigo,codloja)",
                            "update or insert into estoque(codigo,codloja,estoque) values(21,1,6) "
                            "matching(codigo,codloja)"})
        ASSERT_TRUE(gravabanco(sql)) << sql;
    carrega("2");
    // the reason asked under the audit's caption, cancelled: an empty reason
    QString legenda;
    definerespostamodal([&legenda](QDialog &d) {
        legenda = d.windowTitle();
        return int(QDialog::Rejected);
    });
    msg.responde(true);
    f->bexcluiClick();
    EXPECT_EQ(legenda, QStringLiteral("Auditoria"));

    EXPECT_EQ(conta("select count(*) from produtos where codigo='2'"), 0);
    EXPECT_EQ(conta("select count(*) from estoque where codigo in (2,20,21)"), 0);
    EXPECT_EQ(conta("select count(*) from grade"), 0);
    for (const char *c :
         {"delete from PRODUTOS where codigo=2", "delete from prodprod where produtoorigem=2",
          "delete from ESTOQUE where codigo=20", "delete from ESTOQUE where codigo=21",
          "delete from ESTOQUE where codigo='2'", "delete from GRADE where codigoproduto='2'"})
        EXPECT_EQ(filas(c), 3) << c;
    EXPECT_EQ(conta("select count(*) from auditoria where historico starting with "
                    "'USUÁRIO: G - APAGOU PRODUTO NR: 2 - FEIJAO 1KG MOTIVO: '"),
              1);
}

// A product whose variants could not be read is not deleted: its variants' stock would stay
// behind, under codes no product has.
TEST_F(Cadastro, AProductWhoseVariantsCouldNotBeReadIsNotDeleted)
{
    for (const char *sql : {"insert into grade(codigo,codigoproduto,tipo1) values('20','2','P')",
                            "update or insert into estoque(codigo,codloja,estoque) values(20,1,4) "
                            "matching(codigo,codloja)"})
        ASSERT_TRUE(gravabanco(sql)) << sql;
    carrega("2");
    const int estoque = conta("select count(*) from estoque where codigo=20");
    ASSERT_GT(estoque, 0);
    definerespostamodal([](QDialog &) { return int(QDialog::Rejected); });
    msg.responde(true);
    {
        LeituraQueFalha falha("from GRADE where codigoproduto", 1);
        f->bexcluiClick();
        EXPECT_EQ(falha.falhas(), 1);
    }
    ASSERT_FALSE(msg.textos().empty());
    EXPECT_TRUE(msg.textos().back().startsWith("Erro ao ler a grade do produto: "))
        << msg.textos().back().toStdString();
    EXPECT_TRUE(msg.textos().back().endsWith("\rO produto não foi apagado."));
    EXPECT_EQ(conta("select count(*) from produtos where codigo='2'"), 1);
    EXPECT_EQ(conta("select count(*) from estoque where codigo=20"), estoque);
    EXPECT_EQ(conta("select count(*) from regpdv"), 0);
}

TEST_F(Cadastro, CloneLeftUnsavedTakesItsCopiedPricesAway)
{
    ASSERT_TRUE(gravabanco("insert into outrosp(codigo,codigotabela,prvenda,codigoproduto) "
                           "values(1,1,20,'1')"));
    carrega("1");
    msg.responde(true);
    f->bclonarClick();
    const QString novo = f->edit("tcodigo")->text();
    EXPECT_NE(novo, "1");
    EXPECT_EQ(f->movbanco, "I");
    EXPECT_EQ(conta("select count(*) from outrosp where codigoproduto=" + quoted(novo)), 1);

    msg.responde(false);
    f->bsaiClick();
    EXPECT_EQ(msg.textos().back(), "Deseja salvar antes de sair? ");
    EXPECT_EQ(conta("select count(*) from outrosp where codigoproduto=" + quoted(novo)), 0);
    EXPECT_EQ(conta("select count(*) from produtos where codigo=" + quoted(novo)), 0);
    EXPECT_EQ(filas("delete from OUTROSP where codigoproduto=" + quoted(novo)), 3);
    EXPECT_EQ(conta("select count(*) from outrosp where codigoproduto='1'"), 1);
}

// Copied prices whose count fails are no prices to keep: the discard removes them still.
TEST_F(Cadastro, CloneLeftUnsavedWhosePricesCannotBeCountedTakesThemAway)
{
    ASSERT_TRUE(gravabanco("insert into outrosp(codigo,codigotabela,prvenda,codigoproduto) "
                           "values(1,1,20,'1')"));
    carrega("1");
    msg.responde(true);
    f->bclonarClick();
    const QString novo = f->edit("tcodigo")->text();
    ASSERT_EQ(conta("select count(*) from outrosp where codigoproduto=" + quoted(novo)), 1);
    {
        LeituraQueFalha falha("count(*) as n from OUTROSP", 1);
        msg.responde(false);
        f->bsaiClick();
        EXPECT_EQ(falha.falhas(), 1);
    }
    EXPECT_EQ(conta("select count(*) from outrosp where codigoproduto=" + quoted(novo)), 0);
    EXPECT_EQ(filas("delete from OUTROSP where codigoproduto=" + quoted(novo)), 3);
    EXPECT_EQ(conta("select count(*) from outrosp where codigoproduto='1'"), 1);
}

// A product whose minimum and maximum stock could not be read at its load: the operator is
// told, and its save leaves them as they are instead of writing the screen's over them.
TEST_F(Cadastro, StockLimitsThatCouldNotBeReadAreNotOverwrittenBySaving)
{
    ASSERT_TRUE(gravabanco("update or insert into estoque(codigo,codloja,estoque,estoqueminimo,"
                           "estoquemaximo) values(2,1,5,3,9) matching(codigo,codloja)"));
    const QString limites =
        QStringLiteral("select estoqueminimo,estoquemaximo from estoque where codigo=2 and "
                       "codloja=1");
    const QStringList antes = linhasdaconsulta(limites, "|");
    {
        LeituraQueFalha falha("estoqueminimo,estoquemaximo from estoque", 1);
        carrega("2");
        EXPECT_EQ(falha.falhas(), 1);
    }
    ASSERT_FALSE(msg.textos().empty());
    EXPECT_TRUE(
        msg.textos().back().startsWith("Erro ao ler estoque mínimo/máximo na tabela estoque: "))
        << msg.textos().back().toStdString();
    msg.responde(true);
    f->bsalvaClick();
    EXPECT_EQ(linhasdaconsulta(limites, "|"), antes);
    // loaded well, the save writes what the screen holds
    carrega("2");
    EXPECT_EQ(f->num("testoquemaximo")->value(), Money::fromText("9"));
    f->num("testoquemaximo")->setValue(Money::fromText("12"));
    msg.responde(true);
    f->bsalvaClick();
    EXPECT_EQ(conta("select count(*) from estoque where codigo=2 and codloja=1 and "
                    "estoqueminimo=3 and estoquemaximo=12"),
              1);
}

TEST_F(Cadastro, SavedCloneKeepsItsPrices)
{
    ASSERT_TRUE(gravabanco("insert into outrosp(codigo,codigotabela,prvenda,codigoproduto) "
                           "values(1,1,20,'1')"));
    carrega("1");
    msg.responde(true);
    f->bclonarClick();
    const QString novo = f->edit("tcodigo")->text();
    f->edit("tcodigo_barra")->clear();
    msg.responde(true);
    f->bsalvaClick();
    EXPECT_EQ(conta("select count(*) from produtos where codigo=" + quoted(novo) +
                    " and descricao='CAFE TORRADO 500G'"),
              1);
    f->bsaiClick();
    EXPECT_EQ(conta("select count(*) from outrosp where codigoproduto=" + quoted(novo)), 1);
}

namespace {

// What a refused new code must leave as it was: the products, their audit and the stations'
// queue.
QStringList cadastrofeito()
{
    return linhasdaconsulta("select codigo,descricao,prvenda from produtos order by codigo", "|") +
           linhasdaconsulta("select count(*) from auditoria", "|") +
           linhasdaconsulta("select count(*) from regpdv", "|");
}

} // namespace

// The number drawn for a new product or a clone is taken (the generator behind the codes) and
// the check that would pass it fails: its reads, or the move of the generator. No code is
// given, the save is refused with a message, and the product that has the number keeps it.
TEST_F(Cadastro, ANewCodeThatCouldNotBeCheckedIsNoCodeAndOverwritesNothing)
{
    struct Caso
    {
        const char *nome;
        const char *leitura; // the read that fails; none: the move of the generator fails
    };
    const Caso casos[] = {{"the number's check", "from produtos where codigo="},
                          {"the highest code", "max(cast(codigo as integer))"},
                          {"the generator's move", nullptr}};
    const QString aviso = "Erro ao conferir o código novo do produto, o registro não foi gravado: ";
    for (const bool clone : {false, true}) {
        for (const Caso &c : casos) {
            SCOPED_TRACE(std::string(c.nome) + (clone ? " (clone)" : ""));
            ASSERT_TRUE(gravabanco("set generator GEN_PRODUTOS_ID to 1"));
            const QStringList antes = cadastrofeito();
            if (clone)
                carrega("1");
            else
                digitanovo(*f, "ARROZ TIPO 1 5KG");
            std::unique_ptr<LeituraQueFalha> falha;
            if (c.leitura)
                falha = std::make_unique<LeituraQueFalha>(c.leitura, 1);
            else
                defineganchogravacao([](const QString &sql) {
                    if (sql.startsWith("ALTER SEQUENCE", Qt::CaseInsensitive))
                        throw ErroBanco(QStringLiteral("sequência presa"));
                });
            const size_t vistos = msg.textos().size();
            msg.responde(true);
            if (clone) {
                f->bclonarClick();
                EXPECT_TRUE(f->movbanco.isEmpty());
            } else {
                f->bsalvaClick();
            }
            defineganchogravacao({});
            if (falha) {
                EXPECT_EQ(falha->falhas(), 1);
            }
            const std::vector<QString> textos = msg.textos();
            ASSERT_EQ(textos.size(), vistos + 2);
            EXPECT_TRUE(textos.back().startsWith(aviso)) << textos.back().toStdString();
            EXPECT_EQ(cadastrofeito(), antes);
            // the clone stays on its source; the new product waits for its code
            EXPECT_EQ(f->edit("tcodigo")->text(), clone ? "1" : "");
            delete f.data();
            f = new Tfprodutos;
        }
    }
    // the same number with nothing failing: the new product passes the codes taken
    const QString produtos =
        "select codigo,descricao from produtos order by cast(codigo as integer)";
    const QStringList existentes = linhasdaconsulta(produtos, "|");
    ASSERT_TRUE(gravabanco("set generator GEN_PRODUTOS_ID to 1"));
    digitanovo(*f, "ARROZ TIPO 1 5KG");
    msg.responde(true);
    f->bsalvaClick();
    EXPECT_EQ(linhasdaconsulta(produtos, "|"),
              existentes + QStringList{f->edit("tcodigo")->text() + "|ARROZ TIPO 1 5KG"});
}

// A clone's code was free when drawn, and another station's product took it before the save:
// the save is refused, never turned into that product's update.
TEST_F(Cadastro, ANewRecordWhoseCodeIsTakenMeanwhileIsRefusedNotUpdated)
{
    carrega("1");
    msg.responde(true);
    f->bclonarClick();
    const QString novo = f->edit("tcodigo")->text();
    ASSERT_FALSE(novo.isEmpty());
    ASSERT_TRUE(gravabanco("insert into produtos(codigo,descricao,unidade,marca,prvenda) values(" +
                           quoted(novo) + ",'LEITE 1L','UN','DEMONSTRACAO',4.5)"));
    const QStringList antes = cadastrofeito();
    f->edit("tcodigo_barra")->clear();
    msg.responde(true);
    f->bsalvaClick();
    const std::vector<QString> textos = msg.textos();
    ASSERT_GE(textos.size(), 2u);
    EXPECT_EQ(textos[textos.size() - 2],
              "Já existe um registro com o código " + novo + ", o novo registro não foi gravado");
    EXPECT_EQ(textos.back(), "Erro ao gravar");
    EXPECT_EQ(cadastrofeito(), antes);
    // a second save of the same clone is refused the same way
    msg.responde(true);
    f->bsalvaClick();
    EXPECT_EQ(msg.textos().back(), "Erro ao gravar");
    EXPECT_EQ(cadastrofeito(), antes);
}

// The scale code: a suggestion that could not be read suggests nothing, and a code whose
// check could not be read is not kept, as one another product has is not.
TEST_F(Cadastro, AScaleCodeThatCouldNotBeCheckedIsNotKept)
{
    ASSERT_TRUE(gravabanco("update produtos set codigobalanca=40 where codigo='2'"));
    carrega("1");
    TEvNumEdit *balanca = f->num("tcodigobalanca");
    balanca->setValue(Money::fromText("7"));
    {
        LeituraQueFalha falha("max(codigobalanca)", 1);
        f->bsugerirClick();
        EXPECT_EQ(falha.falhas(), 1);
    }
    EXPECT_EQ(balanca->value(), Money::fromText("7"));
    ASSERT_EQ(msg.textos().size(), 1u);
    EXPECT_TRUE(msg.textos().back().startsWith("Erro: ")) << msg.textos().back().toStdString();
    f->bsugerirClick();
    EXPECT_EQ(balanca->value(), Money::fromText("41"));

    balanca->setValue(Money::fromText("40"));
    {
        LeituraQueFalha falha("from PRODUTOS where codigobalanca=", 1);
        f->tcodigobalancaExit();
        EXPECT_EQ(falha.falhas(), 1);
    }
    EXPECT_TRUE(balanca->value().isZero());
    ASSERT_EQ(msg.textos().size(), 2u);
    EXPECT_TRUE(msg.textos().back().startsWith("Erro: ")) << msg.textos().back().toStdString();
    balanca->setValue(Money::fromText("40"));
    f->tcodigobalancaExit();
    EXPECT_EQ(msg.textos().back(),
              "Este código de balanca eletrônica já existe no ítem: 2 - FEIJAO 1KG");
    EXPECT_TRUE(balanca->value().isZero());
}

TEST_F(Cadastro, SavingAnIngredientRepricesItsCompositions)
{
    ASSERT_TRUE(gravabanco("insert into prodprod(produtoorigem,produtoproducao,qtdeusada) "
                           "values(1,2,2)"));
    carrega("2");
    f->num("tprcusto")->setValue(Money(6));
    msg.responde(true);
    f->bsalvaClick();
    EXPECT_EQ(conta("select count(*) from produtos where codigo='1' and prcusto=12"), 1);
    // The price did not change: no history.
    EXPECT_EQ(conta("select count(*) from produtos where codigo='2' and dtmudouprecovenda is null"),
              1);
}

// A composition's costs are written before the product's row, and queued for the stations
// only with that write: a change the database here refused never reaches them.
TEST_F(Cadastro, CompositionCostsTheDatabaseRefusesReachNoStation)
{
    ASSERT_TRUE(gravabanco(QStringLiteral("create exception e_semproduto 'produto fechado'")));
    ASSERT_TRUE(gravabanco(
        QStringLiteral("create trigger t_semproduto for produtos before update as begin exception "
                       "e_semproduto; end")));
    carrega("2");
    f->precocustomatprima->setValue(Money(10));
    ASSERT_EQ(f->num("tprcusto")->value(), Money(10));
    msg.responde(true);
    f->bsalvaClick();
    EXPECT_EQ(msg.textos(),
              (std::vector<QString>{
                  "Confirma a gravação deste registro? ",
                  "Ocorreu um erro na gravação deste registro, consulte o log do sistema",
                  "Erro ao gravar"}));
    EXPECT_EQ(conta("select count(*) from regpdv"), 0);
    EXPECT_EQ(conta("select count(*) from produtos where codigo='2' and prcusto=5"), 1);
}

// The price history starts from the price of the product on screen, never from the one shown
// before it: product 1 (18.90) is shown first, then a new product is typed, or the next of a
// list is moved to, or a product is loaded from a purchase line, and saved.
TEST_F(Cadastro, ThePriceHistoryNeverStartsFromTheProductShownBefore)
{
    struct Caso
    {
        const char *como;
        std::function<QString()> chega; // the code of the product then on screen
        const char *historico;          // the price history the save leaves
    };
    const std::vector<Caso> casos = {
        {"new",
         [this] {
             const QString codigo = QString::number(proximocodigo());
             digitanovo(*f, "ARROZ TIPO 1 5KG");
             return codigo;
         },
         // a new product's price changes from nothing
         "precovendaanterior=0 and dtmudouprecovenda='2026-12-12'"},
        {"next",
         [this] {
             geral->clientprodutos.open(
                 "select * from produtos where codigo in ('1','2') order by codigo");
             f->bproximoClick();
             return QStringLiteral("2");
         },
         "coalesce(precovendaanterior,0)=0 and dtmudouprecovenda is null"},
        {"purchase line",
         [this] {
             retornoconsulta = QStringLiteral("3");
             f->movimentacao = QStringLiteral("PRODUTOSENTRADAS");
             f->FormActivate();
             return QStringLiteral("3");
         },
         "coalesce(precovendaanterior,0)=0 and dtmudouprecovenda is null"},
    };
    // An NCM the table lists: the save has nothing to tell of it.
    ASSERT_TRUE(gravabanco("update produtos set codigoncm='10063021'"));
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.como);
        carrega("1");
        ASSERT_EQ(f->num("tprvenda")->value(), Money::fromText("18,9"));
        const QString codigo = c.chega();
        MensageiroRoteiro local;
        local.responde(true);
        f->bsalvaClick();
        EXPECT_EQ(local.textos(), std::vector<QString>{"Confirma a gravação deste registro? "});
        EXPECT_EQ(f->edit("tcodigo")->text(), codigo);
        EXPECT_EQ(conta("select count(*) from produtos where codigo=" + quoted(codigo) + " and " +
                        QString::fromLatin1(c.historico)),
                  1);
    }
}

TEST(CadastroPelaConsulta, TheLookupsInsertButtonOpensTheFormOnANewProduct)
{
    InstalacaoTeste inst;
    MensageiroRoteiro msg;
    preparaloja();
    registracadastroprodutos();
    QString codigo;
    definerespostamodal([&](QDialog &d) {
        auto *f = qobject_cast<Tfprodutos *>(&d);
        if (!f) return int(QDialog::Rejected);
        EXPECT_EQ(f->movbanco, "I");
        f->edit("tdescricao")->setText("ARROZ TIPO 1 5KG");
        f->edit("tmarca")->setText("DEMONSTRACAO");
        f->num("tprvenda")->setValue(Money::fromText("25,90"));
        msg.responde(true);
        f->bsalvaClick();
        codigo = f->edit("tcodigo")->text();
        return int(QDialog::Accepted);
    });
    {
        Tfcproduto consulta;
        consulta.binsereClick();
    }
    definerespostamodal({});
    EXPECT_FALSE(codigo.isEmpty());
    EXPECT_EQ(conta("select count(*) from produtos where codigo=" + quoted(codigo) +
                    " and descricao='ARROZ TIPO 1 5KG'"),
              1);
    // A second insert from a lookup opened over the form only asks the form for a new one.
    ASSERT_TRUE(fprodutos);
    {
        Tfcproduto consulta;
        consulta.binsereClick();
    }
    EXPECT_EQ(geral->resultadoconsulta, "INCLUIR");
    fprodutos->FormActivate();
    EXPECT_EQ(fprodutos->movbanco, "I");
    EXPECT_EQ(fprodutos->edit("tcodigo")->text(), QString());
    delete fprodutos;
}

TEST_F(Cadastro, IcmsPanelFollowsTheSituationAndTheRegime)
{
    struct Caso
    {
        const char *crt;
        const char *situacao;
        bool painel;
        bool credito;
        bool zera;
    };
    const Caso casos[] = {
        {"3", "000", true, true, false}, {"3", "060", false, true, true},
        {"3", "041", false, true, true}, {"3", "300", true, true, false},
        {"1", "101", true, true, false}, {"1", "202", true, false, false},
        {"1", "300", false, true, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.crt) + " " + c.situacao);
        parametro("lojas", "crt", c.crt);
        Tfprodutos form;
        form.binsereClick();
        form.num("ticms_saida")->setValue(Money(18));
        QComboBox *sit = form.combo("situacao_trib");
        sit->setCurrentIndex(sit->findText(c.situacao, Qt::MatchStartsWith));
        EXPECT_EQ(form.edit("tsituacao_tributaria")->text(), c.situacao);
        EXPECT_EQ(!form.painelimposto->isHidden(), c.painel);
        EXPECT_EQ(!form.num("taliquotacredito")->isHidden(), c.credito);
        EXPECT_EQ(form.num("ticms_saida")->value().isZero(), c.zera);
    }
    // An ISS rate leaves no ICMS rate once its edit is left.
    f->binsereClick();
    f->num("ticms_saida")->setValue(Money(18));
    f->num("tiss")->setValue(Money(5));
    f->issExit();
    EXPECT_TRUE(f->num("ticms_saida")->value().isZero());
    EXPECT_EQ(f->iss->value(), Money(5));
}

TEST_F(Cadastro, OnA1024ScreenTheFormFillsItFromTheLeftElsewhereItKeepsItsSize)
{
    f->enquadra(QRect(0, 0, 1024, 740));
    EXPECT_TRUE(f->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(f->geometry(), QRect(0, 0, 1024, 740));

    Tfprodutos largo;
    largo.enquadra(QRect(0, 0, 1366, 740));
    EXPECT_FALSE(largo.windowState() & Qt::WindowMaximized);
    EXPECT_LE(largo.width(), 1366);
    EXPECT_LE(largo.height(), 740);
    EXPECT_GT(largo.width(), 1024);

    // A classification's drop-down opens as wide as its longest item and 32 pixels more; the
    // closed list keeps its width.
    QComboBox *classificacao = largo.combo("ref_cclastrib");
    classificacao->clear();
    classificacao->addItems({"000001 - CURTA", QString("000002 - ") + QString(120, u'L')});
    const int fechada = classificacao->width();
    largo.SetComboDroppedWidthToContent(classificacao, 32);
    EXPECT_EQ(classificacao->view()->minimumWidth(),
              QFontMetrics(classificacao->font()).horizontalAdvance(classificacao->itemText(1)) +
                  classificacao->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 32);
    EXPECT_EQ(classificacao->width(), fechada);
    largo.SetComboDroppedWidthToContent(nullptr, 32);
}

TEST_F(Cadastro, ShowingEmptiesTheCompositionClosesTheCustomersAndTheEndTimeLeadsToTheMargin)
{
    geral->clientclientes.open(QStringLiteral("select * from clientes"));
    geral->cliprodprod.close();
    f->FormShow();
    EXPECT_TRUE(geral->cliprodprod.active());
    EXPECT_EQ(geral->cliprodprod.recordCount(), 0);
    EXPECT_TRUE(geral->cliprodprod.hasField("precocusto"));
    EXPECT_FALSE(geral->clientclientes.active());

    f->binsereClick();
    QWidget *fim = f->edit("thorafim");
    ASSERT_NE(fim, nullptr);
    QFocusEvent saida(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(fim, &saida);
    QCoreApplication::processEvents();
    EXPECT_EQ(f->focusWidget(), f->num("tmargempromocao"));

    // The fiscal fields: the entry rate leads to the in-state CFOP; leaving the last preset
    // shows the first tab and saves.
    f->page1->setCurrentIndex(11);
    QCoreApplication::sendEvent(f->num("taliquota_icms_entrada"), &saida);
    QCoreApplication::processEvents();
    EXPECT_EQ(f->focusWidget(), f->edit("tcfop"));
    f->edit("tdescricao")->setText("FEIJAO");
    f->edit("tmarca")->setText("DEMONSTRACAO");
    f->edit("tunidade")->setText("UN");
    msg.responde(false);
    QCoreApplication::sendEvent(f->combo("foraestado"), &saida);
    QCoreApplication::processEvents();
    EXPECT_EQ(f->page1->currentIndex(), 0);
    EXPECT_EQ(msg.textos().back(), "Confirma a gravação deste registro? ");

    // The rates' pages one after the other: leaving the last field of a page opens the next.
    // Goods (the ISS page closed) go from COFINS to the presets; a service to its ISS.
    f->page1->setCurrentIndex(11);
    f->PageControl2->setCurrentIndex(1);
    struct Passo
    {
        const char *saindo;
        int pagina;
        const char *foco;
    };
    const auto sai = [&](const char *campo) {
        QCoreApplication::sendEvent(f->findChild<QWidget *>(campo), &saida);
        QCoreApplication::processEvents();
    };
    for (const Passo &p : {Passo{"tcustofixoentrada", 1, "sittributariaipi"},
                           Passo{"tcodigoenquadramentoipi", 2, "situacaopis"},
                           Passo{"bcpis", 3, "cofins"}, Passo{"bccofins", 5, "dentroestado"}}) {
        SCOPED_TRACE(p.saindo);
        sai(p.saindo);
        EXPECT_EQ(f->pagecontrol1->currentIndex(), p.pagina);
        EXPECT_EQ(f->focusWidget(), f->findChild<QWidget *>(p.foco));
    }
    QWidget *icms = f->pagecontrol1->widget(0), *ipi = f->pagecontrol1->widget(1),
            *iss = f->pagecontrol1->widget(4);
    EXPECT_FALSE(iss->isEnabled());
    f->pagecontrol1->setCurrentIndex(4);
    EXPECT_TRUE(iss->isEnabled());
    EXPECT_FALSE(icms->isEnabled());
    EXPECT_FALSE(ipi->isEnabled());
    EXPECT_EQ(f->focusWidget(), f->combo("situacaotributariaiss"));
    f->pagecontrol1->setCurrentIndex(3);
    sai("bccofins");
    EXPECT_EQ(f->pagecontrol1->currentIndex(), 4);
    EXPECT_EQ(f->focusWidget(), f->combo("situacaotributariaiss"));
    f->pagecontrol1->setCurrentIndex(0);
    EXPECT_FALSE(iss->isEnabled());
    EXPECT_TRUE(icms->isEnabled());
    EXPECT_TRUE(ipi->isEnabled());
    EXPECT_EQ(f->focusWidget(), f->combo("situacao_trib"));
    // Each field sits on its page.
    EXPECT_TRUE(icms->isAncestorOf(f->edit("tcfop")));
    EXPECT_TRUE(iss->isAncestorOf(f->num("tiss")));
    EXPECT_TRUE(f->PageControl2->widget(0)->isAncestorOf(f->edit("tcodigoncm")));
}

// The rights that refuse a part of the form, each as stored (upper-cased and trimmed), and
// what the form does when the right lets the user through.
TEST_F(Cadastro, RightsRefuseThePriceTabTheSearchAndTheBrandInsert)
{
    enum Acao { AbaPreco, Pesquisa, NovaMarca };
    struct Caso
    {
        const char *direito;
        const char *valor;
        Acao acao;
        QString recusa;     // the error shown, empty when the user goes through
        QString formulario; // the form shown then
    };
    const QString semprecos = "Você não tem acesso ao módulo de preço de custo e venda";
    const QString semconsulta = "Você não tem permissão para consultar";
    const QString semmodulo = "Você não tem permissão para acessar este módulo do sistema";
    const Caso casos[] = {
        {"ACESSO5_5", "TRUE", AbaPreco, semprecos, {}},
        {"ACESSO5_5", " true ", AbaPreco, semprecos, {}},
        {"ACESSO5_5", "FALSE", AbaPreco, {}, {}},
        {"ACESSO5_5", "", AbaPreco, {}, {}},
        {"ACESSO5_4", "FALSE", Pesquisa, semconsulta, {}},
        {"ACESSO5_4", "", Pesquisa, semconsulta, {}},
        {"ACESSO5_4", "true", Pesquisa, {}, "Tfcproduto"},
        {"ACESSO84", "FALSE", NovaMarca, semmodulo, {}},
        {"ACESSO84", "", NovaMarca, semmodulo, {}},
        {"ACESSO84", "True", NovaMarca, {}, "Tfmarcas"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.direito) + "='" + c.valor + "'");
        parametro("PARAM", c.direito, c.valor);
        carrega("1");
        MensageiroRoteiro caso;
        QStringList mostrados;
        definerespostamodal([&](QDialog &d) {
            mostrados << d.metaObject()->className();
            return int(QDialog::Rejected);
        });
        switch (c.acao) {
        case AbaPreco:
            f->page1->setCurrentIndex(1);
            EXPECT_EQ(f->page1->currentIndex(), c.recusa.isEmpty() ? 1 : 0);
            break;
        case Pesquisa:
            f->page1->setCurrentIndex(5);
            f->bpesquisar_registrosClick();
            EXPECT_EQ(f->page1->currentIndex(), 0);
            break;
        case NovaMarca:
            f->blabelinsereClick();
            break;
        }
        EXPECT_EQ(caso.textos(),
                  c.recusa.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.recusa});
        EXPECT_EQ(mostrados, c.formulario.isEmpty() ? QStringList{} : QStringList{c.formulario});
        EXPECT_EQ(f->edit("tcodigo")->text(), "1"); // the product shown stays
        parametro("PARAM", c.direito, "TRUE");
    }
    // The price tab refused stays refused whatever other rights the user holds.
    for (const char *outro : {"ACESSO5_1", "ACESSO5_2", "ACESSO5_3", "ACESSO5_4", "ACESSO5_6"})
        parametro("PARAM", outro, "TRUE");
    parametro("PARAM", "ACESSO5_5", "TRUE");
    f->FormShow();
    MensageiroRoteiro depois;
    f->page1->setCurrentIndex(1);
    EXPECT_EQ(f->page1->currentIndex(), 0);
    EXPECT_EQ(depois.textos(), std::vector<QString>{semprecos});
}

// The reduced registration keeps "Geral", the prices without the promotion, "Outros dados",
// the fiscal tab, the stock control, "Marketplace" and "Desmembramento".
TEST_F(Cadastro, TheReducedRegistrationKeepsSevenTabsAndNoPromotion)
{
    const QList<int> ficam = {0, 1, 5, 11, 16, 17, 18};
    for (const char *valor : {"TRUE", " true", "FALSE", ""}) {
        SCOPED_TRACE(std::string("PARAM154='") + valor + "'");
        const bool reduzido = QString::fromLatin1(valor).trimmed().toUpper() == "TRUE";
        parametro("PARAM2", "PARAM154", valor);
        delete f.data();
        f = new Tfprodutos;
        f->FormShow();
        ASSERT_EQ(f->page1->count(), 19);
        QList<int> visiveis;
        for (int i = 0; i < f->page1->count(); ++i)
            if (f->page1->isTabVisible(i)) visiveis << i;
        QList<int> todas;
        for (int i = 0; i < 19; ++i)
            todas << i;
        EXPECT_EQ(visiveis, reduzido ? ficam : todas);
        EXPECT_EQ(f->grupoboxpromocao->isHidden(), reduzido);
        // a product loaded keeps the form as it was shown
        carrega("1");
        EXPECT_EQ(f->page1->isTabVisible(13), !reduzido);
        EXPECT_EQ(f->page1->currentIndex(), 0);
    }
}

// Every editable field of the record takes what its column holds, and a value that does not
// fit is refused at the save naming the field (the MySQL twin is in test_mysqlproduto).
TEST_F(Cadastro, EveryFieldTakesWhatItsColumnHoldsAndALongerValueIsRefusedByName)
{
    const QStringList falhas = camposquenaocabem(*f);
    EXPECT_TRUE(falhas.isEmpty()) << falhas.join(u'\n').toStdString();
    camposrecusadospelonome(*f, msg);
}
