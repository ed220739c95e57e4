#pragma once

#include "decimal.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

// The NF-e document of layout 4.00, with the groups of the consumption-tax reform, as the
// NFC-e builder fills it. Field names are the layout's tag names. Codes are kept as the
// layout writes them (CST "00", CSOSN "102", tPag "01"); amounts as Decimal. A field left
// empty (text), zero (where the layout takes no zero) or unset (optional) is not written.
namespace nfe {

struct Ide
{
    int cUF = 0;
    int cNF = 0; // numeric code of the key, eight digits
    QString natOp;
    int mod = 65;
    int serie = 0;
    int nNF = 0;
    QDateTime dhEmi;
    QDateTime dhSaiEnt; // kept but never written: an NFC-e carries no exit date
    int tpNF = 1;
    int idDest = 1;
    int cMunFG = 0;
    int tpImp = 4;
    int tpEmis = 1;
    int tpAmb = 2;
    int finNFe = 1;
    int indFinal = 1;
    int indPres = 1;
    int procEmi = 0;
    QString verProc;
    QDateTime dhCont; // contingency: both or neither written
    QString xJust;
    int indPag = 0; // paid at once (0) or on instalments (1); layout 4.00 has no place for it
};

struct Endereco
{
    QString xLgr, nro, xCpl, xBairro;
    int cMun = 0;
    QString xMun, UF;
    int CEP = 0; // 0: not written
    int cPais = 0;
    QString xPais;
    QString fone;
};

struct Emit
{
    QString CNPJ; // digits are written
    QString xNome, xFant;
    Endereco enderEmit;
    QString IE, IEST, IM, CNAE;
    int CRT = 1;
};

struct Dest
{
    QString CNPJCPF; // 11 digits: CPF, 14: CNPJ; empty: no recipient group at all
    QString xNome;
    Endereco enderDest; // written when xLgr is filled
    int indIEDest = 9;
    QString IE, ISUF, email;
};

struct InfRespTec
{
    QString CNPJ, xContato, email, fone;
};

struct OrigComb
{
    int indImport = 0;
    int cUFOrig = 0;
    Decimal pOrig;
};

struct Comb
{
    int cProdANP = 0;
    QString descANP;
    std::optional<Decimal> pGLP, pGNn, pGNi, vPart, qTemp, pBio;
    QString UFCons;
    std::vector<OrigComb> origComb;
};

struct Rastro
{
    QString nLote;
    Decimal qLote;
    QDate dFab, dVal;
};

struct Med
{
    QString cProdANVISA;
    QString xMotivoIsencao;
    Decimal vPMC;
};

struct Prod
{
    QString cProd, cEAN, xProd, NCM, CEST, cBenef, EXTIPI, CFOP, uCom;
    Decimal qCom, vUnCom, vProd;
    QString cEANTrib, uTrib;
    Decimal qTrib, vUnTrib;
    Decimal vFrete, vSeg, vDesc, vOutro; // written when not zero
    int indTot = 1;
    std::vector<Rastro> rastro;
    std::optional<Comb> comb;
    std::optional<Med> med; // the layout takes either fuel or medicine: fuel wins
};

struct ICMS
{
    int orig = 0;
    QString CST;   // regime normal (and "61" of a monophasic Simples item): picks the group
    QString CSOSN; // Simples Nacional, when CST is empty
    int modBC = 3;
    Decimal vBC, pRedBC, pICMS, vICMS;
    int modBCST = 4;
    Decimal pMVAST, pRedBCST, vBCST, pICMSST, vICMSST;
    // ST retained earlier: written when pST is above zero (the layout takes no zero rate)
    Decimal vBCSTRet, pST, vICMSSTRet;
    Decimal vBCFCPSTRet, pFCPSTRet, vFCPSTRet; // written when pFCPSTRet is above zero
    Decimal vBCSTDest, vICMSSTDest;
    Decimal pCredSN, vCredICMSSN;
    Decimal vICMSDeson; // written with motDesICMS when above zero
    int motDesICMS = 9;
    // monophasic fuel
    std::optional<Decimal> qBCMono, qBCMonoRet;
    Decimal adRemICMS, vICMSMono, adRemICMSRet, vICMSMonoRet;
};

struct ISSQN
{
    Decimal vBC, vAliq, vISSQN;
    int cMunFG = 0;
    QString cListServ;
    Decimal vISSRet;
    int indISS = 2;
    int indIncentivo = 2;
    // Tax situation of layouts before 4.00 (normal, withheld), kept for the receipt.
    QString cSitTrib = QStringLiteral("N");
    bool retido = false;
};

// PIS and COFINS have the same shape.
struct Contribuicao
{
    QString CST;
    Decimal vBC, pAliq, valor, qBCProd, vAliqProd;
};

struct ContribuicaoST
{
    Decimal vBC, pAliq, valor;
};

struct Reducao
{
    Decimal pRedAliq, pAliqEfet;
};

struct Diferimento
{
    Decimal pDif, vDif;
};

// The state, municipal or federal part of gIBSCBS.
struct ParteIBSCBS
{
    Decimal aliquota;
    std::optional<Diferimento> gDif;
    std::optional<Reducao> gRed;
    Decimal valor;
};

struct TribRegular
{
    int CSTReg = 0;
    QString cClassTribReg;
    Decimal pAliqEfetRegIBSUF, vTribRegIBSUF, pAliqEfetRegIBSMun, vTribRegIBSMun;
    Decimal pAliqEfetRegCBS, vTribRegCBS;
};

struct MonoPadrao
{
    Decimal qBCMono, adRemIBS, adRemCBS, vIBSMono, vCBSMono;
};

struct IBSCBS
{
    int CST = 0; // written with three digits
    QString cClassTrib;
    // gIBSCBS
    Decimal vBC;
    ParteIBSCBS gIBSUF, gIBSMun, gCBS;
    Decimal vIBS;
    std::optional<TribRegular> gTribRegular;
    // A monophasic item (CST 620) carries this group alone instead of gIBSCBS.
    std::optional<MonoPadrao> gIBSCBSMono;
};

struct Imposto
{
    std::optional<Decimal> vTotTrib;
    ICMS icms;
    std::optional<ISSQN> issqn; // a service: ISSQN instead of ICMS
    Contribuicao pis, cofins;
    std::optional<ContribuicaoST> pisst, cofinsst;
    std::optional<IBSCBS> ibscbs;
};

struct Det
{
    int nItem = 0;
    Prod prod;
    Imposto imposto;
    QString infAdProd;
};

struct ICMSTot
{
    Decimal vBC, vICMS, vICMSDeson, vFCP, vBCST, vST, vFCPST, vFCPSTRet;
    std::optional<Decimal> qBCMonoRet, vICMSMonoRet;
    Decimal vProd, vFrete, vSeg, vDesc, vII, vIPI, vIPIDevol, vPIS, vCOFINS, vOutro, vNF;
    std::optional<Decimal> vTotTrib;
};

struct ISSQNtot
{
    Decimal vServ, vBC, vISS, vPIS, vCOFINS; // written when not zero
    QDate dCompet;                           // the group is written when this is set
};

struct IBSCBSTot
{
    Decimal vBCIBSCBS;
    Decimal vDifUF, vIBSUF, vDifMun, vIBSMun, vIBS;
    Decimal vDifCBS, vCBS;
    Decimal vIBSMono, vCBSMono;
};

struct Total
{
    ICMSTot icmsTot;
    ISSQNtot issqnTot;
    IBSCBSTot ibscbsTot;
};

struct Card
{
    int tpIntegra = 2;
    QString CNPJ, tBand, cAut;
};

struct DetPag
{
    QString tPag;
    Decimal vPag;
    std::optional<Card> card;
};

struct Pag
{
    std::vector<DetPag> detPag;
    Decimal vTroco; // written when above zero
};

struct InfAdic
{
    QString infAdFisco, infCpl;
};

struct NFe
{
    Ide ide;
    Emit emitente; // <emit> (the word is taken by Qt)
    Dest dest;
    std::vector<Det> det;
    Total total;
    int modFrete = 9;
    Pag pag;
    InfAdic infAdic;
    std::optional<InfRespTec> infRespTec;
};

} // namespace nfe
