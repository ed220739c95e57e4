// Ctrl P: a recorded sale picked in the lookup and what its options do, by the state of its
// note: issue, print, cancel (the note first when the authority had accepted it), the
// command that has the back office undo it, and a sale open on the till.
#include "apoioqueda.h"
#include "apoiovenda.h"
#include "core/dispositivos.h"
#include "core/gravacao.h"
#include "core/parametros.h"
#include "core/uconsulta.h"
#include "core/widgets/evdbgrid3d.h"
#include "core/widgets/speedbutton.h"
#include "fiscal/nfce/ugeranfce.h"
#include "fiscal/sat/uconfsat.h"
#include "fiscal/sat/updvsat.h"
#include "saledialogs/uopcao.h"
#include "testsupport/leituraquefalha.h"
#include "testsupport/processofilho.h"
#include "testsupport/satteste.h"
#include "tillfunctions/uexpcampos.h"

#include <QFileInfo>
#include <QLabel>

using namespace apoiovenda;

namespace {

// Recorded sales of 4 May 2026, one for each state of its note; 505 has no note at all; 506
// is cancelled and marked "EC", 503 cancelled and not marked.
const QString vendas = QStringLiteral(
    "update vendedor set permitecancelamento='SIM' where codigo=1;\n"
    "insert into fec_saidas(numero,totalpagar,data) values(500,80,'2026-05-04');\n"
    "insert into fec_nota(numero,situacaonfe,totalpagar,data,tipoemissao,retornosefaz) "
    "values(500,'NFe com Erro',80,'2026-05-04','NORMAL','Rejeicao: 225');\n"
    "insert into fec_saidas(numero,totalpagar,data) values(501,30,'2026-05-04');\n"
    "insert into fec_nota(numero,situacaonfe,totalpagar,data,tipoemissao) "
    "values(501,'NFe Aceita',30,'2026-05-04','NORMAL');\n"
    "insert into fec_saidas(numero,totalpagar,data) values(502,10,'2026-05-04');\n"
    "insert into fec_nota(numero,situacaonfe,totalpagar,data,tipoemissao) "
    "values(502,'NFe Gerada',10,'2026-05-04','CONTIGENCIA');\n"
    "insert into fec_saidas(numero,totalpagar,data) values(503,10,'2026-05-04');\n"
    "insert into fec_nota(numero,situacaonfe,totalpagar,data,tipoemissao) "
    "values(503,'NFe Cancelada',10,'2026-05-04','NORMAL');\n"
    "insert into fec_saidas(numero,totalpagar,data) values(504,40,'2026-05-04');\n"
    "insert into fec_nota(numero,situacaonfe,totalpagar,data,tipoemissao) "
    "values(504,'NFe Aceita',40,'2026-05-04','NORMAL');\n"
    "insert into fec_saidas(numero,totalpagar,data) values(505,0,'2026-05-04');\n"
    "insert into fec_saidas(numero,totalpagar,data,status) values(506,10,'2026-05-04','EC');\n"
    "insert into fec_nota(numero,situacaonfe,totalpagar,data,tipoemissao) "
    "values(506,'NFe Cancelada',10,'2026-05-04','NORMAL')");

std::string trafego(const QString &sql)
{
    Dataset d(&geral->trafego);
    d.open(sql);
    return d.isEmpty() ? std::string() : d.field(0).asString().toStdString();
}

// Ctrl P and the sale chosen in the lookup with Enter; the screen active again. A sale the
// list does not show (its note is gone) comes back as the lookup's result all the same.
void escolhevenda(Tfbalcora1 &tela, int numero)
{
    tecla(tela.tcodigo, Qt::Key_P, Qt::ControlModifier);
    Tfconsulta &c = aberta(fconsulta, tela);
    int linha = -1;
    Dataset &d = c.client_consulta;
    for (d.first(); !d.eof(); d.next())
        if (d.fieldByName("numero").asInteger() == numero) linha = d.recNo() - 1;
    if (linha < 0) {
        c.close();
        retornoconsulta = QString::number(numero);
        volta(tela);
        return;
    }
    d.moveTo(linha);
    c.grade->setFocus();
    c.grade->setLinhaAtual(linha);
    QTest::keyClick(c.grade, Qt::Key_Return);
    volta(tela);
}

// The options window: what it offered, and the choice typed on its keypad.
struct Opcoes
{
    QString titulo, textob1;
    bool b1 = false, b2 = false, b5 = false, cancela = false;
};

void escolhe(apoio::Caixa &caixa, Qt::Key tecla, Opcoes *vistas = nullptr)
{
    caixa.respostas["Tfopcao"] = [tecla, vistas](QDialog &d) {
        auto &o = static_cast<Tfopcao &>(d);
        if (vistas)
            *vistas = {o.titulo->text(),  o.b1->text(),      o.b1->isEnabled(),
                       o.b2->isEnabled(), o.b5->isEnabled(), o.bcancela->isEnabled()};
        QTest::keyClick(&o, tecla, Qt::KeypadModifier);
        return o.result();
    };
}

TEST(VendasAnteriores, WhatEachStateOfTheNoteOffers)
{
    Loja loja(vendas + ";\nupdate param2 set param167='TRUE'");
    auto tela = abretela();
    struct Caso
    {
        int venda;
        bool b1, b2, cancela;
    };
    const Caso casos[] = {
        {500, true, false, true},  // rejected: issue again or cancel
        {501, false, true, true},  // accepted: print or cancel
        {502, true, false, false}, // in contingency, not accepted: no cancelling
        {503, false, true, true},  // cancelled, the sale not marked: its cancellation finished
        {506, false, true, false}, // cancelled and marked: print only
        {505, true, false, true},  // no note
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.venda);
        Opcoes vistas;
        escolhe(loja.caixa, Qt::Key_6, &vistas);
        escolhevenda(*tela, c.venda);
        EXPECT_EQ(s(vistas.titulo), "Nº da Venda: " + std::to_string(c.venda));
        EXPECT_EQ(vistas.b1, c.b1);
        EXPECT_EQ(vistas.b2, c.b2);
        EXPECT_EQ(vistas.cancela, c.cancela);
        EXPECT_TRUE(vistas.b5); // param167
        EXPECT_TRUE(tela->movimentacao.isEmpty());
        EXPECT_EQ(s(vistas.textob1), "1) Gerar NFC-e");
    }
    EXPECT_TRUE(loja.caixa.textos().isEmpty()) << s(loja.caixa.textos().join('|'));
}

TEST(VendasAnteriores, ARejectedNoteCancelledWithTheSellersRightMarksTheSaleAndQueuesItsUndoing)
{
    Loja loja(vendas + ";\nupdate param3 set PARAM217='TRUE'");
    InicioTeste inicio;
    loja.caixa.vendedor(1);
    auto tela = abretela();
    escolhe(loja.caixa, Qt::Key_5);
    escolhevenda(*tela, 500);

    EXPECT_EQ(loja.caixa.mostrou("Tfgeranfce"), 0);
    EXPECT_EQ(valor("select status from fec_saidas where numero=500"), "EC");
    EXPECT_EQ(valor("select historico from auditoria"),
              "USUÁRIO: G - CANCELOU a venda: 500  valor: 80,00 autorizado por: " +
                  s(geral->autorizadopor.left(15)));
    EXPECT_EQ(trafego("select count(*) from envrec where comandos like 'cancelamentodevenda%'"),
              "1");
    EXPECT_EQ(trafego("select comandos||'|'||numero||'|'||status from envrec where comandos "
                      "like 'cancelamentodevenda%'"),
              "cancelamentodevenda(tnvendaanterior=500,nseriehd=SERIALTESTE,datavenda=04/05/2026,"
              "flagvenda=1)|9999999|FIM");
    EXPECT_TRUE(loja.caixa.textos().isEmpty()) << s(loja.caixa.textos().join('|'));

    // waiting for the traffic program, it can be neither issued nor cancelled again
    for (Qt::Key k : {Qt::Key_1, Qt::Key_5}) {
        escolhe(loja.caixa, k);
        escolhevenda(*tela, 500);
        EXPECT_EQ(s(loja.caixa.textos().last()),
                  "Essa venda já está em processo de cancelamento! Aguardando o tráfego de dados");
    }
    EXPECT_EQ(loja.caixa.textos().size(), 2);
    EXPECT_EQ(loja.caixa.mostrou("Tfgeranfce"), 0);
    EXPECT_EQ(linhas("select * from auditoria"), 1);

    // a sale without a note: total 0, today's date; the command without the flag
    loja.ajusta(QStringLiteral("update param3 set PARAM217='FALSE'"));
    escolhe(loja.caixa, Qt::Key_5);
    escolhevenda(*tela, 505);
    EXPECT_EQ(trafego("select comandos from envrec where comandos like "
                      "'cancelamentodevenda(tnvendaanterior=505%'"),
              "cancelamentodevenda(tnvendaanterior=505,nseriehd=SERIALTESTE,datavenda=" +
                  s(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))) + ")");
    EXPECT_EQ(valor("select max(historico) from auditoria where historico like '%505%'"),
              "USUÁRIO: G - CANCELOU a venda: 505  valor: 0,00 autorizado por: " +
                  s(geral->autorizadopor.left(15)));
}

TEST(VendasAnteriores, WithoutTheRightToCancelNothingIsWritten)
{
    Loja loja(vendas + ";\nupdate vendedor set permitecancelamento='NAO'");
    // a manager without the right, and a cancelled password
    for (int vendedor : {2, 999}) {
        SCOPED_TRACE(vendedor);
        loja.caixa.vendedor(vendedor);
        auto tela = abretela();
        escolhe(loja.caixa, Qt::Key_5);
        escolhevenda(*tela, 500);
        EXPECT_EQ(s(loja.caixa.textos().last()),
                  "Operação não validada.\r Causas prováveis: Esta operação é valida somente para "
                  "usuários com títulos de Gerentes ou executivos, \r, verifique também se esse "
                  "operador tem permissão para cancelamento");
    }
    EXPECT_EQ(valor("select coalesce(status,'') from fec_saidas where numero=500"), "");
    EXPECT_EQ(linhas("select * from auditoria"), 0);
    EXPECT_EQ(trafego("select count(*) from envrec"), "0");
}

TEST(VendasAnteriores, AnAcceptedNoteIsCancelledFirstAndARefusalAfterAnAcceptanceWritesNothing)
{
    // the NFC-e and the SAT editions alike: the cancelling form's result decides
    for (const bool sat : {false, true}) {
        SCOPED_TRACE(sat ? "SAT" : "NFC-e");
        const char *forma = sat ? "Tfpdvsat" : "Tfgeranfce";
        Loja loja(vendas);
        InicioTeste inicio;
        inicio.duvelsat = sat;
        loja.caixa.vendedor(1);
        bool aceita = true;
        loja.caixa.respostas[forma] = [&aceita](QDialog &d) {
            auto &f = dynamic_cast<FormularioEmissao &>(d);
            EXPECT_TRUE(f.fazercancelamento);
            EXPECT_FALSE(f.enviasemclicarnobotao || f.somenteimpressao);
            EXPECT_EQ(s(f.bgerar->text()), "1 - Cancela");
            // the authority's (or the device's) answer, as the form takes it
            f.cancelou = aceita;
            return 1;
        };
        auto tela = abretela();
        escolhe(loja.caixa, Qt::Key_5);
        escolhevenda(*tela, 501);
        EXPECT_EQ(loja.caixa.mostrou(forma), 1);
        EXPECT_EQ(valor("select status from fec_saidas where numero=501"), "EC");
        EXPECT_EQ(linhas("select * from auditoria where historico like '%CANCELOU a venda: 501 %'"),
                  1);
        // the form queued the back office's command itself: the screen does not queue it again
        EXPECT_EQ(trafego("select count(*) from envrec where comandos like 'cancelamentodevenda%'"),
                  "0");

        // the same screen, another sale, and the authority refuses
        aceita = false;
        escolhe(loja.caixa, Qt::Key_5);
        escolhevenda(*tela, 504);
        EXPECT_EQ(loja.caixa.mostrou(forma), 2);
        EXPECT_EQ(valor("select coalesce(status,'') from fec_saidas where numero=504"), "");
        EXPECT_EQ(linhas("select * from auditoria where historico like '%504%'"), 0);
        EXPECT_EQ(trafego("select count(*) from envrec where comandos like 'cancelamentodevenda%'"),
                  "0");
    }
}

// The database refuses the sale's mark: the operator is told, neither the mark nor its audit
// line stands and nothing is queued, and the next try marks the sale and queues its command.
TEST(VendasAnteriores, AMarkTheDatabaseRefusesIsToldAndQueuesNothingUntilTheNextTry)
{
    Loja loja(vendas);
    InicioTeste inicio;
    loja.caixa.vendedor(1);
    ASSERT_TRUE(gravabanco(QStringLiteral("create exception e_semmarca 'fec_saidas fechada'")));
    ASSERT_TRUE(
        gravabanco(QStringLiteral("create trigger t_semmarca for fec_saidas before update as begin "
                                  "if (new.status='EC') then exception e_semmarca; end")));
    auto tela = abretela();
    escolhe(loja.caixa, Qt::Key_5);
    escolhevenda(*tela, 500);
    ASSERT_EQ(loja.caixa.textos().size(), 1);
    EXPECT_TRUE(loja.caixa.textos().last().startsWith(
        QLatin1String("1) Erro ao gravar o cancelamento da venda: ")))
        << s(loja.caixa.textos().last());
    EXPECT_EQ(valor("select coalesce(status,'') from fec_saidas where numero=500"), "");
    EXPECT_EQ(linhas("select * from auditoria"), 0);
    const QString comandos =
        QStringLiteral("select count(*) from envrec where comandos like 'cancelamentodevenda%'");
    EXPECT_EQ(trafego(comandos), "0");
    ASSERT_TRUE(gravabanco(QStringLiteral("drop trigger t_semmarca")));
    escolhe(loja.caixa, Qt::Key_5);
    escolhevenda(*tela, 500);
    EXPECT_EQ(loja.caixa.textos().size(), 1);
    EXPECT_EQ(valor("select status from fec_saidas where numero=500"), "EC");
    EXPECT_EQ(linhas("select * from auditoria where historico like '%CANCELOU a venda: 500 %'"), 1);
    EXPECT_EQ(trafego(comandos), "1");
}

// The sale's status that cannot be read is no status: its note is not issued (it might be a
// sale whose cancellation is on its way).
TEST(VendasAnteriores, ASaleWhoseStatusCannotBeReadIsNotIssued)
{
    Loja loja(vendas);
    int emissoes = 0;
    loja.caixa.respostas["Tfgeranfce"] = [&emissoes](QDialog &) {
        ++emissoes;
        return 1;
    };
    auto tela = abretela();
    {
        LeituraQueFalha falha(QStringLiteral("select status from fec_saidas"));
        escolhe(loja.caixa, Qt::Key_1);
        escolhevenda(*tela, 500);
        EXPECT_GT(falha.falhas(), 0);
    }
    EXPECT_EQ(emissoes, 0);
    ASSERT_FALSE(loja.caixa.textos().isEmpty());
    EXPECT_TRUE(loja.caixa.textos().back().startsWith("Erro ao carregar tela de opções: "))
        << s(loja.caixa.textos().join('|'));
    escolhe(loja.caixa, Qt::Key_1);
    escolhevenda(*tela, 500);
    EXPECT_EQ(emissoes, 1);
}

TEST(VendasAnteriores, IssuePrintAndTheExchangeVoucherOpenTheirForms)
{
    Loja loja(vendas + ";\nupdate param2 set param167='TRUE';\n"
                       "update param3 set modeloorcamentofrentecaixa='02 - PERSONALIZADO', "
                       "nrelfrentecaixa=4");
    std::vector<std::string> modos;
    loja.caixa.respostas["Tfgeranfce"] = [&modos](QDialog &d) {
        auto &f = static_cast<Tfgeranfce &>(d);
        modos.push_back(std::to_string(f.numven) + (f.enviasemclicarnobotao ? " envia" : "") +
                        (f.somenteimpressao ? " imprime" : "") +
                        (f.fazercancelamento ? " cancela" : ""));
        return 1;
    };
    loja.caixa.respostas["Tfexpcampos"] = [&modos](QDialog &d) {
        auto &f = static_cast<Tfexpcampos &>(d);
        modos.push_back("relatorio " + s(f.valorparam1) + " " +
                        std::to_string(f.nrelatoriopersonalizado));
        return 1;
    };
    auto tela = abretela();
    escolhe(loja.caixa, Qt::Key_1);
    escolhevenda(*tela, 500);
    escolhe(loja.caixa, Qt::Key_2);
    escolhevenda(*tela, 501);
    escolhe(loja.caixa, Qt::Key_3);
    escolhevenda(*tela, 501);
    // keypad 1 on an accepted note does nothing: 1 is disabled there
    loja.caixa.respostas["Tfopcao"] = [](QDialog &d) {
        auto &o = static_cast<Tfopcao &>(d);
        QTest::keyClick(&o, Qt::Key_1, Qt::KeypadModifier);
        QTest::keyClick(&o, Qt::Key_4, Qt::KeypadModifier);
        return o.result();
    };
    // the exchange voucher prints on a printer that writes a PDF file
    loja.caixa.inst.escreve("portas.ini", "[PDF]\r\nCupom=c:\\duvela\\troca.pdf\r\n");
    selecionaimpressora(QStringLiteral("Cupom"));
    loja.caixa.roteiro.responde(true);
    escolhevenda(*tela, 501);
    EXPECT_EQ(modos, (std::vector<std::string>{"500 envia", "501 imprime", "relatorio 501 4"}));
    EXPECT_EQ(s(loja.caixa.textos().join('|')), "Deseja imprimir o cupom de troca? ");
    EXPECT_TRUE(QFileInfo::exists(loja.caixa.inst.arquivo(QStringLiteral("troca.pdf"))));
    EXPECT_EQ(tela->totalapagar, Money());
    EXPECT_EQ(tela->tnumero, 0);
}

TEST(VendasAnteriores, APickWhileASaleIsOpenIsRefusedOnceAndForgotten)
{
    Loja loja(vendas);
    auto tela = abretela();
    passa(*tela, "1");
    escolhevenda(*tela, 500);
    EXPECT_EQ(loja.caixa.textos(),
              QStringList{"Já existe uma venda aberta! Para prosseguir esta operação, finalize "
                          "esta venda primeiro"});
    EXPECT_EQ(loja.caixa.mostrou("Tfopcao"), 0);
    EXPECT_TRUE(tela->movimentacao.isEmpty());
    EXPECT_TRUE(retornoconsulta.isEmpty());
    // closing the message activates the screen again: nothing more is said
    QApplication::setActiveWindow(nullptr);
    volta(*tela);
    volta(*tela);
    EXPECT_EQ(loja.caixa.textos().size(), 1);
    EXPECT_EQ(linhas("select * from pdv"), 1);
}

} // namespace

// ---- a till killed while it cancels a recorded sale ----

namespace {

const char *variavelcorte = "BALCORA_QUEDA_VENDAANTERIOR";
const char *variavelcortesat = "BALCORA_QUEDA_VENDAANTERIOR_SAT";
const char *marca = "CORTE-AQUI";

// The SAT form, as the operator answers it: "1" once it shows, then left.
void cancelanosat(RespostasPorClasse &respostas)
{
    respostas["Tfpdvsat"] = [](QDialog &d) {
        auto &f = static_cast<Tfpdvsat &>(d);
        f.show();
        f.bgerarClick();
        return 1;
    };
}

// The tables the cancellation of a sale touches, on the main database and the traffic one.
const char *const tabelascancelamento[] = {"fec_saidas", "fec_nota", "auditoria"};
const char *const filacancelamento[] = {"envrec"};
const char *const marcascancelamento[] = {"enfileirados"};

// The traffic program at work: the rows of the server's queue, as fotode pictures them, sent
// and removed from it.
QStringList enviafila()
{
    const QStringList enviados = apoioqueda::fotode(geral->trafego, filacancelamento);
    geral->trafego.executa(QStringLiteral("delete from envrec"));
    return enviados;
}

// What reached the server's queue, the rows `enviados` sent from it and those waiting, and the
// marks of what was queued, as fotode pictures them.
QStringList filaenviada(const QStringList &enviados)
{
    QStringList fila = enviados + apoioqueda::fotode(geral->trafego, filacancelamento);
    fila.sort();
    return fila + apoioqueda::fotode(geral->trafego, marcascancelamento);
}

// The sale and its commands queued, as the back office will learn of them: those `enviados`
// sent already and those waiting.
QString estadocancelamento(const QStringList &enviados = {})
{
    const QString comando = QStringLiteral("cancelamentodevenda(tnvendaanterior=500,");
    return QString::fromStdString(
               valor("select coalesce(status,'-') from fec_saidas where numero=500")) +
           " " + QString::number(filaenviada(enviados).filter(comando).size());
}

} // namespace

// The child: option 5 on sale 500 (its note rejected, so no form cancels it), or, with the cut
// in `variavelcortesat`, on sale 510 of a till in SAT mode (its CF-e accepted, so the SAT form
// cancels it first, "1" pressed as it shows), killed at occurrence `vez` of a statement
// beginning with the text given ("text|vez"), or once the cancellation is over.
TEST(VendasAnteriores, QuedaFilho)
{
    const QString cortesat = cortedopai(variavelcortesat);
    const QString corte = cortesat.isEmpty() ? cortedopai(variavelcorte) : cortesat;
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the crash test";
    MensageiroRoteiro roteiro;
    InicioTeste inicio;
    inicio.duvelsat = !cortesat.isEmpty();
    RespostasPorClasse respostas;
    std::vector<QString> mostrados;
    respostas["Tfvalida"] = [](QDialog &d) {
        static_cast<Tfvalida &>(d).tvendedor = 1;
        return 1;
    };
    respostas["Tfopcao"] = [](QDialog &d) {
        QTest::keyClick(&d, Qt::Key_5, Qt::KeypadModifier);
        return d.result();
    };
    cancelanosat(respostas);
    definerespostamodal(respondepelaclasse(respostas, mostrados));
    login();
    auto tela = abretela();
    paranocorte(corte, marca);
    escolhevenda(*tela, inicio.duvelsat ? 510 : 500);
    esperanamarca(marca);
}

// Killed at each statement of the sale's mark, its audit line and its command, or once the
// command is queued and the mark not, the operator cancels again, the traffic program having
// sent whatever was queued: a sale left unmarked is marked and its command queued no second
// time; a marked one is refused.
TEST(VendasAnteriores, AKillWhileCancellingLeavesTheSaleToCancelAgainAndTheCommandQueuedOnce)
{
    struct Corte
    {
        const char *padrao;
        int vez;
        bool depois;        // once the statement's transaction has committed
        const char *estado; // status and commands queued, as the stop left them
        // the retry by a user whose settings put other words in the command (",flagvenda=1")
        bool outrousuario = false;
    };
    const Corte cortes[] = {
        {"update fec_saidas", 1, false, "- 0"},
        {"insert into AUDITORIA", 1, false, "- 0"},
        {"insert into envrec", 1, false, "- 0"},
        {"insert into ENFILEIRADOS", 1, false, "- 0"},
        {"insert into ENFILEIRADOS", 1, true, "- 1"},
        {"insert into ENFILEIRADOS", 1, true, "- 1", true},
        {"", 0, false, "EC 1"},
    };
    for (const Corte &c : cortes) {
        SCOPED_TRACE(std::string(c.padrao) + " #" + std::to_string(c.vez) +
                     (c.depois ? " committed" : "") + (c.outrousuario ? ", another user" : ""));
        apoio::Caixa caixa;
        caixa.local(vendas);
        const ProcessoFilho filho =
            matanamarca(variavelcorte,
                        QString::fromLatin1(c.padrao) + "|" + QString::number(c.vez) +
                            (c.depois ? "|" + cortedepois : QString()),
                        QStringLiteral("VendasAnteriores.QuedaFilho"), marca);
        ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
        EXPECT_TRUE(filho.morto());

        login();
        InicioTeste inicio;
        caixa.vendedor(1);
        if (c.outrousuario) {
            ASSERT_TRUE(gravabanco(QStringLiteral("update param3 set PARAM216='TRUE'")));
            geral->clientparam3.open();
            ASSERT_TRUE(parametroligado(geral->clientparam3, QStringLiteral("PARAM216")));
        }
        EXPECT_EQ(estadocancelamento(), QLatin1String(c.estado));
        const QStringList enviados = enviafila();
        // the operator cancels again: a sale left unmarked is marked, its command not queued
        // twice; a marked one is refused
        auto tela = abretela();
        escolhe(caixa, Qt::Key_5);
        escolhevenda(*tela, 500);
        EXPECT_EQ(estadocancelamento(enviados), QStringLiteral("EC 1"));
        EXPECT_EQ(linhas("select * from auditoria where historico like '%CANCELOU a venda: 500 %'"),
                  1);
        tela.reset();
        delete geral;
        geral = nullptr;
    }
}

TEST(VendasAnteriores, ACommandThatCannotBeQueuedLeavesTheSaleUncancelled)
{
    Loja loja(vendas);
    InicioTeste inicio;
    loja.caixa.vendedor(1);
    geral->trafego.executa(QStringLiteral("drop table envrec"));
    auto tela = abretela();
    escolhe(loja.caixa, Qt::Key_5);
    escolhevenda(*tela, 500);
    EXPECT_EQ(s(loja.caixa.textos().last()),
              "A venda não foi cancelada: o pedido de cancelamento não pôde ser gravado no banco "
              "de tráfego. Tente novamente.");
    EXPECT_EQ(valor("select coalesce(status,'') from fec_saidas where numero=500"), "");
    EXPECT_EQ(linhas("select * from auditoria"), 0);
}

// A sale of the same day whose note is a CF-e the device accepted: killed at each statement
// of the CF-e's record, its command, the sale's mark and its audit line, or once the command
// is queued and the CF-e's record not, the operator cancels again, the traffic program having
// sent whatever was queued. A CF-e left uncancelled at the till is cancelled through the form
// again (the device's answer found in its journal), a sale whose CF-e is recorded cancelled
// but which is not marked is marked without the form or a second command, and a marked one is
// not offered. Every table the cancellation touches ends as the uninterrupted run's, the server
// gets the command once, and the device cancelled once.
TEST(VendasAnteriores, AKillWhileCancellingAnAcceptedCFeEndsInOneCommandAndTheSaleMarked)
{
    struct Corte
    {
        const char *padrao;
        int vez;
        bool depois;           // once the statement's transaction has committed
        bool gravado, marcado; // the CF-e recorded cancelled, the sale marked, as left by the stop
    };
    const Corte cortes[] = {
        // not killed: what every cut must end as
        {"", 0, false, true, true},
        // the device cancelled, nothing recorded
        {"update fec_nota set situacao", 1, false, false, false},
        // the CF-e's record written, not committed
        {"insert into AUDITORIA", 1, false, false, false},
        // the CF-e's record written, its command being queued
        {"insert into envrec", 1, false, false, false},
        // the command queued, the CF-e's record not committed
        {"insert into ENFILEIRADOS", 1, true, false, false},
        // the CF-e recorded cancelled, the sale not marked
        {"update fec_saidas set status", 1, false, true, false},
        // the sale's mark not committed
        {"insert into AUDITORIA", 2, false, true, false},
    };
    QStringList ininterrupto;
    for (const Corte &c : cortes) {
        SCOPED_TRACE(std::string(c.padrao) + " #" + std::to_string(c.vez) +
                     (c.depois ? " committed" : ""));
        apoio::Caixa caixa;
        caixa.local(vendas + ";\n"
                             "insert into fec_saidas(numero,totalpagar,data) "
                             "values(510,20,'2026-05-04');\n"
                             "insert into fec_nota(numero,totalpagar,data,tipoemissao) "
                             "values(510,20,'2026-05-04','NORMAL')");
        preparasatteste(caixa.inst.pasta());
        FalsoSAT falso;
        // the sale's CF-e, issued as the close issues it
        login();
        {
            InicioTeste inicio;
            inicio.duvelsat = true;
            Tfpdvsat f;
            f.numven = 510;
            f.show();
            f.bgerarClick();
            f.done(0);
        }
        delete fconfsat;
        ASSERT_EQ(valor("select situacaonfe from fec_nota where numero=510"), "NFe Aceita");
        delete geral;
        geral = nullptr;

        const ProcessoFilho filho =
            matanamarca(variavelcortesat,
                        QString::fromLatin1(c.padrao) + "|" + QString::number(c.vez) +
                            (c.depois ? "|" + cortedepois : QString()),
                        QStringLiteral("VendasAnteriores.QuedaFilho"), marca);
        ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
        EXPECT_EQ(falso.cancelados(), 1);

        login();
        InicioTeste inicio;
        inicio.duvelsat = true;
        caixa.vendedor(1);
        cancelanosat(caixa.respostas);
        const bool gravado =
            valor("select situacaonfe from fec_nota where numero=510") == "NFe Cancelada";
        const bool marcado =
            valor("select coalesce(status,'') from fec_saidas where numero=510") == "EC";
        EXPECT_EQ(gravado, c.gravado);
        EXPECT_EQ(marcado, c.marcado);
        const QStringList enviados = enviafila();
        // the operator cancels again
        auto tela = abretela();
        Opcoes vistas;
        escolhe(caixa, Qt::Key_5, &vistas);
        escolhevenda(*tela, 510);
        EXPECT_EQ(vistas.cancela, !marcado);
        EXPECT_EQ(caixa.mostrou("Tfpdvsat"), gravado ? 0 : 1);
        EXPECT_TRUE(caixa.textos().isEmpty()) << s(caixa.textos().join('|'));
        EXPECT_EQ(falso.cancelados(), 1);
        QStringList foto =
            apoioqueda::fotode(geral->conexao, tabelascancelamento) + filaenviada(enviados);
        const QString chave =
            QString::fromStdString(valor("select idnotafe from fec_nota where numero=510")).mid(3);
        for (QString &l : foto)
            if (!chave.isEmpty()) l.replace(chave, QStringLiteral("CHAVE"));
        if (ininterrupto.isEmpty()) {
            ininterrupto = foto;
            // the sale marked, its CF-e cancelled, two audit lines, one command and the audit
            // lines' copies for the back office
            EXPECT_EQ(
                foto.filter(QRegularExpression("^fec_saidas: .*numero=510 .*status=EC\\b")).size(),
                1)
                << s(foto.join('\n'));
            EXPECT_EQ(
                foto.filter(QRegularExpression("^fec_nota: numero=510 .*situacaonfe=NFe Cancelada"))
                    .size(),
                1)
                << s(foto.join('\n'));
            EXPECT_EQ(foto.filter(QRegularExpression("^auditoria: ")).size(), 2);
            EXPECT_EQ(foto.filter("comandos=cancelamentodevenda(tnvendaanterior=510,").size(), 1);
            EXPECT_EQ(foto.filter(QRegularExpression("^envrec: ")).size(), 3);
            EXPECT_EQ(foto.filter(QRegularExpression("^enfileirados: chave=cancelamentodevenda "
                                                     "510 2026-05-04 20,00 venda$"))
                          .size(),
                      1)
                << s(foto.join('\n'));
        }
        EXPECT_EQ(apoioqueda::diferencas(ininterrupto, foto), "");
        tela.reset();
        delete geral;
        geral = nullptr;
    }
}
