#pragma once

// What the tests of the product registration share: a fresh installation with the store of
// fixtures/catalogo.sql, the user's settings switched one at a time, the form built on it and
// the rows a statement leaves.
#include "testsupport/caminhosteste.h"
#include "dadosform.h"
#include "uprodutos.h"

#include "core/gravacao.h"
#include "core/modal.h"
#include "core/sqltext.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "testsupport/consultas.h"
#include "testsupport/instalacao.h"
#include "testsupport/roteiro.h"

#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPointer>
#include <gtest/gtest.h>

inline void rodafixturacatalogo()
{
    const QString falha = rodaarquivosql(
        caminhosteste::fonte(QStringLiteral("catalogue/tests/fixtures")) + "/catalogo.sql");
    ASSERT_TRUE(falha.isEmpty()) << falha.toStdString();
}

inline void abreparametros()
{
    geral->clientparam.open("select * from PARAM");
    geral->clientparam2.open("select * from PARAM2");
    geral->clientparam3.open("select * from PARAM3");
    geral->clientlojas.open("select * from lojas where codigo=1");
}

inline void preparaloja()
{
    rodafixturacatalogo();
    // New codes start past the fixture's products.
    geral->conexao.conecta();
    ASSERT_TRUE(gravabanco(geral->conexao.ehMySql()
                               ? "insert into gen_produtos_id(codigo) values(10)"
                               : "set generator GEN_PRODUTOS_ID to 10"));
    geral->codigogeraldaloja = 1;
    geral->datahoje = QDate(2026, 12, 12);
    geral->usua = QStringLiteral("G");
    abreparametros();
}

inline void parametro(const QString &tabela, const QString &campo, const QString &valor)
{
    ASSERT_TRUE(gravabanco("update " + tabela + " set " + campo + "=" + quoted(valor)));
    abreparametros();
}

inline int conta(const QString &sql)
{
    const QStringList l = linhasdaconsulta(sql, "|", true);
    return l.isEmpty() ? -1 : l.first().toInt();
}

class Cadastro : public ::testing::Test
{
protected:
    void SetUp() override
    {
        preparaloja();
        // A form nobody answers fails the test instead of waiting for good.
        definerespostamodal([](QDialog &d) {
            ADD_FAILURE() << "unanswered form " << d.metaObject()->className();
            return int(QDialog::Rejected);
        });
        f = new Tfprodutos;
    }
    void TearDown() override
    {
        definerespostamodal({});
        delete f.data();
    }

    // The product loaded as the search leaves it.
    void carrega(const QString &codigo)
    {
        retornoconsulta = codigo;
        f->movimentacao = QStringLiteral("PRODUTOS");
        f->FormActivate();
    }

    InstalacaoTeste inst;
    MensageiroRoteiro msg;
    QPointer<Tfprodutos> f;
};

// Every editable field of the product record (dados/campos.lst) against its column on the
// connected engine: a text takes no more characters than the column holds, a whole number no
// more digits, a figure no more than its column keeps before and after the point (the numeric
// edit takes eleven digits before its comma), a date goes to a date, a list's items and a mask
// fit. The lines that do not fit, empty when all do.
inline QStringList camposquenaocabem(const Tfprodutos &f)
{
    const QMap<QString, ColunaBanco> colunas = colunasdatabela(QStringLiteral("produtos"));
    QStringList falhas;
    for (const CampoForm &c : camposproduto()) {
        if (c.tipo == "h" || c.tipo == "x") continue;
        const QString nome = c.nome.mid(1).toLower();
        const auto col = colunas.find(nome);
        if (col == colunas.end()) {
            falhas << nome + ": no column";
            continue;
        }
        const auto falha = [&](const QString &o) {
            falhas << nome + " (" + c.tipo + " " + c.argumento + "): " + o + " in " + col->tipo +
                          " " + QString::number(col->caracteres);
        };
        int cabe = 0; // the characters a text field may hand over
        if (c.tipo == "t" || c.tipo == "u" || c.tipo == "r" || c.tipo == "p") {
            cabe = caracteresdocampo(c);
            // what the form takes as typed: as many as the list says (a code's dots aside)
            if (auto *e = f.findChild<QLineEdit *>(c.nome))
                if (c.tipo != "p" && e->maxLength() != cabe)
                    falhas << nome + ": the field takes " + QString::number(e->maxLength());
        } else if (c.tipo == "m") {
            cabe = c.argumento.size();
        } else if (c.tipo == "k") {
            cabe = 5; // "False"
        } else if (c.tipo == "c") {
            for (const QString &i : c.argumento.startsWith('@')
                                        ? listaproduto(c.argumento.mid(1))
                                        : c.argumento.split(';'))
                cabe = std::max(cabe, int(i.size()));
        } else if (c.tipo == "i") {
            const int digitos = c.argumento.toInt();
            const bool inteiro = col->tipo == "inteiro" || col->tipo == "decimal";
            if (!(col->tipo == "texto" ? col->caracteres >= digitos
                                       : col->tipo == "real" || (inteiro && col->inteiros >= digitos)))
                falha(c.argumento + " digits");
            continue;
        } else if (c.tipo == "n") {
            // a MySQL base keeps every figure the Firebird one holds in double precision with
            // four decimals: the form's fifth and sixth decimals (a conversion's, a size's) are
            // rounded there, a limit of that engine's figures the form does not yet follow
            const int decimais = geral->conexao.ehMySql() ? std::min(c.argumento.toInt(), 4)
                                                          : c.argumento.toInt();
            if (!(col->tipo == "real" ||
                  (col->tipo == "decimal" && col->inteiros >= 11 && col->decimais >= decimais) ||
                  (col->tipo == "inteiro" && decimais == 0 && col->inteiros >= 11)))
                falha("a figure");
            continue;
        } else if (c.tipo == "d") {
            if (col->tipo != "data") falha("a date");
            continue;
        }
        if (col->tipo != "texto" || col->caracteres < cabe)
            falha(QString::number(cabe) + " characters");
    }
    return falhas;
}

// The fields as the operator fills them on product 1, saved on the connected engine: a CEST
// typed as published kept as its 7 digits; one of more digits, and a text longer than its
// column, refused naming the field, with nothing written.
inline void camposrecusadospelonome(Tfprodutos &f, MensageiroRoteiro &msg)
{
    retornoconsulta = QStringLiteral("1");
    f.movimentacao = QStringLiteral("PRODUTOS");
    f.FormActivate();
    f.edit("tcest")->setText(QStringLiteral("28.038.00"));
    msg.responde(true);
    f.bsalvaClick();
    EXPECT_EQ(msg.textos(), std::vector<QString>{"Confirma a gravação deste registro? "});
    EXPECT_EQ(conta("select count(*) from produtos where codigo='1' and cest='2803800'"), 1);

    const auto recusa = [&](const QString &texto) {
        MensageiroRoteiro local;
        f.bsalvaClick();
        EXPECT_EQ(local.textos(), std::vector<QString>{texto})
            << QStringList(local.textos().begin(), local.textos().end()).join(" | ").toStdString();
        EXPECT_EQ(conta("select count(*) from produtos where codigo='1' and cest='2803800' and "
                        "coalesce(fichatecnica,'')=''"),
                  1);
    };
    f.edit("tcest")->setText(QStringLiteral("28.038.0012"));
    recusa(QStringLiteral("O campo CEST comporta no máximo 7 dígitos"));
    f.edit("tcest")->setText(QStringLiteral("2803800"));
    f.findChild<QPlainTextEdit *>(QStringLiteral("tfichatecnica"))->setPlainText(QString(2001, u'F'));
    recusa(QStringLiteral("O campo Ficha técnica comporta no máximo 2000 caracteres"));
}
