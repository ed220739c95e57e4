#include "rotinasecf.h"

#include "core/apis.h"
#include "core/calendario.h"
#include "core/dataset.h"
#include "core/dispositivos.h"
#include "core/erros.h"
#include "core/filas.h"
#include "core/gravacao.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/parametros.h"
#include "core/rotinas.h"
#include "core/sistema.h"
#include "core/sqltext.h"
#include "core/uaguarde.h"
#include "core/ugeral.h"
#include "platform/printer/saidaimpressora.h"
#include "registrosecf.h"
#include "saledialogs/cancelamentovenda.h"

#include <QByteArray>
#include <algorithm>

int retornoecf = 0;

namespace {

struct PulsoGaveta
{
    const char *modelo;
    QByteArray bytes;
    const char *erro; // the text of a failure; null: the failure goes on up
    bool pausa = false;
};

// The pulse each drawer model wants; "\r\n" ends the line on the printers that take text.
const PulsoGaveta *pulso(const QString &modelo)
{
    static const PulsoGaveta pulsos[] = {
        {"EPSON NAO FISCAL", QByteArray("\x1bp\x00\x19\xfa\r\n", 7), nullptr},
        {"BEMATECH", QByteArray("\x1bv\x8c\r\n", 5), "Erro ao abrir gaveta (Bematech) "},
        {"BEMATECH 100S", QByteArray("\x1bp\x00\x96\xff", 5), "Erro ao abrir gaveta (Bematech) "},
        {"DARUMA", QByteArray("\x1bp\r\n", 4), "Erro ao abrir gaveta (Daruma) "},
        {"ELGIN", QByteArray("\x1bp\x00\x96\xff", 5), "Erro ao abrir gaveta (Elgin) "},
        {"SWEDA", QByteArray("\x1bp\x00\x96\xff", 5), nullptr, true},
    };
    for (const auto &p : pulsos)
        if (modelo == QLatin1String(p.modelo)) return &p;
    return nullptr;
}

// Upper case of the ASCII letters only: "Não Inicializada" gives "NãO INICIALIZADA", as the
// callers compare it.
QString maiusculasascii(const QString &t)
{
    QString r = t;
    for (QChar &c : r)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
    return r;
}

void gavetaecf()
{
    auto &e = *geral->ecf;
    // some drawers open on the inverted signal only: the second try inverts it
    for (bool invertido : {false, true}) {
        try {
            e.GavetaSinalInvertido = invertido;
            e.AbreGaveta();
            retornoecf = 1;
            return;
        } catch (const std::exception &ex) {
            if (invertido) erro(textoerro(ex));
        }
    }
}

} // namespace

QString nomeestadoecf(int estado)
{
    static const char *nomes[] = {"Não Inicializada", "Desconhecido", "Livre",     "Venda",
                                  "Pagamento",        "Relatório",    "Bloqueada", "Requer Z",
                                  "Requer X",         "Nao Fiscal"};
    return estado >= 0 && estado < 10 ? QString::fromUtf8(nomes[estado]) : QString();
}

void reducaozpaf()
{
    auto &e = *geral->ecf;
    e.ReducaoZ(QDateTime());
    {
        JanelaAguarde a(QStringLiteral("Verificando necessidade de leitura da memória"));
    }
    bloqueiateclado(QStringLiteral("1"));
    try {
        JanelaAguarde a(QStringLiteral("Preparando impressora, gravando dados"));
        gravamovecf(e.NumSerie(), e.DataHora());
        if (aguarde) aguarde->setTexto(QStringLiteral("Aguarde geração do arquivo PAF-ECF"));
    } catch (...) {
        bloqueiateclado(QStringLiteral("0"));
        throw;
    }
    bloqueiateclado(QStringLiteral("0"));
}

void verificaestadoecf(QString &estado)
{
    retornoecf = 1;
    estado.clear();
    auto &e = *geral->ecf;
    bool emlinha = false;
    try {
        emlinha = e.EmLinha(5000);
    } catch (const std::exception &) {
    }
    if (!emlinha) {
        retornoecf = 0;
        estado = QStringLiteral("DESLIGADA");
        return;
    }
    try {
        estado = maiusculasascii(nomeestadoecf(int(e.Estado())).trimmed());
    } catch (const std::exception &) {
        estado = QStringLiteral("FALHA");
    }
    if (estado == QLatin1String("FALHA")) {
        retornoecf = 0;
        estado = QStringLiteral("DESLIGADA");
        return;
    }
    if (estado == QLatin1String("VENDA")) geral->impressoraaberta = true;
    if (estado != QLatin1String("LIVRE") && estado != QLatin1String("VENDA")) retornoecf = 0;
    if (estado == QLatin1String("REQUER Z")) {
        QString r;
        pergunta({},
                 QStringLiteral("Atenção! você não emitiu a redução Z do dia anterior\r"
                                "deseja emitir agora para que a ECF funcione?"),
                 1, r);
        if (r == QLatin1String("SIM"))
            reducaozpaf();
        else
            retornoecf = 0;
    } else if (estado == QLatin1String("REQUER X")) {
        QString r;
        pergunta({},
                 QStringLiteral("Atenção! você não emitiu a Leitura X para começar o dia\r"
                                "deseja emitir agora para que a ECF funcione?"),
                 1, r);
        if (r == QLatin1String("SIM"))
            e.LeituraX();
        else
            retornoecf = 0;
    }
    estado = estado.trimmed();
}

QString verificaestadoecf()
{
    QString estado;
    verificaestadoecf(estado);
    return estado;
}

void cancelaultimocupom()
{
    auto &e = *geral->ecf;
    QString S, COO;
    Money CI, CS;
    try {
        S = e.NumSerie();
        COO = e.NumCupom();
        e.CancelaCupom();
        try {
            CI = Money::fromRaw(e.TotalCancelamentos());
            CS = Money::fromRaw(e.TotalCancelamentosISSQN());
        } catch (const std::exception &) {
            aviso(QStringLiteral("Erro no totalizador dos cancelamentos"));
        }
        retornoecf = 1;
    } catch (const std::exception &) {
        retornoecf = 0;
        aviso(QStringLiteral("Erro ao cancelar cupom! Cancele a venda no servidor"));
        return;
    }
    bloqueiateclado(QStringLiteral("1"));
    JanelaAguarde a(QStringLiteral("Aguarde o cancelamento dos registros"));
    try {
        gravamovecfoutros(QStringLiteral("NC"), {}, geral->datahoje, CI, CS, Money());
    } catch (const std::exception &) {
    }
    if (aguarde) aguarde->setTexto(QStringLiteral("Cancelamento dos registros (Gravou dados)"));
    QString N = QStringLiteral("0");
    int local = 0; // the sale's number on this till, which its mark and its command name
    QDate datavenda = diadocalendario();
    Money total;
    try {
        Dataset q(&geral->conexao);
        q.open("select fec_nota.nr_cupom as nrcupom,coalesce(fec_nota.numero,0) as numero,"
               "fec_saidas.data,fec_saidas.gravounoservidor,fec_saidas.sinctrafego,"
               "coalesce(fec_saidas.numeroservidor,0) as numeroservidor,"
               "coalesce(fec_nota.totalpagar,0) as totalpagar from fec_nota left join "
               "fec_saidas on fec_saidas.numero=fec_nota.numero where fec_nota.nserie_ecf=" +
               quoted(S) + " and fec_nota.nr_cupom=" + quoted(COO));
        if (!q.isEmpty()) {
            local = q.fieldByName("numero").asInteger();
            N = QString::number(local);
            if (!q.fieldByName("data").isNull()) datavenda = q.fieldByName("data").asDate();
            total = q.fieldByName("totalpagar").asMoney();
        }
    } catch (const std::exception &ex) {
        // The printer cancelled a coupon whose sale is unknown: cancelling "sale 0" would
        // leave the recorded one standing, so the operator cancels it at the server.
        gravalog("Erro ao ler a venda do cupom cancelado " + COO + ": " + textoerro(ex));
        // The action stands without it: a trail line refused is in the error log.
        (void)gravaauditoria("CANCELOU O CUPOM: " + COO + " nr.venda: ?" +
                             " autorizado por: " + esquerda(geral->autorizadopor, 15));
        bloqueiateclado(QStringLiteral("0"));
        aviso(QStringLiteral("Erro ao cancelar cupom! Cancele a venda no servidor"));
        return;
    }
    QString H;
    try {
        H = serialvolume(QStringLiteral("C")).trimmed().left(20);
    } catch (const std::exception &) {
    }
    const QString texto = "CANCELOU O CUPOM: " + COO + " nr.venda: " + N +
                          "  valor: " + total.format(2, true) +
                          " autorizado por: " + esquerda(geral->autorizadopor, 15);
    if (local == 0) {
        // No sale of this till behind the coupon: no command can name it, and the server's sale
        // would stand for a coupon the printer cancelled. The operator cancels it there.
        // The action stands without the audit line: a line refused is in the error log.
        (void)gravaauditoria("CANCELOU O CUPOM: " + COO + " nr.venda: ?" +
                             " autorizado por: " + esquerda(geral->autorizadopor, 15));
        gravalog("Cupom " + COO + " cancelado na impressora " + S + " sem venda deste caixa");
        bloqueiateclado(QStringLiteral("0"));
        aviso("O cupom " + COO +
              " foi cancelado na impressora, mas não há venda deste caixa com "
              "esse cupom: cancele a venda no servidor");
        return;
    }
    const QString comando = comandocancelamentovenda(N, H, datavenda);
    // The sale's mark (out of the closing, its stock back on a till without a back office),
    // its audit line and the back office's command go together; the printer cancelled the
    // coupon already, so what the database refuses is finished at Ctrl P, whose command then
    // goes no second time.
    const QString auditoria = instrucaoauditoria(texto);
    QStringList jafeitos;
    const QString naogravou = gravaecomandaservidorlido(chavecancelamentovenda(N, datavenda, total),
                                                        [&](TransacaoGravacao &t) {
                                                            (void)marcavendacancelada(t, local);
                                                            t.exige(auditoria);
                                                        },
                                                        {{QStringLiteral("venda"), comando}},
                                                        nullptr, &jafeitos);
    bloqueiateclado(QStringLiteral("0"));
    if (!naogravou.isEmpty()) {
        const QString falha = "1) Erro ao gravar o cancelamento da venda: " + naogravou;
        gravalog(falha + " nr.venda: " + QString::number(local));
        erro(falha);
        return;
    }
    exportaauditoria(auditoria);
    if (!jafeitos.isEmpty()) avisacancelamentonafila(N);
}

void avisacancelamentonafila(const QString &numero)
{
    aviso("O pedido de cancelamento da venda " + numero +
          " à retaguarda já estava na fila de envio e não foi gravado de novo");
}

QString
comandocancelamentovenda(const QString &numero, const QString &serial, const QDate &datavenda)
{
    const bool flag = parametroligado(geral->clientparam3, QStringLiteral("PARAM216")) ||
                      parametroligado(geral->clientparam3, QStringLiteral("PARAM217"));
    QString comando = "cancelamentodevenda(tnvendaanterior=" + numero + ",nseriehd=" + serial;
    if (datavenda.isValid())
        comando += ",datavenda=" + datavenda.toString(QStringLiteral("dd/MM/yyyy"));
    return comando + (flag ? QStringLiteral(",flagvenda=1)") : QStringLiteral(")"));
}

QString chavecancelamentovenda(const QString &numero, const QDate &datavenda, Money total)
{
    QString chave = "cancelamentodevenda " + numero;
    if (datavenda.isValid()) chave += " " + datavenda.toString(QStringLiteral("yyyy-MM-dd"));
    return chave + " " + total.format(2, false);
}

void abregaveta()
{
    retornoecf = 0;
    if (!geral) return;
    const QString modelo =
        parametro(geral->clientparam, QStringLiteral("gaveta")).trimmed().toUpper();
    const QString porta = parametro(geral->clientparam, QStringLiteral("PORTAgaveta")).trimmed();
    const PulsoGaveta *p = pulso(modelo);
    if (!p) {
        gavetaecf();
        return;
    }
    try {
        auto saida = abresaida(destinoimpressora(portadispositivo(porta)));
        // The Sweda drawer misses a pulse sent right after the port opens.
        if (p->pausa) saida->pausa(100);
        saida->escreve(p->bytes);
        saida->fecha();
        retornoecf = 1;
    } catch (const std::exception &e) {
        // A drawer that does not open must never stop the sale; the models without a message
        // of their own are logged.
        if (p->erro)
            erro(QLatin1String(p->erro) + textoerro(e));
        else
            gravalog("abregaveta: " + textoerro(e));
    }
}

void bloqueiateclado(const QString &flag)
{
    bloqueiaentrada(flag);
}

int imprimegerencial(const QStringList &linhas, const QString &indice, int copias)
{
    int resultado = 1;
    if (geral && geral->ecf->fiscal()) {
        try {
            geral->ecf->RelatorioGerencial(linhas, copias, indice.trimmed().toInt());
            gravamovecfoutros(QStringLiteral("RG"), {}, geral->datahoje, Money(), Money(), Money());
        } catch (const std::exception &) {
            resultado = 0;
        }
        bloqueiateclado(QStringLiteral("0"));
        return resultado;
    }
    // no fiscal printer: the lines go to the receipt printer, with no fiscal record
    try {
        const QString impressora =
            geral ? parametro(geral->clientparam2, QStringLiteral("impressoranfce")).trimmed()
                  : QString();
        const QString texto = linhas.join(QStringLiteral("\r\n"));
        for (int i = 0; i < std::max(1, copias) && resultado == 1; ++i)
            if (imprimetexto(false, texto, impressora) != 1) resultado = 0;
    } catch (const std::exception &) {
        resultado = 0;
    }
    bloqueiateclado(QStringLiteral("0"));
    return resultado;
}

void fecharelatorio()
{
    // with no fiscal printer no report is ever open: closing is done
    if (!geral || !geral->ecf->fiscal()) {
        retornoecf = 1;
        return;
    }
    try {
        geral->ecf->FechaRelatorio();
        retornoecf = 1;
    } catch (const std::exception &) {
        retornoecf = 0;
    }
}

void indiceformaecf(int codigo, const QString &nserie, QString &indice)
{
    indice.clear();
    if (!geral) return;
    try {
        Dataset q(&geral->conexao);
        q.open("select indice from formasecf where codigoforma=" + QString::number(codigo) +
               " and nserie=" + quoted(nserie));
        if (!q.isEmpty()) indice = q.field(0).asString().trimmed();
    } catch (const std::exception &) {
    }
    if (!indice.isEmpty()) return;
    try {
        Dataset q(&geral->conexao);
        q.open("select * from formas where codigo=" + QString::number(codigo));
        if (q.isEmpty()) return;
        const QString nome = q.fieldByName("nome_ecf").asString();
        indice = esquerda(nome.trimmed().isEmpty() ? q.fieldByName("tipo").asString() : nome, 16);
    } catch (const std::exception &) {
    }
}

QString indiceformaecf(int codigo, const QString &nserie)
{
    QString r;
    indiceformaecf(codigo, nserie, r);
    return r;
}
