// The idle screen between two sales.
#include "apoiodialogos.h"
#include "core/entrada.h"
#include "core/paths.h"
#include "core/widgets/speedbutton.h"
#include "testsupport/senhavalida.h"
#include "testsupport/teclasnotempo.h"
#include "updv2.h"

#include <QLineEdit>
#include <stdexcept>
#include <vector>

namespace {

class Pdv2 : public DialogosVenda
{
protected:
    std::unique_ptr<Tfpdv2> abre(Money total = {})
    {
        auto f = std::make_unique<Tfpdv2>();
        fpdv2 = f.get();
        f->totalapagar = total;
        f->imprimec = [this](const QString &origem) { impressoes << origem; };
        f->abregaveta = [this] {
            ++gavetas;
            if (gavetaquebrada) throw std::runtime_error("porta fechada");
        };
        ativa(*f);
        return f;
    }
    static void tecla(Tfpdv2 &f, Qt::Key k) { QTest::keyClick(f.tcodigo, k); }
    QString arquivo() const { return inst.arquivo("pdv2.tmp"); }
    QByteArray conteudo() const
    {
        QFile f(arquivo());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QStringList impressoes;
    int gavetas = 0;
    bool gavetaquebrada = false;
};

// The key that finished the sale went down on another window and comes up here: it is
// dropped, whichever it was, and the code typed or scanned next (a scanner sends its digits and
// Enter at once) goes to the next sale.
TEST_F(Pdv2, OnlyTheKeyThatFinishedTheSaleIsDroppedAndACodeStartsTheNextSale)
{
    const struct
    {
        const char *caso;
        std::vector<Qt::Key> soltas; // releases of keys that went down elsewhere
    } casos[] = {
        {"the payment's Enter", {Qt::Key_Return}},
        {"the emission form's 4", {Qt::Key_4}},
        {"the emission form's Esc", {Qt::Key_Escape}},
        {"a key that came up before the screen", {}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        QFile::remove(arquivo());
        auto f = abre();
        EXPECT_TRUE(f->tcodigo->hasFocus());
        for (Qt::Key k : c.soltas)
            QTest::keyRelease(f->tcodigo, k);
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->acompanha, "");
        EXPECT_FALSE(QFile::exists(arquivo()));

        QTest::keyClicks(f->tcodigo, "7891000100103");
        tecla(*f, Qt::Key_Enter);
        EXPECT_FALSE(f->isVisible());
        EXPECT_EQ(fpdv2, nullptr);
        EXPECT_EQ(conteudo(), "7891000100103\r\n");
        EXPECT_EQ(f->codigopdv2, "7891000100103");
        EXPECT_EQ(f->acompanha, "");
    }
    EXPECT_TRUE(roteiro.mensagens().empty());

    // A shorter code later replaces the file's line.
    auto g = abre();
    QTest::keyClicks(g->tcodigo, "12");
    tecla(*g, Qt::Key_Return);
    EXPECT_EQ(conteudo(), "12\r\n");
}

TEST_F(Pdv2, EnterOnAnEmptyCodeClosesWithoutTheFile)
{
    for (const char *codigo : {"", "   "}) {
        auto f = abre();
        QTest::keyClicks(f->tcodigo, codigo);
        tecla(*f, Qt::Key_Return);
        EXPECT_FALSE(f->isVisible());
        EXPECT_FALSE(QFile::exists(arquivo()));
        EXPECT_EQ(f->codigopdv2, "");
        EXPECT_EQ(f->acompanha, "");
    }
}

// The note's form left by the first digit of a code scanned at it: the rest of the code comes
// here at once, and is no code for the next sale, its Enter included. Keys that come after a
// pause are the operator's: a code typed ahead with its Enter at once is one, and so is a code
// scanned here after the dropped rest.
TEST_F(Pdv2, TheRestOfACodeBegunOnAnotherWindowIsNoCodeForTheNextSale)
{
    vigiaentrada();
    const struct
    {
        const char *caso;
        quint32 pausa; // between the form's key and the rest
        QString codigo; // what the idle screen hands over
    } casos[] = {
        {"the rest of a scanner's code", 8, QString()},
        {"a code typed ahead after the form's key", 400, QStringLiteral("7890000010016")},
    };
    quint32 tempo = 90000;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        QFile::remove(arquivo());
        QWidget formulario;
        auto f = abre();
        teclanotempo(&formulario, Qt::Key_4, tempo);
        leituranotempo(f->tcodigo, QStringLiteral("7890000010016"), tempo + c.pausa);
        EXPECT_EQ(f->isVisible(), c.codigo.isEmpty());
        EXPECT_EQ(f->codigopdv2, c.codigo);
        if (c.codigo.isEmpty()) {
            EXPECT_EQ(f->tcodigo->text(), "");
            EXPECT_FALSE(QFile::exists(arquivo()));
            leituranotempo(f->tcodigo, QStringLiteral("7890000010047"), tempo + 2000);
            EXPECT_FALSE(f->isVisible());
            EXPECT_EQ(f->codigopdv2, "7890000010047");
        }
        tempo += 10000;
    }
}

// What the operator types here is kept whole, however long the pauses between the keys.
TEST_F(Pdv2, APersonsCodeIsKeptWholeAtAnyPace)
{
    vigiaentrada();
    quint32 tempo = 190000;
    for (const quint32 pausa : {100u, 400u, 900u}) {
        SCOPED_TRACE(pausa);
        auto f = abre();
        teclanotempo(f->tcodigo, Qt::Key_2, tempo);
        teclanotempo(f->tcodigo, Qt::Key_3, tempo + pausa);
        teclanotempo(f->tcodigo, Qt::Key_Return, tempo + pausa + 300);
        EXPECT_FALSE(f->isVisible());
        EXPECT_EQ(f->codigopdv2, "23");
        EXPECT_EQ(conteudo(), "23\r\n");
        tempo += 10000;
    }
}

TEST_F(Pdv2, EscAsksToLeaveSelling)
{
    auto f = abre();
    tecla(*f, Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->acompanha, "SAIUPDV2");
    EXPECT_FALSE(QFile::exists(arquivo()));
    // The window's own close is no way out.
    auto g = abre();
    g->close();
    EXPECT_TRUE(g->isVisible());
}

// F9 opens the drawer, with the manager's password when the setting asks for one, and each
// opening leaves its audit line as the sale screen's F9 does: the manager who authorised it, or
// the user at the till where nobody was asked.
TEST_F(Pdv2, F9OpensTheDrawerWithTheManagerWhenTheSettingAsks)
{
    geral->usua = QStringLiteral("G");
    const auto auditadas = [] {
        Dataset d(&geral->conexao);
        d.open(QStringLiteral("select historico from auditoria where historico like "
                              "'%ABRIU GAVETA%' order by codigo"));
        QStringList l;
        for (d.first(); !d.eof(); d.next())
            l << d.field(0).asString().section(QStringLiteral("ABRIU GAVETA - "), 1);
        return l;
    };
    auto f = abre();
    tecla(*f, Qt::Key_F9);
    EXPECT_EQ(gavetas, 1);
    EXPECT_EQ(autorizacoes, 0);

    parametro("PARAM2", "PARAM176", "TRUE");
    using senhavalida::Resposta;
    for (const Resposta r : {Resposta::Esc, Resposta::FechadaPeloPrograma, Resposta::Errada}) {
        definerespostamodal([r](QDialog &d) { return senhavalida::responde(d, r, 3); });
        tecla(*f, Qt::Key_F9);
        EXPECT_EQ(gavetas, 1) << senhavalida::nome(r);
    }
    autoriza(1); // ANA is no manager
    tecla(*f, Qt::Key_F9);
    EXPECT_EQ(gavetas, 1);
    autoriza(3);
    gavetaquebrada = true; // the drawer's own failure is not the idle screen's
    tecla(*f, Qt::Key_F9);
    EXPECT_EQ(gavetas, 2);
    EXPECT_EQ(autorizacoes, 2);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(auditadas(), QStringList({"autorizado por: G", "autorizado por: CAIO"}));
}

TEST_F(Pdv2, F10PrintsTheReceiptAgain)
{
    auto f = abre(Money(50));
    tecla(*f, Qt::Key_F10);
    tecla(*f, Qt::Key_F10);
    EXPECT_EQ(impressoes, QStringList({"NORMAL", "NORMAL"}));
    EXPECT_TRUE(f->isVisible());
}

TEST_F(Pdv2, TheItemsArePrintedOnAskAfterASaleWithATotal)
{
    struct Caso
    {
        QString param129;
        Money total;
        bool linha, pergunta, resposta;
    };
    for (const Caso &c :
         {Caso{"TRUE", Money(10), true, true, true}, Caso{"true", Money(10), true, true, false},
          Caso{"TRUE", Money(), true, false, false}, Caso{"", Money(10), true, false, false},
          Caso{"TRUE", Money(10), false, false, false}}) {
        parametro("PARAM2", "PARAM129", c.param129);
        if (!c.linha) geral->clientparam2.close();
        impressoes.clear();
        const size_t antes = roteiro.mensagens().size();
        if (c.pergunta) roteiro.responde(c.resposta);
        auto f = abre(c.total);
        EXPECT_EQ(roteiro.mensagens().size() - antes, c.pergunta ? 1u : 0u)
            << c.param129.toStdString();
        if (c.pergunta) {
            EXPECT_EQ(roteiro.textos().back(), "Deseja Imprimir ítens ?");
        }
        EXPECT_EQ(impressoes.size(), c.resposta ? 1 : 0);
        EXPECT_TRUE(f->tcodigo->hasFocus());
    }
}

} // namespace
