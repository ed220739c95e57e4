// The repair form and its run: the script files an update leaves, the options, the
// conversions of an old database, the pass-over check of the runner and both endings.
#include "apoio.h"
#include "catalogo.h"
#include "core/dataset.h"
#include "core/gravacao.h"
#include "core/paths.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "core/widgets/speedbutton.h"
#include "lista.h"
#include "testsupport/instalacao.h"
#include "testsupport/leituraquefalha.h"
#include "testsupport/processofilho.h"
#include "testsupport/roteiro.h"
#include "urepara.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

using namespace schema;

namespace {

// The statements the writers send while alive.
struct Enviadas
{
    QStringList sql;
    Enviadas()
    {
        defineganchogravacao([this](const QString &s) { sql << s; });
    }
    ~Enviadas() { defineganchogravacao({}); }
    QStringList comecando(const QString &prefixo) const
    {
        QStringList r;
        for (const QString &s : sql)
            if (s.trimmed().startsWith(prefixo, Qt::CaseInsensitive)) r << s;
        return r;
    }
};

// A form on the installation at hand, the statements it broadcasts kept.
struct Form
{
    Tfrepara f;
    QStringList difundidas;
    Form() { f.setAttribute(Qt::WA_DontShowOnScreen); }
    void roda() { f.breparaClick(); }
};

// Writes bytes into a file of the installation folder.
void arquivo(const InstalacaoTeste &inst, const QString &nome, const QByteArray &bytes)
{
    QFile f(inst.arquivo(nome));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A database of the base tables alone: what a new installation's database is born with (the
// main one carrying the notes table as well, as the template does).
void basesomente()
{
    Reparacao r;
    r.definedifusao({});
    r.executa(listasdobanco("principal"), Reparacao::Passo::Base);
    r.executa(lista("trafego"), Reparacao::Passo::Base);
    r.executa(lista("notas"), Reparacao::Passo::Base);
    geral->notas.desconecta();
    geral->notas.beforeConnect = [](TConexao &c) {
        c.setParam("DriverID", "FB");
        c.setParam("User_name", "SYSDBA");
        c.setParam("Password", senhaadministrador());
        c.setParam("Database", "c:\\duvela\\duvel.fdb");
    };
    Reparacao n;
    n.definedifusao({});
    n.executa(lista("notas"), Reparacao::Passo::Base);
    n.executa(lista("notas"), Reparacao::Passo::Reparo);
    geral->notas.desconecta();
    apontanotas();
}

// The lines of one snapshot missing from the other, both ways.
std::string diferenca(const QString &a, const QString &b)
{
    const QStringList la = a.split('\n'), lb = b.split('\n');
    QStringList d;
    for (const QString &l : la)
        if (!lb.contains(l)) d << "- " + l;
    for (const QString &l : lb)
        if (!la.contains(l)) d << "+ " + l;
    return d.join('\n').toStdString();
}

// The data fixes of every run (and of the upgrade blocks) that would change rows of the main
// database now: each run in a transaction taken back.
QStringList fixesquemudam()
{
    QStringList r;
    for (const char *nome :
         {"correcoes", "atualizabanco4", "atualizabanco1", "atualizabanco3", "atualizabanco2"})
        for (const Instrucao &i : lista(QLatin1String(nome)).instrucoes) {
            const QString t = i.texto.trimmed().toLower();
            if (!i.valePara(geral->tipobancodedados) || i.classe == Classe::Notas ||
                !(t.startsWith("update") || t.startsWith("delete") || t.startsWith("insert")))
                continue;
            geral->conexao.iniciaTransacao();
            try {
                if (geral->conexao.executa(i.texto) > 0) r << i.texto;
            } catch (const std::exception &e) {
                r << i.texto + " -> " + e.what();
            }
            geral->conexao.rollback();
        }
    return r;
}

std::vector<std::string> textos(const MensageiroRoteiro &r)
{
    std::vector<std::string> t;
    for (const QString &s : r.textos())
        t.push_back(s.toStdString());
    return t;
}

} // namespace

TEST(Reparo, TheFormOffersItsOptionsAndClosesWithoutRunning)
{
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    Enviadas enviadas;
    {
        Form form;
        Tfrepara &f = form.f;
        EXPECT_EQ(f.size(), QSize(954, 500));
        EXPECT_EQ(f.titulo->text(), "Reparar dados");
        EXPECT_EQ(f.brepara->text(), "Repara base de dados (Atualização)");
        EXPECT_EQ(f.bsai->text(), "Voltar");
        for (QCheckBox *c : {f.duplicacao, f.criarncm, f.inventario, f.apagatrigger, f.fichatecnica,
                             f.criaestoque, f.criaifood, f.gravaestoqueminimo, f.gravatecnicos})
            EXPECT_FALSE(c->isChecked()) << qPrintable(c->objectName());
        EXPECT_EQ(f.Timer1->interval(), 1000);
        f.show();
        EXPECT_TRUE(f.criaifood->isVisible()); // Firebird
        EXPECT_FALSE(f.Timer1->isActive());    // manual mode waits for the operator
        QTest::keyClick(&f, Qt::Key_Escape);
        EXPECT_FALSE(f.isVisible());
    }
    {
        Form form;
        form.f.show();
        form.f.bsai->click();
        EXPECT_FALSE(form.f.isVisible());
    }
    {
        // automatic mode: the run starts by itself a second after the form shows
        Form form;
        form.f.clicaso = true;
        form.f.show();
        EXPECT_TRUE(form.f.Timer1->isActive());
        form.f.close();
        EXPECT_FALSE(form.f.Timer1->isActive());
    }
    EXPECT_TRUE(enviadas.sql.isEmpty()) << qPrintable(enviadas.sql.join('\n'));
    EXPECT_TRUE(roteiro.textos().empty());
}

// The update's script files: each line classified, the shared counter, the first ten audit
// lines, the messages, bad lines, both encodings, and the files gone afterwards.
TEST(Reparo, TheScriptFilesOfAnUpdateAreInstalledAndRemoved)
{
    InstalacaoTeste inst({.trafego = true, .notas = true});
    apontanotas();
    grava("insert into produtos(codigo,descricao) values('1','A')");
    grava("insert into ramos(codigo,cnae,nome) values(900,'111111111','VELHO')");
    inst.escreve("multilo.tmp", "");
    QStringList duvel;
    for (int i = 0; i < 12; ++i)
        duvel << QStringLiteral("update produtos set marca='M%1' where codigo='1';").arg(i);
    duvel << "DELETE FROM produtos"                                   // refused
          << ""                                                       // blank: "Erro: "
          << "  drop table clientes"                                  // refused
          << "update produtos set descricao='A;B' where codigo='1';"; // inner ";" stays
    inst.escreve("duvel.sql", duvel.join("\r\n"));
    // CP1252, with an apostrophe and a bad line
    arquivo(inst, "cfop.sql", QByteArray("5102 venda\r\n5405 venda d'\xe1gua\r\n51x2 errado\r\n"));
    inst.escreve("codecf.sql", "update lojas set fantasia='ECF;1' where codigo=1;");
    arquivo(
        inst, "ramos.sql",
        QString::fromUtf8("111111111OUTRO\r\n4712-1/00comércio varejista\r\ncurto\r\n").toUtf8());

    MensageiroRoteiro roteiro;
    Form form;
    form.f.clicaso = true;
    form.roda();

    EXPECT_EQ(textos(roteiro),
              (std::vector<std::string>{
                  "O comando DELETE,DROP,CREATE e ALTER não são permitidos no duvel.sql",
                  "Erro: ", "O comando DELETE,DROP,CREATE e ALTER não são permitidos no duvel.sql",
                  "Erro ao importar tabela de CFOPs 18",
                  "Erro ao importar tabela de Ramos/CNAEs 22\rcurto",
                  "Operação Realizada com Sucesso! "}));
    EXPECT_EQ(form.f.falhasinesperadas(), 0)
        << qPrintable(inesperadas(form.f.resultado()).join('\n'));
    EXPECT_EQ(inteiro("select count(*) from auditoria where historico containing 'REPAROU "
                      "DADOS: '"),
              10);
    EXPECT_EQ(inteiro("select count(*) from produtos"), 1);
    EXPECT_EQ(texto("select marca from produtos"), "M11");
    EXPECT_EQ(texto("select descricao from produtos"), "A;B");
    EXPECT_EQ(linhas("select cfop,descricao from cfop where cfop in ('5.102','5.405') order by 1"),
              "5.102 VENDA | 5.405 VENDA D'ÁGUA");
    EXPECT_EQ(texto("select fantasia from lojas where codigo=1"), "ECF;1");
    EXPECT_EQ(linhas("select cnae,nome from ramos order by cnae"),
              "111111111 VELHO | 4712-1/00 COMÉRCIO VAREJISTA");
    for (const char *f : {"duvel.sql", "cfop.sql", "codecf.sql", "ramos.sql", "multilo.tmp"})
        EXPECT_FALSE(QFile::exists(inst.arquivo(f))) << f;
    EXPECT_FALSE(form.f.isVisible());
}

// Script files of any size are installed; one that cannot be read is logged and left for a
// later run; a statement the catalogue does not explain is logged with its error and counted in
// the closing message (here the notes database of a store that names none, s.fdb, is missing).
TEST(Reparo, BigAndUnreadableFilesAndUnexpectedFailuresAreToldAndTheRunGoesOn)
{
    InstalacaoTeste inst;
    grava("insert into produtos(codigo,descricao) values('1','A')");
    QString duvel;
    for (int i = 1; i <= 5; ++i)
        duvel += QStringLiteral("update produtos set marca='M%1' where codigo='1';").arg(i) +
                 QString(300 * 1024, ' ') + "\r\n";
    inst.escreve("duvel.sql", duvel);
    ASSERT_GT(QFileInfo(inst.arquivo("duvel.sql")).size(), 1 << 20);
    QDir().mkpath(inst.arquivo("cfop.sql")); // no file to read
    MensageiroRoteiro roteiro;
    Form form;
    form.roda();
    EXPECT_EQ(texto("select marca from produtos where codigo='1'"), "M5");
    EXPECT_FALSE(QFile::exists(inst.arquivo("duvel.sql")));
    EXPECT_TRUE(QFileInfo(inst.arquivo("cfop.sql")).isDir());
    ASSERT_GT(form.f.falhasinesperadas(), 0);
    EXPECT_EQ(textos(roteiro),
              (std::vector<std::string>{
                  QStringLiteral("Operação realizada, mas %1 comando(s) falharam, veja "
                                 "logerros.txt. ")
                      .arg(form.f.falhasinesperadas())
                      .toStdString()}));
    QFile log(inst.arquivo("logerros.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString registro = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(registro.contains("Reparação de dados: não foi possível ler cfop.sql"));
    EXPECT_TRUE(registro.contains("Reparação de dados: alter table notas add idnota varchar(80) "
                                  "-> "))
        << qPrintable(registro);
}

// A read of the run that fails ends it there: the error is shown, the wait window goes, the
// form stays open for another try, and the marker and the file wait for it.
TEST(Reparo, AFailedReadEndsTheRunWithItsErrorAndLeavesTheFormOpen)
{
    InstalacaoTeste inst({.trafego = true, .notas = true});
    apontanotas();
    // a table the read needs, gone (with the triggers that read it)
    for (const char *sql : {"drop trigger atestoquefecsaidas", "drop trigger atestoquefecentradas",
                            "drop table cfop"})
        grava(QString::fromLatin1(sql));
    inst.escreve("cfop.sql", "5102 venda\r\n");
    inst.escreve("multilo.tmp", "");
    MensageiroRoteiro roteiro;
    Form form;
    form.f.show();
    form.roda();
    ASSERT_EQ(roteiro.mensagens().size(), 1u);
    EXPECT_EQ(roteiro.mensagens().front().tipo, "ERRO");
    EXPECT_TRUE(roteiro.mensagens().front().texto.contains("CFOP", Qt::CaseInsensitive))
        << qPrintable(roteiro.mensagens().front().texto);
    ASSERT_FALSE(roteiro.aguardes().empty());
    EXPECT_EQ(roteiro.aguardes().back(), "");
    EXPECT_TRUE(form.f.isVisible());
    EXPECT_TRUE(form.f.brepara->isEnabled());
    EXPECT_TRUE(QFile::exists(inst.arquivo("multilo.tmp")));
    EXPECT_TRUE(QFile::exists(inst.arquivo("cfop.sql")));
}

// On a database of the base tables alone one run ends at the template's snapshot; a second
// changes nothing, logs nothing and its data fixes find nothing.
TEST(Reparo, ARunBringsBaseTablesToTheTemplateAndASecondChangesNothing)
{
    InstalacaoTeste inst({.trafego = true, .notas = true, .vazio = true});
    apontanotas();
    basesomente();
    MensageiroRoteiro roteiro;
    {
        Form form;
        form.roda();
        EXPECT_TRUE(inesperadas(form.f.resultado()).isEmpty())
            << qPrintable(inesperadas(form.f.resultado()).join('\n'));
    }
    EXPECT_EQ(diferenca(golden("s.txt"), fotocatalogo(geral->conexao)), "");
    EXPECT_EQ(diferenca(golden("snotas.txt"), fotocatalogo(geral->notas)), "");
    EXPECT_EQ(diferenca(golden("s4.txt"), fotocatalogo(geral->trafego)), "");
    EXPECT_TRUE(fixesquemudam().isEmpty()) << qPrintable(fixesquemudam().join('\n'));

    Enviadas enviadas;
    Form form;
    form.roda();
    EXPECT_EQ(form.f.falhasinesperadas(), 0)
        << qPrintable(inesperadas(form.f.resultado()).join('\n'));
    EXPECT_EQ(diferenca(golden("s.txt"), fotocatalogo(geral->conexao)), "");
    // nothing of the schema is sent again (the barcodes' key stays, the numbering procedures
    // and the dropped and remade ones are as asked, what could not be made is not tried):
    // only the index repair (each index rebuilt, the fiscal items' and the stored notes'
    // dropped and made again), the fiscal-XML procedure (a blob parameter is not compared) and
    // the one statement for the server's database
    static const QRegularExpression esquema(R"(^\s*(ALTER|CREATE|DROP|RECREATE)\s)",
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression repara(
        R"(^(alter index \w+ (in)?active|DROP INDEX (PRODNOTA|NOTAS)_IDX\d|)"
        R"(CREATE INDEX (PRODNOTA|NOTAS)_IDX\d )"
        R"(ON .*|CREATE OR ALTER PROCEDURE GRAVANOTAS .*|ALTER TABLE maquinas add nseriemod65 )"
        R"(integer)$)",
        QRegularExpression::DotMatchesEverythingOption);
    for (const QString &s : enviadas.sql)
        EXPECT_FALSE(esquema.match(s).hasMatch() && !repara.match(s).hasMatch()) << qPrintable(s);
    EXPECT_EQ(roteiro.textos().back(), "Operação Realizada com Sucesso! ");
}

// The pass-over check changes nothing: with and without it, on the template, on the base
// tables and on a half-done database, the catalogues and the broadcasts are the same.
namespace {

struct Caso
{
    const char *nome;
    bool base;
    int listas; // lists replayed before (half-done), 0 none
};

void semdiferenca(const Caso &c)
{
    QString fotos[2];
    std::vector<QString> difundidas[2];
    for (int passagem = 0; passagem < 2; ++passagem) {
        InstalacaoTeste inst({.trafego = true, .notas = true, .vazio = c.base});
        apontanotas();
        if (c.base) basesomente();
        if (c.listas) {
            Reparacao r;
            r.definedifusao({});
            auto listas = listasdobanco("principal");
            listas.resize(c.listas);
            r.executa(listas, Reparacao::Passo::Reparo);
        }
        MensageiroRoteiro roteiro;
        Reparacao r;
        r.definepassagem(passagem == 1);
        r.definedifusao([&](const QString &sql) { difundidas[passagem].push_back(sql); });
        std::vector<Lista> listas;
        for (const QString &e : ordemdoreparo())
            if (!e.startsWith('!')) listas.push_back(lista(e));
        const Resultado res = r.executa(listas, Reparacao::Passo::Reparo);
        if (passagem == 1 && !c.base) {
            EXPECT_GT(res.passadas, 1000) << c.nome;
        }
        fotos[passagem] = fotocatalogo(geral->conexao) + fotocatalogo(geral->notas) +
                          fotocatalogo(geral->trafego);
    }
    EXPECT_EQ(fotos[0], fotos[1]) << c.nome;
    EXPECT_EQ(difundidas[0].size(), difundidas[1].size()) << c.nome;
    const auto d = std::mismatch(difundidas[0].begin(), difundidas[0].end(), difundidas[1].begin(),
                                 difundidas[1].end());
    EXPECT_TRUE(d.first == difundidas[0].end())
        << c.nome << ": " << qPrintable(d.first == difundidas[0].end() ? QString() : *d.first)
        << " / " << qPrintable(d.second == difundidas[1].end() ? QString() : *d.second);
}

} // namespace

// A procedure whose body or parameters differ from the list's is made again; where the list
// drops it first, every procedure that list drops and remakes goes the same way (the one that
// reads it would keep it from being dropped). One as the list asks is left alone.
TEST(Reparo, AProcedureThatDiffersIsMadeAgainAndOneAsAskedIsNot)
{
    InstalacaoTeste inst({.trafego = true, .notas = true});
    apontanotas();
    grava("CREATE OR ALTER PROCEDURE ULTIMO_DIA_MES (TDATA DATE) RETURNS (DIA INTEGER) AS BEGIN "
          "DIA = 0; SUSPEND; END");
    grava("ALTER PROCEDURE SP_GEN_CTE_ID RETURNS (ID BIGINT) AS BEGIN ID = GEN_ID(GEN_CTE_ID, "
          "1); SUSPEND; END");
    Enviadas enviadas;
    Reparacao r;
    r.definedifusao({});
    r.executa(listasdobanco("principal"), Reparacao::Passo::Reparo);
    EXPECT_EQ(enviadas.comecando("DROP PROCEDURE ULTIMO_DIA_MES").size(), 1);
    EXPECT_EQ(enviadas.comecando("CREATE OR ALTER PROCEDURE ULTIMO_DIA_MES").size(), 1);
    EXPECT_EQ(enviadas.comecando("ALTER PROCEDURE SP_GEN_CTE_ID ").size(), 1);
    EXPECT_EQ(enviadas.comecando("DROP PROCEDURE CONSULTAENTRADASESAIDAS").size(), 1);
    EXPECT_EQ(enviadas.comecando("CREATE OR ALTER PROCEDURE CONSULTAENTRADASESAIDAS").size(), 1);
    // as asked: not made again
    EXPECT_TRUE(enviadas.comecando("ALTER PROCEDURE SP_GEN_PDV_ID ").isEmpty());
    EXPECT_TRUE(enviadas.comecando("CREATE OR ALTER PROCEDURE ATESTOQUE ").isEmpty());
    EXPECT_EQ(inteiro("select dia from ultimo_dia_mes('2024-02-10')"), 29);
    EXPECT_EQ(diferenca(golden("s.txt"), fotocatalogo(geral->conexao)), "");
}

// The captions a list carries are shown where they stand, on their dialect only, and are no
// statements: nothing is sent for them and none counts as run.
TEST(Reparo, TheCaptionsOfAListAreShownInTheirPlaceAndSendNothing)
{
    InstalacaoTeste inst;
    QStringList vistas;
    Reparacao r;
    r.definedifusao({});
    r.definelegenda([&vistas](const QString &t) {
        vistas << t + " " +
                      QString::number(inteiro("select count(*) from flags where fechoupdv='X'"));
    });
    Enviadas enviadas;
    const Resultado res = r.executa(lelista("teste", "[local firebird]\n"
                                                     "@legenda Chaves 1...\n"
                                                     "insert into flags(fechoupdv) values('X')\n"
                                                     "@legenda índice 8.1..\n"
                                                     "[local mysql]\n"
                                                     "@legenda BD Mysql\n"),
                                    Reparacao::Passo::Reparo);
    EXPECT_EQ(vistas, QStringList({"Chaves 1... 0", "índice 8.1.. 1"}));
    EXPECT_EQ(res.executadas, 1);
    EXPECT_TRUE(res.falhas.empty());
    EXPECT_EQ(enviadas.sql, QStringList{"insert into flags(fechoupdv) values('X')"});
}

TEST(Reparo, PassingOverChangesNoOutcomeOnTheTemplate)
{
    semdiferenca({"modelo", false, 0});
}

TEST(Reparo, PassingOverChangesNoOutcomeOnBaseTables)
{
    semdiferenca({"base", true, 0});
}

TEST(Reparo, PassingOverChangesNoOutcomeOnAHalfDoneDatabase)
{
    semdiferenca({"metade", true, 8});
}

// An old single-store database: the service-note number kept as DOUBLE, the note number as
// text, two-digit tax situations, unmarked sales, stores without a tax regime, duplicate stock
// rows without their key.
namespace {

void antigo(const InstalacaoTeste &inst)
{
    for (const char *sql :
         {"ALTER TABLE estoque DROP CONSTRAINT PK_ESTOQUE",
          "DROP INDEX FEC_NOTA_IDX6",
          "DROP INDEX FEC_NOTA_IDX8",
          "ALTER TABLE fec_nota DROP nronotanfse",
          "ALTER TABLE fec_nota ADD nronotanfse DOUBLE PRECISION",
          "ALTER TABLE fec_nota DROP nronotafe",
          "ALTER TABLE fec_nota ADD nronotafe VARCHAR(20)",
          "ALTER TABLE fec_saidas DROP nronotafe",
          "ALTER TABLE fec_saidas ADD nronotafe VARCHAR(20)",
          "update lojas set crt=null",
          "insert into lojas(codigo,cnpj,nome) values(2,'11.444.777/0001-61','FILIAL')",
          "insert into produtos(codigo,descricao,situacao_tributaria) values('1','A','00')",
          "insert into produtos(codigo,descricao,situacao_tributaria) values('2','B','000')",
          "insert into produtos(codigo,descricao,situacao_tributaria) values('3','C','60')",
          "delete from estoque",
          "insert into estoque(codigo,codloja,estoque) values(1,1,5)",
          "insert into estoque(codigo,codloja,estoque) values(1,1,5)",
          "insert into estoque(codigo,codloja,estoque) values(1,2,7)",
          "insert into estoque(codigo,codloja,estoque) values(2,1,1)",
          "insert into fec_saidas(numero,data,hora,nronotafe) values(1,'2024-01-01','10:00','123')",
          "insert into fec_saidas(numero,data,hora,nronotafe) values(2,'2024-01-02','10:00','12A')",
          "insert into fec_nota(numero,data,nronotanfse,nronotafe) values(1,'2024-01-01',45,'123')",
          "insert into fec_nota(numero,data,nronotanfse,nronotafe) values(2,'2024-01-02',46,'12A')",
          "update fec_saidas set processouestoque=null"})
        grava(QString::fromLatin1(sql));
    (void)inst;
}

} // namespace

TEST(Reparo, AnOldDatabaseIsConvertedAndMigratedOnce)
{
    InstalacaoTeste inst({.trafego = true, .notas = true});
    apontanotas();
    antigo(inst);
    inst.escreve("multilo.tmp", "");
    // the root marker: beside the installation folder
    const QString raiz = caminho(QStringLiteral("\\multilo.tmp"));
    QDir().mkpath(QFileInfo(raiz).path());
    {
        QFile f(raiz);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(fixesquemudam().isEmpty());
    MensageiroRoteiro roteiro;
    {
        Form form;
        form.roda();
    }
    QFile::remove(raiz);
    EXPECT_EQ(linhas("select numero,nronotanfse from fec_nota order by numero"), "1 45 | 2 46");
    EXPECT_EQ(texto("select trim(t.rdb$type_name) from rdb$relation_fields rf join rdb$fields f "
                    "on f.rdb$field_name=rf.rdb$field_source join rdb$types t on "
                    "t.rdb$field_name='RDB$FIELD_TYPE' and t.rdb$type=f.rdb$field_type where "
                    "rf.rdb$relation_name='FEC_NOTA' and rf.rdb$field_name='NRONOTANFSE'"),
              "INT64");
    // a whole number is converted, other text is left to the final zero
    EXPECT_EQ(linhas("select numero,nronotafe from fec_nota order by numero"), "1 123 | 2 0");
    EXPECT_EQ(linhas("select numero,nronotafe from fec_saidas order by numero"), "1 123 | 2 0");
    EXPECT_EQ(linhas("select distinct processouestoque from fec_saidas"), "SIM");
    EXPECT_EQ(linhas("select distinct crt from lojas"), "1");
    EXPECT_EQ(linhas("select codigo,situacao_tributaria from produtos order by codigo"),
              "1 000 | 2 000 | 3 060");
    EXPECT_EQ(linhas("select distinct codloja from fec_saidas"), "1");
    EXPECT_FALSE(QFile::exists(inst.arquivo("multilo.tmp")));
    // what was left to fix is fixed
    EXPECT_TRUE(fixesquemudam().isEmpty()) << qPrintable(fixesquemudam().join('\n'));

    // a second run (with the marker again) touches none of it
    inst.escreve("multilo.tmp", "");
    {
        Form form;
        form.roda();
        EXPECT_EQ(form.f.falhasinesperadas(), 0);
    }
    EXPECT_EQ(linhas("select codigo,situacao_tributaria from produtos order by codigo"),
              "1 000 | 2 000 | 3 060");
    EXPECT_EQ(linhas("select numero,nronotanfse from fec_nota order by numero"), "1 45 | 2 46");
}

// The upgrade blocks' own statements come in the order 4, 1, 3, 2, and a station registered in
// maquinas is told those the blocks mark, whether they changed anything or not; on a complete
// database the pairs that change nothing (a trigger switched off and on, a column put where it
// is) are not sent.
TEST(Reparo, TheUpgradeBlocksRunInTheirOrderAndTellTheStationsWhatTheyMark)
{
    InstalacaoTeste inst({.trafego = true, .notas = true});
    apontanotas();
    for (const char *sql :
         {"insert into maquinas(codigo,nserie,nomecomputador,codloja) values(7,'ABC123',"
          "'CAIXA2',1)",
          "insert into movecf(data) values('2024-03-01')", "update lojas set crt=null",
          "insert into param2(codigo,usuario) values(5,'X')",
          "insert into fec_saidas(numero,data,hora) values(1,'2024-01-01','10:00')",
          "update fec_saidas set processouestoque=null",
          "insert into produtos(codigo,descricao,situacao_tributaria) values('1','A','060')"})
        grava(QString::fromLatin1(sql));
    grava("update produtos set ippt=null,cstentrada=null");
    MensageiroRoteiro roteiro;
    Enviadas enviadas;
    {
        Form form;
        form.roda();
        EXPECT_EQ(form.f.falhasinesperadas(), 0)
            << qPrintable(inesperadas(form.f.resultado()).join('\n'));
    }
    EXPECT_EQ(texto("select dtmovimento||' '||hora from movecf"), "2024-03-01 18:30");
    EXPECT_EQ(linhas("select distinct crt from lojas"), "1");
    EXPECT_EQ(texto("select ndecvalorvenda from param2 where codigo=5"), "2");
    EXPECT_EQ(texto("select processouestoque from fec_saidas"), "SIM");
    EXPECT_EQ(texto("select ippt||' '||cstentrada from produtos where codigo='1'"), "T 060");
    for (const char *s : {"ALTER TRIGGER cprodnota", "alter table CTE alter CODIGO position"})
        EXPECT_TRUE(enviadas.comecando(QLatin1String(s)).isEmpty()) << s;

    const QStringList fila =
        QString::fromStdString(linhas("select comandos from regpdv where nserie='ABC123' order "
                                      "by numero"))
            .split(" | ");
    auto posicao = [&](const char *sql) { return fila.indexOf(QString::fromLatin1(sql)); };
    const int b1 = posicao("update movecf set dtmovimento=data where dtmovimento is null");
    const int b1drop = posicao("DROP TRIGGER movecfoutrosseg1");
    const int b3 = posicao("drop trigger extprod1");
    const int b2 = posicao("update produtos set ippt='T' where ippt is null or ippt=''");
    EXPECT_GE(b1, 0);
    EXPECT_LT(b1, b1drop);
    EXPECT_LT(b1drop, b3);
    EXPECT_LT(b3, b2);
    for (const char *local :
         {"update lojas set crt='1' where crt is null or crt=''", "DROP INDEX ADICOESI_IDX2",
          "update param2 set ndecvalorvenda=2 where "
          "coalesce(ndecvalorvenda,0)=0",
          "ALTER TABLE fec_saidas ADD cep VARCHAR(10)",
          "ALTER TABLE PARAM ALTER MODELOORCAMENTO TYPE VARCHAR(50)"})
        EXPECT_EQ(posicao(local), -1) << local;
    // what the blocks mark goes to the stations though it is done here already
    for (const char *marcada :
         {"ALTER TABLE movecf ALTER nserie TYPE VARCHAR(25)",
          "ALTER TABLE formasecf ALTER nserie TYPE VARCHAR(25)",
          "ALTER TABLE itenscanceladosecf ALTER nserie TYPE VARCHAR(25)",
          "ALTER TABLE extcliente ALTER historico TYPE VARCHAR(60)",
          "ALTER TABLE saidas ALTER codigo_produto TYPE VARCHAR(20)",
          "ALTER TABLE prodnota ALTER codigo_produto TYPE VARCHAR(20)",
          "ALTER TABLE orcamento ALTER codigo_produto TYPE VARCHAR(20)",
          "ALTER TABLE PARAM ALTER SENHA TYPE VARCHAR(20)",
          "ALTER TABLE AUDITORIA ADD HORA VARCHAR(10)", "ALTER TABLE PRODUTOS DROP aliquotaibt"})
        EXPECT_GE(posicao(marcada), 0) << marcada;
}

// The options the operator ticks in manual mode, each acting at its place in the run.
TEST(Reparo, TheOptionsOfTheManualRunDoTheirRepairs)
{
    InstalacaoTeste inst({.trafego = true, .notas = true});
    apontanotas();
    grava("insert into lojas(codigo,cnpj,nome) values(2,'11.444.777/0001-61','FILIAL')");
    grava("insert into produtos(codigo,descricao,estoque,estoque_minimo,estoquemaximo) "
          "values('1','A',4,2,9)");
    // the inventory trigger would write today's row of the product again
    grava("update inventario set saldo=99 where codigoproduto=1 and data=current_date");
    grava("insert into ncm(codncm,nome) values('01012100','CAVALOS')");
    MensageiroRoteiro roteiro;
    Enviadas enviadas;
    Form form;
    for (QCheckBox *c :
         {form.f.gravaestoqueminimo, form.f.apagatrigger, form.f.criarncm, form.f.criaifood})
        c->setChecked(true);
    form.roda();
    EXPECT_EQ(form.f.falhasinesperadas(), 0)
        << qPrintable(inesperadas(form.f.resultado()).join('\n'));

    // the minimum and maximum of store 1 from the registry, the inventory trigger off meanwhile
    // and on again at the end
    EXPECT_EQ(linhas("select codloja,coalesce(estoqueminimo,0),coalesce(estoquemaximo,0) from "
                     "estoque where codigo=1 order by 1"),
              "1 2 9 | 2 0 0");
    EXPECT_EQ(texto("select saldo from inventario where codigoproduto=1 and codloja=1 and "
                    "data=current_date"),
              "99");
    const int desliga = enviadas.sql.indexOf("ALTER TRIGGER ATUALIZAINVENTARIO INACTIVE");
    const int liga = enviadas.sql.indexOf("ALTER TRIGGER ATUALIZAINVENTARIO ACTIVE");
    ASSERT_GE(desliga, 0);
    EXPECT_GT(liga, desliga + 2);
    EXPECT_EQ(inteiro("select count(*) from rdb$triggers where "
                      "rdb$trigger_name='ATUALIZAINVENTARIO' and rdb$trigger_inactive=0"),
              1);
    // the customer statement's trigger dropped and made again by its list
    const int apaga = enviadas.sql.indexOf("DROP TRIGGER extcliente1");
    ASSERT_GE(apaga, 0);
    EXPECT_FALSE(enviadas.sql.mid(apaga).filter("CREATE OR ALTER TRIGGER extcliente1 ").isEmpty());
    EXPECT_EQ(inteiro("select count(*) from rdb$triggers where rdb$trigger_name='EXTCLIENTE1'"), 1);
    // the tax-code table emptied for its next import, with its key
    EXPECT_EQ(inteiro("select count(*) from ncm"), 0);
    EXPECT_EQ(inteiro("select count(*) from rdb$relation_constraints where "
                      "rdb$constraint_name='PK_NCM_IDX1'"),
              1);
    // the delivery platform's tables
    EXPECT_EQ(inteiro("select count(*) from rdb$relations where rdb$relation_name='IFOODPEDIDO'"),
              1);
    EXPECT_EQ(textos(roteiro), (std::vector<std::string>{"Tabelas do IFOOD criadas",
                                                         "Operação Realizada com Sucesso! "}));
}

// The run's last steps: a store whose stock was never written gets it from its products'
// triggers and is marked, every store a nickname, the till's state its one row; a station
// registered gets its number on the commands queued for it, and the other stations learn it.
TEST(Reparo, TheLastStepsWriteTheStockMarkTheStoreAndNumberTheStations)
{
    InstalacaoTeste inst({.trafego = true, .notas = true});
    apontanotas();
    for (const char *sql :
         {"insert into produtos(codigo,descricao,estoque) values('1','A',4)",
          "insert into produtos(codigo,descricao,estoque) values('2','B',6)", "delete from estoque",
          "update lojas set gravouestoqueloja=null,apelido=null", "delete from flags",
          "insert into maquinas(codigo,nserie,nomecomputador,codloja) values(7,'ABC123',"
          "'CAIXA2',1)",
          "insert into regpdv(nserie,codmaquina,nomecomputador,comandos,codloja) values("
          "'ABC123',0,'CAIXA2','select 1 from rdb$database',1)"})
        grava(QString::fromLatin1(sql));
    geral->clientlojas.close();
    MensageiroRoteiro roteiro;
    {
        Form form;
        form.roda();
    }
    // the store's row read again, with the columns the run added to it
    ASSERT_TRUE(geral->clientlojas.active());
    EXPECT_EQ(geral->clientlojas.fieldByName("codigo").asInteger(), 1);
    EXPECT_TRUE(geral->clientlojas.hasField("tokencatalogo"));
    EXPECT_EQ(linhas("select codigo,codloja,estoque from estoque order by 1,2"), "1 1 4 | 2 1 6");
    EXPECT_EQ(linhas("select gravouestoqueloja,apelido from lojas"), "SIM MATRIZ");
    EXPECT_EQ(inteiro("select count(*) from flags"), 1);
    EXPECT_EQ(inteiro("select count(*) from regpdv where nserie='ABC123' and "
                      "coalesce(codmaquina,0)=0"),
              0);
    EXPECT_EQ(inteiro("select count(*) from regpdv where comandos='update maquinas set "
                      "codigo=7 where nserie=''ABC123'' and codloja=1 and "
                      "nomecomputador=''CAIXA2'' and codigo<>7'"),
              1);

    // marked and with its stock, the store's check sends nothing the next time
    Enviadas enviadas;
    Form form;
    form.roda();
    EXPECT_TRUE(enviadas.comecando("update produtos set estoque=estoque").isEmpty());
}

// The store's row read again after the run, when that read fails, leaves the row read before:
// what the login goes on to do reads the store from it, and no store is no regime nor series.
TEST(Reparo, AStoreRowThatCouldNotBeReadAgainKeepsTheOneReadBefore)
{
    InstalacaoTeste inst;
    geral->clientlojas.open(QStringLiteral("select * from lojas"));
    ASSERT_FALSE(geral->clientlojas.isEmpty());
    MensageiroRoteiro roteiro;
    {
        LeituraQueFalha falha(QStringLiteral("select * from lojas where codigo"), 1);
        Form form;
        form.roda();
        EXPECT_EQ(falha.falhas(), 1);
    }
    ASSERT_TRUE(geral->clientlojas.active());
    EXPECT_EQ(geral->clientlojas.fieldByName("codigo").asInteger(), 1);
}

TEST(Reparo, CriaEstoqueTriesEveryProductInEveryStore)
{
    InstalacaoTeste inst({.trafego = true, .notas = true});
    apontanotas();
    grava("insert into lojas(codigo,cnpj,nome) values(2,'11.444.777/0001-61','FILIAL')");
    for (const char *p : {"1", "2", "3"})
        grava(QStringLiteral("insert into produtos(codigo,descricao) values('%1','P')").arg(p));
    grava("delete from estoque");
    MensageiroRoteiro roteiro;
    Enviadas enviadas;
    Form form;
    form.f.criaestoque->setChecked(true);
    form.roda();
    // (a failed insert, of a row the products' trigger made, is tried twice by the writer)
    QStringList inserts = enviadas.comecando("insert into estoque(codigo,codloja,estoque)");
    inserts.removeDuplicates();
    EXPECT_EQ(inserts,
              QStringList({"insert into estoque(codigo,codloja,estoque) values('1',1,0)",
                           "insert into estoque(codigo,codloja,estoque) values('1',2,0)",
                           "insert into estoque(codigo,codloja,estoque) values('2',1,0)",
                           "insert into estoque(codigo,codloja,estoque) values('2',2,0)",
                           "insert into estoque(codigo,codloja,estoque) values('3',1,0)",
                           "insert into estoque(codigo,codloja,estoque) values('3',2,0)"}));
    EXPECT_EQ(form.f.barra->value(), 3);
    EXPECT_EQ(form.f.vlojas, QStringList({"1", "2"}));
    EXPECT_EQ(roteiro.textos().front(), "Estoque criado");
    EXPECT_EQ(inteiro("select count(*) from estoque"), 6);
}

TEST(Reparo, DuplicacaoAndInventarioLeaveOneRowPerProductAndStoreAndOtherStoresAlone)
{
    InstalacaoTeste inst({.trafego = true, .notas = true});
    apontanotas();
    antigo(inst);
    grava("insert into grade(codigo,codigoproduto,quantidade) values(5,1,0)");
    MensageiroRoteiro roteiro;
    Form form;
    form.f.duplicacao->setChecked(true);
    form.f.inventario->setChecked(true);
    // without the stock key the stock option adds a zero row beside every row there is
    form.f.criaestoque->setChecked(true);
    form.roda();
    EXPECT_EQ(inteiro("select count(*) from (select codigo,codloja from estoque group by "
                      "codigo,codloja having count(*)>1)"),
              0);
    // the row kept is the one holding stock; a product without one gets its zero rows
    EXPECT_EQ(linhas("select codigo,codloja,estoque from estoque where codigo in (2,3) order by "
                     "1,2"),
              "2 1 1 | 2 2 0 | 3 1 0 | 3 2 0");
    // this store's row of the parent holds its variants' stock; the other store's stays
    EXPECT_EQ(linhas("select codigo,codloja,estoque from estoque where codigo=1 order by 2"),
              "1 1 0 | 1 2 7");
    // the other store keeps its stock
    EXPECT_EQ(linhas("select estoque from estoque where codigo=1 and codloja=2"), "7");
    EXPECT_EQ(inteiro("select count(*) from rdb$relation_constraints where "
                      "rdb$constraint_name='PK_ESTOQUE'"),
              1);
}

// ---- a till killed in the middle of a conversion: the next run finishes it, nothing lost

namespace {

const char *variavelqueda = "BALCORA_QUEDA_REPARO";
const char *marcaqueda = "CORTE-REPARO";

void prepara(const InstalacaoTeste &inst)
{
    antigo(inst);
    grava("update produtos set aplicacao='APL '||codigo, fichatecnica='FT '||codigo");
}

// What each step must leave, whatever cut it suffered before it ran again.
void confere(const QString &passo)
{
    if (passo == "fichatecnica") {
        EXPECT_EQ(linhas("select codigo,aplicacao,fichatecnica from produtos order by codigo"),
                  "1 APL 1 FT 1 | 2 APL 2 FT 2 | 3 APL 3 FT 3");
        EXPECT_EQ(inteiro("select count(*) from rdb$relation_fields where "
                          "rdb$relation_name='PRODUTOS' and rdb$field_name in "
                          "('APLICACAO1','FICHATECNICA1')"),
                  0);
        EXPECT_EQ(inteiro("select f.rdb$character_length from rdb$relation_fields rf join "
                          "rdb$fields f on f.rdb$field_name=rf.rdb$field_source where "
                          "rf.rdb$relation_name='PRODUTOS' and rf.rdb$field_name='APLICACAO'"),
                  5000);
    } else if (passo == "nronotanfse") {
        EXPECT_EQ(linhas("select numero,nronotanfse from fec_nota order by numero"), "1 45 | 2 46");
        QString tipo;
        Tfrepara::tipocampo("nronotanfse", "fec_nota", tipo);
        EXPECT_EQ(tipo, "LONG");
        Tfrepara::tipocampo("nronotanfse1", "fec_nota", tipo = QString());
        EXPECT_EQ(tipo, "");
    } else {
        EXPECT_EQ(inteiro("select count(*) from (select codigo,codloja from estoque group by "
                          "codigo,codloja having count(*)>1)"),
                  0);
        EXPECT_EQ(linhas("select codigo,codloja,estoque from estoque where codigo in (1,2) and "
                         "codloja in (1,2) and estoque<>0 order by 1,2"),
                  "1 1 5 | 1 2 7 | 2 1 1");
    }
}

} // namespace

// The child: one step of the run on the parent's installation, cut at its n-th statement.
TEST(QuedaReparo, ProcessoFilho)
{
    const QString corte = QString::fromUtf8(qgetenv(variavelqueda));
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the crash test";
    const QString passo = corte.section('|', 0, 0);
    const int vez = corte.section('|', 1, 1).toInt();
    criageral();
    MensageiroRoteiro roteiro;
    Tfrepara f;
    int vistos = 0;
    defineganchogravacao([&](const QString &) {
        if (++vistos == vez) esperanamarca(marcaqueda);
    });
    if (passo == "reparo") {
        apontanotas();
        f.breparaClick();
    } else {
        f.rodapasso(passo);
    }
    defineganchogravacao({});
    esperanamarca(marcaqueda);
}

TEST(QuedaReparo, AKillAtAnyStatementOfAConversionLosesNothing)
{
    for (const QString passo : {"fichatecnica", "nronotanfse", "duplicacao"}) {
        int total = 0;
        {
            InstalacaoTeste inst;
            prepara(inst);
            MensageiroRoteiro roteiro;
            Tfrepara f;
            defineganchogravacao([&](const QString &) { ++total; });
            f.rodapasso(passo);
            defineganchogravacao({});
            confere(passo);
        }
        ASSERT_GT(total, 2) << qPrintable(passo);
        for (int vez = 1; vez <= total; ++vez) {
            InstalacaoTeste inst;
            prepara(inst);
            geral->conexao.desconecta();
            const ProcessoFilho filho =
                matanamarca(variavelqueda, passo + "|" + QString::number(vez),
                            QStringLiteral("QuedaReparo.ProcessoFilho"), marcaqueda);
            ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
            EXPECT_TRUE(filho.morto());
            MensageiroRoteiro roteiro;
            Tfrepara f;
            f.rodapasso(passo);
            SCOPED_TRACE(qPrintable(passo + " cut at " + QString::number(vez)));
            confere(passo);
        }
    }
}

// ---- a till killed anywhere in a whole run: the next run still ends at the templates

namespace {

// A new installation's databases (the base tables alone) that an update marked: the run
// makes every object and runs every migration, so a cut can fall anywhere.
void nova(const InstalacaoTeste &inst)
{
    apontanotas();
    basesomente();
    inst.escreve("multilo.tmp", "");
}

QString fotos()
{
    return fotocatalogo(geral->conexao) + fotocatalogo(geral->notas) + fotocatalogo(geral->trafego);
}

// The statements the writers send in a whole run on such databases.
int statementsdorun()
{
    static int total = 0;
    if (total) return total;
    InstalacaoTeste inst({.trafego = true, .notas = true, .vazio = true});
    nova(inst);
    MensageiroRoteiro roteiro;
    Tfrepara f;
    defineganchogravacao([&](const QString &) { ++total; });
    f.breparaClick();
    defineganchogravacao({});
    return total;
}

// Cuts the run at each of these fractions of its statements, then runs it again whole.
void cortanorun(std::initializer_list<double> fracoes)
{
    const int total = statementsdorun();
    ASSERT_GT(total, 1000);
    const QString modelos = golden("s.txt") + golden("snotas.txt") + golden("s4.txt");
    for (const double fracao : fracoes) {
        const int vez = qBound(1, int(total * fracao), total);
        SCOPED_TRACE("cut at statement " + std::to_string(vez) + " of " + std::to_string(total));
        InstalacaoTeste inst({.trafego = true, .notas = true, .vazio = true});
        nova(inst);
        geral->conexao.desconecta();
        geral->notas.desconecta();
        geral->trafego.desconecta();
        const ProcessoFilho filho =
            matanamarca(variavelqueda, "reparo|" + QString::number(vez),
                        QStringLiteral("QuedaReparo.ProcessoFilho"), marcaqueda);
        ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
        EXPECT_TRUE(filho.morto());
        // the marker stays: the next login runs the repair again
        EXPECT_TRUE(QFile::exists(inst.arquivo("multilo.tmp")));
        MensageiroRoteiro roteiro;
        Tfrepara f;
        f.breparaClick();
        EXPECT_EQ(f.falhasinesperadas(), 0) << qPrintable(inesperadas(f.resultado()).join('\n'));
        EXPECT_EQ(diferenca(modelos, fotos()), "");
        EXPECT_FALSE(QFile::exists(inst.arquivo("multilo.tmp")));
    }
}

} // namespace

// Each test cuts the run at a few places only: a whole run takes a while, and a test has
// five minutes on a loaded machine.
TEST(QuedaReparo, AKillAtTheStartOfAWholeRunLeavesTheNextAtTheTemplates)
{
    cortanorun({0.0, 0.1});
}

TEST(QuedaReparo, AKillInTheFirstThirdOfAWholeRunLeavesTheNextAtTheTemplates)
{
    cortanorun({0.2, 0.3});
}

TEST(QuedaReparo, AKillHalfwayThroughAWholeRunLeavesTheNextAtTheTemplates)
{
    cortanorun({0.4, 0.5});
}

TEST(QuedaReparo, AKillInTheLastThirdOfAWholeRunLeavesTheNextAtTheTemplates)
{
    cortanorun({0.65, 0.8});
}

TEST(QuedaReparo, AKillAtTheEndOfAWholeRunLeavesTheNextAtTheTemplates)
{
    cortanorun({0.9, 1.0});
}

// The MySQL ending: the note counters of every store, the elapsed time, the marker gone; the run
// an update starts puts the headers' stock triggers of its version in place, nobody asking.
TEST(ReparoMySql, TheRunEndsWithTheElapsedTimeAndCountersForEveryStore)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "sem servidor MySQL";
    InstalacaoTeste inst;
    const BancoMysqlTeste banco("reparo");
    ServidorMysql::doAmbiente().apontaprincipal(banco.nome);
    grava("delete from lojas");
    grava("insert into lojas(codigo,cnpj,nome) values(1,'00.000.000/0000-00','MATRIZ')");
    grava("insert into lojas(codigo,cnpj,nome) values(3,'11.444.777/0001-61','FILIAL')");
    inst.escreve("multilo.tmp", "");
    MensageiroRoteiro roteiro;
    Form form;
    form.f.show();
    EXPECT_FALSE(form.f.criaifood->isVisible());
    EXPECT_FALSE(form.f.apagatrigger->isChecked());
    Enviadas enviadas;
    form.roda();
    EXPECT_FALSE(enviadas.comecando("DROP TRIGGER IF EXISTS atestoquefecsaidas").isEmpty());
    EXPECT_EQ(inteiro("select count(*) from information_schema.triggers where "
                      "trigger_schema=database() and lower(trigger_name) in "
                      "('atestoquefecsaidas','atestoquefecentradas')"),
              2);
    // (the test server keeps the texts in four bytes a character: the widest tables refuse
    // some columns there, and the closing message counts them)
    ASSERT_FALSE(roteiro.mensagens().empty());
    const Mensagem &m = roteiro.mensagens().back();
    EXPECT_EQ(m.titulo, "Reparação de dados");
    EXPECT_EQ(m.tipo, "AVISO");
    EXPECT_EQ(m.altura, 310);
    EXPECT_TRUE(
        QRegularExpression(R"(^Reparação realizada(?: com sucesso! |, mas \d+ comando\(s\) )"
                           R"(falharam, veja logerros.txt. )Tempo gasto: \d+,\d\d )"
                           R"(minuto\(s\),  saia do sistema e entre novamente$)")
            .match(m.texto)
            .hasMatch())
        << qPrintable(m.texto);
    EXPECT_EQ(inteiro("select count(*) from information_schema.tables where "
                      "table_schema=database() and lower(table_name) in ('gen_lojas_nfe1',"
                      "'gen_lojas_nfe3','gen_lojas_nfce1','gen_lojas_nfce3')"),
              4);
    EXPECT_FALSE(QFile::exists(inst.arquivo("multilo.tmp")));
}

// A widening of the server's customer columns on MySQL keeps everything else each column had
// (NOT NULL, default, comment, character set), and the complement a back office kept at 40 takes
// the till's 60: a customer registered at the till fits.
TEST(ReparoServidor, AWideningOnMysqlKeepsTheRestOfTheColumn)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "sem servidor MySQL";
    InstalacaoTeste inst;
    const BancoMysqlTeste banco(QStringLiteral("reparocoluna"));
    ServidorMysql::doAmbiente().aponta(geral->pdv, banco.nome);
    ASSERT_TRUE(gravaservidor(QStringLiteral(
        "create table clientes (codigo integer, nome varchar(60) character set latin1 not null "
        "default 'SEM NOME' comment 'o nome do cliente', complementor varchar(40) not null "
        "default '' comment 'complemento', cepr varchar(9)) default charset=utf8mb4")))
        << ultimafalhagravacao().toStdString();
    Reparacao r;
    r.definedifusao({});
    const Resultado res = r.executa(lista(QStringLiteral("cadastros")), Reparacao::Passo::Reparo);
    for (const Falha &f : res.falhas)
        EXPECT_FALSE(f.texto.contains(QLatin1String("clientes"), Qt::CaseInsensitive))
            << f.texto.toStdString() << " -> " << f.erro.toStdString();
    Dataset d(&geral->pdv);
    d.open(QStringLiteral(
        "select concat_ws(' | ',lower(column_name),character_maximum_length,is_nullable,"
        "coalesce(column_default,'-'),column_comment,character_set_name) from "
        "information_schema.columns where table_schema=database() and table_name='clientes' "
        "and column_name<>'codigo' order by ordinal_position"));
    QStringList colunas;
    for (d.first(); !d.eof(); d.next())
        colunas << d.field(0).asString().remove(u'\'');
    EXPECT_EQ(colunas, (QStringList{"nome | 80 | NO | SEM NOME | o nome do cliente | latin1",
                                    "complementor | 60 | NO |  | complemento | utf8mb4",
                                    "cepr | 10 | YES | NULL |  | utf8mb4"}));
    geral->pdv.desconecta();
}

// The server's customers take the name and CEP the till's hold (80 and 10 characters), on a
// Firebird server and on a MySQL one, each in its own dialect; a column the back office made
// wider stays so, and neither engine's statements reach the other.
TEST(ReparoServidor, TheServersCustomerColumnsTakeWhatTheTillsHoldAndNoneNarrows)
{
    for (const bool mysql : {false, true}) {
        SCOPED_TRACE(mysql ? "MySQL server" : "Firebird server");
        if (mysql && !ServidorMysql::disponivel()) GTEST_SKIP() << "sem servidor MySQL";
        InstalacaoTeste inst;
        std::optional<BancoMysqlTeste> banco;
        if (mysql) {
            banco.emplace(QStringLiteral("reparoservidor"));
            ServidorMysql::doAmbiente().aponta(geral->pdv, banco->nome);
        } else {
            criabancofirebird(QStringLiteral("c:\\duvela\\servidor.fdb"));
            const auto principal = geral->conexao.beforeConnect;
            geral->pdv.desconecta();
            geral->pdv.beforeConnect = [principal](TConexao &c) {
                principal(c);
                c.setParam(QStringLiteral("Database"), QStringLiteral("c:\\duvela\\servidor.fdb"));
            };
        }
        ASSERT_TRUE(gravaservidor(QStringLiteral(
            "create table clientes (codigo integer, nome varchar(100), cepr varchar(9))")))
            << ultimafalhagravacao().toStdString();
        Enviadas enviadas;
        Reparacao r;
        r.definedifusao({});
        const Resultado res =
            r.executa(lista(QStringLiteral("cadastros")), Reparacao::Passo::Reparo);
        QStringList noservidor;
        for (const Falha &f : res.falhas)
            if (f.texto.contains(QLatin1String("cepr")) ||
                f.texto.contains(QLatin1String(" nome ")))
                noservidor << f.texto + " -> " + f.erro;
        EXPECT_TRUE(noservidor.isEmpty()) << noservidor.join('\n').toStdString();
        Dataset d(&geral->pdv);
        d.open(mysql
                   ? QStringLiteral("select lower(column_name),character_maximum_length from "
                                    "information_schema.columns where table_schema=database() "
                                    "and table_name='clientes' and column_name<>'codigo' order "
                                    "by 1")
                   : QStringLiteral("select lower(trim(rf.rdb$field_name)),f.rdb$character_length "
                                    "from rdb$relation_fields rf join rdb$fields f on "
                                    "f.rdb$field_name=rf.rdb$field_source where "
                                    "rf.rdb$relation_name='CLIENTES' and rf.rdb$field_name<>"
                                    "'CODIGO' order by 1"));
        QStringList larguras;
        for (d.first(); !d.eof(); d.next())
            larguras << d.field(0).asString() + " " + d.field(1).asString();
        EXPECT_EQ(larguras.join(", ").toStdString(), "cepr 10, nome 100");
        // what the run sent the server: the widening it needed, in the server's words
        EXPECT_EQ(enviadas.comecando(QStringLiteral("ALTER TABLE clientes ALTER cepr")).size(),
                  mysql ? 0 : 1);
        EXPECT_EQ(enviadas.comecando(QStringLiteral("ALTER TABLE clientes MODIFY cepr")).size(),
                  mysql ? 1 : 0);
        EXPECT_TRUE(
            enviadas.comecando(QStringLiteral("ALTER TABLE clientes MODIFY nome")).isEmpty());
        geral->pdv.desconecta();
    }
}
