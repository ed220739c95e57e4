// The exchange voucher, printed on a printer that writes a PDF file: its lines and totals as
// text, and its barcode read back from the page by a barcode reader program.
#include "apoioestoque.h"

#include "core/dispositivos.h"
#include "stock/uctroca.h"

#include <QDir>
#include <QProcess>

using namespace apoioestoque;

namespace {

QString roda(const QString &programa, const QStringList &argumentos)
{
    QProcess p;
    p.start(programa, argumentos);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Three units of one product, one of another and 0,355 kg weighed of a third: each quantity as
// recorded, their sum, the count of lines.
TEST(CupomTroca, ItsItemLinesAWeighedOneAsRecordedTheirTotalsAndTheSaleNumberInCode39)
{
    InstalacaoTeste inst;
    preparaloja(inst);
    ASSERT_TRUE(gravabanco(QStringLiteral(
        "insert into saidas(numero,nitem,codigo_produto,codigoprincipal,descricao,unidade,marca,"
        "usuario,quantidade,preco_venda,preco_tabela,totalitem,cliente,vendedor,codloja) "
        "values(100,3,'3','3','PRODUTO C','KG','MARCA','G',0.355,20,20,7.1,7,1,1)")));
    inst.escreve(QStringLiteral("portas.ini"),
                 QStringLiteral("[PDF]\r\nCupom=c:\\duvela\\cupom.pdf\r\n"));
    selecionaimpressora(QStringLiteral("Cupom"));
    ASSERT_EQ(impressoraatual(), QStringLiteral("Cupom"));
    geral->clientfecsaidas.open(
        "SELECT fec_saidas.numero,fec_saidas.cliente,fec_saidas.nome,fec_saidas.CNPJ_CPF,"
        "fec_saidas.vendedor,vendedor.nome as nomevendedor from fec_saidas left join vendedor on "
        "vendedor.codigo=fec_saidas.vendedor where fec_saidas.numero=100");
    geral->cliensaidas.open(
        "SELECT CODIGO_PRODUTO,descricao,marca,quantidade,unidade from saidas where numero=100");
    {
        Tfctroca layout;
        ASSERT_NO_THROW(layout.imprimeRLReport1());
        EXPECT_EQ(layout.RLReport1.resultado(QStringLiteral("itens")), 3);
        // the notice above the bars, not under them; no text under another
        const relatorio::Pagina pagina = layout.RLReport1.pagina().at(0);
        EXPECT_EQ(pagina.sobreposicoes(), QStringList());
    }
    const QString pdf = inst.arquivo(QStringLiteral("cupom.pdf"));
    ASSERT_TRUE(QFileInfo::exists(pdf));
    const QString texto =
        roda(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    for (const char *t : {"CUPOM DE TROCA", "Nr: 100", "Vend: 1 VENDEDOR UM", "PRODUTO A",
                          "PRODUTO B", "PRODUTO C", "Para efetuar trocas de mercadorias"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t << "\n" << texto.toStdString();
    for (const char *linha :
         {"PRODUTO A\\s+MARCA\\s+3,00\\s+UN", "PRODUTO B\\s+MARCA\\s+1,00\\s+UN",
          "PRODUTO C\\s+MARCA\\s+0,355\\s+KG", "4,355\\s+PECA\\(S\\)\\s+3\\s+ITEM\\(S\\)"})
        EXPECT_TRUE(texto.contains(QRegularExpression(QString::fromLatin1(linha))))
            << linha << "\n"
            << texto.toStdString();
    const QString imagem = inst.arquivo(QStringLiteral("cupom"));
    roda(QStringLiteral("pdftoppm"),
         {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-png"),
          QStringLiteral("-singlefile"), pdf, imagem});
    const QString lido = roda(QStringLiteral("zbarimg"),
                              {QStringLiteral("--raw"), QStringLiteral("-q"), imagem + ".png"});
    EXPECT_EQ(lido.trimmed(), QStringLiteral("100"));
}
