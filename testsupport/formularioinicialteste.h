#pragma once

#include "core/formularioinicial.h"

#include <QColor>
#include <QString>
#include <vector>

// The start-up form standing for the till while a test runs without it: while it exists,
// pdv.ini names the server and the station has a disk serial. The one before it comes back
// when it goes.
struct FormularioInicialTeste : FormularioInicial
{
    FormularioInicialTeste()
        : anterior(fbalcora)
    {
        fbalcora = this;
    }
    ~FormularioInicialTeste() override { fbalcora = anterior; }
    QString serialdisco() const override { return serial; }
    void corfoco(const QColor &cor) override { cores.push_back(cor); }
    bool telavendaaberta() const override { return telavenda; }
    void mostracontigencia(bool ligado) override { contingencias.push_back(ligado); }
    QString serial = QStringLiteral("0A1B2C3D"); // the station's disk
    std::vector<QColor> cores;       // the focus colours asked for, in order
    bool telavenda = false;          // a sale screen stands open
    std::vector<bool> contingencias; // the modes the contingency line showed, in order
    FormularioInicial *anterior;
};
