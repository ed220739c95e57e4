#include "mensagens.h"

#include <QApplication>
#include <QMessageBox>

namespace {

// Until the till's own message forms take over, plain boxes of the widget toolkit stand in;
// without a widget application there is nobody to ask and the answer is no.
class MensageiroSimples : public Mensageiro
{
public:
    bool mostra(const Mensagem &m) override
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance())) return false;
        const QString tipo = m.tipo.trimmed().toUpper();
        if (tipo == "CONFIRMA" || tipo == "APAGA")
            return QMessageBox::question(nullptr, m.titulo, m.texto) == QMessageBox::Yes;
        QMessageBox::information(nullptr, m.titulo, m.texto);
        return true;
    }
    void aguarde(const QString &, const QString &) override {}
};

MensageiroSimples padrao;
Mensageiro *atual = &padrao;

} // namespace

Mensageiro *definemensageiro(Mensageiro *m)
{
    Mensageiro *antigo = atual;
    atual = m ? m : &padrao;
    return antigo;
}

Mensageiro &mensageiro() { return *atual; }

bool mensagem(const QString &titulo, const QString &texto, const QString &tipo, int altura)
{
    try {
        const bool resposta = atual->mostra({tipo, titulo, texto, altura});
        return tipo.trimmed().toUpper() == "AVISO" ? false : resposta;
    } catch (...) {
        return false;
    }
}

void aviso(const QString &texto) { mensagem("aviso", texto, "", 310); }
void erro(const QString &texto) { mensagem("Erro", texto, "ERRO", 310); }
bool confirma(const QString &pergunta, int altura) { return mensagem("confirma", pergunta, "confirma", altura); }
bool confirmaapaga(const QString &pergunta) { return mensagem("apaga", pergunta, "apaga", 310); }
bool confirmaerro(const QString &texto) { return mensagem("erro", texto, "confirma", 310); }
