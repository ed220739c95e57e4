// The sale's small printouts besides its receipts: the service ticket and the production
// receipt it heads, the credit voucher of a change paid in voucher methods (from the recorded
// sale, once it is recorded, and again from the record at Ctrl P), the user-defined
// report of the last sale and the 36-column coupon without fiscal value. Each goes to the
// NFC-e printer of the settings, and none stops the sale when the printer fails: the operator
// is told, the customer's sale goes on.
#include "ubalcora1.h"

#include "core/dialogos.h"
#include "core/dispositivos.h"
#include "core/erros.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/parametros.h"
#include "core/ugeral.h"
#include "documentosvenda.h"
#include "gravacaovenda.h"
#include "recibos.h"
#include "tillfunctions/uexpcampos.h"

namespace {

// The text on the NFC-e printer of the settings; what went wrong raises, for the caller's
// own message.
void imprime(const QStringList &linhas)
{
    QString falha;
    if (imprimetexto(true, linhas.join(u'\n'), param2(QStringLiteral("impressoranfce")).trimmed(),
                     &falha) != 1)
        throw ErroDispositivo(falha);
}

} // namespace

void Tfbalcora1::gerasenhaatendimento()
{
    linhasenhaatendimento.clear();
    const int senha = proximasenhaatendimento();
    if (!geral || !ligadoparam2(QStringLiteral("param77"))) return;
    senhaatendimento = senha;
    linhasenhaatendimento = "S E N H A: " + QString::number(senha);
    geral->senhaatendimento = senha;
}

void Tfbalcora1::imprimecontravale(int venda, bool segundavia)
{
    try {
        const ContravaleRegistrado vale = contravaleregistrado(venda);
        // a cancelled sale's voucher is worth nothing: no copy of it goes out
        if (vale.valor <= Money() || vale.cancelada) return;
        const QStringList linhas = linhascontravale(vale.valor, venda, vale.data, segundavia);
        // the screen's own sale's voucher, which its receipt printed again carries
        if (!segundavia) {
            totalemissaocontravale = vale.valor;
            memocontravale = linhas;
        }
        imprime(linhas);
    } catch (const std::exception &e) {
        erro("Erro ao imprimir contravale: " + textoerro(e));
    }
}

void Tfbalcora1::imprimecomprovanteproducao()
{
    // A random ticket of 0 calls nobody: no receipt either.
    if (senhaatendimento == 0) gerasenhaatendimento();
    if (senhaatendimento == 0) return;
    memoproducao << linhasproducao(senhaatendimento, memoitens);
    memoitens.clear();
    try {
        imprime(memoproducao);
    } catch (const std::exception &e) {
        erro("Erro ao imprimir comprovante de produção: " + textoerro(e));
    }
}

void Tfbalcora1::imprimepersonalizado()
{
    if (numultvenda <= 0) return;
    // The sale's report goes unattended and unseen: the form shrinks to a point without a
    // border, generates and prints the report and goes, the sale screen never covered.
    try {
        MouseShowCursor(1);
        Tfexpcampos relatorio;
        relatorio.valorparam1 = QString::number(numultvenda);
        relatorio.veiodoorcamento = true;
        relatorio.escondeform = true;
        relatorio.nrelatoriopersonalizado =
            geral ? parametro(geral->clientparam3, QStringLiteral("nrelfrentecaixa")).toInt() : 0;
        mostramodal(relatorio);
    } catch (const std::exception &e) {
        erro("Erro ao tentar exibir o formulário de orçamento personalizado: " + textoerro(e));
    }
}

void Tfbalcora1::imprimecupomnaofiscal(int numero)
{
    const CupomNaoFiscal c = cupomnaofiscal(numero);
    tsubtotal = c.tsubtotal;
    tacrescimo = c.tacrescimo;
    tdesconto = c.tdesconto;
    totalapagar = c.totalapagar;
    totalpago = c.totalpago;
    totaltroco = c.totaltroco;
    tvendedor = c.tvendedor;
    memoitens = c.linhas;
    try {
        imprime(memoitens);
    } catch (const std::exception &e) {
        erro("5) Erro ao imprimir cupom: " + textoerro(e));
    }
}
