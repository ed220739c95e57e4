// Ctrl P: one of the last 300 recorded sales, picked in the lookup beside the screen, and
// what the operator does with it once the screen is active again: issue its NFC-e (or CF-e)
// once more, print it, print the sale, print its exchange voucher, or cancel it. Cancelling
// cancels an accepted note at the authority first, marks the sale "EC" (waiting for the
// traffic program; out of the closing, its stock back on a till without one) and has the back
// office undo it through a queued command; a note the authority did not cancel leaves the sale
// as it was.
#include "ubalcora1.h"

#include "core/dataset.h"
#include "core/dialogos.h"
#include "core/dispositivos.h"
#include "core/erros.h"
#include "core/filas.h"
#include "core/formularioinicial.h"
#include "core/gravacao.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/parametros.h"
#include "core/rotinas.h"
#include "core/sistema.h"
#include "core/sqltext.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "core/widgets/evnumedit.h"
#include "core/widgets/speedbutton.h"
#include "fiscal/ecf/rotinasecf.h"
#include "fiscal/nfce/ugeranfce.h"
#include "fiscal/sat/updvsat.h"
#include "saledialogs/cancelamentovenda.h"
#include "saledialogs/uopcao.h"
#include "ubalcora.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <memory>

namespace {

const QString emprocesso =
    QStringLiteral("Essa venda já está em processo de cancelamento! Aguardando o tráfego de dados");

bool modosat()
{
    return fbalcora && fbalcora->duvelsat;
}

// The recorded sale's fiscal state, as the options read it.
struct NotaVenda
{
    bool aceita = false;
    bool cancelada = false;
    // sent and its answer lost (NFC-e): the authority may hold it authorised
    bool incerta = false;
    Money total;
    QDate data;
    QString emissao;
};

NotaVenda lenota(int numero)
{
    NotaVenda n;
    n.data = QDate::currentDate();
    Dataset d(&geral->conexao);
    d.open("select situacaonfe,nronotafe,data,totalpagar,tipoemissao,"
           "coalesce(contadordeconsultas,0) as contadordeconsultas from fec_nota where numero=" +
           QString::number(numero));
    if (d.isEmpty()) return n;
    const QString situacao = d.fieldByName("situacaonfe").asString().toUpper();
    n.aceita = situacao == QLatin1String("NFE ACEITA");
    n.cancelada = situacao == QLatin1String("NFE CANCELADA");
    n.incerta = !modosat() && situacao.trimmed() == QLatin1String("NFE GERADA") &&
                d.fieldByName("contadordeconsultas").asInteger() > 0;
    n.total = d.fieldByName("totalpagar").asMoney();
    n.data = d.fieldByName("data").asDate();
    n.emissao = d.fieldByName("tipoemissao").asString();
    return n;
}

// "EC" while the traffic program has not carried the cancellation. Raises when it cannot be
// read: a note is neither issued nor cancelled again on a status nobody read.
QString statusvenda(int numero)
{
    Dataset d(&geral->conexao);
    d.open("select status from fec_saidas where numero=" + QString::number(numero));
    return d.isEmpty() ? QString() : d.fieldByName("status").asString().trimmed().toUpper();
}

// What the emission form left in its cancelling mode (FormularioEmissao).
struct Cancelamento
{
    bool cancelou = false;          // the note cancelled and recorded so
    bool semnotaautorizada = false; // the authority holds no authorised note of the sale
};

// The emission form of the till's edition for the sale, in the mode given, shown modally.
Cancelamento emissao(int numero, void (*modo)(FormularioEmissao &))
{
    if (!modosat()) {
        delete fgeranfce;
        try {
            Tfgeranfce nfce;
            nfce.numven = numero;
            modo(nfce);
            mostramodal(nfce);
            return {nfce.cancelou, nfce.semnotaautorizada};
        } catch (const std::exception &) {
            erro(QStringLiteral("Erro ao exibir o formulário de emissão de NFC-e"));
        }
        return {};
    }
    delete fpdvsat;
    try {
        Tfpdvsat sat;
        sat.numven = numero;
        modo(sat);
        mostramodal(sat);
        return {sat.cancelou, sat.semnotaautorizada};
    } catch (const std::exception &) {
        erro(QStringLiteral("Erro ao exibir o formulário de emissão de CF-e SAT"));
    }
    return {};
}

} // namespace

void Tfbalcora1::retomafoco(bool primeiroplano)
{
    try {
        if (primeiroplano) trazparafrente(this);
        raise();
        activateWindow();
        QString resposta;
        pergunta({}, {}, 3, resposta, 1);
    } catch (const std::exception &) {
    }
}

// The screen in front with the keys in its code field again, after a window of the options.
void Tfbalcora1::focavenda()
{
    retomafoco(true);
    if (tcodigo->isEnabled()) tcodigo->setFocus();
}

void Tfbalcora1::opcoesvenda(int numero)
{
    // Said once: the choice is dropped, or every activation of the screen (the close of this
    // very message among them) would say it again, without end.
    if (totalapagar > Money()) {
        movimentacao.clear();
        retornoconsulta.clear();
        erro(QStringLiteral("Já existe uma venda aberta! Para prosseguir esta operação, finalize "
                            "esta venda primeiro"));
        return;
    }
    NotaVenda nota;
    QString status;
    try {
        nota = lenota(numero);
        status = statusvenda(numero);
    } catch (const std::exception &e) {
        erro("Erro ao carregar tela de opções: " + nomeclasse(e) + " Erro: " + textoerro(e));
        movimentacao.clear();
        retornoconsulta.clear();
        return;
    }
    movimentacao.clear();
    // Cancelled at the till, or its note cancelled (a cancellation stopped before the mark):
    // its goods came back, and no paper of it goes out as a sale's.
    const bool cancelada = nota.cancelada || status == QLatin1String("EC");
    int escolha = 4;
    try {
        Tfopcao opcao;
        const bool sat = modosat();
        opcao.b1->setText(sat ? QStringLiteral("1) Gerar cupom")
                              : QStringLiteral("1) Gerar NFC-e"));
        opcao.b2->setText(sat ? QStringLiteral("2) Imprimir cupom")
                              : QStringLiteral("2) Imprimir NFC-e"));
        opcao.b3->setText(QStringLiteral("3) Imprimir venda"));
        opcao.b5->setText(QStringLiteral("4) Cupom de Troca"));
        opcao.titulo->setText("Nº da Venda: " + QString::number(numero));
        opcao.b3->setEnabled(true);
        opcao.b1->setEnabled(false);
        opcao.b2->setEnabled(false);
        opcao.b5->setEnabled(false);
        if (ligadoparam2(QStringLiteral("param167")) && !cancelada) opcao.b5->setEnabled(true);
        opcao.bcancela->setEnabled(true);
        if (!nota.aceita && nota.emissao == QLatin1String("CONTIGENCIA"))
            opcao.bcancela->setEnabled(false);
        if (nota.aceita) {
            opcao.b2->setEnabled(true);
            opcao.bcancela->setEnabled(true);
        } else {
            opcao.b1->setEnabled(true);
        }
        if (nota.cancelada) {
            opcao.b1->setEnabled(false);
            opcao.b2->setEnabled(true);
            // a note cancelled whose sale is not marked: a cancellation stopped between the
            // two, which the operator finishes here
            opcao.bcancela->setEnabled(status != QLatin1String("EC"));
        }
        mostramodal(opcao);
        escolha = opcao.topcao;
    } catch (const std::exception &e) {
        erro("Erro ao carregar tela de opções: " + nomeclasse(e) + " Erro: " + textoerro(e));
        retornoconsulta.clear();
        return;
    }
    focavenda();
    if (escolha == 4) {
        mensagemteclado(mensagem->text(), {});
        return;
    }
    // read again: the options may have waited long
    try {
        status = statusvenda(numero);
    } catch (const std::exception &e) {
        retornoconsulta.clear();
        erro("Erro ao carregar tela de opções: " + nomeclasse(e) + " Erro: " + textoerro(e));
        return;
    }
    retornoconsulta.clear();
    if ((escolha == 3 || escolha == 6) && (cancelada || status == QLatin1String("EC"))) {
        erro("A venda " + QString::number(numero) + " foi cancelada: " +
             (escolha == 3 ? QStringLiteral("o comprovante da venda não é impresso")
                           : QStringLiteral("o cupom de troca não é impresso")));
        return;
    }
    switch (escolha) {
    case 1:
        if (status == QLatin1String("EC")) {
            erro(emprocesso);
            return;
        }
        emissao(numero, [](FormularioEmissao &f) { f.enviasemclicarnobotao = true; });
        break;
    case 2:
        emissao(numero, [](FormularioEmissao &f) { f.somenteimpressao = true; });
        break;
    case 5:
        if (!cancelavendaanterior(numero, nota.aceita, nota.incerta, nota.cancelada, nota.total,
                                  nota.data, status))
            return;
        break;
    case 3:
        imprimevendaanterior(numero);
        break;
    case 6:
        if (ligadoparam2(QStringLiteral("param167")) &&
            confirma(QStringLiteral("Deseja imprimir o cupom de troca? "), 310)) {
            try {
                imprimecupomtroca(numero);
            } catch (const std::exception &e) {
                erro("Erro ao imprimir cupom de troca: " + nomeclasse(e) +
                     " Erro: " + textoerro(e));
            }
        }
        break;
    default:
        return;
    }
    focavenda();
    mensagemteclado(mensagem->text(), {});
    tcodigo->setFocus();
}

bool Tfbalcora1::cancelavendaanterior(int numero,
                                      bool aceita,
                                      bool incerta,
                                      bool cancelada,
                                      Money total,
                                      const QDate &data,
                                      const QString &status)
{
    if (status == QLatin1String("EC")) {
        erro(emprocesso);
        return false;
    }
    // The right to cancel is the validated seller's own, whatever the title.
    svendedor.close();
    validasenha(QStringLiteral("cancelar venda gravada"));
    const bool permite = svendedor.active() && !svendedor.isEmpty() &&
                         svendedor.hasField(QStringLiteral("permitecancelamento")) &&
                         svendedor.fieldByName(QStringLiteral("permitecancelamento"))
                                 .asString()
                                 .trimmed()
                                 .toUpper() == QLatin1String("SIM");
    if (!permite) {
        erro(QStringLiteral("Operação não validada.\r Causas prováveis: Esta operação é valida "
                            "somente para usuários com títulos de Gerentes ou executivos, \r, "
                            "verifique também se esse operador tem permissão para cancelamento"));
        focavenda();
        return false;
    }
    // What the cancellation cannot undo is told before anything is cancelled, the note at the
    // authority included.
    if (!confirmarestoscancelamento(numero)) {
        focavenda();
        return false;
    }
    // Cleared first: an earlier cancellation accepted on this screen must not stand for this
    // one.
    cancelouNFCe = false;
    // A note the authority may hold (accepted, or sent with its answer lost) is cancelled there
    // first; one it answers it does not hold authorised has nothing to cancel there.
    if (aceita || incerta) {
        const Cancelamento c = emissao(numero, [](FormularioEmissao &f) {
            f.fazercancelamento = true;
            f.bgerar->setText(QStringLiteral("1 - Cancela"));
        });
        cancelouNFCe = c.cancelou;
        if (!cancelouNFCe && !c.semnotaautorizada) return false;
        aceita = cancelouNFCe;
    }
    const QString n = QString::number(numero);
    // A note the emission form cancelled had the back office's command queued with its record,
    // and the sale marked with it: once is all the back office must undo the sale. Otherwise
    // the command is queued here, once for the sale, while the mark and its audit line wait
    // uncommitted: a stop between the two commits leaves the sale unmarked with its command
    // gone, and the next try only marks it; a sale is never "EC" with nothing telling the back
    // office. The mark, the stock it gives back and its audit line go together: a stop between
    // them would leave a sale refused as "EC" whose cancellation nobody recorded, or whose
    // goods never came back.
    std::vector<ComandoServidor> comandos;
    if (!aceita && !cancelada) {
        const QString serial =
            fbalcora ? esquerda(fbalcora->serialdisco().trimmed(), 20) : QString();
        comandos.push_back({QStringLiteral("venda"), comandocancelamentovenda(n, serial, data)});
    }
    const QString auditoria =
        instrucaoauditoria("CANCELOU a venda: " + n + "  valor: " + total.format(2, true) +
                           " autorizado por: " + esquerda(geral->autorizadopor, 15));
    bool nafila = false;
    QStringList jafeitos;
    const QString naogravou = gravaecomandaservidorlido(
        chavecancelamentovenda(n, data, total),
        [&](TransacaoGravacao &t) {
            (void)marcavendacancelada(t, numero);
            t.exige(auditoria);
        },
        comandos, &nafila, &jafeitos);
    if (nafila) {
        erro(QStringLiteral("A venda não foi cancelada: o pedido de cancelamento não pôde ser "
                            "gravado no banco de tráfego. Tente novamente."));
        focavenda();
        return false;
    }
    if (!naogravou.isEmpty()) {
        const QString falha = "1) Erro ao gravar o cancelamento da venda: " + naogravou;
        gravalog(falha + " nr.venda: " + n);
        erro(falha);
        focavenda();
        return false;
    }
    exportaauditoria(auditoria);
    if (jafeitos.contains(QStringLiteral("venda"))) avisacancelamentonafila(n);
    if (auto *inicio = dynamic_cast<Tfbalcora *>(fbalcora)) inicio->tempopendplat->start();
    return true;
}

void Tfbalcora1::imprimevendaanterior(int numero)
{
    const QString n = QString::number(numero);
    try {
        geral->cliensaidas.open(
            "SELECT coalesce(saidas.nitem,0) as sequencia,saidas.CODIGO_PRODUTO,"
            "produtos.referencia,saidas.descricao,saidas.marca,saidas.quantidade,saidas.unidade,"
            "coalesce(saidas.preco_venda,0) as preco_venda, coalesce(saidas.totalitem,0) as "
            "totalitem from saidas left join produtos on produtos.codigo=cast(saidas."
            "codigoprincipal as varchar(15)) where saidas.numero=" +
            n + " order by sequencia");
        geral->clientfecsaidas.open(
            "SELECT coalesce(numero,0) as numero,cnpj_cpf,nome,endereco,cidade,bairro,telefone1,"
            "coalesce(cliente,0) as cliente,coalesce(subtotal,0) as subtotal,coalesce(desconto,0) "
            "as desconto,coalesce(acrescimo,0) as acrescimo,coalesce(troco,0) as troco,"
            "coalesce(contravale,0) as contravale,"
            "coalesce(totalpagar,0) as totalpagar,data,hora from fec_saidas where numero=" +
            n);
        geral->clitipovend.open("SELECT * from tipovend where numero=" + n);
        geral->clientreceber.open(
            "SELECT dt_vencimento,valor_a_receber from receber where nro_venda=" + n);
    } catch (const std::exception &e) {
        erro("Erro ao imprimir: " + textoerro(e));
        return;
    }
    const Dataset &c = geral->clientfecsaidas;
    if (!c.isEmpty()) {
        const auto t = [&c](const char *campo) {
            return c.fieldByName(QLatin1String(campo)).asString().trimmed();
        };
        cpfgeral = t("cnpj_cpf");
        nomecliente = t("nome");
        enderecocliente = t("endereco");
        cidadecliente = t("cidade");
        bairrocliente = t("bairro");
        telefonecliente = t("telefone1");
    }
    if (param3(QStringLiteral("modeloorcamentofrentecaixa")).toUpper() ==
            QLatin1String("02 - PERSONALIZADO") &&
        param3(QStringLiteral("nrelfrentecaixa")).toInt() > 0) {
        numultvenda = numero;
        imprimepersonalizado();
    } else {
        imprimec(QStringLiteral("SAIDAS"));
    }
    imprimecontravale(numero, true);
    tentativas = processoutef = contadortef = tnumero = nitem = 0;
    tdesconto = totalpago = totaltroco = totalapagar = tgeralacrescimo = tacrescimo = totalpagotef =
        Money();
    tquantidade->setValue(Money(1));
    acompanha.clear();
    for (QString *campo : {&cpfgeral, &nomecliente, &enderecocliente, &cidadecliente,
                           &bairrocliente, &telefonecliente})
        campo->clear();
}
