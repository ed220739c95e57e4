#pragma once

// What the tests of the product lookup and its pickers share: the small catalogue of
// fixtures/produtos.sql, the user's settings switched one at a time, a window shown and active
// as the operator finds it, and the modal side views answered by class.
#include "apoiodialogos.h"
#include "core/formularioinicial.h"
#include "core/widgets/evdbgrid3d.h"
#include "testsupport/respostas.h"
#include "ucproduto.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <functional>

class Produtos : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rodafixtura("produtos.sql");
        geral->codigogeraldaloja = 1;
        geral->datahoje = QDate::currentDate();
        abreparametros();
        definerespostamodal(respondepelaclasse(respostas, mostrados));
    }
    void TearDown() override
    {
        definerespostamodal({});
        delete fcproduto;
    }

    // A setting of the user's rows ("PARAM", "PARAM2" or "PARAM3"), and the rows read again.
    void parametro(const QString &tabela, const QString &campo, const QString &valor)
    {
        ASSERT_TRUE(gravabanco("update " + tabela + " set " + campo + "=" + quoted(valor)));
        abreparametros();
    }
    static void abreparametros()
    {
        geral->clientparam.open("select * from PARAM");
        geral->clientparam2.open("select * from PARAM2");
        geral->clientparam3.open("select * from PARAM3");
        geral->clientlojas.open("select * from lojas where codigo=1");
    }

    static void ativa(QWidget &janela)
    {
        janela.show();
        janela.activateWindow();
        QApplication::setActiveWindow(&janela);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    }

    // The lookup shown and active, set up first by the caller.
    QPointer<Tfcproduto> abre(const std::function<void(Tfcproduto &)> &prepara = {})
    {
        QPointer<Tfcproduto> f = new Tfcproduto;
        if (prepara) prepara(*f);
        ativa(*f);
        return f;
    }

    // The text typed into the search field and Enter, as the operator does it.
    static void digita(Tfcproduto &f, const QString &texto)
    {
        f.campo->setFocus();
        f.campo->clear();
        QTest::keyClicks(f.campo, texto);
        QTest::keyClick(f.campo, Qt::Key_Return);
    }

    static void escolhecampo(Tfcproduto &f, const QString &campo)
    {
        const int i = f.listadecampos->findText(campo);
        ASSERT_GE(i, 0) << campo.toStdString();
        f.listadecampos->setCurrentIndex(i);
    }

    // The codes the grid lists, in its order.
    static QStringList codigos(Tfcproduto &f)
    {
        QStringList r;
        const int coluna = f.grade->indiceColuna(QStringLiteral("CODIGO"));
        for (int l = 0; l < f.grade->model()->rowCount(); ++l)
            r << f.grade->model()->index(l, coluna).data().toString();
        return r;
    }

    // The text a cell of the grid shows.
    static QString celula(Tfcproduto &f, int linha, const QString &campo)
    {
        return f.grade->model()->index(linha, f.grade->indiceColuna(campo)).data().toString();
    }

    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    RespostasPorClasse respostas;
    std::vector<QString> mostrados;
};

// The start-up form as the connection handlers see it: with it, the server named by pdv.ini
// is the till's server.
struct InicioTeste : FormularioInicial
{
    InicioTeste()
        : anterior(fbalcora)
    {
        fbalcora = this;
    }
    ~InicioTeste() override { fbalcora = anterior; }
    QString serialdisco() const override { return {}; }
    FormularioInicial *anterior;
};
