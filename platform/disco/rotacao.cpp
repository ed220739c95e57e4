#include "rotacao.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <mutex>

namespace {

// One process writes a log from several threads: setting it aside and appending go one at a
// time.
std::mutex travalogs;

const QString formato = QStringLiteral("yyyyMMdd-HHmmss");

struct Guardado
{
    QString arquivo;
    QDateTime quando;
    int vez = 0;
};

// The files set aside of `caminho`: its base name, the moment and, where two fell in the same
// second, a count, then its suffix.
std::vector<Guardado> guardados(const QString &caminho)
{
    const QFileInfo info(caminho);
    const QString sufixo = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    const QRegularExpression padrao(QStringLiteral("^%1\\.(\\d{8}-\\d{6})(?:-(\\d+))?%2$")
                                        .arg(QRegularExpression::escape(info.completeBaseName()),
                                             QRegularExpression::escape(sufixo)));
    std::vector<Guardado> lista;
    const QDir pasta = info.absoluteDir();
    for (const QString &nome : pasta.entryList(QDir::Files)) {
        const auto m = padrao.match(nome);
        if (!m.hasMatch()) continue;
        const QDateTime quando = QDateTime::fromString(m.captured(1), formato);
        if (!quando.isValid()) continue;
        lista.push_back({pasta.filePath(nome), quando, m.captured(2).toInt()});
    }
    std::sort(lista.begin(), lista.end(), [](const Guardado &a, const Guardado &b) {
        return a.quando != b.quando ? a.quando < b.quando : a.vez < b.vez;
    });
    return lista;
}

// Within one second, a count after the moment, beyond every one given in it: a count freed by
// the cleaning would sort a newer file before older ones.
QString nomeguardado(const QString &caminho, const QDateTime &agora)
{
    const QFileInfo info(caminho);
    const QString sufixo = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    const QString base =
        info.absoluteDir().filePath(info.completeBaseName() + u'.' + agora.toString(formato));
    const QDateTime segundo = QDateTime::fromString(agora.toString(formato), formato);
    int vez = -1;
    for (const Guardado &g : guardados(caminho))
        if (g.quando == segundo) vez = qMax(vez, g.vez);
    return vez < 0 ? base + sufixo : base + u'-' + QString::number(vez + 1) + sufixo;
}

// Under travalogs. A log that cannot be set aside is appended to all the same: a line is worth
// more than the size.
void poedelado(const QString &caminho, const RotacaoLog &r)
{
    const QFileInfo info(caminho);
    if (!info.exists() || info.size() < r.tamanho) return;
    const QDateTime agora = QDateTime::currentDateTime();
    QFile::rename(caminho, nomeguardado(caminho, agora));
    std::vector<Guardado> lista = guardados(caminho);
    // One dated after this moment was set aside by a clock ahead of this one (or this one is
    // behind): it goes before those of this clock, so the lines just set aside, the newest, are
    // never the first to go.
    std::stable_partition(lista.begin(), lista.end(),
                          [&](const Guardado &g) { return g.quando > agora; });
    const QDateTime limite = agora.addDays(-r.dias);
    qsizetype sobra = qsizetype(lista.size()) - qMax(0, r.guardados);
    for (const Guardado &g : lista) {
        if (sobra > 0 || g.quando < limite) QFile::remove(g.arquivo);
        --sobra;
    }
}

} // namespace

ResultadoArquivo acrescentalog(const QString &caminho,
                               const QByteArray &linha,
                               const RotacaoLog &rotacao,
                               std::optional<QFileDevice::Permissions> modo)
{
    std::lock_guard trava(travalogs);
    poedelado(caminho, rotacao);
    OpcoesGravacao opcoes;
    opcoes.sincroniza = false;
    opcoes.modo = modo;
    return acrescentaarquivo(caminho, linha, opcoes);
}

QStringList logsguardados(const QString &caminho)
{
    QStringList nomes;
    for (const Guardado &g : guardados(caminho))
        nomes << g.arquivo;
    return nomes;
}
