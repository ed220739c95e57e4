// The close of the sale screen: a paid sale recorded, emitted and left for the idle screen; a
// sale that cannot be recorded left open for the next screen; leaving the module with and
// without the question; a sale cancelled as a whole; the seller of the next sale, the loaded
// pre-sales and the exit from the idle screen.
#include "apoiovenda.h"
#include "core/gravacao.h"
#include "core/paths.h"
#include "core/u_valida.h"
#include "fiscal/nfce/ugeranfce.h"
#include "saledialogs/updv2.h"
#include "testsupport/leituraquefalha.h"
#include "testsupport/senhavalida.h"

#include <QFile>
#include <QLineEdit>
#include <optional>

using namespace apoiovenda;

namespace {

// Two items (46,40) paid with 50,00 in cash: what the payment entry leaves before it closes.
void pagaemdinheiro(Tfbalcora1 &tela)
{
    passa(tela, "1");
    passa(tela, "7890000010023");
    ASSERT_EQ(tela.totalapagar, m("46,40"));
    ASSERT_TRUE(
        gravabanco(QStringLiteral("insert into formaspdv(codigo,forma,nome,valor,"
                                  "confirmado,tef) values(1,1,'DINHEIRO',46.40,'SIM','A')")));
    tela.totalpago = m("50,00");
    tela.totaltroco = m("3,60");
    tela.acompanha = QStringLiteral("FECHARTUDO");
}

// The emission form answered as it closes, its sale noted.
void emissao(Loja &loja, int &numven)
{
    loja.caixa.respostas["Tfgeranfce"] = [&numven](QDialog &d) {
        numven = static_cast<Tfgeranfce &>(d).numven;
        return 1;
    };
}

// The idle screen answered with keys: the Enter that finished the sale, then what is typed.
void ocioso(Loja &loja, const QString &codigo, Qt::Key fim = Qt::Key_Return)
{
    loja.caixa.respostas["Tfpdv2"] = [codigo, fim](QDialog &d) {
        auto &f = static_cast<Tfpdv2 &>(d);
        f.show();
        QTest::keyRelease(f.tcodigo, Qt::Key_Return);
        QTest::keyClicks(f.tcodigo, codigo);
        QTest::keyClick(f.tcodigo, fim);
        EXPECT_FALSE(f.isVisible());
        return f.result();
    };
}

QByteArray conteudo(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Whether the operator's keys reach the till's windows.
bool entradalivre()
{
    QLineEdit campo;
    campo.show();
    QTest::keyClicks(&campo, "7");
    return campo.text() == QLatin1String("7");
}

TEST(Fechamento, APaidSaleIsRecordedEmittedAndLeavesTheTillFreeForTheCodeOfTheNextOne)
{
    Loja loja;
    InicioTeste inicio;
    int numven = -1;
    emissao(loja, numven);
    ocioso(loja, QStringLiteral("4"));
    auto tela = abretela();
    pagaemdinheiro(*tela);
    if (HasFatalFailure()) return;
    const int aberta = tela->tnumero;

    tela->fechatela();

    const int numero = tela->tnum;
    ASSERT_GT(numero, 0);
    const QString n = QString::number(numero);
    EXPECT_EQ(linhas("select * from saidas where numero=" + n), 2);
    EXPECT_EQ(linhas("select * from fec_saidas where numero=" + n), 1);
    EXPECT_EQ(linhas(QStringLiteral("select * from fec_saidas")),
              linhas("select * from fec_saidas where numero=" + n));
    EXPECT_EQ(valor("select sinctrafego from fec_saidas where numero=" + n), "SIM");
    EXPECT_EQ(numven, numero);
    EXPECT_EQ(loja.caixa.mostrados, (std::vector<QString>{"Tfgeranfce", "Tfpdv2"}));
    EXPECT_EQ(valor("select fechoupdv from flags"), "SIM");
    EXPECT_EQ(valor("select numerovenda from flags"), "0");
    EXPECT_EQ(linhas(QStringLiteral("select * from pdv")), 0);
    EXPECT_TRUE(loja.caixa.textos().isEmpty()) << s(loja.caixa.textos().join(" / "));
    EXPECT_EQ(s(tela->mensagem->text()), "TOTAL PAGO");
    EXPECT_FALSE(tela->isVisible());
    EXPECT_EQ(fbalcora1, nullptr);
    EXPECT_EQ(inicio.fechartudopdv, 0);
    EXPECT_TRUE(entradalivre());
    EXPECT_EQ(conteudo(loja.caixa.inst.arquivo("pdv2.tmp")), "4\r\n");
    tela.reset();

    // The next screen starts with the code typed on the idle screen, as a new open sale.
    auto proxima = abretela();
    segue();
    EXPECT_EQ(linhas(QStringLiteral("select * from pdv where codigoproduto='4'")), 1);
    EXPECT_NE(proxima->tnumero, aberta);
    EXPECT_EQ(proxima->nitem, 1);
}

TEST(Fechamento, ASaleThatCannotBeRecordedIsNotEmittedAndStaysOpenForTheNextScreen)
{
    Loja loja;
    loja.ajusta("create exception recusa 'venda recusada';\n"
                "create trigger saidas_recusa for saidas before insert as begin "
                "exception recusa; end;");
    InicioTeste inicio;
    auto tela = abretela();
    pagaemdinheiro(*tela);
    if (HasFatalFailure()) return;
    const int aberta = tela->tnumero;

    tela->fechatela();

    const QStringList textos = loja.caixa.textos();
    ASSERT_EQ(textos.size(), 2) << s(textos.join(" / "));
    EXPECT_TRUE(textos[0].startsWith("Erro na função gravação de bloco: ")) << s(textos[0]);
    EXPECT_TRUE(textos[1].startsWith(
        "Não consegui gravar o fechamento! Informe o administrador do sistema "))
        << s(textos[1]);
    EXPECT_TRUE(loja.caixa.mostrados.empty());
    EXPECT_EQ(linhas(QStringLiteral("select * from saidas")), 0);
    EXPECT_EQ(linhas(QStringLiteral("select * from fec_saidas")), 0);
    EXPECT_EQ(linhas(QStringLiteral("select * from pdv")), 2);
    EXPECT_EQ(valor("select fechoupdv from flags"), "NAO");
    EXPECT_EQ(s(tela->acompanha), "FECHARERRO");
    EXPECT_FALSE(tela->isVisible());
    EXPECT_EQ(inicio.fechartudopdv, 1);
    EXPECT_TRUE(entradalivre());
    tela.reset();

    auto proxima = abretela();
    EXPECT_EQ(proxima->tnumero, aberta);
    EXPECT_EQ(proxima->nitem, 2);
    EXPECT_EQ(proxima->totalapagar, m("46,40"));
}

// A till without the traffic program closes over the recorded sale with its stock marker: a
// close the database refuses leaves the till open over the sale, told, and the next start
// closes it with the marker, so the sale's stock moves once. Never closed without the marker.
TEST(Fechamento, ATillThatCannotBeClosedWithTheStockMarkerStaysOpenForTheNextStart)
{
    Loja loja;
    loja.ajusta("create exception e_estoque 'estoque recusado';\n"
                "create trigger t_estoque for fec_saidas before update as begin "
                "if (new.processouestoque = 'NAO') then exception e_estoque; end;");
    geral->semtrafego = true;
    InicioTeste inicio;
    // The emission authorised the sale's note under its number.
    loja.caixa.respostas["Tfgeranfce"] = [](QDialog &d) {
        const QString n = QString::number(static_cast<Tfgeranfce &>(d).numven);
        EXPECT_TRUE(gravabanco("update fec_nota set nronotafe=78,situacaonfe='NFe Aceita' "
                               "where numero=" +
                               n));
        return 1;
    };
    ocioso(loja, QString());
    auto tela = abretela();
    pagaemdinheiro(*tela);
    if (HasFatalFailure()) return;

    tela->fechatela();

    const int numero = tela->tnum;
    ASSERT_GT(numero, 0);
    const QString n = QString::number(numero);
    // The emission form's own close was refused first, told by the block writer.
    const QStringList textos = loja.caixa.textos();
    ASSERT_EQ(textos.size(), 2) << s(textos.join(" / "));
    EXPECT_TRUE(textos[0].startsWith("Erro na função gravação de bloco: ")) << s(textos[0]);
    EXPECT_TRUE(textos[1].startsWith("Erro ao fechar o caixa: ")) << s(textos[1]);
    EXPECT_EQ(valor("select fechoupdv from flags"), "NAO");
    EXPECT_EQ(valor("select numerovenda from flags"), s(n));
    EXPECT_EQ(valor("select coalesce(processouestoque,'') from fec_saidas where numero=" + n), "");
    tela.reset();

    ASSERT_TRUE(gravabanco(QStringLiteral("drop trigger t_estoque")));
    auto proxima = abretela();
    segue();
    EXPECT_EQ(valor("select fechoupdv from flags"), "SIM");
    EXPECT_EQ(valor("select numerovenda from flags"), "0");
    EXPECT_EQ(valor("select processouestoque from fec_saidas where numero=" + n), "SIM");
    EXPECT_EQ(linhas("select * from fec_saidas where numero=" + n), 1);
    EXPECT_EQ(linhas(QStringLiteral("select * from pdv")), 0);
    EXPECT_EQ(proxima->nitem, 0);
}

// A close refused again by the next screen's opening sells nothing over that sale: the screen
// says so and leaves as after an error, and a later opening closes the till over the sale
// and moves its stock.
TEST(Fechamento, ASaleWhoseCloseIsRefusedTwiceStillGetsItsStockMarker)
{
    Loja loja;
    loja.ajusta("create exception e_estoque 'estoque recusado';\n"
                "create trigger t_estoque for fec_saidas before update as begin "
                "if (new.processouestoque = 'NAO') then exception e_estoque; end;");
    geral->semtrafego = true;
    InicioTeste inicio;
    int nota = 78;
    loja.caixa.respostas["Tfgeranfce"] = [&nota](QDialog &d) {
        const QString n = QString::number(static_cast<Tfgeranfce &>(d).numven);
        EXPECT_TRUE(gravabanco("update fec_nota set nronotafe=" + QString::number(nota++) +
                               ",situacaonfe='NFe Aceita' where numero=" + n));
        return 1;
    };
    ocioso(loja, QString());
    auto tela = abretela();
    pagaemdinheiro(*tela);
    if (HasFatalFailure()) return;
    tela->fechatela();
    const int numero = tela->tnum;
    ASSERT_GT(numero, 0);
    const QString n = QString::number(numero);
    EXPECT_EQ(valor("select numerovenda from flags"), s(n));
    tela.reset();

    // Only that sale's close is refused now, at the next opening too.
    ASSERT_TRUE(gravabanco(QStringLiteral("drop trigger t_estoque")));
    ASSERT_TRUE(gravabanco("create trigger t_estoque for fec_saidas before update as begin "
                           "if (new.processouestoque = 'NAO' and new.numero = " +
                           n + ") then exception e_estoque; end"));
    // shown, it leaves before it ever takes the keys
    auto proxima = std::make_unique<Tfbalcora1>();
    proxima->corpadrao = QStringLiteral("PADRAO");
    proxima->tvendedor = 1;
    proxima->show();
    segue();
    const QStringList textos = loja.caixa.textos();
    ASSERT_FALSE(textos.isEmpty());
    EXPECT_TRUE(textos.back().startsWith("Erro ao fechar o caixa: ")) << s(textos.join(" / "));
    EXPECT_EQ(s(proxima->acompanha), "FECHARERRO");
    EXPECT_FALSE(proxima->isVisible());
    proxima.reset();

    ASSERT_TRUE(gravabanco(QStringLiteral("drop trigger t_estoque")));
    auto terceira = abretela();
    segue();
    EXPECT_EQ(valor("select coalesce(processouestoque,'') from fec_saidas where numero=" + n),
              "SIM");
    EXPECT_EQ(valor("select fechoupdv from flags"), "SIM");
}

// A sale recorded and past its emission step, its note taking no number (the operator left the
// emission form), whose till close the database refused: the next screen finishes the close
// over it, without a second emission, and never sells its items again (one sale recorded, its
// stock moved once).
TEST(Fechamento, ARecordedSaleWithoutANumberedNoteIsClosedNotSoldAgain)
{
    Loja loja;
    loja.ajusta("create exception e_estoque 'estoque recusado';\n"
                "create trigger t_estoque for fec_saidas before update as begin "
                "if (new.processouestoque = 'NAO') then exception e_estoque; end;");
    geral->semtrafego = true;
    InicioTeste inicio;
    int numven = -1;
    emissao(loja, numven);
    ocioso(loja, QString());
    auto tela = abretela();
    pagaemdinheiro(*tela);
    if (HasFatalFailure()) return;
    tela->fechatela();
    const int numero = tela->tnum;
    ASSERT_GT(numero, 0);
    const QString n = QString::number(numero);
    EXPECT_EQ(valor("select fechoupdv from flags"), "NAO");
    EXPECT_EQ(valor("select numerovenda from flags"), s(n));
    EXPECT_EQ(valor("select sinctrafego from fec_saidas where numero=" + n), "SIM");
    tela.reset();

    ASSERT_TRUE(gravabanco(QStringLiteral("drop trigger t_estoque")));
    loja.caixa.mostrados.clear();
    auto proxima = abretela();
    segue();
    EXPECT_TRUE(loja.caixa.mostrados.empty());
    EXPECT_EQ(valor("select fechoupdv from flags"), "SIM");
    EXPECT_EQ(valor("select numerovenda from flags"), "0");
    EXPECT_EQ(linhas(QStringLiteral("select * from fec_saidas")), 1);
    EXPECT_EQ(valor("select processouestoque from fec_saidas where numero=" + n), "SIM");
    EXPECT_EQ(linhas(QStringLiteral("select * from pdv")), 0);
    EXPECT_EQ(proxima->nitem, 0);
    EXPECT_EQ(proxima->totalapagar, Money());
}

// A sale recorded, its note taking no number, whose emission's mark and the till's close over it
// the database both refused (a connection lost for a few seconds after the emission): the sale
// is never removed and sold again, its payment never given back. The next screen finishes it
// under its number, its emission offered again, and closes the till over it: one sale recorded,
// its stock moved once, its items not on the next sale.
TEST(Fechamento, ARecordedSaleWhoseMarkAndCloseWereRefusedIsFinishedNotSoldAgain)
{
    // The finish reads whether the sale got past its emission step; a read that fails offers
    // the emission, which reads the sale for itself.
    for (const bool marcaillegivel : {false, true}) {
        SCOPED_TRACE(marcaillegivel ? "emission mark unread" : "emission mark read");
        Loja loja;
        loja.ajusta("create exception e_recusa 'banco recusou';\n"
                    "create trigger t_recusa for fec_saidas before update as begin "
                    "if (new.processouestoque = 'NAO' or new.sinctrafego = 'SIM') then "
                    "exception e_recusa; end;");
        geral->semtrafego = true;
        InicioTeste inicio;
        int numven = -1;
        emissao(loja, numven);
        ocioso(loja, QString());
        auto tela = abretela();
        pagaemdinheiro(*tela);
        if (HasFatalFailure()) return;
        tela->fechatela();
        const int numero = tela->tnum;
        ASSERT_GT(numero, 0);
        const QString n = QString::number(numero);
        EXPECT_EQ(valor("select fechoupdv from flags"), "NAO");
        EXPECT_EQ(valor("select numerovenda from flags"), s(n));
        EXPECT_EQ(valor("select sinctrafego from fec_saidas where numero=" + n), "NAO");
        tela.reset();

        ASSERT_TRUE(gravabanco(QStringLiteral("drop trigger t_recusa")));
        loja.caixa.mostrados.clear();
        numven = -1;
        std::optional<LeituraQueFalha> falha;
        if (marcaillegivel)
            falha.emplace(QStringLiteral("coalesce(sinctrafego,'') from fec_saidas"), 1);
        auto proxima = abretela();
        segue();
        if (falha) EXPECT_EQ(falha->falhas(), 1);
        falha.reset();
        EXPECT_EQ(loja.caixa.mostrados, std::vector<QString>{"Tfgeranfce"});
        EXPECT_EQ(numven, numero);
        EXPECT_EQ(valor("select fechoupdv from flags"), "SIM");
        EXPECT_EQ(valor("select numerovenda from flags"), "0");
        EXPECT_EQ(linhas(QStringLiteral("select * from fec_saidas")), 1);
        EXPECT_EQ(linhas("select * from saidas where numero=" + n), 2);
        EXPECT_EQ(valor("select sinctrafego from fec_saidas where numero=" + n), "SIM");
        EXPECT_EQ(valor("select processouestoque from fec_saidas where numero=" + n), "SIM");
        EXPECT_EQ(valor("select count(*) from tipovend where numero=" + n), "1");
        EXPECT_EQ(linhas(QStringLiteral("select * from pdv")), 0);
        EXPECT_EQ(proxima->nitem, 0);
        EXPECT_EQ(proxima->totalapagar, Money());
    }
}

TEST(Fechamento, LeavingTheModuleAsksUnlessItIsTheErrorClose)
{
    struct Caso
    {
        const char *nome;
        QString acompanha;
        QString fechaerrotef;
        std::vector<bool> respostas;
        bool fecha;
        QStringList textos;
    };
    const QString pergunta = QStringLiteral("Confirma a Saída do módulo PDV ?");
    const Caso casos[] = {
        {"Esc, no", QStringLiteral("FECHARDUVEL"), {}, {false}, false, {pergunta}},
        {"Esc, yes", QStringLiteral("FECHARDUVEL"), {}, {true}, true, {pergunta}},
        {"card error", {}, QStringLiteral("FECHAERROTEF"), {}, true, {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Loja loja;
        InicioTeste inicio;
        auto tela = abretela();
        passa(*tela, "1");
        for (bool r : c.respostas)
            loja.caixa.roteiro.responde(r);
        tela->acompanha = c.acompanha;
        tela->fechaerrotef = c.fechaerrotef;

        tela->fechatela();

        EXPECT_EQ(loja.caixa.textos(), c.textos);
        EXPECT_EQ(tela->isVisible(), !c.fecha);
        EXPECT_EQ(inicio.fechartudopdv, c.fecha ? 1 : 0);
        EXPECT_EQ(fbalcora1 == tela.get(), !c.fecha);
        EXPECT_TRUE(tela->fechaerrotef.isEmpty());
        EXPECT_EQ(linhas(QStringLiteral("select * from pdv")), 1);
        EXPECT_EQ(valor("select fechoupdv from flags"), "NAO");
        EXPECT_EQ(linhas(QStringLiteral("select * from saidas")), 0);
        EXPECT_TRUE(loja.caixa.mostrados.empty());
    }
}

TEST(Fechamento, ASaleCancelledAsAWholeIsNeitherRecordedNorEmittedAndFreesTheTill)
{
    Loja loja;
    InicioTeste inicio;
    auto tela = abretela();
    passa(*tela, "1");
    tela->cancelouavendatoda = true;
    tela->acompanha = QStringLiteral("FECHARTUDO");

    tela->fechatela();

    EXPECT_TRUE(loja.caixa.mostrados.empty());
    EXPECT_TRUE(loja.caixa.textos().isEmpty());
    EXPECT_EQ(linhas(QStringLiteral("select * from saidas")), 0);
    EXPECT_EQ(linhas(QStringLiteral("select * from fec_saidas")), 0);
    EXPECT_EQ(linhas(QStringLiteral("select * from pdv")), 0);
    EXPECT_EQ(valor("select fechoupdv from flags"), "SIM");
    EXPECT_EQ(valor("select numerovenda from flags"), "0");
    EXPECT_FALSE(tela->isVisible());
    EXPECT_EQ(inicio.fechartudopdv, 0);
    EXPECT_TRUE(entradalivre());
}

// Asked again after a prompt closed by the program with the manager chosen and a wrong
// password, after a wrong password, and after Esc; the seller is the one whose password the
// prompt took.
TEST(Fechamento, TheSellerOfTheNextSaleIsAskedUntilOneIsValidated)
{
    Loja loja(QStringLiteral("update param2 set param94='True', param94_1='False'"));
    InicioTeste inicio;
    int numven = 0;
    emissao(loja, numven);
    ocioso(loja, {});
    int pedidos = 0;
    loja.caixa.respostas["Tfvalida"] = [&pedidos](QDialog &d) {
        using senhavalida::Resposta;
        switch (++pedidos) {
        case 1:
            return senhavalida::responde(d, Resposta::FechadaPeloPrograma, 2);
        case 2:
            return senhavalida::responde(d, Resposta::Errada, 2);
        case 3:
            return senhavalida::esc(d);
        default:
            return senhavalida::certa(d, 1);
        }
    };
    auto tela = abretela();
    pagaemdinheiro(*tela);
    if (HasFatalFailure()) return;
    inicio.codvendedor = 0;
    inicio.nomevendedor.clear();

    tela->fechatela();

    EXPECT_EQ(pedidos, 4);
    EXPECT_EQ(inicio.codvendedor, 1);
    EXPECT_EQ(s(inicio.nomevendedor), "VENDEDOR DEMONSTRACAO");
    EXPECT_EQ(linhas(QStringLiteral("select * from pdv")), 0);
}

TEST(Fechamento, TwoLoadedPreSalesQueueSixRemovalsForTheServerInTheirOrder)
{
    Loja loja(QStringLiteral("update param set param22='True'"));
    InicioTeste inicio;
    int numven = 0;
    emissao(loja, numven);
    ocioso(loja, {});
    auto tela = abretela();
    pagaemdinheiro(*tela);
    if (HasFatalFailure()) return;
    tela->numerodoorcamentocarregado = 12;
    tela->memoorcamentoscarregados = {QStringLiteral(" 12 "), QString(), QStringLiteral("30")};

    tela->fechatela();

    QStringList fila;
    Dataset e(&geral->trafego);
    e.open(QStringLiteral("select numero,status,comandos from envrec order by codigo"));
    for (e.first(); !e.eof(); e.next()) {
        const QString comandos = e.fieldByName("comandos").asString();
        if (!comandos.contains(QLatin1String("andaos")) &&
            !comandos.contains(QLatin1String("mesaaberta")))
            continue;
        EXPECT_EQ(s(e.fieldByName("numero").asString()), "9999999");
        EXPECT_EQ(s(e.fieldByName("status").asString()), "FIM");
        fila << comandos;
    }
    auto tres = [](const QString &n) {
        return QStringList{
            "delete from orcamento where (numero=" + n +
                ") and ((select coalesce(count(*),0) as contador from andaos where "
                "numero=orcamento.numero)=0)",
            "delete from fecorca where (numero=" + n +
                ") and ((select coalesce(count(*),0) as contador from andaos where "
                "numero=fecorca.numero)=0)",
            "delete from fecorca where ((numero=" + n +
                " and coalesce(mesaaberta,'')='SIM') or (coalesce(numeromesajunta,0)=" + n + "))"};
    };
    EXPECT_EQ(fila, tres("12") + tres("30"));
    EXPECT_EQ(tela->numerodoorcamentocarregado, 0);
    EXPECT_TRUE(tela->memoorcamentoscarregados.isEmpty());
}

// A loaded pre-sale whose removal the traffic database will not queue stays on the server,
// claimed and its stock reserved: each such pre-sale is told, whatever the traffic database's
// own warning (once a session) said before.
TEST(Fechamento, APreSaleWhoseRemovalCannotBeQueuedIsTold)
{
    Loja loja(QStringLiteral("update param set param22='True'"));
    ASSERT_TRUE(executatrafego(QStringLiteral("create exception e_semfila 'fila recusada'")));
    ASSERT_TRUE(executatrafego(QStringLiteral(
        "create trigger t_semfila for envrec before insert as begin if (new.comandos "
        "containing 'delete from orcamento') then exception e_semfila; end")));
    InicioTeste inicio;
    int numven = 0;
    emissao(loja, numven);
    ocioso(loja, {});
    auto tela = abretela();
    pagaemdinheiro(*tela);
    if (HasFatalFailure()) return;
    tela->numerodoorcamentocarregado = 12;
    tela->memoorcamentoscarregados = {QStringLiteral("12"), QStringLiteral("30")};

    tela->fechatela();

    const QStringList textos = loja.caixa.textos();
    for (const char *n : {"12", "30"})
        EXPECT_TRUE(textos.contains("Erro ao apagar orçamento/Ficha nº " + QLatin1String(n)))
            << n << " " << s(textos.join(" / "));
    EXPECT_EQ(valor("select fechoupdv from flags"), "SIM");
}

TEST(Fechamento, EscOnTheIdleScreenEndsTheSaleLoopOnlyWhenConfirmed)
{
    for (const bool sai : {false, true}) {
        SCOPED_TRACE(sai);
        Loja loja;
        InicioTeste inicio;
        int numven = 0;
        emissao(loja, numven);
        ocioso(loja, {}, Qt::Key_Escape);
        loja.caixa.roteiro.responde(sai);
        auto tela = abretela();
        pagaemdinheiro(*tela);
        if (HasFatalFailure()) return;

        tela->fechatela();

        EXPECT_EQ(s(tela->acompanha), "SAIUPDV2");
        EXPECT_EQ(loja.caixa.textos(), QStringList{QStringLiteral("Confirma a Saída ? ")});
        EXPECT_EQ(inicio.fechartudopdv, sai ? 1 : 0);
        EXPECT_EQ(valor("select fechoupdv from flags"), "SIM");
        EXPECT_FALSE(QFile::exists(loja.caixa.inst.arquivo("pdv2.tmp")));
    }
}

} // namespace
