#include "entrada.h"
#include "evcheckbox.h"
#include "evdateedit.h"
#include "evdbgrid3d.h"
#include "evlabel3d.h"
#include "evnumedit.h"
#include "evzeroedit.h"
#include "testsupport/roteiro.h"
#include "testsupport/teclasnotempo.h"

#include <QClipboard>
#include <QGuiApplication>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A window holding the field, shown and active, with the focus moved into the field the way
// the operator's Tab would.
template<typename W> struct Janela
{
    QWidget janela;
    W *campo = new W(&janela);
    QLineEdit *outro = new QLineEdit(&janela);
    Janela()
    {
        auto *l = new QVBoxLayout(&janela);
        l->addWidget(outro);
        l->addWidget(campo);
        janela.show();
        janela.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&janela));
        outro->setFocus();
    }
    void entra() { campo->setFocus(Qt::TabFocusReason); }
    void sai() { outro->setFocus(Qt::TabFocusReason); }
};

void digita(QWidget *w, const QString &teclas)
{
    for (QChar c : teclas) {
        if (c == '#')
            QTest::keyClick(w, Qt::Key_Period, Qt::KeypadModifier); // keypad decimal key
        else
            QTest::keyClicks(w, QString(c));
    }
}

} // namespace

TEST(TEvNumEdit, TypingReplacesTheValueAndIsShapedOnEnter)
{
    struct Caso
    {
        int decimais;
        bool negativo;
        QString teclas;
        QString texto;
        int64_t bruto;
        QStringList avisos;
    };
    const QString numeros = QStringLiteral("Este campo aceita somente números");
    const QString grande =
        QStringLiteral("Valor muito grande para este campo: no máximo 11 dígitos antes da vírgula");
    const Caso casos[] = {
        {2, false, "1234,5", "1.234,50", 12345000, {}},
        {2, false, "1234#5", "1.234,50", 12345000, {}}, // keypad decimal key
        {2, false, "12.7", "12,70", 127000, {}},        // a dot typed is the decimal comma
        {2, false, "3,456", "3,45", 34500, {}},         // third decimal refused
        {2, false, "7a8b", "78,00", 780000, {numeros, numeros}}, // letters refused, and told
        {2, false, "1e9", "19,00", 190000, {numeros}},
        {2, false, "-5", "5,00", 50000, {"Este campo não aceita valores negativos"}},
        {2, true, "5-", "-5,00", -50000, {}},           // minus flips the sign
        {0, false, "12,5", "125", 1250000, {}},         // no decimals: no comma
        {3, false, "0,125", "0,125", 1250, {}},
        // a twelfth digit before the comma is refused, and told; decimals still go in
        {2, false, "1234567890123,5", "12.345.678.901,50", 123456789015000, {grande, grande}},
        {2, false, "000000000001", "1,00", 10000, {}}, // leading zeros are no digits
    };
    for (const Caso &c : casos) {
        MensageiroRoteiro roteiro;
        Janela<TEvNumEdit> j;
        j.campo->setDecimais(c.decimais);
        j.campo->setPermiteNegativo(c.negativo);
        j.campo->setValue(Money(99));
        j.entra();
        digita(j.campo, c.teclas);
        QTest::keyClick(j.campo, Qt::Key_Return);
        EXPECT_EQ(j.campo->text(), c.texto) << c.teclas.toStdString();
        EXPECT_EQ(j.campo->value().raw(), c.bruto) << c.teclas.toStdString();
        const std::vector<QString> textos = roteiro.textos();
        EXPECT_EQ(QStringList(textos.begin(), textos.end()), c.avisos) << c.teclas.toStdString();
    }

    // pasted text with anything but a figure is refused whole, and told
    MensageiroRoteiro roteiro;
    Janela<TEvNumEdit> j;
    j.entra();
    QGuiApplication::clipboard()->setText(QStringLiteral("1e5"));
    QTest::keyClick(j.campo, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(j.campo->text(), "0,00");
    ASSERT_EQ(roteiro.textos().size(), 1u);
    EXPECT_EQ(roteiro.textos()[0], numeros);
    QGuiApplication::clipboard()->setText(QStringLiteral("15,5"));
    QTest::keyClick(j.campo, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(j.campo->text(), "15,5");
    EXPECT_EQ(roteiro.textos().size(), 1u);
    // a figure too large to keep, pasted, is refused whole too
    j.campo->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("1234567890123456789012345"));
    QTest::keyClick(j.campo, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(j.campo->text(), "15,5");
    ASSERT_EQ(roteiro.textos().size(), 2u);
    EXPECT_TRUE(roteiro.textos()[1].startsWith("Valor muito grande"))
        << roteiro.textos()[1].toStdString();
}

TEST(TEvNumEdit, ValueTextAndSql)
{
    Janela<TEvNumEdit> j;
    QSignalSpy mudou(j.campo, &TEvNumEdit::valueChanged);
    j.campo->setValue(Money::fromRaw(12345600));
    EXPECT_EQ(j.campo->text(), "1.234,56");
    EXPECT_EQ(j.campo->valorSql(), "1234.56");
    EXPECT_FALSE(mudou.isEmpty());
    j.campo->setValue(Money());
    EXPECT_EQ(j.campo->valorSql(), "0");
    // Leaving the field puts the typed figure in shape; an emptied field stays empty.
    j.entra();
    digita(j.campo, "12,5");
    j.sai();
    EXPECT_EQ(j.campo->text(), "12,50");
    EXPECT_EQ(j.campo->valorSql(), "12.5");
    j.campo->limpa();
    EXPECT_TRUE(j.campo->text().isEmpty());
    EXPECT_TRUE(j.campo->isZero());
    j.entra();
    j.sai();
    EXPECT_TRUE(j.campo->text().isEmpty());
    // A code of five digits in a field of five characters: shown without the thousands dot,
    // it keeps its last digit whether typed or put there.
    j.campo->setDecimais(0);
    j.campo->setMaxLength(5);
    j.campo->setMilhares(false);
    j.entra();
    digita(j.campo, "12345");
    j.sai();
    EXPECT_EQ(j.campo->text(), "12345");
    EXPECT_EQ(j.campo->inteiro(), 12345);
    j.campo->setValue(54321);
    EXPECT_EQ(j.campo->inteiro(), 54321);
}

TEST(TEvNumEdit, AnAmountAsLongAsItsFieldKeepsEveryDigitWhenItsDotsAreAdded)
{
    MensageiroRoteiro roteiro;
    Janela<TEvNumEdit> j;
    j.campo->setMaxLength(10);
    j.entra();
    digita(j.campo, "1234567,89");
    j.sai();
    EXPECT_EQ(j.campo->text(), "1.234.567,89");
    EXPECT_EQ(j.campo->value(), Money::fromText("1234567,89"));
    j.campo->setValue(Money::fromText("9876543,21"));
    EXPECT_EQ(j.campo->text(), "9.876.543,21");
    EXPECT_EQ(j.campo->value(), Money::fromText("9876543,21"));
    // typed over, the field takes its ten characters again, no more
    j.entra();
    digita(j.campo, "123456789012");
    EXPECT_EQ(j.campo->text(), "1234567890");
    EXPECT_EQ(j.campo->maxLength(), 10);
    EXPECT_TRUE(roteiro.textos().empty());
}

// A scanner's code read into a weight ("0," and three decimals) fills the decimals and the rest
// of its digits have no room: the field keeps what fits and remembers that more came, until
// its text changes. A start the program gives it is typed on, not over, when it takes the
// focus.
TEST(TEvNumEdit, DigitsWithNoRoomAreRememberedUntilTheTextChanges)
{
    MensageiroRoteiro roteiro;
    Janela<TEvNumEdit> j;
    j.campo->setDecimais(3);
    j.campo->continuade(QStringLiteral("0,"));
    j.entra();
    digita(j.campo, "5");
    EXPECT_EQ(j.campo->text(), "0,5");
    EXPECT_FALSE(j.campo->transbordou());
    digita(j.campo, "00");
    EXPECT_FALSE(j.campo->transbordou());
    digita(j.campo, "7890000010047");
    EXPECT_EQ(j.campo->text(), "0,500");
    EXPECT_TRUE(j.campo->transbordou());
    QTest::keyClick(j.campo, Qt::Key_Backspace);
    EXPECT_FALSE(j.campo->transbordou());
    // past the digits before the comma, told as it is typed
    j.campo->setDecimais(0);
    j.campo->setValue(Money());
    j.entra();
    digita(j.campo, "123456789012");
    EXPECT_TRUE(j.campo->transbordou());
    // put in shape as the focus leaves for the message, it still holds a cut figure
    j.sai();
    EXPECT_TRUE(j.campo->transbordou());
    j.campo->setValue(Money(1));
    EXPECT_FALSE(j.campo->transbordou());
    ASSERT_EQ(roteiro.textos().size(), 1u);
    EXPECT_TRUE(roteiro.textos()[0].startsWith("Valor muito grande"));
}

// A weight typed in full over the box's "0," is that weight: the digits typed before the comma
// are the whole part. The grams alone still go after the start.
TEST(TEvNumEdit, AWeightTypedInFullOverTheStartIsTaken)
{
    MensageiroRoteiro roteiro;
    for (const auto &[digitado, texto] :
         {std::pair{"0,750", "0,750"}, std::pair{"1,5", "1,5"}, std::pair{"750", "0,750"},
          std::pair{",25", "0,25"}, std::pair{"0.5", "0,5"}}) {
        SCOPED_TRACE(digitado);
        Janela<TEvNumEdit> j;
        j.campo->setDecimais(3);
        j.campo->continuade(QStringLiteral("0,"));
        j.entra();
        digita(j.campo, QString::fromLatin1(digitado));
        EXPECT_EQ(j.campo->text(), texto);
        EXPECT_FALSE(j.campo->transbordou());
    }
    EXPECT_TRUE(roteiro.textos().empty());
}

// A code scanned into an amount has more digits than go before the comma: the field keeps them
// out, says nothing under the code's own digits, and refuses the code at its Enter, showing
// again the value it held. A person who types one digit too many is told at once.
TEST(TEvNumEdit, ACodeScannedPastTheWholeDigitsIsRefusedAtItsEnter)
{
    vigiaentrada();
    MensageiroRoteiro roteiro;
    Janela<TEvNumEdit> j;
    j.campo->setValue(Money::fromText("12,5"));
    j.entra();
    QSignalSpy enter(j.campo, &QLineEdit::returnPressed);
    leituranotempo(j.campo, QStringLiteral("7890000010016"), 500000, 4);
    EXPECT_EQ(j.campo->text(), "12,50");
    EXPECT_EQ(enter.count(), 0);
    ASSERT_EQ(roteiro.textos().size(), 1u);
    EXPECT_TRUE(roteiro.textos()[0].startsWith("Valor não aceito: chegaram mais dígitos"));
    j.campo->setValue(Money());
    j.entra();
    quint32 tempo = 510000;
    for (const QChar c : QStringLiteral("123456789012")) {
        teclanotempo(j.campo, Qt::Key(c.unicode()), tempo);
        tempo += 200;
    }
    EXPECT_TRUE(j.campo->transbordou());
    ASSERT_EQ(roteiro.textos().size(), 2u);
    EXPECT_TRUE(roteiro.textos()[1].startsWith("Valor muito grande"));
}

TEST(TEvDateEdit, DatesAndTheNoDateText)
{
    Janela<TEvDateEdit> j;
    EXPECT_EQ(j.campo->text(), "00/00/0000");
    EXPECT_FALSE(j.campo->temData());
    j.campo->setDate(QDate(2024, 12, 25));
    EXPECT_EQ(j.campo->text(), "25/12/2024");
    EXPECT_EQ(j.campo->textoData(), "25/12/2024");
    j.campo->setDate(QDate());
    EXPECT_EQ(j.campo->text(), "00/00/0000");
    EXPECT_EQ(j.campo->textoData(), "00/00/0000");

    // Typed over the mask from its first digit; letters do not get in.
    j.entra();
    QTest::keyClicks(j.campo, "0x3a0b82025");
    EXPECT_EQ(j.campo->text(), "03/08/2025");
    EXPECT_EQ(j.campo->date(), QDate(2025, 8, 3));

    // A two-digit year over an emptied mask falls within the fifty years before this one and
    // the fifty after.
    j.campo->clear();
    j.entra();
    QTest::keyClicks(j.campo, "311299");
    EXPECT_EQ(j.campo->date(), QDate(1999, 12, 31));
    EXPECT_EQ(j.campo->textoData(), "31/12/1999");
    j.campo->clear();
    j.entra();
    QTest::keyClicks(j.campo, "010125");
    EXPECT_EQ(j.campo->date(), QDate(2025, 1, 1));
    // a year left half typed is no date, not the year 202 nor 2002
    for (const auto &[digitos, data] : {std::pair{"3112202", "00/00/0000"},
                                        std::pair{"31122", "00/00/0000"},
                                        std::pair{"311220", "31/12/2020"}}) {
        j.campo->clear();
        j.entra();
        QTest::keyClicks(j.campo, digitos);
        EXPECT_EQ(j.campo->textoData(), data) << digitos;
    }

    j.campo->setText("31/02/2024"); // no such day
    EXPECT_FALSE(j.campo->date().isValid());
    EXPECT_EQ(j.campo->textoData(), "00/00/0000");
    j.campo->limpa();
    EXPECT_EQ(j.campo->text(), "00/00/0000");

    TEvDBDateEdit db;
    EXPECT_TRUE(qobject_cast<TEvDateEdit *>(&db));
    EXPECT_EQ(db.text(), "00/00/0000");
}

TEST(TEvZeroEdit, DigitsFilledWithZeros)
{
    Janela<TEvZeroEdit> j;
    j.campo->setDigitos(6);
    j.entra();
    QTest::keyClicks(j.campo, "1a2b3");
    QTest::keyClick(j.campo, Qt::Key_Enter);
    EXPECT_EQ(j.campo->text(), "000123");
    EXPECT_EQ(j.campo->valor(), 123);
    j.campo->clear();
    QTest::keyClicks(j.campo, "12345678");
    EXPECT_EQ(j.campo->text(), "123456");
    j.campo->clear();
    j.sai();
    EXPECT_TRUE(j.campo->text().isEmpty()); // no code is not code 0
    j.campo->setValor(42);
    EXPECT_EQ(j.campo->text(), "000042");
}

TEST(TEvCheckBox, TrueAndFalseTexts)
{
    TEvCheckBox c;
    EXPECT_EQ(c.valorTexto(), "False");
    c.carregaValor(" true ");
    EXPECT_TRUE(c.isChecked());
    EXPECT_EQ(c.valorTexto(), "True");
    c.carregaValor("FALSE"); // loading a row never unchecks
    EXPECT_TRUE(c.isChecked());
    c.setValorTexto("False");
    EXPECT_FALSE(c.isChecked());
    c.setValorTexto("TRUE");
    EXPECT_TRUE(c.isChecked());
    c.setValorTexto("False");
    c.carregaValor("1"); // the True a MySQL database kept
    EXPECT_TRUE(c.isChecked());
}

TEST(TEvLabel3D, ShadowLeavesRoomAndPaints)
{
    TEvLabel3D l("TOTAL");
    const QSize plano = QLabel("TOTAL").sizeHint();
    l.setProfundidade(2);
    EXPECT_EQ(l.sizeHint(), plano + QSize(4, 4));
    l.setCorTexto(Qt::white);
    l.setCorSombra(Qt::black);
    l.resize(l.sizeHint());
    const QImage img = l.grab().toImage();
    bool branco = false, preto = false;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            branco |= c == Qt::white;
            preto |= c == Qt::black;
        }
    EXPECT_TRUE(branco);
    EXPECT_TRUE(preto);
}

namespace {

struct GradeTeste
{
    Dataset dados;
    QWidget janela;
    TEvDBGrid3D *grade = new TEvDBGrid3D(&janela);
    GradeTeste()
    {
        dados.createDataSet({"codigo", "nome", "valor", "emissao", "situacao"});
        auto linha = [&](int cod, const char *nome, QVariant valor, QDate d, const char *sit) {
            dados.append();
            dados.setField("codigo", cod);
            dados.setField("nome", nome);
            dados.setField("valor", valor);
            dados.setField("emissao", d);
            dados.setField("situacao", sit);
            dados.post();
        };
        linha(1, "ANA", 1234.5, QDate(2024, 1, 2), "ABERTO");
        linha(2, "BETO", -0.5, QDate(2024, 3, 4), "cancelado ");
        linha(3, "CIDA", QVariant::fromValue(Money::fromRaw(100000)), QDate(), "ABERTO");
        dados.first();
        auto *l = new QVBoxLayout(&janela);
        l->addWidget(grade);
        janela.resize(600, 300);
        janela.show();
        grade->setDataset(&dados);
    }
    QString celula(int r, const QString &campo) const
    {
        return grade->model()->index(r, grade->indiceColuna(campo)).data().toString();
    }
};

} // namespace

TEST(TEvDBGrid3D, ShowsTheRowsWithCaptionsAndAmountsInBrazilianForm)
{
    GradeTeste g;
    ASSERT_EQ(g.grade->model()->rowCount(), 3);
    ASSERT_EQ(g.grade->colunaCount(), 5);
    EXPECT_EQ(g.grade->model()->headerData(1, Qt::Horizontal).toString(), "nome");
    g.grade->setTitulo("NOME", "Cliente");
    EXPECT_EQ(g.grade->model()->headerData(1, Qt::Horizontal).toString(), "Cliente");
    EXPECT_EQ(g.celula(0, "valor"), "1.234,50");
    EXPECT_EQ(g.celula(1, "valor"), "-0,50");
    EXPECT_EQ(g.celula(2, "valor"), "10,00");
    EXPECT_EQ(g.celula(0, "emissao"), "02/01/2024");
    EXPECT_EQ(g.celula(2, "emissao"), "");
    EXPECT_EQ(g.grade->tipoCampo("valor"), TEvDBGrid3D::TipoCampo::Decimal);
    EXPECT_EQ(g.grade->tipoCampo("emissao"), TEvDBGrid3D::TipoCampo::Data);
    EXPECT_EQ(g.grade->tamanhoCampo("nome"), 4);

    // Columns chosen by the caller: their captions and widths, in their order.
    g.grade->setColunas({{"nome", "Nome do cliente", 200}, {"codigo", "Código", 60}});
    EXPECT_EQ(g.grade->model()->columnCount(), 2);
    EXPECT_EQ(g.grade->columnWidth(0), 200);
    EXPECT_EQ(g.celula(1, "nome"), "BETO");
    g.grade->setLargura(1, 90);
    EXPECT_EQ(g.grade->columnWidth(1), 90);
    // Reopening keeps them.
    g.grade->atualiza();
    EXPECT_EQ(g.grade->colunaCount(), 2);
    EXPECT_EQ(g.grade->model()->headerData(0, Qt::Horizontal).toString(), "Nome do cliente");
}

TEST(TEvDBGrid3D, SelectionIsTheDatasetsCurrentRow)
{
    GradeTeste g;
    g.dados.moveTo(2);
    g.grade->atualiza();
    EXPECT_EQ(g.grade->linhaAtual(), 2);
    EXPECT_EQ(g.dados["nome"].asString(), "CIDA");
    g.grade->setFocus();
    QTest::keyClick(g.grade, Qt::Key_Up);
    EXPECT_EQ(g.grade->linhaAtual(), 1);
    EXPECT_EQ(g.dados["nome"].asString(), "BETO");
    g.grade->setLinhaAtual(0);
    EXPECT_EQ(g.dados["codigo"].asInteger(), 1);
}

TEST(TEvDBGrid3D, RowColouringHook)
{
    GradeTeste g;
    // The lookup's rule: the chosen column blue where it holds the value, red elsewhere.
    g.grade->setColorir([](const TEvLinhaGrade &linha, const QString &campo, TEvCorCelula &cor) {
        if (campo.compare("situacao", Qt::CaseInsensitive) != 0) return;
        const bool igual = linha.campo("SITUACAO").asString().trimmed().toUpper() == "CANCELADO";
        cor.texto = igual ? QColor(Qt::blue) : QColor(Qt::red);
    });
    const int col = g.grade->indiceColuna("situacao");
    auto cor = [&](int r, int c) {
        return g.grade->model()->index(r, c).data(Qt::ForegroundRole).value<QColor>();
    };
    EXPECT_EQ(cor(0, col), QColor(Qt::red));
    EXPECT_EQ(cor(1, col), QColor(Qt::blue));
    EXPECT_FALSE(g.grade->model()->index(1, 0).data(Qt::ForegroundRole).isValid());
}

namespace {

// Records the keys that reach the window holding the grid.
class Receptor : public QWidget
{
public:
    QList<int> teclas;

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() != Qt::Key_Control) teclas << e->key();
    }
};

} // namespace

TEST(TEvDBGrid3D, KeysReachTheFormAndDoubleClickIsEnter)
{
    Dataset dados;
    dados.createDataSet({"codigo"});
    dados.append();
    dados.setField("codigo", 5);
    dados.post();
    Receptor form;
    auto *grade = new TEvDBGrid3D(&form);
    grade->setDataset(&dados);
    form.resize(300, 200);
    grade->resize(300, 200);
    form.show();
    QSignalSpy enter(grade, &TEvDBGrid3D::enter);
    QSignalSpy esc(grade, &TEvDBGrid3D::esc);
    QSignalSpy titulo(grade, &TEvDBGrid3D::tituloClicado);

    QTest::keyClick(grade, Qt::Key_Return);
    QTest::keyClick(grade, Qt::Key_Escape);
    QTest::keyClick(grade, Qt::Key_Delete, Qt::ControlModifier);
    const QRect r = grade->visualRect(grade->model()->index(0, 0));
    QTest::mouseDClick(grade->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(enter.size(), 2);
    EXPECT_EQ(esc.size(), 1);
    EXPECT_EQ(form.teclas, (QList<int>{Qt::Key_Return, Qt::Key_Escape, Qt::Key_Return}));

    QTest::mouseClick(grade->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(grade->horizontalHeader()->sectionPosition(0) + 5, 5));
    ASSERT_EQ(titulo.size(), 1);
    EXPECT_EQ(titulo.at(0).at(0).toString(), "codigo");
}
