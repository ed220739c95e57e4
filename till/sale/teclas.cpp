// The key map of the sale screen. The screen is worked from the keyboard (often a numeric
// keypad with a customer display): Ctrl combinations and the left Windows key act as they go
// down (FormKeyDown), Insert, F1 to F12 and Esc as they come up (FormKeyUp), and a paused till
// swallows typing (FormKeyPress). The fields that take the focus (code, volume box, payment)
// hand their keys to these handlers first, as the form's key preview once did.
#include "ubalcora1.h"

#include "core/dispositivos.h"
#include "core/entrada.h"
#include "core/erros.h"
#include "core/formularioinicial.h"
#include "core/gravacao.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/parametros.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/u_valida.h"
#include "core/ugeral.h"
#include "core/widgets/evfocuscolor.h"
#include "core/widgets/evgradient.h"
#include "core/widgets/evnumedit.h"
#include "core/widgets/speedbutton.h"
#include "fiscal/ecf/rotinasecf.h"
#include "gaveta.h"
#include "gradecupom.h"
#include "ubalcora.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace {

const QString semacesso = QStringLiteral("Você não tem acesso a essa função");

// A supervisor refusal as the keys show it: the display line first, then the message.
void naovalidada()
{
    mensagemteclado(QStringLiteral("Operação não validada."), {});
    erro(operacaonaovalidada());
}

const QColor amareloclaro(0xFF, 0xFF, 0x80);
const QColor azulfoco(0x11, 0x11, 0xFF);

// PARAM198 and PARAM199 guard only a user whose PARAM row is there; without it the key is
// allowed.
bool linhaparam()
{
    return geral->clientparam.active() && geral->clientparam.recordCount() > 0;
}

void pinta(QWidget *w, const QColor &cor)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, cor);
    w->setPalette(p);
}

} // namespace

void Tfbalcora1::corfoco(const QColor &cor)
{
    if (Tfbalcora *inicio = formularioinicial(); inicio && inicio->TEVFOCUS)
        inicio->TEVFOCUS->setCor(cor);
}

// ---- the Qt events ----

void Tfbalcora1::keyPressEvent(QKeyEvent *e)
{
    if (FormKeyDown(e->key(), e->modifiers()) || FormKeyPress(e->key())) return;
    // Esc acts as it comes up (FormKeyUp): its going down must not close the dialog.
    if (e->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(e);
}

void Tfbalcora1::keyReleaseEvent(QKeyEvent *e)
{
    FormKeyUp(e->key());
}

bool Tfbalcora1::eventFilter(QObject *objeto, QEvent *evento)
{
    const auto tipo = evento->type();
    const bool campo =
        objeto == tcodigo || objeto == tcodigopagamento || objeto == tprecovenda || objeto == pula;
    if (campo && (tipo == QEvent::KeyPress || tipo == QEvent::KeyRelease)) {
        auto *k = static_cast<QKeyEvent *>(evento);
        if (tipo == QEvent::KeyPress) {
            if (objeto == tcodigo && !k->isAutoRepeat()) m_letradecodigo = tecladerajada();
            if (FormKeyDown(k->key(), k->modifiers()) || FormKeyPress(k->key())) return true;
            return teclacampo(objeto, k);
        }
        // Esc in the volume box only leaves the box to its own keys.
        if (objeto == tprecovenda && k->key() == Qt::Key_Escape) return true;
        const bool tomou = FormKeyUp(k->key());
        // A Ctrl combination is the form's, never the code field's own letter; nor is a letter
        // of a scanned code.
        if (objeto == tcodigo && !tomou && !(k->modifiers() & Qt::ControlModifier) &&
            !m_letradecodigo)
            tcodigoKeyUp(k->key());
        return true;
    }
    // The focus leaving the skip field by the operator's hand, not by a window or a field
    // that went away.
    if (objeto == pula && tipo == QEvent::FocusOut) {
        const auto razao = static_cast<QFocusEvent *>(evento)->reason();
        if (razao == Qt::TabFocusReason || razao == Qt::BacktabFocusReason ||
            razao == Qt::MouseFocusReason)
            pulaExit();
    }
    return QDialog::eventFilter(objeto, evento);
}

// A key going down in one of the fields, once the form's own keys let it through.
bool Tfbalcora1::teclacampo(QObject *objeto, QKeyEvent *k)
{
    const bool enter =
        k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Tab;
    if (objeto == tcodigo) {
        if (paratudo) return true;
        if (k->text() == QLatin1String("*")) {
            teclaasterisco();
            return true;
        }
        if (enter) {
            TCODIGOExit();
            return true;
        }
        return false;
    }
    if (objeto == tcodigopagamento) return tcodigopagamentoKeyDown(k);
    if (objeto == tprecovenda) {
        if (k->key() == Qt::Key_Escape) return true;
        if (enter) {
            tprecovendaExit();
            return true;
        }
    }
    return false;
}

// ---- key down ----

bool Tfbalcora1::FormKeyDown(int tecla, Qt::KeyboardModifiers estado)
{
    if (tecla == Qt::Key_Meta || tecla == Qt::Key_Super_L) {
        esconder(2);
        return true;
    }
    if (!(estado & Qt::ControlModifier) || !geral) return false;
    // While paused no Ctrl action but the one that ends the pause
    if (pausatudo && tecla != Qt::Key_Escape && tecla != Qt::Key_S) return true;
    switch (tecla) {
    case Qt::Key_S:
        if (ligadoparam2("PARAM161") && totalapagar.isZero()) pausa();
        return true;
    case Qt::Key_I:
        aplicacupomdesconto({});
        return true;
    case Qt::Key_Z:
        mudatema();
        return true;
    case Qt::Key_D:
    case Qt::Key_E:
        movimentacaocaixa(tecla == Qt::Key_D);
        return true;
    case Qt::Key_B:
        if (linhaparam() && !ligadoparam2("PARAM199")) {
            erro(QStringLiteral("Você não tem permissão para baixar títulos no frente de caixa"));
            return true;
        }
        if (totalapagar > Money()) {
            erro(QStringLiteral("Você não pode baixar títulos antes de finalizar essa venda"));
            return true;
        }
        baixatitulos();
        return true;
    case Qt::Key_C:
        contingencia();
        return true;
    case Qt::Key_F:
        if (acessofuncao(ligadoparam2("PARAM204"))) descontoitem();
        return true;
    case Qt::Key_G:
        if (acessofuncao(ligadoparam("ACESSO11"))) {
            corfoco(amareloclaro);
            cadastracliente();
            mudancadecor();
        }
        return true;
    case Qt::Key_P:
        if (ligadoparam2("PARAM202") && !validasenha(QStringLiteral("vendas anteriores"))) {
            erro(operacaonaovalidada());
            return true;
        }
        consultavendas();
        return true;
    case Qt::Key_K:
        if (acessofuncao(ligadoparam2("PARAM195"))) consultakits();
        return true;
    default:
        return false;
    }
}

bool Tfbalcora1::acessofuncao(bool ligado)
{
    if (ligado) return true;
    mensagemteclado(semacesso + "! ", {});
    erro(semacesso);
    return false;
}

// Ctrl D (withdrawal) and Ctrl E (supply): the setting and the supervisor first.
void Tfbalcora1::movimentacaocaixa(bool retirada)
{
    if (linhaparam() && !ligadoparam2("PARAM198")) {
        erro(retirada
                 ? QStringLiteral("Você não tem permissão para fazer sangria por aqui")
                 : QStringLiteral("Você não tem permissão para adicionar fundo de caixa por aqui"));
        return;
    }
    if (!validasenha(retirada ? QStringLiteral("sangria") : QStringLiteral("suprimento"))) {
        naovalidada();
        return;
    }
    if (retirada)
        sangria();
    else
        suprimento();
}

// Ctrl S: pausing or resuming takes a yes and a supervisor; the pause survives a restart in
// flags.pausa.
void Tfbalcora1::pausa()
{
    const bool retoma = pausatudo;
    mensagemteclado(retoma ? QStringLiteral("Deseja retornar a operação de vendas?")
                           : QStringLiteral("Deseja pausar a operação de venda?"),
                    QStringLiteral("1-SIM 2-NÃO"));
    if (!confirma(retoma ? QStringLiteral("Deseja retornar a operação de vendas? ")
                         : QStringLiteral("Deseja pausar a operação de vendas? "),
                  310))
        return;
    if (!validasenha(retoma ? QStringLiteral("retomar as vendas")
                            : QStringLiteral("pausar as vendas"))) {
        if (retoma) mensagemteclado(QStringLiteral("Operação não validada."), {});
        erro(operacaonaovalidada());
        return;
    }
    pausatudo = !retoma;
    mensagem->setText(retoma ? QStringLiteral("Caixa Aberto") : QStringLiteral("Caixa em pausa"));
    mensagemteclado(mensagem->text(), {});
    // Unwritten, only a restart forgets the pause: the screen keeps it meanwhile.
    (void)gravabanco("update flags set pausa=" +
                     quoted(retoma ? QStringLiteral("NAO") : QStringLiteral("SIM")));
}

// Ctrl Z: the next colour theme; the start-up form keeps it for the next sale screen.
void Tfbalcora1::mudatema()
{
    const int total = combocores->count();
    if (total == 0) return;
    // The list ends in two blank entries that name no theme: stepping onto them showed
    // nothing and handed the next sale screen no colours at all, so they are passed over.
    int indice = combocores->currentIndex() + 1;
    for (int passos = 0; passos < total; ++passos, ++indice) {
        if (indice >= total) indice = 0;
        if (!combocores->itemText(indice).trimmed().isEmpty()) break;
    }
    combocores->setCurrentIndex(indice);
    mudacor = true;
    corpadrao = combocores->currentText();
    if (Tfbalcora *inicio = formularioinicial()) inicio->corpadrao = corpadrao;
    mudancadecor();
    if (total == indice + 1) combocores->setCurrentIndex(-1);
}

// Ctrl C: NFC-e contingency on or off. The SAT edition has none.
void Tfbalcora1::contingencia()
{
    if (fbalcora && fbalcora->duvelsat) return;
    if (!validasenha(QStringLiteral("contingência da NFC-e"))) {
        naovalidada();
        return;
    }
    corfoco(azulfoco);
    if (!geral->modocontigencianfce) {
        if (confirma(QStringLiteral("Deseja entrar em modo contigência? "), 310))
            ligacontigencia(true);
    } else if (confirma(QStringLiteral("Deseja sair do modo contigência? "), 310)) {
        ligacontigencia(false);
    }
    // Rewritten whatever was answered: the captions always follow the flag.
    const bool ligado = geral->modocontigencianfce;
    if (fbalcora) fbalcora->mostracontigencia(ligado);
    textocabecalho1 =
        ligado ? QStringLiteral("    NFC-e em contigência") : QStringLiteral("     NFC-e online");
    timer1Timer();
}

// ---- key press ----

bool Tfbalcora1::FormKeyPress(int tecla)
{
    // Nothing reaches the code field while the till is paused.
    return pausatudo && tecla != Qt::Key_Escape;
}

// ---- key up ----

bool Tfbalcora1::FormKeyUp(int tecla)
{
    if (pausatudo && tecla != Qt::Key_Escape) return true;
    if (tecla == Qt::Key_Insert && !fechando) repeteitem();
    if (paratudo) {
        if (tecla == Qt::Key_F8)
            liberatravamento();
        else
            mostratravamento();
        return true;
    }
    switch (tecla) {
    case Qt::Key_F2:
        if (abrevendedortecla)
            consultavendedores();
        else
            consultaprodutos();
        return true;
    case Qt::Key_F1:
        consultaitens();
        return true;
    case Qt::Key_F4:
        abreorcamento();
        return true;
    case Qt::Key_F3:
        if (!recusatrocadecomprador()) abrircpf();
        return true;
    case Qt::Key_F5:
        if (!fechando && !pegaqtde) fechaf5();
        return true;
    default:
        break;
    }
    // The payment field has the keys while payments are entered
    if (acompanha == QLatin1String("PAGAR")) return false;
    switch (tecla) {
    case Qt::Key_F6:
        pegaquantidade();
        return true;
    case Qt::Key_F7:
        if (!validasenha(QStringLiteral("cancelar item (F7)"))) {
            erro(operacaonaovalidada());
            return true;
        }
        cancelaitem();
        return true;
    case Qt::Key_F9:
        abregavetatecla();
        return true;
    case Qt::Key_F10:
        consultaprecotecla();
        return true;
    case Qt::Key_F11:
        cancelavenda(QStringLiteral("SIM"));
        return true;
    case Qt::Key_F12:
        listamenu->setGeometry(cupom->geometry());
        listamenu->show();
        listamenu->raise();
        return true;
    case Qt::Key_Escape:
        saitela();
        return true;
    default:
        return false;
    }
}

// Insert: the last item of the sale once more, with the quantity now in place.
void Tfbalcora1::repeteitem()
{
    QString codigo;
    try {
        sqldiversos.open("select first 1 codigoproduto,quantidade,precovenda from pdv where "
                         "numero=" +
                         QString::number(tnumero) + " order by nitem desc");
        if (sqldiversos.isEmpty()) return;
        codigo = sqldiversos.fieldByName("codigoproduto").asString().trimmed();
    } catch (const std::exception &e) {
        gravalog("Insert - Duplica ítem: " + textoerro(e));
        return;
    }
    if (codigo.isEmpty()) return;
    tcodigo->setText(codigo);
    TCODIGOExit();
}

// F9: the drawer, through the drawer routine and the receipt printer.
void Tfbalcora1::abregavetatecla()
{
    // A refused supervisor ends the key without a word: the operator only wanted the drawer.
    // Without the supervisor nobody authorised it but the operator at the till: an earlier
    // password's name in the audit line would blame whoever typed it last.
    const bool supervisor = ligadoparam2("PARAM176");
    if (supervisor && !validasenha(QStringLiteral("abrir gaveta"))) return;
    const QString autorizou = supervisor ? geral->autorizadopor : geral->usua;
    mensagemgaveta(1);
    abregaveta();
    abregavetanaofiscal(TelaGaveta{nrcupom, totalapagar, totalpago, totaltroco});
    mensagemgaveta(2);
    // The action stands without it: a trail line refused is in the error log.
    (void)auditagaveta(autorizou);
}

// F10: price-check mode on or off; in it a code shows its price and registers nothing.
void Tfbalcora1::consultaprecotecla()
{
    auto tamanhonormal = [this] {
        if (tamfontepadraomensagem <= 0) return;
        QFont f = mensagem->font();
        f.setPixelSize(tamfontepadraomensagem);
        mensagem->setFont(f);
    };
    if (!consultapreco) {
        tamanhonormal();
        for (QLabel *l : {mensagem1, mensagem3, MENSAGEM2, mensagem})
            l->clear();
        mensagemteclado(QStringLiteral("Consulta de preço"), QStringLiteral("Passe o produto"));
        consultapreco = true;
        const QColor amarelo(0xFF, 0xFF, 0x00);
        pinta(pgeral, amarelo);
        topo->setCores(amarelo, topo->corFinal());
        return;
    }
    consultapreco = false;
    mudancadecor();
    for (QLabel *l : {mensagem1, mensagem3, MENSAGEM2})
        l->clear();
    mensagem->setText(QStringLiteral("Continue..."));
    tamanhonormal();
    mensagemteclado(mensagem->text(), {});
    fechando = pegaqtde = false;
    tcodigo->clear();
    tcodigo->setFocus();
}

// Esc: the key menu goes away first; otherwise the operator leaves the sale screen, a loaded
// pre-sale being given back before.
void Tfbalcora1::saitela()
{
    if (listamenu->isVisible()) {
        listamenu->hide();
        return;
    }
    if (numerodoorcamentocarregado > 0) {
        aviso("O orçamento " + QString::number(numerodoorcamentocarregado) +
              " está aberto nesse PDV, informe a senha para cancelar a venda e liberar o "
              "orçamento.");
        cancelavenda(QStringLiteral("SIM"));
    }
    acompanha = QStringLiteral("FECHARDUVEL");
    fechatela();
}

// ---- the code field's own keys ----

void Tfbalcora1::teclaasterisco()
{
    if (!tcodigo->text().trimmed().isEmpty()) return;
    mensagem->clear();
    mensagemteclado({}, {});
    tcodigo->clear();
    pegaquantidade();
}

void Tfbalcora1::tcodigoKeyUp(int tecla)
{
    if (paratudo) return;
    const auto &p2 = geral->clientparam2;
    if (tecla == Qt::Key_D) {
        if (p2.active() && !p2.isEmpty() && parametroligado(p2, QStringLiteral("PARAM75")) &&
            parametroligado(p2, QStringLiteral("PARAM75_1"))) {
            if (!abrevendedortecla) {
                mensagem->setText(QStringLiteral("Desconto"));
                MENSAGEM2->clear();
                mensagemteclado(mensagem->text(), {});
                pegadesconto(QStringLiteral("DESCONTO"), Money(), Money());
            }
            tcodigo->clear();
        }
        return;
    }
    const auto &p1 = geral->clientparam;
    if (tecla == Qt::Key_A) {
        if (p1.active() && !p1.isEmpty() && parametroligado(p1, QStringLiteral("PARAM5"))) {
            tcodigo->clear();
            mensagem->setText(QStringLiteral("Acréscimo"));
            MENSAGEM2->clear();
            mensagemteclado(mensagem->text(), {});
            pegadesconto(QStringLiteral("ACRESCIMO"), Money(), Money());
        }
        return;
    }
    if (tecla == Qt::Key_F5) {
        if (!fechando) fechaf5();
        return;
    }
    if (tecla == Qt::Key_Backspace) {
        MENSAGEM2->clear();
        tcodigo->clear();
    }
}

// ---- the error lock ----

// A sale paid on the POS terminal is only left behind after the operator says so: the money
// must then be given back on the terminal itself. False when the operator keeps the sale.
bool Tfbalcora1::confirmamaquininha()
{
    if (!geral->tefconcluido || geral->nomedotef != QLatin1String("POS CONTROLE")) return true;
    if (!confirma(QStringLiteral("Você efetuou uma transação na maquininha e quer finalizar essa "
                                 "venda, tem certeza disso? "),
                  310))
        return false;
    const QString estorno = QStringLiteral("Ok! Faça o estorno da venda diretamente na maquininha");
    mensagemteclado(estorno, {});
    ::mensagem(QStringLiteral("POS CONTROLE"), estorno, QStringLiteral("AVISO"), 310);
    return true;
}

void Tfbalcora1::mostratravamento()
{
    if (!confirmamaquininha()) return;
    tcodigo->clear();
    tcodigo->setFocus();
    // The way out stays on the screen, under the reason.
    MENSAGEM2->setText(QStringLiteral("Tecle <F8> p/continuar"));
    MENSAGEM2->show();
    mensagemteclado(mensagem->text(), MENSAGEM2->text());
    mensagem1->clear();
    mensagem3->clear();
    const QColor vermelho(0xFF, 0x00, 0x00);
    pinta(pgeral, vermelho);
    pinta(painelesquerdo, vermelho);
    topo->setCores(vermelho, topo->corFinal());
    QApplication::beep();
}

void Tfbalcora1::liberatravamento()
{
    if (!confirmamaquininha()) return;
    paratudo = false;
    mudancadecor();
    mensagem1->clear();
    mensagem3->clear();
    MENSAGEM2->clear();
    mensagem->setText(QStringLiteral("Continue..."));
    mensagemteclado(mensagem->text(), {});
    fechando = pegaqtde = false;
    tcodigo->clear();
    tcodigo->setFocus();
}
