// F5: the checks before selling, the refund of an interrupted sale's PIX and the sale loop.
#include "apoio.h"
#include "core/pausa.h"
#include "payments/upix.h"
#include "payments/uprocessatef.h"
#include "platform/ecf/impressorafiscal.h"
#include "testsupport/leituraquefalha.h"
#include "testsupport/perifericostef.h"
#include "testsupport/senhavalida.h"
#include "testsupport/servidorhttp.h"
#include "ubalcora1.h"

#include <QDir>
#include <QLabel>
#include <atomic>
#include <optional>

using namespace apoio;

namespace {

const QString saida = QStringLiteral("Confirma a Saída do módulo PDV ?");

// The sale screen answered: each sale closes at once, the last one leaving selling.
void vendas(Caixa &caixa, int quantas, int &vistas)
{
    caixa.respostas["Tfbalcora1"] = [&caixa, quantas, &vistas](QDialog &d) {
        auto &tela = static_cast<Tfbalcora1 &>(d);
        EXPECT_EQ(fbalcora1, &tela);
        if (++vistas == quantas) {
            caixa.roteiro.responde(true);
            tela.reject();
        }
        return 0;
    };
}

QString primeiro(const QString &sql)
{
    Dataset d(&geral->conexao);
    d.open(sql);
    return d.field(0).asString();
}

int linhas(const QString &sql)
{
    Dataset d(&geral->conexao);
    d.open(sql);
    return d.recordCount();
}

TEST(Vendas, F5AsksTheSellerAndOpensANewSaleScreenForEachSaleUntilTheOperatorLeaves)
{
    Caixa caixa;
    caixa.local("update param2 set param94='TRUE', param94_1=' true'; update param3 set "
                "cordofrentedecaixa=' azul '");
    caixa.vendedor(1);
    int vistas = 0;
    bool tecla94 = false;
    QString tema;
    caixa.respostas["Tfbalcora1"] = [&](QDialog &d) {
        auto &tela = static_cast<Tfbalcora1 &>(d);
        tecla94 = tela.abrevendedortecla;
        tema = tela.corpadrao;
        if (++vistas == 3) {
            caixa.roteiro.responde(true);
            tela.reject();
        }
        return 0;
    };
    auto f = abre();
    entra(*f);
    tecla(*f, Qt::Key_F5);
    EXPECT_EQ(vistas, 3);
    EXPECT_EQ(caixa.mostrou("Tfvalida"), 1);
    EXPECT_TRUE(tecla94);
    EXPECT_EQ(tema, "AZUL");
    EXPECT_EQ(f->codvendedor, 1);
    EXPECT_EQ(f->codoperador, 1);
    EXPECT_EQ(f->nomevendedor, "VENDEDOR DEMONSTRACAO");
    EXPECT_EQ(f->fechartudopdv, 0);
    EXPECT_EQ(fbalcora1, nullptr);
    EXPECT_EQ(f->titulo->text(), "Frente de Caixa NFC-e");
    EXPECT_EQ(caixa.textos(), QStringList{saida});
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(f->fechado());
}

TEST(Vendas, ACancelledSellerPromptOpensNothingAndSaysNothing)
{
    Caixa caixa;
    caixa.respostas["Tfvalida"] = senhavalida::esc;
    auto f = abre();
    entra(*f);
    tecla(*f, Qt::Key_F5);
    EXPECT_EQ(caixa.mostrou("Tfvalida"), 1);
    EXPECT_EQ(caixa.mostrou("Tfbalcora1"), 0);
    EXPECT_TRUE(caixa.textos().isEmpty());
}

TEST(Vendas, WithPARAM170OnlyTheOperatorsOwnFloatOfTodayOpensTheSale)
{
    const QString hoje = QDate::currentDate().toString("yyyy-MM-dd");
    const QString ontem = QDate::currentDate().addDays(-1).toString("yyyy-MM-dd");
    struct Caso
    {
        QString caixa;
        bool abre;
        QString campo = {}; // what the login's user field shows by F5 (G logged in)
    };
    for (const Caso &c :
         {Caso{{}, false}, Caso{"('G','" + hoje + "',0)", false},
          Caso{"('H','" + hoje + "',50)", false}, Caso{"('G','" + ontem + "',50)", false},
          Caso{"('G','" + hoje + "',50)", true},
          // the float is the logged-in user's, whatever the field shows since
          Caso{"('H','" + hoje + "',50)", false, "H"},
          Caso{"('G','" + hoje + "',50)", true, "H"}}) {
        Caixa caixa;
        caixa.local("update param2 set param170='TRUE'");
        if (!c.caixa.isEmpty())
            caixa.local("insert into fcaixa(operador,data,fundodecaixa) values" + c.caixa);
        caixa.vendedor(1);
        int vistas = 0;
        vendas(caixa, 1, vistas);
        auto f = abre();
        entra(*f);
        if (!c.campo.isEmpty()) f->usuario->setText(c.campo);
        tecla(*f, Qt::Key_F5);
        EXPECT_EQ(vistas, c.abre ? 1 : 0) << c.caixa.toStdString() << c.campo.toStdString();
        if (!c.abre) {
            EXPECT_EQ(caixa.textos(),
                      QStringList{"Para iniciar as vendas, Você precisa lançar um fundo de caixa"})
                << c.caixa.toStdString();
        }
    }
}

TEST(Vendas, TheReceivedPixOfAnInterruptedSaleIsGivenBackBeforeSelling)
{
    Caixa caixa;
    caixa.local(fixture("pix.sql"));
    caixa.vendedor(2);
    std::vector<Tfpix *> formularios;
    std::vector<std::tuple<QString, Money, int, QString, bool, bool, QString>> pedidos;
    caixa.respostas["Tfpix"] = [&](QDialog &d) {
        auto &p = static_cast<Tfpix &>(d);
        pedidos.emplace_back(p.tidpix, p.tvalor, p.tnumerovorc, p.tnomepsp, p.safe2pay,
                             p.ativaestorno, p.tnomerecebedor);
        EXPECT_EQ(p.tarquivolog, "c:\\duvela\\logpix.txt");
        EXPECT_EQ(p.tcodtipo, 5);
        EXPECT_EQ(p.tchavepix, "chave@loja.com.br");
        EXPECT_EQ(p.textoarquivocertificado, "-----BEGIN CERT-----");
        p.resposta.concluido = true;
        return 1;
    };
    QStringList gravados;
    defineganchogravacao([&](const QString &sql) { gravados << sql; });
    int vistas = 0;
    vendas(caixa, 1, vistas);
    caixa.roteiro.responde(true); // give the PIX back
    auto f = abre();
    entra(*f);
    tecla(*f, Qt::Key_F5);
    defineganchogravacao({});

    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[0],
              std::make_tuple(QString("TX1"), Money::fromRaw(105000), 12, QString("SAFE2PAY "),
                              true, true, QString("LOJA DEMONSTRACAO LTDA")));
    EXPECT_EQ(std::get<0>(pedidos[1]), "TX2");
    EXPECT_EQ(caixa.textos(),
              QStringList({"Existe uma transação de pix a ser extornada que precisa da liberação "
                           "do gerente",
                           "Validação efetuada! Deseja extornar a transação pix? ",
                           "Transação PIX será estornada devido a reinicialização do sistema,\r "
                           "valor do pix: 10,50",
                           "Transação PIX será estornada devido a reinicialização do sistema,\r "
                           "valor do pix: 1.234,56",
                           "O PIX não foi estornado e ficou com a loja: valor R$ 3,00, "
                           "identificação TX4. Ele fica registrado na auditoria e no fechamento "
                           "do caixa.",
                           saida}));
    // Each refunded line left the sale; the one no refund is asked for (its method is not PIX's)
    // stayed with the store, recorded; then the sale opened.
    EXPECT_TRUE(
        gravados.contains("delete from formaspdv where statuspix='PIX RECEBIDO' and idpix='TX1'"));
    EXPECT_TRUE(
        gravados.contains("delete from formaspdv where statuspix='PIX RECEBIDO' and idpix='TX2'"));
    EXPECT_EQ(primeiro("select list(idpix||' '||codtipo||' '||cast(valorpago*100 as integer)||' '||"
                       "statuspix) from tipovorc"),
              "TX4 6 300 PIX MANTIDO");
    EXPECT_EQ(primeiro("select count(*) from auditoria where historico like '%PIX MANTIDO PELA "
                       "LOJA SEM ESTORNO - valor: 3,00 id: TX4 venda nº 12 autorizado por: "
                       "GERENTE DEMONST%'"),
              "1");
    EXPECT_EQ(vistas, 1);
    EXPECT_EQ(caixa.mostrou("Tfvalida"), 2); // the manager, then the seller
}

TEST(Vendas, APixNotAuthorisedOrNotGivenBackStopsF5AndKeepsThePaymentLines)
{
    for (bool gerente : {false, true}) {
        Caixa caixa;
        caixa.local(fixture("pix.sql"));
        if (gerente) {
            caixa.vendedor(2);
            caixa.roteiro.responde(true);
        } else {
            caixa.vendedor(1); // a seller, not a manager
        }
        caixa.respostas["Tfpix"] = [](QDialog &) { return 0; }; // the provider refused
        auto f = abre();
        entra(*f);
        tecla(*f, Qt::Key_F5);
        EXPECT_EQ(caixa.mostrou("Tfbalcora1"), 0) << gerente;
        EXPECT_EQ(caixa.mostrou("Tfpix"), gerente ? 2 : 0);
        EXPECT_EQ(caixa.textos().back(),
                  gerente
                      ? QString("O PIX recebido não foi estornado! Tecle F5 para tentar de novo.")
                      : QString("Somente usuário executivo ou gerente pode cancelar uma "
                                "transação pix"));
        EXPECT_EQ(linhas("select * from formaspdv"), 4) << gerente;

        // The question comes back at the next F5.
        const int antes = caixa.mostrou("Tfvalida");
        if (gerente) caixa.roteiro.responde(true);
        tecla(*f, Qt::Key_F5);
        EXPECT_EQ(caixa.mostrou("Tfvalida"), antes + 1);
        EXPECT_EQ(linhas("select * from formaspdv"), 4) << gerente;
    }
}

TEST(Vendas, DecliningTheRefundDropsTheReceivedPixLinesAndSellingGoesOn)
{
    Caixa caixa;
    caixa.local(fixture("pix.sql"));
    caixa.vendedor(2);
    int vistas = 0;
    int restantes = -1;
    caixa.respostas["Tfbalcora1"] = [&](QDialog &d) {
        ++vistas;
        caixa.roteiro.responde(true);
        static_cast<Tfbalcora1 &>(d).reject();
        return 0;
    };
    QStringList gravados;
    defineganchogravacao([&](const QString &sql) {
        gravados << sql;
        if (sql == "delete from formaspdv") restantes = linhas("select * from formaspdv");
    });
    caixa.roteiro.responde(false);
    auto f = abre();
    entra(*f);
    tecla(*f, Qt::Key_F5);
    defineganchogravacao({});
    EXPECT_EQ(caixa.mostrou("Tfpix"), 0);
    EXPECT_EQ(vistas, 1);
    // the open sale's received lines: none whose charge another sale made
    EXPECT_TRUE(gravados.contains(
        "delete from formaspdv where formaspdv.statuspix='PIX RECEBIDO' and not exists(select 1 "
        "from tipovorc where tipovorc.idpix=formaspdv.idpix and tipovorc.numero<>12)"))
        << gravados.join('\n').toStdString();
    EXPECT_EQ(restantes, 1); // the line still waiting for its PIX, until the sale screen opened
    // every received line that went, whatever its method's fiscal code, is recorded kept
    EXPECT_EQ(primeiro("select list(idpix||' '||codtipo||' '||cast(valorpago*100 as integer)) "
                       "from (select * from tipovorc where statuspix='PIX MANTIDO' order by "
                       "idpix)"),
              "TX1 5 1050,TX2 5 123456,TX4 6 300");
    for (const char *id : {"TX1", "TX2", "TX4"})
        EXPECT_EQ(primeiro("select count(*) from auditoria where historico like '%PIX MANTIDO PELA "
                           "LOJA SEM ESTORNO - % id: " +
                           QString::fromLatin1(id) + " venda nº 12 %'"),
                  "1")
            << id;
}

// The interrupted sale's only received PIX went through a method whose fiscal code is not PIX's:
// no refund is asked for it, and the sale screen's opening drops its line, so before selling it
// is recorded as the store's, in the name of the operator who started selling over it.
TEST(Vendas, APixNoRefundIsAskedForIsRecordedKeptBeforeSelling)
{
    Caixa caixa;
    caixa.local(fixture("pix.sql"));
    caixa.local(QStringLiteral("delete from formaspdv where forma=5"));
    caixa.vendedor(1);
    int vistas = 0;
    vendas(caixa, 1, vistas);
    auto f = abre();
    entra(*f);
    tecla(*f, Qt::Key_F5);
    EXPECT_EQ(vistas, 1);
    EXPECT_EQ(caixa.mostrou("Tfpix"), 0);
    EXPECT_EQ(caixa.textos(),
              QStringList({"O PIX não foi estornado e ficou com a loja: valor R$ 3,00, "
                           "identificação TX4. Ele fica registrado na auditoria e no fechamento "
                           "do caixa.",
                           saida}));
    EXPECT_EQ(primeiro("select list(idpix||' '||codtipo||' '||cast(valorpago*100 as integer)||' '||"
                       "statuspix) from tipovorc"),
              "TX4 6 300 PIX MANTIDO");
    EXPECT_EQ(primeiro("select count(*) from auditoria where historico like '%PIX MANTIDO PELA "
                       "LOJA SEM ESTORNO - valor: 3,00 id: TX4 venda nº 12 autorizado por: G'"),
              "1");
    EXPECT_EQ(linhas("select * from formaspdv"), 0);
}

TEST(Vendas, AFinishedSaleOrOneWithoutNumberHasNothingToGiveBack)
{
    for (const char *flags :
         {"update flags set fechoupdv='SIM'", "update flags set numeropdvaberto=''"}) {
        Caixa caixa;
        caixa.local(fixture("pix.sql"));
        caixa.local(QString::fromLatin1(flags));
        caixa.vendedor(1);
        int vistas = 0;
        vendas(caixa, 1, vistas);
        auto f = abre();
        entra(*f);
        tecla(*f, Qt::Key_F5);
        EXPECT_EQ(vistas, 1) << flags;
        EXPECT_EQ(caixa.mostrou("Tfpix"), 0) << flags;
        EXPECT_EQ(caixa.textos(), QStringList{saida}) << flags;
    }
}

TEST(Vendas, AChargeLeftPendingIsSeenToAtTheNextF5ThoughItsSaleFinished)
{
    // the sale finished with its PIX lines taken; another charge of it was left on the PIX form
    // while the provider could not cancel it
    Caixa caixa;
    caixa.local(fixture("pix.sql"));
    caixa.local(QStringLiteral("update flags set fechoupdv='SIM'"));
    caixa.local(
        QStringLiteral("insert into tipovorc(numero,codtipo,nometipo,data,valorpago,codloja,"
                       "idpix,statuspix) values(11,5,'PIX SICOOB','2026-01-02',8,1,'TX9',"
                       "'PIX PENDENTE')"));
    caixa.vendedor(2);
    std::vector<QString> pedidos;
    caixa.respostas["Tfpix"] = [&](QDialog &d) {
        auto &p = static_cast<Tfpix &>(d);
        pedidos.push_back(p.tidpix);
        EXPECT_TRUE(p.ativaestorno);
        EXPECT_TRUE(p.tcobrancasemlinha);
        p.resposta.concluido = true;
        return 1;
    };
    int vistas = 0;
    vendas(caixa, 1, vistas);
    caixa.roteiro.responde(true); // see to it
    auto f = abre();
    entra(*f);
    tecla(*f, Qt::Key_F5);
    EXPECT_EQ(pedidos, std::vector<QString>{"TX9"}); // the finished sale's lines stay its own
    EXPECT_EQ(vistas, 1);
    EXPECT_EQ(linhas("select * from formaspdv"), 0); // the new sale screen cleared them
}

TEST(Vendas, DialUpTransactionsMarkedForCancellationAreTriedTwiceAndKept)
{
    Caixa caixa;
    caixa.local("update param set param27='True'");
    caixa.local("insert into tef(tipodotef,cancela,nomedarede,valor,gerenciadortef,nsu,data,hora) "
                "values('TEFDISCADO','SIM','REDECARD ',1234.56,'TECBAN','000123','" +
                QDate::currentDate().toString("yyyy-MM-dd") + "','14:35:10')");
    caixa.vendedor(1);
    int vistas = 0;
    caixa.respostas["Tfbalcora1"] = [&](QDialog &d) {
        ++vistas;
        // leaving the sale screen tries the row again; the operator stops
        caixa.roteiro.responde(true);
        caixa.roteiro.responde(false);
        static_cast<Tfbalcora1 &>(d).reject();
        return 0;
    };
    defineaceleracao(50);
    auto f = abre();
    entra(*f);
    tecla(*f, Qt::Key_F5);
    defineaceleracao(1);
    const QString aviso =
        QStringLiteral("Vou cancelar a transação REDECARD\rno valor de: 1.234,56\rTentativa: ");
    // no manager answers: each attempt starts one (there is none to start)
    const QString ativa =
        QStringLiteral("Gerenciador Padrão não está ativo e será ativado automaticamente");
    const QStringList esperados{
        aviso + "1",
        ativa,
        aviso + "2",
        ativa,
        saida,
        "Vou cancelar a transação REDECARD no valor de: 1.234,56",
        ativa,
        "A transação REDECARD no valor de: 1.234,56 não foi cancelada. Deseja tentar novamente? "};
    EXPECT_EQ(caixa.textos(), esperados);
    EXPECT_EQ(linhas("select * from tef where nsu='000123'"), 1);
    EXPECT_EQ(vistas, 1);
}

TEST(Vendas, AManagerThatNeverAnswersIsWaitedForOnlyAsLongAsTheOperatorWants)
{
    Caixa caixa;
    // the manager's program is in its folder (a program that starts and ends at once)
    QDir().mkpath(caixa.inst.arquivo("fora/TEF_DIAL"));
    caixa.inst.escreve("fora/TEF_DIAL/tef_dial", "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(caixa.inst.arquivo("fora/TEF_DIAL/tef_dial"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    caixa.local("update param set param27='TRUE'");
    caixa.vendedor(1);
    int vistas = 0;
    vendas(caixa, 1, vistas);
    caixa.roteiro.responde(true);  // keep waiting after 3 passes
    caixa.roteiro.responde(false); // give up after 6
    defineaceleracao(50);
    auto f = abre();
    entra(*f);
    tecla(*f, Qt::Key_F5);
    defineaceleracao(1);
    const QString pergunta = QStringLiteral(
        "Verificando TEF: o gerenciador do TEF não respondeu após %1 tentativas! Deseja tentar "
        "novamente? (Não: continua sem o TEF)");
    // each pass starts the manager's program (there is none to start) and says so
    const QString ativa =
        QStringLiteral("Gerenciador Padrão não está ativo e será ativado automaticamente");
    const QStringList tres{ativa, ativa, ativa};
    const QStringList esperados =
        tres + QStringList{pergunta.arg(3)} + tres + QStringList{pergunta.arg(6), saida};
    EXPECT_EQ(caixa.textos(), esperados);
    EXPECT_EQ(vistas, 1);
}

// A manager's folder without its program, whose manager does not answer the one activation
// request: F5 goes on without a round of attempts nor a question.
TEST(Vendas, AManagerFolderWithoutItsProgramIsNotActivated)
{
    Caixa caixa;
    QDir().mkpath(caixa.inst.arquivo("fora/TEF_DISC"));
    caixa.local("update param set param27='TRUE'");
    caixa.vendedor(1);
    int vistas = 0;
    vendas(caixa, 1, vistas);
    defineaceleracao(50);
    auto f = abre();
    entra(*f);
    tecla(*f, Qt::Key_F5);
    defineaceleracao(1);
    EXPECT_EQ(caixa.textos(), QStringList{saida});
    EXPECT_EQ(vistas, 1);
}

} // namespace

namespace {

// The terminal's form as its timers would run it; `cancela` presses its cancel at the first
// poll.
void formularioterminal(Caixa &caixa, bool cancela, QString &titulo)
{
    caixa.respostas["Tfprocessatef"] = [cancela, &titulo](QDialog &d) {
        auto &f = static_cast<Tfprocessatef &>(d);
        f.tempoTimer();
        for (int poll = 0; !f.encerrado() && poll < 5; ++poll) {
            if (cancela) f.bcancelarClick();
            if (!f.encerrado()) f.tempoconsultaTimer();
        }
        titulo = f.titulo->text();
        return f.result();
    };
}

} // namespace

// The start of selling (F5) tries each charge left on the terminal once: one its service
// cannot undo now (the service down) is told and kept, marked so that the sale screen leaves
// it, and selling goes on; the next start, the service back, cancels it.
TEST(Vendas, AChargeTheTerminalsServiceCannotUndoIsToldAndKeptAndSellingGoesOn)
{
    Caixa caixa;
    std::atomic<bool> fora = true;
    ServidorHttp servico;
    servico.responde(
        "POST", "/Trotas/transacao", [&](const httplib::Request &req, httplib::Response &res) {
            if (fora) {
                res.status = 503;
                return;
            }
            res.set_content(
                req.body.find("\"consultar\"") != std::string::npos
                    ? std::string(
                          R"({"codmensagem":2,"mensagem":"ok","detalhe":{"status":"PROC_PAG"}})")
                    : std::string(R"({"codmensagem":2,"mensagem":"ok","detalhe":{}})"),
                "application/json");
        });
    caixa.inst.escreve("servicos.ini", "[SERVICOS]\r\nurlapitef=" + servico.url() + "\r\n");
    caixa.local("insert into tef(codloja,tipodotef,texto,valor,tipocartao) values(1,"
                "'POS CONTROLE','C1',10,'CRÉDITO')");
    caixa.vendedor(1);
    QString titulo;
    formularioterminal(caixa, false, titulo);
    int vistas = 0;
    vendas(caixa, 1, vistas);
    auto f = abre();
    entra(*f);
    tecla(*f, Qt::Key_F5);
    EXPECT_EQ(vistas, 1);
    // kept through the sale screen's opening
    EXPECT_EQ(linhas("select * from tef where texto='C1' and cancela='SIM'"), 1);
    QStringList textos = caixa.textos();
    ASSERT_GE(textos.size(), 3) << textos.join('|').toStdString();
    EXPECT_EQ(textos[0],
              "A última operação tef não foi finalizada, vou estornar a transação nº 1/1");
    EXPECT_EQ(textos[textos.size() - 2].toStdString(),
              "A TRANSAÇÃO DA MAQUININHA NÃO FOI ESTORNADA AGORA: ELA FICA PENDENTE E SERÁ "
              "TENTADA NOVAMENTE NO PRÓXIMO F5 E NO FECHAMENTO DO CAIXA");
    EXPECT_EQ(textos.last(), saida);

    fora = false;
    vistas = 0;
    tecla(*f, Qt::Key_F5);
    EXPECT_EQ(vistas, 1);
    EXPECT_EQ(linhas("select * from tef"), 0);
    EXPECT_EQ(titulo, "Cobrança cancelada na maquininha");
}

// A charge the start reverses whose row the database will not let go (refused twice, so that
// the write's own second try fails too): the operator is told, since the row still reads as a
// charge taken; selling goes on, and the sale screen's opening removes the row.
TEST(Vendas, AChargeReversedAtTheStartWhoseRowCannotGoIsTold)
{
    Caixa caixa;
    ServidorHttp servico;
    servico.responde(
        "POST", "/Trotas/transacao", [&](const httplib::Request &req, httplib::Response &res) {
            res.set_content(
                req.body.find("\"consultar\"") != std::string::npos
                    ? std::string(
                          R"({"codmensagem":2,"mensagem":"ok","detalhe":{"status":"PROC_PAG"}})")
                    : std::string(R"({"codmensagem":2,"mensagem":"ok","detalhe":{}})"),
                "application/json");
        });
    caixa.inst.escreve("servicos.ini", "[SERVICOS]\r\nurlapitef=" + servico.url() + "\r\n");
    caixa.local("insert into tef(codloja,tipodotef,texto,valor,tipocartao) values(1,"
                "'POS CONTROLE','C1',10,'CRÉDITO')");
    caixa.vendedor(1);
    QString titulo;
    formularioterminal(caixa, false, titulo);
    int vistas = 0;
    vendas(caixa, 1, vistas);
    auto f = abre();
    entra(*f);
    for (const char *sql :
         {"create exception e_tefuma 'tef fica'", "create generator g_tefuma",
          "create trigger t_tefuma for tef before delete as begin if (gen_id(g_tefuma,1)<=2) "
          "then exception e_tefuma; end"})
        ASSERT_TRUE(gravabanco(QString::fromLatin1(sql)));
    tecla(*f, Qt::Key_F5);
    EXPECT_EQ(titulo, "Cobrança cancelada na maquininha");
    EXPECT_EQ(vistas, 1);
    const QStringList textos = caixa.textos();
    EXPECT_EQ(std::count_if(textos.begin(), textos.end(),
                            [](const QString &t) {
                                return t.startsWith("A transação da maquininha foi estornada, "
                                                    "mas o seu registro não pôde ser apagado: ");
                            }),
              1)
        << textos.join('|').toStdString();
    EXPECT_EQ(linhas("select * from tef"), 0);
}

// A tef table the start cannot read hides whatever charge the terminal holds: the operator is
// told and selling waits, for the next sale screen's opening would drop the charge's row unseen.
// The interrupted sale's PIX and the dedicated cards marked for cancellation, unread, are not
// none: selling waits, so that no sale screen's opening drops their rows.
TEST(Vendas, APixOrDedicatedCardsTheStartCannotReadKeepTheirRowsAndSellingWaits)
{
    struct Caso
    {
        const char *descricao, *leitura, *texto, *linhas;
        int quantas;
    };
    const Caso casos[] = {
        {"the open sale's PIX", "select numeropdvaberto from flags",
         "Não foi possível verificar o PIX da venda em aberto: ", "select * from formaspdv", 4},
        {"the dedicated cards", "tipodotef='DESTAXA' and coalesce(cancela",
         "Não foi possível verificar as transações do TEF dedicado: ",
         "select * from tef where texto='D1'", 1},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.descricao);
        Caixa caixa;
        caixa.local(fixture("pix.sql"));
        if (c.quantas == 1)
            caixa.local("insert into tef(codloja,tipodotef,texto,valor,tipocartao,cancela) "
                        "values(1,'DESTAXA','D1',10,'CREDITO','SIM')");
        caixa.vendedor(2);
        int vistas = 0;
        vendas(caixa, 1, vistas);
        auto f = abre();
        entra(*f);
        {
            LeituraQueFalha falha(QString::fromUtf8(c.leitura));
            tecla(*f, Qt::Key_F5);
            EXPECT_GT(falha.falhas(), 0);
        }
        EXPECT_EQ(vistas, 0);
        ASSERT_FALSE(caixa.textos().isEmpty());
        EXPECT_TRUE(caixa.textos().back().startsWith(QString::fromUtf8(c.texto)))
            << caixa.textos().join('|').toStdString();
        EXPECT_EQ(linhas(QString::fromUtf8(c.linhas)), c.quantas);
    }
}

TEST(Vendas, ATerminalChargeTheStartCannotReadKeepsItsRowAndSellingWaits)
{
    Caixa caixa;
    caixa.local("insert into tef(codloja,tipodotef,texto,valor,tipocartao) values(1,"
                "'POS CONTROLE','C1',10,'CRÉDITO')");
    caixa.vendedor(1);
    int vistas = 0;
    vendas(caixa, 1, vistas);
    auto f = abre();
    entra(*f);
    ASSERT_TRUE(gravabanco(QStringLiteral("alter table tef alter column hora to horalida")));
    tecla(*f, Qt::Key_F5);
    ASSERT_TRUE(gravabanco(QStringLiteral("alter table tef alter column horalida to hora")));
    EXPECT_EQ(vistas, 0);
    const QStringList textos = caixa.textos();
    ASSERT_EQ(textos.size(), 1) << textos.join('|').toStdString();
    EXPECT_TRUE(
        textos[0].startsWith("Não foi possível verificar as transações pendentes da maquininha: "))
        << textos[0].toStdString();
    EXPECT_EQ(linhas("select * from tef where texto='C1' and cancela is null"), 1);
}

// A sale screen that goes with its sale still open leaves what a peer took for it: the next
// screen's opening drops every payment line, so the sale's received PIX is seen to first, given
// back or recorded kept, with the manager's leave. Flags that cannot be read then
// are no closed sale: selling stops, told, and the lines stay.
TEST(Vendas, ASaleAScreenLeftOpenAfterAnErrorHasItsPixSeenToBeforeTheNextScreen)
{
    enum Fim { Devolvido, Mantido, FlagsIlegiveis };
    for (const Fim fim : {Devolvido, Mantido, FlagsIlegiveis}) {
        SCOPED_TRACE(int(fim));
        Caixa caixa;
        caixa.vendedor(2);
        caixa.respostas["Tfpix"] = [](QDialog &d) {
            static_cast<Tfpix &>(d).resposta.concluido = true;
            return 1;
        };
        int vistas = 0;
        int validacoes = -1;
        int pix = -1;
        int recebidos = -1;
        std::optional<LeituraQueFalha> falha;
        caixa.respostas["Tfbalcora1"] = [&](QDialog &d) {
            auto &tela = static_cast<Tfbalcora1 &>(d);
            if (++vistas == 1) {
                // The screen goes with its sale still open and a PIX received on it, and the
                // loop goes on: what is tested is what the loop does before the next screen.
                caixa.local(fixture("pix.sql"));
                if (fim == FlagsIlegiveis)
                    falha.emplace(QStringLiteral("select fechoupdv from flags"));
                else
                    caixa.roteiro.responde(fim == Devolvido);
                return 0;
            }
            validacoes = caixa.mostrou("Tfvalida");
            pix = caixa.mostrou("Tfpix");
            recebidos = linhas("select * from tipovorc where statuspix='PIX MANTIDO'");
            caixa.roteiro.responde(true);
            tela.reject();
            return 0;
        };
        auto f = abre();
        entra(*f);
        tecla(*f, Qt::Key_F5);
        const int falhas = falha ? falha->falhas() : 0;
        falha.reset();
        const QStringList textos = caixa.textos();
        if (fim == FlagsIlegiveis) {
            EXPECT_GT(falhas, 0);
            EXPECT_EQ(vistas, 1);
            ASSERT_FALSE(textos.isEmpty());
            EXPECT_TRUE(textos.back().startsWith("Não foi possível verificar a venda em aberto: "))
                << textos.join('|').toStdString();
            EXPECT_EQ(linhas("select * from formaspdv where statuspix='PIX RECEBIDO'"), 3);
            EXPECT_TRUE(f->isVisible());
            continue;
        }
        EXPECT_EQ(vistas, 2);
        // the manager, before the next screen, after the seller
        EXPECT_EQ(validacoes, 2);
        EXPECT_EQ(pix, fim == Devolvido ? 2 : 0);
        // given back, only the line of a method that is not PIX's is kept, recorded
        EXPECT_EQ(recebidos, fim == Devolvido ? 1 : 3);
        ASSERT_GE(textos.size(), 2);
        EXPECT_EQ(textos[0], "Existe uma transação de pix a ser extornada que precisa da liberação "
                             "do gerente");
        EXPECT_EQ(textos[1], "Validação efetuada! Deseja extornar a transação pix? ");
        EXPECT_EQ(textos.back(), saida);
    }
}

// A charge the start cannot undo now (the service down) whose mark for the next try the
// database refuses: unmarked, the next sale screen's opening would drop its row and the charge
// would never be reversed. The operator is told and selling waits; the row stays as it was.
TEST(Vendas, AChargeTheStartCanNeitherUndoNorMarkKeepsSellingWaiting)
{
    Caixa caixa;
    ServidorHttp servico;
    servico.responde("POST", "/Trotas/transacao",
                     [](const httplib::Request &, httplib::Response &res) { res.status = 503; });
    caixa.inst.escreve("servicos.ini", "[SERVICOS]\r\nurlapitef=" + servico.url() + "\r\n");
    caixa.local("insert into tef(codloja,tipodotef,texto,valor,tipocartao) values(1,"
                "'POS CONTROLE','C1',10,'CRÉDITO')");
    caixa.vendedor(1);
    QString titulo;
    formularioterminal(caixa, false, titulo);
    int vistas = 0;
    vendas(caixa, 1, vistas);
    auto f = abre();
    entra(*f);
    for (const char *sql :
         {"create exception e_marca 'marca recusada'",
          "create trigger t_marca for tef before update as begin if (new.cancela = 'SIM') "
          "then exception e_marca; end"})
        ASSERT_TRUE(gravabanco(QString::fromLatin1(sql)));
    tecla(*f, Qt::Key_F5);
    EXPECT_EQ(vistas, 0);
    const QStringList textos = caixa.textos();
    ASSERT_GE(textos.size(), 2) << textos.join('|').toStdString();
    EXPECT_EQ(textos[textos.size() - 2].toStdString(),
              "A TRANSAÇÃO DA MAQUININHA NÃO FOI ESTORNADA AGORA: ELA FICA PENDENTE E SERÁ "
              "TENTADA NOVAMENTE NO PRÓXIMO F5 E NO FECHAMENTO DO CAIXA");
    EXPECT_TRUE(textos.last().startsWith(
        "A transação da maquininha não pôde ser marcada para estorno: "))
        << textos.last().toStdString();
    EXPECT_TRUE(textos.last().endsWith(
        "\rAs vendas só podem começar depois que ela for estornada ou marcada"));
    EXPECT_EQ(linhas("select * from tef where texto='C1' and cancela is null"), 1);
}

namespace {

// A sale recorded under number 500 (sale 12 of the work tables) whose till close was refused:
// paid 18,90 on the terminal, 18,90 by PIX, 10,00 on the dedicated driver and 20,00 on a dial-up
// card, every charge of it still in tef and tipovorc as the refused close left them.
QString gravadasemfechamento(const QString &entrega)
{
    const QString hoje = QDate::currentDate().toString("yyyy-MM-dd");
    return "update param set param27='True';"
           "update flags set fechoupdv='NAO', numeropdvaberto='12', numerovenda='500';"
           "insert into fec_saidas(numero,data,sinctrafego) values(500,'" +
           hoje + "'," + entrega +
           ");"
           "insert into fec_nota(numero,nronotafe) values(500," +
           (entrega == QLatin1String("null") ? QStringLiteral("78") : QStringLiteral("0")) +
           ");"
           "insert into formas(codigo,tipo,formanfe,psppix) values(5,'PIX SICOOB',"
           "'17-PAGTO (PIX)','safe2pay');"
           "insert into tipovorc(numero,codtipo,nometipo,data,valorpago,codloja,idpix,statuspix)"
           " values(12,5,'PIX SICOOB','" +
           hoje +
           "',18.9,1,'TX1','PIX RECEBIDO');"
           "insert into tef(codloja,tipodotef,texto,valor,tipocartao) values(1,'POS CONTROLE',"
           "'C1',18.9,'CRÉDITO');"
           "insert into tef(codloja,tipodotef,texto,valor,tipocartao,cancela,nsu) values(1,"
           "'DESTAXA','D1',10,'CREDITO','SIM','000001');"
           "insert into tef(tipodotef,cancela,nomedarede,valor,gerenciadortef,nsu,data,hora) "
           "values('TEFDISCADO','SIM','REDECARD',20,'TECBAN','000123','" +
           hoje + "','14:35:10')";
}

} // namespace

// The till still open over a recorded sale whose close was refused (past its emission, or its
// note numbered): its terminal charge, its PIX, its dedicated and dial-up cards are the
// customer's payment of that sale. Neither F5 nor the sale loop's check before the next screen
// reverses or refunds any of them, nor asks about them: the next screen finishes the close.
// A sale whose recording cannot be read is neither given back nor sold over.
TEST(Vendas, ARecordedSaleWhoseCloseWasRefusedKeepsItsChargesAtTheChecks)
{
    enum Onde { F5, Laco, Ilegivel };
    struct Caso
    {
        Onde onde;
        const char *entrega;
    };
    for (const Caso c : {Caso{F5, "'SIM'"}, Caso{F5, "null"}, Caso{Laco, "'SIM'"},
                         Caso{Ilegivel, "'SIM'"}}) {
        SCOPED_TRACE(std::to_string(int(c.onde)) + " " + c.entrega);
        Caixa caixa;
        const QString estado = gravadasemfechamento(QString::fromLatin1(c.entrega));
        if (c.onde != Laco) caixa.local(estado);
        caixa.vendedor(2);
        int vistas = 0;
        int pix = -1, terminal = -1;
        caixa.respostas["Tfbalcora1"] = [&](QDialog &d) {
            auto &tela = static_cast<Tfbalcora1 &>(d);
            if (++vistas == 1 && c.onde == Laco) {
                // the screen went with its close refused; the loop goes on
                caixa.local(estado);
                return 0;
            }
            pix = caixa.mostrou("Tfpix");
            terminal = caixa.mostrou("Tfprocessatef");
            // selling ends here; the screen never opened (its opening would finish the close)
            (void)tela;
            if (fbalcora) fbalcora->fechartudopdv = 1;
            return 0;
        };
        auto f = abre();
        entra(*f);
        std::optional<LeituraQueFalha> falha;
        if (c.onde == Ilegivel) falha.emplace(QStringLiteral("from fec_saidas where numero=500"));
        tecla(*f, Qt::Key_F5);
        const QStringList textos = caixa.textos();
        if (c.onde == Ilegivel) {
            EXPECT_GT(falha->falhas(), 0);
            falha.reset();
            EXPECT_EQ(vistas, 0);
            ASSERT_FALSE(textos.isEmpty());
            EXPECT_TRUE(textos.back().startsWith("Não foi possível verificar a venda em aberto: "))
                << textos.join('|').toStdString();
            EXPECT_EQ(linhas("select * from tef"), 3);
            continue;
        }
        EXPECT_EQ(vistas, c.onde == Laco ? 2 : 1);
        EXPECT_EQ(pix, 0);
        EXPECT_EQ(terminal, 0);
        EXPECT_TRUE(textos.isEmpty()) << textos.join('|').toStdString();
        EXPECT_EQ(primeiro("select statuspix from tipovorc where idpix='TX1'"), "PIX RECEBIDO");
        EXPECT_EQ(linhas("select * from tef where tipodotef='TEFDISCADO'"), 1);
    }
}

// The last sale's received PIX line, whose removal the database refused at its end and at the
// next opening, is that recorded sale's: the check before the next sale neither gives it back
// nor records it kept, and the open sale's own lines are seen to as ever.
TEST(Vendas, AnEarlierSalesPixLineIsNeverGivenBackForTheOpenSale)
{
    Caixa caixa;
    caixa.local(fixture("pix.sql"));
    const QString hoje = QDate::currentDate().toString("yyyy-MM-dd");
    // TX1 and TX2 were charged for sale 11, recorded; TX4 (no charge) is the open sale's
    caixa.local("insert into tipovorc(numero,codtipo,nometipo,data,valorpago,codloja,idpix,"
                "statuspix) values(11,5,'PIX SICOOB','" +
                hoje +
                "',10.5,1,'TX1','PIX RECEBIDO');"
                "insert into tipovorc(numero,codtipo,nometipo,data,valorpago,codloja,idpix,"
                "statuspix) values(11,5,'PIX SICOOB','" +
                hoje + "',1234.56,1,'TX2','PIX RECEBIDO')");
    caixa.vendedor(2);
    int vistas = 0;
    vendas(caixa, 1, vistas);
    auto f = abre();
    entra(*f);
    tecla(*f, Qt::Key_F5);
    EXPECT_EQ(caixa.mostrou("Tfpix"), 0);
    EXPECT_EQ(vistas, 1);
    EXPECT_EQ(caixa.textos(),
              QStringList({"O PIX não foi estornado e ficou com a loja: valor R$ 3,00, "
                           "identificação TX4. Ele fica registrado na auditoria e no fechamento "
                           "do caixa.",
                           saida}));
    EXPECT_EQ(primeiro("select count(*) from tipovorc where numero=11 and "
                       "statuspix='PIX RECEBIDO'"),
              "2");
}

// A dial-up card the start cancelled whose row the database would not delete: the operator is
// told, and the next F5 of the run deletes the row without asking the manager to cancel again a
// transaction it has cancelled (it would refuse, and the row would stay, asked about at every
// start).
TEST(Vendas, ACancelledDialUpCardWhoseRowStaysIsNotCancelledAgain)
{
    Caixa caixa;
    const QString pasta = caixa.inst.arquivo(QStringLiteral("fora/TEF_DIAL"));
    GerenciadorTeste g(pasta);
    // the manager confirmed the card of the sale left open
    caixa.inst.escreve("fora/TEF_DIAL/razao.txt", "000123;CRT;2000;CONFIRMADA;\n");
    g.inicia();
    caixa.local("update param set param27='True'");
    caixa.local("insert into tef(tipodotef,cancela,nomedarede,valor,gerenciadortef,nsu,data,hora) "
                "values('TEFDISCADO','SIM','REDECARD',20,'TEFDISCADO','000123','" +
                QDate::currentDate().toString("yyyy-MM-dd") + "','14:35:10')");
    caixa.vendedor(1);
    int vistas = 0;
    // each screen ends selling as it opens: leaving it by Esc would cancel the cards itself
    caixa.respostas["Tfbalcora1"] = [&vistas](QDialog &) {
        ++vistas;
        if (fbalcora) fbalcora->fechartudopdv = 1;
        return 0;
    };
    defineaceleracao(10);
    auto f = abre();
    entra(*f);
    // the cancellation's receipt on the fiscal printer, though a sale screen made the hidden
    // card form earlier for its receipt printer
    auto *impressora = new ecf::ImpressoraFiscalFalsa;
    geral->ecf.reset(impressora);
    tefoculto(true);
    for (const char *sql :
         {"create exception e_tefuma 'tef fica'", "create generator g_tefuma",
          "create trigger t_tefuma for tef before delete as begin if (gen_id(g_tefuma,1)<=2) "
          "then exception e_tefuma; end"})
        ASSERT_TRUE(gravabanco(QString::fromLatin1(sql)));
    const auto pedidos = [&caixa] {
        int n = 0;
        for (const QString &t : caixa.textos())
            n += t.startsWith(QStringLiteral("Vou cancelar a transação REDECARD")) ? 1 : 0;
        return n;
    };
    tecla(*f, Qt::Key_F5);
    EXPECT_EQ(pedidos(), 1) << caixa.textos().join('|').toStdString();
    EXPECT_EQ(g.estado(QStringLiteral("000123")), "CANCELADA");
    bool disse = false;
    for (const QString &t : caixa.textos())
        disse = disse || t.startsWith(QStringLiteral(
                             "A transação 000123 foi cancelada, mas o seu registro não pôde ser "
                             "apagado: "));
    EXPECT_TRUE(disse) << caixa.textos().join('|').toStdString();
    EXPECT_EQ(linhas("select * from tef where nsu='000123'"), 1);
    EXPECT_EQ(impressora->relatorios.size(), 1u);

    // the till started again: what it knew of the card in memory is gone
    f.reset();
    delete geral;
    geral = nullptr;
    f = abre();
    entra(*f);
    tecla(*f, Qt::Key_F5);
    defineaceleracao(1);
    EXPECT_EQ(pedidos(), 1) << caixa.textos().join('|').toStdString();
    EXPECT_EQ(linhas("select * from tef where nsu='000123'"), 0);
    EXPECT_EQ(vistas, 2);
}

// A dedicated card the start cancelled whose row the database would not delete: the till
// started again deletes the row without asking the driver, which would refuse a transaction
// cancelled already and keep selling from starting at every start.
TEST(Vendas, ACancelledDedicatedCardWhoseRowStaysIsNotCancelledAgainAfterARestart)
{
    Caixa caixa;
    caixa.inst.escreve("portas.ini", "[PORTAS]\r\nLPT1=c:\\duvela\\lpt1.prn\r\n");
    ImpressoraTeste impressora;
    DriverTeste driver(caixa.inst.pasta());
    caixa.inst.escreve("fora/DPOS8/razao.txt", "123456;CREDITO;1000;CONFIRMADA;\n");
    caixa.local("insert into tef(codloja,tipodotef,texto,valor,tipocartao,cancela,nsu,data) "
                "values(1,'DESTAXA','D1',10,'CREDITO','SIM','123456','" +
                QDate::currentDate().toString("yyyy-MM-dd") + "')");
    caixa.vendedor(1);
    int vistas = 0;
    caixa.respostas["Tfbalcora1"] = [&vistas](QDialog &) {
        ++vistas;
        if (fbalcora) fbalcora->fechartudopdv = 1;
        return 0;
    };
    auto f = abre();
    entra(*f);
    for (const char *sql : {"create exception e_tefuma 'tef fica'",
                            "create trigger t_tefuma for tef before delete as begin exception "
                            "e_tefuma; end"})
        ASSERT_TRUE(gravabanco(QString::fromLatin1(sql)));
    tecla(*f, Qt::Key_F5);
    const QStringList cancelada = {"123456 CREDITO CANCELADA", "123456C CANCELAMENTO CONFIRMADA"};
    EXPECT_EQ(driver.razao(), cancelada);
    bool disse = false;
    for (const QString &t : caixa.textos())
        disse = disse || t.startsWith(QStringLiteral(
                             "A transação 123456 foi cancelada, mas o seu registro não pôde ser "
                             "apagado: "));
    EXPECT_TRUE(disse) << caixa.textos().join('|').toStdString();
    EXPECT_EQ(linhas("select * from tef where nsu='123456'"), 1);
    EXPECT_EQ(vistas, 1);

    // the till started again
    ASSERT_TRUE(gravabanco(QStringLiteral("drop trigger t_tefuma")));
    f.reset();
    delete geral;
    geral = nullptr;
    const qsizetype vistos = caixa.textos().size();
    f = abre();
    entra(*f);
    tecla(*f, Qt::Key_F5);
    EXPECT_EQ(driver.razao(), cancelada);
    EXPECT_EQ(caixa.textos().mid(vistos), QStringList()) << caixa.textos().join('|').toStdString();
    EXPECT_EQ(linhas("select * from tef where nsu='123456'"), 0);
    EXPECT_EQ(vistas, 2);
}
