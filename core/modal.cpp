#include "modal.h"

namespace {
RespostaModal resposta;
}

int mostramodal(QDialog &form)
{
    if (resposta) {
        const int r = resposta(form);
        form.setResult(r);
        return r;
    }
    return form.exec();
}

void definerespostamodal(RespostaModal r) { resposta = std::move(r); }
