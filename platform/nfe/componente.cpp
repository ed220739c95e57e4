/*
 * Drives the signing and validation of the list of notes from the configuration. Signing first
 * obtains the cached certificate, then takes each note through its key, the written XML, the
 * signature and, for model 65, the QR text spliced into the signed bytes. Validation reads the
 * same notes and changes none.
 */
#include "componente.h"

#include "assinatura.h"
#include "escritor.h"
#include "qrcode.h"
#include "validacao.h"

#include <QFileInfo>
#include <QLocale>

namespace nfe {

// The reference points into the vector, so a later adiciona or limpa can invalidate it.
NotaFiscal &ComponenteNFe::adiciona()
{
    notas.emplace_back();
    return notas.back();
}

const Certificado &ComponenteNFe::certificado()
{
    const Configuracao::Certificado &c = configuracao.certificado;
    // The joined settings identify the loaded certificate; changing one, even the password, forces
    // a reload. A file replaced under the same path goes unnoticed until liberacertificado.
    const QString chave = c.arquivo + u'\n' + c.numeroSerie + u'\n' + c.senha + u'\n' + c.pasta;
    if (m_certificado && chave == m_chavecertificado) return *m_certificado;
    // Dropped before the load, so a failure leaves none cached and the next call tries again.
    m_certificado.reset();
    QString arquivo = c.arquivo.trimmed();
    if (arquivo.isEmpty()) {
        if (c.numeroSerie.trimmed().isEmpty())
            throw ErroNFe(QStringLiteral("Nenhum certificado configurado"));
        arquivo = arquivodoserie(c.pasta, c.numeroSerie, c.senha);
        if (arquivo.isEmpty())
            throw ErroNFe(QStringLiteral("Certificado de número de série %1 não encontrado em %2")
                              .arg(c.numeroSerie.trimmed(), c.pasta));
    }
    m_certificado = Certificado::carrega(arquivo, c.senha);
    m_chavecertificado = chave;
    return *m_certificado;
}

void ComponenteNFe::liberacertificado()
{
    m_certificado.reset();
    m_chavecertificado.clear();
}

QDateTime ComponenteNFe::validadecertificado()
{
    return certificado().validade();
}

void ComponenteNFe::assina(const QDateTime &agora)
{
    const Certificado &c = certificado();
    if (c.vencido(agora))
        throw ErroNFe(QStringLiteral("Certificado vencido em %1: %2")
                          .arg(c.validade().toString(QStringLiteral("dd/MM/yyyy")), c.arquivo()));
    for (NotaFiscal &n : notas) {
        n.chave = chave(n.nfe);
        const Assinado a = assinanfe(escrevenfe(n.nfe), c);
        n.digestValue = a.digestValue;
        n.xml = a.xml;
        if (n.nfe.ide.mod == 65) {
            const Ide &ide = n.nfe.ide;
            const EnderecosNFCe e = enderecosnfce(configuracao.arquivos.arquivoServicos,
                                                  configuracao.webservices.uf, ide.tpAmb);
            const QString &id = configuracao.geral.idCSC;
            const QString &csc = configuracao.geral.csc;
            // The offline text takes the digest as well as the day and total, so it can be built
            // only after the signature.
            n.qrCode = ide.tpEmis == 9
                           ? qrcodeoffline(e.qrcode, n.chave, ide.tpAmb, ide.dhEmi.date().day(),
                                           n.nfe.total.icmsTot.vNF, n.digestValue, id, csc)
                           : qrcodeonline(e.qrcode, n.chave, ide.tpAmb, id, csc);
            n.urlChave = e.consulta;
            n.xml = insereantesdaassinatura(n.xml, escreveinfnfesupl(n.qrCode, n.urlChave));
        }
        // Set last: a note being signed for the first time stays false if its QR step raises.
        n.assinada = true;
    }
}

QStringList ComponenteNFe::valida(int i) const
{
    if (i < 0 || i >= int(notas.size())) return {QStringLiteral("nota inexistente")};
    const NotaFiscal &n = notas[size_t(i)];
    // A note without XML is written just for this check and the result is not stored.
    return validaxml(n.xml.isEmpty() ? escrevenfe(n.nfe) : n.xml,
                     configuracao.arquivos.pastaSchemas);
}

} // namespace nfe
