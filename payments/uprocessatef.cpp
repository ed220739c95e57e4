#include "uprocessatef.h"

// No POS-terminal service is configured on this till: nothing can be pending.
void verificatefpendente() {}
