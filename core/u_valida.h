#pragma once

#include "dataset.h"

#include <QDialog>
#include <QSet>

class QComboBox;
class QLabel;
class QLineEdit;
class TecladoVirtual;
class TSpeedButton;

// The seller or supervisor authorisation: who is operating, and that person's password.
// With the setting PARAM79 the operator types only a password and the seller is found by it;
// otherwise the operator picks a seller from the list and types that seller's password. Either
// way only the active sellers of this store (those the list holds) are validated, and an empty
// password validates nobody.
// A caller makes it for one question, may change the title and hide the password (LbSenha,
// tsenha) to choose a seller without one, shows it, asks validou() and frees it. Only a
// confirmation at the prompt validates: the modal result is then the seller's code, the name is
// also left in geral->autorizadopor and the seller in ultimaautorizacao. Any other end of the
// prompt (Cancelar, Esc, the program closing its windows, a wrong password before any of them)
// validates nobody: the result is 999 and tvendedor and tnomevendedor stay empty.
//
// Every password typed and refused (wrong, a seller not found, another store's, deactivated)
// leaves an audit line naming the action the prompt guards (`acao`), the seller chosen, the
// station and the time, never the password; the third refused at one prompt ends it, validating
// nobody. The password is compared with the seller's exactly as stored, on either engine: by
// PARAM79 the prompt reads this store's sellers and finds the one whose password it is, so that
// a database's collation never picks another seller's row.
//
// Keys: Enter in the list goes to the password, Enter in the password confirms, the up arrow
// goes back to the list, Esc cancels; Alt+F4 is swallowed.
class Tfvalida : public QDialog
{
    Q_OBJECT

public:
    explicit Tfvalida(QWidget *parent = nullptr);
    ~Tfvalida() override;

    // The seller validated and that seller's name; 0 and empty unless validou().
    int tvendedor = 0;
    QString tnomevendedor;

    // What the prompt authorises ("cancelar item", "função 13"), for the audit line of each
    // password it refuses; the title's text when the caller names none.
    QString acao;

    // Whether this showing confirmed a seller: the right password typed at it (or, with the
    // password hidden, a seller chosen).
    bool validou() const { return m_validou; }

    QLabel *titulo;
    QLabel *LbUsuario;
    QComboBox *tusuario;
    QLabel *LbSenha;
    QLineEdit *tsenha;
    TecladoVirtual *teclado;
    TSpeedButton *bcancela;
    TSpeedButton *bok;

    Dataset clientvendedor;
    Dataset sqlvendedor_lojas;

    void bokClick();
    void bcancelaClick();
    // Every end of the prompt but a confirmation answers 999.
    void done(int resultado) override;

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void FormShow();
    bool carregavendedores();
    void mostrausuario();
    // PARAM79: the seller is found by the password alone.
    bool porsenha() const;
    bool temparametros() const;
    void focalista(const QString &mensagem);
    void recusasenha();
    // A typed password refused for that reason, the seller it was typed for (0: found by none):
    // audited, and the prompt ended at the third. True when it ended.
    bool audita(const QString &motivo, int vendedor, const QString &nome);
    void confirmado(int codigo, const QString &nome);

    bool m_validou = false;
    int m_recusadas = 0;
    // The action as this showing names it: the title changes with each refusal.
    QString m_acao;
    // This store's sellers as the list was loaded, deactivated ones included.
    QSet<int> m_daloja;
};

// Who the last authorisation validated (or chose, with the password hidden): the seller's code
// and the entry "code - name" of the list. The cash forms act in that seller's name once the
// prompt is gone; a cancelled prompt leaves the one before. Empty before the first.
struct Autorizacao
{
    int vendedor = 0;
    QString usuario;
};
const Autorizacao &ultimaautorizacao();

// Whether the seller's row in the dataset is deactivated (its column ativo "TRUE" in any case);
// a row without the column is active.
bool vendedordesativado(const Dataset &d);

// Whether the seller is one of this store's, as the authorisation lists them: linked to this
// store or to none (every seller, where the database links none). Raises when it cannot be read.
bool vendedordaloja(int codigo);

// Shows the authorisation for that action and accepts only a seller whose title is "GERENTE" or
// "EXECUTIVO" (as stored); another seller's right password is refused for want of the title,
// and audited as a refusal. The validated seller's row stays open in geral->sqldiversos
// (titulo, nome, permitecancelamento, descontoautorizado) for the caller.
bool validagerente(const QString &acao);

// The audit line of a refusal at a password prompt: what was refused and why, the action, the
// seller named (empty: none), the station (the disk the till knows it by) and, in the row, the
// time. Never the password.
void auditarecusa(const QString &motivo, const QString &acao, const QString &vendedor);

// How many refused passwords end one prompt.
constexpr int recusasporprompt = 3;

// What the operator reads when a supervisor's authorisation was refused or cancelled.
QString operacaonaovalidada();
