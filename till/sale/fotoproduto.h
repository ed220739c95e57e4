#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// The product photos of the sale screen, fetched from the store's image service off the
// screen's thread: the item is registered at once and its photo shown when it arrives. A
// fetch has a short limit of its own; a file is put in place only whole, so a photo cut
// halfway never shows. Nothing here touches a widget: the caller's `fim` runs on the thread
// of `dono` (the screen), and never after `dono` is gone.
class BuscaFoto
{
public:
    using Fim = std::function<void(bool baixou, const QString &local)>;

    explicit BuscaFoto(QObject *dono);
    // Stops the fetches in flight (within a second) and waits for them.
    ~BuscaFoto();
    BuscaFoto(const BuscaFoto &) = delete;
    BuscaFoto &operator=(const BuscaFoto &) = delete;

    // Fetches `endereco` into `local` (a "c:\duvela\..." path), unless that file is already on
    // its way; `fim` says how it went.
    void busca(const QString &endereco, const QString &local, Fim fim);

    // The longest a fetch may take, in milliseconds (5 s unless set).
    static int prazo();
    static void defineprazo(int milissegundos);

private:
    QPointer<QObject> m_dono;
    std::shared_ptr<std::atomic<bool>> m_para;
    std::vector<std::thread> m_buscas;
    std::vector<QString> m_pedidos;
};
