#include "conexaointerna.h"

#include <cstdarg>
#include <cstring>
#include <dlfcn.h>
#include <ibase.h>
#include <unicode/uvernum.h>
#include <vector>

using namespace conexaointerna;

// Firebird waits on a row another transaction holds for as long as that one lasts, and Qt's
// driver starts every transaction with the client library's defaults (snapshot, write, wait),
// with no way to ask for more. So the program answers the library's isc_start_transaction
// itself: a transaction started with the defaults is started with the same ones and a lock
// time-out of the lock limit (prazosconexao), and the engine fails a statement that waited
// that long for a held row, telling so ("lock time-out on wait transaction"). A statement that
// works, however long and however starved of the processor, waits on no lock and is never
// failed for it. A thread under SemPrazoBloqueio (the repair run) keeps the wait without end,
// and a transaction that names its own parameters (the direct reads') keeps them. The driver
// reaches this definition because the program exports it (core's link options).
extern "C" ISC_STATUS ISC_EXPORT_VARARG isc_start_transaction(ISC_STATUS *status,
                                                              isc_tr_handle *transacao,
                                                              short quantas,
                                                              ...)
{
    // One database of the transaction, as isc_start_multiple takes it.
    struct Banco
    {
        isc_db_handle *banco;
        long tamanho;
        const ISC_SCHAR *parametros;
    };
    std::vector<Banco> bancos(quantas > 0 ? size_t(quantas) : 0);
    va_list argumentos;
    va_start(argumentos, quantas);
    for (Banco &b : bancos) {
        b.banco = va_arg(argumentos, isc_db_handle *);
        b.tamanho = va_arg(argumentos, int);
        b.parametros = va_arg(argumentos, const ISC_SCHAR *);
    }
    va_end(argumentos);
    const int prazo = prazobloqueio;
    const ISC_SCHAR comprazo[] = {isc_tpb_version3,
                                  isc_tpb_write,
                                  isc_tpb_concurrency,
                                  isc_tpb_wait,
                                  isc_tpb_lock_timeout,
                                  4,
                                  ISC_SCHAR(prazo & 0xff),
                                  ISC_SCHAR((prazo >> 8) & 0xff),
                                  ISC_SCHAR((prazo >> 16) & 0xff),
                                  ISC_SCHAR((prazo >> 24) & 0xff)};
    if (prazo > 0 && !bloqueiosemprazo)
        for (Banco &b : bancos)
            if (b.tamanho == 0 || !b.parametros) {
                b.parametros = comprazo;
                b.tamanho = long(sizeof comprazo);
            }
    return isc_start_multiple(status, transacao, quantas, bancos.data());
}

// A commit the engine refuses (a change it makes only then failed: an index over repeated
// keys) leaves the transaction open, its changes and row locks held. Qt's driver forgets its
// handle all the same, so its rollback after the failure does nothing: the rows stay held from
// the other stations and the connection can no longer detach. The program answers the
// library's isc_commit_transaction itself (exported as above): a refused commit takes the
// transaction back, as the caller told of the failure expects.
extern "C" ISC_STATUS ISC_EXPORT isc_commit_transaction(ISC_STATUS *status,
                                                        isc_tr_handle *transacao)
{
    using Confirma = ISC_STATUS (*)(ISC_STATUS *, isc_tr_handle *);
    static const auto biblioteca =
        reinterpret_cast<Confirma>(dlsym(RTLD_NEXT, "isc_commit_transaction"));
    const ISC_STATUS resultado = biblioteca(status, transacao);
    if (resultado && transacao && *transacao) {
        ISC_STATUS_ARRAY desfaz{};
        isc_rollback_transaction(desfaz, transacao);
    }
    return resultado;
}

// The embedded Firebird engine finds its ICU library by trying one name after another, from
// version 4.19 up to the one installed: some 470 names, each a failed dlopen. Each failure maps
// and unmaps the loader's cache, and on a virtual machine the unmaps alone cost the first
// connection of every process (the till, each of its helper programs) over half a second. The
// engine asks through the process's dlopen, so this one answers at once that an ICU other than
// the one the program runs with is not there; every other name goes to the system's dlopen.
extern "C" void *dlopen(const char *arquivo, int modo)
{
    using Carrega = void *(*)(const char *, int);
    static const Carrega sistema = reinterpret_cast<Carrega>(dlsym(RTLD_NEXT, "dlopen"));
    if (arquivo) {
        for (const char *icu : {"libicuuc.so.", "libicui18n.so."}) {
            const size_t n = std::strlen(icu);
            if (std::strncmp(arquivo, icu, n) == 0 &&
                std::strcmp(arquivo + n, U_ICU_VERSION_SHORT) != 0)
                return nullptr;
        }
    }
    return sistema(arquivo, modo);
}
