// The one rule that tells a scanner's code from a person's keys, and the windows that answer to
// single keys by it. The keys carry the X server's time as a scanner's or a person's would.
#include "entrada.h"
#include "testsupport/instalacao.h"
#include "testsupport/teclasnotempo.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A window that answers to single keys, noting what reached it.
class JanelaDeTeclas : public QWidget
{
public:
    QStringList notas;
    TeclasDoOperador teclas{*this,
                            [this](const TeclasDoOperador::Tecla &t) {
                                notas << QKeySequence(t.tecla).toString() + (t.durante ? "*" : "");
                                return true;
                            },
                            [this](const QString &codigo) { notas << "código " + codigo; }};

protected:
    void keyPressEvent(QKeyEvent *e) override { teclas.desce(*e); }
};

// The keys each with its time (ms after the first): "7", "Return"...
struct Tecla
{
    Qt::Key tecla;
    quint32 depois;
};

} // namespace

// The gap the machine's table gives (for a slower scanner) is the one rule's; out of its bounds
// it is brought to them, and a table without it keeps 35 ms.
TEST(Rajada, TheLongestGapOfACodeIsTheMachinesSetting)
{
    vigiaentrada();
    const struct
    {
        const char *portas; // the LEITOR section, or nothing
        int intervalo;
    } casos[] = {{nullptr, 35},
                 {"IntervaloTeclas=60", 60},
                 {"IntervaloTeclas=5", 10},
                 {"IntervaloTeclas=200", 80},
                 {"IntervaloTeclas=muito", 35}};
    quint32 tempo = 10000;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.portas ? c.portas : "no setting");
        InstalacaoTeste inst;
        if (c.portas) inst.escreve("portas.ini", QString("[LEITOR]\r\n") + c.portas + "\r\n");
        EXPECT_EQ(intervalorajada(), c.intervalo);
        // keys 50 ms apart are a code's only where the gap allows them; an Enter 5 ms after a
        // digit always is
        QWidget janela;
        std::vector<bool> rajadas;
        struct Espia : QObject
        {
            std::vector<bool> &r;
            explicit Espia(std::vector<bool> &r)
                : r(r)
            {}
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::KeyPress) r.push_back(tecladerajada());
                return false;
            }
        } espia(rajadas);
        janela.installEventFilter(&espia);
        teclanotempo(&janela, Qt::Key_7, tempo);
        teclanotempo(&janela, Qt::Key_8, tempo + 50);
        teclanotempo(&janela, Qt::Key_Return, tempo + 55);
        EXPECT_EQ(rajadas, (std::vector<bool>{false, c.intervalo > 50, true}));
        tempo += 10000;
    }
}

// A code's keys reach nothing of the window, which is told the code; a person's keys reach it
// in the order typed, a digit once it is known that no code follows it, at any pace.
TEST(TeclasDoOperador, ACodeAnswersNothingAndThePersonsKeysActInOrder)
{
    vigiaentrada();
    InstalacaoTeste inst;
    const auto codigo = [](const QString &digitos, quint32 inicio = 0) {
        std::vector<Tecla> t;
        for (const QChar c : digitos)
            t.push_back({Qt::Key(c.unicode()), inicio + quint32(t.size()) * 4});
        t.push_back({Qt::Key_Return, t.back().depois + 4});
        return t;
    };
    const auto junta = [](std::vector<Tecla> a, const std::vector<Tecla> &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const struct
    {
        const char *caso;
        std::vector<Tecla> teclas;
        QStringList notas;
    } casos[] = {
        {"a scanned code", codigo("7890000010047"), {"código 7890000010047"}},
        {"a code of the window's own digits", codigo("21"), {"código 21"}},
        {"a person's keys a second apart",
         {{Qt::Key_2, 0}, {Qt::Key_3, 1000}, {Qt::Key_Return, 1900}},
         {"2", "3", "Return"}},
        // typed while the digit before it waited: handed over behind it
        {"a person's quick Enter", {{Qt::Key_2, 0}, {Qt::Key_Return, 60}}, {"2", "Return*"}},
        {"Enter alone", {{Qt::Key_Return, 0}}, {"Return"}},
        {"a code after a person's digit",
         junta({{Qt::Key_4, 0}}, codigo("7890000010016", 150)),
         {"4", "código 7890000010016"}},
        {"a code with no Enter", {{Qt::Key_7, 0}, {Qt::Key_8, 5}, {Qt::Key_9, 10}}, {"código 789"}},
    };
    quint32 tempo = 200000;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        JanelaDeTeclas janela;
        janela.show();
        for (size_t i = 0; i < c.teclas.size(); ++i) {
            teclanotempo(&janela, c.teclas[i].tecla, tempo + c.teclas[i].depois);
            // the next key comes after the window stopped waiting for one, as in real time
            if (i + 1 < c.teclas.size() &&
                c.teclas[i + 1].depois - c.teclas[i].depois > quint32(esperarajada()))
                ASSERT_TRUE(QTest::qWaitFor([] { return estadoteclas().esperando == 0; }));
        }
        // the program is done with the keys once none waits to be told
        ASSERT_TRUE(QTest::qWaitFor([] { return estadoteclas().esperando == 0; }));
        EXPECT_EQ(janela.notas, c.notas);
        tempo += 10000;
    }
    // keys without the server's time (the program's own) act at once
    JanelaDeTeclas janela;
    janela.show();
    QTest::keyClick(&janela, Qt::Key_2);
    EXPECT_EQ(janela.notas, QStringList{"2"});
}
