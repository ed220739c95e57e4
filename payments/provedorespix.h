#pragma once

#include "platform/pix/clientepix.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <stdexcept>

// The provider a PIX payment method names, with its credentials as the method stores them.
// The addresses are the machine's (servicos.ini, section PIX): "<PSP>.api" (base of the API;
// for Sicoob its host), "<PSP>.token" (the token route; for Sicoob the authentication host)
// and "autoridades", a PEM file of the authorities to trust. Empty by default: a call then
// fails with its problem text and nothing is contacted.
struct DadosPsp
{
    QString nome; // upper case, as formas.psppix
    QString chavepix;
    QString clientid;
    QString secretkey;
    QString accesskey;
    QByteArray chaveprivada; // PEM text
    QByteArray certificado;  // PEM text
    QString caminhopfx;      // local path of a PKCS#12
    QString senhapfx;
    QString versaopix;
};

class ErroPsp : public std::runtime_error
{
public:
    explicit ErroPsp(const QString &texto)
        : std::runtime_error(texto.toStdString())
    {}
};

// Raises ErroPsp with "PSP configurado é inválido" for a name no provider answers to, and
// with its own text for a provider whose API this till does not speak.
std::unique_ptr<pix::ProvedorPix> criaprovedorpix(const DadosPsp &dados);
