#pragma once

#include "core/dataset.h"

#include <QDialog>
#include <QString>
#include <array>

class QLabel;
class TEvNumEdit;
class TSpeedButton;

// The till function menu ("Escolha uma função"): the operator types a function number (00 to
// 25) and confirms. Every function but 00 first takes a manager's authorisation (title
// "GERENTE" or "EXECUTIVO"; function 02 any seller), then "Confirma operação ?", then the
// logged-in user's right, and then opens its form or runs its routine. The start-up form owns
// the one menu and relabels the entries the edition does not offer ("..."); closing only
// hides it.
//
// The table imports (functions 17 and 19 to 23) replace local tables with the server's rows,
// through the traffic API ("/sqlnobanco") or, for the tables taken whole when no API is
// configured, straight from the server database. Each table is replaced in one transaction
// (the delete and every row): a failed request, reply or write leaves the table as it was.
// A table taken whole is written once all its rows arrived; a paged one page by page, as
// each arrives, on a connection of the import's own that keeps the transaction open between
// the pages.
class Tfuntef : public QDialog
{
    Q_OBJECT

public:
    explicit Tfuntef(QWidget *parent = nullptr);
    ~Tfuntef() override;

    QLabel *titulo;
    TEvNumEdit *funcao;
    TSpeedButton *bok;
    TSpeedButton *bsai;
    // The entries 00 to 25, in order.
    std::array<QLabel *, 26> rotulos{};
    // The entries the start-up form relabels by edition.
    QLabel *L1;
    QLabel *L4;
    QLabel *L6;
    QLabel *L8;
    QLabel *L16;
    QLabel *L21; // entry 24

    Dataset qvendedor;
    Dataset sqldiversos;
    Dataset cliimporta;
    // The body of the last import request and the text of its reply.
    QString textojson;
    QString retorno;

    void bokClick();
    void envianotascontigencia();
    // Imports one table by its local name: "TRUE" when a whole table was written through the
    // API or copied from the server database, empty otherwise.
    QString capturadadosjson(const QString &tabela);
    // Copies the rows of `sql`, run on the server database, into the local table; false when
    // they could not be written. A server query that fails is told ("Erro na tabela ...") and
    // raised again: the table's import is abandoned, the local table untouched.
    bool importartabelas(const QString &nometabela, const QString &sql);

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;
    void keyReleaseEvent(QKeyEvent *e) override;

private:
    void limpafuncao();
    bool executa(int numero);
    void cancelaultimocfe();
    void suprimentosangria();
    void parametros();
    void repara();
    void importacao(int numero);
    // After function 20: the session's rights are the imported rows' from the next action on;
    // rows that cannot be read, or a user the import dropped, end the session and the menu.
    void releusuarioimportado();
    QString requisicao(const QString &tabela, const QString &sql, bool &sucesso);
    bool importapaginas(const QString &tabela, const QString &lista, const QString &filtro);
    bool importainteira(const QString &tabela, const QString &sql);
};

extern Tfuntef *funtef;

// The statement of a table's import (its columns, the store filter of estoque).
QString instrucaoimportacao(const QString &tabela);
