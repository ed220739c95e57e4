#pragma once

// What the tests of the product registration share: a fresh installation with the store of
// fixtures/catalogo.sql, the user's settings switched one at a time, the form built on it and
// the rows a statement leaves.
#include "testsupport/caminhosteste.h"
#include "uprodutos.h"

#include "core/gravacao.h"
#include "core/modal.h"
#include "core/sqltext.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "testsupport/consultas.h"
#include "testsupport/instalacao.h"
#include "testsupport/roteiro.h"

#include <QPointer>
#include <gtest/gtest.h>

inline void rodafixturacatalogo()
{
    const QString falha = rodaarquivosql(
        caminhosteste::fonte(QStringLiteral("catalogue/tests/fixtures")) + "/catalogo.sql");
    ASSERT_TRUE(falha.isEmpty()) << falha.toStdString();
}

inline void abreparametros()
{
    geral->clientparam.open("select * from PARAM");
    geral->clientparam2.open("select * from PARAM2");
    geral->clientparam3.open("select * from PARAM3");
    geral->clientlojas.open("select * from lojas where codigo=1");
}

inline void preparaloja()
{
    rodafixturacatalogo();
    // New codes start past the fixture's products.
    geral->conexao.conecta();
    ASSERT_TRUE(gravabanco(geral->conexao.ehMySql()
                               ? "insert into gen_produtos_id(codigo) values(10)"
                               : "set generator GEN_PRODUTOS_ID to 10"));
    geral->codigogeraldaloja = 1;
    geral->datahoje = QDate(2026, 12, 12);
    geral->usua = QStringLiteral("G");
    abreparametros();
}

inline void parametro(const QString &tabela, const QString &campo, const QString &valor)
{
    ASSERT_TRUE(gravabanco("update " + tabela + " set " + campo + "=" + quoted(valor)));
    abreparametros();
}

inline int conta(const QString &sql)
{
    const QStringList l = linhasdaconsulta(sql, "|", true);
    return l.isEmpty() ? -1 : l.first().toInt();
}

class Cadastro : public ::testing::Test
{
protected:
    void SetUp() override
    {
        preparaloja();
        // A form nobody answers fails the test instead of waiting for good.
        definerespostamodal([](QDialog &d) {
            ADD_FAILURE() << "unanswered form " << d.metaObject()->className();
            return int(QDialog::Rejected);
        });
        f = new Tfprodutos;
    }
    void TearDown() override
    {
        definerespostamodal({});
        delete f.data();
    }

    // The product loaded as the search leaves it.
    void carrega(const QString &codigo)
    {
        retornoconsulta = codigo;
        f->movimentacao = QStringLiteral("PRODUTOS");
        f->FormActivate();
    }

    InstalacaoTeste inst;
    MensageiroRoteiro msg;
    QPointer<Tfprodutos> f;
};
