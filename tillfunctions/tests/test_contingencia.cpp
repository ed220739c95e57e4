// The till functions' send of the notes issued in contingency: each note through a fresh
// emission form, whose close runs for that note as for the first.
#include "apoioemissao.h"
#include "core/modal.h"
#include "core/widgets/speedbutton.h"
#include "platform/disco/arquivointeiro.h"
#include "testsupport/formularioinicialteste.h"
#include "uuntef.h"

#include <cerrno>

using namespace apoioemissao;

TEST(FuncoesContingencia, EachStoredNoteGoesThroughAFreshFormClosedLikeTheFirst)
{
    Emissora loja;
    // two sales issued while the till was in contingency
    geral->modocontigencianfce = true;
    std::vector<int> vendas;
    for (int i = 0; i < 2; ++i) {
        const int numven = Emissora::duasvendas();
        Tfgeranfce f;
        gera(f, numven);
        ASSERT_EQ(campo(numven, "tipoemissao"), "CONTIGENCIA");
        f.bsairClick();
        vendas.push_back(numven);
    }
    sql(QStringLiteral("update fec_saidas set sinctrafego=null"));
    std::vector<bool> limpas;
    definerespostamodal([&](QDialog &d) {
        auto &f = dynamic_cast<Tfgeranfce &>(d);
        // nothing of the note sent before
        limpas.push_back(!f.nfautorizada && !f.bimprime->isEnabled() && f.lnfce->text().isEmpty());
        f.show();
        f.bgerarClick();
        if (f.isVisible()) f.bsairClick();
        return f.result();
    });
    loja.roteiro.responde(true);
    FormularioInicialTeste inicio;
    {
        Tfuntef menu;
        menu.envianotascontigencia();
    }
    // the notes went out of contingency, and the start-up form's line says so
    ASSERT_FALSE(inicio.contingencias.empty());
    EXPECT_FALSE(inicio.contingencias.back());
    definerespostamodal({});
    EXPECT_EQ(limpas, (std::vector<bool>{true, true}));
    for (const int numven : vendas) {
        SCOPED_TRACE(numven);
        EXPECT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
        EXPECT_EQ(valor("select sinctrafego from fec_saidas where numero=" + N(numven)), "SIM");
    }
    EXPECT_EQ(loja.sefaz.notas().size(), 2u);
    EXPECT_EQ(loja.roteiro.textos().back(), "Processamento finalizado");
}

// A stored note the authority refuses when the till functions send it: the offer of
// contingency that follows names the authority's reason, which the store must put right
// while the note's time to reach the authority runs, and is no lost connection.
TEST(FuncoesContingencia, TheOfferAfterARefusedStoredNoteNamesTheAuthoritysReason)
{
    Emissora loja;
    geral->modocontigencianfce = true;
    const int numven = Emissora::duasvendas();
    {
        Tfgeranfce f;
        gera(f, numven);
        ASSERT_EQ(campo(numven, "tipoemissao"), "CONTIGENCIA");
        f.bsairClick();
    }
    loja.sefaz.proxima(QStringLiteral("autorizacao"),
                       {SefazTeste::Tipo::Rejeita, 297,
                        QStringLiteral("Rejeição: Assinatura difere do calculado")});
    bool ofereceu = false;
    definerespostamodal([&](QDialog &d) {
        auto &f = dynamic_cast<Tfgeranfce &>(d);
        f.show();
        f.bgerarClick();
        ofereceu = f.tempocontigencia->isActive();
        // the offer, declined
        loja.roteiro.responde(false);
        f.tempocontigenciaTimer();
        if (f.isVisible()) f.bsairClick();
        return f.result();
    });
    loja.roteiro.responde(true); // the notes waiting: send them
    FormularioInicialTeste inicio;
    {
        Tfuntef menu;
        menu.envianotascontigencia();
    }
    definerespostamodal({});
    EXPECT_TRUE(ofereceu);
    const auto vistos = loja.roteiro.textos();
    const QStringList textos(vistos.begin(), vistos.end());
    EXPECT_TRUE(textos.contains("A SEFAZ não autorizou a NFC-e: 297 Rejeição: Assinatura difere do "
                                "calculado! Deseja entrar em modo contigência? "))
        << s(textos.join('\n'));
    EXPECT_EQ(campo(numven, "situacaonfe"), "NFe com Erro");
    EXPECT_TRUE(campo(numven, "retornosefaz").startsWith(QLatin1String("297 ")));
    EXPECT_EQ(loja.roteiro.respostasPendentes(), 0);
}

// An authorised note whose file a full disk refused waits in the database: the send of the
// contingency notes says it still waits while the disk is full, and writes it whole, with its
// protocol, once space returns.
TEST(FuncoesContingencia, TheSendWritesAnAuthorisedNoteTheDiskRefusedOnceSpaceReturns)
{
    Emissora loja;
    struct Disco
    {
        bool cheio = true;
        int notas = 0;
        Disco()
        {
            // the signed note goes to the disk; what comes after it in the notes' folder does not
            defineganchoarquivo([this](const QString &c) {
                return cheio && c.contains(QLatin1String("/nfe/validas/")) && ++notas > 1 ? ENOSPC
                                                                                          : 0;
            });
        }
        ~Disco() { defineganchoarquivo({}); }
    } disco;
    const int numven = Emissora::duasvendas();
    {
        Tfgeranfce f;
        gera(f, numven);
        f.bsairClick();
    }
    ASSERT_EQ(campo(numven, "situacaonfe"), "NFe Aceita");
    const QString nome = campo(numven, "caminhonfe");
    const auto pendentes = [] {
        return valor(QStringLiteral("select count(*) from arquivospendentes"));
    };
    ASSERT_EQ(pendentes(), "1");
    for (const bool cheio : {true, false}) {
        SCOPED_TRACE(cheio ? "the disk still full" : "space back");
        disco.cheio = cheio;
        const std::size_t antes = loja.roteiro.textos().size();
        {
            Tfuntef menu;
            menu.envianotascontigencia();
        }
        const auto vistos = loja.roteiro.textos();
        const QStringList textos(vistos.begin() + qsizetype(antes), vistos.end());
        const QByteArray guardado = arquivo(nome);
        if (cheio) {
            EXPECT_EQ(pendentes(), "1");
            EXPECT_EQ(textos.size(), 1) << s(textos.join('\n'));
            EXPECT_TRUE(textos.join('\n').contains("que o disco ainda não aceitou:\r" + nome))
                << s(textos.join('\n'));
            EXPECT_FALSE(guardado.contains("protNFe"));
        } else {
            EXPECT_EQ(pendentes(), "0");
            EXPECT_TRUE(textos.isEmpty()) << s(textos.join('\n'));
            EXPECT_EQ(nfe::validaxml(guardado, esquemas(), QStringLiteral("procNFe_v4.00.xsd")),
                      QStringList());
            EXPECT_EQ(nfe::textoxml(nfe::elementoxml(guardado, "infProt"), "nProt"),
                      campo(numven, "nprotocolo"));
        }
    }
}
