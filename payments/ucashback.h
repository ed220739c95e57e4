#pragma once

#include "core/dataset.h"
#include "core/money.h"
#include "core/widgets/evnumedit.h"

#include <QDialog>
#include <QString>
#include <nlohmann/json.hpp>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QFrame;
class QGroupBox;
class TSpeedButton;

// The cashback platform's window at the till: spends the customer's cashback balance or
// redeems a discount coupon for the open sale, or registers the sale's customer at the
// platform (adhesion, confirmed by a code the platform texts to the customer's phone). The
// outcome goes back through geral (statuszulpa, descontozulpa, ...) and clientes.idzulpa.
class Tfcashback : public QDialog
{
    Q_OBJECT

public:
    explicit Tfcashback(QWidget *parent = nullptr);
    ~Tfcashback() override;

    bool veiodavenda = false;
    QString toperacao;
    QString tdebcred;
    QString tprevenda;
    int tidpessoa = 0;
    Money tvrcompra;
    QString ntelefone;
    QString nomeclientevenda;
    QString tcpfcnpj;
    bool queromecadastrar = false;
    bool gravaclientemorzan = false;
    QString codclientemorzan;
    QString thistorico;
    int tnvenda = 0;
    // The payment line the sale screen hands over (the platform's method typed as a payment):
    // the platform is debited exactly this, the value box shows it and takes no typing; zero
    // outside the payment entry.
    Money vrlinhapagamento;
    // A posting of the open sale (`tprevenda` "SIM") the platform took: its row in pendplat,
    // marked to go back until the sale holds it (payments/entregaszulpa.h); 0 for none.
    int entrega = 0;

    QString tescolha;
    QString japesquisou;
    QString codvalidacaoretorno;
    int tidpessoaencontradonapesquisa = 0;

    QLabel *titulo;
    QLabel *Label5;
    QLabel *ltelefone;
    QLineEdit *telefone;
    QLabel *lcupom;
    QLineEdit *ncupom;
    QLabel *lsaldo;
    QLineEdit *tsaldo;
    QLineEdit *tnome;
    QPlainTextEdit *tobservacoes;
    QTabWidget *PageControl1;
    QWidget *pagina0;
    QWidget *pagina1;
    QWidget *pagina2;
    QFrame *pnlvalorabater;
    TEvNumEdit *tvrcashbackusado;
    QLineEdit *tnomeaderir;
    QGroupBox *grupovalidacao;
    QLineEdit *tcodvalidacao;
    TSpeedButton *bcash;
    TSpeedButton *bcupom;
    // Holds bpesquisa, baderir and busar, hidden until a mode is chosen.
    QFrame *pnl_botoes;
    TSpeedButton *bpesquisa;
    TSpeedButton *baderir;
    TSpeedButton *busar;
    TSpeedButton *benviarsolicitacao;
    TSpeedButton *bsai;
    Dataset FDMemTable1;

    void FormShow();
    void Timer1Timer();
    void bcashClick();
    void bcupomClick();
    void bpesquisaClick();
    void busarClick();
    void benviarsolicitacaoClick();
    void baderirClick();
    void bsaiClick();
    void Label5Click();
    void mudapagina();
    // Leaving the fields as the operator does (Tab or the mouse): the phone and the coupon
    // search, the value uses it, the validation code registers.
    void telefoneExit();
    void ncupomExit();
    void tvrcashbackusadoExit();
    void tcodvalidacaoExit();

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    bool plataforma(QString &cnpj, QString &token);
    // The adhesion page's first click asks for the phone; later ones check the phone (its
    // digits into `digitos`) and the name. False when the click stops there.
    bool dadosadesao(QString &digitos);
    // One route of the platform while the wait window says `espera`, within the whole call's
    // limit: the 30 s to connect and the 30 s of silence the platform was always given, so an
    // answer that came before still comes (a posting the till gave up on may have been made).
    static constexpr int limiteplataforma = 60000;
    QString chama(const QString &rota,
                  const nlohmann::ordered_json &corpo,
                  const QString &token,
                  const QString &espera);
    QString campo(const char *nome) const;
    Money valorcampo(const char *nome) const;
    // The platform's "id" when it is an integer; 0 (and nothing written) otherwise.
    int idvalido(const char *nome) const;
    void limpa();
    void abreadesao(const QString &nome);
    // Shows the page's tab and selects it; `sozinha`: the other tabs go.
    void mostrapagina(int pagina, bool sozinha = false);
    void abrecadastroempresa();
    Money valorusado() const;
    // The last call's connection never opened: the platform cannot have acted on it.
    bool m_semconexao = false;
    bool m_mostrado = false;
    bool m_saindo = false; // a field's exit runs, and the focus it moves starts no other
};

extern Tfcashback *fcashback;
