// The fiscal files: the store's certificate found or fetched, a note of the fiscal-XML
// database written to a file (a CF-e by the digits of its key), and a note's result queued for
// the server's copy of the sale.
#include "apoionfce.h"

#include "arquivosfiscais.h"
#include "testsupport/servidorhttp.h"

#include <QScopeGuard>
#include <sys/stat.h>

using namespace apoionfce;

namespace {

// The marker text keeps a file that cannot be opened apart from one that is empty, so a failed
// comparison tells which it was.
QString textode(const QString &arquivo)
{
    QFile f(caminho(arquivo));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll())
                                       : QStringLiteral("<no file>");
}

} // namespace

TEST(ArquivosFiscais, TheCertificateIsFoundHereOrFetchedIntoTheCertificateFolder)
{
    Loja loja;
    ServidorHttp bucket;
    const QByteArray pfx = loja.certificados.pfx({});
    // Only this one file is served. The address written to servicos.ini ends in /app/, so the
    // certificates folder and the file name are added by the code under test.
    bucket.responde("GET", "/app/certificados/baixado.pfx", 200, pfx, "application/x-pkcs12");
    loja.inst.escreve("servicos.ini",
                      "[SERVICOS]\r\nurlcertificados=" + bucket.url("/app/") + "\r\n");
    struct Caso
    {
        const char *guardado;
        const char *esperado;
        // Requests received since the start of the test, not by this case alone. The bucket is
        // shared, so the fourth row still expects 1 and the last one 2, and the rows depend on
        // their order.
        size_t pedidos;
    };
    const Caso casos[] = {
        {"c:\\duvela\\certificado\\loja.pfx", "c:\\duvela\\certificado\\loja.pfx",
         0},                                                        // a full path
        {"loja.pfx", "c:\\duvela\\certificado\\loja.pfx", 0},       // copied by an earlier run
        {"baixado.pfx", "c:\\duvela\\certificado\\baixado.pfx", 1}, // fetched now
        {"baixado.pfx", "c:\\duvela\\certificado\\baixado.pfx", 1}, // and there the next time
        {"nenhum.pfx", "nenhum.pfx", 2},                            // nowhere: the stored name
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.guardado);
        Loja::loja("localcertificado=" + quoted(QString::fromLatin1(c.guardado)));
        EXPECT_EQ(baixacertificado(), QString::fromLatin1(c.esperado));
        EXPECT_EQ(bucket.recebidas().size(), c.pedidos);
    }
    // the fetched certificate signs
    Loja::loja(QStringLiteral("localcertificado='baixado.pfx'"));
    // Reading the file back through a whole sale shows that the download was stored complete, not
    // just named correctly.
    Emissao em(venda({{"1", {}}}));
    EXPECT_EQ(em.faltas(), QStringList());
}

TEST(ArquivosFiscais, ANoteOfTheNotesDatabaseIsWrittenToAFile)
{
    Loja loja(InstalacaoTeste::Opcoes{.notas = true});
    Loja::loja(QStringLiteral("nfepastaremota='BANCO'"));
    const QString nfce = QStringLiteral("35261211222333000181650010000000781000000796");
    const QString cfe = QStringLiteral("35261211222333000181590001234560000201234567");
    // The series goes into the statement as it is given, so callers pass either a quoted text or
    // null. A failed ASSERT leaves only this lambda: the test is marked as failed but carries on
    // with the row missing.
    auto nota = [](const QString &cnpj, int numero, const QString &serie, const QString &modelo,
                   const QString &chave, const QString &xml) {
        ASSERT_TRUE(
            executascript("insert into notas(cnpj,nronota,nserie,modelo,idnota,arquivo) values(" +
                          quoted(cnpj) + "," + N(numero) + "," + serie + "," + quoted(modelo) +
                          "," + quoted(chave) + "," + quoted(xml) + ")"))
            << s(ultimafalhagravacao());
    };
    // Rows hold the punctuated CNPJ while extrainota is called with bare digits, so it has to
    // format the number before searching. Note 20 is stored under the digits alone and asked for
    // with the CFe prefix, which the file name keeps.
    nota("11.222.333/0001-81", 78, "'1'", "65", nfce, "<nfeProc>nfce 78</nfeProc>");
    nota("11.222.333/0001-81", 20, "null", "59", cfe, "<CFe>sat 20</CFe>");
    // The key x matches nothing asked for below, so this row can only be found by its number, even
    // though the caller asks for series 3. The file is still named after the key the caller gave.
    nota("11.222.333/0001-81", 79, "null", "65", "x", "<nfeProc>sem serie</nfeProc>");
    // Shares its key with note 78, so the number has to tell them apart. Notes 78, 79 and 81 also
    // end up in the same file name, so each text check shows that the earlier contents were
    // replaced.
    nota("11.222.333/0001-81", 81, "'1'", "65", nfce, "<nfeProc>nfce 81</nfeProc>");
    struct Caso
    {
        const char *descricao;
        int numero;
        QString chave;
        const char *serie;
        QString arquivo;
        const char *texto;
    };
    const Caso casos[] = {
        {"an NFC-e by issuer, number, series and model", 78, nfce, "1",
         "c:\\duvela\\nfe\\" + nfce + "-procnfe.xml", "<nfeProc>nfce 78</nfeProc>"},
        {"a CF-e by the digits of its key", 20, "CFe" + cfe, "",
         "c:\\duvela\\nfe\\CFe" + cfe + "-procnfe.xml", "<CFe>sat 20</CFe>"},
        {"a note kept without series", 79, nfce, "3", "c:\\duvela\\nfe\\" + nfce + "-procnfe.xml",
         "<nfeProc>sem serie</nfeProc>"},
        {"a note that is not there", 80, nfce, "1", {}, nullptr},
        // the key is a row's: whatever it holds, the file stays in the notes' folder
        {"a key with a path in it", 81, "..\\..\\" + nfce, "1",
         "c:\\duvela\\nfe\\" + nfce + "-procnfe.xml", "<nfeProc>nfce 81</nfeProc>"},
    };
    // With 022 a plainly created file would be readable by the group and others, so the permission
    // check below can fail if the code leaves the mode to the umask. The scope guard puts the
    // process-wide value back for the tests that follow.
    const mode_t umask = ::umask(022);
    const auto volta = qScopeGuard([umask] { ::umask(umask); });
    // the owner's, the group's and the others' bits (the user's repeat the owner's)
    const auto todos = QFileDevice::Permissions(0x7077);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.descricao);
        // Starts with a text so that the case of the missing note proves the output is emptied,
        // not merely left untouched.
        QString arquivo = QStringLiteral("antes");
        extrainota(QStringLiteral("11222333000181"), c.numero, c.chave,
                   QString::fromLatin1(c.serie), arquivo);
        EXPECT_EQ(arquivo, c.arquivo);
        if (c.texto) {
            EXPECT_EQ(textode(arquivo), QString::fromLatin1(c.texto));
            // what the authority said is the till's user's alone, whatever the umask lets
            // through
            EXPECT_EQ(QFileInfo(caminho(arquivo)).permissions() & todos, soparaodono);
        }
    }
    // Not even the missing note 80 produced a message: a note that is not found is reported only
    // by the empty file name.
    EXPECT_TRUE(loja.roteiro.textos().empty());
    // the notes database out of reach: the operator sees the failure and the statement
    geral->notas.desconecta();
    // The hook runs when the connection is next opened, so the disconnect has to come first;
    // otherwise the open connection would go on answering. Clearing the parameters drops the
    // working settings before the bad path is set.
    geral->notas.beforeConnect = [](TConexao &c) {
        c.limpaParams();
        c.setParam("DriverID", "FB");
        c.setParam("Database", "c:\\duvela\\naoexiste.fdb");
    };
    QString arquivo;
    extrainota(QStringLiteral("11222333000181"), 78, nfce, QStringLiteral("1"), arquivo);
    EXPECT_TRUE(arquivo.isEmpty());
    // An ASSERT, because the lines below index both messages.
    ASSERT_EQ(loja.roteiro.textos().size(), 2u);
    EXPECT_TRUE(
        loja.roteiro.textos()[0].startsWith(QLatin1String("Erro na consulta do banco de notas ")));
    EXPECT_TRUE(loja.roteiro.textos()[1].startsWith(
        QLatin1String("select arquivo from notas where cnpj='11.222.333/0001-81'")));
}

TEST(ArquivosFiscais, TheNotesResultIsQueuedForTheServersCopyOfTheSale)
{
    Loja loja(InstalacaoTeste::Opcoes{.trafego = true});
    // This sale has no numeroservidor, so there is no server row to address and the call returns
    // false. The count that follows shows that the sale itself exists.
    const int local = venda({{"1", {}}}, {}, {{"nronotafe", "78"}});
    EXPECT_FALSE(atualizanotaservidor(local));
    EXPECT_EQ(valor("select count(*) from fec_nota where numero=" + N(local)), "1");
    const int servidor = venda({{"1", {}}}, {},
                               {{"numeroservidor", "9001"},
                                {"nronotafe", "78"},
                                {"nserie", "'1'"},
                                {"caminhonfe", "'c:\\duvela\\nfe\\validas\\x-nfe.xml'"},
                                {"idnotafe", "'3526'"},
                                {"situacaonfe", "'NFe Aceita'"},
                                {"nrecibo", "'R1'"},
                                {"nprotocolo", "'P1'"},
                                {"dtautorizacaonfe", "'2026-05-03'"}});
    EXPECT_TRUE(atualizanotaservidor(servidor));
    Dataset q(&geral->trafego);
    q.open(QStringLiteral("select numero,status,comandos from envrec"));
    // Exactly one row after two calls also proves that the refused sale queued nothing.
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName("numero").asString(), "9999999");
    EXPECT_EQ(q.fieldByName("status").asString(), "FIM");
    // The statement finds the sale by its server number 9001, not by the local one. The series is
    // stored as the text '1' but is sent unquoted, as is the note number, while the date goes as
    // quoted text.
    EXPECT_EQ(
        q.fieldByName("comandos").asString(),
        "update fec_nota set caminhonfe='c:\\duvela\\nfe\\validas\\x-nfe.xml',idnotafe='3526',"
        "nronotafe=78,situacaonfe='NFe Aceita',nserie=1,nrecibo='R1',nprotocolo='P1',"
        "dtautorizacaonfe='2026-05-03' where numeroservidor=9001");
    // a store that keeps its XML in the notes database names it so
    Loja::loja(QStringLiteral("nfepastaremota='BANCO'"));
    EXPECT_TRUE(atualizanotaservidor(servidor));
    // Highest codigo first, so the row read is the one from the second call and not the earlier
    // one, which still carries the file path.
    q.open(QStringLiteral("select comandos from envrec order by codigo desc"));
    EXPECT_TRUE(q.fieldByName("comandos")
                    .asString()
                    .startsWith(QLatin1String("update fec_nota set caminhonfe='BANCO',")));
}
