#include "ubalcora1.h"

#include "dispositivos.h"
#include "formularioinicial.h"
#include "gradecupom.h"
#include "parametros.h"
#include "mensagens.h"
#include "rotinas.h"
#include "ubalcora.h"
#include "ugeral.h"
#include "widgets/evgradient.h"
#include "widgets/evnumedit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

// ---- keys ----

void Tfbalcora1::keyPressEvent(QKeyEvent *e)
{
    // Esc acts as it comes up (FormKeyUp): its going down must not close the dialog.
    if (e->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(e);
}

void Tfbalcora1::keyReleaseEvent(QKeyEvent *e)
{
    if (pausatudo && e->key() != Qt::Key_Escape) return;
    FormKeyUp(e->key());
}

void Tfbalcora1::teclaasterisco()
{
    if (!tcodigo->text().trimmed().isEmpty()) return;
    mensagem->clear();
    mensagemteclado({}, {});
    tcodigo->clear();
    pegaquantidade();
}

bool Tfbalcora1::eventFilter(QObject *objeto, QEvent *evento)
{
    const auto tipo = evento->type();
    if (tipo == QEvent::KeyPress || tipo == QEvent::KeyRelease) {
        auto *k = static_cast<QKeyEvent *>(evento);
        // A paused till takes no key but Esc (and Ctrl+S, which ends the pause).
        if (pausatudo && k->key() != Qt::Key_Escape &&
            !(k->key() == Qt::Key_S && (k->modifiers() & Qt::ControlModifier)))
            return true;
        const bool enter =
            k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Tab;
        if (objeto == tcodigo) {
            if (tipo == QEvent::KeyPress) {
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
            if (!FormKeyUp(k->key())) tcodigoKeyUp(k->key());
            return true;
        }
        if (objeto == tcodigopagamento) {
            if (tipo == QEvent::KeyPress) return tcodigopagamentoKeyDown(k);
            FormKeyUp(k->key());
            return true;
        }
        if (objeto == tprecovenda) {
            if (k->key() == Qt::Key_Escape) return true;
            if (tipo == QEvent::KeyPress) {
                if (enter) {
                    tprecovendaExit();
                    return true;
                }
                return false;
            }
            FormKeyUp(k->key());
            return true;
        }
        if (objeto == pula && tipo == QEvent::KeyRelease) {
            FormKeyUp(k->key());
            return true;
        }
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

bool Tfbalcora1::FormKeyUp(int tecla)
{
    // The error lock: every key shows it again, F8 releases it.
    if (paratudo) {
        if (tecla == Qt::Key_F8)
            liberatravamento();
        else
            mostratravamento();
        return true;
    }
    if (acompanha == QLatin1String("PAGAR")) return false;
    switch (tecla) {
    case Qt::Key_F12:
        listamenu->setGeometry(cupom->geometry());
        listamenu->show();
        listamenu->raise();
        return true;
    case Qt::Key_F6:
        pegaquantidade();
        return true;
    case Qt::Key_F11:
        cancelavenda(QStringLiteral("SIM"));
        return true;
    case Qt::Key_Escape:
        if (listamenu->isVisible())
            listamenu->hide();
        else
            fechatela();
        return true;
    default:
        return false;
    }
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

void Tfbalcora1::mostratravamento()
{
    tcodigo->clear();
    tcodigo->setFocus();
    mensagem1->clear();
    mensagem3->clear();
    // The way out stays on the screen, under the reason.
    MENSAGEM2->setText(QStringLiteral("Tecle <F8> p/continuar"));
    MENSAGEM2->show();
    mensagemteclado(mensagem->text(), MENSAGEM2->text());
    const QColor vermelho(0xFF, 0x00, 0x00);
    for (QWidget *w : {static_cast<QWidget *>(pgeral), static_cast<QWidget *>(painelesquerdo)}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, vermelho);
        w->setPalette(p);
    }
    topo->setCores(vermelho, topo->corFinal());
    QApplication::beep();
}

void Tfbalcora1::liberatravamento()
{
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
