#pragma once

#include <QString>

// The cipher component that protects connection lines, store fields and stored passwords.
// Our own on OpenSSL: AES-256-GCM under a key derived from the component's key, a fresh
// nonce each time, upper-case hexadecimal text. Callers decipher and compare clear text, so
// two encipherings of one value may differ. Malformed or foreign text deciphers to empty text.
class TEvCriptografa
{
public:
    void setChave(const QString &chave) { m_chave = chave; }
    QString chave() const { return m_chave; }

    QString TextToCriptoHex(const QString &texto) const;
    QString CriptoHexToText(const QString &hex) const;

private:
    QString m_chave;
};
