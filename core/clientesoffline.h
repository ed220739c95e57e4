#pragma once

// Customers registered while the server cannot be reached. They get negative codes, unique
// per store and fiscal series, and are sold to like any other; once the server answers again
// each one moves to the server under a code of the server's numbering, and every local row
// that named it follows.

// The next offline customer code: one below the smallest negative code in use, or, for the
// first one, -(store x 1,000,000) - (NFC-e series x 1,000) - 1 (store 2, series 3:
// -2,003,001). 0 when the codes in use cannot be read: a code guessed past them could be one
// already given.
int menorcodigocliente();

// Moves the offline customers to the server, the oldest first: a new code from the server's
// numbering, the server row, the local renumbering (all local tables in one transaction), the
// server's own references, and the server row queued for every station. True when there was
// nothing to move or all of them moved; false at once on a till without a server. A failure
// stops the run with a line in the error log and shows nothing; the customers not moved keep
// their codes for the next run, and one whose move failed after the server numbered it keeps
// that number for its next try (while the till runs).
bool sincronizarClientesOffline();
