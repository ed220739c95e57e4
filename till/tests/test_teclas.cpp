// The key map of the sale screen: the pause, the error lock, payment mode, themes, NFC-e
// contingency, repeating the last item, the drawer, price check and leaving.
#include "apoiovenda.h"
#include "core/widgets/evfocuscolor.h"
#include "core/widgets/speedbutton.h"
#include "saledialogs/upaf4.h"
#include "stock/utroca.h"
#include "ubalcora.h"

#include <QComboBox>
#include <QListWidget>
#include <QTabWidget>

using namespace apoiovenda;

namespace {

// The key goes through the same tecla helper as the plain keys. The widget passed as campo gets it
// first, so a test can choose between the code field and the payment field.
void ctrl(QWidget *campo, Qt::Key k)
{
    tecla(campo, k, Qt::ControlModifier);
}

// Shared by the pause, contingency and Ctrl P tests: a cancelled password and a seller who is no
// manager end in this same text. The comparison is exact, so the carriage returns inside it must
// stay.
const QString naovalidada = QStringLiteral(
    "Operação não validada.\r Causas prováveis: Esta operação é valida somente para usuários "
    "com títulos de Gerentes ou executivos, \rA Senha pode estar inválida ou a operação de "
    "validação foi cancelada");

// The rows follow the key step by step: the setting and the amount to pay stop it before the
// question, the password after it. Each row builds its own Loja, so a pause set in one cannot leak
// into the next.
TEST(Teclas, CtrlSPausesOnlyWhenAllowedAndAManagerSaysSo)
{
    struct Caso
    {
        const char *nome;
        const char *param161;
        bool item;     // an item registered: an amount to pay
        int vendedor;  // 999: the password cancelled
        bool pergunta; // the question comes
        bool pausa;
    };
    const Caso casos[] = {{"setting off", "False", false, 2, false, false},
                          {"amount to pay", "True", true, 2, false, false},
                          {"password refused", "True", false, 999, true, false},
                          {"not a manager", "True", false, 1, true, false},
                          {"manager", "True", false, 2, true, true}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Loja loja(QStringLiteral("update param2 set param161='%1'").arg(c.param161));
        loja.caixa.vendedor(c.vendedor);
        auto tela = abretela();
        if (c.item) passa(*tela, "1");
        // The answer has to be scripted before the key is sent, because the dialogs are over by
        // the time ctrl returns.
        if (c.pergunta) loja.caixa.roteiro.responde(true);
        ctrl(tela->tcodigo, Qt::Key_S);
        EXPECT_EQ(tela->pausatudo, c.pausa);
        // A till that never paused reads back as an empty string, while one that was resumed reads
        // NAO, as the next test checks.
        EXPECT_EQ(valor("select pausa from flags"), c.pausa ? "SIM" : "");
        // The texts must come in this order, the question first and the refusal second. "not a
        // manager" expects both, "manager" only the question, and the first two rows an empty
        // list.
        QStringList esperado;
        if (c.pergunta) esperado << "Deseja pausar a operação de vendas? ";
        if (c.pergunta && !c.pausa) esperado << naovalidada;
        EXPECT_EQ(loja.caixa.textos(), esperado);
        EXPECT_EQ(loja.caixa.mostrou("Tfvalida"), c.pergunta ? 1 : 0);
        if (c.pausa) {
            EXPECT_EQ(s(tela->mensagem->text()), "Caixa em pausa");
        }
    }
}

TEST(Teclas, APausedTillTakesNoKeyButEscAndTheCtrlSThatResumes)
{
    Loja loja(QStringLiteral("update param2 set param161='True'"));
    loja.caixa.vendedor(2);
    auto tela = abretela();
    loja.caixa.roteiro.responde(true);
    ctrl(tela->tcodigo, Qt::Key_S);
    ASSERT_TRUE(tela->pausatudo);
    // The manager's pause has left one text, the question itself. The count must still be 1 after
    // the blocked keys, which shows that none of them raised a message.
    const int perguntas = loja.caixa.textos().size();

    // Typing, F5 and the other Ctrl keys go nowhere.
    passa(*tela, "1");
    EXPECT_EQ(linhas("select * from pdv"), 0);
    EXPECT_TRUE(tela->tcodigo->text().isEmpty());
    tecla(tela->tcodigo, Qt::Key_F5);
    ctrl(tela->tcodigo, Qt::Key_D);
    ctrl(tela->tcodigo, Qt::Key_Z);
    tecla(tela->tcodigo, Qt::Key_F12);
    EXPECT_EQ(loja.caixa.textos().size(), perguntas);
    // These checks pair with the keys above: F5 would have set PAGAR, Ctrl Z would have moved the
    // theme from PADRAO to AZUL, and F12 would have shown the menu.
    EXPECT_NE(s(tela->acompanha), "PAGAR");
    EXPECT_EQ(s(tela->corpadrao), "PADRAO");
    EXPECT_FALSE(tela->listamenu->isVisible());

    // Esc still asks to leave; staying keeps the pause.
    loja.caixa.roteiro.responde(false);
    tecla(tela->tcodigo, Qt::Key_Escape);
    EXPECT_EQ(s(loja.caixa.textos().last()), "Confirma a Saída do módulo PDV ?");
    EXPECT_TRUE(tela->isVisible());
    EXPECT_TRUE(tela->pausatudo);

    // Ctrl S ends it, again with a manager.
    loja.caixa.roteiro.responde(true);
    ctrl(tela->tcodigo, Qt::Key_S);
    EXPECT_EQ(s(loja.caixa.textos().last()), "Deseja retornar a operação de vendas? ");
    EXPECT_FALSE(tela->pausatudo);
    // Resuming writes NAO over the SIM of the pause; it does not empty the field.
    EXPECT_EQ(valor("select pausa from flags"), "NAO");
    EXPECT_EQ(s(tela->mensagem->text()), "Caixa Aberto");
    // The same call registered nothing during the pause, so the one row now comes from this item
    // alone.
    passa(*tela, "1");
    EXPECT_EQ(linhas("select * from pdv"), 1);
}

TEST(Teclas, TheErrorLockAsksBeforeLeavingAPosTerminalPaymentBehind)
{
    Loja loja;
    auto tela = abretela();
    // Code 999 is what brings on the error lock here. Without the lock F8 would have nothing to
    // release, hence the ASSERT on the next line.
    passa(*tela, "999");
    ASSERT_TRUE(tela->paratudo);
    // No payment is made: these two globals are set by hand to the state in which the lock asks
    // before it lets go.
    geral->tefconcluido = true;
    geral->nomedotef = QStringLiteral("POS CONTROLE");
    const QString pergunta = QStringLiteral("Você efetuou uma transação na maquininha e quer "
                                            "finalizar essa venda, tem certeza disso? ");

    loja.caixa.roteiro.responde(false);
    tecla(tela->tcodigo, Qt::Key_F8);
    EXPECT_TRUE(tela->paratudo);
    // Answering no keeps the lock and adds nothing after the question, so the refund notice
    // belongs to the yes alone.
    EXPECT_EQ(loja.caixa.textos(), QStringList{pergunta});

    loja.caixa.roteiro.responde(true);
    tecla(tela->tcodigo, Qt::Key_F8);
    EXPECT_FALSE(tela->paratudo);
    // The list of texts keeps growing through the test: the first question is from the refused F8,
    // the second question and the notice are from the accepted one.
    EXPECT_EQ(
        loja.caixa.textos(),
        QStringList({pergunta, pergunta, "Ok! Faça o estorno da venda diretamente na maquininha"}));
    EXPECT_EQ(s(tela->mensagem->text()), "Continue...");
}

TEST(Teclas, DuringPaymentTheFormKeysStopAtF5ButF3AndTheCtrlKeysAct)
{
    Loja loja(QStringLiteral("update param2 set param75='True', param75_1='True'"));
    // The buyer's form closes at once with 0 and hands over no buyer, so F3 is judged only by the
    // form having been opened.
    loja.caixa.respostas["Tfpaf4"] = [](QDialog &) { return 0; };
    auto tela = abretela();
    passa(*tela, "1");
    tecla(tela->tcodigo, Qt::Key_F5);
    ASSERT_EQ(s(tela->acompanha), "PAGAR");

    // The keys are sent to the form itself, not to a field, so the form's own key handling is what
    // gets tested. Outside payment Esc would ask about leaving and F12 would open the menu; here
    // neither may happen.
    for (Qt::Key k : {Qt::Key_F11, Qt::Key_Escape, Qt::Key_F6, Qt::Key_F12, Qt::Key_F7})
        tecla(tela.get(), k);
    EXPECT_TRUE(tela->isVisible());
    EXPECT_EQ(s(tela->acompanha), "PAGAR");
    EXPECT_FALSE(tela->listamenu->isVisible());
    EXPECT_TRUE(loja.caixa.textos().isEmpty());
    EXPECT_TRUE(loja.caixa.mostrados.empty());
    EXPECT_EQ(linhas("select * from pdv"), 1);

    tecla(tela.get(), Qt::Key_F3);
    EXPECT_EQ(loja.caixa.mostrou("Tfpaf4"), 1);
    // The payment field hands its Ctrl keys to the form first.
    ctrl(tela->tcodigopagamento, Qt::Key_Z);
    EXPECT_EQ(s(tela->corpadrao), "AZUL");
    // The refusal text is the proof that the key acted: Ctrl B got as far as its permission check
    // while the sale was still in payment.
    ctrl(tela->tcodigopagamento, Qt::Key_B);
    EXPECT_EQ(loja.caixa.textos(),
              QStringList{"Você não tem permissão para baixar títulos no frente de caixa"});
}

TEST(Teclas, F3ShowsTheBuyerTakenAndSaysWhenTheBuyersFormFails)
{
    Loja loja;
    // Counts the openings of the form: the first, with vez at 0, throws, and the second fills in
    // the buyer and returns 1. One test thus covers the failure and the retry after it.
    int vez = 0;
    loja.caixa.respostas["Tfpaf4"] = [&vez](QDialog &d) {
        if (vez++ == 0) throw std::runtime_error("sem memória");
        auto &f = static_cast<Tfpaf4 &>(d);
        f.comprador.cpfgeral = QStringLiteral("111.222.333-96");
        f.devolveu = true;
        return 1;
    };
    auto tela = abretela();
    passa(*tela, "1");
    tecla(tela.get(), Qt::Key_F3);
    EXPECT_EQ(loja.caixa.textos(), QStringList{"Erro ao tentar exibir o formulário de CPF!!"});
    EXPECT_TRUE(tela->cpfgeral.isEmpty());
    // A form that failed does not count as having asked, so the sale can still ask for the buyer.
    EXPECT_FALSE(tela->japediucpfparam91);

    tecla(tela.get(), Qt::Key_F3);
    EXPECT_EQ(s(tela->MENSAGEM2->text()), "111.222.333-96");
    EXPECT_TRUE(tela->MENSAGEM2->isVisible());
    // the buyer is asked once a sale: the first item's prompt will not come again
    EXPECT_TRUE(tela->japediucpfparam91);
}

TEST(Teclas, CtrlZStepsThroughTheTenThemesAndStartsOverForThisAndTheNextScreen)
{
    Loja loja;
    // The start-up form has to exist beside the sale screen, since the chosen theme is also stored
    // there for the next screen to take up.
    Tfbalcora inicio;
    auto tela = abretela();
    QStringList temas;
    // Ten presses go from PADRAO through the list and back to PADRAO; the eleventh gives AZUL
    // again, which proves the wrap.
    for (int i = 0; i < 11; ++i) {
        ctrl(tela->tcodigo, Qt::Key_Z);
        temas << tela->corpadrao;
    }
    EXPECT_EQ(temas, QStringList({"AZUL", "CINZA", "AZUL CLARO", "VERDE", "LARANJA", "AZUL/LARANJA",
                                  "VERDE/AMARELO", "BANDEIRA", "TURQUESA", "PADRAO", "AZUL"}));
    EXPECT_EQ(s(inicio.corpadrao), "AZUL");
    // The theme is on the screen at once: AZUL is white.
    EXPECT_EQ(tela->pgeral->palette().color(QPalette::Window), QColor(0xFF, 0xFF, 0xFF));
}

TEST(Teclas, CtrlCSwitchesContingencyAndAlwaysRewritesTheCaptions)
{
    const QString entrar =
        QStringLiteral("<F12> - Entrar em modo Contigência (Emissão de NFC-e Offline)");
    const QString sair =
        QStringLiteral("<F12> - Sair do modo Contigência (Emissão de NFC-e Normal)");
    // antes is the mode before the key and depois the mode expected after it. They differ only
    // when a manager's password is followed by a yes.
    struct Caso
    {
        const char *nome;
        bool sat;
        int vendedor;
        bool antes;
        bool resposta;
        bool depois;
    };
    const Caso casos[] = {{"SAT edition", true, 2, false, true, false},
                          {"password refused", false, 999, false, true, false},
                          {"into contingency", false, 2, false, true, true},
                          {"no to entering", false, 2, false, false, false},
                          {"no to leaving", false, 2, true, false, true},
                          {"leaving", false, 2, true, true, false}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Loja loja;
        loja.caixa.vendedor(c.vendedor);
        Tfbalcora inicio;
        inicio.duvelsat = c.sat;
        // A mark that is neither caption, so a rewrite shows even in the rows where the mode stays
        // as it was.
        inicio.bcontigencia->setText(QStringLiteral("?"));
        geral->modocontigencianfce = c.antes;
        auto tela = abretela();
        const QString cabecalho = tela->textocabecalho1;
        // Here the password comes before the question, the reverse of Ctrl S. The SAT edition
        // stops before the password, with Tfvalida shown 0 times, and seller 999 stops at it, with
        // Tfvalida shown once; neither gets to the question.
        const bool pergunta = !c.sat && c.vendedor != 999;
        if (pergunta) loja.caixa.roteiro.responde(c.resposta);
        ctrl(tela->tcodigo, Qt::Key_C);

        EXPECT_EQ(geral->modocontigencianfce, c.depois);
        EXPECT_EQ(loja.caixa.mostrou("Tfvalida"), c.sat ? 0 : 1);
        if (!pergunta) {
            EXPECT_EQ(loja.caixa.textos(), c.sat ? QStringList{} : QStringList{naovalidada});
            EXPECT_EQ(s(inicio.bcontigencia->text()), "?");
            EXPECT_EQ(tela->textocabecalho1, cabecalho);
            continue;
        }
        EXPECT_EQ(loja.caixa.textos(),
                  QStringList{c.antes ? "Deseja sair do modo contigência? "
                                      : "Deseja entrar em modo contigência? "});
        // The caption follows the resulting mode, not the answer: "no to entering" leaves the mode
        // off and still turns "?" into entrar, and "no to leaving" writes sair.
        EXPECT_EQ(inicio.bcontigencia->text(), c.depois ? sair : entrar);
        // The leading spaces are part of the text and differ: four before the contingency caption,
        // five before the online one.
        EXPECT_EQ(s(tela->textocabecalho1),
                  c.depois ? "    NFC-e em contigência" : "     NFC-e online");
    }
}

TEST(Teclas, InsertRepeatsTheLastItemAndDoesNothingOnAnEmptySale)
{
    Loja loja;
    auto tela = abretela();
    tecla(tela->tcodigo, Qt::Key_Insert);
    EXPECT_EQ(linhas("select * from pdv"), 0);
    EXPECT_TRUE(loja.caixa.textos().isEmpty());

    passa(*tela, "1");
    passa(*tela, "7890000010023");
    tecla(tela->tcodigo, Qt::Key_Insert);
    ASSERT_EQ(linhas("select * from pdv"), 3);
    // The repeat is compared with item 2, the newest before the key, and takes the next number, 3,
    // as a row of its own.
    EXPECT_EQ(valor("select codigoproduto from pdv where nitem=3"),
              valor("select codigoproduto from pdv where nitem=2"));
    EXPECT_EQ(tela->nitem, 3);
    EXPECT_TRUE(loja.caixa.textos().isEmpty());
}

TEST(Teclas, F9OpensTheDrawerAndAuditsItUnlessTheSupervisorIsCancelled)
{
    for (bool param176 : {true, false}) {
        SCOPED_TRACE(param176 ? "PARAM176 on, password cancelled" : "PARAM176 off");
        Loja loja(QStringLiteral("update param set gaveta='EPSON NAO FISCAL', "
                                 "portagaveta='c:\\duvela\\gaveta.bin';\n"
                                 "update param2 set param176='%1'")
                      .arg(param176 ? "True" : "False"));
        // A cancelled password is scripted in both runs, but only the run with PARAM176 on asks
        // for one. With it off the drawer must open all the same.
        loja.caixa.vendedor(999);
        // A name left over from some earlier authorisation. The audit line expected below has G in
        // both places, so it fails if this value slips in.
        geral->autorizadopor = QStringLiteral("GERENTE DEMONSTRACAO");
        const int auditoria = linhas(QStringLiteral("select * from auditoria"));
        auto tela = abretela();
        const QString mensagem = tela->mensagem->text();
        tecla(tela->tcodigo, Qt::Key_F9);

        // The drawer's port is set to a file, which lands in the test's own installation folder,
        // so the bytes sent can be read back. With the password cancelled the file must not even
        // be created.
        QFile gaveta(loja.caixa.inst.arquivo(QStringLiteral("gaveta.bin")));
        EXPECT_TRUE(loja.caixa.textos().isEmpty());
        EXPECT_EQ(tela->mensagem->text(), mensagem);
        if (param176) {
            EXPECT_EQ(loja.caixa.mostrou("Tfvalida"), 1);
            EXPECT_FALSE(gaveta.exists());
            EXPECT_EQ(linhas(QStringLiteral("select * from auditoria")), auditoria);
            continue;
        }
        EXPECT_EQ(loja.caixa.mostrou("Tfvalida"), 0);
        ASSERT_TRUE(gaveta.open(QIODevice::ReadOnly));
        // The length 7 is given because the third byte is zero: built from the literal alone, the
        // array would end after two bytes.
        EXPECT_EQ(gaveta.readAll(), QByteArray("\x1bp\x00\x19\xfa\r\n", 7));
        // nobody typed a password: the line names the operator, not whoever typed one last
        EXPECT_EQ(valor("select historico from auditoria order by codigo desc"),
                  "USUÁRIO: G - ABRIU GAVETA - autorizado por: G");
    }
}

TEST(Teclas, F10TogglesThePriceCheckInYellowAndBackToTheTheme)
{
    Loja loja;
    auto tela = abretela();
    // Read before the first F10, so the way back is checked against the colour really on screen
    // and not against a fixed one.
    const QColor tema = tela->pgeral->palette().color(QPalette::Window);
    tecla(tela->tcodigo, Qt::Key_F10);
    EXPECT_TRUE(tela->consultapreco);
    EXPECT_EQ(tela->pgeral->palette().color(QPalette::Window), QColor(0xFF, 0xFF, 0x00));
    EXPECT_TRUE(tela->mensagem->text().isEmpty());
    tecla(tela->tcodigo, Qt::Key_F10);
    EXPECT_FALSE(tela->consultapreco);
    EXPECT_EQ(tela->pgeral->palette().color(QPalette::Window), tema);
    EXPECT_EQ(s(tela->mensagem->text()), "Continue...");
    // An item passed after the second F10 is registered again, so the mode itself has ended and
    // not just its colour.
    passa(*tela, "1");
    EXPECT_EQ(linhas("select * from pdv"), 1);
}

TEST(Teclas, F12ShowsTheKeyMenuAndEscHidesItBeforeLeaving)
{
    Loja loja;
    auto tela = abretela();
    tecla(tela->tcodigo, Qt::Key_F12);
    ASSERT_TRUE(tela->listamenu->isVisible());
    EXPECT_EQ(tela->listamenu->geometry().top(), tela->cupom->geometry().top());
    // Has to be an ASSERT: item() returns null past the end of the list, and the checks below
    // would then dereference it for index 22.
    ASSERT_EQ(tela->listamenu->count(), 23);
    EXPECT_EQ(s(tela->listamenu->item(0)->text()), "<F1> - Consulta ítens ");
    EXPECT_EQ(s(tela->listamenu->item(13)->text()), "Ctrl C - Abre modo contigência ");
    EXPECT_EQ(s(tela->listamenu->item(22)->text()), "Esc - Sair");
    // The open menu uses up this Esc: it is hidden, the leaving question is not asked, and the
    // screen stays.
    tecla(tela->tcodigo, Qt::Key_Escape);
    EXPECT_FALSE(tela->listamenu->isVisible());
    EXPECT_TRUE(tela->isVisible());
    EXPECT_TRUE(loja.caixa.textos().isEmpty());
}

TEST(Teclas, EscWithALoadedPreSaleGivesItBackBeforeLeaving)
{
    Loja loja(QStringLiteral("insert into fecorca(numero,carregadonopdv) values(7,'SIM')"));
    loja.caixa.vendedor(2);
    auto tela = abretela();
    passa(*tela, "1");
    // Links the sale to pre-sale 7 by hand. The row inserted above already says it is loaded at a
    // till, which is the mark that leaving must clear.
    tela->numerodoorcamentocarregado = 7;
    loja.caixa.roteiro.responde(true);
    tecla(tela->tcodigo, Qt::Key_Escape);
    // first() needs a list that is not empty, so the test stops here if Esc said nothing.
    ASSERT_FALSE(loja.caixa.textos().isEmpty());
    EXPECT_EQ(s(loja.caixa.textos().first()),
              "O orçamento 7 está aberto nesse PDV, informe a senha para cancelar a venda e "
              "liberar o orçamento.");
    EXPECT_EQ(loja.caixa.mostrou("Tfvalida"), 1);
    // Leaving undoes the sale as a whole: the items go, the pre-sale loses its mark so that it can
    // be loaded again, and the screen closes.
    EXPECT_EQ(linhas("select * from pdv"), 0);
    EXPECT_EQ(valor("select carregadonopdv from fecorca where numero=7"), "");
    EXPECT_FALSE(tela->isVisible());
}

TEST(Teclas, RefusedRightsSayWhyAndOpenNothing)
{
    struct Caso
    {
        Qt::Key tecla;
        QStringList textos;
    };
    const QString semacesso = QStringLiteral("Você não tem acesso a essa função");
    const Caso casos[] = {
        {Qt::Key_D, {"Você não tem permissão para fazer sangria por aqui"}},
        {Qt::Key_E, {"Você não tem permissão para adicionar fundo de caixa por aqui"}},
        {Qt::Key_B, {"Você não tem permissão para baixar títulos no frente de caixa"}},
        {Qt::Key_F, {semacesso}},
        {Qt::Key_G, {semacesso}},
        {Qt::Key_K, {semacesso}},
        {Qt::Key_P, {naovalidada}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(QKeySequence(c.tecla).toString().toStdString());
        // Both settings and seller 1, who is no manager, are in place before the screen opens, so
        // each key in the table meets its refusal.
        Loja loja(QStringLiteral("update param set acesso11='False';\n"
                                 "update param2 set param202='True'"));
        loja.caixa.vendedor(1);
        auto tela = abretela();
        ctrl(tela->tcodigo, c.tecla);
        EXPECT_EQ(loja.caixa.textos(), c.textos);
        EXPECT_TRUE(tela->isVisible());
        // The letter of a refused Ctrl key must not end up as typed text in the code field.
        EXPECT_TRUE(tela->tcodigo->text().isEmpty());
    }
}

TEST(Teclas, CtrlGOpensTheExchangeFormOnItsCustomerTabAlone)
{
    Loja loja(QStringLiteral("update param set acesso11='True'"));
    Tfbalcora inicio;
    bool somente = false, sotabcliente = false;
    QColor foco;
    // This runs in place of the dialog while the form is still alive. What the test needs is
    // copied into locals here, since the form is gone once the key returns.
    loja.caixa.respostas["Tftroca"] = [&](QDialog &d) {
        auto &f = static_cast<Tftroca &>(d);
        foco = inicio.TEVFOCUS->cor();
        // Called by hand so that the form sets up its tabs before they are read.
        f.FormShow();
        somente = f.somentecliente;
        // Both halves are needed: the customer tab must be the current one, and the first tab must
        // be hidden so that nobody can switch to it.
        sotabcliente = f.paginas->currentWidget() == f.Cliente && !f.paginas->isTabVisible(0);
        return 0;
    };
    auto tela = abretela();
    ctrl(tela->tcodigo, Qt::Key_G);
    EXPECT_EQ(loja.caixa.mostrou("Tftroca"), 1);
    EXPECT_TRUE(somente);
    EXPECT_TRUE(sotabcliente);
    EXPECT_EQ(ftroca, nullptr); // the caller freed it
    // light yellow while the customer is registered, the theme's colour after
    EXPECT_EQ(foco, QColor(0xFF, 0xFF, 0x80));
    EXPECT_EQ(inicio.TEVFOCUS->cor(), QColor(0x00, 0x00, 0xFF));
}

} // namespace
