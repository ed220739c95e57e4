/*
 * Checks the scale against a pseudo-terminal, with the test playing the scale on the master side.
 * le runs one reading from request to signal and times it; the time tells a reading closed by a
 * frame from one that ran into the 2000 ms limit. The second test covers activation errors, the
 * size of the model list and the readable form of raw bytes.
 */
#include "balancaserial.h"
#include "testsupport/pseudoterminal.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct Leitura
{
    int gramas;
    QByteArray resposta;
    qint64 ms;
};

// One reading on a scale whose master side plays `fala` (each piece after `intervaloMs`).
Leitura le(PseudoTerminal &pt, BalancaSerial &b, const QList<QByteArray> &fala, int intervaloMs = 0)
{
    QSignalSpy spy(&b, &BalancaSerial::lePeso);
    QElapsedTimer t;
    t.start();
    b.LePeso(2000);
    EXPECT_EQ(pt.le(1), QByteArray("\x05"));
    for (const QByteArray &pedaco : fala) {
        // The wait comes before the write, so the last piece goes out right before spy.wait, which
        // counts only signals that arrive while it is waiting.
        if (intervaloMs) QTest::qWait(intervaloMs);
        pt.escreve(pedaco);
    }
    EXPECT_TRUE(spy.wait(3000));
    return {spy.at(0).at(0).toInt(), spy.at(0).at(1).toByteArray(), t.elapsed()};
}

TEST(BalancaSerial, ReadsEveryAnswerOfTheCommonProtocol)
{
    PseudoTerminal pt;
    BalancaSerial b;
    b.Modelo = 1;
    b.Device.Porta = "COM1";
    b.localiza = [&](const QString &porta) { return porta == "COM1" ? pt.escravo() : QString(); };
    b.Ativar();
    ASSERT_TRUE(b.Ativo());

    struct Caso
    {
        QList<QByteArray> fala;
        int esperado;
    };
    // STX has a literal of its own because a hex escape takes in every hex digit after it: written
    // together, the digits of the weight would become part of the escape.
    const Caso casos[] = {
        {{"\x02"
          "01500\x03"},
         1500},
        {{"\x02"
          "IIIII\x03"},
         BalancaSerial::Instavel},
        {{"\x02"
          "NNNNN\x03"},
         BalancaSerial::Negativo},
        {{"\x02"
          "SSSSS\x03"},
         BalancaSerial::Sobrepeso},
        {{"\x02"
          "015",
          "00\x03"},
         1500}, // a frame cut in two
        {{"lixo\x03\x02"
          "00250\x03"},
         250}, // noise before a good frame
    };
    for (const Caso &c : casos) {
        const Leitura l = le(pt, b, c.fala, 50);
        EXPECT_EQ(l.gramas, c.esperado) << c.fala.join().toStdString();
        EXPECT_EQ(b.UltimoPesoLido(), c.esperado);
        // Well below the 2000 ms limit, which shows that the frame ended the reading and not the
        // timer.
        EXPECT_LT(l.ms, 1500);
    }
    EXPECT_EQ(respostalegivel(le(pt, b,
                                 {"\x02"
                                  "01500\x03"})
                                  .resposta),
              "#2 0 1 5 0 0 #3 ");

    // garbage, half a frame and silence all end at the time-out, with what came
    for (const QByteArray &fala : {QByteArray("\x02"
                                              "12a45\x03"),
                                   QByteArray("\x02"
                                              "015"),
                                   QByteArray()}) {
        const Leitura l = le(pt, b, fala.isEmpty() ? QList<QByteArray>{} : QList{fala});
        EXPECT_EQ(l.gramas, BalancaSerial::SemResposta);
        EXPECT_EQ(l.resposta, fala);
        // A coarse QTimer may fire up to 5% early, which is 100 ms here.
        EXPECT_GE(l.ms, 1900);
        EXPECT_LT(l.ms, 2600);
    }
    b.Desativar();
    EXPECT_FALSE(b.Ativo());
}

TEST(BalancaSerial, NoModelOrNoPortIsAnError)
{
    BalancaSerial b;
    b.Device.Porta = "/nao/existe";
    EXPECT_THROW(b.Ativar(), ErroDispositivo);
    b.Modelo = 1;
    // With a model set, the failure now comes from opening the path, taken as it stands because
    // localiza is not set.
    EXPECT_THROW(b.Ativar(), ErroDispositivo);
    EXPECT_FALSE(b.Ativo());
    EXPECT_EQ(BalancaSerial::modelos().size(), 40);
    // The last byte is a blank, printed as itself plus the separator; after the separator of
    // "#199" that makes three blanks in a row.
    EXPECT_EQ(respostalegivel(QByteArray("0\x02\"'`~\xC7 ")), "0 #2 #34 #39 #96 ~ #199   ");
}

} // namespace
