// The SAT set-up form: its controls are the settings of confsat.ini, the network interface goes
// to the device as its document and comes back from a file or from the device's state, the
// certificate, the test sale with its extracts on the receipt printer or on a page of a named
// printer, the cancellation of the last sale, and the commands the device has no use for here.
#include "apoiosat.h"

#include "core/inifile.h"
#include "core/uconfiguraserial.h"
#include "core/widgets/speedbutton.h"
#include "platform/disco/arquivointeiro.h"
#include "platform/printer/servicoimpressao.h"
#include "testsupport/caminhosteste.h"
#include "testsupport/sefazteste.h"
#include "uconfsat.h"
#include "updvsat.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSpinBox>

using namespace apoiosat;

namespace {

QString ini(const char *secao, const char *chave)
{
    return IniFile(QStringLiteral("c:\\duvela\\confsat.ini"))
        .readString(QLatin1String(secao), QLatin1String(chave));
}

// The next modal form answered: a file dialog with the file, an input dialog with the text.
void responde(const QString &valor)
{
    definerespostamodal([valor](QDialog &d) {
        if (auto *f = qobject_cast<QFileDialog *>(&d)) f->selectFile(valor);
        if (auto *i = qobject_cast<QInputDialog *>(&d)) i->setTextValue(valor);
        return int(QDialog::Accepted);
    });
}

QByteArray le(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(ConfSAT, TheControlsAreTheSettingsReadAndSavedAsTheFileKeepsThem)
{
    LojaSAT loja;
    FalsoSAT falso;
    loja.inst.escreve(QStringLiteral("confsat.ini"),
                      "[SAT]\r\nNomeDLL=" + caminhosteste::falsosat() +
                          "\r\nNumeroCaixa=7\r\n"
                          "[Fortes]\r\nUsarFortes=1\r\nUsarescpos=0\r\n"
                          "[Rede]\r\ntipoInter=1\r\ntipoLan=2\r\nSSID=LOJA\r\nlanIP=10.0.0.9\r\n"
                          "proxy=0\r\n");
    Tfconfsat f;
    EXPECT_EQ(f.seNumeroCaixa->value(), 7);
    EXPECT_EQ(f.cbxAmbiente->currentIndex(), 1);
    // the page extract: "Usar EscPOS" off chose "Usar Fast"
    EXPECT_TRUE(f.cbUsarFortes->isChecked());
    EXPECT_FALSE(f.cbUsarEscPos->isChecked());
    // Wi-Fi and the fixed address show, PPPoE does not; no proxy, its fields closed
    EXPECT_FALSE(f.gbWifi->isHidden());
    EXPECT_FALSE(f.gbIPFix->isHidden());
    EXPECT_TRUE(f.gbPPPoE->isHidden());
    EXPECT_EQ(f.edRedeSSID->text(), "LOJA");
    EXPECT_EQ(f.edRedeIP->text(), "10.0.0.9");
    EXPECT_FALSE(f.edRedeProxyIP->isEnabled());
    f.cbxRedeProxy->setCurrentIndex(1);
    EXPECT_TRUE(f.edRedeProxyIP->isEnabled());
    // "Usar EscPOS" clicked: the ESC/POS extract
    f.cbUsarEscPos->click();
    EXPECT_FALSE(f.cbUsarFortes->isChecked());
    EXPECT_TRUE(f.config.escpos());
    // what is typed is saved as the table says
    f.edtEmitCNPJ->setText(QStringLiteral("22333444000155"));
    f.rgRedeTipoLan->button(1)->click();
    EXPECT_FALSE(f.gbPPPoE->isHidden());
    f.edRedeUsuario->setText(QStringLiteral("loja@provedor"));
    f.edRedeProxyPorta->setValue(3128);
    f.sfeVersaoEnt->setText(QStringLiteral("abc"));
    f.btSalvarParams();
    EXPECT_EQ(ini("Emit", "CNPJ"), "22333444000155");
    EXPECT_EQ(ini("SAT", "NumeroCaixa"), "7");
    EXPECT_EQ(ini("SAT", "versaoDadosEnt"), "0.07");
    EXPECT_TRUE(IniFile(QStringLiteral("c:\\duvela\\confsat.ini"))
                    .readBool(QStringLiteral("Fortes"), QStringLiteral("Usarescpos"), false));
    EXPECT_EQ(ini("Rede", "tipoInter"), "1");
    EXPECT_EQ(ini("Rede", "tipoLan"), "1");
    EXPECT_EQ(ini("Rede", "usuario"), "loja@provedor");
    EXPECT_EQ(ini("Rede", "proxy"), "1");
    EXPECT_EQ(ini("Rede", "proxy_porta"), "3128");
    // typed and not saved: what a command uses all the same
    f.seNumeroCaixa->setValue(9);
    f.AjustaACBrSAT();
    EXPECT_EQ(f.config.numeroCaixa, 9);
    EXPECT_EQ(ini("SAT", "NumeroCaixa"), "7");
    // no fiscal integrator here: the model list goes back
    f.cbxModelo->setCurrentIndex(3);
    EXPECT_THROW(f.cbxModeloChange(), sat::ErroSAT);
    EXPECT_EQ(f.cbxModelo->currentIndex(), 0);
}

// Saved on a disk that refuses the file: the operator reads why, the file keeps the activation
// code it had, and the form what was typed, for Salvar again once the disk takes it.
TEST(ConfSAT, ASaveTheDiskRefusesIsToldAndTheFormKeepsWhatWasTyped)
{
    LojaSAT loja;
    FalsoSAT falso;
    loja.inst.escreve(QStringLiteral("confsat.ini"),
                      "[SAT]\r\nNomeDLL=" + caminhosteste::falsosat() +
                          "\r\nCodigoAtivacao=123456789\r\nNumeroCaixa=7\r\n");
    const QString arquivo = caminho(QStringLiteral("c:\\duvela\\confsat.ini"));
    const QByteArray antes = le(arquivo);
    Tfconfsat f;
    f.seNumeroCaixa->setValue(9);
    defineganchoarquivo([&](const QString &p) { return p == arquivo ? ENOSPC : 0; });
    f.btSalvarParams();
    defineganchoarquivo({});
    ASSERT_EQ(loja.roteiro.textos().size(), 1u);
    EXPECT_TRUE(loja.roteiro.textos()[0].startsWith("As configurações do SAT não foram gravadas"));
    EXPECT_TRUE(loja.roteiro.textos()[0].contains("disco cheio"));
    EXPECT_EQ(le(arquivo), antes);
    EXPECT_EQ(f.seNumeroCaixa->value(), 9);
    f.btSalvarParams();
    EXPECT_EQ(ini("SAT", "NumeroCaixa"), "9");
    EXPECT_EQ(ini("SAT", "CodigoAtivacao"), "123456789");
    EXPECT_EQ(loja.roteiro.textos().size(), 1u);
}

TEST(ConfSAT, TheOperatorsSetUpIsAFormOfItsOwnWhoseUnsavedEditsGoWithIt)
{
    LojaSAT loja;
    FalsoSAT falso;
    loja.inst.escreve(QStringLiteral("confsat.ini"),
                      "[SAT]\r\nNomeDLL=" + caminhosteste::falsosat() + "\r\nNumeroCaixa=7\r\n");
    // the emissions' hidden form, as an issued CF-e leaves it
    QPointer<Tfconfsat> oculto(new Tfconfsat(nullptr));
    ASSERT_EQ(fconfsat, oculto.data());
    bool proprio = false;
    definerespostamodal([&](QDialog &d) {
        auto &f = static_cast<Tfconfsat &>(d);
        proprio = oculto.isNull() && fconfsat == &f;
        // typed and used by a command, never saved
        f.seNumeroCaixa->setValue(9);
        f.AjustaACBrSAT();
        return int(QDialog::Rejected);
    });
    mostraconfiguracaosat();
    definerespostamodal({});
    EXPECT_TRUE(proprio);
    EXPECT_EQ(fconfsat, nullptr);
    // the next emission's form starts from the saved settings
    Tfconfsat proximo;
    EXPECT_EQ(proximo.config.numeroCaixa, 7);
    EXPECT_EQ(proximo.seNumeroCaixa->value(), 7);
}

TEST(ConfSAT, TheNetworkGoesToTheDeviceAsItsDocumentFromTheControlsAFileOrTheDevicesState)
{
    LojaSAT loja;
    FalsoSAT falso;
    Tfconfsat f;
    const QString rede = loja.inst.arquivo(QStringLiteral("falsosat/rede.xml"));
    f.rgRedeTipoLan->button(2)->click();
    f.edRedeIP->setText(QStringLiteral("192.168.10.5"));
    f.edRedeMask->setText(QStringLiteral("255.255.255.0"));
    f.edRedeGW->setText(QStringLiteral("192.168.10.1"));
    f.edRedeDNS1->setText(QStringLiteral("192.168.10.2"));
    f.edRedeDNS2->setText(QStringLiteral("192.168.10.3"));
    f.configurarInterfaceRede();
    EXPECT_EQ(f.ACBrSAT1.codigoRetorno, 12000);
    const sat::RedeSAT enviada = sat::RedeSAT::lexml(le(rede));
    EXPECT_EQ(enviada.tipoLan, "IPFIX");
    EXPECT_EQ(enviada.lanIP, "192.168.10.5");
    EXPECT_EQ(enviada.lanDNS2, "192.168.10.3");
    EXPECT_TRUE(f.mRede->toPlainText().contains("<lanIP>192.168.10.5</lanIP>"));
    // saved to a file, then read back from it and sent
    const QString arquivo = loja.inst.arquivo(QStringLiteral("Rede.xml"));
    responde(arquivo);
    f.gerarXMLInterfaceRede();
    EXPECT_EQ(sat::RedeSAT::lexml(le(arquivo)).lanGW, "192.168.10.1");
    f.rgRedeTipoLan->button(0)->click();
    QFile::remove(rede);
    responde(arquivo);
    f.lerXMLInterfaceRede();
    definerespostamodal({});
    EXPECT_EQ(f.rgRedeTipoLan->checkedId(), 2);
    EXPECT_EQ(sat::RedeSAT::lexml(le(rede)).lanIP, "192.168.10.5");
    // the device's state: its lines in the log, its network in the controls
    f.consultarStatusOperacional();
    const QString log = f.mLog->toPlainText();
    for (const char *linha : {"NSERIE.........: 900004019", "LAN_MAC........: 00:11:22:33:44:55",
                              "STATUS_LAN.....: CONECTADO", "CERT_VENCIMENTO: 01/01/2030",
                              "ESTADO_OPERACAO: DESBLOQUEADO"})
        EXPECT_TRUE(log.contains(QString::fromUtf8(linha))) << linha << "\n" << s(log);
    EXPECT_EQ(f.edRedeIP->text(), "192.168.0.50");
    EXPECT_EQ(f.edRedeDNS1->text(), "192.168.0.2");
}

TEST(ConfSAT, TheTestSaleItsExtractsItsCancellationAndTheOtherCommands)
{
    LojaSAT loja;
    FalsoSAT falso;
    const QString pdf = loja.inst.arquivo(QStringLiteral("extrato.pdf"));
    loja.inst.escreve(QStringLiteral("portas.ini"),
                      QStringLiteral("[PDF]\r\nEXTRATO=c:\\duvela\\extrato.pdf\r\n"));
    Tfconfsat f;
    const QString prn = loja.inst.arquivo(QStringLiteral("extrato.prn"));
    f.cbxPorta->setCurrentText(prn);
    // the certificate, from its file
    loja.inst.escreve(QStringLiteral("sat.cer"), QStringLiteral("-----BEGIN CERTIFICATE-----"));
    responde(loja.inst.arquivo(QStringLiteral("sat.cer")));
    f.comunicarCertificado();
    definerespostamodal({});
    EXPECT_EQ(f.ACBrSAT1.codigoRetorno, 5000);
    // "Enviar Venda" with nothing built builds the test sale first
    f.enviarVenda();
    EXPECT_EQ(f.ACBrSAT1.codigoRetorno, 6000);
    EXPECT_TRUE(f.mVendaEnviar->toPlainText().contains("DESCRICAO DO PRODUTO GIGANTE 001"));
    EXPECT_TRUE(f.mVendaEnviar->toPlainText().contains("<vItem12741>1.20</vItem12741>"));
    EXPECT_TRUE(f.mRecebido->toPlainText().contains(f.ACBrSAT1.cfe.Id));
    EXPECT_TRUE(QFile::exists(loja.inst.arquivo(QStringLiteral("mRecebido-temp.xml"))));
    const QString qr = extratosat::textoqrcode(f.ACBrSAT1.cfe);
    // the full extract on the receipt printer
    f.imprimirExtratoVenda();
    EXPECT_EQ(qrcodeimpresso(le(prn), loja.inst.arquivo(QStringLiteral("qr.png"))), qr);
    // the summary on a page of the printer chosen, without preview
    f.cbUsarFortes->click();
    f.cbPreview->setChecked(false);
    responde(QStringLiteral("EXTRATO"));
    f.definirImpressora();
    definerespostamodal({});
    EXPECT_EQ(f.lImpressora->text(), "EXTRATO");
    f.imprimirExtratoVendaResumido();
    EXPECT_EQ(qrcodepdf(pdf, loja.inst.arquivo(QStringLiteral("pagina"))), qr);
    EXPECT_FALSE(textopdf(pdf).contains(QLatin1String("GIGANTE")));
    // the request of a stored CF-e, from its file
    responde(caminho(f.ACBrSAT1.arquivoCFe));
    f.gerarXMLCancelamento();
    definerespostamodal({});
    EXPECT_EQ(f.edChaveCancelamento->text(), f.ACBrSAT1.cfe.Id);
    EXPECT_TRUE(f.mCancelamentoEnviar->toPlainText().contains("chCanc=\"" + f.ACBrSAT1.cfe.Id));
    f.mCancelamentoEnviar->clear();
    // the last sale cancelled with the request the form builds, and its extract
    f.enviarCancelamento();
    EXPECT_EQ(f.ACBrSAT1.codigoRetorno, 7000);
    EXPECT_TRUE(f.mCancelamentoEnviar->toPlainText().contains("chCanc=\"" + f.ACBrSAT1.cfe.Id));
    EXPECT_TRUE(f.mRecebido->toPlainText().contains("CFeCanc"));
    QFile::remove(pdf);
    f.imprimirExtratoCancelamento();
    EXPECT_TRUE(textopdf(pdf).contains(QLatin1String("SAT CANCELAMENTO")));
    f.limpar();
    EXPECT_TRUE(f.mVendaEnviar->toPlainText().isEmpty());
    EXPECT_TRUE(f.mCancelamentoEnviar->toPlainText().isEmpty());
    // the device's other commands
    const std::pair<void (Tfconfsat::*)(), int> comandos[] = {
        {&Tfconfsat::bloquearSAT, 16000},
        {&Tfconfsat::desbloquearSAT, 17000},
        {&Tfconfsat::atualizarSoftwareSAT, 14000},
        {&Tfconfsat::associarAssinatura, 13000},
        {&Tfconfsat::ativarSAT, 4000},
    };
    for (const auto &[comando, codigo] : comandos) {
        (f.*comando)();
        EXPECT_EQ(f.ACBrSAT1.codigoRetorno, codigo);
    }
    // the device's log into the file the operator names
    f.pede = [&](const QString &, const QString &, const QString &) -> std::optional<QString> {
        return QStringLiteral("c:\\duvela\\SAT.LOG");
    };
    f.extrairLogs();
    EXPECT_EQ(le(loja.inst.arquivo(QStringLiteral("SAT.LOG"))), "log do SAT falso\r\n");
    // the end-to-end test: the CF-e the device returns, on its page; a refusal shows none
    const QString ultimavenda = f.ACBrSAT1.cfe.Id;
    f.testeFimAFim();
    EXPECT_EQ(f.ACBrSAT1.codigoRetorno, 9000);
    EXPECT_NE(f.ACBrSAT1.cfe.Id, ultimavenda);
    EXPECT_TRUE(f.mRecebido->toPlainText().contains("Id=\"" + f.ACBrSAT1.cfe.Id + "\""))
        << s(f.mRecebido->toPlainText());
    EXPECT_TRUE(f.mRecebido->toPlainText().contains("GIGANTE 001"));
    EXPECT_EQ(f.paginas->currentWidget(), f.tsRecebido);
    // passed with no CF-e in the answer: the page shows none, not the one before
    falso.roteiro("TesteFimAFim=semcfe");
    f.testeFimAFim();
    EXPECT_EQ(f.ACBrSAT1.codigoRetorno, 9000);
    EXPECT_EQ(f.ACBrSAT1.cfe.Id, "");
    EXPECT_FALSE(f.mRecebido->toPlainText().contains("Id=\"CFe")) << s(f.mRecebido->toPlainText());
    EXPECT_FALSE(f.mRecebido->toPlainText().contains("GIGANTE 001"));
    EXPECT_TRUE(f.mLog->toPlainText().endsWith("O SAT não devolveu o CF-e do teste"))
        << s(f.mLog->toPlainText().right(200));
    EXPECT_EQ(f.paginas->currentWidget(), f.tsLog);
    f.limpar();
    falso.roteiro("TesteFimAFim=recusa 9099");
    f.testeFimAFim();
    EXPECT_EQ(f.ACBrSAT1.codigoRetorno, 9099);
    EXPECT_FALSE(f.mRecebido->toPlainText().contains("Id=\"CFe")) << s(f.mRecebido->toPlainText());
    EXPECT_EQ(f.paginas->currentWidget(), f.tsLog);
    // no fiscal integrator here
    f.integradorMFe();
    EXPECT_EQ(loja.roteiro.textos().back(),
              "Este caixa não tem integrador fiscal (MF-e): os testes do integrador não estão "
              "disponíveis");
    f.paramsstring = QStringLiteral("9600,n,8,1");
    definerespostamodal([](QDialog &d) {
        EXPECT_EQ(d.objectName(), "frConfiguraSerial");
        return 2;
    });
    f.configurarSerial();
    definerespostamodal({});
    EXPECT_EQ(f.cbxPorta->currentText(), prn);
    EXPECT_EQ(f.paramsstring, "9600,n,8,1");
    // confirmed, the printer's port and its settings come back in the dialog's form
    definerespostamodal([](QDialog &d) {
        d.show();
        auto &serial = static_cast<TfrConfiguraSerial &>(d);
        serial.cmbBaudRate->setCurrentText("19200");
        emit serial.cmbBaudRate->activated(serial.cmbBaudRate->currentIndex());
        serial.cmbPortaSerial->setEditText("COM3");
        return 1;
    });
    f.configurarSerial();
    definerespostamodal({});
    EXPECT_EQ(f.cbxPorta->currentText(), "COM3");
    EXPECT_EQ(f.paramsstring, "baud=19200 parity=N data=8 stop=1");
}

TEST(FormularioSAT, ThePageExtractGoesToItsPrinterOnTheNarrowRollOrToThePreview)
{
    LojaSAT loja;
    FalsoSAT falso;
    const QString pdf = loja.inst.arquivo(QStringLiteral("extrato.pdf"));
    loja.inst.escreve(QStringLiteral("portas.ini"),
                      QStringLiteral("[PDF]\r\nEXTRATO=c:\\duvela\\extrato.pdf\r\n"));
    {
        IniFile i(QStringLiteral("c:\\duvela\\confsat.ini"));
        i.writeBool(QStringLiteral("Fortes"), QStringLiteral("Usarescpos"), false);
        i.writeBool(QStringLiteral("Fortes"), QStringLiteral("Preview"), false);
        i.writeString(QStringLiteral("Printer"), QStringLiteral("Name"), QStringLiteral("EXTRATO"));
    }
    const int v = venda({{"1", {}}, {"2", {}}}, {{1, "20"}});
    Tfpdvsat f;
    f.numven = v;
    f.show();
    f.bgerarClick();
    ASSERT_EQ(fec(v, "situacaonfe"), "NFe Aceita");
    const QString qr =
        extratosat::textoqrcode(sat::DocumentoCFe::learquivo(caminho(fec(v, "caminhonfe"))));
    f.bimprimeClick();
    EXPECT_NEAR(tamanhopdf(pdf).width(), 80, 0.5);
    EXPECT_EQ(qrcodepdf(pdf, loja.inst.arquivo(QStringLiteral("pagina"))), qr);
    EXPECT_TRUE(textopdf(pdf).contains(QLatin1String("PRODUTO 2")));
    // the narrow roll when the user's setting asks
    LojaSAT::param3(QStringLiteral("PARAM208"), QStringLiteral("true"));
    QFile::remove(pdf);
    f.bimprime1Click();
    EXPECT_NEAR(tamanhopdf(pdf).width(), 58, 0.5);
    EXPECT_FALSE(textopdf(pdf).contains(QLatin1String("PRODUTO 2")));
    // the preview instead of the printer
    fconfsat->cbPreview->setChecked(true);
    QFile::remove(pdf);
    QString previa;
    definerespostamodal([&](QDialog &d) {
        previa = d.objectName();
        return int(QDialog::Rejected);
    });
    f.bimprimeClick();
    definerespostamodal({});
    EXPECT_EQ(previa, "previarelatorio");
    EXPECT_FALSE(QFile::exists(pdf));
    f.done(0);
    delete fconfsat;
}

TEST(FormularioSAT, RefusedThreeTimesTheSaleKeepsItsButtonForTheNextThree)
{
    LojaSAT loja;
    FalsoSAT falso;
    const int v = venda({{"1", {}}}, {{1, "10"}});
    Tfpdvsat f;
    f.numven = v;
    f.show();
    falso.roteiro("EnviarDadosVenda=recusa 6010\nEnviarDadosVenda=recusa 6010\n"
                  "EnviarDadosVenda=recusa 6098");
    f.bgerarClick();
    EXPECT_TRUE(f.bgerar->isEnabled());
    EXPECT_FALSE(f.bimprime->isEnabled());
    EXPECT_FALSE(f.mLog->toPlainText().contains(QStringLiteral("ª Tentantiva de envio")));
    EXPECT_TRUE(loja.roteiro.textos().empty());
    EXPECT_EQ(fec(v, "situacaonfe"), "");
    EXPECT_EQ(falso.emitidos(), 0);
    // a garbled answer of the first attempt, and the second issues the CF-e
    falso.roteiro("EnviarDadosVenda=falha");
    f.bgerarClick();
    EXPECT_EQ(f.mLog->toPlainText(), "Nota aceita");
    EXPECT_EQ(fec(v, "situacaonfe"), "NFe Aceita");
    EXPECT_EQ(falso.emitidos(), 1);
    f.done(0);
    delete fconfsat;
}

// The device issues the CF-e and the sale cannot take it three times over: the operator is told
// of the failure, the log page keeps its attempt line, and the form opened again on the sale
// tells it at once, as it tries to record that CF-e; once the database takes it the next "1"
// records that very CF-e without sending the sale again. A refusal of the device, which leaves
// nothing to record, says nothing.
TEST(FormularioSAT, AnIssuedCFeTheSaleCannotTakeIsToldAndRecordedByTheNextTry)
{
    LojaSAT loja;
    FalsoSAT falso;
    const int v = venda({{"1", {}}}, {{1, "10"}});
    sql(QStringLiteral("create exception e_semcfe 'fec_nota fechada'"));
    sql(QStringLiteral("create trigger t_semcfe for fec_nota before update as begin "
                       "if (new.situacaonfe='NFe Aceita') then exception e_semcfe; end"));
    Tfpdvsat f;
    f.numven = v;
    f.show();
    f.bgerarClick();
    EXPECT_EQ(falso.emitidos(), 1);
    // no early return: the set-up form the test makes is deleted at its end
    const auto &mensagens = loja.roteiro.mensagens();
    EXPECT_EQ(mensagens.empty() ? QString() : mensagens.back().titulo, "Erro");
    const QString texto = mensagens.empty() ? QString() : mensagens.back().texto;
    EXPECT_TRUE(texto.startsWith(QStringLiteral("Não foi possível gravar o CF-e na venda: ")))
        << s(texto);
    EXPECT_TRUE(texto.contains(QLatin1String("fec_nota fechada"))) << s(texto);
    EXPECT_EQ(loja.roteiro.textos().size(), 1u);
    EXPECT_EQ(f.mLog->toPlainText(), "3ª Tentantiva de envio");
    EXPECT_EQ(fec(v, "situacaonfe"), "");
    EXPECT_TRUE(f.bgerar->isEnabled());
    f.done(0);
    Tfpdvsat g;
    g.numven = v;
    g.show();
    EXPECT_EQ(loja.roteiro.textos().size(), 2u);
    EXPECT_EQ(loja.roteiro.mensagens().back().titulo, "Erro");
    EXPECT_EQ(loja.roteiro.textos().back(), texto);
    EXPECT_EQ(fec(v, "situacaonfe"), "");
    EXPECT_TRUE(g.bgerar->isEnabled());
    EXPECT_EQ(EmissaoSAT::sessoesanotadas(v).size(), 1);
    sql(QStringLiteral("drop trigger t_semcfe"));
    g.bgerarClick();
    EXPECT_EQ(fec(v, "situacaonfe"), "NFe Aceita");
    EXPECT_EQ(falso.emitidos(), 1);
    EXPECT_EQ(loja.roteiro.textos().size(), 2u);
    g.done(0);
    delete fconfsat;
}
