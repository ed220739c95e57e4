#pragma once

#include <QString>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <stdexcept>
#include <typeinfo>

// A database failure: a connection that cannot be opened, a statement that fails, a field
// that does not exist. Raised by the connections and datasets; the shared routines catch it
// at their boundary and return their neutral result.
class ErroBanco : public std::runtime_error
{
public:
    explicit ErroBanco(const QString &mensagem)
        : std::runtime_error(mensagem.toStdString())
        , m_mensagem(mensagem)
    {}
    QString mensagem() const { return m_mensagem; }

private:
    QString m_mensagem;
};

// The class of an error as the operator's messages name it ("ErroBanco", "std::runtime_error").
inline QString nomeclasse(const std::exception &e)
{
    int estado = 0;
    std::unique_ptr<char, void (*)(void *)> nome(
        abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &estado), std::free);
    return QString::fromLatin1(estado == 0 && nome ? nome.get() : typeid(e).name());
}

// The text of any exception, for the messages that show "...: " and the failure.
inline QString textoerro(const std::exception &e)
{
    if (auto *db = dynamic_cast<const ErroBanco *>(&e)) return db->mensagem();
    return QString::fromUtf8(e.what());
}
