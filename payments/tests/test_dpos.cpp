// The dedicated TEF driver: the binding by name against a driver library built for the tests,
// and the administration form's reprint, cancellation and receipts.
#include "apoiotef.h"
#include "core/modal.h"
#include "core/u_valida.h"
#include "dpos.h"
#include "uuntefd.h"

#include "testsupport/prazoteste.h"
#include "testsupport/senhavalida.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QThread>
#include <array>

using namespace apoiotef;

namespace {

// A credit transaction of the driver, confirmed: its control number.
void vendido(const char *controle)
{
    ASSERT_TRUE(carregadpos());
    std::array<char, 1025> valor{}, cupom{}, numero{}, vazio{};
    std::strcpy(valor.data(), "1000");
    std::strcpy(numero.data(), "0");
    ASSERT_EQ(
        cartaocreditocompletadpos(valor, cupom, numero, vazio, vazio, vazio, vazio, vazio, vazio),
        0);
    ASSERT_STREQ(numero.data(), controle);
    ASSERT_EQ(confirmacartaocreditodpos(numero), 0);
    finalizatransacaodpos();
    descarregadpos();
}

// The supervisor's validation answered with the password of a seller of that title, or, with
// no title, a manager's prompt left with Esc.
void supervisor(const QString &titulo)
{
    EXPECT_TRUE(gravabanco("update or insert into vendedor(codigo,nome,titulo,senha) "
                           "values(9,'SUPERVISOR'," +
                           QStringLiteral("'%1','9') matching (codigo)")
                               .arg(titulo.isEmpty() ? QStringLiteral("GERENTE") : titulo)));
    definerespostamodal([titulo](QDialog &d) {
        return titulo.isEmpty() ? senhavalida::esc(d) : senhavalida::certa(d, 9);
    });
}

} // namespace

TEST(Dpos, WithoutTheLibraryEveryCallGivesItsFixedResult)
{
    Loja loja;
    EXPECT_FALSE(carregadpos());
    char buffer[8] = "000123";
    for (int r : {confirmacartaocreditodpos(buffer), confirmacartaodebitodpos(buffer),
                  confirmacartaovoucherdpos(buffer), confirmacartaodpos(buffer),
                  cancelamentopagamentodpos(buffer), resumovendasdpos(buffer),
                  reimpressaocupomdpos(), finalizatransacaodpos()})
        EXPECT_EQ(r, 11);
    EXPECT_EQ(cartaovouchercompletadpos(buffer, buffer, buffer, buffer), 0);
    inicializadpos(1);
}

TEST(Dpos, TheLibraryIsBoundByNameAndALibraryWithoutConfirmaCartaoRefusesTheConfirmation)
{
    for (bool semconfirma : {false, true}) {
        SCOPED_TRACE(semconfirma);
        Loja loja;
        DriverTeste driver(loja.inst.pasta(),
                           semconfirma ? DriverTeste::SemConfirma : DriverTeste::Completo);
        driver.roteiro({"CREDITO aprova controle=000321"});
        vendido("000321");
        EXPECT_EQ(driver.razao(), QStringList{"000321 CREDITO CONFIRMADA"});
        ASSERT_TRUE(carregadpos());
        char numero[1024] = "000321";
        ASSERT_EQ(cancelamentopagamentodpos(numero), 0);
        EXPECT_EQ(confirmacartaodpos(numero), semconfirma ? 11 : 0);
        finalizatransacaodpos();
        descarregadpos();
        EXPECT_EQ(driver.estado("000321"), semconfirma ? "CONFIRMADA" : "CANCELADA");
    }
}

// A driver that holds a transaction (the customer at the pin pad) past its limit: the wait
// counts its seconds beside the screen and ends by the limit, nothing written back; nothing
// enters the driver, nor lets it go, while the call is still inside it; once it ends the set is
// ended as before, what it approved and nobody confirmed undone.
TEST(Dpos, ACallHeldPastItsLimitIsGivenUpAndNothingEntersTheDriverUntilItEnds)
{
    Loja loja(100);
    DriverTeste driver(loja.inst.pasta());
    driver.roteiro({"CREDITO trava controle=000555"});
    ASSERT_TRUE(carregadpos());
    std::array<char, 1025> valor{}, cupom{}, numero{}, vazio{};
    std::strcpy(valor.data(), "1000");
    std::strcpy(numero.data(), "0");
    EXPECT_EQ(
        cartaocreditocompletadpos(valor, cupom, numero, vazio, vazio, vazio, vazio, vazio, vazio),
        semrespostadpos);
    EXPECT_STREQ(numero.data(), "0");
    QStringList vistos;
    for (const QString &t : loja.roteiro.aguardes())
        if (t.startsWith(QStringLiteral("Aguardando o TEF dedicado... ")) && !vistos.contains(t))
            vistos << t;
    ASSERT_GE(vistos.size(), 3) << s(vistos.join(u'|'));
    EXPECT_EQ(s(vistos.front()), "Aguardando o TEF dedicado... 0 s");
    ASSERT_TRUE(dposocupado());
    EXPECT_EQ(confirmacartaocreditodpos(numero), semrespostadpos);
    EXPECT_EQ(finalizatransacaodpos(), semrespostadpos);
    descarregadpos();
    EXPECT_TRUE(dposcarregado());

    driver.libera();
    QElapsedTimer relogio;
    relogio.start();
    while (dposocupado() && relogio.elapsed() < comfolga(1000))
        QThread::msleep(10);
    ASSERT_FALSE(dposocupado());
    EXPECT_EQ(driver.razao(), QStringList{"000555 CREDITO APROVADA"});
    EXPECT_EQ(finalizatransacaodpos(), 0);
    EXPECT_EQ(driver.razao(), QStringList{"000555 CREDITO DESFEITA"});
    descarregadpos();
    EXPECT_FALSE(dposcarregado());
}

// A driver that fails inside a call by an exception has not said what it did: the call gives
// the result of one not known to be done, the exception goes no further, and the driver is
// free for the next call.
TEST(Dpos, ACallEndedByAnExceptionGivesNoAnswerAndLeavesTheDriverFree)
{
    Loja loja;
    DriverTeste driver(loja.inst.pasta());
    driver.roteiro({"CREDITO lanca", "CREDITO aprova controle=000556"});
    ASSERT_TRUE(carregadpos());
    std::array<char, 1025> valor{}, cupom{}, numero{}, vazio{};
    std::strcpy(valor.data(), "1000");
    std::strcpy(numero.data(), "0");
    int r = 0;
    EXPECT_NO_THROW(r = cartaocreditocompletadpos(valor, cupom, numero, vazio, vazio, vazio, vazio,
                                                  vazio, vazio));
    EXPECT_EQ(r, semrespostadpos);
    EXPECT_STREQ(numero.data(), "0");
    EXPECT_FALSE(dposocupado());
    EXPECT_EQ(
        cartaocreditocompletadpos(valor, cupom, numero, vazio, vazio, vazio, vazio, vazio, vazio),
        0);
    EXPECT_STREQ(numero.data(), "000556");
    EXPECT_EQ(confirmacartaocreditodpos(numero), 0);
    EXPECT_EQ(finalizatransacaodpos(), 0);
    EXPECT_EQ(driver.razao(), QStringList{"000556 CREDITO CONFIRMADA"});
    descarregadpos();
}

TEST(Dpos, AFieldTakesAtMostItsTextAndNeverMoreThanItsSize)
{
    std::array<char16_t, 6> campo;
    campo.fill(u'x');
    copiacampodpos(campo, QStringLiteral("AV"), 2);
    EXPECT_EQ(std::u16string(campo.begin(), campo.end()), u"AVxxxx");
    campo.fill(u'x');
    copiacampodpos(campo, QStringLiteral("A"), 5);
    EXPECT_EQ(std::u16string(campo.begin(), campo.end()), u"Axxxxx");
    copiacampodpos(campo, QStringLiteral("12345678"), 8);
    EXPECT_EQ(std::u16string(campo.begin(), campo.end()), u"123456");
}

TEST(Dpos, TheFormCancelsByTheLastSixDigitsPrintsTheReceiptAndConfirmsIt)
{
    struct Caso
    {
        const char *numero;
        bool semconfirma;
        int falhasimpressora;
        const char *estado;
        std::vector<QString> textos;
        const char *confirmacao = nullptr; // the driver's script for the cancellation's
    };
    const Caso casos[] = {
        {"123", false, 0, "CANCELADA", {}},
        {"12000123", false, 0, "CANCELADA", {}},
        {"123", true, 0, "CONFIRMADA", {"Transação não pode ser confirmada..."}},
        // the printer fails and the operator does not retry
        {"123",
         false,
         1,
         "CONFIRMADA",
         {"Impressora não responde. Tentar novamente ?",
          "Transação não pode ser confirmada porque o cupom não foi impresso corretamente"}},
        // the driver holds the confirmation past its limit: not confirmed
        {"123", false, 0, "CONFIRMADA", {"Transação não pode ser confirmada..."}, "CONFIRMA trava"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.numero) + (c.semconfirma ? " sem ConfirmaCartao" : "") +
                     (c.confirmacao ? c.confirmacao : ""));
        Loja loja(c.confirmacao ? 100 : 10);
        DriverTeste driver(loja.inst.pasta(),
                           c.semconfirma ? DriverTeste::SemConfirma : DriverTeste::Completo);
        driver.roteiro({"CREDITO aprova controle=000123"});
        vendido("000123");
        if (c.confirmacao) driver.roteiro({QString::fromLatin1(c.confirmacao)});
        loja.impressora.falhas = c.falhasimpressora;
        if (c.falhasimpressora) loja.roteiro.responde(false);
        supervisor(QStringLiteral("GERENTE"));
        Tfuntefd form;
        form.numero->setText(QString::fromLatin1(c.numero));
        form.BitBtn2Click();
        definerespostamodal({});
        EXPECT_EQ(driver.estado("000123"), c.estado);
        EXPECT_EQ(loja.roteiro.textos(), c.textos);
        EXPECT_TRUE(form.numero->text().isEmpty());
        if (!c.falhasimpressora) {
            ASSERT_EQ(loja.impressora.paginas.size(), 1);
            EXPECT_TRUE(loja.impressora.paginas[0].contains("CANCELAMENTO"));
        }
        if (c.confirmacao) {
            // the call given up on ends before the next case
            driver.libera();
            QElapsedTimer relogio;
            relogio.start();
            while (dposocupado() && relogio.elapsed() < comfolga(1000))
                QThread::msleep(10);
            ASSERT_FALSE(dposocupado());
        }
    }
}

TEST(Dpos, OnlyAManagerOrAnExecutiveReprintsOrCancels)
{
    for (const QString &titulo : {QString(), QStringLiteral("CAIXA")}) {
        SCOPED_TRACE(titulo.toStdString());
        Loja loja;
        DriverTeste driver(loja.inst.pasta());
        supervisor(titulo);
        Tfuntefd form;
        form.numero->setText(QStringLiteral("123"));
        form.BitBtn1Click();
        form.BitBtn2Click();
        definerespostamodal({});
        EXPECT_EQ(loja.roteiro.textos(), std::vector<QString>(2, operacaonaovalidada()));
        EXPECT_TRUE(loja.impressora.paginas.empty());
    }
}

TEST(Dpos, ATransactionsReceiptIsTheFirstSequenceFoundInEitherFolder)
{
    Loja loja;
    DriverTeste driver(loja.inst.pasta());
    EXPECT_TRUE(comprovantedpos(QStringLiteral("000123")).isEmpty());
    driver.comprovante(QStringLiteral("CUPONS/000123.002"), {QStringLiteral("X")});
    EXPECT_EQ(s(comprovantedpos(QStringLiteral("000123"))), "C:\\DPOS8\\CUPONS\\000123.002");
    EXPECT_EQ(buffertransacaodpos(QStringLiteral("123")).left(7), QByteArray("000123\0", 7));
    EXPECT_EQ(buffertransacaodpos(QStringLiteral("12000123")).left(6), QByteArray("000123"));
}
