#pragma once

#include <QtGlobal>

// How long a test lets a wait take that the till bounds (its limit and the little work around
// it), on a machine that other work may load: the load stretches the wait by a multiple and a
// few seconds, a wait that never ends still fails well within the test's time-out. What proves
// the till's limit is its own account of it (its message, its clock, a peer that would hold it
// far longer), never how fast the machine is.
constexpr qint64 comfolga(qint64 ms)
{
    return 4 * ms + 5000;
}
