#include "dpos.h"

#include "core/esperapar.h"
#include "core/paths.h"

#include <QString>
#include <algorithm>
#include <array>
#include <atomic>
#include <dlfcn.h>
#include <functional>
#include <memory>
#include <vector>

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

// What a call beside the screen shares with the thread that makes it: copies of the buffers,
// which the library reads and writes, and its result. The thread keeps them alive however long
// the library holds it, so a call left past its limit never writes into the caller's memory.
struct Chamada
{
    std::vector<std::vector<char>> textos;
    std::vector<std::vector<char16_t>> campos;
    int resultado = 0;
    // Claimed once, by the call entering the library or by the wait failing before it did:
    // whichever comes first counts the call out
    std::atomic<bool> entrou{false};
    char *t(size_t i) { return textos[i].data(); }
    char16_t *c(size_t i) { return campos[i].data(); }
};

// Calls still inside the library, given up by the screen or not.
std::atomic<int> ocupadas{0};

// Makes the library call beside the screen within the limit: the buffers go in as copies and,
// when the call ended in time, come back.
int chama(int limite,
          std::initializer_list<std::span<char>> textos,
          std::initializer_list<std::span<char16_t>> campos,
          std::function<int(Chamada &)> chamada)
{
    if (ocupadas > 0) return semrespostadpos;
    auto c = std::make_shared<Chamada>();
    for (const std::span<char> &b : textos)
        c->textos.emplace_back(b.begin(), b.end());
    for (const std::span<char16_t> &b : campos)
        c->campos.emplace_back(b.begin(), b.end());
    EsperaPar espera;
    espera.texto = QStringLiteral("Aguardando o TEF dedicado");
    espera.limitems = limite;
    espera.janela = janelaemfrente();
    espera.guardateclas = true;
    ++ocupadas;
    FimEspera fim;
    try {
        fim = esperapar(espera, [c, chamada](const std::atomic<bool> &) {
            if (c->entrou.exchange(true)) return;
            // The call leaves the library however it ends: one ended by an exception would
            // otherwise keep every later call out of it until the till ends.
            struct Sai
            {
                ~Sai() { --ocupadas; }
            } sai;
            c->resultado = chamada(*c);
        });
    } catch (...) {
        // The library failed inside the call without saying what it did, or the wait failed
        // before the call went in (then it never will, and is counted out here).
        if (!c->entrou.exchange(true)) --ocupadas;
        return semrespostadpos;
    }
    if (fim != FimEspera::Pronta) return semrespostadpos;
    for (size_t i = 0; i < textos.size(); ++i)
        std::ranges::copy(c->textos[i], textos.begin()[i].begin());
    for (size_t i = 0; i < campos.size(); ++i)
        std::ranges::copy(c->campos[i], campos.begin()[i].begin());
    return c->resultado;
}

using Buffer1 = int (*)(char *);
using Nenhum = int (*)();

int chama1(Entrada e, std::span<char> buffer)
{
    const auto f = entrada<Buffer1>(e);
    if (!f) return 11;
    return chama(limiteoperacaodpos, {buffer}, {}, [f](Chamada &c) { return f(c.t(0)); });
}

int chama0(Entrada e)
{
    const auto f = entrada<Nenhum>(e);
    if (!f) return 11;
    return chama(limiteoperacaodpos, {}, {}, [f](Chamada &) { return f(); });
}

} // namespace

bool carregadpos()
{
    // A call left inside the library keeps it: it is neither loaded again nor let go.
    if (ocupadas > 0) return biblioteca != nullptr;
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
    if (ocupadas > 0) return;
    entradas.fill(nullptr);
    if (biblioteca) dlclose(biblioteca);
    biblioteca = nullptr;
}

bool dposcarregado()
{
    return biblioteca != nullptr;
}

bool dposocupado()
{
    return ocupadas > 0;
}

void inicializadpos(int)
{
    if (const auto f = entrada<void (*)()>(InicializaDPOS))
        chama(limiteoperacaodpos, {}, {}, [f](Chamada &) { return f(), 0; });
}

int confirmacartaocreditodpos(std::span<char> controle)
{
    return chama1(ConfirmaCartaoCredito, controle);
}

int confirmacartaodebitodpos(std::span<char> controle)
{
    return chama1(ConfirmaCartaoDebito, controle);
}

int confirmacartaovoucherdpos(std::span<char> controle)
{
    return chama1(ConfirmaCartaoVoucher, controle);
}

int confirmacartaodpos(std::span<char> controle)
{
    return chama1(ConfirmaCartao, controle);
}

int cancelamentopagamentodpos(std::span<char> transacao)
{
    return chama1(TransacaoCancelamentoPagamento, transacao);
}

int resumovendasdpos(std::span<char> transacao)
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

bool temtransacaocompletadpos(const QString &tipo)
{
    if (tipo == QLatin1String("CREDITO")) return entradas[TransacaoCartaoCreditoCompleta];
    if (tipo == QLatin1String("DEBITO")) return entradas[TransacaoCartaoDebitoCompleta];
    if (tipo == QLatin1String("TICKET")) return entradas[TransacaoCartaoVoucherCompleta];
    return false;
}

int cartaocreditocompletadpos(std::span<char> valor,
                              std::span<char> cupom,
                              std::span<char> controle,
                              std::span<char> operacao,
                              std::span<char> parcelas,
                              std::span<char> texto1,
                              std::span<char> texto2,
                              std::span<char> permitealterar,
                              std::span<char> reservado)
{
    using F = int (*)(char *, char *, char *, char *, char *, char *, char *, char *, char *);
    const auto f = entrada<F>(TransacaoCartaoCreditoCompleta);
    if (!f) return 0;
    return chama(
        limitetransacaodpos,
        {valor, cupom, controle, operacao, parcelas, texto1, texto2, permitealterar, reservado}, {},
        [f](Chamada &c) {
            return f(c.t(0), c.t(1), c.t(2), c.t(3), c.t(4), c.t(5), c.t(6), c.t(7), c.t(8));
        });
}

int cartaodebitocompletadpos(std::span<char> valor,
                             std::span<char> cupom,
                             std::span<char> controle,
                             std::span<char16_t> operacao,
                             std::span<char16_t> parcelas,
                             std::span<char16_t> primeiraparcela,
                             std::span<char16_t> data,
                             std::span<char16_t> campo1,
                             std::span<char16_t> campo2,
                             std::span<char16_t> permitealterar,
                             std::span<char16_t> reservado)
{
    using F = int (*)(char *, char *, char *, char16_t *, char16_t *, char16_t *, char16_t *,
                      char16_t *, char16_t *, char16_t *, char16_t *);
    const auto f = entrada<F>(TransacaoCartaoDebitoCompleta);
    if (!f) return 0;
    return chama(
        limitetransacaodpos, {valor, cupom, controle},
        {operacao, parcelas, primeiraparcela, data, campo1, campo2, permitealterar, reservado},
        [f](Chamada &c) {
            return f(c.t(0), c.t(1), c.t(2), c.c(0), c.c(1), c.c(2), c.c(3), c.c(4), c.c(5), c.c(6),
                     c.c(7));
        });
}

int cartaovouchercompletadpos(std::span<char> valor,
                              std::span<char> cupom,
                              std::span<char> controle,
                              std::span<char> reservado)
{
    using F = int (*)(char *, char *, char *, char *);
    const auto f = entrada<F>(TransacaoCartaoVoucherCompleta);
    if (!f) return 0;
    return chama(limitetransacaodpos, {valor, cupom, controle, reservado}, {},
                 [f](Chamada &c) { return f(c.t(0), c.t(1), c.t(2), c.t(3)); });
}

void copiacampodpos(std::span<char16_t> campo, const QString &texto, int n)
{
    const qsizetype quantos =
        std::min<qsizetype>({qsizetype(std::max(n, 0)), texto.size(), qsizetype(campo.size())});
    for (qsizetype i = 0; i < quantos; ++i)
        campo[size_t(i)] = texto[i].unicode();
}
