#include "clientesoffline.h"

#include "calendario.h"
#include "dataset.h"
#include "erros.h"
#include "filas.h"
#include "formularioinicial.h"
#include "gravacao.h"
#include "logs.h"
#include "numeracao.h"
#include "rotinas.h"
#include "sqltext.h"
#include "transacaoconexao.h"
#include "ugeral.h"

#include <QStringList>
#include <limits>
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

// The next code of the server's numbering, the exchange's registration's too; raises when none
// could be had.
int codigoservidor()
{
    return codigoclienteservidor(geral->pdv);
}

// The server's INSERT of the customer row under its new code; the stations run the same text.
QString insertservidor(const Dataset &d, int novo)
{
    auto texto = [](const Campo &c) { return quoted(c.asString()); };
    auto inteiro = [](const Campo &c) { return QString::number(c.asInteger()); };
    const QDate hoje = geral->datahoje.isValid() ? geral->datahoje : diadocalendario();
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

// The customers this run moved, by their temporary code: a holder of such a code (an open
// form, the open sale) finds the customer's new code here, and a new temporary code is drawn
// below them, so that while the till runs no temporary code stands for two customers. Kept for
// the life of the shared data module, whose database the codes are of.
std::map<int, int> movidos;

// The customers the server refused at the last pass that reached them, by their temporary code:
// their names and the server's reasons, for the start-up form to show.
struct Recusa
{
    QString nome;
    QString motivo;
};
std::map<int, Recusa> recusados;

// This station's code in the main database's copy of the server's MAQUINAS, by the disk's
// serial; 0 when the station is not there. Raises when it cannot be read.
int codigoestacao()
{
    if (!fbalcora) return 0;
    const QString serial = fbalcora->serialdisco().trimmed().left(20);
    if (serial.isEmpty()) return 0;
    Dataset q(&geral->conexao, "sqlestacao");
    q.open("select coalesce(codigo,0) as codigo from maquinas where nserie=" + quoted(serial));
    return q.isEmpty() ? 0 : q.field(0).asInteger();
}

// The thousand codes one till draws from: -(store x 1,000,000) - (series x 1,000) - 1 down,
// for a till with an NFC-e series (each station of a store has its own); a till without one
// (the SAT edition) takes the thousand of its station's code past the first billion, which no
// series reaches. Empty (false) with the reason when the till has neither.
struct Faixa
{
    qint64 topo = 0;  // the first code, the highest
    qint64 fundo = 0; // the last
};

bool faixadocaixa(Faixa &f, QString &motivo)
{
    const qint64 loja = geral->codigogeraldaloja > 0 ? geral->codigogeraldaloja : 1;
    qint64 serie = 0;
    if (geral->clientlojas.active() && !geral->clientlojas.isEmpty() &&
        geral->clientlojas.hasField("nseriemod65"))
        serie = geral->clientlojas.fieldByName("nseriemod65").asInteger();
    qint64 base = 0;
    if (serie > 0 && serie <= 999) {
        base = loja * 1000000 + serie * 1000;
    } else {
        const qint64 estacao = codigoestacao();
        if (estacao < 1) {
            motivo = QStringLiteral("este caixa não tem série de NFC-e nem está cadastrado na "
                                    "tabela de máquinas da loja");
            return false;
        }
        // a thousand per station code: a code past 999 would reach another store's codes
        if (estacao > 999) {
            motivo = "este caixa não tem série de NFC-e, e o seu código na tabela de máquinas "
                     "da loja (" +
                     QString::number(estacao) +
                     ") passa de 999: os códigos temporários de cliente só cabem para as "
                     "máquinas de código 1 a 999. Informe a série de NFC-e deste caixa ou dê a "
                     "ele um código de máquina até 999";
            return false;
        }
        base = 1000000000 + loja * 1000000 + estacao * 1000;
    }
    if (base + 999 > std::numeric_limits<int>::max()) {
        motivo = "o código da loja (" + QString::number(loja) + ") não cabe num código de cliente";
        return false;
    }
    f.topo = -(base + 1);
    f.fundo = -(base + 999);
    return true;
}

// Moves one customer; false stops the run (the reason is already in the log). Nothing is
// shown: the timer runs this every few seconds while the operator sells.
//
// The order survives a stop anywhere. The server's code is noted on the customer's own row
// before the server hears of it, so a move taken up again uses that code: the customer is
// registered once. The server's row, every station's copy of it and the server's references
// renumbered go in one server transaction, which a move taken up again makes again, writing
// the row only where the code is not there yet: no receivable stays on the server under the
// temporary code. The local renumbering goes last, in one transaction, and ends the move.
//
// A customer the server refuses (a text its column cannot hold, a value it does not take) is
// passed over, told in `recusados`, and the run goes on with the next: one customer never holds
// the others back. Anything else stops the run: the server gone, or the till's own database.
enum class Movimento { Movido, Recusado, Parou };
Movimento movecliente(const Dataset &d)
{
    const int antigo = d.fieldByName("codigo").asInteger();
    int novo = coluna(d, "codigoservidor").asInteger();
    if (novo < 1) {
        try {
            novo = codigoservidor();
        } catch (const std::exception &e) {
            gravalog("Erro em sincronizarClientesOffline: o servidor não deu código para o "
                     "cliente " +
                     QString::number(antigo) + ": " + textoerro(e));
            return Movimento::Parou;
        }
        if (!gravabanco("update clientes set codigoservidor=" + QString::number(novo) +
                        " where codigo=" + QString::number(antigo))) {
            gravalog("Erro em sincronizarClientesOffline: " + ultimafalhagravacao());
            return Movimento::Parou;
        }
    }
    const QString comando = insertservidor(d, novo);
    const bool noservidor = gravaemtransacao(geral->pdv, [&](TransacaoGravacao &t) {
        Dataset q(&geral->pdv, "sqlcodigoservidor");
        q.open("select count(*) from clientes where codigo=" + QString::number(novo));
        if (q.field(0).asInteger() == 0) {
            t.exige(comando);
            for (const QString &fila : instrucoesestacoesservidor(comando))
                t.exigeliteral(fila);
        }
        for (const QString &tabela : referenciasservidor)
            t.exige(renumera(tabela, "cliente", novo, antigo));
        return true;
    });
    if (!noservidor) {
        const QString motivo = ultimafalhagravacao();
        // a server gone refused no customer: the next pass tries them all again
        if (!geral->pdv.conectado()) {
            gravalog("Erro em sincronizarClientesOffline: " + motivo);
            return Movimento::Parou;
        }
        Recusa &r = recusados[antigo];
        // told once per reason, not at every pass of the timer
        if (r.motivo != motivo)
            gravalog("Erro em sincronizarClientesOffline: o servidor recusou o cliente " +
                     QString::number(antigo) + " (" + d.fieldByName("nome").asString().trimmed() +
                     "): " + motivo);
        r = {d.fieldByName("nome").asString().trimmed(), motivo};
        return Movimento::Recusado;
    }
    // The local renumbering, all or nothing: a customer half renumbered would split its sales
    // from its account.
    QStringList bloco = {"update clientes set codigo=" + QString::number(novo) +
                             ",codigoservidor=null where codigo=" + QString::number(antigo),
                         renumera("pdv", "cliente", novo, antigo)};
    for (const QString &t : referenciasservidor)
        bloco << renumera(t, "cliente", novo, antigo);
    // The open sale's kept state names its buyer too (and the buyer before a pre-sale): a sale
    // taken back after a stop must not come back under a code no customer has any more.
    const auto noestado = [](int codigo) {
        return quoted("\"codigocliente\":\"" + QString::number(codigo) + "\"");
    };
    bloco << "update flags set estadovenda=replace(estadovenda," + noestado(antigo) + "," +
                 noestado(novo) + ")";
    if (!gravacaodeblocosemaviso(bloco.join(";\n") + ";")) {
        gravalog("Erro em sincronizarClientesOffline: " + ultimafalhagravacao());
        return Movimento::Parou;
    }
    movidos[antigo] = novo;
    recusados.erase(antigo);
    return Movimento::Movido;
}

} // namespace

int menorcodigocliente(QString *motivo)
{
    if (!geral) return -1000001;
    QString porque;
    try {
        Faixa f;
        if (!faixadocaixa(f, porque)) {
            gravalog("Erro ao gerar o código temporário do cliente: " + porque);
            if (motivo) *motivo = porque;
            return 0;
        }
        Dataset &q = geral->sqldiversos;
        q.close();
        q.open("select coalesce(min(codigo),0) as mincodigo from clientes where codigo between " +
               QString::number(f.fundo) + " and " + QString::number(f.topo));
        qint64 menor = q.isEmpty() ? 0 : q.fieldByName("mincodigo").asLargeInt();
        q.close();
        for (const auto &[antigo, novo] : movidos)
            if (antigo >= f.fundo && antigo <= f.topo && (menor == 0 || antigo < menor))
                menor = antigo;
        if (menor == 0) return int(f.topo);
        if (menor - 1 < f.fundo) {
            porque = QStringLiteral("os 999 códigos temporários deste caixa estão em uso: "
                                    "aguarde a sincronia dos clientes com o servidor");
            gravalog("Erro ao gerar o código temporário do cliente: " + porque);
            if (motivo) *motivo = porque;
            return 0;
        }
        return int(menor - 1);
    } catch (const std::exception &e) {
        gravalog("Erro ao ler os códigos dos clientes offline: " + textoerro(e));
        return 0;
    }
}

void esquececlientesmovidos()
{
    movidos.clear();
    recusados.clear();
}

QStringList clientesrecusados()
{
    QStringList textos;
    for (const auto &[codigo, r] : recusados)
        textos << r.nome + " (código " + QString::number(codigo) + "): " + r.motivo;
    return textos;
}

int codigoclienteatual(int codigo)
{
    const auto movido = movidos.find(codigo);
    return movido == movidos.end() ? codigo : movido->second;
}

bool sincronizarClientesOffline()
{
    if (!geral) return false;
    try {
        if (!temservidor()) return false;
        Dataset clientes(&geral->conexao, "sqlclientesoffline");
        clientes.open("select * from clientes where codigo<0 order by codigo desc");
        std::map<int, Recusa> ainda;
        bool todos = true;
        for (clientes.first(); !clientes.eof(); clientes.next()) {
            const int codigo = clientes.fieldByName("codigo").asInteger();
            switch (movecliente(clientes)) {
            case Movimento::Movido:
                break;
            case Movimento::Recusado:
                todos = false;
                ainda[codigo] = recusados[codigo];
                break;
            case Movimento::Parou:
                return false;
            }
        }
        // a customer no longer waiting (moved, or removed at the till) is refused no more
        recusados = ainda;
        return todos;
    } catch (const std::exception &e) {
        gravalog("Erro em sincronizarClientesOffline: " + textoerro(e));
        return false;
    } catch (...) {
        gravalog(QStringLiteral("Erro em sincronizarClientesOffline: "));
        return false;
    }
}
