#include "vendainterrompida.h"

#include "gravacao.h"
#include "mensagens.h"
#include "rotinas.h"
#include "sqltext.h"
#include "u_valida.h"
#include "ugeral.h"

namespace {

const QStringList tabelasdavenda = {QStringLiteral("saidas"), QStringLiteral("fec_saidas"),
                                    QStringLiteral("prodnota"), QStringLiteral("fec_nota"),
                                    QStringLiteral("tipovend")};

void apagalinhas(int numero)
{
    for (const QString &tabela : tabelasdavenda)
        gravabanco("delete from " + tabela + " where numero=" + QString::number(numero));
}

void avisa(const QString &texto)
{
    QString resposta;
    pergunta(QStringLiteral("Atenção"), texto, 2, resposta);
}

// The last access noted in the current store's row; empty when never noted (or when the
// store table does not have the column yet).
QDate ultimoacesso()
{
    Dataset &lojas = geral->clientlojas;
    if (!lojas.active() || lojas.isEmpty() || !lojas.hasField("ultimadata")) return {};
    return lojas.fieldByName("ultimadata").asDate();
}

} // namespace

void apagavendainterrompida(int numero)
{
    if (!geral) return;
    try {
        // 1
        Dataset &q = geral->sqldiversos;
        q.close();
        q.open("select coalesce(numero,0) as numero from fec_saidas where numero=" +
               QString::number(numero) + " and coalesce(sinctrafego," + quoted({}) +
               ")=" + quoted({}));
        if (numero == 0 || q.isEmpty()) return;
        // 2
        apagalinhas(numero);
        gravabanco("delete from receber where nro_venda=" + QString::number(numero) +
                   " and coalesce(nro_venda,0)<>0");
    } catch (const std::exception &) {
        // 3
        avisa(QStringLiteral("Erro ao apagar vendas interrompidas"));
    }
}

void apagavenda(int numero)
{
    if (numero == 0 || !geral) return;
    apagalinhas(numero);
}

bool verificadatasistema(const QDate &padrao)
{
    if (!geral) return false;
    // 1
    QDate ultimo = ultimoacesso();
    if (!ultimo.isValid()) ultimo = padrao;
    // 2
    const qint64 dias = ultimo.daysTo(geral->datahoje);
    // 3
    if (dias < 0 || dias > 6) {
        avisa("Caro usuário, seu último acesso foi no dia: " + datadmy(ultimo) + "\r\n" +
              "a Data do sistema foi mudada para " + datadmy(geral->datahoje) + "," +
              "só um usuário Executivo" + "\r\n" + "Pode acessar o sistema" + "\r\n");
        if (!validagerente()) {
            avisa(QStringLiteral(
                "Operação não validada. Causas prováveis: Esta operação é valida somente para "
                "usuários com títulos de Gerentes ou executivos, A Senha pode estar inválida ou "
                "a operação de validação foi cancelada"));
            return false;
        }
    }
    // 4
    const QString sql = "update lojas set ultimadata=" + quoted(datasql(geral->datahoje)) +
                        " where codigo=" + QString::number(geral->codigogeraldaloja);
    if (!gravabanco(sql)) gravabanco(sql);
    return true;
}
