// The searches that read the back-office server, on a MariaDB server beside the till's own
// Firebird database (a store's set-up): the exchange's search of past sales, and the common
// lookup as the pre-sale dialog and the receivables screen open it there. What the operator
// types finds the rows that hold it, a backslash and an apostrophe included, and a text that
// would end its literal early and add a statement of its own changes nothing on the server.
#include "apoio.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/uconsulta.h"
#include "saledialogs/ubaixarecpdv.h"
#include "saledialogs/ucorca.h"
#include "schema/lista.h"
#include "schema/reparacao.h"
#include "stock/utroca.h"

#include <QComboBox>
#include <QRegularExpression>
#include <QLineEdit>
#include <QTableWidget>

namespace {

// The server's rows the searches look among: three names, each on a past sale (its note and
// user), a pre-sale of today and a customer; and cash rows, which the searches must not touch.
const QStringList linhasservidor = {
    "delete from fcaixa",
    "insert into fcaixa(historico,numerounico) values('PRIMEIRA','U1')",
    "insert into fcaixa(historico,numerounico) values('SEGUNDA','U2')",
};

struct NomePesquisado
{
    int numero;
    QString nome;
    QString usuario;
};

const NomePesquisado nomespesquisados[] = {
    {501, QStringLiteral("JOAO D'AVILA"), QStringLiteral("D'AVILA")},
    {502, QStringLiteral("MARIA D\\'AVILA"), QStringLiteral("D\\'AVILA")},
    {503, QStringLiteral("PEDRO \\ BARRA"), QStringLiteral("\\")},
};

// A database of the test server with the tables the searches read, made by the statements the
// repair run sends a store's MySQL database; the till then on its own Firebird database, the
// server beside it.
void preparapesquisas(const QString &banco)
{
    ServidorMysql::doAmbiente().aponta(geral->conexao, banco);
    geral->tipobancodedados = 2;
    static const QRegularExpression tabela(
        QStringLiteral(R"(^\s*(?:CREATE|ALTER)\s+TABLE\s+(?:IF\s+NOT\s+EXISTS\s+)?(\w+))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression rotina(
        QStringLiteral(R"(^\s*(?:CREATE|DROP)\s+FUNCTION\s+(?:IF\s+EXISTS\s+)?somentenumeros)"),
        QRegularExpression::CaseInsensitiveOption);
    const QStringList lidas{"FEC_NOTA", "FEC_SAIDAS", "SAIDAS", "VENDEDOR", "PRODUTOS", "GRADE",
                            "CLIENTES", "FECORCA", "ORCAMENTO", "FCAIXA", "LOJAS"};
    std::vector<schema::Lista> listas;
    for (schema::Lista l : schema::listasdobanco(QStringLiteral("principal"))) {
        std::erase_if(l.instrucoes, [&](const schema::Instrucao &i) {
            return !lidas.contains(tabela.match(i.texto).captured(1).toUpper()) &&
                   !rotina.match(i.texto).hasMatch();
        });
        listas.push_back(std::move(l));
    }
    schema::Reparacao r;
    r.definedifusao({});
    r.executa(listas, schema::Reparacao::Passo::Base);
    r.executa(listas, schema::Reparacao::Passo::Reparo);
    // the till on its own Firebird database, the server beside it
    delete geral;
    geral = nullptr;
    criageral();
    ServidorMysql::doAmbiente().usa(geral->pdv, banco);
}

// What the server holds of the tables a hostile text aims at, as one text.
std::string retratoservidor()
{
    QStringList r;
    for (const char *tabela : {"fcaixa", "fecorca", "clientes", "fec_nota", "fec_saidas"}) {
        Dataset d(&geral->pdv);
        d.open(QStringLiteral("select count(*) from ") + QLatin1String(tabela));
        r << QLatin1String(tabela) + QStringLiteral(":") + d.field(0).asString();
    }
    return r.join(' ').toStdString();
}

// The common lookup opened beside its screen: the text typed into column NOME and searched.
int pesquisanalista(const QString &texto)
{
    if (!fconsulta) {
        ADD_FAILURE() << "the lookup did not open";
        return -1;
    }
    Tfconsulta &c = *fconsulta;
    EXPECT_EQ(c.client_consulta.conexao(), &geral->pdv);
    c.listadecampos->setCurrentIndex(c.listadecampos->findText(QStringLiteral("NOME")));
    c.campo->setText(texto);
    c.consult();
    return c.client_consulta.active() ? c.client_consulta.recordCount() : 0;
}

} // namespace

TEST(PesquisasServidor, TypedTextsFindTheirRowsAndChangeNothingOnAMySqlServer)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "sem servidor MySQL";
    InstalacaoTeste inst;
    const BancoMysqlTeste banco(QStringLiteral("pesquisasservidor"));
    MensageiroRoteiro roteiro;
    preparapesquisas(banco.nome);
    if (HasFatalFailure()) return;
    geral->tipoconexaopdv = 2;
    geral->tipodoservidor = QStringLiteral("mysql");
    geral->codigogeraldaloja = 1;
    geral->datahoje = QDate::currentDate();
    geral->clientparam.open(QStringLiteral("select * from PARAM"));
    geral->clientparam2.open(QStringLiteral("select * from PARAM2"));
    geral->conexao.conecta();
    ASSERT_FALSE(geral->conexao.ehMySql());
    ASSERT_EQ(geral->tipobancodedados, 1);
    for (const QString &sql : linhasservidor)
        ASSERT_TRUE(gravaservidor(sql)) << sql.toStdString() << ultimafalhagravacao().toStdString();
    const QString hoje = quoted(databanco(geral->datahoje));
    for (const NomePesquisado &n : nomespesquisados) {
        const QString numero = QString::number(n.numero);
        for (const QString &sql :
             {"insert into fec_nota(numero,nome,usuario,cliente,data,totalpagar) values(" +
                  numero + "," + quoted(n.nome) + "," + quoted(n.usuario) + ",0," + hoje + ",10)",
              "insert into fec_saidas(numero,nome,flagvenda,data) values(" + numero + "," +
                  quoted(n.nome) + ",0," + hoje + ")",
              "insert into fecorca(numero,nome,codloja,data) values(" + numero + "," +
                  quoted(n.nome) + ",1," + hoje + ")",
              "insert into clientes(codigo,nome) values(" + numero + "," + quoted(n.nome) + ")"})
            ASSERT_TRUE(gravaservidor(sql))
                << sql.toStdString() << ultimafalhagravacao().toStdString();
    }
    const std::string antes = retratoservidor();

    // each search, the text typed: the rows found
    Tftroca troca;
    troca.FormShow();
    const auto pesquisatroca = [&troca](const char *escolha) {
        return [&troca, escolha](const QString &texto) {
            troca.listadecampos->setCurrentText(QString::fromLatin1(escolha));
            troca.campo->setText(texto);
            troca.pesquisa();
            return troca.grade->rowCount();
        };
    };
    Tfcorca orcamento;
    orcamento.show();
    orcamento.bpesquisar_registrosClick();
    QPointer<Tfconsulta> listaorcamento = fconsulta;
    Tfbaixarecpdv contas;
    contas.show();
    struct Pesquisa
    {
        const char *nome;
        std::function<int(const QString &)> pesquisa;
        int barra; // rows a lone backslash finds: a part of two names, or one whole user
    };
    const Pesquisa pesquisas[] = {
        {"troca, nome do cliente", pesquisatroca("Nome cliente"), 2},
        {"troca, usuario", pesquisatroca("usuario"), 1},
        {"pre-venda",
         [&](const QString &texto) {
             fconsulta = listaorcamento;
             return pesquisanalista(texto);
         },
         2},
        {"clientes do contas a receber",
         [&](const QString &texto) {
             if (!fconsulta || fconsulta == listaorcamento) {
                 // the pre-sales' lookup left as the operator leaves it
                 if (listaorcamento) listaorcamento->bsaiClick();
                 contas.teclas(Qt::Key_F2);
             }
             return pesquisanalista(texto);
         },
         2},
    };
    struct Caso
    {
        QString texto;
        int achados; // -1: as the search's own count for a backslash
    };
    const Caso casos[] = {
        {QStringLiteral("ZZZ\\'; delete from fcaixa; #"), 0},
        {QStringLiteral("ZZZ\\'; delete from fecorca; #"), 0},
        {QStringLiteral("D'AVILA"), 1},
        {QStringLiteral("D\\'AVILA"), 1},
        {QStringLiteral("\\"), -1},
    };
    for (const Pesquisa &p : pesquisas) {
        SCOPED_TRACE(p.nome);
        for (const Caso &c : casos) {
            SCOPED_TRACE(c.texto.toStdString());
            const size_t vistos = roteiro.textos().size();
            EXPECT_EQ(p.pesquisa(c.texto), c.achados < 0 ? p.barra : c.achados);
            // nothing found is said as such, never as a failed statement
            const std::vector<QString> textos = roteiro.textos();
            for (const QString &t : QStringList(textos.begin() + qsizetype(vistos), textos.end()))
                EXPECT_FALSE(t.contains(QLatin1String("erro"), Qt::CaseInsensitive) &&
                             !t.startsWith(QLatin1String("Não achei")))
                    << t.toStdString();
            EXPECT_EQ(retratoservidor(), antes);
        }
    }
}
