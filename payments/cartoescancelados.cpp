#include "cartoescancelados.h"

#include "core/erros.h"
#include "core/logs.h"
#include "core/paths.h"
#include "platform/disco/arquivointeiro.h"

#include <QFile>

namespace cartoescancelados {

namespace {

QString linha(const Cartao &c)
{
    return c.tipo.trimmed() + u'|' + c.nsu.trimmed() + u'|' + c.data.toString(Qt::ISODate) + u'|' +
           c.valor.format(2, false);
}

// The lines of the file; none when it is not there.
QStringList linhas()
{
    const QString nome = arquivo();
    if (!QFile::exists(nome)) return {};
    QFile f(nome);
    if (!f.open(QIODevice::ReadOnly))
        throw ErroBanco("Não foi possível ler o registro dos cartões cancelados " + nome + ": " +
                        f.errorString());
    QStringList l;
    while (!f.atEnd()) {
        const QString s = QString::fromUtf8(f.readLine()).trimmed();
        if (!s.isEmpty()) l << s;
    }
    if (f.error() != QFileDevice::NoError)
        throw ErroBanco("Não foi possível ler o registro dos cartões cancelados " + nome + ": " +
                        f.errorString());
    return l;
}

} // namespace

QString arquivo()
{
    return caminho(QStringLiteral("c:\\duvela\\cartoescancelados.txt"));
}

bool anota(const Cartao &cartao, QString *falha)
{
    // A line a stop left without its end would swallow this one: it starts on a line of its own.
    const QByteArray texto = "\n" + linha(cartao).toUtf8() + "\n";
    const ResultadoArquivo r = acrescentaarquivo(arquivo(), texto);
    if (r) return true;
    gravalog("Erro ao gravar o registro dos cartões cancelados: " + r.erro + " (" + linha(cartao) +
             ")");
    if (falha) *falha = r.erro;
    return false;
}

bool anotado(const Cartao &cartao)
{
    return linhas().contains(linha(cartao));
}

void esquece(const Cartao &cartao)
{
    QStringList l;
    try {
        l = linhas();
    } catch (const std::exception &e) {
        gravalog(textoerro(e));
        return;
    }
    if (!l.removeAll(linha(cartao))) return;
    const QString nome = arquivo();
    if (l.isEmpty()) {
        QFile::remove(nome);
        return;
    }
    // the other cards stay noted whatever the disk does: the file is written whole or not at all
    const QByteArray texto = l.join(u'\n').toUtf8() + "\n";
    if (const ResultadoArquivo r = gravaarquivo(nome, texto); !r)
        gravalog("Erro ao gravar o registro dos cartões cancelados: " + r.erro);
}

} // namespace cartoescancelados
