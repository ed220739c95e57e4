#include "fotoproduto.h"

#include "core/paths.h"
#include "platform/http/clientehttp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <algorithm>

namespace {

std::atomic<int> prazoms{5000};

// The file fetched whole: the client writes it beside its name and moves it in place only once
// complete, so a photo is never seen half-written.
bool baixa(const QString &endereco, const QString &destino, const std::atomic<bool> *para)
{
    QDir().mkpath(QFileInfo(destino).path());
    RequisicaoHttp r;
    r.url = endereco;
    r.arquivoDestino = destino;
    r.tempoConexaoMs = std::min(int(prazoms), 3000);
    r.tempoLeituraMs = prazoms;
    r.interrompe = para;
    const RespostaHttp resposta = executahttp(r);
    if (!resposta.ok() || resposta.status != 200) return false;
    // an empty answer is no photo: asked again next time
    if (QFileInfo(destino).size() > 0) return true;
    QFile::remove(destino);
    return false;
}

} // namespace

BuscaFoto::BuscaFoto(QObject *dono)
    : m_dono(dono)
    , m_para(std::make_shared<std::atomic<bool>>(false))
{}

BuscaFoto::~BuscaFoto()
{
    *m_para = true;
    for (std::thread &t : m_buscas)
        t.join();
}

void BuscaFoto::busca(const QString &endereco, const QString &local, Fim fim)
{
    if (std::find(m_pedidos.begin(), m_pedidos.end(), local) != m_pedidos.end()) return;
    m_pedidos.push_back(local);
    const QString destino = caminho(local);
    m_buscas.emplace_back([this, endereco, destino, local, fim = std::move(fim), para = m_para,
                           dono = m_dono] {
        const bool baixou = baixa(endereco, destino, para.get());
        if (*para || !dono) return;
        QMetaObject::invokeMethod(
            dono.data(),
            [this, dono, para, baixou, local, fim] {
                if (*para || !dono) return;
                // a photo that did not come may be asked again by a later item
                if (!baixou) std::erase(m_pedidos, local);
                fim(baixou, local);
            },
            Qt::QueuedConnection);
    });
}

int BuscaFoto::prazo() { return prazoms; }

void BuscaFoto::defineprazo(int milissegundos) { prazoms = milissegundos; }
