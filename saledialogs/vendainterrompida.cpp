#include "vendainterrompida.h"

#include "core/flags.h"
#include "core/gravacao.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/u_valida.h"
#include "core/ugeral.h"

namespace {

QString textoconcluida(int numero)
{
    return QStringLiteral("O número de venda %1 já é de uma venda concluída: esta venda não foi "
                          "gravada. Informe o administrador do sistema")
        .arg(numero);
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

QStringList instrucoesapagavenda(int numero, int cliente)
{
    const QString n = QString::number(numero);
    QStringList l;
    for (const char *tabela : {"saidas", "fec_saidas", "prodnota", "fec_nota", "tipovend"})
        l << QStringLiteral("delete from ") + QLatin1String(tabela) + " where numero=" + n + ";";
    // what the sale posted to the customer's account and to the cashback platform
    l << "delete from saldocli where " +
             (cliente < 0 ? QString() : "cliente=" + QString::number(cliente) + " and ") +
             "numerovenda=" + n + ";";
    // What the platform took for the open sale and the sale's block made its own goes back to
    // the open sale, whose screen gives it back unless a sale holds it again.
    l << "update pendplat set nvenda=0 where nvenda=" + n +
             " and envia=" + quoted(QStringLiteral("VEN")) + ";";
    l << "delete from pendplat where nvenda=" + n + ";";
    return l;
}

QStringList instrucoesapagacontas(int numero)
{
    const QString n = QString::number(numero);
    return {"delete from receber where nro_venda=" + n + " and coalesce(nro_venda,0)<>0;",
            "update flags set numerovenda=" + quoted(QStringLiteral("0")) +
                " where numerovenda=" + quoted(n) + ";"};
}

int numerodanota(int numero)
{
    if (!geral || numero == 0) return 0;
    Dataset q(&geral->conexao);
    q.open("select coalesce(nronotafe,0) from fec_nota where numero=" + QString::number(numero));
    return q.isEmpty() ? 0 : q.field(0).asInteger();
}

namespace {

// The recorded sale `numero`: whether it is there, and whether it stays (vendaficagravada).
struct SituacaoGravada
{
    bool gravada = false;
    bool fica = false;
};

SituacaoGravada situacaogravada(int numero)
{
    SituacaoGravada s;
    if (!geral || numero == 0) return s;
    Dataset q(&geral->conexao);
    q.open("select coalesce(sinctrafego," + quoted({}) + ") as sinctrafego,coalesce(" +
           "processouestoque," + quoted({}) + ") as processouestoque from fec_saidas where numero=" +
           QString::number(numero));
    if (q.isEmpty()) return s;
    s.gravada = true;
    // a number the note took stays with its sale: recorded again, the sale would take
    // another, and the first might be authorised already
    s.fica = !q.fieldByName("sinctrafego").asString().isEmpty() || numerodanota(numero) != 0;
    // so does a sale the till closed over: its stock marker with the flag no longer naming it
    // (the close writes both; the repair run marks every sale still unmarked, a half-recorded
    // one too, which the flag still names)
    if (!s.fica && !q.fieldByName("processouestoque").asString().trimmed().isEmpty()) {
        QString emcurso;
        leflag(QStringLiteral("numerovenda"), emcurso);
        s.fica = emcurso.trimmed().toInt() != numero;
    }
    return s;
}

} // namespace

bool vendaficagravada(int numero)
{
    return situacaogravada(numero).fica;
}

QString condicaovendagravada()
{
    const QString vazio = quoted({});
    return " and (fec_saidas.numero is not null) and ((coalesce(fec_saidas.sinctrafego," + vazio +
           ")<>" + vazio + ") or (coalesce(fec_nota.nronotafe,0)<>0) or (coalesce(" +
           "fec_saidas.processouestoque," + vazio + ")<>" + vazio + "))";
}

bool vendaemitida(int numero)
{
    if (!geral || numero == 0) return false;
    if (numerodanota(numero) != 0) return true;
    Dataset q(&geral->conexao);
    q.open("select coalesce(sinctrafego," + quoted({}) + ") from fec_saidas where numero=" +
           QString::number(numero));
    return !q.isEmpty() && q.field(0).asString().trimmed() != sinctrafegogravada;
}

QString vendaconcluida(int numero)
{
    return vendaficagravada(numero) ? textoconcluida(numero) : QString();
}

int vendagravadaemaberto()
{
    QString fechou;
    leflag(QStringLiteral("fechoupdv"), fechou);
    if (fechou.trimmed() != QLatin1String("NAO")) return 0;
    QString venda;
    leflag(QStringLiteral("numerovenda"), venda);
    const int numero = venda.trimmed().toInt();
    return vendaficagravada(numero) ? numero : 0;
}

QStringList instrucoesvendainterrompida(int numero)
{
    if (!geral || numero == 0) return {};
    const SituacaoGravada s = situacaogravada(numero);
    if (s.fica) return {};
    // a stop between the instalment plan and the sale left only the plan
    QStringList bloco;
    if (s.gravada) bloco << instrucoesapagavenda(numero);
    bloco << instrucoesapagacontas(numero);
    return bloco;
}

QStringList instrucoesvendaanterior(int numero)
{
    QString anterior;
    leflag(QStringLiteral("numerovenda"), anterior);
    const int n = anterior.trimmed().toInt();
    if (n == 0 || n == numero) return {};
    return instrucoesvendainterrompida(n);
}

bool apagavendainterrompida(int numero)
{
    if (!geral || numero == 0) return true;
    QStringList bloco;
    try {
        bloco = instrucoesvendainterrompida(numero);
    } catch (const std::exception &) {
        avisa(QStringLiteral("Erro ao apagar vendas interrompidas"));
        return false;
    }
    // All or nothing: a sale half deleted would be recorded again beside its remains
    if (!bloco.isEmpty() && !gravacaodeblocosemaviso(bloco.join(u'\n'))) {
        avisa(QStringLiteral("Erro ao apagar vendas interrompidas"));
        return false;
    }
    return true;
}

void apagavenda(int numero)
{
    if (numero == 0 || !geral) return;
    if (!gravacaodeblocosemaviso(instrucoesapagavenda(numero).join(u'\n')))
        gravalog("apagavenda " + QString::number(numero) + ": " + ultimafalhagravacao());
}

bool verificadatasistema(const QDate &padrao)
{
    if (!geral) return false;
    QDate ultimo = ultimoacesso();
    if (!ultimo.isValid()) ultimo = padrao;
    const qint64 dias = ultimo.daysTo(geral->datahoje);
    if (dias < 0 || dias > 6) {
        avisa("Caro usuário, seu último acesso foi no dia: " + datadmy(ultimo) + "\r\n" +
              "a Data do sistema foi mudada para " + datadmy(geral->datahoje) + "," +
              "só um usuário Executivo" + "\r\n" + "Pode acessar o sistema" + "\r\n");
        if (!validagerente(QStringLiteral("entrar com a data do sistema mudada"))) {
            avisa(QStringLiteral(
                "Operação não validada. Causas prováveis: Esta operação é valida somente para "
                "usuários com títulos de Gerentes ou executivos, A Senha pode estar inválida ou "
                "a operação de validação foi cancelada"));
            return false;
        }
    }
    const QString sql = "update lojas set ultimadata=" + quoted(datasql(geral->datahoje)) +
                        " where codigo=" + QString::number(geral->codigogeraldaloja);
    // Unwritten, the next login compares with the last access it finds, and asks again.
    if (!gravabanco(sql)) (void)gravabanco(sql);
    return true;
}
