// The product form's detail tabs. Their lists and calculators are not built yet: each entry
// point is here under its name, doing nothing, so that the frame already calls it where it
// belongs.
#include "uprodutos.h"

void Tfprodutos::consultagrades() {}
void Tfprodutos::buscafotos() {}
void Tfprodutos::carregasubstancias() {}
void Tfprodutos::carregaintprod() {}
void Tfprodutos::carregadesmembramento() {}
void Tfprodutos::baceitarClick() {}
void Tfprodutos::baceitar2Click() {}
