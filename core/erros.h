#pragma once

#include <QString>
#include <stdexcept>

// A database failure: a connection that cannot be opened, a statement that fails, a field
// that does not exist. Raised by the connections and datasets; the shared routines catch it
// at their boundary and return their neutral result.
class ErroBanco : public std::runtime_error
{
public:
    explicit ErroBanco(const QString &mensagem)
        : std::runtime_error(mensagem.toStdString()), m_mensagem(mensagem) {}
    QString mensagem() const { return m_mensagem; }

private:
    QString m_mensagem;
};

// The text of any exception, for the messages that show "...: " and the failure.
inline QString textoerro(const std::exception &e)
{
    if (auto *db = dynamic_cast<const ErroBanco *>(&e)) return db->mensagem();
    return QString::fromUtf8(e.what());
}
