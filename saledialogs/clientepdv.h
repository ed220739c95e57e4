#pragma once

#include "core/dataset.h"

#include <QString>

class QLabel;

// The customer as the till's dialogs read and show it: one column list for a search by code,
// CPF or CNPJ, the till's bar on a customer, and the labels of the receivables dialogs.

// The customer's columns, followed by the caller's condition ("codigo=12", "cpf='...'").
extern const QString selecionacliente;

// The customer lookup's list (F2) of the receivables dialogs, and its condition that finds no
// row, so that the lookup opens empty.
extern const QString consultaclientes;
extern const QString nenhumcliente;

// A customer barred from the till ("desativafc" is "SIM"), and the text that says so.
bool clientedesativado(const Dataset &cliente);
QString textoclientedesativado(const Dataset &cliente);

// "enderecor", cut to `largura` characters when it is not 0, followed by `separador` and
// "numeror" when the number is not blank.
QString enderecocliente(const Dataset &cliente, const QString &separador, int largura = 0);

// The labels of a receivables dialog filled from the customer's row: the name (60 characters),
// the address with its number after `separador`, the CPF (the CNPJ when there is none) and the
// first phone that is not blank. An empty row empties them all.
void mostracliente(const Dataset &cliente,
                   QLabel *nome,
                   QLabel *endereco,
                   QLabel *documento,
                   QLabel *telefone,
                   const QString &separador);
