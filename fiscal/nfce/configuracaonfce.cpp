// The NF-e engine configured from the store's row (lerconfiguracao) and the store's logo
// (ObtemFoto).
#include "emissaonfce.h"

#include "arquivosfiscais.h"
#include "core/documentos.h"
#include "core/esperapar.h"
#include "core/gravacao.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/paths.h"
#include "core/pausa.h"
#include "core/rotinas.h"
#include "core/sistema.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "platform/disco/arquivointeiro.h"
#include "uselecionacertificado.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace nfe;

namespace {

QString texto(const Dataset &loja, const QString &coluna)
{
    return loja.fieldByName(coluna).asString().trimmed();
}

TipoSSL tipossl(const QString &t)
{
    // The stored spellings say TSL.
    if (t == QLatin1String("LT_SSLV2")) return TipoSSL::SSL2;
    if (t == QLatin1String("LT_SSLV3")) return TipoSSL::SSL3;
    if (t == QLatin1String("LT_TSLV1")) return TipoSSL::TLS1_0;
    if (t == QLatin1String("LT_TSLV1_1")) return TipoSSL::TLS1_1;
    if (t == QLatin1String("LT_TSLV1_2")) return TipoSSL::TLS1_2;
    if (t == QLatin1String("LT_SSHV2")) return TipoSSL::SSH2;
    return TipoSSL::Todos;
}

// The operator picks one of the certificates of the folder that the store's password opens.
QString escolhecertificado(const QString &pasta, const QString &senha)
{
    // a folder without a single certificate file has nothing to choose from: signing says so
    if (QDir(pasta).entryList({QStringLiteral("*.pfx")}, QDir::Files).isEmpty()) return {};
    Tfselecionacertificado f(listacertificados(pasta, senha));
    if (mostramodal(f) != QDialog::Accepted) return {};
    return f.numeroserie;
}

} // namespace

QString pastaesquemasnfe()
{
    const QString daloja = caminho(QStringLiteral("c:\\duvela\\schemas\\nfe\\"));
    if (QFileInfo::exists(QDir(daloja).filePath(QStringLiteral("nfe_v4.00.xsd")))) return daloja;
    return pastaexe() + QStringLiteral("schemas/nfe/");
}

nfe::ClienteSefaz EmissaoNFCe::clientesefaz()
{
    const Configuracao &cfg = ACBrNFe1.configuracao;
    ClienteSefaz c;
    c.arquivoservicos = cfg.arquivos.arquivoServicos;
    c.uf = cfg.webservices.uf;
    c.tpAmb = cfg.webservices.ambiente;
    c.cUF = codigoufibge(c.uf.trimmed().toUpper()).toInt();
    c.pausa = [](int ms) { pausa(ms); };
    // the list's CA file is a stored Windows path like any other of the installation
    c.caminho = [](const QString &w) { return ::caminho(w); };
    QFile f(ACBrNFe1.certificado().arquivo());
    if (f.open(QIODevice::ReadOnly)) c.pfx = f.readAll();
    c.senha = cfg.certificado.senha;
    return c;
}

RetornoSefaz perguntasefaz(const ClienteSefaz &cliente,
                           const QString &texto,
                           const QString &servico,
                           QWidget *janela,
                           const std::function<RetornoSefaz(ClienteSefaz &)> &chamada)
{
    // The client ends each exchange by the service's own limit; the wait gives it a little more
    // for the work around the exchange, and never less.
    const int limite =
        servicossefaz(cliente.arquivoservicos, cliente.uf, cliente.tpAmb, cliente.caminho)
            .timeoutMs;
    auto copia = std::make_shared<ClienteSefaz>(cliente);
    auto retorno = std::make_shared<RetornoSefaz>();
    EsperaPar espera;
    espera.texto = texto;
    espera.limitems = limite + 5000;
    espera.janela = janela ? janela : QApplication::activeWindow();
    // the operator's "4" typed while the note goes acts once the form is free again
    espera.guardateclas = true;
    if (esperapar(espera, [copia, retorno, chamada](const std::atomic<bool> &) {
            *retorno = chamada(*copia);
        }) != FimEspera::Pronta)
        throw ErroNFe(QStringLiteral("Tempo esgotado esperando a SEFAZ (%1)").arg(servico));
    return *retorno;
}

QString statusservico(QWidget *janela)
{
    EmissaoNFCe e;
    e.lerconfiguracao();
    return perguntasefaz(e.clientesefaz(), QStringLiteral("Verificando Status do servico"),
                         QStringLiteral("NFeStatusServico4"), janela,
                         [](ClienteSefaz &c) { return c.statusservico(); })
        .xMotivo;
}

void EmissaoNFCe::lerconfiguracao()
{
    const Dataset &loja = geral->clientlojas;
    Configuracao &cfg = ACBrNFe1.configuracao;
    const QString uf = texto(loja, QStringLiteral("uf"));
    if (uf.isEmpty()) {
        mensagem(QString(),
                 QStringLiteral("UF do seu estabelecimento está em branco, impossibilitando a "
                                "emissão de NF-e"),
                 QString());
        return;
    }
    // The certificate. The certificate store of the desktop is the folder of certificates,
    // whose files open with the store's password.
    const QString pasta = caminho(QStringLiteral("c:\\duvela\\certificado\\"));
    cfg.certificado.pasta = pasta;
    cfg.certificado.senha = loja.fieldByName(QStringLiteral("senhacertificado")).asString();
    if (!texto(loja, QStringLiteral("localcertificado")).isEmpty()) {
        cfg.certificado.numeroSerie.clear();
        cfg.certificado.arquivo = caminho(baixacertificado());
    } else {
        cfg.certificado.arquivo.clear();
        QString serie = texto(loja, QStringLiteral("nseriecertificado"));
        if (serie.isEmpty()) {
            serie = escolhecertificado(pasta, cfg.certificado.senha);
            // Unwritten, the certificate is chosen again the next time.
            if (!serie.isEmpty())
                (void)gravabanco("update lojas set nseriecertificado=" + quoted(serie) +
                                 " where codigo=" + QString::number(geral->codigogeraldaloja));
        }
        cfg.certificado.numeroSerie = serie;
    }
    cfg.webservices.uf = uf;
    const Campo ambiente = loja.fieldByName(QStringLiteral("nfetipoambiente"));
    if (!ambiente.isNull() && ambiente.asInteger() == 2)
        cfg.webservices.ambiente = 2;
    else if (!ambiente.isNull() && ambiente.asInteger() == 1)
        cfg.webservices.ambiente = 1;
    cfg.webservices.timeout = 45000;
    ACBrNFe1.liberacertificado();
    cfg.webservices.ssl = tipossl(texto(loja, QStringLiteral("ssltype")));
    // The store's library choices are kept; this engine serves them all.
    Configuracao::Geral &g = cfg.geral;
    g.sslLib = BibliotecaSSL::WinCrypt;
    g.cryptLib = BibliotecaCrypt::WinCrypt;
    g.httpLib = BibliotecaHttp::WinINet;
    g.xmlSignLib = BibliotecaXmlSign::LibXml2;
    const QString ssllib = texto(loja, QStringLiteral("sslib")).toUpper();
    if (ssllib == QLatin1String("OPENSSL"))
        g.sslLib = BibliotecaSSL::OpenSSL;
    else if (ssllib == QLatin1String("CUSTOM"))
        g.sslLib = BibliotecaSSL::Custom;
    if (texto(loja, QStringLiteral("CRYPTLIB")).toUpper() == QLatin1String("OPENSSL"))
        g.cryptLib = BibliotecaCrypt::OpenSSL;
    const QString http = texto(loja, QStringLiteral("HTTPLIB")).toUpper();
    if (http == QLatin1String("WINHTTP"))
        g.httpLib = BibliotecaHttp::WinHTTP;
    else if (http == QLatin1String("OPENSSL"))
        g.httpLib = BibliotecaHttp::OpenSSL;
    else if (http == QLatin1String("INDY"))
        g.httpLib = BibliotecaHttp::Indy;
    const QString assina = texto(loja, QStringLiteral("xmlsignlib")).toUpper();
    if (assina == QLatin1String("XMLSEC"))
        g.xmlSignLib = BibliotecaXmlSign::XmlSec;
    else if (assina == QLatin1String("MSXML"))
        g.xmlSignLib = BibliotecaXmlSign::MsXml;
    // Layout 3.10 is no longer taken by the authorities and has no reform groups; a store
    // still set to "310" issues 4.00.
    g.modelo = 65;
    g.versao = QStringLiteral("4.00");
    // The CSC identifier with six digits
    bool ok = false;
    const qlonglong id = (u'0' + texto(loja, QStringLiteral("Nfcenumerotoken"))).toLongLong(&ok);
    if (!ok)
        throw std::runtime_error(("'" + texto(loja, QStringLiteral("Nfcenumerotoken")) +
                                  "' não é um identificador de CSC válido")
                                     .toStdString());
    g.idCSC = direita(QStringLiteral("000000") + QString::number(id), 6);
    g.csc = loja.fieldByName(QStringLiteral("Nfcecodigotoken")).asString();
    Configuracao::Arquivos &a = cfg.arquivos;
    a.separaPorMes = true;
    a.pastaSalvar = caminho(QStringLiteral("c:\\duvela\\nfe\\temp\\"));
    a.pastaSchemas = pastaesquemasnfe();
    a.pastaNotas = caminho(QStringLiteral("c:\\duvela\\nfe\\validas\\"));
    a.pastaEventos = caminho(QStringLiteral("c:\\duvela\\nfe\\eventos\\"));
    a.pastaInutilizadas = caminho(QStringLiteral("c:\\duvela\\nfe\\inutilizadas\\"));
    a.arquivoServicos = caminho(QStringLiteral("C:\\duvela\\ACBrNFeServicos.ini"));
    // The days left (past days counted below zero for an expired one); a certificate that
    // cannot be read shows no line, and signing will say why.
    try {
        const int dias = int(geral->datahoje.daysTo(ACBrNFe1.validadecertificado().date()));
        mstatus << "Validade certificado: " + QString::number(dias) + " dia(s)";
    } catch (...) {
    }
}

void EmissaoNFCe::ObtemFoto(const QString &campo, QImage &imagem)
{
    try {
        const Dataset &loja = geral->clientlojas;
        const QByteArray dados = loja.active() && !loja.isEmpty() && loja.hasField(campo)
                                     ? loja.fieldByName(campo).valor().toByteArray()
                                     : QByteArray();
        if (dados.isEmpty() || !imagem.loadFromData(dados)) {
            imagem = QImage();
            return;
        }
        const QString arquivo =
            caminho("c:\\duvela\\logo" +
                    sonumeros(loja.fieldByName(QStringLiteral("cnpj")).asString()) + ".bmp");
        // The picture for the page receipt, made again at every print: a disk that does not
        // take it leaves the old picture whole (or none), and the receipt prints all the same
        QByteArray bmp;
        QBuffer b(&bmp);
        b.open(QIODevice::WriteOnly);
        if (!imagem.save(&b, "BMP")) return;
        OpcoesGravacao o;
        o.sincroniza = false;
        (void)gravaarquivo(arquivo, bmp, o);
    } catch (...) {
    }
}
