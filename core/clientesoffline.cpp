#include "clientesoffline.h"

#include "dataset.h"
#include "erros.h"
#include "filas.h"
#include "formularioinicial.h"
#include "gravacao.h"
#include "logs.h"
#include "rotinas.h"
#include "sqltext.h"
#include "ugeral.h"

#include <QStringList>
#include <map>

namespace {

// The tables whose customer column follows a customer to its new code; the local database
// also has the open sale.
const QStringList referenciasservidor = {"receber", "saldocli", "extcliente", "fec_nota",
                                         "fec_saidas"};

const QStringList colunastexto = {
    "nome",         "rg",      "cpf",         "dtnascimento",    "email1",
    "inscricao",    "cnpj",    "fonecontato", "foneresidencial", "fonemovel",
    "enderecor",    "cidader", "bairror",     "numeror",         "ufr",
    "complementor", "cepr",    "codcidader"};

// A column of the customer row; one the database lacks reads as null.
Campo coluna(const Dataset &d, const QString &nome)
{
    return d.hasField(nome) ? d.fieldByName(nome) : Campo(nome, QVariant());
}

QString banco(TConexao &c)
{
    if (!c.conectado() && c.beforeConnect) c.beforeConnect(c);
    return c.param("Database").trimmed().toLower();
}

// A server of its own, not the main database under another name.
bool temservidor()
{
    return banco(geral->pdv) != banco(geral->conexao);
}

bool servidorfirebird()
{
    return geral->tipoconexaopdv != 2 && geral->tipodoservidor != "mysql";
}

// The next code of the server's numbering; below 1 when none could be had.
int codigoservidor()
{
    Dataset q(&geral->pdv, "sqlcodigoservidor");
    if (servidorfirebird()) {
        q.open("select coalesce(gen_id(GEN_CLIENTES_ID,1),0) as campo from rdb$database");
        return q.isEmpty() ? 0 : q.field(0).asInteger();
    }
    // The auto-increment of the server's table numbers customers: a row is inserted and taken
    // away again, on one connection and in one transaction so the dummy row never shows.
    const QStringList partes = {"insert into CLIENTES(codigo) values(null)",
                                "delete from CLIENTES where codigo=(select last_insert_id())",
                                "select coalesce(last_insert_id(),0) as ultcodigo"};
    TConexao &c = geral->pdv;
    c.conecta();
    const bool propria = !c.emTransacao();
    if (propria) c.iniciaTransacao();
    try {
        q.execSql(partes[0]);
        q.execSql(partes[1]);
        q.open(partes[2]);
        if (propria) c.commit();
    } catch (...) {
        if (propria) c.rollback();
        throw;
    }
    return q.isEmpty() ? 0 : int(("0" + q.field(0).asString().trimmed()).toLongLong());
}

// The server's INSERT of the customer row under its new code; the stations run the same text.
QString insertservidor(const Dataset &d, int novo)
{
    auto texto = [](const Campo &c) { return quoted(c.asString()); };
    auto inteiro = [](const Campo &c) { return QString::number(c.asInteger()); };
    const QDate hoje = geral->datahoje.isValid() ? geral->datahoje : QDate::currentDate();
    const QDate nascimento = coluna(d, "dtnascimento").asDate();

    QStringList valores = {
        QString::number(novo), quoted(databanco(hoje)), QString::number(geral->codigogeraldaloja),
        inteiro(coluna(d, "tipocontribuinte")), inteiro(coluna(d, "cliente_distribuidor"))};
    for (const QString &c : colunastexto)
        valores << (c == "dtnascimento" ? (nascimento.isValid() ? quoted(databanco(nascimento))
                                                                : QStringLiteral("null"))
                                        : texto(coluna(d, c)));
    return "insert into clientes(codigo,dtcadastro,codlojacadastro,tipocontribuinte,"
           "cliente_distribuidor,nome,rg,cpf,dtnascimento,email1,inscricao,cnpj,fonecontato,"
           "foneresidencial,fonemovel,enderecor,cidader,bairror,numeror,ufr,complementor,cepr,"
           "codcidader) values(" +
           valores.join(',') + ")";
}

QString renumera(const QString &tabela, const QString &colunacliente, int novo, int antigo)
{
    return "update " + tabela + " set " + colunacliente + "=" + QString::number(novo) + " where " +
           colunacliente + "=" + QString::number(antigo);
}

// The code the server's numbering gave a customer whose move failed after it, by the
// customer's offline code: the next pass moves it under the same code, so a move that keeps
// failing (a refused local renumbering, a server row refused) spends one number of the
// server's, not one at every pass of the timer. Only the till's run keeps it.
std::map<int, int> codigosreservados;

// Whether the server holds a customer row under `codigo`.
bool servidortem(int codigo)
{
    try {
        Dataset q(&geral->pdv, "sqlcodigoservidor");
        q.open("select count(*) from clientes where codigo=" + QString::number(codigo));
        return !q.isEmpty() && q.field(0).asInteger() > 0;
    } catch (const std::exception &) {
        return false;
    }
}

// Moves one customer; false stops the run (the reason is already in the log). Nothing is
// shown: the timer runs this every few seconds while the operator sells.
bool movecliente(const Dataset &d)
{
    const int antigo = d.fieldByName("codigo").asInteger();
    // The code from the server's numbering, or the one this customer was given before.
    const auto reservado = codigosreservados.find(antigo);
    const int novo = reservado != codigosreservados.end() ? reservado->second : codigoservidor();
    if (novo < 1) {
        gravalog("Erro em sincronizarClientesOffline: o servidor não deu código para o cliente " +
                 QString::number(antigo));
        return false;
    }
    codigosreservados[antigo] = novo;
    // The server row. A reserved code's row may already stand there (its answer was lost, or
    // its removal failed): the code is this customer's alone, so that row is its own.
    const QString comando = insertservidor(d, novo);
    if (!gravaservidor(comando) && !servidortem(novo)) {
        gravalog("Erro em sincronizarClientesOffline: " + ultimafalhagravacao());
        return false;
    }
    // The local renumbering, all or nothing: a customer half renumbered would split its sales
    // from its account.
    QStringList bloco = {renumera("clientes", "codigo", novo, antigo),
                         renumera("pdv", "cliente", novo, antigo)};
    for (const QString &t : referenciasservidor)
        bloco << renumera(t, "cliente", novo, antigo);
    if (!gravacaodeblocosemaviso(bloco.join(";\n") + ";")) {
        gravalog("Erro em sincronizarClientesOffline: " + ultimafalhagravacao());
        // The server row goes again, so the next run does not register the customer twice.
        if (!gravaservidor("delete from clientes where codigo=" + QString::number(novo)))
            gravalog("Erro em sincronizarClientesOffline: " + ultimafalhagravacao());
        return false;
    }
    codigosreservados.erase(antigo);
    // The server's own references follow.
    for (const QString &t : referenciasservidor)
        if (!gravaservidor(renumera(t, "cliente", novo, antigo)))
            gravalog("Erro em sincronizarClientesOffline: " + ultimafalhagravacao());
    // Every station learns the server row.
    if (fbalcora)
        fbalcora->exportaestacoes_servidor(comando);
    else
        exportaestacoes(comando);
    return true;
}

} // namespace

int menorcodigocliente()
{
    if (!geral) return -1000001;
    const qint64 loja = geral->codigogeraldaloja > 0 ? geral->codigogeraldaloja : 1;
    qint64 serie = 0;
    try {
        if (geral->clientlojas.active() && geral->clientlojas.hasField("nseriemod65"))
            serie = geral->clientlojas.fieldByName("nseriemod65").asInteger();
    } catch (...) {
    }
    qint64 menor = 0;
    try {
        Dataset &q = geral->sqldiversos;
        q.close();
        q.open("select coalesce(min(codigo),0) as mincodigo from clientes where codigo<0");
        menor = q.isEmpty() ? 0 : q.fieldByName("mincodigo").asLargeInt();
        q.close();
    } catch (const std::exception &e) {
        gravalog("Erro ao ler os códigos dos clientes offline: " + textoerro(e));
        return 0;
    }
    if (menor != 0) return int(menor - 1);
    return int(-(loja * 1000000) - (serie * 1000) - 1);
}

bool sincronizarClientesOffline()
{
    if (!geral) return false;
    try {
        if (!temservidor()) return false;
        Dataset clientes(&geral->conexao, "sqlclientesoffline");
        clientes.open("select * from clientes where codigo<0 order by codigo desc");
        for (clientes.first(); !clientes.eof(); clientes.next())
            if (!movecliente(clientes)) return false;
        return true;
    } catch (const std::exception &e) {
        gravalog("Erro em sincronizarClientesOffline: " + textoerro(e));
        return false;
    } catch (...) {
        gravalog(QStringLiteral("Erro em sincronizarClientesOffline: "));
        return false;
    }
}
