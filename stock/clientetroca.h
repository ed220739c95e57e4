#pragma once

#include <QDate>
#include <QString>

// The exchange form's quick customer registration, without its screen: whether the server
// numbers new customers now, the code it gives, and the statement that writes the customer.
namespace clientetroca {

struct Cliente
{
    qint64 codigo = 0;
    QString documento; // the CPF or CNPJ as formatted, or empty
    QString rg, nome, email1, fonecontato, foneresidencial, fonemovel, cepr, enderecor, numeror,
        complementor, bairror, cidader, ufr, codcidader;
    QDate dtnascimento;
    int cliente_distribuidor = 0;

    // 0 with a CPF or no document, 1 with a CNPJ.
    int tipocontribuinte() const;
};

// Whether a new customer can take the server's numbering: the synchronisation server, or a
// server connection that answers and is not the main database itself.
bool servidoracessivel();
// The server's next customer code; 0 when it could not be had.
qint64 codigoservidor();

// The statement of a new customer (its code drawn) and of one registered off line (its
// temporary code kept).
QString insercao(const Cliente &c);
QString atualizacao(const Cliente &c);

// Whether the server connection names the main database.
bool servidorehprincipal();

} // namespace clientetroca
