#pragma once

#include <QString>

// A folder no file may be added to while this lives, the owner's rights not being enough for
// the superuser: the file system's immutable flag as well. `ok` false where neither holds (the
// test then has no such folder, and skips).
struct PastaFechada
{
    explicit PastaFechada(const QString &caminho);
    ~PastaFechada();
    PastaFechada(const PastaFechada &) = delete;
    PastaFechada &operator=(const PastaFechada &) = delete;

    bool aceitaarquivo() const;

    QString pasta;
    bool imutavel = false;
    bool ok = false;

private:
    bool muda(bool liga) const;
};
