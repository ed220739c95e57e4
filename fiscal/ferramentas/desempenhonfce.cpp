// Measures the NFC-e engine: a filled 50-item document to its signed XML with infNFeSupl and
// the QR text, against signing the same unsigned XML with the xmlsec1 command (the process
// start included, as a till that signed through it would pay it); then the builder geranfce1 of
// a 50-item sale read from the database.
//
//   desempenhonfce [RUNS] [--xml FILE]
//
// RUNS: signatures of each kind and builds (30 unless given). --xml FILE: the signed note of
// the 50-item sale is written to FILE.
#include "apoionfce.h"
#include "platform/nfe/escritor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace apoionfce;

namespace {

struct Medida
{
    std::vector<double> ms;
    double mediana()
    {
        std::sort(ms.begin(), ms.end());
        return ms.empty() ? 0 : ms[ms.size() / 2];
    }
};

[[noreturn]] void falha(const QString &texto)
{
    std::printf("%s\n", qPrintable(texto));
    std::exit(1);
}

// The unsigned note with the empty signature the xmlsec1 command fills.
QByteArray modeloxmlsec1(const QByteArray &xml, const QString &chave)
{
    const QByteArray assinatura =
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
        "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
        "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
        "<Reference URI=\"#NFe" +
        chave.toLatin1() +
        "\"><Transforms>"
        "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
        "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
        "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue/>"
        "</Reference></SignedInfo><SignatureValue/><KeyInfo><X509Data><X509Certificate/>"
        "</X509Data></KeyInfo></Signature>";
    QByteArray r = xml;
    r.insert(r.lastIndexOf("</NFe>"), assinatura);
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int corridas = 30;
    QString saida;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--xml") && i + 1 < argc)
            saida = QString::fromLocal8Bit(argv[++i]);
        else if (a.toInt() > 0)
            corridas = a.toInt();
    }
    MensageiroConsole console;
    InstalacaoTeste inst;
    apoiofiscal::rodafixtura(QStringLiteral("nfce.sql"));
    CertificadosTeste certificados;
    certificados.gravapfx(inst.arquivo(QStringLiteral("certificado/loja.pfx")), {});
    inst.escreve(QStringLiteral("ACBrNFeServicos.ini"),
                 "[NFCe SP Producao]\r\nURL-QRCode=https://www.nfce.fazenda.sp.gov.br/qrcode\r\n"
                 "URL-ConsultaNFCe=https://www.nfce.fazenda.sp.gov.br/consulta\r\n");
    Loja::preparageral();
    // 50 items of a Simples store, every one with its reform group and approximate tax
    sql(QStringLiteral("update produtos set aliquotaibpt=10, aliquotaibptestadual=5"));
    std::vector<Item> itens;
    for (int i = 1; i <= 50; ++i)
        itens.push_back({i % 2 ? "1" : "2",
                         {{"quantidade", "2"},
                          {"preco_venda", "5"},
                          {"totalitem", "10"},
                          {"ref_cst", "'000'"},
                          {"ref_cclastrib", "'000001'"},
                          {"ref_bc", "10"},
                          {"ibsestadual_aliquota", "0.1"},
                          {"ibsestadual_valor", "0.01"},
                          {"ibs_valor", "0.01"},
                          {"cbs_aliquota", "0.9"},
                          {"cbs_valor", "0.09"}}});
    const int numven = venda(itens, {{1, "300"}, {2, "200"}});

    EmissaoNFCe e;
    e.numven = numven;
    e.lerconfiguracao();
    e.abrenota();
    e.configura1();
    Medida construcao;
    for (int i = 0; i < corridas; ++i) {
        QElapsedTimer t;
        t.start();
        e.geranfce1(e.nronota);
        construcao.ms.push_back(t.nsecsElapsed() / 1e6);
    }
    if (e.coderro != 0) falha(QStringLiteral("the build failed: %1").arg(e.coderro));
    const nfe::NFe documento = e.ACBrNFe1.notas[0].nfe;

    // our engine: document -> signed XML with infNFeSupl and the QR text
    e.ACBrNFe1.certificado(); // the certificate is read once, as the form keeps it
    Medida nossa;
    for (int i = 0; i < corridas; ++i) {
        e.ACBrNFe1.limpa();
        e.ACBrNFe1.adiciona().nfe = documento;
        QElapsedTimer t;
        t.start();
        e.ACBrNFe1.assina();
        nossa.ms.push_back(t.nsecsElapsed() / 1e6);
    }
    const nfe::NotaFiscal &nota = e.ACBrNFe1.notas[0];
    const QStringList faltas = e.ACBrNFe1.valida(0);
    if (!faltas.isEmpty()) falha("invalid note: " + faltas.join('\n'));

    // the xmlsec1 command signing the same unsigned XML
    QTemporaryDir dir;
    {
        QFile f(dir.filePath("modelo.xml"));
        f.open(QIODevice::WriteOnly);
        f.write(modeloxmlsec1(nfe::escrevenfe(documento), nota.chave));
    }
    Medida comando;
    for (int i = 0; i < corridas; ++i) {
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.start(QStringLiteral("xmlsec1"),
                {"--sign", "--pkcs12", inst.arquivo("certificado/loja.pfx"), "--pwd", "1234",
                 "--id-attr:Id", "infNFe", "--output", dir.filePath("assinado.xml"),
                 dir.filePath("modelo.xml")});
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            falha("xmlsec1 failed: " + QString::fromUtf8(p.readAllStandardError()));
        comando.ms.push_back(t.nsecsElapsed() / 1e6);
    }

    if (!saida.isEmpty()) {
        QFile f(saida);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) falha("cannot write " + saida);
        f.write(nota.xml);
    }
    const double a = nossa.mediana();
    const double b = comando.mediana();
    std::printf("50-item NFC-e, %d runs each (median):\n", corridas);
    std::printf("  document to signed XML with infNFeSupl and QR  %8.2f ms\n", a);
    std::printf("  the xmlsec1 command signing the unsigned XML   %8.2f ms  (%.1f times ours)\n", b,
                a > 0 ? b / a : 0);
    std::printf("  geranfce1 of the sale from the database        %8.2f ms\n",
                construcao.mediana());
    std::printf("  signed note: %lld bytes%s\n", static_cast<long long>(nota.xml.size()),
                saida.isEmpty() ? "" : qPrintable(", written to " + saida));
    return 0;
}
