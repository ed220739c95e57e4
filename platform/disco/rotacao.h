#pragma once

#include "arquivointeiro.h"

#include <QStringList>

// The logs the till appends to (the error log, the TEF and cash logs, the PIX calls, the SAT's
// commands) are kept to a size: once a log has reached `tamanho` bytes, it is set aside before
// the next line under its name and the moment it was set aside (logerros.txt becomes
// logerros.20260115-103000.txt) and a new one begins; of the files set aside, those older than
// `dias` go, and beyond the newest `guardados` so do the oldest. A log so takes at most
// (guardados + 1) x tamanho bytes, and a line of the current year is kept unless the log ran
// past that. docs/installation.md states the figures.
struct RotacaoLog
{
    qint64 tamanho = 4 << 20;
    int guardados = 4;
    int dias = 365;
};

// Appends the line to the log at `caminho`, setting the log aside first when it is full. A line
// is not flushed to the disk on its own (a log is written often; a stop of the machine may take
// its last lines). `modo`, when given, is the log's mode, new or not.
ResultadoArquivo acrescentalog(const QString &caminho,
                               const QByteArray &linha,
                               const RotacaoLog &rotacao = {},
                               std::optional<QFileDevice::Permissions> modo = {});

// The files set aside of the log at `caminho`, oldest first (what a test or a support person
// looks at).
QStringList logsguardados(const QString &caminho);
