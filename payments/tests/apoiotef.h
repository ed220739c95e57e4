#pragma once

// What the card tests of payments share: an installation whose TEF folders stay inside it, the
// till's clock made faster, and the operator's messages answered by a script.

#include "core/gravacao.h"
#include "core/paths.h"
#include "core/pausa.h"
#include "core/ugeral.h"
#include "dpos.h"
#include "tefdiscado.h"
#include "testsupport/instalacao.h"
#include "testsupport/perifericostef.h"
#include "testsupport/roteiro.h"

#include <QDir>
#include <gtest/gtest.h>

namespace apoiotef {

// The exchange folders of the managers and the driver's folders under the installation's
// "fora" folder; the clock ten times faster (a 5 s limit lasts half a second).
class Loja
{
public:
    explicit Loja(int aceleracao = 10)
    {
        for (const char *p : {"TEF_DIAL", "TEF_DISC", "HIPERTEF", "DPOS3X25", "DPOS8"}) {
            const QString local = inst.arquivo(QStringLiteral("fora/") + QLatin1String(p));
            QDir().mkpath(local);
            qputenv(QByteArray("DUVELA_") + p + "_DIR", local.toUtf8());
        }
        defineaceleracao(aceleracao);
        EXPECT_TRUE(gravabanco(QStringLiteral("update lojas set cnpj='11.222.333/0001-81'")));
        EXPECT_TRUE(gravabanco(
            QStringLiteral("update or insert into param (codigo, usuario) values (1, 'G') "
                           "matching (codigo)")));
        EXPECT_TRUE(gravabanco(
            QStringLiteral("update or insert into param2 (codigo, usuario, impressoranfce) "
                           "values (1, 'G', 'Recibo') matching (codigo)")));
        geral->clientparam.open(QStringLiteral("select * from param where usuario='G'"));
        geral->clientparam2.open(QStringLiteral("select * from param2 where usuario='G'"));
        geral->clientlojas.open(QStringLiteral("select * from lojas"));
        geral->codigogeraldaloja = 1;
        escolhegerenciador(0);
        pastagerenciador();
        // A driver an earlier test's installation loaded is let go: each test loads its own.
        descarregadpos();
    }
    ~Loja() { defineaceleracao(1); }

    // A local path of the installation folder or of the TEF folders ("c:\tef_dial\resp").
    static QString local(const QString &windows) { return caminho(windows); }

    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    ImpressoraTeste impressora;
};

inline std::string s(const QString &t)
{
    return t.toStdString();
}

inline QString junta(const QStringList &l)
{
    return l.join(QStringLiteral(" | "));
}

} // namespace apoiotef
