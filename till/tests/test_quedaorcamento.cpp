// A till killed while F4 loads a pre-sale into an empty sale: a child process claims pre-sale
// 77 and takes its two items, and is killed at each statement the loading runs. The next start
// finds the pre-sale either loaded whole in the sale it takes back, or free with none of its
// items left in the sale, so that F4 loads it again; never claimed by a sale that does not hold
// it. Either way the tables the loading touches end as the uninterrupted loading leaves them.
#include "apoioqueda.h"
#include "apoiovenda.h"
#include "core/u_valida.h"
#include "saledialogs/ucorca.h"
#include "saledialogs/upaf4.h"
#include "testsupport/processofilho.h"
#include "testsupport/senhavalida.h"

#include <QTemporaryDir>
#include <cstdio>

using namespace apoiovenda;

// A namespace of its own: the test programs are built a few files to a unit.
namespace quedaorcamento {

const char *variavel = "BALCORA_QUEDA_ORCAMENTO";
const char *marca = "CORTE-AQUI";
const char *marcainstrucao = "INSTRUCAO ";

// Pre-sale 77 of seller 2 with a surcharge of 5,00: two of product 1 at 10,00, one of
// product 2 at 25,00.
const QString preVenda77 = QStringLiteral(
    "insert into fecorca(numero,nome,vendedor,acrescimo,desconto,codloja,data) values(77,"
    "'CLIENTE',2,5,0,1,current_date);\n"
    "insert into orcamento(id,numero,codigo_produto,descricao,unidade,quantidade,preco_venda,"
    "vendedor) values(1,77,'1','CAFE TORRADO 500G','UN',2,10,2);\n"
    "insert into orcamento(id,numero,codigo_produto,descricao,unidade,quantidade,preco_venda,"
    "vendedor) values(2,77,'2','ARROZ BRANCO 5KG','UN',1,25,2)");

// The manager, for the password of F11.
int gerente(QDialog &d)
{
    return senhavalida::certa(d, 2);
}

// Customer 10, named with F3.
const Tfpaf4::Comprador cliente10{QStringLiteral("123.456.789-09"),
                                  QStringLiteral("10"),
                                  QStringLiteral("CLIENTE A PRAZO"),
                                  QStringLiteral("RUA DAS FLORES nr: 12"),
                                  QStringLiteral("GOIANIA"),
                                  QStringLiteral("CENTRO"),
                                  QStringLiteral("62 3222-1111"),
                                  55,
                                  1,
                                  QStringLiteral("GO"),
                                  QStringLiteral("5208707")};

// The pre-sale dialog answered with pre-sale 77.
int orcamento77(QDialog &d)
{
    auto &f = static_cast<Tfcorca &>(d);
    QTest::keyClicks(f.tnumero, QStringLiteral("77"));
    QTest::keyClick(f.tnumero, Qt::Key_Return);
    return f.result();
}

// The tables the loading touches: the open sale's items, the till's flags and the pre-sale's
// claim; the sale's number, which a stopped run may have drawn before, written as "N".
QStringList foto()
{
    const QRegularExpression venda(QStringLiteral("\\b70\\d\\d\\b"));
    const char *const tabelas[] = {"pdv", "flags"};
    return apoioqueda::fotode(geral->conexao, tabelas, venda)
           << "fecorca: " +
                  QString::fromStdString(valor("select coalesce(carregadonopdv,'') from fecorca"));
}

// The child: F4 on pre-sale 77 in a new sale, killed at the statement number given, counted
// from F4; with 0 run to the end, telling every statement it ran. With "R|number", the next
// start's screen instead, killed at that statement of its taking the sale back. With
// "C|number", customer 10 is named with F3 before F4. With "F|number", pre-sale 77 loaded whole,
// the sale is thrown away with F11, killed at that statement counted from F11.
TEST(QuedaOrcamento, ProcessoFilho)
{
    const QString corte = cortedopai(variavel);
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the crash test";
    const bool retoma = corte.startsWith(QLatin1String("R|"));
    const bool comprador = corte.startsWith(QLatin1String("C|"));
    const bool f11 = corte.startsWith(QLatin1String("F|"));
    const int vez = corte.section('|', -1).toInt();
    MensageiroRoteiro roteiro;
    definerespostamodal([](QDialog &d) {
        if (d.inherits("Tfcorca")) return orcamento77(d);
        if (d.inherits("Tfvalida")) return gerente(d);
        if (d.inherits("Tfpaf4")) {
            auto &f = static_cast<Tfpaf4 &>(d);
            f.comprador = cliente10;
            f.devolveu = true;
            return 1;
        }
        ADD_FAILURE() << "unexpected form " << d.metaObject()->className();
        return 0;
    });
    login();
    QStringList vistas;
    const auto corta = [&] {
        defineganchogravacao([&](const QString &sql) {
            vistas << QString(sql).replace(u'\n', u' ');
            if (vistas.size() == vez) esperanamarca(marca);
        });
    };
    if (retoma) corta();
    auto tela = abretela();
    if (!retoma) {
        if (comprador) tecla(tela->tcodigo, Qt::Key_F3);
        if (f11) tecla(tela->tcodigo, Qt::Key_F4);
        corta();
        tecla(tela->tcodigo, f11 ? Qt::Key_F11 : Qt::Key_F4);
    }
    defineganchogravacao({});
    for (const QString &sql : vistas)
        std::printf("%s%s\n", marcainstrucao, sql.toUtf8().constData());
    std::fflush(stdout);
    esperanamarca(marca);
}

// The statements a child ran, as it printed them.
QStringList instrucoesimpressas(const QByteArray &impresso)
{
    QStringList l;
    for (const QByteArray &linha : impresso.split('\n'))
        if (linha.startsWith(marcainstrucao))
            l << QString::fromUtf8(linha.mid(qsizetype(strlen(marcainstrucao))));
    return l;
}

// The installation: the demo data, open-sale numbers that stand out, and pre-sale 77 on the
// server, here the main database.
struct Instalacao
{
    explicit Instalacao(const QString &ajustes = {})
    {
        caixa.local("set generator GEN_PDV_ID to 7000;\n" + preVenda77 +
                    (ajustes.isEmpty() ? QString() : ";\n" + ajustes));
    }
    ~Instalacao()
    {
        delete geral;
        geral = nullptr;
    }
    apoio::Caixa caixa;
};

// The next start: the screen takes the sale back; a sale that holds the pre-sale holds it
// whole, and one that does not finds it free and loads it with F4. The tables afterwards.
QStringList reinicia(apoio::Caixa &caixa, bool &retomado)
{
    caixa.respostas["Tfcorca"] = orcamento77;
    login();
    auto tela = abretela();
    retomado = tela->memoorcamentoscarregados.contains(QStringLiteral("77"));
    if (retomado) {
        EXPECT_EQ(tela->nitem, 2);
        EXPECT_EQ(tela->totalapagar, m("50"));
        EXPECT_EQ(valor("select carregadonopdv from fecorca"), "SIM");
    } else {
        EXPECT_EQ(valor("select coalesce(carregadonopdv,'') from fecorca"), "");
        EXPECT_EQ(linhas("select * from pdv"), 0);
        EXPECT_EQ(tela->numerodoorcamentocarregado, 0);
        tecla(tela->tcodigo, Qt::Key_F4);
        EXPECT_EQ(tela->memoorcamentoscarregados, QStringList{"77"});
    }
    EXPECT_EQ(tela->totalapagar, m("50"));
    const QStringList tabelas = foto();
    tela.reset();
    return tabelas;
}

// Every statement of the loading and of the taking back cut in turn; with a buyer named
// before F4 and a pre-sale that brings its own buyer, note and service order, the other way.
void cortesdocarregamento(bool comprador)
{
    SCOPED_TRACE(comprador ? "customer 10 named first" : "a sale without buyer");
    const QString filtro = QStringLiteral("QuedaOrcamento.ProcessoFilho");
    const QString variante = comprador ? QStringLiteral("C|") : QString();
    const QString ajustes =
        comprador ? QStringLiteral("update fecorca set cnpj_cpf='111.444.777-35',observacao="
                                   "'ENTREGAR NA OBRA',os_status='ABERTA' where numero=77")
                  : QString();
    QStringList esperado;
    QStringList instrucoes;
    {
        Instalacao inst(ajustes);
        const ProcessoFilho filho = matanamarca(variavel, variante + "0", filtro, marca);
        ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
        instrucoes = instrucoesimpressas(filho.impresso);
        bool retomado = false;
        esperado = reinicia(inst.caixa, retomado);
        EXPECT_TRUE(retomado);
    }
    // the sale notes the pre-sale before it claims it
    const auto posicao = [&instrucoes](const char *inicio) {
        for (qsizetype i = 0; i < instrucoes.size(); ++i)
            if (instrucoes[i].startsWith(QLatin1String(inicio), Qt::CaseInsensitive)) return i + 1;
        return qsizetype(0);
    };
    const qsizetype reivindica = posicao("update fecorca set fecorca.carregadonopdv = 'SIM'");
    ASSERT_GT(reivindica, 0) << instrucoes.join(u'\n').toStdString();
    EXPECT_GT(reivindica, posicao("update flags set fechoupdv"))
        << instrucoes.join(u'\n').toStdString();
    ASSERT_GT(posicao("insert into pdv"), reivindica) << instrucoes.join(u'\n').toStdString();
    bool algumlivre = false;
    for (qsizetype vez = 1; vez <= instrucoes.size(); ++vez) {
        SCOPED_TRACE("killed at " + std::to_string(vez) + ": " +
                     instrucoes[vez - 1].left(120).toStdString());
        Instalacao inst(ajustes);
        const ProcessoFilho filho =
            matanamarca(variavel, variante + QString::number(vez), filtro, marca);
        ASSERT_TRUE(filho.morto()) << filho.impresso.toStdString();
        bool retomado = false;
        EXPECT_EQ(diferencas(esperado, reinicia(inst.caixa, retomado)), "");
        algumlivre = algumlivre || !retomado;
    }
    // the claim is among the statements, so some stop finds the pre-sale free again
    EXPECT_TRUE(algumlivre);

    // Killed after its last statement, the loading is taken back by a start that is killed in
    // turn at each statement of the taking back; the start after that ends as the others.
    const QString ultima = variante + QString::number(instrucoes.size());
    QStringList retomada;
    {
        Instalacao inst(ajustes);
        ASSERT_TRUE(matanamarca(variavel, ultima, filtro, marca).morto());
        const ProcessoFilho filho = matanamarca(variavel, QStringLiteral("R|0"), filtro, marca);
        ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
        retomada = instrucoesimpressas(filho.impresso);
    }
    ASSERT_FALSE(retomada.isEmpty());
    for (qsizetype vez = 1; vez <= retomada.size(); ++vez) {
        SCOPED_TRACE("taking back killed at " + std::to_string(vez) + ": " +
                     retomada[vez - 1].left(120).toStdString());
        Instalacao inst(ajustes);
        ASSERT_TRUE(matanamarca(variavel, ultima, filtro, marca).morto());
        const ProcessoFilho filho =
            matanamarca(variavel, "R|" + QString::number(vez), filtro, marca);
        ASSERT_TRUE(filho.morto()) << filho.impresso.toStdString();
        bool retomado = false;
        EXPECT_EQ(diferencas(esperado, reinicia(inst.caixa, retomado)), "");
        EXPECT_FALSE(retomado);
    }
}

TEST(QuedaOrcamento, APreSaleIsLoadedWholeOrFreeWhereverTheTillDies)
{
    for (const bool comprador : {false, true})
        cortesdocarregamento(comprador);
}

// The claim of a pre-sale cut half loaded that the next start cannot give back (the server
// refuses it) is told and stays noted; the next F4 gives it back before its dialog looks, and
// loads the same pre-sale whole.
TEST(QuedaOrcamento, AClaimTheNextStartCannotGiveBackIsToldAndGoesBackAtTheNextF4)
{
    const QString filtro = QStringLiteral("QuedaOrcamento.ProcessoFilho");
    qsizetype ultima = 0;
    {
        Instalacao inst;
        const ProcessoFilho filho = matanamarca(variavel, QStringLiteral("0"), filtro, marca);
        ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
        ultima = instrucoesimpressas(filho.impresso).size();
    }
    Instalacao inst;
    ASSERT_TRUE(matanamarca(variavel, QString::number(ultima), filtro, marca).morto());
    login();
    apoio::roda(QStringLiteral("create exception e_semfecorca 'fecorca fechada';\n"
                               "create trigger t_semfecorca for fecorca before update as begin "
                               "exception e_semfecorca; end"),
                [](const QString &sql) { return gravabanco(sql); });
    inst.caixa.respostas["Tfcorca"] = orcamento77;
    auto tela = abretela();
    EXPECT_TRUE(inst.caixa.textos().join(" / ").contains("Erro ao liberar o orçamento nº 77: "))
        << s(inst.caixa.textos().join(" / "));
    EXPECT_EQ(linhas("select * from pdv"), 0);
    EXPECT_EQ(valor("select carregadonopdv from fecorca"), "SIM");
    EXPECT_TRUE(tela->memoorcamentoscarregados.isEmpty());
    EXPECT_TRUE(gravabanco(QStringLiteral("drop trigger t_semfecorca")));

    tecla(tela->tcodigo, Qt::Key_F4);
    EXPECT_EQ(tela->memoorcamentoscarregados, QStringList{"77"});
    EXPECT_EQ(tela->nitem, 2);
    EXPECT_EQ(tela->totalapagar, m("50"));
    EXPECT_EQ(valor("select carregadonopdv from fecorca"), "SIM");
    EXPECT_TRUE(QString::fromStdString(valor("select estadovenda from flags"))
                    .contains(QLatin1String("\"orcamentoaliberar\":0")));
}

// A sale that holds pre-sale 77 thrown away with F11, the till killed at each statement F11
// runs: the next start finds the pre-sale either still the open sale's, or free, and F4 loads
// it whole; never claimed by a sale that ended.
TEST(QuedaOrcamento, APreSaleOfASaleThrownAwayIsFreeOrTheSalesWhereverTheTillDies)
{
    const QString filtro = QStringLiteral("QuedaOrcamento.ProcessoFilho");
    QStringList esperado;
    QStringList instrucoes;
    {
        Instalacao inst;
        const ProcessoFilho filho = matanamarca(variavel, QStringLiteral("F|0"), filtro, marca);
        ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
        instrucoes = instrucoesimpressas(filho.impresso);
        bool retomado = true;
        esperado = reinicia(inst.caixa, retomado);
        EXPECT_FALSE(retomado);
    }
    ASSERT_FALSE(instrucoes.isEmpty());
    // Throwing the sale away writes a number of a sale being recorded of 0 where there was
    // none: both say none.
    const auto semnumerovenda = [](QStringList l) {
        return l.replaceInStrings(QStringLiteral(" numerovenda=0 "), QStringLiteral(" "));
    };
    esperado = semnumerovenda(esperado);
    for (qsizetype vez = 1; vez <= instrucoes.size(); ++vez) {
        SCOPED_TRACE("killed at " + std::to_string(vez) + ": " +
                     instrucoes[vez - 1].left(120).toStdString());
        Instalacao inst;
        const ProcessoFilho filho =
            matanamarca(variavel, "F|" + QString::number(vez), filtro, marca);
        ASSERT_TRUE(filho.morto()) << filho.impresso.toStdString();
        bool retomado = false;
        const QStringList tabelas = semnumerovenda(reinicia(inst.caixa, retomado));
        if (!retomado) {
            EXPECT_EQ(diferencas(esperado, tabelas), "");
        }
    }
}

// A pre-sale F11 could not give back (the server refused it) is told, and goes back at the
// next opening of the screen, the sale thrown away closed for good.
TEST(QuedaOrcamento, APreSaleF11CouldNotGiveBackGoesBackAtTheNextOpening)
{
    Instalacao inst;
    inst.caixa.respostas["Tfcorca"] = orcamento77;
    inst.caixa.respostas["Tfvalida"] = gerente;
    login();
    {
        auto tela = abretela();
        tecla(tela->tcodigo, Qt::Key_F4);
        ASSERT_EQ(tela->memoorcamentoscarregados, QStringList{"77"});
        apoio::roda(QStringLiteral("create exception e_semfecorca 'fecorca fechada';\n"
                                   "create trigger t_semfecorca for fecorca before update as "
                                   "begin exception e_semfecorca; end"),
                    [](const QString &sql) { return gravabanco(sql); });
        tecla(tela->tcodigo, Qt::Key_F11);
        EXPECT_TRUE(inst.caixa.textos().join(" / ").contains("Erro ao liberar o orçamento nº 77: "))
            << s(inst.caixa.textos().join(" / "));
        EXPECT_EQ(valor("select fechoupdv from flags"), "SIM");
        EXPECT_EQ(linhas("select * from pdv"), 0);
        EXPECT_EQ(valor("select carregadonopdv from fecorca"), "SIM");
        EXPECT_TRUE(gravabanco(QStringLiteral("drop trigger t_semfecorca")));
    }
    {
        auto tela = abretela();
        EXPECT_EQ(valor("select coalesce(carregadonopdv,'') from fecorca"), "");
        EXPECT_EQ(linhas("select * from pdv"), 0);
        EXPECT_TRUE(tela->memoorcamentoscarregados.isEmpty());
    }
    // another till claims it now: the note gone with the claim, no later opening frees it
    EXPECT_TRUE(gravabanco(QStringLiteral("update fecorca set carregadonopdv='SIM'")));
    auto tela = abretela();
    EXPECT_EQ(valor("select carregadonopdv from fecorca"), "SIM");
}

} // namespace quedaorcamento

namespace quedaorcamento {

// A claim the next start gave back, whose note could not then be cleared in flags, is not
// given back again later: by then another till may hold the pre-sale.
TEST(QuedaOrcamento, AClaimGivenBackAtTheStartIsNotGivenBackAgain)
{
    const QString filtro = QStringLiteral("QuedaOrcamento.ProcessoFilho");
    qsizetype ultima = 0;
    {
        Instalacao inst;
        const ProcessoFilho filho = matanamarca(variavel, QStringLiteral("0"), filtro, marca);
        ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
        ultima = instrucoesimpressas(filho.impresso).size();
    }
    Instalacao inst;
    ASSERT_TRUE(matanamarca(variavel, QString::number(ultima), filtro, marca).morto());
    login();
    // the note that the claim went back is refused once
    apoio::roda(QStringLiteral("create exception e_semnota 'nota recusada';\n"
                               "create trigger t_semnota for flags before update as begin "
                               "if (new.estadovenda containing '\"orcamentoaliberar\":0' and "
                               "old.estadovenda containing '\"orcamentoaliberar\":77') then "
                               "exception e_semnota; end"),
                [](const QString &sql) { return gravabanco(sql); });
    auto tela = abretela();
    ASSERT_EQ(valor("select coalesce(carregadonopdv,'') from fecorca"), "");
    EXPECT_TRUE(inst.caixa.textos().join(" / ").contains(
        "Não consegui guardar os dados da venda para uma recuperação: "))
        << s(inst.caixa.textos().join(" / "));
    EXPECT_TRUE(gravabanco(QStringLiteral("drop trigger t_semnota")));
    // another till claims the pre-sale now free
    EXPECT_TRUE(gravabanco(QStringLiteral("update fecorca set carregadonopdv='SIM'")));
    inst.caixa.respostas["Tfcorca"] = [](QDialog &) { return 0; };
    tecla(tela->tcodigo, Qt::Key_F4);
    EXPECT_EQ(valor("select coalesce(carregadonopdv,'') from fecorca"), "SIM");
}

} // namespace quedaorcamento

namespace quedaorcamento {

// A pre-sale cut half loaded takes with it, at the next start, the buyer, the note and the
// service order it brought: the sale taken back has the buyer named before it, whole, and is no
// service order, whose recording would settle the sale's other pre-sales as such.
TEST(QuedaOrcamento, APreSaleUndoneAtTheStartLeavesTheSaleItsEarlierBuyerAndNoServiceOrder)
{
    const QString filtro = QStringLiteral("QuedaOrcamento.ProcessoFilho");
    const QString doservidor =
        QStringLiteral("update fecorca set cnpj_cpf='111.444.777-35',observacao='ENTREGAR NA "
                       "OBRA',os_status='ABERTA' where numero=77");
    const auto comprador = [](const Tfbalcora1 &t) {
        return QStringList{t.codigocliente, t.cpfgeral,
                           t.nomecliente,   t.ufcliente,
                           t.codcidade,     QString::number(t.tidzulpa),
                           t.observacao,    t.ordemdeservico ? "OS" : "-"}
            .join(u'|');
    };
    qsizetype ultima = 0;
    {
        Instalacao inst(doservidor);
        const ProcessoFilho filho = matanamarca(variavel, QStringLiteral("C|0"), filtro, marca);
        ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
        ultima = instrucoesimpressas(filho.impresso).size();
        login();
        auto tela = abretela();
        // loaded whole, the pre-sale's buyer, note and service order are the sale's
        EXPECT_EQ(s(comprador(*tela)), "0|111.444.777-35|CLIENTE|||0|ENTREGAR NA OBRA|OS");
    }
    Instalacao inst(doservidor);
    ASSERT_TRUE(matanamarca(variavel, "C|" + QString::number(ultima), filtro, marca).morto());
    inst.caixa.respostas["Tfcorca"] = orcamento77;
    login();
    auto tela = abretela();
    ASSERT_EQ(linhas("select * from pdv"), 0);
    EXPECT_TRUE(tela->memoorcamentoscarregados.isEmpty());
    EXPECT_EQ(s(comprador(*tela)), "10|123.456.789-09|CLIENTE A PRAZO|GO|5208707|55||-");
    // and so it stays in the state a later stop takes back
    tela.reset();
    tela = abretela();
    EXPECT_EQ(s(comprador(*tela)), "10|123.456.789-09|CLIENTE A PRAZO|GO|5208707|55||-");
    tecla(tela->tcodigo, Qt::Key_F4);
    EXPECT_EQ(tela->nitem, 2);
    EXPECT_EQ(s(comprador(*tela)), "0|111.444.777-35|CLIENTE|||0|ENTREGAR NA OBRA|OS");
}

} // namespace quedaorcamento

namespace quedaorcamento {

const char *variavelautomatico = "BALCORA_QUEDA_ORCAMENTO_AUTOMATICO";

// The till that takes its pre-sales one after the other: the screen opens the pre-sale dialog
// by itself (PARAM148), and a pre-sale loaded whole is removed from the database (PARAM22).
const QString automatico =
    QStringLiteral("update param2 set PARAM148='TRUE';\nupdate param set PARAM22='TRUE'");

// The tables that loading touches: the open sale's items, the flags, the pre-sale and its
// claim.
QStringList fotoautomatico()
{
    QStringList l = foto();
    l.removeIf([](const QString &linha) { return linha.startsWith(QLatin1String("fecorca: ")); });
    Dataset d(&geral->conexao);
    d.open(QStringLiteral("select numero,coalesce(carregadonopdv,'') from fecorca"));
    for (d.first(); !d.eof(); d.next())
        l << "fecorca: " + d.field(0).asString() + " " + d.field(1).asString();
    d.open(QStringLiteral("select count(*) from orcamento"));
    l << "orcamento: " + d.field(0).asString();
    return l;
}

// A run's installation: the prepared one laid down again.
struct Copia
{
    explicit Copia(const QString &preparada) { caixa.inst.restaura(preparada); }
    ~Copia()
    {
        delete geral;
        geral = nullptr;
    }
    mutable apoio::Caixa caixa{false};
};

// The child: a new sale screen, whose own dialog loads pre-sale 77; killed at the statement
// number given, counted from the dialog (0: run to the end, printing every statement it ran).
TEST(QuedaOrcamento, AutomaticoFilho)
{
    const QString corte = cortedopai(variavelautomatico);
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the kill test";
    const int vez = corte.toInt();
    MensageiroRoteiro roteiro;
    QStringList vistas;
    definerespostamodal([&](QDialog &d) {
        if (d.inherits("Tfcorca")) {
            defineganchogravacao([&](const QString &sql) {
                vistas << QString(sql).replace(u'\n', u' ');
                if (vistas.size() == vez) esperanamarca(marca);
            });
            return orcamento77(d);
        }
        ADD_FAILURE() << "unexpected form " << d.metaObject()->className();
        return 0;
    });
    login();
    auto tela = abretela();
    if (!QTest::qWaitFor([&] { return tela->nitem == 2 && !geral->carregaorcamentopdv; }, 20000))
        std::abort();
    defineganchogravacao({});
    for (const QString &sql : vistas)
        std::printf("%s%s\n", marcainstrucao, sql.toUtf8().constData());
    std::fflush(stdout);
    esperanamarca(marca);
}

// Killed at each statement of the loading the screen does by itself: the next start finds the
// pre-sale either loaded whole in the sale it takes back and gone from the database, or free and
// whole, and the screen's own dialog loads it again; never claimed by a sale that does not hold
// it, nor loaded twice. The tables end as the uninterrupted loading leaves them.
TEST(QuedaOrcamento, APreSaleTheScreenLoadsByItselfIsLoadedWholeOrFreeWhereverTheTillDies)
{
    const QString filtro = QStringLiteral("QuedaOrcamento.AutomaticoFilho");
    // the installation once; each run lays it down again
    QTemporaryDir preparada;
    {
        Instalacao inst(automatico);
        inst.caixa.inst.guarda(preparada.path());
    }
    // The next start: the screen takes the sale back, and opens its dialog only over a sale
    // without the pre-sale. The tables afterwards.
    const auto reinicia = [](apoio::Caixa &caixa, bool &retomado) {
        caixa.respostas["Tfcorca"] = orcamento77;
        login();
        auto tela = abretela();
        retomado = tela->memoorcamentoscarregados.contains(QStringLiteral("77"));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return tela->jacarregouorcamentopdv && !geral->carregaorcamentopdv; }, 5000));
        segue();
        EXPECT_EQ(caixa.mostrou(QStringLiteral("Tfcorca")), retomado ? 0 : 1);
        EXPECT_EQ(tela->nitem, 2);
        EXPECT_EQ(tela->totalapagar, m("50"));
        EXPECT_EQ(tela->memoorcamentoscarregados, QStringList{"77"});
        const QStringList tabelas = fotoautomatico();
        tela.reset();
        return tabelas;
    };
    QStringList esperado;
    QStringList instrucoes;
    {
        const Copia inst(preparada.path());
        const ProcessoFilho filho = matanamarca(variavelautomatico, QStringLiteral("0"), filtro,
                                                marca);
        ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
        instrucoes = instrucoesimpressas(filho.impresso);
        bool retomado = false;
        esperado = reinicia(inst.caixa, retomado);
        EXPECT_TRUE(retomado);
        // loaded whole and gone from the database
        EXPECT_TRUE(esperado.contains(QStringLiteral("orcamento: 0")))
            << esperado.join(u'\n').toStdString();
    }
    // the sale notes the pre-sale before it claims it, as F4 does
    const auto posicao = [&instrucoes](const char *inicio) {
        for (qsizetype i = 0; i < instrucoes.size(); ++i)
            if (instrucoes[i].startsWith(QLatin1String(inicio), Qt::CaseInsensitive)) return i + 1;
        return qsizetype(0);
    };
    const qsizetype reivindica = posicao("update fecorca set fecorca.carregadonopdv = 'SIM'");
    ASSERT_GT(reivindica, 0) << instrucoes.join(u'\n').toStdString();
    EXPECT_GT(reivindica, posicao("update flags set fechoupdv"))
        << instrucoes.join(u'\n').toStdString();
    bool algumlivre = false;
    for (qsizetype vez = 1; vez <= instrucoes.size(); ++vez) {
        SCOPED_TRACE("killed at " + std::to_string(vez) + ": " +
                     instrucoes[vez - 1].left(120).toStdString());
        const Copia inst(preparada.path());
        const ProcessoFilho filho =
            matanamarca(variavelautomatico, QString::number(vez), filtro, marca);
        ASSERT_TRUE(filho.morto()) << filho.impresso.toStdString();
        bool retomado = false;
        EXPECT_EQ(diferencas(esperado, reinicia(inst.caixa, retomado)), "");
        algumlivre = algumlivre || !retomado;
        if (HasFailure()) return;
    }
    EXPECT_TRUE(algumlivre);
}

} // namespace quedaorcamento
