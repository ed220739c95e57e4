/*
 * Builds an answerer that looks up a modal form's handler by its Qt class name; both containers
 * are captured by reference, so they must outlive it.
 */
#include "respostas.h"

#include <gtest/gtest.h>

RespostaModal respondepelaclasse(RespostasPorClasse &respostas, std::vector<QString> &mostrados)
{
    return [&respostas, &mostrados](QDialog &d) {
        const QString classe = QString::fromLatin1(d.metaObject()->className());
        mostrados.push_back(classe);
        const auto it = respostas.find(classe);
        if (it == respostas.end()) {
            ADD_FAILURE() << "unexpected form " << classe.toStdString();
            return 0;
        }
        return it->second(d);
    };
}
