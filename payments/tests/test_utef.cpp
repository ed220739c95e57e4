// The file-exchange TEF administration form: the cancellation of a past transaction by its
// data (also what the sale screen and the start-up checks call), the administrative mode and
// the check of the manager.
#include "apoiotef.h"
#include "cartoescancelados.h"
#include "core/dataset.h"
#include "core/gravacao.h"
#include "platform/disco/arquivointeiro.h"
#include "utef.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>

using namespace apoiotef;

namespace {

const QString dial = QStringLiteral("c:\\tef_dial\\");

// A card sale of 1.234,56 approved and confirmed by the manager: its number is 000001.
void vendido()
{
    pastagerenciador();
    tefvalor = QStringLiteral("123456");
    cartaotef();
    ASSERT_EQ(s(tefretorno), "0");
    confirmatef();
    ASSERT_EQ(s(tefretorno), "0");
}

void preenche(TFtef &f, const QString &rede)
{
    f.edValorTotalC->setText(QStringLiteral("1.234,56"));
    f.cbNomeDaRede->setCurrentText(rede);
    f.edNSUTransacao->setText(QStringLiteral("000001"));
    f.edDataTransacao->setText(QStringLiteral("15/03/2024"));
    f.edHoraTransacao->setText(QStringLiteral("10:30"));
}

int linhastef()
{
    Dataset d(&geral->conexao);
    d.open(QStringLiteral("select count(*) from tef"));
    return d.field(0).asInteger();
}

} // namespace

TEST(TefAdministracao, ACancellationByItsDataReachesTheManagerPrintsAndDropsTheRow)
{
    Loja loja;
    GerenciadorTeste g(loja.local(dial));
    g.inicia();
    vendido();
    ASSERT_TRUE(gravabanco(QStringLiteral("insert into tef(tipodotef,nsu,valor,cancela) "
                                          "values('TEFDISCADO','000001',1234.56,'SIM')")));
    TFtef f;
    preenche(f, QStringLiteral("REDECARD"));
    f.btnCancelaTransacaoClick();

    const QStringList cnc = g.ultimo(QStringLiteral("CNC"));
    EXPECT_TRUE(cnc.contains("003-000 = 123456"));
    EXPECT_TRUE(cnc.contains("010-000 = REDECARD"));
    EXPECT_TRUE(cnc.contains("012-000 = 000001"));
    EXPECT_TRUE(cnc.contains("022-000 = 15032024"));
    EXPECT_TRUE(cnc.contains("023-000 = 103000"));
    EXPECT_EQ(g.estado("000001"), "CANCELADA");
    EXPECT_EQ(g.estado("000002"), "CONFIRMADA");
    // the management report in two copies on the receipt printer
    EXPECT_EQ(loja.impressora.paginas.size(), 2);
    EXPECT_EQ(linhastef(), 0);
    EXPECT_EQ(s(lelinhastef(QStringLiteral("\\duvela\\fecha.txt")).value(0)), "SIM");
}

// The marker for the programs beside the till is the store's word on how the transaction
// ended: a disk that refuses it leaves the cancellation done, the failure in the log and the
// operator told once, after the manager has its confirmation.
TEST(TefAdministracao, AMarkerTheDiskRefusesIsLoggedAndToldOnceTheTransactionIsSettled)
{
    Loja loja;
    GerenciadorTeste g(loja.local(dial));
    g.inicia();
    vendido();
    ASSERT_TRUE(gravabanco(QStringLiteral("insert into tef(tipodotef,nsu,valor,cancela) "
                                          "values('TEFDISCADO','000001',1234.56,'SIM')")));
    int recusados = 0;
    defineganchoarquivo([&](const QString &p) {
        if (!p.endsWith(QLatin1String("fecha.txt"))) return 0;
        ++recusados;
        return ENOSPC;
    });
    TFtef f;
    preenche(f, QStringLiteral("REDECARD"));
    f.btnCancelaTransacaoClick();
    defineganchoarquivo({});

    EXPECT_EQ(recusados, 2); // the print started and the receipt confirmed
    EXPECT_EQ(g.estado("000001"), "CANCELADA");
    EXPECT_EQ(linhastef(), 0);
    QFile log(loja.inst.arquivo(QStringLiteral("logerros.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList linhas =
        QString::fromUtf8(log.readAll()).split(u'\n').filter(QStringLiteral("fecha.txt"));
    EXPECT_EQ(linhas.size(), 2) << s(linhas.join('|'));
    const std::vector<QString> todos = loja.roteiro.textos();
    const QStringList avisos =
        QStringList(todos.begin(), todos.end()).filter(QStringLiteral("fecha.txt"));
    ASSERT_EQ(avisos.size(), 1) << s(QStringList(todos.begin(), todos.end()).join('|'));
    EXPECT_TRUE(avisos[0].startsWith(QLatin1String("Os outros programas"))) << s(avisos[0]);
}

// A cancellation typed on the form whose row the database keeps: the card is gone at the
// manager, so the row is noted for the next start (which drops it unasked) and the operator is
// told at once, gravely when the disk refuses the note too.
TEST(TefAdministracao, ACancelledCardWhoseRowStaysIsNotedAndToldAtOnce)
{
    for (const bool discorecusa : {false, true}) {
        SCOPED_TRACE(discorecusa);
        Loja loja;
        GerenciadorTeste g(loja.local(dial));
        g.inicia();
        vendido();
        ASSERT_TRUE(gravabanco(QStringLiteral("insert into tef(tipodotef,nsu,valor,cancela,data) "
                                              "values('TEFDISCADO','000001',1234.56,'SIM',"
                                              "'2024-03-15')")));
        for (const char *sql : {"create exception e_apaga 'apagar recusado'",
                                "create trigger t_apaga for tef before delete as begin "
                                "exception e_apaga; end"})
            ASSERT_TRUE(gravabanco(QString::fromLatin1(sql)));
        const QString registro = cartoescancelados::arquivo();
        if (discorecusa)
            defineganchoarquivo([&](const QString &p) { return p == registro ? ENOSPC : 0; });
        TFtef f;
        preenche(f, QStringLiteral("REDECARD"));
        f.btnCancelaTransacaoClick();
        defineganchoarquivo({});

        EXPECT_EQ(g.estado("000001"), "CANCELADA");
        EXPECT_EQ(linhastef(), 1);
        const cartoescancelados::Cartao cartao{QStringLiteral("TEFDISCADO"),
                                               QStringLiteral("000001"), QDate(2024, 3, 15),
                                               Money::fromRaw(12345600)};
        EXPECT_EQ(cartoescancelados::anotado(cartao), !discorecusa);
        const std::vector<QString> todos = loja.roteiro.textos();
        const QStringList avisos =
            QStringList(todos.begin(), todos.end()).filter(QStringLiteral("foi cancelada"));
        ASSERT_EQ(avisos.size(), 1) << s(QStringList(todos.begin(), todos.end()).join('|'));
        EXPECT_TRUE(avisos[0].contains("apagar recusado")) << s(avisos[0]);
        EXPECT_EQ(avisos[0].contains("pedida de novo"), discorecusa) << s(avisos[0]);
    }
}

// The cancellation's fields are typed: an amount that is none is refused before the manager is
// asked, and a line break in a field never starts a field of its own in the request.
TEST(TefAdministracao, ATypedAmountThatIsNoneOrALineBreakNeverReachesTheManager)
{
    Loja loja;
    GerenciadorTeste g(loja.local(dial));
    g.inicia();
    vendido();
    for (const char *valor : {"", "abc", "-10,00", "0,00"}) {
        SCOPED_TRACE(valor);
        TFtef f;
        preenche(f, QStringLiteral("REDECARD"));
        f.edValorTotalC->setText(QString::fromLatin1(valor));
        f.btnCancelaTransacaoClick();
        ASSERT_FALSE(loja.roteiro.textos().empty());
        EXPECT_EQ(s(loja.roteiro.textos().back()), "Informe o valor da transação");
    }
    EXPECT_TRUE(g.ultimo(QStringLiteral("CNC")).isEmpty());

    TFtef f;
    preenche(f, QStringLiteral("REDECARD"));
    f.edNSUTransacao->setText(QStringLiteral("000001\r\n003-000 = 1"));
    f.btnCancelaTransacaoClick();
    const QStringList cnc = g.ultimo(QStringLiteral("CNC"));
    EXPECT_TRUE(cnc.contains("012-000 = 000001  003-000 = 1")) << s(cnc.join('|'));
    EXPECT_EQ(cnc.filter(QRegularExpression(QStringLiteral("^003-000"))),
              QStringList{"003-000 = 123456"});
}

TEST(TefAdministracao, HipercardGoesToItsOwnManagerWhateverIsChecked)
{
    Loja loja;
    GerenciadorTeste hiper(loja.local(QStringLiteral("\\hipertef\\hiperlink\\")));
    hiper.roteiro({"CNC nega"});
    hiper.inicia();
    TFtef f;
    f.tecban->setChecked(true);
    preenche(f, QStringLiteral("HIPERCARD"));
    f.btnCancelaTransacaoClick();
    EXPECT_FALSE(hiper.ultimo(QStringLiteral("CNC")).isEmpty());
    EXPECT_TRUE(loja.impressora.paginas.empty());
}

TEST(TefAdministracao, ARefusedOrUnprintedCancellationIsNotDone)
{
    // refused by the manager: nothing printed
    {
        Loja loja;
        GerenciadorTeste g(loja.local(dial));
        g.roteiro({"CRT aprova", "CNC nega"});
        g.inicia();
        vendido();
        TFtef f;
        EXPECT_EQ(f.cancelatransacao("123456", "REDECARD", "000001", "15032024", "103000"), 1);
        EXPECT_TRUE(loja.impressora.paginas.empty());
        EXPECT_EQ(g.estado("000001"), "CONFIRMADA");
    }
    // the printer fails and the operator gives up: the cancellation is undone
    {
        Loja loja;
        GerenciadorTeste g(loja.local(dial));
        g.inicia();
        vendido();
        loja.impressora.falhas = 2;
        loja.roteiro.responde(false);
        TFtef f;
        EXPECT_EQ(f.cancelatransacao("123456", "REDECARD", "000001", "15032024", "103000"), 1);
        EXPECT_EQ(g.estado("000001"), "CONFIRMADA");
        EXPECT_EQ(g.estado("000002"), "DESFEITA");
        EXPECT_FALSE(g.ultimo(QStringLiteral("NCN")).isEmpty());
    }
}

TEST(TefAdministracao, APrinterRetriedIsGivenItsSecondsWithTheScreenPainting)
{
    Loja loja;
    GerenciadorTeste g(loja.local(dial));
    g.inicia();
    vendido();
    loja.impressora.falhas = 1;
    loja.roteiro.responde(true);
    TFtef f;
    f.show();
    // what the title said each time the screen had its turn
    QStringList vistos;
    QTimer olho;
    QObject::connect(&olho, &QTimer::timeout, [&] { vistos << f.titulo->text(); });
    olho.start(5);
    EXPECT_EQ(f.cancelatransacao("123456", "REDECARD", "000001", "15032024", "103000"), 0);
    olho.stop();
    EXPECT_EQ(g.estado("000001"), "CANCELADA");
    EXPECT_FALSE(
        vistos.filter(QStringLiteral("Imprimindo Gerencial do comprovante TEF... ")).isEmpty())
        << s(junta(vistos));
}

TEST(TefAdministracao, TheAdministrativeModeWithoutAReceiptIsUndone)
{
    Loja loja;
    GerenciadorTeste g(loja.local(dial));
    g.roteiro({"ADM aprova linhas= mensagem=Consulta_feita"});
    g.inicia();
    TFtef f;
    f.badmClick();
    EXPECT_EQ(g.estado("000001"), "DESFEITA");
    const std::vector<QString> textos = loja.roteiro.textos();
    ASSERT_GE(textos.size(), 2u);
    EXPECT_EQ(s(textos[textos.size() - 2]), "Arquivo de impressão do cupom tef não foi encontrado");
    EXPECT_TRUE(textos.back().startsWith("Última transação TEF Cancelada")) << s(textos.back());
}
