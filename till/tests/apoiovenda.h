#pragma once

// What the tests of the sale screen share: the demo installation logged in as the start-up
// form leaves it (settings rows, store, business date), a sale screen shown and active, and
// the operator's keys on its fields.

#include "apoio.h"
#include "configuracao.h"
#include "core/calendario.h"
#include "core/dataset.h"
#include "core/formularioinicial.h"
#include "core/gravacao.h"
#include "core/ugeral.h"
#include "core/widgets/evgradient.h"
#include "core/widgets/evlabel3d.h"
#include "core/widgets/evnumedit.h"
#include "gradecupom.h"
#include "payments/uprocessatef.h"
#include "ubalcora1.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <memory>
#include <string>

namespace apoiovenda {

// Amounts in failure messages as the till writes them.
inline std::string t(Money valor)
{
    return valor.format(4, false).toStdString();
}

using apoio::m;

// The rows of a query on the main database.
inline int linhas(const QString &sql)
{
    Dataset d(&geral->conexao);
    d.open(sql);
    return d.recordCount();
}

// The first column of the first row, as the test compares it ("" when there is no row).
inline std::string valor(const QString &sql)
{
    Dataset d(&geral->conexao);
    d.open(sql);
    return d.isEmpty() ? std::string() : d.field(0).asString().toStdString();
}

// The start-up form as the sale loop and the connections see it while it exists: the seller
// of the next sale, the station's disk serial, and the server that pdv.ini names.
struct InicioTeste : FormularioInicial
{
    InicioTeste()
        : anterior(fbalcora)
    {
        fbalcora = this;
        codvendedor = 1;
        nomevendedor = QStringLiteral("VENDEDOR DEMONSTRACAO");
    }
    ~InicioTeste() override { fbalcora = anterior; }
    QString serialdisco() const override { return QStringLiteral("SERIALTESTE"); }
    FormularioInicial *anterior;
};

// What the login of user G leaves on the installation folder at hand: geral with the tables
// brought up to date, the settings rows, the store and today's business date.
inline void login()
{
    criageral();
    for (const char *lista : {"login-inicio", "login-colunas", "login-formaspdv", "login-tabelas"})
        rodalista(QLatin1String(lista));
    geral->usua = geral->usuario_plugado = QStringLiteral("G");
    geral->datahoje = diadocalendario();
    geral->clientparam.open("Select first 1 * from PARAM where USUARIO='G' order by codigo");
    geral->clientparam2.open("Select first 1 * from param2 where USUARIO='G' order by codigo");
    geral->clientparam3.open("Select first 1 * from PARAM3 where USUARIO='G' order by codigo");
    geral->clientlojas.open(QStringLiteral("select * from lojas"));
    geral->codigogeraldaloja = 1;
    // The installation's own database answers for the server when there is no pdv.ini.
    geral->pdv.conecta();
}

// The demo installation after the login of user G.
class Loja
{
public:
    explicit Loja(const QString &ajustes = {})
    {
        if (!ajustes.isEmpty()) caixa.local(ajustes);
        login();
    }

    // Statements on the main database, then the rows read again as the next login would.
    void ajusta(const QString &script)
    {
        apoio::roda(script, [](const QString &sql) { return gravabanco(sql); });
        login();
    }

    apoio::Caixa caixa;
};

// From here on the database refuses every new payment line (a trigger), or takes them again.
inline bool recusalinhaspagamento(bool recusa = true)
{
    if (!recusa) return gravabanco(QStringLiteral("drop trigger t_semformaspdv"));
    // Refused when an earlier refusal of the test made it.
    (void)gravabanco(QStringLiteral("create exception e_semformaspdv 'formaspdv fechada'"));
    return gravabanco(QStringLiteral("create trigger t_semformaspdv for formaspdv before insert "
                                     "as begin exception e_semformaspdv; end"));
}

// A sale screen shown and active, the seller given as the start-up form hands it over.
inline std::unique_ptr<Tfbalcora1>
abretela(int vendedor = 1, const QString &nome = QStringLiteral("VENDEDOR DEMONSTRACAO"))
{
    auto tela = std::make_unique<Tfbalcora1>();
    tela->corpadrao = QStringLiteral("PADRAO");
    tela->tvendedor = vendedor;
    tela->tnomevendedor = nome;
    tela->show();
    QApplication::setActiveWindow(tela.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(tela.get()));
    QCoreApplication::processEvents();
    return tela;
}

// Lets the screen's queued steps run (the Enter it sends itself, a prompt's first keys).
inline void segue()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Types a code into the code field and presses Enter.
inline void passa(Tfbalcora1 &tela, const QString &codigo)
{
    QTest::keyClicks(tela.tcodigo, codigo);
    QTest::keyClick(tela.tcodigo, Qt::Key_Return);
    segue();
}

// Types a value into the volume box (quantity, price, weight) and presses Enter.
inline void digita(Tfbalcora1 &tela, const QString &texto)
{
    tela.tprecovenda->selectAll();
    QTest::keyClicks(tela.tprecovenda, texto);
    QTest::keyClick(tela.tprecovenda, Qt::Key_Return);
    segue();
}

// A key as the operator presses it on the field that has it.
inline void tecla(QWidget *campo, int k, Qt::KeyboardModifiers mod = Qt::NoModifier)
{
    QTest::keyClick(campo, Qt::Key(k), mod);
    segue();
}

// One item (code 1) at that price and F5: the payment field waits for a method's code.
inline std::unique_ptr<Tfbalcora1> venda(const char *preco)
{
    EXPECT_TRUE(gravabanco("update produtos set prvendapdv=" + QString::fromLatin1(preco) +
                           " where codigo='1'"));
    auto tela = abretela();
    passa(*tela, "1");
    tecla(tela->tcodigo, Qt::Key_F5);
    EXPECT_EQ(tela->acompanha.toStdString(), "PAGAR");
    return tela;
}

// Types into the payment field, as a code or an amount, and presses Enter.
inline void paga(Tfbalcora1 &tela, const QString &texto)
{
    tela.tcodigopagamento->selectAll();
    QTest::keyClicks(tela.tcodigopagamento, texto);
    QTest::keyClick(tela.tcodigopagamento, Qt::Key_Return);
    segue();
}

// The screen closed in that close mode.
inline bool fechou(const Tfbalcora1 &tela, const char *modo)
{
    return tela.acompanha == QLatin1String(modo) && !tela.isVisible();
}

// The text of a grid row, its columns joined by " | ".
inline std::string linhagrade(const Tfbalcora1 &tela, int linha)
{
    QStringList c;
    for (int i = 0; i < 4; ++i)
        c << tela.cupom->celula(i, linha);
    return c.join(QStringLiteral(" | ")).toStdString();
}

inline std::string s(const QString &texto)
{
    return texto.toStdString();
}

// The screen active again once a lookup beside it closed: the window system hands it back,
// or the test does.
inline void volta(Tfbalcora1 &tela)
{
    segue();
    if (QApplication::activeWindow() != &tela) {
        tela.activateWindow();
        QApplication::setActiveWindow(&tela);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&tela));
    }
    segue();
}

// The lookup open beside the screen, and active.
template<class T> T &aberta(T *janela, Tfbalcora1 &tela)
{
    EXPECT_NE(janela, nullptr);
    EXPECT_EQ(janela->parentWidget(), &tela);
    EXPECT_TRUE(janela->isVisible());
    QApplication::setActiveWindow(janela);
    EXPECT_TRUE(QTest::qWaitForWindowActive(janela));
    return *janela;
}

// The POS terminal's form as its timers would run it, until its charge ends.
inline int rodaterminal(QDialog &d)
{
    auto &f = static_cast<Tfprocessatef &>(d);
    f.tempoTimer();
    for (int poll = 0; !f.encerrado() && poll < 20; ++poll)
        f.tempoconsultaTimer();
    return f.result();
}

} // namespace apoiovenda
