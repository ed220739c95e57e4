// Ctrl D and Ctrl E once the setting and the supervisor let them through: the amount (and
// optionally its payment method) asked, confirmed, and recorded through the cash movements
// window in its one-shot mode.
#include "ubalcora1.h"

#include "core/cadastro.h"
#include "core/dispositivos.h"
#include "core/erros.h"
#include "core/filas.h"
#include "core/layout.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/parametros.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "core/upega.h"
#include "core/widgets/evfocuscolor.h"
#include "core/widgets/evnumedit.h"
#include "fiscal/ecf/rotinasecf.h"
#include "tillfunctions/ucaixa.h"
#include "ubalcora.h"

#include <QLabel>
#include <QTime>

namespace {

struct Movimento
{
    QString tituloforma, titulovalor, inicio, fim, historico, falha;
};

} // namespace

void Tfbalcora1::sangria()
{
    caixarapido(true);
}

void Tfbalcora1::suprimento()
{
    caixarapido(false);
}

void Tfbalcora1::caixarapido(bool retirada)
{
    const Movimento m =
        retirada ? Movimento{QStringLiteral("Escolha o tipo da sangria"),
                             QStringLiteral("Digite o valor da sangria"),
                             QStringLiteral("Tem certeza que deseja retirar R$ "),
                             QStringLiteral(" do caixa? "),
                             QStringLiteral("Sangria (Ctrl D) efetuada por: "),
                             QStringLiteral("Erro ao tentar exibir o formulário: ")}
                 : Movimento{QStringLiteral("Escolha o tipo do fundo de caixa (Suprimento)"),
                             QStringLiteral("Digite o valor do fundo de caixa"),
                             QStringLiteral("Tem certeza que deseja adicionar R$ "),
                             QStringLiteral(" no caixa? "),
                             QStringLiteral("adição de fundo de caixa (Ctrl E) efetuado por: "),
                             QStringLiteral("Erro ao tentar exibir o formulário !!")};
    if (Tfbalcora *inicio = formularioinicial(); inicio && inicio->TEVFOCUS)
        inicio->TEVFOCUS->setCor(cordesenho(0x80FFFF));
    // The drawer opens before the amount is asked.
    if (ligadoparam(QStringLiteral("PARAM17"))) {
        mensagemgaveta(1);
        abregaveta();
        mensagemgaveta(2);
        // the supervisor Ctrl D and Ctrl E asked for; a trail line refused is in the error log
        (void)auditagaveta(geral->autorizadopor);
        // the server's log of the drawer: a refused line is in the error log
        (void)exportapdv(QStringLiteral("9999999"),
                         "insert into gaveta(usuario,data,hora) values(" + quoted(geral->usua) +
                             "," + quoted(databanco(geral->datahoje)) + "," +
                             quoted(QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))) +
                             ")",
                         QStringLiteral("FIM"), {}, {});
    }
    int forma = 0;
    {
        Tfpega pega;
        pega.formaspagto = true;
        pega.titulo->setText(m.tituloforma);
        mostramodal(pega);
        forma = pega.tcodforma;
    }
    Money valor;
    {
        Tfpega pega;
        pega.titulo->setText(m.titulovalor);
        pega.tvalor->show();
        pega.tvalor->setDecimais(2);
        pega.tvalor->setMaxLength(10);
        mostramodal(pega);
        if (pega.resultado != QLatin1String("CANCELA"))
            valor = pega.tvalor->value().isZero() ? Money::fromText(pega.resultado)
                                                  : pega.tvalor->value();
    }
    mudancadecor();
    if (valor.isZero()) return;
    QString pergunta = m.inicio + valor.toString() + m.fim;
    if (forma > 0) {
        try {
            sqldiversos.close();
            sqldiversos.open("select tipo from formas where codigo=" + QString::number(forma));
            if (!sqldiversos.isEmpty())
                pergunta = m.inicio + valor.toString() + " em " +
                           sqldiversos.fieldByName("tipo").asString().trimmed() + m.fim;
        } catch (const std::exception &) {
        }
    }
    if (!confirma(pergunta, 310)) return;
    try {
        // a form of its own for this one movement, shown beside the sale; it saves, closes and
        // is freed
        auto *f = new Tfcaixa(this);
        f->setAttribute(Qt::WA_DeleteOnClose);
        Tfcaixa &c = *f;
        estadocampos(QStringLiteral("D"), c);
        c.suprimentosangria = true;
        if (retirada) {
            c.somentesangria = true;
            c.valorsangria = valor;
        } else {
            c.somentefundodecaixa = true;
            c.valorfundodecaixa = valor;
        }
        c.tvendedorfrentecaixa = tvendedor;
        if (forma != 0) c.formapagtofrentecaixa = forma;
        c.historicosangria = esquerda(m.historico + geral->usua, 80);
        c.show();
    } catch (const std::exception &e) {
        // the supply's message stands alone, as the stores know it
        erro(retirada ? m.falha + textoerro(e) : m.falha);
    }
    mudancadecor();
}
