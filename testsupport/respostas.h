#pragma once

#include "core/modal.h"

#include <QString>
#include <functional>
#include <map>
#include <vector>

// The modal forms a test answers by their class: `respostas` holds a handler for each class
// name, `mostrados` records the classes shown in order, and a form nobody answers fails the
// test. The answerer for definerespostamodal.
using RespostasPorClasse = std::map<QString, std::function<int(QDialog &)>>;
RespostaModal respondepelaclasse(RespostasPorClasse &respostas, std::vector<QString> &mostrados);
