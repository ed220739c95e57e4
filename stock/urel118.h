#pragma once

#include "core/dataset.h"
#include "platform/relatorio/relatorio.h"

// The listing of a saved transfer: what each destination store receives, one group per store,
// with the signatures of who hands the goods over and who takes them in. Tfrel126 adds the
// cost price and the cost total.
class Tfrel118
{
public:
    Tfrel118();
    virtual ~Tfrel118() = default;

    Dataset sqlrelaentradas;
    relatorio::Relatorio RLReport1;
    QString titulo, titulo1, titulo2;

    // The rows of transfer `origem` (the number of its origin entry) and the layout over them;
    // false when the transfer has nothing to list.
    bool abre(int origem);
    // The listing's statement.
    static QString sql(int origem);

protected:
    explicit Tfrel118(bool completo);

private:
    void monta();
    bool m_completo;
};

class Tfrel126 : public Tfrel118
{
public:
    Tfrel126()
        : Tfrel118(true)
    {}
};
