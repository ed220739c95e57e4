#pragma once

#include "platform/http/clientehttp.h"

#include <QByteArray>
#include <QString>
#include <atomic>

// The object store of the suite (the S3 protocol): objects are kept, fetched and removed by
// bucket and key. Requests go to path-style addresses, <endpoint>/<bucket>/<key>, signed with
// the store's Signature Version 4 by the HTTP client itself. Nothing here raises.

struct ConfiguracaoBucket
{
    // "https://host[:port]"; the store's address for the region.
    QString endereco;
    QString regiao = QStringLiteral("sa-east-1");
    QString chaveacesso;
    QString chavesecreta;
    int tempoConexaoMs = 30000;
    int tempoLeituraMs = 60000;
    // The whole call's deadline; 0: the two above added.
    int tempoTotalMs = 0;
    const std::atomic<bool> *interrompe = nullptr;
};

enum class ClasseArmazenamento { Padrao, RedundanciaReduzida };

struct ResultadoBucket
{
    bool ok = false;
    // The store answered that the object (or its bucket) is not there.
    bool naoexiste = false;
    int status = 0;
    QByteArray conteudo;
    CabecalhosHttp cabecalhos;
    // What went wrong: the store's own message when it gave one.
    QString erro;
    QByteArray cabecalho(const QByteArray &nome) const;
};

class ClienteBucket
{
public:
    ClienteBucket() = default;
    explicit ClienteBucket(ConfiguracaoBucket configuracao);

    const ConfiguracaoBucket &configuracao() const { return m_configuracao; }
    // Why no request can be made (no address, no keys); empty when the client is usable.
    QString problema() const;

    // Stores the bytes under the key. `metadadoTipo`, when given, goes with the object as its
    // metadata entry "content-type" (the suite's readers look at it, not at the HTTP type).
    ResultadoBucket grava(const QString &bucket,
                          const QString &chave,
                          const QByteArray &conteudo,
                          const QByteArray &metadadoTipo,
                          ClasseArmazenamento classe) const;
    ResultadoBucket baixa(const QString &bucket, const QString &chave) const;
    ResultadoBucket apaga(const QString &bucket, const QString &chave) const;

private:
    ResultadoBucket executa(const QString &metodo,
                            const QString &bucket,
                            const QString &chave,
                            const QByteArray &corpo,
                            CabecalhosHttp cabecalhos) const;

    ConfiguracaoBucket m_configuracao;
};
