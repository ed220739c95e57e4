// The PIX of a sale that never finished: the customer's money arrived for a sale the till
// does not have, so it goes back before anything else is sold.
#include "configuracao.h"
#include "core/erros.h"
#include "core/flags.h"
#include "core/gravacao.h"
#include "core/layout.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/u_valida.h"
#include "core/ugeral.h"
#include "core/widgets/evfocuscolor.h"
#include "payments/upix.h"
#include "ubalcora.h"

#include <QApplication>
#include <QPointer>

namespace {

const QString pixrecebido = QStringLiteral("PIX RECEBIDO");
// A received PIX the manager chose not to give back: the sale is thrown away without it, and
// its charge's row is what tells the closing and the audit that the store kept the money.
const QString &pixmantido = statuspixmantido;

void preenchepix(Tfpix &f, const Dataset &linha, const Dataset &forma, int numero)
{
    f.preencheforma(forma);
    f.tidpix = linha.fieldByName("idpix").asString();
    f.tvalor = linha.fieldByName("valorpago").asMoney();
    f.tnumerovorc = numero;
    f.tnomecliente.clear();
    f.tcpfcnpj.clear();
    f.ativaestorno = true;
}

// The sale's charges that have no payment line and were neither given back nor cancelled:
// the till stopped between the charge and its line. Paid after all, they are refunded;
// still payable, they are revised away. So are the charges of any sale the operator left
// while the provider could not cancel them.
QString semlinha(int numero)
{
    return "select "
           "tipovorc.codtipo,tipovorc.idpix,tipovorc.statuspix,coalesce(tipovorc.valorpago,0) "
           "as valorpago from tipovorc where (tipovorc.numero=" +
           QString::number(numero) + " or tipovorc.statuspix=" + quoted(statuspixpendente) +
           ") and coalesce(tipovorc.idpix,'')<>'' and "
           "coalesce(tipovorc.statuspix,'') not in (" +
           quoted(QStringLiteral("PIX DEVOLVIDO")) + "," + quoted(QStringLiteral("PIX CANCELADO")) +
           "," + quoted(pixmantido) +
           ") and not exists(select 1 from formaspdv where formaspdv.idpix=tipovorc.idpix)";
}

// The condition (on formaspdv) of the open sale `numero`'s received PIX lines. The lines name
// no sale; the charge's row does: a line whose charge was made for another sale is that sale's,
// a recorded sale's whose removal the database refused, and is neither given back nor kept
// with this one. A line with no charge row (a method without PIX's fiscal code) is the open
// sale's.
QString recebidosdavenda(int numero)
{
    return "formaspdv.statuspix=" + quoted(pixrecebido) +
           " and not exists(select 1 from tipovorc where tipovorc.idpix=formaspdv.idpix and "
           "tipovorc.numero<>" +
           QString::number(numero) + ")";
}

// Whether a received PIX line is left in the open sale (one a method without PIX's fiscal code
// took is never asked about): the sale screen's opening would drop it unrecorded.
bool restampix(int numero)
{
    Dataset q(&geral->conexao);
    q.open("select count(*) from formaspdv where " + recebidosdavenda(numero));
    return q.field(0).asInteger() > 0;
}

bool pendentes()
{
    Dataset q(&geral->conexao);
    q.open("select count(*) from tipovorc where statuspix=" + quoted(statuspixpendente));
    return q.field(0).asInteger() > 0;
}

// A PIX given back: its charge marked so and its line gone from the sale, together. Apart, a
// line left with its charge unmarked would be asked about again and could be recorded as
// kept by the store.
bool gravadevolucao(const QString &id)
{
    return gravaemtransacao([&](TransacaoGravacao &t) {
        t.exige("update tipovorc set statuspix=" + quoted(QStringLiteral("PIX DEVOLVIDO")) +
                " where idpix=" + quoted(id));
        t.exige("delete from formaspdv where statuspix=" + quoted(pixrecebido) +
                " and idpix=" + quoted(id));
        return true;
    });
}

QString naoapagado(const QString &id)
{
    return "O PIX " + id.trimmed() +
           " foi estornado, mas o seu pagamento não pôde ser apagado da venda: " +
           ultimafalhagravacao();
}

// The PIX kept recorded apart, where no removal of the sale goes with it (F5): a stop leaves
// the lines, and the question comes again.
bool mantempix(int numero, const QString &gerente)
{
    PixMantido mantido;
    const bool gravou = gravaemtransacao([&](TransacaoGravacao &t) {
        registrapixmantido(t, numero, gerente, mantido);
        return true;
    });
    if (!gravou) {
        // The lines stay the sale's record that the customer paid.
        erro("Erro ao registrar o PIX mantido pela loja: " + ultimafalhagravacao());
        return false;
    }
    avisapixmantido(mantido);
    return true;
}

} // namespace

// Every line a received PIX paid, whatever the method's fiscal code (the payment writes the
// status only on a line the PIX form charged), leaves the sale with its record: each charge's
// row marked kept (written when the charge has none) and an audit line naming the amount, the
// charge and the manager.
void registrapixmantido(TransacaoGravacao &t, int numero, const QString &gerente, PixMantido &m)
{
    m = {};
    // A line that names nobody answers for nothing: with no manager named, the one logged in
    // let the sale go.
    const QString quem = gerente.trimmed().isEmpty() ? geral->usuario_plugado : gerente;
    Dataset linhas(&geral->conexao);
    linhas.open("select forma,idpix,coalesce(valor,0) as valor from formaspdv where " +
                recebidosdavenda(numero) + " order by codigo");
    for (linhas.first(); !linhas.eof(); linhas.next()) {
        const QString id = linhas.fieldByName("idpix").asString().trimmed();
        const Money valor = linhas.fieldByName("valor").asMoney();
        const int forma = linhas.fieldByName("forma").asInteger();
        // Given back already (its line could not go then): the money is the payer's again, and
        // only the line leaves.
        Dataset devolvida(&geral->conexao);
        devolvida.open("select count(*) from tipovorc where idpix=" + quoted(id) +
                       " and statuspix=" + quoted(QStringLiteral("PIX DEVOLVIDO")));
        if (devolvida.field(0).asInteger() > 0) continue;
        // Dated the day it is kept, as the sale would have been had it been recorded: a
        // charge made before midnight (or before a stop the night before) is in the closing of
        // the day the operator was told, not in one already printed.
        if (t.exige("update tipovorc set statuspix=" + quoted(pixmantido) + ",data=" +
                    quoted(datasql(QDate::currentDate())) + " where idpix=" + quoted(id)) == 0) {
            Dataset nome(&geral->conexao);
            nome.open("select tipo from formas where codigo=" + QString::number(forma));
            t.exige("insert into tipovorc(numero,codtipo,nometipo,data,valorpago,codloja,"
                    "idpix,statuspix) values(" +
                    QString::number(numero) + "," + QString::number(forma) + "," +
                    quoted(esquerda(
                        nome.isEmpty() ? QString() : nome.fieldByName("tipo").asString(), 40)) +
                    "," + quoted(datasql(QDate::currentDate())) + "," + valorsql(valor) + "," +
                    QString::number(geral->codigogeraldaloja) + "," + quoted(id) + "," +
                    quoted(pixmantido) + ")");
        }
        const QString sql = instrucaoauditoria(
            "PIX MANTIDO PELA LOJA SEM ESTORNO - valor: " + valor.format(2, true) + " id: " + id +
            " venda nº " + QString::number(numero) + " autorizado por: " + esquerda(quem, 15));
        t.exige(sql);
        m.auditoria << sql;
        m.avisos << "valor R$ " + valor.format(2, true) + ", identificação " + id;
    }
    t.exige("delete from formaspdv where " + recebidosdavenda(numero));
}

void avisapixmantido(const PixMantido &m)
{
    for (const QString &sql : m.auditoria)
        exportaauditoria(sql);
    for (const QString &pix : m.avisos)
        aviso("O PIX não foi estornado e ficou com a loja: " + pix +
              ". Ele fica registrado na auditoria e no fechamento do caixa.");
}

bool Tfbalcora::verificapix()
{
    if (!geral) return true;
    QString fechou;
    QString numero;
    // Unread, the open sale's PIX is not none: the next sale screen's opening would drop its
    // lines, and with them the only record that the customer paid.
    try {
        leflag(QStringLiteral("fechoupdv"), fechou);
        if (fechou.trimmed() == QLatin1String("NAO"))
            leflag(QStringLiteral("numeropdvaberto"), numero);
        if (numero.trimmed().toInt() == 0 && !pendentes()) return true;
    } catch (const std::exception &e) {
        erro("Não foi possível verificar o PIX da venda em aberto: " + textoerro(e));
        return false;
    }
    const int aberta = numero.trimmed().toInt();
    return devolvepix(aberta);
}

bool Tfbalcora::devolvepix(int numero,
                           const QString &tecla,
                           std::optional<QString> *mantidopor,
                           QList<int> *naoapagadas)
{
    if (!geral) return true;
    for (const QString &id : QStringList(m_pixdevolvidos)) {
        if (!gravadevolucao(id)) {
            erro(naoapagado(id));
            return false;
        }
        m_pixdevolvidos.removeAll(id);
    }
    Dataset linhas(&geral->conexao);
    Dataset cobrancas(&geral->conexao);
    // Who answers for a PIX no refund is asked about: the manager when one is asked, else the
    // operator who starts selling over it.
    QString gerente = geral->usuario_plugado;
    try {
        // The payment lines are the open sale's; with none open (only charges left pending
        // to see to) they belong to a finished sale and stay
        linhas.open("select formaspdv.codigo,formaspdv.forma as codtipo,formaspdv.idpix,"
                    "formaspdv.statuspix,"
                    "coalesce(formaspdv.valor,0) as valorpago from formaspdv left join formas on "
                    "formas.codigo=formaspdv.forma where " +
                    recebidosdavenda(numero) + " and formas.formanfe=upper(" +
                    quoted(QStringLiteral("17-PAGTO (PIX)")) + ")" +
                    (numero > 0 ? QString() : QStringLiteral(" and 1=0")));
        cobrancas.open(semlinha(numero));
        const bool recebidos =
            !linhas.isEmpty() && linhas.fieldByName("statuspix").asString() == pixrecebido;
        if (!recebidos && cobrancas.isEmpty()) {
            // The removal of the sale at F11 records what is left with it.
            if (mantidopor || numero <= 0 || !restampix(numero)) return true;
            return mantempix(numero, gerente);
        }
        aviso(QStringLiteral(
            "Existe uma transação de pix a ser extornada que precisa da liberação do gerente"));
        if (!validagerente(QStringLiteral("devolver ou manter PIX recebido"))) {
            erro(QStringLiteral(
                "Somente usuário executivo ou gerente pode cancelar uma transação pix"));
            return false;
        }
        // A manager whose register has no name answers by his code.
        gerente = geral->sqldiversos.fieldByName("nome").asString().trimmed();
        if (gerente.isEmpty()) gerente = geral->sqldiversos.fieldByName("codigo").asString();
        if (!confirma(QStringLiteral("Validação efetuada! Deseja extornar a transação pix? "),
                      310)) {
            if (!mantidopor) return mantempix(numero, gerente);
            *mantidopor = gerente;
            return true;
        }
    } catch (const std::exception &e) {
        // Unread, a received PIX may be there: nothing is sold nor thrown away over it.
        erro("Erro ao verificar PIX: " + textoerro(e));
        return false;
    }
    bool devolvidas = true;
    bool apagadas = true;
    // One line or charge through a fresh PIX form in refund mode: true when given back.
    const auto devolve = [&](const Dataset &linha, const QString &colunas, bool semlinha) {
        mensagem(QStringLiteral("PIX"),
                 "Transação PIX será estornada devido a reinicialização do sistema,\r valor do "
                 "pix: " +
                     linha.fieldByName("valorpago").asMoney().toString(),
                 QStringLiteral("AVISO"), 310);
        delete fpix;
        fpix = new Tfpix(this);
        TEVFOCUS->setCor(QApplication::palette().color(QPalette::ToolTipBase));
        mostracursor(true);
        Dataset &forma = geral->clientformas;
        forma.close();
        forma.open("select " + colunas + " from formas where codigo=" +
                   QString::number(linha.fieldByName("codtipo").asInteger()));
        preenchepix(*fpix, linha, forma, numero);
        fpix->tcobrancasemlinha = semlinha;
        // The form frees itself as it closes: its answer is taken as it finishes.
        bool concluido = false;
        const QPointer<Tfpix> form = fpix;
        QObject::connect(form, &QDialog::finished, form,
                         [&concluido, form] { concluido = form->resposta.concluido; });
        mostramodal(*form);
        if (form) concluido = form->resposta.concluido;
        return concluido;
    };
    try {
        for (linhas.first(); !linhas.eof(); linhas.next()) {
            if (linhas.fieldByName("statuspix").asString() != pixrecebido) continue;
            // A line given back leaves the open sale, so that it is never given back twice.
            if (!devolve(linhas,
                         QStringLiteral("codigo,tipo,psppix,chavepix,clientid,secretkey,"
                                        "accesskey,chaveprivada,arquivocertificado"),
                         false)) {
                devolvidas = false;
                continue;
            }
            // Given back: its line left standing would count as paid, and the removal of the
            // other lines and the sale's go by what the lines say. Asked again, the provider
            // does not pay the same refund twice.
            const QString id = linhas.fieldByName("idpix").asString();
            if (!gravadevolucao(id)) {
                erro(naoapagado(id));
                if (!m_pixdevolvidos.contains(id)) m_pixdevolvidos << id;
                apagadas = false;
                if (naoapagadas) *naoapagadas << linhas.fieldByName("codigo").asInteger();
            }
        }
        for (cobrancas.first(); !cobrancas.eof(); cobrancas.next())
            if (!devolve(cobrancas, QStringLiteral("*"), true)) devolvidas = false;
    } catch (const std::exception &e) {
        mensagem(QStringLiteral("Erro"),
                 "Erro ao devolver PIX: " + nomeclasse(e) + " Erro: " + textoerro(e),
                 QStringLiteral("ERRO"), 310);
        return false;
    }
    // The payment lines are the only record that the money came in: selling over them would
    // delete them, and the customer would pay twice.
    if (!devolvidas)
        erro("O PIX recebido não foi estornado! Tecle " + tecla + " para tentar de novo.");
    if (!devolvidas || !apagadas) return false;
    if (mantidopor || numero <= 0) return true;
    // What no refund could be asked for stays with the store, recorded before the opening of
    // the sale screen drops its line.
    try {
        if (!restampix(numero)) return true;
    } catch (const std::exception &e) {
        erro("Erro ao verificar PIX: " + textoerro(e));
        return false;
    }
    return mantempix(numero, gerente);
}
