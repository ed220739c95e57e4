// Cancelling an item of the open sale (F7) and the discount for the next item (Ctrl F): what
// the operator types, the rows that go and the records that stay, a till killed halfway
// through a cancellation, and the numbering that goes on after it.
#include "apoioqueda.h"
#include "apoiovenda.h"
#include "core/u_valida.h"
#include "core/uconsulta.h"
#include "core/upega.h"
#include "core/widgets/evdbgrid3d.h"
#include "saledialogs/udespdv.h"
#include "testsupport/processofilho.h"
#include "testsupport/senhavalida.h"

#include <deque>

using namespace apoiovenda;

namespace {

// The demo installation with a manager at the password prompt and the answers typed at the
// item prompt, one per question.
class Cancelamento
{
public:
    explicit Cancelamento(int supervisor = 2)
    {
        loja.caixa.vendedor(supervisor);
        loja.caixa.respostas["Tfpega"] = [this](QDialog &d) {
            auto &p = static_cast<Tfpega &>(d);
            p.resultado = digitados.empty() ? QString() : digitados.front();
            if (!digitados.empty()) digitados.pop_front();
            return 1;
        };
    }

    // Products 1, 2 and 3 in the sale.
    std::unique_ptr<Tfbalcora1> venda()
    {
        auto tela = abretela();
        for (const char *codigo : {"1", "2", "3"})
            passa(*tela, codigo);
        return tela;
    }

    void f7(Tfbalcora1 &tela, const QString &digitado)
    {
        digitados.push_back(digitado);
        tecla(tela.tcodigo, Qt::Key_F7);
    }

    Loja loja;
    std::deque<QString> digitados;
};

TEST(CancelaItem, F7TakesTheItemOutRecordsItAndTheNumbersGoOn)
{
    Cancelamento c;
    auto tela = c.venda();
    ASSERT_EQ(tela->nitem, 3);
    const int linha = tela->cupom->linha();
    c.f7(*tela, QStringLiteral("2"));

    EXPECT_TRUE(c.loja.caixa.textos().isEmpty()) << s(c.loja.caixa.textos().join('|'));
    EXPECT_EQ(c.loja.caixa.mostrou("Tfvalida"), 1);
    const QString numero = QString::number(tela->tnumero);
    EXPECT_EQ(linhas("select * from pdv where nitem=2"), 0);
    EXPECT_EQ(linhas("select * from pdv where numero=" + numero), 2);
    EXPECT_EQ(tela->totalapagar, m("27,89"));
    EXPECT_EQ(linhagrade(*tela, linha), " |  | ítem cancelado: 2 | -27,50");
    EXPECT_EQ(tela->cupom->linha(), linha + 1);
    EXPECT_EQ(valor("select historico from auditoria"),
              "USUÁRIO: G - Apagou item no frente de caixa Nr item: 2 codigo: 2 - ARROZ BRANCO "
              "5KG quant: 1,000 valor: 27,50 nr.cupom: " +
                  s(numero) + " autorizado por: " + s(geral->autorizadopor.left(15)));
    EXPECT_EQ(valor("select situacao||'|'||nitem||'|'||codigo_produto||'|'||operador from "
                    "itenscanceladosecf where nvenda=" +
                    numero),
              "CANCELADO|2|2|GERENTE DEMONSTRACAO");
    EXPECT_EQ(valor("select totalitem from itenscanceladosecf"), "27,5");
    // the seller of the sale is still the sale's
    EXPECT_EQ(tela->tvendedor, 1);
    // F1 lists it among the items, in the colour of the cancelled ones
    tecla(tela->tcodigo, Qt::Key_F1);
    Tfconsulta &lista = aberta(fconsulta, *tela);
    const int situacao = lista.grade->indiceColuna(QStringLiteral("situacao"));
    const int item = lista.grade->indiceColuna(QStringLiteral("nitem"));
    std::map<QString, QColor> cores;
    for (int l = 0; l < lista.grade->model()->rowCount(); ++l) {
        const QModelIndex i = lista.grade->model()->index(l, situacao);
        const QString chave = i.data().toString().trimmed() + " " +
                              lista.grade->model()->index(l, item).data().toString().trimmed();
        cores[chave] = i.data(Qt::ForegroundRole).value<QColor>();
    }
    ASSERT_EQ(cores.size(), 3u);
    ASSERT_TRUE(cores.count("Cancelado 2"));
    EXPECT_NE(cores["Cancelado 2"], cores["Andamento 1"]);
    lista.bsaiClick();
    volta(*tela);

    // the cancelled number is not given again, nor after the screen is opened anew
    passa(*tela, "4");
    EXPECT_EQ(valor("select nitem from pdv where codigoproduto='4'"), "4");
    c.f7(*tela, QStringLiteral("4"));
    tela.reset();
    tela = abretela();
    EXPECT_EQ(tela->nitem, 4);
    passa(*tela, "5");
    EXPECT_EQ(valor("select nitem from pdv where codigoproduto='5'"), "5");
}

// The cancellation line stays with the items: under it the subtotal block of F5, and F8 back
// to item entry keeps it; the next item goes below it.
TEST(CancelaItem, TheCancellationLineStaysAboveTheSubtotalAndAfterF8)
{
    Cancelamento c;
    auto tela = c.venda();
    const int linha = tela->cupom->linha();
    c.f7(*tela, QStringLiteral("2"));
    const std::string cancelado = " |  | ítem cancelado: 2 | -27,50";
    const auto subtotal = [&] {
        for (int l = 0; l < 60; ++l)
            if (tela->cupom->celula(2, l) == QLatin1String("SUB-TOTAL")) return l;
        return -1;
    };

    tecla(tela->tcodigo, Qt::Key_F5);
    ASSERT_EQ(s(tela->acompanha), "PAGAR");
    EXPECT_EQ(linhagrade(*tela, linha), cancelado);
    EXPECT_GT(subtotal(), linha);
    EXPECT_EQ(s(tela->cupom->celula(3, subtotal())), "27,89");

    tecla(tela->tcodigopagamento, Qt::Key_F8);
    ASSERT_EQ(s(tela->acompanha), "CONTINUA");
    EXPECT_EQ(linhagrade(*tela, linha), cancelado);
    EXPECT_EQ(subtotal(), -1);
    passa(*tela, "4");
    EXPECT_EQ(linhagrade(*tela, linha), cancelado);
    EXPECT_EQ(s(tela->cupom->celula(0, linha + 1)), "4");
    EXPECT_EQ(s(tela->cupom->celula(1, linha + 1)), "4");
}

TEST(CancelaItem, WhatIsTypedAtThePromptAndWhoAnswersThePassword)
{
    const QString naoexiste = QStringLiteral("ítem não existe");
    struct Caso
    {
        int supervisor;
        QStringList digitados; // one F7 each
        QStringList textos;
        int itens; // pdv rows left
    };
    const QString naovalidada = QStringLiteral(
        "Operação não validada.\r Causas prováveis: Esta operação é valida somente para usuários "
        "com títulos de Gerentes ou executivos, \rA Senha pode estar inválida ou a operação de "
        "validação foi cancelada");
    const Caso casos[] = {
        {2, {"2a"}, {}, 2},              // the digits of the answer
        {2, {"12"}, {naoexiste}, 3},     // no such item
        {2, {"1", "1"}, {naoexiste}, 2}, // already cancelled
        {2, {"CANCELA"}, {}, 3},         // no digits: the list opens instead
        {1, {"1"}, {naovalidada}, 3},    // a seller cannot
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(s(k.digitados.join('|')));
        Cancelamento c(k.supervisor);
        auto tela = c.venda();
        for (const QString &d : k.digitados)
            c.f7(*tela, d);
        EXPECT_EQ(c.loja.caixa.textos(), k.textos);
        EXPECT_EQ(linhas("select * from pdv"), k.itens);
        EXPECT_EQ(linhas("select * from itenscanceladosecf"), 3 - k.itens);
        EXPECT_EQ(linhas("select * from auditoria"), 3 - k.itens);
    }
}

TEST(CancelaItem, WithNothingTypedTheItemChosenInTheListIsCancelledWhenTheScreenIsBack)
{
    Cancelamento c;
    c.loja.ajusta(QStringLiteral("update param2 set param192='True'"));
    auto tela = c.venda();
    tecla(tela->tcodigo, Qt::Key_F7);
    EXPECT_EQ(c.loja.caixa.mostrou("Tfpega"), 0);
    ASSERT_NE(fconsulta, nullptr);
    EXPECT_TRUE(fconsulta->isVisible());
    EXPECT_EQ(s(tela->movimentacao), "APAGAITEM");
    EXPECT_EQ(s(instrucaoconsulta),
              "select nitem,codigoproduto as codigo,quantidade as Quant,left(descricao,20) as "
              "descricao,marca,precovenda as prvenda,totalitem as total FROM pdv WHERE numero=" +
                  std::to_string(tela->tnumero) + " order by nitem");
    EXPECT_EQ(s(instrucaobase),
              "select nitem,codigoproduto as codigo,quantidade as Quant,left(descricao,20) as "
              "descricao,marca,precovenda as prvenda,totalitem as total FROM pdv ");
    // the list chose item 3 and closed
    retornoconsulta = QStringLiteral("3");
    fconsulta->close();
    tela->FormActivate();
    EXPECT_EQ(linhas("select * from pdv where nitem=3"), 0);
    EXPECT_EQ(linhas("select * from pdv"), 2);
    EXPECT_TRUE(tela->movimentacao.isEmpty());
    EXPECT_TRUE(instrucaoconsulta.isEmpty());
    EXPECT_TRUE(retornoconsulta.isEmpty());
    // a later activation does nothing more
    tela->FormActivate();
    EXPECT_EQ(linhas("select * from pdv"), 2);
    EXPECT_TRUE(c.loja.caixa.textos().isEmpty());
}

TEST(CancelaItem, CtrlFDiscountsTheNextItemOnly)
{
    Loja loja(QStringLiteral("update param2 set param204='True'"));
    loja.caixa.respostas["Tfdespdv"] = [](QDialog &d) {
        auto &f = static_cast<Tfdespdv &>(d);
        EXPECT_TRUE(geral->antesproduto);
        f.percentualdesconto = Money(10);
        return 1;
    };
    // 10 % typed ahead on 27,50: within the product's maximum, cut down to it, or none at all
    // for a product without a maximum; the operator is told when it is not given whole.
    const QString reduzido = QStringLiteral(
        "O desconto máximo deste produto é de 4,00%: o desconto de 10,00% foi reduzido a ele");
    const QString recusado =
        QStringLiteral("Este produto não aceita desconto: o desconto de 10,00% não foi aplicado");
    const struct
    {
        const char *maximo, *preco;
        QString aviso;
    } casos[] = {{"20", "24,75", {}},
                 {"4", "26,4", reduzido},
                 {"0", "27,5", recusado},
                 {"null", "27,5", recusado}};
    QStringList avisos;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.maximo);
        if (!c.aviso.isEmpty()) avisos << c.aviso;
        loja.ajusta(QStringLiteral("delete from pdv; update produtos set descontomaximo=") +
                    QLatin1String(c.maximo));
        auto tela = abretela();
        tecla(tela->tcodigo, Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(s(tela->movimentacao), "ABREDESCONTO");
        passa(*tela, "2");
        passa(*tela, "2");
        EXPECT_EQ(valor("select precovenda from pdv where nitem=1"), c.preco);
        EXPECT_EQ(valor("select precovenda from pdv where nitem=2"), "27,5");
        EXPECT_FALSE(geral->antesproduto);
    }
    EXPECT_EQ(loja.caixa.mostrou("Tfdespdv"), 4);
    EXPECT_EQ(loja.caixa.textos(), avisos);
}

// ---- a till killed while it cancels an item ----

const char *variavelcorte = "BALCORA_QUEDA_CANCELAITEM";
const char *marca = "CORTE-AQUI";

// The child: items 1, 2 and 3, then F7 on item 3, the last, killed at occurrence `vez` of a
// statement beginning with the text given ("text|vez"), or once the cancellation is over.
TEST(CancelaItem, QuedaFilho)
{
    const QString corte = cortedopai(variavelcorte);
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the crash test";
    MensageiroRoteiro roteiro;
    definerespostamodal([](QDialog &d) {
        const QString classe = QString::fromLatin1(d.metaObject()->className());
        if (classe == QLatin1String("Tfvalida")) return senhavalida::certa(d, 2);
        if (classe == QLatin1String("Tfpega")) {
            static_cast<Tfpega &>(d).resultado = QStringLiteral("3");
            return 1;
        }
        ADD_FAILURE() << "unexpected form " << classe.toStdString();
        return 0;
    });
    login();
    auto tela = abretela();
    for (const char *codigo : {"1", "2", "3"})
        passa(*tela, codigo);
    paranocorte(corte, marca);
    tecla(tela->tcodigo, Qt::Key_F7);
    esperanamarca(marca);
}

TEST(CancelaItem, AKillAnywhereLeavesTheItemInTheSaleOrCancelledAndRecordedNeverHalf)
{
    struct Corte
    {
        const char *padrao;
        int vez;
        bool cancelado;
    };
    const Corte cortes[] = {
        {"delete from pdv", 1, false},
        {"insert into itenscanceladosecf", 1, false},
        {"insert into AUDITORIA", 1, true},
        {"", 0, true},
    };
    for (const Corte &c : cortes) {
        SCOPED_TRACE(c.padrao);
        apoio::Caixa caixa;
        const ProcessoFilho filho =
            matanamarca(variavelcorte, QString::fromLatin1(c.padrao) + "|" + QString::number(c.vez),
                        QStringLiteral("CancelaItem.QuedaFilho"), marca);
        ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
        EXPECT_TRUE(filho.morto());

        login();
        {
            auto tela = abretela();
            // the item is in the sale, or out of it with its record: once
            EXPECT_EQ(linhas("select * from pdv where nitem=3"), c.cancelado ? 0 : 1);
            EXPECT_EQ(linhas("select * from itenscanceladosecf where nitem=3"),
                      c.cancelado ? 1 : 0);
            EXPECT_EQ(tela->totalapagar, c.cancelado ? m("46,40") : m("55,39"));
            // the operator goes on: the next item is 4 either way, its number not given twice
            EXPECT_EQ(tela->nitem, 3);
            passa(*tela, "4");
            EXPECT_EQ(valor("select nitem from pdv where codigoproduto='4'"), "4");
            EXPECT_EQ(linhas("select * from pdv"), c.cancelado ? 3 : 4);
        }
        delete geral;
        geral = nullptr;
    }
}

} // namespace
