#include "ubalcora1.h"

#include "dispositivos.h"
#include "formularioinicial.h"
#include "leitorcodigos.h"
#include "mensagens.h"
#include "ubalcora.h"

#include <QLabel>
#include <QLineEdit>

void Tfbalcora1::reject()
{
    mensagemteclado(QStringLiteral("Confirma a Saída do módulo PDV"),
                    QStringLiteral("1-SIM 2-NÃO"));
    if (!confirma(QStringLiteral("Confirma a Saída do módulo PDV ?"), 310)) {
        mensagemteclado(mensagem->text(), QString());
        tcodigo->setFocus();
        return;
    }
    acompanha = QStringLiteral("FECHARDUVEL");
    leitorserial->desativar();
    mensagemteclado(QStringLiteral("F5 - Iniciar venda"), QString());
    if (fbalcora) fbalcora->fechartudopdv = 1;
    QDialog::reject();
}

void Tfbalcora1::fechatela()
{
    if (acompanha == QLatin1String("FECHARTUDO"))
        done(QDialog::Accepted);
    else
        reject();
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
