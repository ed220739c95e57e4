// The code fields of the forms (customer, product, store, cash record): the longest
// code each takes stays as typed, or as the program put it, once the field is left.
#include "apoiovenda.h"
#include "catalogue/uprodutos.h"
#include "core/widgets/evnumedit.h"
#include "fiscal/store/uloja.h"
#include "saledialogs/u_recpdv.h"
#include "saledialogs/ubaixarecpdv.h"
#include "tillfunctions/ucaixa.h"

#include <QFocusEvent>
#include <functional>
#include <memory>

using namespace apoiovenda;

// Shown with thousands dots, a code of n digits takes more than the n characters its field
// allows and loses its last digits ("123456" read back as 12345), or reaches the document
// and the key it is copied to as "1.234.567.890". Neither may happen.
TEST(Codigos, TheLongestCodeOfEachFieldIsKeptAsTyped)
{
    struct Caso
    {
        const char *nome;
        const char *codigo;
        // Makes the form (kept in `forma`) and gives its field back.
        std::function<TEvNumEdit *(std::unique_ptr<QWidget> &forma)> campo;
    } casos[] = {
        {"cash record", "1234567890",
         [](std::unique_ptr<QWidget> &forma) {
             auto *f = new Tfcaixa;
             forma.reset(f);
             return f->tcodigo;
         }},
        {"cash seller", "1234567890",
         [](std::unique_ptr<QWidget> &forma) {
             auto *f = new Tfcaixa;
             forma.reset(f);
             return f->tvendedor;
         }},
        {"store", "1234567890",
         [](std::unique_ptr<QWidget> &forma) {
             auto *f = new Tfloja;
             forma.reset(f);
             return f->tcodigo;
         }},
        {"customer of the instalment plan", "1234567890",
         [](std::unique_ptr<QWidget> &forma) {
             auto *f = new Tfrecpdv;
             forma.reset(f);
             return f->tcliente;
         }},
        {"customer of the settlement", "123456",
         [](std::unique_ptr<QWidget> &forma) {
             auto *f = new Tfbaixarecpdv;
             forma.reset(f);
             return f->tcliente;
         }},
        {"product split", "1234567",
         [](std::unique_ptr<QWidget> &forma) {
             auto *f = new Tfprodutos;
             forma.reset(f);
             return f->CODprod_desmembrado;
         }},
        {"product of the composition", "12345678901",
         [](std::unique_ptr<QWidget> &forma) {
             auto *f = new Tfprodutos;
             forma.reset(f);
             return f->tprodutoproducao;
         }},
    };
    Loja loja(QStringLiteral(
        "insert into clientes(codigo,nome) values(1234567890,'MARIA');"
        "insert into clientes(codigo,nome) values(123456,'JOSE');"
        "insert into produtos(codigo,descricao,unidade) values('1234567','FARINHA','KG');"
        "insert into produtos(codigo,descricao,unidade) values('12345678901','ACUCAR','KG');"));
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString codigo = QString::fromLatin1(c.codigo);
        std::unique_ptr<QWidget> forma;
        TEvNumEdit *campo = c.campo(forma);
        ASSERT_TRUE(campo);
        // the operator types it where the field takes it; else the program puts it there
        QFocusEvent entra(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(campo, &entra);
        if (campo->isEnabled()) {
            campo->selectAll();
            QTest::keyClicks(campo, codigo);
        } else {
            campo->setValue(Money::fromText(codigo));
        }
        QFocusEvent sai(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(campo, &sai);
        EXPECT_EQ(campo->text(), codigo) << loja.caixa.textos().join('|').toStdString();
        EXPECT_EQ(campo->value(), Money::fromText(codigo));
    }
}
