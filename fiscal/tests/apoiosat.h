#pragma once

// What the SAT tests share: the demo store with its SAT set-up (confsat.ini naming the SAT
// library of the tests), the device's own folder, and the library's script and ledger.

#include "apoionfce.h"
#include "configuracaosat.h"
#include "emissaosat.h"
#include "testsupport/satteste.h"

namespace apoiosat {

using namespace apoionfce;

// The store with its SAT: confsat.ini with the emitter, the library of the tests and a short
// wait for the device (a late answer the tests provoke then costs little).
struct LojaSAT : Loja
{
    explicit LojaSAT(InstalacaoTeste::Opcoes opcoes = {})
        : Loja(opcoes)
    {
        preparasat(inst.pasta());
        sql("insert into param3(codigo) values(1)");
        geral->clientparam3.open(QStringLiteral("select * from param3 where codigo=1"));
        geral->clientparam.open(QStringLiteral("select * from param where codigo=1"));
    }
    // Also in a child process on the same installation.
    static void preparasat(const QString &pasta) { preparasatteste(pasta); }
    static void param3(const QString &nome, const QString &valor)
    {
        sql("update param3 set " + nome + "=" + quoted(valor) + " where codigo=1");
        geral->clientparam3.open();
    }
};

// The widget-free emission of a sale on a device of its own.
struct EmissaoTeste
{
    ConfiguracaoSAT config;
    sat::DispositivoSAT sat;
    EmissaoSAT e{config, sat};
    explicit EmissaoTeste(int numven, int limiteMs = 3000)
    {
        config.le();
        sat.configura(config.dispositivo());
        sat.configuracao().limiteMs = limiteMs;
        e.bInicializar = [this, limiteMs] {
            sat::ConfiguracaoDispositivo d = config.dispositivo();
            d.limiteMs = limiteMs;
            sat.configura(d);
            if (sat.inicializado())
                sat.desinicializa();
            else
                sat.inicializa();
        };
        e.numven = numven;
    }
};

inline QString fec(int numven, const char *coluna)
{
    return valor("select " + QLatin1String(coluna) + " from fec_nota where numero=" + N(numven));
}

} // namespace apoiosat
