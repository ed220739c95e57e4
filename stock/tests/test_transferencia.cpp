// The stock transfer between stores: the new product's stock spread over the stores, a free
// transfer and its listing, a save that fails, the blind check of the receiving store, and a
// till killed during a transfer and during a check's finish.
#include "apoioestoque.h"

#include "core/erros.h"
#include "core/numeracao.h"
#include "core/u_valida.h"
#include "core/uconsulta.h"
#include "saledialogs/ugrade.h"
#include "stock/transferencia.h"
#include "stock/urel118.h"
#include "stock/utrans.h"
#include "testsupport/leituraquefalha.h"
#include "testsupport/processofilho.h"
#include "testsupport/senhavalida.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <map>

using namespace apoioestoque;

namespace {

void celula(QTableWidget *g, int l, int c, const QString &t)
{
    if (g->rowCount() <= l) g->setRowCount(l + 1);
    g->setItem(l, c, new QTableWidgetItem(t));
}

QString estoque(int codigo, int loja)
{
    return valor(geral->conexao,
                 "select estoque from estoque where codigo=" + QString::number(codigo) +
                     " and codloja=" + QString::number(loja));
}

// A free transfer from store 1 with supplier 5: product 1, `qt` to store 2.
std::unique_ptr<Tftrans> transferelivre(const QString &qt)
{
    auto f = std::make_unique<Tftrans>();
    f->FormShow();
    f->lojaorigem->setCurrentIndex(0);
    f->tfornecedor->setText(QStringLiteral("5"));
    f->tfornecedorExit();
    celula(f->grade, 0, 0, QStringLiteral("1"));
    f->grade->setCurrentCell(0, 0);
    f->gradeEnter(f->grade);
    celula(f->grade, 0, 6, qt);
    // Enter on the last store column goes on to the next row's code
    f->grade->setCurrentCell(0, 6);
    f->gradeEnter(f->grade);
    return f;
}

// Types into the grid as the operator does: the text in the cell's editor, then Enter.
void digita(QTableWidget *g, const QString &texto)
{
    // each key where the focus is: the first opens the cell's editor, which takes the rest
    const auto alvo = [g] { return QApplication::focusWidget() ? QApplication::focusWidget() : g; };
    for (const QChar c : texto)
        QTest::keyClicks(alvo(), QString(c));
    QTest::keyClick(alvo(), Qt::Key_Return);
}

QString texto(const QTableWidget *g, int l, int c)
{
    const QTableWidgetItem *i = g->item(l, c);
    return i ? i->text() : QStringLiteral("(nada)");
}

// Shown and active, as the operator has it: the keys reach the widget with the focus.
void ativa(QWidget &w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
}

QString cursor(const QTableWidget *g)
{
    return QString::number(g->currentRow()) + "," + QString::number(g->currentColumn());
}

} // namespace

TEST(Transferencia, AQuantityCellIsReadWithDotsDroppedAndACommaForDecimals)
{
    struct Caso
    {
        const char *texto;
        const char *valor;
        bool valido;
    };
    for (const Caso &c : {Caso{"1.5", "15,0000", true}, Caso{"1,5", "1,5000", true},
                          Caso{" 2.000,25 ", "2000,2500", true}, Caso{"abc", "0,0000", false},
                          Caso{"", "0,0000", true}}) {
        bool valido = false;
        EXPECT_EQ(transferencia::quantidade(QString::fromLatin1(c.texto), &valido).format(4, false),
                  QString::fromLatin1(c.valor))
            << c.texto;
        EXPECT_EQ(valido, c.valido) << c.texto;
    }
    EXPECT_EQ(transferencia::lojadalegenda(QStringLiteral("2  - FILIAL")), 2);
    EXPECT_EQ(transferencia::lojadalegenda(QStringLiteral("12 - OUTRA")), 12);
}

// The product registration hands over a new product: every store gets a column and an entry.
TEST(Transferencia, ANewProductsStockIsSpreadOverEveryStore)
{
    InstalacaoTeste inst;
    preparaloja(inst);
    MensageiroRoteiro msg;
    auto f = std::make_unique<Tftrans>();
    f->vemprodutos = 1;
    f->codigo = QStringLiteral("2");
    f->descricao = QStringLiteral("PRODUTO B");
    f->marca = QStringLiteral("MARCA");
    f->unidade = QStringLiteral("UN");
    f->referencia = QStringLiteral("REFB");
    ativa(*f);
    ASSERT_EQ(f->grade->columnCount(), 8);
    EXPECT_EQ(f->grade->horizontalHeaderItem(6)->text(), QStringLiteral("1 - MATRIZ"));
    EXPECT_EQ(f->grade->horizontalHeaderItem(7)->text(), QStringLiteral("2 - FILIAL"));
    EXPECT_EQ(f->grade->item(0, 1)->text(), QStringLiteral("PRODUTO B"));
    // the new product waits on its code: Enter searches it and brings its stock, then the
    // quantities of the stores are typed, and Enter on the empty code saves
    ASSERT_EQ(cursor(f->grade), QStringLiteral("0,0"));
    ASSERT_TRUE(f->grade->hasFocus());
    digita(f->grade, {});
    EXPECT_EQ(texto(f->grade, 0, 5), QStringLiteral("10,000"));
    EXPECT_EQ(cursor(f->grade), QStringLiteral("0,6"));
    digita(f->grade, QStringLiteral("5"));
    EXPECT_EQ(cursor(f->grade), QStringLiteral("0,7"));
    digita(f->grade, QStringLiteral("3"));
    EXPECT_EQ(cursor(f->grade), QStringLiteral("1,0"));
    msg.responde(true);
    digita(f->grade, {});
    EXPECT_EQ(textos(msg), (std::vector<std::string>{"Deseja finalizar a transferência",
                                                     "Transferência efetuada com sucesso"}));
    EXPECT_EQ(linhasdaconsulta("select tipo_entrada,numeroorigem,processouestoque,lojaorigem,"
                               "lojadestino,codloja,fornecedor from fec_entradas order by codloja",
                               "|", true),
              (QStringList{"TRANSFERENCIA|0|SIM|1|1|1|0", "TRANSFERENCIA|0|SIM|1|2|2|0"}));
    EXPECT_EQ(estoque(2, 1), QStringLiteral("15"));
    EXPECT_EQ(estoque(2, 2), QStringLiteral("3"));
    // the product's form goes on: this one closes, its caller frees it
    EXPECT_TRUE(f->isHidden());
}

TEST(Transferencia, AFreeTransferMovesTheStockAndIsListedAtOnce)
{
    InstalacaoTeste inst;
    preparaloja(inst);
    MensageiroRoteiro msg;
    auto f = transferelivre(QStringLiteral("3"));
    ASSERT_EQ(f->grade->columnCount(), 7);
    EXPECT_EQ(f->grade->item(0, 5)->text(), QStringLiteral("10,000"));
    EXPECT_EQ(f->grade->currentRow(), 1);
    msg.responde(true);
    f->gradeEnter(f->grade);
    EXPECT_EQ(estoque(1, 1), QStringLiteral("7"));
    EXPECT_EQ(estoque(1, 2), QStringLiteral("3"));
    ASSERT_GT(f->tnumeroorigem, 0);
    EXPECT_EQ(linhasdaconsulta("select numeroorigem,lojaorigem,lojadestino,fornecedor from "
                               "fec_entradas order by numero",
                               "|", true),
              (QStringList{QString::number(f->tnumeroorigem) + "|1|1|5",
                           QString::number(f->tnumeroorigem) + "|1|2|5"}));
    // the grid was reset, the listing still finds the transfer just saved
    EXPECT_EQ(f->grade->item(0, 0), nullptr);
    Tfrel118 listagem;
    ASSERT_TRUE(listagem.abre(f->tnumeroorigem));
    EXPECT_EQ(listagem.sqlrelaentradas.recordCount(), 1);
    const relatorio::Pagina folha = listagem.RLReport1.pagina().at(0);
    EXPECT_EQ(folha.sobreposicoes(), QStringList());
    const QStringList pagina = folha.textos();
    EXPECT_TRUE(pagina.contains("NÚMERO: " + QString::number(f->tnumeroorigem)));
    EXPECT_TRUE(pagina.contains(QStringLiteral("Loja de origem: 1 MATRIZ")));
    EXPECT_TRUE(pagina.contains(QStringLiteral("FILIAL")));
    // the store's short name stands out in the header
    bool negrito = false;
    for (const relatorio::Operacao &o : folha.operacoes)
        if (o.texto.startsWith(QLatin1String("LJ: "))) negrito = o.fonte.bold();
    EXPECT_TRUE(negrito);
    EXPECT_EQ(pagina.filter(QStringLiteral("3,00")).size(), 2) << pagina.join('\n').toStdString();
    Tfrel126 completa;
    ASSERT_TRUE(completa.abre(f->tnumeroorigem));
    const relatorio::Pagina completo = completa.RLReport1.pagina().at(0);
    // the costs come beside the reference, not in its place
    for (const char *t : {"12,00", "Referência", "REFA", "Vr.Custo", "Vr. Total"})
        EXPECT_TRUE(completo.textos().contains(QString::fromUtf8(t))) << t;
    EXPECT_EQ(completo.sobreposicoes(), QStringList());
    // a destination entry is no transfer's origin
    Tfrel118 destino;
    EXPECT_FALSE(destino.abre(f->tnumeroorigem + 1));

    // The listing's database failing is told as a lookup that cannot open, with the statement
    // in the error log, and the form goes on; nothing escapes the button.
    ASSERT_TRUE(gravabanco("alter table fec_entradas drop natureza_operacao"));
    const size_t antes = msg.textos().size();
    f->b1Click();
    ASSERT_EQ(msg.textos().size(), antes + 1);
    EXPECT_TRUE(msg.textos().back().startsWith("Erro ao abrir a consulta: "))
        << msg.textos().back().toStdString();
    EXPECT_TRUE(msg.textos().back().contains("NATUREZA_OPERACAO", Qt::CaseInsensitive));
    EXPECT_EQ(msg.mensagens().back().tipo, "ERRO");
    QFile log(inst.arquivo("logerros.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains("max(fec_entradas.natureza_operacao)"));
}

// The grid by keys: a code and Enter search the product, the columns between the code and
// the stores lead back to the code, a quantity that is no number starts again from 0, and a
// grid whose only row was never left with Enter is not saved.
TEST(Transferencia, TheGridTakesTheOperatorsKeys)
{
    InstalacaoTeste inst;
    preparaloja(inst);
    MensageiroRoteiro msg;
    Tftrans f;
    ativa(f);
    f.lojaorigem->setCurrentIndex(0);
    f.tfornecedor->setText(QStringLiteral("5"));
    f.tfornecedorExit();
    f.grade->setCurrentCell(0, 0);
    digita(f.grade, QStringLiteral("1"));
    EXPECT_EQ(texto(f.grade, 0, 1), QStringLiteral("PRODUTO A"));
    EXPECT_EQ(texto(f.grade, 0, 5), QStringLiteral("10,000"));
    EXPECT_EQ(cursor(f.grade), QStringLiteral("0,6"));
    f.bfinalizaClick();
    EXPECT_EQ(textos(msg), std::vector<std::string>{"É preciso informar os produtos"});
    f.grade->setCurrentCell(0, 3);
    emit f.grade->cellClicked(0, 3);
    EXPECT_EQ(cursor(f.grade), QStringLiteral("0,0"));
    f.grade->setCurrentCell(0, 6);
    QTest::keyClick(f.grade, Qt::Key_Left);
    EXPECT_EQ(cursor(f.grade), QStringLiteral("0,0"));
    f.grade->setCurrentCell(0, 6);
    digita(f.grade, QStringLiteral("ab"));
    EXPECT_EQ(texto(f.grade, 0, 6), QStringLiteral("0"));
    EXPECT_EQ(cursor(f.grade), QStringLiteral("1,0"));
    f.grade->setCurrentCell(0, 6);
    digita(f.grade, QStringLiteral("3"));
    EXPECT_EQ(cursor(f.grade), QStringLiteral("1,0"));
    msg.responde(true);
    digita(f.grade, {});
    EXPECT_EQ(textos(msg).back(), "Transferência efetuada com sucesso");
    EXPECT_EQ(estoque(1, 1), QStringLiteral("7"));
    EXPECT_EQ(estoque(1, 2), QStringLiteral("3"));
}

namespace {

// Keeps what each cell of a grid shows as the grid paints it: its text and its alignment.
class Pintura : public QProxyStyle
{
public:
    void drawControl(ControlElement elemento,
                     const QStyleOption *opcao,
                     QPainter *pintor,
                     const QWidget *widget) const override
    {
        if (const auto *v = qstyleoption_cast<const QStyleOptionViewItem *>(opcao);
            elemento == CE_ItemViewItem && v)
            celulas[{v->index.row(), v->index.column()}] = {
                v->text, bool(v->displayAlignment & Qt::AlignRight)};
        QProxyStyle::drawControl(elemento, opcao, pintor, widget);
    }
    mutable std::map<std::pair<int, int>, std::pair<QString, bool>> celulas;
};

} // namespace

// The supplier field looks the supplier up by F2; the line over the grid names the row under
// the cursor; the store columns show their quantities as numbers, the cell being typed in as
// typed.
TEST(Transferencia, TheSupplierByF2TheRowNamedAndTheQuantitiesAsNumbers)
{
    InstalacaoTeste inst;
    preparaloja(inst);
    MensageiroRoteiro msg;
    QStringList consultas;
    definerespostamodal([&](QDialog &d) {
        if (d.inherits("Tfconsulta")) {
            consultas << instrucaoconsulta;
            retornoconsulta = QStringLiteral("5");
            return 1;
        }
        ADD_FAILURE() << "unanswered form " << d.metaObject()->className();
        return int(QDialog::Rejected);
    });
    Tftrans f;
    ativa(f);
    f.lojaorigem->setCurrentIndex(0);
    f.tfornecedor->setFocus();
    QTest::keyClick(f.tfornecedor, Qt::Key_F2);
    definerespostamodal({});
    EXPECT_EQ(consultas, QStringList{"select codigo,nome,fantasia,cidade,bairro,uf,cnpj,inscricao,"
                                     "cpf,email,contato from FORNECED where codigo=-999999"});
    EXPECT_EQ(f.tfornecedor->text(), QStringLiteral("5"));
    EXPECT_EQ(f.tnomefornecedor->text(), QStringLiteral("FORNECEDOR CINCO"));

    f.grade->setCurrentCell(0, 0);
    digita(f.grade, QStringLiteral("1"));
    EXPECT_EQ(f.titulodescricao->text(), QStringLiteral("1 - PRODUTO A"));
    digita(f.grade, QStringLiteral("1500"));
    EXPECT_EQ(cursor(f.grade), QStringLiteral("1,0"));
    EXPECT_EQ(f.titulodescricao->text(), QString());
    f.grade->setCurrentCell(0, 3);
    EXPECT_EQ(f.titulodescricao->text(), QStringLiteral("1 - PRODUTO A"));

    // the grid's own sheet paints its selected cell past the style: the texts are the same
    f.grade->setStyleSheet({});
    Pintura pintura;
    f.grade->setStyle(&pintura);
    f.grade->setCurrentCell(1, 0);
    f.grade->grab();
    const std::pair<QString, bool> numero{QStringLiteral("1.500,000"), true};
    EXPECT_EQ(pintura.celulas[std::pair(0, 6)], numero);
    // the stock is not a store's quantity
    EXPECT_EQ(pintura.celulas[std::pair(0, 5)].first, QStringLiteral("10,000"));
    // the cell being typed in shows what was typed
    f.grade->setCurrentCell(0, 6);
    pintura.celulas.clear();
    f.grade->grab();
    EXPECT_EQ(pintura.celulas[std::pair(0, 6)].first, QStringLiteral("1500"));
    f.grade->setStyle(nullptr);
    EXPECT_TRUE(msg.textos().empty());
}

// The origin leaves the destinations, a single destination leaves one store column; a code
// with letters, one of no product and a reference are told apart (the reference only when the
// setting searches by it); the only product row deleted gives the origin back; a company of
// one store cannot transfer.
TEST(Transferencia, TheStoresChosenTheCodesRefusedAndOneStore)
{
    InstalacaoTeste inst;
    preparaloja(inst);
    ASSERT_TRUE(gravabanco(QStringLiteral("insert into lojas(codigo,nome,apelido) values(3,'TRES',"
                                          "'TRES')")));
    MensageiroRoteiro msg;
    {
        Tftrans f;
        f.FormShow();
        f.lojaorigem->setCurrentIndex(1);
        QStringList destinos;
        for (int i = 0; i < f.apenaspara->count(); ++i)
            destinos << f.apenaspara->itemText(i);
        EXPECT_EQ(destinos, (QStringList{QString(), "1  - MATRIZ", "3  - TRES"}));
        ASSERT_EQ(f.grade->columnCount(), 8);
        EXPECT_EQ(f.grade->horizontalHeaderItem(6)->text(), QStringLiteral("1 - MATRIZ"));
        EXPECT_EQ(f.grade->horizontalHeaderItem(7)->text(), QStringLiteral("3 - TRES"));
        f.apenaspara->setCurrentIndex(2);
        ASSERT_EQ(f.grade->columnCount(), 7);
        EXPECT_EQ(f.grade->horizontalHeaderItem(6)->text(), QStringLiteral("3 - TRES"));
        f.apenaspara->setCurrentIndex(0);

        const struct
        {
            const char *codigo;
            bool porreferencia;
            const char *mensagem; // none: found, the cell holding `fica`
            const char *fica;
        } casos[] = {
            {"1A", false, "Código inválido", ""},
            {"99", false, "Não encontrei nenhum produto com esse código", ""},
            {"refa", true, nullptr, "1"},
        };
        for (const auto &c : casos) {
            SCOPED_TRACE(c.codigo);
            ASSERT_TRUE(gravabanco(QStringLiteral("update param set param60='%1'")
                                       .arg(c.porreferencia ? "TRUE" : "FALSE")));
            abreparametros();
            const size_t antes = msg.textos().size();
            celula(f.grade, 0, 0, QString::fromLatin1(c.codigo));
            f.grade->setCurrentCell(0, 0);
            f.gradeEnter(f.grade);
            const std::vector<std::string> todos = textos(msg);
            EXPECT_EQ(std::vector<std::string>(todos.begin() + antes, todos.end()),
                      c.mensagem ? std::vector<std::string>{c.mensagem}
                                 : std::vector<std::string>{});
            EXPECT_EQ(texto(f.grade, 0, 0), QString::fromLatin1(c.fica));
        }
        EXPECT_EQ(texto(f.grade, 0, 1), QStringLiteral("PRODUTO A"));
        EXPECT_FALSE(f.lojaorigem->isEnabled());
        f.grade->setCurrentCell(0, 0);
        QTest::keyClick(f.grade, Qt::Key_Delete);
        EXPECT_EQ(texto(f.grade, 0, 0), QString());
        EXPECT_EQ(f.totalqtde, 0);
        EXPECT_TRUE(f.lojaorigem->isEnabled());
        EXPECT_EQ(msg.textos().size(), 2);
    }
    ASSERT_TRUE(gravabanco(QStringLiteral("delete from lojas where codigo<>1")));
    Tftrans f;
    f.FormShow();
    EXPECT_EQ(textos(msg).back(), "Esse módulo só funciona para multi-lojas");
    EXPECT_FALSE(f.pnl_botoes->isEnabled());
}

// A product with variants asks for the variant, which is what moves; a service is refused.
TEST(Transferencia, AProductWithVariantsMovesTheVariantChosenAndAServiceNothing)
{
    InstalacaoTeste inst;
    preparaloja(inst);
    for (const char *sql :
         {"insert into grade(codigo,codigoproduto,tipo1,tipo2) values('20','2','AZUL','P')",
          "insert into grade(codigo,codigoproduto,tipo1,tipo2) values('21','2','AZUL','M')",
          "insert into produtos(codigo,descricao,unidade,produto_servico) values('3','INSTALACAO',"
          "'UN','SIM')"})
        ASSERT_TRUE(gravabanco(sql)) << sql;
    QString pesquisa;
    definerespostamodal([&pesquisa](QDialog &d) {
        auto *g = qobject_cast<Tfgrade *>(&d);
        if (!g) return int(QDialog::Rejected);
        pesquisa = g->pesquisa;
        retornoconsulta = QStringLiteral("21");
        return 1;
    });
    MensageiroRoteiro msg;
    auto f = transferelivre(QStringLiteral("1"));
    celula(f->grade, 1, 0, QStringLiteral("2"));
    f->grade->setCurrentCell(1, 0);
    EXPECT_TRUE(f->mostra(f->grade));
    EXPECT_TRUE(pesquisa.endsWith("where grade.codigoproduto='2'")) << pesquisa.toStdString();
    EXPECT_EQ(f->grade->item(1, 0)->text(), QStringLiteral("21"));
    EXPECT_EQ(f->grade->item(1, 1)->text(), QStringLiteral("PRODUTO B AZUL/ M"));
    celula(f->grade, 2, 0, QStringLiteral("3"));
    f->grade->setCurrentCell(2, 0);
    EXPECT_FALSE(f->mostra(f->grade));
    EXPECT_EQ(textos(msg), std::vector<std::string>{"Não é possível transferir um serviço"});
    EXPECT_TRUE(f->grade->item(2, 0)->text().isEmpty());
    definerespostamodal({});
}

TEST(Transferencia, ARefusedSaveKeepsTheGridForAnotherTry)
{
    InstalacaoTeste inst;
    preparaloja(inst);
    ASSERT_TRUE(gravabanco("alter table entradas add constraint ckteste check (quantidade<4)"));
    MensageiroRoteiro msg;
    auto f = transferelivre(QStringLiteral("5"));
    msg.responde(true);
    f->bfinalizaClick();
    EXPECT_EQ(textos(msg).back(),
              "Não foi possível efetuar a tranferência! Procure o suporte e informe o erro");
    EXPECT_EQ(conta(geral->conexao, "select count(*) from fec_entradas"), 0);
    ASSERT_NE(f->grade->item(0, 0), nullptr);
    EXPECT_EQ(f->grade->item(0, 6)->text(), QStringLiteral("5"));
    EXPECT_EQ(estoque(1, 1), QStringLiteral("10"));
    // a quantity above the limit is refused before anything is asked
    celula(f->grade, 0, 6, QStringLiteral("999001"));
    f->bfinalizaClick();
    EXPECT_EQ(textos(msg).back(), "Quantidade: 999.001,000 exagerada");
    EXPECT_EQ(f->grade->item(0, 6)->text(), QStringLiteral("1"));
}

// Whether a code is a variant is read before its stock moves: when that read fails the
// transfer is refused whole, as one the database refuses, never written on the variant's own
// code.
TEST(Transferencia, AVariantThatCouldNotBeReadMovesNothing)
{
    InstalacaoTeste inst;
    preparaloja(inst);
    ASSERT_TRUE(gravabanco(
        "insert into grade(codigo,codigoproduto,tipo1,tipo2) values('21','2','AZUL','M')"));
    {
        transferencia::Transferencia t;
        t.lojaorigem = 1;
        t.fornecedor = 5;
        t.lojas = {2};
        t.linhas = {{"21", "PRODUTO B AZUL/ M", "UN", "", {Money::fromUnits(3)}}};
        int origem = 0;
        LeituraQueFalha falha(QStringLiteral("from grade where codigo="), 1);
        const std::function<int()> numero = [] { return 7; };
        EXPECT_THROW(transferencia::script(t, numero, origem), ErroBanco);
        EXPECT_EQ(falha.falhas(), 1);
    }
    MensageiroRoteiro msg;
    auto f = transferelivre(QStringLiteral("5"));
    msg.responde(true);
    {
        LeituraQueFalha falha(QStringLiteral("from grade where codigo="), 1);
        f->bfinalizaClick();
        EXPECT_EQ(falha.falhas(), 1);
    }
    EXPECT_EQ(textos(msg).back(),
              "Não foi possível efetuar a tranferência! Procure o suporte e informe o erro");
    EXPECT_EQ(conta(geral->conexao, "select count(*) from fec_entradas"), 0);
    EXPECT_EQ(conta(geral->conexao, "select count(*) from entradas"), 0);
    EXPECT_EQ(estoque(1, 1), QStringLiteral("10"));
    EXPECT_EQ(f->grade->item(0, 6)->text(), QStringLiteral("5"));
    // read, the same grid goes
    msg.responde(true);
    f->bfinalizaClick();
    EXPECT_EQ(textos(msg).back(), "Transferência efetuada com sucesso");
    EXPECT_EQ(estoque(1, 1), QStringLiteral("5"));
}

namespace {

// Transfer of 10 of product 1 from store 1 to store 2, as the form saves it; the destination
// entry's number.
int transfere10()
{
    transferencia::Transferencia t;
    t.lojaorigem = 1;
    t.fornecedor = 5;
    t.lojas = {2};
    t.linhas = {{"1", "PRODUTO A", "UN", "REFA", {Money::fromUnits(10)}}};
    int origem = 0;
    QList<int> numeros;
    const QStringList s = transferencia::script(
        t,
        [&numeros] {
            numeros << Pgenerator(QStringLiteral("GEN_ENTRADAS_ID"), QStringLiteral("numero"));
            return numeros.last();
        },
        origem);
    EXPECT_TRUE(gravacaodeblocosemaviso(s.join(";\r\n") + ";"));
    return numeros.value(1);
}

// Store 2's blind-check tab, the prompt for who checks answered `resposta` by seller 1.
std::unique_ptr<Tftrans> confereem2(senhavalida::Resposta resposta)
{
    geral->codigogeraldaloja = 2;
    EXPECT_TRUE(gravabanco(QStringLiteral("update vendedor set senha='1' where codigo=1")));
    definerespostamodal([resposta](QDialog &d) {
        if (qobject_cast<Tfvalida *>(&d)) return senhavalida::responde(d, resposta, 1);
        ADD_FAILURE() << "unanswered form " << d.metaObject()->className();
        return int(QDialog::Rejected);
    });
    auto f = std::make_unique<Tftrans>();
    f->FormShow();
    f->PageControl1->setCurrentWidget(f->TabSheet4);
    f->b10Click();
    return f;
}

// Store 2's check of that transfer by seller 1, `contado` of product 1 counted.
std::unique_ptr<Tftrans> confere(int entrada, const QString &contado)
{
    auto f = confereem2(senhavalida::Resposta::Certa);
    f->tnumeroentrada->setText(QString::number(entrada));
    f->tnumeroentradaExit();
    celula(f->grade1, 0, 0, QStringLiteral("1"));
    f->grade1->setCurrentCell(0, 0);
    f->mostra(f->grade1);
    celula(f->grade1, 0, 5, contado);
    return f;
}

} // namespace

// A check is somebody's: the prompt for who checks left however creates none and takes no
// number; the right password creates it in that seller's name, which its saved rows keep.
TEST(Transferencia, TheBlindCheckIsCreatedOnlyForTheSellerWhosePasswordWasTyped)
{
    InstalacaoTeste inst;
    preparaloja(inst);
    const int entrada = transfere10();
    ASSERT_GT(entrada, 0);
    MensageiroRoteiro msg;
    using senhavalida::Resposta;
    for (const Resposta r : {Resposta::Esc, Resposta::FechadaPeloPrograma, Resposta::Errada}) {
        SCOPED_TRACE(senhavalida::nome(r));
        auto f = confereem2(r);
        EXPECT_EQ(f->tnumero->text().trimmed().toInt(), 0);
        EXPECT_EQ(f->tvendedor, 0);
        EXPECT_EQ(f->tnomevendedor->text(), QString());
    }
    auto f = confere(entrada, QStringLiteral("8"));
    EXPECT_EQ(f->tvendedor, 1);
    EXPECT_TRUE(f->tnomevendedor->text().contains(QLatin1String("VENDEDOR UM")))
        << f->tnomevendedor->text().toStdString();
    // the first number of the checks: none was taken by a prompt left
    EXPECT_EQ(f->tnumero->text().toInt(), entrada - 1);
    msg.responde(true);
    f->b12Click();
    EXPECT_EQ(linhasdaconsulta("select codoperador,situacao from confcega", "|", true),
              QStringList{"1|PENDENTE"});
    definerespostamodal({});
}

TEST(Transferencia, TheBlindCheckAdjustsBothStoresAndClosesTheTransfer)
{
    InstalacaoTeste inst;
    preparaloja(inst);
    const int entrada = transfere10();
    ASSERT_GT(entrada, 0);
    EXPECT_EQ(estoque(1, 2), QStringLiteral("10"));
    MensageiroRoteiro msg;
    auto f = confere(entrada, QStringLiteral("8"));
    const QString conferencia = f->tnumero->text();
    ASSERT_NE(conferencia.toInt(), 0);
    // the scanned row is named over the grid; counting by scan, a click on the row's quantity
    // brings the cursor back to the code
    EXPECT_EQ(f->titulodescricao1->text(), QStringLiteral("1 - PRODUTO A"));
    f->grade1->setCurrentCell(0, 5);
    emit f->grade1->cellClicked(0, 5);
    EXPECT_EQ(f->grade1->currentColumn(), 0);
    f->grade1->setCurrentCell(1, 0);
    EXPECT_EQ(f->titulodescricao1->text(), QString());
    msg.responde(true);  // finish
    msg.responde(false); // accept the difference
    f->b13Click();
    EXPECT_EQ(textos(msg), (std::vector<std::string>{
                               "Deseja finalizar essa conferência? ",
                               "Existe divergências entre a transferência e a conferência, "
                               "deseja apagar tudo e conferir os ítens divergentes? "}));
    EXPECT_EQ(linhasdaconsulta("select f.codloja,i.quantidade,f.numeroorigem,f.processouestoque "
                               "from fec_entradas f join entradas i on i.numero=f.numero where "
                               "f.tipo_entrada='ACERTO NA CONFERÊNCIA' order by f.codloja",
                               "|", true),
              (QStringList{"1|2|" + conferencia + "|SIM", "2|-2|" + conferencia + "|SIM"}));
    EXPECT_EQ(estoque(1, 1), QStringLiteral("2"));
    EXPECT_EQ(estoque(1, 2), QStringLiteral("8"));
    EXPECT_EQ(linhasdaconsulta("select situacao,diferenca,quantidade from confcega", "|", true),
              QStringList{"CONFERIDA|SIM|8"});
    // the check's number is also the transfer's (both numberings start at 1): the listing
    // shows the transfer alone, not the check's adjustments that carry that number too
    ASSERT_EQ(conferencia.toInt(), entrada - 1);
    Tfrel118 listagem;
    ASSERT_TRUE(listagem.abre(conferencia.toInt()));
    EXPECT_EQ(listagem.sqlrelaentradas.recordCount(), 1);
    EXPECT_EQ(listagem.sqlrelaentradas.fieldByName("totalquantidade").asString(),
              QStringLiteral("10"));

    // the same transfer again
    f->b10Click();
    f->tnumeroentrada->setText(QString::number(entrada));
    f->tnumeroentradaExit();
    EXPECT_EQ(textos(msg).back(),
              "Essa entrada de transferência já foi conferida! Nº da conferência: " +
                  conferencia.toStdString());
    definerespostamodal({});
}

// The blind check's rows name each code's product: one that cannot be read saves nothing,
// and the check stays as it was for another try.
TEST(Transferencia, ABlindCheckWhoseVariantsCannotBeReadSavesNothing)
{
    InstalacaoTeste inst;
    preparaloja(inst);
    const int entrada = transfere10();
    ASSERT_GT(entrada, 0);
    MensageiroRoteiro msg;
    auto f = confere(entrada, QStringLiteral("8"));
    msg.responde(true); // finish
    {
        LeituraQueFalha falha(QStringLiteral("from grade where codigo="), 1);
        f->b13Click();
        EXPECT_EQ(falha.falhas(), 1);
    }
    EXPECT_EQ(textos(msg).size(), 2u);
    EXPECT_EQ(textos(msg).back().rfind("2) Erro ao gravar conferência: ", 0), 0u)
        << textos(msg).back();
    EXPECT_EQ(conta(geral->conexao, "select count(*) from confcega"), 0);
    EXPECT_EQ(conta(geral->conexao, "select count(*) from fec_entradas where "
                                    "tipo_entrada='ACERTO NA CONFERÊNCIA'"),
              0);
    EXPECT_EQ(estoque(1, 2), QStringLiteral("10"));
    definerespostamodal({});
}

// The marketplace hears of the stock a transfer and a check move in the same write: a link of
// the store's integrator that cannot be read moves nothing and is told as a save that failed,
// the screen kept for another try, which moves the stock and queues each product once.
TEST(Transferencia, AMarketplaceLinkThatCannotBeReadMovesNothing)
{
    const QString sync = QStringLiteral("select codproduto,codloja,origem from estoque_sync");
    {
        SCOPED_TRACE("transfer");
        InstalacaoTeste inst;
        preparaloja(inst);
        integrador();
        MensageiroRoteiro msg;
        auto f = transferelivre(QStringLiteral("3"));
        // an earlier write's failure is not logged as this transfer's
        EXPECT_FALSE(gravabanco(QStringLiteral("update tabelaausente set campo=1")));
        QFile log(inst.arquivo("logerros.txt"));
        const qint64 logantes = log.exists() ? log.size() : 0;
        msg.responde(true);
        {
            LeituraQueFalha falha(QStringLiteral("from intprod"), 1);
            f->bfinalizaClick();
            EXPECT_EQ(falha.falhas(), 1);
        }
        EXPECT_EQ(textos(msg).back(),
                  "Não foi possível efetuar a tranferência! Procure o suporte e informe o erro");
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        ASSERT_TRUE(log.seek(logantes));
        const QString registrado = QString::fromUtf8(log.readAll());
        EXPECT_TRUE(registrado.contains("Erro ao montar a transferência: "))
            << registrado.toStdString();
        EXPECT_FALSE(registrado.contains("tabelaausente", Qt::CaseInsensitive))
            << registrado.toStdString();
        EXPECT_EQ(conta(geral->conexao, "select count(*) from fec_entradas"), 0);
        EXPECT_EQ(conta(geral->conexao, "select count(*) from estoque_sync"), 0);
        EXPECT_EQ(estoque(1, 1), QStringLiteral("10"));
        msg.responde(true);
        f->bfinalizaClick();
        EXPECT_EQ(textos(msg).back(), "Transferência efetuada com sucesso");
        EXPECT_EQ(estoque(1, 1), QStringLiteral("7"));
        EXPECT_EQ(linhasdaconsulta(sync, "|", true), QStringList{"1|1|TRANSF"});
    }
    {
        SCOPED_TRACE("check");
        InstalacaoTeste inst;
        preparaloja(inst);
        const int entrada = transfere10();
        ASSERT_GT(entrada, 0);
        integrador(2);
        MensageiroRoteiro msg;
        auto f = confere(entrada, QStringLiteral("8"));
        msg.responde(true);  // finish
        msg.responde(false); // accept the difference
        {
            LeituraQueFalha falha(QStringLiteral("from intprod"), 1);
            f->b13Click();
            EXPECT_EQ(falha.falhas(), 1);
        }
        EXPECT_EQ(textos(msg).back(), "(Erro 2) Não foi possível efetuar a tranferência! Procure "
                                      "o suporte e informe o erro");
        EXPECT_EQ(conta(geral->conexao, "select count(*) from fec_entradas where "
                                        "tipo_entrada='ACERTO NA CONFERÊNCIA'"),
                  0);
        EXPECT_EQ(conta(geral->conexao, "select count(*) from estoque_sync"), 0);
        EXPECT_EQ(estoque(1, 2), QStringLiteral("10"));
        msg.responde(true);
        msg.responde(false);
        f->b13Click();
        EXPECT_EQ(estoque(1, 2), QStringLiteral("8"));
        EXPECT_EQ(linhasdaconsulta(sync, "|", true), QStringList{"1|2|TRANSF"});
        definerespostamodal({});
    }
}

// Counting by scan: each code and Enter counts one and goes on to the next row; Enter on the
// empty code after a single count saves the check.
TEST(Transferencia, TheBlindCheckCountsByScanAndSavesOnAnEmptyCode)
{
    InstalacaoTeste inst;
    preparaloja(inst);
    const int entrada = transfere10();
    ASSERT_GT(entrada, 0);
    MensageiroRoteiro msg;
    auto f = confere(entrada, {});
    ativa(*f);
    f->grade1->clearContents();
    f->grade1->setRowCount(1);
    f->grade1->setCurrentCell(0, 0);
    f->grade1->setFocus();
    digita(f->grade1, QStringLiteral("1"));
    EXPECT_EQ(texto(f->grade1, 0, 5), QStringLiteral("1"));
    EXPECT_EQ(cursor(f->grade1), QStringLiteral("1,0"));
    // the arrows bring the count back to its code
    f->grade1->setCurrentCell(0, 5);
    QTest::keyClick(f->grade1, Qt::Key_Left);
    EXPECT_EQ(cursor(f->grade1), QStringLiteral("0,0"));
    f->grade1->setCurrentCell(1, 0);
    msg.responde(true);
    digita(f->grade1, {});
    EXPECT_EQ(textos(msg), (std::vector<std::string>{"Deseja gravar essa conferência? ",
                                                     "Conferência salva com sucesso"}));
    EXPECT_EQ(linhasdaconsulta("select codproduto,quantidade,situacao from confcega", "|", true),
              QStringList{"1|1|PENDENTE"});
    definerespostamodal({});
}

// A count that matches the transfer closes the check with nothing to move; a product counted
// but never sent comes into this store and leaves the origin.
TEST(Transferencia, ACheckAsSentMovesNothingAndAProductNotSentComesFromTheOrigin)
{
    for (const bool amais : {false, true}) {
        SCOPED_TRACE(amais ? "a product not sent" : "as sent");
        InstalacaoTeste inst;
        preparaloja(inst);
        const int entrada = transfere10();
        ASSERT_GT(entrada, 0);
        MensageiroRoteiro msg;
        auto f = confere(entrada, QStringLiteral("10"));
        if (amais) {
            celula(f->grade1, 1, 0, QStringLiteral("2"));
            f->grade1->setCurrentCell(1, 0);
            f->mostra(f->grade1);
            celula(f->grade1, 1, 5, QStringLiteral("3"));
        }
        msg.responde(true);             // finish
        if (amais) msg.responde(false); // accept the difference
        f->b13Click();
        EXPECT_EQ(int(textos(msg).size()), amais ? 2 : 1);
        EXPECT_EQ(linhasdaconsulta("select codproduto,situacao,coalesce(diferenca,'') from "
                                   "confcega order by codproduto",
                                   "|", true),
                  (amais ? QStringList{"1|CONFERIDA|", "2|CONFERIDA|SIM"}
                         : QStringList{"1|CONFERIDA|NAO"}));
        EXPECT_EQ(conta(geral->conexao, "select count(*) from fec_entradas where "
                                        "tipo_entrada='ACERTO NA CONFERÊNCIA'"),
                  2);
        EXPECT_EQ(linhasdaconsulta("select f.codloja,i.codigo_produto,i.quantidade from "
                                   "fec_entradas f join entradas i on i.numero=f.numero where "
                                   "f.tipo_entrada='ACERTO NA CONFERÊNCIA' order by f.codloja",
                                   "|", true),
                  (amais ? QStringList{"1|2|-3", "2|2|3"} : QStringList{}));
        EXPECT_EQ(estoque(1, 1), QStringLiteral("0"));
        EXPECT_EQ(estoque(1, 2), QStringLiteral("10"));
        EXPECT_EQ(estoque(2, 1), amais ? QStringLiteral("7") : QStringLiteral("10"));
        EXPECT_EQ(estoque(2, 2), amais ? QStringLiteral("3") : QStringLiteral("0"));
        definerespostamodal({});
    }
}

// ---- a till killed during a transfer and during a check's finish ----

namespace {

const char *variaveltransf = "BALCORA_QUEDA_TRANSF";
const char *variavelconf = "BALCORA_QUEDA_CONF";
const char *marca = "CORTE-AQUI";

struct Corte
{
    const char *padrao;
    int vez;
};

// Runs the child at each cut on a fresh store; `confere` looks at what the stop left.
template<class Prepara, class Confere>
void cortes(const char *variavel,
            const char *filho,
            std::initializer_list<Corte> lista,
            Prepara prepara,
            Confere confere)
{
    for (const Corte &c : lista) {
        SCOPED_TRACE(std::string(c.padrao) + " #" + std::to_string(c.vez));
        InstalacaoTeste inst;
        preparaloja(inst);
        prepara();
        delete geral;
        geral = nullptr;
        const ProcessoFilho processo =
            matanamarca(variavel, QString::fromLatin1(c.padrao) + "|" + QString::number(c.vez),
                        QString::fromLatin1(filho), marca);
        ASSERT_TRUE(processo.marcou) << processo.impresso.toStdString();
        EXPECT_TRUE(processo.morto());
        criageral();
        dadosdasessao();
        confere();
    }
}

} // namespace

TEST(QuedaTransferencia, ProcessoFilho)
{
    const QString corte = cortedopai(variaveltransf);
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the crash test";
    criageral();
    dadosdasessao();
    paranocorte(corte, marca);
    MensageiroRoteiro msg;
    auto f = transferelivre(QStringLiteral("3"));
    celula(f->grade, 1, 0, QStringLiteral("2"));
    f->grade->setCurrentCell(1, 0);
    f->gradeEnter(f->grade);
    celula(f->grade, 1, 6, QStringLiteral("4"));
    f->gradeEnter(f->grade);
    msg.responde(true);
    f->bfinalizaClick();
    esperanamarca(marca);
}

TEST(QuedaTransferencia, ATransferKilledAtAnyStatementMovesAllOrNothing)
{
    cortes(
        variaveltransf, "QuedaTransferencia.ProcessoFilho",
        {{"insert into fec_entradas", 1},
         {"insert into entradas", 1},
         {"insert into entradas", 2},
         {"update fec_entradas", 1},
         {"insert into fec_entradas", 2},
         {"insert into entradas", 3},
         {"insert into entradas", 4},
         {"update fec_entradas", 2},
         {"insert into estoque_sync", 1},
         {"insert into estoque_sync", 2},
         {"", 0}},
        [] { integrador(); },
        [] {
            const int entradas = conta(geral->conexao, "select count(*) from fec_entradas");
            const int fila = conta(geral->conexao, "select count(*) from estoque_sync");
            if (entradas == 0) {
                EXPECT_EQ(estoque(1, 1), QStringLiteral("10"));
                EXPECT_EQ(estoque(2, 2), QStringLiteral("0"));
                EXPECT_EQ(conta(geral->conexao, "select count(*) from entradas"), 0);
                EXPECT_EQ(fila, 0);
                return;
            }
            EXPECT_EQ(entradas, 2);
            EXPECT_EQ(fila, 2);
            EXPECT_EQ(conta(geral->conexao, "select count(*) from fec_entradas where "
                                            "processouestoque='SIM'"),
                      2);
            EXPECT_EQ(estoque(1, 1), QStringLiteral("7"));
            EXPECT_EQ(estoque(2, 1), QStringLiteral("6"));
            EXPECT_EQ(estoque(1, 2), QStringLiteral("3"));
            EXPECT_EQ(estoque(2, 2), QStringLiteral("4"));
        });
}

TEST(QuedaConferencia, ProcessoFilho)
{
    const QString corte = cortedopai(variavelconf);
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the crash test";
    criageral();
    dadosdasessao();
    const int entrada = valor(geral->conexao, "select max(numero) from fec_entradas").toInt();
    MensageiroRoteiro msg;
    auto f = confere(entrada, QStringLiteral("8"));
    paranocorte(corte, marca);
    msg.responde(true);
    msg.responde(false);
    f->b13Click();
    esperanamarca(marca);
}

TEST(QuedaConferencia, ACheckKilledWhileFinishingStaysPendingOrClosesWithBothAdjustments)
{
    cortes(
        variavelconf, "QuedaConferencia.ProcessoFilho",
        {{"delete from confcega", 1},
         {"insert into confcega", 1},
         {"update confcega", 1},
         {"insert into fec_entradas", 1},
         {"insert into entradas", 1},
         {"update fec_entradas", 1},
         {"insert into fec_entradas", 2},
         {"update fec_entradas", 2},
         {"update confcega", 2},
         {"insert into estoque_sync", 1},
         {"", 0}},
        [] {
            transfere10();
            integrador(2);
        },
        [] {
            const int acertos = conta(geral->conexao, "select count(*) from fec_entradas where "
                                                      "tipo_entrada='ACERTO NA CONFERÊNCIA'");
            const int conferidas =
                conta(geral->conexao, "select count(*) from confcega where situacao='CONFERIDA'");
            const int fila = conta(geral->conexao, "select count(*) from estoque_sync");
            if (acertos == 0) {
                EXPECT_EQ(conferidas, 0);
                EXPECT_EQ(fila, 0);
                EXPECT_EQ(estoque(1, 1), QStringLiteral("0"));
                EXPECT_EQ(estoque(1, 2), QStringLiteral("10"));
                return;
            }
            EXPECT_EQ(acertos, 2);
            EXPECT_EQ(conferidas, 1);
            EXPECT_EQ(fila, 1);
            EXPECT_EQ(estoque(1, 1), QStringLiteral("2"));
            EXPECT_EQ(estoque(1, 2), QStringLiteral("8"));
        });
}
