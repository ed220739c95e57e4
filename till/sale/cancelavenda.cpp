// Throwing the open sale away: the money already taken by PIX or card is undone, every item
// leaves its line in the audit trail, the work rows go and the till is free for the next sale.
// The sale was never recorded, so nothing reaches saidas; what a stopped recording of it left
// there goes with it.
#include "ubalcora1.h"

#include "core/dialogos.h"
#include "core/dispositivos.h"
#include "core/erros.h"
#include "core/flags.h"
#include "core/gravacao.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/rotinas.h"
#include "core/script.h"
#include "core/sqltext.h"
#include "core/u_valida.h"
#include "core/ugeral.h"
#include "payments/dpos.h"
#include "payments/tefdiscado.h"
#include "payments/uprocessatef.h"
#include "saledialogs/vendainterrompida.h"
#include "gravacaovenda.h"
#include "ubalcora.h"

#include <QApplication>
#include <QLabel>
#include <QStringList>

namespace {

QString flag(const char *coluna)
{
    QString valor;
    leflag(QLatin1String(coluna), valor);
    return valor.trimmed();
}

} // namespace

// The terminal's payment lines whose charge went back: the rows of the charges reversed that
// are still in tef go first, then each charge of the sale still in tef keeps one line of its
// amount and the others go, in one transaction. The lines do not name their charge, but a line
// and its charge are of one amount, so the sum left is the sum still taken.
bool Tfbalcora1::tiralinhasmaquininha()
{
    const QString pos = quoted(QStringLiteral("POS CONTROLE"));
    return gravaemtransacao([&](TransacaoGravacao &t) {
        for (const QString &texto : std::as_const(estornadasnatef))
            t.exige("delete from tef where texto=" + quoted(texto));
        Dataset cobrancas(&geral->conexao);
        cobrancas.open("select coalesce(valor,0) as valor from tef where tipodotef=" + pos +
                       " and " + tefdavenda());
        QList<Money> restam;
        for (cobrancas.first(); !cobrancas.eof(); cobrancas.next())
            restam << cobrancas.fieldByName("valor").asMoney();
        Dataset linhas(&geral->conexao);
        linhas.open("select formaspdv.codigo,coalesce(formaspdv.valor,0) as valor from formaspdv "
                    "join formas on formas.codigo=formaspdv.forma where formas.gerenciadortef=" +
                    pos + " order by formaspdv.codigo");
        for (linhas.first(); !linhas.eof(); linhas.next())
            if (!restam.removeOne(linhas.fieldByName("valor").asMoney()))
                t.exige("delete from formaspdv where codigo=" +
                        QString::number(linhas.fieldByName("codigo").asInteger()));
        return true;
    });
}

// The sale's charges on the terminal undone, and their lines with them. True when every charge
// went back and the cancellation goes on; otherwise the sale stays open with what it still has
// taken. When the lines (or rows) of charges gone back could not go, it stays open too, never
// left for a next screen whose opening would drop every payment line, a PIX received among them:
// those lines neither pay the sale nor let it close until they are gone.
bool Tfbalcora1::estornamaquininha()
{
    // A charge reversed already, whose row could not go, is never reversed a second time: it
    // goes first, or the cancellation waits for it.
    if (linhasmaquininha) {
        if (!tiralinhasmaquininha()) {
            erro("Erro ao cancelar os pagamentos registrados, tente novamente: " +
                 ultimafalhagravacao());
            return false;
        }
        estornadasnatef.clear();
        linhasmaquininha = false;
    }
    const QString estorno = QStringLiteral("Ok! Faça o estorno da venda diretamente na maquininha");
    mensagemteclado(estorno, {});
    ::mensagem(QStringLiteral("POS CONTROLE"), estorno, QStringLiteral("AVISO"), 310);
    bool lida = true;
    QStringList ficaram;
    const bool estornadas = verificatefpendente(false, &lida, &ficaram);
    // Unread, tef was left as it was, and so are the lines (a PIX given back aside).
    if (!lida) {
        recontapagamentos();
        return false;
    }
    estornadasnatef += ficaram;
    if (tiralinhasmaquininha()) {
        estornadasnatef.clear();
        linhasmaquininha = false;
        if (!estornadas) recontapagamentos();
        return estornadas;
    }
    erro("Erro ao cancelar os pagamentos registrados: " + ultimafalhagravacao());
    linhasmaquininha = true;
    recontapagamentos();
    return false;
}

void Tfbalcora1::cancelavenda(const QString &senha)
{
    // A screen already closed (its cards' cancellation closed it in error) cancels nothing more.
    if (m_mostrado && !isVisible()) return;
    // A charge the sale holds for its mark's retry, neither reversed nor given back, is no
    // payment of the sale: the end of a sale thrown away would drop its row as the sale's own,
    // and no start would ever undo it. It is marked for the next start first, or the sale stays.
    if (!marcacobrancasretidas(QStringLiteral("cancelada"))) return;
    const bool maquininha =
        geral->numerodetransacoesrecebidas > 0 && geral->nomedotef == QLatin1String("POS CONTROLE");
    if (maquininha &&
        !confirma(QStringLiteral("Você efetuou uma transação na maquininha e quer finalizar "
                                 "essa venda, tem certeza disso? "),
                  310))
        return;
    if (!somaitens()) return;
    if (totalapagar.isZero()) {
        const QString vazia =
            QStringLiteral("Venda não pode ser cancelada porque não existem ítens");
        mensagemteclado(vazia, {});
        erro(vazia);
        return;
    }
    if (senha == QLatin1String("SIM")) {
        mensagemteclado(QStringLiteral("Digite a senha"), {});
        Tfvalida validacao;
        validacao.acao = QStringLiteral("cancelar a venda (F11)");
        mostramodal(validacao);
        if (!validacao.validou()) return;
        try {
            svendedor.open("select codigo,titulo,permitef11 from vendedor where codigo=" +
                           QString::number(validacao.tvendedor));
        } catch (const std::exception &e) {
            erro("Erro ao validar a senha: " + textoerro(e));
            return;
        }
        // a seller whose row is gone meanwhile holds no right
        if (svendedor.isEmpty()) {
            erro(operacaonaovalidada());
            return;
        }
        const QString permite = svendedor.fieldByName("permitef11").asString().trimmed();
        const QString titulo = svendedor.fieldByName("titulo").asString().trimmed();
        if (permite == QLatin1String("NAO")) {
            erro(QStringLiteral("Você não possui permissão para cancelar venda"));
            return;
        }
        if (titulo != QLatin1String("GERENTE") && titulo != QLatin1String("EXECUTIVO") &&
            permite != QLatin1String("SIM")) {
            mensagemteclado(QStringLiteral("Operação não validada"), {});
            erro(operacaonaovalidada());
            return;
        }
    }
    // Which cards went through, known before anything is given back: a sale whose cards
    // cannot be read is not cancelled as one without them.
    bool dedicados = false, discados = false;
    try {
        dedicados = lepassoutef(QStringLiteral("DESTAXA"));
        discados = lepassoutef(QStringLiteral("TEFDISCADO"));
    } catch (const std::exception &e) {
        erro(QStringLiteral("Erro ao verificar os pagamentos com cartão da venda: ") +
             textoerro(e));
        return;
    }
    // The terminal's charges go back only now, once the password and the right let the sale
    // go: a refusal before would leave a sale paid by a charge the customer no longer has. They
    // go before the PIX is asked about: a PIX the manager keeps is kept for a sale thrown away,
    // never for one a charge the service would not reverse keeps open.
    if (maquininha && !estornamaquininha()) return;
    // A PIX received for the sale goes back before the cards are undone: one the provider could
    // not give back keeps the sale open with its cards, its lines the only record that the
    // customer paid (the lines of the terminal's charges reversed above are gone, recounted).
    // A PIX the manager keeps is recorded with the removal of the sale below, so that the record
    // and the sale's end stand or fall together. A line given back whose removal was refused
    // keeps the sale open, neither paid nor closed with it.
    std::optional<QString> pixmantidopor;
    QList<int> pixnaoapagados;
    if (Tfbalcora *inicio = formularioinicial();
        inicio &&
        !inicio->devolvepix(tnumero, QStringLiteral("F11"), &pixmantidopor, &pixnaoapagados)) {
        linhasdesistidas += pixnaoapagados;
        recontapagamentos();
        return;
    }
    bool cartoesdesfeitosficaram = false;
    if (dedicados) {
        desfazoperacaotefdedicado();
        cartoesdesfeitosficaram = !tiracartoesdedicados();
    }
    if (discados) {
        finalizatransacaodpos();
        apagaarquivostef();
        limpatef();
        if (passoutef(QStringLiteral("TEFDISCADO"), QStringLiteral("SIM"))) {
            cancelatransacoesdiscado();
            // A card the manager would not cancel keeps the sale open for the next start to
            // cancel it: the sale's close would drop its row.
            if (passoutef(QStringLiteral("TEFDISCADO"), QStringLiteral("SIM"))) return;
        }
    }
    mensagem->setText(QStringLiteral("Cancelando Cupom"));
    mensagemteclado(mensagem->text(), {});
    repaint();
    // The sale kept: what was given back above is paid no more, and the rest is taken in full.
    // Cards undone whose lines are still there would count: the screen leaves as after an
    // error, and the next one takes the sale back without them.
    if (!apagaitens(pixmantidopor)) {
        if (cartoesdesfeitosficaram) {
            acompanha = QStringLiteral("FECHARERRO");
            bloqueiaentrada(QStringLiteral("0"));
            fechatela();
        } else {
            recontapagamentos();
        }
        return;
    }
    // Another till may load the sale's pre-sales again. They go before the cashback platform is
    // waited on: the sale is closed in the flags already, and a stop during that wait would
    // leave them claimed by a sale no start looks at again.
    liberaorcamentos();
    // What the cashback platform took for the sale goes back with it; what cannot be let go
    // now, the next opening of the screen gives back.
    soltazulpa();
    cancelouavendatoda = true;
    // The sale was closed in the flags with its items' removal (apagaitens), in one
    // transaction: this only writes it again.
    (void)gravaflagfechamento(QStringLiteral("SIM"));
    acompanha = QStringLiteral("FECHARTUDO");
    bloqueiaentrada(QStringLiteral("0"));
    fechatela();
}

QList<int> Tfbalcora1::orcamentosdofim() const
{
    QList<int> l = m_orcamentosaliberar;
    const auto junta = [&l](int numero) {
        if (numero > 0 && !l.contains(numero)) l << numero;
    };
    junta(m_orcamentoaliberar);
    // One a stop cut half loaded, whose items the next start could not remove, is the sale's.
    junta(m_orcamentocarregando);
    for (const int numero :
         orcamentoscarregados(memoorcamentoscarregados, numerodoorcamentocarregado))
        junta(numero);
    return l;
}

bool Tfbalcora1::apagaitens(const std::optional<QString> &pixmantidopor)
{
    // The items' audit lines, their removal, what a half-recorded sale of the till left (its
    // rows, its instalments, its number in the flags) and the end of the open sale are one: a
    // till that stops in between finds the sale whole, still open, so that its next start
    // clears the half-recorded sale and its cancellation records every item once.
    QStringList auditoria;
    PixMantido mantido;
    // The pre-sales the sale claimed are noted to give back with its end: a stop before they
    // go, or a server that refuses them, leaves them for the next start or F4, which read the
    // note whatever sale flags hold then.
    const QList<int> antes = m_orcamentosaliberar;
    const int aliberar = m_orcamentoaliberar;
    const int carregando = m_orcamentocarregando;
    m_orcamentosaliberar = orcamentosdofim();
    m_orcamentoaliberar = m_orcamentocarregando = 0;
    const QString estado = estadovenda();
    const bool apagou = gravaemtransacao([&](TransacaoGravacao &t) {
        auditoria.clear();
        mantido = {};
        t.exige("update flags set " + estado);
        // Every received PIX left goes with the sale as kept: none when all were given back or
        // the manager kept them, and one whose method lacks PIX's fiscal code is never asked
        // about, so the one who let the sale go answers for it.
        registrapixmantido(t, tnumero, pixmantidopor ? *pixmantidopor : geral->autorizadopor,
                           mantido);
        const QString numero = flag("numeropdvaberto");
        if (flag("fechoupdv") != QLatin1String("NAO") || numero.isEmpty()) return true;
        Dataset itens(&geral->conexao);
        itens.open("select nitem,codigoproduto,descricao,quantidade,totalitem from pdv where "
                   "numero=" +
                   QString::number(numero.toInt()));
        for (itens.first(); !itens.eof(); itens.next()) {
            const QString sql = instrucaoauditoria(
                "Apagou item(ns) (Ctrl Del) no frente de caixa Nr item: " +
                itens.fieldByName("nitem").asString() +
                " codigo: " + itens.fieldByName("codigoproduto").asString() + " - " +
                itens.fieldByName("descricao").asString() +
                " quant: " + itens.fieldByName("quantidade").asMoney().format(2, true) +
                " valor: " + itens.fieldByName("totalitem").asMoney().format(2, true) +
                " nr.cupom: " + nrcupom + " autorizado por: " + esquerda(geral->autorizadopor, 15));
            t.exige(sql);
            auditoria << sql;
        }
        t.exige("delete from pdv where numero=" + QString::number(numero.toInt()));
        if (const QString venda = flag("numerovenda"); !venda.isEmpty())
            for (const QString &sql :
                 dividescript(instrucoesvendainterrompida(venda.toInt()).join(u'\n')))
                t.exige(sql);
        t.exige("update flags set fechoupdv=" + quoted(QStringLiteral("SIM")));
        return true;
    });
    if (!apagou) {
        m_orcamentosaliberar = antes;
        m_orcamentoaliberar = aliberar;
        m_orcamentocarregando = carregando;
        erro("Erro ao cancelar a venda: " + ultimafalhagravacao());
        return false;
    }
    // The flags hold this screen's state now, readable: the claims given back from here on
    // leave its note, so the next opening does not give them back again.
    m_estadogravado = estado;
    m_estadonaolido = false;
    for (const QString &sql : auditoria)
        exportaauditoria(sql);
    avisapixmantido(mantido);
    return true;
}
