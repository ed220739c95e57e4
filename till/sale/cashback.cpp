// The cashback platform at the till: the buyer registered there, and a coupon or cashback
// balance taken into the sale through the platform's window.
#include "ubalcora1.h"

#include "core/cadastro.h"
#include "core/documentos.h"
#include "core/erros.h"
#include "core/gravacao.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/parametros.h"
#include "core/rotinas.h"
#include "core/ugeral.h"
#include "payments/entregaszulpa.h"
#include "payments/ucashback.h"
#include "saledialogs/plataformas.h"

#include <QTabWidget>

namespace {

int idzulpa(const QString &codigocliente)
{
    Dataset d(&geral->conexao);
    d.open("select idzulpa from clientes where codigo=" +
           QString::number(codigocliente.trimmed().toInt()));
    return d.isEmpty() ? 0 : d.fieldByName(QStringLiteral("idzulpa")).asInteger();
}

const QColor amarelo(0xFF, 0xFF, 0x80);
const QColor azul(0x11, 0x11, 0xFF);

} // namespace

void Tfbalcora1::cadastraclientezulpa()
{
    if (codigoplataformazulpa(geral->codigogeraldaloja) == 0) return;
    limpabufferconsole();
    try {
        Tfcashback f(this);
        estadocampos(QStringLiteral("L"), f);
        Dataset c(&geral->conexao);
        c.open("select nome,dddfonemovel,fonemovel,cpf,cnpj,dddfoneresidencial,foneresidencial "
               "from clientes where codigo=" +
               QString::number(codigocliente.trimmed().toInt()));
        if (!c.isEmpty()) {
            const auto texto = [&c](const char *campo) {
                return c.fieldByName(QLatin1String(campo)).asString();
            };
            const QString residencial = mascaratelefone(sonumeros(texto("dddfoneresidencial")) +
                                                        sonumeros(texto("foneresidencial")));
            if (prefixotelefone(residencial)) f.ntelefone = residencial;
            const QString movel = mascaratelefone(sonumeros(texto("dddfonemovel")) +
                                                  sonumeros(texto("fonemovel")));
            if (prefixotelefone(movel)) f.ntelefone = movel;
            f.nomeclientevenda = texto("nome");
            f.tcpfcnpj = texto("cpf");
            if (texto("cnpj").size() == 18) f.tcpfcnpj = texto("cnpj");
        }
        f.veiodavenda = true;
        f.queromecadastrar = true;
        f.gravaclientemorzan = true;
        f.codclientemorzan = codigocliente;
        f.toperacao = QStringLiteral("cashback");
        mostramodal(f);
        corfoco(azul);
        tidzulpa = idzulpa(codigocliente);
    } catch (const std::exception &e) {
        erro(nomeclasse(e) + " Erro ao chamar cashback: " + textoerro(e));
    }
}

Tfbalcora1::Tomadazulpa Tfbalcora1::aplicacupomdesconto(const QString &tipo, Money vrlinha)
{
    if (totalapagar.isZero()) {
        erro(QStringLiteral("Não posso aplicar cupom de desconto com venda sem valor"));
        return {};
    }
    const int cliente = codigocliente.trimmed().toInt();
    if (cliente == 0) {
        erro(QStringLiteral("Para usar um cupom de desconto, é preciso carregar o cadastro do "
                            "cliente"));
        return {};
    }
    if (tidzulpa == 0) tidzulpa = idzulpa(codigocliente);
    // A sale hands over to the platform for one customer: its postings, and their reversal
    // when it is cancelled, name the one the platform debited. Another buyer named since (F3)
    // would have his balance or coupon posted under that customer; one not on the platform is
    // refused before he is registered there for nothing.
    try {
        for (const entregaszulpa::Entrega &e : entregaszulpa::davendaaberta(idsentregasmantidas()))
            if (e.idpessoa != 0 && e.idpessoa != tidzulpa) {
                erro(QStringLiteral("Esta venda já usou o zulpa de outro cliente. Uma venda só "
                                    "pode usar o cupom e o cashback de um cliente"));
                return {};
            }
    } catch (const std::exception &e) {
        erro(nomeclasse(e) + " Erro ao carregar zulpa: " + textoerro(e));
        return {};
    }
    if (tidzulpa == 0 &&
        confirma(QStringLiteral("Esse cliente ainda não está associado ao Zulpa, deseja "
                                "associá-lo?"),
                 310)) {
        corfoco(amarelo);
        cadastraclientezulpa();
        corfoco(azul);
    }
    if (tidzulpa == 0 && !confirma("Esse cliente: " + codigocliente.trimmed() +
                                       " ainda não está associado ao Zulpa, deseja associá-lo?",
                                   310))
        return {};
    if (codigoplataformazulpa(geral->codigogeraldaloja) == 0) {
        erro("Sua empresa não está cadastrada no Zulpa! Solicite o cadastro na plataforma " +
             geral->urlapizulpa + " e aumente suas vendas?");
        return {};
    }
    QString status;
    try {
        Tfcashback f(this);
        estadocampos(QStringLiteral("L"), f);
        f.PageControl1->setTabVisible(1, false);
        f.veiodavenda = true;
        f.tidpessoa = tidzulpa;
        f.tvrcompra = totalapagar;
        if (!parametroligado(geral->clientparam3, QStringLiteral("param212")))
            f.toperacao = QStringLiteral("cupom");
        if (tipo == QLatin1String("cashback") && vrlinha > Money()) {
            // the payment line's amount: the one the platform is debited
            f.vrlinhapagamento = vrlinha;
            f.toperacao = QStringLiteral("cashback");
        }
        f.tdebcred = QStringLiteral("DEBITO");
        f.tprevenda = QStringLiteral("SIM");
        geral->resultadozulpa.clear();
        corfoco(amarelo);
        mostramodal(f);
        corfoco(azul);
        status = geral->statuszulpa;
        const int entrega = f.entrega;
        const bool sucesso = status.left(7).toLower() == QLatin1String("sucesso");
        if (!sucesso) {
            if (!status.trimmed().isEmpty()) erro(status);
            // a hand-over the platform did not answer may have been taken
            entregaszulpa::devolvependentes(this);
            return {};
        }
        const bool cupom = status == QLatin1String("sucessocupom");
        const Money descontotomado = geral->descontozulpa;
        const QString tipotomado = geral->tipodescontozulpa;
        geral->tipodescontozulpa.clear();
        geral->descontozulpa = Money();
        if (!cupom && tipo == QLatin1String("cashback")) {
            // A payment line's amount, no discount: the line holds it once it is written.
            geral->aplicoudescontocashback = true;
            return {true, entrega};
        }
        // With the balance as the sale's discount, a coupon and a balance are both discounts.
        const bool comodesconto = parametroligado(geral->clientparam3, QStringLiteral("param212"));
        const QString descontos = comodesconto ? QString() : QStringLiteral("cupom");
        // The discount is the platform's word: a negative one would raise the sale, and a
        // percentage past the whole sale would take more than it.
        const bool negativo = descontotomado < Money();
        if (negativo || descontotomado > tsubtotal ||
            (tipotomado == QLatin1String("PERCENTUAL") && descontotomado > Money(100))) {
            erro(negativo
                     ? "O zulpa devolveu um desconto inválido: " + descontotomado.format(2, true)
                     : QStringLiteral("Desconto não pode ser maior do que a venda"));
            geral->statuszulpa.clear();
            // The sale is left with no discount of the platform: what it held for one goes
            // back with what was taken now (held, it would be posted as spent).
            if (soltazulpa(descontos)) {
                ncupomzulpa.clear();
                tdescontozulpa = Money();
                tipodescontozulpa.clear();
                geral->aplicoudescontocupom = false;
                if (comodesconto) geral->aplicoudescontocashback = false;
            } else {
                entregaszulpa::devolvependentes(this);
            }
            return {};
        }
        if (entrega != 0) {
            // The sale holds one discount of the platform, the last amount taken: a coupon
            // taken before goes back in a coupon's place and, with the balance as the sale's
            // discount, a coupon and a balance take each other's place. The other one, kept
            // held, would be posted as spent for a discount the sale no longer gives.
            const QString operacao = cupom ? QStringLiteral("cupom") : QStringLiteral("cashback");
            const bool trocou = comodesconto || (cupom && !ncupomzulpa.isEmpty());
            const QString mantem = entregaszulpa::instrucaomantem(entrega);
            if (!(trocou ? gravabancojunto(entregaszulpa::instrucaosolta(descontos), {mantem})
                         : gravabanco(mantem))) {
                erro("Erro ao registrar o uso do zulpa na venda: " + ultimafalhagravacao());
                geral->statuszulpa.clear();
                // Nothing changed in the rows: the sale keeps what it held and its discount,
                // and what was taken now goes back.
                entregaszulpa::devolvependentes(this);
                return {};
            }
            if (trocou) {
                esqueceentregas(descontos);
                ncupomzulpa.clear();
                geral->aplicoudescontocupom = false;
                if (comodesconto) geral->aplicoudescontocashback = false;
            }
            entregasmantidas[entrega] = {operacao, 0};
            if (trocou) entregaszulpa::devolvependentes(this);
        }
        tipodescontozulpa = tipotomado;
        tdescontozulpa = descontotomado;
        if (cupom) {
            ncupomzulpa = geral->ncupomzulpa;
            geral->aplicoudescontocupom = true;
        } else {
            geral->aplicoudescontocashback = true;
        }
        return {true, 0};
    } catch (const std::exception &e) {
        erro(nomeclasse(e) + " Erro ao carregar zulpa: " + textoerro(e));
        // what the platform took before the step failed is held by nothing
        entregaszulpa::devolvependentes(this);
        return {};
    }
}

bool Tfbalcora1::soltazulpa(const QString &operacao)
{
    if (!gravabanco(entregaszulpa::instrucaosolta(operacao))) {
        erro("Erro ao devolver o que o zulpa reservou para a venda: " + ultimafalhagravacao());
        return false;
    }
    esqueceentregas(operacao);
    entregaszulpa::devolvependentes(this);
    return true;
}

void Tfbalcora1::largacupom()
{
    // Not let go, the coupon stays with the sale: spent at the platform, it is the sale's.
    if (!soltazulpa(QStringLiteral("cupom"))) return;
    geral->aplicoudescontocupom = false;
    ncupomzulpa.clear();
    tdescontozulpa = Money();
    tipodescontozulpa.clear();
}

void Tfbalcora1::largacashback()
{
    // Not let go, the balance stays with the sale: spent at the platform, it is its discount.
    if (!soltazulpa(QStringLiteral("cashback"))) return;
    geral->aplicoudescontocashback = false;
    tdescontozulpa = Money();
    tipodescontozulpa.clear();
}

bool Tfbalcora1::descontozulpa() const
{
    return geral->aplicoudescontocupom ||
           (geral->aplicoudescontocashback &&
            parametroligado(geral->clientparam3, QStringLiteral("param212")));
}

bool Tfbalcora1::largadescontozulpa()
{
    if (geral->aplicoudescontocupom) largacupom();
    if (geral->aplicoudescontocupom) return false;
    if (parametroligado(geral->clientparam3, QStringLiteral("param212")) &&
        geral->aplicoudescontocashback)
        largacashback();
    return !descontozulpa();
}

QList<int> Tfbalcora1::idsentregasmantidas() const
{
    QList<int> ids;
    for (const auto &[id, e] : entregasmantidas)
        ids << id;
    return ids;
}

void Tfbalcora1::esqueceentregas(const QString &operacao)
{
    std::erase_if(entregasmantidas, [&operacao](const auto &e) {
        return operacao.isEmpty() || e.second.operacao == operacao;
    });
}

void Tfbalcora1::soltaentregadalinha(int linha)
{
    const auto e = std::find_if(entregasmantidas.begin(), entregasmantidas.end(),
                                [linha](const auto &e) { return e.second.linha == linha; });
    if (linha == 0 || e == entregasmantidas.end()) return;
    const int id = e->first;
    // No longer the sale's even when the row cannot be let go now: the recording does not take
    // it, and the next clearing of payment lines or opening lets it go.
    entregasmantidas.erase(e);
    if (!gravabanco(entregaszulpa::instrucaosoltauma(id))) {
        erro("Erro ao devolver o que o zulpa reservou para a venda: " + ultimafalhagravacao());
        return;
    }
    entregaszulpa::devolvependentes(this);
}
