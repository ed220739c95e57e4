#pragma once

#include "configuracaosat.h"
#include "platform/sat/dispositivosat.h"

#include <QDialog>
#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

// "SAT-CFe": the station's SAT device, its settings (confsat.ini) and its administrative
// commands and tests. The emission form creates it hidden and keeps using its device; the till
// menu's function 4 and the settings form's SAT button show it. While it exists, a failure of
// any handler of the two SAT forms goes to the SAT log ("class - message") and nobody is shown
// a message.
//
// The controls are the settings: "Ler" fills them from the file, "Salvar" writes them back, and
// every command first copies them into `config` and the device (AjustaACBrSAT), so that what the
// operator typed is used until the form goes, saved or not.
class Tfconfsat : public QDialog
{
    Q_OBJECT

public:
    explicit Tfconfsat(QWidget *parent = nullptr);
    ~Tfconfsat() override;

    ConfiguracaoSAT config; // as the controls stood at the last AjustaACBrSAT
    sat::DispositivoSAT ACBrSAT1;

    // ---- the settings ----
    // SAT
    QComboBox *cbxModelo, *cbxAmbiente;
    QLineEdit *edLog, *edNomeDLL, *edtCodigoAtivacao, *edtCodUF, *sfeVersaoEnt;
    QSpinBox *seNumeroCaixa, *sePagCod;
    QCheckBox *cbxUTF8, *cbxFormatXML, *cbxSalvarCFe, *cbxSalvarCFeCanc, *cbxSalvarEnvio,
        *cbxSepararPorCNPJ, *cbxSepararPorMES;
    // the emitter and the software house
    QLineEdit *edtEmitCNPJ, *edtEmitIE, *edtEmitIM, *edtSwHCNPJ, *edtSwHAssinatura;
    QComboBox *cbxRegTributario, *cbxRegTribISSQN, *cbxIndRatISSQN;
    // the extract's printers
    QComboBox *cbxModeloPosPrinter, *cbxPorta, *cbxPagCodigo;
    QString paramsstring; // the receipt printer's serial settings
    QSpinBox *seColunas, *seEspLinhas, *seLinhasPular, *seLargura, *seMargemTopo, *seMargemFundo,
        *seMargemEsquerda, *seMargemDireita;
    QCheckBox *cbImprimir1Linha, *cbUsarEscPos, *cbUsarFortes, *cbPreview;
    QLabel *lImpressora;
    // the network interface
    QButtonGroup *rgRedeTipoInter, *rgRedeTipoLan;
    QGroupBox *gbWifi, *gbPPPoE, *gbIPFix;
    QLineEdit *edRedeSSID, *edRedeCodigo, *edRedeIP, *edRedeMask, *edRedeGW, *edRedeDNS1,
        *edRedeDNS2, *edRedeUsuario, *edRedeSenha, *edRedeProxyIP, *edRedeProxyUser,
        *edRedeProxySenha;
    QComboBox *cbxRedeSeg, *cbxRedeProxy;
    QSpinBox *edRedeProxyPorta;

    // ---- the commands' pages ----
    QTabWidget *paginas;
    QWidget *tsLog, *tsGerado, *tsRecebido, *tsCancelamento, *tsRedeXML;
    QPlainTextEdit *mLog, *mVendaEnviar, *mRecebido, *mCancelamentoEnviar, *mRede;
    QLineEdit *edChaveCancelamento;
    QMenuBar *menu;
    QPushButton *bInicializar;
    QLabel *painelsessao, *painelretorno;

    // The operator's answer to a prompt (title, text, proposed value); none when cancelled.
    // Tests replace it.
    std::function<std::optional<QString>(const QString &, const QString &, const QString &)> pede;
    // The operator's answer to a box of the fiscal integrator's tests (tests read it).
    QString respostaintegrador;

    void btLerParams();
    void btSalvarParams();
    void AjustaACBrSAT();
    void bInicializarClick();
    // The extract's printer from the controls (the set-up form's way: always the 80 mm page).
    extratosat::Impressora PrepararImpressao();

    // the menus
    void ativarSAT();
    void comunicarCertificado();
    void associarAssinatura();
    void bloquearSAT();
    void desbloquearSAT();
    void trocarCodigoAtivacao();
    void gerarVenda();
    void enviarVenda();
    void imprimirExtratoVenda();
    void imprimirExtratoVendaResumido();
    void gerarXMLCancelamento();
    void enviarCancelamento();
    void imprimirExtratoCancelamento();
    void consultarStatusOperacional();
    void consultarSAT();
    void consultarNumeroSessao();
    void atualizarSoftwareSAT();
    void lerXMLInterfaceRede();
    void gerarXMLInterfaceRede();
    void configurarInterfaceRede();
    void testeFimAFim();
    void extrairLogs();
    void limpar();
    void capturarAssinatura();
    void integradorMFe();
    // the other controls
    void definirImpressora();
    void configurarSerial();
    void abrirLog();
    void cbxModeloChange();
    void cbxFormatXMLClick();
    void usarEscPosClick();
    void usarFortesClick();
    void redeChange();

    // The network interface of the controls, and back.
    sat::RedeSAT rede() const;
    void mostrarede(const sat::RedeSAT &r);
    // The document the viewer shows, written as c:\duvela\<viewer>-temp.xml too.
    void LoadXML(const QByteArray &xml, QPlainTextEdit *visor);

    // A failure of a handler, into the SAT log.
    void registra(const std::exception &e);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void executa(const std::function<void()> &acao);
    void status();
    void mostraconfig();
};

extern Tfconfsat *fconfsat;

// The set-up shown to the operator (the till menu, the settings form): a form of its own, made,
// shown and freed, so that what was typed and not saved goes with it. The emissions' hidden
// form goes first: the next emission makes it again from the saved settings.
void mostraconfiguracaosat(QWidget *parent = nullptr);

// A failure of a SAT form's handler: into the SAT log while the set-up form exists.
void registrafalhasat(const std::exception &e);
// A SAT document in a viewer of the SAT forms, and in c:\duvela\<viewer's name>-temp.xml.
void mostraxmlsat(const QByteArray &xml, QPlainTextEdit *visor);
