#pragma once

#include <QString>

class QLineEdit;

// Fills a registration form's address edits from the company-lookup service, given a CNPJ
// (typed with or without its dots, slash and hyphen). One of the three endpoints is asked, at
// random. Without internet, after a failed call or a reply without name and state, no edit
// changes, and the operator is told why. The city code comes from the city and state
// found, when table cidades knows them.
void consultacnpj(const QString &cnpj,
                  QLineEdit *nome,
                  QLineEdit *fantasia,
                  QLineEdit *endereco,
                  QLineEdit *cidade,
                  QLineEdit *codcidade,
                  QLineEdit *bairro,
                  QLineEdit *cep,
                  QLineEdit *uf,
                  QLineEdit *complemento,
                  QLineEdit *numero,
                  QLineEdit *fone);
