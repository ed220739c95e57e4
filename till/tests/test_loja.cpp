// The store identity check: a till from the template learns its store from the server.
#include "apoio.h"
#include "core/upega.h"
#include "testsupport/leituraquefalha.h"
#include "testsupport/servidorhttp.h"

#include <QLabel>
#include <QTimer>
#include <deque>

using namespace apoio;

namespace {

// The first message expected whenever the check meets the template's CNPJ; a CNPJ that is refused
// as invalid does not bring it up again.
const QString semcnpj =
    QStringLiteral("Você ainda não informou o cnpj que vai ser usado! Informe-o na próxima tela");

// A till whose store still has the template's CNPJ, and the server of pdv.ini.
class LojaNova
{
public:
    // The template CNPJ goes into the local table before any test opens the program, so the check
    // finds a store not yet identified. The Tfpega handler keeps `this`, so a copied fixture would
    // still answer from the original's queue.
    explicit LojaNova(bool comservidor = true)
    {
        caixa.local("update lojas set cnpj='00.000.000/0000-00', nome='LOJA MODELO'");
        if (comservidor) disponivel = caixa.servidormysql("balcoraloja", fixture("servidor.sql"));
        // Each opening of the dialog takes the next entry of `digitados`, read at that moment, so
        // a test may fill the queue after construction. Once it is empty the answer is "CANCELA",
        // which also keeps a repeated question from running out of answers.
        caixa.respostas["Tfpega"] = [this](QDialog &d) {
            auto &p = static_cast<Tfpega &>(d);
            p.resultado = digitados.empty() ? QString("CANCELA") : digitados.front();
            if (!digitados.empty()) digitados.pop_front();
            return 1;
        };
    }
    Caixa caixa;
    // Stays false when no server was asked for or none could be had; tests that need the server's
    // rows skip on it.
    bool disponivel = false;
    std::deque<QString> digitados;
};

// Reads the table afresh through geral's connection, so it shows what was stored and not what the
// form holds; `geral` must already exist.
QString loja(const char *coluna)
{
    Dataset d(&geral->conexao);
    d.open("select * from lojas");
    return d.fieldByName(coluna).asString();
}

TEST(Loja, TheTypedCnpjIsCheckedFoundOnTheServerConfirmedAndCopied)
{
    LojaNova l;
    if (!l.disponivel) GTEST_SKIP() << "no MariaDB server for this run";
    // The first number has a wrong last check digit (82 for 81) and is refused before any lookup;
    // the second, typed without punctuation, is accepted and ends up stored as 11.222.333/0001-81.
    l.digitados = {"11.222.333/0001-82", "11222333000181"};
    l.caixa.roteiro.responde(true);
    auto f = abre();
    entra(*f);
    EXPECT_TRUE(f->logado);
    EXPECT_EQ(l.caixa.textos(),
              QStringList({semcnpj, "Cnpj/cpf invalido! tente novamente",
                           "Você está usando a Empresa: LOJA CENTRAL da loja: 5 Confirma? "}));
    // The server's store number has to reach the running program, the local table and the panel
    // alike.
    EXPECT_EQ(geral->codigogeraldaloja, 5);
    EXPECT_EQ(loja("codigo"), "5");
    EXPECT_EQ(loja("cnpj"), "11.222.333/0001-81");
    EXPECT_EQ(loja("cidade"), "CAMPINAS");
    EXPECT_EQ(loja("inscricao"), "244.555.666.777");
    EXPECT_EQ(f->painelloja->text(), "N° LJ: 5 CNPJ: 11.222.333/0001-81 - LOJA CENTRAL");
}

TEST(Loja, ElevenDigitsAreLookedUpAsACpf)
{
    LojaNova l;
    if (!l.disponivel) GTEST_SKIP() << "no MariaDB server for this run";
    l.digitados = {"52998224725"};
    l.caixa.roteiro.responde(true);
    auto f = abre();
    entra(*f);
    EXPECT_TRUE(f->logado);
    EXPECT_EQ(geral->codigogeraldaloja, 9);
    EXPECT_EQ(loja("cnpj"), "529.982.247-25");
}

TEST(Loja, AStoreNotFoundNotConfirmedOrNotTypedEndsTheProgram)
{
    struct Caso
    {
        const char *nome;
        // Left empty, the dialog answers "CANCELA", which ends in the same not-found message as an
        // unknown CNPJ.
        std::deque<QString> digitados;
        std::vector<bool> respostas;
        QStringList textos;
    };
    const QString naoachei = QStringLiteral("Não encontrei este cnpj no retaguarda (Servidor)");
    for (const Caso &c :
         {Caso{"not found", {"11.444.777/0001-61"}, {}, {semcnpj, naoachei}},
          Caso{"cancelled", {}, {}, {semcnpj, naoachei}},
          Caso{"answered no",
               {"11222333000181"},
               {false},
               {semcnpj, "Você está usando a Empresa: LOJA CENTRAL da loja: 5 Confirma? "}}}) {
        // A new fixture for each case, so that no store, queue or message carries over to the
        // next.
        LojaNova l;
        if (!l.disponivel) GTEST_SKIP() << "no MariaDB server for this run";
        l.digitados = c.digitados;
        // Only the refused case queues an answer, since the other two never reach the
        // confirmation.
        for (bool r : c.respostas)
            l.caixa.roteiro.responde(r);
        auto f = abre();
        entra(*f);
        EXPECT_TRUE(f->fechado()) << c.nome;
        EXPECT_FALSE(f->logado) << c.nome;
        EXPECT_EQ(l.caixa.textos(), c.textos) << c.nome;
        EXPECT_EQ(loja("cnpj"), "00.000.000/0000-00") << c.nome;
        EXPECT_FALSE(f->tempoverificacao->isActive()) << c.nome;
        EXPECT_TRUE(f->lmaquina->text().isEmpty()) << c.nome;
    }
}

TEST(Loja, AnUnreachableServerLeavesTheStoreAsItIsForTheNextTime)
{
    LojaNova l(false);
    ServidorMysql fora;
    fora.host = "127.0.0.1";
    fora.usuario = "root";
    // A closed port on this machine makes the connection fail without depending on any real
    // server.
    l.caixa.pdvini(fora, "retaguarda", ServidorHttp::portaFechada());
    l.digitados = {"11222333000181"};
    criageral();
    Tfbalcora f;
    // An unreachable server still lets the check pass: the till goes on as store 1, and the CNPJ
    // left in place makes the question come up again.
    EXPECT_TRUE(f.verificaloja());
    ASSERT_EQ(l.caixa.textos().size(), 2);
    EXPECT_TRUE(l.caixa.textos()[1].startsWith("2) Erro ao verificarloja: "));
    EXPECT_EQ(loja("cnpj"), "00.000.000/0000-00");
    EXPECT_EQ(f.painelloja->text(), "N° LJ: 1 CNPJ: 00.000.000/0000-00 - LOJA MODELO");
}

// A store table that could not be read is no store of the template nor one to go on without:
// the check says so and does not pass, asking the server for nothing, whether it answers or
// not; the program stays for the operator to try again. Read once in the run, the store read
// stands for a later read that fails: told, and selling goes on under it.
TEST(Loja, AStoreTableThatCouldNotBeReadDoesNotPass)
{
    LojaNova l(false);
    ServidorMysql fora;
    fora.host = "127.0.0.1";
    fora.usuario = "root";
    l.caixa.pdvini(fora, "retaguarda", ServidorHttp::portaFechada());
    criageral();
    Tfbalcora f;
    {
        // The failure is confined to this block because `loja()` below runs the very same select;
        // `falhas()` proves that the read was really attempted.
        LeituraQueFalha falha(QStringLiteral("select * from lojas"), 1);
        EXPECT_FALSE(f.verificaloja());
        EXPECT_EQ(falha.falhas(), 1);
    }
    EXPECT_TRUE(f.lojanaolida);
    // A single message shows that the check stopped at the read: going on would have added the
    // missing-CNPJ message.
    ASSERT_EQ(l.caixa.textos().size(), 1);
    EXPECT_TRUE(l.caixa.textos()[0].startsWith("1) Erro ao verificarloja: "));
    EXPECT_EQ(loja("cnpj"), "00.000.000/0000-00");
    EXPECT_TRUE(f.verificaloja());
    EXPECT_FALSE(f.lojanaolida);

    // The table now says 7 while the program holds 1, so the values checked at the end tell a kept
    // store from one read again.
    ASSERT_TRUE(gravabanco(QStringLiteral("update lojas set codigo=7")));
    // The passing check above left messages of its own, so only those after this count are
    // compared.
    const qsizetype vistos = l.caixa.textos().size();
    {
        LeituraQueFalha falha(QStringLiteral("select * from lojas"), 1);
        EXPECT_TRUE(f.verificaloja());
        EXPECT_EQ(falha.falhas(), 1);
    }
    EXPECT_FALSE(f.lojanaolida);
    const QStringList depois = l.caixa.textos().mid(vistos);
    ASSERT_EQ(depois.size(), 1) << depois.join(u'|').toStdString();
    EXPECT_TRUE(depois[0].startsWith("1) Erro ao verificarloja: "));
    EXPECT_EQ(geral->codigogeraldaloja, 1);
    EXPECT_EQ(f.painelloja->text(), "N° LJ: 1 CNPJ: 00.000.000/0000-00 - LOJA MODELO");
}

TEST(Loja, AnEmptyStoreTableIsStoreOne)
{
    Caixa caixa;
    caixa.local("delete from lojas");
    criageral();
    Tfbalcora f;
    // With no row there is no template CNPJ to match, so nothing is asked; the number falls back
    // to 1, and CNPJ and name stay blank in the panel.
    EXPECT_TRUE(f.verificaloja());
    EXPECT_EQ(geral->codigogeraldaloja, 1);
    EXPECT_EQ(f.painelloja->text(), "N° LJ: 1 CNPJ:  - ");
    EXPECT_TRUE(caixa.textos().isEmpty());
}

} // namespace
