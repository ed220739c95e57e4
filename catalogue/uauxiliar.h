#pragma once

#include <QDialog>

class Dataset;
class QLineEdit;
class QWidget;
class TEvNumEdit;
class TSpeedButton;

// What the small registries of the catalogue (subgroups, sections, brands, units) share: one
// row of one table in controls named "t" + column, the buttons "&Inserir", "&Salvar",
// "&Excluir" and "Voltar", and the four navigation buttons on a panel shown only after a
// filtered lookup. Esc runs "Voltar", F2 the form's lookup. The form frees itself on close
// and empties its instance variable.
//
// The buttons are flat buttons, which the product form's "D" (every control off) leaves on.
class TfAuxiliar : public QDialog
{
    Q_OBJECT

public:
    TfAuxiliar(QWidget *parent, const QString &titulo, TfAuxiliar **instancia);
    ~TfAuxiliar() override;

    QString movbanco;     // "I" while a new row is being inserted
    QString movimentacao; // the pending lookup action
    int cod = 0;          // the code drawn for the new row

    QLineEdit *edit(const QString &nome) const;
    TEvNumEdit *num(const QString &nome) const;

    // Every time the form becomes active: takes geral->resultadoconsulta or the lookup's key.
    virtual void FormActivate() = 0;
    virtual void binserirClick() = 0;
    virtual void bsalvarClick() = 0;
    virtual void bexcluirClick() = 0;
    virtual void bvoltarClick();
    // The move: first (1), previous (2), next (3) or last (4).
    virtual void navega(int movimento) = 0;
    virtual void consulta() = 0;

    TSpeedButton *binserir = nullptr;
    TSpeedButton *bsalvar = nullptr;
    TSpeedButton *bexcluir = nullptr;
    TSpeedButton *bvoltar = nullptr;
    QWidget *pnl_excluir = nullptr;
    QWidget *pnl_moveregistros = nullptr;

protected:
    // The form's caption first (kept out of the saved row), the row's controls in order.
    QLineEdit *campo(const QString &nome, const QString &rotulo, int tamanho, bool maiusculas);
    // A number of at most `tamanho` characters as shown ("100,00"), when given.
    TEvNumEdit *numero(const QString &nome, const QString &rotulo, int decimais, int tamanho = 0);
    // An edit with its lookup button ("...", named `botao`) beside it, on a row of `pagina`.
    TSpeedButton *campocombusca(QWidget *pagina,
                                const QString &nome,
                                const QString &rotulo,
                                int tamanho,
                                const QString &botao);
    void termina(); // the buttons after the controls

    // The start of every activation: "INCLUIR" starts a new row (delete hidden) and gives
    // false; a key moves into retornoconsulta and gives true with `acao` in movimentacao.
    bool pegaresultado(const QString &acao);
    // Shows the navigation panel when the lookup filtered.
    void mostranavegacao();
    // Brands and units: the row of retornoconsulta (or the lookup's filtered rows) read into
    // the controls, the code locked, the focus on `foco`.
    void carregaresultado(const QString &tabela, Dataset &dados, QWidget *foco);
    // A new row, its code drawn from `gerador`; false when refused.
    bool iniciainclusao(const QString &gerador, QWidget *foco);
    // After a delete: the rows read again and the next one shown; every control off when none
    // is left.
    void aposexclusao(Dataset &dados);
    // Brands and units: 1 first, 2 previous, 3 next, 4 last of the rows read again; nothing
    // past either end.
    void navegapropria(Dataset &dados, int movimento);
    // The lookup's key (when one was chosen) goes to the form: it must not take it for a row of
    // its own table the next time it is activated.
    void tomaresultado();

    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;

    // Brands and units write their own statement: the row's INSERT or UPDATE (by whether
    // the code is there), written and queued for every station together.
    void gravapropria(const QString &tabela, Dataset &dados, QWidget *foco);
    void apagapropria(const QString &tabela, Dataset &dados);
    // A lookup over the whole table; the chosen key is applied as the form activates.
    void consultapropria(const QString &sql, const QString &acao, const QString &falha);
    // A lookup opened on `inicial` and searched over `base`, its key applied by the form's
    // activation under the action `acao`; `falha` is shown when the lookup cannot be shown.
    void consultapropria(const QString &inicial,
                         const QString &base,
                         const QString &acao,
                         const QString &falha);

    QWidget *m_campos = nullptr;
    // The form tells the refusals of Insert in a plain box rather than an error box.
    bool m_recusasimples = false;

private:
    void recusa(const QString &texto);

    TfAuxiliar **m_instancia;
};
