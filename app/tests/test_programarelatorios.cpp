// The real program's stored reports: the built till on the demo installation, on an X server
// of its own, by keys. F2, function 15, the manager's password, yes to the operation; the
// parameter, the report's name and statement typed, "&Pesquisar/salvar": two rows; the format
// CSV and "&Exportar" to a file named in the save dialog: the rows in code page 1252 with CR LF.
#include "programa.h"

#include <QFile>
#include <X11/keysym.h>
#include <gtest/gtest.h>

TEST(ProgramaRelatorios, AReportWrittenRunAndExportedByKeysThroughTheMenu)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
    ASSERT_NO_FATAL_FAILURE(instalademo(inst));
    {
        BancoPrincipal banco(inst);
        ASSERT_EQ(banco.executa({"insert into vendedor(codigo,nome,titulo,senha) "
                                 "values(901,'ANA','VENDEDOR','9')",
                                 "insert into vendedor(codigo,nome,titulo,senha) "
                                 "values(902,'JOÃO','VENDEDOR','9')"}),
                  QString());
    }
    const QString sql = QStringLiteral(
        "select codigo,nome from vendedor where codigo between 901 and {param1} order by codigo");
    const QString csv = inst.arquivo(QStringLiteral("vendedores.csv"));
    ServidorX x(1366, 768);
    ASSERT_FALSE(x.display().isEmpty());
    {
        Programa p(inst.pasta(), x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(entra(p));

        ASSERT_NO_FATAL_FAILURE(funcao(p, "15"));
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.ativa() == "fexpcampos"; }, "the report form"));

        ASSERT_NO_FATAL_FAILURE(tabula(p, "param1", "fexpcampos"));
        p.digita("902");
        // the page of the statements through its tab, then its fields
        ASSERT_NO_FATAL_FAILURE(tabula(p, "qt_tabwidget_tabbar", "fexpcampos"));
        p.tecla(XK_Right);
        ASSERT_NO_FATAL_FAILURE(tabula(p, "tnome", "fexpcampos"));
        p.digita("vendedores");
        ASSERT_NO_FATAL_FAILURE(tabula(p, "tcomandos", "fexpcampos"));
        p.digita(sql);
        p.atalho(XK_Alt_L, XK_p);
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("nreg Nº Registros: 2"); },
                             "the two rows"));

        // CSV by its first letter, then the file's name in the save dialog
        ASSERT_NO_FATAL_FAILURE(tabula(p, "tFORMATO", "fexpcampos"));
        p.digita("c");
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("tFORMATO CSV"); }, "CSV chosen"));
        p.atalho(XK_Alt_L, XK_e);
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.modal() == "QFileDialog"; }, "the save dialog"));
        // the dialog opens on the installation's folder
        p.digita("vendedores.csv");
        p.enter();
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("Arquivo gerado com sucesso"); },
                             "the file written"));
        p.enter();
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.ativa() == "fexpcampos"; }, "the report form"));
        EXPECT_TRUE(p.foradatela.isEmpty()) << p.foradatela.join('\n').toStdString();
        p.processo().terminate();
        ASSERT_TRUE(p.processo().waitForFinished(15000));
    }
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("CODIGO;NOME;\r\n901;ANA;\r\n902;JO\xC3O;\r\n"));
    BancoPrincipal banco(inst);
    EXPECT_EQ(banco.valor("select nome from instrucoesexporta"), "VENDEDORES");
    EXPECT_EQ(banco.valor("select comandos from instrucoesexporta"), sql);
}
