#include "paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Sets an environment variable for one test and puts back what was there.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QString &value)
        : m_name(name)
    {
        if (qEnvironmentVariableIsSet(name)) m_old = qEnvironmentVariable(name);
        qputenv(name, value.toUtf8());
    }
    ~ScopedEnv()
    {
        if (m_old)
            qputenv(m_name, m_old->toUtf8());
        else
            qunsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *m_name;
    std::optional<QString> m_old;
};

// <tmp>/inst/duvela is the root, with real entries spelled in odd case, and
// <tmp>/inst/TEF_DIAL a folder beside it.
class Paths : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        m_inst = m_tmp.path() + "/inst";
        m_root = m_inst + "/duvela";
        ASSERT_TRUE(QDir().mkpath(m_root + "/Balanca"));
        ASSERT_TRUE(QDir().mkpath(m_inst + "/TEF_DIAL"));
        touch(m_root + "/PESO.INI");
        touch(m_root + "/Balanca/Config.Ini");
        m_env.emplace("DUVELA_DIR", m_root);
    }

    static void touch(const QString &path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    }

    QTemporaryDir m_tmp;
    QString m_inst, m_root;
    std::optional<ScopedEnv> m_env;
};

TEST_F(Paths, MapsWindowsPathsOntoTheInstallation)
{
    const struct
    {
        const char *windows, *local; // local relative to the folder holding the root
    } cases[] = {
        {"c:\\duvela\\peso.ini", "duvela/PESO.INI"},
        {"C:\\DUVELA\\PESO.INI", "duvela/PESO.INI"},
        {"\\duvela\\Peso.Ini", "duvela/PESO.INI"},
        {"c:/duvela/balanca/config.ini", "duvela/Balanca/Config.Ini"},
        {"d:\\Duvela\\BALANCA\\", "duvela/Balanca/"},
        {"c:\\duvela", "duvela"},
        {"c:\\duvela\\\\pdv2.tmp", "duvela/pdv2.tmp"},        // missing: kept as spelled
        {"c:\\duvela\\Novo\\Sub.ini", "duvela/Novo/Sub.ini"}, // below a missing folder too
        {"c:\\duvela\\.\\x\\..\\peso.ini", "duvela/PESO.INI"},
        {"c:\\tef_dial\\IntPos.001", "TEF_DIAL/IntPos.001"},
        {"C:\\DPOS8\\x", "DPOS8/x"},
        {"c:\\", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(caminho(QString::fromUtf8(c.windows)), m_inst + "/" + QString::fromUtf8(c.local))
            << c.windows;
}

TEST_F(Paths, LeavesOtherTextUnchanged)
{
    const char *cases[] = {
        "",
        "pdv.ini",
        "duvela\\pdv.ini",
        "/abs/linux/path",
        "servidor:/dados/banco.fdb",
        "servidor:c:\\dados\\banco.fdb",
        "\\\\servidor\\share\\x",
        "c:relativo.ini",
    };
    for (const char *text : cases)
        EXPECT_EQ(caminho(QString::fromUtf8(text)), QString::fromUtf8(text)) << text;
}

TEST_F(Paths, FolderVariableOverridesTheSiblingFolder)
{
    const QString tef = m_tmp.path() + "/srv/tef";
    ASSERT_TRUE(QDir().mkpath(tef));
    touch(tef + "/INTPOS.STS");
    ScopedEnv tefDir("DUVELA_TEF_DIAL_DIR", tef);
    ScopedEnv programDir("DUVELA_PROGRAM_FILES_DIR", "/opt/pf");
    EXPECT_EQ(caminho("c:\\TEF_DIAL\\intpos.sts"), tef + "/INTPOS.STS");
    EXPECT_EQ(caminho("C:\\tef_dial\\"), tef + "/");
    EXPECT_EQ(caminho("c:\\Program Files\\x"), "/opt/pf/x");
}

TEST_F(Paths, RootDefaultsToDuvelaInHome)
{
    ScopedEnv home("HOME", m_inst);
    qunsetenv("DUVELA_DIR");
    EXPECT_EQ(pastaduvela(), m_root);
    EXPECT_EQ(caminho("c:\\duvela\\peso.ini"), m_root + "/PESO.INI");
}

TEST_F(Paths, ExisteFollowsTheMapping)
{
    EXPECT_TRUE(existe("c:\\DUVELA\\peso.ini"));
    EXPECT_TRUE(existe("\\duvela\\balanca"));
    EXPECT_FALSE(existe("c:\\duvela\\nada.ini"));
    EXPECT_FALSE(existe(""));
    EXPECT_TRUE(existe(m_root + "/PESO.INI"));
}

// A file of the installation, picked in a dialog, is stored as a Windows path that any till
// maps onto its own folder; the way there (a link, dots) does not matter, and a path outside
// stays as it is.
TEST_F(Paths, APathInsideTheInstallationTakesItsWindowsForm)
{
    ASSERT_TRUE(QFile::link(m_root, m_tmp.path() + "/atalho"));
    const QString fora = m_tmp.path() + "/fora.pfx";
    touch(fora);
    const struct
    {
        QString local, windows;
    } cases[] = {
        {m_root + "/Balanca/Config.Ini", "c:\\duvela\\Balanca\\Config.Ini"},
        {m_tmp.path() + "/atalho/PESO.INI", "c:\\duvela\\PESO.INI"},
        {m_root + "/Balanca/../PESO.INI", "c:\\duvela\\PESO.INI"},
        {fora, fora},
        {m_inst + "/duvelax/PESO.INI", m_inst + "/duvelax/PESO.INI"}, // a sibling, not inside
        {"", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(caminhowindows(c.local), c.windows) << c.local.toStdString();
        if (c.windows.startsWith("c:")) {
            EXPECT_TRUE(existe(c.windows)) << c.local.toStdString();
        }
    }
}

} // namespace
