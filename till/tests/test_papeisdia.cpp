// A day of awkward sales made through the till, their notes issued to the authority's stand-in
// on loopback and the SAT of the tests, and every paper the day prints held against the
// recorded rows and the signed documents, figure by figure.
#include "apoioemissao.h"
#include "apoiovenda.h"
#include "apoiovendaanterior.h"
#include "core/inifile.h"
#include "core/paths.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/upega.h"
#include "fiscal/nfce/ugeranfce.h"
#include "fiscal/sat/uconfsat.h"
#include "fiscal/sat/updvsat.h"
#include "fiscal/tax/meiospagamento.h"
#include "platform/nfe/sefaz.h"
#include "platform/printer/servicoimpressao.h"
#include "platform/sat/cfe.h"
#include "saledialogs/u_recpdv.h"
#include "saledialogs/upaf4.h"
#include "saledialogs/updv2.h"
#include "saledialogs/updv3.h"
#include "testsupport/diasdoteste.h"
#include "testsupport/papeis.h"
#include "testsupport/satteste.h"
#include "testsupport/sefazteste.h"

#include <QPrinter>
#include <QTextDocument>

using namespace apoiovenda;

namespace {

// Every paper the till sends to a printer of the system, in order: each page drawn into a PDF
// of its own, each text receipt as its text.
class Papeis : public ServicoImpressao
{
public:
    explicit Papeis(QString pasta)
        : m_pasta(std::move(pasta))
        , m_anterior(defineservicoimpressao(this))
    {}
    ~Papeis() override { defineservicoimpressao(m_anterior); }
    QStringList impressoras() const override { return {QStringLiteral("NFCE")}; }
    QString padrao() const override { return QStringLiteral("NFCE"); }
    void imprime(const QString &, const QTextDocument &d, const PapelRolo &) override
    {
        textos << d.toPlainText();
    }
    void imprimepaginas(const QString &, const std::function<void(QPrinter &)> &desenha) override
    {
        const QString pdf = m_pasta + "/papel" + QString::number(pdfs.size() + 1) + ".pdf";
        QPrinter p(QPrinter::HighResolution);
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
        pdfs << pdf;
        desenha(p);
    }
    QStringList pdfs;
    QStringList textos;

private:
    QString m_pasta;
    ServicoImpressao *m_anterior;
};

QByteArray lido(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The rows of a query, each its columns as text.
std::vector<QStringList> linhasde(const QString &sql)
{
    std::vector<QStringList> r;
    Dataset d(&geral->conexao);
    d.open(sql);
    for (d.first(); !d.eof(); d.next()) {
        QStringList l;
        for (int i = 0; i < d.fieldCount(); ++i)
            l << d.field(i).asString().trimmed();
        r.push_back(l);
    }
    return r;
}

QString um(const QString &sql)
{
    const auto r = linhasde(sql);
    return r.empty() ? QString() : r.front().value(0);
}

Money quantia(const QString &sql)
{
    Dataset d(&geral->conexao);
    d.open(sql);
    return d.isEmpty() ? Money() : d.field(0).asMoney();
}

// A figure of a signed document ("18.90") as the papers print it ("18,90").
QString impresso(const QString &decimal, int casas = 2)
{
    return Money::fromText(decimal).format(casas, true);
}

QString t(const QByteArray &xml, const char *nome)
{
    return nfe::textoxml(xml, nome).trimmed();
}

// The elements of that name, in order.
QList<QByteArray> todos(const QByteArray &xml, const QByteArray &nome)
{
    QList<QByteArray> r;
    for (qsizetype i = 0; (i = xml.indexOf("<" + nome + ">", i)) >= 0;) {
        const qsizetype f = xml.indexOf("</" + nome + ">", i);
        r << xml.mid(i, f - i + nome.size() + 3);
        i = f;
    }
    return r;
}

QList<QByteArray> itensnota(const QByteArray &xml)
{
    QList<QByteArray> r;
    for (qsizetype i = 0; (i = xml.indexOf("<det nItem=", i)) >= 0;) {
        const qsizetype f = xml.indexOf("</det>", i);
        r << xml.mid(i, f - i);
        i = f;
    }
    return r;
}

// The store of the day: the payment tests' methods and buyer 10, cash as the fiscal code 01,
// the instalment plan printing its acknowledgement, the sellers' right to cancel a sale, the
// change kept as credit (7), a voucher
// method (8, a gift voucher to the authority), a debit card without TEF (9); the subtotal's
// discount (D) and surcharge (A) keys; approximate-tax rates on every product; the NFC-e
// printer a printer of the system, the receipts of 42 columns to a file.
const char *lojadodia =
    "update param2 set param93='TRUE', param120='TRUE', PARAM75='TRUE', PARAM75_1='TRUE', "
    "impressoranfce='NFCE', impressaoxmlnfcesat='FALSE';\n"
    "update param set param5='TRUE', portaorcamento='LPT2', caminhoredeorcamento=null, "
    "modeloimpressoranfce='EPSON';\n"
    "update formas set formanfe='01' where codigo=1;\n"
    "update formas set recibo='SIM' where codigo=2;\n"
    "insert into formas(codigo,tipo,acrescimo,nparcelas,primeira_parcela,intervalo,nome_ecf,"
    "lancacreditodotroco,formanfe) values(7,'TROCO EM CREDITO',0,0,0,0,'Credito','SIM','05');\n"
    "insert into formas(codigo,tipo,acrescimo,nparcelas,primeira_parcela,intervalo,nome_ecf,"
    "contravale,formanfe) values(8,'VALE TROCA',0,0,0,0,'Vale','SIM','12');\n"
    "insert into formas(codigo,tipo,acrescimo,nparcelas,primeira_parcela,intervalo,nome_ecf,"
    "formanfe) values(9,'CARTAO DEBITO',0,0,0,0,'Cartao','04');\n"
    "update clientes set cpf='529.982.247-25' where codigo=10;\n"
    "update vendedor set permitecancelamento='SIM';\n"
    "update produtos set aliquotaibpt=10.5, aliquotaibptestadual=18";

// The widths an NFC-e receipt is printed on: the receipt printer's commands on 48 and 40
// columns, the rolls of 80 and 58 mm and A4, as the user's settings choose them.
struct Largura
{
    const char *nome;
    const char *param2;
    bool pagina;
};
const Largura larguras[] = {
    {"commands, 48 columns",
     "impressaoxmlnfcesat='TRUE', impressoranfce='LPT1', escpos40colunas='FALSE'", false},
    {"commands, 40 columns",
     "impressaoxmlnfcesat='TRUE', impressoranfce='LPT1', escpos40colunas='TRUE'", false},
    {"the 80 mm roll",
     "impressaoxmlnfcesat='FALSE', impressoranfce='NFCE', bobinaestreita58mm='FALSE', "
     "PARAM80_2='FALSE'",
     true},
    {"the 58 mm roll",
     "impressaoxmlnfcesat='FALSE', impressoranfce='NFCE', bobinaestreita58mm='TRUE', "
     "PARAM80_2='FALSE'",
     true},
    {"A4",
     "impressaoxmlnfcesat='FALSE', impressoranfce='NFCE', bobinaestreita58mm='FALSE', "
     "PARAM80_2='TRUE', PARAM71='TRUE'",
     true},
};

void ajusta2(const QString &atribuicoes)
{
    ASSERT_TRUE(gravabanco("update param2 set " + atribuicoes)) << s(ultimafalhagravacao());
    geral->clientparam2.open();
}

// The day's till: the store issuing against the authority's stand-in, every paper kept, the
// forms of a sale answered as the operator answers them (the buyer as `comprador` says).
class Dia : private DiaFixo, public Loja
{
public:
    Dia()
        : Loja(apoio::fixture("pagamento.sql") + ";\n" + QString::fromLatin1(lojadodia))
        , papeis(caixa.inst.pasta())
    {
        caixa.inst.escreve("portas.ini", "[PORTAS]\r\nLPT1=c:\\duvela\\nfce.prn\r\n"
                                         "LPT2=c:\\duvela\\recibo.txt\r\n");
        internet.responde(QStringLiteral("GET"), QStringLiteral("/"), 200, "ok", "text/plain");
        geral->semtrafego = true;
        preparaemissao(caixa.inst, sefaz, internet);
        caixa.vendedor(2);
        caixa.respostas["Tfgeranfce"] = [this](QDialog &d) {
            auto &f = static_cast<Tfgeranfce &>(d);
            if (f.fazercancelamento) caixa.roteiro.responde(true);
            f.show();
            if (f.somenteimpressao)
                QTest::keyClick(&f, Qt::Key_2);
            else
                f.bgerarClick();
            f.bsairClick();
            return 1;
        };
        caixa.respostas["TfJustificativa"] = [](QDialog &) { return int(QDialog::Accepted); };
        caixa.respostas["Tfpdv2"] = [this](QDialog &d) {
            if (!f10) return 1;
            auto &f = static_cast<Tfpdv2 &>(d);
            f.show();
            QTest::keyClick(f.tcodigo, Qt::Key_F10);
            return 1;
        };
        caixa.respostas["Tfpega"] = [](QDialog &d) {
            static_cast<Tfpega &>(d).resultado = QStringLiteral("3");
            return 1;
        };
        caixa.respostas["Tfpdv3"] = [](QDialog &d) {
            auto &f = static_cast<Tfpdv3 &>(d);
            if (f.tipoacredes == QLatin1String("DESCONTO"))
                f.venda.tdesconto = Money(1);
            else
                f.venda.tacrescimo = m("0,50");
            return 1;
        };
        caixa.respostas["Tfpaf4"] = [this](QDialog &d) {
            auto &f = static_cast<Tfpaf4 &>(d);
            f.comprador = comprador;
            f.devolveu = true;
            return 1;
        };
        caixa.respostas["Tfrecpdv"] = [](QDialog &d) {
            auto &plano = static_cast<Tfrecpdv &>(d);
            plano.show();
            plano.bconfirmaClick();
            return 1;
        };
        caixa.respostas["Tfpdvsat"] = [](QDialog &d) {
            auto &f = static_cast<Tfpdvsat &>(d);
            f.show();
            f.bgerarClick();
            f.bimprimeClick();
            return 1;
        };
    }

    // A sale through the screen: its items (a code, or "*quantity" before the next code, or a
    // key), then F5 and its payments (method, amount, ...); its number.
    int vende(const QStringList &entradas, const QStringList &pagamentos)
    {
        auto tela = abretela();
        for (const QString &e : entradas) {
            if (e.startsWith(u'*')) {
                tecla(tela->tcodigo, '*');
                digita(*tela, e.mid(1));
            } else if (e == QLatin1String("F7")) {
                tecla(tela->tcodigo, Qt::Key_F7);
            } else if (e == QLatin1String("F3")) {
                tecla(tela->tcodigo, Qt::Key_F3);
            } else if (e == QLatin1String("D")) {
                tecla(tela->tcodigo, Qt::Key_D);
            } else if (e == QLatin1String("A")) {
                tecla(tela->tcodigo, Qt::Key_A);
            } else {
                passa(*tela, e);
            }
        }
        tecla(tela->tcodigo, Qt::Key_F5);
        for (const QString &p : pagamentos)
            paga(*tela, p);
        EXPECT_TRUE(fechou(*tela, "FECHARTUDO")) << s(caixa.textos().join('|'));
        return tela->tnum;
    }

    // Ctrl P on sale `numero` and option `opcao` of its window.
    void opcao(int numero, Qt::Key opcao)
    {
        auto tela = abretela();
        escolhe(caixa, opcao);
        escolhevenda(*tela, numero);
    }

    // The NFC-e of sale `numero` printed again at Ctrl P on that width: the lines printed.
    QStringList reimprime(int numero, const Largura &l)
    {
        ajusta2(QString::fromLatin1(l.param2));
        QFile::remove(caixa.inst.arquivo(QStringLiteral("nfce.prn")));
        const qsizetype antes = papeis.pdfs.size();
        opcao(numero, Qt::Key_2);
        QStringList r;
        if (l.pagina) {
            EXPECT_EQ(papeis.pdfs.size(), antes + 1) << l.nome;
            if (papeis.pdfs.size() > antes) r = textopdf(papeis.pdfs.last()).split(u'\n');
        } else {
            r = QString::fromLatin1(lido(caixa.inst.arquivo(QStringLiteral("nfce.prn"))))
                    .split(u'\n');
        }
        ajusta2(QStringLiteral("impressaoxmlnfcesat='FALSE', impressoranfce='NFCE', "
                               "bobinaestreita58mm='FALSE', PARAM80_2='FALSE', PARAM71='FALSE'"));
        return r;
    }

    // The lines of the last receipt of 42 columns.
    QStringList recibo() const
    {
        return QString::fromLatin1(lido(caixa.inst.arquivo(QStringLiteral("recibo.txt"))))
            .split(QStringLiteral("\r\n"));
    }

    SefazTeste sefaz;
    ServidorHttp internet;
    InicioTeste inicio;
    Papeis papeis;
    Tfpaf4::Comprador comprador;
    bool f10 = false;
};

// The signed note of sale `numero`, as stored.
QByteArray nota(int numero)
{
    return lido(caminho(um("select caminhonfe from fec_nota where numero=" + N(numero))));
}

// The NFC-e receipt of sale `numero`, printed (`l`), against its signed note and its rows,
// figure by figure: the items, the totals, the payments and the change, the buyer, the number,
// the key, the protocol, the approximate taxes.
void conferenfce(const QStringList &l, int numero)
{
    const QByteArray xml = nota(numero);
    const QString n = N(numero);
    // the text printed, without the raster of the QR code
    QStringList legiveis = l;
    legiveis.removeIf([](const QString &x) { return x.contains(QChar(0)); });
    const QString texto = legiveis.join(u'\n');
    SCOPED_TRACE(s(texto));
    // the items: each note item is the recorded item of its number
    const auto saidas = linhasde("select nitem,quantidade,preco_venda,totalitem,codigo_produto "
                                 "from saidas where numero=" +
                                 n + " order by nitem");
    const QList<QByteArray> itens = itensnota(xml);
    ASSERT_EQ(itens.size(), qsizetype(saidas.size()));
    for (qsizetype i = 0; i < itens.size(); ++i) {
        const QByteArray prod = nfe::elementoxml(itens[i], "prod");
        const QStringList &r = saidas[size_t(i)];
        EXPECT_EQ(t(prod, "cProd"), r[4]);
        EXPECT_EQ(Money::fromText(t(prod, "qCom")), valorimpresso(r[1]));
        EXPECT_EQ(Money::fromText(t(prod, "vUnCom")), valorimpresso(r[2]));
        EXPECT_EQ(Money::fromText(t(prod, "vProd")), valorimpresso(r[3]));
        const QString rotulo = Money::fromText(t(prod, "qCom")).format(3, false) + " " +
                               t(prod, "uCom") + " x " + impresso(t(prod, "vUnCom"));
        EXPECT_EQ(figuraapos(l, rotulo, true), impresso(t(prod, "vProd"))) << s(rotulo);
    }
    // the totals: the note's, the sale's
    const QByteArray tot = nfe::elementoxml(xml, "ICMSTot");
    const auto fec = linhasde("select subtotal,desconto,acrescimo,totalpagar from fec_saidas "
                              "where numero=" +
                              n)
                         .front();
    EXPECT_EQ(figuraapos(l, QStringLiteral("Qtde. total de itens")), N(itens.size()));
    EXPECT_EQ(figuraapos(l, QStringLiteral("Valor total R$")), impresso(t(tot, "vProd")));
    EXPECT_EQ(Money::fromText(t(tot, "vProd")), valorimpresso(fec[0]));
    const bool desconto = Money::fromText(t(tot, "vDesc")) > Money();
    EXPECT_EQ(figuraapos(l, QStringLiteral("Desconto R$")),
              desconto ? impresso(t(tot, "vDesc")) : QString());
    EXPECT_EQ(Money::fromText(t(tot, "vDesc")), valorimpresso(fec[1]));
    const bool acrescimo = Money::fromText(t(tot, "vOutro")) > Money();
    EXPECT_EQ(figuraapos(l, QStringLiteral("Acréscimo R$")),
              acrescimo ? impresso(t(tot, "vOutro")) : QString());
    EXPECT_EQ(Money::fromText(t(tot, "vOutro")), valorimpresso(fec[2]));
    EXPECT_EQ(figuraapos(l, QStringLiteral("Valor a Pagar R$")), impresso(t(tot, "vNF")));
    EXPECT_EQ(Money::fromText(t(tot, "vNF")), valorimpresso(fec[3]));
    // the payments, each the recorded line of its method; the change what they exceed it by
    const auto pagos = linhasde("select tipovend.valorpago,formas.formanfe from tipovend left "
                                "join formas on formas.codigo=tipovend.codtipo where numero=" +
                                n);
    const QList<QByteArray> detpag = todos(nfe::elementoxml(xml, "pag"), "detPag");
    ASSERT_EQ(detpag.size(), qsizetype(pagos.size()));
    Money pago;
    for (const QStringList &p : pagos) {
        // a method without a fiscal code goes as cash
        const QString codigo =
            p[1].left(2).trimmed().isEmpty() ? QStringLiteral("01") : p[1].left(2).trimmed();
        const auto dp = std::find_if(detpag.begin(), detpag.end(),
                                     [&](const QByteArray &d) { return t(d, "tPag") == codigo; });
        ASSERT_NE(dp, detpag.end()) << s(p[1]);
        EXPECT_EQ(Money::fromText(t(*dp, "vPag")), valorimpresso(p[0]));
        EXPECT_EQ(figuraapos(l, nomemeiopagamento(t(*dp, "tPag"))), impresso(t(*dp, "vPag")));
        pago += valorimpresso(p[0]);
    }
    const QString troco = t(nfe::elementoxml(xml, "pag"), "vTroco");
    EXPECT_EQ(Money::fromText(troco), pago - valorimpresso(fec[3]));
    EXPECT_EQ(figuraapos(l, QStringLiteral("Troco R$")),
              troco.isEmpty() ? QString() : impresso(troco));
    // the buyer, the number, the key, the protocol
    const QByteArray dest = nfe::elementoxml(xml, "dest");
    // the document typed for the sale, else its registered buyer's
    const QString documento = sonumeros(
        um("select coalesce(nullif(fec_nota.cnpj_cpf,''),clientes.cpf) from fec_nota left join "
           "clientes on clientes.codigo=fec_nota.cliente where fec_nota.numero=" +
           n));
    EXPECT_EQ(t(dest, "CPF"), documento);
    EXPECT_TRUE(texto.contains(dest.isEmpty() ? QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO")
                                              : "CONSUMIDOR CPF: " + documento));
    const QByteArray ide = nfe::elementoxml(xml, "ide");
    EXPECT_EQ(t(ide, "nNF"), um("select nronotafe from fec_nota where numero=" + n));
    EXPECT_TRUE(texto.contains("NFC-e nº " + t(ide, "nNF").rightJustified(9, u'0') + " Série " +
                               t(ide, "serie").rightJustified(3, u'0')));
    const QString chave = um("select idnotafe from fec_nota where numero=" + n);
    EXPECT_EQ(t(xml, "chNFe"), chave);
    QString agrupada;
    for (int k = 0; k < chave.size(); k += 4)
        agrupada += chave.mid(k, 4) + u' ';
    EXPECT_TRUE(texto.simplified().contains(agrupada.trimmed()));
    const QString protocolo = t(nfe::elementoxml(xml, "infProt"), "nProt");
    EXPECT_EQ(protocolo, um("select nprotocolo from fec_nota where numero=" + n));
    EXPECT_TRUE(texto.simplified().contains("Protocolo de autorização: " + protocolo));
    EXPECT_FALSE(texto.contains(QStringLiteral("Pendente de autorização")));
    EXPECT_EQ(texto.contains(QStringLiteral("EMITIDA EM CONTINGÊNCIA")), t(ide, "tpEmis") == "9");
    // the approximate taxes: the levels the sentence states add up to the note's vTotTrib
    static const QRegularExpression frase(
        QStringLiteral("Trib aprox R\\$ ([\\d.,]+) Federal e R\\$ ([\\d.,]+) Estadual"));
    const auto m = frase.match(texto.simplified());
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(valorimpresso(m.captured(1)) + valorimpresso(m.captured(2)),
              Money::fromText(t(tot, "vTotTrib")));
}

// The SAT extract of sale `numero`, printed (`l`), against its CF-e and its rows, figure by
// figure: the items, the gross total, the subtotal's discount, the total, the payments by name
// and the change.
void conferesat(const QStringList &l, int numero)
{
    const QString n = N(numero);
    SCOPED_TRACE(s(l.join(u'\n')));
    const sat::DocumentoCFe cfe = sat::DocumentoCFe::learquivo(
        caminho(um("select caminhonfe from fec_nota where numero=" + n)));
    const auto saidas = linhasde("select nitem,quantidade,preco_venda,totalitem,codigo_produto "
                                 "from saidas where numero=" +
                                 n + " order by nitem");
    ASSERT_EQ(cfe.itens.size(), saidas.size());
    Money bruto;
    for (size_t i = 0; i < saidas.size(); ++i) {
        const sat::ItemCFe &item = cfe.itens[i];
        const QStringList &r = saidas[i];
        EXPECT_EQ(item.cProd, r[4]);
        EXPECT_EQ(Money::fromText(item.qCom), valorimpresso(r[1]));
        EXPECT_EQ(Money::fromText(item.vUnCom), valorimpresso(r[2]));
        EXPECT_EQ(Money::fromText(item.vProd), valorimpresso(r[3]));
        // the quantity with its own decimals (0,355, at least three), the price with its cents
        QString quantidade = Money::fromText(item.qCom).format(4, true);
        while (quantidade.endsWith(u'0') && quantidade.size() - quantidade.indexOf(u',') > 4)
            quantidade.chop(1);
        const QString rotulo = quantidade + " " + item.uCom + " X " + impresso(item.vUnCom);
        EXPECT_EQ(figuraapos(l, rotulo, true), impresso(item.vProd)) << s(rotulo);
        bruto += Money::fromText(item.vProd);
    }
    const auto fec = linhasde("select subtotal,desconto,acrescimo,totalpagar from fec_saidas "
                              "where numero=" +
                              n)
                         .front();
    EXPECT_EQ(figuraapos(l, QStringLiteral("Total bruto de itens")), bruto.format(2, true));
    EXPECT_EQ(bruto, valorimpresso(fec[0]));
    EXPECT_EQ(figuraapos(l, QStringLiteral("Desconto sobre subtotal")),
              "-" + impresso(cfe.vDescSubtot));
    EXPECT_EQ(Money::fromText(cfe.vDescSubtot), valorimpresso(fec[1]) - valorimpresso(fec[2]));
    EXPECT_EQ(figuraapos(l, QStringLiteral("TOTAL R$")), impresso(cfe.vCFe));
    EXPECT_EQ(Money::fromText(cfe.vCFe), valorimpresso(fec[3]));
    const auto pagos = linhasde("select valorpago from tipovend where numero=" + n);
    ASSERT_EQ(cfe.pagamentos.size(), pagos.size());
    Money pago;
    for (size_t i = 0; i < pagos.size(); ++i) {
        const sat::PagamentoCFe &p = cfe.pagamentos[i];
        EXPECT_EQ(Money::fromText(p.vMP), valorimpresso(pagos[i][0]));
        EXPECT_EQ(figuraapos(l, nomemeiopagamento(p.cMP)), impresso(p.vMP));
        pago += Money::fromText(p.vMP);
    }
    EXPECT_EQ(Money::fromText(cfe.vTroco), pago - valorimpresso(fec[3]));
    EXPECT_EQ(figuraapos(l, QStringLiteral("Troco R$")), impresso(cfe.vTroco));
}

} // namespace

// A day at the till: a sale with a weighed item, an item cancelled, a discount and a surcharge
// on its subtotal (A); three methods with change, one of them a voucher, for a buyer who gave
// his CPF (B); change kept as the buyer's credit (C); a voucher method paying beyond the sale,
// its rest issued as a credit voucher (D); a note issued in contingency and authorised later
// (E); a sale cancelled at Ctrl P (F); instalments on account with their acknowledgement (H);
// then, on the SAT edition, a weighed item with a discount and a surcharge paid by two methods
// with change (G). Every paper the day prints is held against the recorded rows and the signed
// documents: the NFC-e receipts on every width, printed again at Ctrl P, the receipts of 42
// columns of the idle screen and of Ctrl P, the voucher and its copy, the acknowledgement, the
// cancellation's receipt and the SAT extract.
TEST(PapeisDia, EveryPaperOfADayOfAwkwardSalesSaysWhatWasRecordedFigureByFigure)
{
    Dia dia;
    if (HasFatalFailure()) return;

    // A, and its receipt on every width
    const int a = dia.vende({"1", "*0,355", "5", "4", "F7", "D", "A"}, {"1", "30"});
    EXPECT_EQ(linhas("select * from saidas where numero=" + N(a)), 2);
    EXPECT_EQ(um("select quantidade from saidas where numero=" + N(a) + " and nitem=2"), "0,355");
    for (const Largura &l : larguras) {
        SCOPED_TRACE(l.nome);
        conferenfce(dia.reimprime(a, l), a);
    }

    // B, on every width too
    dia.comprador = {};
    dia.comprador.cpfgeral = QStringLiteral("529.982.247-25");
    const int b = dia.vende({"F3", "2", "6"}, {"9", "15", "8", "10", "1", "20"});
    for (const Largura &l : larguras) {
        SCOPED_TRACE(l.nome);
        conferenfce(dia.reimprime(b, l), b);
    }

    // C: the change kept as the buyer's credit, told so on the receipt the idle screen prints
    // again (F10); the note's change is what the payments exceed the sale by
    dia.comprador = {};
    dia.comprador.codigocliente = QStringLiteral("10");
    dia.comprador.nomecliente = QStringLiteral("CLIENTE A PRAZO");
    dia.f10 = true;
    const int c = dia.vende({"F3", "1"}, {"7", "25"});
    dia.f10 = false;
    {
        const QStringList r = dia.recibo();
        const Money credito = quantia("select valor from saldocli where historico like '%TROCO%'");
        EXPECT_EQ(credito, m("6,10"));
        EXPECT_EQ(figuraapos(r, QStringLiteral("Credito do cliente(=):")), credito.format(2, true));
        EXPECT_EQ(figuraapos(r, QStringLiteral("Troco(=):")), QString());
        EXPECT_EQ(figuraapos(r, QStringLiteral("TROCO EM CREDITO:")), QStringLiteral("25,00"));
        EXPECT_EQ(quantia("select troco from fec_saidas where numero=" + N(c)), Money());
        conferenfce(dia.reimprime(c, larguras[0]), c);
    }

    // D: the voucher printed as the sale was recorded, naming it; Ctrl P's receipt names the
    // voucher, and its copy says it is one
    const qsizetype textos = dia.papeis.textos.size();
    const int d = dia.vende({"4", "3"}, {"8", "20"});
    const Money vale = quantia("select contravale from fec_saidas where numero=" + N(d));
    EXPECT_EQ(vale, m("20") - quantia("select totalpagar from fec_saidas where numero=" + N(d)));
    const auto conferevale = [&](const QString &papel, const QString &venda) {
        const QStringList v = papel.split(u'\n');
        EXPECT_EQ(v.value(6), venda) << s(papel);
        EXPECT_EQ(v.value(7), "Vale crédito de " + vale.format(2, true)) << s(papel);
    };
    ASSERT_EQ(dia.papeis.textos.size(), textos + 1);
    conferevale(dia.papeis.textos.last(), "Venda nº " + N(d));
    conferenfce(dia.reimprime(d, larguras[0]), d);
    dia.opcao(d, Qt::Key_3);
    {
        const QStringList r = dia.recibo();
        EXPECT_EQ(figuraapos(r, QStringLiteral("Contra-vale(=):")), vale.format(2, true));
        EXPECT_EQ(figuraapos(r, QStringLiteral("Troco(=):")), QString());
        EXPECT_EQ(figuraapos(r, QStringLiteral("SUB-TOTAL:")),
                  quantia("select subtotal from fec_saidas where numero=" + N(d)).format(2, true));
    }
    ASSERT_EQ(dia.papeis.textos.size(), textos + 2);
    conferevale(dia.papeis.textos.last(), "Venda nº " + N(d) + " - 2ª via");

    // E: issued in contingency when the authority's answer never came, authorised later; its
    // receipt printed again carries the protocol
    ajusta2(QStringLiteral("param174='TRUE'"));
    dia.sefaz.proxima(QStringLiteral("autorizacao"), {SefazTeste::Tipo::Derruba, 0, {}, 1});
    const int e = dia.vende({"2"}, {"1", "27,50"});
    EXPECT_EQ(um("select tipoemissao from fec_nota where numero=" + N(e)), "CONTIGENCIA");
    {
        Tfgeranfce f;
        f.numven = e;
        f.enviacontigencia = true;
        f.show();
        f.bgerarClick();
        f.bsairClick();
    }
    ASSERT_EQ(um("select situacaonfe from fec_nota where numero=" + N(e)), "NFe Aceita");
    conferenfce(dia.reimprime(e, larguras[0]), e);
    ajusta2(QStringLiteral("param174='FALSE'"));

    // F: cancelled at Ctrl P, its note at the authority; the note printed again is the
    // cancellation's receipt, of the note's key and protocol and the event's
    const int f = dia.vende({"3"}, {"1", "10"});
    dia.opcao(f, Qt::Key_5);
    ASSERT_EQ(um("select situacaonfe from fec_nota where numero=" + N(f)), "NFe Cancelada")
        << s(dia.caixa.textos().join('|'));
    EXPECT_EQ(um("select status from fec_saidas where numero=" + N(f)), "EC");
    {
        const qsizetype antes = dia.papeis.pdfs.size();
        Tfgeranfce form;
        form.numven = f;
        form.somenteimpressao = true;
        form.show();
        QTest::keyClick(&form, Qt::Key_2);
        form.bsairClick();
        ASSERT_EQ(dia.papeis.pdfs.size(), antes + 1);
        const QString texto = textopdf(dia.papeis.pdfs.last()).simplified();
        const QByteArray evento =
            lido(caminho(um("select caminhonfecancelamento from fec_nota where numero=" + N(f))));
        const QString chave = um("select idnotafe from fec_nota where numero=" + N(f));
        EXPECT_EQ(t(evento, "chNFe"), chave);
        QString agrupada;
        for (int k = 0; k < chave.size(); k += 4)
            agrupada += chave.mid(k, 4) + u' ';
        EXPECT_TRUE(texto.contains(QStringLiteral("CANCELAMENTO DE NFC-e"))) << s(texto);
        EXPECT_TRUE(texto.contains(agrupada.trimmed())) << s(texto);
        EXPECT_TRUE(texto.contains("Protocolo de autorização: " +
                                   t(nfe::elementoxml(nota(f), "infProt"), "nProt")))
            << s(texto);
        EXPECT_TRUE(texto.contains("Protocolo do evento: " +
                                   t(nfe::elementoxml(evento, "retEvento"), "nProt")))
            << s(texto);
    }

    // H: on account, the acknowledgement of the debt printed with the plan as recorded
    dia.comprador = {};
    dia.comprador.codigocliente = QStringLiteral("10");
    dia.comprador.nomecliente = QStringLiteral("CLIENTE A PRAZO");
    const qsizetype antesh = dia.papeis.textos.size();
    const int h = dia.vende({"F3", "6"}, {"2", "12,90"});
    ASSERT_EQ(dia.papeis.textos.size(), antesh + 2);
    {
        const QStringList reconhece = dia.papeis.textos[antesh].split(u'\n');
        const auto titulos = linhasde("select dt_vencimento,valor_a_receber from receber where "
                                      "nro_venda=" +
                                      N(h));
        ASSERT_EQ(titulos.size(), 1u);
        EXPECT_EQ(figuraapos(reconhece, QStringLiteral("Valor Financiado:")),
                  valorimpresso(titulos[0][1]).format(2, true));
        EXPECT_EQ(figuraapos(reconhece, QStringLiteral("1     ") + titulos[0][0]),
                  valorimpresso(titulos[0][1]).format(2, true));
        EXPECT_TRUE(dia.papeis.textos[antesh].contains(QStringLiteral("Reconheço que pagarei")));
        conferenfce(dia.reimprime(h, larguras[0]), h);
    }

    // G: the SAT edition, its extract
    preparasatteste(dia.caixa.inst.pasta());
    {
        IniFile ini(QStringLiteral("c:\\duvela\\confsat.ini"));
        ini.writeString(QStringLiteral("PosPrinter"), QStringLiteral("Porta"),
                        dia.caixa.inst.arquivo(QStringLiteral("extrato.prn")));
    }
    FalsoSAT sat;
    dia.inicio.duvelsat = true;
    const int g = dia.vende({"1", "*0,355", "5", "D", "A"}, {"9", "10", "1", "20"});
    dia.inicio.duvelsat = false;
    ASSERT_EQ(um("select situacaonfe from fec_nota where numero=" + N(g)), "NFe Aceita");
    conferesat(QString::fromLatin1(lido(dia.caixa.inst.arquivo(QStringLiteral("extrato.prn"))))
                   .split(QStringLiteral("\r\n")),
               g);
    delete fconfsat;
}
