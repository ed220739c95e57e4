// The per-user settings form on the template database: the pages from the catalogue, the user
// search and the save that leaves the session with its own user, the new user and its
// password, the checks of the save, the report access.
#include "core/consultatabela.h"
#include "core/dispositivos.h"
#include "core/formularioinicial.h"
#include "core/gravacao.h"
#include "core/modal.h"
#include "core/parametros.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "platform/printer/saidaimpressora.h"
#include "platform/printer/servicoimpressao.h"
#include "testsupport/formularioinicialteste.h"
#include "testsupport/instalacao.h"
#include "testsupport/pseudoterminal.h"
#include "testsupport/roteiro.h"
#include "uparam.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSerialPort>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString valor(const QString &sql)
{
    Dataset d(&geral->conexao);
    d.open(sql);
    return d.isEmpty() ? QString() : d.field(0).asString();
}

// The template with the demo's user G (logged in) and a till user CAIXA1.
struct Parametros
{
    Parametros()
    {
        for (const char *sql :
             {"insert into param(codigo,usuario,senha,acesso61) values(1,'G','S','True')",
              "insert into param2(codigo,usuario,ndecquantidade) values(1,'G',3)",
              "insert into param3(codigo,usuario) values(1,'G')",
              "insert into param(codigo,usuario,senha) values(2,'CAIXA1','1')",
              "insert into param2(codigo,usuario) values(2,'CAIXA1')",
              "insert into param3(codigo,usuario) values(2,'CAIXA1')",
              "set generator GEN_PARAM_ID to 10"})
            EXPECT_TRUE(gravabanco(sql)) << sql;
        geral->clientparam.open("Select first 1 * from PARAM where USUARIO='G' order by codigo");
        geral->clientparam2.open("Select first 1 * from param2 where USUARIO='G' order by codigo");
        geral->clientparam3.open("Select first 1 * from PARAM3 where USUARIO='G' order by codigo");
        form = new TfPARAM;
        form->show();
    }
    ~Parametros()
    {
        delete fPARAM;
        definerespostamodal({});
    }
    // F2: the lookup answers with the user's code.
    void escolhe(const QString &codigo)
    {
        definerespostamodal([codigo](QDialog &) {
            retornoconsulta = codigo;
            return 1;
        });
        form->pesquisaregistros();
        definerespostamodal({});
    }
    void marca(const QString &legenda)
    {
        QCheckBox *c = form->marca(legenda);
        ASSERT_TRUE(c) << legenda.toStdString();
        c->click();
    }
    void digita(const char *tabela, const char *coluna, const QString &texto)
    {
        auto *e = static_cast<QLineEdit *>(form->controle(tabela, coluna));
        e->setText(texto);
        emit e->textEdited(texto);
    }

    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    TfPARAM *form;
};

TEST(Parametros, PagesSearchAndColumnsBoundTwice)
{
    Parametros p;
    TfPARAM &f = *p.form;
    EXPECT_EQ(f.paginas->count(), 13);
    EXPECT_EQ(f.paginas->tabText(12), "Plataformas integradas");
    EXPECT_EQ(f.tcodigo->text(), "1");
    EXPECT_EQ(f.tusuario->text(), "G");
    EXPECT_TRUE(f.marca("14) - Fechamento do Caixa")->isChecked());
    // the rights page's title and the captions of the rights the sub-rights refine
    auto *titulo = f.findChild<QLabel *>(QStringLiteral("tituloacessibilidade"));
    ASSERT_NE(titulo, nullptr);
    EXPECT_EQ(titulo->text(), "Acesso aos módulos do sistema");
    EXPECT_TRUE(f.paginas->widget(1)->isAncestorOf(titulo));
    for (const char *legenda :
         {"11) Consulta rápida F4", "15) Agenda Integrada com Clientes",
          "36) Lanc de Contas a receber", "41) Lanc de Contas a pagar", "45) Lançamentos Bancários",
          "22) Gerador de Contas", "59) Gerencia NFe", "83) Mostrar compromissos do dia",
          "147) - Muda tabela de preços no orçto/venda"})
        EXPECT_NE(f.marca(QString::fromUtf8(legenda)), nullptr) << legenda;

    QCheckBox *frente = f.marca("10) - Captura nº da transação do cartão e imprime no cupom");
    EXPECT_FALSE(frente->isChecked());
    p.marca("150) - Consulta clientes c/nome fantasia");
    EXPECT_TRUE(frente->isChecked());
    EXPECT_EQ(parametro(geral->clientparam2, "PARAM152"), "True");

    f.tbuscaparametro->setText("balanca");
    f.p0->click();
    EXPECT_TRUE(f.pnl_mensagem->isVisible());
    EXPECT_TRUE(f.mostraparametros->toPlainText().contains(
        "Aba: Parâmetros                      46) - Capturar preço na balança eletrônica"))
        << f.mostraparametros->toPlainText().toStdString();
    f.tbuscaparametro->setText("xyz");
    f.p0->click();
    EXPECT_EQ(p.roteiro.textos(), std::vector<QString>{"Parâmetro não encontrado."});
    // the panel follows the pages when the form changes size
    f.resize(f.width() + 200, f.height() + 100);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.pnl_mensagem->geometry().center(), f.paginas->geometry().center());

    // letters never reach a number column
    auto *casas = static_cast<QLineEdit *>(f.controle("PARAM2", "ndecquantidade"));
    casas->setFocus();
    QTest::keyClicks(casas, "a");
    EXPECT_EQ(casas->text(), "3");
}

TEST(Parametros, AnotherUserSavedAndTheSessionKeepsItsOwn)
{
    Parametros p;
    TfPARAM &f = *p.form;
    EXPECT_EQ(f.tcordoscampos->currentText(), "clWindow");
    // each user keeps its own colour of the fields, one the list lacks too
    ASSERT_TRUE(gravabanco("update param3 set cordoscampos='clWebOrange' where codigo=2"));
    p.escolhe("2");
    EXPECT_EQ(f.tusuario->text(), "CAIXA1");
    EXPECT_EQ(f.tcordoscampos->currentText(), "clWebOrange");
    EXPECT_FALSE(f.marca("14) - Fechamento do Caixa")->isChecked());
    f.paginas->setCurrentIndex(2);
    p.marca("14) - Fechamento do Caixa");
    p.roteiro.responde(true);
    EXPECT_TRUE(f.bsalvaClick());
    EXPECT_EQ(valor("select acesso61 from param where usuario='CAIXA1'"), "true");
    EXPECT_EQ(valor("select cordoscampos from param3 where codigo=2"), "clWebOrange");
    EXPECT_EQ(f.tcordoscampos->currentText(), "clWindow");
    EXPECT_EQ(p.roteiro.textos(), std::vector<QString>{"Confirma a Gravação deste registro ?"});
    f.bsai->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(parametro(geral->clientparam, "USUARIO"), "G");
    EXPECT_EQ(parametro(geral->clientparam, "ACESSO61"), "True");
    EXPECT_EQ(parametro(geral->clientparam2, "USUARIO"), "G");
    EXPECT_EQ(geral->clientparam.estado(), Dataset::Estado::Navegando);
}

TEST(Parametros, ANewUserNeedsAPasswordStoredEnciphered)
{
    Parametros p;
    TfPARAM &f = *p.form;
    f.binsere->click();
    EXPECT_EQ(f.tcodigo->text(), "11");
    EXPECT_FALSE(f.bsalva->isEnabled() == false);
    EXPECT_FALSE(f.binsere->isEnabled());
    f.tusuario->setText("NOVO");
    emit f.tusuario->textEdited("NOVO");
    EXPECT_FALSE(f.bsalvaClick());
    f.tsenha->setText("123");
    emit f.tsenha->textEdited("123");
    p.roteiro.responde(true);
    EXPECT_TRUE(f.bsalvaClick());
    EXPECT_EQ(p.roteiro.textos(),
              (std::vector<QString>{"Atenção!\rA SENHA está em branco, por isso não é possível "
                                    "salvar esta SENHA",
                                    "Confirma a Gravação deste registro ?"}));
    const QString senha = valor("select senha from param where usuario='NOVO'");
    EXPECT_NE(senha, "123");
    EXPECT_EQ(geral->criptoentradasistema.CriptoHexToText(senha), "123");
    EXPECT_EQ(valor("select usuario from param2 where codigo=11"), "NOVO");
    EXPECT_EQ(valor("select usuario from param3 where codigo=11"), "NOVO");
    // the session's own user is back
    EXPECT_EQ(f.tusuario->text(), "G");
}

TEST(Parametros, TheSaveChecksItsNumbers)
{
    struct Caso
    {
        const char *coluna;
        const char *valor;
        const char *mensagem; // empty: accepted
    };
    const Caso casos[] = {
        {"ndecquantidade", "6",
         "Quantidade de casas decimais da quantidade de venda não pode ser maio que 5"},
        {"ndecquantidade", "5", ""},
        {"numeracaoiniciocomanda", "900",
         "Erro na numeração da comanda: 900 A faixa de numeração de 900 a 999 é utilizada para "
         "balcão! Favor escolher outra"},
        {"numeracaoiniciocomanda", "999",
         "Erro na numeração da comanda: 999 A faixa de numeração de 900 a 999 é utilizada para "
         "balcão! Favor escolher outra"},
        {"numeracaoiniciocomanda", "899", ""},
        {"numeracaoiniciocomanda", "1000", ""},
        {"numerodobalcao", "", ""},
        {"numerodobalcao", "950", ""},
        {"numerodobalcao", "1",
         "Erro na numeração do balcão: 1 A faixa de numeração de 900 a 999 é utilizada para "
         "balcão! Favor escolher outra"},
        {"numerodobalcao", "1000",
         "Erro na numeração do balcão: 1000 A faixa de numeração de 900 a 999 é utilizada para "
         "balcão! Favor escolher outra"},
    };
    for (const Caso &c : casos) {
        Parametros p;
        p.digita("PARAM2", c.coluna, c.valor);
        const bool aceita = QString(c.mensagem).isEmpty();
        if (!QString(c.coluna).startsWith("ndec"))
            p.roteiro.responde(true);
        else if (aceita)
            p.roteiro.responde(true);
        EXPECT_EQ(p.form->bsalvaClick(), aceita) << c.coluna << c.valor;
        const auto textos = p.roteiro.textos();
        if (!aceita) {
            EXPECT_EQ(textos.back(), c.mensagem);
        }
        p.form->close();
    }
}

TEST(Parametros, ReportAccessTogglesAndABlankPasswordKeepsTheFormOpen)
{
    Parametros p;
    ASSERT_TRUE(gravabanco("insert into instrucoesexporta(codigo,nome) values(7,'Vendas')"));
    TfPARAM &f = *p.form;
    f.paginas->setCurrentIndex(2);
    ASSERT_EQ(f.graderelatorios->rowCount(), 1);
    QStringList vistos;
    for (int i = 0; i < 3; ++i) {
        f.graderelatoriosDblClick(0);
        vistos << valor("select acesso from acessorel where usuario='G' and codrel=7");
        EXPECT_EQ(f.graderelatorios->item(0, 2)->text(), vistos.last());
    }
    EXPECT_EQ(vistos, QStringList({"NAO", "SIM", "NAO"}));
    EXPECT_EQ(valor("select count(*) from acessorel"), "1");

    f.alterasenhaClick();
    f.close();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(p.roteiro.textos(), std::vector<QString>{"Escolha uma senha"});
}

} // namespace

namespace {

TEST(Parametros, RulesOfSingleBoxesAndTheReportNumbers)
{
    Parametros p;
    TfPARAM &f = *p.form;
    // switching unit transformation on asks for the quantity as well
    ASSERT_TRUE(gravabanco("update param set param3='False', param2='False' where codigo=1"));
    p.escolhe("1");
    p.marca("03) - Usa Transformação de Unidade");
    EXPECT_TRUE(f.marca("02) - Digita Quantidade na Venda")->isChecked());
    EXPECT_EQ(parametro(geral->clientparam, "PARAM2"), "True");
    p.marca("172) - Gera troco na baixa de contas a receber");
    p.marca("154) - Abre venda/orçamento automaticamente no retaguarda F5");
    p.marca("Somente Orçto");
    EXPECT_FALSE(
        f.marca("154) - Abre venda/orçamento automaticamente no retaguarda F5")->isChecked());
    EXPECT_EQ(p.roteiro.textos(),
              (std::vector<QString>{
                  "Ao ligar este parâmetro, se torna obrigatória a digitação da quantidade",
                  "Atenção!\n\nPara este recurso funcionar, confirme se o parâmetro\n\"TRANSPORTA "
                  "DIRETO PRO CAIXA\" está definido como SIM no cadastro da forma de pagamento."}));

    // a report number shows only for its personalised model
    QWidget *numero = f.controle("PARAM", "nrelatoriopersonalizado");
    auto *modelo = static_cast<QComboBox *>(f.controle("PARAM", "MODELOORCAMENTO"));
    f.paginas->setCurrentIndex(5);
    modelo->setCurrentIndex(0);
    EXPECT_FALSE(numero->isVisibleTo(&f));
    modelo->setCurrentIndex(15);
    EXPECT_TRUE(numero->isVisibleTo(&f));
    EXPECT_EQ(parametro(geral->clientparam, "MODELOORCAMENTO"), "16 - Orçamento personalizado");

    // "Atualiza PDVs" saved switches it on for every user
    p.marca("12) - Atualiza PDVs Frente Caixa");
    p.roteiro.responde(true);
    EXPECT_TRUE(f.bsalvaClick());
    EXPECT_EQ(valor("select count(*) from param2 where param87='True'"), "2");
}

TEST(Parametros, DeliveryNumberingAndDeletingAUser)
{
    Parametros p;
    TfPARAM &f = *p.form;
    p.digita("PARAM2", "Numerodemesas", "20");
    p.digita("PARAM2", "numeracaoiniciocomanda", "30");
    p.digita("PARAM2", "NUMEROentregainicial", "25");
    f.Button3->click();
    EXPECT_EQ(static_cast<QLineEdit *>(f.controle("PARAM2", "NUMEROentregainicial"))->text(), "0");
    p.digita("PARAM2", "NUMEROentregainicial", "500");
    f.Button3->click();
    EXPECT_EQ(p.roteiro.textos(),
              std::vector<QString>{"Nº de início das entregas não pode ser menor ou igual ao "
                                   "número de comandas"});
    EXPECT_EQ(valor("select gen_id(GEN_ORCAMENTO_ID,0) from rdb$database"), "500");

    p.escolhe("2");
    p.roteiro.responde(false);
    f.bexclui->click();
    p.roteiro.responde(true);
    f.bexclui->click();
    EXPECT_EQ(valor("select count(*) from param where codigo=2"), "0");
    EXPECT_EQ(valor("select count(*) from param2 where codigo=2"), "0");
    EXPECT_EQ(valor("select count(*) from param3 where codigo=2"), "0");
    // nothing is loaded: no password, the form stays until a user is
    f.close();
    EXPECT_TRUE(f.isVisible());
    p.escolhe("1");
    f.close();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(parametro(geral->clientparam, "USUARIO"), "G");
    const auto textos = p.roteiro.textos();
    EXPECT_EQ(std::count(textos.begin(), textos.end(), QString("Exclusão Cancelada .")), 1);
}

} // namespace

namespace {

TEST(Parametros, TheDrawerTestOpensItsPortWithTheSalesSettings)
{
    Parametros p;
    PseudoTerminal gaveta;
    p.inst.escreve("portas.ini", "[PORTAS]\r\nCOM4=" + gaveta.escravo() + "\r\n");
    TfPARAM &f = *p.form;
    auto *porta = static_cast<QComboBox *>(f.controle("PARAM2", "PORTAgaveta"));
    porta->setCurrentText("COM4");
    static_cast<QComboBox *>(f.controle("PARAM2", "velocidadegaveta"))->setCurrentText("9600");
    f.Button2->click();
    ASSERT_TRUE(portaserialaberta());
    EXPECT_EQ(portaserialaberta()->baudRate(), 9600);
    porta->setCurrentText("COM5");
    p.inst.escreve("portas.ini", "[PORTAS]\r\nCOM5=/nao/existe\r\n");
    f.Button2->click();
    EXPECT_EQ(p.roteiro.textos().front(), "Porta aberta com sucesso");
    EXPECT_EQ(p.roteiro.textos().back(), "Erro ao abrir porta, verifique configuração");
}

} // namespace

namespace {

using InicioFalso = FormularioInicialTeste;

TEST(Parametros, TheKeyboardDisplayTestWritesBothLinesOnTheDisplay)
{
    const QByteArray reset("\x1b\x40", 2), limpa("\x0c", 1);
    const auto linha = [](int n, const QString &texto) {
        return QByteArray("\x1f\x24\x01", 3) + char(n) + textoimpressora(texto.leftJustified(40));
    };
    struct Caso
    {
        const char *modelo;
        const char *porta; // in portas.ini: "pty" for the display's pseudo-terminal
        int numero;        // the display's model afterwards
        bool escreve;
        const char *mensagem; // the start of the error, empty for none
    };
    const Caso casos[] = {
        {"GertecSerial", "pty", 1, true, ""},
        {"smakserial", "pty", 7, true, ""},
        {"", "pty", 0, false, ""},
        {"GertecTeclado", "/dev/nao-existe-balcora", 2, false,
         "Erro ao ativar teclado personalizado: "},
    };
    for (const Caso &c : casos) {
        Parametros p;
        PseudoTerminal display;
        InicioFalso inicio;
        const QString porta = QString(c.porta) == "pty" ? display.escravo() : QString(c.porta);
        p.inst.escreve("portas.ini", "[PORTAS]\r\nCOM4=" + porta + "\r\n");
        TfPARAM &f = *p.form;
        static_cast<QComboBox *>(f.controle("PARAM2", "portateclado"))->setCurrentText("COM4");
        static_cast<QComboBox *>(f.controle("PARAM2", "modeloteclado"))->setCurrentText(c.modelo);
        EXPECT_EQ(parametro(geral->clientparam2, "portateclado"), "COM4");
        f.Edit1->setText("Caixa 1 livre");
        f.SpeedButton10->click();
        EXPECT_EQ(inicio.ACBrDIS1.modelo, c.numero) << c.modelo;
        const QByteArray esperado = c.escreve
                                        ? reset + limpa + linha(1, "Caixa 1 livre") +
                                              linha(2, "Mórzan sistema de automação comercial")
                                        : QByteArray();
        EXPECT_EQ(display.le(esperado.size() + 1, 300), esperado) << c.modelo;
        const auto textos = p.roteiro.textos();
        if (QString(c.mensagem).isEmpty()) {
            EXPECT_TRUE(textos.empty()) << c.modelo;
        } else {
            ASSERT_EQ(textos.size(), 1u) << c.modelo;
            EXPECT_TRUE(textos.front().startsWith(c.mensagem)) << textos.front().toStdString();
        }
    }
}

class ImpressorasFixas : public ServicoImpressao
{
public:
    QStringList impressoras() const override { return {"Balcao", "Escritorio", "Gerencia"}; }
    QString padrao() const override { return "Escritorio"; }
    void imprime(const QString &, const QTextDocument &, const PapelRolo &) override {}
};

TEST(Parametros, PrinterPickersListThePrintServicesPrinters)
{
    ImpressorasFixas fixas;
    defineservicoimpressao(&fixas);
    struct Caso
    {
        QPushButton *TfPARAM::*botao;
        const char *tabela;
        const char *coluna;
    };
    const Caso casos[] = {{&TfPARAM::SpeedButton8, "PARAM", "Caminhoredeorcamento"},
                          {&TfPARAM::SpeedButton9, "PARAM2", "impressoranfce"}};
    for (const Caso &c : casos) {
        Parametros p;
        TfPARAM &f = *p.form;
        auto *lista = static_cast<QComboBox *>(f.controle(c.tabela, c.coluna));
        (f.*c.botao)->click();
        QStringList itens;
        for (int i = 0; i < lista->count(); ++i)
            itens << lista->itemText(i);
        EXPECT_EQ(itens, fixas.impressoras()) << c.coluna;
        EXPECT_EQ(lista->currentText(), "Balcao");
        // the first printer is the user's until another is chosen
        EXPECT_EQ(parametro(c.tabela == QString("PARAM") ? geral->clientparam : geral->clientparam2,
                            c.coluna),
                  "Balcao");
        EXPECT_EQ(f.focusWidget(), lista);
    }
    defineservicoimpressao(nullptr);
}

TEST(Parametros, ColourButtonsWriteTheChosenColourAsText)
{
    struct Caso
    {
        QPushButton *TfPARAM::*botao;
        const char *coluna;
    };
    const Caso casos[] = {{&TfPARAM::bcolor1, "cor_fundoform"},
                          {&TfPARAM::bcolor2, "cor_fundotop"},
                          {&TfPARAM::bcolor3, "cor_fundobotoes"}};
    for (const Caso &c : casos) {
        Parametros p;
        TfPARAM &f = *p.form;
        auto *edit = static_cast<QLineEdit *>(f.controle("PARAM3", c.coluna));
        // the palette left without a choice changes nothing
        definerespostamodal([](QDialog &d) {
            static_cast<QColorDialog &>(d).setCurrentColor(QColor(0x10, 0x20, 0x30));
            return int(QDialog::Rejected);
        });
        (f.*c.botao)->click();
        EXPECT_EQ(edit->text(), "") << c.coluna;
        EXPECT_EQ(parametro(geral->clientparam3, c.coluna), "") << c.coluna;

        definerespostamodal([](QDialog &d) {
            static_cast<QColorDialog &>(d).setCurrentColor(QColor(0x10, 0x20, 0x30));
            return int(QDialog::Accepted);
        });
        (f.*c.botao)->click();
        definerespostamodal({});
        QString esperado;
        corhex(QColor(0x10, 0x20, 0x30), esperado);
        EXPECT_EQ(edit->text(), esperado) << c.coluna;
        EXPECT_EQ(parametro(geral->clientparam3, c.coluna), esperado) << c.coluna;
        p.roteiro.responde(true);
        EXPECT_TRUE(f.bsalvaClick());
        EXPECT_EQ(valor(QString("select %1 from param3 where codigo=1").arg(c.coluna)), esperado);
    }
}

TEST(Parametros, TurnstileCardsListedEditedAndDeleted)
{
    Parametros p;
    for (const char *sql :
         {"insert into cartoescatraca(numeromagnetico,codigobarra) values('M2',20)",
          "insert into cartoescatraca(numeromagnetico,codigobarra) values('M1',10)",
          "insert into cartoescatraca(numeromagnetico,codigobarra) values('M3',30)"})
        ASSERT_TRUE(gravabanco(sql)) << sql;
    TfPARAM &f = *p.form;
    f.paginas->setCurrentIndex(11);
    QTableWidget *g = f.gradecatraca;
    ASSERT_EQ(g->rowCount(), 3);
    const auto indice = [&](const QString &nome) {
        for (int c = 0; c < g->columnCount(); ++c)
            if (g->horizontalHeaderItem(c)->text().toUpper() == nome) return c;
        return -1;
    };
    const int codigo = indice("CODIGOBARRA"), magnetico = indice("NUMEROMAGNETICO");
    ASSERT_GE(codigo, 0);
    ASSERT_GE(magnetico, 0);
    const auto coluna = [&](int c) {
        QStringList l;
        for (int i = 0; i < g->rowCount(); ++i)
            l << g->item(i, c)->text();
        return l;
    };
    EXPECT_EQ(coluna(codigo), QStringList({"10", "20", "30"}));

    // an edited cell goes into its row
    g->item(1, magnetico)->setText("M2B");
    EXPECT_EQ(valor("select numeromagnetico from cartoescatraca where codigobarra=20"), "M2B");
    g->item(1, codigo)->setText("25");
    EXPECT_EQ(valor("select codigobarra from cartoescatraca where numeromagnetico='M2B'"), "25");
    // letters in the number column are refused and the grid shows the row again
    g->item(1, codigo)->setText("abc");
    QCoreApplication::processEvents();
    EXPECT_EQ(p.roteiro.textos(), std::vector<QString>{"Valor inválido para CODIGOBARRA: abc"});
    EXPECT_EQ(coluna(codigo), QStringList({"10", "25", "30"}));

    // Ctrl Del deletes the current row
    g->setCurrentCell(0, 0);
    QTest::keyClick(g, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(coluna(codigo), QStringList({"25", "30"}));
    EXPECT_EQ(valor("select count(*) from cartoescatraca"), "2");
    EXPECT_EQ(valor("select count(*) from cartoescatraca where codigobarra=10"), "0");
}

} // namespace
