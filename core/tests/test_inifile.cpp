#include "inifile.h"

#include "testsupport/discopequeno.h"
#include "testsupport/prazoteste.h"
#include "testsupport/roteiro.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/fsuid.h>

namespace {

class Ini : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_tmp.isValid()); }

    QString path(const QString &name = "pdv.ini") const { return m_tmp.path() + "/" + name; }

    void put(const QByteArray &bytes, const QString &name = "pdv.ini") const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QByteArray bytes(const QString &name = "pdv.ini") const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_tmp;
};

TEST_F(Ini, ReadsWithoutRegardToCase)
{
    put("; cabecalho\n"
        "solta=fora\n"
        "[Geral]\n"
        "  Caixa = 3  \n"
        "Nome=\"  Loja Um \"\n"
        "Vazio=\n"
        "Hexa=0x1F\n"
        "Dolar=$10\n"
        "Texto=abc\n"
        "[geral]\n"
        "Caixa=99\n"
        "[ Balanca ]\r\n"
        "Porta=COM1\r\n");
    const IniFile ini(path());
    EXPECT_EQ(ini.readString("GERAL", "caixa"), "3");
    EXPECT_EQ(ini.readString("geral", "NOME"), "  Loja Um "); // one pair of quotes goes
    EXPECT_EQ(ini.readString("Geral", "Vazio", "def"), "");   // present but empty
    EXPECT_EQ(ini.readString("Geral", "Falta", "def"), "def");
    EXPECT_EQ(ini.readString("", "solta", "def"), "def"); // no section, no key
    EXPECT_EQ(ini.readString("balanca", "porta"), "COM1");
    EXPECT_EQ(ini.readInteger("Geral", "Caixa"), 3); // the first of repeated sections wins
    EXPECT_EQ(ini.readInteger("Geral", "Hexa"), 31);
    EXPECT_EQ(ini.readInteger("Geral", "Dolar"), 16);
    EXPECT_EQ(ini.readInteger("Geral", "Texto", -1), -1);
    EXPECT_TRUE(ini.sectionExists("BALANCA"));
    EXPECT_FALSE(ini.sectionExists("Outra"));
    EXPECT_TRUE(ini.valueExists("geral", "VAZIO"));
    EXPECT_FALSE(ini.valueExists("geral", "solta"));
    EXPECT_EQ(ini.sections(), QStringList({"Geral", "Balanca"}));
    EXPECT_EQ(ini.keys("GERAL"), QStringList({"Caixa", "Nome", "Vazio", "Hexa", "Dolar", "Texto"}));
}

TEST_F(Ini, ReadsBooleans)
{
    put("[b]\na=1\nb=0\nc=TRUE\nd=false\ne=2\nf=sim\n");
    const IniFile ini(path());
    const struct
    {
        const char *key;
        bool def, expected;
    } cases[] = {
        {"a", false, true}, {"b", true, false}, {"c", false, true},  {"d", true, false},
        {"e", false, true}, {"f", true, true},  {"f", false, false}, {"z", true, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ini.readBool("B", c.key, c.def), c.expected) << c.key;
}

TEST_F(Ini, WritesCreateFileSectionAndKeyWithCrlf)
{
    IniFile ini(path());
    ASSERT_TRUE(ini.writeString("Geral", "Caixa", "3"));
    ASSERT_TRUE(ini.writeBool("Geral", "Ativo", true));
    ASSERT_TRUE(ini.writeInteger("Tef", "Porta", 7));
    ASSERT_TRUE(ini.writeBool("geral", "ATIVO", false));
    EXPECT_EQ(bytes(), "[Geral]\r\nCaixa=3\r\nAtivo=0\r\n[Tef]\r\nPorta=7\r\n");
    EXPECT_FALSE(ini.writeString("", "x", "y"));
    EXPECT_FALSE(IniFile(path("falta/pdv.ini")).writeString("a", "b", "c"));
}

// A settings file saved on a disk that is full or read-only: the file stays as it was (the
// activation code in it), the caller reads why, and the save goes through once space returns.
TEST_F(Ini, ASaveTheDiskRefusesKeepsTheFileAsItWasAndSaysWhy)
{
    const ProcessoFilho f =
        rodacomdisco(QStringLiteral("Ini.ASaveTheDiskRefusesKeepsTheFileAsItWasAndSaysWhyFilho"));
    PULA_SEM_DISCO(f);
    EXPECT_TRUE(filhopassou(f)) << f.impresso.toStdString();
}

TEST_F(Ini, ASaveTheDiskRefusesKeepsTheFileAsItWasAndSaysWhyFilho)
{
    PULA_FORA_DO_FILHO();
    DiscoPequeno disco(m_tmp.path());
    const QByteArray antes = "[SAT]\r\nCodigoAtivacao=123456789\r\nNumeroCaixa=1\r\nModelo=1\r\n";
    put(antes, "confsat.ini");
    IniFile ini(path("confsat.ini"));
    struct Caso
    {
        const char *causa;
        std::function<void()> recusa, aceita;
    };
    const Caso casos[] = {
        {"disco cheio", [&] { disco.enche(); }, [&] { disco.esvazia(); }},
        {"disco somente leitura", [&] { disco.trava(); }, [&] { disco.destrava(); }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.causa);
        c.recusa();
        EXPECT_FALSE(ini.writeString("SAT", "NumeroCaixa", "2"));
        EXPECT_TRUE(ini.ultimafalha().contains(QLatin1String(c.causa)))
            << ini.ultimafalha().toStdString();
        EXPECT_FALSE(ini.writeTogether([&] { ini.writeString("SAT", "Modelo", "2"); }));
        EXPECT_EQ(bytes("confsat.ini"), antes);
        EXPECT_EQ(ini.readString("SAT", "CodigoAtivacao"), "123456789");
        c.aceita();
    }
    ASSERT_TRUE(ini.writeString("SAT", "NumeroCaixa", "2"));
    EXPECT_EQ(ini.readString("SAT", "CodigoAtivacao"), "123456789");
    EXPECT_EQ(ini.readInteger("SAT", "NumeroCaixa"), 2);
}

TEST_F(Ini, WritesKeepOtherLinesAsTheyWere)
{
    put("; configuracao da loja\n"
        "[Geral]\n"
        "Caixa = 3\n"
        "; comentario\n"
        "Nome=Loja\n"
        "\n"
        "; sobre o tef\n"
        "[Tef]\n"
        "Porta=1\n");
    IniFile ini(path());
    ASSERT_TRUE(ini.writeString("GERAL", "nome", "Outra"));
    ASSERT_TRUE(ini.writeString("Geral", "Novo", "x"));
    ASSERT_TRUE(ini.writeString("Nova", "k", "v"));
    EXPECT_EQ(bytes(), "; configuracao da loja\r\n"
                       "[Geral]\r\n"
                       "Caixa = 3\r\n"
                       "; comentario\r\n"
                       "Nome=Outra\r\n"
                       "Novo=x\r\n"
                       "\r\n"
                       "; sobre o tef\r\n"
                       "[Tef]\r\n"
                       "Porta=1\r\n"
                       "[Nova]\r\n"
                       "k=v\r\n");
}

TEST_F(Ini, DeletesKeysAndSections)
{
    put("[a]\r\nx=1\r\ny=2\r\n[b]\r\nz=3\r\n[A]\r\nw=4\r\n");
    IniFile ini(path());
    ASSERT_TRUE(ini.deleteKey("A", "X"));
    ASSERT_TRUE(ini.deleteKey("a", "missing"));
    ASSERT_TRUE(ini.deleteKey("missing", "x"));
    EXPECT_EQ(bytes(), "[a]\r\ny=2\r\n[b]\r\nz=3\r\n[A]\r\nw=4\r\n");
    ASSERT_TRUE(ini.eraseSection("a"));
    EXPECT_EQ(bytes(), "[b]\r\nz=3\r\n");
    EXPECT_FALSE(ini.sectionExists("a"));
}

TEST_F(Ini, EveryCallSeesTheFileAsItIsNow)
{
    IniFile first(path());
    const IniFile second(path());
    ASSERT_TRUE(first.writeString("s", "k", "1"));
    EXPECT_EQ(second.readString("s", "k"), "1");
    put("[s]\r\nk=2\r\n");
    EXPECT_EQ(first.readString("s", "k"), "2");
}

TEST_F(Ini, Cp1252FileStaysCp1252)
{
    // "ação" and "€5" in Windows-1252.
    put("[Loja]\r\nNome=a\xE7\xE3o\r\nPreco=\x80"
        "5\r\n");
    IniFile ini(path());
    EXPECT_EQ(ini.readString("loja", "nome"), QString::fromUtf8("ação"));
    EXPECT_EQ(ini.readString("loja", "preco"), QString::fromUtf8("€5"));
    ASSERT_TRUE(ini.writeString("Loja", "Cidade", QString::fromUtf8("São Paulo ✓")));
    EXPECT_EQ(bytes(), "[Loja]\r\nNome=a\xE7\xE3o\r\nPreco=\x80"
                       "5\r\nCidade=S\xE3o Paulo ?\r\n");
    EXPECT_EQ(ini.readString("Loja", "Cidade"), QString::fromUtf8("São Paulo ?"));
}

TEST_F(Ini, Utf8FileStaysUtf8AndKeepsItsBom)
{
    put("\xEF\xBB\xBF[Loja]\r\nNome=ação\r\n");
    IniFile ini(path());
    EXPECT_EQ(ini.sections(), QStringList({"Loja"}));
    EXPECT_EQ(ini.readString("Loja", "Nome"), QString::fromUtf8("ação"));
    ASSERT_TRUE(ini.writeString("Loja", "Nome", QString::fromUtf8("coração")));
    EXPECT_EQ(bytes(), "\xEF\xBB\xBF[Loja]\r\nNome=coração\r\n");
}

TEST_F(Ini, EveryCp1252ByteGoesBackUnchanged)
{
    QByteArray all("[s]\r\nk=");
    for (int b = 0x21; b < 0x100; ++b)
        all += char(b);
    all += "\r\n";
    put(all);
    IniFile ini(path());
    ASSERT_TRUE(ini.writeString("s", "j", "x"));
    EXPECT_EQ(bytes(), all + "j=x\r\n");
    EXPECT_EQ(ini.readString("s", "k").at(0x9F - 0x21), QChar(0x0178));
}

TEST_F(Ini, LinesOfATextFile)
{
    put("  primeira  \r\nsegunda\nterceira\rquarta\r\n\r\nsexta", "resp.001");
    const QStringList all = lelinhas(path("resp.001"));
    EXPECT_EQ(all, QStringList({"  primeira  ", "segunda", "terceira", "quarta", "", "sexta"}));
    EXPECT_EQ(lelinhas(path("resp.001"), 2), QStringList({"  primeira  ", "segunda"}));
    EXPECT_EQ(primeiralinha(path("resp.001")), "primeira");
    put("a\xE7\xE3o\r\n", "cp.txt");
    EXPECT_EQ(lelinhas(path("cp.txt")), QStringList({QString::fromUtf8("ação")}));
    EXPECT_TRUE(lelinhas(path("falta.txt")).isEmpty());
    EXPECT_EQ(primeiralinha(path("falta.txt")), "");
}

// A setting file of 300 MB: its first line is read from its start, at once; read whole it is
// refused (empty, never written over) and the operator told once, the file named.
TEST_F(Ini, AHugeFileIsReadOnlyAsFarAsUsedAndRefusedWhole)
{
    MensageiroRoteiro roteiro;
    put("linha1\r\n[SERVICOS]\r\nurlimagens=x\r\n", "servicos.ini");
    {
        QFile f(path("servicos.ini"));
        ASSERT_TRUE(f.resize(300LL << 20)); // sparse: no time spent writing it
    }
    QElapsedTimer relogio;
    relogio.start();
    EXPECT_EQ(primeiralinha(path("servicos.ini")), "linha1");
    IniFile ini(path("servicos.ini"));
    EXPECT_EQ(ini.readString("SERVICOS", "urlimagens", "nada"), "nada");
    EXPECT_EQ(ini.readString("SERVICOS", "urlimagens", "nada"), "nada");
    EXPECT_FALSE(ini.writeString("SERVICOS", "urlimagens", "y"));
    EXPECT_TRUE(lelinhas(path("servicos.ini")).isEmpty());
    EXPECT_LT(relogio.elapsed(), comfolga(1000));
    EXPECT_EQ(QFileInfo(path("servicos.ini")).size(), 300LL << 20);
    ASSERT_EQ(roteiro.textos().size(), 1u);
    EXPECT_EQ(roteiro.textos()[0],
              "O arquivo " + path("servicos.ini") +
                  " tem 300.0 MB, grande demais para um arquivo de configuração, e não foi "
                  "lido. Corrija ou apague o arquivo.");
}

// A file that is there but cannot be opened (another user's, closed to this one) is no empty
// file: read as empty, it is never written over, which would leave it one key long, and the
// operator is told once. The superuser reads any file: the test reads and writes as another
// user, the file system's user of this thread alone.
TEST_F(Ini, AFileThatIsThereButCannotBeReadIsNeverWrittenOver)
{
    MensageiroRoteiro roteiro;
    // a folder the other user reaches and may write in, the file in it closed to him
    QTemporaryDir pasta(QStringLiteral("/tmp/balcora-ini-XXXXXX"));
    ASSERT_TRUE(pasta.isValid());
    const QFile::Permissions todos = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                     QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                     QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QFile::setPermissions(pasta.path(), todos);
    const QString sat = pasta.path() + QStringLiteral("/sat.ini");
    const QByteArray conteudo = "[SAT]\r\nativacao=123456789\r\nmodelo=DIMEP\r\n";
    {
        QFile f(sat);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }
    QFile::setPermissions(sat, QFile::ReadOwner | QFile::WriteOwner);
    struct Outro
    {
        Outro()
            : antes(int(setfsuid(65534)))
        {}
        ~Outro() { setfsuid(uid_t(antes)); }
        bool ok() const { return int(setfsuid(uid_t(-1))) == 65534; }
        int antes;
    };
    bool escreveu = true;
    QString lido;
    {
        Outro outro;
        if (!outro.ok()) GTEST_SKIP() << "this process cannot act as another user";
        QFile prova(sat);
        if (prova.open(QIODevice::ReadOnly)) GTEST_SKIP() << "the file can be read all the same";
        if (!QFileInfo::exists(sat)) GTEST_SKIP() << "the other user cannot reach the folder";
        IniFile ini(sat);
        lido = ini.readString("SAT", "modelo", "nada");
        escreveu = ini.writeString("SAT", "codigo", "1");
        (void)ini.readString("SAT", "modelo");
    }
    EXPECT_EQ(lido, "nada");
    EXPECT_FALSE(escreveu);
    QFile depois(sat);
    ASSERT_TRUE(depois.open(QIODevice::ReadOnly));
    EXPECT_EQ(depois.readAll(), conteudo);
    ASSERT_EQ(roteiro.textos().size(), 1u);
    EXPECT_TRUE(roteiro.textos()[0].startsWith("O arquivo " + sat + " não pôde ser lido ("))
        << roteiro.textos()[0].toStdString();
    EXPECT_TRUE(
        roteiro.textos()[0].endsWith(") e não será alterado. Corrija as permissões do arquivo."));
}

} // namespace
