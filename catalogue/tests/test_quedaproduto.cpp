// A till killed while it saves a new product: a child process types the product and saves
// it, and is killed with SIGKILL at the product's INSERT, at its station queue rows or once the
// save is over. Afterwards the product and its queue rows are both absent or both there once.
#include "apoiocatalogo.h"

#include "core/widgets/evnumedit.h"
#include "testsupport/processofilho.h"

#include <QLineEdit>

namespace {

const char *variavel = "BALCORA_QUEDA_PRODUTO";
const char *marca = "CORTE-AQUI";

} // namespace

// The child: the installation its parent prepared, cut where it was told ("statement text|
// occurrence", or nothing to stop once the save is over).
TEST(QuedaProduto, ProcessoFilho)
{
    const QString corte = QString::fromUtf8(qgetenv(variavel));
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the crash test";
    const QString padrao = corte.section('|', 0, 0);
    const int vez = corte.section('|', 1, 1).toInt();
    criageral();
    geral->codigogeraldaloja = 1;
    geral->datahoje = QDate(2026, 12, 12);
    geral->usua = QStringLiteral("G");
    abreparametros();
    MensageiroRoteiro roteiro;
    int vistos = 0;
    defineganchogravacao([&](const QString &sql) {
        if (vez > 0 && sql.startsWith(padrao, Qt::CaseInsensitive) && ++vistos == vez)
            esperanamarca(marca);
    });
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
    struct Corte
    {
        const char *padrao;
        int vez;
        int produtos;
    };
    const Corte cortes[] = {
        {"insert into PRODUTOS", 1, 0},
        {"insert into REGPDV", 1, 0},
        {"insert into REGPDV", 3, 0},
        {"", 0, 1},
    };
    for (const Corte &c : cortes) {
        SCOPED_TRACE(std::string(c.padrao) + " #" + std::to_string(c.vez));
        InstalacaoTeste inst;
        preparaloja();
        delete geral;
        geral = nullptr;
        const ProcessoFilho filho =
            matanamarca(variavel, QString::fromLatin1(c.padrao) + "|" + QString::number(c.vez),
                        "QuedaProduto.ProcessoFilho", marca);
        ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
        EXPECT_TRUE(filho.morto());
        criageral();
        EXPECT_EQ(conta("select count(*) from produtos where descricao='ARROZ TIPO 1 5KG'"),
                  c.produtos);
        EXPECT_EQ(conta("select count(*) from regpdv where comandos starting with "
                        "'insert into PRODUTOS('"),
                  3 * c.produtos);
        EXPECT_EQ(conta("select count(*) from regpdv"), 3 * c.produtos);
    }
}
