// Measures the recording of a sale: a 50-item sale paid in two lines, from the call of
// gravasaidas to the end of its postings, and the whole close of the paid sale screen up to the
// till marked closed, against the bare INSERTs of the same rows run in one transaction on the
// same database. Each run records a new sale; the two are taken in
// turns so that both see the database grow alike.
//
//   desempenhogravacao [RUNS] [--escritaforcada]
//
// RUNS: sales of each kind (30 unless given). --escritaforcada: the database with forced
// writes on, as a store's is; off by default, as the tests' copies are.
#include "configuracao.h"
#include "core/flags.h"
#include "core/gravacao.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/paths.h"
#include "core/script.h"
#include "core/ugeral.h"
#include "gravacaovenda.h"
#include "schema/modelos.h"
#include "testsupport/caminhosteste.h"
#include "testsupport/instalacao.h"
#include "testsupport/medidas.h"
#include "testsupport/roteiro.h"
#include "ubalcora1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void falha(const QString &texto)
{
    std::printf("%s\n", qPrintable(texto));
    std::exit(1);
}

void grava(const QString &sql)
{
    if (!gravabanco(sql)) falha("not written: " + sql + ": " + ultimafalhagravacao());
}

// The demo store, its settings and cash, the columns the login adds, a card method.
void loja()
{
    QFile demo(caminhosteste::demosql());
    if (!demo.open(QIODevice::ReadOnly)) falha(QStringLiteral("demo.sql not found"));
    for (const QString &sql : dividescript(QString::fromUtf8(demo.readAll())))
        if (sql.compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) != 0) grava(sql);
    for (const char *lista :
         {"login-inicio", "login-colunas", "login-codigobarra", "login-formaspdv", "login-tabelas"})
        rodalista(QLatin1String(lista));
    grava("insert into formas(codigo,tipo,nome_ecf) values(2,'CARTAO DEBITO','Cartao')");
    grava("update produtos set aliquotaibpt=10, aliquotaibptestadual=5");
    geral->codigogeraldaloja = 1;
    geral->usua = QStringLiteral("G");
    geral->datahoje = QDate::currentDate();
    geral->clientparam.open("select * from param where codigo=1");
    geral->clientparam2.open("select * from param2 where codigo=1");
    geral->clientparam3.open("select * from param3 where codigo=1");
    geral->clientlojas.open("select * from lojas where codigo=1");
}

// The open sale's rows: 50 items of the six demo products, every tax column filled, paid half
// in cash and half by card.
void escrevevenda()
{
    grava(QStringLiteral("delete from pdv"));
    grava(QStringLiteral("delete from formaspdv"));
    grava(QStringLiteral(
        "execute block as declare variable i integer = 1; declare variable p integer; begin "
        "while (i <= 50) do begin p = mod(i, 6) + 1; "
        "insert into pdv(numero,nitem,codigoproduto,codorigem,codgrade,codigobarra,descricao,"
        "marca,baixacomposicaonavenda,precovenda,prvendaoriginal,prcusto,quantidade,unidade,"
        "unidade_convertida,totalitem,descontodoitem,ipi,ipi_item,base_calculo_ipi,"
        "icms_substituicao,base_calculo_substituicao,mvasubstituicao,base_calculo_item,icm_item,"
        "icms_saida,preducao,situacao_tributaria,situacao_tributariaipi,cfopdoproduto,"
        "tributacao_ecf,nserie,tamanho0,tamanho1,tamanho2,tamanho3,conversao_estoque,"
        "produto_servico,baixaestoque,situacao_tributariapis,base_calculo_pis,aliquotapis,"
        "valorpis,situacao_tributariacofins,base_calculo_cofins,aliquotacofins,valorcofins,"
        "ref_cst,ref_cclastrib,ref_bc,cbs_aliquota,cbs_valor,ibsestadual_aliquota,"
        "ibsestadual_valor,ibsmunicipal_valor,ibs_valor,ref_cstregular,ref_cclastribregular) "
        "values(500,:i,:p,:p,0,'789000001001' || :p,'PRODUTO DE TESTE ' || :i,'DEMONSTRACAO',"
        "'NAO',10,10,6,2,'UN','',20,0,0,0,0,0,0,0,20,3.6,18,100,'000','','5102','18,00%','',0,"
        "0,0,0,1,'P','SIM','01',20,1.65,0.33,'01',20,7.6,1.52,'000','000001',20,0.9,0.18,0.1,"
        "0.02,0,0.02,'000','000001'); i = i + 1; end end"));
    grava("insert into formaspdv(codigo,forma,nome,valor,confirmado,tef) "
          "values(1,1,'DINHEIRO',500,'SIM','NAO')");
    grava("insert into formaspdv(codigo,forma,nome,valor,confirmado,tef,bin,ultimosdigitoscartao) "
          "values(2,2,'CARTAO DEBITO',500,'SIM','SIM','516292','4321')");
    // The sale screen reads its totals from pdv after every item, which also sweeps away the
    // rows the last close deleted; a sale is never recorded on rows nobody has read.
    Dataset totais(&geral->conexao);
    totais.open(QStringLiteral("select sum(coalesce(totalitem,0)) from pdv where numero=500"));
}

// The open sale as the sale screen hands it to the recording.
TelaVenda vendaaberta()
{
    escrevevenda();
    TelaVenda t;
    t.tnumero = 500;
    t.tsubtotal = Money(1000);
    t.totalapagar = Money(1000);
    t.tvendedor = 1;
    t.tnomevendedor = QStringLiteral("VENDEDOR DEMONSTRACAO");
    t.serialdisco = QStringLiteral("0A1B2C3D");
    t.numerostransacaotef[2] = QStringLiteral("778899");
    return t;
}

// The same rows as the recording's block, written bare: one transaction, nothing around it.
qint64 bare(const TelaVenda &modelo)
{
    TelaVenda t = modelo;
    if (!reservanumerovenda(t.tnum)) falha(QStringLiteral("no sale number"));
    // only the rows: neither the clearing of an earlier attempt nor the till flag
    QStringList instrucoes = dividescript(blocovenda(t).join(u'\n'))
                                 .filter(QRegularExpression(QStringLiteral("^insert into ")));
    TConexao &c = geral->conexao;
    QElapsedTimer tempo;
    tempo.start();
    c.iniciaTransacao();
    for (const QString &sql : instrucoes)
        c.executa(sql);
    c.commit();
    return tempo.nsecsElapsed() / 1000;
}

qint64 gravacao(const TelaVenda &modelo)
{
    TelaVenda t = modelo;
    QElapsedTimer tempo;
    tempo.start();
    if (!gravasaidas(t)) falha(QStringLiteral("sale not recorded"));
    return tempo.nsecsElapsed() / 1000;
}

// The whole close of the paid sale screen, from its close ("FECHARTUDO") to the till marked
// closed by the emission form (flags.fechoupdv "SIM"): the recording and every step of the
// close before the emission. The screen is made and the open sale written before the clock
// starts; the idle screen after the emission is answered at once.
qint64 fechamento()
{
    Tfbalcora1 tela;
    tela.show();
    escrevevenda();
    tela.tnumero = 500;
    tela.tsubtotal = tela.totalapagar = Money(1000);
    tela.totalpago = Money(1000);
    tela.tvendedor = 1;
    tela.tnomevendedor = QStringLiteral("VENDEDOR DEMONSTRACAO");
    tela.numerostransacaotef[2] = QStringLiteral("778899");
    tela.acompanha = QStringLiteral("FECHARTUDO");
    QElapsedTimer tempo;
    qint64 ate = -1;
    definerespostamodal([&](QDialog &d) {
        if (d.inherits("Tfgeranfce")) {
            d.done(QDialog::Accepted);
            ate = tempo.nsecsElapsed() / 1000;
        }
        return 1;
    });
    tempo.start();
    tela.fechatela();
    definerespostamodal({});
    QString fechou;
    leflag(QStringLiteral("fechoupdv"), fechou);
    if (ate < 0 || fechou != QLatin1String("SIM")) falha(QStringLiteral("sale not closed"));
    return ate;
}

// The recording's steps one by one, as gravasaidas runs them: where its time goes. The block
// is built once more on its own first, to show what reading the open sale and building the
// block take (the recording does that inside the block's transaction).
struct Passos
{
    std::vector<qint64> numero, montagem, bloco, depois;
};

void passos(const TelaVenda &modelo, Passos &p)
{
    TelaVenda t = modelo;
    QElapsedTimer tempo;
    const auto marca = [&](std::vector<qint64> &v) {
        v.push_back(tempo.nsecsElapsed() / 1000);
        tempo.restart();
    };
    tempo.start();
    reservanumerovenda(t.tnum);
    marca(p.numero);
    TelaVenda copia = t;
    blocovenda(copia);
    marca(p.montagem);
    if (!gravablocovenda(t)) falha(QStringLiteral("block not written"));
    marca(p.bloco);
    atualizacoesposvenda(t);
    marca(p.depois);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int vezes = 30;
    bool forcada = false;
    for (const QString &a : app.arguments().mid(1)) {
        if (a == QLatin1String("--escritaforcada"))
            forcada = true;
        else if (a.toInt() > 0)
            vezes = a.toInt();
    }
    MensageiroConsole console;
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.trafego = true, .criaGeral = false});
    if (forcada)
        schema::defineescritaforcada(caminho(QStringLiteral("c:\\duvela\\duvel.fdb")), true);
    criageral();
    loja();
    const TelaVenda modelo = vendaaberta();
    // the first of each kind warms the caches and is not counted
    gravacao(modelo);
    bare(modelo);
    fechamento();
    std::vector<qint64> gravacoes, bares, fechamentos;
    Passos p;
    for (int i = 0; i < vezes; ++i) {
        vendaaberta();
        gravacoes.push_back(gravacao(modelo));
        bares.push_back(bare(modelo));
        passos(modelo, p);
        fechamentos.push_back(fechamento());
    }
    std::printf("%d sales of 50 items and 2 payment lines, forced writes %s\n", vezes,
                forcada ? "on" : "off");
    linhamedida("recording (gravasaidas, block and postings)", gravacoes);
    linhamedida("bare INSERTs of the same rows, one transaction", bares);
    std::printf("%-46s %7.2f\n", "ratio of the medians", mediana(gravacoes) / mediana(bares));
    linhamedida("the close, to flags.fechoupdv \"SIM\"", fechamentos);
    std::printf("%-46s %7.2f\n", "ratio to the bare INSERTs",
                mediana(fechamentos) / mediana(bares));
    std::printf("the recording step by step:\n");
    linhamedida("  the sale number", p.numero);
    linhamedida("  the block built (pdv and formaspdv read)", p.montagem);
    linhamedida("  the block written", p.bloco);
    linhamedida("  updates and postings after it", p.depois);
    return 0;
}
