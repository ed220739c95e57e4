#include "dpos.h"

// The driver library exists only for the former desktop; there is none to load here.
bool carregadpos()
{
    return false;
}

int finalizatransacaodpos()
{
    return 11;
}
