// A till killed while it issues the NFC-e of the sale it has just closed: the sale screen closes
// a paid sale, the emission form sends the note to the authority's stand-in on loopback, and the
// process is killed at each statement from the form's start to the till's close, and while the
// authority holds the call of a note it has accepted. The till started again opens its sale
// screen, whose recovery finishes the sale, or the operator pays a sale it finds open again.
// Then the authority holds one accepted note for the sale, the till records that note's key and
// protocol, the store's numbering has neither a gap nor a number twice, the goods left once,
// and every table the sale touches is as after the run that was never stopped.
#include "apoioemissao.h"
#include "apoioqueda.h"
#include "apoiovenda.h"
#include "fiscal/nfce/ugeranfce.h"
#include "saledialogs/updv2.h"
#include "testsupport/caminhosteste.h"
#include "testsupport/processofilho.h"
#include "testsupport/sefazteste.h"
#include "testsupport/servidorhttp.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <cstdio>

using namespace apoiovenda;

namespace {

const char *variavelcorte = "BALCORA_QUEDA_EMISSAO";
// The MySQL database of the run, when the main database is on the MariaDB server.
const char *variavelmysql = "BALCORA_QUEDA_EMISSAO_MYSQL";
const char *marca = "CORTE-EMISSAO";
const char *marcainstrucoes = "INSTRUCOES ";

// The forms of the close, answered as the operator would: the emission form issues ("1") and
// is left ("4"), the idle screen closes. `aoemitir` runs when the emission form opens.
void respondeformularios(const std::function<void()> &aoemitir = {})
{
    definerespostamodal([aoemitir](QDialog &d) {
        if (auto *f = qobject_cast<Tfgeranfce *>(&d)) {
            if (aoemitir) aoemitir();
            f->show();
            f->bgerarClick();
            f->bsairClick();
            return 1;
        }
        const QString classe = QString::fromLatin1(d.metaObject()->className());
        if (classe != QLatin1String("Tfpdv2"))
            ADD_FAILURE() << "unexpected form " << classe.toStdString();
        return 1;
    });
}

// The open sale of the screen paid in cash and closed, on a till without the traffic program
// (the stock moves with the close).
void pagaefecha(Tfbalcora1 &tela)
{
    geral->semtrafego = true;
    EXPECT_TRUE(gravabanco(QStringLiteral("delete from formaspdv")));
    EXPECT_TRUE(
        gravabanco(QStringLiteral("insert into formaspdv(codigo,forma,nome,valor,confirmado,tef) "
                                  "values(1,1,'DINHEIRO',46.40,'SIM','A')")));
    tela.totalpago = m("46,40");
    tela.acompanha = QStringLiteral("FECHARTUDO");
    tela.fechatela();
}

// The login of user G on the installation at hand, its main database on the MariaDB server
// when the run named one there.
void entra()
{
    const QString banco = qEnvironmentVariable(variavelmysql);
    if (banco.isEmpty()) {
        login();
        return;
    }
    criageral();
    ServidorMysql::doAmbiente().usaprincipal(banco);
    geral->usua = QStringLiteral("G");
    geral->datahoje = QDate::currentDate();
    geral->clientparam.open("select * from param where usuario='G' order by codigo limit 1");
    geral->clientparam2.open("select * from param2 where usuario='G' order by codigo limit 1");
    geral->clientparam3.open("select * from param3 where usuario='G' order by codigo limit 1");
    geral->clientlojas.open(QStringLiteral("select * from lojas"));
    geral->codigogeraldaloja = 1;
    geral->pdv.conecta();
}

// The child: two items, paid, closed and issued; killed at the statement `vez` counted from the
// emission form's start (0: never; the count is printed once the close is over).
TEST(QuedaEmissao, Filho)
{
    const QString corte = cortedopai(variavelcorte);
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the kill test";
    const int vez = corte.toInt();
    MensageiroRoteiro roteiro;
    bool contando = false;
    int vistos = 0;
    respondeformularios([&] { contando = true; });
    defineganchogravacao([&](const QString &) {
        if (contando && ++vistos == vez) esperanamarca(marca);
    });
    entra();
    auto tela = abretela();
    passa(*tela, "1");
    passa(*tela, "7890000010023");
    pagaefecha(*tela);
    std::printf("%s%d\n", marcainstrucoes, vistos);
    for (const QString &t : roteiro.textos())
        std::printf("MENSAGEM %s\n", qPrintable(t));
    std::fflush(stdout);
    esperanamarca(marca);
}

// A copy of the prepared installation for one run, the installation of the process (and of its
// child) while it lives.
class Copia
{
public:
    explicit Copia(const QString &origem)
        : m_anterior(qgetenv("DUVELA_DIR"))
    {
        QDirIterator it(origem, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString arquivo = it.next();
            const QString destino = m_dir.filePath(QDir(origem).relativeFilePath(arquivo));
            QDir().mkpath(QFileInfo(destino).absolutePath());
            QFile::copy(arquivo, destino);
        }
        qputenv("DUVELA_DIR", m_dir.path().toUtf8());
    }
    ~Copia()
    {
        delete geral;
        geral = nullptr;
        qputenv("DUVELA_DIR", m_anterior);
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_anterior;
};

// What the authority holds for one series: its notes.
std::vector<SefazTeste::Nota> notasdaserie(const SefazTeste &sefaz, int serie)
{
    std::vector<SefazTeste::Nota> notas;
    for (const SefazTeste::Nota &n : sefaz.notas())
        if (n.serie == serie) notas.push_back(n);
    return notas;
}

// Every table the sale touches, without the columns of its note that differ from run to run:
// the key (the series and the random code are in it), the protocol, the file, the note's time
// and the times of the authority.
QStringList fotosemnota()
{
    QStringList foto = apoioqueda::foto();
    static const QRegularExpression volatil(QStringLiteral(
        " (idnotafe|nprotocolo|nrecibo|codigonumerico|caminhonfe|dtautorizacaonfe|nserie|"
        "hora_saida_nf)="
        ".*?(?= [a-z0-9_]+=|$)"));
    for (QString &l : foto)
        if (l.startsWith(QLatin1String("fec_nota:")) || l.startsWith(QLatin1String("fec_saidas:")))
            l.remove(volatil);
    return foto;
}

// The till started again on the installation at hand, without the traffic program (the
// till's close moves the stock), a sale found open again paid and closed as the operator
// would. Whether it was open again goes to `reaberta`.
void recomeca(bool &reaberta)
{
    reaberta = apoioqueda::recomeca(
        [] {
            entra();
            geral->semtrafego = true;
            respondeformularios();
        },
        pagaefecha);
    definerespostamodal({});
}

// The sale issued and recorded once, on the installation at hand and at the authority, in the
// series of this run.
void confere(const SefazTeste &sefaz, int serie, const QStringList &esperado)
{
    const auto notas = notasdaserie(sefaz, serie);
    ASSERT_EQ(notas.size(), 1u);
    EXPECT_EQ(notas[0].cStat, 100);
    EXPECT_EQ(notas[0].numero, 1);
    EXPECT_EQ(valor("select count(*) from fec_nota"), "1");
    EXPECT_EQ(valor("select situacaonfe from fec_nota"), "NFe Aceita");
    EXPECT_EQ(valor("select idnotafe from fec_nota"), notas[0].chave.toStdString());
    EXPECT_EQ(valor("select nprotocolo from fec_nota"), notas[0].nProt.toStdString());
    EXPECT_EQ(valor("select nronotafe from fec_nota"), "1");
    EXPECT_EQ(valor("select ultimanotamod65 from lojas"), "1");
    EXPECT_EQ(valor("select fechoupdv from flags"), "SIM");
    EXPECT_EQ(valor("select numerovenda from flags"), "0");
    EXPECT_EQ(apoioqueda::diferencas(esperado, fotosemnota()), "");
}

TEST(QuedaEmissao, AKillAnywhereInTheEmissionLeavesOneAuthorisedNoteForTheSale)
{
    SefazTeste sefaz;
    ServidorHttp internet;
    internet.responde(QStringLiteral("GET"), QStringLiteral("/"), 200, "ok", "text/plain");
    // the installation once: the demo, the login's tables, the emission; each run on a copy,
    // in a series of its own at the authority
    apoio::Caixa caixa;
    login();
    // sale numbers that stand out among the other values of the rows
    ASSERT_TRUE(gravabanco(QStringLiteral("set generator GEN_SAIDAS_ID to 7000")));
    ASSERT_NO_FATAL_FAILURE(preparaemissao(caixa.inst, sefaz, internet));
    delete geral;
    geral = nullptr;
    int serie = 0;
    auto copia = [&] {
        auto c = std::make_unique<Copia>(caixa.inst.pasta());
        criageral();
        EXPECT_TRUE(gravabanco("update lojas set nseriemod65=" + QString::number(++serie) +
                               " where codigo=1"));
        delete geral;
        geral = nullptr;
        return c;
    };

    // the run that is never stopped
    QStringList esperado;
    int instrucoes = 0;
    {
        const auto c = copia();
        const ProcessoFilho filho = matanamarca(variavelcorte, QStringLiteral("0"),
                                                QStringLiteral("QuedaEmissao.Filho"), marca);
        ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
        instrucoes = apoioqueda::contaimpressa(filho.impresso, marcainstrucoes);
        ASSERT_GT(instrucoes, 5) << filho.impresso.toStdString();
        bool reaberta = true;
        recomeca(reaberta);
        ASSERT_FALSE(reaberta);
        esperado = fotosemnota();
        ASSERT_EQ(esperado.filter(QRegularExpression("^fec_saidas: numero=N ")).size(), 1);
        ASSERT_TRUE(esperado.contains("estoque: codigo=1 codloja=1 estoque=99 balanco=NAO"))
            << esperado.join('\n').toStdString();
        ASSERT_NO_FATAL_FAILURE(confere(sefaz, serie, esperado));
    }

    int enviadas = 0;
    for (int vez = 1; vez <= instrucoes; ++vez) {
        SCOPED_TRACE("killed at statement " + std::to_string(vez) + " of the emission");
        const auto c = copia();
        const ProcessoFilho filho = matanamarca(variavelcorte, QString::number(vez),
                                                QStringLiteral("QuedaEmissao.Filho"), marca);
        ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
        EXPECT_TRUE(filho.morto());
        const bool enviada = !notasdaserie(sefaz, serie).empty();
        bool reaberta = false;
        recomeca(reaberta);
        // the sale was recorded before its emission began: whatever the cut, it is finished
        // under its number, never recorded again, its note sent by the next start when the cut
        // came before it
        EXPECT_FALSE(reaberta);
        enviadas += enviada;
        confere(sefaz, serie, esperado);
        if (HasFailure()) return;
    }
    // the cuts fell before the number, between the number and the authority, and after it
    EXPECT_GT(enviadas, 0);
    EXPECT_LT(enviadas, instrucoes);

    // the authority accepted the note and holds the call: the till never hears the answer
    {
        SCOPED_TRACE("killed while the authority held its answer");
        const auto c = copia();
        SefazTeste::Comportamento segura;
        segura.tipo = SefazTeste::Tipo::AutorizaEsgota;
        sefaz.proxima(QStringLiteral("autorizacao"), segura);
        const int estaserie = serie;
        const ProcessoFilho filho =
            matanamarca(variavelcorte, QStringLiteral("-1"), QStringLiteral("QuedaEmissao.Filho"),
                        marca, [&] { return !notasdaserie(sefaz, estaserie).empty(); });
        EXPECT_TRUE(filho.morto()) << filho.impresso.toStdString();
        bool reaberta = false;
        recomeca(reaberta);
        EXPECT_FALSE(reaberta);
        confere(sefaz, serie, esperado);
    }
}

// A MySQL database of the test, dropped with this object; the run's child and the restart
// after it find the one at hand through the environment.
class BancoMysql
{
public:
    explicit BancoMysql(const QString &nome)
        : m_nome(nome)
    {}
    ~BancoMysql()
    {
        delete geral;
        geral = nullptr;
        qunsetenv(variavelmysql);
        ServidorMysql::doAmbiente().apagabanco(m_nome);
    }

private:
    QString m_nome;
};

// The store's MySQL main database: the tables as the repair run leaves them, the demo, the
// till's settings and the login's tables, and the emission in series 1.
void preparamysql(const QString &banco,
                  const InstalacaoTeste &inst,
                  const SefazTeste &sefaz,
                  const ServidorHttp &internet)
{
    criageral();
    ServidorMysql::doAmbiente().apontaprincipal(banco, QStringLiteral("latin1"));
    // generators are counter tables here
    const auto grava = [](const QString &sql) {
        return sql.startsWith(QLatin1String("set generator"), Qt::CaseInsensitive) ||
               gravabanco(sql);
    };
    // the store's row and the till's flags, which the Firebird template holds
    apoio::roda(QStringLiteral("-- pode falhar\ninsert into lojas(codigo) values(1);\n"
                               "update flags set fechoupdv='SIM';\n"),
                grava);
    apoio::roda(apoio::letexto(caminhosteste::demosql()), grava);
    apoio::roda(apoio::fixture(QStringLiteral("caixa.sql")), grava);
    for (const char *lista : {"login-inicio", "login-colunas", "login-formaspdv", "login-tabelas"})
        rodalista(QLatin1String(lista));
    // sale numbers that stand out among the other values of the rows
    EXPECT_TRUE(gravabanco(QStringLiteral("alter table gen_saidas_id auto_increment=7001")));
    preparaemissao(inst, sefaz, internet);
    delete geral;
    geral = nullptr;
}

// The same road with the main database on the MariaDB server: the authority accepts the note
// and holds its answer, the till is killed there and started again.
TEST(QuedaEmissao, OnMySqlAKillAfterTheAuthorityAcceptedLeavesOneAuthorisedNote)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "sem servidor MySQL";
    SefazTeste sefaz;
    ServidorHttp internet;
    internet.responde(QStringLiteral("GET"), QStringLiteral("/"), 200, "ok", "text/plain");
    // the installation's folder: its files, certificate and service lists
    apoio::Caixa caixa(false);
    const QString base = "quedaemissao" + QString::number(QCoreApplication::applicationPid()) + "_";
    // the run that is never stopped in series 1, the cut on a copy in series 2
    const BancoMysql inteiro(base + "1");
    ASSERT_NO_THROW(preparamysql(base + "1", caixa.inst, sefaz, internet));
    const BancoMysql cortado(base + "2");
    ASSERT_NO_THROW(ServidorMysql::doAmbiente().copiabanco(base + "1", base + "2"));

    QStringList esperado;
    {
        qputenv(variavelmysql, (base + "1").toUtf8());
        const ProcessoFilho filho = matanamarca(variavelcorte, QStringLiteral("0"),
                                                QStringLiteral("QuedaEmissao.Filho"), marca);
        ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
        bool reaberta = true;
        recomeca(reaberta);
        ASSERT_FALSE(reaberta);
        esperado = fotosemnota();
        ASSERT_EQ(esperado.filter(QRegularExpression("^fec_saidas: numero=N ")).size(), 1)
            << esperado.join('\n').toStdString() << filho.impresso.toStdString();
        // the two items sold once
        ASSERT_EQ(esperado.filter(QRegularExpression("^saidas: ")).size(), 2)
            << esperado.join('\n').toStdString();
        ASSERT_NO_FATAL_FAILURE(confere(sefaz, 1, esperado));
        delete geral;
        geral = nullptr;
    }

    SCOPED_TRACE("killed while the authority held its answer");
    qputenv(variavelmysql, (base + "2").toUtf8());
    criageral();
    ServidorMysql::doAmbiente().usaprincipal(base + "2");
    ASSERT_TRUE(gravabanco(QStringLiteral("update lojas set nseriemod65=2 where codigo=1")));
    delete geral;
    geral = nullptr;
    SefazTeste::Comportamento segura;
    segura.tipo = SefazTeste::Tipo::AutorizaEsgota;
    sefaz.proxima(QStringLiteral("autorizacao"), segura);
    const ProcessoFilho filho =
        matanamarca(variavelcorte, QStringLiteral("-1"), QStringLiteral("QuedaEmissao.Filho"),
                    marca, [&] { return !notasdaserie(sefaz, 2).empty(); });
    EXPECT_TRUE(filho.morto()) << filho.impresso.toStdString();
    ASSERT_EQ(notasdaserie(sefaz, 2).size(), 1u);
    bool reaberta = false;
    recomeca(reaberta);
    EXPECT_FALSE(reaberta);
    confere(sefaz, 2, esperado);
}

} // namespace
