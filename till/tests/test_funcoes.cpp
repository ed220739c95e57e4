// The till function menu (F2) and what it opens: the opening float and the supplies and
// withdrawals, the cash movement voucher, the cash closing with its text and its page, the
// movement listing, the table imports; and the sale screen's Ctrl D and Ctrl E.
#include "apoiovenda.h"
#include "core/parametros.h"
#include "core/paths.h"
#include "core/sistema.h"
#include "core/uconsulta.h"
#include "core/upega.h"
#include "core/widgets/evdateedit.h"
#include "core/widgets/evnumedit.h"
#include "payments/uprocessatef.h"
#include "platform/ecf/impressorafiscal.h"
#include "platform/printer/bibliotecaimpressora.h"
#include "platform/relatorio/previa.h"
#include "testsupport/formularioinicialteste.h"
#include "testsupport/intermediariomysql.h"
#include "testsupport/leituraquefalha.h"
#include "testsupport/processofilho.h"
#include "testsupport/senhavalida.h"
#include "testsupport/servidorhttp.h"
#include "tillfunctions/u_relv18.h"
#include "tillfunctions/ucaixa.h"
#include "tillfunctions/uuntef.h"
#include "ubalcora.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <optional>

using namespace apoiovenda;

namespace {

const QString naovalidada = QStringLiteral(
    "Operação não validada.\r Causas prováveis: Esta operação é valida somente para usuários "
    "com títulos de Gerentes ou executivos, \rA Senha pode estar inválida ou a operação de "
    "validação foi cancelada");
const QString semdireito =
    QStringLiteral("Você não tem permissão para acessar este módulo do sistema");

// The lines of a text file the till wrote for a printer (code page 1252, CR LF).
QStringList linhasimpressas(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray b = f.readAll();
    QString t;
    for (char c : b)
        t += QChar(uchar(c)); // the texts checked hold only Latin-1 letters
    return t.split(QStringLiteral("\r\n"));
}

// The first column of the first row of a server query.
std::string valorservidor(const QString &sql)
{
    Dataset d(&geral->pdv);
    d.open(sql);
    return d.isEmpty() ? std::string() : d.field(0).asString().toStdString();
}

std::string valortrafego(const QString &sql)
{
    Dataset d(&geral->trafego);
    d.open(sql);
    return d.isEmpty() ? std::string() : d.field(0).asString().toStdString();
}

using Inicio = FormularioInicialTeste;

// The server's cash table, in the MySQL dialect.
const QString fcaixaservidor = QStringLiteral(
    "create table fcaixa (codigo integer auto_increment primary key, data date, "
    "operador varchar(40), formapagto integer, nomeforma varchar(40), ccusto integer, "
    "historico varchar(80), numerounico varchar(50), codoperador integer, ncodigo_receber "
    "integer, nseriehd varchar(20), hora varchar(10), coleta double, fundodecaixa double, "
    "contasrecebidas double, pagamentos double, sangria double, vendedor integer, codloja "
    "integer, numerodeordempdv integer)");

// The function typed and confirmed on the menu.
void funcao(Tfuntef &menu, int numero)
{
    menu.funcao->setValue(numero);
    menu.bokClick();
}

// The authorisation answered in turn with these sellers (999: cancelled).
void vendedores(apoio::Caixa &caixa, std::vector<int> codigos)
{
    auto fila = std::make_shared<std::deque<int>>(codigos.begin(), codigos.end());
    caixa.respostas["Tfvalida"] = [fila](QDialog &d) {
        const int c = fila->empty() ? 999 : fila->front();
        if (!fila->empty()) fila->pop_front();
        return c == 999 ? senhavalida::esc(d) : senhavalida::certa(d, c);
    };
}

} // namespace

// By keys on the demo installation: F2, 18, the manager, the seller choice cancelled, a
// supply of 100,00 saved: the voucher, the row, the queued server copy; F5 then sells.
TEST(Funcoes, TheOpeningFloatThroughTheMenuOpensTheSale)
{
    apoio::Caixa caixa;
    caixa.local("update param2 set param170='TRUE'; update param set PORTAORCAMENTO='LPT1'");
    caixa.inst.escreve("portas.ini", "[PORTAS]\r\nLPT1=c:\\duvela\\lpt1.txt\r\n");
    // the server does not answer: its copy waits in the queue
    caixa.pdvini(
        ServidorMysql{QStringLiteral("127.0.0.1"), QStringLiteral("u"), QStringLiteral("s"), 1},
        QStringLiteral("servidor"));
    vendedores(caixa, {2, 999, 1});
    int vendas = 0;
    caixa.respostas["Tfuntef"] = [&](QDialog &d) {
        auto &menu = static_cast<Tfuntef &>(d);
        caixa.respostas["Tfcaixa"] = [&](QDialog &f) {
            auto &c = static_cast<Tfcaixa &>(f);
            EXPECT_TRUE(c.suprimentosangria);
            c.FormShow();
            c.binsereClick();
            c.tfundodecaixa->setValue(100);
            c.tfundodecaixaExit();
            caixa.roteiro.responde(true);
            c.bsalvaClick();
            return 1;
        };
        caixa.roteiro.responde(true);
        funcao(menu, 18);
        EXPECT_TRUE(menu.funcao->text().isEmpty());
        return 0;
    };
    caixa.respostas["Tfbalcora1"] = [&](QDialog &d) {
        ++vendas;
        caixa.roteiro.responde(true);
        static_cast<Tfbalcora1 &>(d).reject();
        return 0;
    };
    auto f = apoio::abre();
    apoio::entra(*f);
    apoio::tecla(*f, Qt::Key_F2);
    EXPECT_TRUE(caixa.textos().contains("Confirma operação ?"))
        << caixa.textos().join('|').toStdString();
    EXPECT_TRUE(caixa.textos().contains("Confirma o Suprimento do caixa ?"));
    const QStringList voucher = linhasimpressas(caixa.inst.arquivo("lpt1.txt"));
    EXPECT_TRUE(voucher.contains("        SUPRIMENTO DE CAIXA")) << voucher.join('|').toStdString();
    EXPECT_TRUE(voucher.contains("VALOR: 100,00"));
    EXPECT_TRUE(voucher.contains("USUARIO: G"));
    EXPECT_EQ(voucher.count(" "), 12); // lines 8, 13, 15, 16 and the eight of the feed
    EXPECT_EQ(linhas("select * from fcaixa"), 1);
    EXPECT_EQ(valor("select fundodecaixa from fcaixa"), "100");
    EXPECT_EQ(valor("select operador from fcaixa"), "G");
    EXPECT_EQ(valor("select data from fcaixa"),
              QDate::currentDate().toString("dd/MM/yyyy").toStdString());
    EXPECT_EQ(valor("select count(*) from fcaixa where numerodeordempdv=codigo"), "1");
    const QString codigo = QString::fromStdString(valor("select codigo from fcaixa"));
    EXPECT_TRUE(QString::fromStdString(valor("select numerounico from fcaixa"))
                    .startsWith(codigo + "0A1B2C3D1"));
    EXPECT_EQ(valortrafego("select count(*) from envrec where comandos like '%VALUES(0,%'"), "1");
    EXPECT_EQ(valortrafego("select count(*) from envrec where comandos like 'delete from FCAIXA "
                           "where numerounico=%'"),
              "1");
    apoio::tecla(*f, Qt::Key_F5);
    EXPECT_EQ(vendas, 1);
    delete funtef;
    delete fcaixa;
}

TEST(Funcoes, TitlesAndRightsBeforeEachFunction)
{
    struct Caso
    {
        const char *nome;
        int funcao;
        int vendedor;
        const char *ajuste;
        QStringList textos;
        int caixas; // Tfcaixa shown
    };
    const QString confirma = QStringLiteral("Confirma operação ?");
    const Caso casos[] = {
        {"02 for a plain seller", 2, 1, "", {confirma}, 1},
        {"03 refused to a plain seller", 3, 1, "", {naovalidada}, 0},
        {"lower-case title", 3, 3, "", {naovalidada}, 0},
        {"right true", 2, 2, "update param set acesso60='true'", {confirma}, 1},
        {"right FALSE", 2, 2, "update param set acesso60='FALSE'", {confirma, semdireito}, 0},
        {"right empty", 18, 2, "update param set acesso60=null", {confirma, semdireito}, 0},
        {"unavailable in the NFC-e edition",
         16,
         2,
         "",
         {"Esta função está indisponível para este Módulo do sistema"},
         0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Loja loja(QStringLiteral("insert into vendedor(codigo,nome,titulo,senha) values(3,'G3',"
                                 "'gerente','3');") +
                  QString::fromLatin1(c.ajuste));
        vendedores(loja.caixa, {c.vendedor});
        loja.caixa.respostas["Tfcaixa"] = [](QDialog &) { return 1; };
        if (c.textos.contains(confirma)) loja.caixa.roteiro.responde(true);
        Tfuntef menu;
        funcao(menu, c.funcao);
        EXPECT_EQ(loja.caixa.textos(), c.textos);
        EXPECT_EQ(loja.caixa.mostrou("Tfcaixa"), c.caixas);
        EXPECT_EQ(loja.caixa.mostrou("Tfvalida"), c.funcao == 16 ? 0 : 1);
        delete fcaixa;
    }
}

// After the login, function 25 reads the user's PARAM2 and PARAM3 rows again once the repair
// is over: the columns it added show there, and the settings and rights of both rows read as
// before, the sale price's decimals among them; the PARAM row stays as the login read it.
TEST(Funcoes, TheRepairReadsTheLoggedInUsersSettingsAgain)
{
    apoio::Caixa caixa;
    caixa.local("update param2 set ndecvalorvenda=3; update param3 set acesso141='True'");
    caixa.vendedor(2);
    caixa.respostas["Tfrepara"] = [](QDialog &) {
        for (const char *tabela : {"param", "param2", "param3"})
            EXPECT_TRUE(
                gravabanco("alter table " + QLatin1String(tabela) + " add reparada varchar(5)"));
        return 0;
    };
    auto inicio = apoio::abre();
    apoio::entra(*inicio);
    ASSERT_TRUE(inicio->logado) << caixa.textos().join('|').toStdString();
    caixa.roteiro.responde(true);
    Tfuntef menu;
    funcao(menu, 25);
    EXPECT_EQ(caixa.mostrou("Tfrepara"), 1);
    EXPECT_TRUE(geral->clientparam2.hasField("reparada"));
    EXPECT_TRUE(geral->clientparam3.hasField("reparada"));
    EXPECT_FALSE(geral->clientparam.hasField("reparada"));
    EXPECT_TRUE(ligadoparam2(QStringLiteral("ACESSO115")));
    EXPECT_TRUE(parametroligado(geral->clientparam3, QStringLiteral("ACESSO141")));
    EXPECT_TRUE(ligadoparam(QStringLiteral("ACESSO44")));
    auto tela = abretela();
    EXPECT_EQ(tela->numdecimais, 3);
}

// Rows that could not be read again after the repair are no settings off: the rows the login
// read stay, the operator told.
TEST(Funcoes, TheRepairsRowsThatCouldNotBeReadAgainLeaveThoseOfTheLogin)
{
    apoio::Caixa caixa;
    caixa.local("update param2 set ndecvalorvenda=3; update param3 set acesso141='True'");
    caixa.vendedor(2);
    caixa.respostas["Tfrepara"] = [](QDialog &) { return 0; };
    auto inicio = apoio::abre();
    apoio::entra(*inicio);
    ASSERT_TRUE(inicio->logado) << caixa.textos().join('|').toStdString();
    caixa.roteiro.responde(true);
    Tfuntef menu;
    const qsizetype antes = caixa.textos().size();
    {
        LeituraQueFalha falha(QStringLiteral("from PARAM3 where USUARIO"), 1);
        funcao(menu, 25);
        EXPECT_EQ(falha.falhas(), 1);
    }
    const QStringList textos = caixa.textos().mid(antes);
    ASSERT_FALSE(textos.isEmpty());
    EXPECT_TRUE(
        textos.back().startsWith("Não foi possível ler novamente as configurações do usuário: "))
        << textos.join('|').toStdString();
    EXPECT_TRUE(parametroligado(geral->clientparam3, QStringLiteral("ACESSO141")));
    EXPECT_TRUE(ligadoparam2(QStringLiteral("ACESSO115")));
    EXPECT_EQ(geral->clientparam2.fieldByName("ndecvalorvenda").asInteger(), 3);
}

// Function 20 replaces the users' rows with the back office's, through its web API. The right
// the import took away from the user logged in is refused from the next function on; a user
// the import dropped is asked to log in again, and the menu, selling and the functions wait
// for it.
TEST(Funcoes, TheUsersFunction20ImportsCountFromTheNextAction)
{
    for (const bool fica : {true, false}) {
        SCOPED_TRACE(fica ? "the user stays, without the right" : "the user is gone");
        apoio::Caixa caixa;
        caixa.local("update param set acesso60='True'");
        caixa.vendedor(2);
        ServidorHttp api;
        const QString usuario = fica ? QStringLiteral("G") : QStringLiteral("OUTRO");
        api.responde(
            "POST", "/TVendas/sqlnobanco",
            [usuario](const httplib::Request &q, httplib::Response &r) {
                const QString sql = QJsonDocument::fromJson(QByteArray::fromStdString(q.body))
                                        .object()
                                        .value("SQL")
                                        .toString();
                QJsonObject linha{{"CODIGO", "1"}, {"USUARIO", usuario}};
                if (sql.endsWith(" from param")) {
                    linha["SENHA"] = "S";
                    linha["ACESSO60"] = "False";
                }
                const QJsonObject resposta{{"resultado", true},
                                           {"mensagem", "ok"},
                                           {"qtdregistros", 1},
                                           {"detalhe", QJsonArray{linha}}};
                r.set_content(QJsonDocument(resposta).toJson(QJsonDocument::Compact).toStdString(),
                              "application/json");
            });
        auto inicio = apoio::abre();
        apoio::entra(*inicio);
        ASSERT_TRUE(inicio->logado) << caixa.textos().join('|').toStdString();
        ASSERT_TRUE(ligadoparam(QStringLiteral("ACESSO60")));
        geral->urlapitvenda = api.url("/TVendas");
        geral->apontamento = QStringLiteral("A1B2");
        caixa.respostas["Tfcaixa"] = [](QDialog &) { return 1; };
        caixa.respostas["Tfbalcora1"] = [&caixa](QDialog &d) {
            caixa.roteiro.responde(true); // leave selling
            static_cast<Tfbalcora1 &>(d).reject();
            return 0;
        };
        caixa.roteiro.responde(true); // "Confirma operação ?"
        caixa.roteiro.responde(true); // the import of the users
        Tfuntef menu;
        menu.show();
        funcao(menu, 20);
        const QString semusuario = QStringLiteral(
            "O usuário G não está mais cadastrado neste caixa\rEntre novamente no sistema.");
        if (fica) {
            EXPECT_TRUE(inicio->logado);
            EXPECT_TRUE(menu.isVisible());
            caixa.roteiro.responde(true); // "Confirma operação ?"
            funcao(menu, 2);
            EXPECT_EQ(caixa.mostrou("Tfcaixa"), 0);
            EXPECT_EQ(caixa.textos().mid(caixa.textos().size() - 2),
                      (QStringList{"Confirma operação ?", semdireito}));
            continue;
        }
        EXPECT_EQ(caixa.textos().last(), semusuario);
        EXPECT_FALSE(inicio->logado);
        EXPECT_FALSE(inicio->babre->isEnabled());
        EXPECT_FALSE(inicio->bfuntef->isEnabled());
        EXPECT_FALSE(menu.isVisible());
        EXPECT_EQ(inicio->barra->text(), "Entre novamente no sistema");
        apoio::tecla(*inicio, Qt::Key_F2);
        apoio::tecla(*inicio, Qt::Key_F5);
        EXPECT_EQ(caixa.mostrou("Tfvalida"), 1);
        EXPECT_EQ(caixa.mostrou("Tfbalcora1"), 0);
        inicio->bfuntefClick();
        EXPECT_EQ(caixa.textos().last(),
                  "Você ainda não logou no sistema! Digite o usuário e a senha e tecle Entrar");
        EXPECT_EQ(caixa.mostrou("Tfvalida"), 1);
    }
}

// The cash closing first tries the terminal's charges F5 left pending: the service back, the
// charge still unpaid is cancelled, then the closing shows.
TEST(Funcoes, TheCashClosingUndoesTheTerminalsPendingChargesFirst)
{
    Loja loja(QStringLiteral("insert into tef(codloja,tipodotef,texto,valor,tipocartao,cancela) "
                             "values(1,'POS CONTROLE','C1',10,'CRÉDITO','SIM')"));
    ServidorHttp servico;
    std::vector<std::string> rotas;
    servico.responde(
        "POST", "/transacao", [&](const httplib::Request &req, httplib::Response &res) {
            const bool consulta = req.body.find("\"consultar\"") != std::string::npos;
            rotas.push_back(consulta                                             ? "consultar"
                            : req.body.find("\"cancelar\"") != std::string::npos ? "cancelar"
                                                                                 : "?");
            res.set_content(
                consulta ? R"({"codmensagem":2,"mensagem":"ok","detalhe":{"status":"PROC_PAG"}})"
                         : R"({"codmensagem":2,"mensagem":"ok","detalhe":{}})",
                "application/json");
        });
    geral->urlapitef = servico.url(QStringLiteral("/"));
    vendedores(loja.caixa, {2});
    loja.caixa.roteiro.responde(true);
    loja.caixa.respostas["Tfprocessatef"] = [](QDialog &d) {
        auto &f = static_cast<Tfprocessatef &>(d);
        f.tempoTimer();
        return f.result();
    };
    int fechamentos = 0;
    loja.caixa.respostas["Trelv18"] = [&](QDialog &) {
        // the charge undone before the closing
        EXPECT_EQ(linhas(QStringLiteral("select * from tef")), 0);
        return ++fechamentos, 0;
    };
    Tfuntef menu;
    funcao(menu, 3);
    EXPECT_EQ(fechamentos, 1);
    EXPECT_EQ(rotas, (std::vector<std::string>{"consultar", "cancelar"}));
}

TEST(Funcoes, ZeroCloses)
{
    Loja loja;
    Tfuntef menu;
    menu.show();
    funcao(menu, 0);
    EXPECT_FALSE(menu.isVisible());
    EXPECT_EQ(loja.caixa.mostrou("Tfvalida"), 0);
}

// Ctrl D in a sale: supervisor, no method, 30,00, yes: one withdrawal saved without the cash
// form's own question, the sale's items kept.
TEST(Funcoes, CtrlDRecordsAWithdrawalAndKeepsTheSale)
{
    Loja loja(QStringLiteral(
        "update param2 set param198='TRUE'; update param set PORTAORCAMENTO='LPT1'"));
    loja.caixa.inst.escreve("portas.ini", "[PORTAS]\r\nLPT1=c:\\duvela\\lpt1.txt\r\n");
    loja.caixa.vendedor(2);
    std::deque<std::function<void(Tfpega &)>> pegas{[](Tfpega &p) { p.tcodforma = 0; },
                                                    [](Tfpega &p) { p.tvalor->setValue(30); }};
    std::vector<QString> titulos;
    loja.caixa.respostas["Tfpega"] = [&](QDialog &d) {
        auto &p = static_cast<Tfpega &>(d);
        titulos.push_back(p.titulo->text());
        pegas.front()(p);
        pegas.pop_front();
        return 1;
    };
    auto tela = abretela();
    passa(*tela, "1");
    loja.caixa.roteiro.responde(true);
    tecla(tela->tcodigo, Qt::Key_D, Qt::ControlModifier);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(titulos,
              std::vector<QString>({"Escolha o tipo da sangria", "Digite o valor da sangria"}));
    EXPECT_EQ(loja.caixa.textos(),
              QStringList{"Tem certeza que deseja retirar R$ 30,00 do caixa? "});
    EXPECT_EQ(linhas("select * from fcaixa"), 1);
    EXPECT_EQ(valor("select sangria from fcaixa"), "30");
    EXPECT_EQ(valor("select vendedor from fcaixa"), "1");
    EXPECT_EQ(valor("select historico from fcaixa"), "Sangria (Ctrl D) efetuada por: G");
    EXPECT_EQ(linhas("select * from pdv"), 1);
    EXPECT_EQ(fcaixa, nullptr);
}

// The history takes 50 typed or pasted characters, while the texts the till puts in keep
// their 80 characters: Ctrl E names its user whole on the row and on the voucher, and a
// movement of the back office opened and saved keeps its history as it came.
TEST(Funcoes, TheHistoryTakesFiftyTypedCharactersAndKeepsTheTillsEighty)
{
    const QString quick =
        QStringLiteral("adição de fundo de caixa (Ctrl E) efetuado por: OPERADORA CAIXA1");
    const QString retaguarda = QString(70, u'R');
    {
        Loja loja(QStringLiteral(
            "update param2 set param198='TRUE'; update param set PORTAORCAMENTO='LPT1'"));
        loja.caixa.inst.escreve("portas.ini", "[PORTAS]\r\nLPT1=c:\\duvela\\lpt1.txt\r\n");
        loja.caixa.vendedor(2);
        geral->usua = QStringLiteral("OPERADORA CAIXA1");
        std::deque<std::function<void(Tfpega &)>> pegas{[](Tfpega &p) { p.tcodforma = 0; },
                                                        [](Tfpega &p) { p.tvalor->setValue(25); }};
        loja.caixa.respostas["Tfpega"] = [&](QDialog &d) {
            pegas.front()(static_cast<Tfpega &>(d));
            pegas.pop_front();
            return 1;
        };
        auto tela = abretela();
        loja.caixa.roteiro.responde(true);
        tecla(tela->tcodigo, Qt::Key_E, Qt::ControlModifier);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(valor("select fundodecaixa from fcaixa"), "25");
        EXPECT_EQ(QString::fromStdString(valor("select historico from fcaixa")), quick);
        EXPECT_TRUE(linhasimpressas(caminho(QStringLiteral("c:\\duvela\\lpt1.txt")))
                        .contains("HISTÓRICO: " + quick));
    }
    Loja loja("update param set acesso60_1='True', acesso60_4='True'; insert into fcaixa(codigo,"
              "data,hora,operador,pagamentos,historico,numerodeordempdv) values(5,'2026-01-02',"
              "'10:00:00','H',10,'" +
              retaguarda + "',0)");
    loja.caixa.respostas["Tfconsulta"] = [](QDialog &) {
        retornoconsulta = QStringLiteral("5");
        return 1;
    };
    auto *f = new Tfcaixa;
    f->pesquisaregistros();
    EXPECT_EQ(f->thistorico->text(), retaguarda);
    // typed in it, the history may lose characters but gains none
    f->thistorico->setFocus();
    f->thistorico->end(false);
    QTest::keyClicks(f->thistorico, QStringLiteral("XY"));
    QTest::keyClick(f->thistorico, Qt::Key_Backspace);
    EXPECT_EQ(f->thistorico->text(), QString(69, u'R'));
    f->thistorico->setText(retaguarda);
    loja.caixa.roteiro.responde(true);
    f->bsalvaClick();
    EXPECT_EQ(QString::fromStdString(valor("select historico from fcaixa where codigo=5")),
              retaguarda);
    // a new movement's history is typed to 50 characters
    f->binsereClick();
    f->thistorico->setFocus();
    QTest::keyClicks(f->thistorico, QString(60, u'D'));
    EXPECT_EQ(f->thistorico->text(), QString(50, u'D'));
    // typed in small letters, the history and the user go in capitals, to the same 50
    f->thistorico->clear();
    QTest::keyClicks(f->thistorico, QString(60, u'd'));
    EXPECT_EQ(f->thistorico->text(), QString(50, u'D'));
    // pasted, it is cut where the field reaches 50, wherever it goes in; into a history of 50
    // or more the till put in, nothing goes
    struct Colagem
    {
        const char *nome;
        QString antes;
        int inicio, selecao; // where the paste goes, and how much of the text it replaces
        QString depois;
    };
    const QString curto = QString(45, u'R');
    const Colagem colagens[] = {
        {"into the empty field", {}, 0, 0, QString(50, u'C')},
        {"over the whole of a longer history", retaguarda, 0, 70, QString(50, u'C')},
        {"into the middle of a shorter one", curto, 10, 0,
         QString(10, u'R') + QString(5, u'C') + QString(35, u'R')},
        {"over part of a shorter one", curto, 10, 20,
         QString(10, u'R') + QString(25, u'C') + QString(15, u'R')},
        {"at the end of a longer one", retaguarda, 70, 0, retaguarda},
        {"over part of a longer one", retaguarda, 10, 5, retaguarda},
    };
    QGuiApplication::clipboard()->setText(QString(60, u'c'));
    for (const Colagem &c : colagens) {
        SCOPED_TRACE(c.nome);
        f->thistorico->setText(c.antes);
        if (c.selecao)
            f->thistorico->setSelection(c.inicio, c.selecao);
        else
            f->thistorico->setCursorPosition(c.inicio);
        QTest::keyClick(f->thistorico, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(f->thistorico->text(), c.depois);
    }
    // pasted over a whole preset it begins as, the paste is cut to 50 all the same
    QGuiApplication::clipboard()->setText(QString(50, u'R') + QString(10, u'c'));
    for (const QString &preset : {QString(50, u'R') + QString(30, u'X'), QString(80, u'R')}) {
        f->thistorico->setText(preset);
        f->thistorico->selectAll();
        QTest::keyClick(f->thistorico, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(f->thistorico->text(), QString(50, u'R'));
    }
    f->toperador->clear();
    QTest::keyClicks(f->toperador, QStringLiteral("maria"));
    EXPECT_EQ(f->toperador->text(), QStringLiteral("MARIA"));
    delete f;
}

TEST(Funcoes, OneShotAndSaveRefusals)
{
    struct Caso
    {
        const char *nome;
        std::function<void(Tfcaixa &)> prepara;
        QStringList textos;
        int linhas;
    };
    const Caso casos[] = {
        {"a one-shot withdrawal of zero",
         [](Tfcaixa &c) {
             c.suprimentosangria = c.somentesangria = true;
             c.FormShow();
         },
         {"Para esta operação é obrigatório informar Sangria ou Suprimento "},
         0},
        {"a payment without history",
         [](Tfcaixa &c) {
             c.binsereClick();
             c.tpagamentos->setValue(5);
             c.salvar();
         },
         {"Informe o histórico do pagamento"},
         0},
        {"a count without method",
         [](Tfcaixa &c) {
             c.binsereClick();
             c.tcoleta->setValue(5);
             c.salvar();
         },
         {"Para coleta é preciso informar uma forma de recebimento"},
         0},
        {"insert twice",
         [](Tfcaixa &c) {
             c.binsereClick();
             c.binsereClick();
         },
         {"Você já está usando o modo inclusão"},
         0},
        {"the history in the title, as it or the method's name changes",
         [](Tfcaixa &c) {
             c.binsereClick();
             EXPECT_EQ(c.titulo->text(), "Incluindo");
             c.thistorico->setText("CONTA \"LUZ\"");
             EXPECT_EQ(c.thistorico->text(), "CONTA 'LUZ'");
             c.titulo->setText("Incluindo");
             c.tnomeforma->setText("DINHEIRO");
             EXPECT_EQ(c.titulo->text(), "CONTA 'LUZ'");
         },
         {},
         0},
        {"an apostrophe in the history",
         [](Tfcaixa &c) {
             c.binsereClick();
             c.tpagamentos->setValue(5);
             c.thistorico->setText("D'AGUA \"LUZ\"");
             c.thistorico->textEdited(c.thistorico->text());
             c.salvar();
         },
         {"Confirma a Gravação deste registro ?"},
         1},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Loja loja;
        if (c.linhas) loja.caixa.roteiro.responde(true);
        auto *f = new Tfcaixa;
        c.prepara(*f);
        EXPECT_EQ(loja.caixa.textos(), c.textos);
        EXPECT_EQ(linhas("select * from fcaixa"), c.linhas);
        if (c.linhas) {
            EXPECT_EQ(valor("select historico from fcaixa"), "D'AGUA 'LUZ'");
        }
        delete f;
    }
}

// The fiscal printer registers the movement; when it fails nothing is saved. A voucher port
// that does not open only warns.
TEST(Funcoes, TheVoucherOnTheFiscalPrinterOrAPortThatFails)
{
    for (bool falha : {false, true}) {
        Loja loja;
        auto *ecf = new ecf::ImpressoraFiscalFalsa;
        if (falha) ecf->falhas[QStringLiteral("Sangria")] = 1;
        geral->ecf.reset(ecf);
        loja.caixa.roteiro.responde(true);
        auto *f = new Tfcaixa;
        f->suprimentosangria = true;
        f->binsereClick();
        f->tsangria->setValue(12);
        f->salvar();
        EXPECT_EQ(linhas("select * from fcaixa"), falha ? 0 : 1);
        if (!falha) {
            ASSERT_EQ(ecf->movimentos.size(), 1u);
            EXPECT_EQ(ecf->movimentos[0].second, Money(12).raw());
        } else {
            EXPECT_TRUE(loja.caixa.textos().contains(
                "Não foi possível imprimir o comprovante\rOs dados não serão gravados"));
        }
        delete f;
    }
    Loja loja(QStringLiteral("update param set PORTAORCAMENTO='LPT2'"));
    loja.caixa.inst.escreve("portas.ini", "[PORTAS]\r\nLPT2=/nao/existe/porta\r\n");
    loja.caixa.roteiro.responde(true);
    auto *f = new Tfcaixa;
    f->suprimentosangria = true;
    f->binsereClick();
    f->tfundodecaixa->setValue(7);
    f->salvar();
    EXPECT_EQ(linhas("select * from fcaixa"), 1);
    ASSERT_EQ(loja.caixa.textos().size(), 2);
    EXPECT_TRUE(loja.caixa.textos()[1].startsWith(
        "Impressora desligada ou fora da rede ou você tem que dar permissão "));
    delete f;
}

// The paper of a withdrawal states what was saved, on the voucher port as on the fiscal
// printer: one the database refuses prints nothing anywhere and says it was not saved, one
// saved prints its amount as the row holds it.
TEST(Funcoes, AWithdrawalsPaperPrintsOnlyOnceTheWithdrawalIsSaved)
{
    for (const bool fiscal : {false, true})
        for (const bool recusa : {true, false}) {
            SCOPED_TRACE(std::string(fiscal ? "fiscal printer, " : "voucher port, ") +
                         (recusa ? "refused" : "saved"));
            Loja loja(QStringLiteral("update param set PORTAORCAMENTO='LPT2'"));
            if (recusa)
                loja.ajusta(QStringLiteral(
                    "create exception e_semfcaixa 'fcaixa fechada';\n"
                    "create trigger t_semfcaixa for fcaixa before insert as begin exception "
                    "e_semfcaixa; end"));
            loja.caixa.inst.escreve("portas.ini", "[PORTAS]\r\nLPT2=c:\\duvela\\sangria.txt\r\n");
            const QString papel = loja.caixa.inst.arquivo("sangria.txt");
            auto *ecf = new ecf::ImpressoraFiscalFalsa;
            if (fiscal) geral->ecf.reset(ecf);
            loja.caixa.roteiro.responde(true);
            auto *f = new Tfcaixa;
            f->suprimentosangria = true;
            f->binsereClick();
            f->tsangria->setValue(12);
            EXPECT_EQ(f->salvar(), !recusa);
            EXPECT_EQ(linhas("select * from fcaixa"), recusa ? 0 : 1);
            const QStringList impresso = linhasimpressas(papel);
            EXPECT_EQ(impresso.contains("VALOR: 12,00"), !recusa && !fiscal)
                << impresso.join('|').toStdString();
            const decltype(ecf->movimentos) registrados =
                fiscal && !recusa
                    ? decltype(ecf->movimentos){{QStringLiteral("Sangria"), Money(12).raw()}}
                    : decltype(ecf->movimentos){};
            EXPECT_EQ(ecf->movimentos, registrados);
            EXPECT_EQ(
                loja.caixa.textos().contains("Ocorreu um erro na gravação deste registro fcaixa "),
                recusa);
            if (!fiscal) delete ecf;
            delete f;
        }
}

// A fiscal printer's registration cannot be undone: when the row's transaction fails after it
// (its commit refused), no row stands and the operator is told the printer registered the
// movement, that he does not register it twice.
TEST(Funcoes, AWithdrawalTheFiscalPrinterRegisteredButTheDatabaseDidNotCommitIsToldSo)
{
    Loja loja;
    loja.ajusta(QStringLiteral(
        "create exception e_semcommitfcaixa 'commit recusado';\n"
        "create trigger t_semcommitfcaixa on transaction commit as begin if (exists(select 1 "
        "from fcaixa where sangria=12)) then exception e_semcommitfcaixa; end"));
    auto *ecf = new ecf::ImpressoraFiscalFalsa;
    geral->ecf.reset(ecf);
    loja.caixa.roteiro.responde(true);
    auto *f = new Tfcaixa;
    f->suprimentosangria = true;
    f->binsereClick();
    f->tsangria->setValue(12);
    EXPECT_FALSE(f->salvar());
    EXPECT_EQ(linhas("select * from fcaixa"), 0);
    EXPECT_EQ(ecf->movimentos.size(), 1u);
    const QStringList textos = loja.caixa.textos();
    ASSERT_FALSE(textos.isEmpty());
    EXPECT_TRUE(textos.last().startsWith(
        "A impressora fiscal registrou o movimento, mas este registro fcaixa não foi gravado: "))
        << textos.join('|').toStdString();
    EXPECT_TRUE(textos.last().endsWith("\rNão repita o movimento na impressora."));
    delete f;
}

// With the server on line the copy goes there with code 0; a till that stopped between its
// own row and the copy sends it when the window shows next, once.
TEST(Funcoes, TheServerCopyAndItsResend)
{
    apoio::Caixa caixa;
    if (!caixa.servidormysql("balcoracaixa", fcaixaservidor)) GTEST_SKIP() << "no MariaDB";
    Inicio inicio;
    login();
    caixa.roteiro.responde(true);
    auto *f = new Tfcaixa;
    f->suprimentosangria = true;
    f->binsereClick();
    f->tfundodecaixa->setValue(50);
    f->salvar();
    delete f;
    EXPECT_EQ(valorservidor("select count(*) from fcaixa"), "1");
    EXPECT_EQ(valorservidor("select fundodecaixa from fcaixa"), "50");
    EXPECT_EQ(valorservidor("select numerounico from fcaixa"),
              valor("select numerounico from fcaixa"));
    // the copy lost: the next showing sends it again, and only once
    EXPECT_TRUE(gravaservidor(QStringLiteral("delete from fcaixa")));
    for (int i = 0; i < 2; ++i) {
        Tfcaixa g;
        g.FormShow();
    }
    EXPECT_EQ(valorservidor("select count(*) from fcaixa"), "1");
    EXPECT_EQ(valorservidor("select numerodeordempdv from fcaixa"),
              valor("select codigo from fcaixa"));
}

// A withdrawal's copy whose commit the server took while the answer was lost on the way: the
// server is asked before the copy goes again, and the back office counts the withdrawal once,
// nothing left queued to copy it again.
TEST(Funcoes, AServerCopyWhoseCommitsAnswerWasLostIsWrittenOnce)
{
    apoio::Caixa caixa;
    if (!caixa.servidormysql("balcoracaixa", fcaixaservidor)) GTEST_SKIP() << "no MariaDB";
    const ServidorMysql servidor = ServidorMysql::doAmbiente();
    IntermediarioMysql rede(servidor.host, servidor.porta);
    caixa.pdvini(servidor, "balcoracaixa_" + QString::number(QCoreApplication::applicationPid()),
                 rede.porta());
    Inicio inicio;
    login();
    caixa.roteiro.responde(true);
    rede.perdeconfirmacao(QStringLiteral("insert into FCAIXA"));
    auto *f = new Tfcaixa;
    f->suprimentosangria = true;
    f->binsereClick();
    f->tsangria->setValue(25);
    f->salvar();
    delete f;
    EXPECT_EQ(rede.perdidas(), 1);
    EXPECT_EQ(valorservidor("select count(*) from fcaixa"), "1");
    EXPECT_EQ(valorservidor("select sangria from fcaixa"), "25");
    EXPECT_EQ(valortrafego("select count(*) from envrec"), "0");
}

// Whether the copy of a cash row is on the server, or on its way in the queue while the server
// is down, is read before the row is sent again; a count that could not be read sends nothing
// (over a copy that may be there) and the next showing asks again.
TEST(Funcoes, ACopyThatCouldNotBeCountedIsNotSentAgain)
{
    for (const bool online : {true, false}) {
        SCOPED_TRACE(online ? "server on line" : "server down");
        apoio::Caixa caixa;
        if (online) {
            if (!caixa.servidormysql("balcoracaixa", fcaixaservidor)) {
                std::printf("no MariaDB: server on line skipped\n");
                continue;
            }
        } else {
            caixa.pdvini(ServidorMysql{QStringLiteral("127.0.0.1"), QStringLiteral("u"),
                                       QStringLiteral("s"), 1},
                         QStringLiteral("servidor"));
        }
        Inicio inicio;
        try {
            login();
        } catch (const std::exception &) {
            // the server down: its last step fails and the till goes on without it
        }
        caixa.roteiro.responde(true);
        auto *f = new Tfcaixa;
        f->suprimentosangria = true;
        f->binsereClick();
        f->tfundodecaixa->setValue(50);
        f->salvar();
        delete f;
        const auto copia = [online] {
            return online ? valorservidor("select codigo||' '||numerounico from fcaixa")
                          : valortrafego("select count(*) from envrec");
        };
        const std::string antes = copia();
        ASSERT_FALSE(antes.empty());
        QStringList enviados;
        defineganchogravacao([&](const QString &sql) {
            if (sql.contains(QLatin1String("FCAIXA"))) enviados << sql;
        });
        {
            LeituraQueFalha falha(online ? QStringLiteral("select numerounico from fcaixa")
                                         : QStringLiteral("select comandos from envrec"),
                                  1);
            Tfcaixa g;
            g.FormShow();
            EXPECT_EQ(falha.falhas(), 1);
        }
        defineganchogravacao({});
        EXPECT_TRUE(enviados.isEmpty()) << enviados.join('\n').toStdString();
        EXPECT_EQ(copia(), antes);
    }
}

namespace {

// The demo day of the closing: DINHEIRO sold 150,00 and counted 140,00, CARTAO sold 80,00,
// change 10,00, float 50,00, withdrawal 20,00.
QString diafechamento(const QString &dinheiro = QStringLiteral("150"))
{
    const QString hoje = QDate::currentDate().toString("yyyy-MM-dd");
    return "insert into formas(codigo,tipo) values(2,'CARTAO');"
           "insert into fec_saidas(numero,data,hora,datacaixa,troco,contravale,usuario) "
           "values(1,'" +
           hoje + "','10:00:00','" + hoje +
           "',10,0,'G');"
           "insert into tipovend(numero,codtipo,nometipo,valorpago,operador) "
           "values(1,1,'DINHEIRO'," +
           dinheiro +
           ",'G');"
           "insert into tipovend(numero,codtipo,nometipo,valorpago,operador) "
           "values(1,2,'CARTAO',80,'G');"
           "insert into fcaixa(codigo,data,hora,operador,formapagto,nomeforma,coleta) values(1,'" +
           hoje +
           "','18:00:00','G',1,'DINHEIRO',140);"
           "insert into fcaixa(codigo,data,hora,operador,fundodecaixa) values(2,'" +
           hoje +
           "','08:00:00','G',50);"
           "insert into fcaixa(codigo,data,hora,operador,sangria,historico) values(3,'" +
           hoje + "','12:00:00','G',20,'RETIRADA');";
}

// The PIX the store kept from sales it threw away: today 10,00 and 5,50 (no store written),
// yesterday 7,00, 3,00 today at store 2; and a received one, a sale's payment, not kept.
QString pixmantidos()
{
    const QString hoje = QDate::currentDate().toString("yyyy-MM-dd");
    const QString ontem = QDate::currentDate().addDays(-1).toString("yyyy-MM-dd");
    QString sql;
    const struct
    {
        int numero;
        QString data;
        const char *valor, *codloja, *status;
    } linhas[] = {{50, hoje, "10", "1", "PIX MANTIDO"},
                  {51, hoje, "5.5", "null", "PIX MANTIDO"},
                  {52, ontem, "7", "1", "PIX MANTIDO"},
                  {53, hoje, "3", "2", "PIX MANTIDO"},
                  {54, hoje, "20", "1", "PIX RECEBIDO"}};
    for (const auto &l : linhas)
        sql +=
            QStringLiteral(";insert into tipovorc(numero,codtipo,nometipo,data,valorpago,codloja,"
                           "idpix,statuspix) values(%1,6,'PIX SICOOB','%2',%3,%4,'TX%1','%5')")
                .arg(l.numero)
                .arg(l.data, QString::fromLatin1(l.valor), QString::fromLatin1(l.codloja),
                     QString::fromLatin1(l.status));
    return sql;
}

} // namespace

// The closing's text and page; the PIX the store kept are listed apart, in none of the totals,
// and the blind count does not list them.
TEST(Funcoes, TheClosingTextAndPage)
{
    Loja loja(diafechamento() + "update param2 set acesso118='True'" + pixmantidos());
    QStringList pagina, sobrepostos;
    loja.caixa.respostas["relatorio::PreviaRelatorio"] = [&](QDialog &d) {
        auto &p = static_cast<relatorio::PreviaRelatorio &>(d);
        for (const auto &pg : p.paginas) {
            pagina << pg.textos();
            sobrepostos << pg.sobreposicoes();
        }
        return 1;
    };
    Trelv18 r;
    r.tiporelatorio->setCurrentIndex(1);
    r.imprimeClick();
    const QStringList texto = linhasimpressas(caminho(QStringLiteral("\\duvela\\fecaixa.txt")));
    // each method against what it should hold: the cash line takes the change, the float and
    // the withdrawal (rows without a method are the drawer's cash), so the lines add up to the
    // drawer's difference
    for (const char *l :
         {"DINHEIRO       150,00   140,00    -30,00", "CARTAO          80,00     0,00    -80,00",
          "Totalizacao:   230,00   140,00   -110,00", "      (=)      Total vendido:     220,00",
          "      (=) Diferenca no Caixa:    -110,00", "PIX mantidos pela loja: 3          18,50"})
        EXPECT_TRUE(texto.contains(QString::fromLatin1(l))) << l << "\n"
                                                            << texto.join('\n').toStdString();
    EXPECT_FALSE(texto.join('\n').contains("Contra-Vales"));
    const int i = pagina.indexOf("(-) Contra-Vales:");
    ASSERT_GE(i, 0) << pagina.join('|').toStdString();
    EXPECT_EQ(pagina[i + 1], "0,00");
    EXPECT_EQ(pagina.at(pagina.indexOf("(=) Diferença no Caixa:") + 1), "-110,00");
    // the page's method lines and their total, as the text has them
    const int dinheiro = pagina.indexOf("DINHEIRO");
    ASSERT_GE(dinheiro, 0) << pagina.join('|').toStdString();
    EXPECT_EQ(pagina.mid(dinheiro, 4), (QStringList{"DINHEIRO", "150,00", "140,00", "-30,00"}));
    const int total = pagina.indexOf("Totalização");
    ASSERT_GE(total, 0) << pagina.join('|').toStdString();
    EXPECT_EQ(pagina.mid(total, 4), (QStringList{"Totalização", "230,00", "140,00", "-110,00"}));
    const int p = pagina.indexOf("PIX mantidos pela loja: 3");
    ASSERT_GE(p, 0) << pagina.join('|').toStdString();
    EXPECT_EQ(pagina[p + 1], "18,50");
    EXPECT_TRUE(loja.caixa.textos().isEmpty()) << loja.caixa.textos().join('|').toStdString();
    // a closing that worked writes no statement to the error log
    const QString log = loja.caixa.inst.arquivo("logerros.txt");
    const QString erros = QFile::exists(log) ? apoio::letexto(log) : QString();
    EXPECT_FALSE(erros.contains("select", Qt::CaseInsensitive)) << erros.toStdString();

    // the blind count: 0,00 registered and difference, no summary; its page shows what was
    // counted and nothing that tells how far off the count is
    pagina.clear();
    r.tiporelatorio->setCurrentIndex(0);
    r.imprimeClick();
    const QStringList cego = linhasimpressas(caminho(QStringLiteral("\\duvela\\fecaixa.txt")));
    EXPECT_TRUE(cego.contains("DINHEIRO         0,00   140,00      0,00"))
        << cego.join('\n').toStdString();
    EXPECT_FALSE(cego.join('\n').contains("Total vendido"));
    EXPECT_FALSE(cego.join('\n').contains("PIX mantidos"));
    EXPECT_TRUE(pagina.contains("Relatório de caixa cego"));
    EXPECT_FALSE(pagina.contains("(=) Total vendido:"));
    EXPECT_EQ(pagina.filter("PIX mantidos"), QStringList());
    EXPECT_FALSE(pagina.contains("(=) Diferença no Caixa:"));
    EXPECT_FALSE(pagina.contains("(-) Contra-Vales:"));
    EXPECT_EQ(pagina.mid(pagina.indexOf("DINHEIRO"), 2), (QStringList{"DINHEIRO", "140,00"}));
    EXPECT_EQ(pagina.mid(pagina.indexOf("Totalização"), 2), (QStringList{"Totalização", "140,00"}));
    for (const char *numero : {"150,00", "80,00", "-30,00", "-80,00", "-110,00", "230,00"})
        EXPECT_FALSE(pagina.contains(QString::fromLatin1(numero))) << numero;
    // no text of either page runs under another
    EXPECT_EQ(sobrepostos, QStringList());
}

// A figure of the closing that could not be read is told by its stage, and the text and the
// page say so where it goes, and where every figure that rests on it goes: no difference is
// printed as if the closing were whole, and a closing missing a figure says it is incomplete.
// The PIX the store kept that could not be read are told, and the report says so where their
// line goes, never leaving it out as if there were none; the drawer's figures stand.
TEST(Funcoes, TheClosingTellsASumItCouldNotRead)
{
    Loja loja(diafechamento() + pixmantidos());
    QStringList pagina;
    loja.caixa.respostas["relatorio::PreviaRelatorio"] = [&](QDialog &d) {
        for (const auto &pg : static_cast<relatorio::PreviaRelatorio &>(d).paginas)
            pagina << pg.textos();
        return 1;
    };
    const QString incompleto = QStringLiteral("Fechamento incompleto: erro na leitura");
    const struct
    {
        const char *trecho, *mensagem;
        QStringList linhas;                     // in the text
        QList<std::pair<QString, QString>> pag; // on the page: a label and what follows it
        bool completo;
    } casos[] = {
        {"as csangria FROM fcaixa",
         "5) Erro ao gerar relatório: ",
         {"DINHEIRO       150,00   140,00    -30,00", "      (=)      Total vendido:     220,00",
          "      (-)           Sangrias:       ERRO", "      (=) Diferenca no Caixa:       ERRO",
          "PIX mantidos pela loja: 3          18,50"},
         {{"(-) Sangrias:", "erro na leitura"},
          {"(=) Total vendido:", "220,00"},
          {"(=) Diferença no Caixa:", "erro na leitura"},
          {"PIX mantidos pela loja: 3", "18,50"}},
         false},
        {"relafcaixa",
         "6) Erro ao gerar relatório: ",
         {"Formas de pagamento: erro na leitura", "      (-)    Trocos Emitidos:      10,00",
          "      (=)      Total vendido:       ERRO", "      (=) Diferenca no Caixa:       ERRO"},
         {{"(=) Total vendido:", "erro na leitura"},
          {"(-) Sangrias:", "20,00"},
          {"(=) Diferença no Caixa:", "erro na leitura"}},
         false},
        {"from tipovorc",
         "Erro ao ler os PIX mantidos pela loja: ",
         {"PIX mantidos pela loja: erro na leitura", "      (=) Diferenca no Caixa:    -110,00"},
         {{"PIX mantidos pela loja:", "erro na leitura"}, {"(=) Diferença no Caixa:", "-110,00"}},
         true},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.trecho);
        pagina.clear();
        const qsizetype antes = loja.caixa.textos().size();
        Trelv18 r;
        r.tiporelatorio->setCurrentIndex(1);
        LeituraQueFalha falha(QString::fromLatin1(c.trecho), 1);
        r.imprimeClick();
        EXPECT_EQ(falha.falhas(), 1);
        const QStringList textos = loja.caixa.textos().mid(antes);
        ASSERT_EQ(textos.size(), 1) << textos.join('|').toStdString();
        EXPECT_TRUE(textos[0].startsWith(QString::fromUtf8(c.mensagem))) << textos[0].toStdString();
        const QStringList texto = linhasimpressas(caminho(QStringLiteral("\\duvela\\fecaixa.txt")));
        for (const QString &l : c.linhas)
            EXPECT_TRUE(texto.contains(l)) << l.toStdString() << "\n"
                                           << texto.join('\n').toStdString();
        EXPECT_EQ(texto.contains(incompleto), !c.completo) << texto.join('\n').toStdString();
        for (const auto &[rotulo, valor] : c.pag) {
            const int p = pagina.indexOf(rotulo);
            ASSERT_GE(p, 0) << rotulo.toStdString() << " " << pagina.join('|').toStdString();
            EXPECT_EQ(pagina[p + 1], valor) << rotulo.toStdString();
        }
        EXPECT_EQ(pagina.contains(incompleto), !c.completo) << pagina.join('|').toStdString();
    }
}

// F2 in the seller, operator and payment-method fields: the lookup, then the code and its name.
TEST(Funcoes, TheClosingsLookupsFillTheirFields)
{
    Loja loja;
    QStringList instrucoes;
    QString escolha;
    loja.caixa.respostas["Tfconsulta"] = [&](QDialog &) {
        instrucoes << instrucaoconsulta;
        retornoconsulta = escolha;
        return 1;
    };
    Trelv18 r;
    r.show();
    QApplication::setActiveWindow(&r);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&r));
    const auto f2 = [&](QWidget *campo, const QString &chave) {
        escolha = chave;
        campo->setFocus();
        QKeyEvent tecla(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
        QApplication::sendEvent(campo, &tecla);
    };
    f2(r.vendedor, QStringLiteral("1"));
    EXPECT_EQ(r.vendedor->inteiro(), 1);
    EXPECT_EQ(r.lvendedor->text(), "VENDEDOR DEMONSTRACAO");
    f2(r.tcodoperador, QStringLiteral("2"));
    EXPECT_EQ(r.tcodoperador->inteiro(), 2);
    EXPECT_EQ(r.loperador->text(), "GERENTE DEMONSTRACAO");
    f2(r.tforma, QStringLiteral("1"));
    EXPECT_EQ(r.tforma->inteiro(), 1);
    EXPECT_EQ(r.lformas->text(), "DINHEIRO");
    // nothing chosen: the field keeps what it had
    f2(r.vendedor, QString());
    EXPECT_EQ(r.lvendedor->text(), "VENDEDOR DEMONSTRACAO");
    EXPECT_EQ(instrucoes,
              (QStringList{"select codigo,nome FROM vendedor", "select codigo,nome FROM vendedor",
                           "select codigo,tipo FROM formas", "select codigo,nome FROM vendedor"}));
    EXPECT_TRUE(r.movimentacao.isEmpty());
    EXPECT_TRUE(loja.caixa.textos().isEmpty()) << loja.caixa.textos().join('|').toStdString();
}

TEST(Funcoes, WideAmountsLoseNoDigitAndNoSign)
{
    EXPECT_EQ(colunavalor(Money::fromText("100.000,00"), 9), "100000,00");
    EXPECT_EQ(colunavalor(Money::fromText("-123.456,78"), 9), "-123456,78");
    EXPECT_EQ(colunavalor(Money::fromText("1.234,56"), 9), " 1.234,56");
    Loja loja(diafechamento(QStringLiteral("123456.78")));
    loja.caixa.respostas["relatorio::PreviaRelatorio"] = [](QDialog &) { return 1; };
    Trelv18 r;
    r.tiporelatorio->setCurrentIndex(1);
    r.imprimeClick();
    const QString texto =
        linhasimpressas(caminho(QStringLiteral("\\duvela\\fecaixa.txt"))).join('\n');
    EXPECT_TRUE(texto.contains("DINHEIRO    123456,78   140,00-123336,78")) << texto.toStdString();
}

// The closing's filters: the payment method narrows the method lines and none of the drawer's
// sums, the period reads the till's date of the sales or their own, a user typed in small
// letters is the user kept in capitals. The PIX the store kept go by their day, store and
// method.
TEST(Funcoes, TheClosingsFilters)
{
    const QString ontem = QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    // the sale belongs to yesterday's till, made today
    Loja loja(diafechamento() + "update fec_saidas set datacaixa='" + ontem + "'" + pixmantidos());
    loja.caixa.respostas["relatorio::PreviaRelatorio"] = [](QDialog &) { return 1; };
    const char *vendido = "DINHEIRO       150,00   140,00    -30,00";
    const struct
    {
        const char *nome;
        int forma;
        bool datadavenda;
        const char *usuario;
        QStringList linhas;
        QStringList ausentes;
        bool desdeontem = false;
        const char *loja = "";
    } casos[] = {
        {"till's date",
         0,
         false,
         "",
         {"DINHEIRO         0,00   140,00    110,00", "PIX mantidos pela loja: 3          18,50"},
         {"CARTAO"}},
        {"sale's date", 0, true, "", {vendido, "CARTAO          80,00     0,00    -80,00"}, {}},
        {"one method",
         1,
         true,
         "",
         {vendido, "Trocos Emitidos:      10,00", "Fundo de Caixa:      50,00",
          "Sangrias:      20,00"},
         {"CARTAO", "PIX mantidos"}},
        {"the kept PIX's method", 6, true, "", {"PIX mantidos pela loja: 3          18,50"}, {}},
        // the kept PIX carry no user: the store's show in every user's closing
        {"user typed small",
         0,
         true,
         "g",
         {vendido, "PIX mantidos pela loja: 3          18,50"},
         {}},
        {"from yesterday", 0, true, "", {"PIX mantidos pela loja: 4          25,50"}, {}, true},
        {"store 2",
         0,
         true,
         "",
         {"PIX mantidos pela loja: 1           3,00"},
         {"DINHEIRO"},
         false,
         "2 - FILIAL"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        Trelv18 r;
        r.tiporelatorio->setCurrentIndex(1);
        r.filtro->setCurrentText(c.datadavenda ? QStringLiteral("DATA DA VENDA")
                                               : QStringLiteral("DATA DO CAIXA"));
        if (c.forma > 0) r.tforma->setValue(c.forma);
        if (c.desdeontem) r.tdata1->setDate(QDate::currentDate().addDays(-1));
        r.tnumeroloja->setCurrentText(QString::fromLatin1(c.loja));
        QTest::keyClicks(r.TUSUARIO, QString::fromLatin1(c.usuario));
        r.imprimeClick();
        const QString junto =
            linhasimpressas(caminho(QStringLiteral("\\duvela\\fecaixa.txt"))).join('\n');
        for (const QString &l : c.linhas)
            EXPECT_TRUE(junto.contains(l)) << l.toStdString() << "\n" << junto.toStdString();
        for (const QString &a : c.ausentes)
            EXPECT_FALSE(junto.contains(a)) << junto.toStdString();
        EXPECT_EQ(r.TUSUARIO->text(), QString::fromLatin1(c.usuario).toUpper());
    }
    EXPECT_TRUE(loja.caixa.textos().isEmpty()) << loja.caixa.textos().join('|').toStdString();
}

// Where the closing prints: the destination chosen is the next opening's, "Normal" the first
// time; the receipt printer named with hyphens takes the library, one it does not know gets
// the text on its port.
TEST(Funcoes, TheClosingsDestinationAndReceiptPrinter)
{
    Loja loja(diafechamento() + "update param set PORTAORCAMENTO='COM1'");
    loja.caixa.inst.escreve("portas.ini", "[PORTAS]\r\nCOM1=c:\\duvela\\com1.bin\r\n");
    const QString porta = loja.caixa.inst.arquivo(QStringLiteral("com1.bin"));
    {
        Trelv18 r;
        EXPECT_EQ(r.destino->currentText(), QStringLiteral("Normal"));
        r.destino->setCurrentIndex(2);
        r.close();
    }
    const struct
    {
        const char *modelo;
        int codigo; // the library's model, -1 when it is not used
    } casos[] = {{"mp-4200-th", 7}, {"OUTRA", -1}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.modelo);
        FechaPorta();
        QFile::remove(porta);
        loja.ajusta(QStringLiteral("update param set caminhoredeorcamento='%1'")
                        .arg(QString::fromLatin1(c.modelo)));
        Trelv18 r;
        EXPECT_EQ(r.destino->currentText(), QStringLiteral("Imp não fiscal"));
        r.tiporelatorio->setCurrentIndex(1);
        r.imprimeClick();
        if (c.codigo >= 0) {
            EXPECT_EQ(modeloimpressora(), c.codigo);
            EXPECT_EQ(portaimpressora(), porta);
        } else {
            EXPECT_EQ(portaimpressora(), QString());
        }
        FechaPorta();
        QFile f(porta);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().contains("Fechamento do caixa"));
    }
    EXPECT_TRUE(loja.caixa.textos().isEmpty()) << loja.caixa.textos().join('|').toStdString();
}

// The listing of the withdrawals to PDF.
TEST(Funcoes, TheListingOfWithdrawalsToPdf)
{
    Loja loja(diafechamento() + "update param3 set acesso147='True'");
    loja.caixa.respostas["Tftela"] = [](QDialog &) { return 4; };
    QString aberto;
    defineabridor([&](const QString &arquivo) {
        aberto = arquivo;
        return true;
    });
    Trelv18 r;
    r.tipolancamento->setCurrentText("Sangria");
    r.imprime2Click();
    defineabridor({});
    ASSERT_FALSE(aberto.isEmpty()) << loja.caixa.textos().join('|').toStdString();
    QProcess p;
    p.start("pdftotext", {"-layout", aberto, "-"});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString texto = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(texto.contains("LANÇAMENTOS NO CAIXA")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("RETIRADA"));
    EXPECT_FALSE(texto.contains("DINHEIRO"));
    EXPECT_TRUE(texto.contains("Geral:"));
    EXPECT_TRUE(texto.contains("20,00"));
    // the same listing in the preview: no text under another
    QStringList sobrepostos;
    int paginas = 0;
    loja.caixa.respostas["Tftela"] = [](QDialog &) { return 2; };
    loja.caixa.respostas["relatorio::PreviaRelatorio"] = [&](QDialog &d) {
        for (const auto &pg : static_cast<relatorio::PreviaRelatorio &>(d).paginas) {
            ++paginas;
            sobrepostos << pg.sobreposicoes();
        }
        return 1;
    };
    r.imprime2Click();
    EXPECT_GT(paginas, 0);
    EXPECT_EQ(sobrepostos, QStringList());
}

// A movement of the back office (numerodeordempdv 0) found by the record lookup, changed and
// saved: an update of the till's row with its audit line, no server copy; a user without the
// right to look up is refused.
TEST(Funcoes, TheRecordLookupLoadsAMovementToChange)
{
    {
        Loja loja(QStringLiteral(
            "update param set acesso60_4='True'; insert into fcaixa(codigo,data,hora,operador,"
            "pagamentos,historico,numerodeordempdv) "
            "values(5,'2026-01-02','10:00:00','H',10,'LUZ',0)"));
        loja.caixa.respostas["Tfconsulta"] = [](QDialog &) {
            retornoconsulta = QStringLiteral("5");
            return 1;
        };
        auto *f = new Tfcaixa;
        f->pesquisaregistros();
        EXPECT_EQ(f->tpagamentos->value(), Money(10));
        EXPECT_EQ(f->thistorico->text(), "LUZ");
        f->tpagamentos->setValue(12);
        loja.caixa.roteiro.responde(true);
        f->bsalvaClick();
        EXPECT_EQ(linhas("select * from fcaixa"), 1);
        EXPECT_EQ(valor("select pagamentos from fcaixa where codigo=5"), "12");
        EXPECT_EQ(valor("select historico from auditoria"),
                  "USUÁRIO: G - Alteração no fechamento de caixa COD: 5 Forma de pgto: 0 "
                  "valor: 12,00 historico: LUZ");
        EXPECT_EQ(loja.caixa.textos(), QStringList{"Confirma a Gravação deste registro ?"});
        delete f;
    }
    Loja semdireito(QStringLiteral("update param set acesso60_4='False'"));
    auto *g = new Tfcaixa;
    g->pesquisaregistros();
    EXPECT_EQ(semdireito.caixa.textos(), QStringList{"Você não tem permissão para consultar"});
    EXPECT_EQ(semdireito.caixa.mostrou("Tfconsulta"), 0);
    delete g;
}

// Deleting a movement of the back office (no numerounico): the local row goes, the server's
// delete is queued twice with the store's and the user's conditions, the audit line written.
TEST(Funcoes, ADeletedMovementIsQueuedTwiceForTheServer)
{
    Loja loja(QStringLiteral(
        "update param set acesso60_3='True', acesso60_4='True'; insert into fcaixa(codigo,data,"
        "hora,operador,pagamentos,historico,numerodeordempdv) "
        "values(5,'2026-01-02','10:00:00','H',10,'LUZ',0)"));
    loja.caixa.respostas["Tfconsulta"] = [](QDialog &) {
        retornoconsulta = QStringLiteral("5");
        return 1;
    };
    auto *f = new Tfcaixa;
    f->pesquisaregistros();
    loja.caixa.roteiro.responde(true);
    f->bexcluiClick();
    EXPECT_EQ(linhas("select * from fcaixa"), 0);
    EXPECT_EQ(valortrafego("select count(*) from envrec where comandos='delete from FCAIXA "
                           "where numerodeordempdv=9999999 and coalesce(codloja,0)=1 and "
                           "operador=''H'''"),
              "2");
    EXPECT_EQ(valor("select historico from auditoria"),
              "USUÁRIO: G - Apagou reg. fechamento de caixa cod: 5  Forma de pgto: 0 valor: "
              "10,00 historico: LUZ");
    EXPECT_EQ(loja.caixa.textos(), QStringList{"Confirma a Exclusão deste registro ?"});
    delete f;
}

// The number's Enter leaves the field for the confirm button; the button's Enter runs it.
TEST(Funcoes, TheNumbersEnterOnlyReachesTheConfirmButton)
{
    apoio::Caixa caixa;
    int validacoes = 0;
    caixa.respostas["Tfvalida"] = [&](QDialog &) {
        ++validacoes;
        return 999;
    };
    caixa.respostas["Tfuntef"] = [&](QDialog &d) {
        auto &menu = static_cast<Tfuntef &>(d);
        menu.show();
        QApplication::setActiveWindow(&menu);
        menu.funcao->setFocus();
        QTest::keyClicks(menu.funcao, "18");
        QTest::keyClick(menu.funcao, Qt::Key_Return);
        EXPECT_EQ(validacoes, 0);
        EXPECT_EQ(menu.focusWidget(), menu.bok);
        QTest::keyClick(menu.bok, Qt::Key_Return);
        EXPECT_EQ(validacoes, 1);
        menu.hide();
        return 0;
    };
    auto f = apoio::abre();
    apoio::entra(*f);
    apoio::tecla(*f, Qt::Key_F2);
    delete funtef;
}

// ---- two tills closing at once on one MySQL database ----

namespace {

const char *variavelfechamento = "BALCORA_FECHAMENTO_MYSQL";

// The day of two tills on one MySQL database: user A sold 100,00 in cash and counted 80,00,
// user B sold 70,00 by card and counted it; the store kept a PIX of 12,00 for no sale.
QString doistills()
{
    const QString hoje = "'" + QDate::currentDate().toString("yyyy-MM-dd") + "'";
    return "create table tipovorc(numero integer, codtipo integer, nometipo varchar(40), "
           "valorpago double precision, data date, codloja integer, idpix varchar(50), "
           "statuspix varchar(20));"
           "insert into tipovorc(numero,codtipo,nometipo,valorpago,data,idpix,statuspix) "
           "values(9,6,'PIX SICOOB',12," +
           hoje +
           ",'TX9','PIX MANTIDO');"
           "create table tipovend(numero integer, codtipo integer, nometipo varchar(40), "
           "valorpago double precision, flagvenda integer, operador varchar(40), vendedor "
           "integer, codoperador integer, codloja integer);"
           "create table fec_saidas(numero integer, data date, hora varchar(10), datacaixa date, "
           "troco double precision, contravale double precision, flagvenda integer, usuario "
           "varchar(40), vendedor integer, codoperador integer, codloja integer, totalpagar "
           "double precision, status varchar(2));"
           "create table formas(codigo integer, tipo varchar(40), formanfe varchar(30));" +
           fcaixaservidor +
           ";"
           "insert into fec_saidas(numero,data,hora,datacaixa,troco,contravale,usuario) "
           "values(1," +
           hoje + ",'10:00:00'," + hoje +
           ",0,0,'A');"
           "insert into fec_saidas(numero,data,hora,datacaixa,troco,contravale,usuario) "
           "values(2," +
           hoje + ",'11:00:00'," + hoje +
           ",0,0,'B');"
           "insert into tipovend(numero,codtipo,nometipo,valorpago,operador) "
           "values(1,1,'DINHEIRO',100,'A');"
           "insert into tipovend(numero,codtipo,nometipo,valorpago,operador) "
           "values(2,2,'CARTAO',70,'B');"
           "insert into fcaixa(data,hora,operador,formapagto,nomeforma,coleta) values(" +
           hoje +
           ",'18:00:00','A',1,'DINHEIRO',80);"
           "insert into fcaixa(data,hora,operador,formapagto,nomeforma,coleta) values(" +
           hoje + ",'18:00:00','B',2,'CARTAO',70)";
}

// The closing of `usuario` on the MySQL database of the main connection: its method lines
// and the kept PIX's.
QStringList fechamentode(apoio::Caixa &caixa, const QString &usuario, bool alfabetica = false)
{
    caixa.respostas["relatorio::PreviaRelatorio"] = [](QDialog &) { return 1; };
    Trelv18 r;
    r.tiporelatorio->setCurrentIndex(1);
    r.TUSUARIO->setText(usuario);
    r.ordem->setChecked(alfabetica);
    r.imprimeClick();
    return linhasimpressas(caminho(QStringLiteral("\\duvela\\fecaixa.txt")))
        .filter(QRegularExpression(QStringLiteral("^(DINHEIRO|CARTAO|PIX mantidos) ")));
}

// The other till: user B's closing on the database its parent named, its lines printed.
TEST(FechamentoMysql, Filho)
{
    const QString banco = qEnvironmentVariable(variavelfechamento);
    if (banco.isEmpty()) GTEST_SKIP() << "runs only as the child of the closing test";
    Loja loja;
    ServidorMysql::doAmbiente().usa(geral->conexao, banco);
    geral->tipobancodedados = 2;
    for (const QString &l : fechamentode(loja.caixa, QStringLiteral("B")))
        std::printf("LINHA %s\n", qPrintable(l));
    for (const QString &t : loja.caixa.textos())
        std::printf("MENSAGEM %s\n", qPrintable(t));
    std::fflush(stdout);
}

} // namespace

// Two tills close on one MySQL database, the second while the first is in the middle of its
// run: each reads its own figures, the sales and the count of each method on one line.
TEST(FechamentoMysql, TwoTillsClosingAtOnceReadOnlyTheirOwnFigures)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "no MariaDB";
    const ServidorMysql servidor = ServidorMysql::doAmbiente();
    const QString banco = "fechamento_" + QString::number(QCoreApplication::applicationPid());
    Loja loja;
    servidor.aponta(geral->conexao, banco);
    geral->tipobancodedados = 2;
    apoio::roda(doistills(), [](const QString &sql) { return gravabanco(sql); });
    qputenv(variavelfechamento, banco.toUtf8());
    const auto outro = [] {
        return rodafilho(variavelfechamento, qEnvironmentVariable(variavelfechamento),
                         QStringLiteral("FechamentoMysql.Filho"));
    };
    // The other till closes at the moment this one has put in whatever its run shares with
    // others on the server: the statement goes in as this run sends it (beside it, so that
    // it goes in once), then the other closing runs whole, then this run reads on.
    std::optional<ProcessoFilho> filho;
    bool aolado = false;
    defineganchogravacao([&](const QString &sql) {
        if (aolado) return;
        if (!filho) {
            aolado = true;
            TConexao conexao(QStringLiteral("aolado"));
            servidor.usa(conexao, banco);
            const QString falha = gravanaconexao(conexao, {sql});
            EXPECT_TRUE(falha.isEmpty()) << falha.toStdString();
            aolado = false;
            filho = outro();
        }
        throw std::runtime_error("já posta ao lado");
    });
    const QStringList proprias = fechamentode(loja.caixa, QStringLiteral("A"));
    defineganchogravacao({});
    // a run that shares nothing: the other till closes after it
    if (!filho) filho = outro();
    qunsetenv(variavelfechamento);
    // both users' methods, in the order of their names when it is asked for
    const QStringList todas = fechamentode(loja.caixa, {}, true);
    servidor.apagabanco(banco);
    const QString mantido = QStringLiteral("PIX mantidos pela loja: 1          12,00");
    EXPECT_EQ(proprias, (QStringList{"DINHEIRO       100,00    80,00    -20,00", mantido}));
    EXPECT_EQ(todas, (QStringList{"CARTAO          70,00    70,00      0,00",
                                  "DINHEIRO       100,00    80,00    -20,00", mantido}));
    EXPECT_TRUE(loja.caixa.textos().isEmpty()) << loja.caixa.textos().join('|').toStdString();
    ASSERT_TRUE(filho->terminou && filho->codigo == 0) << filho->impresso.toStdString();
    QStringList dooutro;
    for (const QByteArray &l : filho->impresso.split('\n'))
        if (l.startsWith("LINHA ") || l.startsWith("MENSAGEM ")) dooutro << QString::fromUtf8(l);
    EXPECT_EQ(dooutro,
              (QStringList{"LINHA CARTAO          70,00    70,00      0,00", "LINHA " + mantido}))
        << filho->impresso.toStdString();
}
