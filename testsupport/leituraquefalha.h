#pragma once

#include <QString>
#include <memory>

// Makes the reads of the till whose text holds `trecho` (case aside) fail as the engine fails
// a read at a row, whether the read finds rows or not: each runs inside a join with a row
// whose condition fails as it is evaluated (Firebird: the one-row table, divided by zero;
// MySQL: a subquery of that row giving two rows), so the statement starts well and its first
// fetch fails (on MySQL, as the client takes the result the statement began to send). For as
// long as it stands; with `vezes` above 0, only the first `vezes` such reads fail and the
// others run as written; the first `pular` such reads (a list's first row set, before the next
// one fails) run as written before any fails. Reads whose columns have names of their own (the
// read becomes a derived table).
class LeituraQueFalha
{
public:
    explicit LeituraQueFalha(QString trecho, int vezes = 0, int pular = 0);

    // The text a read `sql` runs as while it fails, on the engine named.
    static QString forma(const QString &sql, bool mysql);
    ~LeituraQueFalha();
    LeituraQueFalha(const LeituraQueFalha &) = delete;
    LeituraQueFalha &operator=(const LeituraQueFalha &) = delete;

    // How many reads it failed so far.
    int falhas() const;

private:
    struct Estado;
    std::shared_ptr<Estado> m_estado;
};
