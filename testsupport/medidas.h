#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <vector>

class TConexao;

// What the benchmarks print of their timings (microseconds).

// The median of the timings.
double mediana(std::vector<qint64> v);

// One line: the name, then the median, the least and the most, in milliseconds.
void linhamedida(const char *nome, const std::vector<qint64> &v);

// What the benchmarks share besides: the run's arguments, RUNS (a whole number, `vezes` unless
// given) and --semescritaforcada (forced writes off; on unless given).
struct ArgumentosMedida
{
    int vezes;
    bool forcada = true;
};
ArgumentosMedida argumentosmedida(const QStringList &argumentos, int vezes);
// Ends the benchmark that cannot go on, with the reason.
[[noreturn]] void encerramedida(const QString &texto);
// A connection of the benchmark's own to a Firebird file.
std::unique_ptr<TConexao> conexaoarquivo(const QString &nome, const QString &arquivo);
// One statement in a transaction of its own, without the limit of a sale's wait; its failure
// ends the benchmark.
void executamedida(TConexao &c, const QString &sql);
// The shared data module as a login leaves it for the user "G" of store 1 today: the user's
// settings rows written and read.
void usuariomedida();
// A line of /proc/self/status in MB ("VmRSS" the memory resident now, "VmHWM" its peak); -1
// where there is none.
double memoriaprocesso(const char *campo);
// Starts the peak over from the memory resident now (Linux: "5" to /proc/self/clear_refs);
// false where it cannot.
bool zerapicomemoria();
