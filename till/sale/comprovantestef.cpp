// The TEF receipts: captured into each tef row when the transaction is approved, and printed
// on the receipt printer once the sale is paid (through the printer library when the settings
// name one of its models), with the paper cut between the establishment's and the customer's
// copies.
#include "ubalcora1.h"

#include "core/dispositivos.h"
#include "core/erros.h"
#include "core/esperapar.h"
#include "core/flags.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/parametros.h"
#include "core/paths.h"
#include "core/rotinas.h"
#include "core/ugeral.h"
#include "gaveta.h"
#include "payments/tefdiscado.h"
#include "payments/uuntefd.h"
#include "platform/printer/bibliotecaimpressora.h"
#include "ubalcora.h"

#include <QLabel>

namespace {

const QString corte = QStringLiteral("CORTEDEPAPEL");

// A part on the receipt printer the printer library drives, as the non-fiscal receipt goes;
// answers the printing routines' code for printed (1) or not printed (2).
int imprimenabiblioteca(const QString &texto)
{
    if (!abreimpressoranaofiscal()) {
        erro(QStringLiteral("Erro de conexão com impressora não fiscal"));
        return 2;
    }
    try {
        return FormataTX(texto + QStringLiteral("\r\n"), 2, 0, 0, 0, 0) == 1 ? 1 : 2;
    } catch (const std::exception &e) {
        aviso("Erro na impressão do cupom tef " + textoerro(e));
        return 2;
    }
}

// One print of a part of the receipt: 1 printed, 2 not. A target naming a printer model is that
// printer, never a file of its name.
int imprimeparte(const QStringList &linhas, const QString &destino)
{
    const QString texto = linhas.join(QStringLiteral("\r\n"));
    if (modeloimpressoranaofiscal(destino)) return imprimenabiblioteca(texto);
    if (!destino.isEmpty()) return imprimecupomtef(texto, destino);
    return imprimetexto(false, texto,
                        parametro(geral->clientparam2, QStringLiteral("impressoranfce")).trimmed());
}

void cortapapeldestino(const QString &destino)
{
    if (modeloimpressoranaofiscal(destino)) {
        guilhotina();
        return;
    }
    try {
        if (!cortapapel(QStringLiteral("DARUMA"), destino))
            cortapapel(QStringLiteral("BEMATECH"), destino);
    } catch (const std::exception &) {
        guilhotina();
    }
}

} // namespace

QString Tfbalcora1::capturacupomdiscado()
{
    memoimpressao.clear();
    if (!existe(QStringLiteral("C:\\duvela\\tef.imp"))) return {};
    for (const QString &linha : lelinhastef(QStringLiteral("C:\\duvela\\tef.imp"))) {
        if (linha.trimmed() == corte) memoimpressao << QString() << QString();
        memoimpressao << linha;
    }
    memoimpressao << QString() << QString();
    return memoimpressao.join(QStringLiteral("\r\n"));
}

QString Tfbalcora1::capturacupom(const QString &controle)
{
    memoimpressao.clear();
    if (controle.trimmed().isEmpty()) return {};
    const QString arquivo = comprovantedpos(controle.trimmed());
    if (arquivo.isEmpty()) return {};
    memoimpressao << QStringLiteral(" ") << QStringLiteral(" ") << QStringLiteral(" ")
                  << QStringLiteral(" ");
    memoimpressao << lelinhastef(arquivo);
    return memoimpressao.join(QStringLiteral("\r\n"));
}

int Tfbalcora1::imprimetef()
{
    // The open-sale flag stays "NAO" until the emission form marks the sale finished; the
    // receipts printing says nothing about the sale being recorded.
    // The card was asked for under the marker (cartao.cpp): this one is there already, and a
    // marker missing now is in the log.
    if (QString falha; !crianftefd(&falha))
        gravalog("Arquivo de controle do TEF dedicado não gravado: " + falha);
    // The sale's first item wrote it already, with its row: this only writes it again.
    (void)gravaflagfechamento(QStringLiteral("NAO"));
    if (Tfbalcora *inicio = formularioinicial()) inicio->hide();
    raise();
    activateWindow();
    QString resposta;
    pergunta({}, {}, 3, resposta, 1);
    mensagem->setText(QStringLiteral("Transação Aprovada"));
    mensagemteclado(mensagem->text(), {});
    MENSAGEM2->setText(QStringLiteral("Imprimindo Cupom TEF"));
    repaint();
    setFocus();
    bloqueiaentrada(QStringLiteral("1"));
    int resultado = 0;
    Dataset tef(&geral->conexao);
    // Only the sale's card payments: no request left without its answer, no charge kept for the
    // next start.
    tef.open("select * from tef where " + tefdavenda());
    const int linhas = tef.recordCount();
    for (tef.first(); !tef.eof(); tef.next()) {
        int copias = 1;
        if (const int n = parametro(geral->clientparam2, QStringLiteral("nviastef")).toInt(); n > 0)
            copias = n;
        memoimpressao.clear();
        memoimpressao1.clear();
        try {
            const QStringList texto =
                tef.fieldByName(QStringLiteral("texto")).asString().split(QStringLiteral("\r\n"));
            bool segunda = false;
            for (const QString &l : texto) {
                if (!segunda && l.trimmed() == corte) {
                    memoimpressao << QStringLiteral(" ");
                    segunda = true;
                } else if (!segunda) {
                    memoimpressao << l;
                } else if (!l.trimmed().isEmpty()) {
                    memoimpressao1 << l;
                }
            }
            if (segunda)
                memoimpressao1 << QStringLiteral(" ") << QStringLiteral(" ") << QStringLiteral(" ");
        } catch (const std::exception &e) {
            erro("Erro ao carregar impressão: " + QString::fromUtf8(e.what()));
        }
        if (memoimpressao1.isEmpty()) memoimpressao << QStringLiteral(" ") << QStringLiteral(" ");
        MENSAGEM2->setText(QStringLiteral("Imprimindo cupom TEF"));
        const Money valor = tef.fieldByName(QStringLiteral("valor")).asMoney();
        if (!valor.isZero()) mensagem3->setText(valor.format(2, true));
        repaint();
        QString destino =
            parametro(geral->clientparam, QStringLiteral("caminhoredeorcamento")).trimmed();
        if (destino.isEmpty())
            destino = parametro(geral->clientparam, QStringLiteral("PORTAorcamento")).trimmed();
        for (int c = 0; c < copias; ++c) {
            resultado = imprimeparte(memoimpressao, destino);
            cortapapeldestino(destino);
            if (!memoimpressao1.isEmpty()) {
                resultado = imprimeparte(memoimpressao1, destino);
                cortapapeldestino(destino);
            }
        }
        while (resultado == 2 && !memoimpressao.isEmpty()) {
            bloqueiaentrada(QStringLiteral("0"));
            mensagem->setText(QStringLiteral("Impressão Falhou"));
            mensagemteclado(mensagem->text(), {});
            repaint();
            mensagemteclado(mensagem->text() + "  Deseja tentar novamente?", {});
            pergunta({}, QStringLiteral("Impressora não responde. Tentar novamente ?"), 1,
                     resposta);
            if (resposta != QLatin1String("SIM")) {
                resultado = 0;
                jaimprimiu = 1;
                break;
            }
            bloqueiaentrada(QStringLiteral("1"));
            mensagem->setText(QStringLiteral("Transação Aprovada"));
            mensagemteclado(mensagem->text(), {});
            MENSAGEM2->setText(QStringLiteral("Imprimindo Gerencial"));
            repaint();
            pausanatela(1000, {}, this);
            for (int c = 0; c < copias; ++c) {
                resultado = imprimeparte(memoimpressao, destino);
                cortapapeldestino(destino);
            }
        }
        if (resultado == 0) break;
        if (linhas >= 2 && tef.recNo() < linhas) {
            tef.next();
            MENSAGEM2->setText(QStringLiteral("Imprimindo cupom TEF"));
            mensagem3->setText(tef.fieldByName(QStringLiteral("valor")).asMoney().format(2, true));
            tef.prior();
            repaint();
            pausanatela(2000, {}, this);
        }
    }
    if (resultado == 1) {
        mensagem3->clear();
        mensagem->setText(QStringLiteral("Transação Aprovada"));
        mensagemteclado(mensagem->text(), {});
        MENSAGEM2->setText(QStringLiteral("Impressão OK"));
        if (passoutef(QStringLiteral("TEFDISCADO"))) repaint();
        return 0;
    }
    if (passoutef(QStringLiteral("TEFDISCADO"))) cancelatransacoesdiscado();
    return 1;
}
