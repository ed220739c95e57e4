// The close of the sale screen. Every screen ends here, by its close mode: "FECHARTUDO"
// finishes the sale (instalments, recording, emission, the optional receipts, the till flags
// and the idle screen until the next sale); any other mode leaves the sale module.
//
// What a stop of the till may leave behind is decided by the order below. The recording puts
// the sale's rows, its customer credit, its cashback postings, flags.numerovenda and its mark
// (fec_saidas.sinctrafego "NAO": recorded and paid) in one transaction; the emission form marks
// the till closed (flags.fechoupdv "SIM", numerovenda "0") in one transaction with the stock
// marker when it closes, and the sale "SIM" for the traffic program. A stop or a refusal between
// the two leaves the recorded sale named in flags.numerovenda with the till still open: the next
// screen keeps it, its cards and PIX its payment, and finishes it (terminavendainterrompida): a
// numbered note is asked for or sent again under its number (it may be at the authority
// already), a sale a stop cut before its emission has its emission offered, and the till is
// closed over it; its stock moves with that close. A sale is never removed and sold again once
// recorded. After the till is marked closed the sale is recorded once and its stock moved once;
// its items still in pdv belong to no open sale (every reader of pdv asks for the open-sale
// number) and go with the next close.
#include "ubalcora1.h"

#include "core/dialogos.h"
#include "core/dispositivos.h"
#include "core/erros.h"
#include "core/estadovenda.h"
#include "core/filas.h"
#include "core/flags.h"
#include "core/formularioinicial.h"
#include "core/gravacao.h"
#include "core/layout.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/parametros.h"
#include "core/paths.h"
#include "core/sqltext.h"
#include "core/u_valida.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "core/widgets/evfocuscolor.h"
#include "core/widgets/evlabel3d.h"
#include "core/widgets/evnumedit.h"
#include "fiscal/ecf/rotinasecf.h"
#include "fiscal/files/arquivosfiscais.h"
#include "fiscal/nfce/ugeranfce.h"
#include "fiscal/sat/updvsat.h"
#include "gaveta.h"
#include "gravacaovenda.h"
#include "payments/dpos.h"
#include "payments/tefdiscado.h"
#include "platform/portaserial/leitorcodigos.h"
#include "recibos.h"
#include "saledialogs/contasreceber.h"
#include "saledialogs/dialogosvenda.h"
#include "saledialogs/u_recpdv.h"
#include "saledialogs/updv2.h"
#include "saledialogs/vendainterrompida.h"
#include "stock/uctroca.h"
#include "tillfunctions/uexpcampos.h"
#include "ubalcora.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <memory>

namespace {

const QString sim = QStringLiteral("SIM");

// The sale marked for the traffic database's sync, `condicao` (when given) narrowing the
// update; a mark not written is logged and the close goes on.
void marcasinctrafego(int numero, const QString &condicao = {})
{
    if (const ResultadoGravacao marcou =
            gravabanco("update fec_saidas set sinctrafego=" + quoted(sim) +
                       " where numero=" + QString::number(numero) + condicao);
        !marcou)
        gravalog("sinctrafego da venda " + QString::number(numero) + ": " + marcou.falha());
}

// Keyboard and mouse stay blocked while the sale is finished, and are released whatever
// happens on the way: an operator locked out of the till is the worse failure.
class BloqueioEntrada
{
public:
    BloqueioEntrada() { bloqueiaentrada(QStringLiteral("1")); }
    ~BloqueioEntrada() { solta(); }
    BloqueioEntrada(const BloqueioEntrada &) = delete;
    BloqueioEntrada &operator=(const BloqueioEntrada &) = delete;
    void solta()
    {
        if (!m_bloqueado) return;
        m_bloqueado = false;
        bloqueiaentrada(QStringLiteral("0"));
    }

private:
    bool m_bloqueado = true;
};

// The card-exchange files go once no card operation waits in tef.
void limpaarquivostef(Dataset &d)
{
    try {
        d.open(QStringLiteral("select * from tef"));
        if (!d.isEmpty()) return;
    } catch (const std::exception &) {
        return;
    }
    apagaarquivostef();
    limpatef();
}

// ---- leaving the module ----

// The operator confirms leaving: false when he stays.
bool confirmasaida(Tfbalcora1 &t)
{
    mensagemteclado(QStringLiteral("Confirma a Saída do módulo PDV"),
                    QStringLiteral("1-SIM 2-NÃO"));
    if (!confirma(QStringLiteral("Confirma a Saída do módulo PDV ?"), 310)) {
        mensagemteclado(t.mensagem->text(), {});
        t.tcodigo->setFocus();
        return false;
    }
    try {
        t.sqldiversos.open(QStringLiteral("select * from tef"));
        if (!t.sqldiversos.isEmpty()) {
            t.cancelatransacoesdiscado();
            finalizatransacaodpos();
        }
    } catch (const std::exception &) {
    }
    if (fconsulta) fconsulta->close();
    return true;
}

// Leaving the sale module: the sale loop of the start-up form ends.
void saimodulo(Tfbalcora1 &t)
{
    t.leitorserial->desativar();
    mensagemteclado(QStringLiteral("F5 - Iniciar venda"), {});
    // A sale left in error stays open for the next start; flags this screen could not read
    // are not written over.
    if (t.acompanha == QLatin1String("FECHARERRO") && !t.vendanaolida &&
        !gravaflagfechamento(QStringLiteral("NAO")))
        gravalog("Venda em erro não mantida aberta nos flags: " + ultimafalhagravacao());
    if (fbalcora) fbalcora->fechartudopdv = 1;
    zeraestadovenda();
    t.esconder(2);
    if (fbalcora1 == &t) fbalcora1 = nullptr;
}

// ---- finishing ----

// The recording of the sale through gravasaidas: the screen's fields in, the results back.
bool gravavenda(Tfbalcora1 &t)
{
    TelaVenda v;
    v.tnum = t.tnum;
    v.tnumero = t.tnumero;
    v.tdesconto = t.tdesconto;
    v.totalapagar = t.totalapagar;
    v.tsubtotal = t.tsubtotal;
    v.tacrescimo = t.tacrescimo;
    v.tgeralfrete = t.tgeralfrete;
    v.tgeralipi = t.tgeralipi;
    v.tgeralicms = t.tgeralicms;
    v.totaltroco = t.totaltroco;
    v.totalcontravale = t.totalcontravale;
    v.gvaloraproximadoimposto = t.gvaloraproximadoimposto;
    v.tdatacupom = t.tdatacupom;
    v.thoracupom = t.thoracupom;
    v.nrcupom = t.nrcupom;
    v.tvendedor = t.tvendedor;
    v.tnomevendedor = t.tnomevendedor;
    v.tabelafixavendedor = t.tabelafixavendedor;
    v.codigocliente = t.codigocliente;
    v.cpfgeral = t.cpfgeral;
    v.nomecliente = t.nomecliente;
    v.enderecocliente = t.enderecocliente;
    v.cidadecliente = t.cidadecliente;
    v.bairrocliente = t.bairrocliente;
    v.telefonecliente = t.telefonecliente;
    v.observacao = t.observacao;
    v.tdadosadicionaiscupom = t.tdadosadicionaiscupom;
    v.numerodoorcamentocarregado = t.numerodoorcamentocarregado;
    v.memoorcamentoscarregados = t.memoorcamentoscarregados;
    v.ordemdeservico = t.ordemdeservico;
    v.tidzulpa = t.tidzulpa;
    v.vrabatercashback = t.vrabatercashback;
    v.ncupomzulpa = t.ncupomzulpa;
    v.entregaszulpa = t.idsentregasmantidas();
    v.numerostransacaotef = t.numerostransacaotef;
    v.doformularioinicial();

    const bool gravou = gravasaidas(v);

    t.tnum = v.tnum;
    t.numultvenda = v.numultvenda;
    t.gravouvenda = v.gravouvenda;
    t.imprimecredito = v.imprimecredito;
    t.memoitens = v.memoitens;
    t.nomecliente = v.nomecliente;
    t.nrcupom = v.nrcupom;
    t.tdatacupom = v.tdatacupom;
    t.thoracupom = v.thoracupom;
    t.totalcontravale = v.totalcontravale;
    t.gbase_calculo_icms = v.gbase_calculo_icms;
    t.gvalor_icms = v.gvalor_icms;
    t.tidzulpa = v.tidzulpa;
    t.vrabatercashback = v.vrabatercashback;
    t.ncupomzulpa = v.ncupomzulpa;
    // what the screen held is the recorded sale's now
    if (gravou) t.entregasmantidas.clear();
    return gravou;
}

// The emission of the sale's note; `automatico` starts it without the operator's "1".
void emite(Tfbalcora1 &t, bool automatico = false)
{
    mensagemteclado(t.totaltroco > Money() ? "Troco de " + t.TROCO->text() + "  -  Gerando Cupom"
                                           : QStringLiteral("Gerando Cupom"),
                    QStringLiteral("1-Gerar 4-Sair"));
    if (!(fbalcora && fbalcora->duvelsat)) {
        delete fgeranfce;
        try {
            Tfgeranfce nfce;
            nfce.numven = t.tnum;
            nfce.enviasemclicarnobotao = automatico;
            mostramodal(nfce);
        } catch (const std::exception &e) {
            erro("Erro ao exibir o formulário de emissão de NFC-e: " + textoerro(e));
        }
        mensagemteclado(t.mensagem->text() + " Total pago " + t.PAGO->text(), {});
    } else {
        delete fpdvsat;
        try {
            Tfpdvsat sat;
            sat.numven = t.tnum;
            sat.enviasemclicarnobotao = automatico;
            mostramodal(sat);
        } catch (const std::exception &e) {
            erro("Erro ao exibir o formulário de emissão de CF-e SAT\r" + nomeclasse(e) +
                 " error raised, with message : " + textoerro(e));
        }
    }
    marcasinctrafego(t.tnum, " and coalesce(sinctrafego," + quoted({}) + ")<>" + quoted(sim));
}

// After the emission, the exchange receipt and the customer-credit receipt.
void recibosopcionais(Tfbalcora1 &t)
{
    if (ligadoparam2("param167") &&
        confirma(QStringLiteral("Deseja imprimir o cupom de troca? "), 310)) {
        try {
            t.imprimecupomtroca(t.tnum);
        } catch (const std::exception &e) {
            erro("Erro ao imprimir cupom de troca: " + nomeclasse(e) + " Erro: " + textoerro(e));
        }
    }
    const int relatorio =
        geral ? parametro(geral->clientparam3, QStringLiteral("nrelatoriocredito")).toInt() : 0;
    if (t.imprimecredito && geral &&
        parametroligado(geral->clientparam3, QStringLiteral("PARAM93_1")) && relatorio > 0 &&
        confirma(QStringLiteral("Deseja imprimir o comprovante de crédito do cliente? "), 310)) {
        t.imprimecredito = false;
        try {
            Tfexpcampos r;
            r.nrelatoriopersonalizado = relatorio;
            r.valorparam1 = t.codigocliente;
            r.simplesmentegerar = true;
            mostramodal(r);
        } catch (const std::exception &e) {
            erro("Erro ao imprimir vale crédito: " + textoerro(e));
        }
    }
}

// The PIX receipts of a sale paid by PIX.
void comprovantespix(Tfbalcora1 &t)
{
    try {
        Tfexpcampos r;
        r.sqlrelatorio.open(
            "select tipovend.numero,tipovend.data,coalesce(fec_saidas.usuario,'') as "
            "usuario,(fec_saidas.vendedor || ' - ' || coalesce(vendedor.nome,'')) as "
            "vendedor,right(coalesce(formas.formanfe,''),11) as "
            "forma_pgto,coalesce(tipovend.valorpago,0) as "
            "valor,right(coalesce(tipovend.idpix,''),10) as "
            "idpix,coalesce(tipovend.statuspix,'') as statuspix,coalesce(lojas.nome,'') as "
            "nome_estab,coalesce(lojas.fantasia,'') as fantasia,coalesce(lojas.cnpj,'') as "
            "cnpj,coalesce(lojas.endereco,'') as ender,coalesce(lojas.numero,'') as "
            "nro,coalesce(lojas.bairro,'') as bairro,coalesce(lojas.cidade,'') as "
            "cidade,coalesce(lojas.uf,'') as uf,coalesce(lojas.fone,'') as telefone from "
            "tipovend left join fec_saidas on fec_saidas.numero = tipovend.numero left join "
            "vendedor on vendedor.codigo = fec_saidas.vendedor left join formas on "
            "formas.codigo = tipovend.codtipo left join lojas on lojas.codigo = "
            "tipovend.codloja where tipovend.numero=" +
            QString::number(t.tnum) + " and upper(coalesce(formas.formanfe,'')) = upper(" +
            quoted(QStringLiteral("17-PAGTO (PIX)")) + ")");
        if (!r.sqlrelatorio.isEmpty()) {
            r.imprimedesenho(caminho(QStringLiteral("c:\\duvela\\comprovante_pag_pix.fr3")));
            r.imprimedesenho(caminho(QStringLiteral("c:\\duvela\\comprovante_rec_pix.fr3")));
        }
        r.hide();
    } catch (const std::exception &e) {
        erro("Erro ao imprimir comprovante pix: " + textoerro(e));
    }
}

// What the server must drop of each loaded pre-sale.
void removeorcamentos(const QStringList &linhas)
{
    for (const QString &linha : linhas) {
        const int numero = ("0" + linha.trimmed()).toInt();
        if (numero == 0) continue;
        const QString n = QString::number(numero);
        const QString comandos[] = {
            "delete from orcamento where (numero=" + n +
                ") and ((select coalesce(count(*),0) as contador from andaos where "
                "numero=orcamento.numero)=0)",
            "delete from fecorca where (numero=" + n +
                ") and ((select coalesce(count(*),0) as contador from andaos where "
                "numero=fecorca.numero)=0)",
            "delete from fecorca where ((numero=" + n + " and coalesce(mesaaberta," + quoted({}) +
                ")=" + quoted(sim) + ") or " + "(coalesce(numeromesajunta,0)=" + n + "))"};
        // The traffic database's failure is shown once a session; each pre-sale it keeps on
        // the server (claimed, its stock reserved) is told.
        bool enfileirou = true;
        for (const QString &c : comandos)
            enfileirou = exportapdv(QStringLiteral("9999999"), c, QStringLiteral("FIM"), {}, {}) &&
                         enfileirou;
        if (!enfileirou) erro("Erro ao apagar orçamento/Ficha nº " + n);
    }
}

// The paid total and the change on the screen, and the till free.
void fimdevenda(Tfbalcora1 &t, BloqueioEntrada &bloqueio)
{
    try {
        t.MENSAGEM2->show();
        t.mensagem1->show();
        t.mensagem3->show();
        t.mensagem->setText(QStringLiteral("TOTAL PAGO"));
        // the change, the credit or the voucher, as the end of the payment named it
        if (t.totaltroco > Money() && !t.rotulosobra.isEmpty())
            t.MENSAGEM2->setText(t.rotulosobra + u' ');
        // With the stock marker, in case the emission form could not close the till itself
        t.caixaaberto = !fechacaixasobrevenda(t.tnum);
        if (t.caixaaberto) erro("Erro ao fechar o caixa: " + ultimafalhagravacao());
        // The next screen's opening clears the payment lines again, and takes no payment
        // over them; a line left is in the log.
        if (const ResultadoGravacao apagou = gravabanco("delete from formaspdv where statuspix=" +
                                                        quoted(QStringLiteral("PIX RECEBIDO")));
            !apagou)
            gravalog("PIX RECEBIDO da venda " + QString::number(t.tnum) +
                     " não apagado: " + apagou.falha());
        if (!geral->modocontigencianfce && !t.caixaaberto) marcasinctrafego(t.tnum);
        // The close wrote it already (instrucoesfechamento).
        if (!t.caixaaberto)
            (void)gravabanco("update flags set numerovenda=" + quoted(QStringLiteral("0")));
        t.lvolume->setText(QStringLiteral("VOLUME"));
        t.tprecovenda->hide();
        // The payment code field lies over the box; the sale's volume shows again.
        t.tcodigopagamento->hide();
        t.VOLUME->setText(t.totaldovolume.format(0, true));
        t.repaint();
        bloqueio.solta();
        QStringList linha;
        for (const QLabel *l : {t.mensagem, t.mensagem1, t.MENSAGEM2, t.mensagem3})
            linha << l->text().trimmed();
        mensagemteclado(linha.join(u' '), QStringLiteral("Tecle Enter 2X"));
    } catch (const std::exception &e) {
        erro("Erro ao finalizar venda: " + textoerro(e));
    }
}

// The idle screen until the next sale.
void caixalivre(Tfbalcora1 &t)
{
    limpaarquivostef(t.sqldiversos);
    auto mostra = [&t] {
        Tfpdv2 ocioso;
        fpdv2 = &ocioso;
        ocioso.totalapagar = t.totalapagar;
        ocioso.imprimec = [&t](const QString &origem) { t.imprimec(origem); };
        ocioso.abregaveta = [&t] {
            t.mensagemgaveta(1);
            abregaveta();
            abregavetanaofiscal(TelaGaveta{t.nrcupom, t.totalapagar, t.totalpago, t.totaltroco});
            t.mensagemgaveta(2);
        };
        mostramodal(ocioso);
        if (!ocioso.acompanha.isEmpty()) t.acompanha = ocioso.acompanha;
    };
    try {
        mostra();
    } catch (const std::exception &) {
        try {
            mostra();
        } catch (const std::exception &) {
        }
    }
}

// With PARAM94 on and PARAM94_1 off every sale starts with its seller identified.
void vendedordaproximavenda()
{
    if (!ligadoparam2("PARAM94") || ligadoparam2("PARAM94_1")) return;
    for (;;) {
        mensagemteclado(QStringLiteral("Digite a senha"), {});
        Tfvalida validacao;
        validacao.acao = QStringLiteral("vendedor da próxima venda");
        mostramodal(validacao);
        // The program closing its windows ends the asking; the next start asks again.
        if (Tfbalcora *inicio = formularioinicial(); inicio && inicio->encerrando()) return;
        if (!validacao.validou()) continue;
        if (fbalcora) {
            fbalcora->codvendedor = validacao.tvendedor;
            fbalcora->nomevendedor = validacao.tnomevendedor;
        }
        return;
    }
}

// Finishing the sale, from the input blocked to the idle screen and the next sale's seller.
void finaliza(Tfbalcora1 &t)
{
    if (t.leitorserial->ativo()) t.leitorserial->desativar();
    BloqueioEntrada bloqueio;
    t.MENSAGEM2->hide();
    t.mensagem1->hide();
    t.mensagem3->hide();
    t.mensagem->setText(QStringLiteral("AGUARDE FECHAMENTO"));
    t.repaint();
    // A sale thrown away bills nobody: its lines on account become no instalments.
    if (!t.cancelouavendatoda && ligadoparam2("param120") && !t.geracontas()) {
        bloqueio.solta();
        t.acompanha = QStringLiteral("FECHARERRO");
        saimodulo(t);
        return;
    }
    t.mensagem->setText(QStringLiteral("AGUARDE FECHAMENTO"));
    t.repaint();
    // A sale that did not go in stays open in pdv, its till flags as they were; nothing
    // is emitted for it, and the screen leaves as after an error so that the next one takes
    // it back.
    if (!t.totalapagar.isZero() && !t.cancelouavendatoda) {
        if (!gravavenda(t)) {
            bloqueio.solta();
            t.acompanha = QStringLiteral("FECHARERRO");
            saimodulo(t);
            return;
        }
        // The voucher is a paper of the recorded sale: it names the sale and says what the
        // sale recorded, and a close that did not record prints none.
        t.imprimecontravale(t.tnum);
    }
    // A finished sale's card rows leave with the till's close over it
    // (instrucoesfechamento), in the transaction that marks the till free; a sale cancelled as
    // a whole took its cards back already. One statement: each commit of the close is a write
    // the disk takes through.
    // Left, they are cleared by the next screen's opening, which takes no payment over them.
    if (t.cancelouavendatoda) (void)gravabanco(apagacartoesdavenda());
    if (!t.cancelouavendatoda) {
        emite(t);
        recibosopcionais(t);
    }
    t.raise();
    t.repaint();
    if (t.gravouvenda && t.imprimepix) comprovantespix(t);
    if (t.gravouvenda && geral && parametroligado(geral->clientparam, QStringLiteral("PARAM22")) &&
        t.numerodoorcamentocarregado != 0)
        removeorcamentos(t.memoorcamentoscarregados);
    // A pre-sale the sale claimed but does not hold is given back as the sale ends.
    if (t.gravouvenda) t.liberaorcamentopendente();
    t.memoorcamentoscarregados.clear();
    t.numerodoorcamentocarregado = 0;
    t.atualizarodape();
    if (ligadoparam2("param112") && !t.cancelouavendatoda) {
        try {
            t.imprimecomprovanteproducao();
        } catch (const std::exception &e) {
            erro("1) Erro ao imprimir cupom: " + textoerro(e));
        }
    }
    fimdevenda(t, bloqueio);
    bloqueio.solta();
    if (!t.cancelouavendatoda) caixalivre(t);
    vendedordaproximavenda();
    // The sale is over: the idle screen's reprint had what it needed of it.
    zeraestadovenda();
    t.abrevendedortecla = false;
    // A till left open over the sale keeps its items for the next start. Items left of a
    // closed till belong to no open sale and go with the next close.
    if (!t.caixaaberto) (void)gravabanco(QStringLiteral("delete from pdv"));
    if (existe(QStringLiteral("\\duvela\\pdv.tmp")))
        QFile::remove(caminho(QStringLiteral("\\duvela\\pdv.tmp")));
    if (t.acompanha == QLatin1String("SAIUPDV2")) {
        mensagemteclado(QStringLiteral("Confirma a Saída"), {});
        if (confirma(QStringLiteral("Confirma a Saída ? "), 310) && fbalcora)
            fbalcora->fechartudopdv = 1;
        limpaarquivostef(t.sqldiversos);
        t.esconder(2);
        if (Tfbalcora *inicio = formularioinicial()) inicio->TEVFOCUS->setCor(cordesenho(0x80FFFF));
    }
    if (fbalcora1 == &t) fbalcora1 = nullptr;
}

} // namespace

void Tfbalcora1::terminavendainterrompida(int numero)
{
    tnum = numero;
    QString situacao;
    // unread, the note is the form's to see to: a numbered one is asked for, and a sale whose
    // emission step is not known to be past has its emission offered
    bool numerada = true;
    bool emitida = false;
    try {
        Dataset q(&geral->conexao);
        q.open("select coalesce(nronotafe,0) as nota,situacaonfe from fec_nota where numero=" +
               QString::number(numero));
        numerada = !q.isEmpty() && q.fieldByName("nota").asInteger() != 0;
        if (!q.isEmpty()) situacao = q.fieldByName("situacaonfe").asString().trimmed().toUpper();
        emitida = vendaemitida(numero);
    } catch (const std::exception &e) {
        gravalog("venda " + QString::number(numero) + " interrompida: " + textoerro(e));
    }
    // an authorised note only waited for the till's close; any other numbered one is asked
    // for, sent again or put in contingency by the form, under its number. A sale past its
    // emission step without a note was left so by the operator, and only its close is missing;
    // one a stop cut before it has its emission offered now, as the finishing step offers it.
    if (situacao != QLatin1String("NFE ACEITA")) {
        if (numerada)
            emite(*this, true);
        else if (!emitida)
            emite(*this);
    } else {
        try {
            atualizanotaservidor(numero);
        } catch (const std::exception &e) {
            gravalog("atualizanotaservidor: " + textoerro(e));
        }
    }
    const bool fechou = fechacaixasobrevenda(numero);
    if (!fechou) {
        erro("Erro ao fechar o caixa: " + ultimafalhagravacao());
        // No sale is taken over one the till could not close: recorded after it, the next sale
        // would take its place in the flags and its stock would never move. The screen leaves
        // as after an error, and the next opening tries the close again.
        acompanha = QStringLiteral("FECHARERRO");
        QMetaObject::invokeMethod(
            this,
            [this] {
                bloqueiaentrada(QStringLiteral("0"));
                fechatela();
            },
            Qt::QueuedConnection);
    }
    if (!geral->modocontigencianfce && fechou) marcasinctrafego(numero);
    // Items left belong to no open sale once the till is closed, and go with the next close.
    if (fechou) (void)gravabanco(QStringLiteral("delete from pdv"));
    tnum = 0;
    tnumero = 0;
}

void Tfbalcora1::fechatela()
{
    done(acompanha == QLatin1String("FECHARTUDO") ? QDialog::Accepted : QDialog::Rejected);
}

void Tfbalcora1::reject()
{
    // The window's own close and Esc reach the close handler as any other close does.
    QDialog::reject();
}

void Tfbalcora1::done(int resultado)
{
    // A close asked while the close runs (a card cancellation that closes the screen) is the
    // same close.
    static Tfbalcora1 *fechandoagora = nullptr;
    if (fechandoagora == this) return;
    fechandoagora = this;
    bool fecha = false;
    try {
        fecha = FormClose();
    } catch (const std::exception &e) {
        // The screen must not stay over a sale in an unknown state: it leaves as after an
        // error, and the next screen takes the open sale back.
        erro("Erro ao finalizar venda: " + textoerro(e));
        bloqueiaentrada(QStringLiteral("0"));
        acompanha = QStringLiteral("FECHARERRO");
        saimodulo(*this);
        fecha = true;
    }
    fechandoagora = nullptr;
    if (fecha) QDialog::done(resultado);
}

bool Tfbalcora1::FormClose()
{
    listamostra->hide();
    if (fechaerrotef == QLatin1String("FECHAERROTEF")) {
        fechaerrotef.clear();
        acompanha = QStringLiteral("FECHARERRO");
    }
    if (acompanha == QLatin1String("FECHARTUDO")) {
        finaliza(*this);
        return true;
    }
    if (acompanha != QLatin1String("FECHARERRO") && !confirmasaida(*this)) return false;
    saimodulo(*this);
    return true;
}

void Tfbalcora1::mensagemgaveta(int tipo)
{
    if (tipo == 1) {
        msgoriginal = mensagem->text();
        mensagem->setText(QStringLiteral("Abrindo gaveta"));
        mensagem->repaint();
        mensagemteclado(mensagem->text(), {});
        return;
    }
    mensagem->setText(msgoriginal);
    mensagem->repaint();
    mensagemteclado(mensagem->text(), {});
    msgoriginal.clear();
}

bool Tfbalcora1::geracontas()
{
    if (!reservanumerovenda(tnum)) return false;
    struct Linha
    {
        Money valor;
        FormaParcelas forma;
        bool recibo = false;
    };
    QList<Linha> planos;
    Dataset linhas(&geral->conexao);
    Dataset forma(&geral->conexao);
    try {
        linhas.open(QStringLiteral("select coalesce(valor,0) as valor,forma,nome,confirmado,tef "
                                   "from formaspdv order by tef"));
        // Each line with its own method's columns, nothing carried from another line
        for (linhas.first(); !linhas.eof(); linhas.next()) {
            forma.open("select * from formas where codigo=" +
                       QString::number(linhas.fieldByName("forma").asInteger()));
            if (forma.isEmpty()) continue;
            auto inteiro = [&forma](const char *c) {
                return forma.hasField(c) ? forma.fieldByName(c).asInteger() : 0;
            };
            if (forma.hasField("gaveta") && forma.fieldByName("gaveta").asString() == sim)
                permiteabrirgaveta = sim;
            FormaParcelas f{inteiro("nparcelas"), inteiro("intervalo"), inteiro("primeira_parcela"),
                            inteiro("diafixo")};
            if (f.nparcelas <= 0) continue;
            planos.append({linhas.fieldByName("valor").asMoney(), f,
                           forma.hasField("recibo") &&
                               forma.fieldByName("recibo").asString().trimmed() == sim});
        }
    } catch (const std::exception &e) {
        erro("Erro ao tentar exibir o formulário a partir da venda!! " + textoerro(e));
        return false;
    }
    for (const Linha &l : planos) {
        const Money valor = l.valor;
        const QList<ParcelaPlano> plano = planoparcelas(valor, l.forma, geral->datahoje);
        // more instalments than the form holds: refused before anything shows
        if (plano.isEmpty()) {
            erro(QStringLiteral("Erro ao tentar exibir o formulário a partir da venda!!"));
            desfazcontas();
            return false;
        }
        bloqueiaentrada(QStringLiteral("0"));
        auto recebe = std::make_unique<Tfrecpdv>(this);
        Tfrecpdv &f2 = *recebe;
        f2.tcliente->setValue(Money::fromUnits(codigocliente.trimmed().toLongLong()));
        f2.cnpjcpf->setText(cpfgeral);
        f2.tnome->setText(nomecliente);
        f2.tendereco->setText(enderecocliente);
        const QString faturado = valor.format(2, true);
        f2.titulo->setText("Vr.Faturado: " + faturado);
        mensagemteclado("Confirme o valor faturado de " + faturado, {});
        f2.tnrovenda = QString::number(tnum);
        f2.imprimerecibocontas = l.recibo;
        for (const ParcelaPlano &p : plano) {
            ++f2.linha;
            f2.docto[f2.linha] = QString::number(f2.linha);
            f2.vencto[f2.linha] = p.vencto;
            f2.valor[f2.linha] = p.valor;
        }
        if (Tfbalcora *inicio = formularioinicial()) inicio->TEVFOCUS->setCor(cordesenho(8454143));
        try {
            mostramodal(f2);
        } catch (const std::exception &) {
            erro(QStringLiteral("Erro ao tentar exibir o formulário a partir da venda!!"));
        }
        // the customer named in the dialog is the sale's
        if (!f2.tcliente->isZero()) codigocliente = f2.tcliente->valorSql();
        nomecliente = f2.tnome->text();
        if (cpfgeral.trimmed().isEmpty()) cpfgeral = f2.cnpjcpf->text();
        if (!f2.memorecebernaofiscal.isEmpty()) memorecebernaofiscal = f2.memorecebernaofiscal;
        mudancadecor();
        // a plan that could not be written stops the close: the sale is recorded with its
        // whole plan or not at all
        if (!f2.jagravou) {
            erro(QStringLiteral("Não consegui gravar o contas a receber"));
            desfazcontas();
            return false;
        }
    }
    return true;
}

void Tfbalcora1::desfazcontas()
{
    // what the earlier lines of this sale wrote goes with the flag that names them
    // Left, they go with the sale the next start removes: the flag still names the sale.
    if (tnum == 0) return;
    if (const ResultadoGravacao apagou =
            gravacaodeblocosemaviso(instrucoesapagacontas(tnum).join(u'\n'));
        !apagou)
        gravalog("Contas da venda " + QString::number(tnum) + ": " + apagou.falha());
}

void Tfbalcora1::imprimecupomtroca(int numero)
{
    const QString anterior = impressoraatual();
    const QString nfce = parametro(geral->clientparam2, QStringLiteral("impressoranfce")).trimmed();
    if (!nfce.isEmpty() && nfce != anterior) {
        try {
            selecionaimpressora(nfce);
        } catch (const std::exception &e) {
            erro("Erro ao mudar impressora de NFC-e: " + textoerro(e));
        }
    }
    try {
        Tfctroca layout(this);
        const QString n = QString::number(numero);
        geral->clientfecsaidas.open(
            "SELECT fec_saidas.numero,fec_saidas.cliente,fec_saidas.nome,fec_saidas.CNPJ_CPF,"
            "fec_saidas.vendedor,vendedor.nome as nomevendedor from fec_saidas left join "
            "vendedor on vendedor.codigo=fec_saidas.vendedor where fec_saidas.numero=" +
            n);
        geral->cliensaidas.open(
            "SELECT CODIGO_PRODUTO,descricao,marca,quantidade,unidade from saidas where numero=" +
            n);
        layout.imprimeRLReport1();
    } catch (const std::exception &e) {
        erro("Erro ao imprimir cupom de troca: " + textoerro(e));
    }
    selecionaimpressora(anterior);
}

void Tfbalcora1::imprimec(const QString &origem)
{
    // The receipt of the sale just finished reads its items where they still are, in pdv
    // until the close clears it; the shared query may hold the totals' sums by now.
    if (origem != QLatin1String("SAIDAS") && geral) {
        try {
            geral->clipdv.open("select * from pdv where numero=" + QString::number(tnumero) +
                               " order by nitem");
        } catch (const std::exception &e) {
            erro("Erro ao imprimir: " + textoerro(e));
            return;
        }
    }
    TelaRecibo r;
    r.cpfgeral = cpfgeral;
    r.nomecliente = nomecliente;
    r.enderecocliente = enderecocliente;
    r.cidadecliente = cidadecliente;
    r.bairrocliente = bairrocliente;
    r.telefonecliente = telefonecliente;
    r.tnum = tnum;
    r.memorecebernaofiscal = memorecebernaofiscal;
    r.tvendedor = tvendedor;
    r.tnomevendedor = tnomevendedor;
    r.senhaatendimento = geral ? geral->senhaatendimento : 0;
    r.observacao = observacao;
    r.imprimepersonalizado = [this] { imprimepersonalizado(); };
    // The compact receipt carries the voucher the sale's close printed: issuing it again
    // here would hand the customer a second credit for the same change.
    r.imprimecontravale = [this](QStringList &memo) { memo = memocontravale; };
    r.tsubtotal = tsubtotal;
    r.tdesconto = tdesconto;
    r.tacrescimo = tacrescimo;
    r.tgeralfrete = tgeralfrete;
    r.tgeralipi = tgeralipi;
    r.tgeralicms = tgeralicms;
    r.totalapagar = totalapagar;
    r.totalpago = totalpago;
    r.totaltroco = totaltroco;
    r.creditotroco = creditotroco;
    r.contravale = totalemissaocontravale;
    ::imprimec(origem, r);
    tdesconto = r.tdesconto;
    tacrescimo = r.tacrescimo;
    totalpago = r.totalpago;
    totaltroco = r.totaltroco;
}
