// The files payments keeps on a disk that fills up or cannot be written, at the moment they are
// written, on a small file system of the test's own: the cashback journal and the cancelled
// cards' list keep every entry they had (and take the new ones once space returns), the caller
// is told; a card operation whose exchange file the disk refuses takes its error road, the
// operator reads why, and the manager's transaction is undone, never confirmed.
#include "apoiotef.h"
#include "cartoescancelados.h"
#include "platform/disco/arquivointeiro.h"
#include "testsupport/discopequeno.h"
#include "uthreads.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

using apoiotef::Loja;

namespace {

QByteArray conteudo(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<não lido>");
}

PostagemAceita postagem(int id)
{
    PostagemAceita p;
    p.id = id;
    p.nvenda = 100 + id;
    p.operacao = QStringLiteral("cashback");
    p.ncupom = QStringLiteral("C%1").arg(id);
    p.instrucoes = {QStringLiteral("delete from pendplat where id=%1").arg(id)};
    p.debcred = QStringLiteral("CREDITO");
    p.vrcompra = Money(10 * id);
    return p;
}

cartoescancelados::Cartao cartao(int n)
{
    return {QStringLiteral("TEFDISCADO"), QStringLiteral("00000%1").arg(n), QDate(2024, 1, 15),
            Money(n)};
}

// The two ways a store's disk refuses a file: full, and read-only.
struct Recusa
{
    const char *nome;
    const char *causa;
    std::function<void(DiscoPequeno &)> recusa, aceita;
};
const Recusa recusas[] = {
    {"cheio", "disco cheio", [](DiscoPequeno &d) { d.enche(); },
     [](DiscoPequeno &d) { d.esvazia(); }},
    {"somente leitura", "disco somente leitura", [](DiscoPequeno &d) { d.trava(); },
     [](DiscoPequeno &d) { d.destrava(); }},
};

const QString dial = QStringLiteral("c:\\tef_dial\\");

} // namespace

TEST(DiscoCheio, TheJournalAndTheCancelledCardsKeepEveryEntryAndTheCallerIsTold)
{
    const ProcessoFilho f = rodacomdisco(QStringLiteral(
        "DiscoCheio.TheJournalAndTheCancelledCardsKeepEveryEntryAndTheCallerIsToldFilho"));
    PULA_SEM_DISCO(f);
    EXPECT_TRUE(filhopassou(f)) << f.impresso.toStdString();
}

TEST(DiscoCheio, TheJournalAndTheCancelledCardsKeepEveryEntryAndTheCallerIsToldFilho)
{
    PULA_FORA_DO_FILHO();
    QTemporaryDir pasta;
    qputenv("DUVELA_DIR", pasta.path().toUtf8());
    DiscoPequeno disco(pasta.path());
    const QString diario = pasta.filePath(QStringLiteral("pendplataceitas.txt"));
    ASSERT_TRUE(diarioaceitas::anota(diario, postagem(1)));
    ASSERT_TRUE(diarioaceitas::anota(diario, postagem(2)));
    for (int n = 1; n <= 3; ++n)
        ASSERT_TRUE(cartoescancelados::anota(cartao(n)));

    for (const Recusa &r : recusas) {
        SCOPED_TRACE(r.nome);
        const QByteArray diarioantes = conteudo(diario);
        const QByteArray cartoesantes = conteudo(cartoescancelados::arquivo());
        r.recusa(disco);
        QString falha;
        EXPECT_FALSE(diarioaceitas::anota(diario, postagem(3), &falha));
        EXPECT_TRUE(falha.contains(QLatin1String(r.causa))) << falha.toStdString();
        diarioaceitas::esquece(diario, 1);
        // a line appended may still fit in the room the file's last block has: then it is
        // there whole, else the caller reads why
        falha.clear();
        const bool anotou = cartoescancelados::anota(cartao(4), &falha);
        if (!anotou) {
            EXPECT_TRUE(falha.contains(QLatin1String(r.causa))) << falha.toStdString();
        }
        cartoescancelados::esquece(cartao(1));
        // every entry the files had is there as it was
        EXPECT_EQ(conteudo(diario), diarioantes);
        const QByteArray quarto = anotou ? "\nTEFDISCADO|000004|2024-01-15|4,00\n" : "";
        EXPECT_EQ(conteudo(cartoescancelados::arquivo()), cartoesantes + quarto);
        std::map<int, PostagemAceita> entradas;
        EXPECT_TRUE(diarioaceitas::le(diario, entradas));
        EXPECT_EQ(entradas.count(2), 1u);
        EXPECT_EQ(entradas.count(3), 1u); // the process holds it meanwhile
        EXPECT_TRUE(cartoescancelados::anotado(cartao(2)));
        EXPECT_TRUE(cartoescancelados::anotado(cartao(3)));
        r.aceita(disco);
    }

    // once space returns the next writes take what was held back
    ASSERT_TRUE(diarioaceitas::anota(diario, postagem(4)));
    diarioaceitas::esquece(diario, 1);
    std::map<int, PostagemAceita> entradas;
    ASSERT_TRUE(diarioaceitas::le(diario, entradas));
    EXPECT_EQ(entradas.size(), 3u);
    EXPECT_EQ(entradas.count(1), 0u);
    ASSERT_TRUE(cartoescancelados::anota(cartao(4)));
    cartoescancelados::esquece(cartao(1));
    EXPECT_FALSE(cartoescancelados::anotado(cartao(1)));
    for (int n = 2; n <= 4; ++n)
        EXPECT_TRUE(cartoescancelados::anotado(cartao(n))) << n;
}

TEST(DiscoCheio, ACardWhoseExchangeFileTheDiskRefusesIsUndoneAndTheOperatorToldWhy)
{
    const ProcessoFilho f = rodacomdisco(QStringLiteral(
        "DiscoCheio.ACardWhoseExchangeFileTheDiskRefusesIsUndoneAndTheOperatorToldWhyFilho"));
    PULA_SEM_DISCO(f);
    EXPECT_TRUE(filhopassou(f)) << f.impresso.toStdString();
}

TEST(DiscoCheio, ACardWhoseExchangeFileTheDiskRefusesIsUndoneAndTheOperatorToldWhyFilho)
{
    PULA_FORA_DO_FILHO();
    Loja loja;
    DiscoPequeno disco(loja.inst.pasta());
    GerenciadorTeste g(loja.local(dial));
    g.inicia();
    // The files of a card operation, each refused at its write within it: the request counter
    // and the request handed over (the second of each, the first being the activation's), the
    // answer's copy, the receipt and the instalments.
    struct Arquivo
    {
        const char *nome;
        int vez;
    };
    const Arquivo arquivos[] = {{"TEFDelphi.dat", 2},
                                {"REQ/IntPos.001", 2},
                                {"intpos.tmp", 1},
                                {"TEF.Imp", 1},
                                {"TEFParc.txt", 1}};
    for (const Arquivo &a : arquivos) {
        for (const Recusa &r : recusas) {
            SCOPED_TRACE(std::string(a.nome) + " " + r.nome);
            g.roteiro({"CRT aprova linhas=L1|L2 parcelas=20240115,1000,1000"});
            const size_t textosantes = loja.roteiro.textos().size();
            int vistas = 0;
            bool recusou = false;
            defineganchoarquivo([&](const QString &p) {
                if (p.endsWith(QLatin1String(a.nome), Qt::CaseInsensitive) && ++vistas == a.vez) {
                    r.recusa(disco);
                    recusou = true;
                }
                return 0;
            });
            pastagerenciador();
            tefdocumento = QStringLiteral("123");
            tefvalor = QStringLiteral("1000");
            tefmoeda = QStringLiteral("0");
            cartaotef();
            defineganchoarquivo({});
            if (recusou) r.aceita(disco);
            EXPECT_TRUE(recusou);
            EXPECT_EQ(apoiotef::s(tefretorno), "1");
            const std::vector<QString> textos = loja.roteiro.textos();
            ASSERT_GT(textos.size(), textosantes);
            EXPECT_TRUE(textos.back().contains(QLatin1String(r.causa)))
                << apoiotef::s(textos.back());

            // the sale screen's error road: the answer the manager gave is undone, never
            // confirmed
            cancelaultimatransacao();
            apagaarquivostef();
            for (const QString &linha : g.razao())
                EXPECT_TRUE(linha.endsWith(QLatin1String("DESFEITA"))) << apoiotef::s(linha);
        }
    }
}
