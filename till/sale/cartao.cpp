// The card transaction of a payment line, through the dedicated driver or a file-exchange
// manager, and its undoing when the sale will not be finished.
//
// A card is never charged without a row that proves it, nor twice: the dedicated set's marker
// is written before the driver is called; an approved transaction's tef row is written before
// it is confirmed, and marked "SIM" before the confirmation goes, so that whatever stops the
// till, the start-up checks find it (undone while not confirmed, cancelled once it may be);
// a row that cannot be written leaves the transaction unconfirmed and the line given up.
#include "ubalcora1.h"

#include "cartaotef.h"
#include "core/dispositivos.h"
#include "core/gravacao.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/parametros.h"
#include "core/paths.h"
#include "core/rotinas.h"
#include "core/sistema.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "core/widgets/evnumedit.h"
#include "fiscal/ecf/rotinasecf.h"
#include "gradecupom.h"
#include "payments/cartoescancelados.h"
#include "payments/dpos.h"
#include "payments/tefdiscado.h"
#include "payments/utef.h"
#include "platform/disco/arquivointeiro.h"
#include "ubalcora.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTime>
#include <array>

namespace {

const QString marcador = QStringLiteral("c:\\duvela\\nftefd.tmp");

QString agora()
{
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
}

void limpamensagens(Tfbalcora1 &t)
{
    t.mensagem1->clear();
    t.mensagem3->clear();
    t.MENSAGEM2->clear();
}

// A tef row the database did not take: the transaction goes unconfirmed.
void falhagravacao(const QString &sql)
{
    erro(QStringLiteral("Não consegui gravar os dados do TEF para impressão"));
    gravalog(sql);
}

// The approved line: marked paid by card, with the card's BIN and last digits.
void aprova(Tfbalcora1 &t, int linha)
{
    const QString sql = "update formaspdv set tef=" + quoted(QStringLiteral("SIM")) +
                        ",bin=" + quoted(geral->sTEFbindocartao) +
                        ",ultimosdigitoscartao=" + quoted(geral->sTEFultimosdigitos) +
                        " where codigo=" + QString::number(linha);
    if (!gravabanco(sql)) falhagravacao(sql);
    t.MENSAGEM2->clear();
    t.mensagem3->clear();
    geral->sTEFbindocartao.clear();
    geral->sTEFultimosdigitos.clear();
    t.repaint();
}

// The line given up: gone from formaspdv, and the payment a step back.
void desiste(Tfbalcora1 &t, int linha)
{
    limpamensagens(t);
    t.mensagem->setText(QStringLiteral("Digite o novo Pagamento"));
    mensagemteclado(t.mensagem->text(), {});
    t.lispagtef.clear();
    if (!gravabanco("delete from formaspdv where codigo=" + QString::number(linha)))
        t.linhasdesistidas << linha;
    // a line of a method that spends cashback gives the balance back with it
    t.soltaentregadalinha(linha);
    if (t.passoutef(QStringLiteral("DESTAXA")) || t.passoutef(QStringLiteral("TEFDISCADO"))) {
        for (int l = t.ultimalinha; l <= 20; ++l)
            for (int c = 0; c < 4; ++c)
                t.cupom->setCelula(c, l, QStringLiteral(" "));
        t.mostraformasjaregistradas();
        t.definemodopagamento(Tfbalcora1::ModoPagamento::Codigo);
        t.tcodigopagamento->setFocus();
        t.desistiutef = true;
        return;
    }
    t.continuacupom();
    t.contadortef = 0;
    t.fechaf5();
}

void registralistas(
    Tfbalcora1 &t, int forma, Money valor, const QString &controle, const QString &tipo)
{
    const QString duas = valor.format(2, true);
    t.listapagamentosecf << QString::number(forma) + espacos(13) + duas;
    t.listapagamentostef << (controle.isEmpty() ? QStringLiteral("TEF DISCADO              ")
                                                : controle + espacos(14) + tipo);
    t.pagamentostef.push_back({indiceformaecf(forma, geral->numerodeseriedaecf), duas,
                               controle.isEmpty() ? QStringLiteral("TEF DISCADO") : controle,
                               controle.isEmpty() ? QStringLiteral(" ") : tipo});
}

// ---- the dedicated driver ----

constexpr size_t tamanhobuffer = 1025;
using Buffer = std::array<char, tamanhobuffer>;

bool dedicado(Tfbalcora1 &t, const Dataset &forma, Money valor, int codigoforma)
{
    // The driver's library loaded, or the line given up.
    if (!carregadpos()) {
        erro(QStringLiteral("Módulo TEF dedicado não foi carregado"));
        return false;
    }
    // The card kind and the allow-change flag, with their defaults.
    const QString digitos = digitosvalor(valor);
    QString permite = parametro(forma, QStringLiteral("permitealterartef")).trimmed();
    if (permite.isEmpty()) permite = QStringLiteral("S");
    QString tipo = parametro(forma, QStringLiteral("tipotefdedicado")).trimmed();
    if (tipo.isEmpty() || tipo == QLatin1String("CHEQUE")) tipo = QStringLiteral("CREDITO");
    t.tparcelas = 0;
    // A kind the driver has no operation for would be recorded as paid without a charge.
    if (tipo != QLatin1String("CREDITO") && tipo != QLatin1String("DEBITO") &&
        tipo != QLatin1String("TICKET")) {
        erro("Tipo de cartão não aceito pelo TEF dedicado: " + tipo);
        return false;
    }
    // Without its entry point the library "answers" 0, which is no approval.
    if (!temtransacaocompletadpos(tipo)) {
        erro("O módulo TEF dedicado não faz a transação de " + tipo);
        return false;
    }
    for (;;) {
        // The driver's text arguments, built again for every attempt.
        Buffer bvalor, bcupom, bcontrole, boperacao, bparcelas, btexto1, bzero, bpermite,
            breservado;
        c_str(bvalor, digitos);
        c_str(bcupom, t.nrcupom);
        c_str(bcontrole, QStringLiteral("0"));
        c_str(boperacao, QStringLiteral("AV"));
        c_str(bparcelas, QStringLiteral("00"));
        c_str(btexto1, {});
        c_str(bzero, digitosvalor(Money()));
        c_str(bpermite, permite);
        c_str(breservado, {});
        // A debit takes a block of fixed-width wide fields as well.
        std::array<char16_t, 2> doperacao{}, dparcelas{}, dprimeira{};
        std::array<char16_t, 8> ddata{};
        std::array<char16_t, 12> dcampo1{}, dcampo2{};
        std::array<char16_t, 1> dpermite{};
        std::array<char16_t, 148> dreservado{};
        if (tipo == QLatin1String("DEBITO")) {
            copiacampodpos(doperacao, QStringLiteral("AV"), 2);
            copiacampodpos(dparcelas, QStringLiteral("01"), 2);
            copiacampodpos(dprimeira, QStringLiteral("01"), 2);
            const QString data =
                t.tdatacupom.trimmed().isEmpty() ? datasql(geral->datahoje) : t.tdatacupom;
            copiacampodpos(ddata, sonumeros(data), 8);
            copiacampodpos(dpermite, permite, 1);
        }
        // The operator is asked for the card.
        t.retomafoco();
        t.mensagem->setText(QStringLiteral("Passe o cartão no valor de "));
        mensagemteclado(t.mensagem->text(), {});
        t.mensagem1->setText(valor.format(2, true));
        t.MENSAGEM2->clear();
        t.mensagem3->clear();
        t.repaint();
        // The marker goes first: a till that stops inside the driver's call leaves the set to
        // be ended at the next start. Without it no card is asked for.
        if (QString falha; !t.crianftefd(&falha)) {
            erro("Não foi possível gravar o arquivo de controle do TEF dedicado (" +
                 caminho(marcador) + "): " + falha + "\rO cartão não foi passado.");
            return false;
        }
        // The driver's operation of the card kind; 0 is an approval.
        int resultado = 0;
        if (tipo == QLatin1String("CREDITO"))
            resultado = cartaocreditocompletadpos(bvalor, bcupom, bcontrole, boperacao, bparcelas,
                                                  btexto1, bzero, bpermite, breservado);
        else if (tipo == QLatin1String("DEBITO"))
            resultado =
                cartaodebitocompletadpos(bvalor, bcupom, bcontrole, doperacao, dparcelas, dprimeira,
                                         ddata, dcampo1, dcampo2, dpermite, dreservado);
        else
            resultado = cartaovouchercompletadpos(bvalor, bcupom, bcontrole, breservado);
        const QString controle = QString::fromLatin1(bcontrole.data()).trimmed();
        if (resultado == 0 && (controle.isEmpty() || controle == QLatin1String("0"))) {
            // An approval that names no transaction can be neither confirmed nor cancelled:
            // the set's end undoes whatever the driver did, as for a row not written.
            erro(QStringLiteral("O TEF dedicado não informou o número de controle da transação: "
                                "o pagamento não foi aceito"));
            if (!t.passoutef(QStringLiteral("DESTAXA"))) t.desfaztefd();
            return false;
        }
        if (resultado == 0) {
            // Approved: the receipt captured into the tef row, the lists of the sale's cards.
            const QString sql = inseretefdedicado(geral->datahoje, agora(), valor, controle, tipo,
                                                  t.capturacupom(controle));
            if (!gravabanco(sql)) {
                // Not confirmed: the set's end undoes it, now when no other card of the
                // dedicated set waits in this sale, else with the others at the end.
                falhagravacao(sql);
                if (!t.passoutef(QStringLiteral("DESTAXA"))) t.desfaztefd();
                return false;
            }
            registralistas(t, codigoforma, valor, controle, tipo);
            return true;
        }
        // Refused: the operator may try again or give the line up.
        limpamensagens(t);
        t.mensagem->setText(QStringLiteral("Erro ao processar TEF..."));
        mensagemteclado(QStringLiteral("Erro ao processar TEF, Deseja tentar novamente?"), {});
        if (!confirma(QStringLiteral("Deseja Tentar novamente ?"), 310)) return false;
    }
}

// ---- the file-exchange managers ----

bool discado(Tfbalcora1 &t, int linha, int codigoforma, Money valor)
{
    for (;;) {
        // The method read again on every attempt, with its interest and instalments.
        Dataset forma(&geral->conexao);
        forma.open("select codigo,chamatef,gerenciadortef,permitealterartef,tipojuros,"
                   "coalesce(nparcelas,0) as nparcelas,coalesce(acrescimo,0) as acrescimo,"
                   "tipotefdedicado,tipojuros,qtparcelastef from formas where codigo=" +
                   QString::number(codigoforma));
        const QString digitos = digitosvalor(valor);
        const QString gerenciador = parametro(forma, QStringLiteral("gerenciadortef")).trimmed();
        t.gerenciadordotef = gerenciador;
        // The 800 records of the card kind go with the request.
        geral->registro800tef.clear();
        geral->registro800tef = registro800tef(
            parametro(forma, QStringLiteral("tipotefdedicado")),
            parametro(forma, QStringLiteral("tipojuros")),
            forma.isEmpty() ? 0 : forma.fieldByName(QStringLiteral("qtparcelastef")).asInteger());
        // The request to the manager.
        t.repaint();
        t.raise();
        const int resultado = t.buscatef(digitos, linha);
        geral->registro800tef.clear();
        if (resultado == 0) {
            // Approved: the row before its confirmation, as said at the top.
            t.retomafoco();
            const QString sql = inseretefdiscado(gerenciador, geral->datahoje, agora(), valor,
                                                 tefrede, tefnsu, t.capturacupomdiscado());
            // The row, then its mark, then the confirmation: a stop before the mark leaves the
            // response to be undone; after it, a row to be cancelled.
            if (!gravabanco(sql) || !gravabanco(marcatef(QStringLiteral("TEFDISCADO"), tefnsu))) {
                falhagravacao(sql);
                cancelaultimatransacao();
                apagaarquivostef();
                return false;
            }
            registralistas(t, codigoforma, valor, {}, {});
            confirmatef();
            while (tefretorno != QLatin1String("0") &&
                   confirma(QStringLiteral("O gerenciador do TEF não respondeu à confirmação da "
                                           "transação. Deseja tentar novamente? "),
                            310))
                confirmatef();
            t.retomafoco(true);
            t.setFocus();
            return true;
        }
        // Not approved: once more, or the line given up and the manager's files cleared.
        ::mensagem(QStringLiteral("aviso"), QStringLiteral("Tecle enter"), QStringLiteral("aviso"),
                   310);
        mensagemteclado(QStringLiteral("Deseja tentar novamente?"), {});
        if (confirma(QStringLiteral("Deseja Tentar novamente ?"), 310)) continue;
        t.retomafoco(true);
        t.acompanha.clear();
        t.contadortef = 0;
        cancelaultimatransacao();
        apagaarquivostef();
        limpatef();
        return false;
    }
}

} // namespace

void Tfbalcora1::processatef(int linha)
{
    bloqueiaentrada(QStringLiteral("0"));
    Dataset pagamento(&geral->conexao);
    pagamento.open("select coalesce(valor,0) as valor,forma,nome,confirmado,tef from formaspdv "
                   "where codigo=" +
                   QString::number(linha));
    if (pagamento.isEmpty()) return;
    const Money valor = pagamento.fieldByName(QStringLiteral("valor")).asMoney();
    lispagtef = valor.format(2, true);
    const int codigoforma = pagamento.fieldByName(QStringLiteral("forma")).asInteger();
    Dataset forma(&geral->conexao);
    forma.open("select codigo,chamatef,gerenciadortef,permitealterartef,tipojuros,"
               "coalesce(nparcelas,0) as nparcelas,coalesce(acrescimo,0) as acrescimo,"
               "tipotefdedicado from formas where codigo=" +
               QString::number(codigoforma));
    const bool aprovado =
        parametro(forma, QStringLiteral("gerenciadortef")).trimmed() == QLatin1String("DESTAXA")
            ? dedicado(*this, forma, valor, codigoforma)
            : discado(*this, linha, codigoforma, valor);
    if (aprovado)
        aprova(*this, linha);
    else
        desiste(*this, linha);
}

int Tfbalcora1::buscatef(const QString &valor, int controle)
{
    retomafoco(true);
    if (fbalcora) static_cast<Tfbalcora *>(fbalcora)->hide();
    repaint();
    esconder(1);
    if (const int indice = indicegerenciadortef(gerenciadordotef); indice >= 0)
        escolhegerenciador(indice);
    esconder(1);
    retomafoco(true);
    repaint();
    pastagerenciador();
    tefdocumento = nrcupom;
    tefvalor = valor;
    tefmoeda = QStringLiteral("0");
    MENSAGEM2->clear();
    mensagem3->clear();
    mensagem->setText(QStringLiteral("Passe o cartão no valor de "));
    mensagemteclado(mensagem->text(), {});
    const QString digitos = sonumeros(valor);
    mensagem1->setText(digitos.size() > 2
                           ? digitos.left(digitos.size() - 2) + "," + digitos.right(2)
                           : "0," + digitos.rightJustified(2, u'0'));
    repaint();
    bloqueiaentrada(QStringLiteral("0"));
    if (consultacheque == QLatin1String("SIM"))
        chequetef();
    else
        cartaotef();
    retomafoco();
    repaint();
    mensagem->setText(mensagemretornotef);
    const bool aprovado = tefretorno == QLatin1String("0");
    mensagem->setText(aprovado ? QStringLiteral("Transação Aprovada ")
                               : QStringLiteral("Erro na Transação do Tef "));
    gravalogarquivo("retorno buscatef = " + tefretorno + "   mensagem tef: " + mensagemretornotef +
                        "  mensagem mórzan: " + mensagem->text(),
                    QStringLiteral("c:\\duvela\\logtef.txt"));
    mensagemteclado(mensagem->text(), {});
    retomafoco(true);
    setFocus();
    repaint();
    if (!aprovado) return 1;
    if (controle >= 1 && controle < int(numerostransacaotef.size()))
        numerostransacaotef[size_t(controle)] = geral->numtransacaotef;
    return 0;
}

// ---- undoing ----

bool Tfbalcora1::crianftefd(QString *falha)
{
    if (existe(marcador)) return true;
    const ResultadoArquivo r = gravaarquivo(caminho(marcador), "NAO\r\n");
    if (!r && falha) *falha = r.erro;
    return r.ok;
}

void Tfbalcora1::desfaztefd()
{
    if (!existe(marcador)) return;
    bloqueiaentrada(QStringLiteral("0"));
    if (!dposcarregado()) carregadpos();
    // A set the driver did not end (a call of it still held) stays marked for the next start.
    if (finalizatransacaodpos() == semrespostadpos) return;
    QFile::remove(caminho(marcador));
}

void Tfbalcora1::desfazoperacaotefdedicado()
{
    if (!dposcarregado()) carregadpos();
    finalizatransacaodpos();
    desfaztefd();
}

bool Tfbalcora1::tiracartoesdedicados()
{
    // A card the close confirmed already (its row marked) is the next start's to cancel, and
    // keeps its row for it.
    const QString destaxa = quoted(QStringLiteral("DESTAXA"));
    return gravaemtransacao([&](TransacaoGravacao &t) {
        t.exige("delete from formaspdv where tef=" + quoted(QStringLiteral("SIM")) +
                " and forma in (select codigo from formas where gerenciadortef=" + destaxa + ")");
        t.exige("delete from tef where tipodotef=" + destaxa + " and coalesce(cancela," +
                quoted({}) + ")<>" + quoted(QStringLiteral("SIM")));
        return true;
    });
}

void Tfbalcora1::cancelatransacoesdiscado()
{
    apagaarquivostef();
    limpatef();
    pastagerenciador();
    cancelaultimatransacao();
    apagaarquivostef();
    bool achou = false;
    bool restou = false;
    sqldiversos.open("select * from tef where tipodotef=" + quoted(QStringLiteral("TEFDISCADO")) +
                     " and coalesce(cancela," + quoted({}) + ")=" + quoted(QStringLiteral("SIM")));
    for (sqldiversos.first(); !sqldiversos.eof(); sqldiversos.next()) {
        achou = true;
        const Money valor = sqldiversos.fieldByName(QStringLiteral("valor")).asMoney();
        const QString rede = parametro(sqldiversos, QStringLiteral("nomedarede")).trimmed();
        const QString nsu = parametro(sqldiversos, QStringLiteral("nsu")).trimmed();
        const QString data =
            sonumeros(datadmy(sqldiversos.fieldByName(QStringLiteral("data")).asDate()));
        const QString hora = sonumeros(parametro(sqldiversos, QStringLiteral("hora")).trimmed());
        for (;;) {
            tefoculto(true);
            retomafoco();
            gerenciadordotef = parametro(sqldiversos, QStringLiteral("gerenciadortef")).trimmed();
            if (const int indice = indicegerenciadortef(gerenciadordotef); indice >= 0)
                escolhegerenciador(indice);
            ::mensagem(QStringLiteral("Confirmação"),
                       "Vou cancelar a transação " + rede +
                           " no valor de: " + valor.format(2, true),
                       {}, 310);
            mensagem->setText("Cancelando " + rede);
            mensagemteclado(mensagem->text(), {});
            mensagem1->setText(valor.format(2, true));
            MENSAGEM2->clear();
            mensagem3->clear();
            repaint();
            if (ftef->cancelatransacao(digitosvalor(valor), rede, nsu, data, hora) == 0) {
                gravacomprovantetef();
                // Left, the row would be cancelled again at the next start, which the manager
                // refuses: noted, the start deletes it unasked.
                if (!gravabanco("delete from tef where tipodotef=" +
                                quoted(QStringLiteral("TEFDISCADO")) + " and nsu=" + quoted(nsu))) {
                    gravalog("Transação " + nsu + " cancelada: " + ultimafalhagravacao());
                    (void)cartoescancelados::anota(
                        {QStringLiteral("TEFDISCADO"), nsu,
                         sqldiversos.fieldByName(QStringLiteral("data")).asDate(), valor});
                }
                break;
            }
            cancelaultimatransacao();
            // A manager that keeps refusing must not hold the till: the operator may stop, and
            // the row waits for the checks of the next start of selling.
            if (!confirma("A transação " + rede + " no valor de: " + valor.format(2, true) +
                              " não foi cancelada. Deseja tentar novamente? ",
                          310)) {
                restou = true;
                break;
            }
        }
    }
    retomafoco();
    mensagem->setText(QStringLiteral("Operações canceladas"));
    mensagemteclado(QStringLiteral("Frente de caixa"), QStringLiteral("F5-Venda"));
    repaint();
    // The rows of the other kinds stay (a terminal charge is reversed by the start-up
    // checks); a dial-up row not cancelled stays for them too.
    if (!achou) return;
    if (!restou &&
        !gravabanco("delete from tef where tipodotef=" + quoted(QStringLiteral("TEFDISCADO"))))
        gravalog("Transações canceladas: " + ultimafalhagravacao());
    fechaerrotef = QStringLiteral("FECHAERROTEF");
    fechatela();
}
