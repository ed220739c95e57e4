/*
 * Keeps one owned printer, built on first use, which ecf() dereferences unchecked.
 */
#include "ecf.h"

namespace {
std::unique_ptr<Tecf> &atual()
{
    static std::unique_ptr<Tecf> e = std::make_unique<Tecf>();
    return e;
}
} // namespace

Tecf &ecf()
{
    return *atual();
}

std::unique_ptr<Tecf> defineecf(std::unique_ptr<Tecf> novo)
{
    std::unique_ptr<Tecf> velho = std::move(atual());
    atual() = novo ? std::move(novo) : std::make_unique<Tecf>();
    // References ecf() gave out earlier stay valid only while the caller keeps this.
    return velho;
}
