#pragma once

#include "configuracaosat.h"
#include "platform/sat/dispositivosat.h"

#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// "SAT-CFe": the station's SAT device, its settings (confsat.ini) and its administrative
// commands and tests. The emission form creates it hidden and keeps using its device; the till
// menu's function 4 and the settings form's SAT button show it. While it exists, a failure of
// any handler of the two SAT forms goes to the SAT log ("class - message") and nobody is shown
// a message.
class Tfconfsat : public QDialog
{
    Q_OBJECT

public:
    explicit Tfconfsat(QWidget *parent = nullptr);
    ~Tfconfsat() override;

    ConfiguracaoSAT config; // the controls
    sat::DispositivoSAT ACBrSAT1;
    QPlainTextEdit *mLog;
    QByteArray mVendaEnviar, mRecebido, mCancelamentoEnviar;
    QString edChaveCancelamento;
    QPushButton *bInicializar;
    QLabel *painelsessao, *painelretorno;

    // The operator's answer to a prompt (title, text, proposed value); none when cancelled.
    // Tests replace it.
    std::function<std::optional<QString>(const QString &, const QString &, const QString &)> pede;

    void btLerParams();
    void btSalvarParams();
    void AjustaACBrSAT();
    void bInicializarClick();

    // the menus
    void ativarSAT();
    void associarAssinatura();
    void bloquearSAT();
    void desbloquearSAT();
    void trocarCodigoAtivacao();
    void gerarVenda();
    void enviarVenda();
    void testeFimAFim();
    void enviarCancelamento();
    void consultarStatusOperacional();
    void consultarSAT();
    void consultarNumeroSessao();
    void extrairLogs();
    void capturarAssinatura();
    void integradorMFe();

    // A failure of a handler, into the SAT log.
    void registra(const std::exception &e);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void executa(const std::function<void()> &acao);
    void status();
};

extern Tfconfsat *fconfsat;

// A failure of a SAT form's handler: into the SAT log while the set-up form exists.
void registrafalhasat(const std::exception &e);
