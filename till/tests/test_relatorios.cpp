// The user's stored reports on the demo installation: the list each user sees, the report
// loaded, saved, locked and deleted, its statements run read-only with their refused words
// as SQL words, the rows exported, printed as the plain listing or through the till's own
// layout, the layout designed, and the runs the sale screen and the cash closing start.
// By keys from the start-up form: F2, 15, the manager, a report written and run, exported
// as CSV.
#include "apoiovenda.h"
#include "core/dispositivos.h"
#include "core/logs.h"
#include "core/paths.h"
#include "core/sistema.h"
#include "core/widgets/evcheckbox.h"
#include "core/widgets/evdateedit.h"
#include "core/widgets/evdbgrid3d.h"
#include "core/widgets/evnumedit.h"
#include "platform/relatorio/previa.h"
#include "testsupport/leituraquefalha.h"
#include "testsupport/sefazteste.h"
#include "tillfunctions/exportacao.h"
#include "tillfunctions/u_relv18.h"
#include "tillfunctions/udesenho.h"
#include "tillfunctions/uexpcampos.h"
#include "tillfunctions/uuntef.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTabWidget>

using namespace apoiovenda;

namespace {

const QString vendedores = QStringLiteral(
    "insert into vendedor(codigo,nome,titulo,senha) values(901,'ANA','VENDEDOR','9');"
    "insert into vendedor(codigo,nome,titulo,senha) values(902,'JOÃO','VENDEDOR','9');"
    "update param set acesso64_1='True';");

const QString sqlvendedores = QStringLiteral(
    "select codigo,nome from vendedor where codigo between 901 and {param1} order by codigo");

// The demo installation after G's login, with the sellers and reports given.
struct Relatorios : Loja
{
    explicit Relatorios(const QString &ajustes = {})
        : Loja(vendedores + ajustes)
    {}
};

// A report form as its opener makes it, freed at the end.
struct Form
{
    Form()
        : f(new Tfexpcampos)
    {}
    ~Form() { delete f.data(); }
    Tfexpcampos *operator->() { return f.data(); }
    Tfexpcampos &operator*() { return *f; }
    QPointer<Tfexpcampos> f;
};

void escreve(Tfexpcampos &f, const QString &nome, const QString &sql, const QString &param1 = {})
{
    f.tnome->setText(nome);
    f.tcomandos[0]->setPlainText(sql);
    f.param[0]->setText(param1);
}

QStringList entradas(const Tfexpcampos &f)
{
    QStringList r;
    for (int i = 0; i < f.relatorio->count(); ++i)
        r << f.relatorio->itemText(i);
    return r;
}

// The reports print on a printer that writes a PDF file of the installation.
QString impressorapdf(Loja &loja)
{
    loja.caixa.inst.escreve("portas.ini", "[PDF]\r\nRelatorios=c:\\duvela\\relatorio.pdf\r\n");
    selecionaimpressora(QStringLiteral("Relatorios"));
    EXPECT_EQ(impressoraatual(), "Relatorios");
    return loja.caixa.inst.arquivo(QStringLiteral("relatorio.pdf"));
}

bool paisagem(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(20000);
    // "842 x 595 pts (A4)": wider than high
    static const QRegularExpression paisagem(QStringLiteral(R"(Page size:\s+84\d(\.\d+)? x 59)"));
    return paisagem.match(QString::fromUtf8(p.readAllStandardOutput())).hasMatch();
}

QByteArray le(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The save dialog answered with this file.
void arquivo(Loja &loja, const QString &local)
{
    loja.caixa.respostas["QFileDialog"] = [local](QDialog &d) {
        static_cast<QFileDialog &>(d).selectFile(local);
        return local.isEmpty() ? 0 : 1;
    };
}

} // namespace

// Each user sees what acessorel does not hide; numbers past 999 are listed whole and load
// themselves, from the list and unattended; the empty first entry loads nothing.
TEST(Relatorios, TheListShowsWhatTheUserMaySeeByWholeNumbers)
{
    Relatorios loja(QStringLiteral(
        "insert into instrucoesexporta(codigo,nome,comandos) values(7,'VENDAS','select 7 from "
        "rdb$database');"
        "insert into instrucoesexporta(codigo,nome,comandos) values(8,'OCULTO','select 8 from "
        "rdb$database');"
        "insert into instrucoesexporta(codigo,nome,comandos) values(9,'LIBERADO','select 9 "
        "from rdb$database');"
        "insert into instrucoesexporta(codigo,nome,comandos,param1,imprimedireto) values(1007,"
        "'CREDITO','select nome from vendedor where codigo={param1}','901','True');"
        "insert into acessorel(usuario,codrel,acesso) values('G',8,'NAO');"
        "insert into acessorel(usuario,codrel,acesso) values('G',9,'SIM');"
        "insert into acessorel(usuario,codrel,acesso) values('H',7,'NAO');"
        "insert into acessorel(usuario,codrel,acesso) values('G',1007,'');"));
    Form f;
    f->FormShow();
    EXPECT_EQ(entradas(*f), (QStringList{" ", "007 - VENDAS", "009 - LIBERADO", "1007 - CREDITO"}));
    f->relatorio->setCurrentIndex(3);
    f->relatorioClick();
    EXPECT_EQ(f->tcodigo->text(), "1007");
    EXPECT_EQ(f->tnome->text(), "CREDITO");
    EXPECT_EQ(f->param[0]->text(), "901");
    EXPECT_TRUE(f->imprimedireto->isChecked());
    EXPECT_EQ(f->relatorio->currentText(), "1007 - CREDITO");

    f->relatorio->setCurrentIndex(0);
    f->relatorioClick();
    EXPECT_EQ(loja.caixa.textos().value(0),
              "Erro ao selecionar relatório: ' ' não é um número de relatório");
    EXPECT_EQ(f->tcodigo->text(), "1007");

    // the unattended pick of 1007 loads 1007, not 7
    Form g;
    g->fechcaixa = true;
    g->nrelatoriopersonalizado = 1007;
    g->valorparam1 = QStringLiteral("902");
    g->FormShow();
    loja.caixa.respostas["Tftela"] = [](QDialog &) { return 3; };
    g->Timer1Timer();
    EXPECT_EQ(g->tnome->text(), "CREDITO");
    EXPECT_EQ(g->cliconsulta.fieldByName("nome").asString(), "JOÃO");
}

// The refused words are words of the statements; everything else runs, each statement in a
// transaction that cannot write: a procedure that would write fails, and nothing moves. A
// generator, which no transaction undoes, is not stepped: gen_id, next value for and the
// procedures that step one (themselves or through another) are refused, and so is a statement
// too long for the engine to parse.
TEST(Relatorios, StatementsRunReadOnlyAndOnlyRealWordsAreRefused)
{
    Relatorios loja(QStringLiteral(
        "insert into bancos(codigo,banco,nome,saldo) values(90,1,'CAIXA',999);"
        "insert into lanbanco(codigo,banco,dt_lancamento,debito_credito,valor) "
        "values(1,90,'2024-03-10','CREDITO',100);"
        "update bancos set saldo=999 where codigo=90;"
        "create procedure zerabancos returns (n integer) as begin update bancos set saldo=0; "
        "n=1; suspend; end;"
        "create procedure sobegerador returns (n bigint) as begin "
        "n=gen_id(gen_produtos_id,1000); suspend; end;"
        "create procedure sobeoutro returns (n bigint) as begin "
        "for select n from sobegerador into :n do suspend; end;"
        "create procedure zeraaparte returns (n integer) as begin in autonomous transaction do "
        "update bancos set saldo=0; n=1; suspend; end;"));
    const auto estado = [] {
        return valor("select list(codigo||':'||saldo_anterior||':'||saldo_atual) from lanbanco") +
               "|" + valor("select saldo from bancos where codigo=90") + "|" +
               valor("select gen_id(gen_produtos_id,0) from rdb$database");
    };
    ASSERT_EQ(valor("select count(*) from rdb$procedures where rdb$procedure_name in "
                    "('ZERABANCOS','ZERAAPARTE')"),
              "2");
    const std::string antes = estado();
    Form f;
    f->FormShow();
    struct Caso
    {
        const char *sql;
        const char *mensagem; // empty: runs
        const char *param1 = "D'X";
    };
    const Caso casos[] = {
        {"drop table vendedor", "Comando DROP é proibido para esta operação: "},
        {"select 1 as dataalteracao from rdb$database", ""},
        {"select * from consertasaldobanco(90, '2024-03-01')", "1) Instrução inválida: "},
        {"select * from zerabancos", "1) Instrução inválida: "},
        {"select * from zeraaparte", "1) Instrução inválida: "},
        {"update bancos set saldo=0", "1) Instrução inválida: "},
        {"select nome from vendedor where nome='{param1}'", "1) Instrução inválida: "},
        {"select codigo from vendedor where codigo={param2}",
         "Esse relatório usa o parâmetro 2, favor preenchê-lo"},
        {"select gen_id(GEN_PRODUTOS_ID, 1000) from rdb$database",
         "Comando GEN_ID é proibido para esta operação: altera geradores"},
        {"select next value for gen_produtos_id from rdb$database",
         "Comando NEXT VALUE FOR é proibido para esta operação: altera geradores"},
        {"select 'gen_id(x,1)' as texto from rdb$database", ""},
        {"select * from SOBEGERADOR", "Comando SOBEGERADOR é proibido para esta operação: "},
        {"select n from sobeoutro", "Comando SOBEOUTRO é proibido para esta operação: "},
        // what a parameter puts into the statement is held to the same rule
        {"select {param1} as n from rdb$database",
         "Comando GEN_ID é proibido para esta operação: altera geradores",
         "gen_id(gen_produtos_id,1000)"},
        {"select '{param1}' as n from rdb$database",
         "Comando SOBEGERADOR é proibido para esta operação: ",
         "' || (select n from sobegerador) || '"},
        {"select '{param1}' as n from rdb$database", "", "gen_id(gen_produtos_id,1000)"},
        // the words as the engine reads them: a q'...' literal ends at its delimiter and its
        // apostrophe, and a routine may be named in quotes
        {"select q'{'}' as a, gen_id(gen_produtos_id,1000) from rdb$database",
         "Comando GEN_ID é proibido para esta operação: altera geradores"},
        {"select Q'(it's)' as a, gen_id(gen_produtos_id,1000) from rdb$database",
         "Comando GEN_ID é proibido para esta operação: altera geradores"},
        {"select q'x'x' as a, next value for gen_produtos_id from rdb$database",
         "Comando NEXT VALUE FOR é proibido para esta operação: altera geradores"},
        {"select 1 as a, q'{'}' as b from rdb$database", ""},
        {"select n from \"SOBEGERADOR\"", "Comando SOBEGERADOR é proibido para esta operação: "},
        {"select {param1} as n from rdb$database",
         "Comando GEN_ID é proibido para esta operação: altera geradores",
         "q'{'}', gen_id(gen_produtos_id,1000)"},
        {"select '{param1}' as n from rdb$database",
         "Comando GEN_ID é proibido para esta operação: altera geradores",
         "' || q'{'}' || gen_id(gen_produtos_id,1000) || '"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.sql);
        const qsizetype vistos = loja.caixa.textos().size();
        escreve(*f, QStringLiteral("TESTE"), QString::fromUtf8(c.sql), QString::fromUtf8(c.param1));
        f->pesquisarClick();
        const QStringList t = loja.caixa.textos().mid(vistos);
        if (*c.mensagem) {
            ASSERT_FALSE(t.isEmpty());
            EXPECT_TRUE(t.first().startsWith(QString::fromUtf8(c.mensagem)))
                << t.first().toStdString();
        } else {
            EXPECT_TRUE(t.isEmpty()) << t.join('|').toStdString();
            EXPECT_EQ(f->nreg->text(), "Nº Registros: 1");
        }
    }
    // a statement as long as the engine survives runs; one longer is refused before it goes
    const auto longa = [](int somas) {
        return "select 1" + QString(QStringLiteral("+1")).repeated(somas) +
               " as a from rdb$database";
    };
    escreve(*f, QStringLiteral("TESTE"), longa(9000));
    f->pesquisarClick();
    EXPECT_EQ(f->nreg->text(), "Nº Registros: 1");
    escreve(*f, QStringLiteral("TESTE"), longa(100000));
    f->pesquisarClick();
    EXPECT_EQ(loja.caixa.textos().last(), "Instrução 1 muito longa: no máximo 20000 caracteres");
    EXPECT_EQ(estado(), antes);
    // a statement 2 that fails says so with its own number
    f->tcomandos[1]->setPlainText(QStringLiteral("select x from naoexiste"));
    escreve(*f, QStringLiteral("TESTE"), QStringLiteral("select 1 as a from rdb$database"));
    f->pesquisarClick();
    EXPECT_TRUE(loja.caixa.textos().last().startsWith("2) Instrução 2 inválida: "));
    // no rows: the report is saved and says there is nothing
    f->tcomandos[1]->clear();
    escreve(*f, QStringLiteral("TESTE"), QStringLiteral("select 1 from rdb$database where 1=0"));
    f->pesquisarClick();
    EXPECT_EQ(loja.caixa.textos().last(), "Não há dados para exportar");
}

// No report shows a password or a key, typed into the statement or into a parameter: the run
// is refused with its reason and the grid stays empty; the sellers' other columns still show.
TEST(Relatorios, NoReportShowsAPasswordOrAKey)
{
    Relatorios loja(QStringLiteral(
        "update lojas set senhacertificado='Pfx#2024', nfcecodigotoken='CSC0A1B2C3D4E5F';"
        "create view chaves as select codigo, senhacertificado as c from lojas;"
        "create view chavesdenovo as select * from chaves;"
        "create view nomes as select codigo, nome from vendedor;"));
    Form f;
    f->FormShow();
    const struct
    {
        const char *sql, *param1, *mensagem;
    } casos[] = {
        {"select nome, senha from vendedor", "",
         "Coluna SENHA é proibida para esta operação: guarda senha ou chave"},
        {"select * from lojas", "",
         "Comando * é proibido para esta operação: a tabela LOJAS guarda senhas ou chaves, "
         "nomeie as colunas"},
        {"select {param1} as x from lojas", "senhacertificado",
         "Coluna SENHACERTIFICADO é proibida para esta operação: guarda senha ou chave"},
        {"select codigo from lojas where nfcecodigotoken starting with 'C'", "",
         "Coluna NFCECODIGOTOKEN é proibida para esta operação: guarda senha ou chave"},
        // a view that reads one, or reads such a view
        {"select * from \"CHAVESDENOVO\"", "",
         "Comando CHAVESDENOVO é proibido para esta operação: lê senha ou chave"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.sql);
        const qsizetype vistos = loja.caixa.textos().size();
        escreve(*f, QStringLiteral("SEGREDOS"), QString::fromUtf8(c.sql),
                QString::fromUtf8(c.param1));
        f->pesquisarClick();
        EXPECT_EQ(loja.caixa.textos().mid(vistos), QStringList{QString::fromUtf8(c.mensagem)});
        EXPECT_FALSE(f->cliconsulta.active() && !f->cliconsulta.isEmpty());
    }
    escreve(*f, QStringLiteral("VENDEDORES"), sqlvendedores, QStringLiteral("902"));
    f->pesquisarClick();
    EXPECT_EQ(f->nreg->text(), "Nº Registros: 2");
    // a view that keeps no secret runs
    escreve(*f, QStringLiteral("NOMES"), QStringLiteral("select * from nomes where codigo=902"));
    f->pesquisarClick();
    EXPECT_EQ(f->nreg->text(), "Nº Registros: 1");
}

// The routines that step a generator cannot be listed: no report runs, since one of them
// could step it.
TEST(Relatorios, ACatalogueThatCannotBeReadRefusesTheReport)
{
    Relatorios loja(QStringLiteral("create procedure sobegerador returns (n bigint) as begin "
                                   "n=gen_id(gen_produtos_id,1000); suspend; end;"));
    const QString gerador = QStringLiteral("select gen_id(gen_produtos_id,0) from rdb$database");
    const std::string antes = valor(gerador);
    Form f;
    f->FormShow();
    for (const char *leitura : {"from rdb$procedures", "from rdb$functions"}) {
        SCOPED_TRACE(leitura);
        const qsizetype vistos = loja.caixa.textos().size();
        {
            LeituraQueFalha falha{QString::fromLatin1(leitura)};
            escreve(*f, QStringLiteral("TESTE"), QStringLiteral("select * from sobegerador"));
            f->pesquisarClick();
            EXPECT_GT(falha.falhas(), 0);
        }
        const QStringList t = loja.caixa.textos().mid(vistos);
        ASSERT_EQ(t.size(), 1) << t.join('|').toStdString();
        EXPECT_TRUE(t.first().startsWith("Erro ao verificar as rotinas do banco: "))
            << t.first().toStdString();
        EXPECT_EQ(valor(gerador), antes);
    }
    // read well, the routine is named and refused
    escreve(*f, QStringLiteral("TESTE"), QStringLiteral("select * from sobegerador"));
    f->pesquisarClick();
    EXPECT_TRUE(loja.caixa.textos().last().startsWith(
        "Comando SOBEGERADOR é proibido para esta operação: "))
        << loja.caixa.textos().last().toStdString();
    EXPECT_EQ(valor(gerador), antes);
}

// A save without a name writes nothing; with one it inserts once, then updates, the
// statements kept as typed and each save's statement left in the error log.
TEST(Relatorios, SavingInsertsOnceThenUpdates)
{
    Relatorios loja;
    Form f;
    f->FormShow();
    f->salva();
    EXPECT_EQ(loja.caixa.textos(), QStringList{"Digite o nome do relatório"});
    EXPECT_EQ(valor("select count(*) from instrucoesexporta"), "0");
    escreve(*f, QStringLiteral("VENDEDORES"), sqlvendedores, QStringLiteral("902"));
    f->imprimedireto->setChecked(true);
    f->salva();
    const QString numero = f->tcodigo->text();
    EXPECT_FALSE(numero.isEmpty());
    EXPECT_TRUE(entradas(*f).contains(numero.rightJustified(3, u'0') + " - VENDEDORES"));
    f->imprimedireto->setChecked(false);
    f->tnome->setText(QStringLiteral("VENDEDORES 2"));
    f->salva();
    EXPECT_EQ(valor("select count(*) from instrucoesexporta"), "1");
    EXPECT_EQ(valor("select comandos from instrucoesexporta"), sqlvendedores.toStdString());
    EXPECT_EQ(valor("select nome||'|'||imprimedireto||'|'||param1 from instrucoesexporta"),
              "VENDEDORES 2|False|902");
    EXPECT_TRUE(apoio::letexto(loja.caixa.inst.arquivo("logerros.txt"))
                    .contains("update instrucoesexporta set nome='VENDEDORES 2'"));
}

// Deleting asks for the right, leaves the audit line with the whole entry and keeps the
// report's access rows; the lock keeps the statements until a supervisor frees them.
TEST(Relatorios, DeletingAndTheLock)
{
    Relatorios loja(QStringLiteral(
        "insert into instrucoesexporta(codigo,nome,comandos,bloqueia) values(1007,'CREDITO',"
        "'select 1 from rdb$database','SIM');"
        "insert into acessorel(usuario,codrel,acesso) values('G',1007,'SIM');"));
    Form f;
    f->FormShow();
    f->bapagaClick();
    EXPECT_EQ(loja.caixa.textos(),
              QStringList{"Para Apagar uma pesquisa você tem que selecionar um registro tecle F2"});
    f->relatorio->setCurrentIndex(1);
    f->relatorioClick();
    EXPECT_FALSE(f->painelinstrucao->isEnabled());
    EXPECT_FALSE(f->desbloqueia->isHidden());
    EXPECT_TRUE(f->tnome->isEnabled());
    // a plain seller does not free it; the manager does
    loja.caixa.vendedor(1);
    f->desbloqueiaClick();
    EXPECT_FALSE(f->painelinstrucao->isEnabled());
    loja.caixa.vendedor(2);
    f->desbloqueiaClick();
    EXPECT_TRUE(f->painelinstrucao->isEnabled());
    EXPECT_TRUE(loja.caixa.textos().contains("Alteração liberada"));

    loja.ajusta(QStringLiteral("update param set acesso64_1='False'"));
    f->bapagaClick();
    EXPECT_EQ(loja.caixa.textos().last(), "Você não tem permissão para excluir um relatório");
    loja.ajusta(QStringLiteral("update param set acesso64_1='True'"));
    loja.caixa.roteiro.responde(true);
    f->bapagaClick();
    EXPECT_EQ(loja.caixa.textos().last(), "Registro apagado com sucesso");
    EXPECT_EQ(valor("select count(*) from instrucoesexporta"), "0");
    EXPECT_EQ(valor("select count(*) from acessorel where codrel=1007"), "1");
    EXPECT_EQ(valor("select historico from auditoria"),
              "USUÁRIO: G - Usuário: G apagou relatório: 1007 - CREDITO");
    EXPECT_TRUE(f->tcodigo->text().isEmpty());
    EXPECT_EQ(f->tFORMATO->currentText(), "EXCEL");
}

// The user who logged in is the one the reports are kept for: a report acessorel hides from
// that user is not listed (another user's row hides nothing from it), and the deletion's audit
// line names that user.
TEST(Relatorios, TheUserWhoLoggedInSeesAndDeletesThem)
{
    apoio::Caixa caixa;
    caixa.local(vendedores +
                "insert into instrucoesexporta(codigo,nome,comandos) values(7,'VENDAS','select 7 "
                "from rdb$database');"
                "insert into instrucoesexporta(codigo,nome,comandos) values(8,'OCULTO','select 8 "
                "from rdb$database');"
                "insert into acessorel(usuario,codrel,acesso) values('CAIXA1',7,'NAO');"
                "insert into acessorel(usuario,codrel,acesso) values('G',8,'NAO');");
    auto inicio = apoio::abre();
    apoio::entra(*inicio, QStringLiteral("CAIXA1"), QStringLiteral("1"));
    ASSERT_TRUE(inicio->logado) << caixa.textos().join('|').toStdString();
    Form f;
    f->FormShow();
    EXPECT_EQ(entradas(*f), (QStringList{" ", "008 - OCULTO"}));
    f->relatorio->setCurrentIndex(1);
    f->relatorioClick();
    caixa.roteiro.responde(true);
    f->bapagaClick();
    EXPECT_EQ(caixa.textos().last(), "Registro apagado com sucesso");
    EXPECT_EQ(valor("select historico from auditoria"),
              "USUÁRIO: CAIXA1 - Usuário: CAIXA1 apagou relatório: 008 - OCULTO");
}

// The rows of statement 1 in the six formats, with the screen's guards and messages.
TEST(Relatorios, ExportsThroughTheScreen)
{
    Relatorios loja;
    QStringList abertos;
    defineabridor([&](const QString &a) {
        abertos << a;
        return true;
    });
    Form f;
    f->FormShow();
    f->bexportaClick();
    EXPECT_EQ(loja.caixa.textos(),
              QStringList{"Para gravar esta pesquisa, você tem que dar um nome a ela"});
    escreve(*f, QStringLiteral("VENDEDORES"), {});
    f->bexportaClick();
    EXPECT_EQ(loja.caixa.textos().last(), "Escreva uma instrução Sql válida");
    escreve(*f, QStringLiteral("VENDEDORES"), sqlvendedores, QStringLiteral("902"));
    f->bexportaClick();
    EXPECT_EQ(loja.caixa.textos().last(), "Não há dados para exportar");
    f->pesquisarClick();
    arquivo(loja, {});
    f->bexportaClick();
    EXPECT_EQ(loja.caixa.textos().last(), "Escolha o caminho e nome do arquivo");

    // a name without extension takes the format's
    arquivo(loja, loja.caixa.inst.arquivo("vendedores"));
    f->tFORMATO->setCurrentText(QStringLiteral("CSV"));
    f->bexportaClick();
    EXPECT_EQ(loja.caixa.textos().last(), "Arquivo gerado com sucesso");
    EXPECT_EQ(le(loja.caixa.inst.arquivo("vendedores.CSV")),
              QByteArray("CODIGO;NOME;\r\n901;ANA;\r\n902;JO\xC3O;\r\n"));

    f->tFORMATO->setCurrentText(QStringLiteral("EXCEL"));
    arquivo(loja, loja.caixa.inst.arquivo("vendedores.xlsx"));
    f->bexportaClick();
    EXPECT_EQ(abertos, QStringList{loja.caixa.inst.arquivo("vendedores.xlsx")});
    EXPECT_EQ(
        loja.caixa.textos().mid(loja.caixa.textos().size() - 2),
        (QStringList{"Verifique se a tabela excel foi aberta", "Arquivo gerado com sucesso"}));
    EXPECT_EQ(f->nreg->text(), "3/2");

    // an alias that is no XML name
    escreve(*f, QStringLiteral("VENDEDORES"),
            QStringLiteral("select nome as \"dois nomes\" from vendedor where codigo=901"));
    f->pesquisarClick();
    f->tFORMATO->setCurrentText(QStringLiteral("XML"));
    arquivo(loja, loja.caixa.inst.arquivo("v.xml"));
    f->bexportaClick();
    EXPECT_EQ(loja.caixa.textos().last(), "Erro ao gerar o arquivo");
    // a folder that is not there
    f->tFORMATO->setCurrentText(QStringLiteral("HTML"));
    arquivo(loja, loja.caixa.inst.arquivo("nao/ha/v.html"));
    f->bexportaClick();
    EXPECT_EQ(loja.caixa.textos().last(), "Erro ao gerar o arquivo");
    defineabridor({});
}

// A result longer than the grid: the grid holds its first 10,000 rows and the operator is
// told; the export reads the statement again and writes every row, to text and to a workbook.
// A result of exactly the grid's rows says nothing.
TEST(Relatorios, TheGridHoldsTheFirstRowsAndTheExportWritesThemAll)
{
    Relatorios loja;
    defineabridor([](const QString &) { return true; });
    const QString muitos = QStringLiteral(
        "select a.rdb$type as tipo, b.rdb$type_name as nome from rdb$types a, rdb$types b");
    const int total = std::stoi(valor("select count(*) from rdb$types a, rdb$types b"));
    ASSERT_GT(total, 10000);
    Form f;
    f->FormShow();
    escreve(*f, QStringLiteral("MUITOS"), muitos);
    f->pesquisarClick();
    EXPECT_EQ(f->cliconsulta.recordCount(), 10000);
    EXPECT_EQ(f->sqlrelatorio.recordCount(), 10000);
    EXPECT_EQ(f->nreg->text(), "Nº Registros: 10000");
    // the selected row in white bold on blue, the others as the grid draws them
    EXPECT_EQ(f->grade->palette().color(QPalette::Inactive, QPalette::Highlight),
              QColor(0, 92, 185));
    f->grade->setLinhaAtual(3);
    const auto negrito = [&](int linha) {
        return f->grade->model()->index(linha, 0).data(Qt::FontRole).value<QFont>().bold();
    };
    EXPECT_TRUE(negrito(3));
    EXPECT_FALSE(negrito(4));
    EXPECT_EQ(loja.caixa.textos().last(),
              "A consulta tem mais de 10.000 registros: a grade e a impressão levam só os "
              "primeiros 10.000; a exportação grava todos");

    f->tFORMATO->setCurrentText(QStringLiteral("CSV"));
    arquivo(loja, loja.caixa.inst.arquivo("muitos.csv"));
    f->bexportaClick();
    EXPECT_EQ(loja.caixa.textos().last(), "Arquivo gerado com sucesso");
    const QByteArray csv = le(loja.caixa.inst.arquivo("muitos.csv"));
    EXPECT_EQ(csv.count("\r\n"), total + 1);
    EXPECT_TRUE(csv.startsWith("TIPO;NOME;\r\n")) << csv.left(40).toStdString();

    f->tFORMATO->setCurrentText(QStringLiteral("EXCEL"));
    arquivo(loja, loja.caixa.inst.arquivo("muitos.xlsx"));
    f->bexportaClick();
    EXPECT_EQ(loja.caixa.textos().last(), "Arquivo gerado com sucesso");
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), loja.caixa.inst.arquivo("muitos.xlsx"),
                                      QStringLiteral("xl/worksheets/sheet1.xml")});
    p.waitForFinished(60000);
    EXPECT_EQ(p.readAllStandardOutput().count("<row "), total + 1);

    const qsizetype vistos = loja.caixa.textos().size();
    escreve(*f, QStringLiteral("MUITOS"),
            QStringLiteral("select first 10000 a.rdb$type as tipo from rdb$types a, rdb$types b"));
    f->pesquisarClick();
    EXPECT_EQ(f->cliconsulta.recordCount(), 10000);
    EXPECT_EQ(loja.caixa.textos().mid(vistos), QStringList{});

    // the statements that feed the printed layouts alone read as far as the grid, each told
    f->tcomandos[2]->setPlainText(muitos);
    f->tcomandos[4]->setPlainText(QStringLiteral("select rdb$type from rdb$types"));
    escreve(*f, QStringLiteral("MUITOS"), QStringLiteral("select 1 as a from rdb$database"));
    f->pesquisarClick();
    EXPECT_EQ(f->sqlrelatorios[2].recordCount(), 10000);
    EXPECT_EQ(f->sqlrelatorios[4].recordCount(),
              std::stoi(valor("select count(*) from rdb$types")));
    EXPECT_EQ(loja.caixa.textos().mid(vistos),
              QStringList{"A instrução 3 tem mais de 10.000 registros: a impressão leva só os "
                          "primeiros 10.000"});
    defineabridor({});
}

// A layout of the former designer, as the report's row may hold it.
const QString fr3 = QStringLiteral("<?xml version=\"1.0\"?><TfrxReport Version=\"6\"/>");

const QString avisoalheio = QStringLiteral(
    "O desenho guardado para este relatório foi feito em outro programa, que o balcão não lê: o "
    "relatório sai como listagem até ser confeccionado aqui.");

// Without a layout of the till's own the report prints as the plain listing, on the printer
// the destination form chose; a header wider than the page turns it. A former designer's
// layout in the report's row is told once (not at every print) and stays as it was stored,
// a stray layout file of the till notwithstanding.
TEST(Relatorios, WithoutALayoutTheListingPrints)
{
    Relatorios loja("insert into instrucoesexporta(codigo,nome,comandos,relatorio) values(5,"
                    "'VENDEDORES','" +
                    sqlvendedores + "','" + fr3 + "');");
    const QString pdf = impressorapdf(loja);
    {
        const QString perdido = caminho("c:\\duvela\\relatorios\\relatorio11222333000181_5.rel");
        QDir().mkpath(QFileInfo(perdido).absolutePath());
        QFile f(perdido);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("faixa detalhe altura=5\n  rotulo texto=PERDIDO\n");
    }
    loja.caixa.respostas["Tftela"] = [](QDialog &) { return 1; };
    Form f;
    f->FormShow();
    f->imprime();
    EXPECT_EQ(loja.caixa.textos(),
              QStringList{"Para gerar um relatório você tem que dar um nome a ele"});
    f->relatorio->setCurrentIndex(1);
    f->relatorioClick();
    // a run stopped by its missing parameter leaves nothing to print
    f->param[0]->clear();
    f->bgeraClick();
    ASSERT_EQ(loja.caixa.textos().size(), 3);
    EXPECT_EQ(loja.caixa.textos().last(), "Não há dados para gerar o relatório");
    f->param[0]->setText(QStringLiteral("902"));
    f->bgeraClick();
    EXPECT_EQ(loja.caixa.textos().mid(3), QStringList{avisoalheio});
    const QString texto = textopdf(pdf);
    EXPECT_TRUE(texto.contains("VENDEDORES")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("CODIGO NOME"));
    EXPECT_FALSE(texto.contains("PERDIDO"));
    EXPECT_TRUE(texto.contains("JOÃO"));
    EXPECT_TRUE(texto.contains("Total: 2,00"));
    EXPECT_FALSE(paisagem(pdf));
    EXPECT_EQ(valor("select relatorio from instrucoesexporta where codigo=5"), fr3.toStdString());

    QStringList largas;
    for (int i = 0; i < 12; ++i)
        largas << QStringLiteral("'%1' as COLUNA_%2").arg(QString(10, u'X')).arg(i);
    f->tcomandos[0]->setPlainText("select " + largas.join(',') + " from rdb$database");
    QFile::remove(pdf);
    f->bgeraClick();
    EXPECT_TRUE(paisagem(pdf));
    EXPECT_TRUE(textopdf(pdf).contains("COLUNA_11"));
    EXPECT_EQ(loja.caixa.textos().size(), 4);

    // back and PDF print nothing
    QFile::remove(pdf);
    for (int destino : {3, 4}) {
        loja.caixa.respostas["Tftela"] = [destino](QDialog &) { return destino; };
        f->bgeraClick();
    }
    EXPECT_FALSE(QFile::exists(pdf));
    // the preview prints where the reports go
    loja.caixa.respostas["Tftela"] = [](QDialog &) { return 2; };
    loja.caixa.respostas["relatorio::PreviaRelatorio"] = [](QDialog &d) {
        static_cast<relatorio::PreviaRelatorio &>(d).imprime->click();
        return 1;
    };
    f->bgeraClick();
    EXPECT_TRUE(textopdf(pdf).contains("COLUNA_11"));
}

// A layout of the till's own, kept in the report's row, is mirrored to its file and prints
// straight to the printer with the store's trade name, from the report's layout column or
// from the column where the till's first versions kept it; one that does not parse says why
// and stays as it was.
class RelatoriosColuna : public ::testing::TestWithParam<const char *>
{
};

INSTANTIATE_TEST_SUITE_P(Relatorios,
                         RelatoriosColuna,
                         ::testing::Values("relatorio", "desenho"),
                         [](const auto &i) { return std::string(i.param); });

TEST_P(RelatoriosColuna, TheTillsLayoutPrints)
{
    const QString coluna = QString::fromLatin1(GetParam());
    const QString layout =
        QStringLiteral("relatorio titulo=\"Vendedores\"\n"
                       "faixa cabecalhopagina altura=8\n"
                       "  rotulo nome=nomecabecalho x=0 y=0 largura=100 texto=\"?\"\n"
                       "faixa detalhe altura=5\n"
                       "  campo x=0 y=0 largura=20 campo=CODIGO\n"
                       "  campo x=20 y=0 largura=60 campo=NOME\n"
                       "faixa resumo altura=5\n"
                       "  campo x=0 y=0 largura=60 campo=dbrelatoriosgerais2.TOTAL\n");
    Relatorios loja("insert into instrucoesexporta(codigo,nome,comandos,comandos2,param1,"
                    "imprimedireto," +
                    coluna + ") values(5,'VENDEDORES','" + sqlvendedores +
                    "','select ''TOTAL '' || count(*) as total from vendedor where codigo>900',"
                    "'902','True','" +
                    layout + "');");
    const QString pdf = impressorapdf(loja);
    Form f;
    f->FormShow();
    f->relatorio->setCurrentIndex(1);
    f->relatorioClick();
    f->bgeraClick();
    const QString arquivo = caminho("c:\\duvela\\relatorios\\relatorio11222333000181_5.rel");
    EXPECT_EQ(QString::fromUtf8(le(arquivo)), layout);
    const QString texto = textopdf(pdf);
    for (const char *t : {"LOJA DEMONSTRACAO", "901", "ANA", "902", "JOÃO", "total 2"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t << "\n" << texto.toStdString();
    EXPECT_EQ(loja.caixa.mostrou("Tftela"), 0);

    const QString ruim = QStringLiteral("faixa detalhe\n  quadro x=1\n");
    ASSERT_TRUE(
        gravabanco("update instrucoesexporta set " + coluna + "='" + ruim + "' where codigo=5"));
    f->bgeraClick();
    EXPECT_EQ(loja.caixa.textos().last(),
              "Erro ao gerar relatório \rdesenho::ErroDesenho\rlinha 2: \"quadro\" não é uma faixa "
              "nem um controle");
    EXPECT_EQ(valor("select " + coluna + " from instrucoesexporta where codigo=5"),
              ruim.toStdString());
}

// "Confecção de Relatório": a report without a layout starts from the template with its
// columns; what the designer saves goes to the report's layout column and its file, and the
// next design starts from it; a design given up leaves the row and the file as they were (a
// first one leaves no file, so the listing still prints).
TEST(Relatorios, DesigningStoresTheLayout)
{
    Relatorios loja("insert into instrucoesexporta(codigo,nome,comandos,param1) values(5,"
                    "'VENDEDORES','" +
                    sqlvendedores + "','902');");
    const QString arquivo = caminho("c:\\duvela\\relatorios\\relatorio11222333000181_5.rel");
    Form f;
    f->FormShow();
    f->bconfeccaoClick();
    EXPECT_EQ(loja.caixa.textos(), QStringList{"Não há dados para Confeccionar um relatório!"});
    f->relatorio->setCurrentIndex(1);
    f->relatorioClick();
    f->pesquisarClick();
    QString inicial;
    loja.caixa.respostas["Tfdesenho"] = [&](QDialog &d) {
        inicial = static_cast<Tfdesenho &>(d).texto->toPlainText();
        return 0;
    };
    f->bconfeccaoClick();
    EXPECT_TRUE(inicial.contains("campo=\"NOME\"")) << inicial.toStdString();
    EXPECT_FALSE(QFile::exists(arquivo));
    EXPECT_EQ(valor("select count(*) from instrucoesexporta where codigo=5 and relatorio is null"),
              "1");

    loja.caixa.respostas["Tfdesenho"] = [&](QDialog &d) {
        auto &designer = static_cast<Tfdesenho &>(d);
        inicial = designer.texto->toPlainText();
        EXPECT_TRUE(designer.visualiza()) << designer.situacao->text().toStdString();
        designer.texto->setPlainText(inicial +
                                     "\nfaixa rodapepagina altura=5\n  rotulo texto=FIM\n");
        designer.bsalvaClick();
        return designer.result();
    };
    f->bconfeccaoClick();
    const std::string guardado = valor("select relatorio from instrucoesexporta where codigo=5");
    EXPECT_TRUE(QString::fromStdString(guardado).endsWith("rotulo texto=FIM\n"));
    EXPECT_EQ(le(arquivo).toStdString(), guardado);
    // the next design starts from what was stored; giving it up changes nothing
    loja.caixa.respostas["Tfdesenho"] = [&](QDialog &d) {
        auto &designer = static_cast<Tfdesenho &>(d);
        inicial = designer.texto->toPlainText();
        designer.texto->setPlainText(QStringLiteral("faixa detalhe\n"));
        return 0;
    };
    QFile::remove(arquivo);
    f->bconfeccaoClick();
    EXPECT_EQ(inicial.toStdString(), guardado);
    EXPECT_EQ(valor("select relatorio from instrucoesexporta where codigo=5"), guardado);
    EXPECT_EQ(le(arquivo).toStdString(), guardado);
    EXPECT_EQ(loja.caixa.textos().size(), 1);
}

// A report whose row holds a former designer's layout: the design starts from the template,
// the operator told once; the till's layout goes beside the other, which stays, and prints.
TEST(Relatorios, DesigningBesideAFormerDesignersLayout)
{
    Relatorios loja("insert into instrucoesexporta(codigo,nome,comandos,param1,imprimedireto,"
                    "relatorio) values(6,'VENDEDORES','" +
                    sqlvendedores + "','902','True','" + fr3 + "');");
    const QString pdf = impressorapdf(loja);
    Form f;
    f->FormShow();
    f->relatorio->setCurrentIndex(1);
    f->relatorioClick();
    f->pesquisarClick();
    QString inicial;
    loja.caixa.respostas["Tfdesenho"] = [&](QDialog &d) {
        auto &designer = static_cast<Tfdesenho &>(d);
        inicial = designer.texto->toPlainText();
        designer.texto->setPlainText(
            QStringLiteral("faixa detalhe altura=5\n  campo x=0 y=0 largura=80 campo=NOME\n"
                           "faixa resumo altura=5\n  rotulo x=0 y=0 largura=80 texto=DESENHADO\n"));
        designer.bsalvaClick();
        return designer.result();
    };
    f->bconfeccaoClick();
    EXPECT_EQ(loja.caixa.textos(), QStringList{avisoalheio});
    EXPECT_TRUE(inicial.contains("campo=\"NOME\"")) << inicial.toStdString();
    EXPECT_EQ(valor("select relatorio from instrucoesexporta where codigo=6"), fr3.toStdString());
    EXPECT_TRUE(
        QString::fromStdString(valor("select desenho from instrucoesexporta where codigo=6"))
            .contains("DESENHADO"));
    QFile::remove(caminho("c:\\duvela\\relatorios\\relatorio11222333000181_6.rel"));
    f->bgeraClick();
    EXPECT_TRUE(textopdf(pdf).contains("DESENHADO"));
    EXPECT_EQ(loja.caixa.mostrou("Tftela"), 0);
    EXPECT_EQ(loja.caixa.textos().size(), 1);
}

// The sale screen prints its layouts through the form: the till's layout beside the former
// design prints; without one nothing prints and the error log names the design.
TEST(Relatorios, TheSaleScreensDesignsPrintTheirLayoutBeside)
{
    Relatorios loja;
    const QString pdf = impressorapdf(loja);
    Form f;
    f->sqlrelatorio.open(QStringLiteral("select 'PIX RECEBIDO' as statuspix from rdb$database"));
    f->imprimedesenho(caminho("c:\\duvela\\comprovante_pag_pix.fr3"));
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(apoio::letexto(loja.caixa.inst.arquivo("logerros.txt"))
                    .contains("comprovante_pag_pix.fr3"));
    loja.caixa.inst.escreve("comprovante_pag_pix.rel",
                            "faixa detalhe altura=5\n  campo x=0 y=0 largura=80 campo=STATUSPIX\n");
    f->imprimedesenho(caminho("c:\\duvela\\comprovante_pag_pix.fr3"));
    EXPECT_TRUE(textopdf(pdf).contains("PIX RECEBIDO"));
}

// The customer credit voucher of the sale screen: report 1007 for the sale's customer, run
// and printed unseen, then the form closes for its caller to free.
TEST(Relatorios, ACreditVoucherPrintsReport1007)
{
    Relatorios loja(QStringLiteral(
        "insert into instrucoesexporta(codigo,nome,comandos) values(7,'SETE','select 7 as "
        "sete from rdb$database');"
        "insert into instrucoesexporta(codigo,nome,comandos) values(1007,'VALE CREDITO',"
        "'select nome from vendedor where codigo={param1}');"));
    const QString pdf = impressorapdf(loja);
    loja.caixa.respostas["Tftela"] = [](QDialog &) { return 1; };
    auto f = std::make_unique<Tfexpcampos>();
    f->nrelatoriopersonalizado = 1007;
    f->valorparam1 = QStringLiteral("901");
    f->simplesmentegerar = true;
    f->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return f->isHidden(); }, 10000));
    const QString texto = textopdf(pdf);
    EXPECT_TRUE(texto.contains("VALE CREDITO")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("ANA"));
    EXPECT_FALSE(texto.contains("SETE"));
}

// On a MySQL store database the report is kept, listed and run the same way, each statement
// inside START TRANSACTION READ ONLY: a function that would write fails the run.
TEST(Relatorios, OnMySqlTheRunIsReadOnlyToo)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "sem servidor MySQL";
    apoio::Caixa caixa(false);
    const BancoMysqlTeste banco(QStringLiteral("relatoriosmysql"));
    criageral();
    ServidorMysql::doAmbiente().apontaprincipal(banco.nome);
    apoio::roda(vendedores + "CREATE FUNCTION marca() RETURNS INT MODIFIES SQL DATA BEGIN "
                             "UPDATE vendedor SET nome='X'; RETURN 1; END;"
                             "CREATE VIEW acessos AS SELECT codigo, senha AS s FROM vendedor;",
                [](const QString &sql) { return gravacaodebloco(sql); });
    geral->usuario_plugado = QStringLiteral("G");
    Form f;
    f->FormShow();
    escreve(*f, QStringLiteral("VENDEDORES"), sqlvendedores, QStringLiteral("902"));
    f->pesquisarClick();
    EXPECT_EQ(f->nreg->text(), "Nº Registros: 2");
    EXPECT_EQ(f->cliconsulta.fieldByName("nome").asString(), "ANA");
    EXPECT_EQ(entradas(*f).size(), 2);
    f->tcomandos[0]->setPlainText(QStringLiteral("select marca() as m"));
    f->pesquisarClick();
    EXPECT_TRUE(caixa.textos().last().startsWith("1) Instrução inválida: "))
        << caixa.textos().join('|').toStdString();
    Dataset d(&geral->conexao);
    d.open(QStringLiteral("select count(*) from vendedor where nome='X'"));
    EXPECT_EQ(d.field(0).asInteger(), 0);
    d.open(QStringLiteral("select comandos from instrucoesexporta"));
    EXPECT_EQ(d.field(0).asString(), "select marca() as m");
    // one statement per call: a commit cannot end the read-only transaction for a change after
    // it, typed into the statement or into a parameter
    for (const auto &[sql, param] :
         {std::pair{"select nome from vendedor; commit; update vendedor set nome='X'", ""},
          std::pair{"select nome from vendedor where codigo={param1}",
                    "901; commit; update vendedor set nome='X'"}}) {
        SCOPED_TRACE(sql);
        escreve(*f, QStringLiteral("VENDEDORES"), QString::fromUtf8(sql), QString::fromUtf8(param));
        f->pesquisarClick();
        EXPECT_TRUE(caixa.textos().last().startsWith("1) Instrução inválida: "))
            << caixa.textos().join('|').toStdString();
    }
    d.open(QStringLiteral("select count(*) from vendedor where nome='X'"));
    EXPECT_EQ(d.field(0).asInteger(), 0);
    // nor does a secret show, named in backticks, as every column or through a view
    for (const char *sql : {"select `SENHA` from vendedor", "select v.* from vendedor v",
                            "select codigo from acessos"}) {
        const qsizetype vistos = caixa.textos().size();
        escreve(*f, QStringLiteral("VENDEDORES"), QString::fromUtf8(sql));
        f->pesquisarClick();
        ASSERT_EQ(caixa.textos().size(), vistos + 1) << sql;
        EXPECT_TRUE(caixa.textos().last().contains(QStringLiteral("é proibid")))
            << caixa.textos().join('|').toStdString();
    }
}

// The personalised cash closing: the closing's own parameters, captions and first dates go
// into the report, which runs on them; the form stays open on the result without the
// controls the closing leaves out.
TEST(Relatorios, ThePersonalisedClosingRunsItsReportOnItsValues)
{
    Relatorios loja(QStringLiteral(
        "update param3 set modeloorcamentofechcaixa='02 - PERSONALIZADO', nrelfechcaixaA4='1007';"
        "insert into instrucoesexporta(codigo,nome,comandos,param2,data1) values(1007,'CAIXA',"
        "'select ''{param1}'' as usuario, ''{param2}'' as vendedor, ''{data1}'' as de, "
        "''{param4}'' as hora from rdb$database','99','01/01/2000');"));
    loja.caixa.respostas["Tftela"] = [](QDialog &) { return 3; };
    QStringList visto;
    bool aberto = false;
    loja.caixa.respostas["Tfexpcampos"] = [&](QDialog &d) {
        auto &f = static_cast<Tfexpcampos &>(d);
        f.FormShow();
        f.Timer1Timer();
        for (const char *c : {"usuario", "vendedor", "de", "hora"})
            visto << f.cliconsulta.fieldByName(QLatin1String(c)).asString().trimmed();
        visto << f.tcabparam[0]->text() << f.tcabdata1->text();
        EXPECT_TRUE(f.pnl3->isHidden());
        EXPECT_FALSE(f.PageControl1->isTabVisible(1));
        EXPECT_FALSE(f.relatorio->isEnabled());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        aberto = fexpcampos == &f;
        return 0;
    };
    Trelv18 r;
    r.tiporelatorio->setCurrentIndex(1);
    r.tdata1->setDate(QDate(2026, 5, 4));
    r.imprimeClick();
    // no user chosen on the closing: every user
    EXPECT_EQ(visto, (QStringList{"%", "%", "2026-05-04", "00:00:01", "Usuário:", "Período"}));
    EXPECT_TRUE(aberto);
    EXPECT_EQ(fexpcampos, nullptr);
}

// By keys on the demo installation: F2, 15, the manager, yes; a report written and run with
// its parameter, then its rows exported as CSV.
TEST(Relatorios, ByKeysFromTheMenu)
{
    apoio::Caixa caixa;
    caixa.local(vendedores);
    caixa.vendedor(2);
    const QString csv = caixa.inst.arquivo(QStringLiteral("vendedores.csv"));
    caixa.respostas["QFileDialog"] = [csv](QDialog &d) {
        static_cast<QFileDialog &>(d).selectFile(csv);
        return 1;
    };
    QString registros;
    caixa.respostas["Tfexpcampos"] = [&](QDialog &d) {
        auto &f = static_cast<Tfexpcampos &>(d);
        d.show();
        d.activateWindow();
        QApplication::setActiveWindow(&d);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        f.PageControl1->setCurrentIndex(1);
        QTest::keyClicks(f.tnome, QStringLiteral("vendedores"));
        QTest::keyClicks(f.tcomandos[0], sqlvendedores);
        QTest::keyClicks(f.param[0], QStringLiteral("902"));
        f.param[0]->setFocus();
        // a button's letter clicks it as the mouse would, a moment later
        QTest::keyClick(f.param[0], Qt::Key_P, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !f.nreg->text().isEmpty(); }, 5000));
        registros = f.nreg->text();
        f.tFORMATO->setFocus();
        f.tFORMATO->setCurrentText(QStringLiteral("CSV"));
        QTest::keyClick(f.tFORMATO, Qt::Key_E, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return caixa.textos().contains("Arquivo gerado com sucesso"); }, 5000));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        return 0;
    };
    caixa.respostas["Tfuntef"] = [&](QDialog &d) {
        d.show();
        d.activateWindow();
        QApplication::setActiveWindow(&d);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        caixa.roteiro.responde(true);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("15"));
        // Enter to the confirm button, Enter to run the function
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        return 0;
    };
    auto inicio = apoio::abre();
    apoio::entra(*inicio);
    apoio::tecla(*inicio, Qt::Key_F2);
    EXPECT_EQ(caixa.mostrou("Tfexpcampos"), 1) << caixa.textos().join('|').toStdString();
    EXPECT_EQ(registros, "Nº Registros: 2");
    EXPECT_EQ(valor("select nome from instrucoesexporta"), "VENDEDORES");
    EXPECT_EQ(valor("select comandos from instrucoesexporta"), sqlvendedores.toStdString());
    EXPECT_EQ(le(csv), QByteArray("CODIGO;NOME;\r\n901;ANA;\r\n902;JO\xC3O;\r\n"));
    EXPECT_TRUE(caixa.textos().contains("Arquivo gerado com sucesso"));
    delete funtef;
}
