// The file-exchange TEF against a manager program polling its folder: the requests as the
// manager receives them, the responses read into the record, the receipt file, the operator's
// messages, a manager that is not running or misbehaves, and the clean-up routines.
#include "apoiotef.h"
#include "core/dataset.h"
#include "core/gravacao.h"
#include "core/pausa.h"
#include "testsupport/servidorx.h"

#include <QElapsedTimer>
#include <QFile>

using namespace apoiotef;

namespace {

// Ends in a backslash because the tests append names such as RESP\IntPos.001 straight to it.
const QString dial = QStringLiteral("c:\\tef_dial\\");

// Takes the path as the till writes it, in Windows form, and reads the local file caminho maps it
// to. The lines come back in order, so comparing two results compares whole files.
QStringList arquivolocal(const QString &windows)
{
    return linhasarquivo(caminho(windows));
}

// The card request the sale screen makes: 10,00 on document 123.
void cartao()
{
    // The manager's folder has to be set before the request; a test that wants another manager
    // calls escolhegerenciador before this function.
    pastagerenciador();
    tefdocumento = QStringLiteral("123");
    // The value travels without a separator, its last two digits being the cents: 1000 is what the
    // messages show as 10,00.
    tefvalor = QStringLiteral("1000");
    tefmoeda = QStringLiteral("0");
    cartaotef();
}

} // namespace

TEST(TefDiscado, ACardRequestOnAFreshCounterAndItsReceiptCutWhereTheManagerSays)
{
    // The shop comes before the manager because the manager's folder lies inside it; C++ destroys
    // them in reverse order, so the manager goes first and the shop outlives it.
    Loja loja;
    GerenciadorTeste g(loja.local(dial));
    // The script is given before inicia, so that it is in place when the manager sees its first
    // request.
    g.roteiro({"CRT aprova corte=02 linhas=L1|L2|L3|L4|L5 mensagem=Aprovada"});
    g.inicia();
    cartao();
    EXPECT_EQ(s(tefretorno), "0");

    // One card sale makes two requests: ATV asks whether the manager is alive under id 1, then CRT
    // goes out under id 2. The next request of the same sale therefore carries id 3, which the
    // confirmation below and the NCN of the clean-up test rely on.
    const QList<QStringList> pedidos = g.pedidos();
    ASSERT_EQ(pedidos.size(), 2);
    EXPECT_EQ(s(junta(pedidos[0])), "000-000 = ATV | 001-000 = 1 | 999-999 = 0");
    // The three values set by cartao land in fixed fields: the document 123 in 002-000, the value
    // 1000 in 003-000 and the currency 0 in 004-000.
    EXPECT_EQ(s(junta(pedidos[1])),
              "000-000 = CRT | 001-000 = 2 | 002-000 = 123 | 003-000 = 1000 | "
              "004-000 = 0 | 999-999 = 0");
    // Five lines with corte=02 put the marker after L3, so three lines stand above the cut and two
    // below it. The marker is a line of its own in the file.
    EXPECT_EQ(s(junta(arquivolocal("\\duvela\\TEF.Imp"))), "L1 | L2 | L3 | CORTEDEPAPEL | L4 | L5");
    // the response stays until the confirmation; its copy is the till's
    EXPECT_TRUE(existe(dial + "RESP\\IntPos.001"));
    EXPECT_EQ(arquivolocal("\\duvela\\intpos.tmp"), arquivolocal(dial + "RESP\\IntPos.001"));
    EXPECT_EQ(s(tefnsu), "000001");
    EXPECT_EQ(s(tefrede), "REDECARD");
    EXPECT_EQ(s(geral->numtransacaotef), "AUT000001");
    EXPECT_EQ(s(geral->sTEFbindocartao), "411111");
    EXPECT_EQ(s(geral->sTEFultimosdigitos), "1111");
    // an approved transaction with its receipt says nothing
    EXPECT_TRUE(loja.roteiro.textos().empty());
    // This is the manager's side of the sale, looked up by the transaction number. It stays
    // APROVADA until CNF arrives, so an approval alone does not finish the sale.
    EXPECT_EQ(g.estado("000001"), "APROVADA");

    confirmatef();
    EXPECT_EQ(s(tefretorno), "0");
    // CNF repeats the network, number and 027-000 value that the response brought, and the
    // document of the sale, under the new id 3. It must go out while the record still holds this
    // response.
    EXPECT_EQ(s(junta(g.ultimo("CNF"))), "000-000 = CNF | 001-000 = 3 | 002-000 = 123 | "
                                         "010-000 = REDECARD | 012-000 = 000001 | "
                                         "027-000 = FIN000001 | 999-999 = 0");
    // Confirming ends the exchange: the response and the receipt file, both still present above,
    // are gone once the manager has accepted CNF.
    EXPECT_FALSE(existe(dial + "RESP\\IntPos.001"));
    EXPECT_FALSE(existe("\\duvela\\TEF.Imp"));
    EXPECT_EQ(g.estado("000001"), "CONFIRMADA");
}

TEST(TefDiscado, TheOperatorsCancelAndADenialAreShownAndLeaveNoReceipt)
{
    struct Caso
    {
        const char *roteiro;
        const char *texto;
    };
    // A value the response lacks leaves its line blank instead of closing the gap. The
    // cancellation has neither document number nor value, hence two empty lines after the network;
    // the denial lacks the number alone, so one empty line stands before 10,00.
    const Caso casos[] = {
        {"CRT cancela", "Cancelada pelo Operador\r\nRede: REDECARD\r\n\r\n\r\n"},
        {"CRT nega", "TRANSACAO NEGADA - Status 5\r\nRede: REDECARD\r\n\r\nValor: 10,00\r\n"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.roteiro);
        // A shop and a manager per case keep the files, request ids and recorded messages of one
        // case out of the next.
        Loja loja;
        GerenciadorTeste g(loja.local(dial));
        g.roteiro({QString::fromLatin1(c.roteiro)});
        g.inicia();
        cartao();
        // tefretorno is text: "0" is success and "1" failure. A cancellation and a denial give the
        // same "1", so the message is what tells them apart.
        EXPECT_EQ(s(tefretorno), "1");
        EXPECT_FALSE(existe(dial + "RESP\\IntPos.001"));
        EXPECT_FALSE(existe("\\duvela\\TEF.Imp"));
        EXPECT_EQ(loja.roteiro.textos(), std::vector<QString>{QString::fromUtf8(c.texto)});
    }
}

// What the operator is told of a response depends on its status, its receipt and its command:
// the response written as the manager leaves it, read for the request it answers.
TEST(TefDiscado, TheResponsesMessageFollowsItsStatusReceiptAndCommand)
{
    struct Caso
    {
        const char *comando;
        const char *status;
        const char *comprovante; // 028-000
        const char *nsu;
        const char *texto; // "" nothing shown
    };
    // An approval is announced when it has no receipt (028-000 = 0) and is silent when it has one.
    // Status 104 keeps the long message but with the network line blank, while 101, 5 and 6 show
    // the text and the status. The CHQ pair differs in the transaction number alone: without it
    // nothing is shown.
    const Caso casos[] = {
        {"CRT", "0", "0", "000009",
         "TEXTO DO GERENCIADOR\r\nRede: REDECARD\r\nDocto No: 000009\r\nValor: 1.234,56\r\n"},
        {"CRT", "0", "3", "000009", ""},
        {"CRT", "104", "0", "000009",
         "TEXTO DO GERENCIADOR\r\n\r\nDocto No: 000009\r\nValor: 1.234,56\r\n"},
        {"CRT", "101", "0", "000009", "TEXTO DO GERENCIADOR - Status 101"},
        {"CRT", "6", "0", "", "TEXTO DO GERENCIADOR - Status 6"},
        {"CHQ", "5", "0", "000009", "TEXTO DO GERENCIADOR - Status 5"},
        {"CHQ", "5", "0", "", ""},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.comando) + " " + c.status + " " + c.comprovante + " " + c.nsu);
        Loja loja;
        // No manager runs in this test, so the folder for the response has to be made by hand.
        QDir().mkpath(caminho(dial + "RESP"));
        limparegistrotef();
        // The id 7 in 001-000 has to match the 7 passed to leresposta, or the response would count
        // as another request's. The value 123456 is shown as 1.234,56.
        QStringList linhas{"000-000 = " + QLatin1String(c.comando), QStringLiteral("001-000 = 7"),
                           QStringLiteral("003-000 = 123456"),
                           "009-000 = " + QLatin1String(c.status),
                           QStringLiteral("010-000 = REDECARD")};
        // An empty number leaves the whole 012-000 line out, which is a missing field and not a
        // field with an empty value.
        if (*c.nsu) linhas << "012-000 = " + QLatin1String(c.nsu);
        linhas << "028-000 = " + QLatin1String(c.comprovante)
               << QStringLiteral("030-000 = TEXTO DO GERENCIADOR") << QStringLiteral("999-999 = 0");
        ASSERT_TRUE(gravalinhastef(dial + "RESP\\IntPos.001", linhas));
        leresposta(QLatin1String(c.comando), 7);
        // Status 0 alone counts as approved here. Status 104 shows a message laid out like an
        // approval's, yet it returns "1" and its file is deleted.
        const bool aprovado = QLatin1String(c.status) == QLatin1String("0");
        EXPECT_EQ(s(tefretorno), aprovado ? "0" : "1");
        // a response that is not an approval is gone
        EXPECT_EQ(existe(dial + "RESP\\IntPos.001"), aprovado);
        // An empty text expects an empty list, so a blank message shown to the operator would fail
        // the case.
        const std::vector<QString> esperado =
            *c.texto ? std::vector<QString>{QString::fromUtf8(c.texto)} : std::vector<QString>{};
        EXPECT_EQ(loja.roteiro.textos(), esperado);
    }
}

// Each answer is read into a record of its own: one that leaves out its transaction number,
// its network or its status takes none of an earlier card's (an approval without a number would
// be recorded under the card before it, and an answer without a status taken as approved).
TEST(TefDiscado, AnAnswerTakesNothingOfAnEarlierCardsRecord)
{
    Loja loja;
    QDir().mkpath(caminho(dial + "RESP"));
    limparegistrotef();
    // Puts the given fields between the command and id and the closing 999-999 line, so that an
    // answer lacks exactly the fields a call leaves out. Returns whether the file was written.
    const auto responde = [](int id, const QStringList &campos) {
        return gravalinhastef(dial + "RESP\\IntPos.001",
                              QStringList{QStringLiteral("000-000 = CRT"),
                                          "001-000 = " + QString::number(id)} +
                                  campos + QStringList{QStringLiteral("999-999 = 0")});
    };
    ASSERT_TRUE(responde(7, {QStringLiteral("009-000 = 0"), QStringLiteral("010-000 = REDECARD"),
                             QStringLiteral("012-000 = 000009"),
                             QStringLiteral("027-000 = FIN9"),
                             QStringLiteral("028-000 = 0")}));
    leresposta(QStringLiteral("CRT"), 7);
    // These two are ASSERTs because the empty values expected at the end prove something only if
    // the first answer really filled the record.
    ASSERT_EQ(s(tefnsu), "000009");
    ASSERT_EQ(s(campotef(QStringLiteral("009-000"))), "0");
    // The second answer overwrites the first, which was approved and so still lies in the folder.
    // It has its own id 8 and no number, network, status or 027-000.
    ASSERT_TRUE(responde(8, {QStringLiteral("028-000 = 0")}));
    leresposta(QStringLiteral("CRT"), 8);
    EXPECT_EQ(s(tefnsu), "");
    EXPECT_EQ(s(tefrede), "");
    EXPECT_EQ(s(campotef(QStringLiteral("027-000"))), "");
    EXPECT_EQ(s(campotef(QStringLiteral("009-000"))), "");
}

TEST(TefDiscado, AManagerNotRunningIsStartedFromItsFolderAndTheRequestGoesOn)
{
    Loja loja;
    GerenciadorTeste g(loja.local(dial));
    // instala without inicia leaves the manager in its folder but not running, so the till itself
    // has to start it during cartao.
    g.instala(QStringLiteral("tef_dial"));
    cartao();
    EXPECT_EQ(s(tefretorno), "0");
    // Stops the test before textos()[0] is read from an empty list.
    ASSERT_FALSE(loja.roteiro.textos().empty());
    EXPECT_EQ(s(loja.roteiro.textos()[0]),
              "Gerenciador Padrão não está ativo e será ativado automaticamente");
    EXPECT_EQ(g.inicios(), 1);
    // The CRT still has id 2, right after the first ATV: finding the manager absent and starting
    // it used up no further id.
    EXPECT_EQ(s(junta(g.ultimo("CRT"))), "000-000 = CRT | 001-000 = 2 | 002-000 = 123 | "
                                         "003-000 = 1000 | 004-000 = 0 | 999-999 = 0");
}

TEST(TefDiscado, WithNoManagerAtAllTheStatusIsAwaitedFiveSecondsAndTheRequestFails)
{
    Loja loja;
    pastagerenciador();
    // Both ends of the interval are read from relogiotill, the clock the wait is measured by. The
    // bounds allow from 5000 up to 9000 ms, which leaves 4 seconds of slack over the wait itself.
    const qint64 inicio = relogiotill();
    enviarequisicao(QStringLiteral("ATV"));
    const qint64 decorrido = relogiotill() - inicio;
    EXPECT_EQ(s(tefretorno), "1");
    EXPECT_GE(decorrido, 5000);
    EXPECT_LT(decorrido, 9000);
    // the activation goes on as if a manager had been started; nothing is there to start
    ativagerenciador();
    // The result turns from "1" to "0" with no manager present, so a "0" from ativagerenciador
    // does not mean that a manager answers.
    EXPECT_EQ(s(tefretorno), "0");
    EXPECT_EQ(
        loja.roteiro.textos(),
        std::vector<QString>{"Gerenciador Padrão não está ativo e será ativado automaticamente"});
}

TEST(TefDiscado, AnAnswerThatIsNotTheRequestsIsDroppedAndTheRequestFails)
{
    // Each word makes the manager answer the CRT wrongly in a different way, and the outcome has
    // to be the same: failure, with neither response, status file nor receipt left behind.
    for (const char *lixo : {"outro", "naonumerico", "vazio", "statuserrado"}) {
        SCOPED_TRACE(lixo);
        Loja loja;
        GerenciadorTeste g(loja.local(dial));
        g.roteiro({"CRT " + QString::fromLatin1(lixo)});
        g.inicia();
        cartao();
        EXPECT_EQ(s(tefretorno), "1");
        EXPECT_FALSE(existe(dial + "RESP\\IntPos.001"));
        EXPECT_FALSE(existe(dial + "RESP\\IntPos.Sts"));
        EXPECT_FALSE(existe("\\duvela\\TEF.Imp"));
    }
}

TEST(TefDiscado, AStatusWhoseIdHasLeadingZerosAnswersTheRequest)
{
    Loja loja;
    GerenciadorTeste g(loja.local(dial));
    // The id has to be compared as a number: 0002 answers request 2, though the two differ as
    // text.
    g.roteiro({"CRT aprova zeros=4"});
    g.inicia();
    cartao();
    EXPECT_EQ(s(tefretorno), "0");
    EXPECT_EQ(g.estado("000001"), "APROVADA");
}

TEST(TefDiscado, AManagerSilentForTwoMinutesIsWaitedForOnlyAsLongAsTheOperatorWants)
{
    // an old response, then nothing; a manager that ends after its status
    for (const char *silencio : {"velho", "some"}) {
        SCOPED_TRACE(silencio);
        Loja loja(50);
        GerenciadorTeste g(loja.local(dial));
        g.roteiro({"CRT " + QString::fromLatin1(silencio)});
        g.inicia();
        // The answers are used in the order they are queued: yes to the first question, which buys
        // another two minutes, then no to the second, which ends the wait.
        loja.roteiro.responde(true);
        loja.roteiro.responde(false);
        const qint64 inicio = relogiotill();
        cartao();
        EXPECT_EQ(s(tefretorno), "1");
        // Two waits of two minutes each make 2 x 120000 = 240000 ms.
        EXPECT_GE(relogiotill() - inicio, 240000);
        const QString pergunta = QStringLiteral(
            "O gerenciador do TEF não responde há 2 minutos. Deseja continuar aguardando? ");
        EXPECT_EQ(loja.roteiro.textos(), (std::vector<QString>{pergunta, pergunta}));
        EXPECT_FALSE(existe(dial + "RESP\\IntPos.001"));
        // the wait went on beside the screen, its seconds counted
        QStringList vistos;
        // Keeps one copy of each waiting message, since the same second may be shown more than
        // once and repeats would inflate the count checked below.
        for (const QString &t : loja.roteiro.aguardes())
            if (t.startsWith(QLatin1String("Aguardando o gerenciador do TEF... ")) &&
                !vistos.contains(t))
                vistos << t;
        EXPECT_GE(vistos.size(), 3);
        // up to the two minutes of each question
        int mais = 0;
        // Picks the last word but one of the message, where the seconds stand. Text that is not a
        // number becomes 0 and cannot raise the maximum.
        for (const QString &t : vistos)
            mais = std::max(mais, t.section(' ', -2, -2).toInt());
        // The whole wait is 240 seconds, but the highest count stays at or under 120, so the count
        // starts again after the first question.
        EXPECT_GE(mais, 110);
        EXPECT_LE(mais, 120);
    }
}

TEST(TefDiscado, TheReceiptLosesTheQuotesOfItsLinesAndTheInstalmentsGoToTheirFile)
{
    Loja loja;
    GerenciadorTeste g(loja.local(dial));
    // In the script the underscores stand for blanks, so the first line starts and ends with one,
    // and the second is quoted in itself. The instalments are date, value, value, separated by
    // semicolons.
    g.roteiro({"CRT aprova linhas=_A_B_|\"C\"|D parcelas=20240115,1000,1000;20240215,2000,2000"});
    g.inicia();
    cartao();
    ASSERT_EQ(s(tefretorno), "0");
    // the manager writes each line quoted; a line quoted itself keeps its inner quotes
    EXPECT_EQ(arquivolocal("\\duvela\\TEF.Imp"), (QStringList{" A B ", "\"C\"", "D"}));
    // Each instalment is a fixed-width line: a two-digit number, the date, then two values padded
    // with blanks to 12 characters. 01, 20240115, 1000 and 1000 give 2 + 8 + 12 + 12 = 34
    // characters, so the padding at the end counts too.
    EXPECT_EQ(
        arquivolocal("c:\\duvela\\TEFParc.txt"),
        (QStringList{"01202401151000        1000        ", "02202402152000        2000        "}));
    // Only the outer quotes go; the leading, doubled and trailing blanks stay, since a receipt is
    // laid out with them.
    EXPECT_EQ(tiraaspas(QStringLiteral("\" dois  brancos \"")), QStringLiteral(" dois  brancos "));
}

TEST(TefDiscado, TheCleanUpUndoesACompletedResponseAndDropsItsRow)
{
    Loja loja;
    GerenciadorTeste g(loja.local(dial));
    g.inicia();
    cartao();
    ASSERT_EQ(s(tefretorno), "0");
    // The row is put in by hand with number 000001, the one the manager gave this sale, so that
    // the clean-up has a row to drop.
    ASSERT_TRUE(gravabanco(
        QStringLiteral("insert into tef(tipodotef,nsu,valor) values('TEFDISCADO','000001',10)")));
    limpatef();
    EXPECT_FALSE(existe("\\duvela\\TEF.Imp"));
    EXPECT_FALSE(existe("\\duvela\\intpos.tmp"));
    EXPECT_FALSE(existe(dial + "RESP\\IntPos.001"));
    Dataset d(&geral->conexao);
    d.open(QStringLiteral("select count(*) from tef"));
    EXPECT_EQ(d.field(0).asInteger(), 0);
    // NCN carries the same fields as a confirmation and the same id 3, but it undoes the sale: the
    // manager's state ends as DESFEITA, not CONFIRMADA.
    EXPECT_EQ(s(junta(g.ultimo("NCN"))), "000-000 = NCN | 001-000 = 3 | 002-000 = 123 | "
                                         "010-000 = REDECARD | 012-000 = 000001 | "
                                         "027-000 = FIN000001 | 999-999 = 0");
    EXPECT_EQ(g.estado("000001"), "DESFEITA");
    // The number and value shown are those of the undone response, with 1000 written as 10,00.
    EXPECT_EQ(loja.roteiro.textos(),
              std::vector<QString>{"Última transação TEF Cancelada\r\nRede: REDECARD\r\nDoc No: "
                                   "000001\r\nValor: 10,00\r\n"});
}

TEST(TefDiscado, AConfirmationThatFailsKeepsTheReceiptFile)
{
    Loja loja;
    GerenciadorTeste g(loja.local(dial));
    g.inicia();
    cartao();
    ASSERT_EQ(s(tefretorno), "0");
    // The manager is stopped after the approval, so CNF gets no answer. The receipt must survive
    // that failure, as the sale is still unconfirmed.
    g.para();
    confirmatef();
    EXPECT_EQ(s(tefretorno), "1");
    EXPECT_TRUE(existe("\\duvela\\TEF.Imp"));
}

TEST(TefDiscado, AResponseThatOnlySaysTheOperatorCancelledIsDeleted)
{
    Loja loja;
    QDir().mkpath(loja.local(dial + "RESP"));
    const QString resposta = loja.local(dial + "RESP\\IntPos.001");
    // Both passes write the same cancellation text and differ in 009-000 alone, which shows that
    // the text is not enough to delete a response. The approved pass goes first and leaves its
    // file, which the second pass truncates.
    for (bool cancelada : {false, true}) {
        QFile f(resposta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("000-000 = CRT\r\n001-000 = 4\r\n003-000 = 1000\r\n");
        f.write(cancelada ? "009-000 = FF\r\n" : "009-000 = 0\r\n");
        f.write("030-000 = Cancelada pelo Operador\r\n999-999 = 0\r\n");
        // QFile buffers what it writes, so the file has to be closed before the routine under test
        // reads it.
        f.close();
        apagarespostacancelada();
        EXPECT_EQ(QFile::exists(resposta), !cancelada);
    }
}

TEST(TefDiscado, ThePendingManagerIsTheOneWhoseFolderStillHoldsExchangeFiles)
{
    Loja loja;
    // Writes the index of the last manager used, which gerenciadorpendente reads back to know
    // whose folder to look at.
    const auto ultimo = [](const char *indice) {
        gravalinhastef(QStringLiteral("\\duvela\\ultimo.txt"), {QString::fromLatin1(indice)});
    };
    pastagerenciador();
    ultimo("1");
    // 999 means that no manager is pending: the file names manager 1, but no exchange file of that
    // manager has been written yet.
    EXPECT_EQ(gerenciadorpendente(), 999);
    ultimo("0");
    EXPECT_EQ(gerenciadorpendente(), 0);
    ultimo("1");
    // The folder is made in lower case with a drive letter, while the manager's own name for it is
    // \TEF_DISC\, so the look-up has to treat the two spellings as one place.
    QDir().mkpath(loja.local("c:\\tef_disc\\resp"));
    gravalinhastef(QStringLiteral("c:\\tef_disc\\resp\\IntPos.001"), {QStringLiteral("x")});
    EXPECT_EQ(gerenciadorpendente(), 1);

    escolhegerenciador(1);
    pastagerenciador();
    EXPECT_EQ(s(pastagerenciadortef), "\\TEF_DISC\\");
    EXPECT_EQ(s(lelinhastef(QStringLiteral("\\duvela\\ultimo.txt")).value(0)), "1");
}

// Manager 1 talks to the operator in its own window: while the till waits for its answer the
// desktop's manager is asked to bring that window forward. The other managers' windows are
// left alone, and a desktop that cannot be asked changes nothing of the request.
TEST(TefDiscado, WhileManagerOneWorksTheDesktopIsAskedForItsWindow)
{
    // Without the virtual X server there is no desktop to ask, so the test is skipped and not
    // failed.
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    ServidorX x(320, 240);
    ASSERT_FALSE(x.display().isEmpty());
    GerenteJanelasTeste desktop(x.display());
    ASSERT_TRUE(desktop.ativo());
    // A second window is open so that a request for the wrong one would be noticed; the id kept
    // below is the only one accepted.
    desktop.janela(QStringLiteral("Balcora"));
    const quint32 valeshop = desktop.janela(QStringLiteral("Valeshop"));
    struct Caso
    {
        int gerenciador;
        const char *pasta;
        bool comdisplay;
    };
    // The first case is the one in which the window is asked for. Each of the other two changes
    // one condition, the manager or the display, and then no request may reach the desktop.
    for (const Caso &c : {Caso{1, "\\tef_disc\\", true}, Caso{0, "c:\\tef_dial\\", true},
                          Caso{1, "\\tef_disc\\", false}}) {
        SCOPED_TRACE(std::to_string(c.gerenciador) + (c.comdisplay ? " display" : " none"));
        DisplayTeste display(c.comdisplay ? x.display() : QString());
        Loja loja;
        // The choice comes before cartao, whose first step sets the folder for the chosen manager.
        escolhegerenciador(c.gerenciador);
        GerenciadorTeste g(loja.local(QString::fromLatin1(c.pasta)));
        g.roteiro({"CRT aprova corte=02 linhas=L1|L2 mensagem=Aprovada"});
        g.inicia();
        cartao();
        EXPECT_EQ(s(tefretorno), "0");
        EXPECT_EQ(s(tefnsu), "000001");
        EXPECT_TRUE(loja.roteiro.textos().empty());
        // The desktop outlives the cases, so the empty lists expected in the second and third hold
        // only if pedidos hands over a request once and does not return those of the first case
        // again.
        const QList<GerenteJanelasTeste::Pedido> pedidos = desktop.pedidos();
        if (c.gerenciador != 1 || !c.comdisplay) {
            EXPECT_TRUE(pedidos.isEmpty());
            continue;
        }
        // How many requests arrive is left open; there must be at least one, and all must name the
        // same window.
        ASSERT_FALSE(pedidos.isEmpty());
        for (const GerenteJanelasTeste::Pedido &p : pedidos)
            EXPECT_EQ(p.janela, valeshop);
    }
}
