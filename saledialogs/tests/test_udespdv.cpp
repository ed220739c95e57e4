// The discount on one item.
#include "apoiodialogos.h"
#include "core/entrada.h"
#include "core/widgets/evnumedit.h"
#include "core/widgets/speedbutton.h"
#include "testsupport/teclasnotempo.h"
#include "udespdv.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

Money m(const char *texto)
{
    return Money::fromText(QString::fromLatin1(texto));
}

class Despdv : public DialogosVenda
{
protected:
    std::unique_ptr<Tfdespdv> abre(Money preco, Money maximo = {})
    {
        auto f = std::make_unique<Tfdespdv>();
        fdespdv = f.get();
        f->precopdv = preco;
        f->descontomaximopdv = maximo;
        f->item = {true, QStringLiteral("  ARROZ TIPO 1 5KG "), QStringLiteral("789100"), preco};
        ativa(*f);
        // The focus comes to the percentage once the window is up.
        EXPECT_TRUE(QTest::qWaitFor([&] { return f->tdesconto->hasFocus(); }, 2000));
        return f;
    }
    static void digita(Tfdespdv &f, const QString &texto)
    {
        f.tdesconto->selectAll();
        QTest::keyClicks(f.tdesconto, texto);
    }
};

TEST_F(Despdv, ThePriceFollowsThePercentageAndZeroGivesItBack)
{
    auto f = abre(m("19,99"), Money(5));
    EXPECT_EQ(f->Memo1->toPlainText(), "ARROZ TIPO 1 5KG\nCOD: 789100\nPREÇO: 19,99");
    EXPECT_EQ(f->labeldesconto->text(), "Desconto Máximo: 5,00 %");
    EXPECT_TRUE(f->labelcalculo->isHidden());

    digita(*f, "5");
    EXPECT_EQ(f->labelcalculo->text(), "Desconto de: 1,00 = 18,99");
    EXPECT_EQ(f->precofinal, m("18,9905"));
    digita(*f, "0");
    EXPECT_EQ(f->labelcalculo->text(), "Sem Desconto: 19,99");
    QTest::keyClick(f->tdesconto, Qt::Key_Return);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->precofinal, m("19,99"));
    EXPECT_EQ(fdespdv, nullptr);
    EXPECT_TRUE(roteiro.mensagens().empty());
}

TEST_F(Despdv, ZeroConfirmedAtOnceLeavesThePriceAlone)
{
    auto f = abre(m("8,50"));
    EXPECT_TRUE(f->labeldesconto->isHidden());
    QTest::keyClick(f->tdesconto, Qt::Key_Return);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->precofinal, Money()); // the sale screen keeps its price
}

TEST_F(Despdv, AboveTheMaximumWarnsAndTheOperatorsNextEnterCounts)
{
    auto f = abre(Money(100), m("7,5"));
    digita(*f, "8");
    QTest::keyClick(f->tdesconto, Qt::Key_Return);
    EXPECT_EQ(roteiro.textos(), std::vector<QString>{"Desconto máximo deve ser de: 7,5%"});
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->tdesconto->selectedText(), f->tdesconto->text());

    // The Enter that answered the warning went down and up in its box, never here: the
    // operator's next Enter is one more confirmation, and warns again.
    QTest::keyClick(f->tdesconto, Qt::Key_Return);
    EXPECT_EQ(roteiro.textos().size(), 2u);
    EXPECT_TRUE(f->isVisible());

    // An Enter coming up here that went down elsewhere confirms nothing.
    QTest::keyRelease(f->tdesconto, Qt::Key_Return);
    EXPECT_EQ(roteiro.textos().size(), 2u);
    EXPECT_TRUE(f->isVisible());

    // Esc is no way out.
    QTest::keyClick(f->tdesconto, Qt::Key_Escape);
    f->close();
    EXPECT_TRUE(f->isVisible());

    digita(*f, "7,5");
    QTest::keyClick(f->tdesconto, Qt::Key_Return);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->precofinal, m("92,5"));
}

TEST_F(Despdv, BeforeTheProductThePercentageIsKeptForTheNextItem)
{
    geral->antesproduto = true;
    auto f = std::make_unique<Tfdespdv>();
    f->precopdv = m("3,20");
    ativa(*f);
    EXPECT_EQ(f->Memo1->toPlainText(),
              "Digite o percentual do desconto que será aplicado ao produto");
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->tdesconto->hasFocus(); }, 2000));
    QTest::keyClicks(f->tdesconto, "12,5");
    f->bconfirma->click();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->percentualdesconto, m("12,5"));
    EXPECT_EQ(f->precofinal, m("2,80"));
}

// A code scanned into the percentage is no discount: its first digits would stand as one
// ("78" of 7890...), and its Enter would confirm them for the next item. It is refused and
// told, and the Enter that closes the message confirms nothing; the operator's own percentage
// is then taken.
TEST_F(Despdv, ACodeScannedIntoThePercentageIsRefusedAndConfirmsNothing)
{
    vigiaentrada();
    geral->antesproduto = true;
    auto f = std::make_unique<Tfdespdv>();
    f->precopdv = m("18,90");
    ativa(*f);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->tdesconto->hasFocus(); }, 2000));
    leituranotempo(f->tdesconto, QStringLiteral("7890000010047"), 600000, 4);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->tdesconto->text(), "");
    ASSERT_EQ(roteiro.textos().size(), 1u);
    EXPECT_TRUE(roteiro.textos()[0].startsWith("Valor não aceito"))
        << roteiro.textos()[0].toStdString();
    // the Enter that answered the message comes up in the percentage
    QKeyEvent solta(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(f->tdesconto, &solta);
    EXPECT_TRUE(f->isVisible());
    quint32 tempo = 610000;
    for (const Qt::Key k : {Qt::Key_1, Qt::Key_0, Qt::Key_Return}) {
        teclanotempo(f->tdesconto, k, tempo);
        tempo += 400;
    }
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->percentualdesconto, Money(10));
}

// The keys that come as the dialog shows, before anything could be seen (typed ahead by the
// operator, or a code scanned then), are the percentage's: a person's are kept whole and
// confirm, a scanner's code is refused as anywhere else in the percentage. What is left of the
// key that opened the dialog comes there too, and neither types nor confirms anything.
TEST_F(Despdv, KeysThatComeAsTheDialogShowsAreThePercentages)
{
    vigiaentrada();
    geral->antesproduto = true;
    enum class Abriu { Nada, CtrlFSegurado, Enter };
    struct Caso
    {
        const char *nome;
        Abriu abriu;
        QString teclas;
        quint32 passo; // ms between the keys, Enter after the last
        bool fecha;
    };
    const Caso casos[] = {
        {"a person's 10", Abriu::Nada, QStringLiteral("10"), 400, true},
        {"a scanner's code", Abriu::Nada, QStringLiteral("7890000010047"), 4, false},
        {"Ctrl F held, then a person's 10", Abriu::CtrlFSegurado, QStringLiteral("10"), 400, true},
        {"the Enter of a code or a password, then a person's 10", Abriu::Enter,
         QStringLiteral("10"), 400, true},
    };
    quint32 tempo = 700000;
    // A key as the X server hands it to the widget with the focus now.
    const auto chega = [&](QEvent::Type tipo, Qt::Key k, Qt::KeyboardModifiers mod,
                           const QString &texto, bool repete) {
        QKeyEvent e(tipo, k, mod, texto, repete);
        e.setTimestamp(tempo);
        QSpontaneKeyEvent::setSpontaneous(&e);
        qApp->notify(QApplication::focusWidget(), &e);
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const size_t antes = roteiro.textos().size();
        auto f = std::make_unique<Tfdespdv>();
        f->precopdv = m("18,90");
        ativa(*f);
        const QString ctrlf(QChar(0x06));
        switch (c.abriu) {
        case Abriu::Nada:
            break;
        case Abriu::CtrlFSegurado:
            for (int i = 0; i < 3; ++i) {
                chega(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier, ctrlf, true);
                chega(QEvent::KeyRelease, Qt::Key_F, Qt::ControlModifier, ctrlf, true);
                tempo += 33;
            }
            chega(QEvent::KeyRelease, Qt::Key_F, Qt::ControlModifier, ctrlf, false);
            chega(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier, {}, false);
            break;
        case Abriu::Enter:
            chega(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), false);
            break;
        }
        tempo += 300;
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->tdesconto->text(), "");
        EXPECT_EQ(roteiro.textos().size(), antes);
        for (const QChar ch : c.teclas) {
            teclanotempo(QApplication::focusWidget(), Qt::Key(ch.unicode()), tempo);
            tempo += c.passo;
        }
        teclanotempo(QApplication::focusWidget(), Qt::Key_Return, tempo);
        tempo += 5000;
        EXPECT_EQ(f->isVisible(), !c.fecha);
        if (c.fecha) {
            EXPECT_EQ(roteiro.textos().size(), antes);
            EXPECT_EQ(f->percentualdesconto, Money(10));
        } else {
            EXPECT_EQ(f->tdesconto->text(), "");
            ASSERT_EQ(roteiro.textos().size(), antes + 1);
            EXPECT_TRUE(roteiro.textos().back().startsWith("Valor não aceito"))
                << roteiro.textos().back().toStdString();
            EXPECT_EQ(f->percentualdesconto, Money());
        }
    }
}

TEST_F(Despdv, NoWholePriceOrMoreIsTaken)
{
    // Without a maximum for the product, 100 % would give the item away at its full price
    // (a price of 0 reads as no discount) and more would make it negative.
    auto f = abre(Money(10));
    digita(*f, "100");
    EXPECT_EQ(f->tdesconto->text(), "10");
    digita(*f, "99,99");
    EXPECT_EQ(f->tdesconto->value(), m("99,99"));
    EXPECT_EQ(f->precofinal, m("0,001"));
}

} // namespace
