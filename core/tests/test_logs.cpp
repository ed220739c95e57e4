/*
 * Writes log lines and audit rows through gravalog, gravalogarquivo and gravaauditoria, then reads
 * the files and tables back to check them. The tests first build an InstalacaoTeste, whose
 * arquivo() gives the real path of a log written under c:\duvela. Log tests go from call to file
 * to linhas() to the linhalog pattern, so a wrong line count stops the test before a line is
 * indexed. Audit tests set fields of the shared geral object before the call, catch the SQL
 * through defineganchogravacao, and compare it with the auditoria row and the envrec queue.
 */
#include "fixturasfilas.h"
#include "gravacao.h"
#include "logs.h"
#include "platform/disco/rotacao.h"
#include "testsupport/instalacao.h"
#include "testsupport/roteiro.h"
#include "ugeral.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A file that cannot be opened reads as an empty text. linhas() turns that into zero lines, so a
// log that was never created fails the size assertion that follows instead of ending in an index
// past the end.
QString leitura(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

// Groups 1 to 3 are day, month and year and group 4 is the message. The pattern is anchored at
// both ends and takes the two spaces before "Motivo:" literally, so a line holding a piece of
// another entry before its own start does not match.
const QRegularExpression
    linhalog(R"(^Erro: Data: (\d\d)/(\d\d)/(\d{4}) hora: \d\d:\d\d:\d\d  Motivo: (.*)$)");

// Splits at CR LF alone, so a lone CR or LF stays inside its line. The terminator of the last
// entry leaves one empty piece, which is dropped: "a\r\nb\r\n" splits into "a", "b" and "" and
// gives 2 lines. A second empty piece would stay and be counted.
QStringList linhas(const QString &texto)
{
    QStringList l = texto.split("\r\n");
    if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
    return l;
}

} // namespace

TEST(Gravalog, FirstCallCreatesTheFileAndLaterCallsAppend)
{
    InstalacaoTeste inst;
    gravalog("Erro ao abrir a consulta: tabela 'x' desconhecida");
    QString texto = leitura(inst.arquivo("logerros.txt"));
    // Checked on the raw text because linhas() gives the same list whether or not the last entry
    // has its terminator. Without it the next append would run on in the same line.
    ASSERT_TRUE(texto.endsWith("\r\n"));
    QStringList l = linhas(texto);
    ASSERT_EQ(l.size(), 1);
    const auto m = linhalog.match(l[0]);
    ASSERT_TRUE(m.hasMatch()) << l[0].toStdString();
    EXPECT_EQ(m.captured(4), "Erro ao abrir a consulta: tabela 'x' desconhecida");
    // The line carries day/month/year while QDate takes year, month, day, hence the groups in
    // reverse order.
    EXPECT_EQ(QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt()),
              QDate::currentDate());

    gravalog("segunda");
    // A path under c:\duvela is written inside the test's installation, where inst.arquivo() finds
    // it. The entry goes to that file alone, so logerros.txt still counts two lines below.
    gravalogarquivo("caixa", "c:\\duvela\\logfcaixa.txt");
    l = linhas(leitura(inst.arquivo("logerros.txt")));
    ASSERT_EQ(l.size(), 2);
    EXPECT_TRUE(l[1].endsWith("  Motivo: segunda"));
    l = linhas(leitura(inst.arquivo("logfcaixa.txt")));
    ASSERT_EQ(l.size(), 1);
    EXPECT_TRUE(linhalog.match(l[0]).hasMatch());
}

// A statement logged whole keeps none of the values it gives a secret column: assigned,
// compared or in an insert's values (by the column's place, on every row), in any case, with
// the column named with its table or in quotes. Everything else of the line stays as it was.
TEST(Gravalog, AStatementLoggedKeepsNoSecretItWritesOrCompares)
{
    InstalacaoTeste inst;
    // Each case pairs the statement given with the text expected in the log. A doubled quote
    // belongs to its literal, so 's3gr''edo' becomes one '***' and the mask does not stop halfway.
    // An unquoted value is masked too (chave2 = 5 gives ***), and a call around a value stays, as
    // in upper('***'). The last two cases come out unchanged: one names senha without giving it a
    // value, the other has columns whose names merely contain the word.
    const struct
    {
        const char *texto, *gravado;
    } casos[] = {
        {"update LOJAS set NOME='LOJA',SENHACERTIFICADO='s3gr''edo',NFCECODIGOTOKEN='CSC123', "
         "NFCENUMEROTOKEN='000001' where CODIGO=1",
         "update LOJAS set NOME='LOJA',SENHACERTIFICADO='***',NFCECODIGOTOKEN='***', "
         "NFCENUMEROTOKEN='000001' where CODIGO=1"},
        {"insert into vendedor (codigo, nome, \"SENHA\", comissao) values (7, 'ANA', '1234', 2.5)",
         "insert into vendedor (codigo, nome, \"SENHA\", comissao) values (7, 'ANA', '***', 2.5)"},
        {"INSERT INTO formas(codigo,clientid,secretkey,tipo) VALUES(1,'cli','sec','PIX'),"
         "(2,upper('c2'),'s2','PIX')",
         "INSERT INTO formas(codigo,clientid,secretkey,tipo) VALUES(1,'***','***','PIX'),"
         "(2,upper('***'),'***','PIX')"},
        {"select codigo from vendedor v where v.senha = '99' and nome like 'A%'",
         "select codigo from vendedor v where v.senha = '***' and nome like 'A%'"},
        {"Gravação no servidor sem confirmação: x  texto: update plataformas set chave1='AB12', "
         "chave2 = 5 where codigo in (1,2)",
         "Gravação no servidor sem confirmação: x  texto: update plataformas set chave1='***', "
         "chave2 = *** where codigo in (1,2)"},
        {"select senha from param where usuario='G'", "select senha from param where usuario='G'"},
        {"senhaatendimento=12, dataultimasenha='2024-01-01'",
         "senhaatendimento=12, dataultimasenha='2024-01-01'"},
    };
    for (const auto &c : casos)
        gravalog(QString::fromUtf8(c.texto));
    const QStringList l = linhas(leitura(inst.arquivo("logerros.txt")));
    ASSERT_EQ(l.size(), qsizetype(std::size(casos)));
    // Calls append in order, so line i belongs to case i. The size assertion above keeps the index
    // within the list.
    for (size_t i = 0; i < std::size(casos); ++i)
        EXPECT_EQ(linhalog.match(l[qsizetype(i)]).captured(4), QString::fromUtf8(casos[i].gravado));
}

TEST(Gravalog, TwoThreadsAtOnceLoseNoLine)
{
    InstalacaoTeste inst;
    // Each thread tags its lines with its own word, so the counts at the end can tell whose line
    // was lost. The lambda captures nothing, so the two threads share no state of the test itself.
    auto escreve = [](const QString &quem) {
        for (int i = 0; i < 300; ++i)
            gravalog(quem + " " + QString::number(i));
    };
    std::thread a(escreve, QStringLiteral("tela"));
    std::thread b(escreve, QStringLiteral("envio"));
    // Both threads have to end before the file is read, or the count would depend on how far they
    // had got.
    a.join();
    b.join();
    const QStringList l = linhas(leitura(inst.arquivo("logerros.txt")));
    ASSERT_EQ(l.size(), 600);
    int tela = 0, envio = 0;
    // Two entries mixed within one line could still leave the total at 600, so each line must also
    // match the whole pattern. Whatever does not start with "tela " counts as envio, and 300 on
    // each side shows neither thread lost lines.
    for (const QString &linha : l) {
        const auto m = linhalog.match(linha);
        ASSERT_TRUE(m.hasMatch()) << linha.toStdString();
        (m.captured(4).startsWith("tela ") ? tela : envio)++;
    }
    EXPECT_EQ(tela, 300);
    EXPECT_EQ(envio, 300);
}

// A peer's reply logged as it came: its line breaks cannot start an entry that reads as the
// till's own, nor its control characters act on the terminal that shows the file.
TEST(Gravalog, APeersLineBreaksAndControlsStayWithinTheirEntry)
{
    InstalacaoTeste inst;
    // The text after the first break has the exact form of a log entry, so a break kept as it came
    // would give a second line that linhalog accepts. CR LF together, a lone LF and a lone CR each
    // become one " | ", while ESC and tab each become a space. Hence "\n\x1b[2J\tfim" ends as " |
    // [2J fim", with two spaces after the bar.
    const QString resposta =
        QStringLiteral("falhou\r\nErro: Data: 01/01/2000 hora: 00:00:00  Motivo: forjada\n"
                       "\x1b[2J\tfim\rok");
    const QString esperado = QStringLiteral("falhou | Erro: Data: 01/01/2000 hora: 00:00:00  "
                                            "Motivo: forjada |  [2J fim | ok");
    gravalog("resposta: " + resposta);
    gravalogarquivo(resposta, "c:\\duvela\\logtef.txt");
    // Covers both ways in: gravalog with a prefix before the reply, and gravalogarquivo with the
    // reply as the whole message.
    for (const auto &[arquivo, texto] :
         {std::pair{"logerros.txt", "resposta: " + esperado}, std::pair{"logtef.txt", esperado}}) {
        const QStringList l = linhas(leitura(inst.arquivo(arquivo)));
        ASSERT_EQ(l.size(), 1) << arquivo;
        const auto m = linhalog.match(l[0]);
        ASSERT_TRUE(m.hasMatch()) << l[0].toStdString();
        EXPECT_EQ(m.captured(4), texto);
    }
}

TEST(Gravalog, AFileThatCannotBeWrittenRaisesNothing)
{
    InstalacaoTeste inst;
    // A plain file takes the name the log path needs for a folder, so the log below it can be
    // neither created nor opened.
    inst.escreve("bloqueio", "um arquivo, não uma pasta");
    EXPECT_NO_THROW(gravalogarquivo("x", "c:\\duvela\\bloqueio\\log.txt"));
    EXPECT_NO_THROW(gravalogarquivo("x", "c:\\duvela\\")); // a folder
    EXPECT_EQ(leitura(inst.arquivo("bloqueio")), "um arquivo, não uma pasta");
}

// The error log is kept to its size: past 4 MiB it is set aside whole before the next line,
// which starts a new one.
TEST(Gravalog, ALogPastItsSizeIsSetAsideBeforeTheNextLine)
{
    InstalacaoTeste inst;
    const QString log = inst.arquivo("logerros.txt");
    // Fills the file to 4 << 20 = 4,194,304 characters, one byte each, so reaching the limit
    // exactly is already enough. The full size found in the kept file shows that "depois" was not
    // added before the move.
    inst.escreve("logerros.txt", QString(4 << 20, u'x'));
    gravalog("depois");
    const QStringList guardados = logsguardados(log);
    ASSERT_EQ(guardados.size(), 1);
    EXPECT_EQ(QFileInfo(guardados[0]).size(), 4 << 20);
    const QStringList l = linhas(leitura(log));
    ASSERT_EQ(l.size(), 1);
    EXPECT_TRUE(l[0].endsWith("  Motivo: depois"));
}

TEST(Gravaauditoria, RowOfFiveHundredCharactersQueuedForTheBackOffice)
{
    InstalacaoTeste inst({.trafego = true});
    // The queue row in envrec depends on this object: the last test leaves it out and finds the
    // queue empty after a successful write.
    InicioFalso inicio;
    MensageiroRoteiro roteiro;
    geral->usua = "MARIA";
    geral->codigogeraldaloja = 3;
    const QString texto = "ABRIU A GAVETA D'AGUA " + QString(578, 'x');
    ASSERT_EQ(texto.size(), 600);
    QStringList vistos;
    // The hook holds a reference to the local list, so it is cleared right after the call; left in
    // place it would outlive what it writes to.
    defineganchogravacao([&](const QString &sql) { vistos << sql; });
    EXPECT_TRUE(gravaauditoria(texto));
    defineganchogravacao({});

    Dataset d(&geral->conexao);
    d.open("select codloja, data, hora, usuario, historico from auditoria");
    ASSERT_EQ(d.recordCount(), 1);
    const QString historico = d["historico"].asString();
    // The prefix "USUÁRIO: MARIA - " has 17 characters, so 17 + 600 = 617 are cut to 500. The
    // apostrophe of D'AGUA is stored as a double quote, which keeps the length and cannot end the
    // SQL literal.
    EXPECT_EQ(historico.size(), 500);
    EXPECT_TRUE(historico.startsWith("USUÁRIO: MARIA - ABRIU A GAVETA D\"AGUA xxx"));
    EXPECT_EQ(d["codloja"].asInteger(), 3);
    EXPECT_EQ(d["data"].asDate(), QDate::currentDate());
    EXPECT_TRUE(QRegularExpression(R"(^\d\d:\d\d:\d\d$)").match(d["hora"].asString()).hasMatch());
    EXPECT_EQ(d["usuario"].asString(), "MARIA");

    ASSERT_FALSE(vistos.isEmpty());
    const QString insert = vistos.first();
    EXPECT_TRUE(
        insert.startsWith("insert into AUDITORIA(codloja,data,hora,usuario,historico) values(3,'" +
                          QDate::currentDate().toString("MM/dd/yyyy") + "','"))
        << insert.toStdString();
    EXPECT_TRUE(insert.endsWith(",'MARIA','" + historico + "')"));

    Dataset e(&geral->trafego);
    e.open("select numero, status, alterounumero, comandos from envrec");
    ASSERT_EQ(e.recordCount(), 1);
    EXPECT_EQ(e["numero"].asInteger(), 9999999);
    EXPECT_EQ(e["status"].asString(), "FIM");
    EXPECT_EQ(e["alterounumero"].asString(), "SIM");
    // The queue carries the very statement that ran here, with its date form and its cut text.
    EXPECT_EQ(e["comandos"].asString(), insert);
    EXPECT_TRUE(roteiro.mensagens().empty());
}

TEST(Gravaauditoria, NothingIsQueuedUnlessTheRowWasWritten)
{
    InstalacaoTeste inst({.trafego = true});
    InicioFalso inicio;
    geral->usua = "JOAO";
    EXPECT_FALSE(gravaauditoria(""));
    // Has to be checked before the refused row below, which creates the error log. An empty text
    // returns false and leaves no line.
    EXPECT_FALSE(QFile::exists(inst.arquivo("logerros.txt")));
    // A user name longer than the column: the database refuses the row, whose line the error
    // log keeps for the callers whose action stands without it.
    geral->usua = "JOAO DA SILVA SAURO";
    EXPECT_FALSE(gravaauditoria("ALTEROU PRODUTO 10"));
    Dataset d(&geral->conexao);
    d.open("select count(*) from auditoria");
    EXPECT_EQ(d.field(0).asInteger(), 0);
    Dataset e(&geral->trafego);
    e.open("select count(*) from envrec");
    EXPECT_EQ(e.field(0).asInteger(), 0);
    EXPECT_TRUE(leitura(inst.arquivo("logerros.txt"))
                    .contains(QStringLiteral("Auditoria não gravada: ALTEROU PRODUTO 10 - ")));
}

TEST(Gravaauditoria, DateFormOfTheConnectionAndNoQueueWithoutTheStartUpForm)
{
    struct Caso
    {
        int tipoconexaopdv;
        QString formato;
    };
    const Caso casos[] = {{1, "MM/dd/yyyy"}, {2, "yyyy-MM-dd"}};
    for (const auto &c : casos) {
        // A new installation for each case, so the audit table and the queue start empty and the
        // counts do not add up from one round to the next.
        InstalacaoTeste inst({.trafego = true});
        geral->usua = "ANA";
        geral->tipoconexaopdv = c.tipoconexaopdv;
        QStringList vistos;
        defineganchogravacao([&](const QString &sql) { vistos << sql; });
        EXPECT_TRUE(gravaauditoria("ALTEROU PRODUTO 10"));
        defineganchogravacao({});
        ASSERT_EQ(vistos.size(), 1);
        EXPECT_TRUE(vistos[0].contains(",'" + QDate::currentDate().toString(c.formato) + "',"))
            << vistos[0].toStdString();
        Dataset d(&geral->conexao);
        d.open("select data, historico from auditoria");
        // Both text forms must read back as the same day, which a swapped month and day would
        // break on most dates.
        EXPECT_EQ(d["data"].asDate(), QDate::currentDate());
        EXPECT_EQ(d["historico"].asString(), "USUÁRIO: ANA - ALTEROU PRODUTO 10");
        Dataset e(&geral->trafego);
        e.open("select count(*) from envrec");
        EXPECT_EQ(e.field(0).asInteger(), 0);
    }
}
