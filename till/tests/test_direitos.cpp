// Every action of the till that needs a right, on each road into it: its prompt left with Esc,
// closed by the program after a wrong password, answered wrongly and then left, or answered
// with the right password. Only the last grants the action, and what records it names the one
// who typed that password; a wrong password leaves its audit line, naming the action.
#include "apoiovenda.h"
#include "core/upega.h"
#include "core/widgets/evnumedit.h"
#include "testsupport/senhavalida.h"
#include "tillfunctions/uuntef.h"

#include <functional>

using namespace apoiovenda;
using senhavalida::Resposta;

namespace {

const Resposta respostas[] = {Resposta::Esc, Resposta::FechadaPeloPrograma, Resposta::Errada,
                              Resposta::Certa};

// The drawer's audit lines, the last first.
QStringList gavetas()
{
    Dataset d(&geral->conexao);
    d.open(QStringLiteral("select historico from auditoria where historico like "
                          "'%ABRIU GAVETA%' order by codigo desc"));
    QStringList l;
    for (d.first(); !d.eof(); d.next())
        l << d.field(0).asString();
    return l;
}

// The refused passwords' audit lines, in order.
QStringList recusas()
{
    Dataset d(&geral->conexao);
    d.open(QStringLiteral("select historico from auditoria where historico like "
                          "'%SENHA RECUSADA%' order by codigo"));
    QStringList l;
    for (d.first(); !d.eof(); d.next())
        l << d.field(0).asString();
    return l;
}

// What the trail holds after the prompt of that action was answered so on the station: one
// line for the wrong password typed (never the password), none for Esc or the right one.
QStringList recusasde(Resposta r, const char *acao, const QString &estacao)
{
    if (r != Resposta::Errada && r != Resposta::FechadaPeloPrograma) return {};
    return {
        "USUÁRIO: G - SENHA RECUSADA: senha inválida (1 de 3) - ação: " + QString::fromUtf8(acao) +
        " - vendedor: 2 - GERENTE DEMONSTRACAO - estação: " + estacao};
}

const QString gavetadogerente =
    QStringLiteral("USUÁRIO: G - ABRIU GAVETA - autorizado por: GERENTE DEMONST");

// A road into an action: the settings it needs and the steps the operator takes (who answers
// the questions the action asks once granted), true when the action was granted.
struct Via
{
    const char *nome;
    QString ajustes;
    std::function<bool(Loja &, Resposta)> age;
    const char *acao = nullptr; // as its prompt names it in the trail
};

// The drawer opened once more, its line naming the manager.
bool abriuagaveta(int antes)
{
    const QStringList l = gavetas();
    if (l.size() == antes) return false;
    EXPECT_EQ(l.size(), antes + 1);
    EXPECT_EQ(l.first(), gavetadogerente);
    return true;
}

} // namespace

TEST(Direitos, OnlyTheRightPasswordTypedAtTheSupervisorsPromptGrantsItsAction)
{
    const Via vias[] = {
        {"F7 cancels an item",
         {},
         [](Loja &loja, Resposta) {
             loja.caixa.respostas["Tfpega"] = [](QDialog &d) {
                 static_cast<Tfpega &>(d).resultado = QStringLiteral("2");
                 return 1;
             };
             auto tela = abretela();
             passa(*tela, "1");
             passa(*tela, "1");
             tecla(tela->tcodigo, Qt::Key_F7);
             return linhas("select * from pdv") == 1;
         },
         "cancelar item (F7)"},
        {"F11 throws the sale away",
         {},
         [](Loja &, Resposta) {
             auto tela = abretela();
             passa(*tela, "1");
             tecla(tela->tcodigo, Qt::Key_F11);
             return tela->cancelouavendatoda;
         },
         "cancelar a venda (F11)"},
        {"F9 on the sale screen opens the drawer",
         QStringLiteral("update param2 set param176='True'"),
         [](Loja &, Resposta) {
             const int antes = gavetas().size();
             auto tela = abretela();
             tecla(tela->tcodigo, Qt::Key_F9);
             return abriuagaveta(antes);
         },
         "abrir gaveta"},
        {"an item without stock is released",
         QStringLiteral("update param2 set param171='TRUE';\n"
                        "update estoque set estoque=0 where codigo=2 and codloja=1"),
         [](Loja &, Resposta) {
             auto tela = abretela();
             passa(*tela, "2");
             return linhas("select * from pdv") == 1;
         },
         "vender sem estoque"},
        {"Ctrl S pauses the sale", QStringLiteral("update param2 set param161='True'"),
         [](Loja &loja, Resposta) {
             auto tela = abretela();
             loja.caixa.roteiro.responde(true);
             tecla(tela->tcodigo, Qt::Key_S, Qt::ControlModifier);
             return tela->pausatudo;
         },
         "pausar as vendas"},
        {"Ctrl D withdraws from the drawer",
         QStringLiteral(
             "update param2 set param198='TRUE'; update param set PORTAORCAMENTO='LPT1'"),
         [](Loja &loja, Resposta r) {
             loja.caixa.inst.escreve("portas.ini", "[PORTAS]\r\nLPT1=c:\\duvela\\lpt1.txt\r\n");
             int pedidos = 0; // the method, then the amount
             loja.caixa.respostas["Tfpega"] = [&pedidos](QDialog &d) {
                 auto &p = static_cast<Tfpega &>(d);
                 if (pedidos++ == 0)
                     p.tcodforma = 0;
                 else
                     p.tvalor->setValue(30);
                 return 1;
             };
             auto tela = abretela();
             passa(*tela, "1");
             if (r == Resposta::Certa)
                 loja.caixa.roteiro.responde(true); // "Tem certeza que deseja retirar R$ 30,00 ..."
             tecla(tela->tcodigo, Qt::Key_D, Qt::ControlModifier);
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
             return linhas("select * from fcaixa where sangria=30") == 1;
         },
         "sangria"},
        {"Ctrl C enters the NFC-e contingency",
         {},
         [](Loja &loja, Resposta r) {
             auto tela = abretela();
             if (r == Resposta::Certa)
                 loja.caixa.roteiro.responde(true); // "Deseja entrar em modo contigência? "
             tecla(tela->tcodigo, Qt::Key_C, Qt::ControlModifier);
             return geral->modocontigencianfce;
         },
         "contingência da NFC-e"},
        {"function 13 of the menu opens the drawer",
         {},
         [](Loja &loja, Resposta r) {
             const int antes = gavetas().size();
             if (r == Resposta::Certa) loja.caixa.roteiro.responde(true); // "Confirma operação ?"
             Tfuntef menu;
             menu.funcao->setValue(13);
             menu.bokClick();
             return abriuagaveta(antes);
         },
         "função 13"},
    };
    for (const Via &v : vias) {
        for (const Resposta r : respostas) {
            SCOPED_TRACE(std::string(v.nome) + ", " + senhavalida::nome(r));
            Loja loja(v.ajustes);
            InicioTeste inicio;
            loja.caixa.respostas["Tfvalida"] = [r](QDialog &d) {
                return senhavalida::responde(d, r, 2);
            };
            EXPECT_EQ(v.age(loja, r), r == Resposta::Certa);
            EXPECT_EQ(loja.caixa.mostrou("Tfvalida"), 1);
            EXPECT_EQ(recusas(), recusasde(r, v.acao, inicio.serialdisco()));
        }
    }
}

// The seller of the sales is asked as selling starts (F5 on the start-up form): only a right
// password opens the sale screen, in that seller's name.
TEST(Direitos, OnlyTheRightPasswordOpensTheSaleInTheSellersName)
{
    for (const Resposta r : respostas) {
        SCOPED_TRACE(senhavalida::nome(r));
        apoio::Caixa caixa;
        caixa.respostas["Tfvalida"] = [r](QDialog &d) { return senhavalida::responde(d, r, 2); };
        caixa.respostas["Tfbalcora1"] = [&caixa](QDialog &d) {
            caixa.roteiro.responde(true); // leave selling
            static_cast<Tfbalcora1 &>(d).reject();
            return 0;
        };
        auto f = apoio::abre();
        apoio::entra(*f);
        apoio::tecla(*f, Qt::Key_F5);
        EXPECT_EQ(caixa.mostrou("Tfbalcora1"), r == Resposta::Certa ? 1 : 0);
        EXPECT_EQ(f->codvendedor, r == Resposta::Certa ? 2 : 0);
        EXPECT_EQ(recusas(), recusasde(r, "iniciar venda", f->serialdisco()));
    }
}

// With the drawer setting on (PARAM17) a cash movement opens the drawer before its amount is
// asked: on each road its audit line names the manager whose password the road's prompt took,
// and a prompt left, closed or answered wrongly opens nothing and writes nothing.
TEST(Direitos, TheDrawerOpenedForACashMovementNamesTheManagerWhoAuthorisedIt)
{
    const QString gaveta =
        QStringLiteral("update param set param17='TRUE', acesso60='True', PORTAORCAMENTO='LPT1'; "
                       "update param2 set param198='TRUE'");
    // Ctrl D or Ctrl E on the sale screen: the method and the amount asked, the amount confirmed.
    const auto movimento = [](int qual) {
        return [qual](Loja &loja, Resposta r) {
            const int antes = gavetas().size();
            int pedidos = 0;
            loja.caixa.respostas["Tfpega"] = [&pedidos](QDialog &d) {
                auto &p = static_cast<Tfpega &>(d);
                if (pedidos++ == 0)
                    p.tcodforma = 0;
                else
                    p.tvalor->setValue(30);
                return 1;
            };
            auto tela = abretela();
            passa(*tela, "1");
            if (r == Resposta::Certa) loja.caixa.roteiro.responde(true);
            apoiovenda::tecla(tela->tcodigo, qual, Qt::ControlModifier);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return abriuagaveta(antes);
        };
    };
    const Via vias[] = {
        {"Ctrl D", gaveta, movimento(Qt::Key_D)},
        {"Ctrl E", gaveta, movimento(Qt::Key_E)},
        {"function 18 of the menu", gaveta,
         [](Loja &loja, Resposta r) {
             const int antes = gavetas().size();
             // the cash form itself is left unsaved: the drawer opened before it
             loja.caixa.respostas["Tfcaixa"] = [](QDialog &) { return 0; };
             if (r == Resposta::Certa) loja.caixa.roteiro.responde(true); // "Confirma operação ?"
             Tfuntef menu;
             menu.funcao->setValue(18);
             menu.bokClick();
             return abriuagaveta(antes);
         }},
    };
    for (const Via &v : vias) {
        for (const Resposta r : respostas) {
            SCOPED_TRACE(std::string(v.nome) + ", " + senhavalida::nome(r));
            Loja loja(v.ajustes);
            InicioTeste inicio;
            loja.caixa.inst.escreve("portas.ini", "[PORTAS]\r\nLPT1=c:\\duvela\\lpt1.txt\r\n");
            loja.caixa.respostas["Tfvalida"] = [r](QDialog &d) {
                return senhavalida::responde(d, r, 2);
            };
            EXPECT_EQ(v.age(loja, r), r == Resposta::Certa);
        }
    }
}
