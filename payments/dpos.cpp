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

int confirmacartaocreditodpos(const char *)
{
    return 11;
}

int confirmacartaodebitodpos(const char *)
{
    return 11;
}

int confirmacartaovoucherdpos(const char *)
{
    return 11;
}
