// The SAT path: the device's library and answers, the CF-e built from a recorded sale, its
// emission with the journal that never lets one sale have two CF-e, the cancellation, the
// set-up file and commands, and the extracts.
#include "apoiosat.h"

#include "core/filas.h"
#include "core/gravacao.h"
#include "core/layout.h"
#include "extratosat.h"
#include "testsupport/armazemteste.h"
#include "testsupport/formularioinicialteste.h"
#include "testsupport/leituraquefalha.h"
#include "testsupport/papeis.h"
#include "testsupport/processofilho.h"
#include "testsupport/sefazteste.h"
#include "testsupport/senhavalida.h"
#include "testsupport/servidorhttp.h"
#include "uconfsat.h"
#include "updvsat.h"

#include "core/inifile.h"
#include "core/u_valida.h"
#include "core/widgets/speedbutton.h"

#include <QLineEdit>

#include <QCoreApplication>
#include <QDirIterator>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <gtest/gtest-spi.h>

using namespace apoiosat;

namespace {

QString log(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

int duasitens()
{
    return venda(
        {{"1", {}}, {"2", {{"quantidade", "2"}, {"preco_venda", "12.5"}, {"totalitem", "25"}}}},
        {{1, "50"}});
}

} // namespace

TEST(BibliotecaSAT, AMissingLibraryOrFunctionAndABadAnswerAreErrorsNotCrashes)
{
    EXPECT_THROW(sat::BibliotecaSAT(QStringLiteral("/nao/existe/sat.so")), sat::ErroSAT);
    sat::BibliotecaSAT libm(QStringLiteral("libm.so.6"));
    try {
        libm.ConsultarSAT(1);
        FAIL();
    } catch (const sat::ErroSAT &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("não tem a função ConsultarSAT"));
    }
    for (const char *t : {"", "   ", "SAT com defeito", "12|abc|x"})
        EXPECT_THROW(sat::RespostaSAT::le(t), sat::ErroSAT) << t;
    const auto r = sat::RespostaSAT::le("123|06000|0000|Emitido|||x");
    EXPECT_EQ(r.sessao, 123);
    EXPECT_EQ(r.codigo, 6000);
    sat::DispositivoSAT d;
    int anterior = 0;
    for (int i = 0; i < 2000; ++i) {
        const int s = d.novasessao();
        ASSERT_TRUE(s >= 1 && s <= 999999);
        ASSERT_NE(s, anterior);
        anterior = s;
    }
}

// The tests' own handle on the library: a library or an entry that is not there fails the test
// that asked for it, with its name, instead of ending the test program.
TEST(BibliotecaSAT, TheTestsHandleOnAMissingLibraryOrEntryFailsTheTestNotTheProgram)
{
    EXPECT_NONFATAL_FAILURE(
        {
            FalsoSAT ausente("/nao/existe/falsosat.so");
            ausente.roteiro("EnviarDadosVenda=perde");
            EXPECT_EQ(ausente.emitidos(), -1);
        },
        "did not load: /nao/existe/falsosat.so");
    FalsoSAT outra("libm.so.6");
    EXPECT_NONFATAL_FAILURE(outra.roteiro("EnviarDadosVenda=perde"), "has no falsosat_roteiro");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(outra.cancelados(), -1), "has no falsosat_cancelados");
}

TEST(CFeSAT, TheSaleBuiltAsACFeWithTheCodesASATTakes)
{
    LojaSAT loja;
    FalsoSAT falso;
    sql("update produtos set cest='0300700',aliquotaibpt=10,aliquotaibptestadual=18 where "
        "codigo='1'");
    // a Null price, a CST the SAT refuses, a product that is a service, an item sold by a
    // variant's code; no surcharge nor freight
    sql("insert into grade(codigo,codigoproduto,tipo1) values('101','1','AZUL')");
    const int v = venda({{"1", {{"quantidade", "2"}, {"preco_venda", "5"}, {"totalitem", "10"}}},
                         {"2",
                          {{"preco_venda", "null"},
                           {"totalitem", "7.5"},
                           {"quantidade", "3"},
                           {"situacao_tributaria", "'101'"},
                           {"cfopdoproduto", "'6102'"}}},
                         {"3", {{"situacao_tributaria", "'500'"}}},
                         {"101", {{"codigoprincipal", "1"}}}},
                        {{1, "20"}, {2, "10.5", "'123456'"}},
                        {{"desconto", "7.5"},
                         {"acrescimo", "null"},
                         {"frete", "null"},
                         {"cnpj_cpf", "'123.456.789-09'"},
                         {"informacoes_complementares", "'TROCA-EM 30 DIAS'"}});
    EmissaoTeste t(v);
    t.e.gerasat();
    const QByteArray xml = t.e.mVendaEnviar;
    const sat::DocumentoCFe c = sat::DocumentoCFe::lexml(xml);
    ASSERT_EQ(c.itens.size(), 4u);
    // the CPF typed with its dots and dash goes as the digits of a CPF
    EXPECT_EQ(c.destDocumento, "12345678909");
    EXPECT_TRUE(xml.contains("<CPF>12345678909</CPF>"));
    EXPECT_EQ(c.emitCNPJ, "11222333000181");
    EXPECT_EQ(c.numeroCaixa, "1");
    EXPECT_EQ(c.itens[0].obsFiscoDet.size(), 0u); // the reader keeps the tag, checked below
    EXPECT_TRUE(xml.contains("<obsFiscoDet xCampoDet=\"Cod. CEST\">"));
    EXPECT_EQ(c.itens[0].vItem12741, "1.00"); // the federal rate alone: 10 % of 2 x 5,00
    EXPECT_EQ(c.itens[0].cEAN, "7890000010016");
    EXPECT_EQ(c.itens[1].vUnCom, "2.50"); // no price: the total over the quantity
    EXPECT_EQ(c.itens[1].CFOP, "5102");
    EXPECT_EQ(c.itens[1].CSOSN, "102");
    EXPECT_EQ(c.itens[2].CFOP, "5933"); // a service
    EXPECT_EQ(c.itens[2].NCM, "00");
    // the variant's item carries its product's codes
    EXPECT_EQ(c.itens[3].cProd, "101");
    EXPECT_EQ(c.itens[3].NCM, "09012100");
    EXPECT_EQ(c.itens[3].cEAN, "7890000010016");
    // a Null surcharge and freight count as none: the discount, the payments, the text are there
    EXPECT_EQ(c.vDescSubtot, "7.50");
    ASSERT_EQ(c.pagamentos.size(), 2u);
    EXPECT_EQ(c.pagamentos[0].cMP, "01");
    EXPECT_EQ(c.pagamentos[1].cMP, "03");
    EXPECT_EQ(c.pagamentos[1].cAdmC, "999");
    EXPECT_EQ(c.pagamentos[1].cAut, "123456");
    EXPECT_EQ(c.infCpl, "TROCAEM 30 DIAS\rNº DA VENDA: " + N(v));
    EXPECT_TRUE(log().contains("Cst 101 não é aceito para NFC-e vou assumir o cst: 102"));
    EXPECT_TRUE(log().contains("CFOP 6102 não é aceito para NFC-e vou assumir o CFOP: 5102"));
    // the layout's structure: one det per item in order, every group where the layout has it
    for (const char *grupo :
         {"<CFe>", "<infCFe versaoDadosEnt=\"0.07\">", "<ide>", "<signAC>", "<emit>", "<dest>",
          "<det nItem=\"1\">", "<det nItem=\"3\">", "<prod>", "<imposto>", "<ICMSSN102>", "<PISNT>",
          "<COFINSNT>", "<total>", "<DescAcrEntr>", "<vCFeLei12741>", "<pgto>", "<MP>",
          "<infAdic>"})
        EXPECT_TRUE(xml.contains(grupo)) << grupo;
    EXPECT_LT(xml.indexOf("<ide>"), xml.indexOf("<emit>"));
    EXPECT_LT(xml.indexOf("<emit>"), xml.indexOf("<dest>"));
    EXPECT_LT(xml.indexOf("<dest>"), xml.indexOf("<det "));
    EXPECT_LT(xml.indexOf("</det>"), xml.indexOf("<total>"));
    EXPECT_LT(xml.indexOf("<total>"), xml.indexOf("<pgto>"));
    EXPECT_LT(xml.indexOf("<pgto>"), xml.indexOf("<infAdic>"));
    // the payment-code override of fpagsat.ini: an index of the list, else 99
    for (auto [texto, codigo] : {std::pair{"11", "17"}, {"PIX", "99"}, {"16", "99"}, {"0", "01"}})
        EXPECT_EQ(codigopagamentosat(QLatin1String(texto)), QLatin1String(codigo)) << texto;
    loja.inst.escreve(QStringLiteral("fpagsat.ini"), QStringLiteral("11"));
    t.e.gerasat();
    for (const auto &p : sat::DocumentoCFe::lexml(t.e.mVendaEnviar).pagamentos)
        EXPECT_EQ(p.cMP, "17");
    // a CPF with a wrong check digit, which the SAT would refuse with the whole CF-e: no buyer
    sql("update fec_nota set cnpj_cpf='123.456.789-00' where numero=" + N(v));
    t.e.gerasat();
    EXPECT_EQ(sat::DocumentoCFe::lexml(t.e.mVendaEnviar).destDocumento, "");
    EXPECT_FALSE(t.e.mVendaEnviar.contains("<CPF>"));
    // a sale that is not there
    EmissaoTeste nenhuma(999999);
    nenhuma.e.gerasat();
    EXPECT_EQ(nenhuma.e.coderro, 1);
}

// The device prices each item as its quantity times the unit price the CF-e carries: the price
// the sale used goes whole, to the three decimals the layout takes.
TEST(CFeSAT, TheUnitPriceGoesAsTheSaleUsedItAndTheDeviceChargesWhatWasPaid)
{
    LojaSAT loja;
    FalsoSAT falso;
    const int v =
        venda({{"1", {{"quantidade", "10"}, {"preco_venda", "5.899"}, {"totalitem", "58.99"}}},
               {"2", {{"quantidade", "2"}, {"preco_venda", "12.5"}, {"totalitem", "25"}}}},
              {{1, "83.99"}});
    EmissaoTeste t(v);
    t.e.gerasat();
    sat::DocumentoCFe c = sat::DocumentoCFe::lexml(t.e.mVendaEnviar);
    ASSERT_EQ(c.itens.size(), 2u);
    EXPECT_EQ(c.itens[0].vUnCom, "5.899");
    EXPECT_EQ(c.itens[1].vUnCom, "12.50");
    ASSERT_TRUE(t.e.emite()) << s(t.e.mLog.join('|'));
    EXPECT_EQ(sat::DocumentoCFe::learquivo(caminho(fec(v, "caminhonfe"))).vCFe, "83.99");
    // a fourth decimal goes to the nearest third
    sql("update prodnota set preco_venda=1.2346 where numero=" + N(v) + " and nitem=1");
    t.e.gerasat();
    EXPECT_EQ(sat::DocumentoCFe::lexml(t.e.mVendaEnviar).itens[0].vUnCom, "1.235");
}

TEST(EmissaoSAT, TheAcceptedCFeIsRecordedWithItsKeyNumberAndFile)
{
    LojaSAT loja;
    FalsoSAT falso;
    // the copies of the requests sent are kept 30 days
    const QString envio = loja.inst.arquivo(QStringLiteral("sat/envio"));
    QDir().mkpath(envio);
    const auto copia = [&](const char *nome, int dias) {
        QFile f(QDir(envio).filePath(QLatin1String(nome)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-dias),
                                  QFileDevice::FileModificationTime));
    };
    copia("1-env.xml", 40);
    copia("2-env.xml", 20);
    const int v = duasitens();
    EmissaoTeste t(v);
    ASSERT_TRUE(t.e.emite()) << s(t.e.mLog.join('|')) << s(log(loja.inst.arquivo("logsat.log")));
    EXPECT_EQ(falso.emitidos(), 1);
    const QStringList copias = QDir(envio).entryList(QDir::Files);
    EXPECT_EQ(copias.size(), 2) << s(copias.join(' '));
    EXPECT_FALSE(copias.contains(QStringLiteral("1-env.xml")));
    EXPECT_TRUE(copias.contains(QStringLiteral("2-env.xml")));
    EXPECT_EQ(fec(v, "modelo"), "59");
    EXPECT_EQ(fec(v, "situacaonfe"), "NFe Aceita");
    EXPECT_EQ(fec(v, "tipoemissao"), "NORMAL");
    EXPECT_EQ(fec(v, "tipoambiente"), "2"); // the device's homologation, as its CF-e says
    EXPECT_EQ(fec(v, "nronotafe"), "1");
    EXPECT_EQ(valor("select nronotafe from fec_saidas where numero=" + N(v)), "1");
    const QString id = fec(v, "idnotafe");
    EXPECT_TRUE(id.startsWith("CFe"));
    EXPECT_TRUE(sat::chavecfevalida(id.mid(3))) << s(id);
    EXPECT_EQ(id.mid(23, 2), "59");
    const QString arquivo = fec(v, "caminhonfe");
    EXPECT_TRUE(arquivo.startsWith("c:\\duvela\\sat\\vendas\\11222333000181\\")) << s(arquivo);
    EXPECT_TRUE(arquivo.endsWith("\\AD" + id.mid(3) + ".xml")) << s(arquivo);
    EXPECT_TRUE(QFileInfo::exists(caminho(arquivo)));
    EXPECT_EQ(sat::DocumentoCFe::learquivo(caminho(arquivo)).Id, id);
    EXPECT_TRUE(t.e.mLog.contains("Nota aceita"));
    EXPECT_FALSE(QFileInfo::exists(EmissaoSAT::jornal(v)));
    EXPECT_TRUE(log(loja.inst.arquivo("logsat.log")).contains("EnviarDadosVenda"));
}

TEST(EmissaoSAT, ALostAnswerIsAskedForNeverSentAgainAndRefusalsRecordNothing)
{
    LojaSAT loja;
    FalsoSAT falso;
    // issued, its answer lost: the next attempt asks the session and records that CF-e
    const int a = duasitens();
    falso.roteiro("EnviarDadosVenda=perde");
    EmissaoTeste ta(a);
    ASSERT_TRUE(ta.e.emite());
    EXPECT_EQ(falso.emitidos(), 1);
    EXPECT_EQ(fec(a, "situacaonfe"), "NFe Aceita");
    // a late answer: the same
    const int b = duasitens();
    falso.roteiro("EnviarDadosVenda=demora 1500");
    EmissaoTeste tb(b, 1000);
    ASSERT_TRUE(tb.e.emite());
    EXPECT_EQ(falso.emitidos(), 2);
    EXPECT_NE(fec(b, "idnotafe"), fec(a, "idnotafe"));
    // three refusals: nothing recorded, no attempt line
    const int c = duasitens();
    falso.roteiro(
        "EnviarDadosVenda=recusa 6010\nEnviarDadosVenda=recusa 6010\nEnviarDadosVenda=recusa 6098");
    EmissaoTeste tc(c);
    EXPECT_FALSE(tc.e.emite());
    EXPECT_EQ(falso.emitidos(), 2);
    EXPECT_EQ(fec(c, "situacaonfe"), "");
    EXPECT_FALSE(tc.e.mLog.join('|').contains("Tentantiva"));
    // an answer garbled after the device issued the CF-e: found by its session, one CF-e only
    const int d = duasitens();
    falso.roteiro("EnviarDadosVenda=lixo");
    EmissaoTeste td(d);
    ASSERT_TRUE(td.e.emite());
    EXPECT_EQ(falso.emitidos(), 3);
    // an exception of the first attempt and two refusals: its line stays, nothing recorded
    const int e = duasitens();
    falso.roteiro(
        "EnviarDadosVenda=falha\nEnviarDadosVenda=recusa 6010\nEnviarDadosVenda=recusa 6010");
    EmissaoTeste te(e);
    EXPECT_FALSE(te.e.emite());
    EXPECT_EQ(te.e.mLog, QStringList({"1ª Tentantiva de envio", "Venda Gerada", "Enviando nota",
                                      "Venda Gerada", "Enviando nota"}));
    EXPECT_EQ(falso.emitidos(), 3);
    EXPECT_EQ(fec(e, "situacaonfe"), "");
}

// A main database put back from a copy gives a sale's number again. The journal the device
// left under that number (its CF-e issued, the till unable to record it) belongs to the sale that
// was lost: the new sale under the number does not take that CF-e, the operator is told, and the
// sale gets its own.
TEST(EmissaoSAT, AJournalsCFeIsTakenOnlyByTheSaleItCarries)
{
    LojaSAT loja;
    FalsoSAT falso;
    const int v = duasitens();
    ASSERT_TRUE(gravabanco(QStringLiteral("create exception e_semcfe 'sem cfe'")));
    ASSERT_TRUE(gravabanco(QStringLiteral(
        "create trigger t_semcfe for fec_nota before update as begin exception e_semcfe; end")));
    {
        EmissaoTeste t(v);
        EXPECT_FALSE(t.e.emite());
    }
    EXPECT_EQ(falso.emitidos(), 1);
    ASSERT_FALSE(EmissaoSAT::sessoesanotadas(v).isEmpty());
    ASSERT_TRUE(gravabanco(QStringLiteral("drop trigger t_semcfe")));

    // the database as the copy had it: no sale v, and the next sale numbered v
    const QStringList tabelas = {"prodnota", "fec_nota", "fec_saidas", "tipovend"};
    for (const QString &t : tabelas)
        sql("delete from " + t + " where numero=" + N(v));
    const int w = venda({{"1", {{"quantidade", "3"}, {"totalitem", "30"}}}}, {{1, "30"}});
    for (const QString &t : tabelas)
        sql("update " + t + " set numero=" + N(v) + " where numero=" + N(w));
    const size_t antes = loja.roteiro.textos().size();
    EmissaoTeste u(v);
    ASSERT_TRUE(u.e.emite()) << s(u.e.mLog.join('|'));
    EXPECT_EQ(falso.emitidos(), 2);
    const sat::DocumentoCFe cfe = sat::DocumentoCFe::learquivo(caminho(fec(v, "caminhonfe")));
    ASSERT_EQ(cfe.itens.size(), 1u);
    EXPECT_EQ(cfe.itens[0].qCom.toDouble(), 3.0);
    EXPECT_EQ(cfe.vCFe, "30.00");
    const std::vector<QString> todos = loja.roteiro.textos();
    const QStringList textos(todos.begin() + qsizetype(antes), todos.end());
    ASSERT_EQ(textos.size(), 1) << s(textos.join('|'));
    EXPECT_TRUE(textos[0].startsWith("O SAT emitiu o CF-e ")) << s(textos[0]);
    EXPECT_TRUE(textos[0].endsWith(" numa sessão anotada para a venda " + N(v) +
                                   ", mas com outros itens ou outro total: ele não foi gravado "
                                   "nesta venda"))
        << s(textos[0]);
    EXPECT_FALSE(textos[0].contains(fec(v, "idnotafe").mid(3)));
    EXPECT_FALSE(QFileInfo::exists(EmissaoSAT::jornal(v)));
}

// A command carried out whose answer was lost, then the device busy when asked about its
// session: the session stays and nothing goes again (a second CF-e for the sale, a
// cancellation the device would refuse for ever); once it answers, what it did is recorded.
TEST(EmissaoSAT, ASessionTheDeviceCannotTellAboutIsKeptAndItsCommandNotSentAgain)
{
    LojaSAT loja(InstalacaoTeste::Opcoes{.trafego = true});
    FalsoSAT falso;
    const int v = duasitens();
    EmissaoTeste t(v);
    falso.roteiro("EnviarDadosVenda=perde\nConsultarNumeroSessao=recusa 11098\n"
                  "ConsultarNumeroSessao=recusa 11098");
    EXPECT_FALSE(t.e.emite());
    EXPECT_EQ(falso.emitidos(), 1);
    EXPECT_EQ(fec(v, "situacaonfe"), "");
    ASSERT_EQ(EmissaoSAT::sessoesanotadas(v).size(), 1);
    // the operator is told why nothing went, not only the attempt line of the log
    const QString sessaovenda = N(EmissaoSAT::sessoesanotadas(v).first());
    ASSERT_EQ(loja.roteiro.textos().size(), 1);
    EXPECT_EQ(loja.roteiro.textos()[0], "O SAT não informou o que fez na sessão " + sessaovenda +
                                            " (retorno 11098). Tente novamente.");
    ASSERT_TRUE(t.e.emite());
    EXPECT_EQ(falso.emitidos(), 1);
    EXPECT_EQ(fec(v, "situacaonfe"), "NFe Aceita");
    EXPECT_EQ(loja.roteiro.textos().size(), 1);

    falso.roteiro("CancelarUltimaVenda=perde\nConsultarNumeroSessao=recusa 11098");
    EXPECT_FALSE(t.e.cancelacfe());
    EXPECT_FALSE(t.e.cancelacfe());
    const QString sessao = log(EmissaoSAT::jornalcancelamento(v)).trimmed();
    ASSERT_EQ(loja.roteiro.textos().size(), 3);
    EXPECT_TRUE(loja.roteiro.textos()[1].startsWith("Erro ao cancelar cf-e "));
    EXPECT_EQ(loja.roteiro.textos()[2], "Erro ao cancelar cf-e O SAT não informou o que fez na "
                                        "sessão " +
                                            sessao + " (retorno 11098). Tente novamente.");
    EXPECT_EQ(falso.cancelados(), 1);
    EXPECT_EQ(fec(v, "situacaonfe"), "NFe Aceita");
    EXPECT_TRUE(t.e.cancelacfe());
    EXPECT_EQ(falso.cancelados(), 1);
    EXPECT_EQ(fec(v, "situacaonfe"), "NFe Cancelada");
    EXPECT_FALSE(QFileInfo::exists(EmissaoSAT::jornalcancelamento(v)));
}

// A device that answers a query of a session it does not know by a code of its own would hold
// the sale's journal for ever. Named in confsat.ini, its code counts as the common 11003 does;
// any other answer keeps the journal until a manager, once the device was checked, lets it go
// from the SAT form: never on the operator's word alone, and with an audit line naming the
// sale and the sessions. The sale is then issued once, and a cancellation held so is sent once.
TEST(FormularioSAT, AJournalTheDeviceNeverAnswersForGoesOnlyOnAManagersWordWithAnAuditLine)
{
    LojaSAT loja(InstalacaoTeste::Opcoes{.trafego = true});
    FalsoSAT falso;
    sql(QStringLiteral(
        "insert into vendedor(codigo,nome,titulo,senha) values(42,'GERENTE','GERENTE','2')"));
    sql(QStringLiteral(
        "insert into vendedor(codigo,nome,titulo,senha) values(43,'CAIXA','VENDEDOR','3')"));
    int autorizador = 0, autorizacoes = 0;
    {
        // the cancellation's extract to a file
        IniFile ini(QStringLiteral("c:\\duvela\\confsat.ini"));
        ini.writeString(QStringLiteral("PosPrinter"), QStringLiteral("Porta"),
                        loja.inst.arquivo(QStringLiteral("extrato.prn")));
    }
    definerespostamodal([&](QDialog &d) {
        if (!qobject_cast<Tfvalida *>(&d)) {
            ADD_FAILURE() << "unexpected form " << s(d.objectName());
            return 0;
        }
        ++autorizacoes;
        return senhavalida::certa(d, autorizador);
    });
    const auto descartes = [] {
        return valor("select count(*) from auditoria where historico like '%DESCARTOU%'");
    };
    // the device garbles its answer without issuing, then answers for that session by a code
    // nobody named: three tries of "1" keep asking it and never send again
    const int v = duasitens();
    // however the test ends, the next one in this process meets neither answerer nor set-up form
    struct Fim
    {
        ~Fim()
        {
            definerespostamodal({});
            delete fconfsat;
        }
    } fim;
    Tfpdvsat f;
    f.numven = v;
    f.show();
    // each "1" asks about the session in every try it does not send
    const auto recusas = [&](int vezes) {
        for (int i = 0; i < vezes; ++i)
            falso.roteiro("ConsultarNumeroSessao=recusa 11099");
    };
    falso.roteiro("EnviarDadosVenda=falha");
    recusas(2);
    struct Vez
    {
        bool descarta;   // the operator's answer to the form's question
        int autorizador; // the seller the authorisation validates (43: no manager)
    };
    QString sessao;
    for (const Vez &vez : {Vez{false, 0}, Vez{true, 43}, Vez{true, 42}}) {
        SCOPED_TRACE(vez.autorizador);
        autorizador = vez.autorizador;
        autorizacoes = 0;
        const size_t antes = loja.roteiro.textos().size();
        if (!sessao.isEmpty()) recusas(3);
        loja.roteiro.responde(vez.descarta);
        f.bgerarClick();
        EXPECT_EQ(falso.emitidos(), 0);
        ASSERT_EQ(EmissaoSAT::sessoesanotadas(v).size(), vez.autorizador == 42 ? 0 : 1);
        if (sessao.isEmpty()) sessao = N(EmissaoSAT::sessoesanotadas(v).first());
        std::vector<QString> textos = loja.roteiro.textos();
        textos.erase(textos.begin(), textos.begin() + antes);
        std::vector<QString> esperados = {
            "O SAT não informou o que fez na sessão " + sessao +
                " (retorno 11099). Tente novamente.",
            "Se o SAT foi conferido e não emitiu o CF-e da venda " + N(v) + " na sessão " + sessao +
                ", o gerente pode descartar a sessão para a venda ser enviada de novo. Descartar "
                "a sessão?"};
        if (vez.autorizador == 43) esperados.push_back(operacaonaovalidada());
        if (vez.autorizador == 42)
            esperados.push_back(
                QStringLiteral("Sessão do SAT descartada. Tecle 1 para enviar de novo."));
        EXPECT_EQ(textos, esperados);
        EXPECT_EQ(autorizacoes, vez.descarta ? 1 : 0);
        EXPECT_EQ(descartes(), vez.autorizador == 42 ? "1" : "0");
        EXPECT_TRUE(f.bgerar->isEnabled());
    }
    EXPECT_EQ(valor("select historico from auditoria where historico like '%DESCARTOU%'"),
              "USUÁRIO: G - DESCARTOU SESSÃO DO SAT (VENDA): " + sessao + " nr.venda: " + N(v) +
                  " autorizado por: GERENTE");
    EXPECT_TRUE(log(loja.inst.arquivo("logsat.log"))
                    .contains("Sessões descartadas da venda " + N(v) + ": " + sessao));
    // let go, the sale goes once
    const size_t antes = loja.roteiro.textos().size();
    f.bgerarClick();
    EXPECT_EQ(falso.emitidos(), 1);
    EXPECT_EQ(fec(v, "situacaonfe"), "NFe Aceita");
    EXPECT_FALSE(f.bgerar->isEnabled());
    EXPECT_EQ(loja.roteiro.textos().size(), antes);
    f.done(0);

    // its cancellation refused, then the device cannot tell about that session: held the same
    // way, let go by the manager, and sent once
    {
        Tfpdvsat c;
        c.numven = v;
        c.fazercancelamento = true;
        c.show();
        falso.roteiro("CancelarUltimaVenda=recusa 7099");
        c.bgerarClick();
        ASSERT_EQ(EmissaoSAT::sessoesanotadas(v, true).size(), 1);
        const QString canc = N(EmissaoSAT::sessoesanotadas(v, true).first());
        falso.roteiro("ConsultarNumeroSessao=recusa 11099");
        loja.roteiro.responde(true);
        autorizador = 42;
        c.bgerarClick();
        EXPECT_EQ(loja.roteiro.textos().back(),
                  "Sessão do SAT descartada. Tecle 1 para enviar de novo.");
        EXPECT_EQ(loja.roteiro.textos()[loja.roteiro.textos().size() - 2],
                  "Se o SAT foi conferido e não cancelou o CF-e da venda " + N(v) + " na sessão " +
                      canc +
                      ", o gerente pode descartar a sessão para o cancelamento ser enviado de "
                      "novo. Descartar a sessão?");
        EXPECT_EQ(valor("select historico from auditoria where historico like "
                        "'%DESCARTOU SESSÃO DO SAT (CANCELAMENTO)%'"),
                  "USUÁRIO: G - DESCARTOU SESSÃO DO SAT (CANCELAMENTO): " + canc +
                      " nr.venda: " + N(v) + " autorizado por: GERENTE");
        EXPECT_EQ(falso.cancelados(), 0);
        c.bgerarClick();
        EXPECT_EQ(falso.cancelados(), 1);
        EXPECT_EQ(fec(v, "situacaonfe"), "NFe Cancelada");
        c.done(0);
    }
    EXPECT_EQ(loja.roteiro.respostasPendentes(), 0);

    // the maker's own code named in confsat.ini: the session counts as unknown, no manager
    {
        IniFile ini(QStringLiteral("c:\\duvela\\confsat.ini"));
        ini.writeString(QStringLiteral("SAT"), QStringLiteral("SessaoInexistente"),
                        QStringLiteral("11003, 11099"));
    }
    const int w = duasitens();
    EmissaoTeste t(w);
    EXPECT_EQ(t.config.sessaoInexistente, QList<int>({11003, 11099}));
    falso.roteiro("EnviarDadosVenda=falha");
    recusas(2); // were 11099 not named, no try would send
    const size_t mensagens = loja.roteiro.textos().size();
    ASSERT_TRUE(t.e.emite());
    EXPECT_EQ(falso.emitidos(), 2);
    EXPECT_EQ(loja.roteiro.textos().size(), mensagens);
    EXPECT_EQ(descartes(), "2"); // the two above, none more
    // a key of no number keeps the common code
    {
        IniFile ini(QStringLiteral("c:\\duvela\\confsat.ini"));
        ini.writeString(QStringLiteral("SAT"), QStringLiteral("SessaoInexistente"),
                        QStringLiteral("nenhum"));
    }
    t.config.le();
    EXPECT_EQ(t.config.sessaoInexistente, QList<int>({11003}));
}

TEST(EmissaoSAT, AnExceptionLeavesTheAttemptLine)
{
    LojaSAT loja;
    const int v = duasitens();
    // no library where the settings say: each attempt fails outright
    EmissaoTeste t(v);
    t.config.nomeDLL = QStringLiteral("c:\\sat\\naoexiste.so");
    EXPECT_FALSE(t.e.emite());
    EXPECT_EQ(t.e.mLog, QStringList({"3ª Tentantiva de envio"}));
    EXPECT_EQ(fec(v, "situacaonfe"), "");
}

TEST(CancelamentoSAT, TheLastCFeCancelledMarkedAuditedAndQueued)
{
    LojaSAT loja(InstalacaoTeste::Opcoes{.trafego = true});
    FalsoSAT falso;
    LojaSAT::param3(QStringLiteral("PARAM217"), QStringLiteral("TRUE"));
    geral->autorizadopor = QStringLiteral("GERENTE DA LOJA CENTRAL");
    const int v = duasitens();
    EmissaoTeste t(v);
    ASSERT_TRUE(t.e.emite());
    bool impresso = false;
    t.e.imprimecancelamento = [&] { impresso = true; };
    // a refusal of the device writes nothing, and the journal does not take it for a
    // cancellation: the next try asks the device again
    falso.roteiro("CancelarUltimaVenda=recusa 7004");
    t.e.cancelacfe();
    EXPECT_EQ(loja.roteiro.textos(),
              std::vector<QString>{"Erro ao cancelar esta nota! Código retorno: 7004"});
    EXPECT_EQ(fec(v, "situacaonfe"), "NFe Aceita");
    EXPECT_FALSE(impresso);
    t.e.cancelacfe();
    EXPECT_EQ(loja.roteiro.textos().size(), 1);
    EXPECT_EQ(falso.cancelados(), 1);
    EXPECT_FALSE(QFileInfo::exists(EmissaoSAT::jornalcancelamento(v)));
    EXPECT_EQ(fec(v, "situacaonfe"), "NFe Cancelada");
    EXPECT_EQ(fec(v, "situacao"), "CANCELADA");
    EXPECT_TRUE(impresso);
    EXPECT_EQ(t.e.mLog, QStringList({"Nota Cancelada"}));
    EXPECT_TRUE(valor("select historico from auditoria order by codigo desc")
                    .contains("CANCELOU O CF-E: 1 nr.venda: " + N(v) +
                              "  valor: 35,00 autorizado por: GERENTE DA LOJA"));
    Dataset q(&geral->trafego);
    q.open(QStringLiteral("select comandos from envrec order by codigo desc"));
    ASSERT_FALSE(q.isEmpty());
    const QString comando = q.field(0).asString();
    // the sale named as every road names it: the till's number, the station and the sale's date
    Dataset data(&geral->conexao);
    data.open("select data from fec_nota where numero=" + N(v));
    EXPECT_EQ(comando, "cancelamentodevenda(tnvendaanterior=" + N(v) +
                           ",nseriehd=" + serialvolume(QStringLiteral("C")) + ",datavenda=" +
                           data.field(0).asDate().toString(QStringLiteral("dd/MM/yyyy")) +
                           ",flagvenda=1)");
    // once more: refused before the device is asked, nothing written or queued again
    impresso = false;
    t.e.cancelacfe();
    EXPECT_EQ(loja.roteiro.textos().back(),
              "Este CF-e não pode ser cancelado - status: NFe Cancelada");
    EXPECT_FALSE(impresso);
    EXPECT_EQ(falso.cancelados(), 1);
    EXPECT_EQ(valor("select count(*) from auditoria where historico like '%CANCELOU O CF-E%'"),
              "1");
    Dataset fila(&geral->trafego);
    fila.open(QStringLiteral("select count(*) from envrec"));
    EXPECT_EQ(fila.field(0).asInteger(), 1);
}

// The cancellation cannot be recorded whole: the back office's command cannot be queued (the
// traffic database lost its queue), or the database refuses the audit line, which is written
// before the command is queued so nothing waits for the back office of a cancellation not
// recorded. The cancellation the device made is not recorded either, and its session stays in
// the journal for the next try to record; a CF-e recorded cancelled with nothing telling the
// back office is never left, nor a command queued for a CF-e still accepted.
TEST(CancelamentoSAT, ACancellationWhoseAuditLineOrCommandCannotBeWrittenIsNotRecorded)
{
    struct Caso
    {
        const char *nome;
        std::function<void()> impede;
        // after "1) Erro ao gravar o cancelamento do CF-e: ": the whole rest of the text, or
        // what the database's own refusal holds
        const char *motivo;
        bool inteiro;
        bool filaexiste;
    };
    const Caso casos[] = {
        {"no queue", [] { geral->trafego.executa(QStringLiteral("drop table envrec")); },
         "o pedido à retaguarda não pôde ser gravado no banco de tráfego. Tente novamente.", true,
         false},
        {"audit line refused",
         [] {
             ASSERT_TRUE(gravabanco(QStringLiteral("create exception e_semauditoria "
                                                   "'auditoria fechada'")));
             ASSERT_TRUE(gravabanco(QStringLiteral(
                 "create trigger t_semauditoria for auditoria before insert as begin if "
                 "(new.historico like '%CANCELOU O CF-E%') then exception e_semauditoria; end")));
         },
         "auditoria fechada", false, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        LojaSAT loja(InstalacaoTeste::Opcoes{.trafego = true});
        FalsoSAT falso;
        const int v = duasitens();
        EmissaoTeste t(v);
        ASSERT_TRUE(t.e.emite());
        const int avisos = int(loja.roteiro.textos().size());
        c.impede();
        EXPECT_FALSE(t.e.cancelacfe());
        // the traffic database's own warning may come first; the cancellation's is the last
        ASSERT_GT(int(loja.roteiro.textos().size()), avisos);
        const QString texto = loja.roteiro.textos().back();
        const QString inicio = QStringLiteral("1) Erro ao gravar o cancelamento do CF-e: ");
        EXPECT_TRUE(texto.startsWith(inicio)) << s(texto);
        const QString resto = texto.mid(inicio.size());
        if (c.inteiro)
            EXPECT_EQ(resto, QString::fromUtf8(c.motivo));
        else
            EXPECT_TRUE(resto.contains(QString::fromUtf8(c.motivo))) << s(texto);
        EXPECT_EQ(falso.cancelados(), 1);
        EXPECT_EQ(fec(v, "situacaonfe"), "NFe Aceita");
        EXPECT_EQ(valor("select count(*) from auditoria where historico like '%CANCELOU O CF-E%'"),
                  "0");
        EXPECT_TRUE(QFileInfo::exists(EmissaoSAT::jornalcancelamento(v)));
        if (c.filaexiste) {
            Dataset fila(&geral->trafego);
            fila.open(QStringLiteral("select count(*) from envrec"));
            EXPECT_EQ(fila.field(0).asInteger(), 0);
        }
    }
}

// The stored CF-e out of reach (no bucket gives it back) or no CF-e at all: the operator is
// told, the device is not asked, nothing is written or queued.
TEST(CancelamentoSAT, AStoredCFeOutOfReachOrUnreadableAsksNothingOfTheDevice)
{
    struct Caso
    {
        const char *caminhonfe;
        const char *conteudo; // written at that path first
        const char *texto;
    };
    const Caso casos[] = {
        {"S3", nullptr, "Nâo achei o xml para cancelar"},
        {"c:\\duvela\\sat\\estragado.xml", "<CFe><infCFe>",
         "Erro ao capturar cf-e na pasta de gravação"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.caminhonfe);
        LojaSAT loja(InstalacaoTeste::Opcoes{.trafego = true});
        FalsoSAT falso;
        const int v = duasitens();
        EmissaoTeste t(v);
        ASSERT_TRUE(t.e.emite());
        if (c.conteudo) {
            QFile f(caminho(QString::fromUtf8(c.caminhonfe)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.conteudo);
        }
        sql("update fec_nota set caminhonfe=" + quoted(QString::fromUtf8(c.caminhonfe)) +
            " where numero=" + N(v));
        EXPECT_FALSE(t.e.cancelacfe());
        EXPECT_EQ(loja.roteiro.textos(), std::vector<QString>{QString::fromUtf8(c.texto)});
        EXPECT_EQ(falso.cancelados(), 0);
        EXPECT_EQ(fec(v, "situacaonfe"), "NFe Aceita");
        EXPECT_FALSE(QFileInfo::exists(EmissaoSAT::jornalcancelamento(v)));
        EXPECT_EQ(valor("select count(*) from auditoria"), "0");
        Dataset fila(&geral->trafego);
        fila.open(QStringLiteral("select count(*) from envrec"));
        EXPECT_EQ(fila.field(0).asInteger(), 0);
    }
}

TEST(CancelamentoSAT, ACFeKeptInTheNotesDatabaseIsExtractedAndCancelled)
{
    LojaSAT loja(InstalacaoTeste::Opcoes{.trafego = true, .notas = true});
    FalsoSAT falso;
    const int v = duasitens();
    EmissaoTeste t(v);
    ASSERT_TRUE(t.e.emite());
    const QString id = fec(v, "idnotafe");
    QFile f(caminho(fec(v, "caminhonfe")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    sql("update fec_nota set caminhonfe='BANCO' where numero=" + N(v));
    Loja::loja(QStringLiteral("nfepastaremota='BANCO'"));
    ASSERT_TRUE(
        executascript("insert into notas(cnpj,nronota,nserie,modelo,idnota,arquivo) values(" +
                      quoted("11.222.333/0001-81") + ",1,'1','59'," + quoted(id.mid(3)) + "," +
                      quoted(QString::fromUtf8(f.readAll())) + ")"))
        << s(ultimafalhagravacao());
    t.e.cancelacfe();
    EXPECT_EQ(fec(v, "situacaonfe"), "NFe Cancelada");
    // nothing where the file should be
    sql("update fec_nota set caminhonfe='c:\\duvela\\nada.xml',situacaonfe='NFe Aceita' "
        "where numero=" +
        N(v));
    t.e.cancelacfe();
    EXPECT_EQ(loja.roteiro.textos().back(), "Nâo achei o xml para cancelar");
}

TEST(CancelamentoSAT, ACFeKeptInTheBucketIsPrintedAndCancelledFromItsCopy)
{
    LojaSAT loja(InstalacaoTeste::Opcoes{.trafego = true});
    FalsoSAT falso;
    {
        IniFile ini(QStringLiteral("c:\\duvela\\confsat.ini"));
        ini.writeString(QStringLiteral("PosPrinter"), QStringLiteral("Porta"),
                        loja.inst.arquivo(QStringLiteral("extrato.prn")));
    }
    Loja::loja(QStringLiteral("nfepastaremota='S3'"));
    {
        // no bucket to take it: the stored file stays the reference
        const int v = duasitens();
        EmissaoTeste t(v);
        ASSERT_TRUE(t.e.emite());
        EXPECT_TRUE(fec(v, "caminhonfe").startsWith("c:\\duvela\\sat\\vendas\\"));
        EXPECT_NE(valor("select caminhonfe from fec_saidas where numero=" + N(v)), "S3");
    }
    if (!temarmazem()) GTEST_SKIP() << "no object store";
    loja.inst.escreve(QStringLiteral("servicos.ini"), secaoarmazem());
    const int v = duasitens();
    EmissaoTeste t(v);
    ASSERT_TRUE(t.e.emite());
    EXPECT_EQ(fec(v, "caminhonfe"), "S3");
    EXPECT_EQ(valor("select caminhonfe from fec_saidas where numero=" + N(v)), "S3");
    const QString id = fec(v, "idnotafe");
    // kept under the name the stored file has, which is the name the bucket's readers ask for
    const ResultadoBucket copia =
        armazem().baixa(QStringLiteral("morzan-xml"), "11222333000181/ad" + id.mid(3) + ".xml");
    ASSERT_TRUE(copia.ok) << s(copia.erro);
    EXPECT_EQ(sat::DocumentoCFe::lexml(copia.conteudo).Id, id);
    // nothing here any more: the extract and the cancellation come from the copy
    ASSERT_TRUE(QDir(loja.inst.arquivo(QStringLiteral("sat/vendas"))).removeRecursively());
    {
        Tfpdvsat f;
        f.numven = v;
        f.somenteimpressao = true;
        f.show();
        f.bimprimeClick();
        EXPECT_TRUE(f.ultimoextrato.contains("do CUPOM FISCAL ELETRONICO - SAT"))
            << s(log(loja.inst.arquivo("logsat.log")));
        const sat::DocumentoCFe cfe =
            sat::DocumentoCFe::learquivo(loja.inst.arquivo("nfe/" + id.mid(3) + ".xml"));
        EXPECT_EQ(cfe.Id, id);
        EXPECT_EQ(qrcodeimpresso(f.ultimoextrato, loja.inst.arquivo(QStringLiteral("qr.png"))),
                  extratosat::textoqrcode(cfe));
        f.done(0);
    }
    delete fconfsat;
    QFile::remove(loja.inst.arquivo("nfe/" + id.mid(3) + ".xml"));
    t.e.cancelacfe();
    EXPECT_EQ(fec(v, "situacaonfe"), "NFe Cancelada");
    EXPECT_TRUE(loja.roteiro.textos().empty()) << s(loja.roteiro.textos().back());
}

TEST(ConfSAT, AnEmptyFileGivesTheDefaultsAndTheCommandsKeepTheirResults)
{
    LojaSAT loja;
    FalsoSAT falso;
    loja.inst.escreve(QStringLiteral("confsat.ini"), {});
    ConfiguracaoSAT c;
    c.le();
    EXPECT_EQ(c.numeroCaixa, 1);
    EXPECT_EQ(c.ambiente, 1);
    EXPECT_TRUE(c.escpos());
    EXPECT_TRUE(c.salvarCFe && c.salvarCFeCanc && c.salvarEnvio && c.separarPorCNPJ &&
                c.separarPorMES);
    EXPECT_EQ(c.swhCNPJ, "11111111111111");
    EXPECT_EQ(c.swhAssinatura.size(), 344);
    loja.inst.escreve(QStringLiteral("confsat.ini"),
                      "[Fortes]\r\nUsarFortes=0\r\nUsarescpos=0\r\n");
    c.le();
    EXPECT_FALSE(c.escpos());

    // the set-up form on the library of the tests
    loja.inst.escreve(QStringLiteral("confsat.ini"), {});
    QFile::remove(loja.inst.arquivo("confsat.ini"));
    LojaSAT::preparasat(loja.inst.pasta());
    Tfconfsat f;
    std::deque<QString> respostas = {"52907316", "1", "12345678"};
    f.pede = [&](const QString &, const QString &, const QString &) -> std::optional<QString> {
        const QString r = respostas.front();
        respostas.pop_front();
        return r;
    };
    f.trocarCodigoAtivacao();
    EXPECT_TRUE(f.mLog->toPlainText().contains("Código de Ativação trocado com sucesso"));
    EXPECT_EQ(IniFile(QStringLiteral("c:\\duvela\\confsat.ini"))
                  .readString(QStringLiteral("SAT"), QStringLiteral("CodigoAtivacao")),
              "12345678");
    f.consultarSAT();
    EXPECT_EQ(f.ACBrSAT1.codigoRetorno, 8000);
    // a session number that is none
    for (const char *t : {"0", "abc"}) {
        respostas = {QLatin1String(t)};
        try {
            f.consultarNumeroSessao();
            FAIL();
        } catch (const sat::ErroSAT &e) {
            EXPECT_STREQ(e.what(), "Numero de sessão informado é inválido");
        }
    }
    // the signature from the fiscal API: characters 5 to 504 of an answer longer than 50
    ServidorHttp api;
    const QString assinatura = QString(500, u'a') + QStringLiteral("bbbb");
    api.responde("GET", "/gerarassinatura/22333444000155", 200,
                 ("[{\"resultado\":\"1234" + assinatura + "\"}]").toUtf8());
    geral->urlapignota = api.url("/");
    f.edtSwHCNPJ->setText(QStringLiteral("22.333.444/0001-55"));
    f.capturarAssinatura();
    EXPECT_EQ(f.edtSwHAssinatura->text().size(), 500);
    EXPECT_EQ(IniFile(QStringLiteral("c:\\duvela\\confsat.ini"))
                  .readString(QStringLiteral("SwH"), QStringLiteral("Assinatura"))
                  .size(),
              500);
    // an answer of 50 characters is no signature and leaves the one typed; 51 are one
    for (const int tamanho : {50, 51}) {
        SCOPED_TRACE(tamanho);
        api.responde("GET", "/gerarassinatura/22333444000155", 200,
                     "[{\"resultado\":\"1234" + QByteArray(tamanho - 4, 'c') + "\"}]");
        f.edtSwHAssinatura->setText(QStringLiteral("DIGITADA"));
        f.capturarAssinatura();
        EXPECT_EQ(f.edtSwHAssinatura->text(),
                  tamanho == 50 ? QStringLiteral("DIGITADA") : QString(tamanho - 4, u'c'));
    }
    f.edtSwHCNPJ->setText(QStringLiteral("16.716.114/0001-72"));
    f.capturarAssinatura();
    EXPECT_EQ(loja.roteiro.textos().back(),
              "Este cnpj é exclusivo para teste, então a assinatura não muda");
}

// ---- the SAT form, its keys and its extracts ----

namespace {

void tecla(QWidget &w, int k)
{
    QKeyEvent e(QEvent::KeyPress, k, Qt::KeypadModifier);
    QCoreApplication::sendEvent(&w, &e);
}

} // namespace

TEST(FormularioSAT, KeypadOneIssuesTwoPrintsFourLeavesTheSaleToTheTrafficProgram)
{
    LojaSAT loja(InstalacaoTeste::Opcoes{.trafego = true});
    FalsoSAT falso;
    {
        IniFile ini(QStringLiteral("c:\\duvela\\confsat.ini"));
        ini.writeString(QStringLiteral("PosPrinter"), QStringLiteral("Porta"),
                        loja.inst.arquivo(QStringLiteral("extrato.prn")));
    }
    sql("update flags set fechoupdv='NAO',numerovenda='7'");
    const int v = duasitens();
    {
        Tfpdvsat f;
        f.numven = v;
        f.show();
        EXPECT_EQ(f.lnumvenda->text(), N(v));
        tecla(f, Qt::Key_1);
        EXPECT_EQ(fec(v, "situacaonfe"), "NFe Aceita");
        EXPECT_FALSE(f.bgerar->isEnabled());
        EXPECT_TRUE(f.bimprime->isEnabled());
        tecla(f, Qt::Key_1); // nothing: the CF-e is issued
        EXPECT_EQ(falso.emitidos(), 1);
        tecla(f, Qt::Key_2);
        EXPECT_EQ(f.tempolimiteimpressora, 0);
        QFile prn(loja.inst.arquivo(QStringLiteral("extrato.prn")));
        ASSERT_TRUE(prn.open(QIODevice::ReadOnly));
        const QByteArray bytes = prn.readAll();
        EXPECT_EQ(bytes, f.ultimoextrato);
        EXPECT_TRUE(bytes.contains("do CUPOM FISCAL ELETRONICO - SAT"));
        const sat::DocumentoCFe cfe = sat::DocumentoCFe::learquivo(caminho(fec(v, "caminhonfe")));
        EXPECT_EQ(qrcodeimpresso(bytes, loja.inst.arquivo(QStringLiteral("qr.png"))),
                  extratosat::textoqrcode(cfe));
        EXPECT_TRUE(extratosat::textoqrcode(cfe).startsWith(cfe.chave() + "|" + cfe.dEmi +
                                                            cfe.hEmi + "|35.00||"));
        // the extract as a page, on either roll: no text under another
        for (const int largura : {58, 80})
            for (const auto tipo : {extratosat::Tipo::Completo, extratosat::Tipo::Resumido}) {
                extratosat::Pagina rolo;
                rolo.largura = largura;
                for (const relatorio::Pagina &pg : extratosat::pagina(cfe, tipo, rolo).pagina())
                    EXPECT_EQ(pg.sobreposicoes(), QStringList()) << largura;
            }
        tecla(f, Qt::Key_4);
    }
    EXPECT_EQ(valor("select fechoupdv from flags"), "SIM");
    EXPECT_EQ(valor("select numerovenda from flags"), "0");
    EXPECT_EQ(valor("select sinctrafego from fec_saidas where numero=" + N(v)), "SIM");

    // 41 items give the printer a longer time-out; 40 do not
    for (int itens : {40, 41}) {
        std::vector<Item> lista(itens);
        const int w = venda(lista, {{1, N(itens * 10)}});
        Tfpdvsat f;
        f.numven = w;
        f.show();
        f.bgerarClick();
        f.bimprimeClick();
        EXPECT_EQ(f.tempolimiteimpressora, itens > 40 ? 10000 : 0) << itens;
        f.done(0);
    }

    // a cancelled CF-e prints its cancellation extract from key 3
    const int c = duasitens();
    {
        Tfpdvsat f;
        f.numven = c;
        f.show();
        f.bgerarClick();
        f.done(0);
    }
    {
        Tfpdvsat f;
        f.numven = c;
        f.fazercancelamento = true;
        f.show();
        EXPECT_EQ(f.bgerar->text(), "1 - Cancelar");
        tecla(f, Qt::Key_1);
        EXPECT_EQ(fec(c, "situacaonfe"), "NFe Cancelada");
        // the request's page names the CF-e it cancels
        EXPECT_EQ(f.edChaveCancelamento->text(), fec(c, "idnotafe"));
        EXPECT_TRUE(f.mCancelamentoEnviar->toPlainText().contains(fec(c, "idnotafe")));
        // the cancellation extract printed at once
        QFile prn(loja.inst.arquivo(QStringLiteral("extrato.prn")));
        ASSERT_TRUE(prn.open(QIODevice::ReadOnly));
        EXPECT_TRUE(prn.readAll().contains("SAT CANCELAMENTO"));
        f.done(0);
    }
    {
        Tfpdvsat f;
        f.numven = c;
        f.somenteimpressao = true;
        f.show();
        EXPECT_FALSE(f.bgerar->isEnabled());
        tecla(f, Qt::Key_3);
        EXPECT_TRUE(f.ultimoextrato.contains("SAT CANCELAMENTO"));
        f.done(0);
    }
    delete fconfsat;
}

TEST(FormularioSAT, ItsTitlesItsPagesThePointerAndTheStartUpFormsFocusColour)
{
    LojaSAT loja;
    FalsoSAT falso;
    FormularioInicialTeste inicio;
    const auto rotulos = [](const QWidget &w) {
        QStringList t;
        for (const QLabel *l : w.findChildren<QLabel *>())
            t << l->text();
        return t;
    };
    const int v = duasitens();
    mostracursor(false);
    {
        Tfpdvsat f;
        f.numven = v;
        EXPECT_TRUE(rotulos(f).contains("Emissão de cupom SAT"));
        const QTabWidget *paginas = f.findChild<QTabWidget *>();
        ASSERT_NE(paginas, nullptr);
        QStringList nomes;
        for (int i = 0; i < paginas->count(); ++i)
            nomes << paginas->tabText(i);
        EXPECT_EQ(nomes, (QStringList{"Log de Comandos", "XML Gerado", "XML Recebido", "XML Rede",
                                      "XML Cancelamento"}));
        f.fazercancelamento = true;
        f.show();
        EXPECT_TRUE(rotulos(f).contains("Cancelamento de CF-e"));
        EXPECT_EQ(f.windowTitle(), "Cancelamento de CF-e");
        EXPECT_GE(contadorcursor(), 0);
        EXPECT_EQ(inicio.cores, std::vector<QColor>{cordesenho(0x80FFFF)});
        mostracursor(false);
        tecla(f, Qt::Key_4);
    }
    EXPECT_GE(contadorcursor(), 0);
    EXPECT_EQ(inicio.cores, (std::vector<QColor>{cordesenho(0x80FFFF), cordesenho(0xB30000)}));
    delete fconfsat;
}

// ---- a till killed while its sale is issued ----

namespace {

const char *variavelcorte = "BALCORA_SAT_CORTE";
const char *marca = "CORTE-SAT";

// The sale's rows after the emission and the close, with the key and the file's name put
// aside (each run has keys of its own).
QString tabelas(int v)
{
    const QString id = fec(v, "idnotafe");
    QString t = fec(v, "modelo") + "|" + fec(v, "situacaonfe") + "|" + fec(v, "tipoemissao") + "|" +
                fec(v, "nronotafe") + "|" + fec(v, "caminhonfe") + "|" + id + "|" +
                valor("select nronotafe from fec_saidas where numero=" + N(v)) + "|" +
                valor("select sinctrafego from fec_saidas where numero=" + N(v)) + "|" +
                valor("select fechoupdv from flags") + "|" + valor("select numerovenda from flags");
    return id.isEmpty() ? t : t.replace(id.mid(3), QStringLiteral("<chave>"));
}

} // namespace

TEST(EmissaoSAT, EmissaoFilha)
{
    const QString corte = QString::fromUtf8(qgetenv(variavelcorte));
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the kill test";
    const QString padrao = corte.section('|', 0, 0);
    const int vez = corte.section('|', 1, 1).toInt();
    const int v = qEnvironmentVariableIntValue("BALCORA_SAT_VENDA");
    MensageiroRoteiro roteiro;
    criageral();
    Loja::preparageral();
    int vistos = 0;
    defineganchogravacao([&](const QString &sql) {
        if (vez > 0 && sql.startsWith(padrao) && ++vistos == vez) esperanamarca(marca);
    });
    EmissaoTeste t(v);
    t.e.emite();
    encerraemissao(v);
    esperanamarca(marca);
}

TEST(EmissaoSAT, AKillAfterTheDevicesAnswerNeverGivesTheSaleTwoCFe)
{
    struct Corte
    {
        const char *padrao;
        int vez;
    };
    const Corte cortes[] = {
        {"update fec_nota set tipoemissao", 1},   // the device answered, nothing written yet
        {"update fec_saidas set nronotafe", 1},   // inside the sale's rows
        {"update fec_saidas set sinctrafego", 1}, // the CF-e recorded, the close under way
        {"", 0},                                  // not killed
    };
    QString esperado;
    for (const Corte &c : cortes) {
        SCOPED_TRACE(std::string(c.padrao));
        LojaSAT loja;
        FalsoSAT falso;
        sql("update flags set fechoupdv='NAO',numerovenda='7'");
        const int v = duasitens();
        qputenv("BALCORA_SAT_VENDA", N(v).toUtf8());
        geral->conexao.desconecta();
        const ProcessoFilho filho =
            matanamarca(variavelcorte, QString::fromLatin1(c.padrao) + "|" + N(c.vez),
                        QStringLiteral("EmissaoSAT.EmissaoFilha"), marca);
        ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
        EXPECT_EQ(falso.emitidos(), 1);
        // the till again: the emission form of the sale
        Loja::abrelojas();
        {
            Tfpdvsat f;
            f.numven = v;
            f.show();
            if (f.bgerar->isEnabled()) f.bgerarClick();
            f.done(0);
        }
        delete fconfsat;
        EXPECT_EQ(falso.emitidos(), 1);
        const QString t = tabelas(v);
        EXPECT_TRUE(t.startsWith("59|NFe Aceita|NORMAL|1|")) << s(t);
        EXPECT_TRUE(QFileInfo::exists(caminho(fec(v, "caminhonfe"))));
        if (esperado.isEmpty()) esperado = t;
        EXPECT_EQ(t, esperado);
    }
}

// ---- a till killed while it records a cancellation the device made ----

namespace {

const char *variavelcancelamento = "BALCORA_SAT_CANCELAMENTO_CORTE";

// What the cancellation leaves of sale `v`: the CF-e's record, the audit lines and the
// server's commands, those `enviados` sent already first.
QStringList fotocancelamento(int v, const QStringList &enviados)
{
    return QStringList{fec(v, "situacao") + " " + fec(v, "situacaonfe")} +
           auditoriaefila(v, {}, {}, enviados);
}

} // namespace

// The child: cancels the CF-e of the sale the parent issued, killed at the cut its parent set,
// or once the cancellation is over.
TEST(CancelamentoSAT, CancelamentoFilho)
{
    const QString corte = cortedopai(variavelcancelamento);
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the kill test";
    const int v = qEnvironmentVariableIntValue("BALCORA_SAT_VENDA");
    MensageiroRoteiro roteiro;
    criageral();
    Loja::preparageral();
    geral->clientparam3.open(QStringLiteral("select * from param3 where codigo=1"));
    paranocorte(corte, marca);
    EmissaoTeste t(v);
    t.e.cancelacfe();
    esperanamarca(marca);
}

// Killed at each statement of the cancellation's record and its command, once the command is
// queued and the record not, or with the device's answer lost, the till cancels again, the
// traffic program having sent whatever was queued: a CF-e left uncancelled at the till is
// recorded from the device's answer to the journal's session (the device, asked again, would
// refuse it: no longer its last), its command queued no second time; one recorded is refused.
// The tables end as the uninterrupted run's, the server gets the command once, and the device
// cancelled once.
TEST(CancelamentoSAT, AKilledCancellationIsRecordedOnceAndItsCommandQueuedOnce)
{
    struct Corte
    {
        const char *padrao;
        int vez;
        bool depois; // once the statement's transaction has committed
        const char *roteiro;
        int nafila;   // commands the stop left queued
        bool gravado; // the CF-e recorded cancelled, as the stop left it
        // the retry by a user whose settings put other words in the command (",flagvenda=1")
        bool outrousuario = false;
    };
    const Corte cortes[] = {
        // not killed: what every cut must end as
        {"", 0, false, "", 1, true},
        // the device cancelled, nothing recorded
        {"update fec_nota set situacao", 1, false, "", 0, false},
        // the record written, not committed
        {"insert into AUDITORIA", 1, false, "", 0, false},
        // the command being queued
        {"insert into ENVREC", 1, false, "", 0, false},
        // the command written, not committed
        {"insert into ENFILEIRADOS", 1, false, "", 0, false},
        // the command queued, the record not committed
        {"insert into ENFILEIRADOS", 1, true, "", 1, false},
        // the same, retried by a user of the other setting
        {"insert into ENFILEIRADOS", 1, true, "", 1, false, true},
        // the device cancelled, its answer lost
        {"", 0, false, "CancelarUltimaVenda=perde", 0, false},
    };
    QStringList ininterrupto;
    for (const Corte &c : cortes) {
        SCOPED_TRACE(std::string(c.padrao) + " #" + std::to_string(c.vez) +
                     (c.depois ? " committed " : " ") + c.roteiro +
                     (c.outrousuario ? " another user" : ""));
        LojaSAT loja(InstalacaoTeste::Opcoes{.trafego = true});
        FalsoSAT falso;
        loja.inst.escreve(QStringLiteral("estacao.ini"),
                          QStringLiteral("[ESTACAO]\r\nserialvolume=0a1b2c3d\r\n"));
        const int v = duasitens();
        {
            EmissaoTeste t(v);
            ASSERT_TRUE(t.e.emite());
        }
        if (*c.roteiro) falso.roteiro(c.roteiro);
        qputenv("BALCORA_SAT_VENDA", N(v).toUtf8());
        geral->conexao.desconecta();
        geral->trafego.desconecta();
        const ProcessoFilho filho =
            matanamarca(variavelcancelamento,
                        QString::fromLatin1(c.padrao) + "|" + N(c.vez) +
                            (c.depois ? "|" + cortedepois : QString()),
                        QStringLiteral("CancelamentoSAT.CancelamentoFilho"), marca);
        ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
        EXPECT_EQ(falso.cancelados(), 1);
        Loja::abrelojas();
        const QStringList enviados = enviafila();
        EXPECT_EQ(enviados.size(), c.nafila) << s(enviados.join('\n'));
        // the operator cancels again
        const bool gravado = fec(v, "situacaonfe") == QLatin1String("NFe Cancelada");
        EXPECT_EQ(gravado, c.gravado);
        if (c.outrousuario) LojaSAT::param3(QStringLiteral("PARAM217"), QStringLiteral("TRUE"));
        EmissaoTeste t(v);
        EXPECT_EQ(t.e.cancelacfe(), !gravado);
        if (gravado) {
            EXPECT_EQ(
                loja.roteiro.textos(),
                std::vector<QString>{"Este CF-e não pode ser cancelado - status: NFe Cancelada"});
        } else {
            EXPECT_TRUE(loja.roteiro.textos().empty()) << s(loja.roteiro.textos().back());
        }
        EXPECT_EQ(falso.cancelados(), 1);
        EXPECT_FALSE(QFileInfo::exists(EmissaoSAT::jornalcancelamento(v)));
        const QStringList foto = fotocancelamento(v, enviados);
        if (ininterrupto.isEmpty()) {
            ininterrupto = foto;
            Dataset data(&geral->conexao);
            data.open("select data from fec_nota where numero=" + N(v));
            EXPECT_EQ(foto,
                      QStringList(
                          {"CANCELADA NFe Cancelada",
                           "auditoria USUÁRIO: G - CANCELOU O CF-E: 1 nr.venda: VENDA  "
                           "valor: 35,00 autorizado por: ",
                           "fila cancelamentodevenda(tnvendaanterior=VENDA,nseriehd="
                           "0A1B2C3D,datavenda=" +
                               data.field(0).asDate().toString(QStringLiteral("dd/MM/yyyy")) + ")",
                           "marca cancelamentodevenda VENDA " +
                               data.field(0).asDate().toString(QStringLiteral("yyyy-MM-dd")) +
                               " 35,00 venda"}));
        }
        EXPECT_EQ(foto, ininterrupto);
    }
}

// A read of the sale that fails (its header, buyer, items, products, payments, card
// administrator) builds no CF-e without them: the operator is told and nothing is sent.
TEST(EmissaoSAT, ASaleThatCannotBeReadWholeSendsNothing)
{
    LojaSAT loja;
    FalsoSAT falso;
    sql("insert into clientes(codigo,nome,cpf) values(77,'MARIA','529.982.247-25')");
    const int v = venda({{"1", {}}}, {{1, "20"}, {2, "10.5", "'123456'"}},
                        {{"cliente", "77"}, {"cnpj_cpf", "'123.456.789-09'"}});
    for (const char *leitura : {"* from fec_nota where numero", "from clientes where codigo",
                                "from prodnota where", "from produtos left outer join grade",
                                "from tipovend left join formas", "from administradora"}) {
        SCOPED_TRACE(leitura);
        const size_t vistos = loja.roteiro.textos().size();
        EmissaoTeste t(v);
        {
            LeituraQueFalha falha{QString::fromLatin1(leitura), 1};
            EXPECT_FALSE(t.e.emite());
            EXPECT_EQ(falha.falhas(), 1);
        }
        EXPECT_EQ(falso.emitidos(), 0);
        EXPECT_TRUE(EmissaoSAT::sessoesanotadas(v).isEmpty());
        EXPECT_EQ(fec(v, "situacaonfe"), "");
        const auto todos = loja.roteiro.textos();
        const QStringList textos(todos.begin() + std::ptrdiff_t(vistos), todos.end());
        ASSERT_EQ(textos.size(), 1) << s(textos.join('|'));
        EXPECT_TRUE(textos[0].startsWith("Erro ao gerar o CF-e da venda: ")) << s(textos[0]);
    }
    // read well, the same sale goes with its buyer, item and payments
    EmissaoTeste t(v);
    ASSERT_TRUE(t.e.emite());
    EXPECT_EQ(falso.emitidos(), 1);
    const sat::DocumentoCFe c = sat::DocumentoCFe::lexml(t.e.mVendaEnviar);
    EXPECT_EQ(c.destDocumento, "52998224725");
    EXPECT_EQ(c.itens.size(), 1u);
    EXPECT_EQ(c.pagamentos.size(), 2u);
}

// The extract's lines come from the CF-e the device gave back: a control character in a name or
// in the notes prints as a blank, and the printer gets only the till's own commands.
TEST(ExtratoSAT, ATextOfTheCFeNeverSendsTheReceiptPrinterACommand)
{
    const auto cfe = [](const QString &controle) {
        sat::DocumentoCFe c;
        c.Id = QStringLiteral("CFe35170508723218000186599000040190000241228656");
        c.nCFe = QStringLiteral("24122");
        c.dEmi = QStringLiteral("20170510");
        c.hEmi = QStringLiteral("101010");
        c.vCFe = QStringLiteral("10.00");
        c.emitCNPJ = QStringLiteral("08723218000186");
        c.emitNome = "LOJA" + controle + "A";
        sat::ItemCFe i;
        i.cProd = QStringLiteral("1");
        i.xProd = "PRODUTO" + controle + "B";
        i.uCom = QStringLiteral("UN");
        i.qCom = QStringLiteral("1.0000");
        i.vUnCom = QStringLiteral("10.00");
        c.itens.push_back(i);
        c.pagamentos.push_back({QStringLiteral("01"), QStringLiteral("10.00"), {}, {}});
        c.infCpl = "OBS" + controle + "C";
        return c;
    };
    // initialise, cut, a drawer's pulse, in each text
    const QString comandos = QStringLiteral("\x1b@\x1dV\x01\x1bp\x00\x19");
    const QByteArray impresso = extratosat::escpos(cfe(comandos), extratosat::Tipo::Completo, {});
    EXPECT_EQ(impresso,
              extratosat::escpos(cfe(QStringLiteral(" @ V  p  ")), extratosat::Tipo::Completo, {}));
    EXPECT_TRUE(impresso.contains("LOJA @ V  p  A\r\n"));
}

namespace {

// The text lines of an extract in the printer's commands (code page 1252).
QStringList linhasextrato(const QByteArray &escpos)
{
    return QString::fromLatin1(escpos).split(QStringLiteral("\r\n"));
}

} // namespace

// The extract prints what the CF-e holds: each item's quantity and unit price with the decimals
// the document carries (0,355 KG; 5,899), its value as the device computed it (3 x 5,899
// truncated to 17,69 by the item's rule), the subtotal's discount, each payment by its name and
// the change. Its lines add up to its total and its payments, every figure whole, on a roll of
// 48 columns and on one of 32.
TEST(ExtratoSAT, TheExtractPrintsWhatTheCFeHoldsAndItsLinesAddUp)
{
    LojaSAT loja;
    FalsoSAT falso;
    sql(QStringLiteral("insert into formas(codigo,tipo,formanfe) values(20,'VALE ALIMENTACAO',"
                       "'10-VALE ALIMENTACAO')"));
    const int v =
        venda({{"1", {{"quantidade", "3"}, {"preco_venda", "5.899"}, {"totalitem", "17.69"}}},
               {"2",
                {{"quantidade", "0.355"},
                 {"unidade", "'KG'"},
                 {"preco_venda", "39.9"},
                 {"totalitem", "14.16"}}},
               {"3", {}}},
              {{1, "30"}, {20, "20"}}, {{"desconto", "0.7"}, {"totalpagar", "41.15"}});
    EmissaoTeste t(v);
    ASSERT_TRUE(t.e.emite()) << s(t.e.mLog.join('|'));
    const sat::DocumentoCFe cfe = sat::DocumentoCFe::learquivo(caminho(fec(v, "caminhonfe")));
    ASSERT_EQ(cfe.vCFe, "41.15");
    ASSERT_EQ(cfe.vTroco, "8.85");
    for (const int colunas : {48, 32}) {
        SCOPED_TRACE(colunas);
        extratosat::Opcoes o;
        o.colunas = colunas;
        const QStringList l = linhasextrato(extratosat::escpos(cfe, extratosat::Tipo::Completo, o));
        EXPECT_EQ(figuraapos(l, QStringLiteral("3,000 UN X 5,899"), true), "17,69");
        EXPECT_EQ(figuraapos(l, QStringLiteral("0,355 KG X 39,90"), true), "14,16");
        EXPECT_EQ(figuraapos(l, QStringLiteral("1,000 UN X 10,00"), true), "10,00");
        EXPECT_EQ(figuraapos(l, QStringLiteral("Total bruto de itens")), "41,85");
        EXPECT_EQ(figuraapos(l, QStringLiteral("Desconto sobre subtotal")), "-0,70");
        EXPECT_EQ(figuraapos(l, QStringLiteral("TOTAL R$")), "41,15");
        EXPECT_EQ(figuraapos(l, QStringLiteral("Dinheiro")), "30,00");
        EXPECT_EQ(figuraapos(l, QStringLiteral("Vale Alimentação")), "20,00");
        EXPECT_EQ(figuraapos(l, QStringLiteral("Troco R$")), "8,85");
        // the items less the discount make the total; the payments less the change make it too
        EXPECT_EQ(valorimpresso(figuraapos(l, QStringLiteral("3,000 UN X 5,899"), true)) +
                      valorimpresso(figuraapos(l, QStringLiteral("0,355 KG X 39,90"), true)) +
                      valorimpresso(figuraapos(l, QStringLiteral("1,000 UN X 10,00"), true)) +
                      valorimpresso(figuraapos(l, QStringLiteral("Desconto sobre subtotal"))),
                  valorimpresso(figuraapos(l, QStringLiteral("TOTAL R$"))));
        EXPECT_EQ(valorimpresso(figuraapos(l, QStringLiteral("Dinheiro"))) +
                      valorimpresso(figuraapos(l, QStringLiteral("Vale Alimentação"))) -
                      valorimpresso(figuraapos(l, QStringLiteral("Troco R$"))),
                  valorimpresso(figuraapos(l, QStringLiteral("TOTAL R$"))));
    }
    // the summary keeps the total, the payments by name and the change
    const QStringList resumo =
        linhasextrato(extratosat::escpos(cfe, extratosat::Tipo::Resumido, {}));
    EXPECT_EQ(figuraapos(resumo, QStringLiteral("Vale Alimentação")), "20,00");
    EXPECT_EQ(figuraapos(resumo, QStringLiteral("Troco R$")), "8,85");
    EXPECT_EQ(figuraapos(resumo, QStringLiteral("Total bruto de itens")), "");
}

// A row's text with a control character still gives a request XML can carry: the device would
// refuse the whole sale for it.
TEST(CFeSAT, AControlCharacterInARowsTextLeavesTheRequestWellFormed)
{
    sat::DocumentoCFe c;
    c.emitCNPJ = QStringLiteral("08723218000186");
    sat::ItemCFe i;
    i.cProd = QStringLiteral("1");
    i.xProd = QStringLiteral("CAFE\x01 PILAO\x1b@");
    i.uCom = QStringLiteral("UN");
    i.qCom = QStringLiteral("1.0000");
    i.vUnCom = QStringLiteral("10.00");
    c.itens.push_back(i);
    c.infCpl = QStringLiteral("OBS\x02 FIM");
    const sat::DocumentoCFe lido = sat::DocumentoCFe::lexml(c.geraxml());
    ASSERT_EQ(lido.itens.size(), 1u);
    EXPECT_EQ(lido.itens[0].xProd, QStringLiteral("CAFE  PILAO @"));
    EXPECT_EQ(lido.infCpl, QStringLiteral("OBS  FIM"));
}
