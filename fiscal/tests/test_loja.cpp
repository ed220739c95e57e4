// The store registration at the till: the series of another computer of the store refused,
// the series saved as a number, the authority's status asked with the saved settings.
#include "apoioemissao.h"

#include "core/gravacao.h"
#include "core/widgets/evnumedit.h"
#include "uloja.h"

using namespace apoioemissao;

TEST(Loja, ASeriesOfAnotherComputerIsRefusedAndTheServiceStatusIsShown)
{
    Emissora loja;
    ASSERT_TRUE(gravaservidor(
        QStringLiteral("insert into maquinas(nserie,nomecomputador,codloja,nseriemod65) "
                       "values('OUTRO','CAIXA 2',1,7)")));
    Tfloja f;
    f.show();
    EXPECT_EQ(f.tcnpj->text(), "11.222.333/0001-81");
    EXPECT_EQ(f.crt->currentIndex(), 0);
    f.tnseriemod65->setValue(Money::fromText(QStringLiteral("7")));
    f.bsalvaClick();
    EXPECT_EQ(loja.roteiro.textos().back(),
              "Este nº de série já está sendo usado pelo computador: CAIXA 2 da loja: 1");
    EXPECT_EQ(valor(QStringLiteral("select nseriemod65 from lojas")), "1");
    // an empty series is 0 and saves; then the status of the service with the saved settings
    f.tnseriemod65->clear();
    f.tprocon->setText(QStringLiteral("PROCON 151"));
    loja.roteiro.responde(true); // the save's confirmation
    f.bstatusClick();
    EXPECT_EQ(valor(QStringLiteral("select coalesce(nseriemod65,0)||' '||procon from lojas")),
              "0 PROCON 151");
    EXPECT_EQ(loja.roteiro.textos().back(), "Serviço em Operação");
    EXPECT_EQ(loja.sefaz.corpos(QStringLiteral("status")).size(), 1u);
}
