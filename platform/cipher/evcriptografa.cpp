/*
 * Enciphers text to hexadecimal and back with AES-256-GCM. Both directions derive the same key
 * from the component's key; the binary token between them is nonce, ciphertext and tag in that
 * order, so encrypt and decrypt must agree on the layout and sizes. Internal failures travel as an
 * empty key or nullopt and leave the public methods as empty text.
 */
#include "evcriptografa.h"

#include <QByteArray>
#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <optional>

namespace {

// Twelve bytes is the nonce length OpenSSL assumes for GCM; another size would have to be set on
// the context. Changing any of these sizes makes stored texts unreadable.
constexpr int nonceSize = 12;
constexpr int tagSize = 16;
constexpr int keySize = 32;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The smart pointer frees the context on each return path; it is null when the allocation fails,
// which callers test.
CipherContext newContext()
{
    return CipherContext(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
}

auto bytes(QByteArray &b)
{
    return reinterpret_cast<unsigned char *>(b.data());
}

auto bytes(const QByteArray &b)
{
    return reinterpret_cast<const unsigned char *>(b.constData());
}

// SHA-256 brings a key text of whatever length to the 32 bytes AES-256 needs. An empty result
// means the digest failed.
QByteArray derivedKey(const QString &chave)
{
    const QByteArray text = chave.toUtf8();
    QByteArray key(keySize, Qt::Uninitialized);
    unsigned int size = 0;
    if (EVP_Digest(text.constData(), size_t(text.size()), bytes(key), &size, EVP_sha256(),
                   nullptr) != 1 ||
        size != keySize)
        return {};
    return key;
}

// Only upper- or lower-case hexadecimal digits in pairs; fromHex alone would skip anything
// else and decipher a mangled text.
std::optional<QByteArray> fromHex(const QString &hex)
{
    if (hex.size() % 2 != 0) return std::nullopt;
    for (QChar c : hex) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f')))
            return std::nullopt;
    }
    return QByteArray::fromHex(hex.toLatin1());
}

std::optional<QByteArray> encrypt(const QByteArray &key, const QByteArray &clear)
{
    // GCM does not pad, so the ciphertext is as long as the clear text: 5 bytes give 12 + 5 + 16 =
    // 33, or 66 hexadecimal digits.
    QByteArray out(nonceSize + clear.size() + tagSize, Qt::Uninitialized);
    unsigned char *nonce = bytes(out);
    unsigned char *body = nonce + nonceSize;
    // Repeating a nonce under the same key breaks GCM, so a failed random source stops the
    // encryption.
    if (RAND_bytes(nonce, nonceSize) != 1) return std::nullopt;
    auto ctx = newContext();
    int written = 0, last = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(key), nonce) != 1 ||
        EVP_EncryptUpdate(ctx.get(), body, &written, bytes(clear), int(clear.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), body + written, &last) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tagSize, body + clear.size()) != 1)
        return std::nullopt;
    return out;
}

std::optional<QByteArray> decrypt(const QByteArray &key, const QByteArray &token)
{
    // A token under 28 bytes cannot hold nonce and tag; exactly 28 is an enciphered empty text.
    const auto size = token.size() - nonceSize - tagSize;
    if (size < 0) return std::nullopt;
    const QByteArray nonce = token.left(nonceSize);
    const QByteArray sealed = token.mid(nonceSize, size);
    QByteArray tag = token.right(tagSize);
    QByteArray clear(size, Qt::Uninitialized);
    auto ctx = newContext();
    // The update writes clear bytes before they are verified. Only the final step compares the
    // tag, which must be set by then, so nothing may be returned earlier.
    int written = 0, last = 0;
    if (!ctx ||
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(key), bytes(nonce)) != 1 ||
        EVP_DecryptUpdate(ctx.get(), bytes(clear), &written, bytes(sealed), int(size)) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tagSize, bytes(tag)) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), bytes(clear) + written, &last) != 1)
        return std::nullopt;
    return clear;
}

} // namespace

// Empty text here means failure: even an empty input enciphers to 56 digits.
QString TEvCriptografa::TextToCriptoHex(const QString &texto) const
{
    const QByteArray key = derivedKey(m_chave);
    const auto token = key.isEmpty() ? std::nullopt : encrypt(key, texto.toUtf8());
    return token ? QString::fromLatin1(token->toHex().toUpper()) : QString();
}

// An empty result may be a failure or an enciphered empty text; the caller cannot tell which.
// Blanks around the hexadecimal are tolerated, those inside it are not.
QString TEvCriptografa::CriptoHexToText(const QString &hex) const
{
    const QByteArray key = derivedKey(m_chave);
    const auto token = fromHex(hex.trimmed());
    if (key.isEmpty() || !token) return {};
    const auto clear = decrypt(key, *token);
    return clear ? QString::fromUtf8(*clear) : QString();
}
