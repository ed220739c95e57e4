#pragma once

// What the PIX tests of the till share: the PIX form run as its timers run it, and the
// provider's PIX method of the installation.

#include "core/gravacao.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "payments/upix.h"
#include "testsupport/pspteste.h"

#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace apoiopix {

// The PIX form as its timers run it, a moment apart, until it closes.
inline int rodapix(QDialog &d)
{
    auto &f = static_cast<Tfpix &>(d);
    f.FormShow();
    if (f.tempoestorno->isActive()) f.tempoestornoTimer();
    if (f.tempoinicio->isActive()) f.tempoinicioTimer();
    for (int i = 0; i < 3000 && !f.encerrado(); ++i) {
        QThread::msleep(10);
        if (f.tmConsultarPagto->isActive())
            f.tmConsultarPagtoTimer();
        else if (f.tempogetsafe2pay->isActive())
            f.tempogetsafe2payTimer();
        else
            break;
    }
    return f.result();
}

// The provider's PIX method 8 ("PIX SICOOB", its client certificate and key), on the
// installation at hand before the login: straight to the database, since the script runner
// takes the PEM lines for comments.
inline void formapix(const PspTeste &psp)
{
    criageral();
    EXPECT_TRUE(gravabanco(
        "insert into formas(codigo,tipo,formanfe,psppix,clientid,chavepix,chaveprivada,"
        "arquivocertificado) values(8,'PIX SICOOB','17-PAGTO (PIX)','Sicoob','cli-sicoob',"
        "'chave@loja.com.br'," +
        quoted(QString::fromUtf8(psp.srv.chaveCliente())) + "," +
        quoted(QString::fromUtf8(psp.srv.certificadoCliente())) + ")"));
    delete geral;
    geral = nullptr;
}

} // namespace apoiopix
