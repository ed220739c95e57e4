#include "dpos.h"

#include "core/paths.h"

#include <algorithm>
#include <array>
#include <dlfcn.h>

namespace {

// The entry points, in the order the library's documentation lists them.
enum Entrada {
    TransacaoCheque,
    TransacaoCartaoCredito,
    ConfirmaCartaoCredito,
    TransacaoCartaoDebito,
    ConfirmaCartaoDebito,
    TransacaoCartaoVoucher,
    ConfirmaCartaoVoucher,
    TransacaoCancelamentoPagamento,
    TransacaoPreAutorizacaoCartaoCredito,
    TransacaoConsultaParcelas,
    TransacaoResumoVendas,
    TransacaoReimpressaoCupom,
    ConfirmaCartao,
    FinalizaTransacao,
    ObtemLogUltimaTransacao,
    InicializaDPOS,
    FinalizaDPOS,
    TransacaoCartaoCreditoCompleta,
    TransacaoCartaoDebitoCompleta,
    TransacaoCartaoVoucherCompleta,
    TransacaoManualPOSCompleta,
    totalentradas
};

constexpr std::array<const char *, totalentradas> nomes{
    "TransacaoCheque",
    "TransacaoCartaoCredito",
    "ConfirmaCartaoCredito",
    "TransacaoCartaoDebito",
    "ConfirmaCartaoDebito",
    "TransacaoCartaoVoucher",
    "ConfirmaCartaoVoucher",
    "TransacaoCancelamentoPagamento",
    "TransacaoPreAutorizacaoCartaoCredito",
    "TransacaoConsultaParcelas",
    "TransacaoResumoVendas",
    "TransacaoReimpressaoCupom",
    "ConfirmaCartao",
    "FinalizaTransacao",
    "ObtemLogUltimaTransacao",
    "InicializaDPOS",
    "FinalizaDPOS",
    "TransacaoCartaoCreditoCompleta",
    "TransacaoCartaoDebitoCompleta",
    "TransacaoCartaoVoucherCompleta",
    "TransacaoManualPOSCompleta",
};

void *biblioteca = nullptr;
std::array<void *, totalentradas> entradas{};

template<typename F> F entrada(Entrada e)
{
    return reinterpret_cast<F>(entradas[e]);
}

using Buffer1 = int (*)(char *);
using Nenhum = int (*)();

int chama1(Entrada e, char *buffer)
{
    const auto f = entrada<Buffer1>(e);
    return f ? f(buffer) : 11;
}

int chama0(Entrada e)
{
    const auto f = entrada<Nenhum>(e);
    return f ? f() : 11;
}

} // namespace

bool carregadpos()
{
    void *h = dlopen(caminho(QStringLiteral("c:\\duvela\\dposdrv.so")).toLocal8Bit().constData(),
                     RTLD_NOW | RTLD_LOCAL);
    if (!h) return false;
    // The library counts its loads: the handle kept is released once for each load.
    if (biblioteca) dlclose(biblioteca);
    biblioteca = h;
    for (int e = 0; e < totalentradas; ++e)
        entradas[size_t(e)] = dlsym(biblioteca, nomes[size_t(e)]);
    return true;
}

void descarregadpos()
{
    entradas.fill(nullptr);
    if (biblioteca) dlclose(biblioteca);
    biblioteca = nullptr;
}

bool dposcarregado()
{
    return biblioteca != nullptr;
}

void inicializadpos(int)
{
    if (const auto f = entrada<void (*)()>(InicializaDPOS)) f();
}

int confirmacartaocreditodpos(char *controle)
{
    return chama1(ConfirmaCartaoCredito, controle);
}

int confirmacartaodebitodpos(char *controle)
{
    return chama1(ConfirmaCartaoDebito, controle);
}

int confirmacartaovoucherdpos(char *controle)
{
    return chama1(ConfirmaCartaoVoucher, controle);
}

int confirmacartaodpos(char *controle)
{
    return chama1(ConfirmaCartao, controle);
}

int cancelamentopagamentodpos(char *transacao)
{
    return chama1(TransacaoCancelamentoPagamento, transacao);
}

int resumovendasdpos(char *transacao)
{
    return chama1(TransacaoResumoVendas, transacao);
}

int reimpressaocupomdpos()
{
    return chama0(TransacaoReimpressaoCupom);
}

int finalizatransacaodpos()
{
    return chama0(FinalizaTransacao);
}

int cartaocreditocompletadpos(char *valor,
                              char *cupom,
                              char *controle,
                              char *operacao,
                              char *parcelas,
                              char *texto1,
                              char *texto2,
                              char *permitealterar,
                              char *reservado)
{
    using F = int (*)(char *, char *, char *, char *, char *, char *, char *, char *, char *);
    const auto f = entrada<F>(TransacaoCartaoCreditoCompleta);
    return f ? f(valor, cupom, controle, operacao, parcelas, texto1, texto2, permitealterar,
                 reservado)
             : 0;
}

int cartaodebitocompletadpos(char *valor,
                             char *cupom,
                             char *controle,
                             char16_t *operacao,
                             char16_t *parcelas,
                             char16_t *primeiraparcela,
                             char16_t *data,
                             char16_t *campo1,
                             char16_t *campo2,
                             char16_t *permitealterar,
                             char16_t *reservado)
{
    using F = int (*)(char *, char *, char *, char16_t *, char16_t *, char16_t *, char16_t *,
                      char16_t *, char16_t *, char16_t *, char16_t *);
    const auto f = entrada<F>(TransacaoCartaoDebitoCompleta);
    return f ? f(valor, cupom, controle, operacao, parcelas, primeiraparcela, data, campo1, campo2,
                 permitealterar, reservado)
             : 0;
}

int cartaovouchercompletadpos(char *valor, char *cupom, char *controle, char *reservado)
{
    using F = int (*)(char *, char *, char *, char *);
    const auto f = entrada<F>(TransacaoCartaoVoucherCompleta);
    return f ? f(valor, cupom, controle, reservado) : 0;
}

void copiacampodpos(std::span<char16_t> campo, const QString &texto, int n)
{
    const qsizetype quantos =
        std::min<qsizetype>({qsizetype(std::max(n, 0)), texto.size(), qsizetype(campo.size())});
    for (qsizetype i = 0; i < quantos; ++i)
        campo[size_t(i)] = texto[i].unicode();
}
