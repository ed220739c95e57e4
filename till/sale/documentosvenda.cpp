#include "documentosvenda.h"

#include "core/dataset.h"
#include "core/gravacao.h"
#include "core/logs.h"
#include "core/numeracao.h"
#include "core/parametros.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ugeral.h"

#include <QRandomGenerator>

int proximasenhaatendimento()
{
    if (!geral || !temlinha(geral->clientparam2) || !ligadoparam2(QStringLiteral("param77")))
        return 0;
    // The date is read from the database, not from the store's row the login loaded: the
    // counter must start again once a day however long the till stays open.
    const QDate hoje = geral->datahoje;
    const QString guardahoje = "update lojas set dataultimasenha=" + quoted(databanco(hoje));
    Dataset loja(&geral->conexao);
    loja.open("select dataultimasenha from lojas where codigo=" +
              QString::number(geral->codigogeraldaloja));
    const QDate ultima = loja.isEmpty() ? QDate() : loja.fieldByName("dataultimasenha").asDate();
    if (!ultima.isValid()) {
        // Unwritten, the counter goes on and the day is written at the next ticket.
        (void)gravabanco(guardahoje);
    } else if (ultima != hoje && gravabanco(guardahoje) &&
               !reiniciagerador(QStringLiteral("GEN_LOJAS_SENHA"))) {
        // The day first: a counter started again at every ticket of the day would repeat its
        // numbers. A restart refused gives the day back, so that the next ticket tries it
        // again, rather than going on from yesterday's all day; meanwhile it goes on.
        if (!gravabanco("update lojas set dataultimasenha=" + quoted(databanco(ultima))))
            gravalog("Contador de senhas não reiniciado hoje: " + ultimafalhagravacao());
    }
    int senha = Pgenerator(QStringLiteral("GEN_LOJAS_SENHA"));
    if (ligadoparam2(QStringLiteral("PARAM105"))) senha = QRandomGenerator::global()->bounded(999);
    return senha;
}

QStringList linhascontravale(Money valor, int venda, const QDate &data, bool segundavia)
{
    return {esquerda(dadoloja(QStringLiteral("nome")), 40),
            "Fone: " + dadoloja(QStringLiteral("fone")),
            replica(40, QStringLiteral("-")),
            QStringLiteral(" "),
            QStringLiteral("         V A L E   C R E D I T O "),
            QStringLiteral(" "),
            "Venda nº " + QString::number(venda) +
                (segundavia ? QStringLiteral(" - 2ª via") : QString()),
            "Vale crédito de " + valor.format(2, true),
            "(" + extenso(valor).trimmed() + ")",
            QStringLiteral(" "),
            dadoloja(QStringLiteral("cidade")).trimmed() + ", " + dataextenso(data),
            QStringLiteral(" "),
            QStringLiteral(" "),
            QStringLiteral("     -------------------------------    "),
            QStringLiteral("                Assinatura   ")};
}

ContravaleRegistrado contravaleregistrado(int venda)
{
    ContravaleRegistrado r;
    Dataset d(&geral->conexao);
    d.open("select coalesce(contravale,0) as contravale,data,coalesce(status," + quoted({}) +
           ") as status from fec_saidas where numero=" + QString::number(venda));
    if (d.isEmpty()) return r;
    r.valor = d.fieldByName(QStringLiteral("contravale")).asMoney();
    r.data = d.fieldByName(QStringLiteral("data")).asDate();
    r.cancelada =
        d.fieldByName(QStringLiteral("status")).asString().trimmed() == QLatin1String("EC");
    return r;
}

QStringList linhasproducao(int senha, const QStringList &itens)
{
    QStringList l{QStringLiteral("= = = = = = = = PRODUCAO = = = = = = = ="), QStringLiteral(" "),
                  "S E N H A:  " + QString::number(senha), QStringLiteral(" ")};
    l << itens;
    l << QStringLiteral("= = = = = = = = = = = = = = = = = = = ==");
    return l;
}
