#pragma once

#include <QDialog>
#include <functional>

// Every form shown modally goes through here, so that a test can answer a form itself (set
// its fields, press its buttons) and give its result without running a modal loop.
using RespostaModal = std::function<int(QDialog &form)>;

int mostramodal(QDialog &form);
// Installs the answerer for the forms shown from now on; an empty one restores exec().
void definerespostamodal(RespostaModal resposta);
