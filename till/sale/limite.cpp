// The buyer's account before an instalment method is used: a buyer named, no titles overdue
// and the credit limit respected, unless a manager releases the sale.
#include "ubalcora1.h"

#include "core/dispositivos.h"
#include "core/erros.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/parametros.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/u_valida.h"
#include "core/ugeral.h"
#include "gravacaovenda.h"

namespace {

// Shows a message that needs no decision: pergunta wants somewhere to put its answer, and that
// answer is dropped.
void avisa(const QString &texto)
{
    QString resposta;
    pergunta({}, texto, 2, resposta);
}

} // namespace

// True lets the payment go on and false stops it. The tipo selects the check, DEVEDOR for overdue
// titles, LIMITE for the credit limit and IDENTIFICACAO for the buyer alone; another value ends in
// true once a buyer is known.
bool Tfbalcora1::verificalimite(int codigo, const QString &tipo, Money valor)
{
    try {
        // Each check has its own setting. One that is off passes here, before the buyer is asked
        // for, so it never prompts the operator.
        if (tipo == QLatin1String("DEVEDOR") &&
            !parametroligado(geral->clientparam, QStringLiteral("param34")))
            return true;
        if (tipo == QLatin1String("LIMITE") &&
            !parametroligado(geral->clientparam, QStringLiteral("param32")))
            return true;
        if (codigo == 0) {
            avisa(QStringLiteral("Código do pagamento inválido"));
            return true;
        }
        Dataset sqllimite(&geral->conexao);
        sqllimite.open("select coalesce(nparcelas,0) as nparcelas from formas where codigo=" +
                       QString::number(codigo));
        // A method without instalments grants no credit and needs no buyer. A method not found in
        // the table does not pass here and goes through the checks.
        if (!sqllimite.isEmpty() &&
            sqllimite.fieldByName(QStringLiteral("nparcelas")).asInteger() == 0)
            return true;
        qlonglong cliente = 0;
        // Besides answering whether a buyer is missing, the call hands back the buyer's number,
        // which the queries below are built on.
        if (semcomprador(codigocliente, &cliente)) {
            mensagemteclado(QStringLiteral("Deseja identificar cliente? "),
                            QStringLiteral("1-Sim 2-Não"));
            QString resposta;
            pergunta({},
                     QStringLiteral("Para usar essa forma de pagamento é preciso identificar o "
                                    "cliente! \rDeseja identificá-lo agora? "),
                     1, resposta);
            if (resposta != QLatin1String("SIM")) return false;
            abrircpf(true);
            // Tested again because the operator may leave the identification without naming
            // anyone; it also picks up the number of the buyer just identified.
            if (semcomprador(codigocliente, &cliente)) return false;
        }
        if (tipo == QLatin1String("IDENTIFICACAO")) return true;
        const QString comprador = QString::number(cliente);
        // The query has only aggregates and no grouping, so it gives one row even for a buyer
        // without titles, with zero owed. The limits come from subqueries for the same reason:
        // they are still read when nothing is open.
        const QString sql = "select coalesce(sum(receber.valor_a_receber),0) as valoremaberto,"
                            "coalesce(count(receber.codigo),0) as tottitulos,"
                            "(select coalesce(max(limite_credito),0) from clientes where codigo=" +
                            comprador +
                            ") as limite_credito,"
                            "(select coalesce(max(limiteextra),0) from clientes where codigo=" +
                            comprador +
                            ") as limiteextra from receber  where (coalesce(receber.SITUACAO," +
                            quoted({}) + ")=" + quoted(QStringLiteral("EM ABERTO")) +
                            ") and (receber.cliente=" + comprador + ") ";
        sqllimite.open(sql);
        if (!sqllimite.isEmpty()) {
            // Taken from the first query, while it covers every open title, since the DEVEDOR
            // query below reuses the same dataset for overdue ones only.
            geral->emaberto = sqllimite.fieldByName(QStringLiteral("valoremaberto")).asMoney();
            geral->limitedocliente =
                sqllimite.fieldByName(QStringLiteral("limite_credito")).asMoney();
        }
        // The same query narrowed to due dates before today, so a title due today is not overdue
        // yet.
        if (tipo == QLatin1String("DEVEDOR"))
            sqllimite.open(sql + " and (receber.dt_vencimento<" +
                           quoted(databanco(geral->datahoje)) + ")");
        // Shared ending of both checks: the password decides, a release is written to the audit
        // trail with the buyer and who authorised it, and a refusal is shown and returns false.
        const auto libera = [&](const QString &historico) {
            if (validasenha(QStringLiteral("venda a prazo acima do limite ou a devedor"))) {
                // The action stands without it: a trail line refused is in the error log.
                (void)gravaauditoria(historico + comprador + " - " + nomecliente.trimmed() +
                                     " autorizado por: " + esquerda(geral->autorizadopor, 15));
                return true;
            }
            avisa(operacaonaovalidada());
            return false;
        };
        if (tipo == QLatin1String("LIMITE")) {
            const Money limite =
                sqllimite.isEmpty()
                    ? Money()
                    : sqllimite.fieldByName(QStringLiteral("limite_credito")).asMoney();
            // A limit of zero means that none was set for the buyer, so the sale passes whatever
            // is owed.
            if (limite <= Money()) return true;
            emaberto = geral->emaberto;
            limitedocliente = limite;
            // The sale counts together with what is already open, and reaching the limit exactly
            // is allowed. With a limit of 1000.00 and 800.00 open, a sale of 200.00 passes and one
            // of 200.01 needs a release.
            if (limitedocliente >= emaberto + valor) return true;
            avisa("O limite de crédito deste cliente é de: " + limitedocliente.format(2, false) +
                  " ele possui " + emaberto.format(2, false) + " em aberto + esta venda de " +
                  valor.format(2, false) + " o que excede o limite, você precisa de autorização");
            return libera(
                QStringLiteral("Autorizou venda com limite de crédito atingido - cliente: "));
        }
        if (tipo == QLatin1String("DEVEDOR")) {
            emaberto = sqllimite.isEmpty()
                           ? Money()
                           : sqllimite.fieldByName(QStringLiteral("valoremaberto")).asMoney();
            // The overdue amount decides, not the number of titles, which serves only the message
            // below.
            if (emaberto <= Money()) return true;
            avisa("Este cliente possui " +
                  sqllimite.fieldByName(QStringLiteral("tottitulos")).asString() +
                  " título(s) vencidos no valor de: " + emaberto.format(2, false) +
                  " Você precisa de autorização para continuar");
            return libera(QStringLiteral("Autorizou venda de cliente devedor - cliente: "));
        }
        return true;
    } catch (const std::exception &e) {
        // An account that could not be read is not an account in order.
        erro("Erro ao verificar o crédito do cliente: " + textoerro(e));
        return false;
    }
}

// True means that the change of buyer is refused. Outside the PAGAR stage it is always allowed,
// without a query.
bool Tfbalcora1::recusatrocadecomprador()
{
    if (acompanha != QLatin1String("PAGAR")) return false;
    try {
        Dataset linhas(&geral->conexao);
        // Counts the registered payments tied to the buyer: those whose method has instalments or
        // whose abate is SIM. The blanks, case and nulls of abate are evened out in the query so
        // that only the word itself matters.
        linhas.open("select count(*) from formaspdv join formas on formas.codigo=formaspdv.forma "
                    "where coalesce(formas.nparcelas,0)>0 or upper(trim(coalesce(formas.abate," +
                    quoted({}) + ")))=" + quoted(QStringLiteral("SIM")));
        if (linhas.field(0).asInteger() == 0) return false;
    } catch (const std::exception &e) {
        erro("Erro ao ler os pagamentos registrados: " + textoerro(e));
        // If the payments cannot be read the change is refused, since one tied to the present
        // buyer may be among them.
        return true;
    }
    mensagemteclado(QStringLiteral("Não posso trocar o cliente"),
                    QStringLiteral("Já foi registrado pagamento a prazo"));
    erro(QStringLiteral("Impossível trocar o cliente,\rJá foi registrado pagamento a prazo "
                        "para ele\rContinue recebendo"));
    return true;
}
