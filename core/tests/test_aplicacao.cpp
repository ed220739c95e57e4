#include "aplicacao.h"
#include "entrada.h"
#include "erros.h"
#include "testsupport/instalacao.h"
#include "testsupport/roteiro.h"

#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A form whose buttons fail as a handler can: with a database error, with a thrown value that
// is no exception class; and one that works.
struct FormularioQueFalha : QDialog
{
    QPushButton *falhabanco = new QPushButton("banco", this);
    QPushButton *falhaoutra = new QPushButton("outra", this);
    QPushButton *funciona = new QPushButton("funciona", this);
    int funcionou = 0;

    FormularioQueFalha()
    {
        auto *l = new QVBoxLayout(this);
        for (QPushButton *b : {falhabanco, falhaoutra, funciona})
            l->addWidget(b);
        // it blocks the operator's input first, as the close of a sale does, and never frees it
        connect(falhabanco, &QPushButton::clicked, this, [] {
            bloqueiajanelas(true);
            throw ErroBanco(QStringLiteral("Table unknown FEC_ENTRADAS"));
        });
        connect(falhaoutra, &QPushButton::clicked, this, [] { throw 42; });
        connect(funciona, &QPushButton::clicked, this, [this] { ++funcionou; });
    }
};

QString logdeerros(const InstalacaoTeste &inst)
{
    QFile f(inst.arquivo("logerros.txt"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// An exception that escapes a form's handler ends in the error log and in one error box with
// its class and text, shown once the loop is back; the form and the event loop go on, and the
// operator's input, blocked by the handler that failed, is free again.
TEST(Aplicacao, AnExceptionThatEscapesAHandlerIsLoggedAndShownAndTheLoopGoesOn)
{
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    ASSERT_NE(dynamic_cast<Aplicacao *>(qApp), nullptr);
    FormularioQueFalha f;
    f.show();

    QTest::mouseClick(f.falhabanco, Qt::LeftButton);
    // nothing is shown from inside the event that failed
    EXPECT_TRUE(roteiro.textos().empty());
    EXPECT_TRUE(janelasbloqueadas());
    EXPECT_TRUE(logdeerros(inst).contains("Motivo: ErroBanco: Table unknown FEC_ENTRADAS"));
    QCoreApplication::processEvents();
    EXPECT_EQ(roteiro.textos(), std::vector<QString>{"ErroBanco: Table unknown FEC_ENTRADAS"});
    EXPECT_EQ(roteiro.mensagens().back().tipo, "ERRO");
    EXPECT_FALSE(janelasbloqueadas());

    // the form still answers, and a timer still fires
    bool disparou = false;
    QTimer::singleShot(0, [&] { disparou = true; });
    QTest::mouseClick(f.funciona, Qt::LeftButton);
    EXPECT_EQ(f.funcionou, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return disparou; }, 5000));
    EXPECT_TRUE(f.isVisible());

    // Two failures before the loop is back: both logged, one box. A thrown value that is no
    // exception class is named by its type.
    QTest::mouseClick(f.falhaoutra, Qt::LeftButton);
    QTest::mouseClick(f.falhabanco, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(roteiro.textos(),
              (std::vector<QString>{"ErroBanco: Table unknown FEC_ENTRADAS", "int"}));
    EXPECT_EQ(logdeerros(inst).count("Motivo: ErroBanco: Table unknown FEC_ENTRADAS"), 2);
    EXPECT_TRUE(logdeerros(inst).contains("Motivo: int"));
    // and the next one is shown again
    QTest::mouseClick(f.falhabanco, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(roteiro.textos().size(), 3u);
}
