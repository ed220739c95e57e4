#pragma once

// What the NFC-e tests share: the demo store in production with its A1 certificate of a test
// authority, its web-service list and schemas, recorded sales written straight into the sale
// tables, and a few readers of the note that comes out.

#include "apoiofiscal.h"
#include "core/modal.h"
#include "core/paths.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "emissaonfce.h"
#include "platform/nfe/validacao.h"
#include "testsupport/caminhosteste.h"
#include "testsupport/certificadosteste.h"
#include "testsupport/roteiro.h"
#include "testsupport/textoqt.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>

namespace apoionfce {

inline std::string s(const QString &t)
{
    return t.toStdString();
}

// The value of a query on the main database, as text.
inline QString valor(const QString &sql)
{
    Dataset q(&geral->conexao);
    q.open(sql);
    return q.isEmpty() ? QString() : q.field(0).asString();
}

// An INSERT of the columns given as SQL literals.
inline void insere(const QString &tabela, const std::map<QString, QString> &colunas)
{
    QStringList nomes, valores;
    for (const auto &[nome, v] : colunas) {
        nomes << nome;
        valores << v;
    }
    const QString sql =
        "insert into " + tabela + "(" + nomes.join(',') + ") values(" + valores.join(',') + ")";
    if (!gravabanco(sql))
        throw std::runtime_error(s("insert failed: " + sql + ": " + ultimafalhagravacao()));
}

inline void sql(const QString &comando)
{
    if (!gravabanco(comando)) throw std::runtime_error(s(comando + ": " + ultimafalhagravacao()));
}

// Text of sale `numven` with what differs between two runs written as names: each of `trocas`
// (a key, a protocol: empty ones pass) and the sale's number in a command or an audit line.
inline QString
nomesvenda(QString texto, int numven, const QList<std::pair<QString, QString>> &trocas = {})
{
    for (const auto &[de, nome] : trocas)
        if (!de.isEmpty()) texto.replace(de, nome);
    return texto.replace("=" + N(numven) + ",", QStringLiteral("=VENDA,"))
        .replace("venda: " + N(numven) + " ", QStringLiteral("venda: VENDA "));
}

// The traffic program at work: the commands waiting in the server's queue, in their order,
// sent and removed from it.
inline QStringList enviafila()
{
    QStringList enviados;
    Dataset f(&geral->trafego);
    f.open(QStringLiteral("select comandos from envrec order by codigo"));
    for (f.first(); !f.eof(); f.next())
        enviados << f.field(0).asString();
    if (!executatrafego(QStringLiteral("delete from envrec")))
        throw std::runtime_error("the queue was not emptied");
    return enviados;
}

// What a cancellation left of sale `numven` beside its record, so that a run cut short and
// finished again compares with one that was not: the audit lines (those holding `auditoria`,
// every one when empty), what reached the server's queue (the commands `enviados` sent from it
// first, then those waiting), in their order, and the marks of what was queued (one per
// command), with nomesvenda's names.
inline QStringList auditoriaefila(int numven,
                                  const QString &auditoria = {},
                                  const QList<std::pair<QString, QString>> &trocas = {},
                                  const QStringList &enviados = {})
{
    QStringList foto;
    Dataset a(&geral->conexao);
    a.open("select historico from auditoria" +
           (auditoria.isEmpty() ? QString()
                                : " where historico like " + quoted("%" + auditoria + "%")) +
           " order by codigo");
    for (a.first(); !a.eof(); a.next())
        foto << "auditoria " + nomesvenda(a.field(0).asString(), numven, trocas);
    for (const QString &c : enviados)
        foto << "fila " + nomesvenda(c, numven, trocas);
    Dataset f(&geral->trafego);
    f.open(QStringLiteral("select comandos from envrec order by codigo"));
    for (f.first(); !f.eof(); f.next())
        foto << "fila " + nomesvenda(f.field(0).asString(), numven, trocas);
    f.open(QStringLiteral("select chave from ENFILEIRADOS order by chave"));
    for (f.first(); !f.eof(); f.next())
        // each command's mark names its matter
        foto << "marca " + f.field(0).asString().replace(" " + N(numven) + " ", " VENDA ");
    return foto;
}

// The error log of the installation.
inline QString log()
{
    QFile f(caminho(QStringLiteral("c:\\duvela\\logerros.txt")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The demo store (Simples Nacional, production, series 1, last note 77) with its products, card
// administrator and payment methods; its certificate in c:\duvela\certificado\loja.pfx; the
// web-service list of SP; the logged-in user's settings rows; business date today.
struct Loja
{
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    CertificadosTeste certificados;

    explicit Loja(InstalacaoTeste::Opcoes opcoes = {})
        : inst(opcoes)
    {
        apoiofiscal::rodafixtura(QStringLiteral("nfce.sql"));
        certificados.gravapfx(inst.arquivo(QStringLiteral("certificado/loja.pfx")), {});
        inst.escreve(
            QStringLiteral("ACBrNFeServicos.ini"),
            "[NFCe SP Producao]\r\n"
            "URL-QRCode=https://www.nfce.fazenda.sp.gov.br/qrcode\r\n"
            "URL-ConsultaNFCe=https://www.nfce.fazenda.sp.gov.br/consulta\r\n"
            "[NFCe SP Homologacao]\r\n"
            "URL-QRCode=https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode\r\n"
            "URL-ConsultaNFCe=https://www.homologacao.nfce.fazenda.sp.gov.br/consulta\r\n");
        preparageral();
    }
    // The shared data module of the store's emission (also in a child process on the same
    // installation).
    static void preparageral()
    {
        geral->codigogeraldaloja = 1;
        geral->datahoje = QDate::currentDate();
        geral->usua = QStringLiteral("G");
        abrelojas();
        geral->clientparam2.open(QStringLiteral("select * from param2 where codigo=1"));
    }
    ~Loja() { definerespostamodal({}); }

    static void abrelojas()
    {
        geral->clientlojas.open(QStringLiteral("select * from lojas where codigo=1"));
    }
    // A change to the store's row, seen by the emission at once.
    static void loja(const QString &atribuicoes)
    {
        sql("update lojas set " + atribuicoes + " where codigo=1");
        abrelojas();
    }
    // A picture into the store's logo (a blob, through a bound value).
    static void logo(const QImage &imagem, const char *formato = "PNG")
    {
        QByteArray dados;
        QBuffer b(&dados);
        b.open(QIODevice::WriteOnly);
        imagem.save(&b, formato);
        if (!gravabancovalores(QStringLiteral("update lojas set foto=? where codigo=1"), {dados}))
            throw std::runtime_error(s("logo: " + ultimafalhagravacao()));
        abrelojas();
    }
    static void parametro(const QString &nome, bool ligado)
    {
        sql("update param2 set " + nome + "=" + (ligado ? "'TRUE'" : "'FALSE'") +
            " where codigo=1");
        geral->clientparam2.open();
    }
};

// One item of a recorded sale: the product and the columns of prodnota, as SQL literals, that
// differ from a plain unit of 10,00 in CSOSN 102.
struct Item
{
    QString produto = QStringLiteral("1");
    std::map<QString, QString> colunas;
};

// One payment line: the method and the amount.
struct Pagamento
{
    int forma = 1;
    QString valor;
    QString autorizacao = QStringLiteral("null");
};

// A recorded sale: fec_nota (with the columns given), fec_saidas, the items and the payments.
inline int venda(const std::vector<Item> &itens,
                 const std::vector<Pagamento> &pagamentos = {},
                 const std::map<QString, QString> &nota = {})
{
    static int proxima = 500;
    const int numero = ++proxima;
    Money total;
    int nitem = 0;
    for (const Item &i : itens) {
        std::map<QString, QString> c = {
            {"numero", N(numero)},
            {"nitem", N(++nitem)},
            {"codigoprincipal", i.produto},
            {"codigo_produto", quoted(i.produto)},
            {"descricao", quoted("PRODUTO " + i.produto)},
            {"quantidade", "1"},
            {"unidade", "'UN'"},
            {"preco_venda", "10"},
            {"preco_tabela", "10"},
            {"totalitem", "10"},
            {"situacao_tributaria", "'102'"},
            {"cfopdoproduto", "'5102'"},
            {"produtoouservico", "'P'"},
            {"idunico", quoted("I" + N(numero) + "-" + N(nitem))},
        };
        for (const auto &[k, v] : i.colunas)
            c[k] = v;
        insere(QStringLiteral("prodnota"), c);
        total += Money::fromText(c["totalitem"]);
    }
    std::map<QString, QString> f = {{"numero", N(numero)},
                                    {"data", "'2026-05-03'"},
                                    {"totalpagar", total.toSql()},
                                    {"nome", "'CONSUMIDOR'"},
                                    {"modelo", "'65'"}};
    for (const auto &[k, v] : nota)
        f[k] = v;
    insere(QStringLiteral("fec_nota"), f);
    insere(QStringLiteral("fec_saidas"), {{"numero", N(numero)}, {"totalpagar", f["totalpagar"]}});
    for (const Pagamento &p : pagamentos)
        insere(QStringLiteral("tipovend"),
               {{"numero", N(numero)},
                {"codtipo", N(p.forma)},
                {"valorpago", p.valor},
                {"nautorizacaotef", p.autorizacao},
                {"idunico", quoted("T" + N(numero) + "-" + N(++nitem))}});
    return numero;
}

// The items of venda's sale of products 1 and 2, one of each, their stock moved as the close
// of a till standing alone moves it.
inline void itensvendidos(int numero)
{
    for (const char *item : {"1,'1',1", "2,'2',2"})
        sql("insert into saidas(numero,nitem,codigo_produto,codigoprincipal,quantidade) values(" +
            N(numero) + "," + QLatin1String(item) + ",1)");
    sql("update fec_saidas set processouestoque='NAO' where numero=" + N(numero));
}

// The emission of a sale up to its signed note: configured, numbered and built.
struct Emissao
{
    EmissaoNFCe e;
    // `relogio`: the clock the note is dated by, the machine's when empty
    explicit Emissao(int numven, std::function<QDateTime()> relogio = {})
    {
        e.numven = numven;
        e.relogio = std::move(relogio);
        e.lerconfiguracao();
        e.abrenota();
        e.configura1();
        if (e.coderro == 0) e.geranfce1(e.nronota);
    }
    // Signs when the build went through; the signed document, or the unsigned one.
    QByteArray xml()
    {
        if (e.coderro == 0 && !e.ACBrNFe1.notas.empty() && !e.ACBrNFe1.notas[0].assinada)
            e.ACBrNFe1.assina();
        return e.ACBrNFe1.notas.empty() ? QByteArray() : e.ACBrNFe1.notas[0].xml;
    }
    QStringList faltas(const char *pacote = "PL_010_V1.30")
    {
        return nfe::validaxml(xml(), caminhosteste::esquemasfiscais() + "/" + pacote);
    }
};

// The text of the first element of that name (in item n, when n is given).
inline QString tag(const QByteArray &xml, const QString &nome, int item = 0)
{
    QString x = QString::fromUtf8(xml);
    if (item > 0) {
        const qsizetype i = x.indexOf(QStringLiteral("<det nItem=\"%1\">").arg(item));
        if (i < 0) return QStringLiteral("<no item>");
        x = x.mid(i, x.indexOf(QLatin1String("</det>"), i) - i);
    }
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(nome));
    const auto m = re.match(x);
    return m.hasMatch() ? m.captured(1) : QStringLiteral("<none>");
}

inline QString grupo(const QByteArray &xml, const QString &nome, int item = 0)
{
    QString x = QString::fromUtf8(xml);
    if (item > 0) {
        const qsizetype i = x.indexOf(QStringLiteral("<det nItem=\"%1\">").arg(item));
        x = x.mid(i, x.indexOf(QLatin1String("</det>"), i) - i);
    }
    const qsizetype i = x.indexOf("<" + nome + ">");
    if (i < 0) return {};
    return x.mid(i, x.indexOf("</" + nome + ">", i) + nome.size() + 3 - i);
}

} // namespace apoionfce
