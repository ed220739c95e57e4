// A till killed while it saves a new product: a child process types the product and saves
// it, and is killed with SIGKILL at the product's INSERT, at its station queue rows or once the
// save is over. Afterwards the product and its queue rows are both absent or both there once.
// The same for the delete of a variant: the variant, its stock rows and their queue rows; and
// for a photo: uploaded first, its link and the link's queue rows together after it.
#include "apoiocatalogo.h"
#include "gravacaoproduto.h"

#include "core/paths.h"
#include "core/upega.h"
#include "core/widgets/evnumedit.h"
#include "testsupport/armazemteste.h"
#include "testsupport/processofilho.h"

#include <QFileDialog>
#include <QImage>
#include <QLineEdit>

namespace {

const char *variavel = "BALCORA_QUEDA_PRODUTO";
const char *variavelgrade = "BALCORA_QUEDA_GRADE";
const char *variavelfoto = "BALCORA_QUEDA_FOTO";
const char *variavelestoque = "BALCORA_QUEDA_ESTOQUEINICIAL";
const char *marca = "CORTE-AQUI";

// The child's start: the installation its parent prepared, the store's user and settings, and
// the stop where it was told ("statement text|occurrence", or nothing to stop once the work is
// over). False when the test runs on its own, not as a child.
bool comecafilho(const char *nome)
{
    const QString corte = QString::fromUtf8(qgetenv(nome));
    if (corte.isEmpty()) return false;
    const QString padrao = corte.section('|', 0, 0);
    const int vez = corte.section('|', 1, 1).toInt();
    criageral();
    geral->codigogeraldaloja = 1;
    geral->datahoje = QDate(2026, 12, 12);
    geral->usua = QStringLiteral("G");
    abreparametros();
    defineganchogravacao([padrao, vez, vistos = 0](const QString &sql) mutable {
        if (vez > 0 && sql.startsWith(padrao, Qt::CaseInsensitive) && ++vistos == vez)
            esperanamarca(marca);
    });
    return true;
}

// One cut of a kill test: the statement the child stops at (its text begins so), at which
// occurrence, and whether the work is done then (nothing: the child stops once it is over).
struct Corte
{
    const char *padrao;
    int vez;
    int feita;
};

// Runs the child once per cut, each on an installation `prepara` fills, and `confere` looks at
// what the stop left behind, with the child's result of that cut.
template<class Prepara, class Confere>
void cortes(const char *variavel,
            const char *filho,
            std::initializer_list<Corte> lista,
            Prepara prepara,
            Confere confere)
{
    for (const Corte &c : lista) {
        SCOPED_TRACE(std::string(c.padrao) + " #" + std::to_string(c.vez));
        InstalacaoTeste inst;
        preparaloja();
        prepara(inst);
        delete geral;
        geral = nullptr;
        const ProcessoFilho processo =
            matanamarca(variavel, QString::fromLatin1(c.padrao) + "|" + QString::number(c.vez),
                        QString::fromLatin1(filho), marca);
        ASSERT_TRUE(processo.marcou) << processo.impresso.toStdString();
        EXPECT_TRUE(processo.morto());
        criageral();
        confere(c.feita);
    }
}

} // namespace

// The child of the save.
TEST(QuedaProduto, ProcessoFilho)
{
    if (!comecafilho(variavel)) GTEST_SKIP() << "runs only as the child of the crash test";
    MensageiroRoteiro roteiro;
    Tfprodutos f;
    f.binsereClick();
    f.edit("tdescricao")->setText("ARROZ TIPO 1 5KG");
    f.edit("tmarca")->setText("DEMONSTRACAO");
    f.num("tprvenda")->setValue(Money::fromText("25,90"));
    roteiro.responde(true);
    f.bsalvaClick();
    esperanamarca(marca);
}

TEST(QuedaProduto, AKilledSaveLeavesTheProductAndItsQueueRowsTogether)
{
    cortes(
        variavel, "QuedaProduto.ProcessoFilho",
        {{"insert into PRODUTOS", 1, 0},
         {"insert into REGPDV", 1, 0},
         {"insert into REGPDV", 3, 0},
         {"", 0, 1}},
        [](InstalacaoTeste &) {},
        [](int feita) {
            EXPECT_EQ(conta("select count(*) from produtos where descricao='ARROZ TIPO 1 5KG'"),
                      feita);
            EXPECT_EQ(conta("select count(*) from regpdv where comandos starting with "
                            "'insert into PRODUTOS('"),
                      3 * feita);
            EXPECT_EQ(conta("select count(*) from regpdv"), 3 * feita);
        });
}

// The child of the variant's delete: product 2 loaded, its variant 20 deleted for "AVARIA".
TEST(QuedaProduto, ProcessoFilhoGrade)
{
    if (!comecafilho(variavelgrade)) GTEST_SKIP() << "runs only as the child of the crash test";
    MensageiroRoteiro roteiro;
    definerespostamodal([](QDialog &d) {
        auto *p = qobject_cast<Tfpega *>(&d);
        if (!p) return int(QDialog::Rejected);
        p->ttexto->setText("AVARIA");
        p->bsimClick();
        return p->result();
    });
    Tfprodutos f;
    retornoconsulta = "2";
    f.movimentacao = QStringLiteral("PRODUTOS");
    f.FormActivate();
    f.consultagrades();
    geral->clientgrade.locate("codigo", "20");
    roteiro.responde(true);
    f.bGRADEexcluiClick();
    esperanamarca(marca);
}

TEST(QuedaProduto, AKilledVariantDeleteTakesItsStockWithItOrLeavesBoth)
{
    cortes(
        variavelgrade, "QuedaProduto.ProcessoFilhoGrade",
        {{"delete from GRADE", 1, 0},
         {"delete from ESTOQUE", 1, 0},
         {"insert into REGPDV", 1, 0},
         {"insert into REGPDV", 6, 0},
         {"", 0, 1}},
        [](InstalacaoTeste &) {
            for (const char *sql :
                 {"insert into grade(codigo,codigoproduto,tipo1) values('20','2','P')",
                  "insert into grade(codigo,codigoproduto,tipo1) values('21','2','M')",
                  "update estoque set estoque=4 where codigo=20 and codloja=1"})
                ASSERT_TRUE(gravabanco(sql)) << sql;
        },
        [](int feita) {
            const int fica = 1 - feita;
            EXPECT_EQ(conta("select count(*) from grade where codigo='20'"), fica);
            EXPECT_EQ(conta("select count(*) from estoque where codigo=20"), 2 * fica);
            EXPECT_EQ(conta("select count(*) from estoque where codigo=20 and estoque=4"), fica);
            EXPECT_EQ(conta("select count(*) from regpdv"), 6 * feita);
            EXPECT_EQ(conta("select count(*) from grade where codigo='21'"), 1);
        });
}

// The child of a photo's upload: a picture chosen for slot 1 of product 1.
TEST(QuedaProduto, ProcessoFilhoFoto)
{
    if (!comecafilho(variavelfoto)) GTEST_SKIP() << "runs only as the child of the crash test";
    ASSERT_TRUE(gravabanco("update lojas set cnpj='11.222.333/0001-81'"));
    abreparametros();
    MensageiroRoteiro roteiro;
    definerespostamodal([](QDialog &d) {
        auto *dialogo = qobject_cast<QFileDialog *>(&d);
        if (!dialogo) return int(QDialog::Rejected);
        dialogo->selectFile(caminho("c:\\duvela\\foto.png"));
        return int(QDialog::Accepted);
    });
    Tfprodutos f;
    retornoconsulta = "1";
    f.movimentacao = QStringLiteral("PRODUTOS");
    f.FormActivate();
    f.carregaimagem(f.foto1, QStringLiteral("linkfoto1"));
    esperanamarca(marca);
}

TEST(QuedaProduto, AKilledPhotoLeavesItsLinkAndItsQueueRowsTogether)
{
    if (!temarmazem()) GTEST_SKIP() << "sem s3rver";
    cortes(
        variavelfoto, "QuedaProduto.ProcessoFilhoFoto",
        {{"update produtos set linkfoto1", 1, 0},
         {"insert into REGPDV", 1, 0},
         {"insert into REGPDV", 3, 0},
         {"", 0, 1}},
        [](InstalacaoTeste &inst) {
            inst.escreve("servicos.ini", secaoarmazem());
            QImage foto(8, 8, QImage::Format_RGB32);
            foto.fill(Qt::blue);
            ASSERT_TRUE(foto.save(inst.arquivo("foto.png"), "PNG"));
        },
        [](int feita) {
            // The picture is in the bucket whatever: without its link at worst.
            EXPECT_EQ(conta("select count(*) from produtos where codigo='1' and linkfoto1 like "
                            "'%/11222333000181/1\\_%.png' escape '\\'"),
                      feita);
            EXPECT_EQ(conta("select count(*) from regpdv where comandos starting with "
                            "'update produtos set linkfoto1='"),
                      3 * feita);
            EXPECT_EQ(conta("select count(*) from regpdv"), 3 * feita);
        });
}

// The child of a new product's initial stock: 7 of product 1 in store 1, linked to the
// marketplace.
TEST(QuedaProduto, ProcessoFilhoEstoqueInicial)
{
    if (!comecafilho(variavelestoque)) GTEST_SKIP() << "runs only as the child of the crash test";
    MensageiroRoteiro roteiro;
    gravaestoqueinicial(QStringLiteral("1"), Money::fromText("7"), 1);
    esperanamarca(marca);
}

TEST(QuedaProduto, AKilledInitialStockLeavesItsMarketplaceAndQueueRowsWithIt)
{
    cortes(
        variavelestoque, "QuedaProduto.ProcessoFilhoEstoqueInicial",
        {{"update estoque", 1, 0},
         {"insert into estoque_sync", 1, 0},
         {"insert into REGPDV", 1, 0},
         {"insert into REGPDV", 3, 0},
         {"", 0, 1}},
        [](InstalacaoTeste &) {
            for (const char *sql :
                 {"insert into plataformas(codigo,nome,chave1,codloja) values(9,'INTEGREON',"
                  "'chave',1)",
                  "insert into intprod(id,codplataforma,codproduto,codprodplataforma) values(1,9,"
                  "1,'P1')"})
                ASSERT_TRUE(gravabanco(sql)) << sql;
            ASSERT_EQ(conta("select count(*) from estoque where codigo=1 and codloja=1 and "
                            "coalesce(estoque,0)<>7"),
                      1);
        },
        [](int feita) {
            EXPECT_EQ(conta("select count(*) from estoque where codigo=1 and codloja=1 and "
                            "estoque=7"),
                      feita);
            EXPECT_EQ(conta("select count(*) from estoque_sync where codproduto=1 and "
                            "origem='AJUSTE'"),
                      feita);
            EXPECT_EQ(conta("select count(*) from estoque_sync"), feita);
            EXPECT_EQ(conta("select count(*) from regpdv where comandos starting with "
                            "'update estoque set balanco='"),
                      3 * feita);
            EXPECT_EQ(conta("select count(*) from regpdv"), 3 * feita);
        });
}
