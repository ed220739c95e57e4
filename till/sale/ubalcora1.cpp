#include "ubalcora1.h"

#include "dialogos.h"
#include "dispositivos.h"
#include "formularioinicial.h"
#include "gravacao.h"
#include "layout.h"
#include "mensagens.h"
#include "sqltext.h"
#include "ugeral.h"

#include <QBoxLayout>
#include <QLabel>

Tfbalcora1 *fbalcora1 = nullptr;

Tfbalcora1::Tfbalcora1(QWidget *parent)
    : QDialog(parent)
{
    fbalcora1 = this;
    setObjectName(QStringLiteral("fbalcora1"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    resize(957, 710);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 0);
    titulo = barratitulo(this, QStringLiteral("Frente de Caixa"));
    raiz->addWidget(titulo);
    mensagem = new QLabel(QStringLiteral("CAIXA LIVRE"), this);
    mensagem->setAlignment(Qt::AlignCenter);
    mensagem->setFont(fontetela("Segoe UI", 48, true));
    raiz->addWidget(mensagem, 1);
    rodape = dicateclas(this, QStringLiteral("Esc sai do módulo PDV"));
    raiz->addWidget(rodape);
    abertura();
}

Tfbalcora1::~Tfbalcora1()
{
    if (fbalcora1 == this) fbalcora1 = nullptr;
}

void Tfbalcora1::abertura()
{
    if (!geral) return;
    geral->tefconcluido = false;
    geral->nomedotef.clear();
    for (const char *tipo : {"POS CONTROLE", "DESTAXA"})
        gravabanco("delete from tef where coalesce(tipodotef," + quoted({}) +
                   ")=" + quoted(QLatin1String(tipo)));
    gravabanco("delete from tef where coalesce(tipodotef," + quoted({}) +
               ")=" + quoted(QStringLiteral("TEFDISCADO")) + " and coalesce(cancela," + quoted({}) +
               ")=" + quoted({}));
    gravabanco(QStringLiteral("delete from formaspdv"));
    fechando = false;
    permiteabrirgaveta = QStringLiteral("NAO");
}

void Tfbalcora1::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    centralizaform(*this);
}

void Tfbalcora1::reject()
{
    mensagemteclado(QStringLiteral("Confirma a Saída do módulo PDV"),
                    QStringLiteral("1-SIM 2-NÃO"));
    if (!confirma(QStringLiteral("Confirma a Saída do módulo PDV ?"), 310)) {
        mensagemteclado(mensagem->text(), QString());
        return;
    }
    mensagemteclado(QStringLiteral("F5 - Iniciar venda"), QString());
    if (fbalcora) fbalcora->fechartudopdv = 1;
    QDialog::reject();
}
