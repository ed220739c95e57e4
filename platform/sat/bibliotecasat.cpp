/*
 * Opens a SAT maker's shared library at run time and passes each call on to the C function of the
 * same name. The constructor loads the library and the object owns the handle until its destructor
 * closes it. Every call looks its function up through funcao(), casts the address to the signature
 * written beside it, and copies the answer with texto(). A failed load or lookup is thrown as
 * ErroSAT, while the device's answer goes back to the caller uninterpreted.
 */
#include "bibliotecasat.h"

#include <dlfcn.h>

namespace sat {

namespace {

// Copies up to the first zero byte, so the result no longer depends on the library's buffer. The
// pointer is not freed here.
QByteArray texto(const char *r)
{
    // A library that answers nothing gives an empty answer, which the reader refuses.
    return r ? QByteArray(r) : QByteArray();
}

} // namespace

BibliotecaSAT::BibliotecaSAT(const QString &arquivo)
    : m_arquivo(arquivo)
{
    // RTLD_NOW resolves the library's undefined symbols at once, so an unmet dependency fails here
    // and not in the middle of a sale. RTLD_LOCAL keeps its symbols from being used to resolve
    // libraries loaded later.
    m_handle = dlopen(arquivo.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        // Read once into a variable because dlerror() clears the message as it returns it; a
        // second call would give null.
        const char *e = dlerror();
        throw ErroSAT("Não foi possível carregar a biblioteca do SAT: " + arquivo +
                      (e ? " (" + QString::fromLocal8Bit(e) + ")" : QString()));
    }
}

// Addresses got from funcao() are invalid after this, which is why none is stored. Answers already
// returned are copies and remain usable.
BibliotecaSAT::~BibliotecaSAT()
{
    if (m_handle) dlclose(m_handle);
}

// Finds the symbol by its plain name, which works only for functions exported with C linkage. The
// error names both library and function.
void *BibliotecaSAT::funcao(const char *nome)
{
    void *f = dlsym(m_handle, nome);
    if (!f)
        throw ErroSAT("A biblioteca do SAT " + m_arquivo + " não tem a função " +
                      QLatin1String(nome));
    return f;
}

// Each entry point is looked up when called: a library missing one of them still serves the
// others.
#define SAT_FUNCAO(nome, ...) reinterpret_cast<const char *(*)(__VA_ARGS__)>(funcao(#nome))

// The cast is unchecked: the types listed must match the library's C prototype in number and
// order, since dlsym gives a bare address. The macro also turns the name into the symbol looked
// up, so its spelling matters. A missing function throws before anything is called.
QByteArray BibliotecaSAT::AtivarSAT(
    int sessao, int subComando, const QByteArray &codigo, const QByteArray &cnpj, int cUF)
{
    auto f = SAT_FUNCAO(AtivarSAT, int, int, const char *, const char *, int);
    return texto(f(sessao, subComando, codigo.constData(), cnpj.constData(), cUF));
}

// The library receives pointers into the caller's arrays, valid during the call. No lengths are
// passed, so a zero byte inside a text would end it early.
QByteArray BibliotecaSAT::ComunicarCertificadoICPBRASIL(int sessao,
                                                        const QByteArray &codigo,
                                                        const QByteArray &certificado)
{
    auto f = SAT_FUNCAO(ComunicarCertificadoICPBRASIL, int, const char *, const char *);
    return texto(f(sessao, codigo.constData(), certificado.constData()));
}

QByteArray
BibliotecaSAT::EnviarDadosVenda(int sessao, const QByteArray &codigo, const QByteArray &dados)
{
    auto f = SAT_FUNCAO(EnviarDadosVenda, int, const char *, const char *);
    return texto(f(sessao, codigo.constData(), dados.constData()));
}

// Three texts of the same type follow the session number, so the compiler would not notice two of
// them swapped.
QByteArray BibliotecaSAT::CancelarUltimaVenda(int sessao,
                                              const QByteArray &codigo,
                                              const QByteArray &chave,
                                              const QByteArray &dados)
{
    auto f = SAT_FUNCAO(CancelarUltimaVenda, int, const char *, const char *, const char *);
    return texto(f(sessao, codigo.constData(), chave.constData(), dados.constData()));
}

// The only call that takes no codigo.
QByteArray BibliotecaSAT::ConsultarSAT(int sessao)
{
    auto f = SAT_FUNCAO(ConsultarSAT, int);
    return texto(f(sessao));
}

// Same signature as EnviarDadosVenda; only the symbol looked up tells the two apart.
QByteArray
BibliotecaSAT::TesteFimAFim(int sessao, const QByteArray &codigo, const QByteArray &dados)
{
    auto f = SAT_FUNCAO(TesteFimAFim, int, const char *, const char *);
    return texto(f(sessao, codigo.constData(), dados.constData()));
}

QByteArray BibliotecaSAT::ConsultarStatusOperacional(int sessao, const QByteArray &codigo)
{
    auto f = SAT_FUNCAO(ConsultarStatusOperacional, int, const char *);
    return texto(f(sessao, codigo.constData()));
}

// Carries two session numbers: this call's own goes first and the one asked about goes last. Both
// are int, so a swap would compile.
QByteArray
BibliotecaSAT::ConsultarNumeroSessao(int sessao, const QByteArray &codigo, int consultada)
{
    auto f = SAT_FUNCAO(ConsultarNumeroSessao, int, const char *, int);
    return texto(f(sessao, codigo.constData(), consultada));
}

QByteArray BibliotecaSAT::ConfigurarInterfaceDeRede(int sessao,
                                                    const QByteArray &codigo,
                                                    const QByteArray &dados)
{
    auto f = SAT_FUNCAO(ConfigurarInterfaceDeRede, int, const char *, const char *);
    return texto(f(sessao, codigo.constData(), dados.constData()));
}

// cnpjs travels as one text, neither split nor checked here.
QByteArray BibliotecaSAT::AssociarAssinatura(int sessao,
                                             const QByteArray &codigo,
                                             const QByteArray &cnpjs,
                                             const QByteArray &assinatura)
{
    auto f = SAT_FUNCAO(AssociarAssinatura, int, const char *, const char *, const char *);
    return texto(f(sessao, codigo.constData(), cnpjs.constData(), assinatura.constData()));
}

QByteArray BibliotecaSAT::AtualizarSoftwareSAT(int sessao, const QByteArray &codigo)
{
    auto f = SAT_FUNCAO(AtualizarSoftwareSAT, int, const char *);
    return texto(f(sessao, codigo.constData()));
}

QByteArray BibliotecaSAT::ExtrairLogs(int sessao, const QByteArray &codigo)
{
    auto f = SAT_FUNCAO(ExtrairLogs, int, const char *);
    return texto(f(sessao, codigo.constData()));
}

QByteArray BibliotecaSAT::BloquearSAT(int sessao, const QByteArray &codigo)
{
    auto f = SAT_FUNCAO(BloquearSAT, int, const char *);
    return texto(f(sessao, codigo.constData()));
}

// Differs from BloquearSAT only in the symbol, so a wrong name in the macro would compile and do
// the opposite.
QByteArray BibliotecaSAT::DesbloquearSAT(int sessao, const QByteArray &codigo)
{
    auto f = SAT_FUNCAO(DesbloquearSAT, int, const char *);
    return texto(f(sessao, codigo.constData()));
}

// novo and confirmacao are passed on without being compared, so a mismatch is left for the library
// to answer. opcao sits between the texts, as the cast requires.
QByteArray BibliotecaSAT::TrocarCodigoDeAtivacao(int sessao,
                                                 const QByteArray &codigo,
                                                 int opcao,
                                                 const QByteArray &novo,
                                                 const QByteArray &confirmacao)
{
    auto f = SAT_FUNCAO(TrocarCodigoDeAtivacao, int, const char *, int, const char *, const char *);
    return texto(f(sessao, codigo.constData(), opcao, novo.constData(), confirmacao.constData()));
}

} // namespace sat
