#pragma once

// What the emission tests share: the demo store emitting against the stand-in authority over
// HTTPS on loopback (its client certificate is the store's A1 file), a connectivity check that
// answers, and the readers of what came out (the stored file, the printed QR code).

#include "apoionfce.h"
#include "core/pausa.h"
#include "platform/nfe/sefaz.h"
#include "platform/nfe/validacao.h"
#include "testsupport/caminhosteste.h"
#include "testsupport/prazoteste.h"
#include "testsupport/sefazteste.h"
#include "testsupport/servidorhttp.h"
#include "ugeranfce.h"

#include "core/widgets/speedbutton.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

namespace apoioemissao {

using namespace apoionfce;

inline QString esquemas(const char *pacote = "PL_010_V1.30")
{
    return caminhosteste::esquemasfiscais() + "/" + pacote;
}

struct Emissora : Loja
{
    SefazTeste sefaz;
    ServidorHttp internet;

    Emissora()
        : Loja(comtrafego())
    {
        internet.responde(QStringLiteral("GET"), QStringLiteral("/"), 200, "ok", "text/plain");
        sefaz.instala(inst, internet);
        inst.escreve(QStringLiteral("portas.ini"),
                     QStringLiteral("[PORTAS]\r\nLPT1=c:\\duvela\\nfce.prn\r\n"));
        defineaceleracao(100);
        geral->modocontigencianfce = false;
        geral->notaaceita = false;
    }
    static InstalacaoTeste::Opcoes comtrafego()
    {
        InstalacaoTeste::Opcoes o;
        o.trafego = true;
        return o;
    }
    ~Emissora()
    {
        defineaceleracao(1);
        geral->modocontigencianfce = false;
        geral->notaaceita = false;
    }
    // The store in homologation, numbering from the test counter `contador` (in its own row: a
    // till without pdv.ini is its own server), its web-service list with both environments'
    // sections on the stand-in authority, which keeps each environment's numbers apart.
    void homologacao(int contador = 0)
    {
        inst.escreve(
            QStringLiteral("ACBrNFeServicos.ini"),
            QString::fromUtf8(sefaz.servicos(inst.arquivo(QStringLiteral("autoridade.pem")),
                                             QStringLiteral("SP"), 2, 20000) +
                              sefaz.servicos(inst.arquivo(QStringLiteral("autoridade.pem")),
                                             QStringLiteral("SP"), 1, 20000)));
        loja("nfetipoambiente=2, nnotatestenfce=" + N(contador));
    }
    // The sale of two items of 10,00 paid in cash.
    static int duasvendas() { return venda({{"1", {}}, {"2", {}}}, {{1, "20"}}); }
    // The receipt printer's commands.
    static void escpos()
    {
        sql(QStringLiteral("update param2 set impressaoxmlnfcesat='TRUE',impressoranfce='LPT1' "
                           "where codigo=1"));
        geral->clientparam2.open();
        sql(QStringLiteral("update or insert into param(codigo,usuario,modeloimpressoranfce) "
                           "values(1,'G','EPSON') matching(codigo)"));
        geral->clientparam.open(QStringLiteral("select * from param where codigo=1"));
    }
    QByteArray impresso() const
    {
        QFile f(inst.arquivo(QStringLiteral("nfce.prn")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

inline QString campo(int numven, const QString &coluna)
{
    return valor("select " + coluna + " from fec_nota where numero=" + N(numven)).trimmed();
}

inline QByteArray arquivo(const QString &nomewindows)
{
    QFile f(caminho(nomewindows));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The form of the sale, shown, with "1" pressed (or, when `espera` is set, started by its
// timer, which then has done what it was due to within that long).
inline void gera(Tfgeranfce &f, int numven, int espera = 0)
{
    f.numven = numven;
    f.show();
    if (espera > 0)
        QTRY_VERIFY_WITH_TIMEOUT(f.ocioso(), int(comfolga(espera)));
    else
        f.bgerarClick();
}

// Emissora's sale of two items issued as its close issues it, the form left after; its number.
inline int vendaemitida()
{
    const int numven = Emissora::duasvendas();
    Tfgeranfce f;
    gera(f, numven);
    f.bsairClick();
    return numven;
}

// The sale's note printed again by a form opened to print only: key 2 (complete) or 3
// (summary), shown on screen instead when `visualiza`.
inline void reimprime(int numven, int tecla = 2, bool visualiza = false)
{
    Tfgeranfce f;
    f.numven = numven;
    f.somenteimpressao = true;
    f.visualizadanfe = visualiza;
    f.show();
    QTest::keyClick(&f, tecla == 3 ? Qt::Key_3 : Qt::Key_2);
    f.bsairClick();
}

// The sale's note cancelled through the form: the justification's dialog taken as it comes,
// the question confirmed; `confere` sees the form before it is left.
inline void cancela(MensageiroRoteiro &roteiro,
                    int numven,
                    const std::function<void(Tfgeranfce &)> &confere = {})
{
    definerespostamodal([](QDialog &d) {
        EXPECT_EQ(d.objectName(), "fjustificativa");
        return int(QDialog::Accepted);
    });
    roteiro.responde(true);
    Tfgeranfce f;
    f.fazercancelamento = true;
    gera(f, numven);
    definerespostamodal({});
    if (confere) confere(f);
    f.bsairClick();
}

// Watches the wait window of a call to the authority while it runs: keeps each text that
// starts with `texto` + "... " once, and presses Esc on `janela` once the seconds moved on, as
// an operator tired of waiting would.
class EsperaVista
{
public:
    EsperaVista(const MensageiroRoteiro &roteiro, QWidget *janela, const QString &texto)
    {
        m_olha.setInterval(5);
        QObject::connect(&m_olha, &QTimer::timeout, [this, &roteiro, janela, texto] {
            for (const QString &t : roteiro.aguardes())
                if (t.startsWith(texto + "... ") && !vistos.contains(t)) vistos << t;
            if (vistos.size() >= 2 && !esc) {
                esc = true;
                QTest::keyClick(janela, Qt::Key_Escape);
            }
        });
        m_olha.start();
    }
    QStringList vistos;
    bool esc = false;

private:
    QTimer m_olha;
};

// The element of a request body the authority received (enviNFe, envEvento), for the schema.
inline QByteArray pedido(const QByteArray &corpo, const QByteArray &elemento)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + nfe::elementoxml(corpo, elemento);
}

} // namespace apoioemissao
