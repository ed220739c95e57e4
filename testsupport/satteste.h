#pragma once

// The SAT device of the tests on an installation, for every subsystem whose tests drive a
// CF-e: the maker's library stand-in (fiscal/tests/falsos) named by confsat.ini, its state kept
// in a folder of the installation, so that a child process killed and the till started again
// meet the same device.

#include "caminhosteste.h"

#include <QFile>
#include <QString>
#include <dlfcn.h>
#include <gtest/gtest.h>

// The SAT library of the tests, reached as the tests reach it: its script and the counts of the
// CF-e it issued and cancelled. A library or an entry that is not there fails the test that
// asked for it and answers nothing (no script taken, counts of -1), where a call through a null
// pointer would end the whole test program.
struct FalsoSAT
{
    explicit FalsoSAT(const QByteArray &biblioteca = caminhosteste::falsosat())
        : nome(biblioteca)
        , h(dlopen(biblioteca.constData(), RTLD_NOW))
    {
        if (!h)
            ADD_FAILURE() << "the SAT library of the tests did not load: " << nome.constData()
                          << ": " << dlerror();
    }
    ~FalsoSAT()
    {
        if (h) dlclose(h);
    }
    FalsoSAT(const FalsoSAT &) = delete;
    FalsoSAT &operator=(const FalsoSAT &) = delete;
    void roteiro(const char *linhas)
    {
        if (auto f = funcao<void (*)(const char *)>("falsosat_roteiro")) f(linhas);
    }
    int emitidos() { return contagem("falsosat_emitidos"); }
    int cancelados() { return contagem("falsosat_cancelados"); }

private:
    template<typename F> F funcao(const char *entrada)
    {
        if (!h) return nullptr; // the failure was told when it did not load
        void *f = dlsym(h, entrada);
        if (!f)
            ADD_FAILURE() << "the SAT library of the tests has no " << entrada << ": "
                          << nome.constData();
        return reinterpret_cast<F>(f);
    }
    int contagem(const char *entrada)
    {
        auto f = funcao<int (*)()>(entrada);
        return f ? f() : -1;
    }
    QByteArray nome;
    void *h;
};

// confsat.ini of the installation in `pasta` naming the library of the tests with the demo
// emitter (an existing one stays), and the device's folder inside the installation, in the
// environment a child process inherits.
inline void preparasatteste(const QString &pasta)
{
    qputenv("BALCORA_FALSOSAT", (pasta + "/falsosat").toLocal8Bit());
    QFile f(pasta + "/confsat.ini");
    if (f.exists()) return;
    f.open(QIODevice::WriteOnly);
    f.write("[SAT]\r\nNomeDLL=" + caminhosteste::falsosat() +
            "\r\n[Emit]\r\nCNPJ=11222333000181\r\n"
            "IE=111111111111\r\nRegTributario=1\r\n");
}
