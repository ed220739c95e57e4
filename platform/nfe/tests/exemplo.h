/*
 * Fills invoices with fixed values so that tests can compare the XML against exact text. nota()
 * sets the header and calls item() for each line, adding up the totals as it goes; a test then
 * changes the returned copy before signing it. Assinador holds a temporary certificate and turns
 * such a note into signed XML, or into the list of complaints the schema has about it. Functions
 * are inline because more than one test source includes this header.
 */
#pragma once

// What the engine's tests share: a filled NFC-e, the schema folders, the xmlsec1 command and
// small file helpers.

#include "assinatura.h"
#include "documento.h"
#include "escritor.h"
#include "testsupport/caminhosteste.h"
#include "testsupport/certificadosteste.h"
#include "testsupport/textoqt.h"
#include "validacao.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace exemplo {

using nfe::Decimal;

// Takes text rather than a double, so a value such as 0.65 never passes through binary floating
// point.
inline Decimal d(const char *t)
{
    return Decimal::deTexto(QString::fromLatin1(t));
}

// The default package accepts the reform groups; a test passes another folder name, such as
// PL_009_V4, to validate against different rules.
inline QString esquemas(const char *pacote = "PL_010_V1.30")
{
    return caminhosteste::esquemasfiscais() + u'/' + QLatin1String(pacote);
}

// A goods item of a Simples store: CSOSN 102, PIS and COFINS 49.
inline nfe::Det item(int n)
{
    nfe::Det det;
    det.nItem = n;
    nfe::Prod &p = det.prod;
    p.cProd = QString::number(n);
    p.cEAN = QStringLiteral("SEM GTIN");
    p.xProd = QStringLiteral("PRODUTO %1").arg(n);
    p.NCM = QStringLiteral("09012100");
    p.CFOP = QStringLiteral("5102");
    p.uCom = QStringLiteral("UN");
    p.qCom = d("2");
    p.vUnCom = d("10.5");
    // Typed in as 2 x 10.5, not computed: a test that changes qCom or vUnCom leaves this value,
    // and the copies below, as they were.
    p.vProd = d("21");
    p.cEANTrib = p.cEAN;
    p.uTrib = p.uCom;
    p.qTrib = p.qCom;
    p.vUnTrib = p.vUnCom;
    det.imposto.icms.CSOSN = QStringLiteral("102");
    det.imposto.pis.CST = QStringLiteral("49");
    det.imposto.cofins.CST = QStringLiteral("49");
    return det;
}

// An NFC-e of the demo store, production, with `itens` items of 21,00 paid in cash.
inline nfe::NFe nota(int itens = 2)
{
    nfe::NFe n;
    nfe::Ide &i = n.ide;
    i.cUF = 35;
    i.cNF = 124;
    i.natOp = QStringLiteral("VENDA DE MERCADORIA");
    i.serie = 1;
    i.nNF = 123;
    i.dhEmi = QDateTime(QDate(2026, 5, 3), QTime(10, 30, 15));
    i.tpAmb = 1;
    i.cMunFG = 3550308;
    i.verProc = QStringLiteral("4.0.0.0");
    nfe::Emit &e = n.emitente;
    e.CNPJ = QStringLiteral("11.222.333/0001-81");
    e.xNome = QStringLiteral("LOJA DEMONSTRACAO LTDA");
    e.xFant = QStringLiteral("LOJA DEMONSTRACAO");
    // Filled by position, so the order must follow the type's fields. The postal code is a number
    // and loses its leading zero here; the XML is expected to show 01001000.
    e.enderEmit = {QStringLiteral("RUA DAS FLORES"),
                   QStringLiteral("100"),
                   {},
                   QStringLiteral("CENTRO"),
                   3550308,
                   QStringLiteral("SAO PAULO"),
                   QStringLiteral("SP"),
                   1001000,
                   1058,
                   QStringLiteral("BRASIL"),
                   QStringLiteral("1133334444")};
    e.IE = QStringLiteral("111111111111");
    e.CRT = 1;
    // Summed from the items: two give 42.00, and with itens = 0 it keeps its initial value while a
    // payment is still added.
    Decimal total;
    for (int k = 1; k <= itens; ++k) {
        n.det.push_back(item(k));
        total += n.det.back().prod.vProd;
    }
    n.total.icmsTot.vProd = total;
    n.total.icmsTot.vNF = total;
    n.pag.detPag.push_back({QStringLiteral("01"), total, {}});
    n.infAdic.infCpl = QStringLiteral("Nº DA VENDA: 7\r");
    return n;
}

inline QByteArray le(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void grava(const QString &arquivo, const QByteArray &dados)
{
    // ASSERT_TRUE leaves just this function, which must therefore return void; the calling test
    // goes on after the failure.
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(dados);
}

// A store certificate of the test authority, to sign what the tests write (the schema takes
// no note without its signature).
struct Assinador
{
    // Declared first, so it is destroyed last and the folder outlives the members below.
    QTemporaryDir dir;
    CertificadosTeste certificados;
    nfe::Certificado certificado;

    Assinador()
    {
        // An empty request writes the file with the password 1234, which the next line must
        // repeat.
        certificados.gravapfx(dir.filePath("loja.pfx"), {});
        certificado = nfe::Certificado::carrega(dir.filePath("loja.pfx"), QStringLiteral("1234"));
    }
    QByteArray assina(const nfe::NFe &n)
    {
        // Writes and signs, nothing more: the infNFeSupl group that the component adds after
        // signing is not in this XML.
        return nfe::assinanfe(nfe::escrevenfe(n), certificado).xml;
    }
    QStringList faltas(const nfe::NFe &n, const char *pacote = "PL_010_V1.30")
    {
        return nfe::validaxml(assina(n), esquemas(pacote));
    }
};

} // namespace exemplo
