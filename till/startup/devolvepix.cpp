// The PIX of a sale that never finished: the customer's money arrived for a sale the till
// does not have, so it goes back before anything else is sold.
#include "configuracao.h"
#include "erros.h"
#include "flags.h"
#include "gravacao.h"
#include "layout.h"
#include "mensagens.h"
#include "modal.h"
#include "sqltext.h"
#include "u_valida.h"
#include "ubalcora.h"
#include "ugeral.h"
#include "upix.h"
#include "widgets/evfocuscolor.h"

#include <QApplication>

namespace {

const QString pixrecebido = QStringLiteral("PIX RECEBIDO");

void preenchepix(Tfpix &f, const Dataset &linha, const Dataset &forma, int numero)
{
    const Dataset &loja = geral->clientlojas;
    const auto daloja = [&loja](const char *campo) {
        return loja.active() && !loja.isEmpty() ? loja.fieldByName(QLatin1String(campo)).asString()
                                                : QString();
    };
    const QString psp = forma.fieldByName("psppix").asString();
    f.tarquivolog = QStringLiteral("c:\\duvela\\logpix.txt");
    f.tidpix = linha.fieldByName("idpix").asString();
    f.tvalor = linha.fieldByName("valorpago").asMoney();
    f.tcodtipo = forma.fieldByName("codigo").asInteger();
    f.tnometipo = forma.fieldByName("tipo").asString();
    f.tnumerovorc = numero;
    f.tnomerecebedor = daloja("nome");
    f.tceprecebedor = daloja("cep");
    f.tcidaderecebedor = daloja("cidade");
    f.tufrecebedor = daloja("uf");
    f.tnomepsp = psp.toUpper();
    f.tchavepix = forma.fieldByName("chavepix").asString();
    f.tclientid = forma.fieldByName("clientid").asString();
    f.tsecretkey = forma.fieldByName("secretkey").asString();
    f.taccesskey = forma.fieldByName("accesskey").asString();
    f.textochaveprivada = forma.fieldByName("chaveprivada").asString();
    f.textoarquivocertificado = forma.fieldByName("arquivocertificado").asString();
    f.tnomecliente.clear();
    f.tcpfcnpj.clear();
    f.ativaestorno = true;
    f.safe2pay = psp.trimmed().toUpper() == QLatin1String("SAFE2PAY");
}

} // namespace

bool Tfbalcora::verificapix()
{
    if (!geral) return true;
    // 1
    QString fechou;
    QString numero;
    try {
        leflag(QStringLiteral("fechoupdv"), fechou);
        if (fechou.trimmed() == QLatin1String("NAO"))
            leflag(QStringLiteral("numeropdvaberto"), numero);
    } catch (const std::exception &) {
        return true;
    }
    // 2
    const int aberta = numero.trimmed().toInt();
    if (aberta == 0) return true;
    return devolvepix(aberta);
}

bool Tfbalcora::devolvepix(int numero)
{
    if (!geral) return true;
    Dataset linhas(&geral->conexao);
    try {
        // 1
        linhas.open("select formaspdv.forma as codtipo,formaspdv.idpix,formaspdv.statuspix,"
                    "coalesce(formaspdv.valor,0) as valorpago from formaspdv left join formas on "
                    "formas.codigo=formaspdv.forma where formaspdv.statuspix=" +
                    quoted(pixrecebido) + " and formas.formanfe=upper(" +
                    quoted(QStringLiteral("17-PAGTO (PIX)")) + ")");
        // 2
        if (linhas.isEmpty() || linhas.fieldByName("statuspix").asString() != pixrecebido)
            return true;
        aviso(QStringLiteral(
            "Existe uma transação de pix a ser extornada que precisa da liberação do gerente"));
        if (!validagerente()) {
            erro(QStringLiteral(
                "Somente usuário executivo ou gerente pode cancelar uma transação pix"));
            return false;
        }
        if (!confirma(QStringLiteral("Validação efetuada! Deseja extornar a transação pix? "),
                      310)) {
            gravabanco("delete from formaspdv where statuspix=" + quoted(pixrecebido));
            return true;
        }
    } catch (const std::exception &e) {
        erro("Erro ao verificar PIX: " + textoerro(e));
        return true;
    }
    // 3
    bool devolvidas = true;
    try {
        for (linhas.first(); !linhas.eof(); linhas.next()) {
            if (linhas.fieldByName("statuspix").asString() != pixrecebido) continue;
            mensagem(QStringLiteral("PIX"),
                     "Transação PIX será estornada devido a reinicialização do sistema,\r valor do "
                     "pix: " +
                         linhas.fieldByName("valorpago").asMoney().toString(),
                     QStringLiteral("AVISO"), 310);
            if (!fpix) fpix = new Tfpix(this);
            TEVFOCUS->setCor(QApplication::palette().color(QPalette::ToolTipBase));
            mostracursor(true);
            Dataset &forma = geral->clientformas;
            forma.close();
            forma.open("select codigo,tipo,psppix,chavepix,clientid,secretkey,accesskey,"
                       "chaveprivada,arquivocertificado from formas where codigo=" +
                       QString::number(linhas.fieldByName("codtipo").asInteger()));
            preenchepix(*fpix, linhas, forma, numero);
            geral->pixconcluido = false;
            mostramodal(*fpix);
            // A line given back leaves the open sale, so that it is never given back twice.
            if (geral->pixconcluido)
                gravabanco("delete from formaspdv where statuspix=" + quoted(pixrecebido) +
                           " and idpix=" + quoted(linhas.fieldByName("idpix").asString()));
            else
                devolvidas = false;
        }
    } catch (const std::exception &e) {
        mensagem(QStringLiteral("Erro"),
                 "Erro ao devolver PIX: " + nomeclasse(e) + " Erro: " + textoerro(e),
                 QStringLiteral("ERRO"), 310);
        return false;
    }
    // The payment lines are the only record that the money came in: selling over them would
    // delete them, and the customer would pay twice.
    if (!devolvidas)
        erro(QStringLiteral("O PIX recebido não foi estornado! Tecle F5 para tentar de novo."));
    return devolvidas;
}
