#pragma once

// What the tests of the sale screen that issue real notes share: the store issuing against the
// authority's stand-in on loopback.

#include "apoio.h"
#include "core/gravacao.h"
#include "testsupport/sefazteste.h"
#include "testsupport/servidorhttp.h"

namespace apoiovenda {

// The store issuing in production against the authority's stand-in: its certificate, the
// authority's, the web-service list and the connectivity check.
inline void preparaemissao(const InstalacaoTeste &inst,
                           const SefazTeste &sefaz,
                           const ServidorHttp &internet)
{
    ASSERT_TRUE(gravabanco(QStringLiteral(
        "update lojas set nfetipoambiente=1, nfcenumerotoken='12', nfcecodigotoken='CSC-DEMO', "
        "localcertificado='c:\\duvela\\certificado\\loja.pfx', senhacertificado='1234' "
        "where codigo=1")))
        << ultimafalhagravacao().toStdString();
    sefaz.instala(inst, internet);
}

} // namespace apoiovenda
