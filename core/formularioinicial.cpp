#include "formularioinicial.h"

FormularioInicial *fbalcora = nullptr;
