#pragma once

#include "reparacao.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>

class QCheckBox;
class QFrame;
class QLabel;
class QProgressBar;
class QTimer;
class TSpeedButton;
class Taguarde;

// The repair form: brings the main database up to this version's schema (the statement lists
// and the run's own steps in the order of listas/reparo.ordem), installs the script files an
// update leaves in the installation folder, migrates an old single-store database and repairs
// data. Shown modally by the login when the installation's marker "\duvela\multilo.tmp"
// exists (clicaso: it runs by itself a second after it shows) and by the till menu (the
// operator ticks options and clicks brepara). A run ends by closing the form.
class Tfrepara : public QDialog
{
    Q_OBJECT

public:
    explicit Tfrepara(QWidget *parent = nullptr);
    ~Tfrepara() override;

    // Set by the login: the run was asked for by the installation, not by the operator.
    bool clicaso = false;
    // Store codes the stock-creation option gathered, in the order read (no limit).
    QStringList vlojas;

    QLabel *titulo;
    QFrame *pcomandos;
    QCheckBox *duplicacao, *criarncm, *inventario, *apagatrigger, *fichatecnica, *criaestoque,
        *criaifood, *gravaestoqueminimo, *gravatecnicos;
    TSpeedButton *brepara, *bsai;
    QProgressBar *barra;
    QTimer *Timer1;

    // The run.
    void breparaClick();
    // One step of the run by its name in listas/reparo.ordem ("fichatecnica"), its option
    // taken as ticked: for the tests that cut a step short.
    void rodapasso(const QString &nome);
    void bsaiClick() { close(); }

    // Statements sent, failures the catalogue explains, failures it does not (also written to
    // logerros.txt) of the last run.
    const schema::Resultado &resultado() const { return m_resultado; }
    int falhasinesperadas() const { return m_inesperadas; }

    // The two-digit tax-situation codes of a column become three-digit codes.
    void mudast(const QString &tabela, const QString &coluna);
    // The type name of a column as the Firebird catalogue gives it ("DOUBLE", "VARCHAR", ...);
    // `tipo` stays as it was when the catalogue cannot say.
    static void tipocampo(const QString &campo, const QString &tabela, QString &tipo);

protected:
    void showEvent(QShowEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    using Passo = std::function<void()>;
    Passo passo(const QString &nome);
    void rodalista(const QString &nome);
    void conta(const schema::Resultado &r);
    // One statement of a step: through the runner (its pass-over check and failure record).
    bool local(const QString &sql);
    bool sempre(const QString &sql);
    bool script(const QString &sql);
    void caption(const QString &texto);
    void rotulo2(const QString &texto);
    void gauge(int posicao, int maximo = 100);
    bool marcador() const;
    int loja() const;

    // script files
    void instaladuvel();
    void instalacfop();
    void instalacodecf();
    void instalaramos();
    std::optional<QStringList> lelinhas(const QString &arquivo);
    void apaga(const QString &arquivo);

    // options
    void opcaogravaestoqueminimo();
    void opcaoapagatrigger();
    void opcaoduplicacao();
    void opcaoinventario();
    void opcaocriarncm();
    void opcaofichatecnica();
    void opcaocriaestoque();
    void opcaocriaifood();
    void opcaoconsertatriggermysql();

    // migrations and data fixes
    void migracaost();
    void convertenronotanfse();
    void convertenronotafe();
    void codigosestacoes();
    void recarregaloja();
    void multilojas();
    void verificaestoque();
    void encerra();

    schema::Reparacao m_runner;
    schema::Resultado m_resultado;
    int m_inesperadas = 0;
    int m_contador = 0; // the line counter the script files share
    qint64 m_inicio = 0;
    QPointer<Taguarde> m_aguarde;
};

extern Tfrepara *frepara;
