// The files that hold a secret or what a peer said are the till's user's alone, whatever the
// process's umask lets through: the certificate's copy, the stored note, the error log and the
// settings files, new or already there; in the SAT edition, the CF-e and the device's log.
#include "apoioemissao.h"
#include "apoiosat.h"

#include "arquivosfiscais.h"
#include "core/inifile.h"
#include "core/logs.h"
#include "testsupport/servidorhttp.h"

#include <sys/stat.h>

using namespace apoioemissao;

namespace {

// The process's umask for the test, the common one that lets every account read a new file.
struct Umask
{
    explicit Umask(mode_t m)
        : anterior(::umask(m))
    {}
    ~Umask() { ::umask(anterior); }
    mode_t anterior;
};

QFileDevice::Permissions modo(const QString &local)
{
    return QFileInfo(local).permissions() &
           (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
            QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
}

} // namespace

TEST(ModosArquivos, FilesHoldingSecretsAreReadableByTheTillsUserOnly)
{
    const Umask umask(022);
    Emissora loja;
    // an authorised note stored
    Loja::parametro(QStringLiteral("PARAM145"), true);
    Emissora::escpos();
    const int numven = Emissora::duasvendas();
    {
        Tfgeranfce f;
        gera(f, numven, 1500);
    }
    const QString nota = caminho(campo(numven, "caminhonfe"));
    // the certificate fetched from its address into the certificate folder; the file it goes
    // into is there, under its temporary name, before the reply's first byte is sent
    ServidorHttp servidor;
    const QByteArray pfx = loja.certificados.pfx({});
    QStringList emandamento;
    QList<QFileDevice::Permissions> modosemandamento;
    servidor.responde("GET", "/app/certificados/baixado.pfx",
                      [&](const httplib::Request &, httplib::Response &res) {
                          const QDir pasta(caminho(QStringLiteral("c:\\duvela\\certificado")));
                          for (const QString &nome :
                               pasta.entryList({QStringLiteral("baixado.pfx.*")}, QDir::Files)) {
                              emandamento << nome;
                              modosemandamento << modo(pasta.filePath(nome));
                          }
                          res.set_content(pfx.toStdString(), "application/x-pkcs12");
                      });
    loja.inst.escreve("servicos.ini",
                      "[SERVICOS]\r\nurlcertificados=" + servidor.url("/app/") + "\r\n");
    Loja::loja(QStringLiteral("localcertificado='baixado.pfx'"));
    const QString certificado = caminho(baixacertificado());
    ASSERT_TRUE(certificado.endsWith(QLatin1String("certificado/baixado.pfx")));
    ASSERT_EQ(emandamento.size(), 1) << emandamento.join(' ').toStdString();
    EXPECT_EQ(modosemandamento.value(0), soparaodono);
    // the error log and a settings file, each there before, readable by everyone
    gravalog(QStringLiteral("a primeira"));
    for (const char *arquivo : {"logerros.txt", "servicos.ini"})
        ASSERT_TRUE(QFile::setPermissions(loja.inst.arquivo(QString::fromLatin1(arquivo)),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ReadGroup | QFileDevice::ReadOther));
    gravalog(QStringLiteral("uma linha"));
    for (const char *ini : {"c:\\duvela\\servicos.ini", "c:\\duvela\\novo.ini"})
        EXPECT_TRUE(IniFile(QString::fromLatin1(ini))
                        .writeString(QStringLiteral("SERVICOS"), QStringLiteral("chave"),
                                     QStringLiteral("x")));
    for (const QString &arquivo :
         {certificado, nota, loja.inst.arquivo(QStringLiteral("logerros.txt")),
          loja.inst.arquivo(QStringLiteral("servicos.ini")),
          loja.inst.arquivo(QStringLiteral("novo.ini"))}) {
        SCOPED_TRACE(arquivo.toStdString());
        ASSERT_TRUE(QFile::exists(arquivo));
        EXPECT_EQ(modo(arquivo), soparaodono);
    }
}

TEST(ModosArquivos, TheCfeAndTheDevicesLogAreReadableByTheTillsUserOnly)
{
    const Umask umask(022);
    apoiosat::LojaSAT loja;
    FalsoSAT falso;
    const int v = apoionfce::venda({{"1", {}}}, {{1, "20"}});
    apoiosat::EmissaoTeste t(v);
    ASSERT_TRUE(t.e.emite()) << t.e.mLog.join('|').toStdString();
    for (const QString &arquivo : {caminho(apoiosat::fec(v, "caminhonfe")),
                                   loja.inst.arquivo(QStringLiteral("logsat.log"))}) {
        SCOPED_TRACE(arquivo.toStdString());
        ASSERT_TRUE(QFile::exists(arquivo));
        EXPECT_EQ(modo(arquivo), soparaodono);
    }
}
