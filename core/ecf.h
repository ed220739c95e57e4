#pragma once

#include "money.h"

#include <QString>
#include <QStringList>
#include <memory>

// The fiscal printer as the till functions see it: whether one is active, its state, and the
// few documents they print on it. This till drives no fiscal printer yet: the one installed is
// inactive until a driver takes its place. A driver raises on a failed operation.
class Tecf
{
public:
    virtual ~Tecf() = default;
    virtual bool ativo() const { return false; }
    // "LIVRE" when free for a new document.
    virtual QString estado() const { return {}; }
    // A withdrawal or a supply registered as the printer's own document.
    virtual void Sangria(Money /*valor*/) {}
    virtual void Suprimento(Money /*valor*/) {}
    // A management report of the lines given, then its closing.
    virtual void RelatorioGerencial(const QStringList & /*linhas*/, int /*copias*/) {}
    virtual void FechaRelatorio() {}
};

// The till's fiscal printer (the inactive one until a driver is installed).
Tecf &ecf();
// Installs a fiscal printer in its place (null puts the inactive one back); gives the old one.
std::unique_ptr<Tecf> defineecf(std::unique_ptr<Tecf> novo);
