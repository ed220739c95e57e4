#pragma once

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

// The CF-e of the SAT (model 59): the sale request the till builds, the authorised document the
// device gives back, and the cancellation request derived from it, on libxml2. Values are
// texts already formatted as the layout writes them ("10.00", "1.0000"); an empty text leaves
// its tag out where the layout allows it.
namespace sat {

struct ItemCFe
{
    // prod
    QString cProd, cEAN, xProd, NCM, CFOP, uCom, qCom, vUnCom, indRegra, vDesc, vOutro;
    std::vector<std::pair<QString, QString>> obsFiscoDet; // xCampoDet, xTextoDet
    // imposto/ICMS: CST (normal regime) or CSOSN (Simples Nacional), one of the two
    QString Orig = QStringLiteral("0"), CST, CSOSN, pICMS;
    // imposto/PIS and COFINS
    QString cstPIS = QStringLiteral("08"), vBCPIS, pPIS, vPIS;
    QString cstCOFINS = QStringLiteral("08"), vBCCOFINS, pCOFINS, vCOFINS;
    bool pisST = false, cofinsST = false;
    QString vItem12741, infAdProd;
    // Read back from an authorised CF-e: the item's gross value as the device computed it
    // (quantity times unit price, truncated or rounded as indRegra says) and its value.
    QString vProd, vItem;
};

struct PagamentoCFe
{
    QString cMP, vMP, cAdmC, cAut;
};

struct DocumentoCFe
{
    QString versaoDadosEnt = QStringLiteral("0.07");
    // ide
    QString swhCNPJ, signAC, numeroCaixa = QStringLiteral("1");
    // emit
    QString emitCNPJ, emitIE, emitIM, cRegTribISSQN, indRatISSQN = QStringLiteral("N");
    // dest: a CNPJ of 14 digits or a CPF of 11 (decided by the length), and the name
    QString destDocumento, destNome;
    // entrega (all empty: no group)
    QString xLgr, nro, xCpl, xBairro, xMun, UF;
    std::vector<ItemCFe> itens;
    // total
    QString vDescSubtot, vAcresSubtot, vCFeLei12741;
    std::vector<PagamentoCFe> pagamentos;
    QString infCpl;

    // Only in the authorised CF-e the device gives back.
    QString Id; // "CFe" + the 44-digit key
    QString nCFe, dEmi, hEmi, vCFe, vTroco, assinaturaQRCODE, nserieSAT, emitNome, tpAmb;
    QString chave() const { return Id.startsWith(QLatin1String("CFe")) ? Id.mid(3) : Id; }

    void limpa() { *this = DocumentoCFe(); }

    // The sale request (CFe with versaoDadosEnt), indented by `indentacao` blanks when above 0.
    QByteArray geraxml(int indentacao = 0) const;
    // Reads an authorised CF-e (or a sale request); ErroSAT when the text is no CF-e.
    static DocumentoCFe lexml(const QByteArray &xml);
    static DocumentoCFe learquivo(const QString &arquivo);
};

// The cancellation request of an authorised CF-e: CFeCanc with chCanc, the software house and
// the station of the original, and its recipient's document.
struct CancelamentoCFe
{
    QString chCanc; // "CFe" + key of the CF-e to cancel
    QString swhCNPJ, signAC, numeroCaixa = QStringLiteral("1");
    QString destDocumento;
    // Only in the authorised cancellation the device gives back.
    QString Id, nCFe, dEmi, hEmi, vCFe, assinaturaQRCODE, emitCNPJ;

    static CancelamentoCFe de(const DocumentoCFe &cfe);
    QByteArray geraxml(int indentacao = 0) const;
    static CancelamentoCFe lexml(const QByteArray &xml);
    QString chave() const
    {
        return chCanc.startsWith(QLatin1String("CFe")) ? chCanc.mid(3) : chCanc;
    }
};

// The device's network interface, as ConfigurarInterfaceDeRede takes it (the "config"
// document): the kind of interface (ETHE, WIFI), the Wi-Fi network, the kind of address (DHCP,
// PPPoE, IPFIX) with its fixed address or its PPPoE account, and the proxy (0 none, 1
// configured, 2 transparent).
struct RedeSAT
{
    QString tipoInter = QStringLiteral("ETHE");
    QString SSID, seg = QStringLiteral("NONE"), codigo;
    QString tipoLan = QStringLiteral("DHCP");
    QString lanIP, lanMask, lanGW, lanDNS1, lanDNS2, usuario, senha;
    int proxy = 0;
    QString proxy_ip;
    int proxy_porta = 0;
    QString proxy_user, proxy_senha;

    QByteArray geraxml(int indentacao = 0) const;
    // ErroSAT when the text is no such document.
    static RedeSAT lexml(const QByteArray &xml);
};

// The text of the CF-e's QR code: key|date and time of emission (yyyyMMddhhmmss)|total|
// recipient's document|the device's QR signature.
QString textoqrcodecfe(const QString &chave,
                       const QString &dEmi,
                       const QString &hEmi,
                       const QString &vCFe,
                       const QString &destDocumento,
                       const QString &assinatura);

// The check digit of a 43-digit CF-e key (modulo 11, weights 2 to 9 from the right).
int digitochavecfe(const QString &chave43);
bool chavecfevalida(const QString &chave44);

} // namespace sat
