// Throwing the open sale away on the sale screen (F11): the sale goes with an audit line per item,
// its work rows gone and the till free; who may do it; and a PIX or a card it took, given back
// first.
#include "apoiovenda.h"
#include "core/paths.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/u_valida.h"
#include "payments/dpos.h"
#include "payments/upix.h"
#include "testsupport/perifericostef.h"
#include "testsupport/senhavalida.h"
#include "testsupport/servidorhttp.h"
#include "tillfunctions/u_relv18.h"
#include <QComboBox>

using namespace apoiovenda;

namespace {

TEST(CancelaVenda, F11ByAManagerAuditsEveryItemEmptiesPdvAndFreesTheTill)
{
    Loja loja;
    loja.caixa.vendedor(2);
    const int saidas = linhas(QStringLiteral("select * from saidas"));
    const int auditoria = linhas(QStringLiteral("select * from auditoria"));
    auto tela = abretela();
    passa(*tela, "1");
    passa(*tela, "7890000010023");
    passa(*tela, "1");
    const int numero = tela->tnumero;
    ASSERT_EQ(linhas("select * from pdv where numero=" + QString::number(numero)), 3);
    ASSERT_EQ(valor("select fechoupdv from flags"), "NAO");

    tecla(tela->tcodigo, Qt::Key_F11);

    EXPECT_EQ(linhas("select * from pdv where numero=" + QString::number(numero)), 0);
    EXPECT_EQ(valor("select fechoupdv from flags"), "SIM");
    EXPECT_EQ(linhas(QStringLiteral("select * from saidas")), saidas);
    EXPECT_EQ(linhas(QStringLiteral("select * from auditoria")), auditoria + 3);
    Dataset d(&geral->conexao);
    d.open(QStringLiteral("select historico from auditoria where historico like "
                          "'USUÁRIO: G - Apagou item%' order by codigo"));
    QStringList historicos;
    for (d.first(); !d.eof(); d.next())
        historicos << d.field(0).asString();
    ASSERT_EQ(historicos.size(), 3);
    EXPECT_TRUE(historicos[0].startsWith("USUÁRIO: G - Apagou item(ns) (Ctrl Del) no frente de "
                                         "caixa Nr item: 1 codigo: 1 - CAFE TORRADO 500G "
                                         " quant: 1,00 valor: 18,90 nr.cupom: "))
        << historicos[0].toStdString();
    EXPECT_TRUE(historicos[1].contains(" Nr item: 2 codigo: 7890000010023"))
        << historicos[1].toStdString();
    EXPECT_TRUE(historicos[2].contains(" Nr item: 3 ")) << historicos[2].toStdString();
    EXPECT_TRUE(tela->cancelouavendatoda);
    EXPECT_EQ(s(tela->acompanha), "FECHARTUDO");
    EXPECT_FALSE(tela->isVisible());
}

TEST(CancelaVenda, AnEmptySaleIsNotCancelled)
{
    Loja loja;
    auto tela = abretela();
    tecla(tela->tcodigo, Qt::Key_F11);
    EXPECT_EQ(loja.caixa.textos(),
              QStringList{"Venda não pode ser cancelada porque não existem ítens"});
    EXPECT_TRUE(loja.caixa.mostrados.empty());
    EXPECT_FALSE(tela->cancelouavendatoda);
    EXPECT_TRUE(tela->isVisible());
}

TEST(CancelaVenda, TheSellersRightDecidesAndARefusalLeavesTheSaleOpen)
{
    const QString naovalidada = QStringLiteral(
        "Operação não validada.\r Causas prováveis: Esta operação é valida somente para usuários "
        "com títulos de Gerentes ou executivos, \rA Senha pode estar inválida ou a operação de "
        "validação foi cancelada");
    struct Caso
    {
        int vendedor;
        const char *permitef11;
        bool cancela;
        QString mensagem;
    };
    for (const Caso &c :
         {Caso{2, "NAO", false, QStringLiteral("Você não possui permissão para cancelar venda")},
          Caso{1, "", false, naovalidada}, Caso{1, "SIM", true, {}}, Caso{999, "", false, {}}}) {
        SCOPED_TRACE(std::to_string(c.vendedor) + " " + c.permitef11);
        Loja loja(
            QStringLiteral("update vendedor set permitef11='%1'").arg(QLatin1String(c.permitef11)));
        loja.caixa.vendedor(c.vendedor);
        auto tela = abretela();
        passa(*tela, "1");
        tecla(tela->tcodigo, Qt::Key_F11);
        EXPECT_EQ(tela->cancelouavendatoda, c.cancela);
        EXPECT_EQ(linhas(QStringLiteral("select * from pdv")), c.cancela ? 0 : 1);
        EXPECT_EQ(valor("select fechoupdv from flags"), c.cancela ? "SIM" : "NAO");
        EXPECT_EQ(loja.caixa.textos(),
                  c.mensagem.isEmpty() ? QStringList{} : QStringList{c.mensagem});
    }
}

TEST(CancelaVenda, AHalfRecordedSaleAndALoadedPreSaleAreReleasedToo)
{
    Loja loja(QStringLiteral("insert into fecorca(numero,carregadonopdv) values(7,'SIM')"));
    loja.caixa.vendedor(2);
    auto tela = abretela();
    passa(*tela, "1");
    EXPECT_TRUE(gravabanco(QStringLiteral("update flags set numerovenda='500'")));
    tela->numerodoorcamentocarregado = 7;
    tecla(tela->tcodigo, Qt::Key_F11);
    EXPECT_TRUE(tela->cancelouavendatoda);
    EXPECT_EQ(linhas(QStringLiteral("select * from pdv")), 0);
    EXPECT_EQ(valor("select fechoupdv from flags"), "SIM");
    EXPECT_EQ(valor("select carregadonopdv from fecorca where numero=7"), "");
    EXPECT_TRUE(loja.caixa.textos().isEmpty());
}

} // namespace

// A store with the provider's PIX method 6, its sales closing without a fiscal form, and the
// internet the PIX form checks first answering on loopback.
struct LojaPix
{
    explicit LojaPix(const QString &ajustes = {})
        : loja(apoio::fixture("pagamento.sql") +
               ";\ninsert into formas(codigo,tipo,formanfe,psppix,clientid) "
               "values(6,'PIX SICOOB','17-PAGTO (PIX)','Sicoob','cli-1')" +
               (ajustes.isEmpty() ? QString() : ";\n" + ajustes))
    {
        for (const char *f : {"Tfgeranfce", "Tfpdvsat", "Tfpdv2"})
            loja.caixa.respostas[f] = [](QDialog &) { return 0; };
        internet.responde("GET", "/", 200, "ok", "text/plain");
        loja.caixa.inst.escreve("servicos.ini",
                                "[SERVICOS]\r\ntesteinternet=" + internet.url("/") + "\r\n");
    }

    // The PIX form answered as the provider would: each charge received as `id`, each refund
    // made; the charges given back are listed in `estornos`.
    void aceitapix(const QString &id = QStringLiteral("TX9"))
    {
        loja.caixa.respostas["Tfpix"] = [this, id](QDialog &d) {
            auto &p = static_cast<Tfpix &>(d);
            if (p.ativaestorno) estornos << p.tidpix;
            p.resposta.idpix = id;
            p.resposta.concluido = true;
            return 1;
        };
    }

    Loja loja;
    ServidorHttp internet;
    QStringList estornos;
};

// Cancelling (F11) a sale paid in part by PIX: the PIX goes back before the sale goes. When the
// manager will not give it back, the provider cannot, or its payment line cannot be read, the sale
// stays open as it was, its PIX line the record that the customer paid, and F11 again (the
// key the box names) gives it back and cancels the sale.
TEST(CancelaVenda, APixNotGivenBackKeepsTheSaleOpenAndF11TriesAgain)
{
    const QString aviso = QStringLiteral(
        "Existe uma transação de pix a ser extornada que precisa da liberação do gerente");
    const QString pergunta =
        QStringLiteral("Validação efetuada! Deseja extornar a transação pix? ");
    const QString devolucao = QStringLiteral(
        "Transação PIX será estornada devido a reinicialização do sistema,\r valor do pix: 10,00");
    enum class Falha { Gerente, Provedor, Leitura };
    struct Caso
    {
        const char *descricao;
        Falha falha;
        QStringList textos;
    };
    const Caso casos[] = {
        {"the manager refuses",
         Falha::Gerente,
         {aviso, "Somente usuário executivo ou gerente pode cancelar uma transação pix"}},
        {"the provider does not give it back",
         Falha::Provedor,
         {aviso, pergunta, devolucao,
          "O PIX recebido não foi estornado! Tecle F11 para tentar de novo."}},
        {"the payment lines cannot be read", Falha::Leitura, {"Erro ao verificar PIX: "}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.descricao);
        LojaPix pix;
        Loja &loja = pix.loja;
        Tfbalcora inicio;
        // the payment's form receives TX9; the refund's gives it back unless the provider fails
        bool devolve = c.falha != Falha::Provedor;
        QStringList estornos;
        loja.caixa.respostas["Tfpix"] = [&](QDialog &d) {
            auto &p = static_cast<Tfpix &>(d);
            if (p.ativaestorno) estornos << p.tidpix;
            p.resposta.idpix = QStringLiteral("TX9");
            p.resposta.concluido = !p.ativaestorno || devolve;
            return 1;
        };
        // the manager's password for F11, then for the PIX, refused the first time
        int senhas = 0;
        bool recusa = c.falha == Falha::Gerente;
        loja.caixa.respostas["Tfvalida"] = [&](QDialog &d) {
            return recusa && ++senhas == 2 ? senhavalida::esc(d) : senhavalida::certa(d, 2);
        };
        auto tela = venda("18.90");
        paga(*tela, "6");
        paga(*tela, "10");
        ASSERT_EQ(valor("select idpix||' '||statuspix from formaspdv"), "TX9 PIX RECEBIDO");
        if (c.falha == Falha::Provedor) loja.caixa.roteiro.responde(true);
        if (c.falha == Falha::Leitura) {
            ASSERT_TRUE(gravabanco(
                QStringLiteral("alter table formaspdv alter column statuspix to statuspixlido")));
        }
        tecla(tela->tcodigopagamento, Qt::Key_F11);

        const QStringList textos = loja.caixa.textos();
        ASSERT_EQ(textos.size(), c.textos.size()) << s(textos.join(u'|'));
        for (qsizetype i = 0; i < textos.size(); ++i)
            EXPECT_TRUE(textos[i].startsWith(c.textos[i])) << s(textos[i]);
        if (c.falha == Falha::Leitura) {
            ASSERT_TRUE(gravabanco(
                QStringLiteral("alter table formaspdv alter column statuspixlido to statuspix")));
        }
        EXPECT_EQ(valor("select idpix||' '||statuspix from formaspdv"), "TX9 PIX RECEBIDO");
        EXPECT_EQ(linhas(QStringLiteral("select * from pdv")), 1);
        EXPECT_EQ(valor("select fechoupdv from flags"), "NAO");
        EXPECT_FALSE(tela->cancelouavendatoda);
        EXPECT_TRUE(tela->isVisible());
        EXPECT_EQ(s(tela->acompanha), "PAGAR");
        EXPECT_EQ(tela->totalpago, m("10"));

        // again, the manager and the provider willing
        devolve = true;
        recusa = false;
        loja.caixa.roteiro.responde(true);
        tecla(tela->tcodigopagamento, Qt::Key_F11);
        EXPECT_EQ(estornos,
                  c.falha == Falha::Provedor ? QStringList({"TX9", "TX9"}) : QStringList{"TX9"});
        EXPECT_TRUE(tela->cancelouavendatoda);
        EXPECT_EQ(linhas(QStringLiteral("select * from formaspdv")), 0);
        EXPECT_EQ(linhas(QStringLiteral("select * from pdv")), 0);
        EXPECT_EQ(valor("select fechoupdv from flags"), "SIM");
        EXPECT_FALSE(tela->isVisible());
    }
}

// Cancelling (F11) a sale paid 10,00 by PIX, and the manager will not give the PIX back: the sale
// goes without it, and the store's keeping it is recorded: the charge's row marked kept (written
// when the charge has none) with its amount and identifier, an audit line naming them and the
// manager, and the operator told; the day's cash closing lists it. The record is written with
// the removal of the sale: when either cannot be written the sale stays open with its PIX line,
// and nothing is thrown away.
TEST(CancelaVenda, APixTheManagerKeepsIsRecordedAndTold)
{
    const QString aviso = QStringLiteral(
        "O PIX não foi estornado e ficou com a loja: valor R$ 10,00, identificação TX9. Ele fica "
        "registrado na auditoria e no fechamento do caixa.");
    enum class Cobranca { Registrada, Ausente, Recusada };
    for (const Cobranca c : {Cobranca::Registrada, Cobranca::Ausente, Cobranca::Recusada}) {
        SCOPED_TRACE(int(c));
        LojaPix pix;
        Loja &loja = pix.loja;
        Tfbalcora inicio;
        int devolucoes = 0;
        loja.caixa.respostas["Tfpix"] = [&](QDialog &d) {
            devolucoes += static_cast<Tfpix &>(d).ativaestorno;
            static_cast<Tfpix &>(d).resposta.idpix = QStringLiteral("TX9");
            static_cast<Tfpix &>(d).resposta.concluido = true;
            return 1;
        };
        loja.caixa.vendedor(2);
        auto tela = venda("18.90");
        paga(*tela, "6");
        paga(*tela, "10");
        ASSERT_EQ(valor("select idpix||' '||statuspix from formaspdv"), "TX9 PIX RECEBIDO");
        if (c == Cobranca::Registrada) {
            // the charge made the day before: the sale stayed open over midnight
            ASSERT_TRUE(gravabanco("insert into tipovorc(numero,codtipo,nometipo,data,valorpago,"
                                   "idpix,statuspix) values(" +
                                   QString::number(tela->tnumero) + ",6,'PIX SICOOB'," +
                                   quoted(datasql(QDate::currentDate().addDays(-1))) +
                                   ",10,'TX9','PIX RECEBIDO')"));
        }
        if (c == Cobranca::Recusada) {
            ASSERT_TRUE(gravabanco(QStringLiteral("create exception e_fixo 'fixo'")));
            ASSERT_TRUE(gravabanco(QStringLiteral("create trigger t_formasfixo for formaspdv "
                                                  "before delete as begin exception e_fixo; end")));
        }
        const int auditoria = linhas(QStringLiteral("select * from auditoria"));
        loja.caixa.roteiro.responde(false); // the PIX is not given back

        tecla(tela->tcodigopagamento, Qt::Key_F11);

        EXPECT_EQ(devolucoes, 0);
        const QStringList textos = loja.caixa.textos();
        ASSERT_FALSE(textos.isEmpty());
        if (c == Cobranca::Recusada) {
            EXPECT_TRUE(textos.back().startsWith("Erro ao cancelar a venda: ")) << s(textos.back());
            EXPECT_EQ(valor("select idpix||' '||statuspix from formaspdv"), "TX9 PIX RECEBIDO");
            EXPECT_EQ(linhas(QStringLiteral("select * from tipovorc")), 0);
            EXPECT_EQ(linhas(QStringLiteral("select * from auditoria")), auditoria);
            EXPECT_FALSE(tela->cancelouavendatoda);
            EXPECT_EQ(tela->totalpago, m("10"));
            EXPECT_EQ(linhas(QStringLiteral("select * from pdv")), 1);
            continue;
        }
        EXPECT_EQ(textos.back(), aviso);
        EXPECT_EQ(valor("select numero||' '||codtipo||' '||nometipo||' '||cast(valorpago*100 as "
                        "integer)||' '||statuspix from tipovorc where idpix='TX9'"),
                  std::to_string(tela->tnumero) + " 6 PIX SICOOB 1000 PIX MANTIDO");
        EXPECT_EQ(linhas(QStringLiteral("select * from tipovorc")), 1);
        EXPECT_EQ(valor("select count(*) from auditoria where historico like '%PIX MANTIDO PELA "
                        "LOJA SEM ESTORNO - valor: 10,00 id: TX9 venda nº " +
                        QString::number(tela->tnumero) + " autorizado por: GERENTE DEMONST%'"),
                  "1");
        EXPECT_EQ(linhas(QStringLiteral("select * from auditoria")), auditoria + 2);
        EXPECT_EQ(linhas(QStringLiteral("select * from formaspdv")), 0);
        EXPECT_TRUE(tela->cancelouavendatoda);
        EXPECT_EQ(valor("select fechoupdv from flags"), "SIM");
        // the closing of the day it was kept lists it apart: no sale was recorded, so nothing
        // was sold
        loja.caixa.respostas["relatorio::PreviaRelatorio"] = [](QDialog &) { return 1; };
        Trelv18 fechamento;
        fechamento.tiporelatorio->setCurrentIndex(1);
        fechamento.imprimeClick();
        QFile arquivo(caminho(QStringLiteral("\\duvela\\fecaixa.txt")));
        ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
        const QStringList texto = QString::fromLatin1(arquivo.readAll()).split("\r\n");
        for (const char *l : {"      (=)      Total vendido:       0,00",
                              "PIX mantidos pela loja: 1          10,00"})
            EXPECT_TRUE(texto.contains(QString::fromLatin1(l))) << l << "\n"
                                                                << texto.join('\n').toStdString();
        EXPECT_EQ(loja.caixa.textos().size(), textos.size()) << s(loja.caixa.textos().join('|'));
    }
}

// Cancelling (F11) a sale of 18,90 paid 5,00 by the PIX method 6 and 5,00 by a safe2pay PIX method
// whose fiscal code is not PIX's, the manager keeping both: each PIX leaves the sale with its
// record (the charge kept, its audit line, the operator told). The record goes with the removal of
// the sale: while the items' removal is refused there is none, the PIX lines stay the sale's and
// it stays open; F11 again, the removal let through, records each PIX once. No refund is asked for
// the safe2pay one: paid alone, or left once the other was given back, it is recorded all the
// same, in the name of the manager who let the sale go.
TEST(CancelaVenda, EveryPixTheManagerKeepsIsRecordedWithTheSalesRemovalAndOnlyWithIt)
{
    const QString mantido = QStringLiteral("O PIX não foi estornado e ficou com a loja: ");
    struct Caso
    {
        const char *descricao;
        QStringList pagamentos; // method, amount, ...
        bool recusada;          // the items' removal refused at the first F11
        int resposta;           // to the refund question: -1 none asked, 0 kept, 1 given back
        QStringList mantidos;   // the PIX recorded kept: identifier and method
    };
    const Caso casos[] = {
        {"both kept, the removal goes",
         {"6", "5", "11", "5"},
         false,
         0,
         {"TXA PIX SICOOB", "TXB PIX SAFE2PAY"}},
        {"both kept, the items' removal refused first",
         {"6", "5", "11", "5"},
         true,
         0,
         {"TXA PIX SICOOB", "TXB PIX SAFE2PAY"}},
        {"only the safe2pay one, no question", {"11", "5"}, false, -1, {"TXA PIX SAFE2PAY"}},
        {"only the safe2pay one, the items' removal refused first",
         {"11", "5"},
         true,
         -1,
         {"TXA PIX SAFE2PAY"}},
        {"the PIX method's given back, the safe2pay one left",
         {"6", "5", "11", "5"},
         false,
         1,
         {"TXB PIX SAFE2PAY"}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.descricao);
        LojaPix pix(QStringLiteral("insert into formas(codigo,tipo,formanfe,psppix,clientid) "
                                   "values(11,'PIX SAFE2PAY','','safe2pay','cli-2')"));
        Loja &loja = pix.loja;
        Tfbalcora inicio;
        QStringList recebidos{"TXA", "TXB"};
        int devolucoes = 0;
        loja.caixa.respostas["Tfpix"] = [&](QDialog &d) {
            auto &p = static_cast<Tfpix &>(d);
            devolucoes += p.ativaestorno;
            if (!p.ativaestorno) p.resposta.idpix = recebidos.takeFirst();
            p.resposta.concluido = true;
            return 1;
        };
        // the manager's password, accepted as the password form accepts it: its name is who
        // authorised
        loja.caixa.respostas["Tfvalida"] = [](QDialog &d) { return senhavalida::certa(d, 2); };
        auto tela = venda("18.90");
        for (const QString &texto : c.pagamentos)
            paga(*tela, texto);
        const int pagos = int(c.pagamentos.size() / 2);
        ASSERT_EQ(linhas(QStringLiteral("select * from formaspdv where statuspix='PIX RECEBIDO'")),
                  pagos);
        const int auditoria = linhas(QStringLiteral("select * from auditoria"));
        if (c.recusada) {
            ASSERT_TRUE(gravabanco(QStringLiteral("create exception e_fixo 'fixo'")));
            ASSERT_TRUE(gravabanco(QStringLiteral(
                "create trigger t_pdvfixo for pdv before delete as begin exception e_fixo; end")));
            if (c.resposta >= 0) loja.caixa.roteiro.responde(c.resposta == 1);
            tecla(tela->tcodigopagamento, Qt::Key_F11);
            const QStringList textos = loja.caixa.textos();
            ASSERT_FALSE(textos.isEmpty());
            EXPECT_TRUE(textos.back().startsWith("Erro ao cancelar a venda: ")) << s(textos.back());
            for (const QString &t : textos)
                EXPECT_FALSE(t.startsWith(mantido)) << s(t);
            EXPECT_EQ(linhas(QStringLiteral("select * from formaspdv where statuspix='PIX "
                                            "RECEBIDO'")),
                      pagos);
            EXPECT_EQ(linhas(QStringLiteral("select * from tipovorc")), 0);
            EXPECT_EQ(linhas(QStringLiteral("select * from auditoria")), auditoria);
            EXPECT_EQ(linhas(QStringLiteral("select * from pdv")), 1);
            EXPECT_EQ(valor("select fechoupdv from flags"), "NAO");
            EXPECT_FALSE(tela->cancelouavendatoda);
            EXPECT_EQ(tela->totalpago, m(pagos == 2 ? "10" : "5"));
            ASSERT_TRUE(gravabanco(QStringLiteral("drop trigger t_pdvfixo")));
        }
        const qsizetype vistos = loja.caixa.textos().size();
        if (c.resposta >= 0) loja.caixa.roteiro.responde(c.resposta == 1);
        tecla(tela->tcodigopagamento, Qt::Key_F11);

        EXPECT_EQ(devolucoes, c.resposta == 1 ? 1 : 0);
        const QStringList textos = loja.caixa.textos().mid(vistos);
        for (const QString &pixmantido : c.mantidos) {
            const QString id = pixmantido.section(u' ', 0, 0);
            EXPECT_EQ(textos.count(mantido + "valor R$ 5,00, identificação " + id +
                                   ". Ele fica registrado na auditoria e no fechamento do caixa."),
                      1)
                << s(id) << " " << s(textos.join(u'|'));
            EXPECT_EQ(valor("select numero||' '||nometipo||' '||cast(valorpago*100 as integer)||"
                            "' '||statuspix from tipovorc where idpix=" +
                            quoted(id)),
                      s(QString::number(tela->tnumero) + " " + pixmantido.section(u' ', 1) +
                        " 500 PIX MANTIDO"))
                << s(id);
            EXPECT_EQ(
                valor("select count(*) from auditoria where historico like '%PIX MANTIDO PELA "
                      "LOJA SEM ESTORNO - valor: 5,00 id: " +
                      id + " venda nº " + QString::number(tela->tnumero) +
                      " autorizado por: GERENTE DEMONST%'"),
                "1")
                << s(id);
        }
        EXPECT_EQ(linhas(QStringLiteral("select * from tipovorc where statuspix='PIX MANTIDO'")),
                  c.mantidos.size());
        EXPECT_EQ(linhas(QStringLiteral("select * from auditoria")),
                  auditoria + 1 + c.mantidos.size());
        EXPECT_EQ(linhas(QStringLiteral("select * from formaspdv")), 0);
        EXPECT_EQ(linhas(QStringLiteral("select * from pdv")), 0);
        EXPECT_TRUE(tela->cancelouavendatoda);
        EXPECT_EQ(valor("select fechoupdv from flags"), "SIM");
    }
}

// A sale of 18,90 paid 10,00 by PIX thrown away (F11), the PIX given back but its line's removal
// refused, as the items' removal is: the line would still pay the sale, so the cancellation stops
// there and says so, and 8,90 in cash does not close the sale. Once the line can go, the rest is
// taken in full and the sale is recorded as paid in cash.
TEST(CancelaVenda, APixGivenBackWhoseLineCannotGoNeverPaysTheSale)
{
    LojaPix pix;
    Loja &loja = pix.loja;
    Tfbalcora inicio;
    const QStringList &estornos = pix.estornos;
    pix.aceitapix();
    loja.caixa.vendedor(2);
    auto tela = venda("18.90");
    paga(*tela, "6");
    paga(*tela, "10");
    ASSERT_EQ(valor("select idpix||' '||statuspix from formaspdv"), "TX9 PIX RECEBIDO");
    ASSERT_TRUE(gravabanco(QStringLiteral("create exception e_fixo 'fixo'")));
    for (const char *tabela : {"formaspdv", "pdv"})
        ASSERT_TRUE(gravabanco("create trigger t_" + QString::fromLatin1(tabela) + "fixo for " +
                               QString::fromLatin1(tabela) +
                               " before delete as begin exception e_fixo; end"));
    loja.caixa.roteiro.responde(true); // give the PIX back

    tecla(tela->tcodigopagamento, Qt::Key_F11);

    EXPECT_EQ(estornos, QStringList{"TX9"});
    QStringList textos = loja.caixa.textos();
    ASSERT_FALSE(textos.isEmpty());
    EXPECT_TRUE(textos.back().startsWith(
        "O PIX TX9 foi estornado, mas o seu pagamento não pôde ser apagado da venda: "))
        << s(textos.join(u'|'));
    EXPECT_EQ(linhas(QStringLiteral("select * from pdv")), 1);
    EXPECT_EQ(valor("select fechoupdv from flags"), "NAO");
    EXPECT_FALSE(tela->cancelouavendatoda);
    EXPECT_EQ(s(tela->acompanha), "PAGAR");

    const qsizetype vistos = textos.size();
    paga(*tela, "1");
    paga(*tela, "8,90");
    EXPECT_TRUE(tela->isVisible());
    EXPECT_EQ(valor("select count(*) from tipovend"), "0");
    textos = loja.caixa.textos().mid(vistos);
    ASSERT_FALSE(textos.isEmpty());
    EXPECT_TRUE(
        textos.back().startsWith("Erro ao cancelar os pagamentos registrados, tente novamente: "))
        << s(textos.join(u'|'));

    for (const char *tabela : {"formaspdv", "pdv"})
        ASSERT_TRUE(gravabanco("drop trigger t_" + QString::fromLatin1(tabela) + "fixo"));
    // the next amount typed finds the line gone, and the payments drawn again
    paga(*tela, "1");
    EXPECT_EQ(valor("select list(forma||' '||cast(valor*100 as integer)) from formaspdv"), "1 890");
    paga(*tela, "1");
    paga(*tela, "10");
    EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
    EXPECT_EQ(valor("select list(codtipo||' '||cast(valorpago*100 as integer)) from (select "
                    "codtipo,sum(valorpago) as valorpago from tipovend group by codtipo)"),
              "1 1890");
    EXPECT_EQ(estornos, QStringList{"TX9"});
}

// The sale thrown away again after a PIX was given back but its line could not go, nor, the second
// way, its charge's mark as given back: the next F11 writes them first and asks nothing about a PIX
// that went back already. The money is no longer the store's, so no record says it was kept: the
// charge stays given back, and the sale goes without its line.
TEST(CancelaVenda, APixAlreadyGivenBackIsNeverRecordedAsKept)
{
    for (const bool marcarecusada : {false, true}) {
        SCOPED_TRACE(marcarecusada ? "the charge's mark refused too" : "only the line refused");
        LojaPix pix;
        Loja &loja = pix.loja;
        Tfbalcora inicio;
        loja.caixa.respostas["Tfpix"] = [&](QDialog &d) {
            // as the form does: the charge's row marked once the provider gave the money back
            if (static_cast<Tfpix &>(d).ativaestorno) {
                EXPECT_NE(gravabanco(QStringLiteral(
                              "update tipovorc set statuspix='PIX DEVOLVIDO' where idpix='TX9'")),
                          marcarecusada);
            }
            static_cast<Tfpix &>(d).resposta.idpix = QStringLiteral("TX9");
            static_cast<Tfpix &>(d).resposta.concluido = true;
            return 1;
        };
        loja.caixa.vendedor(2);
        auto tela = venda("18.90");
        paga(*tela, "6");
        paga(*tela, "10");
        ASSERT_TRUE(gravabanco("insert into tipovorc(numero,codtipo,nometipo,data,valorpago,"
                               "idpix,statuspix) values(" +
                               QString::number(tela->tnumero) + ",6,'PIX SICOOB'," +
                               quoted(datasql(QDate::currentDate())) +
                               ",10,'TX9','PIX RECEBIDO')"));
        ASSERT_TRUE(gravabanco(QStringLiteral("create exception e_fixo 'fixo'")));
        ASSERT_TRUE(gravabanco(QStringLiteral("create trigger t_formasfixo for formaspdv before "
                                              "delete as begin exception e_fixo; end")));
        if (marcarecusada) {
            ASSERT_TRUE(gravabanco(QStringLiteral("create trigger t_tipovorcfixo for tipovorc "
                                                  "before update as begin exception e_fixo; end")));
        }
        loja.caixa.roteiro.responde(true); // give the PIX back
        tecla(tela->tcodigopagamento, Qt::Key_F11);
        EXPECT_EQ(valor("select statuspix from tipovorc where idpix='TX9'"),
                  marcarecusada ? "PIX RECEBIDO" : "PIX DEVOLVIDO");
        ASSERT_EQ(valor("select idpix||' '||statuspix from formaspdv"), "TX9 PIX RECEBIDO");
        ASSERT_TRUE(gravabanco(QStringLiteral("drop trigger t_formasfixo")));
        if (marcarecusada) {
            ASSERT_TRUE(gravabanco(QStringLiteral("drop trigger t_tipovorcfixo")));
        }
        const int auditoria = linhas(QStringLiteral("select * from auditoria"));
        const qsizetype vistos = loja.caixa.textos().size();

        tecla(tela->tcodigopagamento, Qt::Key_F11);

        EXPECT_EQ(valor("select list(statuspix) from tipovorc"), "PIX DEVOLVIDO");
        EXPECT_EQ(valor("select count(*) from auditoria where historico like '%PIX MANTIDO%'"),
                  "0");
        EXPECT_EQ(linhas(QStringLiteral("select * from auditoria")), auditoria + 1); // the item's
        for (const QString &t : loja.caixa.textos().mid(vistos))
            EXPECT_FALSE(t.startsWith("O PIX não foi estornado e ficou com a loja: ")) << s(t);
        EXPECT_EQ(linhas(QStringLiteral("select * from formaspdv")), 0);
        EXPECT_TRUE(tela->cancelouavendatoda);
        EXPECT_EQ(valor("select fechoupdv from flags"), "SIM");
    }
}

// A sale paid 10,00 by PIX thrown away, the PIX kept by a manager whose register has no name: the
// PIX is recorded kept as it is for any manager, with the sale's removal, the manager named by
// code.
TEST(CancelaVenda, APixKeptByAManagerWithoutANameIsRecordedToo)
{
    LojaPix pix(QStringLiteral("update vendedor set nome=null where codigo=2"));
    Loja &loja = pix.loja;
    Tfbalcora inicio;
    pix.aceitapix();
    loja.caixa.vendedor(2);
    auto tela = venda("18.90");
    paga(*tela, "6");
    paga(*tela, "10");
    ASSERT_EQ(valor("select idpix||' '||statuspix from formaspdv"), "TX9 PIX RECEBIDO");
    loja.caixa.roteiro.responde(false); // the PIX is not given back

    tecla(tela->tcodigopagamento, Qt::Key_F11);

    EXPECT_TRUE(tela->cancelouavendatoda);
    EXPECT_EQ(valor("select list(statuspix) from tipovorc where idpix='TX9'"), "PIX MANTIDO");
    EXPECT_EQ(valor("select count(*) from auditoria where historico like '%PIX MANTIDO PELA LOJA "
                    "SEM ESTORNO - valor: 10,00 id: TX9 venda nº " +
                    QString::number(tela->tnumero) + " autorizado por: 2'"),
              "1");
    EXPECT_EQ(linhas(QStringLiteral("select * from formaspdv")), 0);
    EXPECT_EQ(loja.caixa.textos().back(),
              "O PIX não foi estornado e ficou com a loja: valor R$ 10,00, identificação TX9. Ele "
              "fica registrado na auditoria e no fechamento do caixa.");
}

// A sale paid by a PIX whose method lacks PIX's fiscal code thrown away (no refund is asked about),
// let go by a password that named nobody: the kept PIX's audit line names the one logged in.
TEST(CancelaVenda, APixKeptWithNobodyNamedAtF11NamesTheOneLoggedIn)
{
    LojaPix pix(QStringLiteral("insert into formas(codigo,tipo,formanfe,psppix,clientid) "
                               "values(11,'PIX SAFE2PAY','','safe2pay','cli-2')"));
    Loja &loja = pix.loja;
    Tfbalcora inicio;
    pix.aceitapix(QStringLiteral("TXN"));
    // the manager's register has no name
    ASSERT_TRUE(gravabanco(QStringLiteral("update vendedor set nome='' where codigo=2")));
    loja.caixa.respostas["Tfvalida"] = [](QDialog &d) { return senhavalida::certa(d, 2); };
    auto tela = venda("18.90");
    paga(*tela, "11");
    paga(*tela, "5");
    ASSERT_FALSE(geral->usuario_plugado.isEmpty());

    tecla(tela->tcodigopagamento, Qt::Key_F11);

    EXPECT_TRUE(tela->cancelouavendatoda);
    EXPECT_EQ(valor("select historico from auditoria where historico like '%PIX MANTIDO%'"),
              s("USUÁRIO: " + geral->usua +
                " - PIX MANTIDO PELA LOJA SEM ESTORNO - valor: 5,00 "
                "id: TXN venda nº " +
                QString::number(tela->tnumero) +
                " autorizado por: " + geral->usuario_plugado.left(15)));
}

// Two PIX taken and F11: the first goes back, the provider keeps the second. The sale stays open
// with the second alone, and the screen counts only it: the rest is taken in full before the
// sale closes, never short by the PIX that went back. Only the payment rows are drawn again:
// the discount F5 asked for is not asked again. Payments that cannot be read then are told,
// and no payment is taken until they are read and drawn again.
TEST(CancelaVenda, APixGivenBackWhileTheSaleStaysOpenIsNoLongerCountedAsPaid)
{
    const QStringList devolucao{
        "Existe uma transação de pix a ser extornada que precisa da liberação do gerente",
        "Validação efetuada! Deseja extornar a transação pix? ",
        "Transação PIX será estornada devido a reinicialização do sistema,\r valor do pix: 5,00",
        "Transação PIX será estornada devido a reinicialização do sistema,\r valor do pix: 5,00",
        "O PIX recebido não foi estornado! Tecle F11 para tentar de novo."};
    const QString leitura = QStringLiteral("Erro ao ler os pagamentos registrados: ");
    for (const bool ilegivel : {false, true}) {
        SCOPED_TRACE(ilegivel ? "the payments cannot be read" : "the payments are read");
        LojaPix pix(QStringLiteral("update param2 set param75='True', param75_1='False'"));
        Loja &loja = pix.loja;
        Tfbalcora inicio;
        int descontos = 0;
        loja.caixa.respostas["Tfpdv3"] = [&](QDialog &) {
            ++descontos;
            return 0;
        };
        // the payments' forms receive TXA and TXB; only TXA is given back, and the payment
        // lines become unreadable while TXB is refused when the case wants it
        QStringList recebidos{"TXA", "TXB"};
        QStringList estornos;
        loja.caixa.respostas["Tfpix"] = [&](QDialog &d) {
            auto &p = static_cast<Tfpix &>(d);
            if (p.ativaestorno) {
                estornos << p.tidpix;
                p.resposta.concluido = p.tidpix == QLatin1String("TXA");
                if (ilegivel && p.tidpix == QLatin1String("TXB")) {
                    EXPECT_TRUE(gravabanco(
                        QStringLiteral("alter table formaspdv alter column tef to teflido")));
                }
            } else {
                p.resposta.idpix = recebidos.takeFirst();
                p.resposta.concluido = true;
            }
            return 1;
        };
        loja.caixa.respostas["Tfvalida"] = [](QDialog &d) { return senhavalida::certa(d, 2); };
        auto tela = venda("18.90");
        ASSERT_EQ(descontos, 1);
        for (const char *texto : {"6", "5", "6", "5"})
            paga(*tela, QString::fromLatin1(texto));
        ASSERT_EQ(valor("select count(*) from formaspdv where statuspix='PIX RECEBIDO'"), "2");
        ASSERT_EQ(tela->totalpago, m("10"));
        const int subtotal = tela->linhapagamentos;
        loja.caixa.roteiro.responde(true);
        tecla(tela->tcodigopagamento, Qt::Key_F11);
        EXPECT_EQ(estornos, QStringList({"TXA", "TXB"}));
        EXPECT_EQ(descontos, 1);
        const QStringList esperados = ilegivel ? devolucao + QStringList{leitura} : devolucao;
        QStringList textos = loja.caixa.textos();
        ASSERT_EQ(textos.size(), esperados.size()) << s(textos.join(u'|'));
        for (qsizetype i = 0; i < textos.size(); ++i)
            EXPECT_TRUE(textos[i].startsWith(esperados[i])) << s(textos[i]);
        EXPECT_FALSE(tela->cancelouavendatoda);
        EXPECT_TRUE(tela->isVisible());
        EXPECT_EQ(s(tela->acompanha), "PAGAR");
        // the subtotal block stays above the payments, which hold the PIX kept alone
        EXPECT_EQ(tela->linhapagamentos, subtotal);
        std::vector<std::string> pagamentos;
        for (int l = 0; l < 60; ++l)
            if (!tela->cupom->celula(2, l).trimmed().isEmpty())
                pagamentos.push_back(linhagrade(*tela, l));
        ASSERT_FALSE(pagamentos.empty());
        EXPECT_EQ(std::count_if(pagamentos.begin(), pagamentos.end(),
                                [](const std::string &l) {
                                    return l.find("SUB-TOTAL") != std::string::npos;
                                }),
                  1);
        EXPECT_EQ(pagamentos.back().find("6 PIX SICOOB") != std::string::npos, !ilegivel)
            << pagamentos.back();
        EXPECT_EQ(std::count_if(pagamentos.begin(), pagamentos.end(),
                                [](const std::string &l) {
                                    return l.find("PIX SICOOB") != std::string::npos;
                                }),
                  ilegivel ? 0 : 1);

        if (ilegivel) {
            // nothing is taken while the payments stay unread; once read, they are drawn again
            // and what was typed against the old count is asked again
            const qsizetype vistos = textos.size();
            for (const char *texto : {"1", "8,90"})
                paga(*tela, QString::fromLatin1(texto));
            textos = loja.caixa.textos().mid(vistos);
            ASSERT_FALSE(textos.isEmpty());
            for (const QString &t : textos)
                EXPECT_TRUE(t.startsWith(leitura)) << s(t);
            EXPECT_EQ(linhas(QStringLiteral("select * from formaspdv")), 1);
            ASSERT_TRUE(
                gravabanco(QStringLiteral("alter table formaspdv alter column teflido to tef")));
            paga(*tela, "1");
            EXPECT_EQ(linhas(QStringLiteral("select * from formaspdv")), 1);
        }
        EXPECT_EQ(valor("select idpix||' '||statuspix from formaspdv"), "TXB PIX RECEBIDO");
        EXPECT_EQ(tela->totalpago, m("5"));

        // the rest in cash: 8,90 leaves 5,00 to pay, 5,00 more closes the sale
        for (const char *texto : {"1", "8,90"})
            paga(*tela, QString::fromLatin1(texto));
        EXPECT_TRUE(tela->isVisible());
        for (const char *texto : {"1", "5"})
            paga(*tela, QString::fromLatin1(texto));
        EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
        EXPECT_EQ(descontos, 1);
        const char *venda = "(select max(numero) from fec_saidas)";
        EXPECT_EQ(
            valor("select sum(valorpago) from tipovend where numero=" + QString::fromLatin1(venda)),
            valor("select totalpagar from fec_saidas where numero=" + QString::fromLatin1(venda)));
    }
}

// The items, their audit lines and the end of the open sale go together: a removal the
// database refuses writes no audit line, says why and leaves the sale open as it was.
TEST(CancelaVenda, ARemovalTheDatabaseRefusesKeepsTheSaleWholeAndSaysSo)
{
    Loja loja;
    loja.caixa.vendedor(2);
    auto tela = abretela();
    passa(*tela, "1");
    passa(*tela, "7890000010023");
    const int auditoria = linhas(QStringLiteral("select * from auditoria"));
    ASSERT_TRUE(gravabanco(QStringLiteral("create exception e_pdvfixo 'pdv fixo'")));
    ASSERT_TRUE(gravabanco(QStringLiteral(
        "create trigger t_pdvfixo for pdv before delete as begin exception e_pdvfixo; end")));
    tecla(tela->tcodigo, Qt::Key_F11);
    ASSERT_EQ(loja.caixa.textos().size(), 1);
    EXPECT_TRUE(loja.caixa.textos()[0].startsWith("Erro ao cancelar a venda: "))
        << s(loja.caixa.textos()[0]);
    EXPECT_EQ(linhas(QStringLiteral("select * from auditoria")), auditoria);
    EXPECT_EQ(linhas(QStringLiteral("select * from pdv")), 2);
    EXPECT_EQ(valor("select fechoupdv from flags"), "NAO");
    EXPECT_FALSE(tela->cancelouavendatoda);
    EXPECT_TRUE(tela->isVisible());

    ASSERT_TRUE(gravabanco(QStringLiteral("drop trigger t_pdvfixo")));
    tecla(tela->tcodigo, Qt::Key_F11);
    EXPECT_EQ(linhas(QStringLiteral("select * from auditoria")), auditoria + 2);
    EXPECT_EQ(linhas(QStringLiteral("select * from pdv")), 0);
    EXPECT_EQ(valor("select fechoupdv from flags"), "SIM");
    EXPECT_TRUE(tela->cancelouavendatoda);
}

// A sale of 18,90 paid 10,00 by PIX or by a card of the dedicated driver thrown away, the PIX given
// back or the card undone as its set ends, and the removal of the items refused by the database:
// the sale stays open, and what went back is paid no more. 8,90 in cash leaves 10,00 to pay;
// the sale closes only when the rest is paid in full, its payments what it costs. When even the
// card's lines cannot go, the screen leaves as after an error, and the next one takes the sale
// back without them.
TEST(CancelaVenda, WhatWentBackBeforeARefusedRemovalIsPaidNoMore)
{
    const QString recusa = QStringLiteral("Erro ao cancelar a venda: ");
    const QStringList devolucao{
        "Existe uma transação de pix a ser extornada que precisa da liberação do gerente",
        "Validação efetuada! Deseja extornar a transação pix? ",
        "Transação PIX será estornada devido a reinicialização do sistema,\r valor do pix: 10,00",
        recusa};
    struct Caso
    {
        const char *descricao;
        const char *forma;
        bool linhasficam; // the card's lines refused too
        QStringList textos;
    };
    const Caso casos[] = {
        {"a PIX given back", "6", false, devolucao},
        {"a dedicated card undone", "9", false, {recusa}},
        {"a dedicated card undone, its lines refused", "9", true, {recusa}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.descricao);
        LojaPix pix(QStringLiteral(
            "insert into formas(codigo,tipo,acrescimo,nparcelas,primeira_parcela,intervalo,"
            "nome_ecf,chamatef,gerenciadortef) values(9,'CARTAO DEDICADO',0,0,0,0,'Dedicado',"
            "'SIM','DESTAXA')"));
        Loja &loja = pix.loja;
        Tfbalcora inicio;
        DriverTeste driver(loja.caixa.inst.pasta());
        driver.roteiro({"CREDITO aprova controle=123456 seq=003"});
        const QStringList &estornos = pix.estornos;
        pix.aceitapix();
        loja.caixa.vendedor(2); // the manager, for F11 and for the PIX
        const bool cartao = QLatin1String(c.forma) == QLatin1String("9");
        auto tela = venda("18.90");
        paga(*tela, QString::fromLatin1(c.forma));
        paga(*tela, "10");
        ASSERT_EQ(tela->totalpago, m("10"));
        ASSERT_EQ(linhas(QStringLiteral("select * from formaspdv")), 1);
        ASSERT_TRUE(gravabanco(QStringLiteral("create exception e_fixo 'fixo'")));
        ASSERT_TRUE(gravabanco(QStringLiteral(
            "create trigger t_pdvfixo for pdv before delete as begin exception e_fixo; end")));
        if (c.linhasficam) {
            ASSERT_TRUE(gravabanco(QStringLiteral("create trigger t_formasfixo for formaspdv "
                                                  "before delete as begin exception e_fixo; end")));
        }
        if (!cartao) loja.caixa.roteiro.responde(true); // give the PIX back

        tecla(tela->tcodigopagamento, Qt::Key_F11);

        const QStringList textos = loja.caixa.textos();
        ASSERT_EQ(textos.size(), c.textos.size()) << s(textos.join(u'|'));
        for (qsizetype i = 0; i < textos.size(); ++i)
            EXPECT_TRUE(textos[i].startsWith(c.textos[i])) << s(textos[i]);
        EXPECT_EQ(estornos, cartao ? QStringList{} : QStringList{"TX9"});
        if (cartao) {
            EXPECT_EQ(driver.estado("123456"), "DESFEITA");
        }
        EXPECT_FALSE(tela->cancelouavendatoda);
        EXPECT_EQ(linhas(QStringLiteral("select * from pdv")), 1);
        EXPECT_EQ(valor("select fechoupdv from flags"), "NAO");
        ASSERT_TRUE(gravabanco(QStringLiteral("drop trigger t_pdvfixo")));
        if (c.linhasficam) {
            EXPECT_TRUE(fechou(*tela, "FECHARERRO"));
            ASSERT_TRUE(gravabanco(QStringLiteral("drop trigger t_formasfixo")));
            // the next screen takes the sale back, and its payments afresh
            tela = abretela();
            EXPECT_EQ(tela->nitem, 1);
            tecla(tela->tcodigo, Qt::Key_F5);
        } else {
            EXPECT_TRUE(tela->isVisible());
            EXPECT_EQ(s(tela->acompanha), "PAGAR");
        }
        EXPECT_EQ(linhas(QStringLiteral("select * from formaspdv")), 0);
        EXPECT_EQ(linhas(QStringLiteral("select * from tef")), 0);
        EXPECT_EQ(tela->totalpago, Money());

        // the rest in cash: 8,90 leaves 10,00 to pay, 10,00 more closes the sale
        for (const char *texto : {"1", "8,90"})
            paga(*tela, QString::fromLatin1(texto));
        EXPECT_TRUE(tela->isVisible());
        EXPECT_EQ(tela->totalpago, m("8,90"));
        for (const char *texto : {"1", "10"})
            paga(*tela, QString::fromLatin1(texto));
        EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
        EXPECT_EQ(valor("select list(distinct codtipo) from tipovend"), "1");
        EXPECT_EQ(valor("select sum(valorpago) from tipovend"),
                  valor("select totalpagar from fec_saidas"));
        EXPECT_EQ(valor("select cast(sum(valorpago)*100 as integer) from tipovend"), "1890");
        // the card undone is never confirmed
        if (cartao) {
            EXPECT_EQ(driver.estado("123456"), "DESFEITA");
        }
        EXPECT_FALSE(existe(QStringLiteral("c:\\duvela\\nftefd.tmp")));
        // the driver of this installation let go with it
        descarregadpos();
    }
}
