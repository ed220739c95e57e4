// The cash closing held against the drawer as it stands: the sales made through the sale screen
// and recorded, the movements typed on the cash window, the exchange, each closed as the till
// closes them; then the closing's text, its page and the blind count, for the drawer counted
// exactly.
#include "apoiovenda.h"
#include "core/flags.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/widgets/evdateedit.h"
#include "fiscal/nfce/ugeranfce.h"
#include "platform/relatorio/previa.h"
#include "schema/modelos.h"
#include "stock/troca.h"
#include "testsupport/consultas.h"
#include "tillfunctions/u_relv18.h"
#include "tillfunctions/ucaixa.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <functional>
#include <optional>

using namespace apoiovenda;

namespace {

// The demo store whose sales close as the emission form leaves them (the till closed over the
// sale, its stock moved), the other forms of a paid sale's close answered; the closing's page
// kept as its preview shows it.
class Dia : public Loja
{
public:
    explicit Dia(const QString &ajustes = {})
        : Loja(ajustes)
    {
        for (const char *f : {"Tfpdvsat", "Tfpdv2", "Tfexpcampos", "Tfpaf4"})
            caixa.respostas[f] = [](QDialog &) { return 0; };
        caixa.respostas["Tfgeranfce"] = [](QDialog &d) {
            EXPECT_TRUE(fechacaixasobrevenda(static_cast<Tfgeranfce &>(d).numven));
            return 1;
        };
        caixa.respostas["relatorio::PreviaRelatorio"] = [this](QDialog &d) {
            pagina.clear();
            for (const auto &pg : static_cast<relatorio::PreviaRelatorio &>(d).paginas)
                pagina << pg.textos();
            return 1;
        };
    }
    QStringList pagina;
};

// A sale of one item (code 1) at `preco`, paid in cash with `pago`, through the screen.
void vendadinheiro(const char *preco, const QString &pago)
{
    auto tela = venda(preco);
    paga(*tela, QStringLiteral("1"));
    paga(*tela, pago);
    EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
}

// A movement typed on the cash window and saved, as the logged-in user.
void movimento(Loja &loja, const std::function<void(Tfcaixa &)> &preenche)
{
    loja.caixa.roteiro.responde(true);
    auto *f = new Tfcaixa;
    f->binsereClick();
    preenche(*f);
    EXPECT_TRUE(f->salvar());
    delete f;
}

// What was counted of a method, typed on the cash window.
void contagem(Loja &loja, int forma, Money valor)
{
    movimento(loja, [&](Tfcaixa &f) {
        f.tformapagto->setValue(forma);
        f.tformapagtoExit();
        f.tcoleta->setValue(valor);
    });
}

void fundo(Loja &loja, Money valor)
{
    movimento(loja, [&](Tfcaixa &f) { f.tfundodecaixa->setValue(valor); });
}

// The lines of the closing's text as the till wrote it (code page 1252, CR LF).
QStringList textofechamento()
{
    QFile f(caminho(QStringLiteral("\\duvela\\fecaixa.txt")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
}

// The closing (or the blind count) of a day, of one user or of all, by either date of the
// sales: its text's lines; the page stays in the store.
QStringList fecha(bool cego,
                  const QString &usuario = {},
                  const QDate &dia = QDate::currentDate(),
                  bool datadavenda = false)
{
    Trelv18 r;
    r.tiporelatorio->setCurrentIndex(cego ? 0 : 1);
    r.tdata1->setDate(dia);
    r.tdata2->setDate(dia);
    r.filtro->setCurrentText(datadavenda ? QStringLiteral("DATA DA VENDA")
                                         : QStringLiteral("DATA DO CAIXA"));
    r.TUSUARIO->setText(usuario);
    r.imprimeClick();
    return textofechamento();
}

// The text's line that starts so ("" when none).
QString linha(const QStringList &texto, const QString &inicio)
{
    for (const QString &l : texto)
        if (l.startsWith(inicio)) return l;
    return {};
}

const QString diferenca = QStringLiteral("      (=) Diferenca no Caixa: ");

// What the operator was told, without the confirmations of the movements saved.
QStringList avisos(const Loja &loja)
{
    QStringList t = loja.caixa.textos();
    t.removeAll(QStringLiteral("Confirma a Gravação deste registro ?"));
    return t;
}

} // namespace

// A sale records its user as the first 10 characters of the name, a cash row the whole name:
// the closing of a user whose name is longer finds his sales beside his counts, and shows an
// exact drawer as exact; another user's closing keeps its own.
TEST(FechamentoDia, AUsersClosingFindsHisSalesThoughHisNameIsLongerThanASaleKeeps)
{
    Dia dia;
    geral->usua = QStringLiteral("CAIXA NOTURNO");
    vendadinheiro("40", QStringLiteral("50"));
    contagem(dia, 1, Money(40));
    geral->usua = QStringLiteral("G");
    vendadinheiro("25", QStringLiteral("25"));
    contagem(dia, 1, Money(25));
    ASSERT_EQ(valor("select usuario from fec_saidas where totalpagar=40"), "CAIXA NOTU");

    const QStringList noturno = fecha(false, QStringLiteral("CAIXA NOTURNO"));
    EXPECT_EQ(linha(noturno, "DINHEIRO"), "DINHEIRO        50,00    40,00      0,00")
        << noturno.join('\n').toStdString();
    EXPECT_EQ(linha(noturno, diferenca), diferenca + "      0,00");
    const QStringList g = fecha(false, QStringLiteral("G"));
    EXPECT_EQ(linha(g, "DINHEIRO"), "DINHEIRO        25,00    25,00      0,00")
        << g.join('\n').toStdString();
    EXPECT_EQ(linha(g, diferenca), diferenca + "      0,00");
    EXPECT_EQ(avisos(dia), QStringList());
}

// A sale taken on the business date of one day and written on the next (typed before midnight,
// paid after it) belongs to the day it was taken: its closing shows it by the till's date and by
// the sale's, and the next day's by neither.
TEST(FechamentoDia, ASaleTakenBeforeMidnightAndPaidAfterItIsInItsOwnDaysClosing)
{
    Dia dia;
    const QDate ontem = QDate::currentDate().addDays(-1);
    {
        auto tela = abretela();
        // the screen opened on the day before, and the day ends while the sale is open
        geral->datahoje = ontem;
        passa(*tela, QStringLiteral("1"));
        tecla(tela->tcodigo, Qt::Key_F5);
        paga(*tela, QStringLiteral("1"));
        paga(*tela, QStringLiteral("25"));
        EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
    }
    for (const bool datadavenda : {false, true}) {
        SCOPED_TRACE(datadavenda ? "DATA DA VENDA" : "DATA DO CAIXA");
        const QStringList doDia = fecha(false, {}, ontem, datadavenda);
        // 18,90 paid with 25,00: the change is the cash's
        EXPECT_EQ(linha(doDia, "DINHEIRO"), "DINHEIRO        25,00     0,00    -18,90")
            << doDia.join('\n').toStdString();
        const QStringList seguinte = fecha(false, {}, QDate::currentDate(), datadavenda);
        EXPECT_EQ(linha(seguinte, "Totalizacao:"), "Totalizacao:     0,00     0,00      0,00")
            << seguinte.join('\n').toStdString();
    }
    EXPECT_EQ(avisos(dia), QStringList());
}

// An exchange into store credit moves no money through the drawer, whether it is written on the
// till or on the server (its cash row on the till either way): with the drawer at the float and
// the sale, every figure of the closing stays as the sale left it. Its rows carry the user who
// made it.
TEST(FechamentoDia, AnExchangeIntoCreditChangesNoFigureOfTheDrawer)
{
    for (const bool servidor : {false, true}) {
        SCOPED_TRACE(servidor ? "written on the server" : "written on the till");
        Dia dia;
        vendadinheiro("20", QStringLiteral("20"));
        const QString venda = QString::fromStdString(valor("select max(numero) from saidas"));
        fundo(dia, Money(50));
        contagem(dia, 1, Money(70));
        std::optional<InicioTeste> inicio;
        if (servidor) {
            // the back office's file, which holds the sale as the traffic carried it
            ASSERT_TRUE(QFile::copy(InstalacaoTeste::modelo(schema::modeloprincipal),
                                    dia.caixa.inst.arquivo("servidor.fdb")));
            QFile::setPermissions(dia.caixa.inst.arquivo("servidor.fdb"),
                                  QFile::ReadOwner | QFile::WriteOwner);
            dia.caixa.inst.escreve("pdv.ini", "c:\\duvela\\servidor.fdb\r\n");
            inicio.emplace();
            geral->pdv.desconecta();
            for (const QString &sql :
                 {QStringLiteral("set generator GEN_SAIDAS_ID to 5000"),
                  QStringLiteral("insert into produtos(codigo,descricao,unidade) values('1','CAFE "
                                 "TORRADO 500G','UN')"),
                  "insert into fec_saidas(numero,data,usuario,totalpagar,flagvenda,codloja) "
                  "values(" +
                      venda + ",current_date,'G',20,0,1)",
                  "insert into saidas(numero,nitem,codigo_produto,codigoprincipal,descricao,"
                  "quantidade,preco_venda,totalitem,usuario,codloja) values(" +
                      venda + ",1,'1','1','CAFE TORRADO 500G',1,20,20,'G',1)"})
                ASSERT_TRUE(gravaservidor(sql)) << ultimafalhagravacao().toStdString();
        }
        geral->usua = QStringLiteral("CAIXA NOTURNO");
        troca::Troca t;
        troca::Item i;
        i.numero = venda.toInt();
        i.nitem = 1;
        i.codigo_produto = i.codigoprincipal = QStringLiteral("1");
        i.descricao = QStringLiteral("CAFE TORRADO 500G");
        i.unidade = QStringLiteral("UN");
        i.usuario = QStringLiteral("G");
        i.vendedor = 1;
        i.quantidade = i.qtroca = Money(1);
        i.preco_venda = i.preco_tabela = Money(20);
        t.itens << i;
        t.cliente = 1;
        t.datavenda = datadmy(QDate::currentDate());
        TConexao &onde = servidor ? geral->pdv : geral->conexao;
        const troca::Resultado r = troca::grava(t, {&onde, servidor});
        ASSERT_TRUE(r.gravada) << r.falha.toStdString();
        ASSERT_TRUE(r.falhacaixa.isEmpty()) << r.falhacaixa.toStdString();
        // the exchange's rows carry who made it
        const QString n = QString::number(r.numero);
        Dataset d(&onde);
        d.open("select (select max(usuario) from saidas where numero=" + n +
               "),(select max(usuario) from fec_saidas where numero=" + n +
               "),(select max(operador) from tipovend where numero=" + n + ") from rdb$database");
        EXPECT_EQ(d.field(0).asString() + "|" + d.field(1).asString() + "|" + d.field(2).asString(),
                  "CAIXA NOTU|CAIXA NOTU|CAIXA NOTU");
        EXPECT_EQ(valor("select operador||' '||cast(pagamentos as integer) from fcaixa where "
                        "historico like 'TROCA%'"),
                  "CAIXA NOTURNO 20");
        geral->usua = QStringLiteral("G");

        const QStringList texto = fecha(false);
        EXPECT_EQ(linha(texto, "DINHEIRO"), "DINHEIRO        20,00    70,00      0,00")
            << texto.join('\n').toStdString();
        EXPECT_EQ(linha(texto, "Totalizacao:"), "Totalizacao:    20,00    70,00      0,00");
        for (const char *l :
             {"      (=)      Total vendido:      20,00", "      (+)     Fundo de Caixa:      50,00",
              "      (-)         Pagamentos:       0,00"})
            EXPECT_TRUE(texto.contains(QString::fromLatin1(l))) << l;
        EXPECT_EQ(linha(texto, diferenca), diferenca + "      0,00");
        EXPECT_EQ(dia.pagina.at(dia.pagina.indexOf("(=) Diferença no Caixa:") + 1), "0,00");
        // the one who made it closes nothing of it
        const QStringList noturno = fecha(false, QStringLiteral("CAIXA NOTURNO"));
        EXPECT_EQ(linha(noturno, "Totalizacao:"), "Totalizacao:     0,00     0,00      0,00")
            << noturno.join('\n').toStdString();
        EXPECT_EQ(linha(noturno, diferenca), diferenca + "      0,00");
        EXPECT_EQ(avisos(dia), QStringList());
    }
}
