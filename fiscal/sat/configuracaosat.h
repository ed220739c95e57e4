#pragma once

#include "extratosat.h"
#include "platform/sat/dispositivosat.h"

#include <QString>
#include <QStringList>

class IniFile;

// The SAT settings of the station, kept in c:\duvela\confsat.ini: the device and its library,
// the emitter and the software house, the CF-e files, the extract printer and the network
// interface. A missing key reads as its default, so an empty file gives a working set-up.
struct ConfiguracaoSAT
{
    // [SAT]
    int modelo = 0;
    QString arqLog = QStringLiteral("logsat.log");
    QString nomeDLL = QStringLiteral("C:\\SAT\\SAT.DLL");
    QString codigoAtivacao = QStringLiteral("52907316");
    QString codigoUF = QStringLiteral("35");
    int numeroCaixa = 1;
    int ambiente = 1;
    int paginaDeCodigo = 0;
    QString versaoDadosEnt = QStringLiteral("0.07");
    bool formatarXML = true, salvarCFe = true, salvarCFeCanc = true, salvarEnvio = true,
         separarPorCNPJ = true, separarPorMES = true;
    // SessaoInexistente: the codes by which the device answers a query of a session it does
    // not know (11003 as most makers answer; another maker's is named here, "11003,11099").
    // Only these let the sale's journal go without a manager's word.
    QList<int> sessaoInexistente = {11003};
    // [PosPrinter]
    int posModelo = 0;
    QString posPorta;
    int posPaginaDeCodigo = 0;
    QString posParams;
    int colunas = 48, espacoLinhas = 0, linhasEntreCupons = 0;
    // [Emit]
    QString emitCNPJ, emitIE, emitIM;
    int regTributario = 0, regTribISSQN = 0, indRatISSQN = 0;
    // [SwH]
    QString swhCNPJ = QStringLiteral("11111111111111");
    QString swhAssinatura = assinaturapadrao();
    // [Fortes]: the extract on pages; Usarescpos decides which extract prints
    bool usarFortes = true, usarEscPos = true;
    int largura = 80, margemTopo = 2, margemFundo = 4, margemEsquerda = 2, margemDireita = 2;
    bool preview = true;
    // [Printer], [EscPos]
    QString impressora;
    bool imprimirItemUmaLinha = false;
    // [Rede]
    int redeTipoInter = 0, redeTipoLan = 0, redeSeg = 0, redeProxy = 0, redeProxyPorta = 0;
    QString redeSSID, redeCodigo, redeIP, redeMask, redeGW, redeDNS1, redeDNS2, redeUsuario,
        redeSenha, redeProxyIP, redeProxyUser, redeProxySenha;

    // The network interface of [Rede], and back: the indexes of the settings are the places
    // of the device's words in the lists below.
    sat::RedeSAT rede() const;
    void definerede(const sat::RedeSAT &r);
    static const QStringList &tiposinterface(); // ETHE, WIFI
    static const QStringList &tiposlan();       // DHCP, PPPoE, IPFIX
    static const QStringList &segurancas();     // NONE, WEP, WPA-PERSONAL, WPA-ENTERPRISE

    // The extract printed by ESC/POS commands (else the page extract).
    bool escpos() const { return usarEscPos; }
    // The extract's printer by these settings: the receipt printer's port, columns, lines and
    // spacing; the page's width, margins, preview and printer.
    extratosat::Impressora impressoraextrato() const;

    void le(const QString &arquivo = QStringLiteral("c:\\duvela\\confsat.ini"));
    // Writes the file whole; false, with why in `falha`, when it could not (it stays as it was).
    bool grava(const QString &arquivo = QStringLiteral("c:\\duvela\\confsat.ini"),
               QString *falha = nullptr) const;

    // The device's settings from these (the library by its Windows name mapped here, the CF-e
    // folders of the installation, the log in the installation folder).
    sat::ConfiguracaoDispositivo dispositivo() const;

    // The signature used until the software house's own is fetched or typed: 344 hexadecimal
    // characters.
    static QString assinaturapadrao();

private:
    void escreve(IniFile &ini) const;
};
