#pragma once

#include <QDialog>
#include <functional>

// Every form shown modally goes through here, so that a test can answer a form itself (set
// its fields, press its buttons) and give its result without running a modal loop.
using RespostaModal = std::function<int(QDialog &form)>;

int mostramodal(QDialog &form);
// Whether the form went through mostramodal (shown, or answered by a test) since it was made.
bool foimostrado(const QDialog &form);
// Installs the answerer for the forms shown from now on; an empty one restores exec().
void definerespostamodal(RespostaModal resposta);

// The file the operator picks in a file dialog shown through mostramodal (so a test answers it
// with the dialog's selectFile): its title, a filter in the Windows form ("Bmp|*.bmp|Jpg|*.jpg"),
// when saving the name proposed, and the local folder it opens in (the working folder when
// none is given). The full local path, empty when nothing was chosen.
QString escolhearquivo(QWidget *pai,
                       const QString &titulo,
                       const QString &filtro,
                       bool salvar = false,
                       const QString &nome = {},
                       const QString &pasta = {});
