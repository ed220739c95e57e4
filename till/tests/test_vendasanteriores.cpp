// Ctrl P: a recorded sale picked in the lookup and what its options do, by the state of its
// note: issue, print, cancel (the note first when the authority had accepted it), the
// command that has the back office undo it, and a sale open on the till.
#include "apoioemissao.h"
#include "apoioqueda.h"
#include "apoiovenda.h"
#include "apoiovendaanterior.h"
#include "core/dispositivos.h"
#include "core/gravacao.h"
#include "core/parametros.h"
#include "core/paths.h"
#include "core/uconsulta.h"
#include "core/widgets/evdbgrid3d.h"
#include "core/widgets/speedbutton.h"
#include "fiscal/ecf/rotinasecf.h"
#include "fiscal/nfce/ugeranfce.h"
#include "fiscal/sat/uconfsat.h"
#include "fiscal/sat/updvsat.h"
#include "platform/ecf/impressorafiscal.h"
#include "saledialogs/uopcao.h"
#include "testsupport/leituraquefalha.h"
#include "testsupport/processofilho.h"
#include "testsupport/satteste.h"
#include "testsupport/senhavalida.h"
#include "tillfunctions/u_relv18.h"
#include "tillfunctions/uexpcampos.h"
#include "tillfunctions/uuntef.h"

#include <QComboBox>
#include <QFile>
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

// The last text the operator was shown, empty when none was.
QString ultimo(const apoio::Caixa &caixa)
{
    const QStringList t = caixa.textos();
    return t.isEmpty() ? QString() : t.last();
}

TEST(VendasAnteriores, WhatEachStateOfTheNoteOffers)
{
    Loja loja(vendas + ";\nupdate param2 set param167='TRUE'");
    auto tela = abretela();
    struct Caso
    {
        int venda;
        bool b1, b2, cancela;
        bool b5 = true; // param167: but for a cancelled sale
    };
    const Caso casos[] = {
        {500, true, false, true},         // rejected: issue again or cancel
        {501, false, true, true},         // accepted: print or cancel
        {502, true, false, false},        // in contingency, not accepted: no cancelling
        {503, false, true, true, false},  // cancelled, the sale not marked: to be finished
        {506, false, true, false, false}, // cancelled and marked: print only
        {505, true, false, true},         // no note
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
        EXPECT_EQ(vistas.b5, c.b5);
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

    // its note cancelled with it: neither issued nor cancelled again, as a sale marked and its
    // note cancelled is not
    EXPECT_EQ(valor("select situacaonfe from fec_nota where numero=500"), "NFe Cancelada");
    for (Qt::Key k : {Qt::Key_1, Qt::Key_5}) {
        Opcoes vistas;
        escolhe(loja.caixa, k, &vistas);
        escolhevenda(*tela, 500);
        EXPECT_FALSE(vistas.b1);
        EXPECT_FALSE(vistas.cancela);
    }
    EXPECT_TRUE(loja.caixa.textos().isEmpty()) << s(loja.caixa.textos().join('|'));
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

// The main database put back alone from a copy gives sale 500 again, with its day and total:
// cancelled at Ctrl P, it is marked, and the operator is told that its command to the back
// office was queued before (the traffic database kept the first one's mark), as the log is.
TEST(VendasAnteriores, ASaleWhoseCancellationWasQueuedBeforeTheMainDatabaseWasPutBackIsToldSo)
{
    Loja loja(vendas);
    InicioTeste inicio;
    loja.caixa.vendedor(1);
    auto tela = abretela();
    escolhe(loja.caixa, Qt::Key_5);
    escolhevenda(*tela, 500);
    ASSERT_EQ(valor("select status from fec_saidas where numero=500"), "EC");
    // the traffic program sent the command; then the main database alone went back to its copy
    ASSERT_TRUE(executatrafego(QStringLiteral("delete from envrec")));
    ASSERT_TRUE(gravabanco(QStringLiteral("update fec_saidas set status=null where numero=500")));
    ASSERT_TRUE(gravabanco(QStringLiteral("update fec_nota set situacaonfe='NFe com Erro',"
                                          "situacao=null where numero=500")));
    ASSERT_TRUE(gravabanco(QStringLiteral("delete from auditoria")));

    escolhe(loja.caixa, Qt::Key_5);
    escolhevenda(*tela, 500);
    EXPECT_EQ(valor("select status from fec_saidas where numero=500"), "EC");
    EXPECT_EQ(linhas("select * from auditoria"), 1);
    EXPECT_EQ(trafego("select count(*) from envrec where comandos like 'cancelamentodevenda%'"),
              "0");
    EXPECT_EQ(s(loja.caixa.textos().join('|')),
              "O pedido de cancelamento da venda 500 à retaguarda já estava na fila de envio e não "
              "foi gravado de novo");
    QFile log(caminho(QStringLiteral("c:\\duvela\\logerros.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll())
                    .contains("O comando à retaguarda (venda) de cancelamentodevenda 500 "
                              "2026-05-04 "));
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
    EXPECT_EQ(trafego("select count(*) from envrec where comandos like 'cancelamentodevenda%'"),
              "0");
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

// Ctrl P's list shows each note's environment: homologation and production number their notes
// apart, so one number may be two notes.
TEST(VendasAnteriores, TheListShowsEachNotesEnvironment)
{
    Loja loja(vendas + ";\nupdate fec_nota set nronotafe=7;\n"
                       "update fec_nota set tipoambiente=2 where numero=500;\n"
                       "update fec_nota set tipoambiente=1 where numero=501");
    auto tela = abretela();
    tecla(tela->tcodigo, Qt::Key_P, Qt::ControlModifier);
    Tfconsulta &c = aberta(fconsulta, *tela);
    QStringList vistas;
    Dataset &d = c.client_consulta;
    for (d.first(); !d.eof(); d.next())
        if (d.fieldByName("numero").asInteger() <= 502)
            vistas << d.fieldByName("numero").asString() + " " +
                          d.fieldByName("nronotafe").asString() + " " +
                          d.fieldByName("ambiente").asString();
    c.close();
    volta(*tela);
    EXPECT_EQ(vistas, (QStringList{"502 7 ", "501 7 PRODUÇÃO", "500 7 HOMOLOGAÇÃO"}));
}

// A sale cancelled at the till (506, marked), or whose note was cancelled before its mark
// (503), is no sale to print as one: neither its receipt (3) nor its exchange voucher (6, offered
// no more, however reached) goes out, and the operator reads why. Its cancelled note (2) still
// prints, as its cancellation.
TEST(VendasAnteriores, ACancelledSaleIsPrintedNeitherAsASaleNorWithAnExchangeVoucher)
{
    Loja loja(vendas + ";\nupdate param2 set param167='TRUE'");
    loja.caixa.inst.escreve("portas.ini", "[PDF]\r\nCupom=c:\\duvela\\troca.pdf\r\n");
    selecionaimpressora(QStringLiteral("Cupom"));
    int relatorios = 0;
    loja.caixa.respostas["Tfexpcampos"] = [&relatorios](QDialog &) {
        ++relatorios;
        return 1;
    };
    auto tela = abretela();
    for (const int venda : {503, 506}) {
        SCOPED_TRACE(venda);
        const std::string n = std::to_string(venda);
        escolhe(loja.caixa, Qt::Key_3);
        escolhevenda(*tela, venda);
        EXPECT_EQ(s(ultimo(loja.caixa)),
                  "A venda " + n + " foi cancelada: o comprovante da venda não é impresso");
        loja.caixa.respostas["Tfopcao"] = [](QDialog &d) {
            static_cast<Tfopcao &>(d).topcao = 6;
            return 1;
        };
        escolhevenda(*tela, venda);
        EXPECT_EQ(s(ultimo(loja.caixa)),
                  "A venda " + n + " foi cancelada: o cupom de troca não é impresso");
    }
    EXPECT_EQ(loja.caixa.textos().size(), 4) << s(loja.caixa.textos().join('|'));
    EXPECT_EQ(relatorios, 0);
    EXPECT_FALSE(QFileInfo::exists(loja.caixa.inst.arquivo(QStringLiteral("troca.pdf"))));
}

// Sale 500 on instalments of a customer who spent 5,00 of his credit on it, with its change
// of 3,60 kept as credit. Cancelled at Ctrl P on a till standing alone, its open instalments
// are no more due and its credit rows go, with no question; an instalment received already
// cannot be undone, and the operator reads so before anything is cancelled and decides: "no"
// cancels nothing. On a till with a back office the sale is only marked: its command undoes
// the rest there, once.
TEST(VendasAnteriores, ACancellationAtATillStandingAloneUndoesItsInstalmentsAndCreditOrSaysWhatStays)
{
    const QString contas = QStringLiteral(
        "insert into clientes(codigo,nome) values(15,'MARIA');\n"
        "update fec_saidas set cliente=15 where numero=500;\n"
        "insert into receber(codigo,nro_venda,cliente,valor_a_receber,vr_parcela,situacao) "
        "values(51,500,15,40.40,40.40,'EM ABERTO');\n"
        "insert into receber(codigo,nro_venda,cliente,valor_a_receber,vr_parcela,situacao) "
        "values(52,500,15,40.40,40.40,'EM ABERTO');\n"
        "insert into saldocli(codigo,cliente,valor,numerovenda) values(71,15,20,400);\n"
        "insert into saldocli(codigo,cliente,valor,numerovenda) values(72,15,-5,500);\n"
        "insert into saldocli(codigo,cliente,valor,numerovenda) values(73,15,3.60,500)");
    const auto estado = [] {
        return valor("select list(codigo||':'||situacao, ' ') from (select * from receber order "
                     "by codigo)") +
               " | " +
               valor("select list(codigo, ' ') from (select * from saldocli order by codigo)") +
               " | " + valor("select coalesce(status,'') from fec_saidas where numero=500");
    };
    const QString fila =
        QStringLiteral("select count(*) from envrec where comandos like 'cancelamentodevenda%'");
    for (const bool comservidor : {false, true}) {
        SCOPED_TRACE(comservidor ? "with a back office" : "standing alone");
        Loja loja(vendas + ";\n" + contas);
        InicioTeste inicio;
        geral->semtrafego = !comservidor;
        loja.caixa.vendedor(1);
        auto tela = abretela();
        escolhe(loja.caixa, Qt::Key_5);
        escolhevenda(*tela, 500);
        EXPECT_TRUE(loja.caixa.textos().isEmpty()) << s(loja.caixa.textos().join('|'));
        EXPECT_EQ(estado(), comservidor ? "51:EM ABERTO 52:EM ABERTO | 71 72 73 | EC"
                                        : "51:CANCELADA 52:CANCELADA | 71 | EC");
        EXPECT_EQ(trafego(fila), "1");
    }

    // one instalment received: told first, and "no" cancels nothing
    Loja loja(vendas + ";\n" + contas +
              ";\nupdate receber set situacao='PAGO',vr_pago=40.40 where codigo=51");
    InicioTeste inicio;
    geral->semtrafego = true;
    loja.caixa.vendedor(1);
    auto tela = abretela();
    for (const bool sim : {false, true}) {
        loja.caixa.roteiro.responde(sim);
        escolhe(loja.caixa, Qt::Key_5);
        escolhevenda(*tela, 500);
        EXPECT_EQ(s(ultimo(loja.caixa)),
                  "O cancelamento da venda 500 não desfaz 40,40 já recebidos das suas "
                  "parcelas.\rDeseja cancelar a venda assim mesmo? ");
        EXPECT_EQ(estado(), sim ? "51:PAGO 52:CANCELADA | 71 | EC"
                                : "51:PAGO 52:EM ABERTO | 71 72 73 | ");
        EXPECT_EQ(trafego(fila), sim ? "1" : "0");
    }
}

// A sale that gave a credit voucher of 20,00 for its change is cancelled only once the
// operator has read that the customer must hand the voucher back, on Ctrl P (option 5) as on
// function 01 (the last CF-e), on a till with a back office as on one standing alone, where
// what the cancellation cannot undo is told with it: "no" cancels nothing, "yes" goes on.
TEST(VendasAnteriores, ACancellationAsksForTheSalesCreditVoucherBackBeforeTheOperatorDecides)
{
    const std::string pedido = "O cliente deve devolver o contra-vale da venda 500, de 20,00: "
                               "com a venda cancelada ele não vale mais.";
    const std::string pergunta = "\rDeseja cancelar a venda assim mesmo? ";
    const struct Caso
    {
        const char *nome;
        bool funcao01; // function 01 over the last CF-e; otherwise Ctrl P, option 5
        bool sozinho;  // a till standing alone, one instalment of the sale received
        std::string texto;
    } casos[] = {
        {"Ctrl P, with a back office", false, false, pedido + pergunta},
        {"Ctrl P, standing alone", false, true,
         pedido +
             "\rO cancelamento da venda 500 não desfaz 40,40 já recebidos das suas "
             "parcelas." +
             pergunta},
        {"function 01, with a back office", true, false, pedido + pergunta},
    };
    for (const Caso &c : casos)
        for (const bool sim : {false, true}) {
            SCOPED_TRACE(std::string(c.nome) + (sim ? ", yes" : ", no"));
            Loja loja(vendas + ";\n"
                               "update fec_saidas set contravale=20 where numero=500;\n"
                               "update fec_nota set modelo='59',situacaonfe='NFe Aceita' "
                               "where numero=500;\n"
                               "delete from fec_nota where numero>500;\n"
                               "insert into clientes(codigo,nome) values(15,'MARIA');\n"
                               "insert into receber(codigo,nro_venda,cliente,valor_a_receber,"
                               "vr_parcela,vr_pago,situacao) values(51,500,15,40.40,40.40,40.40,"
                               "'PAGO')");
            InicioTeste inicio;
            inicio.duvelsat = geral->duvelsat = c.funcao01;
            geral->semtrafego = c.sozinho;
            loja.caixa.vendedor(1);
            int formularios = 0;
            const char *forma = c.funcao01 ? "Tfpdvsat" : "Tfgeranfce";
            loja.caixa.respostas[forma] = [&formularios](QDialog &d) {
                ++formularios;
                auto &f = dynamic_cast<FormularioEmissao &>(d);
                EXPECT_TRUE(f.fazercancelamento);
                f.cancelou = true;
                return 1;
            };
            if (c.funcao01) loja.caixa.roteiro.responde(true); // "Confirma operação ?"
            loja.caixa.roteiro.responde(sim);
            if (c.funcao01) {
                loja.caixa.respostas["Tfvalida"] = [](QDialog &d) {
                    return senhavalida::certa(d, 2);
                };
                Tfuntef menu;
                menu.funcao->setValue(1);
                menu.bokClick();
            } else {
                auto tela = abretela();
                escolhe(loja.caixa, Qt::Key_5);
                escolhevenda(*tela, 500);
            }
            EXPECT_TRUE(loja.caixa.textos().contains(QString::fromStdString(c.texto)))
                << s(loja.caixa.textos().join('|'));
            EXPECT_EQ(formularios, sim ? 1 : 0);
            if (!c.funcao01)
                EXPECT_EQ(valor("select coalesce(status,'') from fec_saidas where numero=500"),
                          sim ? "EC" : "");
        }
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

// ---- a sale cancelled at the till: the closing and the stock ----

// The road of the cancellation: Ctrl P over a sale whose note the authority never took, over
// its NFC-e (the authority's stand-in cancels it) and, in the SAT edition, over its CF-e (the
// device of the tests cancels it).
enum class Via { SemNota, NFCe, CFe };

const char *nomevia(Via v)
{
    return v == Via::SemNota ? "no note" : v == Via::NFCe ? "NFC-e" : "CF-e";
}

// The items given (by code or barcode) sold on a new screen, paid in cash by keys with the
// amount tendered, and closed: the sale's number.
int vende(std::initializer_list<const char *> itens, const QString &pago)
{
    auto tela = abretela();
    for (const char *i : itens)
        passa(*tela, QString::fromLatin1(i));
    tecla(tela->tcodigo, Qt::Key_F5);
    paga(*tela, QStringLiteral("1"));
    paga(*tela, pago);
    EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
    return tela->tnum;
}

// The emission forms as the operator answers them: at the close the note is issued ("1") and
// the form left, but for a sale whose note the authority never took; to cancel, "1" and the
// justification and the question accepted.
void respondeemissao(apoio::Caixa &caixa, Via via)
{
    caixa.respostas["Tfgeranfce"] = [&caixa, via](QDialog &d) {
        auto &f = static_cast<Tfgeranfce &>(d);
        if (via == Via::SemNota && !f.fazercancelamento) return 1;
        if (f.fazercancelamento) caixa.roteiro.responde(true);
        f.show();
        f.bgerarClick();
        f.bsairClick();
        return 1;
    };
    caixa.respostas["TfJustificativa"] = [](QDialog &) { return int(QDialog::Accepted); };
    caixa.respostas["Tfpdvsat"] = [](QDialog &d) {
        auto &f = static_cast<Tfpdvsat &>(d);
        f.show();
        f.bgerarClick();
        return 1;
    };
    caixa.respostas["Tfpdv2"] = [](QDialog &) { return 1; };
}

// The cashier's closing of the day ("Fechamento de caixa"), as its file has it.
QStringList fechamento(apoio::Caixa &caixa)
{
    caixa.respostas["relatorio::PreviaRelatorio"] = [](QDialog &) { return 1; };
    Trelv18 r;
    r.tiporelatorio->setCurrentIndex(1);
    r.imprimeClick();
    QFile f(caminho(QStringLiteral("\\duvela\\fecaixa.txt")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
}

// The stock of the products sold, and the movements of the sale.
std::string estoques()
{
    return valor("select list(codigo||'='||cast(estoque as integer), ' ') from (select codigo,"
                 "estoque from estoque where codigo in (1,2,4) and codloja=1 order by codigo)");
}

std::string movimentos(int venda)
{
    return valor("select list(codigo_produto||' '||tipomovimento||' '||cast(quantidade as "
                 "integer)||' '||historico, ', ') from (select * from extprod where numerovenda=" +
                 QString::number(venda) + " order by codigo)");
}

} // namespace

// Two sales of the day in cash: 5,49 (milk), and 46,40 (coffee and rice) paid with 50,00, its
// 3,60 change given. The second is cancelled at the till and its money handed back, so the
// drawer holds 5,49. The closing then has the first sale alone, its change none, the drawer exact;
// the till without a back office has the coffee and the rice back in stock, once, with their
// movements; the till with one (pdv.ini, its server on MariaDB) moved no stock for its sales,
// whose stock its traffic program carries, and leaves the cancelled sale's to the back office,
// which gets the command once. Cancelled again, nothing moves.
TEST(VendasAnteriores, ASaleCancelledAtTheTillLeavesTheClosingAndItsGoodsComeBackOnce)
{
    const QString hoje = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    for (const bool comservidor : {false, true})
        for (const Via via : {Via::SemNota, Via::NFCe, Via::CFe}) {
            SCOPED_TRACE(std::string(comservidor ? "with a server, " : "standing alone, ") +
                         nomevia(via));
            apoio::Caixa caixa;
            caixa.local(QStringLiteral("update vendedor set permitecancelamento='SIM' where "
                                       "codigo=1"));
            if (comservidor &&
                !caixa.servidormysql(QStringLiteral("balcoracancelada"),
                                     apoio::fixture(QStringLiteral("servidor.sql")))) {
                std::printf("no MariaDB: the till with a server skipped\n");
                return;
            }
            SefazTeste sefaz;
            ServidorHttp internet;
            internet.responde(QStringLiteral("GET"), QStringLiteral("/"), 200, "ok", "text/plain");
            if (via == Via::CFe) preparasatteste(caixa.inst.pasta());
            FalsoSAT sat;
            InicioTeste inicio;
            inicio.duvelsat = via == Via::CFe;
            login();
            // as the login decides it: a till without pdv.ini stands alone
            geral->semtrafego = !QFile::exists(caixa.inst.arquivo(QStringLiteral("pdv.ini")));
            ASSERT_EQ(geral->semtrafego, !comservidor);
            if (via == Via::NFCe) {
                ASSERT_NO_FATAL_FAILURE(preparaemissao(caixa.inst, sefaz, internet));
            }
            caixa.vendedor(1);
            respondeemissao(caixa, via);

            // the one that stays first: the device cancels its last CF-e only
            const int fica = vende({"4"}, QStringLiteral("5,49"));
            const int cancelada = vende({"1", "7890000010023"}, QStringLiteral("50"));
            ASSERT_GT(cancelada, 0);
            const std::string situacao =
                valor("select coalesce(situacaonfe,'') from fec_nota where numero=" +
                      QString::number(cancelada));
            ASSERT_EQ(situacao, via == Via::SemNota ? "" : "NFe Aceita");
            EXPECT_EQ(estoques(), comservidor ? "1=100 2=100 4=100" : "1=99 2=99 4=99");
            // the first sale's money given back, the drawer counted
            ASSERT_TRUE(gravabanco("insert into fcaixa(codigo,data,hora,operador,formapagto,"
                                   "nomeforma,coleta) values(1,'" +
                                   hoje + "','23:59:00','G',1,'DINHEIRO',5.49)"));

            auto tela = abretela();
            escolhe(caixa, Qt::Key_5);
            escolhevenda(*tela, cancelada);
            EXPECT_EQ(valor("select coalesce(status,'') from fec_saidas where numero=" +
                            QString::number(cancelada)),
                      "EC");
            EXPECT_EQ(valor("select coalesce(status,'') from fec_saidas where numero=" +
                            QString::number(fica)),
                      "");
            if (via != Via::SemNota) {
                EXPECT_EQ(valor("select situacaonfe from fec_nota where numero=" +
                                QString::number(cancelada)),
                          "NFe Cancelada");
            }

            const auto confere = [&] {
                const QStringList texto = fechamento(caixa);
                for (const char *l : {"DINHEIRO         5,49     5,49      0,00",
                                      "      (-)    Trocos Emitidos:       0,00",
                                      "      (=)      Total vendido:       5,49",
                                      "      (=) Diferenca no Caixa:       0,00"})
                    EXPECT_TRUE(texto.contains(QString::fromLatin1(l))) << l << "\n"
                                                                        << s(texto.join('\n'));
                const std::string saida = comservidor ? "" : "1 S 1 SAIDA, 2 S 1 SAIDA";
                const std::string n = std::to_string(cancelada);
                EXPECT_EQ(estoques(), comservidor ? "1=100 2=100 4=100" : "1=100 2=100 4=99");
                EXPECT_EQ(movimentos(cancelada),
                          comservidor ? ""
                                      : saida + ", 1 E 1 ACERTO REF.CANCELAMENTO DA VENDA: " + n +
                                            ", 2 E 1 ACERTO REF.CANCELAMENTO DA VENDA: " + n);
                Dataset fila(&geral->trafego);
                fila.open("select count(*) from envrec where comandos like "
                          "'cancelamentodevenda(tnvendaanterior=" +
                          QString::number(cancelada) + ",%'");
                EXPECT_EQ(fila.field(0).asInteger(), 1);
            };
            confere();

            // cancelled again: refused, nothing moves
            Opcoes vistas;
            escolhe(caixa, Qt::Key_5, &vistas);
            const qsizetype ditos = caixa.textos().size();
            escolhevenda(*tela, cancelada);
            if (vistas.cancela) {
                EXPECT_EQ(s(caixa.textos().value(ditos)),
                          "Essa venda já está em processo de cancelamento! Aguardando o tráfego "
                          "de dados");
            }
            EXPECT_EQ(vistas.cancela, via == Via::SemNota);
            confere();
            tela.reset();
            delete fconfsat;
        }
}

// A sale whose note went to the authority and whose answer was lost ("NFe Gerada") is cancelled
// at Ctrl P only once the authority, asked by the note's key, says what it holds. Its query's
// connection dropped, nothing is cancelled and the operator reads why; authorised, the note is
// cancelled there through the NFC-e form, which queues the back office's command; one the
// authority never received has no note to cancel there, and the sale is cancelled as one never
// accepted, its command queued by the screen. Each sale is marked once, with one command.
TEST(VendasAnteriores, ASaleWhoseNoteWasSentWithItsAnswerLostIsCancelledOnlyOnceTheAuthoritySays)
{
    for (const bool chegou : {true, false}) {
        SCOPED_TRACE(chegou ? "authorised, its answer lost" : "never received");
        apoio::Caixa caixa;
        caixa.local(QStringLiteral("update vendedor set permitecancelamento='SIM' where "
                                   "codigo=1"));
        SefazTeste sefaz;
        ServidorHttp internet;
        internet.responde(QStringLiteral("GET"), QStringLiteral("/"), 200, "ok", "text/plain");
        InicioTeste inicio;
        login();
        geral->semtrafego = true;
        ASSERT_NO_FATAL_FAILURE(preparaemissao(caixa.inst, sefaz, internet));
        caixa.vendedor(1);
        respondeemissao(caixa, Via::NFCe);
        sefaz.proxima(QStringLiteral("autorizacao"),
                      {chegou ? SefazTeste::Tipo::AutorizaPerde : SefazTeste::Tipo::Derruba});
        const int venda = vende({"1"}, QStringLiteral("20"));
        const QString n = QString::number(venda);
        ASSERT_EQ(valor("select situacaonfe from fec_nota where numero=" + n), "NFe Gerada");
        const QString fila = "select count(*) from envrec where comandos like "
                             "'cancelamentodevenda(tnvendaanterior=" +
                             n + ",%'";
        auto tela = abretela();

        // the query's connection drops
        int formularios = 0;
        caixa.respostas["Tfgeranfce"] = [&formularios](QDialog &d) {
            ++formularios;
            auto &f = static_cast<Tfgeranfce &>(d);
            f.show();
            f.bgerarClick();
            f.bsairClick();
            return 1;
        };
        sefaz.proxima(QStringLiteral("consulta"), {SefazTeste::Tipo::Derruba});
        escolhe(caixa, Qt::Key_5);
        escolhevenda(*tela, venda);
        EXPECT_EQ(formularios, 1);
        EXPECT_TRUE(ultimo(caixa).startsWith(
            QStringLiteral("Não foi possível saber se a SEFAZ autorizou esta NFC-e")))
            << s(caixa.textos().join('|'));
        EXPECT_EQ(valor("select coalesce(status,'') from fec_saidas where numero=" + n), "");
        EXPECT_EQ(trafego(fila), "0");
        EXPECT_TRUE(sefaz.eventosrecebidos().empty());

        // the authority answers: the justification and the question only for a note to cancel
        if (chegou) respondeemissao(caixa, Via::NFCe);
        escolhe(caixa, Qt::Key_5);
        escolhevenda(*tela, venda);
        EXPECT_EQ(valor("select status from fec_saidas where numero=" + n), "EC");
        EXPECT_EQ(trafego(fila), "1");
        EXPECT_EQ(sefaz.eventosrecebidos().size(), chegou ? 1u : 0u);
        // the note the authority never had is cancelled with its sale, without a protocol
        EXPECT_EQ(valor("select trim(situacaonfe||' '||situacao||' '||iif(coalesce("
                        "nprotocolocancelamento,'')='','-','protocolo')) from fec_nota where "
                        "numero=" +
                        n),
                  chegou ? "NFe Cancelada CANCELADA protocolo" : "NFe Cancelada CANCELADA -");
        if (chegou) {
            EXPECT_EQ(sefaz.notas()[0].cStat, 101);
        } else {
            EXPECT_TRUE(ultimo(caixa).startsWith(
                QStringLiteral("A SEFAZ não tem esta NFC-e autorizada (217 - ")))
                << s(caixa.textos().join('|'));
            // and no road sends it again: the emission form asked for it sends nothing
            const size_t enviadas = sefaz.nfesrecebidas().size();
            const size_t consultas = sefaz.corpos(QStringLiteral("consulta")).size();
            {
                Tfgeranfce f;
                f.numven = venda;
                mostramodal(f);
            }
            EXPECT_EQ(sefaz.nfesrecebidas().size(), enviadas);
            EXPECT_EQ(sefaz.corpos(QStringLiteral("consulta")).size(), consultas);
        }
        EXPECT_EQ(linhas("select * from auditoria where historico like '%CANCELOU%" + n + " %'"),
                  chegou ? 2 : 1);
        EXPECT_EQ(caixa.roteiro.respostasPendentes(), 0);
        tela.reset();
    }
}

// ---- a till killed while it cancels a recorded sale ----

namespace {

const char *variavelcorte = "BALCORA_QUEDA_VENDAANTERIOR";
const char *variavelcortesat = "BALCORA_QUEDA_VENDAANTERIOR_SAT";
const char *variavelcorteecf = "BALCORA_QUEDA_VENDAANTERIOR_ECF";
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

// The tables the cancellation of a sale touches, on the main database and the traffic one: the
// stock and its movements too, on a till standing alone.
const char *const tabelascancelamento[] = {"fec_saidas", "fec_nota", "auditoria", "estoque",
                                           "extprod"};

// The items of a recorded sale (two of the coffee, one rice), their stock moved as the close of
// a till standing alone moves it.
QString itens(int venda)
{
    const QString n = QString::number(venda);
    return "insert into saidas(numero,nitem,codigo_produto,codigoprincipal,quantidade,"
           "preco_venda,totalitem) values(" +
           n +
           ",1,'1',1,2,18.90,37.80);\n"
           "insert into saidas(numero,nitem,codigo_produto,codigoprincipal,quantidade,"
           "preco_venda,totalitem) values(" +
           n +
           ",2,'2',2,1,27.50,27.50);\n"
           "update fec_saidas set processouestoque='NAO' where numero=" +
           n;
}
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
    const QString corteecf = cortedopai(variavelcorteecf);
    if (!corteecf.isEmpty()) {
        // the fiscal printer's last coupon, sale 520's, cancelled
        MensageiroRoteiro roteiro;
        login();
        geral->semtrafego = true;
        geral->ecf = std::make_unique<ecf::ImpressoraFiscalFalsa>();
        paranocorte(corteecf, marca);
        cancelaultimocupom();
        esperanamarca(marca);
    }
    const QString cortesat = cortedopai(variavelcortesat);
    const QString corte = cortesat.isEmpty() ? cortedopai(variavelcorte) : cortesat;
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the crash test";
    MensageiroRoteiro roteiro;
    InicioTeste inicio;
    inicio.duvelsat = !cortesat.isEmpty();
    RespostasPorClasse respostas;
    std::vector<QString> mostrados;
    respostas["Tfvalida"] = [](QDialog &d) { return senhavalida::certa(d, 1); };
    respostas["Tfopcao"] = [](QDialog &d) {
        QTest::keyClick(&d, Qt::Key_5, Qt::KeypadModifier);
        return d.result();
    };
    cancelanosat(respostas);
    definerespostamodal(respondepelaclasse(respostas, mostrados));
    login();
    geral->semtrafego = true;
    auto tela = abretela();
    paranocorte(corte, marca);
    escolhevenda(*tela, inicio.duvelsat ? 510 : 500);
    esperanamarca(marca);
}

// Killed at each statement of the sale's mark, the stock it gives back (a till standing
// alone), its audit line and its command, or once the command is queued and the mark not, the
// operator cancels again, the traffic program having sent whatever was queued: a sale left
// unmarked is marked, its goods back once and its command queued no second time; a marked one
// is refused. Every table the cancellation touches ends as the uninterrupted run's.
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
        // not killed: what every cut must end as
        {"", 0, false, "EC 1"},
        {"update fec_saidas", 1, false, "- 0"},
        {"update estoque", 1, false, "- 0"},
        {"update estoque", 2, false, "- 0"},
        {"insert into extprod", 2, false, "- 0"},
        {"insert into AUDITORIA", 1, false, "- 0"},
        {"insert into envrec", 1, false, "- 0"},
        {"insert into ENFILEIRADOS", 1, false, "- 0"},
        {"insert into ENFILEIRADOS", 1, true, "- 1"},
        {"insert into ENFILEIRADOS", 1, true, "- 1", true},
    };
    QStringList ininterrupto;
    for (const Corte &c : cortes) {
        SCOPED_TRACE(std::string(c.padrao) + " #" + std::to_string(c.vez) +
                     (c.depois ? " committed" : "") + (c.outrousuario ? ", another user" : ""));
        apoio::Caixa caixa;
        caixa.local(vendas + ";\n" + itens(500));
        const ProcessoFilho filho =
            matanamarca(variavelcorte,
                        QString::fromLatin1(c.padrao) + "|" + QString::number(c.vez) +
                            (c.depois ? "|" + cortedepois : QString()),
                        QStringLiteral("VendasAnteriores.QuedaFilho"), marca);
        ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
        EXPECT_TRUE(filho.morto());

        login();
        geral->semtrafego = true;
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
        QStringList foto =
            apoioqueda::fotode(geral->conexao, tabelascancelamento) + filaenviada(enviados);
        if (ininterrupto.isEmpty()) {
            ininterrupto = foto;
            // the coffee and the rice back, once
            EXPECT_EQ(
                foto.filter(QRegularExpression("^estoque: codigo=(1|2) .*estoque=100 ")).size(), 2)
                << s(foto.join('\n'));
            EXPECT_EQ(foto.filter("historico=ACERTO REF.CANCELAMENTO DA VENDA: 500").size(), 2);
        }
        EXPECT_EQ(apoioqueda::diferencas(ininterrupto, foto), "");
        tela.reset();
        delete geral;
        geral = nullptr;
    }
}

// The fiscal printer's last coupon cancelled on a till standing alone, its sale one of the
// till's: killed at each statement of the sale's mark, the stock it gives back, its audit line
// and its command, or once the command is queued and the mark not. The printer has cancelled
// the coupon and will not again, so the operator finishes at Ctrl P: a sale left unmarked is
// marked there, its goods back once and the command not queued a second time; a marked one is
// refused. The sale, the stock, its movements and the commands end as the uninterrupted run's,
// with one audit line of the cancellation.
TEST(VendasAnteriores, AKillWhileCancellingTheLastCouponIsFinishedAtCtrlPWithTheGoodsBackOnce)
{
    struct Corte
    {
        const char *padrao;
        int vez;
        bool depois; // once the statement's transaction has committed
    };
    const Corte cortes[] = {
        {"", 0, false}, // not killed: what every cut must end as
        {"update fec_saidas", 1, false},
        {"update estoque", 1, false},
        {"insert into extprod", 2, false},
        {"insert into AUDITORIA", 1, false},
        {"insert into envrec", 2, false}, // the first is the printer's record
        {"insert into ENFILEIRADOS", 1, true},
    };
    const char *const tabelas[] = {"fec_saidas", "estoque", "extprod"};
    QStringList ininterrupto;
    for (const Corte &c : cortes) {
        SCOPED_TRACE(std::string(c.padrao) + " #" + std::to_string(c.vez) +
                     (c.depois ? " committed" : ""));
        apoio::Caixa caixa;
        caixa.local(vendas +
                    ";\n"
                    "insert into fec_saidas(numero,totalpagar,data) "
                    "values(520,20,'2026-05-04');\n"
                    "insert into fec_nota(numero,totalpagar,data,nserie_ecf,nr_cupom) "
                    "values(520,20,'2026-05-04','BE091010100011223344','000123');\n" +
                    itens(520));
        const ProcessoFilho filho =
            matanamarca(variavelcorteecf,
                        QString::fromLatin1(c.padrao) + "|" + QString::number(c.vez) +
                            (c.depois ? "|" + cortedepois : QString()),
                        QStringLiteral("VendasAnteriores.QuedaFilho"), marca);
        ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();

        login();
        geral->semtrafego = true;
        InicioTeste inicio;
        caixa.vendedor(1);
        // every stop leaves the sale as it was: the printer's routine wrote nothing of it
        EXPECT_EQ(valor("select coalesce(status,'') from fec_saidas where numero=520"),
                  *c.padrao ? "" : "EC");
        const QStringList enviados = enviafila();
        auto tela = abretela();
        escolhe(caixa, Qt::Key_5);
        escolhevenda(*tela, 520);
        QStringList foto = apoioqueda::fotode(geral->conexao, tabelas) +
                           filaenviada(enviados).filter(QStringLiteral("cancelamentodevenda"));
        // the station's disk as the printer's routine and the sale screen each read it
        foto.replaceInStrings(QRegularExpression(QStringLiteral("nseriehd=[^,)]*")),
                              QStringLiteral("nseriehd=ESTACAO"));
        if (ininterrupto.isEmpty()) {
            ininterrupto = foto;
            EXPECT_EQ(s(caixa.textos().join('|')),
                      "Essa venda já está em processo de cancelamento! Aguardando o tráfego de "
                      "dados");
            EXPECT_EQ(foto.filter("historico=ACERTO REF.CANCELAMENTO DA VENDA: 520").size(), 2);
            EXPECT_EQ(foto.filter("comandos=cancelamentodevenda(tnvendaanterior=520,").size(), 1)
                << s(foto.join('\n'));
        }
        EXPECT_EQ(apoioqueda::diferencas(ininterrupto, foto), "");
        EXPECT_EQ(linhas("select * from auditoria where historico like '%CANCELOU%520 %'"), 1);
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

// A sale of the same day whose note is a CF-e the device accepted, on a till standing alone:
// killed at each statement of the CF-e's record, the sale's mark and the stock it gives back,
// the command, or once the command is queued and the CF-e's record not, the operator cancels
// again, the traffic program having sent whatever was queued. A CF-e left uncancelled at the
// till is cancelled through the form again (the device's answer found in its journal); one
// recorded cancelled has its sale marked and its goods back with it, and is not offered again.
// Every table the cancellation touches ends as the uninterrupted run's (but for the sale
// screen's own audit line, when the stop came after the CF-e's record and before it), the
// server gets the command once, the goods came back once, and the device cancelled once.
TEST(VendasAnteriores, AKillWhileCancellingAnAcceptedCFeEndsInOneCommandAndTheSaleMarked)
{
    struct Corte
    {
        const char *padrao;
        int vez;
        bool depois;           // once the statement's transaction has committed
        bool gravado, marcado; // the CF-e recorded cancelled, the sale marked, as left by the stop
        bool semlinhadatela = false; // the screen's audit line lost with the stop
    };
    const Corte cortes[] = {
        // not killed: what every cut must end as
        {"", 0, false, true, true},
        // the device cancelled, nothing recorded
        {"update fec_nota set situacao", 1, false, false, false},
        // the CF-e's record written, the sale being marked
        {"update fec_saidas set status", 1, false, false, false},
        // the sale marked, its goods coming back
        {"update estoque", 1, false, false, false},
        {"insert into extprod", 2, false, false, false},
        // the CF-e's record written, not committed
        {"insert into AUDITORIA", 1, false, false, false},
        // the CF-e's record written, its command being queued
        {"insert into envrec", 1, false, false, false},
        // the command queued, the CF-e's record not committed
        {"insert into ENFILEIRADOS", 1, true, false, false},
        // the CF-e recorded cancelled with the sale's mark, the screen's audit line not
        // committed
        {"insert into AUDITORIA", 2, false, true, true, true},
    };
    QStringList ininterrupto;
    for (const Corte &c : cortes) {
        SCOPED_TRACE(std::string(c.padrao) + " #" + std::to_string(c.vez) +
                     (c.depois ? " committed" : ""));
        apoio::Caixa caixa;
        caixa.local(vendas +
                    ";\n"
                    "insert into fec_saidas(numero,totalpagar,data) "
                    "values(510,20,'2026-05-04');\n"
                    "insert into fec_nota(numero,totalpagar,data,tipoemissao) "
                    "values(510,20,'2026-05-04','NORMAL');\n" +
                    itens(510));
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
        geral->semtrafego = true;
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
            // the coffee and the rice back, once
            EXPECT_EQ(foto.filter("historico=ACERTO REF.CANCELAMENTO DA VENDA: 510").size(), 2);
        }
        QStringList esperado = ininterrupto;
        if (c.semlinhadatela)
            esperado.removeIf([](const QString &l) {
                return l.contains(QLatin1String("CANCELOU a venda: 510 "));
            });
        EXPECT_EQ(apoioqueda::diferencas(esperado, foto), "");
        tela.reset();
        delete geral;
        geral = nullptr;
    }
}
