#pragma once

// What the tests of the sale dialogs share: the sellers, customers and settings of the
// fixture, a settings switch, and a window brought to the front so that the focus moves as
// it does for the operator.
#include "core/dataset.h"
#include "core/gravacao.h"
#include "core/modal.h"
#include "core/script.h"
#include "core/sqltext.h"
#include "core/u_valida.h"
#include "core/ugeral.h"
#include "testsupport/caminhosteste.h"
#include "testsupport/consultas.h"
#include "testsupport/instalacao.h"
#include "testsupport/roteiro.h"
#include "testsupport/senhavalida.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

inline void rodafixtura(const QString &arquivo)
{
    const QString falha = rodaarquivosql(
        caminhosteste::fonte(QStringLiteral("saledialogs/tests/fixtures")) + "/" + arquivo);
    ASSERT_TRUE(falha.isEmpty()) << falha.toStdString();
}

class DialogosVenda : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rodafixtura("dialogosvenda.sql");
        geral->codigogeraldaloja = 1;
        abreparametros();
    }
    void TearDown() override { definerespostamodal({}); }

    // Turns a setting of the user's rows on ("TRUE") or to any other text, and reloads them.
    void parametro(const QString &tabela, const QString &campo, const QString &valor)
    {
        ASSERT_TRUE(gravabanco("update " + tabela + " set " + campo + "=" + quoted(valor)));
        abreparametros();
    }
    void abreparametros()
    {
        geral->clientparam.open("select * from PARAM");
        geral->clientparam2.open("select * from PARAM2");
    }

    // The manager's authorisation answered with this seller's password (0: left with Esc),
    // the seller registered under the name given. Counts the prompts.
    void autoriza(int vendedor, const QString &nome = {})
    {
        if (vendedor != 0 && !nome.isEmpty())
            ASSERT_TRUE(gravabanco("update vendedor set nome=" + quoted(nome) +
                                   " where codigo=" + QString::number(vendedor)));
        definerespostamodal([this, vendedor](QDialog &d) {
            if (!qobject_cast<Tfvalida *>(&d)) {
                ADD_FAILURE() << "janela inesperada: " << d.objectName().toStdString();
                return 0;
            }
            ++autorizacoes;
            return vendedor == 0 ? senhavalida::esc(d) : senhavalida::certa(d, vendedor);
        });
    }

    static void ativa(QWidget &janela)
    {
        janela.show();
        janela.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    }

    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    int autorizacoes = 0;
};
