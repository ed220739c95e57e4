// The dedicated TEF driver: the binding by name against a driver library built for the tests,
// and the administration form's reprint, cancellation and receipts.
#include "apoiotef.h"
#include "core/modal.h"
#include "core/u_valida.h"
#include "dpos.h"
#include "uuntefd.h"

#include <QLineEdit>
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
    ASSERT_EQ(cartaocreditocompletadpos(valor.data(), cupom.data(), numero.data(), vazio.data(),
                                        vazio.data(), vazio.data(), vazio.data(), vazio.data(),
                                        vazio.data()),
              0);
    ASSERT_STREQ(numero.data(), controle);
    ASSERT_EQ(confirmacartaocreditodpos(numero.data()), 0);
    finalizatransacaodpos();
    descarregadpos();
}

// The supervisor's validation answered by a seller of that title, or cancelled.
void supervisor(const QString &titulo)
{
    if (!titulo.isEmpty())
        gravabanco("update or insert into vendedor(codigo,nome,titulo) values(9,'SUPERVISOR'," +
                   QStringLiteral("'%1') matching (codigo)").arg(titulo));
    definerespostamodal([titulo](QDialog &d) {
        auto &v = static_cast<Tfvalida &>(d);
        v.tvendedor = titulo.isEmpty() ? 999 : 9;
        return v.tvendedor;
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
        DriverTeste driver(loja.inst.pasta(), semconfirma);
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
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.numero) + (c.semconfirma ? " sem ConfirmaCartao" : ""));
        Loja loja;
        DriverTeste driver(loja.inst.pasta(), c.semconfirma);
        driver.roteiro({"CREDITO aprova controle=000123"});
        vendido("000123");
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
