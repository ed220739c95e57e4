// The payment phase of the sale screen: the payment field, in which the operator types a
// method's code and then the amount paid with it, each amount a line of formaspdv; the keys of
// that field; and the end of the payment phase, which opens the drawer, settles the card work
// and closes the screen for the sale to be recorded.
#include "ubalcora1.h"

#include "cartaotef.h"
#include "configuracao.h"
#include "core/dispositivos.h"
#include "core/erros.h"
#include "core/formularioinicial.h"
#include "core/gravacao.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/parametros.h"
#include "core/paths.h"
#include "core/rotinas.h"
#include "core/sistema.h"
#include "core/sqltext.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "core/widgets/evfocuscolor.h"
#include "core/widgets/evgradient.h"
#include "core/widgets/evlabel3d.h"
#include "core/widgets/evnumedit.h"
#include "fiscal/ecf/rotinasecf.h"
#include "gaveta.h"
#include "gradecupom.h"
#include "gravacaovenda.h"
#include "payments/dpos.h"
#include "payments/entregaszulpa.h"
#include "payments/upix.h"
#include "payments/uprocessatef.h"
#include "saledialogs/doctocartao.h"
#include "ubalcora.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace {

// Whatever path leaves a payment handler, the operator gets the keyboard and the mouse back:
// a refusal that kept them blocked would freeze the till in front of a customer.
struct Desbloqueia
{
    ~Desbloqueia() { bloqueiaentrada(QStringLiteral("0")); }
};

QString coluna(const Dataset &linha, const char *campo)
{
    return parametro(linha, QLatin1String(campo));
}

bool sim(const Dataset &linha, const char *campo)
{
    return coluna(linha, campo).trimmed().toUpper() == QLatin1String("SIM");
}

// A PIX method: charged in the PIX form before its line is written.
bool formapix(const Dataset &forma)
{
    const QString credenciais = coluna(forma, "clientid").trimmed() +
                                coluna(forma, "secretkey").trimmed() +
                                coluna(forma, "accesskey").trimmed();
    return (coluna(forma, "formanfe").left(2) == QLatin1String("17") && !credenciais.isEmpty()) ||
           (coluna(forma, "psppix").trimmed().toUpper() == QLatin1String("SAFE2PAY") &&
            !coluna(forma, "clientid").trimmed().isEmpty());
}

// A card method of the POS terminal: its payment runs in the terminal's form before the line
// is written.
bool maquininha(const Dataset &forma)
{
    return sim(forma, "chamatef") &&
           coluna(forma, "gerenciadortef").trimmed() == QLatin1String("POS CONTROLE");
}

QString duascasas(Money valor)
{
    return valor.format(2, false);
}

// The light yellow the start-up form's focus colour takes while another window asks.
void corfoco(const QColor &cor)
{
    if (Tfbalcora *inicio = formularioinicial(); inicio && inicio->TEVFOCUS)
        inicio->TEVFOCUS->setCor(cor);
}

} // namespace

// ---- the code prompt, the recurring end of the payment field ----

static void promptcodigo(Tfbalcora1 &t)
{
    t.lvolume->setText(QStringLiteral("Cod.Pagto"));
    t.definemodopagamento(Tfbalcora1::ModoPagamento::Codigo);
    t.tcodigopagamento->show();
    t.tcodigopagamento->setValue(Money());
    t.mostraforma();
    mensagemteclado("Total: " + t.totalapagar.format(2, true) +
                        "  Falta receber: " + (t.totalapagar - t.totalpago).format(2, true),
                    QStringLiteral("Digite o Código do pagamento"));
    t.tcodigopagamento->setFocus();
}

// The field back to code entry without the rest of the prompt.
static void voltacodigo(Tfbalcora1 &t)
{
    t.tcodigopagamento->setValue(Money());
    t.definemodopagamento(Tfbalcora1::ModoPagamento::Codigo);
    t.tcodigopagamento->setFocus();
}

Tfbalcora1::ModoPagamento Tfbalcora1::modopagamento() const
{
    return tcodigopagamento->decimais() == 0 ? ModoPagamento::Codigo : ModoPagamento::Valor;
}

void Tfbalcora1::definemodopagamento(ModoPagamento modo)
{
    tcodigopagamento->setDecimais(modo == ModoPagamento::Codigo ? 0 : 2);
}

void Tfbalcora1::mostraforma()
{
    switch (::mostraforma(modopagamento() == ModoPagamento::Valor)) {
    case MostraForma::Esconde:
        listamostra->hide();
        break;
    case MostraForma::Mantem:
        break;
    case MostraForma::Mostra:
        listamostra->show();
        listamostra->raise();
        break;
    case MostraForma::Consulta:
        listamostra->hide();
        // As the letter F typed in the field would: once the step that asked has returned,
        // and only while the field still waits for a code.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (tcodigopagamento->isVisible() && modopagamento() == ModoPagamento::Codigo &&
                    acompanha == QLatin1String("PAGAR"))
                    consultaformas();
            },
            Qt::QueuedConnection);
        break;
    }
}

// ---- code mode ----

static void recusaidentificacao(Tfbalcora1 &t)
{
    mensagemteclado(QStringLiteral("Identificação não foi feita"),
                    QStringLiteral("não poderei usar essa forma de pagamento"));
    erro(QStringLiteral("Identificação não foi feita, não poderei usar essa forma de pagamento"));
    promptcodigo(t);
}

// The buyer asked for before the method is used: false (and the method refused) on no.
static bool pedeidentificacao(Tfbalcora1 &t, const QString &pergunta)
{
    mensagemteclado(QStringLiteral("Deseja identificar cliente? "), QStringLiteral("1-Sim 2-Não"));
    if (!confirma(pergunta, 310)) {
        recusaidentificacao(t);
        return false;
    }
    t.abrircpf();
    return true;
}

static void aceitacodigo(Tfbalcora1 &t, int codigo)
{
    // A method may ask for the buyer before anything else.
    if (semcomprador(t.codigocliente) &&
        !t.verificalimite(codigo, QStringLiteral("IDENTIFICACAO"), Money())) {
        bloqueiaentrada(QStringLiteral("0"));
        recusaidentificacao(t);
        return;
    }
    Dataset &forma = geral->clientformas;
    forma.open("select * from formaspagtoview where codigo=" + QString::number(codigo));
    if (forma.isEmpty()) {
        mensagemteclado(QStringLiteral("Tipo de pagamento"), QStringLiteral("não encontrado"));
        erro(QStringLiteral("Tipo de pagamento não encontrado"));
        t.lvolume->setText(QStringLiteral("Cod.Pagamento"));
        t.tcodigopagamento->setValue(Money());
        t.mostraforma();
        t.tcodigopagamento->setFocus();
        return;
    }
    if (semcomprador(t.codigocliente) && sim(forma, "identifica") &&
        !pedeidentificacao(t, QStringLiteral("Para usar essa forma de pagamento é preciso "
                                             "identificar o cliente! \rDeseja identificá-lo "
                                             "agora? ")))
        return;
    if (parametroligado(geral->clientparam2, QStringLiteral("PARAM93")) &&
        semcomprador(t.codigocliente) && sim(forma, "abate") &&
        !pedeidentificacao(t, QStringLiteral("Para abatimento do crédito é preciso identificar "
                                             "o cliente! \rDeseja identificá-lo agora? ")))
        return;
    if (sim(forma, "gaveta")) t.permiteabrirgaveta = QStringLiteral("SIM");
    if (sim(forma, "emitecupom")) geral->emissaoobrigatoria = true;
    // A sale takes at most six card lines.
    const bool cartao = sim(forma, "chamatef");
    if (t.contadortef == 6 && cartao) {
        erro(QStringLiteral("Forma de Pagamento inválida!\r\nSó aceito 6 Cartões no mesmo cupom"));
        t.tcodigopagamento->setValue(Money());
        t.mostraforma();
        t.tcodigopagamento->setFocus();
        return;
    }
    if (cartao) {
        ++t.contadortef;
        t.gerenciadordotef = coluna(forma, "gerenciadortef").trimmed();
    }
    // The field turns to the amount.
    t.mensagem->setText(coluna(forma, "TIPO"));
    mensagemteclado(t.mensagem->text() + "  " + t.MENSAGEM2->text(), {});
    t.MENSAGEM2->clear();
    t.definemodopagamento(Tfbalcora1::ModoPagamento::Valor);
    if (coluna(forma, "transporta").trimmed() == QLatin1String("SIM")) {
        t.transportavalor = true;
        if (forma.hasField(QStringLiteral("valortransporte")) &&
            !forma.fieldByName(QStringLiteral("valortransporte")).isNull())
            t.valordotransporte = forma.fieldByName(QStringLiteral("valortransporte")).asMoney();
    }
    t.permitealterarvalorfrentecaixa = coluna(forma, "permitealterarvalorfrentecaixa").trimmed();
    t.pagar();
}

// ---- value mode ----

// The method's surcharge, taken once in a payment phase; the amount grows by the surcharge
// taken here. A sale that already has one takes no other: the amount typed stays as it is, or
// the customer would be shown change for money that was never handed over.
static Money acrescimodaforma(Tfbalcora1 &t, const Dataset &forma, Money valor)
{
    if (t.japegoudesconto || coluna(forma, "usaacrescimo").trimmed() != QLatin1String("SIM") ||
        !forma.hasField(QStringLiteral("acrescimo")))
        return valor;
    const Campo acrescimo = forma.fieldByName(QStringLiteral("acrescimo"));
    if (acrescimo.isNull() || acrescimo.asMoney() <= Money()) return valor;
    Money tomado;
    if (!t.tacrescimo.isZero()) {
        erro(QStringLiteral("Esta forma de pagamento tem um acréscimo, no entanto já foi dado "
                            "acréscimo nesta venda"));
    } else {
        t.pegadesconto(QStringLiteral("ACRESCIMO"), acrescimo.asMoney(), valor);
        tomado = t.tacrescimo;
    }
    t.calcula();
    t.japegoudesconto = true;
    t.tcodigopagamento->show();
    t.ltroco->setText(t.lnomesaldo);
    if (t.totalapagar > t.totalpago)
        t.TROCO->setText((t.totalapagar - t.totalpago).format(2, true));
    const Money novo = valor + tomado;
    t.tcodigopagamento->setValue(novo);
    return novo;
}

// The buyer's account refused the amount: the sale's discount and surcharge go with it.
static void recusaconta(Tfbalcora1 &t, const QString &texto)
{
    bloqueiaentrada(QStringLiteral("0"));
    erro(texto);
    if (t.tdesconto > Money()) t.tdesconto = Money();
    if (t.tacrescimo > Money()) t.tacrescimo = Money();
    t.calcula();
    promptcodigo(t);
}

// The line written to formaspdv, then to the grid: a line the database did not take is not
// money the sale received. What failed is logged, not shown: the caller first gives back what
// a peer took for the line.
static ResultadoGravacao gravalinha(Tfbalcora1 &t,
                                    const Dataset &forma,
                                    int codigo,
                                    Money valor,
                                    int &linha,
                                    const QString &idpix,
                                    int entrega)
{
    const QString nome = coluna(forma, "tipo");
    // Only the line paid through the PIX form carries its charge.
    const QString statuspix = idpix.isEmpty() ? QString() : QStringLiteral("PIX RECEBIDO");
    QString sql;
    try {
        Dataset numero(&geral->conexao);
        numero.open(QStringLiteral("select coalesce(max(codigo),0)+1 as codigo from formaspdv"));
        linha = numero.fieldByName(QStringLiteral("codigo")).asInteger();
        sql = "insert into formaspdv(codigo,forma,nome,valor,idpix,statuspix,confirmado) values(" +
              QString::number(linha) + "," + QString::number(codigo) + "," +
              quoted(esquerda(nome, 30)) + "," + valorsql(valor) + "," + quoted(idpix) + "," +
              quoted(statuspix) + "," + quoted(QStringLiteral("SIM")) + ")";
    } catch (const std::exception &e) {
        gravalog("Erro ao registrar o pagamento: " + textoerro(e));
        return ResultadoGravacao::falhou(textoerro(e));
    }
    // The cashback the platform took for the line is the sale's with the line, not before.
    const ResultadoGravacao gravou =
        entrega == 0 ? gravabanco(sql)
                     : gravabancojunto(sql, {entregaszulpa::instrucaomantem(entrega)});
    if (!gravou) {
        gravalog("Erro ao registrar o pagamento: " + gravou.falha() + " - " + sql);
        return ResultadoGravacao::falhou(gravou.falha().isEmpty()
                                             ? QStringLiteral("o banco de dados recusou a linha")
                                             : gravou.falha());
    }
    if (entrega != 0) t.entregasmantidas[entrega] = {QStringLiteral("cashback"), linha};
    const int l = t.cupom->linha();
    t.cupom->setCelula(2, l, QString::number(codigo) + " " + esquerda(nome, 16));
    t.cupom->setCelula(3, l, valor.format(2, true));
    t.cupom->setLinha(l + 1);
    return ResultadoGravacao::gravado();
}

// The card kind the terminal's form is given for the method: "1" credit, "2" debit, "3" PIX.
static QString idpagamento(const Dataset &forma)
{
    const QString tipo = coluna(forma, "tipotefdedicado").toUpper();
    if (tipo == QLatin1String("CREDITO")) return QStringLiteral("1");
    if (tipo == QLatin1String("DEBITO")) return QStringLiteral("2");
    if (tipo == QLatin1String("PIX")) return QStringLiteral("3");
    return {};
}

// The POS terminal's branch of a payment line: true when the terminal's charge was paid.
static bool pagamaquininha(Tfbalcora1 &t, const Dataset &forma, Money valor)
{
    if (!temconexaointernetesperando(&t, true)) {
        ::mensagem(QStringLiteral("POS CONTROLE"),
                   QStringLiteral("Para usar esse TEF, você precisa de internet! Como você está "
                                  "offline nesse momento, escolha outra forma de pagamento"),
                   QStringLiteral("AVISO"), 310);
        return false;
    }
    const auto volta = [&t] {
        t.tcodigopagamento->setValue(Money());
        t.mostraforma();
        t.tcodigopagamento->setFocus();
    };
    try {
        Tfprocessatef pos;
        corfoco(QColor(0xFF, 0xFF, 0x80));
        Tfbalcora1::MouseShowCursor(1);
        pos.ativatempo = true;
        pos.tipotef = QStringLiteral("POS CONTROLE");
        pos.tvalor = valor;
        pos.qtparcelas.clear();
        pos.idpagamento = idpagamento(forma);
        if (!t.cpfgeral.isEmpty()) pos.cpf = t.cpfgeral;
        if (!t.nomecliente.isEmpty()) pos.nome = t.nomecliente;
        pos.idcobranca = QString::number(t.tnumero);
        mostramodal(pos);
        // Left to the next start with its mark refused: the sale takes no payment nor closes
        // until the mark is written (tirapagamentosalheios).
        if (const QString c = pos.naomarcada(); !c.isEmpty() && !t.maquininhasamarcar.contains(c))
            t.maquininhasamarcar << c;
    } catch (const std::exception &e) {
        erro("Erro ao gerar pagamento na maquininha: " + nomeclasse(e) + " Erro: " + textoerro(e));
        volta();
        return false;
    }
    Tfbalcora1::MouseShowCursor(0);
    t.mudancadecor();
    if (!geral->tefconcluido) {
        ::mensagem(QStringLiteral("ATENÇÃO!"), QStringLiteral("OPERAÇÃO COM TEF CANCELADA"),
                   QStringLiteral("AVISO"), 310);
        t.mensagem->setText(QStringLiteral("Forma de pagamento"));
        t.lvolume->setText(QStringLiteral("Cod.Pagto"));
        mensagemteclado(t.mensagem->text(), {});
        t.definemodopagamento(Tfbalcora1::ModoPagamento::Codigo);
        volta();
        return false;
    }
    t.mensagem->setText(QStringLiteral("Pagamento recebido com sucesso"));
    ++geral->numerodetransacoesrecebidas;
    geral->tefconcluido = false;
    mensagemteclado(t.mensagem->text(), {});
    return true;
}

// The method's own row, with every credential the PIX form takes (the view the payment
// entry reads does not carry them all).
static void credenciais(Tfpix &pix, const Dataset &forma)
{
    Dataset linha(&geral->conexao);
    linha.open("select * from formas where codigo=" +
               QString::number(coluna(forma, "codigo").toInt()));
    pix.preencheforma(linha.isEmpty() ? forma : linha);
}

// The PIX branch of a payment line: the form's answer, concluded when the charge was received.
static Tfpix::Resposta pagapix(Tfbalcora1 &t, const Dataset &forma, Money valor)
{
    const auto volta = [&t] {
        t.tcodigopagamento->setValue(Money());
        t.definemodopagamento(Tfbalcora1::ModoPagamento::Codigo);
        t.mostraforma();
        t.tcodigopagamento->setFocus();
    };
    if (!temconexaointernetesperando(&t, true)) {
        erro(QStringLiteral("Para usar o pix, você precisa de internet! Como você está offline "
                            "nesse momento, escolha outra forma de pagamento"));
        t.lvolume->setText(QStringLiteral("Cod.Pagto"));
        mensagemteclado(t.mensagem->text(), {});
        volta();
        return {};
    }
    Tfpix::Resposta resposta;
    try {
        Tfpix pix(&t);
        corfoco(QColor(0xFF, 0xFF, 0x80));
        Tfbalcora1::MouseShowCursor(1);
        credenciais(pix, forma);
        pix.tvalor = valor;
        pix.tnumerovorc = t.tnumero;
        pix.tnomecliente.clear();
        pix.tcpfcnpj.clear();
        pix.ativatempo = true;
        mostramodal(pix);
        resposta = pix.resposta;
        for (const QString &id : pix.pendentesnaomarcadas())
            if (!t.pixamarcar.contains(id)) t.pixamarcar << id;
    } catch (const std::exception &e) {
        // The method stays chosen: the amount typed again tries the PIX again.
        erro("Erro ao gerar pix: " + nomeclasse(e) + " Erro: " + textoerro(e));
        t.tcodigopagamento->setValue(Money());
        t.mostraforma();
        t.tcodigopagamento->setFocus();
        return {};
    }
    // The screen takes the keys back from the closed form
    t.raise();
    t.activateWindow();
    Tfbalcora1::MouseShowCursor(0);
    t.mudancadecor();
    if (!resposta.concluido) {
        t.mensagem->setText(QStringLiteral("Forma de pagamento"));
        t.lvolume->setText(QStringLiteral("Cod.Pagto"));
        mensagemteclado(t.mensagem->text(), {});
        volta();
        return resposta;
    }
    t.pixaprovado = true;
    t.mensagem->setText(QStringLiteral("PIX RECEBIDO"));
    mensagemteclado(t.mensagem->text(), {});
    return resposta;
}

// A PIX received for a line the sale then did not take goes back to the payer at once. One the
// provider cannot give back now is marked pending, as a charge the operator left: whatever
// becomes of the sale, the next start of selling gives it back. True when given back.
static bool devolvepixrecusado(Tfbalcora1 &t, const Dataset &forma, Money valor, const QString &id)
{
    gravalog("PIX " + id + " recebido para uma linha recusada: devolvendo");
    bool devolvido = false;
    try {
        Tfpix pix(&t);
        credenciais(pix, forma);
        pix.tidpix = id;
        pix.tvalor = valor;
        pix.tnumerovorc = t.tnumero;
        pix.ativaestorno = true;
        mostramodal(pix);
        devolvido = pix.resposta.concluido;
    } catch (const std::exception &e) {
        gravalog("Erro ao devolver PIX: " + nomeclasse(e) + " Erro: " + textoerro(e));
        devolvido = false;
    }
    t.raise();
    t.activateWindow();
    if (devolvido) return true;
    // Unmarked, the charge is seen to only while its sale is open: the sale takes no payment
    // nor closes until the mark is written (tirapagamentosalheios).
    if (const ResultadoGravacao marcou = marcapixpendente(id); !marcou) {
        gravalog("Erro ao marcar o PIX " + id + " para devolução: " + marcou.falha());
        if (!t.pixamarcar.contains(id)) t.pixamarcar << id;
    }
    erro("O PIX " + id +
         " foi recebido e não pôde ser devolvido agora. Ele será devolvido "
         "no próximo início das vendas.");
    return false;
}

// A terminal charge paid for a line the sale then did not take is reversed at once, through
// the terminal's form as the start-up checks reverse one. One the service cannot reverse now
// keeps its row, marked as a charge the operator left is: the sale's close and the next
// screens leave it, and the next start of selling reverses it. True when reversed.
static bool estornamaquininharecusada(Tfbalcora1 &t, const Dataset &forma, Money valor)
{
    const QString comanda = geral->comandahdid;
    gravalog("Transação " + comanda + " da maquininha paga para uma linha recusada: estornando");
    geral->tefconcluido = false;
    try {
        Tfprocessatef pos;
        pos.ativatempo = true;
        pos.tipotef = QStringLiteral("POS CONTROLE");
        pos.tvalor = valor;
        pos.idpagamento = idpagamento(forma);
        pos.estornar = true;
        mostramodal(pos);
    } catch (const std::exception &e) {
        gravalog("Erro ao estornar a transação " + comanda + " da maquininha: " + nomeclasse(e) +
                 " Erro: " + textoerro(e));
        geral->tefconcluido = false;
    }
    const bool estornada = geral->tefconcluido;
    geral->tefconcluido = false;
    const QString onde = " where tipodotef=" + quoted(QStringLiteral("POS CONTROLE")) +
                         " and texto=" + quoted(comanda);
    if (estornada) {
        // Left unmarked, a reversed charge would count as the sale's card: marked, the next
        // start finds it reversed and lets it go. Neither gone nor marked, its row is one of
        // the charges reversed whose rows could not go: the sale takes no payment nor closes,
        // and F11 reverses nothing, until it is gone (tirapagamentosalheios tries again).
        if (!gravabanco("delete from tef" + onde)) {
            if (const ResultadoGravacao marcou = marcaestornomaquininha(comanda); !marcou) {
                gravalog("Transação " + comanda +
                         " da maquininha estornada e não apagada: " + marcou.falha());
                t.estornadasnatef << comanda;
                t.linhasmaquininha = true;
            }
        }
        return true;
    }
    // Unmarked, the charge would count as the sale's card and leave with its close: the sale
    // takes no payment nor closes until the mark is written (tirapagamentosalheios).
    if (const ResultadoGravacao marcou = marcaestornomaquininha(comanda); !marcou) {
        gravalog("Erro ao marcar a transação " + comanda + " para estorno: " + marcou.falha());
        t.maquininhasamarcar << comanda;
    }
    erro("O pagamento de " + valor.format(2, true) +
         " na maquininha não pôde ser estornado agora. Ele será estornado no próximo início "
         "das vendas.");
    return false;
}

static void registravalor(Tfbalcora1 &t, Money valor)
{
    const Dataset &forma = geral->clientformas;
    const int codigo = coluna(forma, "codigo").toInt();
    t.permitealterarvalorfrentecaixa.clear();
    valor = acrescimodaforma(t, forma, valor);
    // The buyer's store credit, the account's debts and limit, and the cashback balance may
    // each refuse the amount.
    if (parametroligado(geral->clientparam2, QStringLiteral("PARAM93")) && sim(forma, "abate") &&
        geral->tvalorcreditocliente < valor) {
        const QString texto = "Esse cliente possui um crédito de R$ " +
                              duascasas(geral->tvalorcreditocliente) +
                              " não aceito um valor maior que esse";
        mensagemteclado(texto, {});
        erro(texto);
        voltacodigo(t);
        return;
    }
    if (!t.verificalimite(codigo, QStringLiteral("DEVEDOR"), valor)) {
        recusaconta(t, QStringLiteral("Verificação de débitos não verificado, não poderei usar "
                                      "essa forma de pagamento"));
        return;
    }
    if (!t.verificalimite(codigo, QStringLiteral("LIMITE"), valor)) {
        recusaconta(
            t, QStringLiteral("Limite não verificado, não poderei usar essa forma de pagamento"));
        return;
    }
    // The change is judged before the cashback platform is asked: a line refused for it takes
    // nothing there.
    t.totaltroco = valor + t.totalpago - t.totalapagar;
    if (!parametroligado(geral->clientparam2, QStringLiteral("PARAM169")) &&
        t.totaltroco > Money(200)) {
        bloqueiaentrada(QStringLiteral("0"));
        erro(QStringLiteral("Valor exagerado!\r\n talvez você tenha digitado um valor muito além "
                            "da quantia a ser paga"));
        mensagemteclado(QStringLiteral("Valor exagerado! "), {});
        voltacodigo(t);
        return;
    }
    // The platform is handed this line's amount alone; the line holds what it took, or it
    // goes back.
    int entrega = 0;
    if (!forma.hasField(QStringLiteral("zulpa"))) {
        gravalog(QStringLiteral("Não foi possível validar o uso do Zulpa na forma de pagamento"));
    } else if (sim(forma, "zulpa") &&
               !parametroligado(geral->clientparam3, QStringLiteral("param212"))) {
        const Tfbalcora1::Tomadazulpa tomada =
            t.aplicacupomdesconto(QStringLiteral("cashback"), valor);
        entrega = tomada.entrega;
        if (!tomada) {
            t.lvolume->setText(QStringLiteral("Cod.Pagto"));
            voltacodigo(t);
            return;
        }
    }
    // A line given up before it is written leaves the cashback it was handed for: it goes back
    // now, not at the next opening.
    const auto devolveentrega = [&t, entrega] {
        if (entrega != 0) entregaszulpa::devolvependentes(&t);
    };
    // The PIX and the terminal take the money before the line is written.
    QString idpix;
    if (formapix(forma)) {
        const Tfpix::Resposta pix = pagapix(t, forma, valor);
        if (!pix.concluido) {
            devolveentrega();
            return;
        }
        idpix = pix.idpix;
    }
    const bool terminal = maquininha(forma);
    if (terminal && !pagamaquininha(t, forma, valor)) {
        if (!idpix.isEmpty()) devolvepixrecusado(t, forma, valor, idpix);
        devolveentrega();
        return;
    }
    const bool cartao = sim(forma, "chamatef");
    if (t.contadortef > 0 && cartao && !terminal && t.totaltroco > Money()) {
        bloqueiaentrada(QStringLiteral("0"));
        if (!idpix.isEmpty()) devolvepixrecusado(t, forma, valor, idpix);
        devolveentrega();
        erro(QStringLiteral("Atenção! \r\nNão aceito troco de cartões de débito/crédito"));
        t.tcodigopagamento->setValue(Money());
        t.mostraforma();
        t.tcodigopagamento->setFocus();
        return;
    }
    int linha = 0;
    if (const ResultadoGravacao gravou = gravalinha(t, forma, codigo, valor, linha, idpix, entrega);
        !gravou) {
        // What the PIX, the terminal or the cashback platform took for the line goes back
        // before the operator reads that it was not taken, so that trying again never charges
        // the customer twice.
        bool desfeito = true;
        if (!idpix.isEmpty()) desfeito = devolvepixrecusado(t, forma, valor, idpix) && desfeito;
        if (terminal) desfeito = estornamaquininharecusada(t, forma, valor) && desfeito;
        if (entrega != 0) desfeito = entregaszulpa::devolvependentes(&t) && desfeito;
        erro((desfeito ? QStringLiteral("Erro ao registrar o pagamento, tente novamente: ")
                       : QStringLiteral("Erro ao registrar o pagamento: ")) +
             gravou.falha());
        promptcodigo(t);
        return;
    }
    // A card of the dial-up managers or of the dedicated driver is charged only now, its line
    // already written: a line refused never reaches them.
    t.totalpago += valor;
    if (t.totalpago >= t.totalapagar) bloqueiaentrada(QStringLiteral("1"));
    if (cartao && !terminal) t.processatef(linha);
    t.definemodopagamento(Tfbalcora1::ModoPagamento::Codigo);
    t.pagar();
    t.definemodopagamento(Tfbalcora1::ModoPagamento::Codigo);
    if (t.desistiutef) {
        t.desistiutef = false;
        t.fechaf5();
    }
}

// ---- the payment field left ----

void Tfbalcora1::tcodigopagamentoExit()
{
    Desbloqueia desbloqueia;
    try {
        listamostra->hide();
        const Money valor = tcodigopagamento->value();
        if (valor == Money(2)) fechando = true;
        if (acompanha == QLatin1String("CONTINUA")) {
            for (QLabel *l : {mensagem, mensagem1}) {
                QPalette p = l->palette();
                p.setColor(QPalette::WindowText, Qt::white);
                l->setPalette(p);
            }
            lvolume->setText(QStringLiteral("VOLUME"));
            if (totalpago > Money()) {
                cupom->setCelula(2, cupom->linha(),
                                 "Total pago Cancelado: " + totalpago.format(2, true));
                cupom->setLinha(cupom->linha() + 1);
            }
            for (QWidget *w : {static_cast<QWidget *>(lpagar), static_cast<QWidget *>(painelpago),
                               static_cast<QWidget *>(ltroco), static_cast<QWidget *>(paineltroco)})
                w->hide();
            fechando = false;
            calcula();
            tcodigo->setFocus();
            enterfila();
            return;
        }
        // Unread, the payments may still count money given back: the sale would close short.
        // What was typed goes with the old count; the payments are read and drawn again.
        if (pagamentosnaolidos) {
            recontapagamentos();
            return;
        }
        // Digits the field had no room for: a code scanned into it, no amount nor method.
        if (tcodigopagamento->transbordou()) {
            erro(QStringLiteral("Valor não aceito: chegaram mais dígitos do que o campo comporta "
                                "(um código de barras lido nele?). Digite novamente"));
            tcodigopagamento->setValue(Money());
            mostraforma();
            tcodigopagamento->setFocus();
            return;
        }
        if (valor.isZero()) {
            erro(QStringLiteral("Valor inválido"));
            mostraforma();
            tcodigopagamento->setFocus();
            return;
        }
        if (permitealterarvalorfrentecaixa == QLatin1String("NAO") &&
            arredondamoeda(valor) > arredondamoeda(totalapagar - totalpago)) {
            erro(QStringLiteral("Não é permitido um valor superior ao saldo a pagar"));
            // The item field is hidden while payments are taken: the amount is asked again
            // here, filled with what is still owed.
            tcodigopagamento->setValue(totalapagar - totalpago);
            tcodigopagamento->setFocus();
            tcodigopagamento->selectAll();
            return;
        }
        if (modopagamento() == ModoPagamento::Codigo)
            aceitacodigo(*this, int(valor.raw() / Money::Scale));
        else
            registravalor(*this, valor);
    } catch (const std::exception &e) {
        // What the cashback platform took for a line this left unwritten is not the sale's
        // ("DEV"): it goes back before the operator reads the error, not at the next opening.
        try {
            entregaszulpa::devolvependentes(this);
        } catch (const std::exception &x) {
            gravalog("Erro ao devolver o cashback ao zulpa: " + textoerro(x));
        }
        erro("Erro no pagamento: " + textoerro(e));
        promptcodigo(*this);
    }
}

// ---- the payment field's keys ----

// Back to item entry refused: the money already taken belongs to this sale.
static void recusacontinuar(Tfbalcora1 &t, const QString &linha2, const QString &texto)
{
    mensagemteclado(QStringLiteral("Não posso acrescentar + ítens"), linha2);
    erro(texto);
    t.definemodopagamento(Tfbalcora1::ModoPagamento::Codigo);
    t.tcodigopagamento->limpa();
    t.mostraforma();
    t.tcodigopagamento->setFocus();
}

bool Tfbalcora1::tcodigopagamentoKeyDown(QKeyEvent *tecla)
{
    const int k = tecla->key();
    if (k == Qt::Key_F11) {
        cancelavenda(QStringLiteral("SIM"));
        return true;
    }
    if (k == Qt::Key_F8) {
        Desbloqueia desbloqueia;
        try {
            // Refused, the payment phase stays as it was: its discount and surcharge are those
            // the lines already taken were paid against. A terminal charge is the sale's row in
            // tef: the approval has cleared the form's flag by now.
            if (passoutef(QStringLiteral("TEFDISCADO")) || passoutef(QStringLiteral("DESTAXA")) ||
                passoutef(QStringLiteral("POS CONTROLE"))) {
                recusacontinuar(*this, QStringLiteral("Já foi registrado um recebimento TEF"),
                                QStringLiteral("Impossível continuar acrescentando ítens,\rJá foi "
                                               "registrado operação TEF\rContinue recebendo"));
                return true;
            }
            Dataset pix(&geral->conexao);
            pix.open("select numero,idpix,statuspix from tipovorc where numero=" +
                     QString::number(tnumero));
            for (pix.first(); !pix.eof(); pix.next()) {
                if (pix.fieldByName(QStringLiteral("statuspix")).asString().trimmed() ==
                    QLatin1String("PIX RECEBIDO")) {
                    recusacontinuar(*this, QStringLiteral("Já foi registrado um recebimento PIX"),
                                    QStringLiteral("Impossível continuar acrescentando ítens,\rJá "
                                                   "foi registrado operação PIX\rContinue "
                                                   "recebendo"));
                    return true;
                }
            }
            continuacupom();
            if (acompanha != QLatin1String("CONTINUA")) {
                promptcodigo(*this);
                return true;
            }
            geral->emissaoobrigatoria = false;
            japegoudesconto = false;
            if (tdesconto > Money()) tdesconto = Money();
            if (tacrescimo > Money()) tacrescimo = Money();
            // nor does a stop bring the discount back with the sale
            basedodesconto = descontodabase = Money();
            gravaestadovenda();
        } catch (const std::exception &e) {
            erro("Erro ao voltar para a venda: " + textoerro(e));
        }
        tcodigopagamentoExit();
        tcodigo->setFocus();
        return true;
    }
    if ((tecla->text() == QLatin1String("F") || tecla->text() == QLatin1String("f")) &&
        modopagamento() == ModoPagamento::Codigo) {
        consultaformas();
        return true;
    }
    if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Tab) {
        tcodigopagamentoExit();
        return true;
    }
    return false;
}

void Tfbalcora1::consultaformas()
{
    try {
        MouseShowCursor(1);
        corfoco(QColor(0xFF, 0xFF, 0x80));
        instrucaoconsulta = instrucaobase =
            QStringLiteral("select codigo,tipo,abate,chamatef,gerenciadortef,tipotefdedicado "
                           "FROM FORMASpagtoview order by codigo");
        Tfconsulta &consulta = criaconsulta();
        consulta.focanagrade = true;
        consulta.emodal = true;
        mostraconsulta();
        mudancadecor();
        const QString chave = retornoconsulta.trimmed();
        if (!chave.isEmpty()) {
            tcodigopagamento->setEnabled(true);
            tcodigopagamento->setValue(Money::fromText(chave));
            tcodigopagamentoExit();
        }
    } catch (const std::exception &e) {
        erro("Erro ao tentar exibir o formulário: " + textoerro(e));
    }
}

void Tfbalcora1::continuacupom()
{
    fechando = false;
    jalancoudescontoacumulado = false;
    if (passoutef(QStringLiteral("TEFDISCADO"), QStringLiteral("SIM")) ||
        (geral->nomedotef == QLatin1String("POS CONTROLE") &&
         geral->numerodetransacoesrecebidas > 0)) {
        erro(QStringLiteral("Já foi enviada transação TEF, então você não pode continuar "
                            "acrescentando ítens neste cupom\ra única opção é finalizar o cupom"));
        return;
    }
    if (pixaprovado) {
        erro(QStringLiteral("Já foi enviada transação PIX, então você não pode continuar "
                            "acrescentando ítens neste cupom\ra única opção é finalizar a venda"));
        return;
    }
    // Payment lines left behind would come back as paid at the next F5. The cashback their
    // lines held goes back with them (a balance is a payment only while param212 is off: on,
    // it is the sale's discount, which the next F5 takes again).
    const bool linhas = !parametroligado(geral->clientparam3, QStringLiteral("param212"));
    QStringList solta;
    if (linhas) solta << entregaszulpa::instrucaosolta(QStringLiteral("cashback"));
    if (const ResultadoGravacao apagou =
            gravabancojunto(QStringLiteral("delete from formaspdv"), solta);
        !apagou) {
        erro("Erro ao cancelar os pagamentos registrados, tente novamente: " + apagou.falha());
        return;
    }
    if (linhas) esqueceentregas(QStringLiteral("cashback"));
    entregaszulpa::devolvependentes(this);
    linhasdesistidas.clear();
    contadortef = 0;
    for (int l = ultimalinha; l <= 50; ++l)
        for (int c = 0; c < 4; ++c)
            cupom->setCelula(c, l, QStringLiteral(" "));
    cupom->setLinha(ultimalinha);
    permitealterarvalorfrentecaixa.clear();
    acompanha = QStringLiteral("CONTINUA");
    mensagem->setText(QStringLiteral("CONTINUE"));
    mensagemteclado(mensagem->text(), {});
    tcodigopagamento->setValue(Money(1));
    tcodigopagamento->hide();
}

bool Tfbalcora1::marcacobrancasretidas(const QString &acao)
{
    while (!maquininhasamarcar.isEmpty()) {
        const ResultadoGravacao marcou = marcaestornomaquininha(maquininhasamarcar.constLast());
        if (!marcou) {
            erro("Erro ao marcar o pagamento da maquininha para estorno, a venda não pode ser " +
                 acao + ": " + marcou.falha());
            return false;
        }
        maquininhasamarcar.removeLast();
    }
    while (!pixamarcar.isEmpty()) {
        const ResultadoGravacao marcou = marcapixpendente(pixamarcar.constLast());
        if (!marcou) {
            erro("Erro ao marcar o PIX para devolução, a venda não pode ser " + acao + ": " +
                 marcou.falha());
            return false;
        }
        pixamarcar.removeLast();
    }
    return true;
}

bool Tfbalcora1::tirapagamentosalheios()
{
    // What the last sale's lines held goes back with them.
    if (pagamentosalheios && limpapagamentosanteriores()) {
        pagamentosalheios = false;
        entregaszulpa::devolvependentes(this);
    }
    if (linhasmaquininha && tiralinhasmaquininha()) {
        linhasmaquininha = false;
        estornadasnatef.clear();
    }
    while (!linhasdesistidas.isEmpty() && gravabanco("delete from formaspdv where codigo=" +
                                                     QString::number(linhasdesistidas.constLast())))
        linhasdesistidas.removeLast();
    if (!marcacobrancasretidas(QStringLiteral("paga"))) return false;
    if (pagamentosalheios) {
        erro("Erro ao apagar os pagamentos da venda anterior, a venda não pode ser paga: " +
             ultimafalhagravacao());
        return false;
    }
    if (!linhasdesistidas.isEmpty() || linhasmaquininha) {
        erro("Erro ao cancelar os pagamentos registrados, tente novamente: " +
             ultimafalhagravacao());
        return false;
    }
    return true;
}

bool Tfbalcora1::mostraformasjaregistradas()
{
    try {
        totalpago = Money();
        Dataset linhas(&geral->conexao);
        linhas.open(QStringLiteral("select coalesce(valor,0) as valor,forma,nome,confirmado,tef "
                                   "from formaspdv order by tef"));
        Money soma;
        for (linhas.first(); !linhas.eof(); linhas.next()) {
            const Money valor = linhas.fieldByName(QStringLiteral("valor")).asMoney();
            const int l = cupom->linha();
            cupom->setCelula(
                2, l,
                linhas.fieldByName(QStringLiteral("forma")).asString() + " " +
                    esquerda(linhas.fieldByName(QStringLiteral("nome")).asString(), 16));
            cupom->setCelula(3, l, direita(espacos(17) + valor.format(2, true), 12));
            cupom->setLinha(l + 1);
            soma += valor;
        }
        totalpago = soma;
        pagamentosnaolidos = false;
        return true;
    } catch (const std::exception &e) {
        pagamentosnaolidos = true;
        erro("Erro ao ler os pagamentos registrados: " + textoerro(e));
        return false;
    }
}

void Tfbalcora1::recontapagamentos()
{
    // A PIX given back before one that was not is paid no more: counted on the screen still, it
    // would let the sale close that much short. Only the payment rows are drawn again: F5's
    // questions (discount, document, coupon) were answered for this very sale.
    if (acompanha != QLatin1String("PAGAR")) return;
    QStringList acrescimo;
    if (linhaacrescimoforma >= linhapagamentos)
        for (int c = 0; c < 4; ++c)
            acrescimo << cupom->celula(c, linhaacrescimoforma);
    for (int l = linhapagamentos; l <= cupom->linha(); ++l)
        for (int c = 0; c < 4; ++c)
            cupom->setCelula(c, l, QStringLiteral(" "));
    cupom->setLinha(linhapagamentos);
    if (!acrescimo.isEmpty()) {
        cupom->setLinha(cupom->linha() + 1);
        linhaacrescimoforma = cupom->linha();
        for (int c = 0; c < 4; ++c)
            cupom->setCelula(c, linhaacrescimoforma, acrescimo[c]);
        cupom->setLinha(cupom->linha() + 1);
    }
    mostraformasjaregistradas();
    definemodopagamento(ModoPagamento::Codigo);
    pagar();
}

void Tfbalcora1::tprecovendaChange()
{
    const QString texto = tprecovenda->text();
    if (texto.contains(QLatin1Char('-'))) {
        tprecovenda->setText(QString(texto).remove(QLatin1Char('-')));
        return;
    }
    if (acompanha == QLatin1String("DIGITAQTDE")) {
        mensagem1->clear();
        MENSAGEM2->clear();
        mensagem3->clear();
        mensagem->setText(tprecovenda->value().format(3, false) + " X ");
        mensagemteclado(mensagem->text(), {});
    } else if (acompanha == QLatin1String("DIGITAPRECO") && !tprecovenda->value().isZero()) {
        mensagemteclado(texto, {});
    }
}

// ---- the step between payment entries, and the end of the payment phase ----

// The sum paid on the grid, and what was paid beyond the amount to pay: the store credit, the
// voucher and the change, each shown as what it is. Gives the change to hand over.
static Money mostrasomaetroco(Tfbalcora1 &t)
{
    t.listamostra->hide();
    t.lvolume->setText(QStringLiteral("VOLUME"));
    int l = t.cupom->linha();
    t.cupom->setCelula(3, l, QStringLiteral("------------"));
    t.cupom->setLinha(++l);
    t.cupom->setCelula(2, l, QStringLiteral("SOMA"));
    t.cupom->setCelula(3, l, t.totalpago.format(2, true));
    t.cupom->setLinha(++l);
    t.mensagem->setText(QStringLiteral("TOTAL PAGO"));
    mensagemteclado(t.mensagem->text() + "  " + t.mensagem1->text(), {});
    t.mensagem1->setText(t.totalpago.format(2, true));
    t.totaltroco = t.totalpago - t.totalapagar;
    // What was paid beyond the amount to pay: the store credit a method keeps of it and the
    // voucher a voucher method issues for it are no change to hand over, and show as what they
    // are; the change is the rest.
    Money credito, vale;
    bool lido = true;
    if (t.totaltroco > Money()) {
        try {
            credito = valorcreditodotroco(t.totalapagar, t.codigocliente);
            vale = valorcontravale(t.totalapagar).emissao;
        } catch (const std::exception &e) {
            // not shown as change what may be credit or a voucher: the operator is told
            lido = false;
            erro("Erro ao ler os pagamentos: " + textoerro(e));
        }
    }
    const Money troco = lido ? t.totaltroco - credito - vale : Money();
    // the receipt printed again names them as the screen does
    t.creditotroco = credito;
    t.totalemissaocontravale = vale;
    t.rotulosobra.clear();
    const auto sobra = [&](const QString &rotulo, Money valor) {
        const QString texto = valor.format(2, true);
        t.rotulosobra = rotulo;
        t.cupom->setCelula(2, l, rotulo);
        t.cupom->setCelula(3, l, texto);
        t.cupom->setLinha(++l);
        t.MENSAGEM2->setText(rotulo);
        t.mensagem3->setText(texto);
        mensagemteclado(rotulo + ": " + texto, {});
    };
    if (credito > Money()) sobra(QStringLiteral("CRÉDITO"), credito);
    if (vale > Money()) sobra(QStringLiteral("CONTRA-VALE"), vale);
    if (troco > Money()) {
        sobra(QStringLiteral("TROCO"), troco);
        t.ltroco->setText(QStringLiteral("TROCO"));
        t.TROCO->setText(troco.format(2, true));
    }
    return troco;
}

// The drawer opened for the sale paid, where the store has it open on payment, and its
// opening registered once for the back office.
static void abregavetadavenda(Tfbalcora1 &t, Money troco)
{
    const TelaGaveta gaveta{t.nrcupom, t.totalapagar, t.totalpago,
                            troco > Money() ? troco : Money()};
    if (parametroligado(geral->clientparam, QStringLiteral("PARAM17")) &&
        t.totalpago >= t.totalapagar && t.permiteabrirgaveta != QLatin1String("NAO")) {
        t.mensagemgaveta(1);
        abregaveta();
        // One opening, one row for the back office: the printer path has queued it already.
        const bool registrada = abregavetanaofiscal(gaveta);
        t.mensagemgaveta(2);
        if (!registrada) registragaveta(gaveta);
    }
}

// Whether the card's document is typed after the close: a method that asks for it, unless a
// line of the sale went through a card the TEF charged.
static void marcadigitatransacao(Tfbalcora1 &t)
{
    const bool comtef =
        t.passoutef(QStringLiteral("TEFDISCADO")) || t.passoutef(QStringLiteral("DESTAXA"));
    Dataset linhas(&geral->conexao);
    linhas.open(QStringLiteral("select forma from formaspdv order by ") +
                (comtef ? QStringLiteral("tef,codigo") : QStringLiteral("codigo")));
    bool linhacartao = false;
    Dataset forma(&geral->conexao);
    for (linhas.first(); !linhas.eof(); linhas.next()) {
        forma.open("select * from formas where codigo=" +
                   QString::number(linhas.fieldByName(QStringLiteral("forma")).asInteger()));
        if (coluna(forma, "digitatransacao").toUpper() == QLatin1String("SIM"))
            t.digitatransacao = true;
        if (coluna(forma, "chamatef").trimmed() == QLatin1String("SIM")) linhacartao = true;
    }
    if (linhacartao) t.digitatransacao = false;
}

// The dedicated driver's cards of the sale confirmed one by one, each marked before it is
// confirmed; the driver's transaction finished once all were. True when one was not
// confirmed: the sale is then not recorded as paid.
static bool confirmacartoesdestaxa()
{
    bool naoconfirmada = false;
    Dataset tef(&geral->conexao);
    tef.open("select * from tef where tipodotef=" + quoted(QStringLiteral("DESTAXA")));
    for (tef.first(); !tef.eof() && !naoconfirmada; tef.next()) {
        const QString tipo = direita(coluna(tef, "tipocartao").trimmed(), 7);
        const QString nsu = coluna(tef, "nsu").trimmed();
        const QString controle = direita(nsu, 6);
        std::array<char, 1025> buffer;
        c_str(buffer, controle);
        int (*confirma)(std::span<char>) = nullptr;
        if (tipo == QLatin1String("CREDITO")) confirma = confirmacartaocreditodpos;
        if (tipo == QLatin1String("DEBITO")) confirma = confirmacartaodebitodpos;
        if (tipo == QLatin1String("TICKET")) confirma = confirmacartaovoucherdpos;
        if (!confirma) continue;
        // Marked before it is confirmed: from here on a stop of the till leaves a
        // row to be cancelled, never a confirmed card without one.
        int resultado =
            gravabanco(marcatef(QStringLiteral("DESTAXA"), nsu)) ? confirma(buffer) : 11;
        // a confirmation the driver did not end in time is not one
        if (resultado == 11 || resultado == semrespostadpos) {
            bloqueiaentrada(QStringLiteral("0"));
            aviso("Status: " + QString::number(resultado) +
                  " Transação não pode ser confirmada nº controle: " + controle);
            naoconfirmada = true;
        }
    }
    if (!naoconfirmada) {
        bloqueiaentrada(QStringLiteral("0"));
        if (finalizatransacaodpos() != semrespostadpos &&
            existe(QStringLiteral("c:\\duvela\\nftefd.tmp")))
            QFile::remove(caminho(QStringLiteral("c:\\duvela\\nftefd.tmp")));
    }
    return naoconfirmada;
}

// The card work of the sale settled: its receipts printed and its cards confirmed, or, where
// the receipts did not print, its transactions cancelled (impressaoteferro 1). True when a
// card was not confirmed.
static bool fechatef(Tfbalcora1 &t)
{
    bool naoconfirmada = false;
    t.impressaoteferro = 0;
    if (t.passoutef()) {
        if (t.imprimetef() == 0) {
            t.raise();
            t.activateWindow();
            QString resposta;
            pergunta({}, {}, 3, resposta, 1);
            t.mensagem->setText(QStringLiteral("Fechando operação TEF"));
            mensagemteclado(t.mensagem->text(), {});
            t.repaint();
            if (t.passoutef(QStringLiteral("DESTAXA"))) naoconfirmada = confirmacartoesdestaxa();
        } else {
            bloqueiaentrada(QStringLiteral("0"));
            if (t.passoutef(QStringLiteral("DESTAXA"))) finalizatransacaodpos();
            t.mensagem->setText(QStringLiteral("Cancelando Cupom"));
            mensagemteclado(t.mensagem->text(), {});
            t.repaint();
            t.impressaoteferro = 1;
            t.cancelatransacoesdiscado();
            if (existe(QStringLiteral("\\duvela\\intpos.tmp")))
                QFile::remove(caminho(QStringLiteral("\\duvela\\intpos.tmp")));
        }
    }
    return naoconfirmada;
}

// The sale paid: sum and change on the grid, the drawer, the card work settled, and the
// screen closed in the mode the close records the sale by.
static void finalizapagamento(Tfbalcora1 &t)
{
    const Money troco = mostrasomaetroco(t);
    abregavetadavenda(t, troco);
    marcadigitatransacao(t);
    bloqueiaentrada(QStringLiteral("1"));
    t.mensagem->setText(QStringLiteral("Fechando Cupom"));
    mensagemteclado(t.mensagem->text(), {});
    t.repaint();
    if (!geral->clientlojas.sql().isEmpty()) geral->clientlojas.reabresemperder();
    t.gerasenhaatendimento();
    t.repaint();
    // The credit voucher prints from the recorded sale, once the close has recorded it.
    bloqueiaentrada(QStringLiteral("0"));
    descartateclas();
    const bool naoconfirmada = fechatef(t);
    bloqueiaentrada(QStringLiteral("0"));
    t.mensagem->setText(QStringLiteral("Cupom impresso"));
    mensagemteclado(t.mensagem->text(), {});
    t.MENSAGEM2->setText(QStringLiteral(" "));
    t.repaint();
    if (t.digitatransacao) {
        corfoco(QColor(Qt::white));
        digitadoctocartao(t.tdadosadicionaiscupom);
        t.mudancadecor();
    }
    // A card the driver did not confirm is not money received; the open sale stays for
    // the next screen instead of being recorded as paid.
    t.acompanha = QStringLiteral("FECHARTUDO");
    if (t.impressaoteferro == 1 || naoconfirmada) {
        t.mensagem->setText(naoconfirmada ? QStringLiteral("Transação TEF não confirmada")
                                          : QStringLiteral("Erro na impressão do TEF"));
        mensagemteclado(t.mensagem->text(), {});
        t.repaint();
        t.acompanha = QStringLiteral("FECHARERRO");
    }
    // The confirmed card rows leave tef with the sale's finish, in the transaction that
    // marks the till free (encerraemissao): until then they are what a stop of the till
    // cancels.
    bloqueiaentrada(QStringLiteral("0"));
    t.fechatela();
}

void Tfbalcora1::pagar()
{
    Desbloqueia desbloqueia;
    try {
        alinhacampo();
        const Money saldo = totalapagar - totalpago;
        if (modopagamento() == ModoPagamento::Codigo) {
            mensagem->setText(QStringLiteral("TOTAL PAGO"));
            mensagem1->setText(totalpago.format(2, true));
            mensagemteclado(mensagem1->text() + " - " + mensagem->text(), {});
            MENSAGEM2->clear();
            mensagem3->clear();
            promptcodigo(*this);
        } else {
            lvolume->setText(QStringLiteral("Valor Pago"));
            tcodigopagamento->show();
            definemodopagamento(ModoPagamento::Valor);
            tcodigopagamento->setValue(Money());
            if (permitealterarvalorfrentecaixa == QLatin1String("NAO")) transportavalor = true;
            mensagemteclado("Total: " + totalapagar.format(2, true) +
                                "  Falta receber: " + saldo.format(2, true),
                            "Digite o valor " + mensagem->text());
            if (transportavalor) {
                if (saldo > Money()) tcodigopagamento->setValue(saldo);
                if (valordotransporte > Money()) tcodigopagamento->setValue(valordotransporte);
                transportavalor = false;
                valordotransporte = Money();
                tcodigopagamento->setFocus();
                tcodigopagamento->selectAll();
                return;
            }
            if (saldo > Money()) {
                mostraforma();
                tcodigopagamento->setFocus();
            } else {
                bloqueiaentrada(QStringLiteral("1"));
            }
        }
        if (totalapagar > totalpago) {
            MENSAGEM2->setText(QStringLiteral("Recebendo"));
            repaint();
        }
        for (QWidget *w : {static_cast<QWidget *>(lpagar), static_cast<QWidget *>(painelpago),
                           static_cast<QWidget *>(ltroco), static_cast<QWidget *>(paineltroco)})
            w->show();
        ltroco->setText(lnomesaldo);
        TROCO->clear();
        PAGO->setText(totalpago.format(2, true));
        if (totalapagar > totalpago) {
            TROCO->setText(saldo.format(2, true));
            return;
        }
        if (totalapagar == totalpago) TROCO->setText(QStringLiteral("0,00"));
        // A card line given up still counted: the sale closes only once it is gone.
        if (restampendencias()) {
            if (tirapagamentosalheios()) {
                recontapagamentos();
            } else {
                mostraforma();
                tcodigopagamento->setFocus();
            }
            return;
        }
        finalizapagamento(*this);
    } catch (const std::exception &e) {
        erro("Erro ao fechar o pagamento: " + textoerro(e));
    }
}
