#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <functional>
#include <optional>

// The one writer of the files the store keeps: the notes and their events, the settings, the
// journals, the card protocol's files, what a download brings. A file is written beside its
// name under a temporary one, every byte checked, flushed to the disk and renamed over the
// name, then the folder flushed too: the name holds the old file or the new one, whole, even
// when the disk fills in the middle or the machine stops. Every failure (the folder that does
// not take a file, a write cut by a full disk, the flush, the rename) comes back said, and the
// old file stays as it was.
//
// The C library is called directly: a buffered write of a few kilobytes on a full disk is
// taken whole by the buffer, and an error of its flush at the commit goes unseen.
//
// (The database writers' result is core/gravacao.h's ResultadoGravacao; a file's is this one.)

struct [[nodiscard]] ResultadoArquivo
{
    bool ok = true;
    // The disk had no room (ENOSPC or EDQUOT): the operator frees space and the write is tried
    // again.
    bool discocheio = false;
    // errno of the step that failed; 0 when it succeeded
    int codigo = 0;
    // What failed, on which file and why, in the operator's words.
    QString erro;

    explicit operator bool() const { return ok; }
};

struct OpcoesGravacao
{
    // The new file's mode. Unset: the old file's mode, or the process's default for a new one.
    std::optional<QFileDevice::Permissions> modo;
    // Creates the folders on the way to the file.
    bool criapasta = true;
    // Flushes the file and its folder to the disk before answering (fsync): what a stop of
    // the machine must not lose. Off only for what is made again at will.
    bool sincroniza = true;
};

// Writes the whole file at the local path `caminho` (already resolved by `caminho()` where
// it came in Windows form).
ResultadoArquivo
gravaarquivo(const QString &caminho, const QByteArray &dados, const OpcoesGravacao &opcoes = {});

// The same writer for a file that arrives in pieces (a download): nothing reaches the name
// until `conclui` succeeds. Destroyed without `conclui`, the temporary is removed.
class GravacaoArquivo
{
public:
    explicit GravacaoArquivo(const QString &caminho, const OpcoesGravacao &opcoes = {});
    ~GravacaoArquivo();
    GravacaoArquivo(const GravacaoArquivo &) = delete;
    GravacaoArquivo &operator=(const GravacaoArquivo &) = delete;

    // False once a step has failed; `resultado()` says which.
    bool aberto() const { return m_fd >= 0 && m_resultado.ok; }
    bool escreve(const char *dados, qint64 tamanho);
    bool escreve(const QByteArray &dados) { return escreve(dados.constData(), dados.size()); }
    // Flushes, renames over the name and flushes the folder.
    ResultadoArquivo conclui();
    // Gives up: the temporary goes, the name keeps what it had.
    void abandona();
    const ResultadoArquivo &resultado() const { return m_resultado; }

private:
    void falha(const char *passo, int codigo);

    QString m_caminho;
    QByteArray m_destino;
    QByteArray m_temporario;
    OpcoesGravacao m_opcoes;
    int m_fd = -1;
    bool m_concluida = false;
    ResultadoArquivo m_resultado;
};

// Appends `dados` at the end of the file at `caminho` (made, with its folders, when missing): a
// register's line, a log's. A write the disk cuts short is taken back, so the file ends where
// it ended before and no half line is left for the next one to run into; the failure comes
// back said as gravaarquivo's. With `opcoes.sincroniza` the bytes are on the disk when it
// answers; `opcoes.modo` is given to the file, new or not.
ResultadoArquivo acrescentaarquivo(const QString &caminho,
                                   const QByteArray &dados,
                                   const OpcoesGravacao &opcoes = {});

// Tests: called with the local path of every file before a byte of it is written (whole or
// appended). It may fill the disk or close the folder at that moment, and it may answer an
// errno (ENOSPC, EACCES, EIO) that the write then fails with as the disk would, with nothing
// of the file written; 0 lets the write go on. Empty: no hook.
using GanchoArquivo = std::function<int(const QString &caminho)>;
void defineganchoarquivo(GanchoArquivo gancho);
