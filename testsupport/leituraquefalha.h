#pragma once

#include <QString>
#include <memory>

// Makes the reads of the till whose text holds `trecho` (case aside) fail as the engine fails
// a read at a row, whether the read finds rows or not: each runs inside a join with the
// database's one-row table that divides by zero at the row, so the statement starts well and
// its first fetch fails. For as long as it stands; with `vezes` above 0, only the first
// `vezes` such reads fail and the others run as written. Firebird's reads only (a MySQL read
// takes its whole result when it runs), and reads whose columns have names of their own (the
// read becomes a derived table).
class LeituraQueFalha
{
public:
    explicit LeituraQueFalha(QString trecho, int vezes = 0);
    ~LeituraQueFalha();
    LeituraQueFalha(const LeituraQueFalha &) = delete;
    LeituraQueFalha &operator=(const LeituraQueFalha &) = delete;

    // How many reads it failed so far.
    int falhas() const;

private:
    struct Estado;
    std::shared_ptr<Estado> m_estado;
};
