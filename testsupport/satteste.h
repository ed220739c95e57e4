#pragma once

// The SAT device of the tests on an installation, for every subsystem whose tests drive a
// CF-e: the maker's library stand-in (fiscal/tests/falsos) named by confsat.ini, its state kept
// in a folder of the installation, so that a child process killed and the till started again
// meet the same device.

#include "caminhosteste.h"

#include <QFile>
#include <QString>
#include <dlfcn.h>

// The SAT library of the tests, reached as the tests reach it: its script and the counts of the
// CF-e it issued and cancelled.
struct FalsoSAT
{
    void *h = dlopen(caminhosteste::falsosat().constData(), RTLD_NOW);
    ~FalsoSAT()
    {
        if (h) dlclose(h);
    }
    void roteiro(const char *linhas)
    {
        reinterpret_cast<void (*)(const char *)>(dlsym(h, "falsosat_roteiro"))(linhas);
    }
    int emitidos() { return reinterpret_cast<int (*)()>(dlsym(h, "falsosat_emitidos"))(); }
    int cancelados() { return reinterpret_cast<int (*)()>(dlsym(h, "falsosat_cancelados"))(); }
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
