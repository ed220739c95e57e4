#pragma once

#include "core/dataset.h"

#include <QString>

class QBoxLayout;
class QLabel;
class QObject;
class QWidget;
class TEvNumEdit;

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

// The customer's row of a receivables dialog: the code edit (F2 looks a customer up) with the
// name beside it, and under them the address, the document and the phone.
struct LinhaCliente
{
    TEvNumEdit *tcliente = nullptr;
    QLabel *tnome = nullptr;
    QLabel *tendereco = nullptr;
    QLabel *cnpjcpf = nullptr;
    QLabel *telefone = nullptr;

    // Builds the row into `raiz`: `rotulo` and a code edit of at most `digitos` digits whose
    // events go to `filtro`, the name; then the other three labels, side by side when
    // `emlinha`, else one under the other.
    void monta(QWidget *corpo,
               QBoxLayout *raiz,
               const QString &rotulo,
               int digitos,
               QObject *filtro,
               bool emlinha);
    // The labels filled from the customer's row: the name (60 characters), the address with
    // its number after `separador`, the CPF (the CNPJ when there is none) and the first phone
    // that is not blank. An empty row empties them all.
    void mostra(const Dataset &cliente, const QString &separador) const;
    void esvazia() const;
};
